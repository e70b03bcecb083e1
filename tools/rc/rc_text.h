// Text handling of the resource compiler: scripts are UTF-8, every text the compiled
// resources carry is Windows-1252, as the window layer keeps its texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rc {

// The Windows-1252 byte of a Unicode code point, or nothing when 1252 has no such
// character (the five unassigned bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D included).
std::optional<unsigned char> CodePointTo1252(char32_t cp);

// Decodes one UTF-8 sequence at text[pos]; advances pos. Nothing for a malformed
// sequence (overlong, surrogate, truncated, beyond U+10FFFF); pos then points past
// the first byte.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos);

// ASCII upper case, the way resource names are compared.
std::string UpperAscii(std::string_view text);

}  // namespace rc
