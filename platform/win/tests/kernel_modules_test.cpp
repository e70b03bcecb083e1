// Modules: LoadLibrary by deliverable name, load counts, entry and exit, GetProcAddress by
// name without regard to case and by ordinal, per-module local heaps, the program's exports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win/exports.h"
#include "platform/win/win.h"

extern "C" int TestProgramCallback(int x) { return x * 2; }

ORVEK_EXPORTS(ORVEK_EXPORT_ORDINAL(TestProgramCallback, 3))

namespace {

// How often a library left its marker atom (and clears it).
int Drain(const char* marker) {
  int n = 0;
  while (ATOM a = GlobalFindAtom(marker)) {
    GlobalDeleteAtom(a);
    ++n;
  }
  return n;
}

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("KMODTEST_REFUSE");
    Drain("kmodtest:LibMain");
    Drain("kmodtest:WEP:free");
  }
};

TEST_F(Modules, LoadCountsEntryAndExit) {
  HINSTANCE h = LoadLibrary("KMODTEST");
  ASSERT_GE(HandleToWord(h), 32) << HandleToWord(h);
  EXPECT_EQ(LoadLibrary("kmodtest.dll"), h);
  EXPECT_EQ(LoadLibrary("C:\\SOMEWHERE\\KMODTEST.DLL"), h);
  EXPECT_EQ(GetModuleUsage(h), 3);
  EXPECT_EQ(Drain("kmodtest:LibMain"), 1);  // the entry runs once
  EXPECT_EQ(GetModuleHandle("KMODTEST.DLL"), h);
  EXPECT_EQ(GetModuleHandle("kmodtest"), h);

  char path[260];
  int n = GetModuleFileName(h, path, sizeof path);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(path).substr(0, 3), "C:\\");
  EXPECT_EQ(std::string(path).substr(static_cast<size_t>(n) - 15), "\\libkmodtest.so");

  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(Drain("kmodtest:WEP:free"), 0);
  FreeLibrary(h);
  EXPECT_EQ(Drain("kmodtest:WEP:free"), 1);
  EXPECT_EQ(GetModuleHandle("KMODTEST"), nullptr);
  EXPECT_EQ(GetModuleUsage(h), 0);
  FreeLibrary(h);  // a stale handle changes nothing
}

// A freed library's window classes, global ones too, go with it: loaded again (perhaps
// at another address), it registers them anew instead of finding its old procedure.
TEST_F(Modules, WindowClassesGoWithTheirLibrary) {
  HINSTANCE h = LoadLibrary("KMODTEST");
  ASSERT_GE(HandleToWord(h), 32);
  auto proc = win::ProcAs<WNDPROC>(GetProcAddress(h, "MODTESTVALUE"));  // never called
  ASSERT_TRUE(proc);
  for (UINT style : {0u, static_cast<UINT>(CS_GLOBALCLASS)}) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = h;
    wc.lpszClassName = style ? "KmodGlobal" : "KmodLocal";
    ASSERT_TRUE(RegisterClass(&wc));
  }
  WNDCLASS there{};
  ASSERT_TRUE(GetClassInfo(nullptr, "KmodGlobal", &there));
  FreeLibrary(h);
  EXPECT_FALSE(GetClassInfo(nullptr, "KmodGlobal", &there));
  EXPECT_FALSE(GetClassInfo(h, "KmodLocal", &there));
}

TEST_F(Modules, ProceduresByNameWithoutCaseAndByOrdinal) {
  HINSTANCE h = LoadLibrary("KMODTEST");
  ASSERT_GE(HandleToWord(h), 32);
  using IntProc = int (*)();
  FARPROC byName = GetProcAddress(h, "MODTESTVALUE");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(win::ProcAs<IntProc>(byName)(), 42);
  EXPECT_EQ(GetProcAddress(h, "modtestvalue"), byName);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(5)), byName);
  EXPECT_EQ(win::FindExport(h, "ModTestValue"), byName);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(6)), nullptr);
  // Not in the table: found among the exported symbols, also when asked in mixed case.
  FARPROC plain = GetProcAddress(h, "ModTestPlain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(win::ProcAs<IntProc>(plain)(), 7);
  EXPECT_EQ(win::FindExport(h, "ModTestPlain"), nullptr);  // the registry alone
  FARPROC mixed = GetProcAddress(h, "MODTESTMIXED");       // exported as "ModTestMixed"
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(win::ProcAs<IntProc>(mixed)(), 8);
  EXPECT_EQ(GetProcAddress(h, "GlobalAlloc"), nullptr);    // only the module's own symbols
  EXPECT_EQ(GetProcAddress(h, "NoSuchProc"), nullptr);
  EXPECT_EQ(GetProcAddress(h, nullptr), nullptr);
  auto findOwn = win::ProcAs<FARPROC (*)(const char*)>(GetProcAddress(h, "ModTestFindOwn"));
  EXPECT_EQ(findOwn("MODTESTVALUE"), byName);
  EXPECT_EQ(MakeProcInstance(byName, h), byName);
  FreeLibrary(h);
}

TEST_F(Modules, LocalBlocksGoWithTheirModule) {
  HINSTANCE h = LoadLibrary("KMODTEST");
  ASSERT_GE(HandleToWord(h), 32);
  auto text = win::ProcAs<WORD (*)(const char*)>(GetProcAddress(h, "ModTestLocalText"));
  auto lock = win::ProcAs<const char* (*)(WORD)>(GetProcAddress(h, "ModTestLocalLock"));
  WORD inModule = text("module data");
  EXPECT_STREQ(lock(inModule), "module data");
  HLOCAL block = WordToHandle<HLOCAL>(inModule);
  EXPECT_STREQ(static_cast<char*>(LocalLock(block)), "module data");  // one handle space
  HLOCAL mine = LocalAlloc(LHND, 8);
  FreeLibrary(h);
  EXPECT_EQ(LocalLock(block), nullptr);   // freed with the module
  EXPECT_NE(LocalLock(mine), nullptr);    // the program's own block stays
  LocalUnlock(mine);
  LocalFree(mine);
}

TEST_F(Modules, FailuresAnswerBelow32) {
  struct Case {
    const char* name;
    WORD code;
  } cases[] = {{"NOSUCHLIB", 2}, {"", 2}, {"BAD NAME", 2}, {"..\\..\\etc\\passwd", 2}};
  for (const auto& c : cases) EXPECT_EQ(HandleToWord(LoadLibrary(c.name)), c.code) << c.name;
  EXPECT_EQ(HandleToWord(LoadLibrary(nullptr)), 2);

  setenv("KMODTEST_REFUSE", "1", 1);
  EXPECT_EQ(HandleToWord(LoadLibrary("KMODTEST")), 20);  // the entry refused
  EXPECT_EQ(Drain("kmodtest:LibMain"), 1);
  EXPECT_EQ(GetModuleHandle("KMODTEST"), nullptr);
  unsetenv("KMODTEST_REFUSE");
}

TEST_F(Modules, TheProgramAndItsExports) {
  HINSTANCE program = GetModuleHandle(nullptr);
  ASSERT_GE(HandleToWord(program), 32);
  EXPECT_EQ(GetModuleHandle("win_kernel_modules_test"), program);
  FARPROC p = GetProcAddress(program, "testprogramcallback");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(win::ProcAs<int (*)(int)>(p)(21), 42);
  EXPECT_EQ(win::FindExport(program, MAKEINTRESOURCE(3)), p);
  EXPECT_EQ(win::ModuleFromAddress(reinterpret_cast<const void*>(&TestProgramCallback)), program);
  char path[260];
  EXPECT_GT(GetModuleFileName(nullptr, path, sizeof path), 0);
  EXPECT_NE(std::string(path).find("win_kernel_modules_test"), std::string::npos);
  EXPECT_NE(win::ModuleFromAddress(reinterpret_cast<const void*>(&GlobalAlloc)), program);
}

}  // namespace
