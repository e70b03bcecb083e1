// Help: the kernel's help file holds topics by context id (the format of win_help.h),
// shown in the window layer's help window. F1 in a document or dialog sends KDM_HELP
// with the kernel's callback; the document answers with its context.
#include <cstdlib>
#include <string>

#include "platform/appkrn/appkrn_help.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/frame/frame_internal.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn {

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
  return win::ReadHelpTopic(file, context, title, text);
}

void ShowHelpTopic(DWORD context) {
  char path[260] = {};
  FLTLGETHELPPATHNAME(path, sizeof path);
  WinHelp(K().frame, path, HELP_CONTEXT, context);
}

BOOL KernelHelpCallback(WORD command, WORD, DWORD context) {
  if (command != KRNHELP_CONTEXT) return FALSE;
  ShowHelpTopic(context);
  return TRUE;
}

// The help window's class is the window layer's, registered when help is first shown.
bool RegisterHelpClass() { return true; }

HWND HelpWindow() { return win::HelpWindow(); }
DWORD LastHelpContext() { return win::LastHelpContext(); }

}  // namespace appkrn
