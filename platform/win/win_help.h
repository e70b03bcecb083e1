// WinHelp: topics of a help file by context id, shown in one help window of the process.
//
// Help file format (Windows-1252 text): a line "@topic <context> <title>" starts a
// topic; the lines up to the next "@topic" are its text. Lines starting with "#" are
// comments. HELP_INDEX shows the file's first topic, HELP_HELPONHELP the topic of this
// format's own help (context 0) when the file has one.
#pragma once

#include <string>

#include "platform/win/win_types.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_HELPONHELP 0x0004

extern "C" {
// Shows the topic in the help window (made on first use, owned by `owner`); HELP_QUIT
// closes it. A missing file or topic is said in the window. FALSE for other commands.
BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, DWORD data);
}

namespace win {

// Reads a topic of a help file (a Windows path); false when the file or topic is missing.
// Context 0xFFFFFFFF reads the first topic.
bool ReadHelpTopic(const std::string& windowsPath, DWORD context, std::string& title, std::string& text);
// The help window while it is open, and the context it shows last.
HWND HelpWindow();
DWORD LastHelpContext();

}  // namespace win
