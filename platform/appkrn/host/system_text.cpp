/*
 * Passes both text checks straight to the window layer, which does the actual work.
 */
#include "platform/appkrn/host/system_text.h"

#include "platform/win/script_runner.h"

namespace appkrn {

bool IsUtf8(const std::string& text) { return win::IsUtf8(text); }

bool SystemTextFromUtf8(const std::string& utf8, std::string& out) { return win::SystemTextFromUtf8(utf8, out); }

}  // namespace appkrn
