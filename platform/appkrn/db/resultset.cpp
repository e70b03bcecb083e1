// Result sets: rows spilled as they are read, absolute positioning, counts, and the
// re-read by key that tells rows changed or deleted by another user (see cursor.h).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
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

constexpr size_t kRereadBatch = 32;        // keys re-read by one statement at most
// PostgreSQL: the largest page read ahead for fetches in order, by a statement of its own.
constexpr size_t kRereadPage = 1024;
// Outside a pass, how long a page read ahead stays as current as a row a fetch reads: a
// user moving slowly from row to row sees each row as it is then, as before.
constexpr auto kAheadFor = std::chrono::seconds(1);
constexpr size_t kMemoryBytes = 4u << 20;   // rows kept in memory before the file is used
constexpr size_t kWriteBuffer = 256u << 10;

std::string TempFolder() {
  const char* t = getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

}  // namespace

ChangeCounterFile::~ChangeCounterFile() {
  if (fd >= 0) close(fd);
}

SpillStore::~SpillStore() {
  if (fd_ >= 0) close(fd_);
}

uint64_t SpillStore::AppendAnew(std::string_view bytes) {
  if (!spilling_) {
    if (bytes.empty()) return mem_end_;
    uint64_t used = mem_end_ % kChunk;
    uint64_t at = mem_end_;
    // A chunk in use with room for the bytes takes them; otherwise they start a new one.
    if (used == 0 || used + bytes.size() > kChunk) at = mem_end_ + (used ? kChunk - used : 0);
    uint64_t end = at + bytes.size();
    if (end <= kMemoryBytes) {
      size_t slot = at / kChunk;
      if (slot == slots_.size()) {
        size_t nslots = std::max<size_t>(1, (bytes.size() + kChunk - 1) / kChunk);
        char* block;
        if (nslots == 1) {
          chunks_.push_back(TakeChunk());
          block = chunks_.back().get();
        } else {
          large_.push_back(std::make_unique_for_overwrite<char[]>(nslots * kChunk));
          block = large_.back().get();
        }
        for (size_t i = 0; i < nslots; ++i) slots_.push_back({block, at});
      }
      ORVEK_INVARIANT((end - 1) / kChunk < slots_.size() && slots_[(end - 1) / kChunk].block == slots_[slot].block,
                      "an append lies within one block of the memory part");
      memcpy(slots_[slot].block + (at - slots_[slot].base), bytes.data(), bytes.size());
      mem_end_ = end;
      return at;
    }
    spilling_ = true;
    std::string pattern = TempFolder() + "/orvek-rows-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ >= 0) unlink(pattern.c_str());
    file_base_ = mem_end_;
  }
  uint64_t at = file_base_;
  // file_base_ counts every byte of the file, written or buffered.
  wbuf_ += bytes;
  file_base_ += bytes.size();
  if (wbuf_.size() >= kWriteBuffer && fd_ >= 0) {
    off_t end = static_cast<off_t>(file_base_ - wbuf_.size() - mem_end_);
    if (pwrite(fd_, wbuf_.data(), wbuf_.size(), end) == static_cast<ssize_t>(wbuf_.size())) wbuf_.clear();
  }
  return at;
}

bool SpillStore::View(uint64_t offset, size_t len, std::string& scratch, std::string_view& out) {
  ORVEK_INVARIANT(offset + len <= (spilling_ ? file_base_ : mem_end_),
                  "a spill store reads back only bytes appended to it");
  if (offset + len <= mem_end_) {
    if (len == 0) {
      out = std::string_view();
      return true;
    }
    const Slot& s = slots_[offset / kChunk];
    out = std::string_view(s.block + (offset - s.base), len);
    return true;
  }
  uint64_t buffered_from = file_base_ - wbuf_.size();
  if (offset >= buffered_from) {
    out = std::string_view(wbuf_).substr(offset - buffered_from, len);
    return true;
  }
  if (!Read(offset, len, scratch)) return false;
  out = scratch;
  return true;
}

bool SpillStore::Read(uint64_t offset, size_t len, std::string& out) {
  ORVEK_INVARIANT(offset + len <= (spilling_ ? file_base_ : mem_end_),
                  "a spill store reads back only bytes appended to it");
  if (offset + len <= mem_end_) {
    if (len == 0) {
      out.clear();
      return true;
    }
    const Slot& s = slots_[offset / kChunk];
    out.assign(s.block + (offset - s.base), len);
    return true;
  }
  uint64_t buffered_from = file_base_ - wbuf_.size();
  if (offset >= buffered_from) {
    out.assign(wbuf_, offset - buffered_from, len);
    return true;
  }
  if (fd_ < 0) return false;
  out.resize(len);
  return pread(fd_, out.data(), len, static_cast<off_t>(offset - mem_end_)) == static_cast<ssize_t>(len);
}

constexpr size_t kIndexBuffer = 8192;

RowIndex::~RowIndex() {
  if (fd_ >= 0) close(fd_);
}

void RowIndex::PushAnew(const RowRef& r) {
  if (count_ < kIndexInMemory) {
    if (in_memory_ % kIndexChunk == 0) mem_.push_back(TakeChunk());
    *Entry(in_memory_) = r;
    ++in_memory_;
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

RowRef RowIndex::GetFromFile(size_t i) {
  if (!wbuf_.empty() && i >= wbuf_first_) return wbuf_[i - wbuf_first_];
  RowRef r{};
  if (fd_ >= 0) pread(fd_, &r, sizeof r, static_cast<off_t>((i - kIndexInMemory) * sizeof(RowRef)));
  return r;
}

void RowIndex::Set(size_t i, const RowRef& r) {
  if (i < in_memory_) {
    *Entry(i) = r;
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
  // The batch: WHERE k IN (?, ...), or (k1, k2) IN ((?, ?), ...) for a key of several.
  std::string klistBare = klist.substr(2);
  auto batchOf = [&](size_t size) {
    std::string in;
    int n = 0;
    for (size_t b = 0; b < size; ++b) {
      in += b ? ", " : "";
      if (keys.size() > 1) in += "(";
      for (size_t i = 0; i < keys.size(); ++i) in += (i ? ", " : "") + Param(g->server_type, ++n);
      if (keys.size() > 1) in += ")";
    }
    return "SELECT " + list + klist + " FROM " + from + " WHERE " +
           (keys.size() > 1 ? "(" + klistBare + ")" : klistBare) + " IN (" + in + ")";
  };
  rs.batch_sql = batchOf(kRereadBatch);
  // A server takes at most 65,535 parameters a statement.
  if (g->server_type == kServerPostgres && keys.size() * kRereadPage <= 65535) rs.page_sql = batchOf(kRereadPage);
  rs.keyed = true;
  if (g->server_type == kServerPostgres)
    rs.lock_sql = "SELECT 1 FROM " + from + " WHERE " + kcond + " FOR UPDATE NOWAIT";
  else
    rs.lock_sql = "UPDATE " + sh.table + " SET rowid = rowid WHERE " + kcond;
  return true;
}

// Reads rows from the engine until the set holds n rows or the result ends. The last row
// read stays live in rs.row (see ResultSet) until the next step.
bool ReadRows(Cursor* c, size_t n, DbError& err) {
  ResultSet& rs = *c->rs;
  if (rs.rows.size() >= n || rs.at_end) return true;
  int ncols = rs.stmt->ColumnCount();
  RowValues& v = rs.row;
  v.Resize(ncols);
  while (rs.rows.size() < n && !rs.at_end) {
    rs.live_row = rs.fetched = SIZE_MAX;  // a step ends the values of the row before
    int rc = rs.stmt->Step(err);
    if (rc == 0) {
      rs.at_end = true;
      break;
    }
    if (rc < 0) {
      rs.at_end = true;
      return false;
    }
    rs.stmt->ReadRow(ncols, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data());
    size_t len = EncodeValues(ncols, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data(), rs.bytes);
    uint64_t at = rs.store.Append(std::string_view(rs.bytes.data(), len));
    rs.live_row = rs.rows.size();
    rs.live_offset = at;
    rs.rows.Push({at, static_cast<uint32_t>(len), c->group->write_gen, rs.read_stamp, DBFETCH_OK});
  }
  return true;
}

// Whether the connection the cursor's set read on is gone: the set's own told of the
// loss, the group's learns of it by being used.
bool SetsConnectionGone(Cursor* c) {
  Group* g = c->group;
  if (g->conn->Alive()) {
    DbError probe;
    g->conn->Exec("SELECT 1", probe);
  }
  return !g->conn->Alive() || (c->rs->on_reader && c->reader && !c->reader->Alive());
}

// A set without keys whose connection went away while it read: nothing keeps its rows'
// place, so its query runs again from the first row on a connection made anew — the
// group's, asking for the login where the server refuses the kept one, or only the
// cursor's reader where that alone went. The set is replaced (callers take c->rs again);
// false where no connection could be made (the user was told; the set keeps the rows it
// read, and the next statement of any window reconnects and runs it again).
bool ReadAgainAfterLoss(HWND window, Cursor* c) {
  Group* g = c->group;
  if (!g->conn->Alive()) {
    // The reconnect drops the set and marks its query to run again (run_again).
    if (!EnsureConnection(window, c)) return false;
  } else {
    c->run_again = c->compiled;
    DropStatement(c);
    g->lost.push_back(std::move(c->reader));
  }
  return RunQueryAgain(window, c) && c->rs;
}

// Rows read into the set until it holds n or the result ends. A set without keys that
// loses its connection on the way is read again on a new one where the caller has a
// window to ask in; a call without one (a change finishing the reads of its group) reports
// the loss. c->rs may be another set afterwards.
bool EnsureRows(HWND window, Cursor* c, size_t n) {
  DbError err;
  if (ReadRows(c, n, err)) return true;
  if (err.code == kErrConnectionLost && window && !c->rs->keyed && SetsConnectionGone(c)) {
    if (!ReadAgainAfterLoss(window, c)) return false;
    err = DbError{};
    if (ReadRows(c, n, err)) return true;
  }
  ReportEngineError(window, c, err, nullptr);
  return false;
}

int g_pass_depth = 0;
uint64_t g_pass_serial = 1;  // moves on when an outermost pass begins and when it ends

// The change counter of a file without WAL (header bytes 24-27, big-endian), kNoStamp
// when the file cannot be read or has gone over to WAL (its counter then stays put).
uint64_t FileChangeCounter(ResultSet& rs, Group* g) {
  ChangeCounterFile& f = rs.counter;
  if (!f.tried) {
    f.tried = true;
    if (!g->sqlite_path.empty()) f.fd = open(g->sqlite_path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  unsigned char h[28];
  if (f.fd < 0 || pread(f.fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) return kNoStamp;
  if (h[18] == 2 || h[19] == 2) return kNoStamp;
  return (uint64_t{h[24]} << 24) | (uint64_t{h[25]} << 16) | (uint64_t{h[26]} << 8) | h[27];
}

// The stamp a row read now gets: SQLite, the file's change counter, or with WAL the group
// connection's data version (each read once a pass); PostgreSQL, the pass. kNoStamp
// where a re-read cannot be skipped.
uint64_t CurrentStamp(Cursor* c, ResultSet& rs) {
  Group* g = c->group;
  if (g->server_type != kServerSqlite) return g_pass_depth > 0 ? g_pass_serial : kNoStamp;
  // While the query still reads on the reader of a file without WAL, its read lock keeps
  // every other connection from committing: the version is the one it began under.
  if (rs.on_reader && !rs.at_end && rs.read_stamp != kNoStamp && g->conn->ReadersBlockWriters())
    return rs.read_stamp;
  if (g_pass_depth > 0 && g->version_pass == g_pass_serial && g->version_writes == WritesOfAllGroups())
    return g->version;
  uint64_t v = kNoStamp;
  if (g->conn->ReadersBlockWriters()) {
    v = FileChangeCounter(rs, g);
  } else {
    DbError err;
    if (!rs.version) rs.version = g->conn->Prepare("PRAGMA data_version", err);
    if (rs.version && rs.version->Execute(err) && rs.version->Step(err) == 1)
      v = static_cast<uint64_t>(rs.version->Int(0));
    if (rs.version) rs.version->Reset();
  }
  if (g_pass_depth > 0) {
    g->version = v;
    g->version_pass = g_pass_serial;
    g->version_writes = WritesOfAllGroups();
  }
  return v;
}

bool SameValue(const DecodedValue& a, const DecodedValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ValueKind::Integer: return a.i == b.i;
    case ValueKind::Real: return a.d == b.d;
    case ValueKind::Text: return a.text == b.text;
    default: return true;
  }
}

// Binds values [from, from + count) of `vals` as parameters first.. of `st`.
void BindKeys(Statement& st, const std::vector<DecodedValue>& vals, int from, int count, int first) {
  static thread_local BindValue b;  // its text's memory stays
  for (int k = 0; k < count; ++k) {
    const DecodedValue& v = vals[from + k];
    b.kind = v.kind;
    b.i = v.i;
    b.d = v.d;
    b.text.assign(v.text);
    st.Bind(first + k, b);
  }
}

void BindKeys(Statement& st, const ResultSet& rs, const std::vector<DecodedValue>& vals, int first) {
  BindKeys(st, vals, rs.visible, rs.stmt->ColumnCount() - rs.visible, first);
}

// The key values of an encoded row (the values from `first` on) into `out`; false where
// the bytes are not such a row. The values before them are only stepped over.
bool DecodeKeys(std::string_view b, int first, std::vector<DecodedValue>& out) {
  out.clear();
  size_t i = 0;
  for (int at = 0; i < b.size(); ++at) {
    char tag = b[i++];
    size_t len = 0;
    if (tag == 1 || tag == 2) {
      len = 8;
    } else if (tag == 3) {
      uint32_t n;
      if (i + 4 > b.size()) return false;
      memcpy(&n, b.data() + i, 4);
      i += 4;
      len = n;
    } else if (tag != 0) {
      return false;
    }
    if (i + len > b.size()) return false;
    if (at >= first) {
      DecodedValue v{ValueKind::Null, 0, 0, {}};
      if (tag == 1) {
        v.kind = ValueKind::Integer;
        memcpy(&v.i, b.data() + i, 8);
      } else if (tag == 2) {
        v.kind = ValueKind::Real;
        memcpy(&v.d, b.data() + i, 8);
      } else if (tag == 3) {
        v.kind = ValueKind::Text;
        v.text = b.substr(i, len);
      }
      out.push_back(v);
    }
    i += len;
  }
  return true;
}

// Re-reads the n rows of the set listed in `rows` (n <= kRereadPage) by their keys with
// one statement (`st`: a batch statement when n > 1, of n slots or more), keeping what it finds, the status
// it means and the stamp. A pending status 2 stays until it is delivered; a row not found
// is status 3 until a re-read finds it again. Values other than those last read are the
// group's own change where it wrote since, unless `others` says that any are another
// user's. False with err when the rows could not be read.
bool RereadRows(Cursor* c, const size_t* rows, size_t n, uint64_t stamp, Statement& st, bool others,
                DbError& err) {
  ResultSet& rs = *c->rs;
  Group* g = c->group;
  ORVEK_INVARIANT(n >= 1 && n <= kRereadPage, "a re-read takes one to a page of keys");
  struct Item {
    RowRef ref;
    std::string bytes;
    std::vector<DecodedValue> keys;
    bool found = false;
  };
  // Kept from re-read to re-read: a warm re-read allocates nothing of its own.
  static thread_local std::vector<Item> items;
  if (items.size() < n) items.resize(n);
  int nkeys = rs.stmt->ColumnCount() - rs.visible;
  for (size_t i = 0; i < n; ++i) {
    Item& it = items[i];
    it.found = false;
    it.ref = rs.rows.Get(rows[i]);
    if (!rs.store.Read(it.ref.offset, it.ref.length, it.bytes) || !DecodeKeys(it.bytes, rs.visible, it.keys) ||
        it.keys.size() != static_cast<size_t>(nkeys)) {
      err.code = kErrEngine;
      err.message = "a row of the result set could not be read back";
      return false;
    }
  }
  // Every slot of the statement is bound: slots past n repeat the last key.
  size_t slots = nkeys > 0 ? std::max<size_t>(1, static_cast<size_t>(st.ParamCount() / nkeys)) : 1;
  for (size_t s = 0; s < slots; ++s)
    BindKeys(st, items[std::min(s, n - 1)].keys, 0, nkeys, static_cast<int>(s) * nkeys + 1);
  if (!st.Execute(err)) return false;
  int rc;
  size_t from = 0;  // the rows mostly come back in the order asked: the search starts past the last found
  while ((rc = st.Step(err)) == 1) {
    EncodeRow(st, st.ColumnCount(), rs.fresh);
    if (!DecodeKeys(rs.fresh, rs.visible, rs.fresh_vals) || rs.fresh_vals.size() != static_cast<size_t>(nkeys))
      continue;
    for (size_t j = 0; j < n; ++j) {
      size_t i = (from + j) % n;
      Item& it = items[i];
      if (it.found) continue;
      bool same = true;
      for (int k = 0; k < nkeys && same; ++k) same = SameValue(it.keys[k], rs.fresh_vals[k]);
      if (!same) continue;
      it.found = true;
      uint8_t pending = it.ref.status == DBFETCH_CHANGED ? DBFETCH_CHANGED : DBFETCH_OK;
      if (rs.fresh != it.bytes) {
        // Values never read before are no change to tell.
        if (it.ref.status != kKeysOnly && (others || it.ref.gen >= g->write_gen)) pending = DBFETCH_CHANGED;
        it.ref.offset = rs.store.Append(rs.fresh);
        it.ref.length = static_cast<uint32_t>(rs.fresh.size());
      }
      it.ref.status = pending;
      it.ref.gen = g->write_gen;
      from = i + 1;
      break;
    }
  }
  st.Reset();
  if (rc < 0) return false;
  for (size_t i = 0; i < n; ++i) {
    Item& it = items[i];
    if (!it.found) it.ref.status = DBFETCH_DELETED;
    it.ref.stamp = stamp;
    rs.rows.Set(rows[i], it.ref);
  }
  return true;
}

// The re-read statements on the group's connection as it is now (made again after it was
// lost); n becomes 1 where the batch cannot be made.
bool PrepareRereads(Cursor* c, size_t* n, DbError& err) {
  ResultSet& rs = *c->rs;
  if (!rs.reread) rs.reread = c->group->conn->Prepare(rs.reread_sql, err);
  if (!rs.reread) return false;
  if (*n > kRereadBatch && !rs.page) {
    if (!rs.page_sql.empty()) rs.page = c->group->conn->Prepare(rs.page_sql, err);
    if (!rs.page) *n = kRereadBatch;  // the batch still works
  }
  if (*n > 1 && !rs.batch) {
    rs.batch = c->group->conn->Prepare(rs.batch_sql, err);
    if (!rs.batch) *n = 1;  // the single re-read still works
  }
  return true;
}

// Re-reads rows [row, row + n) of the set (see RereadRows).
bool Reread(HWND window, Cursor* c, size_t row, size_t n, uint64_t stamp) {
  ResultSet& rs = *c->rs;
  DbError err;
  if (n > 1) {
    if (!EnsureRows(window, c, row + n)) return false;
    n = std::min(n, rs.rows.size() - row);
  }
  size_t rows[kRereadPage];
  auto read = [&] {
    for (size_t i = 0; i < n; ++i) rows[i] = row + i;
    if (!PrepareRereads(c, &n, err)) return false;
    Statement& st = n > kRereadBatch ? *rs.page : n > 1 ? *rs.batch : *rs.reread;
    return RereadRows(c, rows, n, stamp, st, false, err);
  };
  bool ok = read();
  // A server that went away since the set was read is found out here: the connection is
  // made again once (the set keeps its keys) and the rows are read by key on the new one.
  if (!ok && err.code == kErrConnectionLost && !c->group->conn->Alive()) {
    if (!EnsureConnection(window, c)) return false;
    err = DbError{};
    ok = c->rs.get() == &rs && read();
  }
  if (!ok) {
    ReportEngineError(window, c, err, nullptr);
    return false;
  }
  rs.next_row = row + n;
  return true;
}

// Takes `row` out of the rows held for a change: true when it was held (then its stored
// state is served as the hold's re-read found it). Holds end with the transaction.
bool TakeHeld(ResultSet& rs, Group* g, size_t row) {
  if (rs.held.empty()) return false;
  if (rs.held_txn != g->txn_serial) {
    rs.held.clear();
    return false;
  }
  auto it = std::find(rs.held.begin(), rs.held.end(), row);
  if (it == rs.held.end()) return false;
  rs.held.erase(it);
  return true;
}

}  // namespace

FetchPass::FetchPass() {
  if (g_pass_depth++ == 0) ++g_pass_serial;
}

FetchPass::~FetchPass() {
  ORVEK_INVARIANT(g_pass_depth > 0, "fetch passes end as often as they begin");
  if (--g_pass_depth == 0) ++g_pass_serial;
}

void KeepKeyedRows(Cursor* c) {
  ResultSet& rs = *c->rs;
  ORVEK_INVARIANT(rs.keyed, "only a keyed result set outlives its connection");
  rs.reread.reset();
  rs.batch.reset();
  rs.page.reset();
  rs.version.reset();
  rs.hold.reset();
  rs.held.clear();
  rs.at_end = true;  // the query read no further on the lost connection
  rs.live_row = rs.fetched = SIZE_MAX;
  std::unique_ptr<ResultSet> kept = std::move(c->rs);
  DropStatement(c);
  c->rs = std::move(kept);
}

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
  if (g->server_type == kServerSqlite) rs->query_sql = sql;
  // Sampled before the query reads anything: a change after it shows as a newer version.
  if (rs->keyed && g->server_type == kServerSqlite) rs->read_stamp = CurrentStamp(c, *rs);
  rs->read_gen = g->write_gen;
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

// A plain cursor's query running on its reader holds the file's shared lock until it
// has read its last row: its rows still to come are taken into a result set, which its
// fetches then read in order as before.
void BufferPlainRead(Cursor* c) {
  for (EngineStmt& es : c->stmts) {
    if (!es.on_reader || !es.reader_stmt) continue;
    auto rs = std::make_unique<ResultSet>();
    rs->visible = es.reader_stmt->ColumnCount();
    rs->stmt = std::move(es.reader_stmt);
    rs->on_reader = true;
    es.on_reader = false;
    c->rs = std::move(rs);
    return;
  }
}

namespace {

// Reads a keyed set to its end keeping only each row's keys: the group is about to write,
// so every row will be read again by its key before it is given (see kKeysOnly).
bool DrainKeys(Cursor* c, DbError& err) {
  ResultSet& rs = *c->rs;
  Statement& st = *rs.stmt;
  int ncols = st.ColumnCount();
  RowValues& v = rs.row;
  v.Resize(ncols);
  for (int i = 0; i < rs.visible; ++i) v.kinds[i] = ValueKind::Null;
  rs.live_row = rs.fetched = SIZE_MAX;  // the values of the row read last go with the next step
  for (;;) {
    int rc = st.Step(err);
    if (rc <= 0) {
      rs.at_end = true;
      return rc == 0;
    }
    for (int i = rs.visible; i < ncols; ++i) {
      v.kinds[i] = st.Kind(i);
      if (v.kinds[i] == ValueKind::Integer) v.ints[i] = st.Int(i);
      else if (v.kinds[i] == ValueKind::Real) v.reals[i] = st.Real(i);
      else if (v.kinds[i] == ValueKind::Text) v.texts[i] = st.Text(i);
    }
    size_t len = EncodeValues(ncols, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data(), rs.bytes);
    rs.rows.Push({rs.store.Append(std::string_view(rs.bytes.data(), len)), static_cast<uint32_t>(len),
                  c->group->write_gen, kNoStamp, kKeysOnly});
  }
}

}  // namespace

bool FinishGroupReads(Group* g, DbError& err) {
  for (Cursor* c : g->cursors) {
    // A reader's statement blocks the commit too where the file has no WAL.
    if (!c->rs && c->executing_query && g->conn->ReadersBlockWriters()) BufferPlainRead(c);
    if (!c->rs || (c->rs->on_reader && !g->conn->ReadersBlockWriters()) || c->rs->at_end) continue;
    if (c->rs->keyed) {
      if (!DrainKeys(c, err)) return false;
      c->rs->stmt->Reset();
      continue;
    }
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
  if (!RunQueryAgain(window, c)) return false;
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
  if (!RunQueryAgain(window, c)) return false;
  ResultSet* rs = c->rs.get();
  if (!rs || rs->position < 0) {
    ReportError(window, c, kErrNotInResultSet, "the cursor is not positioned on a row", -1);
    return false;
  }
  size_t row = static_cast<size_t>(rs->position);
  RowRef ref = rs->rows.Get(row);
  rs->fetched = SIZE_MAX;
  if (rs->keyed) {
    Group* g = c->group;
    DbError err;
    bool reread = false;  // the entry changed since read above
    bool inOrder = row == rs->ahead_next;
    rs->ahead_next = row + 1;
    if (c->lock_fetch) {
      reread = true;
      // Locking the row: under the cursor's own transaction, so that its commit ends it;
      // the re-read then runs on the group's own connection.
      bool ok = rs->store.Read(ref.offset, ref.length, rs->bytes) && DecodeRow(rs->bytes, rs->vals);
      if (!ok) {
        ReportError(window, c, kErrEngine, "a row of the result set could not be read back", -1);
        return false;
      }
      ok = BeginChange(c, err);
      if (ok) {
        auto lock = g->conn->Prepare(rs->lock_sql, err);
        ok = lock != nullptr;
        if (ok) BindKeys(*lock, *rs, rs->vals, 1);
        ok = ok && lock->Execute(err);
        if (ok && lock->IsQuery())
          while (lock->Step(err) == 1) {
          }
      }
      if (!ok) {
        ReportEngineError(window, c, err, nullptr);
        return false;
      }
      if (!Reread(window, c, row, 1, kNoStamp)) return false;
    } else if (!TakeHeld(*rs, g, row)) {
      uint64_t stamp = CurrentStamp(c, *rs);
      // A server's round trip is what a larger page saves.
      size_t most = g->server_type == kServerPostgres ? kRereadPage : kRereadBatch;
      if (stamp == kNoStamp && g->server_type == kServerPostgres) {
        // Outside a pass: the row of the page read ahead is served to the fetch that
        // comes to it in order; a fetch in order past the page reads the next page.
        auto now = std::chrono::steady_clock::now();
        if (inOrder && rs->ahead_stamp != kNoStamp && ref.stamp == rs->ahead_stamp && ref.gen == g->write_gen &&
            now - rs->ahead_read < kAheadFor) {
          stamp = rs->ahead_stamp;
        } else if (inOrder || row == rs->next_row) {
          stamp = rs->ahead_stamp = ++g_pass_serial;  // unique: passes move the serial on as they begin
          rs->ahead_read = now;
        } else {
          rs->ahead_stamp = kNoStamp;
        }
      }
      if (stamp == kNoStamp || ref.stamp != stamp || ref.gen != g->write_gen) {
        // Read ahead only where the rows' stamps can stay current.
        size_t n = 1;
        if (stamp != kNoStamp && row == rs->next_row) n = std::min(rs->batch_size * 2, most);
        rs->batch_size = n;
        if (!Reread(window, c, row, n, stamp)) return false;
        reread = true;
      }
    }
    if (reread) ref = rs->rows.Get(row);
    *status = ref.status;
    if (ref.status == DBFETCH_CHANGED) {  // told once
      RowRef told = ref;
      told.status = DBFETCH_OK;
      rs->rows.Set(row, told);
    }
  }
  int n = rs->visible;
  RowValues& v = rs->row;
  // The row the query read last still holds its values unless a re-read stored others.
  if (row != rs->live_row || ref.offset != rs->live_offset) {
    std::string_view bytes;
    rs->live_row = SIZE_MAX;  // its values go now
    v.Resize(rs->stmt->ColumnCount());
    if (!rs->store.View(ref.offset, ref.length, rs->bytes, bytes) || !DecodeValues(bytes, n, v)) {
      ReportError(window, c, kErrEngine, "a row of the result set could not be read back", -1);
      return false;
    }
  }
  StoreOutputs(c, n, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data());
  rs->fetched = row;
  return true;
}

bool BindFetchedInteger(DBCURSOR fetch, int column, DBCURSOR statement, int number) {
  Cursor* f = FindCursor(fetch);
  Cursor* s = FindCursor(statement);
  if (!f || !s || !f->rs || number < 1 || number > s->bind_count) return false;
  const ResultSet& rs = *f->rs;
  if (rs.fetched == SIZE_MAX || column < 0 || column >= rs.visible ||
      static_cast<size_t>(column) >= rs.row.kinds.size() || rs.row.kinds[column] != ValueKind::Integer)
    return false;
  BindValue& b = s->binds[number];
  b.kind = ValueKind::Integer;
  b.i = rs.row.ints[column];
  b.d = 0;
  b.text.clear();
  return true;
}

uint64_t ChangeMark(DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  return c ? c->group->write_gen : 0;
}

bool HoldRowsForChange(DBCURSOR cursor, const LONG* rows, int count, uint64_t mark) {
  Cursor* c = FindCursor(cursor);
  if (!c || !c->rs || !c->rs->keyed || !rows || count < 2) return false;
  ResultSet& rs = *c->rs;
  Group* g = c->group;
  // Only while no other user can change the rows until the caller's commit: on SQLite
  // once the group holds the file's write lock, on PostgreSQL with the rows locked.
  if (!g->wrote || !g->conn->InTransaction() || !g->conn->Alive()) return false;
  size_t list[kRereadBatch], unread[kRereadBatch];
  size_t n = 0, k = 0;
  for (int i = 0; i < count && n < kRereadBatch; ++i)
    if (rows[i] >= 0 && static_cast<size_t>(rows[i]) < rs.rows.size()) list[n++] = static_cast<size_t>(rows[i]);
  if (n < 2) return false;
  // SQLite: the write lock is held, so no other connection has committed since the
  // caller's first change, and the stamp now is the one of that moment. A row read under
  // it, by a query begun after the group's last write before the caller's changes (a
  // query's snapshot, and a statement on the group's own connection, may miss later ones),
  // is as the database holds it but for the caller's own changes, which are to other rows.
  uint64_t now = kNoStamp;
  if (g->server_type == kServerSqlite && rs.read_gen == mark)
    now = CurrentStamp(c, rs);
  for (size_t i = 0; i < n; ++i) {
    RowRef ref = rs.rows.Get(list[i]);
    bool current = now != kNoStamp && ref.stamp == now && ref.gen == mark && ref.status != kKeysOnly;
    if (!current) unread[k++] = list[i];
  }
  DbError err;
  // (A failed statement on PostgreSQL is rolled back to its own savepoint by the engine:
  // the transaction goes on.)
  if (k && !rs.hold)
    rs.hold = g->conn->Prepare(rs.batch_sql + (g->server_type == kServerPostgres ? " FOR UPDATE" : ""), err);
  // The caller's own writes since it was given the rows changed other rows: any
  // difference is another user's.
  bool ok = !k || (rs.hold && RereadRows(c, unread, k, kNoStamp, *rs.hold, true, err));
  if (!ok) {
    rs.hold.reset();  // prepared again next time, on whatever connection there is then
    rs.held.clear();
    return false;
  }
  rs.held.assign(list, list + n);
  rs.held_txn = g->txn_serial;
  return true;
}

namespace {

// Rows a count reads into the set before it asks the engine: a table shows no more.
constexpr size_t kCountReadAhead = 32768;

// SQLite counts the rest of a query without the set reading it: the query counted by the
// engine on the set's own connection while the set's statement still reads, so in the
// same read transaction and over the same rows. False where the engine cannot count the
// text (the set is then read to its end).
bool CountByEngine(Cursor* c, long* rows) {
  ResultSet& rs = *c->rs;
  Connection* conn = rs.on_reader ? c->reader.get() : c->group->conn.get();
  std::string text = rs.query_sql;
  while (!text.empty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back())))) text.pop_back();
  if (!conn || text.empty() || rs.at_end || rs.rows.size() == 0) return false;
  DbError err;
  // On lines of their own: a comment that ends the query ends there.
  std::unique_ptr<Statement> st = conn->Prepare("SELECT count(*) FROM (\n" + text + "\n)", err);
  if (!st) return false;
  for (int n = 1; n <= c->bind_count && n <= st->ParamCount(); ++n) st->Bind(n, c->binds[n]);
  if (!st->Execute(err) || st->Step(err) != 1 || st->Kind(0) != ValueKind::Integer) return false;
  int64_t n = st->Int(0);
  if (n < static_cast<int64_t>(rs.rows.size())) return false;
  *rows = static_cast<long>(n);
  return true;
}

}  // namespace

bool ResultSetCount(HWND window, Cursor* c, long* rows) {
  if (!RunQueryAgain(window, c)) return false;
  if (!c->rs) {
    ReportError(window, c, kErrNotInResultSet, "the cursor has no result set", -1);
    return false;
  }
  // A set that ends within the rows read ahead is counted by reading, as a table reads it
  // anyway, and leaves no statement reading; a larger one is counted by the engine.
  if (!c->rs->query_sql.empty()) {
    if (!EnsureRows(window, c, kCountReadAhead)) return false;
    if (CountByEngine(c, rows)) return true;
  }
  if (!EnsureRows(window, c, SIZE_MAX)) return false;
  *rows = static_cast<long>(c->rs->rows.size());
  return true;
}

bool ResultSetAnyRows(Cursor* c) {
  return c->rs && EnsureRows(nullptr, c, 1) && !c->rs->rows.empty();
}

}  // namespace appkrn::db
