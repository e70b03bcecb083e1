// Statement objects over a recording class: the messages each step word sends, in order,
// a failing step stopping the rest; creation refused without owner or class; the class
// area's bounds; the default class procedure's rows.
#include "form/runtime/sqle_statement.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Sent {
  WORD message;
  LPARAM p1, p2;
};
std::vector<Sent> g_sent;
std::set<WORD> g_failing;        // step messages that answer 0
LRESULT g_rowCheckAnswer = 1;    // what SQLEM_CHECKROW answers when it does not fail
bool g_refuseCreate = false;

LRESULT RecordingClass(SqleStatement* s, WORD message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case SQLEM_CREATE:
      if (g_refuseCreate) return 0;
      return 1;
    case SQLEM_CHECKROW:
    case SQLEM_BUILDTEXT:
    case SQLEM_DESCRIBE:
    case SQLEM_BIND:
    case SQLEM_EXECUTE:
    case SQLEM_COMMIT:
    case SQLEM_CHECKACCESS:
      g_sent.push_back({message, p1, p2});
      if (g_failing.count(message)) return 0;
      return message == SQLEM_CHECKROW ? g_rowCheckAnswer : 1;
    default: return SQLEDEFCLASSPROC(s, message, p1, p2);
  }
}

LRESULT Owner(SqleStatement*, LPARAM, WORD, LPARAM, LPARAM) { return 0; }

struct Statements : ::testing::Test {
  void SetUp() override {
    SqleClassDesc recorder{nullptr, "RECORDER", RecordingClass, 0, 1, 1, 4};
    ASSERT_TRUE(SqleRegisterClass(&recorder));
    g_sent.clear();
    g_failing.clear();
    g_rowCheckAnswer = 1;
    g_refuseCreate = false;
  }
  SqleStatement* Create(LPCSTR cls = "RECORDER", SQLEOWNERPROC owner = Owner, WORD flags = 0) {
    SqleStatementDesc d{nullptr, flags, SQLE_SOURCE_FORM, 42, owner, 0, cls, nullptr};
    return SqleCreateStatement(&d);
  }
};

TEST_F(Statements, StepWordsSendTheirMessagesInOrderAndStopAtAFailure) {
  struct Case {
    WORD steps;
    std::set<WORD> failing;
    LRESULT rowCheck;
    std::vector<WORD> sent;
    bool succeeds;
  } cases[] = {
      {0x3005, {}, 1, {SQLEM_BUILDTEXT, SQLEM_DESCRIBE, SQLEM_CHECKACCESS}, true},
      {0x3035, {}, 1, {SQLEM_BUILDTEXT, SQLEM_DESCRIBE, SQLEM_BIND, SQLEM_EXECUTE, SQLEM_CHECKACCESS}, true},
      {0x35, {}, 1, {SQLEM_BUILDTEXT, SQLEM_DESCRIBE, SQLEM_BIND, SQLEM_EXECUTE}, true},
      {0x30, {}, 1, {SQLEM_BIND, SQLEM_EXECUTE}, true},
      {5, {}, 1, {SQLEM_BUILDTEXT, SQLEM_DESCRIBE}, true},
      {8, {}, 1, {SQLEM_DESCRIBE}, true},
      {2, {}, 1, {SQLEM_CHECKROW}, true},
      {0x40, {}, 1, {SQLEM_COMMIT}, true},
      {0x1000, {}, 1, {SQLEM_CHECKACCESS}, true},
      {0x2000, {}, 1, {SQLEM_CHECKACCESS}, true},
      {0, {}, 1, {}, false},
      // A failing step runs nothing after it.
      {0x35, {SQLEM_BUILDTEXT}, 1, {SQLEM_BUILDTEXT}, false},
      {0x3035, {SQLEM_BIND}, 1, {SQLEM_BUILDTEXT, SQLEM_DESCRIBE, SQLEM_BIND}, false},
      {0x3035, {SQLEM_EXECUTE}, 1, {SQLEM_BUILDTEXT, SQLEM_DESCRIBE, SQLEM_BIND, SQLEM_EXECUTE}, false},
      {0x3005, {SQLEM_DESCRIBE}, 1, {SQLEM_BUILDTEXT, SQLEM_DESCRIBE}, false},
      {0x32, {SQLEM_CHECKROW}, 1, {SQLEM_CHECKROW}, false},
      // A row check that skips its row (zero low word, nonzero high word) lets the rest run.
      {0x32, {}, MAKELONG(0, 1), {SQLEM_CHECKROW, SQLEM_BIND, SQLEM_EXECUTE}, true},
  };
  for (const Case& c : cases) {
    SqleStatement* s = Create();
    ASSERT_TRUE(s);
    g_sent.clear();
    g_failing = c.failing;
    g_rowCheckAnswer = c.rowCheck;
    LRESULT result = SqleRunSteps(s, c.steps, 7);
    std::vector<WORD> sent;
    for (const Sent& m : g_sent) sent.push_back(m.message);
    EXPECT_EQ(sent, c.sent) << std::hex << c.steps;
    EXPECT_EQ(result != 0, c.succeeds) << std::hex << c.steps;
    for (const Sent& m : g_sent) {
      // The row goes to the row check, the text and the bind; the privilege test gets the word.
      if (m.message == SQLEM_CHECKROW || m.message == SQLEM_BIND || m.message == SQLEM_BUILDTEXT) {
        EXPECT_EQ(m.p2, 7) << m.message;
      }
      if (m.message == SQLEM_CHECKACCESS) {
        EXPECT_EQ(m.p1, c.steps);
      }
    }
    EXPECT_TRUE(SqleDestroyStatement(s));
  }
  // SqleRun is the same on row 0.
  SqleStatement* s = Create();
  g_sent.clear();
  EXPECT_EQ(SqleRun(s, 0x30), 1);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].p2, 0);
  SqleDestroyStatement(s);
}

TEST_F(Statements, CreationNeedsAnOwnerAClassAndTheClassesConsent) {
  SqleClassDesc again{nullptr, "RECORDER", nullptr, 1, 0, 0, 64};
  EXPECT_FALSE(SqleRegisterClass(&again));  // no procedure: nothing registered
  again.procedure = SQLEDEFCLASSPROC;
  EXPECT_TRUE(SqleRegisterClass(&again));  // a second registration keeps the first
  SqleStatement* s = Create();
  ASSERT_TRUE(s);
  EXPECT_EQ(SqleGetClassInfo(s, 4), 1);  // the first descriptor's row-source word
  EXPECT_EQ(s->areaSize, 4);
  SqleDestroyStatement(s);

  EXPECT_EQ(Create("RECORDER", nullptr), nullptr);
  EXPECT_EQ(Create("NOSUCHCLASS"), nullptr);
  EXPECT_EQ(Create(nullptr), nullptr);
  g_refuseCreate = true;
  EXPECT_EQ(Create(), nullptr);
}

TEST_F(Statements, ClassAreaAndInfoStayInBounds) {
  SqleClassDesc noRows{nullptr, "NOROWS", RecordingClass, 1, 0, 0, 4};
  ASSERT_TRUE(SqleRegisterClass(&noRows));
  SqleStatement* s = Create("NOROWS", Owner, SQLEF_ROWSOURCE | SQLEF_BACKGROUND);
  ASSERT_TRUE(s);
  EXPECT_EQ(SqleGetInfo(s, 4), SQLEF_BACKGROUND);  // flag 2 gone: the class makes no rows
  EXPECT_EQ(SqleGetInfo(s, 2), 42);
  EXPECT_EQ(SqleGetInfo(s, 9), 0);
  EXPECT_EQ(SqleSetClassLong(s, 0, 0x12345678), 0);
  EXPECT_EQ(SqleGetClassLong(s, 0), 0x12345678);
  EXPECT_EQ(SqleGetClassLong(s, 2), 0);  // offset + 4 passes the 4-byte area
  EXPECT_EQ(SqleSetClassLong(s, 2, 5), 0);
  EXPECT_EQ(SqleGetClassLong(s, 0), 0x12345678);
  EXPECT_EQ(SqleSetInfo(s, 4, SQLEF_SHAREDSCROLL), SQLEF_BACKGROUND);
  EXPECT_EQ(SqleGetInfo(s, 4), SQLEF_SHAREDSCROLL);
  SqleDestroyStatement(s);

  EXPECT_EQ(SqleGetInfo(nullptr, 1), 0);
  EXPECT_EQ(SqleSend(nullptr, SQLEM_GETROW, 0, 0), 0);
  EXPECT_EQ(SqleRun(nullptr, 0x35), 0);
  EXPECT_FALSE(SqleDestroyStatement(nullptr));
}

TEST_F(Statements, DefaultProcedureKeepsTheRows) {
  SqleStatement* s = Create();
  ASSERT_TRUE(s);
  EXPECT_EQ(SqleSend(s, SQLEM_GETLASTROW, 0, 0), -1);
  EXPECT_EQ(SqleSend(s, SQLEM_SETROW, 12, 0), 0);
  EXPECT_EQ(SqleSend(s, SQLEM_GETROW, 0, 0), 12);
  s->lastRow = 20;
  EXPECT_EQ(SqleSend(s, SQLEM_ISLASTROW, 19, 0), 0);
  EXPECT_EQ(SqleSend(s, SQLEM_ISLASTROW, 20, 0), 1);
  EXPECT_EQ(SqleSend(s, SQLEM_ISLASTROW, 25, 0), 1);
  EXPECT_EQ(SqleSend(s, SQLEM_RESETLASTROW, 0, 0), 1);
  EXPECT_EQ(SqleSend(s, SQLEM_GETLASTROW, 0, 0), -1);
  // Without a cursor the probe refuses, and no row is taken to follow.
  EXPECT_EQ(SqleSend(s, SQLEM_ISLASTROW, 25, 0), 1);
  EXPECT_EQ(SqleSend(s, 23, 0, 0), 0);
  SqleDestroyStatement(s);
}

// The end of the library forgets every class with the heap that held them; a later start
// begins afresh.
TEST_F(Statements, TerminateForgetsClassesAndHeap) {
  ASSERT_NE(SqleGetHeap(), nullptr);
  EXPECT_TRUE(SqleTerminate());
  EXPECT_EQ(SqleGetHeap(), nullptr);
  EXPECT_EQ(Create(), nullptr);
  SqleClassDesc recorder{nullptr, "RECORDER", RecordingClass, 0, 1, 1, 4};
  ASSERT_TRUE(SqleRegisterClass(&recorder));
  SqleStatement* s = Create();
  ASSERT_TRUE(s);
  EXPECT_TRUE(SqleDestroyStatement(s));
}

}  // namespace
