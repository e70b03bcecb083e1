// Libraries loaded as another library's needs: started first, kept while needed, stopped
// at exit. A program of its own, because the libraries stay loaded until it ends.
#include <gtest/gtest.h>

#include "platform/win/exports.h"
#include "platform/win/win.h"

namespace {

int Drain(const char* marker) {
  int n = 0;
  while (ATOM a = GlobalFindAtom(marker)) {
    GlobalDeleteAtom(a);
    ++n;
  }
  return n;
}

TEST(ModuleNeeds, NeededLibraryStartsFirstAndStaysUntilExit) {
  HINSTANCE needs = LoadLibrary("KMODNEEDS");
  ASSERT_GE(HandleToWord(needs), 32);
  EXPECT_EQ(Drain("kmodtest:LibMain"), 1);
  EXPECT_EQ(Drain("kmodneeds:LibMain:after"), 1);
  EXPECT_EQ(Drain("kmodneeds:LibMain:before"), 0);
  EXPECT_EQ(win::ProcAs<int (*)()>(GetProcAddress(needs, "needsvalue"))(), 43);

  // Loading the needed library by name now counts on the mapped one: no second entry.
  HINSTANCE test = LoadLibrary("KMODTEST");
  ASSERT_GE(HandleToWord(test), 32);
  EXPECT_EQ(GetModuleHandle("KMODTEST"), test);
  EXPECT_EQ(Drain("kmodtest:LibMain"), 0);
  FreeLibrary(test);
  FreeLibrary(needs);
  EXPECT_EQ(GetModuleHandle("KMODNEEDS"), nullptr);
  EXPECT_EQ(GetModuleHandle("KMODTEST"), test);  // still loaded: the system loaded it
  EXPECT_EQ(Drain("kmodtest:WEP:free"), 0);

  win::RunLibraryExits();
  EXPECT_EQ(Drain("kmodtest:WEP:exit"), 1);
  win::RunLibraryExits();  // once only
  EXPECT_EQ(Drain("kmodtest:WEP:exit"), 0);
}

}  // namespace
