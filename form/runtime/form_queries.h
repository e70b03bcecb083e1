// The queries of an open form's objects (form_queries.cpp): their owner callback and the
// owner callbacks of the statements an apply pass makes; the services the form core calls
// are declared in frt_services.h.
#pragma once

#include "form/runtime/sqle_statement.h"

// The owner callback of a form page's or table window's statement (owner data: the object).
LRESULT FrtQueryOwnerProc(SqleStatement* statement, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2);
// Refreshes the object's fields after a row change; FALSE without an object.
BOOL FrtShowQueryRow(FormObject* object, SqleStatement* statement);
// The sort list (entries "ASC" or "DESC", a tab, a field name) as (qualified column
// reference, direction) pairs in a locked global block, its size in *size; 0 when no entry
// names a field of the object.
HGLOBAL FrtBuildOrderList(FormObject* object, const char* sortList, WORD length, DWORD* size);
// 1 the result holds an update-key column of one of the form's tables, 0 it holds none,
// -1 the rows are written by the row identifier.
LRESULT FrtResultHasUpdateKey(FormObject* object);
LRESULT SqleDescribeOwnerProc(SqleStatement* statement, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2);
// The apply pass's statements (owner data: the form object): updates and deletes take the
// stored update keys (property 204) as their definition.
LRESULT FrtUpdateOwnerProc(SqleStatement* statement, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2);
LRESULT FrtDeleteOwnerProc(SqleStatement* statement, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2);
LRESULT FrtInsertOwnerProc(SqleStatement* statement, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2);
