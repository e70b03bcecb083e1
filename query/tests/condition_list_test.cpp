// The condition list of the conditions dialog, driven on the dialog's own template as a
// user drives it: the pictures, connectors and text lines built from a query's
// conditions, groups, deleting, moving and dragging, and the text view. The upper half
// of the dialog is a small stand-in that stores a fixed condition.
#include "query/condition_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/exports.h"
#include "query/conditions.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/tests/fake/fake_kernel.h"
#include "query/tests/qry_fixture.h"

namespace {

namespace automation = win::automation;
using qrytest::Kernel;

// One condition in short form, for the EMP table that Fill writes. The connector belongs to the
// condition in front of it: 0 joins it to the next one with AND, 1 with OR.
struct Spec {
  const char* column;
  const char* op;
  const char* value;
  WORD connector = 0;
};

// Overwrites both operand handles without freeing what they held. A record that already owns texts
// must have them freed first, as StoreControls does; a record fresh from QryArrayCreate needs
// nothing.
void Fill(QueryCondition& c, const Spec& s) {
  c.leftKind = QOPND_COLUMN;
  c.rightKind = QOPND_VALUE;
  c.valueType = 3;
  strcpy(c.leftTable, "EMP");
  strcpy(c.op, s.op);
  c.connector = s.connector;
  c.leftOperand = QryCondTextCreate(s.column);
  c.rightOperand = QryCondTextCreate(s.value);
}

// The stand-in for the condition's controls: what "store" writes, and whether it can.
struct Controls {
  // What a store writes, whatever the dialog shows. An EMPNO=1 in an expected list therefore marks
  // a record that went through StoreControls.
  Spec next{"EMPNO", "=", "1"};
  bool storable = true;
  // The condition indexes passed to the load callback, in call order.
  std::vector<int> loaded;
} controls;

// Rewrites the working record at index in place. With storable off it returns FALSE before
// touching the record, which is how the empty-query test gets a condition without operands.
BOOL StoreControls(HWND dialog, int index) {
  QryCondDialogState* s = QryCondDialog();
  if (!controls.storable || !s) return FALSE;
  auto* c = static_cast<QueryCondition*>(QryArrayLock(s->conditions, index));
  if (!c) return FALSE;
  // The ownership tests read the operand kinds still in the record, so the old texts have to go
  // before Fill sets new kinds and handles. Skipping this would leave global blocks behind.
  if (QryCondOwnsLeft(*c)) QryCondTextFree(c->leftOperand);
  if (QryCondOwnsRight(*c)) QryCondTextFree(c->rightOperand);
  // A copy, so that the connector set below does not carry over into the next store.
  Spec spec = controls.next;
  // The connector comes from the picture list and not from the Spec. State 1 becomes OR and any
  // other answer becomes AND, so a connector the user has switched reaches the record together
  // with the operands.
  int state = QryCondConnectorState(dialog, index);
  spec.connector = WORD(state == 1 ? 1 : 0);
  Fill(*c, spec);
  QryArrayUnlock(s->conditions);
  return TRUE;
}
void LoadControls(HWND, int index) { controls.loaded.push_back(index); }

// Hosts the list the way the conditions dialog does: the document arrives as the parameter of
// WM_INITDIALOG, commands go to the list first, and the list is ended with the window.
BOOL CALLBACK WhereProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* doc = reinterpret_cast<QueryDocument*>(lParam);
      QryCondEditor editor;
      editor.store = StoreControls;
      editor.load = LoadControls;
      // A left column chosen, so that "&Neu" can take the controls.
      SendDlgItemMessage(dialog, IDC_COND_LEFTLIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("EMPNO"));
      SendDlgItemMessage(dialog, IDC_COND_LEFTLIST, LB_SETCURSEL, 0, 0);
      // The list is loaded only once QryCondBeginList has succeeded. On failure the dialog ends at
      // once with -1.
      if (!QryCondBeginList(dialog, doc, &editor)) EndDialog(dialog, -1);
      else QryCondLoadList(dialog, doc);
      return TRUE;
    }
    case WM_COMMAND:
      // The list sees each command before the dialog does. The high word of lParam is the
      // notification code, which is why the tests can send a zero low word. OK and Cancel end the
      // dialog with 1 and 0.
      if (QryCondListCommand(dialog, int(wParam), int(HIWORD(lParam)))) return TRUE;
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dialog, wParam == IDOK);
      return TRUE;
    case WM_DESTROY:
      // Done on destruction and not on a button, so the working copies go whichever way the dialog
      // ends. The block count after Run in the first test depends on it.
      QryCondEndList(dialog);
      return FALSE;
  }
  return FALSE;
}

// Conditions puts lists into doc_, Run shows the dialog on it, and the script passed to Run drives
// and inspects the open dialog. The helpers that take a window, and the two Working functions,
// read live dialog state, so they belong inside a script; doc_ can be checked before and after.
class ConditionList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CtrlInit(31, -1));
    Kernel().Reset();
    automation::ClearAnswers();
    automation::ClearDialogs();
    controls = Controls{};
  }
  // Also called in the middle of tests that loop over cases. Those must follow it with doc_ = {},
  // because the freed handles stay in doc_ and the next call would free them again. Conditions
  // need their own free function since their records own texts; groups are plain records.
  void TearDown() override {
    if (doc_.whereConditions) QryCondArrayFree(doc_.whereConditions);
    if (doc_.whereGroups) QryArrayFree(doc_.whereGroups);
  }
  // Replaces the handles in doc_ without freeing earlier ones. The array dimensions are packed as
  // record count in the low word and record size in the high word.
  void Conditions(const std::vector<Spec>& specs, const std::vector<ConditionGroup>& groups = {}) {
    HGLOBAL list = QryArrayCreate(MAKELONG(int(specs.size()), sizeof(QueryCondition)));
    for (size_t i = 0; i < specs.size(); ++i) {
      auto* c = static_cast<QueryCondition*>(QryArrayLock(list, int(i)));
      Fill(*c, specs[i]);
      QryArrayUnlock(list);
    }
    doc_.whereConditions = list;
    // Without groups the handle stays null; no empty array is made.
    if (!groups.empty()) {
      HGLOBAL g = QryArrayCreate(MAKELONG(int(groups.size()), sizeof(ConditionGroup)));
      for (size_t i = 0; i < groups.size(); ++i) {
        *static_cast<ConditionGroup*>(QryArrayLock(g, int(i))) = groups[i];
        QryArrayUnlock(g);
      }
      doc_.whereGroups = g;
    }
  }
  // Runs the dialog on the document with the script, which ends it.
  void Run(std::function<void(HWND)> script) {
    // The closure holds this flag and the script by reference. That works because DialogBoxParam
    // is modal: the script has run and the dialog is gone before Run returns.
    bool ran = false;
    automation::AnswerDialog("Where", [&](HWND d) {
      ran = true;
      script(d);
      // Cancelling leaves the document as it was, so a test may call Run several times on one
      // list. A failed ASSERT inside a script returns from the script alone, and the dialog is
      // still closed here.
      automation::PressButton(d, IDCANCEL);
    });
    // The template is looked up in the module that contains the list code, found through the
    // address of one of its functions.
    HINSTANCE module = win::ModuleFromAddress(reinterpret_cast<const void*>(&QryCondLoadList));
    DialogBoxParam(module, "Where", nullptr, WhereProc, reinterpret_cast<LPARAM>(&doc_));
    EXPECT_TRUE(ran) << "the dialog was not shown";
  }

  // The items of the picture list: "1".."n" for conditions, "(", ")", and "AND"/"OR".
  static std::string Items(HWND d) {
    // For kThree with group {1, 2} the result is "1 AND ( 2 OR 3 )". Its item positions are 0 for
    // condition 1, 1 for AND, 2 for "(", 3 for condition 2, 4 for OR, 5 for condition 3 and 6 for
    // ")". The tests select and drag by these positions.
    std::string out;
    int n = int(SendDlgItemMessage(d, IDC_COND_PICTURES, PLM_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // The item data is a condition index from 0, or a negative code for the other kinds. The
      // cast to SHORT keeps the sign if the answer arrives as a 16-bit word.
      int data = SHORT(SendDlgItemMessage(d, IDC_COND_PICTURES, PLM_GETDATA, i, 0));
      if (i) out += " ";
      if (data >= 0) out += std::to_string(data + 1);
      else if (data == QRY_CONDITEM_LPAREN) out += "(";
      else if (data == QRY_CONDITEM_RPAREN) out += ")";
      else out += SendDlgItemMessage(d, IDC_COND_PICTURES, PLM_GETSTATE, i, 0) ? "OR" : "AND";
    }
    return out;
  }
  static std::vector<std::string> Lines(HWND d) {
    std::vector<std::string> out;
    int n = int(SendDlgItemMessage(d, IDC_COND_TEXT, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXT takes no buffer size, so the array has to be longer than the longest line. It
      // starts empty so that a failed call yields an empty string.
      char b[300] = "";
      SendDlgItemMessage(d, IDC_COND_TEXT, LB_GETTEXT, i, reinterpret_cast<LPARAM>(b));
      out.emplace_back(b);
    }
    return out;
  }
  // Compares with > 0 because LB_GETSEL answers -1 on error, which would otherwise count as
  // selected.
  static std::vector<int> SelectedLines(HWND d) {
    std::vector<int> out;
    int n = int(SendDlgItemMessage(d, IDC_COND_TEXT, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (SendDlgItemMessage(d, IDC_COND_TEXT, LB_GETSEL, i, 0) > 0) out.push_back(i);
    return out;
  }
  // First and last selected item, both inclusive, taken from the low and high word. The words are
  // read as signed because a first item of -1 means that nothing is selected.
  static std::pair<int, int> Selection(HWND d) {
    DWORD sel = DWORD(SendDlgItemMessage(d, IDC_COND_PICTURES, PLM_GETSEL, 0, 0));
    return {SHORT(LOWORD(sel)), SHORT(HIWORD(sel))};
  }
  // Selects a run of items as the user does, and the control's notification follows.
  static void SelectItems(HWND d, int first, int last) {
    HWND pictures = GetDlgItem(d, IDC_COND_PICTURES);
    SendMessage(pictures, PLM_SETSEL, 0, MAKELPARAM(first, last));
    // This message makes the dialog react, and it may widen the selection or ask a question before
    // it returns. Read the result with Selection instead of assuming first and last.
    SendMessage(d, WM_COMMAND, IDC_COND_PICTURES, MAKELPARAM(HandleToWord(pictures), PLN_SELCHANGE));
  }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)); }
  // The text of each working condition: column, operator and value.
  static std::vector<std::string> Working() {
    std::vector<std::string> out;
    HGLOBAL list = QryCondDialog()->conditions;
    // The record count is in the high word of the dimensions. A null handle is the empty list.
    int n = list ? HIWORD(QryArrayGetDims(list)) : 0;
    for (int i = 0; i < n; ++i) {
      auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
      // A connector is added only while another record follows, so the one stored in the last
      // record stays invisible here. It can reappear when a move puts that record further up.
      out.push_back(QryCondText(c->leftOperand) + c->op + QryCondText(c->rightOperand) +
                    (i + 1 < n ? (c->connector ? "|OR" : "|AND") : ""));
      QryArrayUnlock(list);
    }
    return out;
  }
  // The groups as pairs of condition indexes from 0, both ends inclusive: {1, 2} encloses
  // conditions 2 and 3.
  static std::vector<std::pair<int, int>> WorkingGroups() {
    std::vector<std::pair<int, int>> out;
    HGLOBAL g = QryCondDialog()->groups;
    int n = g ? HIWORD(QryArrayGetDims(g)) : 0;
    for (int i = 0; i < n; ++i) {
      auto* r = static_cast<ConditionGroup*>(QryArrayLock(g, i));
      out.emplace_back(r->first, r->last);
      QryArrayUnlock(g);
    }
    return out;
  }
  // Drags item `from` of the picture list into gap `to` (0 before the first item).
  static void Drag(HWND d, int from, int to) {
    HWND pictures = GetDlgItem(d, IDC_COND_PICTURES);
    int n = int(SendMessage(pictures, PLM_GETCOUNT, 0, 0));
    // edges[i] is the left edge of item i, with a margin of 4 and gaps of 4. For "1 AND 2 OR 3",
    // with pictures 32 wide and connectors 34, this gives 4, 40, 78, 114, 152 and 188. The extra
    // entry at the end stands for the place after the last item.
    std::vector<int> edges{4};
    for (int i = 0; i < n; ++i) {
      int width = 34;
      // A negative state marks an item that is not a connector. Its width is taken from its
      // bitmap, since conditions and parentheses need not be equally wide.
      if (SendMessage(pictures, PLM_GETSTATE, i, 0) < 0) {
        BITMAP bm{};
        GetObject(WordToHandle<HBITMAP>(WORD(SendMessage(pictures, PLM_GETPICTURE, i, 0))), sizeof bm, &bm);
        width = bm.bmWidth;
      }
      edges.push_back(edges.back() + width + 4);
    }
    RECT rc;
    GetClientRect(pictures, &rc);
    int y = rc.bottom / 2;
    // One pixel left of the target item lies in the gap before it; past the end, two pixels beyond
    // the last gap. Dragging item 4 to gap 0 goes from x 168, the middle of 152 to 184, to x 3.
    int x = to < n ? edges[to] - 1 : edges[n] + 2;
    automation::DragWindow(pictures, (edges[from] + edges[from + 1] - 4) / 2, y, x, y);
    // Lets messages still waiting after the drag reach the dialog before a test reads the list.
    automation::RunUntilIdle();
  }

  QueryDocument doc_{};
};

// Shows as "1 AND 2 OR 3". The connector of the last record joins nothing until a move gives it a
// successor.
const std::vector<Spec> kThree = {{"SALARY", ">", "100", 0}, {"DEPTNO", "=", "10", 1}, {"EMPNO", "<", "3", 0}};

TEST_F(ConditionList, BuildsPicturesConnectorsAndLinesFromTheQuery) {
  Conditions(kThree, {{1, 2}});
  // Counted after the document's lists exist, so the comparison at the end covers just what the
  // dialog allocated.
  int blocks = qrytest::LiveGlobalBlocks();
  Run([&](HWND d) {
    EXPECT_EQ(Items(d), "1 AND ( 2 OR 3 )");
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"EMP.SALARY > 100  AND ", "EMP.DEPTNO = 10  OR ",
                                                  "EMP.EMPNO < 3 "}));
    EXPECT_EQ(Selection(d), std::make_pair(0, 0));
    EXPECT_EQ(controls.loaded, std::vector<int>{0});
    // Here a condition is being edited; the state is 0 once the list is empty.
    EXPECT_EQ(QryCondDialog()->editingState, 1);
    // The document keeps its own list; the dialog works on a copy.
    EXPECT_NE(QryCondDialog()->conditions, doc_.whereConditions);
    EXPECT_EQ(QryOpenConditionsWorkingList(), QryCondDialog()->conditions);
  });
  EXPECT_EQ(QryOpenConditionsWorkingList(), nullptr);
  // The working copies and their texts went with the dialog.
  EXPECT_EQ(qrytest::LiveGlobalBlocks(), blocks);
}

TEST_F(ConditionList, AnEmptyQueryStartsWithTheControlsAsConditionOne) {
  struct Case {
    bool storable;
    const char* items;
    std::vector<std::string> working;
  };
  // Both cases begin with a document without conditions, because cancelling the first dialog
  // stores nothing in it.
  Case cases[] = {{true, "1", {"EMPNO=1"}}, {false, "1", {""}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storable);
    controls = Controls{};
    controls.storable = c.storable;
    Run([&](HWND d) {
      EXPECT_EQ(Items(d), c.items);
      EXPECT_EQ(Selection(d), std::make_pair(0, 0));
      // An empty record when the controls cannot be stored yet: no operand, no text.
      if (!c.storable) {
        EXPECT_EQ(Lines(d), std::vector<std::string>{""});
      }
      EXPECT_EQ(Working(), c.working);
      // The first condition counts as an edit from the start, whether or not the controls could be
      // stored.
      EXPECT_TRUE(QryCondDialog()->edited);
      EXPECT_EQ(QryCondDialog()->editingState, 1);
    });
  }
}

TEST_F(ConditionList, GroupsAreAddedAndRemovedOnBalancedRuns) {
  Conditions(kThree);
  Run([&](HWND d) {
    ASSERT_EQ(Items(d), "1 AND 2 OR 3");
    // Positions in "1 AND 2 OR 3": 2 to 4 is "2 OR 3", and 0 to 0 is a single condition, which may
    // have parentheses of its own. A run has to begin and end on a condition or a complete pair.
    struct { int first, last; bool add; } runs[] = {
        {2, 4, true}, {0, 0, true}, {1, 2, false} /* starts on a connector */, {0, 1, false} /* ends on one */};
    for (auto& r : runs) {
      SelectItems(d, r.first, r.last);
      EXPECT_EQ(Enabled(d, IDC_COND_ADDGROUP), r.add) << r.first << ".." << r.last;
      EXPECT_FALSE(Enabled(d, IDC_COND_REMOVEGROUP));
    }
    // Conditions 2 and 3 put in parentheses.
    SelectItems(d, 2, 4);
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_ADDGROUP));
    EXPECT_EQ(Items(d), "1 AND ( 2 OR 3 )");
    EXPECT_EQ(WorkingGroups(), (std::vector<std::pair<int, int>>{{1, 2}}));
    // The new "(" at position 2 shifts the run 2 to 4 by one. The same conditions stay selected,
    // without their parentheses.
    EXPECT_EQ(Selection(d), std::make_pair(3, 5));
    {
      // The parenthesis shows in red on white.
      HBITMAP paren = WordToHandle<HBITMAP>(WORD(SendDlgItemMessage(d, IDC_COND_PICTURES, PLM_GETPICTURE, 2, 0)));
      BITMAP bm{};
      ASSERT_TRUE(GetObject(paren, sizeof bm, &bm));
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, paren);
      // Counts the pixels so that the check does not depend on the shape: some must be red, and
      // none may be anything but red or white.
      int red = 0, other = 0;
      for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x) {
          COLORREF p = GetPixel(dc, x, y);
          if (p == RGB(255, 0, 0)) ++red;
          else if (p != RGB(255, 255, 255)) ++other;
        }
      // The bitmap must leave the device context before that is deleted. It is not deleted here,
      // because the picture list still shows it.
      SelectObject(dc, old);
      DeleteDC(dc);
      EXPECT_GT(red, 0);
      EXPECT_EQ(other, 0);
    }
    // A run that cuts the group cannot become one.
    SelectItems(d, 0, 3);
    // Items 0 to 3 are "1 AND ( 2", which holds the opening parenthesis but not the closing one.
    EXPECT_FALSE(Enabled(d, IDC_COND_ADDGROUP));
    // "(" alone widens to its ")", and the lines of the conditions inside follow.
    SelectItems(d, 2, 2);
    EXPECT_EQ(Selection(d), std::make_pair(2, 6));
    EXPECT_EQ(SelectedLines(d), (std::vector<int>{1, 2}));
    EXPECT_TRUE(Enabled(d, IDC_COND_REMOVEGROUP));
    // The run covers two conditions, so no single one is current and there is nothing definite to
    // delete.
    EXPECT_FALSE(Enabled(d, IDC_COND_DELETE));
    EXPECT_EQ(QryCondDialog()->current, -1);
    // A second pair around the same run, then one pair removed: one record goes.
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_ADDGROUP));
    // Two equal records {1, 2} now exist. The outer "(" is at position 2 and its partner at 8,
    // which is why the widened selection ends there.
    EXPECT_EQ(Items(d), "1 AND ( ( 2 OR 3 ) )");
    SelectItems(d, 2, 2);
    EXPECT_EQ(Selection(d), std::make_pair(2, 8));
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_REMOVEGROUP));
    EXPECT_EQ(Items(d), "1 AND ( 2 OR 3 )");
    EXPECT_EQ(WorkingGroups(), (std::vector<std::pair<int, int>>{{1, 2}}));
    SelectItems(d, 6, 6);  // ")" alone widens backwards
    EXPECT_EQ(Selection(d), std::make_pair(2, 6));
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_REMOVEGROUP));
    EXPECT_EQ(Items(d), "1 AND 2 OR 3");
    // Removing the last group leaves a null handle instead of an array without records.
    EXPECT_EQ(QryCondDialog()->groups, nullptr);
  });
  // The document's groups change only on OK.
  EXPECT_EQ(doc_.whereGroups, nullptr);
}

// Deleting asks twice when groups exist: first whether to delete, then whether the groups may go.
// Refusing either question must leave the conditions and the groups as they were.
TEST_F(ConditionList, DeletingAskAndDropsGroupsFirst) {
  struct Case {
    const char* what;
    int deleteAnswer, groupsAnswer;
    std::vector<int> messages;
    const char* items;
    std::vector<std::string> working;
  };
  Case cases[] = {
      {"confirmed", IDYES, IDOK, {IDS_QRY_CONDDELETE, IDS_QRY_CONDGROUPSDROPPED}, "1 AND 2",
       {"SALARY>100|AND", "EMPNO<3"}},
      {"groups kept", IDYES, IDCANCEL, {IDS_QRY_CONDDELETE, IDS_QRY_CONDGROUPSDROPPED}, "1 AND ( 2 OR 3 )",
       {"SALARY>100|AND", "DEPTNO=10|OR", "EMPNO<3"}},
      {"not confirmed", IDNO, IDOK, {IDS_QRY_CONDDELETE}, "1 AND ( 2 OR 3 )",
       {"SALARY>100|AND", "DEPTNO=10|OR", "EMPNO<3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Frees the lists of the case before; doc_ is cleared next so that the final TearDown does not
    // meet stale handles.
    TearDown();
    doc_ = {};
    Kernel().Reset();
    Kernel().answers = {{IDS_QRY_CONDDELETE, c.deleteAnswer}, {IDS_QRY_CONDGROUPSDROPPED, c.groupsAnswer}};
    Conditions(kThree, {{1, 2}});
    Run([&](HWND d) {
      SelectItems(d, 3, 3);  // condition 2
      ASSERT_EQ(QryCondDialog()->current, 1);
      EXPECT_TRUE(automation::PressButton(d, IDC_COND_DELETE));
      // The order counts as well. In the "not confirmed" case the question about the groups must
      // not appear.
      EXPECT_EQ(Kernel().BoxIds(), c.messages);
      EXPECT_EQ(Items(d), c.items);
      EXPECT_EQ(Working(), c.working);
      EXPECT_EQ(int(Lines(d).size()), int(c.working.size()));
      // The deletion touched the working copy alone; the document still has its three records.
      EXPECT_EQ(HIWORD(QryArrayGetDims(doc_.whereConditions)), 3);
      if (c.working.size() == 2) {
        // The new last condition shows no connector; the current one is the last picture's.
        EXPECT_EQ(Lines(d).back(), "EMP.EMPNO < 3 ");
        // Index 1 was deleted and index 1 stays current, now holding EMPNO<3. In "1 AND 2" that
        // condition is item 2.
        EXPECT_EQ(Selection(d), std::make_pair(2, 2));
        EXPECT_EQ(QryCondDialog()->current, 1);
      }
    });
  }
}

TEST_F(ConditionList, DeletingTheLastConditionEmptiesTheList) {
  Conditions({{"SALARY", ">", "100"}});
  Kernel().answers = {{IDS_QRY_CONDDELETE, IDYES}};
  Run([&](HWND d) {
    // No selection is needed first, since the dialog opens with condition 1 current.
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_DELETE));
    EXPECT_EQ(Items(d), "");
    EXPECT_TRUE(Lines(d).empty());
    // As with groups, an empty list is a null handle. Code that reads the working list has to
    // allow for that.
    EXPECT_EQ(QryCondDialog()->conditions, nullptr);
    EXPECT_EQ(QryCondDialog()->editingState, 0);
    EXPECT_FALSE(Enabled(d, IDC_COND_SHOWTEXT));
    // "&Neu" brings the controls back as condition 1.
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_NEW));
    EXPECT_EQ(Items(d), "1");
    EXPECT_EQ(Working(), std::vector<std::string>{"EMPNO=1"});
    EXPECT_TRUE(Enabled(d, IDC_COND_SHOWTEXT));
  });
}

TEST_F(ConditionList, TextViewMovesBlocksOfLines) {
  // With this group the items are "( 1 AND 2 ) OR 3", so condition 2 is at position 3 and
  // condition 3 at position 6.
  Conditions(kThree, {{0, 1}});
  Kernel().answers = {{IDS_QRY_CONDGROUPSDROPPED, IDOK}};
  Run([&](HWND d) {
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_SHOWTEXT));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_COND_TEXT)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_COND_LEFTLIST)));
    EXPECT_FALSE(Enabled(d, IDC_COND_NEW));
    EXPECT_EQ(automation::FieldText(d, IDC_COND_SHOWTEXT), "&Text verbergen");

    // Lines 2 and 3 selected: the pictures follow, and only "up" has a condition before.
    SendDlgItemMessage(d, IDC_COND_TEXT, LB_SETSEL, FALSE, -1);
    SendDlgItemMessage(d, IDC_COND_TEXT, LB_SETSEL, TRUE, 1);
    SendDlgItemMessage(d, IDC_COND_TEXT, LB_SETSEL, TRUE, 2);
    // LB_SETSEL does not notify the parent, so the message a user's click would cause is sent by
    // hand.
    SendMessage(d, WM_COMMAND, IDC_COND_TEXT, MAKELPARAM(0, LBN_SELCHANGE));
    EXPECT_EQ(Selection(d), std::make_pair(3, 6));
    EXPECT_TRUE(Enabled(d, IDC_COND_UP));
    // The block already ends on the last line, so it has no place to move down to.
    EXPECT_FALSE(Enabled(d, IDC_COND_DOWN));

    // Moving asks to drop the groups; records move whole, with their connectors.
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_UP));
    EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_CONDGROUPSDROPPED});
    // EMPNO's connector was hidden while it was the last record and now shows as AND. SALARY's AND
    // is hidden in its place, because each connector travels with its record.
    EXPECT_EQ(Working(), (std::vector<std::string>{"DEPTNO=10|OR", "EMPNO<3|AND", "SALARY>100"}));
    EXPECT_EQ(Items(d), "1 OR 2 AND 3");
    EXPECT_EQ(Lines(d).back(), "EMP.SALARY > 100 ");
    EXPECT_EQ(SelectedLines(d), (std::vector<int>{0, 1}));
    // The moved lines stay selected, and the pictures follow with items 0 to 2, "1 OR 2". This
    // lets the user press the button again for the same block.
    EXPECT_EQ(Selection(d), std::make_pair(0, 2));
    EXPECT_FALSE(Enabled(d, IDC_COND_UP));
    EXPECT_TRUE(Enabled(d, IDC_COND_DOWN));
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_DOWN));
    EXPECT_EQ(Working(), (std::vector<std::string>{"SALARY>100|AND", "DEPTNO=10|OR", "EMPNO<3"}));

    // Lines that are not consecutive select no pictures.
    SendDlgItemMessage(d, IDC_COND_TEXT, LB_SETSEL, FALSE, -1);
    SendDlgItemMessage(d, IDC_COND_TEXT, LB_SETSEL, TRUE, 0);
    SendDlgItemMessage(d, IDC_COND_TEXT, LB_SETSEL, TRUE, 2);
    SendMessage(d, WM_COMMAND, IDC_COND_TEXT, MAKELPARAM(0, LBN_SELCHANGE));
    EXPECT_EQ(Selection(d).first, -1);
    EXPECT_FALSE(Enabled(d, IDC_COND_UP));
    EXPECT_FALSE(Enabled(d, IDC_COND_DOWN));

    // Back to the pictures: the condition of the focused line becomes current.
    SendDlgItemMessage(d, IDC_COND_TEXT, LB_SETCARETINDEX, 2, 0);
    // Forgets the earlier loads, so that the check below sees just the one caused by leaving the
    // text view.
    controls.loaded.clear();
    EXPECT_TRUE(automation::PressButton(d, IDC_COND_SHOWTEXT));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_COND_TEXT)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_COND_LEFTLIST)));
    EXPECT_EQ(automation::FieldText(d, IDC_COND_SHOWTEXT), "&Text anzeigen");
    EXPECT_EQ(Selection(d), std::make_pair(4, 4));
    EXPECT_EQ(QryCondDialog()->current, 2);
    EXPECT_EQ(controls.loaded, std::vector<int>{2});
  });
}

// Here from is an item position and to is a gap position, as Drag takes them. A dragged record
// keeps its own connector, so EMPNO in front of SALARY gives AND, and the OR of DEPTNO disappears
// at the end. Gap 3 lies before the OR, yet condition 1 lands behind condition 3 and not between
// the two. Dragging a parenthesis changes nothing.
TEST_F(ConditionList, DraggingMovesConditionsAndPutsParenthesesBack) {
  struct Case {
    const char* what;
    std::vector<ConditionGroup> groups;
    int from, to;
    const char* items;
    std::vector<std::string> working;
  };
  Case cases[] = {
      {"3 in front of 1", {}, 4, 0, "1 AND 2 AND 3", {"EMPNO<3|AND", "SALARY>100|AND", "DEPTNO=10"}},
      {"1 in front of a connector", {}, 0, 3, "1 OR 2 AND 3", {"DEPTNO=10|OR", "EMPNO<3|AND", "SALARY>100"}},
      {"a parenthesis", {{1, 2}}, 2, 0, "1 AND ( 2 OR 3 )", {"SALARY>100|AND", "DEPTNO=10|OR", "EMPNO<3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    doc_ = {};
    Conditions(kThree, c.groups);
    Run([&](HWND d) {
      Drag(d, c.from, c.to);
      EXPECT_EQ(Items(d), c.items);
      EXPECT_EQ(Working(), c.working);
      EXPECT_EQ(int(Lines(d).size()), 3);
    });
  }
}

TEST_F(ConditionList, ChangingTheConditionAsksToApplyEdits) {
  // Built once for both cases, because cancelling the dialog keeps the document's list unchanged.
  Conditions(kThree);
  struct Case {
    int answer;
    std::vector<std::string> working;
  };
  // With Yes, condition 1 becomes the stored EMPNO=1 and takes the switched connector, OR. With
  // No, the record stays and its picture has to go back to AND.
  Case cases[] = {{IDYES, {"EMPNO=1|OR", "DEPTNO=10|OR", "EMPNO<3"}},
                  {IDNO, {"SALARY>100|AND", "DEPTNO=10|OR", "EMPNO<3"}}};
  for (const Case& c : cases) {
    Kernel().Reset();
    Kernel().answers = {{IDS_QRY_CONDAPPLYFIRST, c.answer}};
    Run([&](HWND d) {
      // The user switches condition 1's connector: an edit of the current condition.
      SendDlgItemMessage(d, IDC_COND_PICTURES, PLM_SETSTATE, 1, 1);
      SendMessage(d, WM_COMMAND, IDC_COND_PICTURES, MAKELPARAM(0, PLN_EDIT));
      EXPECT_TRUE(QryCondDialog()->edited);
      EXPECT_TRUE(Enabled(d, IDC_COND_APPLY));
      // Item 2 is condition 2. Leaving condition 1 while it has edits is what brings up the
      // question.
      SelectItems(d, 2, 2);
      EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_CONDAPPLYFIRST});
      EXPECT_EQ(Working(), c.working);
      EXPECT_EQ(Items(d), c.answer == IDYES ? "1 OR 2 OR 3" : "1 AND 2 OR 3");
      EXPECT_EQ(QryCondDialog()->current, 1);
      EXPECT_FALSE(QryCondDialog()->edited);
    });
  }
}

TEST_F(ConditionList, AnEditShrinksTheSelectionAndKeepsOtherConnectors) {
  Conditions(kThree, {{1, 2}});
  Run([&](HWND d) {
    ASSERT_EQ(Items(d), "1 AND ( 2 OR 3 )");
    // The whole row, so that no condition is current when the connector is switched.
    SelectItems(d, 0, 6);
    EXPECT_EQ(QryCondDialog()->current, -1);
    // The user switches the connector after condition 2, which is not current: the
    // pictures and the list agree at once, and the selection shrinks to condition 3.
    SendDlgItemMessage(d, IDC_COND_PICTURES, PLM_SETSTATE, 4, 0);
    SendMessage(d, WM_COMMAND, IDC_COND_PICTURES, MAKELPARAM(0, PLN_EDIT));
    // Of the wide selection just condition 3 remains, at position 5, and it becomes the current
    // one.
    EXPECT_EQ(Selection(d), std::make_pair(5, 5));
    EXPECT_EQ(QryCondDialog()->current, 2);
    EXPECT_EQ(Working(), (std::vector<std::string>{"SALARY>100|AND", "DEPTNO=10|AND", "EMPNO<3"}));
    EXPECT_EQ(Lines(d)[1], "EMP.DEPTNO = 10  AND ");
  });
}

TEST_F(ConditionList, NewAsksToApplyTheEditedConditionFirst) {
  struct Case {
    int answer;
    std::vector<std::string> working, lines;
  };
  // With Yes the controls are stored twice, into condition 1 and into the new condition, so both
  // read EMPNO = 1. With No condition 1 keeps its own text.
  Case cases[] = {{IDYES, {"EMPNO=1|AND", "EMPNO=1"}, {"EMP.EMPNO = 1  AND ", "EMP.EMPNO = 1 "}},
                  {IDNO, {"SALARY>100|AND", "EMPNO=1"}, {"EMP.SALARY > 100  AND ", "EMP.EMPNO = 1 "}}};
  for (const Case& c : cases) {
    TearDown();
    doc_ = {};
    Kernel().Reset();
    Kernel().answers = {{IDS_QRY_APPLYBEFOREADD, c.answer}};
    Conditions({{"SALARY", ">", "100"}});
    Run([&](HWND d) {
      QryCondDialog()->edited = true;
      EXPECT_TRUE(automation::PressButton(d, IDC_COND_NEW));
      EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_APPLYBEFOREADD});
      EXPECT_EQ(Working(), c.working);
      EXPECT_EQ(Lines(d), c.lines);
      // The new condition is current, its picture selected.
      EXPECT_EQ(Items(d), "1 AND 2");
      EXPECT_EQ(Selection(d), std::make_pair(2, 2));
      EXPECT_EQ(QryCondDialog()->current, 1);
    });
  }
}

TEST_F(ConditionList, ClicksOnThePicturesReachTheList) {
  Conditions(kThree);
  Run([&](HWND d) {
    HWND pictures = GetDlgItem(d, IDC_COND_PICTURES);
    RECT rc;
    GetClientRect(pictures, &rc);
    // Picture 1 is 32 pixels wide from x 4, the connector 34 from 40, picture 2 from 78.
    automation::ClickWindow(pictures, 78 + 16, rc.bottom / 2);
    // The click works through queued messages; without this the checks would read the selection
    // from before it.
    automation::RunUntilIdle();
    EXPECT_EQ(Selection(d), std::make_pair(2, 2));
    EXPECT_EQ(QryCondDialog()->current, 1);
    EXPECT_EQ(SelectedLines(d), std::vector<int>{1});
    // A click on a connector switches it: an edit of the list.
    automation::ClickWindow(pictures, 40 + 17, rc.bottom / 2);
    automation::RunUntilIdle();
    // Only the connector after condition 1 changes. Condition 2 stays selected, so the click is an
    // edit beside the current condition.
    EXPECT_EQ(Items(d), "1 OR 2 OR 3");
    EXPECT_TRUE(QryCondDialog()->edited);
    // Condition 1's connector is not part of the current edit: its record follows.
    EXPECT_EQ(Working()[0], "SALARY>100|OR");
  });
}

}  // namespace
