// The bytes of a 24-bit BMP file for tests of picture readers and drawing: rows from the
// bottom up as the format stores them, each pixel's colour from `colour(x, row)` with
// row 0 the file's first (the picture's bottom) row.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win/win.h"

namespace orvek_test {

template <class Colour>
std::vector<unsigned char> Bmp24(int w, int h, Colour colour) {
  int stride = (w * 3 + 3) & ~3;
  std::vector<unsigned char> v(54 + static_cast<size_t>(stride) * h, 0);
  auto put32 = [&](size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); };
  v[0] = 'B', v[1] = 'M';
  put32(2, static_cast<uint32_t>(v.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  v[26] = 1, v[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = colour(x, y);
      size_t at = 54 + static_cast<size_t>(y) * stride + 3 * x;
      v[at] = GetBValue(c), v[at + 1] = GetGValue(c), v[at + 2] = GetRValue(c);
    }
  return v;
}

// One colour throughout.
inline std::vector<unsigned char> Bmp24(int w, int h, COLORREF c) {
  return Bmp24(w, h, [c](int, int) { return c; });
}

}  // namespace orvek_test
