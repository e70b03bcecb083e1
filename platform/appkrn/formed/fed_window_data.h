// The form editor's record beside each window it manages (inside the kernel only).
//
// Invariants: a record exists only for a live window whose property "Orvek:FedData"
// holds the record's serial; a record whose window is gone (or whose handle now names
// another window, without the property or with another serial) is stale and is freed
// the next time it is met or on a sweep. The record owns its font, default font and
// brush; freeing the record deletes them.
#pragma once

#include "platform/appkrn/appkrn_formed.h"

namespace fed {

struct WindowData {
  uintptr_t serial = 0;
  BYTE our[JFED_OURBYTES] = {};
  HFONT font = nullptr;         // the font the editor gave the window
  HFONT defaultFont = nullptr;  // the font children drawn later start with
  bool hasColors = false;
  COLORREF text = 0, background = 0;
  HBRUSH brush = nullptr;       // made on first use from `background`
  WORD formFlags = 0;
};

// The record of a live window; with `create` a new one is made when there is none.
// Null for a window that does not exist (or none yet without `create`).
WindowData* Data(HWND window, bool create);
// Frees the record of a window that is being destroyed.
void ForgetWindow(HWND window);

}  // namespace fed
