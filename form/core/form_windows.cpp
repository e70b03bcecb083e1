// Creating the windows of the object tree through the kernel's form editor, binding them
// to their objects, and the z-order of the background windows (lines, frames, group
// boxes), which lie behind every other child of a form.
//
// Create parameters: every kind but the table window gets {kind, run-mode and marked
// bits, object}; a table window gets the table create block of its columns instead.
//
// Module state, between calls: the running child id (the form window has id 0), the kind
// of the last window created (an option button after one that is not starts a group),
// the creating flag (set only while CreateWindowEx runs) and the form-children flag
// (set only while a form window's children are created, which are ordered once after).
//
// Positions: a child's x and y are its form pixels plus the form's origin (the scroll
// position turned negative), so a child made in a scrolled form lands where the form's
// coordinates put it; FomSetRectFromPixels takes the origin off again.
#include "form/core/form_object_window.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_hooks.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/exports.h"

// Turns form objects into live windows. An object's type and rectangle become a style, a class
// name and a pixel position, CreateWindowEx makes the window, object and window are bound to each
// other, and a set-up step for the kind follows. Making a form window leads back into the same
// routine for its windowed children, after which the kernel orders the background windows by
// asking the exported callback for them in child order. Document flags, found by climbing from a
// window, decide between run and design behaviour. State in g_windows carries over from one
// creation to the next, so the order of creation matters.
ORVEK_EXPORTS(ORVEK_EXPORT(FETGETBKGDWINDOW))

namespace {

constexpr DWORD kFormStyle = 0x40300000L;  // child, horizontal and vertical scroll bars
constexpr DWORD kThickFrame = 0x00040000L, kBorder = 0x00800000L, kVScroll = 0x00200000L;
constexpr DWORD kGroupTabStop = 0x00030000L, kTabStop = 0x00010000L;
constexpr DWORD kMultiLineBits = 0x1040L, kEditMultiLine = 0x0004L;
constexpr WORD kFormEditorFlag = 256, kSnapFlag = 4, kGridFlag = 514;
constexpr UINT kCheckOrLimit = 0x401;  // BM_SETCHECK of buttons, CB_LIMITTEXT of combo boxes
constexpr UINT kLineSetRect = 1032, kFrameSetRect = 1036;
constexpr UINT kPictureReset = 1081, kPictureSetObject = 1574, kPictureSetDisplay = 1575, kPictureSetScale = 1579;
constexpr WORD kUserEventRunInit = 100;
constexpr int kColumnsChangedWord = 4;
constexpr int kChildExtentLong = 4;

// Child ids go on rising from one form to the next, as nothing here resets childId. A form records
// its own kind only after its children have theirs, so an option button that comes first in the
// next form still starts a group.
struct {
  WORD childId = 0;
  WORD lastKind = 0;
  bool creating = false;
  bool formChildren = false;
} g_windows;

const JFEDCHARBOX* ModuleScale() { return FormScale(); }

HINSTANCE KernelInstance() {
  return formModule.kernelInstance ? formModule.kernelInstance : FormModuleInstance();
}

bool IsWindowed(const FormObject* o) { return FomHasClassFlag(o, FOMCT_WINDOWED) != 0; }

DWORD MultiLineStyle() {
  DWORD style = JFEDGETDRAWITEMDWORD(JFED_KIND_MULTILINE, 0, 1);
  style = (style | kMultiLineBits) & ~kThickFrame;
  return style | kBorder | kVScroll;
}

// Children bound to an object of the form window that is gone: their windows went with
// it, so the objects may not go on naming them.
void ForgetDeadWindows(FormObject* object) {
  // Must run after DestroyWindow, since IsWindow is what tells a dead handle from a live one. The
  // recursion reaches objects at every depth, and objects that never got a window are passed over.
  if (object->window && !IsWindow(object->window)) FetSetObjectWindow(object, nullptr);
  for (FormObject* c = object->firstChild; c; c = c->nextSibling) ForgetDeadWindows(c);
}

// Sends every WM_SIZE queued for the window again, now that it has its rectangle.
void ResendQueuedSizes(HWND window) {
  // The messages are collected before the first is sent. A handler that queues another WM_SIZE
  // while it runs would otherwise keep the loop fed.
  std::vector<MSG> sizes;
  MSG m;
  while (PeekMessage(&m, window, WM_SIZE, WM_SIZE, PM_REMOVE)) sizes.push_back(m);
  for (const MSG& s : sizes) SendMessage(window, WM_SIZE, s.wParam, s.lParam);
}

// Needs the children to exist, because the focus goes to the first tab stop among them. The 1 in
// WM_NEXTDLGCTL says that wParam is a window handle and not a direction; SetFocus steps in when
// the message did not move the focus. The run event goes to the form first and to the user event
// hook, if one is set, after it.
void RunModeFormStart(HWND window) {
  if (HWND first = JFEDGETFIRSTTAB(window)) {
    SendMessage(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), 1);
    if (GetFocus() != first) SetFocus(first);
  }
  FetSendUserEvent(window, 1, kUserEventRunInit, 0, 0, 0);
  if (auto handler = win::ProcAs<JFEDUSEREVENTPROC>(JFEDGETHOOK(JFEDHOOK_USEREVENT)))
    handler(window, kUserEventRunInit, 0, 0);
}

// The set-up of a window of a kind after it was bound to its object.
void SetUpKind(HWND window, FormObject* object, WORD kind, bool run, const FomWindowCreateInfo& info, HWND parent) {
  // The rectangle is in the parent's client coordinates with the form's origin already added, each
  // edge cut to a signed 16-bit value. With x 10 and width 200 the right edge is 210.
  RECT inParent{static_cast<SHORT>(info.x), static_cast<SHORT>(info.y), static_cast<SHORT>(info.x + info.width),
                static_cast<SHORT>(info.y + info.height)};
  switch (kind) {
    case JFED_KIND_FORM:
    case JFED_KIND_FORMFAST: {
      JFEDSETFORMFLAGS(window, kFormEditorFlag, TRUE);
      if (!run) {
        // Asked of the parent, from which the climb to the document window gives the same document
        // as from the new window.
        JFEDSETFORMFLAGS(window, kSnapFlag, FormIsSnapToGrid(parent));
        JFEDSETFORMFLAGS(window, kGridFlag, FormIsGridShown(parent));
      }
      break;
    }
    case JFED_KIND_OPTION:
      // The tab stop bit is in the style when the button starts a group, so in run mode a group
      // opens with its first button checked.
      if (run && (info.style & kTabStop)) SendMessage(window, kCheckOrLimit, 1, 0);
      FomPostMessage(object, FOMM_SETCAPTION, 0, 0);
      break;
    case JFED_KIND_CHECKBOX:
    case JFED_KIND_GROUP:
      FomPostMessage(object, FOMM_SETCAPTION, 0, 0);
      break;
    case JFED_KIND_LIST:
      MoveWindow(window, info.x, info.y, info.width, info.height, FALSE);
      break;
    case JFED_KIND_COMBO:
      SendMessage(window, kCheckOrLimit, 100, 0);
      break;
    case JFED_KIND_FRAME:
    case JFED_KIND_LINE:
    case JFED_KIND_PICTURE:
      FomSendMessage(object, FOMM_SETDISPLAY, 0, 0);
      if (kind == JFED_KIND_PICTURE) {
        // FALSE skips the reset message, as a window made a moment ago has no earlier picture to
        // drop.
        FomInitPictureWindow(window, FALSE);
        FomSetPictureIcon(window, FALSE);
        FomSetPictureScale(window, FALSE);
      }
      SendMessage(window, kind == JFED_KIND_LINE ? kLineSetRect : kFrameSetRect, 0, reinterpret_cast<LPARAM>(&inParent));
      // While a form's children are being made the ordering is left to the single pass at the end;
      // a background window added to an existing form is put in its place at once.
      if (!g_windows.formChildren) FomOrderBackgroundWindow(window);
      break;
    default:
      break;
  }
}

// Creates the form window's children in child order; false when one could not be made.
bool CreateFormChildren(FormObject* form, HWND window, HANDLE instance) {
  g_windows.formChildren = true;
  bool ok = true;
  // Stops at the first child that fails. The flag is cleared on that path too, or later single
  // windows would never be ordered.
  for (FormObject* c = FomFirstChild(form, 1); c && ok; c = FomNextSibling(c, 1))
    ok = FomCreateObjectWindow(c, window, TRUE, instance) != nullptr;
  g_windows.formChildren = false;
  return ok;
}

// The marked windowed children of the form window's object, in child order.
std::vector<FormObject*> MarkedChildren(FormObject* form) {
  std::vector<FormObject*> marked;
  for (FormObject* c = FomFirstChild(form, 1); c; c = FomNextSibling(c, 1))
    if (c->flags & FOMF_MARKED) marked.push_back(c);
  return marked;
}

// The search includes o itself and skips background objects without a window, so a caller that
// wants the one after an object passes its next sibling.
HWND FirstBackgroundFrom(FormObject* o) {
  for (; o; o = FomNextSibling(o, 1))
    if (o->window && JFEDISBKGDWINDOWTYPE(o->type)) return o->window;
  return nullptr;
}

}  // namespace

// Climbs past the form editor's windows to the first ancestor that is not one, which is taken as
// the document window. Gives null when the chain ends before that.
FormDocument* FormDocOfWindow(HWND window) {
  HWND w = window;
  while (w && JFEDISFEDWINDOW(w)) w = GetParent(w);
  return w ? FormDocumentOf(w) : nullptr;
}

// A window without a document counts as not in run mode, so callers treat it like design mode.
BOOL FormIsRunMode(HWND window) {
  FormDocument* d = FormDocOfWindow(window);
  return d && !(d->flagsA & FORMA_DESIGN) ? TRUE : FALSE;
}

BOOL FormIsGridShown(HWND window) {
  FormDocument* d = FormDocOfWindow(window);
  return d && (d->flagsA & FORMA_GRID) ? TRUE : FALSE;
}

BOOL FormIsSnapToGrid(HWND window) {
  FormDocument* d = FormDocOfWindow(window);
  return d && (d->flagsA & FORMA_SNAP) ? TRUE : FALSE;
}

// The whole client area is stored first, so out is valid on every return. Only the ribbon of the
// current mode counts, and only while it is visible: one with a client height of 30 moves the top
// to 31, leaving one pixel between.
void FormClientRectBelowRibbon(HWND documentWindow, int width, int height, RECT* out) {
  *out = RECT{0, 0, static_cast<SHORT>(width), static_cast<SHORT>(height)};
  FormDocument* d = documentWindow ? FormDocumentOf(documentWindow) : nullptr;
  if (!d) return;
  HWND ribbon = (d->flagsA & FORMA_DESIGN) ? ((d->flagsA & FORMA_DESIGNRIBBON) ? d->designRibbon : nullptr)
                                            : ((d->flagsA & FORMA_RUNRIBBON) ? d->runRibbon : nullptr);
  if (ribbon && IsWindow(ribbon) && IsWindowVisible(ribbon)) {
    RECT r;
    GetClientRect(ribbon, &r);
    out->top += r.bottom + 1;
  }
}

void FomGetPixelRect(const FormObject* object, FomPixelRect* out, const JFEDCHARBOX* scale) {
  const FomRect& r = object->rect;
  out->x = JFEDPIXELOFCOORD(r.left, JFED_AXIS_X, scale);
  out->y = JFEDPIXELOFCOORD(r.top, JFED_AXIS_Y, scale);
  // The extent is converted by itself and not as the difference of two converted edges, so objects
  // of equal size get equal pixel sizes wherever they stand.
  out->width = JFEDPIXELOFCOORD(r.right - r.left, JFED_AXIS_X, scale);
  out->height = JFEDPIXELOFCOORD(r.bottom - r.top, JFED_AXIS_Y, scale);
}

// The returned kind can differ from the object's type, and callers must go on with the returned
// one. For a column info is left untouched.
WORD FomGetWindowCreateInfo(FormObject* object, FomWindowCreateInfo* info, const JFEDCHARBOX* scale) {
  WORD kind = object->type;
  if (kind == FOMT_COLUMN) return kind;
  DWORD style = JFEDGETDRAWITEMDWORD(kind, 0, 1);
  switch (kind) {
    case FOMT_FORM: style = kFormStyle; break;
    case FOMT_FIELD: style = (style & ~kThickFrame) | kBorder; break;
    case FOMT_MULTILINE: style = MultiLineStyle(); break;
    case FOMT_OPTION: style |= 9; break;
    // The low bits hold one value and are not separate flags, so they are cleared before the 5
    // goes in; a default of 3 would otherwise give 7.
    case FOMT_CHECKBOX: style = (style & ~DWORD(7)) | 5; break;
    case FOMT_LISTBOX: style = (style & ~kThickFrame) | kVScroll | kBorder; break;
    case FOMT_COMBOBOX: style = (style & ~DWORD(3)) | 3 | kVScroll; break;
    default: break;
  }
  DWORD classBits = static_cast<DWORD>(FomSendMessage(object, FOMM_GETSTYLE, 0, 0));
  style |= classBits;
  // A field with the multi-line bit becomes a multi-line window in run mode only. Its style is
  // built afresh, so the field's default bits go, while the bits the object answered with are
  // kept.
  if (kind == FOMT_FIELD && (style & kEditMultiLine) && FormIsRunMode(FrtGetObjectDocument(object))) {
    kind = FOMT_MULTILINE;
    style = MultiLineStyle() | classBits;
  }
  info->style = style;
  info->exStyle = 0;
  // Emptied first, so that a kind for which no class name is filled in can be recognised by the
  // caller.
  info->className[0] = 0;
  JFEDGETDRAWITEMCLASS(kind, 0, 1, info->className);
  FomPixelRect r;
  FomGetPixelRect(object, &r, scale);
  info->x = r.x;
  info->y = r.y;
  info->width = r.width;
  info->height = r.height;
  return kind;
}

BOOL FomAttachWindow(HWND window, FormObject* object) {
  FetSetObjectWindow(object, window);
  FetSetWindowObject(window, object);
  // An object without colours or font of its own is shown with the defaults, which it
  // does not keep: a form opened and saved again writes the records it read.
  FomColors colors;
  // A stored record of any other size counts as none: the defaults are applied and the record is
  // deleted. The font below follows the same rule.
  bool ownColors = FomGetProp(object, FOMP_COLORS, &colors, sizeof colors) == sizeof colors;
  FomApplyColors(window, ownColors ? &colors : nullptr, FALSE);
  if (!ownColors) FomDeleteProp(object, FOMP_COLORS);
  FomFontRecord font;
  bool ownFont = FomGetProp(object, FOMP_FONT, &font, sizeof font) == sizeof font;
  FomApplyWindowFont(window, ownFont ? &font : nullptr, FALSE);
  if (!ownFont) FomDeleteProp(object, FOMP_FONT);
  // Sent last, so the receiver finds the window bound and with its colours and font.
  FomSendMessage(object, FOMM_CHILDNOTIFY, FOMCN_WINDOWCREATED, reinterpret_cast<LPARAM>(window));
  return TRUE;
}

// Returns null on failure, with a window already made destroyed again. The parent is either a form
// window, which gives a child placed by its rectangle, or a document window, which gives a form
// filling the client area below the ribbon.
HWND FomCreateObjectWindow(FormObject* object, HWND parent, BOOL show, HANDLE instance) {
  if (!object || !parent || !IsWindowed(object)) return nullptr;
  // Holds for the nested calls too, because a form's children are made after its own
  // CreateWindowEx has returned.
  assert(!g_windows.creating);
  bool run = FormIsRunMode(parent) != FALSE;
  HINSTANCE module = instance ? static_cast<HINSTANCE>(instance) : KernelInstance();
  FomWindowCreateInfo info{};
  WORD kind = FomGetWindowCreateInfo(object, &info, ModuleScale());
  if (kind == FOMT_COLUMN || !info.className[0]) return nullptr;
  bool child = JFEDISFEDWINDOW(parent) != FALSE;
  WORD id = 0;
  if (child) {
    POINT origin = JFEDGETFORMPOINT(parent, 1);
    info.x += origin.x;
    info.y += origin.y;
    if (!module) return nullptr;
    id = ++g_windows.childId;
  } else {
    RECT client, r;
    GetClientRect(parent, &client);
    FormClientRectBelowRibbon(parent, client.right, client.bottom, &r);
    info.x = r.left;
    info.y = r.top;
    info.width = r.right - r.left;
    info.height = r.bottom - r.top;
  }
  HGLOBAL tableBlock = nullptr;
  LPVOID createParams = nullptr;
  JFEDCREATEPARAMS params{};
  if (kind == FOMT_TABLE) {
    // The block belongs to this function: it stays locked while CreateWindowEx reads it and is
    // freed whether or not a window came out.
    tableBlock = FetTableMakeCreateBlock(run, object);
    if (!tableBlock) return nullptr;
    createParams = GlobalLock(tableBlock);
    module = KernelInstance();
  } else {
    params = JFEDCREATEPARAMS{
        kind, static_cast<WORD>((run ? JFED_CP_RUNMODE : 0) | ((object->flags & FOMF_MARKED) ? JFED_CP_MARKED : 0)),
        object};
    createParams = &params;
  }
  // For field, option, option, check box, option, the first and the last option button get the
  // group and tab stop bits and the middle one does not.
  if (kind == FOMT_OPTION && g_windows.lastKind != FOMT_OPTION) info.style |= kGroupTabStop;
  g_windows.creating = true;
  HWND window = CreateWindowEx(info.exStyle, info.className, "", info.style, info.x, info.y, info.width, info.height,
                               parent, WordToHandle<HMENU>(id), module, createParams);
  g_windows.creating = false;
  if (kind == FOMT_TABLE) {
    GlobalUnlock(tableBlock);
    GlobalFree(tableBlock);
    // A table is bound by its own initialisation and not by FomAttachWindow; without it the window
    // is of no use and is destroyed.
    if (window && !FetTableInit(object, window, 1)) {
      DestroyWindow(window);
      window = nullptr;
    }
  } else if (window) {
    FomAttachWindow(window, object);
  }
  if (!window) return nullptr;
  SetUpKind(window, object, kind, run, info, parent);
  if (kind == FOMT_FORM) {
    if (!CreateFormChildren(object, window, instance)) {
      DestroyWindow(window);
      // The children already made were destroyed with the form window, so their objects must be
      // cleared as well before a new attempt.
      ForgetDeadWindows(object);
      return nullptr;
    }
    FomOrderBackgroundWindows(window);
    if (run) {
      int right = 0, bottom = 0;
      FomGetChildExtent(window, &right, &bottom);
      // The right extent goes in the low word and the bottom in the high word: 640 and 480 are
      // stored as 0x01E00280.
      JFEDSETOURWINDOWLONG(window, kChildExtentLong, MAKELONG(right, bottom));
    }
  }
  if (!run && child && !JFEDISHOLLOWWINDOWTYPE(kind))
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (run && kind == FOMT_FORM) RunModeFormStart(window);
  if (kind == FOMT_FORM) {
    RECT client;
    GetClientRect(parent, &client);
    SendMessage(window, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  }
  if (show && FomSendMessage(object, FOMM_ISVISIBLE, 0, 0)) ShowWindow(window, SW_SHOW);
  if (kind == FOMT_LISTBOX) ResendQueuedSizes(window);
  g_windows.lastKind = kind;
  return window;
}

// Stops at the first failure and leaves the windows made so far in place. A column has no creation
// of its own here: one marked column without a window is enough to rebuild its whole table, once.
BOOL FomCreateWindowsForMarked(HWND formWindow, HANDLE instance) {
  FormObject* form = FetGetWindowObject(formWindow);
  if (!form) return FALSE;
  for (FormObject* c = FomFirstChild(form, 1); c; c = FomNextSibling(c, 1)) {
    if ((c->flags & FOMF_MARKED) && !c->window) {
      if (!FomCreateObjectWindow(c, formWindow, TRUE, instance)) return FALSE;
    } else if (c->type == FOMT_TABLE && c->window) {
      for (FormObject* column = FomFirstChild(c, 0); column; column = FomNextSibling(column, 0))
        if ((column->flags & FOMF_MARKED) && !column->window) {
          FetTableRebuild(c, c->window);
          break;
        }
    }
  }
  return TRUE;
}

void FomRelayoutTableWindows(HWND formWindow) {
  for (HWND c = GetWindow(formWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (JFEDWINDOWTYPE(c) != JFED_KIND_TABLE || !GetWindowWord(c, kColumnsChangedWord)) continue;
    // The window has to outlive the rebuild, since its word is cleared and its next sibling is
    // read afterwards.
    if (FormObject* table = FetGetWindowObject(c)) FetTableRebuild(table, c);
    SetWindowWord(c, kColumnsChangedWord, 0);
  }
}

void FomGetMarkedOrderState(HWND formWindow, BOOL* front, BOOL* back) {
  std::vector<FormObject*> marked = MarkedChildren(FetGetWindowObject(formWindow));
  // all_of is true for an empty list, so the test for marked children must come first. One marked
  // child of another type turns both commands off.
  bool all = !marked.empty() && std::all_of(marked.begin(), marked.end(), [](FormObject* o) {
    return JFEDISBKGDWINDOWTYPE(o->type) != FALSE;
  });
  *front = *back = all ? TRUE : FALSE;
}

// Flag 0 moves the marked children to the end of the child list, any other value to the front, and
// they keep their order among themselves. With A and C marked in A B C, flag 0 gives B A C.
void FomReorderMarked(HWND formWindow, WORD flag) {
  FormObject* form = FetGetWindowObject(formWindow);
  if (!form) return;
  FormObject* firstMoved = nullptr;
  FormObject* previous = nullptr;
  FormObject* last = FomLastChild(form, 1);
  // The next sibling is read before the move changes the links. Children moved to the end come up
  // again in the walk, so it stops on reaching the first of them.
  for (FormObject* c = FomFirstChild(form, 1); c && c != firstMoved;) {
    FormObject* next = FomNextSibling(c, 1);
    if (c->flags & FOMF_MARKED) {
      if (!firstMoved) {
        firstMoved = c;
        if (flag == 0) {
          if (c != last) FomMoveAfter(c, last);
        } else {
          FomMoveAfter(c, nullptr);
        }
      } else {
        FomMoveAfter(c, previous);
      }
      previous = c;
    }
    c = next;
  }
  FomOrderBackgroundWindows(formWindow);
}

void FomOrderBackgroundWindows(HWND formWindow) {
  // The form's object is handed through the kernel and comes back as the callback's last argument,
  // where the walk begins.
  JFEDORDERBKGDWINDOWS(formWindow, FETGETBKGDWINDOW, FetGetWindowObject(formWindow));
}

void FomOrderBackgroundWindow(HWND child) {
  HWND parent = GetParent(child);
  JFEDORDERONEBKGDWINDOW(parent, child, FETGETBKGDWINDOW, FetGetWindowObject(parent));
}

void FomInitPictureWindow(HWND window, BOOL reset) {
  if (reset) SendMessage(window, kPictureReset, 0, 0);
  SendMessage(window, kPictureSetDisplay, 2, 0x00640064L);
}

void FomSetPictureIcon(HWND window, BOOL reset) {
  if (reset) SendMessage(window, kPictureReset, 0, 0);
  SendMessage(window, kPictureSetObject, 5, reinterpret_cast<LPARAM>("fedtest.ico"));
}

void FomSetPictureScale(HWND window, BOOL reset) {
  // Unlike the two functions above, the reset is sent only if the window holds a picture.
  if (reset && JFEDWINDOWHASPICTURE(window)) SendMessage(window, kPictureReset, 0, 0);
  SendMessage(window, kPictureSetScale, 0, 0x60000000L);
}

// The kernel's walk starts at the object passed in and then goes on from each window's own object.
// Null ends it, and is also the answer to any other code or to a window without an object.
extern "C" HWND FETGETBKGDWINDOW(WORD, HWND window, WORD code, LPVOID object) {
  if (code == JFED_BKGD_NEXT) {
    FormObject* o = FetGetWindowObject(window);
    return o ? FirstBackgroundFrom(FomNextSibling(o, 1)) : nullptr;
  }
  if (code == JFED_BKGD_FIRST) return FirstBackgroundFrom(FomFirstChild(static_cast<FormObject*>(object), 1));
  return nullptr;
}
