// A document module of the kernel's tests: one type per registration, windows that
// record every kernel-to-document message and menu command they get, and answers the
// tests set per window.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win.h"

// Options a test sets on a window (KTDSETOPTION).
#define KTD_REFUSECLOSE 1     // KDM_QUERYCLOSE answers 0
#define KTD_TOKENANSWER 2     // the answer to KDM_RELEASEEDITTOKEN
#define KTD_USEDTABLE 3       // lParam: a table name the window uses (copied)
#define KTD_UNTITLED 4        // KDM_GETFILENAME answers 1

// Both modules log into the test's vector (null: their own).
typedef void (*KTDSETLOGPROC)(std::vector<std::string>* log);
typedef void (*KTDSETOPTIONPROC)(HWND window, int option, LPARAM value);
