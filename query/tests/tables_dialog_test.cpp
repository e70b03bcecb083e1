// Choosing the tables of a query: the tables dialog driven as a user would, a changed
// choice carried into joins, lists, conditions and formulas, and a new query chosen,
// saved, closed and opened again on DEMO.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation_dialog.h"
#include "query/conditions.h"
#include "query/join_keys.h"
#include "query/qry_file_document.h"
#include "query/qry_resource.h"
#include "query/select_gen.h"
#include "query/table_selection.h"
#include "query/tables_dialog.h"
#include "query/tests/qry_fixture.h"

using namespace qrytest;
namespace automation = win::automation;

namespace {

// Reads strings up to the first empty one or the end of the block, whichever comes first, since
// GlobalSize may exceed what was asked for. For "A\0BC\0\0" it reads at 0 and 2 and stops at 5. A
// null block gives an empty list, and the block stays the caller's.
std::vector<std::string> Strings(HGLOBAL block) {
  std::vector<std::string> out;
  if (!block) return out;
  const char* p = static_cast<const char*>(GlobalLock(block));
  DWORD size = GlobalSize(block);
  for (DWORD at = 0; at < size && p[at];) {
    out.emplace_back(p + at);
    at += static_cast<DWORD>(out.back().size() + 1);
  }
  GlobalUnlock(block);
  return out;
}
// The caller owns the block. Each append may hand back a different handle, so only the last one is
// kept.
HGLOBAL StrBlock(std::initializer_list<const char*> items) {
  HGLOBAL b = QryStrBlockCreate();
  for (const char* s : items) b = QryStrBlockAppend(b, s);
  return b;
}
std::vector<std::string> Rows(HWND dialog, int id) {
  std::vector<std::string> rows;
  int n = static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[200] = "";
    SendDlgItemMessage(dialog, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }

// Appends an equality condition between a column and a value. The first call creates an array of
// one record and fills index 0; later calls insert at the end and fill the index equal to the old
// count. The list is assigned last because the insertion may change the handle.
void AddCondition(Handle16<HGLOBAL>& list, const char* table, const char* column, const char* value) {
  HGLOBAL l = list;
  // The count is read from the high word here, while QryArrayCreate below takes it in the low
  // word.
  int n = l ? HIWORD(QryArrayGetDims(l)) : 0;
  l = l ? QryArrayInsert(l, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
  auto* c = static_cast<QueryCondition*>(QryArrayLock(l, n));
  c->leftKind = QOPND_COLUMN;
  c->rightKind = QOPND_VALUE;
  c->valueType = 4;
  std::strcpy(c->leftTable, table);
  std::strcpy(c->op, "=");
  c->leftOperand = QryCondTextCreate(column);
  c->rightOperand = QryCondTextCreate(value);
  QryArrayUnlock(l);
  list = l;
}
// Lists the left table of each condition in order, which is enough to tell which conditions
// survived. Each record is unlocked before the next one is locked, and a null list gives no names.
std::vector<std::string> ConditionTables(HGLOBAL list) {
  std::vector<std::string> out;
  for (int i = 0, n = list ? HIWORD(QryArrayGetDims(list)) : 0; i < n; ++i) {
    out.push_back(static_cast<QueryCondition*>(QryArrayLock(list, i))->leftTable);
    QryArrayUnlock(list);
  }
  return out;
}
// Looks for a named item without regard to case. The callback can't capture, so name and result
// travel through the user pointer; `found` is only ever set, so later items don't undo a match.
bool HasItem(HEXPRCTX context, const char* name) {
  struct Find {
    const char* name;
    bool found = false;
  } find{name};
  XEVENUMEXPITEMS(
      context, XEV_NAMEDITEM,
      [](HEXPRCTX, LPCSTR item, LPVOID user) -> BOOL {
        auto* f = static_cast<Find*>(user);
        if (lstrcmpi(item, f->name) == 0) f->found = true;
        return TRUE;
      },
      &find);
  return find.found;
}
std::string ExprText(HEXPRCTX context, HEXPR e) {
  char text[200] = "";
  XEVGETEXPRESSIONTEXT(context, e, sizeof text, text);
  return text;
}

// Tests queue their dialog answers first and then call the code that opens the dialog, so the
// checks inside an answer run in the middle of that call.
class TablesDialog : public QueryModule {
 protected:
  void SetUp() override {
    QueryModule::SetUp();
    ASSERT_TRUE(appkrn::RegisterKernelClasses());  // the column information window
  }
  void TearDown() override {
    // Answers left over from a test that stopped early must not reach the dialogs of the next one.
    automation::ClearAnswers();
    QueryModule::TearDown();
  }
  // Starts as a simple query, so the dialog opens with the normal type checked. The test sets the
  // tables itself and releases the document with QryFreeDocument.
  QueryDocument* Demo() {
    QueryDocument* doc = DemoRecord();
    WORD serverType = 0;
    DBSGETINFO(client_, doc->connectionCursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
    doc->serverType = serverType;
    doc->simpleQueries = 1;
    return doc;
  }
  // Chooses the tables in the dialog (after `extra` has had its say) and presses OK.
  void Choose(std::vector<std::string> tables, std::function<void(HWND)> extra = nullptr, bool summarising = false) {
    // Captures by copy, because the dialog opens only after Choose has returned and its arguments
    // are gone.
    automation::AnswerDialog("QueryData", [=](HWND dialog) {
      if (extra) extra(dialog);
      for (const auto& t : tables) {
        EXPECT_TRUE(automation::PickRow(dialog, QRY_IDC_TABLES_OFFER, t)) << t;
        automation::PressButton(dialog, QRY_IDC_TABLES_ADD);
      }
      if (summarising) automation::PressButton(dialog, QRY_IDC_TABLES_SUMMARY);
      automation::PressButton(dialog, IDOK);
    });
  }
  // Set the tables and the query type before calling this: the items come from the document's
  // fields, and simpleQueries == 0 is passed on as a flag. The context is stored in the document,
  // where Formula finds it.
  HEXPRCTX ContextWithItems(QueryDocument* doc) {
    QryDocumentFields fields(doc);
    HEXPRCTX context = QryCreateExprContext(client_, fields.fields(), doc->simpleQueries == 0, true);
    doc->exprContext = context;
    return context;
  }
  // Needs the context from ContextWithItems. A parse error is reported with its message and the
  // test goes on with a null handle.
  HEXPR Formula(QueryDocument* doc, const char* text, const char* name) {
    EXPRERROR error{};
    HEXPR e = XEVPARSESTRING(doc->exprContext, text, name, &error, nullptr);
    EXPECT_NE(e, nullptr) << text << ": " << error.message;
    return e;
  }
};

TEST_F(TablesDialog, ButtonsFollowTheChosenListAndOkHandsBackTheTables) {
  QueryDocument* doc = Demo();
  automation::AnswerDialog("QueryData", [](HWND dialog) {
    // With nothing chosen there is nothing to accept or remove, so all three buttons start
    // disabled.
    for (int id : {IDOK, QRY_IDC_TABLES_REMOVE, QRY_IDC_TABLES_REMOVEALL}) EXPECT_FALSE(Enabled(dialog, id)) << id;
    EXPECT_TRUE(IsDlgButtonChecked(dialog, QRY_IDC_TABLES_NORMAL));
    EXPECT_TRUE(automation::PickRow(dialog, QRY_IDC_TABLES_OFFER, "EMPLOYEES"));
    automation::PressButton(dialog, QRY_IDC_TABLES_ADD);
    for (int id : {IDOK, QRY_IDC_TABLES_REMOVE, QRY_IDC_TABLES_REMOVEALL}) EXPECT_TRUE(Enabled(dialog, id)) << id;
    // With one table chosen, a selection in the chosen list leaves nothing to remove all of.
    automation::PickRowIndex(dialog, QRY_IDC_TABLES_CHOSEN, 0);
    EXPECT_FALSE(Enabled(dialog, QRY_IDC_TABLES_REMOVEALL));
    // A table added twice is only selected.
    automation::PressButton(dialog, QRY_IDC_TABLES_ADD);
    EXPECT_EQ(Rows(dialog, QRY_IDC_TABLES_CHOSEN), std::vector<std::string>{"EMPLOYEES"});
    EXPECT_TRUE(automation::PickRow(dialog, QRY_IDC_TABLES_OFFER, "DEPARTMENTS"));
    automation::PressButton(dialog, QRY_IDC_TABLES_ADD);
    // Row 1 is DEPARTMENTS: the table just added becomes the selected one.
    EXPECT_EQ(SendDlgItemMessage(dialog, QRY_IDC_TABLES_CHOSEN, LB_GETCURSEL, 0, 0), 1);
    automation::PressButton(dialog, QRY_IDC_TABLES_SUMMARY);
    automation::PressButton(dialog, IDOK);
  });
  int result = QryAskTables(client_, doc, SW_SHOW);
  ASSERT_GT(result, 0);
  // The block's handle comes back as a word inside the int, where 0 means no choice. The caller
  // owns the block and frees it.
  HGLOBAL tables = WordToHandle<HGLOBAL>(static_cast<WORD>(result));
  EXPECT_EQ(Strings(tables), (std::vector<std::string>{"EMPLOYEES", "DEPARTMENTS"}));
  // The summary button turned the type from 1 to 0, and the change also marks the document and its
  // result.
  EXPECT_EQ(doc->simpleQueries, 0);
  EXPECT_EQ(doc->modified, 1);
  EXPECT_EQ(doc->resultOutOfDate, 1);
  GlobalFree(tables);

  // Cancel, and remove all: nothing comes back, nothing changes.
  doc->modified = 0;
  automation::AnswerDialog("QueryData", [](HWND dialog) {
    automation::PressButton(dialog, QRY_IDC_TABLES_ADDALL);
    EXPECT_GT(Rows(dialog, QRY_IDC_TABLES_CHOSEN).size(), 5u);
    automation::PressButton(dialog, QRY_IDC_TABLES_REMOVEALL);
    EXPECT_TRUE(Rows(dialog, QRY_IDC_TABLES_CHOSEN).empty());
    EXPECT_FALSE(Enabled(dialog, IDOK));
    automation::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(QryAskTables(client_, doc, SW_SHOW), 0);
  EXPECT_EQ(doc->modified, 0);
  QryFreeDocument(nullptr, doc);
}

// The user's own prefix is dropped for display, and a lone EMPLOYEES would be unambiguous. Once
// SCOTT.EMPLOYEES stands beside it, the bare row must come back with its owner, or the two could
// not be told apart.
TEST_F(TablesDialog, OwnTablesShowBareAndASameNamedPairIsKeptApart) {
  QueryDocument* doc = Demo();
  std::string own = std::string(doc->user) + ".EMPLOYEES";
  doc->tables = StrBlock({own.c_str()});
  automation::AnswerDialog("QueryData", [](HWND dialog) {
    EXPECT_EQ(Rows(dialog, QRY_IDC_TABLES_CHOSEN), std::vector<std::string>{"EMPLOYEES"});
    // Another user's table of the same name, as the list would offer it.
    SendDlgItemMessage(dialog, QRY_IDC_TABLES_CHOSEN, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("SCOTT.EMPLOYEES"));
    automation::PressButton(dialog, IDOK);
  });
  int result = QryAskTables(client_, doc, SW_SHOW);
  ASSERT_GT(result, 0);
  HGLOBAL tables = WordToHandle<HGLOBAL>(static_cast<WORD>(result));
  EXPECT_EQ(Strings(tables), (std::vector<std::string>{own, "SCOTT.EMPLOYEES"}));
  GlobalFree(tables);
  QryFreeDocument(nullptr, doc);
}

TEST_F(TablesDialog, TheColumnWindowOpensClosesAndFollowsTheOfferedTable) {
  QueryDocument* doc = Demo();
  automation::AnswerDialog("QueryData", [](HWND dialog) {
    EXPECT_TRUE(automation::PickRow(dialog, QRY_IDC_TABLES_OFFER, "VISITS"));
    automation::PressButton(dialog, QRY_IDC_TABLES_COLUMNS);
    HWND info = automation::FindFirst({.text = std::string("Tabelle - VISITS")});
    EXPECT_NE(info, nullptr);
    // The dialog has to be closed before leaving the script; a plain return would leave it open
    // with no further input coming.
    if (!info) {
      automation::PressButton(dialog, IDCANCEL);
      return;
    }
    // The message goes to the window itself, which answers with one row per column of VISITS.
    EXPECT_EQ(SendMessage(info, LB_GETCOUNT, 0, 0), 3);
    // A longer name leaves the prefix out of the caption.
    EXPECT_TRUE(automation::PickRow(dialog, QRY_IDC_TABLES_OFFER, "ORDERLINES"));
    char caption[64];
    GetWindowText(info, caption, sizeof caption);
    // The handle is still the one found for VISITS, so the window was refilled and retitled, not
    // replaced.
    EXPECT_STREQ(caption, "ORDERLINES");
    // The button is a toggle: pressed while the window is open, it closes it.
    automation::PressButton(dialog, QRY_IDC_TABLES_COLUMNS);
    EXPECT_FALSE(IsWindow(info));
    // Opened again and closed by itself: the dialog lets go of it.
    automation::PressButton(dialog, QRY_IDC_TABLES_COLUMNS);
    info = automation::FindFirst({.text = std::string("ORDERLINES")});
    EXPECT_NE(info, nullptr);
    if (info) SendMessage(info, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(info));
    automation::PressButton(dialog, QRY_IDC_TABLES_COLUMNS);
    // One press must be enough here. If the dialog still held the closed window, this press would
    // go into closing it and none would be found.
    EXPECT_NE(automation::FindFirst({.text = std::string("ORDERLINES")}), nullptr);
    // The column window is left open on purpose, for the check after the dialog has returned.
    automation::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(QryAskTables(client_, doc, SW_SHOW), 0);
  EXPECT_EQ(automation::FindFirst({.text = std::string("ORDERLINES")}), nullptr) << "closes with the dialog";
  QryFreeDocument(nullptr, doc);
}

// DEPTNO is in both tables, so it is written with its table while both are chosen and bare when
// one is left. Removing DEPARTMENTS therefore both deletes what depends on it and renames what
// stays.
TEST_F(TablesDialog, RemovingATableTakesItsJoinsConditionsSortAndFormulasAlong) {
  QueryDocument* doc = Demo();
  doc->tables = StrBlock({"EMPLOYEES", "DEPARTMENTS"});
  HEXPRCTX context = ContextWithItems(doc);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(HasItem(context, "EMPLOYEES.DEPTNO"));
  HEXPR kept = Formula(doc, "SALARY * 2", "DOUBLEPAY");
  // NAME comes from DEPARTMENTS, so this formula goes with the table. BUILT names no column but
  // calls DEPTNAME, so it has to go as well; DOUBLEPAY and NEXTDEPT use only EMPLOYEES and stay.
  Formula(doc, "NAME || '!'", "DEPTNAME");
  Formula(doc, "DEPTNAME() || '?'", "BUILT");
  HEXPR onDeptno = Formula(doc, "EMPLOYEES.DEPTNO + 1", "NEXTDEPT");
  HGLOBAL joins = QryArrayCreate(MAKELONG(1, sizeof(JoinKeyRecord)));
  auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, 0));
  std::strcpy(j->leftTable, "EMPLOYEES");
  std::strcpy(j->rightTable, "DEPARTMENTS");
  QryArrayUnlock(joins);
  doc->joinRecords = joins;
  AddCondition(doc->whereConditions, "EMPLOYEES", "LASTNAME", "Ada");
  // Stands between two conditions that stay, so its removal also shifts the last one from index 2
  // to 1.
  AddCondition(doc->whereConditions, "DEPARTMENTS", "NAME", "Sales");
  AddCondition(doc->whereConditions, "EMPLOYEES", "FIRSTNAME", "Bo");
  // The group spans conditions 0 and 1. When condition 1 goes, only one member is left and the
  // group is dissolved.
  HGLOBAL groups = QryArrayCreate(MAKELONG(1, sizeof(ConditionGroup)));
  *static_cast<ConditionGroup*>(QryArrayLock(groups, 0)) = {0, 1};
  QryArrayUnlock(groups);
  doc->whereGroups = groups;
  // One entry for each case: a column that stays as it is, one that loses its prefix, a formula
  // that goes and one that stays.
  doc->selectedColumns = StrBlock({"LASTNAME", "EMPLOYEES.DEPTNO", "BUILT()", "DOUBLEPAY()"});
  // Items come in pairs of column and direction. NAME must take its "ASC" along, or the rest of
  // the list would be read out of step.
  doc->sortList = StrBlock({"NAME", "ASC", "EMPLOYEES.DEPTNO", "DESC"});

  automation::AnswerDialog("QueryData", [](HWND dialog) {
    automation::PickRow(dialog, QRY_IDC_TABLES_CHOSEN, "DEPARTMENTS");
    automation::PressButton(dialog, QRY_IDC_TABLES_REMOVE);
    automation::PressButton(dialog, IDOK);
  });
  ASSERT_TRUE(QryChangeTables(client_, doc));
  EXPECT_EQ(Strings(doc->tables), std::vector<std::string>{"EMPLOYEES"});
  EXPECT_EQ(static_cast<HGLOBAL>(doc->joinRecords), nullptr);
  EXPECT_EQ(ConditionTables(doc->whereConditions), (std::vector<std::string>{"EMPLOYEES", "EMPLOYEES"}));
  EXPECT_EQ(static_cast<HGLOBAL>(doc->whereGroups), nullptr) << "a group of one condition goes";
  EXPECT_EQ(Strings(doc->selectedColumns), (std::vector<std::string>{"LASTNAME", "DEPTNO", "DOUBLEPAY()"}));
  EXPECT_EQ(Strings(doc->sortList), (std::vector<std::string>{"DEPTNO", "DESC"}));
  EXPECT_EQ(XEVHEXPFROMNAME(context, "DEPTNAME"), nullptr);
  EXPECT_EQ(XEVHEXPFROMNAME(context, "BUILT"), nullptr);
  // The surviving formulas keep their handles, so anything holding one remains valid.
  EXPECT_EQ(XEVHEXPFROMNAME(context, "DOUBLEPAY"), kept);
  EXPECT_EQ(XEVHEXPFROMNAME(context, "NEXTDEPT"), onDeptno);
  EXPECT_TRUE(HasItem(context, "DEPTNO"));
  EXPECT_FALSE(HasItem(context, "EMPLOYEES.DEPTNO"));
  EXPECT_FALSE(HasItem(context, "NAME"));
  // Same handle, new text: the formula was "EMPLOYEES.DEPTNO + 1" before the table went.
  EXPECT_EQ(ExprText(context, onDeptno), "DEPTNO + 1");

  // Adding it again qualifies the shared column once more, in the lists and the items;
  // two tables without a join are offered the join key dialog.
  bool joinsOffered = false;
  automation::AnswerDialog("JoinKey", [&joinsOffered](HWND dialog) {
    joinsOffered = true;
    automation::PressButton(dialog, IDCANCEL);
  });
  // EMPLOYEES is already in the chosen list from the document, so only the second table has to be
  // added.
  Choose({"DEPARTMENTS"});
  ASSERT_TRUE(QryChangeTables(client_, doc));
  EXPECT_TRUE(joinsOffered);
  EXPECT_EQ(Strings(doc->tables), (std::vector<std::string>{"EMPLOYEES", "DEPARTMENTS"}));
  // The prefix returns to DEPTNO, but BUILT() does not come back: what was removed with the table
  // is not restored.
  EXPECT_EQ(Strings(doc->selectedColumns), (std::vector<std::string>{"LASTNAME", "EMPLOYEES.DEPTNO", "DOUBLEPAY()"}));
  EXPECT_TRUE(HasItem(context, "EMPLOYEES.DEPTNO"));
  EXPECT_TRUE(HasItem(context, "DEPARTMENTS.DEPTNO"));
  EXPECT_TRUE(HasItem(context, "NAME"));
  EXPECT_EQ(ExprText(context, onDeptno), "EMPLOYEES.DEPTNO + 1");
  QryFreeDocument(nullptr, doc);
}

// Turning the type to simple removes what needs grouping: the group columns, the conditions on
// groups and each formula with an aggregate. RAISED has none and shows that ordinary formulas are
// left alone.
TEST_F(TablesDialog, ASummarisingQueryTurnedSimpleLosesGroupingAndAggregates) {
  QueryDocument* doc = Demo();
  doc->simpleQueries = 0;
  doc->tables = StrBlock({"EMPLOYEES"});
  HEXPRCTX context = ContextWithItems(doc);
  ASSERT_NE(context, nullptr);
  HEXPR total = Formula(doc, "SUM(SALARY)", "TOTAL");
  HEXPR plain = Formula(doc, "SALARY + 1", "RAISED");
  doc->groupColumns = StrBlock({"DEPTNO"});
  doc->selectedColumns = StrBlock({"DEPTNO", "TOTAL()"});
  AddCondition(doc->havingConditions, "EMPLOYEES", "DEPTNO", "10");
  automation::AnswerDialog("QueryData", [](HWND dialog) {
    EXPECT_TRUE(IsDlgButtonChecked(dialog, QRY_IDC_TABLES_SUMMARY));
    automation::PressButton(dialog, QRY_IDC_TABLES_NORMAL);
    automation::PressButton(dialog, IDOK);
  });
  ASSERT_TRUE(QryChangeTables(client_, doc));
  EXPECT_EQ(doc->simpleQueries, 1);
  EXPECT_EQ(static_cast<HGLOBAL>(doc->groupColumns), nullptr);
  EXPECT_EQ(static_cast<HGLOBAL>(doc->havingConditions), nullptr);
  // TOTAL() leaves the list together with its formula, while DEPTNO stays as a plain column
  // although its grouping is gone.
  EXPECT_EQ(Strings(doc->selectedColumns), std::vector<std::string>{"DEPTNO"});
  EXPECT_EQ(XEVHEXPFROMNAME(context, "TOTAL"), nullptr);
  EXPECT_EQ(XEVHEXPFROMNAME(context, "RAISED"), plain);
  EXPRERROR error{};
  // Parsing afresh shows that the context itself now refuses SUM, beyond the loss of the one
  // formula that used it.
  EXPECT_EQ(XEVPARSESTRING(context, "SUM(SALARY)", nullptr, &error, nullptr), nullptr);

  // And back: the aggregate functions return.
  automation::AnswerDialog("QueryData", [](HWND dialog) {
    automation::PressButton(dialog, QRY_IDC_TABLES_SUMMARY);
    automation::PressButton(dialog, IDOK);
  });
  ASSERT_TRUE(QryChangeTables(client_, doc));
  EXPECT_EQ(doc->simpleQueries, 0);
  // The same context accepts SUM again, so changing the type adjusts it in place.
  total = XEVPARSESTRING(context, "SUM(SALARY)", nullptr, &error, nullptr);
  EXPECT_NE(total, nullptr) << error.message;
  QryFreeDocument(nullptr, doc);
}

TEST_F(TablesDialog, TheGroupingCommandComesAndGoesWithTheQueryType) {
  if (!frame_) GTEST_SKIP() << "needs the window layer's MDI frame";
  // The frame's menu as the kernel builds it: the query popup is the fourth.
  HMENU menu = CreateMenu();
  // Each popup gets eight fillers at positions 0 to 7, the fourth with the ids 301 to 308. The
  // grouping command follows at position 8, which the checks below rely on.
  for (int i = 0; i < 4; ++i) {
    HMENU popup = CreatePopupMenu();
    for (int k = 0; k < 8; ++k) AppendMenu(popup, MF_STRING, 100 * i + k + 1, "x");
    if (i == 3) AppendMenu(popup, MF_STRING, IDM_QRY_GROUPING, "&Zusammengefasste Daten...");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "p");
  }
  SetMenu(frame_, menu);
  HWND window = NewWindow();
  ASSERT_NE(window, nullptr);
  QueryDocument* doc = QryDocumentOf(window);
  WORD serverType = 0;
  DBSGETINFO(client_, doc->connectionCursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
  doc->serverType = serverType;
  doc->tables = StrBlock({"EMPLOYEES"});
  // Starts as a summarising query to match the menu, so the first press is a real change of type.
  doc->simpleQueries = 0;
  HMENU popup = GetSubMenu(menu, 3);
  // Queues one answer for the next dialog, so it has to be called before each QryChangeTables.
  auto press = [](int id) {
    automation::AnswerDialog("QueryData", [id](HWND dialog) {
      automation::PressButton(dialog, id);
      automation::PressButton(dialog, IDOK);
    });
  };
  press(QRY_IDC_TABLES_NORMAL);
  ASSERT_TRUE(QryChangeTables(window, doc));
  // GetMenuState gives -1 for an id the menu doesn't contain: the command is removed, not greyed.
  EXPECT_EQ(GetMenuState(popup, IDM_QRY_GROUPING, MF_BYCOMMAND), static_cast<UINT>(-1));
  press(QRY_IDC_TABLES_SUMMARY);
  ASSERT_TRUE(QryChangeTables(window, doc));
  // Position 8 again, after the eight fillers, so the command returns to its old place with its
  // old text.
  EXPECT_EQ(GetMenuItemID(popup, 8), static_cast<UINT>(IDM_QRY_GROUPING));
  char text[64] = "";
  GetMenuString(popup, 8, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Zusammengefasste Daten...");
  SendMessage(window, KDM_CLOSE, 0, 0);
  // The menu is taken off the frame before it is destroyed, or the frame would keep a dead handle.
  // DestroyMenu takes the attached popups along.
  SetMenu(frame_, nullptr);
  DestroyMenu(menu);
}

TEST_F(TablesDialog, ANewQueryChosenSavedClosedAndOpenedGivesTheSameQueryAndRows) {
  DocOpenInfo open = {};
  lstrcpyn(open.database, "DEMO", sizeof open.database);
  ASSERT_TRUE(DBCNGETUSERANDPASSWORD("DEMO", open.user, open.password));
  // KRNCREATEDOC opens the dialogs while it runs, so the answers for tables, joins and statistics
  // are all queued before it is called.
  Choose({"EMPLOYEES", "DEPARTMENTS"});
  // The join key dialog follows the choice of two tables; the user takes what it proposes.
  bool joinsOffered = false;
  automation::AnswerDialog("JoinKey", [&joinsOffered](HWND dialog) {
    joinsOffered = true;
    automation::PressButton(dialog, IDOK);
  });
  // The statistics come before each first execution, new and reopened; the user executes.
  int estimated = 0;
  automation::AnswerDialog("QUERYESTIMATE", [&estimated](HWND dialog) {
    ++estimated;
    // The count of 2 below covers both documents, the new one and the one opened again.
    automation::PressButton(dialog, IDOK);
  }, 2);
  MDICREATESTRUCT mcs = {};
  HWND window = KRNCREATEDOC(client_, KRNCREATEDOC_NEW, &open, &mcs);
  ASSERT_NE(window, nullptr);
  QueryDocument* doc = QryDocumentOf(window);
  EXPECT_TRUE(joinsOffered);
  EXPECT_EQ(estimated, 1);
  EXPECT_EQ(Strings(doc->tables), (std::vector<std::string>{"EMPLOYEES", "DEPARTMENTS"}));
  ASSERT_NE(static_cast<HEXPRCTX>(doc->exprContext), nullptr);
  // The join made explicit, and a sort (the sort dialog is not part of this).
  if (HGLOBAL proposed = doc->joinRecords) QryArrayFree(proposed);
  // The proposed joins were freed just above because this assignment overwrites the only handle to
  // them.
  doc->joinRecords = EqualJoin("EMPLOYEES", "DEPTNO", "DEPARTMENTS", "DEPTNO");
  doc->sortList = StrBlock({"EMPNO", "ASC"});
  HGLOBAL select = QryBuildSelect(client_, doc, TRUE, TRUE, TRUE);
  ASSERT_NE(select, nullptr);
  // Copied out before the block is freed; this text is the reference for everything read back
  // later.
  std::string text = static_cast<const char*>(GlobalLock(select));
  GlobalUnlock(select);
  GlobalFree(select);
  std::vector<std::string> rows = SelectRows(doc->connectionCursor, text);
  EXPECT_FALSE(rows.empty());
  // A marker in place of the real statement. The opened query must show the generated text, which
  // it could not do if this "x" were simply carried through the file.
  doc->selectText = StrBlock({"x"});

  std::string path = TestTmp() + "/NEWQUERY.JQT";
  ASSERT_TRUE(QryWriteQueryFile(window, path.c_str()));
  // Closing the window ends the document's life as well, so `doc` must not be used from here on.
  SendMessage(window, KDM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindow(window));

  // Database, user and password are still in `open` from the first call; only the file name is
  // added.
  lstrcpyn(open.fileName, path.c_str(), sizeof open.fileName);
  HWND reopened = KRNCREATEDOC(client_, KRNCREATEDOC_OPEN, &open, &mcs);
  ASSERT_NE(reopened, nullptr);
  QueryDocument* back = QryDocumentOf(reopened);
  EXPECT_EQ(Strings(back->tables), (std::vector<std::string>{"EMPLOYEES", "DEPARTMENTS"}));
  EXPECT_EQ(Strings(back->sortList), (std::vector<std::string>{"EMPNO", "ASC"}));
  // The comparison finishes before the unlock, as the pointer holds only while the block is
  // locked.
  EXPECT_EQ(static_cast<const char*>(GlobalLock(back->selectText)), text);
  GlobalUnlock(back->selectText);
  // Building again from the lists read back tests the tables, join, columns and sort themselves,
  // not just the stored text.
  HGLOBAL again = QryBuildSelect(client_, back, TRUE, TRUE, TRUE);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(static_cast<const char*>(GlobalLock(again)), text);
  GlobalUnlock(again);
  EXPECT_EQ(SelectRows(back->connectionCursor, text), rows);
  GlobalFree(again);
  SendMessage(reopened, KDM_CLOSE, 0, 0);
}

}  // namespace
