// Catalog helpers that build or read the kernel's global blocks: SELECT texts for a
// table, ORDER BY lists from sort blocks, table lists; join proposals from foreign keys
// and column matching between two column arrays.
#include <cstring>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"
#include "platform/win/win_kernel.h"

namespace appkrn::db {
namespace {

// The strings of a StrBlock: NUL-terminated, closed by an empty one.
std::vector<std::string> ReadStrBlock(HGLOBAL h) {
  std::vector<std::string> out;
  // The block's size bounds the scan, so a block without the closing empty string is still read
  // only up to its end. GlobalAlloc may round the size up, so the empty string, not the size,
  // normally ends the list.
  DWORD size = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return out;
  DWORD i = 0;
  while (i < size && p[i]) {
    DWORD b = i;
    while (i < size && p[i]) ++i;
    out.emplace_back(p + b, i - b);
    // Steps over the NUL just reached. For "A\0B\0\0" the scan restarts at B, then meets the
    // second NUL in a row and stops.
    ++i;
  }
  GlobalUnlock(h);
  return out;
}

// The new block passes to the caller; nothing here frees it. The extra byte holds the closing NUL.
HGLOBAL TextBlock(const std::string& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(s.size() + 1));
  if (!h) return nullptr;
  char* p = static_cast<char*>(GlobalLock(h));
  memcpy(p, s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  return h;
}

// Guards names that are written into SQL text unquoted. With dots allowed, "A.B" passes, while
// ".A", "A." and "A..B" fail, so no part of a dotted name can be empty.
bool PlainIdent(const std::string& s, bool dots) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (char c : s)
    if (!IsIdentChar(c) && !(dots && c == '.')) return false;
  return s.find("..") == std::string::npos;
}

std::string Trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  // Text that is all blanks has no first position, and substr would throw on npos, so it becomes
  // an empty string, which PlainIdent then refuses.
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Class 1 is numbers and 3 is dates and times; any other type, even one not known here, falls into
// class 2.
int TypeClass(int t) {
  if (t == kColInteger || t == kColSmallint || t == kColFloat || t == kColDecimal) return 1;
  if (t == kColDate || t == kColTime || t == kColDatetime) return 3;
  return 2;
}

std::string LastPart(const char* name) {
  const char* dot = strrchr(name, '.');
  return Upper(dot ? dot + 1 : name);
}

// Cuts the text to size - 1 bytes so that a NUL always follows it. The size must be at least 1, or
// the subtraction wraps.
void Put(char* dst, const std::string& s, size_t size) {
  memset(dst, 0, size);
  memcpy(dst, s.data(), std::min(s.size(), size - 1));
}

}  // namespace
}  // namespace appkrn::db

using namespace appkrn::db;

extern "C" {

HGLOBAL DBTLBUILDSELECT(HWND, LPCSTR table, LPCSTR columns) {
  if (!table || !PlainIdent(table, true)) return nullptr;
  std::string list;
  if (columns && *columns) {
    std::string cur;
    for (const char* p = columns;; ++p) {
      // The closing NUL counts as a comma, so the last column goes through the same check as the
      // others. An empty item, as in "A,,B" or after a trailing comma, makes the whole call return
      // null.
      if (*p == ',' || !*p) {
        std::string c = Trimmed(cur);
        if (!PlainIdent(c, true)) return nullptr;
        list += (list.empty() ? "" : ", ") + c;
        cur.clear();
        if (!*p) break;
      } else {
        cur += *p;
      }
    }
  } else {
    list = "*";
  }
  return TextBlock("SELECT " + list + " FROM " + table);
}

HGLOBAL DBTLBUILDORDERBYLIST(HWND, int, HGLOBAL sortBlock) {
  if (!sortBlock) return nullptr;
  std::vector<std::string> items = ReadStrBlock(sortBlock);
  std::vector<std::pair<std::string, std::string>> sort;
  for (size_t i = 0; i < items.size(); ++i) {
    size_t tab = items[i].find('\t');
    if (tab != std::string::npos) {
      // "column<TAB>direction" (or the direction first, as the sort lists show it).
      std::string a = Trimmed(items[i].substr(0, tab)), b = Trimmed(items[i].substr(tab + 1));
      if (Upper(a) == "ASC" || Upper(a) == "DESC") std::swap(a, b);
      sort.emplace_back(a, b);
    } else {
      // Without a tab, column and direction are separate strings in turn: "NAME", "DESC", "ID"
      // gives NAME DESC, ID ASC, since a missing last direction means ascending.
      std::string dir = i + 1 < items.size() ? Upper(Trimmed(items[i + 1])) : "ASC";
      sort.emplace_back(Trimmed(items[i]), dir);
      // Skips the direction string just used; the loop's own step then moves to the next column.
      ++i;
    }
  }
  std::string out;
  for (auto& [col, dir] : sort) {
    // Anything but DESC turns into ASC, so the caller's direction text itself never enters the
    // SQL.
    std::string d = Upper(dir) == "DESC" ? "DESC" : "ASC";
    if (!PlainIdent(col, true) && !(col.size() > 2 && col.front() == '"' && col.back() == '"')) return nullptr;
    std::string c = Upper(col) == "LABEL" ? "\"" + col + "\"" : col;
    out += (out.empty() ? "" : ", ") + c + " " + d;
  }
  return out.empty() ? nullptr : TextBlock(out);
}

// Gives a zero-based position, ignoring case; the first of several equal names wins.
int DBTLGETTABLEINDEX(HGLOBAL tables, LPCSTR name) {
  if (!tables || !name) return -1;
  std::vector<std::string> t = ReadStrBlock(tables);
  for (size_t i = 0; i < t.size(); ++i)
    if (Upper(t[i]) == Upper(name)) return static_cast<int>(i);
  return -1;
}

// Asks the engine for the foreign keys of each listed table in turn and keeps those that point to
// another listed table. A key over several columns gives one entry per column pair. The result is
// the number of entries written, or -1 on failure, when entries from earlier tables may already be
// in the output.
int DBTLGETJOINKEY(HWND dialog, DBCURSOR cursor, LPCSTR, const DbJoinTable* tables, int count, DbJoinKey* out,
                   int max) {
  Cursor* c = FindCursor(cursor);
  if (!c || !tables || count < 0 || (max > 0 && !out)) return -1;
  Group* g = c->group;
  bool pg = g->server_type == kServerPostgres;
  // Every table's creator and name as the catalog knows them.
  struct T {
    std::string creator, name;
  };
  std::vector<T> list(count);
  for (int i = 0; i < count; ++i) {
    // The name sits in a fixed-size field that may be full to its last byte, so its length is
    // bounded by the field.
    std::string n(tables[i].name, strnlen(tables[i].name, sizeof tables[i].name));
    size_t dot = n.find('.');
    list[i].creator = dot == std::string::npos ? (pg ? "" : "SYSADM") : n.substr(0, dot);
    list[i].name = dot == std::string::npos ? n : n.substr(dot + 1);
  }
  int found = 0;
  DbError err;
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<Statement> st;
    BindValue a, b;
    a.kind = b.kind = ValueKind::Text;
    if (pg) {
      // Unnesting both arrays together pairs them by position: conkey {1,2} with confkey {3,4}
      // gives (1,3) and (2,4). to_regclass yields NULL for an unknown table, which means no rows,
      // not an error.
      st = g->conn->Prepare(
          "SELECT tn.nspname, t.relname, ta.attname, rn.nspname, r.relname, ra.attname FROM pg_constraint k "
          "JOIN pg_class t ON t.oid = k.conrelid JOIN pg_namespace tn ON tn.oid = t.relnamespace "
          "JOIN pg_class r ON r.oid = k.confrelid JOIN pg_namespace rn ON rn.oid = r.relnamespace "
          "CROSS JOIN LATERAL unnest(k.conkey, k.confkey) AS u(f, p) "
          "JOIN pg_attribute ta ON ta.attrelid = t.oid AND ta.attnum = u.f "
          "JOIN pg_attribute ra ON ra.attrelid = r.oid AND ra.attnum = u.p "
          "WHERE k.contype = 'f' AND t.oid = to_regclass($1)",
          err);
      a.text = Utf8FromAnsi(list[i].creator.empty() ? list[i].name : list[i].creator + "." + list[i].name);
      if (st) st->Bind(1, a);
    } else {
      // SYSADM stands for SQLite's main schema; other creators are used as schema names directly.
      std::string schema = Upper(list[i].creator) == "SYSADM" ? "main" : list[i].creator;
      // Returns its columns in the same order as the PostgreSQL query, so one loop reads both. The
      // creator is given for both sides because an SQLite foreign key cannot leave its own
      // database.
      st = g->conn->Prepare("SELECT ?1, ?2, f.\"from\", ?1, f.\"table\", f.\"to\" FROM pragma_foreign_key_list(?2, ?3) f "
                            "ORDER BY f.id, f.seq",
                            err);
      a.text = Utf8FromAnsi(list[i].creator);
      b.text = Utf8FromAnsi(list[i].name);
      BindValue s;
      s.kind = ValueKind::Text;
      s.text = schema;
      if (st) {
        st->Bind(1, a);
        st->Bind(2, b);
        st->Bind(3, s);
      }
    }
    if (!st || !st->Execute(err)) {
      ReportEngineError(dialog, c, err, nullptr);
      return -1;
    }
    while (st->Step(err) == 1) {
      std::string rc = AnsiFromUtf8(st->Text(3)), rt = AnsiFromUtf8(st->Text(4));
      // Only keys to another table of the list make a join.
      for (int j = 0; j < count; ++j) {
        // A table's key to itself is passed over. An entry without a creator accepts the
        // referenced table from any schema.
        if (j == i || Upper(list[j].name) != Upper(rt) || (!list[j].creator.empty() && Upper(list[j].creator) != Upper(rc)))
          continue;
        if (found < max) {
          DbJoinKey& k = out[found];
          memset(&k, 0, sizeof k);
          Put(k.leftCreator, AnsiFromUtf8(st->Text(0)), sizeof k.leftCreator);
          Put(k.leftTable, AnsiFromUtf8(st->Text(1)), sizeof k.leftTable);
          Put(k.leftColumn, AnsiFromUtf8(st->Text(2)), sizeof k.leftColumn);
          Put(k.rightCreator, rc, sizeof k.rightCreator);
          Put(k.rightTable, rt, sizeof k.rightTable);
          Put(k.rightColumn, AnsiFromUtf8(st->Text(5)), sizeof k.rightColumn);
          Put(k.op, "=", sizeof k.op);
        }
        ++found;
        // One key column joins to one list entry at most, the first that matches.
        break;
      }
    }
  }
  return std::min(found, max);
}

// The positions are both input and output. The search includes the starting pair, so a caller must
// advance the right position to get the next match. When nothing matches, both stay unchanged.
BOOL DBTLMATCHCOLBYINFO(HWND, HTBLCOLARRAY left, HTBLCOLARRAY right, int level, LPINT leftPos, LPINT rightPos) {
  ColArray* l = FindColArray(left);
  ColArray* r = FindColArray(right);
  if (!l || !r || !leftPos || !rightPos || level < 0 || level > 3) return FALSE;
  int nl = static_cast<int>(l->cols.size()), nr = static_cast<int>(r->cols.size());
  for (int i = std::max(*leftPos, 0); i < nl; ++i) {
    // Only the starting left column resumes at the right position; later ones begin at 0. From
    // (2,3) the pairs run (2,3), (2,4) and so on, then (3,0).
    for (int j = i == *leftPos ? std::max(*rightPos, 0) : 0; j < nr; ++j) {
      const TblColumn& a = l->cols[i];
      const TblColumn& b = r->cols[j];
      bool same_name = LastPart(a.name) == LastPart(b.name);
      bool same_type = a.type == b.type;
      bool same_class = TypeClass(a.type) == TypeClass(b.type);
      // Level 0 needs equal name and type, 1 the name, 2 name and type class, 3 the class alone.
      // An integer and a float column of the same name match at levels 1 to 3, but not at 0.
      bool match = level == 0 ? same_name && same_type : level == 1 ? same_name
                              : level == 2 ? same_name && same_class : same_class;
      if (match) {
        *leftPos = i;
        *rightPos = j;
        return TRUE;
      }
    }
  }
  return FALSE;
}

}  // extern "C"
