// The receiver of a page's texts when pages are rendered for export (text and RTF
// files, the clipboard) instead of drawn on a device. Positions are thousandths of
// an inch from the paper's top left; y is the text's baseline.
#pragma once

#include "platform/win/win_types.h"

struct TextSink {
  virtual ~TextSink() = default;
  virtual void BeginPage(WORD number) = 0;
  // A text of field `fieldId`; first and last tell the field's first and last text line.
  virtual void Text(LONG x, LONG baseline, LONG width, WORD align, const char* text, int bytes, WORD measureFont,
                    DWORD color, WORD fieldId, bool first, bool last) = 0;
  virtual void EndPage() = 0;
};
