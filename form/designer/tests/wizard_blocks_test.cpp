// The wizard's plan blocks from its slots on DEMO: the table list and levels byte for
// byte, the link list from the server's join keys whichever table holds the foreign key,
// the pairing by name and type when there is no key, a table that cannot be described,
// no update keys on a connection with row identifiers and a section per table on
// PostgreSQL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/designer/wizard.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_db.h"
#include "tests/support/pg_server.h"

namespace {

std::string Bytes(HGLOBAL block, size_t n) {
  std::string out(static_cast<const char*>(GlobalLock(block)), n);
  GlobalUnlock(block);
  return out;
}

struct WizardBlocks : ::testing::Test {
  static void SetUpTestSuite() {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
  }
  void SetUp() override {
    ASSERT_TRUE(DBCNCONNECT(nullptr, &doc.cursor, "DEMO", "SYSADM", ""));
    SqleConnectionInfo login{};
    lstrcpy(login.database, "DEMO");
    lstrcpy(login.user, "SYSADM");
    lstrcpy(doc.user, "SYSADM");
    doc.connection = SqleAddConnection(&login);
    ASSERT_NE(doc.connection, 0);
    state.document = &doc;
  }
  void TearDown() override {
    for (HGLOBAL b : blocks)
      if (b && b != reinterpret_cast<HGLOBAL>(-1)) GlobalFree(b);
    SqleRemoveConnection(doc.connection);
    DBSDISCONNECT(doc.cursor);
  }
  // Slots 1.. from (level, table) pairs; the template's table count follows them.
  void Slots(std::vector<std::pair<WORD, std::string>> tables) {
    for (auto& [level, name] : tables) {
      std::string s(2, '\0');
      std::memcpy(s.data(), &level, 2);
      s += name + std::string(2, '\0');
      slotText.push_back(s);
    }
    for (size_t i = 0; i < slotText.size(); ++i) state.slots[i + 1] = slotText[i].data();
    state.templateIndex = static_cast<WORD>(tables.size());
  }
  HGLOBAL Keep(HGLOBAL b) {
    blocks.push_back(b);
    return b;
  }
  const FormLinkEntry& Entry(HGLOBAL links, int i) {
    return FormLinkEntries(static_cast<FormLinkListHead*>(GlobalLock(links)))[i];
  }
  FormDocument doc{};
  WizardState state{};
  std::vector<std::string> slotText;
  std::vector<HGLOBAL> blocks;
};

TEST_F(WizardBlocks, ALoneMasterGivesItsNameAndItsLevelAndNoLinks) {
  Slots({{1, "DEPARTMENTS"}});
  HGLOBAL tables = Keep(FetWizardTableList(nullptr, &state));
  ASSERT_TRUE(tables);
  EXPECT_EQ(GlobalSize(tables), 320u);
  EXPECT_EQ(Bytes(tables, 14), std::string("DEPARTMENTS\0\0\0", 14));
  HGLOBAL levels = Keep(FetWizardTableLevels(nullptr, &state));
  EXPECT_EQ(Bytes(levels, 6), std::string("\1\0\2\0\0\0", 6));
  EXPECT_EQ(FetWizardLinkList(nullptr, &state), nullptr);
}

TEST_F(WizardBlocks, TablesAndLevelsInSlotOrder) {
  Slots({{1, "DEPARTMENTS"}, {0, "EMPLOYEES"}, {1, "ORDERS"}});
  HGLOBAL tables = Keep(FetWizardTableList(nullptr, &state));
  EXPECT_EQ(Bytes(tables, 30), std::string("DEPARTMENTS\0EMPLOYEES\0ORDERS\0\0", 30));
  HGLOBAL levels = Keep(FetWizardTableLevels(nullptr, &state));
  EXPECT_EQ(Bytes(levels, 10), std::string("\1\0\0\0\1\0\2\0\0\0", 10));
}

// The server puts the table holding the foreign key on the left; the entry's master is
// the slot's master either way.
TEST_F(WizardBlocks, JoinKeysAreReadByTheirTableNamesBothWays) {
  DbJoinTable names[2] = {{0, "DEPARTMENTS"}, {0, "EMPLOYEES"}};
  DbJoinKey keys[4] = {};
  ASSERT_GE(DBTLGETJOINKEY(nullptr, doc.cursor, "SYSADM", names, 2, keys, 4), 1);
  ASSERT_STREQ(keys[0].leftTable, "EMPLOYEES");  // the foreign key's side, which is the dependent here
  struct Case {
    const char *master, *dependent;
  } cases[] = {{"DEPARTMENTS", "EMPLOYEES"}, {"EMPLOYEES", "DEPARTMENTS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.master);
    slotText.clear();
    Slots({{1, c.master}, {1, c.dependent}});
    HGLOBAL links = Keep(FetWizardLinkList(nullptr, &state));
    ASSERT_TRUE(links && links != reinterpret_cast<HGLOBAL>(-1));
    EXPECT_EQ(static_cast<FormLinkListHead*>(GlobalLock(links))->count, 1);
    const FormLinkEntry& e = Entry(links, 0);
    EXPECT_EQ(e.lastOfTable, 1);
    EXPECT_STREQ(e.masterTable, c.master);
    EXPECT_STREQ(e.dependentTable, c.dependent);
    EXPECT_STREQ(e.masterColumn, "DEPTNO");
    EXPECT_STREQ(e.dependentColumn, "DEPTNO");
    EXPECT_STREQ(e.comparison, "=");
    GlobalUnlock(links);
  }
}

// Without a foreign key between them, every dependent still gets one pair, by type here.
TEST_F(WizardBlocks, DependentsWithoutJoinKeyArePairedByNameAndType) {
  Slots({{1, "DEPARTMENTS"}, {1, "EMPLOYEES"}, {1, "PRODUCTS"}});
  HGLOBAL links = Keep(FetWizardLinkList(nullptr, &state));
  ASSERT_TRUE(links && links != reinterpret_cast<HGLOBAL>(-1));
  EXPECT_EQ(static_cast<FormLinkListHead*>(GlobalLock(links))->count, 2);
  const FormLinkEntry& products = Entry(links, 1);
  EXPECT_EQ(products.lastOfTable, 1);
  EXPECT_STREQ(products.dependentTable, "PRODUCTS");
  EXPECT_STREQ(products.masterColumn, "DEPTNO");  // integer types pair with each other
  EXPECT_STREQ(products.dependentColumn, "PRODNO");
  GlobalUnlock(links);
}

TEST_F(WizardBlocks, ATableThatCannotBeDescribedFailsTheLinkList) {
  Slots({{1, "DEPARTMENTS"}, {1, "NOSUCHTABLE"}});
  DBSERRORTOGGLE(0);  // the server's error box
  EXPECT_EQ(FetWizardLinkList(nullptr, &state), reinterpret_cast<HGLOBAL>(-1));
  DBSERRORTOGGLE(1);
}

TEST_F(WizardBlocks, RowIdentifiersNeedNoUpdateKeys) {
  Slots({{1, "DEPARTMENTS"}});
  HGLOBAL keys = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(FetWizardUpdateKeys(nullptr, &state, &keys), 0u);
  EXPECT_EQ(keys, nullptr);
}

// Pairing two described column lists: the first dependent column with a master column of
// its name and a compatible type, else of a compatible type, else the first columns.
TEST_F(WizardBlocks, PairColumnsByNameAndType) {
  struct Case {
    const char *master, *dependent, *masterColumn, *dependentColumn;
  } cases[] = {
      {"SELECT NAME, DEPTNO FROM DEPARTMENTS", "SELECT EMPNO, DEPTNO FROM EMPLOYEES", "DEPTNO", "DEPTNO"},
      {"SELECT NAME, DEPTNO FROM DEPARTMENTS", "SELECT HIRED, EMPNO FROM EMPLOYEES", "DEPTNO", "EMPNO"},
      {"SELECT SALARY FROM EMPLOYEES", "SELECT DEPTNO FROM DEPARTMENTS", "SALARY", "DEPTNO"},
      // A name alone is not enough: the types must go together.
      {"SELECT NAME AS EMPNO, DEPTNO FROM DEPARTMENTS", "SELECT EMPNO FROM EMPLOYEES", "DEPTNO", "EMPNO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dependent);
    HTBLCOLARRAY m = DBTLSELECTDESCRIBE(nullptr, doc.cursor, c.master, 0);
    HTBLCOLARRAY d = DBTLSELECTDESCRIBE(nullptr, doc.cursor, c.dependent, 0);
    ASSERT_TRUE(m && d);
    FormLinkEntry e{};
    FetWizardPairColumns(&e, "M", "D", m, d);
    EXPECT_STREQ(e.masterTable, "M");
    EXPECT_STREQ(e.dependentTable, "D");
    EXPECT_STREQ(e.masterColumn, c.masterColumn);
    EXPECT_STREQ(e.dependentColumn, c.dependentColumn);
    EXPECT_STREQ(e.comparison, "=");
    DBTLDUMPCOLUMNARRAY(m);
    DBTLDUMPCOLUMNARRAY(d);
  }
}

// A server without row identifiers: one key section per table in slot order, a table
// without a key giving the two bytes 0, 0, and one NUL closing the block.
TEST(WizardUpdateKeys, OneSectionPerTableOnAServerWithoutRowIdentifiers) {
  std::string tmp = std::string(getenv("ORVEK_TEST_TMP")) + "/keys";
  std::filesystem::create_directories(tmp + "/config");
  setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS wizard_keys; CREATE DATABASE wizard_keys;"));
  ASSERT_TRUE(server.Psql("CREATE TABLE departments (deptno SMALLINT PRIMARY KEY, name VARCHAR(30));"
                          "CREATE TABLE visits (custno INTEGER, remark VARCHAR(60));",
                          "wizard_keys"));
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nKEYS=postgres:" << server.ConnInfo("wizard_keys") << "\n";
  FormDocument doc{};
  SqleConnectionInfo login{};
  lstrcpy(login.database, "KEYS");
  lstrcpy(login.user, "postgres");
  lstrcpy(doc.user, "postgres");
  doc.connection = SqleAddConnection(&login);
  ASSERT_NE(doc.connection, 0);
  ASSERT_NE(SqleGetConnectionInfo(doc.connection, 0), 0);  // no row identifiers
  ASSERT_TRUE(DBCNCONNECT(nullptr, &doc.cursor, "KEYS", "postgres", ""));
  std::string slots[2] = {std::string("\1\0departments\0\0", 16), std::string("\1\0visits\0\0", 11)};
  WizardState state{};
  state.document = &doc;
  state.slots[1] = slots[0].data();
  state.slots[2] = slots[1].data();
  state.templateIndex = 2;
  HGLOBAL keys = nullptr;
  DWORD answer = FetWizardUpdateKeys(nullptr, &state, &keys);
  ASSERT_TRUE(keys);
  EXPECT_EQ(HIWORD(answer), 0);  // a table without a key: the form is read-only
  EXPECT_EQ(Bytes(keys, 24), std::string("\1\0departments\0deptno\0\0\0\0", 24));
  GlobalFree(keys);
  DBSDISCONNECT(doc.cursor);
  SqleRemoveConnection(doc.connection);
}

}  // namespace
