// The built-in report functions, evaluated through the report's expression context
// as a report run evaluates them: the engine's own functions found before EXPRLIB's,
// argument checks at parsing, and values outside a run.
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/numlib/numlib.h"
#include "platform/win/exports.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

class FunctionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NewReport();
    RpxInputCreate amount{0, RPXTYPE_NUMBER, 0, "Amount"};
    ASSERT_NE(Send(RPXM_CREATEINPUT, 0, &amount), 0);
    ASSERT_NE(Send(RPXM_CREATEXTAB, 0, "Kreuz"), 0);
    ASSERT_NE(Send(RPXM_CREATEVARIABLE, RPXTYPE_STRING, "Cells"), 0);
    Send(RPXM_SETREPORTFILENAME, 0, "umsatz.rpt");
  }
  HEXPRCTX Context() { return WordToHandle<HEXPRCTX>(RpxInstanceOf(engine_)->exprContext); }
  // The value as text ("NULL" for none), or the parse error's code as "error N".
  std::string Eval(const std::string& text) {
    EXPRERROR error{};
    WORD type = 0;
    HEXPR e = XEVPARSESTRING(Context(), text.c_str(), nullptr, &error, &type);
    if (!e) return "error " + std::to_string(error.code);
    std::string out;
    if (type == XEV_TEXT) {
      char buffer[256] = {};
      out = XEVEVALUATEEXPRESSION(Context(), e, buffer, WORD{sizeof buffer}) ? buffer : "<failed>";
    } else {
      DbNumber n{};
      if (!XEVEVALUATEEXPRESSION(Context(), e, &n, WORD{sizeof n})) {
        out = "<failed>";
      } else if (NumIsNull(&n)) {
        out = "NULL";
      } else {
        char buffer[64] = {};
        NumToText(&n, buffer, sizeof buffer);
        out = buffer;
      }
    }
    XEVDESTROYEXP(Context(), e);
    return out;
  }
  void SetCells(const char* text) {
    ReportInstance* inst = RpxInstanceOf(engine_);
    inst->runActive = 1;
    Send(RPXM_SETVARIABLEVALUE, static_cast<WORD>(Send(RPXM_FINDVARIABLE, 0, "Cells")), text);
  }
  void TearDown() override {
    if (ReportInstance* inst = RpxInstanceOf(engine_)) {
      RpxFreeVariableValues(inst);
      inst->runActive = 0;
    }
    EngineTest::TearDown();
  }
};

struct Case {
  const char* text;
  std::string value;
};

TEST_F(FunctionsTest, EveryFunctionOutsideARun) {
  const Case cases[] = {
      {"PageNumber()", "0"},
      {"Count()", "0"},
      {"ReportCount()", "0"},
      // Statistics are the run's: NULL before it; the argument must be an input.
      {"Sum(Amount)", "NULL"},
      {"ReportAverage(Amount)", "NULL"},
      {"Maximum(Amount) + 1", "NULL"},
      {"Minimum('Amount')", "error 13"},  // an input, not a text
      {"Sum(Kreuz)", "error 13"},
      {"Sum()", "<failed>"},
      {"CurrentDate() = Today()", "1"},
      {"CurrentTime() < 1", "1"},
      {"Year(CurrentTime())", "1899"},  // a time of day alone is on day 0
      {"ReportFileName()", "umsatz.rpt"},
      {"ReportDevice()", "Orvek PDF"},
      {"ReportDriver()", "PDF"},
      {"ReportPort()", "FILE:"},
      {"XTabGetColCount(Kreuz)", "0"},
      {"XTabGetRowCount(Kreuz)", "0"},
      {"XTabGetColHeadings(Kreuz, 1, ',')", ""},
      {"XTabGetRowHeadings(Kreuz)", ""},
      {"XTabGetColCount(Amount)", "error 13"},
      {"XTabGetColHeadings(Amount, 1, ',')", "error 13"},
      {"StrTabSeparate('a  b')", "\ta  \tb"},
      {"StrTabSeparate('  eins zwei ')", "  \teins \tzwei "},
      {"StrTabSeparate('')", ""},
      {"StrTabSeparate(1)", "error 4"},
      {"StrTabColSuppress('abc')", "abc"},
      // EXPRLIB's own functions are there too.
      {"Upper('x') || Left('abc', 2)", "Xab"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.value) << c.text;
}

TEST_F(FunctionsTest, TabTextsSuppressRepeatedFieldsAndLines) {
  const Case cases[] = {
      {"x\tx\ty", "x\t\ty"},
      {"abc\tab", "abc\t"},
      {"ab\tabc", "ab\tabc"},
      {"\t\tx\tx", "\t\tx\t"},
      {"x\t\tx", "x\t\tx"},  // an empty field ends the comparison
      {"x\tx\tx", "x\t\t"},
  };
  for (const Case& c : cases) {
    SetCells(c.text);
    EXPECT_EQ(Eval("StrTabColSuppress(Cells)"), c.value) << c.text;
  }
  const Case rows[] = {
      {"a\r\na\r\nb", "a\r\n\r\nb"},
      {"ab\r\n\r\na", "ab\r\n\r\n"},  // empty lines are kept and compare nothing
      {"a\r\nab", "a\r\nab"},
  };
  for (const Case& c : rows) {
    SetCells(c.text);
    EXPECT_EQ(Eval("StrTabRowSuppress(Cells)"), c.value) << c.text;
  }
}

TEST_F(FunctionsTest, TheFunctionTableAndTheEnginesOwnNamesComeFirst) {
  EXPECT_EQ(Send(RPXM_GETFUNCTIONCOUNT), 25);
  // The link finds the engine's exports before the evaluator's module.
  EXPECT_NE(RPXXEVLINKFUNC("RpxXevStrTab1"), nullptr);
  EXPECT_EQ(RPXXEVLINKFUNC("RpxXevStrTab1"), win::FindExport(RpxEngineModule(), "RPXXEVSTRTAB1"));
  EXPECT_EQ(RPXXEVLINKFUNC("FUNSTRLOCK"), win::FindExport(FUNMODULEHANDLE(), "FUNSTRLOCK"));
  EXPECT_EQ(RPXXEVLINKFUNC("NoSuchProcedure"), nullptr);
}

}  // namespace
