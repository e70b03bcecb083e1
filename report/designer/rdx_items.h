// Item windows of the design view and in-place editing of their expressions.
//
// Every field of a line (a data field or a background text) shows in its band as an
// item window ("Orvek:Report:Item21", child id = field id) whose text is the display
// text the engine gives. An item paints the field as it prints (font, colours,
// borders, alignment and the engine's character spacing) and opens the field's dialogs.
//
// In-place editing, per band: closed -> RdxStartInPlaceEdit opens an EDIT over the
// item (the item hidden, the editor the design window's active edit) -> Return or
// Escape or message 1124 end it with saving -> RdxEndInPlaceEdit parses the text: a
// text that does not parse keeps the editor open with the error shown; otherwise the
// expression is stored, the editor destroyed and the item shown again.
// Invariant: at most one editor per band; while it is open its item window is hidden.
#pragma once

#include "platform/win/win.h"
#include "report/designer/rdx_bands.h"

#define RDX_ITEMCLASS "Orvek:Report:Item21"

// Private messages of an item window.
#define ITMM_REFRESH 1025      // wParam update mask, lParam deferred-positioning handle or 0
#define ITMM_SETSELECTED 1026  // wParam bit 0
#define ITMM_GETSELECTED 1027  // -> selected bit in the high word

// Update mask of ITMM_REFRESH.
#define ITMU_ALIGN 0x01
#define ITMU_FONT 0x02
#define ITMU_POSITION 0x04
#define ITMU_TEXT 0x08
#define ITMU_EXPR 0x20
#define ITMU_SIZE 0x40
#define ITMU_BORDERS 0x80

// Flags of an item.
#define ITMF_SELECTED 0x01
#define ITMF_LINKED 0x02  // shown selected together with the fields linked to it
#define ITMF_SIMPLE 0x04  // the expression is absent or simple
#define ITMF_TEXT 0x08    // background text
#define ITMF_XTAB 0x10    // crosstab field

struct ItemRecord {
  WORD flags;
  HFONT font;  // the engine's display font; 0 = the window's default
  BOOL ownFont;  // the font is the item's own (scaled for a zoomed view)
  SHORT baseline;
  WORD line;
  WORD borders[4];  // left, top, right, bottom: 0 none, 1 single, 2 double
  WORD frame[4];    // the field's frame settings
  SHORT x, y, cx, cy;
};

extern "C" {
LRESULT CALLBACK BLKITEMWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BLKEDITITEMWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}

BOOL RdxRegisterItemClass(HINSTANCE module);
BOOL RdxIsItemWindow(HWND window);

// Creates the item window of a field of a line; 0 when the field cannot be read.
HWND RdxCreateItemWindow(BandRecord* band, WORD field);
// Opens the in-place editor on a field of the band (ending any open one first).
BOOL RdxStartInPlaceEdit(BandRecord* band, WORD field);
// Ends the band's in-place editing; nonzero when it ended (0: the text did not parse).
BOOL RdxEndInPlaceEdit(BandRecord* band, BOOL save);
// A new background text (tool 1) or field (tool 3) at a point of the band, edited in place.
void RdxCreateFieldAt(BandRecord* band, WORD tool, POINT at);
// The band's EN_CHANGE of its editor: the ribbon's edit follows the editor's text.
void RdxEditorChanged(BandRecord* band);

// Pure text rules of the editor, kept apart so that they can be checked on their own.
// A background text's literal as the editor shows it: the enclosing quotes removed and
// every doubled quote made single.
void RdxUnquoteText(const char* literal, char* out, int outSize);
// The literal stored for a typed background text: between quotes, each of at most six
// quotes doubled (a text with more is enclosed as it stands).
void RdxQuoteText(const char* typed, char* out, int outSize);
