// Run control, row fetch and group breaks through the engine's messages: a client
// starts and ends runs, feeds rows from DEMO or a generator through the fetch
// callbacks, and watches the band events with the row each came at.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "report/run/tests/run_fixture.h"

namespace {

// Band events with the value of input "N" (the row number) at that moment.
struct Band {
  WORD event;
  WORD kind;
  std::string n;
  bool operator==(const Band& o) const { return event == o.event && kind == o.kind && n == o.n; }
};
std::ostream& operator<<(std::ostream& os, const Band& b) {
  return os << "{" << b.event << ", " << b.kind << ", " << b.n << "}";
}

struct BandLog {
  std::vector<Band> bands;
  HEXPRCTX context = nullptr;
  HEXPR n = nullptr;
  bool details = true;
};
BandLog*& Log() {
  static BandLog* log = nullptr;
  return log;
}

DWORD CALLBACK RecordBand(WORD, HWND, WORD, WORD event, WORD kind, DWORD, DWORD) {
  BandLog* log = Log();
  if (!log || event < 16 || event > 22 || (event == RPXN_DETAIL && !log->details)) return 0;
  std::string n = "-";
  if (log->n) {
    DbNumber v{};
    char text[64] = {};
    if (XEVEVALUATEEXPRESSION(log->context, log->n, &v, WORD{sizeof v})) NumToText(&v, text, sizeof text);
    n = NumIsNull(&v) ? "NULL" : text;
  }
  log->bands.push_back(Band{event, kind, n});
  return 0;
}

class RunControlTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Log() = &log_;
  }
  void TearDown() override {
    RunTest::TearDown();
    Log() = nullptr;
  }
  void WatchBands(const char* rowExpr = "N") {
    Send(RPXM_REGISTERCLIENT, 7, reinterpret_cast<LPARAM>(&RecordBand));
    log_.context = Context();
    log_.n = rowExpr ? WordToHandle<HEXPR>(Parse(rowExpr)) : nullptr;
    // A condition that always holds makes the run fetch the input.
    if (rowExpr) Send(RPXM_SETCONDITION, Block(RPXLEVEL_PAGE, 2), Parse((std::string(rowExpr) + " > -1").c_str()));
  }
  std::vector<Band> Headers(WORD event) {
    std::vector<Band> out;
    for (const Band& b : log_.bands)
      if (b.event == event) out.push_back(b);
    return out;
  }
  BandLog log_;
};

std::string ErrorText(const BYTE* record) { return reinterpret_cast<const char*>(record + 4); }
WORD ErrorWord(const BYTE* record, int at) { return static_cast<WORD>(record[at] | (record[at + 1] << 8)); }

TEST_F(RunControlTest, StartIsRefusedWithoutReportTwiceAndForGroupsWithoutInput) {
  BYTE error[44];
  std::memset(error, 0xEE, sizeof error);
  EXPECT_EQ(Send(RPXM_STARTRUN, 0, error), 0);
  EXPECT_EQ(ErrorWord(error, 0), 1);
  EXPECT_EQ(ErrorText(error), "Bericht existiert nicht.");

  NewReport();
  WORD group = Group(1, 0);
  ASSERT_NE(group, 0);
  EXPECT_EQ(Send(RPXM_STARTRUN, 0, error), 0);
  EXPECT_EQ(ErrorWord(error, 0), 3);
  EXPECT_EQ(ErrorWord(error, 2), group);
  EXPECT_EQ(ErrorText(error), "Teilgruppe hat keine zugewiesene Eingab");  // cut at 40 bytes
  EXPECT_TRUE(std::none_of(Recorded().begin(), Recorded().end(),
                           [](const Event& e) { return e.event == RPXN_RUNSTARTED; }));
  EXPECT_EQ(Instance()->runBands[1][3], 0u);  // the chains are cleared again

  WORD key = AddInput("K", RPXTYPE_NUMBER);
  Send(RPXM_SETLEVELINPUT, group, key);
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_STARTRUN, 0, error), 1);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{0, RPXN_RUNSTARTED, 0, 0, 0}}));
  EXPECT_EQ(Send(RPXM_STARTRUN, 0, error), 0);
  EXPECT_EQ(ErrorWord(error, 0), 2);
  EXPECT_EQ(ErrorText(error), "Bericht ist bereits ge\xF6" "ffnet.");
  EXPECT_EQ(Instance()->runActive, 1);  // the first run goes on
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_ENDRUN), 1);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{0, RPXN_RUNENDED, 0, 0, 0}}));
  EXPECT_EQ(Send(RPXM_ENDRUN), 0);
  EXPECT_EQ(Send(RPXM_FIRSTPAGE), 0);
}

TEST_F(RunControlTest, ModelChangesAreRefusedWhileRunning) {
  NewReport();
  WORD detail = Block(RPXLEVEL_DETAIL, 1);
  WORD line = LineOf(detail);
  WORD field = AddField(line, "1", 0, 500);
  ASSERT_NE(field, 0);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  RpxLineCreate lc{detail, 0, 0, 0, 0};
  RpxInputCreate ic{0, RPXTYPE_NUMBER, 0, "Neu"};
  RpxFieldCreate fc{line, 0, 0, 500, 0, 0, "", 0, 0, {}, 0};
  RpxLevelCreate gc{1, 0, 0};
  struct Case {
    const char* what;
    UINT message;
    WPARAM w;
    LPARAM l;
  } cases[] = {
      {"create line", RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&lc)},
      {"create field", RPXM_CREATEFIELD, 0, reinterpret_cast<LPARAM>(&fc)},
      {"add input", RPXM_ADDINPUT, 0, reinterpret_cast<LPARAM>(&ic)},
      {"create group", RPXM_CREATELEVELBLOCKS, 0, reinterpret_cast<LPARAM>(&gc)},
      {"suppress repeats", RPXM_SETFIELDFLAG10, field, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.message, c.w, c.l), 0) << c.what;
  Send(RPXM_DELETEOBJECT, field);
  EXPECT_NE(Send(RPXM_GETFIELDLINE, field), 0);  // the field is still there
  EXPECT_EQ(BlockInfo(detail).firstLine, line);
  Send(RPXM_ENDRUN);
  for (const Case& c : cases) EXPECT_NE(Send(c.message, c.w, c.l), 0) << c.what << " after the run";
  Send(RPXM_DELETEOBJECT, field);
  EXPECT_EQ(Send(RPXM_GETFIELDLINE, field), 0);
}

// EMPLOYEES of DEMO by department: NULLs in several columns, every value type.
TEST_F(RunControlTest, DemoRowsBreakByDepartmentAndPagesComeBackFromTheCache) {
  source_.rows = DemoRows(
      "SELECT ROW_NUMBER() OVER (ORDER BY DEPTNO, EMPNO), DEPTNO, LASTNAME, FIRSTNAME, HIRED, SALARY, MANAGER "
      "FROM EMPLOYEES ORDER BY DEPTNO, EMPNO",
      {RPXTYPE_NUMBER, RPXTYPE_NUMBER, RPXTYPE_STRING, RPXTYPE_STRING, RPXTYPE_DATE, RPXTYPE_NUMBER, RPXTYPE_NUMBER});
  ASSERT_EQ(source_.rows.size(), 60u);
  NewReport();
  AddInput("N", RPXTYPE_NUMBER);
  WORD dept = AddInput("DEPTNO", RPXTYPE_NUMBER);
  AddInput("LASTNAME", RPXTYPE_STRING);
  AddInput("FIRSTNAME", RPXTYPE_STRING);
  AddInput("HIRED", RPXTYPE_DATE);
  AddInput("SALARY", RPXTYPE_NUMBER);
  AddInput("MANAGER", RPXTYPE_NUMBER);
  Group(1, dept);
  WORD line = LineOf(Block(RPXLEVEL_DETAIL, 1));
  AddField(line, "LASTNAME", 0, 2000);
  AddField(line, "SALARY", 2500, 1000, 0, "0.00");
  AddField(LineOf(Block(1, 0)), "DEPTNO", 0, 1000);
  Send(RPXM_SETPAGECACHE, 1);
  UseSource();
  WatchBands();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  int pages = CountPages();

  // A header where SQLite sees a new department, at the row that starts it.
  std::vector<Row> starts = DemoRows(
      "SELECT MIN(N) FROM (SELECT ROW_NUMBER() OVER (ORDER BY DEPTNO, EMPNO) N, DEPTNO FROM EMPLOYEES) "
      "GROUP BY DEPTNO ORDER BY 1",
      {RPXTYPE_NUMBER});
  std::vector<Band> expected;
  for (const Row& r : starts) expected.push_back(Band{20, 1, *r[0].text});
  EXPECT_EQ(Headers(20), expected);
  EXPECT_EQ(Headers(RPXN_DETAIL).size(), 60u);
  EXPECT_EQ(Headers(21).size(), starts.size());

  // Sixty lines and the group headers do not fit one letter page.
  LONG perLine = BlockInfo(Block(RPXLEVEL_DETAIL, 1)).linesHeight;
  LONG lines = 60 + static_cast<LONG>(starts.size());
  EXPECT_EQ(pages, static_cast<int>((lines * perLine + 8999) / 9000));
  EXPECT_GE(pages, 2);

  // The cache hands back what was formatted without asking for rows again.
  long long calls = source_.recordCalls;
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SHOWCACHEDPAGE, 1), 1);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{0, RPXN_PAGEREADY, 1, 0, 0}}));
  EXPECT_EQ(Send(RPXM_FIRSTPAGE), 1);
  EXPECT_EQ(Send(RPXM_SHOWCACHEDPAGE, 0), 1);  // the last page, the report being complete
  EXPECT_EQ(Send(RPXM_SHOWCACHEDPAGE, pages + 1), 0);
  EXPECT_EQ(source_.recordCalls, calls);
  EXPECT_EQ(Send(RPXM_NEXTPAGE), 0);

  // A new zoom formats again from the first record.
  SHORT zoom[2] = {1, 2};
  Send(RPXM_SETZOOM, 0, zoom);
  EXPECT_EQ(Send(RPXM_FIRSTPAGE), 1);
  EXPECT_GT(source_.recordCalls, calls);

  // Ended and started again, the run gives the same pages.
  ASSERT_EQ(Send(RPXM_ENDRUN), 1);
  log_.bands.clear();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  EXPECT_EQ(CountPages(), pages);
  EXPECT_EQ(Headers(20), expected);
}

// 100,000 generated rows over eight break levels: level L keyed on row / d[L].
TEST_F(RunControlTest, EightLevelsBreakAtTheRightRows) {
  static const long d[9] = {0, 50000, 10000, 5000, 1000, 500, 100, 50, 10};
  source_.count = 100000;
  source_.generate = [](size_t i) {
    Row r{Num(static_cast<long long>(i + 1))};
    for (int level = 1; level <= 8; ++level) r.push_back(Num(static_cast<long long>(i / d[level])));
    if (i == 99999) r[8] = Num(-1);  // a break of the innermost group on the last row
    return r;
  };
  NewReport();
  AddInput("N", RPXTYPE_NUMBER);
  for (int level = 1; level <= 8; ++level) Group(static_cast<WORD>(level), AddInput(("K" + std::to_string(level)).c_str(), RPXTYPE_NUMBER));
  Send(RPXM_DELETEOBJECT, BlockInfo(Block(RPXLEVEL_DETAIL, 1)).firstLine);
  UseSource();
  WatchBands();
  log_.details = false;
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  EXPECT_EQ(CountPages(), 1);

  std::map<int, std::vector<long>> headers, footers;
  for (const Band& b : log_.bands) {
    if (b.event == 20) headers[b.kind].push_back(std::stol(b.n));
    if (b.event == 21) footers[b.kind].push_back(std::stol(b.n));
  }
  for (int level = 1; level <= 8; ++level) {
    std::vector<long> want, wantFooters;
    for (long row = 1; row <= 100000; row += d[level]) want.push_back(row);
    if (level == 8) want.push_back(100000);
    for (size_t k = 1; k < want.size(); ++k) wantFooters.push_back(want[k] - 1);
    wantFooters.push_back(100000);
    EXPECT_EQ(headers[level], want) << "headers of level " << level;
    EXPECT_EQ(footers[level], wantFooters) << "footers of level " << level;
  }
  // Row 50,001 opens a group on every level at once: footers inner to outer, then
  // headers outer to inner, around it.
  auto at = std::find(log_.bands.begin(), log_.bands.end(), Band{21, 8, "50000"});
  ASSERT_NE(at, log_.bands.end());
  std::vector<Band> around(at, at + 16);
  std::vector<Band> want;
  for (int level = 8; level >= 1; --level) want.push_back(Band{21, static_cast<WORD>(level), "50000"});
  for (int level = 1; level <= 8; ++level) want.push_back(Band{20, static_cast<WORD>(level), "50001"});
  EXPECT_EQ(around, want);
}

TEST_F(RunControlTest, EmptyDataGivesOnePageOfHeadersAndFooters) {
  NewReport();
  AddInput("N", RPXTYPE_NUMBER);
  Group(1, last_input_);
  AddField(LineOf(Block(RPXLEVEL_REPORT, 0)), "'Titel'", 0, 2000);
  UseSource();
  WatchBands(nullptr);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_FIRSTPAGE), 1);
  // The report header takes the top of page 1: no page header there.
  EXPECT_EQ(log_.bands, (std::vector<Band>{{18, 0, "-"}, {19, 0, "-"}, {17, 0, "-"}}));
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_NEXTPAGE), 0);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(RunControlTest, AReportWithoutInputsFormatsOneRowAndAsksForNoRecord) {
  NewReport();
  AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "'Hallo'", 0, 2000);
  UseSource();
  WatchBands(nullptr);
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  EXPECT_EQ(CountPages(), 1);
  EXPECT_EQ(source_.recordCalls, 0);
  EXPECT_EQ(Headers(RPXN_DETAIL).size(), 1u);
}

// Keys of each type and the rows where a group starts.
TEST_F(RunControlTest, TypedKeysBreakAsTheirComparisonSays) {
  struct Case {
    const char* what;
    WORD type;
    std::vector<Value> keys;
    std::vector<std::string> starts;
  } cases[] = {
      {"NULL numbers", RPXTYPE_NUMBER, {Num(std::nullopt), Num(std::nullopt), Num(5), Num(5), Num(7)}, {"1", "3", "5"}},
      {"NULL texts", RPXTYPE_STRING, {Str(std::nullopt), Str(std::nullopt), Str("a"), Str("A"), Str("a")}, {"1", "3", "4", "5"}},
      {"dates with a time part", RPXTYPE_DATE, {Date("2020-01-01"), Date("2020-01-01 00:00:00"), Date("2020-01-01 10:00:00")}, {"1", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
    engine_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    last_input_ = 0;
    log_.bands.clear();
    source_ = Source{};
    for (size_t i = 0; i < c.keys.size(); ++i) source_.rows.push_back(Row{Num(static_cast<long long>(i + 1)), c.keys[i]});
    NewReport();
    AddInput("N", RPXTYPE_NUMBER);
    Group(1, AddInput("K", c.type));
    UseSource();
    WatchBands();
    ASSERT_EQ(Send(RPXM_STARTRUN), 1);
    CountPages();
    std::vector<std::string> starts;
    for (const Band& b : Headers(20)) starts.push_back(b.n);
    EXPECT_EQ(starts, c.starts);
    Send(RPXM_ENDRUN);
  }
}

TEST_F(RunControlTest, ACallbackThatFailsEndsTheDataAndTypesAreRestored) {
  for (int i = 1; i <= 5; ++i) source_.rows.push_back(Row{Num(i), Num(i / 3)});
  source_.failAtRow = 4;
  source_.failAtInput = 2;
  source_.changeType = true;
  NewReport();
  AddInput("N", RPXTYPE_NUMBER);
  Group(1, AddInput("K", RPXTYPE_NUMBER));
  UseSource(3);
  WatchBands();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  EXPECT_EQ(CountPages(), 1);
  // Rows 1 to 3 are read (the type the callback wrote is put back), row 4 ends it.
  std::vector<std::string> details;
  for (const Band& b : Headers(RPXN_DETAIL)) details.push_back(b.n);
  EXPECT_EQ(details, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Headers(21).back().n, "3");
}

}  // namespace
