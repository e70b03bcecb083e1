// The kernel's own state, shared by the registry, the document services and the frame:
// the registered types with their activities, the frame's windows and menus, the edit
// tokens per database and the modeless windows of the documents.
//
// Invariants: a type's entry points are all resolved when it registered; an edit token
// names a live document window (tokens of closed windows are dropped on KFN_DOCCLOSED
// and whenever a holder is found dead); `documentMenu` is the menu the frame shows
// for the active document, or 0 while the kernel's own menu is up.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"

namespace appkrn {

struct Activity {
  bool registered = false;
  std::string serverName;
  std::string description;
  std::string extension;
  std::string openCommand;
  std::string printCommand;
  std::vector<std::string> verbs;
  bool oleServer = false;
  std::string oleServerName;  // JOLEREGISTERSERVERACTIVITY
};

struct DocTypeEntry {
  DocTypeInfo info{};
  HINSTANCE module = nullptr;
  std::string moduleName;
  KRNCREATEDOCPROC create = nullptr;
  KRNCREATEOLEDOCPROC createOle = nullptr;
  KRNEXECUTEPROC execute = nullptr;
  KRNGETDOCFILEDESCPROC fileDescription = nullptr;
  KRNPARSECMDLINEPROC parseCommandLine = nullptr;
  Activity activity;
};

struct Kernel {
  std::vector<DocTypeEntry> types;
  int registering = -1;  // the type index inside its KRNREGISTERDOC
  // The open record of the document being created: a service it asks for before its
  // window exists (DOCEXECUTE) runs on the login it was created with.
  const DocOpenInfo* creating = nullptr;
  std::vector<HINSTANCE> modules;  // document modules, in load order
  struct LoadedFilter {
    std::string name;
    HINSTANCE module;
    std::vector<FilterFileType> types;
  };
  std::vector<LoadedFilter> filters;
  HWND frame = nullptr;
  bool keepPlacement = false;  // the frame was placed as the user left it; its place is kept at the end
  HWND client = nullptr;
  HWND status = nullptr;
  HMENU kernelMenu = nullptr;
  HMENU documentMenu = nullptr;
  HACCEL kernelAccelerators = nullptr;  // the kernel's own commands, after the document's
  std::map<std::string, HWND> editTokens;  // upper-case database -> holder
  std::vector<std::pair<HWND, WORD>> modeless;
  std::string iniPath;
  std::vector<std::string> log;
  // Status line.
  std::string statusText;
  UINT statusClearTimer = 0;
  WORD indicators = 0;
  WORD rowMode = 0;
  LONG rowA = 0, rowB = 0;
  HWND statusOwner = nullptr;
};

// Posted to the frame when a document closes: with no document left, the kernel's own
// menu comes back even when the last document did not hand its menu back.
#define WM_KRN_DOCUMENTGONE (WM_USER + 100)

Kernel& K();
std::string UpperDatabase(const char* database);
// The database a document works on (KDM_GETDATABASE), empty when it has none.
std::string DocumentDatabase(HWND document);
// Sends a kernel-to-document message.
inline LRESULT SendKdm(HWND document, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(document, message, wParam, lParam);
}
void ForgetDocument(HWND document);
// The frame's part of activation.
void RestoreKernelMenu();
void RepaintStatusLine();
void FillDocOpenDefaults(DocOpenInfo& open);
// The type whose file filter matches the file's name, or -1.
int TypeOfFileName(const char* fileName);
// The file types of the loaded filters in export-type order: name, pattern, DFF_ flags.
struct FilterChoiceInfo {
  std::string name, pattern;
  WORD flags;
};
std::vector<FilterChoiceInfo> FilterChoices();
// A filter window for file type `type` (an index over DFFCOUNTFILTERS(DFF_ALL)) whose
// filter handles `need` (DFF_IMPORT or DFF_EXPORT); 0 when there is none.
HWND CreateFilterWindow(int type, WORD need, HWND owner);
// The login dialog, the user prefilled when one is given; database, user and password
// are 65-byte buffers.
bool AskLogin(HWND owner, char* database, char* user, char* password);
// The same as the database services' dialog for a database a document needs a login of.
BOOL AskLoginToOpen(HWND owner, LPSTR database, LPSTR user, LPSTR password);

}  // namespace appkrn
