// Formulas: named expressions of the query's expression context. The query's column
// lists (selected columns, sort, grouping) name a formula as its name followed by "()";
// the dialogs list formulas that way and map a row back to its expression. Lists and
// ranges live in the same context but are never listed as formulas.
//
// The evaluator asks the document, through the context's user value, whether a formula
// may be deleted (not while the query uses it), for the values of a column (the
// builder's value list) and tells it when a formula was renamed (the column lists and
// the result headings follow the new name; conditions hold handles and need nothing).
#pragma once

#include <string>

#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"

struct QueryDocument;

extern "C" {
// The expression of a list row "NAME()", or 0.
HEXPR QryFormulaFromRowText(HEXPRCTX context, LPCSTR text);
// Fills the list box with name + "()" of every named formula of the context, in ordinal
// order; formulas that use an aggregate only with `aggregates`. The evaluator's data type
// of the expression with ordinal 0 when it was listed, else -1.
int QryListFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates);
// The same, keeping the formulas whose type fits a left operand of leftType (3 numbers,
// 8 to 10 dates, 4 texts; nothing for other types).
int QryListFittingFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates, int leftType);
// The expression of the list's selected row, or 0.
HEXPR QrySelectedFormula(HWND dialog, int listId, HEXPRCTX context);
// Selects the row of the expression; its index, or -1.
int QrySelectFormula(HWND dialog, int listId, HEXPRCTX context, HEXPR expression);

// The evaluator's callbacks (registered when the query creates its context).
BOOL QUERYCANDELETEEXP(HEXPRCTX context, HEXPR expression, HWND window);
BOOL LISTSUPPLYCOLUMNVALUES(HEXPRCTX context, LPCSTR column, HWND list, BOOL initial, LPWORD out);
void FORMULANAMECHANGED(HEXPRCTX context, LPCSTR oldName, LPCSTR newName);
}

// The name of an expression ("" when it has none).
std::string QryExpressionName(HEXPRCTX context, HEXPR expression);
