// The engine library's start and exit, the window class "Orvek21:Report:Engine",
// the per-window ReportInstance from WM_CREATE to WM_DESTROY, the screen-unit
// exports and the window procedure that hands engine messages to the dispatcher.
//
// Window states: created without a report (every model message answers 0) ->
// RPXM_NEWREPORT -> a report -> (run active -> run ended) -> report closed, and
// destroyed from any of them (a run is ended and the report closed first).
#include <cstring>

#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "report/engine/rpx_dialogs.h"
#include "report/engine/rpx_internal.h"
#include "report/engine/rpx_output.h"
#include "report/engine/rpx_resource.h"
#include "report/engine/rpx_run.h"

// Ties the engine library to its windows. LIBMAIN registers the class and fills one static block
// with module, screen resolution, constants and scratch memory, and WEP releases it. Each window
// gets a ReportInstance in a heap of its own, whose pointer sits in the window's extra bytes;
// RPXWNDPROC reads it back for later messages and passes the engine range to RpxEngineDispatch.
// LIBMAIN has to run before a window is created, because OnCreate takes the module handle and the
// unit conversion from the static block.
LRESULT RpxEngineDispatch(ReportInstance* inst, UINT m, WPARAM w, LPARAM l);

namespace {

// SetWindowLongPtr stores the instance pointer at offset 0, so this must not fall below
// sizeof(LONG_PTR), which is 8 in a 64-bit build.
constexpr int kWindowBytes = 10;
constexpr WORD kHeapReserve = 32;
constexpr WORD kHeapSize = 4096;

struct LibraryStatics {
  bool started = false;
  HINSTANCE module = nullptr;
  BOOL doubleByte = FALSE;
  DbNumber zero{};  // constants of the run
  DbNumber null{};
  // Slot 0 stays empty because slots count from 1; a name has room for 18 characters and its
  // terminator.
  char functionNames[26][19] = {};
  LONG perInchX = 96;
  LONG perInchY = 96;
  HGLOBAL scratch = nullptr;
  void* scratchPointer = nullptr;
  // Last vertical argument and result of each conversion.
  SHORT lastInchesArg = 0, lastInchesResult = 0;
  // Cleared when the resolution changes, since a result kept for the same argument would then be
  // out of date.
  bool inchesCached = false;
  SHORT lastPixelsArg = 0, lastPixelsResult = 0;
  bool pixelsCached = false;
};

LibraryStatics& Lib() {
  static LibraryStatics lib;
  return lib;
}

// Listed in slot order, not id order: entry i names slot i + 1, so slot 3 gets string 298.
// Reordering the table renames functions.
const WORD kFunctionStrings[24] = {288, 290, 298, 299, 292, 294, 300, 289, 291, 293, 295, 297,
                                   296, 301, 304, 302, 303, 305, 306, 307, 308, 309, 310, 311};

// Skips handles that are 0, so it also cleans up after a partly failed OnCreate. The instance heap
// is left to the caller because inst itself lives in it.
void DestroyHeaps(ReportInstance* inst) {
  for (WORD* heap : {&inst->objectHeap, &inst->fieldHeap, &inst->tabHeap}) {
    if (*heap) RpxDestroySubHeap(*heap);
    *heap = 0;
  }
}

// Answering -1 makes the window creation fail. The pointer is stored in the window only at the
// very end, so a WM_DESTROY after a failure finds no instance and frees nothing twice.
LRESULT OnCreate(HWND hwnd, const CREATESTRUCT* cs) {
  WORD instanceHeap = RpxCreateSubHeap(kHeapReserve, kHeapSize);
  if (!instanceHeap) return -1;
  DWORD v = RpxLocalAlloc(instanceHeap, LMEM_FIXED | LMEM_ZEROINIT, sizeof(ReportInstance));
  auto* inst = v ? static_cast<ReportInstance*>(RpxLocalLock(v)) : nullptr;
  if (!inst) {
    RpxDestroySubHeap(instanceHeap);
    return -1;
  }
  inst->instanceHeap = instanceHeap;
  inst->objectHeap = RpxCreateSubHeap(kHeapReserve, kHeapSize);
  // Each heap is tried only if the one before it succeeded, so a nonzero tabHeap below proves that
  // all three exist.
  inst->fieldHeap = inst->objectHeap ? RpxCreateSubHeap(kHeapReserve, kHeapSize) : 0;
  inst->tabHeap = inst->fieldHeap ? RpxCreateSubHeap(kHeapReserve, kHeapSize) : 0;
  inst->infoDC = RpxGetDisplayDC();
  if (!inst->tabHeap || !inst->infoDC) {
    DestroyHeaps(inst);
    RpxDestroySubHeap(instanceHeap);
    return -1;
  }
  inst->engineWindow = hwnd;
  if (cs && cs->lpCreateParams) {
    // The create parameter points to a 16-bit window handle, not to a full HWND; it is copied
    // bytewise, so the pointer needs no alignment.
    WORD owner;
    std::memcpy(&owner, cs->lpCreateParams, sizeof owner);
    inst->ownerWindow = WordToHandle<HWND>(owner);
  }
  inst->engineModule = Lib().module;
  inst->clientModule = WordToHandle<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE));
  // The size of an X is kept in thousandths of an inch: 8 pixels at 96 per inch become 8000 / 96 =
  // 83.
  DWORD x = GetTextExtent(inst->infoDC, "X", 1);
  inst->xWidth = static_cast<WORD>(RpxPixelsToInches(static_cast<SHORT>(LOWORD(x)), FALSE));
  inst->xHeight = static_cast<WORD>(RpxPixelsToInches(static_cast<SHORT>(HIWORD(x)), TRUE));
  RpxInitDateOption(&inst->dateOption, inst->datePicture);
  inst->zoomNum = inst->zoomDen = 1;
  inst->zoomOn = 0;
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(inst));
  return 0;
}

// The order matters: the run ends before its report closes, and clients are told while the
// instance still exists. The window's pointer is cleared before the instance heap goes, because
// that heap holds inst and nothing may touch it afterwards.
void OnDestroy(HWND hwnd, ReportInstance* inst) {
  if (inst->runActive) RpxEndRun(inst);
  if (inst->reportId) RpxCloseReport(inst);
  RpxNotifyClients(inst, 0, RPXN_DESTROYED, 0, 0, 0);
  DestroyHeaps(inst);
  if (inst->clipPages) GlobalFree(inst->clipPages);
  inst->clipPages = nullptr;
  SetWindowLongPtr(hwnd, 0, 0);
  RpxDestroySubHeap(inst->instanceHeap);
}

}  // namespace

HINSTANCE RpxEngineModule() { return Lib().module; }

BOOL RpxIsDoubleByte() { return Lib().doubleByte; }
const DbNumber* RpxNumberZero() { return &Lib().zero; }
const DbNumber* RpxNumberNull() { return &Lib().null; }
const char* RpxLineEnd() { return "\r\n"; }

// An unknown slot gives an empty string, never null.
const char* RpxFunctionName(int slot) { return (slot >= 1 && slot <= 24) ? Lib().functionNames[slot] : ""; }

// The item clipboard format is registered by the clipboard code; until then 0.

void* RpxScratchBlock() { return Lib().scratchPointer; }

// Null until OnCreate has succeeded and again after OnDestroy. The window must be of the engine's
// class, as its extra bytes are read unchecked.
ReportInstance* RpxInstanceOf(HWND hwnd) {
  return hwnd ? reinterpret_cast<ReportInstance*>(GetWindowLongPtr(hwnd, 0)) : nullptr;
}

// Values of 0 or less fall back to 96, which also keeps the division in RpxPixelsToInches from
// dividing by zero.
void RpxSetScreenResolution(LONG perInchX, LONG perInchY) {
  LibraryStatics& lib = Lib();
  lib.perInchX = perInchX > 0 ? perInchX : 96;
  lib.perInchY = perInchY > 0 ? perInchY : 96;
  lib.inchesCached = lib.pixelsCached = false;
}

// Converts pixels to thousandths of an inch, cutting off the fraction: 10 pixels at 96 per inch
// give 104. Only the last vertical conversion is remembered. At 96 per inch the result fits a
// SHORT up to 3145 pixels.
SHORT RpxPixelsToInches(SHORT value, BOOL vertical) {
  LibraryStatics& lib = Lib();
  if (vertical && lib.inchesCached && lib.lastInchesArg == value) return lib.lastInchesResult;
  SHORT r = value == 0 ? 0 : static_cast<SHORT>(static_cast<LONG>(value) * 1000 / (vertical ? lib.perInchY : lib.perInchX));
  if (vertical) {
    lib.lastInchesArg = value;
    lib.lastInchesResult = r;
    lib.inchesCached = true;
  }
  return r;
}

// The way back rounds to the nearest pixel, which makes up for the fraction cut off above: 104 *
// 96 = 9984, plus 500, divided by 1000 gives 10 again.
SHORT RpxInchesToPixels(SHORT value, BOOL vertical) {
  LibraryStatics& lib = Lib();
  if (vertical && lib.pixelsCached && lib.lastPixelsArg == value) return lib.lastPixelsResult;
  SHORT r = 0;
  if (value != 0) {
    LONG p = static_cast<LONG>(value) * (vertical ? lib.perInchY : lib.perInchX);
    // Division truncates toward zero, so negative values need -500: -9984 becomes -10, where
    // adding 500 would give -9.
    r = static_cast<SHORT>(p >= 0 ? (p + 500) / 1000 : (p - 500) / 1000);
  }
  if (vertical) {
    lib.lastPixelsArg = value;
    lib.lastPixelsResult = r;
    lib.pixelsCached = true;
  }
  return r;
}

extern "C" {

SHORT RPXGETSCREENINCHES(SHORT value, BOOL vertical) { return RpxPixelsToInches(value, vertical); }
SHORT RPXGETSCREENPIXELS(SHORT value, BOOL vertical) { return RpxInchesToPixels(value, vertical); }

// A repeated call answers 1 without doing anything. If the class cannot be registered it answers 0
// and leaves started false, so WEP then has nothing to undo.
int LIBMAIN(HINSTANCE module, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  LibraryStatics& lib = Lib();
  if (lib.started) return 1;
  WNDCLASS wc{};
  // CS_GLOBALCLASS lets other modules of the process create windows of this class.
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = RPXWNDPROC;
  wc.cbWndExtra = kWindowBytes;
  wc.hInstance = module;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = RPX_CLASSNAME;
  lib.doubleByte = ToolsIsDbcsSystem();
  if (!RegisterClass(&wc)) return 0;
  lib.module = module;
  ToolsNumFromInt(&lib.zero, 0);
  ToolsNumSetNull(&lib.null);
  RpxInitDeviceTables();
  // Without a display DC the default of 96 per inch stays in force.
  if (HDC display = RpxGetDisplayDC())
    RpxSetScreenResolution(GetDeviceCaps(display, LOGPIXELSX), GetDeviceCaps(display, LOGPIXELSY));
  RpxInitObjectCaches();
  for (int i = 0; i < 24; ++i)
    if (!LoadString(module, kFunctionStrings[i], lib.functionNames[i + 1], 19)) lib.functionNames[i + 1][0] = 0;
  // Stays locked until WEP, so the pointer remains valid for the library's lifetime. A failed
  // allocation does not fail the start; RpxScratchBlock then returns null.
  lib.scratch = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 65000);
  lib.scratchPointer = lib.scratch ? GlobalLock(lib.scratch) : nullptr;
  lib.started = true;
  return 1;
}

// Engine windows should be gone by now, since UnregisterClass fails while a window of the class
// exists.
int WEP(int exitCode) {
  LibraryStatics& lib = Lib();
  if (!lib.started) return 1;
  RpxFreeObjectCaches();
  RpxFreeDeviceTables();
  if (lib.scratch) {
    GlobalUnlock(lib.scratch);
    GlobalFree(lib.scratch);
  }
  lib.scratch = nullptr;
  lib.scratchPointer = nullptr;
  UnregisterClass(RPX_CLASSNAME, lib.module);
  lib.started = false;
  return 1;
}

// During WM_CREATE there is no instance to look up yet. Engine messages to a window without one
// answer 0.
LRESULT CALLBACK RPXWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ReportInstance* inst = message == WM_CREATE ? nullptr : RpxInstanceOf(hwnd);
  switch (message) {
    case WM_CREATE:
      return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_DESTROY:
      if (inst) OnDestroy(hwnd, inst);
      return 0;
    case WM_PAINT: {
      if (!inst) return 0;
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(hwnd, &ps)) TextOut(dc, 0, 0, "ZKVRPX", 6);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_WININICHANGE:
      if (inst) RpxOnWinIniChange(inst, reinterpret_cast<const char*>(lParam));
      return 0;
    // Sent again under the engine's own message number, so it enters this procedure a second time.
    case WM_RENDERFORMAT:
      if (inst) SendMessage(hwnd, RPXM_RENDERFORMAT, wParam, lParam);
      return 0;
  }
  if (message < WM_USER) return DefWindowProc(hwnd, message, wParam, lParam);
  if (message == RPXM_REGISTERCLIENT || message == RPXM_UNREGISTERCLIENT) {
    if (!inst) return 0;
    LRESULT r = message == RPXM_REGISTERCLIENT ? RpxRegisterClient(inst, wParam, lParam)
                                               : RpxUnregisterClient(inst, wParam);
    // Keeps the low 16 bits and extends their sign, so 0xFFFF reaches the caller as -1.
    return static_cast<LRESULT>(static_cast<LONG>(static_cast<SHORT>(r)));
  }
  // The two ids are the bounds of the range: a message numbered outside them never reaches the
  // dispatcher and ends in DefWindowProc.
  if (message >= RPXM_CREATEBLOCK && message <= RPXM_SETOPTION3) {
    if (!inst) return 0;
    if (message == RPXM_BATCHNOTIFY) return RpxBatchNotify(inst, wParam != 0);
    return RpxEngineDispatch(inst, message, wParam, lParam);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // extern "C"

// LIBMAIN is the one entry listed under a different name, LibMain.
ORVEK_EXPORTS(
  ORVEK_EXPORT_AS("LibMain", LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(RPXWNDPROC)
  ORVEK_EXPORT(RPXGETSCREENINCHES)
  ORVEK_EXPORT(RPXGETSCREENPIXELS)
  ORVEK_EXPORT(RPXXEVLINKFUNC)
  ORVEK_EXPORT(RPXXEVDELPERMISSIONPROC)
  ORVEK_EXPORT(RPXOBXMNOTIFY)
  ORVEK_EXPORT(RPXGETREPORTFILEDESC)
  ORVEK_EXPORT(RPXSETECERRORPROC)
  ORVEK_EXPORT(RPXEDITBOXDLGPROC)
  ORVEK_EXPORT(RPXEDITPICTUREDLGPROC)
  ORVEK_EXPORT(RPXEDITTABSDLGPROC)
  ORVEK_EXPORT(RPXPRINTDLGPROC)
  ORVEK_EXPORT(RPXCOPYPAGESDLGPROC)
  ORVEK_EXPORT(RPXEDITBORDERDLGPROC)
  ORVEK_EXPORT(RPXEDITCOLORSDLGPROC)
  ORVEK_EXPORT(RPXECSAMPLEPROC)
  ORVEK_EXPORT(RPXPAGESETUPDLGPROC)
  ORVEK_EXPORT(RPXEDITLINEDLGPROC)
  ORVEK_EXPORT(RPXEDITGROUPSDLGPROC)
  ORVEK_EXPORT(RPXSAVEPAGESASDLGHOOK)
  ORVEK_EXPORT(RPXEDITINPUTSDLGPROC)
  ORVEK_EXPORT(RPXEDITVARIABLESDLGPROC)
  ORVEK_EXPORT(RPXINENUMINPUTS)
  ORVEK_EXPORT(RPXEVENUMVARIABLES)
  ORVEK_EXPORT(RPXBGENUMGROUPS)
  ORVEK_EXPORT(RPXEDITTOTALSDLGPROC)
  ORVEK_EXPORT(RPXEDITTOTALDLGPROC)
  ORVEK_EXPORT(RPXXEVDELFUNC)
  ORVEK_EXPORT(RPXXEVEVALVAR)
  ORVEK_EXPORT(RPXXEVEVALVARIABLE)
  ORVEK_EXPORT(RPXXEVEVALTOTAL)
  ORVEK_EXPORT(RPXXEVEVALXTAB)
  ORVEK_EXPORT(RPXXEVPAGENUMBER)
  ORVEK_EXPORT(RPXXEVCURRENTDATE)
  ORVEK_EXPORT(RPXXEVCURRENTTIME)
  ORVEK_EXPORT(RPXXEVCOUNT)
  ORVEK_EXPORT(RPXXEVNUMBERSTATS)
  ORVEK_EXPORT(RPXXEVREPORTSTR)
  ORVEK_EXPORT(RPXXEVXTABNUMBER)
  ORVEK_EXPORT(RPXXEVXTABSTRING)
  ORVEK_EXPORT(RPXXEVSTRTAB1))
