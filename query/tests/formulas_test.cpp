// Formulas of a query: the dialog lists of formulas, the checks before the evaluator
// deletes one, a rename carried into the column lists and headings, and the values the
// builder lists for a column.
#include "query/formulas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/db/tests/api_fixture.h"
#include "query/condition_list.h"
#include "query/conditions.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/tests/fake/fake_kernel.h"

std::vector<std::string> QryStrBlockStrings(HGLOBAL block);

namespace {

using qrytest::Kernel;

HGLOBAL Strings(std::initializer_list<const char*> items) {
  HGLOBAL b = QryStrBlockCreate();
  for (const char* s : items) b = QryStrBlockAppend(b, s);
  return b;
}

std::vector<std::string> ListRows(HWND list) {
  std::vector<std::string> rows;
  int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char b[200] = "";
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(b));
    rows.emplace_back(b);
  }
  return rows;
}

// A query with the columns EMP.SALARY, EMP.NAME, EMP.HIRED and the formulas NET
// (number), LABEL (text), TOTAL (an aggregate), the list DEPTS and the range BAND.
class Formulas : public ::testing::Test {
 protected:
  void SetUp() override {
    Kernel().Reset();
    context_ = XEVCREATEEC(nullptr, nullptr, FORMULANAMECHANGED, XEV_SERVER_SQLITE);
    ASSERT_TRUE(context_);
    XEVSETUSERLONG(context_, reinterpret_cast<LPARAM>(&doc_));
    XEVSETDELPERMISSIONCALLBACK(context_, QUERYCANDELETEEXP);
    struct { const char* name; WORD type; } columns[] = {
        {"EMP.SALARY", XEV_NUMBER}, {"EMP.NAME", XEV_TEXT}, {"EMP.HIRED", XEV_DATE}};
    for (auto& c : columns) {
      EXPRITEM item{};
      item.kind = XEV_NAMEDITEM;
      item.type = c.type;
      strcpy(item.name, c.name);
      ASSERT_TRUE(XEVADDEXPRESSIONITEM(context_, &item));
    }
    EXPRITEM sum{};
    sum.kind = XEV_FUNCTION;
    strcpy(sum.name, "SUM");
    sum.argCount = 1;
    sum.args[0].kind = XEV_ARG_AGGREGATE;
    ASSERT_TRUE(XEVADDEXPRESSIONITEM(context_, &sum));
    net_ = Parse("EMP.SALARY * 2", "NET");
    label_ = Parse("EMP.NAME || '!'", "LABEL");
    total_ = Parse("SUM(EMP.SALARY)", "TOTAL");
    depts_ = Parse("10, 20");
    band_ = Parse("NET() AND 5000");
    doc_.exprContext = context_;
  }
  void TearDown() override {
    for (Handle16<HGLOBAL>* h : {&doc_.selectedColumns, &doc_.sortList, &doc_.groupColumns, &doc_.columnTitles})
      if (*h) GlobalFree(*h);
    for (Handle16<HGLOBAL>* h : {&doc_.whereConditions, &doc_.havingConditions})
      if (*h) QryCondArrayFree(*h);
    QryCondEndList(nullptr);
    XEVDESTROYEC(context_);
    doc_ = {};
  }
  HEXPR Parse(const char* text, const char* name = nullptr) {
    EXPRERROR error{};
    HEXPR e = XEVPARSESTRING(context_, text, name ? name : nullptr, &error, nullptr);
    EXPECT_TRUE(e) << text << ": " << error.message;
    return e;
  }
  // A condition list of one condition: left formula, or left column with a right
  // expression operand of the given kind.
  HGLOBAL Condition(HEXPR left, WORD rightKind, HEXPR right, const char* op = "=") {
    HGLOBAL list = QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, 0));
    strcpy(c->op, op);
    if (left) {
      c->leftKind = QOPND_FORMULA;
      c->leftOperand = HandleToWord(left);
    } else {
      c->leftKind = QOPND_COLUMN;
      strcpy(c->leftTable, "EMP");
      c->leftOperand = QryCondTextCreate("SALARY");
    }
    c->rightKind = rightKind;
    c->rightOperand = rightKind == QOPND_VALUE ? QryCondTextCreate("1") : HandleToWord(right);
    QryArrayUnlock(list);
    return list;
  }

  HEXPRCTX context_ = nullptr;
  HEXPR net_ = nullptr, label_ = nullptr, total_ = nullptr, depts_ = nullptr, band_ = nullptr;
  QueryDocument doc_{};
};

TEST_F(Formulas, DialogListsShowNamedFormulasOnly) {
  HWND dialog = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | LBS_NOTIFY, 0, 0, 100, 100, dialog,
                           reinterpret_cast<HMENU>(uintptr_t(70)), nullptr, nullptr);
  ASSERT_TRUE(list);
  // Ordinal 0 is NET, a number: its type is the answer.
  EXPECT_EQ(QryListFormulas(dialog, &doc_, 70, FALSE), XEV_NUMBER);
  EXPECT_EQ(ListRows(list), (std::vector<std::string>{"NET()", "LABEL()"}));
  QryListFormulas(dialog, &doc_, 70, TRUE);
  EXPECT_EQ(ListRows(list), (std::vector<std::string>{"NET()", "LABEL()", "TOTAL()"}));

  struct { int leftType; std::vector<std::string> rows; } fitting[] = {
      {3, {"NET()"}}, {4, {"LABEL()"}}, {DBTYPE_DATE, {}}, {6, {}}};
  for (auto& f : fitting) {
    QryListFittingFormulas(dialog, &doc_, 70, FALSE, f.leftType);
    EXPECT_EQ(ListRows(list), f.rows) << "left type " << f.leftType;
  }
  EXPECT_EQ(QryListFittingFormulas(dialog, &doc_, 70, FALSE, 4), -1);  // NET was not listed

  QryListFormulas(dialog, &doc_, 70, FALSE);
  EXPECT_EQ(QrySelectedFormula(dialog, 70, context_), nullptr);
  EXPECT_EQ(QrySelectFormula(dialog, 70, context_, label_), 1);
  EXPECT_EQ(QrySelectedFormula(dialog, 70, context_), label_);
  EXPECT_EQ(QrySelectFormula(dialog, 70, context_, total_), -1);  // not listed
  EXPECT_EQ(QrySelectFormula(dialog, 70, context_, depts_), -1);  // no name
  EXPECT_EQ(QryFormulaFromRowText(context_, "NET()"), net_);
  EXPECT_EQ(QryFormulaFromRowText(context_, "()"), nullptr);
  DestroyWindow(dialog);
}

TEST_F(Formulas, DeletionRefusedForEveryUseWithOneMessageEach) {
  struct Case {
    const char* what;
    std::function<void()> use;
    std::vector<int> messages;
  };
  Case cases[] = {
      {"unused", [] {}, {}},
      {"selected and sorted",
       [&] {
         doc_.selectedColumns = Strings({"EMP.NAME", "NET()"});
         doc_.sortList = Strings({"NET()", "DESC"});
       },
       {IDS_QRY_FORMULASELECTED, IDS_QRY_FORMULASORTED}},
      {"grouped", [&] { doc_.groupColumns = Strings({"NET()"}); }, {IDS_QRY_FORMULAGROUPED}},
      {"left operand of a row condition", [&] { doc_.whereConditions = Condition(net_, QOPND_VALUE, nullptr); },
       {IDS_QRY_FORMULAINCONDITION}},
      {"only inside a range a condition uses",
       [&] { doc_.whereConditions = Condition(nullptr, QOPND_RANGE, band_, "BETWEEN"); },
       {IDS_QRY_FORMULAINCONDITION}},
      {"row and group conditions",
       [&] {
         doc_.whereConditions = Condition(nullptr, QOPND_FORMULA, net_);
         doc_.havingConditions = Condition(net_, QOPND_VALUE, nullptr);
       },
       {IDS_QRY_FORMULAINCONDITION, IDS_QRY_FORMULAINCONDITION}},
      {"working list of the open conditions dialog",
       [&] {
         QryCondDialogState* s = QryCondBeginList(nullptr, &doc_, nullptr);
         ASSERT_TRUE(s);
         s->conditions = Condition(nullptr, QOPND_FORMULA, net_);
       },
       {IDS_QRY_FORMULAINCONDITION}},
      // "IS NULL" takes no right operand, whatever the record holds there.
      {"right operand of IS NULL", [&] { doc_.whereConditions = Condition(nullptr, QOPND_FORMULA, net_, "IS NULL"); },
       {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.use();
    BOOL allowed = QUERYCANDELETEEXP(context_, net_, nullptr);
    EXPECT_EQ(allowed, c.messages.empty());
    EXPECT_EQ(Kernel().BoxIds(), c.messages);
    for (const auto& m : Kernel().messages) {
      EXPECT_EQ(m.captionId, IDS_QRY_ERRORCAPTION);
      EXPECT_TRUE(m.style & MB_ICONSTOP);
    }
  }
}

// A result table as far as a rename sees it: heading windows in display order.
LRESULT CALLBACK HeadingsProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == TBLM_GETCOLUMNCOUNT) return 2;
  if (m == TBLM_GETCOLUMNATPOS) return w < 2 ? LRESULT(1 - w) : -1;  // shown in reverse order
  if (m == TBLM_GETCOLUMNWINDOW && (w & 0x8000)) return reinterpret_cast<LRESULT>(GetDlgItem(h, int(w & 0x7FFF) + 1));
  return DefWindowProc(h, m, w, l);
}

TEST_F(Formulas, RenameFollowsIntoColumnListsTitlesAndHeadings) {
  WNDCLASS wc{};
  wc.lpfnWndProc = HeadingsProc;
  wc.lpszClassName = "QryRenameTable";
  RegisterClass(&wc);
  WNDCLASS qc{};
  qc.lpfnWndProc = DefWindowProc;
  qc.cbWndExtra = QRY_WNDEXTRA;
  qc.lpszClassName = "QryRenameWindow";
  RegisterClass(&qc);
  HWND window = CreateWindow("QryRenameWindow", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
  HWND table = CreateWindow("QryRenameTable", "", WS_CHILD, 0, 0, 300, 100, window, nullptr, nullptr, nullptr);
  HWND headings[2];
  const char* texts[] = {"EMP.NAME", "NET"};
  for (int i = 0; i < 2; ++i)
    headings[i] = CreateWindow("STATIC", texts[i], WS_CHILD, 0, 0, 10, 10, table,
                               reinterpret_cast<HMENU>(uintptr_t(i + 1)), nullptr, nullptr);
  SetWindowWord(window, QRY_WW_TABLE, HandleToWord(table));
  doc_.window = window;
  doc_.selectedColumns = Strings({"EMP.NAME", "NET()", "NETX()"});
  doc_.sortList = Strings({"NET()", "ASC"});
  doc_.groupColumns = Strings({"NET()"});
  doc_.columnTitles = Strings({"NET()", "NET"});
  doc_.whereConditions = Condition(net_, QOPND_VALUE, nullptr);

  ASSERT_TRUE(XEVRENAMEEXPRESSIONITEM(context_, XEV_NAMEDEXPR, "NET", "NETTO"));
  EXPECT_EQ(QryStrBlockStrings(doc_.selectedColumns), (std::vector<std::string>{"EMP.NAME", "NETTO()", "NETX()"}));
  EXPECT_EQ(QryStrBlockStrings(doc_.sortList), (std::vector<std::string>{"NETTO()", "ASC"}));
  EXPECT_EQ(QryStrBlockStrings(doc_.groupColumns), (std::vector<std::string>{"NETTO()"}));
  EXPECT_EQ(QryStrBlockStrings(doc_.columnTitles), (std::vector<std::string>{"NETTO()", "NETTO"}));
  char text[40];
  GetWindowText(headings[1], text, sizeof text);
  EXPECT_STREQ(text, "NETTO");
  GetWindowText(headings[0], text, sizeof text);
  EXPECT_STREQ(text, "EMP.NAME");
  // The condition holds the expression, which now bears the new name.
  auto* c = static_cast<QueryCondition*>(QryArrayLock(doc_.whereConditions, 0));
  EXPECT_EQ(c->leftOperand, HandleToWord(net_));
  QryArrayUnlock(doc_.whereConditions);
  EXPECT_EQ(QryExpressionName(context_, net_), "NETTO");
  DestroyWindow(window);
}

// The values the builder lists for a column, on the test database of each engine.
class ColumnValues : public orvek_test::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    saved_ = qryModule.prefs;
    context_ = XEVCREATEEC(nullptr, nullptr, nullptr, XEV_SERVER_SQLITE);
    XEVSETUSERLONG(context_, reinterpret_cast<LPARAM>(&doc_));
    doc_.connectionCursor = a_;
    doc_.serverType = WORD(DBCNSERVERTYPEFROMCURSOR(a_));
    doc_.exprContext = context_;
    strcpy(doc_.user, pg() ? "postgres" : "SYSADM");
    list_ = CreateWindow("LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale"));
  }
  void TearDown() override {
    qryModule.prefs = saved_;
    DestroyWindow(list_);
    if (doc_.tables) GlobalFree(doc_.tables);
    QryDocumentFields fields(&doc_);
    QryFreeTableColumns(fields.fields());
    XEVDESTROYEC(context_);
    ApiTest::TearDown();
  }
  void Tables(std::initializer_list<const char*> names) {
    HGLOBAL b = QryStrBlockCreate();
    for (const char* n : names) b = QryStrBlockAppend(b, N(n).c_str());
    doc_.tables = b;
  }
  std::string N(std::string name) const {
    if (pg())
      for (char& c : name) c = char(tolower(static_cast<unsigned char>(c)));
    return name;
  }
  QryPreferences saved_{};
  HEXPRCTX context_ = nullptr;
  QueryDocument doc_{};
  HWND list_ = nullptr;
};

TEST_P(ColumnValues, SettingsTableAndAmbiguousColumns) {
  struct Case {
    const char* what;
    std::vector<const char*> tables;
    const char* column;
    BOOL initial;
    int maxValues, maxPushValues;
    BOOL result;
    WORD out;
    std::vector<std::string> rows;
  };
  Case cases[] = {
      {"initial call uses the initial settings", {"EMP", "DEPT"}, "DEPT.NAME", TRUE, 2, -1, 1, 1, {"Empty", "Sales"}},
      {"a later call uses the push settings", {"EMP", "DEPT"}, "DEPT.NAME", FALSE, 2, -1, 1, 0,
       {"Empty", "Sales", "Stock"}},
      {"no initial values: push settings", {"DEPT"}, "NAME", TRUE, 0, -1, 1, 0, {"Empty", "Sales", "Stock"}},
      {"a maximum of 0 empties the list", {"DEPT"}, "NAME", FALSE, 5, 0, 1, 0, {}},
      {"a bare name in one table only", {"EMP", "DEPT"}, "EMPNO", FALSE, 0, -1, 1, 0, {"1", "2", "3", "4"}},
      {"a bare name in both tables", {"EMP", "DEPT"}, "NAME", FALSE, 0, -1, 0, 0, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (doc_.tables) GlobalFree(doc_.tables);
    {
      QryDocumentFields fields(&doc_);
      QryFreeTableColumns(fields.fields());
    }
    HGLOBAL b = QryStrBlockCreate();
    for (const char* n : c.tables) b = QryStrBlockAppend(b, N(n).c_str());
    doc_.tables = b;
    qryModule.prefs.maxValues = c.maxValues;
    qryModule.prefs.uniqueValues = 1;
    qryModule.prefs.maxPushValues = c.maxPushValues;
    qryModule.prefs.uniquePushValues = 1;
    WORD out = 7;
    EXPECT_EQ(LISTSUPPLYCOLUMNVALUES(context_, N(c.column).c_str(), list_, c.initial, &out), c.result);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(ListRows(list_), c.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(Both, ColumnValues,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
