// The DBTL* catalog helpers: tables and views, system tables, row counts, update keys,
// column flags from the catalog, sort indexes and identity columns.
//
// Names arrive as the documents write them, "creator.table" or "table". They never go
// into SQL text as names except after a check that every part is a plain identifier;
// catalog lookups bind them as values.
#include <algorithm>
#include <cstring>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"
#include "platform/srvcaps/srvcaps.h"

namespace appkrn::db {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string P(const Group* g, int n) { return (g->server_type == kServerPostgres ? "$" : "?") + std::to_string(n); }

bool Query(Group* g, const std::string& sql, const std::vector<std::string>& params, Rows& out, DbError& err) {
  out.clear();
  auto st = g->conn->Prepare(sql, err);
  if (!st) return false;
  for (size_t i = 0; i < params.size(); ++i) {
    BindValue v;
    v.kind = ValueKind::Text;
    v.text = Utf8FromAnsi(params[i]);
    st->Bind(static_cast<int>(i) + 1, v);
  }
  if (!st->Execute(err)) return false;
  int rc;
  while ((rc = st->Step(err)) == 1) {
    std::vector<std::string> row;
    for (int c = 0; c < st->ColumnCount(); ++c) {
      ValueKind k = st->Kind(c);
      row.push_back(k == ValueKind::Null ? "" : k == ValueKind::Integer ? std::to_string(st->Int(c))
                                                                      : AnsiFromUtf8(st->Text(c)));
    }
    out.push_back(std::move(row));
  }
  return rc == 0;
}

struct TableRef {
  std::string creator, name;
  std::string type;  // "T", "V", "S"; empty: not found
};

bool PlainName(const std::string& s);

// Finds a table or view of the catalog by the name a document uses: a name as the
// catalogue lists it ("creator.table", exact, whatever it holds), else, for a plain
// name, as SQL text would (PostgreSQL folds unquoted names to lower case).
bool Resolve(Group* g, const std::string& written, TableRef& t, DbError& err) {
  Rows r;
  std::string creator, name = written;
  size_t dot = written.find('.');
  if (dot != std::string::npos) {
    creator = written.substr(0, dot);
    name = written.substr(dot + 1);
  }
  if (g->server_type == kServerPostgres) {
    const std::string columns =
        "SELECT n.nspname, c.relname, CASE WHEN n.nspname IN ('pg_catalog', 'information_schema', 'sysadm') "
        "THEN 'S' WHEN c.relkind IN ('v', 'm') THEN 'V' ELSE 'T' END FROM pg_class c JOIN pg_namespace n ON "
        "n.oid = c.relnamespace WHERE ";
    if (!Query(g, columns + "c.relname = $2 AND c.relkind IN ('r', 'v', 'm', 'p', 'f') AND "
                            "(n.nspname = $1 OR ($1 = '' AND pg_table_is_visible(c.oid))) LIMIT 1",
               {creator, name}, r, err))
      return false;
    if (r.empty() && PlainName(written) && !Query(g, columns + "c.oid = to_regclass($1)", {written}, r, err))
      return false;
  } else {
    if (creator.empty()) creator = "SYSADM";
    if (!Query(g, "SELECT CREATOR, TBNAME, TYPE FROM temp.ORVEK_CAT_TABLE WHERE CREATOR = ?1 COLLATE NOCASE AND "
                  "TBNAME = ?2 COLLATE NOCASE",
               {creator, name}, r, err))
      return false;
  }
  t = TableRef();
  if (!r.empty()) t = {r[0][0], r[0][1], r[0][2]};
  return true;
}

// A name made only of identifier parts, fit to be written into a statement.
bool PlainName(const std::string& s) {
  if (s.empty()) return false;
  bool part = false;
  for (char c : s) {
    if (c == '.') {
      if (!part) return false;
      part = false;
    } else if (IsIdentChar(c)) {
      part = true;
    } else {
      return false;
    }
  }
  return part;
}

Cursor* Need(DBCURSOR cursor) { return FindCursor(cursor); }

void Fail(HWND w, Cursor* c, const DbError& err) { ReportEngineError(w, c, err, nullptr); }

// A catalog relation's name on the group's engine.
std::string Cat(const Group* g, const char* rel) {
  if (g->server_type != kServerPostgres) return std::string("temp.ORVEK_CAT_") + rel;
  std::string n = std::string(g->strip_sysadm ? "" : "sysadm.") + "orvek_cat_" + rel;
  for (char& ch : n) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  return n;
}
std::string ColumnsOf(Group* g) { return Cat(g, "COLUMN"); }

bool SameName(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// Sets a flag on the columns whose catalog field is 'Y' (or 'N' when want_no).
bool FlagColumns(HWND w, Cursor* c, HTBLCOLARRAY columns, const std::string& table, const char* field, bool want_no,
                 WORD flag) {
  ColArray* a = FindColArray(columns);
  if (!c || !a) return false;
  Group* g = c->group;
  DbError err;
  TableRef t;
  if (!Resolve(g, table, t, err)) {
    Fail(w, c, err);
    return false;
  }
  if (t.type.empty()) {
    ReportError(w, c, kErrObjectNotFound, "table " + table + " not found", -1);
    return false;
  }
  Rows r;
  std::string f = g->server_type == kServerPostgres ? std::string(field) : Upper(field);
  if (g->server_type == kServerPostgres)
    for (char& ch : f) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  if (!Query(g, "SELECT " + std::string(g->server_type == kServerPostgres ? "colname, " : "COLNAME, ") + f + " FROM " +
                    ColumnsOf(g) + " WHERE " + (g->server_type == kServerPostgres ? "creator" : "CREATOR") + " = " +
                    P(g, 1) + " AND " + (g->server_type == kServerPostgres ? "tbname" : "TBNAME") + " = " + P(g, 2),
             {t.creator, t.name}, r, err)) {
    Fail(w, c, err);
    return false;
  }
  for (TblColumn& col : a->cols) {
    // Column names may carry a table (and creator) in front.
    std::string n = col.name;
    size_t dot = n.rfind('.');
    if (dot != std::string::npos) n = n.substr(dot + 1);
    for (auto& row : r)
      if (SameName(row[0], n) && (row[1] == (want_no ? "N" : "Y"))) col.flags |= flag;
  }
  return true;
}

}  // namespace
}  // namespace appkrn::db

using namespace appkrn::db;

extern "C" {

BOOL DBTLISTABLE(HWND owner, DBCURSOR cursor, LPCSTR user, LPCSTR table, LPINT editable) {
  Cursor* c = Need(cursor);
  if (!c || !table) return FALSE;
  DbError err;
  TableRef t;
  if (!Resolve(c->group, table, t, err)) {
    Fail(owner, c, err);
    return FALSE;
  }
  if (t.type.empty()) return FALSE;
  if (editable) *editable = t.type == "V" ? 0 : 1;
  return TRUE;
}

BOOL DBTLTABLEEXISTS(HWND owner, DBCURSOR cursor, LPCSTR table) {
  Cursor* c = Need(cursor);
  if (!c || !table) return FALSE;
  DbError err;
  TableRef t;
  if (!Resolve(c->group, table, t, err)) {
    Fail(owner, c, err);
    return FALSE;
  }
  return !t.type.empty();
}

BOOL DBTLISSYSTABLE(LPCSTR name) {
  if (!name) return FALSE;
  std::string n = Upper(name), creator;
  size_t dot = n.find('.');
  if (dot != std::string::npos) {
    creator = n.substr(0, dot);
    n = n.substr(dot + 1);
  }
  if (creator == "PG_CATALOG" || creator == "INFORMATION_SCHEMA") return TRUE;
  if (n.rfind("SQLITE_", 0) == 0 || n.rfind("ORVEK_", 0) == 0 || n.rfind("PG_", 0) == 0) return TRUE;
  static const char* sys[] = {"SYSTABLES", "SYSCOLUMNS", "SYSINDEXES", "SYSVIEWS"};
  if (creator.empty() || creator == "SYSADM")
    for (const char* s : sys)
      if (n == s) return TRUE;
  return FALSE;
}

LONG DBTLROWSINTABLE(HWND owner, DBCURSOR cursor, LPCSTR table) {
  Cursor* c = Need(cursor);
  if (!c || !table) return -1;
  Group* g = c->group;
  DbError err;
  TableRef t;
  if (!Resolve(g, table, t, err)) {
    Fail(owner, c, err);
    return -1;
  }
  if (t.type.empty()) {
    ReportError(owner, c, kErrObjectNotFound, std::string("no table ") + table, -1);
    return -1;
  }
  // The catalogue's names, each quoted as the server needs: never SQL of their own.
  Rewritten r = RewriteForEngine("SELECT COUNT(*) FROM " + SrvQuotedName(g->server_type, t.creator) + "." +
                                     SrvQuotedName(g->server_type, t.name),
                                 {g->server_type, g->owner, g->strip_sysadm});
  Rows rows;
  if (!r.error.empty() || !Query(g, Utf8FromAnsi(r.statements[0].text()), {}, rows, err) || rows.empty()) {
    if (!r.error.empty()) err.message = r.error;
    Fail(owner, c, err);
    return -1;
  }
  return static_cast<LONG>(atol(rows[0][0].c_str()));
}

BOOL DBTLLISTSYSTEMTABLES(DBCURSOR cursor, LPSTR text, int size) {
  Cursor* c = Need(cursor);
  if (!c || !text) return FALSE;
  Group* g = c->group;
  Rows r;
  DbError err;
  // pg_catalog is left out by its creator; the list names the other system relations.
  std::string q = "SELECT DISTINCT TBNAME FROM " + Cat(g, "TABLE") + " WHERE TYPE = 'S'" +
                  (g->server_type == kServerPostgres ? " AND CREATOR <> 'pg_catalog'" : "") + " ORDER BY 1";
  if (!Query(g, q, {}, r, err)) return FALSE;
  std::string list = "(";
  for (size_t i = 0; i < r.size(); ++i) list += (i ? ", " : "") + SqlLiteral(r[i][0]);
  if (r.empty()) list += "''";
  list += ")";
  size_t have = strlen(text);
  if (size <= 0 || have + list.size() + 1 > static_cast<size_t>(size)) return FALSE;
  memcpy(text + have, list.c_str(), list.size() + 1);
  return TRUE;
}

namespace appkrn::db {
namespace {

// PostgreSQL: whether the server fills the column itself (an identity column, or one
// generated from the others), by "schema.table.column" or "table.column" (the table as a
// query would find it); asked of the catalogue once a table and kept with the group.
bool IsServerFilled(Cursor* c, const std::string& qualified) {
  size_t dot = qualified.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string table = Upper(qualified.substr(0, dot)), column = Upper(qualified.substr(dot + 1));
  Group* g = c->group;
  auto known = std::find_if(g->server_filled.begin(), g->server_filled.end(),
                            [&](const auto& entry) { return entry.first == table; });
  if (known == g->server_filled.end()) {
    size_t schemaDot = table.find('.');
    std::string schema = schemaDot == std::string::npos ? "" : table.substr(0, schemaDot);
    std::string name = schemaDot == std::string::npos ? table : table.substr(schemaDot + 1);
    DbError err;
    auto st = g->conn->Prepare(
        "SELECT upper(a.attname) FROM pg_attribute a JOIN pg_class t ON t.oid = a.attrelid "
        "JOIN pg_namespace n ON n.oid = t.relnamespace WHERE upper(t.relname) = $1 "
        "AND (upper(n.nspname) = $2 OR ($2 = '' AND pg_table_is_visible(t.oid))) AND a.attnum > 0 "
        "AND NOT a.attisdropped AND (a.attidentity <> '' OR a.attgenerated <> '')",
        err);
    if (!st) return false;
    BindValue v;
    v.kind = ValueKind::Text;
    v.text = Utf8FromAnsi(name);
    st->Bind(1, v);
    v.text = Utf8FromAnsi(schema);
    st->Bind(2, v);
    std::vector<std::string> filled;
    if (!st->Execute(err)) return false;
    while (st->Step(err) == 1) filled.push_back(AnsiFromUtf8(st->Text(0)));
    known = g->server_filled.insert(g->server_filled.end(), {table, std::move(filled)});
  }
  return std::find(known->second.begin(), known->second.end(), column) != known->second.end();
}

}  // namespace
}  // namespace appkrn::db

int DBTLISIDENTCOLUMN(HWND, int serverType, LPCSTR name, LPINT conversion, int cursor) {
  if (conversion) *conversion = -1;
  if (!name) return 0;
  // SQLite's row id is written by the engine itself. PostgreSQL's row version columns are
  // the server's own, never written: a row's place (ctid) is compared through the
  // server's comparison text (kind 2), its writing transaction (xmin) through the
  // conversion texts, part 0 (kind 32); see SRVCAPS texts 20 to 23.
  if (serverType == kServerSqlite) return Upper(name) == "ROWID" ? 1 : 0;
  if (serverType != kServerPostgres) return 0;
  std::string n = Upper(name);
  if (n == "CTID" || n == "XMIN") {
    if (conversion) *conversion = 0;
    return n == "CTID" ? 2 : 32;
  }
  // A column the server fills, as SQLite's row id: never written by an INSERT.
  Cursor* c = cursor ? Need(static_cast<DBCURSOR>(cursor)) : nullptr;
  return c && c->group->server_type == kServerPostgres && IsServerFilled(c, name) ? 1 : 0;
}

int DBTLGETUPDATEKEY(HWND owner, DBCURSOR cursor, LPCSTR user, LPCSTR table, LPSTR names, int max, LPINT mode) {
  Cursor* c = Need(cursor);
  if (!c || !table) return -1;
  Group* g = c->group;
  DbError err;
  TableRef t;
  if (!Resolve(g, table, t, err)) {
    Fail(owner, c, err);
    return -1;
  }
  if (t.type.empty()) {
    ReportError(owner, c, kErrObjectNotFound, std::string("table ") + table + " not found", -1);
    return -1;
  }
  Rows keys;
  int m = 2;
  if (g->server_type == kServerSqlite) {
    if (Query(g, "SELECT name FROM pragma_table_info(?2, ?1) WHERE pk > 0 ORDER BY pk",
              {Upper(t.creator) == "SYSADM" ? "main" : t.creator, t.name}, keys, err) && !keys.empty())
      m = 1;
  } else if (Query(g, "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = "
                      "ANY(i.indkey) WHERE i.indrelid = to_regclass($1) AND i.indisprimary ORDER BY "
                      "array_position(i.indkey::int2[], a.attnum)",
                   {"\"" + t.creator + "\".\"" + t.name + "\""}, keys, err) && !keys.empty()) {
    m = 1;
  }
  if (m == 2) {
    // The unique index with the fewest columns.
    Rows ix;
    std::string cat_i = Cat(g, "INDEX"), cat_k = Cat(g, "KEY");
    if (Query(g, "SELECT IXNAME FROM " + cat_i + " WHERE CREATOR = " + P(g, 1) + " AND TBNAME = " + P(g, 2) +
                     " AND UNIQUERULE = 'U' ORDER BY COLCOUNT, IXNAME",
              {t.creator, t.name}, ix, err) && !ix.empty() &&
        Query(g, "SELECT COLNAME FROM " + cat_k + " WHERE CREATOR = " + P(g, 1) + " AND TBNAME = " + P(g, 2) +
                     " AND IXNAME = " + P(g, 3) + " ORDER BY COLSEQ",
              {t.creator, t.name, ix[0][0]}, keys, err) && !keys.empty())
      m = 3;
  }
  if (mode) *mode = m;
  if (m == 2) return 0;
  int n = std::min<int>(static_cast<int>(keys.size()), max);
  for (int i = 0; names && i < n; ++i) {
    char* e = names + 67 * i;
    memset(e, 0, 67);
    strncpy(e, keys[i][0].c_str(), 66);
  }
  return n;
}

BOOL DBTLSETNOTNULLCOLFLAGS(HWND owner, DBCURSOR cursor, HTBLCOLARRAY columns, LPCSTR table) {
  return table && FlagColumns(owner, Need(cursor), columns, table, "NULLS", true, TCF_NOTNULL);
}

BOOL DBTLSETAUTHORITYCOLFLAGS(HWND owner, DBCURSOR cursor, HTBLCOLARRAY columns, LPCSTR table, LPCSTR) {
  return table && FlagColumns(owner, Need(cursor), columns, table, "UPDATES", false, TCF_UPDATABLE);
}

BOOL DBTLSORTINDEXAVAILABLE(HWND dialog, DBCURSOR cursor, LPCSTR creator, LPCSTR table, LPCSTR sortColumns) {
  Cursor* c = Need(cursor);
  if (!c || !table || !sortColumns) return FALSE;
  Group* g = c->group;
  DbError err;
  TableRef t;
  std::string written = creator && *creator ? std::string(creator) + "." + table : std::string(table);
  if (!Resolve(g, written, t, err) || t.type.empty()) return FALSE;
  std::vector<std::string> want;
  std::string cur;
  for (const char* p = sortColumns;; ++p) {
    if (*p == ',' || *p == 0) {
      std::string w = cur;
      size_t b = w.find_first_not_of(' ');
      w = b == std::string::npos ? "" : w.substr(b);
      size_t sp = w.find(' ');
      if (sp != std::string::npos) w.resize(sp);
      size_t dot = w.rfind('.');
      if (dot != std::string::npos) w = w.substr(dot + 1);
      if (!w.empty()) want.push_back(Upper(w));
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  if (want.empty()) return FALSE;
  std::string cat_k = Cat(g, "KEY");
  Rows r;
  if (!Query(g, "SELECT IXNAME, COLNAME FROM " + cat_k + " WHERE CREATOR = " + P(g, 1) + " AND TBNAME = " + P(g, 2) +
                    " ORDER BY IXNAME, COLSEQ",
             {t.creator, t.name}, r, err))
    return FALSE;
  // An index serves the sort when its leading columns are the sort columns in order.
  for (size_t i = 0; i < r.size();) {
    size_t j = i, k = 0;
    bool match = true;
    for (; j < r.size() && r[j][0] == r[i][0]; ++j, ++k)
      if (k < want.size() && Upper(r[j][1]) != want[k]) match = false;
    if (match && k >= want.size()) return TRUE;
    i = j;
  }
  return FALSE;
}

BOOL DBTLGETCREATEOPTIONS(HWND, int, LPSTR buffer) {
  // Neither engine needs storage options after CREATE TABLE or CREATE INDEX.
  if (buffer) buffer[0] = 0;
  return TRUE;
}

}  // extern "C"
