// The selection of a design window: the array and its growth, clicks with and without
// Shift and Ctrl, select all, and the operations over the selection (alignment, grid,
// linking, inserting a line) checked through the engine's objects afterwards.
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/tests/command_test_support.h"

namespace designer_test {
namespace {

class SelectionTest : public CommandTest {};

// Fills the array to one short of its slots, then adds one more id. With 4 slots, fields 0 to 2
// fill it and leave the last slot 0; field 3 makes it 8 slots, lands in slot 3, and slot 7 is 0
// again.
TEST_F(SelectionTest, TheArrayDoublesWhenFullAndKeepsItsLastSlotFree) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD line = FirstLine(Detail());
  std::vector<WORD> fields;
  // Twenty fields are enough as long as the first block has no more than 20 slots, since
  // fields[slots - 1] is selected below.
  for (int i = 0; i < 20; ++i) fields.push_back(AddField(line, fields.empty() ? 0 : fields.back(), 300 * i, 200));
  Select(fields[0]);
  HGLOBAL array = Inst()->selection;
  ASSERT_NE(array, nullptr);
  // The first block holds 4 bytes; its slots follow the size the allocator gave it.
  DWORD slots = GlobalSize(array) / 2;
  ASSERT_GE(slots, 2u);
  for (DWORD i = 1; i + 1 < slots; ++i) Select(fields[i], RDXSELECT_TOGGLE);
  // The handle is read from the instance again after the selecting, because growing the array may
  // replace it.
  EXPECT_EQ(GlobalSize(Inst()->selection) / 2, slots) << "full but for the last slot";
  Select(fields[slots - 1], RDXSELECT_TOGGLE);
  ASSERT_EQ(GlobalSize(Inst()->selection) / 2, slots * 2);
  auto* ids = static_cast<const WORD*>(GlobalLock(Inst()->selection));
  EXPECT_EQ(ids[slots - 1], fields[slots - 1]) << "the id that did not fit goes into the first new slot";
  EXPECT_EQ(ids[slots * 2 - 1], 0);
  GlobalUnlock(Inst()->selection);
  EXPECT_EQ(Counter(RDXSEL_FIELDS), slots);
}

TEST_F(SelectionTest, ClicksReplaceShiftClicksToggleAndBlocksStayApart) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD detail = Detail(), line = FirstLine(detail);
  WORD a = AddField(line, 0, 100, 500), b = AddField(line, a, 1000, 500);
  // The last argument makes this a text field, which counts both as a field and as a text below:
  // three fields, one of them a text.
  WORD text = AddField(line, b, 2000, 500, true);

  Select(a);
  Select(b);
  EXPECT_EQ(Selection(), std::vector<WORD>{b}) << "a plain click replaces";
  Select(b);
  EXPECT_EQ(Selection(), std::vector<WORD>{b}) << "clicking a selected object keeps the selection";
  Select(a, RDXSELECT_TOGGLE);
  Select(text, RDXSELECT_TOGGLE);
  EXPECT_EQ(Selection(), (std::vector<WORD>{b, a, text}));
  EXPECT_EQ(Counter(RDXSEL_FIELDS), 3);
  EXPECT_EQ(Counter(RDXSEL_TEXTS), 1);

  Select(detail, RDXSELECT_TOGGLE);
  EXPECT_EQ(Selection(), (std::vector<WORD>{b, a, text})) << "no block among fields";

  // Toggling a selected object takes it out again, so this empties the selection one object at a
  // time, unlike Select(0) at the end, which also gives up the array.
  for (WORD f : {b, a, text}) Select(f, RDXSELECT_TOGGLE);
  EXPECT_TRUE(Selection().empty());
  EXPECT_NE(Inst()->selection, nullptr) << "an emptied selection keeps its array";
  EXPECT_EQ(Counter(RDXSEL_TEXTS), 0);
  Select(detail, RDXSELECT_TOGGLE);
  EXPECT_TRUE(Selection().empty()) << "a Shift-click cannot start a block selection on that array";

  // A plain click does start a block selection, because it replaces what is there and does not add
  // to it.
  Select(detail);
  EXPECT_EQ(Selection(), std::vector<WORD>{detail});
  Select(a, RDXSELECT_TOGGLE);
  EXPECT_EQ(Selection(), std::vector<WORD>{detail}) << "no field among blocks";

  // The ids come in the order of the fields on the line, not in the order they were clicked
  // before.
  Select(line, RDXSELECT_LINEFIELDS);
  EXPECT_EQ(Selection(), (std::vector<WORD>{a, b, text})) << "Ctrl on a line selects its fields";
  Select(0);
  EXPECT_EQ(Inst()->selection, nullptr);
  EXPECT_EQ(Counter(RDXSEL_FIELDS), 0);
}

TEST_F(SelectionTest, SelectedFieldsAreMarkedInTheirItemWindows) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD line = FirstLine(Detail());
  WORD a = AddField(line, 0, 100, 500), b = AddField(line, a, 1000, 500);
  // The item windows must exist before they can be looked up by object id.
  ShowItems();
  WORD kind = 0;
  HWND itemA = RdxFindObjectWindow(Inst(), a, &kind);
  ASSERT_NE(itemA, nullptr);
  EXPECT_EQ(kind, RPXK_FIELD);
  HWND itemB = RdxFindObjectWindow(Inst(), b, &kind);
  // The flags are in the high word of the answer.
  auto marked = [](HWND item) { return HIWORD(SendMessage(item, ITMM_GETSELECTED, 0, 0)) & ITMF_SELECTED; };
  Select(a);
  EXPECT_TRUE(marked(itemA));
  EXPECT_FALSE(marked(itemB));
  Select(b);
  EXPECT_FALSE(marked(itemA)) << "a plain click unmarks what it replaces";
  EXPECT_TRUE(marked(itemB));
  Select(0);
  EXPECT_FALSE(marked(itemB));
}

TEST_F(SelectionTest, SelectAllTakesEveryItemAndNoBlock) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD detail = Detail(), line = FirstLine(detail);
  WORD second = AddLine(detail, line);
  WORD field = AddField(line, 0, 100, 500), other = AddField(second, 0, 100, 500);
  WORD box = AddBox(detail, 3000);
  ASSERT_NE(box, 0);
  // A block is selected first, so the zero count of blocks below shows that select all drops it.
  Select(detail);
  Command(RDXC_SELECTALL);
  std::vector<WORD> ids = Selection();
  // Both lists are sorted because the test compares which ids are there and not their order.
  std::sort(ids.begin(), ids.end());
  std::vector<WORD> expected = Objects(RPXK_GRAPHIC | RPXK_LINE | RPXK_FIELD | RPXK_PICTURE);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), field) != ids.end() &&
              std::find(ids.begin(), ids.end(), other) != ids.end());
  EXPECT_EQ(Counter(RDXSEL_BLOCKS), 0);
  EXPECT_EQ(Counter(RDXSEL_BOXES), 1);
  EXPECT_EQ(Counter(RDXSEL_FIELDS), 2);
  EXPECT_GE(Counter(RDXSEL_LINES), 2);
}

TEST_F(SelectionTest, AlignMovesFieldsToTheFirstOne) {
  // The moved field is as wide as the reference, so the three commands agree: left 2000, centre
  // 2500 - 500, right 3000 - 1000.
  struct Case {
    WORD command;
    SHORT expectedX;  // of a 1,000-wide field against a reference at 2,000..3,000
  } cases[] = {{RDXC_ALIGNLEFT, 2000}, {RDXC_ALIGNCENTERS, 2000}, {RDXC_ALIGNRIGHT, 2000}};
  ASSERT_TRUE(CreateWithNewReport());
  WORD detail = Detail(), top = FirstLine(detail), below = AddLine(detail, top);
  WORD reference = AddField(top, 0, 2000, 1000);
  for (const Case& c : cases) {
    WORD moved = AddField(below, 0, 100, 1000);
    ShowItems();
    // The reference has to be selected first, as the others are aligned to the first object of the
    // selection.
    Select(reference);
    Select(moved, RDXSELECT_TOGGLE);
    Command(c.command);
    EXPECT_EQ(FieldInfo(moved).left, c.expectedX) << "command " << c.command;
    EXPECT_EQ(FieldInfo(reference).left, 2000);
    // The selection is cleared before the object is deleted, so that it holds no id of a deleted
    // field when the next round starts.
    Send(RDXM_SELECTOBJECT, 0);
    SendEngine(RPXM_DELETEOBJECT, moved);
  }
  // Centres differ from the left edge when the widths differ.
  WORD narrow = AddField(below, 0, 100, 400);
  ShowItems();
  Select(reference);
  Select(narrow, RDXSELECT_TOGGLE);
  Command(RDXC_ALIGNCENTERS);
  // The reference's centre is 2500 and half of the 400 is 200, hence 2300; by the right edges it
  // is 3000 - 400 = 2600 further down.
  EXPECT_EQ(FieldInfo(narrow).left, 2300);
  // Aligning remade the item window; the design view shows it again.
  ShowItems();
  // Clearing first matters: a plain click on an object still selected would keep the old
  // selection, and the toggle after it would then take the narrow field out.
  Select(0);
  Select(reference);
  Select(narrow, RDXSELECT_TOGGLE);
  Command(RDXC_ALIGNRIGHT);
  EXPECT_EQ(FieldInfo(narrow).left, 2600);
}

TEST_F(SelectionTest, LinkChainsTheFieldsOfALineFromTheLeft) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD line = FirstLine(Detail());
  // The fields are created and selected in the order 500, 100, 300, so neither order can pass for
  // the one from the left that the command has to make.
  WORD at500 = AddField(line, 0, 500, 150);
  WORD at100 = AddField(line, at500, 100, 150);
  WORD at300 = AddField(line, at100, 300, 150);
  Select(at500);
  Select(at100, RDXSELECT_TOGGLE);
  Select(at300, RDXSELECT_TOGGLE);
  Command(RDXC_LINKFIELDS);
  // 100 starts the chain; 300 follows it and 500 follows 300.
  EXPECT_NE(FieldInfo(at100).x, -1);
  EXPECT_EQ(FieldInfo(at300).x, -1);
  EXPECT_EQ(FieldInfo(at500).x, -1);
  // The line's own order is rewritten too, since a field follows the one before it in the next
  // list.
  EXPECT_EQ(FieldInfo(at100).next, at300);
  EXPECT_EQ(FieldInfo(at300).next, at500);

  // Unlinking fixes each follower where it now stands.
  SHORT left300 = FieldInfo(at300).left, left500 = FieldInfo(at500).left;
  // A follower has x = -1 while left still tells its real position; unlinking puts that position
  // into x, so nothing moves.
  Command(RDXC_UNLINKFIELDS);
  EXPECT_EQ(FieldInfo(at300).x, left300);
  EXPECT_EQ(FieldInfo(at500).x, left500);
  EXPECT_EQ(FieldInfo(at300).left, left300);
}

TEST_F(SelectionTest, InsertLineGoesAfterTheLowestSelectedLine) {
  ASSERT_TRUE(CreateWithNewReport());
  RpxLevelCreate group{1, 0, 0};
  ASSERT_NE(SendEngine(RPXM_CREATELEVELBLOCKS, 0, &group), 0);
  WORD footer = Block(1, RPXBLOCK_FOOTER);
  ASSERT_NE(footer, 0);
  // The footer may come without a line, and then one is added, as the field needs a line to stand
  // on.
  WORD footerLine = FirstLine(footer) ? FirstLine(footer) : AddLine(footer);
  WORD detailField = AddField(FirstLine(Detail()), 0, 100, 500);
  WORD footerField = AddField(footerLine, 0, 100, 500);
  // The selection spans two blocks; the footer's line is the lower of the two, so the new line
  // belongs to the footer and not to the detail block.
  Select(detailField);
  Select(footerField, RDXSELECT_TOGGLE);
  Command(RDXC_INSERTLINE);
  WORD inserted = LineInfo(footerLine).next;
  ASSERT_NE(inserted, 0) << "a new line after the footer's line";
  EXPECT_EQ(LineInfo(inserted).block, footer);
  EXPECT_EQ(Selection(), std::vector<WORD>{inserted}) << "the new line comes up selected";
}

TEST_F(SelectionTest, AlignToGridSnapsItemsButNotFollowers) {
  ASSERT_TRUE(CreateWithNewReport());
  // Grid on with 2/16 inch: 1,250 ten-thousandths, 125 thousandths.
  SendEngine(RPXM_SETGRID, 0, MAKELONG(0, 2));
  WORD detail = Detail(), line = FirstLine(detail);
  WORD field = AddField(line, 0, 1030, 300);
  // An x of -1 makes the field follow the one given as its predecessor.
  WORD follower = AddField(line, field, -1, 300);
  WORD box = AddBox(detail, 2190);
  Select(field);
  Select(follower, RDXSELECT_TOGGLE);
  Select(box, RDXSELECT_TOGGLE);
  Command(RDXC_ALIGNTOGRID);
  // In steps of 125, 1030 is 8.24 steps and goes down to 8, that is 1000; the box at 2190 is 17.52
  // steps and goes up to 18, that is 2250.
  EXPECT_EQ(FieldInfo(field).left, 1000);
  EXPECT_EQ(FieldInfo(follower).x, -1) << "a field that follows its predecessor stays so";
  RpxGraphicInfo g{};
  SendEngine(RPXM_GETGRAPHIC, box, &g);
  EXPECT_EQ(g.x, 2250);
  EXPECT_EQ(Inst()->gridOn, 0) << "the designer's grid flag is given back";
}

}  // namespace
}  // namespace designer_test
