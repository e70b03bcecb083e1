// Table and column checks over a small object tree: the type families, the finders of
// tables and columns, the column and type conflicts, the lists of objects and tables,
// unchecking the button of the same column, and a table window's columns unbound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/core/form_module.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/frt_services.h"
#include "platform/win/automation.h"

namespace {

namespace automation = win::automation;

// Builds a small tree of bound fields, table windows and columns under one form and checks what
// the table and column services answer about it. Bound and TableWindow store the bindings as
// properties; the finders, conflict checks, list fillers and unbinding are then compared with
// those bindings. The conflict checks judge a proposed table or column against
// document.currentObject, so that has to be set before the call. List boxes and buttons are real
// child windows of host, because the results are read back with window messages.
struct TableChecks : formtest::FormFixture {
  HWND host = nullptr;
  void SetUp() override {
    FormFixture::SetUp();
    // Starts the record of message boxes empty, so that the count of one in the type conflict test
    // covers that test alone.
    automation::ClearMessageBoxes();
    host = CreateWindow("EDIT", "", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    FormFixture::TearDown();
    // Destroying the host also destroys the list boxes and buttons created as its children, so the
    // tests do not destroy them.
    DestroyWindow(host);
  }
  // The binding is stored as two zero-ended strings and a closing zero. For SYSADM.EMP and SEX
  // that is 10 + 1 + 3 + 1 = 15 characters in the string, and the size passed is 16 because it
  // also counts the string's own terminator. The default type matters to the type conflict test,
  // which relies on the field being typed.
  FormObject* Bound(LPCSTR cls, FormObject* parent, LPCSTR name, const std::string& table, const std::string& column,
                    BYTE type = DBTYPE_INTEGER) {
    FormObject* o = Add(cls, parent, name);
    std::string binding = table + '\0' + column + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size() + 1));
    o->dataType = type;
    return o;
  }
  FormObject* TableWindow(LPCSTR name, LPCSTR table) {
    FormObject* o = Add("Tabellenfenster", form, name);
    FomSetProp(o, FOMP_TABLE, table, static_cast<SHORT>(lstrlen(table) + 1));
    return o;
  }
  // The list must carry a zero after each name; the extra byte in the size is the zero that closes
  // the list.
  void SetTables(const std::string& list) { FomSetProp(form, FOMP_FORMAT, list.data(), static_cast<SHORT>(list.size() + 1)); }
  static std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      // LB_GETTEXT takes no buffer size, so an entry must fit in 300 bytes with its zero.
      char text[300] = "";
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // Without LBS_SORT the box keeps the order in which entries were added, and the expected lists
  // depend on that order.
  HWND List() { return CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 100, 100, host, nullptr, nullptr, nullptr); }
};

// The fit has a direction, the object's type first: a FLOAT object takes a DECIMAL column, but a
// DECIMAL object does not take an INTEGER one.
TEST(TypeFamilies, ObjectsFitColumnsOfTheirFamily) {
  struct Case {
    BYTE object, column;
    bool fits;
  } cases[] = {
      {DBTYPE_INTEGER, DBTYPE_SMALLINT, true},   {DBTYPE_SMALLINT, DBTYPE_DECIMAL, false},
      {DBTYPE_FLOAT, DBTYPE_DECIMAL, true},      {DBTYPE_FLOAT, FRT_TYPE_DOUBLE, true},
      {DBTYPE_DECIMAL, DBTYPE_INTEGER, false},   {DBTYPE_CHAR, DBTYPE_VARCHAR, true},
      {DBTYPE_VARCHAR, DBTYPE_LONGVARCHAR, false}, {DBTYPE_LONGVARCHAR, DBTYPE_LONGVARCHAR, true},
      {DBTYPE_DATE, DBTYPE_DATETIME, true},      {DBTYPE_DATETIME, DBTYPE_DATE, true},
      {DBTYPE_TIME, DBTYPE_DATE, false},         {DBTYPE_TIME, DBTYPE_TIME, true},
      {11, DBTYPE_DECIMAL, false},               {11, 11, true},  // MONEY only itself
      {DBTYPE_INTEGER, 0, false},                {DBTYPE_DATE, 0, false},  // an unknown column type
  };
  // The types are cast to int for the failure text, since a BYTE would be printed as a character.
  for (const Case& c : cases) EXPECT_EQ(FrtTypesFit(c.object, c.column) != 0, c.fits) << int(c.object) << "/" << int(c.column);
}

TEST_F(TableChecks, FindersOfTablesAndColumns) {
  // This field comes before the table window, whose column S1 is also called NAME. A search for
  // NAME with an empty table must therefore return the field.
  FormObject* name = Bound("Datenfeld", form, "F1", "SYSADM.KUNDE", "NAME");
  FormObject* table = TableWindow("T1", "SYSADM.AUFTRAG");
  FormObject* column = Bound("Tabellenspalte", table, "S1", "SYSADM.AUFTRAG", "NAME");
  FormObject* city = Bound("Tabellenspalte", table, "S2", "SYSADM.AUFTRAG", "ORT");
  struct Case {
    // With a null table, the column text holds the whole reference, with or without a creator.
    const char* table;
    const char* column;
    FormObject* found;
  } cases[] = {
      {"SYSADM.KUNDE", "name", name},  {"KUNDE", "NAME", name},  // a bare table ignores the creator
      {"OTHER.KUNDE", "NAME", nullptr}, {"", "ORT", city},       // an empty table matches any
      {"", "NAME", name},               {"SYSADM.AUFTRAG", "NAME", column},
      {"AUFTRAG", "ORT", nullptr},  // a grandchild's table compares as stored
      {nullptr, "SYSADM.AUFTRAG.ORT", city}, {nullptr, "KUNDE.NAME", name},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrtFindColumnObject(form, c.table, c.column), c.found) << (c.table ? c.table : "(null)") << " " << c.column;
  EXPECT_EQ(FrtFindColumnObject(nullptr, "", "NAME"), nullptr);

  // The size is 12 characters and the zero. From here the form itself shows a table, so the table
  // finder can return the form as well as a child.
  FomSetProp(form, FOMP_TABLE, "SYSADM.KUNDE", 13);
  EXPECT_EQ(FrtFindTableObject(form, "sysadm.kunde"), form);
  EXPECT_EQ(FrtFindTableObject(form, "SYSADM.AUFTRAG"), table);
  EXPECT_EQ(FrtFindTableObject(form, "AUFTRAG"), nullptr);
  EXPECT_EQ(FrtFindTableObject(nullptr, "SYSADM.AUFTRAG"), nullptr);
  // Only the table window counts; the form, its data field and the two columns do not.
  EXPECT_EQ(FrtCountContainers(form), 1);

  EXPECT_EQ(FrtGetDataSource(form), nullptr);
  // The property's value is the object pointer itself, so it is passed through the address of a
  // variable holding it.
  LPARAM source = reinterpret_cast<LPARAM>(table);
  FomSetProp(form, FOMP_SOURCE, &source, sizeof source);
  EXPECT_EQ(FrtGetDataSource(form), table);
}

TEST_F(TableChecks, ColumnAndTypeConflicts) {
  document.form = form;
  FormObject* first = Bound("Datenfeld", form, "F1", "SYSADM.EMP", "SEX");
  FormObject* second = Bound("Datenfeld", form, "F2", "SYSADM.EMP", "NAME");
  FormObject* optionA = Bound("Optionsfeld", form, "O1", "SYSADM.EMP", "STATE");
  Bound("Optionsfeld", form, "O2", "SYSADM.EMP", "STATE");
  // One reference is made in lower case and the bindings are in upper case, so the checks below
  // also show that case is ignored.
  char sex[FOM_COLUMNREFSIZE], state[FOM_COLUMNREFSIZE];
  FrtMakeColumnRef(sex, "sysadm.emp", "sex");
  FrtMakeColumnRef(state, "SYSADM.EMP", "STATE");
  document.currentObject = second;
  EXPECT_TRUE(FrtCheckColumnInUse(host, &document, sex, FALSE));  // two data fields may not share it
  document.currentObject = first;
  EXPECT_FALSE(FrtCheckColumnInUse(host, &document, sex, FALSE));  // its own column
  document.currentObject = optionA;
  EXPECT_FALSE(FrtCheckColumnInUse(host, &document, state, FALSE));  // option buttons may
  document.currentObject = nullptr;
  EXPECT_FALSE(FrtCheckColumnInUse(host, &document, sex, FALSE));

  // Neither the catalogue nor a description knows the column: type 0 fits no typed object.
  document.currentObject = second;
  // The answer is registered first because the box comes up inside the check. Exactly one box is
  // expected, so the earlier calls with FALSE must have shown none.
  automation::AnswerMessageBox("Form Dokument Warnung", IDOK);
  EXPECT_TRUE(FrtCheckColumnTypeConflict(host, &document, sex, TRUE));
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(automation::MessageBoxesShown()[0].text, "Die Daten entsprechen nicht dem Datentyp der Tabellenspalte.");
  // An object without a type conflicts with no column, so the same call now passes.
  second->dataType = 0;
  EXPECT_FALSE(FrtCheckColumnTypeConflict(host, &document, sex, TRUE));

  // Tables: the current table window's own table, another one, and the same one asked for.
  FormObject* table = TableWindow("T1", "SYSADM.DEPT");
  FormObject* column = Bound("Tabellenspalte", table, "S1", "SYSADM.DEPT", "NAME");
  document.currentObject = table;
  EXPECT_TRUE(FrtCheckTableConflict(host, &document, "SYSADM.EMP", FALSE, FALSE, FALSE));
  EXPECT_FALSE(FrtCheckTableConflict(host, &document, "sysadm.dept", FALSE, FALSE, FALSE));
  EXPECT_TRUE(FrtCheckTableConflict(host, &document, "sysadm.dept", FALSE, FALSE, TRUE));
  document.currentObject = column;
  // With a column as the current object the fifth argument decides: TRUE reports the other table,
  // FALSE does not.
  EXPECT_TRUE(FrtCheckTableConflict(host, &document, "SYSADM.EMP", FALSE, TRUE, FALSE));
  EXPECT_FALSE(FrtCheckTableConflict(host, &document, "SYSADM.EMP", FALSE, FALSE, FALSE));  // a column shows none
  // T1 shows DEPT, which puts that table in use. The four objects bound to columns of EMP do not
  // do the same for EMP.
  EXPECT_TRUE(FrtCheckTableInUse(host, &document, "SYSADM.DEPT", FALSE));
  EXPECT_FALSE(FrtCheckTableInUse(host, &document, "SYSADM.EMP", FALSE));
}

TEST_F(TableChecks, ListsOfObjectsAndTables) {
  FormObject* name = Bound("Datenfeld", form, "Name", "SYSADM.EMP", "NAME", DBTYPE_VARCHAR);
  Bound("Datenfeld", form, "Notiz", "SYSADM.EMP", "NOTES", DBTYPE_LONGVARCHAR);
  Add("Beschriftung", form, "Text1");
  FormObject* temporary = Bound("Datenfeld", form, "Temp", "SYSADM.EMP", "X");
  // With these flags the object must appear in none of the lists below, although it is a bound
  // child like Name.
  temporary->flags |= FOMF_HIDDEN | FOMF_NOSAVE;
  FormObject* table = TableWindow("Tabelle", "SYSADM.DEPT");
  Bound("Tabellenspalte", table, "Abt", "SYSADM.DEPT", "DEPTNO", DBTYPE_SMALLINT);
  (void)name;
  struct Case {
    WORD flags;
    // For FRT_LIST_SAMECOLUMN the text goes on after its first zero with the column name, as in
    // the last case.
    const char* table;
    std::vector<std::string> items;
  } cases[] = {
      {FRT_LIST_CHILDREN | FRT_LIST_DATA, nullptr, {"Name", "Notiz", "Tabelle"}},
      {FRT_LIST_CHILDREN | FRT_LIST_NONDATA, nullptr, {"Text1"}},
      {FRT_LIST_CHILDREN | FRT_LIST_GRANDCHILDREN | FRT_LIST_DATA | FRT_LIST_NOLONG | FRT_LIST_NOTABLES, nullptr,
       {"Name", "Abt"}},
      {FRT_LIST_CHILDREN | FRT_LIST_DATA | FRT_LIST_COLUMNREF | FRT_LIST_TYPENAME | FRT_LIST_NOLONG, nullptr,
       {"Name\tEMP.NAME\tVARCHAR"}},
      {FRT_LIST_GRANDCHILDREN | FRT_LIST_DATA | FRT_LIST_TABLE, "sysadm.dept", {"Abt"}},
      {FRT_LIST_CHILDREN | FRT_LIST_DATA | FRT_LIST_TABLE | FRT_LIST_SAMECOLUMN, "SYSADM.EMP\0NOTES", {"Notiz"}},
  };
  HWND list = List();
  for (const Case& c : cases) {
    // All cases share one list box, so each fill has to clear the entries of the one before.
    FrtFillObjectList(list, form, c.table, c.flags | FRT_LIST_CLEAR);
    EXPECT_EQ(Items(list), c.items) << std::hex << c.flags;
  }

  // The length is given because the text contains zeros and would otherwise end at the first: 10
  // characters and a zero make 11, and the three names below make 11 + 12 + 11 = 34.
  SetTables(std::string("SYSADM.EMP\0", 11));
  EXPECT_EQ(FrtFillTableList(list, form, FALSE, TRUE, FALSE, 0), TRUE);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"SYSADM.EMP"}));  // a single table is listed
  SetTables(std::string("SYSADM.EMP\0SYSADM.DEPT\0SYSADM.JOB\0", 34));
  // With several tables the first is left out, and the fifth argument puts the entry for no table
  // in front.
  FrtFillTableList(list, form, FALSE, TRUE, TRUE, 0);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Kein", "SYSADM.DEPT", "SYSADM.JOB"}));
  FrtFillTableList(list, form, FALSE, TRUE, FALSE, 0);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"SYSADM.DEPT", "SYSADM.JOB"}));
  // The third argument turns the choice round: only the first table is listed.
  EXPECT_EQ(FrtFillTableList(list, form, TRUE, TRUE, FALSE, 0), 0);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"SYSADM.EMP"}));
}

TEST_F(TableChecks, ButtonsOfTheSameColumnAndUnboundColumns) {
  document.form = form;
  auto button = [&](FormObject* o) {
    o->window = CreateWindow("BUTTON", "", WS_CHILD | BS_CHECKBOX, 0, 0, 50, 20, host, nullptr, nullptr, nullptr);
    return o->window;
  };
  FormObject* a = Bound("Umschaltkästchen", form, "C1", "SYSADM.EMP", "ACTIVE");
  FormObject* b = Bound("Umschaltkästchen", form, "C2", "SYSADM.EMP", "ACTIVE");
  FormObject* other = Bound("Umschaltkästchen", form, "C3", "SYSADM.EMP", "OTHER");
  for (FormObject* o : {a, b, other}) SendMessage(button(o), BM_SETCHECK, 1, 0);
  // The condition text is set in query by example mode, so that unchecking has a condition to
  // remove as well as a check mark.
  document.flagsA |= FORMA_QBE;
  FomSetProp(a, FOMP_QBETEXT, "=1", 3);
  SendMessage(b->window, BM_SETCHECK, 1, 0);
  // The button passed in keeps its check. C1 shares its column and loses both check and condition,
  // while C3 is bound to another column and stays checked.
  FrtUncheckSameColumn(form, b);
  EXPECT_EQ(SendMessage(a->window, BM_GETCHECK, 0, 0), 0);
  EXPECT_FALSE(FomHasProp(a, FOMP_QBETEXT));
  EXPECT_EQ(SendMessage(b->window, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(other->window, BM_GETCHECK, 0, 0), 1);

  FormObject* table = TableWindow("T1", "SYSADM.DEPT");
  FormObject* no = Bound("Tabellenspalte", table, "S1", "SYSADM.DEPT", "DEPTNO");
  FormObject* name = Bound("Tabellenspalte", table, "S2", "SYSADM.DEPT", "NAME");
  char ref[FOM_COLUMNREFSIZE];
  // A reference unbinds only the children bound to that column, again ignoring case.
  FrtUnbindChildren(table, FrtMakeColumnRef(ref, "sysadm.dept", "deptno"));
  EXPECT_FALSE(FomHasProp(no, FOMP_BINDING));
  EXPECT_TRUE(FomHasProp(name, FOMP_BINDING));
  // A null reference unbinds the children whatever their column, here the remaining S2.
  FrtUnbindChildren(table, nullptr);
  EXPECT_FALSE(FomHasProp(name, FOMP_BINDING));
}

}  // namespace
