// The text of an entry of a list box or of a combo box's list, read whole whatever its
// length: "" for an entry that is not there (a negative index, past the end).
#pragma once

#include <string>

#include "platform/win/win.h"

std::string ListItemText(HWND control, int index, bool combo = false);
