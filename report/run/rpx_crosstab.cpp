// Crosstabs of a run: every row adds its cell value to the cell of its row and
// column categories; the distinct category combinations of each axis are kept in
// order (ascending, descending, or in the order they first occur). The table shows as
// tab-separated text, cells by TAB and rows by CR LF, with 13 statistics per cell,
// and totals per row, per column and over the table. All sums are exact decimals.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolslib/toolslib.h"
#include "report/run/rpx_run_state.h"

namespace {

// The Stat values index select, pictures and headings in the crosstab record and are the numbers
// stored in its order array, so renumbering them changes what existing records show.
constexpr int kStats = 13;
enum Stat { kValue, kAverage, kColCountPct, kColSumPct, kCount, kUnique, kMax, kMin, kRowCountPct, kRowSumPct, kSum,
            kTotalCountPct, kTotalSumPct };

// One category value: a number or date, or a text (nullopt = NULL).
struct CatValue {
  // The type decides which member counts: number for 0 and 1, text for 2. The other one keeps its
  // default.
  WORD type = 0;  // 0 number, 1 date, 2 text
  DbNumber number{};
  std::optional<std::string> text;
};

// Returns exactly -1, 0 or 1, with NULL before every value and two NULLs equal, so that NULLs form
// one category of their own. Only a's type is looked at: both sides must come from the same
// category of the same axis.
int Compare(const CatValue& a, const CatValue& b) {
  if (a.type == 2) {
    if (!a.text || !b.text) return !a.text && !b.text ? 0 : !a.text ? -1 : 1;
    // lstrcmp orders by the user's locale, not by byte values, so the order of text categories
    // depends on the machine's settings.
    int c = lstrcmp(a.text->c_str(), b.text->c_str());
    return c < 0 ? -1 : c > 0;
  }
  bool na = ToolsNumIsNull(&a.number), nb = ToolsNumIsNull(&b.number);
  if (na || nb) return na && nb ? 0 : na ? -1 : 1;
  if (a.type == 1) {
    // Dates compare as raw bytes. A shorter one comes first, which also keeps memcmp within the
    // length both sides share.
    if (a.number.len != b.number.len) return a.number.len < b.number.len ? -1 : 1;
    int c = std::memcmp(a.number.data, b.number.data, a.number.len);
    return c < 0 ? -1 : c > 0;
  }
  int c = ToolsNumCompare(&a.number, &b.number);
  return c < 0 ? -1 : c > 0;
}

struct Cell {
  // count includes the rows whose value is null, and nulls says how many those were. A count of 0
  // means that nothing has been taken yet.
  DWORD count = 0, nulls = 0;
  DbNumber sum{}, minimum{}, maximum{}, last{};
  // Filled only while the kUnique statistic is selected. It is searched linearly for each value,
  // so it costs time as the number of different values grows.
  std::vector<DbNumber> distinct;
};

struct Axis {
  std::vector<std::vector<CatValue>> nodes;  // in display order
  // Bits as used here: 0x01 shows the category, 0x02 blanks a repeated row value, 0x04 sorts
  // descending, 0x08 keeps the order of occurrence and overrides 0x04.
  std::vector<WORD> flags;                   // per category
  // Returns the position of v, inserting it before the first node that sorts after it, or at the
  // end. An insertion shifts all later positions, so the caller must renumber whatever is keyed by
  // them. An axis without categories gets a single empty node that matches every row.
  size_t Find(const std::vector<CatValue>& v, bool* inserted) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      int order = 0;
      for (size_t c = 0; c < v.size() && order == 0; ++c) {
        WORD f = c < flags.size() ? flags[c] : 0;
        // The 2 means "differs, go on searching": it neither matches nor triggers an insertion.
        // With a sorted first and an unsorted second category, (A,y) passes (A,x), then sorts
        // before (B,x) and lands between them, at the end of the A group.
        if (f & 0x08) {
          // Unsorted: equal or not, never ordered.
          order = Compare(v[c], nodes[i][c]) == 0 ? 0 : 2;
        } else {
          int cmp = Compare(v[c], nodes[i][c]);
          order = (f & 0x04) ? -cmp : cmp;
        }
      }
      if (order == 0) {
        *inserted = false;
        return i;
      }
      if (order < 0) {
        nodes.insert(nodes.begin() + static_cast<long>(i), v);
        *inserted = true;
        return i;
      }
    }
    nodes.push_back(v);
    *inserted = true;
    return nodes.size() - 1;
  }
};

// The cells are keyed by node positions in rows and cols, so nodes and cells must change together;
// TakeRow does both.
struct Xtab {
  WORD id = 0;
  // Set when an expression of a row cannot be evaluated. Further rows are ignored until
  // RpxResetCrosstabs puts a fresh table in place.
  bool failed = false;
  std::vector<WORD> rowTypes, colTypes;
  Axis rows, cols;
  // Cells by row and column position; positions shift when nodes are inserted, so
  // cells are kept by their category values.
  std::map<std::pair<size_t, size_t>, Cell> cells;
  std::vector<std::vector<CatValue>> rowKeys, colKeys;  // node -> key, parallel to cells' indexes
};

}  // namespace

// Tables by crosstab record id. The run holds the set through a shared pointer, and Set creates it
// on first use.
struct RpxXtabSet {
  std::map<WORD, Xtab> xtabs;
};

namespace {

RpxCrosstabPrefix* Record(ReportInstance* inst, WORD id) { return RpxRecord<RpxCrosstabPrefix>(inst, id, RPXK_CROSSTAB); }

// Walks the linked records from firstCrosstab until id 0 or a record that cannot be found, and
// calls f only for those with flag bit 1. The next id is read before f runs.
template <class F>
void ForEachUsed(ReportInstance* inst, F f) {
  for (WORD at = inst->firstCrosstab; at;) {
    RpxCrosstabPrefix* x = Record(inst, at);
    if (!x) break;
    WORD next = LOWORD(x->next);
    if (x->flags & 1) f(x);
    at = next;
  }
}

// Null only when there is no run.
RpxXtabSet* Set(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run) return nullptr;
  if (!run->xtabs) run->xtabs = std::make_shared<RpxXtabSet>();
  return run->xtabs.get();
}

// The list ends at the first 0 or after 8 entries: {12, 15, 0, 9} has 2 categories.
int Categories(const WORD* exprs) {
  int n = 0;
  while (n < 8 && exprs[n]) ++n;
  return n;
}

// Fixes the number of categories, their types and their flags for the life of the table. Types and
// flags are filled in step, so index i means the same category in both and in the record's
// expressions.
Xtab Fresh(ReportInstance* inst, RpxCrosstabPrefix* x) {
  Xtab t;
  t.id = x->id;
  HEXPRCTX ctx = RpxExprContext(inst);
  for (int i = 0; i < Categories(x->rowExprs); ++i) {
    t.rowTypes.push_back(XEVGETEXPRESSIONDATATYPE(ctx, RpxExpr(x->rowExprs[i])));
    t.rows.flags.push_back(x->rowHeads[i]);
  }
  for (int i = 0; i < Categories(x->colExprs); ++i) {
    t.colTypes.push_back(XEVGETEXPRESSIONDATATYPE(ctx, RpxExpr(x->colExprs[i])));
    t.cols.flags.push_back(x->colHeads[i]);
  }
  return t;
}

bool Evaluate(ReportInstance* inst, WORD expr, WORD type, CatValue* out) {
  HEXPRCTX ctx = RpxExprContext(inst);
  // Every type above 2 is handled as text.
  out->type = type <= 2 ? type : 2;
  if (out->type == 2) {
    DWORD typeAndLength = 0;
    HGLOBAL block = nullptr;
    if (!XEVEVALUATEEXPRESSIONEXT(ctx, RpxExpr(expr), &typeAndLength, &block)) {
      // The block belongs to this function once the call returns, also after a failure, so it is
      // freed on both paths.
      if (block) GlobalFree(block);
      return false;
    }
    // Without a block the text stays nullopt, which is a NULL category and not an error.
    if (block) {
      auto* p = static_cast<const char*>(GlobalLock(block));
      if (p) out->text = std::string(p);
      GlobalUnlock(block);
      GlobalFree(block);
    }
    return true;
  }
  return XEVEVALUATEEXPRESSION(ctx, RpxExpr(expr), sizeof(DbNumber), &out->number) != 0;
}

// Adds the current row to one cell. All expressions are evaluated before the axes are touched, so
// a row that fails leaves no node or cell behind.
void TakeRow(ReportInstance* inst, RpxCrosstabPrefix* x, Xtab* t) {
  if (t->failed) return;
  std::vector<CatValue> r(t->rowTypes.size()), c(t->colTypes.size());
  for (size_t i = 0; i < r.size(); ++i)
    if (!Evaluate(inst, x->rowExprs[i], t->rowTypes[i], &r[i])) return void(t->failed = true);
  for (size_t i = 0; i < c.size(); ++i)
    if (!Evaluate(inst, x->colExprs[i], t->colTypes[i], &c[i])) return void(t->failed = true);
  DbNumber v{};
  if (x->cellExpr && !XEVEVALUATEEXPRESSION(RpxExprContext(inst), RpxExpr(x->cellExpr), sizeof v, &v))
    return void(t->failed = true);
  bool newRow = false, newCol = false;
  size_t ri = t->rows.Find(r, &newRow), ci = t->cols.Find(c, &newCol);
  // Keep the cells' positions with the nodes.
  if (newRow || newCol) {
    // Every cell at or after an inserted position moves up by one. With a new row at 1 and a new
    // column at 0, cell (1,0) becomes (2,1) and (0,0) becomes (0,1). A second map is built because
    // map keys cannot be changed in place. A node added at the end moves nothing.
    std::map<std::pair<size_t, size_t>, Cell> moved;
    for (auto& [key, cell] : t->cells) {
      size_t a = key.first + (newRow && key.first >= ri ? 1 : 0);
      size_t b = key.second + (newCol && key.second >= ci ? 1 : 0);
      moved.emplace(std::make_pair(a, b), std::move(cell));
    }
    t->cells = std::move(moved);
  }
  Cell& cell = t->cells[{ri, ci}];
  // Null stands for "no value yet": the first real value is then copied into sum, minimum and
  // maximum instead of being added to or compared with a start value.
  if (cell.count == 0) {
    ToolsNumSetNull(&cell.sum);
    ToolsNumSetNull(&cell.minimum);
    ToolsNumSetNull(&cell.maximum);
    ToolsNumSetNull(&cell.last);
  }
  ++cell.count;
  bool null = ToolsNumIsNull(&v);
  // Done before the null test, so the value shown is that of the last row even when it is null.
  if (x->select[kValue]) cell.last = v;
  if (null) {
    ++cell.nulls;
    return;
  }
  if (ToolsNumIsNull(&cell.sum)) {
    cell.sum = v;
  } else {
    DbNumber s{};
    if (ToolsNumAdd(&s, &cell.sum, &v)) cell.sum = s;
  }
  if (x->select[kUnique] &&
      std::none_of(cell.distinct.begin(), cell.distinct.end(), [&](const DbNumber& d) { return ToolsNumCompare(&d, &v) == 0; }))
    cell.distinct.push_back(v);
  if (ToolsNumIsNull(&cell.maximum) || ToolsNumCompare(&v, &cell.maximum) > 0) cell.maximum = v;
  if (ToolsNumIsNull(&cell.minimum) || ToolsNumCompare(&v, &cell.minimum) < 0) cell.minimum = v;
}

// Statistics over a set of cells (a row, a column, the table).
Cell Combine(const std::vector<const Cell*>& cells) {
  Cell all;
  ToolsNumSetNull(&all.sum);
  ToolsNumSetNull(&all.minimum);
  ToolsNumSetNull(&all.maximum);
  ToolsNumSetNull(&all.last);
  for (const Cell* c : cells) {
    all.count += c->count;
    all.nulls += c->nulls;
    if (!ToolsNumIsNull(&c->sum)) {
      if (ToolsNumIsNull(&all.sum)) {
        all.sum = c->sum;
      } else {
        DbNumber s{};
        if (ToolsNumAdd(&s, &all.sum, &c->sum)) all.sum = s;
      }
    }
    if (!ToolsNumIsNull(&c->maximum) && (ToolsNumIsNull(&all.maximum) || ToolsNumCompare(&c->maximum, &all.maximum) > 0))
      all.maximum = c->maximum;
    if (!ToolsNumIsNull(&c->minimum) && (ToolsNumIsNull(&all.minimum) || ToolsNumCompare(&c->minimum, &all.minimum) < 0))
      all.minimum = c->minimum;
    // A union, not a sum of sizes: cells with {1,2} and {2,3} give 3 unique values, not 4.
    for (const DbNumber& d : c->distinct)
      if (std::none_of(all.distinct.begin(), all.distinct.end(), [&](const DbNumber& e) { return ToolsNumCompare(&d, &e) == 0; }))
        all.distinct.push_back(d);
  }
  return all;
}

// A plain fraction: 3 of 12 gives 0.25, and any scaling to percent is left to the picture. A null
// operand or a failed division gives 0.
DbNumber Ratio(const DbNumber& a, const DbNumber& b) {
  DbNumber r{};
  if (ToolsNumIsNull(&a) || ToolsNumIsNull(&b) || !ToolsNumDiv(&r, &a, &b)) ToolsNumFromLong(&r, 0);
  return r;
}
DbNumber Long(DWORD v) {
  DbNumber r{};
  ToolsNumFromLong(&r, static_cast<LONG>(v));
  return r;
}

// The value of statistic s of a cell (null: no cell), against its row, column and table.
DbNumber StatValue(int s, const Cell* c, const Cell& row, const Cell& col, const Cell& all) {
  DbNumber null{};
  ToolsNumSetNull(&null);
  // For a combination that never occurred, counts and shares show as 0, while values, averages,
  // sums and extremes are null and show as empty text.
  bool zeroWhenMissing = s == kColCountPct || s == kColSumPct || s == kCount || s == kUnique || s == kRowCountPct ||
                         s == kRowSumPct || s == kTotalCountPct || s == kTotalSumPct;
  if (!c || c->count == 0) return zeroWhenMissing ? Long(0) : null;
  switch (s) {
    case kValue: return c->last;
    case kAverage:
      // Only rows with a value enter the average: 5 rows with 2 nulls and a sum of 12 give 12 / 3
      // = 4.
      if (c->count == c->nulls || ToolsNumIsNull(&c->sum)) return null;
      return Ratio(c->sum, Long(c->count - c->nulls));
    // The count shares include rows with a null value on both sides of the division.
    case kColCountPct: return col.count ? Ratio(Long(c->count), Long(col.count)) : Long(0);
    case kColSumPct: return Ratio(c->sum, col.sum);
    case kCount: return Long(c->count);
    case kUnique: return Long(static_cast<DWORD>(c->distinct.size()));
    case kMax: return c->maximum;
    case kMin: return c->minimum;
    case kRowCountPct: return row.count ? Ratio(Long(c->count), Long(row.count)) : Long(0);
    case kRowSumPct: return Ratio(c->sum, row.sum);
    case kSum: return c->sum;
    case kTotalCountPct: return all.count ? Ratio(Long(c->count), Long(all.count)) : Long(0);
    case kTotalSumPct: return Ratio(c->sum, all.sum);
  }
  return null;
}

std::vector<int> Selected(const RpxCrosstabPrefix* x) {
  // The display order, when it is a permutation; else the statistics' own order.
  bool seen[kStats] = {};
  bool valid = true;
  for (int p = 0; p < kStats; ++p) {
    // kStats entries, all below kStats and none repeated, must be a permutation. One bad entry
    // discards the whole order, not just its place.
    if (x->order[p] >= kStats || seen[x->order[p]]) valid = false;
    else seen[x->order[p]] = true;
  }
  std::vector<int> out;
  for (int p = 0; p < kStats; ++p) {
    int s = valid ? x->order[p] : p;
    if (x->select[s]) out.push_back(s);
  }
  return out;
}

std::string Format(ReportInstance* inst, const CatValue& v, const char* picture) {
  char text[256] = {};
  // Text categories ignore the picture.
  if (v.type == 2) return v.text ? *v.text : std::string();
  if (ToolsNumIsNull(&v.number)) return std::string();
  if (v.type == 1)
    RpxDateToText(inst, &v.number, picture, text);
  else
    RpxNumberToText(&v.number, picture, text);
  return text;
}

std::string FormatNumber(const DbNumber& n, const char* picture) {
  if (ToolsNumIsNull(&n)) return std::string();
  char text[256] = {};
  RpxNumberToText(&n, picture, text);
  return text;
}

bool Shown(WORD flags) { return (flags & 0x01) != 0; }

// Builds the text in the order heading rows, statistic headings, data rows, total row. The row,
// column and table totals are combined first, because the shares in every cell divide by them.
std::string Render(ReportInstance* inst, const RpxCrosstabPrefix* x, const Xtab& t) {
  std::vector<int> stats = Selected(x);
  size_t nr = t.rows.nodes.size(), nc = t.cols.nodes.size();
  std::vector<Cell> rowAll(nr), colAll(nc);
  std::vector<const Cell*> everything;
  for (size_t r = 0; r < nr; ++r) {
    std::vector<const Cell*> cs;
    for (auto& [k, c] : t.cells)
      if (k.first == r) cs.push_back(&c);
    rowAll[r] = Combine(cs);
  }
  for (size_t c = 0; c < nc; ++c) {
    std::vector<const Cell*> cs;
    for (auto& [k, cell] : t.cells)
      if (k.second == c) cs.push_back(&cell);
    colAll[c] = Combine(cs);
  }
  for (auto& [k, c] : t.cells) everything.push_back(&c);
  Cell all = Combine(everything);
  // Bit 0x02 asks for the total column. Either 0x01 or 0x04 brings the total row, and 0x04 also
  // puts the table's own total at its end when there is no total column.
  bool totalColumn = (x->summary & 0x02) != 0, totalRow = (x->summary & 0x05) != 0;
  size_t shownRows = 0;
  for (WORD f : t.rows.flags) shownRows += Shown(f);
  std::string out;
  auto cellsOf = [&](const Cell* c, const Cell& row, const Cell& col) {
    for (int s : stats) out += "\t" + FormatNumber(StatValue(s, c, row, col, all), x->pictures[s]);
  };
  // Heading rows of the shown column categories.
  for (size_t k = 0; k < t.cols.flags.size(); ++k) {
    if (!Shown(t.cols.flags[k])) continue;
    // Every value brings its own leading tab, so the padding is one tab short of the shown row
    // categories. With 2 of them a data row starts "A", tab, "B", tab, and the heading needs one
    // tab of padding plus the value's own.
    out += std::string(shownRows > 0 ? shownRows - 1 : 0, '\t');
    for (size_t c = 0; c < nc; ++c)
      for (size_t i = 0; i < stats.size(); ++i) out += "\t" + Format(inst, t.cols.nodes[c][k], x->colTexts[k]);
    out += "\r\n";
  }
  // The line is left out altogether when no selected statistic has a heading.
  bool headings = std::any_of(stats.begin(), stats.end(), [&](int s) { return x->headings[s][0] != 0; });
  if (headings) {
    out += std::string(shownRows > 0 ? shownRows - 1 : 0, '\t');
    for (size_t c = 0; c < nc + (totalColumn ? 1 : 0); ++c)
      for (int s : stats) out += std::string("\t") + x->headings[s];
    out += "\r\n";
  }
  for (size_t r = 0; r < nr; ++r) {
    bool first = true;
    for (size_t k = 0; k < t.rows.flags.size(); ++k) {
      if (!Shown(t.rows.flags[k])) continue;
      // A repeated value leaves its field empty, but the tab is still written, so the columns stay
      // aligned.
      bool repeat = (t.rows.flags[k] & 0x02) && r > 0 && Compare(t.rows.nodes[r][k], t.rows.nodes[r - 1][k]) == 0;
      if (!first) out += "\t";
      out += repeat ? std::string() : Format(inst, t.rows.nodes[r][k], x->rowTexts[k]);
      first = false;
    }
    for (size_t c = 0; c < nc; ++c) {
      // find is used rather than the index operator because t is const and a missing combination
      // must reach StatValue as a null cell.
      auto it = t.cells.find({r, c});
      cellsOf(it == t.cells.end() ? nullptr : &it->second, rowAll[r], colAll[c]);
    }
    // The row total acts as a cell in a column that spans the table. For 4 of 20 rows its share of
    // the column count is 0.2 and its share of the row count is 1.
    if (totalColumn) cellsOf(&rowAll[r], rowAll[r], all);
    out += "\r\n";
  }
  if (totalRow) {
    out += x->rowTitle;
    out += std::string(shownRows > 1 ? shownRows - 1 : 0, '\t');
    // The mirror of the total column: here the whole table takes the place of the row.
    for (size_t c = 0; c < nc; ++c) cellsOf(&colAll[c], all, colAll[c]);
    if (totalColumn || (x->summary & 0x04)) cellsOf(&all, all, all);
    out += "\r\n";
  }
  return out;
}

// Finds only tables that a reset or a row has already created, and sets *record only on success.
// The name match is case-sensitive, and the lowest id wins among equal names. The table stays
// owned by the run's set.
const Xtab* Computed(ReportInstance* inst, const char* name, RpxCrosstabPrefix** record) {
  RpxXtabSet* set = inst->run ? inst->run->xtabs.get() : nullptr;
  if (!set) return nullptr;
  for (auto& [id, t] : set->xtabs) {
    RpxCrosstabPrefix* x = Record(inst, id);
    if (x && std::strcmp(x->name, name) == 0) {
      *record = x;
      return &t;
    }
  }
  return nullptr;
}

}  // namespace

// Level 0 renews every used crosstab, which also clears the failed mark. Another level renews
// those whose resetLevel lies from that level to RPXLEVEL_LASTGROUP: level 2 leaves a crosstab
// with resetLevel 1 running.
void RpxResetCrosstabs(ReportInstance* inst, int level) {
  RpxXtabSet* set = Set(inst);
  if (!set) return;
  ForEachUsed(inst, [&](RpxCrosstabPrefix* x) {
    if (level != 0 && !(x->resetLevel >= level && x->resetLevel <= RPXLEVEL_LASTGROUP)) return;
    set->xtabs[x->id] = Fresh(inst, x);
  });
}

void RpxCrosstabsTakeRow(ReportInstance* inst) {
  RpxXtabSet* set = Set(inst);
  if (!set) return;
  ForEachUsed(inst, [&](RpxCrosstabPrefix* x) {
    auto it = set->xtabs.find(x->id);
    // Covers a crosstab that no reset has set up yet.
    if (it == set->xtabs.end()) it = set->xtabs.emplace(x->id, Fresh(inst, x)).first;
    TakeRow(inst, x, &it->second);
  });
}

// Also leaves the text and the record id in the run. When no table is found, both these and *out
// keep their previous contents.
BOOL RpxRunXtabText(ReportInstance* inst, const char* name, std::string* out) {
  RpxCrosstabPrefix* x = nullptr;
  const Xtab* t = Computed(inst, name, &x);
  if (!t) return FALSE;
  *out = Render(inst, x, *t);
  inst->run->xtabRendered = x->id;
  inst->run->xtabText = *out;
  return TRUE;
}

BOOL RpxRunXtabCount(ReportInstance* inst, const char* name, BOOL columns, LONG* count) {
  *count = 0;
  RpxCrosstabPrefix* x = nullptr;
  const Xtab* t = Computed(inst, name, &x);
  if (!t) return FALSE;
  // The counts come from the rendered text, so heading lines and the total row count as rows too,
  // and each call costs a full rendering.
  std::string text = Render(inst, x, *t);
  if (columns) {
    // Tabs in the first line plus one: a line of tab, "A", tab, "B" gives 3, the empty first field
    // included.
    size_t line = text.find("\r\n");
    std::string first = text.substr(0, line);
    *count = static_cast<LONG>(std::count(first.begin(), first.end(), '\t')) + 1;
  } else {
    LONG lines = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    *count = lines;
  }
  return TRUE;
}

// Lists category n, counted from 1, for every node in display order, without regard to the flags
// for hiding or blanking it. Rows are separated by CR LF and columns by TAB, with no separator at
// either end. *out is cleared even when the call fails.
BOOL RpxRunXtabHeadings(ReportInstance* inst, const char* name, BOOL columns, int n, const char* picture,
                        std::string* out) {
  out->clear();
  RpxCrosstabPrefix* x = nullptr;
  const Xtab* t = Computed(inst, name, &x);
  if (!t || n < 1) return FALSE;
  const Axis& axis = columns ? t->cols : t->rows;
  if (static_cast<size_t>(n) > axis.flags.size()) return FALSE;
  // Each column value is repeated once per selected statistic: two statistics over A and B give A,
  // A, B, B. The minimum of 1 keeps the values listed when none is selected.
  size_t repeat = columns ? std::max<size_t>(1, Selected(x).size()) : 1;
  bool first = true;
  for (const auto& node : axis.nodes)
    for (size_t i = 0; i < repeat; ++i) {
      if (!first) *out += columns ? "\t" : "\r\n";
      *out += Format(inst, node[static_cast<size_t>(n - 1)], picture ? picture : "");
      first = false;
    }
  return TRUE;
}
