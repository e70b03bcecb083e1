// The plain number text every filter that writes numbers into its files needs.
#include <cstring>

#include "filters/frame/dff_frame.h"
#include "platform/toolslib/toolslib.h"

LPSTR DffPlainNumberText(LPCSTR text, LPCSTR picture) {
  static char buffer[64];
  buffer[0] = 0;
  if (!text || !*text) return buffer;
  // One descriptor serves both steps: the parse leaves the number in it and the format writes that
  // number out with the separators set below.
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = text;
  d.lpszDest = buffer;
  d.wDestSize = sizeof buffer;
  bool parsed;
  if (picture && *picture) {
    d.wKind = TCK_PICTURE;
    d.lpszPicture = picture;
    parsed = ToolsParseNumberPicture(&d);
  } else {
    parsed = ToolsParseNumber(&d);
  }
  if (!parsed) return buffer;
  d.wKind = TCK_NUMBER;
  d.wUseDefaults = 0;
  d.chDecimal = '.';
  d.chThousand = 0;
  d.bFlags |= TCF_FLOAT;
  // A failed format may leave part of a text behind, so the buffer is emptied again.
  if (!ToolsFormatNumber(&d)) buffer[0] = 0;
  return buffer;
}
