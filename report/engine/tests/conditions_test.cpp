// Print conditions: stored on blocks, lines and fields, and evaluated for a row
// into the suppression marks the run reads.
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// Checks how print conditions are stored, reported and turned into suppression flags. Each test
// starts with a new report, sets parsed expressions through RPXM_SETCONDITION and, where flags
// matter, calls RpxEvalConditions directly on the detail block, so no report run is needed.
class ConditionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NewReport();
  }
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
  // Parses in the report's own expression context, as the handle is stored in that report. EXPECT
  // is used because gtest's ASSERT macros cannot stand in a function that returns a value.
  WORD Parse(const char* text) {
    EXPRERROR error{};
    WORD type = 0;
    WORD e = HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(Instance()->exprContext), text, "", &error, &type));
    EXPECT_NE(e, 0) << text;
    return e;
  }
  ReportBlock* Detail() { return RpxRecord<ReportBlock>(Instance(), Instance()->bands[RPXLEVEL_DETAIL].detail, RPXK_BLOCK); }
};

// All cases share one line, so every evaluation must also overwrite the mark of the case before:
// "2" has to clear what "1 - 1" set.
TEST_F(ConditionsTest, ValuesThatSuppress) {
  struct Case {
    const char* condition;
    bool suppressed;
  };
  const Case cases[] = {
      {"0", true},
      {"1 - 1", true},
      {"2", false},
      {"ToNumber('x')", false},      // NULL number: printed
      {"1 / 0", false},              // failed evaluation: printed
      {"ToDate('kein Datum')", true},  // NULL date: left out
      {"DATE '2026-12-21'", false},
      {"''", true},
      {"' '", false},
      {"'Text'", false},
  };
  ReportBlock* block = Detail();
  WORD line = block->firstLine;
  for (const Case& c : cases) {
    ASSERT_EQ(Send(RPXM_SETCONDITION, line, Parse(c.condition)), 1);
    RpxEvalConditions(Instance(), block);
    bool marked = RpxRecord<BlockLine>(Instance(), line, RPXK_LINE)->flags & RPXLINEF_SUPPRESSED;
    EXPECT_EQ(marked, c.suppressed) << c.condition;
  }
}

TEST_F(ConditionsTest, SettingAndReading) {
  WORD block = Instance()->bands[RPXLEVEL_DETAIL].detail;
  WORD e = Parse("1");
  // Clears what the setup left behind, so the modified flag and the single event below can only
  // come from setting the condition.
  Send(RPXM_SETMODIFIED, 0);
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETCONDITION, block, e), 1);
  EXPECT_EQ(Send(RPXM_GETCONDITION, block), e);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{block, RPXN_CHANGED, RPXK_BLOCK, 0, 0}}));
  Send(RPXM_SETMODIFIED, 0);
  Recorded().clear();
  // Still answers 1, but an unchanged condition neither marks the report modified nor notifies
  // clients.
  EXPECT_EQ(Send(RPXM_SETCONDITION, block, e), 1);  // the same again
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);
  EXPECT_TRUE(Recorded().empty());
  // Lines and fields send nothing; other kinds are refused.
  WORD line = BlockInfo(block).firstLine;
  EXPECT_EQ(Send(RPXM_SETCONDITION, line, e), 1);
  EXPECT_TRUE(Recorded().empty());
  RpxInputCreate in{0, RPXTYPE_NUMBER, 0, "Amount"};
  WORD input = static_cast<WORD>(Send(RPXM_CREATEINPUT, 0, &in));
  // Inputs and levels cannot hold a condition, so both calls answer 0.
  EXPECT_EQ(Send(RPXM_SETCONDITION, input, e), 0);
  EXPECT_EQ(Send(RPXM_SETCONDITION, Instance()->bands[RPXLEVEL_DETAIL].level, e), 0);
  EXPECT_EQ(Send(RPXM_GETCONDITION, 0), 0);
  // Accepted while a run is active.
  Instance()->runActive = 1;
  // Expression 0 removes the condition. The line then no longer uses e, which leaves the block as
  // its user for the last check.
  EXPECT_EQ(Send(RPXM_SETCONDITION, line, 0), 1);
  Instance()->runActive = 0;
  EXPECT_EQ(Send(RPXM_GETCONDITION, line), 0);
  EXPECT_EQ(Send(RPXM_ISEXPRUSED, e), 1);  // the block's condition
}

TEST_F(ConditionsTest, ASuppressedBlockLeavesItsLinesAndFieldsAlone) {
  ReportBlock* block = Detail();
  WORD line = block->firstLine;
  RpxFieldCreate c{line, 0, 0, 500, 0, 0, "", 0, 0, {}, 0};
  WORD field = static_cast<WORD>(Send(RPXM_CREATEFIELD, 0, &c));
  Send(RPXM_SETCONDITION, field, Parse("0"));
  RpxEvalConditions(Instance(), block);
  EXPECT_TRUE(RpxField(Instance(), field)->flags & RPXFIELDF_SUPPRESSED);
  Send(RPXM_SETCONDITION, block->id, Parse("0"));
  // The field's condition would now print it, yet its old mark must survive, because evaluation
  // stops at a suppressed block.
  Send(RPXM_SETCONDITION, field, Parse("1"));
  RpxEvalConditions(Instance(), block);
  EXPECT_TRUE(block->flags & RPXBLOCKF_SUPPRESSED);
  EXPECT_TRUE(RpxField(Instance(), field)->flags & RPXFIELDF_SUPPRESSED);  // as the last row left it
  // With the block's condition gone, evaluation reaches the field again and its "1" clears the
  // mark.
  Send(RPXM_SETCONDITION, block->id, 0);
  RpxEvalConditions(Instance(), block);
  EXPECT_FALSE(block->flags & RPXBLOCKF_SUPPRESSED);
  EXPECT_FALSE(RpxField(Instance(), field)->flags & RPXFIELDF_SUPPRESSED);

  // An empty detail block is left out unless it has a minimum height.
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, line), 0);
  // The block has no condition at this point, so the mark comes from its having no lines.
  RpxEvalConditions(Instance(), block);
  EXPECT_TRUE(block->flags & RPXBLOCKF_SUPPRESSED);
  // A minimum height of 1 is already enough to keep the empty block.
  Send(RPXM_SETMINHEIGHT, block->id, 1);
  RpxEvalConditions(Instance(), block);
  EXPECT_FALSE(block->flags & RPXBLOCKF_SUPPRESSED);
}

}  // namespace
