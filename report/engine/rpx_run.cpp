// Run and page operations until the report run is part of the library: each
// answers "not available" (0) and changes nothing.
#include "report/engine/rpx_run.h"

LRESULT RpxStartRun(ReportInstance*, BYTE*) { return 0; }
LRESULT RpxEndRun(ReportInstance*) { return 0; }
LRESULT RpxPreviewFirstPage(ReportInstance*) { return 0; }
LRESULT RpxPreviewNextPage(ReportInstance*) { return 0; }
LRESULT RpxPaintPage(ReportInstance*, HDC, const BYTE*) { return 0; }
LRESULT RpxPrintReport(ReportInstance*, void*) { return 0; }
LRESULT RpxCopyPages(ReportInstance*, void*, BOOL) { return 0; }
LRESULT RpxRenderClipboardPages(ReportInstance*, UINT, void*) { return 0; }
LRESULT RpxRenderAllClipboardPages(ReportInstance*, void*) { return 0; }
LRESULT RpxRefreshPreview(ReportInstance*) { return 0; }
LRESULT RpxShowCachedPage(ReportInstance*, WORD) { return 0; }
LRESULT RpxDrawFieldText(ReportInstance*, void*) { return 0; }
LRESULT RpxOpenReportByName(ReportInstance*, const char*) { return 0; }
WORD RpxCurrentPageNumber(ReportInstance* inst) { return inst->pageNumber; }
// Fields carry no output fonts outside a run, and no run can be active yet.
void RpxRealiseFieldOutputFonts(ReportInstance*) {}
