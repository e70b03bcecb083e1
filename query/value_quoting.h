// Values typed by the user, turned into SQL string literals and back into display text.
// The SELECT builder and the condition texts use these; both rewrite a caller's buffer.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win.h"

extern "C" {
// Rewrites the value as an SQL string literal. The buffer must hold the text plus four
// characters plus one for each single quote inside it (QryQuotedValueSize).
void QryQuoteValue(LPSTR buffer);
// Removes an enclosing pair of single or double quotes (leading blanks stay).
void QryUnquoteValue(LPSTR buffer);
}

// The literal QryQuoteValue writes, as a string.
std::string QryQuotedValue(std::string_view value);
std::string QryUnquotedValue(std::string_view value);
// Bytes QryQuoteValue needs for value, NUL included.
size_t QryQuotedValueSize(std::string_view value);
