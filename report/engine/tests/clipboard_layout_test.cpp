// The item clipboard between two reports, and the default layouts built from inputs.
#include <cstring>
#include <string>
#include <vector>

#include "platform/objlib/objlib.h"
#include "platform/win/automation.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace au = win::automation;

namespace {

class ClipboardTest : public EngineTest {
 protected:
  void TearDown() override {
    au::ClearAnswers();
    if (other_ && IsWindow(other_)) DestroyWindow(other_);
    EngineTest::TearDown();
  }
  ReportInstance* Inst(HWND w) { return RpxInstanceOf(w); }
  HWND Other() {
    other_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    RpxPageRecord page{8500, 11000, 1000, 1000, 1000, 1000};
    SendMessage(other_, RPXM_NEWREPORT, 0, reinterpret_cast<LPARAM>(&page));
    SendMessage(other_, RPXM_CREATEDEFAULTBANDS, 0, 0);
    return other_;
  }
  WORD Field(HWND w, WORD line, WORD previous, SHORT x, const char* expr) {
    WORD e = expr ? RpxParseExpression(Inst(w), expr) : 0;
    RpxFieldCreate c{line, previous, x, 800, 0, e, "", 0, 0, {}, 0};
    return static_cast<WORD>(SendMessage(w, RPXM_CREATEFIELD, 0, reinterpret_cast<LPARAM>(&c)));
  }
  WORD Line(HWND w, WORD block, WORD previous) {
    RpxLineCreate c{block, previous, 0, 0, 0};
    return static_cast<WORD>(SendMessage(w, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&c)));
  }
  std::vector<std::string> Texts(HWND w, WORD line) {
    std::vector<std::string> out;
    auto* l = RpxRecord<BlockLine>(Inst(w), line, RPXK_LINE);
    for (WORD at = l ? l->firstField : 0; at;) {
      FieldBody* f = RpxField(Inst(w), at);
      char text[128] = {};
      if (f->expr) XEVGETEXPRESSIONTEXT(RpxExprContext(Inst(w)), RpxExpr(f->expr), sizeof text, text);
      out.push_back(text);
      at = f->next;
    }
    return out;
  }
  HWND other_ = nullptr;
};

TEST_F(ClipboardTest, ItemsPasteIntoAnotherReportAfterTheSourceIsGone) {
  NewReport();
  ReportInstance* inst = Inst(engine_);
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  WORD first = BlockInfo(detail).firstLine;
  WORD second = Line(engine_, detail, first);
  WORD a = Field(engine_, second, 0, 0, "1 + 2");
  WORD b = Field(engine_, second, a, 1000, "'b'");
  Field(engine_, second, b, 2000, "'c'");
  Send(RPXM_SETCONDITION, second, RpxParseExpression(inst, "1 = 1"));
  Send(RPXM_SETBACKCOLOR, second, 0x123456);
  RpxGraphicRecord box{detail, 10, 20, 300, 400, 2, 1, {0, 0xFFFF, 255, 0}, 12, 100, 100, "", RPXGRAPHIC_BOX};
  WORD g = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &box));
  RpxPictureRecord pic{{detail, 50, 60, 700, 800, 1, 1, {}, 3, 100, 100, "", 0}, 0};
  WORD p = static_cast<WORD>(Send(RPXM_CREATEPICTURE, 0, &pic));
  DWORD object = OBXMCREATEOBJECT(static_cast<DWORD>(Send(RPXM_GETOBJCLIENT)), "bytes", 5, 0);
  Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(object));
  // The line with two of its three fields, a box and a picture.
  WORD ids[] = {second, a, b, g, p};
  Recorded().clear();
  ASSERT_EQ(Send(RPXM_COPYOBJECTS, 5, ids), 1);
  EXPECT_EQ(Recorded().front().event, RPXN_CLIPFORMAT);
  // Two loose fields of the second line.
  HWND target = Other();
  DestroyWindow(engine_);
  engine_ = nullptr;
  ReportInstance* t = Inst(target);
  WORD tDetail = t->bands[RPXLEVEL_DETAIL].detail;
  ASSERT_EQ(SendMessage(target, RPXM_PASTEOBJECTS, tDetail, 0), 1);
  auto* blk = RpxRecord<ReportBlock>(t, tDetail, RPXK_BLOCK);
  ASSERT_EQ(blk->lineCount, 2);
  WORD pasted = RpxRecord<BlockLine>(t, blk->firstLine, RPXK_LINE)->id;
  // Pasted at the block's start; the conditions of another report are not carried over.
  EXPECT_EQ(Texts(target, pasted), (std::vector<std::string>{"1 + 2", "'b'"}));
  EXPECT_EQ(SendMessage(target, RPXM_GETCONDITION, pasted, 0), 0);
  EXPECT_EQ(SendMessage(target, RPXM_GETBACKCOLOR, pasted, 0), 0x123456);
  EXPECT_EQ(t->graphicCount, 1);
  ASSERT_EQ(t->pictureCount, 1);
  DWORD copied = static_cast<DWORD>(SendMessage(target, RPXM_GETPICTUREOBJECT, blk->firstPicture, 0));
  EXPECT_NE(copied, 0u);
  EXPECT_NE(copied, object);
}

TEST_F(ClipboardTest, LooseFieldsLandOnLinesOfTheSameRelativePlace) {
  NewReport();
  ReportInstance* inst = Inst(engine_);
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  WORD second = Line(engine_, detail, BlockInfo(detail).firstLine);
  WORD a = Field(engine_, second, 0, 0, "'x'");
  WORD b = Field(engine_, second, a, 1000, "'y'");
  WORD ids[] = {b, a};
  ASSERT_EQ(Send(RPXM_COPYOBJECTS, 2, ids), 1);
  HWND target = Other();
  ReportInstance* t = Inst(target);
  WORD tDetail = t->bands[RPXLEVEL_DETAIL].detail;
  WORD only = RpxRecord<ReportBlock>(t, tDetail, RPXK_BLOCK)->firstLine;
  // Onto the only line: 1 - 2 + 2 = 1 line needed, none appended.
  ASSERT_EQ(SendMessage(target, RPXM_PASTEOBJECTS, only, 0), 1);
  EXPECT_EQ(RpxRecord<ReportBlock>(t, tDetail, RPXK_BLOCK)->lineCount, 1);
  EXPECT_EQ(Texts(target, only), (std::vector<std::string>{"'x'", "'y'"}));
  // Onto the block: two lines needed, one appended, both fields on it.
  ASSERT_EQ(SendMessage(target, RPXM_PASTEOBJECTS, tDetail, 0), 1);
  auto* blk = RpxRecord<ReportBlock>(t, tDetail, RPXK_BLOCK);
  ASSERT_EQ(blk->lineCount, 2);
  EXPECT_EQ(Texts(target, RpxRecord<BlockLine>(t, blk->firstLine, RPXK_LINE)->next), (std::vector<std::string>{"'x'", "'y'"}));
}

TEST_F(ClipboardTest, TooManyItemsAreRefusedAndDamagedDataPastesNothing) {
  NewReport();
  ReportInstance* inst = Inst(engine_);
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  std::vector<WORD> ids;
  WORD line = BlockInfo(detail).firstLine;
  for (int i = 0; i < 134; ++i) {
    if (i % 20 == 0 && i) line = Line(engine_, detail, line);
    ids.push_back(Field(engine_, line, ids.empty() || i % 20 == 0 ? 0 : ids.back(), static_cast<SHORT>((i % 20) * 100),
                        "'abcdefgh'"));  // 10 characters: slots of 11 bytes
  }
  au::ClearMessageBoxes();
  au::AnswerMessageBox("Bericht", IDOK);
  EXPECT_EQ(Send(RPXM_COPYOBJECTS, static_cast<WPARAM>(ids.size()), ids.data()), 0);
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text.rfind("KW_CLIPBIG", 0), 0u);
  ASSERT_EQ(Send(RPXM_COPYOBJECTS, 1, ids.data()), 1);
  // Damaged data under the format: refused.
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{'R', 'X', 'C', 'X', 0}, std::vector<uint8_t>(60, 0)}) {
    std::memcpy(bytes.data(), "RXCB", 5);
    if (bytes.size() == 5) bytes[3] = 'X';
    else { bytes[7] = 0xFF; bytes[27] = 0xFF; }
    HGLOBAL h = GlobalAlloc(GHND, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(engine_));
    EmptyClipboard();
    SetClipboardData(RpxItemClipFormat(), h);
    CloseClipboard();
    EXPECT_EQ(Send(RPXM_PASTEOBJECTS, detail), 0);
  }
}

// Paste Tab Settings: one copied field's tab stops onto the selected fields, in this
// report or another; anything but exactly one field on the clipboard is refused.
TEST_F(ClipboardTest, AFieldsTabStopsPasteOntoSelectedFields) {
  struct Tabs {
    SHORT count;
    WORD flags;
    RpxTabEntry entries[2];
  };
  NewReport();
  ReportInstance* inst = Inst(engine_);
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  WORD line = BlockInfo(detail).firstLine;
  WORD source = Field(engine_, line, 0, 0, "'s'");
  WORD plain = Field(engine_, line, source, 1000, "'p'");
  WORD target = Field(engine_, line, plain, 2000, "'t'");
  Tabs tabs{2, 1, {{0, 1000, 0, 0, 0}, {1000, 750, 2, 1, 1}}};
  ASSERT_EQ(Send(RPXM_SETFIELDTABS, source, &tabs), 1);
  auto tabsOf = [&](HWND w, WORD field) {
    Tabs out{2, 0, {}};  // the count in is the room
    LRESULT n = SendMessage(w, RPXM_GETFIELDTABCOUNT, field, 0);
    if (n) EXPECT_EQ(SendMessage(w, RPXM_GETFIELDTABS, field, reinterpret_cast<LPARAM>(&out)), 1);
    else out = Tabs{};
    return std::vector<int>{static_cast<int>(n), out.flags, out.entries[1].position, out.entries[1].align};
  };
  const std::vector<int> copied{2, 1, 1000, 2}, none{0, 0, 0, 0};

  // Nothing of ours on the clipboard, then two fields: nothing to paste.
  ASSERT_TRUE(OpenClipboard(engine_));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(Send(RPXM_CANPASTEFORMAT), 0);
  WORD two[] = {source, plain};
  ASSERT_EQ(Send(RPXM_COPYOBJECTS, 2, two), 1);
  EXPECT_EQ(Send(RPXM_CANPASTEFORMAT), 0);
  WORD selection[] = {target};
  EXPECT_EQ(Send(RPXM_PASTEFORMAT, 1, selection), 0);
  EXPECT_EQ(tabsOf(engine_, target), none);

  // One field: its tab stops go onto every field of the selection, empty slots and
  // items that are not fields are passed over; the source report stays unchanged.
  ASSERT_EQ(Send(RPXM_COPYOBJECTS, 1, &source), 1);
  EXPECT_EQ(Send(RPXM_CANPASTEFORMAT), 1);
  inst->modified = 0;
  WORD slots[] = {0, plain, line, target};
  ASSERT_EQ(Send(RPXM_PASTEFORMAT, 4, slots), 1);
  EXPECT_EQ(tabsOf(engine_, plain), copied);
  EXPECT_EQ(tabsOf(engine_, target), copied);
  EXPECT_NE(inst->modified, 0);
  WORD notFields[] = {0, line};
  EXPECT_EQ(Send(RPXM_PASTEFORMAT, 2, notFields), 0);

  // Into another report.
  HWND other = Other();
  WORD otherLine = BlockInfo(Inst(other)->bands[RPXLEVEL_DETAIL].detail).firstLine;
  WORD there = Field(other, otherLine, 0, 0, "'o'");
  EXPECT_EQ(SendMessage(other, RPXM_CANPASTEFORMAT, 0, 0), 1);
  ASSERT_EQ(SendMessage(other, RPXM_PASTEFORMAT, 1, reinterpret_cast<LPARAM>(&there)), 1);
  EXPECT_EQ(tabsOf(other, there), copied);

  // A field without tab stops takes them away.
  WORD bare = Field(other, otherLine, there, 2000, "1");
  ASSERT_EQ(SendMessage(other, RPXM_COPYOBJECTS, 1, reinterpret_cast<LPARAM>(&bare)), 1);
  ASSERT_EQ(Send(RPXM_PASTEFORMAT, 1, &target), 1);
  EXPECT_EQ(tabsOf(engine_, target), none);

  // Damaged tab stops in the copied entry: refused, the fields keep theirs.
  struct Damage {
    size_t offset;
    uint16_t value;
  };
  // (a count past the entry, a negative count, an alignment of 3 in the second stop)
  for (Damage d : {Damage{162, 33}, Damage{162, 0xFFFF}, Damage{166 + 10 + 4, 3}}) {
    ASSERT_EQ(Send(RPXM_COPYOBJECTS, 1, &source), 1);
    ASSERT_TRUE(OpenClipboard(engine_));
    auto h = static_cast<HGLOBAL>(GetClipboardData(RpxItemClipFormat()));
    const auto* data = static_cast<const uint8_t*>(GlobalLock(h));
    std::vector<uint8_t> bytes(data, data + GlobalSize(h));
    GlobalUnlock(h);
    bytes[41 + 486 + d.offset] = d.value & 0xFF;
    bytes[41 + 486 + d.offset + 1] = static_cast<uint8_t>(d.value >> 8);
    HGLOBAL damaged = GlobalAlloc(GHND, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(damaged), bytes.data(), bytes.size());
    GlobalUnlock(damaged);
    EmptyClipboard();
    SetClipboardData(RpxItemClipFormat(), damaged);
    CloseClipboard();
    EXPECT_EQ(Send(RPXM_CANPASTEFORMAT), 0) << d.offset;
    EXPECT_EQ(Send(RPXM_PASTEFORMAT, 1, &plain), 0) << d.offset;
    EXPECT_EQ(tabsOf(engine_, plain), copied) << d.offset;
  }
}

TEST_F(ClipboardTest, QuickReportWrapsCaptionsAndRowsAtTheSameInputs) {
  NewReport();
  ReportInstance* inst = Inst(engine_);
  RpxPageSizeRecord narrow{4000, 11000};
  Send(RPXM_SETPAGESIZE, 0, &narrow);
  WORD after = 0;
  for (const char* name : {"Eins", "Zwei", "Drei"}) {
    RpxInputCreate c{after, RPXTYPE_STRING, 0, {}};
    std::strcpy(c.name, name);
    after = static_cast<WORD>(Send(RPXM_CREATEINPUT, 0, &c));
  }
  Send(RPXM_SETSORTCOUNT, 1);
  inst->xWidth = 100;  // strings 2100 wide; the page is widened to 30000 at most
  ASSERT_EQ(Send(RPXM_QUICKREPORT, 1), 1);
  EXPECT_EQ(inst->pageWidth, std::min(30000, 2000 + 3 * 2100 + 2 * 125));  // widened, never narrowed
  EXPECT_NE(inst->bands[1].header, 0);  // a group for the sorted input
  WORD header = inst->bands[RPXLEVEL_PAGE].header;
  EXPECT_GE(BlockInfo(header).lines, 4);
  // With a page too narrow for three columns the rows wrap and each new row starts 125 further in.
  Send(RPXM_DELETEOBJECT, inst->reportId);
  NewReport();
  inst = Inst(engine_);
  for (const char* name : {"A", "B", "C"}) {
    RpxInputCreate c{after = static_cast<WORD>(Send(RPXM_GETINPUTATPOS, inst->inputCount)), RPXTYPE_STRING, 0, {}};
    std::strcpy(c.name, name);
    Send(RPXM_CREATEINPUT, 0, &c);
  }
  inst->xWidth = 1000;  // 21000 wide each: more than the widest page holds side by side
  ASSERT_EQ(Send(RPXM_QUICKREPORT, 0), 1);
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  std::vector<SHORT> starts;
  for (WORD at = BlockInfo(detail).firstLine; at;) {
    auto* l = RpxRecord<BlockLine>(inst, at, RPXK_LINE);
    if (FieldBody* f = RpxField(inst, l->firstField)) starts.push_back(f->x);
    at = l->next;
  }
  EXPECT_EQ(starts, (std::vector<SHORT>{0, 125, 250}));
  // A report with break groups gets no new ones.
  WORD groups = inst->breakGroups;
  Send(RPXM_QUICKREPORT, 1);
  EXPECT_EQ(inst->breakGroups, groups);
}

TEST_F(ClipboardTest, BuildLayoutFromColumns) {
  NewReport();
  ReportInstance* inst = Inst(engine_);
  RpxInputCreate name{0, RPXTYPE_STRING, 0, "Name"};
  WORD n = static_cast<WORD>(Send(RPXM_CREATEINPUT, 0, &name));
  RpxInputCreate photo{n, RPXTYPE_OBJECT, 0, "Foto"};
  WORD f = static_cast<WORD>(Send(RPXM_CREATEINPUT, 0, &photo));
  std::vector<uint8_t> bytes(sizeof(RpxLayoutRecord) + sizeof(RpxLayoutColumn));
  auto* r = reinterpret_cast<RpxLayoutRecord*>(bytes.data());
  std::strcpy(r->title, "Kunden's Liste");
  r->options = RPXLAYOUT_DELETEALL | RPXLAYOUT_ASK | RPXLAYOUT_PAGENUMBER;
  r->count = 2;
  r->columns[0] = RpxLayoutColumn{n, 0, 2000, "Name", "", 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, {}};
  r->columns[1] = RpxLayoutColumn{f, 2500, 1500, "Foto", "", 0, 0, 0, 0, 0, 0, {}, 0, 1200, 1, {}};
  // Asked and cancelled on a report with fields: nothing changes.
  RpxFieldCreate c{BlockInfo(inst->bands[RPXLEVEL_DETAIL].detail).firstLine, 0, 0, 100, 0, 0, "", 0, 0, {}, 0};
  Send(RPXM_CREATEFIELD, 0, &c);
  au::AnswerMessageBox("Alle Elemente", IDCANCEL);
  EXPECT_EQ(Send(RPXM_BUILDLAYOUT, 0, r), 0);
  EXPECT_EQ(inst->fieldCount, 1);
  au::AnswerMessageBox("Alle Elemente", IDOK);
  ASSERT_EQ(Send(RPXM_BUILDLAYOUT, 0, r), 1);
  // The title with its quote is a string constant that parses.
  WORD title = BlockInfo(inst->bands[RPXLEVEL_PAGE].header).firstLine;
  FieldBody* t = RpxField(inst, RpxRecord<BlockLine>(inst, title, RPXK_LINE)->firstField);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->expr, 0);
  // The object input is a bound picture, with detail lines down to its bottom.
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  ASSERT_EQ(inst->pictureCount, 1);
  WORD pic = BlockInfo(detail).firstGraphic ? 0 : static_cast<WORD>(Send(RPXM_GETFIRSTPICTURE, detail));
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETPICTUREINPUT, pic)), MAKELONG(f, RPXK_INPUT));
  EXPECT_GE(BlockInfo(detail).linesHeight, 1200);
  EXPECT_EQ(BlockInfo(inst->bands[RPXLEVEL_PAGE].footer).lines, 1);
}

}  // namespace
