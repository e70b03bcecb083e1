// An export the program cannot write, as a user meets it (Bearbeiten › Kopieren nach...
// into a folder the user may not write): the script's box names the file and why, and
// nothing is left in the folder. The program runs as a plain user when the test runs as
// root, whom no folder refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/plain_user.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

TEST(ExportRefusedThroughProgram, AnExportIntoAReadOnlyFolderNamesTheFileAndWhy) {
  std::string build = orvek_test::Env("ORVEK_BUILD_DIR");
  if (!fs::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
  fs::path tmp = orvek_test::Env("ORVEK_TEST_TMP");
  fs::remove_all(tmp);
  fs::create_directories(tmp / "config");
  fs::create_directories(tmp / "locked");
  fs::copy_file(build + "/samples/demo.sqlite", tmp / "demo.sqlite");
  std::ofstream(tmp / "config" / "ORVEK.INI") << "[Databases]\nDEMOCOPY=sqlite:" << (tmp / "demo.sqlite").string() << "\n";
  // The session's files are the plain user's to write; the target folder is nobody's.
  (void)std::system(("chmod -R a+rwX '" + tmp.string() + "'").c_str());
  fs::permissions(tmp / "locked", fs::perms(0555));
  std::string script;
  for (const char* type : {"CSV-Datei (*.CSV)", "dBASE-Datei (*.DBF)"}) {
    std::string target = (tmp / "locked" / (type[0] == 'C' ? "out.csv" : "out.dbf")).string();
    script += "answer dialog FILEDIALOG\n  pick 102 \"" + std::string(type) + "\"\n  set 100 \"" + target +
              "\"\n  press ok\nend\n"
              "answer messagebox \"kann nicht geschrieben werden\" ok\n"
              "menu \"Bearbeiten/Kopieren nach...\"\n"
              "assert-messagebox \"Die Datei \"\"" + target + "\"\" kann nicht geschrieben werden:\"\n"
              "assert-messagebox \"die Datei oder ihr Ordner ist schreibgesch\xC3\xBCtzt\"\n";
  }
  EXPECT_TRUE(orvek_test::AsPlainUser([&] {
    return orvek_test::RunProgramScript(tmp, "export.txt",
                                          "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
                                          "answer dialog QueryData\n  pick 70 \"EMPLOYEES\"\n  press 100\n  press ok\nend\n"
                                          "new Abfrage DEMOCOPY SYSADM\nmenu 6912\nwait idle\n" + script,
                                          nullptr, "HOME='" + tmp.string() + "'") == 0;
  })) << orvek_test::ReadFile(tmp / "export.txt.log");
  fs::permissions(tmp / "locked", fs::perms(0755));
  EXPECT_TRUE(fs::is_empty(tmp / "locked"));
}

}  // namespace
