// The sample form EMPLOYEES given a validation rule, a colour rule, a lookup and hidden
// objects through the designer's dialogs in the program, on DEMO and on a PostgreSQL
// copy: saved, opened again and run, a salary of 20000 is refused with the rule's
// message, and a typed department number fills the field that looks up its name; the
// file holds the rules, the lookup and the hidden flag.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/core/tests/program_fixture.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/lookups.h"
#include "platform/win/exports.h"
#include "tests/support/shell.h"

namespace {

// Replaces the whole text of FIELD with TEXT.
std::string Type(const char* field, const std::string& text) {
  return std::string("click object:") + field + " 5 5\nkey Home\nkey Shift+End\ntype \"" + text + "\"\n";
}

// LOGIN answers a server database's login dialog at each open; the table names as the
// connection lists them.
std::string Script(const std::string& login, const std::string& departments) {
  return login +
         "open EMPLOYEES.JFM\n"
         "click object:SALARY 5 5\n"
         "answer dialog VerifyData\n"
         "  set 10 10000\n"
         "  set 15 5000\n"
         "  pick 181 Rot\n"
         "  press ok\n"
         "end\n"
         "menu 7250\n"
         "click object:JAHRESGEHALT 5 5\n"
         "answer dialog DefineLookup\n"
         "  pick 180 " + departments + "\n"
         "  pick 182 DEPTNO\n"
         "  pick 183 NAME\n"
         "  pick 181 DEPTNO\n"
         "  press ok\n"
         "end\n"
         "menu 7252\n"
         "answer dialog ObjectInfo\n"
         "  pick 70 \"Bild1\tBild\t\"\n"
         "  check 130 1\n"
         "  press ok\n"
         "end\n"
         "menu 7198\n"
         "menu Datei/Speichern\n"
         "menu Datei/Schlie\xC3\x9F" "en\n"
         "assert-documents 0\n" +
         login +
         "open EMPLOYEES.JFM\n"
         "menu 7194\n" +
         Type("DEPTNO", "30") +
         "click object:FIRSTNAME 5 5\n"
         "assert-text object:JAHRESGEHALT Warehouse\n" +
         Type("SALARY", "20000") +
         "click object:LASTNAME 5 5\n"
         "assert-status \"Die Werte m\xC3\xBCssen kleiner als 10000 sein.\"\n"
         "assert-text focus 20000\n";
}

struct FormAttributesProgram : formtest::ProgramTest {
  void Run(const std::string& script) {
    std::string log;
    EXPECT_EQ(orvek_test::RunKernelScript(tmp, "attributes.script", script, &log), 0) << log;
  }
  // What the saved file holds: SALARY's rules, JAHRESGEHALT's lookup, the hidden picture.
  void CheckFile(const std::string& departments) {
    static bool started =
        LIBMAIN(win::ModuleFromAddress(reinterpret_cast<const void*>(&FomCreateObject)), 0, 0, nullptr);
    ASSERT_TRUE(started);
    FormDocument document{};
    ASSERT_GE(FormReadFile(nullptr, &document, win::WindowsPath(tmp + "/EMPLOYEES.JFM").c_str()), 0);
    ASSERT_TRUE(document.form);
    ValidationRules rules{};
    FormObject* salary = FomFindChildByName(document.form, "SALARY");
    ASSERT_TRUE(salary);
    ASSERT_EQ(FomGetProp(salary, FOMP_VALIDATION, &rules, sizeof rules), static_cast<int>(sizeof rules));
    EXPECT_EQ(rules.rules[0].flags, RULE_BELOW);
    EXPECT_STREQ(rules.rules[0].below, "10000");
    EXPECT_EQ(rules.rules[1].flags, RULE_ABOVE);
    EXPECT_EQ(rules.rules[1].color, static_cast<DWORD>(RGB(255, 0, 0)));
    LookupDesc lookup{};
    FormObject* yearly = FomFindChildByName(document.form, "JAHRESGEHALT");
    ASSERT_TRUE(yearly);
    ASSERT_EQ(FomGetProp(yearly, FOMP_LOOKUP, &lookup, sizeof lookup), static_cast<int>(sizeof lookup));
    EXPECT_EQ(lstrcmpi(lookup.table, departments.c_str()), 0) << lookup.table;
    EXPECT_STREQ(lookup.sourceField, "DEPTNO");
    EXPECT_TRUE(FomTestFlags(FomFindChildByName(document.form, "Bild1"), FOMF_HIDDEN));
    EXPECT_FALSE(FomTestFlags(salary, FOMF_HIDDEN));
    FomSendMessage(document.form, FOMM_SETDOCUMENT, 0, 0);
    FomDestroyObject(document.form->parent ? document.form->parent : document.form);
  }
};

TEST_F(FormAttributesProgram, OnDemo) {
  CopyDemoSample();
  Run(Script("", "DEPARTMENTS"));
  CheckFile("DEPARTMENTS");
}

TEST_F(FormAttributesProgram, OnPostgres) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formattributes",
      "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Ben', 20, NULL, '2010-04-11', 2237.25, NULL);"
      "CREATE TABLE DEPARTMENTS (DEPTNO SMALLINT PRIMARY KEY, NAME VARCHAR(30) NOT NULL, LOCATION VARCHAR(30));"
      "INSERT INTO DEPARTMENTS VALUES (20, 'Sales', NULL), (30, 'Warehouse', 'Mill Lane');"));
  Run(Script(formtest::kPostgresLogin, "public.departments"));
  CheckFile("public.departments");
}

}  // namespace
