// The kernel's database services: connections ("cursors"), statements, result sets,
// errors and the catalog helpers, over SQLite (server type 1) and PostgreSQL (type 2).
//
// A cursor is a 16-bit handle with its own statement and its own transaction. The
// argument lists are those the documents use: the owner window first (for the
// kernel's error boxes), then the cursor. Texts are Windows-1252; numbers and dates
// travel as DbNumber (a length byte and up to 12 bytes).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

typedef WORD DBCURSOR;
typedef DBCURSOR* LPDBCURSOR;
DECLARE_HANDLE(HTBLCOLARRAY);

// Server types.
#define DBSRV_SQLITE 1
#define DBSRV_POSTGRES 2

// Column type codes.
#define DBTYPE_INTEGER 1
#define DBTYPE_SMALLINT 2
#define DBTYPE_FLOAT 3
#define DBTYPE_VARCHAR 4
#define DBTYPE_CHAR 5
#define DBTYPE_LONGVARCHAR 6
#define DBTYPE_DECIMAL 7
#define DBTYPE_DATE 8
#define DBTYPE_TIME 9
#define DBTYPE_DATETIME 10

// Bind and output types (DBSBINDBYNUMBER, DbapiBindByNumber, DBSSETSELECT).
#define DBBIND_TEXT 2        // text; bind length 0 = NUL-terminated, an empty text binds NULL
#define DBBIND_INT16 7       // output only: a 2-byte integer
#define DBBIND_INT32 8       // output only: a 4-byte integer
#define DBBIND_DOUBLE 9      // output only: an 8-byte float
#define DBBIND_NUMBER 11     // the data bytes of a DbNumber, length = its length byte; output: a DbNumber
#define DBBIND_DATETIME 12   // as NUMBER, a date and time
#define DBBIND_DATE 15       // as NUMBER, a date
#define DBBIND_TIME 16       // as NUMBER, a time of day
#define DBBIND_DBNUMBER 20   // a whole DbNumber (length byte first), as a column's value buffer holds it

// DBSGETINFO / DBSSETINFO codes.
#define DBINFO_SERVERTYPE 1003
#define DBINFO_LOCALDATABASE 4004
#define DBINFO_LOCKFETCH 3010

// Fetch statuses of DBSSCROLLFETCH.
#define DBFETCH_OK 0
#define DBFETCH_CHANGED 2   // the row was changed by another user since it was read
#define DBFETCH_DELETED 3   // the row was deleted by another user

// Error codes the documents test for.
#define DBERR_PASTEND 144
#define DBERR_NOTFOUND 601
#define DBERR_DUPLICATE 805
#define DBERR_ROWCHANGED 806
#define DBERR_LOCKED 1805
#define DBERR_LOCKTIMEOUT 6911
#define DBERR_DEADLOCK 20051
// The other codes a cursor reports (DBAPI gives each its text).
#define DBERR_SYNTAX 1
#define DBERR_NOTNULL 807
#define DBERR_CONSTRAINT 808
#define DBERR_CONNECTIONLOST 9001
#define DBERR_CONNECT 9002
#define DBERR_NOSTATEMENT 9003
#define DBERR_NOTINRESULTSET 9004
#define DBERR_BADVALUE 9005
#define DBERR_BADARGUMENT 9006
#define DBERR_NOLOGIN 9007

// Flag bits of a column record.
#define TCF_MARK 0x01
#define TCF_KEY1 0x02
#define TCF_KEY2 0x04
#define TCF_UPDATABLE 0x08
#define TCF_NOTNULL 0x10
#define TCF_READONLY 0x20

#define TBLCOL_NAMESIZE 256

// One column of a described statement. The fields ahead of the value pointer keep their
// byte offsets; the rest keeps its order, with a native pointer.
#pragma pack(push, 1)
struct TblColumn {
  WORD flags;            // 0: TCF_* bits in the low byte
  BYTE reserved2;
  WORD colno;            // 3: column number from 1; documents may reuse it as the table column id
  BYTE reserved5[10];
  WORD longPicture;      // 15: set by documents when a long column shows as a picture
  WORD bufSize;          // 17: size of the value buffer (texts: width + 1)
  BYTE reserved19[2];
  LPBYTE buffer;         // 21: the value buffer the fetches fill
  BYTE length;           // source width: characters, or digits of a decimal (255 = more)
  BYTE type;             // DBTYPE_*
  BYTE scale;            // decimals of a DECIMAL, 255 none
  BYTE nullable;         // 1 when the column takes NULL
  WORD valueLen;         // length of the fetched value: 0xFFFF NULL
  WORD docWords[10];     // document-owned (display position, form state, window words)
  HGLOBAL formulaText;   // document-owned: handle of a formula's SQL text
  WORD createFlag;       // document-owned
  BYTE reserved[16];
  char name[TBLCOL_NAMESIZE];  // name, NUL, the column's display picture, NUL
};
#pragma pack(pop)
static_assert(offsetof(TblColumn, colno) == 3 && offsetof(TblColumn, longPicture) == 15 &&
              offsetof(TblColumn, bufSize) == 17 && offsetof(TblColumn, buffer) == 21);
typedef TblColumn* LPTBLCOLUMN;

// A join proposed from a foreign key (DBTLGETJOINKEY): left column op right column.
#pragma pack(push, 1)
struct DbJoinKey {
  char leftCreator[19];   // 0
  char leftTable[65];     // 19
  char leftColumn[65];    // 84
  char rightCreator[19];  // 149
  char rightTable[65];    // 168
  char rightColumn[65];   // 233
  BYTE reserved298;
  char op[3];             // 299: "="
};
// An element of the table list DBTLGETJOINKEY reads: a column array (or 0) and a name.
struct DbJoinTable {
  WORD columns;
  char name[65];
};
#pragma pack(pop)
static_assert(sizeof(DbJoinTable) == 67 && offsetof(DbJoinKey, rightColumn) == 233 && offsetof(DbJoinKey, op) == 299);

// Error filter: TRUE = handled (no error box).
typedef BOOL (*DBERRORPROC)(HWND window, DBCURSOR cursor, int code);

extern "C" {
// ---- Databases, logins, connections ----
BOOL DBCNCONNECT(HWND window, LPDBCURSOR cursor, LPCSTR database, LPCSTR user, LPCSTR password);
BOOL DBSDISCONNECT(DBCURSOR cursor);
BOOL DBCNISDATABASEINSTALLED(LPCSTR database);
// Registers a database: with show = 1 and the kernel's dialog hook installed, asks the
// user; otherwise registers database as given when it can be opened. Fills user and
// password (65 bytes each) with the stored login. 0 = cancelled or failed.
int DBCNINSTALLDATABASE(HWND window, LPSTR database, LPSTR user, LPSTR password, int show);
int DBCNGETUSERANDPASSWORD(LPCSTR database, LPSTR user, LPSTR password);
int DBCNGETCONNECTUSERANDPASSWORD(LPCSTR database, LPSTR user, LPSTR password);
// The login a document opens its database with: the stored one; else (a server database
// without a stored login, or one not installed) the login dialog, `user` (65 bytes, in and
// out) offered; it tries the login and stores it only where the user asks. 0 = cancelled.
int DBCNGETLOGIN(HWND owner, LPSTR database, LPSTR user, LPSTR password);
// Registers an alias: (database, alias name, definition "sqlite:PATH"/"postgres:CONNINFO")
// or, when the third text is not a definition, stores the login (database, user, password).
BOOL DBSADDDATABASE(HWND owner, LPCSTR database, LPCSTR name, LPCSTR rest);
BOOL DBCNISLOCALDATABASE(LPCSTR database);
BOOL DBCNISDATABASECACHED(LPCSTR database);
BOOL DBCNHASDBAAUTHORITY(DBCURSOR cursor);
int DBCNSERVERTYPEFROMCURSOR(DBCURSOR cursor);
BOOL DBSGETINFO(HWND window, DBCURSOR cursor, int code, LPWORD out, int reserved1, int reserved2);
BOOL DBSSETINFO(DBCURSOR cursor, int code, int value);
void DBSCACHETOGGLE(int on);
BOOL DBCNCOMMITTODROPLOCKS(HWND window, LPCSTR database, int serverType, DBCURSOR cursor);
int DBCNSAVEDDECONNECTION(HWND window);
BOOL DBSISYIELDING();

// ---- Statements ----
BOOL DBSCOMPILE(HWND window, DBCURSOR cursor, LPCSTR text, int reserved);
BOOL DBSEXECUTE(HWND window, DBCURSOR cursor);
BOOL DBSCOMPILEEXECUTE(HWND window, DBCURSOR cursor, LPCSTR text);
// Rows the cursor's last DBSEXECUTE of an INSERT, UPDATE or DELETE touched (0 for other
// statements).
BOOL DBSROWSCHANGED(HWND window, DBCURSOR cursor, LPLONG rows);
BOOL DBSSETSELECT(HWND window, DBCURSOR cursor, int column, int type, LPVOID buffer, int size);
// 0 a row, 1 the end, otherwise the error code.
int DBSFETCH(HWND window, DBCURSOR cursor);
BOOL DBSCOMMIT(HWND window, DBCURSOR cursor);
BOOL DBSROLLBACK(HWND window, DBCURSOR cursor);
BOOL DBSBINDBYNUMBER(HWND owner, DBCURSOR cursor, int number, LPCVOID value, int length, int type);
BOOL DBSBINDLONGBYNUMBER(HWND window, DBCURSOR cursor, int number);
BOOL DBSWRITELONG(HWND window, DBCURSOR cursor, LPCVOID data, int length);
BOOL DBSENDLONG(HWND window, DBCURSOR cursor);
BOOL DBSGETLONGSIZE(HWND table, DBCURSOR cursor, int column, LPLONG size);
// Reads the next piece of a long value of the current row (column from 1): the bytes
// copied into buffer; 0 at its end. DBSENDLONG ends the read.
LONG DBSREADLONG(HWND table, DBCURSOR cursor, int column, LPVOID buffer, LONG size);

// ---- Result sets ----
BOOL DBSSETSCROLLON(HWND window, DBCURSOR cursor);
BOOL DBSSETSCROLLOFF(HWND window, DBCURSOR cursor, LPCSTR reserved);
BOOL DBSSETSCROLLPOS(HWND window, DBCURSOR cursor, LONG row);
BOOL DBSSCROLLFETCH(HWND window, DBCURSOR cursor, LPINT status);
BOOL DBSNUMBEROFROWS(HWND window, DBCURSOR cursor, LPLONG rows);

// ---- Errors ----
void DBSSETERRORHANDLER(HWND window, DBERRORPROC handler);
void DBSERRORTOGGLE(int on);
BOOL DBSERROR(HWND window, DBCURSOR cursor, LPINT code);
BOOL DBSERRORPOS(HWND window, DBCURSOR cursor, LPINT position);
// The database's own message for the cursor's last error (cut to size − 1 bytes; empty
// when there was none).
BOOL DBSERRORTEXT(HWND window, DBCURSOR cursor, LPSTR buffer, int size);
// Shows the database's message for the cursor's last error (through the error box hook).
void DBSERRORMSG(HWND window, DBCURSOR cursor);

// ---- Column arrays ----
HTBLCOLARRAY DBTLSELECTDESCRIBE(HWND window, DBCURSOR cursor, LPCSTR text, int keepCompiled);
HTBLCOLARRAY DBTLDESCRIBE(HWND owner, DBCURSOR cursor, int reserved);
BOOL DBTLPREPARE(HWND table, DBCURSOR cursor, HTBLCOLARRAY columns, int reserved);
// Compiles text with " ORDER BY " + orderBy appended (when not empty) and binds the
// columns; rowIdFirst: the first select item is the row id.
BOOL DBTLSELECTPREPARE(HWND window, DBCURSOR cursor, HTBLCOLARRAY columns, LPCSTR text, LPCSTR orderBy,
                       int rowIdFirst);
void DBTLDUMPCOLUMNARRAY(HTBLCOLARRAY columns);
int TBLCOLARRAYSIZE(HTBLCOLARRAY columns);
LPTBLCOLUMN TBLCOLARRAYDREF(HTBLCOLARRAY columns, int index);
LPTBLCOLUMN TBLCOLARRAYLOCK(HTBLCOLARRAY columns, int index);
void TBLCOLARRAYUNLOCK(HTBLCOLARRAY columns);
int DBTLFINDCOLUMN(HTBLCOLARRAY columns, LPCSTR name);
BOOL DBTLANYROWSINRESULTSET(HWND window, DBCURSOR cursor);

// ---- Catalog helpers ----
BOOL DBTLISTABLE(HWND owner, DBCURSOR cursor, LPCSTR user, LPCSTR table, LPINT editable);
BOOL DBTLTABLEEXISTS(HWND owner, DBCURSOR cursor, LPCSTR table);
BOOL DBTLISSYSTABLE(LPCSTR name);
LONG DBTLROWSINTABLE(HWND owner, DBCURSOR cursor, LPCSTR table);
// Appends "(name, name, ...)" of the system tables to text (room for size bytes in all).
BOOL DBTLLISTSYSTEMTABLES(DBCURSOR cursor, LPSTR text, int size);
// Kind of a column name: 0 ordinary, 1 row id (never written), 2 a server column compared
// through the server's text 20, 32 one whose bound value the server's texts 22 and 23
// convert; *conversion: the part of those texts meant (-1 none). With a cursor (else 0)
// and a name qualified by its table ("schema.table.column", "table.column"), a PostgreSQL
// column the server fills itself (identity, generated) is kind 1 as well.
int DBTLISIDENTCOLUMN(HWND owner, int serverType, LPCSTR name, LPINT conversion, int cursor);
// The key columns of a table: up to max names of 67 bytes; mode 1 primary key, 3 unique
// index, 2 no usable key. Returns the number of names, -1 on failure.
int DBTLGETUPDATEKEY(HWND owner, DBCURSOR cursor, LPCSTR user, LPCSTR table, LPSTR names, int max, LPINT mode);
BOOL DBTLSETNOTNULLCOLFLAGS(HWND owner, DBCURSOR cursor, HTBLCOLARRAY columns, LPCSTR table);
BOOL DBTLSETAUTHORITYCOLFLAGS(HWND owner, DBCURSOR cursor, HTBLCOLARRAY columns, LPCSTR table, LPCSTR user);
BOOL DBTLSORTINDEXAVAILABLE(HWND dialog, DBCURSOR cursor, LPCSTR creator, LPCSTR table, LPCSTR sortColumns);
// "SELECT columns FROM table" (columns: a comma list of names, NULL or "" for all) in a
// new moveable global block the caller frees; NULL when a name is not a plain name.
HGLOBAL DBTLBUILDSELECT(HWND owner, LPCSTR table, LPCSTR columns);
// The ORDER BY list ("A ASC, B DESC") of a sort block: a StrBlock of column names each
// followed by its direction ("ASC"/"DESC"), or of "column<TAB>direction" entries; a
// column named LABEL is quoted. A new moveable global block, NULL for an empty block.
HGLOBAL DBTLBUILDORDERBYLIST(HWND window, int reserved, HGLOBAL sortBlock);
// Index of name in a StrBlock of table names (without regard to case), -1 when absent.
int DBTLGETTABLEINDEX(HGLOBAL tables, LPCSTR name);
// Join conditions between the listed tables from their foreign keys, into out (max
// entries); the number found, -1 on failure.
int DBTLGETJOINKEY(HWND dialog, DBCURSOR cursor, LPCSTR user, const DbJoinTable* tables, int count, DbJoinKey* out,
                   int max);
// The next matching column pair at or after (*left, *right): level 0 same name and type,
// 1 same name, 2 same type class (numbers, texts, dates) and name, 3 same type class.
BOOL DBTLMATCHCOLBYINFO(HWND dialog, HTBLCOLARRAY left, HTBLCOLARRAY right, int level, LPINT leftPos, LPINT rightPos);
// Text for the end of CREATE TABLE (kind 1) or CREATE INDEX (kind 2); empty here.
BOOL DBTLGETCREATEOPTIONS(HWND dialog, int kind, LPSTR buffer);
}

namespace appkrn::db {
// Installs the kernel frame's error box (owner, message with its code); nullptr goes
// back to the default, a MessageBox "Datenbankfehler" with MB_ICONHAND.
void SetErrorBoxHook(void (*box)(HWND owner, const char* message));
// Installs the dialog DBCNINSTALLDATABASE shows (the frame's login dialog): fills the
// 65-byte database/user/password, the user prefilled where given; FALSE = cancelled.
void SetInstallDialogHook(BOOL (*dialog)(HWND owner, LPSTR database, LPSTR user, LPSTR password));

// What DBAPI reads of a cursor's compiled statement; each answers 0 or a DBERR_ code
// (DBERR_BADARGUMENT for an unknown cursor, DBERR_NOSTATEMENT when nothing is compiled).
// The command is a DBCMD_ code, the plan Windows-1252 text with LF between lines; a
// failing plan is reported on the cursor like any other error.
int CompiledCommand(DBCURSOR cursor, int* command, int* bindCount);
int CompiledPlan(DBCURSOR cursor, std::string* plan);
// Which compile the cursor's statement came from, unique over all cursors for the run;
// 0 when nothing is compiled (a statement dropped or lost with its connection included).
// The same stamp later means the same compiled statement, still on that cursor.
uint64_t CompileStamp(DBCURSOR cursor);

// A fetch pass: the rows a caller fetches in one go (a page drawn, a timer tick's rows).
// Within a pass, result sets check once whether other users may have changed their rows
// (SQLite: the file's data version; PostgreSQL: rows re-read ahead a page of keys at a
// time) instead of once a row. Passes nest; nothing may change data inside one.
class FetchPass {
 public:
  FetchPass();
  ~FetchPass();
  FetchPass(const FetchPass&) = delete;
  FetchPass& operator=(const FetchPass&) = delete;
};

// Rows of a cursor's result set about to be changed (at most a page of 32; fewer than two
// hold nothing): read again by their keys with one statement, once the cursor's database
// lets no other user change them before the caller commits (SQLite: the caller's group
// wrote in its open transaction and so holds the file's write lock; PostgreSQL: the rows
// are locked FOR UPDATE in that transaction). The next DBSSCROLLFETCH of each such row
// gives what this read found without reading it again, whatever the caller wrote in
// between: status 3 for a row gone, status 2 for one whose values differ from those the
// cursor last read (the caller's writes since changed other rows, so the difference is
// another user's); the caller changes a held row only after fetching it. Holds end with the transaction. False when nothing was held (no such lock
// yet, no keyed result set, the page could not be read): each fetch then reads its row.
// `mark` is ChangeMark of the cursor taken before the caller's first change of the pass:
// on SQLite a row read since the database's last change by another connection and since
// the group's last write before `mark` cannot have changed (the write lock keeps other
// connections out from the caller's first change on) and is held as read, unread.
bool HoldRowsForChange(DBCURSOR cursor, const LONG* rows, int count, uint64_t mark);
// The count of changes the cursor's connection made so far (see HoldRowsForChange).
uint64_t ChangeMark(DBCURSOR cursor);
// A row savepoint on the cursor's connection: what the connection's cursors change after
// SetRowSavepoint is kept by ReleaseRowSavepoint or undone by RollbackToRowSavepoint
// (the transaction and the changes before the savepoint stay). Setting it opens the
// cursor's change (its commit then commits the transaction). One at a time per
// connection: a second set fails while one is open; a commit or rollback of the
// transaction ends it. False, with the cursor's error set, when the engine refused.
bool SetRowSavepoint(HWND window, DBCURSOR cursor);
bool ReleaseRowSavepoint(HWND window, DBCURSOR cursor);
bool RollbackToRowSavepoint(HWND window, DBCURSOR cursor);
// Binds column `column` (from 0) of the row `fetch` fetched last from its result set, as
// the engine gave it, as bind variable `number` of `statement`: the value its column
// buffer holds, without the round trip through a DbNumber. False, with nothing bound,
// where that value is no integer (NULL, a decimal, a text) or no fetch of the result set
// gave it; the caller binds the buffer then.
bool BindFetchedInteger(DBCURSOR fetch, int column, DBCURSOR statement, int number);
}
