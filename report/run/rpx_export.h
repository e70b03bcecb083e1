// The receiver of a page's texts when pages are rendered for export (text and RTF
// files, the clipboard) instead of drawn on a device. Positions are thousandths of
// an inch from the paper's top left; y is the text's baseline.
#pragma once

#include "platform/win/win_types.h"

struct TextSink {
  virtual ~TextSink() = default;
  virtual void BeginPage(WORD number) = 0;
  virtual void Text(LONG x, LONG baseline, LONG width, WORD align, const char* text, int bytes, WORD measureFont,
                    DWORD color) = 0;
  virtual void EndPage() = 0;
};
