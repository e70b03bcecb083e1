// The dialog procedures of the run-mode dialogs (run_dialogs.cpp), exported by name.
#pragma once

#include "platform/win/win.h"

extern "C" {
// "SortData": lParam the object whose sort list (or whose table window's) is edited.
BOOL CALLBACK DLGSORTDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "ApplyEditsConflict": lParam the row cache; OK ends with (keep updates) * 256 + (keep
// inserts), Cancel with both kept (no held-back row is dropped unless the user clears it).
BOOL CALLBACK DLGAPPLYEDITSCONFLICT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dialogs no command opens: each ends with 1 on OK, 0 on Cancel.
BOOL CALLBACK DLGGOTORECORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGDELETEQUERY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGSAVEQUERY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGUSEQUERY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGPRINT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
