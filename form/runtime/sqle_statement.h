// The form's statement layer: every database statement an open form runs is a statement
// object (SqleStatement) of a statement class ("SELECT", "INSERT", "UPDATE", "DELETE").
// A class is a class procedure answering numbered statement messages (SQLEM_); what it
// does not answer goes to SQLEDEFCLASSPROC. The code that owns a statement (a form object,
// a row cache, a lookup, the catalogue) gives it an owner callback that receives the owner
// notifications (SQLEN_): above all the definition of the statement and the buffers that
// receive the column values.
//
// Stages of a statement, kept by its class in its class data, each refusing to run before
// the one it needs:
//   created --BUILDTEXT--> text built --DESCRIBE--> described --BIND--> prepared
//           --EXECUTE--> executed
// Building the text resets every stage and check; describing again drops the old column
// array; preparing resets prepared and executed. SqleRunSteps drives the stages in the
// fixed order of its step bits and stops at the first step that answers 0.
//
// The busy rule: busy is 1 exactly while a database call runs on the statement's cursor
// (database calls yield, so messages, and further calls on the same statement, can arrive
// meanwhile). Fetching, counting, probing, compiling and executing refuse (answer 0) on a
// busy statement instead of waiting; SqleSetBusy asserts the word was clear.
//
// Every record of the layer (the class registry, statements and their class data, the
// form catalogues) lives in one shared FormHeap, made on first use and destroyed by
// SqleTerminate.
#pragma once

#include "form/core/form_heap.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/numlib/numlib.h"

#include <initializer_list>
#include <string>
#include <vector>

struct SqleStatement;

// A class procedure: (statement, message, p1, p2) -> answer.
typedef LRESULT (*SQLECLASSPROC)(SqleStatement* statement, WORD message, LPARAM p1, LPARAM p2);
// An owner callback: (statement, owner data, notification, p1, p2) -> answer.
typedef LRESULT (*SQLEOWNERPROC)(SqleStatement* statement, LPARAM ownerData, WORD notification, LPARAM p1,
                                 LPARAM p2);

// ---- Statement messages (those the core sends are in frt_services.h) ----
#define SQLEM_CREATE 1
#define SQLEM_DESTROY 2
#define SQLEM_BUILDTEXT 3
#define SQLEM_DESCRIBE 4
#define SQLEM_BIND 5
#define SQLEM_EXECUTE 6
#define SQLEM_GETCURSOR 7
#define SQLEM_GETROW 8
#define SQLEM_CHECKACCESS 9
#define SQLEM_COMPILE 10
#define SQLEM_CHECKROW 11
#define SQLEM_GETTABLES 12
#define SQLEM_COMMIT 13
#define SQLEM_GETLIST 14
#define SQLEM_SETCACHEMODE 18
#define SQLEM_GETLASTROW 20
#define SQLEM_RESETLASTROW 21
#define SQLEM_BUILDTABLES 257
#define SQLEM_BUILDCOLUMNS 258
#define SQLEM_BUILDTAIL 259
#define SQLEM_BUILDWHERE 260
#define SQLEM_GETCOLUMNS 261
#define SQLEM_FINDCOLUMN 262
#define SQLEM_GETORDERCOPY 267
#define SQLEM_ISREADONLY 268
#define SQLEM_GETUPDATEKEY 269
#define SQLEM_CACHECLOSING 4097

// ---- Owner notifications ----
#define SQLEN_GETDEFINITION 1
#define SQLEN_BINDCOLUMN 2
#define SQLEN_FETCHDONE 3
#define SQLEN_CELLBEGIN 4
#define SQLEN_CELLFOCUS 5
#define SQLEN_CELLVALIDATE 6
#define SQLEN_LONGLOADED 266
#define SQLEN_DEFINITIONTAKEN 4096
#define SQLEN_CACHECLOSING 4097
#define SQLEN_ROWCHANGED 4098

// Kinds of SQLEN_GETDEFINITION (its p2).
#define SQLE_DEFINE_CHECK 1
#define SQLE_DEFINE_TEXT 3
#define SQLE_DEFINE_SOURCE 32

// ---- Statement flags ----
#define SQLEF_SOURCEGIVEN 0x01   // DML: the owner data is the source SELECT statement
#define SQLEF_ROWSOURCE 0x02     // cleared at creation when the class produces no rows
#define SQLEF_SHAREDSCROLL 0x04  // SELECT: result cursor in the connection's shared scroll class
#define SQLEF_BACKGROUND 0x08    // SELECT: doubled value buffers, background fetch paused while run
#define SQLEF_KEEPNAMES 0x10     // SELECT: column names of the description kept as they come

// Source kinds.
#define SQLE_SOURCE_FORM 0  // a row source of the form (form and table queries, apply statements)
#define SQLE_SOURCE_AUX 1   // an auxiliary query: never adds or uses the row identifier

// ---- Steps of SqleRunSteps (SQLE_STEPS_RUN and SQLE_STEPS_REQUERY are in frt_services.h) ----
#define SQLE_STEP_BUILDTEXT 0x0001
#define SQLE_STEP_CHECKROW 0x0002
#define SQLE_STEP_DESCRIBE 0x0004
#define SQLE_STEP_DESCRIBE2 0x0008  // either describes
#define SQLE_STEP_BIND 0x0010
#define SQLE_STEP_EXECUTE 0x0020
#define SQLE_STEP_COMMIT 0x0040
#define SQLE_STEP_ACCESS 0x1000
#define SQLE_STEP_UPDATEKEY 0x2000
#define SQLE_STEPS_CATALOG 0x3005    // text, describe, privileges, update key
#define SQLE_STEPS_BINDEXECUTE 0x30  // bind and execute one row
#define SQLE_STEPS_DESCRIBE 0x05     // text and describe

// The highest row a form statement counts or moves to (the form's table control holds
// 32753 rows).
#define SQLE_MAXROW 32752L
// Row codes of SqleFetchRow.
#define SQLE_FETCH_FIRST (-1L)
#define SQLE_FETCH_NEXT (-2L)
#define SQLE_FETCH_PREVIOUS (-3L)
#define SQLE_FETCH_LAST (-4L)

// What a class registers with.
struct SqleClassDesc {
  HINSTANCE instance;  // whose string table the class uses
  char name[40];
  SQLECLASSPROC procedure;
  WORD rowId;        // the class may address rows by the server's row identifier
  WORD rowSource;    // the class produces rows and may own a row cache
  WORD cacheAttach;  // its statements may be attached to a row cache
  WORD areaSize;     // bytes behind every statement record (SqleGetClassLong)
};

// What a creator passes to SqleCreateStatement.
struct SqleStatementDesc {
  HWND ownerWindow;  // for database calls and messages; 0: the active window
  WORD flags;        // SQLEF_
  WORD sourceKind;   // SQLE_SOURCE_
  LPARAM ownerData;  // passed back with every notification
  SQLEOWNERPROC owner;  // required
  WORD connection;      // from SqleAddConnection
  LPCSTR className;
  FormObject* ownerObject;  // asked for its catalogue and stored update keys; may be null
};

// A statement: this head, then the class area.
struct SqleStatement {
  HWND ownerWindow;
  WORD flags;
  ATOM classAtom;
  WORD busy;
  WORD firstFetchFound;  // the last fetch of row 0 found a row
  WORD sourceKind;
  void* classData;  // the class's instance data, made on SQLEM_CREATE
  WORD cacheId;     // the row cache it is attached to, 0 when none
  WORD connection;
  LONG currentRow;
  LONG lastRow;  // -1 while not known
  WORD areaSize;
  LPARAM ownerData;
  SQLEOWNERPROC owner;
  SQLECLASSPROC classProc;
  FormObject* ownerObject;
};

#pragma pack(push, 1)
// A "SELECT" definition (SQLEN_GETDEFINITION kinds 3 and 1). The owner keeps what it lends
// and may free it on SQLEN_DEFINITIONTAKEN; each present part is copied by its length.
struct SqleDefinition {
  WORD fullText;  // the text is given whole (text and table list used)
  WORD distinct;
  LPCSTR tables;  // double-NUL list of "creator.table"
  WORD tablesLength;
  LPCSTR columns;  // double-NUL list of column references
  WORD columnsLength;
  LPCSTR order;  // double-NUL list of (column reference, direction) pairs
  WORD orderLength;
  FormArray conditions;  // of SqleCondition
  WORD conditionsLength;
  const void* keyBlock;  // stored table information: its first word says "is a table"
  WORD keyBlockLength;
  LPCSTR text;
  WORD textLength;
};
// The definition of a DML statement without SQLEF_SOURCEGIVEN (kind 32).
struct SqleSourceDefinition {
  SqleStatement* source;
  const void* storedKey;  // the target table's section of the form's update keys
  WORD storedKeyLength;
};

// One WHERE predicate (577 bytes).
struct SqleCondition {
  WORD origin;  // 2: a join condition from the link list (value from the field at `field`)
  WORD form;    // 1: column against a value; 2: column against another column
  BYTE dataType;
  char table[65];
  char table2[65];
  char column[65];
  char value[257];  // form 1: the value text (empty = NULL); form 2: the second column
  char op[20];
  char connector[20];  // before this predicate
  char field[80];      // name of the form object that supplies the value
};
#pragma pack(pop)
static_assert(sizeof(SqleCondition) == 577 && offsetof(SqleCondition, table) == 5 &&
              offsetof(SqleCondition, value) == 200 && offsetof(SqleCondition, op) == 457 &&
              offsetof(SqleCondition, connector) == 477 && offsetof(SqleCondition, field) == 497);

// The value buffer of a long column holds the table control's LongCell (a word 0, the
// value's length, a word, the block); every other column's holds 255 bytes.
#define SQLE_LONGCELLSIZE static_cast<WORD>(sizeof(LongCell))
#define SQLE_VALUESIZE 255

// ---- Start, end and registry ----
BOOL SqleRegisterClass(const SqleClassDesc* descriptor);
FormHeap SqleGetHeap();
// The instance of the statement's class (whose string table holds its templates).
HINSTANCE SqleClassInstance(SqleStatement* statement);

// ---- Statements ----
SqleStatement* SqleCreateStatement(const SqleStatementDesc* descriptor);
LRESULT SqleNotifyOwner(SqleStatement* statement, WORD notification, LPARAM p1, LPARAM p2);
LONG SqleSetInfo(SqleStatement* statement, WORD what, LONG value);
// 1 module instance, 2 row-id word, 3 cache-attach word, 4 row-source word.
LONG SqleGetClassInfo(SqleStatement* statement, WORD what);
void* SqleGetClassData(SqleStatement* statement);
void* SqleSetClassData(SqleStatement* statement, void* data);
LONG SqleGetClassLong(SqleStatement* statement, WORD offset);
LONG SqleSetClassLong(SqleStatement* statement, WORD offset, LONG value);
// The class area at offset when offset + size fits in it, else null.
void* SqleClassAreaPtr(SqleStatement* statement, WORD offset, WORD size);
LRESULT SqleRunSteps(SqleStatement* statement, WORD steps, LONG row);
BOOL SqleAttachCache(SqleStatement* statement, WORD cacheId);
BOOL SqleDetachCache(SqleStatement* statement);
BOOL SqleFlushBuffers(SqleStatement* statement);
BOOL SqleFlushAndMoveToRow(SqleStatement* statement, WORD cacheId, LONG row);
// 1 when the row exists (or the probe could not tell), else the positioning result.
BOOL SqleProbeRow(SqleStatement* statement, LONG row);
void SqleSetBusy(SqleStatement* statement);
void SqleClearBusy(SqleStatement* statement);
BOOL SqleIsBusy(const SqleStatement* statement);
// The window of the statement's database calls: its owner window, else the active one.
HWND SqleCallWindow(const SqleStatement* statement, HWND window = nullptr);
LRESULT SQLEDEFCLASSPROC(SqleStatement* statement, WORD message, LPARAM p1, LPARAM p2);
LRESULT SQLEDEFOBJECTPROC(SqleStatement* statement, LPARAM ownerData, WORD notification, LPARAM p1, LPARAM p2);

// ---- Connections of statements (sqle_connections.cpp) ----
// SqleGetConnectionInfo of the statement's connection.
LONG SqleStatementConnectionInfo(SqleStatement* statement, WORD what);
DBCURSOR SqleOpenStatementCursor(SqleStatement* statement, WORD sharing);
DBCURSOR SqleCloseStatementCursor(SqleStatement* statement, DBCURSOR cursor);
DBCURSOR SqleCloseCursor(WORD connection, DBCURSOR cursor);
// The database and user names of a connection for the layer's own calls ("" when not
// listed); the password never leaves the connection table.
LPCSTR SqleConnectionDatabase(WORD connection);
LPCSTR SqleConnectionUser(WORD connection);
// At library end: every listed cursor disconnected, every password wiped, the table gone.
void SqleForgetConnections();

// ---- Fetching (sqle_fetch.cpp) ----
BOOL SqleFetchCursorRow(SqleStatement* statement, HWND window, LONG row, int* status, BOOL lockSetting);
LRESULT SqleReadLongColumn(SqleStatement* statement, HWND window, TblColumn* column);
BOOL SqleSaveFetchBuffers(SqleStatement* statement);
// Empties the long columns' cells: the blocks are freed when they are the statement's own (no
// cache), only forgotten when they are the cache's; before the columns go or the cache does.
void SqleReleaseLongBlocks(SqleStatement* statement);
// After a row is read again only to check it: with a cache the long values the read
// brought are nobody's (the cache keeps the row's own), so they are freed; without one
// they are the statement's and stay.
void SqleDropReReadLongs(SqleStatement* statement);
BOOL SQLEERRORPROC(HWND window, DBCURSOR cursor, int code);
// The past-the-end mark SQLEERRORPROC sets on error 144; cleared by the positionings.
BOOL& SqlePastEndMark();

// ---- Binding (binding.cpp) ----
// Modes of SqleBindValue and SqleBindKey: what a column's value buffer holds.
#define SQLE_BIND_DATABASE 0  // the database form: a length byte, then the bytes
#define SQLE_BIND_DISPLAY 1   // the display text the form shows
// The column's value to bind variable *number (which then grows by one): numbers and
// dates read from the display text into the buffer's database form and bound as numbers;
// a long column's variable only named (its value is written afterwards); FALSE, nothing
// bound, for a text no reading accepts.
BOOL SqleBindValue(HWND window, DBCURSOR cursor, TblColumn* column, WORD mode, WORD* number);
// The values that address the source's current row, from *number on: its row identifier
// when the connection has one (the source's first column), else the stored key's pairs
// (SqleStoredKey) found among the source's columns. FALSE when the source has no row
// source word, or no key where one is needed, or a value does not bind.
BOOL SqleBindKey(WORD mode, WORD* number, DBCURSOR cursor, const void* storedKey, SqleStatement* source);
// Whether the source's select list begins with the server's row identifier (its
// description may name it after the column it stands for, as SQLite does for an integer
// primary key): that first column is then no column of the table to write.
BOOL SqleLeadsWithRowId(SqleStatement* source);
// A number as typed: by the picture when it has one, else with the program's decimal sign
// and thousands separator, else with a point; FALSE when no reading accepts it.
BOOL SqleParseNumberText(LPCSTR text, LPCSTR picture, DbNumber* out);
// A date, time or both: by the picture, else the document's date and time formats, else
// as the program's settings write dates; FALSE when none reads it.
BOOL SqleParseDateText(BYTE type, LPCSTR text, LPCSTR picture, NumDateParts* out);

// ---- The writing classes (sqle_update.cpp, sqle_insert_delete.cpp) ----
struct SqleStoredKey;
LRESULT SqleUpdateClassProc(SqleStatement* statement, WORD message, LPARAM p1, LPARAM p2);
LRESULT SqleInsertClassProc(SqleStatement* statement, WORD message, LPARAM p1, LPARAM p2);
LRESULT SqleDeleteClassProc(SqleStatement* statement, WORD message, LPARAM p1, LPARAM p2);
// The text an UPDATE, INSERT or DELETE statement built, null before it is built.
LPCSTR SqleWriteText(SqleStatement* statement);
// Whether an UPDATE writes the row by more than one statement (its changed long columns
// and its main statement).
BOOL SqleUpdateRunsSeveral(SqleStatement* statement, LONG row);
LPCSTR SqleInsertDeleteText(SqleStatement* statement);
// A template of the statement's class instance, and one with each "%%" in turn filled.
std::string SqleLoadTemplate(SqleStatement* statement, UINT id);
std::string SqleMergeTemplate(SqleStatement* statement, std::string text, std::initializer_list<std::string> inserts);
// The source SELECT of a writing statement: its owner data (SQLEF_SOURCEGIVEN) or the
// owner's definition. With `storedKey`, where rows are found by key (no row identifier,
// or no source given), the target table's section of the form's update keys is copied
// into the heap (the old copy freed); without one there is no source (0).
SqleStatement* SqleWriteSource(SqleStatement* statement, SqleStoredKey** storedKey, FormHeap heap);
// The source's one table as the server reads it; FALSE for none or several.
BOOL SqleWriteTargetTable(SqleStatement* statement, SqleStatement* source, std::string* table, WORD* hasCreator);
// " WHERE " and the row's address with bind places from *number on (which grows by one
// per place): the row identifier, else the stored key's pairs; FALSE without either.
BOOL SqleWriteWherePart(SqleStatement* statement, SqleStatement* source, const SqleStoredKey* key, WORD* number,
                        std::string* out);
// The row re-read through the source under the write lock: 1 write it, 0x10000 the user
// skips it (changed or deleted by another user, Yes), 0 stop (No, a lock, a failure).
LRESULT SqleWriteCheckRow(SqleStatement* statement, SqleStatement* source, LONG row);
// The rows of `source` (ascending) an apply pass holds for its change under its write lock
// (appkrn::db::HoldRowsForChange): their row checks read them as held instead of locking
// each again. Null rows: none; the list must outlive the setting.
void SqleSetHeldRows(SqleStatement* source, const std::vector<LONG>* rows);

// ---- The SELECT class (sqle_select.cpp) ----
LRESULT SqleSelectClassProc(SqleStatement* statement, WORD message, LPARAM p1, LPARAM p2);
// The text a "SELECT" statement built (in the layer's heap), null before it is built.
LPCSTR SqleSelectText(SqleStatement* statement);
// The column names of a stored update key in a new GlobalArray of 67-byte names; a null
// key or a count of 0 gives no array, kind 1 and TRUE.
BOOL SqleParseStoredKey(WORD reserved, const void* storedKey, HGLOBAL* names, WORD* kind);
