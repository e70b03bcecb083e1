// Lines: the rows of fields of a block. A line is linked into its block's chain
// (first line at the top); its top is the sum of the heights of the lines above,
// kept by the layout after every change. A line owns its pens and brush (one
// reference each in the engine's caches) and its fields.
//
// The border and colour messages also act on fields; their field halves are here
// too, so that one handler owns each message.
#include <cstring>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/devices/rpx_devices.h"

namespace {

// Keeps the lines of a block and answers the messages about them. RpxLineMessage first serves the
// messages that find their own target, some of which accept a line or a field id, and then those
// that need an existing line. Changes that affect geometry store the value, let the layout
// recompute, and then notify clients about the line or block and about the fields from that line
// downward. Pens and brushes are taken and given back by colour value, so a stored colour and the
// objects held for it must change together.
constexpr DWORD kNoColor = 0x80000000;

BlockLine* Line(ReportInstance* inst, WORD id) { return RpxRecord<BlockLine>(inst, id, RPXK_LINE); }

DWORD LineData(ReportInstance* inst, BlockLine* line) { return RpxLineEventData(inst, line->id, FALSE); }

WORD CreateLine(ReportInstance* inst, const RpxLineCreate* c) {
  auto* b = RpxRecord<ReportBlock>(inst, c->block, RPXK_BLOCK);
  if (!b) return 0;
  // The predecessor must belong to the same block, or the insertion below would splice two chains
  // together. A previous of 0 puts the line at the top.
  if (c->previous) {
    BlockLine* prev = Line(inst, c->previous);
    if (!prev || prev->block != c->block) return 0;
  }
  WORD id = RpxAllocObject(inst, sizeof(BlockLine), RPXK_LINE);
  if (!id) return 0;
  BlockLine* line = Line(inst, id);
  b = RpxRecord<ReportBlock>(inst, c->block, RPXK_BLOCK);
  line->block = c->block;
  line->height = inst->lineHeight;
  line->heightPixels = static_cast<WORD>(RpxInchesToPixels(static_cast<SHORT>(line->height), TRUE));
  // Lines of the page level keep break mode and flags at zero, whatever the caller asked for.
  if (b->levelNumber != RPXLEVEL_PAGE) {
    line->breakMode = c->breakMode;
    if (c->suppressEmpty & 1) line->flags |= RPXLINEF_SUPPRESSEMPTY;
    if (c->atEnd & 1) line->flags |= RPXLINEF_ATEND;
  }
  line->backColor = kNoColor;
  line->frameColor = 0;
  // Must follow the two colour assignments, because the objects are looked up by those values.
  RpxSetLineColorObjects(line);
  // A block and its lines do not both carry a break; the line's takes over.
  if (line->breakMode) b->breakMode = 0;
  if (c->previous) {
    BlockLine* prev = Line(inst, c->previous);
    line->next = prev->next;
    prev->next = id;
  } else {
    line->next = b->firstLine;
    b->firstLine = id;
  }
  ++b->lineCount;
  // Tops are recomputed before the block height and before clients are told, so that they read
  // settled positions.
  RpxStackLines(inst, b);
  RpxBlockHeight(inst, b);
  RpxNotifyClients(inst, id, RPXN_CREATED, RPXK_LINE, LineData(inst, line), 0);
  RpxNotifyClients(inst, b->id, RPXN_CHANGED, RPXK_BLOCK, RpxBlockEventData(b), 0);
  // The new line has no fields yet; this is for the lines below it, which have moved down.
  RpxNotifyFieldsFrom(inst, id, 4);
  return id;
}

LRESULT GetLineInfo(ReportInstance* inst, WORD id, RpxLineInfo* out) {
  BlockLine* line = Line(inst, id);
  if (!line || !out) return 0;
  // Saved because the assignment below replaces the whole structure, and this member has to keep
  // the caller's value.
  WORD notWritten = out->notWritten;
  *out = RpxLineInfo{line->block,
                     RpxLinePrev(inst, line->block, id),
                     line->next,
                     line->firstField,
                     line->height,
                     line->top,
                     line->baseline,
                     RpxLineNumber(inst, line->block, id),
                     line->fieldCount,
                     line->breakMode,
                     static_cast<WORD>((line->flags & RPXLINEF_SUPPRESSEMPTY) ? 1 : 0),
                     static_cast<WORD>((line->flags & RPXLINEF_ATEND) ? 1 : 0),
                     notWritten,
                     {line->borders[0], line->borders[1], line->borders[2], line->borders[3]}};
  return 1;
}

// 1073, 1074 and 1311: the flag bit set to (flag != 0); 1311 answers the old bit.
LRESULT SetLineFlag(ReportInstance* inst, BlockLine* line, WORD bit, LPARAM flag, bool answerOld) {
  WORD old = (line->flags & bit) ? 1 : 0;
  line->flags = static_cast<WORD>(flag ? (line->flags | bit) : (line->flags & ~bit));
  RpxNotifyClients(inst, line->id, RPXN_CHANGED, RPXK_LINE, LineData(inst, line), 0);
  return answerOld ? old : 1;
}

LRESULT SetLineBreak(ReportInstance* inst, BlockLine* line, WPARAM mode) {
  // mode is unsigned, so a negative lParam arrives as a huge value and is refused here as well.
  if (mode > 2) return 0;
  if (line->breakMode == mode) return static_cast<LRESULT>(mode);
  RpxReleaseClipboardPages(inst, TRUE);
  line->breakMode = static_cast<WORD>(mode);
  // Setting a break removes those that would compete with it: the block's own and, for detail and
  // group blocks, those of the enclosing groups. Report and page blocks, levels 9 and 10, have no
  // enclosing groups. Setting 0 touches no other object.
  if (mode) {
    auto* b = RpxRecord<ReportBlock>(inst, line->block, RPXK_BLOCK);
    if (b) {
      b->breakMode = 0;
      if (b->levelNumber <= RPXLEVEL_LASTGROUP) RpxClearOuterBreakModes(inst, b->levelId);
    }
  }
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, line->id, RPXN_CHANGED, RPXK_LINE, LineData(inst, line), 0);
  return static_cast<LRESULT>(mode);
}

LRESULT SetBorders(ReportInstance* inst, WORD id, const WORD* in) {
  // All four values are checked before anything is stored, so a bad one leaves the borders
  // unchanged.
  for (int i = 0; i < 4; ++i)
    if (in[i] > 2) return 0;
  BlockLine* line = Line(inst, id);
  FieldBody* field = line ? nullptr : RpxField(inst, id);
  if (!line && !field) return 0;
  WORD* stored = line ? line->borders : field->borders;
  // Unchanged borders still answer 1 but skip the layout, the modified mark and the notifications.
  bool differ = std::memcmp(stored, in, 4 * sizeof(WORD)) != 0;
  if (differ) RpxReleaseClipboardPages(inst, TRUE);
  std::memcpy(stored, in, 4 * sizeof(WORD));
  if (!differ) return 1;
  RpxSetModified(inst, 1);
  // A field's borders can affect its whole line, so the layout runs on the line in both cases.
  WORD lineId = line ? id : field->line;
  RpxLayoutLine(inst, lineId);
  if (line) {
    RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_LINE, LineData(inst, line), 0);
    RpxNotifyFieldsFrom(inst, lineId, 68);
  } else {
    RpxNotifyFieldsFrom(inst, lineId, 196);
  }
  return 1;
}

LRESULT GetBorders(ReportInstance* inst, WORD id, WORD* out) {
  if (!out) return 0;
  const WORD* stored = nullptr;
  if (BlockLine* line = Line(inst, id))
    stored = line->borders;
  else if (FieldBody* field = RpxField(inst, id))
    stored = field->borders;
  if (!stored) return 0;
  std::memcpy(out, stored, 4 * sizeof(WORD));
  return 1;
}

LRESULT SetLineMinHeight(ReportInstance* inst, BlockLine* line, LPARAM lParam) {
  // Negative heights count as 0, so -5 stores 0. The answer is the previous height whether or not
  // anything changed.
  WORD value = static_cast<WORD>(lParam < 0 ? 0 : lParam);
  WORD old = line->minHeight;
  if (old == value) return old;
  RpxReleaseClipboardPages(inst, TRUE);
  line->minHeight = value;
  RpxSetModified(inst, 1);
  RpxLayoutLine(inst, line->id);
  line = Line(inst, line->id);
  RpxNotifyClients(inst, line->id, RPXN_CHANGED, RPXK_LINE, LineData(inst, line), 0);
  RpxNotifyFieldsFrom(inst, line->id, 68);
  return old;
}

// Colour properties: 1 background, 2 frame, 3 text (fields only).
LRESULT SetColor(ReportInstance* inst, WORD id, int property, DWORD value) {
  BlockLine* line = Line(inst, id);
  FieldBody* field = line ? nullptr : RpxField(inst, id);
  if (!line && !field) return 0;
  // This also guarantees that field is set when the selection below falls through to textColor.
  if (line && property == 3) return 0;
  DWORD* slot = property == 1   ? (line ? &line->backColor : &field->backColor)
                : property == 2 ? (line ? &line->frameColor : &field->frameColor)
                                : &field->textColor;
  // Leaving early for an equal colour also keeps the reference counts right, as no second
  // reference is taken.
  if (*slot == value) return 0;
  RpxReleaseClipboardPages(inst, TRUE);
  // The old colour is needed after the overwrite, both as the key for releasing its objects and as
  // the answer.
  DWORD old = *slot;
  *slot = value;
  if (property == 1) {
    HBRUSH brush = RpxGetBrush(value);
    RpxReleaseBrush(old);
    (line ? line->backBrush : field->backBrush) = brush;
  } else if (property == 2) {
    // A frame colour stands for two pens, normal and thick, and both have to be exchanged. The
    // text colour has no object to exchange.
    HPEN pen = RpxGetPen(value), thick = RpxGetThickPen(value);
    RpxReleasePen(old);
    RpxReleaseThickPen(old);
    (line ? line->framePen : field->framePen) = pen;
    (line ? line->frameThickPen : field->frameThickPen) = thick;
  }
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, id, RPXN_PROPCHANGED, line ? RPXK_LINE : RPXK_FIELD, static_cast<DWORD>(property), 0);
  return static_cast<LRESULT>(old);
}

LRESULT GetColor(ReportInstance* inst, WORD id, int property) {
  if (BlockLine* line = Line(inst, id)) return property == 1 ? line->backColor : property == 2 ? line->frameColor : 0;
  if (FieldBody* f = RpxField(inst, id))
    return property == 1 ? f->backColor : property == 2 ? f->frameColor : f->textColor;
  return 0;
}

}  // namespace

// Takes new references without releasing earlier ones, so it suits a line that holds none yet, as
// in CreateLine.
void RpxSetLineColorObjects(BlockLine* line) {
  line->backBrush = RpxGetBrush(line->backColor);
  line->framePen = RpxGetPen(line->frameColor);
  line->frameThickPen = RpxGetThickPen(line->frameColor);
}

// Must be given the colours the objects were obtained with, since they identify the references to
// drop.
void RpxReleaseColorObjects(DWORD backColor, DWORD frameColor) {
  RpxReleaseBrush(backColor);
  RpxReleasePen(frameColor);
  RpxReleaseThickPen(frameColor);
}

// Low word is the block kind, high word the level number.
DWORD RpxBlockEventData(const ReportBlock* block) { return MAKELONG(block->blockKind, block->levelNumber); }

// Answers 0 for the first line. An id that is not in the chain yields the last line instead, so
// callers must pass a line of this block.
WORD RpxLinePrev(ReportInstance* inst, WORD blockId, WORD lineId) {
  auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
  WORD prev = 0;
  for (WORD at = b ? b->firstLine : 0; at && at != lineId;) {
    BlockLine* line = Line(inst, at);
    if (!line) return 0;
    prev = at;
    at = line->next;
  }
  return prev;
}

// Numbers start at 1, and 0 means that the line was not found: in a chain 7, 4, 9 the line with id
// 4 has number 2.
WORD RpxLineNumber(ReportInstance* inst, WORD blockId, WORD lineId) {
  auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
  WORD n = 1;
  for (WORD at = b ? b->firstLine : 0; at; ++n) {
    if (at == lineId) return n;
    BlockLine* line = Line(inst, at);
    if (!line) break;
    at = line->next;
  }
  return 0;
}

// Low word is the block id, high word its line count. With minusOne the count is given as it will
// be after a deletion: 4 for a block that still has 5 lines.
DWORD RpxLineEventData(ReportInstance* inst, WORD lineId, BOOL minusOne) {
  BlockLine* line = Line(inst, lineId);
  auto* b = line ? RpxRecord<ReportBlock>(inst, line->block, RPXK_BLOCK) : nullptr;
  if (!b) return 0;
  return MAKELONG(b->id, b->lineCount - (minusOne ? 1 : 0));
}

void RpxNotifyFieldsFrom(ReportInstance* inst, WORD lineId, DWORD e) {
  for (WORD at = lineId; at;) {
    BlockLine* line = Line(inst, at);
    if (!line) return;
    // The ids needed later are copied before clients are called, so the walk does not read this
    // record again afterwards. The field loop does the same with nextField.
    WORD next = line->next;
    WORD block = line->block;
    for (WORD f = line->firstField; f;) {
      FieldBody* body = RpxField(inst, f);
      if (!body) break;
      WORD nextField = body->next;
      RpxNotifyClients(inst, f, RPXN_CHANGED, RPXK_FIELD, MAKELONG(block, at), e);
      f = nextField;
    }
    at = next;
  }
}

void RpxNotifyLineHeight(ReportInstance* inst, WORD lineId) {
  BlockLine* line = Line(inst, lineId);
  auto* b = line ? RpxRecord<ReportBlock>(inst, line->block, RPXK_BLOCK) : nullptr;
  if (!b) return;
  RpxNotifyClients(inst, b->id, RPXN_CHANGED, RPXK_BLOCK, RpxBlockEventData(b), 0);
  RpxNotifyFieldsFrom(inst, lineId, 68);
}

// Answers 0 when the line is gone and its id if it did not exist, the convention that the field
// loop below relies on as well.
LRESULT RpxDeleteLine(ReportInstance* inst, WORD lineId) {
  BlockLine* line = Line(inst, lineId);
  if (!line) return lineId;
  WORD blockId = line->block;
  // Computed while the line is still linked, because afterwards its block could not be found
  // through it.
  DWORD d = RpxLineEventData(inst, lineId, TRUE);
  RpxReleaseColorObjects(line->backColor, line->frameColor);
  // Each field goes through the dispatcher, always the first that is left.
  for (;;) {
    line = Line(inst, lineId);
    if (!line || !line->firstField) break;
    // A non-zero answer means the field was not deleted; without this exit the loop would ask for
    // the same field forever.
    if (RpxSendSelf(inst, RPXM_DELETEOBJECT, line->firstField, 0) != 0) break;
  }
  line = Line(inst, lineId);
  auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
  WORD next = line->next;
  if (b) {
    // With no predecessor the head is replaced only if it really is this line, as RpxLinePrev also
    // answers 0 for a broken chain.
    WORD prev = RpxLinePrev(inst, blockId, lineId);
    if (prev)
      Line(inst, prev)->next = next;
    else if (b->firstLine == lineId)
      b->firstLine = next;
    if (b->lineCount) --b->lineCount;
  }
  RpxFreeObject(inst, lineId);
  // While the instance is closing, layout and notifications are skipped.
  if (inst->closing || !b) return 0;
  RpxStackLines(inst, b);
  RpxBlockHeight(inst, b);
  RpxNotifyClients(inst, lineId, RPXN_DELETED, RPXK_LINE, d, 0);
  // next was saved before the record was freed; the lines from there on have moved up.
  RpxNotifyFieldsFrom(inst, next, 4);
  RpxNotifyClients(inst, blockId, RPXN_CHANGED, RPXK_BLOCK, RpxBlockEventData(b), 0);
  return 0;
}

LRESULT RpxLineMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_CREATELINE:
      return CreateLine(inst, reinterpret_cast<const RpxLineCreate*>(lParam));
    case RPXM_GETLINEINFO:
      return GetLineInfo(inst, id, reinterpret_cast<RpxLineInfo*>(lParam));
    case RPXM_SETLINERECT:
      return lParam ? SetBorders(inst, id, reinterpret_cast<const WORD*>(lParam)) : 0;
    case RPXM_GETLINERECT:
      return GetBorders(inst, id, reinterpret_cast<WORD*>(lParam));
    case RPXM_SETBACKCOLOR:
    case RPXM_SETFRAMECOLOR:
    case RPXM_SETTEXTCOLOR:
      // The property number comes from the message offset: 0 gives 1, 2 gives 2/2+1 = 2, and 4
      // gives 3. Renumbering these messages would break this, and the same holds for the getters
      // below.
      return SetColor(inst, id, (message - RPXM_SETBACKCOLOR) / 2 + 1, static_cast<DWORD>(lParam));
    case RPXM_GETBACKCOLOR:
    case RPXM_GETFRAMECOLOR:
    case RPXM_GETTEXTCOLOR:
      return GetColor(inst, id, (message - RPXM_GETBACKCOLOR) / 2 + 1);
  }
  BlockLine* line = Line(inst, id);
  // For an id that is not a line, the line-only messages listed here count as handled and answer
  // 0. The minimum height messages are not listed, so they are reported as unhandled.
  if (!line) {
    *handled = message == RPXM_SETLINESUPPRESS || message == RPXM_SETLINEATEND || message == RPXM_SETLINEFLAG8 ||
               message == RPXM_GETLINEFLAG8 || message == RPXM_SETLINEBREAK || message == RPXM_GETLINETOP;
    return 0;
  }
  switch (message) {
    case RPXM_SETLINESUPPRESS:
      return SetLineFlag(inst, line, RPXLINEF_SUPPRESSEMPTY, lParam, false);
    case RPXM_SETLINEATEND:
      return SetLineFlag(inst, line, RPXLINEF_ATEND, lParam, false);
    case RPXM_SETLINEFLAG8:
      return SetLineFlag(inst, line, RPXLINEF_OPTION8, lParam, true);
    case RPXM_GETLINEFLAG8:
      return (line->flags & RPXLINEF_OPTION8) ? 1 : 0;
    case RPXM_SETLINEBREAK:
      return SetLineBreak(inst, line, static_cast<WPARAM>(lParam));
    case RPXM_SETMINHEIGHT:
      return SetLineMinHeight(inst, line, lParam);
    case RPXM_GETMINHEIGHT:
      return line->minHeight;
    case RPXM_GETLINETOP:
      return RpxInchesToPixels(static_cast<SHORT>(line->top), TRUE);
  }
  *handled = false;
  return 0;
}
