// INI files: reading, lists, truncation, writing and deleting, one cache for WIN.INI by
// name and by path, and files kept intact across rewrites.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/win/win.h"

namespace {

namespace fs = std::filesystem;

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("ORVEK_TEST_TMP");
    ASSERT_NE(tmp, nullptr);
    dir_ = fs::path(tmp) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("ORVEK_CONFIG_HOME", dir_.c_str(), 1);
    win::FlushProfileCache();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Get(LPCSTR section, LPCSTR key, LPCSTR def = "", int size = 256,
                  int* answer = nullptr, LPCSTR file = "TEST.INI") {
    std::string buf(static_cast<size_t>(size), '\x7f');
    int n = GetPrivateProfileString(section, key, def, buf.data(), size, file);
    if (answer) *answer = n;
    return buf;
  }
  fs::path dir_;
};

const char kSample[] =
    "; settings\r\n"
    "[Vorno]\r\n"
    "QueryTblView = 1\r\n"
    "Abfragetyp=\"quoted value\"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "no equals sign here\r\n"
    "; a comment=not a key\r\n"
    "\r\n"
    "[Form]\r\n"
    "Default Object Font=Arial,10,0\r\n"
    "[vorno]\r\n"
    "QueryTblView=2\r\n";

TEST_F(Profile, ReadsValuesWithWindowsSemantics) {
  Write("TEST.INI", kSample);
  struct Case {
    LPCSTR section, key, def;
    std::string want;
  } cases[] = {
      {"Vorno", "QueryTblView", "", "1"},             // first of duplicate sections wins
      {"VORNO", "querytblview", "", "1"},             // names without regard to case
      {"Vorno", "Abfragetyp", "", "quoted value"},    // quotes stripped
      {"Vorno", "Single", "", "x"},
      {"Vorno", "Empty", "dflt", ""},                 // present but empty: not the default
      {"Vorno", "Missing", "dflt  ", "dflt"},         // default, trailing blanks cut
      {"Vorno", "no equals sign here", "d", "d"},
      {"Vorno", "; a comment", "d", "d"},
      {"Form", "Default Object Font", "", "Arial,10,0"},
      {"Nowhere", "Key", nullptr, ""},
  };
  for (const auto& c : cases) {
    int n;
    std::string got = Get(c.section, c.key, c.def, 256, &n);
    EXPECT_EQ(std::string(got.c_str()), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(n, static_cast<int>(c.want.size()));
  }
  EXPECT_EQ(GetPrivateProfileInt("Vorno", "QueryTblView", 7, "TEST.INI"), 1u);
  EXPECT_EQ(GetPrivateProfileInt("Vorno", "Missing", 7, "TEST.INI"), 7u);
  EXPECT_EQ(GetPrivateProfileInt("Vorno", "Abfragetyp", 7, "TEST.INI"), 0u);
}

TEST_F(Profile, ListsAndTruncation) {
  Write("TEST.INI", kSample);
  int n;
  std::string keys = Get("Vorno", nullptr, "", 256, &n);
  EXPECT_EQ(n, 37);
  EXPECT_EQ(keys.substr(0, 38), std::string("QueryTblView\0Abfragetyp\0Single\0Empty\0\0", 38));
  std::string sections = Get(nullptr, nullptr, "", 256, &n);
  EXPECT_EQ(n, 17);
  EXPECT_EQ(sections.substr(0, 18), std::string("Vorno\0Form\0vorno\0\0", 18));

  // A value that does not fit: size - 1 characters and a NUL.
  std::string cut = Get("Vorno", "Abfragetyp", "", 6, &n);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(cut, std::string("quote\0", 6));
  // A list that does not fit: size - 2, ending in two NULs.
  cut = Get("Vorno", nullptr, "", 16, &n);
  EXPECT_EQ(n, 14);
  EXPECT_EQ(cut, std::string("QueryTblView\0A\0\0", 16));
  // A section without keys, and a missing one, give an empty list.
  cut = Get("Nowhere", nullptr, "", 8, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(cut.substr(0, 2), std::string("\0\0", 2));
}

TEST_F(Profile, WritesDeletesAndKeepsTheRestOfTheFile) {
  Write("TEST.INI", kSample);
  EXPECT_TRUE(WritePrivateProfileString("VORNO", "querytblview", "5", "TEST.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Vorno", "New Key", "neu", "TEST.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Vorno", "Single", nullptr, "TEST.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Form", nullptr, nullptr, "TEST.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Beschriftungen", "Keine", "1", "TEST.INI"));
  EXPECT_EQ(Read("TEST.INI"),
            "; settings\r\n"
            "[Vorno]\r\n"
            "QueryTblView=5\r\n"
            "Abfragetyp=\"quoted value\"\r\n"
            "Empty=\r\n"
            "no equals sign here\r\n"
            "; a comment=not a key\r\n"
            "New Key=neu\r\n"
            "\r\n"
            "[vorno]\r\n"
            "QueryTblView=2\r\n"
            "\r\n"
            "[Beschriftungen]\r\n"
            "Keine=1\r\n");
  // Deleting what is not there changes nothing and succeeds.
  EXPECT_TRUE(WritePrivateProfileString("Nowhere", nullptr, nullptr, "TEST.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Vorno", "Nothing", nullptr, "TEST.INI"));
  // A line break in a name or value would write more than one line: refused.
  EXPECT_FALSE(WritePrivateProfileString("Vorno", "Bad", "a\r\n[Evil]", "TEST.INI"));
  EXPECT_EQ(std::string(Get("Vorno", "Bad", "none").c_str()), "none");
}

// A section written whole replaces its lines in one write, the file around it kept; an
// entry that is not "key=value" refuses the whole write.
TEST_F(Profile, ASectionIsReplacedWhole) {
  Write("TEST.INI", "[A]\r\nx=1\r\n\r\n[Beschriftungen]\r\nOld=1\r\n; note\r\n\r\n[B]\r\ny=2\r\n");
  EXPECT_TRUE(WritePrivateProfileSection("beschriftungen", "Adressen=2.50,1.00\0Disketten=2.00,2.00\0", "TEST.INI"));
  EXPECT_EQ(Read("TEST.INI"),
            "[A]\r\nx=1\r\n\r\n[Beschriftungen]\r\nAdressen=2.50,1.00\r\nDisketten=2.00,2.00\r\n\r\n[B]\r\n"
            "y=2\r\n");
  EXPECT_TRUE(WritePrivateProfileSection("Neu", "k=v\0", "TEST.INI"));
  EXPECT_EQ(std::string(Get("Neu", "k").c_str()), "v");
  for (const char* bad : {"no equals\0", "k=a\r\n[Evil]=1\0"})
    EXPECT_FALSE(WritePrivateProfileSection("Neu", bad, "TEST.INI")) << bad;
  EXPECT_EQ(std::string(Get("Neu", "k").c_str()), "v");
}

TEST_F(Profile, NewFileAndOneCacheForWinIniByNameAndByPath) {
  EXPECT_TRUE(WriteProfileString("intl", "sList", ";"));
  char buf[16];
  EXPECT_EQ(GetProfileString("INTL", "SLIST", ",", buf, 3), 1);
  EXPECT_STREQ(buf, ";");
  char windows[144];
  ASSERT_GT(GetWindowsDirectory(windows, sizeof windows), 0u);
  std::string winIni = std::string(windows) + "\\WIN.INI";
  EXPECT_TRUE(WritePrivateProfileString("Pageloom", "Units", "2", winIni.c_str()));
  EXPECT_EQ(GetProfileInt("pageloom", "units", 0), 2u);
  EXPECT_EQ(GetPrivateProfileInt("intl", "iMeasure", 1, winIni.c_str()), 1u);
  EXPECT_EQ(Read("WIN.INI"), "[intl]\r\nsList=;\r\n\r\n[Pageloom]\r\nUnits=2\r\n");
  // A file name given in another case finds the same file.
  EXPECT_EQ(GetPrivateProfileInt("Pageloom", "Units", 0, "win.ini"), 2u);
}

TEST_F(Profile, SeesChangesMadeByOthersAndFailsWithoutLosingData) {
  Write("TEST.INI", "[A]\nx=1\n");
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "TEST.INI"), 1u);
  Write("TEST.INI", "[A]\nx=22\n");
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "TEST.INI"), 22u);
  EXPECT_TRUE(WritePrivateProfileString("A", "y", "3", "TEST.INI"));
  EXPECT_EQ(Read("TEST.INI"), "[A]\nx=22\ny=3\n");  // the file's own line ends are kept

  // A folder that is a file: nothing can be written there, by anybody.
  Write("NOTAFOLDER", "x");
  std::string inside = (dir_ / "NOTAFOLDER" / "X.INI").string();
  EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", inside.c_str()));

  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(WritePrivateProfileString("A", "x", "99", "TEST.INI"));
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "TEST.INI"), 22u);
  EXPECT_EQ(Read("TEST.INI"), "[A]\nx=22\ny=3\n");
}

}  // namespace

namespace {

// A byte order mark hides nothing and survives a rewrite; a long value is cut only to a
// caller's buffer, never for the kernel's own reads.
TEST_F(Profile, ByteOrderMarksAndLongValues) {
  Write("TEST.INI", "\xEF\xBB\xBF[Databases]\r\nDEMO=sqlite:demo.sqlite\r\n");
  EXPECT_STREQ(Get("Databases", "DEMO").c_str(), "sqlite:demo.sqlite");
  ASSERT_TRUE(WritePrivateProfileString("Databases", "MORE", "x", "TEST.INI"));
  EXPECT_EQ(Read("TEST.INI"), "\xEF\xBB\xBF[Databases]\r\nDEMO=sqlite:demo.sqlite\r\nMORE=x\r\n");

  std::string longPath = "sqlite:/" + std::string(3000, 'p');
  ASSERT_TRUE(WritePrivateProfileString("Databases", "LONG", longPath.c_str(), "TEST.INI"));
  int answer = 0;
  EXPECT_EQ(std::string(Get("Databases", "LONG", "", 1024, &answer).c_str()), longPath.substr(0, 1023));
  EXPECT_EQ(answer, 1023);
  std::string whole;
  ASSERT_TRUE(win::ReadProfileValue("Databases", "LONG", "TEST.INI", &whole));
  EXPECT_EQ(whole, longPath);
  EXPECT_FALSE(win::ReadProfileValue("Databases", "NONE", "TEST.INI", &whole));
}

// Only a regular file of sensible size is read; anything else reads as empty, keeps its
// content from being replaced, and says why.
TEST_F(Profile, OnlyRegularFilesOfSensibleSizeAreRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* problem;
  } cases[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "is not a regular file"},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is not a regular file"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "is not a regular file"},
      {"large", [](const fs::path& p) {
         std::ofstream out(p, std::ios::binary);
         out << "[A]\nK=v\n" << std::string(2 << 20, ';');
       }, "is larger than 1024 KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = std::string(c.name) + ".INI";
    c.make(dir_ / name);
    EXPECT_STREQ(Get("A", "K", "none", 256, nullptr, name.c_str()).c_str(), "none");
    std::string problem = win::ProfileFileProblem(name.c_str());
    EXPECT_NE(problem.find(name), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_FALSE(WritePrivateProfileString("A", "K", "w", name.c_str()));
  }
  EXPECT_EQ(fs::status(dir_ / "fifo.INI").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(dir_ / "device.INI"));
  EXPECT_EQ(fs::file_size(dir_ / "large.INI"), (2u << 20) + 8);
  EXPECT_EQ(win::ProfileFileProblem("MISSING.INI"), "");
  Write("GOOD.INI", "[A]\nK=v\n");
  EXPECT_EQ(win::ProfileFileProblem("GOOD.INI"), "");
}

}  // namespace
