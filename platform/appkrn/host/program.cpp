// Start-up of the program: the INI path, the document and filter modules (missing ones
// are noted in the log and skipped), the frame, a document named on the command line,
// then the message loop or a script.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_host.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/host/system_text.h"
#include "platform/win/win_menu.h"

namespace appkrn {

namespace {

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string Join(const std::vector<std::string>& args, size_t from) {
  std::string out;
  for (size_t i = from; i < args.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += args[i];
  }
  return out;
}

// An argument in the system's encoding, or a message on stderr saying why it cannot be.
bool SystemArgument(const std::string& utf8, std::string& out) {
  if (SystemTextFromUtf8(utf8, out)) return true;
  std::string shown = IsUtf8(utf8) ? utf8 : win::Utf8FromAnsi(win::AnsiFromUtf8(utf8));
  std::fprintf(stderr, "orvek: \"%s\" is not UTF-8 text, or has a character that Windows-1252 cannot hold\n",
               shown.c_str());
  return false;
}

}  // namespace

std::string CommandLineForLog(const std::vector<std::string>& args) {
  // A document's command line is switches, a file name, then perhaps a database and its
  // login ("NAME /postgres:... password=..." or "user/password"). From the first '/' or
  // '=' after the file name on, the text may be a secret and is not shown.
  std::string out;
  bool fileSeen = false;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    size_t cut = fileSeen ? a.find_first_of("/=") : std::string::npos;
    if (cut != std::string::npos) return out + a.substr(0, cut) + "***";
    out += a;
    if (a.empty() || a[0] != '-') fileSeen = true;
  }
  return out;
}

bool OpenFromCommandLine(const std::vector<std::string>& args) {
  Kernel& k = K();
  if (args.empty()) return false;
  for (auto& type : k.types) {
    if (!type.activity.registered || !type.parseCommandLine) continue;
    std::vector<std::string> pattern = Tokens(type.activity.openCommand);
    std::vector<std::string> switches;
    for (const auto& t : pattern) {
      if (t.find('%') != std::string::npos) break;
      switches.push_back(t);
    }
    if (switches.empty() || switches.size() >= args.size() + 1) continue;
    bool match = switches.size() <= args.size();
    for (size_t i = 0; match && i < switches.size(); ++i)
      match = lstrcmpi(switches[i].c_str(), args[i].c_str()) == 0;
    if (!match) continue;
    std::string tail = Join(args, switches.size());
    return type.parseCommandLine(k.frame, k.frame, tail.c_str()) != FALSE;
  }
  if (args.size() == 1) {
    int type = TypeOfFileName(args[0].c_str());
    if (type >= 0) return CreateDocument(type, KRNCREATEDOC_OPEN, "", "", "", args[0].c_str()) != nullptr;
  }
  return false;
}

int RunProgram(int argc, char** argv) {
  // The command line is UTF-8; the INI path and the document command line go on as the
  // system's texts. The script is a host file and keeps its name.
  std::vector<std::string> rest;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      script = argv[++i];
    } else if (a == "--ini" && i + 1 < argc) {
      std::string path;
      if (!SystemArgument(argv[++i], path)) return 2;
      SetIniPath(path);
    } else if (a == "--help") {
      std::printf("usage: orvek [--ini PATH] [--script FILE] [document command line]\n");
      return 0;
    } else {
      std::string text;
      if (!SystemArgument(a, text)) return 2;
      rest.push_back(text);
    }
  }
  // A user's run gets a real window when there is a display; a script runs headless.
  if (script.empty()) WinChooseInteractiveBackend();
  for (const auto& name : StandardDocumentModules()) LoadDocumentModule(name);
  RegisterReportDocument();
  for (const auto& name : StandardFilterModules()) LoadFilterModule(name);
  if (!(script.empty() ? CreateFrameAsLeft() : CreateFrame(SW_SHOWMAXIMIZED))) {
    std::fprintf(stderr, "orvek: the frame window cannot be created\n");
    return 1;
  }
  // A settings file that cannot be read is said so once, before anything relies on it.
  for (const char* file : {"ORVEK.INI", "WIN.INI"}) {
    std::string problem = win::ProfileFileProblem(file);
    if (problem.empty()) continue;
    std::string text = "the settings file " + problem + "; its settings are neither read nor written";
    std::fprintf(stderr, "orvek: %s\n", win::Utf8FromAnsi(text).c_str());
    K().log.push_back(text);
    if (script.empty()) MessageBox(FrameWindow(), text.c_str(), "Orvek", MB_OK | MB_ICONEXCLAMATION);
  }
  if (!rest.empty() && !OpenFromCommandLine(rest))
    LogNote("no document type takes the command line \"" + CommandLineForLog(rest) + "\"");
  int code = 0;
  if (!script.empty()) {
    std::string failure;
    code = RunScript(script, failure);
    if (code) std::fprintf(stderr, "orvek: script failed: %s\n", failure.c_str());
    // What the script left unsaved goes: asking would wait for an answer nobody gives.
    if (FrameWindow()) {
      DiscardAllDocuments();
      if (FrameWindow()) DestroyWindow(FrameWindow());
    }
  } else {
    code = RunMessageLoop();
  }
  UnloadModules();
  return code;
}

}  // namespace appkrn
