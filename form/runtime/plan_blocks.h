// The four blocks that carry a form's plan (the form object's properties 201 to 204, read
// and set with FOMM_FORM_GETTABLES ... FOMM_FORM_SETUPDATEKEYS), as they are written into
// the form file. Whoever receives a block from a message or a builder owns it.
//
// FormTableList (201): a StrBlock of table names, master first, then the dependents.
// FormTableLevels (203): one level word per table of the table list, then the word
//   FORM_TABLELEVELS_END.
// FormLinkList (202): a FormLinkListHead, then `count` FormLinkEntry records grouped by
//   dependent table; block size FormLinkListSize(count).
// FormUpdateKeys (204): one SqleStoredKey section per table of the table list, packed
//   without gaps: {n, 0, n times table NUL column NUL}; one NUL byte closes the block.
//   A section with n = 0 is the two bytes 0, 0 and holds no name.
#pragma once

#include <cstddef>

#include "platform/win/win.h"

#define FORM_PLANNAMESIZE 65
#define FORM_TABLELEVELS_END 2

#pragma pack(push, 1)
struct FormLinkEntry {
  WORD lastOfTable;  // 1 on the last pair of each dependent table
  WORD reserved[3];
  char masterTable[FORM_PLANNAMESIZE];
  char dependentTable[FORM_PLANNAMESIZE];
  char masterColumn[FORM_PLANNAMESIZE];  // empty when not chosen
  char dependentColumn[FORM_PLANNAMESIZE];
  char comparison[20];  // "="
};

struct FormLinkListHead {
  WORD count;
};

// The head of one table's section of FormUpdateKeys; the pairs follow it.
struct SqleStoredKey {
  BYTE count;
  BYTE reserved;
};
#pragma pack(pop)
static_assert(sizeof(FormLinkEntry) == 288);
static_assert(offsetof(FormLinkEntry, masterTable) == 8 && offsetof(FormLinkEntry, dependentTable) == 73 &&
              offsetof(FormLinkEntry, masterColumn) == 138 && offsetof(FormLinkEntry, dependentColumn) == 203 &&
              offsetof(FormLinkEntry, comparison) == 268);
static_assert(sizeof(FormLinkListHead) == 2 && sizeof(SqleStoredKey) == 2);

inline DWORD FormLinkListSize(WORD count) { return sizeof(FormLinkListHead) + DWORD(count) * sizeof(FormLinkEntry); }
inline FormLinkEntry* FormLinkEntries(FormLinkListHead* list) { return reinterpret_cast<FormLinkEntry*>(list + 1); }
inline const char* SqleStoredKeyPairs(const SqleStoredKey* key) { return reinterpret_cast<const char*>(key + 1); }

// The bytes of the section at `key` (its head and pairs) when it lies within `room`
// bytes; 0 when a name runs past them.
DWORD FormKeySectionSize(const SqleStoredKey* key, DWORD room);
// The first section of the update-key block (`length` bytes) whose first table name
// equals `table` without regard to case; sections without pairs never match. 0 for no
// block, no name, no match or a damaged block.
const SqleStoredKey* FormFindKeySection(const void* keys, DWORD length, LPCSTR table);
