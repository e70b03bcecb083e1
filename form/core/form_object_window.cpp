// Creating the windows of the object tree through the kernel's form editor. The form
// window's create parameters name its kind, the run-mode and marked bits and its object;
// the editor keeps them, and window long 0 holds the object's identity.
#include "form/core/form_object_window.h"

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"

namespace {

// Creates the child window that shows a form object and computes the area it may fill.
// FomCreateObjectWindow asks the editor for a class name, takes the parent's client area less the
// ribbon, creates the window hidden and has FomAttachWindow tie it to the object. The editor flags
// and a WM_SIZE follow, and the window is shown last, so it appears fully set up.
constexpr DWORD kFormStyle = 0x40300000L;  // child, horizontal and vertical scroll bars
constexpr WORD kFormEditorFlag = 256, kSnapFlag = 4, kGridFlag = 514;

}  // namespace

void FormClientRectBelowRibbon(HWND documentWindow, int width, int height, RECT* out) {
  *out = RECT{0, 0, static_cast<SHORT>(width), static_cast<SHORT>(height)};
  FormDocument* d = documentWindow ? FormDocumentOf(documentWindow) : nullptr;
  if (!d) return;
  // The design bit picks which ribbon counts, so the caller must have set the document's mode
  // before asking.
  HWND ribbon = (d->flagsA & FORMA_DESIGN) ? ((d->flagsA & FORMA_DESIGNRIBBON) ? d->designRibbon : nullptr)
                                            : ((d->flagsA & FORMA_RUNRIBBON) ? d->runRibbon : nullptr);
  if (ribbon && IsWindow(ribbon) && IsWindowVisible(ribbon)) {
    RECT r;
    GetClientRect(ribbon, &r);
    // A visible ribbon 30 pixels high puts the top at 31, leaving one pixel between them.
    out->top += r.bottom + 1;
  }
}

BOOL FomAttachWindow(HWND window, FormObject* object) {
  FetSetObjectWindow(object, window);
  FetSetWindowObject(window, object);
  FomColors colors;
  // A stored record of another size than the structure counts as absent, and null is passed on;
  // the font below is handled the same way.
  FomApplyColors(window, FomGetProp(object, FOMP_COLORS, &colors, sizeof colors) == sizeof colors ? &colors : nullptr,
                 FALSE);
  FomFontRecord font;
  FomApplyWindowFont(window, FomGetProp(object, FOMP_FONT, &font, sizeof font) == sizeof font ? &font : nullptr, FALSE);
  // Sent after the binding, because the form's own handler passes the notice on through
  // form->window.
  FomSendMessage(object, FOMM_CHILDNOTIFY, 5, reinterpret_cast<LPARAM>(window));
  return TRUE;
}

HWND FomCreateObjectWindow(FormObject* object, HWND parent, BOOL show, HANDLE instance) {
  if (!object || !parent || object->type != FOMT_FORM) return nullptr;
  FormDocument* d = FormDocumentOf(parent);
  bool run = FormIsRunMode(d);
  char className[40] = "";
  if (!JFEDGETDRAWITEMCLASS(JFED_KIND_FORM, 0, 1, className)) return nullptr;
  RECT r;
  GetClientRect(parent, &r);
  // Width and height go in by value, so r can serve as both source and result.
  FormClientRectBelowRibbon(parent, r.right, r.bottom, &r);
  JFEDCREATEPARAMS params{JFED_KIND_FORM, static_cast<WORD>((run ? JFED_CP_RUNMODE : 0) |
                                                            ((object->flags & FOMF_MARKED) ? JFED_CP_MARKED : 0)),
                          object};
  HINSTANCE module = instance ? static_cast<HINSTANCE>(instance) : FormModuleInstance();
  HWND window = CreateWindowEx(0, className, "", kFormStyle, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                               nullptr, module, &params);
  if (!window) return nullptr;
  FomAttachWindow(window, object);
  JFEDSETFORMFLAGS(window, kFormEditorFlag, TRUE);
  if (!run) {
    JFEDSETFORMFLAGS(window, kSnapFlag, (d && (d->flagsA & FORMA_SNAP)) ? TRUE : FALSE);
    JFEDSETFORMFLAGS(window, kGridFlag, (d && (d->flagsA & FORMA_GRID)) ? TRUE : FALSE);
  }
  RECT client;
  GetClientRect(parent, &client);
  SendMessage(window, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  if (show && FomSendMessage(object, FOMM_ISVISIBLE, 0, 0)) ShowWindow(window, SW_SHOW);
  return window;
}
