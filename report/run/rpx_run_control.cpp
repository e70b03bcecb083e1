// Run control: start and end of a run, the run chains, the two page procedures that
// preview and printing share, the preview pages (recorded as metafiles) and their
// cache, and opening a report file by name. See rpx_run_state.h for the states.
#include <cstring>

#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/run/rpx_run_resource.h"
#include "report/run/rpx_run_state.h"

namespace {

// The id sits in the low word and the object heap in the high word. An id of 0 stays 0, so callers
// can test the result for absence.
DWORD Far(ReportInstance* inst, WORD id) { return id ? MAKELONG(id, inst->objectHeap) : 0; }

// Bytes 0-1 take the error code, bytes 2-3 the group level's id or 0, and the text starts at byte
// 4. The text is copied without its terminator, which the zero fill supplies.
void Fail(BYTE* error, WORD code, WORD levelId, UINT text) {
  std::memset(error, 0, RPX_RUNERRORSIZE);
  std::memcpy(error, &code, 2);
  std::memcpy(error + 2, &levelId, 2);
  char buffer[64] = {};
  LoadString(RpxEngineModule(), text, buffer, sizeof buffer);
  std::memcpy(error + 4, buffer, strnlen(buffer, 39));
}

// With the cache on, a cache entry owns the metafile and DropCache deletes it, so here the handle
// is merely forgotten.
void DeleteCurrentPage(RpxRun* run) {
  if (run->currentPage && !run->cacheOn) DeleteMetaFile(run->currentPage);
  run->currentPage = nullptr;
}

// Clearing the list does not delete metafiles, so a filled cache must go through DropCache first.
// The zoom is noted for the comparison in RpxPreviewFirstPage.
void CreateCache(ReportInstance* inst) {
  RpxRun* run = inst->run;
  run->cache.clear();
  run->shownPage = 0;
  run->cacheZoomNum = inst->zoomNum;
  run->cacheZoomDen = inst->zoomDen;
  run->cacheOn = true;
}

// cacheOn stays set, so a run that goes on afterwards needs CreateCache to note the zoom again.
void DropCache(ReportInstance* inst) {
  RpxRun* run = inst->run;
  for (RpxCachedPage& p : run->cache)
    if (p.metafile) DeleteMetaFile(p.metafile);
  run->cache.clear();
  run->currentPage = nullptr;
  run->shownPage = 0;
  run->cacheZoomNum = run->cacheZoomDen = 0;
}

void AppendToCache(ReportInstance* inst) {
  RpxRun* run = inst->run;
  run->cache.push_back(RpxCachedPage{static_cast<WORD>(run->cache.size() + 1), run->currentPage});
  run->shownPage = static_cast<WORD>(run->cache.size());
}

BOOL ShowCached(ReportInstance* inst, WORD n) {
  RpxRun* run = inst->run;
  for (RpxCachedPage& p : run->cache) {
    if (p.number != n) continue;
    run->currentPage = p.metafile;
    run->shownPage = n;
    RpxNotifyClients(inst, 0, RPXN_PAGEREADY, n, 0, 0);
    return TRUE;
  }
  return FALSE;
}

bool CheckDevice(ReportInstance* inst, HDC ic) {
  RpxRun* run = inst->run;
  int kind = RpxDeviceKind(inst, ic);
  if (kind != 1 && kind != 2 && kind != 4) {
    char text[96] = {};
    LoadString(RpxEngineModule(), IDS_RPX_DEVNOTSUP, text, sizeof text);
    MessageBox(nullptr, text, nullptr, MB_TASKMODAL | MB_ICONSTOP);
    return false;
  }
  run->deviceKind = kind;
  return true;
}

// Draws the next complete page, when one waits.
BOOL OutputPage(ReportInstance* inst, HDC dc) {
  RpxRun* run = inst->run;
  // A call outputs at most one page; further waiting pages stay queued for later calls.
  if (!RpxTakePage(inst, &run->lastDrawn)) return FALSE;
  RpxDrawPage(inst, dc, run->deviceKind, run->lastDrawn);
  return TRUE;
}

// Formats rows until a page is complete or the data is used up.
void FormatUntilPage(ReportInstance* inst, bool fetchFirst) {
  RpxRun* run = inst->run;
  if (fetchFirst && !run->dataConsumed) {
    // RpxFormatFirstPage fetched this row but left it unformatted because the headers had already
    // completed a page. Fetching now would skip it.
    if (run->firstRowPending) {
      run->firstRowPending = 0;
    } else if (!RpxFetchRow(inst, 2)) {
      run->dataConsumed = 1;
    }
  }
  while (!run->dataConsumed && !RpxPageWaiting(inst)) {
    RpxFormatRowBlocks(inst);
    // Leaving before the fetch keeps the formatted row current. The next page call fetches its
    // successor, so no row is formatted twice or lost.
    if (RpxPageWaiting(inst)) break;
    if (!RpxFetchRow(inst, 2)) run->dataConsumed = 1;
  }
  if (run->dataConsumed && !(run->flags & RPXRUN_GROUPSCLOSED)) RpxCloseGroups(inst);
}

BOOL PreviewPage(ReportInstance* inst, bool first) {
  RpxRun* run = inst->run;
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HDC mf = CreateMetaFile(nullptr);
  if (!ic || !mf) {
    if (ic) DeleteDC(ic);
    // A metafile context is not freed by DeleteDC; closing it yields a handle that is deleted in
    // turn.
    if (mf) DeleteMetaFile(CloseMetaFile(mf));
    return FALSE;
  }
  SetBkMode(mf, OPAQUE);
  BOOL ok = first ? RpxFormatFirstPage(inst, ic, mf, 0) : RpxFormatNextPage(inst, ic, mf, 0);
  HMETAFILE page = RpxCloseMetaFile(inst, mf);
  RpxDeleteDC(inst, ic);
  if (!ok) {
    if (page) DeleteMetaFile(page);
    return FALSE;
  }
  // AppendToCache reads currentPage, so this comes first. With the cache on, the new entry then
  // owns the metafile.
  run->currentPage = page;
  if (run->cacheOn) AppendToCache(inst);
  RpxNotifyClients(inst, 0, RPXN_PAGEREADY, run->previewPages, 0, 0);
  return TRUE;
}

}  // namespace

ReportBlock* RpxRunBlock(ReportInstance* inst, int level, int kind) {
  // Slots 0 to 2 hold header, detail and footer. Slot 3 holds the group level and is read by
  // RpxRunLevel, hence the bound on kind.
  if (level < 0 || level >= RPX_LEVELSLOTS || kind < 0 || kind > 2) return nullptr;
  DWORD far = inst->runBands[level][kind];
  return far ? RpxRecord<ReportBlock>(inst, LOWORD(far), RPXK_BLOCK) : nullptr;
}

GroupLevel* RpxRunLevel(ReportInstance* inst, int level) {
  if (level < 0 || level >= RPX_LEVELSLOTS) return nullptr;
  DWORD far = inst->runBands[level][3];
  return far ? RpxRecord<GroupLevel>(inst, LOWORD(far), RPXK_LEVEL) : nullptr;
}

// Each run link pairs an id with its heap: blocks and lines use the object heap, fields the field
// heap. RpxRunLevel depends on the slots filled here.
void RpxBuildRunChains(ReportInstance* inst) {
  for (int level = 0; level < RPX_LEVELSLOTS; ++level) {
    const RpxBandSlot& s = inst->bands[level];
    inst->runBands[level][0] = Far(inst, s.header);
    inst->runBands[level][1] = Far(inst, s.detail);
    inst->runBands[level][2] = Far(inst, s.footer);
    inst->runBands[level][3] = Far(inst, s.level);
    for (WORD id : {s.header, s.detail, s.footer}) {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      if (!b) continue;
      b->runLines = Far(inst, b->firstLine);
      for (WORD at = b->firstLine; at;) {
        auto* line = RpxRecord<BlockLine>(inst, at, RPXK_LINE);
        if (!line) break;
        line->runFields = line->firstField ? MAKELONG(line->firstField, inst->fieldHeap) : 0;
        for (WORD f = line->firstField; f;) {
          FieldBody* body = RpxField(inst, f);
          if (!body) break;
          body->runNext = body->next ? MAKELONG(body->next, inst->fieldHeap) : 0;
          f = body->next;
        }
        at = line->next;
      }
    }
  }
}

// The walk follows the stored ids and not the run links, so it does not depend on their state. It
// also clears runData, which RpxBuildRunChains does not set.
void RpxClearRunChains(ReportInstance* inst) {
  for (int level = 0; level < RPX_LEVELSLOTS; ++level) {
    const RpxBandSlot& s = inst->bands[level];
    for (WORD id : {s.header, s.detail, s.footer}) {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      if (!b) continue;
      b->runLines = 0;
      for (WORD at = b->firstLine; at;) {
        auto* line = RpxRecord<BlockLine>(inst, at, RPXK_LINE);
        if (!line) break;
        line->runFields = 0;
        for (WORD f = line->firstField; f;) {
          FieldBody* body = RpxField(inst, f);
          if (!body) break;
          body->runNext = 0;
          body->runData = 0;
          f = body->next;
        }
        at = line->next;
      }
    }
    for (DWORD& far : inst->runBands[level]) far = 0;
  }
}

// The checks come before the run object exists, so a refusal has at most the run chains to undo.
// The codes are 2 for a run already active, 1 for no report and 3 for a group whose key is not an
// input.
LRESULT RpxStartRun(ReportInstance* inst, BYTE* error) {
  std::memset(error, 0, RPX_RUNERRORSIZE);
  if (inst->runActive) {
    Fail(error, 2, 0, IDS_RPX_RUNACTIVE);
    return 0;
  }
  if (!inst->reportId) {
    Fail(error, 1, 0, IDS_RPX_NOREPORT);
    return 0;
  }
  RpxBuildRunChains(inst);
  for (int level = 1; level <= RPXLEVEL_LASTGROUP; ++level) {
    GroupLevel* g = RpxRunLevel(inst, level);
    if (!g) continue;
    // RpxInputIndex counts from 1, which leaves 0 to stand for a missing key as well as for a key
    // that is not an input.
    WORD index = g->keyInput ? RpxInputIndex(inst, g->keyInput) : 0;
    if (!index) {
      Fail(error, 3, g->id, IDS_RPX_GROUPNOINPUT);
      RpxClearRunChains(inst);
      return 0;
    }
    g->keyIndex = index;
  }
  inst->run = new RpxRun;
  RpxRun* run = inst->run;
  run->previewPages = 0;
  run->groupCounter = 0;
  RpxRealizeFieldFonts(inst);
  run->bodyWidth = static_cast<LONG>(inst->pageWidth) - inst->left - inst->right;
  run->bodyHeight = static_cast<LONG>(inst->pageHeight) - inst->top - inst->bottom;
  inst->runActive = 1;
  inst->pageNumber = 0;
  run->shownPage = 0;
  // Marking precedes RpxStartTotals, which skips unused totals, and RpxStartGroupStats, which
  // copies the inputs' usedMarks into its entries.
  if (inst->flags & RPXF_USEDMARKSVALID)
    RpxMarkGroupInputs(inst);
  else
    RpxMarkUsedItems(inst);
  if (inst->options & RPXO_CSVSOURCE) RpxOpenCsvSource(inst);
  bool prefetch = RpxStartTotals(inst);
  RpxResetVariables(inst);
  if (inst->flags & RPXF_PAGECACHE) CreateCache(inst);
  RpxStartGroupStats(inst);
  RpxNotifyClients(inst, 0, RPXN_RUNSTARTED, 0, 0, 0);
  if (prefetch) return RpxPrefetchRows(inst);
  return 1;
}

// RpxEndGroupStats reads inst->run, so the run object is deleted after the releasing calls and not
// before.
LRESULT RpxEndRun(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!inst->runActive || !run) return 0;
  inst->runActive = 0;
  run->previewPages = 0;
  if (run->cacheOn)
    DropCache(inst);
  else
    DeleteCurrentPage(run);
  RpxRowCacheEnd(inst);
  RpxFreeRows(inst);
  RpxCloseCsvSource(inst);
  RpxDropPages(inst);
  RpxResetFieldMemories(inst, 0);
  RpxEndGroupStats(inst);
  RpxReleaseFieldFonts(inst);
  RpxFreeVariableValues(inst);
  RpxFreeTotalRunData(inst);
  // Saved because the run is deleted next; the change is handled at the very end, when no run is
  // active.
  WORD deferred = run->printerChangeDeferred;
  delete run;
  inst->run = nullptr;
  inst->pageNumber = 0;
  RpxNotifyClients(inst, 0, RPXN_RUNENDED, 0, 0, 0);
  RpxClearRunChains(inst);
  if (deferred) RpxOnWinIniChange(inst, "windows");
  return 1;
}

BOOL RpxReportFinished(ReportInstance* inst) {
  RpxRun* run = inst->run;
  // A formatted footer is not enough: with two pages still queued, the report is finished after
  // both have been taken.
  return run && (run->flags & RPXRUN_FOOTERDONE) && !RpxPageWaiting(inst);
}

BOOL RpxFormatFirstPage(ReportInstance* inst, HDC ic, HDC dc, WORD formatOnly) {
  RpxRun* run = inst->run;
  if (!run) return FALSE;
  run->formatOnly = formatOnly;
  if (!CheckDevice(inst, ic)) return FALSE;
  run->endOfData = run->dataConsumed = run->firstRowPending = 0;
  run->breakLevel = run->phase = 0;
  run->flags &= static_cast<BYTE>(~(RPXRUN_GROUPSCLOSED | RPXRUN_FOOTERDONE | RPXRUN_DETAILPLACED));
  run->previewPages = 1;
  run->column = 1;
  run->y = 0;
  run->reportHeaderOnPage = 0;
  run->statLevel = 10;
  inst->pageNumber = 1;
  RpxFreeRows(inst);
  RpxDropPages(inst);
  RpxResetFieldMemories(inst, 0);
  BOOL haveRow = RpxFetchRow(inst, 1);
  RpxPageBandHeights(inst);
  bool reportHeader = RpxReportHeaderShows(inst);
  if (reportHeader && (inst->options & RPXO_PAGEHEADERFIRST)) {
    RpxBeginPage(inst);
    RpxFormatReportHeader(inst);
  } else if (reportHeader) {
    RpxFormatReportHeader(inst);
  } else {
    RpxBeginPage(inst);
  }
  if (!haveRow && inst->firstInput) {
    // With inputs but no row, just the footer follows. Marking the groups as closed keeps a later
    // RpxFormatNextPage from closing groups that had no rows.
    run->dataConsumed = 1;
    RpxFormatReportFooter(inst);
    run->flags |= RPXRUN_GROUPSCLOSED;
    return OutputPage(inst, dc);
  }
  if (RpxPageWaiting(inst)) {
    run->firstRowPending = 1;
  } else {
    // A report without inputs formats one row's blocks; its data then ends.
    if (!inst->firstInput) {
      RpxFormatRowBlocks(inst);
      run->dataConsumed = 1;
    }
    // The first row is already fetched, hence false. Without inputs the data is used up by now,
    // and the call goes straight to closing the groups.
    FormatUntilPage(inst, false);
  }
  if (run->dataConsumed && !(run->flags & RPXRUN_GROUPSCLOSED)) RpxCloseGroups(inst);
  return OutputPage(inst, dc);
}

BOOL RpxFormatNextPage(ReportInstance* inst, HDC ic, HDC dc, WORD formatOnly) {
  RpxRun* run = inst->run;
  if (!run || RpxReportFinished(inst)) return FALSE;
  run->formatOnly = formatOnly;
  if (!CheckDevice(inst, ic)) return FALSE;
  ++run->previewPages;
  // A page left over from an earlier call goes out before any further row is formatted.
  if (!RpxPageWaiting(inst)) FormatUntilPage(inst, true);
  if (!OutputPage(inst, dc)) {
    --run->previewPages;
    return FALSE;
  }
  return TRUE;
}

LRESULT RpxPreviewFirstPage(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!inst->runActive || !run) return 0;
  if (run->cacheOn && !run->cache.empty()) {
    // Numerator and denominator are compared one by one, so a change from 1/2 to 2/4 also discards
    // the cached pages.
    if (run->cacheZoomNum == inst->zoomNum && run->cacheZoomDen == inst->zoomDen) return ShowCached(inst, 1);
    DropCache(inst);
    CreateCache(inst);
  }
  if (!run->cacheOn) DeleteCurrentPage(run);
  RpxResetAlternateLines(inst, FALSE);
  return PreviewPage(inst, true);
}

LRESULT RpxPreviewNextPage(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!inst->runActive || !run) return 0;
  if (run->cacheOn && !run->cache.empty()) {
    WORD last = static_cast<WORD>(run->cache.size());
    if (RpxReportFinished(inst) && run->shownPage == last) return 0;
    // After paging back, pages come from the cache: with 5 stored and page 2 shown, page 3 appears
    // without formatting. Formatting resumes once the last stored page is shown.
    if (run->shownPage < last) return ShowCached(inst, static_cast<WORD>(run->shownPage + 1));
  }
  if (RpxReportFinished(inst)) return 0;
  if (run->cacheOn)
    run->currentPage = nullptr;
  else
    DeleteCurrentPage(run);
  return PreviewPage(inst, false);
}

LRESULT RpxShowCachedPage(ReportInstance* inst, WORD page) {
  RpxRun* run = inst->run;
  if (!inst->runActive || !run || !run->cacheOn) return 0;
  if (page == 0) {
    // Page 0 asks for the last page, whose number is known once the report is finished.
    if (!RpxReportFinished(inst)) return 0;
    page = run->previewPages;
  }
  if (page > run->cache.size()) return 0;
  return ShowCached(inst, page);
}

LRESULT RpxRefreshPreview(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run || !run->cacheOn) return 1;
  // The cache stays on but empty, so RpxPreviewFirstPage formats page 1 anew instead of showing a
  // stored one.
  DropCache(inst);
  CreateCache(inst);
  return 1;
}

LRESULT RpxOpenReportByName(ReportInstance* inst, const char* fileName) {
  if (!fileName) return 0;
  OFSTRUCT of{};
  HFILE file = OpenFile(fileName, &of, OF_READ);
  if (file == HFILE_ERROR) return 0;
  // The loader reports its own errors and closes the file.
  return RpxSendSelf(inst, RPXM_LOADREPORT, static_cast<WPARAM>(file), reinterpret_cast<LPARAM>(&of)) ? 1 : 0;
}

DWORD RpxCurrentPageNumber(ReportInstance* inst) { return inst->pageNumber; }

// The page being formatted runs ahead of the page shown once a page is out.
WORD RpxShownPageNumber(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run) return 0;
  // shownPage is 0 while no cached page is shown. With 5 pages formatted and page 2 shown again,
  // the result is 2.
  if (run->cacheOn && run->shownPage) return run->shownPage;
  return run->previewPages;
}

void RpxRealiseFieldOutputFonts(ReportInstance* inst) {
  if (inst->runActive) RpxRealizeFieldFonts(inst);
}

// The handle still belongs to the run or its cache, so the caller must not delete it.
HMETAFILE RpxCurrentPreviewPage(ReportInstance* inst) { return inst->run ? inst->run->currentPage : nullptr; }
