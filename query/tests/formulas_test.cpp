// Formulas of a query: the lists the dialogs show, the deletion check with its messages,
// a column's values for the expression builder, and a renamed formula in the lists.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "query/column_titles.h"
#include "query/conditions.h"
#include "query/formulas.h"
#include "query/tests/qry_fixture.h"

using namespace qrytest;

namespace {

// Packs the strings in the order given. Paired lists, such as a column and its sort direction, are
// written flat, one item after the other. Each append hands back the handle to go on with, and the
// caller owns the last one.
HGLOBAL StrBlock(std::initializer_list<const char*> items) {
  HGLOBAL b = QryStrBlockCreate();
  for (const char* s : items) b = QryStrBlockAppend(b, s);
  return b;
}
// Unpacks a block for comparison; a null handle gives an empty vector. The walk ends at the first
// empty string, since GlobalSize may report more bytes than were filled, and at the block's end if
// there is none. An empty entry in the middle would therefore hide those behind it.
std::vector<std::string> Strings(HGLOBAL block) {
  std::vector<std::string> out;
  if (!block) return out;
  const char* p = static_cast<const char*>(GlobalLock(block));
  for (DWORD at = 0, size = GlobalSize(block); at < size && p[at];) {
    out.emplace_back(p + at);
    // The step includes the terminator: after "LASTNAME" at 0 the next string starts at 9.
    at += static_cast<DWORD>(out.back().size() + 1);
  }
  GlobalUnlock(block);
  return out;
}
std::vector<std::string> Rows(HWND list) {
  std::vector<std::string> rows;
  for (int i = 0, n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    // LB_GETTEXT copies without knowing the buffer's size, so a row must stay below 200
    // characters.
    char text[200] = "";
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

// Appends one "=" condition, creating the array when the list is still null. The record count is
// read before the insert, so it is the index of the new record: 0 in a new array, 2 when two were
// there. The handle that comes back is stored in the list at the end, as the insert returns one of
// its own.
void AddCondition(Handle16<HGLOBAL>& list, WORD leftKind, WORD left, WORD rightKind, WORD right) {
  HGLOBAL l = list;
  int n = l ? HIWORD(QryArrayGetDims(l)) : 0;
  l = l ? QryArrayInsert(l, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
  auto* c = static_cast<QueryCondition*>(QryArrayLock(l, n));
  c->leftKind = leftKind;
  c->leftOperand = left;
  c->rightKind = rightKind;
  c->rightOperand = right;
  std::strcpy(c->op, "=");
  QryArrayUnlock(l);
  list = l;
}

class Formulas : public QueryModule {
 protected:
  void SetUp() override {
    QueryModule::SetUp();
    doc_ = DemoRecord();
    WORD serverType = 0;
    DBSGETINFO(client_, doc_->connectionCursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
    doc_->serverType = serverType;
    doc_->tables = StrBlock({"EMPLOYEES", "DEPARTMENTS"});
    QryDocumentFields fields(doc_);
    context_ = QryCreateExprContext(client_, fields.fields(), true, true);
    // When this fails, gtest leaves out the test body but still runs TearDown.
    ASSERT_NE(context_, nullptr);
    // The calls under test get only the context, not the document; the user long is what ties the
    // two together.
    XEVSETUSERLONG(context_, reinterpret_cast<LPARAM>(doc_));
    doc_->exprContext = context_;
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "FormulaTestDialog";
    // The class stays registered for the life of the process. In later tests this call fails
    // because the name exists, and CreateWindow uses the first registration.
    RegisterClass(&wc);
    dialog_ = CreateWindow("FormulaTestDialog", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandle(nullptr), nullptr);
    // The id 70 is the one the tests pass to the formula list calls along with the dialog.
    list_ = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, dialog_, WordToHandle<HMENU>(70),
                         GetModuleHandle(nullptr), nullptr);
  }
  // Destroying the dialog takes its child list along. The document owns the expression context, so
  // the context is not freed here separately.
  void TearDown() override {
    DestroyWindow(dialog_);
    QryFreeDocument(nullptr, doc_);
    QueryModule::TearDown();
  }
  // A null name makes an unnamed formula. The check is an EXPECT because gtest's ASSERT macros
  // need a function returning void; a failed parse is reported and returns null.
  HEXPR Parse(const char* text, const char* name) {
    EXPRERROR error{};
    HEXPR e = XEVPARSESTRING(context_, text, name, &error, nullptr);
    EXPECT_NE(e, nullptr) << text << ": " << error.message;
    return e;
  }
  QueryDocument* doc_ = nullptr;
  HEXPRCTX context_ = nullptr;
  HWND dialog_ = nullptr, list_ = nullptr;
};

TEST_F(Formulas, DialogListsShowNamedFormulasByKindAndType) {
  HEXPR net = Parse("SALARY * 2", "NET");
  Parse("1, 2, 3", "CHOICES");          // a list
  Parse("1 AND 5", "SPAN");             // a range
  Parse("SUM(SALARY)", "TOTAL");        // an aggregate
  Parse("LASTNAME || '!'", "SHOUT");    // a text
  Parse("SALARY + 1", nullptr);         // without a name
  // With FALSE the aggregate TOTAL is left out. CHOICES, SPAN and the unnamed formula get no row
  // either way.
  EXPECT_EQ(QryListFormulas(dialog_, doc_, 70, FALSE), XEV_NUMBER);
  EXPECT_EQ(Rows(list_), (std::vector<std::string>{"NET()", "SHOUT()"}));
  QryListFormulas(dialog_, doc_, 70, TRUE);
  EXPECT_EQ(Rows(list_), (std::vector<std::string>{"NET()", "TOTAL()", "SHOUT()"}));

  struct Case {
    int leftType;
    std::vector<std::string> rows;
  } cases[] = {{3, {"NET()", "TOTAL()"}}, {4, {"SHOUT()"}}, {8, {}}, {6, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leftType);
    // The left type narrows the rows: 3 leaves the numeric NET and TOTAL, 4 the text SHOUT, 8 and
    // 6 nothing.
    QryListFittingFormulas(dialog_, doc_, 70, TRUE, c.leftType);
    EXPECT_EQ(Rows(list_), c.rows);
  }
  EXPECT_EQ(QryListFittingFormulas(dialog_, doc_, 70, TRUE, 4), -1) << "the first expression is not listed";

  // Listing again fills in all three rows and leaves none selected, so the first lookup gives
  // null. Selecting NET then returns its row, 0, and the lookup gives back the same handle.
  QryListFormulas(dialog_, doc_, 70, TRUE);
  EXPECT_EQ(QrySelectedFormula(dialog_, 70, context_), nullptr);
  EXPECT_EQ(QrySelectFormula(dialog_, 70, context_, net), 0);
  EXPECT_EQ(QrySelectedFormula(dialog_, 70, context_), net);
  EXPECT_EQ(QryFormulaFromRowText(context_, "SHOUT()"), XEVHEXPFROMNAME(context_, "SHOUT"));
  // CHOICES is known to the context but, being a list, has no row to select.
  EXPECT_EQ(QrySelectFormula(dialog_, 70, context_, XEVHEXPFROMNAME(context_, "CHOICES")), -1);
}

TEST_F(Formulas, AFormulaInUseIsNotDeletedAndEachUseIsTold) {
  HEXPR net = Parse("SALARY * 2", "NET");
  // NET is used only indirectly here: a condition naming this range does not name NET itself.
  // SPARE serves as the other operand because it does not use NET.
  HEXPR range = Parse("NET() AND 100", nullptr);
  HEXPR free = Parse("SALARY + 1", "SPARE");
  struct Case {
    const char* what;
    std::function<void()> use;
    std::vector<int> messages;
  } cases[] = {
      {"unused", [] {}, {}},
      {"selected and sorted",
       [&] {
         doc_->selectedColumns = StrBlock({"LASTNAME", "NET()"});
         doc_->sortList = StrBlock({"NET()", "ASC"});
         doc_->effectiveSelectList = StrBlock({"LASTNAME", "NET()"});
       },
       {IDS_QRY_FORMULASELECTED, IDS_QRY_FORMULASORT}},
      {"selected, the select list not generated yet",
       [&] { doc_->selectedColumns = StrBlock({"NET()"}); },
       {IDS_QRY_FORMULASELECTED}},
      // The generated select list carries sort and grouping columns too.
      {"only sorted",
       [&] {
         // The user's own selection lacks NET, so its place in the generated list must not bring
         // the "selected" message.
         doc_->selectedColumns = StrBlock({"LASTNAME"});
         doc_->sortList = StrBlock({"NET()", "DESC"});
         doc_->effectiveSelectList = StrBlock({"LASTNAME", "NET()"});
       },
       {IDS_QRY_FORMULASORT}},
      {"only grouped, all columns chosen",
       [&] {
         // No selected columns are set, which stands for all columns. NET in the generated list
         // comes from the grouping and must be told as such only.
         doc_->groupColumns = StrBlock({"NET()"});
         doc_->effectiveSelectList = StrBlock({"LASTNAME", "DEPTNO", "NET()"});
       },
       {IDS_QRY_FORMULAGROUPING}},
      {"only inside a range a condition uses",
       [&] { AddCondition(doc_->whereConditions, QOPND_FORMULA, HandleToWord(free), QOPND_RANGE, HandleToWord(range)); },
       {IDS_QRY_FORMULACONDITION}},
      {"grouped and in a group condition",
       [&] {
         doc_->groupColumns = StrBlock({"NET()"});
         AddCondition(doc_->havingConditions, QOPND_FORMULA, HandleToWord(net), QOPND_COLUMN, 0);
       },
       {IDS_QRY_FORMULAGROUPING, IDS_QRY_FORMULACONDITION}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with empty lists; otherwise uses set up by the case before would add their
    // messages. The condition arrays need their own free call, so they have a loop of their own.
    for (Handle16<HGLOBAL>* h :
         {&doc_->selectedColumns, &doc_->sortList, &doc_->groupColumns, &doc_->effectiveSelectList}) {
      if (HGLOBAL g = *h) GlobalFree(g);
      *h = nullptr;
    }
    for (Handle16<HGLOBAL>* h : {&doc_->whereConditions, &doc_->havingConditions}) {
      if (HGLOBAL g = *h) QryArrayFree(g);  // the records own no texts here
      *h = nullptr;
    }
    c.use();
    Kernel().messages.clear();
    // Deletion is allowed exactly when no use is told. The ids are compared in order: selection
    // before sorting, grouping before conditions.
    EXPECT_EQ(QUERYCANDELETEEXP(context_, net, client_), c.messages.empty());
    EXPECT_EQ(Kernel().BoxIds(), c.messages);
  }
}

TEST_F(Formulas, ColumnValuesFollowThePreferencesAndNeedAKnownTable) {
  // The preferences belong to the module and outlive the test, so they are put back at the end.
  // The loop uses only EXPECT, which lets a failing case still reach that line.
  QryPreferences saved = qryModule.prefs;
  struct Case {
    const char* what;
    const char* column;
    BOOL initial;
    int maxValues, maxPushValues;
    BOOL result;
    size_t rows;
    WORD out;
  } cases[] = {
      {"initial call, at most 4 distinct", "LASTNAME", TRUE, 4, 2, TRUE, 4, 1},
      {"initial call without initial values uses the push settings", "LASTNAME", TRUE, 0, 2, TRUE, 2, 0},
      {"push call", "DEPARTMENTS.NAME", FALSE, 4, 3, TRUE, 3, 0},
      {"no values wanted", "LASTNAME", FALSE, 4, 0, TRUE, 0, 0},
      {"a bare name both tables have", "DEPTNO", TRUE, 4, 2, FALSE, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qryModule.prefs.maxValues = c.maxValues;
    qryModule.prefs.maxPushValues = c.maxPushValues;
    qryModule.prefs.uniqueValues = qryModule.prefs.uniquePushValues = 1;
    // The old row must be gone after every call, also when no values are wanted or the column is
    // refused: those cases expect 0 rows.
    SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale"));
    // 7 is none of the expected results, so a 0 or 1 afterwards shows that the call wrote the
    // flag.
    WORD out = 7;
    EXPECT_EQ(LISTSUPPLYCOLUMNVALUES(context_, c.column, list_, c.initial, &out), c.result);
    EXPECT_EQ(Rows(list_).size(), c.rows);
    EXPECT_EQ(out, c.out);
  }
  qryModule.prefs = saved;
}

TEST_F(Formulas, ARenamedFormulaIsRenamedInEveryColumnList) {
  doc_->selectedColumns = StrBlock({"LASTNAME", "NET()"});
  doc_->sortList = StrBlock({"NET()", "DESC", "LASTNAME", "ASC"});
  // NETWORK() begins like the renamed formula and must stay, so a match on the beginning of the
  // name is not enough.
  doc_->groupColumns = StrBlock({"NET()", "NETWORK()"});
  // Column entries and titles pair up: the formula's title shows its bare name; a column
  // named like the formula, or titled so, is not the formula.
  doc_->columnTitles = StrBlock({"NET()", "NET", "LASTNAME", "Name", "NET", "Stored net", "SALARY", "NET"});
  // The names are passed bare while the lists hold them with "()". "NET()" grows from 5 to 7
  // characters, so the entries behind it move and must come out whole.
  FORMULANAMECHANGED(context_, "NET", "NETTO");
  EXPECT_EQ(Strings(doc_->selectedColumns), (std::vector<std::string>{"LASTNAME", "NETTO()"}));
  EXPECT_EQ(Strings(doc_->sortList), (std::vector<std::string>{"NETTO()", "DESC", "LASTNAME", "ASC"}));
  EXPECT_EQ(Strings(doc_->groupColumns), (std::vector<std::string>{"NETTO()", "NETWORK()"}));
  EXPECT_EQ(Strings(doc_->columnTitles),
            (std::vector<std::string>{"NETTO()", "NETTO", "LASTNAME", "Name", "NET", "Stored net", "SALARY", "NET"}));
}

TEST_F(Formulas, ARenamedFormulaKeepsTheTitleTheUserGaveIt) {
  doc_->selectedColumns = StrBlock({"LASTNAME", "NET()"});
  // "Net pay" differs from the formula's name, so only the column entry of the pair may change,
  // not the title.
  doc_->columnTitles = StrBlock({"LASTNAME", "Name", "NET()", "Net pay"});
  FORMULANAMECHANGED(context_, "NET", "NETTO");
  QryDocumentFields fields(doc_);
  std::string title;
  ASSERT_TRUE(QryColumnTitle(client_, fields.fields(), doc_->columnTitles, "NETTO()", title));
  EXPECT_EQ(title, "Net pay");
  // The old entry must find nothing, or the title would be stored under both names.
  EXPECT_FALSE(QryColumnTitle(client_, fields.fields(), doc_->columnTitles, "NET()", title));
}

TEST_F(Formulas, ARenamedFormulaRetitlesItsResultHeading) {
  HWND window = NewWindow();
  ASSERT_NE(window, nullptr);
  QueryDocument* doc = QryDocumentOf(window);
  // The window's document borrows the fixture's context, and the user long is turned to it so that
  // the rename reaches this document and its window.
  doc->exprContext = context_;
  XEVSETUSERLONG(context_, reinterpret_cast<LPARAM>(doc));
  doc->columnTitles = StrBlock({"LASTNAME", "LASTNAME", "NET()", "NET", "SALARY", "NET"});
  // Two headings read NET, one for the formula and one for SALARY. The text cannot tell them
  // apart; only the column behind each heading can.
  HWND table = ResultTable(window, {"LASTNAME", "NET", "NET"});
  ASSERT_NE(table, nullptr);
  FORMULANAMECHANGED(context_, "NET", "NETTO");
  std::vector<std::string> headings;
  for (int i = 0; i < 3; ++i) {
    auto heading = reinterpret_cast<HWND>(SendMessage(table, kTableColumnWindow, i | 0x8000, 0));
    // A heading that is not found leaves an empty string, which fails the comparison below.
    char text[40] = "";
    if (heading) GetWindowText(heading, text, sizeof text);
    headings.push_back(text);
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"LASTNAME", "NETTO", "NET"})) << "the third is SALARY's";
  EXPECT_EQ(Strings(doc->columnTitles),
            (std::vector<std::string>{"LASTNAME", "LASTNAME", "NETTO()", "NETTO", "SALARY", "NET"}));
  doc->exprContext = nullptr;  // the fixture's document owns the context
  // The context outlives this window, so its user long goes back to the fixture's document before
  // the window closes.
  XEVSETUSERLONG(context_, reinterpret_cast<LPARAM>(doc_));
  SendMessage(window, KDM_CLOSE, 0, 0);
}

}  // namespace
