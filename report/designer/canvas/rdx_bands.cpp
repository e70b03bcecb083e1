// Band and caption windows: their records, private messages, painting of lines,
// cells and captions, and the dispatch of mouse input to the current tool.
#include "report/designer/canvas/rdx_canvas.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "report/designer/rdx_canvas_resource.h"
#include "report/designer/base/rdx_base.h"
#include "report/engine/rpteng.h"

namespace {

// Coordinates are cut to signed 16 bits here and in Point, so a value of 40000 would come back as
// -25536.
RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
  return RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
}
POINT Point(LONG x, LONG y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

// Widest the framed part of a caption gets, in pixels. The short view uses it in full; the long
// view shrinks the frame to its text.
constexpr int kCaptionFrameWidth = 230;

// Without an engine window the answer is 0, the same value callers take for a refused request, so
// they need no separate check.
LRESULT SendEngine(HWND engine, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return engine ? SendMessage(engine, message, wParam, lParam) : 0;
}

// The design window takes over any edit under way; FALSE when that edit refused to end.
BOOL EndActiveEdit(HWND design) {
  // The answer holds two results: the low word must be nonzero and the high word zero. A plain 0
  // therefore counts as a refusal.
  LRESULT r = SendMessage(design, RDXM_SETACTIVEEDIT, 0, 0);
  return LOWORD(r) != 0 && HIWORD(r) == 0;
}

// Only these four key bits travel on with a selection or tool message; the other bits of the mouse
// message are dropped.
WORD KeyFlags(WPARAM wParam) { return static_cast<WORD>(wParam & (MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_RBUTTON)); }

// A registered callback takes the place of the WM_COMMAND message; the design window never gets
// both. The message uses the 16-bit layout, with the window in the low word of lParam and the
// notification code in the high word.
void NotifyDestroyed(HWND window, HWND design, RdxChildNotifyProc notify) {
  if (notify)
    notify(window, RDXN_DESTROYED);
  else if (design)
    SendMessage(design, WM_COMMAND, 0, MAKELPARAM(HandleToWord(window), RDXN_DESTROYED));
}

// From RDXTOOL_TEXT to RDXTOOL_BOX the tool number is itself the index into the cursor table, so
// the two numberings must stay in step. The picture tool has a slot of its own, and other tools
// show the arrow.
HCURSOR ToolCursor(const HCURSOR* cursors, WORD tool) {
  if (tool >= RDXTOOL_TEXT && tool <= RDXTOOL_BOX) return cursors[tool];
  if (tool == RDXTOOL_PICTURE) return cursors[RDXCUR_PICTURE];
  return cursors[RDXCUR_ARROW];
}

// Tools whose single ruler mark follows the mouse.
bool MarksMouse(WORD tool) {
  return tool == RDXTOOL_TEXT || tool == RDXTOOL_FIELD || tool == RDXTOOL_BOX || tool == RDXTOOL_PICTURE;
}

// A band point in the ruler's client coordinates.
int ToRulerX(HWND from, HWND ruler, int x) {
  // The way through screen coordinates needs no knowledge of how the two windows are placed to
  // each other; y plays no part in the result.
  POINT p = Point(x, 0);
  ClientToScreen(from, &p);
  ScreenToClient(ruler, &p);
  return p.x;
}

// An lParam of -1 is -1 in both words, which clears both marks. A hidden ruler is left alone.
void HideRulerMarks(HWND ruler) {
  if (ruler && IsWindowVisible(ruler)) SendMessage(ruler, RULM_MOUSEMARKS, 0, -1);
}

// A band point as the engine measures it: pixels at 1:1.
POINT Unzoomed(const BandRecord* b, POINT p) {
  // At a zoom of 3/2 a band x of 150 becomes 150 * 2 / 3 = 100. The product is formed as LONG so
  // that it doesn't overflow 16 bits, and the division drops the fraction. The denominator must
  // not be 0, which BandCreate ensures.
  if (b->zoomNumerator && b->zoomNumerator != b->zoomDenominator) {
    p.x = static_cast<SHORT>(static_cast<LONG>(p.x) * b->zoomDenominator / b->zoomNumerator);
    p.y = static_cast<SHORT>(static_cast<LONG>(p.y) * b->zoomDenominator / b->zoomNumerator);
  }
  return p;
}

// The inverse of Unzoomed: at 3/2, 100 pixels become 150. Both divisions drop fractions, so a
// round trip can lose a pixel; at 1/2, 5 becomes 2 and then 4.
SHORT Zoomed(const BandRecord* b, LONG pixels) {
  if (b->zoomNumerator && b->zoomNumerator != b->zoomDenominator)
    pixels = pixels * b->zoomNumerator / b->zoomDenominator;
  return static_cast<SHORT>(pixels);
}

// ---- Band records ----

BOOL RefreshBlock(BandRecord* b) {
  // The record holds copies of the engine's data on the block, read at creation and again at the
  // start of each paint. If the engine refuses, the function returns before any field is touched
  // and the old values stay.
  RpxBlockInfo info{};
  if (!SendEngine(b->engine, RPXM_GETBLOCKINFO, b->blockId, reinterpret_cast<LPARAM>(&info))) return FALSE;
  b->keepMode = info.breakMode;
  b->levelId = info.levelId;
  b->firstLine = info.firstLine;
  b->firstGraphic = info.firstGraphic;
  b->firstPicture = static_cast<WORD>(SendEngine(b->engine, RPXM_GETFIRSTPICTURE, b->blockId));
  b->blockWidth = info.width;
  b->blockHeight = info.linesHeight;
  b->lines = info.lines;
  b->levelSlot = info.levelNumber;
  return TRUE;
}

// Builds the band's record from the creation parameters and keeps its global handle in window word
// 0, where BLKWNDPROC and RdxLockBand look for it. Each failure returns -1, which makes the
// window's creation fail, and leaves the word at 0 so that later messages find no record.
LRESULT BandCreate(HWND hwnd, const CREATESTRUCT* cs) {
  SetWindowWord(hwnd, 0, 0);
  auto* cr = cs ? static_cast<const BandCreateRecord*>(cs->lpCreateParams) : nullptr;
  if (!cr) return -1;
  // The instance belongs to the design window, the parent of the canvas. Without one no memory is
  // asked for, and creation fails by the same path as a failed allocation.
  DesignerInstance* inst = RdxInstanceOf(GetParent(cs->hwndParent));
  HGLOBAL h = inst ? RdxGlobalAlloc(inst, GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BandRecord)) : nullptr;
  auto* b = h ? static_cast<BandRecord*>(GlobalLock(h)) : nullptr;
  if (!b) {
    if (h) GlobalFree(h);
    return -1;
  }
  SetWindowWord(hwnd, 0, HandleToWord(h));
  b->engine = WordToHandle<HWND>(cr->engineWindow);
  b->reportId = cr->reportId;
  b->blockId = cr->blockId;
  for (int i = 0; i < RDX_CURSORS; ++i) b->cursors[i] = WordToHandle<HCURSOR>(cr->cursors[i]);
  // A missing zoom part becomes 1, because the conversions divide by these values. Both must be
  // set before the RdxBandPixels calls below, which already scale by them.
  b->zoomNumerator = cr->zoomNumerator ? cr->zoomNumerator : 1;
  b->zoomDenominator = cr->zoomDenominator ? cr->zoomDenominator : 1;
  b->charWidth = cr->charWidth;
  b->lineHeight = cr->lineHeight;
  b->printerIC = WordToHandle<HDC>(cr->printerIC);
  b->characterPrinter = b->printerIC && GetDeviceCaps(b->printerIC, TECHNOLOGY) == DT_CHARSTREAM;
  b->pageWidth = cr->pageWidth;
  b->pageHeight = cr->pageHeight;
  // Margins come in the order left, top, right, bottom, so the odd indexes are the vertical ones
  // and are converted with the vertical resolution.
  for (int i = 0; i < 4; ++i) b->margins[i] = RdxBandPixels(b, cr->margins[i], i % 2);
  b->columnsUsed = cr->columnsUsed ? cr->columnsUsed : 1;
  b->columns = cr->columns;
  b->columnWidthUsedUnits = cr->columnWidthUsed;
  b->columnWidthUsed = RdxBandPixels(b, cr->columnWidthUsed, FALSE);
  b->columnWidth = RdxBandPixels(b, cr->columnWidth, FALSE);
  b->columnGapUsed = RdxBandPixels(b, cr->columnGapUsed, FALSE);
  b->exprContext = cr->exprContext;
  b->firstObject = cr->firstObject;
  b->band = hwnd;
  b->canvas = cs->hwndParent;
  b->designWindow = GetParent(cs->hwndParent);
  b->tool = RDXTOOL_FIELD;
  b->frameWidth = static_cast<SHORT>(GetSystemMetrics(SM_CXFRAME));
  b->frameHeight = static_cast<SHORT>(GetSystemMetrics(SM_CYFRAME));
  b->creator = cs->hInstance;
  b->library = RdxLibrary().module;
  // A block the engine doesn't know gets no window. The word is cleared before the memory is
  // freed, since WM_NCDESTROY still arrives for a window whose creation failed and must not find a
  // freed handle.
  BOOL ok = RefreshBlock(b);
  GlobalUnlock(h);
  if (!ok) {
    SetWindowWord(hwnd, 0, 0);
    GlobalFree(h);
    return -1;
  }
  return 0;
}

// This GlobalUnlock pairs with the lock BLKWNDPROC took before calling; BLKWNDPROC doesn't unlock
// again on this path. Tracking is released first, while the window still has its record.
void BandNcDestroy(HWND hwnd, BandRecord*) {
  RdxReleaseTracking(hwnd);
  HGLOBAL h = WordToHandle<HGLOBAL>(GetWindowWord(hwnd, 0));
  SetWindowWord(hwnd, 0, 0);
  GlobalUnlock(h);
  GlobalFree(h);
}

// ---- Band painting ----

void PaintCells(BandRecord* b, HDC dc, int top, int bottom, const WORD borders[4], HBRUSH brush, HPEN pen,
                bool selected) {
  // Paints one line across the used columns. The first column shows the line in its own brush and
  // pen; the others repeat it with the shared hatch and red borders. In borders, index 0 is left,
  // 1 top, 2 right and 3 bottom.
  const RdxShared& lib = RdxLibrary();
  POINT org = Point(0, 0);
  ClientToScreen(b->canvas, &org);
  // The hatch repeats every 8 pixels. Taking its origin from the canvas's screen position, not the
  // band's, lets the pattern run on from one band to the next; the brush must be unrealized first
  // for a new origin to take effect.
  UnrealizeObject(lib.blackHatchBrush);
  SetBrushOrg(dc, org.x % 8, org.y % 8);
  if (!borders[0]) {
    RECT strip = Rect(0, top, 3, bottom);
    FillRect(dc, &strip, lib.windowBrush);
  }
  int left = 0, previousRight = 0;
  for (int i = 0; i < b->columnsUsed; ++i) {
    // With a column width of 200, a gap of 10 and no side borders, the cells span 3 to 204 and 213
    // to 414. The gap from 204 to 213 and the strips 0 to 3 and 414 to 417 get the window brush.
    if (i > 0) left += b->columnGapUsed + b->columnWidthUsed;
    RECT cell = Rect(left, top, left + b->columnWidthUsed + 7, bottom);
    if (!borders[0]) cell.left += 3;
    if (!borders[2]) cell.right -= 3;
    // The cell is 7 pixels wider than its column, so with a narrow gap it can start before the
    // previous one ends; then there is nothing to fill between them.
    if (i > 0 && cell.left > previousRight) {
      RECT gap = Rect(previousRight, top, cell.left, bottom);
      FillRect(dc, &gap, lib.windowBrush);
    }
    FrameRect(dc, &cell, lib.blackBrush);
    RECT inner = cell;
    InflateRect(&inner, -1, -1);
    FillRect(dc, &inner, i == 0 ? brush : lib.blackHatchBrush);
    RdxDrawCellBorders(dc, inner, borders, i == 0 ? pen : lib.redPen);
    // Selection inverts what has just been drawn, so it has to come after the fill and the
    // borders. Only the first column shows it.
    if (i == 0 && selected) InvertRect(dc, &inner);
    previousRight = cell.right;
  }
  if (!borders[2]) {
    RECT strip = Rect(previousRight, top, previousRight + 3, bottom);
    FillRect(dc, &strip, lib.windowBrush);
  }
}

// Boxes and pictures of the block that have no window yet get one.
void MakeGraphicWindows(HWND hwnd, BandRecord* b) {
  for (WORD id = b->firstGraphic; id;) {
    RpxGraphicInfo graphic{};
    if (!SendEngine(b->engine, RPXM_GETGRAPHIC, id, reinterpret_cast<LPARAM>(&graphic))) break;
    // The engine's object id is also the child window's id, which is how a window already made is
    // recognised and not made twice.
    if (!GetDlgItem(hwnd, id)) RdxCreateBoxWindow(hwnd, id, &graphic);
    id = graphic.next;
  }
  for (WORD id = b->firstPicture; id;) {
    RpxPictureInfo picture{};
    if (!SendEngine(b->engine, RPXM_GETPICTURE, id, reinterpret_cast<LPARAM>(&picture))) break;
    if (!GetDlgItem(hwnd, id)) RdxCreatePictureWindow(hwnd, id, &picture);
    id = picture.graphic.next;
  }
}

// Band messages 1030 and 1031: the window of a box or picture is made again.
void RemakeGraphicWindow(HWND hwnd, BandRecord* b, UINT message, WORD id) {
  // The old window goes first, since the new one gets the same id. If the engine no longer knows
  // the object, it is simply left without a window.
  if (HWND old = GetDlgItem(hwnd, id)) DestroyWindow(old);
  if (message == BLKM_REMAKEBOX) {
    RpxGraphicInfo graphic{};
    if (SendEngine(b->engine, RPXM_GETGRAPHIC, id, reinterpret_cast<LPARAM>(&graphic))) RdxCreateBoxWindow(hwnd, id, &graphic);
  } else {
    RpxPictureInfo picture{};
    if (SendEngine(b->engine, RPXM_GETPICTURE, id, reinterpret_cast<LPARAM>(&picture)))
      RdxCreatePictureWindow(hwnd, id, &picture);
  }
}

// Paints the band line by line from fresh engine data. Box and picture windows are made before the
// clip region is cut, so that new ones are left out of the painting too. Fields of a line that
// lack a window get one as the loop reaches them.
void PaintBand(HWND hwnd, BandRecord* b, HDC dc) {
  RefreshBlock(b);
  MakeGraphicWindows(hwnd, b);
  // Children paint themselves.
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r;
    GetWindowRect(child, &r);
    // The rectangle is converted as two points, left/top and right/bottom, which relies on the
    // member order of RECT.
    ScreenToClient(hwnd, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(hwnd, reinterpret_cast<POINT*>(&r.right));
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  SetBkColor(dc, RGB(192, 192, 192));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  bool first = true;
  for (WORD line = b->firstLine; line;) {
    RpxLineInfo info{};
    if (!SendEngine(b->engine, RPXM_GETLINEINFO, line, reinterpret_cast<LPARAM>(&info))) break;
    bool selected = SendMessage(b->designWindow, RDXM_ISSELECTED, line, 0) != 0;
    // A negative colour means the line has none of its own and takes light gray. Cached brushes
    // and pens belong to the engine's cache, so they are not deleted here; a stock object stands
    // in when the cache gives none.
    LONG back = static_cast<LONG>(SendEngine(b->engine, RPXM_GETBACKCOLOR, line));
    auto brush = back < 0 ? static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))
                          : reinterpret_cast<HBRUSH>(SendEngine(b->engine, RPXM_GETCACHEDBRUSH, 0, back));
    if (!brush) brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    LONG frame = static_cast<LONG>(SendEngine(b->engine, RPXM_GETFRAMECOLOR, line));
    auto pen = reinterpret_cast<HPEN>(SendEngine(b->engine, RPXM_GETCACHEDPEN, 0, frame < 0 ? 0 : frame));
    if (!pen) pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    DWORD size = 0;
    SendEngine(b->engine, RPXM_GETOBJECTPIXELS, line, reinterpret_cast<LPARAM>(&size));
    // A line after the first starts one pixel lower, because each cell is one pixel taller than
    // its scaled height. At 3/2 a first line of height 20 covers 0 to 31; the next, with an engine
    // top of 20, starts at 30 + 1 = 31 and so meets it exactly.
    int top = Zoomed(b, static_cast<SHORT>(SendEngine(b->engine, RPXM_GETLINETOP, line))) + (first ? 0 : 1);
    int bottom = top + Zoomed(b, HIWORD(size)) + 1;
    WORD borders[4] = {};
    SendEngine(b->engine, RPXM_GETLINERECT, line, reinterpret_cast<LPARAM>(borders));
    PaintCells(b, dc, top, bottom, borders, brush, pen, selected);
    for (WORD field = info.firstField; field;) {
      RpxFieldInfo f{};
      if (!SendEngine(b->engine, RPXM_GETFIELDINFO, field, reinterpret_cast<LPARAM>(&f))) break;
      // While a field is being edited the editor takes its place, so no item window is made for
      // it.
      if (!GetDlgItem(hwnd, field) && !(b->editor && b->editField == field)) RdxCreateItemWindow(b, field);
      field = f.next;
    }
    first = false;
    line = info.next;
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// ---- Band input ----

// The mark of the dragged lower edge, drawn and erased by inverting.
void InvertEdgeMark(HWND hwnd, const BandRecord* b, int y) {
  HDC dc = GetDC(hwnd);
  PatBlt(dc, 0, y - 1, b->columnWidthUsed + 7, 2, DSTINVERT);
  ReleaseDC(hwnd, dc);
}

// Walks the chain from the first line, as each line only names its neighbours. Returns 0 and
// leaves *last untouched for an empty block; if a request fails midway, the result is the last
// line that could be read.
WORD LastLine(const BandRecord* b, RpxLineInfo* last) {
  WORD found = 0;
  for (WORD line = b->firstLine; line;) {
    RpxLineInfo info{};
    if (!SendEngine(b->engine, RPXM_GETLINEINFO, line, reinterpret_cast<LPARAM>(&info))) break;
    found = line;
    *last = info;
    line = info.next;
  }
  return found;
}

// The capture keeps move and button-up messages coming when the mouse leaves the band. The mark
// drawn here must be inverted once more at the same y to vanish, which FollowBandSizing and
// EndBandSizing do from sizeLastY.
void StartBandSizing(HWND hwnd, BandRecord* b, POINT p) {
  b->sizingBand = TRUE;
  b->sizeStartY = b->sizeLastY = p.y;
  SetCapture(hwnd);
  InvertEdgeMark(hwnd, b, p.y);
}

void FollowBandSizing(HWND hwnd, BandRecord* b, POINT p) {
  // The mark covers the rows y - 1 and y, so 1 is the smallest value that keeps it whole inside
  // the band. There is no lower bound at the bottom, which lets the band grow.
  SHORT y = std::max<SHORT>(1, p.y);
  if (y == b->sizeLastY) return;
  InvertEdgeMark(hwnd, b, b->sizeLastY);
  b->sizeLastY = y;
  InvertEdgeMark(hwnd, b, y);
}

// The block grows or shrinks by the dragged distance through its last line's minimum
// height (a line never gets lower than its fields need).
void EndBandSizing(HWND hwnd, BandRecord* b) {
  // The mark is erased before the engine is told of the new height, while the pixels under it are
  // still those it was drawn on.
  InvertEdgeMark(hwnd, b, b->sizeLastY);
  b->sizingBand = FALSE;
  ReleaseCapture();
  int dy = b->sizeLastY - b->sizeStartY;
  RpxLineInfo last{};
  WORD line = LastLine(b, &last);
  // A click on the edge without movement, or a block without lines, changes nothing.
  if (!dy || !line) return;
  // The drag is measured in zoomed pixels: 30 pixels at 3/2 are 20 at 1:1. The size is converted
  // to report units without its sign, which is put back afterwards, and the sum is held within 0
  // to 32767 to fit a signed 16-bit value.
  LONG pixels = b->zoomNumerator != b->zoomDenominator ? static_cast<LONG>(dy) * b->zoomDenominator / b->zoomNumerator : dy;
  LONG units = RPXGETSCREENINCHES(static_cast<SHORT>(std::abs(pixels)), TRUE) * (pixels < 0 ? -1 : 1);
  LONG height = std::clamp<LONG>(static_cast<LONG>(last.height) + units, 0, 32767);
  SendEngine(b->engine, RPXM_SETMINHEIGHT, line, height);
}

// The order of the tests matters. A running drag comes first, because with the capture on the
// mouse may be anywhere; then the lower edge, then the area outside the first column, and only
// then the current tool's cursor.
void BandMouseMove(HWND hwnd, BandRecord* b, POINT p) {
  if (b->sizingBand) {
    FollowBandSizing(hwnd, b, p);
    return;
  }
  if (RdxBandPointOnLowerEdge(b, p)) {
    SetCursor(b->cursors[RDXCUR_BOTTOM]);
    return;
  }
  if (!RdxBandPointInside(b, p.x)) {
    SetCursor(b->cursors[RDXTOOL_SELECTOR]);
    return;
  }
  SetCursor(ToolCursor(b->cursors, b->tool));
  if (RdxTrackBusy(hwnd)) {
    if (b->tool == RDXTOOL_BOX || b->tool == RDXTOOL_PICTURE) RdxFollowNewItem(hwnd, p);
    return;
  }
  if (b->ruler) {
    // The mouse's x goes in the low word and -1 in the high word leaves the second mark off. Tools
    // without a mark send -1 for both, which clears marks left by an earlier tool.
    LPARAM marks = MarksMouse(b->tool) ? MAKELPARAM(ToRulerX(hwnd, b->ruler, p.x), -1) : -1;
    SendMessage(b->ruler, RULM_MOUSEMARKS, 0, marks);
  }
}

void InsertLineAt(BandRecord* b, POINT p) {
  POINT at = Unzoomed(b, p);
  LRESULT hit = SendEngine(b->engine, RPXM_LINEATPOINT2, b->blockId, reinterpret_cast<LPARAM>(&at));
  WORD line = LOWORD(hit);
  if (!line) return;
  WORD object = line;
  if (static_cast<SHORT>(HIWORD(hit)) < 0) {  // upper half: the new line goes in above it
    RpxLineInfo info{};
    SendEngine(b->engine, RPXM_GETLINEINFO, line, reinterpret_cast<LPARAM>(&info));
    // The insert command puts the new line after the selected object. To get above a line, the one
    // before it is selected, or the block itself when the line is the first.
    object = info.previous ? info.previous : b->blockId;
  }
  SendMessage(b->designWindow, RDXM_SELECTOBJECT, object, 0);
  // The flag is on just while this command runs and is cleared right after, so that later commands
  // are not affected. The selection has to be made before the command, which works on it.
  SendMessage(b->designWindow, RDXM_SETAUTORETURN, 1, 0);
  SendMessage(b->designWindow, RDXM_COMMAND, RDXC_INSERTLINE, 0);
  SendMessage(b->designWindow, RDXM_SETAUTORETURN, 0, 0);
}

// An edit that refuses to end swallows the click, so nothing is selected or created while it is
// open. The lower edge is tested before the tool, so sizing works with each tool.
void BandLButtonDown(HWND hwnd, BandRecord* b, WPARAM keys, POINT p) {
  if (!EndActiveEdit(b->designWindow)) return;
  if (RdxBandPointOnLowerEdge(b, p)) {
    SetFocus(b->designWindow);
    StartBandSizing(hwnd, b, p);
    return;
  }
  if (!RdxBandPointInside(b, p.x)) {
    // Selecting object 0 stands for a click on no object; the key flags go along so that the
    // design window can tell a Shift or Ctrl click.
    SendMessage(b->designWindow, RDXM_SELECTOBJECT, 0, KeyFlags(keys));
    return;
  }
  SetFocus(b->designWindow);
  switch (b->tool) {
    case RDXTOOL_LINE:
      InsertLineAt(b, p);
      break;
    case RDXTOOL_SELECTOR: {
      POINT at = Unzoomed(b, p);
      LRESULT hit = SendEngine(b->engine, RPXM_LINEATPOINT2, b->blockId, reinterpret_cast<LPARAM>(&at));
      SendMessage(b->designWindow, RDXM_SELECTOBJECT, LOWORD(hit), KeyFlags(keys));
      break;
    }
    case RDXTOOL_BOX:
    case RDXTOOL_PICTURE:
      RdxStartNewItem(hwnd, b->tool, b->blockId, p);
      break;
    case RDXTOOL_TEXT:
    case RDXTOOL_FIELD:
      RdxCreateFieldAt(b, b->tool, p);
      break;
  }
}

LRESULT BandCtlColor(HWND hwnd, HDC dc, HWND child, WORD type) {
  if (type == CTLCOLOR_EDIT) return DefWindowProc(hwnd, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc), MAKELPARAM(HandleToWord(child), type));
  // Item windows report their selection in the high word of the answer; other children answer
  // message 1026 with a plain nonzero value. The transparent mode and null brush keep the child's
  // background as it is, and only the text colour shows the selection.
  bool selected = RdxIsItemWindow(child) ? HIWORD(SendMessage(child, ITMM_GETSELECTED, 0, 0)) != 0
                                         : SendMessage(child, 1026, 0, 0) != 0;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

// Tells which messages need the band's record. BLKWNDPROC hands the others straight to
// DefWindowProc, so a new case in BandMessage is never reached unless its message is added here.
bool LocksRecord(UINT m) {
  return (m >= WM_CREATE && m <= WM_MOVE) || m == WM_SIZE || m == WM_PAINT || m == WM_SYSCOLORCHANGE ||
         m == WM_CTLCOLOR || m == WM_NCDESTROY || m == WM_KEYDOWN || m == WM_COMMAND ||
         (m >= WM_MOUSEMOVE && m <= WM_RBUTTONDOWN) || (m >= BLKM_SETNOTIFY && m <= BLKM_REMAKEPICTURE);
}

LRESULT BandMessage(HWND hwnd, BandRecord* b, UINT message, WPARAM wParam, LPARAM lParam) {
  // Unpacked for each message but meaningful only for some: a position for mouse messages and
  // WM_MOVE, the width and height for WM_SIZE.
  POINT p = Point(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
  switch (message) {
    case BLKM_SETNOTIFY:
      if (wParam == 1 && lParam) b->notify = reinterpret_cast<RdxChildNotifyProc>(lParam);
      return 0;
    case BLKM_SETTOOL:
      b->tool = static_cast<WORD>(wParam);
      // The cursor otherwise changes only with the next mouse move, so a band already under the
      // mouse shows the new tool's cursor at once.
      if (IsWindowVisible(hwnd)) {
        POINT at;
        GetCursorPos(&at);
        RECT r;
        GetWindowRect(hwnd, &r);
        if (PtInRect(&r, at)) SetCursor(ToolCursor(b->cursors, b->tool));
      }
      return 0;
    case BLKM_SETRULER:
      b->ruler = reinterpret_cast<HWND>(wParam);
      return 0;
    case BLKM_DRAWTRACK:
    case BLKM_TRACKLIMITS:
      if (lParam) EnumChildWindows(hwnd, BLKENUMSETTRACKPROC, lParam);
      return 0;
    case BLKM_REMAKEBOX:
    case BLKM_REMAKEPICTURE:
      RemakeGraphicWindow(hwnd, b, message, LOWORD(lParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // BeginPaint and EndPaint run even for an empty area, because they are what marks the window
      // as painted.
      if (!IsRectEmpty(&ps.rcPaint)) PaintBand(hwnd, b, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOVE:
      b->lastPosition = p;
      return 0;
    case WM_SIZE:
      b->lastSize = SIZE{p.x, p.y};
      return 0;
    case WM_SYSCOLORCHANGE:
      // The design window has made the shared colour brushes again; paint with them.
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_CTLCOLOR:
      return BandCtlColor(hwnd, reinterpret_cast<HDC>(wParam), WordToHandle<HWND>(LOWORD(lParam)), HIWORD(lParam));
    case WM_COMMAND:
      // In the 16-bit layout the control id is in wParam and the notification code in the high
      // word of lParam.
      if (wParam == RDX_EDITORID && HIWORD(lParam) == EN_CHANGE) RdxEditorChanged(b);
      return 0;
    case WM_MOUSEMOVE:
      BandMouseMove(hwnd, b, p);
      return 0;
    case WM_LBUTTONDOWN:
      BandLButtonDown(hwnd, b, wParam, p);
      return 0;
    case WM_LBUTTONUP:
      // A sizing drag is finished ahead of a new item. For the other tools the work was done when
      // the button went down.
      if (b->sizingBand)
        EndBandSizing(hwnd, b);
      else if (RdxTrackBusy(hwnd) && (b->tool == RDXTOOL_BOX || b->tool == RDXTOOL_PICTURE))
        RdxEndNewItem(hwnd, p);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!EndActiveEdit(b->designWindow)) return 0;
      if (!RdxBandPointInside(b, p.x))
        SendMessage(b->designWindow, RDXM_SELECTOBJECT, 0, KeyFlags(wParam));
      else if (b->tool == RDXTOOL_SELECTOR && SendMessage(b->designWindow, RDXM_FORMATLINE, 0, 0))
        InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_RBUTTONDOWN:
      if (RdxTrackBusy(hwnd)) return 0;
      if (wParam & MK_CONTROL)
        SendMessage(b->designWindow, RDXM_SELECTTOOL, RDXTOOL_LINE, KeyFlags(wParam));
      else
        SendMessage(b->designWindow, RDXM_SELECTTOOL, static_cast<WPARAM>(-1), KeyFlags(wParam));
      // The tool is read after the message has returned, so a BLKM_SETTOOL sent back meanwhile
      // already counts here.
      if (b->ruler && !MarksMouse(b->tool)) SendMessage(b->ruler, RULM_MOUSEMARKS, 0, -1);
      return 0;
    case WM_DESTROY:
      // The record is still there at WM_DESTROY and is freed only at WM_NCDESTROY, so the receiver
      // can still use the band while it is told.
      NotifyDestroyed(hwnd, b->designWindow, b->notify);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---- Captions ----

BOOL RefreshCaptionBlock(CaptionRecord* c) {
  RpxBlockInfo info{};
  if (!SendEngine(c->engine, RPXM_GETBLOCKINFO, c->blockId, reinterpret_cast<LPARAM>(&info))) return FALSE;
  c->blockKind = info.blockKind;
  c->keepMode = info.breakMode;
  c->levelId = info.levelId;
  c->firstLine = info.firstLine;
  c->blockSize = static_cast<DWORD>(MAKELONG(info.width, info.linesHeight));
  c->lines = info.lines;
  c->levelSlot = info.levelNumber;
  return TRUE;
}

// Unlike the band's, this record lies in the local heap, and its handle goes into the window word
// only once everything has succeeded. A failed creation therefore has just the memory to free.
LRESULT CaptionCreate(HWND hwnd, const CREATESTRUCT* cs) {
  SetWindowWord(hwnd, 0, 0);
  auto* cr = cs ? static_cast<const CaptionCreateRecord*>(cs->lpCreateParams) : nullptr;
  if (!cr) return -1;
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(CaptionRecord));
  auto* c = h ? static_cast<CaptionRecord*>(LocalLock(h)) : nullptr;
  if (!c) {
    if (h) LocalFree(h);
    return -1;
  }
  c->canvas = cs->hwndParent;
  c->designWindow = GetParent(cs->hwndParent);
  c->engine = WordToHandle<HWND>(cr->engineWindow);
  c->reportId = cr->reportId;
  c->blockId = cr->blockId;
  for (int i = 0; i < RDX_CURSORS; ++i) c->cursors[i] = WordToHandle<HCURSOR>(cr->cursors[i]);
  c->tool = RDXTOOL_SELECTOR;
  c->font = WordToHandle<HFONT>(cr->font);
  c->charWidth = cr->charWidth;
  c->lineHeight = cr->lineHeight;
  c->brush = WordToHandle<HBRUSH>(cr->brush);
  c->ruler = WordToHandle<HWND>(cr->rulerWindow);
  RpxReportInfo report{};
  BOOL ok = SendEngine(c->engine, RPXM_GETREPORTINFO, c->reportId, reinterpret_cast<LPARAM>(&report)) != 0;
  if (ok) {
    c->breakGroups = report.breakGroups;
    c->pageWidth = report.pageWidth;
    c->pageHeight = report.pageHeight;
    c->margins[0] = report.left, c->margins[1] = report.top, c->margins[2] = report.right, c->margins[3] = report.bottom;
    c->reportWord = report.inputs;
    ok = RefreshCaptionBlock(c);
  }
  if (ok) {
    char caption[74] = {};
    SendEngine(c->engine, RPXM_GETBLOCKCAPTION, c->blockId, reinterpret_cast<LPARAM>(caption));
    // The last byte is set to 0 in case the engine fills the whole buffer. The text is then stored
    // with a space on each side and cut if it exceeds the record's field.
    caption[sizeof caption - 1] = 0;
    std::snprintf(c->text, sizeof c->text, " %s ", caption);
  }
  LocalUnlock(h);
  if (!ok) {
    LocalFree(h);
    return -1;
  }
  SetWindowWord(hwnd, 0, HandleToWord(h));
  return 0;
}

// GetTextExtent packs the width in the low word and the height in the high word.
int TextWidth(HDC dc, const char* text, int length) { return LOWORD(GetTextExtent(dc, text, length)); }

// Lays out and paints the caption: the arrow at the left, the text, and in the short view the line
// count at the right. The arrow and text rectangles are stored in the record because
// CaptionMessage tests mouse positions against them; until the first paint both are empty and no
// click hits them.
void PaintCaption(HWND hwnd, CaptionRecord* c, HDC dc) {
  const RdxShared& lib = RdxLibrary();
  RefreshCaptionBlock(c);
  RECT client;
  GetClientRect(hwnd, &client);
  int h = client.bottom;
  c->arrowRect = Rect(0, 0, GetSystemMetrics(SM_CXHSCROLL), h);
  // The height is turned into a length and back into horizontal pixels, giving a width that looks
  // equal to it even if the two resolutions differ. With equal ones a height of 16 gives about 16,
  // and the text starts at 5 * 16 / 4 = 20.
  int w = RPXGETSCREENPIXELS(RPXGETSCREENINCHES(static_cast<SHORT>(h), TRUE), FALSE);
  int textX = 5 * w / 4;
  RECT frame = Rect(0, 0, kCaptionFrameWidth, h);
  bool shortView = c->lines == 0 || c->collapsed;
  HGDIOBJ oldFont = c->font ? SelectObject(dc, c->font) : nullptr;
  int textLength = static_cast<int>(std::strlen(c->text));
  // The long view fits the frame to its text: an arrow of 17 and a text of 100 pixels give 17 +
  // 100 + 6 = 123. The fixed width stays the upper limit.
  if (!shortView) frame.right = std::min<LONG>(frame.right, c->arrowRect.right + TextWidth(dc, c->text, textLength) + 6);
  c->textRect = frame;

  HBRUSH own = nullptr;
  // A brush from the creation record or CAPM_SETBRUSH is only borrowed; just the one made here is
  // deleted.
  HBRUSH back = c->brush;
  if (!back) {
    own = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    POINT org = Point(0, 0);
    ClientToScreen(GetParent(hwnd), &org);
    SetBrushOrg(dc, org.x % 8, org.y % 8);
    back = own;
  }
  RECT rest = Rect(frame.right, 0, client.right, h);
  if (rest.right > rest.left) FillRect(dc, &rest, back);
  if (own) DeleteObject(own);
  FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // With the clip one pixel inside the frame, the fill and a long text can't paint over the black
  // outline drawn before.
  IntersectClipRect(dc, frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);

  if (c->lines) {
    if (HBITMAP arrow = LoadBitmap(nullptr, MAKEINTRESOURCE(shortView ? OBM_DNARROW : OBM_UPARROW))) {
      BITMAP bm{};
      GetObject(arrow, sizeof bm, &bm);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, arrow);
      StretchBlt(dc, 0, 0, c->arrowRect.right, h, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      // The bitmap has to leave the memory DC before it can be deleted.
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(arrow);
    }
    // The background fill below covers the whole frame, so the finished arrow is taken out of the
    // clip region first.
    ExcludeClipRect(dc, c->arrowRect.left, c->arrowRect.top, c->arrowRect.right, c->arrowRect.bottom);
  }
  bool selected = c->flags & 1;
  FillRect(dc, &frame, selected ? lib.activeCaptionBrush : lib.inactiveCaptionBrush);
  SetTextColor(dc, selected ? GetSysColor(COLOR_CAPTIONTEXT) : RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);

  // This string serves only as a measure: its width is the space kept free for the line count.
  std::string count = RdxLoadText(RDXS_COUNTWIDTH);
  int countWidth = TextWidth(dc, count.c_str(), static_cast<int>(count.size()));
  // With a frame of 230, text from 20 and a count width of 50, the caption has 230 - 20 - 50 = 160
  // pixels before it is shortened.
  int room = frame.right - textX - (shortView ? countWidth : 0);
  std::string shown = RdxShortenCaption(c->text, room, [dc](const char* s, int n) { return TextWidth(dc, s, n); });
  TextOut(dc, textX, 0, shown.c_str(), static_cast<int>(shown.size()));
  if (shortView) {
    char lines[32];
    if (c->lines == 1)
      std::snprintf(lines, sizeof lines, "%s", RdxLoadText(RDXS_ONELINE).c_str());
    else
      std::snprintf(lines, sizeof lines, RdxLoadText(RDXS_LINES).c_str(), c->lines);
    // The string table entry for several lines is used as a format with one argument, the line
    // count, so each translation needs exactly one matching integer conversion.
    RECT box = Rect(frame.right - countWidth, 0, frame.right - 2, h);
    DrawText(dc, lines, -1, &box, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// The right and bottom edges are outside, so an empty rectangle contains no point.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void ToggleBlock(CaptionRecord* c) {
  // Sends the state wanted next: 1 for an open block, 0 for a collapsed one. The caption's own
  // flag is not changed here; it follows with CAPM_SETCOLLAPSED.
  SendMessage(c->designWindow, RDXM_SHOWBLOCK, c->blockId, c->collapsed ? 0 : 1);
}

LRESULT CaptionMessage(HWND hwnd, CaptionRecord* c, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT p = Point(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
  // A block without lines shows no arrow, so its area then counts as part of the caption text.
  // Like p, this has a meaning only for mouse messages.
  bool onArrow = c->lines && InRect(c->arrowRect, p);
  switch (message) {
    case CAPM_SETNOTIFY:
      if (wParam == 1 && lParam) c->notify = reinterpret_cast<RdxChildNotifyProc>(lParam);
      return 0;
    case CAPM_SETTOOL:
      c->tool = static_cast<WORD>(wParam);
      return 0;
    case CAPM_SETCOLLAPSED:
      c->collapsed = wParam != 0;
      return 0;
    case CAPM_SETBRUSH:
      c->brush = reinterpret_cast<HBRUSH>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case CAPM_SETSELECTED:
      // The old state is compared before it is overwritten, so selecting a selected caption again
      // causes no repaint.
      if (((c->flags & 1) != 0) != (wParam != 0)) InvalidateRect(hwnd, nullptr, TRUE);
      c->flags = static_cast<WORD>(wParam ? (c->flags | 1) : (c->flags & ~1));
      return 0;
    case CAPM_GETSELECTED:
      return MAKELRESULT(0, c->flags & 1);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (!IsRectEmpty(&ps.rcPaint)) PaintCaption(hwnd, c, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // PaintCaption fills the whole client area itself, so erasing first would only make it
      // flicker.
      return 1;
    case WM_MOUSEMOVE:
      if (onArrow)
        SetCursor(c->cursors[RDXCUR_ARROW]);
      else if (c->tool == RDXTOOL_LINE && InRect(c->textRect, p))
        SetCursor(c->cursors[RDXTOOL_LINE]);
      else
        SetCursor(c->cursors[RDXTOOL_SELECTOR]);
      HideRulerMarks(c->ruler);
      return 0;
    case WM_LBUTTONDOWN:
      if (!EndActiveEdit(c->designWindow)) return 0;
      SetFocus(c->designWindow);
      if (onArrow)
        ToggleBlock(c);
      else if (!InRect(c->textRect, p))
        SendMessage(c->designWindow, RDXM_SELECTOBJECT, 0, 0);
      else if (c->tool == RDXTOOL_LINE) {
        // Selecting the block and then inserting puts the new line ahead of the block's first
        // line, the same way InsertLineAt does it.
        SendMessage(c->designWindow, RDXM_SELECTOBJECT, c->blockId, 0);
        SendMessage(c->designWindow, RDXM_COMMAND, RDXC_INSERTLINE, 0);
      } else if (wParam & MK_CONTROL)
        SendMessage(c->designWindow, RDXM_SELECTBLOCKOBJECTS, c->blockId, (wParam & MK_SHIFT) ? 1 : 0);
      else
        SendMessage(c->designWindow, RDXM_SELECTOBJECT, c->blockId, KeyFlags(wParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!EndActiveEdit(c->designWindow)) return 0;
      if (onArrow)
        ToggleBlock(c);
      else
        PostMessage(c->designWindow, RDXM_FORMATBLOCK, 0, 0);
      return 0;
    case WM_RBUTTONDOWN:
      if (RdxTrackBusy(hwnd)) return 0;
      if (!onArrow) SendMessage(c->designWindow, RDXM_SELECTTOOL, static_cast<WPARAM>(-1), KeyFlags(wParam));
      return 0;
    case WM_MOVE:
      c->lastPosition = p;
      return 0;
    case WM_SIZE:
      c->lastSize = SIZE{p.x, p.y};
      return 0;
    case WM_DESTROY:
      NotifyDestroyed(hwnd, c->designWindow, c->notify);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// With widths counted in characters and a room of 15, "Group 1: Customers" keeps "Group 1: ", and
// the longest tail that fits is "ers", giving "Group 1: ...ers". Without a colon nothing is kept
// in front and the result starts with the dots.
std::string RdxShortenCaption(const std::string& text, int room, const std::function<int(const char*, int)>& width) {
  int n = static_cast<int>(text.size());
  if (width(text.c_str(), n) <= room) return text;
  // Keep up to the first colon and the character after it, then "...", then the
  // longest tail that fits, starting at least 3 characters after the kept part.
  int kept = 0;
  // AnsiNext steps over whole characters, so the second byte of a double-byte character is not
  // taken for a colon.
  for (const char* at = text.c_str(); *at; at = AnsiNext(at)) {
    if (*at == ':') {
      const char* after = AnsiNext(at);
      kept = static_cast<int>((*after ? AnsiNext(after) : after) - text.c_str());
      break;
    }
  }
  std::string head = text.substr(0, static_cast<size_t>(kept)) + "...";
  // The tail starts 3 characters on because the dots take the place of at least that many. At tail
  // == n only the head is tried.
  for (int tail = kept + 3; tail <= n; ++tail) {
    std::string candidate = head + text.substr(static_cast<size_t>(tail));
    if (width(candidate.c_str(), static_cast<int>(candidate.size())) <= room) return candidate;
  }
  // Nothing fitted, so the head is returned even though it may be wider than the room; callers
  // rely on clipping, as PaintCaption does.
  return head;
}

void RdxDrawCellBorders(HDC dc, RECT r, const WORD borders[4], HPEN pen) {
  HGDIOBJ old = SelectObject(dc, pen);
  auto line = [dc](int x1, int y1, int x2, int y2) {
    MoveTo(dc, x1, y1);
    LineTo(dc, x2, y2);
  };
  // Each border value is a number of lines, of which at most two are drawn. The second lies 2
  // pixels further in, leaving a one-pixel gap: with r.right at 100 a double right border is drawn
  // at x 99 and 97.
  for (int n = 0; n < 2; ++n) {
    int d = 2 * n;
    if (borders[0] > n) line(r.left + d, r.top, r.left + d, r.bottom);
    if (borders[1] > n) line(r.left, r.top + d, r.right, r.top + d);
    if (borders[2] > n) line(r.right - 1 - d, r.top, r.right - 1 - d, r.bottom);
    if (borders[3] > n) line(r.left, r.bottom - 1 - d, r.right, r.bottom - 1 - d);
  }
  SelectObject(dc, old);
}

// The class is checked because word 0 of another kind of window would not hold a band record. Each
// non-null result needs one RdxUnlockBand; after a null there is nothing to unlock. Global locks
// are counted, so this also works while the band is handling a message.
BandRecord* RdxLockBand(HWND band) {
  if (!band || !IsWindow(band)) return nullptr;
  char cls[32] = {};
  GetClassName(band, cls, sizeof cls);
  if (lstrcmpi(cls, RDX_BANDCLASS) != 0) return nullptr;
  HGLOBAL h = WordToHandle<HGLOBAL>(GetWindowWord(band, 0));
  return h ? static_cast<BandRecord*>(GlobalLock(h)) : nullptr;
}

void RdxUnlockBand(HWND band) {
  if (HGLOBAL h = WordToHandle<HGLOBAL>(GetWindowWord(band, 0))) GlobalUnlock(h);
}

BOOL RdxBandPointOnLowerEdge(const BandRecord* band, POINT point) {
  RECT client;
  GetClientRect(band->band, &client);
  // The sensitive zone is as high as a window frame but at least 2 pixels: with a client bottom of
  // 100 and a frame of 4 it covers y 96 to 99. A band without lines has no line to resize and so
  // no such edge.
  return band->lines && RdxBandPointInside(band, point.x) && point.y >= client.bottom - std::max<SHORT>(band->frameHeight, 2) &&
         point.y < client.bottom;
}

// The cell is 7 pixels wider than the column, and this range leaves its rim out: for a width of
// 200, x from 4 to 203 is inside, exactly 200 pixels.
BOOL RdxBandPointInside(const BandRecord* band, int x) { return x >= 4 && x <= band->columnWidthUsed + 3; }

SHORT RdxBandPixels(const BandRecord* band, LONG reportUnits, BOOL vertical) {
  return Zoomed(band, RPXGETSCREENPIXELS(static_cast<SHORT>(reportUnits), vertical));
}

// Needs no band record, so a band's size can be worked out before its window exists. A block of
// 200 by 40 at 3/2 with lines gives 300 + 9 = 309 by 60 + 2 = 62. A zoom part of 0 counts as 1:1,
// and *size is left alone on failure.
BOOL RdxBandPixelSize(HWND engine, WORD block, WORD lines, WORD zoomNumerator, WORD zoomDenominator, SIZE* size) {
  DWORD pixels = 0;
  if (!SendEngine(engine, RPXM_GETOBJECTPIXELS, block, reinterpret_cast<LPARAM>(&pixels))) return FALSE;
  LONG w = LOWORD(pixels), h = HIWORD(pixels);
  if (zoomNumerator && zoomDenominator && zoomNumerator != zoomDenominator) {
    w = w * zoomNumerator / zoomDenominator;
    h = h * zoomNumerator / zoomDenominator;
  }
  size->cx = w + 9;
  size->cy = h + (lines ? 2 : 0);
  return TRUE;
}

// Locks the band's record around each message that needs it and passes it to BandMessage. Messages
// sent back to the band meanwhile lock it again, which the lock count allows.
extern "C" LRESULT CALLBACK BLKWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return BandCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
  if (!LocksRecord(message) && message != WM_DESTROY) return DefWindowProc(hwnd, message, wParam, lParam);
  HGLOBAL h = WordToHandle<HGLOBAL>(GetWindowWord(hwnd, 0));
  auto* b = h ? static_cast<BandRecord*>(GlobalLock(h)) : nullptr;
  // No record exists after a failed creation or once it has been freed. Such messages are answered
  // with 0, but WM_NCDESTROY must still reach DefWindowProc for the system's own cleanup.
  if (!b) return message == WM_NCDESTROY ? DefWindowProc(hwnd, message, wParam, lParam) : 0;
  if (message == WM_NCDESTROY) {
    BandNcDestroy(hwnd, b);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  LRESULT r = BandMessage(hwnd, b, message, wParam, lParam);
  GlobalUnlock(h);
  return r;
}

extern "C" LRESULT CALLBACK CAPWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_CREATE is handled apart because the record that CaptionMessage works on doesn't exist yet.
  if (message == WM_CREATE) return CaptionCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
  return RdxLocalRecordMessage<CaptionRecord>(hwnd, message, wParam, lParam, CaptionMessage);
}

extern "C" BOOL CALLBACK BLKENUMCHILDPROC(HWND child, LPARAM data) {
  // Only the value 256 makes it act: item windows are brought above their siblings, such as boxes
  // and pictures, and repainted. It always returns TRUE so that the enumeration goes on to the
  // last child.
  if (data == 256 && RdxIsItemWindow(child)) {
    BringWindowToTop(child);
    InvalidateRect(child, nullptr, TRUE);
  }
  return TRUE;
}

BOOL RdxRegisterBandClasses(HINSTANCE module) {
  WNDCLASS wc{};
  // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive. The classes have neither a cursor nor a
  // background brush, which is why the mouse-move handlers set the cursor themselves.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.cbWndExtra = 8;
  wc.hInstance = module;
  wc.lpfnWndProc = BLKWNDPROC;
  wc.lpszClassName = RDX_BANDCLASS;
  if (!RegisterClass(&wc)) return FALSE;
  wc.lpfnWndProc = CAPWNDPROC;
  wc.lpszClassName = RDX_CAPTIONCLASS;
  if (!RegisterClass(&wc)) return FALSE;
  return RdxRegisterItemClass(module);
}

void RdxUnregisterBandClasses(HINSTANCE module) {
  // UnregisterClass fails while a window of the class still exists, so the windows have to be
  // destroyed first. A class that was never registered does no harm here, which lets this also
  // undo a registration that stopped halfway.
  UnregisterClass(RDX_ITEMCLASS, module);
  UnregisterClass(RDX_CAPTIONCLASS, module);
  UnregisterClass(RDX_BANDCLASS, module);
}
