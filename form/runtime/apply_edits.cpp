// Applying a row cache's edits: deletes, then updates, then inserts, each pass with a DML
// statement of its own made for the pass, attached to the cache and destroyed after it,
// and one commit per pass. The rows a pass finds are the cache table's flagged rows in
// order; rows left unwritten keep their flags and, when the apply wrote anything, are
// copied to the cache's failed-rows table for the next run of the query.
//
// A row is written whole or not at all. A row of one statement (a delete, an insert, an
// update of ordinary cells or of one long column) is by itself: the database runs a
// statement whole or not at all. A row of several (an update's long columns and its main
// statement) runs its row check and its statements under a row savepoint on the pass
// cursor's connection, released when the row is written and rolled back to otherwise (a
// row the user passes over included). A pass whose commit the database refuses is rolled
// back whole: its rows get back the flags the pass took from them, its counter stays 0
// and the status line says so.
//
// Once the pass's first change holds the database's write lock, the rows still to be
// checked are read a page per statement under that lock (appkrn::db::HoldRowsForChange);
// before that each row check locks its row as it reads it.
//
// Invariant: while a pass runs exactly one pass statement is attached to the cache besides
// its own, and the held-rows list of the row checks is the pass's (cleared before the
// statement goes).
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_resource.h"
#include "form/runtime/form_queries.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/invariant.h"

namespace {

enum class PassKind { kDelete, kUpdate, kInsert };

struct PassSpec {
  const char* className;
  SQLEOWNERPROC owner;
  WORD flagsSet, flagsClear;
  UINT busyText, doneText;
};

const PassSpec& SpecOf(PassKind kind) {
  static const PassSpec specs[] = {
      {"DELETE", FrtDeleteOwnerProc, ROW_DELETED, 0, IDS_FRT_DELETING, IDS_FRT_DELETED},
      {"UPDATE", FrtUpdateOwnerProc, ROW_UPDATED, ROW_REJECTED | ROW_APPLIED | ROW_DELETED | ROW_INSERTED,
       IDS_FRT_UPDATING, IDS_FRT_UPDATED},
      {"INSERT", FrtInsertOwnerProc, ROW_INSERTED, ROW_REJECTED | ROW_APPLIED | ROW_DELETED, IDS_FRT_INSERTING,
       IDS_FRT_INSERTED},
  };
  return specs[static_cast<int>(kind)];
}

WORD& CounterOf(RowCache* c, PassKind kind) {
  return kind == PassKind::kDelete ? c->deletedCount : kind == PassKind::kUpdate ? c->updatedCount : c->insertedCount;
}

constexpr LONG kFirstNewRow = 0x8000;  // rows from here on are new, not in the database
constexpr size_t kHoldPage = 32;

// The rows a flag search finds, in order (as TBLM_FINDNEXTFLAGGED walks them from
// TBL_APPENDROW), with their flags.
std::vector<TblFlaggedRow> FindRows(HWND table, WORD flagsSet, WORD flagsClear) {
  std::vector<TblFlaggedRow> found(256);
  for (;;) {
    TblFlaggedRows search{flagsSet, flagsClear, static_cast<DWORD>(found.size()), found.data()};
    size_t n = static_cast<size_t>(SendMessage(table, TBLM_GETFLAGGEDROWS, 0, reinterpret_cast<LPARAM>(&search)));
    if (n <= found.size()) {
      found.resize(n);
      return found;
    }
    found.resize(n);
  }
}

LONG RowOf(const TblFlaggedRow& f) { return static_cast<WORD>(f.row); }

void SetFlags(HWND table, LONG row, WORD mask, bool on) {
  SendMessage(table, TBLM_SETROWFLAGS, mask, MAKELONG(static_cast<WORD>(row), on ? 1 : 0));
}

void RedrawHeader(HWND table, LONG row) {
  SendMessage(table, TBLM_REDRAWROWHEADERS, 0, MAKELONG(static_cast<WORD>(row), static_cast<WORD>(row)));
}

// The first table of the pass statement's source, for the status texts.
std::string TableOf(SqleStatement* pass) {
  auto* list = reinterpret_cast<LPCSTR>(SqleSend(pass, SQLEM_GETTABLES, 0, 0));
  return list ? list : "";
}

std::string Loaded(HINSTANCE instance, UINT id) {
  char text[512] = "";
  LoadString(instance, id, text, sizeof text);
  return text;
}

// One pass over the cache's rows: its statement, the rows' savepoints, its commit.
class Pass {
 public:
  Pass(RowCache* cache, PassKind kind) : cache_(cache), kind_(kind), spec_(SpecOf(kind)) {}
  ~Pass() {
    SqleSetHeldRows(nullptr, nullptr);
    if (statement_) {
      if (statement_->cacheId) SqleDetachCache(statement_);
      SqleDestroyStatement(statement_);
    }
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  BOOL Run();

 private:
  // What a row came to.
  enum class Row { kWritten, kPassedOver, kFailed, kStop };

  bool Create();
  Row DeleteRow(LONG row, WORD flags);
  Row UpdateRow(LONG row);
  Row InsertRow(LONG row);
  // The row check, under a row savepoint for a row of several statements: kWritten to go
  // on with the row.
  Row Check(LONG row, bool several);
  void EndSavepoint(bool keep);
  void HoldFrom(size_t index);
  bool Commit();
  void Status(UINT id, bool withCount);

  RowCache* cache_;
  PassKind kind_;
  const PassSpec& spec_;
  SqleStatement* main_ = nullptr;
  SqleStatement* statement_ = nullptr;
  HWND window_ = nullptr;
  DBCURSOR cursor_ = 0;  // the pass's statement cursor, which carries the row savepoints
  DBCURSOR source_ = 0;  // the main statement's result cursor
  uint64_t mark_ = 0;
  bool saved_ = false;  // a row savepoint is open for the row being written
  std::vector<TblFlaggedRow> rows_;
  std::vector<LONG> held_;
  size_t heldEnd_ = 0;
  // The rows written, with the flags the pass took from them (given back when the commit
  // is refused).
  std::vector<std::pair<LONG, WORD>> written_;
};

bool Pass::Create() {
  main_ = cache_->statement;
  if (!main_) return false;
  window_ = SqleCallWindow(main_);
  SqleStatementDesc d{main_->ownerWindow, SQLEF_SOURCEGIVEN, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(main_),
                      spec_.owner, main_->connection, spec_.className, main_->ownerObject};
  statement_ = SqleCreateStatement(&d);
  if (!statement_ || !SqleAttachCache(statement_, cache_->id)) return false;
  cursor_ = SqleOpenStatementCursor(statement_, 1);
  source_ = static_cast<DBCURSOR>(SqleSend(main_, SQLEM_GETCURSOR, 0, 0));
  mark_ = source_ ? appkrn::db::ChangeMark(source_) : 0;
  return cursor_ != 0;
}


void Pass::EndSavepoint(bool keep) {
  if (!saved_) return;
  saved_ = false;
  if (keep)
    appkrn::db::ReleaseRowSavepoint(window_, cursor_);
  else
    appkrn::db::RollbackToRowSavepoint(window_, cursor_);
}

// Before the row at `index` is checked: the page of rows from it, once the rows before it
// are done with and the pass holds the write lock (the kernel refuses before).
void Pass::HoldFrom(size_t index) {
  if (!source_ || index < heldEnd_ || rows_.size() - index < 2) return;
  LONG page[kHoldPage];
  int k = 0;
  size_t j = index;
  for (; j < rows_.size() && k < static_cast<int>(kHoldPage); ++j)
    if (RowOf(rows_[j]) < kFirstNewRow) page[k++] = RowOf(rows_[j]);
  if (!appkrn::db::HoldRowsForChange(source_, page, k, mark_)) return;
  held_.assign(page, page + k);
  heldEnd_ = j;
  SqleSetHeldRows(main_, &held_);
}

Pass::Row Pass::Check(LONG row, bool several) {
  ORVEK_INVARIANT(!saved_, "a row savepoint is ended before the next row");
  if (several && !(saved_ = appkrn::db::SetRowSavepoint(window_, cursor_))) return Row::kStop;
  LRESULT check = SqleRunSteps(statement_, SQLE_STEP_CHECKROW, row);
  if (check && LOWORD(check)) return Row::kWritten;
  EndSavepoint(false);
  return check ? Row::kPassedOver : Row::kStop;
}

Pass::Row Pass::DeleteRow(LONG row, WORD flags) {
  if (flags & ROW_INSERTED) return Row::kPassedOver;  // it never reached the database
  Row checked = Check(row, false);
  if (checked != Row::kWritten) return checked;
  if (!SqleRunSteps(statement_, SQLE_STEPS_DESCRIBE | SQLE_STEPS_BINDEXECUTE, row)) {
    EndSavepoint(false);
    return Row::kStop;
  }
  EndSavepoint(true);
  // Applied, so that the later passes pass over the row gone from the database (it may
  // still carry the changed mark of an edit before its deletion).
  SetFlags(cache_->table, row, ROW_DELETED, false);
  SetFlags(cache_->table, row, ROW_APPLIED, true);
  written_.push_back({row, ROW_DELETED});
  return Row::kWritten;
}

Pass::Row Pass::UpdateRow(LONG row) {
  SendMessage(cache_->table, TBLM_SETCURROW, 0, row);
  Row checked = Check(row, SqleUpdateRunsSeveral(statement_, row));
  if (checked != Row::kWritten) return checked;
  LRESULT done = SqleRunSteps(statement_, SQLE_STEPS_DESCRIBE | SQLE_STEPS_BINDEXECUTE, row);
  // Only a row without a main statement (every changed cell a long column) is written by
  // the forced bind: after a main statement that failed, its long columns must not be.
  if (!done && !SqleWriteText(statement_) && SqleSend(statement_, SQLEM_GETCOLUMNS, 0, 0))
    done = SqleSend(statement_, SQLEM_BIND, 1, row);
  if (!done) {
    EndSavepoint(false);
    return Row::kStop;
  }
  EndSavepoint(true);
  SetFlags(cache_->table, row, ROW_APPLIED, true);
  RedrawHeader(cache_->table, row);
  written_.push_back({row, 0});
  return Row::kWritten;
}

Pass::Row Pass::InsertRow(LONG row) {
  SendMessage(cache_->table, TBLM_SETCURROW, 0, row);
  WORD had = static_cast<WORD>((CacheTestRowFlags(cache_->id, row, ROW_UPDATED) ? ROW_UPDATED : 0) | ROW_INSERTED);
  // One statement: the row's long values are bound into it.
  if (SqleRunSteps(statement_, SQLE_STEPS_BINDEXECUTE, row)) {
    SetFlags(cache_->table, row, ROW_UPDATED | ROW_INSERTED, false);
    SetFlags(cache_->table, row, ROW_APPLIED, true);
    RedrawHeader(cache_->table, row);
    written_.push_back({row, had});
    return Row::kWritten;
  }
  SetFlags(cache_->table, row, ROW_ERROR, true);
  int answer = STRGWRITETEXT(window_, SqleClassInstance(main_), STRG_MESSAGEBOX, nullptr, IDS_FRT_DBWARNINGCAPTION,
                             IDS_FRT_INSERTFAILED, MB_YESNO | MB_ICONEXCLAMATION);
  return answer == IDYES ? Row::kFailed : Row::kStop;
}

// The pass's one commit; refused, the pass is undone and its rows flagged as before.
bool Pass::Commit() {
  if (SqleRun(statement_, SQLE_STEP_COMMIT)) return true;
  // The kernel rolls a refused commit back; a commit never tried leaves the pass open.
  DBSROLLBACK(window_, cursor_);
  for (auto [row, flags] : written_) {
    SetFlags(cache_->table, row, ROW_APPLIED, false);
    if (flags) SetFlags(cache_->table, row, flags, true);
    RedrawHeader(cache_->table, row);
  }
  written_.clear();
  return false;
}

void Pass::Status(UINT id, bool withCount) {
  HINSTANCE instance = SqleClassInstance(main_);
  std::string table = TableOf(statement_);
  std::string text = Loaded(instance, id);
  text.resize(text.size() + table.size() + 16);
  if (withCount) STRGMERGEINT(window_, text.data(), CounterOf(cache_, kind_), static_cast<int>(text.size()));
  STRGMERGETEXT(window_, text.data(), table.c_str(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  STRGWRITESTATUSANDCLEAR(window_, text.c_str(), 10000);
  // The form focuses its first field after an apply: its hint would wipe the counts at once.
  FomClsSuppressNextHint();
}

BOOL Pass::Run() {
  WORD& counter = CounterOf(cache_, kind_);
  counter = 0;
  if (!Create()) return FALSE;
  // An insert's text is built and compiled once for all its rows.
  if (kind_ == PassKind::kInsert && !SqleRun(statement_, SQLE_STEP_BUILDTEXT | SQLE_STEP_DESCRIBE)) return FALSE;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  STRGWRITETEXT(window_, SqleClassInstance(main_), STRG_STATUS, nullptr, 0, static_cast<WORD>(spec_.busyText), 0);
  rows_ = FindRows(cache_->table, spec_.flagsSet, spec_.flagsClear);
  BOOL through = TRUE;
  WORD count = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    LONG row = RowOf(rows_[i]);
    if (kind_ != PassKind::kInsert) HoldFrom(i);
    Row r = kind_ == PassKind::kDelete   ? DeleteRow(row, rows_[i].flags)
            : kind_ == PassKind::kUpdate ? UpdateRow(row)
                                         : InsertRow(row);
    if (r == Row::kWritten) ++count;
    if (r == Row::kStop) {
      through = FALSE;
      break;
    }
  }
  SqleSetHeldRows(nullptr, nullptr);
  // Nothing to commit: the pass's own transaction ends, and with it the locks its row
  // checks took (changes of others' cursors made before the pass stay theirs).
  if (!count) {
    DBSROLLBACK(window_, cursor_);
    // Nothing is being written any longer: the busy text goes (the boxes said why).
    STRGWRITETEXT(window_, nullptr, STRG_STATUS, "", 0, 0, 0);
  } else {
    if (Commit()) {
      counter = count;
      Status(spec_.doneText, true);
    } else {
      Status(IDS_FRT_PASSUNDONE, false);
      through = FALSE;
    }
  }
  SetCursor(previous);
  return through;
}

BOOL RunPass(WORD cacheId, PassKind kind) {
  RowCache* c = CacheFind(cacheId);
  if (!c || !c->table) return FALSE;
  Pass pass(c, kind);
  return pass.Run();
}

bool AnyRows(HWND table, WORD mask, WORD exclusion) { return TBLFLAGSEXIST(table, mask, exclusion) != FALSE; }

}  // namespace

BOOL CacheApplyDeletes(WORD cacheId) { return RunPass(cacheId, PassKind::kDelete); }
BOOL CacheApplyUpdates(WORD cacheId) { return RunPass(cacheId, PassKind::kUpdate); }
BOOL CacheApplyInserts(WORD cacheId) { return RunPass(cacheId, PassKind::kInsert); }

BOOL CacheHasPendingRows(WORD cacheId) {
  RowCache* c = CacheFind(cacheId);
  return c && c->table && AnyRows(c->table, ROW_UPDATED | ROW_INSERTED | ROW_DELETED, ROW_APPLIED);
}

LRESULT CacheApplyEdits(WORD cacheId) {
  RowCache* c = CacheFind(cacheId);
  if (!c || !c->table) return 1;
  c->insertedCount = c->updatedCount = c->deletedCount = 0;
  HWND table = c->table;
  if (!SendMessage(table, TBLM_ENDEDIT, 0, 0)) return 0;
  SendMessage(table, TBLM_ENDCELLEDIT, 2, 0);
  bool ran = false;
  BOOL goOn = TRUE;
  if (AnyRows(table, ROW_DELETED, 0)) {
    UNDOCLEARUNDO(table);
    ran = true;
    goOn = CacheApplyDeletes(cacheId);
  }
  if (goOn && AnyRows(table, ROW_UPDATED, ROW_APPLIED | ROW_DELETED | ROW_INSERTED)) {
    UNDOCLEARUNDO(table);
    ran = true;
    goOn = CacheApplyUpdates(cacheId);
  }
  if (goOn && AnyRows(table, ROW_INSERTED, ROW_APPLIED | ROW_DELETED)) {
    UNDOCLEARUNDO(table);
    ran = true;
    CacheApplyInserts(cacheId);
  }
  c = CacheFind(cacheId);  // the passes' boxes may have let anything run
  if (!c) return 0;
  if (!ran) return 1;
  if (!(c->insertedCount + c->updatedCount + c->deletedCount)) return 0;
  if (CacheHasPendingRows(cacheId) && CacheCreateFailedTable(cacheId)) {
    CacheSaveFailedRows(cacheId, ROW_INSERTED, ROW_APPLIED | ROW_DELETED);
    CacheSaveFailedRows(cacheId, ROW_UPDATED, ROW_APPLIED | ROW_DELETED | ROW_INSERTED);
  }
  return 1;
}
