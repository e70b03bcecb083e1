// The page choice of the print dialog reaching the print job: pages 2 to 3 chosen in
// the dialog give a PDF of two pages, the second and third of the report.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/run/tests/run_fixture.h"

namespace au = win::automation;
namespace fs = std::filesystem;

namespace {

class PrintDialogTest : public RunTest {
 protected:
  // Returns the PDF written last to the output folder, or an empty path when there is none.
  fs::path NewestPdf() {
    fs::path best;
    fs::file_time_type when{};
    for (auto& e : fs::directory_iterator(fs::path(std::getenv("ORVEK_OUTPUT_DIR"))))
      if (e.path().extension() == ".pdf" && (best.empty() || e.last_write_time() > when)) {
        // Path and time are replaced together, so later files are compared with the newest so far.
        best = e.path();
        when = e.last_write_time();
      }
    return best;
  }
  std::vector<std::string> PdfPages(const fs::path& pdf) {
    fs::path txt = pdf.parent_path() / "print_dialog.txt";
    EXPECT_EQ(std::system(("pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'").c_str()), 0);
    std::ifstream in(txt, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> pages;
    std::string page;
    for (char c : s.str()) {
      // pdftotext ends a page with a form feed, so the page is stored when that character comes.
      if (c == '\f') {
        pages.push_back(page);
        page.clear();
      } else {
        page += c;
      }
    }
    // Text after the last form feed counts as a page if it is more than blanks and line ends;
    // otherwise two printed pages would look like three.
    if (page.find_first_not_of(" \r\n") != std::string::npos) pages.push_back(page);
    return pages;
  }
};

TEST_F(PrintDialogTest, PagesChosenInTheDialogArePrinted) {
  if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext is needed (scripts/setup)";
  source_.generate = [](size_t i) { return Row{Str("Zeile " + std::to_string(i + 1))}; };
  source_.count = 200;
  NewReport();
  AddInput("TEXT", RPXTYPE_STRING);
  AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "TEXT", 0, 3000);
  AddField(LineOf(Block(RPXLEVEL_PAGE, 2)), "'Seite ' || ToText(PageNumber())", 0, 2000);
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  // Fewer than three pages would make the choice of 2 to 3 meaningless.
  ASSERT_GE(CountPages(), 3);
  au::AnswerDialog("RPXDLGPR", [](HWND d) {
    au::SetCheck(d, 106, 1);
    au::SetFieldText(d, 103, "2");
    au::SetFieldText(d, 104, "3");
    au::PressButton(d, IDOK);
  });
  RpxPrintRecord chosen{};
  ASSERT_EQ(Send(RPXM_PRINTDLG, 0, &chosen), 1);
  // The print job's record: owner, all, first, last, options, to file, copies, result, -, bits.
  WORD job[10] = {0, chosen.pageMode, chosen.first, chosen.last, chosen.draft, chosen.toFile, chosen.copies, 0xFFFF, 0, 0x06};
  Send(RPXM_PRINT, 0, job);
  EXPECT_EQ(job[7], 0);
  std::vector<std::string> pages = PdfPages(NewestPdf());
  ASSERT_EQ(pages.size(), 2u);
  // The page number expression keeps the numbering of the full report: the first printed page says
  // 2, not 1.
  EXPECT_NE(pages[0].find("Seite 2"), std::string::npos) << pages[0];
  EXPECT_NE(pages[1].find("Seite 3"), std::string::npos) << pages[1];
}

}  // namespace
