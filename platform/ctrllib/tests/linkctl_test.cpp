// "LinkCtl21" between two lists, driven as the condition and join dialogs drive it:
// operators, the line of each side and its limit, outer-join marks, and the user's
// clicks and drags with their notifications.
#include <cstring>

#include "platform/ctrllib/tests/ctrl_test_support.h"

namespace {

using namespace ctrltest;

class LinkCtlTest : public CtrlTest {
 protected:
  void MakeDialogRow(DWORD linkStyle) {
    left_ = Make("QZListBox21", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 70, "", 10, 10, 100, 120);
    link_ = Make("LinkCtl21", linkStyle, 90, "", 110, 10, 100, 120);
    right_ = Make("QZListBox21", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 71, "", 210, 10, 100, 120);
    ASSERT_TRUE(left_ && link_ && right_);
    for (const char* op : {"=", "<>", "<", ">", "LIKE", "BETWEEN"})
      Send(LKM_ADDOPERATOR, 0, reinterpret_cast<LPARAM>(op));
  }
  LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessage(link_, m, w, l); }
  // The link control's client y of the middle of a visible row of the left list.
  int RowMiddle(int row) {
    int h = static_cast<int>(SendMessage(left_, LB_GETITEMHEIGHT, 0, 0));
    POINT pt{0, 0};
    ClientToScreen(left_, &pt);
    ScreenToClient(link_, &pt);
    return pt.y + row * h + h / 2;
  }
  HWND left_ = nullptr, link_ = nullptr, right_ = nullptr;
};

TEST_F(LinkCtlTest, OperatorsByIndexAndText) {
  MakeDialogRow(0);
  char buf[32];
  struct Case {
    UINT msg;
    WPARAM w;
    const char* text;
    LRESULT answer;
    LRESULT selectedAfter;
  } cases[] = {
      {LKM_GETCURSEL, 0, nullptr, 0, 0},    {LKM_SETCURSEL, 4, nullptr, 4, 4},
      {LKM_SETCURSEL, 6, nullptr, -1, 4},   {LKM_SELECTTEXT, static_cast<WPARAM>(-1), "<>", 1, 1},
      {LKM_SELECTTEXT, static_cast<WPARAM>(-1), "between", 5, 5},
      {LKM_SELECTTEXT, static_cast<WPARAM>(-1), "IN", -1, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.msg, c.w, reinterpret_cast<LPARAM>(c.text)), c.answer) << c.msg;
    EXPECT_EQ(Send(LKM_GETCURSEL), c.selectedAfter) << c.msg;
  }
  EXPECT_EQ(Send(LKM_GETTEXT, 4, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_STREQ(buf, "LIKE");
  EXPECT_EQ(Send(LKM_GETTEXT, 9, reinterpret_cast<LPARAM>(buf)), -1);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(LinkCtlTest, LinesKeepWithinTheirRowLimitAndMarksNeedTheStyle) {
  MakeDialogRow(0);
  struct Case {
    UINT msg;
    WPARAM side;
    LPARAM l;
    LRESULT leftLine, rightLine;
  } cases[] = {
      {LKM_SETLINE, LK_LEFT, 3, 3, -1},
      {LKM_SETLINE, LK_RIGHT, 0, 3, 0},
      {LKM_SETROWLIMIT, LK_LEFT, MAKELONG(0, 2), 2, 0},   // the line follows a shrinking limit
      {LKM_SETLINE, LK_LEFT, 5, 2, 0},
      {LKM_SETROWLIMIT, LK_RIGHT, MAKELONG(0, 0xFFFF), 2, -1},  // an empty list takes no line
      {LKM_SETLINE, LK_RIGHT, 0, 2, -1},
      {LKM_SETLINE, LK_LEFT, static_cast<LPARAM>(-1), -1, -1},
  };
  for (const Case& c : cases) {
    Send(c.msg, c.side, c.l);
    EXPECT_EQ(Send(LKM_GETLINE, LK_LEFT), c.leftLine) << c.msg << " " << c.side;
    EXPECT_EQ(Send(LKM_GETLINE, LK_RIGHT), c.rightLine) << c.msg << " " << c.side;
  }
  EXPECT_EQ(Send(LKM_GETLINE, 3), -1);
  Send(LKM_SETOUTER, LK_RIGHT, 1);
  EXPECT_EQ(Send(LKM_GETOUTER, LK_RIGHT), 1);
  EXPECT_EQ(Send(LKM_GETOUTER, LK_LEFT), 0);
  Send(LKM_SETOUTER, LK_RIGHT, 0);
  EXPECT_EQ(Send(LKM_GETOUTER, LK_RIGHT), 0);

  DestroyWindow(link_);
  link_ = Make("LinkCtl21", LKS_NOOUTERMARKS, 91, "", 110, 10, 100, 120);
  Send(LKM_SETOUTER, LK_LEFT, 1);
  EXPECT_EQ(Send(LKM_GETOUTER, LK_LEFT), 0);
}

TEST_F(LinkCtlTest, UserPicksOperatorsMovesLinesAndMarks) {
  MakeDialogRow(0);
  for (int i = 0; i < 10; ++i) SendMessage(left_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("col"));
  Send(LKM_SETROWLIMIT, LK_LEFT, MAKELONG(0, 6));
  // A side without a line asks the dialog to select that list's first visible row.
  automation::ClickWindow(link_, 15, RowMiddle(0));
  automation::RunUntilIdle();
  EXPECT_EQ(Codes(90), std::vector<int>{LKN_SELECTFIRSTLEFT});
  automation::AdvanceClock(1000);
  automation::ClickWindow(link_, 85, RowMiddle(0));
  automation::RunUntilIdle();
  EXPECT_EQ(Codes(90).back(), LKN_SELECTFIRSTRIGHT);

  // Dragging the left line to row 4, then past the limit.
  Send(LKM_SETLINE, LK_LEFT, 0);
  Commands().clear();
  automation::AdvanceClock(1000);
  automation::DragWindow(link_, 15, RowMiddle(0), 15, RowMiddle(4));
  automation::RunUntilIdle();
  EXPECT_EQ(Send(LKM_GETLINE, LK_LEFT), 4);
  EXPECT_EQ(Codes(90), std::vector<int>{LKN_LINEMOVEDLEFT});
  automation::AdvanceClock(1000);
  automation::DragWindow(link_, 15, RowMiddle(4), 15, RowMiddle(9));
  automation::RunUntilIdle();
  EXPECT_EQ(Send(LKM_GETLINE, LK_LEFT), 6);

  // The mark at the line's outer end toggles.
  Commands().clear();
  automation::AdvanceClock(1000);
  automation::ClickWindow(link_, 4, RowMiddle(6));
  automation::RunUntilIdle();
  EXPECT_EQ(Send(LKM_GETOUTER, LK_LEFT), 1);
  EXPECT_EQ(Codes(90), std::vector<int>{LKN_OUTERCHANGED});

  // The operator box: left click steps forward, right click back, wrapping.
  Commands().clear();
  automation::AdvanceClock(1000);
  automation::ClickWindow(link_, 50, 60);
  automation::RunUntilIdle();
  EXPECT_EQ(Send(LKM_GETCURSEL), 1);
  automation::AdvanceClock(1000);
  automation::ClickWindow(link_, 50, 60, 1);
  automation::AdvanceClock(1000);
  automation::ClickWindow(link_, 50, 60, 1);
  automation::RunUntilIdle();
  EXPECT_EQ(Send(LKM_GETCURSEL), 5);
  EXPECT_EQ(Codes(90), (std::vector<int>{LKN_OPERATORCHANGED, LKN_OPERATORCHANGED, LKN_OPERATORCHANGED}));
}

}  // namespace
