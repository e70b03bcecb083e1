// The document windows as a user sees them on the sample database: a window saved under a
// new name shows that name in its caption at once (the caption drawn, not only its text),
// and the question on closing a changed document names it after a blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

using orvek_test::Env;
using orvek_test::ReadFile;

class DocumentWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    // A short folder name: the saved files' paths must fit the 128 characters a file name
    // may have, wherever the build folder lies.
    folder_ = orvek_test::FreshSessionFolder(
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 12));
  }

  int Run(const std::string& script, std::string* log) {
    return orvek_test::RunKernelScript(folder_, "script.txt", script, log, "", 120);
  }

  fs::path folder_;
};

// Saves the active document as NAME, pictures its window, then has the caption drawn
// anew (another document opens over it and closes) and pictures it again.
std::string SaveAsAndPicture(const std::string& folder, const std::string& name, const std::string& title) {
  return "answer dialog FILEDIALOG\n  set 100 \"" + folder + "/" + name + "\"\n  press ok\nend\n" +
         "menu \"Datei/Speichern unter...\"\n"
         "assert-text active \"" + title + "\"\n"
         "screenshot " + name + ".saved.png active\n"
         "new SQL DEMO SYSADM\n"
         "menu 4385\n"
         "assert-text active \"" + title + "\"\n"
         "screenshot " + name + ".drawn.png active\n";
}

TEST_F(DocumentWindows, SavedUnderANewNameTheCaptionShowsItAtOnce) {
  std::string log;
  ASSERT_EQ(Run("answer dialog QueryData\n  pick 70 EMPLOYEES\n  press 100\n  press ok\nend\n"
                "answer dialog QUERYESTIMATE\n  press ok\nend\n"
                "new Abfrage DEMO SYSADM\n"
                "assert-text active \"Abfrage - DEMO:Abfrg1\"\n" +
                    SaveAsAndPicture(folder_.string(), "STAFF.JQT", "Abfrage - STAFF.JQT") +
                    "menu 4385\n"
                    "new SQL DEMO SYSADM\n"
                    "type \"SELECT EMPNO FROM EMPLOYEES;\"\n" +
                    SaveAsAndPicture(folder_.string(), "STAFF.JSD", "SQL - STAFF.JSD"),
                &log),
            0)
      << log;
  for (const char* name : {"STAFF.JQT", "STAFF.JSD"}) {
    SCOPED_TRACE(name);
    std::string saved = ReadFile(folder_ / (std::string(name) + ".saved.png"));
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(saved == ReadFile(folder_ / (std::string(name) + ".drawn.png")))
        << "the caption drawn after the save still showed the old name";
  }
}

TEST_F(DocumentWindows, TheCloseQuestionOfAChangedSqlDocumentNamesItAfterABlank) {
  std::string log;
  ASSERT_EQ(Run("new SQL DEMO SYSADM\n"
                "type \"SELECT 1 FROM EMPLOYEES;\"\n"
                "answer messagebox gespeichert no\n"
                "menu 4385\n"
                "assert-messagebox \"Aktuelle \xC3\x84nderungen werden gespeichert: SQL1\"\n"
                "assert-documents 0\n",
                &log),
            0)
      << log;
}

}  // namespace
