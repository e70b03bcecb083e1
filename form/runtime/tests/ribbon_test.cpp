// The form's ribbons built from the module's templates: the row-state picture, the font
// the controls take, the buttons' commands as the document window receives them, and the
// design ribbon's name and font controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/ribbon.h"
#include "platform/ctrllib/ctrllib.h"

namespace {

std::vector<std::pair<WPARAM, LPARAM>>& Commands() {
  static std::vector<std::pair<WPARAM, LPARAM>> commands;
  return commands;
}

LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) Commands().emplace_back(wp, lp);
  return DefWindowProc(w, m, wp, lp);
}

struct Ribbon : ::testing::Test {
  HWND parent = nullptr;
  static void SetUpTestSuite() {
    // The pictures come from the module as its start registers it.
    if (!formModule.instance) formModule.instance = FormModuleInstance();
    ASSERT_TRUE(RBNINIT(FormModuleInstance()));
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "RibbonTestParent";
    RegisterClass(&wc);
  }
  static void TearDownTestSuite() { RBNTERMINATE(); }
  void SetUp() override {
    parent = CreateWindow("RibbonTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 300, nullptr, nullptr, nullptr, nullptr);
    Commands().clear();
  }
  void TearDown() override { DestroyWindow(parent); }
  HWND Make(LPCSTR name, WORD id) { return CREATERIBBON(parent, FormModuleInstance(), name, id); }
  static HBITMAP Shown(HWND ribbon) {
    HWND picture = GetDlgItem(ribbon, RBC_ROWSTATE);
    HBITMAP shown = CtrlSetBitmap(picture, nullptr);
    CtrlSetBitmap(picture, shown);
    return shown;
  }
};

TEST_F(Ribbon, RowStatePictureShowsTheStateOrEmpty) {
  HWND run = Make("RunRibbon", RIBBON_RUN);
  ASSERT_TRUE(run);
  const RibbonBitmaps& b = RbnBitmaps();
  ASSERT_TRUE(b.deleted && b.edited && b.inserted && b.empty);
  const std::pair<WPARAM, HBITMAP> cases[] = {
      {4, b.edited}, {8, b.inserted}, {16, b.deleted}, {64, b.empty}, {0, b.empty}, {2, b.empty}};
  for (const auto& [state, picture] : cases) {
    SendMessage(run, RBM_SETROWSTATE, state, 0);
    EXPECT_EQ(Shown(run), picture) << state;
  }
  // Only the run ribbon has the picture.
  HWND design = Make("DesignRibbon", RIBBON_DESIGN);
  EXPECT_EQ(SendMessage(design, RBM_SETROWSTATE, 4, 0), 0);
  // A row's flags: deleted before new before changed.
  const std::pair<WORD, WORD> rows[] = {{ROW_DELETED | ROW_INSERTED | ROW_UPDATED, 16},
                                        {ROW_INSERTED | ROW_UPDATED, 8},
                                        {ROW_UPDATED | ROW_FILLED, 4},
                                        {ROW_FILLED | ROW_APPLIED, 0}};
  for (const auto& [flags, state] : rows) EXPECT_EQ(FrtRowStateOf(flags), state) << flags;
}

TEST_F(Ribbon, BuiltFromItsTemplateInABoldFontOfTheTemplatesFace) {
  HWND run = Make("RunRibbon", RIBBON_RUN);
  ASSERT_TRUE(run);
  for (int id : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 113, 114, 115, 117, 118, 119, 90})
    EXPECT_TRUE(GetDlgItem(run, id)) << id;
  // The kernel's font is the stock one: the controls take the template's face, bold.
  auto font = reinterpret_cast<HFONT>(SendMessage(GetDlgItem(run, RBC_EDIT), WM_GETFONT, 0, 0));
  LOGFONT lf{};
  ASSERT_TRUE(font && GetObject(font, sizeof lf, &lf));
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  RECT r;
  GetWindowRect(run, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXFULLSCREEN));
  EXPECT_GT(r.bottom - r.top, 0);
  // No template, no ribbon.
  EXPECT_EQ(Make("NoSuchRibbon", RIBBON_RUN), nullptr);
}

TEST_F(Ribbon, ButtonsReachTheParentAsTheRibbonsCommands) {
  HWND run = Make("RunRibbon", RIBBON_RUN), design = Make("DesignRibbon", RIBBON_DESIGN);
  auto click = [](HWND ribbon, int id, WORD code = BN_CLICKED) {
    HWND button = GetDlgItem(ribbon, id);
    SendMessage(ribbon, WM_COMMAND, id, MAKELONG(HandleToWord(button), code));
    return button;
  };
  struct Case {
    HWND ribbon;
    int id;
    WORD code;
    WPARAM wParam;
    bool fromButton;  // lParam names the button, else the ribbon
    WORD high;
  };
  const Case cases[] = {
      {run, 105, BN_CLICKED, RIBBON_RUN, false, 105},    {run, 118, BN_CLICKED, RIBBON_RUN, false, 118},
      {run, 100, BN_CLICKED, RIBBON_RUN, true, 100},     {run, 103, BN_CLICKED, RIBBON_RUN, true, 103},
      {design, 101, BN_CLICKED, RIBBON_DESIGN, false, 3}, {design, 107, BN_CLICKED, RIBBON_DESIGN, false, 107},
      {design, 181, CBN_SELCHANGE, RIBBON_DESIGN, false, 3},
  };
  for (const Case& c : cases) {
    Commands().clear();
    HWND button = click(c.ribbon, c.id, c.code);
    ASSERT_EQ(Commands().size(), 1u) << c.id;
    EXPECT_EQ(Commands()[0].first, c.wParam) << c.id;
    EXPECT_EQ(Commands()[0].second, MAKELONG(HandleToWord(c.fromButton ? button : c.ribbon), c.high)) << c.id;
  }
  // Other notifications and controls stay in the ribbon.
  Commands().clear();
  click(run, 105, BN_DOUBLECLICKED);
  click(run, 111);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Ribbon, DesignRibbonKeepsTheNameAndTheFontItShows) {
  HWND design = Make("DesignRibbon", RIBBON_DESIGN);
  SendMessage(design, RBM_SETNAME, 0, reinterpret_cast<LPARAM>("Datenfeld1"));
  char name[41] = "";
  EXPECT_EQ(SendMessage(design, RBM_GETNAMELENGTH, 0, 0), 10);
  SendMessage(design, RBM_GETNAME, sizeof name, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, "Datenfeld1");
  // A name wider than the box is shown from its start, all of it selected; the caret
  // (its place is where the edit scrolls to) stays at the left, after a short name too.
  HWND edit = GetDlgItem(design, 10);
  ASSERT_TRUE(edit);
  SetFocus(edit);
  RECT box;
  GetClientRect(edit, &box);
  for (const char* longer : {"BeschriftungEMPNOundNochMehrText", "EMPNO"}) {
    SendMessage(design, RBM_SETNAME, 0, reinterpret_cast<LPARAM>(longer));
    SendMessage(design, RBM_GETNAME, sizeof name, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, longer);
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, std::strlen(longer))) << longer;
    POINT caret{};
    GetCaretPos(&caret);
    EXPECT_LT(caret.x, box.right / 4) << longer;
  }

  char face[80] = "";
  ASSERT_NE(SendDlgItemMessage(design, 181, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(face)), CB_ERR);
  FomFontSummary in{};
  in.pointSize = 12;
  lstrcpy(in.faceName, face);
  in.textColor = RGB(10, 20, 30);
  in.bold = 1, in.underline = 1;
  SendMessage(design, RBM_SETFONT, 0, reinterpret_cast<LPARAM>(&in));
  FomFontSummary out{};
  SendMessage(design, RBM_GETFONT, 0, reinterpret_cast<LPARAM>(&out));
  EXPECT_EQ(out.pointSize, 12);
  EXPECT_STREQ(out.faceName, face);
  EXPECT_EQ(out.textColor, RGB(10, 20, 30));
  EXPECT_EQ(std::vector<int>({out.bold, out.italic, out.underline, out.strikeout}), std::vector<int>({1, 0, 1, 0}));
  // A size the list does not offer leaves nothing chosen; no font disables the controls.
  in.pointSize = 13;
  SendMessage(design, RBM_SETFONT, 0, reinterpret_cast<LPARAM>(&in));
  SendMessage(design, RBM_GETFONT, 0, reinterpret_cast<LPARAM>(&out));
  EXPECT_EQ(out.pointSize, 0);
  SendMessage(design, RBM_SETFONT, 0, 0);
  for (int id : {181, 182, 100, 101, 102, 103}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(design, id))) << id;
}

}  // namespace
