// The TBL* services over the table control: handing fetched rows over, column widths,
// flag queries and column titles.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/table/table_control.h"
#include "platform/toolslib/cell_format.h"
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

// A number or date by the conversion block: by the column's picture, or whatever the
// fast paths leave. Returns the text's length in out (256 bytes).
size_t FormatByBlock(const TblColumn& c, const DbNumber& n, const char* pic, char* out) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszDest = out;
  d.wDestSize = 256;
  d.number = n;
  BOOL ok;
  if (IsDateType(c.type)) {
    if (!NumDecodeDate(&n, &d.parts)) return 0;
    d.wKind = c.type == DBTYPE_DATE ? TCK_DATE : c.type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
    d.lpszOutPicture = pic;
    ok = ToolsFormatDateTime(&d);
  } else {
    if (pic) {
      d.wKind = TCK_PICTURE;
      d.lpszPicture = pic;
    } else if (c.type == DBTYPE_DECIMAL && c.scale != 255 && c.scale > 0) {
      // Money shows as money: at least the declared decimals ("25.00"), never fewer
      // digits than the value has.
      d.wUseDefaults = 0;
      d.chThousand = 0;
      d.wDecimals = c.scale;
    }
    ok = ToolsFormatNumber(&d);
  }
  if (!ok) {
    // A picture the formatter refuses shows the plain value rather than nothing.
    NumToText(&n, out, 256);
  }
  return strnlen(out, 256);
}

// The display text of a fetched value into `out` (kCellTextMax + 1 bytes), and its
// length: numbers and dates by the column's picture, else in the kernel's settings
// (tools::Format*Cell give the block's text without building one).
size_t FormatValue(const tools::CellForms& forms, const TblColumn& c, char* out) {
  if (c.valueLen == 0xFFFF || !c.buffer || c.type == DBTYPE_LONGVARCHAR) return 0;
  bool date = IsDateType(c.type);
  if (date || IsNumberType(c.type)) {
    DbNumber n{};
    if (c.bufSize >= sizeof n) memcpy(&n, c.buffer, sizeof n);
    else memcpy(&n, c.buffer, c.bufSize);
    if (!n.len) return 0;
    const char* pic = PictureOf(c);
    int len = -1;
    if (!pic) {
      static_assert(tools::kCellTextRoom <= kCellTextMax + 1);
      if (date)
        len = tools::FormatDateCell(forms, n, c.type == DBTYPE_DATE ? TCK_DATE : c.type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME, out);
      else
        len = tools::FormatNumberCell(forms, n, c.type == DBTYPE_DECIMAL && c.scale != 255 ? c.scale : 0, out);
    }
    if (len >= 0) return static_cast<size_t>(len);
    char text[256];
    size_t length = std::min(FormatByBlock(c, n, pic, text), kCellTextMax);
    memcpy(out, text, length);
    return length;
  }
  size_t len = std::min<size_t>(c.valueLen, c.bufSize ? c.bufSize - 1u : 0);
  const char* text = reinterpret_cast<const char*>(c.buffer);
  len = std::min(strnlen(text, len), kCellTextMax);
  memcpy(out, text, len);
  return len;
}

}  // namespace

extern "C" {

BOOL TBLSETFETCHEDROWTEXT(HWND table, HTBLCOLARRAY columns, DBCURSOR cursor) {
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
  size_t count = t->columns.size();
  int n = std::min<int>(TBLCOLARRAYSIZE(columns), static_cast<int>(count));
  if (static_cast<size_t>(n) < count) EnsureCells(*t, *r);
  const tools::CellForms& forms = tools::CellFormsInForce();
  CellTexts::Builder texts(count);
  // The array's records lie side by side: looked up once, not once a column.
  const TblColumn* first = n > 0 ? TBLCOLARRAYDREF(columns, 0) : nullptr;
  bool adjacent = first && TBLCOLARRAYDREF(columns, n - 1) == first + (n - 1);
  for (int i = 0; i < n; ++i) {
    const TblColumn* c = adjacent ? first + i : TBLCOLARRAYDREF(columns, i);
    if (!c) return FALSE;
    // A long value shows its start, as far as the cell goes; NULL shows nothing.
    if (c->type == DBTYPE_LONGVARCHAR && c->valueLen != 0xFFFF)
      texts.Add(appkrn::db::LongValueStart(cursor, i + 1, kCellTextMax));
    else
      texts.Commit(FormatValue(forms, *c, texts.Room()));
  }
  // Columns the array does not describe keep their texts.
  for (size_t i = n; i < count; ++i) texts.Add(r->cells[i]);
  texts.Store(r->cells, t->textArena);
  EnsureCells(*t, *r);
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
