// The kernel's help: topics of the help file by context id, shown in the kernel's help
// window (also reached through KDM_HELP's callback, see appkrn_docs.h).
#pragma once

#include <string>

#include "platform/win/win.h"

namespace appkrn {

// The folder of the help files ($ORVEK_HELP_DIR, else help/ beside lib/).
std::string HelpFolder();
// Reads topic `context` of a help file; false when the file or the topic is missing.
bool ReadHelpTopic(const std::string& file, DWORD context, std::string& title, std::string& text);
// Opens (or reuses) the help window on the topic; a missing topic says so.
void ShowHelpTopic(DWORD context);
HWND HelpWindow();
DWORD LastHelpContext();

}  // namespace appkrn
