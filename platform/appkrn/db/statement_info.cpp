// What DBAPI reads of a cursor's compiled statement (appkrn_db.h), so that DBAPI stays
// on the kernel's public side.
#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"

namespace appkrn::db {

// Given a cursor handle, answers what is compiled there: command type, bind count, compile stamp
// and the engine's plan as text. The asserts tie the public DBERR_ numbers to the internal kErr
// codes, so that the functions below can return internal codes unchanged; a number altered on one
// side alone stops the build.
static_assert(DBERR_SYNTAX == kErrSyntax && DBERR_PASTEND == kErrPastEnd && DBERR_NOTFOUND == kErrObjectNotFound &&
              DBERR_DUPLICATE == kErrDuplicateKey && DBERR_ROWCHANGED == kErrRowChanged &&
              DBERR_NOTNULL == kErrNotNull && DBERR_CONSTRAINT == kErrConstraint && DBERR_LOCKED == kErrLocked &&
              DBERR_LOCKTIMEOUT == kErrLockTimeout && DBERR_DEADLOCK == kErrDeadlock &&
              DBERR_CONNECTIONLOST == kErrConnectionLost && DBERR_CONNECT == kErrConnect &&
              DBERR_NOSTATEMENT == kErrNoStatement && DBERR_NOTINRESULTSET == kErrNotInResultSet &&
              DBERR_BADVALUE == kErrBadValue && DBERR_BADARGUMENT == kErrBadArgument && DBERR_NOLOGIN == kErrNoLogin);

namespace {

// Entries without an engine statement are passed over: those after the first stay unprepared until
// Execute reaches them, and a COMMIT or ROLLBACK has no entries, which gives null.
Statement* Compiled(Cursor* c) {
  for (EngineStmt& es : c->stmts)
    if (es.stmt) return es.stmt.get();
  return nullptr;
}

}  // namespace

int CompiledCommand(DBCURSOR cursor, int* command, int* bindCount) {
  Cursor* c = FindCursor(cursor);
  if (!c) return kErrBadArgument;
  if (!c->compiled) return kErrNoStatement;
  if (command) *command = c->command;
  if (bindCount) *bindCount = c->bind_count;
  return 0;
}

// Compile counts its stamps from 1, so 0 can stand for "nothing compiled".
uint64_t CompileStamp(DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  return c && c->compiled ? c->compile_stamp : 0;
}

int CompiledPlan(DBCURSOR cursor, std::string* plan) {
  Cursor* c = FindCursor(cursor);
  if (!c || !plan) return kErrBadArgument;
  Statement* st = c->compiled ? Compiled(c) : nullptr;
  if (!st) return kErrNoStatement;
  DbError err;
  std::string text;
  if (!st->Plan(text, err)) {
    ReportEngineError(nullptr, c, err, nullptr);
    return c->error;
  }
  *plan = AnsiFromUtf8(text);
  return 0;
}

}  // namespace appkrn::db
