// The tests' document modules: built twice, as a query-like type that serves data
// (KTESTDOC) and, with KTD_CATALOG, a catalog-like type that creates tables (KTESTCAT).
// Each window serves two rows (ID, WHAT) to transfers and logs what it is sent as lines
// "<window name> <message> <wParam>" into the log of the module that the tests read.
#include "tests/kernel/modules/ktestdoc.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/exports.h"
#include "tests/kernel/modules/served_block.h"

namespace {

#ifdef KTD_CATALOG
// Plays a document type for the kernel: it fills in the type's description, creates MDI child
// windows and answers the messages sent to them from a record kept per window. Registration has to
// come first, since it registers the window class and stores the type index that new records copy.
// Creation fills a record and hands it to the window procedure through a pending pointer; the
// procedure then logs and answers from its own copy until KDM_CLOSE removes it. Tests steer the
// answers by changing that copy and follow the outcome in the log.
const char kClass[] = "Orvek:TestCatalog";
const char kPrefix[] = "cat";
constexpr WORD kDocType = DOCTYPE_CATALOG;
constexpr DWORD kCaps = 0x4897;
#else
const char kClass[] = "Orvek:TestDoc";
const char kPrefix[] = "doc";
constexpr WORD kDocType = DOCTYPE_QUERY;
constexpr DWORD kCaps = 0x4243;
#endif
constexpr UINT kDoCommand = 9001;
constexpr UINT kOpenCommand = 9002;

// An entry lives in g_windows from the window's first message until KDM_CLOSE. With the defaults a
// window agrees to close and answers 1 for its edit token.
struct Window {
  std::string name;
  std::string database;
  std::string user;
  bool gotPassword = false;
  std::string file;
  WORD typeIndex = 0;
  WORD docType = 0;
  bool refuseClose = false;
  LRESULT tokenAnswer = 1;
  std::string usedTable;
  bool untitled = false;
  DWORD object = 0;     // an embedded object
  std::string native;   // its data
  int nextRow = 0;      // of a transfer
};

std::vector<std::string> g_ownLog;
// Not owned: a vector set by a test must stay alive while the module can still log. KTDSETLOG puts
// the module's own log in place of null.
std::vector<std::string>* g_logTo = &g_ownLog;
#define g_log (*g_logTo)
std::map<HWND, Window> g_windows;
WORD g_typeIndex = 0;
// The record of the window being created, taken over by its first message.
Window* g_pending = nullptr;
HINSTANCE g_instance = nullptr;
int g_counter = 0;

// Decides what DocProc can log: a message without a name here gives null and leaves no line, as
// KDM_GETNATIVEDATA does.
const char* KdmName(UINT msg) {
  switch (msg) {
    case KDM_GETDATABASE: return "GETDATABASE";
    case KDM_GETCAPS: return "GETCAPS";
    case KDM_SAVEFILE: return "SAVEFILE";
    case KDM_SAVEAS: return "SAVEAS";
    case KDM_GETTYPEINDEX: return "GETTYPEINDEX";
    case KDM_INITMENU: return "INITMENU";
    case KDM_GETTYPE: return "GETTYPE";
    case KDM_QUERYCLOSE: return "QUERYCLOSE";
    case KDM_CLOSE: return "CLOSE";
    case KDM_GETFILENAME: return "GETFILENAME";
    case KDM_REFRESH: return "REFRESH";
    case KDM_RELEASEEDITTOKEN: return "RELEASEEDITTOKEN";
    case KDM_USESTABLE: return "USESTABLE";
    case KDM_SETINIPATH: return "SETINIPATH";
    case KDM_CURSOREVENT: return "CURSOREVENT";
    case KDM_DATEFORMATCHANGED: return "DATEFORMATCHANGED";
    case KDM_DOVERB: return "DOVERB";
    case KDM_HELP: return "HELP";
    case KDM_TABLECREATED: return "TABLECREATED";
    case WM_COMMAND: return "WM_COMMAND";
  }
  return nullptr;
}

// The rows every window serves to a transfer: ID, WHAT.
const char* const kRows[][2] = {{"1", "alpha"}, {"2", "beta"}};

// The read position is the window's own nextRow, passed by reference, so two windows can serve
// transfers without disturbing each other. The 2 given to ServeFetch is the number of rows in
// kRows and has to change with it, because the callback indexes kRows directly.
LRESULT ServeRows(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int& next) {
  if (msg == DFFM_OPENSOURCE)
    return reinterpret_cast<LRESULT>(ktest::ServedBlock(
        hwnd, {{4, DBTYPE_INTEGER, 0, 12, 4, 0, "ID"}, {10, DBTYPE_VARCHAR, 12, 11, 10, 255, "WHAT"}}));
  return ktest::ServeFetch(msg, wParam, next, 2, [lParam](ZttBlock* h, int n) {
    ktest::PutRowTexts(h, lParam, {kRows[n][0], kRows[n][1]});
  });
}

// The messages the kernel sends to find its documents are not logged, so that the
// logs show the protocol's moments.
bool Quiet(UINT msg) { return msg == KDM_GETTYPE || msg == KDM_GETDATABASE || msg == KDM_GETTYPEINDEX; }

// The order in which the popups join the bar matters: File is at 0, Test at 1, Window at 2 and
// Edit at 3, and WM_MDIACTIVATE passes a 2 along with the bar.
HMENU BuildMenu() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, IDM_KRN_NEW, "&New...");
  AppendMenu(file, MF_STRING, IDM_KRN_SAVE, "&Save");
  AppendMenu(file, MF_STRING, IDM_KRN_SAVEAS, "Save &As...");
  AppendMenu(file, MF_STRING, IDM_KRN_CLOSE, "&Close");
  AppendMenu(file, MF_STRING, IDM_KRN_EXIT, "E&xit");
  HMENU test = CreatePopupMenu();
  AppendMenu(test, MF_STRING, kDoCommand, "&Do");
  AppendMenu(test, MF_STRING, kOpenCommand, "\xD6&ffnen");  // Windows-1252, as the system's texts
  HMENU edit = CreatePopupMenu();
  AppendMenu(edit, MF_STRING, IDM_KRN_UNDO, "&Undo\tAlt+Backspace");
  HMENU window = CreatePopupMenu();
  AppendMenu(window, MF_STRING, IDM_KRN_CASCADE, "&Cascade");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(test), "&Test");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  return bar;
}

LRESULT CALLBACK DocProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = g_windows.find(hwnd);
  // An unknown handle that sends a message while a record is pending belongs to the window being
  // created. Clearing g_pending at once keeps another new handle from taking the same record.
  if (it == g_windows.end() && g_pending) {
    it = g_windows.emplace(hwnd, *g_pending).first;
    g_pending = nullptr;
  }
  if (it == g_windows.end()) return DefMDIChildProc(hwnd, msg, wParam, lParam);
  Window& w = it->second;
  // Logged before the switch, so the line precedes whatever the message sets off. The number is
  // wParam, with three exceptions: KDM_INITMENU logs 0, because its wParam is a menu handle;
  // WM_COMMAND logs the low word, the command's id; KDM_CLOSE logs lParam. Choosing "Do" in doc1
  // gives "doc1 WM_COMMAND 9001".
  if (const char* name = KdmName(msg); name && !Quiet(msg)) {
    char line[160];
    snprintf(line, sizeof line, "%s %s %u", w.name.c_str(), name,
             static_cast<unsigned>(msg == KDM_INITMENU ? 0
                                 : msg == WM_COMMAND ? LOWORD(wParam)
                                 : msg == KDM_CLOSE  ? lParam
                                                     : wParam));
    g_log.push_back(line);
  }
  switch (msg) {
    case KDM_GETDATABASE:
      strcpy(reinterpret_cast<char*>(lParam), w.database.c_str());
      return 1;
    case KDM_GETCAPS:
      return kCaps;
    case KDM_INITMENU:  // a document with an undo of its own
      EnableMenuItem(reinterpret_cast<HMENU>(wParam), IDM_KRN_UNDO, MF_BYCOMMAND | MF_ENABLED);
      return 0;
    case KDM_GETTYPE:
      return w.docType;
    case KDM_GETTYPEINDEX:
      // The type index travels in the high word: index 3 gives 0x00030001.
      return MAKELONG(1, w.typeIndex);
    case KDM_QUERYCLOSE:
      return w.refuseClose ? 0 : 1;
    case KDM_SAVEFILE:
      if (w.object) {
        // The data changes before the kernel is told, so a KDM_GETNATIVEDATA sent during that call
        // already gets the saved form. Each save adds the prefix again: "x" becomes "saved x",
        // then "saved saved x".
        w.native = "saved " + w.native;
        JOLESAVEDOBJECT(w.object);
      }
      return 1;
    case KDM_GETNATIVEDATA: {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, w.native.size() + 1);
      strcpy(static_cast<char*>(GlobalLock(h)), w.native.c_str());
      GlobalUnlock(h);
      return reinterpret_cast<LRESULT>(h);
    }
    // The notifications go out while the window still exists, and KFN_DOCCLOSED is left out when
    // lParam is not 0. The entry is erased after WM_MDIDESTROY, so that messages sent during
    // destruction, such as a deactivation, still find it and are logged. Afterwards w refers to
    // nothing, hence the immediate return.
    case KDM_CLOSE: {
      if (w.object) JOLEDELETINGOBJECT(w.object);
      DOCNOTIFYFRAME(hwnd, KFN_DOCCLOSING);
      if (lParam == 0) DOCNOTIFYFRAME(hwnd, KFN_DOCCLOSED);
      SendMessage(GetParent(hwnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
      g_windows.erase(hwnd);
      return 0;
    }
    case KDM_GETFILENAME:
      strcpy(reinterpret_cast<char*>(lParam), w.untitled ? "Test" : w.file.c_str());
      return w.untitled ? 1 : 0;
    case KDM_RELEASEEDITTOKEN:
      return w.tokenAnswer;
    case KDM_USESTABLE:
      return !w.usedTable.empty() && lstrcmpi(w.usedTable.c_str(), reinterpret_cast<const char*>(lParam)) == 0;
    case KDM_HELP:
      if (auto help = reinterpret_cast<KRNHELPPROC>(lParam)) help(KRNHELP_CONTEXT, 0, 5634);
      return 0;
    case WM_MDIACTIVATE:
      if (wParam) {
        g_log.push_back(w.name + " activated");
        // wParam tells activation from deactivation. On activation the new bar's handle is packed
        // into the low word, with the 2 in the high word; on deactivation the message's own lParam
        // is passed on.
        MENUSETMENU(TRUE, w.typeIndex, MAKELONG(HandleToWord(BuildMenu()), 2));
      } else {
        g_log.push_back(w.name + " deactivated");
        MENUSETMENU(FALSE, w.typeIndex, lParam);
      }
      return 0;
    case WM_COMMAND:
      return 0;
    case DFFM_OPENSOURCE:
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW:
      return ServeRows(hwnd, msg, wParam, lParam, w.nextRow);
  }
  return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

void KTDSETLOG(std::vector<std::string>* log) { g_logTo = log ? log : &g_ownLog; }

// A window that has closed has no entry any more, so setting an option on it does nothing. For
// KTD_USEDTABLE the value must point to a string; an empty one makes KDM_USESTABLE answer 0 again.
void KTDSETOPTION(HWND window, int option, LPARAM value) {
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return;
  switch (option) {
    case KTD_REFUSECLOSE: it->second.refuseClose = value != 0; break;
    case KTD_TOKENANSWER: it->second.tokenAnswer = value; break;
    case KTD_USEDTABLE: it->second.usedTable = reinterpret_cast<const char*>(value); break;
    case KTD_UNTITLED:
      it->second.untitled = value != 0;
      // Turning the option off acts like a first save: a window without a file name gets one,
      // while an existing name stays.
      if (!value && it->second.file.empty()) it->second.file = "SAVED.KTD";
      break;
  }
}

BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  WNDCLASS existing;
  // Registering again must not fail on a class that already exists, so RegisterClass is skipped
  // then and just the description and type index are renewed.
  if (!GetClassInfo(g_instance, kClass, &existing)) {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DocProc;
    wc.hInstance = g_instance;
    wc.cbWndExtra = 4;
    wc.hbrBackground = WordToHandle<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClass;
    if (!RegisterClass(&wc)) return FALSE;
  }
  info->docType = kDocType;
  info->capabilities = kCaps;
  strcpy(info->className, kClass);
#ifdef KTD_CATALOG
  strcpy(info->shortName, "TestCatalog");
  strcpy(info->fileFilter, "*.KTC");
  strcpy(info->fileTypeText, "Test catalogs (*.KTC)");
#else
  strcpy(info->shortName, "Test");
  strcpy(info->fileFilter, "*.KTD");
  strcpy(info->fileTypeText, "Test files (*.KTD)");
#endif
  strcpy(info->newPrompt, "Create a test document");
  strcpy(info->versionLine, "Test document, version 1");
  g_typeIndex = typeIndex;
#ifndef KTD_CATALOG
  ActivityRegInfo reg{};
  reg.serverName = "OrvekTest";
  reg.description = "Test activity";
  // The literal's own terminating NUL follows the written one, so the list of verbs ends with two
  // NULs.
  static const char verbs[] = "&Edit\0E&xecute\0";
  reg.verbs = verbs;
  reg.extension = ".KTD";
  reg.openCommand = " -t -Test %1";
  return REGACTIVITY(&reg);
#else
  return TRUE;
#endif
}

HWND KRNCREATEDOC(HWND client, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  char name[32];
  snprintf(name, sizeof name, "%s%d", kPrefix, ++g_counter);
  create->szClass = kClass;
  create->szTitle = name;
  create->hOwner = g_instance;
  create->style = 0;
  create->lParam = 0;
  Window rec;
  rec.name = name;
  rec.database = open->database;
  rec.user = open->user;
  rec.gotPassword = open->password[0] != 0;
  rec.file = open->fileName;
  rec.typeIndex = g_typeIndex;
  rec.docType = kDocType;
  rec.untitled = open->fileName[0] == 0;
  char line[200];
  snprintf(line, sizeof line, "%s created mode %u db %s user %s password %s file %s", name, mode,
           rec.database.c_str(), rec.user.c_str(), rec.gotPassword ? "given" : "none", rec.file.c_str());
  g_log.push_back(line);
  // A file that is there is read, as a document loading it would.
  HFILE file = mode == KRNCREATEDOC_OPEN && open->fileName[0] ? _lopen(open->fileName, OF_READ) : HFILE_ERROR;
  if (file != HFILE_ERROR) {
    char text[64] = {};
    UINT got = _lread(file, text, sizeof text - 1);
    _lclose(file);
    g_log.push_back(std::string(name) + " read " + (got == static_cast<UINT>(HFILE_ERROR) ? "" : text));
  }
  // rec is a local variable, so the pointer is good just for this call. WM_MDICREATE is sent
  // synchronously and DocProc copies the record meanwhile. The reset afterwards matters when
  // creation fails before a message arrives: a later window would otherwise pick up a dead record.
  g_pending = &rec;
  HWND w = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(create)));
  g_pending = nullptr;
  return w;
}

// Takes over ole->nativeData: its text is copied up to the first NUL and the block is freed here,
// so the caller must not use the handle again. Without a block the data is empty. Database, user
// and file name stay empty too, yet the window does not count as untitled.
HWND KRNCREATEOLEDOC(HWND client, DocOpenInfo* open, MDICREATESTRUCT* create, OleOpenInfo* ole) {
  std::string native;
  if (ole->nativeData) {
    native = static_cast<const char*>(GlobalLock(ole->nativeData));
    GlobalUnlock(ole->nativeData);
    GlobalFree(ole->nativeData);
  }
  char name[32];
  snprintf(name, sizeof name, "%s%d", kPrefix, ++g_counter);
  create->szClass = kClass;
  create->szTitle = name;
  create->hOwner = g_instance;
  Window rec;
  rec.name = name;
  rec.typeIndex = g_typeIndex;
  rec.docType = kDocType;
  rec.object = ole->object;
  rec.native = native;
  g_log.push_back(std::string(name) + " embedded new " + (ole->isNew ? "1" : "0") + " data " + native);
  g_pending = &rec;
  HWND w = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(create)));
  g_pending = nullptr;
  return w;
}

BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail) {
  g_log.push_back(std::string("parse command line ") + (tail ? tail : ""));
  return DLLOPENACTIVITY(activityWindow, g_typeIndex, tail) != nullptr;
}

int LibMain(HINSTANCE instance, WORD, WORD, LPSTR) {
  g_instance = instance;
  return 1;
}

// Resetting the counter makes names start at 1 again if the module is used once more.
int WEP(int) {
  UnregisterClass(kClass, g_instance);
  g_windows.clear();
  g_counter = 0;
  return 1;
}

}  // namespace

// The functions have internal linkage, being in an unnamed namespace, so one missing from this
// table cannot be found by name.
ORVEK_EXPORTS(
  ORVEK_EXPORT(KRNREGISTERDOC)
  ORVEK_EXPORT(KRNCREATEDOC)
  ORVEK_EXPORT(KRNPARSECMDLINE)
  ORVEK_EXPORT(KRNCREATEOLEDOC)
  ORVEK_EXPORT(KTDSETLOG)
  ORVEK_EXPORT(KTDSETOPTION)
  ORVEK_EXPORT(LibMain)
  ORVEK_EXPORT(WEP))
