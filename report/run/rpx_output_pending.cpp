// Output operations whose builders are not part of the run yet. Each refuses (0) and
// changes nothing, so that a client sees the operation as not available.
#include "report/run/rpx_run_state.h"

LRESULT RpxDrawFieldText(ReportInstance*, void*) { return 0; }
BOOL RpxOpenCsvSource(ReportInstance*) { return FALSE; }
void RpxCloseCsvSource(ReportInstance*) {}
