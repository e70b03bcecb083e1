// The recording stand-in for the kernel services of the query module's tests.
#include "query/tests/fake/fake_kernel.h"

#include <cstring>

namespace qrytest {
// One recorder serves the whole test program, built on the first call. The services below write to
// it and take their answers from it, so what one test sets or records stays for the next until
// Reset() or a clear of the single list.
FakeKernel& Kernel() {
  static FakeKernel kernel;
  return kernel;
}
}  // namespace qrytest

using qrytest::FakeKernel;
using qrytest::Kernel;

extern "C" {

// An answer set for the text id wins for every kind. Without one, kind 2 gives IDOK whatever
// boxAnswer holds, and the other kinds give boxAnswer.
int STRGWRITETEXT(HWND window, HINSTANCE module, WORD kind, LPCSTR insert, WORD captionId, WORD textId,
                  UINT style) {
  // Message holds textId before captionId, the reverse of the parameters, so the order in the
  // braces matters. A null insert is kept as empty text, since a std::string cannot be built from
  // null.
  Kernel().messages.push_back({kind, textId, captionId, style, insert ? insert : ""});
  auto answer = Kernel().answers.find(textId);
  if (answer != Kernel().answers.end()) return answer->second;
  return kind == 2 ? IDOK : Kernel().boxAnswer;
}

// Only the first "%%" is replaced, and without one the text stays untouched. The result is cut to
// size - 1 characters.
BOOL STRGMERGETEXT(HWND window, LPSTR text, LPCSTR insert, int size) {
  std::string s = text;
  size_t at = s.find("%%");
  if (at == std::string::npos) return FALSE;
  s.replace(at, 2, insert ? insert : "");
  lstrcpyn(text, s.c_str(), size);
  return TRUE;
}

BOOL REGACTIVITY(const ActivityRegInfo* info) {
  FakeKernel& k = Kernel();
  ++k.regActivityCalls;
  k.regServer = info->serverName;
  k.regDescription = info->description;
  k.regExtension = info->extension;
  k.regOpenCommand = info->openCommand;
  k.regHasPrintCommand = info->printCommand != nullptr;
  k.regOle = info->oleServer;
  k.regVerbs.clear();
  // The verbs lie one behind the other, each with its terminator, and an empty string ends them:
  // "A\0B\0\0" gives two entries.
  for (const char* p = info->verbs; p && *p; p += std::strlen(p) + 1) k.regVerbs.push_back(p);
  return k.regActivityAnswer;
}

BOOL JOLEREGISTERSERVERACTIVITY(LPCSTR serverName, WORD typeIndex) {
  Kernel().oleServers.emplace_back(serverName, typeIndex);
  return TRUE;
}

void DOCNOTIFYFRAME(HWND window, WORD code) { Kernel().frameNotifications.push_back(code); }

HWND DLLOPENACTIVITY(HWND window, int typeIndex, LPCSTR fileName) {
  Kernel().openedActivities.push_back(fileName);
  return nullptr;
}

BOOL DLLGETVORNOINIPATH(LPSTR buffer, int size) {
  // The terminator needs room too: a path of 10 characters fails with size 10 and fits with 11.
  if (Kernel().iniPath.size() >= static_cast<size_t>(size)) return buffer[0] = '\0', FALSE;
  lstrcpyn(buffer, Kernel().iniPath.c_str(), size);
  return TRUE;
}

void FLTLGETHELPPATHNAME(LPSTR buffer, int size) { lstrcpyn(buffer, Kernel().helpPath.c_str(), size); }

BOOL OPENDODLGOPENTEMPLATE(FileDialogInfo* info) {
  FakeKernel& k = Kernel();
  ++k.templateDialogs;
  if (!k.templateDialogAnswer) return FALSE;
  lstrcpyn(info->fileName, k.templateChoice.c_str(), sizeof info->fileName);
  return TRUE;
}

BOOL DLLDOFILEDESCRIPTIONDLG(FileDescriptionBlock* block) { return FALSE; }

void STATHANDLECONTROLS(HWND window, WORD operation, WORD mask, LONG a, LONG b) {
  Kernel().status.push_back({operation, mask, a, b, window});
}

// A zeroed block stands for the search support: the kernel's search calls find no text.
HGLOBAL TBLSEARCHINIT() {
  FakeKernel& k = Kernel();
  if (!k.searchHandle) return nullptr;
  // Counted only when the start succeeds, so a test can compare the starts with the finishes.
  ++k.searchStarted;
  return GlobalAlloc(GHND, 256);
}
void TBLSEARCHFINISH(HGLOBAL search) {
  ++Kernel().searchFinished;
  GlobalFree(search);
}

LPCSTR LINKGETDDETEXT(WORD which) { return which == 1 ? "ORVEK" : "Abfrage"; }
WORD LINKGETDDESERVERBLOCK(LPBYTE block) { return 0; }
void JOLEDELETINGOBJECT(DWORD object) {}

DWORD OBXMREGISTERCLIENT(const OBXMCLIENTRECORD* r) {
  Kernel().objectClientTitles.push_back(r->title);
  return 0x10001;
}
void OBXMUNREGISTERCLIENT(DWORD) {}

}  // extern "C"
