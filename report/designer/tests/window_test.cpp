// The design window's creation and destruction as a host sees them, and its host
// messages.
#include "report/designer/tests/designer_fixture.h"

namespace designer_test {
namespace {

class WindowTest : public DesignerTest {};

TEST_F(WindowTest, CreationMakesAnEngineAndWritesItBack) {
  ASSERT_TRUE(Create());
  HWND engine = Engine();
  ASSERT_NE(engine, nullptr);
  char cls[64] = {};
  GetClassName(engine, cls, sizeof cls);
  EXPECT_STREQ(cls, RPX_CLASSNAME);
  // The record holds window handles as words, so the engine's handle is converted before
  // comparing.
  EXPECT_EQ(record_.engineWindow, HandleToWord(engine));
  EXPECT_EQ(Host().notices, std::vector<WORD>{RDXN_CREATED});
  EXPECT_EQ(Host().initiateCalls, 1);
  HWND canvas = GetDlgItem(design_, 1003);
  ASSERT_NE(canvas, nullptr);
  GetClassName(canvas, cls, sizeof cls);
  EXPECT_STREQ(cls, "Orvek:Report:Designer21");

  // The engine's handle was taken before this call, because destroying the design window takes the
  // engine with it and leaves only the stale handle to test.
  DestroyWindow(design_);
  EXPECT_FALSE(IsWindow(engine));
  EXPECT_EQ(Host().notices, (std::vector<WORD>{RDXN_CREATED, RDXN_DESTROYED}));
}

TEST_F(WindowTest, WithoutRecordNoticesGoToTheParent) {
  ASSERT_TRUE(Create(false));
  EXPECT_NE(Engine(), nullptr);
  EXPECT_TRUE(Host().notices.empty());
  EXPECT_EQ(Host().parentNotices, std::vector<WORD>{RDXN_CREATED});
  char name[32] = {};
  // wParam carries the buffer's size and lParam the buffer. With no report loaded the call still
  // answers 1 and fills in a placeholder name.
  EXPECT_EQ(Send(RDXM_GETFILENAME, sizeof name, name), 1);
  EXPECT_STREQ(name, "No Report");
}

TEST_F(WindowTest, AHostsEngineIsDestroyedWithTheDesignWindow) {
  HWND engine = CreateWindow(RPX_CLASSNAME, "ZKVRPX", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(engine, nullptr);
  // The handle must be in the record before Create(), where the design window looks for an engine
  // to use instead of making its own.
  record_.engineWindow = HandleToWord(engine);
  ASSERT_TRUE(Create());
  EXPECT_EQ(Engine(), engine);
  DestroyWindow(design_);
  EXPECT_FALSE(IsWindow(engine));
}

TEST_F(WindowTest, ARefusingInitiateProcedureFailsCreationAndLeavesTheRecord) {
  // Set before Create(), since the initiate procedure is called while the window is being created.
  Host().initiateAnswer = FALSE;
  EXPECT_FALSE(Create());
  EXPECT_EQ(record_.engineWindow, 0);
}

}  // namespace
}  // namespace designer_test
