// The list fillers (appkrn_lists.h). Catalog reads go through the kernel's own SYSADM
// views with bound values, so no name typed by a user reaches the SQL text.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"

namespace {

// Fills list boxes and combo boxes from the catalog, from table rows, from string blocks and from
// the open documents, and turns a sort list back into a block. The fillers put each item in
// through Add, which takes the LB_ or CB_ message by the caller's flag; those that read the
// database go through QueryRows, which hands them one row at a time. Nothing here empties the
// control first, so new items join what it already holds. Two window properties keep a list's tab
// width and data type until LISTFREEDLGPROPS removes them.
const char kTabSizeProp[] = "LBTABSIZE";
const char kDataProp[] = "LISTDATAPROP";

UINT AddMsg(BOOL combo) { return combo ? CB_ADDSTRING : LB_ADDSTRING; }
UINT ItemDataMsg(BOOL combo) { return combo ? CB_SETITEMDATA : LB_SETITEMDATA; }

// A sorted control may place the text anywhere, so the item data goes to the index the control
// answers with. A negative answer is the control's error, and no data is set then.
bool Add(HWND list, BOOL combo, const std::string& text, LPARAM data, bool withData) {
  LRESULT i = SendMessage(list, AddMsg(combo), 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (i < 0) return false;
  if (withData) SendMessage(list, ItemDataMsg(combo), i, data);
  return true;
}

// Runs a catalog SELECT with text binds; each row's columns as texts.
bool QueryRows(DBCURSOR cursor, const char* sql, const std::vector<std::string>& binds, int columns,
               const std::function<bool(const std::vector<std::string>&)>& row) {
  if (!DBSCOMPILE(nullptr, cursor, sql, 0)) return false;
  for (size_t i = 0; i < binds.size(); ++i)
    if (!DBSBINDBYNUMBER(nullptr, cursor, static_cast<int>(i + 1), binds[i].c_str(), 0, DBBIND_TEXT)) return false;
  // Each fetch writes into these same buffers, so they must stay in place until the last one; the
  // callback gets copies.
  std::vector<std::vector<char>> buffers(columns, std::vector<char>(256));
  for (int c = 0; c < columns; ++c)
    if (!DBSSETSELECT(nullptr, cursor, c + 1, DBBIND_TEXT, buffers[c].data(), 256)) return false;
  if (!DBSEXECUTE(nullptr, cursor)) return false;
  for (;;) {
    // 0 is a row, 1 the end of the rows, anything else a failure.
    int r = DBSFETCH(nullptr, cursor);
    if (r == 1) return true;
    if (r != 0) return false;
    std::vector<std::string> values;
    for (auto& b : buffers) values.emplace_back(b.data());
    // A callback that answers false ends the read early, and that still counts as success:
    // LISTLISTDATA stops this way at its maximum and after its catalog lookup.
    if (!row(values)) return true;
  }
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

using namespace appkrn;

extern "C" {

// The user's own tables are listed without their creator: for user "smith", SMITH.ORDERS shows as
// "ORDERS" and JONES.ORDERS as "JONES.ORDERS". The item data is 1 for a table and 0 for a view.
BOOL LISTLISTTABLESTYPE(HWND list, DBCURSOR cursor, LPCSTR user, WORD kind, BOOL combo) {
  if (!list) return FALSE;
  std::string me = Upper(user ? user : "");
  // Drawing is off while rows arrive, to spare a repaint for each. The result is kept in ok, not
  // returned at once, so that drawing comes back on after a failure too.
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  bool ok = QueryRows(cursor,
                      "SELECT CREATOR, NAME, TYPE FROM SYSADM.SYSTABLES WHERE TYPE IN ('T', 'V') "
                      "ORDER BY CREATOR, NAME",
                      {}, 3, [&](const std::vector<std::string>& r) {
                        bool view = r[2] == "V";
                        if ((kind == LISTTABLES_TABLES && view) || (kind == LISTTABLES_VIEWS && !view)) return true;
                        std::string text = Upper(r[0]) == me ? r[1] : r[0] + "." + r[1];
                        return Add(list, combo, text, view ? 0 : 1, true);
                      });
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return ok;
}

BOOL LISTLISTCOLUMNS(HWND list, DBCURSOR cursor, LPCSTR table, LPCSTR user, BOOL combo, WORD flags, LPARAM) {
  if (!list || !table) return FALSE;
  char creator[130] = {}, name[130] = {};
  STRGEXTRACTUSERTABLE(table, creator, name);
  // A creator written in the table name wins over the user argument. The buffer starts zeroed and
  // one byte is held back, so the copy stays terminated.
  if (!creator[0] && user) strncpy(creator, user, sizeof creator - 1);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  bool ok = QueryRows(cursor,
                      "SELECT NAME, COLTYPE, NULLS FROM SYSADM.SYSCOLUMNS WHERE TBNAME = :1 AND "
                      "TBCREATOR = :2 ORDER BY COLNO",
                      {name, creator}, 3, [&](const std::vector<std::string>& r) {
                        std::string type = Upper(r[1]);
                        // Only the start of the type is compared, so "LONG VARCHAR" is left out as
                        // well as "LONG".
                        if ((flags & LISTCOLS_NOLONG) && type.rfind("LONG", 0) == 0) return true;
                        if ((flags & LISTCOLS_NOSYSTEM) && (Upper(r[0]) == "ROWID" || DBTLISSYSTABLE(r[0].c_str())))
                          return true;
                        return Add(list, combo, r[0], r[2] == "N" ? 1 : 0, (flags & LISTCOLS_NOTNULLDATA) != 0);
                      });
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return ok;
}

// Works in three steps: find the column in the catalog, describe a SELECT built from the names
// found there, then list that SELECT's rows.
BOOL LISTLISTDATA(HWND list, DBCURSOR cursor, LPCSTR table, LPCSTR column, WORD combo, BOOL distinct, int maximum) {
  if (!list || !table || !column) return FALSE;
  // The table and column must be in the catalog; only the catalog's own spelling of
  // them, quoted, goes into the SQL text.
  char creator[130] = {}, name[130] = {};
  STRGEXTRACTUSERTABLE(table, creator, name);
  std::vector<std::string> found;
  bool read = QueryRows(cursor,
                        creator[0] ? "SELECT TBCREATOR, TBNAME, NAME FROM SYSADM.SYSCOLUMNS WHERE "
                                     "UPPER(TBNAME) = UPPER(:1) AND UPPER(NAME) = UPPER(:2) AND UPPER(TBCREATOR) = UPPER(:3)"
                                   : "SELECT TBCREATOR, TBNAME, NAME FROM SYSADM.SYSCOLUMNS WHERE "
                                     "UPPER(TBNAME) = UPPER(:1) AND UPPER(NAME) = UPPER(:2)",
                        creator[0] ? std::vector<std::string>{name, column, creator}
                                   : std::vector<std::string>{name, column},
                        3, [&](const std::vector<std::string>& r) {
                          found = r;
                          // The first match is enough; found stays empty when the catalog has no
                          // such column.
                          return false;
                        });
  if (!read || found.empty()) return FALSE;
  // A quote inside a name is doubled, so A"B becomes "A""B" and cannot end the quoted name.
  auto quote = [](const std::string& id) {
    std::string q = "\"";
    for (char c : id) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  std::string from = creator[0] ? quote(found[0]) + "." + quote(found[1]) : quote(found[1]);
  // This points into found, which must stay unchanged from here on.
  column = found[2].c_str();
  std::string sql = std::string("SELECT ") + (distinct ? "DISTINCT " : "") + quote(column) + " FROM " + from +
                    " ORDER BY 1";
  // The column's type, for the caller's parsing.
  int type = 0;
  HTBLCOLARRAY described = DBTLSELECTDESCRIBE(nullptr, cursor, sql.c_str(), 0);
  if (!described) return FALSE;
  // The type is read before the description is freed below; it stays 0 when no column was
  // described.
  if (TBLCOLARRAYSIZE(described) > 0) type = TBLCOLARRAYDREF(described, 0)->type;
  DBTLDUMPCOLUMNARRAY(described);
  SetProp(list, kDataProp, WordToHandle<HANDLE>(static_cast<WORD>(type)));
  int count = 0;
  // The caller says what the window is: classes built on a combo box have names of their own.
  return QueryRows(cursor, sql.c_str(), {}, 1, [&](const std::vector<std::string>& r) {
    // A negative maximum means no limit. The test comes before the add: with a maximum of 2, the
    // third row fetched ends the read.
    if (maximum >= 0 && count >= maximum) return false;
    ++count;
    return Add(list, combo, r[0], 0, false);
  });
}

// No block counts as an empty one and succeeds. The walk ends at the empty string that closes the
// block, at the block's size, or at the first text the list refuses; texts added before that stay.
// The block remains the caller's.
BOOL LISTLISTSTRINGBLOCK(HWND list, HGLOBAL block, BOOL combo) {
  if (!list) return FALSE;
  if (!block) return TRUE;
  DWORD size = GlobalSize(block);
  const char* p = static_cast<const char*>(GlobalLock(block));
  bool ok = p != nullptr;
  for (const char* q = p; ok && q < p + size && *q; q += strlen(q) + 1) ok = Add(list, combo, q, 0, false);
  GlobalUnlock(block);
  return ok;
}

// The block holds name and direction in turn, and the list shows the direction first: NAME, ASC
// becomes "ASC", a tab, "NAME". LISTBUILDORDERBYSTRING reverses this, so the two must change
// together.
BOOL LISTLISTORDERBYSTRING(HWND list, HGLOBAL sortPairs) {
  if (!list) return FALSE;
  if (!sortPairs) return TRUE;
  DWORD size = GlobalSize(sortPairs);
  const char* p = static_cast<const char*>(GlobalLock(sortPairs));
  std::vector<std::string> s;
  for (const char* q = p; q && q < p + size && *q; q += strlen(q) + 1) s.emplace_back(q);
  GlobalUnlock(sortPairs);
  bool ok = true;
  // Stepping by whole pairs drops a last name that has no direction.
  for (size_t i = 0; ok && i + 1 < s.size(); i += 2) ok = Add(list, FALSE, s[i + 1] + "\t" + s[i], 0, false);
  return ok;
}

// Answers null for an empty list or a failed allocation; otherwise the new block is the caller's
// to free. "DESC", tab, "CITY" is written as CITY, NUL, DESC, NUL, and one more NUL closes the
// block. An entry without a tab is taken as a name sorted ASC.
HGLOBAL LISTBUILDORDERBYSTRING(HWND list) {
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  if (n <= 0) return nullptr;
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    // The length the list reports leaves out the closing NUL, hence the extra byte.
    std::vector<char> text(static_cast<size_t>(SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1);
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    std::string entry = text.data();
    size_t tab = entry.find('\t');
    std::string direction = tab == std::string::npos ? "ASC" : entry.substr(0, tab);
    std::string name = tab == std::string::npos ? entry : entry.substr(tab + 1);
    bytes += name;
    bytes += '\0';
    bytes += direction;
    bytes += '\0';
  }
  bytes += '\0';
  HGLOBAL h = MEMGLOBALALLOC(nullptr, GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
  if (!h) return nullptr;
  memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// A width of 10 characters sets the stop at 40 units, while the property keeps the 10.
void LISTSETTABSTOP(HWND list, WORD chars) {
  if (!list) return;
  // Dialog units: four per average character.
  int stop = chars * 4;
  SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  SetProp(list, kTabSizeProp, WordToHandle<HANDLE>(chars));
}

// Windows expects a window's properties to be removed before it is destroyed. The values are plain
// numbers in handle form, so there is nothing to free.
void LISTFREEDLGPROPS(HWND list, WORD) {
  if (!list) return;
  RemoveProp(list, kTabSizeProp);
  RemoveProp(list, kDataProp);
}

// Compares each item itself because the controls' own exact search ignores case: here "Name" and
// "NAME" differ. Answers the first match, or -1.
int LISTFINDLISTEDITEM(HWND list, LPCSTR text) {
  if (!list || !text) return -1;
  char cls[16] = {};
  GetClassName(list, cls, sizeof cls);
  bool combo = lstrcmpi(cls, "COMBOBOX") == 0;
  int n = static_cast<int>(SendMessage(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::vector<char> t(static_cast<size_t>(SendMessage(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0)) + 1);
    SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(t.data()));
    if (strcmp(t.data(), text) == 0) return i;
  }
  return -1;
}

int LISTLISTDOCUMENTTYPE(HWND combo, WORD, DWORD mask, BOOL isCombo) {
  if (!combo) return 0;
  int n = 0;
  for (HWND d : Documents()) {
    int type = DocTypeOfWindow(d);
    const DocTypeInfo* t = DocType(type);
    // All bits of the mask must be present: mask 5 refuses a type with capabilities 4, and mask 0
    // accepts each known type.
    if (!t || (t->capabilities & mask) != mask) continue;
    char caption[128] = {};
    GetWindowText(d, caption, sizeof caption);
    // The item data is the document's window handle as a word. Only documents really added are
    // counted.
    if (Add(combo, isCombo, caption, static_cast<LPARAM>(HandleToWord(d)), true)) ++n;
  }
  return n;
}

}  // extern "C"

extern "C" DBCURSOR LISTGETTEMPCURSOR(HWND owner, DBCURSOR cursor) {
  // A cursor on the same database as the same user joins the open connection, so the
  // login is not asked again.
  appkrn::db::Cursor* c = appkrn::db::FindCursor(cursor);
  // Answers 0 for an unknown cursor or one without a group, since the group supplies the database
  // and user.
  if (!c || !c->group) return 0;
  DBCURSOR out = 0;
  std::string database = appkrn::db::AnsiFromUtf8(c->group->database);
  std::string user = appkrn::db::AnsiFromUtf8(c->group->user);
  if (!DBCNCONNECT(owner, &out, database.c_str(), user.c_str(), "")) return 0;
  return out;
}
