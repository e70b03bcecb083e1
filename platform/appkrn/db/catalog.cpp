// The system catalog as the documents read it, on both engines.
//
// Relations of the CATALOG language (ORVEK_CAT_TABLE, _INDEX, _COLUMN, _KEY, _TABAUTH)
// and the SYSADM tables of real SQL (SYSTABLES, SYSCOLUMNS, SYSINDEXES, SYSVIEWS) are
// views: on SQLite temporary views over sqlite_schema and the table-valued pragmas,
// made on every connect (the owner's SYSADM.x names reach them because the owner is
// dropped from names); on PostgreSQL temporary views over pg_catalog of each session
// (reached by dropping the SYSADM qualifier as on SQLite), or the views of a "sysadm"
// schema of this version when the database has one. Connecting never creates anything
// in the user's database.
//
// Creators: on SQLite the main schema's owner is SYSADM and every other creator is a
// file attached under its name (listed in ORVEK_SCHEMAS of the main file); on
// PostgreSQL creators are schemas. Labels live in a side table ORVEK_LABELS, made when
// the first LABEL statement writes one (PostgreSQL: sysadm.orvek_labels; SQLite:
// remarks there too); PostgreSQL remarks are its comments.
#include <sqlite3.h>

#include <cstring>
#include <filesystem>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"

namespace appkrn::db {

// Builds the catalog views a connection needs right after it opens. PrepareCatalog picks the
// engine: PrepareSqlite registers SQL helper functions, attaches the other creators' files and
// creates temporary views over all of them, while PreparePostgres uses a matching "sysadm" schema
// or has PreparePgSessionViews rewrite the kPgViews templates into temporary views. Both sets have
// the same view names and column names, so queries need not know the engine. Functions,
// attachments and temporary views belong to one connection, so OpenSqliteReader repeats the SQLite
// preparation for each reader it opens.
sqlite3* SqliteHandle(Connection& c);  // sqlite_engine.cpp

namespace {

// The PostgreSQL sysviews template writes the same 254 out as a literal (and 253 to round up), so
// a change here must be made there too.
constexpr int kViewPiece = 254;  // characters of view text per SYSVIEWS row
// Compared with the comment on the "sysadm" schema in PreparePostgres; a schema with any other
// text is passed over and the session gets temporary views instead. Change it together with the
// views, or a schema of the old shape will still be taken.
const char kPgCatalogVersion[] = "orvek catalog 4";

// The type names the catalog lists, matching the capability table's type list.
std::string TypeName(int type) {
  // The orvek_cat_column template for PostgreSQL spells the same names in its own CASE over type
  // numbers, so a name changed here must change there as well. Codes without a case, and not just
  // the varying character type, come out as VARCHAR.
  switch (type) {
    case kColInteger: return "INTEGER";
    case kColSmallint: return "SMALLINT";
    case kColFloat: return "FLOAT";
    case kColChar: return "CHAR";
    case kColLong: return "LONG VARCHAR";
    case kColDecimal: return "DECIMAL";
    case kColDate: return "DATE";
    case kColTime: return "TIME";
    case kColDatetime: return "TIMESTAMP";
    default: return "VARCHAR";
  }
}

// The LENGTH the catalog reports: fixed for types whose size does not depend on the declaration, 0
// for long text, and the declared length for character and decimal columns. DECIMAL(10,2) thus
// takes the default branch and reports whatever length was parsed, while a DATE always reports 10.
// The PostgreSQL template repeats these numbers.
int DefaultLength(int type, int len) {
  switch (type) {
    case kColInteger: return 4;
    case kColSmallint: return 2;
    case kColFloat: return 8;
    case kColDate: return 10;
    case kColTime: return 8;
    case kColDatetime: return 26;
    case kColLong: return 0;
    default: return len;
  }
}

void FnColType(sqlite3_context* ctx, int, sqlite3_value** v) {
  // sqlite3_value_text answers null for an SQL NULL; the empty string passed on instead is also
  // what a column without a declared type gives.
  const char* d = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
  int len, scale;
  std::string n = TypeName(ColTypeFromDeclared(d ? d : "", &len, &scale));
  // SQLite must copy the text (SQLITE_TRANSIENT), since the string is a local that is gone when
  // the function returns.
  sqlite3_result_text(ctx, n.c_str(), -1, SQLITE_TRANSIENT);
}
void FnColLen(sqlite3_context* ctx, int, sqlite3_value** v) {
  const char* d = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
  int len, scale;
  int t = ColTypeFromDeclared(d ? d : "", &len, &scale);
  sqlite3_result_int(ctx, DefaultLength(t, len));
}
void FnColScale(sqlite3_context* ctx, int, sqlite3_value** v) {
  const char* d = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
  int len, scale;
  int t = ColTypeFromDeclared(d ? d : "", &len, &scale);
  // Only decimals have a scale in the catalog; for other types the parsed value is dropped and 0
  // reported.
  sqlite3_result_int(ctx, t == kColDecimal ? scale : 0);
}
// orvek_label(field, creator, table, column): the side table's text, NULL when none.
void FnLabel(sqlite3_context* ctx, int, sqlite3_value** v) {
  // The statement runs on the connection that is evaluating the view, so the lookup sees the side
  // table as that connection does.
  sqlite3* db = sqlite3_context_db_handle(ctx);
  const char* field = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
  // A column name cannot be a bound parameter, so the field is reduced to one of two fixed words
  // before it goes into the SQL. Anything but LABEL, in any case, NULL included, reads REMARKS.
  std::string f = field && Upper(field) == "LABEL" ? "LABEL" : "REMARKS";
  sqlite3_stmt* st = nullptr;
  std::string q = "SELECT " + f + " FROM main.ORVEK_LABELS WHERE CREATOR = ?1 COLLATE NOCASE AND TBNAME = ?2 "
                  "COLLATE NOCASE AND COLNAME = ?3 COLLATE NOCASE";
  // Prepared anew on each call, so a side table made later in the session is found without
  // rebuilding the views. The table is always that of the main file, also for objects of attached
  // creators.
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_result_null(ctx);  // no side table yet: no labels
    return;
  }
  // Argument 0 is the field, so arguments 1 to 3 line up with parameters ?1 to ?3. A table's own
  // label is stored under an empty column name, which is what the table view passes.
  for (int i = 1; i <= 3; ++i) sqlite3_bind_value(st, i, v[i]);
  // sqlite3_result_value copies the value, which is why the statement can be finalized afterwards.
  if (sqlite3_step(st) == SQLITE_ROW) sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
  else sqlite3_result_null(ctx);
  sqlite3_finalize(st);
}

// Attaches the other creators' files and returns (schema, creator) pairs.
std::vector<std::pair<std::string, std::string>> SqliteSchemas(Connection& conn, const std::string& main_file) {
  // The main schema is always the first pair, so the list is never empty and UnionOver takes its
  // column names from the main branch.
  std::vector<std::pair<std::string, std::string>> s = {{"main", "SYSADM"}};
  DbError err;
  auto st = conn.Prepare("SELECT CREATOR, FILENAME FROM main.ORVEK_SCHEMAS", err);
  // A file without ORVEK_SCHEMAS is normal and simply has one creator. This and a failed ATTACH
  // below are not failures of the preparation, so err may be filled although it succeeds; callers
  // must go by the returned value.
  if (!st || !st->Execute(err)) return s;
  // The rows are collected and the statement is closed before the first ATTACH, so no read of the
  // main file is open while the set of schemas changes.
  std::vector<std::pair<std::string, std::string>> files;
  while (st->Step(err) == 1) files.emplace_back(Upper(st->Text(0)), std::string(st->Text(1)));
  st.reset();
  std::filesystem::path dir = std::filesystem::path(main_file).parent_path();
  for (auto& [creator, file] : files) {
    bool ok = true;
    // The creator is later placed between double quotes without escaping, here and in each view,
    // so only plain identifier characters may pass.
    for (char ch : creator) ok &= IsIdentChar(ch) && ch != '$';
    // MAIN and TEMP are SQLite's own schema names and SYSADM already stands for the main file. The
    // comparison can be in capitals because the name was put through Upper when it was read.
    if (!ok || creator.empty() || creator == "SYSADM" || creator == "MAIN" || creator == "TEMP") continue;
    // A database file names only files beside it, and only files that exist: ATTACH
    // would otherwise create a file wherever the name points.
    if (file.empty() || file.find_first_of("/\\:") != std::string::npos || file == "." || file == "..") continue;
    std::filesystem::path p = dir / file;
    std::error_code ec;
    // The error_code overload reports a path that cannot be examined as false instead of throwing,
    // so such an entry is skipped like a missing file.
    if (!std::filesystem::is_regular_file(p, ec)) continue;
    // Only a creator whose file was really attached joins the list; otherwise every view would
    // name an unknown schema and fail. A second row for the same creator is dropped here too,
    // because SQLite refuses a schema name already in use.
    if (conn.Exec("ATTACH DATABASE " + SqlLiteral(p.string()) + " AS \"" + creator + "\"", err))
      s.emplace_back(creator, creator);
  }
  return s;
}

std::string UnionOver(const std::vector<std::pair<std::string, std::string>>& schemas, const std::string& tmpl) {
  std::string out;
  for (auto& [schema, creator] : schemas) {
    std::string q = tmpl;
    // Each search starts again from the beginning, so a replacement must not contain its own
    // marker or the loop would not end.
    for (size_t p; (p = q.find("@S@")) != std::string::npos;) q.replace(p, 3, "\"" + schema + "\"");
    for (size_t p; (p = q.find("@SL@")) != std::string::npos;) q.replace(p, 4, SqlLiteral(schema));
    for (size_t p; (p = q.find("@C@")) != std::string::npos;) q.replace(p, 3, SqlLiteral(creator));
    out += (out.empty() ? "" : " UNION ALL ") + q;
  }
  return out;
}

bool PrepareSqlite(Connection& conn, sqlite3* db, const std::string& file, DbError& err) {
  // The three type functions depend on their argument alone and are declared deterministic;
  // orvek_label reads a table that can change between calls, so it must not be.
  sqlite3_create_function(db, "orvek_coltype", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FnColType, nullptr, nullptr);
  sqlite3_create_function(db, "orvek_collen", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FnColLen, nullptr, nullptr);
  sqlite3_create_function(db, "orvek_colscale", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FnColScale, nullptr, nullptr);
  sqlite3_create_function(db, "orvek_label", 4, SQLITE_UTF8, nullptr, FnLabel, nullptr, nullptr);
  // Attaching comes first because the view texts name every schema. The views have to be temporary
  // also for this reason: SQLite lets only temporary views refer to objects in other attached
  // databases.
  auto schemas = SqliteSchemas(conn, file);
  // The escape makes the underscore literal; unescaped it would match any character, and a user's
  // table such as ORVEKS1 would be listed as a system table.
  const std::string sys = "(m.name LIKE 'sqlite!_%' ESCAPE '!' OR m.name LIKE 'ORVEK!_%' ESCAPE '!')";
  std::string tables = UnionOver(schemas,
      "SELECT CAST(m.name AS VARCHAR(128)) AS TBNAME, @C@ AS CREATOR, (SELECT count(*) FROM pragma_table_info(m.name, @SL@)) AS COLCOUNT, "
      "CASE WHEN " + sys + " THEN 'S' WHEN m.type = 'view' THEN 'V' ELSE 'T' END AS TYPE, "
      "orvek_label('LABEL', @C@, m.name, '') AS LABELS, orvek_label('REMARKS', @C@, m.name, '') AS REMARKS "
      "FROM @S@.sqlite_schema m WHERE m.type IN ('table', 'view')");
  // Adds the SYS views themselves as system tables of SYSADM. They live in the temp schema, which
  // is not among the pairs, and temp.sqlite_schema is read when the view is queried, so views
  // created further down are found.
  tables += " UNION ALL SELECT CAST(m.name AS VARCHAR(128)), 'SYSADM', (SELECT count(*) FROM pragma_table_info(m.name, 'temp')), 'S', NULL, "
            "NULL FROM temp.sqlite_schema m WHERE m.type = 'view' AND m.name LIKE 'SYS%'";
  std::string columns = UnionOver(schemas,
      "SELECT CAST(m.name AS VARCHAR(128)) AS TBNAME, p.name AS COLNAME, orvek_coltype(p.type) AS COLTYPE, orvek_collen(p.type) AS LENGTH, "
      "orvek_colscale(p.type) AS SCALE, CASE WHEN p.\"notnull\" OR p.pk THEN 'N' ELSE 'Y' END AS NULLS, "
      "CASE WHEN m.type = 'view' THEN 'N' ELSE 'Y' END AS UPDATES, @C@ AS CREATOR, p.cid + 1 AS COLNO, "
      "orvek_label('LABEL', @C@, m.name, p.name) AS LABELS, orvek_label('REMARKS', @C@, m.name, p.name) AS REMARKS, "
      "CASE WHEN " + sys + " THEN 'S' ELSE 'T' END AS TBTYPE "
      "FROM @S@.sqlite_schema m, pragma_table_info(m.name, @SL@) p WHERE m.type IN ('table', 'view')");
  // The origin is 'c' only for indexes made by CREATE INDEX; those SQLite makes for UNIQUE and
  // PRIMARY KEY constraints are marked 'S', like the indexes of system tables.
  std::string indexes = UnionOver(schemas,
      "SELECT il.name AS IXNAME, CAST(m.name AS VARCHAR(128)) AS TBNAME, CASE WHEN il.\"unique\" THEN 'U' ELSE 'D' END AS UNIQUERULE, "
      "(SELECT count(*) FROM pragma_index_info(il.name, @SL@)) AS COLCOUNT, @C@ AS CREATOR, @C@ AS IXCREATOR, "
      "CASE WHEN il.origin <> 'c' OR " + sys + " THEN 'S' ELSE 'N' END AS IXTYPE "
      "FROM @S@.sqlite_schema m, pragma_index_list(m.name, @SL@) il WHERE m.type = 'table'");
  // index_xinfo is used because index_info does not give the direction. It also lists columns that
  // are stored but not part of the key, such as the rowid, which x.key = 1 filters out. COLLATION
  // here means ascending or descending.
  std::string keys = UnionOver(schemas,
      "SELECT x.name AS COLNAME, CASE WHEN x.\"desc\" THEN 'D' ELSE 'A' END AS COLLATION, x.seqno + 1 AS COLSEQ, "
      "@C@ AS CREATOR, CAST(m.name AS VARCHAR(128)) AS TBNAME, il.name AS IXNAME, @C@ AS IXCREATOR "
      "FROM @S@.sqlite_schema m, pragma_index_list(m.name, @SL@) il, pragma_index_xinfo(il.name, @SL@) x "
      "WHERE m.type = 'table' AND x.key = 1");
  // The query is what follows the first ' AS '. In "CREATE VIEW V AS SELECT 1" that is found at
  // position 14, and 14 + 4 = 18 is the S of SELECT. SQLite has no check option, so a comment in
  // the stored text carries it; it is turned into CHECKFLAG and cut from the text.
  std::string views = UnionOver(schemas,
      "SELECT CAST(name AS VARCHAR(128)) AS NAME, @C@ AS CREATOR, "
      "trim(replace(substr(sql, instr(upper(sql), ' AS ') + 4), ' /* WITH CHECK OPTION */', '')) AS TXT, "
      "CASE WHEN sql LIKE '%/* WITH CHECK OPTION */%' THEN 'Y' ELSE 'N' END AS CHECKFLAG "
      "FROM @S@.sqlite_schema WHERE type = 'view'");
  // SYSVIEWS cuts the text recursively: each row takes 254 characters and hands on the rest from
  // 255 until nothing is left. A text of 600 characters gives rows of 254, 254 and 92; one of
  // exactly 254 gives a single row.
  const std::string piece = std::to_string(kViewPiece), next = std::to_string(kViewPiece + 1);
  // A SQLite file has no grants, so ORVEK_CAT_TABAUTH derives them from TYPE with SYSADM as the
  // sole grantee: everything on ordinary tables, only SELECT on views and system tables.
  std::vector<std::string> ddl = {
      "CREATE TEMP VIEW ORVEK_CAT_TABLE AS " + tables,
      "CREATE TEMP VIEW ORVEK_CAT_COLUMN AS " + columns,
      "CREATE TEMP VIEW ORVEK_CAT_INDEX AS " + indexes,
      "CREATE TEMP VIEW ORVEK_CAT_KEY AS " + keys,
      "CREATE TEMP VIEW ORVEK_CAT_TABAUTH AS SELECT TBNAME, CREATOR, 'SYSADM' AS GRANTEE, "
      "CASE WHEN TYPE = 'T' THEN 'Y' ELSE 'N' END AS ALTERAUTH, CASE WHEN TYPE = 'T' THEN 'Y' ELSE 'N' END AS INDEXAUTH, "
      "' ' AS UPDATECOLS, 'G' AS SELECTAUTH, CASE WHEN TYPE = 'T' THEN 'G' ELSE 'N' END AS INSERTAUTH, "
      "CASE WHEN TYPE = 'T' THEN 'G' ELSE 'N' END AS UPDATEAUTH, CASE WHEN TYPE = 'T' THEN 'G' ELSE 'N' END AS DELETEAUTH "
      "FROM ORVEK_CAT_TABLE",
      "CREATE TEMP VIEW SYSTABLES AS SELECT TBNAME AS NAME, CREATOR, TYPE, COLCOUNT, REMARKS, LABELS AS LABEL "
      "FROM ORVEK_CAT_TABLE",
      "CREATE TEMP VIEW SYSCOLUMNS AS SELECT COLNAME AS NAME, TBNAME, CREATOR AS TBCREATOR, COLNO, COLTYPE, LENGTH, "
      "SCALE, NULLS, UPDATES, REMARKS, LABELS AS LABEL FROM ORVEK_CAT_COLUMN",
      "CREATE TEMP VIEW SYSINDEXES AS SELECT IXNAME AS NAME, IXCREATOR AS CREATOR, TBNAME, CREATOR AS TBCREATOR, "
      "UNIQUERULE, COLCOUNT FROM ORVEK_CAT_INDEX",
      "CREATE TEMP VIEW SYSVIEWS AS WITH RECURSIVE v AS (" + views +
          "), p(NAME, CREATOR, SEQNO, TEXT, REST, CHECKFLAG) AS (SELECT NAME, CREATOR, 1, substr(TXT, 1, " + piece +
          "), substr(TXT, " + next + "), CHECKFLAG FROM v UNION ALL SELECT NAME, CREATOR, SEQNO + 1, substr(REST, 1, " +
          piece + "), substr(REST, " + next +
          "), CHECKFLAG FROM p WHERE REST <> '') SELECT NAME, CREATOR, SEQNO, CHECKFLAG, TEXT FROM p",
  };
  // The statements have no IF NOT EXISTS, so a second run on the same connection fails at the
  // first view.
  for (const std::string& s : ddl)
    if (!conn.Exec(s, err)) return false;
  return true;
}

// Templates: @N@ is the schema prefix, @LABEL_T@ and @LABEL_C@ the label of a table and of a
// column. Order matters, since PostgreSQL creates a view only when the relations it reads exist.
// Lengths are unpacked from atttypmod, which is 4 more than the declared size: DECIMAL(10,2) holds
// 655366, less 4 is 655362, whose upper half is 10 and lower 16 bits are 2. PreparePgSessionViews
// finds some phrases by exact text, so rewording or respacing them here silently disables its
// changes.
const char* const kPgViews[] = {
    "CREATE TABLE IF NOT EXISTS @N@orvek_labels (creator VARCHAR(63) NOT NULL, tbname VARCHAR(63) NOT NULL, "
    "colname VARCHAR(63) NOT NULL, label VARCHAR(254), remarks VARCHAR(254), PRIMARY KEY (creator, tbname, colname))",
    "CREATE OR REPLACE VIEW @N@orvek_cat_table AS SELECT c.relname::varchar(63) AS tbname, "
    "n.nspname::varchar(63) AS creator, (SELECT count(*) FROM pg_attribute a WHERE a.attrelid = c.oid AND "
    "a.attnum > 0 AND NOT a.attisdropped)::int AS colcount, CASE WHEN n.nspname IN ('pg_catalog', "
    "'information_schema', 'sysadm') THEN 'S' WHEN c.relkind IN ('v', 'm') THEN 'V' ELSE 'T' END::char(1) AS type, "
    "@LABEL_T@ AS labels, obj_description(c.oid, 'pg_class')::varchar(254) AS remarks FROM pg_class c JOIN pg_namespace n ON "
    "n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND n.nspname NOT LIKE 'pg!_toast%' ESCAPE '!' "
    "AND n.nspname NOT LIKE 'pg!_temp%' ESCAPE '!' AND has_table_privilege(c.oid, 'SELECT')",
    "CREATE OR REPLACE VIEW @N@orvek_cat_column AS SELECT c.relname::varchar(63) AS tbname, "
    "a.attname::varchar(63) AS colname, (CASE a.atttypid WHEN 23 THEN 'INTEGER' WHEN 20 THEN 'INTEGER' WHEN 21 THEN "
    "'SMALLINT' WHEN 700 THEN 'FLOAT' WHEN 701 THEN 'FLOAT' WHEN 1043 THEN 'VARCHAR' WHEN 1042 THEN 'CHAR' WHEN 25 "
    "THEN 'LONG VARCHAR' WHEN 1700 THEN 'DECIMAL' WHEN 1082 THEN 'DATE' WHEN 1083 THEN 'TIME' WHEN 1114 THEN "
    "'TIMESTAMP' WHEN 1184 THEN 'TIMESTAMP' ELSE upper(format_type(a.atttypid, NULL)) END)::varchar(30) AS coltype, "
    "(CASE WHEN a.atttypid IN (1043, 1042) THEN a.atttypmod - 4 WHEN a.atttypid = 1700 AND a.atttypmod >= 4 THEN "
    "((a.atttypmod - 4) >> 16) & 65535 WHEN a.atttypid = 1700 THEN 15 WHEN a.atttypid IN (23, 20) THEN 4 WHEN "
    "a.atttypid = 21 THEN 2 WHEN a.atttypid IN (700, 701) THEN 8 WHEN a.atttypid = 1082 THEN 10 WHEN a.atttypid = "
    "1083 THEN 8 WHEN a.atttypid IN (1114, 1184) THEN 26 ELSE 0 END)::int AS length, (CASE WHEN a.atttypid = 1700 AND "
    "a.atttypmod >= 4 THEN (a.atttypmod - 4) & 65535 ELSE 0 END)::int AS scale, (CASE WHEN a.attnotnull THEN 'N' ELSE "
    "'Y' END)::char(1) AS nulls, (CASE WHEN c.relkind IN ('r', 'p') AND has_column_privilege(c.oid, a.attnum, "
    "'UPDATE') THEN 'Y' ELSE 'N' END)::char(1) AS updates, n.nspname::varchar(63) AS creator, a.attnum::int AS colno, "
    "@LABEL_C@ AS labels, col_description(c.oid, a.attnum)::varchar(254) AS remarks, (CASE WHEN n.nspname IN "
    "('pg_catalog', 'information_schema', 'sysadm') THEN 'S' ELSE 'T' END)::char(1) AS tbtype FROM pg_attribute a "
    "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE a.attnum > 0 AND NOT "
    "a.attisdropped AND c.relkind IN ('r', 'v', 'm', 'p', 'f') AND n.nspname NOT LIKE 'pg!_toast%' ESCAPE '!' AND "
    "n.nspname NOT LIKE 'pg!_temp%' ESCAPE '!' AND has_table_privilege(c.oid, 'SELECT')",
    "CREATE OR REPLACE VIEW @N@orvek_cat_index AS SELECT ic.relname::varchar(63) AS ixname, tc.relname::varchar(63) "
    "AS tbname, (CASE WHEN i.indisunique THEN 'U' ELSE 'D' END)::char(1) AS uniquerule, i.indnkeyatts::int AS colcount, "
    "tn.nspname::varchar(63) AS creator, inn.nspname::varchar(63) AS ixcreator, (CASE WHEN tn.nspname IN "
    "('pg_catalog', 'information_schema', 'sysadm') OR EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = "
    "i.indexrelid) THEN 'S' ELSE 'N' END)::char(1) AS ixtype FROM pg_index i JOIN "
    "pg_class ic ON ic.oid = i.indexrelid JOIN pg_class tc ON tc.oid = i.indrelid JOIN pg_namespace tn ON tn.oid = "
    "tc.relnamespace JOIN pg_namespace inn ON inn.oid = ic.relnamespace WHERE tn.nspname NOT LIKE 'pg!_toast%' "
    "ESCAPE '!' AND tn.nspname NOT LIKE 'pg!_temp%' ESCAPE '!' AND has_table_privilege(tc.oid, 'SELECT')",
    "CREATE OR REPLACE VIEW @N@orvek_cat_key AS SELECT a.attname::varchar(63) AS colname, (CASE WHEN "
    "(i.indoption::int2[])[k.n - 1] & 1 = 1 THEN 'D' ELSE 'A' END)::char(1) AS collation, k.n::int AS colseq, "
    "tn.nspname::varchar(63) AS creator, tc.relname::varchar(63) AS tbname, ic.relname::varchar(63) AS ixname, "
    "inn.nspname::varchar(63) AS ixcreator FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_class tc "
    "ON tc.oid = i.indrelid JOIN pg_namespace tn ON tn.oid = tc.relnamespace JOIN pg_namespace inn ON inn.oid = "
    "ic.relnamespace CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, n) JOIN pg_attribute a "
    "ON a.attrelid = tc.oid AND a.attnum = k.attnum WHERE k.n <= i.indnkeyatts",
    "CREATE OR REPLACE VIEW @N@orvek_cat_tabauth AS SELECT c.relname::varchar(63) AS tbname, n.nspname::varchar(63) "
    "AS creator, current_user::varchar(63) AS grantee, (CASE WHEN pg_has_role(c.relowner, 'USAGE') THEN 'Y' ELSE 'N' "
    "END)::char(1) AS alterauth, (CASE WHEN c.relkind IN ('r', 'm', 'p') AND pg_has_role(c.relowner, 'USAGE') THEN 'Y' ELSE "
    "'N' END)::char(1) AS indexauth, (CASE WHEN NOT has_table_privilege(c.oid, 'UPDATE') AND has_any_column_privilege(c.oid, 'UPDATE') "
    "THEN 'Y' ELSE ' ' END)::char(1) AS updatecols, (CASE WHEN has_table_privilege(c.oid, 'SELECT WITH GRANT OPTION') "
    "THEN 'G' WHEN has_table_privilege(c.oid, 'SELECT') THEN 'Y' ELSE 'N' END)::char(1) AS selectauth, (CASE WHEN "
    "has_table_privilege(c.oid, 'INSERT WITH GRANT OPTION') THEN 'G' WHEN has_table_privilege(c.oid, 'INSERT') THEN "
    "'Y' ELSE 'N' END)::char(1) AS insertauth, (CASE WHEN has_table_privilege(c.oid, 'UPDATE WITH GRANT OPTION') "
    "THEN 'G' WHEN has_table_privilege(c.oid, 'UPDATE') THEN 'Y' ELSE 'N' END)::char(1) AS updateauth, (CASE WHEN "
    "has_table_privilege(c.oid, 'DELETE WITH GRANT OPTION') THEN 'G' WHEN has_table_privilege(c.oid, 'DELETE') THEN "
    "'Y' ELSE 'N' END)::char(1) AS deleteauth FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
    "c.relkind IN ('r', 'v', 'm', 'p', 'f') AND n.nspname NOT LIKE 'pg!_%' ESCAPE '!'",
    "CREATE OR REPLACE VIEW @N@systables AS SELECT tbname AS name, creator, type, colcount, remarks, labels AS label "
    "FROM @N@orvek_cat_table",
    "CREATE OR REPLACE VIEW @N@syscolumns AS SELECT colname AS name, tbname, creator AS tbcreator, colno, coltype, "
    "length, scale, nulls, updates, remarks, labels AS label FROM @N@orvek_cat_column",
    "CREATE OR REPLACE VIEW @N@sysindexes AS SELECT ixname AS name, ixcreator AS creator, tbname, creator AS "
    "tbcreator, uniquerule, colcount FROM @N@orvek_cat_index",
    "CREATE OR REPLACE VIEW @N@sysviews AS SELECT v.viewname::varchar(63) AS name, v.schemaname::varchar(63) AS "
    "creator, s.n::int AS seqno, (CASE WHEN c.reloptions::text LIKE '%check_option%' THEN 'Y' ELSE 'N' END)::char(1) "
    "AS checkflag, substr(v.definition, (s.n - 1) * 254 + 1, 254)::varchar(254) AS text FROM pg_views v JOIN "
    "pg_namespace n ON n.nspname = v.schemaname JOIN pg_class c ON c.relname = v.viewname AND c.relnamespace = n.oid "
    "CROSS JOIN LATERAL generate_series(1, greatest(1, (length(v.definition) + 253) / 254)) AS s(n)",
};

// Relies on the aliases n and c of the view it is put into. It brings its own @N@ marker, so it
// must be inserted before the markers are resolved.
const char kLabelT[] = "(SELECT l.label FROM @N@orvek_labels l WHERE l.creator = n.nspname AND l.tbname = c.relname "
                       "AND l.colname = '')";
// As for tables, but it also needs the alias a for the column, so it fits only the column view.
const char kLabelC[] = "(SELECT l.label FROM @N@orvek_labels l WHERE l.creator = n.nspname AND l.tbname = c.relname "
                       "AND l.colname = a.attname)";

// Continues after the inserted text, so a replacement may contain the searched text without being
// replaced again. When nothing matches the string stays as it is and no one is told.
void Replace(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
}

}  // namespace

// The catalog views of one PostgreSQL session: temporary, so that connecting creates
// nothing in the database. Labels come from the side table where a LABEL statement
// made one (the user asked for it then); else there are none.
bool PreparePgSessionViews(Connection& c, DbError& err) {
  bool labels = false;
  {
    // to_regclass answers NULL for a missing table or schema, where a direct query of the table
    // would be an error.
    auto st = c.Prepare("SELECT to_regclass('sysadm.orvek_labels') IS NOT NULL", err);
    if (!st || !st->Execute(err)) return false;
    labels = st->Step(err) == 1 && st->Int(0) != 0;
  }
  for (const char* v : kPgViews) {
    std::string s = v;
    // The side table is the one template that is not a view; creating it would leave something in
    // the user's database.
    if (s.rfind("CREATE TABLE", 0) == 0) continue;
    // Without labels the column is a typed NULL, so it has the same type either way. CREATE OR
    // REPLACE VIEW demands that, should this run again in a session after the side table was made.
    Replace(s, "@LABEL_T@", labels ? kLabelT : "NULL::varchar(254)");
    Replace(s, "@LABEL_C@", labels ? kLabelC : "NULL::varchar(254)");
    // The views are system tables of the creator SYSADM, as in a schema of their own.
    Replace(s, "AND n.nspname NOT LIKE 'pg!_temp%' ESCAPE '!'",
            "AND (n.nspname NOT LIKE 'pg!_temp%' ESCAPE '!' OR (c.relnamespace = pg_my_temp_schema() AND c.relname IN "
            "('systables', 'syscolumns', 'sysindexes', 'sysviews', 'orvek_cat_table', 'orvek_cat_column', "
            "'orvek_cat_index', 'orvek_cat_key', 'orvek_cat_tabauth')))");
    // The session's own temporary schema has a generated name, so its views are shown under
    // 'sysadm'. The leading space in the searched text keeps tn.nspname in the index and key views
    // from matching.
    Replace(s, " n.nspname::varchar(63) AS creator",
            " (CASE WHEN c.relnamespace = pg_my_temp_schema() THEN 'sysadm' ELSE n.nspname END)::varchar(63) AS creator");
    Replace(s, "'sysadm') THEN 'S'", "'sysadm') OR c.relnamespace = pg_my_temp_schema() THEN 'S'");
    // The last three replacements must keep this order: the bare marker is removed last, because
    // the two before it are recognized by it. The labels table keeps its real schema, while the
    // other names become unqualified and resolve to the temporary views.
    Replace(s, "CREATE OR REPLACE VIEW @N@", "CREATE OR REPLACE TEMP VIEW ");
    Replace(s, "@N@orvek_labels", "sysadm.orvek_labels");
    Replace(s, "@N@", "");
    if (!c.Exec(s, err)) return false;
  }
  return true;
}

namespace {

bool PreparePostgres(Group* g, DbError& err) {
  Connection& c = *g->conn;
  {
    // Both lookups give NULL when there is no "sysadm" schema, which the test for a text value
    // below turns into the temporary views.
    auto st = c.Prepare("SELECT rolsuper, obj_description(to_regnamespace('sysadm'), 'pg_namespace') FROM pg_roles "
                        "WHERE rolname = current_user", err);
    if (!st || !st->Execute(err)) return false;
    if (st->Step(err) == 1) {
      g->dba = st->Int(0) != 0;
      // A schema of catalog views that an administrator made is used as it is.
      if (st->Kind(1) == ValueKind::Text && st->Text(1) == kPgCatalogVersion)
        return c.Exec("SET search_path = \"$user\", public, sysadm", err);
    }
  }
  // Reached without a matching schema; PostgreSQL searches a session's temporary schema first, so
  // unqualified names find these views.
  if (!PreparePgSessionViews(c, err)) return false;
  g->strip_sysadm = true;
  return true;
}

}  // namespace

// Answers null with err filled when the file cannot be opened or its catalog cannot be built; a
// connection without the views is closed, not handed out.
std::unique_ptr<Connection> OpenSqliteReader(const std::string& file, DbError& err) {
  auto conn = OpenSqlite(file, false, err, SqliteSettings());
  if (conn && !PrepareSqlite(*conn, SqliteHandle(*conn), file, err)) conn.reset();
  return conn;
}

bool PrepareCatalog(Group* g, DbError& err) {
  if (g->server_type == kServerSqlite) {
    // The engine's handle is needed for the catalog's SQL functions.
    auto st = g->conn->Prepare("PRAGMA database_list", err);
    // database_list gives a row per schema: its number, its name and its file. The main file's
    // path is needed because the other creators' files are looked for in its directory.
    if (!st || !st->Execute(err)) return false;
    std::string file;
    while (st->Step(err) == 1)
      if (st->Text(1) == "main") file = std::string(st->Text(2));
    st.reset();
    g->sqlite_path = file;
    g->dba = true;  // the owner of the file
    return PrepareSqlite(*g->conn, SqliteHandle(*g->conn), file, err);
  }
  // Every server type other than SQLite is treated as PostgreSQL.
  return PreparePostgres(g, err);
}

}  // namespace appkrn::db
