// The SELECT text of a query, generated from its lists clause by clause each time it is
// executed, shown, copied or served: select list, FROM, WHERE (joins, then the row
// conditions), GROUP BY, HAVING (the group conditions), ORDER BY. Each clause is a
// moveable global block; QryBuildSelect concatenates them into the caller's block.
#pragma once

#include <string>

#include "query/column_catalog.h"

// Internal routines of the module (C++ linkage): they take the document's fields.
// The effective select list (a new StrBlock): the selected columns, or all columns,
// followed by every sort and group column not yet among them; 0 on failure.
HGLOBAL QryEffectiveSelectList(HWND window, QryQueryFields* q);
// The whole SELECT text in a new moveable block the caller frees, or 0. The record's
// effective select list is replaced by a new one.
HGLOBAL QryBuildSelect(HWND window, QryQueryFields* q, BOOL withOrderBy, BOOL withWhere, BOOL withGroupBy);

HGLOBAL QryBuildSelectList(HWND window, QryQueryFields* q);
HGLOBAL QryBuildFrom(HWND window, QryQueryFields* q, BOOL ownerQualified);
// WHERE, or HAVING when havingMode is set.
HGLOBAL QryBuildWhere(HWND window, QryQueryFields* q, BOOL havingMode);
HGLOBAL QryBuildGroupBy(HWND window, QryQueryFields* q);
HGLOBAL QryBuildOrderBy(HWND window, QryQueryFields* q);

// Rewrites a table name in place as it is written in SQL (owner dropped unless the
// server takes owner-qualified references).
void QryQualifyTable(QryQueryFields* q, LPSTR table);
// The outer-joined table when the server writes OUTER in the FROM clause, else "".
std::string QryOuterTable(QryQueryFields* q);
// "(" + the formula's SQL text + ")" into buffer (cut to size); answers its length + 3,
// 0 when the formula is unknown.
int QryFormulaSqlText(QryQueryFields* q, HEXPRCTX context, LPCSTR formulaName, LPSTR buffer, int size);
int QryFormulaSqlLength(QryQueryFields* q, HEXPRCTX context, LPCSTR formulaName);

// A formula is stored as its name followed by "()".
bool QryIsFormulaName(const std::string& name);
// The SQL text of a value operand of the given type (see the WHERE clause).
std::string QryValueSqlText(int serverType, const std::string& value, int valueType, bool dateConstant);

struct QueryDocument;
// The SELECT of a query document (the routine above on the document's fields).
HGLOBAL QryBuildSelect(HWND window, QueryDocument* doc, BOOL withOrderBy, BOOL withWhere, BOOL withGroupBy);
