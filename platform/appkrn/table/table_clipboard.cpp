// The table's row clipboard. Copy announces text and the kernel's transfer format by
// delayed rendering and hands the document a render cache (which rows, which table);
// the owner renders on WM_RENDERFORMAT with TBLDORENDERFORMAT. Cut is a copy whose rows
// are then marked deleted, clear marks them without copying (new rows simply go), and
// paste appends the rows on the clipboard as new rows, from the transfer format while
// its serving window lives, else from tab-separated text. A document leaves columns out
// of a copy by setting bit 0 of their records in its column array around the call.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/table/table_control.h"

using namespace appkrn::table;

namespace {

#pragma pack(push, 1)
struct RenderCache {
  WORD table;
  WORD rendered;  // kRendered* bits: what WM_RENDERALLFORMATS need not render again
  HTBLCOLARRAY columns;
  LONG count;  // rows that follow; -1 every row
  WORD leftOut;  // column indexes that follow the rows: marked at the copy, not rendered
  // LONG rows[count]; WORD leftOut[leftOut]
};
#pragma pack(pop)

constexpr WORD kRenderedText = 1, kRenderedTransfer = 2;

UINT TransferFormat() { return CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER); }

// The rows a copy, cut or clear acts on: the selection, else the current row.
std::vector<LONG> ChosenRows(Table& t, bool* all) {
  *all = t.allSelected;
  std::vector<LONG> rows;
  if (t.allSelected) return rows;
  for (LONG i = 0; i < static_cast<LONG>(t.rows.size()); ++i)
    if (t.rows[i].selected && (t.rows[i].flags & ROW_FILLED)) rows.push_back(i);
  for (LONG k = 0; k < static_cast<LONG>(t.inserts.size()); ++k)
    if (t.inserts[k].selected) rows.push_back(TBL_FIRSTNEWROW + k);
  if (rows.empty() && t.curRow != TBL_NOROW) rows.push_back(t.curRow);
  return rows;
}

// Every row, fetched as far as the result goes: only for what the user asked of all rows.
std::vector<LONG> EveryRow(Table& t) {
  appkrn::db::FetchPass pass;
  std::vector<LONG> rows;
  for (LONG r = 0; r < t.rowLimit && FetchRow(t, r); ++r) rows.push_back(r);
  for (LONG k = 0; k < static_cast<LONG>(t.inserts.size()); ++k) rows.push_back(TBL_FIRSTNEWROW + k);
  return rows;
}

// The table's columns whose records the document marked: rendering happens later, when
// the marks are gone again.
std::vector<WORD> MarkedColumns(const Table& t, HTBLCOLARRAY columns) {
  std::vector<WORD> marked;
  int records = columns ? TBLCOLARRAYSIZE(columns) : 0;
  for (int i = 0; i < records && i < static_cast<int>(t.columns.size()); ++i)
    if (TBLCOLARRAYDREF(columns, i)->flags & TCF_MARK) marked.push_back(static_cast<WORD>(i));
  return marked;
}

HGLOBAL MakeCache(Table& t, HTBLCOLARRAY columns, const std::vector<LONG>& rows, bool all) {
  std::vector<WORD> leftOut = MarkedColumns(t, columns);
  LONG count = all ? 0 : static_cast<LONG>(rows.size());
  DWORD size = sizeof(RenderCache) + static_cast<DWORD>(count * sizeof(LONG) + leftOut.size() * sizeof(WORD));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!h) {
    Notify(t, TBLN_OUTOFMEMORY);
    return nullptr;
  }
  auto* c = static_cast<RenderCache*>(GlobalLock(h));
  c->table = HandleToWord(t.hwnd);
  c->rendered = 0;
  c->columns = columns;
  c->count = all ? -1 : count;
  c->leftOut = static_cast<WORD>(leftOut.size());
  auto* p = reinterpret_cast<LONG*>(c + 1);
  if (count) memcpy(p, rows.data(), count * sizeof(LONG));
  if (!leftOut.empty()) memcpy(p + count, leftOut.data(), leftOut.size() * sizeof(WORD));
  GlobalUnlock(h);
  return h;
}

bool ReadCache(HGLOBAL cache, HTBLCOLARRAY* columns, std::vector<LONG>* rows, bool* all, std::vector<WORD>* leftOut) {
  auto* c = static_cast<const RenderCache*>(GlobalLock(cache));
  if (!c) return false;
  rows->clear();
  leftOut->clear();
  *columns = c->columns;
  *all = c->count < 0;
  LONG count = std::max<LONG>(c->count, 0);
  DWORD size = GlobalSize(cache);
  if (size >= sizeof *c + static_cast<DWORD>(count) * sizeof(LONG)) {
    const LONG* p = reinterpret_cast<const LONG*>(c + 1);
    rows->assign(p, p + count);
    if (size >= sizeof *c + static_cast<DWORD>(count * sizeof(LONG) + c->leftOut * sizeof(WORD))) {
      const WORD* q = reinterpret_cast<const WORD*>(p + count);
      leftOut->assign(q, q + c->leftOut);
    }
  }
  GlobalUnlock(cache);
  return true;
}

WORD Rendered(HGLOBAL cache, WORD add = 0) {
  auto* c = static_cast<RenderCache*>(GlobalLock(cache));
  if (!c) return 0;
  c->rendered |= add;
  WORD r = c->rendered;
  GlobalUnlock(cache);
  return r;
}

// The transfer format is offered only while the copied rows stay what they are.
HGLOBAL Copy(Table& t, HTBLCOLARRAY columns, const std::vector<LONG>& rows, bool all, bool transfer = true) {
  if (!all && rows.empty()) return nullptr;
  HGLOBAL cache = MakeCache(t, columns, rows, all);
  if (!cache) return nullptr;
  if (!OpenClipboard(t.hwnd)) {
    GlobalFree(cache);
    return nullptr;
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, nullptr);  // rendered on demand through the owner
  if (transfer) SetClipboardData(TransferFormat(), nullptr);
  CloseClipboard();
  return cache;
}

// The shown columns in display order, less those left out.
std::vector<int> ShownColumns(Table& t, const std::vector<WORD>& leftOut = {}) {
  std::vector<int> out;
  for (size_t p = 0; p < t.order.size(); ++p)
    if (IsShown(t, static_cast<int>(p)) &&
        std::find(leftOut.begin(), leftOut.end(), static_cast<WORD>(t.order[p])) == leftOut.end())
      out.push_back(t.order[p]);
  return out;
}

void AppendRow(Table& t, std::string& out, LONG row, const std::vector<int>& shown) {
  for (size_t i = 0; i < shown.size(); ++i) {
    if (i) out += '\t';
    if (!t.columns[shown[i]].isLong) out += CellText(t, row, shown[i]);
  }
  out += "\r\n";
}

HGLOBAL TextBlock(const std::string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
  if (h) {
    memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
  }
  return h;
}

// Marks rows deleted; new rows are removed outright (they were never stored).
WORD DeleteRows(Table& t, std::vector<LONG> rows) {
  WORD changed = 0;
  std::sort(rows.begin(), rows.end(), std::greater<>());
  for (LONG row : rows) {
    if (IsInsertRow(row)) {
      changed += RemoveRow(t, row) ? 1 : 0;
    } else if (Row* r = FindRow(t, row)) {
      r->flags |= ROW_DELETED;
      MarkRow(t, row, ROW_DELETED);
      r->selected = false;
      InvalidateRow(t, row);
      ++changed;
    }
  }
  t.allSelected = false;
  if (changed) Notify(t, TBLN_CELLEDITED, t.curRow);
  return changed;
}

using Texts = std::vector<std::string>;

// The rows of a transfer block, read from its serving window before anything changes
// (the server may be this very table).
bool RowsOfTransfer(HWND requester, HGLOBAL block, std::vector<Texts>* rows) {
  auto* z = static_cast<ZttBlock*>(GlobalLock(block));
  if (!z) return false;
  if (!ZttBlockIntact(z, GlobalSize(block))) {  // a damaged block: no columns to read
    GlobalUnlock(block);
    return false;
  }
  HWND server = z->server;
  WORD width = z->rowWidth;
  WORD n = z->columnCount;
  std::vector<std::pair<WORD, WORD>> at;
  std::vector<WORD> longs;  // their values come whole through DFFM_FETCHLONG
  for (WORD i = 0; i < n; ++i) {
    at.emplace_back(z->columns[i].textOffset, z->columns[i].textWidth);
    if (z->columns[i].type == DBTYPE_LONGVARCHAR) longs.push_back(i);
  }
  GlobalUnlock(block);
  if (!server || !IsWindow(server) || !width) return false;
  HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, width);
  if (!buffer) return false;
  bool ok = true;
  for (UINT msg = DFFM_FETCHFIRSTROW;; msg = DFFM_FETCHNEXTROW) {
    if (auto* h = static_cast<ZttBlock*>(GlobalLock(block))) h->status = ZTT_STATUS_OK, GlobalUnlock(block);
    LRESULT got = SendMessage(server, msg, reinterpret_cast<WPARAM>(block),
                              MAKELONG(HandleToWord(requester), HandleToWord(buffer)));
    auto* h = static_cast<ZttBlock*>(GlobalLock(block));
    ZttFetch outcome = h ? ZttFetchOutcome(got, h->status, false) : ZttFetch::Failed;
    if (h) GlobalUnlock(block);
    if (outcome != ZttFetch::Row) {
      ok = outcome == ZttFetch::End;
      break;
    }
    const char* data = static_cast<const char*>(GlobalLock(buffer));
    Texts texts;
    for (auto [offset, w] : at)
      texts.emplace_back(static_cast<DWORD>(offset) + w <= width ? std::string(data + offset, strnlen(data + offset, w))
                                                                  : std::string());
    GlobalUnlock(buffer);
    for (WORD c : longs)
      if (!appkrn::FetchLongValue(server, block, c, &texts[c])) ok = false;
    if (!ok) break;
    rows->push_back(std::move(texts));
  }
  GlobalFree(buffer);
  return ok;
}

// Tab-separated lines; a last line break ends the last row rather than starting one.
std::vector<Texts> RowsOfText(const char* text) {
  std::vector<Texts> rows;
  std::string_view s(text);
  while (!s.empty()) {
    size_t end = s.find('\n');
    std::string_view line = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view() : s.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Texts fields;
    for (size_t start = 0;;) {
      size_t tab = line.find('\t', start);
      fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

bool ClipboardRows(Table& t, std::vector<Texts>* rows) {
  if (!OpenClipboard(t.hwnd)) return false;
  bool got = false;
  if (IsClipboardFormatAvailable(TransferFormat()))
    if (auto block = static_cast<HGLOBAL>(GetClipboardData(TransferFormat()))) got = RowsOfTransfer(t.hwnd, block, rows);
  if (!got) {
    rows->clear();
    if (auto h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
      if (const char* p = static_cast<const char*>(GlobalLock(h))) {
        std::string text(p, strnlen(p, GlobalSize(h)));
        GlobalUnlock(h);
        *rows = RowsOfText(text.c_str());
        got = true;
      }
    }
  }
  CloseClipboard();
  return got;
}

}  // namespace

extern "C" {

BOOL TBLCANDOCOPY(HWND table) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  if (t->allSelected) return RowsKnown(*t) > 0 || !t->inserts.empty();
  bool all;
  return !ChosenRows(*t, &all).empty();
}

BOOL TBLCANDOPASTE(HWND table) {
  Table* t = TableFromWindow(table);
  if (!t || t->columns.empty()) return FALSE;
  if (static_cast<LONG>(t->inserts.size()) + RowsKnown(*t) >= t->rowLimit) return FALSE;
  return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(TransferFormat());
}

HGLOBAL TBLDOCOPY(HWND table, HTBLCOLARRAY columns, HGLOBAL) {
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return nullptr;
  bool all;
  std::vector<LONG> rows = ChosenRows(*t, &all);
  return Copy(*t, columns, rows, all);
}

HGLOBAL TBLDOCOPYALL(HWND table, HTBLCOLARRAY columns, HGLOBAL) {
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return nullptr;
  return Copy(*t, columns, {}, true);
}

HGLOBAL TBLDOCOPYFLAGS(HWND table, HTBLCOLARRAY columns, HGLOBAL, WORD flags, WORD notFlags) {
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
  return Copy(*t, columns, rows, false);
}

HGLOBAL TBLDOCUT(HWND table, HTBLCOLARRAY columns, HGLOBAL sort, LPWORD changed) {
  if (changed) *changed = 0;
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return nullptr;
  bool all;
  std::vector<LONG> rows = ChosenRows(*t, &all);
  if (all) rows = EveryRow(*t);
  // The rows go to the clipboard as text as they are now, before they are marked or
  // removed (a transfer block would serve them from the table as it is later).
  HGLOBAL cache = Copy(*t, columns, rows, false, false);
  if (!cache) return nullptr;
  if (!OpenClipboard(t->hwnd)) {
    GlobalFree(cache);
    return nullptr;
  }
  BOOL rendered = TBLDORENDERFORMAT(table, cache, CF_TEXT);
  CloseClipboard();
  (void)sort;
  if (!rendered) {
    GlobalFree(cache);
    return nullptr;
  }
  WORD n = DeleteRows(*t, rows);
  if (changed) *changed = n;
  return cache;
}

BOOL TBLDOCLEAR(HWND table, LPWORD changed) {
  if (changed) *changed = 0;
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return FALSE;
  bool all;
  std::vector<LONG> rows = ChosenRows(*t, &all);
  if (all) rows = EveryRow(*t);
  WORD n = DeleteRows(*t, rows);
  if (changed) *changed = n;
  return n != 0;
}

BOOL TBLDOPASTE(HWND table, HTBLCOLARRAY, LPWORD changed) {
  if (changed) *changed = 0;
  Table* t = TableFromWindow(table);
  if (!t || t->columns.empty() || !EndEdit(*t, true)) return FALSE;
  std::vector<Texts> rows;
  if (!ClipboardRows(*t, &rows) || rows.empty()) return FALSE;
  // All or nothing: rows that do not fit refuse the whole paste.
  if (static_cast<LONG>(t->inserts.size()) + RowsKnown(*t) + static_cast<LONG>(rows.size()) > t->rowLimit ||
      TBL_FIRSTNEWROW + static_cast<LONG>(t->inserts.size() + rows.size()) > 0x10000) {
    Notify(*t, TBLN_OUTOFMEMORY);
    return FALSE;
  }
  std::vector<int> shown = ShownColumns(*t);
  LONG first = TBL_NOROW;
  ClearSelection(*t);
  for (const Texts& fields : rows) {
    LONG row = AddInsertRow(*t);
    if (row == TBL_NOROW) break;
    if (first == TBL_NOROW) first = row;
    for (size_t i = 0; i < fields.size() && i < shown.size(); ++i) {
      const Column& c = t->columns[shown[i]];
      if (c.state & (TBLCOL_READONLY | TBLCOL_READONLYSTATE)) continue;
      if (!c.isLong) {
        SetCellText(*t, row, shown[i], fields[i]);
      } else if (!fields[i].empty()) {
        if (StoreLongValue(*t, row, c.id, fields[i]))
          SendMessage(table, TBLM_SETROWFLAGS, ROW_LONGCHANGED, MAKELONG(row, 1));
        if (!IsWindow(table)) return FALSE;
      }
    }
    if (Row* r = FindRow(*t, row)) r->selected = true;
    if (changed) ++*changed;
  }
  if (first != TBL_NOROW) {
    if (MoveFocus(*t, first, t->curPos)) t->anchorRow = first;
    for (LONG row = first; FindRow(*t, row); ++row) Notify(*t, TBLN_CELLEDITED, row);
  }
  InvalidateRect(table, nullptr, FALSE);
  return first != TBL_NOROW;
}

BOOL TBLDOCOPYHEADERS(HWND table, HTBLCOLARRAY columns) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  std::string text;
  char title[256];
  std::vector<int> shown = ShownColumns(*t, MarkedColumns(*t, columns));
  for (size_t i = 0; i < shown.size(); ++i) {
    if (i) text += '\t';
    GetWindowText(t->columns[shown[i]].heading, title, sizeof title);
    text += title;
  }
  text += "\r\n";
  HGLOBAL h = TextBlock(text);
  if (!h) return FALSE;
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
  if (!t || !cache || (format != CF_TEXT && format != TransferFormat())) return FALSE;
  HTBLCOLARRAY columns;
  std::vector<LONG> rows;
  std::vector<WORD> leftOut;
  bool all;
  if (!ReadCache(cache, &columns, &rows, &all, &leftOut)) return FALSE;
  std::vector<int> shown = ShownColumns(*t, leftOut);
  HGLOBAL h;
  if (format == CF_TEXT) {
    std::string text;
    if (all) rows = EveryRow(*t);
    for (LONG r : rows)
      if (FetchRow(*t, r)) AppendRow(*t, text, r, shown);
    h = TextBlock(text);
  } else {
    // The transfer block serves the rows from this table while it lives.
    TransferView view{shown, all, rows};
    h = MakeTransferBlock(*t, columns, view);
  }
  if (!h) {
    Notify(*t, TBLN_OUTOFMEMORY);
    return FALSE;
  }
  SetClipboardData(format, h);
  Rendered(cache, format == CF_TEXT ? kRenderedText : kRenderedTransfer);
  return TRUE;
}

// The table goes or gives the clipboard up: the text is rendered for good; a transfer
// block would outlive the window that serves it, so it is not.
BOOL TBLDORENDERALLFORMATS(HWND table, HGLOBAL cache) {
  if (!cache || GetClipboardOwner() != table) return FALSE;
  if (Rendered(cache) & kRenderedText) return TRUE;
  if (!OpenClipboard(table)) return FALSE;
  BOOL ok = TBLDORENDERFORMAT(table, cache, CF_TEXT);
  CloseClipboard();
  return ok;
}

}  // extern "C"
