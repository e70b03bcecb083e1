// Finding, opening and naming the source documents of links. A link names its source by
// a topic: the KDM_GETFILENAME text the source's DDE server answers to, which is a file
// path or a link descriptor. A topic opens as the document does from the File menu (a
// path, by its type's file filter) or from a catalog (a descriptor, by its class).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn {

namespace {

bool IsOurService(const char* application) {
  return application && *application && lstrcmpi(application, LINKGETDDETEXT(LINKTEXT_SERVICE)) == 0;
}

std::string DocumentName(HWND document) {
  char name[260] = {};
  SendKdm(document, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
  name[sizeof name - 1] = 0;
  return name;
}

bool IsRelative(const std::string& path) {
  if (path.empty()) return true;
  if (path[0] == '\\' || path[0] == '/') return false;
  return !(path.size() >= 2 && path[1] == ':');
}

// What a topic opens as: the type and the text to open, or why it cannot be opened.
struct LinkSource {
  int type = -1;
  std::string open;
  std::string problem;
};

LinkSource Resolve(const char* topic, const char* folder) {
  LinkSource s;
  std::string t = topic ? topic : "";
  if (t.empty()) {
    s.problem = KrnText(IDS_LNK_NODOC);
    return s;
  }
  char className[21] = {};
  if (LINKPARSEDESCRIPTOR(t.c_str(), className, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    for (int i = 0; i < DocTypeCount(); ++i)
      if (lstrcmpi(DocType(i)->className, className) == 0) s.type = i;
    if (s.type < 0) s.problem = KrnTextf(IDS_LNK_NOTYPE, t.c_str());
    s.open = t;
    return s;
  }
  std::string path = t;
  if (IsRelative(path) && folder && *folder) {
    path = folder;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    path += t;
  }
  OFSTRUCT of{};
  if (OpenFile(path.c_str(), &of, OF_EXIST) == HFILE_ERROR) {
    s.problem = KrnTextf(IDS_LNK_MISSING, path.c_str());
    return s;
  }
  s.open = of.szPathName;
  s.type = TypeOfFileName(s.open.c_str());
  if (s.type < 0) s.problem = KrnTextf(IDS_LNK_NOTYPE, s.open.c_str());
  return s;
}

// The open document named by the topic: by its name as it stands, or by the full path of
// the file the topic names (documents opened from a link know their file by that path).
HWND FindOpenDocument(const char* topic, const char* folder) {
  if (!topic || !*topic) return nullptr;
  std::vector<std::string> names = {topic};
  LinkSource s = Resolve(topic, folder);
  if (!s.open.empty() && s.open != topic) names.push_back(s.open);
  for (HWND d : Documents()) {
    if (!IsWindow(d)) continue;
    std::string name = DocumentName(d);
    for (const auto& n : names)
      if (lstrcmpi(name.c_str(), n.c_str()) == 0) return d;
  }
  return nullptr;
}

void CopyCut(char* out, int size, const std::string& text) {
  if (!out || size <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

}  // namespace appkrn

using namespace appkrn;

extern "C" {

void DDEFLUSHQUEUE(HWND client) {
  MSG msg;
  while (client && IsWindow(client) && PeekMessage(&msg, client, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
    DispatchMessage(&msg);
}

BOOL LINKVERIFYDDEAPPNAME(LPCSTR application) {
  if (IsOurService(application)) return TRUE;
  std::string text = KrnTextf(IDS_LNK_FOREIGN, application ? application : "", LINKGETDDETEXT(LINKTEXT_SERVICE));
  MessageBox(K().frame, text.c_str(), "Orvek", MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

BOOL LINKISDOCUMENTOPEN(LPCSTR application, LPCSTR topic) {
  return IsOurService(application) && FindOpenDocument(topic, nullptr) != nullptr;
}

BOOL LINKCANOPENDOCUMENT(LPCSTR application, LPCSTR topic, LPCSTR folder) {
  return IsOurService(application) && Resolve(topic, folder).problem.empty();
}

HWND LINKOPENDOCUMENT(LPCSTR application, LPCSTR topic, LPCSTR folder, WORD) {
  if (!LINKVERIFYDDEAPPNAME(application)) return nullptr;
  if (HWND open = FindOpenDocument(topic, folder)) return open;
  LinkSource s = Resolve(topic, folder);
  if (!s.problem.empty()) {
    MessageBox(K().frame, s.problem.c_str(), "Orvek", MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  return DLLOPENACTIVITY(K().frame, s.type, s.open.c_str());
}

int LINKTEXTFROMDESCRIPTOR(LPCSTR topic, LPSTR out, int size) {
  std::string text = topic ? topic : "";
  char database[65], table[81], title[81];
  WORD instance = 0;
  if (LINKPARSEDESCRIPTOR(text.c_str(), nullptr, database, nullptr, table, title, nullptr, &instance)) {
    text = std::string(title) + database;
    if (table[0]) text += std::string(":") + table;
    if (instance > 1) text += ":" + std::to_string(instance);
  }
  CopyCut(out, size, text);
  return static_cast<int>(text.size());
}

}  // extern "C"
