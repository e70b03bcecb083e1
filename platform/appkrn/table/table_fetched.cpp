// Fetched rows formed when first read; the layout of their values and the forms they
// point to are in table_fetched.h.
#include "platform/appkrn/table/table_fetched.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/appkrn/db/cursor.h"
#include "platform/toolslib/cell_format.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"

namespace appkrn::table {

namespace {

bool IsNumberType(BYTE type) {
  return type == DBTYPE_INTEGER || type == DBTYPE_SMALLINT || type == DBTYPE_FLOAT || type == DBTYPE_DECIMAL;
}
bool IsDateType(BYTE type) { return type == DBTYPE_DATE || type == DBTYPE_TIME || type == DBTYPE_DATETIME; }
WORD DateKind(BYTE type) { return type == DBTYPE_DATE ? TCK_DATE : type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME; }

ValueKind KindOf(BYTE type) {
  if (type == DBTYPE_LONGVARCHAR) return ValueKind::Long;
  return IsNumberType(type) || IsDateType(type) ? ValueKind::Packed : ValueKind::Text;
}

size_t PictureLength(const TblColumn& c, const char* pic) {
  return strnlen(pic, TBLCOL_NAMESIZE - static_cast<size_t>(pic - c.name));
}

// Whether the n bytes at `bytes` and `b` are the same: short runs without a call.
bool SameBytes(const char* bytes, const char* b, size_t n) {
  auto same = [&](auto word) {
    decltype(word) x, y, u, w;
    std::memcpy(&x, bytes, sizeof x);
    std::memcpy(&y, b, sizeof y);
    std::memcpy(&u, bytes + n - sizeof u, sizeof u);  // the last bytes, overlapping
    std::memcpy(&w, b + n - sizeof w, sizeof w);
    return x == y && u == w;
  };
  if (n >= 8 && n <= 16) return same(uint64_t{});
  if (n >= 4 && n < 8) return same(uint32_t{});
  return std::memcmp(bytes, b, n) == 0;
}
// Whether `bytes` starts with `as`: names and pictures.
bool SameBytes(const char* bytes, const std::string& as) { return SameBytes(bytes, as.data(), as.size()); }

// Whether values of `c` become texts as `v` says. Once a fetch for every column of every
// row: the name and picture compared as the bytes they were, without measuring them.
bool SameDescription(const ValueForm& v, const TblColumn& c) {
  if (v.type != c.type) return false;
  if (v.kind != ValueKind::Packed) return true;
  return v.scale == c.scale && SameBytes(c.name, v.described);
}

ValueForm FormOf(const TblColumn& c) {
  ValueForm v;
  v.type = c.type;
  v.scale = c.scale;
  v.kind = KindOf(c.type);
  if (v.kind != ValueKind::Packed) return v;
  const char* pic = PictureOf(c);
  if (pic) v.picture.assign(pic, PictureLength(c, pic));
  // Through the picture's terminator (the name's when there is none), within the record.
  size_t end = pic ? static_cast<size_t>(pic - c.name) + v.picture.size() + 1 : strnlen(c.name, TBLCOL_NAMESIZE) + 2;
  v.described.assign(c.name, std::min<size_t>(end, TBLCOL_NAMESIZE));
  return v;
}

bool IsNull(const TblColumn& c) { return c.valueLen == 0xFFFF || !c.buffer; }

// A text column's value as its cell shows it (up to its first NUL), into out
// (kCellTextMax bytes).
size_t CopyText(const TblColumn& c, char* out) {
  size_t len = std::min<size_t>(c.valueLen, c.bufSize ? c.bufSize - 1u : 0);
  const char* text = reinterpret_cast<const char*>(c.buffer);
  len = std::min(strnlen(text, len), kCellTextMax);
  std::memcpy(out, text, len);
  return len;
}

size_t PackedSize(const char* packed) { return 1 + std::min<size_t>(static_cast<BYTE>(packed[0]), 12); }

// A number or date column's value packed into out (kPackedMax bytes); its size.
size_t PackValue(const TblColumn& c, char* out) {
  static_assert(sizeof(DbNumber) == kPackedMax);
  if (c.bufSize >= kPackedMax) {
    std::memcpy(out, c.buffer, kPackedMax);  // the length byte, then the data bytes
    return PackedSize(out);
  }
  DbNumber n{};
  std::memcpy(&n, c.buffer, std::min<size_t>(c.bufSize, sizeof n));
  size_t data = std::min<size_t>(n.len, sizeof n.data);
  out[0] = static_cast<char>(n.len);
  std::memcpy(out + 1, n.data, data);
  return 1 + data;
}

// A number or date by the conversion block: by the column's picture, or whatever the
// fast paths leave. Returns the text's length in out (256 bytes).
size_t FormatByBlock(const ValueForm& v, const DbNumber& n, const char* pic, char* out) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszDest = out;
  d.wDestSize = 256;
  d.number = n;
  BOOL ok;
  if (IsDateType(v.type)) {
    if (!NumDecodeDate(&n, &d.parts)) return 0;
    d.wKind = DateKind(v.type);
    d.lpszOutPicture = pic;
    ok = ToolsFormatDateTime(&d);
  } else {
    if (pic) {
      d.wKind = TCK_PICTURE;
      d.lpszPicture = pic;
    } else if (v.type == DBTYPE_DECIMAL && v.scale != 255 && v.scale > 0) {
      // Money shows as money: at least the declared decimals ("25.00"), never fewer
      // digits than the value has.
      d.wUseDefaults = 0;
      d.chThousand = 0;
      d.wDecimals = v.scale;
    }
    ok = ToolsFormatNumber(&d);
  }
  if (!ok) {
    // A picture the formatter refuses shows the plain value rather than nothing.
    NumToText(&n, out, 256);
  }
  return strnlen(out, 256);
}

// The display text of a packed value into out (kCellTextMax + 1 bytes), and its length:
// by the column's picture, else in the kernel's settings (tools::Format*Cell give the
// block's text without building one).
size_t FormatPacked(const tools::CellForms& forms, const ValueForm& v, const DbNumber& n, char* out) {
  if (!n.len) return 0;
  const char* pic = v.picture.empty() ? nullptr : v.picture.c_str();
  int len = -1;
  if (!pic) {
    static_assert(tools::kCellTextRoom <= kCellTextMax + 1);
    if (IsDateType(v.type))
      len = tools::FormatDateCell(forms, n, DateKind(v.type), out);
    else
      len = tools::FormatNumberCell(forms, n, v.type == DBTYPE_DECIMAL && v.scale != 255 ? v.scale : 0, out);
  }
  if (len >= 0) return static_cast<size_t>(len);
  char text[256];
  size_t length = std::min(FormatByBlock(v, n, pic, text), kCellTextMax);
  std::memcpy(out, text, length);
  return length;
}

// A new form for the array's first `n` columns, the table's from now on; false when a
// record is missing.
bool MakeFormOf(Table& t, HTBLCOLARRAY columns, int n) {
  auto form = std::make_unique<FetchForm>();
  form->columns.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (!c) return false;
    form->columns.push_back(FormOf(*c));
    form->kinds.push_back(form->columns.back().kind);
    form->packedColumns += form->columns.back().kind == ValueKind::Packed;
  }
  t.fetchForms.MakeCurrent(std::move(form));
  return true;
}

}  // namespace

const char* PictureOf(const TblColumn& c) {
  const char* name = c.name;
  size_t n = strnlen(name, TBLCOL_NAMESIZE);
  return n + 1 < TBLCOL_NAMESIZE && name[n + 1] ? name + n + 1 : nullptr;
}

FetchForms::FetchForms() = default;
FetchForms::~FetchForms() = default;

FetchForm* FetchForms::MakeCurrent(std::unique_ptr<FetchForm> form) {
  for (auto it = forms_.begin(); it != forms_.end(); ++it)
    if ((*it)->columns == form->columns) {
      std::rotate(it, it + 1, forms_.end());  // the kept one is the current one
      return forms_.back().get();
    }
  forms_.push_back(std::move(form));
  return forms_.back().get();
}

void FetchForms::KeepOnlyCurrent() {
  if (forms_.size() > 1) forms_.erase(forms_.begin(), forms_.end() - 1);
}

void Row::SetText(TextArena& arena, size_t i, std::string_view text) {
  cells_.Set(i, text, &arena);
  if (form_) {
    ORVEK_INVARIANT(cells_.Values().size() >= cells_.size(), "a fetched row has a state byte a cell");
    cells_.MutableValues()[i] = 0;
  }
}

void Row::EnsureCellCount(TextArena& arena, size_t n) {
  if (cells_.size() >= n) return;
  if (unformed_) Form(arena);
  cells_.resize(n, &arena);
  form_ = nullptr;
}

void Row::ClearCells() {
  cells_.clear();
  form_ = nullptr;
  unformed_ = false;
}

void Row::StoreFetched(const CellTexts::Builder& texts, const FetchForm* form, TextArena& arena) {
  texts.Store(cells_, arena);
  modifiedCells = 0;  // the database's values again
  form_ = form;
  unformed_ = form->packedColumns > 0;
  ORVEK_INVARIANT(cells_.Values().size() >= cells_.size(), "a fetched row has a state byte a cell");
}

int Row::CompareFetched(size_t i, const TblColumn& value) const {
  const FetchForm* f = form_;
  if (!f || i >= cells_.size() || i >= f->columns.size()) return TBLFETCHED_UNKNOWN;
  const char* held = cells_.Values().data() + cells_.size();
  const ValueKind* kinds = f->kinds.data();
  for (size_t j = 0; j < i; ++j)
    if (kinds[j] == ValueKind::Packed) held += PackedSize(held);
  return CompareFetchedAt(i, value, held);
}

void Row::CompareFetchedRow(size_t n, const TblColumn* const* values, const char* which, int* answers) const {
  const FetchForm* f = form_;
  size_t known = f ? std::min(cells_.size(), f->columns.size()) : 0;
  // One walk over the packed values, column by column, instead of one a cell.
  const char* held = cells_.Values().data() + cells_.size();
  const ValueKind* kinds = known ? f->kinds.data() : nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (i >= known) {
      if (which[i]) answers[i] = TBLFETCHED_UNKNOWN;
      continue;
    }
    if (which[i]) answers[i] = values[i] ? CompareFetchedAt(i, *values[i], held) : TBLFETCHED_UNKNOWN;
    if (kinds[i] == ValueKind::Packed) held += PackedSize(held);  // asked for or not
  }
}

// `held`: where cell i's packed value lies (the block's values past the state bytes,
// after the packed values of the cells before it).
int Row::CompareFetchedAt(size_t i, const TblColumn& value, const char* held) const {
  const FetchForm* f = form_;
  size_t count = cells_.size();
  ORVEK_INVARIANT(f && i < count && i < f->columns.size(), "a compared cell is one of the fetch's");
  const char* values = cells_.Values().data();
  BYTE state = static_cast<BYTE>(values[i]);
  if (!(state & kFetched)) return TBLFETCHED_UNKNOWN;  // set since the fetch, or a long cell
  const ValueForm& v = f->columns[i];
  if (v.kind == ValueKind::Long || !SameDescription(v, value)) return TBLFETCHED_UNKNOWN;
  bool null = (state & kNull) != 0;
  if (IsNull(value) || null) return IsNull(value) && null ? TBLFETCHED_SAME : TBLFETCHED_DIFFERENT;
  if (v.kind != ValueKind::Packed) {  // a text cell's value is its text, formed or not
    char now[kCellTextMax + 1];
    size_t size = CopyText(value, now);
    return cells_[i] == std::string_view(now, size) ? TBLFETCHED_SAME : TBLFETCHED_DIFFERENT;
  }
  ORVEK_INVARIANT(static_cast<size_t>(held - values) < cells_.Values().size(), "the packed value lies within the row's block");
  char now[kPackedMax];
  size_t size = PackValue(value, now);
  return size == PackedSize(held) && SameBytes(held, now, size) ? TBLFETCHED_SAME : TBLFETCHED_DIFFERENT;
}

void Row::Form(TextArena& arena) {
  const FetchForm& f = *form_;
  size_t count = cells_.size();
  std::string_view values = cells_.Values();
  ORVEK_INVARIANT(values.size() >= count, "a fetched row has a state byte a cell");
  const tools::CellForms& forms = tools::CellFormsInForce();
  CellTexts::Builder texts(count, values.size());
  size_t at = count;
  for (size_t i = 0; i < count; ++i) {
    if (i >= f.columns.size() || f.columns[i].kind != ValueKind::Packed) {
      texts.Add(cells_[i]);
      continue;
    }
    const char* packed = values.data() + at;
    at += PackedSize(packed);
    BYTE state = static_cast<BYTE>(values[i]);
    if (!(state & kFetched)) {
      texts.Add(cells_[i]);  // set since the fetch
    } else if (state & kNull) {
      texts.Commit(0);
    } else {
      DbNumber n{};
      n.len = static_cast<BYTE>(packed[0]);
      std::memcpy(n.data, packed + 1, PackedSize(packed) - 1);
      texts.Commit(FormatPacked(forms, f.columns[i], n, texts.Room()));
    }
  }
  ORVEK_INVARIANT(at <= values.size(), "the packed values lie within the row's block");
  texts.AddValues(values);
  texts.Store(cells_, arena);
  unformed_ = false;
}

bool StoreFetchedRow(Table& t, Row& r, HTBLCOLARRAY columns, DBCURSOR cursor) {
  size_t count = t.columns.size();
  // The array's records lie side by side: looked up once, not once a column.
  const appkrn::db::ColArray* array = appkrn::db::FindColArray(columns);
  int n = array ? static_cast<int>(std::min(array->cols.size(), count)) : 0;
  const TblColumn* first = n > 0 ? array->cols.data() : nullptr;
  if (!t.fetchForms.Current() || t.fetchForms.Current()->columns.size() != static_cast<size_t>(n))
    if (!MakeFormOf(t, columns, n)) return false;
  // Columns the array does not describe keep their texts.
  const CellTexts* kept = nullptr;
  if (static_cast<size_t>(n) < count) {
    EnsureCells(t, r);
    kept = &CellsOf(t, r);
  }
  // The row by the table's form, checked column by column as it goes (the document may
  // have described its array anew in place); a column described otherwise starts the row
  // again by a new form.
  for (bool remade = false;; remade = true) {
    const FetchForm& form = *t.fetchForms.Current();
    size_t valueRoom = count + form.packedColumns * kPackedMax;
    // A row fetched for the first time is written where it stays.
    bool placed = !r.HasBlock() && CellTexts::Builder::RoomFor(count, valueRoom) <= TextArena::kChunk / 4;
    CellTexts::Builder texts(count, valueRoom, placed ? &t.textArena : nullptr);
    char* state = texts.ValueScratch();
    char* packed = state + count;
    int i = 0;
    for (; i < n; ++i) {
      const TblColumn* c = first + i;
      const ValueForm& v = form.columns[i];
      if (!SameDescription(v, *c)) break;
      bool null = IsNull(*c);
      switch (v.kind) {
        case ValueKind::Long:
          // A long value shows its start, as far as the cell goes; NULL shows nothing.
          state[i] = 0;
          if (c->valueLen != 0xFFFF) texts.Add(appkrn::db::LongValueStart(cursor, i + 1, kCellTextMax));
          else texts.Commit(0);
          break;
        case ValueKind::Text:
          state[i] = static_cast<char>(kFetched | (null ? kNull : 0));
          texts.Commit(null ? 0 : CopyText(*c, texts.Room()));
          break;
        case ValueKind::Packed:
          state[i] = static_cast<char>(kFetched | (null ? kNull : 0));
          if (null) *packed++ = 0;
          else packed += PackValue(*c, packed);
          texts.Commit(0);  // formed when first read
          break;
      }
    }
    if (i < n) {
      ORVEK_INVARIANT(!remade, "a form made from the array describes it");
      if (remade || !MakeFormOf(t, columns, n)) return false;
      continue;
    }
    for (size_t k = n; k < count; ++k) {
      state[k] = 0;
      texts.Add((*kept)[k]);
    }
    texts.AddValues(std::string_view(state, static_cast<size_t>(packed - state)));
    r.StoreFetched(texts, t.fetchForms.Current(), t.textArena);
    return true;
  }
}

}  // namespace appkrn::table
