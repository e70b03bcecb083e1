// Statement scanning and folding (see sql_statement.h).
#include "sqldoc/sql_statement.h"

#include <cstring>

#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// "(" is not among them, so going forward it stays part of the word: in "sum(x) " an error at 0
// marks "sum(x".
bool EndsWord(char c) { return c == ' ' || c == ',' || c == ')'; }

}  // namespace

// One pass keeps `start` at the beginning of the current statement and stops at the first
// terminator whose line reaches past the caret. `span` is written only when the result is Found.
SqlScan SqlScanStatement(std::string_view text, int caret, SqlStatementSpan* span) {
  const int n = static_cast<int>(text.size());
  if (n == 0) return SqlScan::NotFound;
  int start = 0, earlier = 0;
  char previous = 0;  // none yet
  int i = 0;
  while (i < n) {
    char c = text[i];
    // A run of line ends leaves its last character in `previous`, so a '\n' there tells the tests
    // below that the next character begins a line.
    if (IsLineEnd(c)) {
      while (i < n && IsLineEnd(text[i])) previous = text[i++];
      continue;
    }
    if (previous == '\n' && c == '\\') {
      // A block: its semicolons and slashes belong to it up to a line of its own "/".
      int j = i + 1;
      char p = c;
      bool closed = false;
      for (; j < n; p = text[j], ++j)
        if (text[j] == '/' && p == '\n' && (j + 1 == n || text[j + 1] == '\r')) {
          closed = true;
          break;
        }
      if (!closed) return SqlScan::OpenBlock;
      i = j;
      c = '/';
      previous = '\n';
    }
    if (c == ';' || (c == '/' && previous == '\n')) {
      int k = i + 1;
      while (k < n && !IsLineEnd(text[k])) ++k;
      // At most one CR LF pair goes with the terminator. In "a;\r\nb;" k becomes 4, so carets 0 to
      // 3 select "a" and caret 4 selects "b".
      for (int m = 0; m < 2 && k < n && IsLineEnd(text[k]); ++m) ++k;
      if (k > caret) {
        span->start = start;
        span->end = i;
        return SqlScan::Found;
      }
      earlier = start;
      start = k;
    }
    previous = c;
    ++i;
  }
  char last = text[n - 1];
  // Reached when the caret lies behind the last terminator. For "a;" with caret 2 the loop leaves
  // start 2 and earlier 0; end 1 is before start, so the span goes back to 0..1.
  if (last != ';' && last != '/') return SqlScan::NotFound;
  span->end = n - 1;
  span->start = span->end < start ? earlier : start;
  return SqlScan::Found;
}

std::string SqlFoldStatement(std::string_view raw, bool* hasData) {
  std::string out(raw);
  *hasData = false;
  const size_t n = out.size();
  char quote = 0;
  bool comment = false;
  for (size_t i = 0; i < n; ++i) {
    // Decisions read `raw`, because `out` already holds blanks where line ends stood.
    char original = raw[i];
    char previous = i ? raw[i - 1] : 0;
    // Tested before the quote and comment states, so neither hides the data block. The line feed
    // becomes a blank, the backslash the NUL, and the data lines after it return unfolded.
    if (original == '\\' && previous == '\n' && (i + 1 == n || raw[i + 1] == '\r')) {
      out[i - 1] = ' ';
      out[i] = '\0';
      *hasData = true;
      return out;
    }
    if (IsLineEnd(original)) {
      out[i] = ' ';
      comment = false;
      continue;
    }
    if (comment) {
      out[i] = ' ';
    } else if (quote) {
      if (original == quote) quote = 0;  // a doubled quote closes and opens again
    } else if (original == '\'' || original == '"') {
      quote = original;
    } else if (original == '-' && i + 1 < n && raw[i + 1] == '-') {
      comment = true;
      out[i] = ' ';
    }
  }
  return out;
}

HGLOBAL SqlFindStatement(HWND window, LPCSTR text, int caret, LPWORD hasData) {
  if (hasData) *hasData = 0;
  std::string_view all(text ? text : "");
  SqlStatementSpan span;
  switch (SqlScanStatement(all, caret, &span)) {
    case SqlScan::OpenBlock:
      return nullptr;
    case SqlScan::NotFound:
      SqlMessage(window, IDS_SQL_NOSTATEMENT, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
      return nullptr;
    case SqlScan::Found:
      break;
  }
  bool data = false;
  std::string folded = SqlFoldStatement(all.substr(span.start, span.end - span.start), &data);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, folded.size() + 1);
  char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    SqlMessage(window, IDS_SQL_NOMEMORY, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
    return nullptr;
  }
  // Copied by size, since a statement with data has a NUL in its middle that would end a string
  // copy.
  std::memcpy(p, folded.data(), folded.size());
  p[folded.size()] = '\0';
  GlobalUnlock(block);
  if (hasData) *hasData = data ? 1 : 0;
  return block;
}

SqlStatementSpan SqlErrorSpan(std::string_view statement, int position) {
  const int n = static_cast<int>(statement.size());
  int end = n;
  while (end > 0 && statement[end - 1] == ' ') --end;
  if (position < 0) return {0, end};
  // For "select a from" and position 13, end is 13 and the backward search stops at 9, marking
  // "from".
  if (position >= end) {
    int start = end;
    while (start > 0 && !EndsWord(statement[start - 1]) && statement[start - 1] != '(') --start;
    // An empty word, as after a final ")", marks the last character instead.
    return {start == end && end > 0 ? end - 1 : start, end};
  }
  int stop = position;
  // Double-byte characters are stepped over whole, so a trail byte is not compared with the word
  // ends.
  while (stop < n && !EndsWord(statement[stop]))
    stop += IsDBCSLeadByte(static_cast<BYTE>(statement[stop])) && stop + 1 < n ? 2 : 1;
  // An error at a comma or parenthesis marks that character.
  return {position, stop > position ? stop : position + 1};
}
