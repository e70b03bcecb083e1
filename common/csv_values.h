// Values of CSV fields: what a field's text becomes for a number or date/time input. One
// reading for the report engine's CSV source and the designer's linked file, so that a
// report shows the same values in the designer's preview and when the engine prints it.
#pragma once

#include "platform/numlib/numlib.h"
#include "platform/win/win_types.h"

// NULL for an empty text or one that is no number.
void RpxCsvNumber(const char* text, DbNumber* out);
// 13 bytes in DbNumber form; all zero for an empty text or one that is no date.
void RpxCsvDateTime(const char* text, BYTE* value);
