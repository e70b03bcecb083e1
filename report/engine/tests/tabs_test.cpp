// Tab stops of fields: setting, reading, the crosstab default, the column layout the
// run uses, and the tabs dialog driven field by field.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace au = win::automation;

namespace {

// Each test works on the one field that SetUp creates: it sends a tab block to the field, reads it
// back through Get and compares the result of Rows with literal numbers. Tabs starts with the same
// count, flags and entries as an RpxTabBlock, so it can be sent or cast as one, with space for
// eight entries. The dialog tests pass the block as global memory instead, which Block fills and
// Read copies out. Their dialog scripts are registered first and run inside the later Send of
// RPXM_TABSDLG.
struct Tabs {
  SHORT count;
  WORD flags;
  RpxTabEntry entries[8];
};

// At most eight entries may be passed, as many as the array holds. Entries beyond the list stay
// zero.
Tabs Make(std::vector<RpxTabEntry> entries, WORD flags) {
  Tabs t{static_cast<SHORT>(entries.size()), flags, {}};
  for (size_t i = 0; i < entries.size(); ++i) t.entries[i] = entries[i];
  return t;
}

// Gives each entry as position, width, align, fourth, repeat, so that whole blocks compare with
// one EXPECT_EQ. Only the first count entries are read; the unused rest of the array has no say.
std::vector<std::vector<int>> Rows(const Tabs& t) {
  std::vector<std::vector<int>> out;
  for (int i = 0; i < t.count; ++i) {
    const RpxTabEntry& e = t.entries[i];
    out.push_back({e.position, e.width, e.align, e.fourth, e.repeat});
  }
  return out;
}

class TabsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NewReport();
    WORD line = BlockInfo(Inst()->bands[RPXLEVEL_DETAIL].detail).firstLine;
    RpxFieldCreate c{line, 0, 0, 4000, 0, 0, "", 0, 0, {}, 0};
    field_ = static_cast<WORD>(Send(RPXM_CREATEFIELD, 0, &c));
    // The pending-input test counts the message boxes shown, so those of earlier tests must be
    // gone.
    au::ClearDialogs();
    au::ClearMessageBoxes();
  }
  void TearDown() override {
    // The dialog scripts hold references to locals of the test, so none may remain for a later
    // dialog.
    au::ClearAnswers();
    EngineTest::TearDown();
  }
  ReportInstance* Inst() { return RpxInstanceOf(engine_); }
  Tabs Get() {
    // The count is the capacity of the buffer on the way in: 8 here, while a capacity of 1 is
    // refused below when the field has two entries.
    Tabs t{8, 0, {}};
    EXPECT_EQ(Send(RPXM_GETFIELDTABS, field_, &t), 1);
    // Without tab stops the count is set to 0 here, so that Rows does not take the capacity for a
    // number of entries.
    if (!Send(RPXM_GETFIELDTABCOUNT, field_)) t.count = 0;
    return t;
  }
  WORD field_ = 0;
};

TEST_F(TabsTest, SettingCheckingAndReading) {
  Tabs t = Make({{0, 1000, 0, 0, 0}, {1000, 750, 2, 1, 5}}, 0);
  ASSERT_EQ(Send(RPXM_SETFIELDTABS, field_, &t), 1);
  EXPECT_EQ(Send(RPXM_GETFIELDTABCOUNT, field_), 2);
  // The repeat value 5 comes back as 5 and is not reduced to 0 or 1.
  EXPECT_EQ(Rows(Get()), (std::vector<std::vector<int>>{{0, 1000, 0, 0, 0}, {1000, 750, 2, 1, 5}}));
  Tabs small{1, 0, {}};
  EXPECT_EQ(Send(RPXM_GETFIELDTABS, field_, &small), 0);  // too small a buffer
  // Invalid blocks leave the tab stops alone.
  for (RpxTabEntry bad : {RpxTabEntry{0, 10, 3, 0, 0}, RpxTabEntry{0, 10, 0, 3, 0}, RpxTabEntry{-1, 10, 0, 0, 0},
                          RpxTabEntry{0, -5, 0, 0, 0}}) {
    // Each of the four breaks one rule alone: align 3, fourth 3, position -1 and width -5.
    Tabs b = Make({bad}, 0);
    EXPECT_EQ(Send(RPXM_SETFIELDTABS, field_, &b), 0);
  }
  Tabs negative{-1, 0, {}};
  EXPECT_EQ(Send(RPXM_SETFIELDTABS, field_, &negative), 0);
  // Still the two entries from the start, so no refused block was stored even in part.
  EXPECT_EQ(Send(RPXM_GETFIELDTABCOUNT, field_), 2);
  // The block is valid, but the id is that of a line and not of a field.
  EXPECT_EQ(Send(RPXM_SETFIELDTABS, BlockInfo(Inst()->bands[RPXLEVEL_DETAIL].detail).firstLine, &t), 0);
  // A count of 0 removes them.
  Tabs none{0, 0, {}};
  ASSERT_EQ(Send(RPXM_SETFIELDTABS, field_, &none), 1);
  EXPECT_EQ(Send(RPXM_GETFIELDTABCOUNT, field_), 0);
  ASSERT_EQ(Send(RPXM_SETFIELDTABS, field_, &t), 1);
  // A null block removes the tab stops just as a count of 0 does. They were set again first so
  // that the removal shows.
  ASSERT_EQ(Send(RPXM_SETFIELDTABS, field_, 0), 1);
  EXPECT_EQ(Send(RPXM_GETFIELDTABCOUNT, field_), 0);
}

TEST_F(TabsTest, CrosstabDefaults) {
  ASSERT_TRUE(Send(RPXM_CREATEXTAB, 0, "Umsatz"));
  WORD xtab = static_cast<WORD>(Send(RPXM_FINDXTAB, 0, "Umsatz"));
  RpxCrosstabPrefix* x = RpxRecord<RpxCrosstabPrefix>(Inst(), xtab, RPXK_CROSSTAB);
  ASSERT_NE(x, nullptr);
  // The row expressions and selections are written straight into the record; the defaults below
  // are derived from them.
  x->rowExprs[0] = RpxParseExpression(Inst(), "1 + 2");
  x->rowExprs[1] = RpxParseExpression(Inst(), "'a'");
  x->select[10] = 1;  // Sum
  x->select[4] = 1;   // Count
  WORD expr = RpxParseExpression(Inst(), "Umsatz");
  WORD other = RpxParseExpression(Inst(), "'nothing'");
  // An expression that names no crosstab is refused.
  EXPECT_EQ(Send(RPXM_SETFIELDTAB, field_, other), 0);
  ASSERT_EQ(Send(RPXM_SETFIELDTAB, field_, expr), 1);
  Tabs t = Get();
  EXPECT_EQ(t.flags & RPXTABF_REPEAT, RPXTABF_REPEAT);
  // Two row expressions give the fixed columns, the number 1000 wide with align 2 and the text
  // 1250 wide with align 0. The two selected statistics follow as repeating columns. Each position
  // is the sum of the widths before it: 0, 1000, 2250, 2750.
  EXPECT_EQ(Rows(t), (std::vector<std::vector<int>>{
                         {0, 1000, 2, 2, 0}, {1000, 1250, 0, 2, 0}, {2250, 500, 2, 2, 1}, {2750, 750, 2, 2, 1}}));
}

TEST_F(TabsTest, ColumnLayoutRepeatsTheGroup) {
  Tabs t = Make({{0, 1000, 0, 0, 0}, {1000, 750, 1, 0, 1}, {1750, 500, 2, 0, 1}}, RPXTABF_REPEAT);
  auto* block = reinterpret_cast<const RpxTabBlock*>(&t);
  struct Column {
    int k, position, width, align;
  };
  // Entries 1 and 2 form the repeating group, 1250 wide together. Column 3 is entry 1 again at
  // 1750 + 500 = 2250, column 4 is entry 2 at 2250 + 750 = 3000, and column 5 is entry 1 at 3500.
  for (Column c : {Column{0, 0, 1000, 0}, Column{2, 1750, 500, 2}, Column{3, 2250, 750, 1}, Column{4, 3000, 500, 2},
                   Column{5, 3500, 750, 1}}) {
    SHORT position = 0, width = 0;
    WORD align = 0;
    ASSERT_TRUE(RpxGetTabColumn(block, c.k, &position, &width, &align)) << c.k;
    EXPECT_EQ(std::vector<int>({position, width, align}), std::vector<int>({c.position, c.width, c.align})) << c.k;
  }
  ASSERT_EQ(Send(RPXM_SETFIELDTABS, field_, &t), 1);
  WORD handle = RpxField(Inst(), field_)->tabBlock;
  // 3200 lies in column 4, which runs from 3000 to 3500.
  EXPECT_EQ(RpxFindTabColumn(Inst(), handle, 3200), 4);
  // The extent covers the entries once, 1750 + 500, without the repetitions.
  EXPECT_EQ(RpxGetTabsExtent(Inst(), handle), 2250);
  // Repeating asked for but no entry repeats: no columns beyond the entries.
  Tabs plain = Make({{0, 1000, 0, 0, 0}}, RPXTABF_REPEAT);
  SHORT p, w;
  WORD a;
  EXPECT_FALSE(RpxGetTabColumn(reinterpret_cast<const RpxTabBlock*>(&plain), 1, &p, &w, &a));
  ASSERT_EQ(Send(RPXM_SETFIELDTABS, field_, &plain), 1);
  // A position behind the last column gives the number of entries, here 1, which is one past the
  // last index.
  EXPECT_EQ(RpxFindTabColumn(Inst(), RpxField(Inst(), field_)->tabBlock, 5000), 1);

  int tabs, lines;
  BOOL leading;
  // The tabs are those of the fullest line, 2 and not 3 in all, and CR LF counts as one line
  // break. The third value is 0 although both lines begin with a tab; it becomes 1 below, where
  // text stands before the tab.
  RpxMeasureTabText("\ta\tb\r\n\tc", &tabs, &lines, &leading);
  EXPECT_EQ(std::vector<int>({tabs, lines, leading}), std::vector<int>({2, 2, 0}));
  RpxMeasureTabText("x\r\t", &tabs, &lines, &leading);
  EXPECT_EQ(std::vector<int>({tabs, lines, leading}), std::vector<int>({1, 2, 1}));
  RpxMeasureTabText(nullptr, &tabs, &lines, &leading);
  EXPECT_EQ(std::vector<int>({tabs, lines, leading}), std::vector<int>({0, 0, 0}));
}

// Copies just the part of the block that its count covers into moveable global memory. The caller
// owns the handle until it goes to the dialog, which frees it on OK and returns it on Cancel.
HGLOBAL Block(const Tabs& t) {
  HGLOBAL h = GlobalAlloc(GHND, RPX_TABBLOCKSIZE(t.count));
  std::memcpy(GlobalLock(h), &t, RPX_TABBLOCKSIZE(t.count));
  GlobalUnlock(h);
  return h;
}

// Leaves the block allocated, so the test still has to free it.
Tabs Read(HGLOBAL h) {
  Tabs t{};
  auto* b = static_cast<const RpxTabBlock*>(GlobalLock(h));
  std::memcpy(&t, b, RPX_TABBLOCKSIZE(b->count));
  GlobalUnlock(h);
  return t;
}

TEST_F(TabsTest, TabsDialogAddsChangesAndDeletesInPositionOrder) {
  HGLOBAL given = Block(Make({{0, 1000, 0, 2, 0}, {2000, 500, 2, 2, 0}}, 0));
  std::vector<std::string> shown;
  std::vector<std::string> refusals;
  au::AnswerMessageBox("Bericht", IDOK, -1);
  // This only registers the script. It runs while RPXM_TABSDLG is being sent, and fills shown and
  // refusals before that call returns.
  au::AnswerDialog("RPXDLGTB", [&](HWND d) {
    for (const au::ControlState& s : au::DescribeControls(d))
      if (s.id == 304) shown = s.rows;
    struct Try {
      const char* position;
      const char* width;
    };
    // Refused: beyond the range, an existing position, inside an entry, a right end inside.
    for (Try t : {Try{"30,001", "0,1"}, Try{"2", "0,1"}, Try{"0,5", "0,1"}, Try{"1,5", "0,6"}}) {
      // The fields take a decimal comma and the entries hold thousandths. "1,5" with "0,6" would
      // thus end at 2100, past the start of the entry at 2000.
      au::SetFieldText(d, 302, t.position);
      au::SetFieldText(d, 303, t.width);
      au::PressButton(d, 307);
    }
    for (const au::ShownMessageBox& m : au::MessageBoxesShown()) refusals.push_back(m.text);
    au::ClearMessageBoxes();
    // Accepted at the end of the range, then sorted in.
    au::SetFieldText(d, 302, "1,2");
    // 1200 to 1500 fits into the gap between the entries 0 to 1000 and 2000 to 2500.
    au::SetFieldText(d, 303, "0,3");
    au::PickRow(d, 301, "Zentriert");
    au::SetCheck(d, 300, 1);
    au::PressButton(d, 307);
    // The first entry moves behind the others.
    au::PickRowIndex(d, 304, 0);
    // Only the position changes, so the entry becomes 3000 with its width of 1000 and sorts to
    // index 2, behind 1200 and 2000.
    au::SetFieldText(d, 302, "3");
    au::PressButton(d, 305);
    // The last one (now the moved first) is deleted.
    au::PickRowIndex(d, 304, 2);
    au::PressButton(d, 306);
    au::PressButton(d, IDOK);
  });
  HGLOBAL result = reinterpret_cast<HGLOBAL>(Send(RPXM_TABSDLG, 0, HandleToWord(given)));
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, given);
  EXPECT_EQ(GlobalSize(given), 0u);  // freed
  EXPECT_EQ(shown, (std::vector<std::string>{"0,000\t1,000\tLinks\tNein", "2,000\t0,500\tRechts\tNein"}));
  EXPECT_EQ(refusals, (std::vector<std::string>{"Ung\xFCltige Zahl.", "Tabulator mit vorhandener Einstellung existiert bereits.",
                                                 "Tabulatorposition wird in einem Tabulatorfeld ignoriert.",
                                                 "Tabulator ist gr\xF6\xDF" "er als das Feld."}));
  Tabs t = Read(result);
  // The fourth value of the given entries was 2 and comes back as 0.
  EXPECT_EQ(Rows(t), (std::vector<std::vector<int>>{{1200, 300, 1, 0, 1}, {2000, 500, 2, 0, 0}}));
  // The given block had no flags; this one appears with the entry that was checked to repeat.
  EXPECT_EQ(t.flags, RPXTABF_REPEAT);
  GlobalFree(result);
}

TEST_F(TabsTest, TabsDialogPendingInputAndCancel) {
  HGLOBAL given = Block(Make({{0, 1000, 0, 0, 0}}, 0));
  // Only the alignment changed while an entry is selected: asked to save; No keeps the entry.
  au::AnswerMessageBox("Tabulatoreinstellungen speichern", IDNO);
  au::AnswerDialog("RPXDLGTB", [&](HWND d) {
    au::PickRow(d, 301, "Rechts");
    au::PressButton(d, IDOK);
  });
  HGLOBAL result = reinterpret_cast<HGLOBAL>(Send(RPXM_TABSDLG, 0, HandleToWord(given)));
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text, "Wollen Sie die Tabulatoreinstellungen speichern?");
  EXPECT_EQ(Rows(Read(result)), (std::vector<std::vector<int>>{{0, 1000, 0, 0, 0}}));
  // Cancel gives the caller its block back.
  au::AnswerDialog("RPXDLGTB", [&](HWND d) {
    au::PressButton(d, 306);
    au::PressButton(d, IDCANCEL);
  });
  // The deletion made before Cancel is dropped, and the same handle comes back with its one entry.
  EXPECT_EQ(reinterpret_cast<HGLOBAL>(Send(RPXM_TABSDLG, 0, HandleToWord(result))), result);
  EXPECT_EQ(Rows(Read(result)).size(), 1u);
  GlobalFree(result);
  // Without a block and nothing added: no block.
  au::AnswerDialog("RPXDLGTB", [&](HWND d) { au::PressButton(d, IDOK); });
  EXPECT_EQ(Send(RPXM_TABSDLG, 0, 0), 0);
}

}  // namespace
