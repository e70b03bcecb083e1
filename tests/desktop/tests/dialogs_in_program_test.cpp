// The program's dialogs as a user meets them: where the file dialogs start (the user's
// documents folder, then the folder last used for the file type, in later runs too), what
// the Open dialog shows of the document types and of the file selected, and the table information dialog's "Von >>" whole in
// reach while the dialog is shortened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

// Runs the real program on small scripts and takes the exit status as the verdict: the expect,
// pick and click lines inside a script do the checking, and the C++ side mostly asks for 0 and
// prints the log otherwise. Each test gets its own session with a private home and desktop
// configuration, so the machine's real user folders play no part. Runs within one test share that
// session, which lets a later run see what an earlier one left behind.
class DialogsInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    folder_ = orvek_test::FreshSessionFolder("dialogs_in_program");
    home_ = folder_ / "home";
    std::filesystem::create_directories(home_ / "Dokumente");
    std::filesystem::create_directories(folder_ / "xdg");
    std::filesystem::create_directories(folder_ / "work");
    // The documents folder is named Dokumente here and given relative to $HOME, so a dialog starts
    // there only if this file is read and $HOME is replaced by the home that Run passes.
    std::ofstream(folder_ / "xdg" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    std::ofstream(folder_ / "config" / "ORVEK.INI") << "[Vorno]\nKatalogInitialMode=2\nQueryAutoEstimate=0\n";
  }
  // Both variables are needed: XDG_CONFIG_HOME leads to user-dirs.dirs and HOME gives its entries
  // their base. The paths stand in single quotes for the shell, so they must not contain one
  // themselves.
  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunProgramScript(folder_, name, script, log,
                                        "HOME='" + home_.string() + "' XDG_CONFIG_HOME='" + (folder_ / "xdg").string() + "'");
  }
  std::filesystem::path folder_, home_;
};

// The answer comes before the command that opens the dialog, because it has to be waiting when the
// dialog appears; the scripts below keep the same order.
const char kNewQuery[] = "answer dialog QueryData\n  pick 70 EMPLOYEES\n  press 100\n  press ok\nend\nnew Abfrage DEMO SYSADM\n";

TEST_F(DialogsInProgram, FileDialogsStartInTheDocumentsFolderThenWhereTheTypeWasLastSaved) {
  const std::string documents = (home_ / "Dokumente").string(), work = (folder_ / "work").string();
  std::string log;
  // Saving to a full path in work moves the starting folder: the first dialog must show Dokumente,
  // the Open dialog after it work. A failure stops the test, since the later runs build on this
  // save.
  ASSERT_EQ(Run("first.orv",
                std::string(kNewQuery) +
                    "answer dialog FILEDIALOG\n  expect 103 \"" + documents + "\"\n  set 100 \"" + work +
                    "/LISTE.JQT\"\n  press ok\nend\n"
                    "menu \"Datei/Speichern unter...\"\n"
                    "answer dialog FILEDIALOG\n  expect 103 \"" + work + "\"\n  press cancel\nend\n"
                    "menu \"Datei/Öffnen...\"\n",
                &log),
            0)
      << log;
  ASSERT_TRUE(std::filesystem::exists(folder_ / "work" / "LISTE.JQT"));
  // The next run starts there too, and in the documents folder again once it is gone.
  EXPECT_EQ(Run("second.orv",
                "answer dialog FILEDIALOG\n  expect 103 \"" + work + "\"\n  press cancel\nend\n"
                "menu \"Datei/Öffnen...\"\n",
                &log),
            0)
      << log;
  // Takes the remembered folder away while the session's settings stay, so the third run has to
  // fall back to Dokumente.
  std::filesystem::remove_all(folder_ / "work");
  EXPECT_EQ(Run("third.orv",
                "answer dialog FILEDIALOG\n  expect 103 \"" + documents + "\"\n  press cancel\nend\n"
                "menu \"Datei/Öffnen...\"\n",
                &log),
            0)
      << log;
}

TEST_F(DialogsInProgram, TheOpenDialogNamesEveryTypeAndShowsTheDescriptionOfTheFileSelected) {
  const std::string work = (folder_ / "work").string();
  std::string log;
  // Pressing ok on a folder keeps the dialog open, so the lines after it still act on it. The
  // description must be empty until a file is picked, and the query type is picked last so that
  // LISTE.JQT is listed again.
  EXPECT_EQ(Run("open.orv",
                std::string(kNewQuery) +
                    "answer dialog FILEDIALOG\n  set 100 \"" + work + "/LISTE.JQT\"\n  set 105 \"Alle Mitarbeiter\"\n"
                    "  press ok\nend\n"
                    "menu \"Datei/Speichern unter...\"\n"
                    "answer dialog FILEDIALOG\n"
                    "  set 100 \"" + work + "\"\n"
                    "  press ok\n"
                    "  expect 105 \"\"\n"
                    "  pick 102 \"Katalog (*.JCT)\"\n"
                    "  pick 102 \"Tabelle (*.JDT)\"\n"
                    "  pick 102 \"Abfragedatei (*.JQT)\"\n"
                    "  pick 101 LISTE.JQT\n"
                    "  expect 105 \"Alle Mitarbeiter\"\n"
                    "  press cancel\nend\n"
                    "menu \"Datei/Öffnen...\"\n",
                &log),
            0)
      << log;
}

TEST_F(DialogsInProgram, TheTableInformationDialogsVonButtonIsInReachUntilItOpensTheSources) {
  std::string log;
  // The order matters: the click on 100 is made while the dialog is still shortened, and only
  // afterwards can 30 be reached. Cancel leaves without creating NEU.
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
