// What the report's named items (inputs, variables, totals, crosstabs) hold of the
// expression context: their own expressions (the parsed text of their names, kept
// while they live) and the expressions they compute with.
#include "report/engine/rpx_internal.h"

namespace {

// Calls f(object id, expression, is own expression) for every expression an item holds; stops at true.
template <class F>
bool AnyItemExpression(ReportInstance* inst, F f) {
  for (WORD at = inst->firstInput; at;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) break;
    if (f(at, in->ownExpr, true)) return true;
    at = in->next;
  }
  for (WORD at = inst->firstTotal; at;) {
    auto* t = RpxRecord<RpxTotalPrefix>(inst, at, RPXK_TOTAL);
    if (!t) break;
    if (f(at, t->ownExpr, true) || f(at, t->valueExpr, false)) return true;
    at = LOWORD(t->next);
  }
  return false;
}

}  // namespace

BOOL RpxIsOwnExpression(ReportInstance* inst, WORD expr) {
  return expr && AnyItemExpression(inst, [&](WORD, WORD e, bool own) { return own && e == expr; });
}

BOOL RpxItemsUseExpression(ReportInstance* inst, WORD expr, WORD excludedObject) {
  return expr && AnyItemExpression(inst, [&](WORD owner, WORD e, bool) { return e == expr && owner != excludedObject; });
}

void RpxMarkGroupInputs(ReportInstance* inst) {
  if (!inst->inputCount) return;
  for (int g = RPXLEVEL_FIRSTGROUP; g <= RPXLEVEL_LASTGROUP; ++g) {
    auto* lv = RpxRecord<GroupLevel>(inst, inst->bands[g].level, RPXK_LEVEL);
    if (!lv) continue;
    if (auto* in = RpxRecord<RpxInputPrefix>(inst, lv->keyInput, RPXK_INPUT)) in->usedMarks |= RPXUSED_USED;
  }
}
