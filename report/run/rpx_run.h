// The report run, its pages and their output, as the engine's dispatcher and its
// expression callbacks call them. The run is built into the engine's library; its
// state hangs off the report instance while a run is active.
#pragma once

#include <string>

#include "report/engine/model/rpx_model.h"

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
DWORD RpxCurrentPageNumber(ReportInstance* inst);
// The preview page shown: the cached page on view with the page cache on, else the
// number of pages formatted in this pass.
WORD RpxShownPageNumber(ReportInstance* inst);
void RpxRealiseFieldOutputFonts(ReportInstance* inst);

// Values the expression callbacks read during a run. Each answers FALSE when no run
// value exists (outside a run, before the first row), and the caller answers its
// type's default.
BOOL RpxRunInputValue(ReportInstance* inst, WORD inputId, WORD type, WORD size, LPVOID result);
// Rows of the statistics level (0 the deepest group, 1-8 a group, 9 and 10 the report).
BOOL RpxRunRowCount(ReportInstance* inst, int level, DWORD* rows);
// A statistic of a number input (kinds as RpxGetNumberStat: 1/8 average, 5/10 maximum,
// 6/11 minimum, 12/13 sum); the report kinds 8-12 read the whole report.
BOOL RpxRunNumberStat(ReportInstance* inst, WORD inputId, int kind, DbNumber* out);
// The statistics level of the block being formatted.
int RpxRunStatLevel(ReportInstance* inst);
// While a print job runs, a change of the default printer waits for its end: TRUE
// when the change was put off.
BOOL RpxRunDefersPrinterChange(ReportInstance* inst);
// A crosstab computed by the run: its table as tab text, its tab columns or text lines,
// and the headings of one category (1-8) of its columns or rows. FALSE while the run
// has not computed it.
BOOL RpxRunXtabText(ReportInstance* inst, const char* name, std::string* out);
BOOL RpxRunXtabCount(ReportInstance* inst, const char* name, BOOL columns, LONG* count);
BOOL RpxRunXtabHeadings(ReportInstance* inst, const char* name, BOOL columns, int n, const char* picture,
                        std::string* out);
