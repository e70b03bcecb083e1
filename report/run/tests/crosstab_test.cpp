// Crosstabs of a run against SQLite's GROUP BY over both categories on DEMO.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "report/run/tests/run_fixture.h"

namespace au = win::automation;

namespace {

// Runs crosstab reports through the engine's messages and checks two things: the text of a whole
// table, and what a saved page keeps of a table too big for its field. The first test splits the
// evaluated text with Table, evens out number formats with Plain and looks up each cell in a map
// filled by a GROUP BY query. The second takes its rows from a generator and reads back the saved
// file and the recorded message boxes. In both, the crosstab is defined before STARTRUN, and the
// pages are run to the end before results are read.
std::vector<std::vector<std::string>> Table(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::vector<std::string> cells;
    size_t c = 0;
    for (;;) {
      // A line has one cell more than it has tabs, so empty cells keep their place: "a\t\tb" gives
      // "a", "" and "b".
      size_t tab = line.find('\t', c);
      cells.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
      if (tab == std::string::npos) break;
      c = tab + 1;
    }
    rows.push_back(cells);
    // The last line counts without a line end too; a text that does end in one adds no empty row,
    // as the loop stops at its size.
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return rows;
}

// Decimals as the report's pictures write them: a comma or a point, no trailing zeros.
std::string Plain(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  // Zeros go only from numbers with a point: "2975,00" becomes "2975", while "100" stays "100".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

class CrosstabTest : public RunTest {};

TEST_F(CrosstabTest, CellsAreSqlitesGroupedSumsAndCounts) {
  // The rows come in EMPNO order, so grouping and sorting by department and year are left to the
  // crosstab.
  source_.rows = DemoRows("SELECT DEPTNO, HIRED, SALARY FROM EMPLOYEES ORDER BY EMPNO",
                          {RPXTYPE_NUMBER, RPXTYPE_DATE, RPXTYPE_NUMBER});
  NewReport();
  AddInput("DEPTNO", RPXTYPE_NUMBER);
  AddInput("HIRED", RPXTYPE_DATE);
  AddInput("SALARY", RPXTYPE_NUMBER);
  WORD x = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, "Gehalt"));
  ASSERT_NE(x, 0);
  // One expression per axis; the other seven slots are zero. IfNull puts employees without a
  // department in row 0, the key the SQL below uses as well.
  WORD rows[8] = {Parse("IfNull(DEPTNO, 0)")};
  WORD cols[8] = {Parse("Year(HIRED)")};
  Send(RPXM_SETXTABROWEXPRS, x, rows);
  Send(RPXM_SETXTABCOLEXPRS, x, cols);
  Send(RPXM_SETXTABCELLEXPR, x, Parse("SALARY"));
  Send(RPXM_SETXTABROWHEAD, x, MAKELONG(0, 1));
  Send(RPXM_SETXTABCOLHEAD, x, MAKELONG(0, 1));
  Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(10, 1));  // Sum
  Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(4, 1));   // Count
  WORD field = AddField(LineOf(Block(RPXLEVEL_REPORT, 2)), "Gehalt", 0, 6000, -1);
  ASSERT_NE(field, 0);
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  while (Send(RPXM_NEXTPAGE)) {
  }
  std::string raw = Eval("Gehalt");
  auto table = Table(raw);
  ASSERT_GE(table.size(), 2u);

  std::vector<Row> years = DemoRows("SELECT DISTINCT strftime('%Y', HIRED) FROM EMPLOYEES ORDER BY 1", {RPXTYPE_STRING});
  std::vector<Row> depts = DemoRows("SELECT DISTINCT IFNULL(DEPTNO, 0) FROM EMPLOYEES ORDER BY 1", {RPXTYPE_STRING});
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> want;
  // Sums are taken in whole cents, so no binary fraction gets into the wanted figures.
  for (const Row& r : DemoRows("SELECT IFNULL(DEPTNO, 0), strftime('%Y', HIRED), "
                               "SUM(CAST(ROUND(SALARY * 100) AS INTEGER)), COUNT(*) FROM EMPLOYEES GROUP BY 1, 2",
                               std::vector<WORD>(4, RPXTYPE_STRING))) {
    std::string cents = *r[2].text;
    // "297500" becomes "2975.00", and Plain makes "2975" of it; the sum needs at least two digits.
    cents.insert(cents.size() - 2, ".");
    want[{*r[0].text, *r[1].text}] = {Plain(cents), *r[3].text};
  }
  // Heading row: each year once per statistic (Count comes before Sum in the order).
  ASSERT_EQ(table[0].size(), 1 + 2 * years.size());
  // Column 0 belongs to the row heads, so year y has columns 1 + 2y and 2 + 2y: the second year
  // sits in 3 and 4.
  for (size_t y = 0; y < years.size(); ++y) {
    EXPECT_EQ(table[0][1 + 2 * y], *years[y][0].text);
    EXPECT_EQ(table[0][2 + 2 * y], *years[y][0].text);
  }
  ASSERT_EQ(table.size(), 1 + depts.size());
  for (size_t d = 0; d < depts.size(); ++d) {
    const auto& row = table[1 + d];
    ASSERT_EQ(row.size(), 1 + 2 * years.size());
    EXPECT_EQ(Plain(row[0]), *depts[d][0].text);
    for (size_t y = 0; y < years.size(); ++y) {
      auto it = want.find({*depts[d][0].text, *years[y][0].text});
      // A department and year without employees is absent from the GROUP BY result, but the table
      // still has its cell: a count of 0 and an empty sum.
      std::string count = it == want.end() ? "0" : it->second.second;
      std::string sum = it == want.end() ? "" : it->second.first;
      EXPECT_EQ(row[1 + 2 * y], count) << depts[d][0].text.value() << "/" << years[y][0].text.value();
      EXPECT_EQ(Plain(row[2 + 2 * y]), sum) << depts[d][0].text.value() << "/" << years[y][0].text.value();
    }
  }
  // Both counts include the headings: four departments would give five rows.
  EXPECT_EQ(Eval("XTabGetRowCount(Gehalt)"), std::to_string(table.size()));
  EXPECT_EQ(Eval("XTabGetColCount(Gehalt)"), std::to_string(table[0].size()));
}

#pragma pack(push, 1)
// The message gets just the address, so order and sizes are the contract: six WORDs, 144 bytes of
// name and a WORD, 158 bytes in all.
struct SaveRecord {
  WORD owner, all, first, last, result, format;
  char fileName[144];
  WORD option;
};
struct Tabs {
  SHORT count;
  WORD flags;
  RpxTabEntry entries[2];
};
#pragma pack(pop)

// A crosstab bigger than its field: with tab columns the columns beyond the field's are
// cut (not wrapped into new rows), in one column the table ends after its last whole
// row within the text block; each cut is told with the engine's message.
struct CutCase {
  // Ends up in the test's name, so it may hold letters, digits and underscores only.
  const char* what;
  bool tabs;
  const char* message;
};
class CrosstabCutTest : public RunTest, public testing::WithParamInterface<CutCase> {};

TEST_P(CrosstabCutTest, ATableBiggerThanItsFieldIsCutAndTold) {
  const CutCase& c = GetParam();
  // Tab columns: 3 row keys and 6 years in a field of 3 columns. One column: 5,000
  // rows of 9 bytes.
  source_.generate = [&](size_t i) {
    // Since 3 divides 6, a key meets just two years (key 0 has 2000 and 2003). Six of the 18 cells
    // get rows, ten each, yet all six years have a column.
    return c.tabs ? Row{Num(static_cast<long long>(i % 3)), Num(static_cast<long long>(2000 + i % 6))}
                  : Row{Num(static_cast<long long>(10000 + i)), Num(2000)};
  };
  // The 5,000 keys run from 10000 to 14999, all of five digits, which keeps the table's rows
  // equally long.
  source_.count = c.tabs ? 60 : 5000;
  NewReport();
  AddInput("K", RPXTYPE_NUMBER);
  AddInput("Y", RPXTYPE_NUMBER);
  WORD x = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, "Tafel"));
  WORD rows[8] = {Parse("K")}, cols[8] = {Parse("Y")};
  Send(RPXM_SETXTABROWEXPRS, x, rows);
  Send(RPXM_SETXTABCOLEXPRS, x, cols);
  Send(RPXM_SETXTABCELLEXPR, x, Parse("Y"));
  Send(RPXM_SETXTABCOLHEAD, x, MAKELONG(0, 1));
  Send(RPXM_SETXTABROWHEAD, x, MAKELONG(0, 1));
  Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(4, 1));  // Count
  WORD field = AddField(LineOf(Block(RPXLEVEL_REPORT, 2)), "Tafel", 0, 6000, -1);
  ASSERT_NE(field, 0);
  if (c.tabs) {
    // The field's own first column and these two tab columns make three, against the seven (one
    // head, six years) that the table needs.
    Tabs t{2, 0, {RpxTabEntry{1500, 1500, 0, 0, 0}, RpxTabEntry{3000, 1500, 0, 0, 0}}};
    ASSERT_EQ(Send(RPXM_SETFIELDTABS, field, &t), 1);
  }
  UseSource();
  // Old boxes are dropped so that the check below sees this run's alone, and the answer is set
  // before the run can show one.
  au::ClearMessageBoxes();
  au::AnswerMessageBox("Bericht", IDOK, -1);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  while (Send(RPXM_NEXTPAGE)) {
  }
  SaveRecord save{0, 1, 0, 0, 0xFFFF, 2, {}, 0};
  std::string path = std::string(std::getenv("ORVEK_OUTPUT_DIR")) + "/xtab.txt";
  // One byte less than the array is copied, so the zero from the initializer still ends a long
  // path.
  std::strncpy(save.fileName, path.c_str(), sizeof save.fileName - 1);
  ASSERT_EQ(Send(RPXM_SAVEPAGES, 0, &save), 1);
  std::ifstream in(path, std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  std::string text = saved.str();
  std::vector<std::string> shown;
  for (const au::ShownMessageBox& m : au::MessageBoxesShown())
    if (m.text.find(c.message) != std::string::npos) shown.push_back(m.text);
  ASSERT_FALSE(shown.empty());
  if (c.tabs) {
    EXPECT_EQ(shown[0], "Kreuzanalyse Tafel mit 7 Spalte(n) und 2 Tabulatorspalte(n) wird abgeschnitten.");
    // The heading row keeps the first two years; no cell wrapped into a row of its own.
    EXPECT_NE(text.find("2000"), std::string::npos);
    EXPECT_NE(text.find("2001"), std::string::npos);
    EXPECT_EQ(text.find("2002"), std::string::npos);
    EXPECT_EQ(text.find("2005"), std::string::npos);
  } else {
    // A heading row of 7 bytes, then whole rows of 9 up to the block's 32,763 bytes.
    EXPECT_NE(text.find("13638 1"), std::string::npos);
    // "13638 1" and its line end are 9 bytes. (32,763 - 7) / 9 leaves 3,639 whole rows, keys 10000
    // to 13638.
    EXPECT_EQ(text.find("13639"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, CrosstabCutTest,
                         testing::Values(CutCase{"TabColumns", true, "wird abgeschnitten"},
                                         CutCase{"OneColumn", false, "maximale L\xE4nge"}),
                         [](const testing::TestParamInfo<CutCase>& i) { return std::string(i.param.what); });

}  // namespace
