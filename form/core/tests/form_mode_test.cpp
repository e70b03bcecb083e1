// The preparation of a switch between design and run mode: the query lists of the form
// and its table windows, the hidden link fields, and a failed preparation leaving the
// form as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_page.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/frt_services.h"

namespace {

using formtest::FormFixture;

std::string Prop(FormObject* o, WORD id) {
  void* data;
  WORD length;
  return FomGetPropPtr(o, id, &data, &length) ? std::string(static_cast<char*>(data), length) : std::string("<none>");
}

std::vector<WORD> Words(FormObject* o, WORD id) {
  std::string bytes = Prop(o, id);
  std::vector<WORD> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

void Bind(FormObject* o, const char* table, const char* column) {
  char ref[FOM_COLUMNREFSIZE];
  FrtMakeColumnRef(ref, table, column);
  size_t length = std::strlen(ref) + std::strlen(column) + 3;
  FomSetProp(o, FOMP_BINDING, ref, static_cast<SHORT>(length));
}

void SetList(FormObject* form, WORD id, const std::string& bytes) {
  FomSetProp(form, id, bytes.data(), static_cast<SHORT>(bytes.size()));
}

// A link entry of 288 bytes: master table and column at 8 and 138, detail at 73 and 203.
std::string Links(const std::vector<std::vector<const char*>>& entries) {
  std::string block(2, 0);
  block[0] = static_cast<char>(entries.size());
  for (const auto& e : entries) {
    std::string entry(288, 0);
    std::memcpy(&entry[8], e[0], std::strlen(e[0]));
    std::memcpy(&entry[138], e[1], std::strlen(e[1]));
    std::memcpy(&entry[73], e[2], std::strlen(e[2]));
    std::memcpy(&entry[203], e[3], std::strlen(e[3]));
    block += entry;
  }
  return block;
}

struct ModeFixture : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    SetList(form, FOMP_FORMAT, std::string("SYSADM.EMPLOYEES\0SYSADM.VISITS\0\0", 33));
    WORD levels[] = {0, 1};
    FomSetProp(form, FOMP_VALIDATION, levels, sizeof levels);
  }
  int Count(FormObject* parent) {
    int n = 0;
    for (FormObject* c = FomFirstChild(parent, 0); c; c = FomNextSibling(c, 0)) ++n;
    return n;
  }
};

TEST_F(ModeFixture, QueryListsOfTheFormAndItsTableWindows) {
  const char* fields[][2] = {{"SYSADM.EMPLOYEES", "EMPNO"}, {"SYSADM.EMPLOYEES", "LASTNAME"},
                             {"sysadm.employees", "EMPNO"}};
  for (auto& f : fields) Bind(Add("Datenfeld", form), f[0], f[1]);
  Add("Beschriftung", form);
  FormObject* table = Add("Tabellenfenster", form);
  Bind(Add("Tabellenspalte", table), "SYSADM.VISITS", "DAY");
  Bind(Add("Tabellenspalte", table), "SYSADM.VISITS", "EMPNO");

  ASSERT_TRUE(FormBuildTableLists(form));
  ASSERT_TRUE(FormBuildColumnLists(form));
  // The form: one table however many of its fields name it, the table's level and the
  // closing 2 in a word per bound field; the table window's columns are its own.
  EXPECT_EQ(Prop(form, FOMP_QUERYDEF), std::string("SYSADM.EMPLOYEES\0\0", 18));
  EXPECT_EQ(Words(form, FOMP_TABLELEVELS), (std::vector<WORD>{0, 2, 0}));
  EXPECT_EQ(Prop(form, FOMP_COLUMNLIST), std::string("EMPLOYEES.EMPNO\0EMPLOYEES.LASTNAME\0\0", 36));
  EXPECT_EQ(Prop(table, FOMP_QUERYDEF), std::string("SYSADM.VISITS\0\0", 15));
  EXPECT_EQ(Words(table, FOMP_TABLELEVELS), (std::vector<WORD>{1, 2}));
  EXPECT_EQ(Prop(table, FOMP_COLUMNLIST), std::string("VISITS.DAY\0VISITS.EMPNO\0\0", 25));

  FomSetProp(table, FOMP_CONDITIONS, "x", 1);
  ASSERT_TRUE(FormDropQueryLists(form));
  for (FormObject* holder : {form, table})
    for (WORD id : {FOMP_QUERYDEF, FOMP_COLUMNLIST, FOMP_CONDITIONS, FOMP_TABLELEVELS})
      EXPECT_FALSE(FomHasProp(holder, id)) << id;
}

TEST_F(ModeFixture, EachTableOfItsOwnFieldGetsItsLevelAndTheClosingWord) {
  Bind(Add("Datenfeld", form), "SYSADM.VISITS", "DAY");
  ASSERT_TRUE(FormBuildTableLists(form));
  EXPECT_EQ(Words(form, FOMP_TABLELEVELS), (std::vector<WORD>{1, 2}));
}

TEST_F(ModeFixture, AMasterColumnNotOnTheFormBecomesAHiddenFieldUntilDesignMode) {
  SetList(form, FOMP_LOOKUP, Links({{"SYSADM.DEPARTMENTS", "DEPTNO", "SYSADM.EMPLOYEES", "DEPTNO"}}));
  FormObject* detail = Add("Datenfeld", form);
  Bind(detail, "SYSADM.EMPLOYEES", "DEPTNO");
  ASSERT_TRUE(FormCreateLinkFields(form, 0));
  ASSERT_EQ(Count(form), 2);
  FormObject* hidden = FomLastChild(form, 0);
  EXPECT_EQ(hidden->type, FOMT_FIELD);
  EXPECT_EQ(hidden->flags & (FOMF_HIDDEN | FOMF_NOSAVE), FOMF_HIDDEN | FOMF_NOSAVE);
  EXPECT_EQ(FrtFindColumnObject(form, "SYSADM.DEPARTMENTS", "DEPTNO"), hidden);
  // A second pass finds both sides and makes nothing more.
  ASSERT_TRUE(FormCreateLinkFields(form, 0));
  EXPECT_EQ(Count(form), 2);

  FormPrepareMode(form, FOMM_DESIGNMODE);
  EXPECT_EQ(Count(form), 1);
  EXPECT_EQ(FomFirstChild(form, 0), detail);
}

TEST_F(ModeFixture, ADetailTableWindowGetsAHiddenColumnBoundToTheLink) {
  SetList(form, FOMP_LOOKUP, Links({{"SYSADM.EMPLOYEES", "EMPNO", "SYSADM.VISITS", "EMPNO"}}));
  Bind(Add("Datenfeld", form), "SYSADM.EMPLOYEES", "EMPNO");
  FormObject* table = Add("Tabellenfenster", form);
  FomSetProp(table, FOMP_TABLE, "SYSADM.VISITS", 14);
  Bind(Add("Tabellenspalte", table), "SYSADM.VISITS", "DAY");
  ASSERT_TRUE(FormCreateLinkFields(form, 0));
  ASSERT_EQ(Count(table), 2);
  FormObject* column = FrtFindColumnObject(form, "SYSADM.VISITS", "EMPNO");
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(FomGetParent(column), table);
  EXPECT_TRUE(column->flags & FOMF_NOSAVE);
  // Deleted with the other temporary objects although a column has no window of its own.
  FomDeleteTemporaryObjects(form);
  EXPECT_EQ(Count(table), 1);
}

TEST_F(ModeFixture, AFailedRunPreparationLeavesTheFormAsItWas) {
  SetList(form, FOMP_LOOKUP, Links({{"SYSADM.DEPARTMENTS", "DEPTNO", "SYSADM.EMPLOYEES", "DEPTNO"}}));
  Bind(Add("Datenfeld", form), "SYSADM.EMPLOYEES", "DEPTNO");
  form->window = CreateWindow("STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND window = form->window;
  // Without the statement layer the form's queries cannot be made: the switch is refused.
  EXPECT_EQ(FormSwitchMode(form, FOMM_RUNMODE, nullptr), 0);
  EXPECT_EQ(form->window, window);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(document.switching, 0);
  EXPECT_TRUE(document.flagsA & FORMA_DESIGN);
  EXPECT_EQ(Count(form), 1);
  EXPECT_FALSE(FomHasProp(form, FOMP_QUERYDEF));
  // Not a form, or a form without window: nothing to switch.
  EXPECT_EQ(FormSwitchMode(FomFirstChild(form, 0), FOMM_RUNMODE, nullptr), 1);
  DestroyWindow(window);
  form->window = nullptr;
  EXPECT_EQ(FormSwitchMode(form, FOMM_RUNMODE, nullptr), 1);
}

}  // namespace
