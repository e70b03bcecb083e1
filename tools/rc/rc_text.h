// Text handling of the resource compiler: scripts are UTF-8, every text the compiled
// resources carry is Windows-1252, converted by the window layer's codec
// (platform/win/win_cp1252.h), so a resource text reads as the same characters on the
// screen and in files.
#pragma once

#include <string>
#include <string_view>

namespace rc {

// ASCII upper case, the way resource names are compared.
std::string UpperAscii(std::string_view text);

}  // namespace rc
