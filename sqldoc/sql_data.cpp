// Executing a statement with a data block (see sql_data.h): the rows read value by
// value, converted by the "$datatypes" line and bound by number, long values written
// piece by piece, one execution per row.
#include "sqldoc/sql_data.h"

#include <cstring>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/dbapi/dbapi.h"
#include "platform/numlib/numlib.h"
#include "platform/toolslib/toolslib.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

namespace {

// Runs a compiled INSERT or UPDATE once for each row of a text block. SqlExecuteWithData walks the
// block with one pointer: it takes a row's line, splits it with SqlNextDataValue, hands each value
// to BindValue, then moves the pointer through the long texts that follow the row before it
// executes. The statement must already be compiled on the document's statement cursor, which the
// binds, long writes and executions share. Progress and failure are left in lastCommandType, and
// the caller reads them there.
constexpr int kLongFlush = 508;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// One line of the text (without its line end) and the text after its line end.
std::string NextLine(LPCSTR* text) {
  const char* p = *text;
  const char* e = p;
  while (*e && !IsLineEnd(*e)) ++e;
  // The pointer stops on the line end, not after it, so the caller chooses between LineEnd, which
  // keeps the characters, and skipping the whole run of them.
  std::string line(p, e);
  *text = e;
  return line;
}

// At most two CR or LF after a line.
std::string LineEnd(LPCSTR* text) {
  std::string end;
  while (end.size() < 2 && IsLineEnd(**text)) end += *(*text)++;
  return end;
}

bool StartsWithKeyword(const std::string& line, UINT id) {
  char keyword[32];
  SqlLoadString(id, keyword, sizeof keyword);
  size_t n = std::strlen(keyword);
  // An empty keyword has to be refused here, since it would otherwise match the start of every
  // line.
  if (!n || line.size() < n) return false;
  std::string head = line.substr(0, n);
  ToolsUpperCase(head.data());
  std::string k = keyword;
  ToolsUpperCase(k.data());
  return head == k;
}

// An empty value skips the loop but still reaches DBSENDLONG, so the long bind is completed in
// either case.
BOOL WriteLong(HWND window, SqlDocument* doc, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    // Pieces hold at most 509 bytes: 1200 bytes go out as 509, 509 and 182.
    int chunk = static_cast<int>(std::min<size_t>(bytes.size() - at, kLongFlush + 1));
    SqlErrorsOff(doc);
    BOOL ok = DBSWRITELONG(window, doc->statementCursor, bytes.data() + at, chunk);
    SqlErrorsOn(window, doc, ok);
    if (!ok) return FALSE;
    at += static_cast<size_t>(chunk);
  }
  SqlErrorsOff(doc);
  BOOL ok = DBSENDLONG(window, doc->statementCursor);
  SqlErrorsOn(window, doc, ok);
  return ok;
}

// A value converted by its type code into `buffer` and bound; unparsable numbers and
// dates bind an empty text (NULL).
BOOL BindValue(SqlDocument* doc, int number, char* buffer, BYTE type) {
  DBCURSOR cursor = doc->statementCursor;
  if (!buffer[0]) return DbapiBindByNumber(cursor, number, buffer, 0, 0, DBBIND_TEXT) == 0;
  if (type == DBBIND_NUMBER) {
    ValueConvDesc desc;
    ToolsConvInit(&desc);
    desc.wKind = TCK_NUMBER;
    desc.lpszSource = buffer;
    desc.bFlags |= TCF_NUMBER;
    if (ToolsParseNumber(&desc)) {
      std::memcpy(buffer, desc.number.data, sizeof desc.number.data);
      return DbapiBindByNumber(cursor, number, buffer, desc.number.len, 0, DBBIND_NUMBER) == 0;
    }
    buffer[0] = '\0';
    return DbapiBindByNumber(cursor, number, buffer, 0, 0, DBBIND_TEXT) == 0;
  }
  if (type == DBBIND_DATETIME || type == DBBIND_DATE || type == DBBIND_TIME) {
    ValueConvDesc desc;
    ToolsConvInit(&desc);
    desc.wKind = type == DBBIND_DATETIME ? TCK_DATETIME : type == DBBIND_DATE ? TCK_DATE : TCK_TIME;
    desc.lpszSource = buffer;
    int length = 0;
    if (ToolsParseDateTime(&desc)) {
      NumDateParts parts = desc.parts;
      // A text holding only a time parses with no date parts; 1 January 1900 stands in so that a
      // full date can be encoded.
      if (!parts.day && !parts.month && !parts.year) {
        parts.day = 1;
        parts.month = 1;
        parts.year = 1900;
      }
      length = NumEncodeDate(reinterpret_cast<LPBYTE>(buffer), &parts);
    }
    // The length is still 0 when parsing failed, so that case falls through to the empty text
    // below.
    if (length > 0) return DbapiBindByNumber(cursor, number, buffer, length, 0, type) == 0;
    buffer[0] = '\0';
    return DbapiBindByNumber(cursor, number, buffer, 0, 0, DBBIND_TEXT) == 0;
  }
  return DbapiBindByNumber(cursor, number, buffer, 0, 0, DBBIND_TEXT) == 0;
}

}  // namespace

// The buffer needs room for the terminator besides the characters kept. An unclosed quote runs to
// the end of the text, and blanks after an unquoted value stay part of it.
LPCSTR SqlNextDataValue(LPCSTR text, LPSTR buffer, int limit) {
  const char* p = text;
  while (*p == ' ') ++p;
  int counter = 0, n = 0;
  auto put = [&](char c) {
    // Each character counts 2, so a limit of 40 keeps 20 characters. The surplus is read but
    // dropped, which leaves the position right for the next value.
    if (counter < limit) {
      buffer[n++] = c;
      counter += 2;
    }
  };
  if (*p == '"') {
    ++p;
    for (; *p; ++p) {
      if (*p == '"') {
        // A doubled quote yields one quote and a single one ends the value: "a ""b"", c" gives a
        // "b", c with its comma kept.
        if (p[1] != '"') {
          ++p;
          break;
        }
        ++p;
      }
      put(*p);
    }
  } else {
    for (; *p && *p != ','; ++p) put(*p);
  }
  buffer[n] = '\0';
  while (*p && *p != ',') ++p;
  if (*p == ',') ++p;
  return p;
}

// Trailing blanks are cut because SqlNextDataValue leaves them on unquoted names. A null, empty or
// unknown name falls back to text.
BYTE SqlDataTypeCode(LPCSTR name) {
  static const struct {
    UINT id;
    BYTE code;
  } kTypes[] = {{IDS_SQL_TYPE_CHARACTER, DBBIND_TEXT}, {IDS_SQL_TYPE_NUMERIC, DBBIND_NUMBER},
                {IDS_SQL_TYPE_DATETIME, DBBIND_DATETIME}, {IDS_SQL_TYPE_TIMESTAMP, DBBIND_DATETIME},
                {IDS_SQL_TYPE_DATE, DBBIND_DATE},         {IDS_SQL_TYPE_TIME, DBBIND_TIME}};
  std::string upper = name ? name : "";
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  ToolsUpperCase(upper.data());
  for (const auto& t : kTypes) {
    char text[32];
    if (upper == SqlLoadString(t.id, text, sizeof text)) return t.code;
  }
  return DBBIND_TEXT;
}

// `letters` must hold 2 * count characters. With a null destination the pairs are only checked; on
// FALSE, bytes before the bad pair may already be written.
BOOL SqlDecodeLetterPairs(LPCSTR letters, LPBYTE destination, int count) {
  for (int i = 0; i < count; ++i) {
    char a = letters[2 * i], b = letters[2 * i + 1];
    if (a < 'A' || a > 'P' || b < 'A' || b > 'P') return FALSE;
    // High half first, A to P standing for 0 to 15. The cast drops the surplus multiple of 256:
    // "EB" gives 69 * 16 + 66 - 81 = 1089, which is 65.
    if (destination) destination[i] = static_cast<BYTE>(a * 16 + b - 81);
  }
  return TRUE;
}

int SqlClassifyLongLine(LPCSTR line) {
  std::vector<size_t> tildes;
  size_t length = std::strlen(line);
  for (size_t i = 0; i < length; ++i)
    if (line[i] == '~') tildes.push_back(i);
  // Pairs of "~" enclose letter pairs and one more must close the line, so a coded line has an odd
  // number of them, the last at its very end.
  if (tildes.empty() || tildes.size() % 2 == 0 || tildes.back() != length - 1) return 0;
  for (size_t k = 0; k + 1 < tildes.size(); k += 2) {
    size_t from = tildes[k] + 1, n = tildes[k + 1] - from;
    if (n % 2 || !SqlDecodeLetterPairs(line + from, nullptr, static_cast<int>(n / 2))) return 0;
  }
  return static_cast<int>(tildes.size());
}

std::string SqlDecodeLongValue(LPCSTR text, LPCSTR* end) {
  std::string out, lastLineEnd;
  bool first = true, coded = false, tildePending = false, plainWritten = false;
  const char* p = text;
  while (*p) {
    std::string line = NextLine(&p);
    std::string lineEnd = LineEnd(&p);
    if (line == "//") break;
    lastLineEnd = lineEnd;
    // Only the first line decides between plain and coded, except when it has a single "~" at its
    // end. That could be ordinary text, so the second line settles it.
    if (first || tildePending) {
      int kind = SqlClassifyLongLine(line.c_str());
      if (kind == 0) {
        if (tildePending) out += "~" + lineEnd;
        coded = false;
        tildePending = false;
      } else {
        coded = true;
        tildePending = kind == 1 && first;
      }
    }
    if (!coded) {
      // Plain lines are joined by line breaks; none follows the last.
      if (plainWritten) out += lineEnd;
      out += line;
      plainWritten = true;
    } else {
      bool pairs = false;
      for (size_t i = 0; i < line.size(); ++i) {
        // Coded example: x~EB~y~ gives x, then byte 65, then y. The closing mark adds nothing and
        // no line break is added, so the next line continues directly.
        if (line[i] == '~') {
          if (i + 1 == line.size()) break;  // the continuation mark
          pairs = !pairs;
        } else if (pairs) {
          BYTE b = 0;
          if (i + 1 < line.size() && SqlDecodeLetterPairs(line.c_str() + i, &b, 1)) out += static_cast<char>(b);
          // Together with the loop's own step this passes both letters of the pair.
          ++i;
        } else {
          out += line[i];
        }
      }
    }
    first = false;
  }
  if (tildePending) out += "~" + lastLineEnd;
  *end = p;
  return out;
}

BOOL SqlExecuteWithData(HWND window, SqlDocument* doc, LPCSTR data, int bindCount) {
  // One buffer per bind variable, allocated once and reused by every row; they live until the last
  // execution because the binds are given their addresses.
  std::vector<std::vector<char>> values(static_cast<size_t>(bindCount), std::vector<char>(SQL_VALUESIZE));
  std::vector<BYTE> types;
  const char* p = data ? data : "";
  while (IsLineEnd(*p)) ++p;
  BYTE type = 0;
  DbapiGetCommandType(doc->statementCursor, &type);
  if (type != DBCMD_INSERT && type != DBCMD_UPDATE) {
    SqlReport(window, doc, IDS_SQL_NOBINDS);
    doc->lastCommandType = 0;
    return FALSE;
  }
  if (!SqlGetEditToken(window, doc)) {
    doc->lastCommandType = 0;
    return FALSE;
  }
  int done = 0;
  char longKeyword[16];
  SqlLoadString(IDS_SQL_KEY_LONG, longKeyword, sizeof longKeyword);
  while (*p) {
    std::string line = NextLine(&p);
    while (IsLineEnd(*p)) ++p;
    if (line.empty()) {
      doc->lastCommandType = 0;
      return FALSE;
    }
    // The type line is accepted only ahead of the first row; without it every value is bound as
    // text.
    if (done == 0 && types.empty() && StartsWithKeyword(line, IDS_SQL_KEY_DATATYPES)) {
      char keyword[32];
      std::string rest = line.substr(std::strlen(SqlLoadString(IDS_SQL_KEY_DATATYPES, keyword, sizeof keyword)));
      ToolsUpperCase(rest.data());
      const char* t = rest.c_str();
      for (int i = 0; i < bindCount; ++i) {
        char name[41];
        // Names missing at the end of the line come back empty and so count as text.
        t = SqlNextDataValue(t, name, 40);
        types.push_back(SqlDataTypeCode(name));
      }
      line = NextLine(&p);
      while (IsLineEnd(*p)) ++p;
      if (line.empty()) {
        doc->lastCommandType = 0;
        return FALSE;
      }
    }
    std::vector<int> longs;
    const char* v = line.c_str();
    bool bound = true;
    for (int i = 0; i < bindCount; ++i) {
      char* buffer = values[i].data();
      v = SqlNextDataValue(v, buffer, SQL_VALUESIZE - 1);
      if (*v == ',') ++v;
      if (!lstrcmpi(buffer, longKeyword)) {
        // Bind numbers start at 1. Long values are set aside until the row's other values are
        // bound, and their texts are then read in the same left-to-right order.
        longs.push_back(i + 1);
        continue;
      }
      bound &= BindValue(doc, i + 1, buffer, types.empty() ? DBBIND_TEXT : types[i]) != 0;
    }
    for (int number : longs) {
      SqlErrorsOff(doc);
      BOOL ok = DBSBINDLONGBYNUMBER(window, doc->statementCursor, number);
      SqlErrorsOn(window, doc, ok);
      const char* after = nullptr;
      std::string value = SqlDecodeLongValue(p, &after);
      if (!ok || !WriteLong(window, doc, value)) {
        doc->lastCommandType = 0;
        return FALSE;
      }
      // The next long value, or the next row, starts after this one's "//" line.
      p = after;
    }
    (void)bound;
    SqlStatus(window, IDS_SQL_EXECUTING);
    SqlErrorsOff(doc);
    BOOL ok = DBSEXECUTE(window, doc->statementCursor);
    SqlErrorsOn(window, doc, ok);
    // A row that fails to execute does not end the loop: its error is reported, later rows still
    // run, and `done` counts only those that succeeded.
    if (ok) {
      ++done;
      char format[80], text[100];
      SqlLoadString(type == DBCMD_INSERT ? IDS_SQL_ROWSINSERTED : IDS_SQL_ROWSUPDATED, format, sizeof format);
      wsprintf(text, format, done);
      SqlStatusAwaitingCommit(window, text);
      doc->lastCommandType = type;
    } else {
      SqlStatus(window, IDS_SQL_READY);
      doc->lastCommandType = 0;
    }
  }
  return TRUE;
}
