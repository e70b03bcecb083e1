// The table-link window on DEMO and on a scratch database whose foreign key joins columns
// of other names: the boxes' placement and scroll bars, the master's rows collapsed and
// expanded, the join lines' routes, hit codes, selection by keys, editing the plan, pairs
// by join key, name and type, the drop-down column list and the four plan blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "form/designer/fet_services.h"
#include "form/designer/link_window.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/plan_blocks.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "tests/support/screen_reference.h"
#include "tests/support/shell.h"

namespace {

namespace au = win::automation;

// Shared by the whole process, so SetUp empties it, and a test that counts codes from a later step
// empties it again just before that step.
std::vector<WORD> g_codes;  // notification codes the parent heard from control 90

// Only control 90, the id Open gives the link window, is recorded, so the column list's own
// WM_COMMAND leaves no entry. The code sits in the high word of lParam and the window handle in
// the low word, the 16-bit packing. Every message still goes on to DefWindowProc.
LRESULT CALLBACK Parent(HWND w, UINT m, WPARAM wParam, LPARAM lParam) {
  if (m == WM_COMMAND && LOWORD(wParam) == 90) g_codes.push_back(HIWORD(lParam));
  return DefWindowProc(w, m, wParam, lParam);
}

// The first bytes of a block (the block may be larger), which is freed.
std::string Bytes(HGLOBAL block, size_t length) {
  // A null or too small block becomes a marker text, so the comparison in the test fails with
  // something readable instead of reading past the block's end.
  if (!block) return "(none)";
  if (GlobalSize(block) < length) return "(short)";
  // Built from pointer and length because the blocks hold zero bytes; a plain C string would end
  // at the first of them.
  std::string out(static_cast<const char*>(GlobalLock(block)), length);
  GlobalUnlock(block);
  GlobalFree(block);
  return out;
}

// The master table is not named because a plan has just one. An empty column name stands for a
// column not chosen yet.
struct Link {
  std::string dependent, dependentColumn, masterColumn;
};

// SetUp prepares the frame, the databases and a parent window, but the link window exists only
// after Open, so each test calls that first. Helpers containing ASSERT macros only return from
// themselves on failure, which is why tests wrap them in ASSERT_NO_FATAL_FAILURE.
class LinkWindow : public ::testing::Test {
 protected:
  HWND parent = nullptr, link = nullptr;
  WORD connection = 0;

  void SetUp() override {
    std::string tmp = orvek_test::Env("ORVEK_TEST_TMP") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The directory carries the test's name and is emptied first: CREATE TABLE would fail on a
    // scratch database left by an earlier run.
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    std::string scratch = tmp + "/links.sqlite";
    // The shell command's exit status must be 0. CHIEF refers to ID under another name, and WID is
    // an INTEGER standing before it, so pairing by name and type picks a different column than the
    // foreign key does.
    ASSERT_EQ(std::system(("sqlite3 '" + scratch +
                           "' \"CREATE TABLE BOSS (ID INTEGER NOT NULL PRIMARY KEY, LABEL VARCHAR(10));"
                           " CREATE TABLE WORKER (WID INTEGER, NAME VARCHAR(10), CHIEF INTEGER REFERENCES BOSS (ID));"
                           " CREATE TABLE STAMPS (WHEN_ DATE)\"")
                              .c_str()),
              0);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the frame is created.
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << orvek_test::Env("ORVEK_BUILD_DIR")
                                             << "/samples/demo.sqlite\nLINKS=sqlite:" << scratch << "\n";
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    ASSERT_TRUE(appkrn::LoadDocumentModule("FRMDOC"));
    WNDCLASS wc{};
    wc.lpfnWndProc = Parent;
    wc.lpszClassName = "LinkTestParent";
    WNDCLASS probe;
    // A window class outlives its windows and SetUp runs for each test in the process. Registering
    // the same name twice fails, so the class is looked up first.
    if (!GetClassInfo(nullptr, wc.lpszClassName, &probe)) RegisterClass(&wc);
    parent = CreateWindow("LinkTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr, nullptr,
                          nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    g_codes.clear();
    // Message boxes and beeps are recorded for the whole process; a test expecting exactly one
    // beep needs the record empty at its start.
    au::ClearMessageBoxes();
    au::ClearBeeps();
  }
  void TearDown() override {
    // Runs even when SetUp stopped at a failed ASSERT, hence the checks. Destroying the parent
    // destroys the link window as its child, and that comes before its connection is removed
    // because the window holds a cursor.
    if (parent) DestroyWindow(parent);
    if (connection) SqleRemoveConnection(connection);
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    // Pending messages are run first, so that a quit request they cause is cleared as well and
    // does not reach the next test.
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearAnswers();
  }

  // At the default size the plans of two dependents used here need no horizontal scroll bar; tests
  // of scrolling pass a smaller width or resize the window later.
  void Open(const char* database = "DEMO", int width = 900, int height = 500) {
    SqleConnectionInfo login{};
    lstrcpyn(login.database, database, sizeof login.database);
    lstrcpyn(login.user, "SYSADM", sizeof login.user);
    connection = SqleAddConnection(&login);
    ASSERT_NE(connection, 0);
    // For a child window the menu argument is the control id, here the 90 that Parent listens for.
    // The border makes the client area smaller than width by height, so tests measure positions
    // against Area().
    link = CreateWindow("Vorno:LnkCtrl", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, width, height, parent,
                        reinterpret_cast<HMENU>(90), nullptr, nullptr);
    ASSERT_NE(link, nullptr);
    SendMessage(link, LNKM_SETCONNECTION, connection, 0);
  }
  // Read again at each use rather than kept, since M() is null for an empty plan and changes when
  // another table becomes the master.
  LinkHeader* H() { return LnkHeaderOf(link); }
  LinkMasterTable* M() { return H()->master; }

  // Builds a list of zero-terminated names closed by one more zero: DEPARTMENTS alone gives 11 + 1
  // + 1 = 13 bytes. On an empty plan the first name becomes the master; on an existing plan the
  // names are added as dependents.
  LRESULT Tables(const std::vector<std::string>& names) {
    std::string block;
    for (const auto& n : names) block += n + '\0';
    block += '\0';
    return SendMessage(link, LNKM_ADDTABLES, 0, reinterpret_cast<LPARAM>(block.data()));
  }
  LRESULT Links(const std::vector<Link>& links) {
    // The vector starts zeroed, so the entry fields not filled below, such as the master table and
    // the comparison, go in empty.
    std::vector<char> block(FormLinkListSize(static_cast<WORD>(links.size())));
    auto* head = reinterpret_cast<FormLinkListHead*>(block.data());
    head->count = static_cast<WORD>(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
      FormLinkEntry& e = FormLinkEntries(head)[i];
      // lstrcpyn takes the size of the field including the terminator, so a longer name is cut and
      // never runs into the next field.
      lstrcpyn(e.dependentTable, links[i].dependent.c_str(), sizeof e.dependentTable);
      lstrcpyn(e.dependentColumn, links[i].dependentColumn.c_str(), sizeof e.dependentColumn);
      lstrcpyn(e.masterColumn, links[i].masterColumn.c_str(), sizeof e.masterColumn);
    }
    return SendMessage(link, LNKM_ADDLINKS, 0, reinterpret_cast<LPARAM>(block.data()));
  }
  // The plan DEPARTMENTS with the dependents and links given, laid out.
  void Plan(const std::vector<std::string>& dependents, const std::vector<Link>& links) {
    // DEPARTMENTS goes first because the first name of an empty plan becomes the master. The plan
    // must therefore be empty when this is called.
    std::vector<std::string> names{"DEPARTMENTS"};
    names.insert(names.end(), dependents.begin(), dependents.end());
    ASSERT_EQ(Tables(names), 1);
    ASSERT_EQ(Links(links), 1);
    // Laid out at once, so that the tests can read the box rectangles without waiting for a paint.
    LnkLayout(link, H());
  }
  // An index of -1 marks a column not chosen and shows as a dash.
  std::string Column(HTBLCOLARRAY columns, int index) { return index < 0 ? "-" : TBLCOLARRAYDREF(columns, index)->name; }
  // The master's column stands left of the equals sign. Each index counts in its own table's
  // column array: master 0 and dependent 3 for DEPARTMENTS and EMPLOYEES read DEPTNO=DEPTNO. The
  // dependent and the pair must exist, as neither result is checked.
  std::string PairText(int dependent, int pair) {
    LinkDependentTable* t = LnkDependent(M(), dependent);
    LinkColumnPair* p = LnkPair(t, pair);
    return Column(M()->columns, p->master) + "=" + Column(t->columns, p->dependent);
  }
  // Compares only as many bytes as expected, since the block may be larger. The message number is
  // printed on failure because many calls look alike.
  void Expect(UINT message, const std::string& bytes) {
    EXPECT_EQ(Bytes(reinterpret_cast<HGLOBAL>(SendMessage(link, message, 0, 0)), bytes.size()), bytes) << message;
  }
  RECT Area() {
    RECT a;
    LnkArea(link, &a);
    return a;
  }
};

// EMPLOYEES has one pair and ORDERS two, three lines in all. DEPTNO is used twice and NAME once,
// so the collapsed master shows two rows and the expanded one three.
const std::vector<Link> kThree{{"EMPLOYEES", "DEPTNO", "DEPTNO"}, {"ORDERS", "EMPNO", "DEPTNO"}, {"ORDERS", "CUSTNO", "NAME"}};

// The second and third cases hold the same links with the dependents swapped: whichever table
// stands right of the master sets the channel's height, two pairs for ORDERS and one for
// EMPLOYEES.
TEST_F(LinkWindow, BoxesAreCentredSpacedAndDroppedBelowTheChannel) {
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    std::vector<std::string> dependents;
    std::vector<Link> links;
    int channelRows;  // pairs of the dependents right of the master's left edge, at least one
  } cases[] = {
      {{}, {}, 0},
      {{"EMPLOYEES", "ORDERS"}, {{"EMPLOYEES", "DEPTNO", "DEPTNO"}, {"ORDERS", "EMPNO", "DEPTNO"}, {"ORDERS", "CUSTNO", "NAME"}}, 2},
      {{"ORDERS", "EMPLOYEES"}, {{"ORDERS", "EMPNO", "DEPTNO"}, {"ORDERS", "CUSTNO", "NAME"}, {"EMPLOYEES", "DEPTNO", "DEPTNO"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dependents.size());
    // The window keeps its plan between cases. Selecting -1, the master, and removing it takes the
    // dependents along, so that Plan starts on an empty plan again.
    if (M()) {
      H()->selectedTable = -1;
      LnkRemoveTable(link, H(), FALSE);
    }
    ASSERT_NO_FATAL_FAILURE(Plan(c.dependents, c.links));
    RECT a = Area(), box = M()->box;
    LinkHeader* h = H();
    // Both halves are rounded down separately, as the layout does it: an area of 900 and a box of
    // 101 give 450 - 50 = 400, where (900 - 101) / 2 would give 399.
    EXPECT_EQ(box.left, a.left + (a.right - a.left) / 2 - h->boxWidth / 2);
    EXPECT_EQ(box.right - box.left, h->boxWidth);
    EXPECT_EQ(box.top, a.top + h->rowHeight / 2);
    EXPECT_FALSE(h->hBarShown);
    int n = M()->dependentCount;
    ASSERT_EQ(n, static_cast<int>(c.dependents.size()));
    // Without dependents there are no gaps or channel to measure, so the 0 in the first case's
    // channelRows is never read.
    if (!n) continue;
    // Equal gaps between the boxes and at the left edge.
    int gap = LnkDependent(M(), 0)->box.left - a.left;
    for (int d = 1; d < n; ++d) EXPECT_EQ(LnkDependent(M(), d)->box.left - LnkDependent(M(), d - 1)->box.right, gap);
    // The last gap may be wider, since whole-pixel gaps leave a remainder: 100 free pixels over
    // three gaps are 33, 33 and 34.
    EXPECT_GE(a.right - LnkDependent(M(), n - 1)->box.right, gap);
    for (int d = 0; d < n; ++d) EXPECT_EQ(LnkDependent(M(), d)->box.top - box.bottom, c.channelRows * h->rowHeight);
  }
}

// At 260 wide the master's three dependents do not fit side by side, so the horizontal bar is
// there from the first layout.
TEST_F(LinkWindow, ScrollBarsAppearWithARangeAndPullThePositionBack) {
  ASSERT_NO_FATAL_FAILURE(Open("DEMO", 260, 500));
  ASSERT_NO_FATAL_FAILURE(Plan({"EMPLOYEES", "ORDERS", "CUSTOMERS"},
                               {{"EMPLOYEES", "DEPTNO", "DEPTNO"}, {"ORDERS", "EMPNO", "DEPTNO"}, {"CUSTOMERS", "CUSTNO", "DEPTNO"}}));
  LinkHeader* h = H();
  ASSERT_TRUE(h->hBarShown);
  HWND bar = GetDlgItem(link, LNK_HSCROLL_ID);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(IsWindowVisible(bar));
  int low = 0, high = 0;
  GetScrollRange(bar, SB_CTL, &low, &high);
  EXPECT_GE(high, 1);
  // Scrolled to the end, the boxes move left by the position in char widths.
  int before = M()->box.left;
  // The new position travels in the low word of lParam, not in wParam, which holds only the scroll
  // code.
  SendMessage(link, WM_HSCROLL, SB_THUMBPOSITION, MAKELONG(high, 0));
  EXPECT_EQ(h->hPos, high);
  // With a maximum of 12 and characters 8 wide, for example, the master's box stands 96 pixels
  // further left.
  EXPECT_EQ(M()->box.left, before - high * h->charWidth);
  // A wider window that still does not fit has a smaller maximum: the position follows it.
  MoveWindow(link, 0, 0, 330, 500, TRUE);
  int newHigh = 0;
  GetScrollRange(bar, SB_CTL, &low, &newHigh);
  // Without a smaller maximum the next two checks would prove nothing. If it fell from 20 to 11, a
  // position of 20 would have to come back to 11, in the header and in the bar alike.
  ASSERT_LT(newHigh, high);
  EXPECT_EQ(h->hPos, newHigh);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), newHigh);
  // Wide enough: the bar goes and the position is 0 again.
  MoveWindow(link, 0, 0, 900, 500, TRUE);
  EXPECT_FALSE(h->hBarShown);
  EXPECT_EQ(h->hPos, 0);
  // A low window needs the vertical bar, whose range is at least one too.
  MoveWindow(link, 0, 0, 900, 90, TRUE);
  EXPECT_TRUE(h->vBarShown);
  GetScrollRange(GetDlgItem(link, LNK_VSCROLL_ID), SB_CTL, &low, &high);
  EXPECT_GE(high, 1);
}

TEST_F(LinkWindow, MasterRowsCollapsedAndExpandedWithKeyRowsFirst) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Plan({"EMPLOYEES", "ORDERS"}, kThree));
  struct Case {
    bool keys, expanded;
    int rows;
    std::vector<int> rowOfPair;  // of the three pairs in order
    // A row's link is packed as MAKELONG(dependent, pair). A collapsed row can stand for several
    // pairs and so yields LNK_NOTHING, and the row of an update key yields LNK_KEYROW.
    LONG linkOfRow0;
  } cases[] = {
      {false, false, 2, {0, 0, 1}, LNK_NOTHING},
      {false, true, 3, {0, 1, 2}, MAKELONG(0, 0)},
      {true, false, 2, {0, 0, 1}, LNK_NOTHING},
      {true, true, 4, {1, 2, 3}, LNK_KEYROW},
  };
  // One entry per table, master first: a two-byte key count, low byte first, then the table and
  // key names if the count is not 0. DEPARTMENTS with DEPTNO takes 2 + 12 + 7 = 21 bytes; the two
  // dependents without keys take 2 each and the closing zero 1. The lengths are spelled out
  // because a literal would end at its first zero.
  std::string keys = std::string("\1\0DEPARTMENTS\0DEPTNO\0", 21) + std::string("\0\0\0\0\0", 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << c.expanded);
    // Keys once set stay set, so the cases without keys have to come first in the table.
    if (c.keys) {
      ASSERT_EQ(SendMessage(link, LNKM_SETUPDATEKEYS, 0, reinterpret_cast<LPARAM>(keys.data())), 1);
    }
    M()->expanded = c.expanded;
    // Here -1 means the master. A key row appears only when expanded: 1 key and 3 pairs make 4
    // rows and move each pair down by one, while the collapsed master stays at 2.
    EXPECT_EQ(LnkRowCount(M(), -1), c.rows);
    EXPECT_EQ(LnkMasterRowOfPair(M(), 0, 0), c.rowOfPair[0]);
    EXPECT_EQ(LnkMasterRowOfPair(M(), 1, 0), c.rowOfPair[1]);
    EXPECT_EQ(LnkMasterRowOfPair(M(), 1, 1), c.rowOfPair[2]);
    EXPECT_EQ(LnkMasterRowLink(M(), 0), c.linkOfRow0);
  }
  // Dependent 1 is ORDERS with its two pairs; index 2 is past the last dependent and gives
  // LNK_NOTHING, as a null master does below.
  EXPECT_EQ(LnkRowCount(M(), 1), 2);
  EXPECT_EQ(LnkRowCount(M(), 2), LNK_NOTHING);
  // For -1 the links of all dependents are added up, 1 + 2.
  EXPECT_EQ(LnkLinkCount(M(), -1), 3);
  EXPECT_EQ(LnkRowCount(nullptr, -1), LNK_NOTHING);
}

TEST_F(LinkWindow, LinesRunDirectlyToTheLeftAndThroughTheChannelToTheRight) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Plan({"EMPLOYEES", "ORDERS"}, kThree));
  LinkHeader* h = H();
  RECT m = M()->box;
  RECT left = LnkDependent(M(), 0)->box, right = LnkDependent(M(), 1)->box;
  // The expected routes depend on which side of the master each box lies, so that is settled
  // before any point is compared.
  ASSERT_LT(left.left, m.left);
  ASSERT_GT(right.left, m.left);
  // Six points is the longest route expected here. Lines are numbered through the dependents in
  // order: 0 is EMPLOYEES, 1 and 2 are the pairs of ORDERS.
  POINT p[6];
  // Dependent left of the master: along the master row, down beside the dependent, in.
  ASSERT_EQ(LnkRouteLink(h, 0, p), 4);
  int row = m.top + h->titleHeight + h->rowHeight / 2;
  EXPECT_EQ(p[0].x, m.left);
  EXPECT_EQ(p[0].y, row);
  EXPECT_EQ(p[1].x, left.left - h->charWidth);
  EXPECT_EQ(p[3].x, left.left);
  EXPECT_EQ(p[3].y, left.top + h->titleHeight + h->rowHeight / 2);
  // Dependent right of it: out to the left, down below the master, across, down, in;
  // line i of N turns (N - i) chars out.
  ASSERT_EQ(LnkRouteLink(h, 2, p), 6);
  EXPECT_EQ(p[1].x, m.left - 1 * h->charWidth);
  EXPECT_EQ(p[2].y, m.bottom + 1 * h->charHeight);
  EXPECT_EQ(p[3].x, right.left - 2 * h->charWidth);  // the second pair of its box
  EXPECT_EQ(p[5].x, right.left);
  // The second pair enters at the middle of the dependent's second row, one row height below the
  // first.
  EXPECT_EQ(p[5].y, right.top + h->titleHeight + h->rowHeight + h->rowHeight / 2);
  ASSERT_EQ(LnkRouteLink(h, 1, p), 6);
  EXPECT_EQ(p[1].x, m.left - 2 * h->charWidth);
  EXPECT_EQ(LnkRouteLink(h, 3, p), 0);
}

TEST_F(LinkWindow, HitCodesOfTitlesRowsAndButtons) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The rectangle and code arguments may be null when only the result is wanted.
  EXPECT_EQ(LnkHitTest(H(), MakePoint(50, 50), nullptr, nullptr, FALSE), LNKHIT_NONE);  // empty plan
  ASSERT_NO_FATAL_FAILURE(Plan({"EMPLOYEES", "ORDERS"}, kThree));
  LinkHeader* h = H();
  M()->expanded = 1;  // the dependents' places below the expanded master
  LnkLayout(link, h);
  RECT m = M()->box, d = LnkDependent(M(), 1)->box;
  // The buttons are as wide as a vertical scroll bar, so half of that in from the right edge hits
  // the middle of one.
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  int titleY = m.top + h->titleHeight / 2, row0 = m.top + h->titleHeight + h->rowHeight / 2;
  int dRow1 = d.top + h->titleHeight + h->rowHeight + h->rowHeight / 2;
  struct Case {
    bool expanded;
    POINT at;
    SHORT code;
    // Titles give 0, while rows and their buttons give MAKELONG(dependent, pair). The expanded
    // master's second row is thus MAKELONG(1, 0), the first pair of ORDERS.
    LONG result;
  } cases[] = {
      {false, MakePoint(m.left + 10, titleY), LNKHIT_MASTERTITLE, 0},
      {false, MakePoint(m.right - 2, titleY), LNKHIT_MASTERBUTTON, 0},
      {false, MakePoint(m.left + 10, row0), LNKHIT_MASTERROW, LNK_NOTHING},
      {false, MakePoint(m.right - bw / 2, row0), LNKHIT_NONE, LNKHIT_NONE},  // collapsed: no drop-down
      {true, MakePoint(m.left + 10, row0 + h->rowHeight), LNKHIT_MASTERROW, MAKELONG(1, 0)},
      {true, MakePoint(m.right - bw / 2, row0 + 2 * h->rowHeight), LNKHIT_MASTERDROP, MAKELONG(1, 1)},
      {true, MakePoint(d.left + 10, d.top + 3), LNKHIT_DEPTITLE, 0},
      {true, MakePoint(d.left + 10, dRow1), LNKHIT_DEPROW, MAKELONG(1, 1)},
      {true, MakePoint(d.right - bw / 2, dRow1), LNKHIT_DEPDROP, MAKELONG(1, 1)},
      {true, MakePoint(Area().left + 1, Area().bottom - 2), LNKHIT_NONE, LNKHIT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    // Only the flag changes, with no new layout, so the points worked out above hold for all
    // cases. The collapsed ones use just the title and the first row, which exist in both states.
    M()->expanded = c.expanded;
    RECT r;
    // Preset to 99 so that a code the hit test fails to write is noticed.
    SHORT code = 99;
    EXPECT_EQ(LnkHitTest(h, c.at, &r, &code, FALSE), c.result);
    EXPECT_EQ(code, c.code);
    // The rectangle is checked only for a hit, where it must contain the point.
    if (c.code != LNKHIT_NONE) {
      EXPECT_TRUE(PtInRect(&r, c.at));
    }
  }
}

TEST_F(LinkWindow, ArrowKeysWrapThroughBoxesAndRows) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Tables({"DEPARTMENTS"}), 1);
  SendMessage(link, WM_KEYDOWN, VK_RIGHT, 0);  // a master alone: keys do nothing
  EXPECT_EQ(H()->selectedTable, -1);
  ASSERT_EQ(Tables({"EMPLOYEES", "ORDERS"}), 1);
  ASSERT_EQ(Links(kThree), 1);
  LnkLayout(link, H());
  // Drops the codes sent while tables and links were added, so that the count at the end covers
  // the key presses alone.
  g_codes.clear();
  struct Step {
    UINT key;
    int table, row;
  } steps[] = {
      {VK_LEFT, 1, 0},    // from the master to the last dependent
      {VK_UP, 1, 1},      // up from the first row wraps to the last
      {VK_DOWN, 1, 0},    // down from the last wraps to the first
      {VK_RIGHT, -1, 0},  // from the last dependent back to the master
      {VK_RIGHT, 0, 0},
      {VK_LEFT, -1, 0},
  };
  for (const Step& s : steps) {
    SendMessage(link, WM_KEYDOWN, s.key, 0);
    EXPECT_EQ(H()->selectedTable, s.table);
    // Every box keeps its own selected row, so the row is read from the box now selected, with -1
    // for the master.
    SHORT row = s.table == -1 ? M()->selectedRow : LnkDependent(M(), s.table)->selectedRow;
    EXPECT_EQ(row, s.row);
  }
  // Four of the six steps are left or right and change the box; up and down move only the row and
  // send no such code.
  EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), LNKN_SELCHANGED), 4);  // box changes only
}

TEST_F(LinkWindow, BlocksOfALoneMasterAndOfAPlan) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(SendMessage(link, LNKM_GETTABLES, 0, 0), 0);  // empty plan
  ASSERT_EQ(Tables({"DEPARTMENTS"}), 1);
  Expect(LNKM_GETTABLES, std::string("DEPARTMENTS\0\0", 13));
  Expect(LNKM_GETTABLELEVELS, std::string("\1\0\2\0", 4));
  Expect(LNKM_GETLINKS, std::string("\0\0", 2));
  // Two bytes for the master's key count of 0 and one closing zero; each further table without
  // keys adds two, hence five bytes once EMPLOYEES is in.
  Expect(LNKM_GETUPDATEKEYS, std::string("\0\0\0", 3));
  ASSERT_EQ(Tables({"EMPLOYEES"}), 1);
  Expect(LNKM_GETUPDATEKEYS, std::string(5, '\0'));
  ASSERT_EQ(Links({{"EMPLOYEES", "DEPTNO", "DEPTNO"}, {"EMPLOYEES", "", "NAME"}}), 1);
  std::string keys = std::string("\1\0DEPARTMENTS\0DEPTNO\0", 21) + std::string("\0\0\0", 3);
  ASSERT_EQ(SendMessage(link, LNKM_SETUPDATEKEYS, 0, reinterpret_cast<LPARAM>(keys.data())), 1);
  // What was set must come back byte for byte.
  Expect(LNKM_GETUPDATEKEYS, keys);
  EXPECT_EQ(SendMessage(link, LNKM_GETKEYCOUNT, 0, 0), 1);
  std::string list = Bytes(reinterpret_cast<HGLOBAL>(SendMessage(link, LNKM_GETLINKS, 0, 0)), FormLinkListSize(2));
  // Bytes returns a short marker text on failure, so the size is checked before the buffer is read
  // as a link list.
  ASSERT_EQ(list.size(), FormLinkListSize(2));
  auto* head = reinterpret_cast<FormLinkListHead*>(list.data());
  FormLinkEntry* e = FormLinkEntries(head);
  EXPECT_EQ(head->count, 2);
  // Links() sent neither the master's name nor a comparison; the window supplies DEPARTMENTS and
  // the equals sign itself.
  EXPECT_EQ(std::make_tuple(e[0].lastOfTable, std::string(e[0].masterTable), std::string(e[0].dependentTable),
                            std::string(e[0].masterColumn), std::string(e[0].dependentColumn), std::string(e[0].comparison)),
            std::make_tuple(WORD(0), std::string("DEPARTMENTS"), std::string("EMPLOYEES"), std::string("DEPTNO"),
                            std::string("DEPTNO"), std::string("=")));
  // Marks the last pair of a dependent: EMPLOYEES has two, so the flags run 0, 1.
  EXPECT_EQ(e[1].lastOfTable, 1);
  EXPECT_STREQ(e[1].masterColumn, "NAME");
  EXPECT_STREQ(e[1].dependentColumn, "");  // not chosen
}

TEST_F(LinkWindow, PairsByNameAndTypeByTypeAloneOrTheFirstColumns) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // These arrays belong to the test, which frees them at the end. Column indexes follow the order
  // of the SELECT list, so DEPTNO is 3 in employees and 0 in departments.
  auto describe = [&](const char* sql) { return DBTLSELECTDESCRIBE(link, H()->cursor, sql, 0); };
  HTBLCOLARRAY departments = describe("SELECT DEPTNO, NAME, LOCATION FROM DEPARTMENTS");
  HTBLCOLARRAY employees = describe("SELECT EMPNO, LASTNAME, FIRSTNAME, DEPTNO FROM EMPLOYEES");
  HTBLCOLARRAY dates = describe("SELECT HIRED FROM EMPLOYEES");
  ASSERT_TRUE(departments && employees && dates);
  struct Case {
    const char* what;
    HTBLCOLARRAY master, dependent;
    // The second value is the master's column and the third the dependent's, with -1 for not
    // chosen.
    LinkColumnPair in;
    SHORT master_, dependent_;
  } cases[] = {
      {"free: the dependent column of the same name and type", departments, employees, {0, -1, -1}, 0, 3},
      {"chosen: same name and type", departments, employees, {0, -1, 3}, 0, 3},
      {"chosen: type only (INTEGER joins SMALLINT)", departments, employees, {0, -1, 0}, 0, 0},
      {"chosen text: the first text column", departments, employees, {0, -1, 1}, 1, 1},
      {"nothing compatible: the first columns", dates, employees, {0, -1, -1}, 0, 0},
      {"both chosen: left alone", departments, employees, {0, 2, 1}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // LnkPairColumns fills the pair in place, so it works on a copy of the case.
    LinkColumnPair pair = c.in;
    LnkPairColumns(c.master, c.dependent, &pair);
    EXPECT_EQ(pair.master, c.master_);
    EXPECT_EQ(pair.dependent, c.dependent_);
  }
  // Numbers of different sizes join, but the two character types do not count as compatible.
  EXPECT_TRUE(LnkTypesCompatible(DBTYPE_INTEGER, DBTYPE_SMALLINT));
  EXPECT_FALSE(LnkTypesCompatible(DBTYPE_VARCHAR, DBTYPE_CHAR));
  for (HTBLCOLARRAY a : {departments, employees, dates}) DBTLDUMPCOLUMNARRAY(a);
}

TEST_F(LinkWindow, JoinKeysFillPairsWhicheverSideHoldsTheForeignKey) {
  ASSERT_NO_FATAL_FAILURE(Open("LINKS"));
  struct Case {
    const char* master;
    const char* dependent;
    const char* pair;  // master column = dependent column
  } cases[] = {
      {"BOSS", "WORKER", "ID=CHIEF"},   // by name and type alone it would be ID=WID
      {"WORKER", "BOSS", "CHIEF=ID"},
      {"BOSS", "STAMPS", "ID=WHEN_"},   // no key, nothing compatible: the first columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.master);
    // Each case needs its own master, so the plan of the case before is emptied first.
    H()->selectedTable = -1;
    if (M()) LnkRemoveTable(link, H(), FALSE);
    ASSERT_EQ(Tables({c.master}), 1);
    // This window takes the table's name as a pointer in lParam, unlike the system's message,
    // which carries a drop handle in wParam.
    SendMessage(link, WM_DROPFILES, 0, reinterpret_cast<LPARAM>(c.dependent));
    ASSERT_EQ(M()->dependentCount, 1);
    EXPECT_EQ(PairText(0, 0), c.pair);
  }
}

TEST_F(LinkWindow, EditingTablesAndPairs) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Tables({"DEPARTMENTS"}), 1);
  EXPECT_EQ(g_codes, std::vector<WORD>{LNKN_MASTERADDED});
  // Clears the change marks left by adding the master, so that the flag read below can come only
  // from the drop.
  SendMessage(link, LNKM_RESETCHANGED, 0, 0);
  // Dropping a dependent joins it; dropping it again adds a pair, the master's name nothing.
  SendMessage(link, WM_DROPFILES, 0, reinterpret_cast<LPARAM>("EMPLOYEES"));
  EXPECT_EQ(PairText(0, 0), "DEPTNO=DEPTNO");
  EXPECT_EQ(SendMessage(link, LNKM_GETTABLESCHANGED, 0, 0), 1);
  SendMessage(link, WM_DROPFILES, 0, reinterpret_cast<LPARAM>("EMPLOYEES"));
  SendMessage(link, WM_DROPFILES, 0, reinterpret_cast<LPARAM>("DEPARTMENTS"));
  ASSERT_EQ(M()->dependentCount, 1);
  // The second drop of EMPLOYEES made the second pair; DEPARTMENTS, being the master, added
  // neither a pair nor a dependent.
  EXPECT_EQ(LnkDependent(M(), 0)->pairCount, 2);
  SendMessage(link, WM_DROPFILES, 0, reinterpret_cast<LPARAM>("ORDERS"));
  ASSERT_EQ(M()->dependentCount, 2);
  // Promoting ORDERS (string 52) leaves every dependent one pair, completed again.
  std::string keys = std::string("\1\0DEPARTMENTS\0DEPTNO\0", 21) + std::string("\0\0", 2) +
                     std::string("\1\0ORDERS\0ORDERNO\0", 17) + '\0';
  // Both the old and the new master get key arrays, so the promotion has to move both without
  // spoiling the heap, which is checked further down.
  ASSERT_EQ(SendMessage(link, LNKM_SETUPDATEKEYS, 0, reinterpret_cast<LPARAM>(keys.data())), 1);
  // Answers are queued before the call that raises the box, and are matched by a part of its text.
  au::AnswerMessageBox("bis auf eine", IDOK);
  ASSERT_TRUE(LnkAddTable(link, H(), -2, "ORDERS", nullptr, TRUE, nullptr));
  EXPECT_STREQ(M()->name, "ORDERS");
  ASSERT_EQ(M()->dependentCount, 2);
  // EMPLOYEES keeps its place, and the former master takes the place of ORDERS at the end.
  EXPECT_STREQ(LnkDependent(M(), 0)->name, "EMPLOYEES");
  EXPECT_STREQ(LnkDependent(M(), 1)->name, "DEPARTMENTS");
  EXPECT_TRUE(FormHeapCheck(H()->heap));  // the old master's key array freed once
  LnkCompleteLinks(link, H());
  EXPECT_EQ(LnkDependent(M(), 0)->pairCount, 1);
  EXPECT_EQ(LnkDependent(M(), 1)->pairCount, 1);
  EXPECT_EQ(PairText(0, 0), "EMPNO=EMPNO");
  // Cancel on string 93 removes nothing; the only pair of a dependent takes it along (55).
  SendMessage(link, WM_DROPFILES, 0, reinterpret_cast<LPARAM>("EMPLOYEES"));
  // The drop just above gave EMPLOYEES a second pair, so the deletion has to ask whether the row
  // or the whole table is meant.
  LnkSelect(H(), 0, 0);
  au::AnswerMessageBox("um die Tabelle, Nein", IDCANCEL);
  EXPECT_EQ(SendMessage(link, LNKM_DELETESELECTION, 0, 0), 0);
  EXPECT_EQ(LnkDependent(M(), 0)->pairCount, 2);
  // No removes just the selected pair and leaves the table, so the count falls from 2 to 1.
  au::AnswerMessageBox("um die Tabelle, Nein", IDNO);
  EXPECT_EQ(SendMessage(link, LNKM_DELETESELECTION, 0, 0), 1);
  EXPECT_EQ(LnkDependent(M(), 0)->pairCount, 1);
  LnkSelect(H(), 0, 0);
  au::AnswerMessageBox("Ein Entfernen der letzten Spalte", IDOK);
  EXPECT_TRUE(LnkRemoveRow(link, H(), TRUE));
  ASSERT_EQ(M()->dependentCount, 1);
  EXPECT_STREQ(LnkDependent(M(), 0)->name, "DEPARTMENTS");
  // A collapsed master row stands for no pair: nothing is removed, a beep says so.
  LnkSelect(H(), -1, 0);
  M()->expanded = 0;
  EXPECT_FALSE(LnkRemoveRow(link, H(), TRUE));
  // Counted since SetUp, so this also shows that none of the earlier steps beeped.
  EXPECT_EQ(au::Beeps().size(), 1u);
  EXPECT_EQ(LnkDependent(M(), 0)->pairCount, 1);
  // Removing the master empties the plan.
  g_codes.clear();
  au::AnswerMessageBox("Tabellen entfernen. Fortfahren", IDOK);
  EXPECT_EQ(SendMessage(link, LNKM_DELETESELECTION, 0, 0), 1);
  EXPECT_EQ(M(), nullptr);
  // One code for the whole plan: the dependent that goes with the master sends none of its own.
  EXPECT_EQ(g_codes, std::vector<WORD>{LNKN_MASTERREMOVED});
  EXPECT_EQ(SendMessage(link, LNKM_GETTABLES, 0, 0), 0);
}

TEST_F(LinkWindow, DropDownListShowsTheColumnsAndStoresTheChoice) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Plan({"EMPLOYEES"}, {{"EMPLOYEES", "DEPTNO", "DEPTNO"}}));
  // Needed so that the checks below can tell a changed plan from changed tables: choosing a column
  // sets only the first.
  SendMessage(link, LNKM_RESETCHANGED, 0, 0);
  LinkHeader* h = H();
  RECT d = LnkDependent(M(), 0)->box;
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  g_codes.clear();
  SendMessage(link, WM_LBUTTONDOWN, MK_LBUTTON,
              MAKELONG(d.right - bw / 2, d.top + h->titleHeight + h->rowHeight / 2));
  ASSERT_TRUE(h->listOpen);
  // The list is a child of the parent, not of the link window, so it is looked up there and
  // compared in screen coordinates.
  HWND list = GetDlgItem(parent, LNK_COLUMNLIST_ID);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(g_codes, (std::vector<WORD>{LNKN_SELCHANGED, LNKN_LISTOPENING}));  // the press selects the box first
  RECT lr;
  GetWindowRect(list, &lr);
  POINT below = MakePoint(d.left, d.top + h->titleHeight + h->rowHeight);
  ClientToScreen(link, &below);
  EXPECT_EQ(lr.top, below.y);
  EXPECT_EQ(lr.left, below.x);
  // One entry per column of EMPLOYEES in table order, so list indexes are column indexes: 3 is
  // DEPTNO and 0 is EMPNO.
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);  // DEPTNO
  SendMessage(list, LB_SETCURSEL, 0, 0);
  // LB_SETCURSEL sends no notification, so the test sends it. Parent itself only passes it on, yet
  // the choice has to reach the link window.
  SendMessage(parent, WM_COMMAND, LNK_COLUMNLIST_ID, MAKELONG(HandleToWord(list), LBN_SELCHANGE));
  EXPECT_FALSE(h->listOpen);
  EXPECT_EQ(GetDlgItem(parent, LNK_COLUMNLIST_ID), nullptr);
  EXPECT_EQ(PairText(0, 0), "DEPTNO=EMPNO");
  EXPECT_EQ(g_codes.back(), LNKN_COLUMNCHOSEN);
  EXPECT_EQ(SendMessage(link, LNKM_GETPLANCHANGED, 0, 0), 1);
  EXPECT_EQ(SendMessage(link, LNKM_GETTABLESCHANGED, 0, 0), 0);
  // The master's list opens right below its row, four rows high, on the master's columns.
  M()->expanded = 1;
  // A collapsed master row has no drop-down button, so the master is expanded and its box read
  // again after the layout.
  LnkLayout(link, h);
  RECT m = M()->box;
  SendMessage(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(m.right - bw / 2, m.top + h->titleHeight + h->rowHeight / 2));
  list = GetDlgItem(parent, LNK_COLUMNLIST_ID);
  ASSERT_NE(list, nullptr);
  GetWindowRect(list, &lr);
  POINT top = MakePoint(m.left, m.top + h->titleHeight + h->rowHeight);
  ClientToScreen(link, &top);
  EXPECT_EQ(lr.top, top.y);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  // Cancelling closes the list without storing anything, so the pair keeps the EMPNO chosen
  // before.
  SendMessage(parent, WM_COMMAND, LNK_COLUMNLIST_ID, MAKELONG(HandleToWord(list), LBN_SELCANCEL));
  EXPECT_EQ(GetDlgItem(parent, LNK_COLUMNLIST_ID), nullptr);
  EXPECT_EQ(PairText(0, 0), "DEPTNO=EMPNO");
  // Closed by the focus going elsewhere: its button comes up and the pointer is let go.
  SendMessage(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(m.right - bw / 2, m.top + h->titleHeight + h->rowHeight / 2));
  ASSERT_TRUE(h->listOpen);
  // While the list is open the link window holds the mouse capture, which losing the focus must
  // release.
  EXPECT_EQ(GetCapture(), link);
  SetFocus(parent);
  EXPECT_FALSE(h->listOpen);
  EXPECT_FALSE(h->buttonPressed);
  EXPECT_NE(GetCapture(), link);
  // A dependent's list is as many rows high as its table has columns, four at most; a
  // master row's always four.
  SendMessage(link, WM_DROPFILES, 0, reinterpret_cast<LPARAM>("VISITS"));
  LnkLayout(link, h);
  struct Case {
    int table;
    BOOL fromMaster;
    int rows;
  } cases[] = {{0, FALSE, 4}, {1, FALSE, 3}, {1, TRUE, 4}};
  for (const Case& c : cases) {
    RECT r;
    // EMPLOYEES has 8 columns and is held to 4 rows, and VISITS gets 3. DEPARTMENTS has only 3
    // columns, yet its list is 4 rows high.
    LnkColumnListRect(h, c.table, 0, c.fromMaster, &r);
    EXPECT_EQ(r.bottom - r.top, c.rows * h->rowHeight) << c.table << c.fromMaster;
  }
}

// A master with three dependents as the window draws it: collapsed (each master column
// once), expanded (a row per pair, the arrows enabled), and with a dependent's row selected.
TEST_F(LinkWindow, AMasterWithThreeDependentsLooksRight) {
  ASSERT_NO_FATAL_FAILURE(Open("DEMO", 640, 300));
  SendMessage(link, WM_SETFONT, reinterpret_cast<WPARAM>(DLLGETVORNOSYSVARPITCHFONT()), 0);  // as plan mode does
  ASSERT_NO_FATAL_FAILURE(Plan({"EMPLOYEES", "ORDERS", "CUSTOMERS"},
                               {{"EMPLOYEES", "DEPTNO", "DEPTNO"}, {"ORDERS", "EMPNO", "DEPTNO"},
                                {"ORDERS", "CUSTNO", "NAME"}, {"CUSTOMERS", "CITY", "LOCATION"}}));
  // The repaint is forced and pending messages are run before the picture is taken, so that it
  // shows the current state and not the one before.
  auto shot = [&](const char* name) {
    LnkRepaint(H());
    UpdateWindow(link);
    au::RunUntilIdle();
    orvek_test::ExpectMatchesReference(orvek_test::ClientImage(link), "form/designer/tests/screen_ref", name);
  };
  shot("link_collapsed");
  M()->expanded = 1;
  shot("link_expanded");
  // Selects the second pair of ORDERS, CUSTNO joined to NAME.
  LnkSelect(H(), 1, 1);
  shot("link_selected");
}

}  // namespace
