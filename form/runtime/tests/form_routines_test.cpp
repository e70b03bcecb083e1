// The form-wide routines on a small form: the link list of a master/detail form turned
// into the join conditions each detail table's query takes its values from, and the
// questions the form's commands ask of its tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/tests/stand_in_classes.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/sqle_statement.h"

namespace {

// Makes one entry of the link list, compared with "=". Entries for the same detail table stand
// together, and the last flag closes their group. The copies are cut to the size of each array.
FormLinkEntry Link(const char* master, const char* masterColumn, const char* detail, const char* detailColumn,
                   bool last) {
  FormLinkEntry e{};
  e.lastOfTable = last ? 1 : 0;
  lstrcpyn(e.masterTable, master, sizeof e.masterTable);
  lstrcpyn(e.masterColumn, masterColumn, sizeof e.masterColumn);
  lstrcpyn(e.dependentTable, detail, sizeof e.dependentTable);
  lstrcpyn(e.dependentColumn, detailColumn, sizeof e.dependentColumn);
  lstrcpyn(e.comparison, "=", sizeof e.comparison);
  return e;
}

// A small master/detail form: DEPARTMENTS is shown in single fields, EMPLOYEES and PROJECTS in
// table windows. Everything hangs below root, so destroying root is the whole teardown.
struct Form : ::testing::Test {
  void SetUp() override {
    formtest::RegisterStandInClasses();
    root = FomCreateObject("BaseForm", nullptr, FALSE);
    form = FomCreateObject("Form", root, FALSE);
    SetTables(form, {"SYSADM.DEPARTMENTS", "SYSADM.EMPLOYEES", "SYSADM.PROJECTS"});
    FormObject* deptno = Child("Datenfeld", "DEPTNO", "DEPARTMENTS", "DEPTNO");
    WORD number = DBTYPE_INTEGER;
    FomSetProp(deptno, FOMP_DATATYPE, &number, sizeof number);
    Child("Datenfeld", "NAME", "DEPARTMENTS", "NAME");
    employees = Child("Tabellenfenster", "EMPLOYEES", nullptr, nullptr);
    // The length includes the terminator: 9 letters and a zero make 10.
    FomSetProp(employees, FOMP_TABLE, "EMPLOYEES", 10);
    projects = Child("Tabellenfenster", "PROJECTS", nullptr, nullptr);
    FomSetProp(projects, FOMP_TABLE, "PROJECTS", 9);
  }
  void TearDown() override { FomDestroyObject(root); }

  // Passes the names as a list of zero-ended strings with a closing zero. The block still belongs
  // to this method after the message and is freed here. A second call replaces the form's list.
  void SetTables(FormObject* o, std::initializer_list<std::string> tables) {
    std::string list;
    for (const std::string& t : tables) list += t + '\0';
    list += '\0';
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, list.size());
    std::memcpy(GlobalLock(block), list.data(), list.size());
    GlobalUnlock(block);
    FomSendMessage(o, FOMM_FORM_SETTABLES, reinterpret_cast<LPARAM>(block), 0);
    GlobalFree(block);
  }
  // With a null table the object gets a name but no binding, as the two table windows need.
  FormObject* Child(const char* cls, const char* name, const char* table, const char* column) {
    FormObject* o = FomCreateObject(cls, form, FALSE);
    FomSetProp(o, FOMP_NAME, name, static_cast<SHORT>(std::strlen(name) + 1));
    if (table) {
      std::string binding = std::string(table) + '\0' + column + '\0';
      FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
    }
    return o;
  }
  void SetLinks(const std::vector<FormLinkEntry>& links) {
    // The block is a head with the count, followed directly by the entries; the size has to cover
    // both.
    DWORD size = FormLinkListSize(static_cast<WORD>(links.size()));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* head = static_cast<FormLinkListHead*>(GlobalLock(block));
    head->count = static_cast<WORD>(links.size());
    std::memcpy(FormLinkEntries(head), links.data(), links.size() * sizeof(FormLinkEntry));
    GlobalUnlock(block);
    ASSERT_TRUE(FomSendMessage(form, FOMM_FORM_SETLINKS, reinterpret_cast<LPARAM>(block), 0));
    GlobalFree(block);
  }
  // The conditions stored with an object as "field: table.column op" texts.
  static std::vector<std::string> Conditions(FormObject* o) {
    void* data;
    WORD length;
    std::vector<std::string> out;
    // An object without the property gives an empty list, which is how the test sees that nothing
    // was joined.
    if (!FomGetPropPtr(o, FOMP_CONDITIONS, &data, &length)) return out;
    WORD size, count;
    // The property starts with the size of one entry and the number of entries, two bytes each;
    // the entries follow from offset 4. They are copied out, so their place in the block need not
    // be aligned.
    std::memcpy(&size, data, 2);
    std::memcpy(&count, static_cast<BYTE*>(data) + 2, 2);
    EXPECT_EQ(size, sizeof(SqleCondition));
    // Ties the stored length to the count: one condition takes 4 bytes plus one SqleCondition,
    // with nothing left over.
    EXPECT_EQ(length, 4 + count * sizeof(SqleCondition));
    for (WORD i = 0; i < count; ++i) {
      SqleCondition c;
      std::memcpy(&c, static_cast<BYTE*>(data) + 4 + i * sizeof c, sizeof c);
      out.push_back(std::string(c.field) + ": " + c.table + "." + c.column + " " + c.op + " |" + c.connector + "|" +
                    std::to_string(c.origin) + "," + std::to_string(c.form) + "," + std::to_string(c.dataType));
    }
    return out;
  }

  FormObject *root = nullptr, *form = nullptr, *employees = nullptr, *projects = nullptr;
};

// Two link groups on two table objects; a link whose master column no field shows adds
// nothing to its group.
TEST_F(Form, LinkGroupsBecomeTheDetailTablesJoinConditions) {
  // The first entry is a complete group for EMPLOYEES. The second leaves its group open and the
  // third closes it, so both belong to PROJECTS. No field shows LOCATION, so that group yields
  // only the DEPTNO condition.
  SetLinks({Link("DEPARTMENTS", "DEPTNO", "EMPLOYEES", "DEPTNO", true),
            Link("DEPARTMENTS", "DEPTNO", "PROJECTS", "DEPTNO", false),
            Link("DEPARTMENTS", "LOCATION", "PROJECTS", "CITY", true)});
  ASSERT_TRUE(SqleBuildJoinConditions(form));
  // Read from the left: the master's field, the detail column with its operator, the connector "
  // AND " between the bars, then origin 2, form 1 and data type 1.
  EXPECT_EQ(Conditions(employees), (std::vector<std::string>{"DEPTNO: EMPLOYEES.DEPTNO = | AND |2,1,1"}));
  EXPECT_EQ(Conditions(projects), (std::vector<std::string>{"DEPTNO: PROJECTS.DEPTNO = | AND |2,1,1"}));
  // The conditions are stored with the detail tables' objects; the master form itself gets none.
  EXPECT_TRUE(Conditions(form).empty());
  // A form without a link list has nothing to join.
  FormObject* bare = FomCreateObject("Form", root, FALSE);
  EXPECT_FALSE(SqleBuildJoinConditions(bare));
}

TEST_F(Form, QuestionsAboutTheFormsTables) {
  EXPECT_TRUE(FrtHasSeveralTables(form));
  EXPECT_FALSE(FrtIsObjectTable(form, "SYSADM.DEPARTMENTS"));  // three tables, not that one alone
  SetTables(form, {"SYSADM.DEPARTMENTS"});
  EXPECT_FALSE(FrtHasSeveralTables(form));
  // The answer turns true only once the list is down to this one table, and upper or lower case
  // makes no difference.
  EXPECT_TRUE(FrtIsObjectTable(form, "sysadm.departments"));
  // The answer is 1 when table and column fit, -1 when the table fits but the column is empty or
  // "Kein", and 0 for another table. The lengths are written out because a literal turned into a
  // string would otherwise stop at its first zero.
  struct Case {
    std::string tableAndColumn;
    int answer;
  } cases[] = {{std::string("EMPLOYEES\0SALARY\0", 17), 1},
               {std::string("EMPLOYEES\0\0", 11), -1},
               {std::string("EMPLOYEES\0Kein\0", 15), -1},
               {std::string("PROJECTS\0SALARY\0", 16), 0}};
  for (const Case& c : cases) EXPECT_EQ(FrtMatchTableColumn(employees, c.tableAndColumn.data()), c.answer);
  EXPECT_STREQ(FrtStripQualifier("SYSADM.EMP"), "EMP");
  // A name without a dot comes back whole.
  EXPECT_STREQ(FrtStripQualifier("EMP"), "EMP");
}

}  // namespace
