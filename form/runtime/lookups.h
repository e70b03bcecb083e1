// Lookups: a data field filled from another table when the user changes the field named as
// its source. The descriptor (FOMP_LOOKUP of the field, written by the designer's lookup
// dialog and stored in the form file unchanged) names the table, the column whose value is
// taken, the column matched against the source's value, and what a miss does.
//
// The lookups of a form are collected into its dependency record before run mode
// (FrtCollectLookups); every accepted edit of a field runs those whose source it is
// (FrtRunLookup, through FormRecalcDependents). Each run is one SELECT with the source's
// value bound, made, run and destroyed at once (a probe query, probe_query.h).
#pragma once

#include <cstddef>

#include "form/core/frmobj.h"

#pragma pack(push, 1)
struct LookupDesc {
  char table[64];         // "creator.table"
  char resultColumn[64];  // stored into the field
  char matchColumn[64];   // compared with the source's value
  char sourceField[40];   // name of the form's field whose value is matched
  WORD missAction;        // LOOKUP_MISS_
  char defaultText[80];
  WORD reportFlags;  // LOOKUP_REPORT_
  char message[80];  // empty: text 144
  WORD newRowsFill;  // in the new-rows view: 0 fill only an empty field, 1 one that differs
};
#pragma pack(pop)
static_assert(sizeof(LookupDesc) == 398 && offsetof(LookupDesc, missAction) == 232 &&
              offsetof(LookupDesc, defaultText) == 234 && offsetof(LookupDesc, reportFlags) == 314 &&
              offsetof(LookupDesc, message) == 316 && offsetof(LookupDesc, newRowsFill) == 396);

#define LOOKUP_MISS_EMPTY 0
#define LOOKUP_MISS_DEFAULT 3
#define LOOKUP_REPORT_BOX 0x01
#define LOOKUP_REPORT_STATUS 0x02
#define LOOKUP_REPORT_BEEP 0x04

// One element of the dependency record's lookup array: the field and a copy of its
// descriptor.
struct LookupEntry {
  FormObject* field;
  LookupDesc desc;
};

// FrtLookupQuery results.
#define LOOKUP_TEXT 0     // the value's text in the buffer
#define LOOKUP_NOROW 1    // the buffer emptied
#define LOOKUP_PICTURE 2  // a picture object: its DWORD handle at the buffer's start
#define LOOKUP_LONG 3     // a kernel heap block (JMEMFREE) holding the long value: its pointer at the start
#define LOOKUP_FAILED (-1)
#define LOOKUP_BUFFERSIZE 256

// Runs the field's lookup on the connection; the result code, the value in `buffer`
// (LOOKUP_BUFFERSIZE bytes).
int FrtLookupQuery(FormObject* field, WORD connection, LPSTR buffer);
// The object-library client pictures made from long results belong to (the document's).
DWORD& FrtLookupObjectClient();
