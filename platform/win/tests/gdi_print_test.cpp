// Printers and print jobs: the WIN.INI entries, DEVMODE and its calls, escapes,
// banding, and jobs that write real PDF and text files, read back with poppler's
// pdfinfo/pdftotext.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/win_cp1252.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "tests/support/shell.h"

namespace {

// Prints through the built-in PDF and text printers and reads the output back with command line
// tools. The fixture points settings and output at folders below Tmp before a test opens a printer
// DC. A job runs from StartDoc through drawing and EndPage to EndDoc, and its file appears under
// the final name only when EndDoc succeeds. DrawPage supplies a standard page for most jobs, while
// FileSizeLimit, FilesIn and NoteJob let one test make writes fail and see what is left and
// reported.
std::string Tmp() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  return t ? t : "/tmp/orvek-gdi-print";
}

// Any stat failure counts as absent, and a folder counts as present.
bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

std::string Shell(const std::string& cmd) { return orvek_test::ShellOutput(cmd); }

std::string ReadFile(const std::string& p) { return orvek_test::ReadFile(p); }

class GdiPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    Shell("mkdir -p '" + Tmp() + "/config' '" + Tmp() + "/out'");
    // The last argument replaces a value inherited from the environment, so a developer's own
    // settings are not used.
    setenv("ORVEK_CONFIG_HOME", (Tmp() + "/config").c_str(), 1);
    setenv("ORVEK_OUTPUT_DIR", (Tmp() + "/out").c_str(), 1);
  }
};

TEST_F(GdiPrint, BuiltInPrintersAreListedAndPdfIsTheDefault) {
  HDC dc = CreateDC(nullptr, nullptr, nullptr, nullptr);  // nothing named: the default
  if (!dc) dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  ASSERT_NE(dc, nullptr);
  char buf[256];
  GetProfileString("windows", "device", "", buf, sizeof buf);
  // The entry's order is device, driver, port.
  EXPECT_STREQ(buf, "Orvek PDF,PDF,FILE:");
  GetProfileString("devices", "Orvek Text", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "TEXT,FILE:");
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
  EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 297);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING);
  // The offset starts at 1 so that the zero read below must have been written by the call.
  POINT size{}, offset{1, 1};
  EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
  // A4 is 210 x 297 mm: 210 / 25.4 * 600 rounds to 4961, and 297 / 25.4 * 600 to 7016.
  EXPECT_EQ(size.x, 4961);
  EXPECT_EQ(size.y, 7016);
  EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
  EXPECT_EQ(offset.x, 0);
  // With no input record the escape only reports the current orientation.
  EXPECT_EQ(Escape(dc, GETSETPAPERORIENT, 0, nullptr, nullptr), DMORIENT_PORTRAIT);
  // The escape being asked about is passed as a two-byte number, hence the WORD and the size of 2.
  for (WORD e : {QUERYESCSUPPORT, GETPHYSPAGESIZE, GETSETPAPERORIENT, NEXTBAND, SETABORTPROC})
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&e), nullptr), 1) << e;
  WORD unknown = 999;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&unknown), nullptr), 0);
  DeleteDC(dc);
  EXPECT_EQ(CreateDC("NOSUCH", "Nothing", "LPT1:", nullptr), nullptr);
}

TEST_F(GdiPrint, DevModeCallsAndLandscape) {
  // Mode 0 asks for the size: 64 public bytes plus 8 of the driver's own. Buffers must be sized
  // from this answer, since sizeof(DEVMODE) would leave out the driver's part.
  int size = ExtDeviceMode(nullptr, nullptr, nullptr, "Orvek PDF", "FILE:", nullptr, nullptr, 0);
  ASSERT_EQ(size, 64 + 8);
  std::vector<BYTE> buf(static_cast<size_t>(size));
  auto* dm = reinterpret_cast<DEVMODE*>(buf.data());
  EXPECT_EQ(ExtDeviceMode(nullptr, nullptr, dm, "Orvek PDF", "FILE:", nullptr, nullptr, DM_COPY), IDOK);
  EXPECT_STREQ(dm->dmDeviceName, "Orvek PDF");
  EXPECT_EQ(dm->dmSpecVersion, 0x300);
  EXPECT_EQ(dm->dmSize, 64);
  EXPECT_EQ(dm->dmDriverExtra, 8);
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
  EXPECT_TRUE(dm->dmFields & DM_ORIENTATION);

  dm->dmOrientation = DMORIENT_LANDSCAPE;
  dm->dmCopies = 500;  // out of range: ignored
  // dmFields names the members that the merge is to take from the input.
  dm->dmFields = DM_ORIENTATION | DM_COPIES;
  std::vector<BYTE> out(buf.size());
  EXPECT_EQ(ExtDeviceMode(nullptr, nullptr, reinterpret_cast<DEVMODE*>(out.data()), "Orvek PDF", "FILE:", dm, nullptr,
                          DM_MODIFY | DM_COPY),
            IDOK);
  auto* merged = reinterpret_cast<DEVMODE*>(out.data());
  EXPECT_EQ(merged->dmOrientation, DMORIENT_LANDSCAPE);
  // The bad copy count is dropped on its own; the orientation in the same call still goes through.
  EXPECT_EQ(merged->dmCopies, 1);

  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", merged);
  EXPECT_EQ(Escape(dc, GETSETPAPERORIENT, 0, nullptr, nullptr), DMORIENT_LANDSCAPE);
  POINT phys{};
  Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &phys);
  EXPECT_GT(phys.x, phys.y);
  // The printable width equals the paper width, in keeping with the zero printing offset.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), phys.x);
  DeleteDC(dc);

  // DM_UPDATE keeps the settings as the printer's defaults.
  ExtDeviceMode(nullptr, nullptr, nullptr, "Orvek PDF", "FILE:", merged, nullptr, DM_MODIFY | DM_UPDATE);
  // merged points into out, so it shows the settings this call has just read.
  ExtDeviceMode(nullptr, nullptr, reinterpret_cast<DEVMODE*>(out.data()), "Orvek PDF", "FILE:", nullptr, nullptr, DM_COPY);
  EXPECT_EQ(merged->dmOrientation, DMORIENT_LANDSCAPE);
  // Stored defaults outlive the DC and sit in the shared configuration folder, so portrait is put
  // back for the tests that follow.
  merged->dmOrientation = DMORIENT_PORTRAIT;
  ExtDeviceMode(nullptr, nullptr, nullptr, "Orvek PDF", "FILE:", merged, nullptr, DM_MODIFY | DM_UPDATE);

  // A null output asks for the number of papers; the arrays below must hold that many.
  EXPECT_EQ(DeviceCapabilities("Orvek PDF", "FILE:", DC_PAPERS, nullptr, nullptr), 5u);
  WORD papers[5];
  POINT sizes[5];
  // Each paper name fills a fixed slot of 64 bytes.
  char names[5][64];
  DeviceCapabilities("Orvek PDF", "FILE:", DC_PAPERS, reinterpret_cast<LPSTR>(papers), nullptr);
  DeviceCapabilities("Orvek PDF", "FILE:", DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes), nullptr);
  DeviceCapabilities("Orvek PDF", "FILE:", DC_PAPERNAMES, &names[0][0], nullptr);
  EXPECT_EQ(papers[0], DMPAPER_A4);
  // Sizes are in tenths of a millimetre: 2100 is 210 mm.
  EXPECT_EQ(sizes[0].x, 2100);
  EXPECT_EQ(sizes[0].y, 2970);
  EXPECT_EQ(std::string(names[1]).substr(0, 6), "Letter");
  EXPECT_EQ(DeviceCapabilities("Orvek PDF", "FILE:", DC_SIZE, nullptr, nullptr), 64u);
  EXPECT_EQ(DeviceCapabilities("Orvek PDF", "FILE:", DC_EXTRA, nullptr, nullptr), 8u);
  // The answer is the angle in degrees between portrait and landscape.
  EXPECT_EQ(DeviceCapabilities("Orvek PDF", "FILE:", DC_ORIENTATION, nullptr, nullptr), 90u);
}

// Units are thousandths of an inch with y pointing up, so positions down the page are negative:
// (1000, -1000) is one inch in from the left and top. A height of 139 is 0.139 * 72, about 10
// points. The map mode, background mode, alignment and null brush stay set on the DC afterwards.
void DrawPage(HDC dc, const char* title) {
  SetMapMode(dc, MM_HIENGLISH);
  HFONT f = CreateFont(-139, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  TextOut(dc, 1000, -1000, title, static_cast<int>(std::strlen(title)));
  MoveTo(dc, 1000, -1100);
  LineTo(dc, 7000, -1100);
  // Without the null brush the rectangle would be filled and cover the text inside it.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 900, -800, 7100, -1200);
  SelectObject(dc, old);
  DeleteObject(f);
}

TEST_F(GdiPrint, DrawingOutsideAJobMeasuresButPutsNothingOnPaper) {
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  DrawPage(dc, "nowhere");
  EXPECT_GT(LOWORD(GetTextExtent(dc, "nowhere", 7)), 0);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  // DrawPage's map mode is still in force: 4961 / 600 * 1000 = 8268.
  EXPECT_EQ(box.right, 8268);  // 4961 pixels in thousandths of an inch
  DeleteDC(dc);
}

TEST_F(GdiPrint, JobWritesAPdfWhosePagesAndTextReadBack) {
  std::string path = Tmp() + "/out/report.pdf";
  // A file left by an earlier run would break the check that nothing exists before EndDoc.
  std::remove(path.c_str());
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  DOCINFO di{sizeof(DOCINFO), "Quarterly report", path.c_str()};
  ASSERT_GT(StartDoc(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  DrawPage(dc, "First page \xC4rger");  // Windows-1252 A-umlaut
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  DrawPage(dc, "Second page");
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_FALSE(Exists(path));  // only the temporary file so far
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  ASSERT_TRUE(Exists(path));
  std::string info = Shell("pdfinfo '" + path + "' 2>&1");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Quarterly report"), std::string::npos) << info;
  // The size follows from whole pixels: 4961 * 72 / 600 = 595.32 and 7016 * 72 / 600 = 841.92.
  EXPECT_NE(info.find("595.32 x 841.92"), std::string::npos) << info;  // A4 width in points
  std::string text = Shell("pdftotext -layout '" + path + "' - 2>&1");
  // The single byte C4 comes back as the UTF-8 pair C3 84, so the text was converted from its code
  // page.
  EXPECT_NE(text.find("First page \xC3\x84rger"), std::string::npos) << text;
  EXPECT_NE(text.find("Second page"), std::string::npos) << text;
  // pdftotext ends each page with a form feed.
  EXPECT_NE(text.find('\f'), std::string::npos);
}

TEST_F(GdiPrint, EscapeProtocolBandsAndNumberedOutput) {
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  const char name[] = "Bands/../../etc";  // the name only becomes a safe file stem
  // The length leaves out the terminating zero.
  ASSERT_GT(Escape(dc, STARTDOC, sizeof name - 1, name, nullptr), 0);
  RECT band;
  // The first call hands out the whole page as one band. The caller draws and asks again until the
  // rectangle comes back empty.
  ASSERT_GT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0);
  EXPECT_EQ(band.right, 4961);
  EXPECT_EQ(band.bottom, 7016);
  DrawPage(dc, "Banded");
  ASSERT_GT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0);
  EXPECT_TRUE(IsRectEmpty(&band));  // the page is done
  ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  DeleteDC(dc);
  // With no file name given, the document name supplies the stem. Each of the seven slashes and
  // dots becomes an underscore, and a four-digit number follows.
  std::string path = Tmp() + "/out/Bands_______etc-0001.pdf";
  ASSERT_TRUE(Exists(path)) << Shell("ls '" + Tmp() + "/out'");
  EXPECT_NE(Shell("pdfinfo '" + path + "'").find("Pages:           1\n"), std::string::npos);
  EXPECT_NE(Shell("pdftotext '" + path + "' -").find("Banded"), std::string::npos);
}

// Text on a PDF page is handed to the PDF in runs of its own: it still lies under what is
// drawn after it and over what came before, ends where it measured (within a device unit,
// however long the run), and reads back as written, characters the font shares or lacks
// included.
TEST_F(GdiPrint, TextOnAPageKeepsItsOrderItsPlaceAndItsCharacters) {
  std::string path = Tmp() + "/out/text-runs.pdf";
  std::remove(path.c_str());
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  DOCINFO di{sizeof(DOCINFO), "text runs", path.c_str()};
  // StartPage is not called: the first drawing opens the page.
  ASSERT_GT(StartDoc(dc, &di), 0);
  HFONT font = CreateFont(-200, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  // White text between two black boxes, the second over its left half.
  RECT whole{600, 600, 3000, 900}, left{600, 600, 1800, 900};
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &whole, black);
  SetTextColor(dc, RGB(255, 255, 255));
  // White text shows only on black, and the second box should hide it up to x = 1800.
  TextOut(dc, 650, 820, "MMMMMMMMMMMMMMMMMMMM", 20);
  FillRect(dc, &left, black);
  DeleteObject(black);
  // Long runs whose rounded advances drift from the font's own, and every character.
  SetTextColor(dc, RGB(0, 0, 0));
  const std::string ems(24, 'M'), digits = "0123456789012345678901234567890123456789";
  TextOut(dc, 600, 1500, ems.c_str(), static_cast<int>(ems.size()));
  TextOut(dc, 600, 1800, digits.c_str(), static_cast<int>(digits.size()));
  // Measured while the font is still selected, for comparison with where the words end in the PDF.
  SIZE emsSize, digitsSize;
  GetTextExtentPoint(dc, ems.c_str(), static_cast<int>(ems.size()), &emsSize);
  GetTextExtentPoint(dc, digits.c_str(), static_cast<int>(digits.size()), &digitsSize);
  std::string all;
  // The range has 223 codes; without the three skipped, 220 remain, drawn as seven lines of up to
  // 32.
  for (int c = 0x21; c <= 0xFF; ++c)
    if (c != 0x7F && c != 0xA0 && c != 0xAD) all += static_cast<char>(c);  // not blanks or soft hyphens
  for (size_t at = 0, line = 0; at < all.size(); at += 32, ++line) {
    std::string part = all.substr(at, 32);
    TextOut(dc, 600, 2200 + static_cast<int>(line) * 300, part.c_str(), static_cast<int>(part.size()));
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  // One pixel every ten device units.
  Shell("pdftoppm -r 60 -gray -f 1 -l 1 '" + path + "' '" + Tmp() + "/out/text-runs'");
  std::string pgm = ReadFile(Tmp() + "/out/text-runs-1.pgm");
  int w = 0, h = 0, header = 0;
  // %n stores the offset just past "255" and is not counted in sscanf's result, hence 2. One
  // whitespace byte follows before the pixels, which is why the lambda adds 1 to header.
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d 255%n", &w, &h, &header), 2) << pgm.substr(0, 20);
  auto pixel = [&](int x, int y) { return static_cast<unsigned char>(pgm[static_cast<size_t>(header + 1 + y * w + x)]); };
  int litLeft = 0, litRight = 0;
  // At ten units a pixel the black box spans columns 60 to 300 and rows 60 to 90; the loop stays
  // two pixels inside its edges. Column 180 is where the covering box ends.
  for (int y = 62; y < 88; ++y)
    for (int x = 62; x < 298; ++x)
      if (pixel(x, y) > 160) ++(x < 180 ? litLeft : litRight);
  EXPECT_EQ(litLeft, 0) << "the box drawn after the text covers it";
  EXPECT_GT(litRight, 20) << "the text lies over the box drawn before it";

  std::string boxes = Shell("pdftotext -bbox '" + path + "' -");
  // Finds the word's own element, then searches backwards for the nearest xMax, which belongs to
  // the same tag. Skipping 6 characters passes over the attribute's name and opening quote. PDF
  // points become device units by 600 / 72, and -1 means the word was not found.
  auto wordEnd = [&](const std::string& word) {
    size_t at = boxes.find(">" + word + "</word>");
    if (at == std::string::npos) return -1.0;
    size_t x = boxes.rfind("xMax=\"", at);
    return std::atof(boxes.c_str() + x + 6) * 600 / 72;  // device units
  };
  EXPECT_NEAR(wordEnd(ems), 600 + emsSize.cx, 1.01);  // its last glyph within half a unit, and its width
  EXPECT_NEAR(wordEnd(digits), 600 + digitsSize.cx, 1.01);
  std::string text = Shell("pdftotext -raw '" + path + "' -");
  for (size_t at = 0; at < all.size(); at += 32) {
    // The slices match the lines as drawn, and pdftotext writes UTF-8, so the expected text is
    // converted too.
    std::string utf8 = win::cp1252::ToUtf8(all.substr(at, 32));
    EXPECT_NE(text.find(utf8), std::string::npos) << utf8 << "\n" << text;
  }
}

TEST_F(GdiPrint, CopiesRepeatEachPage) {
  std::string path = Tmp() + "/out/copies.pdf";
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  SHORT want = 3, got = 0;
  // The count asked for goes in through the input pointer, and the count accepted comes back
  // through got.
  EXPECT_GT(Escape(dc, SETCOPYCOUNT, sizeof want, reinterpret_cast<LPCSTR>(&want), &got), 0);
  EXPECT_EQ(got, 3);
  DOCINFO di{sizeof(DOCINFO), "copies", path.c_str()};
  StartDoc(dc, &di);
  DrawPage(dc, "one");
  EndPage(dc);
  DrawPage(dc, "two");
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  // Two pages drawn, three copies of each: 6.
  EXPECT_NE(Shell("pdfinfo '" + path + "'").find("Pages:           6\n"), std::string::npos);
  std::string text = Shell("pdftotext '" + path + "' -");
  EXPECT_LT(text.find("one"), text.rfind("one"));
  EXPECT_LT(text.rfind("one"), text.find("two"));  // page by page: one one one two two two
}

// Returning FALSE tells the printing code to give up the job.
BOOL CALLBACK RefuseToContinue(HDC, int) { return FALSE; }

TEST_F(GdiPrint, AbortedJobsLeaveNoFile) {
  std::string path = Tmp() + "/out/aborted.pdf";
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  DOCINFO di{sizeof(DOCINFO), "x", path.c_str()};
  StartDoc(dc, &di);
  DrawPage(dc, "gone");
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_FALSE(Exists(path));
  // The job's temporary file is the final path with ".part" added, so it has to be gone as well.
  EXPECT_FALSE(Exists(path + ".part"));
  // The abort procedure is asked at the end of each page.
  SetAbortProc(dc, RefuseToContinue);
  StartDoc(dc, &di);
  DrawPage(dc, "gone too");
  // The refusal ends the job here, so the EndDoc that follows finds none to finish.
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_FALSE(Exists(path));
  DeleteDC(dc);
}

// Files of this process may grow to `bytes` and no further while it lives: a write past
// it fails with EFBIG, as one on a full disk fails with ENOSPC.
class FileSizeLimit {
 public:
  // SIGXFSZ would end the process by default, so it is ignored before the limit drops, and writes
  // then fail with an error. Only the soft limit changes, because an unprivileged process cannot
  // raise a lowered hard limit again.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back up before the signal regains its old handling, so no write meets the low
    // limit with the signal active.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit saved_{};
  void (*oldSignal_)(int) = nullptr;
};

// Names are sorted because readdir promises no order. A folder that cannot be opened gives an
// empty list, just like an empty one.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The observer is a plain function with no context argument, so its results go into a global.
std::vector<std::pair<std::string, int>> g_jobsEnded;
// Stores the name as a std::string, so the pointer need only be valid during the call.
void NoteJob(LPCSTR file, int error) { g_jobsEnded.emplace_back(file, error); }

TEST_F(GdiPrint, AJobThatCannotWriteFailsAndLeavesTheOldFileWhole) {
  struct Case {
    const char* driver;
    const char* device;
    rlim_t room;  // bytes the file may take
    int pages;
  } cases[] = {
      {"PDF", "Orvek PDF", 0, 1},        // nothing at all can be written
      {"PDF", "Orvek PDF", 8192, 400},   // the disk fills during the pages
      {"PDF", "Orvek PDF", 4096, 1},     // or only with the trailer at the end
      {"TEXT", "Orvek Text", 0, 1},
      {"TEXT", "Orvek Text", 100, 2000},
  };
  std::string folder = Tmp() + "/full", path = folder + "/old.pdf";
  WinSetPrintJobObserver(NoteJob);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " room " + std::to_string(c.room) + " pages " + std::to_string(c.pages));
    // Each case starts with a folder holding just the old file, so anything extra found later came
    // from this job.
    Shell("rm -rf '" + folder + "' && mkdir -p '" + folder + "' && printf 'the old file' > '" + path + "'");
    g_jobsEnded.clear();
    HDC dc = CreateDC(c.driver, c.device, "FILE:", nullptr);
    DOCINFO di{sizeof(DOCINFO), "full", path.c_str()};
    int endPage = 1, endDoc = 1;
    {
      // The limit applies to the whole process, so the inner scope lifts it before the checks run
      // and report.
      FileSizeLimit limit(c.room);
      ASSERT_GT(StartDoc(dc, &di), 0);
      for (int p = 0; p < c.pages; ++p) {
        DrawPage(dc, ("Page " + std::to_string(p) + " with text that takes room on its page").c_str());
        if (EndPage(dc) < 0 && endPage > 0) endPage = SP_OUTOFDISK;
      }
      endDoc = EndDoc(dc);
    }
    DeleteDC(dc);
    EXPECT_EQ(endDoc, SP_OUTOFDISK);
    // A single page may fit in buffers and fail only in EndDoc, so its EndPage result is not
    // checked.
    if (c.pages > 1) {
      EXPECT_EQ(endPage, SP_OUTOFDISK);  // the pages after the failure said so
    }
    EXPECT_EQ(ReadFile(path), "the old file");
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"old.pdf"});  // no temporary file left
    ASSERT_EQ(g_jobsEnded.size(), 1u);
    EXPECT_EQ(g_jobsEnded[0].first, path);
    // The observer gets the system's own error number, while EndDoc returns the general
    // out-of-disk code.
    EXPECT_EQ(g_jobsEnded[0].second, EFBIG);
  }
  // With room, the same job replaces the file, and the observer hears where it went.
  g_jobsEnded.clear();
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  DOCINFO di{sizeof(DOCINFO), "full", path.c_str()};
  ASSERT_GT(StartDoc(dc, &di), 0);
  DrawPage(dc, "Whole at last");
  // EndPage is left out: EndDoc finishes the open page, whose text is then found in the file.
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // The observer is not tied to a DC and would go on recording the jobs of later tests.
  WinSetPrintJobObserver(nullptr);
  EXPECT_NE(Shell("pdftotext '" + path + "' -").find("Whole at last"), std::string::npos);
  ASSERT_EQ(g_jobsEnded.size(), 1u);
  EXPECT_EQ(g_jobsEnded[0].second, 0);
}

TEST_F(GdiPrint, TextPrinterPlacesCharactersInCells) {
  HDC dc = CreateDC("TEXT", "Orvek Text", "FILE:", nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_CHARSTREAM);
  SetMapMode(dc, MM_HIENGLISH);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // In thousandths of an inch, a cell 100 wide gives 10 characters to the inch, and 167 high gives
  // about 6 lines to the inch.
  EXPECT_EQ(tm.tmAveCharWidth, 100);
  EXPECT_EQ(tm.tmMaxCharWidth, 100);
  EXPECT_EQ(tm.tmHeight, 167);
  int w = 0;
  GetCharWidth(dc, 'W', 'W', &w);
  EXPECT_EQ(w, 100);
  std::string path = Tmp() + "/out/listing.txt";
  DOCINFO di{sizeof(DOCINFO), "Listing", path.c_str()};
  StartDoc(dc, &di);
  StartPage(dc);
  TextOut(dc, 0, 0, "Name", 4);
  // 1000 / 100 is column 10, and 500 / 167 comes to just under 3, which rounds to row 3.
  TextOut(dc, 1000, -500, "M\xFCller", 6);  // column 10, row 3
  SetTextAlign(dc, TA_RIGHT);
  // Right-aligned at column 20, the two digits take columns 18 and 19. The name fills 10 to 15,
  // which leaves the two blanks expected below.
  TextOut(dc, 2000, -500, "42", 2);  // ends before column 20
  EndPage(dc);
  StartPage(dc);
  // With right alignment still set, text at x = 0 would end at the left edge instead of starting
  // there.
  SetTextAlign(dc, TA_LEFT);
  TextOut(dc, 0, 0, "Page 2", 6);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  std::string text = ReadFile(path);
  std::string page1 = text.substr(0, text.find('\f'));
  EXPECT_EQ(page1.substr(0, 5), "Name\n");
  // The first newline ends the row with "Name", and the next two are the empty rows 1 and 2.
  EXPECT_NE(page1.find("\n\n\n          M\xC3\xBCller  42\n"), std::string::npos) << page1;
  EXPECT_NE(text.find("  42\n\fPage 2\n"), std::string::npos) << text;  // blank lines at a page end are dropped
}

}  // namespace
