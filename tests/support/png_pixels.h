// PNG files a test's program wrote (screenshots), read back as pixels and compared.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvek_test {

struct PngPixels {
  int width = 0, height = 0;  // 0 x 0: the file could not be read
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows of `width`
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline PngPixels ReadPng(const std::string& path) {
  PngPixels image;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    image.width = cairo_image_surface_get_width(s);
    image.height = cairo_image_surface_get_height(s);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
      auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
      for (int x = 0; x < image.width; ++x) image.pixels[static_cast<size_t>(y) * image.width + x] = row[x] & 0xFFFFFF;
    }
  }
  cairo_surface_destroy(s);
  return image;
}

// The pixels of `a` that differ from `b` enlarged `scale` times (each pixel of `b` a
// square of `a`'s); -1 when the sizes do not match or a file was not read.
inline long DifferingPixels(const PngPixels& a, const PngPixels& b, int scale = 1) {
  if (!a.width || a.width != scale * b.width || a.height != scale * b.height) return -1;
  long differing = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) differing += a.At(x, y) != b.At(x / scale, y / scale);
  return differing;
}

}  // namespace orvek_test
