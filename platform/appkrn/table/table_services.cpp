// The TBL* services over the table control: handing fetched rows over, column widths,
// the row clipboard by delayed rendering, flag queries, column titles and the column
// settings block of document files.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/appkrn/table/table_control.h"
#include "platform/toolslib/toolslib.h"

using namespace appkrn::table;

namespace {

const char* PictureOf(const TblColumn& c) {
  const char* name = c.name;
  size_t n = strnlen(name, TBLCOL_NAMESIZE);
  return n + 1 < TBLCOL_NAMESIZE && name[n + 1] ? name + n + 1 : nullptr;
}

bool IsNumberType(BYTE type) {
  return type == DBTYPE_INTEGER || type == DBTYPE_SMALLINT || type == DBTYPE_FLOAT || type == DBTYPE_DECIMAL;
}
bool IsDateType(BYTE type) { return type == DBTYPE_DATE || type == DBTYPE_TIME || type == DBTYPE_DATETIME; }

// The display text of a fetched value: numbers and dates by the column's picture, else
// the kernel's settings.
std::string FormatValue(const TblColumn& c) {
  if (c.valueLen == 0xFFFF || !c.buffer) return {};
  if (IsNumberType(c.type) || IsDateType(c.type)) {
    DbNumber n{};
    memcpy(&n, c.buffer, std::min<size_t>(sizeof n, c.bufSize));
    if (!n.len) return {};
    char out[256];
    ValueConvDesc d;
    ToolsConvInit(&d);
    d.lpszDest = out;
    d.wDestSize = sizeof out;
    d.number = n;
    const char* pic = PictureOf(c);
    BOOL ok;
    if (IsDateType(c.type)) {
      if (!NumDecodeDate(&n, &d.parts)) return {};
      d.wKind = c.type == DBTYPE_DATE ? TCK_DATE : c.type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
      d.lpszOutPicture = pic;
      ok = ToolsFormatDateTime(&d);
    } else {
      if (pic) {
        d.wKind = TCK_PICTURE;
        d.lpszPicture = pic;
      }
      ok = ToolsFormatNumber(&d);
    }
    if (!ok) {
      // A picture the formatter refuses shows the plain value rather than nothing.
      char plain[NUM_TEXT_MAX];
      NumToText(&n, plain, sizeof plain);
      return plain;
    }
    return out;
  }
  if (c.type == DBTYPE_LONGVARCHAR) return {};
  size_t len = std::min<size_t>(c.valueLen, c.bufSize ? c.bufSize - 1u : 0);
  return std::string(reinterpret_cast<const char*>(c.buffer), strnlen(reinterpret_cast<const char*>(c.buffer), len));
}

#pragma pack(push, 1)
// The render cache of a row copy: which rows of which table, as text when rendered.
struct RenderCache {
  WORD table;
  WORD headers;
  LONG count;  // rows that follow; -1 every row
  // LONG rows[count]
};
#pragma pack(pop)

HGLOBAL MakeCache(Table& t, const std::vector<LONG>& rows, bool all) {
  DWORD size = sizeof(RenderCache) + (all ? 0 : static_cast<DWORD>(rows.size() * sizeof(LONG)));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!h) {
    Notify(t, TBLN_OUTOFMEMORY);
    return nullptr;
  }
  auto* c = static_cast<RenderCache*>(GlobalLock(h));
  c->table = HandleToWord(t.hwnd);
  c->headers = 0;
  c->count = all ? -1 : static_cast<LONG>(rows.size());
  if (!all) memcpy(c + 1, rows.data(), rows.size() * sizeof(LONG));
  GlobalUnlock(h);
  return h;
}

bool AnnounceCopy(Table& t) {
  if (!OpenClipboard(t.hwnd)) return false;
  EmptyClipboard();
  SetClipboardData(CF_TEXT, nullptr);  // rendered on demand through the owner
  CloseClipboard();
  return true;
}

void AppendRow(Table& t, std::string& out, LONG row) {
  bool first = true;
  for (size_t p = 0; p < t.order.size(); ++p) {
    if (!IsShown(t, static_cast<int>(p))) continue;
    if (!first) out += '\t';
    first = false;
    const Column& c = t.columns[t.order[p]];
    if (!c.isLong) out += CellText(t, row, t.order[p]);
  }
  out += "\r\n";
}

}  // namespace

extern "C" {

BOOL TBLSETFETCHEDROWTEXT(HWND table, HTBLCOLARRAY columns, DBCURSOR) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  LONG row = t->inFetch ? t->fetching : t->curRow;
  if (row == TBL_NOROW) return FALSE;
  Row* r;
  if (IsInsertRow(row)) {
    r = FindRow(*t, row);
    if (!r) return FALSE;
  } else {
    if (row < 0 || row >= t->rowLimit) return FALSE;
    r = &RowSlot(*t, row);
  }
  EnsureCells(*t, *r);
  int n = std::min<int>(TBLCOLARRAYSIZE(columns), static_cast<int>(t->columns.size()));
  for (int i = 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (!c) return FALSE;
    r->cells[i] = FormatValue(*c);
    if (r->cells[i].size() > 254) r->cells[i].resize(254);
  }
  r->flags |= ROW_FILLED;
  if (!t->inFetch) InvalidateRow(*t, row);
  return TRUE;
}

int TBLCALCCOLUMNDATAWIDTH(int, const TblColumn* c) {
  if (!c) return 0;
  const char* pic = PictureOf(*c);
  int width;
  switch (c->type) {
    case DBTYPE_INTEGER: width = 11; break;
    case DBTYPE_SMALLINT: width = 6; break;
    case DBTYPE_FLOAT: width = 22; break;
    case DBTYPE_DECIMAL: width = (c->length ? c->length : 15) + 2; break;
    case DBTYPE_DATE: width = 10; break;
    case DBTYPE_TIME: width = 8; break;
    case DBTYPE_DATETIME: width = 26; break;
    case DBTYPE_LONGVARCHAR: width = 10; break;
    default: width = c->length ? c->length : 1; break;
  }
  if (pic) width = std::max<int>(width, static_cast<int>(strlen(pic)));
  return std::clamp(width, 1, 254);
}

BOOL TBLCANDOCOPY(HWND table) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  if (t->allSelected) return RowsKnown(*t) > 0 || !t->inserts.empty();
  for (const Row& r : t->rows) if (r.selected) return TRUE;
  for (const Row& r : t->inserts) if (r.selected) return TRUE;
  return t->curRow != TBL_NOROW;
}

// Rows pasted from the clipboard are the documents' to insert; the control takes none.
BOOL TBLCANDOPASTE(HWND) { return FALSE; }

HGLOBAL TBLDOCOPY(HWND table, HTBLCOLARRAY, HGLOBAL) {
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return nullptr;
  if (t->allSelected) return TBLDOCOPYALL(table, nullptr, nullptr);
  std::vector<LONG> rows;
  for (LONG i = 0; i < static_cast<LONG>(t->rows.size()); ++i)
    if (t->rows[i].selected && (t->rows[i].flags & ROW_FILLED)) rows.push_back(i);
  for (LONG k = 0; k < static_cast<LONG>(t->inserts.size()); ++k)
    if (t->inserts[k].selected) rows.push_back(TBL_FIRSTNEWROW + k);
  if (rows.empty() && t->curRow != TBL_NOROW) rows.push_back(t->curRow);
  if (rows.empty()) return nullptr;
  HGLOBAL cache = MakeCache(*t, rows, false);
  if (cache && !AnnounceCopy(*t)) {
    GlobalFree(cache);
    return nullptr;
  }
  return cache;
}

HGLOBAL TBLDOCOPYALL(HWND table, HTBLCOLARRAY, HGLOBAL) {
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return nullptr;
  HGLOBAL cache = MakeCache(*t, {}, true);
  if (cache && !AnnounceCopy(*t)) {
    GlobalFree(cache);
    return nullptr;
  }
  return cache;
}

HGLOBAL TBLDOCOPYFLAGS(HWND table, HTBLCOLARRAY, HGLOBAL, WORD flags, WORD notFlags) {
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return nullptr;
  std::vector<LONG> rows;
  for (LONG i = 0; i < static_cast<LONG>(t->rows.size()); ++i) {
    WORD f = t->rows[i].flags;
    if ((f & ROW_FILLED) && (f & flags) && !(f & notFlags)) rows.push_back(i);
  }
  for (LONG k = 0; k < static_cast<LONG>(t->inserts.size()); ++k) {
    WORD f = t->inserts[k].flags;
    if ((f & flags) && !(f & notFlags)) rows.push_back(TBL_FIRSTNEWROW + k);
  }
  if (rows.empty()) return nullptr;
  HGLOBAL cache = MakeCache(*t, rows, false);
  if (cache && !AnnounceCopy(*t)) {
    GlobalFree(cache);
    return nullptr;
  }
  return cache;
}

BOOL TBLDOCOPYHEADERS(HWND table, HTBLCOLARRAY) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  std::string text;
  char title[256];
  bool first = true;
  for (size_t p = 0; p < t->order.size(); ++p) {
    if (!IsShown(*t, static_cast<int>(p))) continue;
    if (!first) text += '\t';
    first = false;
    GetWindowText(t->columns[t->order[p]].heading, title, sizeof title);
    text += title;
  }
  text += "\r\n";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
  if (!h) return FALSE;
  memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  if (!OpenClipboard(t->hwnd)) {
    GlobalFree(h);
    return FALSE;
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  return TRUE;
}

BOOL TBLDOSELECTALL(HWND table) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  t->allSelected = true;
  InvalidateRect(table, nullptr, FALSE);
  return TRUE;
}

BOOL TBLDORENDERFORMAT(HWND table, HGLOBAL cache, UINT format) {
  Table* t = TableFromWindow(table);
  if (!t || !cache || format != CF_TEXT) return FALSE;
  auto* c = static_cast<const RenderCache*>(GlobalLock(cache));
  if (!c) return FALSE;
  std::vector<LONG> rows;
  LONG count = c->count;
  if (count >= 0) {
    const LONG* p = reinterpret_cast<const LONG*>(c + 1);
    rows.assign(p, p + count);
  }
  GlobalUnlock(cache);
  std::string text;
  if (count < 0) {
    // Every row: copying all is the user's request, so the rows are fetched here.
    for (LONG r = 0; r < t->rowLimit && FetchRow(*t, r); ++r) AppendRow(*t, text, r);
    for (LONG k = 0; k < static_cast<LONG>(t->inserts.size()); ++k) AppendRow(*t, text, TBL_FIRSTNEWROW + k);
  } else {
    for (LONG r : rows)
      if (FetchRow(*t, r)) AppendRow(*t, text, r);
  }
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
  if (!h) {
    Notify(*t, TBLN_OUTOFMEMORY);
    return FALSE;
  }
  memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  return TRUE;
}

BOOL TBLDORENDERALLFORMATS(HWND table, HGLOBAL cache) {
  if (GetClipboardOwner() != table || !OpenClipboard(table)) return FALSE;
  BOOL ok = TBLDORENDERFORMAT(table, cache, CF_TEXT);
  CloseClipboard();
  return ok;
}

BOOL TBLFLAGSEXIST(HWND table, WORD mask, WORD exclusion) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  auto hit = [&](const Row& r) { return (r.flags & ROW_FILLED) && (r.flags & mask) && !(r.flags & exclusion); };
  return std::any_of(t->rows.begin(), t->rows.end(), hit) || std::any_of(t->inserts.begin(), t->inserts.end(), hit);
}

HGLOBAL TBLGETCOLUMNTITLES(HWND table) {
  Table* t = TableFromWindow(table);
  if (!t) return nullptr;
  std::string block;
  char title[256];
  for (size_t p = 0; p < t->order.size(); ++p) {
    GetWindowText(t->columns[t->order[p]].heading, title, sizeof title);
    block += title;
    block += '\0';
  }
  block += '\0';
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(block.size()));
  if (!h) return nullptr;
  memcpy(GlobalLock(h), block.data(), block.size());
  GlobalUnlock(h);
  return h;
}

}  // extern "C"
