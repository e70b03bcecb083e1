// The cursors behind the DBCN*/DBS*/DBTL* calls, and the physical connections they use.
//
// Connection model: every cursor connected to the same database as the same user
// shares one physical connection (a Group), and each cursor keeps its own statement,
// binds, outputs and result set. Transactions stay per cursor as far as the engines
// allow: a cursor's first change opens the group's transaction (if needed) and, when
// another cursor's changes are pending, sets a savepoint named after the cursor (the
// first cursor's rollback is the transaction's); DBSCOMMIT of a cursor with changes commits the
// transaction, DBSROLLBACK rolls back to the cursor's savepoint (the changes of
// cursors that wrote after it go too), and a cursor without changes of its own neither
// commits nor rolls back the others' work. Two cursors of one document therefore never
// wait for each other's locks, which in a single thread would never end; another user
// (another process or login) is a separate connection, and its locks end in a lock
// error after a short wait instead of a hang.
//
// On SQLite a statement still reading keeps its connection's snapshot: a change on that
// connection after other users committed would fail, and other queries on it would not
// see those commits. A cursor's queries therefore read on the cursor's own second
// connection of the file (its reader) when the group has no changes pending (then
// there is nothing of its own they would miss); result sets re-read rows on the group's
// connection; before the group changes data, result sets still reading on the group's
// connection (begun while changes were pending) are read to their end. On PostgreSQL
// the reader reads its queries in batches through cursors of one read transaction,
// ended with the last of them, instead of held server cursors.
//
// A lost PostgreSQL connection is made again by the next Compile of any of its cursors,
// by the next fetch of a keyed result set's row, or by a result set without keys that
// meets the loss reading on (EnsureConnection), with the group's login: every cursor's
// statement and reader go with the old connection, and so does the open transaction; a
// keyed result set keeps the keys of the rows it read, which are read again by key on the
// new connection (KeepKeyedRows; the rows it had not read are gone); a result set without
// keys is read again from its first row by its query with the values it was bound with,
// run again on the set's next use (RunQueryAgain) — at once where it met the loss itself.
// A server that refuses the kept password (changed meanwhile) gets the login dialog,
// until the user gives one it takes or cancels; the password typed replaces the kept one. The user is told once:
// where no change was pending, by a notice (none if the loss itself was reported), else
// by the failing statement's error, so that no statement runs on as if the lost changes
// were there.
//
// Result-set mode: rows read from the engine are appended to a spill store (memory,
// then a temporary file), and so is the index of where each row lies; positioning reads
// rows from there, so memory stays bounded whatever the size of the result. A SELECT of a single table also carries the
// table's row id (SQLite) or primary key (PostgreSQL) as hidden columns; fetching such
// a row reads it again by its key: no row gives status 3 (deleted by another user),
// other values than last delivered give status 2 (changed by another user). Rows the
// group itself changed since are taken without a status. The re-read is skipped while
// nothing could have changed the row: each row carries the stamp under which it was
// last read (SQLite: the group connection's data version, sampled before the read; in a
// FetchPass on PostgreSQL: the pass), and a row whose stamp and group write generation
// are still current is served as stored, with the status its last re-read found. A
// re-read takes a page of keys at once when fetches run on in order. Outside a pass on
// PostgreSQL, fetches that run on in order (each the row after the one before) read the
// rows ahead a page of keys at a time as well, under a stamp of the page: a row of it is
// served as the page read it to the fetch in order that comes to it within a second of
// the read, and read again by any other fetch (one that repeats a row, goes back or skips
// ends the page). Rows about to be changed are re-read a page at a time under the group's
// write lock and then served once as read (HoldRowsForChange, held rows); on SQLite a row
// whose stamp is the one under that lock, read by a query begun after the group's last
// write before the pass, is held without reading it again. A set read to its end before a change on a file without WAL
// keeps only the keys of the rows still to come (kKeysOnly).
//
// Invariants (ORVEK_INVARIANT): every cursor of a group points back at it; the group's
// dirty cursors are its own, each listed once, and a group that just took a change is
// in a transaction; a spill store reads back only bytes appended to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/db/chunk_pool.h"
#include "platform/appkrn/db/engine.h"
#include "platform/appkrn/db/sql_text.h"

namespace appkrn::db {

struct Cursor;

constexpr uint64_t kNoStamp = UINT64_MAX;  // a row stamp that is never current
// A RowRef status: only the row's keys are stored (the set was read to its end before a
// change); its values, and no status, come with its first re-read.
constexpr uint8_t kKeysOnly = 0xFF;

struct Group {
  ~Group();  // wipes the password it kept
  std::string key;  // DATABASE\nUSER
  std::string database, user;
  int server_type = 0;
  bool local = true;
  std::string owner;  // SQLite: the creator of the main schema
  std::unique_ptr<Connection> conn;
  std::vector<Cursor*> dirty;   // cursors with changes in the open transaction, in order
  std::vector<Cursor*> cursors;
  uint64_t write_gen = 0;       // counts the group's own changing statements
  bool wrote = false;           // the open transaction holds a change (SQLite: the write lock)
  uint64_t txn_serial = 0;      // moves on whenever the group's transaction ends or rolls back
  bool dba = false;
  bool strip_sysadm = false;  // PostgreSQL: the catalog views are temporary ones of each session
  int session_views = 0;      // counts the times those views were made again (labels)
  bool loss_told = false;     // the loss of the connection was shown in an error box
  // The open row savepoint (SetRowSavepoint): the number of dirty cursors when it was
  // set, SIZE_MAX while there is none; and whether the transaction held a change then.
  size_t row_savepoint = SIZE_MAX;
  bool row_savepoint_wrote = false;
  // PostgreSQL: the columns the server fills of each table asked about (IsServerFilled),
  // by "SCHEMA.TABLE", upper case; dropped whenever the group changes its schema.
  std::vector<std::pair<std::string, std::vector<std::string>>> server_filled;
  std::string sqlite_path;                 // SQLite: the main file
  // PostgreSQL: how to open the cursors' readers (the password only in memory).
  std::string pg_where, pg_user, pg_password;
  std::unique_ptr<Connection> reader;      // SQLite: a second connection for result sets
  // PostgreSQL: connections lost and made again, closed; kept while statements of the
  // result sets that outlived them may refer to them (until the group ends).
  std::vector<std::unique_ptr<Connection>> lost;
  // SQLite: the data version read in the current fetch pass (see FetchPass).
  uint64_t version = kNoStamp;
  uint64_t version_pass = 0;
  uint64_t version_writes = 0;  // WritesOfAllGroups() when it was read
};

// Counts the changing statements of all groups: a data version kept for a fetch pass
// holds only while it stays.
inline uint64_t& WritesOfAllGroups() {
  static uint64_t n = 0;
  return n;
}

// Overwrites a password's bytes before the text is freed.
void WipeSecret(std::string& secret);

// A spill store: bytes appended, read back by offset.
// Memory part: fixed-size chunks that are never moved or grown, so that growing copies
// nothing; an append never straddles two chunks (the tail of a chunk too short for it is
// skipped, and an append longer than a chunk gets a block of its own covering as many
// chunk slots). An offset thus maps to its memory by offset / kChunk. Once the memory part
// would pass the cap, every later append goes to the file; offsets stay one sequence.
// Chunks come from the ChunkPool and go back to it with the store.
class SpillStore {
 public:
  static constexpr size_t kChunk = ChunkPool::kChunk;
  ~SpillStore();
  uint64_t Append(std::string_view bytes) {
    // Inline while the bytes fit in the chunk in use, as most rows do; that chunk lies
    // below the cap, which is a multiple of kChunk.
    uint64_t used = mem_end_ % kChunk;
    if (spilling_ || !used || used + bytes.size() > kChunk || bytes.empty()) return AppendAnew(bytes);
    const Slot& s = slots_[mem_end_ / kChunk];
    memcpy(s.block + (mem_end_ - s.base), bytes.data(), bytes.size());
    uint64_t at = mem_end_;
    mem_end_ += bytes.size();
    return at;
  }
  bool Read(uint64_t offset, size_t len, std::string& out);
  // The bytes in place where they are still in memory (valid until the next Append),
  // else read into scratch.
  bool View(uint64_t offset, size_t len, std::string& scratch, std::string_view& out);
  // Bytes of the offset range held in memory (chunk tails skipped included).
  uint64_t MemoryBytes() const { return mem_end_; }
  bool Spilling() const { return spilling_; }

 private:
  struct Slot {
    char* block;
    uint64_t base;  // the offset of block[0]
  };
  // An append that starts a chunk or a block, or goes to the file.
  uint64_t AppendAnew(std::string_view bytes);
  std::vector<PooledChunk> chunks_;
  std::vector<std::unique_ptr<char[]>> large_;  // appends longer than a chunk
  std::vector<Slot> slots_;  // one a kChunk of the memory part's offsets
  uint64_t mem_end_ = 0;     // the memory part's offsets are [0, mem_end_)
  int fd_ = -1;              // the rest goes to an unlinked temporary file
  uint64_t file_base_ = 0;
  bool spilling_ = false;
  std::string wbuf_;
};

// Where each row of a result set lies in its spill store. The first rows' entries stay
// in memory, the rest go to a temporary file, so that a result of millions of rows
// holds no per-row memory.
#pragma pack(push, 1)
struct RowRef {
  uint64_t offset;
  uint32_t length;
  uint64_t gen;  // the group's write generation when the row was last read
  uint64_t stamp;  // what was current when it was last read (kNoStamp: never valid)
  uint8_t status;  // DBFETCH_ status that re-read found, not yet delivered (or sticky 3)
};
#pragma pack(pop)

struct DecodedValue {
  ValueKind kind;
  int64_t i;
  double d;
  std::string_view text;
};

class RowIndex {
 public:
  ~RowIndex();
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void Push(const RowRef& r) {  // inline within a chunk in use, as most pushes are
    if (in_memory_ % kIndexChunk == 0 || count_ >= kIndexInMemory) return PushAnew(r);
    *Entry(in_memory_++) = r;
    ++count_;
  }
  RowRef Get(size_t i) { return i < in_memory_ ? *Entry(i) : GetFromFile(i); }
  void Set(size_t i, const RowRef& r);

 private:
  // The first kIndexInMemory entries, in pool chunks of kIndexChunk that never move.
  static constexpr size_t kIndexInMemory = 65536;
  static constexpr size_t kIndexChunk = ChunkPool::kChunk / sizeof(RowRef);
  void PushAnew(const RowRef& r);   // starts a chunk, or goes to the file's buffer
  RowRef GetFromFile(size_t i);     // an entry past the memory part
  void Flush();
  RowRef* Entry(size_t i) const { return reinterpret_cast<RowRef*>(mem_[i / kIndexChunk].get()) + i % kIndexChunk; }
  std::vector<PooledChunk> mem_;
  size_t in_memory_ = 0;
  int fd_ = -1;
  size_t count_ = 0;
  std::vector<RowRef> wbuf_;  // entries from wbuf_first_ on, not yet written
  size_t wbuf_first_ = 0;
};

// SQLite without WAL: the database file opened to read the change counter of its header,
// which every commit moves (read without a lock: a commit in flight shows on the next read).
struct ChangeCounterFile {
  ~ChangeCounterFile();
  int fd = -1;
  bool tried = false;
};

// The values of one row as read, kept with the cursor so that a fetch allocates nothing.
struct RowValues {
  std::vector<ValueKind> kinds;
  std::vector<int64_t> ints;
  std::vector<double> reals;
  std::vector<std::string_view> texts;
  void Resize(int n) {
    if (kinds.size() == static_cast<size_t>(n)) return;
    kinds.resize(n);
    ints.resize(n);
    reals.resize(n);
    texts.resize(n);
  }
};

struct ResultSet {
  std::unique_ptr<Statement> stmt;
  int visible = 0;              // columns the caller sees; the key columns follow
  bool keyed = false;
  std::unique_ptr<Statement> reread;   // by key
  std::unique_ptr<Statement> batch;    // by kRereadBatch keys at once, made when first needed
  std::unique_ptr<Statement> page;     // PostgreSQL: by kRereadPage keys, for pages read ahead
  std::unique_ptr<Statement> version;  // SQLite with WAL: PRAGMA data_version on the group's connection
  std::unique_ptr<Statement> hold;     // the batch re-read of HoldRowsForChange (PostgreSQL: FOR UPDATE)
  // Rows HoldRowsForChange read for a change, each served once as read (see there),
  // while the transaction of held_txn lasts.
  std::vector<size_t> held;
  uint64_t held_txn = 0;
  ChangeCounterFile counter;           // SQLite without WAL
  bool on_reader = false;               // SQLite: the query runs on the group's reader
  std::string reread_sql, lock_sql, batch_sql, page_sql;
  std::string query_sql;                // SQLite: the query as it was given, for a count by the engine
  uint64_t read_stamp = kNoStamp;       // the stamp of rows read from the query
  uint64_t read_gen = 0;                // the group's write generation when the query began
  size_t next_row = 0;                  // the row after the last re-read batch
  size_t batch_size = 1;                // grows while fetches run on in order
  // PostgreSQL outside a fetch pass: the stamp of the page last read ahead for fetches in
  // order (kNoStamp: none), and the row such a fetch comes to next. A row of that page
  // is served as the page read it only to the fetch that comes to it in order, within a
  // second of the read.
  uint64_t ahead_stamp = kNoStamp;
  size_t ahead_next = SIZE_MAX;
  std::chrono::steady_clock::time_point ahead_read;  // when that page was read
  // Scratch of a fetch, kept so that a fetch allocates nothing.
  std::string bytes, fresh;
  std::vector<DecodedValue> vals, fresh_vals;
  // The row last read from the query (live_row, stored at live_offset) keeps its values
  // in `row` as the engine gave them until the query steps again: fetching it needs no
  // read back from the store. Other rows are decoded into `row` from the store.
  RowValues row;
  size_t live_row = SIZE_MAX;
  size_t fetched = SIZE_MAX;  // the row whose values `row` holds as its last fetch gave them; SIZE_MAX none
  uint64_t live_offset = 0;
  SpillStore store;
  RowIndex rows;
  bool at_end = false;
  long position = -1;
};

// An output target of DBSSETSELECT.
struct OutBind {
  int type = 0;
  void* buffer = nullptr;
  int size = 0;
};

struct EngineStmt {
  MappedText text;
  std::unique_ptr<Statement> stmt;
  // SQLite: the query prepared on the group's reader, used while no changes are pending.
  std::unique_ptr<Statement> reader_stmt;
  bool on_reader = false;
};

struct Cursor {
  DBCURSOR handle = 0;
  Group* group = nullptr;
  // The cursor's own second connection, for its queries while the group has no changes
  // pending (declared first: it outlives the statements on it).
  std::unique_ptr<Connection> reader;
  int reader_views = 0;  // the group's session_views when the reader's views were made
  // Compiled statement.
  std::string text;  // as the caller sent it
  std::vector<EngineStmt> stmts;
  std::vector<TableRebuild> rebuilds;  // SQLite's MODIFY, run instead of stmts
  std::string views_aside;             // PostgreSQL's MODIFY: the table whose views are set aside
  int command = 0;
  int bind_count = 0;
  std::vector<BindValue> binds;  // [1..n]
  bool compiled = false;
  // Unique over all cursors: which compile the cursor's statement came from (0: none yet).
  uint64_t compile_stamp = 0;
  // Long value being written.
  int long_bind = 0;
  std::string long_data;
  // Long value being read: column (from 1) and read offset.
  int long_read_col = 0;
  size_t long_read_pos = 0;
  // Outputs.
  HTBLCOLARRAY columns = nullptr;
  std::vector<OutBind> outs;  // [0..] by column
  // Current row's values (long values are read from here): UTF-8, or the bytes of a
  // binary column's value (row_binary set), which are handed out unconverted.
  std::vector<std::string> row_text;
  std::vector<char> row_binary;
  RowValues values;  // the row on its way to the outputs
  bool has_row = false;
  // Result-set mode.
  bool scroll = false;
  std::unique_ptr<ResultSet> rs;
  // A result set without keys went with a lost connection: its query runs again on the
  // set's next use (RunQueryAgain), until the cursor compiles anew.
  bool run_again = false;
  bool lock_fetch = false;
  bool executing_query = false;
  // Rows the last execution of a change statement inserted, changed or deleted.
  int64_t rows_changed = 0;
  // Last error.
  int error = 0;
  int error_pos = -1;
  std::string error_msg;
};

Cursor* FindCursor(DBCURSOR c);
// Records an error on the cursor and shows it unless a filter or the toggle says no.
void ReportError(HWND window, Cursor* c, int code, const std::string& message, int position);
void ReportEngineError(HWND window, Cursor* c, const DbError& err, const MappedText* text);
inline void ClearError(Cursor* c) {  // inline: every call begins with it
  c->error = 0;
  c->error_pos = -1;
  c->error_msg.clear();
}

// The first line of the current row's long value of column (from 1), in the system's
// code page and at most limit characters: what a result table's cell shows of it (of a
// binary value, its bytes up to the first line end or NUL).
std::string LongValueStart(DBCURSOR cursor, int column, size_t limit);

// Changes columns of an SQLite table by rebuilding it (sqlite_rebuild.cpp); on failure
// nothing is changed.
bool RebuildTableWithChanges(Connection& conn, const TableRebuild& rb, DbError& err);
// Runs statements that alter columns of table (PostgreSQL) with the views on it set
// aside and created again; on failure nothing is changed, and failed is the index of the
// statement that failed (-1: setting the views aside or back failed).
bool AlterWithViewsAside(Connection& conn, const std::string& table, const std::vector<std::string>& statements,
                         DbError& err, int* failed);

// Drops the cursor's compiled statement and result set (statements.cpp).
void DropStatement(Cursor* c);
// After its connection was lost: the cursor's statement goes, its keyed result set stays
// with the rows read so far, each to be read again by key.
void KeepKeyedRows(Cursor* c);
// PostgreSQL: a new physical connection, with the same login, for a group whose
// connection was lost; the group's cursors compile again and its open transaction is
// gone (changes_lost: some cursor had changes in it). False (with err) when the server
// cannot be reached. A live connection is left as it is.
bool Reconnect(Group* g, DbError& err, bool* changes_lost);
// Makes the cursor's connection again where it was lost (asking for the login where the
// server refuses the kept password) and tells the user; false (the error reported on the
// cursor) where it cannot be made or uncommitted changes were lost with it.
bool EnsureConnection(HWND window, Cursor* c);
// The query of a result set that went with a lost connection (run_again), executed again
// on the new one with the binds it had, and the status line says so; true when there is
// nothing to run again.
bool RunQueryAgain(HWND window, Cursor* c);

// Transaction control for a cursor about to change data.
bool BeginChange(Cursor* c, DbError& err);
bool CommitCursor(Cursor* c, DbError& err);
bool RollbackCursor(Cursor* c, DbError& err);

// Column arrays.
struct ColArray {
  std::vector<TblColumn> cols;
  std::vector<std::vector<uint8_t>> buffers;
};
ColArray* FindColArray(HTBLCOLARRAY h);
HTBLCOLARRAY NewColArray(const Statement& st, int visible);

// Writes the current row's values of the first n engine columns into the column
// records' buffers; true when one of them is a long value's (whose text the caller keeps).
bool FillColumns(TblColumn* cols, int n, const ValueKind* kinds, const int64_t* ints, const double* reals,
                 const std::string_view* texts);
inline void FillColumnBuffer(TblColumn& c, ValueKind kind, int64_t i, double d, std::string_view text) {
  FillColumns(&c, 1, &kind, &i, &d, &text);
}
bool BindFromCaller(int type, const void* value, int length, BindValue& out, std::string& why);

// Row serialisation for result sets.
void EncodeRow(Statement& st, int ncols, std::string& out);
// Encodes a row's values into the first bytes of buf (grown where needed, never shrunk)
// and returns how many it took.
size_t EncodeValues(int ncols, const ValueKind* kinds, const int64_t* ints, const double* reals,
                    const std::string_view* texts, std::string& buf);
bool DecodeRow(std::string_view bytes, std::vector<DecodedValue>& out);
// The first n values of an encoded row into out (sized for them); false where the bytes
// are not such a row.
bool DecodeValues(std::string_view bytes, int n, RowValues& out);

// Catalog support (catalog.cpp).
// SQLite: a second connection of the group's file, with the catalog views.
std::unique_ptr<Connection> OpenSqliteReader(const std::string& file, DbError& err);
// The cursor's reader when a query may read there now (no changes pending), else null.
Connection* ReaderFor(Cursor* c);
// SQLite, before the group changes data: result sets still reading on the group's own
// connection are read to their end, so that it holds no old snapshot.
bool FinishGroupReads(Group* g, DbError& err);
bool PrepareCatalog(Group* g, DbError& err);
// PostgreSQL: the catalog views as temporary views of the connection's session (made
// again, with labels, once a LABEL statement made the labels table).
bool PreparePgSessionViews(Connection& c, DbError& err);
// Translates a CATALOG statement into SELECT text over the catalog views.
bool TranslateCatalog(std::string_view text, int server_type, MappedText& out, std::string& error, int& pos);

}  // namespace appkrn::db
