// MDI as a frame and its documents see it: creation, activation with the Win16
// WM_MDIACTIVATE packing, WM_MDIGETACTIVE, maximise/restore with the child's system menu
// and restore button in the frame's bar and the frame's title, the Window menu, icon
// titles, arranging, closing, and the client's scroll bars.
#include <gtest/gtest.h>

#include <functional>

#include "platform/win/automation_dialog.h"
#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;
namespace a = win::automation;

HWND g_client = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Ignored(msg)) Record(hwnd, msg, wParam, lParam);
  return DefFrameProc(hwnd, g_client, msg, wParam, lParam);
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Ignored(msg)) Record(hwnd, msg, wParam, lParam);
  return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

class MdiTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = FrameProc, .lpszClassName = "MdiFrame"}));
    ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = ChildProc, .lpszClassName = "MdiDoc"}));
    frameMenu = CreateMenu();
    windowMenu = CreatePopupMenu();
    AppendMenu(windowMenu, MF_STRING, 500, "&Tile");
    AppendMenu(frameMenu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), "&Window");
    frame = CreateWindow("MdiFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640,
                         480, nullptr, frameMenu, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{windowMenu, 1000};
    g_client = client = CreateWindow("MDICLIENT", nullptr,
                                     WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, frame,
                                     WordToHandle<HMENU>(1), nullptr, &ccs);
    ASSERT_TRUE(client);
    ShowWindow(frame, SW_SHOW);
    MoveWindow(frame, 0, 0, 640, 400, TRUE);  // DefFrameProc sizes the client
    a::RunUntilIdle();
    Clear();
  }
  HWND Create(const char* title, LONG style = 0) {
    MDICREATESTRUCT mcs{"MdiDoc", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, style, 0};
    return reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  }
  LRESULT Active() { return SendMessage(client, WM_MDIGETACTIVE, 0, 0); }
  std::vector<std::string> WindowList() {
    std::vector<std::string> v;
    for (int i = 0; i < GetMenuItemCount(windowMenu); ++i) {
      char buf[64];
      if (GetMenuString(windowMenu, i, buf, sizeof buf, MF_BYPOSITION)) v.push_back(buf);
    }
    return v;
  }
  HMENU frameMenu = nullptr, windowMenu = nullptr;
  HWND frame = nullptr, client = nullptr;
};

TEST_F(MdiTest, CreationAndActivationMessages) {
  HWND a1 = Create("One");
  ASSERT_TRUE(a1);
  EXPECT_EQ(GetParent(a1), client);
  EXPECT_EQ(GetWindowWord(a1, GWW_ID), 1000);
  EXPECT_TRUE(IsWindowVisible(a1));
  EXPECT_EQ(Active(), MAKELONG(HandleToWord(a1), 0));
  HWND a2 = Create("Two");
  EXPECT_EQ(GetWindowWord(a2, GWW_ID), 1001);
  Clear();
  SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a1), 0);
  // The one losing gets FALSE, the one gaining TRUE; both get (activated, deactivated).
  std::vector<Logged> acts;
  for (auto& l : Log())
    if (l.msg == WM_MDIACTIVATE) acts.push_back(l);
  ASSERT_EQ(acts.size(), 2u);
  EXPECT_EQ(acts[0].hwnd, a2);
  EXPECT_EQ(acts[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(acts[1].hwnd, a1);
  EXPECT_EQ(acts[1].wParam, static_cast<WPARAM>(TRUE));
  for (auto& l : acts) {
    EXPECT_EQ(LOWORD(l.lParam), HandleToWord(a1));
    EXPECT_EQ(HIWORD(l.lParam), HandleToWord(a2));
  }
  EXPECT_EQ(GetWindow(client, GW_CHILD), a1);  // brought to the top
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Tile", "&1 One", "&2 Two"}));
  EXPECT_EQ(GetMenuState(windowMenu, 1000, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  // Choosing a Window-menu entry activates that child.
  SendMessage(frame, WM_COMMAND, 1001, 0);
  EXPECT_EQ(LOWORD(Active()), HandleToWord(a2));
}

TEST_F(MdiTest, MaximiseMergesIntoTheFrameBarAndRestoreTakesItOut) {
  HWND a1 = Create("One");
  HWND a2 = Create("Two");
  int bar = GetMenuItemCount(frameMenu);
  SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a2), 0);
  EXPECT_TRUE(IsZoomed(a2));
  EXPECT_EQ(Active(), MAKELONG(HandleToWord(a2), 1));
  // The maximised child's client area is the MDI client's, its frame outside.
  RECT cc, mc;
  GetClientRect(a2, &cc);
  GetClientRect(client, &mc);
  EXPECT_EQ(cc.right - cc.left, mc.right - mc.left);
  EXPECT_EQ(cc.bottom - cc.top, mc.bottom - mc.top);
  // The child's system menu in front, the restore button at the end.
  ASSERT_EQ(GetMenuItemCount(frameMenu), bar + 2);
  EXPECT_EQ(GetSubMenu(frameMenu, 0), GetSystemMenu(a2, FALSE));
  EXPECT_EQ(GetMenuItemID(frameMenu, bar + 1), static_cast<UINT>(SC_RESTORE));
  // Positions of the frame's own pop-ups shift by one while maximised.
  EXPECT_EQ(GetSubMenu(frameMenu, 1), windowMenu);
  // Activating another child hands the maximised state on.
  SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a1), 0);
  EXPECT_TRUE(IsZoomed(a1));
  EXPECT_FALSE(IsZoomed(a2));
  EXPECT_EQ(GetSubMenu(frameMenu, 0), GetSystemMenu(a1, FALSE));
  // A new child made while one is maximised comes up maximised.
  HWND a3 = Create("Three");
  EXPECT_TRUE(IsZoomed(a3));
  EXPECT_EQ(GetMenuItemCount(frameMenu), bar + 2);
  // The restore button: a WM_COMMAND to the frame that reaches the child.
  SendMessage(frame, WM_COMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(a3));
  EXPECT_EQ(GetMenuItemCount(frameMenu), bar);
  EXPECT_EQ(GetSubMenu(frameMenu, 0), windowMenu);
  EXPECT_TRUE(IsMenu(GetSystemMenu(a3, FALSE)));  // removed, not destroyed
  // A maximised child maximised through ShowWindow is followed too.
  ShowWindow(a3, SW_SHOWMAXIMIZED);
  EXPECT_EQ(GetMenuItemCount(frameMenu), bar + 2);
  ShowWindow(a3, SW_RESTORE);
  EXPECT_EQ(GetMenuItemCount(frameMenu), bar);
}

TEST_F(MdiTest, ClosingActivatesTheNextAndRenumbers) {
  HWND a1 = Create("One");
  HWND a2 = Create("Two");
  HWND a3 = Create("Three");
  SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a3), 0);
  SendMessage(a3, WM_CLOSE, 0, 0);  // DefMDIChildProc: WM_MDIDESTROY
  EXPECT_FALSE(IsWindow(a3));
  HWND now = WordToHandle<HWND>(LOWORD(Active()));
  EXPECT_TRUE(now == a1 || now == a2);
  EXPECT_EQ(GetMenuItemCount(frameMenu), 1);  // merged items gone with it
  SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a1), 0);
  EXPECT_EQ(LOWORD(Active()), HandleToWord(a2));
  EXPECT_EQ(GetWindowWord(a2, GWW_ID), 1000);
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Tile", "&1 Two"}));
  DestroyWindow(a2);
  EXPECT_EQ(Active(), 0);
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Tile"}));
}

TEST_F(MdiTest, IconTitlesAreOwnedChildrenOfTheClient) {
  HWND a1 = Create("One");
  HWND a2 = Create("Two");
  SendMessage(a1, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(IsIconic(a1));
  // Walking the client's children and skipping owned ones finds the documents only.
  int owned = 0, documents = 0;
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (GetWindow(h, GW_OWNER)) {
      ++owned;
      EXPECT_EQ(GetWindow(h, GW_OWNER), a1);
    } else {
      ++documents;
    }
  }
  EXPECT_EQ(owned, 1);
  EXPECT_EQ(documents, 2);
  SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a1), 0);
  owned = 0;
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    owned += GetWindow(h, GW_OWNER) != nullptr;
  EXPECT_EQ(owned, 0);
  (void)a2;
  // A child without a caption shows no title under its icon until it has one.
  HWND untitled = Create("", WS_MINIMIZE);
  ASSERT_TRUE(IsIconic(untitled));
  HWND title = nullptr;
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (GetWindow(h, GW_OWNER) == untitled) title = h;
  ASSERT_TRUE(title);
  EXPECT_FALSE(IsWindowVisible(title));
  SetWindowText(untitled, "Named");
  EXPECT_TRUE(IsWindowVisible(title));
}

TEST_F(MdiTest, TileCascadeNextAndSysAccelerators) {
  HWND w[3] = {Create("One"), Create("Two"), Create("Three")};
  SendMessage(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
  RECT cr;
  GetClientRect(client, &cr);
  ASSERT_GT(cr.right, 300);
  // Tiled windows cover the client without overlapping.
  int area = 0;
  for (int i = 0; i < 3; ++i) {
    RECT r, o;
    GetWindowRect(w[i], &r);
    area += (r.right - r.left) * (r.bottom - r.top);
    for (int j = i + 1; j < 3; ++j) {
      RECT q;
      GetWindowRect(w[j], &q);
      EXPECT_FALSE(IntersectRect(&o, &r, &q)) << i << " " << j;
    }
  }
  EXPECT_EQ(area, (cr.right - cr.left) * (cr.bottom - cr.top));
  SendMessage(client, WM_MDICASCADE, 0, 0);
  RECT r0, r1;
  GetWindowRect(w[0], &r0);
  GetWindowRect(w[1], &r1);
  EXPECT_NE(r0.left, r1.left);
  EXPECT_EQ(GetWindow(client, GW_CHILD), w[2]);  // the active one in front
  // Ctrl+F6 steps to the next child and puts the one left at the back.
  HWND before = WordToHandle<HWND>(LOWORD(Active()));
  a::KeyDown(VK_CONTROL);
  a::RunUntilIdle();
  MSG m{frame, WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
  EXPECT_TRUE(TranslateMDISysAccel(client, &m));
  HWND after = WordToHandle<HWND>(LOWORD(Active()));
  EXPECT_NE(after, before);
  m.wParam = VK_F4;  // Ctrl+F4 closes the active child
  EXPECT_TRUE(TranslateMDISysAccel(client, &m));
  EXPECT_FALSE(IsWindow(after));
  m.wParam = 'A';
  EXPECT_FALSE(TranslateMDISysAccel(client, &m));
  a::KeyUp(VK_CONTROL);
  a::RunUntilIdle();
}

}  // namespace

namespace {

TEST_F(MdiTest, MoreWindowsListsEveryChild) {
  std::vector<HWND> docs;
  for (int i = 1; i <= 10; ++i) docs.push_back(Create(("Doc " + std::to_string(i)).c_str()));
  auto list = WindowList();
  ASSERT_EQ(list.size(), 11u);  // "&Tile", nine children, "&Weitere Fenster..."
  EXPECT_EQ(list[9], "&9 Doc 9");
  EXPECT_EQ(list[10], "&Weitere Fenster...");
  std::vector<std::string> rows;
  a::AnswerDialog("Fenster ausw\xE4hlen", [&](HWND dlg) {
    rows = a::DescribeControls(dlg)[1].rows;
    a::PickRow(dlg, 100, "Doc 10");
    a::PressButton(dlg, IDOK);
  });
  SendMessage(docs[0], WM_SETFOCUS, 0, 0);  // Doc 1 active first
  SendMessage(frame, WM_COMMAND, 1009, 0);
  EXPECT_EQ(rows.size(), 10u);
  EXPECT_EQ(LOWORD(Active()), HandleToWord(docs[9]));
}

}  // namespace

namespace {

std::string Text(HWND h) {
  char buf[128];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

TEST_F(MdiTest, FrameTitleNamesTheMaximisedChild) {
  HWND a1 = Create("One");
  HWND a2 = Create("Two");
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* title;
  } steps[] = {
      {"nothing maximised", [] {}, "Frame"},
      {"maximise", [&] { SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a1), 0); }, "Frame - [One]"},
      {"the child renamed", [&] { SetWindowText(a1, "Uno"); }, "Frame - [Uno]"},
      {"the frame renamed", [&] { SetWindowText(frame, "Host"); }, "Host - [Uno]"},
      {"another activated", [&] { SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a2), 0); },
       "Host - [Two]"},
      {"restored", [&] { SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a2), 0); }, "Host"},
      {"maximised by ShowWindow", [&] { ShowWindow(a2, SW_SHOWMAXIMIZED); }, "Host - [Two]"},
      {"closed while maximised", [&] { SendMessage(a2, WM_CLOSE, 0, 0); }, "Host"},
  };
  for (auto& st : steps) {
    SCOPED_TRACE(st.what);
    st.act();
    EXPECT_EQ(Text(frame), st.title);
  }
}

TEST_F(MdiTest, ScrollBarsOnlyWhileAChildLiesOutOfView) {
  // A client made with both bars, as frames usually ask.
  DestroyWindow(client);
  CLIENTCREATESTRUCT ccs{windowMenu, 1000};
  g_client = client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                   0, 0, 0, 0, frame, WordToHandle<HMENU>(1), nullptr, &ccs);
  ASSERT_TRUE(client);
  RECT inFrame;
  GetClientRect(frame, &inFrame);
  MoveWindow(client, 0, 0, inFrame.right, inFrame.bottom, TRUE);
  auto bars = [&] { return GetWindowLong(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
  auto range = [&](int bar) {
    int lo = 0, hi = 0;
    GetScrollRange(client, bar, &lo, &hi);
    return std::make_pair(lo, hi);
  };
  EXPECT_EQ(bars(), 0);
  RECT view;
  GetClientRect(client, &view);
  // A child made out of sight with a size below zero (a document placed once it has
  // run) is empty: nothing lies out of view.
  MDICREATESTRUCT parked{"MdiDoc", "Parked", nullptr, -200, -200, -100, -100, 0, 0};
  HWND waiting = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&parked)));
  ASSERT_TRUE(waiting);
  RECT empty;
  GetWindowRect(waiting, &empty);
  EXPECT_TRUE(IsRectEmpty(&empty));
  EXPECT_EQ(bars(), 0);
  SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(waiting), 0);
  HWND doc = Create("Doc");
  MoveWindow(doc, 10, 10, 200, 150, TRUE);
  EXPECT_EQ(bars(), 0);
  // Past the right edge: a horizontal bar reaching to the child's far edge.
  MoveWindow(doc, view.right - 50, 10, 200, 150, TRUE);
  EXPECT_EQ(bars(), WS_HSCROLL);
  EXPECT_EQ(range(SB_HORZ), std::make_pair(0, 150));
  EXPECT_EQ(GetScrollPos(client, SB_HORZ), 0);
  // Above the top: a vertical bar with its range before the view.
  MoveWindow(doc, 10, -40, 200, 150, TRUE);
  EXPECT_EQ(bars(), WS_VSCROLL);
  EXPECT_EQ(range(SB_VERT), std::make_pair(-40, 0));
  // Scrolling moves the child; when the scrolling ends the range is worked out anew.
  SendMessage(client, WM_VSCROLL, SB_TOP, 0);
  RECT r;
  GetWindowRect(doc, &r);
  POINT tl{r.left, r.top};
  ScreenToClient(client, &tl);
  EXPECT_EQ(tl.y, 0);
  EXPECT_EQ(GetScrollPos(client, SB_VERT), -40);
  SendMessage(client, WM_VSCROLL, SB_ENDSCROLL, 0);
  EXPECT_EQ(bars(), 0);
  // None while a child is maximised; back when it is restored.
  MoveWindow(doc, view.right - 50, view.bottom - 20, 200, 150, TRUE);
  EXPECT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
  SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(doc), 0);
  EXPECT_EQ(bars(), 0);
  SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(doc), 0);
  EXPECT_NE(bars(), 0);
  // Cascading brings everything into view.
  SendMessage(client, WM_MDICASCADE, 0, 0);
  EXPECT_EQ(bars(), 0);
  RECT full;
  GetClientRect(client, &full);
  EXPECT_EQ(full.right, view.right);
  EXPECT_EQ(full.bottom, view.bottom);
}

}  // namespace
