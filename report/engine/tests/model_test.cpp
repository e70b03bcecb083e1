// The report model as clients see it: objects enumerated in report order, kinds
// and sub-values by id, client longs, the client data block, the report text and
// deletion, with ids that stay valid however the engine's memory blocks move.
#include <cstring>
#include <utility>

#include "report/engine/model/rpx_sub_heap.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

using Announced = std::vector<std::pair<WORD, WORD>>;  // (id, kind)

// Points at the local list of the Enumerate call in progress, so the callback may write through it
// only while that enumeration is running.
Announced* g_collected = nullptr;
// A negative value means no limit; otherwise it is the number of objects to collect before the
// callback answers zero.
int g_stopAfter = -1;

// The object is stored before the limit is tested, so the one that ends the walk is part of the
// result. With a limit of 2, the first call sees size 1 and continues, the second sees 2 and
// answers zero.
BOOL CALLBACK CollectAndMaybeStop(HWND, WORD id, WORD kind, WORD) {
  g_collected->emplace_back(id, kind);
  return g_stopAfter < 0 || static_cast<int>(g_collected->size()) < g_stopAfter;
}

class ModelTest : public EngineTest {
 protected:
  // Both globals are set before the message is sent because the callback runs inside that Send.
  // The expected answer is 1 whatever the mask or limit, so a walk cut short by the callback must
  // still count as a success.
  Announced Enumerate(WORD mask, int stopAfter = -1) {
    Announced out;
    g_collected = &out;
    g_stopAfter = stopAfter;
    RpxEnumParams p{mask, CollectAndMaybeStop, 7};
    EXPECT_EQ(Send(RPXM_ENUMOBJECTS, 0, &p), 1);
    return out;
  }
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
};

TEST_F(ModelTest, EnumerationWalksTheModelInReportOrder) {
  WORD report = NewReport();
  WORD g1 = CreateLevelBlocks(1);
  WORD g2 = CreateLevelBlocks(2);
  Announced all = Enumerate(0xFFFF);
  std::vector<WORD> kinds;
  for (auto& [id, kind] : all) kinds.push_back(kind);
  // report; level 9 with header and footer; level 10; groups 1 and 2; level 0 with its detail
  // block and that block's line
  std::vector<WORD> expected = {1, 4, 8, 8, 4, 8, 8, 4, 8, 8, 4, 8, 8, 4, 8, 32};
  // The sixteen positions matter for the literal indexes used below: report 0, levels at 1, 4, 7,
  // 10 and 13, each followed by its blocks, and the detail line at 15.
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(all[0].first, report);
  EXPECT_EQ(all[7].first, g1);
  EXPECT_EQ(all[10].first, g2);
  // Every announced id answers its kind, and blocks name their level.
  for (auto& [id, kind] : all) {
    RpxKindInfo info{};
    ASSERT_EQ(Send(RPXM_GETKIND, id, &info), 1);
    EXPECT_EQ(info.kind, kind);
  }
  EXPECT_EQ(BlockInfo(all[8].first).levelNumber, 1);
  EXPECT_EQ(BlockInfo(all[8].first).blockKind, RPXBLOCK_HEADER);
  EXPECT_EQ(BlockInfo(all[9].first).blockKind, RPXBLOCK_FOOTER);
  EXPECT_EQ(BlockInfo(all[14].first).blockKind, RPXBLOCK_DETAIL);

  // A mask selects what is announced; the walk and its order stay the same.
  Announced blocks = Enumerate(RPXK_BLOCK);
  // Four levels bring a header and a footer each and level 0 brings its detail block: 4 * 2 + 1 =
  // 9. The first and last match positions 2 and 14 of the full walk.
  ASSERT_EQ(blocks.size(), 9u);
  EXPECT_EQ(blocks[0].first, all[2].first);
  EXPECT_EQ(blocks[8].first, all[14].first);
  // An empty mask is no error: Enumerate itself still expects the answer 1, and nothing is
  // announced.
  EXPECT_TRUE(Enumerate(0).empty());
}

// Passes the block's current last line along with the block. Header blocks start without lines, so
// this must also work when there is none yet.
WORD AddLine(ReportInstance* inst, WORD blockId) {
  RpxLineCreate c{blockId, RpxLastLine(inst, blockId), 0, 0, 0};
  return static_cast<WORD>(SendMessage(inst->engineWindow, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&c)));
}

// Follows the chain from firstField until a zero id, leaving the last field's id in `last`, or 0
// on a line without fields. Handing that id to the creation puts fields in call order. The line id
// must name an existing line, since its record is read straight away.
WORD AddField(ReportInstance* inst, WORD lineId) {
  auto* line = RpxRecord<BlockLine>(inst, lineId, RPXK_LINE);
  WORD last = 0;
  for (WORD at = line->firstField; at; at = RpxFieldBody(inst, at)->next) last = at;
  RpxFieldCreate c{lineId, last, -1, -1, 0, 0, "", 0, 0, {}, 0};
  return static_cast<WORD>(SendMessage(inst->engineWindow, RPXM_CREATEFIELD, 0, reinterpret_cast<LPARAM>(&c)));
}

// Fields are created in the order group, page, report, detail, yet must be announced as report,
// page, group, detail. Creation order therefore cannot produce the expected list by accident.
TEST_F(ModelTest, FieldsAreAnnouncedInReportOrderWhateverTheMask) {
  NewReport();
  CreateLevelBlocks(1);
  ReportInstance* inst = Instance();
  // One field in each of: group 1 header, page header, report header, detail.
  WORD groupField = AddField(inst, AddLine(inst, inst->bands[1].header));
  WORD pageField = AddField(inst, AddLine(inst, inst->bands[RPXLEVEL_PAGE].header));
  WORD reportLine = AddLine(inst, inst->bands[RPXLEVEL_REPORT].header);
  WORD reportField = AddField(inst, reportLine);
  WORD secondField = AddField(inst, reportLine);
  // The detail block already has a line from NewReport, so the field goes there and no new line is
  // made.
  WORD detailField = AddField(inst, inst->bands[RPXLEVEL_DETAIL].detail ? RpxLastLine(inst, inst->bands[RPXLEVEL_DETAIL].detail) : 0);
  Announced fields = Enumerate(RPXK_FIELD);
  Announced expected = {{reportField, RPXK_FIELD}, {secondField, RPXK_FIELD}, {pageField, RPXK_FIELD},
                        {groupField, RPXK_FIELD}, {detailField, RPXK_FIELD}};
  EXPECT_EQ(fields, expected);
  // A line comes just before its fields.
  Announced lines = Enumerate(RPXK_LINE | RPXK_FIELD);
  // Three added header lines and the existing detail line, plus five fields, make 9.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], (std::pair<WORD, WORD>{reportLine, RPXK_LINE}));
  EXPECT_EQ(lines[1].first, reportField);
  // Kinds and sub-values: a field names its line, a line its block.
  RpxKindInfo info{};
  ASSERT_EQ(Send(RPXM_GETKIND, secondField, &info), 1);
  EXPECT_EQ(info.kind, RPXK_FIELD);
  EXPECT_EQ(info.subValue, reportLine);
  ASSERT_EQ(Send(RPXM_GETKIND, reportLine, &info), 1);
  EXPECT_EQ(info.subValue, inst->bands[RPXLEVEL_REPORT].header);
  // The field walker covers the slots in order 0 to 10.
  std::vector<WORD> walked;
  // This order differs from the enumeration: the detail level is slot 0 and comes first, group 1
  // follows, then the report header in slot 9 and the page header in slot 10. The callback answers
  // TRUE to go on and receives the vector through the LPARAM.
  RpxForEachField(
      inst,
      [](ReportInstance*, void* body, LPARAM user) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(user)->push_back(static_cast<FieldBodyHeader*>(body)->id);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walked));
  EXPECT_EQ(walked, (std::vector<WORD>{detailField, groupField, reportField, secondField, pageField}));
  // Client longs of fields live in their bodies.
  EXPECT_EQ(Send(RPXM_SETCLIENTLONG, secondField, 77), 0);
  // Reads the body directly instead of asking by message, which shows where the value is kept.
  EXPECT_EQ(RpxFieldBody(inst, secondField)->clientLong, 77u);
}

TEST_F(ModelTest, AZeroAnswerEndsTheEnumerationWhichStillSucceeds) {
  NewReport();
  // Without the limit this mask would announce four objects, the report and levels 9, 10 and 0, so
  // a count of two proves the walk stopped early.
  Announced seen = Enumerate(RPXK_REPORT | RPXK_LEVEL, 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].second, RPXK_LEVEL);
}

TEST_F(ModelTest, EnumerationNeedsAReportAndACallback) {
  RpxEnumParams p{0xFFFF, CollectAndMaybeStop, 0};
  // The parameters are complete here, so the absent report is the sole reason for the refusal.
  EXPECT_EQ(Send(RPXM_ENUMOBJECTS, 0, &p), 0);  // no report yet
  NewReport();
  RpxEnumParams none{0xFFFF, nullptr, 0};
  EXPECT_EQ(Send(RPXM_ENUMOBJECTS, 0, &none), 0);
  EXPECT_EQ(Send(RPXM_ENUMOBJECTS, 0, static_cast<RpxEnumParams*>(nullptr)), 0);
}

// Holds copies of the records, so the test can examine them after the enumeration has returned.
std::vector<RpxEnumMsgRecord> g_messages;

// Treats each message from WM_USER up as a record pointer in the LPARAM. Messages below that, such
// as those sent while the window is created, must go to DefWindowProc, as their LPARAM is no such
// record.
LRESULT CALLBACK TargetProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_USER) {
    g_messages.push_back(*reinterpret_cast<const RpxEnumMsgRecord*>(l));
    return 1;
  }
  return DefWindowProc(hwnd, m, w, l);
}

TEST_F(ModelTest, EnumerationByMessageSendsARecordPerObject) {
  WNDCLASS wc{};
  wc.lpfnWndProc = TargetProc;
  wc.lpszClassName = "RpxEnumTarget";
  RegisterClass(&wc);
  HWND target = CreateWindow("RpxEnumTarget", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  WORD report = NewReport();
  g_messages.clear();
  // 1023 is one below WM_USER (1024), the start of the range for private messages. The target
  // window is valid, so the number alone causes the refusal, and nothing may have been sent.
  RpxEnumMsgParams below{0xFFFF, HandleToWord(target), 1023, 5};
  EXPECT_EQ(Send(RPXM_ENUMOBJECTSMSG, 0, &below), 0);
  EXPECT_TRUE(g_messages.empty());
  RpxEnumMsgParams p{RPXK_REPORT | RPXK_LEVEL, HandleToWord(target), 1500, 5};
  EXPECT_EQ(Send(RPXM_ENUMOBJECTSMSG, 0, &p), 1);
  // The report and its levels 9, 10 and 0 give four records.
  ASSERT_EQ(g_messages.size(), 4u);
  EXPECT_EQ(g_messages[0].id, report);
  EXPECT_EQ(g_messages[0].engineWindow, HandleToWord(engine_));
  EXPECT_EQ(g_messages[0].userWord, 5);
  EXPECT_EQ(g_messages[1].kind, RPXK_LEVEL);
  DestroyWindow(target);
}

TEST_F(ModelTest, IdsSurviveMovesOfTheEngineBlocks) {
  NewReport();
  CreateLevelBlocks(1);
  CreateLevelBlocks(2);
  Announced before = Enumerate(0xFFFF);
  // Work that reallocates moveable blocks: the queue, client data, report text.
  std::vector<BYTE> data(100, 1);
  for (int round = 1; round <= 20; ++round) {
    Send(RPXM_BATCHNOTIFY, 1);
    for (auto& [id, kind] : before)
      if (kind == RPXK_BLOCK) Send(RPXM_SETMINHEIGHT, id, static_cast<LPARAM>(round));
    Send(RPXM_BATCHNOTIFY, 0);
    // Resizing keeps the earlier bytes and fills just the new tail with the round number. After
    // round 20 the data is 2000 bytes: a hundred 1s, a hundred 2s, and so on up to a hundred 20s,
    // so a lost or shifted stretch shows in the final comparison.
    data.resize(100 * round, static_cast<BYTE>(round));
    RpxClientDataRecord set{1, static_cast<WORD>(data.size()), data.data()};
    ASSERT_EQ(Send(RPXM_SETCLIENTDATA, 0, &set), 1);
    std::string text(50 * round, 'x');
    ASSERT_EQ(Send(RPXM_SETREPORTTEXT, 0, const_cast<char*>(text.c_str())), 1);
    // The extra level is deleted in the same round; otherwise the final enumeration could not
    // equal the first one.
    WORD extra = CreateLevelBlocks(3);
    ASSERT_NE(extra, 0);
    ASSERT_EQ(Send(RPXM_DELETEOBJECT, extra), 0);
  }
  EXPECT_EQ(Enumerate(0xFFFF), before);
  for (auto& [id, kind] : before) {
    if (kind == RPXK_BLOCK) {
      // 20 is the value of the last round, so the batched changes reached the blocks these ids
      // named at the start.
      EXPECT_EQ(Send(RPXM_GETMINHEIGHT, id), 20);
    }
  }
  std::vector<BYTE> back(data.size());
  RpxClientDataRecord get{0, static_cast<WORD>(back.size()), back.data()};
  ASSERT_EQ(Send(RPXM_GETCLIENTDATA, 0, &get), 1);
  EXPECT_EQ(back, data);
}

TEST_F(ModelTest, ClientLongsLiveWithTheirObjects) {
  EXPECT_EQ(Send(RPXM_SETCLIENTLONG, 0, 5), 0);  // no report
  WORD report = NewReport();
  WORD level = CreateLevelBlocks(1);
  EXPECT_EQ(Send(RPXM_SETCLIENTLONG, 0, 0x11111111), 0);
  // Setting answers the previous value, which is how the test sees that id 0 and the report's own
  // id share one long.
  EXPECT_EQ(Send(RPXM_SETCLIENTLONG, report, 0x22222222), 0x11111111);  // id 0 is the report
  EXPECT_EQ(Send(RPXM_GETCLIENTLONG, 0), 0x22222222);
  EXPECT_EQ(Send(RPXM_SETCLIENTLONG, level, 0x3333), 0);
  EXPECT_EQ(Send(RPXM_GETCLIENTLONG, level), 0x3333);
  EXPECT_EQ(Send(RPXM_SETCLIENTLONG, level + 2, 9), 0);  // not an object
  // An unknown id answers 0, just as an object whose long is still 0 does, so a caller cannot tell
  // the two apart by this answer.
  EXPECT_EQ(Send(RPXM_GETCLIENTLONG, 0xFFF0), 0);
}

TEST_F(ModelTest, ClientDataMarksTheReportModifiedOnlyWhenItsBytesChange) {
  NewReport();
  BYTE bytes[4] = {1, 2, 3, 4};
  RpxClientDataRecord set{7, 4, bytes};
  ASSERT_EQ(Send(RPXM_SETCLIENTDATA, 0, &set), 1);
  // Clears the flag raised by the first store, so that the checks below measure the later calls
  // alone.
  Send(RPXM_SETMODIFIED, 0);
  ASSERT_EQ(Send(RPXM_SETCLIENTDATA, 0, &set), 1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);
  set.tag = 8;  // the tag alone does not count
  ASSERT_EQ(Send(RPXM_SETCLIENTDATA, 0, &set), 1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);
  bytes[2] = 9;
  ASSERT_EQ(Send(RPXM_SETCLIENTDATA, 0, &set), 1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);

  BYTE out[2] = {};
  // The buffer takes bytes 1 and 2 of the stored four, while size comes back as 4; a caller can
  // compare the two to notice that the data was cut.
  RpxClientDataRecord get{0, 2, out};
  ASSERT_EQ(Send(RPXM_GETCLIENTDATA, 0, &get), 1);
  EXPECT_EQ(get.tag, 8);
  EXPECT_EQ(get.size, 4);  // the stored length, only the buffer's size copied
  EXPECT_EQ(out[1], 2);
  RpxClientDataRecord missing{0, 4, nullptr};
  EXPECT_EQ(Send(RPXM_SETCLIENTDATA, 0, &missing), 0);
  // A null pointer is refused with a size of 4 but accepted with size 0, which empties the data
  // and still stores the tag.
  RpxClientDataRecord clear{3, 0, nullptr};
  ASSERT_EQ(Send(RPXM_SETCLIENTDATA, 0, &clear), 1);
  BYTE again[4] = {5, 5, 5, 5};
  RpxClientDataRecord read{0, 4, again};
  ASSERT_EQ(Send(RPXM_GETCLIENTDATA, 0, &read), 1);
  EXPECT_EQ(read.size, 0);
  EXPECT_EQ(read.tag, 3);
  // With nothing stored, the first byte of the caller's buffer is overwritten with zero instead of
  // keeping its old 5.
  EXPECT_EQ(again[0], 0);
}

TEST_F(ModelTest, ReportTextIsCutToTheBuffer) {
  NewReport();
  Send(RPXM_SETMODIFIED, 0);
  ASSERT_EQ(Send(RPXM_SETREPORTTEXT, 0, const_cast<char*>("Umsatz")), 1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  char exact[6];
  // The size passed in includes the terminator and the answer does not: six bytes hold five
  // characters and the zero.
  EXPECT_EQ(Send(RPXM_GETREPORTTEXT, sizeof exact, exact), 5);
  EXPECT_STREQ(exact, "Umsat");
  char room[20];
  EXPECT_EQ(Send(RPXM_GETREPORTTEXT, sizeof room, room), 6);
  EXPECT_STREQ(room, "Umsatz");
  EXPECT_EQ(Send(RPXM_SETREPORTTEXT, 0, static_cast<char*>(nullptr)), 0);
  ASSERT_EQ(Send(RPXM_SETREPORTTEXT, 0, const_cast<char*>("")), 1);
  EXPECT_EQ(Send(RPXM_GETREPORTTEXT, sizeof room, room), 0);
  EXPECT_STREQ(room, "");
}

TEST_F(ModelTest, DeletionAnswersZeroOrTheIdAndClosingReturnsAllMemory) {
  int devices = RpxDeviceCount();
  WORD report = NewReport();
  EXPECT_EQ(RpxDeviceCount(), devices + 1);  // the report's printer
  // An id that names no object is handed back as the answer, while a successful deletion answers
  // 0.
  EXPECT_EQ(Send(RPXM_DELETEOBJECT, 0x7777), 0x7777);
  CreateLevelBlocks(1);
  CreateLevelBlocks(2);
  ReportInstance* inst = Instance();
  EXPECT_GT(RpxSubHeapBlockCount(inst->objectHeap), 10);
  EXPECT_EQ(Send(RPXM_DELETEOBJECT, report), 0);
  // The instance outlives its report, which is why its heap can still be examined after the
  // deletion.
  EXPECT_EQ(RpxSubHeapBlockCount(inst->objectHeap), 0);
  EXPECT_EQ(RpxDeviceCount(), devices);
  RpxKindInfo info;
  EXPECT_EQ(Send(RPXM_GETKIND, report, &info), 0);
  // The window is ready for the next report.
  EXPECT_NE(NewReport(), 0);
}

TEST_F(ModelTest, HeapRecordsOfListKindsAreNotFoundThroughTheHeap) {
  WORD report = NewReport();
  // A record that calls itself an input but is on no list is no object.
  WORD fake = RpxAllocObject(Instance(), 16, RPXK_INPUT);
  ASSERT_NE(fake, 0);
  RpxKindInfo info;
  EXPECT_EQ(Send(RPXM_GETKIND, fake, &info), 0);
  // The real report must still be found, which shows that the refusal concerns the unlisted record
  // and not the lookup as a whole.
  EXPECT_EQ(Send(RPXM_GETKIND, report, &info), 1);
  EXPECT_EQ(info.kind, RPXK_REPORT);
  // The test allocated this record itself and put it on no list, so it also frees it itself.
  RpxFreeObject(Instance(), fake);
}

}  // namespace
