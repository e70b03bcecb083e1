// Used-item analysis: which inputs, totals and crosstabs the report's computed
// expressions need, and which input statistics they ask for. The result is a set of
// marks in the records, valid while the instance's used-marks flag stays set (every
// change that can alter it clears the flag).
//
// The work set holds expression handles in ascending order without duplicates. Only
// expressions that are not simple are added; a simple one that is a single input or
// total reference marks that input or total at once, so that a field showing one
// input or one total alone still has its value fetched or accumulated.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "report/engine/model/rpx_model.h"

namespace {

// Finds what a report needs by walking from what is printed back to what feeds it. Seed collects
// the expressions of blocks, lines and fields. CrosstabPass, TotalPass and InputPass then search
// that set for item names, in this order because a crosstab can bring in expressions that name
// totals, and a total's expression can name inputs. The marks sit in the records and also show
// which totals and crosstabs are already expanded, so RpxMarkUsedItems clears them before the
// walk.
const char* const kMaximum[] = {"Maximum", "ReportMaximum"};
const char* const kMinimum[] = {"Minimum", "ReportMinimum"};
const char* const kSumAverage[] = {"Sum", "ReportSum", "Average", "ReportAverage"};

// The low word of next is the following record's id, and 0 ends the list. An id that cannot be
// resolved ends it too, keeping the records found so far.
template <class T>
std::vector<T*> List(ReportInstance* inst, WORD head, WORD kind) {
  std::vector<T*> out;
  for (WORD at = head; at;) {
    T* rec = RpxRecord<T>(inst, at, kind);
    if (!rec) break;
    out.push_back(rec);
    at = LOWORD(rec->next);
  }
  return out;
}

// Holds plain pointers into the records, so no input, total or crosstab may be deleted while an
// Analysis is in use.
struct Analysis {
  ReportInstance* inst;
  HEXPRCTX ctx;
  std::vector<RpxInputPrefix*> inputs;
  std::vector<RpxTotalPrefix*> totals;
  std::vector<RpxCrosstabPrefix*> crosstabs;
  std::vector<WORD> set;

  bool Uses(WORD h, const char* name, WORD kind = XEV_NAMEDITEM) {
    return XEVISITEMUSED(ctx, RpxExpr(h), kind, name) != 0;
  }
  template <class T>
  bool Refers(WORD h, T* rec) {
    return rec->ownExpr == h || Uses(h, rec->name);
  }
  void Add(WORD h) {
    if (!h) return;
    if (XEVISEXPRESSIONSIMPLE(ctx, RpxExpr(h))) {
      for (RpxInputPrefix* in : inputs)
        if (Refers(h, in)) in->usedMarks |= RPXUSED_USED;
      // A total shown on its own still needs what its expression reads.
      for (RpxTotalPrefix* t : totals)
        if (!(t->flags & RPXTOTALF_USED) && Refers(h, t)) {
          // Set before the recursive Add: a total whose expression leads back to itself is then
          // skipped, which ends the recursion.
          t->flags |= RPXTOTALF_USED;
          Add(t->valueExpr);
        }
      for (RpxCrosstabPrefix* x : crosstabs)
        if (!(x->flags & 1) && Refers(h, x)) {
          x->flags |= 1;
          AddCategories(x);
        }
      return;
    }
    // Keeps the order and drops duplicates: with {3, 7} in the set, 5 goes in before 7, while a
    // second 7 changes nothing.
    auto at = std::lower_bound(set.begin(), set.end(), h);
    if (at == set.end() || *at != h) set.insert(at, h);
  }
  void MarkInput(WORD id) {
    for (RpxInputPrefix* in : inputs)
      if (in->id == id) in->usedMarks |= RPXUSED_USED;
  }
  void AddCategories(RpxCrosstabPrefix* x) {
    // Each list has at most 8 handles and ends at its first 0, so {12, 15, 0} adds 12 and 15.
    for (const WORD* list : {x->rowExprs, x->colExprs})
      for (int i = 0; i < 8 && list[i]; ++i) Add(list[i]);
    Add(x->cellExpr);
  }
  bool UsesAny(WORD h, std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (Uses(h, name, XEV_FUNCTION)) return true;
    return false;
  }

  void Seed() {
    for (int slot = 0; slot < RPX_LEVELSLOTS; ++slot) {
      RpxBandSlot band = inst->bands[slot];
      // A group level (slots 1 to 8) names its break input by id and not through an expression, so
      // the input is marked directly.
      if (slot >= RPXLEVEL_FIRSTGROUP && slot <= RPXLEVEL_LASTGROUP)
        if (auto* lv = RpxRecord<GroupLevel>(inst, band.level, RPXK_LEVEL)) MarkInput(lv->keyInput);
      for (WORD blockId : {band.header, band.detail, band.footer}) {
        auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
        if (!b) continue;
        Add(b->condition);
        for (WORD p = b->firstPicture; p;) {
          auto* pic = RpxRecord<RpxPicturePrefix>(inst, p, RPXK_PICTURE);
          if (!pic) break;
          if (pic->boundKind == RPXK_INPUT) MarkInput(pic->boundItem);
          p = pic->placed.next;
        }
        for (WORD l = b->firstLine; l;) {
          auto* line = RpxRecord<BlockLine>(inst, l, RPXK_LINE);
          if (!line) break;
          Add(line->condition);
          for (WORD f = line->firstField; f;) {
            FieldBody* field = RpxField(inst, f);
            if (!field) break;
            Add(field->expr);
            f = field->next;
          }
          l = line->next;
        }
      }
    }
  }

  void CrosstabPass() {
    for (size_t k = 0; k < set.size(); ++k) {
      // Copied out because Add may insert into the set, which shifts its elements or moves its
      // storage.
      WORD h = set[k];
      for (RpxCrosstabPrefix* x : crosstabs) {
        if ((x->flags & 1) || !Refers(h, x)) continue;
        x->flags |= 1;
        AddCategories(x);
      }
    }
  }

  void TotalPass() {
    for (size_t k = 0; k < set.size(); ++k) {
      WORD h = set[k];
      for (RpxTotalPrefix* t : totals) {
        if ((t->flags & RPXTOTALF_USED) || !Refers(h, t)) continue;
        t->flags |= RPXTOTALF_USED;
        Add(t->valueExpr);
      }
    }
  }

  void InputPass() {
    // The size can be read once, as this pass adds nothing to the set.
    size_t size = set.size();
    for (size_t k = 0; k < size; ++k) {
      WORD h = set[k];
      for (RpxInputPrefix* in : inputs) {
        if (in->ownExpr == h) {
          in->usedMarks |= RPXUSED_USED;
        } else if (Uses(h, in->name)) {
          in->usedMarks |= RPXUSED_USED;
          // The function is looked for in the whole expression, not per input: if one expression
          // takes the Maximum of A and adds B, both A and B get the mark.
          if (!(in->usedMarks & RPXUSED_MAX) && UsesAny(h, {kMaximum[0], kMaximum[1]})) in->usedMarks |= RPXUSED_MAX;
          if (!(in->usedMarks & RPXUSED_MIN) && UsesAny(h, {kMinimum[0], kMinimum[1]})) in->usedMarks |= RPXUSED_MIN;
          if (!(in->usedMarks & RPXUSED_SUM) &&
              UsesAny(h, {kSumAverage[0], kSumAverage[1], kSumAverage[2], kSumAverage[3]}))
            in->usedMarks |= RPXUSED_SUM;
        }
      }
      for (RpxTotalPrefix* t : totals)
        if (!(t->flags & RPXTOTALF_USED) && Refers(h, t)) t->flags |= RPXTOTALF_USED;
      for (RpxCrosstabPrefix* x : crosstabs)
        if (!(x->flags & 1) && Refers(h, x)) x->flags |= 1;
    }
  }
};

}  // namespace

BOOL RpxMarkUsedItems(ReportInstance* inst) {
  // Set before the early exits, so a report with nothing to analyse also counts as done; those
  // exits leave the marks as they are.
  inst->flags |= RPXF_USEDMARKSVALID;
  if (!inst->firstInput && !inst->firstTotal && !inst->firstCrosstab) return FALSE;
  if (!inst->exprContext) return FALSE;
  Analysis a{inst, RpxExprContext(inst), List<RpxInputPrefix>(inst, inst->firstInput, RPXK_INPUT),
             List<RpxTotalPrefix>(inst, inst->firstTotal, RPXK_TOTAL),
             List<RpxCrosstabPrefix>(inst, inst->firstCrosstab, RPXK_CROSSTAB), {}};
  // Clears the low five bits and keeps the upper three: 0xE7 becomes 0xE0.
  for (RpxInputPrefix* in : a.inputs) in->usedMarks &= static_cast<BYTE>(~0x1F);
  for (RpxTotalPrefix* t : a.totals) t->flags &= static_cast<BYTE>(~RPXTOTALF_USED);
  for (RpxCrosstabPrefix* x : a.crosstabs) x->flags &= static_cast<BYTE>(~1);
  a.set.reserve(200);
  a.Seed();
  a.CrosstabPass();
  a.TotalPass();
  a.InputPass();
  // Has to come last, since Seed and InputPass both set the used mark.
  for (RpxInputPrefix* in : a.inputs)
    if (in->usedMarks & RPXUSED_USED) in->usedMarks |= RPXUSED_COPY;
  return TRUE;
}
