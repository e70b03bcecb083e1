// The present path of the display backends: the screen's damage since the last present
// (WinTakeScreenDamage) copied into a frame, the backend's window surface or memory, each
// screen pixel a square of scale x scale frame pixels. Nothing else of the screen is read,
// so a present costs what changed, not the screen's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/win_types.h"

namespace win::detail {

struct Frame {
  uint8_t* pixels = nullptr;  // 32-bit words 0x00RRGGBB
  int stride = 0;             // bytes a row
  int width = 0, height = 0;  // frame pixels
  int scale = 1;
};

// Copies the damage (the whole screen when `whole`: a new or lost frame) into `frame`,
// puts the rectangles written (frame pixels) into `shown` and answers the bytes written.
size_t PresentDamage(const Frame& frame, bool whole, std::vector<RECT>* shown);

}  // namespace win::detail
