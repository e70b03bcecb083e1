// Crosstabs of a run against SQLite's GROUP BY over both categories on DEMO.
#include <map>
#include <string>
#include <vector>

#include "report/run/tests/run_fixture.h"

namespace {

std::vector<std::vector<std::string>> Table(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::vector<std::string> cells;
    size_t c = 0;
    for (;;) {
      size_t tab = line.find('\t', c);
      cells.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
      if (tab == std::string::npos) break;
      c = tab + 1;
    }
    rows.push_back(cells);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return rows;
}

// Decimals as the report's pictures write them: a comma or a point, no trailing zeros.
std::string Plain(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

class CrosstabTest : public RunTest {};

TEST_F(CrosstabTest, CellsAreSqlitesGroupedSumsAndCounts) {
  source_.rows = DemoRows("SELECT DEPTNO, HIRED, SALARY FROM EMPLOYEES ORDER BY EMPNO",
                          {RPXTYPE_NUMBER, RPXTYPE_DATE, RPXTYPE_NUMBER});
  NewReport();
  AddInput("DEPTNO", RPXTYPE_NUMBER);
  AddInput("HIRED", RPXTYPE_DATE);
  AddInput("SALARY", RPXTYPE_NUMBER);
  WORD x = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, "Gehalt"));
  ASSERT_NE(x, 0);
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
  for (const Row& r : DemoRows("SELECT IFNULL(DEPTNO, 0), strftime('%Y', HIRED), "
                               "SUM(CAST(ROUND(SALARY * 100) AS INTEGER)), COUNT(*) FROM EMPLOYEES GROUP BY 1, 2",
                               std::vector<WORD>(4, RPXTYPE_STRING))) {
    std::string cents = *r[2].text;
    cents.insert(cents.size() - 2, ".");
    want[{*r[0].text, *r[1].text}] = {Plain(cents), *r[3].text};
  }
  // Heading row: each year once per statistic (Count comes before Sum in the order).
  ASSERT_EQ(table[0].size(), 1 + 2 * years.size());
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
      std::string count = it == want.end() ? "0" : it->second.second;
      std::string sum = it == want.end() ? "" : it->second.first;
      EXPECT_EQ(row[1 + 2 * y], count) << depts[d][0].text.value() << "/" << years[y][0].text.value();
      EXPECT_EQ(Plain(row[2 + 2 * y]), sum) << depts[d][0].text.value() << "/" << years[y][0].text.value();
    }
  }
  EXPECT_EQ(Eval("XTabGetRowCount(Gehalt)"), std::to_string(table.size()));
  EXPECT_EQ(Eval("XTabGetColCount(Gehalt)"), std::to_string(table[0].size()));
}

}  // namespace
