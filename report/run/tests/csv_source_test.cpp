// A report that reads its rows from the CSV file of its data link: a file written by
// sqlite3 -csv from DEMO gives the rows and sums SQLite computes, and the reader's
// line and field rules hold for files of other programs.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "report/run/tests/run_fixture.h"
#include "tests/support/shell.h"

namespace fs = std::filesystem;

namespace {

// Gives the engine CSV files through a report's link record and compares the values of its inputs
// at each detail with SQLite's rows or with literals. SetUp publishes the test's got_ through
// Collect(), Report() builds the report and stores the parsed expressions there, and AtDetail,
// called during the run, appends one row of texts per detail. The file has to be written before
// the run and Report() called before STARTRUN. A test that changes to a new engine window also
// empties got_, because its handles and context came from the old one. The grouped report is
// checked by the text of its printed PDF instead.
struct Collected {
  std::vector<std::vector<std::string>> rows;
  std::vector<HEXPR> exprs;
  HEXPRCTX context = nullptr;
};
// The callback gets no pointer to the test, so it finds the collector here. Null outside a test
// makes AtDetail do nothing.
Collected*& Collect() {
  static Collected* c = nullptr;
  return c;
}

std::string Value(HEXPRCTX ctx, HEXPR e) {
  // The type decides the buffer: text goes into characters, everything else, dates included, into
  // a DbNumber.
  if (XEVGETEXPRESSIONDATATYPE(ctx, e) == XEV_TEXT) {
    char out[512] = {};
    XEVEVALUATEEXPRESSION(ctx, e, out, WORD{sizeof out});
    return out;
  }
  DbNumber n{};
  // A failed evaluation gets a text of its own, so that it can't pass for a NULL value.
  if (!XEVEVALUATEEXPRESSION(ctx, e, &n, WORD{sizeof n})) return "<failed>";
  if (NumIsNull(&n)) return "NULL";
  char out[64] = {};
  NumToText(&n, out, sizeof out);
  return out;
}

DWORD CALLBACK AtDetail(WORD, HWND, WORD, WORD event, WORD, DWORD, DWORD) {
  Collected* c = Collect();
  if (!c || event != RPXN_DETAIL) return 0;
  std::vector<std::string> row;
  for (HEXPR e : c->exprs) row.push_back(Value(c->context, e));
  c->rows.push_back(row);
  return 0;
}

class CsvSourceTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Collect() = &got_;
  }
  void TearDown() override {
    // The base cleans up first, so a detail event raised meanwhile still finds got_.
    RunTest::TearDown();
    Collect() = nullptr;
  }
  std::string Path(const char* name) { return (fs::path(std::getenv("ORVEK_OUTPUT_DIR")) / name).string(); }
  void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A report on the file with inputs of these types; the detail shows each input.
  void Report(const std::string& file, const std::vector<std::pair<const char*, WORD>>& inputs) {
    NewReport();
    WORD line = LineOf(Block(RPXLEVEL_DETAIL, 1));
    SHORT x = 0;
    for (auto& [name, type] : inputs) {
      AddInput(name, type);
      // Fields are 700 wide and start 800 apart, which leaves a gap of 100 between them.
      AddField(line, name, x, 700);
      x = static_cast<SHORT>(x + 800);
    }
    BYTE link[146] = {};
    // The path begins at byte 2 of the record. At most 143 bytes are copied, up to byte 144, so
    // byte 145 stays zero and ends the text.
    std::memcpy(link + 2, file.c_str(), std::min<size_t>(file.size(), 143));
    Send(RPXM_SETLINK, 0, link);
    Send(RPXM_SETOPTION2, 1);
    Send(RPXM_REGISTERCLIENT, 11, reinterpret_cast<LPARAM>(&AtDetail));
    got_.context = Context();
    // Names can be parsed once their inputs exist, hence after the loop above. Handles are
    // appended, so a second Report() in one test needs an empty got_.
    for (auto& [name, type] : inputs) got_.exprs.push_back(WordToHandle<HEXPR>(Parse(name)));
  }
  Collected got_;
};

TEST_F(CsvSourceTest, AFileWrittenBySqliteGivesItsRowsExactly) {
  std::string csv = Path("employees.csv");
  std::string db = std::string(std::getenv("ORVEK_BUILD_DIR")) + "/samples/demo.sqlite";
  ASSERT_EQ(std::system(("sqlite3 -csv '" + db +
                         "' \"SELECT DEPTNO, LASTNAME, FIRSTNAME, SALARY FROM EMPLOYEES ORDER BY EMPNO\" > '" + csv +
                         "'")
                            .c_str()),
            0);
  // The inputs stand in the order of the file's columns; the file has no heading line that could
  // name them.
  Report(csv, {{"DEPTNO", RPXTYPE_NUMBER}, {"LASTNAME", RPXTYPE_STRING}, {"FIRSTNAME", RPXTYPE_STRING},
               {"SALARY", RPXTYPE_NUMBER}});
  Total("Gesamt", "SALARY");
  AddField(LineOf(Block(RPXLEVEL_REPORT, 2)), "Gesamt", 0, 1500);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  while (Send(RPXM_NEXTPAGE)) {
  }
  // A CSV file can't tell NULL from an empty text, so a missing first name is expected as "".
  std::vector<Row> want = DemoRows(
      "SELECT DEPTNO, LASTNAME, IFNULL(FIRSTNAME, ''), printf('%.2f', SALARY) FROM EMPLOYEES ORDER BY EMPNO",
      std::vector<WORD>(4, RPXTYPE_STRING));
  ASSERT_EQ(got_.rows.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    std::string salary = *want[i][3].text;
    while (salary.back() == '0') salary.pop_back();
    if (salary.back() == '.') salary.pop_back();
    EXPECT_EQ(got_.rows[i], (std::vector<std::string>{*want[i][0].text, *want[i][1].text, *want[i][2].text, salary}))
        << "row " << i;
  }
  // Whole cents again: "2902500" gets its point, "29025.00", and loses its zeros, "29025". The
  // point keeps the stripping out of the integer part.
  std::string sum = DemoScalar("SELECT SUM(CAST(ROUND(SALARY * 100) AS INTEGER)) FROM EMPLOYEES");
  sum.insert(sum.size() - 2, ".");
  while (sum.back() == '0') sum.pop_back();
  if (sum.back() == '.') sum.pop_back();
  EXPECT_EQ(Eval("Gesamt"), sum);
}

TEST_F(CsvSourceTest, QuotesLineEndsAndDamagedValuesFollowTheReadersRules) {
  std::string csv = Path("odd.csv");
  std::string longText(300, 'x');
  // The bytes begin with a UTF-8 byte order mark, and the lines end in CRLF, LF, CR and nothing,
  // so each kind of end is met once.
  Write(csv,
        "\xEF\xBB\xBF"
        "a,\"b, \"\"c\"\"\",  d  ,\r\n"          // quotes doubled inside, blanks before skipped
        "\"zwei\nZeilen\"xyz,1.5,2020-01-31,\n"  // a line end inside quotes; text after a quote skipped
        "\xC3\xA4rger,abc,kein Datum,x\r" +      // UTF-8 text, a number and a date that do not parse
            longText + ",,,"                      // a long last line without its line end
  );
  Report(csv, {{"A", RPXTYPE_STRING}, {"B", RPXTYPE_STRING}, {"C", RPXTYPE_STRING}, {"D", RPXTYPE_STRING}});
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  while (Send(RPXM_NEXTPAGE)) {
  }
  // The LF inside the quotes ends no row and CRLF counts once: three line ends and the unfinished
  // last line make four rows.
  ASSERT_EQ(got_.rows.size(), 4u);
  // Blanks before the unquoted d go, those after it stay, and the comma at the line's end opens an
  // empty fourth field.
  EXPECT_EQ(got_.rows[0], (std::vector<std::string>{"a", "b, \"c\"", "d  ", ""}));
  EXPECT_EQ(got_.rows[1][0], "zwei\nZeilen");
  EXPECT_EQ(got_.rows[1][1], "1.5");
  // The two UTF-8 bytes C3 A4 arrive as the single Windows-1252 byte E4.
  EXPECT_EQ(got_.rows[2][0], "\xE4rger");
  EXPECT_EQ(got_.rows[3][0], longText);
  Send(RPXM_ENDRUN);

  // The same file read as numbers and dates: what does not parse is NULL.
  got_ = Collected{};
  // A new window starts with an empty report, so the fixture's last_input_ must go back to 0 with
  // it.
  if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
  engine_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  last_input_ = 0;
  // Other names and one input fewer on the same file: values go to inputs by position, and the
  // fourth column is left unread.
  Report(csv, {{"A", RPXTYPE_STRING}, {"N", RPXTYPE_NUMBER}, {"D", RPXTYPE_DATE}});
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  // The first page has room for all four details, so no further page is run.
  ASSERT_EQ(got_.rows.size(), 4u);
  EXPECT_EQ(got_.rows[1][1], "1.5");
  // "abc" is no number; in the next row the field is empty, which gives NULL for a number input as
  // well.
  EXPECT_EQ(got_.rows[2][1], "NULL");
  EXPECT_EQ(got_.rows[3][1], "NULL");
}

TEST_F(CsvSourceTest, AMissingOrEmptyFileLeavesTheReportWithoutRows) {
  std::string empty = Path("empty.csv");
  Write(empty, "");
  // A file that doesn't exist and one of no bytes must behave alike: the run starts, one page
  // comes and no detail event is raised.
  for (const std::string& file : {Path("missing.csv"), empty}) {
    SCOPED_TRACE(file);
    got_ = Collected{};
    if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
    engine_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    last_input_ = 0;
    Report(file, {{"A", RPXTYPE_STRING}});
    ASSERT_EQ(Send(RPXM_STARTRUN), 1);
    EXPECT_EQ(Send(RPXM_FIRSTPAGE), 1);  // headers and footers only
    EXPECT_TRUE(got_.rows.empty());
    EXPECT_EQ(Send(RPXM_NEXTPAGE), 0);
    Send(RPXM_ENDRUN);
  }
}

}  // namespace

namespace {

// The whole road on a CSV file: groups with totals, a box and a crosstab, printed to
// the PDF printer and read back.
TEST_F(CsvSourceTest, AGroupedReportWithACrosstabPrintsFromACsvFile) {
  if (!orvek_test::HaveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is needed (scripts/setup)";
  std::string csv = Path("orders.csv");
  std::string db = std::string(std::getenv("ORVEK_BUILD_DIR")) + "/samples/demo.sqlite";
  ASSERT_EQ(std::system(("sqlite3 -csv '" + db +
                         "' \"SELECT DEPTNO, LASTNAME, SALARY FROM EMPLOYEES WHERE DEPTNO IS NOT NULL "
                         "ORDER BY DEPTNO, EMPNO\" > '" + csv + "'")
                            .c_str()),
            0);
  Report(csv, {{"DEPTNO", RPXTYPE_NUMBER}, {"LASTNAME", RPXTYPE_STRING}, {"SALARY", RPXTYPE_NUMBER}});
  // A group breaks where its value changes, so the file was written in DEPTNO order; otherwise a
  // department could open several groups.
  ASSERT_NE(Group(1, static_cast<WORD>(Send(RPXM_GETINPUTATPOS, 1))), 0);
  AddField(LineOf(Block(1, 2)), "'Summe ' || ToText(Sum(SALARY))", 0, 3000);
  RpxGraphicRecord box{Block(1, 0), 0, 0, 6000, 200, 1, 0, {}, 0, 100, 100, "", RPXGRAPHIC_BOX};
  ASSERT_NE(Send(RPXM_CREATEGRAPHIC, 0, &box), 0);
  WORD x = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, "Anzahl"));
  WORD rows[8] = {Parse("DEPTNO")};
  // A constant as the column expression puts all rows into one column, so each table row is a
  // department and its count.
  WORD cols[8] = {Parse("'alle'")};
  Send(RPXM_SETXTABROWEXPRS, x, rows);
  Send(RPXM_SETXTABCOLEXPRS, x, cols);
  Send(RPXM_SETXTABCELLEXPR, x, Parse("SALARY"));
  Send(RPXM_SETXTABROWHEAD, x, MAKELONG(0, 1));
  Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(4, 1));  // Count
  AddField(LineOf(Block(RPXLEVEL_REPORT, 2)), "Anzahl", 0, 6000, -1);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  WORD record[10] = {0, 1, 0, 0, 0, 0, 1, 0xFFFF, 0, 0x06};
  Send(RPXM_PRINT, 0, record);
  // The record was sent with 0xFFFF in this place, so a 0 shows that the print call wrote its
  // result.
  EXPECT_EQ(record[7], 0);
  fs::path pdf;
  // The name of the printed file isn't known here, and older PDFs may lie in the directory, so the
  // latest one is taken.
  for (auto& e : fs::directory_iterator(std::getenv("ORVEK_OUTPUT_DIR")))
    if (e.path().extension() == ".pdf" && (pdf.empty() || e.last_write_time() > fs::last_write_time(pdf))) pdf = e.path();
  ASSERT_FALSE(pdf.empty());
  std::string txt = Path("orders.txt");
  // With -layout, cells side by side on the page stay on one text line, which the pattern for the
  // crosstab's rows needs.
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf.string() + "' '" + txt + "'").c_str()), 0);
  std::ifstream in(txt);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const Row& r : DemoRows("SELECT DEPTNO, COUNT(*), printf('%.2f', SUM(SALARY)) FROM EMPLOYEES "
                               "WHERE DEPTNO IS NOT NULL GROUP BY DEPTNO ORDER BY DEPTNO",
                               std::vector<WORD>(3, RPXTYPE_STRING))) {
    std::string sum = *r[2].text;
    // ToText writes a number in the program's number format: a decimal comma.
    std::replace(sum.begin(), sum.end(), '.', ',');
    while (sum.back() == '0') sum.pop_back();
    if (sum.back() == ',') sum.pop_back();
    EXPECT_NE(text.find("Summe " + sum), std::string::npos) << sum;
    // The crosstab's row of the department: its number and its count.
    std::regex row("(^|\\n)\\s*" + *r[0].text + "\\s+" + *r[1].text + "\\s*(\\n|$)");
    // The pattern is tied to both ends of the line, so a detail line with the same department
    // number, a name and a salary can't match.
    EXPECT_TRUE(std::regex_search(text, row)) << *r[0].text;
  }
}

}  // namespace
