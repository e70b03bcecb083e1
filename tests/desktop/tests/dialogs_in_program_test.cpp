// The program's dialogs as a user meets them: the table information dialog's "Von >>"
// whole in reach while the dialog is shortened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

class DialogsInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    folder_ = orvek_test::FreshSessionFolder("dialogs_in_program");
    home_ = folder_ / "home";
    std::filesystem::create_directories(home_ / "Dokumente");
    std::filesystem::create_directories(folder_ / "xdg");
    std::filesystem::create_directories(folder_ / "work");
    std::ofstream(folder_ / "xdg" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    std::ofstream(folder_ / "config" / "ORVEK.INI") << "[Vorno]\nKatalogInitialMode=2\nQueryAutoEstimate=0\n";
  }
  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunProgramScript(folder_, name, script, log,
                                        "HOME='" + home_.string() + "' XDG_CONFIG_HOME='" + (folder_ / "xdg").string() + "'");
  }
  std::filesystem::path folder_, home_;
};

TEST_F(DialogsInProgram, TheTableInformationDialogsVonButtonIsInReachUntilItOpensTheSources) {
  std::string log;
  EXPECT_EQ(Run("von.orv",
                "new Katalog DEMO\n"
                "answer dialog GetTableInfo\n"
                "  set 10 NEU\n"
                "  # its bottom right corner is inside the shortened dialog\n"
                "  click 100 80 19\n"
                "  # the sources below the divider are in reach once it is pressed\n"
                "  click 30 3 3\n"
                "  press cancel\n"
                "end\n"
                "menu \"Katalog/Tabelle anlegen...\"\n",
                &log),
            0)
      << log;
}

}  // namespace
