// Totals and group statistics of a run. Totals are the report's named summary items:
// each takes the current row's value of its expression and keeps a running result
// that resets at the start of the data, at a page break or at the break of its group.
// A total computed per group is accumulated ahead over all rows (the pre-fetch) into
// a list of (last row of the group, result) that the group's rows look up. Group
// statistics answer the built-in functions (Count, Sum, Average, ...) per number
// input for the whole report and for every break group.
//
// All arithmetic is on DbNumbers (exact decimals); nothing goes through binary
// floating point.
#include <cstring>

#include "platform/toolslib/toolslib.h"
#include "report/engine/model/rpx_run_memory.h"
#include "report/run/rpx_run_state.h"

namespace {

enum TotalFunction { kValue = 0, kAverage, kCount, kMaximum, kMinimum, kCountNull, kSum, kCountUnique };
// An entry is the 4-byte number of the group's last row followed by the result, which leaves 13
// bytes for the DbNumber.
constexpr DWORD kGroupEntry = 17;
constexpr DWORD kGroupStep = 100;

template <class F>
void ForEachTotal(ReportInstance* inst, F f) {
  for (WORD at = inst->firstTotal; at;) {
    auto* t = RpxRecord<RpxTotalPrefix>(inst, at, RPXK_TOTAL);
    if (!t) break;
    // The link is read before f runs, so the walk does not depend on what f does to the record.
    WORD next = LOWORD(t->next);
    f(t);
    at = next;
  }
}

bool Used(const RpxTotalPrefix* t) { return (t->flags & RPXTOTALF_USED) != 0; }
bool PerGroup(const RpxTotalPrefix* t) { return (t->flags & RPXTOTALF_PERGROUP) != 0; }
RpxValueList* Distinct(RpxTotalPrefix* t) { return static_cast<RpxValueList*>(t->distinct); }

// Counts start at 0 and the other functions at null, so a total that has taken no row reads as 0
// or as null accordingly.
void InitialResult(RpxTotalPrefix* t) {
  if (t->function == kCount || t->function == kCountNull || t->function == kCountUnique)
    ToolsNumFromLong(&t->current, 0);
  else
    ToolsNumSetNull(&t->current);
}

void ResetTotal(RpxTotalPrefix* t) {
  t->nullCount = 0;
  t->count = 0;
  if (t->function == kCountUnique) RpxClearValueList(Distinct(t));
  if (t->function == kAverage || t->function == kSum) ToolsNumSetNull(&t->sum);
  InitialResult(t);
}

bool Evaluate(ReportInstance* inst, RpxTotalPrefix* t, DbNumber* out) {
  // Evaluating into a local leaves the caller's number untouched when the expression fails.
  DbNumber v{};
  if (!XEVEVALUATEEXPRESSION(RpxExprContext(inst), RpxExpr(t->valueExpr), sizeof v, &v)) return false;
  *out = v;
  return true;
}

void Average(RpxTotalPrefix* t) {
  if (ToolsNumIsNull(&t->sum)) {
    ToolsNumSetNull(&t->current);
    return;
  }
  DbNumber n{};
  // Null rows do not count in the divisor: 10, null and 20 give a sum of 30 over 3 - 1 = 2 rows,
  // so 15. A sum that is not null implies at least one such row.
  ToolsNumFromLong(&n, static_cast<LONG>(t->count - t->nullCount));
  if (!ToolsNumDiv(&t->current, &t->sum, &n)) ToolsNumSetNull(&t->current);
}

// Steps 3-5 of taking a row: counts, running sum and the result.
void Accumulate(RpxTotalPrefix* t) {
  const DbNumber& v = t->rowValue;
  bool null = ToolsNumIsNull(&v);
  ++t->count;
  if (null) ++t->nullCount;
  if (t->function == kAverage || t->function == kSum) {
    // A null sum is replaced by the value instead of being added to, so leading nulls do not make
    // the whole sum null.
    if (t->count == 1 || ToolsNumIsNull(&t->sum)) {
      t->sum = v;
    } else if (!null) {
      DbNumber s{};
      if (ToolsNumAdd(&s, &t->sum, &v)) t->sum = s;
    }
  }
  switch (t->function) {
    case kValue: t->current = v; break;
    case kAverage: Average(t); break;
    case kCount: ToolsNumFromLong(&t->current, static_cast<LONG>(t->count)); break;
    case kMaximum:
      // A null result gives way to whatever value comes, while a null value never displaces a
      // number: null, 5, null, 3 ends with 5. The minimum works the same way.
      if (ToolsNumIsNull(&t->current) || (!null && ToolsNumCompare(&v, &t->current) > 0)) t->current = v;
      break;
    case kMinimum:
      if (ToolsNumIsNull(&t->current) || (!null && ToolsNumCompare(&v, &t->current) < 0)) t->current = v;
      break;
    case kCountNull: ToolsNumFromLong(&t->current, static_cast<LONG>(t->nullCount)); break;
    case kSum: t->current = t->sum; break;
    case kCountUnique:
      ToolsNumFromLong(&t->current, static_cast<LONG>(RpxAddUniqueValue(Distinct(t), &v)));
      break;
  }
}

void TakeRow(ReportInstance* inst, RpxTotalPrefix* t) {
  // Kept before the row is taken, so that RpxSaveTotalValues can put back the result as it stood
  // one row earlier.
  t->previous = t->current;
  if (!Evaluate(inst, t, &t->rowValue)) return;
  Accumulate(t);
}

// Entry 2 starts at byte 34, so entries are not aligned and are read and written with memcpy. The
// pointer goes stale when GrowGroupList moves the block, so it is fetched anew for each use.
BYTE* GroupEntry(RpxTotalPrefix* t, DWORD i) { return t->groupLocked + i * kGroupEntry; }

bool GrowGroupList(RpxTotalPrefix* t) {
  if (t->groupTable && t->groupEntries < t->groupCapacity) return true;
  DWORD capacity = t->groupCapacity + kGroupStep;
  HGLOBAL block;
  if (t->groupTable) {
    // The block is unlocked so that it may move while growing. If growing fails, the old block is
    // still valid and is locked again, which keeps the entries gathered so far readable.
    GlobalUnlock(t->groupTable);
    t->groupLocked = nullptr;
    block = GlobalReAlloc(t->groupTable, capacity * kGroupEntry, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!block) {
      t->groupLocked = static_cast<BYTE*>(GlobalLock(t->groupTable));
      return false;
    }
  } else {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, capacity * kGroupEntry);
    if (!block) return false;
  }
  t->groupTable = block;
  t->groupLocked = static_cast<BYTE*>(GlobalLock(block));
  t->groupCapacity = capacity;
  return t->groupLocked != nullptr;
}

// A group has one entry, rewritten at each of its rows, so it ends up with the group's last row
// and final result. Groups of rows 1-3 and 4-5 leave entries for rows 3 and 5. The very first row
// opens an entry even without a break.
void GroupTakeRow(ReportInstance* inst, RpxTotalPrefix* t, bool starts, DWORD row) {
  if (!GrowGroupList(t)) return;
  DbNumber v{};
  if (!Evaluate(inst, t, &v)) return;
  t->rowValue = v;
  if (starts || t->groupEntries == 0) {
    t->count = 0;
    t->nullCount = 0;
    ToolsNumSetNull(&t->sum);
    if (t->function == kCountUnique) RpxClearValueList(Distinct(t));
    InitialResult(t);
    Accumulate(t);
    ++t->groupEntries;
  } else {
    Accumulate(t);
  }
  BYTE* e = GroupEntry(t, t->groupEntries - 1);
  std::memcpy(e, &row, 4);
  std::memcpy(e + 4, &t->current, sizeof(DbNumber));
}

// ---- Statistics blocks ----
BYTE StatFlags(const RpxInputPrefix* in) {
  BYTE f = 0;
  if (in->usedMarks & RPXUSED_USED) f |= 0x01;
  if (in->usedMarks & RPXUSED_MAX) f |= 0x02;
  if (in->usedMarks & RPXUSED_MIN) f |= 0x04;
  if (in->usedMarks & RPXUSED_SUM) f |= 0x08;
  return f;
}

// The entries follow the input chain, so entry i belongs to cell i of a row and to the input whose
// RpxInputIndex is i + 1.
RpxStats NewStats(ReportInstance* inst) {
  RpxStats s;
  for (WORD at = inst->firstInput; at;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) break;
    RpxStatEntry e;
    e.flags = StatFlags(in);
    s.push_back(e);
    at = in->next;
  }
  return s;
}

const RpxValueCell* CellOf(const RpxRow* row, size_t i) {
  return row && i < row->cells.size() ? &row->cells[i] : nullptr;
}

const DbNumber* NumberOf(const RpxValueCell* c) { return reinterpret_cast<const DbNumber*>(c->value); }

void InitStats(RpxStats* s, const RpxRow* row) {
  for (size_t i = 0; i < s->size(); ++i) {
    RpxStatEntry& e = (*s)[i];
    BYTE flags = e.flags;
    e = RpxStatEntry{};
    e.flags = flags;
    // Rows are counted for each input, whatever its type or marks. RpxRunRowCount and
    // RpxTotalGroupValue rely on this when they take the row count from entry 0.
    e.rows = 1;
    const RpxValueCell* c = CellOf(row, i);
    if (!(flags & 0x01) || !c || c->type != RPXTYPE_NUMBER) continue;
    if (ToolsNumIsNull(NumberOf(c))) e.nulls = 1;
    if (flags & 0x02) e.maximum = *c;
    if (flags & 0x04) e.minimum = *c;
    if (flags & 0x08) std::memcpy(&e.sum, c->value, sizeof(DbNumber));
  }
}

void AddStats(RpxStats* s, const RpxRow* row) {
  for (size_t i = 0; i < s->size(); ++i) {
    RpxStatEntry& e = (*s)[i];
    ++e.rows;
    const RpxValueCell* c = CellOf(row, i);
    if (!(e.flags & 0x01) || !c || c->type != RPXTYPE_NUMBER) continue;
    const DbNumber* v = NumberOf(c);
    bool null = ToolsNumIsNull(v);
    if (null) ++e.nulls;
    if (e.flags & 0x02) {
      // The type is tested first because InitStats leaves the cell empty when the first row held
      // no number there; its bytes are then not a DbNumber to look at.
      if (e.maximum.type != RPXTYPE_NUMBER || ToolsNumIsNull(NumberOf(&e.maximum)) ||
          (!null && RpxCompareCells(c, &e.maximum) > 0))
        e.maximum = *c;
    }
    if (e.flags & 0x04) {
      if (e.minimum.type != RPXTYPE_NUMBER || ToolsNumIsNull(NumberOf(&e.minimum)) ||
          (!null && RpxCompareCells(c, &e.minimum) < 0))
        e.minimum = *c;
    }
    if (e.flags & 0x08) {
      if (ToolsNumIsNull(&e.sum)) {
        e.sum = *v;
      } else if (!null) {
        DbNumber sum{};
        if (ToolsNumAdd(&sum, &e.sum, v)) e.sum = sum;
      }
    }
  }
}

}  // namespace

BOOL RpxStartTotals(ReportInstance* inst) {
  RpxRun* run = inst->run;
  run->prefetchNeeded = false;
  ForEachTotal(inst, [&](RpxTotalPrefix* t) {
    if (!Used(t)) return;
    // One used total per group is enough to make RpxStartRun fetch all rows ahead.
    if (PerGroup(t)) run->prefetchNeeded = true;
    t->nullCount = 0;
    t->count = 0;
    if (t->function == kCountUnique && !t->distinct) t->distinct = RpxNewValueList();
    if (t->function == kAverage || t->function == kSum) ToolsNumSetNull(&t->sum);
    InitialResult(t);
    t->previous = t->current;
  });
  return run->prefetchNeeded;
}

void RpxResetTotals(ReportInstance* inst, int level) {
  if (level >= 0) RpxResetCrosstabs(inst, level);
  ForEachTotal(inst, [&](RpxTotalPrefix* t) {
    if (!Used(t) || PerGroup(t)) return;
    // Level 0 resets all running totals, -1 those of the page, and a group level its own and
    // deeper ones: level 2 resets totals of groups 2 and 3 but not of group 1. Totals per group
    // are left out because their lists are computed ahead.
    bool match = level == 0 || (level == -1 && t->resetLevel == -1) ||
                 (level >= 1 && t->resetLevel >= level && t->resetLevel <= RPXLEVEL_LASTGROUP);
    if (!match) return;
    ResetTotal(t);
    // The row that opens the new page belongs to the page's totals.
    if (level == -1 && t->valueExpr) TakeRow(inst, t);
  });
}

BOOL RpxTotalsTakeRow(ReportInstance* inst, BOOL onlyPageTotals) {
  if (!onlyPageTotals) RpxCrosstabsTakeRow(inst);
  ForEachTotal(inst, [&](RpxTotalPrefix* t) {
    if (!Used(t) || PerGroup(t) || !t->valueExpr) return;
    if (onlyPageTotals && t->resetLevel != -1) return;
    TakeRow(inst, t);
  });
  return TRUE;
}

BOOL RpxGroupTotalsTakeRow(ReportInstance* inst, BYTE breaks, DWORD rowNumber) {
  ForEachTotal(inst, [&](RpxTotalPrefix* t) {
    if (!Used(t) || !PerGroup(t) || !t->valueExpr) return;
    // Without a group to reset at, the total runs over all pre-fetched rows; it keeps its result
    // in current and builds no list.
    if (t->resetLevel <= 0) {
      DbNumber v{};
      if (!Evaluate(inst, t, &v)) return;
      t->rowValue = v;
      Accumulate(t);
      return;
    }
    // Bit k-1 stands for group k: with breaks 0x04 a total of group 3 shifts by 2, gets 1 and
    // starts a new entry.
    GroupTakeRow(inst, t, (breaks >> (t->resetLevel - 1)) & 1, rowNumber);
  });
  return TRUE;
}

BOOL RpxTotalGroupValue(ReportInstance* inst, RpxTotalPrefix* total, DbNumber* out) {
  ToolsNumSetNull(out);
  RpxRun* run = inst->run;
  if (!run || !total->groupLocked || !total->groupEntries) return FALSE;
  // During the pre-fetch the value of the group so far.
  if (run->rowCache && run->rowCache->running) {
    std::memcpy(out, GroupEntry(total, total->groupEntries - 1) + 4, sizeof(DbNumber));
    return TRUE;
  }
  // A report without inputs has no statistics entries, so the run's own row number serves instead.
  DWORD row = run->reportStats.empty() ? run->rowNumber : run->reportStats[0].rows;
  // Entries are in row order: the first whose last row is at least the current one.
  DWORD lo = 0, hi = total->groupEntries;
  // With last rows 3, 5 and 9 and current row 4, the middle entry 5 sets hi to 1, then entry 3
  // sets lo to 1, and entry 1 is the answer. A row beyond the last entry leaves the result null
  // and returns FALSE.
  while (lo < hi) {
    DWORD mid = (lo + hi) / 2;
    DWORD last;
    std::memcpy(&last, GroupEntry(total, mid), 4);
    if (last < row) lo = mid + 1;
    else hi = mid;
  }
  if (lo >= total->groupEntries) return FALSE;
  std::memcpy(out, GroupEntry(total, lo) + 4, sizeof(DbNumber));
  return TRUE;
}

void RpxSaveTotalValues(ReportInstance* inst, BOOL save) {
  ForEachTotal(inst, [&](RpxTotalPrefix* t) {
    if (!Used(t)) return;
    if (save) {
      // Between a save and its restore, expressions see the totals without the current row. There
      // is one saved value per total, so the calls must come in pairs: a second save would
      // overwrite the real result.
      t->saved = t->current;
      t->current = t->previous;
    } else {
      t->current = t->saved;
    }
  });
}

void RpxFreeTotalRunData(ReportInstance* inst) {
  ForEachTotal(inst, [&](RpxTotalPrefix* t) {
    if (t->distinct) RpxFreeValueList(Distinct(t));
    t->distinct = nullptr;
    if (t->groupTable) {
      GlobalUnlock(t->groupTable);
      GlobalFree(t->groupTable);
    }
    t->groupTable = nullptr;
    t->groupLocked = nullptr;
    t->groupCapacity = t->groupEntries = 0;
  });
}

void RpxStartGroupStats(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!inst->firstInput) return;
  run->reportStats = NewStats(inst);
  run->reportPrevious = run->reportStats;
  // Levels beyond the report's break groups stay not present, and the other statistics functions
  // skip them.
  for (int level = 1; level <= RPXLEVEL_LASTGROUP && level <= inst->breakGroups; ++level) {
    run->levels[level].current = NewStats(inst);
    run->levels[level].previous = run->levels[level].current;
    run->levels[level].present = true;
  }
}

void RpxEndGroupStats(ReportInstance* inst) {
  RpxRun* run = inst->run;
  run->reportStats.clear();
  run->reportPrevious.clear();
  for (RpxLevelStats& l : run->levels) l = RpxLevelStats{};
}

void RpxReportStatsFirstRow(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (run->reportStats.empty()) return;
  run->reportPrevious = run->reportStats;
  // Starting over from this row, instead of adding it, drops the figures of an earlier pass.
  InitStats(&run->reportStats, run->current.get());
}

void RpxReportStatsTakeRow(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (run->reportStats.empty()) return;
  run->reportPrevious = run->reportStats;
  AddStats(&run->reportStats, run->current.get());
}

void RpxUpdateGroupStats(ReportInstance* inst, int level, int kind) {
  RpxRun* run = inst->run;
  if (level >= 1 && level <= RPXLEVEL_LASTGROUP && kind == RPXBLOCK_HEADER) {
    RpxLevelStats& l = run->levels[level];
    if (!l.present) return;
    l.previous = l.current;
    InitStats(&l.current, run->current.get());
    l.started = true;
  } else if (level == 0) {
    for (int g = 1; g <= RPXLEVEL_LASTGROUP; ++g) {
      RpxLevelStats& l = run->levels[g];
      if (!l.present) continue;
      // The header already counted this row when it started the group. In a group of three rows
      // the header sets 1, the first detail is skipped and the next two bring the count to 3.
      if (l.started) {
        l.started = false;
      } else {
        l.previous = l.current;
        AddStats(&l.current, run->current.get());
      }
    }
  }
}

const RpxStats* RpxGetGroupStats(ReportInstance* inst, int level) {
  RpxRun* run = inst->run;
  if (!run) return nullptr;
  // Level 0 means the deepest break group: with 3 groups it becomes 3, and with none it becomes 9,
  // which falls through to the whole report.
  if (level == 0) level = inst->breakGroups >= 1 && inst->breakGroups <= RPX_MAXGROUPS ? inst->breakGroups : 9;
  bool previous = (run->flags & RPXRUN_PREVIOUSROW) != 0;
  const RpxStats* s;
  if (level >= 1 && level <= RPXLEVEL_LASTGROUP) {
    const RpxLevelStats& l = run->levels[level];
    if (!l.present) return nullptr;
    s = previous ? &l.previous : &l.current;
  } else {
    s = previous ? &run->reportPrevious : &run->reportStats;
  }
  return s->empty() ? nullptr : s;
}

BOOL RpxGetNumberStat(ReportInstance* inst, const RpxStats* stats, int index, int kind, DbNumber* out) {
  RpxRun* run = inst->run;
  // Page number and group counter need no statistics, so they are answered before the test for a
  // null pointer.
  if (kind == 7) {
    ToolsNumFromLong(out, inst->pageNumber);
    return TRUE;
  }
  if (kind == 9) {
    ToolsNumFromLong(out, run ? static_cast<LONG>(run->groupCounter) : 0);
    return TRUE;
  }
  if (!stats || index < 0 || static_cast<size_t>(index) >= stats->size()) return FALSE;
  const RpxStatEntry& e = (*stats)[index];
  switch (kind) {
    case 1:
    case 8:
      // With no values but nulls the average is 0 here, whereas a total's average is null.
      // Otherwise nulls leave the divisor: 4 rows, 1 null and a sum of 30 give 10.
      if (e.rows == 0 || e.rows == e.nulls) {
        ToolsNumFromLong(out, 0);
      } else if (ToolsNumIsNull(&e.sum)) {
        *out = e.sum;
      } else {
        DbNumber n{};
        ToolsNumFromLong(&n, static_cast<LONG>(e.rows - e.nulls));
        if (!ToolsNumDiv(out, &e.sum, &n)) ToolsNumSetNull(out);
      }
      return TRUE;
    case 2:
      ToolsNumFromLong(out, static_cast<LONG>(e.rows));
      return TRUE;
    case 5:
    case 10:
      if (e.maximum.type == RPXTYPE_NUMBER) std::memcpy(out, e.maximum.value, sizeof(DbNumber));
      else ToolsNumSetNull(out);
      return TRUE;
    case 6:
    case 11:
      if (e.minimum.type == RPXTYPE_NUMBER) std::memcpy(out, e.minimum.value, sizeof(DbNumber));
      else ToolsNumSetNull(out);
      return TRUE;
    case 12:
    case 13:
      *out = e.sum;
      return TRUE;
  }
  return FALSE;
}

BOOL RpxRunRowCount(ReportInstance* inst, int level, DWORD* rows) {
  *rows = 0;
  const RpxStats* s = RpxGetGroupStats(inst, level);
  if (!s) return FALSE;
  *rows = (*s)[0].rows;
  return TRUE;
}

BOOL RpxRunNumberStat(ReportInstance* inst, WORD inputId, int kind, DbNumber* out) {
  if (!inst->run) return FALSE;
  WORD index = RpxInputIndex(inst, inputId);
  if (!index) return FALSE;
  // Kinds 8 to 12 read the whole report; others use the level being formatted. RpxGetNumberStat
  // computes 1 and 8 alike, so the choice of statistics made here is what separates them.
  bool report = kind >= 8 && kind <= 12;
  const RpxStats* s = RpxGetGroupStats(inst, report ? 9 : RpxRunStatLevel(inst));
  return RpxGetNumberStat(inst, s, index - 1, kind, out);
}

// RpxFormatFirstPage sets the level to 10 at the start of a pass. RpxGetGroupStats treats 10 like
// 9, since both lie above the last group.
int RpxRunStatLevel(ReportInstance* inst) { return inst->run ? inst->run->statLevel : 9; }
