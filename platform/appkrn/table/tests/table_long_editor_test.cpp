// The long-cell pane: editing a long cell shows its value, typed changes are stored for
// the row they belong to (when the pane closes or the current row changes), browse mode
// and values too long for the pane only show, and an owner may serve and refuse values.
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/table/tests/table_fixture.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/win_commdlg.h"
#include "platform/win/win_menu.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace tabletest;
namespace automation = win::automation;

// Each test starts with three rows whose MEMO cells, column id 2, hold "memo 0" to "memo 2", and
// with the long-value support in edit mode. A cell holds only a pointer to a block that the
// fixture allocates and in the end frees, so whatever replaces a cell's block during a test must
// free the old one and leave one that JMEMFREE can take.
class TableLongEditorTest : public TableInputTest {
 protected:
  void SetUp() override {
    TableInputTest::SetUp();
    Fill(3, 2);
    Src().count = 3;
    ASSERT_TRUE(Create({"NAME", "MEMO"}, 32753, true, {1}));
    Paint();
    for (LONG r = 0; r < 3; ++r) StoreLong(r, "memo " + std::to_string(r));
    longs = TBLLONGINIT(table);
    ASSERT_TRUE(longs);
    ASSERT_TRUE(TBLLONGMODE(longs, FALSE));
  }
  // The support is finished first, while the values it may still show exist. The base teardown
  // comes last, because finding the blocks through LongOf needs the table's window.
  void TearDown() override {
    TBLLONGFINISH(longs);
    for (LONG r = 0; r < 3; ++r) JMEMFREE(LongOf(r).data);  // the document's blocks
    TableInputTest::TearDown();
  }
  // As a document stores a value it read: a kernel block in the row's cell.
  void StoreLong(LONG row, const std::string& text) {
    // TBLM_SETLONGCELL names a column but no row and writes to the current row, so that row is set
    // first. After SetUp row 2 is therefore current.
    ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, row));
    auto* block = static_cast<char*>(JMEMALLOC(static_cast<DWORD>(text.size() + 1)));
    memcpy(block, text.c_str(), text.size() + 1);
    LongCell cell{0, static_cast<LONG>(text.size()), 0, block};
    TblLongCellArg arg{&cell, sizeof cell};
    ASSERT_TRUE(SendMessage(table, TBLM_SETLONGCELL, 2, reinterpret_cast<LPARAM>(&arg)));
  }
  LongCell LongOf(LONG row) {
    LongCell cell{};
    CellAccess a{static_cast<SHORT>(row), 2, &cell, sizeof cell};
    SendMessage(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&a));
    return cell;
  }
  std::string ValueOf(LONG row) {
    LongCell c = LongOf(row);
    return c.data ? std::string(static_cast<const char*>(c.data), static_cast<size_t>(c.length)) : "(none)";
  }
  std::string PaneText() {
    HWND edit = TBLLONGGETEDITWND(longs);
    if (!edit) return "(closed)";
    char buf[512];
    GetWindowText(edit, buf, sizeof buf);
    return buf;
  }
  // The chord, if there is one, goes first: Ctrl+End puts the caret behind the existing text, so
  // that what is typed is appended. With an empty text only the caret moves.
  void Type(const char* chord, const char* text) {
    if (chord) automation::PressChord(chord);
    automation::TypeText(text);
    automation::RunUntilIdle();
  }
  WORD Flags(LONG row) {
    return static_cast<WORD>(SendMessage(table, TBLM_TESTROWFLAGS, ROW_LONGCHANGED | ROW_UPDATED, row));
  }
  HGLOBAL longs = nullptr;
};

TEST_F(TableLongEditorTest, ThePaneEditsTheCurrentRowsValueAndStoresItForThatRow) {
  Click(1, 1);
  Key(VK_F2);
  ASSERT_EQ(PaneText(), "memo 1");
  EXPECT_TRUE(TBLCANEDITLONG(longs)) << "the pane has the focus";
  Type("Ctrl+End", " more");
  EXPECT_EQ(ValueOf(1), "memo 1") << "nothing stored while the pane is open";
  Take();
  // In the pane Escape stores the text and closes, where in the cell editor it throws the text
  // away.
  Key(VK_ESCAPE);
  EXPECT_EQ(PaneText(), "(closed)");
  EXPECT_EQ(ValueOf(1), "memo 1 more");
  EXPECT_EQ(Flags(1), ROW_LONGCHANGED | ROW_UPDATED);
  Calls c = Without(Take(), "fetch");
  EXPECT_NE(std::find(c.begin(), c.end(), "notify 1794"), c.end());

  // The pane follows the current row; the edit is stored for the row it was read from.
  Click(0, 1);
  Key(VK_F2);
  Type("Ctrl+End", "!");
  // The row changes with the pane open and an edit not yet stored: "memo 0!" has to go to row 0
  // before the pane shows row 2, which is only read and so keeps its flags clear.
  SendMessage(table, TBLM_MOVETOROW, 2, 0);
  EXPECT_EQ(PaneText(), "memo 2");
  EXPECT_EQ(ValueOf(0), "memo 0!");
  EXPECT_EQ(Flags(2), 0);

  // Browse mode only shows; the Edit menu follows.
  ASSERT_TRUE(TBLLONGMODE(longs, TRUE));
  SetFocus(TBLLONGGETEDITWND(longs));
  Type("Ctrl+End", "x");
  EXPECT_EQ(PaneText(), "memo 2");
  ASSERT_TRUE(TBLPROCESSLONGEDITCMD(longs, TBLCMD_SELECTALL, 0));
  ASSERT_TRUE(TBLPROCESSLONGEDITCMD(longs, TBLCMD_COPY, 0));
  HMENU menu = CreateMenu();
  for (UINT id : {TBLCMD_CUT, TBLCMD_COPY, TBLCMD_PASTE, TBLCMD_CLEAR}) AppendMenu(menu, MF_STRING, id, "x");
  // The pane's whole text is selected and the clipboard holds text, so cut, paste and clear would
  // have something to work on; browse mode is what grays them.
  ASSERT_TRUE(TBLSETLONGMENUSTATE(table, longs, menu));
  EXPECT_EQ(GetMenuState(menu, TBLCMD_COPY, MF_BYCOMMAND) & MF_GRAYED, 0u);
  for (UINT id : {TBLCMD_CUT, TBLCMD_PASTE, TBLCMD_CLEAR})
    EXPECT_NE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;
  DestroyMenu(menu);
  ASSERT_TRUE(OpenClipboard(parent));
  auto h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  ASSERT_TRUE(h);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "memo 2");
  GlobalUnlock(h);
  CloseClipboard();
  EXPECT_TRUE(TBLSENDDISPLAYMESSAGE(longs));
  EXPECT_EQ(PaneText(), "(closed)");
  EXPECT_EQ(Flags(2), 0) << "nothing stored in browse mode";
}

TEST_F(TableLongEditorTest, TheValueGoesToAFileAndAFileIntoTheValue) {
  std::filesystem::path dir = std::filesystem::path(getenv("ORVEK_TEST_TMP")) / "long_files";
  // A memo.txt left by an earlier run would bring up the overwrite question on the first copy, for
  // which no answer is prepared yet.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string windowsDir = win::WindowsPath(dir.string());
  ASSERT_FALSE(windowsDir.empty());
  std::ofstream(dir / "add.txt") << " plus";
  std::ofstream(dir / "binary.txt") << std::string("a\0b", 3);
  // Queues the answer for a file dialog before the command opens it. name and windowsDir are
  // captured by value since the inner function runs later, after answerFile has returned.
  auto answerFile = [&](const char* caption, const std::string& name) {
    automation::AnswerDialog(caption, [name, windowsDir](HWND dlg) {
      automation::SetFieldText(dlg, edt1, windowsDir + "\\" + name);
      automation::PressButton(dlg, IDOK);
    });
  };
  Click(1, 1);
  Key(VK_F2);
  ASSERT_EQ(PaneText(), "memo 1");
  answerFile("In Datei kopieren", "memo.txt");
  ASSERT_TRUE(TBLPROCESSLONGEDITCMD(longs, TBLCMD_COPYTOFILE, 0));
  std::ifstream in(dir / "memo.txt");
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "memo 1");
  EXPECT_FALSE(std::filesystem::exists(dir / "memo.txt~")) << "written beside and renamed";
  // An existing file keeps its mode; a read-only one is refused with a message and kept.
  std::filesystem::permissions(dir / "memo.txt", std::filesystem::perms(0600));
  automation::AnswerMessageBox("existiert bereits", IDYES, 2);  // memo.txt, kept.txt
  answerFile("In Datei kopieren", "memo.txt");
  ASSERT_TRUE(TBLPROCESSLONGEDITCMD(longs, TBLCMD_COPYTOFILE, 0));
  // Writing a new file beside the old one and renaming it would lose the old mode unless it is
  // carried over; 0600 shows that it is.
  EXPECT_EQ(std::filesystem::status(dir / "memo.txt").permissions(), std::filesystem::perms(0600));
  std::ofstream(dir / "kept.txt") << "kept";
  std::filesystem::permissions(dir / "kept.txt", std::filesystem::perms(0444));
  automation::ClearMessageBoxes();
  automation::AnswerMessageBox("Langer Wert", IDOK);
  answerFile("In Datei kopieren", "kept.txt");
  // TRUE means that the command was handled, not that it succeeded: the refused writes and reads
  // in this test return it too.
  ASSERT_TRUE(TBLPROCESSLONGEDITCMD(longs, TBLCMD_COPYTOFILE, 0));
  std::ifstream kept(dir / "kept.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "kept");
  bool refused = false;
  // File modes do not bind root, so as root just the file's name is required in the refusal, and
  // the unreadable file further down is left out.
  bool root = geteuid() == 0;  // root writes and reads every file
  for (const auto& box : automation::MessageBoxesShown())
    refused = refused || (box.text.find("kept.txt") != std::string::npos &&
                          (root || box.text.find("schreibgesch\xFCtzt") != std::string::npos));
  EXPECT_TRUE(refused) << "the refusal names the file and why";

  Type("Ctrl+End", "");
  answerFile("Aus Datei einf\xFC" "gen", "add.txt");
  ASSERT_TRUE(TBLPROCESSLONGEDITCMD(longs, TBLCMD_INSERTFROMFILE, 0));
  EXPECT_EQ(PaneText(), "memo 1 plus");
  // A file that is not text is refused with a message, the value stays.
  automation::ClearMessageBoxes();
  automation::AnswerMessageBox("Langer Wert", IDOK);
  answerFile("Aus Datei einf\xFC" "gen", "binary.txt");
  ASSERT_TRUE(TBLPROCESSLONGEDITCMD(longs, TBLCMD_INSERTFROMFILE, 0));
  EXPECT_EQ(PaneText(), "memo 1 plus");
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  EXPECT_NE(automation::MessageBoxesShown()[0].text.find("enth\xE4lt keinen Text"), std::string::npos);
  // A file that cannot be opened: the refusal says why.
  std::ofstream(dir / "locked.txt") << "locked";
  std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::none);
  if (!root) {
    automation::ClearMessageBoxes();
    automation::AnswerMessageBox("Langer Wert", IDOK);
    answerFile("Aus Datei einf\xFC" "gen", "locked.txt");
    ASSERT_TRUE(TBLPROCESSLONGEDITCMD(longs, TBLCMD_INSERTFROMFILE, 0));
    EXPECT_EQ(PaneText(), "memo 1 plus");
    ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
    EXPECT_NE(automation::MessageBoxesShown()[0].text.find("locked.txt kann nicht gelesen werden: der Zugriff"),
              std::string::npos)
        << automation::MessageBoxesShown()[0].text;
  }
  Key(VK_ESCAPE);
  EXPECT_EQ(ValueOf(1), "memo 1 plus");
}

TEST_F(TableLongEditorTest, ASearchWithTheLongSupportFindsLongValues) {
  HGLOBAL search = TBLSEARCHINIT();
  automation::AnswerDialog("Suchen", [](HWND dlg) {
    automation::SetFieldText(dlg, 101, "MO 2");
    automation::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(TBLDODLGSEARCH(table, search));
  Click(0, 0);
  EXPECT_FALSE(TBLSEARCHEXECUTE(table, search, nullptr)) << "long values are left out without the support";
  EXPECT_EQ(Current(), 0);
  ASSERT_TRUE(TBLSEARCHEXECUTE(table, search, longs));
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(CurrentColumn(), 2);
  ASSERT_EQ(PaneText(), "memo 2");
  // EM_GETSEL packs the start into the low word and the end into the high word. "MO 2" matches
  // "memo 2" ignoring case, from offset 2 up to 6.
  DWORD sel = static_cast<DWORD>(SendMessage(TBLLONGGETEDITWND(longs), EM_GETSEL, 0, 0));
  EXPECT_EQ(LOWORD(sel), 2);
  EXPECT_EQ(HIWORD(sel), 6);
  TBLSEARCHFINISH(search);
}

// ServeLongs is a plain function without access to the fixture, so it shares this state with the
// test: the value to serve, each attempt to store as "row:text", the answer to give, the block
// last served, and whether the stored block is kept as the cell's. It outlives a test, so what one
// test changes has to be set back or set anew.
std::string g_served;
std::vector<std::string> g_stored;
BOOL g_accept = FALSE;
LPVOID g_block = nullptr;
bool g_keepBlock = false;
// Answers the pane's requests in the owner's place. TRUE says the message was dealt with, with the
// reply in *result; FALSE is returned for other messages.
BOOL ServeLongs(LRESULT* result, HWND table, UINT msg, WPARAM, LPARAM lParam) {
  auto* rq = reinterpret_cast<TblLongRequest*>(lParam);
  if (msg == TBLM_LONGREAD) {
    // A served block has to live on after this function returns, since its address is handed back
    // in the request, so it is freed only when the next value is served.
    JMEMFREE(g_block);
    g_block = JMEMALLOC(static_cast<DWORD>(g_served.size() + 1));
    memcpy(g_block, g_served.c_str(), g_served.size() + 1);
    rq->value = g_block;
    *result = 1;
    return TRUE;
  }
  if (msg == TBLM_LONGSTORE) {
    g_stored.push_back(std::to_string(rq->row) + ":" + std::string(static_cast<const char*>(rq->value), rq->size));
    if (g_keepBlock) {
      // As the table document stores a value: the old block freed, the new one kept.
      SendMessage(table, TBLM_SETCURROW, 0, rq->row);
      LongCell old{};
      WORD id = static_cast<WORD>(rq->column + 1);  // ids count the columns from 1
      CellAccess a{static_cast<SHORT>(rq->row), id, &old, sizeof old};
      SendMessage(table, TBLM_GETLONGCELL, 0, reinterpret_cast<LPARAM>(&a));
      // The cell is about to point at rq->value itself, so the old block would be out of reach
      // once it is replaced. From then on the new block is the cell's, and the fixture's teardown
      // frees it.
      JMEMFREE(old.data);
      LongCell cell{0, rq->size, 0, rq->value};
      TblLongCellArg arg{&cell, sizeof cell};
      SendMessage(table, TBLM_SETLONGCELL, id, reinterpret_cast<LPARAM>(&arg));
    }
    *result = g_accept;
    return TRUE;
  }
  return FALSE;
}

TEST_F(TableLongEditorTest, AnOwnerServesAndMayRefuseTheValue) {
  Slot(TBLPROC_YIELD, win::AsFarProc(&ServeLongs));
  g_served = "from the owner";
  g_stored.clear();
  g_accept = FALSE;
  Click(2, 1);
  Key(VK_F2);
  ASSERT_EQ(PaneText(), "from the owner");
  Type("Ctrl+End", "?");
  automation::ClearBeeps();
  Key(VK_ESCAPE);
  EXPECT_EQ(PaneText(), "from the owner?") << "refused: the pane stays with its text";
  EXPECT_EQ(automation::Beeps().size(), 1u);
  g_accept = TRUE;
  Key(VK_ESCAPE);
  EXPECT_EQ(PaneText(), "(closed)");
  EXPECT_EQ(g_stored, (std::vector<std::string>{"2:from the owner?", "2:from the owner?"}));
  EXPECT_EQ(ValueOf(2), "memo 2") << "the owner keeps the value, not the table";
  EXPECT_EQ(Flags(2), ROW_LONGCHANGED | ROW_UPDATED);

  // An owner that keeps the block itself as the cell's: it is not freed under it.
  g_keepBlock = true;
  g_served = "kept";
  Key(VK_F2);
  Type("Ctrl+End", "!");
  Key(VK_ESCAPE);
  EXPECT_EQ(g_stored.back(), "2:kept!");
  EXPECT_EQ(ValueOf(2), "kept!");
  g_keepBlock = false;

  // A value longer than the pane holds, or one that is not text, is shown, never stored
  // as the pane shows it.
  for (const std::string& value : {std::string(70000, 'v'), std::string("ab\0cd", 5)}) {
    g_served = value;
    g_stored.clear();
    Key(VK_F2);
    HWND edit = TBLLONGGETEDITWND(longs);
    ASSERT_TRUE(edit);
    // For "ab\0cd" the pane can show only "ab", since an edit control's text ends at the first
    // zero byte; storing that would cut the value from 5 bytes to 2. The read-only style keeps
    // typing from making a change to store.
    EXPECT_NE(GetWindowLong(edit, GWL_STYLE) & ES_READONLY, 0) << value.size();
    Type(nullptr, "w");
    Key(VK_ESCAPE);
    EXPECT_TRUE(g_stored.empty()) << value.size();
  }
  // The pane is closed and no further read follows to free the last served block, so the test
  // does. The pointer is cleared because a later read would otherwise free the same block again.
  JMEMFREE(g_block);
  g_block = nullptr;
}

}  // namespace
