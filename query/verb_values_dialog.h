// The value pair dialog "OLECMD": two texts for the row selection and change-condition
// commands of the query window when no DDE item brought them.
#pragma once

#include "platform/win/win.h"

extern "C" {
// A moveable block of the first text, a NUL, the second text and a NUL (the caller
// frees it); 0 when cancelled, -1 as a handle value (after message 6) when the dialog
// cannot be created. The labels are strings firstLabel and secondLabel, the caption
// string secondLabel + 1.
HGLOBAL QryAskVerbValues(HWND window, UINT firstLabel, UINT secondLabel);
BOOL CALLBACK DLGVERBVALUES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

// The value of QryAskVerbValues when the dialog could not be created.
#define QRY_VERBVALUES_FAILED reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(-1))
