// Line layout: fields placed left to right (a chained field at the end of the one
// before it), automatic widths from the measured display text, one baseline per
// line, the line's height from its fields' fonts, borders and minimum height, and
// the lines of a block restacked. Lengths are thousandths of an inch; the
// measuring fonts of the output device give the metrics.
//
// Invariant after every layout: the tops of a block's lines are the running sums
// of the heights above them, and the block's line height is their total.
#include <cassert>
#include <cstring>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/devices/rpx_devices.h"

namespace {

// Computes field rectangles, line heights and block heights, and answers size questions from the
// stored results. RpxLayoutLine makes two passes: the first places fields horizontally and gathers
// their font and border extents, the second hangs the fields on the common baseline. It then
// restacks the block's lines and totals them, in that order, because the total asserts that the
// tops are right. The size and room queries do not lay out again, so a changed line must be laid
// out before they are asked.
constexpr LONG kMaxTextWidth = 30000;
// Half an inch, for an automatic field that has no text to measure.
constexpr LONG kEmptyFieldWidth = 500;

BlockLine* Line(ReportInstance* inst, WORD id) { return RpxRecord<BlockLine>(inst, id, RPXK_LINE); }

SHORT Pixels(LONG value) { return RpxInchesToPixels(static_cast<SHORT>(value), TRUE); }

// Can be negative when the margins exceed the page. A page of 8500 with margins of 1000 each gives
// 6500.
LONG BlockWidth(ReportInstance* inst) { return static_cast<LONG>(inst->pageWidth) - inst->left - inst->right; }

LONG TextWidth(ReportInstance* inst, FieldBody* f) {
  char text[512];
  int n = RpxExpressionDisplayText(inst, f, text, sizeof text);
  // -1 means no text, which gets the default width; 0 means there is text but no font to measure
  // it with.
  if (n <= 0) return -1;
  LONG w = f->measureFont ? RpxMeasureText(f->measureFont, text, n, nullptr) : 0;
  if (w > kMaxTextWidth) w = kMaxTextWidth;
  LONG block = BlockWidth(inst);
  // A text measuring 7200 in a block of 6500 is cut to 6500; a negative block width counts as 0.
  if (w > block) w = block < 0 ? 0 : block;
  return w;
}

}  // namespace

// Code 1 is one unit wide and code 2 three; other codes have no width. With a unit of 10 these are
// 10, 30 and 0.
LONG RpxBorderWidth(WORD code) {
  LONG w1 = RpxBorderUnit();
  return code == 1 ? w1 : code == 2 ? 3 * w1 : 0;
}

void RpxLayoutLine(ReportInstance* inst, WORD lineId) {
  BlockLine* line = Line(inst, lineId);
  if (!line) return;
  WORD n = 0;
  LONG cursor = 0, A = 0, D = 0, L = 0, B = 0, H = 0;
  for (WORD at = line->firstField; at;) {
    FieldBody* f = RpxField(inst, at);
    if (!f) break;
    f->position = ++n;
    // An x of -1 chains the field to the right edge of the one before, or to 0 at the start of the
    // line. After a field at 250 with width 1000, a chained one starts at 1250.
    f->left = static_cast<SHORT>(f->x == -1 ? cursor : f->x);
    f->top = 0;
    TEXTMETRIC tm{};
    // Without usable metrics the field counts with zero text height, leaving only its borders.
    if (!f->measureFont || !RpxGetMeasureTextMetrics(f->measureFont, &tm)) tm = TEXTMETRIC{};
    LONG a = tm.tmAscent, d = tm.tmDescent, e = tm.tmExternalLeading;
    f->ascent = static_cast<WORD>(a);
    f->descent = static_cast<WORD>(d);
    f->leading = static_cast<WORD>(e);
    LONG textWidth = TextWidth(inst, f);
    LONG lw = RpxBorderWidth(f->borders[0]), rw = RpxBorderWidth(f->borders[2]);
    LONG t = RpxBorderWidth(f->borders[1]), b = RpxBorderWidth(f->borders[3]);
    // A fixed width is taken as it is, borders included. An automatic one adds them: borders of 10
    // and 10 around a text of 800 give 820.
    LONG width = f->width != -1 ? f->width : textWidth < 0 ? kEmptyFieldWidth : lw + rw + textWidth;
    f->right = static_cast<SHORT>(f->left + width);
    f->textHeight = static_cast<WORD>(a + d + e);
    // As top is 0 for now, bottom holds the field's height until the second pass moves both.
    f->bottom = static_cast<SHORT>(f->textHeight + t + b);
    bool raised = false;
    if (A < a + e + t) {
      A = t + a;
      L = e;
      raised = true;
    }
    if (D + B < d + e + b) {
      D = d;
      B = b;
      raised = true;
    }
    // H only grows, so a later field cannot lower the line height already reached.
    if (raised && A + D + L + B > H) H = A + D + L + B;
    cursor = f->right;
    at = f->next;
  }
  line = Line(inst, lineId);
  LONG top = RpxBorderWidth(line->borders[1]);
  // Only the low byte of this entry is the bottom border code.
  LONG bottom = RpxBorderWidth(line->borders[3] & 0xFF);
  if (A != 0) {
    line->leading = static_cast<WORD>(L);
    line->descent = static_cast<WORD>(D);
  } else {
    line->leading = inst->lineHeight;
    line->descent = 0;
  }
  LONG baseline = A + L;
  // A line without fields, or with no measurable height, gets the report's default line height.
  if (H == 0) H = inst->lineHeight;
  LONG height = bottom + H + top;
  // Extra height goes above the text. One field with ascent 130, descent 40, leading 10 and line
  // borders of 10 gives height 200 and baseline 140. With a minimum of 300 the baseline becomes
  // 300 - 40 - 10 - 10 = 240, and the field's top moves from 20 to 120.
  if (height < line->minHeight) {
    height = line->minHeight;
    baseline = height - D - B - bottom - top;
  }
  line->baseline = static_cast<WORD>(baseline);
  line->height = static_cast<WORD>(height);
  line->heightPixels = static_cast<WORD>(Pixels(height));
  for (WORD at = line->firstField; at;) {
    FieldBody* f = RpxField(inst, at);
    if (!f) break;
    // Taken before top is overwritten, so the field keeps its height when moved.
    SHORT extent = static_cast<SHORT>(f->bottom - f->top);
    f->top = static_cast<SHORT>(baseline + top - f->ascent - RpxBorderWidth(f->borders[1]));
    f->bottom = static_cast<SHORT>(f->top + extent);
    at = f->next;
  }
  if (auto* b = RpxRecord<ReportBlock>(inst, line->block, RPXK_BLOCK)) {
    // Must precede RpxBlockHeight, which asserts each top against the sum of the heights above it.
    RpxStackLines(inst, b);
    RpxBlockHeight(inst, b);
  }
}

void RpxLayoutBlockLines(ReportInstance* inst, ReportBlock* block) {
  WORD blockId = block->id;
  for (WORD at = block->firstLine; at;) {
    BlockLine* line = Line(inst, at);
    if (!line) break;
    WORD next = line->next;
    RpxLayoutLine(inst, at);
    at = next;
  }
  // An empty block never reaches RpxLayoutLine, so this call is what sets its heights to 0.
  if (auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK)) RpxBlockHeight(inst, b);
}

// Heights of 200, 180 and 220 give tops of 0, 200 and 380.
void RpxStackLines(ReportInstance* inst, ReportBlock* block) {
  LONG top = 0;
  for (WORD at = block->firstLine; at;) {
    BlockLine* line = Line(inst, at);
    if (!line) break;
    line->top = static_cast<WORD>(top);
    top += line->height;
    at = line->next;
  }
}

void RpxBlockHeight(ReportInstance* inst, ReportBlock* block) {
  LONG sum = 0;
  for (WORD at = block->firstLine; at;) {
    BlockLine* line = Line(inst, at);
    if (!line) break;
    assert(line->top == sum);
    sum += line->height;
    at = line->next;
  }
  block->linesHeight = static_cast<WORD>(sum);
  // Converts the total once instead of adding the lines' pixel heights, which would add up their
  // rounding.
  block->heightPixels = static_cast<WORD>(Pixels(sum));
}

// Room is measured from the field's left edge, so it includes the field's own width. A field from
// 1000 to 1800 with the next one at 2500 has 1500.
LONG RpxRoomRight(ReportInstance* inst, WORD fieldId) {
  FieldBody* f = RpxField(inst, fieldId);
  if (!f) return 0;
  // A chained follower starts at this field's right edge, so there is no spare room beyond the
  // current width.
  if (FieldBody* next = RpxField(inst, f->next); next && next->x == -1) return f->width;
  BlockLine* line = Line(inst, f->line);
  auto* b = line ? RpxRecord<ReportBlock>(inst, line->block, RPXK_BLOCK) : nullptr;
  if (!b) return 0;
  LONG edge = -1;
  for (WORD at = line->firstField; at;) {
    FieldBody* other = RpxField(inst, at);
    if (!other) break;
    // Finds the nearest field starting at or beyond the right edge, whatever the chain order; -1
    // means none so far.
    if (at != fieldId && other->left >= f->right && (edge < 0 || other->left < edge)) edge = other->left;
    at = other->next;
  }
  // With no neighbour, levels up to the last group end at the column width and other blocks at
  // their own width.
  if (edge < 0) edge = b->levelNumber <= RPXLEVEL_LASTGROUP ? inst->columnWidth : b->width;
  return edge - f->left;
}

namespace {

// (width, height) of a block or line, in thousandths of an inch or in pixels.
LRESULT ObjectSize(ReportInstance* inst, WORD id, LPARAM lParam, bool pixels) {
  auto* out = reinterpret_cast<DWORD*>(lParam);
  if (!out || !id) return 0;
  if (auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK)) {
    if (!pixels) {
      *out = MAKELONG(b->width, b->linesHeight);
      return 1;
    }
    // Refreshes the stored pixel height from the last line's lower edge; a block without lines
    // keeps the stored value.
    if (WORD last = RpxLastLine(inst, id)) {
      BlockLine* line = Line(inst, last);
      b->heightPixels = static_cast<WORD>(Pixels(static_cast<LONG>(line->top) + line->height));
    }
    *out = MAKELONG(b->widthPixels, b->heightPixels);
    return 1;
  }
  BlockLine* line = Line(inst, id);
  auto* b = line ? RpxRecord<ReportBlock>(inst, line->block, RPXK_BLOCK) : nullptr;
  if (!b) return 0;
  if (!pixels) {
    *out = MAKELONG(b->width, line->height);
    return 1;
  }
  BlockLine* next = Line(inst, line->next);
  // The pixel height is the difference of the converted edges, so stacked lines meet without gaps.
  // If the edges convert to 19 and 36, the height is 17.
  LONG end = next ? next->top : static_cast<LONG>(line->top) + line->height;
  *out = MAKELONG(b->widthPixels, static_cast<WORD>(Pixels(end) - Pixels(line->top)));
  return 1;
}

}  // namespace

LRESULT RpxLayoutMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_GETOBJECTSIZE:
      return ObjectSize(inst, id, lParam, false);
    case RPXM_GETOBJECTPIXELS:
      return ObjectSize(inst, id, lParam, true);
    case RPXM_GETROOMRIGHT:
      // The id may name a field or a picture; fields are tried first.
      if (RpxField(inst, id)) return RpxRoomRight(inst, id);
      return RpxPictureRoomRight(inst, id);
  }
  *handled = false;
  return 0;
}
