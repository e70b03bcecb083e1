// A library that needs libkmodtest.so (linked to it), for the tests of libraries that the
// system loads as another library's needs.
#include "platform/win/exports.h"
#include "platform/win/win.h"

extern "C" {
int ModTestValue();

int LibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  // The library it needs has been started first.
  GlobalAddAtom(GlobalFindAtom("kmodtest:LibMain") ? "kmodneeds:LibMain:after" : "kmodneeds:LibMain:before");
  return 1;
}

int NeedsValue() { return ModTestValue() + 1; }
}

ORVEK_EXPORTS(ORVEK_EXPORT(LibMain) ORVEK_EXPORT(NeedsValue))
