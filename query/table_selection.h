// A changed choice of tables carried into every part of a query that names a table, and
// the re-qualification of the tables of a query read from a file written by another user.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win.h"

struct QueryDocument;

// Old name -> new name of one table.
struct QryTableRename {
  std::string from;
  std::string to;
};

extern "C" {
// The table list re-qualified for currentUser: a table of currentUser loses its creator,
// a bare table gets fileUser's; every part of the query that names a rewritten table
// follows. Answers the new list (the old one, unchanged, when nothing changed or memory
// is short); the caller frees the old one.
HGLOBAL QryRequalifyTables(LPCSTR fileUser, LPCSTR currentUser, HGLOBAL tables, QueryDocument* doc);
}

// Renames tables in the column lists, conditions, join keys and column items of the query.
// A list that cannot be rewritten for lack of memory stays as it was.
void QryRenameTablesInQuery(QueryDocument* doc, const std::vector<QryTableRename>& renames);
