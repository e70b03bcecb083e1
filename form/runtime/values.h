// Values of an open form and their display text, the check of a typed text against a
// column's data type, and SQL text literals.
//
// One number and one date format hold for every shown value: numbers take the decimal
// sign and thousands separator of WIN.INI [intl] as the tool library reads them (read
// once, the first time a conversion needs them); dates and times take the kernel's date
// and time pictures, which the form module keeps (and replaces when the kernel announces
// a change). Every text FrtFormatValue writes is read back by FrtParseValue into the same
// value (to the precision the picture shows), and every text FrtParseText accepts and
// rewrites reads back the same way.
//
// Data types converted: 1, 2 integer; 3 FLOAT; 7 DECIMAL; 8 DATE, 9 TIME, 10 DATETIME.
// Character types (4, 5), long text (6) and other codes pass unconverted.
#pragma once

#include <cstddef>

#include "form/runtime/frt_services.h"

// FrtParseText's answers.
#define FRT_TEXT_INVALID 0
#define FRT_TEXT_VALID 1
#define FRT_TEXT_CANCELLED 2

// Checks a typed text against the data type and rewrites it in place in the canonical form
// of the picture (or of the settings): the buffer holds `textSize` bytes (0: the text's own
// length; a canonical form that does not fit leaves the text as typed). An empty text is
// valid. A text that cannot be read shows message 87 (numbers) or 88 (dates and times)
// owned by `window` when `report` is set: Retry answers FRT_TEXT_INVALID, Cancel
// FRT_TEXT_CANCELLED. Without a window or report nothing is shown.
int FrtParseText(HWND window, LPSTR text, WORD textSize, LPCSTR picture, BYTE dataType, BYTE decimals, BOOL report);
// A value typed into a design dialog's control: 1 valid; 0 not, after message 90 with the
// control's whole text selected and focused.
BOOL FrtValidateDialogEntry(HWND dialog, int controlId, LPCSTR text, LPCSTR picture, BYTE dataType, BYTE decimals);
// Stores a typed text as the value of the object's column in the current row of its
// parent's row cache: 1 stored or nothing to store, 0 refused, 2 cancelled by the user.
int FrtSetValueFromText(FormObject* object, LPCSTR text);
// Turns the text in place into a single-quoted SQL literal; FALSE (the text unchanged)
// when the buffer of `size` bytes has no room for the quotes added.
BOOL FrtQuoteLiteral(LPSTR text, size_t size);
// A value of a data type as display text by the picture (none: the settings' and the
// kernel's forms), as FrtFormatValue shows an object's; FALSE, nothing written, for a type
// that is not converted.
BOOL FrtFormatTypedValue(BYTE dataType, const void* value, WORD valueSize, LPCSTR picture, LPSTR text,
                         WORD textSize);
// Whether values of the data type are converted (the types listed above).
bool FrtIsConvertedType(BYTE dataType);
// The kernel's picture of a date/time data type: the date picture (8), the time picture
// (9), both joined by a blank (10, empty when the date picture is); "" for other types.
void FrtDocumentPicture(BYTE dataType, LPSTR out, size_t size);
