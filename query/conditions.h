// Query conditions: the 161-byte condition record (also the query file's image of a
// condition), condition groups (one pair of parentheses each), the display text of a
// condition, copying and freeing lists, and the data-type rule for right operands.
//
// A list owns the texts of its records: the left text unless the left operand is a
// formula, the right text when the right operand is a column or a value. Expression
// handles belong to the expression context; a condition never frees one.
#pragma once

#include <cstddef>
#include <string>

#include "query/column_catalog.h"

#define QOPND_COLUMN 1
#define QOPND_FORMULA 2
#define QOPND_VALUE 3
#define QOPND_LIST 5
#define QOPND_RANGE 6

#define QRY_OPERATOR_COUNT 16

#pragma pack(push, 1)
struct QueryCondition {
  WORD leftKind;
  WORD rightKind;
  WORD connector;  // to the next condition: 0 AND, 1 OR
  BYTE valueType;  // data type code of a value operand, 0 unknown
  char leftTable[64];
  char rightTable[64];
  char op[20];
  WORD leftOperand;   // column: owned text; formula: expression handle
  WORD rightOperand;  // column, value: owned text; formula, list, range: expression handle
  WORD dateConstant;  // 1 when a value was typed as a date constant
};
struct ConditionGroup {
  WORD first;
  WORD last;
};
#pragma pack(pop)
static_assert(sizeof(QueryCondition) == 161 && offsetof(QueryCondition, valueType) == 6 &&
              offsetof(QueryCondition, leftTable) == 7 && offsetof(QueryCondition, rightTable) == 71 &&
              offsetof(QueryCondition, op) == 135 && offsetof(QueryCondition, leftOperand) == 155 &&
              offsetof(QueryCondition, rightOperand) == 157 && offsetof(QueryCondition, dateConstant) == 159);
static_assert(sizeof(ConditionGroup) == 4);

// The operators in picker order.
extern const char* const qryOperators[QRY_OPERATOR_COUNT];

extern "C" {
// An owned condition text (a moveable global block holding a copy of text), or 0.
WORD QryCondTextCreate(LPCSTR text);
void QryCondTextFree(WORD text);

void QryCondArrayFree(HGLOBAL list);
HGLOBAL QryCondArrayCopy(HGLOBAL list);
BOOL QryDataTypeFits(int leftType, int rightType, int serverType);
}

// The text of an owned condition text ("" for 0).
std::string QryCondText(WORD text);
// Whether the left and right texts of the record are owned by it.
bool QryCondOwnsLeft(const QueryCondition& c);
bool QryCondOwnsRight(const QueryCondition& c);
// An operator that takes no right operand ("IS NULL", "IS NOT NULL").
bool QryIsNullOperator(const char* op);

// The display text of condition index as a new moveable global block, or 0.
HGLOBAL QryCondFormatText(const QryQueryFields& q, HGLOBAL list, int index, BOOL connectorFlag);
// The data type of a column of one of the query's tables, folded (numbers 3, texts 4).
int QryColumnDataType(HWND window, QryQueryFields& q, const char* table, const char* column);
// The data type of a formula: 3 number, 8 date, 4 text; 0 when unknown.
int QryFormulaDataType(HEXPRCTX context, HEXPR formula);
