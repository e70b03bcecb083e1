// The report's expression context: every formula of the report (field values,
// conditions, totals, crosstab categories and cells) lives in one EXPRLIB context,
// created with the report and destroyed when it closes. Callbacks named in the
// context resolve to the engine's exports first, then to EXPRLIB's function module.
//
// Expressions are 16-bit handles of that context; model records hold them as
// WORDs. An expression that no record refers to any more is destroyed by the one
// that let go of it.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"

namespace {

// A walk over every block, line and field of the band table; stops when f answers true.
template <class F>
bool AnyBlockItem(ReportInstance* inst, F f) {
  // Blocks come in slot order, and within a slot as header, detail, footer. An id that gives no
  // block is skipped, but a line or field id that gives no record ends its chain, because the link
  // to the next one is in the record itself.
  for (int slot = 0; slot < RPX_LEVELSLOTS; ++slot) {
    const RpxBandSlot& band = inst->bands[slot];
    for (WORD id : {band.header, band.detail, band.footer}) {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      if (!b) continue;
      if (f(b->id, b->condition)) return true;
      for (WORD l = b->firstLine; l;) {
        auto* line = RpxRecord<BlockLine>(inst, l, RPXK_LINE);
        if (!line) break;
        if (f(l, line->condition)) return true;
        for (WORD fid = line->firstField; fid;) {
          FieldBody* field = RpxField(inst, fid);
          if (!field) break;
          // A field can hold two expressions, its value and its condition; both are put to f under
          // the field's own id.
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

// Widens the stored WORD without testing it. Whether there is a context at all has to be asked of
// inst->exprContext.
HEXPRCTX RpxExprContext(ReportInstance* inst) { return WordToHandle<HEXPRCTX>(inst->exprContext); }

// Answers FALSE while a context exists and leaves that one alone, so a report never loses a live
// context by a second call.
BOOL RpxCreateEvalContext(ReportInstance* inst) {
  if (inst->exprContext) return FALSE;
  HEXPRCTX ctx = XEVCREATEEC(inst->ownerWindow, RPXXEVLINKFUNC, nullptr, 0);
  if (!ctx) return FALSE;
  inst->exprContext = HandleToWord(ctx);
  // The callbacks are handed the context and no report. RPXXEVDELPERMISSIONPROC and RPXXEVDELFUNC
  // read the report back from this value.
  XEVSETUSERLONG(ctx, reinterpret_cast<LPARAM>(inst));
  XEVSETDELPERMISSIONCALLBACK(ctx, RPXXEVDELPERMISSIONPROC);
  XEVSETNUMBERTEXTPROC(ctx, RPXXEVNUMBERTEXT);
  return TRUE;
}

// Works without a context too. The zero afterwards turns away the functions that test exprContext
// and lets RpxCreateEvalContext run again.
BOOL RpxDestroyEvalContext(ReportInstance* inst) {
  if (inst->exprContext) XEVDESTROYEC(RpxExprContext(inst));
  inst->exprContext = 0;
  return TRUE;
}

// 0 stands for "no expression" and passes, even without a context. Any other handle must have a
// data type in this report's context; 0xFFFF marks one that has none.
BOOL RpxIsReportExpression(ReportInstance* inst, WORD expr) {
  if (!expr) return TRUE;
  return inst->exprContext && XEVGETEXPRESSIONDATATYPE(RpxExprContext(inst), RpxExpr(expr)) != 0xFFFF;
}

// Writes the text that stands for the field's expression and returns its length without the
// terminator. A size above 0 always leaves out terminated, on the early returns as well.
int RpxExpressionDisplayText(ReportInstance* inst, FieldBody* field, char* out, int size) {
  if (size > 0) out[0] = 0;
  if (!field->expr || size <= 0 || !inst->exprContext) return 0;
  HEXPRCTX ctx = RpxExprContext(inst);
  HEXPR e = RpxExpr(field->expr);
  std::string text;
  char name[XEV_MAX_NAME + 1] = {};
  int n = XEVGETEXPRESSIONNAME(ctx, e, sizeof name, name);
  // A name that starts with "Formula" and goes on after it counts as no name: "Formula12" falls
  // through to the expression's text, while "Total" shows as "Total()". The bare name "Formula"
  // has n = 7 and still shows as "Formula()".
  if (n > 0 && !(n > 7 && std::strncmp(name, "Formula", 7) == 0)) {
    text = std::string(name) + "()";
  } else {
    int length = XEVGETEXPRESSIONTEXTLENGTH(ctx, e);
    if (length <= 0) return 0;
    text.resize(static_cast<size_t>(length) + 1);
    // The buffer has one byte more than the text for the terminator; this second resize cuts it to
    // the count the call returned.
    text.resize(static_cast<size_t>(XEVGETEXPRESSIONTEXT(ctx, e, static_cast<WORD>(length + 1), text.data())));
    size_t a = text.find_first_not_of(" \t\r\n");
    size_t b = text.find_last_not_of(" \t\r\n");
    // A text constant shows without its quotes; a text input, also a simple
    // expression, shows by its name as it stands.
    bool literal = a != std::string::npos && b > a && text[a] == '\'' && text[b] == '\'';
    // Quotes at both ends would also fit an expression that joins two text constants, so the data
    // type and the simple test have to agree before the quotes are taken off.
    if (literal && XEVGETEXPRESSIONDATATYPE(ctx, e) == XEV_TEXT && XEVISEXPRESSIONSIMPLE(ctx, e)) {
      std::string inner = a == std::string::npos || b <= a ? std::string() : text.substr(a + 1, b - a - 1);
      text.clear();
      for (size_t i = 0; i < inner.size(); ++i) {
        // A quote inside the constant is written as two quotes or as backslash and quote. Skipping
        // the first of the pair leaves one quote: 'it''s' becomes it's. A backslash before any
        // other character stays.
        if ((inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ||
            (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '\''))
          ++i;
        text += inner[i];
      }
    }
  }
  FieldBody* next = RpxField(inst, field->next);
  // A chained field begins where this one ends, and this one has no fixed width, so the blank
  // keeps the two texts apart.
  if (field->width == -1 && next && next->x == -1) text += ' ';
  // One byte is kept for the terminator: with size 5, "Total()" is cut to "Tota" and 4 is
  // returned.
  int copy = static_cast<int>(text.size()) < size - 1 ? static_cast<int>(text.size()) : size - 1;
  std::memcpy(out, text.data(), static_cast<size_t>(copy));
  out[copy] = 0;
  return copy;
}

// excludedObject lets an owner ask whether anything besides itself holds the expression; callers
// pass 0 to exempt nobody. The model's items are asked first, then the conditions and field values
// of the band table.
BOOL RpxIsExpressionUsed(ReportInstance* inst, WORD expr, WORD excludedObject) {
  if (!expr) return FALSE;
  if (RpxItemsUseExpression(inst, expr, excludedObject)) return TRUE;
  return AnyBlockItem(inst, [&](WORD owner, WORD e) { return e == expr && owner != excludedObject; });
}

// Does not look for users among the fields and conditions itself. The caller asks
// RpxIsExpressionUsed beforehand, as ReleaseExpression does; here only 0 and the expressions
// claimed by RpxIsOwnExpression are refused.
BOOL RpxDestroyExpressionIfUnused(ReportInstance* inst, WORD expr) {
  if (!expr || RpxIsOwnExpression(inst, expr)) return FALSE;
  return XEVDESTROYEXP(RpxExprContext(inst), RpxExpr(expr));
}

// The result 0 is also a valid answer to a handled message, so the caller has to read `handled` to
// learn whether the message belonged here.
LRESULT RpxExprMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_BUILDEXPR: {
      if (!inst->reportId || !inst->exprContext) return 0;
      // lParam: the expression to edit, 0 for a new one.
      HEXPR e = XEVBUILDEXPRESSION(reinterpret_cast<HWND>(wParam), RpxExprContext(inst), RpxExpr(LOWORD(lParam)), 0);
      // Done whatever the builder returned, so marks computed before the dialog are not relied on
      // after it.
      RpxInvalidateUsedMarks(inst);
      return HandleToWord(e);
    }
    case RPXM_ISEXPRUSED:
      return RpxIsExpressionUsed(inst, static_cast<WORD>(wParam), LOWORD(lParam));
    case RPXM_SETHELPPATH: {
      auto* path = reinterpret_cast<const char*>(lParam);
      // A null path clears the stored one; a longer path is cut to the array and still terminated.
      lstrcpyn(inst->helpPath, path ? path : "", sizeof inst->helpPath);
      // The evaluator's help lives in the same directory, given with its backslash.
      std::string dir = inst->helpPath;
      // Keeps everything through the last backslash: "C:\RPT\A.HLP" gives "C:\RPT\". A path
      // without a backslash gives an empty directory.
      size_t slash = dir.rfind('\\');
      dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
      if (inst->exprContext)
        XEVSETHELPPATH(RpxExprContext(inst), dir.c_str(), reinterpret_cast<HINSTANCE>(wParam));
      return 0;
    }
  }
  *handled = false;
  return 0;
}

extern "C" {

// The names that CallbackOfClass puts into an item are turned into addresses here.
FARPROC CALLBACK RPXXEVLINKFUNC(LPCSTR name) {
  if (!name) return nullptr;
  if (FARPROC own = win::FindExport(RpxEngineModule(), name)) return own;
  return win::FindExport(FUNMODULEHANDLE(), name);
}

// Grants deletion only when nothing in the report holds the expression. A context with no report
// tied to it gets a refusal.
BOOL CALLBACK RPXXEVDELPERMISSIONPROC(HEXPRCTX context, HEXPR expression, HWND) {
  auto* inst = reinterpret_cast<ReportInstance*>(XEVGETUSERLONG(context));
  return inst && !RpxIsExpressionUsed(inst, HandleToWord(expression), 0);
}

}  // extern "C"

// ---- Named items and the expression services of the model ----

WORD RpxFindExpressionByText(ReportInstance* inst, const char* text) {
  // Compares the whole text exactly, so case and blanks count. The first match in ordinal order
  // wins; 0 means none.
  if (!inst->exprContext || !text || !*text) return 0;
  HEXPRCTX ctx = RpxExprContext(inst);
  WORD count = XEVGETEXPRESSIONCOUNT(ctx);
  std::string buffer;
  for (WORD i = 0; i < count; ++i) {
    HEXPR e = XEVHEXPFROMORDINAL(ctx, i);
    if (!e) continue;
    int length = XEVGETEXPRESSIONTEXTLENGTH(ctx, e);
    if (length <= 0) continue;
    buffer.assign(static_cast<size_t>(length) + 1, '\0');
    XEVGETEXPRESSIONTEXT(ctx, e, static_cast<WORD>(length + 1), buffer.data());
    if (std::strcmp(buffer.c_str(), text) == 0) return HandleToWord(e);
  }
  return 0;
}

// Equal text gives the same handle back, so several records can share one expression. This is why
// a record that lets go of one must look for other holders first. Error details are not passed on;
// the caller sees the handle alone.
WORD RpxParseExpression(ReportInstance* inst, const char* text) {
  if (!inst->exprContext || !text || !*text) return 0;
  if (WORD found = RpxFindExpressionByText(inst, text)) return found;
  EXPRERROR error{};
  WORD type = 0;
  return HandleToWord(XEVPARSESTRING(RpxExprContext(inst), text, "", &error, &type));
}

namespace {

// Resolved by name through the link callback, to the engine's exports.
const char* CallbackOfClass(WORD itemClass) {
  // Classes without a case of their own are evaluated as totals.
  switch (itemClass) {
    case RPXITEM_INPUT:
      return "RpxXevEvalVar";
    case RPXITEM_CROSSTAB:
      return "RpxXevEvalXTab";
    case RPXITEM_VARIABLE:
      return "RpxXevEvalVariable";
    default:
      return "RpxXevEvalTotal";
  }
}

}  // namespace

// Registers a named item and returns the expression that consists of just its name, or 0. An
// expression with that text already in the context is returned before type and class are looked
// at.
WORD RpxAddReportItem(ReportInstance* inst, const char* name, WORD ownerType, WORD itemClass) {
  // 64 characters pass and 65 are refused, which bounds the strcpy below.
  if (!inst->exprContext || !name || strnlen(name, 65) >= 65) return 0;
  if (WORD found = RpxFindExpressionByText(inst, name)) return found;
  EXPRITEM item{};
  item.kind = XEV_NAMEDITEM;
  switch (ownerType) {
    case 1:
      item.type = XEV_DATE;
      break;
    case 3:
      item.type = XEV_NUMBER;
      break;
    case 4:
      item.type = XEV_TEXT;
      break;
    default:
      return 0;
  }
  item.callbackName = CallbackOfClass(itemClass);
  std::strcpy(item.name, name);
  item.itemClass = itemClass;
  if (!XEVADDEXPRESSIONITEM(RpxExprContext(inst), &item)) return 0;
  // The item has to be in the context first, since the text parsed here is its name.
  return RpxParseExpression(inst, name);
}

void RpxDeleteExpressionItem(ReportInstance* inst, const char* name) {
  if (inst->exprContext) XEVDELETEEXPITEM(RpxExprContext(inst), XEV_NAMEDITEM, name, RPXXEVDELFUNC);
}

// Hands out ids, not body pointers, so the caller can change fields while going through the
// result. 0 gives an empty list instead of all fields without an expression.
std::vector<WORD> RpxFieldsWithExpression(ReportInstance* inst, WORD expr) {
  std::vector<WORD> ids;
  if (!expr) return ids;
  // The walk's callback is a plain function and cannot capture, so its state travels as a pointer
  // in the LPARAM. The local struct outlives the walk.
  struct Walk {
    WORD expr;
    std::vector<WORD>* ids;
  } walk{expr, &ids};
  RpxForEachField(
      inst,
      [](ReportInstance*, void* rec, LPARAM user) -> BOOL {
        auto* w = reinterpret_cast<Walk*>(user);
        auto* f = static_cast<FieldBody*>(rec);
        if (f->expr == w->expr) w->ids->push_back(f->id);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return ids;
}

// Collects the fields whose expression uses the item, then sets each one again. Setting lays out
// lines and notifies clients, so it waits until the walk is over.
void RpxRefreshItemUsers(ReportInstance* inst, const char* newName) {
  HEXPRCTX ctx = RpxExprContext(inst);
  std::vector<std::pair<WORD, WORD>> users;
  struct Walk {
    HEXPRCTX ctx;
    const char* name;
    std::vector<std::pair<WORD, WORD>>* users;
  } walk{ctx, newName, &users};
  RpxForEachField(
      inst,
      [](ReportInstance*, void* rec, LPARAM user) -> BOOL {
        auto* w = reinterpret_cast<Walk*>(user);
        auto* f = static_cast<FieldBody*>(rec);
        if (f->expr && XEVISITEMUSED(w->ctx, RpxExpr(f->expr), XEV_NAMEDITEM, w->name))
          w->users->emplace_back(f->id, f->expr);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  // The handle stays the same and nothing is let go, hence FALSE for release. The call is made for
  // its effects: simple flags, layout and notifications are renewed.
  for (auto [field, expr] : users) RpxSetFieldExpression(inst, field, expr, FALSE);
}

// The order matters: the fields let go first, because each of them is laid out again on the way
// and must not hold a destroyed handle. Clients hear of it last, with field id 0 as no single
// field is meant.
extern "C" BOOL CALLBACK RPXXEVDELFUNC(HEXPRCTX context, HEXPR expression, WORD, WORD) {
  auto* inst = reinterpret_cast<ReportInstance*>(XEVGETUSERLONG(context));
  if (!inst) return TRUE;
  WORD expr = HandleToWord(expression);
  RpxClearFieldExpressions(inst, expr);
  XEVDESTROYEXP(context, expression);
  RpxNotifyClients(inst, 0, RPXN_EXPRCHANGED, 0, expr, 0);
  return TRUE;
}
