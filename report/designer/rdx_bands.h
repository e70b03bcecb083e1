// Band and caption windows of the design view.
//
// Every block of the report shows as two children of the canvas: a band window
// ("Orvek:Report:Block21") that paints the block's lines and holds its field, box and
// picture windows, and a caption window ("Orvek:Report:Caption21") above it that names
// the block, carries the collapse arrow and shows the line count when collapsed.
//
// Invariants:
//   - A band's BandRecord is a moveable global block whose handle sits in window word 0
//     from WM_CREATE to WM_NCDESTROY; it is locked only for the length of one message
//     (RdxLockBand / RdxUnlockBand), so no pointer to it survives between messages.
//   - A caption's CaptionRecord is a local block in window word 0 for the window's life.
//   - Collapsed, selected, tool and ruler values arrive only by the private messages
//     below; the block information is read from the engine again before every paint.
//   - At most one in-place editor is open per band; its state lives in the band record.
#pragma once

#include <functional>
#include <string>

#include "platform/win/win.h"
#include "report/designer/rdx_library.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"


// Entries of the cursor table.
#define RDXCUR_ARROW 0
#define RDXCUR_LEFT 6
#define RDXCUR_TOP 7
#define RDXCUR_RIGHT 8
#define RDXCUR_BOTTOM 9
#define RDXCUR_MOVE 10
#define RDXCUR_PICTURE 11

// Private messages of a band window.
#define BLKM_SETNOTIFY 1025    // wParam 1, lParam notification procedure
#define BLKM_SETTOOL 1026      // wParam tool code
#define BLKM_SETRULER 1027     // wParam ruler window
#define BLKM_DRAWTRACK 1028    // lParam far {message, pointer to delta pairs}
#define BLKM_TRACKLIMITS 1029  // lParam far {message, pointer to 4 words}
#define BLKM_REMAKEBOX 1030    // lParam low word graphic id
#define BLKM_REMAKEPICTURE 1031  // lParam low word picture id

// Private messages of a caption window.
#define CAPM_SETNOTIFY 1025
#define CAPM_SETTOOL 1026
#define CAPM_SETCOLLAPSED 1027  // wParam nonzero: collapsed
#define CAPM_SETBRUSH 1028      // wParam background brush (0: a window-colour brush per paint)
#define CAPM_SETSELECTED 1029
#define CAPM_GETSELECTED 1030  // -> selected flag in the high word

// Id of the in-place editor among a band's children.
#define RDX_EDITORID 39321

// Notification procedure of a band or caption (window, code).
typedef LONG(CALLBACK* RdxChildNotifyProc)(HWND window, WORD code);

#pragma pack(push, 1)
// Creation parameter of a band window; column values "as used" are the report's,
// except for the report and page levels (one column of the page's inner width).
struct BandCreateRecord {
  WORD engineWindow;
  WORD reportId;
  WORD blockId;
  WORD zero[2];
  DWORD hostValue;
  WORD cursors[RDX_CURSORS];
  WORD zoomNumerator;
  WORD zoomDenominator;
  WORD charWidth;
  WORD lineHeight;
  WORD printerIC;
  WORD pageWidth;
  WORD pageHeight;
  WORD margins[4];
  WORD columnsUsed;
  WORD columns;
  WORD columnWidthUsed;
  WORD columnWidth;
  WORD columnGapUsed;
  WORD firstObject;
  WORD exprContext;
};
static_assert(sizeof(BandCreateRecord) == 74);

// Creation parameter of a caption window.
struct CaptionCreateRecord {
  WORD engineWindow;
  WORD reportId;
  WORD blockId;
  WORD zero[2];
  DWORD hostValue;
  WORD cursors[RDX_CURSORS];
  WORD zero2[2];
  WORD font;
  WORD charWidth;
  WORD lineHeight;
  WORD brush;  // white when the page outline is shown, else 0
  WORD rulerWindow;
};
static_assert(sizeof(CaptionCreateRecord) == 52);
#pragma pack(pop)

// Per band window. Pixel values are at the design view's zoom.
struct BandRecord {
  HWND band;
  HWND designWindow;
  HWND canvas;
  HWND engine;
  HINSTANCE creator;
  HINSTANCE library;
  WORD reportId;
  WORD blockId;
  RdxChildNotifyProc notify;  // 0: WM_COMMAND to the design window
  HCURSOR cursors[RDX_CURSORS];
  WORD tool;
  WORD pageWidth, pageHeight;  // report units
  SHORT margins[4];            // pixels
  WORD columnsUsed;
  WORD columns;
  SHORT columnGapUsed;    // pixels
  SHORT columnWidth;      // pixels
  SHORT columnWidthUsed;  // pixels: the editable column
  WORD columnWidthUsedUnits;
  WORD exprContext;
  WORD firstObject;
  // The block as the engine has it; refreshed before every paint.
  WORD keepMode;
  WORD levelId;
  WORD firstLine;
  WORD firstGraphic;
  WORD firstPicture;
  WORD blockWidth, blockHeight;  // report units
  WORD lines;
  WORD levelSlot;
  HWND ruler;
  WORD zoomNumerator, zoomDenominator;
  WORD charWidth, lineHeight;
  POINT lastPosition;
  SIZE lastSize;
  HDC printerIC;
  SHORT frameWidth, frameHeight;
  BOOL characterPrinter;
  // In-place editor.
  HWND editor;
  WNDPROC editProc;     // the EDIT class's procedure of this editor
  WNDPROC editSubclass;  // the subclass procedure instance
  HFONT editorFont;
  WORD editField;
  RpxFieldInfo editFieldInfo;  // the edited field's information record
  // Dragging the band's lower edge: the last line's minimum height follows it.
  BOOL sizingBand;
  SHORT sizeStartY, sizeLastY;
};

// Per caption window.
struct CaptionRecord {
  HWND designWindow;
  HWND canvas;
  HWND engine;
  WORD reportId;
  WORD blockId;
  RdxChildNotifyProc notify;
  HCURSOR cursors[RDX_CURSORS];
  WORD tool;
  WORD breakGroups;
  WORD pageWidth, pageHeight;
  WORD margins[4];
  WORD reportWord;
  WORD blockKind;
  WORD keepMode;
  WORD levelId;
  WORD firstLine;
  DWORD blockSize;
  WORD lines;
  WORD levelSlot;
  POINT lastPosition;
  SIZE lastSize;
  RECT arrowRect;
  RECT textRect;
  HBRUSH brush;  // 0: a window-colour brush made at each paint
  DWORD charWidth, lineHeight;
  WORD zero;
  HFONT font;
  HWND ruler;
  WORD flags;  // bit 0 selected
  BOOL collapsed;
  char text[88];  // " " + the engine's block caption + " "
};

extern "C" {
LRESULT CALLBACK BLKWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CAPWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK BLKENUMCHILDPROC(HWND child, LPARAM data);
}

// Registers the band and caption classes (and the item class with them).
BOOL RdxRegisterBandClasses(HINSTANCE module);
void RdxUnregisterBandClasses(HINSTANCE module);

// The band record of a band window, locked; NULL when it is not a band or cannot be
// locked. Every lock is matched by RdxUnlockBand within the same message.
BandRecord* RdxLockBand(HWND band);
void RdxUnlockBand(HWND band);

// The borders of a cell (and of an item): per side, type 1 one line, 2 two lines 2
// pixels apart, drawn with the pen inside the rectangle.
void RdxDrawCellBorders(HDC dc, RECT r, const WORD borders[4], HPEN pen);

// A point on the band's lower edge, where dragging sets the block's height.
BOOL RdxBandPointOnLowerEdge(const BandRecord* band, POINT point);
// A point of the band's client area inside the editable first column.
BOOL RdxBandPointInside(const BandRecord* band, int x);

// Pixel conversions of a band: report units to pixels with the band's zoom.
SHORT RdxBandPixels(const BandRecord* band, LONG reportUnits, BOOL vertical);

// The block's size in the design view (width + 9, height + 2 with lines), in pixels.
BOOL RdxBandPixelSize(HWND engine, WORD block, WORD lines, WORD zoomNumerator, WORD zoomDenominator, SIZE* size);

// A caption text cut to fit `room` pixels: the text up to its first colon and one
// character more, "...", and the longest tail that fits (at least 3 characters on).
std::string RdxShortenCaption(const std::string& text, int room, const std::function<int(const char*, int)>& width);
