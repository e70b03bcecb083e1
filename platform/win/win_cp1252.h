// Windows-1252 <-> Unicode and UTF-8: the one codec of the system. Every boundary where
// the system's Windows-1252 texts meet UTF-8 (the screen and printed text, the desktop
// clipboard, file names, resource scripts, scripts, logs, the database servers) goes
// through it, so one byte is the same character everywhere.
//
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the C1 control of the same value (U+0081 ...) in both directions, as Windows' own
// conversion does: every byte survives a round trip through UTF-8, and a reader that
// knows no such character sees a control, never a different letter. The screen has no
// glyph for them and draws its missing-glyph box.
//
// Decoding UTF-8: a code point Windows-1252 lacks becomes the replacement byte ('?'); a
// malformed sequence (overlong, surrogate, truncated, beyond U+10FFFF, a stray
// continuation byte) counts as one bad byte and becomes one replacement byte.
//
// Header-only, so that the resource compiler, which runs before the window layer is
// built, uses the same table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win::cp1252 {

// The Unicode characters of the bytes 0x80..0x9F.
inline constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// The Unicode character of a byte.
constexpr char32_t ToUnicode(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b; }

// The byte of a Unicode character, or nothing when Windows-1252 has no such character.
constexpr std::optional<unsigned char> FromUnicode(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

// Decodes one UTF-8 sequence at text[pos] (pos < text.size()) and advances pos past it;
// nothing for a malformed sequence, with pos past its first byte.
inline std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
  unsigned char b0 = static_cast<unsigned char>(text[pos]);
  size_t start = pos++;
  if (b0 < 0x80) return b0;
  int extra;
  char32_t u;
  char32_t least;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, u = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, u = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, u = b0 & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (start + extra >= text.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    unsigned char b = static_cast<unsigned char>(text[start + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (b & 0x3F);
  }
  if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  pos = start + extra + 1;
  return u;
}

// Appends the UTF-8 form of a character.
inline void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Windows-1252 text as UTF-8.
inline std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

// UTF-8 text as Windows-1252; what has no Windows-1252 form becomes `replacement`.
inline std::string FromUtf8(std::string_view utf8, char replacement = '?') {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    std::optional<char32_t> u = DecodeUtf8(utf8, pos);
    std::optional<unsigned char> b = u ? FromUnicode(*u) : std::nullopt;
    out += b ? static_cast<char>(*b) : replacement;
  }
  return out;
}

}  // namespace win::cp1252
