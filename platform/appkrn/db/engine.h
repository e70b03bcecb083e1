// The kernel's database engines: one physical connection and its prepared statements,
// over SQLite (embedded) or PostgreSQL (libpq).
//
// This layer speaks each engine's own SQL (the texts reaching it are already rewritten
// by sql_text.h) and UTF-8; the cursor layer above it (cursor.h) adds the system's
// numbered binds, result sets, error codes and code page. Values are read column by
// column from the current row without copying, so fetch loops stay close to the
// engines' own speed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace appkrn::db {

// Server types as the capability table and the documents know them.
enum ServerType : int { kServerSqlite = 1, kServerPostgres = 2 };

// Column type codes of described columns.
enum ColType : int {
  kColInteger = 1, kColSmallint = 2, kColFloat = 3, kColVarchar = 4, kColChar = 5,
  kColLong = 6, kColDecimal = 7, kColDate = 8, kColTime = 9, kColDatetime = 10
};

// The system's error codes that callers test for, and the generic ones.
enum ErrCode : int {
  kErrNone = 0,
  kErrPastEnd = 144,          // positioned beyond the last row of a result
  kErrSyntax = 1,             // statement text not understood
  kErrObjectNotFound = 601,   // table or view not found
  kErrDuplicateKey = 805,     // unique key violated
  kErrRowChanged = 806,       // the row was changed or deleted by another user
  kErrLocked = 1805,          // row or table locked by another user
  kErrLockTimeout = 6911,     // lock wait ended by a timeout
  kErrDeadlock = 20051,       // deadlock or engine-level lock conflict
  kErrNotNull = 807,          // NOT NULL column given no value
  kErrConstraint = 808,       // other constraint violated
  kErrConnectionLost = 9001,  // the server went away
  kErrConnect = 9002,         // could not connect
  kErrNoStatement = 9003,     // no compiled statement on the cursor
  kErrNotInResultSet = 9004,  // scroll call outside result-set mode
  kErrBadValue = 9005,        // a bound value could not be converted
  kErrBadArgument = 9006,     // a call was given an invalid argument
  kErrNoLogin = 9007,         // database not registered
  kErrEngine = 9999           // anything else from the engine
};

// DbError::native of a connection the server refused for its password (SQLSTATE
// invalid_password): another login may succeed where the same one cannot.
inline constexpr const char* kPasswordRefused = "28P01";

struct DbError {
  int code = kErrNone;
  std::string native;    // engine's code (SQLSTATE or SQLite result name)
  std::string message;   // UTF-8, never contains a password
  int position = -1;     // 0-based byte offset into the engine text, -1 unknown
  void Clear() { *this = DbError(); }
  bool Failed() const { return code != kErrNone; }
};

struct ColumnInfo {
  std::string name;      // UTF-8
  int type = kColVarchar;
  int length = 0;        // characters for texts, digits for decimals
  int scale = 0;
  bool nullable = true;
  // The server keeps the values as bytes (SQLite BLOB, PostgreSQL bytea): they are read
  // as the bytes stored, never as text in a code page.
  bool binary = false;
};

enum class ValueKind { Null, Integer, Real, Text };

// A bound parameter value (the cursor layer converts numbers and dates to these).
struct BindValue {
  ValueKind kind = ValueKind::Null;
  int64_t i = 0;
  double d = 0;
  std::string text;      // UTF-8; decimals and dates travel as text
  bool binary = false;   // text holds bytes for a binary parameter (bound as a blob / bytea)
};

class Statement {
 public:
  virtual ~Statement() = default;
  virtual int ColumnCount() const = 0;
  virtual const ColumnInfo& Column(int i) const = 0;
  virtual int ParamCount() const = 0;
  // Whether parameter n (from 1) gives a binary column its value, so that a long value
  // bound to it goes as bytes. SQLite, which knows no parameter types, tells it for the
  // column a parameter is set to in UPDATE ... SET c = ? and INSERT (..., c) VALUES (..., ?).
  virtual bool ParamIsBinary(int n) { (void)n; return false; }
  // Parameters by number from 1. Bound values stay until rebound.
  virtual void Bind(int n, const BindValue& v) = 0;
  // As Bind, for a statement that is run at once (no rows to read afterwards): the value
  // is borrowed, and the caller keeps it unchanged until Execute has returned and binds
  // again before the next Execute. Engines that can bind without copying do so.
  virtual void BindBorrowed(int n, const BindValue& v) { Bind(n, v); }
  // Runs the statement; a query is then positioned before its first row.
  virtual bool Execute(DbError& err) = 0;
  // 1 row, 0 end, -1 error.
  virtual int Step(DbError& err) = 0;
  // Ends the current execution (open query rows are dropped).
  virtual void Reset() = 0;
  virtual int64_t Changes() const = 0;
  // Values of the current row; the text stays valid until the next Step. A binary
  // column's value is its bytes (PostgreSQL's hex form decoded).
  virtual ValueKind Kind(int col) = 0;
  virtual int64_t Int(int col) = 0;
  virtual double Real(int col) = 0;
  virtual std::string_view Text(int col) = 0;
  // The first n values of the current row at once (what the per-column calls give; an
  // engine answers them without a call per value where it can). Only the entry of each
  // value's kind is written: the others keep what they held.
  virtual void ReadRow(int n, ValueKind* kinds, int64_t* ints, double* reals, std::string_view* texts) {
    for (int i = 0; i < n; ++i) {
      kinds[i] = Kind(i);
      ints[i] = 0;
      reals[i] = 0;
      texts[i] = {};
      switch (kinds[i]) {
        case ValueKind::Integer: ints[i] = Int(i); break;
        case ValueKind::Real: reals[i] = Real(i); break;
        case ValueKind::Text: texts[i] = Text(i); break;
        default: break;
      }
    }
  }
  virtual bool IsQuery() const = 0;
  // Plan lines of this statement (LF-separated).
  virtual bool Plan(std::string& out, DbError& err) = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual int Type() const = 0;
  virtual std::unique_ptr<Statement> Prepare(const std::string& sql, DbError& err) = 0;
  // Runs one statement without results (transaction control, pragmas, DDL).
  virtual bool Exec(const std::string& sql, DbError& err) = 0;
  // Whether a transaction block is open.
  virtual bool InTransaction() = 0;
  virtual bool Alive() = 0;
  // Called with (table, rowid) for each row this connection changes, where the
  // engine can say so (SQLite); nullptr removes it.
  using ChangeHook = void (*)(void* ctx, std::string_view table, int64_t rowid);
  virtual void SetChangeHook(ChangeHook hook, void* ctx) { (void)hook; (void)ctx; }
  // A connection that only one cursor reads on may stream a query's rows straight from
  // the server (PostgreSQL's single-row mode) instead of through a held server cursor.
  virtual void SetStreaming(bool on) { (void)on; }
  // SQLite outside WAL mode: a statement still reading on another connection of the file
  // keeps this one from committing.
  virtual bool ReadersBlockWriters() const { return false; }
  // Opened read-only because the file or its folder may not be written.
  virtual bool ReadOnly() const { return false; }
};

// How SQLite files are opened (the [SQLite] section of the kernel's INI file).
struct SqliteOptions {
  bool wal = false;              // switch the file to WAL mode (it stays so)
  int busyTimeoutMs = 5000;      // how long to wait for another user's lock
};

// Opens an SQLite file (created when missing and create is set), read-only where the
// file or its folder may not be written; the journal mode is the file's own unless
// `options` asks for WAL.
std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool create, DbError& err,
                                       const SqliteOptions& options = {});
// Opens a PostgreSQL connection from a libpq connection string; user/password, when
// not empty, are passed as separate parameters so they never enter a text.
std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo, const std::string& user,
                                         const std::string& password, DbError& err);

// Maps a declared SQL type (either engine's spelling) onto a column type code.
int ColTypeFromDeclared(std::string_view declared, int* length, int* scale);
// Whether a declared SQL type holds bytes (BLOB, BYTEA).
bool IsBinaryDeclared(std::string_view declared);

}  // namespace appkrn::db
