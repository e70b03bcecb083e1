// Drawing of formatted pages: each slice of a block instance placed on a page is
// drawn with its boxes and pictures, line backgrounds and borders, field backgrounds,
// texts and borders. The display (preview metafiles, RPXM_PAINTPAGE) is drawn in
// pixels at the preview zoom; printers work in MM_HIENGLISH with every y negated;
// in export mode the texts go to the page writer of the text and RTF output instead.
#include <algorithm>
#include <cstring>

#include "platform/ctrllib/ctrllib.h"
#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/run/rpx_export.h"
#include "report/run/rpx_run_resource.h"
#include "report/run/rpx_run_state.h"

namespace {

// Page coordinates (thousandths of an inch from the paper's top left) to the device.
struct Mapper {
  ReportInstance* inst;
  int kind;
  // The display conversion takes SHORTs, so x and y are first limited to 32000 either way; the
  // zoom is then applied to the pixels. Other kinds keep thousandths of an inch and negate y:
  // (1000, 2500) becomes (1000, -2500).
  POINT At(LONG x, LONG y) const {
    if (kind == 1) {
      SHORT p[2] = {RpxInchesToPixels(static_cast<SHORT>(std::clamp<LONG>(x, -32000, 32000)), FALSE),
                    RpxInchesToPixels(static_cast<SHORT>(std::clamp<LONG>(y, -32000, 32000)), TRUE)};
      if (inst->zoomOn) RpxScaleByZoom(inst, p);
      return POINT{p[0], p[1]};
    }
    return POINT{static_cast<SHORT>(std::clamp<LONG>(x, -32767, 32767)), static_cast<SHORT>(std::clamp<LONG>(-y, -32767, 32767))};
  }
  // Off the display top comes out larger than bottom, since y is negated: t = 100 and b = 300 give
  // -100 and -300. Callers that need the smaller value in top swap the two.
  RECT Rect(LONG l, LONG t, LONG r, LONG b) const {
    POINT a = At(l, t), c = At(r, b);
    return RECT{a.x, a.y, c.x, c.y};
  }
};

void Segment(HDC dc, const Mapper& m, LONG x0, LONG y0, LONG x1, LONG y1) {
  POINT a = m.At(x0, y0), b = m.At(x1, y1);
  MoveTo(dc, a.x, a.y);
  LineTo(dc, b.x, b.y);
}

void Fill(HDC dc, const Mapper& m, LONG l, LONG t, LONG r, LONG b, DWORD color) {
  RECT rc = m.Rect(l, t, r, b);
  if (m.kind != 1) std::swap(rc.top, rc.bottom);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// Borders of a rectangle by side (left, top, right, bottom): 0 none, 1 single,
// 2 double (an inner line 2u inside the outer one).
void Borders(HDC dc, const Mapper& m, LONG l, LONG t, LONG r, LONG b, const WORD* sides, bool top, bool bottom) {
  // The bottom line is pulled inside the rectangle: with u = 10 and b = 500 it lies at 490, and
  // the inner line of a double border at 470.
  LONG u = RpxBorderUnit();
  auto draw = [&](int side, LONG inset) {
    switch (side) {
      case 0: Segment(dc, m, l + inset, t, l + inset, b - u); break;
      case 1: Segment(dc, m, l, t + inset, r, t + inset); break;
      case 2: Segment(dc, m, r - inset, t, r - inset, b - u); break;
      case 3: Segment(dc, m, l, b - u - inset, r, b - u - inset); break;
    }
  };
  for (int side = 0; side < 4; ++side) {
    // The low byte holds the kind, and a kind other than 0 and 2 gets the single line. Top and
    // bottom are left out where the caller says that the slice cuts the frame.
    WORD kind = sides[side] & 0xFF;
    if (!kind || (side == 1 && !top) || (side == 3 && !bottom)) continue;
    draw(side, 0);
    if (kind == 2) draw(side, 2 * u);
  }
}

// The caller owns the pen and must select the old one back before deleting it. The minimum of 1
// keeps a unit of 1 from being halved to width 0.
HPEN BorderPen(int kind, DWORD color) {
  // Printers get lines of half the border unit, the display one pixel.
  return CreatePen(PS_SOLID, kind == 1 ? 1 : std::max(1, RpxBorderUnit() / 2), color & 0xFFFFFF);
}

// Ties block coordinates to the page for one slice: page y is dy plus block y. With a top margin
// of 500, a placement at y = 2000 and a slice from 300, dy is 2200, so block y 300 lands at page y
// 2500.
struct SliceGeometry {
  LONG x0;  // page x of the block's left edge
  LONG dy;  // page y of block y = 0
  LONG from, to;
  LONG width;  // of the band
};

// Hands one text piece to one of three takers: the export sink, the collected grid of a character
// printer, or the device. The first two get the area and the alignment and place the text
// themselves; the device path measures it here.
void DrawText(ReportInstance* inst, HDC dc, const Mapper& m, const SliceGeometry& g, FieldBody* f,
              const RpxFieldInstance& fi, const RpxColumnText& col, const RpxTextPiece& p) {
  LONG lw = RpxBorderWidth(f->borders[0]), rw = RpxBorderWidth(f->borders[2]);
  LONG x = g.x0 + p.x + lw + (f->borders[0] ? RpxBorderUnit() : 0);
  LONG width = std::max<LONG>(0, p.width - lw - rw);
  LONG baseline = g.dy + p.y + fi.ascent;
  const char* text = col.text.data() + p.offset;
  int n = p.bytes;
  WORD align = col.align;
  RpxRun* run = inst->run;
  if (run->exportSink) {
    run->exportSink->Text(x, baseline, width, align, text, n, f->measureFont, f->textColor, fi.fieldId,
                          (p.flags & RPXPIECE_FIRST) != 0, (p.flags & RPXPIECE_LAST) != 0);
    return;
  }
  if (n <= 0) return;
  // The first text collected decides the font that sizes the whole grid. The characters are
  // copied, as the grid is laid out after the last slice of the page.
  if (run->gridTexts) {
    if (run->gridTexts->empty()) run->gridFont = f->measureFont;
    run->gridTexts->push_back(GridText{x, baseline, width, align, std::string(text, static_cast<size_t>(n))});
    return;
  }
  // With x = 1000, width = 600 and a text 200 wide, centring starts at 1200 and right alignment at
  // 1400. Without a measuring font the text width counts as 0.
  LONG textWidth = f->measureFont ? RpxMeasureText(f->measureFont, text, n, nullptr) : 0;
  LONG at = x;
  if (align == 1) at = x + (width - textWidth) / 2;
  if (align == 2) at = x + width - textWidth;
  POINT pt = m.At(at, baseline);
  HFONT font = m.kind == 1 ? f->outputFontHandle : f->measureFontHandle;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  SetTextColor(dc, f->textColor & 0xFFFFFF);
  // A colour with its top bit set is negative as a LONG and means no background.
  if (static_cast<LONG>(f->backColor) < 0) {
    SetBkMode(dc, TRANSPARENT);
  } else {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, f->backColor);
  }
  TextOut(dc, pt.x, pt.y, text, n);
  if (old) SelectObject(dc, old);
}

// Paints from back to front: boxes and pictures, then for each line its background and borders,
// and for each field piece its background, text and borders. In another order a fill would cover
// what belongs on top of it.
void DrawSlice(ReportInstance* inst, HDC dc, const Mapper& m, const RpxPlacement& pl) {
  const RpxBlockInstance& bi = *pl.block;
  RpxRun* run = inst->run;
  bool band = bi.level <= RPXLEVEL_LASTGROUP && inst->columns > 1;
  // Column 1 adds nothing; with a width of 2000 and a gap of 250, column 3 starts 4500 further
  // right. Blocks above RPXLEVEL_LASTGROUP get no column offset.
  LONG column = band ? (inst->columnWidth + inst->columnGap) * (pl.column - 1) : 0;
  SliceGeometry g{inst->left + column, inst->top + pl.y - pl.from, pl.from, pl.to, RpxBandWidth(inst, bi.level)};
  // Boxes and pictures of the block.
  if (run->exportSink) {
    for (WORD id : bi.graphics) {
      auto* item = RpxRecord<GraphicItem>(inst, id, RPXK_GRAPHIC);
      if (!item) continue;
      LONG top = item->placed.y, bottom = item->placed.y + item->placed.height;
      if (bottom <= g.from || top >= g.to) continue;
      LONG left = g.x0 + item->placed.x;
      run->exportSink->GraphicFrame(left, g.dy + std::max(top, g.from), left + item->placed.width,
                                    g.dy + std::min(bottom, g.to), item->borderStyle, top >= g.from, bottom <= g.to);
    }
    for (const RpxPictureEntry& e : bi.pictures) {
      auto* pic = RpxRecord<RpxPicturePrefix>(inst, e.itemId, RPXK_PICTURE);
      if (!pic || !e.object) continue;
      LONG top = pic->placed.y, bottom = pic->placed.y + pic->placed.height;
      if (bottom <= g.from || top >= g.to) continue;
      LONG left = g.x0 + pic->placed.x;
      // Unlike a frame, a picture passes its whole rectangle and reports what falls outside the
      // slice. For a picture from 100 to 900 in a slice from 300 to 700, both crops are 200.
      run->exportSink->Picture(e.object, left, g.dy + top, left + pic->placed.width, g.dy + bottom,
                               std::max<LONG>(0, g.from - top), std::max<LONG>(0, bottom - g.to));
    }
  } else {
    for (WORD id : bi.graphics) {
      auto* item = RpxRecord<GraphicItem>(inst, id, RPXK_GRAPHIC);
      if (!item) continue;
      LONG top = item->placed.y, bottom = item->placed.y + item->placed.height;
      if (bottom <= g.from || top >= g.to) continue;
      RECT frame = m.Rect(g.x0 + item->placed.x, g.dy + top, g.x0 + item->placed.x + item->placed.width, g.dy + bottom);
      if (m.kind != 1) std::swap(frame.top, frame.bottom);
      WORD picture;
      std::memcpy(&picture, item->slot, sizeof picture);
      int unit = m.kind == 1 ? 1 : RpxBorderUnit();
      SaveDC(dc);
      CtrlDrawPicture(dc, &frame, item->borderStyle, unit, item->type == RPXGRAPHIC_PICTURE ? picture : 0,
                      item->placement, item->hScale, item->vScale);
      RestoreDC(dc, -1);
    }
  }
  // Embedded pictures, clipped to the slice.
  if (!run->exportSink && dc) {
    for (const RpxPictureEntry& e : bi.pictures) {
      auto* pic = RpxRecord<RpxPicturePrefix>(inst, e.itemId, RPXK_PICTURE);
      if (!pic) continue;
      LONG top = pic->placed.y, bottom = pic->placed.y + pic->placed.height;
      if (bottom <= g.from || top >= g.to) continue;
      RECT frame = m.Rect(g.x0 + pic->placed.x, g.dy + top, g.x0 + pic->placed.x + pic->placed.width, g.dy + bottom);
      RECT clip = m.Rect(g.x0, g.dy + g.from, g.x0 + g.width, g.dy + g.to);
      SaveDC(dc);
      // The clip is the slice while the frame stays the full picture, so a picture split over two
      // slices keeps its scale. Negated y reverses top and bottom off the display, hence the min
      // and max.
      IntersectClipRect(dc, std::min(clip.left, clip.right), std::min(clip.top, clip.bottom),
                        std::max(clip.left, clip.right), std::max(clip.top, clip.bottom));
      OBXMDRAWOBJECT(e.object, dc, &frame, 0, 0, 0);
      RestoreDC(dc, -1);
    }
  }
  for (const RpxLineInstance& li : bi.lines) {
    if (li.height == 0) continue;
    // Leaving the loop here relies on the lines being stored by ascending y.
    if (li.y >= g.to) break;
    if (li.y + li.height <= g.from) continue;
    auto* line = RpxRecord<BlockLine>(inst, li.lineId, RPXK_LINE);
    if (!line) continue;
    LONG top = std::max(li.y, g.from), bottom = std::min(li.y + li.height, g.to);
    LONG left = g.x0, right = g.x0 + g.width;
    if (!run->exportSink && (li.flags & RPXLI_BACKGROUND) && static_cast<LONG>(line->backColor) >= 0)
      Fill(dc, m, left, g.dy + top, right, g.dy + bottom, line->backColor);
    bool bordered = line->borders[0] || line->borders[1] || line->borders[2] || (line->borders[3] & 0xFF);
    if (run->exportSink && bordered)
      run->exportSink->BandFrame(left, g.dy + top, right, g.dy + bottom, line->borders, li.y >= g.from,
                                 li.y + li.height <= g.to);
    if (!run->exportSink && bordered) {
      HPEN pen = BorderPen(m.kind, line->frameColor);
      HGDIOBJ old = SelectObject(dc, pen);
      Borders(dc, m, left, g.dy + top, right, g.dy + bottom, line->borders, li.y >= g.from,
              li.y + li.height <= g.to);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    for (size_t i = li.firstField; i < li.firstField + li.fieldCount; ++i) {
      const RpxFieldInstance& fi = bi.fields[i];
      FieldBody* f = RpxField(inst, fi.fieldId);
      if (!f) continue;
      for (const RpxColumnText& col : fi.columns) {
        for (size_t k = 0; k < col.pieces.size(); ++k) {
          const RpxTextPiece& p = col.pieces[k];
          LONG pb = fi.PieceBottom(p);
          // A piece belongs to the slice that holds its bottom edge, the end of the slice
          // included. With slices 0 to 500 and 500 to 900, a piece ending at 500 is drawn in the
          // first and not repeated in the second.
          if (pb <= g.from || pb > g.to) continue;
          if (!run->exportSink && static_cast<LONG>(f->backColor) >= 0)
            Fill(dc, m, g.x0 + p.x, g.dy + p.y, g.x0 + p.x + p.width + RpxBorderUnit(), g.dy + pb, f->backColor);
          DrawText(inst, dc, m, g, f, fi, col, p);
          if (!run->exportSink && (f->borders[0] || f->borders[1] || f->borders[2] || f->borders[3])) {
            HPEN pen = BorderPen(m.kind, f->frameColor);
            HGDIOBJ old = SelectObject(dc, pen);
            // The pieces share one frame: the first starts at the field's top, the last reaches
            // down to the full frame height, and those between use their own edges and have no top
            // or bottom line.
            LONG t = k == 0 ? fi.top : p.y;
            LONG b = k + 1 == col.pieces.size() ? fi.top + fi.frameHeight : pb;
            Borders(dc, m, g.x0 + p.x, g.dy + t, g.x0 + p.x + p.width, g.dy + b, f->borders, k == 0,
                    k + 1 == col.pieces.size());
            SelectObject(dc, old);
            DeleteObject(pen);
          }
        }
      }
    }
  }
}

// A character-stream printer gets the page as rows of character cells, sized by the
// page's first text's font: no text lands between two cells or two lines.
void PrintGrid(ReportInstance* inst, HDC dc, const Mapper& m, const std::vector<GridText>& texts, WORD font) {
  TEXTMETRIC tm{};
  // Fallback without usable metrics: in thousandths of an inch, 100 makes ten characters to the
  // inch and 166 about six lines.
  LONG cell = 100, line = 166, ascent = 0;
  if (font && RpxGetMeasureTextMetrics(font, &tm) && tm.tmMaxCharWidth > 0 && tm.tmHeight > 0) {
    cell = tm.tmMaxCharWidth;
    line = tm.tmHeight;
    ascent = tm.tmAscent;
  }
  std::vector<std::string> rows = RpxCharacterGrid(texts, inst->pageWidth, inst->pageHeight, cell, line);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  SetBkMode(dc, TRANSPARENT);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].empty()) continue;
    POINT pt = m.At(0, ascent + static_cast<LONG>(r) * line);
    TextOut(dc, pt.x, pt.y, rows[r].data(), static_cast<int>(rows[r].size()));
  }
}

}  // namespace

// Answers the kind that Mapper and RpxDrawPage go by: 1 is a raster display, 2 a raster printer, 4
// a character-stream device. Export counts as 2 whatever dc is; otherwise a null dc gives -1.
int RpxDeviceKind(ReportInstance* inst, HDC dc) {
  if (inst->run && inst->run->exportSink) return 2;
  if (!dc) return -1;
  int t = GetDeviceCaps(dc, TECHNOLOGY);
  return t == 11 ? 2 : t;
}

void RpxDrawPage(ReportInstance* inst, HDC dc, int kind, const RpxPage& page) {
  RpxRun* run = inst->run;
  // A page that is only formatted leaves before BeginPage, so the writers hear nothing of it here;
  // ExportPages reports it through SkippedPage.
  if (run->formatOnly) return;
  if (run->exportSink) run->exportSink->BeginPage(page.number);
  Mapper m{inst, kind};
  std::vector<GridText> grid;
  // The pointer leads to a local vector, so it is cleared again once the slices are drawn. Left
  // set, it would dangle after the return and later texts would be collected instead of drawn.
  if (kind == 4 && dc && !run->exportSink) run->gridTexts = &grid;
  if (dc) SaveDC(dc);
  for (const RpxPlacement& pl : page.items)
    if (pl.block && pl.block->blockId) DrawSlice(inst, dc, m, pl);
  run->gridTexts = nullptr;
  if (!grid.empty()) PrintGrid(inst, dc, m, grid, run->gridFont);
  if (dc) RestoreDC(dc, -1);
  if (run->exportSink) run->exportSink->EndPage();
}

// Plays the preview page's metafile, then outlines the paper and the margins over it when asked.
// Without a page it shows a message and answers 0.
LRESULT RpxPaintPage(ReportInstance* inst, HDC dc, const BYTE* flags) {
  if (!dc) return 0;
  RpxRun* run = inst->run;
  if (!inst->runActive || !run || !run->currentPage) {
    char text[64] = {};
    LoadString(RpxEngineModule(), run ? IDS_RPX_NOPAGE : IDS_RPX_NOTOPEN, text, sizeof text);
    TextOut(dc, 10, 10, text, lstrlen(text));
    return 0;
  }
  int mode = SetBkMode(dc, TRANSPARENT);
  PlayMetaFile(dc, run->currentPage);
  Mapper m{inst, 1};
  // The null brush makes Rectangle draw outlines only, so the page already played stays visible.
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  WORD frame, margins;
  std::memcpy(&frame, flags, 2);
  std::memcpy(&margins, flags + 2, 2);
  if (frame) {
    RECT r = m.Rect(0, 0, inst->pageWidth, inst->pageHeight);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  if (margins) {
    RECT r = m.Rect(inst->left, inst->top, inst->pageWidth - inst->right, inst->pageHeight - inst->bottom);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  SelectObject(dc, brush);
  SetBkMode(dc, mode);
  return 1;
}

namespace {
// The record of RPXM_DRAWFIELDTEXT.
struct FieldTextRecord {
  WORD dc;
  WORD field;
  WORD length;
  LPCSTR text;
};
}  // namespace

// Per-character advances (pixels) that spread a text drawn on the display over the
// width it has on the report's output device.
LRESULT RpxDrawFieldText(ReportInstance* inst, void* params) {
  auto* r = static_cast<const FieldTextRecord*>(params);
  if (!r || !r->text || RpxIsDoubleByte()) return 0;
  FieldBody* f = RpxField(inst, r->field);
  if (!f || !f->measureFont) return 0;
  int n = r->length;
  // One SHORT for each character and at least one, so that out[0] exists for an empty text too. On
  // success the block stays locked, because its address is the result.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(2 * (n > 0 ? n : 1)));
  auto* out = block ? static_cast<SHORT*>(GlobalLock(block)) : nullptr;
  if (!out) {
    if (block) GlobalFree(block);
    return 0;
  }
  LONG device = RpxMeasureText(f->measureFont, r->text, n, nullptr);
  LONG target = RpxInchesToPixels(static_cast<SHORT>(std::clamp<LONG>(device, 0, 32000)), FALSE);
  if (n <= 1) {
    out[0] = static_cast<SHORT>(target);
    return reinterpret_cast<LRESULT>(out);
  }
  HDC dc = WordToHandle<HDC>(r->dc);
  if (!dc) dc = RpxGetDisplayDC();
  LONG shown = LOWORD(GetTextExtent(dc, r->text, n));
  LONG extra = (target - shown) * 100;  // hundredths of a pixel
  LONG step = extra / (n - 1);
  LONG given = 0;
  // Spreads the difference over n - 1 characters in whole pixels, from a running total so that
  // rounding does not pile up. For target = 107, shown = 100 and n = 4, step is 233: the first two
  // characters get 2 pixels more, the third takes the remaining 3, the last none. A negative
  // difference narrows the advances.
  for (int i = 0; i < n; ++i) {
    LONG width = LOWORD(GetTextExtent(dc, r->text + i, 1));
    LONG share = 0;
    if (i < n - 1) {
      LONG want = (i + 1 == n - 1) ? extra : step * (i + 1);
      share = (i + 1 == n - 1) ? (want - given + (want - given >= 0 ? 50 : -50)) / 100 * 100 : (want / 100 * 100) - given;
      given += share;
    }
    out[i] = static_cast<SHORT>(width + share / 100);
  }
  return reinterpret_cast<LRESULT>(out);
}
