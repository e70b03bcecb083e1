// The statement layer's connections on DEMO: one id per login shared by its documents and
// gone with the last of them, cursors shared by sharing class, and a login that cannot
// connect still named by an id with no server facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "form/runtime/frt_services.h"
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

}  // namespace
