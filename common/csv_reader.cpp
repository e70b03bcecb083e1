/*
 * Reads separated text from an open file record by record and takes single fields out of it.
 * RpxCsvReadLine scans a read-ahead buffer, keeps quoted line breaks inside the record and leaves
 * the result NUL-ended in the reader's line block. RpxCsvNextField and RpxCsvFindField then walk
 * that line by the same separator and quote rules. Scan position and flags stay in the reader
 * between calls, because one read can cover many lines. The reader owns its two global blocks,
 * while the file handle stays the caller's to close.
 */
#include "common/csv_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "platform/win/win_cp1252.h"
#include "platform/win/win_kernel.h"

namespace {

constexpr DWORD kLineStart = 256, kLineGrowth = 128;
// Positions in this buffer are kept in WORDs, so the size must not pass 65535.
constexpr WORD kAheadSize = 32768;

char g_separator[3];
bool g_separatorRead = false;

// The profile is read once, so a separator changed later is not noticed while the program runs.
// Fields are parted by the first character only.
const char* Separator() {
  if (!g_separatorRead) {
    char buf[3] = {0, 0, 0};
    GetProfileString("intl", "sList", ",", buf, sizeof buf);
    if (!buf[0]) buf[0] = ',';
    std::memcpy(g_separator, buf, sizeof g_separator);
    g_separatorRead = true;
  }
  return g_separator;
}

bool Blank(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// A UTF-8 line with characters beyond ASCII, in Windows-1252; other lines unchanged.
void RecodeUtf8(std::string& line) {
  bool high = false;
  for (unsigned char c : line) high |= c >= 0x80;
  if (!high) return;
  // The whole line must decode before any of it is changed, so a line that is not valid UTF-8
  // keeps its bytes.
  for (size_t pos = 0; pos < line.size();)
    if (!win::cp1252::DecodeUtf8(line, pos)) return;
  line = win::cp1252::FromUtf8(line);
}

// Where a line stands with its quotes, so that line breaks inside a quoted field stay in it.
enum class Quote { FieldStart, Unquoted, Quoted, QuoteInQuoted };

}  // namespace

// The reader is allocated with room for one kind per column; null kinds leave them zero. With
// readFirst, a file that yields no record gives null and the reader is freed again.
HLOCAL RpxCsvOpen(HFILE file, WORD columns, const WORD* kinds, BOOL readFirst) {
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(CsvReader) + sizeof(WORD) * (columns ? columns : 1));
  if (!h) return nullptr;
  HGLOBAL line = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kLineStart);
  HGLOBAL ahead = GlobalAlloc(GMEM_MOVEABLE, kAheadSize);
  if (!line || !ahead) {
    if (line) GlobalFree(line);
    if (ahead) GlobalFree(ahead);
    LocalFree(h);
    return nullptr;
  }
  auto* r = static_cast<CsvReader*>(LocalLock(h));
  r->file = file;
  r->columns = columns;
  r->line = line;
  r->lineSize = kLineStart;
  r->readAhead = ahead;
  for (WORD i = 0; i < columns && kinds; ++i) r->kinds[i] = kinds[i];
  LocalUnlock(h);
  if (readFirst && !RpxCsvNextRecord(h, FALSE)) {
    RpxCsvFree(h);
    return nullptr;
  }
  return h;
}

BOOL RpxCsvClose(HLOCAL reader) {
  RpxCsvFree(reader);
  return TRUE;
}

void RpxCsvFree(HLOCAL reader) {
  if (!reader) return;
  if (auto* r = static_cast<CsvReader*>(LocalLock(reader))) {
    if (r->line) GlobalFree(r->line);
    if (r->readAhead) GlobalFree(r->readAhead);
    LocalUnlock(reader);
  }
  LocalFree(reader);
}

// Starting over must drop the read-ahead along with the seek, or old bytes would come first; it
// also looks for the byte order mark again. End of file, read errors and lack of memory all come
// back as FALSE.
BOOL RpxCsvNextRecord(HLOCAL reader, BOOL goOn) {
  auto* r = static_cast<CsvReader*>(LocalLock(reader));
  if (!r) return FALSE;
  bool ok = true;
  if (!goOn) {
    ok = _llseek(r->file, 0, 0) == 0;
    r->aheadFill = r->aheadPos = 0;
    r->atStart = TRUE;
    r->skipLF = FALSE;
  }
  LocalUnlock(reader);
  return ok && RpxCsvReadLine(reader) == 0;
}

// Answers 0 for a line, 1 at the end of the file or on a read error, and -1 when a lock or
// allocation fails. An empty line is a record, and a last line without a line end still counts.
int RpxCsvReadLine(HLOCAL reader) {
  auto* r = static_cast<CsvReader*>(LocalLock(reader));
  if (!r) return -1;
  auto* ahead = static_cast<unsigned char*>(GlobalLock(r->readAhead));
  const unsigned char sep = static_cast<unsigned char>(Separator()[0]);
  // One buffer for every line, so that lines cost no allocation once it has grown; it
  // never shrinks, `length` is the line's part of it.
  static std::string text;
  size_t length = 0;
  // The walk keeps the reader's position and flags in locals and hands them back once.
  WORD pos = r->aheadPos, fill = r->aheadFill;
  bool skipLF = r->skipLF, atStart = r->atStart;
  Quote q = Quote::FieldStart;
  bool any = false, ended = false, failed = false, high = false;
  while (!ended) {
    if (pos >= fill) {
      UINT got = _lread(r->file, ahead, kAheadSize);
      if (got == static_cast<UINT>(HFILE_ERROR)) {
        failed = true;
        break;
      }
      fill = static_cast<WORD>(got);
      pos = 0;
      if (got == 0) break;
    }
    // Each byte scanned adds at most one to the line, so room for the rest of the buffer lets the
    // loop store without checks. The resize may move the text, so out is taken after it.
    if (text.size() < length + (fill - pos)) text.resize(std::max(text.size() * 2, length + (fill - pos)));
    char* out = text.data();
    while (pos < fill) {
      if (q == Quote::Unquoted || q == Quote::Quoted) {
        // Inside a field most characters change nothing: the run up to the next one that
        // may (a control character, the separator or a quote) is copied as it stands.
        const unsigned char stop = q == Quote::Unquoted ? sep : static_cast<unsigned char>('"');
        size_t runStart = length;
        // A line begins in FieldStart, so its first character goes the slow way below, and skipLF
        // and atStart are settled before any run starts.
        for (unsigned char d; pos < fill && (d = ahead[pos]) >= 32 && d != stop; ++pos) {
          out[length++] = static_cast<char>(d);
          high |= d >= 0x80;
        }
        any |= length != runStart;
        if (pos >= fill) break;
      }
      unsigned char c = ahead[pos++];
      if (skipLF) {
        // The last line ended with CR: a LF right after it belongs to that line end.
        skipLF = false;
        if (c == '\n') continue;
      }
      if (atStart) {
        // A byte order mark is taken whole or not at all, so look ahead for its three bytes.
        atStart = false;
        if (c == 0xEF && pos + 1 < fill && ahead[pos] == 0xBB && ahead[pos + 1] == 0xBF) {
          pos += 2;
          continue;
        }
      }
      bool inQuotes = q == Quote::Quoted;
      if ((c == '\r' || c == '\n') && !inQuotes) {
        skipLF = c == '\r';
        ended = true;
        break;
      }
      any = true;
      if (c < 32 && !(inQuotes && (c == '\r' || c == '\n' || c == '\t'))) continue;
      out[length++] = static_cast<char>(c);
      high |= c >= 0x80;
      switch (q) {
        // Blanks leave the state at FieldStart, so a quote after them still opens a quoted field,
        // as in RpxCsvNextField.
        case Quote::FieldStart:
          if (c == '"') q = Quote::Quoted;
          else if (c == sep) q = Quote::FieldStart;
          else if (!Blank(c)) q = Quote::Unquoted;
          break;
        case Quote::Unquoted:
          if (c == sep) q = Quote::FieldStart;
          break;
        case Quote::Quoted:
          if (c == '"') q = Quote::QuoteInQuoted;
          break;
        case Quote::QuoteInQuoted:
          // A doubled quote goes on inside the field; anything else closed it.
          if (c == '"') q = Quote::Quoted;
          else q = c == sep ? Quote::FieldStart : Quote::Unquoted;
          break;
      }
    }
  }
  r->aheadPos = pos;
  r->aheadFill = fill;
  r->skipLF = skipLF;
  r->atStart = atStart;
  GlobalUnlock(r->readAhead);
  int answer = 0;
  if (failed || (!ended && !any)) {
    answer = 1;
  } else {
    const char* taken = text.data();
    std::string recoded;
    if (high) {
      recoded.assign(text.data(), length);
      RecodeUtf8(recoded);
      taken = recoded.data();
      length = recoded.size();
    }
    // The extra byte is for the NUL: a line of 300 takes the block from 256 to 384 bytes.
    if (length + 1 > r->lineSize) {
      DWORD size = r->lineSize;
      while (size < length + 1) size += kLineGrowth;
      HGLOBAL grown = GlobalReAlloc(r->line, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!grown) {
        LocalUnlock(reader);
        return -1;
      }
      r->line = grown;
      r->lineSize = size;
    }
    char* line = static_cast<char*>(GlobalLock(r->line));
    std::memcpy(line, taken, length);
    line[length] = 0;
    GlobalUnlock(r->line);
  }
  LocalUnlock(reader);
  return answer;
}

// Answers the start of the next field, or the line's NUL. From "a""b"x,2 it takes a"b with length
// 3, skips the x and points at the 2.
LPCSTR RpxCsvNextField(LPCSTR pos, LPSTR out, int size, int* length) {
  const char sep = Separator()[0];
  const char* p = pos;
  while (*p && Blank(static_cast<unsigned char>(*p))) ++p;
  int n = 0;
  auto put = [&](char c) {
    // n goes on counting when out is full or null, so length is the true size: with size 4, abcdef
    // is stored as abc and length is 6.
    if (out && n < size - 1) out[n] = c;
    ++n;
  };
  if (*p == '"') {
    ++p;
    for (; *p; ++p) {
      if (*p == '"') {
        if (p[1] == '"') {
          put('"');
          ++p;
          continue;
        }
        ++p;
        break;
      }
      put(*p);
    }
    while (*p && *p != sep) ++p;  // text after the closing quote is not part of the field
  } else {
    for (; *p && *p != sep; ++p) put(*p);
  }
  if (out && size > 0) out[n < size - 1 ? n : size - 1] = 0;
  if (length) *length = n;
  if (*p == sep) ++p;
  return p;
}

// n is the number of fields to pass over, so 0 means the first. Those fields go through out as
// well, which is why a line that ends too soon must clear it. Without extract, length is that of
// the last field passed.
LPCSTR RpxCsvFindField(LPCSTR line, LPSTR out, int size, int n, BOOL extract, int* length) {
  const char* p = line;
  int len = 0;
  for (int i = 0; i < n && *p; ++i) p = RpxCsvNextField(p, out, size, &len);
  if (extract) {
    if (*p) p = RpxCsvNextField(p, out, size, &len);
    else {
      len = 0;
      if (out && size > 0) *out = 0;
    }
  }
  if (length) *length = len;
  return p;
}

// Here n counts from 1. Text needs a byte for its NUL, numbers and dates take a fixed size
// whatever the line holds, and a column outside the known ones gives the bare length.
int RpxCsvFieldSize(HLOCAL reader, int n) {
  auto* r = static_cast<CsvReader*>(LocalLock(reader));
  if (!r) return 0;
  WORD kind = n >= 1 && n <= r->columns ? r->kinds[n - 1] : CSV_KIND_NONE;
  const char* line = static_cast<const char*>(GlobalLock(r->line));
  int len = 0;
  RpxCsvFindField(line, nullptr, 0, n - 1, TRUE, &len);
  GlobalUnlock(r->line);
  LocalUnlock(reader);
  switch (kind) {
    case CSV_KIND_TEXT: return len + 1;
    case CSV_KIND_NUMBER: return 8;
    case CSV_KIND_DATETIME: return 13;
    default: return len;
  }
}

// The caller's buffer must hold 3 bytes.
void RpxCsvListSeparator(LPSTR out) { std::memcpy(out, Separator(), 3); }

// Each successful call needs its RpxCsvUnlockLine. Reading a record or reserving room in between
// can overwrite or move the line.
LPSTR RpxCsvLockLine(HLOCAL reader) {
  auto* r = static_cast<CsvReader*>(LocalLock(reader));
  if (!r) return nullptr;
  LPSTR line = static_cast<LPSTR>(GlobalLock(r->line));
  LocalUnlock(reader);
  return line;
}

void RpxCsvUnlockLine(HLOCAL reader) {
  auto* r = static_cast<CsvReader*>(LocalLock(reader));
  if (!r) return;
  GlobalUnlock(r->line);
  LocalUnlock(reader);
}

// From 256 bytes, a size of 600 with growth 0 goes up in steps of 128 to 640. If that fails, the
// old block and its size stay in use.
BOOL RpxCsvReserveLine(HLOCAL reader, DWORD size, DWORD growth) {
  auto* r = static_cast<CsvReader*>(LocalLock(reader));
  if (!r) return FALSE;
  BOOL ok = TRUE;
  if (size > r->lineSize) {
    DWORD grown = r->lineSize;
    while (grown < size) grown += growth ? growth : kLineGrowth;
    HGLOBAL block = GlobalReAlloc(r->line, grown, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (block) r->line = block, r->lineSize = grown;
    else ok = FALSE;
  }
  LocalUnlock(reader);
  return ok;
}
