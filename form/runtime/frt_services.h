// The services of the form run time that the form core calls, each declared once with its
// contract. The object-tree, window-binding, marking and column-reference services are
// built (object_tree.cpp, table_checks.cpp), values and their text (values.cpp, which
// values.h completes), and the field windows' text, their modified mark and focus
// (field_text.cpp); every other one is a placeholder
// until its part of the run time is built: it answers the failure value of its contract
// and writes one log note naming itself (form/core/form_placeholders.cpp lists them all).
#pragma once

#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_formed.h"

struct FormDocument;
struct FormCatalog;
struct SqleStatement;
struct DbNumber;

// Statement messages the core sends.
#define SQLEM_GETROW 8
#define SQLEM_DELETEROW 15
#define SQLEM_SETROW 16
#define SQLEM_ISLASTROW 22
#define SQLEM_GETACCESS 264
#define SQLEM_COLUMNCHANGED 17
#define SQLEM_TESTROWFLAGS 19
// Its argument: the column reference and the format text, one after the other (two texts).
#define SQLEM_SETCOLUMNFORMAT 263
// Steps of SqleRun: text, describe, bind, execute, access, update key.
#define SQLE_STEPS_RUN 0x3035
#define SQLE_STEPS_REQUERY 0x35

#pragma pack(push, 1)
// What SqleAddConnection connects with.
struct SqleConnectionInfo {
  char database[65];
  char user[65];
  char password[65];
};
#pragma pack(pop)
static_assert(sizeof(SqleConnectionInfo) == 195);

// ---- Ribbons, start and end ----
// A "FormRibbon" child built from the dialog template, 0 on failure.
HWND CREATERIBBON(HWND parent, HINSTANCE instance, LPCSTR templateName, WORD childId);
// Registers "FormRibbon" and loads the row-state bitmaps; the class atom, 0 on failure.
ATOM RBNINIT(HINSTANCE instance);
// Deletes the row-state bitmaps; 0.
int RBNTERMINATE();
// Row-cache support and the statement classes; nonzero on success.
BOOL SqleInit(HINSTANCE instance);
// Frees the statement class registry; nonzero when the row caches could be freed.
BOOL SqleTerminate();
// The query-by-example scanner tables; nonzero on success.
BOOL QbeLoadParserTables(HINSTANCE instance);

// ---- Connections and statements ----
// The connection id of the three texts (connecting once), 0 on failure.
WORD SqleAddConnection(SqleConnectionInfo* info);
// Closes the connection's cursors and removes it; nonzero when removed.
BOOL SqleRemoveConnection(WORD connection);
// Property 0 no-row-id flag, 1 server kind, 2 DBA authority, 6 server kind is 1; 0 for an
// id that is not registered (the texts of a login are not handed out).
LONG SqleGetConnectionInfo(WORD connection, WORD property);
// A cursor of the connection (the document's has sharing class 16), 0 on failure.
DBCURSOR SqleOpenCursor(WORD connection, void* owner, WORD sharingClass);
// A statement message (p1, p2) to the statement's class procedure; its answer, 0 for no
// statement.
LRESULT SqleSend(SqleStatement* statement, WORD message, LPARAM p1, LPARAM p2);
// Detaches the statement from its row cache, sends SQLEM_DESTROY and frees it; nonzero
// when destroyed.
BOOL SqleDestroyStatement(SqleStatement* statement);
// Runs the statement steps of the flag word on row 0; the last step's answer, 0 when a
// step failed.
LRESULT SqleRun(SqleStatement* statement, WORD steps);
// Moves to the row (-1 first, -2 next, -3 previous, -4 last); nonzero when it exists.
BOOL SqleFetchRow(SqleStatement* statement, LONG row);
// Move the statement's row cache; nonzero when a row was reached.
BOOL SqleFetchFirst(SqleStatement* statement);
BOOL SqleFetchNext(SqleStatement* statement);
BOOL SqleFetchPrevious(SqleStatement* statement);
BOOL SqleFetchLast(SqleStatement* statement);
// The statement of the object (property 6) or of its first child, with the object that
// holds it; 0 when none.
SqleStatement* SqleGetObjectQuery(FormObject* object, FormObject** holder);
// The statement of the object's data source and its row-cache id; 0 when none.
SqleStatement* SqleGetSourceQuery(FormObject* object, WORD* cacheId);
// Destroys the statements held by the object and its children.
void SqleDestroyFormQueries(FormObject* object);
// Re-runs the object's query; nonzero on success.
BOOL SqleRequeryObject(FormObject* object);
// The link list as condition entries of the dependent tables; nonzero on success.
BOOL SqleBuildJoinConditions(FormObject* object);
// Frees the form catalogue; answers 0, the value the caller stores back.
FormCatalog* SqleFreeCatalog(FormCatalog* catalog);
// 0 row cache id, 1 connection id, 2 owner data, 3 source kind, 4 flags, 5 nonzero when
// the first fetch found a row, 6 owner window, 7 owner object, 8 the owner object's
// catalogue; 0 for no statement or another field.
LRESULT SqleGetInfo(SqleStatement* statement, WORD field);
// The catalogued table's read-only word (nonzero: the user may not change it); 0 when not
// catalogued.
BOOL SqleIsTableReadOnly(FormCatalog* catalog, LPCSTR table);
// Describes one column through a throw-away SELECT; nonzero with its type in `column`.
BOOL SqleDescribeColumn(FormObject* form, HWND documentWindow, LPCSTR columnRef, WORD connection, TblColumn* column);
// The SELECT of every object under the form with property 150; 0 on failure.
BOOL SqleCreateFormQueries(HWND documentWindow, FormObject* form, WORD connection);
// Runs the object's statement; 0 on failure.
BOOL SqleOpenObjectQuery(FormObject* object, WORD reserved);
// Number of result rows (capped at 32752 with message 67), 0 on failure or while busy.
WORD SqleCountRows(SqleStatement* statement, HWND window);
// The statement of the form or table window the object belongs to, 0 when none.
SqleStatement* SqleGetTableQuery(FormObject* object);
// Turns the fetched values of a row-source statement into display text in place; nonzero
// on success.
BOOL SqleFormatFetchedRow(SqleStatement* statement);

// ---- The form catalogue, as the statement layer asks it ----
// Index of the catalogued table, -1 when none.
int SqleFindCatalogTable(FormCatalog* catalog, LPCSTR table);
// The table's access byte (1 select, 2 insert, 4 update, 8 delete, 0x40 all columns, 0x7F
// all), 0 when not catalogued.
BYTE SqleGetTableAccess(FormCatalog* catalog, LPCSTR table);
// The table's row-identifier column (without table part) into `column` (room for
// FOM_COLUMNREFSIZE bytes); nonzero when it has one.
BOOL SqleGetRowIdColumn(FormCatalog* catalog, LPCSTR table, LPSTR column);
// ORs the catalogue's column flags into the records of the same name; nonzero when the
// table is catalogued.
BOOL SqleMarkCatalogColumnFlags(FormCatalog* catalog, LPCSTR table, HTBLCOLARRAY columns);

// ---- Row caches ----
// The start and end of the cache module; nonzero on success.
BOOL CacheInit(HINSTANCE instance);
BOOL CacheTerminate();
// Nonzero when a cache was removed.
BOOL CacheDestroy(WORD cacheId);
// 1 statement, 2 own hidden window, 3 rows-in-table mode, 4 background fetch, 5 row count,
// 6 table window; 0 for an unknown id.
LRESULT CacheGetInfo(WORD cacheId, WORD what);
// what 4 background fetch, 8 storing row: the previous value.
LRESULT CacheSetFlag(WORD cacheId, WORD what, LRESULT value);
LRESULT CacheSetTableMode(WORD cacheId, WORD mode);
LRESULT CacheSendTable(WORD cacheId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CacheAttachStatement(WORD cacheId, SqleStatement* statement);
BOOL CacheDetachStatement(WORD cacheId, SqleStatement* statement);
// Rows below 0 mean the current row.
BOOL CacheMoveToRow(WORD cacheId, LONG row);
BOOL CacheBuffersToRow(WORD cacheId, SqleStatement* statement, LONG row, BOOL force);
// The new row's number, 0 on failure.
LONG CacheAddRow(WORD cacheId);
BOOL CacheTestRowFlags(WORD cacheId, LONG row, WORD mask);
// flags: the mask in the high word, 1 set / 0 clear in the low word.
LRESULT CacheSetRowFlags(WORD cacheId, LONG row, DWORD flags);
// With makeCurrent the found row (made current); without, 1 when no row matches.
LONG CacheFindFlaggedRow(WORD cacheId, WORD flagsSet, WORD flagsClear, LONG start, BOOL forward, BOOL makeCurrent);
LRESULT CacheSetCellModified(WORD cacheId, WORD columnId, LONG row, WORD dataType, BOOL set);
// Whether a row-cache command can act now (2 copy, 4 paste, 7 and 12 a long value edited).
BOOL CacheCanDoCommand(WORD cacheId, WORD command);
// Row-cache commands (5 copy all, 6 select all, 9 long-value edit); 0 on failure.
LONG CacheDoCommand(WORD cacheId, WORD command, WORD* out, WORD w1, WORD w2, WORD w3);
// Walk callback: the row cache of the object's statement; nonzero to go on, 0 on failure.
LRESULT CacheAttachObjectQuery(FormObject* object, LPARAM client, LPARAM reserved);
// The table windows' owner-notification hook; nonzero when it answered.
BOOL CACHEYIELDPROC(LRESULT* result, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The row cache of a table window, 0 when none.
WORD CacheFromWindow(HWND table);
// The id of the cache table's column that holds a column of the cache's statement, 0 when
// none does. A hidden table of the cache's own numbers its columns after the statement's; a
// form's table window after its children, which neither hold the row identifier a SELECT
// may lead with nor need to follow the SELECT's order.
WORD CacheColumnId(WORD cacheId, const TblColumn* column);
// Stores a value into a cell; nonzero on success.
BOOL CacheSetCell(WORD cacheId, LONG row, WORD columnId, const void* data, LONG size, WORD flag);
void CacheClear(WORD cacheId, WORD flag);
void CacheRestart(WORD cacheId);

// ---- The form's data ----
// The answer to a data-exchange message (1020-1023): for DFFM_OPENSOURCE the transfer
// block (0 when no table of the form is shown); for the fetches 1 for a row served, 0 at
// the end (status 0) or on a failure (another status in the block).
LRESULT FrtHandleDataExchange(HWND documentWindow, UINT message, WPARAM wParam, LPARAM lParam);
// A transfer block of the form's fields served by `servingWindow`, with the `tableCount`
// entries of the table statement list (FormTableStatementEntry) behind its column map; 0
// on failure.
HGLOBAL FrtBuildFieldDescBlock(HWND servingWindow, FormDocument* document, WORD tableCount, void* statements);
// Command 4721 in data entry (a long value being edited takes it first, in the document
// window's commands): once pending edits are settled, the form's rows are copied into the
// file and through the filter the save-as dialog "In Datei kopieren" asks for (the first
// table's name proposed).
void FrtCopyFormToFile(HWND documentWindow, FormDocument* document);
// Whether 4721 can copy the form's rows: data entry, a filter installed, a table shown.
BOOL FrtCanCopyFormToFile(FormDocument* document);
// Nonzero when the caller may go on (pending row edits applied or discarded).
BOOL FrtCheckPendingEdits(HWND window, FormObject* form, BOOL ask);
void FrtApplyFormEdits(HWND window, FormDocument* document);
void FrtRequeryForm(FormDocument* document);
// Rebinds the document to its form object and its tables; nonzero on success.
BOOL FrtReloadFormTables(HWND documentWindow, BOOL rebuild);
// The object's data source (property 154), 0 when none.
FormObject* FrtGetDataSource(FormObject* object);
// Data type 12 of the catalogue (DOUBLE): a floating number for the type families.
#define FRT_TYPE_DOUBLE 12
// Whether an object of the data type fits a column of the other: 1 and 2; 3, 7 and 12;
// 4 and 5; 8 and 10; any other type only itself.
BOOL FrtTypesFit(BYTE objectType, BYTE columnType);
// The column's data type and, for a text column, its width from the document's catalogue
// into the object's FOMP_DATATYPE and FOMP_COLUMNLENGTH (0 for other types and without a
// document: their texts are never cut); a data field, or
// a multi-line field of a character column, takes at most 255 characters.
void FrtBindColumnType(FormObject* object, LPCSTR table, LPCSTR column);
// The document's current object against a column reference (two texts): TRUE when its
// data type does not fit the column's (catalogue, else a description; unknown fits
// nothing); with `show` the user is told. An object without a data type never conflicts.
BOOL FrtCheckColumnTypeConflict(HWND owner, FormDocument* document, LPCSTR columnRef, BOOL show);
// TRUE when the table of the current object (its parent's with `useParent`) exists and
// differs from the name (with `same`: equals it), and no dialog is asked or dialog
// "TableConflict" ended with 0.
BOOL FrtCheckTableConflict(HWND owner, FormDocument* document, LPCSTR table, BOOL showDialog, BOOL useParent,
                           BOOL same);
// TRUE when a data sibling of the current object (option buttons excepted) is bound to the
// same column and no dialog is asked or dialog "ColumnConflict" ended with 0.
BOOL FrtCheckColumnInUse(HWND owner, FormDocument* document, LPCSTR columnRef, BOOL showDialog);
// TRUE when a table window of the form shows the table and no dialog is asked or dialog
// "TableConflict" (about that table window) ended with 0.
BOOL FrtCheckTableInUse(HWND owner, FormDocument* document, LPCSTR table, BOOL showDialog);
// Dialog "TableConflict" with the document and the two option bytes; its result (-1: no
// dialog, after the memory message; 0 while the dialog is not built).
int FrtRunTableConflictDialog(HWND owner, FormDocument* document, BYTE a, BYTE b);
// Every windowed child bound to the column (every one for a null reference) loses its
// binding and value.
void FrtUnbindChildren(FormObject* table, LPCSTR columnRef);
// FrtFillObjectList flags.
#define FRT_LIST_CHILDREN 0x0001
#define FRT_LIST_GRANDCHILDREN 0x0002
#define FRT_LIST_COMBO 0x0008
#define FRT_LIST_DATA 0x0010
#define FRT_LIST_NONDATA 0x0020
#define FRT_LIST_COLUMNREF 0x0040
#define FRT_LIST_TABLE 0x0080
#define FRT_LIST_CLEAR 0x0100
#define FRT_LIST_CLASSNAME 0x0200
#define FRT_LIST_TYPENAME 0x0400
#define FRT_LIST_SAMECOLUMN 0x0800
#define FRT_LIST_NOLONG 0x1000
#define FRT_LIST_NOTABLES 0x2000
// The form's tables into a list (kind 0) or combo box (1): the master alone with
// `firstOnly` (its index); otherwise the dependent tables (all when there is one), with
// `clear` and `addNone` after "Kein". The control's answer, -1 without a control.
LRESULT FrtFillTableList(HWND control, FormObject* form, BOOL firstOnly, BOOL clear, BOOL addNone, WORD kind);
// The object (itself or a child) showing the table (property 61), 0 when none.
FormObject* FrtFindTableObject(FormObject* form, LPCSTR table);
// The child or grandchild bound to the table and column, 0 when none.
FormObject* FrtFindColumnObject(FormObject* object, LPCSTR table, LPCSTR column);
// Its topmost ancestor (itself for a root), 0 for no object.
FormObject* FrtGetRootObject(FormObject* object);
// Merges size, style, face (and for the colours the text colour) of the summary into the
// object's records; with the summary's state set, mixed values leave the record's own.
BOOL FrtMergeDisplayFont(const FomFontSummary* summary, FomFontRecord* font);
BOOL FrtMergeDisplayColor(const FomFontSummary* summary, FomColors* colors);
// Focus to the first enabled, writable field.
void FrtFocusFirstField(FormObject* form);
// 0 unmarks (FOMM_DESELECTED); 1 and 2 mark (FOMM_SELECTED with p1 = 1 when exactly one
// object is marked, FOMF_MARKED, the editor's mark; the only marked one's kind checked as
// the tool in the frame's menu); 1 also sets the palette's pointer tool. The answer of
// the message sent.
LRESULT FrtMarkObject(HWND window, FormObject* object, WORD mark);
// The first marked descendant, 0 when none.
FormObject* FrtFindFirstMarked(FormObject* object);
// Whether every marked windowed descendant has the same type (`type`, or the first one
// met; a type met inside a child holds only there); FALSE when none is marked.
BOOL FrtSameTypeMarked(FormObject* form, WORD type);
// Whether every marked windowed descendant offers a FOMM_GETATTRIBCAPS bit of `mask`.
BOOL FrtMarkedAllow(FormObject* object, WORD reserved, DWORD mask);
// Whether every marked windowed descendant is bound to a column, and one is.
BOOL FrtHasBoundChildren(FormObject* object);
// Whether a marked windowed descendant's column has a catalogue flag of `mask`.
BOOL FrtAnyColumnFlag(FormObject* object, WORD mask);
// After a deletion under `parent`: marks the first marked object below it, else its first
// windowed child, else its parent's (not the form); with none the document has no
// current object.
void FrtSelectAfterDelete(FormObject* parent);
// The first item of the list (or combo box) whose column of `tableName` no child or
// grandchild of `table` is bound to; -1 when all are.
int FrtFindUnusedColumn(HWND list, FormObject* table, LPCSTR tableName, BOOL skipFirst, BOOL combo);
// The first table of the form's table list no object of the form shows; 0 when none.
LPCSTR FrtFindUnusedTable(FormObject* form);
// Whether `column` is the column of the current option button while a column choice is
// pending (with `noneCounts`, "Kein" never is).
BOOL FrtIsCurrentColumn(LPCSTR column, WORD windowKind, const FormDocument* document, BOOL noneCounts);
// Decides (with `decide` 0: makes editable) and applies the state of every windowed data
// field below the form; nothing without a document.
void FrtUpdateFieldStates(FormObject* form, BOOL decide);
// Every windowed data field below loses its modified mark and its value (a new row).
void FrtClearModified(FormObject* form);
// A global block with the names of the leaf objects, 0 when none.
HGLOBAL FrtCollectObjectNames(FormObject* form, WORD mask);
void FrtUpdateRunRibbon(FormDocument* document, WORD state);
// Browse (TRUE) or edit mode; edit needs the kernel's edit token for the database (message
// 411 while another activity holds it). `force` switches even when the mode is the same.
void FrtSetBrowseMode(HWND window, BOOL browse, BOOL force);
// KDM_RELEASEEDITTOKEN: 0 when the form holds no token; 1 given back (pending edits applied
// or dropped as the user answered; the form browses); 2 kept (the user cancelled).
LRESULT FrtReleaseEditToken(HWND documentWindow);
void FrtSetPlanMode(HWND documentWindow, BOOL on, WORD flag);
// Empties every field window under the object.
void FrtClearFields(FormObject* object);
// Clears FOMF_TEXTCURRENT on all descendants.
void FrtClearValueFlags(FormObject* object);
BOOL FrtHasTableChildOnly(FormObject* form);
BOOL FrtHasSeveralTables(FormObject* form);
// Whether a statement under the object may update its table / found a row on its first
// fetch; whether the row cache of the object's query holds rows.
BOOL FrtAnyTableUpdatable(FormObject* object);
BOOL FrtAnyQueryHasRows(FormObject* object);
BOOL FrtQueryHasRows(FormObject* object);
// Whether the object's table list is exactly that one table.
BOOL FrtIsObjectTable(FormObject* object, LPCSTR table);
// For a double text (table, column): 0 when the object does not show that table, -1 when
// the column is empty or "Kein", else 1.
int FrtMatchTableColumn(FormObject* object, LPCSTR tableAndColumn);
// The text after the first '.' of a name, or the name.
LPCSTR FrtStripQualifier(LPCSTR name);
// Frees the formula dependency lists of the object; nonzero on success.
BOOL FrtFreeFormulaLists(FormObject* object);
// Every counter rule below the form starts again from its table's maximum.
void FrtResetCounters(FormObject* form);
// Each windowed data field below gets its initial value in the new row (initial_values.cpp);
// `row` is the row current before it was added (TBL_NOROW: none).
void FrtSetInitialValues(FormObject* source, LONG row);
// The field's cell text of the row into the buffer (a long cell: FrtPreviousLongCell); an
// empty text for TBL_NOROW; FALSE when the field's column or row cache is not found.
BOOL FrtPreviousRowValue(FormObject* field, LONG row, LPSTR buffer, WORD size);
// The text of the maximum of the field's column in its table (SELECT MAX); FALSE when no
// row holds a value or the query fails.
BOOL FrtCounterMaxQuery(FormObject* field, LPSTR buffer, WORD size);
// The largest value at least `bound` typed into the field's column of a pending row; FALSE
// when there is none.
BOOL FrtCounterCacheMax(FormObject* field, const DbNumber* bound, DbNumber* result);
// Puts the text into the table column's cell of the current row and marks it modified;
// FALSE when memory runs out.
BOOL FrtSetColumnCellText(FormObject* column, LPCSTR text);
// The module's tab-order dialog; the designer's tab-order hook forgets the dialog (and
// shows a palette hidden for it again) when it closes.
struct FrtTabOrderState {
  HWND dialog;         // 0 while closed
  HWND window;         // the form window whose children it orders
  BOOL paletteHidden;  // the tool palette was closed for it
  BOOL placeSaved;
  RECT place;  // its last window rectangle
};
FrtTabOrderState* FrtTabOrder();
BOOL FrtIsTabOrderOpen();
// Opens the dialog for the form window's children, hiding the tool palette; closes it
// when it is open.
void FrtShowTabOrder(HWND formWindow, FormDocument* document);
void FrtCloseTabOrder(HWND documentWindow);
// Closes it when it orders the form window (or a form of the document window).
void FrtCloseTabOrderFor(HWND window);
// FomEnumObjects steps: counting the objects that take a place in the tab order (p1 a
// LONG*); writing their entries (p1 an FrtTabStopRecord*, stopping when it is full).
struct JFEDTABORDERENTRY;
struct FrtTabStopRecord {
  LONG limit, count;
  JFEDTABORDERENTRY* next;
};
LRESULT CALLBACK FrtCountTabStopStep(FormObject* object, LPARAM count, LPARAM);
LRESULT CALLBACK FrtCollectTabStopStep(FormObject* object, LPARAM record, LPARAM);
// Plan steps (p1 the FormDocument): an object loses its references or is destroyed; 0.
LRESULT CALLBACK FrtDropBindingStep(FormObject* object, LPARAM document, LPARAM);
LRESULT CALLBACK FrtDeleteObjectStep(FormObject* object, LPARAM document, LPARAM);
// Dialog "SortData"; the dialog result, 0 when nothing was done.
int FrtRunSortDialog(HWND owner, FormDocument* document, FormObject* form);
// The table block the generators take: a double-NUL list from offset 2, the table
// ("creator.table") and then the chosen columns. Data fields with their labels for the
// master table under the form, laid out in two columns; `out` gets where the first table
// window goes (pixels). FALSE when no field was made.
BOOL FrtGenerateFields(HWND window, FormDocument* document, const void* tableBlock, RECT* out);
// A table window at `rect` (pixels) with a column per chosen column; `rect` moves below it
// for the next. FALSE when no table window with a column was made.
BOOL FrtGenerateTableWindow(HWND window, FormDocument* document, const void* tableBlock, RECT* rect);
// Dialog "Table" for the current table window; the dialog result.
int FrtRunTableDialog(HWND owner, FormDocument* document);
// Whether the cache holds rows waiting to be applied (new, changed or deleted).
BOOL CacheHasPendingRows(WORD cacheId);
// Writes the cache's pending rows to the database; nonzero on success.
LRESULT CacheApplyEdits(WORD cacheId);
// One pass of the apply each: 1 when it went through every row it found, 0 when it stopped.
BOOL CacheApplyDeletes(WORD cacheId);
BOOL CacheApplyUpdates(WORD cacheId);
BOOL CacheApplyInserts(WORD cacheId);
// The must-exist and must-be-unique rules over the cache's pending rows (validation.cpp):
// each failure asks 133/134 and marks its row ROW_REJECTED (the apply passes leave such rows
// pending); FALSE when the user answered No and the apply stops.
BOOL FrtCheckRowsBeforeApply(FormObject* object, WORD cacheId);
// The apply-edits conflict dialog over the rows of a cache's failed-rows table: the low
// byte keeps the failed inserts, the high byte the failed updates; Cancel keeps both.
WORD FrtAskApplyConflicts(HWND owner, WORD cacheId);
struct RowCache;
// Dialog "ApplyEditsConflict" over the cache (FrtAskApplyConflicts finds it by id).
WORD FrtRunApplyConflictDialog(HWND owner, RowCache* cache);
// Dialog "ColumnConflict" with the parameter; its result, -1 after the memory message.
int FrtRunColumnConflictDialog(HWND owner, LPARAM parameter);
// The dialog's title as "title - [name]" of the current object (text 99 without a name,
// 238 with two or more marked objects under the form); the number of marked objects.
int FrtSetDialogCaption(HWND dialog, FormObject* form, FormObject* current);
// Before a column object is deleted: TRUE to go on (asking message 370 when it is a sort
// criterion of its parent, Yes dropping the entry), FALSE to keep it.
BOOL FrtRemoveSortColumn(FormObject* column);
// 1 when the parent's sort list holds "ASC" with the object's name, 2 for "DESC", else 0.
WORD FrtSortDirection(FormObject* column);
// The 0-based place of that entry with the direction (1, 2) in the list; 0 when absent.
BYTE FrtSortIndex(FormObject* column, WORD direction);

// ---- Windows of objects ----
// The object bound to a window of the form editor (its long 0 holds the identity).
FormObject* FetGetWindowObject(HWND window);
void FetSetWindowObject(HWND window, FormObject* object);
// Stores the window as the object's property 1.
void FetSetObjectWindow(FormObject* object, HWND window);
// The nearest ancestor (or itself) of the class "Form", 0 when none.
FormObject* FrtFindFormObject(FormObject* object);
// The document of the form that holds the object, 0 when none.
FormDocument* FrtGetObjectDocument(FormObject* object);
BOOL FrtIsFormObject(const FormObject* object);
BOOL FrtIsTopLevel(const FormObject* object);
// The object whose window it is, 0 when none.
FormObject* FrtFindObjectByWindow(HWND window);
// Destroys the window and deletes its object.
void FrtDeleteObjectWindow(HWND window, WORD selectAnother);
// The same for a walk over windows, never selecting another; 1.
LRESULT CALLBACK FrtDeleteWindowCallback(HWND window, LPARAM);
// A copy of the field's text in the object's heap (freed with FomFree), 0 on failure.
LPSTR FrtGetFieldText(HWND window, FormObject* object, WORD size);
int FrtGetFieldTextLength(HWND window);
BOOL FrtIsFieldModified(FormObject* object);
// Sets or clears the field window's modified flag; the flag, 0 without a window.
BOOL FrtSetFieldModified(FormObject* object, BOOL flag);
// 1 accepted, 0 refused, 2 refused with the stored value shown again.
int FrtCommitFieldText(FormObject* object, LPCSTR text);
// Walk step: the object's table refills the link values of all its rows; 1.
LRESULT CALLBACK FrtFillLinkValuesStep(FormObject* object, LPARAM reserved);
// Switches the check of an emptied field (off while the form moves the focus itself: it
// is not the user leaving the field); the previous setting. On by default.
BOOL FrtSetRequiredPrompt(BOOL on);
void FrtFocusField(FormObject* object, int start, int end);
// The table windows whose queries found a row, 0 when none.
HGLOBAL FrtListTableWindows(HWND documentWindow, FormObject* form, WORD flag);
// The two-string list "table", "column" closed by an empty string; `out`.
LPSTR FrtMakeColumnRef(LPSTR out, LPCSTR table, LPCSTR column);
// From a binding: table without creator, a point, column; `out` (empty when damaged).
LPSTR FrtColumnName(LPSTR out, LPCSTR binding);
// From a binding: creator, point, table, point, column; `out`.
LPSTR FrtFullColumnName(LPSTR out, LPCSTR binding);
BOOL FrtRenameSortColumn(FormObject* object, LPCSTR oldName, LPCSTR newName);
// The field's text colour by the first of its colour rules (1-3) the value meets, the
// class default when none; a field without a validation block keeps its colour.
void FrtApplyRuleColor(FormObject* object, LPCSTR value);
// The value text against rule 0-3 of the object's validation block (validation.cpp):
// FALSE when the rule refuses it; rule 0 then puts its reason (371-374) on the status line
// and the next focused field leaves it standing. An empty value passes.
BOOL FrtCheckValueRules(FormObject* object, LPCSTR value, WORD rule);
// Whether the field's validation block says a value is required.
BOOL FrtIsFieldRequired(FormObject* object);
// Whether the value is in the value set of the property (55-58, a list or a table column);
// without the property it is.
BOOL FrtCheckValueSet(FormObject* object, LPCSTR value, WORD property);
// In the value-set block's list (`length` bytes with its head); an empty list takes all.
BOOL FrtValueInList(FormObject* object, LPCSTR value, const void* desc, WORD length);
// Whether a row of the table has the value in the column (one query, the value bound).
BOOL FrtValueInTable(FormObject* object, LPCSTR table, LPCSTR column, LPCSTR value);
void FrtUncheckSameColumn(FormObject* parent, FormObject* object);
// The value text of the descendant of that name, 0 when none.
LPCSTR FrtGetNamedValue(FormObject* object, LPCSTR name);
int FrtCountContainers(FormObject* object);
// The value (13 bytes) as display text by the object's data type and display format (see
// values.h); 1 always. Long text, character types and other codes leave the text alone.
int FrtFormatValue(FormObject* object, const void* value, WORD valueSize, LPSTR text, WORD textSize);
// A display text as a 13-byte value by the object's data type and display format; 1
// always. A text that cannot be read (and an empty one) gives NULL; long text, character
// types and other codes leave the value alone.
BOOL FrtParseValue(FormObject* object, LPCSTR text, WORD textSize, void* result, WORD resultSize);
int FrtRunLookup(FormObject* form, void* entry, FormObject* changed);
int FrtCollectLookups(FormObject* form, void* record);
// The names of the object's children (FRT_LIST_ flags choose which and what follows each
// name after a tab); `table` is the table (FRT_LIST_TABLE), followed by a column
// (FRT_LIST_SAMECOLUMN).
void FrtFillObjectList(HWND control, FormObject* object, LPCSTR table, WORD flags);

// ---- Table windows and the editor ----
// The table control's create block of a table window object: a head from its display
// word, one column entry per child and a last empty one, then the children's titles; 0
// without a display word or memory. The caller frees it.
HGLOBAL FetTableMakeCreateBlock(BOOL runMode, FormObject* object);
// Takes a new table window into the form editor, binds it to its object and the k-th
// column window to the k-th child, and installs the form's table hooks; FALSE when the
// window is no table control.
BOOL FetTableInit(FormObject* object, HWND window, WORD flag);
// The control's columns made again from the children (font kept); FALSE when refused.
BOOL FetTableRebuild(FormObject* object, HWND window);
// The id that names a column window to its table control.
WORD FetColumnControlId(HWND columnWindow);
// The id of a form's table window's column bound to a column of the window's statement
// (matched by name); 0 when no column is.
WORD FetStatementColumnControlId(HWND table, const TblColumn* column);
// The form's hooks on a table window (the insert-column hook only in design mode); TRUE.
BOOL FetTableSetHooks(HWND window);
void FetTableSetDesignHook(HWND window);
// The k-th child bound to the k-th column window (marked again in design mode).
void FetTableBindColumns(FormObject* object, HWND window);
extern "C" {
// The table windows' notification hook: passed to the form editor; in design mode a
// column's width or place changed by the user goes into its object; in run mode the
// current row, the data source and long values follow the control.
LRESULT FETTABLEWNDPROCNOTIFY(HWND table, WORD code, LPARAM argument);
// The row of the table window's statement fetched; the owner's answer to SQLEN_ROWCHANGED,
// 0 without a statement or a row.
BOOL FETTABLEFETCHROWPROC(WORD unused, HWND table, LONG row);
// 0 without a statement, -1 when a row cache counts, else the statement's row count.
LONG FETTABLECOUNTROWSPROC(HWND table);
// Tab past the last cell of a table with rows adds a dependent row; TRUE.
BOOL FETTABLEENDCELLTABPROC(HWND table);
// The row-state mark of the row flags drawn centred in the header; TRUE.
BOOL FETTABLEDRAWROWHEADER(HWND table, HDC dc, WORD unused, WORD rowFlags, RECT* rect);
// Design mode: a new unbound column at the position; TRUE.
BOOL FETTABLEINSERTCOLUMNPROC(WORD unused, HWND table, WORD position);
}
// The form editor's user event (argument words w1, MAKELONG(w2, w3)) to every child window
// the editor manages, with intoTables first to the columns of each table window among
// them; the last answer.
LRESULT FetSendUserEvent(HWND window, WORD intoTables, WORD event, WORD w1, WORD w2, WORD w3);
// The bottom filter's branch for table windows and table columns, in run and in design
// mode: the table control handles every message itself; *result 0, FALSE.
BOOL FetTableFilterRun(LRESULT* result, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL FetTableFilterDesign(LRESULT* result, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The run time's form-editor hook 1; TRUE when consumed.
BOOL FETMSGFILTERBOTTOM(LRESULT* result, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Query by example ----
void QbeSetTextFromDde(FormDocument* document, LPCSTR text);
// 1 accepted, 0 refused.
BOOL QBEVALIDATEUSEREDIT(HWND window, WORD reserved, LONG row);
void QbeEnterMode(FormObject* object);
void QbeLeaveMode(FormObject* object);
// The condition entries of the form's fields in a heap of their own, 0 when none.
FormArray QbeCollectConditions(FormObject* object);
// The message of a refused condition on the status line and its text selected in the
// field; TRUE.
struct QbeError;
BOOL QbeReportError(FormObject* field, const QbeError* error);

// ---- Run-time utilities (run_utils.cpp) ----
// Bit n of a bit array (bit n mod 16 of 16-bit word n / 16): 1 when set.
BOOL FrtBitTest(void* array, DWORD n);
void FrtBitSet(void* array, DWORD n);
void FrtBitClear(void* array, DWORD n);
void FrtBitToggle(void* array, DWORD n);
// A new shareable block of the same size and bytes; 0 for none or when memory is short.
HGLOBAL FrtCopyGlobal(HGLOBAL block);
// Posts a left (or right) button press or release at the window's left edge, half its
// height down, and the matching WM_PARENTNOTIFY to each ancestor.
void FrtPostButtonDown(HWND window, BOOL left);
void FrtPostButtonUp(HWND window, BOOL left);
// Every `from` in the text becomes `to`.
void FrtReplaceChar(LPSTR text, char from, char to);
// A message box; text and caption are texts or string ids (values up to 0xFFFF) of the
// instance (0: the window's). The button pressed; 0 when the texts' block cannot be had.
int FrtMessageBox(HINSTANCE instance, HWND window, LPCSTR text, LPCSTR caption, UINT style);
