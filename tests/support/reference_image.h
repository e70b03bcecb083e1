// Comparing what a window shows on the headless screen with a reference PNG kept in the
// source tree. The client area is compared (the frame belongs to the window frames). A
// case passes when no more than 0.3% of its pixels differ by more than 40 in a channel,
// which absorbs antialiased glyph edges. ORVEK_UPDATE_REFS=1 writes the reference
// instead; a failing case leaves its image and a difference image (differing pixels
// red) in ORVEK_TEST_TMP. Tests that use it link cairo.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace refimg {

inline std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The client area of `hwnd` from a screenshot of its window, as 0x00RRGGBB pixels.
inline std::vector<uint32_t> ClientPixels(HWND hwnd, int* w, int* h) {
  std::string tmp = Env("ORVEK_TEST_TMP", "/tmp");
  std::filesystem::create_directories(tmp);
  std::string path = tmp + "/reference-shot.png";
  *w = *h = 0;
  EXPECT_TRUE(WinWriteScreenPng(hwnd, path.c_str()));
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    ADD_FAILURE() << "no screenshot of the window";
    return {};
  }
  RECT wr, cr;
  GetWindowRect(hwnd, &wr);
  GetClientRect(hwnd, &cr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  int ox = o.x - std::max<int>(wr.left, 0), oy = o.y - std::max<int>(wr.top, 0);
  *w = std::min<int>(cr.right, cairo_image_surface_get_width(s) - ox);
  *h = std::min<int>(cr.bottom, cairo_image_surface_get_height(s) - oy);
  std::vector<uint32_t> px(static_cast<size_t>(std::max(0, *w * *h)));
  cairo_surface_flush(s);
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < *h; ++y)
    for (int x = 0; x < *w; ++x)
      px[static_cast<size_t>(y * *w + x)] = reinterpret_cast<uint32_t*>(d + (y + oy) * stride)[x + ox] & 0xFFFFFF;
  cairo_surface_destroy(s);
  return px;
}

inline void WritePng(const std::vector<uint32_t>& px, int w, int h, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) std::memcpy(d + y * stride, &px[static_cast<size_t>(y * w)], static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

// Compares the window's client area with `folder`/`name`.png (folder relative to the
// source tree).
inline void Compare(HWND hwnd, const std::string& folder, const std::string& name) {
  int w = 0, h = 0;
  std::vector<uint32_t> got = ClientPixels(hwnd, &w, &h);
  ASSERT_GT(w * h, 0);
  std::string ref = Env("ORVEK_SOURCE_DIR", ".") + "/" + folder + "/" + name + ".png";
  if (Env("ORVEK_UPDATE_REFS", "0") == "1") {
    std::filesystem::create_directories(std::filesystem::path(ref).parent_path());
    WritePng(got, w, h, ref);
    return;
  }
  cairo_surface_t* s = cairo_image_surface_create_from_png(ref.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    FAIL() << "no reference " << ref << " (ORVEK_UPDATE_REFS=1 makes it)";
  }
  if (cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h) {
    cairo_surface_destroy(s);
    FAIL() << name << ": the reference is of another size";
  }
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

}  // namespace refimg
