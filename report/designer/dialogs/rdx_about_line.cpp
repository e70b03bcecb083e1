/*
 * Joins a name and a version, null counting as empty, into one line for a combo box.
 */
#include "report/designer/dialogs/rdx_dialogs.h"

#include <cstdio>

LRESULT RdxAddVersionLine(HWND combo, LPCSTR name, LPCSTR version) {
  char line[80];
  std::snprintf(line, sizeof line, "%s, %s", name ? name : "", version ? version : "");
  return SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}
