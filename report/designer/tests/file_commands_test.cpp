// The file and edit commands: a report made, saved, closed and opened again, checked
// through the engine's model; the close prompt answered every way; a save that fails
// half-way leaving the old file; delete, copy, cut and paste of the selection.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/win_commdlg.h"
#include "report/designer/commands/rdx_commands.h"
#include "report/designer/tests/command_test_support.h"

namespace designer_test {
namespace {

namespace fs = std::filesystem;

constexpr char kSaveAs[] = "Speichern unter";
// The caption is in the Windows code page, with 0xD6 as the one byte of its first letter. The
// literal is split because f is a hex digit: in one piece, the escape would run on into the
// letters after it.
constexpr char kOpen[] = "\xD6" "ffnen";
constexpr char kPrompt[] = "Berichtsdatei speichern";

// Fixture for commands run straight on the designer instance. Answers to dialogs and message boxes
// are queued before Run, because the command opens them and waits for them inside that call. Names
// typed as R:\X are then looked for on disk as root_ / "X".
class FileCommandsTest : public CommandTest {
 protected:
  // The folder is emptied for each test, so a file found there was made by that test; the checks
  // for an empty folder and for leftover files depend on this. ORVEK_DRIVE_R maps drive R to it.
  void SetUp() override {
    CommandTest::SetUp();
    root_ = Scratch() / "file-commands";
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("ORVEK_DRIVE_R", root_.c_str(), 1);
  }
  // Reads the file untranslated, so that two results can be compared byte for byte. A file that
  // can't be opened gives an empty string, not an error.
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The typed name is copied into a string that the lambda holds by value, because the lambda runs
  // only when the dialog opens, after this method has returned.
  void AnswerFileDialog(const char* caption, const char* typed) {
    std::string name = typed;
    au::AnswerDialog(caption, [name](HWND dlg) {
      au::SetFieldText(dlg, edt1, name);
      au::PressButton(dlg, IDOK);
    });
  }
  void CancelFileDialog(const char* caption) {
    au::AnswerDialog(caption, [](HWND dlg) { au::PressButton(dlg, IDCANCEL); });
  }
  // Counts over the whole notice log, so an expected figure includes everything the host was told
  // since the log was last empty.
  int Count(WORD code) { return static_cast<int>(std::count(Host().notices.begin(), Host().notices.end(), code)); }
  // Bypasses WM_COMMAND and gives the test the command's own result word: 1 when carried out, 0
  // when cancelled, failed or without effect.
  WORD Run(WORD command) { return RdxExecuteCommand(Inst(), command, 0); }
  // RDXM_GETFILENAME fills a buffer that is too short without ending it in a NUL, so the buffer
  // must stay longer than any name used in these tests.
  std::string Name() {
    char buf[160] = "";
    Send(RDXM_GETFILENAME, sizeof buf, buf);
    return buf;
  }
  fs::path root_;
};

TEST_F(FileCommandsTest, ANewReportSavedClosedAndOpenedAgainHoldsWhatWasMade) {
  ASSERT_TRUE(CreateWithNewReport());
  RpxReportInfo info{};
  ASSERT_EQ(SendEngine(RPXM_GETREPORTINFO, ReportId(), &info), 1);
  EXPECT_EQ(info.left, 1250);
  EXPECT_EQ(info.top, 1000);
  EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 0) << "a new report starts unchanged";
  WORD detail = Detail(), line = FirstLine(detail);
  AddField(line, 0, 700, 1500);
  AddBox(detail, 3000);

  // Never named: Save runs Save As, and the host hears of the save twice.
  AnswerFileDialog(kSaveAs, "R:\\SALES.JRP");
  EXPECT_EQ(Run(RDXC_SAVE), 1);
  EXPECT_EQ(Count(RDXN_BEFORESAVE), 2);
  ASSERT_TRUE(fs::exists(root_ / "SALES.JRP"));
  EXPECT_EQ(Name(), "R:\\SALES.JRP");
  EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 0);

  EXPECT_EQ(Run(RDXC_CLOSE), 1);
  EXPECT_TRUE(au::MessageBoxesShown().empty()) << "a saved report closes without asking";
  EXPECT_EQ(ReportId(), 0);
  EXPECT_EQ(Name(), "No Report");
  EXPECT_TRUE(Objects(RPXK_FIELD).empty());

  // Taken just before the open, so that the check below sees only the call made for the opened
  // report.
  int initiated = Host().initiateCalls;
  AnswerFileDialog(kOpen, "R:\\SALES.JRP");
  EXPECT_EQ(Run(RDXC_OPEN), 1);
  ASSERT_NE(ReportId(), 0);
  EXPECT_EQ(Host().initiateCalls, initiated + 1);
  EXPECT_EQ(Name(), "R:\\SALES.JRP");
  std::vector<WORD> fields = Objects(RPXK_FIELD), boxes = Objects(RPXK_GRAPHIC);
  ASSERT_EQ(fields.size(), 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(FieldInfo(fields[0]).left, 700);
  EXPECT_EQ(FieldInfo(fields[0]).width, 1500);
  RpxGraphicInfo box{};
  SendEngine(RPXM_GETGRAPHIC, boxes[0], &box);
  EXPECT_EQ(box.x, 3000);
  // Detail() is asked again because the block belongs to the report just loaded; the id in detail
  // came from the closed one.
  EXPECT_EQ(box.block, Detail());
}

TEST_F(FileCommandsTest, CancelledFileDialogsChangeNothing) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD id = ReportId();
  CancelFileDialog(kSaveAs);
  EXPECT_EQ(Run(RDXC_SAVEAS), 0);
  CancelFileDialog(kOpen);
  EXPECT_EQ(Run(RDXC_OPEN), 0);
  EXPECT_EQ(ReportId(), id);
  // Also catches a file created before the dialog was cancelled.
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(FileCommandsTest, TheClosePromptAnsweredEachWay) {
  // For each answer: what Close returns, whether the report is gone, and whether the file changed.
  // IDNO, for example, returns 1 and closes, but leaves the file's bytes as they were.
  struct Case {
    int answer;
    WORD result;
    bool closed, saved;
  } cases[] = {{IDCANCEL, 0, false, false}, {IDNO, 1, true, false}, {IDYES, 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The pass before left its file here; without this, Save As would meet an existing file from
    // the second pass on.
    fs::remove(root_ / "ASKED.JRP");
    ASSERT_TRUE(CreateWithNewReport());
    AnswerFileDialog(kSaveAs, "R:\\ASKED.JRP");
    ASSERT_EQ(Run(RDXC_SAVEAS), 1);
    // Taken after the first save and before the field is added, so a difference later means that
    // Close itself wrote the change.
    std::string before = Bytes(root_ / "ASKED.JRP");
    AddField(FirstLine(Detail()), 0, 100, 900);
    ASSERT_NE(SendEngine(RPXM_GETMODIFIED), 0);
    // Drops boxes recorded earlier, so that the count of one below is the close prompt alone.
    au::ClearMessageBoxes();
    au::AnswerMessageBox(kPrompt, c.answer);
    EXPECT_EQ(Run(RDXC_CLOSE), c.result);
    ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
    EXPECT_EQ(au::MessageBoxesShown()[0].text, "\xC4nderungen speichern unter: R:\\ASKED.JRP");
    EXPECT_EQ(ReportId() == 0, c.closed);
    EXPECT_EQ(Bytes(root_ / "ASKED.JRP") != before, c.saved);
    // After Cancel the report is still open with its added field, so the changed flag is cleared
    // before the window goes. The handle is then dead, and the next pass makes a new window.
    SendEngine(RPXM_SETMODIFIED, 0);
    DestroyWindow(design_);
    design_ = nullptr;
  }
}

TEST_F(FileCommandsTest, AReportStoredInPreviewAsksWhenClosedInDesign) {
  ASSERT_TRUE(CreateWithNewReport());
  SendEngine(RPXM_SETOPENMODE, 1);
  // Cleared after the mode is set, so that unsaved changes can't be the reason for the prompt;
  // only the stored mode is left.
  SendEngine(RPXM_SETMODIFIED, 0);
  au::AnswerMessageBox(kPrompt, IDNO);
  EXPECT_EQ(Run(RDXC_CLOSE), 1);
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text, "Bericht wird im Entwurfsmodus gespeichert! Unbenannt");
}

TEST_F(FileCommandsTest, AHostWithoutADesignCommandIsNotAskedAboutTheMode) {
  // Set before the window is made from this record. The rest matches the test above, so the
  // missing box comes down to this one map entry.
  record_.commandMap[RDXC_DESIGN] = 0;
  ASSERT_TRUE(CreateWithNewReport());
  SendEngine(RPXM_SETOPENMODE, 1);
  SendEngine(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(Run(RDXC_CLOSE), 1);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
}

TEST_F(FileCommandsTest, ASaveThatFailsHalfWayKeepsTheOldFile) {
  ASSERT_TRUE(CreateWithNewReport());
  AnswerFileDialog(kSaveAs, "R:\\KEPT.JRP");
  ASSERT_EQ(Run(RDXC_SAVEAS), 1);
  std::string old = Bytes(root_ / "KEPT.JRP");
  RpxReportInfo info{};
  SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
  WORD line = FirstLine(Detail());
  for (int i = 0; i < 40; ++i) AddField(line, 0, static_cast<SHORT>(100 * i), 90);
  // This text alone is 5000 characters, more than twice the 2048 bytes allowed below, so the write
  // is cut off part way.
  SendEngine(RPXM_SETREPORTTEXT, 0, std::string(5000, 'x').c_str());
  // The disk runs full after 2 KB.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. When it is ignored, a write past the limit fails with an
  // error that the save code can handle.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit keeps its old value, since a process without
  // privileges could not raise it again.
  struct rlimit small = saved;
  small.rlim_cur = 2048;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  au::AnswerMessageBox("Bericht", IDOK, -1);
  WORD result = Run(RDXC_SAVE);
  // The limit holds for the whole process, so it is lifted before any expectation can write
  // output; the result waits in a variable until then.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0) << "the failure is not reported as success";
  EXPECT_EQ(Bytes(root_ / "KEPT.JRP"), old);
  EXPECT_NE(SendEngine(RPXM_GETMODIFIED), 0) << "the changes are still to be saved";
  for (auto& e : fs::directory_iterator(root_)) EXPECT_EQ(e.path().filename(), "KEPT.JRP") << "no temporary left";
}

TEST_F(FileCommandsTest, OpeningADamagedFileLeavesNoReportNamedAfterIt) {
  ASSERT_TRUE(CreateWithNewReport());
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // command opens it.
  std::ofstream(root_ / "BROKEN.JRP") << "not a report at all";
  au::AnswerMessageBox("Bericht", IDOK, -1);
  AnswerFileDialog(kOpen, "R:\\BROKEN.JRP");
  EXPECT_EQ(Run(RDXC_OPEN), 0);
  EXPECT_FALSE(au::MessageBoxesShown().empty()) << "the engine says why";
  // The new report that was in design is gone as well. A cancelled dialog keeps the current
  // report; a load that fails leaves none.
  EXPECT_EQ(ReportId(), 0);
  EXPECT_EQ(Name(), "No Report");
  EXPECT_EQ(Bytes(root_ / "BROKEN.JRP"), "not a report at all");
}

TEST_F(FileCommandsTest, InsertObjectAndPasteFromPutAFileIntoAPicture) {
  ASSERT_TRUE(CreateWithNewReport());
  Command(RDXC_DESIGN);
  ASSERT_NE(Inst()->objectClient, 0u) << "the design view takes the report's object client";
  std::ofstream(root_ / "NOTE.TXT") << "a note";
  std::ofstream(root_ / "OTHER.TXT") << "another note";
  WORD line = FirstLine(Detail());
  // The selection decides where the object goes: a line gets a new picture, while the single
  // picture selected further down has its object replaced.
  Select(line);
  AnswerFileDialog(kOpen, "R:\\NOTE.TXT");
  EXPECT_EQ(Run(RDXC_INSERTOBJECT), 1);
  std::vector<WORD> pictures = Objects(RPXK_PICTURE);
  ASSERT_EQ(pictures.size(), 1u) << "a new picture at the selected line";
  DWORD first = static_cast<DWORD>(SendEngine(RPXM_GETPICTUREOBJECT, pictures[0]));
  EXPECT_NE(first, 0u);
  RpxPictureInfo info{};
  SendEngine(RPXM_GETPICTURE, pictures[0], &info);
  EXPECT_EQ(info.graphic.x, 100);
  EXPECT_EQ(info.graphic.width, 667);

  // With the one picture selected, Paste From gives it the file's object.
  Select(pictures[0]);
  AnswerFileDialog(kOpen, "R:\\OTHER.TXT");
  EXPECT_EQ(Run(RDXC_PASTEFROM), 1);
  // Still one picture: the object changed inside it, which the differing object values below
  // confirm.
  EXPECT_EQ(Objects(RPXK_PICTURE).size(), 1u);
  DWORD second = static_cast<DWORD>(SendEngine(RPXM_GETPICTUREOBJECT, pictures[0]));
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
}

TEST_F(FileCommandsTest, SavePagesRunsTheReportForTheFileAndEndsTheRun) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD header = Block(RPXLEVEL_REPORT, RPXBLOCK_HEADER);
  // The header may have no line yet, in which case FirstLine gives 0 and one is added to hold the
  // field.
  WORD line = FirstLine(header) ? FirstLine(header) : AddLine(header);
  // The inner quotes make this a text constant in the expression language, so the field needs no
  // input data.
  ASSERT_NE(AddField(line, 0, 100, 3000, false, "'Quarterly figures'"), 0);
  au::AnswerDialog("Seite speichern unter", [](HWND dlg) {
    au::SetFieldText(dlg, edt1, "R:\\PAGES.RTF");
    au::PressButton(dlg, IDOK);
  });
  EXPECT_EQ(Run(RDXC_SAVEPAGES), 1);
  ASSERT_TRUE(fs::exists(root_ / "PAGES.RTF")) << (au::DialogsShown().empty() ? "no dialog" : au::DialogsShown()[0].name);
  // Searches the raw bytes, so it relies on the words standing unbroken in the RTF.
  EXPECT_NE(Bytes(root_ / "PAGES.RTF").find("Quarterly figures"), std::string::npos);
  RpxReportInfo info{};
  SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
  EXPECT_EQ(info.runActive, 0) << "the run made for the pages ends with them";
  EXPECT_EQ(Inst()->previewMode, 0);
}

TEST_F(FileCommandsTest, ExitAsksOnceEvenWhenTheStoredModeDiffers) {
  ASSERT_TRUE(CreateWithNewReport());
  SendEngine(RPXM_SETOPENMODE, 1);  // stored for the preview, shown in design
  SendEngine(RPXM_SETMODIFIED, 0);
  au::AnswerMessageBox(kPrompt, IDNO, -1);
  EXPECT_EQ(Run(RDXC_EXIT), 1);
  // Delivers the posted WM_CLOSE. Without this, the count below would be taken before a second
  // prompt could appear.
  au::RunUntilIdle();
  EXPECT_EQ(au::MessageBoxesShown().size(), 1u) << "the WM_CLOSE that Exit posts does not ask again";
  au::ClearAnswers();
}

TEST_F(FileCommandsTest, ExitAndCloseAndDestroyRespectTheirPrompt) {
  ASSERT_TRUE(CreateWithNewReport());
  AddField(FirstLine(Detail()), 0, 100, 900);
  au::AnswerMessageBox(kPrompt, IDCANCEL);
  EXPECT_EQ(Run(RDXC_CLOSEDESTROY), 0);
  EXPECT_TRUE(IsWindow(design_));
  au::AnswerMessageBox(kPrompt, IDNO);
  EXPECT_EQ(Run(RDXC_CLOSEDESTROY), 1);
  EXPECT_FALSE(IsWindow(design_));
  // The command has already destroyed the window, so the fixture must not keep its handle.
  design_ = nullptr;
}

TEST_F(FileCommandsTest, CutAndPasteMoveTheSelectionThroughTheClipboard) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD detail = Detail(), line = FirstLine(detail);
  WORD field = AddField(line, 0, 400, 800), box = AddBox(detail, 2000);
  Select(field);
  Select(box, RDXSELECT_TOGGLE);
  EXPECT_EQ(Run(RDXC_CUT), 1);
  EXPECT_TRUE(Objects(RPXK_FIELD).empty());
  EXPECT_TRUE(Objects(RPXK_GRAPHIC).empty());
  EXPECT_TRUE(Selection().empty());

  // Paste needs a line or block to go to; the pasted objects come up selected.
  EXPECT_EQ(Run(RDXC_PASTE), 0);
  Select(detail);
  EXPECT_EQ(Run(RDXC_PASTE), 1);
  std::vector<WORD> fields = Objects(RPXK_FIELD), boxes = Objects(RPXK_GRAPHIC);
  ASSERT_EQ(fields.size(), 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(FieldInfo(fields[0]).width, 800);
  std::vector<WORD> selected = Selection();
  // Both lists are sorted because only the set of objects matters, not the order in which they
  // were selected or enumerated.
  std::sort(selected.begin(), selected.end());
  std::vector<WORD> pasted{fields[0], boxes[0]};
  std::sort(pasted.begin(), pasted.end());
  EXPECT_EQ(selected, pasted);
  EXPECT_EQ(Inst()->selectNew, 0);

  // Copy leaves the objects; Delete removes them and the selected lines.
  WORD second = AddLine(detail, line);
  // Toggling adds the line to the pasted objects, which are still selected, so Copy and Clear act
  // on all three.
  Select(second, RDXSELECT_TOGGLE);
  EXPECT_EQ(Run(RDXC_COPY), 1);
  EXPECT_EQ(Objects(RPXK_FIELD).size(), 1u);
  EXPECT_EQ(Run(RDXC_CLEAR), 1);
  EXPECT_TRUE(Objects(RPXK_FIELD).empty());
  EXPECT_TRUE(Objects(RPXK_GRAPHIC).empty());
  std::vector<WORD> lines = Objects(RPXK_LINE);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), second), lines.end());
  EXPECT_EQ(Inst()->selection, nullptr);
}

TEST_F(FileCommandsTest, BordersOverFieldsThatDifferLeaveTheDifferingSideAlone) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD line = FirstLine(Detail());
  WORD a = AddField(line, 0, 100, 500), b = AddField(line, a, 1000, 500);
  // The records differ only in their first member, the left side: 1 against 2. The top is 0 in
  // both.
  RpxBorderRecord single{1, 0, 0, 0, 0}, dbl{2, 0, 0, 0, 0};
  ASSERT_TRUE(SendEngine(RPXM_SETLINERECT, a, &single));
  ASSERT_TRUE(SendEngine(RPXM_SETLINERECT, b, &dbl));
  Select(a);
  Select(b, RDXSELECT_TOGGLE);
  constexpr int kLeft = 302, kTop = 305;
  // The starting values differ from the expected -1 and 0, so the checks fail if the dialog never
  // opens.
  int shownLeft = 0, shownTop = -2;
  au::AnswerDialog("RPXDLGBD", [&](HWND dlg) {
    shownLeft = static_cast<int>(SendDlgItemMessage(dlg, kLeft, CB_GETCURSEL, 0, 0));
    shownTop = static_cast<int>(SendDlgItemMessage(dlg, kTop, CB_GETCURSEL, 0, 0));
    // Only the top is picked. Both fields end with top 1, while the blank left box is not taken as
    // a value, so they keep 1 and 2.
    au::PickRowIndex(dlg, kTop, 1);
    au::PressButton(dlg, IDOK);
  });
  EXPECT_EQ(Run(RDXC_BORDERS), 1);
  EXPECT_EQ(shownLeft, -1) << "the left side differs: nothing shown";
  EXPECT_EQ(shownTop, 0) << "the top side is the same: none";
  RpxBorderRecord ra{}, rb{};
  SendEngine(RPXM_GETLINERECT, a, &ra);
  SendEngine(RPXM_GETLINERECT, b, &rb);
  EXPECT_EQ(ra.left, 1);
  EXPECT_EQ(rb.left, 2);
  EXPECT_EQ(ra.top, 1);
  EXPECT_EQ(rb.top, 1);

  // The same dialog left alone changes nothing.
  au::AnswerDialog("RPXDLGBD", [](HWND dlg) { au::PressButton(dlg, IDOK); });
  EXPECT_EQ(Run(RDXC_BORDERS), 0);
}

TEST_F(FileCommandsTest, TabsOfFieldsAreAppliedOnlyWhenTheyChange) {
  ASSERT_TRUE(CreateWithNewReport());
  WORD line = FirstLine(Detail());
  WORD a = AddField(line, 0, 100, 2000), b = AddField(line, a, 3000, 2000);
  // Laid out as a header followed directly by its entries and passed by address, so count must
  // agree with the length of the array.
  struct {
    SHORT count;
    WORD flags;
    RpxTabEntry entries[2];
  } tabs{2, 0, {{0, 500, 0, 0, 0}, {600, 500, 2, 0, 0}}};
  ASSERT_TRUE(SendEngine(RPXM_SETFIELDTABS, a, &tabs));
  ASSERT_TRUE(SendEngine(RPXM_SETFIELDTABS, b, &tabs));
  // Setting the tabs is itself a change, so the flag is cleared here; a value other than 0 in the
  // loop can then only come from the command.
  SendEngine(RPXM_SETMODIFIED, 0);
  Select(a);
  Select(b, RDXSELECT_TOGGLE);
  // Confirmed with the tabs it was given, or cancelled: nothing is applied.
  for (int button : {IDOK, IDCANCEL}) {
    au::AnswerDialog("RPXDLGTB", [button](HWND dlg) { au::PressButton(dlg, button); });
    EXPECT_EQ(Run(RDXC_TABS), 0);
    EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 0);
  }
}

}  // namespace
}  // namespace designer_test
