// The form editor's windows: the form window and one class per child kind, the field
// kinds built on the standard controls so that the styles the form computes keep their
// standard meanings.
//
// Every message of an editor window goes first to hook 0 and then to hook 1; a hook that
// consumes it decides the answer. What the hooks leave goes to the window's own
// handling: in run mode the standard control's, in design mode the editor's (children
// take no input of their own there: clicks and keys belong to the editor).
//
// Invariants: an editor window's record (fed_window_data.h) has editorWindow set from
// WM_NCCREATE until WM_NCDESTROY, when the record is freed; its kind never changes.
#include <cstring>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/appkrn/formed/fed_window_data.h"
#include "platform/win/exports.h"
#include "platform/win/invariant.h"

namespace fed {
namespace {

struct KindClass {
  WORD kind;
  const char* className;
  const char* baseClass;  // the standard control it is built on, or null
  DWORD defaultStyle;
};

const KindClass kKinds[] = {
    {JFED_KIND_FORM, "Orvek:FedForm", nullptr, WS_CHILD | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN},
    {JFED_KIND_TABLE, TBL_CLASSNAME, nullptr, WS_CHILD | WS_BORDER | WS_TABSTOP},
    {JFED_KIND_FIELD, "Orvek:FedEdit", "EDIT", WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {JFED_KIND_MULTILINE, "Orvek:FedEdit", "EDIT",
     WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN},
    // An option button is a tab stop only as the first of its group (the form adds it).
    {JFED_KIND_OPTION, "Orvek:FedButton", "BUTTON", WS_CHILD | BS_AUTORADIOBUTTON},
    {JFED_KIND_CHECKBOX, "Orvek:FedButton", "BUTTON", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX},
    // The background kinds lie behind the other children and never paint over them.
    {JFED_KIND_GROUP, "Orvek:FedButton", "BUTTON", WS_CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX},
    {JFED_KIND_STATIC, "Orvek:FedStatic", "STATIC", WS_CHILD | SS_LEFT},
    {JFED_KIND_LIST, "Orvek:FedList", "LISTBOX", WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY},
    {JFED_KIND_COMBO, "Orvek:FedCombo", "COMBOBOX", WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN},
    {JFED_KIND_FRAME, "Orvek:FedFrame", nullptr, WS_CHILD | WS_CLIPSIBLINGS},
    {JFED_KIND_LINE, "Orvek:FedLine", nullptr, WS_CHILD | WS_CLIPSIBLINGS},
    {JFED_KIND_PICTURE, "Orvek:FedPicture", nullptr, WS_CHILD | WS_BORDER},
};

const KindClass* KindOf(WORD kind) {
  for (const KindClass& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// The standard control procedures the field classes hand messages to.
struct BaseProcs {
  WNDPROC edit = nullptr, button = nullptr, stat = nullptr, list = nullptr, combo = nullptr;
};
BaseProcs& Bases() {
  static BaseProcs b;
  return b;
}

WNDPROC BaseProcOf(const char* className) {
  BaseProcs& b = Bases();
  if (!strcmp(className, "Orvek:FedEdit")) return b.edit;
  if (!strcmp(className, "Orvek:FedButton")) return b.button;
  if (!strcmp(className, "Orvek:FedStatic")) return b.stat;
  if (!strcmp(className, "Orvek:FedList")) return b.list;
  if (!strcmp(className, "Orvek:FedCombo")) return b.combo;
  return nullptr;
}

WNDPROC BaseOfWindow(HWND window) {
  if (WindowData* d = Data(window, false); d && d->baseProc) return d->baseProc;
  char name[40] = {};
  GetClassName(window, name, sizeof name);
  return BaseProcOf(name);
}

LRESULT CALLBACK EditorWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

bool classesReady = false;

}  // namespace

bool EnsureClasses() {
  if (classesReady) return true;
  HINSTANCE kernel = win::ModuleFromAddress(reinterpret_cast<const void*>(&EnsureClasses));
  struct Base {
    const char* base;
    const char* ours;
    WNDPROC* slot;
  } bases[] = {{"EDIT", "Orvek:FedEdit", &Bases().edit},       {"BUTTON", "Orvek:FedButton", &Bases().button},
               {"STATIC", "Orvek:FedStatic", &Bases().stat},   {"LISTBOX", "Orvek:FedList", &Bases().list},
               {"COMBOBOX", "Orvek:FedCombo", &Bases().combo}};
  for (const Base& b : bases) {
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, b.base, &wc)) return false;
    *b.slot = wc.lpfnWndProc;
    wc.style |= CS_GLOBALCLASS;
    wc.lpfnWndProc = EditorWndProc;
    wc.hInstance = kernel;
    wc.lpszClassName = b.ours;
    WNDCLASS probe;
    if (!GetClassInfo(nullptr, b.ours, &probe) && !RegisterClass(&wc)) return false;
  }
  for (const char* own : {"Orvek:FedForm", "Orvek:FedFrame", "Orvek:FedLine", "Orvek:FedPicture"}) {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = EditorWndProc;
    wc.hInstance = kernel;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = own;
    WNDCLASS probe;
    if (!GetClassInfo(nullptr, own, &probe) && !RegisterClass(&wc)) return false;
  }
  classesReady = true;
  return true;
}

// The editor's own painting and handling of a message the hooks left (fed_design.cpp
// adds design mode's).
LRESULT EditorDefault(HWND window, WindowData* d, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// Win16 WM_CTLCOLOR: the child in the low word of lParam.
LRESULT ChildColors(HWND child, HDC dc, LRESULT fallback) {
  COLORREF text, back;
  if (!JFEDGETWINDOWCOLORS(child, &text, &back)) return fallback;
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  return reinterpret_cast<LRESULT>(JFEDGETWINDOWBRUSH(child));
}

LRESULT CALLBACK EditorWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowData* d = Data(window, msg == WM_NCCREATE);
  if (msg == WM_NCCREATE && d) {
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    auto* cp = cs ? static_cast<const JFEDCREATEPARAMS*>(cs->lpCreateParams) : nullptr;
    d->editorWindow = true;
    if (cp) {
      d->kind = cp->kind;
      d->runMode = (cp->flags & JFED_CP_RUNMODE) != 0;
      d->marked = (cp->flags & JFED_CP_MARKED) != 0;
      d->object = cp->object;
    }
    if (!d->kind) {
      // Created by class name alone: the class tells the kind.
      char name[40] = {};
      GetClassName(window, name, sizeof name);
      for (const KindClass& k : kKinds)
        if (!strcmp(k.className, name)) {
          d->kind = k.kind;
          break;
        }
      if (d->kind == JFED_KIND_FIELD && cs && (cs->style & ES_MULTILINE)) d->kind = JFED_KIND_MULTILINE;
      if (d->kind == JFED_KIND_OPTION && cs) {
        DWORD type = cs->style & 0x0F;
        d->kind = type == BS_GROUPBOX ? JFED_KIND_GROUP
                  : (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) ? JFED_KIND_OPTION
                                                                             : JFED_KIND_CHECKBOX;
      }
    }
  }
  LRESULT result = 0;
  if (CallMsgFilter(JFEDHOOK_MSGFILTERTOP, &result, window, msg, wParam, lParam)) return result;
  if (CallMsgFilter(JFEDHOOK_MSGFILTERBOTTOM, &result, window, msg, wParam, lParam)) return result;
  d = Data(window, false);  // a hook may have let the window go
  if (msg == WM_NCDESTROY) {
    WNDPROC base = BaseOfWindow(window);
    if (d && d->baseProc) SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(d->baseProc));
    LRESULT r = base ? CallWindowProc(base, window, msg, wParam, lParam) : DefWindowProc(window, msg, wParam, lParam);
    ForgetWindow(window);
    return r;
  }
  if (msg == WM_CTLCOLOR && d && (d->kind == JFED_KIND_FORM || d->kind == JFED_KIND_FORMFAST)) {
    HWND child = reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(lParam)));
    LRESULT fallback = DefWindowProc(window, msg, wParam, lParam);
    return ChildColors(child, reinterpret_cast<HDC>(wParam), fallback);
  }
  return EditorDefault(window, d, msg, wParam, lParam);
}

}  // namespace

LRESULT CallBase(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC base = BaseOfWindow(window);
  return base ? CallWindowProc(base, window, msg, wParam, lParam) : DefWindowProc(window, msg, wParam, lParam);
}

}  // namespace fed

extern "C" {

BOOL JFEDINITTABLE(HWND table, WORD flags, BOOL marked, WORD) {
  WNDCLASS probe;
  char name[40] = {};
  if (!IsWindow(table) || !GetClassName(table, name, sizeof name) || strcmp(name, TBL_CLASSNAME) ||
      !GetClassInfo(nullptr, TBL_CLASSNAME, &probe))
    return FALSE;
  fed::WindowData* d = fed::Data(table, true);
  if (!d) return FALSE;
  if (!d->editorWindow) {
    LONG_PTR previous = SetWindowLongPtr(table, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&fed::EditorWndProc));
    d = fed::Data(table, false);
    d->baseProc = reinterpret_cast<WNDPROC>(previous);
  }
  d->editorWindow = true;
  d->kind = JFED_KIND_TABLE;
  d->runMode = (flags & JFED_CP_RUNMODE) != 0;
  d->marked = marked != 0;
  // The column windows are the table's own; the editor knows them as columns.
  int columns = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  for (int k = 0; k < columns; ++k) {
    HWND column = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, k, 0));
    if (fed::WindowData* c = fed::Data(column, true)) {
      c->editorWindow = true;
      c->kind = JFED_KIND_COLUMN;
      c->runMode = d->runMode;
    }
  }
  return TRUE;
}

BOOL JFEDGETDRAWITEMCLASS(WORD kind, WORD, WORD, LPSTR buffer) {
  const fed::KindClass* k = fed::KindOf(kind);
  if (!k || !buffer || !fed::EnsureClasses()) return FALSE;
  strcpy(buffer, k->className);
  return TRUE;
}

DWORD JFEDGETDRAWITEMDWORD(WORD kind, WORD, WORD) {
  const fed::KindClass* k = fed::KindOf(kind);
  return k ? k->defaultStyle : 0;
}

WORD JFEDWINDOWTYPEFAST(HWND window) {
  fed::WindowData* d = fed::Data(window, false);
  return d && d->editorWindow ? d->kind : 0;
}

WORD JFEDWINDOWTYPE(HWND window) {
  WORD kind = JFEDWINDOWTYPEFAST(window);
  return kind == JFED_KIND_FORMFAST ? JFED_KIND_FORM : kind;
}

BOOL JFEDISFEDWINDOW(HWND window) { return JFEDWINDOWTYPEFAST(window) != 0; }

BOOL JFEDISEDITWINDOW(HWND window) {
  WORD kind = JFEDWINDOWTYPE(window);
  return kind == JFED_KIND_FIELD || kind == JFED_KIND_MULTILINE;
}

HWND JFEDGETTOPLEVELFEDWINDOW(HWND window) {
  HWND top = nullptr;
  for (HWND w = window; w; w = GetParent(w))
    if (JFEDWINDOWTYPE(w) == JFED_KIND_FORM) top = w;
  return top;
}

BOOL JFEDISBKGDWINDOWTYPE(WORD kind) {
  return kind == JFED_KIND_LINE || kind == JFED_KIND_FRAME || kind == JFED_KIND_GROUP;
}

BOOL JFEDISHOLLOWWINDOWTYPE(WORD kind) {
  return kind == JFED_KIND_LINE || kind == JFED_KIND_FRAME || kind == JFED_KIND_GROUP;
}

BOOL JFEDORDERBKGDWINDOWS(HWND form, JFEDBKGDWINDOWPROC search, LPVOID object) {
  if (!form || !search) return FALSE;
  // Each found window goes to the bottom in turn, so the first found ends in front of
  // the later ones and all lie behind the other children.
  int guard = 0;
  for (HWND w = search(0, nullptr, JFED_BKGD_FIRST, object); w && guard < 32768;
       w = search(0, w, JFED_BKGD_NEXT, object), ++guard) {
    if (GetParent(w) == form) SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return TRUE;
}

BOOL JFEDORDERONEBKGDWINDOW(HWND parent, HWND child, JFEDBKGDWINDOWPROC search, LPVOID object) {
  if (!child || GetParent(child) != parent) return FALSE;
  return JFEDORDERBKGDWINDOWS(parent, search, object);
}

POINT JFEDGETFORMPOINT(HWND window, WORD) {
  POINT p{0, 0};
  HWND form = JFEDWINDOWTYPE(window) == JFED_KIND_FORM ? window : JFEDGETTOPLEVELFEDWINDOW(window);
  if (form) {
    p.x = -GetScrollPos(form, SB_HORZ);
    p.y = -GetScrollPos(form, SB_VERT);
  }
  return p;
}

BOOL JFEDGETWINDOWRECTINPARENT(HWND window, RECT* rect) {
  if (!rect || !IsWindow(window)) return FALSE;
  GetWindowRect(window, rect);
  HWND parent = GetParent(window);
  if (parent) {
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    *rect = fed::Rect(a.x, a.y, b.x, b.y);
  }
  return TRUE;
}

}  // extern "C"
