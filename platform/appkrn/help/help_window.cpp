// Help: the kernel's help file holds topics by context id in our own text format, and
// a help window of the kernel shows one topic at a time. F1 in a document or dialog
// sends KDM_HELP with the kernel's callback; the document answers with its context.
//
// File format (Windows-1252 text): a line "@topic <context> <title>" starts a topic;
// the lines up to the next "@topic" are its text. Lines starting with "#" are comments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/appkrn/appkrn_help.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/frame/frame_internal.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn {

namespace {

const char kHelpClass[] = "Orvek:Help";
constexpr int kTextId = 1;
HWND g_help = nullptr;
DWORD g_lastContext = 0;

LRESULT CALLBACK HelpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                   0, 0, 0, 0, hwnd, WordToHandle<HMENU>(kTextId), KernelInstance(), nullptr);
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

}  // namespace

std::string HelpFolder() {
  if (const char* env = getenv("ORVEK_HELP_DIR")) return env;
  char module[4096] = {};
  GetModuleFileName(KernelInstance(), module, sizeof module);
  std::string path = module;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) {
    path = path.substr(0, slash);
    slash = path.find_last_of('/');
    if (slash != std::string::npos) return path.substr(0, slash) + "/help";
  }
  return "help";
}

bool ReadHelpTopic(const std::string& file, DWORD context, std::string& title, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool inTopic = false;
  std::ostringstream body;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("@topic ", 0) == 0) {
      if (inTopic) break;
      char* end = nullptr;
      unsigned long id = strtoul(line.c_str() + 7, &end, 10);
      if (id == context) {
        inTopic = true;
        while (end && *end == ' ') ++end;
        title = end ? end : "";
      }
      continue;
    }
    if (!inTopic || (!line.empty() && line[0] == '#')) continue;
    body << line << "\r\n";
  }
  text = body.str();
  return inTopic;
}

void ShowHelpTopic(DWORD context) {
  g_lastContext = context;
  char path[260] = {};
  FLTLGETHELPPATHNAME(path, sizeof path);
  std::string title, text;
  if (!ReadHelpTopic(path, context, title, text)) {
    title = KrnText(IDS_KRN_HELP);
    char buffer[80];
    snprintf(buffer, sizeof buffer, KrnText(IDS_KRN_NOTOPIC), static_cast<unsigned long>(context));
    text = buffer;
  }
  if (!g_help) {
    g_help = CreateWindow(kHelpClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, 420, 320,
                          K().frame, nullptr, KernelInstance(), nullptr);
    if (!g_help) return;
  }
  SetWindowText(g_help, ("Help - " + title).c_str());
  SetDlgItemText(g_help, kTextId, text.c_str());
  ShowWindow(g_help, SW_SHOWNORMAL);
  SetActiveWindow(g_help);
}

BOOL KernelHelpCallback(WORD command, WORD, DWORD context) {
  if (command != KRNHELP_CONTEXT) return FALSE;
  ShowHelpTopic(context);
  return TRUE;
}

bool RegisterHelpClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = HelpProc;
  wc.hInstance = KernelInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = WordToHandle<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kHelpClass;
  return RegisterClass(&wc) != 0;
}

HWND HelpWindow() { return g_help; }
DWORD LastHelpContext() { return g_lastContext; }

}  // namespace appkrn
