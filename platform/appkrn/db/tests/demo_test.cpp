// The shipped DEMO database: registered without any configuration, owned by SYSADM,
// with a second creator's table and the schema the documents are shown with.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/appkrn/appkrn_db.h"
#include "platform/numlib/numlib.h"
#include "tests/support/db_fixture.h"

using namespace orvek_test;

namespace {

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string cfg = TestTmp() + "/demo-config";
    std::filesystem::remove_all(cfg);
    setenv("ORVEK_CONFIG_HOME", cfg.c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    unsetenv("ORVEK_SAMPLES_DIR");
    DBSERRORTOGGLE(0);
    char user[65], password[65];
    ASSERT_TRUE(DBCNISDATABASEINSTALLED("DEMO"));
    ASSERT_TRUE(DBCNGETUSERANDPASSWORD("demo", user, password));
    EXPECT_STREQ(user, "SYSADM");
    ASSERT_TRUE(DBCNCONNECT(nullptr, &c_, "DEMO", user, password));
  }
  void TearDown() override { DBSDISCONNECT(c_); }
  long Count(const std::string& sql) {
    int32_t n = -1;
    EXPECT_TRUE(DBSCOMPILEEXECUTE(nullptr, c_, sql.c_str())) << sql;
    DBSSETSELECT(nullptr, c_, 1, DBBIND_INT32, &n, 4);
    EXPECT_EQ(DBSFETCH(nullptr, c_), 0) << sql;
    return n;
  }
  DBCURSOR c_ = 0;
};

TEST_F(Demo, HasTheSampleBusiness) {
  WORD type = 0, local = 0;
  ASSERT_TRUE(DBSGETINFO(nullptr, c_, DBINFO_SERVERTYPE, &type, 0, 0));
  ASSERT_TRUE(DBSGETINFO(nullptr, c_, DBINFO_LOCALDATABASE, &local, 0, 0));
  EXPECT_EQ(type, DBSRV_SQLITE);
  EXPECT_EQ(local, 1);
  EXPECT_TRUE(DBCNHASDBAAUTHORITY(c_));
  EXPECT_TRUE(DBCNISLOCALDATABASE("DEMO"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SYSADM.CUSTOMERS"), 400);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ORDERS"), 2000);
  EXPECT_GT(Count("SELECT COUNT(*) FROM ORDERLINES"), 4000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ORDERTOTALS"), 2000);
  EXPECT_GT(Count("SELECT COUNT(*) FROM CUSTOMERS WHERE NOTES IS NULL"), 0);
  EXPECT_GT(Count("SELECT COUNT(*) FROM CUSTOMERS WHERE LENGTH(NOTES) > 4000"), 0);
  // The second creator's table, creator-qualified, joined with the owner's.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SALES.REGIONS"), 4);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SYSADM.CUSTOMERS, SALES.REGIONS WHERE CUSTOMERS.COUNTRY = "
                  "REGIONS.REGION AND SALES.REGIONS.TARGET IS NULL"),
            100);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SYSADM.SYSTABLES WHERE CREATOR = 'SALES'"), 1);
  int editable = -1;
  EXPECT_TRUE(DBTLISTABLE(nullptr, c_, "SYSADM", "SALES.REGIONS", &editable));
  EXPECT_EQ(editable, 1);
  EXPECT_TRUE(DBTLISTABLE(nullptr, c_, "SYSADM", "ORDERTOTALS", &editable));
  EXPECT_EQ(editable, 0);
  // Keys: a primary key, a two-column key, and the table without any.
  char keys[67 * 4];
  int mode = 0;
  EXPECT_EQ(DBTLGETUPDATEKEY(nullptr, c_, "SYSADM", "ORDERLINES", keys, 4, &mode), 2);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(DBTLGETUPDATEKEY(nullptr, c_, "SYSADM", "VISITS", keys, 4, &mode), 0);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SYSADM.SYSINDEXES WHERE TBNAME = 'CUSTOMERS' AND UNIQUERULE = 'U' AND "
                  "NAME = 'CUSTOMERS_COMPANY'"),
            1);
}

}  // namespace

// The files ship in the rollback journal, and connecting leaves them there, so that any
// user who may read them can open them (a WAL file needs a writable folder to be read).
TEST_F(Demo, ShipsInTheRollbackJournalAndConnectingKeepsIt) {
  const char* build = getenv("ORVEK_BUILD_DIR");
  ASSERT_TRUE(build);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM EMPLOYEES") > 0, true);
  for (const char* name : {"demo.sqlite", "demo_sales.sqlite"}) {
    SCOPED_TRACE(name);
    FILE* f = fopen((std::string(build) + "/samples/" + name).c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char header[20] = {};
    EXPECT_EQ(fread(header, 1, sizeof header, f), sizeof header);
    fclose(f);
    // The write and read format versions: 1 in the rollback journal, 2 in WAL.
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
  }
}
