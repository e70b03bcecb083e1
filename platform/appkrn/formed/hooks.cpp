// The hook registry of the form editor and its typed callers.
#include <array>

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/win/exports.h"

namespace fed {
namespace {

// The table is built on the first call, with every slot 0, so it is ready even for a caller that
// runs during static initialisation. It returns a reference because JFEDSETHOOK stores through it.
std::array<FARPROC, JFEDHOOK_COUNT>& Hooks() {
  static std::array<FARPROC, JFEDHOOK_COUNT> hooks{};
  return hooks;
}

template <class F>
F Hook(WORD number) {
  // The index is not checked here, so number must be below JFEDHOOK_COUNT. F has to match the
  // signature the procedure was installed for, since a slot holds only an untyped FARPROC.
  return win::ProcAs<F>(Hooks()[number]);
}

void ClientSize(HWND window, int* width, int* height) {
  RECT r{};
  // A null window leaves the rectangle zero, giving 0 by 0. Either output pointer may be null.
  if (window) GetClientRect(window, &r);
  if (width) *width = r.right - r.left;
  if (height) *height = r.bottom - r.top;
}

}  // namespace

// The caller picks the slot, so several filter hooks can share this function. With no hook
// installed, *result is not written.
BOOL CallMsgFilter(WORD hook, LRESULT* result, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto f = Hook<JFEDMSGFILTERPROC>(hook);
  return f ? f(result, window, msg, wParam, lParam) : FALSE;
}

HWND CallCreateFormChild(HWND form, WORD type, const RECT* pixels) {
  auto f = Hook<JFEDCREATECHILDPROC>(JFEDHOOK_CREATEFORMCHILD);
  return f ? f(form, type, pixels) : nullptr;
}

BOOL CallValidateUserEdit(HWND window, WORD reserved, LONG row) {
  auto f = Hook<JFEDVALIDATEPROC>(JFEDHOOK_VALIDATEUSEREDIT);
  // With no hook the edit counts as valid.
  return f ? f(window, reserved, row) : TRUE;
}

BOOL CallCloseExtDesignEdit() {
  auto f = Hook<JFEDCLOSEEXTEDITPROC>(JFEDHOOK_CLOSEEXTDESIGNEDIT);
  return f ? f() : TRUE;
}

// A hook that takes one window and whose answer the caller may keep; false when the
// hook is not installed.
static bool CallWindowHook(WORD which, HWND window, LRESULT* result) {
  // The slot is read once into f, so the test and the call use the same procedure even if the hook
  // replaces itself while it runs.
  auto f = Hook<JFEDWINDOWPROC>(which);
  if (!f) return false;
  LRESULT r = f(window);
  if (result) *result = r;
  return true;
}

bool CallMark(HWND window, LRESULT* result) { return CallWindowHook(JFEDHOOK_MARK, window, result); }
bool CallUnmarkAll(HWND window, LRESULT* result) { return CallWindowHook(JFEDHOOK_UNMARKALL, window, result); }

BOOL CallCanShiftMarkChild(HWND window) {
  auto f = Hook<JFEDWINDOWTESTPROC>(JFEDHOOK_CANSHIFTMARKCHILD);
  return f ? f(window) : TRUE;
}

// Without a hook the form is one page the size of its present client area. FormLayout turns these
// coordinates back into pixels and subtracts the client size, so the scroll range comes out at
// about 0, apart from rounding.
void CallGetFormPageLayout(HWND window, int* pages, int* width, int* height) {
  if (auto f = Hook<JFEDPAGELAYOUTPROC>(JFEDHOOK_GETFORMPAGELAYOUT)) return f(window, pages, width, height);
  int w = 0, h = 0;
  ClientSize(window, &w, &h);
  JFEDCHARBOX box;
  JFEDGETCHARBOXOFSCREENFONT(nullptr, &box);
  if (pages) *pages = 1;
  if (width) *width = JFEDCOORDOFPIXEL(w, JFED_AXIS_X, &box);
  if (height) *height = JFEDCOORDOFPIXEL(h, JFED_AXIS_Y, &box);
}

BOOL CallChangeDesignText(HWND window, LPCSTR text, WORD reserved) {
  if (auto f = Hook<JFEDCHANGETEXTPROC>(JFEDHOOK_CHANGEDESIGNTEXT)) return f(window, text, reserved);
  // Null text clears the window text here, while an installed hook receives the null itself.
  SetWindowText(window, text ? text : "");
  return TRUE;
}

void CallNotify(HWND window, WORD code, WORD a, WORD b, WORD c, WORD d) {
  if (auto f = Hook<JFEDNOTIFYPROC>(JFEDHOOK_NOTIFY)) f(window, code, a, b, c, d);
}

void CallSaveFormChildPosition(HWND window) {
  if (auto f = Hook<JFEDWINDOWNOTIFYPROC>(JFEDHOOK_SAVEFORMCHILDPOSITION)) f(window);
}

void CallPrintWindow(HWND window) {
  if (auto f = Hook<JFEDWINDOWNOTIFYPROC>(JFEDHOOK_PRINTWINDOW)) f(window);
}

BOOL CallWindowAttribute(HWND window, WORD attribute) {
  if (auto f = Hook<JFEDATTRIBUTEPROC>(JFEDHOOK_WINDOWATTRIBUTE)) return f(window, attribute);
  // JFED_ATTR_4 is the one attribute that is off unless a hook turns it on.
  return attribute == JFED_ATTR_4 ? FALSE : TRUE;
}

HICON CallWindowIcon(HWND window) {
  if (auto f = Hook<JFEDICONPROC>(JFEDHOOK_WINDOWICON)) return f(window);
  return LoadIcon(nullptr, IDI_APPLICATION);
}

BOOL CallShowMarkedStatus(HWND window) {
  auto f = Hook<JFEDWINDOWTESTPROC>(JFEDHOOK_SHOWMARKEDSTATUS);
  return f ? f(window) : TRUE;
}

BOOL CallCanEditWindow(HWND window, WORD kind) {
  auto f = Hook<JFEDCANEDITPROC>(JFEDHOOK_CANEDITWINDOW);
  return f ? f(window, kind) : TRUE;
}

HCURSOR CallSetUserCursor(HWND window, int hitTest) {
  auto f = Hook<JFEDCURSORPROC>(JFEDHOOK_SETUSERCURSOR);
  return f ? f(window, hitTest) : nullptr;
}

bool CallDuplicateMarkedChildren(HWND window, int dx, int dy) {
  auto f = Hook<JFEDDUPLICATEPROC>(JFEDHOOK_DUPLICATEMARKEDCHILDREN);
  // The result tells only whether a hook ran, not whether it copied anything.
  if (!f) return false;
  f(window, dx, dy);
  return true;
}

BOOL CallValidateTableRow(HWND table, LONG row) {
  auto f = Hook<JFEDTABLEROWPROC>(JFEDHOOK_VALIDATETABLEROW);
  return f ? f(table, row) : TRUE;
}

void CallGetFormClientSize(HWND window, int* width, int* height) {
  if (auto f = Hook<JFEDCLIENTSIZEPROC>(JFEDHOOK_GETFORMCLIENTSIZE)) return f(window, width, height);
  ClientSize(window, width, height);
}

void CallTruncateString(LPSTR text, int length) {
  if (auto f = Hook<JFEDTRUNCATEPROC>(JFEDHOOK_TRUNCATESTRING)) return f(text, length);
  // length counts the terminator: with length 5, "Customer" gets its zero at index 4 and becomes
  // "Cust". The write happens for shorter text too, so the buffer must hold at least length bytes.
  if (text && length > 0) text[length - 1] = 0;
}

LRESULT CallUserEvent(HWND window, WORD event, WPARAM wParam, LPARAM lParam) {
  auto f = Hook<JFEDUSEREVENTPROC>(JFEDHOOK_USEREVENT);
  return f ? f(window, event, wParam, lParam) : 0;
}

void CallModifyDialogList(HWND window, BOOL open) {
  if (auto f = Hook<JFEDDIALOGLISTPROC>(JFEDHOOK_MODIFYDIALOGLIST)) f(window, open);
}

LONG CallQueryObxmClient(HWND window) {
  auto f = Hook<JFEDOBXMCLIENTPROC>(JFEDHOOK_QUERYOBXMCLIENT);
  return f ? f(window) : 0;
}

LRESULT CallTabOrder(HWND dialog, WORD kind, HWND window, void* entries, WORD reserved, WORD count) {
  auto f = Hook<JFEDTABORDERPROC>(JFEDHOOK_TABORDER);
  return f ? f(dialog, kind, window, entries, reserved, count) : 0;
}

BOOL CallGetInputMask(HWND window, LPSTR buffer, WORD* word) {
  if (auto f = Hook<JFEDINPUTMASKPROC>(JFEDHOOK_GETINPUTMASK)) return f(window, buffer, word);
  // Only the word is reset; buffer keeps its old contents when no hook answers.
  if (word) *word = 0;
  return FALSE;
}

LRESULT CallMoveTo(WORD code, int screenX, int screenY, int offsetX, HWND target, int offsetY, HWND source) {
  if (auto f = Hook<JFEDMOVETOPROC>(JFEDHOOK_MOVETO)) return f(code, screenX, screenY, offsetX, target, offsetY, source);
  return code == 1 ? TRUE : FALSE;
}

}  // namespace fed

extern "C" {

// Returns the previous procedure so that the caller can chain to it or restore it later. Passing 0
// uninstalls the hook and brings back the built-in answer. A null result can mean an empty slot or
// a number out of range.
FARPROC JFEDSETHOOK(WORD hook, FARPROC proc) {
  if (hook >= JFEDHOOK_COUNT) return nullptr;
  FARPROC old = fed::Hooks()[hook];
  fed::Hooks()[hook] = proc;
  return old;
}

FARPROC JFEDGETHOOK(WORD hook) { return hook < JFEDHOOK_COUNT ? fed::Hooks()[hook] : nullptr; }

// Table procedures go to the table window by message and not into Hooks(), so JFEDGETHOOK does not
// report them. The slot is passed on unchecked, and the table's reply decides the result.
BOOL JFEDSETTABLEHOOK(HWND table, WORD slot, FARPROC proc) {
  if (!table || !IsWindow(table)) return FALSE;
  return SendMessage(table, TBLM_SETPROC, slot, reinterpret_cast<LPARAM>(proc)) ? TRUE : FALSE;
}

}  // extern "C"
