// A scratch database for the tests that run the program on SQLite and on the private
// PostgreSQL server: the test's folders (folder/config, folder/work) made afresh, the
// tables a setup script makes (on the server, which outlives a test, after the script
// that drops what an earlier run left), the definition the kernel's [Databases] takes,
// the login a command line names, and what the server's own client answers.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace orvek_test {

class ScratchDatabase {
 public:
  // False, with error(), when the server is not there or a script fails.
  bool Make(const std::string& folder, bool pg, const std::string& drop, const std::string& setup) {
    folder_ = folder;
    pg_ = pg;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/config");
    std::filesystem::create_directories(folder + "/work");
    if (pg) {
      auto& server = PgServer::Shared();
      if (!server.ok()) return Fail(server.error());
      if (!Exec(drop, setup)) return Fail("the setup script failed on the server");
      definition_ = "postgres:" + server.ConnInfo();
      socket_ = server.socket_dir();
      user_ = "postgres";
      login_ = " postgres/x";
    } else {
      std::string file = folder + "/scratch.db";
      if (!Exec(drop, setup)) return Fail("the setup script failed on " + file);
      definition_ = "sqlite:" + file;
      user_ = "SYSADM";
      login_.clear();
    }
    return true;
  }

  // Runs `setup` on the database, on the server after `drop`.
  bool Exec(const std::string& drop, const std::string& setup) const {
    if (pg_) return PgServer::Shared().Psql(drop + setup);
    return std::system(("sqlite3 '" + folder_ + "/scratch.db' \"" + setup + "\"").c_str()) == 0;
  }

  const std::string& error() const { return error_; }
  // "postgres:..." or "sqlite:FILE".
  const std::string& definition() const { return definition_; }
  // The database's user, and " user/password" for a command line ("" on SQLite).
  const std::string& user() const { return user_; }
  const std::string& login() const { return login_; }

  // What the server's client writes for the statement of its engine (and its status);
  // with rowsOnly, rows alone, fields separated by "|", as both clients can write them.
  int Client(const std::string& sqliteStatement, const std::string& pgStatement, bool rowsOnly,
             std::string* out) const {
    std::string file = folder_ + "/client.txt";
    std::string command = pg_ ? "psql -X " + std::string(rowsOnly ? "-A -t " : "") + "-h '" + socket_ +
                                    "' -U postgres -d postgres -c '" + pgStatement + "'"
                              : "sqlite3 '" + folder_ + "/scratch.db' '" + sqliteStatement + "'";
    int rc = std::system((command + " >'" + file + "' 2>&1").c_str());
    *out = ReadFile(file);
    return rc;
  }

  // A name as the server lists it: PostgreSQL folds an unquoted one to lower case.
  std::string Name(const std::string& upper) const {
    std::string s = upper;
    if (pg_)
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  std::string folder_, definition_, socket_, user_, login_, error_;
  bool pg_ = false;
};

}  // namespace orvek_test
