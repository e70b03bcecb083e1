// Whole runs of the program as `orvek [options] [command line]` starts it: the command
// line arrives as UTF-8 and reaches documents as the system's texts, or is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_host.h"
#include "platform/win/automation.h"
#include "tests/kernel/tests/kernel_fixture.h"

namespace {

namespace au = win::automation;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class KernelProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = ktest::UseTestEnvironment();
  }
  void SetUp() override {
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTDOC"));
    ASSERT_TRUE(ktest::SetDocumentLog(0, &log_));
    Write(tmp_ + "/run.orv", "assert-documents 1\nassert-text active doc1\n");
  }
  void TearDown() override {
    unsetenv("ORVEK_LOG");
    au::RunUntilIdle();
    au::ClearQuit();
    appkrn::UnloadModules();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The program's exit code, what it wrote to stderr in `err`.
  static int Run(std::vector<std::string> args, std::string& err) {
    args.insert(args.begin(), "orvek");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    int code = appkrn::RunProgram(static_cast<int>(args.size()), argv.data());
    err = ::testing::internal::GetCapturedStderr();
    return code;
  }
  static std::string tmp_;
  std::vector<std::string> log_;
};
std::string KernelProgram::tmp_;

TEST_F(KernelProgram, AFileNamedWithAnUmlautIsOpenedUnderItsName) {
  Write(tmp_ + "/Bücher.KTD", "shelf of books");
  std::string err;
  ASSERT_EQ(Run({"--script", tmp_ + "/run.orv", tmp_ + "/Bücher.KTD"}, err), 0) << err;
  EXPECT_THAT(log_, Contains("doc1 created mode 1 db  user  password none file " + tmp_ + "/B\xFC" "cher.KTD"));
  EXPECT_THAT(log_, Contains("doc1 read shelf of books"));
}

TEST_F(KernelProgram, ACommandLineWindows1252CannotHoldIsRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"Łódź.KTD"}, "\"Łódź.KTD\" is not UTF-8 text, or has a character that Windows-1252 cannot hold"},
      {{"-t", "-Test", "\xFF.KTD"}, "\"?.KTD\" is not UTF-8 text"},
      {{"--ini", "Ω.ini", "report.KTD"}, "\"Ω.ini\" is not UTF-8 text"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(Run(c.args, err), 2) << c.shown;
    EXPECT_THAT(err, HasSubstr(c.shown));
  }
  EXPECT_THAT(log_, IsEmpty()) << "no document saw a changed name";
}

TEST_F(KernelProgram, LogNotesReachTheTerminalAsUtf8) {
  setenv("ORVEK_LOG", "1", 1);
  std::string err;
  ASSERT_EQ(Run({"--script", tmp_ + "/run.orv", "-t", "-Test", "Größe.KTD"}, err), 0) << err;
  EXPECT_THAT(log_, Contains("parse command line Gr\xF6\xDF" "e.KTD"));
  std::string note = "no document type takes the command line \"Größe.txt\"";
  Write(tmp_ + "/none.orv", "assert-documents 0\n");
  ASSERT_EQ(Run({"--script", tmp_ + "/none.orv", "Größe.txt"}, err), 0) << err;
  EXPECT_THAT(err, HasSubstr("orvek: " + note + "\n"));
  EXPECT_THAT(appkrn::LogNotes(), Contains("no document type takes the command line \"Gr\xF6\xDF" "e.txt\""));
}

TEST_F(KernelProgram, TheSettingsFileIsFoundInAConfigurationFolderWithAnUmlaut) {
  std::string folder = tmp_ + "/J\xC3\xBCrgen/config";  // UTF-8, as the host names it
  std::string before = getenv("ORVEK_CONFIG_HOME");
  setenv("ORVEK_CONFIG_HOME", folder.c_str(), 1);
  appkrn::SetIniPath("");
  Write(win::ConfigFolder() + "/ORVEK.INI", "[Test]\nKey=found\n");
  char path[KRN_MAX_PATH] = {};
  ASSERT_TRUE(DLLGETVORNOINIPATH(path, sizeof path));
  char value[32] = {};
  GetPrivateProfileString("Test", "Key", "missing", value, sizeof value, path);
  setenv("ORVEK_CONFIG_HOME", before.c_str(), 1);
  appkrn::SetIniPath("");
  EXPECT_STREQ(value, "found") << path;
}

// A settings path past 128 bytes reaches documents whole; one that does not fit the kernel's
// path limit is refused and named once in the log, never cut to another file's name.
TEST_F(KernelProgram, ALongSettingsPathComesBackWholeOrIsRefused) {
  struct Case {
    size_t length;
    bool fits;
  };
  for (Case c : {Case{200, true}, Case{KRN_MAX_PATH - 1, true}, Case{KRN_MAX_PATH, false}}) {
    std::string ini = tmp_ + "/";
    ini += std::string(c.length - ini.size() - strlen("/ORVEK.INI"), 'd') + "/ORVEK.INI";
    ASSERT_EQ(ini.size(), c.length);
    appkrn::SetIniPath(ini);
    appkrn::SetIniPath(ini);  // named once however often it is set
    char path[KRN_MAX_PATH];
    memset(path, 'x', sizeof path);
    EXPECT_EQ(DLLGETVORNOINIPATH(path, sizeof path), c.fits ? TRUE : FALSE) << c.length;
    EXPECT_STREQ(path, c.fits ? ini.c_str() : "") << c.length;
    char small[129];
    EXPECT_FALSE(DLLGETVORNOINIPATH(small, sizeof small)) << c.length;
    EXPECT_STREQ(small, "");
    EXPECT_EQ(std::count_if(appkrn::LogNotes().begin(), appkrn::LogNotes().end(),
                            [&](const std::string& note) { return note.find(ini) != std::string::npos; }),
              c.fits ? 0 : 1);
  }
  appkrn::SetIniPath("");
}

// The working folder comes back whole, backslash added, in the caller's buffer; a path the
// buffer cannot hold, or one longer than any buffer takes, is refused and named once.
TEST_F(KernelProgram, ALongWorkingPathComesBackWholeOrIsRefused) {
  std::string ini = tmp_ + "/working.ini";
  appkrn::SetIniPath(ini);
  struct Case {
    size_t length;  // of the folder as configured, without the backslash added
    int size;       // of the caller's buffer
    bool fits;
  };
  for (Case c : {Case{200, KRN_MAX_PATH, true}, Case{KRN_MAX_PATH - 2, KRN_MAX_PATH, true},
                 Case{KRN_MAX_PATH - 1, KRN_MAX_PATH, false}, Case{200, 129, false}, Case{2000, KRN_MAX_PATH, false}}) {
    std::string folder = "/" + std::string(c.length - 1, 'w');
    WritePrivateProfileString("Options", "WorkingPath", folder.c_str(), ini.c_str());
    char path[KRN_MAX_PATH];
    memset(path, 'x', sizeof path);
    EXPECT_EQ(DLLGETVORNOWORKINGPATH(path, c.size), c.fits ? TRUE : FALSE) << c.length << " in " << c.size;
    EXPECT_EQ(std::string(path), c.fits ? folder + "\\" : "") << c.length << " in " << c.size;
    DLLGETVORNOWORKINGPATH(path, c.size);  // named once however often it is asked
    EXPECT_EQ(std::count_if(appkrn::LogNotes().begin(), appkrn::LogNotes().end(),
                            [&](const std::string& note) {
                              return note.find("working folder path is " + std::to_string(c.length + 1)) !=
                                         std::string::npos &&
                                     note.find("limit of " + std::to_string(c.size - 1)) != std::string::npos;
                            }),
              c.fits ? 0 : 1)
        << c.length << " in " << c.size;
  }
  appkrn::SetIniPath("");
}

}  // namespace

namespace {

// A command line no document type takes is noted in the log, its login part masked: a
// password typed there reaches neither the terminal nor the kernel's log.
TEST_F(KernelProgram, TheLogNeverShowsTheLoginOfACommandLine) {
  setenv("ORVEK_LOG", "1", 1);
  Write(tmp_ + "/none.orv", "assert-documents 0\n");
  struct Case {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"/srv/q.qry", "PROD", "/postgres:host=db password=geheim"}, "\"/srv/q.qry PROD ***\""},
      {{"-x", "-Abfrage", "q.qry", "sysadm/geheim"}, "\"-x -Abfrage q.qry sysadm***\""},
      {{"q.qry", "PROD", "password=geheim"}, "\"q.qry PROD password***\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--script", tmp_ + "/none.orv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string err;
    ASSERT_EQ(Run(args, err), 0) << err;
    EXPECT_THAT(err, HasSubstr(c.shown));
    EXPECT_THAT(err, Not(HasSubstr("geheim")));
    for (const auto& note : appkrn::LogNotes()) EXPECT_THAT(note, Not(HasSubstr("geheim")));
  }
}

}  // namespace

namespace {

// A settings file that is no file to read (a FIFO here would block the start for good)
// is passed over with a message that names it, and the program runs.
TEST_F(KernelProgram, ASettingsFileThatCannotBeReadIsNamedAndPassedOver) {
  std::string folder = tmp_ + "/fifo-config", before = getenv("ORVEK_CONFIG_HOME");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ASSERT_EQ(mkfifo((folder + "/ORVEK.INI").c_str(), 0600), 0);
  setenv("ORVEK_CONFIG_HOME", folder.c_str(), 1);
  win::FlushProfileCache();
  Write(tmp_ + "/none.orv", "assert-documents 0\n");
  std::string err;
  EXPECT_EQ(Run({"--script", tmp_ + "/none.orv"}, err), 0) << err;
  EXPECT_THAT(err, HasSubstr("the settings file " + folder + "/ORVEK.INI is not a regular file"));
  setenv("ORVEK_CONFIG_HOME", before.c_str(), 1);
  win::FlushProfileCache();
}

}  // namespace
