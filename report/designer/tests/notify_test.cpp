// The engine's notices as the design window follows them: host codes of run and print
// events, the report and level slots, grid and auto-selector state, band windows that
// repaint, lose children or take deferred moves.
#include <vector>

#include "platform/win/automation.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/window/rdx_window.h"
#include "report/designer/tests/designer_fixture.h"
#include "tests/support/message_recorder.h"

namespace designer_test {
namespace {

struct BlockFound {
  WORD level, kind, id;
};
// The enumeration callback hands its finds over through this pointer. DetailBlock sets it to a
// local vector before each enumeration, so it is valid only while DetailBlock runs.
std::vector<BlockFound>* g_blocks = nullptr;
BOOL CALLBACK CollectBlock(HWND engine, WORD id, WORD kind, WORD) {
  RpxBlockInfo info{};
  if (kind == RPXK_BLOCK && SendMessage(engine, RPXM_GETBLOCKINFO, id, reinterpret_cast<LPARAM>(&info)))
    g_blocks->push_back({info.levelNumber, info.blockKind, id});
  return TRUE;
}

class NotifyTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    ASSERT_TRUE(Create());
    // Creating the window may already have produced notices; they are dropped so that a test sees
    // only its own.
    Host().notices.clear();
    // The procedure is taken from the module's exports, so Event can call it directly and a test
    // can make up a notice without bringing the engine into that state.
    notify_ = win::ProcAs<decltype(&REPORTNOTIFYPROC)>(GetProcAddress(module_, "REPORTNOTIFYPROC"));
    ASSERT_NE(notify_, nullptr);
  }
  void TearDown() override {
    msgrec::Stop();
    DesignerTest::TearDown();
  }
  DesignerInstance* Inst() { return RdxInstanceOf(design_); }
  // The parameter order differs from the procedure's: id comes fourth here but goes before the
  // event in the call.
  void Event(WORD event, WORD kind = 0, DWORD d = 0, WORD id = 0, DWORD e = 0) {
    notify_(HandleToWord(design_), Engine(), id, event, kind, d, e);
  }
  WORD DetailBlock() {
    std::vector<BlockFound> blocks;
    g_blocks = &blocks;
    RpxEnumParams p{RPXK_BLOCK, CollectBlock, 0};
    SendEngine(RPXM_ENUMOBJECTS, 0, &p);
    // The first block found at level 0 is taken, whatever its kind; 0 means there is none.
    for (const BlockFound& b : blocks)
      if (b.level == 0) return b.id;
    return 0;
  }
  // A band window for the block in its slot, with recording children.
  HWND FakeBand(WORD block, int row, int column) {
    WNDCLASS wc{};
    wc.lpfnWndProc = msgrec::LoggingProc;
    wc.lpszClassName = "DesignerTestBand";
    RegisterClass(&wc);
    HWND band = CreateWindow("DesignerTestBand", "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 40, design_, nullptr,
                             nullptr, nullptr);
    Inst()->blocks[row][column] = RdxBlockSlot{band, nullptr, block, 0, 0, 0};
    return band;
  }
  // For a child window the menu parameter holds the control id. Here it is the engine object's id,
  // by which a notice for that object finds its window.
  HWND FakeChild(HWND band, WORD id, int x = 0) {
    return CreateWindow("DesignerTestBand", "", WS_CHILD | WS_VISIBLE, x, 0, 40, 10, band,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }

  decltype(&REPORTNOTIFYPROC) notify_ = nullptr;
};

TEST_F(NotifyTest, RunAndPrintEventsBecomeHostCodes) {
  // For events 20 and 21 the digits of the host code count up in decimal although the value is
  // written in hex: kind 3 of event 20 gives 0x909 and kind 4 gives 0x910, not 0x90A. Event 21
  // goes on the same way, from 0x915 for kind 1 to 0x922 for kind 8. Kinds 0 and 9 of event 20 and
  // kind 10 of event 21 send nothing.
  struct Case {
    WORD event, kind;
    std::vector<WORD> codes;
  } cases[] = {
      {RPXN_PRINTBEGIN, 0, {RDXN_PRINTBEGIN}}, {RPXN_PRINTEND, 0, {RDXN_PRINTEND}},
      {16, 0, {RDXN_PAGEHEADER}},             {17, 0, {RDXN_PAGEFOOTER}},
      {18, 0, {RDXN_REPORTHEADER}},           {19, 0, {RDXN_REPORTFOOTER}},
      {RPXN_DETAIL, 0, {RDXN_DETAIL}},        {20, 1, {0x907}},
      {20, 3, {0x909}},                       {20, 4, {0x910}},
      {20, 8, {0x914}},                       {21, 1, {0x915}},
      {21, 5, {0x919}},                       {21, 6, {0x920}},
      {21, 8, {0x922}},                       {20, 0, {}},
      {20, 9, {}},                            {21, 10, {}},
      {23, 0, {}},                            {24, 0, {}},
      {RPXN_RUNSTARTED, 0, {RDXN_PREVIEWSTARTED}},
  };
  for (const Case& c : cases) {
    Host().notices.clear();
    Event(c.event, c.kind);
    EXPECT_EQ(Host().notices, c.codes) << "event " << c.event << " kind " << c.kind;
  }
  // The table's last case started a run, so the order of the cases matters for this check.
  EXPECT_EQ(Inst()->runActive, 1);
  Event(RPXN_RUNENDED);
  EXPECT_EQ(Inst()->runActive, 0);
}

TEST_F(NotifyTest, ReportAndLevelSlotsFollowTheEngine) {
  WORD report = NewReport();
  ASSERT_NE(report, 0);
  EXPECT_EQ(ReportId(), report);
  RpxLevelCreate level{1, 0, 0};
  WORD levelId = static_cast<WORD>(SendEngine(RPXM_CREATELEVELBLOCKS, 0, &level));
  ASSERT_NE(levelId, 0);
  EXPECT_EQ(Inst()->levels[1].levelId, levelId);
  EXPECT_GT(Inst()->pendingObjectRebuilds, 0);
  SendEngine(RPXM_DELETEOBJECT, levelId);
  EXPECT_EQ(Inst()->levels[1].levelId, 0);
  SendEngine(RPXM_DELETEOBJECT, report);
  EXPECT_EQ(ReportId(), 0);
}

// With units 0 the spacing counts steps of 625, and 0 stands for one step: 3 gives 1875 and 0
// gives 625. With units 1 the number is kept as it is, 0 included. The spacing is stored even when
// the grid is off, as the case with 2 and 1250 shows.
TEST_F(NotifyTest, GridSpacingByUnits) {
  struct Case {
    WORD units, on, spacing;
    LONG kept;
  } cases[] = {{0, 1, 0, 625}, {0, 1, 3, 1875}, {0, 0, 2, 1250}, {1, 1, 4, 4}, {1, 1, 0, 0}};
  for (const Case& c : cases) {
    Inst()->units = c.units;
    Event(RPXN_GRIDCHANGED, 0, MAKELONG(c.on, c.spacing));
    EXPECT_EQ(Inst()->gridOn, c.on);
    EXPECT_EQ(Inst()->gridSpacing, c.kept) << "units " << c.units << " spacing " << c.spacing;
  }
}

TEST_F(NotifyTest, ADeviceChangeTakesTheOutputDeviceAgain) {
  ASSERT_NE(NewReport(), 0);
  // Zeroed by hand, so that a nonzero word afterwards proves the device was fetched again.
  Inst()->outputDevice[0] = Inst()->outputDevice[1] = 0;
  Event(RPXN_DEVICECHANGED, 0x04);  // a kind without the device bits changes nothing
  EXPECT_EQ(Inst()->outputDevice[0], 0);
  Event(RPXN_DEVICECHANGED, RPXK_DEVICE);
  EXPECT_NE(Inst()->outputDevice[0], 0);
}

TEST_F(NotifyTest, ClipboardFormatAndAutoSelector) {
  Event(RPXN_CLIPFORMAT, 0xC123);
  EXPECT_EQ(RdxLibrary().engineClipFormat, 0xC123);
  Event(RPXN_AUTOSELECTCHANGED, 1);
  EXPECT_TRUE(Inst()->options & RDXO_AUTOSELECTOR);
  Event(RPXN_AUTOSELECTCHANGED, 0);
  EXPECT_FALSE(Inst()->options & RDXO_AUTOSELECTOR);
}

TEST_F(NotifyTest, CreatingAFieldReturnsToTheSelectorOnlyWithAutoReturnAndAutoSelector) {
  ASSERT_NE(NewReport(), 0);
  WORD detail = DetailBlock();
  ASSERT_NE(detail, 0);
  RpxLineCreate lc{detail, 0, 0, 0, 0};
  WORD line = static_cast<WORD>(SendEngine(RPXM_CREATELINE, 0, &lc));
  ASSERT_NE(line, 0);
  auto createField = [&] {
    RpxFieldCreate fc{line, 0, 100, 500, 0, 0, "", 0, 0, {}, 0};
    return static_cast<WORD>(SendEngine(RPXM_CREATEFIELD, 0, &fc));
  };
  struct Case {
    bool autoSelect, autoReturn;
    WORD toolAfter;
  } cases[] = {{true, true, RDXTOOL_SELECTOR}, {true, false, RDXTOOL_FIELD}, {false, true, RDXTOOL_FIELD}};
  for (const Case& c : cases) {
    SendEngine(RPXM_SETAUTOSELECT, c.autoSelect ? 1 : 0);
    Send(RDXM_SETAUTORETURN, c.autoReturn ? 1 : 0);
    // The tool is chosen again in each pass because the first case ends on the selector. The
    // command list is cleared after that, so only commands caused by creating the field are
    // counted.
    Send(RDXM_SELECTTOOL, RDXTOOL_FIELD);
    Host().commands.clear();
    ASSERT_NE(createField(), 0);
    EXPECT_EQ(Inst()->tool, c.toolAfter) << c.autoSelect << c.autoReturn;
    // The selector's host id reaches the host first, as a menu command would.
    EXPECT_EQ(Host().commands.size(), c.toolAfter == RDXTOOL_SELECTOR ? 1u : 0u);
  }
}

TEST_F(NotifyTest, FieldChangesReachTheItemWindowWithDeferredMovesWhileBusy) {
  ASSERT_NE(NewReport(), 0);
  WORD detail = DetailBlock();
  HWND band = FakeBand(detail, 0, 1);
  HWND item = FakeChild(band, 900);
  msgrec::Log().clear();
  // The last argument, 6 here and 2 below, arrives as wParam of message 1025 at the child whose id
  // is 900. Outside a busy batch lParam is 0; between the two RDXM_BUSY messages it carries a
  // handle.
  Event(RPXN_CHANGED, RPXK_FIELD, MAKELONG(detail, 0), 900, 6);
  Send(RDXM_BUSY, 1);
  Event(RPXN_CHANGED, RPXK_FIELD, MAKELONG(detail, 0), 900, 2);
  Send(RDXM_BUSY, 0);
  // The band logs through the same window procedure as its child, so the filter keeps just the
  // item's 1025 messages.
  auto onlyItem = [&](const msgrec::Logged& l) { return l.hwnd == item && l.msg == 1025; };
  EXPECT_TRUE(msgrec::Sequence({{1025, item, 6, 0}, {1025, item, 2}}, onlyItem)) << msgrec::Describe(msgrec::Log());
  std::vector<LPARAM> deferred;
  for (const auto& l : msgrec::Log())
    if (onlyItem(l)) deferred.push_back(l.lParam);
  ASSERT_EQ(deferred.size(), 2u);
  EXPECT_NE(deferred[1], 0);  // the band's deferred-positioning handle of the batch
  EXPECT_EQ(Inst()->deferredMoves[0][1], nullptr);
}

TEST_F(NotifyTest, DeletingABoxDestroysItsWindowAndRepaintsOnlyTheBand) {
  ASSERT_NE(NewReport(), 0);
  WORD detail = DetailBlock();
  RpxGraphicRecord box{};
  box.block = detail;
  box.width = 500;
  box.height = 100;
  // A real graphic is made in the engine, since the test relies on the engine's own delete notice
  // rather than on Event.
  WORD boxId = static_cast<WORD>(SendEngine(RPXM_CREATEGRAPHIC, 0, &box));
  ASSERT_NE(boxId, 0);
  ShowWindow(parent_, SW_SHOW);  // only visible windows take invalid areas
  HWND band = FakeBand(detail, 0, 1);
  HWND boxWindow = FakeChild(band, boxId);
  HWND other = FakeChild(band, boxId + 1000, 100);
  // Both windows are brought up to date first, so an invalid area found later comes from the
  // deletion. The other child starts at x 100 and lies clear of the box window, which covers 0 to
  // 40.
  UpdateWindow(band);
  UpdateWindow(other);
  SendEngine(RPXM_DELETEOBJECT, boxId);
  EXPECT_FALSE(IsWindow(boxWindow));
  EXPECT_TRUE(IsWindow(other));
  RECT r{};
  EXPECT_TRUE(GetUpdateRect(band, &r, FALSE));
  EXPECT_FALSE(GetUpdateRect(other, &r, FALSE));
}

TEST_F(NotifyTest, TheEnginesDestructionEndsTheMessageLoop) {
  // The quit state is not tied to this test's windows, so it is cleared before the check and again
  // at the end, where it would otherwise be left for a later test.
  win::automation::ClearQuit();
  HWND engine = Engine();
  DestroyWindow(engine);
  win::automation::RunUntilIdle();
  ASSERT_TRUE(win::automation::QuitCode().has_value());
  EXPECT_EQ(*win::automation::QuitCode(), 0);
  win::automation::ClearQuit();
}

TEST_F(NotifyTest, PageReadyRepaintsThePreviewUnlessSuppressed) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "DesignerTestPreview";
  RegisterClass(&wc);
  HWND preview = CreateWindow("DesignerTestPreview", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, design_, nullptr,
                              nullptr, nullptr);
  Inst()->preview = preview;
  ShowWindow(parent_, SW_SHOW);
  RECT r{};
  UpdateWindow(preview);
  // The suppressed case comes first: an area left invalid by the other case would still be there
  // and spoil this check.
  Inst()->suppressPageRepaint = 1;
  Event(RPXN_PAGEREADY);
  EXPECT_FALSE(GetUpdateRect(preview, &r, FALSE));
  Inst()->suppressPageRepaint = 0;
  Event(RPXN_PAGEREADY);
  EXPECT_TRUE(GetUpdateRect(preview, &r, FALSE));
  Inst()->preview = nullptr;
}

}  // namespace
}  // namespace designer_test
