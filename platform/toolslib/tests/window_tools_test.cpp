// Tools on windows, fonts and printers: dialog placement on the headless screen, the list
// helpers against a list window that records the messages it gets, the printer settings
// of WIN.INI, the font lists and point sizes of a device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"
#include "tests/support/message_recorder.h"

namespace {

// A list window holding its items like a list box, recording every message number.
struct FakeList {
  // Adding a string appends to both vectors, so one index serves an item and its data.
  std::vector<std::string> items;
  std::vector<DWORD> data;
  WPARAM extent = 0;
};
// The window procedure dereferences this unchecked, so it must be set before a list window gets
// any message from WM_USER up.
FakeList* g_list = nullptr;

LRESULT CALLBACK FakeListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Ordinary window messages are passed on before the recording, so creation and sizing traffic
  // never shows up in the expected sequences.
  if (msg < WM_USER) return DefWindowProc(hwnd, msg, wp, lp);
  FakeList& l = *g_list;
  msgrec::Record(hwnd, msg, wp, lp);
  // List box and combo box messages have different numbers, so one window can play both. The cases
  // are offsets from WM_USER.
  switch (msg - WM_USER) {
    case 1:  // LB_ADDSTRING
    case 3:  // CB_ADDSTRING
      l.items.push_back(reinterpret_cast<LPCSTR>(lp));
      l.data.push_back(0);
      return static_cast<LRESULT>(l.items.size() - 1);
    // The caller's buffer must hold the text and its terminator. A bad index throws here, whereas
    // the length query below answers -1.
    case 10:  // LB_GETTEXT
      std::strcpy(reinterpret_cast<LPSTR>(lp), l.items.at(wp).c_str());
      return static_cast<LRESULT>(l.items[wp].size());
    case 11:  // LB_GETTEXTLEN
      return wp < l.items.size() ? static_cast<LRESULT>(l.items[wp].size()) : -1;
    case 12:  // LB_GETCOUNT
      return static_cast<LRESULT>(l.items.size());
    case 21:  // LB_SETHORIZONTALEXTENT
      l.extent = wp;
      return 0;
    case 27:  // LB_SETITEMDATA
    case 17:  // CB_SETITEMDATA
      l.data.at(wp) = static_cast<DWORD>(lp);
      return 0;
  }
  // Messages the fake doesn't implement answer -1, the value of LB_ERR, so a helper can't take
  // them for a success.
  return -1;
}

// The first call registers both classes, whichever one is asked for. The same structure can be
// reused because RegisterClass copies it.
HWND MakeWindow(const char* cls, DWORD style, int x, int y, int cx, int cy, HWND parent) {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ToolsTestWindow";
    RegisterClass(&wc);
    wc.lpfnWndProc = FakeListProc;
    wc.lpszClassName = "ToolsTestList";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindow(cls, "", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
}

TEST(WindowTools, PlaceDialogCentresOverItsOwnerOnTheScreen) {
  HWND owner = MakeWindow("ToolsTestWindow", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 400, 300, nullptr);
  HWND dlg = MakeWindow("ToolsTestWindow", WS_POPUP, 0, 0, 200, 100, owner);
  ToolsPlaceDialog(dlg);
  RECT rc;
  GetWindowRect(dlg, &rc);
  // The owner spans 100 to 500 across and 100 to 400 down, so its centre is (300, 250). Half of
  // 200 by 100 back from there gives (200, 200).
  EXPECT_EQ(200, +rc.left);
  EXPECT_EQ(200, +rc.top);
  EXPECT_EQ(400, +rc.right);

  // An owner near the screen's corner: the dialog stays wholly on the screen.
  int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  // The owner's centre now falls exactly on the screen's corner. Plain centring would put the
  // dialog at sx - 100, sy - 50, half off the screen, so it has to be pushed back by its other
  // half.
  MoveWindow(owner, sx - 150, sy - 100, 300, 200, FALSE);
  ToolsPlaceDialog(dlg);
  GetWindowRect(dlg, &rc);
  EXPECT_EQ(sx - 200, +rc.left);
  EXPECT_EQ(sy - 100, +rc.top);

  // Without an owner: the middle of the screen.
  HWND alone = MakeWindow("ToolsTestWindow", WS_POPUP, 0, 0, 200, 100, nullptr);
  ToolsPlaceDialog(alone);
  GetWindowRect(alone, &rc);
  EXPECT_EQ((sx - 200) / 2, +rc.left);
  EXPECT_EQ((sy - 100) / 2, +rc.top);
  DestroyWindow(alone);
  DestroyWindow(dlg);
  DestroyWindow(owner);
}

TEST(WindowTools, MeasurementsInDialogFields) {
  HWND dlg = MakeWindow("ToolsTestWindow", WS_POPUP, 0, 0, 300, 200, nullptr);
  HWND field = CreateWindow("ToolsTestWindow", "", WS_CHILD, 0, 0, 80, 20, dlg,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(302)), nullptr, nullptr);
  ASSERT_NE(nullptr, field);
  // Unit 0 reads the text as inches, unit 1 as centimetres, with a comma as decimal sign. 21 cm is
  // 21 / 2.54 = 8.2677 inches, which rounds to 8268 at three decimals.
  const struct {
    const char* text;
    int unit, decimals;
    LONG value;  // inches times 10^decimals
  } reads[] = {{"8,5", 0, 3, 8500}, {"2,54", 1, 3, 1000}, {"21", 1, 3, 8268},
               {" 0,001 ", 0, 3, 1}, {"-1", 0, 3, -1000}, {"10,5", 0, 2, 1050}};
  for (const auto& r : reads) {
    SetWindowText(field, r.text);
    // The flag starts at the opposite of the expected answer, here and below, so a call that never
    // writes it fails the test.
    WORD valid = 0;
    EXPECT_EQ(r.value, ToolsGetDlgMeasure(dlg, 302, &valid, 0, r.unit, r.decimals)) << r.text;
    EXPECT_TRUE(valid) << r.text;
  }
  // No number at all, an empty field, a value too large and a second comma must each be refused.
  for (const char* bad : {"abc", "", "9999999", "1,2,3"}) {
    SetWindowText(field, bad);
    WORD valid = 1;
    ToolsGetDlgMeasure(dlg, 302, &valid, 0, 0, 3);
    EXPECT_FALSE(valid) << bad;
  }
  WORD valid = 1;
  ToolsGetDlgMeasure(dlg, 999, &valid, 0, 0, 3);  // no such control
  EXPECT_FALSE(valid);

  char text[32];
  ToolsSetDlgMeasure(dlg, 302, 8500, 0, 0, 3);
  GetWindowText(field, text, sizeof text);
  EXPECT_STREQ("8,500", text);
  ToolsSetDlgMeasure(dlg, 302, 1000, 1, 1, 3);
  GetWindowText(field, text, sizeof text);
  EXPECT_STREQ("2,540", text);
  // What is shown reads back (centimetres within the rounding of the shown decimals).
  for (LONG x : {0, 1, 999, 8500, 11000, -250}) {
    for (int unit : {0, 1}) {
      ToolsSetDlgMeasure(dlg, 302, x, 0, unit, 3);
      // Three decimals hold thousandths of an inch exactly, so inches must match. Centimetres pass
      // through a rounding: 999 is 2.53746 cm, shown as 2,537, which reads back as 998.8 and so
      // 999 again.
      EXPECT_NEAR(x, ToolsGetDlgMeasure(dlg, 302, &valid, 0, unit, 3), unit ? 1 : 0) << x;
    }
  }
  DestroyWindow(dlg);
}

TEST(WindowTools, ListHelpers) {
  FakeList list;
  g_list = &list;
  HWND lb = MakeWindow("ToolsTestList", WS_POPUP, 0, 0, 100, 100, nullptr);
  // The log is shared by the whole program, so whatever was recorded earlier must go before the
  // sequence is compared.
  msgrec::Log().clear();
  EXPECT_EQ(0, ToolsListAddString(lb, "Umsatz", 7));
  // MAKELONG(0, 1) is 0x10000, with an empty low word, so item data cut to 16 bits would arrive as
  // 0 and be noticed.
  EXPECT_EQ(1, ToolsComboAddString(lb, "Gewinn und Verlust", MAKELONG(0, 1)));
  // LB_ADDSTRING, LB_SETITEMDATA; CB_ADDSTRING, CB_SETITEMDATA
  EXPECT_TRUE(msgrec::Sequence({{WM_USER + 1, lb}, {WM_USER + 27, lb, 0, 7}, {WM_USER + 3, lb},
                                {WM_USER + 17, lb, 1, 0x10000}}));
  EXPECT_EQ((std::vector<DWORD>{7, 0x10000}), list.data);

  // The search ignores case but wants the whole text: a mere beginning such as "Umsat" finds
  // nothing.
  EXPECT_EQ(1, ToolsFindListString(lb, "GEWINN UND VERLUST"));
  EXPECT_EQ(0, ToolsFindListString(lb, "Umsatz"));
  EXPECT_EQ(-1, ToolsFindListString(lb, "Umsat"));

  ToolsListChanged(lb);
  EXPECT_GT(list.extent, 40u);  // the longer item decides
  WPARAM wide = list.extent;
  // Removes the longer item behind the window's back. The helper has to measure the remaining
  // items anew, as the extent must shrink and not just grow.
  list.items.pop_back();
  ToolsListChanged(lb);
  EXPECT_LT(list.extent, wide);
  list.items.clear();
  ToolsListChanged(lb);
  EXPECT_EQ(0u, list.extent);
  DestroyWindow(lb);
  // The list is a local of this test, so the pointer is cleared once the window that uses it is
  // gone.
  g_list = nullptr;
}

TEST(WindowTools, PrintersOfWinIni) {
  // A null value deletes the entry, so what follows checks the printer given when none is set. The
  // same call at the end restores this state for other tests.
  WriteProfileString("windows", "device", nullptr);
  char device[40], driver[40], port[40];
  ASSERT_TRUE(ToolsGetDefaultPrinter(device, driver, port));
  EXPECT_STREQ("Orvek PDF", device);
  EXPECT_STREQ("PDF", driver);
  EXPECT_STREQ("FILE:", port);

  WriteProfileString("windows", "device", "Orvek Text,TEXT,FILE:");
  ASSERT_TRUE(ToolsGetDefaultPrinter(device, driver, port));
  EXPECT_STREQ("Orvek Text", device);
  EXPECT_STREQ("TEXT", driver);

  char ports[64];
  // The entry holds the driver first, then its ports. The ports come back joined by commas with
  // the blanks dropped.
  WriteProfileString("devices", "Laser", "LASER, LPT1:, FILE:");
  ASSERT_TRUE(ToolsGetDriverDevices("Laser", driver, sizeof driver, ports, sizeof ports));
  EXPECT_STREQ("LASER", driver);
  EXPECT_STREQ("LPT1:,FILE:", ports);
  ASSERT_TRUE(ToolsGetDriverDevices("Orvek PDF", driver, sizeof driver, ports, sizeof ports));
  EXPECT_STREQ("PDF", driver);
  EXPECT_FALSE(ToolsGetDriverDevices("Nowhere", driver, sizeof driver, ports, sizeof ports));
  // A failed lookup also empties the driver buffer, so "PDF" from the call before doesn't linger.
  EXPECT_STREQ("", driver);

  HGLOBAL dm = ToolsGetDevMode("Orvek PDF", "PDF", "FILE:");
  ASSERT_NE(nullptr, dm);
  // The result is a memory handle owned by the caller: lock it to read, then unlock and free it.
  auto* mode = static_cast<DEVMODE*>(GlobalLock(dm));
  EXPECT_STREQ("Orvek PDF", mode->dmDeviceName);
  GlobalUnlock(dm);
  GlobalFree(dm);
  EXPECT_EQ(nullptr, ToolsGetDevMode("", "PDF", "FILE:"));

  // The set-up dialog itself is driven in dialogs_test; an unknown printer has none.
  HGLOBAL none = nullptr;
  EXPECT_FALSE(ToolsDevModeDlg(nullptr, &none, "Nowhere", "X", "FILE:", "", 1, nullptr, 0));
  EXPECT_EQ(nullptr, none);

  HDC pdc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  ASSERT_NE(nullptr, pdc);
  SIZE size;
  RECT margins;
  ASSERT_TRUE(ToolsGetPageSize(pdc, &size, &margins));
  // Sizes are in thousandths of an inch: A4 is about 8268 wide, letter 8500, both upright.
  EXPECT_GT(+size.cx, 8000);  // A4 or letter
  EXPECT_LT(+size.cx, 9000);
  EXPECT_GT(+size.cy, +size.cx);
  EXPECT_GE(+margins.left, 0);
  EXPECT_GE(+margins.bottom, 0);
  DeleteDC(pdc);
  WriteProfileString("windows", "device", nullptr);
}

TEST(WindowTools, FontsOfADevice) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  HGLOBAL fonts = ToolsEnumFonts(dc);
  ASSERT_NE(nullptr, fonts);
  auto* p = static_cast<BYTE*>(GlobalLock(fonts));
  WORD count;
  // The block is packed: a two-byte count, then records of 83 bytes. Records therefore start at
  // odd and even addresses alike, which is why the count is copied out and names are reached by
  // byte offset.
  std::memcpy(&count, p, 2);
  EXPECT_GT(count, 0);
  EXPECT_GE(GlobalSize(fonts), 2u + count * 83u);
  for (WORD i = 0; i < count; ++i) {
    // For the second record, i = 1, the name starts at 2 + 83 + 18 = 103.
    const char* face = reinterpret_cast<const char*>(p + 2 + 83 * i + 18);
    EXPECT_GT(std::strlen(face), 0u) << i;
  }
  GlobalUnlock(fonts);
  GlobalFree(fonts);

  HGLOBAL names = ToolsEnumFontNames(dc);
  ASSERT_NE(nullptr, names);
  WORD count2;
  std::memcpy(&count2, GlobalLock(names), 2);
  EXPECT_EQ(count, count2);
  GlobalUnlock(names);
  GlobalFree(names);

  LOGFONT lf{};
  // The height goes in as hundredths of a point and comes back in device units. It is negative,
  // which GDI takes as character height without internal leading: at 96 dots per inch, 12 points
  // become -16.
  lf.lfHeight = 1200;  // 12 points
  ASSERT_TRUE(ToolsPointsToHeight(dc, &lf));
  EXPECT_EQ(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), lf.lfHeight);
  DeleteDC(dc);
}

}  // namespace
