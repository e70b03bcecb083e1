// Query-by-example conditions: the text a user types into a field in query-by-example mode
// (or a DDE client sends with "[SetQBEText(field,condition)]") read, for the data type of
// the field's column, into condition entries of the SELECT builder.
//
// A condition text is a list of conditions, each
//     [connector] [operator] value
// connector AND or OR (any case; the first condition's is "AND"), operator = < > <= >= !=
// or LIKE (any case; none means "=", or "LIKE" for a text holding _ or %), and the value a
// number (digits with the program's decimal sign and thousands separator, a minus sign in
// front), a word or a quoted text (only on a CHAR or VARCHAR column), or a date and time
// the document's date format or the tool library accepts.
//
// Invariants of an answer: either a list of at least one entry (form 1, the kind in the
// data-type byte: 3 number, 4 text, 8 date and time; value, operator and connector filled,
// the rest zero) and an error record of code 0, or no list and an error record whose range
// covers the offending text. Values are texts the SELECT builder binds; none is ever
// written into SQL. The parse keeps no state between calls.
#pragma once

#include <string>

#include "form/core/form_heap.h"
#include "platform/win/win_types.h"

#pragma pack(push, 1)
// Why a condition text was refused and where: a 0-based character offset and a length.
struct QbeError {
  WORD code;
  WORD start;
  WORD length;
};
#pragma pack(pop)
static_assert(sizeof(QbeError) == 6);

// Error codes.
#define QBE_ERROR_NONE 0
#define QBE_ERROR_PARSER 106      // a failure of another kind
#define QBE_ERROR_SYNTAX 109
#define QBE_ERROR_TOKENLONG 112   // a token longer than 254 characters
#define QBE_ERROR_MEMORY 121
#define QBE_ERROR_COMPLEX 122     // more conditions than one list holds
#define QBE_ERROR_DATETIME 123    // a date or time the tool library did not accept
#define QBE_ERROR_DATATYPE 127    // a text compared with a column that is not CHAR or VARCHAR

// Kinds of a parsed entry (its data-type byte until the collector puts the column's there).
#define QBE_KIND_NUMBER 3
#define QBE_KIND_TEXT 4
#define QBE_KIND_DATETIME 8

// The longest token the scanner takes.
#define QBE_MAXTOKEN 254

// A FormArray of SqleCondition entries in a FormHeap of its own.
typedef FormArray QbeConditionList;

// The conditions of `text` for a column of `dataType` (DBTYPE_); 0 when refused, with the
// reason in `error` (may be null). The caller frees the list with QbeFreeConditionList.
QbeConditionList QbeParseCondition(LPCSTR text, QbeError* error, BYTE dataType);
void QbeFreeConditionList(QbeConditionList list);

// The field name and condition of a DDE execute item "[SetQBEText(field,condition)]": the
// field runs from behind the first "(" to the first ",", the condition is everything
// after that comma (commas and parentheses included) up to the item's closing ")". FALSE
// when the item has no "(" or no comma.
bool QbeSplitDdeItem(LPCSTR item, std::string* field, std::string* condition);
