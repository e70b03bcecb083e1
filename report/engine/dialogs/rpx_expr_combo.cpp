// The expression combo service: a combo or list box of the report's expressions in a
// dialog, the expression builder run for it, and the chosen expression applied as an
// object's condition.
//
// The record's private expression is one that no object uses yet (a copy made for
// editing, or one the builder made); whoever takes it over clears the field, and a
// release destroys it when it is still unused.
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/model/rpx_model.h"

namespace {

// Keeps a combo or list box in step with the report's expressions. RpxExprComboMessage picks the
// action by code: Refill and Select set the control up, Build runs the expression builder on the
// selection, Apply hands the chosen expression to the object, and a release frees what the record
// still owns. The control's state is translated back into an expression by comparing display
// texts, so DisplayText has to give the same text when filling and when searching.
HEXPRCTX Ctx(ReportInstance* inst) { return RpxExprContext(inst); }

// An expression named by the user shows as its name with "()", any other as its formula text; a
// generated name does not count.
std::string DisplayText(ReportInstance* inst, WORD expr) {
  HEXPRCTX ctx = Ctx(inst);
  char name[XEV_MAX_NAME + 1] = {};
  if (XEVGETEXPRESSIONNAME(ctx, RpxExpr(expr), sizeof name, name) > 0 && !XEVISEXPNAMEGENERATED(ctx, RpxExpr(expr)))
    return std::string(name) + "()";
  int length = XEVGETEXPRESSIONTEXTLENGTH(ctx, RpxExpr(expr));
  // One byte more for the terminator; the lower bound of 0 keeps a negative length from becoming a
  // huge size.
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  XEVGETEXPRESSIONTEXT(ctx, RpxExpr(expr), static_cast<WORD>(text.size()), text.data());
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool UserNamed(ReportInstance* inst, WORD expr) {
  char name[XEV_MAX_NAME + 1] = {};
  return XEVGETEXPRESSIONNAME(Ctx(inst), RpxExpr(expr), sizeof name, name) > 0 && !XEVISEXPNAMEGENERATED(Ctx(inst), RpxExpr(expr));
}

bool ListBox(const RpxExprComboRecord* r) { return r->flags & RPXEC_LISTBOX; }
UINT Msg(const RpxExprComboRecord* r, UINT list, UINT combo) { return ListBox(r) ? list : combo; }

void FreeEntries(RpxExprComboRecord* r) {
  if (r->entries) GlobalFree(r->entries);
  r->entries = nullptr;
}

// Rebuilds the control and the entries block that runs parallel to the added strings, with 0 for
// the none entry: none followed by the expressions 12 and 15 gives 0, 12, 15. The expression in
// listed gets past the filter for simple ones, so that a current or just built one can be
// selected.
void Refill(ReportInstance* inst, RpxExprComboRecord* r, WORD listed) {
  FreeEntries(r);
  if (r->flags & RPXEC_HIDE) ShowWindow(r->control, SW_HIDE);
  SendMessage(r->control, Msg(r, LB_RESETCONTENT, CB_RESETCONTENT), 0, 0);
  if (r->flags & RPXEC_HIDE) ShowWindow(r->control, SW_SHOW);
  if (!inst->exprContext) return;
  HEXPRCTX ctx = Ctx(inst);
  WORD count = XEVGETEXPRESSIONCOUNT(ctx);
  std::vector<WORD> words;
  if (r->flags & RPXEC_NONEENTRY) {
    char text[33] = {};
    LoadString(r->module, r->textId, text, sizeof text);
    SendMessage(r->control, Msg(r, LB_ADDSTRING, CB_ADDSTRING), 0, reinterpret_cast<LPARAM>(text));
    words.push_back(0);
  }
  for (WORD o = 0; o < count; ++o) {
    WORD e = HandleToWord(XEVHEXPFROMORDINAL(ctx, o));
    if (!e) continue;
    if (XEVISEXPRESSIONSIMPLEINPUT(ctx, RpxExpr(e))) {
      WORD sub = XEVGETSIMPLEINPUTSUBCLASS(ctx, RpxExpr(e));
      if ((sub == 2 && !(r->flags & RPXEC_INPUTS2)) || (sub == 4 && !(r->flags & RPXEC_INPUTS4))) continue;
    }
    if ((r->flags & RPXEC_NUMBERS) && XEVGETEXPRESSIONDATATYPE(ctx, RpxExpr(e)) != XEV_NUMBER) continue;
    // Simple expressions without a user's name are left out unless the record asks for all of
    // them.
    if (!(r->flags & RPXEC_ALL) && e != listed && !UserNamed(inst, e) && XEVISEXPRESSIONSIMPLE(ctx, RpxExpr(e))) continue;
    std::string text = DisplayText(inst, e);
    SendMessage(r->control, Msg(r, LB_ADDSTRING, CB_ADDSTRING), 0, reinterpret_cast<LPARAM>(text.c_str()));
    words.push_back(e);
  }
  // At least one word is requested, so an empty list still gets a block.
  r->entries = GlobalAlloc(GHND, static_cast<DWORD>(std::max<size_t>(words.size(), 1) * sizeof(WORD)));
  if (void* p = r->entries ? GlobalLock(r->entries) : nullptr) {
    std::memcpy(p, words.data(), words.size() * sizeof(WORD));
    GlobalUnlock(r->entries);
  }
}

// Searches by display text. Expression 0 or a text that is not found clears the selection and
// answers 1.
LRESULT Select(ReportInstance* inst, RpxExprComboRecord* r, WORD expr) {
  int at = -1;
  if (expr) {
    std::string text = DisplayText(inst, expr);
    at = ListBox(r) ? ToolsFindListString(r->control, text.c_str()) : RpxFindComboText(r->control, text.c_str());
  }
  SendMessage(r->control, Msg(r, LB_SETCURSEL, CB_SETCURSEL), static_cast<WPARAM>(at), 0);
  return at < 0 ? 1 : 0;
}

// Goes from the selected text back to an expression, taking the first by ordinal with that text.
// No selection, an empty text or no match gives 0.
WORD Selected(ReportInstance* inst, RpxExprComboRecord* r) {
  LRESULT at = SendMessage(r->control, Msg(r, LB_GETCURSEL, CB_GETCURSEL), 0, 0);
  if (at < 0) return 0;
  LRESULT length = SendMessage(r->control, Msg(r, LB_GETTEXTLEN, CB_GETLBTEXTLEN), static_cast<WPARAM>(at), 0);
  if (length <= 0) return 0;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(r->control, Msg(r, LB_GETTEXT, CB_GETLBTEXT), static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  if (!inst->exprContext) return 0;
  WORD count = XEVGETEXPRESSIONCOUNT(Ctx(inst));
  for (WORD o = 0; o < count; ++o) {
    WORD e = HandleToWord(XEVHEXPFROMORDINAL(Ctx(inst), o));
    if (e && DisplayText(inst, e) == text) return e;
  }
  return 0;
}

bool UsedByObject(ReportInstance* inst, WORD e) { return RpxSendSelf(inst, RPXM_ISEXPRUSED, e, 0) != 0; }

// A private copy of e: a named formula is referred to by name, anything else cloned.
WORD Copy(ReportInstance* inst, WORD e) {
  if (UserNamed(inst, e)) {
    char name[XEV_MAX_NAME + 1] = {};
    XEVGETEXPRESSIONNAME(Ctx(inst), RpxExpr(e), sizeof name, name);
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(Ctx(inst), (std::string(name) + "()").c_str(), "", &error, &type));
  }
  return HandleToWord(XEVCLONEEXPRESSION(Ctx(inst), RpxExpr(e)));
}

// Keeps objects from sharing an expression. With current 5, choosing 7 needs a copy and choosing 5
// does not; with no current one, 7 is copied if an object already uses it.
bool NeedsCopy(ReportInstance* inst, const RpxExprComboRecord* r, WORD e) {
  return e && ((r->current && r->current != e) || (!r->current && UsedByObject(inst, e)));
}

// Edits the private expression if there is one, otherwise the selected one, which is copied first
// where NeedsCopy says so. The control is then refilled, because the builder may have changed
// texts or added expressions.
LRESULT Build(ReportInstance* inst, RpxExprComboRecord* r) {
  WORD e = Selected(inst, r);
  if (!r->privateExpr && NeedsCopy(inst, r, e)) r->privateExpr = Copy(inst, e);
  WORD edited = r->privateExpr ? r->privateExpr : e;
  WORD result = HandleToWord(XEVBUILDEXPRESSION(r->owner, Ctx(inst), RpxExpr(edited), 0));
  // The object's own expression was edited in place, so the report has changed already, without an
  // Apply.
  if (result && result == r->current) RpxSetModified(inst, 1);
  Refill(inst, r, result ? result : e);
  Select(inst, r, result ? result : e);
  if (r->privateExpr) {
    // The builder gave no result, so the private expression is dropped, and destroyed if no object
    // uses it.
    if (!result) {
      if (!UsedByObject(inst, r->privateExpr)) RpxDestroyExpressionIfUnused(inst, r->privateExpr);
      r->privateExpr = 0;
    }
  } else if (!e && result && !UsedByObject(inst, result)) {
    // A new expression built with nothing selected belongs to the record until Apply hands it over
    // or a release destroys it.
    r->privateExpr = result;
  }
  return 1;
}

// Makes the selected expression the object's condition, or removes the condition when nothing is
// selected. Answers 0 without touching the report if the selection is already the current one.
LRESULT Apply(ReportInstance* inst, RpxExprComboRecord* r) {
  WORD e = Selected(inst, r);
  if (e == r->current) return 0;
  WORD given = e;
  if (e && e == r->privateExpr) {
    r->privateExpr = 0;  // the object takes it over
  } else if (NeedsCopy(inst, r, e)) {
    given = Copy(inst, e);
  }
  RpxSendSelf(inst, RPXM_SETCONDITION, r->object, given);
  WORD old = r->current;
  r->current = given;
  // Has to follow RPXM_SETCONDITION: before it, the object itself would still count as a user of
  // the old expression.
  if (old && !UsedByObject(inst, old)) RpxDestroyExpressionIfUnused(inst, old);
  RpxSetModified(inst, 1);
  return 1;
}

}  // namespace

LRESULT RpxExprComboMessage(ReportInstance* inst, WPARAM code, RpxExprComboRecord* r) {
  if (!r) return 0;
  switch (code) {
    case 1:
      Refill(inst, r, r->current);
      Select(inst, r, r->current);
      return 1;
    // Clears a combo's selection when its first entry is selected; list boxes are left alone.
    case 2:
      if (!ListBox(r) && SendMessage(r->control, CB_GETCURSEL, 0, 0) == 0)
        SendMessage(r->control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      return 1;
    // Release: destroys the private expression if no object took it over and frees the entries.
    // Both fields are cleared, so a second release finds nothing to do.
    case 3:
      if (r->privateExpr && !UsedByObject(inst, r->privateExpr)) RpxDestroyExpressionIfUnused(inst, r->privateExpr);
      r->privateExpr = 0;
      FreeEntries(r);
      return 1;
    case 4:
      return Build(inst, r);
    case 5:
      return Apply(inst, r);
    case 6:
      return Selected(inst, r);
  }
  return 0;
}
