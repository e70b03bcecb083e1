// Registered databases and stored logins: the INI file holds definitions and users,
// the password goes to a file only the user can read (no keyring in tests).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/db/databases.h"
#include "platform/win/win_kernel.h"
#include "tests/support/db_fixture.h"

using namespace orvek_test;

namespace {

std::string Slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Databases, RegistersDatabasesAndKeepsPasswordsOutOfTheIniFile) {
  std::string cfg = TestTmp() + "/dbcfg";
  std::filesystem::remove_all(cfg);
  setenv("ORVEK_CONFIG_HOME", cfg.c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  DBSERRORTOGGLE(0);
  EngineTarget t = MakeFixture(appkrn::db::kServerSqlite, "registered");
  EXPECT_FALSE(DBCNISDATABASEINSTALLED("SHOP"));
  ASSERT_TRUE(DBSADDDATABASE(nullptr, "SHOP", "SHOP", ("sqlite:" + t.where).c_str()));
  EXPECT_TRUE(DBCNISDATABASEINSTALLED("shop"));
  EXPECT_TRUE(DBCNISLOCALDATABASE("SHOP"));
  // Definitions that are not one, or names that would break the file, are refused.
  EXPECT_FALSE(DBSADDDATABASE(nullptr, "BAD", "BAD", "oracle:x"));
  EXPECT_FALSE(DBSADDDATABASE(nullptr, "A=B", "A=B", "sqlite:/tmp/x"));
  EXPECT_FALSE(DBSADDDATABASE(nullptr, "NOSUCHDB", "SYSADM", "secret"));  // a login for an unknown database
  // A login: the user in the INI file, the password in a private file.
  ASSERT_TRUE(DBSADDDATABASE(nullptr, "SHOP", "SYSADM", "s3cret pass"));
  char user[65], password[65];
  ASSERT_TRUE(DBCNGETUSERANDPASSWORD("SHOP", user, password));
  EXPECT_STREQ(user, "SYSADM");
  EXPECT_STREQ(password, "s3cret pass");
  std::string ini = Slurp(cfg + "/ORVEK.INI");
  EXPECT_NE(ini.find("SHOP=sqlite:"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("s3cret"), std::string::npos) << ini;
  struct stat st;
  ASSERT_EQ(stat((cfg + "/logins").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A password file others can read is not used.
  chmod((cfg + "/logins").c_str(), 0644);
  ASSERT_TRUE(DBCNGETUSERANDPASSWORD("SHOP", user, password));
  EXPECT_STREQ(password, "");
  // The owner connects; another user of an SQLite file is refused, not ignored.
  DBCURSOR c = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &c, "SHOP", "SYSADM", ""));
  EXPECT_EQ(DBCNSERVERTYPEFROMCURSOR(c), DBSRV_SQLITE);
  DBSDISCONNECT(c);
  EXPECT_FALSE(DBCNCONNECT(nullptr, &c, "SHOP", "MALLORY", ""));
  EXPECT_FALSE(DBCNCONNECT(nullptr, &c, "NOSUCHDB", "SYSADM", ""));
  char db[65] = "SHOP", u[65] = "", p[65] = "";
  EXPECT_EQ(DBCNINSTALLDATABASE(nullptr, db, u, p, 0), 1);
  EXPECT_STREQ(u, "SYSADM");
}

TEST(Databases, PostgresLoginsPassAsParameters) {
  PgServer& pg = PgServer::Shared();
  ASSERT_TRUE(pg.ok()) << pg.error();
  ASSERT_TRUE(pg.Psql("DROP ROLE IF EXISTS clerk; CREATE ROLE clerk LOGIN;"));
  std::string cfg = TestTmp() + "/dbcfg-pg";
  std::filesystem::remove_all(cfg);
  setenv("ORVEK_CONFIG_HOME", cfg.c_str(), 1);
  DBSERRORTOGGLE(0);
  // The connection string names no user: the login supplies it.
  std::string conninfo = "host=" + pg.socket_dir() + " port=5432 dbname=postgres";
  ASSERT_TRUE(DBSADDDATABASE(nullptr, "SERVER", "SERVER", ("postgres:" + conninfo).c_str()));
  EXPECT_FALSE(DBCNISLOCALDATABASE("SERVER"));
  DBCURSOR c = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &c, "SERVER", "clerk", "x' password='y"));
  EXPECT_EQ(DBCNSERVERTYPEFROMCURSOR(c), DBSRV_POSTGRES);
  EXPECT_FALSE(DBCNHASDBAAUTHORITY(c));
  DBSDISCONNECT(c);
  EXPECT_FALSE(DBCNCONNECT(nullptr, &c, "SERVER", "nobody", ""));
}

}  // namespace

namespace {

// Other creators' files are attached from beside the database only, and never created.
TEST(Databases, AttachesOnlyExistingFilesBesideTheDatabase) {
  std::string dir = TestTmp() + "/attach";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("ORVEK_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
  DBSERRORTOGGLE(0);
  appkrn::db::DbError err;
  {
    auto other = appkrn::db::OpenSqlite(dir + "/other.sqlite", true, err);
    ASSERT_TRUE(other && other->Exec("CREATE TABLE PARTS (P INTEGER)", err));
    auto main = appkrn::db::OpenSqlite(dir + "/main.sqlite", true, err);
    ASSERT_TRUE(main && main->Exec("CREATE TABLE ORVEK_SCHEMAS (CREATOR VARCHAR(18), FILENAME VARCHAR(254))", err));
    ASSERT_TRUE(main->Exec("INSERT INTO ORVEK_SCHEMAS VALUES ('OTHER', 'other.sqlite'), ('UP', '../up.sqlite'), "
                           "('ABS', '" + dir + "/abs.sqlite'), ('GONE', 'missing.sqlite'), ('x\"; DROP', 'other.sqlite')",
                           err));
  }
  ASSERT_TRUE(DBSADDDATABASE(nullptr, "ATT", "ATT", ("sqlite:" + dir + "/main.sqlite").c_str()));
  DBCURSOR c = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &c, "ATT", "SYSADM", ""));
  EXPECT_TRUE(DBTLTABLEEXISTS(nullptr, c, "OTHER.PARTS"));
  DBSDISCONNECT(c);
  EXPECT_FALSE(std::filesystem::exists(TestTmp() + "/up.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/abs.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.sqlite"));
}

}  // namespace

namespace {

// A relative file is found beside the INI file that names it, not in the current folder;
// a definition longer than any buffer is used whole (its error names the whole path).
TEST(Databases, RelativeAndLongDefinitionsAreTakenAsWritten) {
  std::string cfg = TestTmp() + "/relcfg", elsewhere = TestTmp() + "/elsewhere";
  std::filesystem::remove_all(cfg);
  std::filesystem::remove_all(elsewhere);
  std::filesystem::create_directories(elsewhere);
  setenv("ORVEK_CONFIG_HOME", cfg.c_str(), 1);
  DBSERRORTOGGLE(0);
  std::string ini = appkrn::db::ConfigFolder() + "/ORVEK.INI";
  {
    appkrn::db::DbError err;
    auto c = appkrn::db::OpenSqlite(cfg + "/rel.sqlite", true, err);
    ASSERT_TRUE(c && c->Exec("CREATE TABLE HERE (A INTEGER)", err));
  }
  ASSERT_TRUE(WritePrivateProfileString("Databases", "REL", "sqlite:rel.sqlite", ini.c_str()));
  std::string longPath = cfg + "/" + std::string(1500, 'd') + "/x.sqlite";
  ASSERT_TRUE(WritePrivateProfileString("Databases", "LONG", ("sqlite:" + longPath).c_str(), ini.c_str()));
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere);
  DBCURSOR c = 0;
  EXPECT_TRUE(DBCNCONNECT(nullptr, &c, "REL", "SYSADM", ""));
  EXPECT_TRUE(c && DBTLTABLEEXISTS(nullptr, c, "HERE"));
  if (c) DBSDISCONNECT(c);
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/rel.sqlite"));
  EXPECT_EQ(appkrn::db::ResolveDatabase("LONG").where, longPath);
  std::filesystem::current_path(before);
}

}  // namespace
