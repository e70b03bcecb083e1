// A window's client area on the headless screen compared with a reference image, as
// cairo's tests compare: a case passes when at most 0.3 % of the pixels differ by more
// than 40 in a channel, which absorbs antialiased glyph edges. ORVEK_UPDATE_REFS=1
// writes the reference instead; a failing case leaves its image and a difference image
// in ORVEK_TEST_TMP.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace orvek_test {

inline std::string ScreenEnv(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows of `width`
};

// The client area of a visible window as the screen shows it.
inline ScreenImage ClientImage(HWND hwnd) {
  ScreenImage image;
  int w = 0, h = 0, stride = 0;
  auto* screen = static_cast<const uint8_t*>(WinScreenPixels(&w, &h, &stride));
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  image.width = client.right;
  image.height = client.bottom;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0xFFFFFF);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      int sx = origin.x + x, sy = origin.y + y;
      if (screen && sx >= 0 && sy >= 0 && sx < w && sy < h)
        image.pixels[static_cast<size_t>(y) * image.width + x] =
            reinterpret_cast<const uint32_t*>(screen + static_cast<size_t>(sy) * stride)[sx] & 0xFFFFFF;
    }
  return image;
}

inline void WriteImagePng(const ScreenImage& image, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  cairo_surface_flush(s);
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < image.height; ++y)
    std::memcpy(d + y * stride, &image.pixels[static_cast<size_t>(y) * image.width], static_cast<size_t>(image.width) * 4);
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

// Compares `image` with `referenceDir`/`name`.png (a path below ORVEK_SOURCE_DIR).
inline void ExpectMatchesReference(const ScreenImage& image, const std::string& referenceDir, const std::string& name) {
  std::string ref = ScreenEnv("ORVEK_SOURCE_DIR", ".") + "/" + referenceDir + "/" + name + ".png";
  if (ScreenEnv("ORVEK_UPDATE_REFS", "0") == "1") {
    std::filesystem::create_directories(std::filesystem::path(ref).parent_path());
    WriteImagePng(image, ref);
    return;
  }
  cairo_surface_t* s = cairo_image_surface_create_from_png(ref.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << "no reference " << ref << " (ORVEK_UPDATE_REFS=1 makes it)";
  ASSERT_EQ(cairo_image_surface_get_width(s), image.width) << name;
  ASSERT_EQ(cairo_image_surface_get_height(s), image.height) << name;
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  int bad = 0;
  ScreenImage diff{image.width, image.height, std::vector<uint32_t>(image.pixels.size(), 0xFFFFFF)};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint32_t a = reinterpret_cast<uint32_t*>(d + y * stride)[x] & 0xFFFFFF;
      uint32_t b = image.pixels[static_cast<size_t>(y) * image.width + x];
      int worst = 0;
      for (int sh : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)));
      if (worst > 40) ++bad, diff.pixels[static_cast<size_t>(y) * image.width + x] = 0xFF0000;
    }
  cairo_surface_destroy(s);
  int allowed = image.width * image.height * 3 / 1000;
  if (bad > allowed) {
    std::string tmp = ScreenEnv("ORVEK_TEST_TMP", "/tmp");
    WriteImagePng(image, tmp + "/" + name + ".png");
    WriteImagePng(diff, tmp + "/" + name + "-diff.png");
  }
  EXPECT_LE(bad, allowed) << name << ": " << bad << " pixels differ (see " << ScreenEnv("ORVEK_TEST_TMP", "/tmp") << ")";
}

}  // namespace orvek_test
