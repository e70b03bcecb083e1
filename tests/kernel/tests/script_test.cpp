// Scripted runs: the New dialog and the login driven by a script, a screenshot and a
// window dump written, and a failing line reported with its number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_host.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace {

namespace au = win::automation;
using ::testing::HasSubstr;
using ::testing::Not;

class KernelScript : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = getenv("ORVEK_TEST_TMP");
    mkdir(tmp_.c_str(), 0700);
    setenv("ORVEK_CONFIG_HOME", (tmp_ + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
  }
  void SetUp() override {
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTDOC"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    au::ClearDialogs();
  }
  void TearDown() override {
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    appkrn::UnloadModules();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string tmp_;
};
std::string KernelScript::tmp_;

TEST_F(KernelScript, DrivesNewAndLoginAndWritesAScreenshot) {
  std::string failure;
  int r = appkrn::RunScriptText(R"(# a new document on the sample database
answer dialog NEWDOCUMENT
  pick 100 Test
  press OK
end
answer dialog LOGIN
  set 100 DEMO
  set 101 SYSADM
  set 102 "pass word"
  press OK
end
menu File/New...
assert-documents 1
assert-text active doc1
screenshot shot.png
write-text tree.txt frame
)", tmp_, failure);
  ASSERT_EQ(r, 0) << failure;
  struct stat st;
  ASSERT_EQ(stat((tmp_ + "/shot.png").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 100);
  std::string tree = Read(tmp_ + "/tree.txt");
  EXPECT_THAT(tree, HasSubstr("MDICLIENT"));
  EXPECT_THAT(tree, HasSubstr("doc1"));
  // The password field never shows the password, and nothing kept it.
  bool sawLogin = false;
  for (const auto& d : au::DialogsShown()) {
    if (d.name != "LOGIN") continue;
    sawLogin = true;
    for (const auto& c : d.closed) {
      if (c.id == 102) {
        EXPECT_EQ(c.text, "");
      }
    }
  }
  EXPECT_TRUE(sawLogin);
  for (const auto& note : appkrn::LogNotes()) EXPECT_THAT(note, Not(HasSubstr("pass word")));
  EXPECT_THAT(tree, Not(HasSubstr("pass word")));
}

TEST_F(KernelScript, AFailingLineStopsTheRunWithItsNumber) {
  struct Case {
    const char* script;
    const char* failure;
  } cases[] = {
      {"wait idle\nmenu File/Nothing\nwait idle\n", "line 2: menu File/Nothing"},
      {"assert-documents 3\n", "0 documents are open"},
      {"answer dialog LOGIN\n  press OK\n", "answer block without end"},
      {"frobnicate\n", "unknown action"},
      {"type \"open\n", "unclosed quote"},
  };
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(appkrn::RunScriptText(c.script, tmp_, failure), 1) << c.script;
    EXPECT_THAT(failure, HasSubstr(c.failure)) << c.script;
  }
}

}  // namespace
