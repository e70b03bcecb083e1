// A document module of the kernel's link tests: a type whose windows serve three rows
// through the kernel's DDE server child, as query and table windows do.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win.h"

// Options a test sets on a window (KTSSETOPTION).
#define KTS_SAVEASNAME 1   // lParam: the name Save As "chooses" (copied); "" cancels
#define KTS_ROWS 2         // lParam: how many of its rows the window serves (3 at first)
#define KTS_LINKSTATE 3    // lParam: the answer to KDM_GETLINKSTATE (1 at first)

typedef void (*KTSSETLOGPROC)(std::vector<std::string>* log);
typedef void (*KTSSETOPTIONPROC)(HWND window, int option, LPARAM value);
