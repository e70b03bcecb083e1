// The version lines of the about boxes of the designer and the report program: one
// line "name, version" per component in a combo box.
#pragma once

#include "platform/win/win.h"

// Adds "name, version" (cut to 79 characters) to the combo box; answers its index, or a
// negative answer of CB_ADDSTRING.
LRESULT RdxAddVersionLine(HWND combo, LPCSTR name, LPCSTR version);
