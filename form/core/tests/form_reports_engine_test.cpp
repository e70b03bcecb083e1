// The reports a form generates, read back by the report engine: their inputs, group
// levels, sort count and the extra group footer lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/str_block.h"
#include "form/core/form_reports.h"
#include "form/core/tests/form_fixture.h"
#include "report/engine/rpteng.h"

namespace {

// Reports are generated from a small form in memory, saved to a file and loaded into a real engine
// window, whose answers are gathered here for comparison. Load does the whole round trip: it opens
// the file, finds the report, walks its inputs, collects its blocks and destroys the window again.
// The tests therefore check what the saved file says, not what the form code meant to send.
// Expected footer sizes are relative to a plain grouped report, so the order of those cases
// matters.
struct ReadBack {
  struct Input {
    std::string name;
    WORD type;
  };
  std::vector<Input> inputs;
  RpxReportInfo info{};
  WORD openMode = 0;
  std::vector<RpxBlockInfo> blocks;
};

// The enumeration callbacks are lambdas passed as plain function pointers and cannot capture, so
// they hand their ids out through these two globals. Load resets each one before its enumeration.
WORD g_report = 0;
std::vector<WORD> g_blocks;

// Without an engine window it records a failure and returns an empty result. Later failures are
// recorded too, but the reading goes on, so one bad file can give several messages.
ReadBack Load(const std::string& file) {
  ReadBack out;
  WORD owner[2] = {0, 0};
  HWND engine = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, owner);
  EXPECT_NE(engine, nullptr);
  if (!engine) return out;
  OFSTRUCT of{};
  HFILE f = OpenFile(file.c_str(), &of, OF_READ);
  EXPECT_NE(f, HFILE_ERROR) << file;
  EXPECT_TRUE(SendMessage(engine, RPXM_LOADREPORT, static_cast<WPARAM>(f), reinterpret_cast<LPARAM>(&of)));
  g_report = 0;
  // FALSE ends the enumeration at the first report; the block callback further down returns TRUE
  // to receive every block.
  RpxEnumParams reports{RPXK_REPORT, [](HWND, WORD id, WORD, WORD) -> BOOL { g_report = id; return FALSE; }, 0};
  SendMessage(engine, RPXM_ENUMOBJECTS, 0, reinterpret_cast<LPARAM>(&reports));
  SendMessage(engine, RPXM_GETREPORTINFO, g_report, reinterpret_cast<LPARAM>(&out.info));
  // The inputs form a chain: firstInput starts it, next leads on and 0 ends it. The names thus
  // come out in the report's own order, which the tests compare.
  for (WORD id = out.info.firstInput; id;) {
    RpxInputRecord r{};
    if (!SendMessage(engine, RPXM_GETINPUT, id, reinterpret_cast<LPARAM>(&r))) break;
    out.inputs.push_back({r.name, r.type});
    id = r.next;
  }
  g_blocks.clear();
  RpxEnumParams blocks{RPXK_BLOCK, [](HWND, WORD id, WORD, WORD) -> BOOL { g_blocks.push_back(id); return TRUE; }, 0};
  SendMessage(engine, RPXM_ENUMOBJECTS, 0, reinterpret_cast<LPARAM>(&blocks));
  // The blocks are queried after the enumeration has finished; one whose query fails is left out.
  for (WORD id : g_blocks) {
    RpxBlockInfo b{};
    if (SendMessage(engine, RPXM_GETBLOCKINFO, id, reinterpret_cast<LPARAM>(&b))) out.blocks.push_back(b);
  }
  out.openMode = static_cast<WORD>(SendMessage(engine, RPXM_GETOPENMODE, 0, 0));
  DestroyWindow(engine);
  return out;
}

// Lines of the footer of group level 1, -1 without one.
int FooterLines(const ReadBack& r) {
  for (const RpxBlockInfo& b : r.blocks)
    if (b.levelNumber == 1 && b.blockKind == 2) return b.lines;
  return -1;
}

struct ReportEngine : formtest::FormFixture {
  HWND documentWindow = nullptr;
  std::string folder;
  void SetUp() override {
    FormFixture::SetUp();
    document.form = form;
    // A folder for each test, emptied first, so a report left by an earlier run cannot be read
    // back by mistake.
    folder = std::string(getenv("ORVEK_TEST_TMP")) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    documentWindow = CreateWindow("STATIC", "Form - EMPLOYEES.JFM", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    // The numbers are the form's data types: 4 becomes a string input, 9 a date, 1 and 3 numbers.
    for (auto [name, type] : {std::pair{"DEPTNO", 1}, {"LASTNAME", 4}, {"SALARY", 3}, {"HIRED", 9}})
      Add("Datenfeld", form, name)->dataType = static_cast<BYTE>(type);
  }
  void TearDown() override {
    DestroyWindow(documentWindow);
    FormFixture::TearDown();
  }
};

TEST_F(ReportEngine, TabularReportsReadBackWithTheirLevelsAndFooterLines) {
  struct Case {
    const char* label;
    std::vector<std::string> sort;
    bool pageBreak, blankLine;
    WORD levels, sorted;
  } cases[] = {
      {"plain", {}, false, false, 0, 0},
      {"grouped", {"DEPTNO"}, false, false, 1, 1},
      {"grouped, blank line", {"DEPTNO"}, false, true, 1, 1},
      {"grouped, page break", {"DEPTNO"}, true, false, 1, 1},
  };
  // Footer lines of the plain grouped report, stored by the second case. The two cases after it
  // expect one line more, so they must stay behind it: if the plain footer has 1 line, they need
  // 2.
  int grouped = -1;
  for (const Case& c : cases) {
    SummaryChoice choice;
    choice.fields = {"LASTNAME", "SALARY", "DEPTNO"};
    choice.sortFields = c.sort;
    choice.pageBreak = c.pageBreak;
    choice.blankLine = c.blankLine;
    std::string file = folder + "/R.JRP";
    ASSERT_TRUE(FormSaveSummaryReport(documentWindow, &document, choice, file.c_str())) << c.label;
    ReadBack r = Load(file);
    std::vector<std::string> names;
    for (auto& i : r.inputs) names.push_back(i.name);
    // A sort field moves to the front and is not repeated: DEPTNO, chosen last, becomes the first
    // input.
    std::vector<std::string> expected = c.sort.empty() ? std::vector<std::string>{"LASTNAME", "SALARY", "DEPTNO"}
                                                       : std::vector<std::string>{"DEPTNO", "LASTNAME", "SALARY"};
    EXPECT_EQ(names, expected) << c.label;
    EXPECT_EQ(r.info.breakGroups, c.levels) << c.label;
    EXPECT_EQ(r.info.sortedInputs, c.sorted) << c.label;
    EXPECT_EQ(r.openMode, 0) << c.label;  // built from a design-mode form
    int lines = FooterLines(r);
    if (c.levels == 0) {
      EXPECT_EQ(lines, -1) << c.label;
    } else if (!c.pageBreak && !c.blankLine) {
      grouped = lines;
    } else {
      EXPECT_EQ(lines, grouped + 1) << c.label;
    }
  }
}

// The inputs follow the order of the name block, not that of the form: HIRED was added to the form
// last but comes first here.
TEST_F(ReportEngine, TheReportFromTheFormHasTheNamedInputs) {
  HGLOBAL names = QryStrBlockCreate();
  // Append returns the handle to go on with, so the result must replace the old one.
  for (const char* n : {"HIRED", "LASTNAME"}) names = QryStrBlockAppend(names, n);
  std::string file = folder + "/F.JRP";
  ASSERT_TRUE(FormSaveReportFromForm(documentWindow, &document, names, file.c_str()));
  // The block still belongs to the caller after the save.
  GlobalFree(names);
  ReadBack r = Load(file);
  ASSERT_EQ(r.inputs.size(), 2u);
  EXPECT_EQ(r.inputs[0].name, "HIRED");
  EXPECT_EQ(r.inputs[0].type, RPXTYPE_DATE);
  EXPECT_EQ(r.inputs[1].name, "LASTNAME");
  EXPECT_EQ(r.inputs[1].type, RPXTYPE_STRING);
  EXPECT_EQ(r.info.breakGroups, 0);
  EXPECT_EQ(r.openMode, 0);
}

}  // namespace
