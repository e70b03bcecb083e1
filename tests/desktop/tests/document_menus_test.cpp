// The menu bar of every document as the program shows it: each has the kernel's New,
// Open and Exit, its window menu with the Window commands, and help, whichever
// document is active; Ctrl+N and Ctrl+O reach New and Open; an existing table opens
// from the menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

class DocumentMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    folder_ = orvek_test::FreshSessionFolder("document_menus");
    std::ofstream(folder_ / "orvek.ini") << "[Vorno]\nKatalogInitialMode=2\nQueryAutoEstimate=0\n";
  }
  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunKernelScript(folder_, name, script, log, (folder_ / "orvek.ini").string());
  }
  std::filesystem::path folder_;
};

// What every document's menu gives: the kernel's dialogs reached by menu and by key, the
// window menu's commands, the about box from the help menu (`about`), and Exit last: it
// ends the program under the script, which reports that as the failure of its last line
// (a changed document is asked about first and not saved).
std::string KernelItems(const std::string& about) {
  return "answer dialog NEWDOCUMENT\n  press cancel\nend\n"
         "menu Datei/Neu...\n"
         "answer dialog NEWDOCUMENT\n  press cancel\nend\n"
         "key Ctrl+N\n"
         "answer dialog FILEDIALOG\n  press cancel\nend\n"
         "menu \"Datei/Öffnen...\"\n"
         "answer dialog FILEDIALOG\n  press cancel\nend\n"
         "key Ctrl+O\n"
         "menu Fenster/Nebeneinander\n"
         "menu \"Fenster/Überlappend\"\n"
         "answer dialog ABOUT\n  press ok\nend\n"
         "menu \"" + about + "\"\n"
         "answer messagebox speichern no\n"
         "menu Datei/Beenden\n";
}

TEST_F(DocumentMenus, EveryDocumentOffersTheKernelsNewOpenWindowHelpAndExit) {
  struct Case {
    const char* document;
    const char* open;
    const char* about;  // the document's own help menu where it has one
  } cases[] = {
      {"query", "answer dialog QueryData\n  pick 70 EMPLOYEES\n  press 100\n  press ok\nend\nnew Abfrage DEMO SYSADM\n",
       "Hilfe/Über Orvek..."},
      {"sql", "new SQL DEMO\n", "?/Info über Vorno..."},
      {"catalog", "new Katalog DEMO\n", "Hilfe/Über Orvek..."},
      {"table", "command Tabelle DEMO/EMPLOYEES\n", "Hilfe/Über Orvek..."},
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(Run(std::string(c.document) + ".orv", std::string(c.open) + "assert-documents 1\n" + KernelItems(c.about), &log), 1);
    EXPECT_NE(log.find(": menu Datei/Beenden: the program ended"), std::string::npos) << c.document << ": " << log;
  }
}

// Datei › Neu's Open button: a table of the database chosen in the table document's own
// chooser, opened for editing.
TEST_F(DocumentMenus, AnExistingTableOpensFromTheNewDialog) {
  std::string log;
  ASSERT_EQ(Run("open_table.orv",
                "new SQL DEMO\n"
                "answer dialog NEWDOCUMENT\n  pick 100 Tabelle\n  press \"Öffnen...\"\nend\n"
                "answer dialog LOGIN\n  set 100 DEMO\n  press ok\nend\n"
                "answer dialog TableData\n  pick 70 EMPLOYEES\n  press ok\nend\n"
                "menu Datei/Neu...\n"
                "assert-documents 2\n"
                "assert-text active \"Tabelle - DEMO:EMPLOYEES\"\n"
                "write-rows rows.tsv\n",
                &log),
            0)
      << log;
  std::string rows = orvek_test::ReadFile(folder_ / "rows.tsv");
  EXPECT_EQ(rows.substr(0, rows.find('\t')), "EMPNO");
}

}  // namespace
