// How every list, combo and dialog of the designer shows the report's expressions as
// text and finds or parses them back, so that one expression always reads the same.
//
// Display text: a user-named expression shows as its name and "()", any other as its
// source text. Simple references that the engine named itself (single inputs) are not
// offered to the user.
#pragma once

#include "platform/win/win.h"

// Writes the display text into buffer (size bytes, always terminated). Answers 1.
int ExpressionDisplayText(WORD context, WORD expression, LPSTR buffer, int size);
// The larger of the name's and the source text's length; a display text needs it + 3 bytes.
int ExpressionDisplayLength(WORD context, WORD expression);
// The first expression by ordinal whose display text is exactly text; 0 when none.
WORD FindExpressionByText(WORD context, LPCSTR text);
// FindExpressionByText, else a new unnamed expression parsed from text. A parse error
// is shown, its span selected in `window` (an edit or combo) and the focus put there; 0.
WORD ParseOrFindExpression(WORD context, LPCSTR text, HWND window);
// A new expression parsed from the source text of `expression`, to edit without touching
// it; 0 for expression 0 or a parse error (shown when a window is given).
WORD CopyExpression(WORD context, WORD expression, HWND window);
// A simple input reference of sub-class 2.
BOOL IsCrosstabReference(WORD context, WORD expression);
// Not both simple and named by the engine.
BOOL IsOfferedExpression(WORD context, WORD expression);
// Refills a list box (listBox) or combo with the offered expressions (only numbers when
// asked), optionally hidden while it is reset and with the "none" entry first. With
// `handles`, a zero-filled moveable block of one expression word per item (0 for "none")
// is handed out; the caller frees it. Answers 0 without a window, else 1.
int FillExpressionList(WORD context, HWND window, BOOL numbersOnly, BOOL hideWhileFilling, BOOL noneEntry,
                       HGLOBAL* handles, BOOL listBox);
