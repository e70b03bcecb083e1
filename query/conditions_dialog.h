// The conditions dialog "Where" (row conditions, or in HAVING mode the group conditions
// of a summarising query): its upper half edits one condition — left operand, operator,
// right operand — and lends the condition list (condition_list.h, the lower half) the
// exchange of a condition with the controls.
//
// Operand kinds of one run: the left picker chooses column or formula, the right picker
// column, formula or value; list and range follow from the operators IN and BETWEEN.
// Values of the left column are listed in the right list (the preferences say how
// many); the last column listed is remembered so that a repeated choice lists nothing
// new. A condition is stored only when its operands pass the type check; the document's
// lists change only on OK.
#pragma once

#include "platform/win/win.h"
#include "query/conditions.h"

struct QueryDocument;

extern "C" {
// 1 OK, 0 cancelled, -1 when the dialog cannot be created (message 6 shown). After OK a
// complete query that re-executes after changes is executed; the window is updated.
int QryAskConditions(HWND window, QueryDocument* doc);
BOOL CALLBACK DLGWHERECLAUSE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The value check of a typed value against a condition's left operand, as the dialog
// makes it: the value's type (the parse of the text) must fit the left operand's type.
// valueType receives the type the value is stored with, dateConstant whether it was
// typed as a date constant.
BOOL QryValueFitsCondition(HWND window, QueryDocument* doc, const QueryCondition& condition, LPCSTR text,
                           int* valueType, BOOL* dateConstant);
// Change condition: every row condition whose value is the old text of "(old,new)" gets
// the new one where it fits; the query is not executed.
void QryChangeConditionValues(LPCSTR text, QueryDocument* doc);
}
