// A tiny library for the module tests: entry and exit leave global atoms behind so the
// test can count them after the library is gone; one procedure is in the export table
// (with an ordinal), one only in the dynamic symbol table.
#include <cstdlib>
#include <cstring>

#include "platform/win/exports.h"
#include "platform/win/win.h"

extern "C" {

int LibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  GlobalAddAtom("kmodtest:LibMain");
  const char* refuse = std::getenv("KMODTEST_REFUSE");
  return refuse && std::strcmp(refuse, "1") == 0 ? 0 : 1;
}

int WEP(int exitKind) {
  GlobalAddAtom(exitKind == WEP_FREE_DLL ? "kmodtest:WEP:free" : "kmodtest:WEP:exit");
  return 1;
}

int ModTestValue() { return 42; }

int MODTESTPLAIN() { return 7; }
int ModTestMixed() { return 8; }

// The module's own local heap.
WORD ModTestLocalText(const char* text) {
  HLOCAL h = LocalAlloc(LHND, static_cast<UINT>(std::strlen(text) + 1));
  std::strcpy(static_cast<char*>(LocalLock(h)), text);
  LocalUnlock(h);
  return HandleToWord(h);
}

const char* ModTestLocalLock(WORD h) {
  return static_cast<const char*>(LocalLock(WordToHandle<HLOCAL>(h)));
}

// Its own callbacks, resolved by name.
FARPROC ModTestFindOwn(const char* name) {
  return win::FindExport(win::ModuleFromAddress(reinterpret_cast<const void*>(&ModTestValue)), name);
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(LibMain)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT_ORDINAL(ModTestValue, 5)
  ORVEK_EXPORT(ModTestLocalText)
  ORVEK_EXPORT(ModTestLocalLock)
  ORVEK_EXPORT(ModTestFindOwn))
