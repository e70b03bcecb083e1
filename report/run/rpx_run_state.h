// The state of a report run, kept beside the report instance of an engine window
// from RPXM_STARTRUN to RPXM_ENDRUN, and the formatted content it produces.
//
// States and transitions:
//   idle     --RpxStartRun-->  running   (run chains built, pools, statistics,
//                                         optional pre-fetch of all rows)
//   running  --RpxFormatFirstPage--> a pass: rows are fetched from the first record
//   pass     --RpxFormatNextPage-->  the next page of the same pass, until the report
//                                    footer is formatted and no page is waiting
//   running  --RpxEndRun-->    idle      (everything below freed, chains cleared)
// Preview passes and print passes use the same two page procedures; each starts
// again from the first record.
//
// Invariants between calls:
//   - inst->run is null exactly when inst->runActive is 0;
//   - the row buffers own their values (string handles, objects); a row is never
//     shared between two buffers;
//   - pages in `finished` are complete (their last item is the page footer); the
//     page being filled is `open`; a page is drawn once and then dropped;
//   - the page-cache entries own their metafiles; `currentPage` belongs to the
//     cache when the cache is on, else to the run.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/numlib/numlib.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/run/rpx_run.h"

// ---- Rows ----
struct RpxRow {
  std::vector<RpxValueCell> cells;  // one per input, in the order of the input list
  bool preallocated = false;        // string blocks came from the run (slot 6)
};
void RpxFreeRow(RpxRow* row);
struct RpxRowDeleter {
  void operator()(RpxRow* row) const;
};
using RpxRowPtr = std::unique_ptr<RpxRow, RpxRowDeleter>;

// A row kept by the pre-fetch: values copied, texts owned here.
struct RpxCachedRow {
  BYTE breaks = 0;  // bit k-1: group level k starts a new group at this row
  std::vector<RpxValueCell> cells;
  std::vector<std::string> texts;  // string values; cells of NULL strings hold handle 0
  std::vector<char> isText;
};
struct RpxRowCache {
  WORD recordSlot = 0;  // 1 or 5
  WORD fieldMode = 0;   // 0, 2, 3, 4
  RpxRecordFetchProc record = nullptr;
  RpxFieldFetchProc field = nullptr;
  std::vector<RpxCachedRow> rows;
  size_t at = 0;  // 1-based position of the cache callbacks, 0 = before the first
  bool running = false;
};

// ---- Group statistics: one entry per input ----
struct RpxStatEntry {
  DWORD rows = 0;
  DWORD nulls = 0;
  DbNumber sum{};
  RpxValueCell maximum{};
  RpxValueCell minimum{};
  BYTE flags = 0;  // 0x01 used, 0x02 keep maximum, 0x04 keep minimum, 0x08 keep sum
};
using RpxStats = std::vector<RpxStatEntry>;
struct RpxLevelStats {
  RpxStats current, previous;
  bool started = false;  // started by the group header
  bool present = false;
};

// ---- Formatted content ----
#define RPXPIECE_VISIBLE 0x01
#define RPXPIECE_FIRST 0x02
#define RPXPIECE_LAST 0x04
struct RpxTextPiece {
  WORD offset = 0;  // into the column text
  WORD chars = 0;
  WORD bytes = 0;
  SHORT x = 0;  // within the block
  LONG y = 0;   // top of the text line within the block
  SHORT width = 0;
  BYTE flags = 0;
};
struct RpxColumnText {
  std::string text;
  LONG extent = 0;
  SHORT x = 0;  // column position within the field
  SHORT width = 0;
  WORD align = 0;
  std::vector<RpxTextPiece> pieces;
};
#define RPXFI_SUPPRESSED 0x01
#define RPXFI_JOINED 0x04
#define RPXFI_RUNEND 0x08
#define RPXFI_LINEEND 0x10
#define RPXFI_CROSSTAB 0x20  // the text is a crosstab's table
struct RpxFieldInstance {
  WORD fieldId = 0;
  WORD valueKind = 0;  // 0 number, 1 date/time, 2 text
  SHORT xAnchor = 0;
  BYTE flags = 0;
  WORD crosstabId = 0;  // of a crosstab field
  std::string text;
  std::vector<RpxColumnText> columns;
  LONG top = 0;         // of the field's frame within the block
  LONG textHeight = 0;  // one text line
  LONG ascent = 0;
  LONG frameHeight = 0;  // all text lines and the field's top and bottom borders
  LONG leading = 0;      // above each text line but the first
  // The bottom of a piece's text within the block.
  LONG PieceBottom(const RpxTextPiece& p) const { return p.y + textHeight - leading; }
};
#define RPXLI_EMPTY 0x02
#define RPXLI_BACKGROUND 0x04
struct RpxLineInstance {
  WORD lineId = 0;
  LONG height = 0;
  LONG y = 0;
  WORD breakMode = 0;
  BYTE flags = 0;
  size_t firstField = 0;
  size_t fieldCount = 0;
};
struct RpxPictureEntry {
  WORD itemId = 0;
  DWORD object = 0;
  bool owned = false;
};

// Role flags.
#define RPXROLE_PAGEHEADER 0x01
#define RPXROLE_PAGEFOOTER 0x02
#define RPXROLE_REPORTHEADER 0x04
#define RPXROLE_REPORTFOOTER 0x08
#define RPXROLE_GROUPHEADER 0x10
#define RPXROLE_DETAIL 0x20
#define RPXROLE_AFTERDETAIL 0x40
#define RPXROLE_LOSTBREAK 0x80
struct RpxBlockInstance {
  WORD blockId = 0;  // 0 for a placeholder of a missing or suppressed page band
  WORD level = 0;
  WORD kind = 0;
  WORD keepMode = 0;
  LONG height = 0;
  LONG movedSpace = 0;
  LONG shrinkRest = 0;
  BYTE role = 0;
  std::vector<RpxLineInstance> lines;
  std::vector<RpxFieldInstance> fields;
  std::vector<WORD> graphics;
  std::vector<RpxPictureEntry> pictures;
  ~RpxBlockInstance();
};
using RpxInstancePtr = std::shared_ptr<RpxBlockInstance>;

// One slice of an instance placed on a page.
struct RpxPlacement {
  RpxInstancePtr block;
  LONG from = 0;  // slice within the instance
  LONG to = 0;
  LONG y = 0;  // top of the slice on the page body
  WORD column = 1;
};
struct RpxPage {
  DWORD number = 0;
  std::vector<RpxPlacement> items;
};

// Run flags.
#define RPXRUN_GROUPSCLOSED 0x01
#define RPXRUN_FOOTERDONE 0x02
#define RPXRUN_PAGECACHE 0x04
#define RPXRUN_REFORMAT 0x20
#define RPXRUN_DETAILPLACED 0x40
#define RPXRUN_PREVIOUSROW 0x80

struct RpxCachedPage {
  WORD number = 0;
  HMETAFILE metafile = nullptr;
};

// Remembered value of a field that suppresses repeated values.
struct RpxFieldMemory {
  WORD fieldId = 0;
  bool has = false;
  bool resetPending = false;
  std::string text;
};

// The report's CSV file as its data source: the open file, its reader, the inputs'
// columns.
struct RpxCsvSource {
  HFILE file = HFILE_ERROR;
  HLOCAL reader = nullptr;
  std::vector<WORD> kinds;
  bool onRecord = false;
};

struct RpxXtabSet;

struct RpxRun {
  WORD formatOnly = 0;
  int deviceKind = 0;  // of the pass: 1 display, 2 printer, 4 character stream
  HMETAFILE currentPage = nullptr;
  // Page cache.
  std::vector<RpxCachedPage> cache;
  WORD shownPage = 0;
  WORD cacheZoomNum = 0, cacheZoomDen = 0;
  bool cacheOn = false;
  // Formatting geometry.
  LONG y = 0, bottom = 0;
  WORD column = 1;
  LONG pageHeaderHeight = 0, pageFooterHeight = 0, reportHeaderOnPage = 0;
  WORD statLevel = 10;
  LONG bodyWidth = 0, bodyHeight = 0;
  WORD previewPages = 0;
  DWORD groupCounter = 0;
  DWORD rowNumber = 0;  // rows of the pass taken so far
  WORD endOfData = 0, dataConsumed = 0, firstRowPending = 0;
  WORD breakLevel = 0, phase = 0, footerLevel = 0;
  BYTE flags = 0;
  RpxRowPtr previous, current, lookAhead, saved;
  // Statistics of the whole report and of the break groups 1..8.
  RpxStats reportStats, reportPrevious;
  RpxLevelStats levels[9];
  bool usePreviousStats = false;
  bool prefetchNeeded = false;
  std::unique_ptr<RpxRowCache> rowCache;
  // Pages.
  RpxInstancePtr last;  // the instance placed last (a page break looks at it)
  // A group kept together: its instances wait unplaced until its footer or a break.
  bool keepActive = false;
  WORD keepMode = 0, keepLevel = 0;
  LONG keepHeight = 0;
  std::vector<RpxInstancePtr> kept;
  RpxInstancePtr keepFooter, keepHeader;
  RpxPage open;
  std::deque<RpxPage> finished;
  RpxPage lastDrawn;  // kept for further copies of a printed page
  WORD pageOpen = 0;
  std::vector<RpxFieldMemory> memories;
  std::map<WORD, std::vector<BYTE>> tabs;  // tab stops of the fields, by field id
  std::unique_ptr<RpxCsvSource> csv;
  std::shared_ptr<RpxXtabSet> xtabs;  // the crosstabs' categories and cells
  // The crosstab table the last evaluated expression rendered: a field whose expression
  // is that one reference is a crosstab field and takes the whole table from here (an
  // expression's text result is bounded).
  WORD xtabRendered = 0;  // crosstab id, 0 = none
  std::string xtabText;
  WORD printerChangeDeferred = 0;
  WORD printing = 0;
  // Export: when set, drawing hands its texts here instead of a device.
  struct TextSink* exportSink = nullptr;
  // Printing on a character-stream printer: the page's texts collect here and go out
  // as rows of the character grid.
  std::vector<struct GridText>* gridTexts = nullptr;
  WORD gridFont = 0;  // measuring font of the page's first text
};

inline RpxRun* RpxRunOf(ReportInstance* inst) { return inst->run; }

// ---- Run chains (rpx_run_control.cpp) ----
void RpxBuildRunChains(ReportInstance* inst);
void RpxClearRunChains(ReportInstance* inst);
ReportBlock* RpxRunBlock(ReportInstance* inst, int level, int kind);
GroupLevel* RpxRunLevel(ReportInstance* inst, int level);

// ---- Rows (rpx_fetch.cpp) ----
BOOL RpxFetchRow(ReportInstance* inst, int mode);
BOOL RpxAdvanceLookAhead(ReportInstance* inst);
void RpxUsePreviousRow(ReportInstance* inst);
void RpxRestoreCurrentRow(ReportInstance* inst);
void RpxFreeRows(ReportInstance* inst);
int RpxCompareCells(const RpxValueCell* a, const RpxValueCell* b);
BOOL RpxPrefetchRows(ReportInstance* inst);
void RpxRowCacheEnd(ReportInstance* inst);
// 1-based position of an input in the row, 0 when it is not an input of the report.
WORD RpxInputIndex(ReportInstance* inst, WORD inputId);

// ---- Totals and statistics (rpx_stats.cpp) ----
BOOL RpxStartTotals(ReportInstance* inst);
void RpxResetTotals(ReportInstance* inst, int level);
BOOL RpxTotalsTakeRow(ReportInstance* inst, BOOL onlyPageTotals);
BOOL RpxGroupTotalsTakeRow(ReportInstance* inst, BYTE breaks, DWORD rowNumber);
void RpxStartGroupStats(ReportInstance* inst);
void RpxEndGroupStats(ReportInstance* inst);
void RpxUpdateGroupStats(ReportInstance* inst, int level, int kind);
void RpxReportStatsFirstRow(ReportInstance* inst);
void RpxReportStatsTakeRow(ReportInstance* inst);
const RpxStats* RpxGetGroupStats(ReportInstance* inst, int level);
BOOL RpxGetNumberStat(ReportInstance* inst, const RpxStats* stats, int inputIndex, int kind, DbNumber* out);
void RpxSaveTotalValues(ReportInstance* inst, BOOL save);
void RpxFreeTotalRunData(ReportInstance* inst);

// ---- Crosstabs (rpx_crosstab.cpp) ----
// 0 all, 1-8 the crosstabs that reset at the break of that group or a deeper one.
void RpxResetCrosstabs(ReportInstance* inst, int level);
void RpxCrosstabsTakeRow(ReportInstance* inst);

// ---- Block formatting (rpx_block_format.cpp) ----
RpxInstancePtr RpxFormatBlock(ReportInstance* inst, ReportBlock* block);
void RpxResetAlternateLines(ReportInstance* inst, BOOL restore);
// Remembered values: 0 forget all, 1 new page, 2 group break.
void RpxResetFieldMemories(ReportInstance* inst, int kind);
// The widest text a band can take: the page width for page and report bands.
LONG RpxBandWidth(ReportInstance* inst, int level);

// ---- Page formatting (rpx_page_format.cpp) ----
void RpxFormatRowBlocks(ReportInstance* inst);
void RpxBeginPage(ReportInstance* inst);
void RpxFormatReportHeader(ReportInstance* inst);
void RpxCloseGroups(ReportInstance* inst);
void RpxFormatReportFooter(ReportInstance* inst);
BOOL RpxReportHeaderShows(ReportInstance* inst);
void RpxPageBandHeights(ReportInstance* inst);
void RpxDropPages(ReportInstance* inst);
BOOL RpxPageWaiting(ReportInstance* inst);
// Takes the next finished page off the queue; false when none.
BOOL RpxTakePage(ReportInstance* inst, RpxPage* out);

// ---- Drawing (rpx_draw.cpp) ----
// Device kind of a DC: 1 display, 2 raster printer, 4 character stream, -1 none.
int RpxDeviceKind(ReportInstance* inst, HDC dc);
void RpxDrawPage(ReportInstance* inst, HDC dc, int kind, const RpxPage& page);

// ---- Page procedures (rpx_run_control.cpp) ----
BOOL RpxFormatFirstPage(ReportInstance* inst, HDC ic, HDC dc, WORD formatOnly);
BOOL RpxFormatNextPage(ReportInstance* inst, HDC ic, HDC dc, WORD formatOnly);
BOOL RpxReportFinished(ReportInstance* inst);

// ---- CSV source (rpx_csv_source.cpp) ----
BOOL RpxOpenCsvSource(ReportInstance* inst);
void RpxCloseCsvSource(ReportInstance* inst);
