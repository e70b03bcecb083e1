// Group levels and blocks: the band table kept consecutive through inserts,
// moves and deletions, the fixed levels, break modes, block flags and captions.
#include <cstring>

#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// Drives group levels and blocks through engine messages, then compares the answers with the band
// table read straight from the report instance. Slots 1 to breakGroups hold the break groups
// without holes, and the fixed levels have slots of their own. The helpers read the table afresh
// on each call, so a test sees renumbering at once, while a slot copied earlier keeps the old ids.
// Most tests make a report, add groups, clear the recorded events where notifications matter, send
// one message and check answer, table and events together.
class LevelsTest : public EngineTest {
 protected:
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
  WORD Group(int slot) { return Instance()->bands[slot].level; }
  RpxBandSlot Band(int slot) { return Instance()->bands[slot]; }
  // Level numbers of the break groups, slot by slot, with their blocks' numbers.
  std::vector<WORD> GroupNumbers() {
    std::vector<WORD> out;
    for (int k = 1; k <= Instance()->breakGroups; ++k) {
      RpxBandSlot b = Band(k);
      out.push_back(LevelInfo(b.level).number);
      // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
      // returns a value. Slot, level number and the number seen from both blocks must agree after
      // any reordering.
      EXPECT_EQ(BlockInfo(b.header).levelNumber, k);
      EXPECT_EQ(BlockInfo(b.footer).levelNumber, k);
    }
    return out;
  }
};

TEST_F(LevelsTest, BreakGroupsAreInsertedIntoConsecutiveSlots) {
  NewReport();
  WORD a = CreateLevelBlocks(1), b = CreateLevelBlocks(2);
  RpxLevelCreate far{5, 0, 0};
  WORD c = static_cast<WORD>(Send(RPXM_CREATELEVELBLOCKS, 0, &far));
  ASSERT_NE(c, 0);
  EXPECT_EQ(far.number, 3);  // written back: at most one past the last group
  // Inserting at 1 pushes the others up by one: a, b, c in slots 1, 2, 3 become d, a, b, c in
  // slots 1 to 4.
  RpxLevelCreate first{1, 0, 0};
  WORD d = static_cast<WORD>(Send(RPXM_CREATELEVELBLOCKS, 0, &first));
  EXPECT_EQ(Group(1), d);
  EXPECT_EQ(Group(2), a);
  EXPECT_EQ(Group(4), c);
  EXPECT_EQ(GroupNumbers(), (std::vector<WORD>{1, 2, 3, 4}));
  (void)b;
}

TEST_F(LevelsTest, FixedLevelsExistOnceAndNineGroupsAreTooMany) {
  NewReport(false);
  RpxLevelCreate report{RPXLEVEL_REPORT, 0, 0};
  EXPECT_NE(Send(RPXM_CREATELEVEL, 0, &report), 0);
  EXPECT_EQ(Send(RPXM_CREATELEVEL, 0, &report), 0);
  // A number outside the known levels is refused, not pulled back as the 5 in the insertion test
  // is.
  RpxLevelCreate eleven{11, 0, 0};
  EXPECT_EQ(Send(RPXM_CREATELEVEL, 0, &eleven), 0);
  for (int g = 1; g <= 8; ++g) ASSERT_NE(CreateLevelBlocks(static_cast<WORD>(g)), 0);
  // Slot 8 is itself a valid number, so the refusal comes from the eight groups already there.
  EXPECT_EQ(CreateLevelBlocks(8), 0);
  EXPECT_EQ(Instance()->breakGroups, 8);
}

TEST_F(LevelsTest, MovingAGroupRenumbersTheSlots) {
  NewReport();
  WORD g1 = CreateLevelBlocks(1), g2 = CreateLevelBlocks(2), g3 = CreateLevelBlocks(3);
  // A copy taken before the move; slot 3 holds another group afterwards.
  RpxBandSlot third = Band(3);
  Recorded().clear();
  // The answer is the slot reached. Moving 3 to 1 turns g1, g2, g3 into g3, g1, g2, and only the
  // moved level is announced, although the other two change number as well.
  EXPECT_EQ(Send(RPXM_MOVELEVEL, g3, 1), 1);
  EXPECT_EQ((std::vector<WORD>{Group(1), Group(2), Group(3)}), (std::vector<WORD>{g3, g1, g2}));
  EXPECT_EQ(GroupNumbers(), (std::vector<WORD>{1, 2, 3}));
  EXPECT_EQ(Band(1).header, third.header);  // its blocks move with it
  EXPECT_EQ(Recorded(), (std::vector<Event>{{g3, RPXN_CHANGED, RPXK_LEVEL, 1, 0}}));
  EXPECT_EQ(Send(RPXM_MOVELEVEL, g3, 1), 1);  // already there
  EXPECT_EQ(Send(RPXM_MOVELEVEL, g3, 9), 0);
  EXPECT_EQ(Send(RPXM_MOVELEVEL, Band(RPXLEVEL_REPORT).level, 2), 0);
  EXPECT_EQ(Send(RPXM_MOVELEVEL, g3, 8), 3);  // past the end: the last slot
}

TEST_F(LevelsTest, DeletingAGroupTakesItsBlocksSilently) {
  NewReport();
  WORD g1 = CreateLevelBlocks(1), g2 = CreateLevelBlocks(2), g3 = CreateLevelBlocks(3);
  // Keeps the header's id, since the slot is taken over by g2 once g1 is gone.
  RpxBandSlot first = Band(1);
  Recorded().clear();
  // Deletion answers 0 on success, unlike the create messages, where 0 means refused.
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, g1), 0);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{g1, RPXN_DELETED, RPXK_LEVEL, 1, 0}}));
  EXPECT_EQ(Group(1), g2);
  EXPECT_EQ(Group(2), g3);
  EXPECT_EQ(Group(3), 0);
  EXPECT_EQ(GroupNumbers(), (std::vector<WORD>{1, 2}));
  RpxKindInfo info;
  EXPECT_EQ(Send(RPXM_GETKIND, first.header, &info), 0);
  EXPECT_EQ(Send(RPXM_GETKIND, g1, &info), 0);
}

TEST_F(LevelsTest, ClosingDeletesTheRemainingFirstGroupEachTime) {
  NewReport();
  for (WORD g = 1; g <= 3; ++g) CreateLevelBlocks(g);
  Recorded().clear();
  Send(RPXM_DELETEOBJECT, Instance()->reportId);
  std::vector<DWORD> groupNumbers;
  // Keeps group levels only, by number. The rest move down after each deletion, so every group
  // goes as number 1, not as 1, 2, 3.
  for (const Event& e : Recorded())
    if (e.kind == RPXK_LEVEL && e.d >= 1 && e.d <= 8) groupNumbers.push_back(e.d);
  EXPECT_EQ(groupNumbers, (std::vector<DWORD>{1, 1, 1}));
}

TEST_F(LevelsTest, LevelBreakModesApplyToGroupsOnly) {
  NewReport();
  WORD g1 = CreateLevelBlocks(1), g2 = CreateLevelBlocks(2);
  WORD report = Band(RPXLEVEL_REPORT).level;
  // Cleared so that the modified flag read below can only come from setting the break mode.
  Send(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(Send(RPXM_SETBREAKMODE, g2, 1), 0);  // always 0
  EXPECT_EQ(Send(RPXM_GETBREAKMODE, g2), 1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  // The answer is 0 for a refused level too, so only reading the mode back tells the two apart.
  EXPECT_EQ(Send(RPXM_SETBREAKMODE, report, 2), 0);
  EXPECT_EQ(Send(RPXM_GETBREAKMODE, report), 0);
  // Starting from the detail level, this reaches the groups around it: g2 falls from 1 back to 0.
  RpxClearOuterBreakModes(Instance(), Band(RPXLEVEL_DETAIL).level);
  EXPECT_EQ(Send(RPXM_GETBREAKMODE, g2), 0);
  EXPECT_EQ(Send(RPXM_SETSHOWN, g1, 0), 1);  // previous flag
  EXPECT_EQ(Send(RPXM_GETSHOWN, g1), 0);
}

TEST_F(LevelsTest, KeyInputsMustBeInputs) {
  NewReport();
  WORD g1 = CreateLevelBlocks(1);
  // Zero is accepted and means no key input; an id that is not an input is refused.
  EXPECT_EQ(Send(RPXM_SETLEVELINPUT, g1, 0), 1);
  EXPECT_EQ(Send(RPXM_SETLEVELINPUT, g1, g1), 0);  // a level is no input
  EXPECT_EQ(Send(RPXM_SETLEVELINPUT, 0x7777, 0), 0);
  EXPECT_EQ(Send(RPXM_GETINPUTLEVEL, 0), 0);
  EXPECT_EQ(RpxLevelOfGroup(Instance(), 1), g1);
  EXPECT_EQ(RpxLevelOfGroup(Instance(), 2), 0);
}

using BlocksTest = LevelsTest;

TEST_F(BlocksTest, OneBlockOfEachKindPerLevel) {
  NewReport(false);
  RpxLevelCreate report{RPXLEVEL_REPORT, 0, 0};
  WORD level = static_cast<WORD>(Send(RPXM_CREATELEVEL, 0, &report));
  // The third value is the break mode, read back as 1 below.
  RpxBlockCreate header{level, RPXBLOCK_HEADER, 1};
  WORD block = static_cast<WORD>(Send(RPXM_CREATEBLOCK, 0, &header));
  ASSERT_NE(block, 0);
  EXPECT_EQ(Send(RPXM_CREATEBLOCK, 0, &header), 0);
  RpxBlockCreate badKind{level, 3, 0};
  EXPECT_EQ(Send(RPXM_CREATEBLOCK, 0, &badKind), 0);
  // A block's id in the level's place is refused.
  RpxBlockCreate notLevel{block, RPXBLOCK_FOOTER, 0};
  EXPECT_EQ(Send(RPXM_CREATEBLOCK, 0, &notLevel), 0);
  RpxBlockCreate detail{level, RPXBLOCK_DETAIL, 0};  // accepted, whatever the level
  EXPECT_NE(Send(RPXM_CREATEBLOCK, 0, &detail), 0);
  RpxBlockInfo info = BlockInfo(block);
  EXPECT_EQ(info.kind, RPXK_BLOCK);
  EXPECT_EQ(info.levelNumber, RPXLEVEL_REPORT);
  EXPECT_EQ(info.levelId, level);
  EXPECT_EQ(info.breakMode, 1);
  EXPECT_EQ(info.width, 6500);  // page width less the margins
  EXPECT_EQ(info.lines, 0);
}

TEST_F(BlocksTest, BreakModeMinimumHeightAndFlags) {
  NewReport();
  WORD g1 = CreateLevelBlocks(1);
  RpxBandSlot band = Band(1);
  (void)g1;
  Send(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(Send(RPXM_SETBREAKMODE, band.header, 2), 0);
  EXPECT_EQ(Send(RPXM_GETBREAKMODE, band.header), 2);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  EXPECT_EQ(Send(RPXM_SETMINHEIGHT, band.header, 800), 0);
  // Answers the previous height, 800, and stores a negative one as 0.
  EXPECT_EQ(Send(RPXM_SETMINHEIGHT, band.header, -5), 800);
  EXPECT_EQ(Send(RPXM_GETMINHEIGHT, band.header), 0);
  // Expanded: group headers only, answering whether the bit changed.
  EXPECT_EQ(Send(RPXM_SETEXPANDED, band.footer, 1), 0);
  EXPECT_EQ(Send(RPXM_SETEXPANDED, band.header, 1), 1);
  EXPECT_EQ(Send(RPXM_SETEXPANDED, band.header, 1), 0);
  EXPECT_EQ(Send(RPXM_GETEXPANDED, band.header), 1);
  // Setting the bit twice must count the header once.
  EXPECT_EQ(Instance()->expandedHeaders, 1);
  EXPECT_EQ(Send(RPXM_SETEXPANDED, Band(RPXLEVEL_REPORT).header, 1), 0);
  EXPECT_EQ(Send(RPXM_SETSHOWN, band.footer, 0), 1);
  EXPECT_EQ(Send(RPXM_GETSHOWN, band.footer), 0);
  EXPECT_EQ(Send(RPXM_GETFIRSTPICTURE, band.footer), 0);
  EXPECT_EQ(Send(RPXM_FITGRAPHICS, 0), 1);
  EXPECT_EQ(Send(RPXM_FITPICTURES, g1), 0);  // not a block
}

TEST_F(BlocksTest, CaptionsNameTheBand) {
  NewReport();
  CreateLevelBlocks(1);
  struct Case {
    int slot;
    WORD blockKind;
    const char* caption;
  } cases[] = {{RPXLEVEL_PAGE, RPXBLOCK_FOOTER, "Seite Fu\xDF" "zeile"},
               {RPXLEVEL_REPORT, RPXBLOCK_HEADER, "Bericht  Kopfzeile"},
               {RPXLEVEL_DETAIL, RPXBLOCK_DETAIL, "Datenblock"},
               {1, RPXBLOCK_HEADER, " Kopfzeile: "},
               {1, RPXBLOCK_FOOTER, " Fu\xDF" "zeile: "}};
  for (const Case& c : cases) {
    RpxBandSlot b = Band(c.slot);
    WORD block = c.blockKind == RPXBLOCK_HEADER ? b.header : c.blockKind == RPXBLOCK_DETAIL ? b.detail : b.footer;
    // Filled beforehand, so a call that answers 1 without writing the caption fails the
    // comparison.
    char text[80] = "old";
    ASSERT_EQ(Send(RPXM_GETBLOCKCAPTION, block, text), 1);
    EXPECT_STREQ(text, c.caption);
  }
  char text[80];
  EXPECT_EQ(Send(RPXM_GETBLOCKCAPTION, Band(1).level, text), 0);
}

}  // namespace
