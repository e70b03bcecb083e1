// Windows paths over the host file system, OpenFile and the _l* calls, temporary names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/win.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder tree under ORVEK_TEST_TMP, named after the test and mounted as
// drive D:, then calls the Windows-style functions and checks their answers against the host. R
// turns a path relative to that tree into the host path to expect, and Slurp reads a file back
// without going through the calls under test. The mounts and the current folder belong to the
// whole process, so SetUp sets D: and the config folder again and TearDown returns to the saved
// folder. A test that sets ORVEK_DRIVE_C or TEMP must clear it itself, because SetUp leaves those
// alone.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("ORVEK_TEST_TMP");
    ASSERT_NE(tmp, nullptr);
    root_ = fs::path(tmp) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files left by an earlier run would change which names exist, so the tree is emptied first.
    fs::remove_all(root_);
    fs::create_directories(root_ / "Reports");
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "config");
    std::ofstream(root_ / "Reports" / "Sales.jrp") << "report";
    std::ofstream(root_ / "data" / "x.txt") << "0123456789";
    std::ofstream(root_ / "Gr\u00f6\u00dfe.txt") << "umlaut";
    // This needs the folders to exist, and it must come before D: is mounted. Links in the path
    // are resolved here, so the mount, the strings from R and the host's current folder all spell
    // the root the same way.
    root_ = fs::canonical(root_);
    setenv("ORVEK_DRIVE_D", root_.c_str(), 1);
    setenv("ORVEK_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // Q: stays unmapped, which gives the tests a drive that must fail.
    unsetenv("ORVEK_DRIVE_Q");
    saved_ = fs::current_path();
  }
  void TearDown() override { fs::current_path(saved_); }
  std::string R(const std::string& rel) { return (root_ / rel).string(); }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root_, saved_;
};

TEST_F(Files, ResolvesDrivesSeparatorsAndCase) {
  // Parts that exist take their spelling from the disk, while parts that don't are passed through
  // as given. In the umlaut row 0xD6 is the capital of the 0xF6 in the file's name, so ignoring
  // case has to reach beyond ASCII.
  struct Case {
    std::string windows, host;
  } cases[] = {
      {"D:\\REPORTS\\SALES.JRP", R("Reports/Sales.jrp")},
      {"d:/reports/sales.jrp", R("Reports/Sales.jrp")},
      {"D:\\Reports\\..\\DATA\\.\\X.TXT", R("data/x.txt")},
      {"D:\\..\\..\\data\\x.txt", R("data/x.txt")},           // ".." stops at the root
      {"D:\\REPORTS\\NEW.JRP", R("Reports/NEW.JRP")},         // a new leaf as given
      {"D:\\NOFOLDER\\NEW.JRP", R("NOFOLDER/NEW.JRP")},
      {"D:\\GR\xD6\xDF" "E.TXT", R("Gr\u00f6\u00dfe.txt")},   // Windows-1252 in, UTF-8 on disk
      {"D:", root_.string()},
      {"Q:\\anything", ""},                                   // not mapped
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(win::HostPath(c.windows), c.host) << c.windows;
  EXPECT_EQ(win::WindowsPath(R("Reports/Sales.jrp")), "D:\\Reports\\Sales.jrp");
  EXPECT_EQ(win::WindowsPath(root_.string()), "D:\\");
  // The literal is split because a hex escape takes every hex digit that follows it, and the "e"
  // would become part of the number.
  EXPECT_EQ(win::WindowsPath(R("Gr\u00f6\u00dfe.txt")), "D:\\Gr\xF6\xDF" "e.txt");
  EXPECT_EQ(win::WindowsPath("/usr/lib"), "C:\\usr\\lib");  // C: is the host's root
}

TEST_F(Files, DrivesFromWinIniAndTheEnvironment) {
  std::string ini = "[Drives]\r\nE=" + R("data") + "\r\nd=/nowhere\r\n";
  std::ofstream(root_ / "config" / "WIN.INI", std::ios::binary) << ini;
  // WIN.INI was written directly to disk, so cached contents are dropped before the drive lookups
  // depend on it.
  win::FlushProfileCache();
  EXPECT_EQ(win::HostPath("E:\\X.TXT"), R("data/x.txt"));
  EXPECT_EQ(win::HostPath("D:\\DATA"), R("data"));  // the environment wins over WIN.INI
  EXPECT_EQ(win::WindowsPath(R("data/x.txt")), "E:\\x.txt");  // the deepest root names it
  // C: now covers only the Reports folder instead of the whole host file system, which leaves
  // /usr/lib without a drive letter.
  setenv("ORVEK_DRIVE_C", R("Reports").c_str(), 1);
  EXPECT_EQ(win::HostPath("C:\\SALES.JRP"), R("Reports/Sales.jrp"));
  EXPECT_EQ(win::WindowsPath("/usr/lib"), "");  // no drive holds it now
  // SetUp doesn't reset this variable, and a leftover value would redirect C: in later tests.
  unsetenv("ORVEK_DRIVE_C");
}

TEST_F(Files, RelativePathsFollowTheCurrentFolderOnItsDrive) {
  fs::current_path(root_ / "Reports");
  EXPECT_EQ(win::HostPath("SALES.JRP"), R("Reports/Sales.jrp"));
  EXPECT_EQ(win::HostPath("..\\DATA\\X.TXT"), R("data/x.txt"));
  EXPECT_EQ(win::HostPath("\\data\\x.txt"), R("data/x.txt"));  // the root of drive D:
  // Without a backslash after the colon the path starts at the current folder of D:, not at its
  // root.
  EXPECT_EQ(win::HostPath("D:sales.jrp"), R("Reports/Sales.jrp"));
  EXPECT_EQ(win::HostPath("C:\\tmp"), "/tmp");
}

TEST_F(Files, OpenFileParsesOpensCreatesAndDeletes) {
  OFSTRUCT of;
  // The record starts as junk, so the fields checked below can only be right if OpenFile filled
  // them in.
  std::memset(&of, 0x55, sizeof of);
  EXPECT_EQ(OpenFile("d:\\reports\\sales.jrp", &of, OF_PARSE), 0);
  EXPECT_EQ(of.cBytes, 136);
  EXPECT_STREQ(of.szPathName, "D:\\Reports\\Sales.jrp");

  // A missing file in an existing folder and a missing folder give different codes, and an
  // unmapped drive counts as a missing path.
  struct Failure {
    const char* path;
    WORD error;
  } failures[] = {{"D:\\REPORTS\\NONE.JRP", ERROR_FILE_NOT_FOUND},
                  {"D:\\NOFOLDER\\NONE.JRP", ERROR_PATH_NOT_FOUND},
                  {"Q:\\NONE.JRP", ERROR_PATH_NOT_FOUND}};
  // The name comes to 3 + 130 + 4 = 137 characters, too many for the record even without the
  // closing NUL.
  std::string tooLong = "D:\\" + std::string(130, 'L') + ".TXT";  // szPathName holds 128 bytes
  EXPECT_EQ(OpenFile(tooLong.c_str(), &of, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(OpenFile("D:\\REPORTS", &of, OF_READ), HFILE_ERROR);  // a folder
  EXPECT_EQ(_lopen("D:\\REPORTS", READ), HFILE_ERROR);
  for (const auto& f : failures) {
    EXPECT_EQ(OpenFile(f.path, &of, OF_EXIST), HFILE_ERROR) << f.path;
    EXPECT_EQ(of.nErrCode, f.error) << f.path;
  }
  EXPECT_NE(OpenFile("D:\\REPORTS\\SALES.JRP", &of, OF_EXIST), HFILE_ERROR);

  HFILE out = OpenFile("D:\\REPORTS\\OUT.TXT", &of, OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE);
  ASSERT_NE(out, HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "D:\\Reports\\OUT.TXT");
  EXPECT_EQ(_lwrite(out, "line\r\n", 6), 6u);
  EXPECT_EQ(_lclose(out), 0);
  EXPECT_EQ(Slurp(root_ / "Reports" / "OUT.TXT"), "line\r\n");

  // Reopen through the record, read a byte at a time to the end.
  HFILE in = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
  // The null name makes OpenFile take the path from the record the create call filled, so no other
  // OpenFile call may use that record in between.
  ASSERT_NE(in, HFILE_ERROR);
  std::string got;
  char c;
  while (_lread(in, &c, 1) == 1) got += c;
  EXPECT_EQ(got, "line\r\n");
  EXPECT_EQ(_lread(in, &c, 1), 0u);
  // Reading to the end left the position at 6. Two back from there (origin 1 is the current
  // position) is 4, the '\r' after the four letters of "line".
  EXPECT_EQ(_llseek(in, -2, 1), 4);
  EXPECT_EQ(_lread(in, &c, 1), 1u);
  EXPECT_EQ(c, '\r');
  EXPECT_EQ(_llseek(in, 0, 2), 6);
  // Only 0, 1 and 2 are origins, for start, current position and end.
  EXPECT_EQ(_llseek(in, 0, 7), HFILE_ERROR);
  _lclose(in);
  // The count is unsigned, so failure shows as HFILE_ERROR cast to UINT and stays distinct from
  // the 0 that means end of file.
  EXPECT_EQ(_lread(in, &c, 1), static_cast<UINT>(HFILE_ERROR));  // closed

  EXPECT_NE(OpenFile("d:\\reports\\out.txt", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_FALSE(fs::exists(root_ / "Reports" / "OUT.TXT"));
  EXPECT_EQ(OpenFile("d:\\reports\\out.txt", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, LowLevelCallsAndZeroLengthWriteTruncates) {
  HFILE f = _lopen("D:\\DATA\\X.TXT", READ_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  char buf[4];
  EXPECT_EQ(_lread(f, buf, 4), 4u);
  // The read left the position at 4, so the empty write cuts the ten-byte file down to "0123".
  EXPECT_EQ(_lwrite(f, "", 0), 0u);
  _lclose(f);
  EXPECT_EQ(Slurp(root_ / "data" / "x.txt"), "0123");

  // Small reads are served ahead of the file; writes, seeks and large reads still see
  // the position the reader has reached.
  f = _lopen("D:\\DATA\\X.TXT", READ_WRITE);
  EXPECT_EQ(_lread(f, buf, 1), 1u);
  EXPECT_EQ(_lread(f, buf, 1), 1u);
  EXPECT_EQ(_llseek(f, 0, 1), 2);
  EXPECT_EQ(_lread(f, buf, 1), 1u);
  EXPECT_EQ(buf[0], '2');
  // Three one-byte reads put the caller at position 3, so the X must replace the '3'. Written
  // where the read-ahead had stopped, at the end of the file, it would give "0123X" instead.
  EXPECT_EQ(_lwrite(f, "X", 1), 1u);
  char rest[2000];
  EXPECT_EQ(_lread(f, rest, sizeof rest), 0u);  // at the end: "012X"
  _lclose(f);
  EXPECT_EQ(Slurp(root_ / "data" / "x.txt"), "012X");

  f = _lcreat("D:\\DATA\\BIG.BIN", 0);
  ASSERT_NE(f, HFILE_ERROR);
  // 100000 is more than a 16-bit count can hold (65535), hence the _h calls with their LONG
  // counts.
  std::string big(100000, 'z');
  EXPECT_EQ(_hwrite(f, big.data(), static_cast<LONG>(big.size())), 100000);
  _llseek(f, 0, 0);
  std::string back(100000, 0);
  EXPECT_EQ(_hread(f, back.data(), 100000), 100000);
  EXPECT_EQ(back, big);
  _lclose(f);
  EXPECT_EQ(_lopen("D:\\DATA\\NONE.BIN", READ), HFILE_ERROR);
}

TEST_F(Files, TemporaryNames) {
  fs::create_directories(root_ / "tmp");
  // TEMP holds a host path. It lies inside D:'s root, so the name comes back as a D: path.
  setenv("TEMP", (root_ / "tmp").c_str(), 1);
  char name[144];
  // The name is "~", the prefix, the number as four hex digits and ".TMP", so 0x1A becomes 001A.
  EXPECT_EQ(GetTempFileName(0, "DDT", 0x1A, name), 0x1Au);
  EXPECT_STREQ(name, "D:\\tmp\\~DDT001A.TMP");
  EXPECT_FALSE(fs::exists(root_ / "tmp" / "~DDT001A.TMP"));  // a given number creates nothing

  // The forced drive overrides TEMP, only three characters of "JUTX" are used, and the number 0
  // asks for a free one, which is returned.
  UINT n = GetTempFileName(TF_FORCEDRIVE | 'D', "JUTX", 0, name);
  ASSERT_NE(n, 0u);
  char want[32];
  wsprintf(want, "D:\\~JUT%04X.TMP", n);
  EXPECT_STREQ(name, want);
  EXPECT_TRUE(fs::exists(win::HostPath(name)));  // created, so the name stays taken
  UINT m = GetTempFileName(TF_FORCEDRIVE | 'D', "JUT", 0, name);
  EXPECT_NE(m, n);

  fs::current_path(root_ / "data");  // the current folder of the drive
  ASSERT_NE(GetTempFileName(TF_FORCEDRIVE | 'd', "JUF", 0, name), 0u);
  EXPECT_EQ(std::string(name).substr(0, 12), "D:\\data\\~JUF");
  EXPECT_EQ(GetTempFileName(TF_FORCEDRIVE | 'Q', "JUF", 0, name), 0u);
  unsetenv("TEMP");
}

TEST_F(Files, FoldersDrivesRenameAndDelete) {
  char dir[144];
  UINT n = GetWindowsDirectory(dir, sizeof dir);
  EXPECT_STREQ(dir, "D:\\config");
  EXPECT_EQ(n, std::strlen(dir));
  // The answer is 10 here: the nine characters of D:\config and the NUL.
  EXPECT_EQ(GetWindowsDirectory(dir, 4), n + 1);  // too small: the size needed
  // Drives count from 0 for A:, so 3 is D: and 16 is the unmapped Q:.
  EXPECT_EQ(GetDriveType(3), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(GetDriveType(2), static_cast<UINT>(DRIVE_FIXED));  // C:
  EXPECT_EQ(GetDriveType(16), 0u);

  EXPECT_TRUE(win::RenameFileAt("D:\\REPORTS\\SALES.JRP", "D:\\DATA\\SALES.BAK"));
  EXPECT_EQ(Slurp(root_ / "data" / "SALES.BAK"), "report");
  EXPECT_TRUE(win::DeleteFileAt("d:\\data\\sales.bak"));
  // Deleting a missing file succeeds here, whereas OpenFile with OF_DELETE reports an error for
  // it.
  EXPECT_TRUE(win::DeleteFileAt("d:\\data\\sales.bak"));  // already gone
  EXPECT_FALSE(fs::exists(root_ / "data" / "SALES.BAK"));
  EXPECT_FALSE(win::RenameFileAt("D:\\DATA\\NONE", "D:\\DATA\\OTHER"));
}

}  // namespace
