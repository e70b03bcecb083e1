// The form editor's record beside each window it manages (inside the kernel only).
//
// Invariants: a record exists only for a live window whose property "Orvek:FedData"
// holds the record's serial; a record whose window is gone (or whose handle now names
// another window, without the property or with another serial) is stale and is freed
// the next time it is met or on a sweep. The record owns its font, default font and
// brush; freeing the record deletes them.
#pragma once

#include <string>

#include "platform/appkrn/appkrn_formed.h"

namespace fed {

// A rectangle of the window system's 16-bit fields from ints.
inline RECT Rect(int left, int top, int right, int bottom) {
  return RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
}

struct WindowData {
  uintptr_t serial = 0;
  BYTE our[JFED_OURBYTES] = {};
  HFONT font = nullptr;         // the font the editor gave the window
  HFONT defaultFont = nullptr;  // the font children drawn later start with
  bool hasColors = false;
  COLORREF text = 0, background = 0;
  HBRUSH brush = nullptr;       // made on first use from `background`
  WORD formFlags = 0;
  // Set for the editor's own windows from their create parameters.
  bool editorWindow = false;
  WORD kind = 0;
  bool runMode = false;
  bool marked = false;
  LPVOID object = nullptr;
  WNDPROC baseProc = nullptr;  // the procedure of a window the editor took over (a table)
  bool modified = false;    // the user changed the field (run mode)
  bool validating = false;  // the validation hook runs for the field
  // The style a line, frame or picture draws with (message 1025), else its window style.
  bool hasDrawStyle = false;
  DWORD drawStyle = 0;
  // A line window's endpoints relative to the window.
  bool hasLineEnds = false;
  RECT lineEnds{};
  // A form's page lines in pixels from its origin (design mode; 0 pages: none).
  int pages = 0;
  int pageWidth = 0, pageHeight = 0;
  // What a picture window shows and how.
  DWORD pictureObject = 0;
  std::string pictureIcon;
  WORD pictureDisplay = JFED_PICTURE_FIT;
  DWORD pictureZoom = 0;  // MAKELONG(x, y) percent at its own size, 0 for 100
  WORD pictureScale = 0;
};

// The record of a live window; with `create` a new one is made when there is none.
// Null for a window that does not exist (or none yet without `create`).
WindowData* Data(HWND window, bool create);
// The style a line, frame or picture window draws with.
DWORD DrawStyle(HWND window, const WindowData* d);
// Frees the record of a window that is being destroyed.
void ForgetWindow(HWND window);

}  // namespace fed
