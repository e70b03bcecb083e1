// Feeds arbitrary bytes to the kernel's DDE server as an execute's commands block (its
// exact size, with or without an ending NUL), to a document that reads a row range from
// the commands as the table and catalog documents do, and as a link descriptor, a
// topic that names a source document. Nothing may read past the block or the text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/support/dde_client.h"

namespace {

constexpr WORD kSelectRows = 7001;

HWND g_server = nullptr, g_client = nullptr;

LRESULT CALLBACK DocumentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == kSelectRows && HIWORD(lParam)) {
    HGLOBAL item = WordToHandle<HGLOBAL>(HIWORD(lParam));
    LONG first = 0, last = -1;
    if (appkrn::DdeRowRange(static_cast<const char*>(GlobalLock(item)), &first, &last) && (first < 0 || last < first))
      std::abort();
    GlobalUnlock(item);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The client frees what an execute's answer hands back.
LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DDE_ACK) {
    WORD value = HIWORD(lParam);
    if (value >= 0xC000) GlobalDeleteAtom(value);
    else if (value) GlobalFree(WordToHandle<HGLOBAL>(value));
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!appkrn::RegisterKernelClasses()) std::abort();
  WNDCLASS wc{};
  wc.lpfnWndProc = DocumentProc;
  wc.lpszClassName = "FuzzDdeDocument";
  RegisterClass(&wc);
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = "FuzzDdeClient";
  RegisterClass(&wc);
  HWND doc = CreateWindow("FuzzDdeDocument", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  g_server = ddetest::CreateServer(doc, "FUZZ.JQY");
  if (!g_server) std::abort();
  for (const char* pattern : {"[SelectRows(%d,%d)]", "[DeSelectRows(%d,%d)]", "[Copy]", "[Open(%s)]"})
    DDEADDEXECITEM(g_server, pattern, pattern[1] == 'S' ? kSelectRows : 7002);
  g_client = CreateWindow("FuzzDdeClient", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ATOM app = GlobalAddAtom(LINKGETDDETEXT(LINKTEXT_SERVICE)), topic = GlobalAddAtom("FUZZ.JQY");
  SendMessage(g_server, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(g_client), MAKELONG(app, topic));
  GlobalDeleteAtom(app);
  GlobalDeleteAtom(topic);
  win::automation::RunUntilIdle();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HGLOBAL commands = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(size ? size : 1));
  if (!commands) return 0;
  std::memcpy(GlobalLock(commands), data, size);
  GlobalUnlock(commands);
  PostMessage(g_server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(g_client), MAKELONG(0, HandleToWord(commands)));
  win::automation::RunUntilIdle();

  std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  char className[21], database[65], user[65], table[81], title[81], identifier[9];
  WORD instance = 0;
  if (LINKPARSEDESCRIPTOR(text.c_str(), className, database, user, table, title, identifier, &instance) &&
      (strlen(className) > 20 || strlen(database) > 64 || strlen(table) > 80 || strlen(identifier) > 8))
    std::abort();
  char shown[40];
  int length = LINKTEXTFROMDESCRIPTOR(text.c_str(), shown, sizeof shown);
  if (length < 0 || strlen(shown) >= sizeof shown) std::abort();
  return 0;
}
