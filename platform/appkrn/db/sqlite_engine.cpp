// The SQLite engine. Opening a file changes nothing in it: the journal mode stays what
// the file has (WAL only where the user's settings ask for it), and a file the user may
// not write, or whose folder cannot take a journal, is opened read-only, so that reading
// works wherever the user could read before. A lock held by another user is waited for
// as long as the settings say, then ends as a lock error instead of a hang of the only
// thread.
//
// A statement its user lets go is kept by its connection (IdleStatements, a few, by
// their text) and given to the next Prepare of the same text, reset, its binds cleared,
// with its description: a table's select and its re-read statements are prepared again
// after every apply. A statement is kept only under the schema version of main it was
// described under (read when it is prepared and when taken; any other version drops
// every kept one), never after SQLite prepared it again itself or marked it expired, and
// not on connections with attached databases. SQLite expires every statement of the
// connection when the temp schema changes (only the connection itself can change it) and
// when a schema change is rolled back (which puts main's version back, so that the next
// change gives the same version to another schema): neither needs a version of its own.
// The connection's schema in memory, which a prepare describes by, changes only while
// SQLite runs something on the connection (a step, an exec, a prepare that reads the
// schema anew); another connection's change shows only then. So a version read stays
// the one to compare with until the connection runs anything else (`Runs`, counted by
// every call that may): statements taken one after another read it once.
//
// A column declared BLOB (or an expression whose first value is a blob) is binary: its
// values are handed out as their bytes, and a value bound to a parameter that sets such a
// column (found in the statement's text) is bound as a blob.
#include <sqlite3.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cassert>
#include <cstring>
#include <memory>

#include "platform/appkrn/db/engine.h"
#include "platform/appkrn/db/sql_text.h"
#include "platform/win/win_cp1252.h"
#include "platform/win/win_kernel.h"

namespace appkrn::db {
namespace {

void FillError(sqlite3* db, int rc, DbError& err, const std::string* sql = nullptr) {
  err.native = sqlite3_errstr(rc);
  err.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  err.position = db ? sqlite3_error_offset(db) : -1;
  // A statement that stops short has its error where its text ends, as PostgreSQL
  // reports it ("at end of input").
  if (err.position < 0 && sql && err.message == "incomplete input") err.position = static_cast<int>(sql->size());
  // Some messages name the object without a position: find the name in the text.
  size_t colon = err.message.rfind(": ");
  if (err.position < 0 && sql && colon != std::string::npos) {
    std::string name = err.message.substr(colon + 2);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.rfind("main.", 0) == 0) name = name.substr(dot + 1);
    for (size_t p = 0; !name.empty() && p + name.size() <= sql->size(); ++p) {
      if (strncasecmp(sql->c_str() + p, name.c_str(), name.size()) == 0 &&
          (p == 0 || !isalnum(static_cast<unsigned char>((*sql)[p - 1])))) {
        err.position = static_cast<int>(p);
        break;
      }
    }
  }
  if ((rc & 0xFF) == SQLITE_READONLY && db && sqlite3_db_readonly(db, "main") == 1) {
    const char* file = sqlite3_db_filename(db, "main");
    err.message = std::string("the database is open read-only, because its file or folder may not be written: ") +
                  (file ? file : "");
  }
  int ext = db ? sqlite3_extended_errcode(db) : rc;
  switch (ext) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: err.code = kErrDuplicateKey; return;
    case SQLITE_CONSTRAINT_NOTNULL: err.code = kErrNotNull; return;
    default: break;
  }
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT: err.code = kErrConstraint; return;
    case SQLITE_BUSY: err.code = kErrLocked; return;
    case SQLITE_LOCKED: err.code = kErrDeadlock; return;
    case SQLITE_MISMATCH:
    case SQLITE_RANGE: err.code = kErrBadValue; return;
    case SQLITE_ERROR: {
      const std::string& m = err.message;
      if (m.rfind("no such table", 0) == 0 || m.rfind("no such view", 0) == 0)
        err.code = kErrObjectNotFound;
      else
        err.code = kErrSyntax;
      return;
    }
    default: err.code = kErrEngine; return;
  }
}

// What the connection ran, counted by each call into SQLite that may change its schema
// in memory (see the file's head).
struct Runs {
  uint64_t count = 0;
};

// Statements let go, kept for the next Prepare of their text (see the file's head).
class IdleStatements {
 public:
  IdleStatements(sqlite3* db, std::shared_ptr<Runs> runs) : db_(db), runs_(std::move(runs)) {}
  ~IdleStatements() {
    Clear();
    sqlite3_finalize(version_);
  }
  IdleStatements(const IdleStatements&) = delete;
  IdleStatements& operator=(const IdleStatements&) = delete;

  // The kept statement of `sql` with its description; false when none is kept or the
  // schema changed since (then none is kept any longer).
  bool Take(const std::string& sql, sqlite3_stmt** st, std::vector<ColumnInfo>* cols, int64_t* version) {
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Entry& e) { return e.sql == sql; });
    if (it == kept_.end()) return false;
    int64_t now = 0;
    // Expired first: the version alone cannot tell a rolled-back change.
    if (sqlite3_expired(it->st) || !Version(&now) || now != it->version) {
      Clear();
      return false;
    }
    *st = it->st;
    *cols = std::move(it->cols);
    *version = now;
    kept_.erase(it);
    return true;
  }
  // Keeps a statement let go, described under main's schema `version` (else finalizes it).
  void Keep(std::string sql, sqlite3_stmt* st, std::vector<ColumnInfo> cols, int64_t version) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (sqlite3_db_name(db_, 2) || sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) > 0 || sqlite3_expired(st)) {
      sqlite3_finalize(st);  // attached schemas are not followed; a new schema needs a new description
      return;
    }
    Entry e{std::move(sql), st, std::move(cols), version};
    if (kept_.size() >= kMax) {
      sqlite3_finalize(kept_.front().st);
      kept_.erase(kept_.begin());
    }
    kept_.push_back(std::move(e));
  }
  void Clear() {
    for (Entry& e : kept_) sqlite3_finalize(e.st);
    kept_.clear();
  }

 private:
  friend class SqliteStatement;
  static constexpr size_t kMax = 8;
  struct Entry {
    std::string sql;
    sqlite3_stmt* st;
    std::vector<ColumnInfo> cols;
    int64_t version;  // main's schema version it was described under
  };
  // Main's schema version now: read once after the connection last ran anything.
  bool Version(int64_t* out) {
    if (read_after_ == runs_->count) {
      *out = read_;
      return true;
    }
    if (!version_ && sqlite3_prepare_v2(db_, "PRAGMA main.schema_version", -1, &version_, nullptr) != SQLITE_OK)
      return false;
    bool ok = sqlite3_step(version_) == SQLITE_ROW;
    *out = ok ? sqlite3_column_int64(version_, 0) : 0;
    sqlite3_reset(version_);
    if (ok) {
      read_ = *out;
      read_after_ = runs_->count;
    }
    return ok;
  }
  sqlite3* db_;
  std::shared_ptr<Runs> runs_;
  sqlite3_stmt* version_ = nullptr;
  int64_t read_ = 0;                    // the version read last,
  uint64_t read_after_ = UINT64_MAX;    // when the connection had run this many times
  std::vector<Entry> kept_;  // oldest first
};

class SqliteStatement : public Statement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* st, std::string sql, std::shared_ptr<Runs> runs,
                  std::weak_ptr<IdleStatements> idle)
      : db_(db), st_(st), sql_(std::move(sql)), runs_(std::move(runs)), idle_(std::move(idle)) {
    int n = sqlite3_column_count(st_);
    cols_.resize(n);
    std::vector<int> untyped;
    for (int i = 0; i < n; ++i)
      if (!Describe(i, cols_[i])) untyped.push_back(i);
    if (!untyped.empty()) {
      // Typed by the first row read now: described anew each time, not kept.
      idle_.reset();
      TypeFromFirstRow(untyped);
    } else if (auto keeper = idle_.lock(); keeper && !keeper->Version(&version_)) {
      idle_.reset();
    }
  }
  // A kept statement with the description it had.
  SqliteStatement(sqlite3* db, sqlite3_stmt* st, std::string sql, std::vector<ColumnInfo> cols, int64_t version,
                  std::shared_ptr<Runs> runs, std::weak_ptr<IdleStatements> idle)
      : db_(db),
        st_(st),
        sql_(std::move(sql)),
        runs_(std::move(runs)),
        idle_(std::move(idle)),
        version_(version),
        cols_(std::move(cols)) {}
  ~SqliteStatement() override {
    if (auto idle = idle_.lock()) idle->Keep(std::move(sql_), st_, std::move(cols_), version_);
    else sqlite3_finalize(st_);
  }

  int ColumnCount() const override { return static_cast<int>(cols_.size()); }
  const ColumnInfo& Column(int i) const override { return cols_[i]; }
  int ParamCount() const override { return sqlite3_bind_parameter_count(st_); }
  bool ParamIsBinary(int n) override {
    if (param_binary_.empty()) {
      param_binary_.assign(static_cast<size_t>(ParamCount()) + 1, 0);
      ParamTargets targets = FindParamTargets(sql_);
      for (const auto& [param, column] : targets.columns) {
        int index = sqlite3_bind_parameter_index(st_, param.c_str());
        const char* declared = nullptr;
        if (index > 0 &&
            sqlite3_table_column_metadata(db_, targets.schema.empty() ? nullptr : targets.schema.c_str(),
                                          targets.table.c_str(), column.c_str(), &declared, nullptr, nullptr,
                                          nullptr, nullptr) == SQLITE_OK &&
            declared && IsBinaryDeclared(declared))
          param_binary_[static_cast<size_t>(index)] = 1;
      }
    }
    return n > 0 && static_cast<size_t>(n) < param_binary_.size() && param_binary_[static_cast<size_t>(n)];
  }
  bool IsQuery() const override { return !cols_.empty(); }

  void Bind(int n, const BindValue& v) override {
    ResetIfRun();
    switch (v.kind) {
      case ValueKind::Null: sqlite3_bind_null(st_, n); break;
      case ValueKind::Integer: sqlite3_bind_int64(st_, n, v.i); break;
      case ValueKind::Real: sqlite3_bind_double(st_, n, v.d); break;
      case ValueKind::Text:
        if (v.binary) sqlite3_bind_blob(st_, n, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
        else sqlite3_bind_text(st_, n, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
        break;
    }
  }

  // Texts go to the engine without a copy: the caller keeps them unchanged until the
  // statement has run.
  void BindBorrowed(int n, const BindValue& v) override {
    if (v.kind != ValueKind::Text) return Bind(n, v);
    ResetIfRun();
    if (v.binary) sqlite3_bind_blob(st_, n, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
    else sqlite3_bind_text(st_, n, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
  }

  bool Execute(DbError& err) override {
    ResetIfRun();
    stepped_ = true;
    ++runs_->count;
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
      pending_ = running_ = true;
      return true;
    }
    if (rc == SQLITE_DONE) {
      changes_ = IsQuery() ? 0 : sqlite3_changes64(db_);
      done_ = true;
      return true;
    }
    FillError(db_, rc, err);
    sqlite3_reset(st_);
    return false;
  }

  int Step(DbError& err) override {
    if (pending_) {
      pending_ = false;
      return 1;
    }
    if (!running_) return 0;
    stepped_ = true;
    ++runs_->count;
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return 1;
    running_ = false;
    if (rc == SQLITE_DONE) return 0;
    FillError(db_, rc, err);
    sqlite3_reset(st_);
    return -1;
  }

  void Reset() override {
    sqlite3_reset(st_);
    pending_ = running_ = done_ = stepped_ = false;
  }
  // A statement not stepped since its last reset needs none: a statement run once per
  // row is reset once per row, not once per bound value.
  void ResetIfRun() {
    if (stepped_) Reset();
  }
  int64_t Changes() const override { return changes_; }

  ValueKind Kind(int col) override {
    switch (sqlite3_column_type(st_, col)) {
      case SQLITE_NULL: return ValueKind::Null;
      case SQLITE_INTEGER: return ValueKind::Integer;
      case SQLITE_FLOAT: return ValueKind::Real;
      default: return ValueKind::Text;
    }
  }
  int64_t Int(int col) override { return sqlite3_column_int64(st_, col); }
  double Real(int col) override { return sqlite3_column_double(st_, col); }
  std::string_view Text(int col) override {
    if (cols_[col].binary) return Bytes(sqlite3_column_value(st_, col), col);
    const unsigned char* p = sqlite3_column_text(st_, col);
    int n = sqlite3_column_bytes(st_, col);
    return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
  }
  // Each value is taken once and read through its own object: the per-column calls would
  // look the column up again for every call. The connections are opened without a mutex
  // (one thread each), where SQLite makes no difference between the value objects.
  void ReadRow(int n, ValueKind* kinds, int64_t* ints, double* reals, std::string_view* texts) override {
    for (int i = 0; i < n; ++i) {
      sqlite3_value* v = sqlite3_column_value(st_, i);
      switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: kinds[i] = ValueKind::Null; break;
        case SQLITE_INTEGER:
          kinds[i] = ValueKind::Integer;
          ints[i] = sqlite3_value_int64(v);
          break;
        case SQLITE_FLOAT:
          kinds[i] = ValueKind::Real;
          reals[i] = sqlite3_value_double(v);
          break;
        default: {
          kinds[i] = ValueKind::Text;
          if (cols_[i].binary) {
            texts[i] = Bytes(v, i);
            break;
          }
          const unsigned char* p = sqlite3_value_text(v);
          texts[i] = p ? std::string_view(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : std::string_view();
        }
      }
    }
  }

  bool Plan(std::string& out, DbError& err) override {
    sqlite3_stmt* ps = nullptr;
    std::string text = "EXPLAIN QUERY PLAN " + sql_;
    ++runs_->count;
    int rc = sqlite3_prepare_v2(db_, text.c_str(), -1, &ps, nullptr);
    if (rc != SQLITE_OK) {
      FillError(db_, rc, err);
      return false;
    }
    // Rows are (id, parent, unused, detail); nesting shows as two blanks per level.
    std::vector<std::pair<int, int>> depth;  // id -> depth
    out.clear();
    while ((rc = sqlite3_step(ps)) == SQLITE_ROW) {
      int id = sqlite3_column_int(ps, 0), parent = sqlite3_column_int(ps, 1);
      int d = 0;
      for (auto& [i, dd] : depth)
        if (i == parent) d = dd + 1;
      depth.emplace_back(id, d);
      out.append(static_cast<size_t>(d) * 2, ' ');
      out += reinterpret_cast<const char*>(sqlite3_column_text(ps, 3));
      out += '\n';
    }
    bool ok = rc == SQLITE_DONE;
    if (!ok) FillError(db_, rc, err);
    sqlite3_finalize(ps);
    return ok;
  }

 private:
  // An expression column of a view or a query has no declared type, and its name (an
  // alias such as DIFF) may say nothing: a read-only query without parameters is read
  // to its first row, and such columns take the type of their values there (a number
  // shows as a number, right-aligned). The statement is reset at once, so that no read
  // is left open on the connection.
  void TypeFromFirstRow(const std::vector<int>& columns) {
    if (!sqlite3_stmt_readonly(st_) || sqlite3_bind_parameter_count(st_) > 0) return;
    ++runs_->count;
    if (sqlite3_step(st_) == SQLITE_ROW) {
      for (int i : columns) {
        switch (sqlite3_column_type(st_, i)) {
          case SQLITE_INTEGER: cols_[i].type = kColInteger; cols_[i].length = 0; break;
          case SQLITE_FLOAT: cols_[i].type = kColFloat; cols_[i].length = 0; break;
          case SQLITE_BLOB: cols_[i].type = kColLong; cols_[i].length = 0; cols_[i].binary = true; break;
          default: break;
        }
      }
    }
    sqlite3_reset(st_);
  }

  // A binary column's value as its bytes: a blob as stored; a text, which the system
  // wrote there while it bound long values as text alone, as the Windows-1252 bytes it
  // was written from.
  std::string_view Bytes(sqlite3_value* v, int col) {
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
      const unsigned char* p = sqlite3_value_text(v);
      if (decoded_.size() < cols_.size()) decoded_.resize(cols_.size());
      std::string& out = decoded_[static_cast<size_t>(col)];
      out = win::cp1252::FromUtf8(p ? std::string_view(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : "");
      return out;
    }
    const void* b = sqlite3_value_blob(v);
    return b ? std::string_view(static_cast<const char*>(b), sqlite3_value_bytes(v)) : std::string_view();
  }

  // False when the column's type is only guessed from its name.
  bool Describe(int i, ColumnInfo& c) {
    bool known = true;
    c.name = sqlite3_column_name(st_, i);
    const char* decl = sqlite3_column_decltype(st_, i);
    if (decl) {
      c.type = ColTypeFromDeclared(decl, &c.length, &c.scale);
      c.binary = c.type == kColLong && IsBinaryDeclared(decl);
    } else {
      // An expression: SQLite knows its type only once it runs, so judge by its text.
      // Literals say nothing about the type ('-' in a text is no subtraction).
      std::string up;
      for (size_t k = 0; k < c.name.size(); ++k) {
        char ch = c.name[k];
        if (ch == '\'') {
          size_t close = c.name.find('\'', k + 1);
          while (close != std::string::npos && close + 1 < c.name.size() && c.name[close + 1] == '\'')
            close = c.name.find('\'', close + 2);
          if (close == std::string::npos) break;
          up += "''";
          k = close;
          continue;
        }
        up += static_cast<char>(toupper(static_cast<unsigned char>(ch)));
      }
      while (up.size() > 2 && up.front() == '(' && up.back() == ')') up = up.substr(1, up.size() - 2);
      if (up.find("||") != std::string::npos) {
        c.type = kColVarchar;
        c.length = 254;
      } else if (up.rfind("COUNT(", 0) == 0 || up == "ROWID") {
        c.type = kColInteger;
      } else if (up.find_first_of("+-*/") != std::string::npos || up.rfind("SUM(", 0) == 0 ||
                 up.rfind("AVG(", 0) == 0 || up.rfind("TOTAL(", 0) == 0) {
        c.type = kColFloat;
      } else {
        c.type = kColVarchar;
        c.length = 254;
        known = false;
      }
    }
    const char* table = sqlite3_column_table_name(st_, i);
    const char* origin = sqlite3_column_origin_name(st_, i);
    const char* schema = sqlite3_column_database_name(st_, i);
    if (table && origin) {
      int notnull = 0, pk = 0, autoinc = 0;
      if (sqlite3_table_column_metadata(db_, schema, table, origin, nullptr, nullptr, &notnull, &pk,
                                        &autoinc) == SQLITE_OK)
        c.nullable = !notnull;
    }
    return known;
  }

  sqlite3* db_;
  sqlite3_stmt* st_;
  std::string sql_;
  std::shared_ptr<Runs> runs_;           // the connection's
  std::weak_ptr<IdleStatements> idle_;  // the connection's keeper, empty: finalized when let go
  int64_t version_ = 0;                  // main's schema version it was described under
  std::vector<ColumnInfo> cols_;
  std::vector<char> param_binary_;  // by parameter number, found when first asked (empty: not yet)
  std::vector<std::string> decoded_;  // texts of binary columns of the current row, as bytes, by column
  bool pending_ = false, running_ = false, done_ = false;
  bool stepped_ = false;  // stepped since the last reset (invariant: else pending_, running_, done_ are false)
  int64_t changes_ = 0;
};

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db)
      : db_(db), runs_(std::make_shared<Runs>()), idle_(std::make_shared<IdleStatements>(db, runs_)) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      wal_ = mode && strcasecmp(mode, "wal") == 0;
    }
    sqlite3_finalize(st);
  }
  ~SqliteConnection() override {
    idle_.reset();  // statements still held finalize themselves
    sqlite3_close_v2(db_);
  }
  int Type() const override { return kServerSqlite; }

  std::unique_ptr<Statement> Prepare(const std::string& sql, DbError& err) override {
    sqlite3_stmt* st = nullptr;
    std::vector<ColumnInfo> cols;
    int64_t version = 0;
    if (idle_->Take(sql, &st, &cols, &version))
      return std::make_unique<SqliteStatement>(db_, st, sql, std::move(cols), version, runs_, idle_);
    const char* tail = nullptr;
    ++runs_->count;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
    if (rc != SQLITE_OK) {
      FillError(db_, rc, err, &sql);
      return nullptr;
    }
    if (!st) {
      err.code = kErrSyntax;
      err.message = "empty statement";
      err.position = 0;
      return nullptr;
    }
    // One statement per call: a second one would silently not run.
    for (const char* p = tail; p && *p; ++p) {
      if (!isspace(static_cast<unsigned char>(*p)) && *p != ';') {
        sqlite3_finalize(st);
        err.code = kErrSyntax;
        err.message = "only one statement can be compiled at a time";
        err.position = static_cast<int>(p - sql.c_str());
        return nullptr;
      }
    }
    return std::make_unique<SqliteStatement>(db_, st, sql, runs_, idle_);
  }

  bool Exec(const std::string& sql, DbError& err) override {
    ++runs_->count;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    FillError(db_, rc, err);
    return false;
  }
  bool InTransaction() override { return !sqlite3_get_autocommit(db_); }
  bool Alive() override { return true; }
  bool ReadersBlockWriters() const override { return !wal_; }
  bool ReadOnly() const override { return sqlite3_db_readonly(db_, "main") == 1; }

  sqlite3* db() const { return db_; }
  void SetChangeHook(ChangeHook hook, void* ctx) override {
    hook_ = hook;
    ctx_ = ctx;
    sqlite3_update_hook(db_, hook ? &SqliteConnection::OnUpdate : nullptr, this);
  }

 private:
  static void OnUpdate(void* self, int, const char*, const char* table, sqlite3_int64 rowid) {
    auto* c = static_cast<SqliteConnection*>(self);
    if (c->hook_) c->hook_(c->ctx_, table, rowid);
  }
  sqlite3* db_;
  std::shared_ptr<Runs> runs_;
  std::shared_ptr<IdleStatements> idle_;
  bool wal_ = false;
  ChangeHook hook_ = nullptr;
  void* ctx_ = nullptr;
};

}  // namespace

sqlite3* SqliteHandle(Connection& c) { return static_cast<SqliteConnection&>(c).db(); }

std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool create, DbError& err,
                                       const SqliteOptions& options) {
  sqlite3* db = nullptr;
  // A journal needs a writable folder as much as a writable file; without either the
  // file is read as it is. A file that does not exist yet is left to the engine.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  bool exists = access(path.c_str(), F_OK) == 0;
  bool readOnly = exists && (!win::IsWritable(path) || !win::IsWritable(folder));
  // One thread uses a connection: no locking per call.
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)) |
              SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    err.code = kErrConnect;
    err.native = sqlite3_errstr(rc);
    err.message = "cannot open database file " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, options.busyTimeoutMs);
  if (options.wal && !readOnly) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
  assert(!readOnly || sqlite3_db_readonly(db, "main") == 1);
  return std::make_unique<SqliteConnection>(db);
}

}  // namespace appkrn::db
