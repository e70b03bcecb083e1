// How a table window names its rows in the statements it writes, inside the kernel on
// SQLite and on a private PostgreSQL server: a long value written by its own UPDATE
// finds its row by the key values fetched, or with the convert flag by the texts the
// window shows, whatever row the fetch buffers hold; on PostgreSQL the server's own row
// columns are compared through the server's texts (ctid by its comparison text, xmin by
// its conversion texts) with every value bound, and the DELETE built so removes exactly
// its row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "table/tabdoc.h"
#include "tests/support/scratch_database.h"

namespace {

namespace au = win::automation;

class KeyStatements : public ::testing::TestWithParam<bool> {
 protected:
  bool pg() const { return GetParam(); }

  void SetUp() override {
    std::string tmp = std::string(std::getenv("ORVEK_TEST_TMP")) + (pg() ? "/pg" : "/sqlite");
    std::string setup = "CREATE TABLE KEYNOTES (A INTEGER NOT NULL, B VARCHAR(10) NOT NULL, NOTE " +
                        std::string(pg() ? "TEXT" : "LONG VARCHAR") +
                        ", PRIMARY KEY (A, B)); INSERT INTO KEYNOTES VALUES (1, 'x', 'eins'); "
                        "INSERT INTO KEYNOTES VALUES (2, 'y', 'zwei');";
    ASSERT_TRUE(db_.Make(tmp, pg(), "DROP TABLE IF EXISTS KEYNOTES;", setup)) << db_.error();
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nSCRATCH=" << db_.definition() << "\n";
    std::ofstream(tmp + "/orvek.ini") << "[Options]\nWorkingPath=" << tmp << "/work\n";
    appkrn::SetIniPath(tmp + "/orvek.ini");
    ASSERT_TRUE(appkrn::LoadDocumentModule("TABDOC"));
    int type = -1;
    for (int i = 0; appkrn::DocType(i); ++i)
      if (appkrn::DocType(i)->instance == GetModuleHandle("TABDOC")) type = i;
    ASSERT_GE(type, 0);
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    ASSERT_TRUE(appkrn::ParseTypeCommandLine(type, pg() ? "SCRATCH/KEYNOTES postgres/x" : "SCRATCH/KEYNOTES"));
    au::RunUntilIdle();
    ASSERT_FALSE(appkrn::Documents().empty());
    window_ = appkrn::Documents().back();
    table_ = TdocTableOf(window_);
    record_ = TdocRecordOf(window_);
    ASSERT_TRUE(table_ && record_);
  }

  void TearDown() override {
    appkrn::DiscardAllDocuments();
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    appkrn::UnloadModules();
    appkrn::SetIniPath("");
  }

  // The user's long value in row `row` of column NOTE; its column number from 1.
  int TypeNote(LONG row, const char* text) {
    int column = DBTLFINDCOLUMN(record_->columns, pg() ? "note" : "NOTE") + 1;
    auto* cell = reinterpret_cast<LongCell*>(SendMessage(table_, TBLM_GETROWLONGVALUE, column, row));
    EXPECT_NE(cell, nullptr);
    if (!cell) return column;
    if (cell->data) JMEMFREE(cell->data);
    size_t n = std::strlen(text);
    cell->data = JMEMALLOC(static_cast<DWORD>(n));
    std::memcpy(cell->data, text, n);
    cell->length = static_cast<LONG>(n);
    return column;
  }

  std::string Rows() {
    std::string q = "SELECT A, B, NOTE FROM KEYNOTES ORDER BY A;", out;
    EXPECT_EQ(db_.Client(q, q, true, &out), 0) << out;
    return out;
  }

  orvek_test::ScratchDatabase db_;
  HWND window_ = nullptr, table_ = nullptr;
  TableWindowRecord* record_ = nullptr;
};

TEST_P(KeyStatements, ALongValueFindsItsRowByTheFetchedKeyOrWithConversionByTheShownOne) {
  int status = 0;
  // The fetch buffers hold the second row; the window shows both.
  ASSERT_TRUE(DATAFETCHROW(table_, 1, &status, FALSE));
  int column = TypeNote(0, "neu");
  EXPECT_TRUE(LOWORD(DATAUPDATELONG(table_, 0, column, TRUE)));
  DBCURSOR written = record_->longCursor ? record_->longCursor : record_->statementCursor;
  ASSERT_TRUE(DBSCOMMIT(window_, written));
  EXPECT_EQ(Rows(), "1|x|neu\n2|y|zwei\n");
  // Without conversion the key is the one fetched last: the second row's.
  ASSERT_TRUE(DATAFETCHROW(table_, 1, &status, FALSE));
  column = TypeNote(1, "auch neu");
  EXPECT_TRUE(LOWORD(DATAUPDATELONG(table_, 1, column, FALSE)));
  ASSERT_TRUE(DBSCOMMIT(window_, written));
  EXPECT_EQ(Rows(), "1|x|neu\n2|y|auch neu\n");
}

TEST_P(KeyStatements, TheServersRowColumnsAreComparedThroughItsTextsWithTheirValuesBound) {
  if (!pg()) GTEST_SKIP() << "SQLite names its rows by the row id alone";
  // A record like the window's whose key is the server's own row columns.
  TableWindowRecord r = *record_;
  r.insertText = r.updateText = r.deleteText = nullptr;
  r.generatedColumn = -1;
  DBSERRORTOGGLE(0);
  auto why = [&](DBCURSOR c) {
    char text[512] = "";
    DBSERRORTEXT(window_, c, text, sizeof text);
    return std::string(text);
  };
  DBCURSOR cursor = 0;
  ASSERT_TRUE(DBCNCONNECT(window_, &cursor, "SCRATCH", "postgres", "x"));
  const char* select = "SELECT ctid, xmin, a, b FROM public.keynotes";
  r.columns = DBTLSELECTDESCRIBE(window_, cursor, select, 1);
  ASSERT_NE(r.columns, nullptr) << why(cursor);
  ASSERT_TRUE(DBSSETSCROLLON(window_, cursor)) << why(cursor);
  ASSERT_TRUE(DBTLSELECTPREPARE(window_, cursor, r.columns, select, "a", 0)) << why(cursor);
  ASSERT_TRUE(DBSEXECUTE(window_, cursor)) << why(cursor);
  r.fetchCursor = cursor;
  const char keys[] = "ctid\0xmin\0";
  r.updateKeyBlock = GlobalAlloc(GMEM_MOVEABLE, sizeof keys);
  std::memcpy(GlobalLock(r.updateKeyBlock), keys, sizeof keys);
  GlobalUnlock(r.updateKeyBlock);
  TdocBuildStatements(&r);
  ASSERT_NE(r.deleteText, nullptr);
  std::string text = static_cast<const char*>(GlobalLock(r.deleteText));
  GlobalUnlock(r.deleteText);
  EXPECT_EQ(text, "DELETE FROM keynotes WHERE ctid = CAST(:1 AS tid) AND xmin = CAST(:2 AS xid)");
  // The second row, deleted by the values just fetched.
  int status = 0;
  ASSERT_TRUE(DBSSETSCROLLPOS(window_, cursor, 1));
  ASSERT_TRUE(DBSSCROLLFETCH(window_, cursor, &status)) << why(cursor);
  DBCURSOR statement = 0;
  ASSERT_TRUE(DBCNCONNECT(window_, &statement, "SCRATCH", "postgres", "x"));
  ASSERT_TRUE(DBSCOMPILE(window_, statement, text.c_str(), 0)) << why(statement);
  ASSERT_TRUE(TdocBindKeyValues(window_, &r, 1, statement, FALSE, 0)) << why(statement);
  ASSERT_TRUE(DBSEXECUTE(window_, statement)) << why(statement);
  ASSERT_TRUE(DBSCOMMIT(window_, statement));
  EXPECT_EQ(Rows(), "1|x|eins\n");
  for (HGLOBAL h : {r.deleteText, r.insertText, r.updateKeyBlock})
    if (h) GlobalFree(h);
  DBTLDUMPCOLUMNARRAY(r.columns);
  DBSDISCONNECT(statement);
  DBSDISCONNECT(cursor);
  DBSERRORTOGGLE(1);
}

INSTANTIATE_TEST_SUITE_P(Engines, KeyStatements, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
