// Plan mode through the program on the DEPTEMP sample, on DEMO and on a PostgreSQL copy:
// entering and leaving it unchanged keeps the plan (data entry still shows the first
// department's employees); a dependent removed in plan mode asks "PlanConflict", and
// deleting its objects removes its table window and its table from the saved plan;
// Cancel keeps the old plan and the table window; a stored plan naming a table that is
// gone is kept while the user changes nothing; closed in plan mode after a change, the
// save question's Yes stores the new plan (Cancel in "PlanConflict" keeps the document
// open) and No leaves the file as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/core/tests/program_fixture.h"
#include "platform/win/exports.h"
#include "tests/support/shell.h"

namespace {

// The dependent EMPLOYEES' title in the plan window of the sample's document window.
const char kClickDependent[] = "click class:Vorno:LnkCtrl 209 84\n";

struct PlanModeProgram : formtest::ProgramTest {
  std::string ini, login;

  void Run(const std::string& script) {
    std::ofstream(tmp + "/config/ORVEK.INI") << ini;
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "plan.script", script, &log), 0) << log;
  }
  bool Lists(const std::string& listing, const std::string& what) {
    std::ifstream in(tmp + "/" + listing);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find(what) != std::string::npos;
  }
  // The table list stored in a form file, read by the form module itself.
  std::string StoredTables(const std::string& file) {
    static bool started = LIBMAIN(win::ModuleFromAddress(reinterpret_cast<const void*>(&FomCreateObject)), 0, 0, nullptr);
    EXPECT_TRUE(started);
    FormDocument document{};
    EXPECT_GE(FormReadFile(nullptr, &document, win::WindowsPath(tmp + "/" + file).c_str()), 0);
    if (!document.form) return "(no form)";
    auto* tables = reinterpret_cast<LPCSTR>(FomSendMessage(document.form, FOMM_FORM_GETTABLES, 0, 0));
    std::string out;
    for (LPCSTR t = tables; t && *t; t += std::strlen(t) + 1) out += std::string(out.empty() ? "" : ",") + t;
    return out;
  }

  std::string Bytes(const std::string& file) {
    std::ifstream in(tmp + "/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void Scenarios(const std::string& departments, const std::string& employees) {
    std::string open = login + "open DEPTEMP.JFM\n";
    std::filesystem::copy_file(tmp + "/DEPTEMP.JFM", tmp + "/CLOSE.JFM");
    const std::string closeAfterRemoving = login + "open CLOSE.JFM\nmenu 7190\nwait idle\n" + kClickDependent +
                                           "menu 4673\nmenu Datei/Schlie\xC3\x9F" "en\nassert-documents 0\n";
    std::string before = Bytes("CLOSE.JFM");
    Run("answer messagebox \"Die Form\" no\n" + closeAfterRemoving);
    EXPECT_EQ(Bytes("CLOSE.JFM"), before) << "No to the save question wrote the file";
    // Cancel in "PlanConflict" cancels the close: the document stays, nothing is written.
    Run("answer messagebox \"Die Form\" yes\nanswer dialog PlanConflict\n  press cancel\nend\n" + login +
        "open CLOSE.JFM\nmenu 7190\nwait idle\n" + kClickDependent +
        "menu 4673\nmenu Datei/Schlie\xC3\x9F" "en\nwait idle\nassert-documents 1\n");
    EXPECT_EQ(Bytes("CLOSE.JFM"), before) << "a cancelled conflict still saved";
    Run("answer messagebox \"Die Form\" yes\nanswer dialog PlanConflict\n  check 31 1\n  press ok\nend\n" +
        closeAfterRemoving);
    EXPECT_EQ(StoredTables("CLOSE.JFM"), departments);

    // Unchanged: the plan stays and data entry shows the department's employees.
    Run(open + "menu 7190\nwait idle\nwrite-text plan.txt\nmenu 7192\nwait idle\nmenu 7194\nwait idle\n"
               "write-rows rows.txt object:EMPLOYEES\n");
    EXPECT_TRUE(Lists("plan.txt", "Vorno:LnkCtrl"));
    std::ifstream rows(tmp + "/rows.txt");
    std::string heading, first;
    std::getline(rows, heading);
    EXPECT_TRUE(std::getline(rows, first)) << "no employees after plan mode";

    // Cancel in "PlanConflict": the table window and the plan stay.
    Run(open + "menu 7190\nwait idle\n" + kClickDependent + "menu 4673\n"
               "answer dialog PlanConflict\n  press cancel\nend\n"
               "menu 7192\nwait idle\nwrite-text kept.txt active\n");
    EXPECT_TRUE(Lists("kept.txt", "Orvek:Table "));
    EXPECT_EQ(StoredTables("DEPTEMP.JFM"), departments + "," + employees);

    // Deleting the objects of the dependent that left the plan: its table window goes.
    Run(open + "menu 7190\nwait idle\n" + kClickDependent + "menu 4673\n"
               "answer dialog PlanConflict\n  check 31 1\n  press ok\nend\n"
               "menu 7192\nwait idle\nwrite-text gone.txt active\nmenu Datei/Speichern\n");
    EXPECT_FALSE(Lists("gone.txt", "Orvek:Table "));
    EXPECT_TRUE(Lists("gone.txt", "Orvek:FedForm"));
    EXPECT_EQ(StoredTables("DEPTEMP.JFM"), departments);
  }
};

TEST_F(PlanModeProgram, DemoKeepsRemovesAndCancels) {
  std::filesystem::copy_file(build + "/samples/forms/DEPTEMP.JFM", tmp + "/DEPTEMP.JFM");
  ini = "[Databases]\nDEMO=sqlite:" + build + "/samples/demo.sqlite\n";
  ASSERT_NO_FATAL_FAILURE(Scenarios("DEPARTMENTS", "EMPLOYEES"));
}

// A stored table renamed since: plan mode names it, and leaving without a change keeps the
// stored plan, so the table window is not stranded by a conflict.
TEST_F(PlanModeProgram, AStoredPlanThatCannotLoadWholeIsKept) {
  std::filesystem::copy_file(build + "/samples/forms/DEPTEMP.JFM", tmp + "/DEPTEMP.JFM");
  std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
  ASSERT_EQ(std::system(("sqlite3 '" + tmp + "/demo.sqlite' \"ALTER TABLE EMPLOYEES RENAME TO STAFF\"").c_str()), 0);
  ini = "[Databases]\nDEMO=sqlite:" + tmp + "/demo.sqlite\n";
  Run("answer messagebox \"no such table\" ok -1\nopen DEPTEMP.JFM\n"
      "answer messagebox \"EMPLOYEES des gespeicherten Plans\" ok\nmenu 7190\nwait idle\n"
      "menu 7192\nwait idle\nwrite-text kept.txt active\n");
  EXPECT_TRUE(Lists("kept.txt", "Orvek:Table "));
}

TEST_F(PlanModeProgram, PostgresKeepsRemovesAndCancels) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "planmode",
      "CREATE TABLE DEPARTMENTS (DEPTNO SMALLINT PRIMARY KEY, NAME VARCHAR(30) NOT NULL, LOCATION VARCHAR(30));"
      "INSERT INTO DEPARTMENTS VALUES (20, 'Sales', 'Harbour Street');"
      "INSERT INTO EMPLOYEES VALUES (1001, 'Name 1', NULL, 20, NULL, '2010-04-11', 2000.50, NULL);",
      &ini));
  ASSERT_NO_FATAL_FAILURE(MakePostgresForm("DEPTEMP", "DEPTEMP.JFM"));
  login = formtest::kPostgresLogin;
  ASSERT_NO_FATAL_FAILURE(Scenarios("departments", "employees"));
}

}  // namespace
