// The long-cell record the result table passes with its long-value messages (1225,
// 1226) to the query's owner hook.
#pragma once

#include "platform/win/win.h"

#pragma pack(push, 1)
struct QryLongCellRecord {
  BYTE column;     // index of the column, from 0
  LONG row;
  LPVOID value;    // out: the value's block in kernel memory
  DWORD maxSize;   // in: the most the reader wants (0 = all); out of 1226: the size
  WORD status;
};
#pragma pack(pop)
