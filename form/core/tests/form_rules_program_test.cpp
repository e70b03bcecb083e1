// The CUSTOMERS and ORDERLINES samples' rules through the program, on a copy of DEMO: a
// credit out of its range shows the reason and keeps the focus in the field; a new customer
// whose company another one has is asked about on Apply and, answered Yes, stays pending
// while the other edits are written; a new order line counts on from the table's highest
// line number and a typed product fills its description.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/shell.h"

namespace {

// Replaces the whole text of FIELD with TEXT.
std::string Type(const char* field, const std::string& text) {
  return std::string("click object:") + field + " 5 5\nkey Home\nkey Shift+End\ntype \"" + text + "\"\n";
}

struct FormRulesProgram : formtest::ProgramTest {
  void SetUp() override {
    formtest::ProgramTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << tmp << "/demo.sqlite\n"
                                             << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
  }
  void CopyDemoForm(const std::string& kind) {
    std::filesystem::copy_file(build + "/samples/forms/" + kind + ".JFM", tmp + "/" + kind + ".JFM");
  }
  void Run(const std::string& script) {
    std::string log;
    EXPECT_EQ(orvek_test::RunKernelScript(tmp, "rules.script", script, &log), 0) << log;
  }
  std::string Sql(const std::string& query) {
    return orvek_test::ShellOutput("sqlite3 '" + tmp + "/demo.sqlite' \"" + query + "\"");
  }
};

TEST_F(FormRulesProgram, CreditOutOfRange) {
  CopyDemoForm("CUSTOMERS");
  Run("open CUSTOMERS.JFM\n"
      "menu 7186\n" +
      Type("CREDIT", "200000") +
      "click object:CITY 5 5\n"
      "assert-status \"Die Werte m\xC3\xBCssen zwischen 0 und 100000 liegen.\"\n"
      "assert-text focus \"200000\"\n");
}

TEST_F(FormRulesProgram, DuplicateCompany) {
  CopyDemoForm("CUSTOMERS");
  Run("open CUSTOMERS.JFM\n"
      "menu 7186\n" +
      // The first customer moves to another city: an edit the apply writes.
      Type("CITY", "Neustadt") +
      "click object:COUNTRY 5 5\n"
      "menu 7222\n" +
      Type("CUSTNO", "901") + Type("COMPANY", "Cedar Works 2") + Type("CREDIT", "500") +
      "click object:CITY 5 5\n"
      "answer messagebox \"eindeutiger Wert\" yes\n"
      // The held-back new row is kept to be saved again.
      "answer dialog ApplyEditsConflict\n  press ok\nend\n"
      "menu 7212\n"
      "wait idle\n"
      "assert-messagebox \"Es mu\xC3\x9F ein eindeutiger Wert eingegeben werden f\xC3\xBCr:\"\n"
      // The new customer is still the form's, at its end.
      "menu 7238\n"
      "assert-text object:CUSTNO \"901\"\n"
      "assert-text object:COMPANY \"Cedar Works 2\"\n");
  EXPECT_EQ(Sql("SELECT CITY FROM CUSTOMERS WHERE CUSTNO = 1; SELECT COUNT(*) FROM CUSTOMERS WHERE CUSTNO = 901;"),
            "Neustadt\n0\n");
}

TEST_F(FormRulesProgram, NewOrderLine) {
  CopyDemoForm("ORDERLINES");
  std::string next = std::to_string(std::stoi(Sql("SELECT MAX(LINENO) FROM ORDERLINES;")) + 1);
  Run("open ORDERLINES.JFM\n"
      "menu 7186\n"
      "menu 7222\n"
      "assert-text object:LINENO \"" + next + "\"\n" +
      Type("PRODNO", "5002") +
      "click object:QUANTITY 5 5\n"
      "assert-text object:DESCRIPTION \"Cable type 2\"\n");
}

}  // namespace
