// Print conditions of blocks, lines and fields: an expression whose value, for the
// current row, says whether the item is printed. The run reads the suppression
// marks that RpxEvalConditions sets; an evaluation that fails never suppresses.
#include <initializer_list>

#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/model/rpx_model.h"

namespace {

constexpr WORD kMaxConditionText = 60;

WORD* ConditionSlot(ReportInstance* inst, WORD id, bool* block) {
  *block = false;
  if (auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK)) {
    *block = true;
    return &b->condition;
  }
  if (auto* line = RpxRecord<BlockLine>(inst, id, RPXK_LINE)) return &line->condition;
  if (FieldBody* f = RpxField(inst, id)) return &f->condition;
  return nullptr;
}

LRESULT SetCondition(ReportInstance* inst, WORD id, WORD expr) {
  bool block;
  WORD* slot = id ? ConditionSlot(inst, id, &block) : nullptr;
  if (!slot) return 0;
  if (*slot == expr) return 1;
  RpxReleaseClipboardPages(inst, TRUE);
  slot = ConditionSlot(inst, id, &block);
  *slot = expr;
  RpxInvalidateUsedMarks(inst);
  RpxSetModified(inst, 1);
  if (block) RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_BLOCK, 0, 0);
  return 1;
}

// True when the item is to be left out for the current row.
bool Suppress(ReportInstance* inst, WORD expr) {
  if (!expr) return false;
  HEXPRCTX ctx = RpxExprContext(inst);
  HEXPR e = RpxExpr(expr);
  switch (XEVGETEXPRESSIONDATATYPE(ctx, e)) {
    case XEV_NUMBER: {
      DbNumber n{};
      if (!XEVEVALUATEEXPRESSION(ctx, e, &n, WORD{sizeof n}) || ToolsNumIsNull(&n)) return false;
      return ToolsNumCompare(&n, RpxNumberZero()) == 0;
    }
    case XEV_DATE: {
      // Unlike a number, a NULL date leaves the item out.
      DbNumber n{};
      if (!XEVEVALUATEEXPRESSION(ctx, e, &n, WORD{sizeof n})) return false;
      return n.len == 0;
    }
    case XEV_TEXT: {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kMaxConditionText + 1);
      if (!block) return false;
      bool empty = false;
      if (XEVEVALUATEEXPRESSIONEXT(ctx, e, block, kMaxConditionText)) {
        if (auto* text = static_cast<const char*>(GlobalLock(block))) {
          empty = text[0] == 0;
          GlobalUnlock(block);
        }
      }
      GlobalFree(block);
      return empty;
    }
  }
  return false;
}

template <class T>
void Mark(T* flags, T bit, bool on) {
  *flags = static_cast<T>(on ? (*flags | bit) : (*flags & ~bit));
}

}  // namespace

void RpxEvalConditions(ReportInstance* inst, ReportBlock* block) {
  bool suppressed = Suppress(inst, block->condition);
  Mark<BYTE>(&block->flags, RPXBLOCKF_SUPPRESSED, suppressed);
  if (suppressed) return;
  if (block->blockKind == RPXBLOCK_DETAIL && !block->lineCount && !block->minHeight) {
    Mark<BYTE>(&block->flags, RPXBLOCKF_SUPPRESSED, true);
    return;
  }
  for (WORD l = block->firstLine; l;) {
    auto* line = RpxRecord<BlockLine>(inst, l, RPXK_LINE);
    if (!line) break;
    bool lineOut = Suppress(inst, line->condition);
    Mark<WORD>(&line->flags, RPXLINEF_SUPPRESSED, lineOut);
    // Fields of a suppressed line keep the marks they had.
    for (WORD f = lineOut ? 0 : line->firstField; f;) {
      FieldBody* field = RpxField(inst, f);
      if (!field) break;
      Mark<WORD>(&field->flags, RPXFIELDF_SUPPRESSED, Suppress(inst, field->condition));
      f = field->next;
    }
    l = line->next;
  }
}

LRESULT RpxConditionMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_SETCONDITION:
      return SetCondition(inst, id, LOWORD(lParam));
    case RPXM_GETCONDITION: {
      bool block;
      WORD* slot = id ? ConditionSlot(inst, id, &block) : nullptr;
      return slot ? *slot : 0;
    }
  }
  *handled = false;
  return 0;
}
