// The form's table catalogue. Building it over a stand-in "SELECT" class that describes
// on DEMO (the definition each table's statement gets, the facts taken from it, a failing
// table leaving no catalogue at all, and the statements destroyed); its lookups on a
// catalogue laid out by hand (tables found by name or, when the name is unknown, by its
// part after the creator; bare column names qualified with the entry's own table; column
// lists as the access byte shows them); every atom it took released when it is freed.
#include "form/runtime/sqle_catalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/table_keys.h"
#include "form/core/form_heap.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"

namespace {

// ---- A stand-in "SELECT": takes the owner's definition, describes it on DEMO ----

struct StandIn {
  std::string text, tables;
  HTBLCOLARRAY columns = nullptr;
  HGLOBAL key = nullptr;
};
DBCURSOR g_demo = 0;
std::vector<std::string> g_texts;  // the definitions' texts, in order
std::string g_failing;             // the table whose describing fails
std::string g_keyed;               // the table that gets the update key EMPNO
int g_live = 0;                    // statements not yet destroyed

LRESULT StandInSelect(SqleStatement* s, WORD message, LPARAM p1, LPARAM p2) {
  auto* d = static_cast<StandIn*>(SqleGetClassData(s));
  switch (message) {
    case SQLEM_CREATE:
      SqleSetClassData(s, new StandIn);
      ++g_live;
      return 1;
    case SQLEM_DESTROY:
      if (d->columns) DBTLDUMPCOLUMNARRAY(d->columns);
      if (d->key) QryArrayFree(d->key);
      delete d;
      --g_live;
      return 1;
    case SQLEM_BUILDTEXT: {
      SqleDefinition def{};
      if (!SqleNotifyOwner(s, SQLEN_GETDEFINITION, reinterpret_cast<LPARAM>(&def), SQLE_DEFINE_TEXT)) return 0;
      bool whole = def.fullText && def.text && def.tables;
      if (whole) {
        d->text.assign(def.text, def.textLength - 1);
        d->tables.assign(def.tables, def.tablesLength - 1);
        g_texts.push_back(d->text);
      }
      SqleNotifyOwner(s, SQLEN_DEFINITIONTAKEN, reinterpret_cast<LPARAM>(&def), 0);
      return whole;
    }
    case SQLEM_DESCRIBE:
      if (d->tables == g_failing) return 0;
      d->columns = DBTLSELECTDESCRIBE(nullptr, g_demo, d->text.c_str(), 0);
      if (!d->columns) return 0;
      for (int i = 0; i < TBLCOLARRAYSIZE(d->columns); ++i) {  // named as the class names them
        TblColumn* c = TBLCOLARRAYDREF(d->columns, i);
        std::string qualified = d->tables.substr(d->tables.find('.') + 1) + "." + c->name;
        std::memset(c->name, 0, sizeof c->name);
        lstrcpyn(c->name, qualified.c_str(), sizeof c->name);
      }
      return 1;
    case SQLEM_CHECKACCESS:
      if (d->tables == g_keyed) {
        const char names[TDOC_KEYNAMESIZE] = "DEPARTMENTS.DEPTNO";
        d->key = TdocKeyListFromNames(names, 1);
        TdocMarkKeyColumns(nullptr, d->columns, d->key, 1);
      }
      return 1;
    case SQLEM_GETCOLUMNS: return reinterpret_cast<LRESULT>(d->columns);
    case SQLEM_GETACCESS: return d->key ? 0x15 : 0x7F;
    case SQLEM_ISREADONLY: return d->key ? 1 : 0;
    case SQLEM_GETUPDATEKEY: return reinterpret_cast<LRESULT>(d->key);
    default: return SQLEDEFCLASSPROC(s, message, p1, p2);
  }
}

struct CatalogBuild : ::testing::Test {
  static void SetUpTestSuite() {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
    SqleClassDesc select{nullptr, "SELECT", StandInSelect, 1, 1, 1, 4};
    ASSERT_TRUE(SqleRegisterClass(&select));
  }
  void SetUp() override {
    ASSERT_TRUE(DBCNCONNECT(nullptr, &g_demo, "DEMO", "SYSADM", ""));
    SqleConnectionInfo login{};
    lstrcpy(login.database, "DEMO");
    lstrcpy(login.user, "SYSADM");
    connection = SqleAddConnection(&login);
    ASSERT_NE(connection, 0);
    g_texts.clear();
    g_failing.clear();
    g_keyed.clear();
  }
  void TearDown() override {
    catalog = SqleFreeCatalog(catalog);
    SqleRemoveConnection(connection);
    DBSDISCONNECT(g_demo);
    g_demo = 0;
  }
  WORD connection = 0;
  FormCatalog* catalog = nullptr;
};

TEST_F(CatalogBuild, EveryTableDescribedInTheOrderOfTheList) {
  g_keyed = "SYSADM.DEPARTMENTS";
  ASSERT_TRUE(SqleBuildCatalog(nullptr, &catalog, nullptr, "SYSADM.EMPLOYEES\0SYSADM.DEPARTMENTS\0", connection));
  EXPECT_EQ(g_texts, (std::vector<std::string>{"SELECT * FROM SYSADM.EMPLOYEES", "SELECT * FROM SYSADM.DEPARTMENTS"}));
  EXPECT_EQ(g_live, 0);

  const SqleCatalogTable* employees = SqleGetCatalogTable(catalog, "SYSADM.EMPLOYEES");
  ASSERT_NE(employees, nullptr);
  EXPECT_EQ(SqleFindCatalogTable(catalog, "SYSADM.EMPLOYEES"), 0);
  EXPECT_EQ(employees->access, 0x7F);
  EXPECT_EQ(employees->readOnly, 0);
  EXPECT_EQ(employees->updateKey, nullptr);
  EXPECT_EQ(employees->columnCount, 8);
  EXPECT_EQ(SqleGetColumnInfo(catalog, "SYSADM.EMPLOYEES", "SALARY", SQLE_COLINFO_TYPE), DBTYPE_DECIMAL);
  EXPECT_EQ(SqleGetColumnInfo(catalog, "SYSADM.EMPLOYEES", "SALARY", SQLE_COLINFO_DECIMALS), 2);
  EXPECT_EQ(SqleGetColumnInfo(catalog, "SYSADM.EMPLOYEES", "EMPNO", SQLE_COLINFO_FLAGS) & TCF_KEY2, 0);

  // The keyed table: its facts, and a key copy of its own (the statement's went with it).
  const SqleCatalogTable* departments = SqleGetCatalogTable(catalog, "SYSADM.DEPARTMENTS");
  ASSERT_NE(departments, nullptr);
  EXPECT_EQ(departments->access, 0x15);
  EXPECT_EQ(SqleIsTableReadOnly(catalog, "SYSADM.DEPARTMENTS"), 1);
  HGLOBAL key = SqleGetTableUpdateKey(catalog, "SYSADM.DEPARTMENTS");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(HIWORD(QryArrayGetDims(key)), 1);
  EXPECT_STREQ(static_cast<const char*>(QryArrayLock(key, 0)) + TDOC_KEYNAMEOFFSET, "DEPARTMENTS.DEPTNO");
  QryArrayUnlock(key);
  EXPECT_EQ(SqleGetColumnInfo(catalog, "SYSADM.DEPARTMENTS", "DEPTNO", SQLE_COLINFO_FLAGS) & TCF_KEY2, TCF_KEY2);

  // A describe of the table takes the catalogue's flags by column name.
  HTBLCOLARRAY columns = DBTLSELECTDESCRIBE(nullptr, g_demo, "SELECT * FROM SYSADM.DEPARTMENTS", 0);
  ASSERT_TRUE(columns);
  ASSERT_TRUE(SqleMarkCatalogColumnFlags(catalog, "SYSADM.DEPARTMENTS", columns));
  int deptno = DBTLFINDCOLUMN(columns, "DEPTNO");
  ASSERT_GE(deptno, 0);
  EXPECT_EQ(TBLCOLARRAYDREF(columns, deptno)->flags & TCF_KEY2, TCF_KEY2);
  DBTLDUMPCOLUMNARRAY(columns);
}

TEST_F(CatalogBuild, ASecondTableThatFailsLeavesNoCatalogue) {
  ASSERT_TRUE(SqleBuildCatalog(nullptr, &catalog, nullptr, "SYSADM.DEPARTMENTS\0", connection));
  g_failing = "SYSADM.DEPARTMENTS";
  // The old catalogue goes before the build, the first table's entry with the new one.
  EXPECT_FALSE(SqleBuildCatalog(nullptr, &catalog, nullptr, "SYSADM.EMPLOYEES\0SYSADM.DEPARTMENTS\0", connection));
  EXPECT_EQ(catalog, nullptr);
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(FindAtom("SYSADM.EMPLOYEES"), 0);
  EXPECT_EQ(FindAtom("EMPLOYEES.SALARY"), 0);
  EXPECT_EQ(FindAtom("SYSADM.DEPARTMENTS"), 0);

  struct Case {
    const char* tables;
  } refused[] = {{"\0"}, {nullptr}};
  for (const Case& c : refused) EXPECT_FALSE(SqleBuildCatalog(nullptr, &catalog, nullptr, c.tables, connection));
  EXPECT_FALSE(SqleBuildCatalog(nullptr, nullptr, nullptr, "SYSADM.EMPLOYEES\0", connection));
}

TEST_F(CatalogBuild, TheTableNameIsWrittenAsTheServerReadsIt) {
  // A name that is no plain name is quoted, never pasted.
  g_failing = "SYSADM.EMPLOYEES; DROP TABLE X";
  EXPECT_FALSE(SqleBuildCatalog(nullptr, &catalog, nullptr, "SYSADM.EMPLOYEES; DROP TABLE X\0", connection));
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0], "SELECT * FROM SYSADM.\"EMPLOYEES; DROP TABLE X\"");
}

struct ColumnSpec {
  const char* name;
  WORD flags;
  BYTE type;
  BYTE decimals;
  WORD rowId;
};

struct TableSpec {
  const char* name;
  BYTE access;
  WORD readOnly;
  std::vector<ColumnSpec> columns;
};

// A catalogue as SqleBuildCatalog lays it out, in a heap of the test's own.
struct HandCatalog {
  FormHeap heap = FormHeapCreate(1024);
  FormCatalog* catalog = nullptr;

  explicit HandCatalog(const std::vector<TableSpec>& tables) {
    FormArray array = FormArrayCreate(heap, sizeof(SqleCatalogTable), static_cast<SHORT>(tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
      auto* t = static_cast<SqleCatalogTable*>(FormArrayAt(array, static_cast<SHORT>(i)));
      t->atom = AddAtom(tables[i].name);
      t->access = tables[i].access;
      t->readOnly = tables[i].readOnly;
      t->columns = FormArrayCreate(heap, sizeof(SqleCatalogColumn), static_cast<SHORT>(tables[i].columns.size()));
      t->columnCount = static_cast<WORD>(tables[i].columns.size());
      for (size_t k = 0; k < tables[i].columns.size(); ++k) {
        const ColumnSpec& s = tables[i].columns[k];
        auto* c = static_cast<SqleCatalogColumn*>(FormArrayAt(t->columns, static_cast<SHORT>(k)));
        *c = SqleCatalogColumn{AddAtom(s.name), s.flags, s.type, s.decimals, s.rowId};
      }
    }
    catalog = static_cast<FormCatalog*>(array);
  }
  ~HandCatalog() {
    SqleFreeCatalog(catalog);
    FormHeapDestroy(heap);
  }
};

std::vector<std::string> Items(HWND list, bool combo) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessage(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}

const std::vector<TableSpec> kTables = {
    {"SYSADM.EMP", 0x7F, 0,
     {{"EMP.ROWID", 1, 1, 0xFF, 1}, {"EMP.EMPNO", 0x16, 1, 0xFF, 0}, {"EMP.SALARY", 8, 7, 2, 0}}},
    {"SALES.REGIONS", 0, 1, {{"REGIONS.NAME", 0, 5, 0xFF, 0}}},
};

TEST(CatalogLookups, TablesByNameOrByThePartAfterTheCreator) {
  HandCatalog hand(kTables);
  FormCatalog* c = hand.catalog;
  EXPECT_EQ(SqleFindCatalogTable(c, "SYSADM.EMP"), 0);
  EXPECT_EQ(SqleFindCatalogTable(c, "sales.regions"), 1);  // atoms compare without case
  EXPECT_EQ(SqleFindCatalogTable(c, "NOBODY.NOTHING"), -1);
  EXPECT_EQ(SqleFindCatalogTable(nullptr, "SYSADM.EMP"), -1);
  EXPECT_EQ(SqleFindCatalogTable(c, nullptr), -1);

  EXPECT_EQ(SqleGetTableAccess(c, "SYSADM.EMP"), 0x7F);
  EXPECT_EQ(SqleIsTableReadOnly(c, "SALES.REGIONS"), 1);
  EXPECT_EQ(SqleIsTableReadOnly(c, "NOBODY.NOTHING"), 0);
  EXPECT_EQ(SqleGetTableUpdateKey(c, "SYSADM.EMP"), nullptr);
}

// Only EMP catalogued: SYSADM.EMP finds it through "EMP" while that name has no atom of its
// own; once it has one, no entry has that atom.
TEST(CatalogLookups, ATableWithoutCreatorIsFoundOnlyForAnUnknownName) {
  HandCatalog bare({{"EMP", 0x7F, 0, {{"EMP.EMPNO", 0, 1, 0xFF, 0}}}});
  EXPECT_EQ(SqleFindCatalogTable(bare.catalog, "SYSADM.EMP"), 0);
  ATOM named = AddAtom("SYSADM.EMP");
  EXPECT_EQ(SqleFindCatalogTable(bare.catalog, "SYSADM.EMP"), -1);
  DeleteAtom(named);
}

TEST(CatalogLookups, ColumnsQualifiedWithTheirOwnTable) {
  HandCatalog hand(kTables);
  FormCatalog* c = hand.catalog;
  SqleCatalogTable* emp = SqleGetCatalogTable(c, "SYSADM.EMP");
  ASSERT_NE(emp, nullptr);
  EXPECT_EQ(SqleFindCatalogColumn(emp, "SALARY"), 2);      // EMP.SALARY
  EXPECT_EQ(SqleFindCatalogColumn(emp, "EMP.EMPNO"), 1);
  EXPECT_EQ(SqleFindCatalogColumn(emp, "NAME"), -1);       // REGIONS.NAME is not EMP's
  EXPECT_EQ(SqleFindCatalogColumn(SqleGetCatalogTable(c, "SALES.REGIONS"), "NAME"), 0);
  EXPECT_EQ(SqleFindCatalogColumn(nullptr, "NAME"), -1);

  struct Case {
    const char *table, *column;
    WORD what;
    LONG answer;
  } cases[] = {
      {"SYSADM.EMP", "EMPNO", SQLE_COLINFO_FLAGS, 0x16}, {"SYSADM.EMP", "SALARY", SQLE_COLINFO_TYPE, 7},
      {"SYSADM.EMP", "SALARY", SQLE_COLINFO_DECIMALS, 2}, {"SYSADM.EMP", "ROWID", SQLE_COLINFO_ROWID, 1},
      {"SYSADM.EMP", "SALARY", 6, 0},                      {"SYSADM.EMP", "NOSUCH", SQLE_COLINFO_TYPE, 0},
      {"NOBODY.NOTHING", "SALARY", SQLE_COLINFO_TYPE, 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(SqleGetColumnInfo(c, k.table, k.column, k.what), k.answer) << k.table << " " << k.column << " " << k.what;

  char name[FOM_COLUMNREFSIZE] = "";
  ASSERT_TRUE(SqleGetRowIdColumn(c, "SYSADM.EMP", name));
  EXPECT_STREQ(name, "ROWID");
  EXPECT_FALSE(SqleGetRowIdColumn(c, "SALES.REGIONS", name));
}

TEST(CatalogLookups, ColumnListsShowNamesAsTheAccessByteSays) {
  HandCatalog hand(kTables);
  for (bool combo : {false, true}) {
    HWND list = CreateWindow(combo ? "COMBOBOX" : "LISTBOX", "", WS_POPUP | (combo ? CBS_DROPDOWNLIST : 0), 0, 0,
                             100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    WORD kind = combo ? 1 : 0;
    SendMessage(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old"));
    // Access bits: bare names, the row identifier never listed, "Kein" on top.
    EXPECT_TRUE(SqleFillColumnList(hand.catalog, "SYSADM.EMP", list, TRUE, TRUE, kind));
    EXPECT_EQ(Items(list, combo), (std::vector<std::string>{"Kein", "EMPNO", "SALARY"})) << combo;
    // Access 0: the names as described; without clearing, appended and no "Kein".
    EXPECT_TRUE(SqleFillColumnList(hand.catalog, "SALES.REGIONS", list, FALSE, TRUE, kind));
    EXPECT_EQ(Items(list, combo), (std::vector<std::string>{"Kein", "EMPNO", "SALARY", "REGIONS.NAME"})) << combo;
    // Not catalogued: emptied all the same, and FALSE.
    EXPECT_FALSE(SqleFillColumnList(hand.catalog, "NOBODY.NOTHING", list, TRUE, FALSE, kind));
    EXPECT_TRUE(Items(list, combo).empty());
    EXPECT_FALSE(SqleFillColumnList(nullptr, "SYSADM.EMP", list, TRUE, FALSE, kind));
    DestroyWindow(list);
  }
}

TEST(CatalogLookups, FreeingReleasesEveryAtom) {
  {
    HandCatalog hand({{"FREED.TABLE", 0, 0, {{"TABLE.FREEDCOLUMN", 0, 1, 0xFF, 0}}}});
    EXPECT_NE(FindAtom("FREED.TABLE"), 0);
  }
  EXPECT_EQ(FindAtom("FREED.TABLE"), 0);
  EXPECT_EQ(FindAtom("TABLE.FREEDCOLUMN"), 0);
  EXPECT_EQ(SqleFreeCatalog(nullptr), nullptr);
}

}  // namespace
