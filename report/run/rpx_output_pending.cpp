// Output operations whose builders are not part of the run yet. Each refuses (0) and
// changes nothing, so that a client sees the operation as not available.
#include "report/run/rpx_run_state.h"

LRESULT RpxPrintReport(ReportInstance*, void*) { return 0; }
LRESULT RpxCopyPages(ReportInstance*, void*, BOOL) { return 0; }
LRESULT RpxRenderClipboardPages(ReportInstance*, UINT, void*) { return 0; }
LRESULT RpxRenderAllClipboardPages(ReportInstance*, void*) { return 0; }
LRESULT RpxDrawFieldText(ReportInstance*, void*) { return 0; }
BOOL RpxOpenCsvSource(ReportInstance*) { return FALSE; }
void RpxCloseCsvSource(ReportInstance*) {}
