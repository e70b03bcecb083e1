// The statement layer's class registry, statement records, message dispatch, the run-steps
// driver, the default class procedure and the default owner callback (the stages and the
// busy rule are stated in sqle_statement.h).
#include "form/runtime/sqle_statement.h"

#include <cassert>
#include <cstring>

#include "platform/appkrn/appkrn_db.h"

namespace {

// Statements keep the atom and not a pointer to the entry, and the registry handle is replaced
// whenever the array grows, so a ClassEntry pointer is good only until the next registration.
struct ClassEntry {
  SqleClassDesc desc;
  ATOM atom;
};

FormHeap g_heap = nullptr;
FormArray g_classes = nullptr;  // of ClassEntry

bool EnsureHeap() {
  if (!g_heap) g_heap = FormHeapCreate(2048);
  return g_heap != nullptr;
}

// The element count is the high word of the array's info. Without an array it is 0, so the
// searches below simply find nothing.
int ClassCount() { return g_classes ? HIWORD(FormArrayInfo(g_classes)) : 0; }
ClassEntry* ClassAt(int i) { return static_cast<ClassEntry*>(FormArrayAt(g_classes, static_cast<SHORT>(i))); }

// A name without an atom is no class.
ClassEntry* FindClass(LPCSTR name) {
  // FindAtom only looks up and adds nothing. Atom names compare without regard to case, so
  // "select" finds "SELECT". An atom may exist for some other use in the process, which is why the
  // registry is still searched for it.
  ATOM atom = name && *name ? FindAtom(name) : 0;
  if (!atom) return nullptr;
  for (int i = 0; i < ClassCount(); ++i)
    if (ClassAt(i)->atom == atom) return ClassAt(i);
  return nullptr;
}

ClassEntry* ClassOf(const SqleStatement* s) {
  // The null test sits in the loop condition, so a null statement runs no pass and gets null.
  for (int i = 0; s && i < ClassCount(); ++i)
    if (ClassAt(i)->atom == s->classAtom) return ClassAt(i);
  return nullptr;
}

}  // namespace

FormHeap SqleGetHeap() { return g_heap; }

BOOL SqleRegisterClass(const SqleClassDesc* d) {
  if (!d || !d->procedure || !d->name[0] || !EnsureHeap()) return FALSE;
  if (FindClass(d->name)) return TRUE;  // the first registration stands
  // The new handle is held apart until it is known to be good, so a failed growth does not
  // overwrite g_classes with null. Index -1 appends: the new entry is read back at count - 1.
  FormArray grown = g_classes ? FormArrayInsert(g_classes, -1) : FormArrayCreate(g_heap, sizeof(ClassEntry), 1);
  if (!grown) return FALSE;
  g_classes = grown;
  ClassEntry* e = ClassAt(ClassCount() - 1);
  e->desc = *d;
  // At most 39 characters of the name count; the forced terminator keeps AddAtom within the array.
  e->desc.name[sizeof e->desc.name - 1] = 0;
  e->atom = AddAtom(e->desc.name);
  // The entry was added before its atom was known, so it is taken out again; no entry may stay
  // with atom 0.
  if (!e->atom) {
    g_classes = FormArrayRemove(g_classes, static_cast<SHORT>(ClassCount() - 1));
    return FALSE;
  }
  return TRUE;
}

BOOL SqleInit(HINSTANCE instance) {
  if (!CacheInit(instance)) return FALSE;
  // The four numbers are rowId, rowSource, cacheAttach and areaSize. Only SELECT produces rows and
  // has a class area, of 4 bytes; only INSERT does not address rows by the row identifier.
  SqleClassDesc classes[] = {{instance, "SELECT", SqleSelectClassProc, 1, 1, 1, 4},
                              {instance, "UPDATE", SqleUpdateClassProc, 1, 0, 1, 0},
                              {instance, "INSERT", SqleInsertClassProc, 0, 0, 1, 0},
                              {instance, "DELETE", SqleDeleteClassProc, 1, 0, 1, 0}};
  for (const SqleClassDesc& c : classes)
    if (!SqleRegisterClass(&c)) return FALSE;
  return TRUE;
}

BOOL SqleTerminate() {
  // The caches go first, and when they refuse, nothing else has been torn down yet. The atoms must
  // be deleted while the registry can still be read; the array itself needs no release, because it
  // lives in the heap destroyed below.
  if (!CacheTerminate()) return FALSE;
  for (int i = 0; i < ClassCount(); ++i) DeleteAtom(ClassAt(i)->atom);
  SqleForgetConnections();
  g_classes = nullptr;
  if (g_heap) FormHeapDestroy(g_heap);
  g_heap = nullptr;
  return TRUE;
}

SqleStatement* SqleCreateStatement(const SqleStatementDesc* d) {
  if (!d || !d->owner) return nullptr;
  ClassEntry* c = FindClass(d->className);
  if (!c || !g_heap) return nullptr;
  // The head and the class area are one block, and SqleClassAreaPtr finds the area right behind
  // the head. Zeroing means a new statement is not busy, has no cache and stands on row 0.
  auto* s = static_cast<SqleStatement*>(
      FormHeapAllocZero(g_heap, static_cast<WORD>(sizeof(SqleStatement) + c->desc.areaSize)));
  if (!s) return nullptr;
  s->ownerWindow = d->ownerWindow;
  s->flags = d->flags;
  if (!c->desc.rowSource) s->flags &= ~SQLEF_ROWSOURCE;
  s->classAtom = c->atom;
  s->sourceKind = d->sourceKind;
  s->connection = d->connection;
  // Zero would mean a known last row 0, and every row from 0 on would then be reported as the
  // last.
  s->lastRow = -1;
  s->areaSize = c->desc.areaSize;
  s->ownerData = d->ownerData;
  s->owner = d->owner;
  s->classProc = c->desc.procedure;
  s->ownerObject = d->ownerObject;
  // Sent once the record is filled, so the class procedure may read all of it. An answer of 0
  // frees the record without SQLEM_DESTROY, so a procedure that refuses must itself release what
  // it made.
  if (!SqleSend(s, SQLEM_CREATE, 0, 0)) {
    FormHeapFree(s);
    return nullptr;
  }
  return s;
}

BOOL SqleDestroyStatement(SqleStatement* s) {
  if (!s) return FALSE;
  SqleReleaseLongBlocks(s);  // while the cache id still tells whose the blocks are
  if (s->cacheId) {
    // A cache made for this statement goes with it; one it was only attached to must not
    // keep a pointer to a freed record.
    if (CacheGetInfo(s->cacheId, 1) == reinterpret_cast<LRESULT>(s))
      CacheDestroy(s->cacheId);
    else
      CacheDetachStatement(s->cacheId, s);
    s->cacheId = 0;
  }
  // The class procedure sees the statement already without a cache. If it answers 0 the record is
  // not freed and the pointer stays valid for the caller.
  BOOL destroyed = SqleSend(s, SQLEM_DESTROY, 0, 0) != 0;
  if (destroyed) FormHeapFree(s);
  return destroyed;
}

// There is no fallback here: a class procedure must itself pass what it does not answer to
// SQLEDEFCLASSPROC.
LRESULT SqleSend(SqleStatement* s, WORD message, LPARAM p1, LPARAM p2) {
  if (!s) return 0;
  assert(s->classProc);
  return s->classProc(s, message, p1, p2);
}

LRESULT SqleNotifyOwner(SqleStatement* s, WORD notification, LPARAM p1, LPARAM p2) {
  if (!s) return 0;
  assert(s->owner);
  return s->owner(s, s->ownerData, notification, p1, p2);
}

// A null statement and an unknown code also give 0, so 0 alone does not prove that the field is 0.
LRESULT SqleGetInfo(SqleStatement* s, WORD what) {
  if (!s) return 0;
  switch (what) {
    case 0: return s->cacheId;
    case 1: return s->connection;
    case 2: return s->ownerData;
    case 3: return s->sourceKind;
    case 4: return s->flags;
    case 5: return s->firstFetchFound;
    case 6: return reinterpret_cast<LRESULT>(s->ownerWindow);
    case 7: return reinterpret_cast<LRESULT>(s->ownerObject);
    case 8: return s->ownerObject ? FomSendMessage(s->ownerObject, FOMM_GETCATALOG, 0, 0) : 0;
    default: return 0;
  }
}

LONG SqleSetInfo(SqleStatement* s, WORD what, LONG value) {
  if (!s) return 0;
  LONG previous = 0;
  switch (what) {
    case 0:
      previous = s->cacheId;
      // Only the id is written; the cache is not told. SqleAttachCache and SqleDetachCache change
      // both sides.
      s->cacheId = static_cast<WORD>(value);
      return previous;
    case 4:
      previous = s->flags;
      s->flags = static_cast<WORD>(value);
      return previous;
    default: return 0;
  }
}

LONG SqleGetClassInfo(SqleStatement* s, WORD what) {
  ClassEntry* c = ClassOf(s);
  if (!c) return 0;
  switch (what) {
    case 1: return static_cast<LONG>(reinterpret_cast<intptr_t>(c->desc.instance));
    case 2: return c->desc.rowId;
    case 3: return c->desc.cacheAttach;
    case 4: return c->desc.rowSource;
    default: return 0;
  }
}

// Gives the handle in its own type instead of through a LONG; null when the statement is null or
// its class is not registered.
HINSTANCE SqleClassInstance(SqleStatement* s) {
  ClassEntry* c = ClassOf(s);
  return c ? c->desc.instance : nullptr;
}

void* SqleGetClassData(SqleStatement* s) { return s ? s->classData : nullptr; }

// The old pointer is handed back and not freed, so the caller decides what becomes of it.
void* SqleSetClassData(SqleStatement* s, void* data) {
  if (!s) return nullptr;
  void* previous = s->classData;
  s->classData = data;
  return previous;
}

void* SqleClassAreaPtr(SqleStatement* s, WORD offset, WORD size) {
  // The sum is taken in 32 bits so that two large words cannot wrap round to a small one. With an
  // area of 4 bytes, offset 0 and size 4 fit, while offset 2 and size 4 make 6 and give null.
  if (!s || static_cast<DWORD>(offset) + size > s->areaSize) return nullptr;
  return reinterpret_cast<BYTE*>(s + 1) + offset;
}

LONG SqleGetClassLong(SqleStatement* s, WORD offset) {
  void* at = SqleClassAreaPtr(s, offset, sizeof(LONG));
  LONG value = 0;
  // Copied bytewise because the offset need not be aligned for a LONG.
  if (at) std::memcpy(&value, at, sizeof value);
  return value;
}

LONG SqleSetClassLong(SqleStatement* s, WORD offset, LONG value) {
  void* at = SqleClassAreaPtr(s, offset, sizeof(LONG));
  if (!at) return 0;
  LONG previous;
  std::memcpy(&previous, at, sizeof previous);
  std::memcpy(at, &value, sizeof value);
  return previous;
}

// The word is a flag and not a counter, so database calls on one statement cannot be nested; each
// set needs its own SqleClearBusy on every path out.
void SqleSetBusy(SqleStatement* s) {
  assert(!s->busy && "a database call on a statement whose cursor is already in use");
  s->busy = 1;
}
void SqleClearBusy(SqleStatement* s) {
  assert(s->busy);
  s->busy = 0;
}
BOOL SqleIsBusy(const SqleStatement* s) { return s && s->busy; }

HWND SqleCallWindow(const SqleStatement* s, HWND window) {
  if (window) return window;
  if (s && s->ownerWindow) return s->ownerWindow;
  return GetActiveWindow();
}

LRESULT SqleRun(SqleStatement* s, WORD steps) { return SqleRunSteps(s, steps, 0); }

LRESULT SqleRunSteps(SqleStatement* s, WORD steps, LONG row) {
  if (!s) return 0;
  bool rowSource = SqleGetClassInfo(s, 4) != 0;
  bool paused = (s->flags & SQLEF_BACKGROUND) && s->cacheId;
  // The answer is kept and written back at the end, so the flag returns to what it was before this
  // run, whatever that was.
  LRESULT background = paused ? CacheSetFlag(s->cacheId, 4, 0) : 0;
  LRESULT result = 0;
  bool ok = true;
  // Runs one step when its bit is set and no earlier step failed. Any nonzero answer is
  // success: the row check skips a row with a zero low word and a nonzero high word.
  auto step = [&](bool wanted, WORD message, LPARAM p1, LPARAM p2) {
    // After a failure the remaining steps are not sent, and result keeps the 0. With steps 0x30, a
    // bind that answers 0 means no execute.
    if (!ok || !wanted) return false;
    result = SqleSend(s, message, p1, p2);
    ok = result != 0;
    return ok;
  };
  // The row check runs before the text is built, although its bit (2) is above that of the text
  // (1).
  step(steps & SQLE_STEP_CHECKROW, SQLEM_CHECKROW, 0, row);
  step(steps & SQLE_STEP_BUILDTEXT, SQLEM_BUILDTEXT, 0, row);
  // After a new description, what the cache and lastRow hold belongs to the earlier result. The
  // answer to the reset is not stored, so it cannot change the outcome of the run.
  if (step(steps & (SQLE_STEP_DESCRIBE | SQLE_STEP_DESCRIBE2), SQLEM_DESCRIBE, 0, 0) && rowSource && s->cacheId) {
    CacheClear(s->cacheId, 1);
    SqleSend(s, SQLEM_RESETLASTROW, 0, 0);
  }
  step(steps & SQLE_STEP_BIND, SQLEM_BIND, 0, row);
  if (step(steps & SQLE_STEP_EXECUTE, SQLEM_EXECUTE, 0, 0) && rowSource && s->cacheId) CacheRestart(s->cacheId);
  step(steps & SQLE_STEP_COMMIT, SQLEM_COMMIT, 0, 0);
  // Any bit from 0x1000 up sends this one message, with the whole step word as p1 to tell the
  // class which checks are wanted. SQLE_STEPS_CATALOG (0x3005) thus sends text, describe and a
  // single access check.
  step(steps > 0xFFF, SQLEM_CHECKACCESS, steps, 0);
  // The cache id is tested again because a step may have detached the cache. The statement itself
  // must outlive all its steps.
  if (paused && s->cacheId) CacheSetFlag(s->cacheId, 4, background);
  // The answer of the last step sent; 0 also when no step was asked for.
  return result;
}

BOOL SqleAttachCache(SqleStatement* s, WORD cacheId) {
  if (!s || !cacheId || !SqleGetClassInfo(s, 3)) return FALSE;
  // The cache must accept the statement before the id is stored, so a refusal leaves the statement
  // as it was.
  if (!CacheAttachStatement(cacheId, s)) return FALSE;
  s->cacheId = cacheId;
  return TRUE;
}

BOOL SqleDetachCache(SqleStatement* s) {
  if (!s || !s->cacheId || !SqleGetClassInfo(s, 3)) return FALSE;
  if (!CacheDetachStatement(s->cacheId, s)) return FALSE;
  // Must come before the id is cleared, since the id decides whether the long blocks are freed or
  // only forgotten.
  SqleReleaseLongBlocks(s);
  s->cacheId = 0;
  return TRUE;
}

BOOL SqleFlushBuffers(SqleStatement* s) {
  if (!s) return FALSE;
  if (s->flags & SQLEF_BACKGROUND) return TRUE;  // the owner's half is the row's own
  // FALSE here means there was nothing to flush.
  if (!s->cacheId || !CacheTestRowFlags(s->cacheId, -1, ROW_BUFFERED)) return FALSE;
  CacheBuffersToRow(s->cacheId, s, -1, FALSE);
  CacheSetRowFlags(s->cacheId, -1, MAKELONG(0, ROW_BUFFERED));
  return TRUE;
}

BOOL SqleFlushAndMoveToRow(SqleStatement* s, WORD cacheId, LONG row) {
  // The buffered values belong to the row being left, so they go back before the move. The answer
  // is ignored because having nothing buffered is no reason to stay.
  SqleFlushBuffers(s);
  return CacheMoveToRow(cacheId, row);
}

// Finds out whether a row exists by scrolling the cursor to it and back again. A busy statement or
// one without a cursor gets FALSE without any probe.
BOOL SqleProbeRow(SqleStatement* s, LONG row) {
  if (!s || s->busy) return FALSE;
  auto cursor = static_cast<DBCURSOR>(SqleSend(s, SQLEM_GETCURSOR, 0, 0));
  if (!cursor) return FALSE;
  SqleFlushBuffers(s);
  HWND window = SqleCallWindow(s);
  // Counting first caps a larger result (and must run before busy is set: it refuses on a
  // busy statement).
  if (row == SQLE_MAXROW) SqleCountRows(s, window);
  SqleSetBusy(s);
  // Cleared first so that the mark read at the end can only come from this probe.
  SqlePastEndMark() = FALSE;
  DBSSETERRORHANDLER(window, SQLEERRORPROC);
  BOOL positioned = DBSSETSCROLLPOS(window, cursor, row);
  if (positioned) {
    // Puts the cursor back on the statement's current row, since the probe must not move it.
    DBSSETSCROLLPOS(window, cursor, s->currentRow);
  } else {
    int code = 0;
    DBSERROR(window, cursor, &code);
  }
  DBSSETERRORHANDLER(window, nullptr);
  SqleClearBusy(s);
  // Only the past-the-end mark counts as proof that the row is missing. A positioning that fails
  // for another reason, such as a lock, leaves the mark clear and gives TRUE.
  return SqlePastEndMark() ? positioned : TRUE;
}

// Creation and destruction succeed by default, so a class without data of its own need not answer
// them. An unknown message gets 0, which SqleRunSteps takes as a failed step.
LRESULT SQLEDEFCLASSPROC(SqleStatement* s, WORD message, LPARAM p1, LPARAM) {
  if (!s) return 0;
  switch (message) {
    case SQLEM_CREATE:
    case SQLEM_DESTROY: return 1;
    case SQLEM_GETROW: return s->currentRow;
    case SQLEM_SETROW: s->currentRow = static_cast<LONG>(p1); return 0;
    case SQLEM_GETLASTROW: return s->lastRow;
    case SQLEM_RESETLASTROW: s->lastRow = -1; return 1;
    case SQLEM_ISLASTROW: {
      auto n = static_cast<LONG>(p1);
      // A known last row settles it without a database call: with lastRow 9, row 9 answers 1 and
      // row 8 answers 0.
      if (s->lastRow != -1) return n >= s->lastRow;
      if (s->cacheId && CacheGetInfo(s->cacheId, 3))
        return CacheFindFlaggedRow(s->cacheId, ROW_INSERTED, ROW_DELETED | ROW_APPLIED, n + 1, TRUE, FALSE) != 0;
      // Row n is the last when no row n + 1 can be reached.
      return !SqleProbeRow(s, n + 1);
    }
    default: return 0;
  }
}

// Every notification is answered 0, including the request for a definition, so an owner that has
// to supply one needs its own callback.
LRESULT SQLEDEFOBJECTPROC(SqleStatement* s, LPARAM, WORD notification, LPARAM, LPARAM) {
  // A finished background fetch commits, which for a SELECT drops its read locks.
  if (notification == SQLEN_FETCHDONE) SqleRunSteps(s, SQLE_STEP_COMMIT, 0);
  return 0;
}
