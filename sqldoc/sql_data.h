// Bound data sections: an INSERT or UPDATE with bind variables followed by a block of
// value rows, compiled once and executed once per row with each row's values bound by
// number through the kernel's bind calls (values never become SQL text). An optional
// first line "$datatypes T1, T2..." names the bind types; "$long" marks a long value
// whose text follows the row, plain or coded ("~"-separated letter pairs A..P for
// arbitrary bytes), ended by a line "//".
#pragma once

#include <string>

#include "platform/win/win.h"

// One value of a row into buffer (at most `limit` counted as 2 per character):
// blanks before it passed, a quoted value with "" for a quote, else up to the next
// comma. Answers the text after the value and its comma.
LPCSTR SqlNextDataValue(LPCSTR text, LPSTR buffer, int limit);
// The type code (2, 11, 12, 15, 16) of a type name, upper-cased.
BYTE SqlDataTypeCode(LPCSTR name);
// The number of "~" of a coded line, 0 for a plain one.
int SqlClassifyLongLine(LPCSTR line);
// `count` letter pairs into bytes; FALSE when a letter is outside A..P.
BOOL SqlDecodeLetterPairs(LPCSTR letters, LPBYTE destination, int count);

// The long value text from `text` on into the bytes it stands for; `end` is the text
// after the value's "//" line (or its end when there is none).
std::string SqlDecodeLongValue(LPCSTR text, LPCSTR* end);
