// The row cache of a table window; its states and invariants are in table_rows.h.
#include "platform/appkrn/table/table_rows.h"

#include <algorithm>

#include "platform/appkrn/table/table_control.h"
#include "platform/win/invariant.h"

namespace appkrn::table {

namespace {
constexpr size_t kArenaChunk = TextArena::kChunk;
}  // namespace

// Take comes here when its block is large or the last chunk lacks room. A large block leaves used_
// alone, so the last chunk goes on being filled by later small blocks.
char* TextArena::TakeNew(size_t size) {
  // A block larger than a quarter chunk gets a chunk of its own, so that little is left
  // unused at a chunk's end.
  if (size > kArenaChunk / 4) {
    large_.emplace_back(new char[size]);
    return large_.back().get();
  }
  chunks_.push_back(TakeChunk());
  // used_ and room_ describe only the last chunk; whatever was free at the end of the one before
  // stays unused until Clear.
  used_ = size;
  room_ = kArenaChunk;
  return chunks_.back().get();
}

void TextArena::Clear() {
  chunks_.clear();
  large_.clear();
  // With no room left on record, the next Take of a byte or more goes to TakeNew and does not
  // reach for chunks_.back().
  used_ = room_ = 0;
}

void CellTexts::Reserve(size_t size, size_t keep, TextArena* arena) {
  if (size <= capacity_) return;
  // Grows by at least half: a block of 100 bytes asked for 101 becomes 150, so repeated small
  // additions do not each copy the block.
  size_t capacity = std::max<size_t>(size, capacity_ + capacity_ / 2);
  char* fresh = NewBlock(capacity, arena);
  // The copy must come before Adopt, which frees an owned old block. A keep of 0 also covers texts
  // that have no block yet.
  if (keep) std::memcpy(fresh, data_, keep);
  Adopt(fresh, !arena, capacity);
}

// The offsets lie in front of the texts, so a new count shifts every text and a new block is
// built. Texts "ab" and "c" resized from 2 to 3 cells: the header grows from 8 to 12 bytes, the
// offsets become 2, 3, 3, and size_ is 15.
void CellTexts::resize(size_t n, TextArena* arena) {
  if (n == count_) return;
  size_t oldHeader = Header();
  size_t kept = std::min<size_t>(n, count_);
  uint32_t total = kept ? End(kept - 1) : 0;
  // The extra byte keeps the capacity above 0 even for no cells, as a capacity of 0 means that
  // there is no block.
  size_t capacity = n * sizeof(uint32_t) + total + 1;
  char* fresh = NewBlock(capacity, arena);
  for (size_t i = 0; i < n; ++i) {
    uint32_t e = i < count_ ? End(i) : total;
    std::memcpy(fresh + i * sizeof e, &e, sizeof e);
  }
  if (total) std::memcpy(fresh + n * sizeof(uint32_t), data_ + oldHeader, total);
  Adopt(fresh, !arena, capacity);
  size_ = static_cast<uint32_t>(n * sizeof(uint32_t) + total);
  count_ = static_cast<uint32_t>(n);
}

// Replaces one text in place and shifts what follows. With offsets 2, 3 and "xyz" set in cell 0,
// delta is 1, the byte of cell 1 moves up by one and the offsets become 3, 4.
void CellTexts::Set(size_t i, std::string_view text, TextArena* arena) {
  ORVEK_INVARIANT(i < count_, "a cell of the row");
  if (text.size() > kCellTextMax) text = text.substr(0, kCellTextMax);
  uint32_t from = i ? End(i - 1) : 0, to = End(i);
  // Positions are kept as offsets, not pointers, because Reserve may replace the block. The tail
  // takes in the later texts and any fetched values behind them.
  size_t at = Header() + from, tail = size_ - (Header() + to);
  size_t size = size_ - (to - from) + text.size();
  Reserve(size, size_, arena);
  // The tail moves first, or a longer text would overwrite it; source and target can overlap,
  // hence memmove.
  std::memmove(data_ + at + text.size(), data_ + Header() + to, tail);
  std::memcpy(data_ + at, text.data(), text.size());
  size_ = static_cast<uint32_t>(size);
  int64_t delta = static_cast<int64_t>(text.size()) - (to - from);
  for (size_t j = i; j < count_; ++j) SetEnd(j, static_cast<uint32_t>(End(j) + delta));
}

namespace {
struct BuilderState {
  bool building = false;
  std::string buffer;
};
thread_local BuilderState g_builder;  // reached once a row: the builder keeps its address
}  // namespace

CellTexts::Builder::Builder(size_t count, size_t valueRoom) : Builder(count, valueRoom, nullptr) {}

// Texts are written straight behind the space for their offsets, so the finished bytes are already
// in the layout CellTexts uses. The room is for the longest possible texts: at 254 bytes a text,
// 10 cells take 10 * (4 + 254 + 1) = 2590 bytes plus valueRoom.
CellTexts::Builder::Builder(size_t count, size_t valueRoom, TextArena* arena)
    : arena_(arena), count_(count), header_(count * sizeof(uint32_t)), used_(header_), valueRoom_(valueRoom),
      room_(RoomFor(count, valueRoom)) {
  if (arena) {
    // A larger block would not come from the last chunk, and Return could then not give its unused
    // end back.
    ORVEK_INVARIANT(room_ <= TextArena::kChunk / 4, "a row built in the arena fits in its chunk's quarter");
    data_ = arena->Take(room_);
    return;
  }
  BuilderState& state = g_builder;
  ORVEK_INVARIANT(!state.building, "one row of texts is built at a time");
  state.building = true;
  building_ = &state.building;
  // The buffer only grows, so once it fits the widest row a thread builds, further rows allocate
  // nothing here.
  if (state.buffer.size() < room_) state.buffer.resize(room_);
  data_ = state.buffer.data();
}

CellTexts::Builder::~Builder() {
  if (building_) *building_ = false;
  // A row given up before Store gives its whole block back, provided nothing was taken from the
  // arena after it.
  if (arena_ && !stored_) arena_->Return(data_, room_, 0);
}

void CellTexts::Builder::Add(std::string_view text) {
  ORVEK_INVARIANT(next_ < count_, "no more texts than cells");
  if (text.size() > kCellTextMax) text = text.substr(0, kCellTextMax);
  std::memcpy(Room(), text.data(), text.size());
  Commit(text.size());
}

// The values have no length of their own in the block: they start where the last text ends, so all
// texts must be in before them.
void CellTexts::Builder::AddValues(std::string_view bytes) {
  ORVEK_INVARIANT(next_ == count_ && bytes.size() <= valueRoom_, "values follow every text, within their room");
  std::memmove(data_ + used_, bytes.data(), bytes.size());  // may come from ValueScratch
  used_ += bytes.size();
  valueRoom_ -= bytes.size();
}

void CellTexts::Builder::Store(CellTexts& cells) const {
  ORVEK_INVARIANT(next_ == count_ && !arena_, "every cell of the row has its text, in the thread's buffer");
  // The old texts are not kept, so Reserve copies nothing; a block that is too small is replaced
  // by one the texts own.
  cells.count_ = 0;
  cells.Reserve(used_, 0);
  std::memcpy(cells.data_, data_, used_);
  cells.size_ = static_cast<uint32_t>(used_);
  cells.count_ = static_cast<uint32_t>(count_);
}

void CellTexts::Builder::Store(CellTexts& cells, TextArena& arena) const {
  if (arena_) {
    ORVEK_INVARIANT(next_ == count_ && arena_ == &arena && !stored_, "a row built in the arena is stored once, there");
    // Cuts the block down to the bytes written. If another block was taken since, the end stays
    // unused and the row is still valid.
    arena.Return(data_, room_, used_);
    cells.Adopt(data_, false, used_);
    cells.size_ = static_cast<uint32_t>(used_);
    cells.count_ = static_cast<uint32_t>(count_);
    stored_ = true;
    return;
  }
  // The arena block goes in first, so that Reserve in the plain Store finds enough room and does
  // not give the row a heap block of its own.
  if (used_ > cells.capacity_) cells.Adopt(arena.Take(used_), false, used_);
  Store(cells);
}

// The column's flag mirrors the current row only, while the row's bit outlasts a change of row;
// SetCurrent restores the column flags from those bits.
void SetCellModified(Table& t, int index, bool on) {
  t.columns[index].modified = on;
  Row* r = FindRow(t, t.curRow);
  if (!r) return;
  uint64_t bit = Row::ModifiedBit(index);
  r->modifiedCells = on ? r->modifiedCells | bit : r->modifiedCells & ~bit;
}

// An insert row is held by being in `inserts`. A normal row also needs ROW_FILLED, because RowSlot
// can create slots that no fetch has filled.
Row* FindRow(Table& t, LONG row) {
  if (IsInsertRow(row)) {
    LONG k = row - TBL_FIRSTNEWROW;
    return k >= 0 && k < static_cast<LONG>(t.inserts.size()) ? &t.inserts[k] : nullptr;
  }
  if (row < 0 || row >= static_cast<LONG>(t.rows.size())) return nullptr;
  Row& r = t.rows[row];
  return (r.flags & ROW_FILLED) ? &r : nullptr;
}

// Needs a row of 0 or more. With 3 slots, asking for row 5 creates 3, 4 and 5; FindRow goes on
// treating 3 and 4 as not held.
Row& RowSlot(Table& t, LONG row) {
  LONG held = static_cast<LONG>(t.rows.size());
  if (row == held) t.rows.emplace_back();  // a fetch going on row by row
  else if (row > held) t.rows.resize(row + 1);
  return t.rows[row];
}

void MarkRow(Table& t, LONG row, WORD flags) {
  if (row >= 0 && row < static_cast<LONG>(t.rows.size())) t.rows.Mark(static_cast<size_t>(row), flags);
}

// Long cells take room only in tables that have long columns (or once one is stored).
void EnsureCells(Table& t, Row& r) {
  // Rows already wide enough are left alone, since EnsureCellCount would drop their fetched
  // values.
  if (r.CellCount() < t.columns.size()) r.EnsureCellCount(t.textArena, t.columns.size());
  if (t.longColumns) EnsureLongs(t, r);
}

void EnsureLongs(Table& t, Row& r) {
  t.rowsHoldLongs = true;
  if (r.longs.size() < t.columns.size()) r.longs.resize(t.columns.size(), LongCell{});
}

bool CountsOnDemand(const Table& t) { return (t.style[2] & 0x40) != 0; }

LONG AskRowCount(Table& t) {
  if (t.counted == -2) {
    // Set before the call, so that a slot that re-enters and asks again gets -1 and does not start
    // a second count.
    t.counted = -1;
    if (t.countRows) t.counted = t.countRows(t.hwnd);
  }
  return t.counted;
}

// A fixed last row wins outright; otherwise a count or an estimate is cut by knownEnd and
// rowLimit. With 40 rows held, 20 visible and nothing else known the answer is 60, or 50 under a
// rowLimit of 50.
LONG RowsKnown(Table& t) {
  if (t.lastRow >= 0) return t.lastRow + 1;
  if (!CountsOnDemand(t)) AskRowCount(t);
  LONG n = 0;
  if (t.counted >= 0) n = t.counted;
  else {
    // Searched from the back because the last slots may exist without having been filled.
    for (LONG i = static_cast<LONG>(t.rows.size()) - 1; i >= 0; --i)
      if (t.rows[i].flags & ROW_FILLED) { n = i + 1; break; }
    // Count unknown: one page more than held, so that scrolling asks for further rows.
    if (t.knownEnd < 0) n += std::max(1, VisibleRowCount(t));
  }
  if (t.knownEnd >= 0) n = std::min(n, t.knownEnd);
  n = std::min<LONG>(n, t.rowLimit);
  ORVEK_INVARIANT(n >= 0, "the count of rows lies in 0..rowLimit");
  return n;
}

LONG DisplayRowCount(Table& t) { return RowsKnown(t) + static_cast<LONG>(t.inserts.size()); }

// With 10 known rows and 2 insert rows, index 9 gives row 9, index 11 gives TBL_FIRSTNEWROW + 1
// and index 12 gives TBL_NOROW. DisplayIndexOf is the reverse.
LONG RowAtDisplay(Table& t, LONG index) {
  LONG known = RowsKnown(t);
  if (index < 0) return TBL_NOROW;
  if (index < known) return index;
  LONG k = index - known;
  return k < static_cast<LONG>(t.inserts.size()) ? TBL_FIRSTNEWROW + k : TBL_NOROW;
}

LONG DisplayIndexOf(Table& t, LONG row) {
  if (IsInsertRow(row)) {
    LONG k = row - TBL_FIRSTNEWROW;
    return k >= 0 && k < static_cast<LONG>(t.inserts.size()) ? RowsKnown(t) + k : -1;
  }
  return row >= 0 && row < RowsKnown(t) ? row : -1;
}

namespace {

// One row through the fetch-row slot; a refusal while the count is unknown ends the result.
bool FetchOneRow(Table& t, LONG row) {
  if (FindRow(t, row)) return true;
  if (t.knownEnd >= 0 && row >= t.knownEnd) return false;
  // Without a count the scroll range follows the rows fetched.
  bool grows = t.lastRow < 0 && t.counted < 0 && row >= static_cast<LONG>(t.rows.size());
  // The slot may start another fetch, so the row being fetched is put back afterwards and inFetch
  // counts the nesting.
  LONG saved = t.fetching;
  t.fetching = row;
  ++t.inFetch;
  BOOL ok = t.fetchRow(0, t.hwnd, row);
  --t.inFetch;
  t.fetching = saved;
  // The document may have destroyed the window during the call; the row is then not recorded, nor
  // is its refusal taken as the end.
  if (!IsWindow(t.hwnd)) return false;
  if (ok) {
    // The slot is looked up only after the call, as a nested fetch may have added rows meanwhile.
    Row& r = RowSlot(t, row);
    r.flags |= ROW_FILLED;
    EnsureCells(t, r);
    ORVEK_INVARIANT(FindRow(t, row) == &r && r.CellCount() >= t.columns.size(),
                    "a held row has a cell for every column");
    if (grows) DeferVerticalScrollBar(t);
    // The cap reached with the count unknown: whether the result holds more rows than the
    // table can show is the document's count to tell.
    if (row == t.rowLimit - 1 && t.lastRow < 0 && t.counted == -2 && CountsOnDemand(t))
      PostMessage(t.hwnd, kCountAtCapMessage, 0, 0);
    return true;
  }
  // With a count of 100, a refusal of row 60 sets knownEnd to 60 and RowsKnown shrinks to match; a
  // refusal of row 100 or later says nothing new.
  if (!ok && t.lastRow < 0 && (t.counted < 0 || row < t.counted)) {
    // The first row the document cannot deliver ends the result.
    if (t.knownEnd < 0 || row < t.knownEnd) t.knownEnd = row;
    UpdateScrollBars(t);
  }
  return false;
}

}  // namespace

// Held rows succeed before any limit is tested, insert rows included; an insert row that is not
// held is never asked of the document.
bool FetchRow(Table& t, LONG row) {
  if (row == TBL_NOROW) return false;
  if (FindRow(t, row)) return true;
  if (IsInsertRow(row) || row < 0 || row >= t.rowLimit) return false;
  if (t.lastRow >= 0 && row > t.lastRow) return false;
  if (t.knownEnd >= 0 && row >= t.knownEnd) return false;
  if (!t.fetchRow) return false;
  // While the count is unknown a row past the ones held comes after the rows before it,
  // fetched in order: the first one the document refuses is then the result's true end.
  // A refusal far past the end would end the result there, with the rows between the held
  // ones and it out of reach.
  if (t.lastRow < 0 && t.counted < 0) {
    // Walks back to the row after the nearest held one: with 0..9 held and row 15 wanted, 10..14
    // are fetched here and 15 by the last call.
    LONG from = row;
    while (from > 0 && !FindRow(t, from - 1)) --from;
    for (; from < row; ++from)
      if (!FetchOneRow(t, from) || !IsWindow(t.hwnd)) return false;
  }
  return FetchOneRow(t, row);
}

// Ids count from 1: id 3 is index 2, and id 0 or one past the last column gives -1.
int ColumnIndexOfId(const Table& t, WORD id) {
  return id >= 1 && id <= t.columns.size() ? id - 1 : -1;
}

int PositionOfIndex(const Table& t, int index) {
  auto it = std::find(t.order.begin(), t.order.end(), index);
  return it == t.order.end() ? -1 : static_cast<int>(it - t.order.begin());
}

const CellTexts& CellsOf(Table& t, Row& r) {
  const CellTexts& cells = r.Cells(t.textArena);
  ORVEK_INVARIANT(!r.Unformed(), "no reader sees an unformed row");
  return cells;
}

// Does not fetch: a row that is not held reads as empty. The text is a copy, so later changes to
// the row do not affect it.
std::string CellText(Table& t, LONG row, int index) {
  Row* r = FindRow(t, row);
  if (!r || index < 0 || static_cast<size_t>(index) >= r->CellCount()) return {};
  return std::string(CellsOf(t, *r)[index]);
}

void SetCellText(Table& t, LONG row, int index, std::string_view text) {
  Row* r = FindRow(t, row);
  // Tested against the columns, not the row's cells, as EnsureCells widens a row that has fewer.
  if (!r || index < 0 || static_cast<size_t>(index) >= t.columns.size()) return;
  EnsureCells(t, *r);
  r->SetText(t.textArena, index, text);
  InvalidateRow(t, row);
}

void Notify(Table& t, WORD code, LPARAM argument) {
  if (t.notify) t.notify(t.hwnd, code, argument);
  // The callback may have destroyed the window, so it is tested again before its id is read for
  // the parent.
  if (t.parent && IsWindow(t.hwnd))
    SendMessage(t.parent, WM_COMMAND, GetWindowWord(t.hwnd, GWW_ID), MAKELONG(HandleToWord(t.hwnd), code));
}

// The fetch comes first, so a refused row leaves the current cell as it was. The position is
// clamped: 9 among 4 columns becomes 3.
bool SetCurrent(Table& t, LONG row, int pos, bool notify) {
  if (row != TBL_NOROW && !FetchRow(t, row)) return false;
  if (!t.order.empty()) pos = std::clamp<int>(pos, 0, static_cast<int>(t.order.size()) - 1);
  else pos = 0;
  LONG old = t.curRow;
  int oldPos = t.curPos;
  t.curRow = row;
  t.curPos = pos;
  ORVEK_INVARIANT(t.order.empty() ? pos == 0 : pos >= 0 && pos < static_cast<int>(t.order.size()),
                  "the current position is a column's display position");
  ORVEK_INVARIANT(row == TBL_NOROW || FindRow(t, row), "the current row is held");
  if (old != row) {
    // A row made current again shows the marks its cells were given.
    const Row* r = row == TBL_NOROW ? nullptr : FindRow(t, row);
    for (size_t i = 0; i < t.columns.size(); ++i)
      t.columns[i].modified = r && (r->modifiedCells & Row::ModifiedBit(static_cast<int>(i)));
    InvalidateRow(t, old);
    InvalidateRow(t, row);
    if (t.view == TBLVIEW_FORM) InvalidateRect(t.hwnd, nullptr, TRUE);
    // Sent last, when the row, position and column marks agree, because the receiver may re-enter
    // the table.
    if (notify) Notify(t, TBLN_ROWCHANGED, row);
  } else if (oldPos != pos) {
    InvalidateRow(t, row);
  }
  return true;
}

TblCellPosition CurrentCell(Table& t) {
  TblCellPosition p{};
  SendMessage(t.hwnd, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&p));
  return p;
}

// Ends the edit first, so that validation runs with no edit open. Only leaving a current row for
// another is validated, and an answer of 0 keeps the focus where it is.
bool MoveFocus(Table& t, LONG row, int pos) {
  if (!EndEdit(t, true)) return false;
  if (row != t.curRow && t.curRow != TBL_NOROW && t.validate) {
    WORD id = t.curPos < static_cast<int>(t.order.size()) ? t.columns[t.order[t.curPos]].id : 0;
    WORD flags = IsInsertRow(t.curRow) ? 0x8000 : 0;
    if (t.validate(t.hwnd, id, flags, t.curRow) == 0) return false;
  }
  if (row != TBL_NOROW && !FetchRow(t, row)) return false;
  if (t.order.empty()) pos = 0;
  else pos = std::clamp<int>(pos, 0, static_cast<int>(t.order.size()) - 1);
  // Insert rows turn negative in a SHORT: 0x8001 becomes -32767, which NormalRow maps back to
  // 0x8001.
  TblFocusCell f{static_cast<SHORT>(row), 0, -1, -1};
  if (!t.order.empty()) f.columnWindow = HandleToWord(t.columns[t.order[pos]].window);
  return SendMessage(t.hwnd, TBLM_SETFOCUSCELL, 0, reinterpret_cast<LPARAM>(&f)) != 0;
}

void ClearSelection(Table& t) {
  for (Row& r : t.rows) if (r.selected) r.selected = false;
  for (Row& r : t.inserts) r.selected = false;
  // IsSelected tests this flag before any row, so clearing the rows alone would leave everything
  // selected.
  if (t.allSelected) t.allSelected = false;
  InvalidateRect(t.hwnd, nullptr, FALSE);
}

void SelectRange(Table& t, LONG from, LONG to, bool add) {
  if (!add) ClearSelection(t);
  // Works in display indices, so a range can run from normal rows into insert rows and its ends
  // may come in either order. If an end is not shown nothing is added, though without `add` the
  // old selection is already gone.
  LONG a = DisplayIndexOf(t, from), b = DisplayIndexOf(t, to);
  if (a < 0 || b < 0) return;
  if (a > b) std::swap(a, b);
  for (LONG i = a; i <= b; ++i) {
    LONG row = RowAtDisplay(t, i);
    // Stops at the first row that cannot be had; the rows before it stay selected.
    if (!FetchRow(t, row)) break;
    if (Row* r = FindRow(t, row)) r->selected = true;
  }
  InvalidateRect(t.hwnd, nullptr, FALSE);
}

bool IsSelected(Table& t, LONG row) {
  // Answers for rows not fetched yet too, as they have no record to carry a mark.
  if (t.allSelected && row != TBL_NOROW) return true;
  Row* r = FindRow(t, row);
  return r && r->selected;
}

}  // namespace appkrn::table
