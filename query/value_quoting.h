// Values typed by the user, turned into SQL string literals and back into display text,
// and the typed form of numbers, lists and ranges. The SELECT builder and the condition
// texts use these; the C-style functions rewrite a caller's buffer.
//
// Typed form: numbers carry the decimal sign the program shows (WIN.INI [intl] sDecimal);
// with a decimal comma a list separates its values with ';'. The expression form, which
// query files keep, always has a decimal point and ',' between values. Both forms have
// the same length, so an error position in one is the same place in the other.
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

// A number as SQL writes it: sign, digits, one decimal point, an exponent.
bool QryIsSqlNumber(std::string_view text);
// The decimal sign the program shows numbers with.
char QryDecimalSign();
// A typed value that is a number, with decimalSign or a point, as SQL writes it; empty
// when it is no number.
std::string QryTypedNumberSql(std::string_view typed, char decimalSign);
// A typed list, range or value in the expression form, and back.
std::string QryTypedToExpression(std::string_view typed, char decimalSign);
std::string QryExpressionToTyped(std::string_view expression, char decimalSign);
