// The GDI objects, fonts, cursors and metrics that all design windows share
// (rdx_base.h), made by the library start (rdx_library_start.cpp) and deleted by its
// exit; texts of the library's string table and the wait cursor.
#include <cstring>

#include "platform/win/win.h"
#include "report/designer/base/rdx_base.h"

namespace {

void DeleteIf(HGDIOBJ& object) {
  if (object) DeleteObject(object);
  object = nullptr;
}
template <class H>
void DeleteGdi(H& handle) {
  HGDIOBJ o = handle;
  DeleteIf(o);
  handle = nullptr;
}

}  // namespace

RdxShared& RdxLibrary() {
  static RdxShared lib;
  return lib;
}

void RdxMakeColorBrushes() {
  RdxShared& lib = RdxLibrary();
  for (HBRUSH* b : {&lib.buttonFaceBrush, &lib.windowBrush, &lib.windowBrush2, &lib.activeCaptionBrush,
                    &lib.inactiveCaptionBrush, &lib.windowHatchBrush})
    DeleteGdi(*b);
  lib.buttonFaceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  lib.windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  lib.windowBrush2 = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  lib.activeCaptionBrush = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
  lib.inactiveCaptionBrush = CreateSolidBrush(GetSysColor(COLOR_INACTIVECAPTION));
  lib.windowHatchBrush = CreateHatchBrush(HS_FDIAGONAL, GetSysColor(COLOR_WINDOW));
}

std::string RdxLoadText(UINT id) {
  char text[256] = "";
  LoadString(RdxLibrary().module, id, text, sizeof text);
  return text;
}

RdxWaitCursor::RdxWaitCursor()
    : previous_(SetCursor(RdxLibrary().waitCursor ? RdxLibrary().waitCursor : LoadCursor(nullptr, IDC_WAIT))) {}
RdxWaitCursor::~RdxWaitCursor() { SetCursor(previous_); }

void RdxDeleteSharedObjects() {
  RdxShared& lib = RdxLibrary();
  DeleteGdi(lib.blackHatchBrush);
  for (HBRUSH* b : {&lib.buttonFaceBrush, &lib.windowBrush, &lib.windowBrush2, &lib.activeCaptionBrush,
                    &lib.inactiveCaptionBrush, &lib.windowHatchBrush, &lib.patternBrush, &lib.blackBrush})
    DeleteGdi(*b);
  for (HBITMAP* b : {&lib.bitmap2, &lib.bitmap3, &lib.xtabFieldBitmap}) DeleteGdi(*b);
  for (HPEN* p : {&lib.blackPen, &lib.redPen, &lib.cyanPen, &lib.bluePen, &lib.yellowPen}) DeleteGdi(*p);
  for (HFONT* f : {&lib.captionFont, &lib.ribbonFont, &lib.ribbonUnderlineFont}) DeleteGdi(*f);
  // Shapes loaded from resources belong to the window layer's shape table, which
  // answers the same handle for every load; they are not destroyed one by one.
  std::memset(lib.cursors, 0, sizeof lib.cursors);
}
