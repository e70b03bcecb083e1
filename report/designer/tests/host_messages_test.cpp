// The host interface of the design window: what it sends the engine while it is made
// and destroyed, and the answers of its RDXM_ messages.
#include "platform/win/automation.h"
#include "report/designer/commands/rdx_commands.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/tests/designer_fixture.h"
#include "tests/support/message_recorder.h"

namespace designer_test {
namespace {

// An engine stand-in that records what the designer sends and answers as an engine
// with no report does.
LRESULT CALLBACK FakeEngineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER) {
    msgrec::Record(hwnd, msg, wParam, lParam);
    if (msg == RPXM_REGISTERCLIENT || msg == RPXM_UNREGISTERCLIENT) return 1;
    if (msg == RPXM_PRINT && lParam) {
      static WORD lastPrint[10];
      std::memcpy(lastPrint, reinterpret_cast<void*>(lParam), sizeof lastPrint);
      msgrec::Log().back().lParam = reinterpret_cast<LPARAM>(lastPrint);
      return 7;
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Where the designer asked for the host to set the date format during RDXN_CREATED.
bool setDateFormatOnCreated = false;
LONG CALLBACK DateFormatNotify(HWND design, WORD code) {
  Host().notices.push_back(code);
  if (code == RDXN_CREATED && setDateFormatOnCreated) SendMessage(design, RDXM_SETDATEFORMAT, 2, 0);
  return 0;
}

class HostMessagesTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = FakeEngineProc;
    wc.lpszClassName = "DesignerTestEngine";
    RegisterClass(&wc);
    msgrec::Log().clear();
    setDateFormatOnCreated = false;
    win::automation::ClearMessageBoxes();
  }
  void TearDown() override {
    msgrec::Stop();
    DesignerTest::TearDown();
  }
  HWND UseFakeEngine() {
    HWND fake = CreateWindow("DesignerTestEngine", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    record_.engineWindow = HandleToWord(fake);
    return fake;
  }
  DesignerInstance* Inst() { return RdxInstanceOf(design_); }
};

TEST_F(HostMessagesTest, CreationAndDestructionTellTheEngineInThisOrder) {
  HWND fake = UseFakeEngine();
  msgrec::Start();
  ASSERT_TRUE(Create());
  WPARAM designWord = HandleToWord(design_);
  EXPECT_TRUE(msgrec::Sequence({
      {RPXM_SETCLIENTLONG, fake, 0},
      {RPXM_SETMETRIC, fake, 0},
      {RPXM_REGISTERCLIENT, fake, designWord},
      {RPXM_SETSTARTOPTION, fake, 1},
      {RPXM_SETAPPTITLE, fake},
      {RPXM_SETDOCTITLE, fake},
      {RPXM_SETJOBTEXT, fake, 1},
      {RPXM_SETJOBTEXT, fake, 2},
      {RPXM_ENUMOBJECTS, fake},  // the design view is built from the engine
      {RPXM_GETGRID, fake},
      {RPXM_SETMODIFIED, fake, 0},
  }));
  // The record handle given as the report's client long finds the record again.
  DWORD clientLong = static_cast<DWORD>(msgrec::Log().front().lParam);
  EXPECT_EQ(RdxInstanceFromHandle(static_cast<WORD>(clientLong)), Inst());
  char title[80] = {};
  GetWindowText(design_, title, sizeof title);
  EXPECT_STREQ(title, "Folioframe - No Report");

  msgrec::Log().clear();
  DestroyWindow(design_);
  EXPECT_TRUE(msgrec::Sequence({{RPXM_UNREGISTERCLIENT, fake, designWord}}));
  EXPECT_FALSE(IsWindow(fake));
}

TEST_F(HostMessagesTest, AHostThatSetsTheDateFormatOnCreatedKeepsTheStartOption) {
  HWND fake = UseFakeEngine();
  HostExports();
  // The notify procedure is given natively through RDXM_SETHOOK here: the record's far
  // address is replaced by one of a second export.
  static const win::ExportEntry extra[] = {ORVEK_EXPORT_ORDINAL(DateFormatNotify, 9){nullptr, nullptr, 0}};
  static const win::ExportRegistration registration(extra);
  record_.notifyProc = RdxFarProcOf(win::ModuleFromAddress(reinterpret_cast<const void*>(&DateFormatNotify)), 9);
  setDateFormatOnCreated = true;
  msgrec::Start();
  ASSERT_TRUE(Create());
  bool sawDate = false, sawStart = false;
  for (const auto& l : msgrec::Log()) {
    sawDate |= l.hwnd == fake && l.msg == RPXM_SETDATEFORMAT && l.wParam == 2;
    sawStart |= l.msg == RPXM_SETSTARTOPTION;
  }
  EXPECT_TRUE(sawDate);
  EXPECT_FALSE(sawStart);
  EXPECT_EQ(Host().notices, std::vector<WORD>{RDXN_CREATED});
}

TEST_F(HostMessagesTest, PrintBuildsTheEnginesPrintRecordFromTheOrder) {
  HWND fake = UseFakeEngine();
  record_.options = RDXCR_DESIGNOPTION;
  ASSERT_TRUE(Create());
  msgrec::Start();
  RdxPrintOrder order{0, 2, 5, 0x33, 3, 0x55};
  EXPECT_EQ(Send(RDXM_PRINT, 0, &order), 7);
  const msgrec::Logged* print = nullptr;
  for (const auto& l : msgrec::Log())
    if (l.msg == RPXM_PRINT) print = &l;
  ASSERT_NE(print, nullptr) << msgrec::Describe(msgrec::Log());
  EXPECT_EQ(print->hwnd, fake);
  const auto* rec = reinterpret_cast<const WORD*>(print->lParam);
  const WORD expected[10] = {HandleToWord(design_), 0, 2, 5, 0x33, 0x55, 3, 0, 0, 0x10};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rec[i], expected[i]) << "word at offset " << 2 * i;
}

TEST_F(HostMessagesTest, SimpleAnswers) {
  ASSERT_TRUE(Create());
  // Level slots 0..10 only.
  EXPECT_EQ(Send(RDXM_SETLEVELSHOWN, 10, 1), 1);
  EXPECT_EQ(Inst()->levels[10].shown, 1);
  for (WPARAM row : {WPARAM(11), static_cast<WPARAM>(-1)}) EXPECT_EQ(Send(RDXM_SETLEVELSHOWN, row, 1), 0);

  EXPECT_EQ(Send(RDXM_SETUSERPTR, 0, 0x12345678), 0);
  EXPECT_EQ(Send(RDXM_SETUSERPTR, 0, 5), 0x12345678);
  EXPECT_EQ(Send(RDXM_GETUSERPTR), 5);

  // A buffer shorter than the name is filled without a NUL; the version always ends in one.
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(Send(RDXM_GETFILENAME, 4, buf), 1);
  EXPECT_EQ(std::string(buf, 5), "No R#");
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(Send(RDXM_GETVERSION, 2, buf), 1);
  EXPECT_EQ(buf[1], 0);

  // Maximum size: pixels in, thousandths of an inch kept; a zero word clears both.
  EXPECT_EQ(Send(RDXM_SETMAXSIZE, 0, MAKELONG(480, 960)), 1);
  EXPECT_EQ(Inst()->maxWidth, 10000);
  EXPECT_EQ(Inst()->maxHeight, 5000);
  Send(RDXM_SETMAXSIZE, 0, MAKELONG(480, 0));
  EXPECT_EQ(Inst()->maxWidth, 0);
  EXPECT_EQ(Inst()->maxHeight, 0);

  // A null procedure changes no hook.
  RdxNotifyProc before = Inst()->notifyProc;
  EXPECT_EQ(Send(RDXM_SETHOOK, RDXHOOK_NOTIFY, 0), 0);
  EXPECT_EQ(Inst()->notifyProc, before);
}

TEST_F(HostMessagesTest, IniFileAndSection) {
  ASSERT_TRUE(Create());
  struct Case {
    const char* text;
    const char* file;
    const char* section;
  } cases[] = {
      {"C:\\WIN\\WIN.INI|Pageloom", "C:\\WIN\\WIN.INI", "Pageloom"},
      {"|Pageloom", "", "Pageloom"},
      {"REPORT.INI", "REPORT.INI", ""},
      {"A|B|C", "A", "B|C"},
  };
  for (const Case& c : cases) {
    Send(RDXM_SETINIFILE, 0, c.text);
    EXPECT_STREQ(Inst()->iniFile, c.file) << c.text;
    EXPECT_STREQ(Inst()->iniSection, c.section) << c.text;
  }
  // Longer than the fields: cut, and still terminated.
  std::string longText(200, 'f');
  longText += "|" + std::string(60, 's');
  Send(RDXM_SETINIFILE, 0, longText.c_str());
  EXPECT_EQ(std::strlen(Inst()->iniFile), 143u);
  EXPECT_EQ(std::strlen(Inst()->iniSection), 39u);
}

TEST_F(HostMessagesTest, ToolSteps) {
  ASSERT_TRUE(Create());
  struct Case {
    WORD from;
    BYTE keys;
    WORD to;
  } cases[] = {
      {RDXTOOL_SELECTOR, 0, RDXTOOL_TEXT},       {RDXTOOL_TEXT, 0, RDXTOOL_FIELD},
      {RDXTOOL_FIELD, 0, RDXTOOL_BOX},           {RDXTOOL_BOX, 0, RDXTOOL_PICTURE},
      {RDXTOOL_PICTURE, 0, RDXTOOL_LINE},        {RDXTOOL_LINE, 0, RDXTOOL_SELECTOR},
      {RDXTOOL_SELECTOR, MK_SHIFT, RDXTOOL_LINE}, {RDXTOOL_FIELD, MK_SHIFT, RDXTOOL_TEXT},
      {RDXTOOL_BOX, MK_CONTROL, RDXTOOL_SELECTOR}, {RDXTOOL_LINE, MK_CONTROL | MK_SHIFT, RDXTOOL_SELECTOR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(RDXM_SELECTTOOL, c.from), 1);
    EXPECT_EQ(Send(RDXM_SELECTTOOL, static_cast<WPARAM>(-1), c.keys), 1);
    EXPECT_EQ(Inst()->tool, c.to) << "from " << c.from << " keys " << int(c.keys);
  }
  EXPECT_EQ(Send(RDXM_SELECTTOOL, 0), 0);
  EXPECT_EQ(Send(RDXM_SELECTTOOL, 7), 0);
  EXPECT_EQ(Inst()->tool, RDXTOOL_SELECTOR);
}

TEST_F(HostMessagesTest, SnapToGridFollowsTheUnitsArithmetic) {
  ASSERT_TRUE(Create());
  // At 96 pixels per inch: 10 pixels are 104 thousandths, 5 pixels 52.
  struct Case {
    WORD units;
    WORD gridOn;
    LONG spacing;
    SHORT pixels;
    LONG snapped;
  } cases[] = {
      {0, 1, 1250, 10, 12},  // an eighth of an inch: 104 -> 125
      {0, 1, 1250, 5, 0},    // 52 -> 0
      {0, 1, 1250, 0, 0},    // position 0 stays
      {0, 0, 1250, 10, 10},  // grid off
      {1, 1, 0, 10, 11},     // 1 mm: 104 -> 118
      {1, 1, 1, 10, 11},
      {1, 1, 2, 10, 8},      // 2 mm: 104 -> 79
      {1, 1, 3, 10, 10},     // no such code: unchanged
      {1, 0, 2, 10, 10},
  };
  for (const Case& c : cases) {
    Inst()->units = c.units;
    Inst()->gridOn = c.gridOn;
    Inst()->gridSpacing = c.spacing;
    EXPECT_EQ(Send(RDXM_SNAPTOGRID, static_cast<WPARAM>(c.pixels)), c.snapped)
        << "units " << c.units << " grid " << c.gridOn << " spacing " << c.spacing << " at " << c.pixels;
  }
}

TEST_F(HostMessagesTest, CommandsGoThroughTheMapAndTheHostFirst) {
  // Host id 140 is designer command 41 (the selector); command 39 has no host id.
  record_.commandMap[41] = 140;
  record_.commandMap[39] = 0;
  record_.commandMap[20] = 0;
  ASSERT_TRUE(Create());
  Send(RDXM_SELECTTOOL, RDXTOOL_BOX);

  // The host claims its id: nothing runs.
  Host().commandAnswer = TRUE;
  Send(WM_COMMAND, 140, 0);
  EXPECT_EQ(Host().commands, std::vector<WORD>{140});
  EXPECT_EQ(Inst()->tool, RDXTOOL_BOX);
  // The host leaves it: the mapped command runs.
  Host().commandAnswer = FALSE;
  Send(WM_COMMAND, 140, 0);
  EXPECT_EQ(Inst()->tool, RDXTOOL_SELECTOR);
  // RDXM_COMMAND by designer number: the host is asked only when the map has an id.
  Host().commands.clear();
  EXPECT_EQ(Send(RDXM_COMMAND, 39), 0);
  EXPECT_EQ(Inst()->tool, RDXTOOL_FIELD);
  EXPECT_TRUE(Host().commands.empty());
  Send(RDXM_COMMAND, 41);
  EXPECT_EQ(Host().commands, std::vector<WORD>{140});
  // An accelerator is ignored while Return is down.
  Send(RDXM_SELECTTOOL, RDXTOOL_BOX);
  win::automation::KeyDown(VK_RETURN);
  win::automation::RunUntilIdle();
  Send(WM_COMMAND, 140, MAKELPARAM(0, 1));
  win::automation::KeyUp(VK_RETURN);
  win::automation::RunUntilIdle();
  EXPECT_EQ(Inst()->tool, RDXTOOL_BOX);
  Send(WM_COMMAND, 140, MAKELPARAM(0, 1));
  EXPECT_EQ(Inst()->tool, RDXTOOL_SELECTOR);
}

TEST_F(HostMessagesTest, ACommandNotCarriedOutIsRefusedInAMessageBox) {
  ASSERT_TRUE(Create());
  // A command whose part of the designer is not there yet (the command table has no
  // handler for it).
  WORD missing = 0;
  for (WORD c = 1; c <= RDXC_LAST && !missing; ++c)
    if (!RdxFindCommand(c)->handler) missing = c;
  if (!missing) GTEST_SKIP() << "every command is carried out";
  win::automation::AnswerMessageBox("Folioframe", IDOK);
  EXPECT_EQ(Send(RDXM_COMMAND, missing), 0);
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_NE(win::automation::MessageBoxesShown()[0].text.find(std::to_string(missing)), std::string::npos);
  // Numbers outside the table do nothing.
  EXPECT_EQ(Send(RDXM_COMMAND, 113), 0);
  EXPECT_EQ(Send(RDXM_COMMAND, 0), 0);
  EXPECT_EQ(win::automation::MessageBoxesShown().size(), 1u);
}

TEST_F(HostMessagesTest, SystemCloseNeedsAHostIdForClose) {
  record_.commandMap[RDXC_CLOSE] = 0;
  ASSERT_TRUE(Create());
  Send(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(design_));
  EXPECT_TRUE(Host().commands.empty());
}

TEST_F(HostMessagesTest, ActiveEditMustAcceptBeforeAnotherBecomesActive) {
  ASSERT_TRUE(Create());
  static LRESULT endAnswer = 0;
  static int endAsked = 0;
  struct Edit {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == RDX_ENDEDIT) {
        ++endAsked;
        return endAnswer;
      }
      return DefWindowProc(h, m, w, l);
    }
  };
  WNDCLASS wc{};
  wc.lpfnWndProc = Edit::Proc;
  wc.lpszClassName = "DesignerTestEdit";
  RegisterClass(&wc);
  HWND a = CreateWindow("DesignerTestEdit", "", WS_CHILD, 0, 0, 10, 10, design_, nullptr, nullptr, nullptr);
  HWND b = CreateWindow("DesignerTestEdit", "", WS_CHILD, 0, 0, 10, 10, design_, nullptr, nullptr, nullptr);
  EXPECT_EQ(Send(RDXM_SETACTIVEEDIT, reinterpret_cast<WPARAM>(a), 42), 1);
  EXPECT_EQ(Send(RDXM_GETACTIVEEDIT), reinterpret_cast<LRESULT>(a));
  EXPECT_EQ(Send(RDXM_GETACTIVEEDITDATA), 42);
  // a refuses to end its edit: b does not become active.
  EXPECT_EQ(Send(RDXM_SETACTIVEEDIT, reinterpret_cast<WPARAM>(b), 7), 0);
  EXPECT_EQ(endAsked, 1);
  EXPECT_EQ(Send(RDXM_GETACTIVEEDIT), reinterpret_cast<LRESULT>(a));
  // It accepts: none is active after a call with 0.
  endAnswer = 1;
  EXPECT_EQ(Send(RDXM_SETACTIVEEDIT, 0, 0), 1);
  EXPECT_EQ(Send(RDXM_GETACTIVEEDIT), 0);
  // A destroyed active edit is forgotten.
  Send(RDXM_SETACTIVEEDIT, reinterpret_cast<WPARAM>(b), 1);
  DestroyWindow(b);
  EXPECT_EQ(Send(RDXM_GETACTIVEEDIT), 0);
}

}  // namespace
}  // namespace designer_test
