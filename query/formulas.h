// Formulas of a query: named expressions of its context, written in column lists as their
// name followed by "()". The routines that list them in dialogs, and the callbacks
// through which the evaluator asks the query: may a formula go, which values does a
// column have, a formula was renamed.
#pragma once

#ifndef RC_INVOKED
#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"
#endif

// Message box texts of a formula that is still in use.
#define IDS_QRY_FORMULASELECTED 62
#define IDS_QRY_FORMULACONDITION 63
#define IDS_QRY_FORMULASORT 64
#define IDS_QRY_FORMULAGROUPING 65

#ifndef RC_INVOKED
struct QueryDocument;

extern "C" {
// The expression of a row "NAME()", or 0.
HEXPR QryFormulaFromRowText(HEXPRCTX context, LPCSTR text);
// Fills the list with name + "()" of every named formula (no lists or ranges; those with
// an aggregate only with `aggregates`), in ordinal order. Answers the data type of the
// context's first expression when it was listed, else -1.
int QryListFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates);
// The same, keeping the formulas whose type fits a left operand of leftType (3 numbers;
// 8, 9, 10 dates; 4 texts; none for others).
int QryListFittingFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates, int leftType);
// The expression of the list's selected row, or 0.
HEXPR QrySelectedFormula(HWND dialog, int listId, HEXPRCTX context);
// Selects the row of the expression; its index or -1.
int QrySelectFormula(HWND dialog, int listId, HEXPRCTX context, HEXPR expression);

// The evaluator's callbacks.
BOOL CALLBACK QUERYCANDELETEEXP(HEXPRCTX context, HEXPR expression, HWND owner);
BOOL CALLBACK LISTSUPPLYCOLUMNVALUES(HEXPRCTX context, LPCSTR column, HWND list, BOOL initial, LPWORD out);
void CALLBACK FORMULANAMECHANGED(HEXPRCTX context, LPCSTR oldName, LPCSTR newName);

// The working condition list of an open conditions dialog (0 when none is open); the
// deletion check looks there too.
HGLOBAL QryOpenConditionsWorkingList();
}
#endif
