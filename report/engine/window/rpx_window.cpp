// The engine library's start and exit, the window class "Orvek21:Report:Engine",
// the per-window ReportInstance from WM_CREATE to WM_DESTROY, the library's export
// table and the window procedure that hands engine messages to the dispatcher.
//
// Window states: created without a report (every model message answers 0) ->
// RPXM_NEWREPORT -> a report -> (run active -> run ended) -> report closed, and
// destroyed from any of them (a run is ended and the report closed first).
#include <cstring>

#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/window/rpx_window.h"
#include "report/run/rpx_run.h"

namespace {

// LIBMAIN registers the window class and sets up the shared tables, and WEP takes them down again.
// In between, each window owns a ReportInstance that lies in a sub-heap of its own and is reached
// through a pointer in the window's extra bytes. OnCreate builds the instance and stores the
// pointer last; OnDestroy clears it before the memory goes. RPXWNDPROC looks the instance up for
// each message after WM_CREATE, answers a few Windows messages itself and passes the engine's
// range to the dispatcher.
constexpr int kWindowBytes = 10;
// Blocks start behind this reserve, so no fixed block has offset 0.
constexpr WORD kHeapReserve = 32;
// The size at the start; a sub-heap can grow towards 64 KB.
constexpr WORD kHeapSize = 4096;

// Makes a second LIBMAIN and a WEP without a start return at once.
bool g_started = false;

// Zeroes each handle so that a repeated call finds nothing to destroy. The instance's own heap is
// not among them, because inst lies in it.
void DestroyHeaps(ReportInstance* inst) {
  for (WORD* heap : {&inst->objectHeap, &inst->fieldHeap, &inst->tabHeap}) {
    if (*heap) RpxDestroySubHeap(*heap);
    *heap = 0;
  }
}

// A result of -1 makes the creation of the window fail. What was allocated up to then is released
// on each of those paths.
LRESULT OnCreate(HWND hwnd, const CREATESTRUCT* cs) {
  WORD instanceHeap = RpxCreateSubHeap(kHeapReserve, kHeapSize);
  if (!instanceHeap) return -1;
  // Zeroed, so handles, pointers and flags not set below count as absent or off.
  DWORD v = RpxLocalAlloc(instanceHeap, LMEM_FIXED | LMEM_ZEROINIT, sizeof(ReportInstance));
  auto* inst = v ? static_cast<ReportInstance*>(RpxLocalLock(v)) : nullptr;
  if (!inst) {
    RpxDestroySubHeap(instanceHeap);
    return -1;
  }
  inst->instanceHeap = instanceHeap;
  inst->objectHeap = RpxCreateSubHeap(kHeapReserve, kHeapSize);
  // Each heap is tried only if the one before exists, so testing tabHeap below covers all three.
  inst->fieldHeap = inst->objectHeap ? RpxCreateSubHeap(kHeapReserve, kHeapSize) : 0;
  inst->tabHeap = inst->fieldHeap ? RpxCreateSubHeap(kHeapReserve, kHeapSize) : 0;
  inst->infoDC = RpxGetDisplayDC();
  if (!inst->tabHeap || !inst->infoDC) {
    // The handles lie in the instance, so these heaps must go before the heap that holds it.
    DestroyHeaps(inst);
    RpxDestroySubHeap(instanceHeap);
    return -1;
  }
  inst->engineWindow = hwnd;
  // The creation parameter, if given, points to a 16-bit window handle and is not the handle
  // itself.
  if (cs && cs->lpCreateParams) {
    WORD owner;
    std::memcpy(&owner, cs->lpCreateParams, sizeof owner);
    inst->ownerWindow = WordToHandle<HWND>(owner);
  }
  inst->engineModule = RpxEngineModule();
  inst->clientModule = WordToHandle<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE));
  DWORD x = GetTextExtent(inst->infoDC, "X", 1);
  // The size of an "X" in pixels is converted to report units, FALSE for the horizontal and TRUE
  // for the vertical direction.
  inst->xWidth = static_cast<WORD>(RpxPixelsToInches(static_cast<SHORT>(LOWORD(x)), FALSE));
  inst->xHeight = static_cast<WORD>(RpxPixelsToInches(static_cast<SHORT>(HIWORD(x)), TRUE));
  RpxInitDateOption(&inst->dateOption, inst->datePicture);
  inst->zoomNum = inst->zoomDen = 1;
  inst->zoomOn = 0;
  // Done only when all else has succeeded, so a failed creation leaves no pointer to a freed
  // instance in the window.
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(inst));
  return 0;
}

// The run ends before its report is closed, and both need the heaps that are destroyed afterwards.
void OnDestroy(HWND hwnd, ReportInstance* inst) {
  if (inst->runActive) RpxEndRun(inst);
  if (inst->reportId) RpxCloseReport(inst);
  // Sent after the report is closed but while the instance still exists, since the client list is
  // reached through it.
  RpxNotifyClients(inst, 0, RPXN_DESTROYED, 0, 0, 0);
  DestroyHeaps(inst);
  if (inst->clipPages) GlobalFree(inst->clipPages);
  inst->clipPages = nullptr;
  // Later messages to this window then find no instance. It has to precede the last line, which
  // frees the memory inst points to.
  SetWindowLongPtr(hwnd, 0, 0);
  RpxDestroySubHeap(inst->instanceHeap);
}

}  // namespace

extern "C" {

SHORT RPXGETSCREENINCHES(SHORT value, BOOL vertical) { return RpxPixelsToInches(value, vertical); }
SHORT RPXGETSCREENPIXELS(SHORT value, BOOL vertical) { return RpxInchesToPixels(value, vertical); }

int LIBMAIN(HINSTANCE module, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  if (g_started) return 1;
  WNDCLASS wc{};
  // CS_GLOBALCLASS lets other modules create windows of this class.
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = RPXWNDPROC;
  // Room for the instance pointer at offset 0, which takes 8 of the 10 bytes where pointers have
  // 64 bits.
  wc.cbWndExtra = kWindowBytes;
  wc.hInstance = module;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = RPX_CLASSNAME;
  // Nothing else has been set up yet, so a failure leaves nothing to undo.
  if (!RegisterClass(&wc)) return 0;
  RpxStartLibraryValues(module);
  RpxInitDeviceTables();
  if (HDC display = RpxGetDisplayDC())
    RpxSetScreenResolution(GetDeviceCaps(display, LOGPIXELSX), GetDeviceCaps(display, LOGPIXELSY));
  RpxInitObjectCaches();
  g_started = true;
  return 1;
}

// Takes things down in the reverse order of LIBMAIN, and allows a new start afterwards.
int WEP(int exitCode) {
  if (!g_started) return 1;
  RpxFreeObjectCaches();
  RpxFreeDeviceTables();
  // Read before the library values are freed, because UnregisterClass still needs the module.
  HINSTANCE module = RpxEngineModule();
  RpxFreeLibraryValues();
  UnregisterClass(RPX_CLASSNAME, module);
  g_started = false;
  return 1;
}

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
    case WM_RENDERFORMAT:
      // Sent as an engine message, so the clipboard request takes the same way through the
      // dispatcher as a client's own.
      if (inst) SendMessage(hwnd, RPXM_RENDERFORMAT, wParam, lParam);
      return 0;
  }
  if (message < WM_USER) return DefWindowProc(hwnd, message, wParam, lParam);
  if (message == RPXM_REGISTERCLIENT || message == RPXM_UNREGISTERCLIENT) {
    if (!inst) return 0;
    LRESULT r = message == RPXM_REGISTERCLIENT ? RpxRegisterClient(inst, wParam, lParam)
                                               : RpxUnregisterClient(inst, wParam);
    // The low 16 bits are taken as a signed number and widened, so 0xFFFF comes back as -1.
    return static_cast<LRESULT>(static_cast<LONG>(static_cast<SHORT>(r)));
  }
  // An engine message to a window without an instance answers 0 and does not reach the default
  // procedure.
  if (message >= RPXM_CREATEBLOCK && message <= RPXM_SETOPTION3) {
    if (!inst) return 0;
    // Answered here, ahead of the dispatcher and its stages.
    if (message == RPXM_BATCHNOTIFY) return RpxBatchNotify(inst, wParam != 0);
    return RpxEngineDispatch(inst, message, wParam, lParam);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // extern "C"

// LIBMAIN is exported as "LibMain"; the other entries use the names they have in the code.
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
