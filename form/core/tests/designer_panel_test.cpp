// The designer's floating panel and tool box: a tool box's size from its grid, a panel
// stacking its children and fitting itself around them, a tool box's selection rules, and
// moving a panel by its caption (Escape and a release at the start point leave it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/designer/fet_services.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"

namespace {

namespace au = win::automation;

// A child of a panel that asks for a fixed height.
LRESULT CALLBACK FixedChild(HWND w, UINT m, WPARAM wParam, LPARAM lParam) {
  if (m == PNLM_GETSIZE) return MAKELONG(40, GetDlgCtrlID(w));
  if (m == PNLM_LAYOUT) {
    MoveWindow(w, 0, static_cast<int>(wParam), static_cast<int>(lParam), GetDlgCtrlID(w), FALSE);
    return GetDlgCtrlID(w);
  }
  return DefWindowProc(w, m, wParam, lParam);
}

std::vector<std::pair<WORD, WORD>> g_notified;  // (control, code) of WM_COMMAND to the owner

LRESULT CALLBACK Owner(HWND w, UINT m, WPARAM wParam, LPARAM lParam) {
  if (m == WM_COMMAND) g_notified.emplace_back(static_cast<WORD>(wParam), HIWORD(lParam));
  return DefWindowProc(w, m, wParam, lParam);
}

class DesignerPanel : public ::testing::Test {
 protected:
  HINSTANCE module = nullptr;
  HWND owner = nullptr;

  void SetUp() override {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    ASSERT_TRUE(appkrn::LoadDocumentModule("FRMDOC"));
    module = GetModuleHandle("FRMDOC");
    ASSERT_NE(module, nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = Owner;
    wc.lpszClassName = "PanelTestOwner";
    WNDCLASS probe;
    if (!GetClassInfo(nullptr, wc.lpszClassName, &probe)) RegisterClass(&wc);
    wc.lpfnWndProc = FixedChild;
    wc.lpszClassName = "PanelTestChild";
    if (!GetClassInfo(nullptr, wc.lpszClassName, &probe)) RegisterClass(&wc);
    owner = CreateWindow("PanelTestOwner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                         nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    g_notified.clear();
  }
  void TearDown() override {
    if (owner) DestroyWindow(owner);
    au::RunUntilIdle();
    appkrn::UnloadModules();
  }

  HWND Toolbox(HWND parent, int id, DWORD style = 0) {
    return CreateWindow("JFToolbox", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), module, nullptr);
  }
  HBITMAP Cell() { return CreateBitmap(56, 28, 1, 1, nullptr); }
};

TEST_F(DesignerPanel, ToolboxSizeFollowsItsGrid) {
  struct Case {
    WORD rows, columns, cell;
    int width, height;
  } cases[] = {{1, 4, 28, 117, 29}, {3, 4, 28, 117, 87}, {2, 2, 10, 23, 22}};
  HWND box = Toolbox(owner, 150);
  ASSERT_NE(box, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows * 100 + c.columns);
    ASSERT_EQ(SendMessage(box, TBXM_SETGRID, 0, MAKELONG(c.rows, c.columns)), 0);
    EXPECT_EQ(static_cast<DWORD>(SendMessage(box, TBXM_GETGRID, 0, 0)), MAKELONG(c.rows, c.columns));
    DWORD size = static_cast<DWORD>(SendMessage(box, TBXM_GETSIZE, 0, MAKELONG(c.cell, c.cell)));
    EXPECT_EQ(LOWORD(size), c.width);
    EXPECT_EQ(HIWORD(size), c.height);
  }
  // Square cells of the first bitmap's height, as the panel asks.
  SendMessage(box, TBXM_SETGRID, 0, MAKELONG(3, 4));
  SendMessage(box, TBXM_SETBITMAP, 0, reinterpret_cast<LPARAM>(Cell()));
  EXPECT_EQ(static_cast<DWORD>(SendMessage(box, PNLM_GETSIZE, 0, 0)), MAKELONG(117, 87));
}

// Heights 28, 3 and 60 under a solid caption with the shadow: 9 + 31 + 6 + 63 + 3 = 112.
TEST_F(DesignerPanel, PanelStacksItsChildren) {
  HWND panel = CreateWindow("JFPanel", "", WS_POPUP | PNLS_SHADOW | PNLS_SYSTEMBOX | 1, 10, 10, 50, 50, owner, nullptr,
                            module, nullptr);
  ASSERT_NE(panel, nullptr);
  std::vector<HWND> children;
  for (int height : {28, 3, 60})
    children.push_back(CreateWindow("PanelTestChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, panel,
                                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(height)), nullptr, nullptr));
  SendMessage(panel, WM_SIZE, 0, 0);
  RECT client;
  GetClientRect(panel, &client);
  EXPECT_EQ(client.bottom - client.top, 112);
  EXPECT_EQ(client.right - client.left, 43);
  std::vector<int> tops;
  for (HWND c : children) {
    RECT r;
    GetWindowRect(c, &r);
    POINT p{r.left, r.top};
    ScreenToClient(panel, &p);
    tops.push_back(p.y);
  }
  EXPECT_EQ(tops, (std::vector<int>{9, 40, 46}));
  DestroyWindow(panel);
}

TEST_F(DesignerPanel, ToolboxSelection) {
  HWND box = Toolbox(owner, 151);
  SendMessage(box, TBXM_SETGRID, 0, MAKELONG(1, 4));
  SendMessage(box, TBXM_SETBITMAP, 0, reinterpret_cast<LPARAM>(Cell()));
  SendMessage(box, TBXM_SETBITMAP, 1, reinterpret_cast<LPARAM>(Cell()));
  SendMessage(box, WM_SIZE, 0, 0);
  MoveWindow(box, 0, 0, 117, 29, TRUE);
  // A cell without a bitmap, or outside the grid, keeps the selection.
  EXPECT_EQ(SendMessage(box, TBXM_SELECT, 1, MAKELONG(1, 0)), 0);
  EXPECT_EQ(static_cast<WORD>(SendMessage(box, TBXM_SELECT, 2, MAKELONG(1, 0))), 0xFFFE);
  EXPECT_EQ(static_cast<WORD>(SendMessage(box, TBXM_SELECT, 9, MAKELONG(1, 0))), 0xFFFD);
  EXPECT_EQ(SendMessage(box, TBXM_GETSEL, 0, 0), 1);
  // A click picks a cell and tells the owner; a disabled cell cannot be clicked.
  au::ClickWindow(box, 14, 14);
  au::RunUntilIdle();
  EXPECT_EQ(SendMessage(box, TBXM_GETSEL, 0, 0), 0);
  ASSERT_EQ(g_notified.size(), 1u);
  EXPECT_EQ(g_notified[0], std::make_pair(WORD{151}, WORD{TBXN_SELCHANGE}));
  SendMessage(box, TBXM_ENABLE, 1, 0);
  au::ClickWindow(box, 43, 14);
  au::RunUntilIdle();
  EXPECT_EQ(SendMessage(box, TBXM_GETSEL, 0, 0), 0);
  EXPECT_EQ(g_notified.size(), 1u);
  // Disabling the selected cell leaves none selected and says so.
  SendMessage(box, TBXM_ENABLE, 0, 0);
  EXPECT_EQ(static_cast<WORD>(SendMessage(box, TBXM_GETSEL, 0, 0)), 0xFFFF);
  EXPECT_EQ(g_notified.size(), 2u);
  // A smaller grid keeps the first cells' bitmaps.
  EXPECT_EQ(SendMessage(box, TBXM_SETGRID, 0, MAKELONG(1, 1)), 0);
  EXPECT_NE(SendMessage(box, TBXM_GETBITMAP, 0, 0), 0);
  EXPECT_EQ(SendMessage(box, TBXM_GETBITMAP, 1, 0), 0);
}

// Dragging the caption moves the panel to where the button goes up; Escape during the
// drag, or a release at the start point, leaves it where it was.
TEST_F(DesignerPanel, MovedByItsCaption) {
  HWND panel = CreateWindow("JFPanel", "", WS_POPUP | WS_VISIBLE | PNLS_SHADOW | PNLS_SYSTEMBOX | 1, 100, 100, 60, 40,
                            owner, nullptr, module, nullptr);
  ASSERT_NE(panel, nullptr);
  CreateWindow("PanelTestChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, panel, reinterpret_cast<HMENU>(20), nullptr,
               nullptr);
  SendMessage(panel, WM_SIZE, 0, 0);
  auto place = [&] {
    RECT r;
    GetWindowRect(panel, &r);
    return std::make_pair(static_cast<int>(r.left), static_cast<int>(r.top));
  };
  au::DragWindow(panel, 30, 4, 70, 54);
  au::RunUntilIdle();
  EXPECT_EQ(place(), std::make_pair(140, 150));
  au::DragWindow(panel, 30, 4, 30, 4);
  au::RunUntilIdle();
  EXPECT_EQ(place(), std::make_pair(140, 150));
  au::MouseDown(170, 154);
  au::MouseMove(220, 200);
  au::PressKey(VK_ESCAPE);
  au::MouseUp(220, 200);
  au::RunUntilIdle();
  EXPECT_EQ(place(), std::make_pair(140, 150));
  EXPECT_NE(GetCapture(), panel);
  // Below the caption nothing moves.
  au::DragWindow(panel, 41, 20, 60, 60);
  au::RunUntilIdle();
  EXPECT_EQ(place(), std::make_pair(140, 150));
  DestroyWindow(panel);
}

}  // namespace
