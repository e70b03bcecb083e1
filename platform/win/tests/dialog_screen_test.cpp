// The look of the controls: a dialog with every control kind, filled in and painted
// on the headless screen, compared with a reference image in dialog_ref/. The client
// area is compared (the frame belongs to the window frames). A case passes when no
// more than 0.3% of its pixels differ by more than 40 in a channel, which absorbs
// antialiased glyph edges. ORVEK_UPDATE_REFS=1 rewrites the reference; a failing case
// leaves its image and a difference image in ORVEK_TEST_TMP.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win/tests/dialog_test_support.h"
#include "tests/support/screen_reference.h"

namespace {

using namespace dlgtest;

std::string Env(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

// The client area of `hwnd` from a screenshot of its window, as 0x00RRGGBB pixels.
std::vector<uint32_t> ClientPixels(HWND hwnd, int* w, int* h) {
  std::string tmp = Env("ORVEK_TEST_TMP", "/tmp");
  std::string mk = "mkdir -p '" + tmp + "'";
  EXPECT_EQ(std::system(mk.c_str()), 0);
  std::string path = tmp + "/dialog-shot.png";
  EXPECT_TRUE(WinWriteScreenPng(hwnd, path.c_str()));
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  RECT wr, cr;
  GetWindowRect(hwnd, &wr);
  GetClientRect(hwnd, &cr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  int ox = o.x - std::max<int>(wr.left, 0), oy = o.y - std::max<int>(wr.top, 0);
  *w = cr.right;
  *h = cr.bottom;
  std::vector<uint32_t> px(static_cast<size_t>(*w * *h));
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < *h; ++y)
    for (int x = 0; x < *w; ++x)
      px[static_cast<size_t>(y * *w + x)] = reinterpret_cast<uint32_t*>(d + (y + oy) * stride)[x + ox] & 0xFFFFFF;
  cairo_surface_destroy(s);
  return px;
}

void WritePng(const std::vector<uint32_t>& px, int w, int h, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) std::memcpy(d + y * stride, &px[static_cast<size_t>(y * w)], static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

void Compare(const char* name, HWND hwnd) {
  int w = 0, h = 0;
  std::vector<uint32_t> got = ClientPixels(hwnd, &w, &h);
  std::string ref = Env("ORVEK_SOURCE_DIR", ".") + "/platform/win/tests/dialog_ref/" + name + ".png";
  if (Env("ORVEK_UPDATE_REFS", "0") == "1") {
    WritePng(got, w, h, ref);
    return;
  }
  cairo_surface_t* s = cairo_image_surface_create_from_png(ref.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << "no reference " << ref << " (ORVEK_UPDATE_REFS=1 makes it)";
  ASSERT_EQ(cairo_image_surface_get_width(s), w);
  ASSERT_EQ(cairo_image_surface_get_height(s), h);
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  int bad = 0;
  std::vector<uint32_t> diff(got.size(), 0xFFFFFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = reinterpret_cast<uint32_t*>(d + y * stride)[x] & 0xFFFFFF, b = got[static_cast<size_t>(y * w + x)];
      int worst = 0;
      for (int sh : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)));
      if (worst > 40) ++bad, diff[static_cast<size_t>(y * w + x)] = 0xFF0000;
    }
  cairo_surface_destroy(s);
  int allowed = w * h * 3 / 1000;
  if (bad > allowed) {
    std::string tmp = Env("ORVEK_TEST_TMP", "/tmp");
    WritePng(got, w, h, tmp + "/" + name + ".png");
    WritePng(diff, w, h, tmp + "/" + name + "-diff.png");
  }
  EXPECT_LE(bad, allowed) << name << ": " << bad << " pixels differ";
}

TEST_F(DialogTest, EveryControlKindInTheWindows3Look) {
  HWND dlg = CreateDialogParam(Program(), "AllControls", nullptr, LoggingDlgProc, 0);
  ASSERT_TRUE(dlg);
  SetDlgItemText(dlg, IDC_NAME, "Customers");
  SetDlgItemText(dlg, IDC_NOTES, "A multi-line edit whose text wraps at words.");
  for (const char* s : {"Orders", "Articles", "Customers", "Invoices", "Suppliers", "Stock"})
    SendDlgItemMessage(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendDlgItemMessage(dlg, IDC_LIST, LB_SETCURSEL, 1, 0);
  for (int id : {IDC_COMBO, IDC_DROPLIST, IDC_SIMPLE})
    for (const char* s : {"Arial", "Courier", "Times"})
      SendDlgItemMessage(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendDlgItemMessage(dlg, IDC_COMBO, CB_SETCURSEL, 0, 0);
  SendDlgItemMessage(dlg, IDC_DROPLIST, CB_SETCURSEL, 2, 0);
  CheckDlgButton(dlg, IDC_CHECK, 1);
  CheckDlgButton(dlg, IDC_THREE, 2);
  CheckRadioButton(dlg, IDC_RADIO1, IDC_RADIO3, IDC_RADIO2);
  SetScrollRange(GetDlgItem(dlg, IDC_SCROLL), SB_CTL, 0, 10, FALSE);
  SetScrollPos(GetDlgItem(dlg, IDC_SCROLL), SB_CTL, 3, TRUE);
  ShowWindow(dlg, SW_SHOWNORMAL);
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_NAME)), 1);
  automation::RunUntilIdle();
  Compare("all_controls", dlg);

  // Pressed and disabled states.
  SendDlgItemMessage(dlg, IDC_APPLY, BM_SETSTATE, TRUE, 0);
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  EnableWindow(GetDlgItem(dlg, IDC_THREE), FALSE);
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_LIST)), 1);
  automation::RunUntilIdle();
  Compare("all_controls_states", dlg);
}

// Pixels that differ between two images inside `area` (client coordinates of both).
int Differing(const orvek_test::ScreenImage& a, const orvek_test::ScreenImage& b, RECT area) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, a.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, a.width); ++x)
      n += a.pixels[static_cast<size_t>(y) * a.width + x] != b.pixels[static_cast<size_t>(y) * a.width + x];
  return n;
}

// A window's rectangle in its parent's client coordinates.
RECT InParent(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A group box paints after the controls it frames when it comes later in the parent's
// children or is repainted alone (a new caption, an invalidation): it must leave their
// rectangles as they were, and a shorter caption must leave nothing of the longer one.
TEST_F(ControlTest, GroupBoxLeavesTheFramedControlsInsideIt) {
  HWND edit = CreateWindow("EDIT", "Framed text", WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 40, 150, 24, parent, nullptr,
                           nullptr, nullptr);
  HWND check = CreateWindow("BUTTON", "Over the caption", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 24, 10, 140, 16,
                            parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(edit && check);
  automation::RunUntilIdle();
  orvek_test::ScreenImage controls = orvek_test::ClientImage(parent);
  HWND group = CreateWindow("BUTTON", "Range", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 20, 10, 200, 80, parent, nullptr,
                            nullptr, nullptr);
  ASSERT_TRUE(group);
  automation::RunUntilIdle();
  for (const char* step : {"shown", "invalidated"}) {
    orvek_test::ScreenImage now = orvek_test::ClientImage(parent);
    EXPECT_EQ(Differing(now, controls, InParent(edit)), 0) << step << ": the group box painted over the edit";
    EXPECT_EQ(Differing(now, controls, InParent(check)), 0) << step << ": the group box painted over the check box";
    InvalidateRect(group, nullptr, TRUE);
    automation::RunUntilIdle();
  }

  ShowWindow(check, SW_HIDE);
  SetWindowText(group, "A caption much longer than the next");
  automation::RunUntilIdle();
  SetWindowText(group, "Short");
  automation::RunUntilIdle();
  orvek_test::ScreenImage alone = orvek_test::ClientImage(parent);
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  automation::RunUntilIdle();
  RECT all{0, 0, static_cast<SHORT>(alone.width), static_cast<SHORT>(alone.height)};
  EXPECT_EQ(Differing(alone, orvek_test::ClientImage(parent), all), 0) << "the new caption shows a rest of the old one";
}

TEST_F(DialogTest, MessageBoxLook) {
  static bool compared = false;
  automation::WhenIdle([] {
    HWND box = GetActiveWindow();
    automation::RunUntilIdle();
    EXPECT_EQ(GetWindowLong(GetDlgItem(box, IDYES), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetFocus(), GetDlgItem(box, IDYES));
    Compare("message_box", box);
    compared = true;
    automation::PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(MessageBox(nullptr, "The report has changed.\nSave the changes?", "Designer",
                       MB_YESNOCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  EXPECT_TRUE(compared);
}

}  // namespace
