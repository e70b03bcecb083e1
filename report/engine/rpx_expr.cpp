// The report's expression context: every formula of the report (field values,
// conditions, totals, crosstab categories and cells) lives in one EXPRLIB context,
// created with the report and destroyed when it closes. Callbacks named in the
// context resolve to the engine's exports first, then to EXPRLIB's function module.
//
// Expressions are 16-bit handles of that context; model records hold them as
// WORDs. An expression that no record refers to any more is destroyed by the one
// that let go of it.
#include <cstring>

#include "platform/exprlib/exprlib.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "report/engine/rpx_internal.h"

namespace {

// A walk over every block, line and field of the band table; stops when f answers true.
template <class F>
bool AnyBlockItem(ReportInstance* inst, F f) {
  // Goes through header, detail and footer of each slot, then along the chains of lines and
  // fields, which are linked by id and end at 0. f gets the id of the owner and one of its
  // expressions, which may be 0.
  for (int slot = 0; slot < RPX_LEVELSLOTS; ++slot) {
    const RpxBandSlot& band = inst->bands[slot];
    for (WORD id : {band.header, band.detail, band.footer}) {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      if (!b) continue;
      if (f(b->id, b->condition)) return true;
      for (WORD l = b->firstLine; l;) {
        auto* line = RpxRecord<BlockLine>(inst, l, RPXK_LINE);
        // An id without a line record ends this chain only; the walk goes on with the next block.
        if (!line) break;
        if (f(l, line->condition)) return true;
        for (WORD fid = line->firstField; fid;) {
          FieldBody* field = RpxField(inst, fid);
          if (!field) break;
          // A field has two expressions, its value and its condition, and both are reported under
          // the field's id.
          if (f(fid, field->expr) || f(fid, field->condition)) return true;
          fid = field->next;
        }
        l = line->next;
      }
    }
  }
  return false;
}

}  // namespace

HEXPRCTX RpxExprContext(ReportInstance* inst) { return WordToHandle<HEXPRCTX>(inst->exprContext); }

BOOL RpxCreateEvalContext(ReportInstance* inst) {
  // An existing context is kept and the call refused, since the expression handles in the model
  // records belong to it.
  if (inst->exprContext) return FALSE;
  HEXPRCTX ctx = XEVCREATEEC(inst->ownerWindow, RPXXEVLINKFUNC, nullptr, 0);
  if (!ctx) return FALSE;
  inst->exprContext = HandleToWord(ctx);
  // RPXXEVDELPERMISSIONPROC finds the report through this value, so it is set before the callback
  // is installed.
  XEVSETUSERLONG(ctx, reinterpret_cast<LPARAM>(inst));
  XEVSETDELPERMISSIONCALLBACK(ctx, RPXXEVDELPERMISSIONPROC);
  return TRUE;
}

BOOL RpxDestroyEvalContext(ReportInstance* inst) {
  if (inst->exprContext) XEVDESTROYEC(RpxExprContext(inst));
  // Zeroing the handle makes a second call harmless and lets RpxCreateEvalContext succeed again.
  inst->exprContext = 0;
  return TRUE;
}

BOOL RpxIsReportExpression(ReportInstance* inst, WORD expr) {
  // 0 means that no expression is set, which is acceptable even without a context.
  if (!expr) return TRUE;
  return inst->exprContext && XEVGETEXPRESSIONDATATYPE(RpxExprContext(inst), RpxExpr(expr)) != 0xFFFF;
}

// Writes a named expression as "name()", a simple text constant without its quotes, and anything
// else as its formula text. Returns the number of characters copied, without the terminator.
int RpxExpressionDisplayText(ReportInstance* inst, FieldBody* field, char* out, int size) {
  if (size > 0) out[0] = 0;
  if (!field->expr || size <= 0 || !inst->exprContext) return 0;
  HEXPRCTX ctx = RpxExprContext(inst);
  HEXPR e = RpxExpr(field->expr);
  std::string text;
  char name[XEV_MAX_NAME + 1] = {};
  int n = XEVGETEXPRESSIONNAME(ctx, e, sizeof name, name);
  // "Formula12" has 9 characters and the prefix, so its text is shown instead of its name; the
  // bare name "Formula" has only 7 and appears as "Formula()".
  if (n > 0 && !(n > 7 && std::strncmp(name, "Formula", 7) == 0)) {
    text = std::string(name) + "()";
  } else {
    int length = XEVGETEXPRESSIONTEXTLENGTH(ctx, e);
    if (length <= 0) return 0;
    // One extra character leaves room for the terminator; the next line cuts the string to the
    // length the call returns.
    text.resize(static_cast<size_t>(length) + 1);
    text.resize(static_cast<size_t>(XEVGETEXPRESSIONTEXT(ctx, e, static_cast<WORD>(length + 1), text.data())));
    if (XEVGETEXPRESSIONDATATYPE(ctx, e) == XEV_TEXT && XEVISEXPRESSIONSIMPLE(ctx, e)) {
      size_t a = text.find_first_not_of(" \t\r\n");
      size_t b = text.find_last_not_of(" \t\r\n");
      // Drops the outer quotes and the blanks around them: for a blank followed by 'abc', a is 1
      // and b is 5, so three characters from index 2 remain. A single character gives an empty
      // string.
      std::string inner = a == std::string::npos || b <= a ? std::string() : text.substr(a + 1, b - a - 1);
      text.clear();
      for (size_t i = 0; i < inner.size(); ++i) {
        // Skips the first character of a doubled or backslashed quote, so it''s becomes it's.
        if ((inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ||
            (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '\''))
          ++i;
        text += inner[i];
      }
    }
  }
  FieldBody* next = RpxField(inst, field->next);
  // A width of -1 followed by a field whose x is -1 gets a blank, which keeps the two texts apart.
  if (field->width == -1 && next && next->x == -1) text += ' ';
  // Cuts to the buffer: with size 5, a text of 8 characters gives 4 and the terminator at out[4].
  int copy = static_cast<int>(text.size()) < size - 1 ? static_cast<int>(text.size()) : size - 1;
  std::memcpy(out, text.data(), static_cast<size_t>(copy));
  out[copy] = 0;
  return copy;
}

BOOL RpxIsExpressionUsed(ReportInstance* inst, WORD expr, WORD excludedObject) {
  if (!expr) return FALSE;
  if (RpxItemsUseExpression(inst, expr, excludedObject)) return TRUE;
  // Uses by excludedObject don't count, so a caller can ask whether anyone else still needs the
  // expression. The zero test above matters here, because unset expressions would match 0.
  return AnyBlockItem(inst, [&](WORD owner, WORD e) { return e == expr && owner != excludedObject; });
}

BOOL RpxDestroyExpressionIfUnused(ReportInstance* inst, WORD expr) {
  // Remaining uses are not tested here but in RPXXEVDELPERMISSIONPROC, which excludes no owner; a
  // record must therefore clear its own reference before calling this.
  if (!expr || RpxIsOwnExpression(inst, expr)) return FALSE;
  return XEVDESTROYEXP(RpxExprContext(inst), RpxExpr(expr));
}

LRESULT RpxExprMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_BUILDEXPR: {
      if (!inst->reportId || !inst->exprContext) return 0;
      HEXPR e = XEVBUILDEXPRESSION(reinterpret_cast<HWND>(wParam), RpxExprContext(inst), RpxExpr(0),
                                   LOWORD(lParam));
      RpxInvalidateUsedMarks(inst);
      return HandleToWord(e);
    }
    case RPXM_ISEXPRUSED:
      // wParam carries the expression, the low word of lParam the object to leave out, or 0 for
      // none.
      return RpxIsExpressionUsed(inst, static_cast<WORD>(wParam), LOWORD(lParam));
  }
  *handled = false;
  return 0;
}

extern "C" {

FARPROC CALLBACK RPXXEVLINKFUNC(LPCSTR name) {
  if (!name) return nullptr;
  // An engine export hides a function of the same name in the function module.
  if (FARPROC own = win::FindExport(RpxEngineModule(), name)) return own;
  return win::FindExport(FUNMODULEHANDLE(), name);
}

BOOL CALLBACK RPXXEVDELPERMISSIONPROC(HEXPRCTX context, HEXPR expression, HWND) {
  auto* inst = reinterpret_cast<ReportInstance*>(XEVGETUSERLONG(context));
  // Without a report instance deletion is refused. The 0 leaves no object out, so a single
  // remaining reference keeps the expression.
  return inst && !RpxIsExpressionUsed(inst, HandleToWord(expression), 0);
}

}  // extern "C"
