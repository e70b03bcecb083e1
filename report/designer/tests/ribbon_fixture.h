// A design window with a report of a few fields for the ribbon's tests: inputs of each
// type, fields on the detail line, expressions parsed in the report's context, and the
// design window's own record to call the ribbon's routines on.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/automation.h"
#include "report/designer/rdx_instance.h"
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
  // A field on the detail line after `previous`.
  WORD AddField(SHORT x, SHORT width, WORD expr = 0, WORD previous = 0, const char* format = "") {
    RpxFieldCreate c{DetailLine(), previous, x, width, 0, expr, "", 0, 0, {}, 0};
    std::strncpy(c.format, format, sizeof c.format - 1);
    return static_cast<WORD>(SendEngine(RPXM_CREATEFIELD, 0, &c));
  }
  RpxFieldInfo Field(WORD id) {
    RpxFieldInfo info{};
    EXPECT_EQ(SendEngine(RPXM_GETFIELDINFO, id, &info), 1);
    return info;
  }

  DesignerInstance* inst_ = nullptr;
  WORD lastInput_ = 0;
};

}  // namespace designer_test
