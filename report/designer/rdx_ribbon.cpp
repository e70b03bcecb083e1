// The format ribbon: building its controls on the design window, laying them out,
// showing and hiding them, filling their lists and showing the selection's common
// format in them.
#include "report/designer/rdx_ribbon.h"

#include "report/engine/rpteng.h"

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
