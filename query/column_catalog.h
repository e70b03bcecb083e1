// The columns of a query's tables: one kernel column array per table, described from
// "SELECT * FROM table" on the connection cursor and kept with qualified names
// ("EMP.NAME") until the table list changes; the listing of all columns; the column
// reference rule (bare when unique among the tables, else table and column).
//
// QryQueryFields names the fields of the query document that these routines and the
// SELECT builder read; the handle fields point into the document, so that arrays made
// here (the column-array cache, the effective select list) are stored in its record.
#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "platform/appkrn/appkrn_db.h"
#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"

struct QueryDocument;

struct QryQueryFields {
  WORD noDuplicates = 0;
  WORD joinConnector = 0;       // 0 AND, 1 OR between the joins and the conditions
  HGLOBAL tables = nullptr;     // StrBlock of table names
  HGLOBAL selectedColumns = nullptr;  // StrBlock; null = all columns
  HGLOBAL sortList = nullptr;   // StrBlock of pairs: name, "ASC"/"DESC"
  HGLOBAL joinRecords = nullptr;      // GlobalArray of JoinKeyRecord
  HGLOBAL whereConditions = nullptr;  // GlobalArray of QueryCondition
  HGLOBAL whereGroups = nullptr;      // GlobalArray of ConditionGroup
  HGLOBAL groupColumns = nullptr;     // StrBlock
  HGLOBAL havingConditions = nullptr;
  HGLOBAL havingGroups = nullptr;
  Handle16<HGLOBAL>* tableColumnArrays = nullptr;  // GlobalArray of HTBLCOLARRAY words
  Handle16<HGLOBAL>* effectiveSelectList = nullptr;
  HEXPRCTX exprContext = nullptr;
  int serverType = 0;
  DBCURSOR connectionCursor = 0;
  const char* database = "";
  const char* user = "";
  QueryDocument* document = nullptr;  // the record these fields belong to, when there is one
};

extern "C" {
// A new block (100 bytes at least) holding "SELECT * FROM " and the table name, quoted
// as the server needs.
HGLOBAL QrySelectStarFrom(int serverType, LPCSTR table);
// Prefixes every column name of the array with the table ("T.C"); stops at a name
// that already carries the table. Answers 1.
int QryQualifyColumnNames(HTBLCOLARRAY columns, LPCSTR table);
}

// Splits "T.C" (the table part may itself be "OWNER.T") at its last dot.
void QrySplitTableColumn(std::string_view name, std::string& table, std::string& column);
// Splits "OWNER.T"; owner empty when there is none.
void QrySplitUserTable(std::string_view name, std::string& owner, std::string& table);

// The tables of the query as strings, in list order.
std::vector<std::string> QryTableNames(const QryQueryFields& q);
// The column array of table k, described and cached when missing; null (the table is
// missing or cannot be described) with the kernel's error code in *error when given.
HTBLCOLARRAY QryTableColumns(HWND window, QryQueryFields& q, int k, int* error = nullptr);
// The name of a column record: its formula text when it has one.
std::string QryColumnRecordName(const TblColumn* column);
// Frees every cached column array and the cache itself.
void QryFreeTableColumns(QryQueryFields& q);

// The table name written in SQL: without its owner unless the server takes
// owner-qualified column references.
std::string QryQualifiedTable(const QryQueryFields& q, std::string_view table);

// How many of the query's tables have a column of this bare name, counted up to 2;
// table receives the table of the first. -1 when a table cannot be described: its index
// in *failedTable, the kernel's error in *errorCode (when given).
int QryCountColumnTables(HWND window, QryQueryFields& q, const char* column, std::string* table, int* failedTable,
                         int* errorCode);

// Column reference of a plain column "T.C" or "C": bare when the column name is unique
// among the tables, else the qualified table and the column. False when a table cannot
// be described (missingTable names it).
bool QryColumnReference(HWND window, QryQueryFields& q, std::string_view name, std::string& out,
                        std::string& missingTable);

// Every column of every table as a column reference, in a new StrBlock; 0 with message
// 221 when a table is missing.
HGLOBAL QryListAllColumns(HWND window, QryQueryFields& q);

// The query's expression context: server pictures and date wraps set, and with
// columnItems every column of every table added as an item (by its column reference)
// and the server's functions (group functions only when allowed). 0 on failure.
HEXPRCTX QryCreateExprContext(HWND window, QryQueryFields& q, bool groupFunctionsAllowed, bool columnItems);
bool QryAddColumnItems(HWND window, QryQueryFields& q, HEXPRCTX context);
int QryAddServerFunctions(HWND window, QryQueryFields& q, HEXPRCTX context, bool groupFunctionsAllowed,
                          bool groupFunctionsOnly);
// Replaces the column items after a new describe.
void QryReloadColumnItems(QryQueryFields& q, HWND window);

struct QueryDocument;

// The fields of a query document for the routines above, written back (the column-array
// cache and the effective select list) when it goes out of scope.
class QryDocumentFields {
 public:
  explicit QryDocumentFields(QueryDocument* doc);
  ~QryDocumentFields();
  QryDocumentFields(const QryDocumentFields&) = delete;
  QryDocumentFields& operator=(const QryDocumentFields&) = delete;
  QryQueryFields& fields() { return q_; }

 private:
  QueryDocument* doc_;
  Handle16<HGLOBAL> arrays_{nullptr}, effective_{nullptr};
  QryQueryFields q_;
};

// Flags of QryListTableColumns.
#define QRY_LIST_NOLONG 1
#define QRY_LIST_NOSYSTEM 4

// Fills a list or combo box with the bare names of a table's columns, leaving out long
// columns (QRY_LIST_NOLONG) and the server's system columns (QRY_LIST_NOSYSTEM).
// Answers 0, or -1 when the table is not one of the query's or cannot be described.
int QryListTableColumns(HWND list, HWND window, QryQueryFields& q, const char* table, bool isCombo, int flags);
// True when the names are equal once an owner part equal to the connected user is removed.
bool QrySameTable(const QryQueryFields& q, const char* a, const char* b);
