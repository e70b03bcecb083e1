// Output of report runs read back by other programs: printed pages as a PDF of the
// PDF printer (pdftotext), saved pages as text and RTF (unrtf), and pages copied to
// the clipboard as text and Rich Text Format.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/objlib/objlib.h"
#include "report/run/tests/run_fixture.h"
#include "tests/support/shell.h"

namespace fs = std::filesystem;

namespace {

using orvek_test::ReadFile;

// Prints, saves or copies small reports through engine messages, then checks the output with
// string searches and external readers. OutputTest supplies the employee report that most tests
// build on, along with helpers that find the newest PDF, split it into pages and look for names in
// row order. A test lays out its blocks and pictures first, then sends RPXM_STARTRUN, then a
// print, save or copy request whose record the engine answers in place. Files land in one shared
// output folder, so finding the right result depends on write times, fixed names or clearing older
// files. Comparisons turn Windows-1252 names into UTF-8 where an external reader produced the
// text.
std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == c) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  // The last piece is added even when it is empty, so text ending in the separator yields a final
  // empty string, and an empty input yields one empty piece rather than none.
  out.push_back(cur);
  return out;
}

// Windows-1252 letters of DEMO's names as UTF-8, for comparing with the readers' output.
std::string Utf8(const std::string& s) {
  std::string out;
  // The unsigned type matters: where plain char is signed, a byte such as 0xFC would be negative
  // and would pass the ASCII test below.
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two-byte UTF-8 form, with the byte value taken as the code point, which holds for 0xA0 to
      // 0xFF in Windows-1252. For 0xFC the lead byte is 0xC0 | 3 = 0xC3 and the next is 0x80 |
      // 0x3C = 0xBC.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class OutputTest : public RunTest {
 protected:
  // EMPLOYEES by department with the department's salary sum in each group footer.
  void BuildReport() {
    // Sorting by DEPTNO keeps a department's rows together for the group on that input, and EMPNO
    // fixes the order of names within it. The three columns are in the same order as the AddInput
    // calls below, and Names() relies on LASTNAME being the second.
    source_.rows = DemoRows("SELECT DEPTNO, LASTNAME, SALARY FROM EMPLOYEES ORDER BY DEPTNO, EMPNO",
                            {RPXTYPE_NUMBER, RPXTYPE_STRING, RPXTYPE_NUMBER});
    NewReport();
    WORD dept = AddInput("DEPTNO", RPXTYPE_NUMBER);
    AddInput("LASTNAME", RPXTYPE_STRING);
    AddInput("SALARY", RPXTYPE_NUMBER);
    Group(1, dept);
    // Block takes a level and a part: at group level 1, part 0 is the header and part 2 the
    // footer. The detail block uses part 1.
    WORD line = LineOf(Block(RPXLEVEL_DETAIL, 1));
    AddField(line, "LASTNAME", 0, 2500);
    AddField(line, "SALARY", 3000, 1200, 0, "0.00");
    AddField(LineOf(Block(1, 0)), "'Abteilung ' || ToText(DEPTNO)", 0, 3000);
    AddField(LineOf(Block(1, 2)), "'Summe ' || ToText(Sum(SALARY))", 0, 3000);
    AddField(LineOf(Block(RPXLEVEL_PAGE, 2)), "'Seite ' || ToText(PageNumber())", 0, 2000);
    // Positions and sizes are in thousandths of an inch, so this box in the group header is 6
    // inches wide and 0.2 inch high.
    RpxGraphicRecord box{Block(1, 0), 0, 0, 6000, 200, 1, 0, {}, 0, 100, 100, "", RPXGRAPHIC_BOX};
    Send(RPXM_CREATEGRAPHIC, 0, &box);
    UseSource();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    // Reads column 1 and dereferences its text, so source_ must still hold BuildReport's rows and
    // no LASTNAME may be NULL.
    for (const Row& r : source_.rows) out.push_back(*r[1].text);
    return out;
  }
  // ORVEK_OUTPUT_DIR must be set, because a path cannot be built from a null pointer.
  fs::path OutputDir() { return fs::path(std::getenv("ORVEK_OUTPUT_DIR")); }
  fs::path NewestPdf() {
    fs::path best;
    // The epoch of file_time_type depends on the library and may lie later than the files' times.
    // The loop therefore takes the first PDF without comparing and uses this value only from then
    // on. With no PDF in the folder the result is an empty path.
    fs::file_time_type when{};
    for (auto& e : fs::directory_iterator(OutputDir()))
      if (e.path().extension() == ".pdf" && (best.empty() || e.last_write_time() > when)) {
        best = e.path();
        when = e.last_write_time();
      }
    return best;
  }
  // The pages of a PDF as pdftotext reads them.
  std::vector<std::string> PdfPages(const fs::path& pdf) {
    // The same text file is overwritten on each call, so callers compare the returned strings, not
    // the file.
    fs::path txt = OutputDir() / "out.txt";
    EXPECT_EQ(std::system(("pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'").c_str()), 0);
    // pdftotext ends a page with a form feed, so two pages split into three pieces. The blank last
    // piece is dropped below to make the vector's size the page count.
    std::vector<std::string> pages = Split(ReadFile(txt), '\f');
    if (!pages.empty() && pages.back().find_first_not_of(" \r\n") == std::string::npos) pages.pop_back();
    return pages;
  }
  // Every name appears, in order, across the pages.
  void ExpectNamesInOrder(const std::string& all, bool utf8) {
    // A missing name ends this helper through ASSERT_NE, but the calling test carries on after it.
    size_t at = 0;
    for (const std::string& name : Names()) {
      size_t found = all.find(utf8 ? Utf8(name) : name, at);
      ASSERT_NE(found, std::string::npos) << name;
      // The next search starts at this match, not behind it, so two equal names in a row are
      // satisfied by one occurrence.
      at = found;
    }
  }
};

TEST_F(OutputTest, APrintedReportIsAPdfWhosePagesHoldTheRowsInOrder) {
  if (!orvek_test::HaveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is needed (scripts/setup)";
  BuildReport();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  // Counts pages by stepping through the run until RPXM_NEXTPAGE returns 0. If there is no first
  // page, the count stays 0.
  int pages = [&] {
    int n = Send(RPXM_FIRSTPAGE) ? 1 : 0;
    while (n && Send(RPXM_NEXTPAGE)) ++n;
    return n;
  }();
  ASSERT_GE(pages, 2);
  // Index 1 asks for all pages, 2 and 3 hold the first and last page, 6 the copies, and 7 receives
  // the result code. Starting index 7 at 0xFFFF keeps an untouched record from passing as success,
  // which is 0.
  WORD record[10] = {0, 1, 0, 0, 0, 0, 1, 0xFFFF, 0, 0x06};  // no paper prompts
  Send(RPXM_PRINT, 0, record);
  EXPECT_EQ(record[7], 0);
  std::vector<std::string> text = PdfPages(NewestPdf());
  ASSERT_EQ(static_cast<int>(text.size()), pages);
  std::string all;
  for (size_t p = 0; p < text.size(); ++p) {
    EXPECT_NE(text[p].find("Seite " + std::to_string(p + 1)), std::string::npos) << text[p];
    all += text[p];
  }
  ExpectNamesInOrder(all, true);
  // The sums of the groups are SQLite's.
  for (const Row& r : DemoRows("SELECT printf('%.2f', SUM(SALARY)) FROM EMPLOYEES GROUP BY DEPTNO ORDER BY DEPTNO",
                               {RPXTYPE_STRING})) {
    std::string sum = *r[0].text;
    // ToText writes a number in the program's number format: a decimal comma.
    std::replace(sum.begin(), sum.end(), '.', ',');
    while (sum.back() == '0') sum.pop_back();
    // The query always gives two decimals, so stripping zeros stops at the comma at the latest and
    // never reaches the whole part: 1234.50 becomes 1234,5 and 9000.00 becomes 9000.
    if (sum.back() == ',') sum.pop_back();
    EXPECT_NE(all.find("Summe " + sum), std::string::npos) << sum;
  }

  // Pages 2 to 2 alone: the second page of the whole print.
  WORD range[10] = {0, 0, 2, 2, 0, 0, 1, 0xFFFF, 0, 0x06};
  Send(RPXM_PRINT, 0, range);
  EXPECT_EQ(range[7], 0);
  std::vector<std::string> second = PdfPages(NewestPdf());
  ASSERT_EQ(second.size(), 1u);
  // The footer is part of the compared text, so a page printed alone must still say page 2 instead
  // of counting from 1.
  EXPECT_EQ(second[0], text[1]);
}

// A 4 x 4 24-bit BMP file.
void WriteBmp(const std::string& path) {
  std::string b = "BM";
  // Writes the low byte first, as BMP requires, whatever the byte order of the machine running the
  // test.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF); };
  auto u16 = [&](uint16_t v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>(v >> 8); };
  // The pixels start after a 14-byte file header and a 40-byte info header, at 54. A row is 4 x 3
  // = 12 bytes, already a multiple of 4, so it needs no padding, and four rows make 48 bytes.
  u32(54 + 48); u32(0); u32(54);
  u32(40); u32(4); u32(4); u16(1); u16(24); u32(0); u32(48); u32(2835); u32(2835); u32(0); u32(0);
  // BMP stores a pixel as blue, green, red, so all 16 pixels have red 0xC0, green 0x40 and blue
  // 0x20.
  for (int i = 0; i < 16; ++i) { b += '\x20'; b += '\x40'; b += '\xC0'; }
  std::ofstream(path, std::ios::binary) << b;
}

TEST_F(OutputTest, APictureInAGroupHeaderIsOnEveryPrintedGroup) {
  if (!orvek_test::HaveProgram("pdfimages")) GTEST_SKIP() << "pdfimages is needed (scripts/setup)";
  BuildReport();
  std::string bmp = (OutputDir() / "logo.bmp").string();
  WriteBmp(bmp);
  RpxGraphicRecord picture{Block(1, 0), 5000, 0, 400, 150, 0, 0, {}, 0, 100, 100, "", RPXGRAPHIC_PICTURE};
  // The record starts out zeroed, so copying at most one byte less than the array leaves the name
  // terminated. The same pattern fills the save records further down.
  std::strncpy(picture.fileName, bmp.c_str(), sizeof picture.fileName - 1);
  ASSERT_NE(Send(RPXM_CREATEGRAPHIC, 0, &picture), 0);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  WORD record[10] = {0, 1, 0, 0, 0, 0, 1, 0xFFFF, 0, 0x06};
  Send(RPXM_PRINT, 0, record);
  ASSERT_EQ(record[7], 0);
  fs::path list = OutputDir() / "images.txt";
  ASSERT_EQ(std::system(("pdfimages -list '" + NewestPdf().string() + "' > '" + list.string() + "'").c_str()), 0);
  std::vector<std::string> lines = Split(ReadFile(list), '\n');
  size_t images = 0;
  // Rows of the listing carry the type word "image"; passing over lines with "page" keeps the
  // column heading out of the count.
  for (const std::string& l : lines)
    if (l.find("image") != std::string::npos && l.find("page") == std::string::npos) ++images;
  // There is one group header per distinct department, so a picture that is skipped or drawn twice
  // breaks the equality.
  size_t groups = DemoRows("SELECT DISTINCT DEPTNO FROM EMPLOYEES", {RPXTYPE_STRING}).size();
  EXPECT_EQ(images, groups);
}

TEST_F(OutputTest, AnEmbeddedPictureIsPrintedWithItsBlock) {
  if (!orvek_test::HaveProgram("pdfimages")) GTEST_SKIP() << "pdfimages is needed (scripts/setup)";
  BuildReport();
  std::string bmp = (OutputDir() / "embedded.bmp").string();
  WriteBmp(bmp);
  RpxPictureRecord r{{Block(1, 0), 4000, 0, 400, 150, 0, 0, {}, 12, 100, 100, "", 0}, 0};
  // The picture is created without content and returns its id. The object is then made from the
  // file for the engine's own object client, and attached to that id before the run starts.
  WORD picture = static_cast<WORD>(Send(RPXM_CREATEPICTURE, 0, &r));
  ASSERT_NE(picture, 0);
  DWORD object = OBXMPASTEFROM(nullptr, static_cast<DWORD>(Send(RPXM_GETOBJCLIENT)), bmp.c_str());
  ASSERT_NE(object, 0u);
  ASSERT_EQ(Send(RPXM_SETPICTUREOBJECT, picture, static_cast<LPARAM>(object)), 1);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  WORD record[10] = {0, 1, 0, 0, 0, 0, 1, 0xFFFF, 0, 0x06};
  Send(RPXM_PRINT, 0, record);
  ASSERT_EQ(record[7], 0);
  fs::path list = OutputDir() / "embedded.txt";
  ASSERT_EQ(std::system(("pdfimages -list '" + NewestPdf().string() + "' > '" + list.string() + "'").c_str()), 0);
  size_t images = 0;
  for (const std::string& l : Split(ReadFile(list), '\n'))
    if (l.find("image") != std::string::npos && l.find("page") == std::string::npos) ++images;
  EXPECT_EQ(images, DemoRows("SELECT DISTINCT DEPTNO FROM EMPLOYEES", {RPXTYPE_STRING}).size());  // every group
}

TEST_F(OutputTest, PrintRequestsThatCannotBeMetGiveTheirCodes) {
  BuildReport();
  struct Case {
    // Page numbers count only where "all" is 0: both 5 to 3 and 0 to 3 must give code 7, while the
    // first two cases ask for all pages and fail for other reasons.
    const char* what;
    bool run;
    WORD all, first, last, copies;
    WORD code;
  } cases[] = {
      {"no run", false, 1, 0, 0, 1, 2},
      {"no copies", true, 1, 0, 0, 0, 10},
      {"range backwards", true, 0, 5, 3, 1, 7},
      {"range before page 1", true, 0, 0, 3, 1, 7},
  };
  for (const Case& c : cases) {
    if (c.run) {
      ASSERT_EQ(Send(RPXM_STARTRUN), 1);
    }
    WORD record[10] = {0, c.all, c.first, c.last, 0, 0, c.copies, 0xFFFF, 0, 0};
    EXPECT_EQ(Send(RPXM_PRINT, 0, record), 0) << c.what;
    EXPECT_EQ(record[7], c.code) << c.what;
    // Ending the run after each case stops one case's run from carrying over into the next.
    Send(RPXM_ENDRUN);
  }
}

// These globals hand the test's engine window to the plain callback function. While g_engine is
// null the callback does nothing, and g_sent limits it to one message although page headers recur.
HWND g_engine = nullptr;
bool g_sent = false;
DWORD CALLBACK ChangePrinterDuringJob(WORD, HWND, WORD, WORD event, WORD, DWORD, DWORD) {
  // The default printer changes while the first page is formatted for the printer.
  if (event == RPXN_PAGEHEADER && g_engine && !g_sent) {
    // Set before sending, because SendMessage does not return until the engine has handled the
    // message, and a page header raised in that time must not send another.
    g_sent = true;
    SendMessage(g_engine, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Windows"));
  }
  return 0;
}

TEST_F(OutputTest, ADefaultPrinterChangeDuringAJobIsHandledOnceAfterIt) {
  BuildReport();
  Send(RPXM_SETUSEDEFPRINTER, 1);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  Send(RPXM_REGISTERCLIENT, 12, reinterpret_cast<LPARAM>(&ChangePrinterDuringJob));
  g_engine = engine_;
  g_sent = false;
  // Drops the events recorded while the run was started, so the checks below see the print job
  // alone.
  Recorded().clear();
  WORD record[10] = {0, 1, 0, 0, 0, 0, 1, 0xFFFF, 0, 0x06};
  Send(RPXM_PRINT, 0, record);
  g_engine = nullptr;
  ASSERT_TRUE(g_sent);
  std::vector<WORD> events;
  for (const Event& e : Recorded())
    if (e.event == RPXN_DEVICECHANGED || e.event == RPXN_PAGEHEADER + 1 || e.event == RPXN_PRINTEND)
      events.push_back(e.event);
  // Every page footer of the job comes before the one device change, then the end.
  ASSERT_GE(events.size(), 3u);
  // For a three-page job the filtered list would be footer, footer, footer, device change, print
  // end. The size check above makes the index from the end valid.
  EXPECT_EQ(std::count(events.begin(), events.end(), RPXN_DEVICECHANGED), 1);
  EXPECT_EQ(events[events.size() - 2], RPXN_DEVICECHANGED);
  EXPECT_EQ(events.back(), RPXN_PRINTEND);
}

#pragma pack(push, 1)
// Passed to RPXM_SAVEPAGES by address, so field order and sizes are a contract with the engine:
// six WORDs, 144 name bytes and a last WORD make 158 bytes. Format 1 saves RTF and 2 saves text.
// The tests start result at 0xFFFF so that a 0 must have been written by the engine.
struct SaveRecord {
  WORD owner, all, first, last, result, format;
  char fileName[144];
  WORD option;
};
#pragma pack(pop)

TEST_F(OutputTest, SavedPagesAreTextWithFormFeedsAndRtfThatUnrtfReads) {
  BuildReport();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  int pages = 1;
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  while (Send(RPXM_NEXTPAGE)) ++pages;

  SaveRecord text{0, 1, 0, 0, 0xFFFF, 2, {}, 0};
  std::string textPath = (OutputDir() / "pages.txt").string();
  std::strncpy(text.fileName, textPath.c_str(), sizeof text.fileName - 1);
  EXPECT_EQ(Send(RPXM_SAVEPAGES, 0, &text), 1);
  EXPECT_EQ(text.result, 0);
  std::string saved = ReadFile(textPath);
  // In saved text form feeds stand between pages, with none after the last, so three pages hold
  // two.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\f'), pages - 1);
  ExpectNamesInOrder(saved, false);
  EXPECT_NE(saved.find("Seite 2"), std::string::npos);

  SaveRecord rtf{0, 1, 0, 0, 0xFFFF, 1, {}, 0};
  std::string rtfPath = (OutputDir() / "pages.rtf").string();
  std::strncpy(rtf.fileName, rtfPath.c_str(), sizeof rtf.fileName - 1);
  EXPECT_EQ(Send(RPXM_SAVEPAGES, 0, &rtf), 1);
  std::string raw = ReadFile(rtfPath);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(raw.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_NE(raw.find("\\fs20"), std::string::npos);  // the 10-point default font
  if (orvek_test::HaveProgram("unrtf")) {
    fs::path out = OutputDir() / "unrtf.txt";
    ASSERT_EQ(std::system(("unrtf --text '" + rtfPath + "' > '" + out.string() + "' 2>/dev/null").c_str()), 0);
    // unrtf writes UTF-8, so names are converted here, while the saved text above is searched for
    // their original bytes.
    ExpectNamesInOrder(ReadFile(out), true);
  }

  struct Case {
    const char* what;
    WORD format;
    const char* name;
    WORD code;
  } refused[] = {{"format 3", 3, "x.txt", 1}, {"no file name", 2, "", 2}};
  for (const Case& c : refused) {
    SaveRecord r{0, 1, 0, 0, 0xFFFF, c.format, {}, 0};
    std::strncpy(r.fileName, c.name, sizeof r.fileName - 1);
    EXPECT_EQ(Send(RPXM_SAVEPAGES, 0, &r), 0) << c.what;
    EXPECT_EQ(r.result, c.code) << c.what;
  }
}

// A character-stream printer gets each page as rows of character cells: its file holds
// the same rows as the pages saved as text, page for page.
TEST_F(OutputTest, ATextPrinterPrintsThePagesAsTheirSavedText) {
  WriteProfileString("windows", "device", "Orvek Text,TEXT,FILE:");
  BuildReport();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  while (Send(RPXM_NEXTPAGE)) {
  }
  SaveRecord save{0, 1, 0, 0, 0xFFFF, 2, {}, 0};
  std::string savedPath = (OutputDir() / "saved.txt").string();
  std::strncpy(save.fileName, savedPath.c_str(), sizeof save.fileName - 1);
  ASSERT_EQ(Send(RPXM_SAVEPAGES, 0, &save), 1);
  // Clears out text files left by other steps, so that after the print the one .txt besides
  // saved.txt is the printer's.
  for (auto& e : fs::directory_iterator(OutputDir()))
    if (e.path().extension() == ".txt" && e.path().filename() != "saved.txt") fs::remove(e.path());
  WORD record[10] = {0, 1, 0, 0, 0, 0, 1, 0xFFFF, 0, 0x06};  // no paper prompts
  Send(RPXM_PRINT, 0, record);
  EXPECT_EQ(record[7], 0);
  fs::path printed;
  for (auto& e : fs::directory_iterator(OutputDir()))
    if (e.path().extension() == ".txt" && e.path().filename() != "saved.txt") printed = e.path();
  ASSERT_FALSE(printed.empty());
  // Makes the PDF printer the default again before pages are compared, so a mismatch below does
  // not leave the text printer set for tests that look for a PDF.
  WriteProfileString("windows", "device", "Orvek PDF,PDF,FILE:");
  // Rows without their trailing blanks, pages without trailing empty rows.
  auto pages = [](const std::string& text) {
    // For example, "A  \r\n\r\n\fB\n\f" becomes two pages, one with row A and one with row B.
    // Blank rows and pages in the middle stay, so a shifted row or a missing page still shows as a
    // difference.
    std::vector<std::vector<std::string>> out;
    for (const std::string& page : Split(text, '\f')) {
      std::vector<std::string> rows;
      for (std::string row : Split(page, '\n')) {
        while (!row.empty() && (row.back() == '\r' || row.back() == ' ')) row.pop_back();
        rows.push_back(row);
      }
      while (!rows.empty() && rows.back().empty()) rows.pop_back();
      out.push_back(rows);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  };
  auto want = pages(ReadFile(savedPath)), got = pages(ReadFile(printed));
  ASSERT_GE(want.size(), 2u);
  EXPECT_EQ(got, want);
  ExpectNamesInOrder(ReadFile(printed), false);
}

// Saved as RTF, a page keeps its boxes as absolutely placed frames, its bordered lines
// as bordered frames and its embedded pictures as metafiles that a reader takes out.
TEST_F(OutputTest, RtfHoldsTheFramesAndPicturesOfThePage) {
  BuildReport();
  // A second box beside the one from BuildReport; its line value 2 gives the double border
  // searched for below, and its offset of 5000 sets it apart by position.
  RpxGraphicRecord box{Block(1, 0), 5000, 0, 1000, 150, 2, 0, {}, 0, 100, 100, "", RPXGRAPHIC_BOX};
  ASSERT_NE(Send(RPXM_CREATEGRAPHIC, 0, &box), 0);
  WORD borders[4] = {1, 1, 1, 1};
  ASSERT_EQ(Send(RPXM_SETLINERECT, LineOf(Block(1, 2)), borders), 1);
  std::string bmp = (OutputDir() / "rtf.bmp").string();
  WriteBmp(bmp);
  RpxPictureRecord r{{Block(1, 0), 4000, 0, 400, 150, 0, 0, {}, 12, 100, 100, "", 0}, 0};
  WORD picture = static_cast<WORD>(Send(RPXM_CREATEPICTURE, 0, &r));
  DWORD object = OBXMPASTEFROM(nullptr, static_cast<DWORD>(Send(RPXM_GETOBJCLIENT)), bmp.c_str());
  ASSERT_NE(object, 0u);
  ASSERT_EQ(Send(RPXM_SETPICTUREOBJECT, picture, static_cast<LPARAM>(object)), 1);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  SaveRecord save{0, 1, 0, 0, 0xFFFF, 1, {}, 0};
  std::string path = (OutputDir() / "frames.rtf").string();
  std::strncpy(save.fileName, path.c_str(), sizeof save.fileName - 1);
  ASSERT_EQ(Send(RPXM_SAVEPAGES, 0, &save), 1);
  std::string rtf = ReadFile(path);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = rtf.find(what); at != std::string::npos; at = rtf.find(what, at + 1)) ++n;
    return n;
  };
  size_t groups = DemoRows("SELECT DISTINCT DEPTNO FROM EMPLOYEES", {RPXTYPE_STRING}).size();
  // Each group header's double-bordered box, 1 x 0.15 inch less the borders.
  EXPECT_EQ(count("\\brdrl\\brdrdb\\brdrt\\brdrdb\\brdrr\\brdrdb\\brdrb\\brdrdb\\brdrw15\\brsp20 \\pvpg"), groups);
  // RTF positions are in twips, 1440 to the inch: (5 + 1) x 1440 = 8640. BuildReport's box starts
  // at offset 0 and so does not match.
  EXPECT_EQ(count("\\phpg\\posx8640\\absw"), groups);  // at 5 inches and the 1-inch margin
  // Each group footer's line: a frame with a single border on every side.
  EXPECT_GE(count("\\brdrl\\brdrs\\brdrt\\brdrs\\brdrr\\brdrs\\brdrb\\brdrs"), groups);
  // Each group header's picture: a Windows metafile (type 1, 9-word header, version 3).
  EXPECT_EQ(count("{\\pict\\wmetafile8\\picw"), groups);
  size_t pict = rtf.find("\\pichgoal");
  ASSERT_NE(pict, std::string::npos);
  // The hex digits begin after the space that ends the \pichgoal control word. Header words are
  // stored low byte first: 0100 is 1, 0900 is 9 and 0003 is 0x0300.
  EXPECT_EQ(rtf.substr(rtf.find(' ', pict) + 1, 12), "010009000003");
  if (orvek_test::HaveProgram("unrtf")) {
    // The reader still reads the texts in order and takes the pictures out as files.
    fs::path dir = OutputDir() / "unrtf";
    // unrtf writes extracted pictures to its current directory, so the command changes to this
    // separate folder, where the .wmf files can be counted on their own.
    fs::create_directories(dir);
    fs::path out = dir / "frames.html";
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && unrtf --html '" + path + "' > '" + out.string() + "' 2>/dev/null").c_str()), 0);
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".wmf") ++files;
    EXPECT_EQ(files, groups);
    fs::path text = OutputDir() / "frames.txt";
    ASSERT_EQ(std::system(("unrtf --text '" + path + "' > '" + text.string() + "' 2>/dev/null").c_str()), 0);
    ExpectNamesInOrder(ReadFile(text), true);
  }
}

TEST_F(OutputTest, BracesAndBackslashesAreEscapedInRtf) {
  source_.rows = {Row{Str("{a}\\b")}};
  NewReport();
  AddInput("T", RPXTYPE_STRING);
  AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "T", 0, 2000);
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  SaveRecord rtf{0, 1, 0, 0, 0xFFFF, 1, {}, 0};
  std::string path = (OutputDir() / "escaped.rtf").string();
  std::strncpy(rtf.fileName, path.c_str(), sizeof rtf.fileName - 1);
  ASSERT_EQ(Send(RPXM_SAVEPAGES, 0, &rtf), 1);
  // The field's text is {a}\b, and each of its three special characters must gain a backslash in
  // the file: \{a\}\\b.
  EXPECT_NE(ReadFile(path).find("\\{a\\}\\\\b"), std::string::npos);
}

TEST_F(OutputTest, ADoubleBorderOnEverySideIsWrittenSideBySideInRtf) {
  source_.rows = {Row{Str("Rahmen")}};
  NewReport();
  AddInput("T", RPXTYPE_STRING);
  WORD field = AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "T", 0, 2000);
  WORD borders[4] = {2, 2, 2, 2};
  // The id here is a field's, where the frame test passes a line's; the message takes the same
  // array of four sides for both.
  ASSERT_EQ(Send(RPXM_SETLINERECT, field, borders), 1);
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  SaveRecord rtf{0, 1, 0, 0, 0xFFFF, 1, {}, 0};
  std::string path = (OutputDir() / "borders.rtf").string();
  std::strncpy(rtf.fileName, path.c_str(), sizeof rtf.fileName - 1);
  ASSERT_EQ(Send(RPXM_SAVEPAGES, 0, &rtf), 1);
  EXPECT_NE(ReadFile(path).find("\\brdrl\\brdrdb\\brdrt\\brdrdb\\brdrr\\brdrdb\\brdrb\\brdrdb\\brdrw15\\brsp20 "),
            std::string::npos);
}

TEST_F(OutputTest, CopiedPagesAreRenderedWhenTheClipboardIsRead) {
  BuildReport();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  WORD copy[6] = {0, 1, 0, 0, 0xFFFF, 0};
  ASSERT_EQ(Send(RPXM_COPYPAGES, 0, copy), 1);
  UINT rtf = RegisterClipboardFormat("Rich Text Format");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(rtf));
  // The clipboard must stay open while its data is read, and it keeps ownership of the handle. The
  // text is therefore copied into a string under the lock, and the handle is unlocked but not
  // freed.
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  std::string text = static_cast<const char*>(GlobalLock(reinterpret_cast<HGLOBAL>(h)));
  GlobalUnlock(reinterpret_cast<HGLOBAL>(h));
  HANDLE r = GetClipboardData(rtf);
  ASSERT_NE(r, nullptr);
  std::string rich = static_cast<const char*>(GlobalLock(reinterpret_cast<HGLOBAL>(r)));
  GlobalUnlock(reinterpret_cast<HGLOBAL>(r));
  CloseClipboard();
  EXPECT_EQ(text.find('\f'), std::string::npos);  // no form feeds on the clipboard
  ExpectNamesInOrder(text, false);
  EXPECT_EQ(rich.rfind("{\\rtf1", 0), 0u);
  // The engine keeps the copy request until both formats have been fetched, so this check has to
  // follow both GetClipboardData calls.
  EXPECT_EQ(Instance()->clipPages, nullptr);  // both formats rendered: the request is gone
}

}  // namespace
