// Finding the statement around the caret in the editor's text and folding it into the
// text the database gets. A statement ends at a ";" (anywhere, also inside quotes or
// comments) or at a "/" that begins a line; a line beginning with "\" opens a block
// (a statement with its data lines) that only a line holding exactly "/" closes.
// Folding keeps every offset: line ends become blanks, a "--" comment becomes blanks
// up to its line end (else the blanked line end would let it swallow the rest), and
// the "\" line of a data block becomes the NUL that separates statement and data.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win.h"

enum class SqlScan {
  Found,      // [start, end) is the statement, end the terminator's offset
  NotFound,   // no terminated statement holds the caret (message 44)
  OpenBlock,  // a data block without its closing "/" line (no message)
};

struct SqlStatementSpan {
  int start = 0;
  int end = 0;
};

SqlScan SqlScanStatement(std::string_view text, int caret, SqlStatementSpan* span);

// The statement bytes as the block holds them: the folded statement, NUL, then the
// data lines with their line ends when a data block follows (hasData).
std::string SqlFoldStatement(std::string_view raw, bool* hasData);

// The statement block of the text at the caret (a moveable global block), or 0 after
// message 44 or 22, or 0 without a message for an open data block.
HGLOBAL SqlFindStatement(HWND window, LPCSTR text, int caret, LPWORD hasData);

// The part of a statement to select for an error the database found at `position` (a
// byte offset into it, -1 when it named none): the word there, up to a blank, comma or
// ")"; the last word when the error lies at or past the end (the statement stopped
// short); the whole statement when the database named no place.
SqlStatementSpan SqlErrorSpan(std::string_view statement, int position);
