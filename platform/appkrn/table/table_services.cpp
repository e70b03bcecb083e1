// The TBL* services over the table control: handing fetched rows over, column widths,
// flag queries and column titles.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/appkrn/table/table_control.h"
#include "platform/appkrn/table/table_fetched.h"

using namespace appkrn::table;

extern "C" {

// Looks up the Table behind a window and lets callers store a fetched row, compare fetched values,
// test row flags or collect headings; the width calculation needs only a column description.
// Storing a row sets ROW_FILLED, and the flag query skips rows without it. A window with no table
// gets a failure or empty answer.
BOOL TBLSETFETCHEDROWTEXT(HWND table, HTBLCOLARRAY columns, DBCURSOR cursor) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  // During a fetch the values belong to the row being fetched, which need not be the current one.
  LONG row = t->inFetch ? t->fetching : t->curRow;
  if (row == TBL_NOROW) return FALSE;
  Row* r;
  if (IsInsertRow(row)) {
    r = FindRow(*t, row);
    if (!r) return FALSE;
  } else {
    // RowSlot is asked only for rows within the limit; an insert row must already exist.
    if (row < 0 || row >= t->rowLimit) return FALSE;
    r = &RowSlot(*t, row);
  }
  if (!StoreFetchedRow(*t, *r, columns, cursor)) return FALSE;
  EnsureCells(*t, *r);
  r->flags |= ROW_FILLED;
  if (!t->inFetch) InvalidateRow(*t, row);
  return TRUE;
}

int TBLCOMPAREFETCHEDVALUE(HWND table, LONG row, WORD column, const TblColumn* value) {
  Table* t = TableFromWindow(table);
  Row* r = t && value ? FindRow(*t, NormalRow(row)) : nullptr;
  // Columns count from 1 here; column 0 would wrap to a huge index in the subtraction below.
  if (!r || column < 1) return TBLFETCHED_UNKNOWN;
  return r->CompareFetched(column - 1u, *value);
}

BOOL TBLCOMPAREFETCHEDROW(HWND table, LONG row, WORD count, const TblColumn* const* values, const char* which,
                          int* answers) {
  Table* t = TableFromWindow(table);
  Row* r = t && values && which && answers ? FindRow(*t, NormalRow(row)) : nullptr;
  if (!r) return FALSE;
  r->CompareFetchedRow(count, values, which, answers);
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
  // A picture can only widen the column: a date of 10 with a 12-character picture gives 12.
  if (pic) width = std::max<int>(width, static_cast<int>(strlen(pic)));
  return std::clamp(width, 1, 254);
}

BOOL TBLFLAGSEXIST(HWND table, WORD mask, WORD exclusion) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  auto hit = [&](const Row& r) { return (r.flags & ROW_FILLED) && (r.flags & mask) && !(r.flags & exclusion); };
  bool held = false;  // only the chunks whose marks may hold the mask (table_rows.h)
  // Each visit overwrites held, so a hit returns false to end the walk before a later miss resets
  // it.
  t->rows.ForEachMayHold(mask, [&](size_t, const Row& r) { return !(held = hit(r)); });
  return held || std::any_of(t->inserts.begin(), t->inserts.end(), hit);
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
  // The second zero closes the list: Id and Name take 3 + 5 + 1 = 9 bytes.
  block += '\0';
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(block.size()));
  if (!h) return nullptr;
  memcpy(GlobalLock(h), block.data(), block.size());
  GlobalUnlock(h);
  return h;
}

}  // extern "C"
