// Rows of a run: the record and field callbacks of the registered fetch slots fill
// the value cells of a new row, the row is taken as current or held back as the
// look-ahead row when it opens a new group, and the typed compare of two cells
// decides group breaks. With a total computed per group, every row is read ahead
// into the row cache and the cache serves all passes through its own callbacks.
#include <cstring>

#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"
#include "report/run/rpx_run_state.h"

namespace {

// Walks the chain of input records from `firstInput` until a link of 0 or a record that can't be
// resolved. `f` gets each record with its position counted from 1; the cell of an input sits at
// that position minus 1.
template <class F>
void ForEachInput(ReportInstance* inst, F f) {
  WORD index = 0;
  for (WORD at = inst->firstInput; at;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) break;
    // The link is read before `f` runs, so the walk doesn't touch the record after a callback that
    // may have changed the model.
    WORD next = in->next;
    f(in, ++index);
    at = next;
  }
}

WORD InputCount(ReportInstance* inst) {
  WORD n = 0;
  ForEachInput(inst, [&](RpxInputPrefix*, WORD) { ++n; });
  return n;
}

// A string cell keeps its global memory handle packed into the first two bytes of the value.
HGLOBAL CellText(const RpxValueCell& c) {
  WORD h;
  std::memcpy(&h, c.value, 2);
  return WordToHandle<HGLOBAL>(h);
}
void SetCellText(RpxValueCell* c, HGLOBAL h) {
  WORD w = HandleToWord(h);
  std::memcpy(c->value, &w, 2);
}
DWORD CellObject(const RpxValueCell& c) {
  DWORD o;
  std::memcpy(&o, c.value, 4);
  return o;
}

bool HasRecordSource(ReportInstance* inst) { return inst->fetch.record1 || inst->fetch.record5; }

// `record1` wins when both slots are set, and only `record5` receives the report's long value. A
// result of 0 means there is no row.
LONG CallRecord(ReportInstance* inst, int mode) {
  const FetchRegistration& f = inst->fetch;
  if (f.record1) return f.record1(inst->engineWindow, inst->reportId, static_cast<WORD>(mode), 0);
  if (f.record5) return f.record5(inst->engineWindow, inst->reportId, static_cast<WORD>(mode), inst->reportLong);
  return 0;
}

// The field mode selects both the slot and what it is told: mode 3 adds the input's own long, mode
// 4 the report's as well. An empty slot or another mode yields 0, which FetchFields takes as a
// refusal.
LONG CallField(ReportInstance* inst, RpxInputPrefix* in, RpxValueCell* cell, WORD index) {
  const FetchRegistration& f = inst->fetch;
  HWND w = inst->engineWindow;
  switch (f.fieldMode) {
    case 0:
      return f.field0 ? f.field0(w, inst->reportId, in->id, cell, index, 0, 0) : 0;
    case 2:
      return f.field2 ? f.field2(w, inst->reportId, in->id, cell, index, 0, 0) : 0;
    case 3:
      return f.field3 ? f.field3(w, inst->reportId, in->id, cell, index, in->clientLong, 0) : 0;
    case 4:
      return f.field4 ? f.field4(w, inst->reportId, in->id, cell, index, in->clientLong, inst->reportLong) : 0;
  }
  return 0;
}

bool HasFieldSource(ReportInstance* inst) {
  const FetchRegistration& f = inst->fetch;
  switch (f.fieldMode) {
    case 0: return f.field0 != nullptr;
    case 2: return f.field2 != nullptr;
    case 3: return f.field3 != nullptr;
    case 4: return f.field4 != nullptr;
  }
  return false;
}

// Fills a new row with the field callbacks; null when a callback refuses (the row's
// values are freed with it).
RpxRowPtr FetchFields(ReportInstance* inst) {
  RpxRowPtr row(new RpxRow);
  // Unused inputs get a cell too, so cell positions match the input positions that group keys and
  // the cache rely on.
  WORD n = InputCount(inst);
  row->cells.assign(n, RpxValueCell{});
  // In mode 0 the callbacks write into a scratch row, and the values are handed over only after
  // every field succeeded.
  bool scratchMode = inst->fetch.fieldMode == 0;
  bool preallocate = !scratchMode && (inst->options & RPXO_REPORTLONG);
  row->preallocated = preallocate;
  RpxRowPtr scratch;
  if (scratchMode) {
    scratch.reset(new RpxRow);
    scratch->cells.assign(n, RpxValueCell{});
  }
  bool ok = true;
  ForEachInput(inst, [&](RpxInputPrefix* in, WORD index) {
    // After one refusal the walk goes on but asks no further callback.
    if (!ok || !(in->usedMarks & RPXUSED_USED)) return;
    RpxValueCell* cell = scratchMode ? &scratch->cells[index - 1] : &row->cells[index - 1];
    cell->type = in->type;
    if (preallocate && in->type == RPXTYPE_STRING) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
      if (!block) {
        ok = false;
        return;
      }
      SetCellText(cell, block);
    }
    // The type is copied before the call and written back after it, whatever the callback stored
    // there: RpxFreeRow decides by type whether the value is a handle, an object or plain bytes.
    WORD type = in->type;
    LONG r = CallField(inst, in, cell, index);
    // Re-read the cell: the callback may have reached the model.
    cell = scratchMode ? &scratch->cells[index - 1] : &row->cells[index - 1];
    cell->type = type;
    if (!r) ok = false;
  });
  if (!ok) return nullptr;
  if (scratchMode) {
    for (WORD i = 0; i < n; ++i) {
      RpxValueCell& s = scratch->cells[i];
      RpxValueCell& d = row->cells[i];
      d.type = s.type;
      if (s.type == RPXTYPE_DATE || s.type == RPXTYPE_NUMBER) {
        std::memcpy(d.value, s.value, 13);
      } else if (s.type == RPXTYPE_STRING) {
        // The handle moves instead of being copied. Both rows free their strings, so leaving it in
        // the scratch row would free the block twice.
        std::memcpy(d.value, s.value, 2);
        std::memset(s.value, 0, 2);  // now the new row's
      }
      // Objects are not handed over in this mode: the scratch row deletes them.
    }
  }
  return row;
}

// The move assignment releases the row that was in the slot, along with its strings and objects.
void ReplaceRow(RpxRowPtr* slot, RpxRowPtr row) { *slot = std::move(row); }

// Places a fetched row in one of three ways: as the first row of the run, as the next row of the
// same group, or held back in `lookAhead` because a group key changed.
void TakeRow(ReportInstance* inst, RpxRowPtr row) {
  RpxRun* run = inst->run;
  // Counted before the break test, so a held-back row already has its number; RpxAdvanceLookAhead
  // doesn't count it again.
  ++run->rowNumber;
  if (inst->pageNumber == 1 && run->groupCounter == 0) {
    run->breakLevel = 1;
    run->phase = 0;
    run->groupCounter = 1;
    ReplaceRow(&run->previous, std::move(run->current));
    // The row becomes current before the statistics and totals calls, which are given only the
    // instance.
    run->current = std::move(row);
    run->lookAhead.reset();
    RpxReportStatsFirstRow(inst);
    RpxResetTotals(inst, 0);
    RpxTotalsTakeRow(inst, FALSE);
    return;
  }
  if (run->current) {
    // Levels are tested from 1 upwards and the first difference wins: if the keys of levels 2 and
    // 4 both change, `breakLevel` is 2. Levels without a header block or a usable key are passed
    // over.
    for (int level = 1; level <= RPXLEVEL_LASTGROUP; ++level) {
      if (!RpxRunBlock(inst, level, RPXBLOCK_HEADER)) continue;
      GroupLevel* g = RpxRunLevel(inst, level);
      WORD key = g ? g->keyIndex : 0;
      if (!key || key > row->cells.size() || key > run->current->cells.size()) continue;
      if (RpxCompareCells(&row->cells[key - 1], &run->current->cells[key - 1]) != 0) {
        run->breakLevel = static_cast<WORD>(level);
        run->phase = 2;
        run->footerLevel = 8;
        // `current` stays the last row of the closing group while the new row waits. The totals
        // don't take the waiting row here, so it can't leak into the old group's sums.
        run->lookAhead = std::move(row);
        RpxResetFieldMemories(inst, 2);
        return;
      }
    }
  }
  ReplaceRow(&run->previous, std::move(run->current));
  run->current = std::move(row);
  run->lookAhead.reset();
  RpxReportStatsTakeRow(inst);
  RpxTotalsTakeRow(inst, FALSE);
}

// No row at all: totals and crosstabs start and take the empty values once.
void EmptyData(ReportInstance* inst, int mode) {
  inst->run->endOfData = 1;
  if (mode == 1) {
    RpxResetTotals(inst, 0);
    RpxTotalsTakeRow(inst, FALSE);
  }
}

// The typed compare of two cells whose texts (strings) are `ta` and `tb` (null: NULL):
// -1, 0 or 1. Different types and objects never compare equal, so a group keyed on an
// object breaks at every row, in the run and in the pre-fetch alike.
int CompareCellValues(const RpxValueCell& a, const RpxValueCell& b, const char* ta, const char* tb) {
  if (a.type != b.type) return -1;
  switch (a.type) {
    case RPXTYPE_DATE:
      // The first differing byte decides: 5 against 7 in `value[0]` gives -1 whatever follows.
      if (a.value[0] != b.value[0]) return a.value[0] > b.value[0] ? 1 : -1;
      for (int i = 1; i < 13; ++i)
        if (a.value[i] != b.value[i]) return a.value[i] > b.value[i] ? 1 : -1;
      return 0;
    case RPXTYPE_NUMBER: {
      auto* x = reinterpret_cast<const DbNumber*>(a.value);
      auto* y = reinterpret_cast<const DbNumber*>(b.value);
      bool nx = ToolsNumIsNull(x), ny = ToolsNumIsNull(y);
      // NULL sorts before every number and equals another NULL, so neighbouring rows with NULL
      // keys stay in one group.
      if (nx || ny) return nx && ny ? 0 : nx ? -1 : 1;
      int c = ToolsNumCompare(x, y);
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case RPXTYPE_STRING: {
      if (!ta || !tb) return !ta && !tb ? 0 : !ta ? -1 : 1;
      // lstrcmp compares by the user's locale rather than byte by byte, so the locale has a say in
      // where text groups break.
      int c = lstrcmp(ta, tb);
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
  }
  return -1;
}

RpxRowCache* Cache(ReportInstance* inst) { return inst->run ? inst->run->rowCache.get() : nullptr; }

// Stands in for the record callback once the rows are cached. Mode 1 goes to row 1, mode 2 one
// further, stopping one past the end: with 3 rows `at` runs 1, 2, 3, 4, and at 4 the result is 0
// however often it is called.
LONG CALLBACK RpxCacheRecordProc(HWND engine, WORD, WORD mode, DWORD) {
  ReportInstance* inst = RpxInstanceOf(engine);
  RpxRowCache* c = inst ? Cache(inst) : nullptr;
  if (!c) return 0;
  if (mode == 1) c->at = 1;
  else if (mode == 2 && c->at <= c->rows.size()) ++c->at;
  return c->at >= 1 && c->at <= c->rows.size();
}

// Gives the caller values it owns: strings in a new memory block, objects as clones. The cache
// stays intact for the next pass. The cell's type isn't written here; FetchFields sets it from the
// input.
LONG CALLBACK RpxCacheFieldProc(HWND engine, WORD, WORD, LPVOID cellOut, WORD index, DWORD, DWORD) {
  ReportInstance* inst = RpxInstanceOf(engine);
  RpxRowCache* c = inst ? Cache(inst) : nullptr;
  if (!c || c->at < 1 || c->at > c->rows.size() || index < 1) return 0;
  const RpxCachedRow& row = c->rows[c->at - 1];
  if (index > row.cells.size()) return 0;
  auto* cell = static_cast<RpxValueCell*>(cellOut);
  const RpxValueCell& from = row.cells[index - 1];
  switch (from.type) {
    case RPXTYPE_DATE:
    case RPXTYPE_NUMBER:
      std::memcpy(cell->value, from.value, 13);
      break;
    case RPXTYPE_STRING: {
      // `isText` separates NULL from an empty text: NULL becomes a zero handle, an empty text a
      // block holding just the terminator.
      if (!row.isText[index - 1]) {
        SetCellText(cell, nullptr);
        break;
      }
      const std::string& t = row.texts[index - 1];
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, t.size() + 1);
      char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
      if (!p) {
        if (h) GlobalFree(h);
        return 0;
      }
      std::memcpy(p, t.c_str(), t.size() + 1);
      GlobalUnlock(h);
      SetCellText(cell, h);
      break;
    }
    case RPXTYPE_OBJECT: {
      // Every pass gets its own copy: row buffers delete their objects.
      DWORD o = CellObject(from);
      DWORD copy = o ? OBXMCLONEOBJECT(o) : 0;
      std::memcpy(cell->value, &copy, 4);
      break;
    }
  }
  return 1;
}

}  // namespace

// Frees by cell type and clears each value afterwards, so a second call on the same row finds
// nothing left to free.
void RpxFreeRow(RpxRow* row) {
  if (!row) return;
  for (RpxValueCell& c : row->cells) {
    if (c.type == RPXTYPE_STRING) {
      if (HGLOBAL h = CellText(c)) GlobalFree(h);
      SetCellText(&c, nullptr);
    } else if (c.type == RPXTYPE_OBJECT) {
      if (DWORD o = CellObject(c)) OBXMDELETEOBJECT(o);
      std::memset(c.value, 0, 4);
    }
  }
}

void RpxRowDeleter::operator()(RpxRow* row) const {
  RpxFreeRow(row);
  delete row;
}

// Returns the position counted from 1, or 0 when no input has the id. The walk doesn't stop at a
// match, so with duplicate ids the last one counts.
WORD RpxInputIndex(ReportInstance* inst, WORD inputId) {
  WORD found = 0;
  ForEachInput(inst, [&](RpxInputPrefix* in, WORD index) {
    if (in->id == inputId) found = index;
  });
  return found;
}

// Only a pair of strings needs its memory locked; other pairs, mixed types included, are decided
// without texts.
int RpxCompareCells(const RpxValueCell* a, const RpxValueCell* b) {
  if (a->type != RPXTYPE_STRING || b->type != RPXTYPE_STRING) return CompareCellValues(*a, *b, nullptr, nullptr);
  HGLOBAL ha = CellText(*a), hb = CellText(*b);
  auto* pa = ha ? static_cast<const char*>(GlobalLock(ha)) : nullptr;
  auto* pb = hb ? static_cast<const char*>(GlobalLock(hb)) : nullptr;
  // A text that cannot be locked compares equal.
  int c = (ha && !pa) || (hb && !pb) ? 0 : CompareCellValues(*a, *b, pa, pb);
  if (pa) GlobalUnlock(ha);
  if (pb) GlobalUnlock(hb);
  return c;
}

// Mode 1 starts the data, mode 2 continues it. TRUE also covers a row that was held back, so the
// result alone doesn't tell that `current` has changed.
BOOL RpxFetchRow(ReportInstance* inst, int mode) {
  RpxRun* run = inst->run;
  if (!run || run->endOfData) return FALSE;
  if (!HasRecordSource(inst) || (mode != 1 && mode != 2)) {
    // Passing 0 ends the data without touching the totals, unlike the endings below that pass the
    // mode on.
    EmptyData(inst, 0);
    run->endOfData = 1;
    return FALSE;
  }
  if (inst->firstInput == 0) {
    EmptyData(inst, mode);
    return FALSE;
  }
  if (mode == 1) {
    // A zero group counter is what lets TakeRow treat the coming row as the first one on page 1.
    run->groupCounter = 0;
    run->rowNumber = 0;
  }
  if (!CallRecord(inst, mode)) {
    EmptyData(inst, mode);
    return FALSE;
  }
  RpxRowPtr row = FetchFields(inst);
  if (!row) {
    // The data ends here: the groups close with the rows taken so far.
    EmptyData(inst, mode == 1 && run->groupCounter == 0 ? 1 : 0);
    return FALSE;
  }
  TakeRow(inst, std::move(row));
  return TRUE;
}

// Makes the held-back row current and the old one previous. Totals and statistics are not updated
// here.
BOOL RpxAdvanceLookAhead(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run || !run->lookAhead) return FALSE;
  ReplaceRow(&run->previous, std::move(run->current));
  run->current = std::move(run->lookAhead);
  return TRUE;
}

// Swaps the previous row in as current and parks the real one in `saved`. RpxRestoreCurrentRow
// must undo it; the flag records that the swap is active.
void RpxUsePreviousRow(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run || !run->previous || run->saved) return;
  run->saved = std::move(run->current);
  run->current = std::move(run->previous);
  run->flags |= RPXRUN_PREVIOUSROW;
}

void RpxRestoreCurrentRow(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run || !(run->flags & RPXRUN_PREVIOUSROW)) return;
  run->previous = std::move(run->current);
  run->current = std::move(run->saved);
  run->flags &= static_cast<BYTE>(~RPXRUN_PREVIOUSROW);
}

void RpxFreeRows(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run) return;
  // Undoing the swap first also clears its flag. Left set, a later restore would move the empty
  // `saved` over a new current row.
  RpxRestoreCurrentRow(inst);
  run->previous.reset();
  run->current.reset();
  run->lookAhead.reset();
  run->saved.reset();
}

// Reads all rows through the registered callbacks, marks the group breaks of each, feeds the group
// totals, and finally puts the cache's own callbacks into the fetch slots. On FALSE the slots are
// left as they were.
BOOL RpxPrefetchRows(ReportInstance* inst) {
  RpxRun* run = inst->run;
  run->rowCache.reset(new RpxRowCache);
  RpxRowCache* c = run->rowCache.get();
  if (inst->firstInput == 0) return TRUE;
  if (!HasRecordSource(inst) || !HasFieldSource(inst)) return FALSE;
  // While this is set, RpxRunInputValue answers from the newest cached row instead of
  // `run->current`.
  c->running = true;
  WORD keys[RPX_MAXGROUPS];
  RpxGetGroupInputs(inst, keys);
  WORD groups = inst->breakGroups > RPX_MAXGROUPS ? RPX_MAXGROUPS : inst->breakGroups;
  for (int mode = 1;; mode = 2) {
    if (!CallRecord(inst, mode)) break;
    RpxRowPtr row = FetchFields(inst);
    if (!row) {
      c->running = false;
      return FALSE;
    }
    RpxCachedRow cached;
    size_t n = row->cells.size();
    // This copies handles and object numbers as plain bytes, so each must end with one owner:
    // strings are kept as text and their handles cleared in the copy, while objects are cleared in
    // the row, which would otherwise delete them.
    cached.cells = row->cells;
    cached.texts.assign(n, std::string());
    cached.isText.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
      RpxValueCell& cell = row->cells[i];
      if (cell.type == RPXTYPE_STRING) {
        if (HGLOBAL h = CellText(cell)) {
          auto* p = static_cast<const char*>(GlobalLock(h));
          cached.texts[i] = p ? p : "";
          cached.isText[i] = 1;
          if (p) GlobalUnlock(h);
        }
        SetCellText(&cached.cells[i], nullptr);
      } else if (cell.type == RPXTYPE_OBJECT) {
        std::memset(cell.value, 0, 4);  // kept by the cache
      }
    }
    if (c->rows.empty()) {
      // The first row opens every group level.
      cached.breaks = 0xFF;
    } else {
      const RpxCachedRow& before = c->rows.back();
      for (WORD level = 1; level <= groups; ++level) {
        WORD key = keys[level - 1];
        if (!key || key > n) continue;
        const char* ta = cached.isText[key - 1] ? cached.texts[key - 1].c_str() : nullptr;
        const char* tb = before.isText[key - 1] ? before.texts[key - 1].c_str() : nullptr;
        if (CompareCellValues(cached.cells[key - 1], before.cells[key - 1], ta, tb) != 0) {
          // A break at one level also breaks all deeper ones. Level n is bit n - 1, so a change at
          // level 3 sets 4, 8 and so on up to the last group level.
          for (WORD deeper = level; deeper <= RPXLEVEL_LASTGROUP; ++deeper) cached.breaks |= static_cast<BYTE>(1u << (deeper - 1));
          break;
        }
      }
    }
    // The row must be in the cache before the totals take it, because input values are read from
    // `rows.back()`.
    c->rows.push_back(std::move(cached));
    c->at = c->rows.size();
    RpxGroupTotalsTakeRow(inst, c->rows.back().breaks, static_cast<DWORD>(c->rows.size()));
  }
  c->running = false;
  FetchRegistration& f = inst->fetch;
  // The registered callbacks are saved before the slots are overwritten; RpxRowCacheEnd needs the
  // slot number and mode to put them back.
  c->recordSlot = f.record1 ? 1 : 5;
  c->record = f.record1 ? f.record1 : f.record5;
  c->fieldMode = f.fieldMode;
  c->field = f.fieldMode == 0 ? f.field0 : f.fieldMode == 2 ? f.field2 : f.fieldMode == 3 ? f.field3 : f.field4;
  f.field0 = f.field2 = f.field4 = nullptr;
  f.record5 = nullptr;
  f.record1 = RpxCacheRecordProc;
  f.field3 = RpxCacheFieldProc;
  // Mode 3 makes FetchFields write straight into the new row. Mode 0 would go through the scratch
  // row, which doesn't hand objects over.
  f.fieldMode = 3;
  // Position 0 is before the first row; field calls fail until the record callback has moved to a
  // row.
  c->at = 0;
  return TRUE;
}

void RpxRowCacheEnd(ReportInstance* inst) {
  RpxRun* run = inst->run;
  RpxRowCache* c = run ? run->rowCache.get() : nullptr;
  if (!c) return;
  FetchRegistration& f = inst->fetch;
  // Slots are restored only while they still hold the cache's callbacks, so a registration made in
  // the meantime is kept.
  if (f.record1 == RpxCacheRecordProc) {
    f.record1 = c->recordSlot == 1 ? c->record : nullptr;
    f.record5 = c->recordSlot == 5 ? c->record : nullptr;
  }
  if (f.field3 == RpxCacheFieldProc) {
    f.field3 = nullptr;
    f.fieldMode = c->fieldMode;
    switch (c->fieldMode) {
      case 0: f.field0 = c->field; break;
      case 2: f.field2 = c->field; break;
      case 3: f.field3 = c->field; break;
      case 4: f.field4 = c->field; break;
    }
  }
  // Cached cells have no row deleter behind them, so their objects must be deleted here before the
  // cache goes.
  for (RpxCachedRow& row : c->rows)
    for (RpxValueCell& cell : row.cells)
      if (cell.type == RPXTYPE_OBJECT)
        if (DWORD o = CellObject(cell)) OBXMDELETEOBJECT(o);
  run->rowCache.reset();
}

// Copies one input's value to `result`. Dates and numbers need a matching cell type and 13 bytes
// of room. A string request succeeds even for NULL or another cell type and then gives an empty
// text. Object requests return FALSE.
BOOL RpxRunInputValue(ReportInstance* inst, WORD inputId, WORD type, WORD size, LPVOID result) {
  RpxRun* run = inst->run;
  if (!run) return FALSE;
  WORD index = RpxInputIndex(inst, inputId);
  if (!index) return FALSE;
  const RpxValueCell* cell = nullptr;
  const std::string* text = nullptr;
  bool cachedText = false;
  if (run->rowCache && run->rowCache->running && !run->rowCache->rows.empty()) {
    const RpxCachedRow& last = run->rowCache->rows.back();
    if (index > last.cells.size()) return FALSE;
    cell = &last.cells[index - 1];
    cachedText = true;
    if (last.isText[index - 1]) text = &last.texts[index - 1];
  } else {
    if (!run->current || index > run->current->cells.size()) return FALSE;
    cell = &run->current->cells[index - 1];
  }
  switch (type) {
    case RPXTYPE_DATE:
    case RPXTYPE_NUMBER:
      if (cell->type != type) return FALSE;
      std::memcpy(result, cell->value, 13);
      return TRUE;
    case RPXTYPE_STRING: {
      if (cachedText) {
        FUNSTRVARRESULT(result, size, text ? text->c_str() : "");
        return TRUE;
      }
      HGLOBAL h = cell->type == RPXTYPE_STRING ? CellText(*cell) : nullptr;
      auto* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
      FUNSTRVARRESULT(result, size, p ? p : "");
      if (p) GlobalUnlock(h);
      return TRUE;
    }
  }
  return FALSE;
}
