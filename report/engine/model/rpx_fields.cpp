// Fields: the printed values of a line. A field is a header in the object heap
// (kind 64) and a body in the field heap; the bodies of a line form its chain.
// A field holds one reference to its logical font and one to its measuring font,
// one to each of its pens and its brush, and its expression (released when the
// field lets go of it and nothing else uses it).
//
// Chain invariant: a field whose x is -1 starts where the field before it ends; the
// first field of a chained run has its own x.
#include <cstring>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/devices/rpx_devices.h"

namespace {

// RGB() leaves the top byte of a colour zero, so this value cannot equal a colour made by it.
constexpr DWORD kNoColor = 0x80000000;

BlockLine* Line(ReportInstance* inst, WORD id) { return RpxRecord<BlockLine>(inst, id, RPXK_LINE); }

// The background text flag outweighs wrap: such a field counts as single-line even with wrap -1,
// which CreateField gives it outside the page level.
bool SingleLine(const FieldBody* f) { return f->wrap == 0 || (f->flags & RPXFIELDF_BACKGROUNDTEXT); }

WORD BlockOf(ReportInstance* inst, WORD lineId) {
  BlockLine* line = Line(inst, lineId);
  return line ? line->block : 0;
}

// Block id in the low word, line id in the high word. Clients get this pair with the field
// notifications, and RPXM_GETFIELDLINE returns it.
DWORD FieldData(ReportInstance* inst, const FieldBody* f) { return MAKELONG(BlockOf(inst, f->line), f->line); }

// Fields on the page level do not wrap; CreateField and SetFieldWrap force their wrap to 0.
bool OnPageLevel(ReportInstance* inst, WORD lineId) {
  auto* b = RpxRecord<ReportBlock>(inst, BlockOf(inst, lineId), RPXK_BLOCK);
  return b && b->levelNumber == RPXLEVEL_PAGE;
}

// Takes an id and looks the body up afresh, so callers need not trust a pointer from before the
// layout. A field that is gone sends nothing.
void Changed(ReportInstance* inst, WORD fieldId, DWORD e) {
  if (FieldBody* f = RpxField(inst, fieldId)) RpxNotifyClients(inst, fieldId, RPXN_CHANGED, RPXK_FIELD, FieldData(inst, f), e);
}

// RPXN_CHANGED for the fields of one line.
void LineFieldsChanged(ReportInstance* inst, WORD lineId, DWORD e) {
  BlockLine* line = Line(inst, lineId);
  for (WORD at = line ? line->firstField : 0; at;) {
    FieldBody* f = RpxField(inst, at);
    if (!f) break;
    // Read before the notification, since a client may change or delete this field in response.
    WORD next = f->next;
    RpxNotifyClients(inst, at, RPXN_CHANGED, RPXK_FIELD, MAKELONG(line->block, lineId), e);
    at = next;
  }
}

// Lays a line out again and, when its height changed, tells the block and the fields from there on.
void Relayout(ReportInstance* inst, WORD lineId) {
  BlockLine* line = Line(inst, lineId);
  if (!line) return;
  WORD before = line->height;
  RpxLayoutLine(inst, lineId);
  // The line is fetched again instead of being read through the pointer taken before the layout.
  if (Line(inst, lineId)->height != before) RpxNotifyLineHeight(inst, lineId);
}

// True when the next field takes its start from the end of this one. A change of this field's
// width then moves its followers, and they need a notification as well.
bool NextIsChained(ReportInstance* inst, const FieldBody* f) {
  FieldBody* next = RpxField(inst, f->next);
  return next && next->x == -1;
}

// The chain has forward links only, so the search starts at the line's first field. 0 is the
// answer for a first field and for an unknown id alike; MoveField and RpxDeleteField look the
// field up themselves first.
WORD PrevField(ReportInstance* inst, WORD fieldId) {
  FieldBody* f = RpxField(inst, fieldId);
  BlockLine* line = f ? Line(inst, f->line) : nullptr;
  WORD prev = 0;
  for (WORD at = line ? line->firstField : 0; at && at != fieldId;) {
    FieldBody* g = RpxField(inst, at);
    if (!g) return 0;
    prev = at;
    at = g->next;
  }
  return prev;
}

// Both flags are cleared first, so a field without an expression has neither. At most one is set
// again, as the simple input test runs only when the simple test fails.
void SetExprFlags(ReportInstance* inst, FieldBody* f) {
  f->flags &= static_cast<WORD>(~(RPXFIELDF_SIMPLE | RPXFIELDF_SIMPLEINPUT));
  if (!f->expr) return;
  HEXPRCTX ctx = RpxExprContext(inst);
  HEXPR e = RpxExpr(f->expr);
  if (XEVISEXPRESSIONSIMPLE(ctx, e)) {
    f->flags |= RPXFIELDF_SIMPLE;
  } else if (XEVISEXPRESSIONSIMPLEINPUT(ctx, e) && XEVGETSIMPLEINPUTSUBCLASS(ctx, e) == 2) {
    f->flags |= RPXFIELDF_SIMPLEINPUT;
  }
  RpxInvalidateUsedMarks(inst);
}

// Looks at field values only, not at conditions or items. The callback answers FALSE on the first
// match to end the walk.
bool FieldUsesExpression(ReportInstance* inst, WORD expr) {
  struct Find {
    WORD expr;
    bool found;
  } find{expr, false};
  RpxForEachField(
      inst,
      [](ReportInstance*, void* rec, LPARAM user) -> BOOL {
        auto* w = reinterpret_cast<Find*>(user);
        if (static_cast<FieldBody*>(rec)->expr == w->expr) w->found = true;
        return !w->found;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// An expression a field let go of: removed when nothing holds it and its name was made by the evaluator.
void ReleaseExpression(ReportInstance* inst, WORD fieldId, WORD expr) {
  // The field must already have dropped the expression, or this walk would find the field itself
  // and keep it. The cheap test of field values comes first; the full search through conditions
  // and items runs last, just for generated names.
  if (!expr || FieldUsesExpression(inst, expr)) return;
  if (!XEVISEXPNAMEGENERATED(RpxExprContext(inst), RpxExpr(expr))) return;
  if (RpxIsExpressionUsed(inst, expr, 0)) return;
  // Clients are told only when the expression was really destroyed.
  if (RpxDestroyExpressionIfUnused(inst, expr))
    RpxNotifyClients(inst, fieldId, RPXN_EXPRCHANGED, RPXK_FIELD, expr, 0);
}

// The report remembers the last alignment given: after a field was set to 2, one created with -1
// gets 2 as well. A value outside -1 to 2 gives 0 and resets the remembered one too.
void TakeAlignment(ReportInstance* inst, FieldBody* f, SHORT align) {
  if (align == -1) {
    f->align = inst->defaultAlign;
  } else if (align >= 0 && align <= 2) {
    f->align = static_cast<WORD>(align);
    inst->defaultAlign = f->align;
  } else {
    f->align = 0;
    inst->defaultAlign = 0;
  }
}

// Everything the caller passed is checked before the first allocation, so a refusal leaves nothing
// behind. A null lf keeps the report's current font; without notify the field is made silently.
// Returns the new id or 0.
WORD CreateField(ReportInstance* inst, const RpxFieldCreate* c, LOGFONT* lf, bool notify) {
  // The terminator must lie inside the array, because the whole array is copied into the body
  // below.
  if (strnlen(c->format, sizeof c->format) >= sizeof c->format) return 0;
  BlockLine* line = Line(inst, c->line);
  if (!line) return 0;
  // The new field goes in behind `previous`. A predecessor on another line would tie the chains of
  // two lines together.
  if (c->previous) {
    FieldBody* prev = RpxField(inst, c->previous);
    if (!prev || prev->line != c->line) return 0;
  }
  // A handle that is no expression of this report would be dereferenced by every later use.
  if (!RpxIsReportExpression(inst, c->expr)) return 0;
  WORD id = RpxAllocObject(inst, sizeof(ReportField), RPXK_FIELD);
  DWORD body = id ? RpxLocalAlloc(inst->fieldHeap, LMEM_FIXED | LMEM_ZEROINIT, sizeof(FieldBody)) : 0;
  if (!body) {
    // The header was made but the body was not; a header without a body must not stay in the
    // object heap.
    if (id) RpxFreeObject(inst, id);
    RpxOutOfMemoryBox(inst);
    return 0;
  }
  auto* header = RpxRecord<ReportField>(inst, id, RPXK_FIELD);
  header->bodyHandle = LOWORD(body);
  header->body = body;
  auto* f = static_cast<FieldBody*>(RpxLocalLock(body));
  f->id = id;
  f->kind = RPXK_FIELD;
  f->line = c->line;
  // The references taken here for the font and measuring font, and below for brush and pens, are
  // the ones RpxDeleteField gives back.
  f->fontId = RpxAddFont(&inst->currentFont);
  f->measureFont = f->fontId ? RpxGetMeasureFont(inst->deviceId, f->fontId) : 0;
  f->measureFontHandle = RpxGetMeasureFontHandle(f->measureFont);
  f->measureHeight = RpxGetMeasureFontHeight(f->measureFont);
  f->x = c->x;
  f->width = c->width;
  f->wrap = c->wrap;
  if (c->flags & RPXFIELDC_BACKGROUNDTEXT) f->flags |= RPXFIELDF_BACKGROUNDTEXT;
  // The page level is tested first and wins: there even a background text field gets wrap 0.
  if (OnPageLevel(inst, c->line)) {
    f->wrap = 0;
  } else if (f->flags & RPXFIELDF_BACKGROUNDTEXT) {
    f->wrap = -1;
    f->flags &= static_cast<WORD>(~(RPXFIELDF_FLAG20 | RPXFIELDF_FLAG40));
  }
  // RpxDeleteField releases brush and pens by these two colours, so each colour must be the one
  // its objects were fetched with.
  f->backColor = kNoColor;
  f->backBrush = RpxGetBrush(kNoColor);
  f->frameColor = 0;
  f->framePen = RpxGetPen(0);
  f->frameThickPen = RpxGetThickPen(0);
  f->textColor = 0;
  if (c->flag10 & 1) f->flags |= RPXFIELDF_FLAG10;
  // This bit from the caller does not last: further down it is set or cleared by what the
  // expression itself answers. The simple input bit is taken as given.
  if (c->flags & RPXFIELDC_SIMPLE) f->flags |= RPXFIELDF_SIMPLE;
  if (c->flags & RPXFIELDC_SIMPLEINPUT) f->flags |= RPXFIELDF_SIMPLEINPUT;
  TakeAlignment(inst, f, c->align);
  std::memcpy(f->format, c->format, sizeof f->format);
  f->expr = c->expr;
  if (f->expr) {
    if (XEVISEXPRESSIONSIMPLE(RpxExprContext(inst), RpxExpr(f->expr)))
      f->flags |= RPXFIELDF_SIMPLE;
    else
      f->flags &= static_cast<WORD>(~RPXFIELDF_SIMPLE);
    RpxInvalidateUsedMarks(inst);
  } else {
    f->flags &= static_cast<WORD>(~RPXFIELDF_SIMPLE);
  }
  f->flags |= RPXFIELDF_OPTIONA | RPXFIELDF_OPTIONB;
  // Fetched again after the allocations and calls in between.
  line = Line(inst, c->line);
  if (c->previous) {
    FieldBody* prev = RpxField(inst, c->previous);
    // The new field takes over the old link before its predecessor points to it; the other way
    // round the rest of the chain would be lost.
    f->next = prev->next;
    prev->next = id;
  } else {
    f->next = line->firstField;
    line->firstField = id;
  }
  // LinkedFields sizes its block by the line's count, and RpxDeleteField tells an empty line by
  // it, so it must match the chain.
  ++line->fieldCount;
  ++inst->fieldCount;
  if (lf) RpxSetFieldFont(inst, id, lf, notify);
  WORD before = Line(inst, c->line)->height;
  RpxLayoutLine(inst, c->line);
  f = RpxField(inst, id);
  // A single-line field without a fixed width is as wide as its text, which leaves no room to
  // align in. The report's remembered alignment is not touched.
  if (SingleLine(f) && f->width == -1) f->align = 0;
  if (!notify) return id;
  // Clients hear of the field itself before the notifications on line height and expression that
  // follow from it.
  RpxNotifyClients(inst, id, RPXN_CREATED, RPXK_FIELD, FieldData(inst, f), 0);
  if (Line(inst, c->line)->height != before) RpxNotifyLineHeight(inst, c->line);
  if (f->expr) RpxNotifyClients(inst, id, RPXN_EXPRCHANGED, RPXK_FIELD, f->expr, 0);
  return id;
}

// `out` is read as well as written: the caller sets text and textSize beforehand, and gets no text
// when either is zero.
LRESULT GetFieldInfo(ReportInstance* inst, WORD id, RpxFieldInfo* out) {
  FieldBody* f = RpxField(inst, id);
  if (!f || !out) return 0;
  out->line = f->line;
  out->next = f->next;
  out->position = f->position;
  out->left = f->left;
  out->top = f->top;
  out->right = f->right;
  out->bottom = f->bottom;
  out->expr = f->expr;
  out->x = f->x;
  out->width = f->width;
  out->wrap = f->wrap;
  out->align = f->align;
  if (out->text && out->textSize) RpxExpressionDisplayText(inst, f, out->text, out->textSize);
  std::memcpy(out->format, f->format, sizeof out->format);
  // Without a font record the caller gets a zeroed LOGFONT, not leftover contents.
  if (!RpxGetFontRecord(f->fontId, &out->font)) out->font = LOGFONT{};
  // Only the low three bits come from the field; the caller's higher bits survive.
  out->flags = static_cast<WORD>((out->flags & ~7u) | (f->flags & 7u));
  std::memcpy(out->borders, f->borders, sizeof out->borders);
  out->flag10 = (f->flags & RPXFIELDF_FLAG10) ? 1 : 0;
  return 1;
}

// What is set here is the format string, at most 63 characters; a longer one is refused and the
// old one stays. RPXM_SETFIELDNAME and RpxSetFieldFormat both end here.
LRESULT SetFieldName(ReportInstance* inst, FieldBody* f, const char* text) {
  if (strnlen(text, 64) >= 64) return 0;
  WORD id = f->id, line = f->line;
  // Cleared as a whole because GetFieldInfo copies out the whole array, including what lies behind
  // the terminator.
  std::memset(f->format, 0, sizeof f->format);
  std::strcpy(f->format, text);
  Relayout(inst, line);
  // A new format can change the width of the text, and chained followers move with it.
  if (NextIsChained(inst, RpxField(inst, id))) LineFieldsChanged(inst, line, 4);
  Changed(inst, id, 72);
  return 1;
}

// RPXM_SETFIELDEXPR passes release as true. It is false where the old expression is destroyed by
// the caller or is merely set again.
LRESULT SetFieldExpr(ReportInstance* inst, FieldBody* f, WORD expr, bool release) {
  if (!RpxIsReportExpression(inst, expr)) return 0;
  WORD id = f->id, line = f->line, old = f->expr;
  f->expr = expr;
  SetExprFlags(inst, f);
  RpxNotifyClients(inst, id, RPXN_EXPRCHANGED, RPXK_FIELD, expr, 0);
  // Runs after the field holds the new expression, since the field would otherwise count as a user
  // of the old one. Setting the same expression again lets go of nothing.
  if (release && old != expr) ReleaseExpression(inst, id, old);
  Relayout(inst, line);
  if (NextIsChained(inst, RpxField(inst, id))) LineFieldsChanged(inst, line, 68);
  Changed(inst, id, 96);
  return 1;
}

LRESULT SetFieldAlign(ReportInstance* inst, FieldBody* f, LPARAM value) {
  SHORT align = static_cast<SHORT>(value);
  // The last test catches values that change when cut to a SHORT: 65537 would become 1 and pass as
  // a valid alignment.
  if (align < -1 || align > 2 || value != align) return 0;
  WORD old = f->align;
  TakeAlignment(inst, f, align);
  if (f->align == old) return 1;
  DWORD mask = 1;
  // Aligning needs a width to align in, so a field as wide as its text is fixed at its present
  // size: left 100 and right 340 give width 240. The mask then gains 64 for the changed width, 65
  // in all.
  if (f->width == -1 && SingleLine(f) && f->align != 0) {
    f->width = static_cast<SHORT>(f->right - f->left);
    mask = 65;
  }
  WORD id = f->id;
  Relayout(inst, f->line);
  Changed(inst, id, mask);
  return 1;
}

LRESULT SetFieldWrap(ReportInstance* inst, FieldBody* f, LPARAM value) {
  // Exactly the values from -1 up to the largest SHORT pass, so the cast below loses nothing.
  if (value < -1 || value > 32767) return 0;
  SHORT wrap = static_cast<SHORT>(value);
  if (f->wrap == wrap) return 1;
  f->wrap = OnPageLevel(inst, f->line) ? 0 : wrap;
  WORD id = f->id;
  Relayout(inst, f->line);
  Changed(inst, id, 64);
  return 1;
}

// With ownsModified this function handles the report's modified state itself, and an unchanged
// flag ends the call early. Without it, layout and notification follow even when the flag stays as
// it was.
LRESULT SetFlagBit(ReportInstance* inst, FieldBody* f, WORD bit, bool on, DWORD mask, bool ownsModified) {
  bool was = (f->flags & bit) != 0;
  // Comes before the flag changes, so the clipboard pages are released while the model is still in
  // its old state.
  if (ownsModified && was != on) RpxReleaseClipboardPages(inst, TRUE);
  f->flags = static_cast<WORD>(on ? (f->flags | bit) : (f->flags & ~bit));
  if (ownsModified && was == on) return 1;
  if (ownsModified) RpxSetModified(inst, 1);
  WORD id = f->id;
  Relayout(inst, f->line);
  Changed(inst, id, mask);
  return 1;
}

// The high word says which options to touch, the low word their new values. Values 1 with mask 3
// sets option A and clears option B; with mask 1 option B would stay. No layout follows, just a
// notification.
LRESULT SetFieldOptions(ReportInstance* inst, FieldBody* f, LPARAM lParam) {
  WORD values = LOWORD(lParam), mask = HIWORD(lParam);
  WORD flags = f->flags;
  if (mask & 1) flags = static_cast<WORD>((values & 1) ? (flags | RPXFIELDF_OPTIONA) : (flags & ~RPXFIELDF_OPTIONA));
  if (mask & 2) flags = static_cast<WORD>((values & 2) ? (flags | RPXFIELDF_OPTIONB) : (flags & ~RPXFIELDF_OPTIONB));
  if (flags == f->flags) return 1;
  f->flags = flags;
  Changed(inst, f->id, 16);
  return 1;
}

// Moves the field in the high word, with the chained fields behind it, to directly after the
// anchor in the low word. Both must be on the same line.
LRESULT MoveField(ReportInstance* inst, LPARAM lParam) {
  WORD anchorId = LOWORD(lParam), movedId = HIWORD(lParam);
  FieldBody* anchor = RpxField(inst, anchorId);
  FieldBody* moved = RpxField(inst, movedId);
  if (!anchor || !moved || anchorId == movedId || anchor->line != moved->line) return 0;
  WORD lineId = moved->line;
  BlockLine* line = Line(inst, lineId);
  // Makes the moved field chained, so it will start where the anchor ends.
  moved->x = -1;
  // The run taken out: the moved field and the chained fields behind it, up to the anchor.
  WORD prev = PrevField(inst, movedId);
  // Take the line M c B Z, where c is chained to M and B has its own x. Moving M behind Z gives
  // last = c and stop = B; B becomes the first field, and the line ends up as B Z M c.
  WORD last = movedId;
  for (;;) {
    FieldBody* l = RpxField(inst, last);
    FieldBody* n = RpxField(inst, l->next);
    if (!n || n->x != -1 || n->id == anchorId) break;
    last = n->id;
  }
  FieldBody* lastBody = RpxField(inst, last);
  WORD stop = lastBody->next;
  // The anchor stood right behind the run and may have taken its start from it. Its present left
  // edge becomes its own x, so it stays in place when the run leaves.
  if (stop == anchorId) anchor->x = anchor->left;
  if (prev)
    RpxField(inst, prev)->next = stop;
  else
    line->firstField = stop;
  // Read only after the run is unlinked. When the anchor stood directly before the run, its link
  // already points to `stop` by now, and the run does not get linked to itself.
  lastBody->next = anchor->next;
  anchor->next = movedId;
  RpxLayoutLine(inst, lineId);
  LineFieldsChanged(inst, lineId, 100);
  return 1;
}

// Returns a global memory handle in the low word and the number of fields in the high word; the
// block holds the ids in chain order with a 0 behind them. It is not freed here, so it passes to
// the receiver. 0 means the field stands alone or is not in its line.
LRESULT LinkedFields(ReportInstance* inst, WORD id) {
  FieldBody* f = RpxField(inst, id);
  BlockLine* line = f ? Line(inst, f->line) : nullptr;
  if (!line || line->fieldCount < 2) return 0;
  // The run that holds the field: from the last unchained field at or before it.
  WORD runStart = 0;
  bool found = false;
  for (WORD at = line->firstField; at && !found;) {
    FieldBody* g = RpxField(inst, at);
    if (!g) break;
    // A field with its own x starts a new run. The line's first field starts one even if its x is
    // -1, since nothing stands before it.
    if (g->x != -1 || !runStart) runStart = at;
    found = at == id;
    at = g->next;
  }
  if (!found) return 0;
  WORD count = 0;
  for (WORD at = runStart; at;) {
    FieldBody* g = RpxField(inst, at);
    // The run's first field counts whatever its x is; after that, a field with its own x belongs
    // to the next run.
    if (!g || (count && g->x != -1)) break;
    ++count;
    at = g->next;
  }
  if (count < 2) return 0;
  // Sized for all fields of the line plus the closing 0, which is enough for any run in it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (line->fieldCount + 1u) * sizeof(WORD));
  auto* ids = block ? static_cast<WORD*>(GlobalLock(block)) : nullptr;
  if (!ids) {
    if (block) GlobalFree(block);
    return 0;
  }
  WORD n = 0;
  // Repeats the walk that was just counted, so each of these ids has already given a body.
  for (WORD at = runStart; n < count;) {
    FieldBody* g = RpxField(inst, at);
    ids[n++] = at;
    at = g->next;
  }
  ids[n] = 0;
  GlobalUnlock(block);
  return MAKELONG(HandleToWord(block), count);
}

}  // namespace

FieldBody* RpxField(ReportInstance* inst, WORD fieldId) {
  return reinterpret_cast<FieldBody*>(RpxFieldBody(inst, fieldId));
}

// Returns 0 on success and the field's own id on failure. The order is fixed: unlink, give back
// references, free body and header, then deal with the expression, layout and clients.
LRESULT RpxDeleteField(ReportInstance* inst, WORD fieldId) {
  FieldBody* f = RpxField(inst, fieldId);
  if (!f) return fieldId;
  WORD lineId = f->line;
  // Worked out now, because the notification at the end needs block and line after the body is
  // gone.
  DWORD d = FieldData(inst, f);
  BlockLine* line = Line(inst, lineId);
  if (line) {
    WORD prev = PrevField(inst, fieldId);
    FieldBody* next = RpxField(inst, f->next);
    if (f->x != -1 && next && next->x == -1) next->x = f->x;  // it stays where it was
    if (prev)
      RpxField(inst, prev)->next = f->next;
    else
      line->firstField = f->next;
    if (line->fieldCount) --line->fieldCount;
    // An empty line has no field to take its height from, so it gets the default line height plus
    // two of its border widths.
    if (!line->fieldCount)
      line->height = static_cast<WORD>(inst->lineHeight + RpxBorderWidth(line->borders[1]) +
                                       RpxBorderWidth(line->borders[3] & 0xFF));
  }
  if (inst->fieldCount) --inst->fieldCount;
  RpxReleaseColorObjects(f->backColor, f->frameColor);
  if (f->measureFont) RpxReleaseMeasureFont(f->measureFont);
  if (f->outputFont) RpxReleaseOutputFont(f->outputFont);
  if (f->fontId) RpxReleaseFont(f->fontId);
  RpxFreeFieldTabs(inst, f);
  // Kept aside, as the expression can be released only once the field no longer appears among its
  // users.
  WORD expr = f->expr;
  f->expr = 0;
  // The header holds the body's handle, so the body is freed through it before the header goes.
  auto* header = RpxRecord<ReportField>(inst, fieldId, RPXK_FIELD);
  BOOL freed = RpxLocalFree(inst->fieldHeap, header->bodyHandle);
  RpxFreeObject(inst, fieldId);
  if (!freed) return fieldId;
  // While the report closes, layout and notifications are left out; its expressions go with the
  // whole context.
  if (inst->closing) return 0;
  ReleaseExpression(inst, fieldId, expr);
  if (line) RpxLayoutLine(inst, lineId);
  RpxNotifyClients(inst, fieldId, RPXN_DELETED, RPXK_FIELD, d, 0);
  if (line) RpxNotifyFieldsFrom(inst, lineId, 68);
  return 0;
}

// Every field whose expression is `expr` lets go of it (the expression's item was deleted).
void RpxClearFieldExpressions(ReportInstance* inst, WORD expr) {
  // Release is false here: RPXXEVDELFUNC destroys the expression itself once all fields have let
  // go. Setting 0 is never refused, as 0 counts as a valid expression.
  RpxForEachField(
      inst,
      [](ReportInstance* inst, void* rec, LPARAM user) -> BOOL {
        auto* f = static_cast<FieldBody*>(rec);
        if (f->expr == static_cast<WORD>(user)) SetFieldExpr(inst, f, 0, false);
        return TRUE;
      },
      static_cast<LPARAM>(expr));
}

// Sets a field's expression again (its text or its items changed).
LRESULT RpxSetFieldExpression(ReportInstance* inst, WORD fieldId, WORD expr, BOOL release) {
  FieldBody* f = RpxField(inst, fieldId);
  return f ? SetFieldExpr(inst, f, expr, release != 0) : 0;
}

LRESULT RpxSetFieldFormat(ReportInstance* inst, WORD fieldId, const char* text) {
  FieldBody* f = RpxField(inst, fieldId);
  return f ? SetFieldName(inst, f, text) : 0;
}

WORD RpxCreateFieldWithFont(ReportInstance* inst, const RpxFieldCreate* c, LOGFONT* lf, BOOL notify) {
  return c ? CreateField(inst, c, lf, notify != 0) : 0;
}

LRESULT RpxFieldMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_CREATEFIELD:
      return CreateField(inst, reinterpret_cast<const RpxFieldCreate*>(lParam), nullptr, true);
    case RPXM_GETFIELDINFO:
      return GetFieldInfo(inst, id, reinterpret_cast<RpxFieldInfo*>(lParam));
    case RPXM_MOVEFIELD:
      return MoveField(inst, lParam);
    case RPXM_GETLINKEDFIELDS:
      return LinkedFields(inst, id);
    case RPXM_GETPREVFIELD:
      return PrevField(inst, id);
  }
  // The messages above read wParam in their own way or look the field up themselves. Those below
  // share this lookup and answer 0 when it finds no field.
  FieldBody* f = RpxField(inst, id);
  switch (message) {
    case RPXM_SETFIELDALIGN:
      return f ? SetFieldAlign(inst, f, lParam) : 0;
    case RPXM_SETFIELDNAME:
      return f && lParam ? SetFieldName(inst, f, reinterpret_cast<const char*>(lParam)) : 0;
    case RPXM_SETFIELDEXPR:
      return f ? SetFieldExpr(inst, f, static_cast<WORD>(lParam), true) : 0;
    case RPXM_SETFIELDWRAP:
      return f ? SetFieldWrap(inst, f, lParam) : 0;
    case RPXM_SETFIELDFLAG10:
      // The flag 10 message always lays out and notifies; the flag 20 message below it does so
      // only on a change, and marks the report modified.
      return f ? SetFlagBit(inst, f, RPXFIELDF_FLAG10, lParam != 0, 16, false) : 0;
    case RPXM_SETFIELDFLAG20:
      return f ? SetFlagBit(inst, f, RPXFIELDF_FLAG20, lParam != 0, 256, true) : 0;
    case RPXM_GETFIELDFLAG20:
      return f && (f->flags & RPXFIELDF_FLAG20) ? 1 : 0;
    case RPXM_SETFIELDFLAGS:
      return f ? SetFieldOptions(inst, f, lParam) : 0;
    case RPXM_GETFIELDFLAGS:
      // Packs the options as bits 1 and 2, the same places RPXM_SETFIELDFLAGS reads its values
      // from.
      return f ? ((f->flags & RPXFIELDF_OPTIONA) ? 1 : 0) | ((f->flags & RPXFIELDF_OPTIONB) ? 2 : 0) : 0;
    case RPXM_GETFIELDLINE:
      return f ? FieldData(inst, f) : 0;
  }
  *handled = false;
  return 0;
}
