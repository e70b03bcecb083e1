// Report files: a model saved and loaded back byte for byte, files of the older
// version converted, damaged files refused whole, and saves that fail leaving the old
// file as it was.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/objlib/objlib.h"
#include "platform/win/automation.h"
#include "report/engine/model/rpx_file_format.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace au = win::automation;

namespace {

using Bytes = std::vector<uint8_t>;

// Gives a path in the test's own folder and creates the folder first, so that callers can write
// there at once.
std::string Tmp(const std::string& name) {
  const char* tmp = std::getenv("ORVEK_TEST_TMP");
  std::string dir = std::string(tmp ? tmp : "/tmp/orvek-rpteng-test") + "/files";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

// A file that cannot be opened gives an empty list rather than an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so a shorter file written over a longer one keeps no old tail.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
}

// A record built from the Part's tables: `size` zero bytes with the head written.
struct Record {
  Bytes b;
  // The length in the first four bytes counts the head as well, and the type follows at offset 4.
  // `size` must therefore be at least 6.
  Record(uint16_t type, size_t size) : b(size, 0) {
    Long(0, static_cast<uint32_t>(size));
    Word(4, type);
  }
  // Writes low byte first and returns the record, so that fields can be chained.
  Record& Word(size_t at, uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
    return *this;
  }
  Record& Long(size_t at, uint32_t v) { return Word(at, v & 0xFFFF).Word(at + 2, static_cast<uint16_t>(v >> 16)); }
  // Copies the ending zero too and checks no limit; the record must have room for the text and one
  // byte more.
  Record& Text(size_t at, const std::string& t) {
    std::memcpy(b.data() + at, t.c_str(), t.size() + 1);
    return *this;
  }
};

// Builds the 36-byte header: signature from byte 6, version at 14 and six page measures as words
// from 16 to 27. The version is a parameter so that older files can be made.
Record Header(uint16_t version) {
  Record r(RPXREC_HEADER, 36);
  r.Text(6, "ZKVRPX").Word(14, version);
  const uint16_t page[6] = {8500, 11000, 500, 500, 500, 500};
  for (int i = 0; i < 6; ++i) r.Word(16 + 2 * i, page[i]);
  r.b[28] = 0x20;
  return r;
}

// A file is just its records one after another, with no padding between them.
Bytes Join(std::initializer_list<Record> records) {
  Bytes out;
  for (const Record& r : records) out.insert(out.end(), r.b.begin(), r.b.end());
  return out;
}

class ReportFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    au::ClearMessageBoxes();
  }
  void TearDown() override {
    au::ClearAnswers();
    // The second window goes before the base fixture is torn down; the IsWindow check covers a
    // window that is already gone.
    if (second_ && IsWindow(second_)) DestroyWindow(second_);
    EngineTest::TearDown();
  }
  ReportInstance* Inst(HWND w = nullptr) { return RpxInstanceOf(w ? w : engine_); }
  LRESULT Save(HWND w, const std::string& path) {
    return SendMessage(w, RPXM_SAVEREPORT, 1, reinterpret_cast<LPARAM>(path.c_str()));
  }
  // Opens the file as a caller of the engine would and passes handle and OFSTRUCT along. The
  // answer -1 means the test could not open the file, which keeps it apart from the engine's own
  // refusal, 0.
  LRESULT Load(HWND w, const std::string& path) {
    OFSTRUCT of{};
    HFILE f = OpenFile(path.c_str(), &of, OF_READ);
    if (f == HFILE_ERROR) return -1;
    return SendMessage(w, RPXM_LOADREPORT, static_cast<WPARAM>(f), reinterpret_cast<LPARAM>(&of));
  }
  HWND Second() {
    second_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The second window reports to the same recorder, so Recorded() mixes the events of both
    // windows and has to be cleared before one of them is watched.
    SendMessage(second_, RPXM_REGISTERCLIENT, kClientWord, reinterpret_cast<LPARAM>(&RecordEvent));
    return second_;
  }
  WORD Expr(HWND w, const char* text) { return RpxParseExpression(Inst(w), text); }

  // A model that touches every record type the writer makes.
  void BuildModel() {
    NewReport();
    RpxInputCreate in{0, RPXTYPE_STRING, 7, "Kunde"};
    WORD kunde = static_cast<WORD>(Send(RPXM_CREATEINPUT, 0, &in));
    RpxInputCreate amount{kunde, RPXTYPE_NUMBER, 0, "Betrag"};
    WORD betrag = static_cast<WORD>(Send(RPXM_CREATEINPUT, 0, &amount));
    RpxInputCreate photo{betrag, RPXTYPE_OBJECT, 0, "Foto"};
    WORD foto = static_cast<WORD>(Send(RPXM_CREATEINPUT, 0, &photo));
    Send(RPXM_SETSORTCOUNT, 1);
    Send(RPXM_CREATEVARIABLE, RPXTYPE_NUMBER, "Zaehler");
    WORD total = static_cast<WORD>(Send(RPXM_CREATETOTAL, 0, "Summe"));
    Send(RPXM_SETTOTALEXPR, total, Expr(engine_, "Betrag"));
    Send(RPXM_SETTOTALFUNC, total, 6);
    WORD xtab = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, "Kreuz"));
    // The first of eight row expressions is set, and the initialiser leaves the other seven at 0.
    WORD rows[8] = {Expr(engine_, "Kunde")};
    Send(RPXM_SETXTABROWEXPRS, xtab, rows);
    Send(RPXM_SETXTABSTATSELECT, xtab, MAKELONG(10, 1));
    Send(RPXM_SETXTABROWTOTALHEAD, xtab, "Kunden");
    WORD group = CreateLevelBlocks(1, kunde);
    // ASSERT ends this helper alone: the calling test would go on with half a model.
    ASSERT_NE(group, 0);
    WORD detail = Inst()->bands[RPXLEVEL_DETAIL].detail;
    WORD line = BlockInfo(detail).firstLine;
    RpxLineCreate second{detail, line, 1, 1, 0};
    WORD line2 = static_cast<WORD>(Send(RPXM_CREATELINE, 0, &second));
    WORD borders[4] = {1, 0, 2, 1};
    Send(RPXM_SETLINERECT, line2, borders);
    Send(RPXM_SETBACKCOLOR, line2, 0x00FF00);
    Send(RPXM_SETCONDITION, line2, Expr(engine_, "Betrag > 10"));
    RpxFieldCreate f1{line, 0, 100, 2000, 0, Expr(engine_, "Kunde"), "", 0, 0, {}, 0};
    WORD a = static_cast<WORD>(Send(RPXM_CREATEFIELD, 0, &f1));
    // This field follows the first one in the same line. Its position of -1 must come back from
    // the file unchanged, which the round trip checks.
    RpxFieldCreate f2{line, a, -1, -1, 2, Expr(engine_, "Betrag"), "#,##0.00", 0, 0, {}, 1};
    WORD b = static_cast<WORD>(Send(RPXM_CREATEFIELD, 0, &f2));
    Send(RPXM_SETTEXTCOLOR, b, 0x0000FF);
    Send(RPXM_SETFIELDFLAGS, b, MAKELONG(3, 3));
    // Lays count, flags and tab entries directly behind one another, as the message expects them
    // in a single block of memory.
    struct {
      SHORT count;
      WORD flags;
      RpxTabEntry e[2];
    } tabs{2, 1, {{0, 500, 0, 0, 0}, {500, 750, 2, 0, 1}}};
    Send(RPXM_SETFIELDTABS, a, &tabs);
    RpxGraphicRecord box{detail, 10, 20, 300, 400, 2, 1, {0, 0xFFFF, 255, 0}, 12, 100, 100, "", RPXGRAPHIC_BOX};
    // The same box is sent twice on purpose: two equal graphics must be saved as two.
    Send(RPXM_CREATEGRAPHIC, 0, &box);
    Send(RPXM_CREATEGRAPHIC, 0, &box);
    RpxPictureRecord pic{{detail, 50, 60, 700, 800, 1, 1, {}, 3, 100, 100, "", 0}, 0};
    WORD p = static_cast<WORD>(Send(RPXM_CREATEPICTURE, 0, &pic));
    // One picture gets an object and the next an input binding, so both ways of filling a picture
    // go through the file.
    Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(OBXMCREATEOBJECT(static_cast<DWORD>(Send(RPXM_GETOBJCLIENT)), "bytes", 5, 0)));
    WORD q = static_cast<WORD>(Send(RPXM_CREATEPICTURE, 0, &pic));
    Send(RPXM_LINKPICTUREINPUT, q, foto);
    Send(RPXM_SETCONDITION, detail, Expr(engine_, "Kunde <> ''"));
    Send(RPXM_SETREPORTTEXT, 0, "Umsatz je Kunde");
    BYTE data[3] = {1, 2, 3};
    RpxClientDataRecord client{9, 3, data};
    Send(RPXM_SETCLIENTDATA, 0, &client);
    Send(RPXM_SETGRID, 0, MAKELONG(1, 125));
    Send(RPXM_SETCOLUMNS, 2);
    Send(RPXM_SETDATEFORMAT, 1, "DD.MM.YYYY");
  }

  HWND second_ = nullptr;
};

TEST_F(ReportFileTest, AReportRoundTripsByteForByte) {
  BuildModel();
  std::string first = Tmp("round.jrp"), again = Tmp("again.jrp");
  ASSERT_EQ(Save(engine_, first), 1);
  // A successful save clears the modified mark, and a freshly loaded report starts without it.
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);
  HWND other = Second();
  // Building the model recorded events of its own, which would spoil the count of one below.
  Recorded().clear();
  ASSERT_EQ(Load(other, first), 1);
  // Clients hear of the loaded report once.
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].event, RPXN_CREATED);
  EXPECT_EQ(Recorded()[0].kind, RPXK_REPORT);
  EXPECT_EQ(SendMessage(other, RPXM_GETMODIFIED, 0, 0), 0);
  ASSERT_EQ(Save(other, again), 1);
  // The second save comes from another instance, so a value lost, reordered or renumbered while
  // loading shows up as a difference.
  EXPECT_EQ(ReadFile(first), ReadFile(again));

  // Spot checks of what came back.
  ReportInstance* inst = Inst(other);
  // Two equal files could still both lack something that the first save had dropped, so these
  // checks look at the loaded model itself.
  EXPECT_EQ(inst->inputCount, 3);
  EXPECT_EQ(inst->sortedInputs, 1);
  EXPECT_EQ(inst->columns, 2);
  EXPECT_EQ(inst->gridSpacing, 125);
  EXPECT_EQ(inst->pictureCount, 2);
  EXPECT_EQ(inst->graphicCount, 2);
  char text[64] = {};
  SendMessage(other, RPXM_GETREPORTTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Umsatz je Kunde");
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  WORD line = RpxRecord<ReportBlock>(inst, detail, RPXK_BLOCK)->firstLine;
  FieldBody* a = RpxField(inst, RpxRecord<BlockLine>(inst, line, RPXK_LINE)->firstField);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SendMessage(other, RPXM_GETFIELDTABCOUNT, a->id, 0), 2);
  FieldBody* b = RpxField(inst, a->next);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->format, "#,##0.00");
  EXPECT_EQ(b->x, -1);
  EXPECT_EQ(b->textColor, 0x0000FFu);
  EXPECT_EQ(SendMessage(other, RPXM_GETFIELDFLAGS, b->id, 0), 3);
  EXPECT_NE(SendMessage(other, RPXM_GETCONDITION, detail, 0), 0);
  EXPECT_EQ(OBXMGETOBJECTSIZE(static_cast<DWORD>(
                SendMessage(other, RPXM_GETPICTUREOBJECT, RpxRecord<ReportBlock>(inst, detail, RPXK_BLOCK)->firstPicture, 0))),
            0u);  // the newest picture stays first: the bound one
  // Room for six bytes takes five characters and the ending zero, so "Umsatz je Kunde" is cut to
  // "Umsat".
  char desc[6] = {};
  EXPECT_TRUE(RPXGETREPORTFILEDESC(first.c_str(), desc, sizeof desc));
  EXPECT_STREQ(desc, "Umsat");
}

// A report opened by its name: the file handed to the loader is closed on every path,
// also when the window already holds a report and refuses it, and the answer says so.
TEST_F(ReportFileTest, OpeningByNameClosesTheFileAndTellsTheOutcome) {
  BuildModel();
  std::string path = Tmp("byname.jrp");
  ASSERT_EQ(Save(engine_, path), 1);
  // Counts this process's open files. Listing the folder opens a descriptor too, but it does so in
  // both counts and cancels out.
  auto openFiles = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  HWND other = Second();
  int before = openFiles();
  EXPECT_EQ(SendMessage(other, RPXM_OPENREPORTFILE, 0, reinterpret_cast<LPARAM>(path.c_str())), 1);
  // The window is no longer empty, so the loader refuses after the file has been opened. This is a
  // path where the handle could easily be left open.
  EXPECT_EQ(SendMessage(other, RPXM_OPENREPORTFILE, 0, reinterpret_cast<LPARAM>(path.c_str())), 0)
      << "a window that holds a report takes no other";
  EXPECT_EQ(SendMessage(other, RPXM_OPENREPORTFILE, 0, reinterpret_cast<LPARAM>(Tmp("none.jrp").c_str())), 0);
  EXPECT_EQ(openFiles(), before);
}

TEST_F(ReportFileTest, AnOlderFileIsConvertedAndSavedInTheCurrentForm) {
  Record context(RPXREC_EXPRCONTEXT, 18);
  // 18 bytes of table head and two entries of 23 bytes, which start at 18 and 41. In an entry the
  // type comes first and the name four bytes later, hence 22 and 45.
  Record table(RPXREC_INPUTTABLE, 18 + 2 * 23);
  table.Word(6, 2).Word(8, 1);
  table.Word(18, RPXTYPE_STRING).Text(22, "Name");
  table.Word(41, RPXTYPE_NUMBER).Text(45, "Menge");
  Record level(RPXREC_LEVEL, 30);
  level.Word(6, RPXLEVEL_DETAIL);
  Record block(RPXREC_BLOCK, 28);
  block.Word(6, RPXBLOCK_DETAIL).Word(10, 100);
  Record line(RPXREC_OLDLINE, 36);
  line.Word(12, 1).Word(18, 150).Word(20, 1);
  Record field(RPXREC_OLDFIELD, 120);
  // The word at 14 is the position of the format text inside the record: it points to byte 100,
  // where "Text" is placed.
  field.Word(6, 250).Word(8, 1500).Word(10, 1).Word(16, 0xFFFF).Word(14, 100).Text(100, "Text");
  // The font's height of 10 is in points and becomes 1000 after loading.
  field.Word(20, 10).Text(38, "Arial");
  Record graphic(RPXREC_GRAPHIC, 178);
  graphic.Word(6, 5).Word(8, 6).Word(10, 700).Word(12, 80).Word(24, 1).Word(172, 12).Word(174, 100).Word(176, 100);
  std::string old = Tmp("old.jrp");
  // The records run from level to block to line and then to the field and the graphic, so an owner
  // stands before what belongs to it.
  WriteFile(old, Join({Header(102), context, table, level, block, line, field, graphic}));
  // The conversion is asked about while the file loads, so the answer has to be ready beforehand.
  au::AnswerMessageBox("KW_CONVERTFILE", IDOK);
  ASSERT_EQ(Load(engine_, old), 1);
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text,
            "KW_CONVERTFILE: Datei wird beim Speichern von  Version 1.02 nach Version 1.03 konvertiert.");
  ReportInstance* inst = Inst();
  EXPECT_EQ(inst->inputCount, 2);
  EXPECT_EQ(inst->sortedInputs, 1);
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  ASSERT_NE(detail, 0);
  auto* blk = RpxRecord<ReportBlock>(inst, detail, RPXK_BLOCK);
  EXPECT_EQ(blk->minHeight, 100);
  EXPECT_EQ(blk->graphicCount, 1);
  auto* ln = RpxRecord<BlockLine>(inst, blk->firstLine, RPXK_LINE);
  ASSERT_NE(ln, nullptr);
  EXPECT_EQ(ln->flags & RPXLINEF_SUPPRESSEMPTY, RPXLINEF_SUPPRESSEMPTY);
  EXPECT_EQ(ln->borders[0], 1);
  RpxFieldInfo info{};
  ASSERT_EQ(Send(RPXM_GETFIELDINFO, ln->firstField, &info), 1);
  EXPECT_EQ(info.x, 250);
  EXPECT_EQ(info.font.lfHeight, 1000);  // points in the old file, hundredths now
  EXPECT_STREQ(info.format, "Text");
  std::string saved = Tmp("converted.jrp");
  ASSERT_EQ(Save(engine_, saved), 1);
  Bytes bytes = ReadFile(saved);
  std::vector<RpxRecordView> records;
  uint16_t version = 0;
  // The saved file is split with the engine's own reader rather than loaded, to see which records
  // were really written.
  ASSERT_EQ(RpxSplitRecords(bytes.data(), bytes.size(), &records, &version), RpxFileError::none);
  EXPECT_EQ(version, RPX_FILEVERSION);
  std::vector<uint16_t> types;
  for (const RpxRecordView& r : records) types.push_back(r.type());
  // The full list in order is compared, so a record added, dropped or moved by the writer fails
  // here.
  EXPECT_EQ(types, (std::vector<uint16_t>{1, 14, 18, 11, 19, 13, 3, 10, 23, 22, 22, 15, 5, 6, 24, 25, 9, 17}));
}

// Damaged files: each is refused with a message, and the engine is left without a report.
TEST_F(ReportFileTest, DamagedFilesAreRefusedWhole) {
  NewReport();
  std::string good = Tmp("good.jrp");
  BuildModel();
  ASSERT_EQ(Save(engine_, good), 1);
  Bytes file = ReadFile(good);
  // A window that holds a report refuses a load, which would make the damaged files pass for the
  // wrong reason.
  Send(RPXM_DELETEOBJECT, Inst()->reportId);
  // Taken with no report present; after each refused file that must give a message the heap has to
  // be back at this number.
  int baseline = RpxSubHeapBlockCount(Inst()->objectHeap);
  // Works on a fresh copy of the good file, so one case's damage does not carry over to the next.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> v) {
    Bytes b = file;
    std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  // The offset of a record of a type in the good file.
  auto find = [&](uint16_t type) {
    // Walks from record to record by the stored lengths. This suits the undamaged file alone,
    // since a length of 0 would not move on; a type that does not occur gives 0.
    for (size_t at = 0; at + 8 <= file.size();) {
      uint32_t length = file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (static_cast<uint32_t>(file[at + 3]) << 24);
      if ((file[at + 4] | (file[at + 5] << 8)) == type) return at;
      at += length;
    }
    return size_t{0};
  };
  size_t field = find(RPXREC_FIELD), inputs = find(RPXREC_INPUT), variables = find(RPXREC_VARIABLES);
  // A null message marks damage inside a record, where the load may succeed or fail as long as the
  // engine ends in a consistent state.
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  // The patches overwrite low bytes first: {0xFF, 0xFF, 0x0F, 0} is a length of 1048575, {0xFF,
  // 0x7F} a count of 32767, and a version of 104 is shown as 1.04.
  const std::vector<Case> cases = {
      {"empty", {}, "KW_NOTREPFILE"},
      {"cut inside the header", Bytes(file.begin(), file.begin() + 20), "KW_NOTREPFILE"},
      {"header of the wrong length", patched(0, {37}), "KW_NOTREPFILE"},
      {"wrong signature", patched(6, {'Z', 'K', 'V', 'R', 'P', 'Y'}), "KW_NOTREPFILE"},
      {"newer version", patched(14, {104, 0}), "Dateiversion 1.04 wird"},
      {"cut inside a record", Bytes(file.begin(), file.end() - 3), "KW_NOTREPFILE"},
      {"a record shorter than its head", patched(field, {4, 0, 0, 0}), "KW_NOTREPFILE"},
      {"a length past the end", patched(field, {0xFF, 0xFF, 0x0F, 0}), "KW_NOTREPFILE"},
      {"a name block past its record", patched(inputs + 34, {0xFF, 0x7F}), nullptr},
      {"more variables than the record holds", patched(variables + 6, {0xFF, 0x7F}), nullptr},
      {"a field text position past its record", patched(field + 102, {0xF0, 0xFF}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Tmp("damaged.jrp");
    WriteFile(path, c.bytes);
    au::ClearMessageBoxes();
    au::AnswerMessageBox("Berichtsdatei", IDOK, -1);
    Recorded().clear();
    LRESULT r = Load(engine_, path);
    if (!c.message) {
      // Lengths inside a record that say too much are read no further than the record.
      if (r == 1) {
        EXPECT_NE(Inst()->reportId, 0);
        // The loaded report is deleted so that the next case meets an empty engine again.
        Send(RPXM_DELETEOBJECT, Inst()->reportId);
      } else {
        EXPECT_EQ(Inst()->reportId, 0);
      }
      continue;
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Inst()->reportId, 0);
    // Clients must hear nothing of a report that was not loaded.
    EXPECT_TRUE(Recorded().empty());
    // Whatever was built before the damage was found has been freed again.
    EXPECT_EQ(RpxSubHeapBlockCount(Inst()->objectHeap), baseline);
    ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
    EXPECT_NE(au::MessageBoxesShown()[0].text.find(c.message), std::string::npos) << au::MessageBoxesShown()[0].text;
  }
  au::ClearAnswers();
}

TEST_F(ReportFileTest, UnknownRecordsAreAskedAboutAndSkippedOnes) {
  Record skipped(RPXREC_SKIPPED, 12), unknown(20, 8);
  Record level(RPXREC_LEVEL, 30);
  level.Word(6, RPXLEVEL_REPORT);
  std::string path = Tmp("unknown.jrp");
  WriteFile(path, Join({Header(103), skipped, unknown, level}));
  au::AnswerMessageBox("KW_UNKFILEREC", IDCANCEL);
  // Cancelling at the unknown record refuses the whole file, not just that record.
  EXPECT_EQ(Load(engine_, path), 0);
  EXPECT_EQ(Inst()->reportId, 0);
  au::AnswerMessageBox("KW_UNKFILEREC", IDOK);
  au::ClearMessageBoxes();
  ASSERT_EQ(Load(engine_, path), 1);
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);  // the skipped one is not asked about
  // The level stands behind the unknown record, so finding it proves that reading went on at the
  // right place.
  EXPECT_NE(Inst()->bands[RPXLEVEL_REPORT].level, 0);
  // A loaded report is not replaced by another load.
  EXPECT_EQ(Load(engine_, path), 0);
}

TEST_F(ReportFileTest, AFailedSaveLeavesTheOldFileIntact) {
  BuildModel();
  std::string dir = Tmp("locked");
  // The test uses a folder of its own, because it changes the folder's mode and later lists
  // everything left in it.
  std::filesystem::create_directories(dir);
  std::string path = dir + "/report.jrp";
  ASSERT_EQ(Save(engine_, path), 1);
  Bytes old = ReadFile(path);
  // 5000 characters make the next save larger than the limit of 2048 bytes set further down.
  Send(RPXM_SETREPORTTEXT, 0, std::string(5000, 'x').c_str());
  au::AnswerMessageBox("Berichtsdatei", IDOK, -1);
  // A folder that may not be written.
  chmod(dir.c_str(), 0555);
  // Permission bits do not hold root back, so under root the save would succeed and this part is
  // left out.
  bool rootCanWrite = access(dir.c_str(), W_OK) == 0;
  au::ClearMessageBoxes();
  if (!rootCanWrite) {
    EXPECT_EQ(Save(engine_, path), 0);
    ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
    // \xE4 is the umlaut in the Windows code page. The escape ends before the r, which is no
    // hexadecimal digit.
    EXPECT_EQ(au::MessageBoxesShown()[0].text, "KW_SAVECREAT: Es kann keine tempor\xE4re Berichtsdatei angelegt werden.");
    EXPECT_EQ(ReadFile(path), old);
  }
  chmod(dir.c_str(), 0755);
  // The disk runs full half-way.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing the size limit raises SIGXFSZ, which would end the process. Ignored, it turns into a
  // failed write that the engine can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Just the soft limit is lowered, so the old value can be restored without special rights.
  small.rlim_cur = 2048;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  au::ClearMessageBoxes();
  // The result is kept and the limit lifted before anything is checked, since test output written
  // to a file would fall under the same limit.
  LRESULT r = Save(engine_, path);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text, "KW_SAVEWRITE: Fehler beim Schreiben einer Berichtszeile.");
  EXPECT_EQ(ReadFile(path), old);
  // The unfinished file of the failed save must be gone as well, leaving the old report alone in
  // the folder.
  for (const auto& e : std::filesystem::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "report.jrp");
}

}  // namespace
