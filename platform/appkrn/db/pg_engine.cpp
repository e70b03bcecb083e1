// The PostgreSQL engine over libpq.
//
// Several logical cursors share one physical connection (see cursor.h), so no result
// may hold the connection busy: a query runs as a server cursor declared WITH HOLD
// (it outlives the commits of the other cursors) and its rows come in batches of
// kFetchBatch, never as one whole-result PGresult. Inside an open transaction every
// statement runs under a savepoint, so that a failing statement reports its error
// without aborting the other cursors' pending work.
//
// A connection that one cursor alone reads on (its reader, see cursor.h) reads its
// queries through cursors of one read transaction instead, which ends with the last of
// them. A read's transaction (or savepoint), cursor and first FETCH go out in one round
// trip; once a batch came full, kFetchesAhead more FETCHes go out in libpq's pipeline
// mode, each with its sync, and one more as each batch is taken up, so that the server
// makes the next batches while the client hands out rows (and the client drains the
// socket meanwhile, so that the server never waits on a full one).
// Invariant: FETCHes are on their way (asked_) only while their statement is the
// connection's stream and the connection is in pipeline mode. Before any other command
// goes out, every batch on its way is taken in and kept for its statement (ahead_, at
// most kFetchesAhead), and pipeline mode ends, so that a second statement never takes
// another's rows. A locking read there streams in libpq's single-row mode; that stream
// cannot wait, so another command ends it and its statement fails loudly instead of
// ending early as if all its rows were read.
//
// A bytea column comes in the server's hex form ("\x89504e...") and is handed out as its
// bytes, decoded into the statement's scratch for the row; a value bound to a bytea
// parameter goes in that hex form, so that its bytes reach the server unchanged.
#include <libpq-fe.h>

#include <cstring>
#include <deque>
#include <map>

#include "platform/appkrn/db/engine.h"
#include "platform/win/invariant.h"

namespace appkrn::db {
namespace {

constexpr int kFetchBatch = 1000;
// A reader's batches are smaller, with more of them on their way: the server puts each
// FETCH's rows into a store before it sends them, which costs it less in small batches.
constexpr int kReadBatch = 500;
constexpr size_t kFetchesAhead = 4;
// Rows handed out between two takes of what has arrived on the socket.
constexpr int kDrainEvery = 128;

// Type OIDs of the built-in types that are mapped.
enum : Oid {
  kOidBool = 16, kOidBytea = 17, kOidName = 19, kOidInt8 = 20, kOidInt2 = 21, kOidInt4 = 23,
  kOidText = 25, kOidOid = 26, kOidFloat4 = 700, kOidFloat8 = 701, kOidBpchar = 1042,
  kOidVarchar = 1043, kOidDate = 1082, kOidTime = 1083, kOidTimestamp = 1114,
  kOidTimestamptz = 1184, kOidNumeric = 1700
};

// PostgreSQL reports positions in characters from 1; callers want bytes from 0.
int BytePosition(const std::string& sql, const char* pos, int prefix) {
  if (!pos || !*pos) return -1;
  long chars = atol(pos) - 1;
  size_t i = 0;
  for (long c = 0; i < sql.size() && c < chars; ++i)
    if ((static_cast<unsigned char>(sql[i]) & 0xC0) != 0x80) ++c;
  while (i < sql.size() && (static_cast<unsigned char>(sql[i]) & 0xC0) == 0x80) ++i;
  int p = static_cast<int>(i) - prefix;
  return p < 0 ? 0 : p;
}

void FillError(PGconn* conn, const PGresult* res, const std::string& sql, int prefix, DbError& err) {
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  err.native = state ? state : "";
  err.message = primary ? primary : PQerrorMessage(conn);
  while (!err.message.empty() && err.message.back() == '\n') err.message.pop_back();
  err.position = res ? BytePosition(sql, PQresultErrorField(res, PG_DIAG_STATEMENT_POSITION), prefix) : -1;
  std::string s = err.native;
  if (PQstatus(conn) != CONNECTION_OK || s.rfind("08", 0) == 0 || s == "57P01" || s == "57P02" || s == "57P03")
    err.code = kErrConnectionLost;
  else if (s == "42P01") err.code = kErrObjectNotFound;
  else if (s == "23505") err.code = kErrDuplicateKey;
  else if (s == "23502") err.code = kErrNotNull;
  else if (s.rfind("23", 0) == 0) err.code = kErrConstraint;
  else if (s == "55P03") err.code = kErrLocked;
  else if (s == "57014") err.code = kErrLockTimeout;
  else if (s == "40P01" || s == "40001") err.code = kErrDeadlock;
  else if (s.rfind("42", 0) == 0) err.code = kErrSyntax;
  else if (s.rfind("22", 0) == 0) err.code = kErrBadValue;
  else err.code = kErrEngine;
}

// An integer as the server writes it ([-]digits), without a call; anything longer or
// odder goes to strtoll.
int64_t ParseInteger(const char* v, int len) {
  int i = v[0] == '-' ? 1 : 0;
  if (len - i < 1 || len - i > 18) return strtoll(v, nullptr, 10);
  uint64_t u = 0;
  for (int k = i; k < len; ++k) {
    unsigned d = static_cast<unsigned>(v[k] - '0');
    if (d > 9) return strtoll(v, nullptr, 10);
    u = u * 10 + d;
  }
  return i ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// A bytea value's bytes from the server's text form: hex ("\x" and two digits a byte, the
// connection asks for it) or, from a server set otherwise, the escape form.
std::string_view DecodeBytea(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
    out.resize((text.size() - 2) / 2);
    size_t k = 0;
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
      int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
      if (hi < 0 || lo < 0) break;
      out[k++] = static_cast<char>(hi << 4 | lo);
    }
    out.resize(k);
    return out;
  }
  std::string z(text);
  size_t n = 0;
  unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(z.c_str()), &n);
  if (bytes) out.assign(reinterpret_cast<const char*>(bytes), n);
  PQfreemem(bytes);
  return out;
}

// Bytes in bytea's hex input form.
void HexBytea(std::string_view bytes, std::string& out) {
  static const char kDigits[] = "0123456789abcdef";
  out.assign("\\x");
  out.reserve(2 + 2 * bytes.size());
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

std::string FetchCommand(const std::string& cursor, int rows) {
  return "FETCH FORWARD " + std::to_string(rows) + " FROM " + cursor;
}

class PgConnection;

class PgStatement : public Statement {
 public:
  PgStatement(PgConnection* c, std::string name, std::string sql, std::vector<ColumnInfo> cols,
              std::vector<Oid> types, std::vector<Oid> param_types)
      : conn_(c), name_(std::move(name)), sql_(std::move(sql)), cols_(std::move(cols)),
        types_(std::move(types)), param_types_(std::move(param_types)), params_(param_types_.size()),
        isnull_(param_types_.size(), true), decoded_(cols_.size()) {}
  ~PgStatement() override;

  int ColumnCount() const override { return static_cast<int>(cols_.size()); }
  const ColumnInfo& Column(int i) const override { return cols_[i]; }
  int ParamCount() const override { return static_cast<int>(params_.size()); }
  bool IsQuery() const override { return !cols_.empty(); }
  bool ParamIsBinary(int n) override {
    return n >= 1 && n <= static_cast<int>(param_types_.size()) && param_types_[n - 1] == kOidBytea;
  }
  void Bind(int n, const BindValue& v) override {
    if (n < 1 || n > static_cast<int>(params_.size())) return;
    std::string& p = params_[n - 1];
    isnull_[n - 1] = v.kind == ValueKind::Null;
    switch (v.kind) {
      case ValueKind::Null: p.clear(); break;
      case ValueKind::Integer: p = std::to_string(v.i); break;
      case ValueKind::Real: {
        char buf[40];
        snprintf(buf, sizeof buf, "%.17g", v.d);
        p = buf;
        break;
      }
      case ValueKind::Text:
        if (param_types_[n - 1] == kOidBytea) HexBytea(v.text, p);
        else p = v.text;
        break;
    }
  }
  bool Execute(DbError& err) override;
  int Step(DbError& err) override;
  void Reset() override;
  int64_t Changes() const override { return changes_; }
  ValueKind Kind(int col) override {
    if (PQgetisnull(batch_, row_, col)) return ValueKind::Null;
    switch (types_[col]) {
      case kOidInt2: case kOidInt4: case kOidInt8: case kOidOid: case kOidBool: return ValueKind::Integer;
      // Floats stay in the server's text, already the shortest that reads back the same.
      default: return ValueKind::Text;
    }
  }
  int64_t Int(int col) override {
    const char* v = PQgetvalue(batch_, row_, col);
    if (types_[col] == kOidBool) return *v == 't';
    return ParseInteger(v, PQgetlength(batch_, row_, col));
  }
  double Real(int col) override { return strtod(PQgetvalue(batch_, row_, col), nullptr); }
  std::string_view Text(int col) override {
    std::string_view v(PQgetvalue(batch_, row_, col), PQgetlength(batch_, row_, col));
    return cols_[col].binary ? DecodeBytea(v, decoded_[col]) : v;
  }
  void ReadRow(int n, ValueKind* kinds, int64_t* ints, double* reals, std::string_view* texts) override {
    for (int i = 0; i < n; ++i) {
      const char* v = PQgetvalue(batch_, row_, i);
      int len = PQgetlength(batch_, row_, i);
      // A NULL reads as an empty text: only an empty one needs asking.
      if (len == 0 && PQgetisnull(batch_, row_, i)) {
        kinds[i] = ValueKind::Null;
        continue;
      }
      switch (types_[i]) {
        case kOidBool:
          kinds[i] = ValueKind::Integer;
          ints[i] = *v == 't';
          break;
        case kOidInt2: case kOidInt4: case kOidInt8: case kOidOid:
          kinds[i] = ValueKind::Integer;
          ints[i] = ParseInteger(v, len);
          break;
        case kOidBytea:
          kinds[i] = ValueKind::Text;
          texts[i] = DecodeBytea(std::string_view(v, len), decoded_[i]);
          break;
        default:
          kinds[i] = ValueKind::Text;
          texts[i] = std::string_view(v, len);
      }
    }
  }
  bool Plan(std::string& out, DbError& err) override;

 private:
  friend class PgConnection;
  bool FetchBatch(DbError& err);
  void SendFetches();
  PGresult* TakeInFetch();
  void ClearAhead() {
    for (Batch& b : ahead_) PQclear(b.rows);
    ahead_.clear();
  }
  void CloseCursor();
  void EndRead(const char* how);
  void DropStream();
  std::vector<const char*> ParamPointers() const {
    std::vector<const char*> v(params_.size());
    for (size_t i = 0; i < params_.size(); ++i) v[i] = isnull_[i] ? nullptr : params_[i].c_str();
    return v;
  }

  PgConnection* conn_;
  std::string name_, sql_, cursor_;
  std::vector<ColumnInfo> cols_;
  std::vector<Oid> types_;
  std::vector<Oid> param_types_;  // as the server inferred them
  std::vector<std::string> params_;
  std::vector<bool> isnull_;
  std::vector<std::string> decoded_;  // bytea values of the current row, by column
  PGresult* batch_ = nullptr;
  struct Batch {
    PGresult* rows;
    int asked;  // the FETCH's count: fewer rows than this end the cursor
  };
  std::deque<Batch> ahead_;  // batches taken in before another command went out, oldest first
  std::deque<int> asked_;    // the counts of the FETCHes on their way, oldest first
  int row_ = -1, rows_ = 0;
  bool more_ = false;
  bool streaming_ = false;  // rows come one PGresult each from the connection
  bool in_read_ = false;    // cursor_ lives in the reader's read transaction
  bool cut_ = false;         // another command ended the single-row stream
  uint64_t read_txn_ = 0;    // the read transaction cursor_ lives in
  int64_t changes_ = 0;

 public:
  // Takes in what is on its way to this statement, so that another command may go out.
  void Settle();
};

class PgConnection : public Connection {
 public:
  explicit PgConnection(PGconn* c) : conn_(c) {}
  ~PgConnection() override {
    FinishStream();
    PQfinish(conn_);
  }
  void SetStreaming(bool on) override { streaming_ = on; }
  bool streaming() const { return streaming_; }
  // The statement with results on their way now, if any.
  PgStatement* stream = nullptr;
  // Statements reading through a cursor of the read transaction, and which read
  // transaction that is (a read begun in an earlier one has lost its cursor).
  int open_reads = 0;
  uint64_t read_txn = 0;
  // Called before anything is sent on the connection.
  void FinishStream() {
    if (stream) stream->Settle();
  }
  int Type() const override { return kServerPostgres; }
  PGconn* raw() { return conn_; }

  std::unique_ptr<Statement> Prepare(const std::string& sql, DbError& err) override {
    FinishStream();
    std::string name = "orvek_s" + std::to_string(++serial_);
    bool sp = InTransaction();
    // The savepoint, the statement's preparing and its description in one round trip.
    PipedCommand savepoint{"SAVEPOINT orvek_stmt"};
    PipedCommand prepare{sql.c_str(), name.c_str(), nullptr, PipedCommand::kPrepare};
    PipedCommand describe{nullptr, name.c_str(), nullptr, PipedCommand::kDescribe};
    PipedCommand cmds[3] = {savepoint, prepare, describe};
    PGresult* results[3];
    int first = sp ? 0 : 1;
    Pipeline(cmds + first, 3 - first, results + first);
    if (!sp) results[0] = nullptr;
    int failed = -1;
    for (int i = first; i < 3 && failed < 0; ++i)
      if (PQresultStatus(results[i]) != PGRES_COMMAND_OK) failed = i;
    PGresult* d = results[2];
    if (failed >= 0) FillError(conn_, results[failed], sql, 0, err);  // before its result goes
    PQclear(results[0]);
    PQclear(results[1]);
    if (failed >= 0) {
      PQclear(d);
      if (sp && failed > 0) RollbackSavepoint();
      return nullptr;
    }
    int nf = PQnfields(d), np = PQnparams(d);
    std::vector<Oid> param_types(static_cast<size_t>(np));
    for (int i = 0; i < np; ++i) param_types[static_cast<size_t>(i)] = PQparamtype(d, i);
    std::vector<ColumnInfo> cols(nf);
    std::vector<Oid> types(nf);
    std::map<Oid, std::map<int, bool>> notnull;  // table -> column -> NOT NULL
    for (int i = 0; i < nf; ++i) {
      ColumnInfo& c = cols[i];
      c.name = PQfname(d, i);
      types[i] = PQftype(d, i);
      int mod = PQfmod(d, i);
      Oid table = PQftable(d, i);
      switch (types[i]) {
        case kOidInt2: case kOidBool: c.type = kColSmallint; break;
        case kOidInt4: case kOidInt8: case kOidOid: c.type = kColInteger; break;
        case kOidFloat4: case kOidFloat8: c.type = kColFloat; break;
        case kOidNumeric:
          c.type = kColDecimal;
          c.length = mod >= 4 ? ((mod - 4) >> 16) & 0xFFFF : 15;
          c.scale = mod >= 4 ? (mod - 4) & 0xFFFF : 0;
          break;
        case kOidVarchar: c.type = kColVarchar; c.length = mod >= 4 ? mod - 4 : 254; break;
        case kOidBpchar: c.type = kColChar; c.length = mod >= 4 ? mod - 4 : 1; break;
        case kOidName: c.type = kColVarchar; c.length = 63; break;
        // An unbounded text of a table is a long value; computed texts are cells.
        case kOidText: c.type = table ? kColLong : kColVarchar; c.length = table ? 0 : 254; break;
        case kOidBytea: c.type = kColLong; c.binary = true; break;
        case kOidDate: c.type = kColDate; break;
        case kOidTime: c.type = kColTime; break;
        case kOidTimestamp: case kOidTimestamptz: c.type = kColDatetime; break;
        default: c.type = kColVarchar; c.length = 254; break;
      }
      if (table) notnull[table];
    }
    if (!notnull.empty()) {
      // Every table's columns in one query.
      std::string tables = "{";
      for (auto& entry : notnull) tables += (tables.size() > 1 ? "," : "") + std::to_string(entry.first);
      tables += '}';
      const char* vals[1] = {tables.c_str()};
      PGresult* a = PQexecParams(conn_,
                                 "SELECT attrelid, attnum, attnotnull FROM pg_attribute "
                                 "WHERE attrelid = ANY ($1::oid[]) AND attnum > 0",
                                 1, nullptr, vals, nullptr, nullptr, 0);
      if (PQresultStatus(a) == PGRES_TUPLES_OK)
        for (int r = 0; r < PQntuples(a); ++r) {
          Oid table = static_cast<Oid>(strtoul(PQgetvalue(a, r, 0), nullptr, 10));
          notnull[table][atoi(PQgetvalue(a, r, 1))] = *PQgetvalue(a, r, 2) == 't';
        }
      PQclear(a);
    }
    for (int i = 0; i < nf; ++i) {
      Oid table = PQftable(d, i);
      if (table) cols[i].nullable = !notnull[table][PQftablecol(d, i)];
    }
    PQclear(d);
    if (sp) Simple("RELEASE SAVEPOINT orvek_stmt", err);
    return std::make_unique<PgStatement>(this, name, sql, std::move(cols), std::move(types), std::move(param_types));
  }

  bool Exec(const std::string& sql, DbError& err) override {
    FinishStream();
    PGresult* r = PQexec(conn_, sql.c_str());
    ExecStatusType s = PQresultStatus(r);
    bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    if (!ok) FillError(conn_, r, sql, 0, err);
    PQclear(r);
    return ok;
  }
  bool InTransaction() override {
    PGTransactionStatusType t = PQtransactionStatus(conn_);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
  }
  bool Alive() override { return PQstatus(conn_) == CONNECTION_OK; }

  // Runs a command with parameters under a savepoint when a transaction is open.
  PGresult* Run(const std::string& sql, const std::vector<const char*>& params, int prefix,
                const std::string& shown, DbError& err) {
    FinishStream();
    bool sp = InTransaction();
    if (sp && !Simple("SAVEPOINT orvek_stmt", err)) return nullptr;
    PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, params.data(),
                               nullptr, nullptr, 0);
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      FillError(conn_, r, sql, prefix, err);
      if (prefix) err.position = BytePosition(sql, PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION), prefix);
      (void)shown;
      PQclear(r);
      if (sp) RollbackSavepoint();
      return nullptr;
    }
    if (sp) Simple("RELEASE SAVEPOINT orvek_stmt", err);
    return r;
  }
  // Runs the prepared statement `name`; in a transaction under a savepoint as Run does,
  // the savepoint, the statement and its release sent together in one round trip.
  PGresult* RunPrepared(const std::string& name, const std::string& sql, const std::vector<const char*>& params,
                        DbError& err) {
    FinishStream();
    int n = static_cast<int>(params.size());
    if (!InTransaction()) {
      PGresult* r = PQexecPrepared(conn_, name.c_str(), n, params.data(), nullptr, nullptr, 0);
      if (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) return r;
      FillError(conn_, r, sql, 0, err);
      PQclear(r);
      return nullptr;
    }
    PipedCommand cmds[3] = {{"SAVEPOINT orvek_stmt"}, {nullptr, name.c_str(), &params}, {"RELEASE SAVEPOINT orvek_stmt"}};
    PGresult* results[3];
    Pipeline(cmds, 3, results);
    auto ok = [](const PGresult* r) {
      ExecStatusType t = PQresultStatus(r);
      return r && (t == PGRES_COMMAND_OK || t == PGRES_TUPLES_OK);
    };
    bool done = ok(results[0]) && ok(results[1]) && ok(results[2]);
    if (!done) {
      // The first failure names it: the savepoint's, the statement's or the release's.
      const PGresult* failed = nullptr;
      for (const PGresult* r : results)
        if (!failed && !ok(r)) failed = r;
      FillError(conn_, failed, sql, 0, err);
      if (ok(results[0])) RollbackSavepoint();
    }
    PQclear(results[0]);
    PQclear(results[2]);
    if (!done) {
      PQclear(results[1]);
      return nullptr;
    }
    return results[1];
  }
  struct PipedCommand {
    const char* sql;                // a command, or null to run `prepared`
    const char* prepared = nullptr;
    const std::vector<const char*>* params = nullptr;
    enum Step { kRun, kPrepare, kDescribe } step = kRun;  // prepare `sql` as, or describe, `prepared`
  };
  // Sends the commands in one round trip (pipeline mode, one sync) and takes in each
  // one's result. A command that could not be sent, or whose result never came (the
  // connection is gone), has a null result, which reads as PGRES_FATAL_ERROR; after a
  // failure the rest come as PGRES_PIPELINE_ABORTED.
  void Pipeline(const PipedCommand* cmds, int n, PGresult** results) {
    FinishStream();
    for (int i = 0; i < n; ++i) results[i] = nullptr;
    if (PQenterPipelineMode(conn_) != 1) return;
    int sent = 0;
    for (; sent < n; ++sent) {
      const PipedCommand& c = cmds[sent];
      int np = c.params ? static_cast<int>(c.params->size()) : 0;
      const char* const* values = c.params ? c.params->data() : nullptr;
      int queued = c.step == PipedCommand::kPrepare    ? PQsendPrepare(conn_, c.prepared, c.sql, 0, nullptr)
                   : c.step == PipedCommand::kDescribe ? PQsendDescribePrepared(conn_, c.prepared)
                   : c.prepared ? PQsendQueryPrepared(conn_, c.prepared, np, values, nullptr, nullptr, 0)
                                : PQsendQueryParams(conn_, c.sql, np, nullptr, values, nullptr, nullptr, 0);
      if (queued != 1) break;
    }
    bool synced = PQpipelineSync(conn_) == 1;
    // Each command's result, then the null that ends it; the sync's result last.
    for (int i = 0; synced && i < sent; ++i) {
      results[i] = PQgetResult(conn_);
      if (!results[i]) break;
      while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
    }
    if (synced && PQstatus(conn_) == CONNECTION_OK) PQclear(PQgetResult(conn_));  // PGRES_PIPELINE_SYNC
    PQexitPipelineMode(conn_);
  }
  bool Simple(const char* sql, DbError& err) {
    PGresult* r = PQexec(conn_, sql);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) FillError(conn_, r, sql, 0, err);
    PQclear(r);
    return ok;
  }
  void RollbackSavepoint() {
    PQclear(PQexec(conn_, "ROLLBACK TO SAVEPOINT orvek_stmt"));
    PQclear(PQexec(conn_, "RELEASE SAVEPOINT orvek_stmt"));
  }
  std::string NextCursorName() { return "orvek_c" + std::to_string(++serial_); }

 private:
  PGconn* conn_;
  long serial_ = 0;
  bool streaming_ = false;
};

void PgStatement::Settle() {
  while (!asked_.empty()) {
    int asked = asked_.front();
    ahead_.push_back({TakeInFetch(), asked});
  }
  if (conn_->stream == this) {
    if (PQpipelineStatus(conn_->raw()) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_->raw());
    conn_->stream = nullptr;
  }
  if (streaming_) {
    DropStream();
    cut_ = more_;
  }
}

void PgStatement::DropStream() {
  PGconn* c = conn_->raw();
  // Ask the server to stop, then take what is still on the way.
  if (PGcancel* cancel = PQgetCancel(c)) {
    char buf[256];
    PQcancel(cancel, buf, sizeof buf);
    PQfreeCancel(cancel);
  }
  while (PGresult* r = PQgetResult(c)) PQclear(r);
  streaming_ = false;
  if (conn_->stream == this) conn_->stream = nullptr;
}

PgStatement::~PgStatement() {
  Reset();
  conn_->FinishStream();
  if (conn_->Alive()) {
    std::string d = "DEALLOCATE " + name_;
    PQclear(PQexec(conn_->raw(), d.c_str()));
  }
}

void PgStatement::EndRead(const char* how) {
  if (!in_read_) return;
  in_read_ = false;
  conn_->FinishStream();
  ClearAhead();
  if (read_txn_ != conn_->read_txn) {  // its transaction already ended
    cursor_.clear();
    return;
  }
  // The last read ends the transaction (and closes its cursor); earlier ones close
  // theirs. A failed transaction ends at once: the other reads in it fail loudly.
  bool failed = PQtransactionStatus(conn_->raw()) == PQTRANS_INERROR;
  bool last = --conn_->open_reads == 0 || failed;
  if (last) {
    conn_->open_reads = 0;
    ++conn_->read_txn;
  }
  if (conn_->Alive()) {
    if (last) {
      PQclear(PQexec(conn_->raw(), failed ? "ROLLBACK" : how));
    } else if (!cursor_.empty()) {
      std::string c = "CLOSE " + cursor_;
      PQclear(PQexec(conn_->raw(), c.c_str()));
    }
  }
  cursor_.clear();
}

void PgStatement::CloseCursor() {
  if (in_read_) {
    EndRead("COMMIT");
    return;
  }
  conn_->FinishStream();
  if (!cursor_.empty() && conn_->Alive()) {
    std::string c = "CLOSE " + cursor_;
    PQclear(PQexec(conn_->raw(), c.c_str()));
  }
  cursor_.clear();
}

void PgStatement::Reset() {
  if (conn_->stream == this) Settle();  // this statement's own rows go
  if (batch_) PQclear(batch_);
  batch_ = nullptr;
  ClearAhead();
  row_ = -1;
  rows_ = 0;
  more_ = false;
  cut_ = false;
  CloseCursor();
}

bool PgStatement::Execute(DbError& err) {
  Reset();
  std::vector<const char*> p = ParamPointers();
  if (!IsQuery()) {
    PGresult* r = conn_->RunPrepared(name_, sql_, p, err);
    if (!r) return false;
    changes_ = atoll(PQcmdTuples(r));
    PQclear(r);
    return true;
  }
  // Locking reads keep to what they were: streamed row by row on a reader, run at once
  // elsewhere (a held cursor cannot lock).
  bool locking = sql_.size() > 10 && sql_.find("FOR UPDATE", sql_.size() - 18) != std::string::npos;
  conn_->FinishStream();
  bool joins = conn_->streaming() && conn_->open_reads > 0;
  if (conn_->streaming() && (joins || !conn_->InTransaction()) && !locking) {
    // A cursor of the reader's own read transaction, read a batch at a time: libpq builds
    // a result per row in single-row mode, which costs more than the row's own values.
    // A query that joins the reads already open declares under a savepoint, so that its
    // failure leaves their transaction sound.
    // The transaction (or savepoint), the cursor and its first batch go in one round trip.
    PGconn* raw = conn_->raw();
    std::string name = conn_->NextCursorName();
    std::string prefix = "DECLARE " + name + " NO SCROLL CURSOR FOR ";
    std::string text = prefix + sql_;
    std::string fetch = FetchCommand(name, kReadBatch);
    using Piped = PgConnection::PipedCommand;
    Piped begin{joins ? "SAVEPOINT orvek_read" : "BEGIN"}, declare{text.c_str(), nullptr, &p};
    Piped release{"RELEASE SAVEPOINT orvek_read"}, first{fetch.c_str()};
    Piped cmds[4] = {begin, declare, joins ? release : first, first};
    int n = joins ? 4 : 3;
    PGresult* results[4] = {};
    conn_->Pipeline(cmds, n, results);
    bool begun = PQresultStatus(results[0]) == PGRES_COMMAND_OK;
    bool declared = PQresultStatus(results[1]) == PGRES_COMMAND_OK;
    if (!begun) FillError(raw, results[0], "BEGIN", 0, err);
    else if (!declared) FillError(raw, results[1], text, static_cast<int>(prefix.size()), err);
    PGresult* batch = results[n - 1];
    for (int i = 0; i < n - 1; ++i) PQclear(results[i]);
    if (!begun || !declared) {
      PQclear(batch);
      if (begun)
        PQclear(PQexec(raw, joins ? "ROLLBACK TO SAVEPOINT orvek_read; RELEASE SAVEPOINT orvek_read" : "ROLLBACK"));
      return false;
    }
    cursor_ = name;
    in_read_ = true;
    read_txn_ = conn_->read_txn;
    ++conn_->open_reads;
    more_ = true;
    changes_ = 0;
    // The first batch, or the failure of its FETCH, is taken up as any other.
    ahead_.push_back({batch, kReadBatch});
    return FetchBatch(err);
  }
  if (conn_->streaming() && !conn_->InTransaction()) {
    if (!PQsendQueryPrepared(conn_->raw(), name_.c_str(), static_cast<int>(p.size()), p.data(), nullptr, nullptr,
                             0) ||
        !PQsetSingleRowMode(conn_->raw())) {
      FillError(conn_->raw(), nullptr, sql_, 0, err);
      while (PGresult* r = PQgetResult(conn_->raw())) PQclear(r);
      return false;
    }
    streaming_ = true;
    more_ = true;
    conn_->stream = this;
    // The first result tells an error at once (and holds the first row).
    return FetchBatch(err);
  }
  // A locking read cannot be a held cursor; its few rows come at once. Amid the reads
  // of a reader it ends as outside them: its savepoint is rolled back, so its locks go
  // with the statement instead of staying until the reads end.
  if (locking) {
    if (joins) PQclear(PQexec(conn_->raw(), "SAVEPOINT orvek_lock"));
    PGresult* r = conn_->Run(sql_, p, 0, sql_, err);
    if (joins) PQclear(PQexec(conn_->raw(), "ROLLBACK TO SAVEPOINT orvek_lock; RELEASE SAVEPOINT orvek_lock"));
    if (!r) return false;
    batch_ = r;
    rows_ = PQntuples(r);
    return true;
  }
  std::string name = conn_->NextCursorName();
  std::string prefix = "DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR ";
  PGresult* r = conn_->Run(prefix + sql_, p, static_cast<int>(prefix.size()), sql_, err);
  if (!r) return false;
  PQclear(r);
  cursor_ = name;
  more_ = true;
  changes_ = 0;
  return FetchBatch(err);
}

bool PgStatement::FetchBatch(DbError& err) {
  if (batch_) PQclear(batch_);
  batch_ = nullptr;
  row_ = -1;
  rows_ = 0;
  // The rest of the rows is gone: the stream was ended, or a failure of another read
  // ended the transaction of this one's cursor.
  bool stale = in_read_ && ahead_.empty() && asked_.empty() && read_txn_ != conn_->read_txn;
  if (cut_ || stale) {
    cut_ = false;
    more_ = false;
    err.code = kErrEngine;
    err.message = "the rest of the result is lost: another statement used the connection while it was read";
    err.position = -1;
    if (stale) EndRead("ROLLBACK");
    return false;
  }
  if (streaming_) {
    PGresult* r = PQgetResult(conn_->raw());
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_TUPLES_OK;
    if (r && st == PGRES_SINGLE_TUPLE) {
      batch_ = r;
      rows_ = 1;
      return true;
    }
    // The end of the rows (an empty PGRES_TUPLES_OK) or an error, then the NULL result.
    bool ok = !r || st == PGRES_TUPLES_OK;
    if (!ok) FillError(conn_->raw(), r, sql_, 0, err);
    if (r) PQclear(r);
    while (PGresult* rest = PQgetResult(conn_->raw())) PQclear(rest);
    streaming_ = false;
    more_ = false;
    if (conn_->stream == this) conn_->stream = nullptr;
    if (!ok) err.position = -1;
    return ok;
  }
  PGresult* r = nullptr;
  int asked = kFetchBatch;
  if (!ahead_.empty()) {
    r = ahead_.front().rows;
    asked = ahead_.front().asked;
    ahead_.pop_front();
  } else if (!asked_.empty()) {
    asked = asked_.front();
    r = TakeInFetch();
  } else {
    conn_->FinishStream();
    r = PQexec(conn_->raw(), FetchCommand(cursor_, asked).c_str());
  }
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    FillError(conn_->raw(), r, "FETCH", 0, err);
    err.position = -1;
    PQclear(r);
    more_ = false;
    cursor_.clear();
    EndRead("ROLLBACK");
    return false;
  }
  batch_ = r;
  rows_ = PQntuples(r);
  if (rows_ < asked) {
    more_ = false;
    CloseCursor();
  } else if (in_read_) {
    SendFetches();
  }
  return true;
}

// Keeps kFetchesAhead batches asked for beyond the one being read, unless the end is
// already known or another statement's results are on their way (the reads then go on
// one FETCH at a time until that statement is done).
void PgStatement::SendFetches() {
  PGconn* c = conn_->raw();
  if (!ahead_.empty() && PQntuples(ahead_.back().rows) < ahead_.back().asked) return;
  if (conn_->stream && conn_->stream != this) return;
  while (ahead_.size() + asked_.size() < kFetchesAhead) {
    if (conn_->stream != this) {
      if (PQenterPipelineMode(c) != 1) return;
      conn_->stream = this;
    }
    std::string f = FetchCommand(cursor_, kReadBatch);
    if (PQsendQueryParams(c, f.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) break;
    // Counted as soon as the FETCH is queued: a sync that fails to go out (a lost
    // connection) shows as the FETCH's error when it is taken in.
    asked_.push_back(kReadBatch);
    if (PQpipelineSync(c) != 1) break;
  }
  if (asked_.empty() && conn_->stream == this) Settle();
}

// The result of the oldest FETCH on its way (its rows or its error; null when the
// connection is gone), after which the NULL that ends it and the sync behind it are read.
PGresult* PgStatement::TakeInFetch() {
  PGconn* c = conn_->raw();
  ORVEK_INVARIANT(!asked_.empty() && conn_->stream == this && PQpipelineStatus(c) != PQ_PIPELINE_OFF,
                  "FETCHes are on their way only in their statement's pipeline");
  asked_.pop_front();
  PGresult* r = PQgetResult(c);
  if (r) {
    while (PGresult* extra = PQgetResult(c)) PQclear(extra);
    if (PQstatus(c) == CONNECTION_OK) {
      PGresult* sync = PQgetResult(c);
      if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC) asked_.clear();  // out of step: nothing more comes
      PQclear(sync);
    }
  }
  // A connection lost answers no more of what was asked.
  if (PQstatus(c) != CONNECTION_OK) asked_.clear();
  return r;
}

int PgStatement::Step(DbError& err) {
  if (!batch_) return 0;
  if (++row_ < rows_) {
    if (row_ % kDrainEvery == 0 && !asked_.empty()) PQconsumeInput(conn_->raw());
    return 1;
  }
  if (!more_) return 0;
  if (!FetchBatch(err)) return -1;
  return ++row_ < rows_ ? 1 : 0;
}

bool PgStatement::Plan(std::string& out, DbError& err) {
  std::string e = "EXPLAIN EXECUTE " + name_;
  if (!params_.empty()) {
    e += '(';
    for (size_t i = 0; i < params_.size(); ++i) e += i ? ", NULL" : "NULL";
    e += ')';
  }
  // A generic plan: the one that serves every value of the binds.
  conn_->FinishStream();
  PQclear(PQexec(conn_->raw(), "SET plan_cache_mode = force_generic_plan"));
  PGresult* r = conn_->Run(e, {}, 0, e, err);
  PQclear(PQexec(conn_->raw(), "RESET plan_cache_mode"));
  if (!r) return false;
  out.clear();
  for (int i = 0; i < PQntuples(r); ++i) {
    out += PQgetvalue(r, i, 0);
    out += '\n';
  }
  PQclear(r);
  return true;
}

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo, const std::string& user,
                                         const std::string& password, DbError& err) {
  const char* keys[4] = {"dbname", user.empty() ? nullptr : "user", nullptr, nullptr};
  const char* vals[4] = {conninfo.c_str(), user.empty() ? nullptr : user.c_str(), nullptr, nullptr};
  int k = user.empty() ? 1 : 2;
  if (!password.empty()) {
    keys[k] = "password";
    vals[k] = password.c_str();
    ++k;
  }
  keys[k] = nullptr;
  vals[k] = nullptr;
  PGconn* c = PQconnectdbParams(keys, vals, 1);
  if (PQstatus(c) != CONNECTION_OK) {
    // A server that asked for a password and refused the one given (or got none) is
    // told apart by the state of a refused password, so that another login can be asked.
    err.code = kErrConnect;
    if (PQconnectionNeedsPassword(c) || PQconnectionUsedPassword(c)) err.native = kPasswordRefused;
    err.message = PQerrorMessage(c);
    while (!err.message.empty() && err.message.back() == '\n') err.message.pop_back();
    PQfinish(c);
    return nullptr;
  }
  PQsetClientEncoding(c, "UTF8");
  PQclear(PQexec(c, "SET DateStyle = ISO, YMD; SET IntervalStyle = sql_standard; SET extra_float_digits = 1; SET bytea_output = hex"));
  return std::make_unique<PgConnection>(c);
}

}  // namespace appkrn::db
