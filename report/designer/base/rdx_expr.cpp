// The designer's expression routines (rdx_base.h) on the expression library.
#include <cstring>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_resource.h"

namespace {

// Shows the expressions of a context as text, finds or parses them back from text, and fills list
// boxes and combos with them. Lookup and list filling both build their strings through
// DisplayText, so text taken from a filled list compares equal to what the lookup builds for that
// expression. Expressions and contexts travel as 16-bit words and are widened to handles for the
// library calls; word 0 stands for none.
HEXPRCTX Ctx(WORD context) { return WordToHandle<HEXPRCTX>(context); }
HEXPR Expr(WORD expression) { return WordToHandle<HEXPR>(expression); }

// The display text in a buffer sized for it; false for an expression without text.
bool DisplayText(WORD context, WORD expression, std::vector<char>& text) {
  int length = ExpressionDisplayLength(context, expression);
  if (length <= 0) return false;
  // Three more bytes hold "()" and the NUL: a name of 5 characters as the longest text gives a
  // buffer of 8, filled exactly.
  text.assign(static_cast<size_t>(length) + 3, 0);
  ExpressionDisplayText(context, expression, text.data(), static_cast<int>(text.size()));
  return true;
}

}  // namespace

int ExpressionDisplayText(WORD context, WORD expression, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 1;
  buffer[0] = 0;
  HEXPRCTX ctx = Ctx(context);
  HEXPR e = Expr(expression);
  // A generated name counts as no name here, so such an expression shows its source text.
  if (XEVGETEXPRESSIONNAMELENGTH(ctx, e) > 0 && !XEVISEXPNAMEGENERATED(ctx, e)) {
    XEVGETEXPRESSIONNAME(ctx, e, static_cast<WORD>(size), buffer);
    size_t used = std::strlen(buffer);
    // The parentheses go in only when they fit whole with their NUL, which the three copied bytes
    // include. With size 8, a name of 5 characters gets them and one of 6 stays bare.
    if (used + 2 < static_cast<size_t>(size)) std::memcpy(buffer + used, "()", 3);
  } else {
    XEVGETEXPRESSIONTEXT(ctx, e, static_cast<WORD>(size), buffer);
  }
  return 1;
}

int ExpressionDisplayLength(WORD context, WORD expression) {
  int name = XEVGETEXPRESSIONNAMELENGTH(Ctx(context), Expr(expression));
  int text = XEVGETEXPRESSIONTEXTLENGTH(Ctx(context), Expr(expression));
  return name > text ? name : text;
}

WORD FindExpressionByText(WORD context, LPCSTR text) {
  if (!context || !text) return 0;
  WORD count = XEVGETEXPRESSIONCOUNT(Ctx(context));
  std::vector<char> shown;
  for (WORD i = 0; i < count; ++i) {
    WORD e = HandleToWord(XEVHEXPFROMORDINAL(Ctx(context), i));
    if (!e || !DisplayText(context, e, shown)) continue;
    // The comparison heeds case, so "Total()" does not find an expression shown as "total()".
    if (lstrcmp(shown.data(), text) == 0) return e;
  }
  return 0;
}

WORD ParseOrFindExpression(WORD context, LPCSTR text, HWND window) {
  if (WORD found = FindExpressionByText(context, text)) return found;
  // The lookup answers 0 for a missing context or text as well as for no match, so both are tested
  // again before parsing.
  if (!context || !text) return 0;
  EXPRERROR error{};
  WORD type = 0;
  // No name: an unnamed expression ("" would give it a generated name, and a simple one
  // would then no longer be offered).
  HEXPR e = XEVPARSESTRING(Ctx(context), text, nullptr, &error, &type);
  if (e) return HandleToWord(e);
  XEVERRORDISPLAY(window, text, &error);
  if (window) {
    // The low word is the start and the high word the position just past the error: start 4 and
    // length 3 select the characters at 4, 5 and 6.
    SendMessage(window, EM_SETSEL, 0, MAKELPARAM(error.start, error.start + error.length));
    SetFocus(window);
  }
  return 0;
}

WORD CopyExpression(WORD context, WORD expression, HWND window) {
  if (!context || !expression) return 0;
  int length = XEVGETEXPRESSIONTEXTLENGTH(Ctx(context), Expr(expression));
  // A length of 0 or less still gives one zero byte, so the parser gets a terminated string.
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  XEVGETEXPRESSIONTEXT(Ctx(context), Expr(expression), static_cast<WORD>(text.size()), text.data());
  EXPRERROR error{};
  WORD type = 0;
  // The null name leaves the copy unnamed even when its source has a name.
  HEXPR copy = XEVPARSESTRING(Ctx(context), text.data(), nullptr, &error, &type);
  if (!copy && window) XEVERRORDISPLAY(window, text.data(), &error);
  return HandleToWord(copy);
}

BOOL IsCrosstabReference(WORD context, WORD expression) {
  // The sub-class is asked for only once the expression is known to be a simple input.
  return XEVISEXPRESSIONSIMPLEINPUT(Ctx(context), Expr(expression)) &&
         XEVGETSIMPLEINPUTSUBCLASS(Ctx(context), Expr(expression)) == 2;
}

BOOL IsOfferedExpression(WORD context, WORD expression) {
  // Both conditions must hold to hide an expression: a simple reference with a user's name is
  // offered, and so is a formula with a generated one.
  return !(XEVISEXPRESSIONSIMPLE(Ctx(context), Expr(expression)) &&
           XEVISEXPNAMEGENERATED(Ctx(context), Expr(expression)));
}

int FillExpressionList(WORD context, HWND window, BOOL numbersOnly, BOOL hideWhileFilling, BOOL noneEntry,
                       HGLOBAL* handles, BOOL listBox) {
  // Cleared first, so the early returns below leave the caller with a null handle and nothing to
  // free.
  if (handles) *handles = nullptr;
  if (!window) return 0;
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW;
  if (hideWhileFilling) SetWindowPos(window, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW);
  SendMessage(window, listBox ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
  // The window is shown again before the items go in. SWP_NOREDRAW suppresses the repaint, hence
  // the explicit invalidation for a combo.
  if (hideWhileFilling) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW);
    if (!listBox) InvalidateRect(window, nullptr, TRUE);
  }
  if (!context) return 1;
  WORD n = XEVGETEXPRESSIONCOUNT(Ctx(context));
  WORD* slots = nullptr;
  // This is an upper limit, as filtered expressions take no slot: 40 expressions and the "none"
  // entry reserve 41 words, and unused ones at the end stay 0.
  DWORD slotCount = static_cast<DWORD>(n) + (noneEntry ? 1 : 0);
  if (handles && slotCount) {
    *handles = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, slotCount * sizeof(WORD));
    slots = *handles ? static_cast<WORD*>(GlobalLock(*handles)) : nullptr;
  }
  DWORD next = 0;
  if (noneEntry) {
    char none[32] = {};
    LoadString(RdxLibrary().module, IDS_RDX_NONE, none, sizeof none);
    SendMessage(window, listBox ? LB_INSERTSTRING : CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(none));
    // Slot 0 keeps its zero from GMEM_ZEROINIT, which marks "none"; the expressions then start at
    // slot 1.
    ++next;
  }
  std::vector<char> text;
  for (WORD i = 0; i < n; ++i) {
    WORD e = HandleToWord(XEVHEXPFROMORDINAL(Ctx(context), i));
    if (!e || !IsOfferedExpression(context, e)) continue;
    if (numbersOnly && XEVGETEXPRESSIONDATATYPE(Ctx(context), Expr(e)) != 0) continue;
    if (!DisplayText(context, e, text)) continue;
    if (listBox) {
      ToolsListAddString(window, text.data(), 0);
    } else {
      ToolsComboAddString(window, text.data(), 0);
    }
    // Slots follow the order in which items are added. Without a block the list is still filled,
    // and only the handle words are left out.
    if (slots && next < slotCount) slots[next] = e;
    ++next;
  }
  if (slots) GlobalUnlock(*handles);
  return 1;
}
