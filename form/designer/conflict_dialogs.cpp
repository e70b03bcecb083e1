// The dialogs "TableConflict" and "ColumnConflict": before the designer binds an object to
// a table or a column that clashes with the form's bindings, the table checks ask here.
// Each shows the object concerned, the rule it breaks and the objects holding the
// disputed table or column; OK gives those up (the dialog ends with 1, the check then
// reports no conflict), Abbrechen keeps them (0, the conflict stands).
//
// The dialog's state (document, target, option bytes) lives from WM_INITDIALOG to the
// end of the dialog; the dialogs are modal, so one state serves both.
#include <cstdio>
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"

namespace {

constexpr int kNameStatic = 90, kRuleStatic = 91, kObjectList = 70;
// Objects of the target: windowed data children with their column references, bound to
// the target's table (and, for a column, to that column too).
constexpr WORD kTableObjects = FRT_LIST_CHILDREN | 0x0004 | FRT_LIST_DATA | FRT_LIST_COLUMNREF | FRT_LIST_TABLE;
constexpr WORD kColumnObjects = kTableObjects | FRT_LIST_SAMECOLUMN;

struct ConflictState {
  FormDocument* document = nullptr;
  FormObject* target = nullptr;
  BYTE useParent = 0, same = 0;
  std::string columnRef;  // table, NUL, column, NUL ("ColumnConflict")
} g_state;

FormDocument* DocumentOfWord(WORD local) {
  auto* d = local ? static_cast<FormDocument*>(LocalLock(WordToHandle<HLOCAL>(local))) : nullptr;
  if (d) LocalUnlock(WordToHandle<HLOCAL>(local));
  return d;
}

std::string NameOf(FormObject* o) {
  char name[FOM_NAMESIZE] = "";
  if (o && FomGetProp(o, FOMP_NAME, name, sizeof name) <= 0) name[0] = 0;
  name[sizeof name - 1] = 0;
  return name;
}

// "Title - [object]", centred over the owner, with the control library's set-up.
void SetUpDialog(HWND dialog, FormObject* current) {
  char title[128] = "";
  GetWindowText(dialog, title, sizeof title);
  std::string caption = std::string(title) + " - [" + NameOf(current) + "]";
  SetWindowText(dialog, caption.c_str());
  SetDlgItemText(dialog, kNameStatic, NameOf(current).c_str());
  DGTLCENTERDIALOG(dialog);
  SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
}

// A list item "name<Tab>column reference" in two halves of its rectangle: the name cut
// from its end until it fits the first half, the reference in the second.
void DrawConflictItem(const DRAWITEMSTRUCT* item) {
  if (!item || item->itemID == static_cast<UINT>(-1)) return;
  char text[FOM_NAMESIZE + FOM_COLUMNREFSIZE + 2] = "";
  SendMessage(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  text[sizeof text - 1] = 0;
  const char* tab = std::strchr(text, '\t');
  std::string name = tab ? std::string(text, static_cast<size_t>(tab - text)) : std::string(text);
  std::string reference = tab ? std::string(tab + 1) : std::string();
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  bool selected = item->itemState & ODS_SELECTED;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  int half = (r.right - r.left) / 2;
  while (!name.empty() && LOWORD(GetTextExtent(dc, name.c_str(), static_cast<int>(name.size()))) > half)
    name.pop_back();
  RECT first = r, second = r;
  first.right = static_cast<SHORT>(r.left + half);
  second.left = first.right;
  DrawText(dc, name.c_str(), static_cast<int>(name.size()), &first, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  DrawText(dc, reference.c_str(), static_cast<int>(reference.size()), &second,
           DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}


void End(HWND dialog, int result) {
  g_state = ConflictState{};
  EndDialog(dialog, result);
}

bool OkEnabled(HWND dialog) {
  HWND ok = GetDlgItem(dialog, IDOK);
  return ok && IsWindowEnabled(ok);
}

}  // namespace

void FetDrawTableConflictItem(const DRAWITEMSTRUCT* item) { DrawConflictItem(item); }
void FetDrawColumnConflictItem(const DRAWITEMSTRUCT* item) { DrawConflictItem(item); }

BOOL CALLBACK DLGTABLECONFLICT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_state = ConflictState{};
      g_state.document = DocumentOfWord(LOWORD(lParam));
      g_state.useParent = LOBYTE(HIWORD(lParam));
      g_state.same = HIBYTE(HIWORD(lParam));
      FormObject* current = g_state.document ? g_state.document->currentObject : nullptr;
      g_state.target = g_state.useParent && current ? FomGetParent(current) : current;
      char rule[300] = "";
      FormLoadString(g_state.same ? IDS_FET_SOURCERULE : IDS_FET_TABLERULE, rule, sizeof rule);
      SetDlgItemText(dialog, kRuleStatic, rule);
      char table[FOM_COLUMNREFSIZE] = "";
      if (g_state.target && FomGetProp(g_state.target, FOMP_TABLE, table, sizeof table) <= 0) table[0] = 0;
      if (g_state.target)
        FrtFillObjectList(GetDlgItem(dialog, kObjectList), g_state.target, table, kTableObjects);
      SetUpDialog(dialog, current);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK && OkEnabled(dialog)) {
        if (g_state.target) {
          FrtUnbindChildren(g_state.target, nullptr);
          FomDeleteProp(g_state.target, FOMP_TABLE);
        }
        End(dialog, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        End(dialog, 0);
        return TRUE;
      }
      break;
    case CTLM_OWNERDRAW:
      FetDrawTableConflictItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case KDM_HELP: return KrnShowHelp(lParam, HELP_FET_TABLECONFLICT);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

BOOL CALLBACK DLGCOLUMNCONFLICT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_state = ConflictState{};
      g_state.document = DocumentOfWord(LOWORD(lParam));
      FormObject* current = g_state.document ? g_state.document->currentObject : nullptr;
      g_state.target = current ? FomGetParent(current) : nullptr;
      if (LPCSTR ref = g_state.document ? g_state.document->conflictColumnRef : nullptr) {
        size_t table = std::strlen(ref);
        g_state.columnRef.assign(ref, table + 1 + std::strlen(ref + table + 1) + 1);
      }
      if (g_state.target && !g_state.columnRef.empty())
        FrtFillObjectList(GetDlgItem(dialog, kObjectList), g_state.target, g_state.columnRef.c_str(), kColumnObjects);
      SetUpDialog(dialog, current);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK && OkEnabled(dialog)) {
        if (g_state.target && !g_state.columnRef.empty()) FrtUnbindChildren(g_state.target, g_state.columnRef.c_str());
        End(dialog, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        End(dialog, 0);
        return TRUE;
      }
      break;
    case CTLM_OWNERDRAW:
      FetDrawColumnConflictItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case KDM_HELP: return KrnShowHelp(lParam, HELP_FET_COLUMNCONFLICT);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}
