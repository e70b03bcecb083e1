// The ordered column lists of the sort and index dialogs: entries "ASC<TAB>COLUMN" or
// "DESC<TAB>COLUMN", each column at most once.
#pragma once

#include <string>

#include "platform/win/win.h"

// Adds `column` with its direction; false when it is there already or the list holds
// `maximum` entries (0: no limit).
bool CatOrderListAdd(HWND list, const std::string& column, bool descending, int maximum, bool* full);
void CatOrderListMove(HWND list, int by);
void CatOrderListSetDirection(HWND list, bool descending);
bool CatOrderEntryDescending(const std::string& entry);
// Carries out a command of the order list's own controls in its dialog: a selection in
// the list (71) shows its direction on the buttons 30 (ascending) and 31 (descending),
// which set it; 101 removes the selected entry, 102 empties the list, 103 and 104 move
// the selection up and down. False for any other command.
bool CatOrderListCommand(HWND dialog, int id, int code);
std::string CatOrderEntryColumn(const std::string& entry);
