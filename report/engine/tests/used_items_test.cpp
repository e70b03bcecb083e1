// The used-item analysis: which inputs, totals and crosstabs the expressions of
// a report need, on small models that show each rule.
#include <cstring>
#include <string>

#include "platform/exprlib/exprlib.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// The tests build a small report over three number inputs, run RpxMarkUsedItems and then read the
// marks straight from the records. Inputs carry a set of bits in usedMarks, while totals and
// crosstabs have one used bit in their flags. Show turns a text into a field of the detail block,
// which is how an expression comes to count as needed. Names must exist before a text that uses
// them is parsed, so totals and crosstabs are created first.
class UsedItemsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NewReport();
    for (const char* name : {"Amount", "Price", "Unused"}) {
      RpxInputCreate c{0, RPXTYPE_NUMBER, 0, {}};
      std::strcpy(c.name, name);
      ASSERT_NE(Send(RPXM_CREATEINPUT, 0, &c), 0);
    }
  }
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
  // Parses in the report's own expression context, where its inputs and totals are known by name.
  // The error and type are dropped; Show takes a result of 0 as failure.
  WORD Parse(const char* text) {
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(Instance()->exprContext), text, "", &error, &type));
  }
  // An ASSERT that fails in here leaves only this helper, and the test goes on.
  void Show(const char* text) {
    WORD line = BlockInfo(Instance()->bands[RPXLEVEL_DETAIL].detail).firstLine;
    WORD expr = Parse(text);
    ASSERT_NE(expr, 0) << text;
    RpxFieldCreate c{line, 0, 0, 500, 0, expr, "", 0, 0, {}, 0};
    ASSERT_NE(Send(RPXM_CREATEFIELD, 0, &c), 0);
  }
  // The input must exist, since the pointer found is used without a check.
  BYTE Marks(const char* input) {
    return RpxFindInput(Instance(), input)->usedMarks;
  }
  bool TotalUsed(WORD id) { return RpxRecord<RpxTotalPrefix>(Instance(), id, RPXK_TOTAL)->flags & RPXTOTALF_USED; }
  bool XtabUsed(WORD id) { return RpxRecord<RpxCrosstabPrefix>(Instance(), id, RPXK_CROSSTAB)->flags & 1; }
  // With a null value the total is created without an expression.
  WORD Total(const char* name, const char* value) {
    WORD t = static_cast<WORD>(Send(RPXM_CREATETOTAL, 0, name));
    if (value) Send(RPXM_SETTOTALEXPR, t, Parse(value));
    return t;
  }
};

TEST_F(UsedItemsTest, StatisticsOfAnInputAreMarked) {
  Show("Sum(Amount)");
  Show("Maximum(Price) + 1");
  ASSERT_TRUE(RpxMarkUsedItems(Instance()));
  EXPECT_EQ(Marks("Amount"), RPXUSED_USED | RPXUSED_COPY | RPXUSED_SUM);
  // The statistic is found inside a larger expression too, here below the addition.
  EXPECT_EQ(Marks("Price"), RPXUSED_USED | RPXUSED_COPY | RPXUSED_MAX);
  EXPECT_EQ(Marks("Unused"), 0);
  EXPECT_TRUE(Instance()->flags & RPXF_USEDMARKSVALID);
  // A new total makes the marks stale.
  Total("Neu", nullptr);
  EXPECT_FALSE(Instance()->flags & RPXF_USEDMARKSVALID);
}

TEST_F(UsedItemsTest, ASingleInputOrTotalShownAloneIsUsed) {
  WORD total = Total("Gesamt", "Price * 2");
  Show("Amount");
  Show("Gesamt");
  ASSERT_TRUE(RpxMarkUsedItems(Instance()));
  EXPECT_EQ(Marks("Amount"), RPXUSED_USED | RPXUSED_COPY);
  EXPECT_TRUE(TotalUsed(total));
  // Its value expression is not reached from a simple reference; the run reads it when it accumulates.
  EXPECT_EQ(Marks("Unused"), 0);
}

TEST_F(UsedItemsTest, TotalsAndCrosstabsPullInWhatTheyCompute) {
  WORD inner = Total("Inner", "Price + 1");
  WORD outer = Total("Outer", "Inner * 2");
  WORD idle = Total("Idle", "Unused + 1");
  WORD x = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, "Kreuz"));
  Send(RPXM_SETXTABCELLEXPR, x, Parse("Amount * 3"));
  // The list has eight slots, and those left at 0 hold no expression.
  WORD rows[8] = {Parse("Price > 10"), 0};
  Send(RPXM_SETXTABROWEXPRS, x, rows);
  // The "+ 0" keeps the field from being a plain reference, whose value expression would not be
  // followed. From here the path runs from Outer to Inner to Price.
  Show("Outer + 0");
  Show("XTabGetColCount(Kreuz) + 1");
  ASSERT_TRUE(RpxMarkUsedItems(Instance()));
  EXPECT_TRUE(TotalUsed(outer));
  EXPECT_TRUE(TotalUsed(inner));
  // No field leads to Idle, so the input that only Idle reads stays unmarked as well.
  EXPECT_FALSE(TotalUsed(idle));
  EXPECT_TRUE(XtabUsed(x));
  EXPECT_EQ(Marks("Amount") & RPXUSED_USED, RPXUSED_USED);
  // Price is reached twice, through Inner and through the row expression of the crosstab.
  EXPECT_EQ(Marks("Price") & RPXUSED_USED, RPXUSED_USED);
  EXPECT_EQ(Marks("Unused"), 0);
}

TEST_F(UsedItemsTest, GroupKeysAreUsedAndAnEmptyReportHasNothingToMark) {
  // No field is shown here, so the marks can only come from the group key.
  CreateLevelBlocks(1, RpxFindInput(Instance(), "Unused")->id);
  ASSERT_TRUE(RpxMarkUsedItems(Instance()));
  EXPECT_EQ(Marks("Unused"), RPXUSED_USED | RPXUSED_COPY);
  EXPECT_EQ(Marks("Amount"), 0);
  for (const char* name : {"Amount", "Price", "Unused"}) Send(RPXM_DELETEOBJECT, RpxFindInput(Instance(), name)->id);
  // Cleared by hand so that the last check passes only if the marking sets it again, even when it
  // returns false.
  Instance()->flags &= ~RPXF_USEDMARKSVALID;
  EXPECT_FALSE(RpxMarkUsedItems(Instance()));
  EXPECT_TRUE(Instance()->flags & RPXF_USEDMARKSVALID);
}

}  // namespace
