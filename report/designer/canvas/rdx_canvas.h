// The designer's canvas, its one header: the design view with its band, caption and item
// windows, tracking with the mouse, the selection, the designer's side of the ruler and
// the view preferences. It calls only the base (rdx_base.h); the ribbon's part of a
// rebuilt view comes through the hook the library start sets.
#pragma once

#include <functional>
#include <string>

#include "platform/ctrllib/ctrllib.h"
#include "platform/win/win.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

// The design canvas: the scrolling child of the design window on which the report's
// blocks show, one caption and one band window per block, one below the other in
// report order, on a window-coloured background with an optional page outline.
//
// The canvas has no record of its own: it reads and writes the design window's
// DesignerInstance (block slots, level table, scroll position and ranges, zoom).
//
// Life of the view: empty -> RdxRebuildDesignView (destroys every band and caption,
// enumerates the engine's report, levels and blocks, creates their windows, lays them
// out) -> laid out -> any later rebuild starts over. Collapsed flags survive rebuilds
// (they are the engine's block shown flags anyway); level shown flags survive too.
// Geometry is kept in report units (thousandths of an inch); pixels come only from the
// engine's screen-unit exports and the zoom pair.

#define RDX_CANVASID 1003

// Messages to the ruler that the canvas, bands, captions, items and tracking send.
#define RULM_MOUSEMARKS 1026  // lParam MAKELONG(x1, x2), -1 = no mark
#define RULM_HSCROLLED 1035   // wParam old position - new position (report units)

struct DesignerInstance;

extern "C" {
LRESULT CALLBACK RDXDSGWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXENUMOBJECT(HWND engine, WORD id, WORD kind, WORD userWord);
}

// Registers the canvas, band, caption and item classes; FALSE when one fails.
BOOL RdxRegisterCanvasClasses(HINSTANCE module);
void RdxUnregisterCanvasClasses(HINSTANCE module);

// Report units <-> pixels of the design view (the zoom applied).
SHORT RdxToPixels(const DesignerInstance* inst, LONG reportUnits, BOOL vertical);
SHORT RdxToReport(const DesignerInstance* inst, LONG pixels, BOOL vertical);

// Rebuilds the design view from the engine's model; 0 without an engine or in preview.
BOOL RdxRebuildDesignView(DesignerInstance* inst, BOOL tellTool, BOOL ribbon);
// Places every caption and band one below the other.
void RdxLayoutDesignView(DesignerInstance* inst, BOOL repaint);
// Collapses (collapse TRUE) or expands a block; 0 when the block has no slot.
BOOL RdxShowBlock(DesignerInstance* inst, WORD block, BOOL collapse);
// The canvas share of the design window's WM_SIZE.
void RdxCanvasResize(DesignerInstance* inst, UINT sizeType, int height, int width, BOOL repaint);

// Scrolling. `bar` is SB_HORZ or SB_VERT.
void RdxSetScrollRange(DesignerInstance* inst, int bar, BOOL preview);
void RdxScrollStep(DesignerInstance* inst, HWND window, int bar, UINT code, int thumb);
POINT RdxScrollOrigin(const DesignerInstance* inst);
void RdxSetScrollThumbs(DesignerInstance* inst);
void RdxResetScrollPosition(DesignerInstance* inst);
void RdxScrollToMargins(DesignerInstance* inst);
void RdxSaveScrollPosition(DesignerInstance* inst);
void RdxRestoreScrollPosition(DesignerInstance* inst);

// Computes and applies the zoom at which the page fits the window.
void RdxFitPage(DesignerInstance* inst);

// The band window of a block of the view, or 0.
HWND RdxBandOfBlock(const DesignerInstance* inst, WORD block);

// The window procedure's frame for a child whose record is a local block in its window
// word 0 (captions, items): the record stays locked while `handle` answers a message,
// and after WM_DESTROY the word is cleared and the block freed. Without a record the
// message goes to DefWindowProc.
template <class Record>
LRESULT RdxLocalRecordMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT (*handle)(HWND, Record*, UINT, WPARAM, LPARAM)) {
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(hwnd, 0));
  auto* record = h ? static_cast<Record*>(LocalLock(h)) : nullptr;
  if (!record) return DefWindowProc(hwnd, message, wParam, lParam);
  LRESULT r = handle(hwnd, record, message, wParam, lParam);
  LocalUnlock(h);
  if (message == WM_DESTROY) {
    SetWindowWord(hwnd, 0, 0);
    LocalFree(h);
  }
  return r;
}

// Private messages of band and caption windows that the design window sends.
#define RDX_BANDM_SETTOOL 1026
// Tells every band and caption window the current tool.
void RdxTellTool(DesignerInstance* inst);
// Begins (true) or ends a batch of engine changes (RDXM_BUSY).
void RdxSetBusy(DesignerInstance* inst, bool begin);
// The view after a load and a new report: laid out from the report's margins, with the
// ruler and captions following.
void RdxLayoutView(DesignerInstance* inst);

// ---- The designer's preferences ----
// Five preferences live in the INI file and section that the host names
// (RDXM_SETINIFILE). The instance holds only what is derived from them: view flags 0x20
// (block gaps) and 0x10 (page outline) and the unit. Nothing is written while the file
// or the section name is empty; reads then give the defaults. A change made in one
// designer window reaches every other top-level one through a WM_WININICHANGE broadcast
// of the section name; a design window that is a child reads the preferences itself.
inline constexpr char RDXPREF_DEFAULTREPORT[] = "DefaultReport";
inline constexpr char RDXPREF_INITIALMODE[] = "InitialMode";
inline constexpr char RDXPREF_BLOCKGAPS[] = "BlockGaps";
inline constexpr char RDXPREF_PAGEOUTLINE[] = "PageOutline";
inline constexpr char RDXPREF_UNITS[] = "Units";
int RdxReadPreference(const DesignerInstance* di, const char* key, int fallback);
BOOL RdxWritePreference(const DesignerInstance* di, const char* key, int value);
// Tells the other design windows of a written change (and reads it again in a child).
void RdxSpreadPreferenceChange(DesignerInstance* di);
// Reads the preferences into the view: view flags and unit; when the unit changed, the
// engine, the ruler and the ribbon follow it. Fills `out` when given.
void RdxReadPreferences(DesignerInstance* di, RdxPreferencesRecord* out = nullptr);
// RDXM_READPREFERENCES.
LRESULT RdxReadPreferencesMessage(DesignerInstance* di, LPARAM record);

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

// Moving and sizing objects with the mouse inside a band window, and drawing new boxes
// and pictures; the box and picture windows ("Orvek:Picture21" children of a band).
//
// Each band window has one tracking state (made on first use, kept in the band's
// property "RdxTrack" and freed with RdxReleaseTracking when the band goes). At most one
// of move, resize, new box and new picture runs in a band at a time: each begins with a
// button-down, holds the mouse capture and a band DC, and ends with the button-up or the
// band's end. While a move or resize runs, the design window's selection is reduced to
// the tracked object (RDXM_TEMPSELECT) and restored at its end.
//
// Frames are drawn by inverting through the library's pattern brush, so drawing a frame
// twice erases it: every frame drawn is erased once before the tracking ends.
//
// Points are in the client coordinates of the window the mouse message came to: the
// tracked child for move and resize, the band for new boxes and pictures.

// Hit zones of an object; they index the cursor table.
#define RDX_ZONE_LEFT 6
#define RDX_ZONE_TOP 7
#define RDX_ZONE_RIGHT 8
#define RDX_ZONE_BOTTOM 9
#define RDX_ZONE_INSIDE 10

// Band messages that hand a record to RdxEnumSetTrack over the band's children.
#define RDX_BAND_TRACKFRAMES 1028  // data: 4 words dx1, dy1, dx2, dy2 (dx 32770 = none)
#define RDX_BAND_TRACKLIMITS 1029  // data: 4 words smallest left, top, largest right, bottom slack
#define RDX_NODELTA 32770

// The record BLKENUMSETTRACKPROC gets as its lParam.
struct RdxTrackEnumRecord {
  UINT message;  // RDX_BAND_TRACKFRAMES or RDX_BAND_TRACKLIMITS
  SHORT* data;   // 4 words
};

// ---- Pure rules (also used by the tests) ----
// The zone of a point in a child of client size w x h with frame sizes f, g.
int RdxHitZone(int w, int h, int f, int g, bool field, int x, int y);
// A length or position in report units snapped to tenths of an inch when it lies one or
// two thousandths away from one.
int RdxSnapToTenths(int v);
// Where a picture's object is drawn in its frame: percent mode (flags 4 and 8), fit
// mode (flags 1 and 2), else stretched to the frame.
RECT RdxPictureTarget(const RECT& frame, SIZE object, WORD mode, WORD hPercent, WORD vPercent);

// ---- Band-side entry points ----
// Hit test of a child of kind 16 (box), 64 (field) or 256 (picture): stores the zone in
// the band's state and sets its cursor.
int RdxTrackHitTest(HWND band, HWND child, POINT point, WORD kind);
// The zone the last hit test of the band found.
int RdxTrackZone(HWND band);
// True while a move, resize or new box or picture runs in the band.
bool RdxTrackBusy(HWND band);
bool RdxTrackMoving(HWND band);
bool RdxTrackResizing(HWND band);
// Resize (zones 6 to 9) and move (zone 10) of child `id` of the band.
void RdxStartResize(HWND band, HWND child, WORD id, WORD kind, POINT point);
void RdxFollowResize(HWND band, HWND child, POINT point);
void RdxEndResize(HWND band, HWND child, POINT point);
void RdxStartMove(HWND band, HWND child, WORD id, WORD kind, WPARAM keys, POINT point);
void RdxFollowMove(HWND band, HWND child, POINT point);
void RdxEndMove(HWND band, HWND child, POINT point);
// New box (tool 5) or picture (tool 6) in block `blockId`, drawn in the band.
void RdxStartNewItem(HWND band, WORD tool, WORD blockId, POINT point);
void RdxFollowNewItem(HWND band, POINT point);
// Answers the new item's id, 0 when nothing was made.
WORD RdxEndNewItem(HWND band, POINT point);
// The band's end: DCs, regions and capture of a tracking still under way are released.
void RdxReleaseTracking(HWND band);

// Box and picture windows of a band (band painting, band messages 1030 and 1031).
HWND RdxCreateBoxWindow(HWND band, WORD graphicId, const RpxGraphicInfo* graphic);
HWND RdxCreatePictureWindow(HWND band, WORD pictureId, const RpxPictureInfo* picture);
// Which kind of "Orvek:Picture21" child a window is.
bool RdxIsPictureWindow(HWND window);
bool RdxIsBoxWindow(HWND window);

extern "C" {
BOOL CALLBACK BLKENUMSETTRACKPROC(HWND child, LPARAM record);
LRESULT CALLBACK BLKBOXNOTIFYPROC(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BLKPICTURENOTIFYPROC(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
}

// The selection of a design window: the object ids of the engine's report that the user
// has selected, with a counter per kind, and the operations that run over them.
//
// Invariants (checked in debug builds after every change):
//   - the instance's selection handle is 0 or a moveable global block of 16-bit ids; its
//     number of slots is GlobalSize / 2 and a slot holding 0 is free;
//   - the last slot of the block is always 0 (adding never fills it);
//   - the counters (blocks, boxes, pictures, fields, background texts, lines) count the
//     ids in the block by kind; background texts are fields and are counted twice;
//   - blocks and other objects are never selected together by a Shift-click.
// Clearing unmarks every selected object, frees the block and zeroes the counters.
//
// The per-selection operations work on snapshots (fresh global blocks freed after use),
// so that a callback may change the selection without disturbing the walk.

struct DesignerInstance;

// Mode bits of RDXM_SELECTOBJECT (the mouse key flags).
#define RDXSELECT_TOGGLE 0x04      // MK_SHIFT: the object in or out of the selection
#define RDXSELECT_LINEFIELDS 0x08  // MK_CONTROL with a line: select the line's fields

// Alignment of RdxAlignSelection.
#define RDXALIGN_LEFT 0
#define RDXALIGN_CENTER 1
#define RDXALIGN_RIGHT 2

// A callback of the for-each operations: (design window, instance, object id, value 1,
// value 2, value 3) -> nonzero to go on.
typedef BOOL (*RdxSelectionCallback)(HWND design, DesignerInstance* inst, WORD id, LPARAM v1,
                                     LPARAM v2, LPARAM v3);

// ---- Changing the selection ----
// RDXM_SELECTOBJECT: id 0 clears; otherwise selects by mode. Always 1.
LRESULT RdxSelectObject(DesignerInstance* inst, WORD id, WORD mode);
// RDXM_SELECTBLOCKOBJECTS: every line, field, box and picture of the block.
LRESULT RdxSelectBlockObjects(DesignerInstance* inst, WORD block, BOOL keep);
void RdxClearSelection(DesignerInstance* inst);
// Select all (command 33): every box, line, field and picture. 0 without an engine.
BOOL RdxSelectAll(DesignerInstance* inst);
// The engine's creation and deletion notices: add (counted and marked) and remove.
BOOL RdxSelectionAdd(DesignerInstance* inst, WORD id);
void RdxSelectionRemove(DesignerInstance* inst, WORD id, WORD kind);
// Enumeration callback of select all (user word = the design window): adds with counting.
extern "C" BOOL CALLBACK RDXENUMOBJECTSELECTALL(HWND engine, WORD id, WORD kind, WORD userWord);

// ---- Looking at it ----
BOOL RdxIsSelected(HGLOBAL array, WORD id);
// RDXM_ISSELECTED.
BOOL RdxIsObjectSelected(DesignerInstance* inst, WORD id);
// The window that shows an object and its kind: a block's caption (8), an item window
// (64), a picture window (256), a box window (16); none: 0 and kind 32.
HWND RdxFindObjectWindow(DesignerInstance* inst, WORD id, WORD* kind);
WORD RdxFirstSelectedOfKind(DesignerInstance* inst, WORD kind);
// The kinds present as a mask (8, 16, 32, 64, 256); the answer is their number.
int RdxSelectionKindMask(DesignerInstance* inst, WORD* mask);
// 1 when exactly one object of the kind is selected (fields: at least one); 0 otherwise,
// with *moreThanOne set when there are several.
BOOL RdxExactlyOneSelected(DesignerInstance* inst, WORD kind, BOOL* moreThanOne);
BOOL RdxSelectionHasNonTextFields(DesignerInstance* inst);
BOOL RdxSelectionHasTexts(DesignerInstance* inst);
// Menu tests: align (fields on separate lines), link (fields sharing lines), unlink (a
// selected field that follows its predecessor).
BOOL RdxSelectionCanAlign(DesignerInstance* inst);
BOOL RdxSelectionCanLink(DesignerInstance* inst);
BOOL RdxSelectionCanUnlink(DesignerInstance* inst);
// RDXM_QUERYSELECTION.
LRESULT RdxQuerySelection(DesignerInstance* inst);
// RDXM_SENDTOSELECTEDFIELDS: the message to every selected item window.
LRESULT RdxSendToSelectedFields(DesignerInstance* inst, UINT message, WPARAM wParam, LPARAM lParam);
// The target of a paste or a new picture: the selected line, else the selected block.
WORD RdxSelectionTarget(DesignerInstance* inst);

// The place of a block from the top of the layout: report header 0, page header 1, group
// headers 1 to n, detail, group footers n to 1, page footer, report footer (2n + 4).
int RdxBlockOrderIndex(DesignerInstance* inst, WORD block);

// ---- Walks over snapshots ----
BOOL RdxForEachSelectedFieldByBlock(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1,
                                    LPARAM v2, LPARAM v3, BOOL batch);
BOOL RdxForEachSelectedItem(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1, LPARAM v2,
                            LPARAM v3, BOOL batch);
// Boxes and pictures, and each selected field as the run of fields linked with it.
BOOL RdxForEachSelectedExpanded(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1,
                                LPARAM v2, LPARAM v3, BOOL batch);

// ---- Operations ----
BOOL RdxAlignSelection(DesignerInstance* inst, int how);
BOOL RdxAlignSelectionToGrid(DesignerInstance* inst);
BOOL RdxLinkSelectedFields(DesignerInstance* inst);
BOOL RdxUnlinkSelectedFields(DesignerInstance* inst);
// Command 18: a new line after the lowest selected line (or at the top of the lowest
// selected block); its objects come up selected.
BOOL RdxInsertLineAtSelection(DesignerInstance* inst);
// Marks or unmarks an object in its window.
void RdxMarkObject(DesignerInstance* inst, WORD id, WORD kind, BOOL on);

// The designer's side of the ruler (the bottom row of the format ribbon): what the
// design window tells the "Orvek:Ruler21" control and when, and how tab stops move
// between the ruler and the engine's fields. The designer keeps no tab stops of its own:
// the ruler shows what the last refresh sent, and the fields hold the truth.
//
// Every routine does nothing while no ribbon (and so no ruler) exists.

struct DesignerInstance;

// The part of the page strip before the page, in thousandths of an inch: a quarter inch,
// or half a centimetre in centimetre mode.
constexpr int RdxRulerLead(int unit) { return unit ? 197 : 250; }

// Where the ruler's scale starts and where its margin marks stand, from the view flags
// (0x02 page strip shown, 0x08 measured from the page's left edge), the unit, the
// canvas's horizontal scroll position and the page (all thousandths of an inch).
struct RdxRulerScale {
  int origin;
  SHORT leftMark;
  SHORT rightMark;
};
RdxRulerScale RdxComputeRulerScale(WORD viewFlags, int unit, int scrollX, int pageWidth, int left, int right);

// Tab stops between the engine's block (RpxTabBlock) and the ruler's array (a count, the
// flags, then CtrlRulerTab entries). Kinds other than 1 and 2 become 0; the engine's
// fourth word is 0 for stops that come from the ruler.
void RdxEngineTabsToRuler(const RpxTabBlock* engine, BYTE* ruler);
void RdxRulerTabsToEngine(const BYTE* ruler, RpxTabBlock* engine);
constexpr unsigned RdxRulerTabsSize(unsigned count) { return 4u + 8u * count; }

// The ruler's creation parameter for the design window's present zoom, page and unit.
CtrlRulerCreate RdxRulerCreateParam(const DesignerInstance* inst);
// Where the ruler and its zero button stand on the design window: below the ribbon's
// two rows, from the page's lead strip (or the window's edge when the page strip is
// shown), 15 pixels high or 30 as the tall ruler.
RECT RdxRulerRect(const DesignerInstance* inst);
RECT RdxRulerZeroRect(const DesignerInstance* inst);
// After a margin, unit, page or display change: the ruler placed again and told its
// origin and margins.
void RdxLayoutRuler(DesignerInstance* inst);
// After scrolling and the ruler-zero button: origin and margin marks.
void RdxRulerSetOrigin(DesignerInstance* inst);
void RdxRulerSetZoom(DesignerInstance* inst);
// The selection's span: its left edge x (from the left margin) and width.
void RdxRulerShowSpan(DesignerInstance* inst, int x, int width);
// Shows the tab stops of a local block holding an engine tab array (0: none).
void RdxRulerShowTabs(DesignerInstance* inst, HLOCAL engineTabs);
// View Tab Ruler: toggles the tall ruler and moves the canvas below the new ribbon height
// (with no ribbon there is no ruler to change: nothing happens).
void RdxToggleTallRuler(DesignerInstance* inst);

extern "C" LRESULT CALLBACK RDXRULERNOTIFYPROC(HWND ruler, UINT code);

// Stores the engine's grid (on, spacing in its units) and tells the ruler.
void RdxSetGrid(DesignerInstance* inst, WORD on, WORD spacing);
// The ribbon's height in pixels while shown, else 0 (the canvas starts below it).
int RdxRibbonHeight(const DesignerInstance* inst);
