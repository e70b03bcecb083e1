// Text tools on Windows-1252 text: case mapping with umlauts, tokens, searching, blanks
// and the character walks the callers write double-byte aware (this system is single-
// byte, so every character is one byte).
#include <cstring>

#include "platform/toolslib/tools_internal.h"

namespace tools {

// Windows-1252: a-z, the accented letters 0xE0-0xFE except 0xF7 (division sign), and
// the three letters 0x9A/0x9C/0x9E with capitals 0x8A/0x8C/0x8E; ß and ÿ keep their form
// (ÿ's capital 0x9F is mapped back only from lower to upper).
char UpperChar(char ch) {
  // Plain char may be signed, which would make 0xE4 negative and fail every range test below, so
  // the comparisons run on the unsigned value.
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // 0xE4 becomes 0xC4. The division sign is left out because 32 below it lies 0xD7, the
  // multiplication sign.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<char>(c - 16);
  // ÿ can't use the distance of 32: 0xFF - 32 is 0xDF, the ß. LowerChar reverses this pair.
  if (c == 0xFF) return static_cast<char>(0x9F);
  return ch;
}

char LowerChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  // The range stops at 0xDE because 0xDF is ß, which adding 32 would turn into ÿ.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 16);
  if (c == 0x9F) return static_cast<char>(0xFF);
  return ch;
}

bool IsLetter(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7) ||
         c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

}  // namespace tools

namespace {
// strchr also finds the terminator, so without the test of c a NUL would count as a member of
// every set. A null set has no members.
bool InSet(char c, LPCSTR set) { return set && c && std::strchr(set, c) != nullptr; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

extern "C" {

BOOL ToolsIsDbcsSystem(void) { return FALSE; }
BOOL ToolsTextMeasureFlag(void) { return FALSE; }

LPSTR ToolsUpperCase(LPSTR text) {
  if (text)
    for (char* p = text; *p; ++p) *p = tools::UpperChar(*p);
  return text;
}

LPSTR ToolsLowerCase(LPSTR text) {
  if (text)
    for (char* p = text; *p; ++p) *p = tools::LowerChar(*p);
  return text;
}

// The end delimiter is not consumed: on "a,b" with "," in both sets the result is 1, and a call on
// the remaining ",b" skips the comma and yields "b". With null endDelims the token runs to the end
// of the text.
int ToolsNextToken(LPCSTR text, LPCSTR endDelims, LPCSTR startDelims, LPSTR out, int cbOut) {
  if (out && cbOut > 0) out[0] = 0;
  if (!text) return 0;
  const char* p = text;
  while (*p && InSet(*p, startDelims)) ++p;
  if (!*p) return 0;
  const char* start = p;
  while (*p && !InSet(*p, endDelims)) ++p;
  if (out && cbOut > 0) {
    size_t n = static_cast<size_t>(p - start);
    // Only the copy is cut to the buffer; the returned offset still lies behind the whole token,
    // so a caller's walk stays in step.
    if (n > static_cast<size_t>(cbOut - 1)) n = static_cast<size_t>(cbOut - 1);
    std::memcpy(out, start, n);
    out[n] = 0;
  }
  return static_cast<int>(p - text);
}

LPSTR ToolsStrFind(LPCSTR text, LPCSTR find) {
  if (!text || !find) return nullptr;
  return const_cast<LPSTR>(std::strstr(text, find));
}

LPSTR ToolsStrChr(LPCSTR text, int ch) {
  // A search for 0 gives NULL here, where strchr would return the terminator's position.
  if (!text || !ch) return nullptr;
  return const_cast<LPSTR>(std::strchr(text, static_cast<char>(ch)));
}

LPSTR ToolsFindCharOf(LPCSTR text, LPCSTR set) {
  if (!text) return nullptr;
  for (const char* p = text; *p; ++p)
    if (InSet(*p, set)) return const_cast<LPSTR>(p);
  return nullptr;
}

LPSTR ToolsSkipSpace(LPCSTR text) {
  if (!text) return nullptr;
  while (IsWhite(*text)) ++text;
  return const_cast<LPSTR>(text);
}

LPSTR ToolsSkipBlanks(LPCSTR text) {
  if (!text) return nullptr;
  while (*text == ' ' || *text == '\t') ++text;
  return const_cast<LPSTR>(text);
}

int ToolsTrimCopy(LPSTR dest, LPCSTR src, int cbDest) {
  if (!dest || cbDest <= 0) return 0;
  if (!src) {
    dest[0] = 0;
    return 0;
  }
  const char* a = src;
  while (IsWhite(*a)) ++a;
  size_t n = std::strlen(a);
  while (n > 0 && IsWhite(a[n - 1])) --n;
  if (n > static_cast<size_t>(cbDest - 1)) n = static_cast<size_t>(cbDest - 1);
  // dest may be src, so the ranges can overlap; the terminator is written only after the move.
  std::memmove(dest, a, n);
  dest[n] = 0;
  return static_cast<int>(n);
}

// pos is not checked against the length, so it must not lie beyond the terminator.
BOOL ToolsIsSeparatorAt(LPCSTR text, int pos) {
  return text && pos >= 0 && IsWhite(text[pos]) ? TRUE : FALSE;
}

int ToolsCharLen(LPCSTR p) { return p && *p ? 1 : 0; }

int ToolsCharCount(LPCSTR text, int bytes) {
  if (!text) return 0;
  int n = static_cast<int>(std::strlen(text));
  return bytes < 0 || bytes > n ? n : bytes;
}

UINT ToolsCharCodeAt(LPCSTR text, int pos) {
  // The cast keeps codes from 0x80 up positive: 0xE4 gives 228.
  return text && pos >= 0 ? static_cast<unsigned char>(text[pos]) : 0;
}

BOOL ToolsIsDbcsCharAt(LPCSTR text, int pos) { return FALSE; }

int ToolsTextToInt(LPCSTR text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // Capping at each digit keeps v from overflowing on long input. The cap is 2^31, one above the
    // int maximum, so that "-2147483648" survives the negation; a positive value is lowered to
    // 2147483647 afterwards.
    if (v > 2147483648LL) v = 2147483648LL;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) v = 2147483647LL;
  return static_cast<int>(v);
}

BOOL ToolsIsSpecialChar(int ch) {
  // Only the low byte counts; umlauts and 0 come out as special.
  unsigned char c = static_cast<unsigned char>(ch);
  bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
  return plain ? FALSE : TRUE;
}

}  // extern "C"
