// Changing column types and null rules (ALTER TABLE t MODIFY).
//
// PostgreSQL alters columns in place but refuses a new type for a column that a view
// uses: the views on the table (and the views on those) are dropped and created again
// around the statement, with their options, comments and grants, under a savepoint.
//
// SQLite cannot alter a column in place: the table is rebuilt under a savepoint of its
// own. Steps, in order:
//   1. read the table's definition, its indexes, and every view and trigger (the rename
//      in step 5 checks the whole schema, so views and triggers are put aside);
//   2. defer foreign keys (other tables' rows keep pointing at the table while it is
//      dropped and renamed), drop the views and triggers;
//   3. create the changed table under a temporary name and copy every row into it;
//   4. drop the old table;  5. rename the new one;
//   6. create the indexes, triggers and views again, as they were;
//   7. check the foreign keys of the table and of the tables that point at it.
// Any failure rolls back to the savepoint: the table, its rows and everything around it
// stay as they were. Labels and remarks live in their side table by name and need
// nothing.
#include <cctype>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/sql_text.h"

namespace appkrn::db {

namespace {

const char kNewName[] = "orvek_rebuild_new";

struct SchemaObject {
  std::string type, name, table, sql;
};

// Runs a query with text arguments bound as ?1/$1 ... (the engine's own spelling).
bool Query(Connection& conn, const std::string& sql, const std::vector<std::string>& args,
           std::vector<std::vector<std::string>>& rows, DbError& err) {
  std::unique_ptr<Statement> st = conn.Prepare(sql, err);
  if (!st) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    BindValue v;
    v.kind = ValueKind::Text;
    v.text = args[i];
    st->Bind(static_cast<int>(i) + 1, v);
  }
  if (!st->Execute(err)) return false;
  int r;
  while ((r = st->Step(err)) == 1) {
    std::vector<std::string> row;
    for (int c = 0; c < st->ColumnCount(); ++c) row.emplace_back(st->Text(c));
    rows.push_back(std::move(row));
  }
  return r == 0;
}

// "CREATE [UNIQUE] INDEX|VIEW|TRIGGER [IF NOT EXISTS] name ..." with the name put into
// the schema.
std::string QualifyCreatedName(const std::string& sql, const std::string& schema_q) {
  static const char* kLead[] = {"CREATE", "UNIQUE", "TEMP", "TEMPORARY", "INDEX", "VIEW", "TRIGGER", "IF", "NOT", "EXISTS"};
  size_t i = 0;
  for (;;) {
    while (i < sql.size() && isspace(static_cast<unsigned char>(sql[i]))) ++i;
    size_t e = i;
    while (e < sql.size() && IsIdentChar(sql[e])) ++e;
    bool lead = false;
    for (const char* w : kLead) lead |= Upper(sql.substr(i, e - i)) == w;
    if (!lead || e == i) break;
    i = e;
  }
  return sql.substr(0, i) + schema_q + "." + sql.substr(i);
}

// Names the temporary table as the user's table in a message.
void NameTheTable(DbError& err, const std::string& table) {
  for (size_t at; (at = err.message.find(kNewName)) != std::string::npos;)
    err.message.replace(at, sizeof kNewName - 1, table);
}

bool RunSteps(Connection& conn, const TableRebuild& rb, const std::string& schema_q, DbError& err) {
  std::vector<std::vector<std::string>> rows;
  if (!Query(conn,
             "SELECT type, name, tbl_name, sql FROM " + schema_q +
                 ".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
             {rb.table}, rows, err))
    return false;
  if (rows.empty()) {
    err.code = kErrObjectNotFound;
    err.message = "table " + rb.table + " not found";
    err.position = -1;  // the locator finds the name after TABLE
    return false;
  }
  const std::string table = rows[0][1], create = rows[0][3];
  rows.clear();
  if (!Query(conn,
             "SELECT type, name, tbl_name, sql FROM " + schema_q +
                 ".sqlite_master WHERE sql IS NOT NULL AND (type IN ('view', 'trigger') OR "
                 "(type = 'index' AND tbl_name = ?1)) ORDER BY rowid",
             {table}, rows, err))
    return false;
  std::vector<SchemaObject> around;
  for (auto& r : rows) around.push_back({r[0], r[1], r[2], r[3]});

  std::string changed, why;
  int pos = -1;
  if (!ChangeTableDefinition(create, schema_q + "." + kNewName, rb.columns, changed, why, &pos)) {
    err.code = kErrSyntax;
    err.message = why;
    err.position = pos;
    return false;
  }
  rows.clear();
  if (!Query(conn, "SELECT name FROM pragma_table_info(?1, ?2)", {table, rb.schema}, rows, err)) return false;
  std::string cols;
  for (auto& r : rows) cols += (cols.empty() ? "" : ", ") + QuoteName(r[0]);

  std::vector<std::string> steps = {"PRAGMA defer_foreign_keys = ON"};
  for (const SchemaObject& o : around)
    if (o.type != "index") steps.push_back("DROP " + std::string(o.type == "view" ? "VIEW " : "TRIGGER ") + schema_q + "." + QuoteName(o.name));
  steps.push_back(changed);
  steps.push_back("INSERT INTO " + schema_q + "." + kNewName + " (" + cols + ") SELECT " + cols + " FROM " + schema_q +
                  "." + QuoteName(table));
  steps.push_back("DROP TABLE " + schema_q + "." + QuoteName(table));
  steps.push_back("ALTER TABLE " + schema_q + "." + kNewName + " RENAME TO " + QuoteName(table));
  for (const SchemaObject& o : around) {
    // The stored text names no schema; an attached creator's objects go back into it.
    std::string sql = rb.schema == "main" ? o.sql : QualifyCreatedName(o.sql, schema_q);
    steps.push_back(sql);
  }
  for (const std::string& s : steps)
    if (!conn.Exec(s, err)) {
      // A value that no longer fits a column: point at the column in the caller's text.
      err.position = -1;
      size_t dot = err.message.find(std::string(kNewName) + ".");
      if (dot != std::string::npos) {
        std::string col = Upper(err.message.substr(dot + sizeof kNewName));
        for (const ColumnChange& ch : rb.columns)
          if (Upper(ch.name) == col) err.position = ch.src_pos;
      }
      return false;
    }

  // Foreign keys of the rebuilt table and of every table pointing at it.
  rows.clear();
  if (!Query(conn,
             "SELECT m.name FROM " + schema_q +
                 ".sqlite_master m WHERE m.type = 'table' AND (m.name = ?1 OR EXISTS (SELECT 1 FROM "
                 "pragma_foreign_key_list(m.name, ?2) f WHERE f.\"table\" = ?1 COLLATE NOCASE))",
             {table, rb.schema}, rows, err))
    return false;
  for (auto& r : rows) {
    std::vector<std::vector<std::string>> bad;
    if (!Query(conn, "SELECT * FROM pragma_foreign_key_check(?1, ?2)", {r[0], rb.schema}, bad, err)) return false;
    if (!bad.empty()) {
      err.code = kErrConstraint;
      err.native = "SQLITE_CONSTRAINT_FOREIGNKEY";
      err.message = "FOREIGN KEY constraint failed: rows of " + r[0] + " no longer match";
      err.position = -1;
      return false;
    }
  }
  return conn.Exec("PRAGMA defer_foreign_keys = OFF", err);
}

// The statements that create every view depending on the table again, views on views
// after the views they read; each view's drop statement goes into drops (dependents
// first).
const char kDependentViews[] =
    "WITH RECURSIVE v(oid, lvl) AS ("
    " SELECT r.ev_class, 1 FROM pg_depend d JOIN pg_rewrite r ON r.oid = d.objid"
    "  WHERE d.classid = 'pg_rewrite'::regclass AND d.refclassid = 'pg_class'::regclass"
    "  AND d.refobjid = to_regclass($1) AND r.ev_class <> d.refobjid"
    " UNION"
    " SELECT r.ev_class, v.lvl + 1 FROM v JOIN pg_depend d ON d.refobjid = v.oid"
    "  AND d.refclassid = 'pg_class'::regclass AND d.classid = 'pg_rewrite'::regclass"
    "  JOIN pg_rewrite r ON r.oid = d.objid WHERE r.ev_class <> v.oid)"
    " SELECT format('DROP VIEW %I.%I', n.nspname, c.relname),"
    "  format('CREATE VIEW %I.%I', n.nspname, c.relname)"
    "   || coalesce(' WITH (' || array_to_string(c.reloptions, ', ') || ')', '')"
    "   || ' AS ' || rtrim(pg_get_viewdef(c.oid), '; ')"
    "   || coalesce('; COMMENT ON VIEW ' || format('%I.%I', n.nspname, c.relname) || ' IS '"
    "      || quote_literal(obj_description(c.oid, 'pg_class')), '')"
    "   || coalesce((SELECT string_agg(format('; GRANT %s ON %I.%I TO %s', a.privilege_type, n.nspname, c.relname,"
    "      CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(a.grantee)) END), '')"
    "      FROM aclexplode(c.relacl) a WHERE a.grantee <> c.relowner), '')"
    " FROM (SELECT oid, max(lvl) AS lvl FROM v GROUP BY oid) w JOIN pg_class c ON c.oid = w.oid"
    " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'v' ORDER BY w.lvl, c.oid";

}  // namespace

bool AlterWithViewsAside(Connection& conn, const std::string& table, const std::vector<std::string>& statements,
                         DbError& err, int* failed) {
  *failed = -1;
  std::vector<std::vector<std::string>> views;
  if (!conn.Exec("SAVEPOINT orvek_views", err)) return false;
  bool ok = Query(conn, kDependentViews, {table}, views, err);
  for (size_t i = views.size(); ok && i-- > 0;) ok = conn.Exec(views[i][0], err);
  for (size_t i = 0; ok && i < statements.size(); ++i)
    if (!(ok = conn.Exec(statements[i], err))) *failed = static_cast<int>(i);
  for (size_t i = 0; ok && i < views.size(); ++i) ok = conn.Exec(views[i][1], err);
  if (ok) return conn.Exec("RELEASE orvek_views", err);
  DbError ignored;
  conn.Exec("ROLLBACK TO orvek_views", ignored);
  conn.Exec("RELEASE orvek_views", ignored);
  return false;
}

bool RebuildTableWithChanges(Connection& conn, const TableRebuild& rb, DbError& err) {
  const std::string schema_q = QuoteName(rb.schema);
  if (!conn.Exec("SAVEPOINT orvek_rebuild", err)) return false;
  if (RunSteps(conn, rb, schema_q, err)) return conn.Exec("RELEASE orvek_rebuild", err);
  NameTheTable(err, rb.table);
  DbError ignored;
  conn.Exec("ROLLBACK TO orvek_rebuild", ignored);
  conn.Exec("RELEASE orvek_rebuild", ignored);
  conn.Exec("PRAGMA defer_foreign_keys = OFF", ignored);
  return false;
}

}  // namespace appkrn::db
