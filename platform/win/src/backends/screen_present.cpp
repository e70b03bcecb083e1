/*
 * Each call gathers up to 16 damaged screen rectangles, or swaps in one that covers the screen,
 * and hands them one by one to CopyRect, which scales, clips and writes them. Rectangles that come
 * back empty are dropped; the rest are listed and their bytes summed. Nothing is kept here between
 * calls.
 */
#include "platform/win/src/backends/screen_present.h"

#include <algorithm>
#include <cstring>

#include "platform/win/win_gdi.h"
#include "platform/win/win_user.h"

namespace win::detail {

namespace {

constexpr int kDamageRects = 16;

// One screen rectangle into the frame, clipped to it; answers the frame rectangle written.
RECT CopyRect(const Frame& f, const uint8_t* screen, int screenStride, RECT r) {
  const int s = f.scale;
  RECT to{static_cast<SHORT>(r.left * s), static_cast<SHORT>(r.top * s),
          static_cast<SHORT>(std::min(r.right * s, f.width)), static_cast<SHORT>(std::min(r.bottom * s, f.height))};
  if (to.left >= to.right || to.top >= to.bottom) return RECT{};
  // At scale 3 in a frame 100 wide, screen columns 30 to 34 map to 90 to 102, clipped to 100: 10
  // pixels, so 4 columns, the last one pixel wide.
  const int cols = (to.right - to.left + s - 1) / s;  // screen pixels, the last maybe in part
  for (int y = to.top; y < to.bottom; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(screen + static_cast<size_t>(y / s) * screenStride) + r.left;
    auto* dst = reinterpret_cast<uint32_t*>(f.pixels + static_cast<size_t>(y) * f.stride) + to.left;
    if (s == 1) {
      std::memcpy(dst, src, static_cast<size_t>(to.right - to.left) * 4);
    } else if (y % s && y > to.top) {
      // The rows of one screen row are alike: the first made, the others copied.
      std::memcpy(dst, dst - f.stride / 4, static_cast<size_t>(to.right - to.left) * 4);
    } else {
      int x = 0;
      for (int c = 0; c < cols; ++c)
        for (int k = 0; k < s && to.left + x < to.right; ++k) dst[x++] = src[c];
    }
  }
  return to;
}

}  // namespace

size_t PresentDamage(const Frame& frame, bool whole, std::vector<RECT>* shown) {
  shown->clear();
  RECT rects[kDamageRects];
  int n = WinTakeScreenDamage(rects, kDamageRects);
  int w = 0, h = 0, stride = 0;
  const auto* screen = static_cast<const uint8_t*>(WinScreenPixels(&w, &h, &stride));
  if (!screen || !frame.pixels || frame.scale < 1) return 0;
  // The damage has been taken by now, and the full copy covers it, even when n was 0.
  if (whole) {
    SetRect(&rects[0], 0, 0, w, h);
    n = 1;
  }
  size_t bytes = 0;
  for (int i = 0; i < n; ++i) {
    RECT to = CopyRect(frame, screen, stride, rects[i]);
    if (to.left >= to.right || to.top >= to.bottom) continue;
    shown->push_back(to);
    bytes += static_cast<size_t>(to.right - to.left) * static_cast<size_t>(to.bottom - to.top) * 4;
  }
  return bytes;
}

}  // namespace win::detail
