// Logins to a server that asks for a password, through the program: a server restarted
// with the user's password changed refuses the kept one, and the next statement asks for
// the login instead of failing with no way out; the password never reaches a log or a
// settings file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

constexpr const char* kOld = "Alt-Kennw0rt";
constexpr const char* kNew = "Neu-Kennw0rt7";

class PasswordServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(orvek_test::Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    auto& pg = orvek_test::PgServer::Shared();
    ASSERT_TRUE(pg.ok()) << pg.error();
    tmp_ = orvek_test::Env("ORVEK_TEST_TMP") + "/p" + std::to_string(::getpid() % 100000);
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_ + "/config");
    std::string db = "lgn_" + std::to_string(::getpid() % 100000);
    ASSERT_TRUE(pg.Psql("DROP DATABASE IF EXISTS " + db + "; CREATE DATABASE " + db + ";"
                        "DO $$ BEGIN CREATE ROLE pwuser LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
                        "DO $$ BEGIN CREATE ROLE boss LOGIN SUPERUSER; EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
                        "ALTER ROLE pwuser PASSWORD '" + std::string(kOld) + "';"));
    ASSERT_TRUE(pg.Psql("CREATE TABLE T (A INTEGER PRIMARY KEY, B VARCHAR(20)); INSERT INTO T VALUES (1, 'Eins'), "
                        "(2, 'Zwei'); GRANT ALL ON T TO pwuser;",
                        db));
    ASSERT_TRUE(pg.RequirePasswordOf("pwuser")) << "the server did not come back";
    // No login is stored for the database.
    std::ofstream(tmp_ + "/config/ORVEK.INI")
        << "[Databases]\nPGPW=postgres:host=" << pg.socket_dir() << " port=5432 dbname=" << db << "\n";
  }
  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunKernelScript(tmp_, name, script, log, "", 120);
  }
  std::string Read(const std::string& name) { return orvek_test::ReadFile(tmp_ + "/" + name); }
  // Another user's window changes the password and ends pwuser's sessions, as a restart
  // of the server with a new password does.
  static std::string ChangePasswordAndEndSessions() {
    return "new SQL PGPW boss\n"
           "type \"ALTER ROLE pwuser PASSWORD '" + std::string(kNew) + "';\"\nkey Enter\ntype \"COMMIT;\"\nkey Enter\n"
           "type \"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'pwuser';\"\n" + kRun;
  }
  static constexpr const char* kRun = "menu \"SQL/Alle SQL-Anweisungen ausf\xC3\xBChren\"\n";
  std::string tmp_;
};

// A SQL window reads its rows; another user's window changes the password and ends the
// first one's sessions, as a restart of the server with a new password does. The next
// statement asks for the login, database and user offered: Cancel leaves the window open
// with the error, the statement after asks again, and the new password brings the rows back.
TEST_F(PasswordServer, ARefusedKeptPasswordIsAskedForAgainOnTheNextStatement) {
  const std::string run = kRun;
  std::string log;
  int rc = Run("changed.txt",
               "new SQL PGPW pwuser " + std::string(kOld) + "\n"
               "type \"SELECT B FROM T ORDER BY A;\"\n" + run +
               "write-rows before.rows\n" + ChangePasswordAndEndSessions() +
               "key Ctrl+F6\n"
               "answer dialog LOGIN\n  expect 100 PGPW\n  expect 101 pwuser\n  press cancel\nend\n"
               "answer messagebox \"nicht wiederhergestellt\" ok\n" + run +
               "answer dialog LOGIN\n  expect 100 PGPW\n  expect 101 pwuser\n  set 102 " + kNew + "\n  press ok\nend\n"
               "answer messagebox wiederhergestellt ok\n" + run +
               "write-rows after.rows\n"
               "assert-messagebox \"Die Verbindung zur Datenbank PGPW war unterbrochen und wurde wiederhergestellt.\"\n"
               "assert-documents 2\n",
               &log);
  ASSERT_EQ(rc, 0) << log;
  EXPECT_NE(Read("before.rows").find("Zwei"), std::string::npos) << Read("before.rows");
  EXPECT_EQ(Read("after.rows"), Read("before.rows"));
  for (const char* secret : {kOld, kNew}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "a password in the program's output";
    EXPECT_EQ(Read("config/ORVEK.INI").find(secret), std::string::npos) << "a password in the settings";
  }
}

// Two windows of one login, one with a result of no table (so without keys to read its
// rows again by), read only its first rows. After the server came back with a new
// password, the other window's statement asks for the login and connects again; the
// first window's next rows come from its query run again, and the status line says so.
TEST_F(PasswordServer, EveryWindowsResultSetComesBackAfterTheReconnect) {
  std::string log;
  int rc = Run("both.txt",
               "new SQL PGPW pwuser " + std::string(kOld) + "\n"
               "type \"SELECT g AS N, 'Zeile ' || g AS T FROM generate_series(1, 400) g ORDER BY 1;\"\n" + kRun +
               "new SQL PGPW pwuser " + kOld + "\n"
               "type \"SELECT B FROM T ORDER BY A;\"\n" + kRun + ChangePasswordAndEndSessions() +
               "key Ctrl+F6\n"
               "assert-text active \"SQL - PGPW:SQL2\"\n"
               "answer dialog LOGIN\n  set 102 " + kNew + "\n  press ok\nend\n"
               "answer messagebox wiederhergestellt ok\n" + kRun +
               "write-rows t.rows\n"
               "write-rows series.rows \"SQL - PGPW:SQL1\"\n"
               "assert-status \"Die Verbindung zur Datenbank war unterbrochen: die Ergebnismenge wurde neu gelesen.\"\n",
               &log);
  ASSERT_EQ(rc, 0) << log;
  EXPECT_NE(Read("t.rows").find("Zwei"), std::string::npos) << Read("t.rows");
  std::string series = Read("series.rows");
  EXPECT_EQ(std::count(series.begin(), series.end(), '\n'), 401) << series.substr(0, 300);
  EXPECT_NE(series.find("400\tZeile 400\n"), std::string::npos) << series.substr(series.size() > 200 ? series.size() - 200 : 0);
}

// The server really restarts, with pwuser's password changed, while the program waits for
// a statement of another server. The first statement after it is the own fetch of a window
// whose result has no keys, reading on past the rows it holds: it asks for the login,
// connects again, reads its result again from its query and says so; the keyed window's
// and the catalog's rows come back too.
TEST_F(PasswordServer, AKeylessWindowsOwnFetchAfterARestartReadsItsResultAgain) {
  // A second server holds the program in a statement while the first one restarts.
  std::unique_ptr<orvek_test::PgServer, void (*)(orvek_test::PgServer*)> waiting(
      orvek_test::PgServer::StartPrivate(), [](orvek_test::PgServer* s) {
        s->Stop();
        delete s;
      });
  ASSERT_TRUE(waiting->ok()) << waiting->error();
  std::ofstream(tmp_ + "/config/ORVEK.INI", std::ios::app) << "WAITING=postgres:" << waiting->ConnInfo() << "\n";
  // More rows than the reader holds in its batches on their way, so that reading on needs the server.
  const std::string script =
      "new SQL PGPW pwuser " + std::string(kOld) + "\n"
      "type \"SELECT g AS N, 'Zeile ' || g AS T FROM generate_series(1, 20000) g ORDER BY 1;\"\n" + kRun +
      "new SQL PGPW pwuser " + kOld + "\n"
      "type \"SELECT B FROM T ORDER BY A;\"\n" + kRun +
      "answer dialog SelectBrowseList\n  check 30 1\n  press ok\nend\n"
      "new Katalog PGPW pwuser " + kOld + "\nwrite-rows catalog-before.rows\n"
      "answer messagebox \"canceling statement\" ok\n"
      "new SQL WAITING postgres\ntype \"SELECT pg_sleep(600);\"\n" + kRun +
      "answer dialog LOGIN\n  expect 100 PGPW\n  expect 101 pwuser\n  set 102 " + kNew + "\n  press ok\nend\n"
      "answer messagebox wiederhergestellt ok\n"
      "write-rows series.rows \"SQL - PGPW:SQL1\"\n"
      "assert-status \"Die Verbindung zur Datenbank war unterbrochen: die Ergebnismenge wurde neu gelesen.\"\n"
      "write-rows t.rows \"SQL - PGPW:SQL2\"\n"
      "write-rows catalog.rows \"Katalog - PGPW: Tabellenkatalog\"\n"
      "assert-documents 4\n";
  std::string log;
  int rc = -1;
  std::atomic<bool> ended{false};
  std::thread session([&] {
    rc = Run("restart.txt", script, &log);
    ended = true;
  });
  const std::string sleeping = "FROM pg_stat_activity WHERE wait_event = 'PgSleep'";
  bool held = false;
  while (!held && !ended) {
    held = waiting->Psql("DO $$ BEGIN IF NOT EXISTS (SELECT 1 " + sleeping + ") THEN RAISE 'not yet'; END IF; END $$;");
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(held) << "the program never waited for the other server";
  auto& pg = orvek_test::PgServer::Shared();
  EXPECT_TRUE(pg.Psql("ALTER ROLE pwuser PASSWORD '" + std::string(kNew) + "';"));
  EXPECT_TRUE(pg.Restart());
  EXPECT_TRUE(waiting->Psql("SELECT pg_cancel_backend(pid) " + sleeping + ";"));
  session.join();
  ASSERT_EQ(rc, 0) << log;
  std::string series = Read("series.rows");
  EXPECT_EQ(std::count(series.begin(), series.end(), '\n'), 20001) << series.substr(0, 300);
  EXPECT_NE(series.find("\n20000\tZeile 20000\n"), std::string::npos);
  EXPECT_NE(Read("t.rows").find("Zwei"), std::string::npos) << Read("t.rows");
  EXPECT_NE(Read("catalog-before.rows").find("\nt\tpublic\t"), std::string::npos) << Read("catalog-before.rows");
  EXPECT_EQ(Read("catalog.rows"), Read("catalog-before.rows"));
}

}  // namespace

namespace {

// A saved SQL file of the database opens after the login dialog, its user offered: the
// server checks the password the dialog tries, so a wrong one keeps the dialog up with
// the server's refusal, and the right one opens the file.
TEST_F(PasswordServer, ASavedFileAsksForTheLoginTheServerChecks) {
  std::string log;
  std::string file = tmp_ + "/PW.JSD";
  ASSERT_EQ(Run("save.txt",
                "new SQL PGPW pwuser " + std::string(kOld) + "\ntype \"SELECT B FROM T ORDER BY A;\"\n"
                "answer dialog FILEDIALOG\n  set 100 \"" + file + "\"\n  press ok\nend\n"
                "menu 4369\nmenu 4385\nassert-documents 0\n",
                &log),
            0)
      << log;
  ASSERT_EQ(Run("open.txt",
                "answer messagebox pwuser ok\n"
                "answer dialog LOGIN\n  expect 100 PGPW\n  expect 101 pwuser\n  set 102 falsch\n  press ok\n"
                "  set 102 " + std::string(kOld) + "\n  press ok\nend\n"
                "open PW.JSD\n"
                "assert-messagebox \"password authentication failed\"\n"
                "assert-text active \"SQL - PW.JSD\"\n" + kRun + "write-rows opened.rows\n",
                &log),
            0)
      << log;
  EXPECT_NE(Read("opened.rows").find("Zwei"), std::string::npos) << Read("opened.rows");
  EXPECT_EQ(Read("config/ORVEK.INI").find("[Logins]"), std::string::npos) << "a login kept unasked";
}

}  // namespace
