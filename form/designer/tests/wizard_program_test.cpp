// The new-form wizard through the program, with "Vorlagen anzeigen" on: Datei › Neu › Form
// starts in "Templates"; the free template starts plan mode on an empty plan, which cannot
// be left nor saved without a master (saying so), Cancel opens nothing; "master with one
// dependent" walks "ChooseTables" through its two steps (a table, then columns of another
// picked in the tree by their path, one moved up). "&Design" generates the form at once:
// the master's fields with their labels and a table window of the dependent, which in data
// entry shows the first department's employees, saved and reopened too; "&Plan" opens plan
// mode with both tables and leaving it generates the same form; tables changed in plan mode
// ask whether to keep them (no form generated) or generate the wizard's. On DEMO and on
// PostgreSQL.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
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
      "assert-documents 1\n"
      "assert-window class:Vorno:LnkCtrl\n"
      // Without a master plan mode stays, saying why.
      "answer messagebox \"keine Haupttabelle\" ok\n"
      "menu 7192\n"
      "assert-messagebox \"keine Haupttabelle\"\n"
      "assert-window class:Vorno:LnkCtrl\n"
      // A plan changed to no master (its only table planned and removed again) is not
      // saved when the form closes: the save says why and the document stays.
      "dialog class:JFPanel pick 70 EMPLOYEES\n"
      "dialog class:JFPanel click 150 5 5\n"
      "answer messagebox \"EMPLOYEES\" ok\n"
      "menu 4673\n"
      "answer messagebox \"Die Form\" yes\n"
      "answer dialog FILEDIALOG\n  set 100 \"" + tmp + "/EMPTY.JFM\"\n  press ok\nend\n"
      "answer messagebox \"keine Haupttabelle\" ok\n"
      "menu Datei/Schlie\xC3\x9F" "en\n"
      "wait idle\n"
      "assert-documents 1\n");
  EXPECT_FALSE(std::filesystem::exists(tmp + "/EMPTY.JFM"));
}

// The wizard's two steps: the departments table whole, then three columns of the employees
// table, DEPTNO moved up before FIRSTNAME; ended with `exit` ("ok" for "&Design", "104" for
// "&Plan"). `name` writes a column name as the database lists it.
std::string ChooseDepartmentsAndEmployees(const std::string& departments, const std::string& employees,
                                          const std::string& exit, std::string (*name)(std::string)) {
  return "answer dialog TEMPLATES\n"
         "  click 70 20 170\n"
         "  press ok\n"
         "end\n"
         "answer dialog CHOOSETABLES\n"
         "  expect 91 \"In diesem Schritt bestimmen Sie die Haupttabelle f\xC3\xBCr die Form. Wechseln Sie mit Hilfe "
         "der Schaltfl\xC3\xA4" "chen zwischen den Dialogen.\"\n"
         "  pick 70 " + departments + "\n"
         "  press 100\n"
         "  press 107\n"
         "  expect 91 \"In diesem Schritt bestimmen Sie die abh\xC3\xA4ngige Tabelle f\xC3\xBCr die Form. Wechseln Sie "
         "mit Hilfe der Schaltfl\xC3\xA4" "chen in den Design- oder Plan-Modus.\"\n"
         "  pick 70 " + employees + "/" + name("lastname") + "\n"
         "  press 100\n"
         "  pick 70 " + employees + "/" + name("firstname") + "\n"
         "  press 100\n"
         "  pick 70 " + employees + "/" + name("deptno") + "\n"
         "  press 100\n"
         "  pick 71 " + employees + "/" + name("deptno") + "\n"
         "  press 102\n"
         "  press " + exit + "\n"
         "end\n";
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
std::string AsIs(std::string text) { return text; }

struct Generated : WizardProgram {
  std::string departments = "DEPARTMENTS", employees = "EMPLOYEES", login, newForm = "new Form DEMO SYSADM\n";
  std::string (*name)(std::string) = Upper;

  // The generated form in data entry, saved, and reopened in data entry: its fields show the
  // first department, its table window that department's employees (rows.txt, again.txt).
  std::string RunSaveAndReopen(const std::string& file) {
    std::string field = "object:" + name("name"), table = "object:" + employees;
    return "menu 7194\nwait idle\n"
           "assert-text " + field + " Management\n"
           "write-rows rows.txt " + table + "\n"
           "answer dialog FILEDIALOG\n  set 100 \"" + tmp + "/" + file + "\"\n  press ok\nend\n"
           "menu \"Datei/Speichern unter...\"\n"
           "menu Datei/Schlie\xC3\x9F" "en\n" +
           login + "open " + file + "\n"
           "menu 7194\nwait idle\n"
           "assert-text " + field + " Management\n"
           "write-rows again.txt " + table + "\n";
  }
  void ExpectFirstDepartmentsEmployees(const std::string& first, const std::string& second) {
    std::string rows = formtest::FileBytes(tmp + "/rows.txt");
    EXPECT_EQ(rows.substr(0, rows.find('\n')), name("lastname") + "\t" + name("deptno") + "\t" + name("firstname"));
    EXPECT_NE(rows.find(first), std::string::npos) << rows;
    EXPECT_NE(rows.find(second), std::string::npos) << rows;
    EXPECT_EQ(rows.find("\t20\t"), std::string::npos) << "another department's employee: " << rows;
    EXPECT_EQ(formtest::FileBytes(tmp + "/again.txt"), rows);
  }
  void DesignAndPlan(const std::string& first, const std::string& second) {
    // "&Design": the form at once.
    Run(ChooseDepartmentsAndEmployees(departments, employees, "ok", name) + newForm + "wait idle\n" +
        "assert-window object:" + employees + "\n" + RunSaveAndReopen("DESIGN.JFM"));
    ExpectFirstDepartmentsEmployees(first, second);
    // "&Plan": both boxes, then leaving plan mode generates the same form.
    Run(ChooseDepartmentsAndEmployees(departments, employees, "104", name) + newForm + "wait idle\n" +
        "write-text plan.txt\nmenu 7192\nwait idle\n" + RunSaveAndReopen("PLAN.JFM"));
    std::string plan = formtest::FileBytes(tmp + "/plan.txt");
    EXPECT_NE(plan.find("Vorno:LnkCtrl"), std::string::npos) << plan;
    ExpectFirstDepartmentsEmployees(first, second);
    std::string form = formtest::FileBytes(tmp + "/PLAN.JFM");
    EXPECT_NE(form.find(departments + std::string(1, '\0') + employees + std::string(2, '\0')), std::string::npos);
  }
};

TEST_F(Generated, OnDemo) { DesignAndPlan("Okafor 5\t10\tEva", "Brandt 60\t10\tDario"); }

TEST_F(Generated, OnPostgres) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS wizard_demo; CREATE DATABASE wizard_demo;"));
  ASSERT_TRUE(server.Psql("CREATE TABLE departments (deptno SMALLINT PRIMARY KEY, name VARCHAR(30), location VARCHAR(30));"
                          "CREATE TABLE employees (empno INTEGER PRIMARY KEY, lastname VARCHAR(30), firstname VARCHAR(20),"
                          " deptno SMALLINT REFERENCES departments (deptno));"
                          "INSERT INTO departments VALUES (10, 'Management', 'Harbour Street'), (20, 'Sales', NULL);"
                          "INSERT INTO employees VALUES (1, 'Okafor', 'Eva', 10), (2, 'Tanaka', 'Ben', 20),"
                          " (3, 'Novak', NULL, 10);",
                          "wizard_demo"));
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nPGW=postgres:" << server.ConnInfo("wizard_demo")
                                           << "\n[Form]\nVorlagen anzeigen=1\n";
  departments = "public.departments";
  employees = "public.employees";
  name = AsIs;
  login = formtest::kPostgresLogin;
  newForm = login + "new Form PGW postgres\n";
  DesignAndPlan("Okafor\t10\tEva", "Novak\t10\t");
}

// Tables changed in plan mode after "&Plan": OK keeps the changed plan and generates
// nothing; Cancel drops the changes and generates the wizard's form.
TEST_F(WizardProgram, ChangedTablesInPlanMode) {
  std::string start = ChooseDepartmentsAndEmployees("DEPARTMENTS", "EMPLOYEES", "104", Upper) +
                      "new Form DEMO SYSADM\nwait idle\n"
                      "dialog class:JFPanel pick 70 ORDERS\ndialog class:JFPanel click 150 5 5\nwait idle\n";
  Run(start + "answer messagebox \"nicht g\xC3\xBCltig\" ok\nmenu 7192\nwait idle\nwrite-text kept.txt active\n");
  std::string kept = formtest::FileBytes(tmp + "/kept.txt");
  EXPECT_NE(kept.find("Orvek:FedForm"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("Orvek:FedEdit"), std::string::npos) << "a form generated from a plan the user changed";
  Run(start + "answer messagebox \"nicht g\xC3\xBCltig\" cancel\nmenu 7192\nwait idle\nwrite-text wizard.txt active\n"
      "answer dialog FILEDIALOG\n  set 100 \"" + tmp + "/WIZ.JFM\"\n  press ok\nend\n"
      "menu \"Datei/Speichern unter...\"\n");
  std::string generated = formtest::FileBytes(tmp + "/wizard.txt");
  EXPECT_NE(generated.find("Orvek:TableHeading \"LASTNAME\""), std::string::npos) << generated;
  EXPECT_EQ(generated.find("ORDERS"), std::string::npos) << generated;
  EXPECT_EQ(formtest::FileBytes(tmp + "/WIZ.JFM").find("ORDERS"), std::string::npos);
}

}  // namespace
