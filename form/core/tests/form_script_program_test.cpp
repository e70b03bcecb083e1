// Scripted runs of forms through the program: a box a form in data entry opens and nobody
// answers fails the script (the row cache's background timer keeps ticking meanwhile); a
// form whose path fills the kernel's open record (128 characters) opens, a longer one is
// refused with a message naming the limit instead of being cut to another name; a close
// whose apply fails keeps the form, and the script's end drops what is pending unasked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/shell.h"

namespace {

struct FormScriptProgram : formtest::ProgramTest {
  // The exit status of the script; its log in `log`.
  // On a copy of DEMO of its own: the SQL document holds a write lock while the box waits.
  int Run(const std::string& script, std::string& log) {
    std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << tmp << "/demo.sqlite\n"
                                             << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    return orvek_test::RunKernelScript(tmp, "run.script", script, &log);
  }
};

TEST_F(FormScriptProgram, ABoxNobodyAnswersFailsTheScript) {
  std::filesystem::copy_file(build + "/samples/forms/DEPTEMP.JFM", tmp + "/DEPTEMP.JFM");
  std::string log;
  // Edit is refused with a box while the SQL document edits the database; no answer is given.
  EXPECT_EQ(Run("new SQL DEMO SYSADM\n"
                "type \"UPDATE DEPARTMENTS SET LOCATION = 'Pier' WHERE DEPTNO = 40;\"\n"
                "key Ctrl+S\n"
                "open DEPTEMP.JFM\n"
                "answer messagebox Datenverlust cancel\n"
                "click \"Edit|0x00ff00ff\" 5 5\n"
                "wait idle\n",
                log),
            1)
      << log;
  EXPECT_NE(log.find("line 6: click \"Edit|0x00ff00ff\" 5 5: in a dialog answer, nothing answers the message box "
                     "\"Form Dokument Fehler: Bearbeitungen sind nicht m\xC3\xB6glich."),
            std::string::npos)
      << log;
}

// The paths are given relative to the script's folder, so that their length does not
// depend on where the test's folder is.
TEST_F(FormScriptProgram, APathOfTheRecordsLengthOpensALongerOneIsRefused) {
  for (size_t length : {128u, 129u}) {
    SCOPED_TRACE(length);
    const std::string name = "/DEPTEMP.JFM";
    // The script names it from its folder ("./" before it).
    std::string folder = std::to_string(length) + "/";
    folder += std::string(length - 2 - folder.size() - name.size(), 'c');
    std::string path = folder + name;
    std::filesystem::create_directories(tmp + "/" + folder);
    std::filesystem::copy_file(build + "/samples/forms/DEPTEMP.JFM", tmp + "/" + path);
    // Opened for design: the data-entry switch lives in the INI file, whose path the
    // moving-block run of this test makes longer than a document may read.
    std::ofstream(tmp + "/run.script") << "open " << path << "\nassert-documents 1\n";
    std::string command = orvek_test::InSessionFolder(tmp) + "ORVEK_NO_KEYRING=1 '" + build +
                          "/bin/orvek' --script run.script >run.log 2>&1";
    int status = std::system(command.c_str());
    std::string log = orvek_test::ReadFile(tmp + "/run.log");
    if (length == 128) {
      EXPECT_EQ(status, 0) << log;
      continue;
    }
    // Refused before any document saw a name cut to fit, with the path and the limit.
    EXPECT_NE(status, 0) << log;
    EXPECT_NE(log.find("line 1: open " + path + ": in a dialog answer, nothing answers the message box \"Orvek: Der Pfad ./" +
                       path + " ist zu lang: ein Dokument wird aus h\xC3\xB6" "chstens 128 Zeichen langen Pfaden"),
              std::string::npos)
        << log;
  }
}

// Yes to the pending-edits question applies; a row the database refuses keeps the form
// open (it was closed, the typed row lost). The script's end then closes it without
// asking or writing anything.
TEST_F(FormScriptProgram, AFailedApplyKeepsTheForm) {
  CopyDemoSample();
  std::string log;
  EXPECT_EQ(Run("open EMPLOYEES.JFM\n"
                "click \"Edit|0x00ff00ff\" 5 5\n"
                "wait idle\n"
                "menu 7222\n"
                "click object:LASTNAME 5 5\n"
                "type \"Doppelt\"\n"
                "key Tab\n"
                "wait idle\n"
                "answer messagebox \"Anwenden\" yes\n"
                "answer messagebox \"NULL\" ok\n"
                "answer messagebox \"Fortfahren\" yes\n"
                "menu Datei/Schlie\xC3\x9F" "en\n"
                "assert-documents 1\n",
                log),
            0)
      << log;
  EXPECT_EQ(orvek_test::ShellOutput("sqlite3 '" + tmp + "/demo.sqlite' \"SELECT COUNT(*) FROM EMPLOYEES WHERE LASTNAME = 'Doppelt'\""),
            "0\n");
}

}  // namespace
