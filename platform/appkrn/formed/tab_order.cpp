// The tab-order dialog: the form's children in their tab order, reordered by the list's
// buttons or by clicking the children one after the other, handed back through hook 37.
//
// Protocol with the form (hook 37, `kind`):
//   open: 4 (how many take part) -> 5 (fill that many entries) -> hook 34 (dialog opens)
//   OK:   2 (the user accepted); the form answers with JFEDSAVETABORDERCHANGES, which
//         writes each entry's new position and sends 3 (apply) -> the dialog closes
//   closing in any way: 1, then hook 34 (dialog closes)
// States: Closed <-> Open (one dialog at a time: opening another closes the first).
// While open, with the tab-order global flag set by the form, a click on a child that
// takes part gives it the next position (1 for the first click) and moves nothing.
// Invariant: the list holds every entry once; item data is the entry's index.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/appkrn/formed/fed_window_data.h"
#include "platform/win/exports.h"
#include "platform/win/invariant.h"
#include "resources/appkrn/formed_ids.h"

namespace fed {
namespace {

struct TabOrderDialog {
  HWND dialog = nullptr;
  HWND window = nullptr;  // the window whose children are ordered (given back to the form)
  std::vector<JFEDTABORDERENTRY> entries;
  int nextClick = 0;  // list index the next click on a child takes
};
TabOrderDialog& Tab() {
  static TabOrderDialog t;
  return t;
}

HWND List() { return GetDlgItem(Tab().dialog, IDC_TABORDER_LIST); }

std::string EntryText(int position, HWND window) {
  char kind[64] = {};
  HINSTANCE kernel = win::ModuleFromAddress(reinterpret_cast<const void*>(&Tab));
  if (!LoadString(kernel, IDS_FED_KIND + JFEDWINDOWTYPE(window), kind, sizeof kind)) lstrcpy(kind, "?");
  std::string text = std::to_string(position) + "  " + kind;
  char own[64] = {};
  GetWindowText(window, own, sizeof own);
  if (*own) text += std::string(": ") + own;
  return text;
}

// Fills the list again from the items' order, keeping the selection.
void Renumber(int select) {
  HWND list = List();
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  std::vector<LRESULT> order;
  for (int i = 0; i < n; ++i) order.push_back(SendMessage(list, LB_GETITEMDATA, i, 0));
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < n; ++i) {
    HWND w = WordToHandle<HWND>(Tab().entries[static_cast<size_t>(order[i])].window);
    int at = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryText(i + 1, w).c_str())));
    SendMessage(list, LB_SETITEMDATA, at, order[i]);
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  if (select >= 0 && select < n) SendMessage(list, LB_SETCURSEL, select, 0);
}

// Moves the list item at `from` to `to`.
void MoveItem(int from, int to) {
  HWND list = List();
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  if (from < 0 || from >= n || to < 0 || to >= n) return;
  LRESULT data = SendMessage(list, LB_GETITEMDATA, from, 0);
  SendMessage(list, LB_DELETESTRING, from, 0);
  SendMessage(list, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(""));
  SendMessage(list, LB_SETITEMDATA, to, data);
  Renumber(to);
}

void Open(HWND dialog) {
  TabOrderDialog& t = Tab();
  t.dialog = dialog;
  t.nextClick = 0;
  LRESULT count = CallTabOrder(dialog, 4, t.window, nullptr, 0, 0);
  t.entries.assign(static_cast<size_t>(std::clamp<LRESULT>(count, 0, 32767)), JFEDTABORDERENTRY{});
  int filled = 0;
  if (!t.entries.empty()) {
    LRESULT r = CallTabOrder(dialog, 5, t.window, t.entries.data(), 0, static_cast<WORD>(t.entries.size()));
    filled = static_cast<int>(std::clamp<LRESULT>(r, 0, static_cast<LRESULT>(t.entries.size())));
  }
  t.entries.resize(static_cast<size_t>(filled));
  // The list starts in the order the form gave (by position; ties keep the array order).
  std::vector<size_t> order(t.entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return t.entries[a].position < t.entries[b].position; });
  HWND list = List();
  for (size_t i : order) {
    int at = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("")));
    SendMessage(list, LB_SETITEMDATA, at, static_cast<LPARAM>(i));
  }
  Renumber(0);
  ORVEK_INVARIANT(SendMessage(list, LB_GETCOUNT, 0, 0) == static_cast<LRESULT>(t.entries.size()),
                  "the list holds every entry");
  CallModifyDialogList(dialog, TRUE);
}

void Closed(HWND dialog) {
  TabOrderDialog& t = Tab();
  if (t.dialog != dialog) return;
  HWND window = t.window;
  t = TabOrderDialog{};
  CallTabOrder(dialog, 1, window, nullptr, 0, 0);
  CallModifyDialogList(dialog, FALSE);
}

BOOL CALLBACK TabOrderProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      Open(dialog);
      return TRUE;
    case WM_COMMAND: {
      int cur = static_cast<int>(SendMessage(List(), LB_GETCURSEL, 0, 0));
      switch (LOWORD(wParam)) {
        case IDOK: {
          TabOrderDialog& t = Tab();
          CallTabOrder(dialog, 2, t.window, t.entries.data(), 0, static_cast<WORD>(t.entries.size()));
          DestroyWindow(dialog);
          return TRUE;
        }
        case IDCANCEL:
          DestroyWindow(dialog);
          return TRUE;
        case IDC_TABORDER_UP:
          MoveItem(cur, cur - 1);
          return TRUE;
        case IDC_TABORDER_DOWN:
          MoveItem(cur, cur + 1);
          return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY:
      Closed(dialog);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// A click on a form child in design mode while the tab-order dialog is open: true when
// the click set the child's place (and the editor does nothing else with it).
bool TabOrderClick(HWND child) {
  TabOrderDialog& t = Tab();
  if (!t.dialog || !(JFEDGETGLOBALFLAGS() & JFED_GF_TABORDER)) return false;
  HWND list = List();
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    size_t e = static_cast<size_t>(SendMessage(list, LB_GETITEMDATA, i, 0));
    if (WordToHandle<HWND>(t.entries[e].window) != child) continue;
    if (t.nextClick >= n) t.nextClick = 0;
    MoveItem(i, t.nextClick++);
    return true;
  }
  return false;
}

}  // namespace fed

extern "C" {

HWND JFEDCREATETABORDERDLG(HWND owner, HWND window, WORD, WORD) {
  fed::TabOrderDialog& t = fed::Tab();
  if (t.dialog) DestroyWindow(t.dialog);
  t.window = window;
  HINSTANCE kernel = win::ModuleFromAddress(reinterpret_cast<const void*>(&fed::Tab));
  HWND dialog = CreateDialogParam(kernel, "TABORDER", owner, fed::TabOrderProc, 0);
  if (!dialog) {
    t = fed::TabOrderDialog{};
    return nullptr;
  }
  ShowWindow(dialog, SW_SHOW);
  return dialog;
}

BOOL JFEDSAVETABORDERCHANGES(HWND dialog) {
  fed::TabOrderDialog& t = fed::Tab();
  if (!dialog || t.dialog != dialog) return FALSE;
  HWND list = fed::List();
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    size_t e = static_cast<size_t>(SendMessage(list, LB_GETITEMDATA, i, 0));
    t.entries[e].position = static_cast<WORD>(i + 1);
  }
  fed::CallTabOrder(dialog, 3, t.window, t.entries.data(), 0, static_cast<WORD>(t.entries.size()));
  return TRUE;
}

}  // extern "C"
