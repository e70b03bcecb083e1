// WinHelp (win_help.h): the help file's topics in one help window with a read-only text.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/src/kernel/resource_internal.h"
#include "platform/win/win.h"
#include "platform/win/win_help.h"
#include "resources/win/win_ids.h"

namespace {

const char kHelpClass[] = "Orvek:Help";
constexpr int kTextId = 1;
// Null while no help window exists. WM_DESTROY clears it, so the next WinHelp call builds a new
// window instead of using a dead handle.
HWND g_help = nullptr;
DWORD g_lastContext = 0;

LRESULT CALLBACK HelpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // Created with no size; WM_SIZE stretches it over the client area.
      CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
                   0, 0, 0, hwnd, WordToHandle<HMENU>(kTextId), nullptr, nullptr);
      return 0;
    case WM_SIZE:
      MoveWindow(GetDlgItem(hwnd, kTextId), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_DESTROY:
      if (g_help == hwnd) g_help = nullptr;
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Registers the class once. A failed attempt leaves the flag false, so the next call tries again.
bool RegisterHelpClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = HelpProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = WordToHandle<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kHelpClass;
  registered = RegisterClass(&wc) != 0;
  return registered;
}

}  // namespace

namespace win {

// Scans for a header such as "@topic 12 Printing", which gives id 12 and title "Printing", and
// collects the lines up to the next header. Context 0xFFFFFFFF takes the first topic. If the file
// can't be opened, title and text stay untouched; if no topic matches, text comes back empty.
bool ReadHelpTopic(const std::string& windowsPath, DWORD context, std::string& title, std::string& text) {
  std::ifstream in(HostPath(windowsPath), std::ios::binary);
  if (!in) return false;
  std::string line;
  bool inTopic = false;
  std::ostringstream body;
  while (std::getline(in, line)) {
    // Binary mode keeps the CR of a CRLF file; without this the line end added below would double
    // it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("@topic ", 0) == 0) {
      if (inTopic) break;
      char* end = nullptr;
      unsigned long id = std::strtoul(line.c_str() + 7, &end, 10);
      if (id == context || context == 0xFFFFFFFFu) {
        inTopic = true;
        while (end && *end == ' ') ++end;
        title = end ? end : "";
      }
      continue;
    }
    // Lines starting with '#' are dropped even inside a topic, while blank lines are kept.
    if (!inTopic || (!line.empty() && line[0] == '#')) continue;
    body << line << "\r\n";
  }
  text = body.str();
  return inTopic;
}

HWND HelpWindow() { return g_help; }
DWORD LastHelpContext() { return g_lastContext; }

}  // namespace win

extern "C" BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, DWORD data) {
  if (command == HELP_QUIT) {
    if (g_help) DestroyWindow(g_help);
    return TRUE;
  }
  DWORD context;
  switch (command) {
    case HELP_CONTEXT: context = data; break;
    case HELP_INDEX: context = 0xFFFFFFFFu; break;
    case HELP_HELPONHELP: context = 0; break;
    default: return FALSE;
  }
  // Stored before the lookup, so LastHelpContext reports the requested topic even when it isn't
  // found.
  g_lastContext = context;
  std::string title, text;
  // A missing file or topic still opens the window, with a notice as its text.
  if (!win::ReadHelpTopic(helpFile ? helpFile : "", context, title, text)) {
    title = win::detail::OwnText(IDS_HELP_CAPTION);
    text = win::detail::OwnTextf(IDS_HELP_NOTOPIC, static_cast<unsigned long>(command == HELP_CONTEXT ? data : 0));
  }
  // An open window is reused and keeps its first owner; only caption and text change.
  if (!g_help) {
    if (!RegisterHelpClass()) return FALSE;
    g_help = CreateWindow(kHelpClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, 420, 320, owner, nullptr, nullptr,
                          nullptr);
    if (!g_help) return FALSE;
  }
  std::string caption = std::string(win::detail::OwnText(IDS_HELP_CAPTION)) + " - " + title;
  SetWindowText(g_help, caption.c_str());
  SetDlgItemText(g_help, kTextId, text.c_str());
  ShowWindow(g_help, SW_SHOWNORMAL);
  SetActiveWindow(g_help);
  return TRUE;
}
