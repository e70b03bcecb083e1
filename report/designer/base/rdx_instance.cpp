// The routines every room of the designer reaches a design window's record, the host
// and the engine through: the record of a window or handle, the band slot of a block,
// the grid snapping of positions, host notices, the one failing allocator, and the
// engine's notifications attached or detached.
#include <cmath>

#include "platform/win/invariant.h"
#include "platform/win/win.h"
#include "report/designer/base/rdx_base.h"
#include "report/engine/rpteng.h"

namespace {

// A position in thousandths of an inch on the grid; false when no grid applies (a
// position of 0, the grid off, a metric grid code without a grid).
bool SnapInches(DesignerInstance* inst, LONG p, LONG* snapped) {
  if (p == 0 || !inst->gridOn) return false;
  if (inst->units == 1) {
    double f;
    switch (inst->gridSpacing) {
      case 0:
      case 1: f = 2.54; break;
      case 2: f = 1.27; break;
      case 4: f = 0.508; break;
      default: return false;
    }
    // Each step takes the nearest 32-bit integer, halves upward.
    auto n = [](double v) { return static_cast<LONG>(std::floor(v + 0.5)); };
    LONG a = n(p * f);
    LONG b = n(a * 0.01) * 100;
    LONG c = n(b / f);
    LONG d = n(c * 0.01 * f);
    *snapped = n(d / f * 100);
    return true;
  }
  LONG spacing = inst->gridSpacing;
  if (spacing <= 0) return false;
  *snapped = ((10 * p + spacing / 2) / spacing) * spacing / 10;
  return true;
}

}  // namespace

DesignerInstance* RdxInstanceFromHandle(WORD handle) {
  if (!handle) return nullptr;
  HLOCAL h = WordToHandle<HLOCAL>(handle);
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);
  return static_cast<DesignerInstance*>(p);
}

DesignerInstance* RdxInstanceOf(HWND design) {
  if (!design || !IsWindow(design)) return nullptr;
  char name[32] = {};
  GetClassName(design, name, sizeof name);
  if (lstrcmpi(name, RDX_CLASSNAME) != 0) return nullptr;
  DesignerInstance* inst = RdxInstanceFromHandle(GetWindowWord(design, 0));
  ORVEK_INVARIANT(!inst || inst->designWindow == design, "a design window's record names that window");
  return inst;
}

WORD RdxInstanceHandle(const DesignerInstance* inst) {
  return inst ? HandleToWord(LocalHandle(inst)) : 0;
}

WORD RdxCommandOfHostId(const DesignerInstance* inst, WORD hostId) {
  if (!hostId) return 0;
  for (WORD n = 1; n < RDX_COMMANDMAPSIZE; ++n)
    if (inst->commandMap[n] == hostId) return n;
  return 0;
}


LONG RdxSnapReportUnits(DesignerInstance* inst, LONG thousandths) {
  LONG snapped = thousandths;
  return SnapInches(inst, thousandths, &snapped) ? snapped : thousandths;
}

LONG RdxSnapToGrid(DesignerInstance* inst, SHORT pixels) {
  LONG snapped = 0;
  if (pixels == 0 || !SnapInches(inst, RPXGETSCREENINCHES(pixels, FALSE), &snapped)) return pixels;
  return RPXGETSCREENPIXELS(static_cast<SHORT>(snapped), FALSE);
}

RdxBlockSlot* RdxFindBlockSlot(DesignerInstance* inst, WORD blockId, int* row, int* column) {
  if (!blockId) return nullptr;
  for (int r = 0; r < RDX_LEVELROWS; ++r)
    for (int c = 0; c < RDX_BLOCKCOLUMNS; ++c) {
      RdxBlockSlot& slot = inst->blocks[r][c];
      if (slot.blockId == blockId && slot.band) {
        if (row) *row = r;
        if (column) *column = c;
        return &slot;
      }
    }
  return nullptr;
}

LONG RdxNotifyHost(DesignerInstance* inst, WORD code) {
  if (!inst) return 0;
  if (inst->notifyProc) return inst->notifyProc(inst->designWindow, code);
  HWND parent = GetParent(inst->designWindow);
  if (!parent) return 0;
  WORD id = static_cast<WORD>(GetWindowWord(inst->designWindow, GWW_ID));
  return static_cast<LONG>(
      SendMessage(parent, WM_COMMAND, id, MAKELPARAM(HandleToWord(inst->designWindow), code)));
}

HGLOBAL RdxGlobalAlloc(DesignerInstance* inst, UINT flags, DWORD size) {
  HGLOBAL h = GlobalAlloc(flags, size);
  if (h) return h;
  MessageBox(inst ? inst->designWindow : nullptr, "Low Memory", "RDX", MB_SYSTEMMODAL | MB_ICONHAND | MB_OK);
  RdxNotifyHost(inst, RDXN_LOWMEMORY);
  return nullptr;
}

void RdxAttachEngine(DesignerInstance* inst) {
  if (!inst->engineWindow || (inst->options & RDXO_ATTACHED)) return;
  if (RdxSendEngine(inst, RPXM_REGISTERCLIENT, HandleToWord(inst->designWindow),
                    reinterpret_cast<LPARAM>(RdxLibrary().reportNotifyProc)))
    inst->options |= RDXO_ATTACHED;
}

void RdxDetachEngine(DesignerInstance* inst) {
  if (!(inst->options & RDXO_ATTACHED)) return;
  if (inst->engineWindow && IsWindow(inst->engineWindow))
    RdxSendEngine(inst, RPXM_UNREGISTERCLIENT, HandleToWord(inst->designWindow));
  inst->options &= ~RDXO_ATTACHED;
}

void RdxSetReportNames(DesignerInstance* inst, LPCSTR name, LPCSTR path) {
  lstrcpyn(inst->reportName, name ? name : "", sizeof inst->reportName);
  lstrcpyn(inst->reportPath, path ? path : "", sizeof inst->reportPath);
  inst->titleProc(inst->designWindow, inst->engineWindow, inst->reportId, inst->userLong, inst->reportName);
}

LRESULT RdxPrint(DesignerInstance* inst, const RdxPrintOrder* order, WORD* resultCode) {
  if (resultCode) *resultCode = 0xFFFF;
  if (!order) return 0;
  WORD record[10] = {};
  record[0] = HandleToWord(inst->designWindow);
  record[1] = order->rangeMode;
  record[2] = order->first;
  record[3] = order->last;
  record[4] = order->word3;
  record[6] = order->copies;
  record[5] = order->word5;
  if (inst->designOption) record[9] |= 0x10;
  // The engine answers 1 only for a cancelled job; whether the job was written is the
  // record's result code, kept for the host (RDXM_GETPRINTRESULT).
  LRESULT answer = RdxSendEngine(inst, RPXM_PRINT, 0, reinterpret_cast<LPARAM>(record));
  inst->lastPrintResult = record[7];
  if (resultCode) *resultCode = record[7];
  return answer;
}

HWND RdxRibbonControl(const DesignerInstance* inst, WORD id) {
  if (!inst || id < RDX_RIBBONFIRSTID || id > RDX_RIBBONLASTID) return nullptr;
  return inst->ribbonControls[id - RDX_RIBBONFIRSTID];
}

RdxReportPage RdxRibbonReportPage(const DesignerInstance* inst) {
  RpxReportInfo info{};
  if (!inst->reportId ||
      !SendMessage(inst->engineWindow, RPXM_GETREPORTINFO, inst->reportId, reinterpret_cast<LPARAM>(&info)))
    return RdxReportPage{inst->exprContext, inst->pageWidth, 0, 0};
  return RdxReportPage{info.exprContext, info.pageWidth, info.left, info.right};
}
