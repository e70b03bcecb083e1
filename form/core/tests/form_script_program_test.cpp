// Scripted runs of forms through the program: a box a form in data entry opens and nobody
// answers fails the script (the row cache's background timer keeps ticking meanwhile).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/shell.h"

namespace {

struct FormScriptProgram : formtest::ProgramTest {
  // The exit status of the script; its log in `log`.
  int Run(const std::string& script, std::string& log) {
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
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

}  // namespace
