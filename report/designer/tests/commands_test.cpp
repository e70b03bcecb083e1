// The command table against model states: a host menu with an item for every command
// (the command map is the identity) is set up at WM_INITMENU in each state, and the
// items the state decides are read back; then the executor's own paths.
#include <filesystem>
#include <fstream>
#include <functional>

#include "report/designer/commands/rdx_commands.h"
#include "report/designer/tests/command_test_support.h"

namespace designer_test {
namespace {

namespace fs = std::filesystem;

// The menu is built on the first MenuState() and kept; each further call only sends WM_INITMENU
// again. Enabled() and Checked() read what that message left in the items, so a test calls
// MenuState() after a change of state and before reading. Item ids equal command numbers because
// Record() maps each number to itself.
class CommandsTest : public CommandTest {
 protected:
  // No window owns the menu, which is only passed along with WM_INITMENU, so it is destroyed here;
  // destroying the bar takes its pop-up with it.
  void TearDown() override {
    if (menu_) DestroyMenu(menu_);
    CommandTest::TearDown();
  }
  // A menu bar with one pop-up holding the items 1 to 112.
  HMENU MenuState() {
    if (!menu_) {
      menu_ = CreateMenu();
      HMENU popup = CreatePopupMenu();
      for (UINT id = 1; id <= 112; ++id) AppendMenu(popup, MF_STRING, id, ("Command " + std::to_string(id)).c_str());
      AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&All");
    }
    Send(WM_INITMENU, reinterpret_cast<WPARAM>(menu_), 0);
    return menu_;
  }
  // Ids have to lie in 1 to 112, the only items there are. They sit in the pop-up, which a lookup
  // by command reaches from the bar.
  bool Enabled(WORD id) { return !(GetMenuState(menu_, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)); }
  bool Checked(WORD id) { return (GetMenuState(menu_, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

  HMENU menu_ = nullptr;
};

// The setup of each case runs in a window that holds a new report, unless it says
// otherwise.
struct MenuCase;

// The set-up functions in kCases are lambdas outside the class, so the using lines make the
// protected helpers they call public.
class MenuStateCases : public CommandsTest {
 public:
  using CommandTest::Command;
  using CommandTest::Detail;
  using DesignerTest::SendEngine;
  WORD line = 0, second = 0, a = 0, b = 0, text = 0, other = 0;
  // Gives each case the same layout: on the first line a from 100 to 600, b from 1000 to 1500 and
  // the background text from 2000 to 2500; on a second line behind it other, at the same x as a.
  // The ids belong to the current report and are overwritten for the next one.
  void Fields() {
    WORD detail = Detail();
    line = FirstLine(detail);
    second = AddLine(detail, line);
    a = AddField(line, 0, 100, 500);
    b = AddField(line, a, 1000, 500);
    text = AddField(line, b, 2000, 500, true);
    other = AddField(second, 0, 100, 500);
  }
  // Select(0) comes first so that each toggle adds to an empty selection; an id listed twice would
  // drop out again.
  void Pick(std::vector<WORD> ids) {
    Select(0);
    for (WORD id : ids) Select(id, RDXSELECT_TOGGLE);
  }
  void Run(const MenuCase& c);
};

// Numbers left out of a list are not checked, and one may stand in two lists, such as 63, which a
// new report shows both enabled and checked.
struct MenuCase {
  const char* state;
  std::function<void(MenuStateCases&)> setUp;  // null: a design window without a report
  std::vector<WORD> enabled, grayed, checked, unchecked;
};

// A failed ASSERT leaves only this function, so the loop that calls it still clears up and goes on
// with the next state; the trace names the state in each failure.
void MenuStateCases::Run(const MenuCase& c) {
    SCOPED_TRACE(c.state);
    // An empty std::function tests false, whereas the empty-bodied lambda of the second case tests
    // true and so gets a report with the layout of Fields() and nothing selected.
    if (c.setUp) {
      ASSERT_TRUE(CreateWithNewReport());
      Fields();
      c.setUp(*this);
    } else {
      // record_ is shared by all the cases, and this branch does not pass through
      // CreateWithNewReport(), which does the same reset.
      record_.engineWindow = 0;
      ASSERT_TRUE(Create());
    }
    MenuState();
    for (WORD id : c.enabled) {
      // A command whose part of the designer is not there yet stays grayed.
      if (!RdxFindCommand(id)->handler)
        EXPECT_FALSE(Enabled(id)) << "command " << id << " not there yet";
      else
        EXPECT_TRUE(Enabled(id)) << "command " << id << " enabled";
    }
    for (WORD id : c.grayed) EXPECT_FALSE(Enabled(id)) << "command " << id << " grayed";
    for (WORD id : c.checked) EXPECT_TRUE(Checked(id)) << "command " << id << " checked";
    for (WORD id : c.unchecked) EXPECT_FALSE(Checked(id)) << "command " << id << " not checked";
}

// The cases work by contrast: 39 and 41 swap their check marks between a new report and the
// selector tool, 20 and 21 between a new report and preview, and 63 loses its mark but stays
// enabled with the grid off.
const MenuCase kCases[] = {
    {"no report", nullptr, {22, 30, 62}, {5, 9, 13, 18, 20, 21, 25, 29, 31, 32, 33, 38, 63, 75, 97, 4, 14, 42}, {}, {20, 21, 63}},
    {"a new report, nothing selected",
     [](MenuStateCases&) {},
     {5, 20, 21, 22, 30, 31, 32, 62, 75, 76, 9, 13, 25, 33, 38, 39, 40, 41, 63, 78, 79, 81, 97, 99, 101, 29},
     {18, 4, 7, 8, 10, 11, 14, 15, 80, 102, 103, 104, 112, 1, 2, 3, 19, 73, 58, 12, 36, 37, 23, 42, 44, 64},
     {20, 63, 39},
     {21, 36, 37, 41, 38, 40, 81, 101}},
    {"one field",
     [](MenuStateCases& t) { t.Pick({t.a}); },
     {4, 7, 8, 14, 18, 58, 96, 103, 104, 112},
     {1, 2, 3, 10, 11, 15, 19, 73, 80, 102}, {}, {}},
    {"one background text",
     [](MenuStateCases& t) { t.Pick({t.text}); },
     {102, 103, 104, 112, 4},
     {14}, {}, {}},
    {"one line",
     [](MenuStateCases& t) { t.Pick({t.line}); },
     {4, 7, 8, 15, 18, 104, 112},
     {14, 58, 102, 103}, {}, {}},
    {"two lines",
     [](MenuStateCases& c) {
       // One line alone enables 15, 104 and 112; a second one grays all three, while 4 and 18 stay
       // enabled.
       c.Pick({c.line, c.second});
     },
     {4, 18},
     {15, 104, 112}, {}, {}},
    {"a field and a line: borders and colours need one or the other",
     [](MenuStateCases& c) {
       // One field alone enables 14 and one line alone 15; with one of each both are enabled, but
       // 104 and 112, which either alone would enable, are grayed.
       c.Pick({c.a, c.second});
     },
     {103, 14, 15},
     {104, 112}, {}, {}},
    {"fields on separate lines can be aligned",
     [](MenuStateCases& c) {
       // Both fields start at x 100, so 1, 2 and 3 depend on the fields being on separate lines
       // and not on their being out of line.
       c.Pick({c.a, c.other});
     },
     {1, 2, 3},
     {19, 73}, {}, {}},
    {"fields sharing a line can be linked",
     [](MenuStateCases& c) {
       // a ends at 600 and b starts at 1000, so the two share a line with a gap between them and
       // are not linked yet.
       c.Pick({c.a, c.b});
     },
     {19},
     {1, 2, 3, 73}, {}, {}},
    {"a field that follows its predecessor can be unlinked",
     [](MenuStateCases& c) {
       // Makes b follow a, with a in the low word and b in the high word. Without it b would only
       // stand behind a on the line, and 73 would have nothing to undo.
       c.SendEngine(RPXM_MOVEFIELD, 0, MAKELONG(c.a, c.b));
       c.Pick({c.b});
     },
     {73},
     {19}, {}, {}},
    {"one block",
     [](MenuStateCases& t) { t.Pick({t.Detail()}); },
     {10, 18},
     {4, 7, 8, 11, 58}, {}, {}},
    {"the selector tool",
     [](MenuStateCases& t) { t.Command(RDXC_TOOLSELECTOR); },
     {41},
     {},
     {41},
     {39}},
    {"grid off",
     [](MenuStateCases& t) { t.Command(RDXC_GRID); },
     {63},
     {},
     {},
     {63}},
    {"preview",
     [](MenuStateCases& t) {
       // One selected field enables 4, 14 and 18 in the design view, so finding them grayed below
       // shows that preview itself grays them.
       t.Pick({t.a});
       t.Command(RDXC_PREVIEW);
     },
     {5, 20, 21, 31, 32, 36, 22, 30, 23, 24, 26, 98, 105},
     {9, 13, 18, 33, 38, 63, 4, 14},
     {21, 36},
     {20, 37}},
};

// All states run within one test, so SetUp() and TearDown() do not come between them and the loop
// has to clear up after each. The modified flag is cleared before the window goes, so that closing
// asks nothing, and the handles are reset so that the next state builds its own window and menu
// and TearDown() finds nothing stale.
TEST_F(MenuStateCases, EveryStateEnablesAndChecksItsCommands) {
  for (const MenuCase& c : kCases) {
    Run(c);
    if (design_ && IsWindow(design_)) {
      SendEngine(RPXM_SETMODIFIED, 0);
      DestroyWindow(design_);
    }
    design_ = nullptr;
    if (menu_) DestroyMenu(menu_);
    menu_ = nullptr;
  }
}

TEST_F(CommandsTest, AFocusedEditDecidesTheEditCommands) {
  ASSERT_TRUE(CreateWithNewReport());
  // The edit is a child of the design window, so the focus stays within the designer while it is
  // typed in.
  HWND edit = CreateWindow("EDIT", "abc", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, design_, nullptr, nullptr, nullptr);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0));
  MenuState();
  for (WORD id : {4, 7, 8}) EXPECT_FALSE(Enabled(id)) << id << ": no text selected";
  // Selects "ab". Nothing is selected in the report at this point, so only the edit can enable the
  // three commands.
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 2));
  MenuState();
  for (WORD id : {4, 7, 8}) EXPECT_TRUE(Enabled(id)) << id << ": text selected";
  EXPECT_FALSE(Enabled(100)) << "no format pasting into an edit";
  // Delete, copy and cut act on the edit's text, not on the report.
  WORD field = AddField(FirstLine(Detail()), 0, 100, 500);
  // With both a field and edit text selected, the command has two possible targets. The focus is
  // set again afterwards, since the focus at the time of the command decides between them.
  Select(field);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 1));
  Command(RDXC_CLEAR);
  char buf[16] = "";
  GetWindowText(edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "bc");
  RpxKindInfo kind{};
  EXPECT_EQ(SendEngine(RPXM_GETKIND, field, &kind), 1) << "the field stays";
}

TEST_F(CommandsTest, TheExecutorRunsNothingOutsideTheTableAndRefusesWhatIsNotThere) {
  ASSERT_TRUE(CreateWithNewReport());
  // The table runs from 1 to 112, so these numbers lie just below it and above it.
  for (WORD command : {0, 113, 127, 128}) Send(RDXM_COMMAND, command, 0);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  EXPECT_NE(ReportId(), 0);
  // A command whose part of the designer is not there says so.
  for (WORD command = 1; command <= 112; ++command) {
    // Entries with a handler are only looked up, not run. The number is compared as well, since a
    // table out of order could hand back a neighbouring entry.
    const RdxCommand* entry = RdxFindCommand(command);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->command, command);
    if (entry->handler) continue;
    // Cleared for each command so that the count of one below covers this command's box alone. The
    // answer is queued first because the box opens inside the call.
    au::ClearMessageBoxes();
    au::AnswerMessageBox("Folioframe", IDOK);
    EXPECT_EQ(RdxExecuteCommand(Inst(), command, 0), 0);
    ASSERT_EQ(au::MessageBoxesShown().size(), 1u) << "command " << command;
    EXPECT_NE(au::MessageBoxesShown()[0].text.find(std::to_string(command)), std::string::npos);
  }
}

TEST_F(CommandsTest, PreviewRunsTheReportInPlaceOfTheBandsAndDesignBringsThemBack) {
  ASSERT_TRUE(CreateWithNewReport());
  // Starts from the design view, so that the number of bands taken below is the one Design has to
  // restore.
  Command(RDXC_DESIGN);
  auto bands = [&] {
    int n = 0;
    for (auto& row : Inst()->blocks)
      for (auto& slot : row) n += slot.band != nullptr;
    return n;
  };
  auto running = [&] {
    RpxReportInfo info{};
    SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
    return info.runActive != 0;
  };
  int designed = bands();
  EXPECT_GT(designed, 0);
  Command(RDXC_PREVIEW);
  EXPECT_EQ(Inst()->previewMode, 1);
  EXPECT_TRUE(running());
  EXPECT_EQ(bands(), 0);
  // Reads the window's own style bit. The parent is created hidden and not shown here, so
  // IsWindowVisible would report any child as not visible.
  auto shown = [](HWND w) { return (GetWindowLong(w, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_TRUE(shown(Inst()->preview));
  EXPECT_FALSE(shown(Inst()->canvas));
  Command(RDXC_PREVIEW);
  EXPECT_TRUE(running()) << "a second Preview changes nothing";
  Command(RDXC_DESIGN);
  EXPECT_EQ(Inst()->previewMode, 0);
  EXPECT_FALSE(running());
  EXPECT_EQ(bands(), designed);
  EXPECT_FALSE(shown(Inst()->preview));
  EXPECT_TRUE(shown(Inst()->canvas));
}

TEST_F(CommandsTest, CollapseAndExpandAllReachEveryBlockOfTheView) {
  ASSERT_TRUE(CreateWithNewReport());
  Command(RDXC_DESIGN);
  // The ids are gathered before either command runs, so both are checked against the same set of
  // blocks; a slot with id 0 holds none.
  std::vector<WORD> blocks;
  for (auto& row : Inst()->blocks)
    for (auto& slot : row)
      if (slot.blockId) blocks.push_back(slot.blockId);
  ASSERT_FALSE(blocks.empty());
  MenuState();
  EXPECT_TRUE(Enabled(RDXC_COLLAPSEALL)) << "the detail block has a line and is expanded";
  Command(RDXC_COLLAPSEALL);
  for (WORD block : blocks) EXPECT_EQ(SendEngine(RPXM_GETSHOWN, block), 0) << block;
  // The items still show the state from before the command until WM_INITMENU is sent again.
  MenuState();
  EXPECT_FALSE(Enabled(RDXC_COLLAPSEALL));
  EXPECT_TRUE(Enabled(RDXC_EXPANDALL));
  Command(RDXC_EXPANDALL);
  for (WORD block : blocks) EXPECT_EQ(SendEngine(RPXM_GETSHOWN, block), 1) << block;
  // The instance keeps its own collapsed flag for each slot beside the engine's shown state, and
  // the two have to agree after the command.
  for (auto& row : Inst()->blocks)
    for (auto& slot : row) EXPECT_EQ(slot.collapsed, 0);
}

TEST_F(CommandsTest, ActualSizeInThePreviewFormatsUpToTheShownPage) {
  // Has to be set before the window is created, as the record is handed over at creation.
  record_.linkDisplay = 1;  // the report runs on test data
  ASSERT_TRUE(CreateWithNewReport());
  RpxInputCreate input{0, RPXTYPE_STRING, 0, "Name"};
  ASSERT_NE(SendEngine(RPXM_ADDINPUT, 0, &input), 0);
  WORD detail = Detail(), line = FirstLine(detail);
  ASSERT_NE(AddField(line, 0, 100, 2000, false, "Name"), 0);
  // Tall detail lines: a few rows fill a page.
  SendEngine(RPXM_SETMINHEIGHT, line, 3000);
  Command(RDXC_PREVIEW);
  ASSERT_EQ(Inst()->previewMode, 1);
  // Counts from the first page and goes up with each successful step, so two successes give 3; a
  // command that returns 0 ends the loop early.
  int page = 1;
  for (; page < 3 && RdxExecuteCommand(Inst(), RDXC_NEXTPAGE, 0); ++page) {
  }
  if (page < 3) GTEST_SKIP() << "the test data gave fewer than three pages";
  ASSERT_EQ(static_cast<SHORT>(SendEngine(RPXM_GETPAGENUMBER)), 3);
  Command(RDXC_ACTUALSIZE);
  EXPECT_EQ(static_cast<SHORT>(SendEngine(RPXM_GETPAGENUMBER)), 3) << "the shown page is formatted again";
  EXPECT_EQ(Inst()->suppressPageRepaint, 0);
  EXPECT_EQ(Inst()->zoom[0], Inst()->zoom[1]);
}

TEST_F(CommandsTest, ToolCommandsSetTheTool) {
  ASSERT_TRUE(CreateWithNewReport());
  struct {
    WORD command, tool;
  } cases[] = {{RDXC_TOOLBOX, 5}, {RDXC_TOOLFIELD, 3}, {RDXC_TOOLLINE, 2}, {RDXC_TOOLSELECTOR, 4},
               {RDXC_TOOLPICTURE, 6}, {RDXC_TOOLTEXT, 1}};
  // The commands run one after another in the same window, so each has to replace the tool set
  // before it.
  for (auto c : cases) {
    Command(c.command);
    EXPECT_EQ(Inst()->tool, c.tool) << "command " << c.command;
  }
}

TEST_F(CommandsTest, GridTogglesTheEnginesGridKeepingItsSpacing) {
  ASSERT_TRUE(CreateWithNewReport());
  // The low word is the switch and the high word the spacing. With a spacing of 8 the value goes
  // from 0x00080001 to 0x00080000 and back.
  DWORD grid = static_cast<DWORD>(SendEngine(RPXM_GETGRID));
  ASSERT_EQ(LOWORD(grid), 1) << "a new report starts with the grid on";
  Command(RDXC_GRID);
  EXPECT_EQ(static_cast<DWORD>(SendEngine(RPXM_GETGRID)), static_cast<DWORD>(MAKELONG(0, HIWORD(grid))));
  Command(RDXC_GRID);
  EXPECT_EQ(static_cast<DWORD>(SendEngine(RPXM_GETGRID)), grid);
}

TEST_F(CommandsTest, QuickReportAsksBeforeClearingAndCancelLeavesTheReport) {
  ASSERT_TRUE(CreateWithNewReport());
  RpxInputCreate input{0, RPXTYPE_STRING, 0, "Name"};
  ASSERT_NE(SendEngine(RPXM_ADDINPUT, 0, &input), 0);
  // An empty layout: nothing is asked.
  Command(RDXC_QUICKREPORT);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  size_t made = Objects(RPXK_FIELD).size();
  ASSERT_GT(made, 0u);
  // This field is not one the command made, so it tells the outcomes apart: Cancel leaves made + 1
  // fields, while OK removes it and leaves made again.
  WORD mine = AddField(FirstLine(Detail()), 0, 6000, 300);
  au::AnswerMessageBox("Folioframe", IDCANCEL);
  Command(RDXC_QUICKREPORT);
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text, "Alle bestehenden Felder, Rahmen, Zeilen und Spalten werden gel\xF6scht.");
  EXPECT_EQ(Objects(RPXK_FIELD).size(), made + 1) << "Cancel keeps every field";
  au::AnswerMessageBox("Folioframe", IDOK);
  Command(RDXC_QUICKREPORT);
  std::vector<WORD> after = Objects(RPXK_FIELD);
  EXPECT_EQ(std::find(after.begin(), after.end(), mine), after.end()) << "OK clears the old layout";
  EXPECT_EQ(after.size(), made);
}

TEST_F(CommandsTest, PrintAllWritesThePagesWithoutADialog) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is needed (scripts/setup)";
  ASSERT_TRUE(CreateWithNewReport());
  fs::path out = Scratch() / "print-all";
  // The scratch folder outlasts a run, and a PDF left from an earlier one would upset the count of
  // one below.
  fs::remove_all(out);
  fs::create_directories(out);
  setenv("ORVEK_OUTPUT_DIR", out.c_str(), 1);
  WORD header = Block(RPXLEVEL_REPORT, RPXBLOCK_HEADER);
  ASSERT_NE(header, 0);
  // The header may have no line yet, in which case FirstLine() gives 0 and one is made. The
  // field's expression is a quoted constant and so needs no input.
  WORD line = FirstLine(header) ? FirstLine(header) : AddLine(header);
  ASSERT_NE(AddField(line, 0, 100, 3000, false, "'Quarterly figures'"), 0);
  EXPECT_EQ(RdxExecuteCommand(Inst(), RDXC_PRINTALL, 0), 1);
  std::vector<fs::path> pdfs;
  for (auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
  ASSERT_EQ(pdfs.size(), 1u);
  fs::path txt = out / "print.txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdfs[0].string() + "' '" + txt.string() + "'").c_str()), 0);
  std::ifstream in(txt);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Quarterly figures"), std::string::npos) << text;
  EXPECT_FALSE(Inst()->previewMode) << "a run started for printing ends after it";
  RpxReportInfo info{};
  SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
  EXPECT_EQ(info.runActive, 0);
  // The variable holds for the whole process and SetUpTestSuite() sets it only once per suite, so
  // it is put back for the tests that follow.
  setenv("ORVEK_OUTPUT_DIR", Scratch().c_str(), 1);
}

}  // namespace
}  // namespace designer_test
