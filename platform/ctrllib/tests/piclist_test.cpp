// "PicList21" driven as the query's condition and join dialogs drive it: items built by
// message, selection runs, data words, connectors, and the user's clicks and drags.
#include "platform/ctrllib/tests/ctrl_test_support.h"

namespace {

using namespace ctrltest;

class PicListTest : public CtrlTest {
 protected:
  void SetUp() override {
    CtrlTest::SetUp();
    list_ = Make("PicList21", WS_BORDER, 73, "", 10, 10, 300, 40);
    ASSERT_TRUE(list_);
    HDC screen = GetDC(nullptr);
    for (HBITMAP& b : pictures_) b = CreateCompatibleBitmap(screen, 20, 20);
    ReleaseDC(nullptr, screen);
  }
  void TearDown() override {
    CtrlTest::TearDown();
    for (HBITMAP b : pictures_) DeleteObject(b);
  }
  LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessage(list_, m, w, l); }
  LPARAM Pic(int i) { return reinterpret_cast<LPARAM>(pictures_[i]); }
  // Conditions 0..2 with connectors AND, OR: picture, connector, picture, connector, picture.
  void BuildThree() {
    EXPECT_EQ(Send(PLM_APPEND, PLK_PICTURE, Pic(0)), 1);
    EXPECT_EQ(Send(PLM_APPEND, PLK_CONNECTOR, 0), 2);
    EXPECT_EQ(Send(PLM_APPEND, PLK_PICTURE, Pic(1)), 3);
    EXPECT_EQ(Send(PLM_APPEND, PLK_CONNECTOR, 1), 4);
    EXPECT_EQ(Send(PLM_APPEND, PLK_PICTURE, Pic(2)), 5);
    for (int i = 0; i < 5; ++i) Send(PLM_SETDATA, i, i % 2 ? -3 : i / 2);
  }
  HWND list_ = nullptr;
  HBITMAP pictures_[4] = {};
};

TEST_F(PicListTest, ItemsDataWordsAndConnectorStates) {
  BuildThree();
  EXPECT_EQ(Send(PLM_GETCOUNT), 5);
  struct Case {
    int index;
    LRESULT data, state;
    WORD picture;
  } cases[] = {{0, 0, -1, HandleToWord(pictures_[0])}, {1, -3, 0, 0}, {2, 1, -1, HandleToWord(pictures_[1])},
               {3, -3, 1, 0}, {4, 2, -1, HandleToWord(pictures_[2])}, {5, -1, -1, 0}, {-1, -1, -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Send(PLM_GETDATA, c.index), c.data) << c.index;
    EXPECT_EQ(Send(PLM_GETSTATE, c.index), c.state) << c.index;
    EXPECT_EQ(Send(PLM_GETPICTURE, c.index), c.picture) << c.index;
  }
  Send(PLM_SETSTATE, 1, 1);
  EXPECT_EQ(Send(PLM_GETSTATE, 1), 1);
  EXPECT_EQ(Send(PLM_SETSTATE, 0, 1), -1);  // a picture has no state
  // Inserting "(" before condition 1 (item 2) and ")" after it.
  EXPECT_EQ(Send(PLM_INSERT, PLK_PICTURE, MAKELONG(HandleToWord(pictures_[3]), 2)), 6);
  Send(PLM_SETDATA, 2, static_cast<WORD>(-1));
  EXPECT_EQ(Send(PLM_GETDATA, 2), -1);
  EXPECT_EQ(Send(PLM_GETDATA, 3), 1);
  EXPECT_EQ(Send(PLM_INSERT, PLK_PICTURE, MAKELONG(HandleToWord(pictures_[3]), 99)), 7);  // past the end: appended
  EXPECT_EQ(Send(PLM_GETPICTURE, 6), HandleToWord(pictures_[3]));
  Send(PLM_RESET);
  EXPECT_EQ(Send(PLM_GETCOUNT), 0);
  EXPECT_EQ(LOWORD(Send(PLM_GETSEL)), 0xFFFF);
}

TEST_F(PicListTest, SelectionIsOneRunAndFollowsRemovals) {
  BuildThree();
  EXPECT_EQ(static_cast<LONG>(Send(PLM_GETSEL)), MAKELONG(0xFFFF, 0xFFFF));
  struct Case {
    LPARAM set;
    LONG want;
  } cases[] = {{MAKELONG(0, 2), MAKELONG(0, 2)},  {MAKELONG(3, 1), MAKELONG(1, 3)},
               {MAKELONG(4, 4), MAKELONG(4, 4)},  {MAKELONG(2, 9), MAKELONG(2, 4)},
               {-1, MAKELONG(0xFFFF, 0xFFFF)},    {MAKELONG(7, 7), MAKELONG(0xFFFF, 0xFFFF)}};
  for (const Case& c : cases) {
    Send(PLM_SETSEL, 0, c.set);
    EXPECT_EQ(static_cast<LONG>(Send(PLM_GETSEL)), c.want) << std::hex << c.set;
  }
  // Removing the last picture and its connector, as deleting the last condition does.
  Send(PLM_SETSEL, 0, MAKELONG(2, 4));
  EXPECT_EQ(Send(PLM_REMOVE, 4), 4);
  EXPECT_EQ(Send(PLM_REMOVE, 3), 3);
  EXPECT_EQ(static_cast<LONG>(Send(PLM_GETSEL)), MAKELONG(2, 2));
  EXPECT_EQ(Send(PLM_REMOVE, 2), 2);
  EXPECT_EQ(LOWORD(Send(PLM_GETSEL)), 0xFFFF);
  EXPECT_EQ(Send(PLM_REMOVE, 5), -1);
  // The picture of a join is found by its data word.
  Send(PLM_SETDATA, 0, 7);
  EXPECT_EQ(Send(PLM_SELECTPICTURE, 7), 0);
  EXPECT_EQ(static_cast<LONG>(Send(PLM_GETSEL)), MAKELONG(0, 0));
  EXPECT_TRUE(Commands().empty());  // messages select silently
}

TEST_F(PicListTest, UserClicksSelectSwitchConnectorsAndDrag) {
  BuildThree();
  // Items lie at x = 4 (picture), 28 (connector), 66, 90, 128, each 20 or 34 wide.
  automation::ClickWindow(list_, 70, 20);
  automation::RunUntilIdle();
  EXPECT_EQ(static_cast<LONG>(Send(PLM_GETSEL)), MAKELONG(2, 2));
  EXPECT_EQ(Codes(73), std::vector<int>{PLN_SELCHANGE});

  // Clicking a connector switches it and reports an edit; the selection stays.
  Commands().clear();
  automation::AdvanceClock(1000);
  automation::ClickWindow(list_, 40, 20);
  automation::RunUntilIdle();
  EXPECT_EQ(Send(PLM_GETSTATE, 1), 1);
  EXPECT_EQ(Codes(73), std::vector<int>{PLN_EDIT});
  EXPECT_EQ(static_cast<LONG>(Send(PLM_GETSEL)), MAKELONG(2, 2));

  // Shift-click extends the run from the anchor.
  Commands().clear();
  automation::AdvanceClock(1000);
  automation::KeyDown(VK_SHIFT);
  automation::ClickWindow(list_, 135, 20);
  automation::KeyUp(VK_SHIFT);
  automation::RunUntilIdle();
  EXPECT_EQ(static_cast<LONG>(Send(PLM_GETSEL)), MAKELONG(2, 4));

  // Dragging picture 0 past the end: it now stands last, and the drag tells (0, 5).
  Commands().clear();
  automation::AdvanceClock(1000);
  automation::DragWindow(list_, 10, 20, 200, 20);
  automation::RunUntilIdle();
  EXPECT_EQ(Codes(73).back(), PLN_DRAGGED);
  EXPECT_EQ(static_cast<LONG>(Send(PLM_GETDRAG)), MAKELONG(0, 5));
  EXPECT_EQ(Send(PLM_GETDATA, 4), 0);
  EXPECT_EQ(Send(PLM_GETDATA, 0), -3);
  EXPECT_EQ(static_cast<LONG>(Send(PLM_GETSEL)), MAKELONG(4, 4));

  // A press and release on the spot is no drag.
  Commands().clear();
  automation::AdvanceClock(1000);
  automation::ClickWindow(list_, 70, 20);
  automation::RunUntilIdle();
  for (int code : Codes(73)) EXPECT_NE(code, PLN_DRAGGED);
}

}  // namespace
