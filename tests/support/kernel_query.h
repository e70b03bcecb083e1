// The query module loaded by the real kernel in the test program, on a small database of
// the test's own: SQLite, or the private PostgreSQL server. New queries are made as the
// kernel's New makes them, their tables chosen in the query's tables dialog.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/exports.h"
#include "tests/support/pg_server.h"

namespace qrykernel {

namespace au = win::automation;

constexpr char kTables[] =
    "CREATE TABLE DEPTS (DEPTNO INTEGER PRIMARY KEY, DNAME VARCHAR(20));"
    "CREATE TABLE STAFF (EMPNO INTEGER PRIMARY KEY, NAME VARCHAR(30), SALARY INTEGER, DEPTNO INTEGER);"
    "INSERT INTO DEPTS VALUES (10, 'Sales'), (20, 'Research');"
    "INSERT INTO STAFF VALUES (1, 'Keller', 2500, 10), (2, 'Moreau', 1500, 10), (3, 'Schmidt', 4000, 20),"
    " (4, 'Weber', 2600, 20), (5, 'Lang', 2100, 10);";

class KernelQuery {
 public:
  // Makes the database and the kernel's INI file (extra lines go into its query
  // section), loads the module and opens the frame.
  void Start(bool postgres, const std::string& preferences = "") {
    postgres_ = postgres;
    tmp_ = std::string(std::getenv("ORVEK_TEST_TMP")) + (postgres ? "/pg" : "/sqlite");
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_ + "/config");
    std::string databases;
    if (postgres) {
      auto& server = orvek_test::PgServer::Shared();
      ASSERT_TRUE(server.ok()) << server.error();
      ASSERT_TRUE(server.Psql(std::string("DROP TABLE IF EXISTS STAFF; DROP TABLE IF EXISTS DEPTS;") + kTables));
      databases = "QTEST=postgres:" + server.ConnInfo();
      user_ = "postgres";
    } else {
      std::string file = tmp_ + "/qtest.db";
      std::ofstream(tmp_ + "/schema.sql") << kTables;
      ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + tmp_ + "/schema.sql'").c_str()), 0);
      databases = "QTEST=sqlite:" + file;
      user_ = "SYSADM";
    }
    // Queries execute on creation, without the statistics first, unless told otherwise.
    std::ofstream(tmp_ + "/config/ORVEK.INI") << "[Databases]\n"
                                              << databases << "\n[Vorno]\n"
                                              << preferences << "QueryAutoEstimate=0\nQueryAutoExecRemote=1\n";
    setenv("ORVEK_CONFIG_HOME", (tmp_ + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    appkrn::SetIniPath(tmp_ + "/config/ORVEK.INI");
    ASSERT_TRUE(appkrn::LoadDocumentModule("QRYDOC"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
  }

  void Stop() {
    appkrn::DiscardAllDocuments();
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearMessageBoxes();
    au::ClearAnswers();
    appkrn::UnloadModules();
  }

  // A table as the tables dialog lists it: PostgreSQL's are of the schema "public".
  std::string Table(const char* upper) const { return postgres_ ? "public." + Name(upper) : upper; }
  // A name as the server lists it.
  std::string Name(const char* upper) const {
    std::string s = upper;
    if (postgres_)
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // A new query on the tables, chosen in the tables dialog; with more than one table the
  // join dialog that follows takes the joins it proposes.
  HWND NewQuery(const std::vector<const char*>& tables) {
    int type = -1;
    for (int i = 0; i < appkrn::DocTypeCount(); ++i)
      if (std::strcmp(appkrn::DocType(i)->className, "Orvek:QueryDoc20") == 0) type = i;
    if (type < 0) return nullptr;
    au::AnswerDialog("QueryData", [&](HWND d) {
      for (const char* t : tables) {
        au::PickRow(d, 70, Table(t));
        au::PressButton(d, 100);
      }
      au::PressButton(d, IDOK);
    });
    if (tables.size() > 1) au::AnswerDialog("JoinKey", [](HWND d) { au::PressButton(d, IDOK); });
    HWND w = appkrn::CreateDocument(type, KRNCREATEDOC_NEW, "QTEST", user_.c_str(), "", "");
    au::RunUntilIdle();
    return w;
  }

  // The SELECT text the query would run now.
  static std::string Select(HWND query) {
    HGLOBAL h = WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(query, KDM_RENDERFORMAT, CF_TEXT, 0)));
    std::string s;
    if (const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr) {
      s = p;
      GlobalUnlock(h);
    }
    if (h) GlobalFree(h);
    return s;
  }

  // Runs a menu command of the query whose dialog the script answers; false when the
  // dialog did not come up.
  static bool Command(HWND query, WORD id, const char* dialog, au::DialogScript script) {
    bool shown = false;
    au::AnswerDialog(dialog, [&](HWND d) {
      shown = true;
      script(d);
      if (!au::DialogEnded(d)) au::PressButton(d, IDCANCEL);
    });
    SendMessage(query, WM_COMMAND, id, 0);
    au::RunUntilIdle();
    return shown;
  }

  // Runs SQL on the database behind the kernel's back, as another program would.
  bool RunSql(const std::string& sql) const {
    if (postgres_) return orvek_test::PgServer::Shared().Psql(sql);
    std::ofstream(tmp_ + "/change.sql") << sql;
    return std::system(("sqlite3 '" + tmp_ + "/qtest.db' < '" + tmp_ + "/change.sql'").c_str()) == 0;
  }

  const std::string& user() const { return user_; }

 private:
  bool postgres_ = false;
  std::string tmp_, user_;
};

}  // namespace qrykernel
