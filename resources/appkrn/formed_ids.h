// Control and string ids of the form editor's dialogs (shared by its resource script and
// the code).
#pragma once

#define IDC_TABORDER_LIST 100
#define IDC_TABORDER_UP 101
#define IDC_TABORDER_DOWN 102

// The names of the window kinds, at IDS_FED_KIND + kind.
#define IDS_FED_KIND 900
