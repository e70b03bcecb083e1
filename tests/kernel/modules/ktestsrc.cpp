// The link tests' source documents ("Orvek:TestSource", files *.KTS): each window has the
// kernel's DDE server as a child (topic: its file name, or "Source<n>" while untitled),
// hands it WM_DDE_INITIATE, renders the transfer format as a ZttBlock naming itself as
// the serving window, and serves rows (NAME, AMOUNT) through DFFM_FETCHFIRSTROW/NEXTROW.
// Save As takes the name a test set and tells the server (DDSM_SETTOPIC). A close waits
// for the server's conversations to end, as real documents do.
#include "tests/kernel/modules/ktestsrc.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/exports.h"

namespace {

// Serves fixed rows from document windows and records their opening, saving and closing in a log.
// KRNREGISTERDOC has to run before KRNCREATEDOC, as it registers the window class and stores the
// kernel instance the server child is created with. KRNCREATEDOC then enters the new window in
// g_sources, where SourceProc looks up its state by handle. Data leaves in two steps:
// RenderTransfer hands out a block that describes the columns, and FetchRow fills in one row for
// each fetch message. A close runs through Close, at once or when the server reports that its
// conversations are over.
const char kClass[] = "Orvek:TestSource";
const char* const kNames[] = {"ALPHA", "BETA", "GAMMA"};
const char* const kAmounts[] = {"10", "20", "30"};

struct Source {
  std::string name;  // the file, or the untitled title
  bool untitled = true;
  std::string saveAsName;
  // At most 3, the length of kNames and kAmounts, because FetchRow indexes both with next while
  // next is below rows.
  int rows = 3;
  LRESULT linkState = 1;
  int next = 0;  // the next row to serve
  // Null until CreateWindow returns in KRNCREATEDOC, so SourceProc tests it before sending to it.
  HWND server = nullptr;
  // Set when the server puts a close off; a DDSN_CLOSEDOCUMENT that arrives without it is ignored.
  bool closing = false;
};

std::vector<std::string> g_ownLog;
// Not null: KTSSETLOG puts g_ownLog back for a null argument. A test that lends its own vector
// must do that before the vector goes.
std::vector<std::string>* g_log = &g_ownLog;
// SourceProc holds a reference into this map while it sends messages; map entries stay put when
// other windows are added.
std::map<HWND, Source> g_sources;
HINSTANCE g_instance = nullptr;
HINSTANCE g_kernel = nullptr;
WORD g_typeIndex = 0;
int g_counter = 0;

void Log(const std::string& line) { g_log->push_back(line); }

UINT TransferFormat() { return CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER); }

BOOL CanRender(WORD, UINT format) { return format == TransferFormat(); }

// A block of two columns served by the server's document.
HGLOBAL RenderTransfer(HWND server, UINT format) {
  if (format != TransferFormat()) return nullptr;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, ZttBlockSize(2));
  auto* b = static_cast<ZttBlock*>(GlobalLock(h));
  b->rowCount = -1;
  b->columnCount = 2;
  // NAME takes bytes 0 to 10 of a row and AMOUNT bytes 11 to 17, so 11 + 7 = 18.
  b->rowWidth = 18;
  // The argument is the DDE server child; its parent is the document window, whose SourceProc
  // answers the fetches.
  b->server = GetParent(server);
  b->columns[0] = ZttColumn{10, DBTYPE_CHAR, 0, 11, 0, 255, "NAME"};
  b->columns[1] = ZttColumn{6, DBTYPE_INTEGER, 11, 7, 0, 255, "AMOUNT"};
  GlobalUnlock(h);
  return h;
}

// Returns 1 with a row written or 0 without one. With three rows the first fetch writes "ALPHA" at
// offset 0 and "10" at 11, two more write BETA and GAMMA, and a fourth returns 0 and leaves next
// at 3.
LRESULT FetchRow(HWND hwnd, Source& s, bool first, WPARAM wParam, LPARAM lParam) {
  auto* b = static_cast<ZttBlock*>(GlobalLock(reinterpret_cast<HGLOBAL>(wParam)));
  HGLOBAL rowHandle = WordToHandle<HGLOBAL>(HIWORD(lParam));
  char* row = static_cast<char*>(GlobalLock(rowHandle));
  if (!b || !row) {
    if (b) GlobalUnlock(reinterpret_cast<HGLOBAL>(wParam));
    return 0;
  }
  if (first) s.next = 0;
  LRESULT served = 0;
  // Set before the row test, so running out of rows is told by the return value and not as a
  // failed fetch.
  b->status = ZTT_STATUS_OK;
  if (s.next < s.rows) {
    strcpy(row + b->columns[0].textOffset, kNames[s.next]);
    strcpy(row + b->columns[1].textOffset, kAmounts[s.next]);
    ++s.next;
    served = 1;
  }
  GlobalUnlock(rowHandle);
  GlobalUnlock(reinterpret_cast<HGLOBAL>(wParam));
  return served;
}

// Erases the entry before the window is destroyed, so messages sent during destruction go to
// DefMDIChildProc. The caller's Source reference is dead afterwards, which is why SourceProc
// returns without touching it again.
void Close(HWND hwnd, LPARAM lParam) {
  DOCNOTIFYFRAME(hwnd, KFN_DOCCLOSING);
  if (lParam == 0) DOCNOTIFYFRAME(hwnd, KFN_DOCCLOSED);
  g_sources.erase(hwnd);
  SendMessage(GetParent(hwnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
}

LRESULT CALLBACK SourceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = g_sources.find(hwnd);
  if (it == g_sources.end()) return DefMDIChildProc(hwnd, msg, wParam, lParam);
  Source& s = it->second;
  switch (msg) {
    case KDM_GETDATABASE:
      strcpy(reinterpret_cast<char*>(lParam), "DEMO");
      return 1;
    case KDM_GETCAPS:
      return DOCCAP_SERVESDATA;
    case KDM_GETTYPE:
      return DOCTYPE_SQL;
    case KDM_GETTYPEINDEX:
      // The low word is 1 and the high word the index from registration: index 2 gives 0x00020001.
      return MAKELONG(1, g_typeIndex);
    case KDM_GETLINKSTATE:
      return s.linkState;
    case KDM_GETFILENAME:
      strcpy(reinterpret_cast<char*>(lParam), s.name.c_str());
      return s.untitled ? 1 : 0;
    case KDM_QUERYCLOSE:
      return 1;
    case KDM_SAVEFILE:
      Log(s.name + " saved as " + reinterpret_cast<const char*>(lParam));
      return 1;
    case KDM_SAVEAS:
      if (s.saveAsName.empty()) {
        Log(s.name + " save as cancelled");
        return 0;
      }
      // Logged before the assignment so that the line shows the old name and the new one.
      Log(s.name + " saved as " + s.saveAsName);
      s.name = s.saveAsName;
      s.untitled = false;
      if (s.server) SendMessage(s.server, DDSM_SETTOPIC, 0, reinterpret_cast<LPARAM>(s.name.c_str()));
      return 1;
    case KDM_CLOSE:
      // A nonzero answer means clients are still connected: the window stays until the WM_COMMAND
      // case below finishes the close.
      if (s.server && SendMessage(s.server, DDSM_CLOSE, 0, 0)) {
        s.closing = true;
        Log(s.name + " waits for its clients");
        return 0;
      }
      Close(hwnd, lParam);
      return 0;
    case WM_DDE_INITIATE:
      return s.server ? SendMessage(s.server, msg, wParam, lParam) : 0;
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW:
      return FetchRow(hwnd, s, msg == DFFM_FETCHFIRSTROW, wParam, lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == 0 && HIWORD(lParam) == DDSN_CLOSEDOCUMENT && s.closing) {
        Log(s.name + " closes after its clients");
        Close(hwnd, 0);
      }
      return 0;
    case WM_MDIACTIVATE:
      return 0;
  }
  return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

void KTSSETLOG(std::vector<std::string>* log) { g_log = log ? log : &g_ownLog; }

// Windows not in g_sources are passed over, so an option counts only between KRNCREATEDOC's return
// and Close.
void KTSSETOPTION(HWND window, int option, LPARAM value) {
  auto it = g_sources.find(window);
  if (it == g_sources.end()) return;
  if (option == KTS_SAVEASNAME) it->second.saveAsName = reinterpret_cast<const char*>(value);
  if (option == KTS_ROWS) it->second.rows = static_cast<int>(value);
  if (option == KTS_LINKSTATE) it->second.linkState = value;
}

BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  WNDCLASS existing;
  // The class outlives one registration, so a repeated call skips RegisterClass, which would fail
  // on a duplicate.
  if (!GetClassInfo(g_instance, kClass, &existing)) {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = SourceProc;
    wc.hInstance = g_instance;
    wc.lpszClassName = kClass;
    if (!RegisterClass(&wc)) return FALSE;
  }
  info->docType = DOCTYPE_SQL;
  info->capabilities = DOCCAP_SERVESDATA;
  strcpy(info->className, kClass);
  strcpy(info->shortName, "Source");
  strcpy(info->fileFilter, "*.KTS");
  strcpy(info->fileTypeText, "Test sources (*.KTS)");
  g_kernel = kernel;
  g_typeIndex = typeIndex;
  return TRUE;
}

HWND KRNCREATEDOC(HWND client, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  char title[32];
  // The counter also rises for named files: after one opened file, the next untitled window is
  // "Source2".
  snprintf(title, sizeof title, "Source%d", ++g_counter);
  Source rec;
  rec.untitled = open->fileName[0] == 0;
  rec.name = rec.untitled ? title : open->fileName;
  create->szClass = kClass;
  create->szTitle = title;
  create->hOwner = g_instance;
  HWND w = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(create)));
  if (!w) return nullptr;
  // A reference to the map's copy, not to rec: the server handle stored below must reach the entry
  // SourceProc reads.
  Source& s = g_sources[w] = rec;
  DdeServerCreateInfo info{};
  // Copies one byte less than the field holds; the zeroed struct supplies the terminator for a
  // long name.
  strncpy(info.topic, s.name.c_str(), sizeof info.topic - 1);
  strcpy(info.item, LINKGETDDETEXT(LINKTEXT_ITEM));
  strcpy(info.service, LINKGETDDETEXT(LINKTEXT_SERVICE));
  info.serverBlockResult = LINKGETDDESERVERBLOCK(info.serverBlock);
  s.server = CreateWindow("Orvek:DDEServer", "", WS_CHILD, 0, 0, 0, 0, w, nullptr, g_kernel, &info);
  SendMessage(s.server, DDSM_SETRENDERPROC, DDSM_RENDERPROC_CANRENDER, reinterpret_cast<LPARAM>(&CanRender));
  SendMessage(s.server, DDSM_SETRENDERPROC, DDSM_RENDERPROC_RENDER, reinterpret_cast<LPARAM>(&RenderTransfer));
  Log(std::string(title) + " opened " + (rec.untitled ? "untitled" : open->fileName));
  return w;
}

int LibMain(HINSTANCE instance, WORD, WORD, LPSTR) {
  g_instance = instance;
  return 1;
}

// UnregisterClass fails while a window of the class exists, so the windows must be gone first.
// Resetting the counter makes numbering start at "Source1" again.
int WEP(int) {
  UnregisterClass(kClass, g_instance);
  g_sources.clear();
  g_counter = 0;
  return 1;
}

}  // namespace

ORVEK_EXPORTS(
  ORVEK_EXPORT(KRNREGISTERDOC)
  ORVEK_EXPORT(KRNCREATEDOC)
  ORVEK_EXPORT(KTSSETLOG)
  ORVEK_EXPORT(KTSSETOPTION)
  ORVEK_EXPORT(LibMain)
  ORVEK_EXPORT(WEP))
