// The design canvas: building the view from the engine's enumeration, the vertical
// layout of captions and bands, collapsing and expanding blocks, painting, scrolling,
// the canvas share of WM_SIZE and the fit-page zoom.
#include "report/designer/canvas/rdx_canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/win/invariant.h"
#include "report/designer/base/rdx_base.h"
#include "report/engine/rpteng.h"

namespace {

// Keeps a report's blocks on screen as pairs of caption and band windows, driven by the state in
// DesignerInstance. A rebuild destroys the old windows, lets the engine call RDXENUMOBJECT for the
// report, its levels and its blocks, and then stacks the new windows from the scroll position,
// margins and zoom. Scrolling moves the windows already placed, while painting and collapsing run
// the layout again. Positions are stored in report units and become pixels late, so page size,
// zoom and client size must be current before scroll ranges are set. Fitting the page feeds a new
// zoom back into a rebuild.
RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
  return RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
}
// Like Rect, keeps the low 16 bits of a coordinate, so a value outside -32768 to 32767 wraps.
POINT Point(LONG x, LONG y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

constexpr WORD kDesignKinds = RPXK_REPORT | RPXK_LEVEL | RPXK_BLOCK;
// In pixels and not zoomed, so a caption keeps this width above a band that is narrower.
constexpr int kMinCaptionWidth = 240;
// While zoomMode holds this value, RdxCanvasResize computes the zoom afresh for the new window
// size.
constexpr WORD kFitPage = 37;

// The row is the engine's level number and the column its block kind, the same pair EnumBlock uses
// to index the block slots.
struct SlotRef {
  int row, column;
};
// Top to bottom: report header, page header, group headers 1 to 8, detail, group
// footers 8 to 1, page footer, report footer.
constexpr SlotRef kLayoutOrder[] = {{9, 0}, {10, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0},
                                    {8, 0}, {0, 1}, {8, 2}, {7, 2}, {6, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 2},
                                    {1, 2}, {10, 2}, {9, 2}};

bool Metric(const DesignerInstance* inst) { return inst->units == 1; }
LONG StartX(const DesignerInstance* inst) { return Metric(inst) ? 197 : 250; }
// A zero denominator counts as not zoomed, which keeps Zoom from dividing by zero; equal numbers
// such as 100/100 skip the arithmetic.
bool Zoomed(const DesignerInstance* inst) { return inst->zoom[1] && inst->zoom[0] != inst->zoom[1]; }

// Integer division drops the fraction: at 50/100, 201 pixels become 100.
LONG Zoom(const DesignerInstance* inst, LONG pixels) {
  return Zoomed(inst) ? pixels * inst->zoom[0] / inst->zoom[1] : pixels;
}
// Also tests the numerator, which is the divisor here. Because Zoom truncates, a round trip can
// lose a pixel: at 50/100, 201 goes to 100 and comes back as 200.
LONG Unzoom(const DesignerInstance* inst, LONG pixels) {
  return Zoomed(inst) && inst->zoom[0] ? pixels * inst->zoom[1] / inst->zoom[0] : pixels;
}
LONG Pixels(LONG units, BOOL vertical) { return RPXGETSCREENPIXELS(static_cast<SHORT>(units), vertical); }
LONG Inches(LONG pixels, BOOL vertical) { return RPXGETSCREENINCHES(static_cast<SHORT>(pixels), vertical); }

// A horizontal position on whole tenths of a millimetre.
LONG MetricRound(LONG value) {
  LONG t = static_cast<LONG>(std::trunc(0.5 + value * 0.254));
  return static_cast<LONG>(std::trunc(0.5 + t * 3.937007874015748));
}

// The canvas point (pixels) of a report point measured from the view's start.
POINT ViewPoint(const DesignerInstance* inst, LONG x, LONG y) {
  // The point and the scroll position are converted to pixels separately, and the zoom is applied
  // to their difference.
  return Point(Zoom(inst, Pixels(x, FALSE) - Pixels(inst->scroll.x, FALSE)),
               Zoom(inst, Pixels(y, TRUE) - Pixels(inst->scroll.y, TRUE)));
}

// Each ScreenToClient call converts one corner, reading left/top and then right/bottom as a POINT;
// this relies on the field order of RECT.
RECT RectInParent(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  HWND parent = GetParent(w);
  ScreenToClient(parent, reinterpret_cast<POINT*>(&r.left));
  ScreenToClient(parent, reinterpret_cast<POINT*>(&r.right));
  return r;
}

// Moves the window without redrawing it, then decides what has to be repainted. The repaint
// argument affects just the showing or hiding step.
void PlaceWindow(HWND w, int x, int y, int cx, int cy, bool visible, BOOL repaint, const RECT& client) {
  RECT old = RectInParent(w);
  SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER);
  RECT now = Rect(x, y, x + cx, y + cy);
  // A window that moved and was partly above or below the client area has no complete picture on
  // screen to reuse, so it is repainted whole.
  if (!EqualRect(&old, &now) && (old.top < client.top || old.bottom > client.bottom)) InvalidateRect(w, nullptr, TRUE);
  // Visibility is changed only when it differs, in a second call that leaves position and size
  // alone.
  if ((IsWindowVisible(w) != 0) != visible) {
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    if (!repaint) flags |= SWP_NOREDRAW;
    SetWindowPos(w, nullptr, 0, 0, 0, 0, flags);
  }
}

// Empties the view ahead of a new enumeration. Band and caption windows are destroyed before their
// slots are reset, since the slots hold the handles.
void ClearView(DesignerInstance* inst) {
  inst->reportId = 0;
  for (auto& row : inst->blocks)
    for (RdxBlockSlot& slot : row) {
      if (slot.band && IsWindow(slot.band)) DestroyWindow(slot.band);
      if (slot.caption && IsWindow(slot.caption)) DestroyWindow(slot.caption);
      // The collapsed flag is carried over the reset; the level loop below likewise clears the ids
      // and leaves the shown flags.
      WORD collapsed = slot.collapsed;
      slot = RdxBlockSlot{};
      slot.collapsed = collapsed;
    }
  for (RdxLevelSlot& level : inst->levels) level.levelId = 0;
}

// Copies the page data that EnumBlock later hands to the bands, so the report has to be enumerated
// before its blocks. If the engine gives no report information, the earlier page values stay.
void EnumReport(DesignerInstance* inst, WORD id) {
  inst->reportId = id;
  RpxReportInfo info{};
  if (RdxSendEngine(inst, RPXM_GETREPORTINFO, id, reinterpret_cast<LPARAM>(&info))) {
    RdxViewState& v = inst->view;
    inst->pageWidth = info.pageWidth;
    inst->pageHeight = info.pageHeight;
    v.margins[0] = info.left, v.margins[1] = info.top, v.margins[2] = info.right, v.margins[3] = info.bottom;
    inst->exprContext = info.exprContext;
    v.firstObject = info.firstInput;
    RdxLibrary().engineClipFormat = info.clipFormat;
  }
  DWORD columns = static_cast<DWORD>(RdxSendEngine(inst, RPXM_GETCOLUMNS));
  // One answer carries two values: the column count in the low word and the column width in the
  // high word.
  inst->view.columns = LOWORD(columns);
  inst->view.columnWidth = HIWORD(columns);
  inst->objectClient = static_cast<DWORD>(RdxSendEngine(inst, RPXM_GETOBJCLIENT));
  inst->view.columnGap = static_cast<WORD>(RdxSendEngine(inst, RPXM_GETCOLUMNGAP));
  // The horizontal range depends on the page width just read, so the ranges are set again here.
  RdxSetScrollRange(inst, SB_HORZ, FALSE);
  RdxSetScrollRange(inst, SB_VERT, FALSE);
}

void EnumLevel(DesignerInstance* inst, WORD id) {
  RpxLevelInfo info{};
  // A level number beyond the table is dropped, which keeps the two writes below inside the levels
  // array.
  if (!RdxSendEngine(inst, RPXM_GETLEVELINFO, id, reinterpret_cast<LPARAM>(&info)) || info.number >= RDX_LEVELROWS) return;
  inst->levels[info.number].levelId = id;
  inst->levels[info.number].shown = static_cast<WORD>(RdxSendEngine(inst, RPXM_GETSHOWN, id) != 0);
}

// Fills the slot chosen by level number and block kind with a new band and caption. It reads the
// report id, page, margins and columns from the instance, where EnumReport has put them.
void EnumBlock(DesignerInstance* inst, WORD id) {
  RpxBlockInfo block{};
  RpxLevelInfo level{};
  if (!RdxSendEngine(inst, RPXM_GETBLOCKINFO, id, reinterpret_cast<LPARAM>(&block)) ||
      !RdxSendEngine(inst, RPXM_GETLEVELINFO, block.levelId, reinterpret_cast<LPARAM>(&level)))
    return;
  int n = level.number, k = block.blockKind;
  // Both numbers come from the engine and index the slot table, so blocks outside it are skipped.
  if (n >= RDX_LEVELROWS || k >= RDX_BLOCKCOLUMNS) return;
  const RdxShared& lib = RdxLibrary();
  const RdxViewState& v = inst->view;
  RdxBlockSlot& slot = inst->blocks[n][k];
  // The engine stores "shown" and the slot stores "collapsed", hence the inversion.
  slot.collapsed = RdxSendEngine(inst, RPXM_GETSHOWN, id) == 0;
  slot.lineCount = block.lines;
  // If a slot is filled twice, the earlier band goes first and no second window is left on the
  // canvas.
  if (slot.band && IsWindow(slot.band)) DestroyWindow(slot.band);
  slot.band = nullptr;

  BandCreateRecord band{};
  band.engineWindow = HandleToWord(inst->engineWindow);
  band.reportId = inst->reportId;
  band.blockId = id;
  band.hostValue = inst->hostValue;
  for (int i = 0; i < RDX_CURSORS; ++i) band.cursors[i] = HandleToWord(lib.cursors[i]);
  band.zoomNumerator = inst->zoom[0];
  band.zoomDenominator = inst->zoom[1];
  band.charWidth = static_cast<WORD>(lib.systemCharWidth);
  band.lineHeight = static_cast<WORD>(lib.systemLineHeight);
  band.printerIC = inst->outputDevice[0];
  band.pageWidth = inst->pageWidth;
  band.pageHeight = inst->pageHeight;
  for (int i = 0; i < 4; ++i) band.margins[i] = v.margins[i];
  band.columns = v.columns;
  band.columnWidth = v.columnWidth;
  // Report and page blocks run across the page instead of repeating per column. With a page width
  // of 8500 and side margins of 1000 they get one column of 6500.
  if (n == RPXLEVEL_REPORT || n == RPXLEVEL_PAGE) {
    band.columnsUsed = 1;
    band.columnWidthUsed = static_cast<WORD>(inst->pageWidth - v.margins[0] - v.margins[2]);
    band.columnGapUsed = 0;
  } else {
    band.columnsUsed = v.columns;
    band.columnWidthUsed = v.columnWidth;
    band.columnGapUsed = v.columnGap;
  }
  band.firstObject = v.firstObject;
  band.exprContext = inst->exprContext;
  // The child id combines kind and level: kind 2 of level 1 gives 2 * 11 + 1 = 23, distinct for
  // levels 0 to 10. The creation record is a local variable, so its address is good only until
  // CreateWindow returns.
  slot.band = CreateWindow(RDX_BANDCLASS, "", WS_CHILD, 0, 0, 0, 0, inst->canvas,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(k * 11 + n)), inst->creatorInstance, &band);
  if (!slot.band) return;

  if (slot.caption && IsWindow(slot.caption)) DestroyWindow(slot.caption);
  CaptionCreateRecord caption{};
  caption.engineWindow = band.engineWindow;
  caption.reportId = band.reportId;
  caption.blockId = id;
  caption.hostValue = inst->hostValue;
  std::copy(std::begin(band.cursors), std::end(band.cursors), caption.cursors);
  caption.font = HandleToWord(lib.captionFont);
  caption.charWidth = band.charWidth;
  caption.lineHeight = band.lineHeight;
  if ((inst->viewFlags & RDXV_LAIDOUT) && (inst->viewFlags & RDXV_PAGEOUTLINE))
    caption.brush = HandleToWord(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  caption.rulerWindow = HandleToWord(inst->ruler);
  slot.caption = CreateWindow(RDX_CAPTIONCLASS, "", WS_CHILD, 0, 0, 0, 0, inst->canvas,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), inst->creatorInstance, &caption);
  if (!slot.caption) return;
  // Set last, when both windows exist; after ClearView, a search by block id therefore does not
  // find a half-made block.
  slot.blockId = id;
}

void PaintCanvas(DesignerInstance* inst, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (inst->previewMode) {
    // Moving the window origin by the scroll position lets the engine draw in page coordinates
    // while the visible part lands in the client area.
    SetWindowOrg(dc, Zoom(inst, Pixels(inst->scroll.x, FALSE)), Zoom(inst, Pixels(inst->scroll.y, TRUE)));
    DWORD none = 0;
    RdxSendEngine(inst, RPXM_PAINTPAGE, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&none));
  } else if (!IsRectEmpty(&ps.rcPaint)) {
    if (inst->reportId && (inst->viewFlags & RDXV_LAIDOUT) && (inst->viewFlags & RDXV_PAGEOUTLINE)) {
      // The page's corner lies at the lead strip and 250 units down, the same start that the
      // layout uses before it adds the margins.
      POINT from = ViewPoint(inst, StartX(inst), 250);
      POINT to = ViewPoint(inst, inst->pageWidth + StartX(inst), inst->pageHeight + 250);
      Rectangle(dc, from.x, from.y, to.x, to.y);
    }
    // Painting runs the layout too, so code that changes the scroll position or flags can just
    // invalidate the canvas and have the windows follow.
    RdxLayoutDesignView(inst, TRUE);
    // The request to repaint the bands is used up by one layout pass.
    inst->view.repaintBandsOnLayout = 0;
  }
  EndPaint(hwnd, &ps);
}

int SystemLineUnits() { return Inches(RdxLibrary().systemLineHeight, TRUE); }
LONG BarUnits() { return Inches(RdxLibrary().previewBarHeight, TRUE); }

// Answers the wanted movement in report units, negative towards the start. Most results are not
// limited to the range; RdxScrollStep clamps them.
LONG ScrollDistance(DesignerInstance* inst, bool vertical, UINT code, int thumb) {
  const RdxViewState& v = inst->view;
  bool preview = inst->previewMode;
  LONG pos = vertical ? inst->scroll.y : inst->scroll.x;
  LONG min = vertical ? v.minimum.y : v.minimum.x, max = vertical ? v.maximum.y : v.maximum.x;
  LONG client = vertical ? v.clientHeight : v.clientWidth;
  LONG bar = preview ? BarUnits() : 0;
  LONG start = StartX(inst);
  switch (code) {
    case SB_LINEUP:
      return vertical ? -SystemLineUnits() : -start;
    case SB_LINEDOWN:
      return vertical ? SystemLineUnits() : start;
    case SB_PAGEUP:
      // The preview bar covers part of the client area, so a page step is shortened by its height.
      if (vertical) return -(client - bar);
      if (preview) return std::max(min - pos, -client);
      // Paging left stops at the left margin before going to the very start. With margin 1000 and
      // lead 250, position 3000 moves to 1000, and the next step goes to the minimum.
      return pos > v.margins[0] + start ? v.margins[0] - pos : min - pos;
    case SB_PAGEDOWN:
      // From above the top margin the first step goes just to the margin; later steps move by the
      // visible height.
      if (vertical) return pos < v.margins[1] ? v.margins[1] - pos : client - bar;
      if (preview) return std::min(max - pos, client);
      return pos < v.margins[0] ? v.margins[0] - pos : client;
    case SB_THUMBPOSITION:
      return thumb - pos;
    case SB_TOP:
      return min - pos;
    case SB_BOTTOM:
      return max - pos;
  }
  // Other codes, among them SB_THUMBTRACK, do not move the view, so dragging the thumb takes
  // effect on release.
  return 0;
}

}  // namespace

// Converts a length or page position; the scroll position is not subtracted, unlike in ViewPoint.
SHORT RdxToPixels(const DesignerInstance* inst, LONG reportUnits, BOOL vertical) {
  return static_cast<SHORT>(Zoom(inst, Pixels(reportUnits, vertical)));
}

// Undoes the steps of RdxToPixels in reverse order: first the zoom, then the screen units.
SHORT RdxToReport(const DesignerInstance* inst, LONG pixels, BOOL vertical) {
  return static_cast<SHORT>(Inches(Unzoom(inst, pixels), vertical));
}

// The user word carries the design window's handle, from which the instance is found. The answer
// is TRUE even for a skipped object, so the enumeration goes on.
extern "C" BOOL CALLBACK RDXENUMOBJECT(HWND, WORD id, WORD kind, WORD userWord) {
  DesignerInstance* inst = RdxInstanceOf(WordToHandle<HWND>(userWord));
  if (!inst) return TRUE;
  switch (kind) {
    case RPXK_REPORT:
      EnumReport(inst, id);
      break;
    case RPXK_LEVEL:
      EnumLevel(inst, id);
      break;
    case RPXK_BLOCK:
      EnumBlock(inst, id);
      break;
  }
  return TRUE;
}

// Order matters: clear, enumerate, set the grid, refill the ribbon, lay out, and then tell the new
// windows their ruler and tool.
BOOL RdxRebuildDesignView(DesignerInstance* inst, BOOL tellTool, BOOL ribbon) {
  if (!inst->engineWindow || inst->previewMode) return FALSE;
  ClearView(inst);
  RpxEnumParams enumeration{inst->previewMode ? static_cast<WORD>(RPXK_REPORT) : kDesignKinds, RDXENUMOBJECT,
                            HandleToWord(inst->designWindow)};
  RdxSendEngine(inst, RPXM_ENUMOBJECTS, 0, reinterpret_cast<LPARAM>(&enumeration));
  DWORD grid = static_cast<DWORD>(RdxSendEngine(inst, RPXM_GETGRID));
  RdxSetGrid(inst, LOWORD(grid), HIWORD(grid));
  // The report's faces and pictures may have changed: the ribbon refills its lists and
  // completes its font for the output device, through the hook the library start set.
  if (ribbon && RdxLibrary().refillRibbon) RdxLibrary().refillRibbon(inst);
  RdxLayoutDesignView(inst, TRUE);
  // The band creation record has no ruler field, so each new band learns its ruler by message.
  for (auto& row : inst->blocks)
    for (RdxBlockSlot& slot : row)
      if (slot.band) SendMessage(slot.band, BLKM_SETRULER, reinterpret_cast<WPARAM>(inst->ruler), 0);
  if (tellTool) RdxTellTool(inst);
  // Bands stack as they are laid out: the report header's topmost, each caption above
  // its own band.
  for (int i = static_cast<int>(std::size(kLayoutOrder)) - 1; i >= 0; --i) {
    const RdxBlockSlot& slot = inst->blocks[kLayoutOrder[i].row][kLayoutOrder[i].column];
    if (slot.band) BringWindowToTop(slot.band);
    if (slot.caption) BringWindowToTop(slot.caption);
  }
  return TRUE;
}

// Walks the slots from top to bottom with a running pixel position y. It creates and destroys no
// windows, so it can run repeatedly, also during a paint.
void RdxLayoutDesignView(DesignerInstance* inst, BOOL repaint) {
  HWND canvas = inst->canvas;
  if (!canvas) return;
  RdxViewState& v = inst->view;
  LONG sx = StartX(inst), sy = 250;
  // Once the view is laid out, blocks start inside the page's margins; before that they start at
  // the lead strip.
  if (inst->viewFlags & RDXV_LAIDOUT) sx += v.margins[0], sy += v.margins[1];
  POINT at = ViewPoint(inst, sx, sy);
  int c = RdxLibrary().captionLineHeight;
  // The gap and the caption height are screen pixels without the zoom; only the bands grow and
  // shrink with it.
  int gap = (inst->viewFlags & RDXV_BLOCKGAPS) ? Pixels(inst->layoutValue, TRUE) : 0;
  RECT client;
  GetClientRect(canvas, &client);
  int y = at.y;
  for (const SlotRef& ref : kLayoutOrder) {
    RdxBlockSlot& slot = inst->blocks[ref.row][ref.column];
    if (!slot.band) continue;
    RpxBlockInfo block{};
    // The line count is read again here since it decides the band's height and visibility; if the
    // request fails, the last known count is used.
    if (RdxSendEngine(inst, RPXM_GETBLOCKINFO, slot.blockId, reinterpret_cast<LPARAM>(&block))) slot.lineCount = block.lines;
    SIZE size{};
    // A block whose size cannot be found keeps its old place and takes no room in the stack.
    if (!RdxBandPixelSize(inst->engineWindow, slot.blockId, slot.lineCount, inst->zoom[0], inst->zoom[1], &size)) continue;
    bool shown = inst->levels[ref.row].shown != 0;
    if (slot.caption) {
      SendMessage(slot.caption, CAPM_SETCOLLAPSED, slot.collapsed, 0);
      PlaceWindow(slot.caption, at.x, y, std::max<int>(size.cx, kMinCaptionWidth), c, shown, repaint, client);
    }
    int top = slot.caption ? y + c : y;
    // A collapsed band keeps its window with height 0; a block without lines is hidden altogether
    // by the call below.
    int height = slot.collapsed || !slot.lineCount ? 0 : size.cy;
    PlaceWindow(slot.band, at.x - 3, top, size.cx, height, shown && slot.lineCount, repaint, client);
    // With y 100, caption height 16, band height 48 and no gap, the band stands at 116 and the
    // next block at 164, or at 116 when collapsed. Blocks of a hidden level do not advance y.
    if (shown) y += (slot.caption ? c : 0) + height + gap;
    if (repaint && v.repaintBandsOnLayout) InvalidateRect(slot.band, nullptr, TRUE);
  }
}

// Stores the new state in the slot and the engine, then shifts the pixels below the band instead
// of repainting the whole canvas.
BOOL RdxShowBlock(DesignerInstance* inst, WORD block, BOOL collapse) {
  int n = -1, k = -1;
  for (int row = 0; row < RDX_LEVELROWS && n < 0; ++row)
    for (int column = 0; column < RDX_BLOCKCOLUMNS; ++column)
      if (block && inst->blocks[row][column].blockId == block) {
        n = row, k = column;
        break;
      }
  if (n < 0) return FALSE;
  RdxBlockSlot& slot = inst->blocks[n][k];
  slot.collapsed = collapse ? 1 : 0;
  RdxSendEngine(inst, RPXM_SETSHOWN, block, collapse ? 0 : 1);
  HWND canvas = inst->canvas;
  RECT client;
  GetClientRect(canvas, &client);
  if (collapse) {
    // With no visible band there is nothing to shift; slot and engine already hold the new state.
    if (!inst->levels[n].shown || !slot.band || !IsWindowVisible(slot.band)) return TRUE;
    // Pending painting is finished first, because ScrollWindow copies what is on the screen.
    UpdateWindow(canvas);
    // Measured before the layout, which sets the collapsed band's height to 0 and would lose the
    // distance to scroll.
    RECT band = RectInParent(slot.band);
    int h = band.bottom - band.top;
    RECT area = Rect(client.left, band.top, client.right, client.bottom);
    // Given a rectangle, ScrollWindow moves pixels but not child windows. The layout that follows
    // puts the windows, without redrawing, where their pictures now are.
    ScrollWindow(canvas, 0, -h, &area, &area);
    RdxLayoutDesignView(inst, FALSE);
    // Moving everything up by h leaves a strip of that height at the bottom with nothing valid in
    // it.
    RECT strip = Rect(client.left, client.bottom - h, client.right, client.bottom);
    InvalidateRect(canvas, &strip, TRUE);
    UpdateWindow(canvas);
  } else {
    // Expanding needs the layout first, since the band's height is known only after it; the pixels
    // below are then pushed down by that height.
    RdxLayoutDesignView(inst, FALSE);
    if (!slot.band) return TRUE;
    RECT band = RectInParent(slot.band);
    int h = band.bottom - band.top;
    if (slot.caption) InvalidateRect(slot.caption, nullptr, TRUE), UpdateWindow(slot.caption);
    UpdateWindow(canvas);
    RECT area = Rect(client.left, band.top, client.right, client.bottom);
    ScrollWindow(canvas, 0, h, &area, &area);
    UpdateWindow(slot.band);
    return TRUE;
  }
  if (slot.caption) InvalidateRect(slot.caption, nullptr, TRUE), UpdateWindow(slot.caption);
  return TRUE;
}

// Computes the largest scroll position in report units and pulls the present one back to it. No
// window contents move here, so a caller that may change the position must see to the repaint.
void RdxSetScrollRange(DesignerInstance* inst, int bar, BOOL preview) {
  RdxViewState& v = inst->view;
  const RdxShared& lib = RdxLibrary();
  bool maxSize = inst->maxWidth && inst->maxHeight;
  HWND target = preview ? inst->preview : inst->canvas;
  if (bar == SB_VERT) {
    LONG max;
    // The design view has a fixed vertical range of 20000 units (20 inches), whatever the height
    // of its blocks.
    if (!preview)
      max = 20000;
    else if (!Zoomed(inst))
      max = std::max<LONG>(0, BarUnits() + inst->pageHeight + lib.hScrollHeight - v.clientHeight);
    else if (maxSize)
      max = std::max<LONG>(0, static_cast<LONG>(1.375 * BarUnits()) + v.fittedHeight - v.clientHeight);
    else
      max = v.minimum.y;
    // A zoomed preview without a maximum size ends up here with the maximum equal to the minimum,
    // which leaves nothing to scroll.
    v.maximum.y = max;
    if (inst->scroll.y > max) inst->scroll.y = max;
    if (target) {
      SetScrollRange(target, SB_VERT, v.minimum.y, max, FALSE);
      SetScrollPos(target, SB_VERT, inst->scroll.y, TRUE);
    }
    return;
  }
  LONG old = v.maximum.x, max;
  if (!preview) {
    // The page, its lead strip and the scroll bar, less what is visible: 8500 + 250 + 170 - 6000
    // gives 2920.
    max = inst->pageWidth + lib.vScrollWidth + StartX(inst) - v.clientWidth;
    // When a page that needed scrolling now fits, the canvas is repainted whole.
    if (old > 0 && max <= 0 && inst->canvas) InvalidateRect(inst->canvas, nullptr, TRUE);
  } else if (!Zoomed(inst)) {
    max = inst->pageWidth + lib.vScrollWidth - v.clientWidth;
  } else if (maxSize) {
    max = std::max<LONG>(0, v.fittedWidth + lib.vScrollWidth - v.clientWidth);
  } else {
    max = v.minimum.x;
  }
  // A page that fits has no range, and its position returns to the left edge.
  if (max < 1) max = 0, inst->scroll.x = 0;
  if (!preview && max > 0) {
    // The trip through pixels puts the end position on a value that a whole screen pixel stands
    // for; metric views then round it like other horizontal positions.
    max = Inches(Pixels(max, FALSE), FALSE);
    if (Metric(inst)) max = MetricRound(max);
  }
  if (inst->scroll.x > max) inst->scroll.x = static_cast<SHORT>(max);
  v.maximum.x = max;
  if (target) {
    SetScrollRange(target, SB_HORZ, v.minimum.x, max, FALSE);
    SetScrollPos(target, SB_HORZ, inst->scroll.x, TRUE);
  }
}

// Clamps the distance, stores the new position, tells the ruler, and moves the picture by the
// matching number of pixels.
void RdxScrollStep(DesignerInstance* inst, HWND window, int bar, UINT code, int thumb) {
  RdxViewState& v = inst->view;
  bool vertical = bar == SB_VERT;
  SHORT& pos = vertical ? inst->scroll.y : inst->scroll.x;
  LONG min = vertical ? v.minimum.y : v.minimum.x, max = vertical ? v.maximum.y : v.maximum.x;
  LONG d = std::clamp(ScrollDistance(inst, vertical, code, thumb), min - pos, max - pos);
  if (d == 0) return;
  LONG old = pos;
  LONG now = pos + d;
  // Rounding may go past the end, so the limit is applied once more.
  if (!vertical && Metric(inst)) now = std::min(MetricRound(now), max);
  pos = static_cast<SHORT>(now);
  // Rounding can also bring the position back to where it was, and then nothing has to move.
  if (pos == old) return;
  if (!vertical) {
    RdxRulerSetOrigin(inst);
    if (!inst->previewMode && inst->ruler) SendMessage(inst->ruler, RULM_HSCROLLED, static_cast<WPARAM>(old - pos), 0);
  }
  // Taken as the difference of two converted positions, not by converting the distance, so
  // rounding errors do not add up over many steps. Scrolling down gives a negative number and
  // moves the contents up.
  int pixels = Zoom(inst, Pixels(old, vertical)) - Zoom(inst, Pixels(pos, vertical));
  if (inst->previewMode) {
    RECT client;
    GetClientRect(window, &client);
    // Keeps the preview bar out of the scrolled area; the minimum prevents an inverted rectangle
    // in a window lower than the bar.
    client.top = std::min<LONG>(client.bottom, RdxLibrary().previewBarHeight);
    if (Zoomed(inst) && !vertical) {
      InvalidateRect(window, nullptr, TRUE);
    } else {
      ScrollWindow(window, vertical ? 0 : pixels, vertical ? pixels : 0, &client, &client);
      if (Zoomed(inst)) InvalidateRect(window, &client, TRUE);
    }
  } else {
    // Without a rectangle ScrollWindow moves the child windows too, so bands and captions follow
    // without a new layout.
    ScrollWindow(window, vertical ? 0 : pixels, vertical ? pixels : 0, nullptr, nullptr);
  }
  SetScrollPos(window, bar, pos, TRUE);
  UpdateWindow(window);
}

POINT RdxScrollOrigin(const DesignerInstance* inst) { return inst->scroll; }

void RdxSetScrollThumbs(DesignerInstance* inst) {
  HWND target = inst->previewMode ? inst->preview : inst->canvas;
  if (!target) return;
  SetScrollPos(target, SB_HORZ, inst->scroll.x, TRUE);
  SetScrollPos(target, SB_VERT, inst->scroll.y, TRUE);
}

// Sets the canvas thumbs to 0 even in preview, as both windows show the same scroll field; the
// saved design position is not touched.
void RdxResetScrollPosition(DesignerInstance* inst) {
  inst->scroll = Point(0, 0);
  if (inst->canvas) {
    SetScrollPos(inst->canvas, SB_HORZ, 0, TRUE);
    SetScrollPos(inst->canvas, SB_VERT, 0, TRUE);
  }
  if (inst->previewMode && inst->preview) {
    SetScrollPos(inst->preview, SB_HORZ, 0, TRUE);
    SetScrollPos(inst->preview, SB_VERT, 0, TRUE);
  }
}

// In a laid-out view this leaves just the lead strip before the first block. The range calls then
// pull the position back if the window shows more than that.
void RdxScrollToMargins(DesignerInstance* inst) {
  inst->scroll = Point(inst->view.margins[0], inst->view.margins[1]);
  RdxSetScrollRange(inst, SB_HORZ, inst->previewMode);
  RdxSetScrollRange(inst, SB_VERT, inst->previewMode);
}

// Used when going to the preview, with RdxRestoreScrollPosition as its counterpart. A second save
// before the restore would overwrite the design position with the preview's.
void RdxSaveScrollPosition(DesignerInstance* inst) {
  inst->designScroll = inst->scroll;
  inst->scroll = Point(0, 0);
  RdxSetScrollRange(inst, SB_HORZ, TRUE);
  RdxSetScrollRange(inst, SB_VERT, TRUE);
}

void RdxRestoreScrollPosition(DesignerInstance* inst) {
  inst->scroll = inst->designScroll;
  RdxSetScrollRange(inst, SB_HORZ, FALSE);
  RdxSetScrollRange(inst, SB_VERT, FALSE);
}

// Places the windows, measures the visible one, and then brings zoom, ranges and ruler into line.
// Note that height comes before width in the parameters.
void RdxCanvasResize(DesignerInstance* inst, UINT sizeType, int height, int width, BOOL repaint) {
  RdxViewState& v = inst->view;
  int t = RdxRibbonHeight(inst);
  if (sizeType != SIZE_MINIMIZED) {
    // The canvas starts below the ribbon and reaches one pixel past the left, right and bottom
    // edges of the given area.
    if (inst->canvas) MoveWindow(inst->canvas, -1, t, width + 2, height - t + 1, repaint);
    if (inst->previewMode && inst->preview) MoveWindow(inst->preview, 0, 0, width, height - t, repaint);
  }
  HWND measured = inst->previewMode ? inst->preview : inst->canvas;
  if (measured) {
    RECT client;
    GetClientRect(measured, &client);
    // The client size is kept in report units, the unit of the scroll ranges and page steps.
    v.clientWidth = Inches(client.right, FALSE);
    v.clientHeight = Inches(client.bottom, TRUE);
  }
  // Comes before the range calls, which use the fitted size in a zoomed preview.
  if (inst->zoomMode == kFitPage) RdxFitPage(inst);
  POINT old = inst->scroll;
  RdxSetScrollRange(inst, SB_HORZ, inst->previewMode);
  RdxSetScrollRange(inst, SB_VERT, inst->previewMode);
  if (!inst->previewMode) {
    RdxRulerSetOrigin(inst);
    if (old.x != inst->scroll.x && inst->ruler)
      SendMessage(inst->ruler, RULM_HSCROLLED, static_cast<WPARAM>(old.x - inst->scroll.x), 0);
    // The range calls may have pulled the position back without moving anything; the repaint lays
    // the bands out at the new place.
    if ((old.x != inst->scroll.x || old.y != inst->scroll.y) && inst->canvas) InvalidateRect(inst->canvas, nullptr, TRUE);
  }
}

// Scales the page to the available height, and to the width if that is the tighter limit. A page
// of 8500 x 11000 in 6000 x 5500 gives a fitted width of 4250 and a zoom of 50/100.
void RdxFitPage(DesignerInstance* inst) {
  if (!inst->pageWidth || !inst->pageHeight) return;
  RdxViewState& v = inst->view;
  RdxNotifyHost(inst, RDXN_QUERYMAXSIZE);
  LONG W = v.clientWidth, H = v.clientHeight;
  // Read after the notification, so a maximum size set while it is handled already counts.
  if (inst->maxWidth && inst->maxHeight) W = inst->maxWidth, H = inst->maxHeight;
  if (inst->previewMode) H -= static_cast<LONG>(1.5 * BarUnits());
  LONG f = H > 0 ? static_cast<LONG>(inst->pageWidth) * H / inst->pageHeight : 0;
  // Too wide, so the width decides: with W 3400 in the example the height becomes 4400 and the
  // zoom 40/100.
  if (f > W) {
    H = static_cast<LONG>(inst->pageHeight) * W / inst->pageWidth;
    f = W;
  }
  // With no room left, the old zoom and mode remain in force.
  if (f <= 0 || H <= 0) return;
  v.fittedWidth = static_cast<WORD>(f);
  v.fittedHeight = static_cast<WORD>(H);
  inst->zoomMode = kFitPage;
  inst->zoom[1] = 100;
  // The lower limit of 1 keeps the numerator from becoming 0 on a very small window.
  inst->zoom[0] = static_cast<WORD>(std::max<LONG>(1, f * 100 / inst->pageWidth));
  if (inst->preview) SendMessage(inst->preview, 1033, 1, 0);
  RdxSendEngine(inst, RPXM_SETZOOM, 0, reinterpret_cast<LPARAM>(inst->zoom));
  RdxRulerSetZoom(inst);
  RdxRulerSetOrigin(inst);
  // Bands receive the zoom pair when they are created, so a new zoom needs new windows.
  if (!inst->previewMode) RdxRebuildDesignView(inst, TRUE, FALSE);
  if (inst->preview) InvalidateRect(inst->preview, nullptr, TRUE);
}

HWND RdxBandOfBlock(const DesignerInstance* inst, WORD block) {
  // Empty slots hold block id 0, so 0 must not be searched for.
  if (!block) return nullptr;
  for (const auto& row : inst->blocks)
    for (const RdxBlockSlot& slot : row)
      if (slot.blockId == block && slot.band) return slot.band;
  return nullptr;
}

extern "C" LRESULT CALLBACK RDXDSGWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The record belongs to the parent, the design window; messages that arrive while it has none
  // get the default handling.
  DesignerInstance* inst = RdxInstanceOf(GetParent(hwnd));
  if (!inst) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      PaintCanvas(inst, hwnd);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The scroll code is the whole wParam and the thumb position the low word of lParam, read as
      // signed.
      RdxScrollStep(inst, hwnd, message == WM_VSCROLL ? SB_VERT : SB_HORZ, static_cast<UINT>(wParam),
                    static_cast<SHORT>(LOWORD(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      SetCursor(inst->previewMode ? RdxLibrary().cursors[0] : RdxLibrary().cursors[RDXTOOL_SELECTOR]);
      if (!inst->previewMode && (inst->viewFlags & RDXV_RIBBON) && inst->ruler)
        SendMessage(inst->ruler, RULM_MOUSEMARKS, 0, -1);
      return 0;
    case WM_LBUTTONDOWN:
      // An answer of 0 drops the click, and tool and selection stay as they are.
      if (!SendMessage(inst->designWindow, RDXM_SETACTIVEEDIT, 0, 0)) return 0;
      if (wParam & MK_CONTROL) {
        SendMessage(inst->designWindow, RDXM_SELECTTOOL, RDXTOOL_SELECTOR, 0);
      } else if (!inst->previewMode) {
        // Takes the keyboard focus from whatever window has it; the message with id 0 then clears
        // the selection.
        SetFocus(nullptr);
        SendMessage(inst->designWindow, RDXM_SELECTOBJECT, 0, 0);
      }
      return 0;
    case WM_RBUTTONDOWN:
      if (!inst->previewMode)
        SendMessage(inst->designWindow, RDXM_SELECTTOOL, static_cast<WPARAM>(-1), wParam & (MK_SHIFT | MK_CONTROL));
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL RdxRegisterCanvasClasses(HINSTANCE module) {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.cbWndExtra = 8;
  wc.hInstance = module;
  wc.lpfnWndProc = RDXDSGWNDPROC;
  wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  wc.lpszClassName = RDX_CANVASCLASS;
  if (!RegisterClass(&wc)) {
    // No class has taken over the brush when registration fails, so it is deleted here.
    DeleteObject(wc.hbrBackground);
    return FALSE;
  }
  return RdxRegisterBandClasses(module);
}

void RdxUnregisterCanvasClasses(HINSTANCE module) {
  RdxUnregisterBandClasses(module);
  WNDCLASS wc{};
  // The brush handle has to be read while the class still exists; it is deleted only once the
  // class is gone.
  HBRUSH background = GetClassInfo(module, RDX_CANVASCLASS, &wc) ? wc.hbrBackground : nullptr;
  if (UnregisterClass(RDX_CANVASCLASS, module) && background) DeleteObject(background);
}

void RdxTellTool(DesignerInstance* inst) {
  for (auto& row : inst->blocks)
    for (RdxBlockSlot& slot : row) {
      if (slot.band) SendMessage(slot.band, RDX_BANDM_SETTOOL, inst->tool, 0);
      if (slot.caption) SendMessage(slot.caption, RDX_BANDM_SETTOOL, inst->tool, 0);
    }
}

// A flag and not a counter: the first end finishes the batch, however many times it was begun.
void RdxSetBusy(DesignerInstance* inst, bool begin) {
  if (begin) {
    inst->busy = 1;
    RdxSendEngine(inst, RPXM_BATCHNOTIFY, 1);
    if (!inst->previewMode && inst->canvas) SendMessage(inst->canvas, WM_SETREDRAW, FALSE, 0);
    return;
  }
  RdxSendEngine(inst, RPXM_BATCHNOTIFY, 0);
  inst->busy = 0;
  for (auto& row : inst->deferredMoves)
    for (HDWP& moves : row) {
      // Applies the window moves collected during the batch in one go. The handle is no longer
      // valid afterwards, so the entry is cleared.
      if (moves) EndDeferWindowPos(moves);
      moves = nullptr;
    }
  if (!inst->previewMode && inst->canvas) {
    SendMessage(inst->canvas, WM_SETREDRAW, TRUE, 0);
    // Turning redraw on again paints nothing by itself, so the canvas is invalidated.
    InvalidateRect(inst->canvas, nullptr, TRUE);
  }
  // The batch's report and level changes are followed by one rebuild of the design view.
  bool rebuild = inst->pendingObjectRebuilds || inst->pendingReportRebuilds;
  // Cleared before the rebuild, so requests already served do not cause another one.
  inst->pendingObjectRebuilds = inst->pendingReportRebuilds = 0;
  if (rebuild) RdxRebuildDesignView(inst, TRUE, TRUE);
}

void RdxLayoutView(DesignerInstance* inst) {
  // Set first, because the layout adds the margins to its start only when this flag is on.
  inst->viewFlags |= RDXV_LAIDOUT;
  RdxScrollToMargins(inst);
  RdxLayoutRuler(inst);
  WPARAM white = (inst->viewFlags & RDXV_PAGEOUTLINE) ? 1 : 0;
  for (auto& row : inst->blocks)
    for (auto& slot : row)
      if (slot.caption) SendMessage(slot.caption, 1028, white, 0);
  // There is no direct layout call here: the paint that follows places the blocks.
  if (inst->canvas) InvalidateRect(inst->canvas, nullptr, TRUE);
}
