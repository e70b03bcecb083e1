// The new-form wizard through the program on DEMO, with "Vorlagen anzeigen" on: Datei ›
// Neu › Form starts in "Templates"; the free template opens the empty design form,
// Cancel opens nothing; "master with one dependent" walks "ChooseTables" through its two
// steps (a table, then columns of another picked in the tree by their path); "&Design"
// says the form is not generated at once yet and keeps the dialog; "&Plan", enabled only
// at the last step with both slots filled, opens plan mode with both tables, whose plan
// the form keeps when plan mode ends.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/shell.h"

namespace {

struct WizardProgram : formtest::ProgramTest {
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Form]\nVorlagen anzeigen=1\n";
  }
  // Datei › Neu... › Form on DEMO; a cancelled wizard creates no document.
  static std::string NewForm() {
    return "answer dialog NEWDOCUMENT\n  pick 100 Form\n  press ok\nend\n"
           "answer dialog LOGIN\n  set 100 DEMO\n  set 101 SYSADM\n  press ok\nend\n"
           "menu Datei/Neu...\n";
  }
  void Run(const std::string& script) {
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "wizard.script", script, &log), 0) << log;
  }
};

TEST_F(WizardProgram, FreeAndCancelled) {
  Run("answer dialog TEMPLATES\n"
      "  press cancel\n"
      "end\n" +
      NewForm() +
      "assert-documents 0\n"
      "answer dialog TEMPLATES\n"
      "  expect 90 \"W\xC3\xA4hlen Sie das Symbol FREI, um eine Form nach Ihren Vorstellungen zu generieren, oder "
      "w\xC3\xA4hlen Sie eine Option, um eine Form automatisch generieren zu lassen. Diese k\xC3\xB6nnen Sie dann "
      "Ihren Bed\xC3\xBCrfnissen anpassen.\"\n"
      "  press ok\n"
      "end\n"
      "new Form DEMO SYSADM\n"
      "assert-documents 1\n");
}

TEST_F(WizardProgram, MasterAndDependent) {
  Run("answer messagebox \"nicht sofort\" ok\n"
      "answer dialog TEMPLATES\n"
      "  click 70 20 170\n"
      "  press ok\n"
      "end\n"
      "answer dialog CHOOSETABLES\n"
      "  expect 91 \"In diesem Schritt bestimmen Sie die Haupttabelle f\xC3\xBCr die Form. Wechseln Sie mit Hilfe "
      "der Schaltfl\xC3\xA4" "chen zwischen den Dialogen.\"\n"
      "  pick 70 DEPARTMENTS\n"
      "  press 100\n"
      "  pick 71 DEPARTMENTS/LOCATION\n"
      "  press 107\n"
      "  expect 91 \"In diesem Schritt bestimmen Sie die abh\xC3\xA4ngige Tabelle f\xC3\xBCr die Form. Wechseln Sie "
      "mit Hilfe der Schaltfl\xC3\xA4" "chen in den Design- oder Plan-Modus.\"\n"
      "  pick 70 EMPLOYEES/LASTNAME\n"
      "  press 100\n"
      "  pick 70 EMPLOYEES/FIRSTNAME\n"
      "  press 100\n"
      "  pick 70 EMPLOYEES/DEPTNO\n"
      "  press 100\n"
      "  pick 71 EMPLOYEES/DEPTNO\n"
      "  press 102\n"
      "  pick 71 EMPLOYEES/LASTNAME\n"
      "  press ok\n"
      "  press 104\n"
      "end\n" +
      NewForm() +
      "assert-messagebox \"nicht sofort\"\n"
      "assert-documents 1\n"
      "wait idle\n"
      "write-text plan.txt\n"
      "menu 7192\n"
      "wait idle\n"
      "answer dialog FILEDIALOG\n"
      "  set 100 \"" + tmp + "/WIZ.JFM\"\n"
      "  press ok\n"
      "end\n"
      "menu \"Datei/Speichern unter...\"\n");
  std::string plan = formtest::FileBytes(tmp + "/plan.txt"), form = formtest::FileBytes(tmp + "/WIZ.JFM");
  EXPECT_NE(plan.find("Vorno:LnkCtrl"), std::string::npos) << plan;
  // The form's table list and its link: DEPARTMENTS joined to EMPLOYEES by DEPTNO.
  EXPECT_NE(form.find(std::string("DEPARTMENTS\0EMPLOYEES\0\0", 23)), std::string::npos);
  EXPECT_NE(form.find("DEPTNO"), std::string::npos);
}

// The same walk on PostgreSQL (lower-case names under their schema, a stored foreign
// key): Plan opens plan mode and the saved form holds both tables.
TEST_F(WizardProgram, OnPostgres) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS wizard_demo; CREATE DATABASE wizard_demo;"));
  ASSERT_TRUE(server.Psql("CREATE TABLE departments (deptno SMALLINT PRIMARY KEY, name VARCHAR(30));"
                          "CREATE TABLE employees (empno INTEGER PRIMARY KEY, lastname VARCHAR(30),"
                          " deptno SMALLINT REFERENCES departments (deptno));",
                          "wizard_demo"));
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nPGW=postgres:" << server.ConnInfo("wizard_demo")
                                           << "\n[Form]\nVorlagen anzeigen=1\n";
  Run(std::string(formtest::kPostgresLogin) +
      "answer dialog TEMPLATES\n"
      "  click 70 20 170\n"
      "  press ok\n"
      "end\n"
      "answer dialog CHOOSETABLES\n"
      "  pick 70 public.departments\n"
      "  press 100\n"
      "  press 107\n"
      "  pick 70 public.employees/lastname\n"
      "  press 100\n"
      "  press 104\n"
      "end\n"
      "new Form PGW postgres\n"
      "wait idle\n"
      "write-text plan.txt\n"
      "menu 7192\n"
      "wait idle\n"
      "answer dialog FILEDIALOG\n"
      "  set 100 \"" + tmp + "/WIZ.JFM\"\n"
      "  press ok\n"
      "end\n"
      "menu \"Datei/Speichern unter...\"\n");
  EXPECT_NE(formtest::FileBytes(tmp + "/plan.txt").find("Vorno:LnkCtrl"), std::string::npos);
  std::string form = formtest::FileBytes(tmp + "/WIZ.JFM");
  EXPECT_NE(form.find(std::string("public.departments\0public.employees\0\0", 37)), std::string::npos);
}

}  // namespace
