// The form's expression link: names resolved by the link callback, objects registered as
// items by their data type, the value callback and the summary functions, formulas kept
// across the form file (also when its context record is refused), and dialog "EXPUSE".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "form/core/form_expr.h"
#include "form/core/form_file.h"
#include "form/core/tests/form_fixture.h"
#include "platform/numlib/numlib.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "platform/win/win_dialog.h"

namespace {

namespace automation = win::automation;

// The folder lies under ORVEK_TEST_TMP, or under /tmp when that is not set, and is created on
// first use. The result is a Windows path, as the form file functions take it; a test that opens
// the file with stdio has to turn it back with win::HostPath.
std::string File(const char* name) {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = std::string(t ? t : "/tmp") + "/form_expr_test";
  std::filesystem::create_directories(dir);
  return win::WindowsPath(dir + "/" + name);
}

// Each test builds objects in the fixture's document, turns formula texts into expressions in that
// document's context, and stores an expression on an object as a 16-bit handle under
// FOMP_EXPRESSION. Tests of the form file write this document and read it into the second one, so
// that both contexts can be compared side by side.
struct FormExpr : formtest::FormFixture {
  HEXPRCTX context = nullptr;
  // Filled by Read and released in TearDown, so a test need not free what it has read.
  FormDocument read{};
  // Rows of objects as the test gives them: the text of each row, "" empty.
  std::map<FormObject*, std::vector<std::string>> rows;
  // An object not yet in this map is at row 0, because operator[] creates the entry with zero.
  // After a walk over the rows the last one chosen stays current.
  std::map<FormObject*, LPARAM> currentRow;

  void SetUp() override {
    FormFixture::SetUp();
    automation::ClearAnswers();
    automation::ClearMessageBoxes();
    document.form = form;
    context = FormCreateContext(nullptr, &document);
    ASSERT_NE(context, nullptr);
    // Stands in for the run time's objects: only an object with an entry in rows is answered here,
    // and for others false leaves the message unanswered. An entry with no rows reads as an empty
    // text, so the row index is not used on an empty list.
    formtest::Answer() = [this](FormObject* o, UINT message, LPARAM p1, LPARAM p2, LRESULT* answer) {
      auto it = rows.find(o);
      if (it == rows.end()) return false;
      const std::string& text = it->second.empty() ? std::string() : it->second[currentRow[o]];
      switch (message) {
        case FOMM_GETROWCOUNT: *answer = static_cast<LRESULT>(it->second.size()); return true;
        case FOMM_SETROW: currentRow[o] = p1; *answer = p1; return true;
        case FOMM_GETVALUELENGTH: *answer = static_cast<LRESULT>(text.size()); return true;
        // p2 is the size of the caller's buffer with its closing zero: lstrcpyn copies at most p2
        // - 1 characters and then ends the text.
        case FOMM_GETVALUETEXT: lstrcpyn(reinterpret_cast<LPSTR>(p1), text.c_str(), static_cast<int>(p2)); *answer = 1; return true;
      }
      return false;
    };
  }
  void TearDown() override {
    // The callback holds this fixture's pointer, so it is taken away before anything is destroyed;
    // messages sent during the clean-up then no longer reach it.
    formtest::Answer() = nullptr;
    // The form read hangs below a root object of its own. Destroying the parent takes the whole
    // tree, while destroying only the form would leave the root behind.
    if (read.form) FomDestroyObject(read.form->parent);
    if (read.contextBlock) GlobalFree(read.contextBlock);
    FormDestroyContext(&read);
    FormDestroyContext(&document);
    // The form belongs to the base fixture; the document only borrowed it in SetUp.
    document.form = nullptr;
    FormFixture::TearDown();
  }

  // Only creates the object and sets its type. Formulas cannot name it until FormRelinkAll or
  // FormAddExpressionItem has registered it as an item.
  FormObject* Field(const char* name, BYTE dataType, LPCSTR cls = "Datenfeld", FormObject* parent = nullptr) {
    FormObject* o = Add(cls, parent ? parent : form, name);
    o->dataType = dataType;
    return o;
  }
  // A null name makes an unnamed expression, which can be reached only by its handle or ordinal.
  // Callers that do not care about the type or the error get throwaway variables, since the
  // library is always handed both addresses.
  HEXPR Parse(const char* text, const char* name = "", WORD* type = nullptr, EXPRERROR* error = nullptr) {
    EXPRERROR own{};
    WORD t;
    return XEVPARSESTRING(context, text, name, error ? error : &own, type ? type : &t);
  }
  static HEXPR FormulaOf(const FormObject* o) {
    WORD w = 0;
    // The property counts only when it has exactly the size of a WORD; a missing one gives a null
    // handle, which the tests read as "no formula".
    return FomGetProp(o, FOMP_EXPRESSION, &w, sizeof w) == sizeof w ? WordToHandle<HEXPR>(w) : nullptr;
  }
  std::string NameOf(HEXPRCTX c, HEXPR e) {
    char name[80] = "";
    XEVGETEXPRESSIONNAME(c, e, sizeof name, name);
    return name;
  }
  std::string TextOf(HEXPRCTX c, HEXPR e) {
    char text[256] = "";
    XEVGETEXPRESSIONTEXT(c, e, sizeof text, text);
    return text;
  }
  // A number result as text, "NULL", or "fails".
  std::string Evaluate(const char* text) {
    // The expression is unnamed and destroyed straight after use, so evaluating leaves no formula
    // behind in the context. The two failures stay apart: "no parse" for a text that is refused,
    // "fails" for a parsed one without a result.
    HEXPR e = Parse(text, nullptr);
    if (!e) return "no parse";
    DbNumber n{};
    int got = XEVEVALUATEEXPRESSION(context, e, &n, static_cast<WORD>(sizeof n));
    XEVDESTROYEXP(context, e);
    if (got <= 0) return "fails";
    if (NumIsNull(&n)) return "NULL";
    char digits[NUM_TEXT_MAX];
    NumToText(&n, digits, sizeof digits);
    return digits;
  }
  int Read(const std::string& file) { return FormReadFile(nullptr, &read, file.c_str()); }
};

// Names are matched with their case: "Count" finds FORMCOUNT, while "count" finds nothing.
TEST_F(FormExpr, TheLinkCallbackTriesTheFunctionModuleFirstThenItsOwnNamesExactly) {
  struct Case {
    const char* name;
    FARPROC expected;
  } cases[] = {
      {"Sum", win::AsFarProc(&FORMSUM)},
      {"Average", win::AsFarProc(&FORMAVG)},
      {"Minimum", win::AsFarProc(&FORMMIN)},
      {"Maximum", win::AsFarProc(&FORMMAX)},
      {"Count", win::AsFarProc(&FORMCOUNT)},
      {"FormValueProc", win::AsFarProc(&FORMVALUEPROC)},
      {"FunStandard", win::FindExport(FUNMODULEHANDLE(), "FunStandard")},  // the library's own
      {"count", nullptr},
      {"Nothing", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FORMXEVLINKFUNC(c.name), c.expected) << c.name;
}

// Types 1, 7 and 12 become numbers, 8 and 10 dates, and 0, 4, 6 and 20 texts. Types 13 and 19 are
// not registered, so a formula naming such an object does not parse.
TEST_F(FormExpr, ObjectsAreItemsOfTheKindTheirDataTypeGives) {
  struct Case {
    const char* name;
    BYTE dataType;
    int libraryType;  // -1: not registered
  } cases[] = {
      {"Nummer", 1, XEV_NUMBER}, {"Betrag", 7, XEV_NUMBER}, {"Zahl", 12, XEV_NUMBER}, {"Datum", 8, XEV_DATE},
      {"Zeit", 10, XEV_DATE},    {"Name", 4, XEV_TEXT},     {"Frei", 0, XEV_TEXT},    {"Notiz", 6, XEV_TEXT},
      {"Code", 20, XEV_TEXT},    {"Ohne", 13, -1},          {"Auch", 19, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormObject* o = Field(c.name, c.dataType);
    EXPECT_EQ(FormAddExpressionItem(o, &document), c.libraryType >= 0);
    // A start value that is no library type, so that a parse which succeeds without setting the
    // type is noticed.
    WORD type = 0xFFFF;
    HEXPR e = Parse(c.name, nullptr, &type);
    EXPECT_EQ(e != nullptr, c.libraryType >= 0);
    if (e) {
      EXPECT_EQ(type, c.libraryType);
    }
    EXPECT_EQ(FomHasProp(o, FOMP_EXPRREGISTERED), c.libraryType >= 0);
  }
  // Registered once: a second call answers the flag without asking the library.
  FormObject* again = FomFindChildByName(form, "Nummer");
  // Type 4 would make the item a text. That the formula below is still a number shows that the
  // first registration stands.
  again->dataType = 4;
  EXPECT_TRUE(FormAddExpressionItem(again, &document));
  WORD type;
  ASSERT_TRUE(Parse("Nummer", nullptr, &type));
  EXPECT_EQ(type, XEV_NUMBER);
}

TEST_F(FormExpr, RelinkingRegistersDataObjectsButNoTableWindowOrUnsavedObject) {
  FormObject* field = Field("Feld1", 1);
  FormObject* table = Field("Tabelle1", 0, "Tabellenfenster");
  FormObject* column = Field("Spalte1", 1, "Tabellenspalte", table);
  FormObject* temporary = Field("Temp1", 1);
  temporary->flags |= FOMF_NOSAVE;
  Add("Beschriftung", form, "Text1");
  // The flag alone must not stop the relink: Feld1 carries it before the context knows the item,
  // and still has to parse afterwards. If the flag were believed here, each form read from a file
  // would lose its items.
  WORD stale = 1;
  FomSetProp(field, FOMP_EXPRREGISTERED, &stale, sizeof stale);  // read from a file: not in this context
  FormRelinkAll(&document);
  for (const char* name : {"Feld1", "Spalte1"}) EXPECT_TRUE(Parse(name, nullptr)) << name;
  for (const char* name : {"Tabelle1", "Temp1", "Text1"}) EXPECT_FALSE(Parse(name, nullptr)) << name;
  (void)column;
}

TEST_F(FormExpr, ASummaryTakesAnObjectNotAValue) {
  Field("Feld1", 1);
  FormRelinkAll(&document);
  EXPRERROR error{};
  // The argument is a value computed from constants, with no object whose rows could be walked.
  // The error code tells this refusal from a plain syntax error.
  EXPECT_FALSE(Parse("Sum(1 + 2)", nullptr, nullptr, &error));
  EXPECT_EQ(error.code, XEVERR_ARGITEM);
  HEXPR sum = Parse("Sum(Feld1) + 1", nullptr);
  ASSERT_TRUE(sum);
  // The summary is found although it is only one operand of the addition. Recalculation after a
  // row change relies on this distinction.
  EXPECT_TRUE(XEVISAGGREGATEUSED(context, sum));
}

// Values that need conversion come through the run time's conversion; these cases need
// none: empty values, texts, counts and objects that are gone.
TEST_F(FormExpr, ValuesAndSummariesOfEmptyAndTextRows) {
  FormObject* column = Field("Spalte1", 1, "Tabellenspalte", Field("Tabelle1", 0, "Tabellenfenster"));
  FormObject* name = Field("Name", 4);
  FormObject* none = Field("Leer", 1);
  // Three rows with empty values and, below, an object with no rows at all: Count gives 3 for the
  // first and 0 for the second, so empty rows count too. The other summaries give NULL for both
  // kinds.
  rows[column] = {"", "", ""};
  rows[name] = {"Meier"};
  rows[none] = {};
  FormRelinkAll(&document);
  struct Case {
    const char* formula;
    const char* result;
  } cases[] = {
      {"Count(Spalte1)", "3"},  {"Sum(Spalte1)", "NULL"},    {"Average(Spalte1)", "NULL"},  // never / 0
      {"Minimum(Spalte1)", "NULL"}, {"Maximum(Spalte1)", "NULL"}, {"Spalte1", "NULL"},
      {"Count(Leer)", "0"},     {"Average(Leer)", "NULL"},  {"Sum(Name)", "NULL"},  // a text is no number
      {"Count(Name)", "1"},     {"Length(Name)", "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.formula), c.result) << c.formula;

  // The rows are walked in order: the last one is current afterwards.
  formtest::Logging() = true;
  Evaluate("Maximum(Spalte1)");
  std::vector<LPARAM> selected;
  for (const formtest::Sent& s : formtest::Log())
    if (s.object == column && s.message == FOMM_SETROW) selected.push_back(s.p1);
  EXPECT_EQ(selected, (std::vector<LPARAM>{0, 1, 2}));

  // An object whose name no longer matches its item: the value stays as the library set
  // it, and a summary of it fails.
  FomSetProp(name, FOMP_NAME, "Anders", 7);
  HEXPR upper = Parse("Upper(Name)", nullptr);
  // Starts with a letter, so that the empty text expected below must have been written by the
  // evaluation.
  char text[16] = "x";
  EXPECT_GT(XEVEVALUATEEXPRESSION(context, upper, text, static_cast<WORD>(sizeof text)), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(Evaluate("Count(Name)"), "fails");
}

TEST_F(FormExpr, DeletingAnItemDestroysTheFormulasThatUseIt) {
  FormObject* price = Field("Preis", 1);
  FormObject* total = Field("Summe", 1);
  FormObject* table = Field("Tabelle1", 0, "Tabellenfenster");
  Field("Menge", 1, "Tabellenspalte", table);
  FormRelinkAll(&document);
  HEXPR uses = Parse("Preis * 2", "Doppelt");
  HEXPR other = Parse("Menge + 1", "Mehr");
  WORD w = HandleToWord(uses);
  // The formula sits on Summe, not on the object deleted next. Deleting Preis must therefore look
  // through the other objects and clear their handles, or Summe would keep one to a destroyed
  // expression.
  FomSetProp(total, FOMP_EXPRESSION, &w, sizeof w);
  EXPECT_TRUE(FormDeleteExpressionItem(price, &document));
  EXPECT_FALSE(FormulaOf(total));
  EXPECT_FALSE(XEVHEXPFROMNAME(context, "Doppelt"));
  EXPECT_FALSE(Parse("Preis", nullptr));
  // A table window's columns go with it.
  EXPECT_TRUE(FormDeleteExpressionItem(table, &document));
  EXPECT_FALSE(XEVHEXPFROMNAME(context, "Mehr"));
  EXPECT_FALSE(Parse("Menge", nullptr));
  (void)other;
}

TEST_F(FormExpr, FormulasSurviveTheFileByTextAndOrdinal) {
  FormObject* price = Field("Preis", 1);
  FormObject* net = Field("Netto", 4);
  FormObject* gross = Field("Brutto", 4);
  FormObject* shared = Field("Auch", 4);
  FormRelinkAll(&document);
  // With 0 taken, the formula defined next gets a higher ordinal, so a reader that simply numbered
  // the formulas afresh from 0 would be noticed.
  Parse("1", nullptr);  // an unnamed expression takes ordinal 0
  // The builder's name (101) and text (102) fields.
  automation::AnswerDialog("XEVBUILDER", [](HWND dialog) {
    SetDlgItemText(dialog, 101, "Doppelt");
    SetDlgItemText(dialog, 102, "Preis * 2");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(FormDefineFormula(net, &document));
  HEXPR doubled = FormulaOf(net);
  ASSERT_TRUE(doubled);
  EXPECT_EQ(TextOf(context, doubled), "Preis * 2");
  EXPECT_EQ(net->dataType, 3) << "a number formula makes the field a number";
  EXPECT_TRUE(document.flagsA & FORMA_MODIFIED);
  HEXPR plain = Parse("'Preis: ' || ToText(Preis)", "Beschrieben");
  WORD w = HandleToWord(plain);
  FomSetProp(gross, FOMP_EXPRESSION, &w, sizeof w);
  w = HandleToWord(doubled);
  // Brutto gets its own formula and Auch the same handle as Netto. After reading, Netto and Auch
  // must again share one expression, not hold two with equal text.
  FomSetProp(shared, FOMP_EXPRESSION, &w, sizeof w);
  ASSERT_TRUE(FormWriteFile(nullptr, &document, File("formulas.jfm").c_str()));

  ASSERT_EQ(Read(File("formulas.jfm")), 0);
  ASSERT_TRUE(read.expressionContext);
  FormObject* readNet = FomFindChildByName(read.form, "Netto");
  FormObject* readGross = FomFindChildByName(read.form, "Brutto");
  FormObject* readShared = FomFindChildByName(read.form, "Auch");
  ASSERT_TRUE(readNet && readGross && readShared);
  HEXPR e = FormulaOf(readNet);
  ASSERT_TRUE(e);
  EXPECT_EQ(NameOf(read.expressionContext, e), "Doppelt");
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(read.expressionContext, e), XEVGETEXPRESSIONORDINAL(context, doubled));
  EXPECT_EQ(FormulaOf(readShared), e);
  EXPECT_EQ(TextOf(read.expressionContext, FormulaOf(readGross)), "'Preis: ' || ToText(Preis)");
  EXPECT_EQ(readGross->dataType, 4);
  EXPECT_TRUE(automation::MessageBoxesShown().empty());

  // Without the context record the texts bring the formulas back in a new context; the
  // ordinals, which point elsewhere there, are not trusted.
  FormDestroyContext(&read);
  FormCreateContext(nullptr, &read);
  EXPRERROR error{};
  WORD type;
  ASSERT_TRUE(XEVPARSESTRING(read.expressionContext, "2", nullptr, &error, &type));
  // "2" takes the first ordinal and "Fremd" the one "Doppelt" had in the file. A relink going by
  // ordinal would give Netto the formula "3"; going by text it gets "Preis * 2" under its old
  // name.
  ASSERT_EQ(XEVGETEXPRESSIONORDINAL(read.expressionContext,
                                    XEVPARSESTRING(read.expressionContext, "3", "Fremd", &error, &type)),
            XEVGETEXPRESSIONORDINAL(context, doubled));
  FormRelinkAll(&read);
  e = FormulaOf(readNet);
  ASSERT_TRUE(e);
  EXPECT_EQ(NameOf(read.expressionContext, e), "Doppelt");
  EXPECT_EQ(TextOf(read.expressionContext, e), "Preis * 2");
  EXPECT_EQ(FormulaOf(readShared), e);
  EXPECT_EQ(NameOf(read.expressionContext, FormulaOf(readGross)), "Beschrieben");
  (void)price;
}

TEST_F(FormExpr, AStoredRecordTheLibraryRefusesLeavesNoFormulas) {
  FormObject* net = Field("Netto", 1);
  FormRelinkAll(&document);
  HEXPR e = Parse("Netto + 1", "Mehr");
  WORD w = HandleToWord(e);
  FomSetProp(net, FOMP_EXPRESSION, &w, sizeof w);
  ASSERT_TRUE(FormWriteFile(nullptr, &document, File("refused.jfm").c_str()));
  // Damage the context record's data (its last byte before the end record).
  std::string host = win::HostPath(File("refused.jfm"));
  FILE* f = std::fopen(host.c_str(), "r+b");
  ASSERT_TRUE(f);
  // The end record is only a head of 6 bytes, a WORD type and a DWORD length, with no data. The
  // seventh byte from the end is thus the last data byte of the record before it.
  std::fseek(f, -(6 + 1), SEEK_END);
  int byte = std::fgetc(f);
  // Reading moved the position on by one, and C also asks for a seek between reading and writing
  // on the same stream.
  std::fseek(f, -(6 + 1), SEEK_END);
  // Exclusive-or with a value other than 0 changes the byte whatever it was, so the damage does
  // not depend on the record's contents.
  std::fputc(byte ^ 0x5A, f);
  std::fclose(f);
  automation::AnswerMessageBox("Form Dokument Warnung", IDOK);
  // The result is 0 although the context is refused: the form opens with one warning, and only its
  // formulas are lost.
  ASSERT_EQ(Read(File("refused.jfm")), 0);
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  EXPECT_NE(automation::MessageBoxesShown()[0].text.find("refused.jfm"), std::string::npos)
      << automation::MessageBoxesShown()[0].text;
  FormObject* readNet = FomFindChildByName(read.form, "Netto");
  ASSERT_TRUE(readNet);
  // Handle and text both go, so a later relink in a fresh context finds no text to bring the
  // formula back from.
  EXPECT_FALSE(FomHasProp(readNet, FOMP_EXPRESSION));
  EXPECT_FALSE(FomHasProp(readNet, FOMP_FORMULATEXT));
  EXPECT_FALSE(read.expressionContext) << "the window makes a fresh one";
  EXPECT_FALSE(read.contextBlock);
}

TEST_F(FormExpr, AFormulaHandleWithoutTextOrOrdinalIsDroppedWhenRead) {
  FormObject* net = Field("Netto", 1);
  // Any number will do, as no expression stands behind it. Kept after reading, it could by chance
  // name a formula of a later context.
  WORD stale = 7;
  FomSetProp(net, FOMP_EXPRESSION, &stale, sizeof stale);
  FormDestroyContext(&document);  // no context: nothing stores the text
  ASSERT_TRUE(FormWriteFile(nullptr, &document, File("stale.jfm").c_str()));
  ASSERT_EQ(Read(File("stale.jfm")), 0);
  EXPECT_FALSE(FomHasProp(FomFindChildByName(read.form, "Netto"), FOMP_EXPRESSION));
  EXPECT_FALSE(read.expressionContext);
}

TEST_F(FormExpr, ExpressionUseListsNamedFormulasAndChoosesOrRemovesOne) {
  FormObject* field = Field("Feld1", 1);
  FormObject* other = Field("Feld2", 1);
  FormRelinkAll(&document);
  Parse("Feld1 + 1", "Netto");
  Parse("2", nullptr);  // unnamed: not offered
  HEXPR gross = Parse("Feld1 * 2", "Brutto");
  WORD w = HandleToWord(gross);
  FomSetProp(field, FOMP_EXPRESSION, &w, sizeof w);

  struct Shown {
    std::vector<std::string> items;
    // Differs from -1, which the list box gives for no selection, so a dialog that never ran can
    // be told from one with nothing selected.
    int selected = -2;
    bool removeEnabled = false;
  };
  // Opens the dialog for o, notes what it shows before touching it, then selects a line if asked
  // and presses the given button. The answer works on the local shown by reference, so the dialog
  // has to be finished before this returns, as it is with a modal one.
  auto Run = [&](FormObject* o, int pressed, int select = -1) {
    Shown shown;
    automation::AnswerDialog("EXPUSE", [&](HWND dialog) {
      HWND list = GetDlgItem(dialog, 70);
      for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
        char text[80] = "";
        SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        shown.items.push_back(text);
      }
      shown.selected = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
      shown.removeEnabled = IsWindowEnabled(GetDlgItem(dialog, 100));
      if (select >= 0) SendMessage(list, LB_SETCURSEL, select, 0);
      SendMessage(dialog, WM_COMMAND, pressed, 0);
    });
    int answer = FormShowExpressionUse(o, &document);
    // Cancel alone gives 0; OK and the remove button (100) both report a change.
    EXPECT_EQ(answer, pressed == IDCANCEL ? 0 : 1);
    return shown;
  };
  Shown shown = Run(field, IDCANCEL);
  EXPECT_EQ(shown.items, (std::vector<std::string>{"Netto", "Brutto"}));
  // Brutto is the third expression of the context but the second line of the list, because the
  // unnamed one is left out. The field's own formula comes up selected.
  EXPECT_EQ(shown.selected, 1);
  EXPECT_TRUE(shown.removeEnabled);
  EXPECT_EQ(FormulaOf(field), gross);

  shown = Run(field, IDOK, 0);
  EXPECT_EQ(FormulaOf(field), XEVHEXPFROMNAME(context, "Netto"));
  EXPECT_EQ(field->dataType, 3);

  document.currentObject = other;
  // Without an object the dialog works on the document's current one. Feld2 has no formula yet, so
  // the first line is preselected and there is nothing to remove; a plain OK then takes Netto.
  shown = Run(nullptr, IDOK);
  EXPECT_EQ(shown.selected, 0);
  EXPECT_FALSE(shown.removeEnabled);
  EXPECT_EQ(FormulaOf(other), XEVHEXPFROMNAME(context, "Netto"));

  // Removing takes the formula from this field only. The named expression stays in the context,
  // where Feld2 still uses it.
  Run(field, 100);
  EXPECT_FALSE(FomHasProp(field, FOMP_EXPRESSION));
  EXPECT_TRUE(XEVHEXPFROMNAME(context, "Netto")) << "the formula stays for the other field";
}

// Run mode's recalculation of formula fields: kind 2 shows every formula, kind 3 (a row
// change) leaves those that use a summary function.
TEST_F(FormExpr, FormulaFieldsShowTheirValueAndARowChangeLeavesSummaries) {
  FormObject* column = Field("Spalte1", 1, "Tabellenspalte", Field("Tabelle1", 0, "Tabellenfenster"));
  FormObject* name = Field("Name", 4);
  rows[column] = {"", ""};
  rows[name] = {"Meier"};
  FormRelinkAll(&document);
  struct Shown {
    FormObject* object;
    const char* formula;
    const char* afterRowChange;
    const char* afterAll;
  } cases[] = {
      {Field("Gruss", 4), "'Herr ' || Name", "Herr Meier", "Herr Meier"},
      {Field("Zeilen", 4), "'Zeilen: ' || ToText(Count(Spalte1))", "alt", "Zeilen: 2"},
      {Field("Leer", 1), "Sum(Spalte1)", "alt", ""},  // a NULL number shows nothing
  };
  for (const Shown& c : cases) {
    HEXPR e = Parse(c.formula);
    ASSERT_TRUE(e) << c.formula;
    WORD w = HandleToWord(e);
    FomSetProp(c.object, FOMP_EXPRESSION, &w, sizeof w);
    // Each window starts with "alt", so a field the recalculation leaves out can be told from one
    // it writes, even when it writes an empty text.
    c.object->window = CreateWindow("EDIT", "alt", WS_POPUP, 0, 0, 80, 20, nullptr, nullptr, nullptr, nullptr);
  }
  // Collects the formula fields into the record at form->dependents, which the recalculation works
  // from; it has to come after the formulas are set.
  ASSERT_TRUE(FormBuildDependencies(form, &document));
  auto* record = static_cast<FormDependencies*>(form->dependents);
  ASSERT_TRUE(record && record->formulaNames);
  auto Text = [](FormObject* o) {
    char text[64] = "";
    GetWindowText(o->window, text, sizeof text);
    return std::string(text);
  };
  // The row change goes first: after the full recalculation "alt" would be gone from the summary
  // fields, and leaving them out could no longer be seen.
  FormRecalcDependents(form, FORM_RECALC_ROWFORMULAS, nullptr);
  for (const Shown& c : cases) EXPECT_EQ(Text(c.object), c.afterRowChange) << c.formula;
  FormRecalcDependents(form, FORM_RECALC_FORMULAS, nullptr);
  for (const Shown& c : cases) EXPECT_EQ(Text(c.object), c.afterAll) << c.formula;
  // The list of names is a global block and the record comes from the form's heap, so each has its
  // own release. The list goes first because its handle is read from the record.
  GlobalFree(record->formulaNames);
  FormHeapFree(record);
  form->dependents = nullptr;
  for (const Shown& c : cases) {
    DestroyWindow(c.object->window);
    // The window was made by the test, so the object must not keep a handle to it when the fixture
    // destroys the form.
    c.object->window = nullptr;
  }
}

}  // namespace
