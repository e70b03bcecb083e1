// Resolution of bare column names to the table that has them (a bare name is only
// meaningful when exactly one table of the query has such a column) and the lookup of
// user-given column titles (a StrBlock of pairs: column text, title).
#pragma once

#include <string>

#include "query/column_catalog.h"

// False when the bare name is ambiguous or a description failed (then *errorCode, when
// given, holds the kernel's error). table receives the one table found, or stays empty.
// With one table and no oneTable flag, nothing is described and the answer is true.
bool QryResolveColumnTable(HWND window, QryQueryFields& q, const char* column, std::string& table, bool oneTable,
                           int* errorCode);
// True when the bare column name occurs in at most one table, or the query has one table.
bool QryColumnIsUnique(HWND window, QryQueryFields& q, const char* column, int* errorCode);
// The table part of a qualified column text; otherwise the table resolved.
bool QryColumnTable(HWND window, QryQueryFields& q, const char* columnText, std::string& table);
// Looks the column up in the titles list (both sides qualified when the table is found).
bool QryColumnTitle(HWND window, QryQueryFields& q, HGLOBAL titles, const char* columnText, std::string& title);
// The same, answering the index of the pair found (the result column it titles) or -1.
int QryColumnTitlePair(HWND window, QryQueryFields& q, HGLOBAL titles, const char* columnText, std::string* title);

struct QueryDocument;
extern "C" {
// Replaces the document's titles list by the headings the result table shows now: one
// pair (column text, heading) per result column. The new list, or null when memory is
// short (the document then has no titles).
HGLOBAL QryRebuildTitles(HWND tableWindow, QueryDocument* doc);
}
