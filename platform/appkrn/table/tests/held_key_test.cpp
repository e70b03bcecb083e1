// A held key and queued scroll moves as a user makes them, on the virtual clock, with
// the headless backend's presents recorded: every repeat of a held Page Down is shown by
// the next present, nothing moves once the key is up, and moves that wait behind more
// input are painted once.
#include <vector>

#include "platform/appkrn/table/tests/table_fixture.h"
#include "platform/win/win_gdi.h"

namespace tabletest {
namespace {

namespace au = win::automation;

int g_paints = 0;
std::vector<WORD> g_keyRepeats;  // the repeat count of each WM_KEYDOWN the table got
WNDPROC g_tableProc = nullptr;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) ++g_paints;
  if (msg == WM_KEYDOWN) g_keyRepeats.push_back(LOWORD(lParam));
  return CallWindowProc(g_tableProc, hwnd, msg, wParam, lParam);
}

class HeldKeyTest : public TableInputTest {
 protected:
  void SetUp() override {
    TableInputTest::SetUp();
    Open(20000, 4);
    SetFocus(table);
    Key(VK_HOME);  // the first row current
    g_paints = 0;
    g_keyRepeats.clear();
    g_tableProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(table, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  }
  void TearDown() override {
    au::RecordPresents({});
    TableInputTest::TearDown();
  }
  // Whether the table's body was drawn on since last asked (the scroll bar's own drawing
  // aside).
  bool BodyDrawn() {
    RECT body, r[16];
    GetClientRect(table, &body);
    body.top = static_cast<SHORT>(T().headerHeight);
    MapWindowPoints(table, nullptr, reinterpret_cast<POINT*>(&body), 2);
    bool drawn = false;
    for (int i = 0, n = WinTakeScreenDamage(r, 16); i < n; ++i) {
      RECT both;
      drawn |= IntersectRect(&both, &body, &r[i]) != 0;
    }
    return drawn;
  }
};

TEST_F(HeldKeyTest, EveryRepeatOfAHeldPageDownIsShownByTheNextPresentAndNothingMovesAfterTheKeyIsUp) {
  std::vector<LONG> shown;  // the current row at each present that showed something
  au::RecordPresents([&](const au::PresentNote& n) {
    if (n.bytes) shown.push_back(Current());
  });
  au::RunUntilIdle();  // the frame's first present: the whole screen
  shown.clear();
  const LONG start = Current();
  const LONG page = VisibleRowCount(T()) - 1;
  ASSERT_GT(page, 1);
  int repeats = 0;
  for (DWORD t = 0; t < 3000; t += 33) {
    size_t before = shown.size();
    au::KeyDown(VK_NEXT);
    ++repeats;
    au::AdvanceClock(33);
    ASSERT_GT(shown.size(), before) << "repeat " << repeats << " was not presented";
    EXPECT_EQ(shown[before], start + page * repeats) << "the present after repeat " << repeats;
  }
  const LONG atKeyUp = Current();
  const size_t presentsAtKeyUp = shown.size();
  au::KeyUp(VK_NEXT);
  au::AdvanceClock(1000);
  EXPECT_EQ(atKeyUp - start, page * repeats) << "pages moved against repeats sent";
  EXPECT_EQ(Current(), atKeyUp) << "no page moves after the key is up";
  for (size_t i = presentsAtKeyUp; i < shown.size(); ++i) EXPECT_EQ(shown[i], atKeyUp);
  EXPECT_LE(g_paints, static_cast<int>(shown.size())) << "every paint is presented";
  EXPECT_EQ(g_keyRepeats.size(), static_cast<size_t>(repeats)) << "a program that keeps up gets each repeat";
}

// Ten moves queued before the program looks: the held key's repeats arrive as one key-down
// that counts them, and scroll-bar clicks behind which more input waits invalidate;
// either way the table moves by all of them and draws once.
TEST_F(HeldKeyTest, MovesQueuedBehindMoreInputArePaintedOnce) {
  const LONG page = VisibleRowCount(T()) - 1;
  const LONG start = Current();
  BodyDrawn();
  au::KeyDown(VK_NEXT);
  au::RunUntilIdle();
  EXPECT_EQ(Current(), start + page);
  g_keyRepeats.clear();
  for (int i = 0; i < 10; ++i) au::KeyDown(VK_NEXT);
  au::KeyUp(VK_NEXT);
  au::RunUntilIdle();
  EXPECT_EQ(g_keyRepeats, std::vector<WORD>{10});
  EXPECT_EQ(Current(), start + 11 * page);

  RECT bar, client;
  GetWindowRect(table, &bar);
  GetClientRect(table, &client);
  MapWindowPoints(table, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const int x = bar.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
  const int y = client.bottom - GetSystemMetrics(SM_CYVSCROLL) - 4;  // the track above the down arrow
  au::AdvanceClock(1000);
  const LONG top = GetScrollPos(table, SB_VERT);
  BodyDrawn();
  g_paints = 0;
  for (int i = 0; i < 10; ++i) {
    const int at = y - (i % 2) * 12;  // never a double click
    au::MouseDown(x, at);
    au::MouseUp(x, at);
  }
  int draws = 0;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
    if (BodyDrawn()) ++draws;
  }
  EXPECT_EQ(GetScrollPos(table, SB_VERT), top + 10 * (VisibleRowCount(T()) - 1));
  EXPECT_EQ(g_paints, 1);
  EXPECT_EQ(draws, 1) << "the pages drawn while more moves waited";
}

}  // namespace
}  // namespace tabletest
