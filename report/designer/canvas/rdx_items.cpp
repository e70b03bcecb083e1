// Item windows of fields and background texts, their refresh from the engine, their
// painting as the field prints, and in-place editing of a field's expression.
#include "report/designer/canvas/rdx_canvas.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/base/rdx_base.h"
#include "report/engine/rpteng.h"

namespace {

// Each coordinate is narrowed to 16 bits, so a value outside -32768..32767 would lose its upper
// bits here instead of being reported.
RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
  return RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
}
POINT Point(LONG x, LONG y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

// Room for 1000 characters and the closing NUL. ReadField tells the engine 1000, one less than
// this, so a buffer passed to it must be at least this long.
constexpr int kTextBuffer = 1001;
// Field information flags: a background text; a crosstab field (its expression is one
// input reference of sub-class 2, the crosstab's).
constexpr WORD kFieldText = 0x01;
constexpr WORD kFieldCrosstab = 0x02;
// The text that stands for "no expression" in the editor.
constexpr const char* kNoExpression = "RPX_XEV_DelimiterRPX_XEV_Delimiter";

// Library-wide state of the editors.
struct EditorState {
  HWND ribbonEdit = nullptr;  // the ribbon's edit while an editor is open
  // Set only while the Return key is ending an edit. RdxEndInPlaceEdit and RdxEditorChanged then
  // drop the line break at the end of the text, which they otherwise keep.
  bool returnPressed = false;
};
// One state serves all bands, so the ribbon edit held here belongs to the editor opened last,
// whichever band that is on.
EditorState& Editors() {
  static EditorState state;
  return state;
}

// Without an engine the answer is 0, which the callers that test the result take as "no such
// field, line or font".
LRESULT SendEngine(HWND engine, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return engine ? SendMessage(engine, message, wParam, lParam) : 0;
}

// Asks the design window to close whatever edit is active. Only a non-zero low word together with
// a zero high word counts as closed; on any other answer the mouse handlers drop the click, so the
// selection does not change under an edit that is still open.
BOOL EndActiveEdit(HWND design) {
  LRESULT r = SendMessage(design, RDXM_SETACTIVEEDIT, 0, 0);
  return LOWORD(r) != 0 && HIWORD(r) == 0;
}

// Pixels that a frame setting takes from its side of the item: 1 for setting 1, 3 for setting 2,
// none for other values. PaintItem uses the same figures for the left and right sides.
WORD FrameInset(WORD setting) { return setting == 1 ? 1 : setting == 2 ? 3 : 0; }

// The window's extra word holds a local memory handle, not a pointer. The record is locked for the
// caller, who must call ItemDone after a non-null result and not use the pointer past that.
ItemRecord* ItemOf(HWND item) { return static_cast<ItemRecord*>(LocalLock(WordToHandle<HLOCAL>(GetWindowWord(item, 0)))); }
void ItemDone(HWND item) { LocalUnlock(WordToHandle<HLOCAL>(GetWindowWord(item, 0))); }

// The record is cleared first, so nothing from an earlier read survives a failure. With a null
// text the size is 0 and only the field's data is asked for. Otherwise f->text goes on pointing
// into the caller's buffer, and is valid only as long as that is.
BOOL ReadField(const BandRecord* b, WORD field, RpxFieldInfo* f, char* text) {
  *f = RpxFieldInfo{};
  f->text = text;
  f->textSize = text ? kTextBuffer - 1 : 0;
  return SendEngine(b->engine, RPXM_GETFIELDINFO, field, reinterpret_cast<LPARAM>(f)) != 0;
}

// The engine realises display fonts at actual size; a zoomed view draws with the same
// font scaled (a font of its own, deleted with the item), so that the text keeps to
// its zoomed item.
HFONT ItemFont(const BandRecord* b, const LOGFONT& font, BOOL* own) {
  *own = FALSE;
  auto display = reinterpret_cast<HFONT>(SendEngine(b->engine, RPXM_GETFONT, 0, reinterpret_cast<LPARAM>(&font)));
  // At actual size, or with a zero denominator, the engine's own font is used. *own stays FALSE,
  // so ReleaseItemFont hands it back to the engine rather than deleting it.
  if (!display || b->zoomNumerator == b->zoomDenominator || !b->zoomDenominator) return display;
  LOGFONT lf{};
  GetObject(display, sizeof lf, &lf);
  // The engine's font was needed only for its LOGFONT, already copied. It goes back here because
  // the item will keep just the scaled font and could not return this one later.
  SendEngine(b->engine, RPXM_RELEASEFONT, reinterpret_cast<WPARAM>(display));
  // The product is formed as a LONG before the division, so 16-bit sizes do not overflow. The
  // quotient is cut towards zero: a height of -13 at zoom 3/2 gives -39 / 2 = -19.
  lf.lfHeight = static_cast<SHORT>(static_cast<LONG>(lf.lfHeight) * b->zoomNumerator / b->zoomDenominator);
  lf.lfWidth = static_cast<SHORT>(static_cast<LONG>(lf.lfWidth) * b->zoomNumerator / b->zoomDenominator);
  HFONT scaled = CreateFontIndirect(&lf);
  *own = scaled != nullptr;
  return scaled;
}

// The ownFont flag decides who frees the font: a scaled one is deleted here, an engine one is
// returned to the engine. Both members are then cleared, so a second call does nothing.
void ReleaseItemFont(const BandRecord* b, ItemRecord* it) {
  if (!it->font) return;
  if (it->ownFont)
    DeleteObject(it->font);
  else
    SendEngine(b->engine, RPXM_RELEASEFONT, reinterpret_cast<WPARAM>(it->font));
  it->font = nullptr;
  it->ownFont = FALSE;
}

// A field without an expression counts as simple, so HasHatchedFrame does not mark it as a
// computed one.
BOOL IsSimple(const BandRecord* b, WORD expr) {
  return !expr || XEVISEXPRESSIONSIMPLE(WordToHandle<HEXPRCTX>(b->exprContext), WordToHandle<HEXPR>(expr));
}

// The line's baseline in zoomed pixels, raised by one when neither the field nor its line has a
// border at index 1. A baseline of 0 is left alone, so the correction cannot make it negative.
SHORT Baseline(const BandRecord* b, const RpxFieldInfo& f, const RpxLineInfo& line) {
  SHORT base = RdxBandPixels(b, line.baseline, TRUE);
  if (base && !f.borders[1] && !line.borders[1]) --base;
  return base;
}

// The item's place in the band, in pixels: the field's x (or the end of the field it
// follows), the line's top and height less the frame, cut 5 pixels before the band's edge.
RECT ItemGeometry(const BandRecord* b, WORD field, const RpxFieldInfo& f, const RpxLineInfo& line,
                  const WORD frame[4]) {
  int x = -1;
  // An x of -1 means that the field follows another one. Its left edge is then read from where the
  // earlier field's window stands now, so that window must already exist and be in place.
  // Otherwise x stays -1 and the field's own left is used below.
  if (f.x == -1) {
    if (WORD previous = static_cast<WORD>(SendEngine(b->engine, RPXM_GETPREVFIELD, field)))
      if (HWND prev = GetDlgItem(b->band, previous)) {
        RECT r;
        GetWindowRect(prev, &r);
        POINT right = Point(r.right, r.top);
        ScreenToClient(b->band, &right);
        x = right.x;
      }
  }
  if (x < 0) x = RdxBandPixels(b, f.left, FALSE) + 4;
  int top = RdxBandPixels(b, line.top, TRUE);
  // One more pixel is left free at the top when another line precedes this one and neither a
  // border nor a frame separates them. The same pixel is taken off the height below, so the bottom
  // edge does not move.
  bool extra = !f.borders[1] && line.previous && frame[1] == 0;
  int y = top + 1 + (extra ? 1 : 0) + FrameInset(frame[1]);
  int cx = RdxBandPixels(b, f.right - f.left, FALSE);
  if ((f.flags & kFieldCrosstab) && f.width == -1) {
    int w = RdxLibrary().xtabFieldWidth;
    // Room for the crosstab picture and half its width on either side, matching the offsets in
    // PaintItem. For a picture 15 wide: 14 + 15 = 29.
    cx = (w & ~1) + w;
  }
  // The height is the difference of two converted positions, not a converted height, so rounding
  // cannot shift the bottom away from the line's end. With the line at pixels 20 to 40 and 1-pixel
  // frames above and below, y is 20 + 1 + 1 = 22 and cy is 20 - 1 - 1 = 18.
  int cy = RdxBandPixels(b, static_cast<LONG>(line.top) + line.height, TRUE) - top - FrameInset(frame[3]) -
           FrameInset(frame[1]) - (extra ? 1 : 0);
  RECT client;
  GetClientRect(b->band, &client);
  // The cut never leaves less than 2 pixels, so the item keeps a positive width. In a band 300
  // wide, an item at x = 280 is cut to 300 - 280 - 5 = 15, while one at x = 296 gets 2.
  if (x + cx > client.right - 5) cx = client.right - x - 7 < 0 ? 2 : client.right - x - 5;
  return Rect(x, y, x + cx, y + cy);
}

// Two nested one-pixel frames make a border 2 pixels wide. The background colour fills the gaps of
// the hatch, so it is set for the drawing and put back afterwards. PaintItem leaves out the same 2
// pixels when it fills the item.
void DrawHatchedFrame(HDC dc, const RECT& client, HBRUSH hatch, COLORREF background) {
  COLORREF old = SetBkColor(dc, background);
  RECT r = client;
  for (int i = 0; i < 2; ++i) {
    FrameRect(dc, &r, hatch);
    InflateRect(&r, -1, -1);
  }
  SetBkColor(dc, old);
}

// Two cases need a visible outline: a background text with nothing in it, which could not be seen
// otherwise, and a field whose expression is not simple.
bool HasHatchedFrame(const ItemRecord* it, HWND item) {
  return ((it->flags & ITMF_TEXT) && GetWindowTextLength(item) == 0) || !(it->flags & ITMF_SIMPLE);
}

// A selected item is erased in reversed colours because PaintItem ends by inverting the whole
// client area. The black laid down here under a field, for example, comes out white wherever
// painting leaves it uncovered.
void EraseItem(HWND item, const ItemRecord* it, HDC dc) {
  const RdxShared& lib = RdxLibrary();
  RECT client;
  GetClientRect(item, &client);
  bool selected = it->flags & ITMF_SELECTED;
  if (it->flags & ITMF_TEXT)
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(selected ? GRAY_BRUSH : LTGRAY_BRUSH)));
  else
    FillRect(dc, &client, selected ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : lib.windowBrush);
  if (HasHatchedFrame(it, item)) {
    if (selected)
      DrawHatchedFrame(dc, client, lib.windowHatchBrush, RGB(0, 0, 0));
    else
      DrawHatchedFrame(dc, client, lib.blackHatchBrush, GetSysColor(COLOR_WINDOW));
  }
}

void PaintItem(HWND item, ItemRecord* it, HDC dc) {
  HWND band = GetParent(item);
  BandRecord* b = RdxLockBand(band);
  if (!b) return;
  const RdxShared& lib = RdxLibrary();
  WORD field = static_cast<WORD>(GetDlgCtrlID(item));
  RECT client;
  GetClientRect(item, &client);
  SetTextColor(dc, static_cast<COLORREF>(SendEngine(b->engine, RPXM_GETTEXTCOLOR, field)) & 0xFFFFFF);
  LONG back = static_cast<LONG>(SendEngine(b->engine, RPXM_GETBACKCOLOR, field));
  // Background colours are looked up from the field to its line. A negative value means none is
  // set; if the line has none either, or the engine gives no brush, a stock brush is used: light
  // grey for a text, white for a field.
  if (back < 0) back = static_cast<LONG>(SendEngine(b->engine, RPXM_GETBACKCOLOR, it->line));
  HBRUSH brush = back >= 0 ? reinterpret_cast<HBRUSH>(SendEngine(b->engine, RPXM_GETCACHEDBRUSH, 0, back)) : nullptr;
  if (!brush) brush = static_cast<HBRUSH>(GetStockObject((it->flags & ITMF_TEXT) ? LTGRAY_BRUSH : WHITE_BRUSH));
  LONG frameColor = static_cast<LONG>(SendEngine(b->engine, RPXM_GETFRAMECOLOR, field));
  auto pen = reinterpret_cast<HPEN>(SendEngine(b->engine, RPXM_GETCACHEDPEN, 0, frameColor < 0 ? 0 : frameColor));
  if (!pen) pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  // The hatched frame of an empty text or a computed field stays visible.
  RECT fill = client;
  if (HasHatchedFrame(it, item)) InflateRect(&fill, -2, -2);
  FillRect(dc, &fill, brush);
  RdxDrawCellBorders(dc, client, it->frame, pen);

  int length = GetWindowTextLength(item);
  // GetWindowText writes a closing NUL, so the buffer is one longer than the text and is cut back
  // to the true length afterwards.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowText(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  bool xtab = it->flags & ITMF_XTAB;
  // A crosstab field reserves a strip for its picture on the left: half a picture width of margin
  // (h) and the picture width (w). For other fields both are 0.
  int w = xtab ? lib.xtabFieldWidth : 0, h = w / 2;
  if (!text.empty()) {
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = it->font ? SelectObject(dc, it->font) : nullptr;
    DWORD style = static_cast<DWORD>(GetWindowLong(item, GWL_STYLE));
    int width = client.right;
    int x;
    UINT align;
    // The low two style bits hold the field's alignment, put there when the window is created and
    // by Refresh: 1 centres, 2 aligns right, other values align left.
    if ((style & 3) == 1) {
      align = TA_CENTER;
      // Centres the text in what is left beside the picture. With width 100, w 16 and h 8 this
      // gives 8 + 38 + 16 = 62, the middle between 24 and 100.
      x = xtab ? h + (width - h - w) / 2 + w : width / 2;
    } else if ((style & 3) == 2) {
      align = TA_RIGHT;
      x = width - (it->frame[2] == 1 ? 1 : it->frame[2] == 2 ? 3 : 0);
    } else {
      align = TA_LEFT;
      x = (it->frame[0] == 1 ? 1 : it->frame[0] == 2 ? 3 : 0) + (xtab ? h + w : 0);
    }
    // For a character printer the text stands on the bottom of the item; otherwise its baseline
    // goes where the line has it. The vertical alignment flag set next must match this choice.
    int y = b->characterPrinter ? client.bottom : it->baseline;
    SetTextAlign(dc, align | (b->characterPrinter ? TA_BOTTOM : TA_BASELINE));
    const SHORT* advances = nullptr;
    // The engine is asked for the character spacing once the font is selected and the alignment
    // set in the DC. On a double-byte system no spacing is asked for, since the list is read as
    // one entry per byte of text.
    if (!RdxLibrary().doubleByte) {
      struct {
        WORD dc;
        WORD field;
        WORD length;
        LPCSTR text;
      } request{HandleToWord(dc), field, static_cast<WORD>(length), text.c_str()};
      advances = reinterpret_cast<const SHORT*>(SendEngine(b->engine, RPXM_DRAWFIELDTEXT, 0, reinterpret_cast<LPARAM>(&request)));
    }
    if (advances && length > 1) {
      // The advances are the printer's spacing at actual size.
      std::vector<int> dx(advances, advances + length);
      if (b->zoomNumerator != b->zoomDenominator && b->zoomDenominator) {
        LONG given = 0, total = 0;
        // The running total is scaled, not each advance, so rounding errors do not add up along
        // the text. Advances 7, 7, 7 at zoom 1/2 have scaled totals 3, 7, 10 and become 3, 4, 3;
        // halving each alone would give 9 instead of 10.
        for (int& d : dx) {
          total += d;
          LONG scaled = total * b->zoomNumerator / b->zoomDenominator;
          d = static_cast<int>(scaled - given);
          given = scaled;
        }
      }
      ExtTextOut(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(length), dx.data());
    } else {
      ExtTextOut(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(length), nullptr);
    }
    if (advances) {
      // The advances come in a locked global block that is the receiver's to free. Only the
      // pointer is known, so the handle is found from it. This must come after the text is drawn.
      HGLOBAL block = GlobalHandle(advances);
      GlobalUnlock(block);
      GlobalFree(block);
    }
    if (oldFont) SelectObject(dc, oldFont);
  }
  if (xtab && lib.xtabFieldBitmap) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, lib.xtabFieldBitmap);
    // The picture is centred vertically but starts no higher than pixel 1, even when the item is
    // lower than the picture.
    BitBlt(dc, lib.xtabFieldWidth / 4, std::max(1, static_cast<int>((client.bottom - lib.xtabFieldHeight) / 2)), lib.xtabFieldWidth,
           lib.xtabFieldHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  // Selection is shown by reversing everything painted so far, so this must stay the last drawing
  // step.
  if (it->flags & ITMF_SELECTED) InvertRect(dc, &client);
  RdxUnlockBand(band);
}

// Brings the item in line with the engine for the parts named in mask. The line number, crosstab
// flag and baseline are renewed whatever the mask says. If the field or its line cannot be read,
// the item is left as it was.
void Refresh(HWND item, ItemRecord* it, WORD mask, HDWP* deferred) {
  HWND band = GetParent(item);
  BandRecord* b = RdxLockBand(band);
  if (!b) return;
  WORD field = static_cast<WORD>(GetDlgCtrlID(item));
  // The text buffer exists only if the text or expression was asked for; otherwise ReadField gets
  // a null pointer and SetWindowText below is not reached.
  std::vector<char> text((mask & (ITMU_TEXT | ITMU_EXPR)) ? kTextBuffer : 0);
  RpxFieldInfo f{};
  RpxLineInfo line{};
  if (ReadField(b, field, &f, text.empty() ? nullptr : text.data()) &&
      SendEngine(b->engine, RPXM_GETLINEINFO, f.line, reinterpret_cast<LPARAM>(&line))) {
    it->line = f.line;
    it->flags = static_cast<WORD>((it->flags & ~ITMF_XTAB) | ((f.flags & kFieldCrosstab) ? ITMF_XTAB : 0));
    it->baseline = Baseline(b, f, line);
    if (mask & ITMU_BORDERS) std::memcpy(it->borders, f.borders, sizeof it->borders);
    UINT flags = 0;
    bool move = mask & ITMU_POSITION, size = mask & ITMU_SIZE;
    if (move || size) {
      // The frame must be read before ItemGeometry, which takes its insets from it.
      SendEngine(b->engine, RPXM_GETLINERECT, field, reinterpret_cast<LPARAM>(it->frame));
      RECT r = ItemGeometry(b, field, f, line, it->frame);
      it->x = static_cast<SHORT>(r.left), it->y = static_cast<SHORT>(r.top);
      it->cx = static_cast<SHORT>(r.right - r.left), it->cy = static_cast<SHORT>(r.bottom - r.top);
    }
    if (mask & ITMU_ALIGN) {
      LONG style = GetWindowLong(item, GWL_STYLE);
      // Only the two alignment bits change. PaintItem reads them from the window's style, so the
      // new alignment shows at the next painting.
      SetWindowLong(item, GWL_STYLE, (style & ~3L) | (f.align & 3));
    }
    if (mask & ITMU_FONT) {
      BOOL own = FALSE;
      HFONT font = ItemFont(b, f.font, &own);
      // ReleaseItemFont clears both font members, so the new font may be stored only after this
      // call.
      ReleaseItemFont(b, it);
      it->font = font;
      it->ownFont = own;
    }
    if (mask & (ITMU_TEXT | ITMU_EXPR)) SetWindowText(item, text.data());
    if (mask & ITMU_EXPR)
      it->flags = static_cast<WORD>((it->flags & ~ITMF_SIMPLE) | (IsSimple(b, f.expr) ? ITMF_SIMPLE : 0));
    InvalidateRect(item, nullptr, TRUE);
    if (move && size)
      flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
    else if (move)
      flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    else if (size)
      flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (move || size) {
      // Within a batch the position is only queued. DeferWindowPos may return a different handle,
      // so the new value goes back through the pointer and the batch must go on with that one.
      if (*deferred)
        *deferred = DeferWindowPos(*deferred, item, nullptr, it->x, it->y, it->cx, it->cy, flags);
      else
        SetWindowPos(item, nullptr, it->x, it->y, it->cx, it->cy, flags);
    }
    UpdateWindow(item);
  }
  RdxUnlockBand(band);
}

// A background text's literal as the user typed it.
bool IsBackgroundText(const RpxFieldInfo& f) { return f.flags & kFieldText; }

// A plain press gives the design window the focus and then starts a drag according to the zone
// hit. With Ctrl the field's line is selected instead, and Ctrl is removed from the keys passed on
// so that only the other modifiers reach the selection.
void ItemLButtonDown(HWND item, ItemRecord* it, WPARAM keys, POINT p, BandRecord* b) {
  if (!EndActiveEdit(b->designWindow)) return;
  SetFocus(b->designWindow);
  WORD field = static_cast<WORD>(GetDlgCtrlID(item));
  if (keys & MK_CONTROL) {
    SendMessage(b->designWindow, RDXM_SELECTOBJECT, it->line, keys & ~MK_CONTROL);
    return;
  }
  // The edges start a resize, the inside a move; the top and bottom edges do nothing.
  int zone = RdxTrackHitTest(b->band, item, p, RPXK_FIELD);
  if (zone == RDX_ZONE_LEFT || zone == RDX_ZONE_RIGHT)
    RdxStartResize(b->band, item, field, RPXK_FIELD, p);
  else if (zone == RDX_ZONE_INSIDE)
    RdxStartMove(b->band, item, field, RPXK_FIELD, keys, p);
}

// Opens the dialog that fits what was clicked: the line's with Ctrl, otherwise the one for a text,
// a field or a crosstab. A crosstab is looked up by the item's window text, of which at most 63
// characters are used.
void ItemDoubleClick(HWND item, ItemRecord* it, WPARAM keys, POINT p, BandRecord* b) {
  if (!EndActiveEdit(b->designWindow)) return;
  if (keys & MK_CONTROL) {
    SendMessage(b->designWindow, RDXM_SELECTOBJECT, it->line, 0);
    if (SendMessage(b->designWindow, RDXM_FORMATLINE, 0, 0)) InvalidateRect(b->band, nullptr, TRUE);
    return;
  }
  RECT client;
  GetClientRect(item, &client);
  if (!PtInRect(&client, p) || !EndActiveEdit(b->designWindow)) return;
  if (it->flags & ITMF_TEXT) {
    SendMessage(b->designWindow, RDXM_FORMATTEXT, 0, 0);
  } else if (!(it->flags & ITMF_XTAB)) {
    SendMessage(b->designWindow, RDXM_FORMATFIELDS, 0, 0);
  } else {
    char name[65] = {};
    GetWindowText(item, name, 64);
    WORD xtab = static_cast<WORD>(SendEngine(b->engine, RPXM_FINDXTAB, 0, reinterpret_cast<LPARAM>(name)));
    SendMessage(b->designWindow, RDXM_XTABDIALOGS, 0, MAKELPARAM(xtab, 1));
  }
}

void ItemRButtonDown(HWND item, ItemRecord* it, WPARAM keys, BandRecord* b) {
  // A right click during a move or resize is ignored, so that it cannot change the selection or
  // open an editor in the middle of a drag.
  if (RdxTrackMoving(b->band) || RdxTrackResizing(b->band) || !EndActiveEdit(b->designWindow)) return;
  if (keys & MK_CONTROL) {
    SendMessage(b->designWindow, RDXM_SELECTTOOL, (it->flags & ITMF_TEXT) ? RDXTOOL_TEXT : RDXTOOL_FIELD, 0);
  } else if (keys & MK_SHIFT) {
    SendMessage(b->designWindow, RDXM_SELECTTOOL, static_cast<WPARAM>(-1), keys);
  } else {
    WORD field = static_cast<WORD>(GetDlgCtrlID(item));
    // A plain right click selects object 0 and then this field before editing starts, so the
    // editor opens on the field that has just been selected.
    SendMessage(b->designWindow, RDXM_SELECTOBJECT, 0, 0);
    SendMessage(b->designWindow, RDXM_SELECTOBJECT, field, 0);
    RdxStartInPlaceEdit(b, field);
  }
}

// Handles an item's messages with its record at hand. Mouse events also need the band's record,
// which is locked once for the whole case and unlocked at its single exit.
LRESULT ItemMessage(HWND item, ItemRecord* it, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT p = Point(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
  switch (message) {
    case ITMM_REFRESH: {
      auto deferred = reinterpret_cast<HDWP>(lParam);
      Refresh(item, it, static_cast<WORD>(wParam), &deferred);
      // The batch handle may have changed in Refresh, so the sender must replace its own with this
      // result before refreshing the next item.
      return reinterpret_cast<LRESULT>(deferred);
    }
    case ITMM_SETSELECTED:
      // The old and new states are compared before the flag is written, so an item is repainted
      // only when its selection really changes.
      if (((it->flags & ITMF_SELECTED) != 0) != ((wParam & 1) != 0)) InvalidateRect(item, nullptr, TRUE);
      it->flags = static_cast<WORD>((wParam & 1) ? (it->flags | ITMF_SELECTED) : (it->flags & ~ITMF_SELECTED));
      return 0;
    case ITMM_GETSELECTED:
      // The state is returned in the high word; the low word is always 0.
      return MAKELRESULT(0, it->flags & ITMF_SELECTED);
    case WM_SETFONT: {
      HFONT old = it->font;
      it->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(item, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(it->font);
    case WM_NCHITTEST:
      // The whole item counts as client area, so mouse events arrive as client messages with
      // client coordinates, which the tracking code is given.
      return HTCLIENT;
    case WM_SETCURSOR:
      // DefWindowProc is not asked, so it cannot replace the pointer shape set elsewhere.
      return 0;
    case WM_ERASEBKGND:
      EraseItem(item, it, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(item, &ps);
      PaintItem(item, it, dc);
      EndPaint(item, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      HWND band = GetParent(item);
      BandRecord* b = RdxLockBand(band);
      if (!b) return 0;
      if (message == WM_MOUSEMOVE) {
        // A move is tested before a resize, here and at button release, so that a drag is followed
        // and ended by the same pair of calls.
        if (RdxTrackMoving(band)) {
          RdxFollowMove(band, item, p);
        } else if (RdxTrackResizing(band)) {
          RdxFollowResize(band, item, p);
        } else {
          RdxTrackHitTest(band, item, p, RPXK_FIELD);
          if (b->ruler && IsWindowVisible(b->ruler)) SendMessage(b->ruler, RULM_MOUSEMARKS, 0, -1);
        }
      } else if (message == WM_LBUTTONUP) {
        if (RdxTrackMoving(band))
          RdxEndMove(band, item, p);
        else if (RdxTrackResizing(band))
          RdxEndResize(band, item, p);
      } else if (message == WM_LBUTTONDOWN) {
        ItemLButtonDown(item, it, wParam, p, b);
      } else if (message == WM_LBUTTONDBLCLK) {
        ItemDoubleClick(item, it, wParam, p, b);
      } else if (message == WM_RBUTTONDOWN) {
        ItemRButtonDown(item, it, wParam, b);
      }
      RdxUnlockBand(band);
      return 0;
    }
    case WM_DESTROY: {
      // The parent gets WM_DESTROY before its children, so the band's record must still be
      // lockable at this point; without it the font cannot be given back to the engine.
      if (it->font) {
        HWND band = GetParent(item);
        if (BandRecord* b = RdxLockBand(band)) {
          ReleaseItemFont(b, it);
          RdxUnlockBand(band);
        }
      }
      return 0;
    }
  }
  return DefWindowProc(item, message, wParam, lParam);
}

// Black lines along the editor's top and bottom edge mark it over the band.
void MarkEditor(HWND editor) {
  RECT r;
  GetClientRect(editor, &r);
  HDC dc = GetDC(editor);
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveTo(dc, 0, 0);
  LineTo(dc, r.right, 0);
  MoveTo(dc, 0, r.bottom - 1);
  // The bottom of a client rectangle lies just outside it, so the last visible row is bottom - 1.
  LineTo(dc, r.right, r.bottom - 1);
  SelectObject(dc, old);
  ReleaseDC(editor, dc);
}

// The edit control may redraw its text during these messages and wipe out the lines of MarkEditor,
// so BLKEDITITEMWNDPROC draws them again after each.
bool MarksAfter(UINT m) {
  return m == WM_PAINT || m == WM_KEYUP || m == WM_CHAR || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP ||
         m == WM_CUT || m == WM_PASTE || m == WM_CLEAR || m == EM_SETSEL || m == EM_LINESCROLL ||
         m == EM_REPLACESEL || m == WM_MOUSEMOVE;
}

// Applies the editor's text to the field; FALSE when it does not parse.
BOOL ApplyText(BandRecord* b, std::string text) {
  auto& f = b->editFieldInfo;
  std::vector<char> trimmed(text.size() + 1);
  ToolsTrimCopy(trimmed.data(), ToolsSkipSpace(text.c_str()), static_cast<int>(trimmed.size()));
  WORD field = b->editField;
  // Blank input and the placeholder both remove the field's expression. An emptied background text
  // does not come this way: it arrives quoted, as two quotes, and is parsed as an empty literal.
  if (!trimmed[0] || std::strcmp(trimmed.data(), kNoExpression) == 0) {
    SendEngine(b->engine, RPXM_SETFIELDEXPR, field, 0);
    return TRUE;
  }
  HEXPRCTX context = WordToHandle<HEXPRCTX>(b->exprContext);
  WORD expr = ParseOrFindExpression(b->exprContext, trimmed.data(), b->editor);
  // Nothing has been sent to the engine yet, so the field keeps its old expression while the
  // editor stays open.
  if (!expr) return FALSE;
  // The design window gets the old expression in the low word and the new one in the high word.
  // The old one comes from the field data read when editing started, and the message goes out
  // before the engine's field changes.
  SendMessage(b->designWindow, RDXM_EXPRCHANGED, field, MAKELPARAM(f.expr, expr));
  SendEngine(b->engine, RPXM_SETFIELDEXPR, field, expr);
  if (XEVISEXPRESSIONSIMPLEINPUT(context, WordToHandle<HEXPR>(expr)) &&
      XEVGETSIMPLEINPUTSUBCLASS(context, WordToHandle<HEXPR>(expr)) == 2) {
    // The field has become a crosstab. The width of -1 is what ItemGeometry looks for when it
    // sizes a crosstab field from its picture.
    SendEngine(b->engine, RPXM_SETOBJECTWIDTH, field, -1);
    SendEngine(b->engine, RPXM_SETFIELDWRAP, field, -1);
    SendEngine(b->engine, RPXM_SETFIELDTAB, field, expr);
  }
  return TRUE;
}

}  // namespace

// Takes off one quote at each end and turns each doubled quote inside into a single one, so
// 'it''s' becomes it's. A null literal gives an empty text. The result is cut to outSize - 1
// characters, and with no room at all out is not touched.
void RdxUnquoteText(const char* literal, char* out, int outSize) {
  if (outSize <= 0) return;
  std::string s = literal ? literal : "";
  if (!s.empty() && s.front() == '\'') s.erase(0, 1);
  if (!s.empty() && s.back() == '\'') s.pop_back();
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    r += s[i];
    if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
  }
  lstrcpyn(out, r.c_str(), outSize);
}

// The reverse of RdxUnquoteText: it's becomes 'it''s'. In the worst case every character is a
// quote, so n characters need 2 * n + 3 bytes with the outer quotes and the NUL. A smaller buffer
// would lose the closing quote.
void RdxQuoteText(const char* typed, char* out, int outSize) {
  if (outSize <= 0) return;
  std::string r = "'";
  for (const char* at = typed ? typed : ""; *at; ++at) {
    r += *at;
    if (*at == '\'') r += '\'';
  }
  r += '\'';
  lstrcpyn(out, r.c_str(), outSize);
}

// An item is recognised by its window procedure, not its class name, so the editor, which is also
// a child of the band, is not taken for one.
BOOL RdxIsItemWindow(HWND window) {
  return window && IsWindow(window) &&
         reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC)) == BLKITEMWNDPROC;
}

// Builds the item's record first and the window afterwards, so the window can paint as soon as it
// is shown. Returns null if the field or its line cannot be read, or if memory or the window
// cannot be had.
HWND RdxCreateItemWindow(BandRecord* b, WORD field) {
  std::vector<char> text(kTextBuffer);
  RpxFieldInfo f{};
  RpxLineInfo line{};
  if (!ReadField(b, field, &f, text.data()) ||
      !SendEngine(b->engine, RPXM_GETLINEINFO, f.line, reinterpret_cast<LPARAM>(&line)))
    return nullptr;
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(ItemRecord));
  auto* it = h ? static_cast<ItemRecord*>(LocalLock(h)) : nullptr;
  if (!it) {
    if (h) LocalFree(h);
    return nullptr;
  }
  SendEngine(b->engine, RPXM_GETLINERECT, field, reinterpret_cast<LPARAM>(it->frame));
  RECT r = ItemGeometry(b, field, f, line, it->frame);
  it->x = static_cast<SHORT>(r.left), it->y = static_cast<SHORT>(r.top);
  it->cx = static_cast<SHORT>(r.right - r.left), it->cy = static_cast<SHORT>(r.bottom - r.top);
  it->font = ItemFont(b, f.font, &it->ownFont);
  // A new item starts out selected if the design window already has the field selected or is set
  // to select new objects.
  if (SendMessage(b->designWindow, RDXM_ISSELECTED, field, 0) || SendMessage(b->designWindow, RDXM_GETSELECTNEW, 0, 0))
    it->flags |= ITMF_SELECTED | ITMF_LINKED;
  if (f.flags & kFieldText) it->flags |= ITMF_TEXT;
  if (f.flags & kFieldCrosstab) it->flags |= ITMF_XTAB;
  if (IsSimple(b, f.expr)) it->flags |= ITMF_SIMPLE;
  it->line = f.line;
  std::memcpy(it->borders, f.borders, sizeof it->borders);
  it->baseline = Baseline(b, f, line);
  // The record is unlocked before the window exists, since from then on each user locks it through
  // the handle kept in the window.
  LocalUnlock(h);
  // The handle travels as the creation parameter, and WM_CREATE stores it in the window. The field
  // number serves as the control id, which is how GetDlgItem finds an item by its field.
  HWND item = CreateWindow(RDX_ITEMCLASS, text.data(), WS_CHILD | WS_CLIPSIBLINGS | (f.align & 3), r.left, r.top,
                           r.right - r.left, r.bottom - r.top, b->band, reinterpret_cast<HMENU>(static_cast<uintptr_t>(field)),
                           b->creator, h);
  if (!item) {
    LocalFree(h);
    return nullptr;
  }
  ShowWindow(item, SW_SHOWNA);
  BringWindowToTop(item);
  UpdateWindow(item);
  return item;
}

void RdxCreateFieldAt(BandRecord* b, WORD tool, POINT at) {
  POINT engineAt = at;
  // The engine works at actual size, so the zoomed point is scaled back for it: x = 100 at zoom
  // 1/2 becomes 200. The unscaled point is kept for the grid below.
  if (b->zoomNumerator != b->zoomDenominator) {
    engineAt.x = static_cast<SHORT>(static_cast<LONG>(at.x) * b->zoomDenominator / b->zoomNumerator);
    engineAt.y = static_cast<SHORT>(static_cast<LONG>(at.y) * b->zoomDenominator / b->zoomNumerator);
  }
  WORD line = LOWORD(SendEngine(b->engine, RPXM_LINEATPOINT2, b->blockId, reinterpret_cast<LPARAM>(&engineAt)));
  if (!line) return;
  // Only x is snapped and converted to report units; the vertical place follows from the line that
  // was hit.
  POINT x = Point(static_cast<LONG>(SendMessage(b->designWindow, RDXM_SNAPTOGRID, static_cast<WPARAM>(at.x), 0)), 0);
  SendMessage(b->designWindow, RDXM_PIXELSTOREPORT, 0, reinterpret_cast<LPARAM>(&x));
  RpxFieldCreate create{};
  create.line = line;
  create.x = static_cast<SHORT>(x.x);
  create.width = -1;
  create.align = -1;
  if (tool == RDXTOOL_TEXT) {
    create.wrap = -1;
    create.flags = RPXFIELDC_BACKGROUNDTEXT;
  }
  // An open edit is saved before the field is created, so its text is applied while its own field
  // is still the one being edited.
  RdxEndInPlaceEdit(b, TRUE);
  SendMessage(b->designWindow, RDXM_SETAUTORETURN, 1, 0);
  WORD field = static_cast<WORD>(SendEngine(b->engine, RPXM_CREATEFIELD, 0, reinterpret_cast<LPARAM>(&create)));
  // Switched off again before the result is tested, so that a failed creation does not leave it
  // on.
  SendMessage(b->designWindow, RDXM_SETAUTORETURN, 0, 0);
  if (!field) return;
  SendMessage(b->designWindow, RDXM_SELECTOBJECT, field, 0);
  UpdateWindow(b->band);
  RdxStartInPlaceEdit(b, field);
}

BOOL RdxStartInPlaceEdit(BandRecord* b, WORD field) {
  RdxEndInPlaceEdit(b, TRUE);
  UpdateWindow(b->band);
  HWND item = GetDlgItem(b->band, field);
  if (!item) return FALSE;
  RECT r;
  GetWindowRect(item, &r);
  // A RECT is laid out as two POINTs, so each corner can be converted in place from screen to band
  // coordinates.
  ScreenToClient(b->band, reinterpret_cast<POINT*>(&r.left));
  ScreenToClient(b->band, reinterpret_cast<POINT*>(&r.right));
  // The data is read into the band's record, not a local one, because ending the edit needs it
  // again: the flags to decide on quoting and the old expression to report the change.
  RpxFieldInfo& f = b->editFieldInfo;
  if (!ReadField(b, field, &f, nullptr)) return FALSE;
  b->editField = field;
  std::string text;
  if (f.expr) {
    int n = ExpressionDisplayLength(b->exprContext, f.expr) + 3;
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    ExpressionDisplayText(b->exprContext, f.expr, buffer.data(), n);
    text = buffer.data();
    // A background text is edited without its quotes, and RdxEndInPlaceEdit puts them back. The
    // plain text is never longer than the literal, so a buffer of the literal's size is enough.
    if (IsBackgroundText(f)) {
      std::vector<char> plain(text.size() + 1);
      RdxUnquoteText(text.c_str(), plain.data(), static_cast<int>(plain.size()));
      text = plain.data();
    } else {
      SendMessage(b->designWindow, RDXM_UPDATERIBBONTEXT, f.expr, 0);
    }
  }
  SetFocus(nullptr);
  // The editor starts 2 pixels above the item and is 2 pixels taller, so its bottom edge stays
  // level with the item's.
  HWND editor = CreateWindow("EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                             r.left, r.top - 2, r.right - r.left, r.bottom - r.top + 2, b->band,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(RDX_EDITORID)), b->creator, nullptr);
  if (!editor) {
    b->editField = 0;
    return FALSE;
  }
  ShowWindow(item, SW_HIDE);
  b->editor = editor;
  b->editSubclass = BLKEDITITEMWNDPROC;
  // The control's own procedure is kept because BLKEDITITEMWNDPROC passes on to it whatever it
  // does not handle itself.
  b->editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BLKEDITITEMWNDPROC)));
  BringWindowToTop(editor);
  ItemRecord* it = ItemOf(item);
  // The font is only borrowed: the item still owns it, so closing the editor clears this pointer
  // without deleting anything.
  b->editorFont = it ? it->font : nullptr;
  if (it) ItemDone(item);
  if (b->editorFont) SendMessage(editor, WM_SETFONT, reinterpret_cast<WPARAM>(b->editorFont), 0);
  SendMessage(editor, EM_SETSEL, 0, MAKELPARAM(0, 32767));
  Editors().ribbonEdit = reinterpret_cast<HWND>(SendMessage(b->designWindow, RDXM_GETRIBBONEDIT, 0, 0));
  // A background text is copied to the ribbon here, without quotes. A field's expression was sent
  // above through RDXM_UPDATERIBBONTEXT.
  if (Editors().ribbonEdit && IsBackgroundText(f)) SetWindowText(Editors().ribbonEdit, text.c_str());
  SendMessage(b->designWindow, RDXM_SETACTIVEEDIT, reinterpret_cast<WPARAM>(editor), 1);
  SetFocus(editor);
  return TRUE;
}

// Returns TRUE when no editor is left open, which includes the case that there was none. Text that
// does not parse gives FALSE and leaves the editor, its text and the band's state as they are, so
// the user can correct it.
BOOL RdxEndInPlaceEdit(BandRecord* b, BOOL save) {
  HWND editor = b->editor;
  if (!editor) return TRUE;
  // An unmodified text is not applied, so merely opening and closing the editor does not change
  // the field.
  if (save && SendMessage(editor, EM_GETMODIFY, 0, 0)) {
    int n = GetWindowTextLength(editor);
    std::string text(static_cast<size_t>(n) + 9, '\0');
    GetWindowText(editor, text.data(), n + 1);
    text.resize(std::strlen(text.c_str()));
    if (Editors().returnPressed) {
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
    // The quotes must be added before parsing; a background text typed as Total would otherwise be
    // read as a name and not as a literal.
    if (IsBackgroundText(b->editFieldInfo)) {
      std::vector<char> literal(2 * text.size() + 3);
      RdxQuoteText(text.c_str(), literal.data(), static_cast<int>(literal.size()));
      text = literal.data();
    }
    if (!ApplyText(b, text)) return FALSE;
  }
  WORD field = b->editField;
  // The band forgets the editor before the window is destroyed. Messages sent during the
  // destruction may ask again to end the edit; they then find no editor and return at once.
  b->editor = nullptr;
  b->editField = 0;
  b->editorFont = nullptr;
  DestroyWindow(editor);
  if (Editors().ribbonEdit && IsWindow(Editors().ribbonEdit)) SetWindowText(Editors().ribbonEdit, "");
  Editors().ribbonEdit = nullptr;
  if (HWND item = GetDlgItem(b->band, field)) {
    ShowWindow(item, SW_SHOWNA);
    InvalidateRect(item, nullptr, TRUE);
    UpdateWindow(item);
  }
  return TRUE;
}

// Copies the editor's text to the ribbon's edit while both exist. During a Return, a line break at
// the end is removed from the editor as well, so the two stay the same.
void RdxEditorChanged(BandRecord* b) {
  HWND ribbon = Editors().ribbonEdit;
  if (!b->editor || !ribbon || !IsWindow(ribbon)) return;
  int n = GetWindowTextLength(b->editor);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(b->editor, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  if (Editors().returnPressed && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
    text.resize(text.size() - 2);
    SetWindowText(b->editor, text.c_str());
  }
  SetWindowText(ribbon, text.c_str());
}

extern "C" LRESULT CALLBACK BLKITEMWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    // Until this word is set, the window has no record for ItemOf or the message handling to find.
    SetWindowWord(hwnd, 0, HandleToWord(static_cast<HLOCAL>(cs->lpCreateParams)));
    return 0;
  }
  return RdxLocalRecordMessage<ItemRecord>(hwnd, message, wParam, lParam, ItemMessage);
}

// Runs in front of the edit control's own procedure: it takes the keys that end the edit, reports
// the editor's destruction to the design window and redraws the edge lines after messages that may
// erase them.
extern "C" LRESULT CALLBACK BLKEDITITEMWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND band = GetParent(hwnd);
  BandRecord* b = RdxLockBand(band);
  if (!b) return DefWindowProc(hwnd, message, wParam, lParam);
  WNDPROC edit = b->editProc;
  HWND design = b->designWindow;
  LRESULT r = 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // Return and Escape both end the edit and save it. Ctrl+Return is let through to the control,
  // where it can break the line.
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE) && !(wParam == VK_RETURN && ctrl)) {
    Editors().returnPressed = wParam == VK_RETURN;
    BOOL ended = RdxEndInPlaceEdit(b, TRUE);
    Editors().returnPressed = false;
    // If the text did not parse, the focus stays in the editor.
    if (ended) SetFocus(design);
  } else if (message == WM_CHAR && (wParam == '\r' || wParam == '\n' || wParam == 27) && !ctrl) {
    // The key went to ending the edit; its character must not reach the text.
  } else if (message == RDX_ENDEDIT) {
    r = RdxEndInPlaceEdit(b, TRUE);
  } else if (message == WM_DESTROY) {
    // The design window is told first, while the editor's handle is still valid, so it does not
    // hold on to a window that is gone.
    SendMessage(design, RDXM_CLEARACTIVEEDIT, reinterpret_cast<WPARAM>(hwnd), 0);
    r = CallWindowProc(edit, hwnd, message, wParam, lParam);
  } else {
    if (message == WM_MOUSEMOVE && b->ruler && IsWindowVisible(b->ruler)) SendMessage(b->ruler, RULM_MOUSEMARKS, 0, -1);
    r = CallWindowProc(edit, hwnd, message, wParam, lParam);
    // The control's handling may have led to the editor being destroyed, so the handle is tested
    // before it is drawn on.
    if (MarksAfter(message) && IsWindow(hwnd)) MarkEditor(hwnd);
  }
  RdxUnlockBand(band);
  return r;
}

BOOL RdxRegisterItemClass(HINSTANCE module) {
  WNDCLASS wc{};
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all. CS_GLOBALCLASS lets
  // RdxCreateItemWindow pass the band's creator as the instance, which may differ from the module
  // registered here.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  // Two bytes hold the 16-bit handle of the item's record, at offset 0.
  wc.cbWndExtra = 2;
  wc.hInstance = module;
  wc.lpfnWndProc = BLKITEMWNDPROC;
  wc.lpszClassName = RDX_ITEMCLASS;
  return RegisterClass(&wc) != 0;
}
