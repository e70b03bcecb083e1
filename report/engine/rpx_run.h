// The report run, its pages and their output, as the engine's dispatcher calls
// them. The run itself is not part of this library yet: until it is, every run and
// page operation answers 0 ("not available") and starts nothing, so the run-active
// flag is never set by these calls.
#pragma once

#include "report/engine/rpx_internal.h"

#define RPX_RUNERRORSIZE 44
#define RPX_PRINTRECORDSIZE 20

LRESULT RpxStartRun(ReportInstance* inst, BYTE* errorRecord);
LRESULT RpxEndRun(ReportInstance* inst);
LRESULT RpxPreviewFirstPage(ReportInstance* inst);
LRESULT RpxPreviewNextPage(ReportInstance* inst);
LRESULT RpxPaintPage(ReportInstance* inst, HDC dc, const BYTE* flags);
LRESULT RpxPrintReport(ReportInstance* inst, void* printRecord);
LRESULT RpxCopyPages(ReportInstance* inst, void* record, BOOL save);
LRESULT RpxRenderClipboardPages(ReportInstance* inst, UINT format, void* pages);
LRESULT RpxRenderAllClipboardPages(ReportInstance* inst, void* pages);
LRESULT RpxRefreshPreview(ReportInstance* inst);
LRESULT RpxShowCachedPage(ReportInstance* inst, WORD page);
LRESULT RpxDrawFieldText(ReportInstance* inst, void* params);
LRESULT RpxOpenReportByName(ReportInstance* inst, const char* fileName);
WORD RpxCurrentPageNumber(ReportInstance* inst);
void RpxRealiseFieldOutputFonts(ReportInstance* inst);
