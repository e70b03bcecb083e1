// A changed choice of tables carried into every part of a query that names a table, and
// the re-qualification of the tables of a query read from a file written by another user.
#pragma once

#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"

struct QueryDocument;

// Old name -> new name of one table.
struct QryTableRename {
  std::string from;
  std::string to;
};

// The description of one table: its bare column names and type codes, in column order.
struct QryTableDescription {
  std::string table;
  std::vector<std::pair<std::string, BYTE>> columns;
};
using QryDescriptionSet = std::vector<QryTableDescription>;

// What a change of the table list does to the query.
struct QryTableChange {
  std::vector<std::string> removedTables, addedTables;
  std::vector<std::string> removedColumns, addedColumns;  // named as in their set
  std::vector<QryTableRename> columnRenames, tableRenames;
  QryDescriptionSet oldSet, newSet;
  std::vector<HEXPR> doomed;  // in the order found
  bool noLongerSummarising = false, nowSummarising = false;
};

extern "C" {
// Runs the tables dialog and carries the choice into the query; false when cancelled,
// when the dialog cannot run or when the change cannot be applied (the query is as it was).
BOOL QryChangeTables(HWND window, QueryDocument* doc);
// The join command: the join-key dialog; answers its result - 1.
int QryAskJoinKeys(HWND window, QueryDocument* doc);

// The table list re-qualified for currentUser: a table of currentUser loses its creator,
// a bare table gets fileUser's; every part of the query that names a rewritten table
// follows. Answers the new list (the old one, unchanged, when nothing changed or memory
// is short); the caller frees the old one.
HGLOBAL QryRequalifyTables(LPCSTR fileUser, LPCSTR currentUser, HGLOBAL tables, QueryDocument* doc);
}

// The tables' descriptions (a table that cannot be described: false, the kernel has
// reported the database error).
bool QryDescribeTables(HWND window, QueryDocument* doc, HGLOBAL tables, QryDescriptionSet* set);
// The name of column i of description k within its set: bare when no other table of the
// set has a column of that name, else qualified by the table as SQL writes it.
std::string QryDescribedColumnName(QueryDocument* doc, const QryDescriptionSet& set, size_t k, size_t i);
// Works out the change from the document's tables to `tables` (the query type already
// set to the new one; oldSimpleQueries is the type before). False on a failed describe.
bool QryBuildTableChange(HWND window, QueryDocument* doc, HGLOBAL tables, WORD oldSimpleQueries,
                         QryTableChange* change);
// Applies a change to every part of the query (joins, lists, conditions, context).
bool QryApplyTableChange(HWND window, QueryDocument* doc, QryTableChange& change);

// Renames tables in the column lists, conditions, join keys and column items of the query.
// A list that cannot be rewritten for lack of memory stays as it was.
void QryRenameTablesInQuery(QueryDocument* doc, const std::vector<QryTableRename>& renames);
