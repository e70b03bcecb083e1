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
std::string CatOrderEntryColumn(const std::string& entry);
