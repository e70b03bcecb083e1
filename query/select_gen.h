// The SELECT text of a query, generated from its lists clause by clause each time it is
// executed, shown, copied or served: select list, FROM, WHERE (joins, then the row
// conditions), GROUP BY, HAVING (the group conditions), ORDER BY. Each clause is a
// moveable global block; QryBuildSelect concatenates them into the caller's block.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "query/column_catalog.h"

// Building a SELECT runs in two steps. Resolving asks the database: it makes the
// effective select list (stored in the record) and writes the column reference of each
// of its columns, describing each table once. Generating is then a function of the
// document's lists and the resolved columns: no clause builder calls the driver.

// Internal routines of the module (C++ linkage): they take the document's fields.
// The effective select list (a new StrBlock): the selected columns, or all columns,
// followed by every sort and group column not yet among them; 0 on failure.
HGLOBAL QryEffectiveSelectList(HWND window, QryQueryFields* q);

// The columns of a SELECT once resolved.
struct QrySelectColumns {
  std::vector<std::string> effective;             // the effective select list
  std::map<std::string, std::string> references;  // each column of it -> its column reference
};
// Replaces the record's effective select list (or, without remakeEffective, takes the
// one it holds) and resolves its columns; false (the missing table reported) when a
// table they need cannot be described.
bool QryResolveSelectColumns(HWND window, QryQueryFields* q, QrySelectColumns* out, bool remakeEffective = true);

// The whole SELECT text in a new moveable block the caller frees, or 0: resolved, then
// generated.
HGLOBAL QryBuildSelect(HWND window, QryQueryFields* q, BOOL withOrderBy, BOOL withWhere, BOOL withGroupBy);

// The clauses, generated from the document and the resolved columns.
HGLOBAL QryBuildSelectList(QryQueryFields* q, const QrySelectColumns& columns);
HGLOBAL QryBuildFrom(QryQueryFields* q, BOOL ownerQualified);
// WHERE, or HAVING when havingMode is set.
HGLOBAL QryBuildWhere(QryQueryFields* q, BOOL havingMode);
HGLOBAL QryBuildGroupBy(QryQueryFields* q);
HGLOBAL QryBuildOrderBy(QryQueryFields* q);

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
// Gives each result column that comes from a formula of the effective select list its
// formula's SQL text (a global block), unless it has one.
void QryAttachFormulaTexts(QryQueryFields& q, HTBLCOLARRAY columns, HGLOBAL effectiveSelectList);
// The SQL text of a value operand of the given type (see the WHERE clause).
std::string QryValueSqlText(int serverType, const std::string& value, int valueType, bool dateConstant);

struct QueryDocument;
// The SELECT of a query document (the routine above on the document's fields).
HGLOBAL QryBuildSelect(HWND window, QueryDocument* doc, BOOL withOrderBy, BOOL withWhere, BOOL withGroupBy);
