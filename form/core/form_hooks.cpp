// The form editor's hooks of the form document and the tool commands of the design menu.
//
// The editor owns the windows of a form and calls back through numbered hooks. The message
// filter binds an object to its window from WM_NCCREATE (window long 0 = the object's
// identity, the object's window = the window) until WM_NCDESTROY (the object's window is
// cleared); a window whose object has gone finds none, so no hook touches a freed object.
// The other hooks answer for edits, layout, input masks, user events and drops.
#include "form/core/form_hooks.h"

#include <algorithm>
#include <cstring>

#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/form_placeholders.h"
#include "form/core/form_resource.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/exports.h"

namespace {

// These functions answer the form editor's callbacks by finding the object and document of a
// window and passing the event on as object messages or run-time calls. Many answers depend on
// whether the document is in run mode, and query-by-example forms take their own path when an edit
// is validated. A changed field goes from the validation hook through Commit to the run time, and
// an accepted value then sets off the recalculation of what depends on it. The install functions
// at the end register the procedures with the editor in a fixed order, and the last function
// handles the design menu's tools.
constexpr UINT kPickListGone = WM_USER + 1;       // 1025, from a data field's pick list
constexpr UINT kPaletteRedraw = 1232;             // the tool palette repaints its attribute list
constexpr UINT kRibbonEditHasFocus = 1035;        // the design ribbon's name edit has the text focus
constexpr int kRibbonIndicator = 90, kRibbonApply = 100;
constexpr WORD kRibbonFieldChanged = 16;
constexpr WORD kTableNotification = 1801;
constexpr WORD kLongText = 6;
constexpr int kCommitRoom = 40;   // bytes a commit may add to the text it is given
constexpr int kInputMaskSize = 64;
constexpr LPARAM kRunInitFlags = 0x00010001;
// The run mode's stored extent of the form's children: MAKELONG(right, bottom).
constexpr int kRunExtentLong = 4;

bool buttonDown;  // between a press and its release on a form's window

bool RunMode(const FormDocument* d) { return FormIsRunMode(d); }

// Read-only choices in run mode swallow what would change them.
bool ListBoxRule(HWND window, FormObject* o, const FormDocument* d) {
  WORD kind = JFEDWINDOWTYPE(window);
  // Without an object or a document the answer is false, so the messages of such windows pass
  // through untouched.
  return (kind == JFED_KIND_LIST || kind == JFED_KIND_COMBO) && d && RunMode(d) && o && (o->flags & FOMF_READONLY);
}

void RepaintIndicator(FormDocument* d) {
  if (!d || !d->runRibbon || !IsWindow(d->runRibbon)) return;
  if (HWND indicator = GetDlgItem(d->runRibbon, kRibbonIndicator)) {
    InvalidateRect(indicator, nullptr, TRUE);
    // Paints at once instead of waiting until the message queue is empty.
    UpdateWindow(indicator);
  }
}

// One commit of the field's text (or of the empty text): 1 accepted, 0 refused.
BOOL Commit(HWND window, FormObject* o, FormDocument* d, LPCSTR text, int length) {
  LPSTR copy = nullptr;
  // Fields of this type are committed from a separate buffer that is freed right after the call.
  // `length` leaves out the terminator, hence the extra byte.
  if (o->dataType == kLongText) {
    copy = static_cast<LPSTR>(JMEMALLOC(static_cast<DWORD>(length) + 1));
    if (!copy) return FALSE;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
  }
  int answer = FrtCommitFieldText(o, copy ? copy : text);
  if (copy) JMEMFREE(copy);
  // A refused value sends the focus back to the field. Answer 2 has the object show its value
  // again.
  if (answer == 0) {
    FrtFocusField(o, 0, -1);
  } else if (answer == 2) {
    FomSendMessage(o, FOMM_SHOWVALUE, 0, 0);
  }
  if (JFEDWINDOWTYPE(window) != JFED_KIND_COLUMN) RepaintIndicator(d);
  // The ribbon is updated whatever the answer was, after a refusal too.
  FrtUpdateRunRibbon(d, kRibbonFieldChanged);
  // Answer 2 counts as not accepted, so the caller does not recalculate dependents for it.
  return answer == 1;
}

}  // namespace

// Measures the rightmost and bottommost edges of the editor's child windows, relative to the
// form's origin and not to the client area: an edge at client x 300 with the origin at -50 gives
// 350. Other child windows are skipped, and a form without children gives 0 and 0.
void FomGetChildExtent(HWND window, int* right, int* bottom) {
  int r = 0, b = 0;
  POINT origin = JFEDGETFORMPOINT(window, 1);
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!JFEDISFEDWINDOW(c)) continue;
    RECT screen;
    GetWindowRect(c, &screen);
    POINT corner{screen.right, screen.bottom};
    ScreenToClient(window, &corner);
    r = std::max(r, static_cast<int>(corner.x - origin.x));
    b = std::max(b, static_cast<int>(corner.y - origin.y));
  }
  if (right) *right = r;
  if (bottom) *bottom = b;
}

extern "C" {

BOOL FETMSGFILTERTOP(LRESULT* result, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the lookups below, because the window has no object until it is bound here. A
  // window created without parameters or without an object stays unbound.
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    auto* params = cs ? static_cast<const JFEDCREATEPARAMS*>(cs->lpCreateParams) : nullptr;
    if (auto* o = params ? static_cast<FormObject*>(params->object) : nullptr) {
      FetSetWindowObject(window, o);
      FetSetObjectWindow(o, window);
    }
    return FALSE;
  }
  FormObject* o = FetGetWindowObject(window);
  FormDocument* d = FormDocOfWindow(window);
  switch (message) {
    case WM_DESTROY:
      // The pick list goes while the object is still bound to its window; WM_NCDESTROY, which ends
      // the binding, comes later.
      if (o) FomSendMessage(o, FOMM_DESTROYPICKLIST, 0, 0);
      return FALSE;
    case WM_NCDESTROY:
      // An object that has meanwhile been bound to another window keeps that one.
      if (o && o->window == window) FetSetObjectWindow(o, nullptr);
      return FALSE;
    case WM_COMMAND:
      if (o) FomSendMessage(o, FOMM_COMMAND, static_cast<LPARAM>(wParam), lParam);
      // Outside run mode a command also makes the open tool palette repaint. IsWindow guards
      // against a stored handle whose window has already been destroyed.
      if (d && !RunMode(d) && (d->flagsA & FORMA_PALETTE) && d->toolPalette && IsWindow(d->toolPalette))
        SendMessage(d->toolPalette, kPaletteRedraw, 0, 0);
      return FALSE;
    case WM_LBUTTONDOWN:
      FormActivateForm(window);
      // A press on the form takes the focus from the ribbon's name edit. This and the activation
      // come before the read-only rule, so they also happen for a list that swallows the click.
      if (d && d->formWindow && d->designRibbon && IsWindow(d->designRibbon) &&
          SendMessage(d->designRibbon, kRibbonEditHasFocus, 0, 0))
        SetFocus(d->formWindow);
      if (ListBoxRule(window, o, d)) return *result = 1, TRUE;
      buttonDown = true;
      return FALSE;
    case WM_LBUTTONUP:
      if (ListBoxRule(window, o, d)) return *result = 1, TRUE;
      buttonDown = false;
      return FALSE;
    case WM_VKEYTOITEM:
      if (JFEDWINDOWTYPE(window) == JFED_KIND_FIELD) {
        WORD key = LOWORD(wParam);
        // Tab closes the pick list with 1 and Escape with 0. The request is posted rather than
        // sent, so the list is not closed in the middle of its own message.
        if (o && (key == VK_TAB || key == VK_ESCAPE)) FomPostMessage(o, FOMM_CLOSEPICKLIST, 0, key == VK_TAB ? 1 : 0);
        return FALSE;
      }
      // Tab gets through even for a read-only list; otherwise the keyboard could not leave it.
      if (LOWORD(wParam) == VK_TAB) return FALSE;
      if (ListBoxRule(window, o, d)) return *result = 1, TRUE;
      return FALSE;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // As above, Tab is exempt, while the other keys fall through to the read-only rule.
      if (wParam == VK_TAB) return FALSE;
      [[fallthrough]];
    case WM_CHARTOITEM:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
      if (ListBoxRule(window, o, d)) return *result = 1, TRUE;
      return FALSE;
    case kPickListGone:
      if (o && JFEDWINDOWTYPE(window) == JFED_KIND_FIELD)
        FomSendMessage(o, FOMM_PICKLISTGONE, static_cast<LPARAM>(wParam), 1);
      return FALSE;
    case KDM_GETTABLESTYLE:
      *result = d && d->documentWindow ? SendMessage(d->documentWindow, message, wParam, lParam) : 0;
      // The message counts as answered even without a document window; the result is 0 then.
      return TRUE;
    default:
      return FALSE;
  }
}

// TRUE lets the edit end, FALSE holds the user in the field. A window without an object or
// document has nothing to validate and answers TRUE.
BOOL FETVALIDATEUSEREDIT(HWND window, WORD reserved, LONG row) {
  FormObject* o = FrtFindObjectByWindow(window);
  FormDocument* d = o ? FrtGetObjectDocument(o) : nullptr;
  if (!o || !d) return TRUE;
  // A closing form's statements may be gone already (the focus leaves a field as its
  // window is destroyed): what was pending was settled when the close was asked.
  if (d->closing == FORM_TEARINGDOWN) return TRUE;
  if (d->flagsA & FORMA_QBE) {
    BOOL answer = QBEVALIDATEUSEREDIT(window, reserved, row);
    // The field counts as unmodified afterwards, whatever the query's own validation answered.
    FrtSetFieldModified(o, FALSE);
    return answer;
  }
  BOOL accepted = TRUE;
  int length = FrtGetFieldTextLength(window);
  if (length > 0) {
    // Unchanged text is accepted without a commit or a recalculation. Empty text takes the other
    // branch and is committed without asking whether the field was modified.
    if (!FrtIsFieldModified(o)) return TRUE;
    // Room for the text, its terminator and what a commit may add: a length of 10 asks for 51
    // bytes. The cap keeps the sum within the 16-bit parameter.
    LPSTR text = FrtGetFieldText(window, o, static_cast<WORD>(std::min(length + 1 + kCommitRoom, 0xFFFF)));
    if (!text) return FALSE;  // no copy, no commit: the field keeps the focus and its text
    accepted = Commit(window, o, d, text, static_cast<int>(std::strlen(text)));
    FomFree(text);
  } else {
    accepted = Commit(window, o, d, "", 0);
  }
  if (accepted) FormRecalcDependents(FrtFindFormObject(o), FORM_RECALC_LOOKUPS, o);
  return accepted;
}

// In run mode the stored extent is used, with the width in the low word and the height in the high
// word: 0x012C0190 is 400 by 300. Otherwise the child windows are measured. The result is
// converted from pixels to the editor's coordinates, unlike that of FETGETFORMCLIENTSIZE.
void FETGETFORMPAGELAYOUT(HWND window, int* pages, int* width, int* height) {
  FormDocument* d = FormDocOfWindow(window);
  int w = 0, h = 0;
  if (d && RunMode(d) && d->formWindow) {
    DWORD extent = static_cast<DWORD>(JFEDGETOURWINDOWLONG(d->formWindow, kRunExtentLong));
    w = LOWORD(extent);
    h = HIWORD(extent);
  } else {
    FomGetChildExtent(window, &w, &h);
  }
  // The margin is two scroll bars wide: with bars of 17 pixels, 400 becomes 434. An empty extent
  // stays 0.
  if (w) w += 2 * GetSystemMetrics(SM_CXVSCROLL);
  if (h) h += 2 * GetSystemMetrics(SM_CYHSCROLL);
  if (pages) *pages = 1;
  if (width) *width = JFEDCOORDOFPIXEL(w, JFED_AXIS_X, FormScale());
  if (height) *height = JFEDCOORDOFPIXEL(h, JFED_AXIS_Y, FormScale());
}

// Takes the extent from the same two sources as the page layout, but answers plain pixels without
// the scroll bar margin.
void FETGETFORMCLIENTSIZE(HWND window, int* width, int* height) {
  FormDocument* d = FormDocOfWindow(window);
  int w = 0, h = 0;
  if (d && RunMode(d) && d->formWindow) {
    DWORD extent = static_cast<DWORD>(JFEDGETOURWINDOWLONG(d->formWindow, kRunExtentLong));
    w = LOWORD(extent);
    h = HIWORD(extent);
  } else {
    FomGetChildExtent(window, &w, &h);
  }
  if (width) *width = w;
  if (height) *height = h;
}

void FETPRINTWINDOW(HWND) {}

BOOL FETGETINPUTMASK(HWND window, LPSTR buffer, WORD* word) {
  if (word) *word = 0;
  FormObject* o = FetGetWindowObject(window);
  auto mask = o ? reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETINPUTMASK, 0, 0)) : nullptr;
  if (!mask || !*mask || !buffer) return FALSE;
  char unformatted[41] = "";
  FormLoadString(IDS_FORM_NOINPUTMASK, unformatted, sizeof unformatted);
  // An object without a mask may answer with a display text that says so; that text must not reach
  // the editor as a mask.
  if (std::strcmp(mask, unformatted) == 0) return FALSE;
  // Copies at most 63 characters and the terminator, so the caller's buffer must hold 64 bytes. It
  // is left alone when the answer is FALSE.
  lstrcpyn(buffer, mask, kInputMaskSize);
  return TRUE;
}

BOOL FETWINDOWATTRIBUTE(HWND window, WORD attribute) {
  if (attribute == JFED_ATTR_4) return FALSE;
  if (attribute != JFED_ATTR_EDITABLE) return TRUE;
  WORD kind = JFEDWINDOWTYPE(window);
  if (kind != JFED_KIND_FIELD && kind != JFED_KIND_MULTILINE && kind != JFED_KIND_COMBO) return TRUE;
  FormObject* o = FetGetWindowObject(window);
  // A field, multi-line edit or combo box loses its editable attribute just when its object is
  // read-only and the form is in run mode; in design mode it keeps it.
  return o && RunMode(FormDocOfWindow(window)) && (o->flags & FOMF_READONLY) ? FALSE : TRUE;
}

HICON FETWINDOWICON(HWND) { return LoadIcon(nullptr, IDI_APPLICATION); }

void FETNOTIFY(HWND window, WORD code, WORD a, WORD b, WORD c, WORD d) {
  constexpr WORD kIgnored = 3, kEditSegment = 7, kNothing = 9;
  if (!window || code == kNothing) return;
  if (code == kIgnored) return FetNotifyIgnore(window, a, b);
  // Edits keep their text in their own windows here: there is no edit segment to free.
  if (code == kEditSegment) return;
  FetNotifyChild(window, code, a, b, c, d);
}

HCURSOR FETSETUSERCURSOR(HWND, int) { return nullptr; }

BOOL FETVALIDATETABLEROW(HWND, LONG) { return TRUE; }

void FETTRUNCATESTRING(LPSTR text, int length) {
  // `length` counts the terminator: 10 leaves at most 9 characters. The byte at length - 1 is
  // written even when the text is shorter, so the buffer must reach that far.
  if (text && length >= 1) text[length - 1] = 0;
}

LRESULT FETUSEREVENTHANDLER(HWND window, WORD event, WPARAM wParam, LPARAM lParam) {
  FormObject* o = FetGetWindowObject(window);
  FormDocument* d = FormDocOfWindow(window);
  switch (event) {
    case JFED_EVENT_RUNINIT:
      return o ? FomSendMessage(o, FOMM_RUNINIT, kRunInitFlags, lParam) : 0;
    case JFED_EVENT_TABLENOTIFY: {
      LRESULT result = 0;
      // The table's event is replayed as a WM_COMMAND in the 16-bit layout: the identifier in
      // wParam, the window in the low word of lParam and the notification code in the high word.
      CACHEYIELDPROC(&result, window, WM_COMMAND, static_cast<WPARAM>(LOWORD(wParam)),
                     MAKELPARAM(HandleToWord(window), kTableNotification));
      return result;
    }
    case JFED_EVENT_EDITBEGUN: {
      // The message goes to the parent, so objects less than two levels below the root are left
      // out, as are query-by-example forms.
      if (!o || !d || (d->flagsA & FORMA_QBE) || !o->parent || !o->parent->parent) return 0;
      LRESULT answer = FomSendMessage(o->parent, FOMM_BEGINEDIT, reinterpret_cast<LPARAM>(o), 0);
      HWND apply = d->runRibbon && IsWindow(d->runRibbon) ? GetDlgItem(d->runRibbon, kRibbonApply) : nullptr;
      // A disabled apply button also calls for an update, even when the parent answered 0. Once
      // the button is enabled, further edits answered with 0 skip the repaint.
      if (answer || (apply && !IsWindowEnabled(apply))) {
        FrtUpdateRunRibbon(d, kRibbonFieldChanged);
        RepaintIndicator(d);
      }
      return answer;
    }
    case JFED_EVENT_FOCUSLOST:
      if (!o) return 0;
      // Set before the message goes out, so its handler already finds this object as the current
      // one. It stays current after losing the focus, until another object's focus event replaces
      // it.
      if (d) d->currentObject = o;
      return FomSendMessage(o, FOMM_LOSTFOCUS, 0, 0);
    case JFED_EVENT_FOCUSGAINED:
      if (!o) return 0;
      if (d) d->currentObject = o;
      return FomSendMessage(o, FOMM_GOTFOCUS, reinterpret_cast<LPARAM>(d), 0);
    default:
      return 0;
  }
}

void FETMODIFYDIALOGLIST(HWND window, BOOL open) { DGTLSETDOCMODELESS(open ? window : nullptr, formModule.typeIndex); }

LONG FETQUERYOBXMCLIENT(HWND window) {
  FormDocument* d = FormDocOfWindow(window);
  return d ? static_cast<LONG>(d->objectClient) : 0;
}

// The question whether a drop is possible is answered with 1 before the target is looked at; the
// move or copy itself is refused unless the target window belongs to a form. Mind the parameter
// order: the target window stands between the two offsets here, while FetMoveMarkedTo takes them
// side by side.
LRESULT FETMOVETOHANDLER(WORD code, int screenX, int screenY, int offsetX, HWND target, int offsetY, HWND source) {
  constexpr WORD kAsk = 1, kMove = 2, kCopy = 3;
  if (code == kAsk) return 1;
  if (code != kMove && code != kCopy) return 0;
  if (!FrtIsFormObject(FetGetWindowObject(target))) return 0;
  FetMoveMarkedTo(code == kMove, screenX, screenY, offsetX, offsetY, target, source);
  return 1;
}

BOOL FETSHOWMARKEDSTATUS(HWND window) {
  FormDocument* d = FormDocOfWindow(window);
  if (!d) return FALSE;
  // Marks are shown for the window being edited, which is the form's own window when no separate
  // edit window is set.
  HWND edit = d->editWindow ? d->editWindow : d->formWindow;
  return JFEDGETTOPLEVELFEDWINDOW(window) == edit;
}

}  // extern "C"

// ---- Installation ----

namespace {

// One row of the installation table; a row with a null procedure still sets its hook, to 0.
struct RunHook {
  WORD hook;
  FARPROC procedure;
};

// A placeholder stands for a service not built: its hook stays 0 so that the editor's own
// answer applies (and no note is written for every message).
FARPROC Built(FARPROC procedure) {
  if (!procedure) return nullptr;
  for (const FormPlaceholder* p = FormPlaceholders(); p->name; ++p)
    if (p->procedure == procedure) return nullptr;
  return procedure;
}

// The order of the rows is the order of installation, which FomRunHookOrder reports. Keep rows
// with a null procedure: they clear a procedure that was set before.
const RunHook* RunHooks(int* count) {
  static const RunHook hooks[] = {
      {JFEDHOOK_MSGFILTERTOP, win::AsFarProc(&FETMSGFILTERTOP)},
      {JFEDHOOK_MSGFILTERBOTTOM, win::AsFarProc(&FETMSGFILTERBOTTOM)},
      {JFEDHOOK_VALIDATEUSEREDIT, win::AsFarProc(&FETVALIDATEUSEREDIT)},
      {10, nullptr},
      {JFEDHOOK_GETFORMPAGELAYOUT, win::AsFarProc(&FETGETFORMPAGELAYOUT)},
      {JFEDHOOK_GETFORMCLIENTSIZE, win::AsFarProc(&FETGETFORMCLIENTSIZE)},
      {JFEDHOOK_PRINTWINDOW, win::AsFarProc(&FETPRINTWINDOW)},
      {JFEDHOOK_GETINPUTMASK, win::AsFarProc(&FETGETINPUTMASK)},
      {19, nullptr},
      {20, nullptr},
      {17, nullptr},
      {18, nullptr},
      {JFEDHOOK_WINDOWATTRIBUTE, win::AsFarProc(&FETWINDOWATTRIBUTE)},
      {JFEDHOOK_WINDOWICON, win::AsFarProc(&FETWINDOWICON)},
      {JFEDHOOK_NOTIFY, win::AsFarProc(&FETNOTIFY)},
      {JFEDHOOK_SETUSERCURSOR, win::AsFarProc(&FETSETUSERCURSOR)},
      {JFEDHOOK_VALIDATETABLEROW, win::AsFarProc(&FETVALIDATETABLEROW)},
      {JFEDHOOK_TRUNCATESTRING, win::AsFarProc(&FETTRUNCATESTRING)},
      {31, nullptr},
      {JFEDHOOK_USEREVENT, win::AsFarProc(&FETUSEREVENTHANDLER)},
      {33, nullptr},
      {JFEDHOOK_MODIFYDIALOGLIST, win::AsFarProc(&FETMODIFYDIALOGLIST)},
      {JFEDHOOK_QUERYOBXMCLIENT, win::AsFarProc(&FETQUERYOBXMCLIENT)},
      {JFEDHOOK_MOVETO, win::AsFarProc(&FETMOVETOHANDLER)},
      {JFEDHOOK_SHOWMARKEDSTATUS, win::AsFarProc(&FETSHOWMARKEDSTATUS)},
  };
  *count = static_cast<int>(std::size(hooks));
  return hooks;
}

// Gives just the order; the procedures are looked up by number in FetDesignHooks.
constexpr WORD kDesignOrder[] = {JFEDHOOK_CREATEFORMCHILD,
                                 JFEDHOOK_DUPLICATEMARKEDCHILDREN,
                                 JFEDHOOK_SAVEFORMCHILDPOSITION,
                                 JFEDHOOK_CHANGEDESIGNTEXT,
                                 JFEDHOOK_CLOSEEXTDESIGNEDIT,
                                 JFEDHOOK_MARK,
                                 JFEDHOOK_UNMARKALL,
                                 JFEDHOOK_CANSHIFTMARKCHILD,
                                 13,
                                 JFEDHOOK_CANEDITWINDOW,
                                 JFEDHOOK_TABORDER};

}  // namespace

void FomInstallRunHooks() {
  int n;
  const RunHook* hooks = RunHooks(&n);
  for (int i = 0; i < n; ++i) JFEDSETHOOK(hooks[i].hook, Built(hooks[i].procedure));
}

void FomInstallDesignHooks() {
  for (WORD hook : kDesignOrder) {
    // A number that FetDesignHooks does not list keeps this null, and its hook is then cleared.
    // The search runs to the end of the list, so the last entry with a number wins.
    FARPROC procedure = nullptr;
    for (const FetHookEntry* h = FetDesignHooks(); h->hook >= 0; ++h)
      if (h->hook == hook) procedure = h->procedure;
    JFEDSETHOOK(hook, Built(procedure));
  }
}

const WORD* FomRunHookOrder(int* count) {
  // Holds 25 hooks at present; a table of more than 32 rows needs a larger array. The caller gets
  // a pointer to this static storage and must not free it.
  static WORD order[32];
  int n;
  const RunHook* hooks = RunHooks(&n);
  for (int i = 0; i < n; ++i) order[i] = hooks[i].hook;
  *count = n;
  return order;
}

const WORD* FomDesignHookOrder(int* count) {
  *count = static_cast<int>(std::size(kDesignOrder));
  return kDesignOrder;
}

// ---- Tool commands of the design menu ----

BOOL FetSelectToolCommand(FormDocument* document, WORD command) {
  // The range has gaps, and the commands listed in the condition are refused. For the others the
  // draw item is the command less 7388, so 7391 selects item 3 and 7413 item 25.
  constexpr WORD kFirstTool = 7391, kLastTool = 7413, kDrawItemBase = 7388;
  if (!document || command < kFirstTool || command > kLastTool || command == 7394 || command == 7398 ||
      command == 7399 || command == 7401 || (command >= 7407 && command <= 7410))
    return FALSE;
  JFEDSELECTDRAWITEM(static_cast<WORD>(command - kDrawItemBase), TRUE);
  // A command without a tool index has its draw item selected and succeeds, but the menu checks
  // and the stored tool command stay as they were.
  if (HIWORD(FetToolIndexOfCommand(command)) == 0xFFFF) return TRUE;
  // The menu belongs to the frame, two levels above the document window: its parent is the MDI
  // client, whose parent is the frame.
  HWND client = document->documentWindow ? GetParent(document->documentWindow) : nullptr;
  HMENU menu = client && GetParent(client) ? GetMenu(GetParent(client)) : nullptr;
  // Called while the document still holds the previous tool command, which is replaced at the end.
  FetSetToolMenuCheck(document, menu, command);
  if (menu) {
    // The checks act like radio buttons: every tool's item is cleared before the chosen one is
    // checked, so no earlier tool stays marked.
    for (WORD tool = kFirstTool; tool <= kLastTool; ++tool)
      if (HIWORD(FetToolIndexOfCommand(tool)) != 0xFFFF) CheckMenuItem(menu, tool, MF_BYCOMMAND | MF_UNCHECKED);
    CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
  }
  document->toolCommand = command;
  return TRUE;
}
