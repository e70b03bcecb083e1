// The preview window, its buttons and notices, the page runner and the page frame; the
// preview shows the pages that print.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_preview_resource.h"
#include "report/designer/tests/preview_fixture.h"

namespace fs = std::filesystem;
namespace a = win::automation;
using namespace designer_test;

namespace {

// ---- The window on its own, under a parent that records what it is told ----

struct Told {
  // Either WM_COMMAND or WM_KEYDOWN; the recording window procedure stores no other message.
  UINT message;
  // The id of the sending control for WM_COMMAND, the virtual key for WM_KEYDOWN.
  WPARAM wParam;
  // The notice code of a WM_COMMAND; 0 for a key.
  WORD code;
};
// A function static, because a window procedure has no way to the test object. It outlives each
// test, so SetUp empties it, and a test that checks exact contents clears it between steps.
std::vector<Told>& ParentLog() {
  static std::vector<Told> log;
  return log;
}
// Reads WM_COMMAND in the 16-bit packing: the id fills wParam and the notice code is the high word
// of lParam. Recorded messages still go on to DefWindowProc, so recording changes nothing in how
// the parent behaves.
LRESULT CALLBACK RecordingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) ParentLog().push_back({msg, wParam, HIWORD(lParam)});
  if (msg == WM_KEYDOWN) ParentLog().push_back({msg, wParam, 0});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class PreviewWindowTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingParent;
    wc.lpszClassName = "PreviewTestParent";
    // The result is not checked: SetUp runs once per test, and from the second test on the class
    // name may already be registered.
    RegisterClass(&wc);
    host_ = CreateWindow("PreviewTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr,
                         nullptr, nullptr);
    ParentLog().clear();
  }
  void TearDown() override {
    if (host_) DestroyWindow(host_);
    DesignerTest::TearDown();
  }
  // The option word travels as the creation parameter, so it has to be complete before the window
  // exists. The window starts with no size and is then moved to 600 by 400, which puts its bar and
  // buttons through a size change as in real use.
  HWND Make(WORD options) {
    HWND p = CreateWindow(RDX_PREVIEW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, host_,
                          reinterpret_cast<HMENU>(RDX_PREVIEW_ID), module_,
                          reinterpret_cast<LPVOID>(static_cast<uintptr_t>(options)));
    MoveWindow(p, 0, 0, 600, 400, TRUE);
    return p;
  }
  // The buttons are children of the bar, not of the preview, hence the lookup in two steps.
  // Without a bar the answer is null, which is what the no-bar case expects for each button.
  static HWND Button(HWND preview, WORD id) {
    HWND bar = GetDlgItem(preview, RDX_PREVIEW_BAR_ID);
    return bar ? GetDlgItem(bar, id) : nullptr;
  }
  // The notice codes in order of arrival. Keys and commands from other ids are left out, so an
  // empty result does not mean that the log is empty.
  std::vector<WORD> Codes() {
    std::vector<WORD> out;
    for (const Told& t : ParentLog())
      if (t.message == WM_COMMAND && t.wParam == RDX_PREVIEW_ID) out.push_back(t.code);
    return out;
  }
  HWND host_ = nullptr;
};

TEST_F(PreviewWindowTest, TheOptionWordDecidesTheButtonsAndTheBar) {
  struct Case {
    WORD options;
    bool bar, print, close;
  } cases[] = {{0, true, true, true},
               {RDX_PREVIEWOPT_NOCLOSE, true, true, false},
               {RDX_PREVIEWOPT_NOPRINT, true, false, true},
               {RDX_PREVIEWOPT_NOBAR, false, false, false}};
  for (const Case& c : cases) {
    HWND p = Make(c.options);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetDlgItem(p, RDX_PREVIEW_BAR_ID) != nullptr, c.bar) << c.options;
    EXPECT_EQ(Button(p, RDX_PREVIEW_PRINT) != nullptr, c.print) << c.options;
    EXPECT_EQ(Button(p, RDX_PREVIEW_CLOSE) != nullptr, c.close) << c.options;
    SIZE b = RdxPreviewButtonSize();
    // The bar is the button height plus 6. The buttons stand 3 pixels from its top, which leaves 3
    // below them. Without a bar the height has to be 0, not that of a hidden bar.
    EXPECT_EQ(SendMessage(p, PVM_GETBARHEIGHT, 0, 0), c.bar ? b.cy + 6 : 0) << c.options;
    // Each case makes a preview with the same id under the same parent, so the old one goes first.
    DestroyWindow(p);
  }
}

TEST_F(PreviewWindowTest, ButtonsStandInARowAndThePrintButtonFollowsThePrinter) {
  HWND p = Make(0);
  SIZE b = RdxPreviewButtonSize();
  // The zoom button at (9, 3); 10 pixels before print, close and first, 2 between the arrows.
  const WORD order[] = {RDX_PREVIEW_ZOOM, RDX_PREVIEW_PRINT, RDX_PREVIEW_CLOSE, RDX_PREVIEW_FIRST,
                        RDX_PREVIEW_PREVIOUS, RDX_PREVIEW_NEXT, RDX_PREVIEW_LAST};
  // The space before each button in order[]. The first entry is not used, since the zoom button's
  // place is the starting x.
  const int gaps[] = {0, 10, 10, 10, 2, 2, 2};
  int x = 9;
  HWND bar = GetDlgItem(p, RDX_PREVIEW_BAR_ID);
  for (int i = 0; i < 7; ++i) {
    HWND button = Button(p, order[i]);
    ASSERT_NE(button, nullptr) << order[i];
    RECT r;
    GetWindowRect(button, &r);
    // Turns the screen rectangle into bar coordinates; a RECT is passed as its two corner points.
    MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&r), 2);
    if (i) x += gaps[i];
    EXPECT_EQ(r.left, x) << order[i];
    EXPECT_EQ(r.top, 3) << order[i];
    EXPECT_EQ(r.right - r.left, b.cx);
    // Carries the right edge on to the next button. With buttons of width w, zoom starts at 9,
    // print at w + 19, close at 2w + 29, first at 3w + 39 and previous at 4w + 41.
    x = r.right;
  }
  EXPECT_TRUE(IsWindowEnabled(Button(p, RDX_PREVIEW_PRINT)));
  // The first parameter is the state: 0 greys the print button, 1 brings it back. A new preview
  // starts with it enabled.
  SendMessage(p, PVM_ENABLEPRINT, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(Button(p, RDX_PREVIEW_PRINT)));
  SendMessage(p, PVM_ENABLEPRINT, 1, 0);
  EXPECT_TRUE(IsWindowEnabled(Button(p, RDX_PREVIEW_PRINT)));
}

TEST_F(PreviewWindowTest, ButtonsScrollBarsAndKeysReachTheParent) {
  HWND p = Make(0);
  // Lets messages left from creating the window run out, so that the first press finds an empty
  // log.
  a::RunUntilIdle();
  ParentLog().clear();
  struct Press {
    WORD id, code;
  } presses[] = {{RDX_PREVIEW_ZOOM, RDXPN_ZOOM},   {RDX_PREVIEW_PRINT, RDXPN_PRINT},
                 {RDX_PREVIEW_CLOSE, RDXPN_CLOSE}, {RDX_PREVIEW_FIRST, RDXPN_FIRST},
                 {RDX_PREVIEW_PREVIOUS, RDXPN_PREVIOUS}, {RDX_PREVIEW_NEXT, RDXPN_NEXT},
                 {RDX_PREVIEW_LAST, RDXPN_LAST}};
  for (const Press& press : presses) {
    a::ClickWindow(Button(p, press.id), 5, 5);
    // Posted: nothing arrives before the queue runs.
    EXPECT_TRUE(Codes().empty()) << press.id;
    a::RunUntilIdle();
    EXPECT_EQ(Codes(), std::vector<WORD>{press.code}) << press.id;
    ParentLog().clear();
  }
  struct Scroll {
    UINT message;
    WPARAM code;
    // The expected code for the parent. A horizontal notice is 7 above its vertical partner: line
    // up is 8022 and 8029, page down 8021 and 8028, bottom 8018 and 8025, thumb position 8024 and
    // 8031.
    WORD notice;
  } scrolls[] = {{WM_VSCROLL, SB_LINEUP, 8022},      {WM_VSCROLL, SB_LINEDOWN, 8023}, {WM_VSCROLL, SB_PAGEUP, 8020},
                 {WM_VSCROLL, SB_PAGEDOWN, 8021},    {WM_VSCROLL, SB_THUMBPOSITION, 8024},
                 {WM_VSCROLL, SB_TOP, 8019},         {WM_VSCROLL, SB_BOTTOM, 8018},  {WM_HSCROLL, SB_LINEUP, 8029},
                 {WM_HSCROLL, SB_PAGEDOWN, 8028},    {WM_HSCROLL, SB_BOTTOM, 8025},  {WM_HSCROLL, SB_THUMBPOSITION, 8031}};
  for (const Scroll& s : scrolls) {
    // The position, 42, is in the low word of lParam. Unlike the button notices, these must have
    // reached the parent when SendMessage returns, as no queue is run before the check.
    SendMessage(p, s.message, s.code, MAKELONG(42, 0));
    EXPECT_EQ(Codes(), std::vector<WORD>{s.notice}) << s.message << "/" << s.code;
    ParentLog().clear();
  }
  EXPECT_EQ(LOWORD(SendMessage(p, PVM_GETHSCROLL, 0, 0)), 42);
  // Dragging the thumb and the end of a scroll tell the parent nothing; only the final
  // SB_THUMBPOSITION does.
  SendMessage(p, WM_VSCROLL, SB_THUMBTRACK, MAKELONG(7, 0));
  SendMessage(p, WM_VSCROLL, SB_ENDSCROLL, 0);
  EXPECT_TRUE(Codes().empty());

  // PageDown pressed while a button has the focus goes to the parent, which scrolls.
  SetFocus(Button(p, RDX_PREVIEW_NEXT));
  a::PressKey(VK_NEXT);
  a::RunUntilIdle();
  ASSERT_FALSE(ParentLog().empty());
  EXPECT_EQ(ParentLog()[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(ParentLog()[0].wParam, static_cast<WPARAM>(VK_NEXT));
  // The key arrives as a key: the preview does not turn it into a scroll notice itself.
  EXPECT_TRUE(Codes().empty());
}

// ---- In a design window ----

class PreviewPagesTest : public PreviewTest {
 protected:
  // Answers, message boxes and beeps are kept outside the test object, and a test below counts
  // beeps exactly, so each test starts with none.
  void SetUp() override {
    PreviewTest::SetUp();
    a::ClearAnswers();
    a::ClearMessageBoxes();
    a::ClearBeeps();
  }
  // A report on the test data: several pages.
  void TestDataReport(WORD pageCache = 0) {
    ASSERT_TRUE(CreateWithReport());
    AddInput("NAME", RPXTYPE_STRING);
    AddInput("AMOUNT", RPXTYPE_NUMBER);
    AddInput("HIRED", RPXTYPE_DATE);
    DetailFields({"NAME", "AMOUNT", "HIRED"});
    // Set before the callers start the run, so that the whole run is formatted with this setting.
    SendEngine(RPXM_SETPAGECACHE, pageCache);
    ASSERT_EQ(RdxRestoreLink(Inst()), 1);
  }
  // Needs a started run. Counts the first page and then each successful step, so two successful
  // steps make 3 pages. It leaves the run on page 1, which the callers rely on.
  int CountPages() {
    SendEngine(RPXM_FIRSTPAGE);
    int n = 1;
    while (SendEngine(RPXM_NEXTPAGE)) ++n;
    SendEngine(RPXM_FIRSTPAGE);
    return n;
  }
  // Only registers the answer; the dialog opens in the RdxPageRunner call that follows. The
  // pointer is kept until then, so the text must live that long, as a string literal does.
  void GoTo(const char* page) {
    a::AnswerDialog("RDXDLGGG", [page](HWND dlg) {
      a::SetFieldText(dlg, RDX_GETGOTO_EDIT, page);
      a::PressButton(dlg, IDOK);
    });
  }
};

// The parameter is the page cache word handed to TestDataReport.
class PageRunnerTest : public PreviewPagesTest, public ::testing::WithParamInterface<WORD> {};

// With the engine's page cache on and off.
TEST_P(PageRunnerTest, ThePageRunnerGoesBackToLastAndToAPage) {
  TestDataReport(GetParam());
  ASSERT_TRUE(StartRun());
  int pages = CountPages();
  // With at least five pages, the page before the last is 4 or higher, so the later jump to page 2
  // is really a jump backwards.
  ASSERT_GE(pages, 5);
  EXPECT_EQ(Page(), 1);
  // Previous on page 1 does nothing.
  EXPECT_EQ(RdxPageRunner(Inst(), RDX_RUN_PREVIOUS), 1);
  EXPECT_EQ(Page(), 1);
  // The runner has to leave this at 0 whichever way it ends: after doing nothing, after a jump and
  // after a stop.
  EXPECT_EQ(Inst()->suppressPageRepaint, 0);

  EXPECT_EQ(RdxPageRunner(Inst(), RDX_RUN_LAST), 1);
  EXPECT_EQ(Page(), pages);
  EXPECT_EQ(RdxPageRunner(Inst(), RDX_RUN_PREVIOUS), 1);
  EXPECT_EQ(Page(), pages - 1);
  // Below the current page: the run starts again and formats forward to it.
  GoTo("2");
  EXPECT_EQ(RdxPageRunner(Inst(), RDX_RUN_GOTO), 1);
  EXPECT_EQ(Page(), 2);
  // A number past the end is no error: the run stops on the last page and the runner still answers
  // 1.
  GoTo("9999");
  EXPECT_EQ(RdxPageRunner(Inst(), RDX_RUN_GOTO), 1);
  EXPECT_EQ(Page(), pages);
  EXPECT_EQ(Inst()->suppressPageRepaint, 0);
  // The run-to-page caption names the target.
  std::string caption;
  GoTo("3");
  a::AnswerDialog("RDXDLGGO", [&](HWND dlg) {
    char text[96];
    GetWindowText(dlg, text, sizeof text);
    caption = text;
  });
  // Two dialogs open within this call, first the one asking for the page and then the one shown
  // while running, so both answers are registered beforehand.
  EXPECT_EQ(RdxPageRunner(Inst(), RDX_RUN_GOTO), 1);
  EXPECT_EQ(caption, "Gehe zur Seite: 3");
  EXPECT_EQ(Page(), 3);
  EndRun();
}

INSTANTIATE_TEST_SUITE_P(PageCache, PageRunnerTest, ::testing::Values(WORD{0}, WORD{1}));

TEST_F(PreviewPagesTest, TheGoToDialogWantsAPositiveNumberAndStopKeepsThePageReached) {
  TestDataReport();
  ASSERT_TRUE(StartRun());
  int pages = CountPages();
  // Zero and a text keep the dialog open with a beep; Cancel ends it with 0.
  a::AnswerDialog("RDXDLGGG", [](HWND dlg) {
    a::SetFieldText(dlg, RDX_GETGOTO_EDIT, "0");
    a::PressButton(dlg, IDOK);
    a::SetFieldText(dlg, RDX_GETGOTO_EDIT, "x");
    a::PressButton(dlg, IDOK);
    // Checked after both refusals and before Cancel, so it shows that neither press of OK closed
    // the dialog.
    EXPECT_FALSE(a::DialogEnded(dlg));
    a::PressButton(dlg, IDCANCEL);
  });
  EXPECT_EQ(RdxPageRunner(Inst(), RDX_RUN_GOTO), 0);
  EXPECT_EQ(a::Beeps().size(), 2u);
  EXPECT_EQ(Page(), 1);
  // Stop at once: the run stays where it was.
  a::AnswerDialog("RDXDLGGO", [](HWND dlg) { a::PressButton(dlg, IDCANCEL); });
  // Stopping a run that has begun still answers 1; only cancelling the page dialog, as above,
  // answers 0.
  EXPECT_EQ(RdxPageRunner(Inst(), RDX_RUN_LAST), 1);
  EXPECT_LT(Page(), pages);
  EXPECT_EQ(Inst()->suppressPageRepaint, 0);
  EndRun();
}

TEST_F(PreviewPagesTest, ThePreviewShowsExactlyThePagesThatPrint) {
  if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext is needed (scripts/setup)";
  TestDataReport();
  ASSERT_TRUE(StartRun());
  std::vector<std::vector<std::string>> shown;
  // The words are taken before each step forward, so page 1 is included and the loop ends after
  // the last page.
  do {
    shown.push_back(PreviewWords());
  } while (SendEngine(RPXM_NEXTPAGE));
  ASSERT_GE(shown.size(), 5u);
  fs::path out = Scratch() / "printed";
  // Emptied first, so that a PDF from an earlier run cannot be picked up below.
  fs::remove_all(out);
  fs::create_directories(out);
  setenv("ORVEK_OUTPUT_DIR", out.c_str(), 1);
  WORD record[10] = {0, 1, 0, 0, 0, 0, 1, 0xFFFF, 0, 0x06};  // all pages, one copy, no paper prompts
  SendEngine(RPXM_PRINT, 0, record);
  // Points the output back at the scratch directory, as the environment outlives this test.
  setenv("ORVEK_OUTPUT_DIR", Scratch().c_str(), 1);
  EndRun();
  fs::path pdf;
  for (auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".pdf") pdf = e.path();
  ASSERT_FALSE(pdf.empty());
  fs::path txt = out / "pages.txt";
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'").c_str()), 0);
  std::ifstream in(txt);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<std::string>> printed;
  size_t start = 0;
  // pdftotext ends each page with a form feed, so only text before one counts as a page: "A\fB\f"
  // gives the two pages A and B, and no empty third.
  for (size_t ff; (ff = all.find('\f', start)) != std::string::npos; start = ff + 1) {
    std::vector<std::string> words = Words(all.substr(start, ff - start));
    // The order of words in the PDF text depends on the layout, so pages are compared as sorted
    // lists: the same words, equally often, wherever they stand.
    std::sort(words.begin(), words.end());
    printed.push_back(words);
  }
  ASSERT_EQ(printed.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], printed[i]) << "page " << i + 1;
}

TEST_F(PreviewPagesTest, ThePageFrameStandsBelowTheBarAndNoticesBecomeCommands) {
  TestDataReport();
  ASSERT_TRUE(StartRun());
  HWND preview = Inst()->preview;
  MoveWindow(preview, 0, 0, 400, 300, TRUE);
  // At 1:1 the page starts right below the bar and no frame is told.
  RECT none{-5, -5, -5, -5};
  // The -5 is a marker. Finding it unchanged afterwards shows that painting at 1:1 set no page
  // rectangle.
  SendMessage(preview, PVM_SETPAGERECT, 0, reinterpret_cast<LPARAM>(&none));
  EXPECT_FALSE(PreviewTexts().empty());
  RECT told{};
  SendMessage(preview, PVM_GETPAGERECT, 0, reinterpret_cast<LPARAM>(&told));
  EXPECT_EQ(told.left, -5);
  // Zoomed, narrower than the page: the left edge half a scroll-bar width in.
  Inst()->zoom[0] = 1;
  // The zoom is a fraction, here 1/2, so the page width of 8500 is expected below as 4250 before
  // its conversion to pixels.
  Inst()->zoom[1] = 2;
  SendEngine(RPXM_SETZOOM, 0, Inst()->zoom);
  EXPECT_FALSE(PreviewTexts().empty());
  SendMessage(preview, PVM_GETPAGERECT, 0, reinterpret_cast<LPARAM>(&told));
  SHORT bar = static_cast<SHORT>(RdxPreviewBarHeight());
  EXPECT_EQ(told.left, RPXGETSCREENPIXELS(static_cast<SHORT>(RdxLibrary().vScrollWidth / 2), FALSE));
  // The bar height and a quarter more. The sum is done in report units and converted back, so that
  // it rounds as the frame does; multiplying before dividing keeps the fraction until last, as 30
  // * 5 / 4 gives 37.
  EXPECT_EQ(told.top, RPXGETSCREENPIXELS(static_cast<SHORT>(RPXGETSCREENINCHES(bar, TRUE) * 5 / 4), TRUE));
  EXPECT_EQ(told.right - told.left, RPXGETSCREENPIXELS(static_cast<SHORT>(8500 / 2), FALSE));
  // A preview that hands over no display context paints nothing.
  EXPECT_EQ(RdxRoutePreviewNotification(Inst(), RDXPN_PAINT), 1);
  // The strips beside the page, above it below the bar and left of it, are in the
  // window colour.
  HDC screen = GetDC(preview);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen's context, not the memory one: a new memory context holds a monochrome
  // bitmap, and a bitmap compatible with it would lose the colours compared below.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RdxPaintPreviewPage(Inst(), memory);
  // GetPixel takes logical coordinates, so any origin left by the painting is reset before window
  // positions are read.
  SetWindowOrg(memory, 0, 0);
  COLORREF window = GetSysColor(COLOR_WINDOW);
  // The strip is only about a quarter of the bar's height, hence the sample one pixel below the
  // bar.
  EXPECT_EQ(GetPixel(memory, 200, bar + 1), window) << "above the page";
  EXPECT_EQ(GetPixel(memory, told.left / 2, told.top + 20), window) << "left of the page";
  EXPECT_NE(GetPixel(memory, told.left, told.top + 20), window) << "the frame";
  // The bitmap has to leave the context before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(preview, screen);

  // The buttons' notices run the designer commands through the host's menu ids.
  Host().commandAnswer = TRUE;
  struct Case {
    WORD code, command;
  } cases[] = {{RDXPN_PREVIOUS, RDXC_PREVIOUSPAGE}, {RDXPN_FIRST, RDXC_FIRSTPAGE}, {RDXPN_NEXT, RDXC_NEXTPAGE},
               {RDXPN_LAST, RDXC_LASTPAGE},         {RDXPN_CLOSE, RDXC_DESIGN}};
  for (const Case& c : cases) {
    Host().commands.clear();
    EXPECT_EQ(RdxRoutePreviewNotification(Inst(), c.code), 1);
    EXPECT_EQ(Host().commands, std::vector<WORD>{c.command}) << c.code;
  }
  // The zoom button alternates between fit in window and actual size.
  Host().commands.clear();
  Inst()->zoomMode = RDXC_FITINWINDOW;
  RdxRoutePreviewNotification(Inst(), RDXPN_ZOOM);
  Inst()->zoomMode = RDXC_ACTUALSIZE;
  RdxRoutePreviewNotification(Inst(), RDXPN_ZOOM);
  EXPECT_EQ(Host().commands, (std::vector<WORD>{RDXC_ACTUALSIZE, RDXC_FITINWINDOW}));
  // Print, whatever it did, shows the first page afresh.
  SendEngine(RPXM_NEXTPAGE);
  Host().commands.clear();
  EXPECT_EQ(RdxRoutePreviewNotification(Inst(), RDXPN_PRINT), 1);
  EXPECT_EQ(Host().commands, std::vector<WORD>{RDXC_PRINT});
  // The step to the next page before printing makes this a real check: the run was no longer on
  // page 1.
  EXPECT_EQ(Page(), 1);
  // A code that is no known notice answers 0, where the handled ones answer 1.
  EXPECT_EQ(RdxRoutePreviewNotification(Inst(), 8040), 0);
  EndRun();
}

}  // namespace
