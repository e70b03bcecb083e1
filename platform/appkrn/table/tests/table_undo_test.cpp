// The kernel's cell undo: Undo takes the last committed cell edit back and puts it again,
// restores the editor's text during an edit, goes to the owner first, and is emptied by
// UNDOCLEARUNDO; a document's undo block mirrors the state.
#include "platform/appkrn/table/tests/table_fixture.h"

namespace {

using namespace tabletest;
namespace automation = win::automation;

HGLOBAL g_undoBlock = nullptr;
LRESULT PrepareOnBeginEdit(HWND, WORD code, LPARAM) {
  g_undoBlock = TBLUNDOCELLPREPARE(code, g_undoBlock);
  return 0;
}

class TableUndoTest : public TableInputTest {
 protected:
  void TearDown() override {
    if (g_undoBlock) GlobalFree(g_undoBlock);
    g_undoBlock = nullptr;
    TableInputTest::TearDown();
  }
  void Edit(int line, int pos, const char* text) {
    Click(line, pos);
    automation::TypeText(text);
    automation::RunUntilIdle();
    Key(VK_RETURN);
  }
  void Chord(const char* chord) {
    automation::PressChord(chord);
    automation::RunUntilIdle();
  }
  bool Updated(LONG row) { return SendMessage(table, TBLM_TESTROWFLAGS, ROW_UPDATED, row) != 0; }
  TblUndoBlock Block() {
    TblUndoBlock b{};
    if (auto* p = static_cast<TblUndoBlock*>(GlobalLock(g_undoBlock))) b = *p, GlobalUnlock(g_undoBlock);
    return b;
  }
};

TEST_F(TableUndoTest, UndoTakesTheLastEditBackAndPutsItAgain) {
  Open(10, 3);
  Slot(TBLPROC_NOTIFY, win::AsFarProc(&PrepareOnBeginEdit));
  EXPECT_EQ(SendMessage(table, TBLM_CANUNDO, 0, 0), 0);
  Edit(1, 1, "new");
  ASSERT_EQ(Cell(1, 2), "new");
  ASSERT_TRUE(Updated(1));
  EXPECT_EQ(Block().state, TBLUNDO_CANUNDO);
  EXPECT_EQ(Block().row, 1);
  EXPECT_EQ(Block().column, 2);
  EXPECT_EQ(Current(), 2) << "Enter moved on";
  struct Step {
    const char* chord;
    const char* text;
    bool updated;
    WORD state;
  };
  const std::vector<Step> steps = {
      {"Ctrl+Z", "r1c1", false, TBLUNDO_CANREDO},
      {"Ctrl+Z", "new", true, TBLUNDO_CANUNDO},
      {"Alt+Backspace", "r1c1", false, TBLUNDO_CANREDO},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.chord);
    Take();
    Chord(s.chord);
    EXPECT_EQ(Cell(1, 2), s.text);
    EXPECT_EQ(Updated(1), s.updated) << "the row's flags of that time";
    EXPECT_EQ(Current(), 1) << "the undone cell becomes current";
    EXPECT_EQ(CurrentColumn(), 2);
    EXPECT_EQ(Block().state, s.state);
    Calls c = Without(Take(), "fetch");
    EXPECT_NE(std::find(c.begin(), c.end(), "notify 1794"), c.end()) << "told as an edit";
  }
  // A mark the row got after the edit stays when the edit is taken back.
  SendMessage(table, TBLM_SETROWFLAGS, ROW_DELETED, MAKELONG(1, 1));
  Chord("Ctrl+Z");
  EXPECT_EQ(Cell(1, 2), "new");
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_DELETED, 1));
  Chord("Ctrl+Z");
  EXPECT_EQ(Cell(1, 2), "r1c1");
  EXPECT_FALSE(Updated(1));
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_DELETED, 1));
  // An edit refused by its row's validation cannot be left for the undone cell.
  Click(3, 0);
  Src().validateAnswer = 0;
  Take();
  Chord("Ctrl+Z");
  EXPECT_EQ(Cell(1, 2), "r1c1");
  EXPECT_EQ(Current(), 3);
  Src().validateAnswer = 1;
  // Clearing for another table leaves the buffer; clearing for this one empties it.
  UNDOCLEARUNDO(parent);
  EXPECT_EQ(SendMessage(table, TBLM_CANUNDO, 0, 0), 1);
  UNDOCLEARUNDO(table);
  EXPECT_EQ(SendMessage(table, TBLM_CANUNDO, 0, 0), 0);
  EXPECT_EQ(Block().state, TBLUNDO_NONE);
  Chord("Ctrl+Z");
  EXPECT_EQ(Cell(1, 2), "r1c1");
}

TEST_F(TableUndoTest, DuringAnEditUndoRestoresTheCellsText) {
  Open(5, 2);
  Click(2, 1);
  automation::TypeText("abc");
  automation::RunUntilIdle();
  ASSERT_TRUE(T().editor);
  Chord("Ctrl+Z");
  ASSERT_TRUE(T().editor) << "the edit goes on";
  char text[32];
  GetWindowText(T().editor, text, sizeof text);
  EXPECT_STREQ(text, "r2c1");
  Key(VK_RETURN);
  EXPECT_FALSE(Updated(2)) << "the text is unchanged, so nothing was edited";
  EXPECT_EQ(SendMessage(table, TBLM_CANUNDO, 0, 0), 0);
}

BOOL TakeUndo(LRESULT* result, HWND, UINT msg, WPARAM, LPARAM) {
  if (msg != TBLM_UNDO) return FALSE;
  Src().calls.push_back("owner undo");
  *result = 0;
  return TRUE;
}

TEST_F(TableUndoTest, TheOwnerMayTakeUndo) {
  Open(5, 2);
  Edit(1, 1, "x");
  Slot(TBLPROC_YIELD, win::AsFarProc(&TakeUndo));
  Take();
  Chord("Ctrl+Z");
  EXPECT_EQ(Without(Take(), "fetch"), Calls{"owner undo"});
  EXPECT_EQ(Cell(1, 2), "x");
  // A row removed below the edit renumbers the rows: the buffered edit is dropped.
  SendMessage(table, TBLM_REMOVEROW, 1, 0);
  EXPECT_EQ(SendMessage(table, TBLM_CANUNDO, 0, 0), 0);
}

}  // namespace
