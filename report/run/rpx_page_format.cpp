// Page formatting: the blocks due for each row (group footers, group headers, the
// detail) are formatted and placed on the open page; new columns and pages open as
// the body fills, with the page footer and the next page header around each break.
// A block that does not fit is split between text lines, moved whole when it must be
// kept together, and formatted again after a move (so that a page number in it is
// the new page's). A page is complete once its page footer is placed; complete pages
// wait in order until the page procedures draw them.
//
// y is measured from the top of the page body (the paper less the margins), in
// thousandths of an inch.
#include <algorithm>

#include "platform/win/invariant.h"
#include "report/run/rpx_run_state.h"

namespace {

RpxInstancePtr PageHeaderInstance(ReportInstance* inst);
void OpenPageWithHeader(ReportInstance* inst, const RpxInstancePtr& bi);

struct Slice {
  enum Kind { kFits, kPageBreak, kColumnBreak } kind = kFits;
  LONG end = 0;
};

bool IsBand(const RpxBlockInstance& b) { return b.level <= RPXLEVEL_LASTGROUP; }
bool IsPageOrReport(int level) { return level == RPXLEVEL_REPORT || level == RPXLEVEL_PAGE; }

void NotifyBand(ReportInstance* inst, int level, int kind) {
  ReportBlock* b = RpxRunBlock(inst, level, kind);
  WORD id = b ? b->id : 0;
  WORD event = 0, kindArg = 0;
  if (level == RPXLEVEL_PAGE) {
    event = kind == RPXBLOCK_HEADER ? 16 : kind == RPXBLOCK_FOOTER ? 17 : 0;
  } else if (level == RPXLEVEL_REPORT) {
    event = kind == RPXBLOCK_HEADER ? 18 : kind == RPXBLOCK_FOOTER ? 19 : 0;
  } else if (level >= 1 && level <= RPXLEVEL_LASTGROUP) {
    if (level > inst->breakGroups) return;
    event = kind == RPXBLOCK_HEADER ? 20 : kind == RPXBLOCK_FOOTER ? 21 : 0;
    kindArg = static_cast<WORD>(level);
  } else if (level == 0 && kind == RPXBLOCK_DETAIL) {
    event = RPXN_DETAIL;
  }
  if (event) RpxNotifyClients(inst, id, event, kindArg, 0, 0);
}

// The block of a slot when it exists and its conditions let it show for this row.
ReportBlock* ShownBlock(ReportInstance* inst, int level, int kind) {
  ReportBlock* b = RpxRunBlock(inst, level, kind);
  if (!b) return nullptr;
  WORD id = b->id;
  RpxEvalConditions(inst, b);
  b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
  return b && !(b->flags & RPXBLOCKF_SUPPRESSED) ? b : nullptr;
}

LONG BandHeight(ReportInstance* inst, int level, int kind) {
  ReportBlock* b = RpxRunBlock(inst, level, kind);
  if (!b) return 0;
  LONG lines = 0;
  for (WORD at = b->firstLine; at;) {
    auto* line = RpxRecord<BlockLine>(inst, at, RPXK_LINE);
    if (!line) break;
    if (!(line->flags & RPXLINEF_SUPPRESSED)) lines += std::max<LONG>(line->height, line->minHeight);
    at = line->next;
  }
  return std::max<LONG>({lines, b->linesHeight, b->minHeight});
}

LONG ColumnTop(RpxRun* run) { return run->pageHeaderHeight + run->reportHeaderOnPage; }

void Add(RpxRun* run, const RpxInstancePtr& bi, LONG from, LONG to, LONG y) {
  run->open.items.push_back(RpxPlacement{bi, from, to, y, run->column});
}

bool NextColumn(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (run->column >= std::max<WORD>(1, inst->columns)) return false;
  ++run->column;
  run->y = ColumnTop(run);
  return true;
}

// The page footer for the open page: with the previous row when a block of the row
// after the page's last one moves to the next page.
RpxInstancePtr PageFooterInstance(ReportInstance* inst, bool usePrevious, int shift) {
  RpxRun* run = inst->run;
  NotifyBand(inst, RPXLEVEL_PAGE, RPXBLOCK_FOOTER);
  ReportBlock* b = ShownBlock(inst, RPXLEVEL_PAGE, RPXBLOCK_FOOTER);
  RpxInstancePtr bi;
  if (b) {
    bool previous = usePrevious && run->previous;
    WORD level = run->statLevel;
    if (previous) {
      RpxUsePreviousRow(inst);
      RpxSaveTotalValues(inst, TRUE);
    }
    run->statLevel = static_cast<WORD>(std::clamp<int>(level + shift, 0, 10));
    bi = RpxFormatBlock(inst, b);
    run->statLevel = level;
    if (previous) {
      RpxSaveTotalValues(inst, FALSE);
      RpxRestoreCurrentRow(inst);
    }
  } else {
    bi = std::make_shared<RpxBlockInstance>();
    bi->level = RPXLEVEL_PAGE;
    bi->kind = RPXBLOCK_FOOTER;
  }
  bi->role |= RPXROLE_PAGEFOOTER;
  return bi;
}

// The page footer closes the open page.
void ClosePage(ReportInstance* inst, const RpxInstancePtr& footer) {
  RpxRun* run = inst->run;
  Add(run, footer, 0, footer->height, run->bodyHeight - run->pageFooterHeight);
  run->open.number = inst->pageNumber;
  run->finished.push_back(std::move(run->open));
  run->open = RpxPage{};
  run->pageOpen = 0;
  run->last.reset();
}

void FormatPageFooter(ReportInstance* inst, bool usePrevious, int shift) {
  ClosePage(inst, PageFooterInstance(inst, usePrevious, shift));
}

void OpenPage(ReportInstance* inst) {
  RpxRun* run = inst->run;
  run->open = RpxPage{};
  run->open.number = inst->pageNumber;
  run->pageOpen = 1;
  run->y = 0;
  run->column = 1;
  run->reportHeaderOnPage = 0;
  run->bottom = run->bodyHeight - run->pageFooterHeight;
}

bool AtTopOfPage(RpxRun* run) { return run->column == 1 && run->y <= run->pageHeaderHeight; }
bool ColumnEmpty(RpxRun* run) { return run->y <= ColumnTop(run); }

// Whether the page footer of a break shows the previous row, and how its statistics
// level shifts, from the instance placed last and the one that moves.
void BreakKind(const RpxBlockInstance* before, const RpxBlockInstance* moving, bool* previous, int* shift) {
  *shift = 0;
  if (!before || !moving || IsPageOrReport(before->level) || IsPageOrReport(moving->level)) return;
  int l1 = before->level, k1 = before->kind, l2 = moving->level, k2 = moving->kind;
  *previous = (k1 == RPXBLOCK_HEADER && k2 == RPXBLOCK_HEADER && l1 >= l2) ||
              (k1 == RPXBLOCK_DETAIL && (k2 == RPXBLOCK_HEADER || k2 == RPXBLOCK_DETAIL)) ||
              (k1 == RPXBLOCK_FOOTER && (k2 != RPXBLOCK_FOOTER || l2 >= l1));
  if (l1 >= 1 && l1 <= RPXLEVEL_LASTGROUP && l2 >= 1 && l2 <= RPXLEVEL_LASTGROUP && k1 == k2) {
    if (k1 == RPXBLOCK_FOOTER && l2 < l1) *shift = 1;
    if (k1 != RPXBLOCK_FOOTER && l1 < l2) *shift = -1;
  }
}

void BreakPage(ReportInstance* inst, const RpxBlockInstance* moving, bool previousDefault) {
  RpxRun* run = inst->run;
  bool previous = previousDefault;
  int shift = 0;
  if (moving) BreakKind(run->last.get(), moving, &previous, &shift);
  FormatPageFooter(inst, previous, shift);
  ++inst->pageNumber;
  RpxBeginPage(inst);
}

// The part of an instance from `placed` that fits into `room` without cutting a
// text line, and whether a line of it asks for a new page or column first.
Slice ComputeSlice(ReportInstance* inst, const RpxBlockInstance& bi, LONG placed, LONG room) {
  RpxRun* run = inst->run;
  Slice s;
  LONG limit = placed + room;
  for (const RpxLineInstance& li : bi.lines) {
    if (!li.breakMode || li.y <= placed || li.y > limit || li.height == 0) continue;
    int mode = li.breakMode == 2 && !IsBand(bi) ? 1 : li.breakMode;
    bool empty = mode == 1 ? AtTopOfPage(run) && placed == 0 : ColumnEmpty(run) && placed == 0;
    if (empty) continue;
    s.kind = mode == 1 ? Slice::kPageBreak : Slice::kColumnBreak;
    limit = li.y;
    break;
  }
  if (bi.height <= limit) {
    s.end = bi.height;
    if (s.kind != Slice::kFits && s.end > limit) s.end = limit;
    return s;
  }
  // The lowest cut within the limit that no text line crosses.
  LONG best = placed;
  auto safe = [&](LONG cut) {
    for (const RpxFieldInstance& fi : bi.fields)
      for (const RpxColumnText& c : fi.columns)
        for (const RpxTextPiece& p : c.pieces)
          if (p.y < cut && cut < fi.PieceBottom(p)) return false;
    return true;
  };
  auto consider = [&](LONG cut) {
    if (cut > best && cut <= limit && safe(cut)) best = cut;
  };
  for (const RpxLineInstance& li : bi.lines) {
    consider(li.y);
    consider(li.y + li.height);
  }
  for (const RpxFieldInstance& fi : bi.fields)
    for (const RpxColumnText& c : fi.columns)
      for (const RpxTextPiece& p : c.pieces) consider(fi.PieceBottom(p));
  if (s.kind != Slice::kFits && best < limit && limit > placed && safe(limit)) best = limit;
  s.end = best;
  if (s.kind == Slice::kFits) s.kind = Slice::kPageBreak;  // the rest goes on after a break
  return s;
}

// The smallest step beyond `placed`: what a page that can hold nothing else gets.
LONG ForcedEnd(const RpxBlockInstance& bi, LONG placed, LONG room) {
  LONG next = bi.height;
  for (const RpxLineInstance& li : bi.lines)
    if (li.y + li.height > placed) next = std::min(next, li.y + li.height);
  for (const RpxFieldInstance& fi : bi.fields)
    for (const RpxColumnText& c : fi.columns)
      for (const RpxTextPiece& p : c.pieces)
        if (fi.PieceBottom(p) > placed) next = std::min(next, fi.PieceBottom(p));
  return std::max(next, placed + std::max<LONG>(room, 1));
}

RpxInstancePtr Reformat(ReportInstance* inst, const RpxInstancePtr& bi) {
  ReportBlock* b = RpxRecord<ReportBlock>(inst, bi->blockId, RPXK_BLOCK);
  if (!b) return bi;
  RpxRun* run = inst->run;
  BYTE role = bi->role;
  run->flags |= RPXRUN_REFORMAT;
  RpxInstancePtr again = RpxFormatBlock(inst, b);
  run->flags &= static_cast<BYTE>(~RPXRUN_REFORMAT);
  again->role = role;
  return again;
}

void Place(ReportInstance* inst, RpxInstancePtr bi) {
  RpxRun* run = inst->run;
  if (!bi || !bi->blockId) return;
  bool band = IsBand(*bi);
  if (bi->height == 0) {
    if ((bi->role & RPXROLE_LOSTBREAK) && !AtTopOfPage(run)) BreakPage(inst, bi.get(), false);
    run->last = bi;
    return;
  }
  if ((bi->role & RPXROLE_REPORTFOOTER) && run->column > 1) BreakPage(inst, nullptr, false);
  WORD keep = bi->keepMode;
  if (keep == 2 && inst->columns <= 1) keep = 1;
  if (keep == 1) {
    LONG rest = run->bottom - run->y;
    bool fits = band ? RpxFitsInPage(inst, bi->height, run->y, run->bottom, run->column) : bi->height <= rest;
    if (!fits && !AtTopOfPage(run)) {
      BreakPage(inst, bi.get(), false);
      bi = Reformat(inst, bi);
    }
  } else if (keep == 2) {
    if (bi->height > run->bottom - run->y && !ColumnEmpty(run)) {
      if (!NextColumn(inst)) {
        BreakPage(inst, bi.get(), false);
        bi = Reformat(inst, bi);
      }
    }
  }
  LONG placed = 0;
  for (int guard = 0; placed < bi->height && guard < 100000; ++guard) {
    ORVEK_INVARIANT(run->pageOpen, "a block is placed on an open page");
    LONG room = run->bottom - run->y;
    Slice s = ComputeSlice(inst, *bi, placed, std::max<LONG>(room, 0));
    if (s.end <= placed) {
      // Nothing of the rest fits here.
      if (AtTopOfPage(run) && s.kind != Slice::kColumnBreak) {
        s.end = std::min(bi->height, ForcedEnd(*bi, placed, room));
      } else if (s.kind == Slice::kColumnBreak || (band && inst->columns > 1)) {
        if (NextColumn(inst)) continue;
        BreakPage(inst, placed == 0 ? bi.get() : nullptr, placed != 0);
        if (placed == 0) bi = Reformat(inst, bi);
        continue;
      } else {
        BreakPage(inst, placed == 0 ? bi.get() : nullptr, placed != 0);
        if (placed == 0) bi = Reformat(inst, bi);
        continue;
      }
    }
    Add(run, bi, placed, s.end, run->y);
    run->y += s.end - placed;
    placed = s.end;
    if (bi->role & RPXROLE_REPORTHEADER) run->reportHeaderOnPage = run->y - run->pageHeaderHeight;
    if (placed >= bi->height) break;
    // Partly placed: the rest goes on in the next column or after a page break.
    if (s.kind == Slice::kColumnBreak || (band && inst->columns > 1)) {
      if (NextColumn(inst)) continue;
    }
    BreakPage(inst, nullptr, true);
  }
  run->last = bi;
  // A page filled to its bottom breaks when the next block comes, so that the data's
  // last page is never followed by one that holds nothing but the page bands.
}

// The kept group so far goes on the page: after a break to the page footer and
// header formatted when the group began, or in the next column.
void EndKeepGroup(ReportInstance* inst, bool withBreak) {
  RpxRun* run = inst->run;
  run->keepActive = false;
  std::vector<RpxInstancePtr> kept = std::move(run->kept);
  run->kept.clear();
  if (withBreak) {
    if (!(run->keepMode == 2 && NextColumn(inst))) {
      ClosePage(inst, run->keepFooter);
      ++inst->pageNumber;
      if (inst->pageNumber > 1) RpxResetFieldMemories(inst, 1);
      OpenPageWithHeader(inst, run->keepHeader);
    }
  }
  run->keepFooter.reset();
  run->keepHeader.reset();
  for (const RpxInstancePtr& k : kept) Place(inst, k);
}

bool FitsKept(ReportInstance* inst, LONG height) {
  RpxRun* run = inst->run;
  if (run->keepMode == 2) return height <= run->bottom - run->y;
  return RpxFitsInPage(inst, height, run->y, run->bottom, run->column) != 0;
}

void PlaceFormatted(ReportInstance* inst, ReportBlock* b, BYTE role) {
  RpxRun* run = inst->run;
  RpxInstancePtr bi = RpxFormatBlock(inst, b);
  if (!bi) return;
  bi->role |= role;
  if (run->keepActive) {
    run->kept.push_back(bi);
    run->keepHeight += bi->height;
    // The group's own footer belongs to what is kept together.
    if (!FitsKept(inst, run->keepHeight))
      EndKeepGroup(inst, true);
    else if (bi->kind == RPXBLOCK_FOOTER && bi->level == run->keepLevel)
      EndKeepGroup(inst, false);
    return;
  }
  GroupLevel* g = (role & RPXROLE_GROUPHEADER) ? RpxRunLevel(inst, bi->level) : nullptr;
  WORD mode = g ? g->breakMode : 0;
  if (mode == 2 && inst->columns <= 1) mode = 1;
  bool top = mode == 1 ? AtTopOfPage(run) : ColumnEmpty(run);
  if (mode == 1 || mode == 2) {
    if (!top) {
      run->keepMode = mode;
      if (FitsKept(inst, bi->height)) {
        // The group stays together when it fits: formatted ahead are the page footer
        // (with the row before the group) and the next page's header.
        run->keepActive = true;
        run->keepLevel = bi->level;
        run->keepHeight = bi->height;
        run->kept = {bi};
        run->keepFooter = PageFooterInstance(inst, true, 0);
        ++inst->pageNumber;
        run->keepHeader = PageHeaderInstance(inst);
        --inst->pageNumber;
        return;
      }
      if (!(mode == 2 && NextColumn(inst))) {
        BreakPage(inst, bi.get(), false);
        bi = Reformat(inst, bi);
      }
    }
  }
  Place(inst, bi);
}

// Whatever a kept group holds when the data ends goes on the page.
void FlushKeepGroup(ReportInstance* inst) {
  if (inst->run->keepActive) EndKeepGroup(inst, !FitsKept(inst, inst->run->keepHeight));
}

}  // namespace

void RpxPageBandHeights(ReportInstance* inst) {
  RpxRun* run = inst->run;
  run->pageHeaderHeight = BandHeight(inst, RPXLEVEL_PAGE, RPXBLOCK_HEADER);
  run->pageFooterHeight = BandHeight(inst, RPXLEVEL_PAGE, RPXBLOCK_FOOTER);
}

BOOL RpxReportHeaderShows(ReportInstance* inst) {
  ReportBlock* b = RpxRunBlock(inst, RPXLEVEL_REPORT, RPXBLOCK_HEADER);
  if (!b || !b->firstLine) return FALSE;
  return ShownBlock(inst, RPXLEVEL_REPORT, RPXBLOCK_HEADER) != nullptr;
}

namespace {

RpxInstancePtr PageHeaderInstance(ReportInstance* inst) {
  NotifyBand(inst, RPXLEVEL_PAGE, RPXBLOCK_HEADER);
  ReportBlock* b = ShownBlock(inst, RPXLEVEL_PAGE, RPXBLOCK_HEADER);
  RpxInstancePtr bi;
  if (b) {
    bi = RpxFormatBlock(inst, b);
  } else {
    bi = std::make_shared<RpxBlockInstance>();
    bi->level = RPXLEVEL_PAGE;
  }
  bi->role |= RPXROLE_PAGEHEADER;
  return bi;
}

void OpenPageWithHeader(ReportInstance* inst, const RpxInstancePtr& bi) {
  RpxRun* run = inst->run;
  RpxPageBandHeights(inst);
  OpenPage(inst);
  // A suppressed page header gives the body the top of the page.
  if (!bi->blockId) run->pageHeaderHeight = 0;
  Add(run, bi, 0, bi->height, 0);
  run->y = bi->blockId ? std::max(bi->height, run->pageHeaderHeight) : 0;
  run->pageHeaderHeight = run->y;
  run->last = bi;
}

}  // namespace

void RpxBeginPage(ReportInstance* inst) {
  if (inst->pageNumber > 1) {
    RpxResetTotals(inst, -1);
    RpxResetFieldMemories(inst, 1);
  }
  OpenPageWithHeader(inst, PageHeaderInstance(inst));
}

void RpxFormatReportHeader(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!RpxReportHeaderShows(inst)) {
    run->reportHeaderOnPage = 0;
    return;
  }
  NotifyBand(inst, RPXLEVEL_REPORT, RPXBLOCK_HEADER);
  ReportBlock* b = ShownBlock(inst, RPXLEVEL_REPORT, RPXBLOCK_HEADER);
  if (!b) return;
  RpxInstancePtr bi = RpxFormatBlock(inst, b);
  bi->role |= RPXROLE_REPORTHEADER;
  if (!(inst->options & RPXO_PAGEHEADERFIRST)) {
    // Page 1 starts with the report header: no page header above it.
    RpxPageBandHeights(inst);
    OpenPage(inst);
    run->pageHeaderHeight = 0;
  }
  Place(inst, bi);
}

void RpxFormatRowBlocks(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (run->phase == 2) {
    for (int level = run->footerLevel; level >= run->breakLevel && level >= 1; --level) {
      run->footerLevel = static_cast<WORD>(level);
      NotifyBand(inst, level, RPXBLOCK_FOOTER);
      if (ReportBlock* b = ShownBlock(inst, level, RPXBLOCK_FOOTER)) PlaceFormatted(inst, b, 0);
      run->flags &= static_cast<BYTE>(~RPXRUN_DETAILPLACED);
    }
    ++run->groupCounter;
    if (RpxAdvanceLookAhead(inst)) {
      run->phase = 0;
      RpxReportStatsTakeRow(inst);
      RpxResetTotals(inst, run->breakLevel);
      RpxTotalsTakeRow(inst, FALSE);
    }
  }
  if (run->phase == 0) {
    for (int level = std::max<int>(1, run->breakLevel); level <= RPXLEVEL_LASTGROUP; ++level) {
      run->breakLevel = static_cast<WORD>(level);
      NotifyBand(inst, level, RPXBLOCK_HEADER);
      if (ReportBlock* b = ShownBlock(inst, level, RPXBLOCK_HEADER)) PlaceFormatted(inst, b, RPXROLE_GROUPHEADER);
      run->flags &= static_cast<BYTE>(~RPXRUN_DETAILPLACED);
    }
  }
  run->breakLevel = 0;
  run->phase = 1;
  NotifyBand(inst, 0, RPXBLOCK_DETAIL);
  if (ReportBlock* b = ShownBlock(inst, 0, RPXBLOCK_DETAIL)) {
    BYTE role = RPXROLE_DETAIL | ((run->flags & RPXRUN_DETAILPLACED) ? RPXROLE_AFTERDETAIL : 0);
    PlaceFormatted(inst, b, role);
  }
  run->flags |= RPXRUN_DETAILPLACED;
}

void RpxCloseGroups(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (run->flags & RPXRUN_GROUPSCLOSED) return;
  run->flags |= RPXRUN_GROUPSCLOSED;
  // Groups are open only once a row was taken.
  if (run->groupCounter > 0 || !inst->firstInput) {
    for (int level = 8; level >= 1; --level) {
      if (!RpxRunBlock(inst, level, RPXBLOCK_FOOTER)) continue;
      NotifyBand(inst, level, RPXBLOCK_FOOTER);
      if (ReportBlock* b = ShownBlock(inst, level, RPXBLOCK_FOOTER)) PlaceFormatted(inst, b, 0);
    }
  }
  RpxFormatReportFooter(inst);
}

void RpxFormatReportFooter(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (run->flags & RPXRUN_FOOTERDONE) return;
  FlushKeepGroup(inst);
  run->flags |= RPXRUN_FOOTERDONE;
  NotifyBand(inst, RPXLEVEL_REPORT, RPXBLOCK_FOOTER);
  if (ReportBlock* b = ShownBlock(inst, RPXLEVEL_REPORT, RPXBLOCK_FOOTER)) {
    if (b->firstLine || b->firstGraphic || b->firstPicture || b->linesHeight || b->minHeight)
      PlaceFormatted(inst, b, RPXROLE_REPORTFOOTER);
  }
  if (!run->pageOpen) {
    ++inst->pageNumber;
    RpxBeginPage(inst);
  }
  FormatPageFooter(inst, false, 0);
}

BOOL RpxPageWaiting(ReportInstance* inst) { return inst->run && !inst->run->finished.empty(); }

BOOL RpxTakePage(ReportInstance* inst, RpxPage* out) {
  RpxRun* run = inst->run;
  if (!run || run->finished.empty()) return FALSE;
  *out = std::move(run->finished.front());
  run->finished.pop_front();
  return TRUE;
}

void RpxDropPages(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run) return;
  run->finished.clear();
  run->open = RpxPage{};
  run->pageOpen = 0;
  run->last.reset();
}
