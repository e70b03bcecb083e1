// Print jobs: RPXM_PRINT checks the request and the printer, asks about paper that is
// too small, and hands the job to the tool library's print runner, which calls back
// for each page. The callbacks make their own pass over the data on the printer's
// DC: pages before the first one to print are formatted without being drawn. After
// the job the preview, when it showed a page, is formatted again from its first page.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/toolslib/toolslib.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/rpx_resource.h"
#include "report/run/rpx_run_resource.h"
#include "report/run/rpx_run_state.h"

namespace {

// The print record of RPXM_PRINT (20 bytes).
#pragma pack(push, 1)
struct PrintRecord {
  WORD owner;
  WORD all;
  WORD first;
  WORD last;
  WORD options;
  WORD toFile;
  WORD copies;
  WORD result;
  WORD unused;
  // Bits 0x02 and 0x04 skip the paper and the margin question, 0x08 silences the message of a
  // failed job, and 0x01 and 0x10 are passed on as job flags.
  WORD bits;
};
#pragma pack(pop)
// The record arrives as an untyped pointer, so its layout of ten packed WORDs must stay as it is.
static_assert(sizeof(PrintRecord) == 20);

// Lives on the stack of RpxPrintReport and reaches the callbacks as the job's context pointer, so
// it is valid only until ToolsPrintJob returns.
struct PrintContext {
  ReportInstance* inst;
  HWND engine;
  HWND owner;
  WORD reportId;
  WORD all;
  // Pages are counted as far as a report goes: all pages have no last one.
  DWORD first, last;
  WORD options, copies, toFile;
  // Set when the next page callback must format a page; while it is 0 the callback draws the last
  // page again.
  WORD newPage;
  // 0 until the first page is formatted, then the number of the page last formatted. Setting it to
  // last ends the job.
  DWORD page;
  HDC dc;
  WORD state;
  WORD split;
  SIZE paper;
  WORD bits;
};

// The largest DWORD, so that the test page >= last does not end a job for all pages before the
// report itself is finished.
constexpr DWORD kNoLastPage = 0xFFFFFFFF;

int Load(UINT id, char* out, int size) { return LoadString(RpxEngineModule(), id, out, size); }

void Measure(ReportInstance* inst, LONG value, char* out) {
  if (inst->metric)
    ToolsFormatMetric(value, 0, out);
  else
    ToolsFormatScaled(value, 0, out, 3);
}

// Asks about paper smaller than the report page and margins inside the unprintable
// border; false when the user cancels.
bool PaperCheck(ReportInstance* inst, PrintContext* ctx) {
  // Both values are set before anything can fail: the early returns of true then print unsplit at
  // the report's own page size.
  ctx->split = 0;
  ctx->paper = SIZE{static_cast<SHORT>(inst->pageWidth), static_cast<SHORT>(inst->pageHeight)};
  LPDEVMODE dm = inst->devMode ? static_cast<LPDEVMODE>(GlobalLock(inst->devMode)) : nullptr;
  HDC dc = CreateDC(inst->driver, inst->device, inst->port, dm);
  if (dm) GlobalUnlock(inst->devMode);
  if (!dc) return true;
  SetMapMode(dc, MM_HIENGLISH);
  SIZE size{};
  RECT offsets{};
  bool ok = ToolsGetPageSize(dc, &size, &offsets) != 0;
  DeleteDC(dc);
  if (!ok) return true;
  // Rounded down to whole hundredths of an inch: a width of 8267 becomes 8260, so a report page
  // 8265 wide already counts as too large.
  LONG w = size.cx / 10 * 10, h = size.cy / 10 * 10;
  ctx->paper = SIZE{static_cast<SHORT>(w), static_cast<SHORT>(h)};
  char caption[64] = {}, format[256] = {}, text[256] = {}, a[32] = {}, b[32] = {}, c[32] = {}, d[32] = {};
  Load(IDS_RPX_REPORT, caption, sizeof caption);
  if (!(ctx->bits & 0x02) && (inst->pageWidth > w || inst->pageHeight > h)) {
    Load(IDS_RPX_PAPERSIZE, format, sizeof format);
    Measure(inst, w, a);
    Measure(inst, h, b);
    std::snprintf(text, sizeof text, format, a, b);
    int answer = MessageBox(inst->engineWindow, text, caption, MB_TASKMODAL | MB_ICONQUESTION | MB_YESNOCANCEL);
    if (answer == IDCANCEL) return false;
    // Yes prints with the report's page size, No with the paper's size.
    ctx->split = answer == IDYES;
  }
  if (!(ctx->bits & 0x04) && (inst->left < offsets.left || inst->top < offsets.top || inst->right < offsets.right ||
                              inst->bottom < offsets.bottom)) {
    Load(IDS_RPX_MARGINS, format, sizeof format);
    Measure(inst, offsets.left, a);
    Measure(inst, offsets.top, b);
    Measure(inst, offsets.right, c);
    Measure(inst, offsets.bottom, d);
    std::snprintf(text, sizeof text, format, a, b, c, d);
    if (MessageBox(inst->engineWindow, text, caption, MB_TASKMODAL | MB_ICONQUESTION | MB_OKCANCEL) == IDCANCEL)
      return false;
  }
  return true;
}

// Turns the job's final state into the record's result code; a state not listed gives 8, the same
// code as a job that did not run.
WORD StateResult(WORD state) {
  switch (state) {
    case TPJ_PRINTED: return 0;
    case TPJ_CANCELLED: return 9;
    case TPJ_NOPRINTER: return 11;
    case TPJ_NOSTART: return 12;
    case TPJ_ABANDONED: return 13;
    case TPJ_PAGEFAILED: return 14;
  }
  return 8;
}

}  // namespace

extern "C" {

// Called for each sheet. A new page is formatted from the data, while a further copy or sheet only
// redraws run->lastDrawn, so the data does not move on.
BOOL CALLBACK RPXPRINTPAGEPROC(HDC dc, WORD, RECT*, void* context, int, BOOL, BOOL) {
  auto* ctx = static_cast<PrintContext*>(context);
  ReportInstance* inst = ctx->inst;
  RpxRun* run = inst->run;
  if (!run) return FALSE;
  ctx->dc = dc;
  int mode = SetMapMode(dc, MM_HIENGLISH);
  SetBkMode(dc, TRANSPARENT);
  BOOL ok = TRUE;
  if (ctx->newPage) {
    if (ctx->page == 0) {
      RpxResetAlternateLines(inst, FALSE);
      // The last argument is true for a page that is only passed over. With first = 3, page 1 is
      // formatted here with true, the loop formats page 2 with true and page 3 with false, and
      // then stops with page = 3.
      ok = RpxFormatFirstPage(inst, dc, dc, ctx->first > 1);
      ctx->page = 1;
      while (ok && ctx->page < ctx->first) {
        ok = RpxFormatNextPage(inst, dc, dc, ctx->page + 1 < ctx->first);
        if (ok) ++ctx->page;
      }
      if (!ok) {
        ToolsAbortPrint(dc);
        // Makes the end-of-page callback stop the job, whatever range was asked for.
        ctx->page = ctx->last;
      }
    } else if (RpxFormatNextPage(inst, dc, dc, 0)) {
      ++ctx->page;
    } else {
      ctx->page = ctx->last;
      ok = FALSE;
    }
    ctx->newPage = 0;
  } else {
    // Another copy or sheet of the same page.
    RpxDrawPage(inst, dc, run->deviceKind, run->lastDrawn);
  }
  SetMapMode(dc, mode);
  return ok;
}

BOOL CALLBACK RPXPRINTENDOFPAGEPROC(void* context) {
  auto* ctx = static_cast<PrintContext*>(context);
  ReportInstance* inst = ctx->inst;
  // The range ends the job, or the data does when it runs out first.
  if (ctx->page >= ctx->last || RpxReportFinished(inst)) {
    if (ctx->dc) RpxRestoreDCObjects(inst, ctx->dc);
    return FALSE;
  }
  ctx->newPage = 1;
  return TRUE;
}

int CALLBACK RPXPRINTGETPAGENUMBERPROC(void* context) {
  auto* ctx = static_cast<PrintContext*>(context);
  // Before any page is formatted this is the first page asked for. The cap matters when a failed
  // job for all pages has set page to 0xFFFFFFFF, which would turn negative as an int.
  return static_cast<int>(std::min<DWORD>(ctx->page ? ctx->page : ctx->first, INT_MAX));
}

}  // extern "C"

// Returns 1 only when a job that ran was cancelled. Refusals and a cancelled paper question return
// 0, so the caller must read the reason from the record's result.
LRESULT RpxPrintReport(ReportInstance* inst, void* record) {
  auto* r = static_cast<PrintRecord*>(record);
  r->result = 0;
  if (!inst->reportId) return r->result = 1, 0;
  if (!inst->runActive || !inst->run) return r->result = 2, 0;
  if (r->copies < 1) return r->result = 10, 0;
  if (!RpxCheckPrinter(inst)) {
    // Indexed by checkPrinterReason: reason 1 gives result 4, reason 4 gives 3, and 5 or more
    // falls back to 8.
    static const WORD byReason[] = {8, 4, 5, 6, 3};
    WORD reason = inst->checkPrinterReason;
    r->result = reason < 5 ? byReason[reason] : 8;
    return 0;
  }
  PrintContext ctx{};
  ctx.inst = inst;
  ctx.engine = inst->engineWindow;
  ctx.owner = r->owner ? WordToHandle<HWND>(r->owner) : inst->engineWindow;
  ctx.reportId = inst->reportId;
  ctx.bits = r->bits;
  ctx.all = r->all;
  if (r->all) {
    ctx.first = 1;
    ctx.last = kNoLastPage;
  } else {
    // The range is checked only when not all pages are asked for; first 3 with last 2 is refused
    // with 7.
    if (r->first < 1 || r->first > r->last) return r->result = 7, 0;
    ctx.first = r->first;
    ctx.last = r->last;
  }
  // Printing runs at a zoom of 1:1. From here on each way out must call restore, or the preview
  // would keep the print's zoom.
  WORD zoom[3] = {inst->zoomNum, inst->zoomDen, inst->zoomOn};
  inst->zoomNum = inst->zoomDen = 1;
  inst->zoomOn = 0;
  auto restore = [&] {
    inst->zoomNum = zoom[0];
    inst->zoomDen = zoom[1];
    inst->zoomOn = zoom[2];
  };
  if (!PaperCheck(inst, &ctx)) {
    restore();
    return r->result = 9, 0;
  }
  ctx.options = r->options;
  ctx.copies = r->copies;
  ctx.toFile = r->toFile;
  ctx.newPage = 1;
  RpxRun* run = inst->run;
  // Noted before the job, because the print pass replaces the run's page state.
  bool hadPreview = run->currentPage != nullptr;

  ToolsPrintJobRecord job{};
  job.wOptions = r->options;
  job.wCopies = r->copies;
  job.sizePrint = ctx.split ? SIZE{static_cast<SHORT>(inst->pageWidth), static_cast<SHORT>(inst->pageHeight)} : ctx.paper;
  job.wShowAbortDialog = 1;
  job.wReserved14[0] = job.wReserved14[1] = job.wReserved14[2] = 1;
  job.lpContext = &ctx;
  const char* t1 = RpxTextOf(inst, inst->docTitle);
  const char* t2 = RpxTextOf(inst, inst->jobText1);
  const char* t3 = RpxTextOf(inst, inst->jobText2);
  job.lpszText1 = t1 ? t1 : "";
  job.lpszText2 = t2 ? t2 : "";
  job.lpszText3 = t3 ? t3 : "";
  job.lpszOutput = nullptr;
  job.lpfnPageNumber = RPXPRINTGETPAGENUMBERPROC;
  job.lpfnAbort = ToolsPrintAbortProc;
  job.bFlags = static_cast<BYTE>(((r->bits & 0x01) ? 1 : 0) | ((r->bits & 0x10) ? 2 : 0));
  // Stays locked for the whole job, since the job record holds the pointer; it is unlocked once
  // the job returns.
  job.lpDevMode = inst->devMode ? static_cast<DEVMODE*>(GlobalLock(inst->devMode)) : nullptr;
  // Copies at most one byte less than the field holds; the zeroed record supplies the terminator.
  std::memcpy(job.szDevice, inst->device, strnlen(inst->device, sizeof job.szDevice - 1));
  std::memcpy(job.szDriver, inst->driver, strnlen(inst->driver, sizeof job.szDriver - 1));
  if (r->toFile)
    Load(IDS_RPX_PRINTTOFILE, job.szPort, sizeof job.szPort);
  else
    std::memcpy(job.szPort, inst->port, strnlen(inst->port, sizeof job.szPort - 1));
  job.lpfnPage = RPXPRINTPAGEPROC;
  job.lpfnEndOfPage = RPXPRINTENDOFPAGEPROC;
  job.lpContext2 = &ctx;

  // Makes RpxRunDefersPrinterChange put off printer changes until the job is over.
  run->printing = 1;
  BOOL ran = ToolsPrintJob(ctx.owner, &job);
  // Read again, since the run may have ended during the job; the steps below test it for null.
  run = inst->run;
  if (run) run->printing = 0;
  if (job.lpDevMode) GlobalUnlock(inst->devMode);
  if (!ran) {
    if (!(r->bits & 0x08))
      ToolsMessageBox(RpxEngineModule(), ctx.owner, IDS_RPX_PRINTFAILED, IDS_RPX_REPORT, 0, MB_ICONEXCLAMATION);
    r->result = 8;
  } else {
    r->result = StateResult(job.wState);
  }
  RpxResetAlternateLines(inst, TRUE);
  restore();
  if (run && run->printerChangeDeferred) {
    // Cleared before the change is handled, and printing is already 0, so the change is not put
    // off a second time.
    run->printerChangeDeferred = 0;
    RpxOnWinIniChange(inst, "");
  }
  // The print pass replaced the preview's: the preview starts again.
  if (run && hadPreview) {
    RpxRefreshPreview(inst);
    RpxPreviewFirstPage(inst);
  }
  return ran && job.wState == TPJ_CANCELLED ? 1 : 0;
}

BOOL RpxRunDefersPrinterChange(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run || !run->printing) return FALSE;
  // Only a flag is kept, so several changes during one job are handled once, after it.
  run->printerChangeDeferred = 1;
  return TRUE;
}
