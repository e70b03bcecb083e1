// What the report's named items (inputs, variables, totals, crosstabs) hold of the
// expression context: their own expressions (the parsed text of their names, kept
// while they live) and the expressions they compute with.
#include <cstring>
#include <initializer_list>
#include <string>

#include "report/engine/model/rpx_model.h"
#include "report/run/rpx_run.h"

namespace {

// Calls f(object id, expression, is own expression) for every expression an item holds; stops at true.
template <class F>
bool AnyItemExpression(ReportInstance* inst, F f) {
  // The four chains are walked in turn: inputs, variables, totals, crosstabs. A link that does not
  // resolve ends only its own chain, and the walk goes on with the next. Items without an
  // expression pass 0 to f, so callers must rule out 0 themselves.
  for (WORD at = inst->firstInput; at;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) break;
    if (f(at, in->ownExpr, true)) return true;
    at = in->next;
  }
  for (WORD at = inst->firstVariable; at;) {
    auto* v = RpxRecord<RpxVariablePrefix>(inst, at, RPXK_VARIABLE);
    if (!v) break;
    if (f(at, v->ownExpr, true)) return true;
    // Here and in the two chains below, the link is wider than an id, and the id is its low word.
    at = LOWORD(v->next);
  }
  for (WORD at = inst->firstTotal; at;) {
    auto* t = RpxRecord<RpxTotalPrefix>(inst, at, RPXK_TOTAL);
    if (!t) break;
    // A total holds two expressions: its own and the one it sums, which is reported as not own.
    if (f(at, t->ownExpr, true) || f(at, t->valueExpr, false)) return true;
    at = LOWORD(t->next);
  }
  for (WORD at = inst->firstCrosstab; at;) {
    auto* x = RpxRecord<RpxCrosstabPrefix>(inst, at, RPXK_CROSSTAB);
    if (!x) break;
    if (f(at, x->ownExpr, true) || f(at, x->cellExpr, false)) return true;
    // All eight row and column places are reported, with unused ones passed on as they are.
    for (int i = 0; i < 8; ++i)
      if (f(at, x->rowExprs[i], false) || f(at, x->colExprs[i], false)) return true;
    at = LOWORD(x->next);
  }
  return false;
}

}  // namespace

BOOL RpxIsOwnExpression(ReportInstance* inst, WORD expr) {
  // The test for 0 comes first, since an item without an own expression would otherwise match.
  return expr && AnyItemExpression(inst, [&](WORD, WORD e, bool own) { return own && e == expr; });
}

// Own expressions count as use too. An excludedObject of 0 excludes nothing, because the walk
// visits nonzero ids only.
BOOL RpxItemsUseExpression(ReportInstance* inst, WORD expr, WORD excludedObject) {
  return expr && AnyItemExpression(inst, [&](WORD owner, WORD e, bool) { return e == expr && owner != excludedObject; });
}

// Marks the key input of each existing group level as used. It only sets the bit: marks from
// earlier calls stay, and other bits are kept.
void RpxMarkGroupInputs(ReportInstance* inst) {
  if (!inst->inputCount) return;
  for (int g = RPXLEVEL_FIRSTGROUP; g <= RPXLEVEL_LASTGROUP; ++g) {
    auto* lv = RpxRecord<GroupLevel>(inst, inst->bands[g].level, RPXK_LEVEL);
    if (!lv) continue;
    if (auto* in = RpxRecord<RpxInputPrefix>(inst, lv->keyInput, RPXK_INPUT)) in->usedMarks |= RPXUSED_USED;
  }
}

// Clears the binding of report pictures that show this item. With pictures bound to 12 and 15, a
// call for 12 changes only the first.
void RpxUnbindPicturesOf(ReportInstance* inst, WORD item) {
  RpxForEachReportPicture(
      inst,
      [](ReportInstance*, void* record, LPARAM unbound) -> BOOL {
        auto* p = static_cast<RpxPicturePrefix*>(record);
        // The item id comes through the LPARAM, as the lambda captures nothing. A picture without
        // a bound kind is left alone even if the id matches.
        if (p->boundItem == static_cast<WORD>(unbound) && p->boundKind) {
          p->boundItem = 0;
          p->boundKind = 0;
        }
        return TRUE;
      },
      item);
}

// ---- Values of the named items, asked by the evaluator ----

namespace {

// The context's user long must hold the instance pointer; the callbacks below return FALSE when it
// is null.
ReportInstance* Owner(HEXPRCTX context) { return reinterpret_cast<ReportInstance*>(XEVGETUSERLONG(context)); }

// T needs a name and a next link with the id in its low word. The match is exact and
// case-sensitive, and an unresolved link ends the search with null.
template <class T>
T* FindNamed(ReportInstance* inst, WORD head, WORD kind, const char* name) {
  for (WORD at = head; at;) {
    auto* h = RpxRecord<T>(inst, at, kind);
    if (!h) break;
    if (std::strcmp(h->name, name) == 0) return h;
    at = LOWORD(h->next);
  }
  return nullptr;
}

// The result buffer is untyped and must have room for a DbNumber. Returning TRUE lets callers
// store the value and finish in one statement.
BOOL Number(LPVOID result, const DbNumber& value) {
  std::memcpy(result, &value, sizeof(DbNumber));
  return TRUE;
}

}  // namespace

extern "C" {

BOOL CALLBACK RPXXEVEVALVAR(HEXPRCTX context, WORD, WORD size, LPVOID result, LPCSTR name) {
  ReportInstance* inst = Owner(context);
  RpxInputPrefix* in = inst && name ? RpxFindInput(inst, name) : nullptr;
  if (!in || !result) return FALSE;
  // A value from the running report comes first; the defaults below apply only when it has none to
  // give.
  if (RpxRunInputValue(inst, in->id, in->type, size, result)) return TRUE;
  // Before the first row (and outside a run) an input shows its type's default.
  switch (in->type) {
    case RPXTYPE_DATE: {
      DbNumber one{};
      // A date defaults to the number 1, while a number defaults to an all-zero DbNumber.
      NumFromInt64(1, &one);
      return Number(result, one);
    }
    case RPXTYPE_NUMBER: {
      DbNumber null{};
      return Number(result, null);
    }
    case RPXTYPE_STRING:
      FUNSTRVARRESULT(result, size, "");
      return TRUE;
  }
  // Types without a named item, such as object, have no value to give.
  return FALSE;
}

BOOL CALLBACK RPXXEVEVALVARIABLE(HEXPRCTX context, WORD, WORD size, LPVOID result, LPCSTR name) {
  ReportInstance* inst = Owner(context);
  auto* v = inst && name ? FindNamed<RpxVariablePrefix>(inst, inst->firstVariable, RPXK_VARIABLE, name) : nullptr;
  if (!v || !result) return FALSE;
  switch (v->type) {
    case RPXTYPE_DATE:
      return Number(result, v->dateValue);
    case RPXTYPE_NUMBER:
      return Number(result, v->numberValue);
    case RPXTYPE_STRING:
      // With size 0 and no text, a zero WORD is written directly. With any other size, missing
      // text is passed on as an empty string.
      if (size == 0 && !v->text) {
        *static_cast<WORD*>(result) = 0;
        return TRUE;
      }
      FUNSTRVARRESULT(result, size, v->text ? v->text : "");
      return TRUE;
  }
  return FALSE;
}

BOOL CALLBACK RPXXEVEVALTOTAL(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR name) {
  ReportInstance* inst = Owner(context);
  auto* t = inst && name ? FindNamed<RpxTotalPrefix>(inst, inst->firstTotal, RPXK_TOTAL, name) : nullptr;
  if (!t || !result) return FALSE;
  // Per-group totals with a reset level from 1 to the last group get their value from
  // RpxTotalGroupValue. Others, including a flagged total with reset level 0, return the running
  // value.
  if ((t->flags & RPXTOTALF_PERGROUP) && t->resetLevel >= 1 && t->resetLevel <= RPXLEVEL_LASTGROUP) {
    RpxTotalGroupValue(inst, t, static_cast<DbNumber*>(result));
    return TRUE;
  }
  return Number(result, t->current);
}

BOOL CALLBACK RPXXEVEVALXTAB(HEXPRCTX context, WORD, WORD size, LPVOID result, LPCSTR name) {
  ReportInstance* inst = Owner(context);
  auto* x = inst && name ? FindNamed<RpxCrosstabPrefix>(inst, inst->firstCrosstab, RPXK_CROSSTAB, name) : nullptr;
  if (!x || !result) return FALSE;
  std::string table;
  // The table text exists only when the run can supply it; otherwise the crosstab shows its own
  // name.
  if (RpxRunXtabText(inst, x->name, &table)) {
    FUNSTRVARRESULT(result, size, table.c_str());
    return TRUE;
  }
  FUNSTRVARRESULT(result, size, x->name);
  return TRUE;
}

}  // extern "C"
