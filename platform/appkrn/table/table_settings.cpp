// The column-settings block that document files embed: per column its width, display
// position, data width, state and its name and type, so that a reader can tell whether
// the result still has the columns the settings were written for.
//
// Layout (little-endian words): 1, total length in bytes (both words included), column
// count, then per column: pixel width, display position, data width, state, type byte,
// name length byte, the name. A reader that does not know the block skips it by its first
// two words.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/appkrn/table/table_control.h"

using namespace appkrn::table;

namespace {

constexpr WORD kBlockVersion = 1;

void PutWord(std::string& s, WORD w) {
  s += static_cast<char>(w & 0xFF);
  s += static_cast<char>(w >> 8);
}
WORD GetWord(const std::string& s, size_t at) {
  return static_cast<WORD>(static_cast<BYTE>(s[at]) | (static_cast<BYTE>(s[at + 1]) << 8));
}

std::string ColumnName(HTBLCOLARRAY columns, int i) {
  const TblColumn* c = columns ? TBLCOLARRAYDREF(columns, i) : nullptr;
  return c ? std::string(c->name, strnlen(c->name, TBLCOL_NAMESIZE)) : std::string();
}
BYTE ColumnType(HTBLCOLARRAY columns, int i) {
  const TblColumn* c = columns ? TBLCOLARRAYDREF(columns, i) : nullptr;
  return c ? c->type : 0;
}

std::string BuildBlock(Table& t, HTBLCOLARRAY columns) {
  std::string s;
  PutWord(s, kBlockVersion);
  PutWord(s, 0);
  PutWord(s, static_cast<WORD>(t.columns.size()));
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const Column& c = t.columns[i];
    PutWord(s, static_cast<WORD>(c.width));
    PutWord(s, static_cast<WORD>(PositionOfIndex(t, static_cast<int>(i))));
    PutWord(s, static_cast<WORD>(c.dataWidth));
    PutWord(s, c.state);
    s += static_cast<char>(ColumnType(columns, static_cast<int>(i)));
    std::string name = ColumnName(columns, static_cast<int>(i)).substr(0, 255);
    s += static_cast<char>(name.size());
    s += name;
  }
  WORD len = static_cast<WORD>(s.size());
  s[2] = static_cast<char>(len & 0xFF);
  s[3] = static_cast<char>(len >> 8);
  return s;
}

}  // namespace

extern "C" {

// The same block in a moveable global block, for the clipboard format
// "Orvek:ColumnSettings".
HGLOBAL TBLGETCOLUMNSETTINGS(HWND table, HTBLCOLARRAY columns) {
  Table* t = TableFromWindow(table);
  if (!t) return nullptr;
  std::string s = BuildBlock(*t, columns);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(s.size()));
  if (!h) return nullptr;
  memcpy(GlobalLock(h), s.data(), s.size());
  GlobalUnlock(h);
  return h;
}

// Display settings: the TableStyle record as it stands (130 bytes).
BOOL TBLSAVETABLESETTINGS(HFILE file, const TableStyle* style) {
  return style && _lwrite(file, reinterpret_cast<LPCSTR>(style), sizeof *style) == sizeof *style;
}
BOOL TBLREADTABLESETTINGS(HFILE file, TableStyle* style) {
  if (!style) return FALSE;
  TableStyle read;
  if (_lread(file, &read, sizeof read) != sizeof read) return FALSE;
  *style = read;  // only a whole record replaces the document's
  return TRUE;
}

// The sort order: a length word, then the sort block's bytes (a StrBlock); 0 for none.
BOOL TBLSAVEORDERBY(HFILE file, HGLOBAL sort) {
  DWORD size = sort ? GlobalSize(sort) : 0;
  const char* p = size ? static_cast<const char*>(GlobalLock(sort)) : nullptr;
  std::string bytes;
  if (p) {
    // The StrBlock up to its closing empty text, not the block's rounding.
    size_t n = 0;
    while (n < size && p[n]) n += strnlen(p + n, size - n) + 1;
    bytes.assign(p, std::min<size_t>(n + 1, size));
    GlobalUnlock(sort);
  }
  if (bytes.size() > 0xFFFF) return FALSE;
  std::string out;
  PutWord(out, static_cast<WORD>(bytes.size()));
  out += bytes;
  return _lwrite(file, out.data(), static_cast<UINT>(out.size())) == out.size();
}
BOOL TBLREADORDERBY(HFILE file, HGLOBAL* sort) {
  std::string head(2, '\0');
  if (!sort || _lread(file, head.data(), 2) != 2) return FALSE;
  WORD n = GetWord(head, 0);
  *sort = nullptr;
  if (!n) return TRUE;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1u);
  if (!h) return FALSE;
  auto* p = static_cast<char*>(GlobalLock(h));
  bool ok = _lread(file, p, n) == n;
  p[n] = 0;
  GlobalUnlock(h);
  if (!ok) {
    GlobalFree(h);
    return FALSE;
  }
  *sort = h;
  return TRUE;
}

int TBLCOLUMNSETTINGSIZE(HWND table, HTBLCOLARRAY columns) {
  Table* t = TableFromWindow(table);
  return t ? static_cast<int>(BuildBlock(*t, columns).size()) : 0;
}

BOOL TBLSAVECOLUMNSETTINGS(HFILE file, HWND table, HTBLCOLARRAY columns) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  std::string s = BuildBlock(*t, columns);
  if (s.size() > 0xFFFF) return FALSE;
  return _lwrite(file, s.data(), static_cast<UINT>(s.size())) == s.size();
}

int TBLREADCOLUMNSETTINGS(HFILE file, HWND table, HTBLCOLARRAY columns, int, int, int apply) {
  Table* t = TableFromWindow(table);
  std::string head(4, '\0');
  if (_lread(file, head.data(), 2) != 2) return 0;
  WORD first = GetWord(head, 0);
  if (first == 0) return 1;  // no settings were written
  size_t total;
  if (first >= 267) {
    total = first;  // a block that is only its length
    head.resize(2);
  } else {
    if (_lread(file, head.data() + 2, 2) != 2) return 0;
    total = GetWord(head, 2);
  }
  if (total < head.size()) return 0;
  std::string s = head;
  s.resize(total);
  UINT rest = static_cast<UINT>(total - head.size());
  if (rest && _lread(file, s.data() + head.size(), rest) != rest) return 0;
  if (first != kBlockVersion || s.size() < 6 || !t) return t ? 2 : 0;
  size_t count = GetWord(s, 4), at = 6;
  struct Entry { WORD width, pos, dataWidth, state; BYTE type; std::string name; };
  std::vector<Entry> entries;
  for (size_t i = 0; i < count; ++i) {
    if (at + 10 > s.size()) return 0;
    Entry e{GetWord(s, at), GetWord(s, at + 2), GetWord(s, at + 4), GetWord(s, at + 6),
            static_cast<BYTE>(s[at + 8]), {}};
    size_t n = static_cast<BYTE>(s[at + 9]);
    at += 10;
    if (at + n > s.size()) return 0;
    e.name.assign(s, at, n);
    at += n;
    entries.push_back(std::move(e));
  }
  bool fits = entries.size() == t->columns.size();
  for (size_t i = 0; fits && i < entries.size(); ++i)
    fits = entries[i].type == ColumnType(columns, static_cast<int>(i)) &&
           entries[i].name == ColumnName(columns, static_cast<int>(i));
  if (!fits) return 2;
  if (apply) {
    for (size_t i = 0; i < entries.size(); ++i) {
      Column& c = t->columns[i];
      c.width = entries[i].width;
      c.dataWidth = std::clamp<int>(entries[i].dataWidth, 1, 255);
      c.state = entries[i].state;
    }
    // Positions: stable by the stored position, so a damaged list still names each column once.
    std::vector<int> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return entries[a].pos < entries[b].pos; });
    t->order = order;
    UpdateScrollBars(*t);
    InvalidateRect(table, nullptr, TRUE);
  }
  return 1;
}

}  // extern "C"
