// Values and their text with the settings' German defaults (decimal comma, grouping
// point) and the kernel's pictures "dd.MM.yyyy" and "HH:mm:ss": every shown value reads
// back to itself, per type and display format; typed texts checked and rewritten, with
// messages 87 and 88 answered Retry and Cancel; the form's summary functions over cells
// that convert through FrtParseValue; SQL literals and column references.
#include "form/runtime/values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "form/core/form_expr.h"
#include "form/core/form_module.h"
#include "form/core/tests/form_fixture.h"
#include "platform/numlib/numlib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"

namespace {

namespace automation = win::automation;

// Sends values through the form's conversions in both directions and compares them by a plain text
// that does not depend on the settings. Number and Date build the values and Text flattens them
// for comparison. The Values fixture puts known date and time pictures into the shared formModule
// and answers for each field's display format; Summaries extends it with columns of cell texts, so
// formulas can be evaluated without a table window. The last two tests need no form and check
// quoting and column references on plain buffers.
DbNumber Number(const char* text) {
  DbNumber n{};
  if (text) {
    EXPECT_TRUE(NumFromText(text, &n)) << text;
  }
  return n;
}
// With year, month and day left at 0 the result is a time of day, as in Date(0, 0, 0, 13, 45, 30).
DbNumber Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  DbNumber n{};
  NumDateParts p{static_cast<WORD>(y), static_cast<WORD>(mo), static_cast<WORD>(d),
                 static_cast<WORD>(h), static_cast<WORD>(mi), static_cast<WORD>(s), 0};
  // The encoder returns the number of bytes written, which becomes the value's length; the check
  // below fails the test if nothing was encoded.
  n.len = static_cast<BYTE>(NumEncodeDate(n.data, &p));
  EXPECT_GT(n.len, 0);
  return n;
}
// Uses the number library's own text with a decimal point, so 2001,75 compares as "2001.75"
// whatever the settings are. NULL gets a word of its own, which keeps it apart from zero.
std::string Text(const DbNumber& n) {
  if (NumIsNull(&n)) return "NULL";
  char t[NUM_TEXT_MAX];
  NumToText(&n, t, sizeof t);
  return t;
}

struct Values : formtest::FormFixture {
  // The hook hands out pointers into these strings. Entries of a std::map stay in place when
  // others are added, so a pointer remains good while further fields are created.
  std::map<FormObject*, std::string> formats;
  // Created only by the test that needs windows and destroyed in TearDown, which takes its child
  // window along.
  HWND host = nullptr;
  // These sizes also set how many bytes are copied from and to formModule, so they must not exceed
  // its buffers.
  char savedDate[80], savedTime[40];
  WORD savedType;

  // Stops at once if the separators are not the German ones, since the expected texts below rest
  // on them. The pictures in formModule are saved before they are overwritten, because other tests
  // share them.
  void SetUp() override {
    FormFixture::SetUp();
    ToolsIntlInfo intl{};
    ToolsGetIntlInfo(&intl);
    ASSERT_STREQ(intl.sDecimal, ",");  // the suite's WIN.INI keeps the defaults
    ASSERT_STREQ(intl.sThousand, ".");
    std::memcpy(savedDate, formModule.dateFormat, sizeof savedDate);
    std::memcpy(savedTime, formModule.timeFormat, sizeof savedTime);
    savedType = formModule.dateFormatType;
    lstrcpyn(formModule.dateFormat, "dd.MM.yyyy", sizeof formModule.dateFormat);
    lstrcpyn(formModule.timeFormat, "HH:mm:ss", sizeof formModule.timeFormat);
    formModule.dateFormatType = 1;
    // A field without an entry is answered with 0, meaning no format of its own, so dates and
    // times fall back to the kernel's pictures. Other messages are left to the default handling.
    formtest::Answer() = [this](FormObject* o, UINT message, LPARAM, LPARAM, LRESULT* answer) {
      if (message != FOMM_GETDISPLAYFORMAT) return false;
      auto it = formats.find(o);
      *answer = it == formats.end() ? 0 : reinterpret_cast<LRESULT>(it->second.c_str());
      return true;
    };
    automation::ClearAnswers();
    automation::ClearMessageBoxes();
  }
  void TearDown() override {
    // Undoes the changes to the shared module, including a picture that a test has emptied.
    std::memcpy(formModule.dateFormat, savedDate, sizeof savedDate);
    std::memcpy(formModule.timeFormat, savedTime, sizeof savedTime);
    formModule.dateFormatType = savedType;
    if (host) DestroyWindow(host);
    FormFixture::TearDown();
  }
  FormObject* Field(BYTE type, const char* format = nullptr) {
    FormObject* o = Add("Datenfeld", form);
    o->dataType = type;
    if (format) formats[o] = format;
    return o;
  }
  // The buffer starts with a marker word, so a conversion that writes nothing can be told from one
  // that yields an empty text. NULL is shown as "".
  std::string Shown(FormObject* o, const DbNumber& value) {
    char text[256] = "untouched";
    EXPECT_EQ(FrtFormatValue(o, &value, sizeof value, text, sizeof text), 1);
    return text;
  }
  // Fills the value with 0x5A first, which reveals a call that reports success without writing.
  // The length passed includes the closing zero.
  DbNumber Read(FormObject* o, const std::string& text) {
    DbNumber n;
    std::memset(&n, 0x5A, sizeof n);
    EXPECT_TRUE(FrtParseValue(o, text.c_str(), static_cast<WORD>(text.size() + 1), &n, sizeof n));
    return n;
  }
};

// Goes from value to text, back to a value and to text again. Comparing the values catches lost
// digits or signs: -99.5 shows as "(99,50 DM)" and must come back negative, and 04-07-99 must
// return as 1999. NULL makes the trip as an empty text.
TEST_F(Values, EveryShownValueReadsBackToItself) {
  struct Case {
    BYTE type;
    const char* format;
    DbNumber value;
    const char* shown;
  } cases[] = {
      {DBTYPE_INTEGER, nullptr, Number("1234567"), "1234567"},
      {DBTYPE_SMALLINT, nullptr, Number("-12"), "-12"},
      {DBTYPE_INTEGER, "#,##0", Number("1234567"), "1.234.567"},
      {DBTYPE_INTEGER, "#,##0", DbNumber{}, ""},  // NULL
      {DBTYPE_FLOAT, nullptr, Number("1234.5"), "1.234,5"},
      {DBTYPE_FLOAT, nullptr, Number("0.000125"), "0,000125"},
      {DBTYPE_FLOAT, "0.00E+00", Number("1500"), "1,50E+03"},
      {DBTYPE_DECIMAL, nullptr, Number("-0.25"), "-0,25"},
      {DBTYPE_DECIMAL, "#,##0.00", Number("1234.5"), "1.234,50"},
      {DBTYPE_DECIMAL, "#,##0.00 DM;(#,##0.00 DM)", Number("-99.5"), "(99,50 DM)"},
      {DBTYPE_DECIMAL, nullptr, DbNumber{}, ""},
      {DBTYPE_DATE, nullptr, Date(2024, 2, 29), "29.02.2024"},
      {DBTYPE_DATE, "d MMM yyyy", Date(2024, 12, 3), "3 Dez 2024"},
      {DBTYPE_DATE, "dd-MM-yy", Date(1999, 7, 4), "04-07-99"},
      {DBTYPE_TIME, nullptr, Date(0, 0, 0, 13, 45, 30), "13:45:30"},
      {DBTYPE_DATETIME, nullptr, Date(2024, 2, 29, 8, 5, 0), "29.02.2024 08:05:00"},
      {DBTYPE_DATETIME, "dd.MM.yy hh:mm AMPM", Date(2024, 2, 29, 20, 5, 0), ""},
  };
  for (const Case& c : cases) {
    FormObject* o = Field(c.type, c.format);
    std::string shown = Shown(o, c.value);
    if (c.format && std::strstr(c.format, "AMPM")) {
      // The settings have no AM/PM texts: whatever shows must still read back.
      EXPECT_FALSE(shown.empty()) << c.format;
    } else {
      EXPECT_EQ(shown, c.shown) << c.format;
    }
    DbNumber back = Read(o, shown);
    EXPECT_EQ(Text(back), Text(c.value)) << shown;
    // Shows the value read back once more, so a difference that the value comparison does not
    // reveal would still appear in the text.
    EXPECT_EQ(Shown(o, back), shown);
  }
}

// A change of WIN.INI's [intl], read again as the kernel does on WM_WININICHANGE, is what
// the next value shown follows.
TEST_F(Values, ShownValuesFollowAChangeOfTheInternationalSettings) {
  char text[64] = "";
  DbNumber value = Number("1234.5");
  ASSERT_TRUE(FrtFormatTypedValue(DBTYPE_DECIMAL, &value, sizeof value, nullptr, text, sizeof text));
  EXPECT_STREQ(text, "1.234,5");
  // Both separators are swapped together, so the point is not decimal sign and grouping sign at
  // once; 1.234,5 becomes 1,234.5 after the settings are read again.
  WriteProfileString("intl", "sDecimal", ".");
  WriteProfileString("intl", "sThousand", ",");
  ToolsIntlInfo intl{};
  ToolsGetIntlInfo(&intl);
  ASSERT_TRUE(FrtFormatTypedValue(DBTYPE_DECIMAL, &value, sizeof value, nullptr, text, sizeof text));
  EXPECT_STREQ(text, "1,234.5");
  // Null deletes the keys and so restores the defaults. The last conversion proves that, and the
  // tests after this one start from them.
  WriteProfileString("intl", "sDecimal", nullptr);
  WriteProfileString("intl", "sThousand", nullptr);
  ToolsGetIntlInfo(&intl);
  ASSERT_TRUE(FrtFormatTypedValue(DBTYPE_DECIMAL, &value, sizeof value, nullptr, text, sizeof text));
  EXPECT_STREQ(text, "1.234,5");
}

TEST_F(Values, TextsThatDoNotMatchTheFormat) {
  FormObject* date = Field(DBTYPE_DATE, "d MMM yyyy");
  // Not the field's format: read by the kernel's picture, then without any.
  EXPECT_EQ(Text(Read(date, "29.02.2024")), Text(Date(2024, 2, 29)));
  EXPECT_EQ(Text(Read(date, "2024-02-29")), Text(Date(2024, 2, 29)));
  // Without a kernel date picture a timestamp is read and shown the settings' way.
  formModule.dateFormat[0] = 0;
  // No text is expected literally here; what counts is that whatever is shown reads back as the
  // same timestamp. TearDown restores the emptied picture.
  FormObject* stamp = Field(DBTYPE_DATETIME);
  std::string shown = Shown(stamp, Date(2024, 2, 29, 8, 5, 0));
  EXPECT_EQ(Text(Read(stamp, shown)), Text(Date(2024, 2, 29, 8, 5, 0))) << shown;
  struct Case {
    BYTE type;
    const char* format;
    const char* text;
  } unreadable[] = {{DBTYPE_INTEGER, nullptr, "zw\xf6lf"}, {DBTYPE_DECIMAL, "#,##0.00", "1,2,3"},
                    {DBTYPE_DATE, nullptr, "31.02.2024"}, {DBTYPE_TIME, nullptr, "25:00"},
                    {DBTYPE_FLOAT, nullptr, ""}};
  // An unreadable text is no failure for the parser: Read expects success, and the value comes
  // back as NULL. 31.02.2024 is no day, 25:00 no time, and 1,2,3 has two decimal commas.
  for (const Case& c : unreadable) EXPECT_EQ(Text(Read(Field(c.type, c.format), c.text)), "NULL") << c.text;
  // Texts are not the conversion's business: the caller's buffers stay as they were.
  FormObject* name = Field(DBTYPE_VARCHAR);
  DbNumber n = Read(name, "Meier");
  // The marker byte is still in place, so a text type returned success without touching the value;
  // the two calls below show the same for formatting.
  EXPECT_EQ(n.len, 0x5A);
  EXPECT_EQ(Shown(name, Number("1")), "untouched");
  EXPECT_EQ(Shown(Field(DBTYPE_LONGVARCHAR), Number("1")), "untouched");
}

// A readable text is replaced by its canonical form, an unreadable one stays as typed. With a
// scale of 2, 1234,5 becomes 1.234,50. An integer without a picture is grouped here, 1234 to
// 1.234, although FrtFormatValue shows integers ungrouped. The FLOAT cases come out without
// grouping or exponent, 1,5E+003 as 1500.
TEST_F(Values, TypedTextsAreCheckedAndRewritten) {
  struct Case {
    BYTE type;
    const char* picture;
    // 0xFF stands for no scale, so the decimals typed are kept as they are.
    BYTE decimals;
    const char* typed;
    int answer;
    const char* rewritten;
  } cases[] = {
      {DBTYPE_INTEGER, nullptr, 0xFF, "", FRT_TEXT_VALID, ""},
      {DBTYPE_DATE, nullptr, 0xFF, "", FRT_TEXT_VALID, ""},
      {DBTYPE_INTEGER, nullptr, 0xFF, "1234", FRT_TEXT_VALID, "1.234"},
      {DBTYPE_INTEGER, "#0", 0xFF, " 1.234 ", FRT_TEXT_VALID, "1234"},
      {DBTYPE_INTEGER, nullptr, 0xFF, "12a", FRT_TEXT_INVALID, "12a"},
      {DBTYPE_DECIMAL, nullptr, 2, "1234,5", FRT_TEXT_VALID, "1.234,50"},
      {DBTYPE_DECIMAL, nullptr, 0xFF, "1234,567", FRT_TEXT_VALID, "1.234,567"},  // no scale: nothing lost
      {DBTYPE_DECIMAL, "#,##0.00 DM", 2, "12,5 DM", FRT_TEXT_VALID, "12,50 DM"},
      {DBTYPE_FLOAT, nullptr, 0xFF, "1,5E+003", FRT_TEXT_VALID, "1500"},
      {DBTYPE_FLOAT, nullptr, 0xFF, "-0,5", FRT_TEXT_VALID, "-0,5"},
      {DBTYPE_DATE, nullptr, 0xFF, "29.2.24", FRT_TEXT_VALID, "29.02.2024"},
      {DBTYPE_DATE, nullptr, 0xFF, "2024-02-29", FRT_TEXT_VALID, "29.02.2024"},
      {DBTYPE_DATE, "d MMM yyyy", 0xFF, "29.02.2024", FRT_TEXT_VALID, "29 Feb 2024"},
      {DBTYPE_DATE, nullptr, 0xFF, "30.02.2024", FRT_TEXT_INVALID, "30.02.2024"},
      {DBTYPE_TIME, nullptr, 0xFF, "9:05", FRT_TEXT_VALID, "09:05:00"},
      {DBTYPE_DATETIME, nullptr, 0xFF, "29.02.2024 9:05", FRT_TEXT_VALID, "29.02.2024 09:05:00"},
      {DBTYPE_VARCHAR, nullptr, 0xFF, "12a", FRT_TEXT_VALID, "12a"},
  };
  for (const Case& c : cases) {
    char text[64];
    lstrcpyn(text, c.typed, sizeof text);
    // Asks for a report but gives no window, so an unreadable text is answered INVALID without a
    // box.
    EXPECT_EQ(FrtParseText(nullptr, text, sizeof text, c.picture, c.type, c.decimals, TRUE), c.answer) << c.typed;
    EXPECT_STREQ(text, c.rewritten) << c.typed;
  }
  EXPECT_TRUE(automation::MessageBoxesShown().empty());  // no window: nothing shown
  // A canonical form longer than the buffer leaves the text as typed.
  char tight[5] = "1234";
  // The size passed is 0, so the rewritten form, 1.234,00, has no room. The answer is still VALID,
  // because it judges the text and not whether it could be rewritten.
  EXPECT_EQ(FrtParseText(nullptr, tight, 0, nullptr, DBTYPE_DECIMAL, 2, FALSE), FRT_TEXT_VALID);
  EXPECT_STREQ(tight, "1234");
}

// Retry comes back as INVALID and Cancel as CANCELLED, so a caller can tell another try from
// giving up. Integers and decimals share the message on numbers, dates and timestamps the one on
// dates.
TEST_F(Values, UnreadableTypingAsksRetryOrCancel) {
  host = CreateWindow("EDIT", "", WS_OVERLAPPED, 0, 0, 100, 30, nullptr, nullptr, nullptr, nullptr);
  HWND field = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, host, nullptr, nullptr, nullptr);
  struct Case {
    BYTE type;
    int button;
    int answer;
    const char* text;
  } cases[] = {{DBTYPE_DECIMAL, IDRETRY, FRT_TEXT_INVALID, "Ung\xfcltiges Zahlenformat."},
               {DBTYPE_INTEGER, IDCANCEL, FRT_TEXT_CANCELLED, "Ung\xfcltiges Zahlenformat."},
               {DBTYPE_DATE, IDRETRY, FRT_TEXT_INVALID, "Ung\xfcltiges Datumsformat."},
               {DBTYPE_DATETIME, IDCANCEL, FRT_TEXT_CANCELLED, "Ung\xfcltiges Datumsformat."}};
  for (const Case& c : cases) {
    automation::ClearMessageBoxes();
    // Queued before the call, since the box opens inside it. Here the answer is picked by the
    // caption, not by the question.
    automation::AnswerMessageBox("Form Dokument Fehler", c.button);
    // The focus is placed first so that the check after the box can show it was returned to the
    // same field.
    SetFocus(field);
    char text[16] = "x1";
    EXPECT_EQ(FrtParseText(field, text, sizeof text, nullptr, c.type, 0xFF, TRUE), c.answer);
    ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
    const auto& box = automation::MessageBoxesShown()[0];
    // rfind with position 0 tests only whether the text begins with the expected sentence, so more
    // may follow it.
    EXPECT_EQ(box.text.rfind(c.text, 0), 0u) << box.text;
    EXPECT_EQ(box.style & (MB_RETRYCANCEL | MB_ICONSTOP), UINT(MB_RETRYCANCEL | MB_ICONSTOP));
    EXPECT_EQ(GetFocus(), field);  // given back
    EXPECT_STREQ(text, "x1");
  }
  // Without the report flag nothing shows.
  automation::ClearMessageBoxes();
  char text[8] = "x";
  EXPECT_EQ(FrtParseText(field, text, sizeof text, nullptr, DBTYPE_DATE, 0xFF, FALSE), FRT_TEXT_INVALID);
  EXPECT_TRUE(automation::MessageBoxesShown().empty());

  // A design dialog's entry of the wrong type: message 90, the whole text selected.
  automation::AnswerMessageBox("Form Dokument Warnung", IDOK);
  SetWindowText(field, "abc");
  // Gives the edit control the id 7, by which the validation finds the entry in its parent window.
  SetWindowLongPtr(field, GWW_ID, 7);
  EXPECT_FALSE(FrtValidateDialogEntry(host, 7, "abc", nullptr, DBTYPE_INTEGER, 0xFF));
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(automation::MessageBoxesShown()[0].text, "Die Daten entsprechen nicht dem Datentyp der Tabellenspalte.");
  EXPECT_EQ(GetFocus(), field);
  // EM_GETSEL packs start and end into one result: 0 and 3 cover the three characters of "abc", so
  // new typing replaces the whole entry.
  EXPECT_EQ(SendMessage(field, EM_GETSEL, 0, 0), MAKELRESULT(0, 3));
  EXPECT_TRUE(FrtValidateDialogEntry(host, 7, "12", nullptr, DBTYPE_INTEGER, 0xFF));
}

// The summary functions of the form's formulas read their cells through FrtParseValue:
// decimal commas, display formats and dates count, empty and unreadable cells do not.
struct Summaries : Values {
  HEXPRCTX context = nullptr;
  // The cell texts of each column, in row order; the hook serves them in place of a real table
  // window.
  std::map<FormObject*, std::vector<std::string>> rows;
  // The row last selected in each column. A column that has not been asked yet starts at row 0.
  std::map<FormObject*, LPARAM> current;

  // Keeps the hook of Values and tries it first, so display formats are still answered. The
  // document is given its form before the evaluation context is created on it.
  void SetUp() override {
    Values::SetUp();
    document.form = form;
    context = FormCreateContext(nullptr, &document);
    ASSERT_NE(context, nullptr);
    auto formatsOnly = formtest::Answer();
    // Plays the table: a row is selected by one message, and the length and text messages then
    // read the cell of that row. Objects that are not in rows are left to the default handling.
    formtest::Answer() = [this, formatsOnly](FormObject* o, UINT message, LPARAM p1, LPARAM p2, LRESULT* answer) {
      if (formatsOnly(o, message, p1, p2, answer)) return true;
      auto it = rows.find(o);
      if (it == rows.end()) return false;
      // A column without cells is caught here, as indexing its empty vector would be undefined.
      const std::string text = it->second.empty() ? std::string() : it->second[current[o]];
      switch (message) {
        case FOMM_GETROWCOUNT: *answer = static_cast<LRESULT>(it->second.size()); return true;
        case FOMM_SETROW: current[o] = p1; *answer = p1; return true;
        case FOMM_GETVALUELENGTH: *answer = static_cast<LRESULT>(text.size()); return true;
        case FOMM_GETVALUETEXT:
          // Copies at most p2 - 1 characters and closes the text with a zero, so p2 has to count
          // the terminator.
          lstrcpyn(reinterpret_cast<LPSTR>(p1), text.c_str(), static_cast<int>(p2));
          *answer = 1;
          return true;
      }
      return false;
    };
  }
  // The evaluation context is released while the form still exists, then the document lets go of
  // the form, and only then does the base fixture clean up.
  void TearDown() override {
    FormDestroyContext(&document);
    document.form = nullptr;
    Values::TearDown();
  }
  // Each column gets a table object of its own. The name given here is the one the formulas use.
  FormObject* Column(const char* name, BYTE type, std::vector<std::string> cells, const char* format = nullptr) {
    FormObject* table = Add("Tabellenfenster", form);
    FormObject* o = Add("Tabellenspalte", table, name);
    o->dataType = type;
    if (format) formats[o] = format;
    rows[o] = std::move(cells);
    return o;
  }
  // Tells three outcomes apart: "no parse" for a formula that cannot be read, "fails" for an
  // evaluation that returns 0 or less, and otherwise the value, where a NULL result reads "NULL".
  // The expression is destroyed in both cases where it was created.
  std::string Evaluate(const char* text) {
    EXPRERROR error{};
    WORD type;
    HEXPR e = XEVPARSESTRING(context, text, nullptr, &error, &type);
    if (!e) return "no parse";
    DbNumber n{};
    int got = XEVEVALUATEEXPRESSION(context, e, &n, static_cast<WORD>(sizeof n));
    XEVDESTROYEXP(context, e);
    return got <= 0 ? "fails" : Text(n);
  }
};

// Betrag sums 1.5 and 2000.25 to 2001.75 and divides by the 2 filled cells, giving 1000.875. Preis
// adds 1234.5 and -0.5 to 1234, the brackets being read as a minus. Count includes empty cells,
// hence 3 for Leer, while Sum and Average without a usable cell are NULL, not 0.
TEST_F(Summaries, CellsConvertAsTheyAreShown) {
  Column("Betrag", DBTYPE_DECIMAL, {"1,5", "", "2.000,25"});
  Column("Preis", DBTYPE_DECIMAL, {"1.234,50 DM", "(0,50 DM)"}, "#,##0.00 DM;(#,##0.00 DM)");
  Column("Menge", DBTYPE_INTEGER, {"1", "", "2"});
  Column("Leer", DBTYPE_FLOAT, {"", "", ""});
  Column("Kaputt", DBTYPE_FLOAT, {"abc", "", "4"});
  Column("Keine", DBTYPE_INTEGER, {});
  Column("Tag", DBTYPE_DATE, {"01.01.2025", "", "29.02.2024"});
  Column("Erst", DBTYPE_INTEGER, {"", "3", "-1"});
  // Comes after the last column is created, so that the names in the formulas find them.
  FormRelinkAll(&document);
  // Kept in a variable of its own, because the table of cases stores only a pointer to its
  // characters.
  const std::string newest = Text(Date(2025, 1, 1));
  struct Case {
    const char* formula;
    const char* result;
  } cases[] = {
      {"Sum(Betrag)", "2001.75"},   {"Average(Betrag)", "1000.875"},  {"Maximum(Betrag)", "2000.25"},
      {"Sum(Preis)", "1234"},       {"Minimum(Preis)", "-0.5"},
      {"Sum(Menge)", "3"},          {"Count(Menge)", "3"},            {"Average(Menge)", "1.5"},  // divides by 2
      {"Average(Leer)", "NULL"},    {"Sum(Leer)", "NULL"},            {"Count(Leer)", "3"},
      {"Average(Kaputt)", "4"},     {"Sum(Kaputt)", "4"},  // an unreadable cell counts as empty
      {"Average(Keine)", "NULL"},   {"Count(Keine)", "0"},
      {"Minimum(Erst)", "-1"},      {"Maximum(Erst)", "3"},
      {"Maximum(Tag)", newest.c_str()},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.formula), c.result) << c.formula;
}

// One outer quote at either end is dropped, single or double, and so are leading blanks; then the
// text is wrapped in single quotes. Single quotes inside are doubled unless they already come in
// pairs: O'Brien becomes 'O''Brien', while 'it''s' stays as it is.
TEST(SqlLiterals, QuotedInPlace) {
  struct Case {
    const char* text;
    const char* literal;
  } cases[] = {
      {"abc", "'abc'"},          {"\"abc\"", "'abc'"},        {"O'Brien", "'O''Brien'"},
      {"a'b'c", "'a''b''c'"},    {"'it''s'", "'it''s'"},      {"   abc", "'abc'"},
      {"", "''"},                {"'abc", "'abc'"},           {"abc'", "'abc'"},
      {"'ab''", "'ab'''"},  // a doubled quote at the end does not swallow the closing one
      {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
  };
  for (const Case& c : cases) {
    char text[64];
    lstrcpyn(text, c.text, sizeof text);
    EXPECT_TRUE(FrtQuoteLiteral(text, sizeof text)) << c.text;
    EXPECT_STREQ(text, c.literal) << c.text;
  }
  char small[6] = "a'b";
  // The size has to cover the doubled quotes and the closing zero. If it does not, the call
  // returns false and leaves the text whole, not half rewritten.
  EXPECT_FALSE(FrtQuoteLiteral(small, sizeof small));  // 'a''b' needs 7 bytes
  EXPECT_STREQ(small, "a'b");
}

// A reference is the table, a zero, the column and two zeros. "T.C" is split at the point into T
// and C, and the table in "X.NAME" wins over the one passed as argument.
TEST(ColumnReferences, SplitAndJoined) {
  char ref[FOM_COLUMNREFSIZE], name[FOM_COLUMNREFSIZE];
  FrtMakeColumnRef(ref, "", "T.C");
  // Compared by length, because a plain string comparison would stop at the zero after the table
  // name.
  EXPECT_EQ(std::string(ref, 5), std::string("T\0C\0\0", 5));
  FrtMakeColumnRef(ref, "SYSADM.KUNDE", "X.NAME");  // a qualified column names its own table
  EXPECT_EQ(std::string(ref, 8), std::string("X\0NAME\0\0", 8));
  // Dirties the start of the buffer first, so the three zeros expected below must have been
  // written by the call. A column with no table gives an empty reference, and a null table has the
  // same outcome.
  std::memset(ref, 'x', 3);
  FrtMakeColumnRef(ref, "", "C");
  EXPECT_EQ(std::string(ref, 3), std::string(3, '\0'));
  FrtMakeColumnRef(ref, nullptr, "C");
  EXPECT_STREQ(ref, "");
  const char dotted[] = "SYSADM.KUNDE\0ORT.NAME\0";
  // The column part itself contains a point here. Both functions return it whole, without
  // splitting it again and without putting SYSADM.KUNDE in front.
  EXPECT_STREQ(FrtColumnName(name, dotted), "ORT.NAME");
  EXPECT_STREQ(FrtFullColumnName(name, dotted), "ORT.NAME");
}

}  // namespace
