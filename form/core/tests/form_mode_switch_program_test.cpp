// Design mode to data entry by the menu (7194) through the program, on DEMO and on a
// PostgreSQL copy of the sample form: without edits the switch shows the first employee;
// after a field for PHONE is drawn with the palette's data field tool (the column picked
// in the palette's list) the new field shows the employee's PHONE beside the others; a
// query that cannot run says so and leaves the form in design mode, never an empty form.
#include <gtest/gtest.h>

#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/shell.h"

namespace {

const char kDrawPhone[] =
    // The labels of new fields lie over the frame: drawn all the same.
    "answer messagebox Beschriftung ok 2\n"
    "answer messagebox ge\xC3\xA4ndert no\n"
    "drag class:JFPanel 20 3 620 3\n"
    "dialog class:JFPanel click 151 5 5\n"
    "dialog class:JFPanel pick 70 PHONE\n"
    "drag class:Orvek:FedForm 390 20 440 36\n";

struct ModeSwitchProgram : formtest::ProgramTest {
  // Runs `edits` on the form opened in design mode, switches to data entry and answers
  // the window tree written then.
  std::string SwitchAfter(const std::string& login, const std::string& edits) {
    std::string script = login + "open EMPLOYEES.JFM\n" + edits +
                         "menu 7194\n"
                         "write-text entry.txt active\n"
                         "assert-text object:LASTNAME \"Keller 1\"\n"
                         "menu Datei/Schlie\xC3\x9F" "en\n"
                         "assert-documents 0\n";
    std::string log;
    EXPECT_EQ(orvek_test::RunKernelScript(tmp, "switch.script", script, &log), 0) << log;
    return formtest::FileBytes(tmp + "/entry.txt");
  }

  // The label says the column as the form's table names it.
  void ExpectFirstEmployee(const std::string& login, const std::string& label) {
    for (const std::string& edits : {std::string(), std::string(kDrawPhone)}) {
      SCOPED_TRACE(edits.empty() ? "no edits" : "PHONE drawn");
      std::string tree = SwitchAfter(login, edits);
      EXPECT_NE(tree.find("Orvek:FedEdit \"1001\""), std::string::npos) << tree;
      EXPECT_NE(tree.find("Orvek:FedEdit \"Keller 1\""), std::string::npos) << tree;
      bool phoneShown = tree.find("Orvek:FedEdit \"200011\" id=41 style=50810080 (394,105)-(444,121)") != std::string::npos;
      EXPECT_EQ(phoneShown, !edits.empty()) << tree;
      if (!edits.empty()) {
        EXPECT_NE(tree.find(label), std::string::npos) << tree;
      }
    }
  }
};

TEST_F(ModeSwitchProgram, ShowsTheFirstRowOnDemo) {
  CopyDemoSample();
  ExpectFirstEmployee("", "Orvek:FedStatic \"PHONE:\"");
}

TEST_F(ModeSwitchProgram, ShowsTheFirstRowOnAPostgresCopy) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "modeswitch", "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Anna', 1, NULL, '2010-04-11', 2237.25, '200011');"));
  ExpectFirstEmployee(formtest::kPostgresLogin, "Orvek:FedStatic \"phone:\"");
}

// A column of the form gone from the table: the database's message and the switch's own
// say the query failed, nothing speaks of memory, and the form stays in design mode with
// its tool palette as it was: shown again if it was shown, still closed if it was closed.
TEST_F(ModeSwitchProgram, AQueryThatFailsSaysSo) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample("modeswitchfail"));
  ASSERT_TRUE(orvek_test::PgServer::Shared().Psql("ALTER TABLE EMPLOYEES DROP COLUMN SALARY;", "modeswitchfail"));
  for (bool paletteShown : {true, false}) {
    SCOPED_TRACE(paletteShown ? "palette shown" : "palette closed");
    std::string script = std::string(formtest::kPostgresLogin) +
                         "answer messagebox \"salary does not exist\" ok\n"
                         "answer messagebox \"Abfrage der Form ist fehlgeschlagen\" ok\n"
                         "open EMPLOYEES.JFM\n"
                         "assert-window class:JFPanel\n" +
                         (paletteShown ? "" : "menu 7184\n") +
                         "menu 7194\n"
                         "assert-messagebox \"salary does not exist\"\n"
                         "assert-messagebox \"Abfrage der Form ist fehlgeschlagen\"\n"
                         "write-text after.txt active\n" +
                         // A closed palette leaves no window, so the script fails on this line.
                         "write-text palette.txt class:JFPanel\n"
                         "menu Datei/Schlie\xC3\x9F" "en\n"
                         "assert-documents 0\n";
    std::string log;
    EXPECT_EQ(orvek_test::RunKernelScript(tmp, "fail.script", script, &log), paletteShown ? 0 : 1) << log;
    EXPECT_EQ(log.find("Arbeitsspeicher"), std::string::npos) << log;
    // Design mode: the run ribbon hidden.
    std::string tree = formtest::FileBytes(tmp + "/after.txt");
    size_t ribbon = tree.find("FormRibbon ");
    ASSERT_NE(ribbon, std::string::npos) << tree;
    EXPECT_NE(tree.substr(ribbon, tree.find('\n', ribbon) - ribbon).find("[hidden]"), std::string::npos) << tree;
    if (paletteShown) {
      std::string palette = formtest::FileBytes(tmp + "/palette.txt");
      ASSERT_FALSE(palette.empty());
      EXPECT_EQ(palette.substr(0, palette.find('\n')).find("[hidden]"), std::string::npos) << palette;
    } else {
      EXPECT_NE(log.find("no window class:JFPanel"), std::string::npos) << log;
    }
  }
}

}  // namespace
