// The part every common dialog shares: the extended error, the choice of template and
// the dialog procedure around each kind's own handling.
#include <map>

#include "platform/win/src/dialogs/commdlg_internal.h"
#include "platform/win/win_resource.h"

namespace win::commdlg {

// The one error slot that all the dialogs share, handed out by reference so that callers assign to
// it; the entry points zero it before anything else.
DWORD& LastError() {
  static DWORD error = 0;
  return error;
}

// A template handle wins over a template name, and the standard template is built only when
// neither is asked for. Each false return leaves its own code in LastError.
bool ChooseTemplate(bool byHandle, HGLOBAL callers, bool byName, HINSTANCE module, LPCSTR name,
                    const std::function<HGLOBAL()>& standard, TemplateChoice* out) {
  *out = TemplateChoice{};
  if (byHandle) {
    out->kind = TemplateChoice::kCallers;
    out->handle = callers;
    if (!callers) LastError() = CDERR_NOTEMPLATE;
    return callers != nullptr;
  }
  if (byName) {
    if (!name) {
      LastError() = CDERR_NOTEMPLATE;
      return false;
    }
    HRSRC res = FindResource(module, name, RT_DIALOG);
    if (!res) {
      LastError() = CDERR_FINDRESFAILURE;
      return false;
    }
    out->kind = TemplateChoice::kResource;
    out->handle = LoadResource(module, res);
    if (!out->handle) LastError() = CDERR_LOADRESFAILURE;
    return out->handle != nullptr;
  }
  out->kind = TemplateChoice::kOwn;
  out->handle = standard();
  if (!out->handle) LastError() = CDERR_INITIALIZATION;
  return out->handle != nullptr;
}

namespace {

std::map<HWND, CommonDialog*>& Running() {
  static auto* m = new std::map<HWND, CommonDialog*>;
  return *m;
}

}  // namespace

CommonDialog* CommonDialog::Of(HWND dlg) {
  auto it = Running().find(dlg);
  return it == Running().end() ? nullptr : it->second;
}

// Blocks until the dialog ends. The object travels as the init parameter and must outlive the
// call; a template handle supplied by the caller is not freed here.
int CommonDialog::Run(HINSTANCE module, HWND owner, const TemplateChoice& tmpl) {
  int r = DialogBoxIndirectParam(module, tmpl.handle, owner, Proc, reinterpret_cast<LPARAM>(this));
  if (tmpl.kind == TemplateChoice::kOwn) GlobalFree(tmpl.handle);
  else if (tmpl.kind == TemplateChoice::kResource) FreeResource(tmpl.handle);
  // -1 means that no dialog ran. A code already set is more exact and stays.
  if (r == -1 && !LastError()) LastError() = CDERR_INITIALIZATION;
  return r;
}

BOOL CALLBACK CommonDialog::Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* d = reinterpret_cast<CommonDialog*>(lParam);
    // Entered before Init, so that messages sent to the dialog while Init fills its controls
    // already find their object.
    Running()[dlg] = d;
    d->Init(dlg);
    // The hook gets the caller's record as lParam, in place of the object pointer that Run passed.
    if (LPOFNHOOKPROC hook = d->Hook()) return hook(dlg, WM_INITDIALOG, wParam, d->Record()) ? TRUE : FALSE;
    return TRUE;
  }
  CommonDialog* d = Of(dlg);
  // Messages that come before WM_INITDIALOG or after WM_DESTROY have no object and take the
  // default handling.
  if (!d) return FALSE;
  LPOFNHOOKPROC hook = d->Hook();
  bool taken = hook && hook(dlg, msg, wParam, lParam);
  // The dialog is forgotten with its window even when the hook takes WM_DESTROY.
  if (msg == WM_DESTROY) {
    Running().erase(dlg);
    return taken ? TRUE : FALSE;
  }
  if (taken) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  return d->Handle(dlg, msg, wParam, lParam);
}

}  // namespace win::commdlg
