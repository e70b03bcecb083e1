// The expression builder ("XEVBUILDER") and the syntax error message.
//
// The builder edits one expression of a context: its name and its text, with lists of
// the context's items and named formulas, functions, operators and, for a column, the
// values the owner supplies (XEVSETLISTVALUESCALLBACK). A double click puts the entry
// into the text at the caret. OK parses the text: a syntax error is shown and its span
// selected, and the dialog stays; an existing expression keeps its handle and ordinal
// and takes the new text (and name). "Löschen" destroys the expression when the owner's
// delete-permission callback allows it.
#include <cstring>
#include <string>

#include "platform/exprlib/src/expr_internal.h"
#include "platform/exprlib/src/builder_ids.h"
#include "platform/win/exports.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_user.h"

namespace xev {
namespace {

// One dialog session. The exported functions build it on their stack, which works because the
// dialog is modal; the dialog procedure reaches it through a window property. The caller sees
// result only when the dialog ends with code 1.
struct Builder {
  HEXPRCTX context;
  HEXPR expression;  // being edited, or 0
  WORD limit;        // text length limit, 0 = none
  // Apply compares this with the parsed shape, so a valid formula is still refused where a list or
  // range is wanted.
  int shape;         // the shape the text must have (XEV_FORMULA, XEV_LIST, XEV_RANGE)
  // Shown only when there is no expression to edit; otherwise the expression's own text is loaded.
  std::string initial;
  HEXPR result = nullptr;
};

const char* const kOperators[] = {"+", "-", "*", "/", "||", "=", "<>", "<", "<=", ">", ">=",
                                  "AND", "OR", "NOT", "LIKE", "IS NULL", "BETWEEN", "IN", "(", ")"};

std::string ItemText(HWND list, int index) {
  int n = static_cast<int>(SendMessage(list, LB_GETTEXTLEN, index, 0));
  // LB_GETTEXTLEN answers -1 for a bad index, so this covers failure as well as an empty entry.
  if (n <= 0) return {};
  // One extra byte takes the NUL that LB_GETTEXT writes; the resize below cuts it off again.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessage(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(s.data()));
  s.resize(strnlen(s.data(), s.size()));
  return s;
}

std::string DlgText(HWND dialog, int id) {
  HWND h = GetDlgItem(dialog, id);
  int n = GetWindowTextLength(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetDlgItemText(dialog, id, s.data(), n + 1);
  s.resize(strnlen(s.data(), s.size()));
  return s;
}

// Needs a valid context, which RunBuilder has checked before the dialog opens.
void Fill(HWND dialog, Builder* b) {
  Context* c = ContextFrom(b->context);
  Expression* self = ExpressionFrom(c, b->expression);
  HWND items = GetDlgItem(dialog, IDC_XEV_ITEMS);
  HWND functions = GetDlgItem(dialog, IDC_XEV_FUNCTIONS);
  HWND operators = GetDlgItem(dialog, IDC_XEV_OPERATORS);
  for (const auto& item : c->items) {
    std::string text = item->name;
    // Named items and keywords share one list; functions get their own and carry "()", so the
    // entry can be inserted as a call.
    HWND list = item->kind == XEV_FUNCTION ? functions : items;
    if (item->kind == XEV_FUNCTION) text += "()";
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // Slots of destroyed expressions are null. The edited expression is left out so that it is not
  // offered as a reference to itself, unnamed ones cannot be referred to, and lists and ranges are
  // not offered.
  for (Expression* e : c->slots)
    if (e && e != self && !e->name.empty() && e->shape == XEV_FORMULA) {
      std::string text = e->name + "()";
      SendMessage(items, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  for (const char* op : kOperators) SendMessage(operators, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(op));
  if (self) {
    // A generated name is not shown. The field stays empty, and Apply takes an empty name as
    // "leave the name alone".
    if (!self->generatedName) SetDlgItemText(dialog, IDC_XEV_NAME, self->name.c_str());
    SetDlgItemText(dialog, IDC_XEV_TEXT, self->text.c_str());
  } else {
    SetDlgItemText(dialog, IDC_XEV_TEXT, b->initial.c_str());
  }
  // Zero means no limit here, so the message is not sent and the control keeps its default. The
  // limit restrains typing only; a longer text set above is not cut.
  if (b->limit) SendDlgItemMessage(dialog, IDC_XEV_TEXT, EM_LIMITTEXT, b->limit, 0);
  SendDlgItemMessage(dialog, IDC_XEV_NAME, EM_LIMITTEXT, XEV_MAX_NAME, 0);
  EnableWindow(GetDlgItem(dialog, IDC_XEV_DELETE), self != nullptr);
}

void Insert(HWND dialog, HWND list) {
  int index = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (index < 0) return;
  std::string text = ItemText(list, index);
  int id = GetDlgCtrlID(list);
  // Spaces keep an operator or call from running into its neighbours: "AND" inserted after "a"
  // gives "a AND ". Items and values go in unchanged.
  if (id == IDC_XEV_OPERATORS || id == IDC_XEV_FUNCTIONS) text = " " + text + " ";
  // Replaces the current selection, or inserts at the caret when nothing is selected. After a
  // syntax error the faulty span is selected, so a double click overwrites it.
  SendDlgItemMessage(dialog, IDC_XEV_TEXT, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SetFocus(GetDlgItem(dialog, IDC_XEV_TEXT));
}

// The values of the selected column, as the owner lists them.
void ListValues(HWND dialog, Builder* b) {
  Context* c = ContextFrom(b->context);
  HWND items = GetDlgItem(dialog, IDC_XEV_ITEMS);
  HWND values = GetDlgItem(dialog, IDC_XEV_VALUES);
  // Cleared before the checks, so values of the previously selected column do not remain when the
  // new entry has none.
  SendMessage(values, LB_RESETCONTENT, 0, 0);
  int index = static_cast<int>(SendMessage(items, LB_GETCURSEL, 0, 0));
  if (!c || !c->listValues || index < 0) return;
  std::string name = ItemText(items, index);
  Item* item = c->FindValueItem(name);
  if (!item || item->kind != XEV_NAMEDITEM) return;
  WORD out = 0;
  // The count is raised just for the owner's callback; keep the two steps paired if a return is
  // added between them.
  ++c->depth;
  c->listValues(b->context, name.c_str(), values, TRUE, &out);
  --c->depth;
}

void ShowError(HWND dialog, const std::string& text, const EXPRERROR& error) {
  XEVERRORDISPLAY(dialog, text.c_str(), &error);
  // The selection runs from start up to, not including, start + length: start 2 and length 1
  // select the third character.
  SendDlgItemMessage(dialog, IDC_XEV_TEXT, EM_SETSEL, 0, MAKELONG(error.start, error.start + error.length));
  SetFocus(GetDlgItem(dialog, IDC_XEV_TEXT));
}

const char* ShapeMessage(int shape) {
  switch (shape) {
    case XEV_LIST: return "Der Ausdruck ist keine Liste (Werte durch Kommas getrennt).";
    case XEV_RANGE: return "Der Ausdruck ist kein Bereich (Wert AND Wert).";
    // Reached when a formula was expected but the text parsed as a list or range.
    default: return "Eine Liste oder ein Bereich ist hier keine Formel.";
  }
}

// Runs its checks before the first change, so a rejected text, shape or name leaves the edited
// expression as it was. False keeps the dialog open.
bool Apply(HWND dialog, Builder* b) {
  Context* c = ContextFrom(b->context);
  std::string text = DlgText(dialog, IDC_XEV_TEXT);
  std::string name = DlgText(dialog, IDC_XEV_NAME);
  EXPRERROR error{};
  Expression* self = ExpressionFrom(c, b->expression);
  ParseResult r = Parse(c, text, self);
  if (!r.ok) {
    ShowError(dialog, text, r.error);
    return false;
  }
  if (r.shape != b->shape) {
    // The error spans the whole text, so ShowError selects all of it.
    SetError(&error, XEVERR_SYNTAX, 0, text.size(), ShapeMessage(b->shape));
    ShowError(dialog, text, error);
    return false;
  }
  // Skipped when the name is empty or still the expression's own; otherwise the lookup below would
  // report that name as taken by itself.
  if (!name.empty() && (!self || !SameName(name, self->name))) {
    bool taken = c->FindNamed(name) || c->FindValueItem(name) || c->FindItem(XEV_FUNCTION, name);
    if (!ValidName(name) || taken) {
      SetError(&error, taken ? XEVERR_NAMEINUSE : XEVERR_BADNAME, 0, 0,
               taken ? "Der Name ist schon vergeben." : "Ung\xFCltiger Name f\xFCr eine Formel.");
      XEVERRORDISPLAY(dialog, name.c_str(), &error);
      SetFocus(GetDlgItem(dialog, IDC_XEV_NAME));
      return false;
    }
  }
  if (!self) {
    // An empty name field passes "", which asks for a generated name.
    b->result = XEVPARSESTRING(b->context, text.c_str(), name.c_str(), &error, nullptr);
    return b->result != nullptr;
  }
  // The edited expression keeps its handle and ordinal.
  self->text = text;
  // Shape and type must be read before the root is moved out of r. A long column counts as text.
  self->shape = r.shape;
  self->type = r.root->type == XEV_LONG ? XEV_TEXT : r.root->type;
  self->root = std::move(r.root);
  c->Touch();
  if (!name.empty() && !SameName(name, self->name)) {
    // An unnamed expression can take the name directly, as no other text refers to it. A named one
    // goes through the rename call, which also rewrites the texts that use the old name.
    if (self->name.empty()) {
      self->name = name;
      self->generatedName = false;
      c->Touch();
    } else {
      XEVRENAMEEXPRESSIONITEM(b->context, XEV_NAMEDEXPR, self->name.c_str(), name.c_str());
    }
  }
  b->result = self->handle;
  return true;
}

BOOL CALLBACK BuilderProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* b = reinterpret_cast<Builder*>(GetProp(dialog, "XEVBUILDER"));
  switch (msg) {
    case WM_INITDIALOG:
      b = reinterpret_cast<Builder*>(lParam);
      SetProp(dialog, "XEVBUILDER", reinterpret_cast<HANDLE>(b));
      Fill(dialog, b);
      return TRUE;
    case WM_COMMAND: {
      // Commands can arrive before WM_INITDIALOG has stored the property, for instance while
      // controls are being created.
      if (!b) return FALSE;
      WORD id = static_cast<WORD>(wParam);
      WORD code = HIWORD(lParam);
      switch (id) {
        case IDOK:
          if (Apply(dialog, b)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_XEV_DELETE: {
          Context* c = ContextFrom(b->context);
          Expression* e = ExpressionFrom(c, b->expression);
          if (!e) return TRUE;
          bool allowed = true;
          // Without a callback, deletion is allowed. If it is refused, or the destroy call fails,
          // the dialog stays open.
          if (c->delPermission) {
            ++c->depth;
            allowed = c->delPermission(b->context, b->expression, dialog) != 0;
            --c->depth;
          }
          if (allowed && XEVDESTROYEXP(b->context, b->expression)) {
            b->result = nullptr;
            EndDialog(dialog, 2);
          }
          return TRUE;
        }
        case IDC_XEV_ITEMS:
          if (code == LBN_SELCHANGE) ListValues(dialog, b);
          if (code == LBN_DBLCLK) Insert(dialog, GetDlgItem(dialog, id));
          return TRUE;
        case IDC_XEV_FUNCTIONS:
        case IDC_XEV_OPERATORS:
        case IDC_XEV_VALUES:
          if (code == LBN_DBLCLK) Insert(dialog, GetDlgItem(dialog, id));
          return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // Window properties must be removed before the window is gone; the Builder itself belongs to
      // the caller.
      RemoveProp(dialog, "XEVBUILDER");
      return FALSE;
  }
  return FALSE;
}

HEXPR RunBuilder(HWND owner, Builder* b) {
  Context* c = ContextFrom(b->context);
  // Refused while the context is evaluating, since the dialog can change or destroy expressions.
  if (!c || c->evaluating) return nullptr;
  // Handle 0 means a new expression; a nonzero handle that is not found in this context is an
  // error.
  if (b->expression && !ExpressionFrom(c, b->expression)) return nullptr;
  int r = DialogBoxParam(FUNMODULEHANDLE(), "XEVBUILDER", owner, BuilderProc, reinterpret_cast<LPARAM>(b));
  // Code 1 is OK, 0 cancel and 2 deleted; a dialog that could not be created answers neither 1 nor
  // a result.
  return r == 1 ? b->result : nullptr;
}

}  // namespace
}  // namespace xev

using namespace xev;

extern "C" {

HEXPR XEVBUILDEXPRESSION(HWND owner, HEXPRCTX context, HEXPR expression, WORD flags) {
  // A new expression is a formula; an edited one keeps its shape.
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  Builder b{context, expression, flags, e ? e->shape : XEV_FORMULA, {}};
  return RunBuilder(owner, &b);
}

HEXPR XEVBUILDEXPRESSIONOFTYPE(HWND owner, HEXPRCTX context, HEXPR expression, WORD flags,
                               WORD shape, LPCSTR initialText) {
  // An unknown shape falls back to a formula: 3 becomes XEV_FORMULA. For an existing expression
  // the given shape applies, not the one it has.
  Builder b{context, expression, flags, shape <= XEV_RANGE ? shape : XEV_FORMULA,
            initialText ? initialText : ""};
  return RunBuilder(owner, &b);
}

int XEVERRORDISPLAY(HWND owner, LPCSTR text, const EXPRERROR* error) {
  std::string message = error && error->message[0] ? error->message : "Syntaxfehler";
  // For these codes the text is not a formula with a faulty place in it; Apply passes the rejected
  // name, for example.
  if (error && text && error->code != XEVERR_BADBLOCK && error->code != XEVERR_BADNAME &&
      error->code != XEVERR_NAMEINUSE) {
    std::string t(text, strnlen(text, XEV_MAX_TEXT));
    // Clamped because substr throws when the start lies beyond the end. For "1+*2" with start 2
    // the message gets "(Zeichen 3)" and the line "1+>>*2"; the shown position counts from 1.
    size_t at = std::min<size_t>(error->start, t.size());
    message += " (Zeichen " + std::to_string(at + 1) + ")\n\n" + t.substr(0, at) + ">>" + t.substr(at);
  }
  return MessageBox(owner, message.c_str(), "Formel", MB_OK | MB_ICONEXCLAMATION);
}

}  // extern "C"
