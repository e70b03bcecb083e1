// A design window with a report of a few fields for the ribbon's tests: inputs of each
// type, fields on the detail line, expressions parsed in the report's context, and the
// design window's own record to call the ribbon's routines on.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/automation.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/tests/designer_fixture.h"

namespace designer_test {

class RibbonTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    win::automation::ClearAnswers();
    win::automation::ClearMessageBoxes();
    ASSERT_TRUE(Create());
    ASSERT_NE(NewReport(), 0);
    inst_ = RdxInstanceOf(design_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(inst_->reportId, ReportId());
    for (auto [name, type] : {std::pair{"Amount", RPXTYPE_NUMBER}, {"Hired", RPXTYPE_DATE}, {"Name", RPXTYPE_STRING}}) {
      RpxInputCreate c{lastInput_, static_cast<WORD>(type), 0, {}};
      std::strcpy(c.name, name);
      lastInput_ = static_cast<WORD>(SendEngine(RPXM_CREATEINPUT, 0, &c));
      ASSERT_NE(lastInput_, 0) << name;
    }
  }
  void TearDown() override {
    win::automation::ClearAnswers();
    DesignerTest::TearDown();
  }

  WORD Context() {
    RpxReportInfo info{};
    SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
    return info.exprContext;
  }
  WORD Parse(const char* text) {
    EXPRERROR error{};
    WORD e = HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(Context()), text, nullptr, &error, nullptr));
    EXPECT_NE(e, 0) << text << ": " << error.message;
    return e;
  }

  static BOOL CALLBACK FindDetail(HWND engine, WORD id, WORD, WORD user) {
    RpxBlockInfo info{};
    SendMessage(engine, RPXM_GETBLOCKINFO, id, reinterpret_cast<LPARAM>(&info));
    if (info.blockKind == RPXBLOCK_DETAIL && info.levelNumber == 0) Found() = id;
    return TRUE;
  }
  static WORD& Found() {
    static WORD id;
    return id;
  }
  WORD DetailLine() {
    Found() = 0;
    RpxEnumParams params{RPXK_BLOCK, &FindDetail, 0};
    SendEngine(RPXM_ENUMOBJECTS, 0, &params);
    RpxBlockInfo info{};
    SendEngine(RPXM_GETBLOCKINFO, Found(), &info);
    return info.firstLine;
  }
  // A new line below the detail block's first line.
  WORD AddLine() {
    RpxLineCreate c{Found(), DetailLine(), 0, 0, 0};
    return static_cast<WORD>(SendEngine(RPXM_CREATELINE, 0, &c));
  }
  // A field on the detail line (or another line) after `previous`.
  WORD AddField(SHORT x, SHORT width, WORD expr = 0, WORD previous = 0, const char* format = "", WORD line = 0) {
    RpxFieldCreate c{line ? line : DetailLine(), previous, x, width, 0, expr, "", 0, 0, {}, 0};
    std::strncpy(c.format, format, sizeof c.format - 1);
    return static_cast<WORD>(SendEngine(RPXM_CREATEFIELD, 0, &c));
  }
  std::string ExprText(WORD expr) {
    char text[128] = {};
    XEVGETEXPRESSIONTEXT(WordToHandle<HEXPRCTX>(Context()), WordToHandle<HEXPR>(expr), sizeof text, text);
    return text;
  }
  RpxFieldInfo Field(WORD id) {
    RpxFieldInfo info{};
    EXPECT_EQ(SendEngine(RPXM_GETFIELDINFO, id, &info), 1);
    return info;
  }

  // The ribbon on a design window the user can reach with mouse and keyboard.
  void ShowRibbon() {
    ShowWindow(parent_, SW_SHOW);
    RdxCreateRibbon(inst_);
    ASSERT_TRUE(RdxRibbonBuilt(inst_));
    win::automation::RunUntilIdle();
  }
  HWND Ctl(WORD id) { return RdxRibbonControl(inst_, id); }
  std::string Text(WORD id) {
    char buf[128] = {};
    GetWindowText(Ctl(id), buf, sizeof buf);
    return buf;
  }
  LRESULT Check(WORD id) { return SendMessage(Ctl(id), BM_GETCHECK, 0, 0); }
  // Types into a ribbon edit or combo as a user does: focus, the text over what is there,
  // then a key that commits it.
  void Type(WORD id, const std::string& text, const char* key = "Enter") {
    HWND target = id == IDC_RIBBON_POSITION ? Ctl(id) : GetDlgItem(Ctl(id), IDC_COMBO_EDIT);
    SetFocus(target);
    SendMessage(target, EM_SETSEL, 0, MAKELONG(0, 32767));
    win::automation::TypeText(text);
    win::automation::PressChord(key);
    win::automation::RunUntilIdle();
  }
  void Click(WORD id) {
    win::automation::AdvanceClock(1000);  // no double-click with the last click
    win::automation::ClickWindow(Ctl(id), 4, 4);
    win::automation::RunUntilIdle();
  }
  // Chooses a list item of a ribbon combo as the user does (CBN_SELCHANGE).
  void Choose(WORD id, const char* item) {
    HWND combo = Ctl(id);
    LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item));
    ASSERT_GE(at, 0) << item;
    SendMessage(combo, CB_SETCURSEL, at, 0);
    SendMessage(design_, WM_COMMAND, id, MAKELONG(HandleToWord(combo), CBN_SELCHANGE));
    win::automation::RunUntilIdle();
  }
  void Select(std::initializer_list<WORD> ids) {
    RdxSelectObject(inst_, 0, 0);
    for (WORD id : ids) RdxSelectObject(inst_, id, RDXSELECT_TOGGLE);
  }
  void SetFont(WORD field, const char* face, SHORT size, bool bold) {
    RpxFieldInfo info = Field(field);
    std::memset(info.font.lfFaceName, 0, sizeof info.font.lfFaceName);
    std::strcpy(info.font.lfFaceName, face);
    info.font.lfHeight = size;
    info.font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    ASSERT_NE(SendEngine(RPXM_SETFIELDFONT, field, &info.font), 0);
  }
  std::string Measure(LONG value, int decimals = 3) {
    char buf[32] = {};
    ToolsFormatScaled(value, 0, buf, decimals);
    return buf;
  }

  DesignerInstance* inst_ = nullptr;
  WORD lastInput_ = 0;
};

}  // namespace designer_test
