// Join records: pairs of table columns with an operator, an optional outer mark on
// either side and a connector to the next record. The document keeps them as a
// GlobalArray of these 286-byte records, and the query file stores that block as it is.
#pragma once

#include <cstddef>

#include "platform/win/win.h"

#pragma pack(push, 1)
struct JoinKeyRecord {
  WORD leftOuter;   // nonzero: the left table is the optional side
  WORD rightOuter;  // nonzero: the right table is the optional side
  WORD connector;   // to the next record: 0 AND, 1 OR
  char leftTable[65];
  char rightTable[65];
  char leftColumn[65];
  char rightColumn[65];
  char op[20];
};
#pragma pack(pop)
static_assert(sizeof(JoinKeyRecord) == 286 && offsetof(JoinKeyRecord, leftTable) == 6 &&
              offsetof(JoinKeyRecord, rightTable) == 71 && offsetof(JoinKeyRecord, leftColumn) == 136 &&
              offsetof(JoinKeyRecord, rightColumn) == 201 && offsetof(JoinKeyRecord, op) == 266);
