// The rule records a data field keeps in its properties and the form file holds as they
// are: the validation block (FOMP_VALIDATION) with its four rules, the value sets behind
// them (FOMP_VALUESET + rule; the pick list FOMP_PICKLIST has the same layout), and the
// initial-value rule (FOMP_INITVALUE). The designer's dialogs write them; validation.cpp
// and initial_values.cpp read them.
#pragma once

#include <cstddef>

#include "platform/numlib/numlib.h"
#include "platform/win/win_types.h"

// Validation block flags.
#define VRF_REQUIRED 0x01
#define VRF_UNIQUE 0x02
#define VRF_MUSTEXIST 0x04  // excludes VRF_UNIQUE
#define VRF_INPUTMASK 0x08

// Tests of a rule, run in this order.
#define RULE_BELOW 0x01
#define RULE_ABOVE 0x02
#define RULE_RANGE 0x04
#define RULE_VALUESET 0x08
#define RULE_TESTS 0x0F

// The value set of rule n is property FOMP_VALUESET + n.
#define FOMP_VALUESET 55
#define VALUESET_TABLE 1  // a table name and a column name follow the head
#define VALUESET_LIST 2   // a double-NUL list of values follows the head

// Initial-value kinds.
#define IVK_VALUE 1
#define IVK_COUNTER 2

// Format-record flags that concern initial values.
#define FMTF_AUTOREADONLY 0x0010
#define FMTF_PREVROW 0x0040

#pragma pack(push, 1)
struct RuleRecord {
  WORD flags;      // RULE_
  char below[40];  // limits as display text
  char above[40];
  char low[40];
  char high[40];
  DWORD color;  // RGB given to the field when a colour rule is met; rule 0 leaves it 0
};
struct ValidationRules {
  BYTE flags;  // VRF_
  BYTE reserved;
  char inputMask[40];
  WORD shownColorRule;
  RuleRecord rules[4];  // 0 the validation rule, 1-3 the colour rules
};
struct ValueSetHead {
  WORD source;    // VALUESET_
  WORD distinct;  // pick list only
  SHORT maxRows;  // pick list only; -1 all
};
#pragma pack(pop)
static_assert(sizeof(RuleRecord) == 166 && sizeof(ValidationRules) == 708 &&
              offsetof(ValidationRules, rules) == 44 && sizeof(ValueSetHead) == 6);
