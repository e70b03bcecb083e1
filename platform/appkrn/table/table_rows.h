// The row cache of a table window (table_rows.cpp): the rows the document delivered
// through its fetch-row slot, what the control knows of their number, cell texts, the
// current cell and the selection.
//
// Row numbers: normal rows 0.. live in `rows` by number; insert rows are numbered
// TBL_FIRSTNEWROW + k for `inserts[k]`; TBL_NOROW is no row. Display indices count the
// known normal rows first, then the insert rows.
//
// A normal row's slot is held (ROW_FILLED) once its fetch succeeded; it then has a cell
// for every column. The count of rows moves through these states:
//   unknown     (lastRow < 0, counted -2 or -1, knownEnd < 0): as many as held plus a
//               page, so that scrolling asks for more;
//   ended       (knownEnd >= 0): the first row the document refused ends the result;
//   counted     (counted >= 0): the count-rows slot's answer, asked once;
//   fixed       (lastRow >= 0): the document named its last row.
// Unless the document fixed it, the count lies in 0..rowLimit. A table that counts on
// demand asks the count once the last row it may hold was fetched (kCountAtCapMessage,
// posted): the document then tells the user when its result holds more rows than shown.
//
// A row's cell texts (CellTexts) lie in one block: the end offset of every text, then the
// texts back to back, each at most 254 bytes, then (rows from a fetch) the values the
// fetch handed over. A fetched row stores all of them at once. Every block of a table
// row is cut from the table's TextArena (many rows a chunk, no allocation a row), a block
// that must grow later too: the new one is cut from the arena, the old one lies unused
// until the arena is emptied. Arena blocks are not freed by their rows: the arena is
// emptied only when the table holds no rows (ClearRows) and goes with the table.
//
// So a table's row owns nothing but its long cells (Row::OwnsNothing): its texts are the
// arena's and its fetch form the table's (FetchForms). Rows of a table that gave no row
// long cells are dropped with their chunks, no row visited (RowSequence::ClearOwningNothing).
//
// Fetched values (table_fetched.h): a fetch keeps numbers and dates in their packed form
// and forms their texts only when something first reads the row's cells; until then the
// row is unformed and its number and date cells hold no text. Row keeps its cells
// private: every reader goes through CellsOf (or Row::Cells), which forms the row first,
// so no reader sees an unformed row.
//
// Current cell: `curRow` is TBL_NOROW or a held row; `curPos` a display position of a
// column (0 when there are none).
//
// Invariants (ORVEK_INVARIANT) check the held rows' cells, the count and the current
// position. No reference into `rows` or `inserts` survives a slot call: slots re-enter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/db/chunk_pool.h"
#include "platform/win/invariant.h"

namespace appkrn::table {

struct Table;
struct FetchForm;

inline constexpr size_t kCellTextMax = TBL_CELLTEXTMAX;  // 255-byte cells

// Blocks for many rows' texts, cut from pool chunks and never freed one by one.
class TextArena {
 public:
  static constexpr size_t kChunk = ChunkPool::kChunk;
  char* Take(size_t size) {  // inline: once a fetched row
    if (size > kChunk / 4 || room_ - used_ < size) return TakeNew(size);
    char* block = chunks_.back().get() + used_;
    used_ += size;
    return block;
  }
  // The block last taken, of `size` bytes, keeps only its first `used`.
  void Return(char* block, size_t size, size_t used) {
    ORVEK_INVARIANT(used <= size, "a block keeps at most its size");
    if (!chunks_.empty() && block + size == chunks_.back().get() + used_) used_ -= size - used;
  }
  void Clear();  // only while no row holds a block from it

 private:
  char* TakeNew(size_t size);  // a block of its own, or the start of a new chunk
  std::vector<PooledChunk> chunks_;
  std::vector<std::unique_ptr<char[]>> large_;  // blocks of more than a quarter chunk
  size_t used_ = 0, room_ = 0;  // of the last chunk
};

class CellTexts {
 public:
  CellTexts() = default;
  CellTexts(CellTexts&& o) noexcept { *this = std::move(o); }
  CellTexts& operator=(CellTexts&& o) noexcept {
    if (this != &o) {
      Release();
      data_ = o.data_, owned_ = o.owned_, size_ = o.size_, capacity_ = o.capacity_, count_ = o.count_;
      o.data_ = nullptr, o.owned_ = false, o.size_ = o.capacity_ = o.count_ = 0;
    }
    return *this;
  }
  ~CellTexts() { Release(); }
  size_t size() const { return count_; }
  size_t capacity() const { return capacity_; }  // 0: no block
  std::string_view operator[](size_t i) const {
    uint32_t from = i ? End(i - 1) : 0;
    return std::string_view(data_ + Header() + from, End(i) - from);
  }
  void clear() {
    size_ = 0;
    count_ = 0;
  }
  // A block that must grow is cut from `arena` when one is given, else the texts' own.
  void resize(size_t n, TextArena* arena = nullptr);  // cells added are empty; a change of count drops the values
  void Set(size_t i, std::string_view text, TextArena* arena = nullptr);  // the values stay behind the texts
  bool OwnsBlock() const { return owned_; }
  // The bytes behind the texts (a fetch's values; table_fetched.h), empty when none.
  std::string_view Values() const {
    size_t at = TextsEnd();
    return std::string_view(data_ + at, size_ - at);
  }
  char* MutableValues() { return data_ + TextsEnd(); }
  void DropValues() { size_ = static_cast<uint32_t>(TextsEnd()); }

  // The texts of a whole row, written in place one after the other, then stored in the
  // row at once (Store). One builder at a time per thread, but for those in an arena.
  class Builder {
   public:
    // valueRoom: bytes AddValues may add behind the texts.
    explicit Builder(size_t count, size_t valueRoom = 0);
    // With an arena: written straight into a block of it, for a row that has no block
    // yet; Store with that arena keeps the block and gives back what the row does not
    // use. Only for rows whose room (RoomFor) is at most a quarter of the arena's chunk.
    // Without: as above.
    Builder(size_t count, size_t valueRoom, TextArena* arena);
    static size_t RoomFor(size_t count, size_t valueRoom) {
      return count * (sizeof(uint32_t) + kCellTextMax + 1) + valueRoom;
    }
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    // Room for the next text: kCellTextMax + 1 bytes.
    char* Room() { return data_ + used_; }
    void Commit(size_t length) {  // cut to kCellTextMax
      if (length > kCellTextMax) length = kCellTextMax;
      used_ += length;
      uint32_t e = static_cast<uint32_t>(used_ - header_);
      std::memcpy(data_ + next_ * sizeof e, &e, sizeof e);
      ++next_;
    }
    void Add(std::string_view text);
    // Bytes behind the texts, once every text is in (at most valueRoom in all).
    void AddValues(std::string_view bytes);
    // valueRoom bytes where no text reaches, to gather the values in before AddValues.
    char* ValueScratch() { return data_ + header_ + count_ * (kCellTextMax + 1); }
    void Store(CellTexts& cells) const;
    // The same, a block too small replaced by one cut from the arena.
    void Store(CellTexts& cells, TextArena& arena) const;

   private:
    char* data_;
    bool* building_ = nullptr;    // the thread's buffer in use
    TextArena* arena_ = nullptr;  // else written in a block of it
    mutable bool stored_ = false;
    size_t count_, header_, used_, next_ = 0, valueRoom_, room_;
  };

 private:
  size_t Header() const { return count_ * sizeof(uint32_t); }
  size_t TextsEnd() const { return count_ ? Header() + End(count_ - 1) : 0; }
  uint32_t End(size_t i) const {
    uint32_t e;
    std::memcpy(&e, data_ + i * sizeof e, sizeof e);
    return e;
  }
  void SetEnd(size_t i, uint32_t e) { std::memcpy(data_ + i * sizeof e, &e, sizeof e); }
  // Room for at least `size` bytes; keeps the first `keep` bytes.
  void Reserve(size_t size, size_t keep, TextArena* arena = nullptr);
  char* NewBlock(size_t size, TextArena* arena) { return arena ? arena->Take(size) : new char[size]; }
  void Adopt(char* block, bool owned, size_t capacity) {  // the old block freed if owned
    Release();
    data_ = block;
    owned_ = owned;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void Release() {
    if (owned_) delete[] data_;
    data_ = nullptr;
    owned_ = false;
  }
  char* data_ = nullptr;
  bool owned_ = false;  // else cut from a TextArena
  uint32_t size_ = 0, capacity_ = 0;
  uint32_t count_ = 0;
};

// The fetch forms (table_fetched.h) a table's rows point to: every form made since the
// rows were last cleared, the last one the form the next fetch shares. Rows hold plain
// pointers, so no row releases anything; the forms but the current one go once no row is
// left (KeepOnlyCurrent). A form describing an array as one kept does is not made again,
// so a document switching between descriptions keeps one form for each.
class FetchForms {
 public:
  FetchForms();   // these two in table_fetched.cpp, where a form is complete
  FetchForms(const FetchForms&) = delete;
  FetchForms& operator=(const FetchForms&) = delete;
  ~FetchForms();
  FetchForm* Current() const { return forms_.empty() ? nullptr : forms_.back().get(); }
  // `form` is the current one from now on: it, or the kept form equal to it.
  FetchForm* MakeCurrent(std::unique_ptr<FetchForm> form);
  void KeepOnlyCurrent();  // only while no row points to a form
  size_t size() const { return forms_.size(); }

 private:
  std::vector<std::unique_ptr<FetchForm>> forms_;
};

// One row of the cache. Its cells are read through Cells (CellsOf), which forms the
// texts of an unformed row first; Unformed rows exist only between a fetch and the first
// read of their cells.
class Row {
 public:
  WORD flags = 0;
  bool selected = false;
  // The cells marked modified since the row was fetched (bit i: the column at index i; the
  // columns from the 64th on share the last bit), kept while other rows are current.
  uint64_t modifiedCells = 0;
  static uint64_t ModifiedBit(int index) { return uint64_t{1} << (index < 63 ? index : 63); }
  std::vector<LongCell> longs;

  size_t CellCount() const { return cells_.size(); }
  // Nothing to free when the row goes: no long cells, texts in the table's arena.
  bool OwnsNothing() const { return longs.capacity() == 0 && !cells_.OwnsBlock(); }
  bool HasBlock() const { return cells_.capacity() != 0; }
  bool Unformed() const { return unformed_; }
  const CellTexts& Cells(TextArena& arena) {
    if (unformed_) Form(arena);
    return cells_;
  }
  // A cell's new text: no longer the value its fetch gave.
  void SetText(TextArena& arena, size_t i, std::string_view text);
  // At least n cells (formed first); the fetched values are dropped.
  void EnsureCellCount(TextArena& arena, size_t n);
  void ClearCells();
  // A fetch's texts and values (table_fetched.h), unformed when the form has numbers or dates.
  void StoreFetched(const CellTexts::Builder& texts, const FetchForm* form, TextArena& arena);
  // TBLCOMPAREFETCHEDVALUE: whether cell i still holds the value its fetch gave and
  // `value` holds that value (table_fetched.cpp).
  int CompareFetched(size_t i, const TblColumn& value) const;
  // TBLCOMPAREFETCHEDROW: CompareFetched of each cell i < n with which[i] set into answers[i].
  void CompareFetchedRow(size_t n, const TblColumn* const* values, const char* which, int* answers) const;

 private:
  void Form(TextArena& arena);  // table_fetched.cpp
  int CompareFetchedAt(size_t i, const TblColumn& value, const char* held) const;
  CellTexts cells_;
  const FetchForm* form_ = nullptr;  // of the fetch whose values the block holds (the table's); null none
  bool unformed_ = false;
};

// The normal rows by number, in chunks of kChunk records that are never moved: a fetch
// adds rows one by one up to tens of thousands, and growing copies none of them. Rows
// 0..size()-1 are constructed; a chunk holds rows [k * kChunk, (k + 1) * kChunk) and
// only the last chunk may be partly used. The chunks are the ChunkPool's.
//
// Marks: each chunk keeps every flag but ROW_FILLED that a row of it was given since the
// chunk came (Mark, through MarkRow at every write of a row's flags; kept across erase's
// moves). A flag search skips the chunks whose marks hold none of its flags
// (ForEachMayHold), so a table of tens of thousands of rows with a few edits is not
// walked row by row for them. Marks only grow: a chunk whose rows lost their flags is
// still walked.
class RowSequence {
 public:
  static constexpr size_t kChunk = ChunkPool::kChunk / sizeof(Row);

  template <bool kConst>
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const Row*, Row*>;
    using reference = std::conditional_t<kConst, const Row&, Row&>;
    using Owner = std::conditional_t<kConst, const RowSequence, RowSequence>;
    Iter() = default;
    Iter(Owner* s, size_t i) : s_(s), i_(i) {}
    reference operator*() const { return (*s_)[i_]; }
    pointer operator->() const { return &(*s_)[i_]; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    Iter operator++(int) {
      Iter r = *this;
      ++i_;
      return r;
    }
    bool operator==(const Iter& o) const { return i_ == o.i_; }

   private:
    Owner* s_ = nullptr;
    size_t i_ = 0;
  };

  RowSequence() = default;
  RowSequence(const RowSequence&) = delete;
  RowSequence& operator=(const RowSequence&) = delete;
  ~RowSequence() { clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Row& operator[](size_t i) { return *At(i); }
  const Row& operator[](size_t i) const { return *At(i); }
  Iter<false> begin() { return {this, 0}; }
  Iter<false> end() { return {this, size_}; }
  Iter<true> begin() const { return {this, 0}; }
  Iter<true> end() const { return {this, size_}; }

  Row& emplace_back() {
    if (size_ == chunks_.size() * kChunk) {
      chunks_.push_back(TakeChunk());
      marks_.push_back(0);
    }
    Row* r = new (Slot(size_)) Row();
    ++size_;
    return *r;
  }
  void pop_back() {
    At(--size_)->~Row();
    if (size_ + kChunk <= chunks_.size() * kChunk) chunks_.pop_back(), marks_.pop_back();
  }
  void resize(size_t n) {
    while (size_ > n) pop_back();
    while (size_ < n) emplace_back();
  }
  // The rows after i move up by one; a chunk's first row takes its marks to the chunk before.
  void erase(size_t i) {
    for (size_t j = i; j + 1 < size_; ++j) (*this)[j] = std::move((*this)[j + 1]);
    for (size_t k = i / kChunk; k + 1 < marks_.size(); ++k) marks_[k] |= marks_[k + 1];
    pop_back();
  }
  void clear() {
    while (size_ > 0) At(--size_)->~Row();
    chunks_.clear();
    marks_.clear();
  }
  void Mark(size_t i, WORD flags) {
    ORVEK_INVARIANT(i < size_, "a row of the sequence is marked");
    marks_[i / kChunk] |= static_cast<WORD>(flags & ~ROW_FILLED);
  }
  // f(i, row) for every row of the chunks that may hold a row with any of `mask`'s flags
  // (every row when the mask has ROW_FILLED, which is not marked), in number order, while
  // f returns true.
  template <class F>
  void ForEachMayHold(WORD mask, F&& f) const {
    for (size_t k = 0; k < chunks_.size(); ++k) {
      size_t from = k * kChunk, to = std::min(size_, from + kChunk);
      const Row* rows = At(from);
      if (!(mask & ROW_FILLED) && !(marks_[k] & mask)) {
        if (win::InvariantChecks())
          for (size_t i = 0; i < to - from; ++i)
            ORVEK_INVARIANT(!(rows[i].flags & mask), "a chunk's marks hold its rows' flags");
        continue;
      }
      for (size_t i = 0; i < to - from; ++i)
        if (!f(from + i, rows[i])) return;
    }
  }
  // clear() for rows that own nothing (Row::OwnsNothing): no row is visited, no
  // destructor would free anything; the chunks go back to the pool.
  void ClearOwningNothing() {
    if (win::InvariantChecks())
      for (size_t i = 0; i < size_; ++i) ORVEK_INVARIANT(At(i)->OwnsNothing(), "rows cleared unvisited own nothing");
    size_ = 0;
    chunks_.clear();
    marks_.clear();
  }

 private:
  static_assert(alignof(Row) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a pool chunk is aligned for rows");
  void* Slot(size_t i) const { return chunks_[i / kChunk].get() + (i % kChunk) * sizeof(Row); }
  Row* At(size_t i) const { return std::launder(static_cast<Row*>(Slot(i))); }
  std::vector<PooledChunk> chunks_;
  std::vector<WORD> marks_;  // a chunk's
  size_t size_ = 0;
};

inline bool IsInsertRow(LONG row) { return row > TBL_NOROW && row <= 0xFFFF; }
// Message argument -> row number (insert rows 0x8000 and up).
inline LONG NormalRow(LONG row) { return row < 0 || row >= TBL_NOROW ? row & 0xFFFF : row; }
Row* FindRow(Table& t, LONG row);  // a held row, or null
// Marks the current row's cell of the column at `index` (un)modified.
void SetCellModified(Table& t, int index, bool on);
Row& RowSlot(Table& t, LONG row);  // creates a normal row's slot
// After a held row's flags were set (any but ROW_FILLED): the row's chunk keeps them as
// marks (RowSequence). Every write of a row's flags goes through it; insert rows need none.
void MarkRow(Table& t, LONG row, WORD flags);
LONG RowsKnown(Table& t);          // rows 0..n-1 that exist as far as the control knows
// Style byte 2 bit 0x40 (documents that fetch in the background): the count-rows slot is
// asked only when the end of the result is wanted (Ctrl+End, scrolling to the bottom) or
// reached (the row cap fetched), as counting reads every row and ends the background fetch.
bool CountsOnDemand(const Table& t);
LONG AskRowCount(Table& t);        // the count-rows slot's answer, asked once; -1 none
LONG DisplayRowCount(Table& t);    // rows shown: known rows and the insert rows
LONG RowAtDisplay(Table& t, LONG index);
LONG DisplayIndexOf(Table& t, LONG row);
bool FetchRow(Table& t, LONG row);  // through the fetch-row slot when not held
void EnsureCells(Table& t, Row& r);
// The row's cell texts, formed first if the row is unformed: what every reader reads.
const CellTexts& CellsOf(Table& t, Row& r);
void EnsureLongs(Table& t, Row& r);
int ColumnIndexOfId(const Table& t, WORD id);
int PositionOfIndex(const Table& t, int index);
std::string CellText(Table& t, LONG row, int index);
void SetCellText(Table& t, LONG row, int index, std::string_view text);
void Notify(Table& t, WORD code, LPARAM argument = 0);

// Current cell.
bool SetCurrent(Table& t, LONG row, int pos, bool notify = true);
bool MoveFocus(Table& t, LONG row, int pos);  // validates, then TBLM_SETFOCUSCELL to itself
TblCellPosition CurrentCell(Table& t);        // through TBLM_GETCURCELL to itself

// Selection.
void ClearSelection(Table& t);
void SelectRange(Table& t, LONG from, LONG to, bool add);
bool IsSelected(Table& t, LONG row);

}  // namespace appkrn::table
