// Item geometry for the designer: which line, field or break group lies under a
// point, the position and size of single items, and moving a selection by an
// offset, possibly into other lines.
//
// Design-view coordinates: every line of a block is drawn followed by a gap of one
// border unit, so a line with running sum S of (height + unit) over itself and the
// lines above it spans S - height - unit up to S. A field's rectangle is relative to
// its line; the hit tests move it to the line's place in the block.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/devices/rpx_devices.h"

namespace {

// The half flags go in the high word of a hit result, beside the id in the low word. A point in
// the upper left quarter has both.
constexpr WORD kLeftHalf = 0x4000;
constexpr WORD kTopHalf = 0x8000;

BlockLine* Line(ReportInstance* inst, WORD id) { return RpxRecord<BlockLine>(inst, id, RPXK_LINE); }

// Left and top belong to the rectangle, right and bottom do not, so adjoining rectangles never
// share a point and an empty one contains none.
bool In(LONG x, LONG y, LONG left, LONG top, LONG right, LONG bottom) {
  return left <= x && x < right && top <= y && y < bottom;
}

// Halves are rounded down: for left 0 and right 101, x 49 is in the left half and x 50 is not. A
// point outside the rectangle gets no flag.
WORD HalfFlags(LONG x, LONG y, LONG left, LONG top, LONG right, LONG bottom) {
  WORD flags = 0;
  if (In(x, y, left, top, left + (right - left) / 2, bottom)) flags |= kLeftHalf;
  if (In(x, y, left, top, right, top + (bottom - top) / 2)) flags |= kTopHalf;
  return flags;
}

// A line of 0 means that nothing was hit.
struct LineHit {
  WORD line = 0;
  WORD flags = 0;
  LONG top = 0;  // of the line in the design view
};

// Only y chooses the line; x merely affects the flags. With a unit of 10 and heights of 200 and
// 300, the lines span 0 to 210 and 210 to 520, so y 209 hits the first and y 210 the second. A y
// above the block hits the first line, without flags.
LineHit LineAtPoint(ReportInstance* inst, ReportBlock* b, POINT pt, bool pixels) {
  LONG unit = RpxBorderUnit();
  LONG sum = 0;
  for (WORD at = b->firstLine; at;) {
    BlockLine* line = Line(inst, at);
    if (!line) break;
    if (pixels) {
      // In pixels the bottom row belongs to the line, and top is worked back from it through the
      // line's pixel height.
      LONG bottom = RpxInchesToPixels(static_cast<SHORT>(line->top + line->height), TRUE);
      LONG y = pt.y;
      // The last line also takes the one pixel row below it.
      if (!line->next && y == bottom + 1) y = bottom;
      if (y <= bottom) {
        LONG top = bottom - line->heightPixels - 1;
        return {at, HalfFlags(pt.x, y, 0, top, b->widthPixels, bottom), top};
      }
    } else {
      sum += line->height + unit;
      if (pt.y < sum) {
        LONG top = sum - line->height - unit;
        return {at, HalfFlags(pt.x, pt.y, 0, top, b->width, sum), top};
      }
    }
    at = line->next;
  }
  return {};
}

// (field, half flags) under a design-view point; 0 when no field is there.
DWORD FieldAtPoint(ReportInstance* inst, ReportBlock* b, POINT pt, LineHit* hit) {
  *hit = LineAtPoint(inst, b, pt, false);
  BlockLine* line = Line(inst, hit->line);
  for (WORD at = line ? line->firstField : 0; at;) {
    FieldBody* f = RpxField(inst, at);
    if (!f) break;
    // Both edges count, so where two fields touch, the one earlier in the line's list wins. The
    // height is not tested: a point in the line but above or below the field still finds it, only
    // without half flags.
    if (f->left <= pt.x && pt.x <= f->right)
      return MAKELONG(at, HalfFlags(pt.x, pt.y, f->left, hit->top + f->top, f->right, hit->top + f->bottom));
    at = f->next;
  }
  return 0;
}

// An x of -1 marks a field as chained to the one before it in the line.
bool NextChained(ReportInstance* inst, const FieldBody* f) {
  FieldBody* next = RpxField(inst, f->next);
  return next && next->x == -1;
}

// Fields link only forward, so the predecessor is asked for by message; 0 means there is none.
WORD PrevField(ReportInstance* inst, WORD fieldId) { return static_cast<WORD>(RpxSendSelf(inst, RPXM_GETPREVFIELD, fieldId, 0)); }

// Reports nothing if the field or its line is not found.
void FieldChanged(ReportInstance* inst, WORD fieldId, DWORD e) {
  FieldBody* f = RpxField(inst, fieldId);
  BlockLine* line = f ? Line(inst, f->line) : nullptr;
  if (line) RpxNotifyClients(inst, fieldId, RPXN_CHANGED, RPXK_FIELD, MAKELONG(line->block, f->line), e);
}

// After a field's own change: every field of the line when the next one is chained to it.
void LineOrField(ReportInstance* inst, WORD fieldId, bool nextChained, DWORD e) {
  FieldBody* f = RpxField(inst, fieldId);
  if (!f) return;
  if (!nextChained) {
    FieldChanged(inst, fieldId, e);
    return;
  }
  BlockLine* line = Line(inst, f->line);
  for (WORD at = line ? line->firstField : 0; at;) {
    FieldBody* g = RpxField(inst, at);
    if (!g) break;
    // The next id is read before the notification, so the walk does not depend on what a client
    // does to this field.
    WORD next = g->next;
    FieldChanged(inst, at, e);
    at = next;
  }
}

// An x of -1 chains the field to its predecessor. When that state switches either way, a
// predecessor with width -1 is reported as well. Clients are told after the layout, so they read
// the new positions.
LRESULT SetFieldX(ReportInstance* inst, FieldBody* f, SHORT x) {
  bool nextChained = NextChained(inst, f);
  SHORT old = f->x;
  f->x = x;
  RpxLayoutLine(inst, f->line);
  if ((old == -1) != (x == -1)) {
    FieldBody* prev = RpxField(inst, PrevField(inst, f->id));
    if (prev && prev->width == -1) FieldChanged(inst, prev->id, 100);
  }
  LineOrField(inst, f->id, nextChained, 4);
  return 1;
}

LRESULT SetFieldWidth(ReportInstance* inst, FieldBody* f, SHORT width) {
  bool nextChained = NextChained(inst, f);
  f->width = width;
  DWORD mask = 64;
  // Setting width -1 on such a field also resets its alignment, and the mask reports both: 64 for
  // the width plus 1 makes 65.
  if ((f->wrap == 0 || (f->flags & RPXFIELDF_BACKGROUNDTEXT)) && width == -1) {
    f->align = 0;
    mask = 65;
  }
  RpxLayoutLine(inst, f->line);
  // With a chained follower the whole line is reported with 4 first; the field itself is then
  // reported again with its own mask.
  if (nextChained) LineOrField(inst, f->id, true, 4);
  FieldChanged(inst, f->id, mask);
  return 1;
}

LRESULT SetFieldXWidth(ReportInstance* inst, FieldBody* f, SHORT x, SHORT width) {
  bool nextChained = NextChained(inst, f);
  f->x = x;
  f->width = width;
  RpxLayoutLine(inst, f->line);
  if (nextChained) LineOrField(inst, f->id, true, 4);
  // 68 joins the 4 reported for a new x and the 64 for a new width.
  FieldChanged(inst, f->id, 68);
  return 1;
}

// Graphic items keep their place as given; pictures are placed by their own rules.
LRESULT SetPlaced(ReportInstance* inst, WORD id, UINT message, LPARAM lParam) {
  // The words are signed. Messages with one value use the low word; the paired ones carry the
  // position low and the size high.
  SHORT lo = static_cast<SHORT>(LOWORD(lParam)), hi = static_cast<SHORT>(HIWORD(lParam));
  // Pictures are tried before graphics. Single values are passed twice, so both arguments are
  // defined.
  if (RpxRecord<RpxPlacedItem>(inst, id, RPXK_PICTURE)) {
    switch (message) {
      case RPXM_SETOBJECTX:
      case RPXM_SETOBJECTWIDTH:
        return RpxSetPictureHorizontal(inst, message, id, lo, lo);
      case RPXM_SETOBJECTXWIDTH:
        return RpxSetPictureHorizontal(inst, message, id, lo, hi);
      case RPXM_SETOBJECTY:
      case RPXM_SETOBJECTHEIGHT:
        return RpxSetPictureVertical(inst, message, id, lo, lo);
      // Only RPXM_SETOBJECTYHEIGHT gets here and to the default below, because RpxGeometryMessage
      // forwards just the six setters.
      default:
        return RpxSetPictureVertical(inst, message, id, lo, hi);
    }
  }
  auto* item = RpxRecord<RpxPlacedItem>(inst, id, RPXK_GRAPHIC);
  if (!item) return 0;
  switch (message) {
    case RPXM_SETOBJECTX: item->x = lo; break;
    case RPXM_SETOBJECTWIDTH: item->width = lo; break;
    case RPXM_SETOBJECTXWIDTH: item->x = lo; item->width = hi; break;
    case RPXM_SETOBJECTY: item->y = lo; break;
    case RPXM_SETOBJECTHEIGHT: item->height = lo; break;
    default: item->y = lo; item->height = hi; break;
  }
  RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_GRAPHIC, item->owner, 0);
  return 1;
}

// The id is tried as a field first and as a placed item otherwise.
LRESULT Position(ReportInstance* inst, UINT message, WORD id, LPARAM lParam) {
  FieldBody* f = RpxField(inst, id);
  if (!f) return SetPlaced(inst, id, message, lParam);
  SHORT lo = static_cast<SHORT>(LOWORD(lParam)), hi = static_cast<SHORT>(HIWORD(lParam));
  switch (message) {
    case RPXM_SETOBJECTX:
      return SetFieldX(inst, f, lo);
    case RPXM_SETOBJECTWIDTH:
      return SetFieldWidth(inst, f, lo);
    case RPXM_SETOBJECTXWIDTH:
      return SetFieldXWidth(inst, f, lo, hi);
  }
  return 0;  // fields have no y or height of their own
}

// A snapshot of one selected item, taken before anything moves, since moving fields relinks the
// lines. For a field, parent is the line it started in and target the line it should end in.
struct MoveEntry {
  WORD id;
  WORD kind;
  WORD parent;
  WORD next;
  WORD chained;
  WORD nextChained;
  WORD target;
};

// An id of 0 never counts as listed: next is 0 at the end of a line, and entries for unknown ids
// hold 0 too.
bool Listed(const std::vector<MoveEntry>& entries, WORD id) {
  return id && std::any_of(entries.begin(), entries.end(), [&](const MoveEntry& e) { return e.id == id; });
}

WORD TargetLine(ReportInstance* inst, FieldBody* f, SHORT dy) {
  BlockLine* line = Line(inst, f->line);
  auto* b = line ? RpxRecord<ReportBlock>(inst, line->block, RPXK_BLOCK) : nullptr;
  if (!b) return 0;
  LONG y = std::min<LONG>(static_cast<LONG>(b->linesHeight) - 1, line->top + line->height / 2 + dy) +
           (RpxLineNumber(inst, b->id, line->id) - 1) * RpxBorderUnit();
  return LineAtPoint(inst, b, POINT{0, static_cast<SHORT>(y)}, false).line;
}

// Takes over the list and frees it on each path, even for a zero offset. The work runs in stages:
// record all items, unchain followers that stay behind, move, then rejoin chained fields that
// changed lines.
LRESULT MoveObjects(ReportInstance* inst, HGLOBAL list, LPARAM offset) {
  if (!list) return 0;
  if (offset == 0) {
    GlobalFree(list);
    return 1;
  }
  auto* ids = static_cast<WORD*>(GlobalLock(list));
  if (!ids) {
    GlobalFree(list);
    return 0;
  }
  SHORT dx = static_cast<SHORT>(LOWORD(offset)), dy = static_cast<SHORT>(HIWORD(offset));
  std::vector<MoveEntry> entries;
  size_t bytes = GlobalSize(list);
  // The list ends at a zero id; the size test is the backstop, as GlobalSize may report more than
  // was asked for.
  for (size_t i = 0; (i + 1) * sizeof(WORD) <= bytes && ids[i]; ++i) {
    MoveEntry e{};
    WORD kind, sub;
    if (RpxLookupObject(inst, ids[i], nullptr, &kind, &sub, nullptr)) {
      e.id = ids[i];
      e.kind = kind;
      e.parent = sub;
      if (FieldBody* f = kind == RPXK_FIELD ? RpxField(inst, e.id) : nullptr) {
        e.next = f->next;
        e.chained = f->x == -1;
        e.nextChained = NextChained(inst, f);
        // All targets are found before the first move, so line heights changed by one move cannot
        // redirect the next.
        e.target = TargetLine(inst, f, dy);
      }
    }
    entries.push_back(e);
  }
  GlobalUnlock(list);
  GlobalFree(list);
  // A chained follower left behind keeps its place.
  for (const MoveEntry& e : entries)
    if (e.kind == RPXK_FIELD && e.nextChained && !Listed(entries, e.next))
      if (FieldBody* next = RpxField(inst, e.next)) next->x = next->left;
  for (const MoveEntry& e : entries) {
    if (e.kind == RPXK_GRAPHIC) {
      if (auto* item = RpxRecord<RpxPlacedItem>(inst, e.id, RPXK_GRAPHIC)) {
        // Graphics stop at 0: an x of 30 moved by -50 becomes 0, not -20.
        item->x = static_cast<SHORT>(std::max(0, item->x + dx));
        item->y = static_cast<SHORT>(std::max(0, item->y + dy));
        RpxNotifyClients(inst, e.id, RPXN_CHANGED, RPXK_GRAPHIC, item->owner, 0);
      }
      continue;
    }
    if (e.kind == RPXK_PICTURE) {
      // The vertical offset comes first in this call.
      RpxMovePicture(inst, e.id, dy, dx);
      continue;
    }
    if (e.kind != RPXK_FIELD) continue;
    FieldBody* f = RpxField(inst, e.id);
    if (!f || !e.target) continue;
    // A chained field staying in its line follows its predecessor through the layout. Moving it
    // here as well would break the chain, since the lines below give it an x of its own.
    if (e.chained && e.target == e.parent && Listed(entries, PrevField(inst, e.id))) continue;
    // Starts from the laid-out left edge, because x may be -1 and then holds no position.
    f->left = static_cast<SHORT>(f->left + dx);
    f->x = f->left;
    if (e.target == f->line) {
      bool nextChained = NextChained(inst, f);
      RpxLayoutLine(inst, f->line);
      LineOrField(inst, e.id, nextChained, 68);
    } else {
      RpxMoveFieldToLine(inst, e.id, e.target);
    }
  }
  // Runs after all moves, so both fields are already in place. They shared the old line and the
  // offset, hence they have the same target line.
  for (const MoveEntry& e : entries) {
    if (e.kind != RPXK_FIELD || !e.chained || e.target == e.parent) continue;
    // The predecessor it had in its old line, if that moved too.
    WORD before = 0;
    for (const MoveEntry& other : entries)
      if (other.kind == RPXK_FIELD && other.next == e.id) before = other.id;
    if (before) RpxSendSelf(inst, RPXM_MOVEFIELD, 0, MAKELONG(before, e.id));
  }
  return 1;
}

}  // namespace

// Unlinks the field, lays out the old line, puts the field at the head of the target's list and
// lays that line out. It does nothing if either line is missing. The two lines must differ, which
// MoveObjects checks before calling.
void RpxMoveFieldToLine(ReportInstance* inst, WORD fieldId, WORD targetId) {
  FieldBody* f = RpxField(inst, fieldId);
  BlockLine* old = f ? Line(inst, f->line) : nullptr;
  BlockLine* target = Line(inst, targetId);
  if (!old || !target) return;
  // Ids and heights are copied now, to tell after both layouts which line heights changed.
  WORD oldId = old->id, oldHeight = old->height, targetHeight = target->height;
  // Must be asked while the field is still linked in its old line.
  WORD prev = PrevField(inst, fieldId);
  FieldBody* next = RpxField(inst, f->next);
  // A chained follower takes over the x of the departing field and so keeps a position of its own.
  // If the departing field was chained too, the follower stays at -1 and joins the field before.
  if (f->x != -1 && next && next->x == -1) next->x = f->x;
  if (prev)
    RpxField(inst, prev)->next = f->next;
  else
    old->firstField = f->next;
  if (old->fieldCount) --old->fieldCount;
  // A line without fields falls back to the report's line height plus its border widths.
  if (!old->fieldCount)
    old->height = static_cast<WORD>(inst->lineHeight + RpxBorderWidth(old->borders[1]) +
                                    RpxBorderWidth(old->borders[3] & 0xFF));
  RpxLayoutLine(inst, oldId);
  f->line = targetId;
  f->next = target->firstField;
  target->firstField = fieldId;
  ++target->fieldCount;
  RpxLayoutLine(inst, targetId);
  FieldChanged(inst, fieldId, 68);
  // Heights are reported last, when both lines are consistent, and only where they changed.
  if (Line(inst, oldId)->height != oldHeight) RpxNotifyLineHeight(inst, oldId);
  if (Line(inst, targetId)->height != targetHeight) RpxNotifyLineHeight(inst, targetId);
}

LRESULT RpxGeometryMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_LINEATPOINT:
    case RPXM_LINEATPOINT2:
    case RPXM_FIELDATPOINT:
    case RPXM_OBJECTATPOINT: {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      auto* pt = reinterpret_cast<const POINT*>(lParam);
      if (!b || !pt) return 0;
      if (message == RPXM_LINEATPOINT || message == RPXM_LINEATPOINT2) {
        LineHit hit = LineAtPoint(inst, b, *pt, message == RPXM_LINEATPOINT2);
        return hit.line ? MAKELONG(hit.line, hit.flags) : 0;
      }
      LineHit hit;
      DWORD field = FieldAtPoint(inst, b, *pt, &hit);
      // RPXM_FIELDATPOINT stops here, even with 0. RPXM_OBJECTATPOINT goes on to the line, given
      // without half flags, and then to the level of a group block.
      if (message == RPXM_FIELDATPOINT || field) return static_cast<LRESULT>(field);
      if (hit.line) return hit.line;
      return b->levelNumber >= RPXLEVEL_FIRSTGROUP && b->levelNumber <= RPXLEVEL_LASTGROUP ? b->levelId : 0;
    }
    case RPXM_SETOBJECTX:
    case RPXM_SETOBJECTWIDTH:
    case RPXM_SETOBJECTXWIDTH:
    case RPXM_SETOBJECTY:
    case RPXM_SETOBJECTHEIGHT:
    case RPXM_SETOBJECTYHEIGHT:
      return Position(inst, message, id, lParam);
    case RPXM_MOVEOBJECTS:
      // Here wParam is the memory handle of the id list, not an id.
      return MoveObjects(inst, reinterpret_cast<HGLOBAL>(wParam), lParam);
  }
  *handled = false;
  return 0;
}
