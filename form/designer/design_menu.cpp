// The menus of the form document: every item is enabled exactly when the document window
// carries its command out (FormCommandHandled), or when it is one of the kernel's own;
// the rest is grayed, so that no enabled item does nothing. Check marks follow the flags
// they show.
#include <iterator>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/designer/fet_services.h"
#include "platform/appkrn/appkrn_docs.h"

namespace {

bool IsKernelCommand(UINT id) {
  return (id >= IDM_KRN_NEW && id <= IDM_KRN_EXIT && id != IDM_KRN_PRINT && id != IDM_KRN_PRINTSETUP) ||
         (id >= IDM_KRN_CASCADE && id <= IDM_KRN_CLOSEALL) || (id >= IDM_KRN_HELPINDEX && id <= IDM_KRN_ABOUT) ||
         id >= IDM_KRN_FIRSTCHILD;
}

void Update(HMENU menu, const FormDocument* d) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      Update(sub, d);
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    if (id == 0 || id == static_cast<UINT>(-1) || IsKernelCommand(id)) continue;
    bool on = FormCommandHandled(static_cast<WORD>(id), d);
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
}

void Check(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

}  // namespace

void FetUpdateDesignMenu(HWND, HMENU menu, FormDocument* d) {
  if (!menu || !d) return;
  Update(menu, d);
  Check(menu, 7182, d->flagsA & FORMA_GRID);
  Check(menu, 7280, d->flagsA & FORMA_SNAP);
  Check(menu, 7282, d->flagsA & FORMA_KEEPTOOL);
}

void FetUpdateRunMenu(HWND, HMENU menu, FormDocument* d) {
  if (menu && d) Update(menu, d);
}

// The plan window's class; its window is the designer's, not built yet.
ATOM FetRegisterLinkClass(HINSTANCE instance) {
  WNDCLASS probe;
  if (GetClassInfo(instance, "Vorno:LnkCtrl", &probe)) return 1;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "Vorno:LnkCtrl";
  return RegisterClass(&wc);
}
