// Texts crossing the program's edge: its command line and script files are UTF-8, the
// system's texts Windows-1252. What comes in is converted exactly or refused, so that a
// name never reaches a document changed.
#pragma once

#include <string>

namespace appkrn {

// Whether the text is well-formed UTF-8.
bool IsUtf8(const std::string& text);

// The text in the system's encoding; false when it is not UTF-8 or holds a character
// that Windows-1252 has not.
bool SystemTextFromUtf8(const std::string& utf8, std::string& out);

}  // namespace appkrn
