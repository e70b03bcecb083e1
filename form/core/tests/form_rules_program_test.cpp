// The CUSTOMERS and ORDERLINES samples' rules through the program: a credit out of its range
// shows the reason and keeps the focus in the field; a new customer whose company another one
// has is asked about on Apply and, answered Yes, stays pending while the other edits are
// written; a new order line counts on from the table's highest line number and a typed
// product fills its description, an unknown one empties it with the reason. On a copy of DEMO, and on PostgreSQL, where the edited
// customer is written by its stored key.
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

// The scripts, LOGIN answering a server database's login dialog.
std::string CreditScript(const std::string& login) {
  return login + "open CUSTOMERS.JFM\n"
                 "menu 7186\n" +
         Type("CREDIT", "200000") +
         "click object:CITY 5 5\n"
         "assert-status \"Die Werte m\xC3\xBCssen zwischen 0 und 100000 liegen.\"\n"
         "assert-text focus \"200000\"\n";
}

// The choice of the held-back rows to save again, after an apply that wrote the first
// customer's new city but held back the second's company (the first's) and a new customer's
// (the second's), both answered Yes.
struct ConflictCase {
  const char* name;
  const char* answer;  // the field lines answering "ApplyEditsConflict"
  bool editBack, newRowBack;
};
constexpr ConflictCase kConflictCases[] = {
    {"both kept", "  press ok\n", true, true},
    {"the edits dropped", "  check 130 0\n  press ok\n", false, true},
    {"the new rows dropped", "  check 131 0\n  press ok\n", true, false},
    {"both dropped", "  check 130 0\n  check 131 0\n  press ok\n", false, false},
    // Cancel chooses nothing: nothing the user typed is dropped.
    {"cancelled", "  check 130 0\n  check 131 0\n  press cancel\n", true, true},
};

// SECOND moves from the first row after the requery to the second customer's.
std::string DuplicateCompanyScript(const std::string& login, const ConflictCase& c, const std::string& second) {
  std::string script =
      login + "open CUSTOMERS.JFM\n"
              "menu 7186\n" +
      // The first customer moves to another city: an edit the apply writes.
      Type("CITY", "Neustadt") + "click object:COUNTRY 5 5\nmenu 7236\n" +
      Type("COMPANY", "Bluefield Supplies 1") + "click object:CITY 5 5\nmenu 7222\n" +
      Type("CUSTNO", "901") + Type("COMPANY", "Cedar Works 2") + Type("CREDIT", "500") +
      "click object:CITY 5 5\n"
      "answer messagebox \"eindeutiger Wert\" yes 2\n"
      "answer dialog ApplyEditsConflict\n" + c.answer + "end\n"
      "menu 7212\n"
      "wait idle\n"
      "assert-messagebox \"Es mu\xC3\x9F ein eindeutiger Wert eingegeben werden f\xC3\xBCr: Spalte \"\n";
  // A new row kept makes the form move among the new rows, at its end; else the second
  // customer shows its company as kept or as the database holds it.
  if (c.newRowBack)
    return script + "menu 7238\nassert-text object:CUSTNO \"901\"\nassert-text object:COMPANY \"Cedar Works 2\"\n";
  return script + second + "assert-text object:CUSTNO \"2\"\nassert-text object:COMPANY \"" +
         (c.editBack ? "Bluefield Supplies 1" : "Cedar Works 2") + "\"\n";
}

// What the database holds after any of the cases: the city written, the rest not.
constexpr char kAfterConflict[] =
    "SELECT CITY FROM CUSTOMERS WHERE CUSTNO = 1; SELECT COMPANY FROM CUSTOMERS WHERE CUSTNO = 2; "
    "SELECT COUNT(*) FROM CUSTOMERS WHERE CUSTNO = 901;";
constexpr char kAfterConflictRows[] = "Neustadt\nCedar Works 2\n0\n";

std::string OrderLineScript(const std::string& login, const std::string& next) {
  return login + "open ORDERLINES.JFM\n"
                 "menu 7186\n"
                 "menu 7222\n"
                 "assert-text object:LINENO \"" + next + "\"\n" +
         Type("PRODNO", "5002") +
         "click object:QUANTITY 5 5\n"
         "assert-text object:DESCRIPTION \"Cable type 2\"\n";
}

// A product PRODUCTS lacks, typed over a line's: the description emptied, the reason on
// the status line and the focus back in the product number.
std::string UnknownProductScript(const std::string& login) {
  return login + "open ORDERLINES.JFM\n"
                 "menu 7186\n" +
         Type("PRODNO", "9999") +
         "click object:QUANTITY 5 5\n"
         "assert-text object:DESCRIPTION \"\"\n"
         "assert-status \"Werte anzeigen fehlgeschlagen.\"\n"
         "assert-text focus \"9999\"\n";
}

TEST_F(FormRulesProgram, CreditOutOfRange) {
  CopyDemoForm("CUSTOMERS");
  Run(CreditScript(""));
}

TEST_F(FormRulesProgram, DuplicateCompany) {
  CopyDemoForm("CUSTOMERS");
  for (const ConflictCase& c : kConflictCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite",
                               std::filesystem::copy_options::overwrite_existing);
    Run(DuplicateCompanyScript("", c, "menu 7236\n"));
    EXPECT_EQ(Sql(kAfterConflict), kAfterConflictRows);
  }
}

TEST_F(FormRulesProgram, OrderLines) {
  CopyDemoForm("ORDERLINES");
  Run(OrderLineScript("", std::to_string(std::stoi(Sql("SELECT MAX(LINENO) FROM ORDERLINES;")) + 1)));
  Run(UnknownProductScript(""));
}

// The same on PostgreSQL.
struct FormRulesPostgres : FormRulesProgram {
  void MakeSample(const std::string& name, const std::string& tables, const std::string& kind) {
    std::string ini;
    ASSERT_NO_FATAL_FAILURE(MakePostgresSample(name, tables, &ini));
    ASSERT_NO_FATAL_FAILURE(MakePostgresForm(kind, kind + ".JFM"));
    std::ofstream(tmp + "/config/ORVEK.INI") << ini << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
  }
};

constexpr char kPgCustomers[] =
    "CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, COMPANY VARCHAR(40) NOT NULL, CITY VARCHAR(30), "
    "COUNTRY CHAR(2), CREDIT DECIMAL(11,2), SINCE DATE, NOTES TEXT);"
    "INSERT INTO CUSTOMERS VALUES (1, 'Bluefield Supplies 1', 'Brenning', 'FR', 731.5, '2005-03-14', NULL),"
    "(2, 'Cedar Works 2', 'Calder', 'NL', 1462.5, '2005-03-27', NULL);";

TEST_F(FormRulesPostgres, CreditOutOfRange) {
  ASSERT_NO_FATAL_FAILURE(MakeSample("formrules", kPgCustomers, "CUSTOMERS"));
  Run(CreditScript(formtest::kPostgresLogin));
}

TEST_F(FormRulesPostgres, DuplicateCompany) {
  for (const ConflictCase& c : kConflictCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakeSample("formdupes", kPgCustomers, "CUSTOMERS"));
    // The server returns the updated first customer after the second.
    Run(DuplicateCompanyScript(formtest::kPostgresLogin, c, ""));
    EXPECT_EQ(orvek_test::PgServer::Shared().Query(kAfterConflict, "formdupes"), kAfterConflictRows);
  }
}

TEST_F(FormRulesPostgres, OrderLines) {
  ASSERT_NO_FATAL_FAILURE(MakeSample(
      "formlines",
      "CREATE TABLE PRODUCTS (PRODNO INTEGER PRIMARY KEY, DESCRIPTION VARCHAR(40));"
      "INSERT INTO PRODUCTS VALUES (5001, 'Bracket type 1'), (5002, 'Cable type 2');"
      "CREATE TABLE ORDERLINES (ORDERNO INTEGER NOT NULL, LINENO SMALLINT NOT NULL, PRODNO INTEGER, "
      "QUANTITY INTEGER, DISCOUNT DECIMAL(5,2), PRIMARY KEY (ORDERNO, LINENO));"
      "INSERT INTO ORDERLINES VALUES (100001, 1, 5001, 9, NULL), (100001, 7, 5002, 16, NULL);",
      "ORDERLINES"));
  Run(OrderLineScript(formtest::kPostgresLogin, "8"));
  Run(UnknownProductScript(formtest::kPostgresLogin));
}

}  // namespace
