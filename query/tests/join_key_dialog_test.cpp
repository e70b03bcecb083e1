// The join key dialog driven as a user drives it, on a query over the test database of
// each engine: what it proposes and shows, the joins it writes back on OK (and does not
// on Cancel), and the rows of the SELECT generated from them.
#include "query/join_key_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/win/automation_dialog.h"
#include "query/join_keys.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/select_gen.h"
#include "query/tests/fake/fake_kernel.h"
#include "query/tests/qry_fixture.h"
#include "query/tests/server_names.h"
#include "tests/support/api_fixture.h"

namespace {

namespace automation = win::automation;
using qrytest::Kernel;

// Each database test fills doc_ with tables, output columns and perhaps stored joins, then passes
// Run a script that works the open dialog's controls and closes it with OK or Cancel.
// DocumentJoins and SelectRows afterwards read back from doc_ what the dialog left there. The
// message boxes go through the fake kernel, so a script sets its answers before the step that
// asks, and BoxIds gives the questions in order. The two JoinKeyRules tests at the end need no
// database: they call the outer-join and column-matching rules directly on hand-made arrays and
// list boxes.
struct Join {
  const char *leftTable, *leftColumn, *op, *rightTable, *rightColumn;
  // The zeros let a braced list stop after rightColumn, which then means a join without outer
  // marks, followed by AND.
  WORD leftOuter = 0, rightOuter = 0, connector = 0;
};

// Fixture that owns the handles in doc_ for one test. Expected texts are written in upper case
// while the engines spell names differently, so names going in pass through N or Names and texts
// coming out pass through Upper.
class JoinKeyDialog : public qrytest::ServerNamesTest {
 protected:
  // Answers, dialogs and messages outlive a single test, so they are cleared here before a script
  // can meet leftovers. The document uses the fixture's cursor a_, which is why ApiTest::SetUp
  // comes first.
  void SetUp() override {
    ApiTest::SetUp();
    Kernel().Reset();
    automation::ClearAnswers();
    automation::ClearDialogs();
    doc_.connectionCursor = a_;
    doc_.serverType = WORD(DBCNSERVERTYPEFROMCURSOR(a_));
    strcpy(doc_.user, pg() ? "postgres" : "SYSADM");
    strcpy(doc_.database, "TESTDB");
  }
  void TearDown() override {
    // Plain global blocks are freed with GlobalFree, but the join records are a global array and
    // need QryArrayFree. The described column arrays go last, through a field view laid over doc_.
    // Everything happens before ApiTest::TearDown ends the connection.
    for (Handle16<HGLOBAL>* h : {&doc_.tables, &doc_.selectedColumns, &doc_.sortList, &doc_.effectiveSelectList})
      if (*h) GlobalFree(*h);
    if (doc_.joinRecords) QryArrayFree(doc_.joinRecords);
    QryDocumentFields fields(&doc_);
    QryFreeTableColumns(fields.fields());
    ApiTest::TearDown();
  }

  void Tables(std::initializer_list<const char*> t) { doc_.tables = Names(t); }
  // Gives the document joins as if they had been saved earlier. doc_ takes over the array and
  // TearDown frees it; a handle already in joinRecords is not released here, so call this once per
  // test.
  void StoredJoins(const std::vector<Join>& joins) {
    // The record count goes in the low word and the record size in the high word. QryArrayGetDims
    // gives the count back in its high word, as DocumentJoins reads it.
    HGLOBAL a = QryArrayCreate(MAKELONG(int(joins.size()), sizeof(JoinKeyRecord)));
    for (size_t i = 0; i < joins.size(); ++i) {
      auto* r = static_cast<JoinKeyRecord*>(QryArrayLock(a, int(i)));
      strcpy(r->leftTable, N(joins[i].leftTable).c_str());
      strcpy(r->leftColumn, N(joins[i].leftColumn).c_str());
      strcpy(r->op, joins[i].op);
      strcpy(r->rightTable, N(joins[i].rightTable).c_str());
      strcpy(r->rightColumn, N(joins[i].rightColumn).c_str());
      r->leftOuter = joins[i].leftOuter;
      r->rightOuter = joins[i].rightOuter;
      r->connector = joins[i].connector;
      QryArrayUnlock(a);
    }
    doc_.joinRecords = a;
  }
  // The document's joins as the text view writes them.
  std::vector<std::string> DocumentJoins() const {
    // A record's connector stands between it and the next record, so the last one's is left out of
    // the text: two joins with connectors 1 and 0 give "... OR" and a second line with no ending.
    std::vector<std::string> out;
    int n = doc_.joinRecords ? HIWORD(QryArrayGetDims(doc_.joinRecords)) : 0;
    for (int i = 0; i < n; ++i) {
      auto* r = static_cast<JoinKeyRecord*>(QryArrayLock(doc_.joinRecords, i));
      out.push_back(Upper(std::string(r->leftTable) + "." + r->leftColumn + (r->leftOuter ? "(+)" : "") + " " + r->op +
                          " " + r->rightTable + "." + r->rightColumn + (r->rightOuter ? "(+)" : "") +
                          (i + 1 < n ? (r->connector ? " OR" : " AND") : "")));
      QryArrayUnlock(doc_.joinRecords);
    }
    return out;
  }
  // Generates the statement from doc_ as it stands and returns the rows it yields. The text is
  // copied into a string before its block is freed, and a statement that could not be built fails
  // the test and gives no rows.
  std::vector<std::string> SelectRows() {
    HGLOBAL select = QryBuildSelect(nullptr, &doc_, TRUE, TRUE, TRUE);
    EXPECT_TRUE(select);
    if (!select) return {};
    std::string text = static_cast<const char*>(GlobalLock(select));
    GlobalUnlock(select);
    GlobalFree(select);
    return Rows(text);
  }

  // Registers the script for the dialog named JoinKey, opens the dialog and returns its result, 1
  // after OK and 0 after Cancel. The script has to close the dialog itself. The ran flag matters
  // because a dialog that ended before being shown would skip the script's expectations without a
  // failure.
  int Run(std::function<void(HWND)> script) {
    bool ran = false;
    automation::AnswerDialog("JoinKey", [&](HWND d) {
      ran = true;
      script(d);
    });
    int result = QryJoinKeyDialog(nullptr, &doc_);
    EXPECT_TRUE(ran) << "the dialog was not shown";
    return result;
  }

  // The cast keeps characters above 127 from reaching toupper as negative numbers, which it does
  // not accept.
  static std::string Upper(std::string s) {
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
  }
  // Control ids from 100 up are read as combo boxes and lower ones as list boxes, since the two
  // take different messages. A new control read through this helper or Selected has to fit that
  // split.
  static std::string Text(HWND dialog, int id, int row) {
    char b[300] = "";
    SendDlgItemMessage(dialog, id, id >= 100 ? CB_GETLBTEXT : LB_GETTEXT, row, reinterpret_cast<LPARAM>(b));
    return Upper(b);
  }
  // With nothing selected the control answers -1, which becomes an empty string instead of a
  // request for row -1.
  static std::string Selected(HWND dialog, int id) {
    int sel = int(SendDlgItemMessage(dialog, id, id >= 100 ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    return sel < 0 ? "" : Text(dialog, id, sel);
  }
  // The lines of the text view, read by showing it and hiding it again.
  static std::vector<std::string> TextView(HWND dialog) {
    // The button toggles, so the second press brings the column lists back and the caller's next
    // steps find them usable. With an edit not yet applied, the first press asks
    // IDS_QRY_APPLYBEFORESQL, so such a caller sets an answer beforehand.
    EXPECT_TRUE(automation::PressButton(dialog, IDC_JK_SHOWTEXT));
    std::vector<std::string> lines;
    int n = int(SendDlgItemMessage(dialog, IDC_JK_TEXT, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) lines.push_back(Text(dialog, IDC_JK_TEXT, i));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_JK_TEXT)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_JK_LEFTCOLUMNS)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_JK_NEW)));
    EXPECT_EQ(automation::FieldText(dialog, IDC_JK_SHOWTEXT), "&Text verbergen");
    EXPECT_TRUE(automation::PressButton(dialog, IDC_JK_SHOWTEXT));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_JK_TEXT)));
    EXPECT_EQ(automation::FieldText(dialog, IDC_JK_SHOWTEXT), "&Text anzeigen");
    return lines;
  }
  // The picture list alternates joins and connectors: joins sit at even items, connectors at odd
  // ones. Four joins make seven items, with the connectors at 1, 3 and 5.
  static std::vector<int> Connectors(HWND dialog) {
    std::vector<int> states;
    int n = int(SendDlgItemMessage(dialog, IDC_JK_PICTURES, PLM_GETCOUNT, 0, 0));
    for (int i = 1; i < n; i += 2) states.push_back(int(SendDlgItemMessage(dialog, IDC_JK_PICTURES, PLM_GETSTATE, i, 0)));
    return states;
  }
  // Join n is item 2n, so join 2 is item 4. The selection change is announced to the dialog by
  // hand, with window and notification code packed together in lParam, because the dialog loads
  // the join's values on that message.
  static void SelectPicture(HWND dialog, int join) {
    HWND pictures = GetDlgItem(dialog, IDC_JK_PICTURES);
    SendMessage(pictures, PLM_SETSEL, 0, MAKELPARAM(2 * join, 2 * join));
    SendMessage(dialog, WM_COMMAND, IDC_JK_PICTURES, MAKELPARAM(HandleToWord(pictures), PLN_SELCHANGE));
  }
  // A click on the link control: on its operator box, or on the outer-join mark of a side.
  static void ClickOperator(HWND dialog) {
    // The operator box is hit at the middle of the link control. Running until idle lets the click
    // take effect before the caller looks at the result.
    HWND link = GetDlgItem(dialog, IDC_JK_LINK);
    RECT rc;
    GetClientRect(link, &rc);
    automation::ClickWindow(link, rc.right / 2, rc.bottom / 2);
    automation::RunUntilIdle();
  }
  // The outer mark lies level with the selected row of that side's list, so the list needs a
  // selection. The row's middle is taken through screen coordinates into the link control's own,
  // and the click lands 5 pixels inside the edge on that side.
  static void ClickOuterMark(HWND dialog, int side) {
    HWND link = GetDlgItem(dialog, IDC_JK_LINK);
    int listId = side == LK_LEFT ? IDC_JK_LEFTCOLUMNS : IDC_JK_RIGHTCOLUMNS;
    HWND list = GetDlgItem(dialog, listId);
    RECT item, rc;
    SendMessage(list, LB_GETITEMRECT, SendMessage(list, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(&item));
    POINT middle{0, SHORT((item.top + item.bottom) / 2)};
    ClientToScreen(list, &middle);
    ScreenToClient(link, &middle);
    GetClientRect(link, &rc);
    automation::ClickWindow(link, side == LK_LEFT ? 5 : rc.right - 5, middle.y);
    automation::RunUntilIdle();
  }

  // Zeroed at the start, so TearDown can tell handles that were set from those that were not.
  QueryDocument doc_{};
};

// With no stored joins the dialog starts from a proposal. Accepting it unchanged still counts as a
// change to the document, because the join was not there before.
TEST_P(JoinKeyDialog, ProposesTheForeignKeyAndWritesItBackOnOk) {
  Tables({"EMP", "DEPT"});
  doc_.selectedColumns = Names({"EMP.NAME", "DEPT.NAME"});
  // Sorting by name fixes the row order, which lets SelectRows be compared as a list.
  doc_.sortList = Names({"EMP.NAME", "ASC"}, true);
  int result = Run([&](HWND d) {
    // One item is one join; a connector item would appear with a second join.
    EXPECT_EQ(SendDlgItemMessage(d, IDC_JK_PICTURES, PLM_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Selected(d, IDC_JK_LEFTTABLE), "EMP");
    EXPECT_EQ(Selected(d, IDC_JK_LEFTCOLUMNS), "DEPTNO");
    EXPECT_EQ(Selected(d, IDC_JK_RIGHTTABLE), "DEPT");
    EXPECT_EQ(Selected(d, IDC_JK_RIGHTCOLUMNS), "DEPTNO");
    // The long column is not offered.
    EXPECT_EQ(SendDlgItemMessage(d, IDC_JK_LEFTCOLUMNS, LB_FINDSTRINGEXACT, WPARAM(-1),
                                 reinterpret_cast<LPARAM>(N("NOTES").c_str())),
              LB_ERR);
    EXPECT_EQ(TextView(d), std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO"});
    // The proposal is already the current join, so there is no edit waiting to be applied.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_JK_APPLY)));
    EXPECT_TRUE(automation::PressButton(d, IDOK));
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(DocumentJoins(), std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO"});
  EXPECT_TRUE(doc_.modified && doc_.resultOutOfDate);
  EXPECT_TRUE(Kernel().BoxIds().empty());
  // Dora is missing because this join drops employees without a matching department. The outer
  // mark test below gets her back.
  EXPECT_EQ(SelectRows(), (std::vector<std::string>{"Ada|Sales", "Bert|Sales", "Cleo|Stock"}));
}

TEST_P(JoinKeyDialog, ColumnsAndOperatorPickedByTheUserMakeTheJoin) {
  // Nothing in common: the first column of each list is proposed, and shown selected.
  Tables({"DEPT", "LOG"});
  doc_.selectedColumns = Names({"DEPT.NAME", "LOG.MSG"});
  doc_.sortList = Names({"DEPT.NAME", "ASC"}, true);
  int result = Run([&](HWND d) {
    EXPECT_EQ(TextView(d), std::vector<std::string>{"DEPT.DEPTNO = LOG.MSG"});
    EXPECT_TRUE(automation::PickRow(d, IDC_JK_LEFTCOLUMNS, N("FOUNDED")));
    EXPECT_TRUE(automation::PickRow(d, IDC_JK_RIGHTCOLUMNS, N("AT")));
    for (int i = 0; i < 4; ++i) ClickOperator(d);  // =, NOT =, >, NOT >, <
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_JK_APPLY)));
    // Applying first keeps the text view from asking what to do with the edits; this test has set
    // no answer for that question.
    EXPECT_TRUE(automation::PressButton(d, IDC_JK_APPLY));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_JK_APPLY)));
    EXPECT_EQ(TextView(d), std::vector<std::string>{"DEPT.FOUNDED < LOG.AT"});
    EXPECT_TRUE(automation::PressButton(d, IDOK));
  });
  EXPECT_EQ(result, 1);
  // The sort covers DEPT.NAME alone, but rows that tie on it are identical here, so their order
  // cannot upset the comparison.
  EXPECT_EQ(SelectRows(), (std::vector<std::string>{"Empty|one", "Empty|one", "Sales|one", "Sales|one"}));
}

// The mark on DEPT makes DEPT the optional side: an employee without a department stays in the
// result with NULL for the department's name, which adds the row for Dora.
TEST_P(JoinKeyDialog, OuterMarkKeepsTheRowsOfTheOtherSide) {
  Tables({"EMP", "DEPT"});
  doc_.selectedColumns = Names({"EMP.NAME", "DEPT.NAME"});
  doc_.sortList = Names({"EMP.NAME", "ASC"}, true);
  int result = Run([&](HWND d) {
    ClickOuterMark(d, LK_RIGHT);
    EXPECT_EQ(SendDlgItemMessage(d, IDC_JK_LINK, LKM_GETOUTER, LK_RIGHT, 0), 1);
    EXPECT_TRUE(automation::PressButton(d, IDOK));
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(DocumentJoins(), std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO(+)"});
  EXPECT_EQ(SelectRows(), (std::vector<std::string>{"Ada|Sales", "Bert|Sales", "Cleo|Stock", "Dora|NULL"}));
}

// A connector belongs to the join in front of it. Deleting join 1, whose connector is OR, takes
// that OR away with it: 0, 1, 0 becomes 0, 0.
TEST_P(JoinKeyDialog, NewAndDeletedJoinsKeepEachJoinsConnector) {
  Tables({"EMP", "DEPT", "LOG"});
  StoredJoins({{"EMP", "DEPTNO", "=", "DEPT", "DEPTNO", 0, 0, 0},
               {"EMP", "NAME", "=", "LOG", "MSG", 0, 0, 1},
               {"DEPT", "FOUNDED", "<", "LOG", "AT", 0, 0, 0},
               {"EMP", "EMPNO", ">", "DEPT", "DEPTNO"}});
  Kernel().answers[IDS_QRY_JOINDELETE] = IDYES;
  int result = Run([&](HWND d) {
    EXPECT_EQ(Connectors(d), (std::vector<int>{0, 1, 0}));
    SelectPicture(d, 1);
    EXPECT_EQ(Selected(d, IDC_JK_LEFTCOLUMNS), "NAME");
    EXPECT_EQ(Selected(d, IDC_JK_RIGHTTABLE), "LOG");
    EXPECT_TRUE(automation::PressButton(d, IDC_JK_DELETE));
    EXPECT_EQ(Connectors(d), (std::vector<int>{0, 0}));
    EXPECT_EQ(TextView(d), (std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO AND", "DEPT.FOUNDED < LOG.AT AND",
                                                     "EMP.EMPNO > DEPT.DEPTNO"}));
    // A new join takes what the controls show (the operator of the join loaded last), and
    // the user switches the connector before it.
    SelectPicture(d, 2);
    EXPECT_TRUE(automation::PickRow(d, IDC_JK_LEFTTABLE, N("LOG")));
    EXPECT_TRUE(automation::PickRow(d, IDC_JK_LEFTCOLUMNS, N("MSG")));
    EXPECT_TRUE(automation::PickRow(d, IDC_JK_RIGHTTABLE, N("EMP")));
    EXPECT_TRUE(automation::PickRow(d, IDC_JK_RIGHTCOLUMNS, N("NAME")));
    // Answering No leaves join 2 as it was, EMP.EMPNO > DEPT.DEPTNO, while the values now in the
    // controls go into the new join. Yes would have applied them to join 2 as well.
    Kernel().answers[IDS_QRY_APPLYBEFOREADD] = IDNO;
    EXPECT_TRUE(automation::PressButton(d, IDC_JK_NEW));
    // Three joins and the new one make four pictures with three connectors between them.
    EXPECT_EQ(SendDlgItemMessage(d, IDC_JK_PICTURES, PLM_GETCOUNT, 0, 0), 7);
    // Item 5 is the connector between the third join and the new fourth one. On OK it is stored in
    // the third record, which therefore ends in OR.
    SendDlgItemMessage(d, IDC_JK_PICTURES, PLM_SETSTATE, 5, 1);
    EXPECT_TRUE(automation::PressButton(d, IDOK));
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(DocumentJoins(), (std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO AND", "DEPT.FOUNDED < LOG.AT AND",
                                                       "EMP.EMPNO > DEPT.DEPTNO OR", "LOG.MSG > EMP.NAME"}));
  EXPECT_EQ(Kernel().BoxIds(), (std::vector<int>{IDS_QRY_JOINDELETE, IDS_QRY_APPLYBEFOREADD}));
}

// Covers both ways an edit that was not applied can end: the text view asks about it, while
// choosing another picture takes it over silently.
TEST_P(JoinKeyDialog, EditsAreAppliedWhenTheUserSaysSoOrMovesOn) {
  Tables({"EMP", "DEPT"});
  StoredJoins({{"EMP", "DEPTNO", "=", "DEPT", "DEPTNO", 0, 0, 1}, {"EMP", "NAME", "=", "DEPT", "NAME"}});
  struct {
    int answer;
    std::string firstLine;
  } cases[] = {{IDYES, "EMP.EMPNO = DEPT.DEPTNO OR"}, {IDNO, "EMP.DEPTNO = DEPT.DEPTNO OR"}};
  // Each pass closes with Cancel, so the second answer is tried on the same stored joins as the
  // first. Yes shows EMPNO in the first line and No shows the stored DEPTNO.
  for (const auto& c : cases) {
    Kernel().answers[IDS_QRY_APPLYBEFORESQL] = c.answer;
    Run([&](HWND d) {
      EXPECT_TRUE(automation::PickRow(d, IDC_JK_LEFTCOLUMNS, N("EMPNO")));
      EXPECT_EQ(TextView(d).front(), c.firstLine) << c.answer;
      EXPECT_TRUE(automation::PressButton(d, IDCANCEL));
    });
  }
  // Moving to another join keeps the edit of the one left, without asking.
  Kernel().messages.clear();
  // BUDGET is picked for join 0 and must still be there after going to join 1 and back. OK then
  // stores it, and the connector OR of join 0 survives the edit.
  Run([&](HWND d) {
    EXPECT_TRUE(automation::PickRow(d, IDC_JK_RIGHTCOLUMNS, N("BUDGET")));
    SelectPicture(d, 1);
    EXPECT_EQ(Selected(d, IDC_JK_RIGHTCOLUMNS), "NAME");
    SelectPicture(d, 0);
    EXPECT_EQ(Selected(d, IDC_JK_RIGHTCOLUMNS), "BUDGET");
    EXPECT_TRUE(automation::PressButton(d, IDOK));
  });
  EXPECT_TRUE(Kernel().BoxIds().empty());
  EXPECT_EQ(DocumentJoins(), (std::vector<std::string>{"EMP.DEPTNO = DEPT.BUDGET OR", "EMP.NAME = DEPT.NAME"}));
}

// The order of the pictures is the order of the joins, so a drag may select a picture but must not
// move it or disturb the connectors.
TEST_P(JoinKeyDialog, DraggedPictureGoesBackToItsPlace) {
  Tables({"EMP", "DEPT", "LOG"});
  StoredJoins({{"EMP", "DEPTNO", "=", "DEPT", "DEPTNO", 0, 0, 1},
               {"DEPT", "FOUNDED", "<", "LOG", "AT", 0, 0, 0},
               {"EMP", "NAME", "=", "LOG", "MSG"}});
  Run([&](HWND d) {
    HWND pictures = GetDlgItem(d, IDC_JK_PICTURES);
    // Pictures are recorded for all five items, three joins and two connectors, to compare
    // position by position after the drop.
    std::vector<LRESULT> before;
    for (int i = 0; i < 5; ++i) before.push_back(SendMessage(pictures, PLM_GETPICTURE, i, 0));
    // Items 40 and 34 pixels wide with 4 between: the third picture starts at 168.
    automation::DragWindow(pictures, 188, 20, 2, 20);
    automation::RunUntilIdle();
    // Item 4 is the third join. Without this check an ignored drag would pass the test, since
    // nothing would have moved then either.
    EXPECT_EQ(LOWORD(SendMessage(pictures, PLM_GETDRAG, 0, 0)), 4) << "the drag did not happen";
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(SendMessage(pictures, PLM_GETPICTURE, i, 0), before[i]) << i;
      EXPECT_EQ(SendMessage(pictures, PLM_GETDATA, i, 0), i % 2 ? -3 : -2) << i;
    }
    EXPECT_EQ(Connectors(d), (std::vector<int>{1, 0}));
    EXPECT_EQ(LOWORD(SendMessage(pictures, PLM_GETSEL, 0, 0)), 4);
    EXPECT_EQ(Selected(d, IDC_JK_LEFTCOLUMNS), "NAME") << "the third join is the current one";
    EXPECT_TRUE(automation::PressButton(d, IDCANCEL));
  });
}

// LOG appears in no join, so leaving the dialog brings up IDS_QRY_NOTALLJOINED by either button.
// IDCANCEL as its answer keeps the dialog open and IDOK lets it close.
TEST_P(JoinKeyDialog, CancelKeepsTheDocumentAndAsksWhenItsJoinsLeaveATableOut) {
  Tables({"EMP", "DEPT", "LOG"});
  StoredJoins({{"EMP", "DEPTNO", "=", "DEPT", "DEPTNO"}});
  Kernel().answers[IDS_QRY_NOTALLJOINED] = IDCANCEL;
  Kernel().answers[IDS_QRY_JOINDELETE] = IDYES;
  // Counted after the tables and joins are in place, so an equal count after Cancel means the
  // dialog gave back the blocks it took for its working copy and its descriptions.
  int blocks = qrytest::LiveGlobalBlocks();
  int result = Run([&](HWND d) {
    EXPECT_TRUE(automation::PressButton(d, IDC_JK_DELETE));
    // The only join is gone, so there is nothing left to show as text or to delete.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_JK_SHOWTEXT)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_JK_DELETE)));
    EXPECT_TRUE(automation::PressButton(d, IDCANCEL));  // stays open
    EXPECT_TRUE(IsWindow(d));
    // The answer is switched while the dialog is open, so the same button that was held back a
    // moment ago now closes it.
    Kernel().answers[IDS_QRY_NOTALLJOINED] = IDOK;
    EXPECT_TRUE(automation::PressButton(d, IDCANCEL));
  });
  EXPECT_EQ(result, 0);
  // The deletion touched the dialog's own joins; the document still has its record.
  EXPECT_EQ(DocumentJoins(), std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO"});
  EXPECT_FALSE(doc_.modified);
  EXPECT_FALSE(doc_.tableColumnArrays) << "the arrays the dialog described are freed again";
  EXPECT_EQ(qrytest::LiveGlobalBlocks(), blocks);
  // One question for the deletion, then one for each of the two presses of Cancel.
  EXPECT_EQ(Kernel().BoxIds(), (std::vector<int>{IDS_QRY_JOINDELETE, IDS_QRY_NOTALLJOINED, IDS_QRY_NOTALLJOINED}));

  // Also without any edit.
  Kernel().messages.clear();
  EXPECT_EQ(Run([&](HWND d) { EXPECT_TRUE(automation::PressButton(d, IDCANCEL)); }), 0);
  EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_NOTALLJOINED});

  // OK with the joins leaving LOG out asks as well; going on stores them.
  Kernel().messages.clear();
  result = Run([&](HWND d) { EXPECT_TRUE(automation::PressButton(d, IDOK)); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_NOTALLJOINED});
  EXPECT_TRUE(doc_.tableColumnArrays) << "OK leaves the described arrays with the document";
}

// Run cannot be used here because it expects the dialog to appear. The registered answer does the
// opposite and fails the test if it is reached.
TEST_P(JoinKeyDialog, JoinsThatCannotBeProposedEndTheDialogAndChangeNothing) {
  Tables({"EMP", "DEPT"});
  // The document is pointed at a cursor that has just been closed, while serverType keeps the
  // value SetUp read from a_. b_ is set to 0 so that the fixture does not go on holding the closed
  // cursor.
  DBSDISCONNECT(b_);
  doc_.connectionCursor = b_;  // gone: neither the columns nor the keys can be read
  b_ = 0;
  int blocks = qrytest::LiveGlobalBlocks();
  automation::AnswerDialog("JoinKey", [](HWND) { ADD_FAILURE() << "shown"; });
  EXPECT_EQ(QryJoinKeyDialog(nullptr, &doc_), 0);
  // The answer was not used up, so it is removed before another dialog can meet it.
  automation::ClearAnswers();
  EXPECT_EQ(doc_.joinRecords, nullptr);
  EXPECT_FALSE(doc_.tableColumnArrays);
  EXPECT_FALSE(doc_.modified);
  EXPECT_EQ(qrytest::LiveGlobalBlocks(), blocks);
}

// Starting from the proposed pair, the button steps through further column pairs. When none is
// left one press changes nothing, and the press after that begins again with the first match.
TEST_P(JoinKeyDialog, NextMatchWalksThePairsAndStartsAgain) {
  Tables({"EMP", "DEPT"});
  Run([&](HWND d) {
    auto pair = [&] { return Selected(d, IDC_JK_LEFTCOLUMNS) + "=" + Selected(d, IDC_JK_RIGHTCOLUMNS); };
    EXPECT_EQ(pair(), "DEPTNO=DEPTNO");
    std::vector<std::string> walk;
    // The limit ends the test if the button keeps finding new pairs; the check for fewer than 100
    // steps below turns that into a failure.
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(automation::PressButton(d, IDC_JK_NEXTMATCH));
      // The same pair twice in a row marks the end of the walk, so the repeat is not recorded.
      if (!walk.empty() && walk.back() == pair()) break;  // nothing more: the selection stays
      walk.push_back(pair());
    }
    ASSERT_GE(walk.size(), 3u);
    EXPECT_EQ(walk[0], "NAME=NAME");
    EXPECT_EQ(walk[1], "DEPTNO=DEPTNO");
    EXPECT_LT(walk.size(), 100u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_JK_APPLY)));
    // The press that ended the loop found nothing, so this one starts over at NAME=NAME.
    EXPECT_TRUE(automation::PressButton(d, IDC_JK_NEXTMATCH));
    EXPECT_EQ(pair(), "NAME=NAME");
    EXPECT_TRUE(automation::PressButton(d, IDCANCEL));
  });
  // Cancel drops the proposal as well as the walk; a document without joins stays without them.
  EXPECT_EQ(doc_.joinRecords, nullptr);
}

TEST_P(JoinKeyDialog, AnswersHelpAndKeepsLinesOnTheSelection) {
  Tables({"EMP", "DEPT"});
  // The help callback is a plain function pointer and can capture nothing, so it writes to a
  // static. It is cleared because the test runs again for the second engine.
  static std::vector<DWORD> contexts;
  contexts.clear();
  Run([&](HWND d) {
    SendMessage(d, KDM_HELP, 0, reinterpret_cast<LPARAM>(+[](WORD command, WORD, DWORD context) -> BOOL {
                  // A call with another command is recorded as 0, so it fails the final comparison
                  // instead of going unnoticed.
                  contexts.push_back(command == 1 ? context : 0);
                  return TRUE;
                }));
    HWND left = GetDlgItem(d, IDC_JK_LEFTCOLUMNS);
    EXPECT_FALSE(QryKeepLinkLines(d)) << "only a focused list";
    SetFocus(left);
    // LB_SETCURSEL sends the parent no selection notice, so the link control still points at the
    // old row until QryKeepLinkLines compares the two. That call returns true when it moved a line
    // and false when the lines already fit.
    SendMessage(left, LB_SETCURSEL, 5, 0);  // without an announcement: the line stays on row 2
    EXPECT_EQ(SendDlgItemMessage(d, IDC_JK_LINK, LKM_GETLINE, LK_LEFT, 0), 2);
    EXPECT_TRUE(QryKeepLinkLines(d));
    EXPECT_EQ(SendDlgItemMessage(d, IDC_JK_LINK, LKM_GETLINE, LK_LEFT, 0), 5);
    EXPECT_FALSE(QryKeepLinkLines(d));
    // The same happens by itself once the list is painted again.
    SendMessage(left, LB_SETCURSEL, 6, 0);
    // Repainting the list is enough to bring the line along, with no direct call to
    // QryKeepLinkLines.
    InvalidateRect(left, nullptr, TRUE);
    automation::RunUntilIdle();
    EXPECT_EQ(SendDlgItemMessage(d, IDC_JK_LINK, LKM_GETLINE, LK_LEFT, 0), 6);
    EXPECT_TRUE(automation::PressButton(d, IDCANCEL));
  });
  EXPECT_EQ(contexts, std::vector<DWORD>{12290});
}

// Runs every TEST_P of the fixture once on SQLite and once on PostgreSQL, so expected names and
// rows have to hold for both.
INSTANTIATE_TEST_SUITE_P(Both, JoinKeyDialog,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

TEST(JoinKeyRules, SecondOuterJoinOnlyWhereTheServerAllowsIt) {
  HGLOBAL joins = QryArrayCreate(MAKELONG(2, sizeof(JoinKeyRecord)));
  // Fills the table names and outer marks alone, as the cases differ in nothing else of a record.
  auto set = [&](int i, const char* left, const char* right, WORD leftOuter, WORD rightOuter) {
    auto* r = static_cast<JoinKeyRecord*>(QryArrayLock(joins, i));
    strcpy(r->leftTable, left);
    strcpy(r->rightTable, right);
    r->leftOuter = leftOuter;
    r->rightOuter = rightOuter;
    QryArrayUnlock(joins);
  };
  set(0, "EMP", "DEPT", 0, 1);  // DEPT is optional
  set(1, "DEPT", "LOG", 0, 0);
  // Join 0 already marks DEPT. For join 1 a mark on LOG would be a second outer join and is
  // refused, unless several are allowed. With chaining, join 1 may mark DEPT, the table join 0
  // made optional, but not LOG. For join 0 itself the existing mark does not count against it.
  struct {
    bool several, chained;
    HGLOBAL joins;
    int current;
    const char* table;
    bool allowed;
  } cases[] = {
      {false, false, joins, 1, "LOG", false},   // a second outer join
      {false, false, joins, 0, "DEPT", true},   // the current join's own mark
      {true, false, joins, 1, "LOG", true},     // several allowed
      {false, true, joins, 1, "DEPT", true},    // chained onto the outer table
      {false, true, joins, 1, "LOG", false},
      {false, false, nullptr, -1, "LOG", true},  // no joins yet
  };
  for (const auto& c : cases)
    EXPECT_EQ(QryOuterMarkAllowed(c.several, c.chained, c.joins, c.current, c.table), c.allowed)
        << c.several << c.chained << " " << c.current << " " << c.table;
  QryArrayFree(joins);
}

// Lists 70 and 71 of a plain window, for the matching rule the conditions dialog shares.
LRESULT CALLBACK MatchParent(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Checks which rows end up selected when one list is matched to the other. An exact name beats a
// contained one: DEPTNO goes to row 2 of the target. For NO, DEPTNO in row 1 comes before NO_X in
// row 2. With no source selection the source rows are tried in turn, so X and Y are passed over
// and NAME in row 2 is taken.
TEST(JoinKeyRules, MatchingColumnByNameThenContainedThenPrefix) {
  WNDCLASS wc{};
  wc.lpfnWndProc = MatchParent;
  wc.lpszClassName = "QryMatchTest";
  RegisterClass(&wc);
  struct {
    std::vector<const char*> source, target;
    int sourceSelection;
    int sourceRow, targetRow;  // selected afterwards
  } cases[] = {
      {{"DEPTNO", "NAME"}, {"ID", "NAME", "DEPTNO"}, 0, 0, 2},       // exact
      {{"NO"}, {"NAME", "DEPTNO", "NO_X"}, 0, 0, 1},                  // contained in the target
      {{"DEPT"}, {"NAME", "DEPTNO"}, 0, 0, 1},                        // contained (first)
      {{"NAME"}, {"ID", "CODE"}, 0, 0, 0},                            // nothing: row 0
      {{"X", "EMPNO"}, {"ID", "EMP"}, -1, 1, 1},                      // no selection: the target contained
      {{"X", "Y", "NAME"}, {"ID", "NAME"}, -1, 2, 1},                 // no selection: first source with a match
  };
  // New windows for each case keep a selection from carrying over; destroying the parent destroys
  // both lists.
  for (const auto& c : cases) {
    HWND parent = CreateWindow("QryMatchTest", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND source = CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 100, 100, parent, reinterpret_cast<HMENU>(70), nullptr,
                               nullptr);
    HWND target = CreateWindow("LISTBOX", "", WS_CHILD, 150, 0, 100, 100, parent, reinterpret_cast<HMENU>(71),
                               nullptr, nullptr);
    // The lists are created without the sort style, so rows keep the order given in the case and
    // the expected row numbers hold.
    for (const char* s : c.source) SendMessage(source, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    for (const char* t : c.target) SendMessage(target, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // A selection of -1 clears the list's selection, which is how the last two cases start.
    SendMessage(source, LB_SETCURSEL, c.sourceSelection, 0);
    QryMatchColumns(parent, 71, 70);
    EXPECT_EQ(SendMessage(target, LB_GETCURSEL, 0, 0), c.targetRow) << c.source.back();
    EXPECT_EQ(SendMessage(source, LB_GETCURSEL, 0, 0), c.sourceRow) << c.source.back();
    DestroyWindow(parent);
  }
}

}  // namespace
