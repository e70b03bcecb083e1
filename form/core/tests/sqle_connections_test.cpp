// The statement layer's connections on DEMO: one id per login shared by its documents and
// gone with the last of them, cursors shared by sharing class, and a login that cannot
// connect still named by an id with no server facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"

namespace {

SqleConnectionInfo Login(const char* database, const char* user) {
  SqleConnectionInfo info{};
  lstrcpyn(info.database, database, sizeof info.database);
  lstrcpyn(info.user, user, sizeof info.user);
  return info;
}

struct Connections : ::testing::Test {
  void SetUp() override {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);  // the kernel's databases
    win::automation::RunUntilIdle();
  }
  void TearDown() override {
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    win::automation::RunUntilIdle();
    win::automation::ClearQuit();
  }
};

TEST_F(Connections, OneIdPerLoginCountingItsDocuments) {
  SqleConnectionInfo demo = Login("DEMO", "SYSADM");
  WORD first = SqleAddConnection(&demo);
  WORD again = SqleAddConnection(&demo);
  ASSERT_NE(first, 0);
  EXPECT_EQ(again, first);
  SqleConnectionInfo other = Login("DEMO", "SYSADM");
  lstrcpyn(other.password, "anders", sizeof other.password);  // another login of the same user
  WORD second = SqleAddConnection(&other);
  EXPECT_NE(second, first);
  // The texts of a login are not handed out.
  for (WORD property : {3, 4, 5}) EXPECT_EQ(SqleGetConnectionInfo(first, property), 0) << property;

  int a = 0, b = 0;
  DBCURSOR shared = SqleOpenCursor(first, nullptr, 16);
  ASSERT_NE(shared, 0);
  EXPECT_EQ(SqleOpenCursor(first, &a, 16), shared);  // one for the connection
  DBCURSOR ofA = SqleOpenCursor(first, &a, 2), ofB = SqleOpenCursor(first, &b, 2);
  ASSERT_TRUE(ofA && ofB);
  EXPECT_NE(ofA, ofB);                              // one per owner
  EXPECT_EQ(SqleOpenCursor(first, &a, 2), ofA);
  EXPECT_NE(SqleOpenCursor(first, &a, 1), shared);  // class 1 is not class 16's

  EXPECT_TRUE(SqleRemoveConnection(first));  // one document left on it
  EXPECT_EQ(SqleOpenCursor(first, &a, 2), ofA);
  EXPECT_TRUE(SqleRemoveConnection(first));
  EXPECT_FALSE(SqleRemoveConnection(first));
  EXPECT_EQ(SqleOpenCursor(first, nullptr, 16), 0);
  EXPECT_TRUE(SqleRemoveConnection(second));
}

// Each request in order: the cursor it gets is that of an earlier request (its index) or
// a new one (-1).
TEST_F(Connections, CursorsSharedBySharingClass) {
  SqleConnectionInfo demo = Login("DEMO", "SYSADM");
  WORD id = SqleAddConnection(&demo);
  ASSERT_NE(id, 0);
  int a = 0, b = 0;
  struct Request {
    void* owner;
    WORD flags;
    int same;  // index of the earlier request whose cursor it gets, -1 for a new one
  } requests[] = {
      {nullptr, 1, -1},      // 0: the connection's one cursor for compiling and describing
      {&a, 1, 0},            // 1: whoever asks
      {&b, 1 | 4, 0},        // 2: in scroll mode now, still the same
      {nullptr, 1, 0},       // 3: out of scroll mode again
      {nullptr, 0x10, -1},   // 4: apart from class 1
      {&a, 0x10, 4},         // 5
      {&a, 2 | 4, -1},       // 6: a result cursor per owner
      {&b, 2 | 4, -1},       // 7
      {&a, 2 | 4, 6},        // 8
      {nullptr, 2 | 4, -1},  // 9: a null owner shares with nobody
      {nullptr, 2 | 4, -1},  // 10
      {&a, 8, -1},           // 11: long updates per owner
      {&a, 8, 11},           // 12
      {nullptr, 8, -1},      // 13: owners compared as they are, null included
      {nullptr, 8, 13},      // 14
  };
  std::vector<DBCURSOR> got;
  for (size_t i = 0; i < std::size(requests); ++i) {
    DBCURSOR c = SqleOpenCursor(id, requests[i].owner, requests[i].flags);
    ASSERT_NE(c, 0) << i;
    if (requests[i].same >= 0) {
      EXPECT_EQ(c, got[requests[i].same]) << i;
    } else {
      for (size_t k = 0; k < got.size(); ++k) EXPECT_NE(c, got[k]) << i << " is " << k;
    }
    got.push_back(c);
  }
  // Closing: a cursor not listed stays open and comes back; a listed one goes, and the next
  // request of its class connects a new cursor.
  DBCURSOR foreign = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &foreign, "DEMO", "SYSADM", ""));
  EXPECT_EQ(SqleCloseCursor(id, foreign), foreign);
  EXPECT_TRUE(DBSCOMPILEEXECUTE(nullptr, foreign, "SELECT 1"));  // still connected
  DBSDISCONNECT(foreign);
  EXPECT_EQ(SqleCloseCursor(id, got[6]), 0);
  DBCURSOR again = SqleOpenCursor(id, &a, 2 | 4);
  EXPECT_NE(again, 0);
  EXPECT_EQ(SqleOpenCursor(id, &a, 2 | 4), again);
  EXPECT_EQ(SqleCloseCursor(0, again), 0);
  EXPECT_TRUE(SqleRemoveConnection(id));
  EXPECT_EQ(SqleCloseCursor(id, again), again);  // the connection is gone: nothing closed
}

TEST_F(Connections, ALoginThatCannotConnectHasAnIdWithoutFacts) {
  win::automation::AnswerMessageBox("NOSUCHDB", IDOK, -1);
  SqleConnectionInfo missing = Login("NOSUCHDB", "SYSADM");
  WORD id = SqleAddConnection(&missing);
  ASSERT_NE(id, 0);
  for (WORD property : {0, 1, 2, 6}) EXPECT_EQ(SqleGetConnectionInfo(id, property), 0) << property;
  EXPECT_EQ(SqleOpenCursor(id, nullptr, 16), 0);
  EXPECT_EQ(SqleOpenCursor(id, nullptr, 16), 0);  // the failed entry answers 0 again
  EXPECT_TRUE(SqleRemoveConnection(id));
  win::automation::ClearAnswers();
  win::automation::ClearMessageBoxes();
}

using ConnectionsDeathTest = Connections;

// A headless program whose message box nothing can answer ends inside it: the statement
// layer's statics may be gone before the module's exit routine forgets the connections.
TEST_F(ConnectionsDeathTest, EndingInsideADatabaseErrorBoxLeavesCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ASSERT_NE(LoadLibrary("FRMDOC"), nullptr);  // as the kernel loads it: its exit routine runs at exit
        SqleConnectionInfo demo = Login("DEMO", "SYSADM");
        WORD id = SqleAddConnection(&demo);
        int owner = 0;
        ASSERT_NE(SqleOpenCursor(id, &owner, 2 | 4), 0);
        ASSERT_NE(SqleOpenCursor(id, nullptr, 1), 0);
        SqleConnectionInfo missing = Login("NOSUCHDB", "SYSADM");
        SqleAddConnection(&missing);  // its error box waits for what cannot arrive
      },
      ::testing::ExitedWithCode(3), "nothing can arrive");
}

}  // namespace
