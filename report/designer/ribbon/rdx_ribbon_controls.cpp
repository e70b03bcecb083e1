// The ribbon's keyboard and focus behaviour (subclasses of its edits and combos), the
// tab cycle, the owner-drawn font list and the value checks that the ribbon and the
// format-fields dialog share: point sizes, format pictures, and the format a field gets
// when its expression changes type.
//
// The previous window procedures are those of the control classes, the same for every
// design window, so they are taken once per process from the first ribbon built.
#include <cstring>

#include "platform/ctrllib/ctrllib.h"
#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_resource.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

// Each slot holds the window procedure its subclass falls back to; Subclass fills it once, and the
// three procedures below call through it for whatever they don't consume.
WNDPROC g_editProc = nullptr;
WNDPROC g_comboEditProc = nullptr;
WNDPROC g_fontComboProc = nullptr;

bool IsTabKey(WPARAM key) { return key == VK_TAB; }
bool IsCommitKey(WPARAM key) { return key == VK_RETURN || key == VK_ESCAPE; }
bool IsSwallowedChar(WPARAM ch) { return ch == '\t' || ch == '\r' || ch == 27; }
BOOL ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

HWND DesignOf(HWND control) { return GetParent(control); }

// Moves the focus along the tab cycle from a ribbon control; false when there is no
// control to go to.
bool TabFrom(HWND design, WORD id) {
  // A design window without an instance has no ribbon to walk, so the caller learns that the key
  // is still unhandled.
  DesignerInstance* inst = RdxInstanceOf(design);
  if (!inst) return false;
  WORD next = NextRibbonControl(inst, id, ShiftDown());
  HWND to = next ? RdxRibbonControl(inst, next) : nullptr;
  if (!to) return false;
  FocusRibbonControl(to);
  return true;
}

// The edit's handle travels in the low word and RBN_COMMIT in the high word of lParam, with the
// control id in wParam. The design window's answer comes back unchanged; callers read a nonzero
// low word as a sign to move or renew the focus.
LRESULT Forward(HWND design, WORD id, HWND edit) {
  return SendMessage(design, WM_COMMAND, id, MAKELONG(HandleToWord(edit), RBN_COMMIT));
}

WNDPROC Subclass(HWND hwnd, WNDPROC proc, WNDPROC* previous) {
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  // Only the first procedure is kept. If a window already subclassed came through again, old would
  // be the subclass procedure itself, and storing it would make that procedure call itself without
  // end.
  if (!*previous) *previous = old;
  return old;
}

// The display text of an expression as the engine's function names compare with it.
bool IsFunctionCall(HWND engine, int slot, const char* text) {
  // Matches only a bare call: were the slot's name "Abc", the text "Abc()" would pass, but
  // "Abc()+1" and "abc()" would not. An engine that gives no name for the slot means no match.
  char name[32] = {};
  if (!SendMessage(engine, RPXM_GETFUNCTIONNAME, static_cast<WPARAM>(slot), reinterpret_cast<LPARAM>(name)))
    return false;
  size_t n = std::strlen(name);
  return std::strncmp(text, name, n) == 0 && std::strcmp(text + n, "()") == 0;
}

constexpr int kCurrentDateSlot = 3;
constexpr int kCurrentTimeSlot = 4;

// The host's format hook: TRUE when it wrote a format for an input's expression text.
bool AskFormatHook(DesignerInstance* inst, const char* text, LPSTR format) {
  // The hook is asked only when the engine finds an input for the whole expression text; input
  // number 0 means there is none. On false, callers must not rely on the contents of format.
  if (!inst->exprHook) return false;
  WORD input = static_cast<WORD>(SendMessage(inst->engineWindow, RPXM_FINDINPUT, 0, reinterpret_cast<LPARAM>(text)));
  if (!input) return false;
  return inst->exprHook(inst->designWindow, inst->engineWindow, inst->reportId, inst->userLong, input, text,
                        format) != 0;
}

// 0xFFFF stands for "no type" when either handle is 0, so the expression library is not called
// with an empty handle.
WORD TypeOf(WORD context, WORD expr) {
  return context && expr ? XEVGETEXPRESSIONDATATYPE(WordToHandle<HEXPRCTX>(context), WordToHandle<HEXPR>(expr))
                         : 0xFFFF;
}

// The first field in selection order, 0 when none is selected.
WORD FirstSelectedField(DesignerInstance* inst) {
  WORD field = 0;
  // The walk visits the whole selection; the test on field keeps the first match and spares later
  // ids the engine query.
  RdxForEachSelectedId(inst, [&](WORD id) {
    RpxKindInfo kind{};
    if (!field && SendMessage(inst->engineWindow, RPXM_GETKIND, id, reinterpret_cast<LPARAM>(&kind)) &&
        kind.kind == RPXK_FIELD)
      field = id;
  });
  return field;
}

}  // namespace

// ---- Subclasses ----

void RdxSubclassRibbonEdit(HWND edit) { Subclass(edit, RDXEDITWNDPROC, &g_editProc); }
// Takes the edit window inside the combo, not the combo itself, because RDXCOMBOEDITWNDPROC
// reaches the design window through two parents.
void RdxSubclassRibbonComboEdit(HWND comboEdit) { Subclass(comboEdit, RDXCOMBOEDITWNDPROC, &g_comboEditProc); }
void RdxSubclassRibbonFontCombo(HWND combo) { Subclass(combo, RDXCOMBOWNDPROC, &g_fontComboProc); }

// Enter and Escape both commit through RBN_COMMIT, which is also the entry point for anyone else
// who wants this edit's value sent to the design window.
extern "C" LRESULT CALLBACK RDXEDITWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND design = DesignOf(hwnd);
  switch (msg) {
    case WM_CHAR:
      // The key-down message has already done the work for Tab, Enter and Escape; the characters
      // that follow it would only make a single-line edit beep.
      if (IsSwallowedChar(wParam)) return 0;
      break;
    case WM_SETFOCUS:
      // The edit handles the focus first, so it is fully focused by the time the design window
      // makes it the active edit, which may move the focus again.
      CallWindowProc(g_editProc, hwnd, msg, wParam, lParam);
      SendMessage(design, RDXM_SETACTIVEEDIT, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    case RBN_COMMIT:
      return Forward(design, static_cast<WORD>(GetDlgCtrlID(hwnd)), hwnd);
    case WM_KEYDOWN:
      if (IsCommitKey(wParam)) {
        // Focus away and back shows the (new) text selected again.
        if (LOWORD(SendMessage(hwnd, RBN_COMMIT, 0, 0))) {
          SetFocus(nullptr);
          SetFocus(hwnd);
        }
        return 0;
      }
      if (IsTabKey(wParam)) TabFrom(design, static_cast<WORD>(GetDlgCtrlID(hwnd)));
      break;
  }
  return CallWindowProc(g_editProc, hwnd, msg, wParam, lParam);
}

// Works as RDXEDITWNDPROC does, but the id and the design window are those of the surrounding
// combo, since the design window knows the combo and not its inner edit.
extern "C" LRESULT CALLBACK RDXCOMBOEDITWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(hwnd);
  HWND design = DesignOf(combo);
  WORD comboId = static_cast<WORD>(GetDlgCtrlID(combo));
  switch (msg) {
    case WM_CHAR:
      if (IsSwallowedChar(wParam)) return 0;
      break;
    case WM_SETFOCUS: {
      CallWindowProc(g_comboEditProc, hwnd, msg, wParam, lParam);
      DesignerInstance* inst = RdxInstanceOf(design);
      // Leaving an item's in-place text edit for the content combo carries its change over.
      if (inst && comboId == IDC_RIBBON_CONTENT && SendMessage(design, RDXM_GETACTIVEEDITDATA, 0, 0) == 1) {
        HWND itemEdit = reinterpret_cast<HWND>(SendMessage(design, RDXM_GETACTIVEEDIT, 0, 0));
        if (itemEdit) {
          // The modified flag moves from the item's edit to ribbonTyped.content: it is read, then
          // cleared at the source, so the same change is not counted in both places. This must
          // precede RDXM_SETACTIVEEDIT, which replaces the active edit being asked about here.
          inst->ribbonTyped.content = SendMessage(itemEdit, EM_GETMODIFY, 0, 0) ? 1 : 0;
          SendMessage(itemEdit, EM_SETMODIFY, 0, 0);
        }
      }
      LRESULT r = SendMessage(design, RDXM_SETACTIVEEDIT, reinterpret_cast<WPARAM>(hwnd), 0);
      // With both words set, the focus is dropped and taken again. That sends WM_SETFOCUS through
      // this case a second time, so the design window must not keep answering with both words set.
      if (LOWORD(r) && HIWORD(r)) {
        SetFocus(nullptr);
        SetFocus(hwnd);
      }
      return 0;
    }
    case RBN_COMMIT:
      return Forward(design, comboId, hwnd);
    case WM_KEYDOWN:
      if (IsCommitKey(wParam)) {
        // The format combo takes the focus back even when the commit answers 0; the others only
        // after a nonzero answer.
        if (LOWORD(SendMessage(hwnd, RBN_COMMIT, 0, 0)) || comboId == IDC_RIBBON_FORMAT) SetFocus(combo);
        return 0;
      }
      // A Tab that moved the focus is consumed; one with nowhere to go falls through to the edit's
      // own procedure.
      if (IsTabKey(wParam) && TabFrom(design, comboId)) return 0;
      break;
  }
  return CallWindowProc(g_comboEditProc, hwnd, msg, wParam, lParam);
}

extern "C" LRESULT CALLBACK RDXCOMBOWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND design = DesignOf(hwnd);
  switch (msg) {
    case WM_SETFOCUS:
      CallWindowProc(g_fontComboProc, hwnd, msg, wParam, lParam);
      // A null window tells the design window that no edit is active while the font combo has the
      // focus.
      SendMessage(design, RDXM_SETACTIVEEDIT, 0, 0);
      return 0;
    case WM_KEYDOWN:
      if (IsTabKey(wParam)) TabFrom(design, static_cast<WORD>(GetDlgCtrlID(hwnd)));
      break;
    case WM_LBUTTONDOWN:
      // A refused value elsewhere keeps the focus there; the click is dropped.
      if (HIWORD(SendMessage(design, RDXM_SETACTIVEEDIT, 0, 0))) return 0;
      break;
  }
  return CallWindowProc(g_fontComboProc, hwnd, msg, wParam, lParam);
}

// ---- Tab cycle and focus ----

WORD NextRibbonControl(DesignerInstance* inst, WORD current, BOOL backwards) {
  // The ring runs position, width, font, size, content, format and back to position. An id outside
  // it maps to itself, which the loop below uses to recognise it.
  auto step = [&](WORD id) -> WORD {
    switch (id) {
      case IDC_RIBBON_POSITION: return backwards ? IDC_RIBBON_FORMAT : IDC_RIBBON_WIDTH;
      case IDC_RIBBON_WIDTH: return backwards ? IDC_RIBBON_POSITION : IDC_RIBBON_FONT;
      case IDC_RIBBON_FONT: return backwards ? IDC_RIBBON_WIDTH : IDC_RIBBON_SIZE;
      case IDC_RIBBON_SIZE: return backwards ? IDC_RIBBON_FONT : IDC_RIBBON_CONTENT;
      case IDC_RIBBON_CONTENT: return backwards ? IDC_RIBBON_SIZE : IDC_RIBBON_FORMAT;
      case IDC_RIBBON_FORMAT: return backwards ? IDC_RIBBON_CONTENT : IDC_RIBBON_POSITION;
      default: return id;
    }
  };
  auto usable = [&](WORD id) {
    HWND w = RdxRibbonControl(inst, id);
    return w && IsWindowEnabled(w);
  };
  WORD id;
  // A current id of 0 means entering the ribbon from outside: position is preferred, and if it is
  // disabled the search goes on from there. A missing or hidden position control means there is no
  // ribbon to enter.
  if (!current) {
    HWND first = RdxRibbonControl(inst, IDC_RIBBON_POSITION);
    if (!first || !IsWindowVisible(first)) return 0;
    if (usable(IDC_RIBBON_POSITION)) return IDC_RIBBON_POSITION;
    id = IDC_RIBBON_POSITION;
  } else {
    id = current;
  }
  // Six members: after six steps the cycle is back where it started.
  for (int i = 0; i < 6; ++i) {
    WORD next = step(id);
    if (next == id) return RdxRibbonControl(inst, next) ? next : 0;
    // A missing control ends the search, while a disabled one is only skipped. Going forwards from
    // size with content disabled, the first step gives content, the second gives format, and
    // format is returned.
    if (!RdxRibbonControl(inst, next)) return 0;
    // The sixth step lands on the starting control, so when that is the only enabled one it is
    // returned itself.
    if (usable(next)) return next;
    id = next;
  }
  return 0;
}

void FocusRibbonControl(HWND control) {
  if (!control) return;
  SetFocus(control);
  char cls[16] = {};
  GetClassName(control, cls, sizeof cls);
  AnsiUpper(cls);
  // Only plain edits get their text selected here. The class name is upper-cased first because the
  // comparison is case-sensitive; a longer name is cut to 15 characters and cannot match by
  // accident.
  if (std::strcmp(cls, "EDIT") == 0) SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 32767));
}

// Turns a window into one that can be given the focus later: the three direct controls stand for
// themselves, a combo's inner edit is replaced by its combo, and anything else, null included,
// becomes the design window.
HWND RibbonFocusTarget(DesignerInstance* inst, HWND window) {
  if (!window) return inst->designWindow;
  for (WORD id : {IDC_RIBBON_POSITION, IDC_RIBBON_FONT, IDC_RIBBON_SIZE})
    if (window == RdxRibbonControl(inst, id)) return window;
  if (GetDlgCtrlID(window) == IDC_COMBO_EDIT) {
    HWND combo = GetParent(window);
    for (WORD id : {IDC_RIBBON_WIDTH, IDC_RIBBON_CONTENT, IDC_RIBBON_FORMAT})
      if (combo == RdxRibbonControl(inst, id)) return combo;
  }
  return inst->designWindow;
}

// ---- The owner-drawn font list ----

void RdxDrawFontItem(const DRAWITEMSTRUCT* dis) {
  // An empty combo is drawn with item id -1, which the signed cast catches.
  if (!dis || static_cast<int>(dis->itemID) < 0) return;
  HDC hdc = dis->hDC;
  WORD kind = HIWORD(SendMessage(dis->hwndItem, CB_GETITEMDATA, dis->itemID, 0));
  char face[LF_FACESIZE + 1] = {};
  // The text is fetched only if it fits with its terminator, at most 32 characters; a longer name
  // leaves face empty and the row is painted blank.
  if (SendMessage(dis->hwndItem, CB_GETLBTEXTLEN, dis->itemID, 0) < static_cast<LRESULT>(sizeof face))
    SendMessage(dis->hwndItem, CB_GETLBTEXT, dis->itemID, reinterpret_cast<LPARAM>(face));
  if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    COLORREF oldText = SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    COLORREF oldBack = SetBkColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // Items of the dropped list start at x 0 and carry the face kind's bitmap; the
    // combo's own field shows the name alone.
    const bool inList = dis->rcItem.left == 0;
    HBITMAP trueType = RdxLibrary().bitmap2;
    int indent = 0;
    if (inList && trueType) {
      BITMAP bm{};
      GetObject(trueType, sizeof bm, &bm);
      // Every list row is indented by the same bitmap's width plus one, with or without a mark, so
      // the names line up: a 16-pixel bitmap puts them at x 17.
      indent = bm.bmWidth + 1;
    }
    // ETO_OPAQUE fills the whole row with the background colour, so the mark must be drawn after
    // this.
    ExtTextOut(hdc, dis->rcItem.left + indent, dis->rcItem.top, ETO_CLIPPED | ETO_OPAQUE, &dis->rcItem, face,
               static_cast<UINT>(std::strlen(face)), nullptr);
    if (inList) {
      HBITMAP mark = kind == 1 ? trueType : kind == 2 ? RdxLibrary().bitmap3 : nullptr;
      if (mark) CtrlDrawTransparentBitmap(hdc, mark, dis->rcItem.left, dis->rcItem.top, RGB(0, 0, 255));
    }
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBack);
  }
  // DrawFocusRect inverts pixels, so a second call on an unpainted row removes the rectangle;
  // hence it is drawn for a focus change either way, and again after a repaint has erased it.
  if ((dis->itemAction & ODA_FOCUS) || (dis->itemState & ODS_FOCUS)) DrawFocusRect(hdc, &dis->rcItem);
}

// ---- Value checks ----

BOOL CheckPointSize(LONG hundredths, HWND parent, HWND control) {
  // Accepts 4 to 127.5 points in half-point steps: 1050 (10.5 points) passes, 1025 and 12800 do
  // not.
  if (hundredths >= 400 && hundredths <= 12750 && hundredths % 50 == 0) return TRUE;
  ToolsMessageBox(RdxLibrary().module, parent, IDS_RDX_POINTSIZE, IDS_RDX_PRODUCT, 0, MB_ICONINFORMATION);
  if (control) SetFocus(control);
  return FALSE;
}

BOOL CheckDatePicture(LPCSTR picture) {
  // A null picture is refused, but an empty one passes as "no format"; CheckNumberPicture keeps
  // the same rule.
  if (!picture) return FALSE;
  return !*picture || ToolsCheckDatePicture(picture);
}

BOOL CheckNumberPicture(LPCSTR picture) {
  if (!picture) return FALSE;
  if (!*picture) return TRUE;
  ValueConvDesc desc;
  std::memset(&desc, 0, sizeof desc);
  desc.lpszPicture = picture;
  desc.wKind = 1;
  return ToolsCheckNumberPicture(&desc);
}

// The low word is 1 when the picture passes. Otherwise it is 0, and the high word is 1 if the user
// chose Retry, 0 for Cancel. A type of -1 takes the type from the first selected field; with no
// such field or no expression it stays -1 and the picture passes unchecked, as for any type other
// than number and date.
DWORD CheckFormatValue(DesignerInstance* inst, LPCSTR picture, HWND owner, int type) {
  if (type == -1) {
    RpxFieldInfo info{};
    if (WORD field = FirstSelectedField(inst))
      if (SendMessage(inst->engineWindow, RPXM_GETFIELDINFO, field, reinterpret_cast<LPARAM>(&info)) && info.expr)
        type = static_cast<SHORT>(TypeOf(RdxRibbonReportPage(inst).context, info.expr));
  }
  BOOL passed = TRUE;
  UINT text = 0;
  if (type == XEV_NUMBER) {
    passed = CheckNumberPicture(picture);
    text = IDS_RDX_BADNUMBERFORMAT;
  } else if (type == XEV_DATE) {
    passed = CheckDatePicture(picture);
    text = IDS_RDX_BADDATEFORMAT;
  }
  if (passed) return MAKELONG(1, 0);
  int answer = ToolsMessageBox(RdxLibrary().module, owner, text, IDS_RDX_FORMATERROR, 0, MB_ICONSTOP | MB_RETRYCANCEL);
  return MAKELONG(0, answer == IDRETRY ? 1 : 0);
}

// FALSE means the type is unchanged and format is untouched, so the field keeps its format. TRUE
// means format holds the new one, possibly empty, and the buffer must have room for 80 bytes. A
// field that had no expression before always gets a derived format.
BOOL DeriveFieldFormat(DesignerInstance* inst, WORD oldExpr, WORD newExpr, LPSTR format, BOOL askHook) {
  WORD context = RdxRibbonReportPage(inst).context;
  WORD newType = TypeOf(context, newExpr);
  if (newExpr && oldExpr && TypeOf(context, oldExpr) == newType) return FALSE;
  format[0] = 0;
  if (!newExpr) return TRUE;
  char text[81] = {};
  XEVGETEXPRESSIONTEXT(WordToHandle<HEXPRCTX>(context), WordToHandle<HEXPR>(newExpr), sizeof text, text);
  if (newType == XEV_DATE) {
    // Kind 3 is the general date default; a bare current-time call selects kind 1 and a bare
    // current-date call kind 2, both without asking the hook.
    int kind = 3;
    if (IsFunctionCall(inst->engineWindow, kCurrentTimeSlot, text))
      kind = 1;
    else if (IsFunctionCall(inst->engineWindow, kCurrentDateSlot, text))
      kind = 2;
    else if (askHook && AskFormatHook(inst, text, format))
      return TRUE;
    char standard[64] = {};
    SendMessage(inst->engineWindow, RPXM_GETDEFAULTFORMAT, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(standard));
    lstrcpyn(format, standard, 80);
  } else if (newType == XEV_NUMBER && askHook && !AskFormatHook(inst, text, format)) {
    // Clears whatever a declining hook may have left in the buffer, so the number field ends up
    // with no format.
    format[0] = 0;
  }
  return TRUE;
}

void ApplyDerivedFormat(DesignerInstance* inst, WORD field, WORD oldExpr, WORD newExpr) {
  char format[80];
  // An empty derived format is sent too, which replaces a picture that belonged to the old type.
  if (DeriveFieldFormat(inst, oldExpr, newExpr, format))
    SendMessage(inst->engineWindow, RPXM_SETFIELDNAME, field, reinterpret_cast<LPARAM>(format));
}
