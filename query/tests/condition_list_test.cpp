// The condition list's pictures and text lines built from a working list with groups,
// and the commands that change its shape: groups added and removed, conditions deleted,
// moved and dragged.
#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "platform/ctrllib/ctrllib.h"
#include "query/condition_list.h"
#include "platform/win/automation.h"
#include "query/conditions.h"
#include "query/tests/qry_fixture.h"

using namespace qrytest;

namespace {

LRESULT CALLBACK TestDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && wParam == QRY_IDC_CONDPICTURES) {
    QryCondPictureNotify(dialog, nullptr, HIWORD(lParam));
    return 0;
  }
  return DefWindowProc(dialog, msg, wParam, lParam);
}

class ConditionList : public QueryModule {
 protected:
  void SetUp() override {
    QueryModule::SetUp();
    // The control library stays loaded for the whole program (its classes with it).
    static HINSTANCE ctrllib = LoadLibrary("CTRLLIB");
    ASSERT_GE(HandleToWord(ctrllib), 32);
    WNDCLASS wc = {};
    wc.lpfnWndProc = TestDialogProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "CondListTestDialog";
    RegisterClass(&wc);
    dialog_ = CreateWindow("CondListTestDialog", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr,
                           GetModuleHandle(nullptr), nullptr);
    auto child = [&](const char* cls, int id, DWORD style) {
      return CreateWindow(cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 500, 40, dialog_, WordToHandle<HMENU>(id),
                          GetModuleHandle(nullptr), nullptr);
    };
    ASSERT_NE(child("PicList21", QRY_IDC_CONDPICTURES, 0), nullptr);
    child("LISTBOX", QRY_IDC_CONDLINES, LBS_MULTIPLESEL);
    for (int id : {IDOK, 101, QRY_IDC_CONDAPPLY, QRY_IDC_CONDDELETE, QRY_IDC_CONDADDGROUP, QRY_IDC_CONDREMOVEGROUP,
                   QRY_IDC_CONDUP, QRY_IDC_CONDDOWN})
      child("BUTTON", id, 0);
    fields_.user = "SCOTT";
    state_.fields = &fields_;
    state_.storeControls = [](HWND, QueryCondition* into) {
      // The controls hold EMP.NAME = 'new'.
      into->leftKind = QOPND_COLUMN;
      into->rightKind = QOPND_VALUE;
      into->valueType = 4;
      std::strcpy(into->leftTable, "EMP");
      std::strcpy(into->op, "=");
      into->leftOperand = QryCondTextCreate("NAME");
      into->rightOperand = QryCondTextCreate("new");
      return true;
    };
    state_.loadControls = [](HWND, int index) { Loaded().push_back(index); };
    Loaded().clear();
    QryCondListAttach(dialog_, &state_);
  }
  void TearDown() override {
    QryCondListDetach(dialog_);
    if (state_.list) QryCondArrayFree(state_.list);
    if (state_.groups) QryArrayFree(state_.groups);
    DestroyWindow(dialog_);
    QueryModule::TearDown();
  }
  static std::vector<int>& Loaded() {
    static std::vector<int> loaded;
    return loaded;
  }

  // Conditions on columns A, B, C, ... with the given connectors after them.
  void Build(std::vector<WORD> connectors) {
    for (size_t i = 0; i < connectors.size(); ++i) {
      HGLOBAL l = state_.list;
      l = l ? QryArrayInsert(l, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
      auto* c = static_cast<QueryCondition*>(QryArrayLock(l, static_cast<int>(i)));
      c->leftKind = QOPND_COLUMN;
      c->rightKind = QOPND_VALUE;
      c->valueType = 3;
      c->connector = connectors[i];
      std::strcpy(c->op, "=");
      std::string column(1, static_cast<char>('A' + i));
      c->leftOperand = QryCondTextCreate(column.c_str());
      c->rightOperand = QryCondTextCreate(std::to_string(i + 1).c_str());
      QryArrayUnlock(l);
      state_.list = l;
    }
  }
  void Group(WORD first, WORD last) {
    HGLOBAL g = state_.groups;
    g = g ? QryArrayInsert(g, -1) : QryArrayCreate(MAKELONG(1, sizeof(ConditionGroup)));
    *static_cast<ConditionGroup*>(QryArrayLock(g, HIWORD(QryArrayGetDims(g)) - 1)) = {first, last};
    QryArrayUnlock(g);
    state_.groups = g;
  }
  HWND Pictures() { return GetDlgItem(dialog_, QRY_IDC_CONDPICTURES); }
  // The picture list as text: numbers for conditions, "(" ")", "AND" / "OR".
  std::string Items() {
    std::string out;
    for (int i = 0, n = static_cast<int>(SendMessage(Pictures(), PLM_GETCOUNT, 0, 0)); i < n; ++i) {
      int d = static_cast<SHORT>(SendMessage(Pictures(), PLM_GETDATA, i, 0));
      if (!out.empty()) out += " ";
      if (d >= 0) out += std::to_string(d + 1);
      else if (d == QRY_CONDITEM_LPAREN) out += "(";
      else if (d == QRY_CONDITEM_RPAREN) out += ")";
      else out += SendMessage(Pictures(), PLM_GETSTATE, i, 0) ? "OR" : "AND";
    }
    return out;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> rows;
    HWND lines = GetDlgItem(dialog_, QRY_IDC_CONDLINES);
    for (int i = 0, n = static_cast<int>(SendMessage(lines, LB_GETCOUNT, 0, 0)); i < n; ++i) {
      char text[200] = "";
      SendMessage(lines, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    return rows;
  }
  std::vector<int> SelectedLines() {
    std::vector<int> out;
    HWND lines = GetDlgItem(dialog_, QRY_IDC_CONDLINES);
    for (int i = 0, n = static_cast<int>(SendMessage(lines, LB_GETCOUNT, 0, 0)); i < n; ++i)
      if (SendMessage(lines, LB_GETSEL, i, 0) > 0) out.push_back(i);
    return out;
  }
  void SelectItems(int first, int last) {
    SendMessage(Pictures(), PLM_SETSEL, 0, MAKELONG(first, last));
    SendMessage(dialog_, WM_COMMAND, QRY_IDC_CONDPICTURES, MAKELPARAM(HandleToWord(Pictures()), PLN_SELCHANGE));
  }
  std::pair<int, int> Selection() {
    LRESULT sel = SendMessage(Pictures(), PLM_GETSEL, 0, 0);
    return {static_cast<SHORT>(LOWORD(sel)), static_cast<SHORT>(HIWORD(sel))};
  }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog_, id)); }
  std::vector<std::string> Columns() {
    std::vector<std::string> out;
    for (int i = 0, n = state_.list ? HIWORD(QryArrayGetDims(state_.list)) : 0; i < n; ++i) {
      out.push_back(QryCondText(static_cast<QueryCondition*>(QryArrayLock(state_.list, i))->leftOperand));
      QryArrayUnlock(state_.list);
    }
    return out;
  }
  std::vector<std::pair<int, int>> GroupRecords() {
    std::vector<std::pair<int, int>> out;
    for (int i = 0, n = state_.groups ? HIWORD(QryArrayGetDims(state_.groups)) : 0; i < n; ++i) {
      auto* g = static_cast<ConditionGroup*>(QryArrayLock(state_.groups, i));
      out.push_back({g->first, g->last});
      QryArrayUnlock(state_.groups);
    }
    return out;
  }

  HWND dialog_ = nullptr;
  QryQueryFields fields_;
  QryCondListState state_;
};

TEST_F(ConditionList, PicturesAndLinesShowConditionsConnectorsAndGroups) {
  Build({0, 1, 0});
  QryCondRebuildList(dialog_);
  EXPECT_EQ(Items(), "1 AND 2 OR 3");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  auto endsWith = [](const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(endsWith(lines[0], " AND ")) << lines[0];
  EXPECT_TRUE(endsWith(lines[1], " OR ")) << lines[1];
  EXPECT_FALSE(endsWith(lines[2], "AND ") || endsWith(lines[2], "OR ")) << lines[2];

  // Conditions 2 and 3 put in parentheses.
  SelectItems(2, 4);
  EXPECT_TRUE(Enabled(QRY_IDC_CONDADDGROUP));
  QryCondAddGroup(dialog_);
  EXPECT_EQ(Items(), "1 AND ( 2 OR 3 )");
  EXPECT_EQ(GroupRecords(), (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(Selection(), std::make_pair(3, 5));
  // The "(" alone stands for its group, and the group can go again.
  SelectItems(2, 2);
  EXPECT_EQ(Selection(), std::make_pair(2, 6));
  EXPECT_EQ(SelectedLines(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(Enabled(QRY_IDC_CONDREMOVEGROUP));
}

TEST_F(ConditionList, GroupButtonsNeedAWholeRunOfConditions) {
  Build({0, 1, 0});
  Group(1, 2);
  QryCondRebuildList(dialog_);
  ASSERT_EQ(Items(), "1 AND ( 2 OR 3 )");
  struct Case {
    const char* what;
    int first, last;
    bool add, remove;
  } cases[] = {
      {"starts on a connector", 1, 3, false, false},
      {"cuts the group", 0, 3, false, false},
      {"one condition", 0, 0, true, false},
      {"all of it", 0, 6, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SelectItems(c.first, c.last);
    EXPECT_EQ(Enabled(QRY_IDC_CONDADDGROUP), c.add);
    EXPECT_EQ(Enabled(QRY_IDC_CONDREMOVEGROUP), c.remove);
  }
  // Removing the group: the parentheses and the record go.
  SelectItems(2, 6);
  QryCondRemoveGroup(dialog_);
  EXPECT_EQ(Items(), "1 AND 2 OR 3");
  EXPECT_TRUE(GroupRecords().empty());
}

TEST_F(ConditionList, DeletingAsksFirstAndDropsTheGroupsOnOk) {
  Build({0, 1, 0});
  Group(0, 1);
  QryCondRebuildList(dialog_);
  state_.current = 1;
  state_.editing = 1;
  struct Case {
    const char* what;
    std::vector<int> answers;
    std::vector<int> asked;
    std::vector<std::string> columns;
  } cases[] = {
      {"no to deleting", {IDNO}, {IDS_QRY_DELETECONDITION}, {"A", "B", "C"}},
      {"cancel to dropping the groups", {IDYES, IDCANCEL}, {IDS_QRY_DELETECONDITION, IDS_QRY_DROPGROUPS},
       {"A", "B", "C"}},
      {"yes and OK", {IDYES, IDOK}, {IDS_QRY_DELETECONDITION, IDS_QRY_DROPGROUPS}, {"A", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Kernel().messages.clear();
    Kernel().boxAnswers = c.answers;
    QryCondDelete(dialog_, nullptr);
    EXPECT_EQ(Kernel().BoxIds(), c.asked);
    EXPECT_EQ(Columns(), c.columns);
  }
  EXPECT_TRUE(GroupRecords().empty());
  EXPECT_EQ(Items(), "1 AND 2");
}

TEST_F(ConditionList, DeletingTheMiddleConditionKeepsTheOthersWithTheirConnectors) {
  Build({1, 0, 0});
  QryCondRebuildList(dialog_);
  state_.current = 1;
  state_.editing = 1;
  Kernel().boxAnswers = {IDYES};  // no groups: no second question
  QryCondDelete(dialog_, nullptr);
  EXPECT_EQ(Columns(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Items(), "1 OR 2");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("A = 1"), std::string::npos);
  EXPECT_NE(lines[0].find(" OR"), std::string::npos);
  EXPECT_EQ(lines[1].find(" OR"), std::string::npos);
  EXPECT_EQ(Loaded().back(), 1);
}

TEST_F(ConditionList, MovingABlockSwapsItWithItsNeighbour) {
  Build({0, 1, 0});
  QryCondRebuildList(dialog_);
  HWND lines = GetDlgItem(dialog_, QRY_IDC_CONDLINES);
  SendMessage(lines, LB_SETSEL, TRUE, 1);
  SendMessage(lines, LB_SETSEL, TRUE, 2);
  QryCondSyncListFromLines(dialog_);
  EXPECT_TRUE(Enabled(QRY_IDC_CONDUP));
  EXPECT_FALSE(Enabled(QRY_IDC_CONDDOWN));
  QryCondMoveBlock(dialog_, -1, nullptr);
  EXPECT_EQ(Columns(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(SelectedLines(), (std::vector<int>{0, 1}));
  EXPECT_EQ(Items(), "1 OR 2 AND 3");  // records moved with their connectors
  QryCondMoveBlock(dialog_, 1, nullptr);
  EXPECT_EQ(Columns(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ConditionList, DraggingMovesConditionsAndPutsParenthesesBack) {
  Build({0, 0, 0});
  QryCondRebuildList(dialog_);
  // The control's layout: a gap of 4 pixels before each item.
  auto edges = [&] {
    std::vector<int> x;
    int at = 4;
    for (int i = 0, n = static_cast<int>(SendMessage(Pictures(), PLM_GETCOUNT, 0, 0)); i < n; ++i) {
      x.push_back(at);
      int width = 34;
      if (SendMessage(Pictures(), PLM_GETSTATE, i, 0) < 0) {
        BITMAP bm{};
        auto b = reinterpret_cast<HBITMAP>(SendMessage(Pictures(), PLM_GETPICTURE, i, 0));
        width = b && GetObject(b, sizeof bm, &bm) ? bm.bmWidth : 16;
      }
      at += width + 4;
    }
    x.push_back(at);
    return x;
  };
  auto drag = [&](int item, int gap) {
    std::vector<int> e = edges();
    int fromX = (e[item] + e[item + 1] - 4) / 2;
    int toX = gap == 0 ? 1 : e[gap] - 3;
    win::automation::DragWindow(Pictures(), fromX, 10, toX, 10);
    win::automation::RunUntilIdle();
  };
  drag(4, 0);  // condition 3 in front of condition 1
  EXPECT_EQ(Columns(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(Items(), "1 AND 2 AND 3");
  drag(0, 3);  // the first condition in front of a connector: it goes to the end
  EXPECT_EQ(Columns(), (std::vector<std::string>{"A", "B", "C"}));

  Group(0, 1);
  QryCondRebuildList(dialog_);
  ASSERT_EQ(Items(), "( 1 AND 2 ) AND 3");
  drag(0, 6);  // a parenthesis dragged away comes back
  EXPECT_EQ(Items(), "( 1 AND 2 ) AND 3");
  EXPECT_EQ(Columns(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ConditionList, LoadingWorksOnACopyAndTheTextViewTakesTurnsWithTheControls) {
  Build({0, 1, 0});
  Group(1, 2);
  QueryDocument* doc = QryAllocDocument();
  doc->whereConditions = state_.list;
  doc->whereGroups = state_.groups;
  state_.list = state_.groups = nullptr;
  EXPECT_EQ(QryCondLoadList(dialog_, doc), 1);
  EXPECT_EQ(Items(), "1 AND ( 2 OR 3 )");
  EXPECT_EQ(Loaded(), std::vector<int>{0});
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
  EXPECT_NE(state_.list, static_cast<HGLOBAL>(doc->whereConditions));
  // Deleting in the dialog leaves the document's list alone.
  state_.current = 2;
  Kernel().boxAnswers = {IDYES, IDOK};
  QryCondDelete(dialog_, doc);
  EXPECT_EQ(Columns(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(HIWORD(QryArrayGetDims(doc->whereConditions)), 3);

  HWND lines = GetDlgItem(dialog_, QRY_IDC_CONDLINES);
  ShowWindow(lines, SW_HIDE);
  auto buttonText = [&] {
    char text[40] = "";
    GetWindowText(GetDlgItem(dialog_, QRY_IDC_CONDTEXTBUTTON), text, sizeof text);
    return std::string(text);
  };
  QryCondToggleText(dialog_);
  EXPECT_TRUE(IsWindowVisible(lines));
  EXPECT_EQ(buttonText(), "&Text verbergen");
  EXPECT_FALSE(Enabled(QRY_IDC_CONDAPPLY));
  QryCondToggleText(dialog_);
  EXPECT_FALSE(IsWindowVisible(lines));
  EXPECT_EQ(buttonText(), "&Text anzeigen");
  EXPECT_TRUE(Enabled(QRY_IDC_CONDAPPLY));
  QryFreeDocument(nullptr, doc);
}

}  // namespace
