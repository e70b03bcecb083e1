// What the document modules answer the kernel alike on their windows: the caption made of
// the module's prefix and the document's name, a stored description copied out, and a new
// table style taken over with the brush and font made from it.
#pragma once

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/win.h"

// The window's text becomes prefix + name (name may be null), cut to 299 characters.
void DocSetTitle(HWND window, const char* prefix, LPCSTR name);
// `text` (a global block holding a NUL-ended text, or 0) copied into buffer; "" for none.
void DocCopyText(HGLOBAL text, LPSTR buffer, int size);

// Stores `in` as the document's style, makes its brush and font anew and hands the font to
// the table (when there is one) before the old font is deleted, so the table never draws
// with a deleted font.
template <class Brush, class Font>
void DocApplyTableStyle(HWND table, TableStyle& style, const TableStyle& in, Brush& brush, Font& font) {
  style = in;
  if (HBRUSH old = brush) DeleteObject(old);
  brush = CreateBrushIndirect(&style.brush);
  HFONT oldFont = font;
  font = CreateFontIndirect(&style.font);
  if (table) SendMessage(table, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
  if (oldFont) DeleteObject(oldFont);
}
