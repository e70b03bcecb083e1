// Opening an SQLite file changes nothing in it: its journal mode stays, and a file or
// folder the user may not write is opened read-only (and says so when written to).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/db/databases.h"
#include "platform/appkrn/db/engine.h"
#include "tests/support/db_fixture.h"
#include "tests/support/plain_user.h"
#include "platform/win/win_kernel.h"

namespace {

namespace fs = std::filesystem;
using appkrn::db::DbError;

// The file's journal mode as another program sees it.
std::string JournalMode(const std::string& file) {
  sqlite3* db = nullptr;
  std::string mode;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return mode;
}

void MakeFile(const std::string& file, const char* mode) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string sql = std::string("PRAGMA journal_mode=") + mode + "; CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (7);";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Reads T, then tries to change it: "ro" when refused as a read-only database, "rw" when
// the change went through, anything else as the failure it was.
std::string ReadThenWrite(const std::string& file) {
  DbError err;
  auto c = appkrn::db::OpenSqlite(file, false, err);
  if (!c) return "open: " + err.message;
  auto st = c->Prepare("SELECT A FROM T", err);
  if (!st || !st->Execute(err) || st->Step(err) != 1 || st->Text(0) != "7") return "read: " + err.message;
  st.reset();
  if (c->Exec("UPDATE T SET A = 7", err)) return c->ReadOnly() ? "written while read-only" : "rw";
  bool says = err.message.find("read-only") != std::string::npos && err.message.find(file) != std::string::npos;
  return c->ReadOnly() && says ? "ro" : "write: " + err.message;
}

class SqliteOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = orvek_test::TestTmp() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (fs::exists(dir_)) fs::permissions(dir_, fs::perms::all);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::all);
    for (fs::path p = dir_; p != p.root_path(); p = p.parent_path())
      fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    setenv("ORVEK_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
  }
  void TearDown() override { fs::permissions(dir_, fs::perms::all); }
  std::string dir_;
};

TEST_F(SqliteOpen, KeepsTheJournalModeAndOpensReadOnlyWhereItMustBe) {
  struct Case {
    const char* name;
    const char* journal;
    fs::perms file, folder;
    const char* expected;
  } cases[] = {
      {"rollback journal", "delete", fs::perms(0666), fs::perms(0777), "rw"},
      {"WAL", "wal", fs::perms(0666), fs::perms(0777), "rw"},
      {"read-only file", "delete", fs::perms(0444), fs::perms(0777), "ro"},
      {"read-only folder", "delete", fs::perms(0666), fs::perms(0555), "ro"},
      {"WAL in a read-only folder", "wal", fs::perms(0666), fs::perms(0555), "ro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = dir_ + "/" + c.journal + std::to_string(static_cast<int>(c.file)) +
                         std::to_string(static_cast<int>(c.folder));
    std::string file = folder + "/db.sqlite";
    fs::create_directories(folder);
    MakeFile(file, c.journal);
    fs::permissions(file, c.file);
    fs::permissions(folder, c.folder);
    // A user who may read the file opens it: the superuser for the mode bits, and a plain
    // user for what the system itself refuses.
    EXPECT_EQ(ReadThenWrite(file), c.expected);
    EXPECT_TRUE(orvek_test::AsPlainUser([&] { return ReadThenWrite(file) == c.expected; }));
    EXPECT_EQ(JournalMode(file), c.journal);
    fs::permissions(folder, fs::perms::all);
    EXPECT_FALSE(fs::exists(file + "-wal") && std::string(c.journal) == "delete");
  }
}

TEST_F(SqliteOpen, WalAndTheBusyTimeoutAreSettings) {
  std::string file = dir_ + "/db.sqlite";
  MakeFile(file, "delete");
  ASSERT_TRUE(DBSADDDATABASE(nullptr, "SETDB", "SETDB", ("sqlite:" + file).c_str()));
  DBCURSOR c = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &c, "SETDB", "SYSADM", ""));
  DBSDISCONNECT(c);
  EXPECT_EQ(JournalMode(file), "delete");
  EXPECT_EQ(appkrn::db::SqliteSettings().busyTimeoutMs, 5000);
  std::string ini = dir_ + "/cfg/ORVEK.INI";
  ASSERT_TRUE(WritePrivateProfileString("SQLite", "JournalMode", "wal", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("SQLite", "BusyTimeout", "1500", ini.c_str()));
  EXPECT_EQ(appkrn::db::SqliteSettings().busyTimeoutMs, 1500);
  ASSERT_TRUE(DBCNCONNECT(nullptr, &c, "SETDB", "SYSADM", ""));
  DBSDISCONNECT(c);
  EXPECT_EQ(JournalMode(file), "wal");
}

// Another user's write transaction is waited for, up to the busy timeout, then reported as
// a lock.
TEST_F(SqliteOpen, WaitsForAnotherUsersLockThenReportsIt) {
  std::string file = dir_ + "/db.sqlite";
  MakeFile(file, "delete");
  DbError err;
  auto holder = appkrn::db::OpenSqlite(file, false, err);
  ASSERT_TRUE(holder && holder->Exec("BEGIN EXCLUSIVE", err)) << err.message;
  auto waiter = appkrn::db::OpenSqlite(file, false, err, {false, 300});
  ASSERT_TRUE(waiter == nullptr || !waiter->Exec("UPDATE T SET A = 8", err));
  EXPECT_EQ(err.code, appkrn::db::kErrLocked);
  holder->Exec("COMMIT", err);
}

}  // namespace
