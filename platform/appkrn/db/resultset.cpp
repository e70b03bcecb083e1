// Result sets: rows spilled as they are read, absolute positioning, counts, and the
// re-read by key that tells rows changed or deleted by another user (see cursor.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"
#include "platform/win/invariant.h"

namespace appkrn::db {

void StoreOutputs(Cursor* c, int ncols, ValueKind* kinds, const int64_t* ints, const double* reals,
                  const std::string_view* texts);
Statement* QueryStatement(Cursor* c);

namespace {

constexpr size_t kMemoryBytes = 4u << 20;   // rows kept in memory before the file is used
constexpr size_t kWriteBuffer = 256u << 10;

std::string TempFolder() {
  const char* t = getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

}  // namespace

SpillStore::~SpillStore() {
  if (fd_ >= 0) close(fd_);
}

uint64_t SpillStore::Append(const std::string& bytes) {
  if (!spilling_ && mem_.size() + bytes.size() <= kMemoryBytes) {
    uint64_t at = mem_.size();
    mem_ += bytes;
    return at;
  }
  if (!spilling_) {
    spilling_ = true;
    std::string pattern = TempFolder() + "/orvek-rows-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ >= 0) unlink(pattern.c_str());
    file_base_ = mem_.size();
  }
  uint64_t at = file_base_;
  // file_base_ counts every byte of the file, written or buffered.
  wbuf_ += bytes;
  file_base_ += bytes.size();
  if (wbuf_.size() >= kWriteBuffer && fd_ >= 0) {
    off_t end = static_cast<off_t>(file_base_ - wbuf_.size() - mem_.size());
    if (pwrite(fd_, wbuf_.data(), wbuf_.size(), end) == static_cast<ssize_t>(wbuf_.size())) wbuf_.clear();
  }
  return at;
}

bool SpillStore::Read(uint64_t offset, size_t len, std::string& out) {
  ORVEK_INVARIANT(offset + len <= (spilling_ ? file_base_ : mem_.size()),
                  "a spill store reads back only bytes appended to it");
  if (offset + len <= mem_.size()) {
    out.assign(mem_, offset, len);
    return true;
  }
  uint64_t buffered_from = file_base_ - wbuf_.size();
  if (offset >= buffered_from) {
    out.assign(wbuf_, offset - buffered_from, len);
    return true;
  }
  if (fd_ < 0) return false;
  out.resize(len);
  return pread(fd_, out.data(), len, static_cast<off_t>(offset - mem_.size())) == static_cast<ssize_t>(len);
}

constexpr size_t kIndexInMemory = 65536;
constexpr size_t kIndexBuffer = 8192;

RowIndex::~RowIndex() {
  if (fd_ >= 0) close(fd_);
}

void RowIndex::Push(const RowRef& r) {
  if (count_ < kIndexInMemory) {
    mem_.push_back(r);
  } else {
    if (wbuf_.empty()) wbuf_first_ = count_;
    wbuf_.push_back(r);
    if (wbuf_.size() >= kIndexBuffer) Flush();
  }
  ++count_;
}

void RowIndex::Flush() {
  if (wbuf_.empty()) return;
  if (fd_ < 0) {
    std::string pattern = TempFolder() + "/orvek-index-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) return;  // kept in memory then
    unlink(pattern.c_str());
  }
  size_t bytes = wbuf_.size() * sizeof(RowRef);
  off_t at = static_cast<off_t>((wbuf_first_ - kIndexInMemory) * sizeof(RowRef));
  if (pwrite(fd_, wbuf_.data(), bytes, at) == static_cast<ssize_t>(bytes)) wbuf_.clear();
}

RowRef RowIndex::Get(size_t i) {
  if (i < mem_.size()) return mem_[i];
  if (!wbuf_.empty() && i >= wbuf_first_) return wbuf_[i - wbuf_first_];
  RowRef r{};
  if (fd_ >= 0) pread(fd_, &r, sizeof r, static_cast<off_t>((i - kIndexInMemory) * sizeof(RowRef)));
  return r;
}

void RowIndex::Set(size_t i, const RowRef& r) {
  if (i < mem_.size()) {
    mem_[i] = r;
  } else if (!wbuf_.empty() && i >= wbuf_first_) {
    wbuf_[i - wbuf_first_] = r;
  } else if (fd_ >= 0) {
    pwrite(fd_, &r, sizeof r, static_cast<off_t>((i - kIndexInMemory) * sizeof(RowRef)));
  }
}

namespace {

std::string Param(int server_type, int n) {
  return (server_type == kServerPostgres ? "$" : "?") + std::to_string(n);
}

// Key columns of the one table a SELECT reads; empty when it has none to use.
std::vector<std::string> KeyColumns(Group* g, const std::string& table) {
  std::vector<std::string> keys;
  if (g->server_type == kServerSqlite) {
    keys.push_back("rowid");
    return keys;
  }
  DbError err;
  auto st = g->conn->Prepare(
      "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
      "WHERE i.indrelid = to_regclass($1) AND i.indisprimary ORDER BY array_position(i.indkey::int2[], a.attnum)",
      err);
  if (!st) return keys;
  BindValue v;
  v.kind = ValueKind::Text;
  v.text = table;
  st->Bind(1, v);
  if (!st->Execute(err)) return keys;
  while (st->Step(err) == 1) {
    std::string k(st->Text(0));
    std::string q = "\"";
    for (char ch : k) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    keys.push_back(q + "\"");
  }
  return keys;
}

// Sets up the keyed form of the cursor's SELECT; false leaves the set unkeyed.
bool MakeKeyed(Cursor* c, ResultSet& rs, const std::string& sql, Connection& qc) {
  SelectShape sh = AnalyzeSelect(sql);
  if (!sh.simple) return false;
  std::string list = sql.substr(sh.list_begin, sh.list_end - sh.list_begin);
  if (list.find_first_of("?$") != std::string::npos) return false;
  Group* g = c->group;
  std::vector<std::string> keys = KeyColumns(g, sh.table);
  if (keys.empty()) return false;
  std::string klist, kcond;
  for (size_t i = 0; i < keys.size(); ++i) {
    klist += ", " + keys[i];
    kcond += (i ? " AND " : "") + keys[i] + " = " + Param(g->server_type, static_cast<int>(i) + 1);
  }
  std::string keyed = sql.substr(0, sh.list_end) + klist + sql.substr(sh.list_end);
  std::string from = sql.substr(sh.from_begin, sh.from_end - sh.from_begin);
  DbError err;
  auto st = qc.Prepare(keyed, err);
  if (!st) return false;
  auto re = g->conn->Prepare("SELECT " + list + klist + " FROM " + from + " WHERE " + kcond, err);
  if (!re) return false;
  rs.stmt = std::move(st);
  rs.reread = std::move(re);
  rs.reread_sql = "SELECT " + list + klist + " FROM " + from + " WHERE " + kcond;
  rs.keyed = true;
  if (g->server_type == kServerPostgres)
    rs.lock_sql = "SELECT 1 FROM " + from + " WHERE " + kcond + " FOR UPDATE NOWAIT";
  else
    rs.lock_sql = "UPDATE " + sh.table + " SET rowid = rowid WHERE " + kcond;
  return true;
}

// Reads rows from the engine until the set holds n rows or the result ends.
bool EnsureRows(HWND window, Cursor* c, size_t n) {
  ResultSet& rs = *c->rs;
  std::string bytes;
  DbError err;
  int ncols = rs.stmt->ColumnCount();
  while (rs.rows.size() < n && !rs.at_end) {
    int rc = rs.stmt->Step(err);
    if (rc == 0) {
      rs.at_end = true;
      break;
    }
    if (rc < 0) {
      rs.at_end = true;
      ReportEngineError(window, c, err, nullptr);
      return false;
    }
    EncodeRow(*rs.stmt, ncols, bytes);
    rs.rows.Push({rs.store.Append(bytes), static_cast<uint32_t>(bytes.size()), c->group->write_gen});
  }
  return true;
}

}  // namespace

bool OpenResultSet(HWND window, Cursor* c) {
  auto rs = std::make_unique<ResultSet>();
  EngineStmt* q = nullptr;
  for (EngineStmt& es : c->stmts)
    if (es.stmt && es.stmt->IsQuery()) q = &es;
  if (!q) return false;
  Group* g = c->group;
  DbError err;
  Connection* qc = ReaderFor(c);
  if (!qc) qc = g->conn.get();
  rs->visible = q->stmt->ColumnCount();
  std::string sql = Utf8FromAnsi(q->text.text());
  if (!MakeKeyed(c, *rs, sql, *qc)) {
    if (qc == g->conn.get()) {
      rs->stmt = std::move(q->stmt);
    } else {
      rs->stmt = qc->Prepare(sql, err);
      if (!rs->stmt) {
        ReportEngineError(window, c, err, &q->text);
        return false;
      }
    }
  }
  rs->on_reader = qc != g->conn.get();
  Statement& st = *rs->stmt;
  for (int n = 1; n <= c->bind_count && n <= st.ParamCount(); ++n) st.Bind(n, c->binds[n]);
  if (!st.Execute(err)) {
    if (!q->stmt && !rs->on_reader) q->stmt = std::move(rs->stmt);
    ReportEngineError(window, c, err, &q->text);
    return false;
  }
  c->rs = std::move(rs);
  return true;
}

Connection* ReaderFor(Cursor* c) {
  Group* g = c->group;
  if (g->conn->InTransaction() || (c->reader && !c->reader->Alive())) return nullptr;
  DbError err;
  if (g->server_type == kServerSqlite) {
    if (g->sqlite_path.empty()) return nullptr;
    if (!c->reader) c->reader = OpenSqliteReader(g->sqlite_path, err);
  } else {
    if (!c->reader) {
      c->reader = OpenPostgres(g->pg_where, g->pg_user, g->pg_password, err);
      // The reader's session needs the catalog views as much as the group's.
      bool ready = c->reader && (g->strip_sysadm ? PreparePgSessionViews(*c->reader, err)
                                                 : c->reader->Exec("SET search_path = \"$user\", public, sysadm", err));
      if (!ready) c->reader.reset();
      if (c->reader) c->reader->SetStreaming(true);
      c->reader_views = g->session_views;
    } else if (c->reader_views != g->session_views) {
      // No changes are pending: what made the group's views again is committed.
      if (!PreparePgSessionViews(*c->reader, err)) return nullptr;
      c->reader_views = g->session_views;
    }
  }
  return c->reader.get();
}

bool FinishGroupReads(Group* g, DbError& err) {
  for (Cursor* c : g->cursors) {
    // A reader's statement blocks the commit too where the file has no WAL.
    if (!c->rs || (c->rs->on_reader && !g->conn->ReadersBlockWriters()) || c->rs->at_end) continue;
    if (!EnsureRows(nullptr, c, SIZE_MAX)) {
      err.code = c->error;
      err.message = c->error_msg;
      return false;
    }
    c->rs->stmt->Reset();
  }
  return true;
}

bool ResultSetPosition(HWND window, Cursor* c, long row) {
  ClearError(c);
  if (!c->rs) {
    ReportError(window, c, kErrNotInResultSet, "the cursor has no result set (result-set mode off or not executed)", -1);
    return false;
  }
  if (row < 0) {
    ReportError(window, c, kErrPastEnd, "row number out of range", -1);
    return false;
  }
  if (!EnsureRows(window, c, static_cast<size_t>(row) + 1)) return false;
  if (static_cast<size_t>(row) >= c->rs->rows.size()) {
    ReportError(window, c, kErrPastEnd, "there is no row " + std::to_string(row) + " in the result", -1);
    return false;
  }
  c->rs->position = row;
  return true;
}

bool ResultSetFetch(HWND window, Cursor* c, int* status) {
  ClearError(c);
  *status = DBFETCH_OK;
  ResultSet* rs = c->rs.get();
  if (!rs || rs->position < 0) {
    ReportError(window, c, kErrNotInResultSet, "the cursor is not positioned on a row", -1);
    return false;
  }
  size_t row = static_cast<size_t>(rs->position);
  std::string bytes;
  std::vector<DecodedValue> vals;
  RowRef ref = rs->rows.Get(row);
  if (!rs->store.Read(ref.offset, ref.length, bytes) || !DecodeRow(bytes, vals)) {
    ReportError(window, c, kErrEngine, "a row of the result set could not be read back", -1);
    return false;
  }
  std::string fresh;
  std::vector<DecodedValue> fresh_vals;
  Statement* reread = rs->reread.get();
  if (rs->keyed) {
    Group* g = c->group;
    DbError err;
    int nkeys = rs->stmt->ColumnCount() - rs->visible;
    auto bind_keys = [&](Statement& st) {
      for (int k = 0; k < nkeys; ++k) {
        const DecodedValue& v = vals[rs->visible + k];
        BindValue b;
        b.kind = v.kind;
        b.i = v.i;
        b.d = v.d;
        b.text.assign(v.text);
        st.Bind(k + 1, b);
      }
    };
    if (c->lock_fetch) {
      // Locking the row: under the cursor's own transaction, so that its commit ends it;
      // the re-read then runs on the group's own connection.
      reread = rs->reread.get();
      bool ok = BeginChange(c, err);
      if (ok) {
        auto lock = g->conn->Prepare(rs->lock_sql, err);
        ok = lock != nullptr;
        if (ok) bind_keys(*lock);
        ok = ok && lock->Execute(err);
        if (ok && lock->IsQuery())
          while (lock->Step(err) == 1) {
          }
      }
      if (!ok) {
        ReportEngineError(window, c, err, nullptr);
        return false;
      }
    }
    bind_keys(*reread);
    if (!reread->Execute(err)) {
      ReportEngineError(window, c, err, nullptr);
      return false;
    }
    int rc = reread->Step(err);
    if (rc < 0) {
      ReportEngineError(window, c, err, nullptr);
      return false;
    }
    if (rc == 0) {
      *status = DBFETCH_DELETED;
    } else {
      EncodeRow(*reread, reread->ColumnCount(), fresh);
      if (fresh != bytes) {
        if (ref.gen >= g->write_gen) *status = DBFETCH_CHANGED;
        ref.offset = rs->store.Append(fresh);
        ref.length = static_cast<uint32_t>(fresh.size());
        DecodeRow(fresh, fresh_vals);
        vals.swap(fresh_vals);
      }
      ref.gen = g->write_gen;
      rs->rows.Set(row, ref);
    }
    reread->Reset();
  }
  int n = rs->visible;
  RowValues& v = c->values;
  v.Resize(n);
  for (int i = 0; i < n; ++i) {
    v.kinds[i] = vals[i].kind;
    v.ints[i] = vals[i].i;
    v.reals[i] = vals[i].d;
    v.texts[i] = vals[i].text;
  }
  StoreOutputs(c, n, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data());
  return true;
}

bool ResultSetCount(HWND window, Cursor* c, long* rows) {
  if (!c->rs) {
    ReportError(window, c, kErrNotInResultSet, "the cursor has no result set", -1);
    return false;
  }
  if (!EnsureRows(window, c, SIZE_MAX)) return false;
  *rows = static_cast<long>(c->rs->rows.size());
  return true;
}

bool ResultSetAnyRows(Cursor* c) {
  return c->rs && EnsureRows(nullptr, c, 1) && !c->rs->rows.empty();
}

}  // namespace appkrn::db
