// Faults in a script stop the compiler with "file:line: message", and the
// compiler program exits non-zero without touching an earlier output.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/rc/tests/rc_fixture.h"

using namespace rctest;

namespace {

// Compiles faulty scripts and checks that the failure text begins with the right file and line.
// Two tests go through CompileError, which turns a thrown rc::Error into its text; a third runs
// the compiler program through the shell and compares its output file before and after a failed
// run; the last feeds randomly damaged scripts straight to rc::Compile. Scripts are written into
// the scratch folder of the running test, so expected locations are built from that same path. The
// program test needs ORVEK_BUILD_DIR in the environment and the damage test needs
// ORVEK_SOURCE_DIR.
std::string CompileError(const std::string& script) {
  try {
    CompileText(script);
  } catch (const rc::Error& e) {
    return e.what();
  }
  // This text has neither the path prefix nor an expected reason, so a faulty script that compiles
  // fails the test instead of slipping through.
  return "no error";
}

TEST(RcErrors, CarryFileLineAndReason) {
  // The line counts from 1, and the message is a part of the reason, not the whole of it.
  struct Case {
    const char* script;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"STRINGTABLE\nBEGIN\n 1, \"Pfeil \xE2\x86\x92\"\nEND\n", 3, "U+2192 has no Windows-1252 form"},
      {"STRINGTABLE BEGIN\n 1, \"bad \xC3\x28\"\nEND\n", 2, "malformed UTF-8"},
      {"STRINGTABLE BEGIN\n 1, \"open\nEND\n", 2, "unterminated string"},
      {"STRINGTABLE BEGIN\n 1, \"a\"\n 1, \"b\"\nEND\n", 3, "string 1 is defined twice (first at line 2)"},
      {"STRINGTABLE BEGIN\n IDS_MISSING, \"a\"\nEND\n", 2, "IDS_MISSING is not defined"},
      {"STRINGTABLE BEGIN\n 1, \"a\"\n", 3, "missing END of the string table"},
      {"\n#include \"nothere.h\"\n", 2, "cannot find include file nothere.h"},
      {"A ACCELERATORS BEGIN\n \"a\", 1, SHIFT\nEND\n", 2, "SHIFT and CONTROL apply only to VIRTKEY"},
      {"A ACCELERATORS BEGIN\n \"^S\", 1, VIRTKEY\nEND\n", 2, "is an ASCII key, not a VIRTKEY"},
      {"A ACCELERATORS BEGIN\n \"ab\", 1\nEND\n", 2, "one character or ^ and a letter"},
      {"A ACCELERATORS BEGIN\n \"a\", 1, VIRTKEY,\n ASCII\nEND\n", 3, "VIRTKEY or ASCII given twice"},
      {"A ACCELERATORS BEGIN\n \"a\", 1, VIRTKEY,\n BOLD\nEND\n", 3, "expected an accelerator option"},
      {"D DIALOG 0,0,1,1\nEXSTYLE 8\nBEGIN END\n", 2, "no extended style"},
      {"D DIALOG 0,0,1,1 BEGIN\n WIDGET 1, 2\nEND\n", 2, "expected a control"},
      {"D DIALOG 0,0,1,1 BEGIN\n CONTROL \"\", 1, FRAME, 0, 0, 0, 1, 1\nEND\n", 2, "unknown control class FRAME"},
      {"M MENU BEGIN\nEND\n", 1, "needs at least one item"},
      {"M MENU BEGIN\n MENUITEM \"a\", 1, BOLD\nEND\n", 2, "expected a menu option"},
      {"M MENU BEGIN MENUITEM \"a\", 70000 END\n", 1, "does not fit in 16 bits"},
      {"B BITMAP \"missing.bmp\"\n", 1, "cannot find missing.bmp"},
      {"R RCDATA BEGIN 70000 END\n", 1, "write it with an L suffix"},
      {"0 RCDATA BEGIN 1 END\n", 1, "not between 1 and 65535"},
      {"X RCDATA BEGIN 1 END\n\nX RCDATA BEGIN 2 END\n", 3, "is defined twice (first at line 1)"},
      {"#if 1\nX RCDATA BEGIN 1 END\n", 1, "#if without #endif"},
      {"#endif\n", 1, "#endif without #if"},
      {"#define F(x) x\nF(1) RCDATA BEGIN 1 END\n", 2, "takes arguments"},
      {"X RCDATA BEGIN 1 END\n@\n", 2, "unexpected character '@'"},
      {"X DIALOGEX 0,0,1,1 BEGIN END\n", 1, "DIALOGEX resources are not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string err = CompileError(c.script);
    std::string where = (Scratch() / "test.rc").string() + ":" + std::to_string(c.line) + ": ";
    // rfind with position 0 tests for a prefix, so a path further along in the message does not
    // count.
    EXPECT_EQ(err.rfind(where, 0), 0u) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(RcErrors, NameTheHeaderThatHoldsTheFault) {
  // The euro sign (E2 82 AC) has a Windows-1252 byte, the arrow after it has none, so the arrow is
  // the fault. The script never uses B: the error must come from reading the header, and name it
  // rather than test.rc.
  std::string header = Write("ids.h", "#define A 1\n\n#define B \"\xE2\x82\xAC\xE2\x86\x92\"\n");
  std::string err = CompileError("#include \"ids.h\"\n");
  EXPECT_EQ(err.rfind(header + ":3: ", 0), 0u) << err;
}

TEST(RcErrors, ProgramFailsAndKeepsTheOldOutput) {
  const char* build = std::getenv("ORVEK_BUILD_DIR");
  // A std::string must not be built from a null pointer, so the test stops here when the variable
  // is unset.
  ASSERT_NE(build, nullptr);
  std::string rcExe = std::string(build) + "/bin/orvek-rc";
  std::string good = Write("good.rc", "STRINGTABLE BEGIN 1, \"ok\" END\n");
  std::string bad = Write("bad.rc", "STRINGTABLE BEGIN\n 1, \"ok\"\n 2, missing\nEND\n");
  std::string out = (Scratch() / "out.cpp").string();
  std::string log = (Scratch() / "log.txt").string();
  // This run has to succeed first, because its output is the reference for the comparison at the
  // end.
  ASSERT_EQ(std::system((rcExe + " -o " + out + " " + good).c_str()), 0);
  std::ifstream first(out);
  std::string before((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
  // Same output path as the good run; the shell sends the error text to the log so that its prefix
  // can be checked.
  int status = std::system((rcExe + " -o " + out + " " + bad + " 2> " + log).c_str());
  EXPECT_NE(status, 0);
  std::ifstream logIn(log);
  std::string message((std::istreambuf_iterator<char>(logIn)), std::istreambuf_iterator<char>());
  EXPECT_EQ(message.rfind(bad + ":3: ", 0), 0u) << message;
  std::ifstream second(out);
  std::string after((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
  EXPECT_EQ(before, after);
}

}  // namespace

namespace {

// Damaged scripts (the test fixture with bytes cut, doubled or swapped for
// punctuation) either compile or fail with a located error; nothing else.
TEST(RcErrors, DamagedScriptsFailCleanly) {
  const char* source = std::getenv("ORVEK_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string dir = std::string(source) + "/platform/win/tests/resources/";
  std::ifstream in(dir + "loader_test.rc", std::ios::binary);
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty script would also make the modulo by damaged.size() below a division by zero.
  ASSERT_FALSE(script.empty());
  // The script's companion files are copied undamaged next to test.rc, so that names relative to
  // the script can be found.
  for (const char* f : {"loader_ids.h", "tiny.ico", "tiny.cur", "tiny.bmp", "scanner.bin"}) {
    std::ifstream file(dir + f, std::ios::binary);
    Write(f, std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
  }
  const char kNoise[] = ",|\"(){}#\\\n0-~/*";
  // A fixed seed gives the same 400 damaged scripts on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  // A linear congruential generator that wraps at 32 bits. The shift drops the low 8 bits, which
  // repeat after short periods.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 400; ++round) {
    // Starts again from the intact text, so damage does not pile up over the rounds.
    std::string damaged = script;
    for (int edits = 1 + next() % 3; edits > 0; --edits) {
      size_t at = next() % damaged.size();
      switch (next() % 3) {
        case 0: damaged.erase(at, 1 + next() % 8); break;
        // Inserts a copy of 1 to 8 bytes in front of themselves; substr and erase both stop at the
        // end of the text if fewer are left.
        case 1: damaged.insert(at, damaged.substr(at, 1 + next() % 8)); break;
        // The minus 1 leaves the literal's closing zero out of the choice.
        default: damaged[at] = kNoise[next() % (sizeof kNoise - 1)];
      }
    }
    try {
      // A script that still compiles passes. Exceptions of other types are not caught here and so
      // fail the test.
      rc::Compile(Write("test.rc", damaged), {});
    } catch (const rc::Error& e) {
      EXPECT_NE(std::string(e.what()).find(".rc:"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
