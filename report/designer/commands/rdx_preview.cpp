// The preview window "Orvek:Preview21" and the page navigation of a design window.
//
// The preview record lives in the library's local heap (window word 0 holds its handle)
// from WM_CREATE to WM_NCDESTROY, so that it outlives the buttons it subclasses. The
// button bar exists from the first WM_SIZE unless the window was made without one; the
// display context in the record is valid only while the window paints (between
// BeginPaint and EndPaint), and 0 otherwise.
#include "report/designer/commands/rdx_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_preview_resource.h"
#include "report/engine/rpteng.h"

namespace {

constexpr int kButtons = 7;  // previous, first, next, last, print, close, zoom (ids 9011..9017)

// State of one preview window, reached through the handle in its window word. It comes zeroed from
// Create, so a null bar means that WM_SIZE has yet to make it.
struct PreviewRecord {
  WORD spare;         // PVM_SETSPARE; not read
  RECT pageRect;      // where the design window drew the page
  WORD zoomChanged;   // PVM_SETZOOMCHANGED; not read
  HWND bar;
  HDC dc;             // while painting
  WORD vertPos;
  HWND vertBar;
  WORD horzPos;
  HWND horzBar;
  WORD spare2;
  WNDPROC buttonSubProc;
  // Indexed by button id minus RDX_PREVIEW_PREVIOUS, the lowest of the seven ids, and not by the
  // order on the bar. MakeBar and PREVIEWBTNSUBPROC must use the same index.
  WNDPROC previousProcs[kButtons];
  BYTE flags;         // RDX_PREVIEWOPT_* and RDX_PREVIEWFLAG_PRINTON
};

// Used as it stands only if the printer picture cannot be loaded; otherwise
// RdxRegisterPreviewClass replaces it before a preview exists.
SIZE g_buttonSize = {24, 22};
int g_barHeight = -1;  // of the first preview created
// The bar class's own window procedure, kept from the first bar made. Later bars are of the same
// class, so BarProc needs only this one.
WNDPROC g_barProc = nullptr;
HINSTANCE g_library = nullptr;

// Gives null when the window word is 0, which is so before WM_CREATE has stored the handle and
// after WM_NCDESTROY has cleared it. Each successful call needs one Release.
PreviewRecord* Record(HWND preview) {
  return static_cast<PreviewRecord*>(LocalLock(WordToHandle<HLOCAL>(GetWindowWord(preview, 0))));
}
void Release(HWND preview) { LocalUnlock(WordToHandle<HLOCAL>(GetWindowWord(preview, 0))); }

// A locked record for the length of a message.
struct Locked {
  // Locks are counted, so a message that reaches the preview while another is being handled can
  // lock the record again, and each destructor undoes only its own lock.
  explicit Locked(HWND w) : hwnd(w), rec(Record(w)) {}
  ~Locked() {
    if (rec) Release(hwnd);
  }
  HWND hwnd;
  PreviewRecord* rec;
};

// Packs a notice the 16-bit way, with the preview's handle in the low word and the code in the
// high word. The receiver of WM_COMMAND must unpack lParam accordingly.
LPARAM Notice(HWND preview, WORD code) { return MAKELONG(HandleToWord(preview), code); }

// A posted notice lets the preview finish its message first. A sent one returns only after the
// parent has handled it, which painting and scrolling depend on.
void Tell(HWND preview, WORD code, bool post) {
  HWND parent = GetParent(preview);
  if (!parent) return;
  if (post) PostMessage(parent, WM_COMMAND, RDX_PREVIEW_ID, Notice(preview, code));
  else SendMessage(parent, WM_COMMAND, RDX_PREVIEW_ID, Notice(preview, code));
}

struct ButtonSpec {
  WORD id;
  const char* caption;
  int gap;  // pixels after the button before it
};
// In the order the bar shows them.
constexpr ButtonSpec kBarButtons[] = {
    {RDX_PREVIEW_ZOOM, "zoom|0x00c0c0c0", 0},       {RDX_PREVIEW_PRINT, "printer|0x00808080", 10},
    {RDX_PREVIEW_CLOSE, "close|0x00808080", 10},    {RDX_PREVIEW_FIRST, "dlfarrow|0x00ffffff", 10},
    {RDX_PREVIEW_PREVIOUS, "lfarrow|0x00ffffff", 2}, {RDX_PREVIEW_NEXT, "rtarrow|0x00ffffff", 2},
    {RDX_PREVIEW_LAST, "drtarrow|0x00ffffff", 2},
};

WORD ButtonNotice(WORD id) {
  switch (id) {
    case RDX_PREVIEW_PREVIOUS: return RDXPN_PREVIOUS;
    case RDX_PREVIEW_FIRST: return RDXPN_FIRST;
    case RDX_PREVIEW_NEXT: return RDXPN_NEXT;
    case RDX_PREVIEW_LAST: return RDXPN_LAST;
    case RDX_PREVIEW_PRINT: return RDXPN_PRINT;
    case RDX_PREVIEW_CLOSE: return RDXPN_CLOSE;
    case RDX_PREVIEW_ZOOM: return RDXPN_ZOOM;
    // An id that is not a bar button gives 0, and WM_COMMAND then sends no notice.
    default: return 0;
  }
}

bool Shown(const PreviewRecord* rec, WORD id) {
  if (id == RDX_PREVIEW_PRINT) return !(rec->flags & RDX_PREVIEWOPT_NOPRINT);
  if (id == RDX_PREVIEW_CLOSE) return !(rec->flags & RDX_PREVIEWOPT_NOCLOSE);
  return true;
}

void PlaceButtons(HWND bar, const PreviewRecord* rec) {
  // Taking the first gap off here and adding it again in the loop starts the first button at 9.
  // With buttons 24 wide, zoom covers 9 to 33, print starts at 43 and close at 77.
  int x = 9 - kBarButtons[0].gap;
  int right = x;
  for (const ButtonSpec& b : kBarButtons) {
    HWND button = GetDlgItem(bar, b.id);
    // A button that was left out takes no room: without print, close moves up to 33 + 10 = 43.
    if (!button) continue;
    x = right + b.gap;
    MoveWindow(button, x, 3, g_buttonSize.cx, g_buttonSize.cy, TRUE);
    right = x + g_buttonSize.cx;
  }
  (void)rec;
}

// The bar hands its buttons' commands and drawing to the preview.
LRESULT CALLBACK BarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The buttons are children of the bar, so their messages arrive here first. The preview's answer
  // is passed back as the bar's own.
  if (msg == WM_COMMAND || msg == WM_DRAWITEM) return SendMessage(GetParent(bar), msg, wParam, lParam);
  return CallWindowProc(g_barProc, bar, msg, wParam, lParam);
}

// Makes the bar and the buttons the options allow, and subclasses both. If the bar cannot be
// created, rec->bar stays null and the next WM_SIZE tries again; a button that cannot be created
// is just left out.
void MakeBar(HWND preview, PreviewRecord* rec, int width) {
  HINSTANCE inst = g_library;
  rec->bar = CreateWindow("QZCanvas21", "", WS_CHILD | WS_VISIBLE | WS_BORDER, -1, -1, width + 1,
                          g_buttonSize.cy + 7, preview, reinterpret_cast<HMENU>(RDX_PREVIEW_BAR_ID), inst, nullptr);
  if (!rec->bar) return;
  WNDPROC old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(rec->bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarProc)));
  if (!g_barProc) g_barProc = old;
  for (const ButtonSpec& b : kBarButtons) {
    if (!Shown(rec, b.id)) continue;
    HWND button = CreateWindow("QZCommandButton21", b.caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 3,
                               g_buttonSize.cx, g_buttonSize.cy, rec->bar, reinterpret_cast<HMENU>(b.id), inst,
                               nullptr);
    if (!button) continue;
    // The button's former procedure is kept in the record because the shared subclass procedure
    // has to pass on to it the messages it does not take.
    rec->previousProcs[b.id - RDX_PREVIEW_PREVIOUS] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(rec->buttonSubProc)));
    // The bar is made after the flags are set, so a PVM_ENABLEPRINT that came before the first
    // WM_SIZE takes effect here.
    if (b.id == RDX_PREVIEW_PRINT && !(rec->flags & RDX_PREVIEWFLAG_PRINTON)) EnableWindow(button, FALSE);
  }
  PlaceButtons(rec->bar, rec);
}

// Shared by the preview and its buttons, so that both pass the same keys to the design window.
bool IsScrollKey(WPARAM vk) {
  return vk == VK_PRIOR || vk == VK_NEXT || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN;
}

// Scroll codes to notification offsets from the axis' base; other codes send nothing.
bool ScrollNotice(WPARAM code, int base, WORD* out) {
  // The seven notices of an axis lie from base - 4 to base + 2. A page down gives base - 1 and a
  // released thumb base + 2. Codes such as SB_THUMBTRACK and SB_ENDSCROLL have no notice and give
  // false.
  int offset;
  switch (code) {
    case SB_LINEUP: offset = 0; break;
    case SB_LINEDOWN: offset = 1; break;
    case SB_PAGEUP: offset = -2; break;
    case SB_PAGEDOWN: offset = -1; break;
    case SB_THUMBPOSITION: offset = 2; break;
    case SB_TOP: offset = -3; break;
    case SB_BOTTOM: offset = -4; break;
    default: return false;
  }
  *out = static_cast<WORD>(base + offset);
  return true;
}

LRESULT Create(HWND preview, const CREATESTRUCT* cs) {
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(PreviewRecord));
  if (!h) return -1;
  // The handle is stored before the lock is tried. If the lock fails, -1 makes Windows destroy the
  // window again, and WM_NCDESTROY finds the handle there and frees the memory.
  SetWindowWord(preview, 0, HandleToWord(h));
  Locked l(preview);
  if (!l.rec) return -1;
  // The creation parameter is not a pointer here but the option bits themselves.
  WORD options = static_cast<WORD>(reinterpret_cast<uintptr_t>(cs->lpCreateParams));
  BYTE flags = 0;
  if (options & RDX_PREVIEWOPT_NOBAR) flags |= RDX_PREVIEWOPT_NOBAR;
  if (options & RDX_PREVIEWOPT_NOCLOSE) flags |= RDX_PREVIEWOPT_NOCLOSE;
  // Printing is either ruled out by the option or switched on from the start; PVM_ENABLEPRINT can
  // change the second flag later.
  flags |= (options & RDX_PREVIEWOPT_NOPRINT) ? RDX_PREVIEWOPT_NOPRINT : RDX_PREVIEWFLAG_PRINTON;
  l.rec->flags = flags;
  l.rec->buttonSubProc = &PREVIEWBTNSUBPROC;
  // Only the first preview decides this value. RdxPreviewBarHeight reports it for the library,
  // while PVM_GETBARHEIGHT answers from the flags of the window asked.
  if (g_barHeight < 0) g_barHeight = (flags & RDX_PREVIEWOPT_NOBAR) ? 0 : g_buttonSize.cy + 6;
  return 0;
}

// One run of the page runner: the design window's instance, the page shown, the page
// wanted (0: the last) and the mode. The run-to-page dialog keeps it in its property.
struct PageRun {
  DesignerInstance* inst;
  // Kept in step by the dialog: it becomes 1 after RPXM_FIRSTPAGE and grows by one with each
  // successful RPXM_NEXTPAGE. RdxPageRunner reads the starting value from the engine.
  SHORT current;
  SHORT target;
  WORD mode;
};
constexpr const char* kGotoProp = "DlgGotoPage";

PageRun* RunOf(HWND dialog) { return static_cast<PageRun*>(GetProp(dialog, kGotoProp)); }

LRESULT EngineSend(DesignerInstance* inst, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  return SendMessage(inst->engineWindow, msg, w, l);
}

// Puts the stored position and both scroll bars back to 0, so a newly shown page starts at its top
// left corner. Without a preview window only the stored position is reset.
void ResetScroll(DesignerInstance* inst) {
  RdxResetScrollPosition(inst);
  if (inst->preview) {
    SetScrollPos(inst->preview, SB_HORZ, 0, TRUE);
    SetScrollPos(inst->preview, SB_VERT, 0, TRUE);
  }
}

}  // namespace

BOOL RdxRegisterPreviewClass(HINSTANCE library) {
  g_library = library;
  HBITMAP printer = LoadBitmap(library, "printer");
  if (printer) {
    BITMAP bm{};
    GetObject(printer, sizeof bm, &bm);
    // Our button pictures hold one state each (the buttons draw pressed and grayed
    // themselves), so the whole height counts.
    g_buttonSize = SIZE{static_cast<SHORT>(bm.bmWidth + 8), static_cast<SHORT>(bm.bmHeight + 8)};
    DeleteObject(printer);
  }
  RdxLibrary().previewButtonWidth = static_cast<int>(g_buttonSize.cx);
  RdxLibrary().previewButtonHeight = static_cast<int>(g_buttonSize.cy);
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = PREVIEWWNDPROC;
  // Two extra bytes make window word 0, which holds the record's handle. Windows zeroes them, so
  // messages that come before WM_CREATE find no record.
  wc.cbWndExtra = 2;
  wc.hInstance = library;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = RDX_PREVIEW_CLASS;
  return RegisterClass(&wc) != 0;
}

// Gives 0 until a first preview has been created, hiding the -1 that marks the height as not yet
// known.
int RdxPreviewBarHeight() { return g_barHeight < 0 ? 0 : g_barHeight; }
SIZE RdxPreviewButtonSize() { return g_buttonSize; }

// Creation and final destruction are handled before the lock, as the record does not exist yet in
// the one and is freed in the other. The remaining messages run with the record locked, or go to
// DefWindowProc if there is none.
extern "C" LRESULT CALLBACK PREVIEWWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return Create(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_NCDESTROY: {
      // After the buttons: their subclass still finds their own procedures as they go.
      HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(hwnd, 0));
      // Cleared before the memory is freed, so that a message arriving later finds no record
      // instead of a stale handle.
      SetWindowWord(hwnd, 0, 0);
      if (h) LocalFree(h);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    default:
      break;
  }
  Locked l(hwnd);
  PreviewRecord* rec = l.rec;
  if (!rec) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SIZE: {
      if (rec->flags & RDX_PREVIEWOPT_NOBAR) return 0;
      int width = LOWORD(lParam);
      if (!rec->bar) {
        MakeBar(hwnd, rec, width);
      } else {
        MoveWindow(rec->bar, 0, 0, width, g_buttonSize.cy + 6, TRUE);
        PlaceButtons(rec->bar, rec);
      }
      return 0;
    }
    case WM_COMMAND: {
      // A button of the bar (forwarded by the bar).
      WORD code = ButtonNotice(static_cast<WORD>(wParam));
      // A click is posted, so the parent acts on it after the button and this procedure have
      // finished and the record is unlocked. That matters for the close button, whose notice may
      // end with this window being destroyed.
      if (code && HIWORD(lParam) == BN_CLICKED) Tell(hwnd, code, true);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      rec->dc = dc;
      // Sent, not posted, because the parent has to draw before EndPaint makes the display context
      // invalid. During the notice it can fetch the context with PVM_GETDC.
      if (dc) Tell(hwnd, RDXPN_PAINT, false);
      rec->dc = nullptr;
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      bool vertical = msg == WM_VSCROLL;
      WORD code;
      if (!ScrollNotice(wParam, vertical ? RDXPN_VSCROLLBASE : RDXPN_HSCROLLBASE, &code)) return 0;
      if (vertical) {
        // Position and bar are stored before the notice goes out, so the parent can ask for them
        // with PVM_GETVSCROLL while it handles it. The horizontal axis works the same way.
        rec->vertPos = LOWORD(lParam);
        rec->vertBar = WordToHandle<HWND>(HIWORD(lParam));
      } else {
        rec->horzPos = LOWORD(lParam);
        rec->horzBar = WordToHandle<HWND>(HIWORD(lParam));
      }
      Tell(hwnd, code, false);
      return 0;
    }
    case WM_KEYDOWN:
      if (IsScrollKey(wParam)) {
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_KEYDOWN, wParam, lParam);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_DRAWITEM:
      return CtrlOwnerDraw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case PVM_NOTHING:
      return 0;
    case PVM_SETSPARE:
      rec->spare = static_cast<WORD>(wParam);
      return 0;
    case PVM_SETDC:
      rec->dc = reinterpret_cast<HDC>(wParam);
      return 0;
    case PVM_GETDC:
      return reinterpret_cast<LRESULT>(rec->dc);
    case PVM_GETBARHEIGHT:
      return (rec->flags & RDX_PREVIEWOPT_NOBAR) ? 0 : g_buttonSize.cy + 6;
    case PVM_GETHSCROLL:
      return MAKELONG(rec->horzPos, HandleToWord(rec->horzBar));
    case PVM_GETVSCROLL:
      return MAKELONG(rec->vertPos, HandleToWord(rec->vertBar));
    case PVM_SETPAGERECT:
      if (lParam) rec->pageRect = *reinterpret_cast<const RECT*>(lParam);
      return 0;
    case PVM_SETZOOMCHANGED:
      rec->zoomChanged = static_cast<WORD>(wParam);
      return 0;
    case PVM_GETPAGERECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = rec->pageRect;
      return 0;
    case PVM_ENABLEPRINT: {
      // Only bit 0 of wParam counts. The state is kept in the flags as well as on the button,
      // since the bar may not exist yet and MakeBar reads the flag when it creates the button.
      if (wParam & 1) rec->flags |= RDX_PREVIEWFLAG_PRINTON;
      else rec->flags &= static_cast<BYTE>(~RDX_PREVIEWFLAG_PRINTON);
      if (rec->bar)
        if (HWND print = GetDlgItem(rec->bar, RDX_PREVIEW_PRINT)) EnableWindow(print, (wParam & 1) != 0);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

extern "C" LRESULT CALLBACK PREVIEWBTNSUBPROC(HWND button, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The button's parent is the bar and the bar's parent is the preview, which owns the record.
  HWND preview = GetParent(GetParent(button));
  WNDPROC previous = nullptr;
  {
    // The inner block ends the lock before the message is passed on, so the record is not held
    // while the button's own procedure runs.
    Locked l(preview);
    int index = GetDlgCtrlID(button) - RDX_PREVIEW_PREVIOUS;
    if (l.rec && index >= 0 && index < kButtons) previous = l.rec->previousProcs[index];
  }
  // A focused button would otherwise swallow the scroll keys. They go to the preview, which sends
  // them on to the design window.
  if (msg == WM_KEYDOWN && IsScrollKey(wParam)) {
    SendMessage(preview, WM_KEYDOWN, wParam, lParam);
    return 0;
  }
  return previous ? CallWindowProc(previous, button, msg, wParam, lParam)
                  : DefWindowProc(button, msg, wParam, lParam);
}

// ---- Page navigation ----

WORD RdxPreviewFirstPage(DesignerInstance* inst) {
  ResetScroll(inst);
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  WORD result = static_cast<WORD>(EngineSend(inst, RPXM_FIRSTPAGE));
  SetCursor(old);
  return result;
}

// Moves to the previous, the last or a chosen page by running the engine page by page behind a
// progress dialog. It gives 1 when the page was reached, was already shown, or the user stopped on
// the way, and 0 when no page was chosen or a dialog failed.
WORD RdxPageRunner(DesignerInstance* inst, int mode) {
  inst->suppressPageRepaint = 1;
  PageRun run{inst, static_cast<SHORT>(EngineSend(inst, RPXM_GETPAGENUMBER)), 0, static_cast<WORD>(mode)};
  // Leaving early lets the page repaint again.
  auto done = [&](WORD result) {
    inst->suppressPageRepaint = 0;
    return result;
  };
  switch (mode) {
    case RDX_RUN_PREVIOUS:
      if (run.current <= 1) return done(1);
      // The engine is only driven forward here. Going from page 5 to 4 means back to page 1 and
      // then three pages on, which the dialog procedure does.
      run.target = static_cast<SHORT>(run.current - 1);
      break;
    case RDX_RUN_LAST:
      // Page numbers start at 1, so 0 can mean no fixed goal: the run goes on until the engine has
      // no next page.
      run.target = 0;
      break;
    case RDX_RUN_GOTO: {
      int target = DialogBoxParam(RdxLibrary().module, "RDXDLGGG", inst->designWindow, RDXGETGOTOPAGEDLGPROC,
                                  reinterpret_cast<LPARAM>(inst));
      // Covers both Cancel, which gives 0, and a dialog that could not be created, for which
      // DialogBoxParam gives -1.
      if (target <= 0) return done(0);
      run.target = static_cast<SHORT>(target);
      if (run.target == run.current) return done(1);
      break;
    }
    default:
      return done(0);
  }
  // The run record lives on this function's stack. That works because the dialog is modal and is
  // gone before the call returns.
  int result = DialogBoxParam(RdxLibrary().module, "RDXDLGGO", inst->designWindow, RDXGOTOPAGEDLGPROC,
                              reinterpret_cast<LPARAM>(&run));
  ResetScroll(inst);
  // Cleared before the preview is invalidated, so that the repaint which follows draws the page
  // reached.
  inst->suppressPageRepaint = 0;
  if (inst->preview) InvalidateRect(inst->preview, nullptr, TRUE);
  return static_cast<WORD>(result < 0 ? 0 : result);
}

extern "C" BOOL CALLBACK RDXGOTOPAGEDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* run = reinterpret_cast<PageRun*>(lParam);
      SetProp(dialog, kGotoProp, reinterpret_cast<HANDLE>(run));
      DesignerInstance* inst = run->inst;
      char format[80] = {}, caption[96] = {};
      UINT id = run->mode == RDX_RUN_PREVIOUS ? IDS_RDX_GOTOPREVIOUS
                : run->mode == RDX_RUN_LAST   ? IDS_RDX_GOTOLAST
                                              : IDS_RDX_GOTOPAGE;
      LoadString(RdxLibrary().module, id, format, sizeof format);
      // The text for the last page has no number in it and is copied as it is. The other two are
      // format strings that must take exactly one int, the target page.
      if (id == IDS_RDX_GOTOLAST) lstrcpyn(caption, format, sizeof caption);
      else std::snprintf(caption, sizeof caption, format, static_cast<int>(run->target));
      SetWindowText(dialog, caption);
      ToolsPlaceDialog(dialog);
      if (inst->preview) InvalidateRect(inst->preview, nullptr, TRUE);
      // A target behind the current page is reached from the start. From page 7 to page 3 the
      // engine returns to page 1 and then runs two pages; from 7 to 9 it runs on directly. Target
      // 0 never restarts.
      if (run->target != 0 && run->target < run->current) {
        EngineSend(inst, RPXM_FIRSTPAGE);
        run->current = 1;
      }
      SetDlgItemInt(dialog, RDX_GOTO_PAGESHOWN, static_cast<UINT>(run->current), FALSE);
      // The run is driven by posted messages, so this handler can return and the dialog can appear
      // before the first page is formatted.
      PostMessage(dialog, WM_USER + 1, 0, 0);
      SetFocus(GetDlgItem(dialog, IDCANCEL));
      // FALSE tells the dialog manager that the focus has been set here, on the Stop button, and
      // should not be moved.
      return FALSE;
    }
    case WM_USER + 1: {
      PageRun* run = RunOf(dialog);
      if (!run) return TRUE;
      // Tested before a page is run, so going back from page 2 to 1 ends here at once without
      // formatting a page too many.
      if (run->target != 0 && run->target == run->current) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      // No further page ends the run. This is the normal end when the last page is wanted, and it
      // also stops a target beyond the end of the report on its last page.
      if (!EngineSend(run->inst, RPXM_NEXTPAGE)) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      ++run->current;
      SetDlgItemInt(dialog, RDX_GOTO_PAGESHOWN, static_cast<UINT>(run->current), FALSE);
      // Everything waiting is handled between two pages, so that Stop gets through.
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      // The next step is posted only after the queue has been emptied, so the loop above does not
      // pick it up and nest. The dialog is tested first because a message handled there may have
      // destroyed it.
      if (IsWindow(dialog)) PostMessage(dialog, WM_USER + 1, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      // Stopping also ends with 1, since the page reached so far is a valid one and stays on show.
      if (wParam == IDCANCEL) EndDialog(dialog, 1);
      return TRUE;
    case WM_DESTROY:
      // A window property has to be removed before its window goes. The record it points to
      // belongs to RdxPageRunner and is not freed here.
      RemoveProp(dialog, kGotoProp);
      return FALSE;
    default:
      return FALSE;
  }
}

// Asks for a page number and ends with it, or with 0 for Cancel. As 0 is not accepted as input,
// the caller can tell the two apart.
extern "C" BOOL CALLBACK RDXGETGOTOPAGEDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      HWND edit = GetDlgItem(dialog, RDX_GETGOTO_EDIT);
      // Five digits are enough for 32767, but they also let 99999 through, so the range is tested
      // again on OK.
      SendMessage(edit, EM_LIMITTEXT, 5, 0);
      ToolsPlaceDialog(dialog);
      SetFocus(edit);
      return FALSE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        BOOL ok = FALSE;
        UINT page = GetDlgItemInt(dialog, RDX_GETGOTO_EDIT, &ok, FALSE);
        // Page numbers are 16-bit signed.
        if (ok && page > 0 && page <= 32767) {
          EndDialog(dialog, static_cast<int>(page));
        } else {
          SetFocus(GetDlgItem(dialog, RDX_GETGOTO_EDIT));
          MessageBeep(0);
        }
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
