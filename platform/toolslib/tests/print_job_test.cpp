// The print runner against the system's text and PDF printers: pages and copies in the
// file, a page spread over two sheets, cancelling from the abort window, a document the
// caller abandons, a printer that does not exist, and messages dispatched during a job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_user.h"

namespace {

// Runs the print runner with callbacks that produce tiny numbered pages, then checks the returned
// state and the file written. One Pages record is the shared state: the job hands it to its
// callbacks as context, and the window procedure, which has no context parameter, reaches it
// through a global. EndOfPage sets the new-page flag and PageProc consumes it, so the two must
// alternate for the number to advance. A test sets the record's fields before it starts the job
// and reads the results from the same record afterwards.
struct Pages {
  int page = 0;
  int last = 3;
  bool newPage = true;
  int cancelOn = 0;      // page on which the user presses Cancel
  bool abandon = false;  // abandon the document on the first page
  int rightText = 0;     // also draw this many cells to the right ("rechts")
  HWND notify = nullptr;  // posted a message on every page
  std::vector<int> handledDuring;
};
Pages* g_pages = nullptr;

BOOL CALLBACK PageProc(HDC dc, WORD, RECT*, void* ctx, int, BOOL, BOOL) {
  auto* p = static_cast<Pages*>(ctx);
  // The number moves on only when the flag is set, so a repeated call for the same page, as for
  // its second sheet, draws the same number again.
  if (p->newPage) {
    if (p->abandon) {
      ToolsAbortPrint(dc);
      return FALSE;
    }
    ++p->page;
    p->newPage = false;
  }
  if (p->page > p->last) return FALSE;
  char t[32];
  int n = snprintf(t, sizeof t, "Seite %d", p->page);
  TextOut(dc, 0, 0, t, n);
  // Row 1, one below the page title, so the two texts never share a line.
  if (p->rightText) TextOut(dc, p->rightText, 1, "rechts", 6);
  if (p->notify) PostMessage(p->notify, WM_USER + 5, static_cast<WPARAM>(p->page), 0);
  // By now page is at least 1, so the default of 0 never cancels. The command is posted, not sent:
  // it waits in the queue until the job dispatches messages, and this page still finishes its
  // drawing call.
  if (p->cancelOn == p->page) {
    HWND abortWindow = FindWindow(nullptr, "Drucken");
    EXPECT_NE(nullptr, abortWindow);
    PostMessage(abortWindow, WM_COMMAND, IDCANCEL, 0);
  }
  return TRUE;
}

BOOL CALLBACK EndOfPage(void* ctx) {
  auto* p = static_cast<Pages*>(ctx);
  // With last at 3, pages 1 and 2 ask for another page and page 3 answers FALSE, which ends the
  // document.
  if (p->page >= p->last) return FALSE;
  p->newPage = true;
  return TRUE;
}

int CALLBACK PageNumber(void* ctx) { return static_cast<Pages*>(ctx)->page; }

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 5 && g_pages) g_pages->handledDuring.push_back(static_cast<int>(wp));
  return DefWindowProc(hwnd, msg, wp, lp);
}

class PrintJob : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("ORVEK_TEST_TMP");
    dir_ = std::filesystem::path(tmp ? tmp : "/tmp/orvek-toolslib") / "print";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The window class outlives the fixture, and registering the same name twice fails, so it is
    // done once per process.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = "ToolsTestOwner";
      RegisterClass(&wc);
      registered = true;
    }
    owner_ = CreateWindow("ToolsTestOwner", "Bericht", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 400,
                          nullptr, nullptr, nullptr, nullptr);
    g_pages = &pages_;
  }
  // The window goes first, while the record is still there for messages sent during destruction.
  // The pointer is then cleared because pages_ dies with the fixture.
  void TearDown() override {
    DestroyWindow(owner_);
    g_pages = nullptr;
  }

  // The record points into output_ and pages_ instead of owning anything. A second call reassigns
  // output_, so the earlier job must have finished by then.
  ToolsPrintJobRecord Job(const char* device, const char* driver, const char* file) {
    ToolsPrintJobRecord job;
    // Members not set below stay zero or null, among them sizePrint, which only the two-sheet test
    // fills in.
    std::memset(&job, 0, sizeof job);
    job.wCopies = 1;
    job.wShowAbortDialog = 1;
    job.lpContext = job.lpContext2 = &pages_;
    job.lpszText1 = "Umsatz 2026";
    output_ = (dir_ / file).string();
    job.lpszOutput = output_.c_str();
    job.lpfnPage = PageProc;
    job.lpfnEndOfPage = EndOfPage;
    job.lpfnPageNumber = PageNumber;
    job.lpfnAbort = ToolsPrintAbortProc;
    std::strcpy(job.szDevice, device);
    std::strcpy(job.szDriver, driver);
    std::strcpy(job.szPort, "Datei:");
    return job;
  }

  // Splits the file at form feeds. Text after the last one counts as a page only if there is some,
  // so "Seite 1\n\fSeite 2\n\f" gives two pages, not three. A file that can't be opened gives
  // none.
  std::vector<std::string> TextPages() {
    std::ifstream in(output_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> pages;
    std::string page;
    for (char c : ss.str()) {
      if (c == '\f') {
        pages.push_back(page);
        page.clear();
      } else {
        page.push_back(c);
      }
    }
    if (!page.empty()) pages.push_back(page);
    for (auto& p : pages)
      while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
    return pages;
  }

  std::filesystem::path dir_;
  std::string output_;
  HWND owner_ = nullptr;
  Pages pages_;
};

TEST_F(PrintJob, PagesAndCopies) {
  ToolsPrintJobRecord job = Job("Orvek Text", "TEXT", "copies.txt");
  job.wCopies = 2;
  ASSERT_TRUE(ToolsPrintJob(owner_, &job));
  EXPECT_EQ(TPJ_PRINTED, job.wState);
  // Copies are not collated: both copies of a page come before the next page.
  EXPECT_EQ((std::vector<std::string>{"Seite 1", "Seite 1", "Seite 2", "Seite 2", "Seite 3",
                                      "Seite 3"}),
            TextPages());
  EXPECT_EQ(nullptr, FindWindow(nullptr, "Drucken"));
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(PrintJob, OnePageOverTwoSheets) {
  ToolsPrintJobRecord job = Job("Orvek Text", "TEXT", "sheets.txt");
  HDC ic = CreateIC("TEXT", "Orvek Text", "FILE:", nullptr);
  ASSERT_NE(nullptr, ic);
  int horz = GetDeviceCaps(ic, HORZRES);
  // Sheet width in thousandths of an inch: 80 cells at 10 per inch would give 8000. Adding 500
  // below makes the page half an inch too wide for one sheet, which forces a second.
  long printW = static_cast<long>(horz) * 1000 / GetDeviceCaps(ic, LOGPIXELSX);
  DeleteDC(ic);
  job.sizePrint.cx = static_cast<SHORT>(printW + 500);
  job.sizePrint.cy = 1000;
  pages_.last = 2;
  pages_.rightText = horz + 2;
  ASSERT_TRUE(ToolsPrintJob(owner_, &job));
  std::vector<std::string> sheets = TextPages();
  // Two pages of two sheets each, in page order: index 1 is the right half of page 1, and index 2
  // already starts page 2.
  ASSERT_EQ(4u, sheets.size());
  EXPECT_EQ("Seite 1", sheets[0]);
  EXPECT_NE(std::string::npos, sheets[1].find("rechts"));
  EXPECT_EQ(std::string::npos, sheets[1].find("Seite"));
  EXPECT_EQ("Seite 2", sheets[2]);
}

TEST_F(PrintJob, CancelFromTheAbortWindow) {
  ToolsPrintJobRecord job = Job("Orvek Text", "TEXT", "cancelled.txt");
  pages_.cancelOn = 2;
  pages_.last = 5;
  EXPECT_TRUE(ToolsPrintJob(owner_, &job));  // ran, as the user wanted
  EXPECT_EQ(TPJ_CANCELLED, job.wState);
  // The cancel posted on page 2 may be handled only after page 3 has begun, but no later.
  EXPECT_LE(pages_.page, 3);
  EXPECT_FALSE(std::filesystem::exists(output_));  // an aborted job leaves nothing
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(PrintJob, FailuresAreReported) {
  ToolsPrintJobRecord job = Job("Orvek Text", "TEXT", "abandoned.txt");
  pages_.abandon = true;
  // Unlike a cancel by the user, a document abandoned by its caller makes the call itself fail.
  EXPECT_FALSE(ToolsPrintJob(owner_, &job));
  EXPECT_EQ(TPJ_ABANDONED, job.wState);
  EXPECT_FALSE(std::filesystem::exists(output_));

  ToolsPrintJobRecord none = Job("Nowhere", "NOPE", "none.txt");
  EXPECT_FALSE(ToolsPrintJob(owner_, &none));
  EXPECT_EQ(TPJ_NOPRINTER, none.wState);
}

TEST_F(PrintJob, PdfPagesAndMessagesDuringTheJob) {
  ToolsPrintJobRecord job = Job("Orvek PDF", "PDF", "report.pdf");
  pages_.last = 2;
  pages_.notify = owner_;
  ASSERT_TRUE(ToolsPrintJob(owner_, &job));
  EXPECT_EQ(TPJ_PRINTED, job.wState);
  // The messages posted while pages were rendered were dispatched before the job ended.
  EXPECT_EQ((std::vector<int>{1, 2}), pages_.handledDuring);
  std::ifstream in(output_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string pdf = ss.str();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  ASSERT_EQ(0u, pdf.rfind("%PDF", 0));
  int pageObjects = 0;
  // The page tree node "/Type /Pages" begins with the same 11 characters, so it is found too and
  // must be left out of the count.
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pageObjects;
  EXPECT_EQ(2, pageObjects);
}

}  // namespace
