// Tab stops of fields: columns into which the run puts the TAB-separated parts of a
// field's text, with a group of columns that repeats to the right as far as the text
// needs.
//
// Invariants: a field holds its own block in the tab heap (handle 0: none); blocks
// are never shared (setting copies in, reading copies out); a stored block has passed
// RpxIsValidTabBlock, so its count is not negative and its positions, widths,
// alignments and fourth words are in range.
#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// Looks a block up in the tab heap without locking it. Tab blocks are moveable, so the pointer
// should not be kept across a call that may allocate or reallocate there.
const RpxTabBlock* TabsOf(ReportInstance* inst, WORD handle) {
  if (!handle) return nullptr;
  return static_cast<const RpxTabBlock*>(RpxSubHeapPointer(inst->tabHeap, handle));
}

// The widths of the crosstab statistics by code (0 "Wert" to 12 "TotalSum%").
constexpr SHORT kStatisticWidth[13] = {750, 750, 500, 500, 500, 500, 750, 750, 500, 500, 750, 500, 500};

// Gives a field default columns when its expression text is the name of a crosstab: one column per
// row expression, then one per selected statistic. A field that already has tabs keeps them and
// the answer is 1. One text row, one number row and statistic 0 give columns at 0, 1250 and 2250
// with widths 1250, 1000 and 750.
LRESULT SetTabsFromCrosstab(ReportInstance* inst, WORD fieldId, WORD expr) {
  FieldBody* f = fieldId && expr ? RpxField(inst, fieldId) : nullptr;
  if (!f) return 0;
  if (f->tabBlock) return 1;
  char name[65] = {};
  XEVGETEXPRESSIONTEXT(RpxExprContext(inst), RpxExpr(expr), sizeof name, name);
  // RPXM_FINDXTAB answers 0 when no crosstab has this name.
  auto* x = RpxRecord<RpxCrosstabPrefix>(inst, static_cast<WORD>(RpxSendSelf(inst, RPXM_FINDXTAB, 0,
                                                                             reinterpret_cast<LPARAM>(name))),
                                         RPXK_CROSSTAB);
  if (!x) return 0;
  // The row expressions end at the first zero or after eight, the way SetExprList packs them.
  int rows = 0;
  while (rows < 8 && x->rowExprs[rows]) ++rows;
  int stats = 0;
  // The block is sized from this count, so the filling loop below must pick the same non-zero
  // entries.
  for (WORD s : x->select) stats += s != 0;
  HGLOBAL h = GlobalAlloc(GHND, RPX_TABBLOCKSIZE(rows + stats));
  auto* block = h ? static_cast<RpxTabBlock*>(GlobalLock(h)) : nullptr;
  if (!block) {
    if (h) GlobalFree(h);
    return 0;
  }
  block->count = static_cast<SHORT>(rows + stats);
  block->flags = 0;
  SHORT at = 0;
  int n = 0;
  for (int r = 0; r < rows; ++r, ++n) {
    WORD type = XEVGETEXPRESSIONDATATYPE(RpxExprContext(inst), RpxExpr(x->rowExprs[r]));
    RpxTabEntry& e = block->entries[n];
    e.width = type == XEV_TEXT ? 1250 : 1000;
    e.align = type == XEV_NUMBER ? 2 : 0;
    e.fourth = 2;
    e.repeat = 0;
    e.position = at;
    at = static_cast<SHORT>(at + e.width);
  }
  for (int code = 0; code < 13; ++code) {
    if (!x->select[code]) continue;
    RpxTabEntry& e = block->entries[n++];
    // Statistic columns form the repeating group, while the row columns before them appear once.
    // The flag is set only when there is at least one.
    e = RpxTabEntry{at, kStatisticWidth[code], 2, 2, 1};
    at = static_cast<SHORT>(at + e.width);
    block->flags |= RPXTABF_REPEAT;
  }
  // The store makes its own copy, so the temporary block is freed whatever the result. A count of
  // 0 removes the field's tabs and still succeeds.
  BOOL ok = RpxStoreFieldTabs(inst, f, block);
  GlobalUnlock(h);
  GlobalFree(h);
  return ok;
}

// On entry out->count must hold the room in entries: with room for 3 and 5 stored the answer is 0.
// A field without tabs answers 1 and leaves out untouched, so ask RPXM_GETFIELDTABCOUNT first.
LRESULT GetFieldTabs(ReportInstance* inst, WORD fieldId, RpxTabBlock* out) {
  FieldBody* f = RpxField(inst, fieldId);
  if (!f || !out) return 0;
  const RpxTabBlock* tabs = TabsOf(inst, f->tabBlock);
  if (!tabs) return 1;
  if (out->count < tabs->count) return 0;
  std::memcpy(out, tabs, RPX_TABBLOCKSIZE(tabs->count));
  return 1;
}

std::string Measure(ReportInstance* inst, LONG value) {
  char text[32] = {};
  if (inst->metric)
    ToolsFormatMetric(value, 0, text);
  else
    ToolsFormatScaled(value, 0, text, 3);
  return text;
}

std::string String(UINT id) {
  char text[64] = {};
  LoadString(RpxEngineModule(), id, text, sizeof text);
  return text;
}

// Shows a caller's block, not a stored one, as one TAB-separated row per entry: position, width,
// alignment, repeat. A null block just empties the list.
LRESULT FillTabGrid(ReportInstance* inst, HWND list, const RpxTabBlock* block) {
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; block && i < block->count; ++i) {
    const RpxTabEntry& e = block->entries[i];
    std::string line = Measure(inst, e.position) + "\t" + Measure(inst, e.width) + "\t";
    // An alignment above 2 leaves its column empty, but the TAB still follows, so the repeat text
    // stays in the fourth column.
    if (e.align <= 2) line += String(e.align == 0 ? IDS_RPX_ALIGNLEFT : e.align == 1 ? IDS_RPX_ALIGNCENTRE : IDS_RPX_ALIGNRIGHT);
    line += "\t" + String(e.repeat ? IDS_RPX_YES : IDS_RPX_NO);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  return 1;
}

}  // namespace

// Checks ranges only, not the order or overlap of columns. An empty block is valid.
BOOL RpxIsValidTabBlock(const RpxTabBlock* block) {
  if (!block || block->count < 0) return FALSE;
  for (int i = 0; i < block->count; ++i) {
    const RpxTabEntry& e = block->entries[i];
    if (e.position < 0 || e.width < 0 || e.align > 2 || e.fourth > 2) return FALSE;
  }
  return TRUE;
}

void RpxFreeFieldTabs(ReportInstance* inst, FieldBody* f) {
  if (f->tabBlock) RpxLocalFree(inst->tabHeap, f->tabBlock);
  f->tabBlock = 0;
}

// The new block is allocated and filled before the old one is freed, so an invalid block or a
// failed allocation leaves the field's tabs as they were. A null or empty block removes them.
BOOL RpxStoreFieldTabs(ReportInstance* inst, FieldBody* f, const RpxTabBlock* block) {
  if (!block || block->count == 0) {
    RpxFreeFieldTabs(inst, f);
    return TRUE;
  }
  if (!RpxIsValidTabBlock(block)) return FALSE;
  UINT bytes = RPX_TABBLOCKSIZE(block->count);
  DWORD v = RpxLocalAlloc(inst->tabHeap, LMEM_MOVEABLE, bytes);
  if (!v) return FALSE;
  std::memcpy(RpxLocalLock(v), block, bytes);
  RpxLocalUnlock(inst->tabHeap, LOWORD(v));
  RpxFreeFieldTabs(inst, f);
  // The low word is enough, as the segment is known to be inst->tabHeap.
  f->tabBlock = LOWORD(v);
  return TRUE;
}

// The caller owns the returned handle and must free it. Null means no field, no tabs or no memory.
HGLOBAL RpxCopyFieldTabs(ReportInstance* inst, WORD fieldId) {
  FieldBody* f = RpxField(inst, fieldId);
  const RpxTabBlock* tabs = f ? TabsOf(inst, f->tabBlock) : nullptr;
  if (!tabs) return nullptr;
  UINT bytes = RPX_TABBLOCKSIZE(tabs->count);
  HGLOBAL h = GlobalAlloc(GHND, bytes);
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return nullptr;
  }
  std::memcpy(p, tabs, bytes);
  GlobalUnlock(h);
  return h;
}

// Takes the largest right edge, since entries need not be in order. Repeated columns are not
// included.
LONG RpxGetTabsExtent(ReportInstance* inst, WORD tabHandle) {
  const RpxTabBlock* tabs = TabsOf(inst, tabHandle);
  LONG extent = 0;
  for (int i = 0; tabs && i < tabs->count; ++i)
    extent = std::max<LONG>(extent, static_cast<LONG>(tabs->entries[i].position) + tabs->entries[i].width);
  return extent;
}

// Column k counts from 0 and may lie past the stored entries if a group repeats. Take entries at 0
// (width 1000) and 1100 (width 500, repeating): the step is 100 + 500 = 600, the stored end is
// 1600, so column 3 ends at 2800 and starts at 2300.
BOOL RpxGetTabColumn(const RpxTabBlock* block, int k, SHORT* position, SHORT* width, WORD* align) {
  *position = *width = 0;
  *align = 0;
  if (!block || k < 0) return FALSE;
  int n = block->count;
  if (k < n) {
    *position = block->entries[k].position;
    *width = block->entries[k].width;
    *align = block->entries[k].align;
    return TRUE;
  }
  if (!(block->flags & RPXTABF_REPEAT) || n == 0) return FALSE;
  // The repeated group: each entry steps by its gap to the entry before it plus its width.
  std::vector<int> group;
  std::vector<LONG> steps;
  LONG sum = 0;
  for (int j = 0; j < n; ++j) {
    if (!block->entries[j].repeat) continue;
    LONG before = j == 0 ? 0 : static_cast<LONG>(block->entries[j - 1].position) + block->entries[j - 1].width;
    LONG step = block->entries[j].position - before + block->entries[j].width;
    group.push_back(j);
    steps.push_back(step);
    sum += step;
  }
  // A sum that is not positive would never move to the right, and RpxFindTabColumn relies on each
  // round doing so to end its loop.
  if (group.empty() || sum <= 0) return FALSE;
  LONG start = static_cast<LONG>(block->entries[n - 1].position) + block->entries[n - 1].width;
  int m = static_cast<int>(group.size());
  // With 5 entries, 3 of them repeating, column 9 gives round 1 and place 1: the second entry of
  // the second repetition.
  int round = (k - n) / m, place = (k - n) % m;
  LONG right = start + static_cast<LONG>(round) * sum;
  for (int q = 0; q <= place; ++q) right += steps[q];
  const RpxTabEntry& e = block->entries[group[place]];
  if (right > 0x7FFF) return FALSE;  // beyond what a length can say
  *width = e.width;
  *align = e.align;
  *position = static_cast<SHORT>(right - e.width);
  return TRUE;
}

// Finds the first column whose right edge lies beyond x, so a gap belongs to the column after it
// and an edge to the next column. With edges 1000 and 1600 and no repeat, x = 1000 gives 1 and x =
// 1600 gives 2, the count.
int RpxFindTabColumn(ReportInstance* inst, WORD tabHandle, LONG x) {
  const RpxTabBlock* tabs = TabsOf(inst, tabHandle);
  if (!tabs) return 0;
  int n = tabs->count;
  if (!(tabs->flags & RPXTABF_REPEAT)) {
    for (int i = 0; i < n; ++i)
      if (static_cast<LONG>(tabs->entries[i].position) + tabs->entries[i].width > x) return i;
    return n;
  }
  for (int k = 0;; ++k) {
    SHORT position, width;
    WORD align;
    if (!RpxGetTabColumn(tabs, k, &position, &width, &align)) return n;
    if (static_cast<LONG>(position) + width > x) return k;
  }
}

// Lines end at CR with an optional LF; a lone LF does not end one. "A\tB\r\n\tC" gives 2 lines, at
// most 1 tab and leading text, because the first line does not start with a TAB.
void RpxMeasureTabText(const char* text, int* maxTabs, int* lines, BOOL* leadingText) {
  *maxTabs = *lines = 0;
  *leadingText = FALSE;
  if (!text || !*text) return;
  const char* p = text;
  for (;;) {
    ++*lines;
    if (*p != '\t') *leadingText = TRUE;
    int tabs = 0;
    while (*p && *p != '\r') tabs += *p++ == '\t';
    *maxTabs = std::max(*maxTabs, tabs);
    if (!*p) break;
    ++p;
    if (*p == '\n') ++p;
    // A line break at the very end adds no further line.
    if (!*p) break;
  }
}

// *handled separates a refused request, which is 0 with true, from a message that does not belong
// here.
LRESULT RpxTabMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_SETFIELDTABS: {
      FieldBody* f = RpxField(inst, id);
      return f ? RpxStoreFieldTabs(inst, f, reinterpret_cast<const RpxTabBlock*>(lParam)) : 0;
    }
    case RPXM_GETFIELDTABCOUNT: {
      FieldBody* f = RpxField(inst, id);
      const RpxTabBlock* tabs = f ? TabsOf(inst, f->tabBlock) : nullptr;
      return tabs ? tabs->count : 0;
    }
    case RPXM_GETFIELDTABS:
      return GetFieldTabs(inst, id, reinterpret_cast<RpxTabBlock*>(lParam));
    case RPXM_FILLTABGRID:
      return FillTabGrid(inst, reinterpret_cast<HWND>(wParam), reinterpret_cast<const RpxTabBlock*>(lParam));
    case RPXM_SETFIELDTAB:
      return SetTabsFromCrosstab(inst, id, LOWORD(lParam));
  }
  *handled = false;
  return 0;
}
