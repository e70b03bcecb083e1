// The design window "Orvek:Report:Design21": creation from the host's create record,
// the host interface (RDXM_ messages), menu and accelerator routing through the command
// map, and destruction, which takes the engine window with it.
//
// States of a window: creating (WM_CREATE, steps 1 to 11; any failure destroys the
// window and the host's record is not written back) -> designing or previewing (the
// preview flag, changed by the design and preview commands) -> destroyed (WM_DESTROY
// detaches from the engine and tells the host; WM_NCDESTROY destroys the engine window,
// frees the selection, the link and the record).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "platform/win/invariant.h"
#include "platform/win/win.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/commands/rdx_commands.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/window/rdx_window.h"
#include "report/designer/rdx_resource.h"
#include "report/designer/ribbon/rdx_ribbon.h"
// Entry points of the dialogs module: preferences, palette, format dialogs.
#include "report/designer/dialogs/rdx_dialogs.h"
#include "report/engine/rpteng.h"

namespace {

// These are the child ids of the two views. The preview's id comes back in wParam of WM_COMMAND,
// where RDXWNDPROC uses it to tell preview notifications from those of ribbon controls.
constexpr WORD kCanvasId = 1003;
constexpr WORD kPreviewId = 9000;
constexpr WORD kInitialTool = RDXTOOL_FIELD;
constexpr WORD kInitialToolParameter = 36;
constexpr WORD kInitialLayoutValue = 166;
constexpr WORD kPageWidth = 8500;
constexpr WORD kPageHeight = 11000;
// Stands in for both name and path when the host's record asks neither for a report file nor for a
// new report.
constexpr char kNoReport[] = "No Report";
// Designer commands an open edit may stay open for (tools, clipboard, font styles).
constexpr WORD kCommandsPastEdit[] = {4, 7, 8, 27, 38, 39, 40, 41, 42, 49, 50, 51, 59, 60, 101};

BOOL CALLBACK NoHostCommand(HWND, HWND, WORD, WORD, DWORD) { return FALSE; }

// A procedure arrives from the host as a packed DWORD: module handle in the high word, export
// ordinal in the low word. For example 0x04270012 asks module 0x0427 for ordinal 18. Zero yields
// null, and OnCreate then puts in a default where one is needed.
template <class P>
P ResolveFarProc(DWORD far) {
  if (!far) return nullptr;
  HINSTANCE module = WordToHandle<HINSTANCE>(HIWORD(far));
  return win::ProcAs<P>(win::FindExport(module, MAKEINTRESOURCE(LOWORD(far))));
}

// Copies with a guaranteed final NUL, cutting to outSize - 1 bytes. A null text gives an empty
// string, and a zero size returns before out is touched. CopyName below differs: it may leave out
// the NUL.
void CopyCut(char* out, size_t outSize, const char* text) {
  if (!outSize) return;
  lstrcpyn(out, text ? text : "", static_cast<int>(outSize));
}

// The built-in title: "product - report name" on the window and the engine's titles.
void CALLBACK BuiltInTitle(HWND design, HWND engine, WORD, DWORD, LPCSTR name) {
  HINSTANCE module = RdxLibrary().module;
  // The title buffer must hold both parts and the separator: at most 63 + 3 + 159 characters and a
  // NUL make 226 bytes, which fits in 240. Keep this sum in mind when enlarging product or shown,
  // since wsprintf is given no buffer size.
  char product[64] = {}, shown[160] = {}, current[32] = {}, title[240] = {};
  LoadString(module, IDS_RDX_PRODUCT, product, sizeof product);
  if (name && *name) {
    CopyCut(shown, sizeof shown, name);
  } else {
    LoadString(module, IDS_RDX_UNTITLED, shown, sizeof shown);
  }
  wsprintf(title, "%s - %s", product, shown);
  SetWindowText(design, title);
  // The procedure also works without an engine: the window caption is already set by now and only
  // the engine's own titles are skipped.
  if (!engine) return;
  SendMessage(engine, RPXM_SETAPPTITLE, 0, reinterpret_cast<LPARAM>(product));
  SendMessage(engine, RPXM_SETDOCTITLE, 0, reinterpret_cast<LPARAM>(shown));
  SendMessage(engine, RPXM_SETJOBTEXT, 1, reinterpret_cast<LPARAM>(shown));
  LoadString(module, IDS_RDX_CURRENT, current, sizeof current);
  SendMessage(engine, RPXM_SETJOBTEXT, 2, reinterpret_cast<LPARAM>(current));
}

// Last stop for messages the designer does not consume. They go to the host's window procedure if
// it gave one, otherwise to DefWindowProc. Going through CallWindowProc lets both be treated
// alike.
LRESULT HostDefault(DesignerInstance* inst, HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  WNDPROC proc = inst && inst->windowProc ? inst->windowProc : DefWindowProc;
  return CallWindowProc(proc, hwnd, m, w, l);
}

bool IsWindowAlive(HWND hwnd) { return hwnd && IsWindow(hwnd); }

// Whether the window may close: the file commands' close prompt decides.
LRESULT QueryClose(DesignerInstance* inst, BOOL askOnly = FALSE) { return RdxClosePrompt(inst, askOnly); }

// ---- Creation ----

// Step 11 copies the local record back; on any failure the host's record stays as given.
LRESULT OnCreate(HWND hwnd, CREATESTRUCT* cs) {
  // The window word holds the handle of the instance record. It is cleared first so that a return
  // before the record exists leaves nothing for RdxInstanceOf to find and nothing for WM_NCDESTROY
  // to free.
  SetWindowWord(hwnd, 0, 0);
  DesignCreateRecord record{};
  auto* hostRecord = static_cast<DesignCreateRecord*>(cs ? cs->lpCreateParams : nullptr);
  // Creation works on a local copy. Everything written below, such as a newly created engine
  // window or the terminated file names, reaches the host only through the copy back at the end.
  if (hostRecord) std::memcpy(&record, hostRecord, sizeof record);

  HLOCAL handle = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(DesignerInstance));
  // Returning -1 from WM_CREATE makes Windows destroy the window. Here no record is attached yet,
  // so the destroy messages go straight to DefWindowProc.
  if (!handle) return -1;
  auto* inst = static_cast<DesignerInstance*>(LocalLock(handle));
  LocalUnlock(handle);
  if (!inst) {
    LocalFree(handle);
    return -1;
  }
  std::memcpy(inst->commandMap, record.commandMap, sizeof inst->commandMap);
  inst->creatorInstance = cs ? cs->hInstance : nullptr;
  inst->designWindow = hwnd;
  // From here on the record belongs to the window. Later failures can simply return -1, because
  // WM_NCDESTROY finds the record through this word and frees it. It must also be set before child
  // windows are created or the host is notified, since both can send messages back to this window.
  SetWindowWord(hwnd, 0, HandleToWord(handle));

  inst->tool = kInitialTool;
  inst->toolParameter = kInitialToolParameter;
  // The zoom is a fraction, zoom[0] over zoom[1], and 1/1 makes ToReport and ToScreen skip the
  // scaling. The record is zero filled, so both parts need a start value.
  inst->zoom[0] = inst->zoom[1] = 1;
  inst->testData = 1;
  inst->linkDisplay = record.linkDisplay;
  inst->designOption = (record.options & RDXCR_DESIGNOPTION) ? 1 : 0;
  inst->hostValue = record.hostValue;
  inst->windowProc = ResolveFarProc<WNDPROC>(record.windowProc);
  // The three defaults in this group (window, command and title procedure) remove null cases later
  // on. The initiate, before-save and notify procedures have no default and may stay null.
  if (!inst->windowProc) inst->windowProc = DefWindowProc;
  inst->initiateReportProc = ResolveFarProc<RdxInitiateReportProc>(record.initiateReportProc);
  inst->beforeSaveProc = ResolveFarProc<RdxBeforeSaveProc>(record.beforeSaveProc);
  inst->commandProc = ResolveFarProc<RdxCommandProc>(record.commandProc);
  if (!inst->commandProc) inst->commandProc = NoHostCommand;
  inst->titleProc = ResolveFarProc<RdxTitleProc>(record.titleProc);
  if (!inst->titleProc) inst->titleProc = BuiltInTitle;
  inst->notifyProc = ResolveFarProc<RdxNotifyProc>(record.notifyProc);
  std::memcpy(inst->hostWords, record.hostWords, sizeof inst->hostWords);
  inst->userLong = record.userLong;
  inst->layoutValue = kInitialLayoutValue;
  inst->lastPrintResult = RDX_NOPRINTYET;
  inst->pageWidth = kPageWidth;
  inst->pageHeight = kPageHeight;
  // Preferences are read after the built-in start values, so what they set is not overwritten by
  // those values, and before the engine is told the measuring units.
  RdxReadPreferences(inst);

  inst->canvas = CreateWindow(RDX_CANVASCLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0,
                              hwnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kCanvasId)),
                              inst->creatorInstance, nullptr);
  if (!inst->canvas) return -1;

  // The host may bring its own engine window. It is then used like one created here, and that
  // includes its destruction in OnNcDestroy once it has been stored in the instance.
  HWND engine = WordToHandle<HWND>(record.engineWindow);
  if (!engine) {
    WORD owner[2] = {HandleToWord(hwnd), 0};
    engine = CreateWindow(RPX_CLASSNAME, "ZKVRPX", 0, 0, 0, 0, 0, nullptr, nullptr, inst->creatorInstance, owner);
    if (!engine) return -1;
    // Puts the new engine's handle into the local record, so the host learns it when the record is
    // copied back after a successful creation.
    record.engineWindow = HandleToWord(engine);
  }

  WORD previewOptions = 0;
  // The preview gets its close button suppressed when the command map has no Design command, as
  // there would be no mapped way back to designing, or when the host asks for that. Example: no
  // Design entry plus RDXCR_NOPRINTBUTTON gives 0x01 | 0x02 = 3.
  if (!inst->commandMap[RDXC_DESIGN] || (record.options & RDXCR_NOCLOSEBUTTON)) previewOptions |= 0x01;
  if (record.options & RDXCR_NOPRINTBUTTON) previewOptions |= 0x02;
  if (record.options & RDXCR_NOBUTTONBAR) previewOptions |= 0x04;
  inst->preview = CreateWindow(RDX_PREVIEWCLASS, "", WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, -1, -1, 0,
                               0, hwnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kPreviewId)),
                               RdxLibrary().module, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(previewOptions)));
  // The height is kept in the library data shared by the design windows, so only the first preview
  // that yields a nonzero value has to be asked.
  if (inst->preview && !RdxLibrary().previewBarHeight)
    RdxLibrary().previewBarHeight = static_cast<int>(SendMessage(inst->preview, 1029, 0, 0));

  // Stored only now, after both child views have been made. A failure before this point therefore
  // leaves a host's engine window alone, while a failure after it destroys the engine along with
  // the design window.
  inst->engineWindow = engine;
  // Gives the engine the handle of the instance record, the same value that the design window
  // keeps in its window word.
  RdxSendEngine(inst, RPXM_SETCLIENTLONG, 0, HandleToWord(handle));
  RdxSendEngine(inst, RPXM_SETMETRIC, inst->units == 1 ? 1 : 0);
  RdxAttachEngine(inst);
  RdxNotifyHost(inst, RDXN_CREATED);
  // Must follow the created notification: the host can answer that one with RDXM_SETDATEFORMAT,
  // which sets dateFormatSet, and its choice then keeps this start option from being sent.
  if (!inst->dateFormatSet) RdxSendEngine(inst, RPXM_SETSTARTOPTION, 1);

  bool ranNew = false;
  if (record.reportFile[0]) {
    // The report is read through the open file handle in the host's record, not by name. The
    // handle is closed right after the load, whatever the load returned, so the host must not use
    // or close it again.
    RdxSendEngine(inst, RPXM_LOADREPORT, static_cast<WPARAM>(static_cast<HFILE>(record.fileHandle)),
                  reinterpret_cast<LPARAM>(&record.fileInfo));
    _lclose(static_cast<HFILE>(record.fileHandle));
    // The names come from the host in fixed-size fields that may be filled to the last byte, so
    // both are terminated before they are used as strings.
    record.reportFile[sizeof record.reportFile - 1] = 0;
    record.fileInfo.szPathName[sizeof record.fileInfo.szPathName - 1] = 0;
    RdxSetReportNames(inst, record.reportFile, record.fileInfo.szPathName);
    // The link and the palette settings are dealt with after the load and the naming, so they
    // apply to the report just opened. The link is restored only if the host asked for its
    // display.
    if (inst->linkDisplay) RdxRestoreLink(inst);
    RdxReadPaletteSettings(inst);
  } else if (record.options & RDXCR_NEWREPORT) {
    RdxRunCommand(inst, RDXC_NEW, 0);
    // Records that the New command ran, so that the view setup and the initiate call further down
    // are skipped for this path.
    ranNew = true;
  } else {
    RdxSetReportNames(inst, kNoReport, kNoReport);
  }
  // Running a command can end with this window destroyed. In that case inst has already been
  // freed, so this test uses hwnd alone and must stay ahead of the next access to inst.
  if (!IsWindow(hwnd) || !RdxInstanceOf(hwnd)) return -1;  // New refused by the host

  if (!ranNew) {
    // Both scroll ranges are set before the view is rebuilt, and the rebuild comes before the
    // host's initiate procedure, so the host sees a finished design view. If it returns zero,
    // creation is abandoned.
    RdxSetScrollRange(inst, SB_HORZ, FALSE);
    RdxSetScrollRange(inst, SB_VERT, FALSE);
    RdxRebuildDesignView(inst, TRUE, TRUE);
    if (inst->initiateReportProc && !inst->initiateReportProc(hwnd, inst->engineWindow, inst->reportId))
      return -1;
  }
  // Loading and setting up may have marked the report as changed. Clearing the mark here lets a
  // new window start as unmodified.
  RdxSendEngine(inst, RPXM_SETMODIFIED, 0);
  // The only place where the host's record is written. It is reached after every step that can
  // fail, which keeps the promise that a failed creation leaves that record as it was.
  if (hostRecord) std::memcpy(hostRecord, &record, sizeof record);
  // The host's own window procedure sees WM_CREATE last, when the instance is complete. Its result
  // is ignored, so it cannot refuse the creation this way.
  HostDefault(inst, hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(cs));
  return 0;
}

// Runs at WM_DESTROY, while the instance and the engine window still exist. The engine is detached
// before the host is told; the resources themselves are released later, in OnNcDestroy.
void OnDestroy(DesignerInstance* inst) {
  RdxDetachEngine(inst);
  RdxNotifyHost(inst, RDXN_DESTROYED);
}

void OnNcDestroy(HWND hwnd, DesignerInstance* inst) {
  // The palette is a separate window that may already have been destroyed, so it is checked with
  // IsWindow first. The field is cleared before the host is notified, so a host that asks for the
  // palette from inside the notification gets null.
  if (inst->palette) {
    if (IsWindow(inst->palette)) DestroyWindow(inst->palette);
    inst->palette = nullptr;
    RdxNotifyHost(inst, RDXN_PALETTECREATED);
  }
  if (IsWindowAlive(inst->engineWindow)) DestroyWindow(inst->engineWindow);
  inst->engineWindow = nullptr;
  if (inst->selection) GlobalFree(inst->selection);
  inst->selection = nullptr;
  // The link's CSV reader is released and its file closed here.
  RdxReleaseLink(inst);
  WORD handle = GetWindowWord(hwnd, 0);
  // The window word is cleared before the record is freed. A message that still arrives afterwards
  // finds no instance and goes to DefWindowProc, not to freed memory. After this call inst must
  // not be used, which is why the caller finishes with DefWindowProc and not with HostDefault.
  SetWindowWord(hwnd, 0, 0);
  if (handle) LocalFree(WordToHandle<HLOCAL>(handle));
}

// ---- Host messages ----

void ToReport(DesignerInstance* inst, POINT* pt) {
  LONG x = RPXGETSCREENINCHES(pt->x, FALSE), y = RPXGETSCREENINCHES(pt->y, TRUE);
  if (inst->zoom[0] != inst->zoom[1] && inst->zoom[0]) {
    x = x * inst->zoom[1] / inst->zoom[0];
    y = y * inst->zoom[1] / inst->zoom[0];
  }
  // Both results are cut to 16 bits, so coordinates must stay within -32768 to 32767 report units.
  // The intermediate products are computed as LONG, which lets the zoom multiply before it
  // divides.
  pt->x = static_cast<SHORT>(x);
  pt->y = static_cast<SHORT>(y);
}

// The inverse of ToReport with the fraction turned over: 300 report units at zoom 2/1 are drawn as
// 600. Integer division drops remainders in both directions, so a round trip can be off by a
// little.
void ToScreen(DesignerInstance* inst, POINT* pt) {
  LONG x = RPXGETSCREENPIXELS(pt->x, FALSE), y = RPXGETSCREENPIXELS(pt->y, TRUE);
  if (inst->zoom[0] != inst->zoom[1] && inst->zoom[1]) {
    x = x * inst->zoom[0] / inst->zoom[1];
    y = y * inst->zoom[0] / inst->zoom[1];
  }
  pt->x = static_cast<SHORT>(x);
  pt->y = static_cast<SHORT>(y);
}

LRESULT SetHook(DesignerInstance* inst, WPARAM type, LPARAM proc) {
  // A null procedure is ignored, so a hook can be replaced but not removed through this message.
  // That also keeps commandProc callable without a check.
  if (!proc) return proc;
  FARPROC p = reinterpret_cast<FARPROC>(proc);
  switch (type) {
    case RDXHOOK_NOTIFY: inst->notifyProc = win::ProcAs<RdxNotifyProc>(p); break;
    case RDXHOOK_INITIATEREPORT: inst->initiateReportProc = win::ProcAs<RdxInitiateReportProc>(p); break;
    case RDXHOOK_BEFORESAVE: inst->beforeSaveProc = win::ProcAs<RdxBeforeSaveProc>(p); break;
    case RDXHOOK_COMMAND: inst->commandProc = win::ProcAs<RdxCommandProc>(p); break;
    case RDXHOOK_EXPRESSION: inst->exprHook = win::ProcAs<RdxExprHookProc>(p); break;
  }
  // The procedure is returned as given even when the type matches no case, so the result does not
  // tell the host whether a hook was set.
  return proc;
}

// Copies a name into the caller's buffer of `size` bytes: cut to the buffer without a
// final NUL when the name is longer.
void CopyName(const char* name, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (!out || !size) return;
  size_t length = std::strlen(name);
  // With a size of 8, a name of 7 characters is copied with its NUL, while one of 8 or more fills
  // the buffer and leaves no terminator. The caller has to allow for that.
  if (length < size) {
    std::memcpy(out, name, length + 1);
  } else {
    std::memcpy(out, name, size);
  }
}



// Splits "file|section" at the first bar. For example "app.ini|Design" gives the file "app.ini"
// and the section "Design", and without a bar the section stays empty. A null text clears both and
// returns 0. The preferences are not read again here.
LRESULT SetIniFile(DesignerInstance* inst, LPARAM l) {
  const char* text = reinterpret_cast<const char*>(l);
  std::memset(inst->iniFile, 0, sizeof inst->iniFile);
  std::memset(inst->iniSection, 0, sizeof inst->iniSection);
  if (!text) return 0;
  // AnsiNext steps over double-byte characters whole, so a trail byte that happens to equal the
  // bar is not taken for the separator.
  const char* bar = text;
  while (*bar && *bar != '|') bar = AnsiNext(bar);
  // A host gives at most 143 bytes of file and 39 of section; longer texts are cut.
  size_t fileLength = std::min<size_t>(static_cast<size_t>(bar - text), sizeof inst->iniFile - 1);
  // No terminator is written because the buffer was zeroed above and at most its size minus one
  // bytes are copied.
  std::memcpy(inst->iniFile, text, fileLength);
  if (*bar == '|') CopyCut(inst->iniSection, sizeof inst->iniSection, bar + 1);
  return 1;
}

// The width is in the high word and the height in the low word. Pixels are converted to report
// units without regard to the zoom. If either is zero, both limits are set to 0.
LRESULT SetMaxSize(DesignerInstance* inst, LPARAM l) {
  WORD width = HIWORD(l), height = LOWORD(l);
  if (width && height) {
    inst->maxWidth = static_cast<WORD>(RPXGETSCREENINCHES(static_cast<SHORT>(width), FALSE));
    inst->maxHeight = static_cast<WORD>(RPXGETSCREENINCHES(static_cast<SHORT>(height), TRUE));
  } else {
    inst->maxWidth = inst->maxHeight = 0;
  }
  return 1;
}

// Hands the role of the active edit to another control, or to none when control is null. The
// current edit is first asked to finish, and if it answers 0 the hand-over is refused, the old
// edit stays registered and 0 is returned. Callers use that result to decide whether they may go
// on.
LRESULT SetActiveEditImpl(DesignerInstance* inst, HWND control, LPARAM data) {
  // An edit window may have been destroyed without signing off. Its entry is dropped first, so no
  // message goes to a dead handle and the change is not blocked by it.
  if (inst->activeEdit && !IsWindow(inst->activeEdit)) {
    inst->activeEdit = nullptr;
    inst->activeEditData = 0;
  }
  LRESULT result = 1;
  HWND focus = nullptr;
  if (inst->activeEdit && inst->activeEdit != control) {
    // Ending an edit can move the keyboard focus, so the focus is remembered before and given back
    // below if that window still exists.
    focus = GetFocus();
    result = SendMessage(inst->activeEdit, RDX_ENDEDIT, 0, 0);
  }
  if (result) {
    if (control && IsWindow(control)) {
      inst->activeEdit = control;
      inst->activeEditData = data;
    } else if (!control) {
      inst->activeEdit = nullptr;
      inst->activeEditData = 0;
    }
    if (focus && IsWindow(focus)) SetFocus(focus);
  }
  return result;
}

// The first selected object of an engine kind, 0 when none.
WORD FirstSelectedOfKind(DesignerInstance* inst, WORD kind) { return RdxFirstSelectedOfKind(inst, kind); }

// The engine's dialog for the one selected line, box or picture; the block format
// dialog belongs to the command executor.
LRESULT FormatSelected(DesignerInstance* inst, UINT message) {
  HWND owner = inst->designWindow;
  switch (message) {
    case RDXM_FORMATLINE: {
      WORD line = FirstSelectedOfKind(inst, RPXK_LINE);
      return line ? RdxSendEngine(inst, RPXM_LINEDLG, reinterpret_cast<WPARAM>(owner), line) : 0;
    }
    case RDXM_FORMATBOX:
    case RDXM_FORMATPICTURE: {
      bool box = message == RDXM_FORMATBOX;
      WORD id = FirstSelectedOfKind(inst, box ? RPXK_GRAPHIC : RPXK_PICTURE);
      if (!id) return 0;
      // The busy state surrounds the engine's dialog and is lifted before the ribbon is refreshed.
      // The refresh happens only when the dialog reports a change with a nonzero result.
      RdxSetBusy(inst, true);
      LRESULT r = RdxSendEngine(inst, box ? RPXM_BOXDLG : RPXM_PICTUREDLG, reinterpret_cast<WPARAM>(owner), id);
      RdxSetBusy(inst, false);
      if (r) SendMessage(owner, RDXM_REFRESHRIBBON, 0, 0);
      return 0;
    }
  }
  // Reached for RDXM_FORMATBLOCK, since the line, box and picture cases have all returned above.
  WORD block = FirstSelectedOfKind(inst, RPXK_BLOCK);
  if (block) RdxFormatBlockDialog(inst, block);
  return 0;
}

// The format dialogs work on exactly one object. Nothing selected is silently ignored, several
// give a message that names the kind, and only a count of one goes on to FormatSelected.
LRESULT FormatOne(DesignerInstance* inst, UINT message) {
  int kind;
  UINT tooMany;
  switch (message) {
    case RDXM_FORMATBLOCK: kind = RDXSEL_BLOCKS; tooMany = IDS_RDX_ONLYONEBLOCK; break;
    case RDXM_FORMATLINE: kind = RDXSEL_LINES; tooMany = IDS_RDX_ONLYONELINE; break;
    case RDXM_FORMATBOX: kind = RDXSEL_BOXES; tooMany = IDS_RDX_ONLYONEBOX; break;
    default: kind = RDXSEL_PICTURES; tooMany = IDS_RDX_ONLYONEPICTURE; break;
  }
  WORD count = inst->selected[kind];
  if (count == 0) return 0;
  if (count > 1) {
    ToolsMessageBox(RdxLibrary().module, inst->designWindow, tooMany, IDS_RDX_PRODUCT, 0, MB_ICONINFORMATION);
    return 0;
  }
  return FormatSelected(inst, message);
}

// Tells which commands may run without ending the open edit. Command 0, an id unknown to the
// command map, is not in the list, so a host's own menu item closes the edit first.
bool CommandPassesOpenEdit(WORD command) {
  return std::find(std::begin(kCommandsPastEdit), std::end(kCommandsPastEdit), command) != std::end(kCommandsPastEdit);
}

// The selection's object ids without its free slots, in a block the engine frees.
HGLOBAL CompactSelection(DesignerInstance* inst) {
  if (!inst->selection) return nullptr;
  auto* ids = static_cast<WORD*>(GlobalLock(inst->selection));
  if (!ids) return nullptr;
  // GlobalSize gives the size of the block, not the number of selected objects, so this counts
  // slots. Slots holding 0 are free and are skipped in both passes.
  DWORD slots = GlobalSize(inst->selection) / sizeof(WORD), used = 0;
  for (DWORD i = 0; i < slots; ++i) used += ids[i] ? 1 : 0;
  // One word more than needed is allocated and zero filled, so the list ends with a 0. The slots
  // {12, 0, 7, 0} become {12, 7, 0}. With no object selected there is no block and the result is
  // null.
  HGLOBAL list = used ? RdxGlobalAlloc(inst, GMEM_MOVEABLE | GMEM_ZEROINIT, (used + 1) * sizeof(WORD)) : nullptr;
  if (auto* out = list ? static_cast<WORD*>(GlobalLock(list)) : nullptr) {
    for (DWORD i = 0, n = 0; i < slots; ++i)
      if (ids[i]) out[n++] = ids[i];
    GlobalUnlock(list);
  }
  GlobalUnlock(inst->selection);
  return list;
}

// Passes a compacted copy of the selection and the packed offset to the engine, which takes over
// the block, so it must not be freed or reused here. Returns 0 when there is nothing to move.
LRESULT MoveSelection(DesignerInstance* inst, LPARAM offset) {
  HGLOBAL list = CompactSelection(inst);
  if (!list) return 0;
  RdxSetBusy(inst, true);
  RdxSendEngine(inst, RPXM_MOVEOBJECTS, reinterpret_cast<WPARAM>(list), offset);
  RdxSetBusy(inst, false);
  return 1;
}

// The host's message is sent to each existing band window in turn; slots without a band are
// skipped. The results of the single calls are dropped.
void ForwardToBands(DesignerInstance* inst, const RdxForwardRecord* r) {
  for (auto& row : inst->blocks)
    for (RdxBlockSlot& slot : row)
      if (slot.band) SendMessage(slot.band, r->message, r->wParam, r->lParam);
}

// The selection sends it to the item windows of its fields.
void ForwardToSelectedFields(DesignerInstance* inst, const RdxForwardRecord* r) {
  RdxSendToSelectedFields(inst, r->message, r->wParam, r->lParam);
}

// A measurement in the ribbon's position (302) or width (304) edit.
void ShowMeasure(DesignerInstance* inst, int id, LONG value) {
  // The ribbon controls are stored by id, counted from the first ribbon id. The entry is null
  // while that control does not exist, and then there is nothing to show.
  HWND edit = inst->ribbonControls[id - RDX_RIBBONFIRSTID];
  if (!edit) return;
  EnableWindow(edit, TRUE);
  ToolsSetDlgMeasure(inst->designWindow, id, value, 0, inst->units, 3);
}

LRESULT MeasureItem(DesignerInstance* inst, MEASUREITEMSTRUCT* mis) {
  if (!mis) return 0;
  // The height is measured once and then kept for the life of the window, so a later change of the
  // ribbon font would not alter it.
  if (!inst->ownerDrawItemHeight) {
    LONG fontHeight = 0;
    if (HDC dc = GetDC(inst->designWindow)) {
      // Without a ribbon font the text is measured in the font the device context already has.
      // When a font was selected, the old one is put back before the context is released.
      HGDIOBJ old = RdxLibrary().ribbonFont ? SelectObject(dc, RdxLibrary().ribbonFont) : nullptr;
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      fontHeight = tm.tmHeight;
      if (old) SelectObject(dc, old);
      ReleaseDC(inst->designWindow, dc);
    }
    BITMAP bm{};
    if (RdxLibrary().bitmap2) GetObject(RdxLibrary().bitmap2, sizeof bm, &bm);
    // The row must fit both the text and the bitmap with two pixels to spare. A font height of 13
    // and a bitmap of 16 give max(13, 18) = 18. A missing bitmap counts as height 0.
    inst->ownerDrawItemHeight = std::max<LONG>(fontHeight, bm.bmHeight + 2);
  }
  mis->itemHeight = static_cast<UINT>(inst->ownerDrawItemHeight);
  return 1;
}

LRESULT CtlColor(DesignerInstance* inst, HDC dc, HWND control, WORD type) {
  bool ribbonList = false;
  // The null test on control matters: ribbon controls that do not exist are stored as null and
  // would otherwise match a null handle.
  for (int id : {304, 306, 308, 316})
    ribbonList |= control && control == inst->ribbonControls[id - RDX_RIBBONFIRSTID];
  if (type == CTLCOLOR_STATIC) SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // Static controls, buttons and the listed ribbon controls get the button face brush. Anything
  // else returns 0, which makes the window procedure ask the host's default instead.
  if (type == CTLCOLOR_STATIC || type == CTLCOLOR_BTN || ribbonList)
    return reinterpret_cast<LRESULT>(RdxLibrary().buttonFaceBrush);
  return 0;
}

// The design window's share of its size: the canvas fills the client area below the
// ribbon, the preview all of it while previewing.
// Menu and accelerator commands (WM_COMMAND without a control).
void OnMenuCommand(DesignerInstance* inst, WORD hostId, WORD code, LPARAM l) {
  // Code 1 marks an accelerator. One that arrives while the Enter key is down is dropped before
  // anything else happens.
  if (code == 1 && (GetKeyState(VK_RETURN) & 0x8000)) return;
  WORD command = RdxCommandOfHostId(inst, hostId);
  // The open edit is ended before the host or the designer acts, so both work with finished
  // contents. If the edit refuses to end, the whole command is abandoned.
  if (!CommandPassesOpenEdit(command) && !RdxSetActiveEdit(inst, nullptr, 0)) return;
  // The host is asked first, with its own id, and a nonzero answer means it has dealt with the
  // command. Ids missing from the command map reach the host too, but go no further if it declines
  // them.
  if (inst->commandProc(inst->designWindow, inst->engineWindow, inst->reportId, hostId, inst->userLong)) return;
  if (command) RdxRunCommand(inst, command, l);
}

// The host names a designer command here, not a menu id. Command 0 and numbers beyond the map are
// ignored. The host's procedure is consulted only if the command has a mapped id; without one the
// command runs directly. Unlike the menu route, this does not end an open edit.
LRESULT OnHostCommand(DesignerInstance* inst, WPARAM command, LPARAM argument) {
  if (command < 1 || command >= RDX_COMMANDMAPSIZE) return 0;
  WORD hostId = inst->commandMap[command];
  if (hostId && inst->commandProc(inst->designWindow, inst->engineWindow, inst->reportId, hostId, inst->userLong))
    return 0;
  RdxRunCommand(inst, static_cast<WORD>(command), argument);
  return 0;
}

// Scrolls whichever view is showing, so the keyboard works the same way for the canvas and the
// preview.
void SendScroll(DesignerInstance* inst, UINT message, WORD code) {
  HWND target = inst->previewMode ? inst->preview : inst->canvas;
  if (target) SendMessage(target, message, code, 0);
}

// Keys act directly, without passing the host's command procedure. Ctrl turns the page keys from
// vertical to horizontal scrolling; the SB_ codes for up and down have the same values as those
// for left and right, so one set serves both directions.
void OnKeyDown(DesignerInstance* inst, WPARAM key) {
  bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  switch (key) {
    case VK_DELETE: RdxRunCommand(inst, RDXC_CLEAR, 0); break;
    case VK_PRIOR: SendScroll(inst, control ? WM_HSCROLL : WM_VSCROLL, SB_PAGEUP); break;
    case VK_NEXT: SendScroll(inst, control ? WM_HSCROLL : WM_VSCROLL, SB_PAGEDOWN); break;
    case VK_LEFT: SendScroll(inst, WM_HSCROLL, SB_LINEUP); break;
    case VK_RIGHT: SendScroll(inst, WM_HSCROLL, SB_LINEDOWN); break;
    case VK_UP: SendScroll(inst, WM_VSCROLL, SB_LINEUP); break;
    case VK_DOWN: SendScroll(inst, WM_VSCROLL, SB_LINEDOWN); break;
  }
}

// Walks up from the focus window through its parents, because the focus may sit in a child of a
// ribbon control, such as the edit inside a combo box. A null focus gives false.
bool InsideRibbonControl(DesignerInstance* inst, HWND focus) {
  for (HWND c : inst->ribbonControls)
    for (HWND w = focus; w; w = GetParent(w))
      if (c && w == c) return true;
  return false;
}

void OnLeftButtonDown(DesignerInstance* inst, WPARAM keys) {
  // A click first ends the open edit. If the edit refuses, the click has no effect and the focus
  // stays where it is.
  if (!RdxSetActiveEdit(inst, nullptr, 0)) return;
  if (keys & MK_CONTROL) {
    RdxSelectTool(inst, RDXTOOL_SELECTOR, 0);
  } else if (InsideRibbonControl(inst, GetFocus())) {
    SetFocus(inst->designWindow);
  } else {
    SetFocus(nullptr);
  }
}

void OnSysColorChange(DesignerInstance* inst) {
  RdxMakeColorBrushes();
  if (inst->canvas) {
    HBRUSH old = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(GetClassWord(inst->canvas, GCW_HBRBACKGROUND)));
    // The background brush belongs to the window class, not to this one canvas. The new brush is
    // installed before the old one is deleted, so the class does not refer to a deleted object in
    // between.
    SetClassWord(inst->canvas, GCW_HBRBACKGROUND, HandleToWord(CreateSolidBrush(GetSysColor(COLOR_WINDOW))));
    if (old) DeleteObject(old);
  }
  for (auto& row : inst->blocks)
    for (RdxBlockSlot& slot : row)
      if (slot.band) SendMessage(slot.band, WM_SYSCOLORCHANGE, 0, 0);
}

LRESULT OnWinIniChange(DesignerInstance* inst, LPCSTR section) {
  // Without a section name every section may have changed.
  if (section && *section) {
    // The section names are compared in upper case, on copies, because the case of ini section
    // names does not matter and the stored name must stay as the host gave it.
    char changed[64] = {}, ours[sizeof inst->iniSection] = {};
    CopyCut(changed, sizeof changed, section);
    CopyCut(ours, sizeof ours, inst->iniSection);
    AnsiUpper(changed);
    AnsiUpper(ours);
    if (std::strcmp(changed, ours) != 0) return 0;
  } else if (!inst->iniSection[0]) {
    return 0;
  }
  // Reached when our section was named, or when none was named and a section is set. The canvas is
  // then redrawn to show the new preferences.
  RdxReadPreferences(inst);
  if (inst->canvas) InvalidateRect(inst->canvas, nullptr, TRUE);
  return 0;
}

}  // namespace

// ---- Shared routines of the design window ----












LRESULT RdxSetActiveEdit(DesignerInstance* inst, HWND control, LPARAM data) {
  return SetActiveEditImpl(inst, control, data);
}

LRESULT RdxRunCommand(DesignerInstance* inst, WORD command, LPARAM argument) {
  return RdxExecuteCommand(inst, command, argument);
}


// The flag means pause, so it is the reverse of the usual WM_SETREDRAW: true detaches the engine
// and false brings the view up to date. A host making many changes sends RDXM_SETREDRAW with 1
// before them and with 0 after them.
void RdxSetRedraw(DesignerInstance* inst, bool pause) {
  if (pause) {
    RdxDetachEngine(inst);
    return;
  }
  HCURSOR old = SetCursor(RdxLibrary().waitCursor);
  RdxRebuildDesignView(inst, TRUE, TRUE);
  // The ribbon's format list is refilled here.
  if (inst->canvas) InvalidateRect(inst->canvas, nullptr, TRUE);
  // The engine is attached again only after the view has been rebuilt from the report's present
  // state. The wait cursor stays up until then.
  RdxAttachEngine(inst);
  SetCursor(old);
}

extern "C" LRESULT CALLBACK RDXWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the instance lookup because OnCreate is what makes the instance. Messages sent
  // before it, such as WM_NCCREATE, find none and take the default path below.
  if (message == WM_CREATE) {
    LRESULT r = OnCreate(hwnd, reinterpret_cast<CREATESTRUCT*>(lParam));
    return r;
  }
  DesignerInstance* inst = RdxInstanceOf(hwnd);
  if (!inst) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      OnDestroy(inst);
      return 0;
    case WM_NCDESTROY:
      OnNcDestroy(hwnd, inst);
      return DefWindowProc(hwnd, message, wParam, lParam);

    case RDXM_CLIENTTOREPORT: {
      auto* pt = reinterpret_cast<POINT*>(lParam);
      if (!pt) return 0;
      ToReport(inst, pt);
      // The canvas origin in report units is its scroll position.
      pt->x = static_cast<SHORT>(pt->x + inst->scroll.x);
      pt->y = static_cast<SHORT>(pt->y + inst->scroll.y);
      return 1;
    }
    case RDXM_REPORTTOCLIENT:
      if (lParam) ToScreen(inst, reinterpret_cast<POINT*>(lParam));
      return lParam ? 1 : 0;
    case RDXM_PIXELSTOREPORT:
      if (lParam) ToReport(inst, reinterpret_cast<POINT*>(lParam));
      return lParam ? 1 : 0;
    case RDXM_SETHOOK:
      return SetHook(inst, wParam, lParam);
    case RDXM_SHOWBLOCK:
      return RdxShowBlock(inst, static_cast<WORD>(wParam), lParam != 0);
    case RDXM_SETLEVELSHOWN:
      // wParam is unsigned, so this one test also turns away negative numbers from the host and
      // keeps the index inside the levels table.
      if (wParam >= RDX_LEVELROWS) return 0;
      inst->levels[wParam].shown = LOWORD(lParam);
      return 1;
    case RDXM_GETENGINE:
      // The engine window's handle is in the low word and the report id in the high word.
      return MAKELONG(HandleToWord(inst->engineWindow), inst->reportId);
    case RDXM_PRINT:
      return RdxPrint(inst, reinterpret_cast<const RdxPrintOrder*>(lParam), nullptr);
    case RDXM_GETFILENAME:
      CopyName(inst->reportName, wParam, lParam);
      return 1;
    case RDXM_GETREPORTPATH:
      CopyName(inst->reportPath, wParam, lParam);
      return 1;
    case RDXM_GETUSERPTR:
      return static_cast<LRESULT>(inst->userLong);
    case RDXM_SETUSERPTR: {
      // The previous value is returned, so a host can set its own temporarily and restore it
      // later.
      DWORD old = inst->userLong;
      inst->userLong = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case RDXM_FORMATBLOCK:
    case RDXM_FORMATLINE:
    case RDXM_FORMATBOX:
    case RDXM_FORMATPICTURE:
      return FormatOne(inst, message);
    case RDXM_SELECTTOOL:
      return RdxSelectTool(inst, static_cast<SHORT>(wParam), static_cast<BYTE>(lParam));
    case RDXM_COMMAND:
      return OnHostCommand(inst, wParam, lParam);
    case RDXM_GETVERSION: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || !wParam) return 0;
      char text[64] = {};
      ToolsGetVersionText(RdxLibrary().module, text, sizeof text);
      CopyCut(out, wParam, text);
      return 1;
    }
    case RDXM_GETPRINTRESULT:
      return inst->lastPrintResult;
    case RDXM_GETRIBBONEDIT: {
      HWND combo = inst->ribbonControls[316 - RDX_RIBBONFIRSTID];
      // The inner edit exists only as long as the ribbon and its combo box do. 1001 is the id that
      // Windows gives the edit child of a combo box.
      if (!(inst->viewFlags & RDXV_RIBBON) || !combo) return 0;
      return reinterpret_cast<LRESULT>(GetDlgItem(combo, 1001));
    }
    case RDXM_SETACTIVEEDIT:
      return RdxSetActiveEdit(inst, reinterpret_cast<HWND>(wParam), lParam);
    case RDXM_CLEARACTIVEEDIT:
      // Removes the registration without asking the edit to finish, unlike RDXM_SETACTIVEEDIT. An
      // edit names itself, so a late call cannot remove its successor; -1 clears whichever is
      // registered.
      if (static_cast<SHORT>(wParam) == -1 || reinterpret_cast<HWND>(wParam) == inst->activeEdit) {
        inst->activeEdit = nullptr;
        inst->activeEditData = 0;
      }
      return 0;
    case RDXM_GETACTIVEEDITDATA:
      return inst->activeEdit ? inst->activeEditData : 0;
    case RDXM_GETACTIVEEDIT:
      if (inst->activeEdit && !IsWindow(inst->activeEdit)) inst->activeEdit = nullptr;
      return reinterpret_cast<LRESULT>(inst->activeEdit);
    case RDXM_GETSELECTNEW:
      return inst->selectNew;
    case RDXM_SNAPTOGRID:
      return RdxSnapToGrid(inst, static_cast<SHORT>(wParam));
    case RDXM_SETFOCUS:
      if (!wParam) return 0;
      SetFocus(reinterpret_cast<HWND>(wParam));
      return 1;
    case RDXM_GETPALETTE:
      return reinterpret_cast<LRESULT>(inst->palette);
    case RDXM_SETOPTION:
      if (wParam) {
        inst->options |= RDXO_HOSTOPTION;
      } else {
        inst->options &= ~RDXO_HOSTOPTION;
      }
      return 1;
    case RDXM_SETHELPPROC:
      inst->helpProc = reinterpret_cast<RdxHelpProc>(lParam);
      return 1;
    case RDXM_SETAUTORETURN:
      inst->autoReturn = wParam != 0;
      return 1;
    case RDXM_SETINIFILE:
      return SetIniFile(inst, lParam);
    case RDXM_READPREFERENCES:
      return RdxReadPreferencesMessage(inst, lParam);
    case RDXM_PLACEPALETTE:
      RdxPlacePalette(inst);
      return 0;
    case RDXM_FORMATFIELDS:
    case RDXM_FORMATTEXT: {
      bool texts = message == RDXM_FORMATTEXT;
      // The fields dialog needs more selected fields than texts: counts of 3 and 2 open it, 2 and
      // 2 do not. The text dialog needs only one selected text.
      if (!inst->selected[texts ? RDXSEL_TEXTS : RDXSEL_FIELDS] ||
          (!texts && inst->selected[RDXSEL_FIELDS] <= inst->selected[RDXSEL_TEXTS]))
        return 0;
      if (RdxFormatItemsDialog(inst, texts ? 1 : 0)) {
        SendMessage(hwnd, RDXM_REFRESHRIBBON, 0, 0);
        if (inst->canvas) InvalidateRect(inst->canvas, nullptr, TRUE);
      }
      return 0;
    }
    case RDXM_SETMAXSIZE:
      return SetMaxSize(inst, lParam);
    case RDXM_SETDATEFORMAT:
      // Remembers that the host has chosen a date format. During creation this stops OnCreate from
      // sending its start option afterwards.
      inst->dateFormatSet = 1;
      return RdxSendEngine(inst, RPXM_SETDATEFORMAT, wParam, lParam);
    case RDXM_SETDATEFORMATSTOP:
      RdxSendEngine(inst, RPXM_RELEASECLIPPAGES, 1);
      inst->dateFormatSet = 1;
      return RdxSendEngine(inst, RPXM_SETDATEFORMAT, wParam, lParam);
    case RDXM_SETTITLE: {
      const char* name = reinterpret_cast<const char*>(lParam);
      // Changes the name but keeps the stored path. The engine is given the same name, and a null
      // counts as empty in both calls.
      RdxSetReportNames(inst, name ? name : "", inst->reportPath);
      RdxSendEngine(inst, RPXM_SETREPORTFILENAME, 0, reinterpret_cast<LPARAM>(name ? name : ""));
      return 1;
    }
    case RDXM_SAVEAS: {
      const char* name = reinterpret_cast<const char*>(lParam);
      if (!name || !*name) return 0;
      // The new name is set before Save runs, so that the command works with it. An empty or null
      // name is refused with 0 and changes nothing.
      RdxSetReportNames(inst, name, inst->reportPath);
      return RdxRunCommand(inst, RDXC_SAVE, 0);
    }
    case RDXM_HELP:
      if (lParam) reinterpret_cast<RdxHelpProc>(lParam)(1, 0, static_cast<DWORD>(wParam));
      return 0;
    case RDXM_BUSY:
      RdxSetBusy(inst, wParam != 0);
      return 1;
    case RDXM_SETREDRAW:
      RdxSetRedraw(inst, wParam != 0);
      return 0;
    case RDXM_EXPRCHANGED:  // (field, MAKELONG(old expression, new expression))
      ApplyDerivedFormat(inst, static_cast<WORD>(wParam), LOWORD(lParam), HIWORD(lParam));
      return 1;
    case RDXM_QUERYCLOSE:
      return QueryClose(inst, TRUE);

    // The selection and the menu state (rdx_canvas.h, rdx_commands.h).
    case RDXM_SELECTOBJECT:
      return RdxSelectObject(inst, static_cast<WORD>(wParam), LOBYTE(LOWORD(lParam)));
    case RDXM_ISSELECTED:
      return RdxIsObjectSelected(inst, static_cast<WORD>(wParam));
    case RDXM_SELECTBLOCKOBJECTS:
      return RdxSelectBlockObjects(inst, static_cast<WORD>(wParam), lParam != 0);
    case RDXM_QUERYSELECTION:
      return RdxQuerySelection(inst);
    case WM_INITMENU:
      RdxUpdateMenuState(inst, reinterpret_cast<HMENU>(wParam));
      return 0;
    // The crosstab list, definition dialog and wizard (rdx_dialogs.h).
    case RDXM_XTABDIALOG:
      return RdxXtabListDialog(hwnd, reinterpret_cast<HWND>(wParam));
    case RDXM_XTABDIALOGS:
      return RdxXtabDialogs(hwnd, wParam, lParam);
    case RDXM_SHOWPOSITION:
      // When positions are shown from the page edge, the origin offset is added. A position of 500
      // with an offset of 250 is shown as 750; otherwise the value is shown as sent.
      ShowMeasure(inst, 302, static_cast<SHORT>(wParam) + ((inst->viewFlags & RDXV_FROMPAGEEDGE) ? inst->relativeOrigin : 0));
      return 1;
    case RDXM_SHOWWIDTH:
      ShowMeasure(inst, 304, static_cast<SHORT>(wParam));
      return 1;
    case RDXM_MOVESELECTION:
      return MoveSelection(inst, lParam);
    case RDXM_SENDTOBLOCKS:
      if (!lParam) return 0;
      ForwardToBands(inst, reinterpret_cast<const RdxForwardRecord*>(lParam));
      return 1;
    case RDXM_SENDTOSELECTEDFIELDS:
      if (!lParam) return 0;
      ForwardToSelectedFields(inst, reinterpret_cast<const RdxForwardRecord*>(lParam));
      return 1;
    case RDXM_RERUNPREVIEW:
      // Outside preview there is nothing to run again. Inside it, the engine refreshes first and
      // the view then returns to the first page.
      if (!inst->previewMode) return 0;
      RdxSendEngine(inst, RPXM_REFRESHPREVIEW);
      return RdxRunCommand(inst, RDXC_FIRSTPAGE, 0);

    case WM_SIZE:
      // An open drop-down of the ribbon is closed before the views are laid out again, as it would
      // otherwise stay at its old place.
      RdxCloseRibbonDropDown(inst);
      RdxCanvasResize(inst, static_cast<UINT>(wParam), static_cast<SHORT>(HIWORD(lParam)),
                      static_cast<SHORT>(LOWORD(lParam)), TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (inst->ruler) SendMessage(inst->ruler, 1026, 0, -1);
      return 0;
    case WM_CTLCOLOR:
      if (LRESULT brush = CtlColor(inst, reinterpret_cast<HDC>(wParam), WordToHandle<HWND>(LOWORD(lParam)), HIWORD(lParam)))
        return brush;
      return HostDefault(inst, hwnd, message, wParam, lParam);
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // The ribbon draws its font list (control 306) itself.
      if (dis && dis->CtlID != 306) return CtrlOwnerDraw(dis);
      RdxDrawFontItem(dis);
      return 1;
    }
    case WM_MEASUREITEM:
      return MeasureItem(inst, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));

    case WM_COMMAND:
      // In this layout lParam holds the control in its low word and the notification code in its
      // high word. A menu choice has both at zero, an accelerator has code 1 and no control, and
      // anything else comes from a child window.
      if (HIWORD(lParam) == 0 && LOWORD(lParam) == 0) {
        OnMenuCommand(inst, static_cast<WORD>(wParam), 0, lParam);
        return 0;
      }
      if (LOWORD(lParam) == 0) {  // an accelerator: code 1, no control
        OnMenuCommand(inst, static_cast<WORD>(wParam), HIWORD(lParam), lParam);
        return 0;
      }
      // The preview is a child window like the ribbon controls, so its notifications must be
      // picked out by id before the rest goes to the ribbon.
      if (wParam == kPreviewId) return RdxRoutePreviewNotification(inst, HIWORD(lParam));
      return RouteRibbonCommand(inst, static_cast<WORD>(wParam), HIWORD(lParam), WordToHandle<HWND>(LOWORD(lParam)));

    // ---- The format ribbon ----
    case RDXM_REFRESHRIBBON:
      RdxRefreshRibbon(inst);
      return 1;
    case RDXM_UPDATERIBBONTEXT:
      RdxUpdateRibbonText(inst, static_cast<WORD>(wParam));
      return 1;
    case WM_ERASEBKGND:
      // The designer paints the background only while the ribbon exists and is shown. In every
      // other state the erase is left to the host's default.
      if (inst->ribbonCreated && (inst->viewFlags & RDXV_RIBBON)) {
        RdxPaintRibbon(inst, reinterpret_cast<HDC>(wParam));
        return 1;
      }
      return HostDefault(inst, hwnd, message, wParam, lParam);
    case WM_MOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      // Moving the window or clicking its frame closes an open ribbon drop-down. The message still
      // goes on, so the move or click takes its normal course.
      RdxCloseRibbonDropDown(inst);
      return HostDefault(inst, hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
      OnKeyDown(inst, wParam);
      return 0;
    case WM_CUT:
    case WM_CLEAR:
      RdxRunCommand(inst, RDXC_CLEAR, 0);
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(inst, wParam);
      return 0;
    case WM_RBUTTONDOWN:
      RdxSelectTool(inst, -1, static_cast<BYTE>(wParam));
      return 0;
    case WM_SYSCOLORCHANGE:
      OnSysColorChange(inst);
      return 0;
    case WM_WININICHANGE:
      return OnWinIniChange(inst, reinterpret_cast<LPCSTR>(lParam));
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the system command internally, so they are masked off
      // before the comparison.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        WORD hostId = inst->commandMap[RDXC_CLOSE];
        // A command map without a Close entry switches off closing from the system menu
        // altogether.
        if (!hostId) return 0;
        if (IsWindowAlive(inst->engineWindow)) RdxSendEngine(inst, RPXM_RELEASECLIPPAGES, 1);
        // The host may take over the close by returning nonzero. If it declines, default handling
        // turns the request into WM_CLOSE, where the close prompt is shown.
        if (inst->commandProc(hwnd, inst->engineWindow, inst->reportId, hostId, inst->userLong)) return 0;
      }
      return HostDefault(inst, hwnd, message, wParam, lParam);
    case WM_CLOSE:
      // The prompt comes first, so a refusal leaves the window and its palette as they were. The
      // palette goes before default handling, which destroys the design window.
      if (!QueryClose(inst)) return 0;
      RdxDestroyPalette(inst);
      return HostDefault(inst, hwnd, message, wParam, lParam);
    case WM_QUERYENDSESSION:
      // The prompt's answer is also the answer to Windows: zero stops the session from ending.
      // Nothing is torn down yet, because another program may still refuse.
      return QueryClose(inst);
    case WM_ENDSESSION:
      // wParam is zero when the session goes on after all, and then the palette must stay.
      if (wParam) RdxDestroyPalette(inst);
      return 0;
  }
  // Reached by messages without a case above. The messages whose handling ends in a break of their
  // own do not exist here, as each case returns its result directly.
  return HostDefault(inst, hwnd, message, wParam, lParam);
}
