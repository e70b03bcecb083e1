// Applying a table window's edits to its database: deletes, then updates, then inserts,
// each row by its own statement with every value bound, and one commit at the end.
//
// A row's identity is the server's row id (the hidden first column) where there is one,
// else the window's key columns; their values are the ones just re-read from the
// database (the column buffers of the fetch cursor), never the texts the user typed
// (the long update's convert flag excepted). Statements are made from the string
// table's templates with quoted names and a bind number for every value; a key column
// the kernel names kind 2 or 32 is compared through the server's texts 20 to 23.
// Re-reading each row before deleting or updating it shows another user's change or
// delete (fetch status 2 or 3); once a pass's first change holds the database's write
// lock, the rows still to come are re-read a page per statement (PassRows).
//
// All or nothing: when any row cannot be written (a conflict the user does not pass
// over, a refused value, a lost connection) the transaction is rolled back, every edit
// stays pending in the control with its text and flags, the failed rows carry
// ROW_ERROR, and the user is told. Rows written in a pass get ROW_APPLIED, which a
// rollback takes back; after a commit the select runs again and the flags go with the
// rows. Deleted rows stay in the control until that refresh, so that row numbers of the
// control and of the fetch cursor agree during all three passes. The table's redraw is
// held while the passes run (let go while a box is up): it is drawn once at the end.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/str_block.h"
#include "common/table_keys.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

namespace {

// The edit and failure marks of the rows an apply works on, read in one walk of the
// table when it begins (a walk reads every held row's record: 2 MB for 32,753 rows) and
// kept in step with the control by Set, through which every mark of the passes goes;
// nothing else changes these marks while the passes run (their boxes are modal). Rows
// lie in the order of the control's flag search: held rows by number, then insert rows,
// which is the order of their numbers taken as WORDs.
class MarkedRows {
 public:
  static constexpr WORD kMarks = ROW_UPDATED | ROW_INSERTED | ROW_DELETED | ROW_ERROR | ROW_APPLIED;
  explicit MarkedRows(HWND table);
  // The rows with any of `set` and none of `clear`, in order.
  std::vector<SHORT> With(WORD set, WORD clear) const {
    std::vector<SHORT> out;
    for (const Entry& e : rows_)
      if (Matches(e, set, clear)) out.push_back(e.row);
    return out;
  }
  bool Any(WORD set, WORD clear) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const Entry& e) { return Matches(e, set, clear); });
  }
  size_t size() const { return rows_.size(); }
  WORD Of(SHORT row) const {
    const Entry* e = Find(row);
    return e ? e->flags : 0;
  }
  // Sets or clears `flags` of `row` in the control (which redraws the row) and here.
  void Set(SHORT row, WORD flags, bool on);
  // The same here only, for a mark the control is given later.
  void Note(SHORT row, WORD flags, bool on);

 private:
  struct Entry {
    SHORT row;
    WORD flags;
  };
  static bool Matches(const Entry& e, WORD set, WORD clear) { return (e.flags & set) && !(e.flags & clear); }
  static WORD Order(SHORT row) { return static_cast<WORD>(row); }
  // Passes mark their rows in order: the entry after the one found last comes first.
  const Entry* Find(SHORT row) const {
    if (next_ < rows_.size() && rows_[next_].row == row) return &rows_[next_++];
    auto it = std::lower_bound(rows_.begin(), rows_.end(), Order(row),
                               [](const Entry& e, WORD key) { return Order(e.row) < key; });
    if (it == rows_.end() || it->row != row) return nullptr;
    next_ = static_cast<size_t>(it - rows_.begin()) + 1;
    return &*it;
  }
  HWND table_;
  std::vector<Entry> rows_;
  mutable size_t next_ = 0;
};

// One apply: its rows' marks, the rows marked written (taken back on a rollback) and
// whether a row failed. Written rows get their mark in the control in one message
// (ShowApplied) when the passes end and before any box, not one a row.
struct ApplyRun {
  explicit ApplyRun(HWND table) : table(table), marks(table) { applied.reserve(marks.size()); }
  HWND table;
  MarkedRows marks;
  std::vector<SHORT> applied;
  std::vector<SHORT> unshown;  // written, the control's mark still to come
  bool failed = false;
  uint64_t mark = 0;  // the connection's change mark before the apply's first change
};

// Inside an apply the kernel's error boxes stay off until its end.
bool g_applying = false;

// The apply whose passes run: a box shows its written rows' marks first.
ApplyRun* g_applyRun = nullptr;
void ShowApplied(ApplyRun& run);

// While the passes run the table's redraw is held (rows are not invalidated one by one,
// the table is drawn once at the end); a question or error box lets it go for as long
// as it is up, so that the table shows the rows' marks as they stand.
HWND g_redrawHeld = nullptr;

// The row an update pass works on is made current only when it must be shown or its
// cells set; any box about the row shows it current first.
struct PassRow {
  HWND table = nullptr;
  SHORT row = 0;
  bool current = false;
  bool MakeCurrent() {
    if (!current) current = SendMessage(table, TBLM_SETCURROW, 0, row) != 0;
    return current;
  }
};
PassRow* g_passRow = nullptr;

class BoxUp {
 public:
  BoxUp() : table_(g_redrawHeld) {
    if (g_applyRun) ShowApplied(*g_applyRun);
    if (g_passRow) g_passRow->MakeCurrent();
    if (table_) SendMessage(table_, WM_SETREDRAW, TRUE, 0);
  }
  ~BoxUp() {
    if (table_) SendMessage(table_, WM_SETREDRAW, FALSE, 0);
  }
  BoxUp(const BoxUp&) = delete;
  BoxUp& operator=(const BoxUp&) = delete;

 private:
  HWND table_;
};

int PassMessage(HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert = nullptr) {
  BoxUp up;
  return TdocMessage(owner, textId, captionId, style, insert);
}

void PassErrorBox(HWND window, DBCURSOR cursor) {
  BoxUp up;
  DBSERRORMSG(window, cursor);
}

// Holds the table's redraw from construction to Release (or destruction).
class RedrawHold {
 public:
  explicit RedrawHold(HWND table) : table_(table) {
    ORVEK_INVARIANT(!g_redrawHeld, "one apply holds a table's redraw at a time");
    SendMessage(table_, WM_SETREDRAW, FALSE, 0);
    g_redrawHeld = table_;
  }
  ~RedrawHold() { Release(); }
  void Release() {
    if (g_redrawHeld != table_) return;
    g_redrawHeld = nullptr;
    SendMessage(table_, WM_SETREDRAW, TRUE, 0);
  }
  RedrawHold(const RedrawHold&) = delete;
  RedrawHold& operator=(const RedrawHold&) = delete;

 private:
  HWND table_;
};

// A text with its "%%" places filled in order.
std::string Merged(UINT id, std::initializer_list<std::string> inserts) {
  char buffer[600];
  TdocLoadString(id, buffer, sizeof buffer);
  for (const std::string& s : inserts) STRGMERGETEXT(nullptr, buffer, s.c_str(), sizeof buffer);
  return buffer;
}

int Ask(HWND owner, UINT id, UINT caption, UINT style, const std::string& insert = std::string()) {
  std::string text = Merged(id, {insert});
  return PassMessage(owner, 0, caption, style, text.c_str());
}

bool LockCode(int code) { return code == DBERR_LOCKED || code == DBERR_LOCKTIMEOUT || code == DBERR_DEADLOCK; }

std::string RowNumber(LONG row) {
  // Insert rows are shown counted from the first new row.
  LONG shown = row >= 0 ? row + 1 : std::labs(row + 32750) + 1;
  return std::to_string(shown);
}

bool IsRowIdTable(const TableWindowRecord* r) {
  return SRVCAPQUERYSERVERBOOL(r->serverType, 40) && r->editable && TBLCOLARRAYSIZE(r->columns) > 0 &&
         (TBLCOLARRAYDREF(r->columns, 0)->flags & TCF_MARK);
}

std::string TableName(const TableWindowRecord* r) { return SrvQuotedPath(r->serverType, r->table); }

std::string ColumnName(const TableWindowRecord* r, const TblColumn* c) { return SrvQuotedName(r->serverType, c->name); }

// A statement template with its "%%" places filled in order. An insert is never read
// again for places, so a name holding "%%" stays as it is.
std::string Filled(UINT id, std::initializer_list<std::string> inserts) {
  char buffer[256];
  TdocLoadString(id, buffer, sizeof buffer);
  std::string out;
  const char* p = buffer;
  for (const std::string& s : inserts) {
    const char* slot = std::strstr(p, "%%");
    if (!slot) break;
    out.append(p, slot);
    out += s;
    p = slot + 2;
  }
  return out + p;
}

// A key column and how the server compares it: its kind as the kernel names it (2: the
// server's text 20 compares it, 32: the server's texts 22 and 23 convert the bound
// value; other kinds compare column = :n) and the part of the conversion texts meant.
struct KeyColumn {
  int index;
  int kind;
  int conversion;
};

// The key columns in the order of the key block (empty with a row id).
std::vector<KeyColumn> KeyColumns(const TableWindowRecord* r) {
  std::vector<KeyColumn> out;
  if (IsRowIdTable(r) || !r->updateKeyBlock) return out;
  const char* p = static_cast<const char*>(GlobalLock(r->updateKeyBlock));
  for (; p && *p; p += std::strlen(p) + 1) {
    int at = DBTLFINDCOLUMN(r->columns, p);
    if (at < 0) continue;
    int conversion = -1;
    int kind = DBTLISIDENTCOLUMN(r->window, r->serverType, p, &conversion, 0);
    out.push_back({at, kind == 2 || kind == 32 ? kind : 0, conversion});
  }
  GlobalUnlock(r->updateKeyBlock);
  return out;
}

// Part `n` of a server's conversion text (parts are separated by ':').
std::string ConversionPart(int serverType, int text, int n) {
  std::string copy = SRVCAPQUERYSERVERSTR(serverType, text);
  const char* part = TdocColonPart(copy.data(), n);
  return part ? part : "";
}

// The key condition: " WHERE key = :n AND ..." with bind numbers from `first`, one
// number per key column; empty when the window has no row identity (then nothing may be
// written). `plain` compares every key column as column = :n (the long update's form).
std::string KeyCondition(const TableWindowRecord* r, int first, bool plain = false) {
  if (IsRowIdTable(r)) {
    const char* rowId = SRVCAPQUERYSERVERSTR(r->serverType, 15);
    if (!rowId || !*rowId) return std::string();
    return Filled(IDS_TDOC_ROWIDWHERE, {SrvQuotedName(r->serverType, rowId), std::to_string(first)});
  }
  std::vector<KeyColumn> keys = KeyColumns(r);
  if (keys.empty()) return std::string();
  std::string out = Filled(IDS_TDOC_WHERE, {});
  int number = first;
  for (size_t k = 0; k < keys.size(); ++k, ++number) {
    if (k) out += Filled(IDS_TDOC_AND, {});
    const KeyColumn& key = keys[k];
    std::string name = ColumnName(r, TBLCOLARRAYDREF(r->columns, key.index));
    if (plain || !key.kind) {
      out += Filled(IDS_TDOC_KEYITEM, {name, "", std::to_string(number), ""});
    } else if (key.kind == 32) {
      out += Filled(IDS_TDOC_KEYITEM, {name, ConversionPart(r->serverType, 22, key.conversion), std::to_string(number),
                                       ConversionPart(r->serverType, 23, key.conversion)});
    } else {
      // The server's comparison text names the column and holds the value's bind place:
      // the row's value is bound there, never written into the text.
      char text[256];
      lstrcpyn(text, SRVCAPQUERYSERVERSTR(r->serverType, 20), sizeof text);
      std::string compare = text;
      size_t slot = compare.find("%%");
      if (slot == std::string::npos) return std::string();
      compare.replace(slot, 2, name);
      slot = compare.find("%%", slot + name.size());
      if (slot == std::string::npos) return std::string();  // no bind place: not written
      compare.replace(slot, 2, std::to_string(number));
      out += compare + ConversionPart(r->serverType, 21, key.conversion);
    }
  }
  return out;
}

void StoreText(HGLOBAL* slot, const std::string& text) {
  if (*slot) GlobalFree(*slot);
  *slot = nullptr;
  if (text.empty()) return;
  *slot = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (*slot) {
    std::memcpy(GlobalLock(*slot), text.c_str(), text.size() + 1);
    GlobalUnlock(*slot);
  }
}

std::string LoadText(HGLOBAL h) {
  if (!h) return std::string();
  std::string s = static_cast<const char*>(GlobalLock(h));
  GlobalUnlock(h);
  return s;
}

bool Updatable(const TableWindowRecord* r, const TblColumn* c, int index) {
  if ((c->flags & TCF_MARK) || index == r->generatedColumn || (c->flags & TCF_READONLY)) return false;
  if (!(r->privileges & TPRIV_UPDATE)) return false;
  return r->privileges == TPRIV_OWNER || (r->privileges & TPRIV_ALLCOLUMNS) || (c->flags & TCF_UPDATABLE);
}

std::string CellText(HWND table, LONG row, int index) {
  char buffer[256] = "";
  CellAccess a{static_cast<SHORT>(row), static_cast<WORD>(index + 1), buffer, sizeof buffer};
  SendMessage(table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&a));
  return buffer;
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool IsNumberType(int t) {
  return t == DBTYPE_INTEGER || t == DBTYPE_SMALLINT || t == DBTYPE_FLOAT || t == DBTYPE_DECIMAL;
}
bool IsDateType(int t) { return t == DBTYPE_DATE || t == DBTYPE_TIME || t == DBTYPE_DATETIME; }

const char* PictureOf(const TblColumn* c) {
  const char* p = c->name + std::strlen(c->name) + 1;
  return p < c->name + TBLCOL_NAMESIZE && *p ? p : nullptr;
}

void SetRowFlags(HWND table, LONG row, WORD flags, bool on) {
  SendMessage(table, TBLM_SETROWFLAGS, flags, MAKELONG(static_cast<WORD>(row), on ? 1 : 0));
}

void MarkApplied(HWND table, LONG row, ApplyRun& run) {
  run.marks.Note(static_cast<SHORT>(row), ROW_APPLIED, true);
  run.applied.push_back(static_cast<SHORT>(row));
  run.unshown.push_back(static_cast<SHORT>(row));
}

// The written rows' marks in the control, which redraws each row, its header with it.
void ShowApplied(ApplyRun& run) {
  if (run.unshown.empty()) return;
  TblRowsFlags marks{ROW_APPLIED, 1, static_cast<DWORD>(run.unshown.size()), run.unshown.data()};
  SendMessage(run.table, TBLM_SETROWSFLAGS, 0, reinterpret_cast<LPARAM>(&marks));
  run.unshown.clear();
}

void MarkFailed(HWND table, LONG row, ApplyRun& run) {
  run.marks.Set(static_cast<SHORT>(row), ROW_ERROR, true);
  SendMessage(table, TBLM_REDRAWROWHEADERS, 0, MAKELONG(static_cast<WORD>(row), static_cast<WORD>(row)));
  run.failed = true;
}

MarkedRows::MarkedRows(HWND table) : table_(table) {
  std::vector<TblFlaggedRow> found(1024);
  for (;;) {
    TblFlaggedRows search{static_cast<WORD>(kMarks & ~ROW_APPLIED), 0, static_cast<DWORD>(found.size()), found.data()};
    size_t n = static_cast<size_t>(SendMessage(table, TBLM_GETFLAGGEDROWS, 0, reinterpret_cast<LPARAM>(&search)));
    if (n <= found.size()) {
      found.resize(n);
      break;
    }
    found.resize(n);
  }
  rows_.reserve(found.size());
  for (const TblFlaggedRow& f : found) {
    ORVEK_INVARIANT(rows_.empty() || Order(rows_.back().row) < Order(f.row), "the flag search walks rows in order");
    rows_.push_back({f.row, static_cast<WORD>(f.flags & kMarks)});
  }
}

void MarkedRows::Set(SHORT row, WORD flags, bool on) {
  SetRowFlags(table_, row, flags, on);
  Note(row, flags, on);
}

void MarkedRows::Note(SHORT row, WORD flags, bool on) {
  auto* e = const_cast<Entry*>(Find(row));
  ORVEK_INVARIANT(e || !(flags & kMarks), "an apply marks only the rows it found");
  if (e) e->flags = static_cast<WORD>(on ? e->flags | (flags & kMarks) : e->flags & ~(flags & kMarks));
}

// The rows of a pass, in order, found once. Once the pass's first change holds the
// database's write lock, the rows still to come are re-read a page per statement
// (HoldRowsForChange) instead of one statement a row, and on SQLite rows nothing else can
// have changed since they were read are not read again; every conflict shows as before.
// `mark` is the connection's change mark taken before the apply's first change.
class PassRows {
 public:
  PassRows(std::vector<SHORT> rows, uint64_t mark) : mark_(mark), rows_(std::move(rows)) {}
  size_t size() const { return rows_.size(); }
  SHORT operator[](size_t i) const { return rows_[i]; }
  // Before row i is re-read: its page, when the rows before it are done with.
  void HoldFrom(const TableWindowRecord* r, size_t i) {
    if (i < heldEnd_ || rows_.size() - i < 2) return;
    LONG page[kPage];
    int k = 0;
    size_t j = i;
    for (; j < rows_.size() && k < kPage; ++j)
      if (rows_[j] >= 0) page[k++] = rows_[j];  // rows being inserted are not in the database
    if (appkrn::db::HoldRowsForChange(r->fetchCursor, page, k, mark_)) heldEnd_ = j;
  }

 private:
  static constexpr int kPage = 32;
  uint64_t mark_;
  std::vector<SHORT> rows_;
  size_t heldEnd_ = 0;  // rows before it were offered to a hold
};

// Re-reads a row (`marks`: its flags where just read, else -1); a lock asks whether to try
// again. False when it could not be read.
bool Reread(HWND table, TableWindowRecord* r, LONG row, int* status, int marks = -1) {
  for (;;) {
    *status = 0;
    if (TdocFetchRow(table, r, row, status, FALSE, marks)) return true;
    marks = -1;
    int code = 0;
    DBSERROR(r->window, r->fetchCursor, &code);
    if (!LockCode(code)) {
      PassErrorBox(r->window, r->fetchCursor);
      return false;
    }
    if (PassMessage(r->window, IDS_TDOC_READLOCKED, IDS_TDOC_WARNCAPTION, MB_RETRYCANCEL | MB_ICONEXCLAMATION) !=
        IDRETRY)
      return false;
  }
}

// Executes the compiled statement (the kernel's error boxes are off during an apply);
// the error code of a failure in *code (0 on success).
bool Execute(HWND owner, DBCURSOR cursor, int* code) {
  BOOL ok = DBSEXECUTE(owner, cursor);
  *code = 0;
  if (!ok) DBSERROR(owner, cursor, code);
  return ok != FALSE;
}

// The statement last compiled on the statement cursor during this apply: rows whose
// statement reads the same only bind and execute it again.
std::string g_compiled;

bool Compile(HWND owner, DBCURSOR cursor, const std::string& text) {
  if (!g_compiled.empty() && g_compiled == text) return true;
  g_compiled.clear();
  if (!DBSCOMPILE(owner, cursor, text.c_str(), 0)) return false;
  g_compiled = text;
  return true;
}

// After a failure the statement is compiled afresh for the next row.
void ForgetCompiled() { g_compiled.clear(); }

bool BindOrSay(HWND window, TableWindowRecord* r, int number, const TblColumn* c, const std::string& text,
               bool* reported);

}  // namespace

// ---- Values ----

BOOL TdocBindCellText(HWND owner, const TableWindowRecord* r, DBCURSOR cursor, int number, const TblColumn* c,
                      const std::string& text) {
  if (IsNumberType(c->type) || IsDateType(c->type)) {
    std::string t = Trimmed(text);
    if (t.empty()) return DBSBINDBYNUMBER(owner, cursor, number, "", 0, DBBIND_TEXT);
    if (IsNumberType(c->type)) {
      DbNumber n{};
      if (!TdocParseNumber(c, t.c_str(), &n)) return FALSE;
      return DBSBINDBYNUMBER(owner, cursor, number, &n, 13, DBBIND_DBNUMBER);
    }
    ValueConvDesc d;
    if (!TdocParseDate(c, t.c_str(), &d)) return FALSE;
    char out[64] = {};
    d.lpszDest = out;
    d.wDestSize = sizeof out;
    d.lpszOutPicture = SRVCAPQUERYSERVERSTR(r->serverType, c->type == DBTYPE_DATE ? 1 : c->type == DBTYPE_TIME ? 2 : 3);
    d.bFlags = static_cast<BYTE>((d.bFlags & ~TCF_MODEMASK) | TCF_MODEPICTURE);
    if (!d.lpszOutPicture || !d.lpszOutPicture[0] || !ToolsFormatDateTime(&d)) return FALSE;
    return DBSBINDBYNUMBER(owner, cursor, number, out, 0, DBBIND_TEXT);
  }
  return DBSBINDBYNUMBER(owner, cursor, number, text.data(), static_cast<int>(text.size()), DBBIND_TEXT);
}

BOOL TdocParseNumber(const TblColumn* c, LPCSTR text, DbNumber* out) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = text;
  const char* picture = PictureOf(c);
  if (picture) {
    d.wKind = TCK_PICTURE;
    d.lpszPicture = picture;
    if (ToolsParseNumberPicture(&d)) {
      *out = d.number;
      return TRUE;
    }
    ToolsConvInit(&d);
    d.lpszSource = text;
  }
  if (ToolsParseNumber(&d)) {
    *out = d.number;
    return TRUE;
  }
  return ToolsNumFromText(out, text);
}

BOOL TdocParseDate(const TblColumn* c, LPCSTR text, ValueConvDesc* d) {
  ToolsConvInit(d);
  d->lpszSource = text;
  d->wKind = c->type == DBTYPE_DATE ? TCK_DATE : c->type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
  if (const char* picture = PictureOf(c)) {
    d->lpszInPicture = picture;
    if (ToolsParseDateTimePicture(d)) return TRUE;
    d->lpszInPicture = nullptr;
  }
  char date[64] = "", time[64] = "";
  DLLGETDATEFORMATTYPE(date, time);
  std::string kernel = c->type == DBTYPE_DATE ? date : c->type == DBTYPE_TIME ? time : std::string(date) + " " + time;
  if (!Trimmed(kernel).empty()) {
    d->lpszInPicture = kernel.c_str();
    if (ToolsParseDateTimePicture(d)) {
      d->lpszInPicture = nullptr;
      return TRUE;
    }
    d->lpszInPicture = nullptr;
  }
  return ToolsParseDateTime(d);
}

namespace {

// The columns that name a row: the row id's, else the window's key columns.
std::vector<KeyColumn> IdentityColumns(const TableWindowRecord* r) {
  if (IsRowIdTable(r)) return {{0, 0, -1}};
  return KeyColumns(r);
}

// Binds the values of `keys` from bind number `first` on, one number per key column.
// As fetched (the row just re-read): an integer (a row id) straight as the fetch read
// it, anything else from its column buffer. With `convert` the values are the texts the
// control shows in `row`, read as the column's type. A kind-32 column binds its buffer as
// it is, in the server's type for converted keys; a kind-2 column its text, which the
// server's comparison text converts.
bool BindIdentity(HWND owner, const TableWindowRecord* r, const std::vector<KeyColumn>& keys, int first,
                  DBCURSOR cursor, bool convert = false, LONG row = 0) {
  if (keys.empty()) return false;
  int number = first;
  for (const KeyColumn& key : keys) {
    const TblColumn* c = TBLCOLARRAYDREF(r->columns, key.index);
    bool null = c->valueLen == 0xFFFF || !c->buffer;
    BOOL ok;
    if (key.kind == 32) {
      ok = DBSBINDBYNUMBER(owner, cursor, number, null ? "" : reinterpret_cast<const char*>(c->buffer),
                           null ? 0 : c->valueLen, SRVCAPQUERYSERVERINT(r->serverType, 10));
    } else if (key.kind == 2) {
      std::string text = convert ? CellText(r->window ? TdocTableOf(r->window) : nullptr, row, key.index)
                         : null  ? std::string()
                                 : std::string(reinterpret_cast<const char*>(c->buffer), c->valueLen);
      ok = DBSBINDBYNUMBER(owner, cursor, number, text.data(), static_cast<int>(text.size()), DBBIND_TEXT);
    } else if (convert) {
      std::string text = CellText(r->window ? TdocTableOf(r->window) : nullptr, row, key.index);
      ok = TdocBindCellText(owner, r, cursor, number, c, text);
    } else if (IsNumberType(c->type) && appkrn::db::BindFetchedInteger(r->fetchCursor, key.index, cursor, number)) {
      ok = TRUE;
    } else if (null) {
      ok = DBSBINDBYNUMBER(owner, cursor, number, "", 0, DBBIND_TEXT);
    } else if (IsNumberType(c->type)) {
      ok = DBSBINDBYNUMBER(owner, cursor, number, c->buffer, 13, DBBIND_DBNUMBER);
    } else if (IsDateType(c->type)) {
      int type = c->type == DBTYPE_DATE ? DBBIND_DATE : c->type == DBTYPE_TIME ? DBBIND_TIME : DBBIND_DATETIME;
      ok = DBSBINDBYNUMBER(owner, cursor, number, c->buffer + 1, c->buffer[0], type);
    } else {
      ok = DBSBINDBYNUMBER(owner, cursor, number, c->buffer, c->valueLen, DBBIND_TEXT);
    }
    if (!ok) return false;
    ++number;
  }
  return true;
}

}  // namespace

BOOL TdocBindKeyValues(HWND owner, TableWindowRecord* r, int first, DBCURSOR cursor, BOOL convert, LONG row) {
  return BindIdentity(owner, r, IdentityColumns(r), first, cursor, convert != FALSE, row) ? TRUE : FALSE;
}

void TdocBuildStatements(TableWindowRecord* r) {
  std::string where = KeyCondition(r, 1);
  StoreText(&r->deleteText, where.empty() ? std::string() : Filled(IDS_TDOC_DELETEHEAD, {TableName(r)}) + where);
  std::string names, values;
  int n = TBLCOLARRAYSIZE(r->columns), number = 0;
  for (int i = 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(r->columns, i);
    if ((c->flags & TCF_MARK) || i == r->generatedColumn) continue;
    names += Filled(IDS_TDOC_COLUMNITEM, {ColumnName(r, c)});
    values += Filled(IDS_TDOC_VALUEITEM, {std::to_string(++number)});
  }
  if (!number) {
    StoreText(&r->insertText, std::string());
    return;
  }
  names.resize(names.size() - 2);  // the last ", "
  values.back() = ')';             // the last ","
  StoreText(&r->insertText, Filled(IDS_TDOC_INSERTHEAD, {TableName(r)}) + names + Filled(IDS_TDOC_VALUESHEAD, {}) + values);
}

// ---- Passes ----

namespace {

// Binds a cell's text; a text that is no value of the column's type is named to the user.
bool BindOrSay(HWND window, TableWindowRecord* r, int number, const TblColumn* c, const std::string& text,
               bool* reported) {
  if (TdocBindCellText(window, r, r->statementCursor, number, c, text)) return true;
  int code = 0;
  DBSERROR(window, r->statementCursor, &code);
  if (code) {
    PassErrorBox(window, r->statementCursor);
  } else {
    std::string what = std::string(c->name) + ": " + text;
    PassMessage(window, 0, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND,
                Merged(IsDateType(c->type) ? IDS_TDOC_BADDATE : IDS_TDOC_BADNUMBER, {what}).c_str());
  }
  *reported = true;
  return false;
}

BOOL DeletePass(HWND table, TableWindowRecord* r, ApplyRun& run) {
  HWND window = r->window;
  TdocStatus(window, IDS_TDOC_DELETING);
  std::string statement = LoadText(r->deleteText);
  int counted = 0;
  BOOL goOn = TRUE;
  PassRows rows(run.marks.With(ROW_DELETED, ROW_APPLIED), run.mark);
  for (size_t at = 0; goOn && at < rows.size(); ++at) {
    SHORT row = rows[at];
    if (run.marks.Of(row) & ROW_INSERTED) {
      ++counted;  // a new row never reached the database
      continue;
    }
    rows.HoldFrom(r, at);
    int status = 0;
    if (!Reread(table, r, row, &status)) {
      MarkFailed(table, row, run);
      goOn = PassMessage(window, IDS_TDOC_DELETEFAILED, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
      continue;
    }
    if (status == DBFETCH_CHANGED) {
      // Another user's change wins over the delete: the mark goes, the row stays.
      run.marks.Set(row, ROW_DELETED, false);
      SendMessage(table, TBLM_REDRAWROWHEADERS, 0, MAKELONG(static_cast<WORD>(row), static_cast<WORD>(row)));
      goOn = Ask(window, IDS_TDOC_DELETECHANGED, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION, RowNumber(row)) ==
             IDYES;
      continue;
    }
    if (status == DBFETCH_DELETED) {
      goOn = Ask(window, IDS_TDOC_DELETEGONE, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION, RowNumber(row)) ==
             IDYES;
      if (goOn) {
        MarkApplied(table, row, run);
        ++counted;
      }
      continue;
    }
    int code = 0;
    bool written = !statement.empty() && Compile(window, r->statementCursor, statement) &&
                   TdocBindKeyValues(window, r, 1, r->statementCursor, FALSE, 0) && Execute(window, r->statementCursor, &code);
    if (written) {
      MarkApplied(table, row, run);
      ++counted;
      continue;
    }
    ForgetCompiled();
    if (code == DBERR_ROWCHANGED)
      Ask(window, IDS_TDOC_DELETECONFLICT, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND, RowNumber(row));
    else
      PassErrorBox(window, r->statementCursor);
    MarkFailed(table, row, run);
    goOn = PassMessage(window, IDS_TDOC_DELETEFAILED, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  }
  if (counted)
    STRGWRITESTATUSANDCLEAR(window, Merged(IDS_TDOC_DELETED, {std::to_string(counted), r->table}).c_str(), 10000);
  else if (!run.failed)
    TdocStatus(window, IDS_TDOC_READY);
  return goOn;
}

// What the UPDATEs of a pass share, made once: the table's and columns' quoted names and
// the key condition for each first bind number.
struct UpdateText {
  explicit UpdateText(const TableWindowRecord* r) : r(r), table(TableName(r)), names(TBLCOLARRAYSIZE(r->columns)) {}
  const std::string& Name(int i) {
    if (names[i].empty()) names[i] = ColumnName(r, TBLCOLARRAYDREF(r->columns, i));
    return names[i];
  }
  const std::string& Where(size_t first) {
    if (wheres.size() <= first) wheres.resize(first + 1);
    if (wheres[first].empty()) wheres[first] = KeyCondition(r, static_cast<int>(first));
    return wheres[first];
  }
  // "UPDATE t SET a = :1, b = :2 WHERE key = :3" for the changed columns.
  const std::string& Of(const std::vector<int>& changed) {
    if (made && changed == columns) return text;  // most rows of a pass change the same columns
    made = true;
    columns = changed;
    text = Filled(IDS_TDOC_UPDATEHEAD, {table});
    for (size_t k = 0; k < changed.size(); ++k) text += Filled(IDS_TDOC_SETITEM, {Name(changed[k]), std::to_string(k + 1)});
    if (!changed.empty() && text.back() == ',') text.back() = ' ';
    const std::string& where = Where(changed.size() + 1);
    if (where.empty() || changed.empty()) text.clear();
    else text += where;
    return text;
  }
  const TableWindowRecord* r;
  std::string table, text;
  std::vector<std::string> names, wheres;
  std::vector<int> columns;  // of `text`
  bool made = false;
};

// A row's cell texts and flags as the control holds them, read in one message into
// memory kept for the whole pass, or (FromValues) the texts its values show, seen where
// they lie: in the column buffers, until the fetch cursor fetches again, and in the
// texts read.
class RowTexts {
 public:
  explicit RowTexts(int n)
      : ends_(static_cast<size_t>(n)), texts_(static_cast<size_t>(n)), buffer_(static_cast<size_t>(n) * (kCellMax + 1)) {}
  // False (no texts, no flags) when the row is not held.
  bool Read(HWND table, LONG row) {
    TblRowTexts a{static_cast<SHORT>(row), 0, static_cast<WORD>(ends_.size()), 0, ends_.data(), buffer_.data(),
                  static_cast<DWORD>(buffer_.size())};
    bool ok = SendMessage(table, TBLM_GETROWTEXTS, 0, reinterpret_cast<LPARAM>(&a)) != 0;
    count_ = ok ? std::min<int>(a.count, static_cast<int>(ends_.size())) : 0;
    flags_ = ok ? a.flags : 0;
    DWORD from = 0;
    for (int i = 0; i < count_; ++i) {
      texts_[i] = std::string_view(buffer_.data() + from, ends_[i] - from);
      from = ends_[i];
    }
    return ok;
  }
  std::string_view operator[](int i) const { return i >= 0 && i < count_ ? texts_[i] : std::string_view(); }
  WORD flags() const { return flags_; }
  // The texts the control would show for the values the fetch cursor's buffers hold now,
  // where that needs no formatting: a text is its value; a number or date the row still
  // holds as fetched and equal to the one read now shows the text the user sees (`typed`).
  // False (the row is to be formed from its values) for any other column. A column the
  // pass never writes (not `written`) is taken as the user sees it: no comparison can
  // change what is written. `compared` marks the written columns that are neither texts
  // nor long: their values are compared with what the control fetched, in one call a row.
  bool FromValues(HWND table, LONG row, const std::vector<const TblColumn*>& columns, const std::vector<char>& written,
                  const std::vector<char>& compared, const RowTexts& typed) {
    int n = std::min<int>(typed.count_, static_cast<int>(columns.size()));
    if (n == 0 || n != typed.count_) return false;
    answers_.resize(static_cast<size_t>(n));
    if (std::find(compared.begin(), compared.begin() + n, 1) != compared.begin() + n &&
        !TBLCOMPAREFETCHEDROW(table, row, static_cast<WORD>(n), columns.data(), compared.data(), answers_.data()))
      return false;
    for (int i = 0; i < n; ++i) {
      const TblColumn* c = columns[i];
      std::string_view text;
      if (!written[i] && c->type != DBTYPE_LONGVARCHAR) {
        text = typed.texts_[i];
      } else if (c->type == DBTYPE_VARCHAR || c->type == DBTYPE_CHAR) {
        // As the control takes a fetched text: up to its NUL, at most a cell's length.
        if (c->valueLen != 0xFFFF && c->buffer && c->bufSize) {
          size_t len = std::min<size_t>(c->valueLen, c->bufSize - 1u);
          const char* value = reinterpret_cast<const char*>(c->buffer);
          text = std::string_view(value, std::min<size_t>(strnlen(value, len), TBL_CELLTEXTMAX));
        }
      } else if (compared[i] && answers_[i] == TBLFETCHED_SAME) {
        text = typed.texts_[i];
      } else {
        return false;
      }
      texts_[i] = text;
    }
    count_ = n;
    flags_ = typed.flags_;
    return true;
  }

 private:
  static constexpr size_t kCellMax = 255;  // the control's cells hold less
  std::vector<DWORD> ends_;
  std::vector<std::string_view> texts_;
  std::vector<char> buffer_;
  std::vector<int> answers_;  // FromValues' comparisons, kept for the pass
  int count_ = 0;
  WORD flags_ = 0;
};

BOOL UpdatePass(HWND table, TableWindowRecord* r, ApplyRun& run) {
  HWND window = r->window;
  TdocStatus(window, IDS_TDOC_UPDATING);
  int n = TBLCOLARRAYSIZE(r->columns);
  int counted = 0;
  BOOL goOn = TRUE;
  const WORD skip = ROW_APPLIED | ROW_DELETED | ROW_INSERTED;
  PassRows rows(run.marks.With(ROW_UPDATED, skip), run.mark);
  UpdateText update(r);
  RowTexts typed(n), stored(n);
  const std::vector<KeyColumn> identity = IdentityColumns(r);
  std::vector<int> changed, longs;
  std::vector<const TblColumn*> columns(static_cast<size_t>(n));
  std::vector<char> updatable(static_cast<size_t>(n)), compared(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    columns[i] = TBLCOLARRAYDREF(r->columns, i);
    updatable[i] = Updatable(r, columns[i], i);
    WORD type = columns[i]->type;
    compared[i] = updatable[i] && type != DBTYPE_VARCHAR && type != DBTYPE_CHAR && type != DBTYPE_LONGVARCHAR;
  }
  PassRow shown{table};
  g_passRow = &shown;
  for (size_t at = 0; goOn && at < rows.size(); ++at) {
    SHORT row = rows[at];
    shown = PassRow{table, row};
    auto fail = [&](UINT question) {
      MarkFailed(table, row, run);
      goOn = PassMessage(window, question, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    };
    // What the user sees now, before the database's values are laid over it.
    if (!typed.Read(table, row)) {
      fail(IDS_TDOC_UPDATEFAILED);
      continue;
    }
    rows.HoldFrom(r, at);
    int status = 0;
    bool read = Reread(table, r, row, &status, typed.flags());
    if (read && !stored.FromValues(table, row, columns, updatable, compared, typed)) {
      if (!shown.MakeCurrent()) {
        fail(IDS_TDOC_UPDATEFAILED);
        continue;
      }
      // The database's values as the control shows them, then the typed texts back.
      TBLSETFETCHEDROWTEXT(table, r->columns, r->fetchCursor);
      stored.Read(table, row);
      for (int i = 0; i < n; ++i)
        if (stored[i] != typed[i])
          SendMessage(table, TBLM_SETCELLTEXT, static_cast<WPARAM>(i + 1),
                      reinterpret_cast<LPARAM>(std::string(typed[i]).c_str()));
    }
    if (!read) {
      fail(IDS_TDOC_UPDATEFAILED);
      continue;
    }
    if (status == DBFETCH_CHANGED || status == DBFETCH_DELETED) {
      MarkFailed(table, row, run);
      goOn = Ask(window, status == DBFETCH_CHANGED ? IDS_TDOC_UPDATECHANGED : IDS_TDOC_UPDATEGONE,
                 IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION, RowNumber(row)) == IDYES;
      continue;
    }
    changed.clear();
    longs.clear();
    bool longChanged = (stored.flags() & ROW_LONGCHANGED) != 0;
    for (int i = 0; i < n; ++i) {
      if (!updatable[i]) continue;
      if (columns[i]->type == DBTYPE_LONGVARCHAR) {
        if (longChanged) longs.push_back(i);
      } else if (typed[i] != stored[i]) {
        changed.push_back(i);
      }
    }
    if (changed.empty() && longs.empty()) continue;  // nothing to write: not counted, not marked
    bool ok = true;
    for (int i : longs) {
      r->longValuesWritten = 1;
      if (!LOWORD(DATAUPDATELONG(table, row, i + 1, FALSE))) ok = false;
    }
    if (ok && !changed.empty()) {
      int code = 0;
      bool reported = false;
      const std::string& text = update.Of(changed);
      ok = !text.empty() && Compile(window, r->statementCursor, text);
      for (size_t k = 0; ok && k < changed.size(); ++k)
        ok = BindOrSay(window, r, static_cast<int>(k + 1), columns[changed[k]], std::string(typed[changed[k]]),
                       &reported);
      ok = ok && BindIdentity(window, r, identity, static_cast<int>(changed.size()) + 1, r->statementCursor) &&
           Execute(window, r->statementCursor, &code);
      if (!ok && !reported) PassErrorBox(window, r->statementCursor);
    }
    if (ok) {
      MarkApplied(table, row, run);
      ++counted;
    } else {
      ForgetCompiled();
      fail(IDS_TDOC_UPDATEFAILED);
    }
  }
  // The pass ends with its last row current, as when each row was made current in turn.
  if (rows.size() > 0) shown.MakeCurrent();
  g_passRow = nullptr;
  if (counted)
    STRGWRITESTATUSANDCLEAR(window, Merged(IDS_TDOC_UPDATED, {std::to_string(counted), r->table}).c_str(), 10000);
  else if (!run.failed)
    TdocStatus(window, IDS_TDOC_READY);
  return goOn;
}

BOOL InsertPass(HWND table, TableWindowRecord* r, ApplyRun& run) {
  HWND window = r->window;
  TdocStatus(window, IDS_TDOC_INSERTING);
  std::string statement = LoadText(r->insertText);
  if (statement.empty()) {
    PassMessage(window, IDS_TDOC_NOMEMORY, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    run.failed = true;
    return FALSE;
  }
  int n = TBLCOLARRAYSIZE(r->columns);
  int counted = 0;
  BOOL goOn = TRUE;
  const std::vector<SHORT> rows = run.marks.With(ROW_INSERTED, ROW_APPLIED | ROW_DELETED);
  for (size_t at = 0; goOn && at < rows.size(); ++at) {
    SHORT row = rows[at];
    // A new row the user left empty holds nothing to write; the refresh takes it away.
    bool empty = true;
    for (int i = 0; i < n && empty; ++i) {
      const TblColumn* c = TBLCOLARRAYDREF(r->columns, i);
      if ((c->flags & TCF_MARK) || i == r->generatedColumn) continue;
      if (c->type == DBTYPE_LONGVARCHAR) {
        auto* cell = reinterpret_cast<const LongCell*>(SendMessage(table, TBLM_GETROWLONGVALUE, i + 1, row));
        empty = !(cell && cell->data && cell->length > 0);
      } else {
        empty = Trimmed(CellText(table, row, i)).empty();
      }
    }
    if (empty) continue;
    for (bool retry = true; retry;) {
      retry = false;
      bool ok = Compile(window, r->statementCursor, statement);
      bool reported = false;
      int number = 0;
      for (int i = 0; ok && i < n; ++i) {
        const TblColumn* c = TBLCOLARRAYDREF(r->columns, i);
        if ((c->flags & TCF_MARK) || i == r->generatedColumn) continue;
        ++number;
        std::string value;
        if (c->type == DBTYPE_LONGVARCHAR) {
          r->longValuesWritten = 1;
          auto* cell = reinterpret_cast<const LongCell*>(SendMessage(table, TBLM_GETROWLONGVALUE, i + 1, row));
          if (cell && cell->data && cell->length > 0)
            value.assign(static_cast<const char*>(cell->data), static_cast<size_t>(cell->length));
        } else {
          value = CellText(table, row, i);
        }
        if (Trimmed(value).empty() && (c->flags & (TCF_NOTNULL | TCF_KEY2))) {
          Ask(window, IDS_TDOC_NEEDSVALUE, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND, c->name);
          ok = false;
          reported = true;
          break;
        }
        if (!BindOrSay(window, r, number, c, value, &reported)) ok = false;
      }
      int code = 0;
      if (ok && Execute(window, r->statementCursor, &code)) {
        MarkApplied(table, row, run);
        ++counted;
        break;
      }
      ForgetCompiled();
      if (!reported) {
        if (code == DBERR_DUPLICATE) {
          Ask(window, IDS_TDOC_INSERTDUPLICATE, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND, RowNumber(row));
        } else if (code == DBERR_LOCKED) {
          retry = PassMessage(window, IDS_TDOC_INSERTLOCKED, IDS_TDOC_ERRORCAPTION, MB_RETRYCANCEL | MB_ICONEXCLAMATION) ==
                  IDRETRY;
          if (retry) continue;
        } else {
          PassErrorBox(window, r->statementCursor);
        }
      }
      MarkFailed(table, row, run);
      goOn = PassMessage(window, IDS_TDOC_INSERTFAILED, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    }
  }
  if (counted)
    STRGWRITESTATUSANDCLEAR(window, Merged(IDS_TDOC_INSERTED, {std::to_string(counted), r->table}).c_str(), 10000);
  else if (!run.failed)
    TdocStatus(window, IDS_TDOC_READY);
  return goOn;
}

// Takes back what the passes wrote: the transaction and the rows' written marks.
void RollBack(HWND table, TableWindowRecord* r, ApplyRun& run) {
  DBSERRORTOGGLE(0);
  DBSROLLBACK(r->window, r->statementCursor);
  if (r->longCursor) DBSROLLBACK(r->window, r->longCursor);
  DBSERRORTOGGLE(1);
  for (SHORT row : run.applied) SetRowFlags(table, row, ROW_APPLIED, false);
  InvalidateRect(table, nullptr, TRUE);
}

}  // namespace

// The long value of a cell, written by its own statement on the long cursor; `convert`
// takes the row's key from the texts the control shows instead of the values fetched.
// The embedded engine's rows are read again with the lock after the write, so that the
// row's values and its lock are the ones the rest of the apply works with.
extern "C" LONG DATAUPDATELONG(HWND table, LONG row, int column, BOOL convert) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r || column < 1 || column > TBLCOLARRAYSIZE(r->columns)) return FALSE;
  TdocStatus(r->window, IDS_TDOC_UPDATINGLONG);
  auto* cell = reinterpret_cast<const LongCell*>(SendMessage(table, TBLM_GETROWLONGVALUE, column, row));
  if (!cell) return TRUE;  // no value of the user's: nothing to write
  DBCURSOR cursor = r->longCursor ? r->longCursor : r->statementCursor;
  std::string where = KeyCondition(r, 2, true);
  if (where.empty()) return FALSE;
  char head[256];
  TdocLoadString(IDS_TDOC_LONGUPDATE, head, sizeof head);
  std::string text = head;
  const std::string names[] = {TableName(r), ColumnName(r, TBLCOLARRAYDREF(r->columns, column - 1))};
  for (int k = 0; k < 2; ++k) {
    size_t slot = text.find(k ? "%2" : "%1");
    if (slot != std::string::npos) text.replace(slot, 2, names[k]);
  }
  text += where;
  std::string value;
  if (cell->data && cell->length > 0) value.assign(static_cast<const char*>(cell->data), static_cast<size_t>(cell->length));
  int code = 0;
  if (!g_applying) DBSERRORTOGGLE(0);
  if (cursor == r->statementCursor) ForgetCompiled();
  bool ok = DBSCOMPILE(r->window, cursor, text.c_str(), 0) && TdocBindKeyValues(r->window, r, 2, cursor, convert, row) &&
            DBSBINDBYNUMBER(r->window, cursor, 1, value.data(), static_cast<int>(value.size()), DBBIND_TEXT) &&
            Execute(r->window, cursor, &code);
  bool reread = true;
  if (ok && r->serverType == DBSRV_SQLITE) {
    int status = 0;
    reread = TdocFetchRow(table, r, row, &status, TRUE) != FALSE;
    if (!reread) DBSERROR(r->window, r->fetchCursor, &code);
  }
  if (!g_applying) DBSERRORTOGGLE(1);
  if (!ok || !reread) {
    if (LockCode(code))
      PassMessage(r->window, IDS_TDOC_READLOCKED, IDS_TDOC_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
    else
      PassErrorBox(r->window, ok ? r->fetchCursor : cursor);
  }
  return ok && reread ? TRUE : FALSE;
}

BOOL TdocApplyEdits(HWND table, BOOL refresh) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return FALSE;
  HWND window = r->window;
  if (!SendMessage(table, TBLM_ENDEDIT, 0, 0)) return FALSE;
  SendMessage(table, TBLM_ENDCELLEDIT, 2, 0);
  SendMessage(window, TDOCM_STOPFETCH, 0, 0);
  if (!r->deleteText && !r->insertText) TdocBuildStatements(r);
  HCURSOR old = SetCursor(tdocModule.waitCursor);
  ApplyRun run(table);
  run.mark = appkrn::db::ChangeMark(r->fetchCursor);
  bool ran = false;
  // Each row starts without the failure mark of an earlier try.
  for (SHORT row : run.marks.With(ROW_ERROR, 0))
    if (run.marks.Of(row) & (ROW_UPDATED | ROW_INSERTED | ROW_DELETED)) run.marks.Set(row, ROW_ERROR, false);
  BOOL goOn = TRUE;
  ForgetCompiled();
  DBSERRORTOGGLE(0);  // each pass names its failures itself
  g_applying = true;
  RedrawHold held(table);
  g_applyRun = &run;
  if (run.marks.Any(ROW_DELETED, ROW_APPLIED)) {
    UNDOCLEARUNDO(table);
    ran = true;
    goOn = DeletePass(table, r, run);
  }
  if (goOn && run.marks.Any(ROW_UPDATED, ROW_APPLIED | ROW_DELETED | ROW_INSERTED)) {
    UNDOCLEARUNDO(table);
    ran = true;
    goOn = UpdatePass(table, r, run);
  }
  if (goOn && run.marks.Any(ROW_INSERTED, ROW_APPLIED | ROW_DELETED)) {
    UNDOCLEARUNDO(table);
    ran = true;
    goOn = InsertPass(table, r, run);
  }
  ShowApplied(run);
  g_applyRun = nullptr;
  held.Release();
  g_applying = false;
  ForgetCompiled();
  DBSERRORTOGGLE(1);
  SetCursor(old);
  if (!ran) return TRUE;
  if (run.failed || !goOn) {
    RollBack(table, r, run);
    r->longValuesWritten = 0;
    PassMessage(window, IDS_TDOC_NOTHINGAPPLIED, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    return FALSE;
  }
  BOOL committed = TRUE;
  if (!run.applied.empty()) {
    DOCNOTIFYFRAME(window, KFN_BEGINDBCHANGE);
    committed = DBSCOMMIT(window, r->statementCursor);
    if (committed && r->longValuesWritten && r->longCursor) committed = DBSCOMMIT(window, r->longCursor);
    if (committed) {
      DOCNOTIFYFRAME(window, KFN_ENDDBCHANGE);
    } else {
      RollBack(table, r, run);
      PassMessage(window, IDS_TDOC_NOTHINGAPPLIED, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    }
  }
  r->longValuesWritten = 0;
  if (committed && refresh) {
    if (TdocRunSelect(table, TRUE)) {
      TdocNotifyDdeServers(r);
      TdocStatus(window, IDS_TDOC_READY);
    } else {
      PassMessage(window, IDS_TDOC_REFRESHFAILED, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
      PostMessage(window, KDM_CLOSE, 0, 0);
    }
  }
  return committed;
}

void TdocInsertRow(HWND table, TableWindowRecord* r) {
  if (!SendMessage(table, TBLM_ENDEDIT, 0, 0)) return;
  if (!SendMessage(table, TBLM_GETROWCOUNT, 0, 0)) SendMessage(table, TBLM_SETEMPTY, 1, 4);
  LONG row = static_cast<LONG>(SendMessage(table, TBLM_ADDROW, 0, MAKELONG(TBL_APPENDROW, 0xFFFF)));
  if (row == TBL_NOROW || row == 0) {
    PassMessage(r->window, IDS_TDOC_NOMOREROWS, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    return;
  }
  UNDOCLEARUNDO(table);
  int n = TBLCOLARRAYSIZE(r->columns);
  HWND first = nullptr;
  // The row must be current before its cells take the long markers.
  for (int i = 0; i < n && !first; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(r->columns, i);
    if (!(c->flags & TCF_MARK) && i != r->generatedColumn)
      first = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i, 0));
  }
  TblFocusCell focus{static_cast<SHORT>(row), first ? HandleToWord(first) : static_cast<WORD>(0), -1, -1};
  SendMessage(table, TBLM_SETFOCUSCELL, 0, reinterpret_cast<LPARAM>(&focus));
  for (int i = 0; i < n; ++i)
    if (TBLCOLARRAYDREF(r->columns, i)->type == DBTYPE_LONGVARCHAR)
      if (HWND column = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i, 0)))
        SendMessage(column, TBLM_SETCELLTEXT, 0, TBL_LONGNOVALUE);
  r->currentRow = static_cast<SHORT>(row);
  TdocApplyColumnStates(table);
}
