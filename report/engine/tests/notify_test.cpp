// Client notifications as sequences: each action's events compared with a table,
// delivered at once or, in a batch, merged per object and ordered by kind.
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

DWORD CALLBACK Other(WORD, HWND, WORD, WORD, WORD, DWORD, DWORD) { return 0; }

std::vector<WORD> g_words;
DWORD CALLBACK RecordWord(WORD word, HWND, WORD, WORD, WORD, DWORD, DWORD) {
  g_words.push_back(word);
  return 0;
}

using NotifyTest = EngineTest;

TEST_F(NotifyTest, RegistrationUsesOneSlotPerPairAndFourAtMost) {
  EXPECT_EQ(Send(RPXM_REGISTERCLIENT, kClientWord, reinterpret_cast<LPARAM>(&RecordEvent)), 1);  // again
  EXPECT_EQ(Send(RPXM_REGISTERCLIENT, 2, reinterpret_cast<LPARAM>(&RecordWord)), 1);
  EXPECT_EQ(Send(RPXM_REGISTERCLIENT, 2, reinterpret_cast<LPARAM>(&Other)), 1);
  EXPECT_EQ(Send(RPXM_REGISTERCLIENT, 3, reinterpret_cast<LPARAM>(&RecordWord)), 1);
  EXPECT_EQ(Send(RPXM_REGISTERCLIENT, 4, reinterpret_cast<LPARAM>(&RecordWord)), 0);  // full
  g_words.clear();
  NewReport(false);
  ASSERT_GE(g_words.size(), 2u);
  // Each event reaches every callback with its own word, in slot order.
  EXPECT_EQ(g_words[0], 2);
  EXPECT_EQ(g_words[1], 3);
  EXPECT_EQ(g_words.size() % 2, 0u);
  EXPECT_EQ(Send(RPXM_UNREGISTERCLIENT, 2), 1);  // frees both of its slots
  EXPECT_EQ(Send(RPXM_UNREGISTERCLIENT, 2), 0);
  EXPECT_EQ(Send(RPXM_REGISTERCLIENT, 4, reinterpret_cast<LPARAM>(&RecordWord)), 1);
  EXPECT_EQ(Send(RPXM_REGISTERCLIENT, 5, reinterpret_cast<LPARAM>(&RecordWord)), 1);
  EXPECT_EQ(Send(RPXM_REGISTERCLIENT, 6, reinterpret_cast<LPARAM>(&RecordWord)), 0);
}

TEST_F(NotifyTest, NewReportAndDefaultBandsAnnounceEachObjectAsItIsMade) {
  WORD report = NewReport(false);
  ASSERT_NE(report, 0);
  Recorded().clear();
  ASSERT_EQ(Send(RPXM_CREATEDEFAULTBANDS), 1);
  const std::vector<Event> got = Recorded();
  ASSERT_EQ(got.size(), 10u);
  // The detail block's line last: the block announced as changed with (block kind, level).
  std::vector<Event> expected = {
      {got[0].id, RPXN_CREATED, RPXK_LEVEL, 9, 0}, {got[1].id, RPXN_CREATED, RPXK_BLOCK, 0, 0},
      {got[2].id, RPXN_CREATED, RPXK_BLOCK, 0, 0}, {got[3].id, RPXN_CREATED, RPXK_LEVEL, 10, 0},
      {got[4].id, RPXN_CREATED, RPXK_BLOCK, 0, 0}, {got[5].id, RPXN_CREATED, RPXK_BLOCK, 0, 0},
      {got[6].id, RPXN_CREATED, RPXK_LEVEL, 0, 0}, {got[7].id, RPXN_CREATED, RPXK_BLOCK, 0, 0},
      {got[8].id, RPXN_CREATED, RPXK_LINE, Pair(got[7].id, 1), 0},
      {got[7].id, RPXN_CHANGED, RPXK_BLOCK, Pair(RPXBLOCK_DETAIL, RPXLEVEL_DETAIL), 0}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(BlockInfo(got[1].id).blockKind, RPXBLOCK_HEADER);
  EXPECT_EQ(BlockInfo(got[2].id).blockKind, RPXBLOCK_FOOTER);
  EXPECT_EQ(BlockInfo(got[7].id).blockKind, RPXBLOCK_DETAIL);

  Recorded().clear();
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, report), 0);
  // Closing deletes the levels (their blocks silently) and then the report.
  std::vector<Event> closing = {{got[6].id, RPXN_DELETED, RPXK_LEVEL, 0, 0},
                                {got[0].id, RPXN_DELETED, RPXK_LEVEL, 9, 0},
                                {got[3].id, RPXN_DELETED, RPXK_LEVEL, 10, 0},
                                {report, RPXN_DELETED, RPXK_REPORT, 0, 0}};
  EXPECT_EQ(Recorded(), closing);
}

TEST_F(NotifyTest, ABatchDeliversMergedEventsByKindAtItsEnd) {
  WORD report = NewReport(false);
  ASSERT_EQ(Send(RPXM_BATCHNOTIFY, 1), 1);
  ASSERT_EQ(Send(RPXM_BATCHNOTIFY, 1), 1);  // does not nest
  WORD level = CreateLevelBlocks(RPXLEVEL_REPORT);
  RpxMarginRecord m{500, 500, 500, 500};
  ASSERT_EQ(Send(RPXM_SETMARGINS, 0, &m), 1);
  // The header's creation absorbs its later change.
  WORD header = 0, footer = 0;
  {
    RpxBandSlot band = RpxInstanceOf(engine_)->bands[RPXLEVEL_REPORT];
    header = band.header;
    footer = band.footer;
  }
  Send(RPXM_SETMINHEIGHT, header, 100);
  EXPECT_TRUE(Recorded().empty());
  ASSERT_EQ(Send(RPXM_BATCHNOTIFY, 0), 1);
  std::vector<Event> expected = {{header, RPXN_CREATED, RPXK_BLOCK, 0, 0},
                                 {footer, RPXN_CREATED, RPXK_BLOCK, 0, 0},
                                 {level, RPXN_CREATED, RPXK_LEVEL, 9, 0},
                                 {report, RPXN_CHANGED, RPXK_REPORT, RPXCHG_MARGINS, 0}};
  EXPECT_EQ(Recorded(), expected);
  EXPECT_EQ(Send(RPXM_BATCHNOTIFY, 0), 1);  // already off

  // Outside the creating batch, two changes of one block arrive as one.
  Recorded().clear();
  Send(RPXM_BATCHNOTIFY, 1);
  Send(RPXM_SETMINHEIGHT, footer, 100);
  Send(RPXM_SETMINHEIGHT, footer, 200);
  Send(RPXM_BATCHNOTIFY, 0);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{footer, RPXN_CHANGED, RPXK_BLOCK, 0, 0}}));
}

TEST_F(NotifyTest, BatchedEventsMergePerObjectAndComeOutByKind) {
  NewReport(false);
  ReportInstance* inst = RpxInstanceOf(engine_);
  Send(RPXM_BATCHNOTIFY, 1);
  // As the item code reports them: (id, event, kind, d, e).
  const Event happened[] = {
      {100, RPXN_CHANGED, RPXK_GRAPHIC, 7, 0},   {101, RPXN_CHANGED, RPXK_LINE, 0x00010007, 0},
      {102, RPXN_CREATED, RPXK_FIELD, 1, 0},     {102, RPXN_CHANGED, RPXK_FIELD, 1, 0x4},
      {103, RPXN_CHANGED, RPXK_FIELD, 1, 0x1},   {103, RPXN_CHANGED, RPXK_FIELD, 1, 0x8},
      {104, RPXN_CREATED, RPXK_VARIABLE, 0, 0},  {105, RPXN_CREATED, RPXK_PICTURE, 7, 0},
      {103, RPXN_EXPRCHANGED, RPXK_FIELD, 9, 0}, {103, RPXN_EXPRCHANGED, RPXK_FIELD, 9, 0},
      {103, RPXN_EXPRCHANGED, RPXK_FIELD, 10, 0}, {106, RPXN_CHANGED, RPXK_INPUT, 0, 0},
  };
  for (const Event& e : happened) RpxNotifyClients(inst, e.id, e.event, e.kind, e.d, e.e);
  EXPECT_TRUE(Recorded().empty());
  Send(RPXM_BATCHNOTIFY, 0);
  std::vector<Event> expected = {
      {102, RPXN_CREATED, RPXK_FIELD, 1, 0},       // its change went into the creation
      {103, RPXN_CHANGED, RPXK_FIELD, 1, 0x9},     // the masks of both changes
      {103, RPXN_EXPRCHANGED, RPXK_FIELD, 9, 0},   // once per expression
      {103, RPXN_EXPRCHANGED, RPXK_FIELD, 10, 0},
      {101, RPXN_CHANGED, RPXK_LINE, 0x00010007, 0},  // lines after fields,
      {100, RPXN_CHANGED, RPXK_GRAPHIC, 7, 0},        // before graphic items
      {105, RPXN_CREATED, RPXK_PICTURE, 7, 0},
      {106, RPXN_CHANGED, RPXK_INPUT, 0, 0},
  };  // the variable is never announced
  EXPECT_EQ(Recorded(), expected);
}

TEST_F(NotifyTest, TheQueueGrowsPastThirtyTwoEvents) {
  NewReport(false);
  Send(RPXM_BATCHNOTIFY, 1);
  for (WORD n : {WORD{9}, WORD{10}, WORD{0}}) CreateLevelBlocks(n);
  for (WORD g = 1; g <= 8; ++g) CreateLevelBlocks(g);  // 8 + 24 events: 32 in all
  WORD last = RpxInstanceOf(engine_)->bands[8].level;
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, last), 0);  // a 33rd, for another object
  EXPECT_EQ(RpxInstanceOf(engine_)->queueCapacity, 64);
  Send(RPXM_BATCHNOTIFY, 0);
  ASSERT_EQ(Recorded().size(), 33u);
  int levels = 0, blocks = 0;
  for (const Event& e : Recorded()) (e.kind == RPXK_LEVEL ? levels : blocks)++;
  EXPECT_EQ(blocks, 21);  // the deleted group's blocks went without a word
  EXPECT_EQ(levels, 12);
  EXPECT_EQ(Recorded().back(), (Event{last, RPXN_DELETED, RPXK_LEVEL, 8, 0}));
}

TEST_F(NotifyTest, DestroyingTheWindowTellsTheClients) {
  NewReport(false);
  DestroyWindow(engine_);
  ASSERT_FALSE(Recorded().empty());
  EXPECT_EQ(Recorded().back(), (Event{0, RPXN_DESTROYED, 0, 0, 0}));
  engine_ = nullptr;
}

}  // namespace
