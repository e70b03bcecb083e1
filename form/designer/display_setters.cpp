// The display records of table columns, frames and pictures as their classes answer
// FOMM_SETDISPLAY: a record given is stored; without one the stored record stays, or the
// default is stored. A frame or picture then sends its window the style it draws with
// (JFEDM_SETDRAWSTYLE): the record's style, its thickness in the low bits and
// JFED_STYLE_ROUNDED for corners with a radius; a bound picture adds 0x180.
#include <cstring>

#include "form/designer/fet_services.h"

namespace {

#pragma pack(push, 1)
struct FrameDisplay {
  WORD flags;  // bit 0: corners with a radius
  WORD thickness;
  DWORD style;
};
#pragma pack(pop)
static_assert(sizeof(FrameDisplay) == 8);

constexpr int kColumnDisplaySize = 44;
constexpr WORD kRoundedCorners = 0x0001;
constexpr DWORD kSolid = 0x200, kBoundPicture = 0x180;

// Stores the record given, else keeps the stored one, else stores the default; whether
// the object has its record now, and the record in `out`.
bool StoreDisplay(FormObject* o, const void* given, void* out, int size, const void* fallback) {
  if (given) {
    std::memcpy(out, given, size);
    return FomSetProp(o, FOMP_DISPLAY, out, static_cast<SHORT>(size)) != FALSE;
  }
  if (FomGetProp(o, FOMP_DISPLAY, out, static_cast<SHORT>(size)) == size) return true;
  std::memcpy(out, fallback, size);
  return FomSetProp(o, FOMP_DISPLAY, out, static_cast<SHORT>(size)) != FALSE;
}

BOOL SetDrawnDisplay(FormObject* o, const void* display, BOOL redraw, bool picture) {
  if (!o) return FALSE;
  const FrameDisplay fallback{0, 1, kSolid};
  FrameDisplay record{};
  bool stored = StoreDisplay(o, display, &record, sizeof record, &fallback);
  bool accepted = false;
  if (o->window) {
    // A thickness beyond the width bits (a damaged file) may not turn into another kind.
    DWORD style = record.style | (record.thickness & JFED_STYLE_WIDTH);
    if (record.flags & kRoundedCorners) style |= JFED_STYLE_ROUNDED;
    if (picture && FomHasProp(o, FOMP_BINDING)) style |= kBoundPicture;
    accepted = SendMessage(o->window, JFEDM_SETDRAWSTYLE, redraw ? 1 : 0, static_cast<LPARAM>(style)) != 0;
  }
  return stored || accepted ? TRUE : FALSE;
}

}  // namespace

BOOL FetSetColumnDisplay(FormObject* column, const void* display, BOOL) {
  if (!column) return FALSE;
  const BYTE fallback[kColumnDisplaySize] = {};
  BYTE record[kColumnDisplaySize];
  // The table window draws its columns itself: the column's window is not told.
  return StoreDisplay(column, display, record, sizeof record, fallback) ? TRUE : FALSE;
}

BOOL FetSetFrameDisplay(FormObject* object, const void* display, BOOL redraw) {
  return SetDrawnDisplay(object, display, redraw, false);
}

BOOL FetSetPictureDisplay(FormObject* object, const void* display, BOOL redraw) {
  return SetDrawnDisplay(object, display, redraw, true);
}
