// Strings of the Windows-1252 code page: case, character classes, the ANSI collation of
// lstrcmp/lstrcmpi, wsprintf, and the conversions to code page 858 and to UTF-8.
//
// Collation compares in levels, as the Windows ANSI sort does: first the base letters
// (digits after punctuation, letters after digits; an accented letter weighs as its base
// letter, "ß" as "ss", "æ" as "ae"), then the accents, then the case (lower before upper);
// strings equal on every level are ordered by their bytes, so that only equal strings
// compare equal.
#include <cstring>
#include <optional>

#include "platform/win/src/kernel/kernel_internal.h"
#include "platform/win/win_cp1252.h"

namespace win {
namespace {

// Unicode of code page 858 0x80..0xFF: code page 850 with the euro sign at 0xD5 (where 850
// has the dotless i), so that euro amounts in dBASE files survive.
constexpr char16_t kOem858[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2,
    0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x20AC, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4,
    0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD,
    0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0,
    0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

char32_t UnicodeOfAnsi(unsigned char c) { return cp1252::ToUnicode(c); }

// Returns an int so that -1, for a character the code page lacks, stays distinct from byte values
// 0 to 255.
int AnsiOfUnicode(char32_t u) {
  std::optional<unsigned char> b = cp1252::FromUnicode(u);
  return b ? *b : -1;
}

// Both 256-entry tables are built by going through Unicode, since the two code pages share
// characters but not their positions. For instance, the euro is 0x80 in Windows-1252, becomes
// U+20AC, and is found at index 0x55 of kOem858, so toOem[0x80] is 0xD5 and toAnsi[0xD5] is 0x80.
struct OemTables {
  unsigned char toOem[256];
  unsigned char toAnsi[256];
  OemTables() {
    // The ASCII half maps to itself. That includes byte 0, which lets AnsiToOem and OemToAnsi
    // convert the terminator along with the text.
    for (int i = 0; i < 128; ++i) toOem[i] = toAnsi[i] = static_cast<unsigned char>(i);
    for (int a = 128; a < 256; ++a) {
      char32_t u = UnicodeOfAnsi(static_cast<unsigned char>(a));
      int oem = -1;
      for (int o = 0; o < 128; ++o)
        if (kOem858[o] == u) oem = 0x80 + o;
      // A substituted character does not survive a round trip: an en dash becomes '-' here and
      // stays '-' on the way back.
      toOem[a] = static_cast<unsigned char>(oem >= 0 ? oem : BestFitAscii(u));
    }
    for (int o = 128; o < 256; ++o) {
      char32_t u = kOem858[o - 0x80];
      int a = AnsiOfUnicode(u);
      toAnsi[o] = static_cast<unsigned char>(a >= 0 ? a : BestFitAscii(u));
    }
  }
  // The nearest ASCII character for what the other code page lacks.
  static char BestFitAscii(char32_t u) {
    // One switch serves both directions: typographic quotes and dashes matter when going to code
    // page 858, lines and blocks when coming from it.
    switch (u) {
      case 0x201A: return ',';
      case 0x201E: case 0x201C: case 0x201D: return '"';
      case 0x2018: case 0x2019: case 0x2039: case 0x203A: return u == 0x2039 ? '<' : u == 0x203A ? '>' : '\'';
      case 0x2026: return '.';
      case 0x2020: case 0x2021: return '+';
      case 0x02C6: return '^';
      case 0x2030: return '%';
      case 0x0160: return 'S';
      case 0x0161: return 's';
      case 0x0152: return 'O';
      case 0x0153: return 'o';
      case 0x017D: return 'Z';
      case 0x017E: return 'z';
      case 0x0178: return 'Y';
      case 0x2022: return '*';
      case 0x2013: case 0x2014: return '-';
      case 0x02DC: return '~';
      case 0x2122: return 'T';
      case 0x20AC: return 'E';
      case 0x0131: return 'i';
      case 0x2017: return '_';
      case 0x2500: case 0x2550: return '-';
      case 0x2502: case 0x2551: return '|';
      case 0x2591: case 0x2592: case 0x2593: case 0x2588: case 0x2584: case 0x2580: case 0x25A0:
        return '#';
      default:
        // Straight lines were handled above, so what is left of the box-drawing range is corners
        // and junctions, drawn as '+'. Anything unknown becomes '?'.
        return (u >= 0x2500 && u < 0x2580) ? '+' : '?';
    }
  }
};

// The tables are built on the first call and are read-only afterwards. Initialization of a
// function-local static is thread-safe in C++.
const OemTables& Oem() {
  static const OemTables tables;
  return tables;
}

unsigned char Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // These three letters lie 0x10 above their capitals, not 0x20 like the rest: 0x9A becomes 0x8A.
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 0x10);
  if (c == 0xFF) return 0x9F;
  // 0xF7 is the division sign, which sits among the letters and has no case. 0xDF (ß) lies below
  // the range and comes back unchanged, as the code page has no capital for it.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

unsigned char Lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
  if (c == 0x9F) return 0xFF;
  // 0xD7 is the multiplication sign, the counterpart of 0xF7 in Upper. The two exclusions must
  // stay in step, because IsUpper and IsLower take any byte that changes for a letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  return c;
}

bool IsUpper(unsigned char c) { return Lower(c) != c; }
bool IsLower(unsigned char c) {
  // The five listed bytes are lowercase letters without a capital in this code page (ß, ƒ, ª, µ,
  // º), so Upper leaves them alone and the first test misses them.
  return Upper(c) != c || c == 0xDF || c == 0x83 || c == 0xAA || c == 0xB5 || c == 0xBA;
}
bool IsAlpha(unsigned char c) { return IsUpper(c) || IsLower(c); }

// ---- Collation ----

struct Weight {
  // Ranges do not overlap: punctuation and symbols take c + 1 (at most 256), digits 300 to 309,
  // letters 400 to 426. This alone puts the three groups in order.
  unsigned short primary;
  // An Accent value, looked at only when the primaries of both whole strings are equal.
  unsigned char accent;
  // 1 for a capital and 0 otherwise, which is what puts lowercase first.
  unsigned char upper;
};

// Up to two collation elements of one character.
struct Elements {
  Weight w[2];
  // 1 or 2 for a real character; ElementWalk sets 0 to mark the end of the string.
  int count;
};

// The numeric order is the sort order of accents on the second level, so moving an entry changes
// how strings sort. kNone has to stay first for plain letters to precede accented ones.
enum Accent : unsigned char {
  kNone, kAcute, kGrave, kCircumflex, kDiaeresis, kTilde, kRing, kCedilla, kStroke, kCaron,
  kOrdinal, kSharp, kLigature, kHook, kEth, kSuper
};

// Must stay above 256, the highest weight a symbol can get.
constexpr unsigned short kDigitBase = 300;
constexpr unsigned short kLetterBase = 400;

// `base` must be a lowercase ASCII letter; 'e' gives 404.
Weight LetterWeight(char base, Accent accent, bool upper) {
  return {static_cast<unsigned short>(kLetterBase + (base - 'a')), accent, upper};
}

Elements ElementsOf(unsigned char c) {
  Elements e{};
  e.count = 1;
  // Case is taken from the original byte, while the switch below sees the lowered one, so one
  // entry covers both forms. 'Ä' (0xC4) is looked up as 0xE4 and yields primary 400, kDiaeresis,
  // upper 1.
  bool upper = IsUpper(c);
  unsigned char low = Lower(c);
  if (low >= 'a' && low <= 'z') {
    e.w[0] = LetterWeight(static_cast<char>(low), kNone, upper);
    return e;
  }
  if (c >= '0' && c <= '9') {
    e.w[0] = {static_cast<unsigned short>(kDigitBase + (c - '0')), kNone, 0};
    return e;
  }
  auto letter = [&](char base, Accent a) { e.w[0] = LetterWeight(base, a, upper); };
  auto two = [&](char first, char second, Accent a) {
    e.w[0] = LetterWeight(first, a, upper);
    e.w[1] = LetterWeight(second, a, upper);
    e.count = 2;
  };
  switch (low) {
    case 0xE1: letter('a', kAcute); return e;
    case 0xE0: letter('a', kGrave); return e;
    case 0xE2: letter('a', kCircumflex); return e;
    case 0xE4: letter('a', kDiaeresis); return e;
    case 0xE3: letter('a', kTilde); return e;
    case 0xE5: letter('a', kRing); return e;
    case 0xAA: letter('a', kOrdinal); return e;
    case 0xE6: two('a', 'e', kLigature); return e;
    case 0xE7: letter('c', kCedilla); return e;
    case 0xF0: letter('d', kEth); return e;
    case 0xE9: letter('e', kAcute); return e;
    case 0xE8: letter('e', kGrave); return e;
    case 0xEA: letter('e', kCircumflex); return e;
    case 0xEB: letter('e', kDiaeresis); return e;
    case 0x83: letter('f', kHook); return e;
    case 0xED: letter('i', kAcute); return e;
    case 0xEC: letter('i', kGrave); return e;
    case 0xEE: letter('i', kCircumflex); return e;
    case 0xEF: letter('i', kDiaeresis); return e;
    case 0xF1: letter('n', kTilde); return e;
    case 0xF3: letter('o', kAcute); return e;
    case 0xF2: letter('o', kGrave); return e;
    case 0xF4: letter('o', kCircumflex); return e;
    case 0xF6: letter('o', kDiaeresis); return e;
    case 0xF5: letter('o', kTilde); return e;
    case 0xF8: letter('o', kStroke); return e;
    case 0xBA: letter('o', kOrdinal); return e;
    case 0x9C: two('o', 'e', kLigature); return e;
    case 0x9A: letter('s', kCaron); return e;
    // "Straße" and "Strasse" therefore tie on the first level; on the second, kSharp against kNone
    // puts "Strasse" first.
    case 0xDF: two('s', 's', kSharp); return e;
    case 0xFA: letter('u', kAcute); return e;
    case 0xF9: letter('u', kGrave); return e;
    case 0xFB: letter('u', kCircumflex); return e;
    case 0xFC: letter('u', kDiaeresis); return e;
    case 0xB5: letter('m', kHook); return e;
    case 0xFD: letter('y', kAcute); return e;
    case 0xFF: letter('y', kDiaeresis); return e;
    case 0x9E: letter('z', kCaron); return e;
    case 0xFE:  // thorn: a letter of its own after z
      e.w[0] = {static_cast<unsigned short>(kLetterBase + 26), kNone, upper};
      return e;
    // Superscript digits share the primary of the plain digit and differ only by accent, so '¹'
    // sorts directly after '1' and before '2'.
    case 0xB9: e.w[0] = {static_cast<unsigned short>(kDigitBase + 1), kSuper, 0}; return e;
    case 0xB2: e.w[0] = {static_cast<unsigned short>(kDigitBase + 2), kSuper, 0}; return e;
    case 0xB3: e.w[0] = {static_cast<unsigned short>(kDigitBase + 3), kSuper, 0}; return e;
    default:
      // Punctuation and symbols, before digits, in code order.
      e.w[0] = {static_cast<unsigned short>(c + 1), kNone, 0};
      return e;
  }
}

// Walks the collation elements of a NUL-terminated string.
class ElementWalk {
 public:
  explicit ElementWalk(const unsigned char* s) : s_(s) { Load(); }
  bool Done() const { return index_ >= current_.count; }
  const Weight& Current() const { return current_.w[index_]; }
  // Must not be called once Done() is true, as it would step past the terminator. A second element
  // of the same character is delivered before the pointer moves on.
  void Next() {
    if (++index_ < current_.count) return;
    ++s_;
    Load();
  }

 private:
  void Load() {
    index_ = 0;
    if (*s_) {
      current_ = ElementsOf(*s_);
    } else {
      current_.count = 0;
    }
  }
  const unsigned char* s_;
  Elements current_{};
  int index_ = 0;
};

// Compares one level over the whole length of both strings and returns -1, 0 or 1. Where one runs
// out first, the shorter sorts first, so "ab" precedes "abc". That can happen only on the primary
// level: once it ties, both strings have the same number of elements.
template <class Key>
int CompareLevel(const unsigned char* a, const unsigned char* b, Key key) {
  ElementWalk x(a), y(b);
  while (!x.Done() && !y.Done()) {
    int kx = key(x.Current()), ky = key(y.Current());
    if (kx != ky) return kx < ky ? -1 : 1;
    x.Next();
    y.Next();
  }
  if (x.Done() && y.Done()) return 0;
  return x.Done() ? -1 : 1;
}

// A later level is consulted only if the earlier one ties over the entire string. "Muller" and
// "müller" tie on the primaries, then kNone against kDiaeresis at the second letter gives -1, and
// case is not reached. Null counts as the empty string.
int Collate(LPCSTR a, LPCSTR b, bool withCase) {
  auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  // The same bytes are equal at every level: a report's group test meets this on most rows.
  if (std::strcmp(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(y)) == 0) return 0;
  if (int r = CompareLevel(x, y, [](const Weight& w) { return w.primary; })) return r;
  if (int r = CompareLevel(x, y, [](const Weight& w) { return w.accent; })) return r;
  if (withCase) {
    if (int r = CompareLevel(x, y, [](const Weight& w) { return w.upper; })) return r;
    // strcmp promises only a sign, so its result is brought to -1, 0 or 1 like those of the other
    // levels.
    int r = std::strcmp(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(y));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  // Without case, "ABC" and "abc" must give 0, so the final byte comparison runs on uppercased
  // bytes. If one string ends first, its NUL differs from the other's byte and the loop returns
  // before reading beyond either end.
  for (;; ++x, ++y) {
    unsigned char cx = Upper(*x), cy = Upper(*y);
    if (cx != cy) return cx < cy ? -1 : 1;
    if (!cx) return 0;
  }
}

// ---- wsprintf ----

class Output {
 public:
  explicit Output(char* out) : out_(out) {}
  // Excess characters are dropped silently, leaving index kMax free for the terminator that Finish
  // writes.
  void Put(char c) {
    if (n_ < kMax) out_[n_++] = c;
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  // Returns the number of characters stored, without the terminator; for cut output this is not
  // the length the full text would have had.
  int Finish() {
    out_[n_] = 0;
    return n_;
  }

 private:
  static constexpr int kMax = 1023;  // Windows cuts wsprintf output at 1,024 bytes
  char* out_;
  int n_ = 0;
};

// `signLength` is the number of leading characters in `text` that must stay ahead of zero padding.
// Text longer than `width` is written in full, never cut.
void PutField(Output& out, const char* text, int length, int width, bool left, char pad,
              int signLength = 0) {
  int fill = width > length ? width - length : 0;
  // Left alignment wins over zero padding, since zeros on the right would change the number.
  if (left) {
    for (int i = 0; i < length; ++i) out.Put(text[i]);
    out.Repeat(' ', fill);
    return;
  }
  // For "%05d" and -42 the text has 3 characters, so fill is 2: first '-', then "00", then "42",
  // giving "-0042".
  if (pad == '0') {
    // The sign or the "0x" prefix goes before the zeros.
    for (int i = 0; i < signLength; ++i) out.Put(text[i]);
    out.Repeat('0', fill);
    for (int i = signLength; i < length; ++i) out.Put(text[i]);
    return;
  }
  out.Repeat(' ', fill);
  for (int i = 0; i < length; ++i) out.Put(text[i]);
}

}  // namespace

// The cast matters where char is signed: 'ä' would otherwise arrive as a negative number and miss
// the ranges in Upper.
char AnsiUpperChar(char c) { return static_cast<char>(Upper(static_cast<unsigned char>(c))); }
char AnsiLowerChar(char c) { return static_cast<char>(Lower(static_cast<unsigned char>(c))); }

std::string Utf8FromAnsi(std::string_view ansi) { return cp1252::ToUtf8(ansi); }

std::string AnsiFromUtf8(std::string_view utf8) { return cp1252::FromUtf8(utf8); }

namespace detail {

// Two names fold to the same string exactly when SameName calls them equal, so the result can
// serve as a lookup key.
std::string FoldName(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AnsiUpperChar(c);
  return out;
}

// Compares byte by byte, not by collation: "ß" and "ss" are different names here. Upper maps one
// byte to one byte, so unequal lengths can be rejected at once.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  return true;
}

}  // namespace detail
}  // namespace win

using namespace win;

extern "C" {

int lstrcmp(LPCSTR a, LPCSTR b) { return Collate(a, b, true); }
// Ignores case but not accents: "a" and "A" give 0, "a" and "ä" do not.
int lstrcmpi(LPCSTR a, LPCSTR b) { return Collate(a, b, false); }

// `dest` must have room for the text and its terminator. A null `src` copies as the empty string.
LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  std::strcpy(dest, src ? src : "");
  return dest;
}

// `size` counts the terminator: with 5, "Hallo" becomes "Hall". A size of 1 gives an empty string,
// and 0 or less leaves `dest` untouched.
LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size) {
  if (!dest || size <= 0) return dest;
  if (!src) src = "";
  int i = 0;
  for (; i < size - 1 && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

LPSTR lstrcat(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  std::strcat(dest, src ? src : "");
  return dest;
}

int lstrlen(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// Writes at most 1,024 bytes including the terminator, and returns the count without it. A null
// format yields an empty string. Each conversion must match the argument passed, since nothing
// here can check the types.
int wvsprintf(LPSTR out, LPCSTR format, va_list args) {
  if (!out) return 0;
  Output o(out);
  if (!format) return o.Finish();
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      o.Put(*p);
      continue;
    }
    // Kept so that an unknown conversion can be copied out from its '%' onward.
    const char* start = p++;
    bool left = false, alternate = false;
    char pad = ' ';
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') pad = '0';
      else if (*p == '#') alternate = true;
      else break;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    // -1 means that no precision was given, which differs from a bare '.', read as 0.
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    while (*p == 'l' || *p == 'L' || *p == 'h' || *p == 'H' || *p == 'F' || *p == 'N') ++p;
    char buf[40];
    switch (*p) {
      case '%':
        o.Put('%');
        break;
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        PutField(o, &c, 1, width, left, pad);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // Precision caps the length, so "%.3s" prints "abc" for "abcdef"; it also applies to the
        // "(null)" replacement.
        int len = 0;
        while (s[len] && (precision < 0 || len < precision)) ++len;
        PutField(o, s, len, width, left, pad);
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        // LONG and int are both 32 bits here, so one read serves "%d" and "%ld".
        unsigned int raw = va_arg(args, unsigned int);
        bool negative = false;
        unsigned long long v = raw;
        if (*p == 'd' || *p == 'i') {
          int sv = static_cast<int>(raw);
          negative = sv < 0;
          // Widened before negation, because -2147483648 has no positive counterpart in 32 bits.
          v = negative ? static_cast<unsigned long long>(-static_cast<long long>(sv)) : raw;
        }
        char digits[24];
        int nd = 0;
        const char* set = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        unsigned base = (*p == 'x' || *p == 'X') ? 16 : 10;
        // Digits come out lowest first and are copied back in reverse below. The body runs at
        // least once, so zero prints as "0".
        do {
          digits[nd++] = set[v % base];
          v /= base;
        } while (v);
        while (nd < precision && nd < 20) digits[nd++] = '0';
        // `prefix` counts the sign and "0x" characters at the front of `buf`, for PutField to
        // place ahead of any zeros.
        int n = 0, prefix = 0;
        if (negative) buf[n++] = '-', prefix = 1;
        // Zero gets no prefix. The second character repeats the conversion letter, so "%#x" turns
        // 255 into "0xff" and "%#X" into "0XFF".
        if (alternate && base == 16 && raw) {
          buf[n++] = '0';
          buf[n++] = *p;
          prefix += 2;
        }
        while (nd) buf[n++] = digits[--nd];
        // A given precision switches zero padding off: "%08.3d" prints 5 as five blanks and "005".
        // Without one, "%#06x" prints 255 as "0x00ff".
        PutField(o, buf, n, width, left, precision >= 0 ? ' ' : pad, prefix);
        break;
      }
      // No argument is consumed here, so the next valid conversion reads the one that may have
      // been meant for this. '*' as a width ends up here too.
      default:
        // Not a conversion: the text stands as written.
        for (const char* q = start; q <= p && *q; ++q) o.Put(*q);
        // The format ended inside the conversion. Stepping back lets the loop's own ++p land on
        // the terminator instead of beyond it.
        if (!*p) --p;
        break;
    }
  }
  return o.Finish();
}

int wsprintf(LPSTR out, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(out, format, args);
  va_end(args);
  return n;
}

// Takes either a string, changed in place, or a single character passed in the pointer's low byte
// and returned the same way. Null falls under the second form and comes back as null.
LPSTR AnsiUpper(LPSTR text) {
  if (IS_INTRESOURCE(text))
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(Upper(static_cast<unsigned char>(
        reinterpret_cast<uintptr_t>(text) & 0xFF))));
  for (char* p = text; *p; ++p) *p = AnsiUpperChar(*p);
  return text;
}

LPSTR AnsiLower(LPSTR text) {
  if (IS_INTRESOURCE(text))
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(Lower(static_cast<unsigned char>(
        reinterpret_cast<uintptr_t>(text) & 0xFF))));
  for (char* p = text; *p; ++p) *p = AnsiLowerChar(*p);
  return text;
}

// A length of 0 converts nothing (never "64 KB" as it once meant).
UINT AnsiUpperBuff(LPSTR text, UINT length) {
  if (!text) return 0;
  // Goes by count alone, so a NUL inside the buffer does not stop the conversion.
  for (UINT i = 0; i < length; ++i) text[i] = AnsiUpperChar(text[i]);
  return length;
}

UINT AnsiLowerBuff(LPSTR text, UINT length) {
  if (!text) return 0;
  for (UINT i = 0; i < length; ++i) text[i] = AnsiLowerChar(text[i]);
  return length;
}

// Stays put on the terminator, so a loop over a string cannot run past its end.
LPSTR AnsiNext(LPCSTR current) {
  if (!current) return nullptr;
  return const_cast<LPSTR>(*current ? current + 1 : current);
}

// Does not go back beyond `start`; at or before it, `current` is returned as it is.
LPSTR AnsiPrev(LPCSTR start, LPCSTR current) {
  if (!current) return nullptr;
  return const_cast<LPSTR>(current > start ? current - 1 : current);
}

BOOL IsCharAlpha(char c) { return IsAlpha(static_cast<unsigned char>(c)); }
BOOL IsCharAlphaNumeric(char c) { return IsAlpha(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9'); }
BOOL IsCharUpper(char c) { return IsUpper(static_cast<unsigned char>(c)); }
BOOL IsCharLower(char c) { return IsLower(static_cast<unsigned char>(c)); }
// Windows-1252 has one byte per character, which is also why AnsiNext and AnsiPrev move by exactly
// one.
BOOL IsDBCSLeadByte(BYTE c) { return FALSE; }

// `ansi` and `oem` may be the same buffer, as each byte is read before its own position is
// written. The mapping is one byte to one byte, so the length does not change.
void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length) {
  if (!ansi || !oem) return;
  for (UINT i = 0; i < length; ++i) oem[i] = static_cast<char>(Oem().toOem[static_cast<unsigned char>(ansi[i])]);
}

void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length) {
  if (!ansi || !oem) return;
  for (UINT i = 0; i < length; ++i) ansi[i] = static_cast<char>(Oem().toAnsi[static_cast<unsigned char>(oem[i])]);
}

void AnsiToOem(LPCSTR ansi, LPSTR oem) {
  if (!ansi || !oem) return;
  // The extra 1 carries the terminator across, which table entry 0 maps to itself.
  AnsiToOemBuff(ansi, oem, static_cast<UINT>(std::strlen(ansi)) + 1);
}

void OemToAnsi(LPCSTR oem, LPSTR ansi) {
  if (!ansi || !oem) return;
  OemToAnsiBuff(oem, ansi, static_cast<UINT>(std::strlen(oem)) + 1);
}

}  // extern "C"
