// The capability table: every answer for SQLite (type 1) and PostgreSQL (type 2), with
// the reason for it. Forms marked "translated" are rewritten by the kernel's driver
// (platform/appkrn/db/sql_text.cpp) into what the engine accepts.
#include "platform/srvcaps/srvcaps.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Rows are found by n, not by their place: the query takes the first row whose n matches, so the
// numbering may have gaps and a second row with the same n would never be read. A number without a
// row answers FALSE, exactly like a row that says false. To change what the documents generate,
// change the row here; the query function holds no special cases.
struct BoolCap {
  int n;
  bool sqlite, pg;
  // For the reader of the table only; no query hands it out.
  const char* why;
};

// Numbers such as 16, 18 and 28 have no row and so answer FALSE on both servers. Where a row's
// reason says "translated", a true answer holds only while the driver does that rewriting, so the
// two must change together.
const BoolCap kBools[] = {
    {0, false, false, "creators are plain names on both engines; no quoting needed in lists"},
    {1, true, true, "outer joins: the \"(+)\" conditions of strings 9/10 are translated into LEFT JOIN"},
    {2, true, true, "formulas in GROUP BY are ordinary expressions on both"},
    {3, true, true, "LABEL ON is translated into the labels side table"},
    {4, true, true, "ALTER TABLE a RENAME TABLE b is translated into RENAME TO"},
    {5, true, true, "COMMENT ON: PostgreSQL's own; SQLite's is translated into the side table"},
    {6, true, true, "grouping is plain SQL"},
    {7, true, true, "ALTER TABLE ADD column exists on both"},
    {8, true, true, "DROP column exists on both (SQLite 3.35 on); lists are translated into one DROP COLUMN each"},
    {9, true, true, "MODIFY: translated into ALTER COLUMN TYPE / SET|DROP NOT NULL on PostgreSQL and into a "
                    "rebuild of the table (copy, drop, rename, indexes and views again) on SQLite"},
    {10, true, true, "ALTER TABLE t RENAME a b is translated into RENAME COLUMN a TO b"},
    {11, false, false, "labels may name a creator"},
    {12, false, false, "comments may name a creator"},
    {13, false, false, "an index lives with its table: PostgreSQL refuses a qualified name in CREATE INDEX"},
    {14, false, false, "index lists show every index the user can see"},
    {15, false, false, "neither engine alters an index; drop and create it instead"},
    {17, false, true, "SQLite refuses ADD COLUMN ... NOT NULL without a default; PostgreSQL takes it on an empty table"},
    {19, true, true, "a view is changed by DROP VIEW and CREATE VIEW in one transaction (DDL is transactional)"},
    {20, true, true, "WITH CHECK OPTION: PostgreSQL's own; SQLite keeps it in the view text only (its views take no "
                     "writes, so there is nothing to check)"},
    {21, true, true, "ASC/DESC per index column exists on both"},
    {22, false, true, "PostgreSQL has other users' tables the user may not alter; the SQLite owner alters all"},
    {23, false, true, "likewise for indexing"},
    {24, false, false, "optional columns need no NULL keyword"},
    {25, false, false, "PostgreSQL refuses a qualified index name in CREATE INDEX; tables reach their creator "
                       "through the name the document writes"},
    {26, false, false, "index names are not qualified by their table on either engine"},
    {27, false, false, "column lists of ALTER are written without parentheses (both forms are translated anyway)"},
    {29, true, true, "GROUP BY 1, 2 by position exists on both"},
    {33, false, false, "the kernel keeps no catalog cache"},
    {34, false, false, "names are not qualified by the database"},
    {35, true, true, "MODIFY repeats the type, so that each column's entry is complete"},
    {36, true, true, "and writes \" NULL \" for optional columns: without it a column made optional would "
                     "name no change at all"},
    {37, true, true, "DROP INDEX exists on both"},
    {38, false, false, "no OUTER keyword in FROM: outer joins go through strings 9/10"},
    {40, true, false, "SQLite's rowid is stable; PostgreSQL's ctid changes on every update, so keys are used"},
    {43, true, true, "several outer-joined tables translate into several LEFT JOINs"},
    {44, false, false, "an outer join chained onto an outer-joined table depends on the join order; not offered"},
    {45, false, true, "PostgreSQL finds an index to drop through its schema"},
    {46, false, false, "equal column titles are numbered"},
    {47, true, true, "long values are read with the row from the result set"},
    {48, true, true, "creator.table.column works on both (SQLite: the owner is dropped, other creators are "
                     "attached schemas)"},
    {49, false, true, "CREATE OR REPLACE VIEW changes a view in place while its columns stay (new ones at the end); "
                      "SQLite has no such statement"},
};

// As BoolCap, but a number without a row answers 0, which is also a real answer in some rows (5 on
// SQLite, 8 on PostgreSQL). The caller cannot tell the two apart.
struct IntCap {
  int n;
  int sqlite, pg;
  const char* why;
};

// Number 4 has no row because the query answers it earlier, from the size of the column type
// table; a row added for it here would not be reached.
const IntCap kInts[] = {
    {0, 64, 63, "object names: PostgreSQL cuts at 63 bytes; SQLite has no limit, 64 keeps files portable"},
    {1, 64, 63, "column names, likewise"},
    {3, 1, 2, "expression context option: the server whose SQL the library writes (1 SQLite, 2 PostgreSQL)"},
    {5, 0, 1, "identifier case: SQLite keeps names as written (upper case by the documents); PostgreSQL folds "
              "unquoted names to lower case"},
    {7, 1, 1, "date texts are accepted for date columns on both"},
    {8, 20, 0, "the row id is bound as the DbNumber its column buffer holds (DBBIND_DBNUMBER)"},
    {10, 2, 2, "a kind-32 key column's value is bound as the text it was fetched as"},
};

// The texts are string literals and are handed out by pointer, so they live as long as the program
// and the caller must neither change nor free them. They go out unformatted: the %s and %% in them
// reach the caller as they stand here.
struct StrCap {
  int n;
  const char* sqlite;
  const char* pg;
  const char* why;
};

const StrCap kStrs[] = {
    {0, "'%s'", "TIMESTAMP '%s'", "date-time constants: SQLite compares ISO texts; PostgreSQL wants a typed literal"},
    {1, "yyyy-MM-dd", "yyyy-MM-dd", "ISO dates sort and compare correctly as text"},
    {2, "HH:mm:ss", "HH:mm:ss", "ISO times"},
    {3, "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "ISO date-times (as SQLite's datetime() writes them)"},
    {4, "1900-01-01", "1900-01-01", "a date literal for the update probe"},
    {5, "00:00:00", "00:00:00", "a time literal for the update probe"},
    {6, "1900-01-01 00:00:00", "1900-01-01 00:00:00", "a date-time literal for the update probe"},
    {7, "", "pg_catalog", "PostgreSQL's own views are left out of the views list"},
    {9, "%s.%s(+) %s %s.%s", "%s.%s(+) %s %s.%s", "left-outer mark: the left table is the optional side, as the join key text shows it (translated)"},
    {10, "%s.%s %s %s.%s(+)", "%s.%s %s %s.%s(+)", "right-outer mark: the right table is the optional side (translated)"},
    {13, "'%s'", "DATE '%s'", "date constants"},
    {14, "'%s'", "TIME '%s'", "time constants"},
    {15, "ROWID", "", "SQLite's row id column"},
    {20, "", "%% = CAST(:%% AS tid)",
     "comparing a key column the kernel names kind 2 (PostgreSQL's ctid): column, then the bind place of its "
     "value as text"},
    {21, "", "", "what follows that comparison, by conversion part: nothing"},
    {22, "", "CAST(", "before the bind place of a kind-32 key column (PostgreSQL's xmin), by conversion part"},
    {23, "", " AS xid)", "after it: the bound text read as a transaction id"},
};

// The two flags decide the numbering as well as the presence: a server's function n is the n-th
// row it has, not the n-th row of the table. With every row true for both servers the numbers
// agree; one false flag would move all later functions of that server down by one.
struct Function {
  // The argument count must match the pairs after the two reserved words. SUBSTR reads: result
  // text (2), class 0, 3 arguments, reserved 0 and 0, then the pairs 0,2 (a text value), 0,0 and
  // 0,0 (two numbers). Keep it under 128 bytes, since the query cuts it there.
  const char* text;
  bool sqlite, pg;
};

// The query copies these straight into the expression library's item records, so the
// types are the library's: 0 number, 1 date, 2 text, 4 any (as the result: the type of
// the first argument). Fields: name, value type, item class, argument count, two
// reserved words, then argument kind (1 = the argument of a group function) and type.
const Function kFunctions[] = {
    {"COUNT,0,0,1,0,0,1,4", true, true},
    {"SUM,0,0,1,0,0,1,0", true, true},
    {"AVG,0,0,1,0,0,1,0", true, true},
    {"MIN,4,0,1,0,0,1,4", true, true},
    {"MAX,4,0,1,0,0,1,4", true, true},
    {"UPPER,2,0,1,0,0,0,2", true, true},
    {"LOWER,2,0,1,0,0,0,2", true, true},
    {"LENGTH,0,0,1,0,0,0,2", true, true},
    {"SUBSTR,2,0,3,0,0,0,2,0,0,0,0", true, true},
    {"TRIM,2,0,1,0,0,0,2", true, true},
    {"ABS,0,0,1,0,0,0,0", true, true},
    {"ROUND,0,0,2,0,0,0,0,0,0", true, true},
    {"COALESCE,4,0,2,0,0,0,4,0,4", true, true},
    {"REPLACE,2,0,3,0,0,0,2,0,2,0,2", true, true},
};

// Values the server supplies, with their type in the same codes (dates, times and
// date-times are all dates to the library). SQLite has no user name.
const char* const kKeywords[][2] = {
    {"CURRENT_DATE,1", "CURRENT_DATE,1"},
    {"CURRENT_TIME,1", "LOCALTIME,1"},
    {"CURRENT_TIMESTAMP,1", "LOCALTIMESTAMP,1"},
    {nullptr, "USER,2"},
};

// Builds one row of the type tables. DECIMAL on PostgreSQL, with 7, 22, 2, 2, 22, 15, reads: code
// 7, at most 22 digits, length and scale both optional, scale up to 22, and 15 digits when no
// length is given.
SrvColTypeInfo Type(const char* name, const char* ddl, int code, int maxlen, int lenrule, int scalerule, int maxscale,
                    int deflen) {
  // Zeroes the reserved bytes too, so that the whole 124-byte record has a defined content.
  SrvColTypeInfo t{};
  snprintf(t.displayName, sizeof t.displayName, "%s", name);
  snprintf(t.ddlName, sizeof t.ddlName, "%s", ddl);
  t.typeCode = static_cast<BYTE>(code);
  t.maxLength = static_cast<WORD>(maxlen);
  t.lengthRule = static_cast<WORD>(lenrule);
  t.scaleRule = static_cast<WORD>(scalerule);
  t.maxScale = static_cast<WORD>(maxscale);
  t.defaultLength = static_cast<WORD>(deflen);
  // Every type on both servers takes NULL, so this is no parameter.
  t.nullAllowed = 1;
  return t;
}

// The names the catalog lists for each engine's columns (same display names on both).
const SrvColTypeInfo* Types(int server, int* count) {
  // Both tables are static and are filled on the first call, so the pointers given out stay valid
  // and every call returns the same rows. An empty second argument means CREATE TABLE writes the
  // display name; only PostgreSQL's LONG VARCHAR has a name of its own there, TEXT.
  static const SrvColTypeInfo sqlite[] = {
      Type("INTEGER", "", 1, 0, 0, 0, 0, 0),
      Type("SMALLINT", "", 2, 0, 0, 0, 0, 0),
      Type("FLOAT", "", 3, 53, 2, 0, 0, 0),
      Type("VARCHAR", "", 4, 254, 1, 0, 0, 0),
      Type("CHAR", "", 5, 254, 1, 0, 0, 0),
      Type("LONG VARCHAR", "", 6, 0, 0, 0, 0, 0),
      Type("DECIMAL", "", 7, 15, 2, 2, 15, 15),
      Type("DATE", "", 8, 0, 0, 0, 0, 0),
      Type("TIME", "", 9, 0, 0, 0, 0, 0),
      Type("TIMESTAMP", "", 10, 0, 0, 0, 0, 0),
  };
  // The kernel's decimals hold 22 digits; VARCHAR and CHAR cells hold 254 characters.
  static const SrvColTypeInfo pg[] = {
      Type("INTEGER", "", 1, 0, 0, 0, 0, 0),
      Type("SMALLINT", "", 2, 0, 0, 0, 0, 0),
      Type("FLOAT", "", 3, 53, 2, 0, 0, 0),
      Type("VARCHAR", "", 4, 254, 1, 0, 0, 0),
      Type("CHAR", "", 5, 254, 1, 0, 0, 0),
      Type("LONG VARCHAR", "TEXT", 6, 0, 0, 0, 0, 0),
      Type("DECIMAL", "", 7, 22, 2, 2, 22, 15),
      Type("DATE", "", 8, 0, 0, 0, 0, 0),
      Type("TIME", "", 9, 0, 0, 0, 0, 0),
      Type("TIMESTAMP", "", 10, 0, 0, 0, 0, 0),
  };
  if (server == 1) {
    *count = sizeof sqlite / sizeof sqlite[0];
    return sqlite;
  }
  if (server == 2) {
    *count = sizeof pg / sizeof pg[0];
    return pg;
  }
  *count = 0;
  // The count is already 0 here, so a caller that loops up to the count never touches the null
  // pointer.
  return nullptr;
}

// The queries choose with "serverType == 1 ? sqlite : pg", which would give PostgreSQL's answers
// for any other number. This check must therefore come before the choice.
bool Known(int server) { return server == 1 || server == 2; }

}  // namespace

extern "C" {

BOOL SRVCAPQUERYSERVERBOOL(int serverType, int n) {
  if (!Known(serverType)) return FALSE;
  for (const BoolCap& c : kBools)
    if (c.n == n) return serverType == 1 ? c.sqlite : c.pg;
  return FALSE;
}

int SRVCAPQUERYSERVERINT(int serverType, int n) {
  if (!Known(serverType)) return 0;
  // Counted from the very table SRVCAPQUERYCOLTYPEINFO returns, so a caller's loop stays right
  // when a type is added. Both servers give 10 now.
  if (n == 4) {
    int count;
    Types(serverType, &count);
    return count;
  }
  for (const IntCap& c : kInts)
    if (c.n == n) return serverType == 1 ? c.sqlite : c.pg;
  return 0;
}

LPCSTR SRVCAPQUERYSERVERSTR(int serverType, int n) {
  if (!Known(serverType)) return "";
  for (const StrCap& c : kStrs)
    if (c.n == n) return serverType == 1 ? c.sqlite : c.pg;
  // The same "" comes back for an unknown server, a number without a row and a row whose text is
  // empty, such as 7 on SQLite.
  return "";
}

// Made for listing: the caller asks for n = 0, 1, 2 and so on until FALSE. On FALSE the buffer is
// left as it was.
BOOL SRVCAPQUERYFUNCTIONSTR(int serverType, int n, LPSTR text) {
  if (!Known(serverType) || !text || n < 0) return FALSE;
  int k = 0;
  for (const Function& f : kFunctions) {
    // Skipped before k moves on, so a function the server lacks leaves no hole in the numbering,
    // which a caller would take for the end of the list.
    if (!(serverType == 1 ? f.sqlite : f.pg)) continue;
    if (k++ == n) {
      // 128 is the room the header asks of the caller; snprintf ends the text within it even when
      // it has to cut.
      snprintf(text, 128, "%s", f.text);
      return TRUE;
    }
  }
  return FALSE;
}

// Numbers the keywords as SRVCAPQUERYFUNCTIONSTR numbers the functions. SQLite has n = 0 to 2 and
// answers FALSE at 3, where PostgreSQL gives "USER,2".
BOOL SRVCAPQUERYPARMKEYWORDSTR(int serverType, int n, LPSTR text) {
  if (!Known(serverType) || !text || n < 0) return FALSE;
  int k = 0;
  for (auto& kw : kKeywords) {
    const char* t = kw[serverType == 1 ? 0 : 1];
    // A null entry means this server has no such keyword; like a missing function it takes up no
    // number.
    if (!t) continue;
    if (k++ == n) {
      snprintf(text, 128, "%s", t);
      return TRUE;
    }
  }
  return FALSE;
}

// Gives only the start of the table; nothing in the rows marks the end, so the caller needs the
// count from integer 4.
const SrvColTypeInfo* SRVCAPQUERYCOLTYPEINFO(int serverType) {
  int count;
  return Types(serverType, &count);
}

// The code is compared as an int with the stored byte, so one outside 0 to 255 matches no row and
// gives NULL, as an unknown server does.
const SrvColTypeInfo* SRVCAPCOLTYPEINFOFORTYPE(int serverType, int typeCode) {
  int count;
  const SrvColTypeInfo* t = Types(serverType, &count);
  for (int i = 0; i < count; ++i)
    if (t[i].typeCode == typeCode) return &t[i];
  return nullptr;
}

}  // extern "C"

namespace {

// Words that cannot stand as a name on one of the engines (PostgreSQL's reserved words
// and SQLite's keywords that its parser does not take back as names), upper case and
// sorted. Quoting a word that would have worked is harmless: a quoted name is exact.
const char* const kReserved[] = {
    "ADD", "ALL", "ALTER", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC", "AUTOINCREMENT",
    "BETWEEN", "BOTH", "BY", "CASE", "CAST", "CHECK", "COLLATE", "COLUMN", "COMMIT", "CONSTRAINT", "CREATE",
    "CROSS", "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER",
    "DEFAULT", "DEFERRABLE", "DELETE", "DESC", "DISTINCT", "DO", "DROP", "ELSE", "END", "ESCAPE", "EXCEPT",
    "EXISTS", "FALSE", "FETCH", "FOR", "FOREIGN", "FROM", "FULL", "GRANT", "GROUP", "HAVING", "IN", "INDEX",
    "INITIALLY", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "LATERAL", "LEADING", "LEFT",
    "LIKE", "LIMIT", "LOCALTIME", "LOCALTIMESTAMP", "NATURAL", "NOT", "NOTNULL", "NULL", "OFFSET", "ON", "ONLY",
    "OR", "ORDER", "OUTER", "PLACING", "PRIMARY", "REFERENCES", "RETURNING", "RIGHT", "SELECT", "SESSION_USER",
    "SET", "SOME", "SYMMETRIC", "TABLE", "THEN", "TO", "TRAILING", "TRANSACTION", "TRUE", "UNION", "UNIQUE",
    "UPDATE", "USER", "USING", "VALUES", "VARIADIC", "WHEN", "WHERE", "WINDOW", "WITH",
};

// Looks the word up in any letter case by binary search. This relies on kReserved being in strcmp
// order, where "_" comes after the upper-case letters: a word added out of place can be missed,
// and its name would then go into SQL unquoted.
bool Reserved(const char* name, size_t n) {
  char up[32];
  // The buffer needs one byte for the end mark. The longest listed word, CURRENT_TIMESTAMP, has 17
  // letters, so a name of 32 bytes or more cannot be reserved.
  if (n >= sizeof up) return false;
  // toupper is defined only for values of an unsigned char, and bytes beyond ASCII may be negative
  // as plain char.
  for (size_t i = 0; i < n; ++i) up[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
  up[n] = 0;
  size_t lo = 0, hi = sizeof kReserved / sizeof *kReserved;
  // The word, if present, lies in the range from lo up to but not including hi; each step drops
  // mid from that range, so the loop ends.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = strcmp(kReserved[mid], up);
    if (c == 0) return true;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return false;
}

// Whether the server reads the name as written when it stands unquoted. Letters beyond
// ASCII are name characters on both; PostgreSQL folds ASCII letters to lower case, so
// a name with an upper-case ASCII letter is only itself in quotes there.
bool Unquoted(int serverType, const char* name, size_t n) {
  // An empty name has nothing to stand unquoted, so it is written as two double quotes.
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // Only type 2 turns upper-case letters away. Orders stays bare on SQLite and is quoted on
    // PostgreSQL, orders stays bare on both, and order is quoted on both as a reserved word.
    bool letter = c >= 0x80 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z' && serverType != 2);
    bool more = c == '$' || (c >= '0' && c <= '9');
    // Digits and "$" may follow but not begin: a1 and a$ pass, while 1a needs quotes. A space, a
    // dot or a quote mark fails anywhere.
    if (!letter && !(i > 0 && more)) return false;
  }
  return !Reserved(name, n);
}

}  // namespace

// Takes one name, not a path: a dot inside counts as part of the name and brings quotes around the
// whole, which is why SrvQuotedPath splits first. A null pointer or a size below 1 gives -1, like
// a buffer that is too small.
int SRVCAPQUOTENAME(int serverType, LPCSTR name, LPSTR out, int size) {
  if (!name || !out || size <= 0) return -1;
  size_t n = strlen(name);
  std::string s;
  if (Unquoted(serverType, name, n)) {
    s.assign(name, n);
  } else {
    s = "\"";
    // Doubling keeps a quote mark in the name from ending it: a"b becomes "a""b", 6 characters
    // that need 7 bytes of room. At worst each character doubles, and with the two outer quotes
    // and the end mark this makes the 2n + 3 bytes SrvQuotedName provides.
    for (size_t i = 0; i < n; ++i) s += name[i] == '"' ? std::string("\"\"") : std::string(1, name[i]);
    s += '"';
  }
  // Checked before anything is copied, so out is unchanged on -1 and never holds a cut name.
  if (s.size() + 1 > static_cast<size_t>(size)) return -1;
  memcpy(out, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size());
}
