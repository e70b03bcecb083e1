// Totals and group statistics against SQLite's own figures on DEMO, the word wrap of
// field texts, and pagination: which row starts each page for page sizes,
// orientations, columns and blocks kept together.
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "report/engine/devices/rpx_devices.h"
#include "report/run/rpx_run_state.h"
#include "report/run/tests/run_fixture.h"

namespace {

// Runs small reports through the engine and compares the outcome with SQLite's figures or with
// page breaks worked out from line heights. Some tests let a callback record expression values at
// one kind of event while the pages run; others format a single block with RpxFormatBlock and look
// at its text pieces, and one reads the pages back from a saved text file. Seen is what test and
// callback share, published by SetUp through Watch(). WatchAt must follow the definition of inputs
// and totals, whose names it parses, and precede STARTRUN. Loops that build several reports take a
// new engine window for each.
struct Seen {
  std::vector<std::pair<WORD, std::vector<std::string>>> events;  // event, values
  std::vector<HEXPR> exprs;
  HEXPRCTX context = nullptr;
  WORD only = 0;  // record only this event (0: page header and footers of groups)
};
// A plain callback has no access to the fixture; through this slot it reaches seen_. It is null
// between tests.
Seen*& Watch() {
  static Seen* s = nullptr;
  return s;
}

// Numbers and dates both go through DbNumber, and a failed evaluation stays distinct from NULL.
std::string Text(HEXPRCTX ctx, HEXPR e) {
  if (XEVGETEXPRESSIONDATATYPE(ctx, e) == XEV_TEXT) {
    char out[256] = {};
    XEVEVALUATEEXPRESSION(ctx, e, out, WORD{sizeof out});
    return out;
  }
  DbNumber n{};
  if (!XEVEVALUATEEXPRESSION(ctx, e, &n, WORD{sizeof n})) return "<failed>";
  if (NumIsNull(&n)) return "NULL";
  char out[64] = {};
  NumToText(&n, out, sizeof out);
  return out;
}

DWORD CALLBACK WatchEvent(WORD, HWND, WORD, WORD event, WORD, DWORD, DWORD) {
  Seen* s = Watch();
  // Other events are dropped here, so entry i of events belongs to the i-th group or page of the
  // run and can be compared by index.
  if (!s || event != s->only) return 0;
  std::vector<std::string> values;
  for (HEXPR e : s->exprs) values.push_back(Text(s->context, e));
  s->events.push_back({event, values});
  return 0;
}

class FormattingTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Watch() = &seen_;
  }
  void TearDown() override {
    // The base goes first: an event raised while it cleans up still finds seen_.
    RunTest::TearDown();
    Watch() = nullptr;
  }
  // Values of expressions at every event of one kind.
  void WatchAt(WORD event, const std::vector<const char*>& exprs) {
    Send(RPXM_REGISTERCLIENT, 9, reinterpret_cast<LPARAM>(&WatchEvent));
    seen_.context = Context();
    seen_.only = event;
    // Parsing happens at once, so the inputs and totals named must exist by now. The handles are
    // evaluated in this order, which is the order of the recorded values.
    for (const char* e : exprs) seen_.exprs.push_back(WordToHandle<HEXPR>(Parse(e)));
  }
  // Copies the values without their event codes, anew on each call.
  std::vector<std::vector<std::string>> Values() {
    std::vector<std::vector<std::string>> out;
    for (auto& e : seen_.events) out.push_back(e.second);
    return out;
  }
  Seen seen_;
};

// Plain decimals as NumToText writes them: no trailing zeros after the point.
std::string Plain(std::string s) {
  // Without a point the zeros are part of the number: "100" stays, "12.50" becomes "12.5" and
  // "5.0" becomes "5".
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

TEST_F(FormattingTest, GroupTotalsAndStatisticsAreSqlitesFiguresToTheLastDigit) {
  // PRODNO leads the sort, because a group breaks where its value changes and the query below has
  // one row per product.
  source_.rows = DemoRows("SELECT PRODNO, DISCOUNT, QUANTITY FROM ORDERLINES ORDER BY PRODNO, ORDERNO, LINENO",
                          {RPXTYPE_NUMBER, RPXTYPE_NUMBER, RPXTYPE_NUMBER});
  // Fixes the size of the sample, so a changed or half-filled database fails here and not in the
  // figures.
  ASSERT_EQ(source_.rows.size(), 5000u);
  NewReport();
  WORD prod = AddInput("PRODNO", RPXTYPE_NUMBER);
  AddInput("DISCOUNT", RPXTYPE_NUMBER);
  AddInput("QUANTITY", RPXTYPE_NUMBER);
  Group(1, prod);
  // The third argument picks the statistic, as the query below shows: 6 is the sum, 2 the count of
  // rows, 5 the count of nulls, 3 the maximum, 4 the minimum and 7 the count of distinct values.
  // The fourth is the group level at which the total starts again.
  Total("SumD", "DISCOUNT", 6, 1);
  Total("CountD", "DISCOUNT", 2, 1);
  Total("NullD", "DISCOUNT", 5, 1);
  Total("MaxD", "DISCOUNT", 3, 1);
  Total("MinD", "DISCOUNT", 4, 1);
  Total("UniqueQ", "QUANTITY", 7, 1);
  // Level 0 doesn't start again at a group, so at each footer it covers all products so far; the
  // subquery with PRODNO <= o.PRODNO computes the same.
  Total("AllQ", "QUANTITY * DISCOUNT", 6, 0);
  Total("AheadQ", "QUANTITY", 6, 1, true);
  WORD footer = LineOf(Block(1, 2));
  SHORT x = 0;
  for (const char* name : {"SumD", "CountD", "NullD", "MaxD", "MinD", "UniqueQ", "AllQ", "Sum(QUANTITY)"}) {
    AddField(footer, name, x, 500);
    x = static_cast<SHORT>(x + 600);
  }
  AddField(LineOf(Block(1, 0)), "AheadQ", 0, 800);
  AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "QUANTITY", 0, 800);
  UseSource();
  // This event comes once per group after its rows, so the running totals cover the whole group.
  // The names stand in the order of the query's columns.
  WatchAt(21, {"PRODNO", "SumD", "CountD", "NullD", "MaxD", "MinD", "UniqueQ", "AllQ", "Sum(QUANTITY)"});
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);  // a per-group total: every row read ahead
  CountPages();

  std::vector<Row> want = DemoRows(
      "SELECT PRODNO, SUM(CAST(ROUND(DISCOUNT * 100) AS INTEGER)), COUNT(*), COUNT(*) - COUNT(DISCOUNT), "
      "MAX(DISCOUNT), MIN(DISCOUNT), COUNT(DISTINCT QUANTITY), "
      "(SELECT SUM(CAST(ROUND(o2.QUANTITY * o2.DISCOUNT * 100) AS INTEGER)) FROM ORDERLINES o2 "
      " WHERE o2.PRODNO <= o.PRODNO), SUM(QUANTITY) FROM ORDERLINES o GROUP BY PRODNO ORDER BY PRODNO",
      std::vector<WORD>(9, RPXTYPE_STRING));
  ASSERT_EQ(seen_.events.size(), want.size());
  // Turns whole cents into a plain decimal: 1205 gives "12.05", where the extra "0" keeps the
  // place of the tenths, and 1250 gives "12.5". SQL's NULL, the sum of nothing but nulls, becomes
  // the text that Text() returns.
  auto cents = [](const std::optional<std::string>& c) {
    if (!c) return std::string("NULL");
    long long v = std::stoll(*c);
    std::string s = std::to_string(v / 100) + "." + (v % 100 < 10 ? "0" : "") + std::to_string(v % 100);
    return Plain(s);
  };
  for (size_t g = 0; g < want.size(); ++g) {
    const Row& w = want[g];
    std::vector<std::string> expect = {*w[0].text, cents(w[1].text), *w[2].text, *w[3].text,
                                       w[4].text ? Plain(*w[4].text) : "NULL", w[5].text ? Plain(*w[5].text) : "NULL",
                                       *w[6].text, cents(w[7].text), *w[8].text};
    // SQLite writes 12.5 as 12.5 and 5.0 as 5.0: compare as plain decimals.
    for (std::string& s : expect) s = Plain(s);
    // Compares all nine values of a group at once, so a failure shows the whole footer beside
    // SQLite's row.
    EXPECT_EQ(Values()[g], expect) << "group " << g;
  }
}

TEST_F(FormattingTest, APerGroupTotalShowsTheWholeGroupInItsHeader) {
  // Rows 1 to 3 form group 1 and rows 4 to 7 group 2, so the whole sums are 1+2+3 = 6 and 4+5+6+7
  // = 22.
  for (int i = 1; i <= 7; ++i) source_.rows.push_back(Row{Num(i <= 3 ? 1 : 2), Num(i)});
  NewReport();
  Group(1, AddInput("G", RPXTYPE_NUMBER));
  AddInput("V", RPXTYPE_NUMBER);
  Total("Ahead", "V", 6, 1, true);
  Total("Running", "V", 6, 1);
  AddField(LineOf(Block(1, 0)), "Ahead", 0, 800);
  AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "Running", 0, 800);
  UseSource();
  // The header's event comes before the group's details are printed, so the full sum can be there
  // only if the rows were read ahead.
  WatchAt(20, {"G", "Ahead"});
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  CountPages();
  EXPECT_EQ(Values(), (std::vector<std::vector<std::string>>{{"1", "6"}, {"2", "22"}}));
}

// Each row's key is an object of its own: objects never compare equal.
DWORD& ObjectClient() {
  // ObjectKeyField is a plain callback, so the test leaves the engine's object client here for it.
  static DWORD client = 0;
  return client;
}
LONG CALLBACK ObjectKeyField(HWND engine, WORD a, WORD b, LPVOID cell, WORD index, DWORD c, DWORD d) {
  // Columns count from 1: the key is the second input, and V goes on to the usual source.
  if (index != 2) return SourceField(engine, a, b, cell, index, c, d);
  auto* out = static_cast<RpxValueCell*>(cell);
  // The object's handle fills just the first four bytes of the value, so the rest is cleared
  // beforehand.
  std::memset(out->value, 0, sizeof out->value);
  DWORD object = OBXMCREATEOBJECT(ObjectClient(), "K", 1, 0);
  std::memcpy(out->value, &object, sizeof object);
  // A handle of 0 means no object was made, and the fetch then reports failure.
  return object != 0;
}

// Rows that differ only in an object key start a group each, whether the rows are read
// ahead for a per-group total or not.
TEST_F(FormattingTest, AnObjectKeyBreaksAtEveryRowWithAndWithoutRowsReadAhead) {
  for (bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead ? "rows read ahead" : "rows read as printed");
    if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
    engine_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    last_input_ = 0;
    // The recorded handles and values belong to the window just destroyed, so they go before
    // WatchAt adds new ones.
    seen_ = {};
    source_ = Source{};
    // The object cell holds no text; its value is made by ObjectKeyField when the row is fetched.
    for (int i = 1; i <= 3; ++i) source_.rows.push_back(Row{Num(i), Value{RPXTYPE_OBJECT, std::nullopt, 0}});
    NewReport();
    // Asked of each new engine, and before the run, as the first fetch already creates an object.
    ObjectClient() = static_cast<DWORD>(Send(RPXM_GETOBJCLIENT));
    AddInput("V", RPXTYPE_NUMBER);
    Group(1, AddInput("K", RPXTYPE_OBJECT));
    Total("Ahead", "V", 6, 1, readAhead);
    AddField(LineOf(Block(1, 0)), "Ahead", 0, 800);
    UseSource();
    // Set after UseSource and before STARTRUN, so that the run fetches through this procedure,
    // which hands the other columns to SourceField.
    Send(RPXM_SETFETCHPROC, 2, reinterpret_cast<LPARAM>(&ObjectKeyField));
    WatchAt(20, {"V", "Ahead"});
    ASSERT_EQ(Send(RPXM_STARTRUN), 1);
    CountPages();
    // Every row its own group: each header's total is its row's value.
    EXPECT_EQ(Values(), (std::vector<std::vector<std::string>>{{"1", "1"}, {"2", "2"}, {"3", "3"}}));
    Send(RPXM_ENDRUN);
  }
}

TEST_F(FormattingTest, NoRowsLetEveryTotalTakeOneEmptyRow) {
  NewReport();
  AddInput("V", RPXTYPE_NUMBER);
  Total("C", "V", 2, 0);
  Total("N", "V", 5, 0);
  Total("S", "V", 6, 0);
  WORD footer = LineOf(Block(RPXLEVEL_REPORT, 2));
  AddField(footer, "C", 0, 500);
  AddField(footer, "N", 600, 500);
  AddField(footer, "S", 1200, 500);
  UseSource();
  WatchAt(19, {"C", "N", "S"});
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  EXPECT_EQ(CountPages(), 1);
  // The empty row counts as one row and as one null, while a sum without any value is NULL and not
  // 0.
  EXPECT_EQ(Values(), (std::vector<std::vector<std::string>>{{"1", "1", "NULL"}}));
}

// The output lines of a text in a field, as the block formatter breaks it.
std::vector<std::string> Lines(const RpxBlockInstance& bi) {
  std::vector<std::string> out;
  // A piece is an offset and a length in its column's text. With tab columns the result runs down
  // one column before the next begins.
  for (const RpxFieldInstance& f : bi.fields)
    for (const RpxColumnText& c : f.columns)
      for (const RpxTextPiece& p : c.pieces) out.push_back(c.text.substr(p.offset, p.bytes));
  return out;
}

TEST_F(FormattingTest, TextsWrapAtWordsAndLineEnds) {
  struct Case {
    const char* what;
    std::string text;
    SHORT width;
    // -1 breaks into as many lines as the text needs, 0 keeps one line, and n above 0 allows n + 1
    // lines.
    SHORT wrap;
    std::vector<std::string> lines;
  } cases[] = {
      {"line ends", "A\r\n\r\nB", 3000, -1, {"A", "", "B"}},
      {"words", "eins zwei drei vier", 700, -1, {"eins zwei", "drei vier"}},
      {"empty", "", 1000, -1, {""}},
      {"one line cuts nothing off the text", "eins zwei drei vier", 700, 0, {"eins zwei drei vier"}},
      {"at most n + 1 lines", "a b c d e f", 150, 1, {"a", "b"}},
      {"Windows-1252", "Gr\xFC\xDF" "e \xC4rger \x80uro", 600, -1, {"Gr\xFC\xDF" "e", "\xC4rger", "\x80uro"}},
  };
  NewReport();
  AddInput("T", RPXTYPE_STRING);
  WORD line = LineOf(Block(RPXLEVEL_DETAIL, 1));
  UseSource();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a field of its own, deleted at the end of the round, so the block holds one
    // field and fields[0] is the one under test.
    WORD field = AddField(line, "T", 0, c.width, c.wrap);
    source_.rows = {Row{Str(c.text)}};
    ASSERT_EQ(Send(RPXM_STARTRUN), 1);
    ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
    // The block is formatted by hand from the current row, so row 1 is fetched again after the
    // paging, which may have moved on.
    RpxFetchRow(Instance(), 1);
    auto* block = RpxRecord<ReportBlock>(Instance(), Block(RPXLEVEL_DETAIL, 1), RPXK_BLOCK);
    RpxInstancePtr bi = RpxFormatBlock(Instance(), block);
    std::vector<std::string> lines = Lines(*bi);
    if (c.wrap == 0) {
      // One line: the text is clipped on drawing, never broken.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].substr(0, 4), "eins");
    } else {
      EXPECT_EQ(lines, c.lines);
    }
    // The line grows with the pieces.
    EXPECT_GE(bi->height, static_cast<LONG>(lines.size()) * bi->fields[0].textHeight);
    Send(RPXM_ENDRUN);
    Send(RPXM_DELETEOBJECT, field);
  }
}

TEST_F(FormattingTest, AWordLongerThanTheFieldIsCutWhereItStopsFitting) {
  NewReport();
  AddInput("T", RPXTYPE_STRING);
  WORD field = AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "T", 0, 500, -1);
  source_.rows = {Row{Str("Donaudampfschiffahrtsgesellschaft")}};
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  RpxFetchRow(Instance(), 1);
  auto* block = RpxRecord<ReportBlock>(Instance(), Block(RPXLEVEL_DETAIL, 1), RPXK_BLOCK);
  std::vector<std::string> lines = Lines(*RpxFormatBlock(Instance(), block));
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  // The widths are measured in the font that the field itself measures with; another font would
  // shift the cuts.
  WORD font = RpxField(Instance(), field)->measureFont;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Joined again, the pieces must give the word back, so a cut neither drops a character nor
    // adds a hyphen.
    joined += lines[i];
    LONG w = RpxMeasureText(font, lines[i].data(), static_cast<int>(lines[i].size()), nullptr);
    EXPECT_LE(w, 500) << lines[i];
    // Each cut line is as long as fits: one character more would not.
    if (i + 1 < lines.size()) {
      // The next line's first character is the one that had to move: with it, the line must be
      // wider than 500.
      std::string more = lines[i] + lines[i + 1][0];
      EXPECT_GT(RpxMeasureText(font, more.data(), static_cast<int>(more.size()), nullptr), 500) << more;
    }
  }
  EXPECT_EQ(joined, "Donaudampfschiffahrtsgesellschaft");
}

TEST_F(FormattingTest, AFixedNumberTooWideForItsFieldShowsAsHashes) {
  NewReport();
  AddInput("V", RPXTYPE_NUMBER);
  // The fixed format leaves no shorter way to write the number, and a wrap of 0 leaves no second
  // line for it.
  AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "V", 0, 300, 0, "0.00");
  source_.rows = {Row{Num("123456789.25")}};
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  RpxFetchRow(Instance(), 1);
  auto* block = RpxRecord<ReportBlock>(Instance(), Block(RPXLEVEL_DETAIL, 1), RPXK_BLOCK);
  std::vector<std::string> lines = Lines(*RpxFormatBlock(Instance(), block));
  ASSERT_EQ(lines.size(), 1u);
  // An empty text would also pass the next check, which looks for a character other than '#'.
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[0].find_first_not_of('#'), std::string::npos) << lines[0];
}

// Pagination: the row that starts each page, from the band heights of the report.
TEST_F(FormattingTest, PagesStartAtTheRowsTheirRoomSays) {
  struct Case {
    const char* what;
    bool landscape;
    WORD columns;
    WORD keep;         // keep mode of the two-line detail block
    int detailLines;   // lines of the detail block
    int rows;
  } cases[] = {
      {"portrait", false, 1, 0, 1, 150},
      {"landscape", true, 1, 0, 1, 150},
      {"two columns", false, 2, 0, 1, 150},
      {"kept blocks move whole", false, 1, 1, 3, 60},
      {"unkept blocks split between lines", false, 1, 0, 3, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
    engine_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    last_input_ = 0;
    seen_ = Seen{};
    source_ = Source{};
    for (int i = 1; i <= c.rows; ++i) source_.rows.push_back(Row{Num(i)});
    NewReport();
    if (c.landscape) {
      // Width comes first; the height of 8500 is what the page arithmetic below uses for this
      // case.
      RpxPageSizeRecord size{11000, 8500};
      Send(RPXM_SETPAGESIZE, 0, &size);
    }
    if (c.columns > 1) {
      ASSERT_NE(Send(RPXM_SETCOLUMNS, c.columns), 0);
    }
    AddInput("N", RPXTYPE_NUMBER);
    WORD detail = Block(RPXLEVEL_DETAIL, 1);
    WORD line = LineOf(detail);
    AddField(line, "N", 0, 1000);
    // Each new line is put after the one before, and line moves along with it, so the block grows
    // downwards to detailLines lines.
    for (int k = 1; k < c.detailLines; ++k) AddField(line = AddLine(detail, line), "'x'", 0, 500);
    if (c.keep) Send(RPXM_SETBREAKMODE, detail, c.keep);
    AddField(LineOf(Block(RPXLEVEL_PAGE, 0)), "PageNumber()", 0, 1000);
    UseSource();
    // Raised once per page, when N still has the value of the row that the page starts with.
    WatchAt(16, {"N"});
    ASSERT_EQ(Send(RPXM_STARTRUN), 1);
    int pages = CountPages();

    LONG body = (c.landscape ? 8500 : 11000) - 2000;
    // The heights are asked of the engine, so the expected rows follow the font in use and not
    // fixed numbers.
    LONG header = BlockInfo(Block(RPXLEVEL_PAGE, 0)).linesHeight;
    LONG lineHeight = BlockInfo(detail).linesHeight / c.detailLines;
    LONG room = body - header;
    std::vector<std::string> starts;
    if (c.detailLines == 1 || c.keep) {
      // Whole blocks only: with room for 55 lines, 18 blocks of three lines fit and one line stays
      // empty, so pages start at rows 1, 19, 37 and 55.
      LONG perColumn = room / (lineHeight * c.detailLines);
      // Columns fill one after another before the page ends: 55 rows a column and two columns put
      // row 111 at the top of page 2.
      LONG perPage = perColumn * c.columns;
      for (long row = 1; row <= c.rows; row += perPage) starts.push_back(std::to_string(row));
    } else {
      // Split blocks: a page starts with the row whose lines run over its top.
      LONG perPage = room / lineHeight;
      for (long line = 0; line < static_cast<long>(c.rows) * c.detailLines; line += perPage)
        starts.push_back(std::to_string(line / c.detailLines + 1));
    }
    std::vector<std::string> got;
    for (auto& v : Values()) got.push_back(v[0]);
    EXPECT_EQ(got, starts);
    EXPECT_EQ(pages, static_cast<int>(starts.size()));
    Send(RPXM_ENDRUN);
  }
}

TEST_F(FormattingTest, ABlockTallerThanAPageIsSplitOverPagesWithTheirBands) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
  source_.rows = {Row{Str(text)}};
  NewReport();
  AddInput("T", RPXTYPE_STRING);
  AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "T", 0, 3000, -1);
  AddField(LineOf(Block(RPXLEVEL_PAGE, 2)), "PageNumber()", 0, 1000);
  UseSource();
  WatchAt(17, {"PageNumber()"});
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  int pages = CountPages();
  // The footer is a single line, so its height also serves as the height of one line of T.
  LONG lineHeight = BlockInfo(Block(RPXLEVEL_PAGE, 2)).linesHeight;
  // The footer's line is taken off the 9000 of each page before the text lines are counted.
  LONG perPage = (9000 - lineHeight) / lineHeight;
  // Rounds up, so that a part-filled last page counts: 54 lines a page would give (121 + 53) / 54
  // = 3 pages.
  EXPECT_EQ(pages, static_cast<int>((121 + perPage - 1) / perPage));
  std::vector<std::string> footers;
  for (auto& v : Values()) footers.push_back(v[0]);
  std::vector<std::string> want;
  // The footers must read 1, 2, 3 and so on, which shows that no page of the split block lacks its
  // footer or prints it twice.
  for (int p = 1; p <= pages; ++p) want.push_back(std::to_string(p));
  EXPECT_EQ(footers, want);
}

}  // namespace

namespace {

// Groups of 12 rows (a header, 12 details and a footer line each): a page of 55 lines
// holds three whole groups; kept together, the fourth starts the next page.
#pragma pack(push, 1)
struct SaveTextRecord {
  // The save message reads these by position: 12 bytes of WORDs come before the name and one WORD
  // after it.
  WORD owner, all, first, last, result, format;
  char fileName[144];
  WORD option;
};
#pragma pack(pop)

TEST_F(FormattingTest, AGroupKeptTogetherStartsANewPageWhenItDoesNotFit) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
    engine_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    last_input_ = 0;
    source_ = Source{};
    // Integer division makes the groups: rows 1 to 12 are group 0, 13 to 24 group 1, and rows 97
    // to 100 a short group 8.
    for (int i = 1; i <= 100; ++i) source_.rows.push_back(Row{Num(i), Num((i - 1) / 12)});
    NewReport();
    AddInput("N", RPXTYPE_NUMBER);
    WORD group = Group(1, AddInput("G", RPXTYPE_NUMBER));
    if (keep) {
      Send(RPXM_SETBREAKMODE, group, 1);
      // The mode is read back, so a refused setting fails here and not as a wrong page break.
      ASSERT_EQ(Send(RPXM_GETBREAKMODE, group), 1);
    }
    AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "'Zeile ' || ToText(N)", 0, 2000);
    AddField(LineOf(Block(1, 0)), "'Gruppe ' || ToText(G)", 0, 2000);
    AddField(LineOf(Block(1, 2)), "'Ende'", 0, 1000);
    AddField(LineOf(Block(RPXLEVEL_PAGE, 0)), "'Seite ' || ToText(PageNumber())", 0, 2000);
    UseSource();
    ASSERT_EQ(Send(RPXM_STARTRUN), 1);
    SaveTextRecord r{0, 1, 0, 0, 0xFFFF, 2, {}, 0};
    std::string path = std::string(std::getenv("ORVEK_OUTPUT_DIR")) + "/kept.txt";
    std::strncpy(r.fileName, path.c_str(), sizeof r.fileName - 1);
    ASSERT_EQ(Send(RPXM_SAVEPAGES, 0, &r), 1);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first row of every page after the first: a group's first row when kept.
    std::vector<int> firstRows;
    size_t at = 0;
    // A form feed opens each page after the first, so the first one found belongs to page 2, hence
    // page + 1 below. Stepping at past it lets the search reach the next.
    for (int page = 1; (at = text.find('\f', at)) != std::string::npos; ++page, ++at) {
      size_t z = text.find("Zeile ", at);
      ASSERT_NE(z, std::string::npos);
      // Skips the six characters of "Zeile "; stoi then stops at the end of the number.
      firstRows.push_back(std::stoi(text.substr(z + 6)));
      EXPECT_NE(text.find("Seite " + std::to_string(page + 1), at), std::string::npos);
    }
    ASSERT_FALSE(firstRows.empty());
    // Row n opens a group when n - 1 is a multiple of 12: 37 does, 40 doesn't. Unless groups are
    // kept, at least one page must start inside a group.
    bool atGroupStarts = std::all_of(firstRows.begin(), firstRows.end(), [](int n) { return (n - 1) % 12 == 0; });
    EXPECT_EQ(atGroupStarts, keep);
    if (keep) {
      // A group takes 14 lines. Three and the page header are 43 of 55, a fourth would need 57, so
      // it moves and begins with row 3 * 12 + 1.
      EXPECT_EQ(firstRows[0], 37);  // three groups fit on page 1
    }
    Send(RPXM_ENDRUN);
  }
}

}  // namespace

namespace {

TEST_F(FormattingTest, TabTextsFillTheTabColumnsRowByRow) {
  NewReport();
  AddInput("T", RPXTYPE_STRING);
  WORD field = AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "T", 0, 3000, -1);
  // Each entry begins with the position and width of its column; the 2 in the second entry is the
  // alignment checked below.
  struct {
    SHORT count;
    WORD flags;
    RpxTabEntry entries[2];
  } tabs{2, 0, {{1000, 800, 0, 0, 0}, {2000, 800, 2, 0, 0}}};
  ASSERT_EQ(Send(RPXM_SETFIELDTABS, field, &tabs), 1);
  // More tabs than columns: the text goes on in column 1 of a new row.
  source_.rows = {Row{Str("a\tb\tc\r\nd\te\tf\tg")}};
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  RpxFetchRow(Instance(), 1);
  auto* block = RpxRecord<ReportBlock>(Instance(), Block(RPXLEVEL_DETAIL, 1), RPXK_BLOCK);
  RpxInstancePtr bi = RpxFormatBlock(Instance(), block);
  ASSERT_EQ(bi->fields.size(), 1u);
  const RpxFieldInstance& fi = bi->fields[0];
  // Two tab entries make three columns, as the text before the first tab has a column of its own.
  ASSERT_EQ(fi.columns.size(), 3u);
  // Collected by column, not by row. The CRLF ends row 1 after c; the tab after f finds no further
  // column, so g opens row 3 in column 1 and column 0 stays blank there.
  std::vector<std::vector<std::string>> cells;
  for (const RpxColumnText& c : fi.columns) {
    std::vector<std::string> lines;
    for (const RpxTextPiece& p : c.pieces) lines.push_back(c.text.substr(p.offset, p.bytes));
    cells.push_back(lines);
  }
  // Cells a row leaves empty hold a blank, which shows as nothing.
  EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{{"a", "d", ""}, {"b", "e", "g"}, {"c", "f", ""}}));
  // Pieces in the tab columns start at the positions given in the entries.
  EXPECT_EQ(fi.columns[1].pieces[0].x, 1000);
  EXPECT_EQ(fi.columns[2].pieces[0].x, 2000);
  EXPECT_EQ(fi.columns[2].align, 2);
  // Three rows of text, without the leading below the last one.
  EXPECT_GE(bi->height, 3 * fi.textHeight - fi.leading);
}

}  // namespace
