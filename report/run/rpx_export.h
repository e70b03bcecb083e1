// The receiver of a page's texts when pages are rendered for export (text and RTF
// files, the clipboard) instead of drawn on a device. Positions are thousandths of
// an inch from the paper's top left; y is the text's baseline.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

struct TextSink {
  virtual ~TextSink() = default;
  virtual void BeginPage(DWORD number) = 0;
  // A text of field `fieldId`; first and last tell the field's first and last text line.
  virtual void Text(LONG x, LONG baseline, LONG width, WORD align, const char* text, int bytes, WORD measureFont,
                    DWORD color, WORD fieldId, bool first, bool last) = 0;
  // A bordered band of a block line (rectangle on the page, the line's four border
  // words; top and bottom tell whether those edges lie within the page's slice).
  virtual void BandFrame(LONG left, LONG top, LONG right, LONG bottom, const WORD* borders, bool topEdge,
                         bool bottomEdge) {}
  // A box, line or picture file of a block (border style 0 none, 1 single, 2 double).
  virtual void GraphicFrame(LONG left, LONG top, LONG right, LONG bottom, WORD borderStyle, bool topEdge,
                            bool bottomEdge) {}
  // An embedded picture drawn stretched into its frame; `cropTop` and `cropBottom` are
  // the frame's parts outside the page's slice.
  virtual void Picture(DWORD object, LONG left, LONG top, LONG right, LONG bottom, LONG cropTop, LONG cropBottom) {}
  virtual void EndPage() = 0;
};

// One text of a page laid out on a grid of character cells.
struct GridText {
  LONG x, baseline, width;
  WORD align;  // 0 left, 1 centred, 2 right
  std::string text;
};

// The page's texts on a grid of cells `cell` wide and `line` high (thousandths of an
// inch): page width / cell columns, page height / line rows. A text starts at its
// column (centred and right-aligned texts by their length in characters, kept inside
// the row) and later texts overwrite earlier ones. Each row ends at its last used cell;
// empty cells before it are blanks. Used by the text pages and by character-stream
// printers, so both place a page's texts alike.
std::vector<std::string> RpxCharacterGrid(const std::vector<GridText>& texts, LONG pageWidth, LONG pageHeight,
                                          LONG cell, LONG line);
