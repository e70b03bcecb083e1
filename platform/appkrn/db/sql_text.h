// Rewriting the system's SQL texts into each engine's dialect, with a map from every
// byte of the rewritten text back to the text the caller sent, so that error positions
// point into the caller's text.
//
// What is rewritten (always outside string literals and quoted names):
//  - numbered binds ":n" -> "?n" (SQLite) or "$n" (PostgreSQL);
//  - on SQLite, names qualified by the database owner ("SYSADM.T") lose the owner;
//  - outer joins written as WHERE conditions with "(+)" on the optional side become
//    LEFT JOIN ... ON in the FROM clause;
//  - DDL forms the engines lack: ALTER TABLE t DROP (a, b), ALTER TABLE t MODIFY c type
//    [NOT] NULL, ALTER TABLE t RENAME a b, ALTER TABLE t RENAME TABLE n, LABEL ON,
//    COMMENT ON (SQLite), CREATE VIEW ... WITH CHECK OPTION (SQLite).
// A rewrite may give several engine statements (run in order as one).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace appkrn::db {

// A text built from pieces of a source text and inserted pieces, remembering where
// each piece came from.
class MappedText {
 public:
  void Copy(std::string_view src, size_t begin, size_t end);  // src[begin, end) verbatim
  void Insert(std::string_view text, size_t src_pos);         // new text standing for src_pos
  void Append(const MappedText& other);
  const std::string& text() const { return text_; }
  // The source offset of byte pos of the text (-1 stays -1).
  int SourceOffset(int pos) const;
  bool empty() const { return text_.empty(); }

 private:
  struct Piece {
    size_t out, src, len;
    bool verbatim;
  };
  std::string text_;
  std::vector<Piece> pieces_;
};

// One column of ALTER TABLE t MODIFY: a new type (empty: kept) and null rule.
struct ColumnChange {
  std::string name;      // unquoted, as the engine knows it
  std::string type;      // the type as written, lengths included
  int not_null = -1;     // 1 NOT NULL, 0 NULL, -1 kept
  int src_pos = 0;       // where the column is named in the caller's text
};

// SQLite changes columns by rebuilding the table (see RebuildTableWithChanges).
struct TableRebuild {
  std::string schema;    // "main" or an attached creator's schema
  std::string table;
  std::vector<ColumnChange> columns;
};

struct Rewritten {
  std::vector<MappedText> statements;
  std::vector<TableRebuild> rebuilds;  // run instead of statements (SQLite's MODIFY)
  // PostgreSQL's MODIFY: tables (as the statement names them, in table) whose views are
  // set aside around the statements, since a column a view uses cannot change its type.
  std::vector<TableRebuild> views_aside;
  int bind_count = 0;       // highest bind number used
  std::string error;        // non-empty: the text cannot be translated
  int error_pos = -1;
};

struct DialectOptions {
  int server_type = 1;
  std::string owner = "SYSADM";   // SQLite: the creator names that mean the main schema
  bool strip_owner = false;       // drop the owner from names on other engines too
};

Rewritten RewriteForEngine(std::string_view sql, const DialectOptions& opt);

// A CREATE TABLE text (as SQLite keeps it) for the table under new_name with the
// columns changed: types replaced, NOT NULL added or dropped, every other clause and
// table constraint kept. False with error (and the change's src_pos) when a column is
// not in the table or the text is not understood.
bool ChangeTableDefinition(std::string_view create_sql, std::string_view new_name,
                           const std::vector<ColumnChange>& changes, std::string& out, std::string& error,
                           int* error_pos);

// Quotes a name for SQL ("a""b").
std::string QuoteName(std::string_view name);

// Command types as DbapiGetCommandType reports them.
enum CommandType : int {
  kCmdSelect = 1, kCmdInsert = 2, kCmdDelete = 3, kCmdUpdate = 4, kCmdCreate = 5, kCmdDrop = 6,
  kCmdAlter = 7, kCmdGrant = 8, kCmdCommit = 9, kCmdRollback = 10, kCmdOther = 11, kCmdCatalog = 12
};
int CommandTypeOf(std::string_view sql);

// The shape of a SELECT that reads one table, so that a result set can key its rows
// by that table's row id or key and read a row again. simple is false for anything
// else (joins, grouping, DISTINCT, set operations, aggregates).
struct SelectShape {
  bool simple = false;
  size_t list_begin = 0, list_end = 0;   // the select list, after SELECT [ALL]
  size_t from_begin = 0, from_end = 0;   // the FROM item, after FROM
  std::string table;                     // the table's name as written (may be qualified)
};
SelectShape AnalyzeSelect(std::string_view sql);

// Where the parameters of an UPDATE t SET c = ? or an INSERT INTO t (..., c) VALUES
// (..., ?) go: each parameter standing alone as a column's value, as written (":1",
// "?1"), with that column, and the table (schema empty when unqualified). What an engine
// that knows no parameter types can tell of where a value goes; other statements give
// no columns.
struct ParamTargets {
  std::string schema, table;
  std::vector<std::pair<std::string, std::string>> columns;  // (parameter as written, column)
};
ParamTargets FindParamTargets(std::string_view sql);

// Lexical helpers shared with the catalog language.
bool IsIdentChar(char c);
// Length of the literal or quoted name starting at s[i] (a quote character), to the
// byte after its closing quote.
size_t QuotedLength(std::string_view s, size_t i);
// The first word of a text, upper-cased.
std::string FirstWord(std::string_view sql, size_t* end = nullptr);
std::string Upper(std::string_view s);
// Quotes a text as an SQL string literal.
std::string SqlLiteral(std::string_view s);

}  // namespace appkrn::db
