// The table window and table column classes (cls_table.cpp).
#pragma once

#include "form/core/frmobj.h"

extern "C" {
// "Tabellenfenster" and "Tabellenspalte".
LRESULT CALLBACK FormTableWindow(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormTableColumn(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
}
