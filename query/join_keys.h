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

struct QryQueryFields;

extern "C" {
// True when the join records link every table of the list with every other one (one
// table: always; several and no joins: never).
BOOL QryTablesAllJoined(HGLOBAL tables, HGLOBAL joins);
}

// Joins proposed for a query without any: the kernel's join keys from the foreign keys
// when they join all tables (one key per table but the first), otherwise pairs of
// matching columns for the table pairs not yet joined. A new GlobalArray, or null when
// nothing was found; *failed tells a failure from an empty proposal.
HGLOBAL QryProposeJoins(HWND window, QryQueryFields& q, bool* failed);
