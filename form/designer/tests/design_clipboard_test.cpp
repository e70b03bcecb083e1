// Design blocks: what a block holds and in which order, pasted back (table windows with
// their columns, marked columns alone at their positions, names kept or defaulted,
// bindings dropped and formulas parsed again), damaged blocks refused where they end,
// and a paste through the clipboard that follows the mouse and drops at the click.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_expr.h"
#include "form/designer/tests/design_fixture.h"

namespace {

using designtest::DesignFixture;

struct DesignClipboard : DesignFixture {
  FormObject* table = nullptr;
  FormObject* columns[3] = {};
  FormObject* field = nullptr;

  // A table window with three captioned columns and a field beside it.
  void MakeTableAndField() {
    table = Child("Tabellenfenster", 100, 100, 3000, 1500);
    FomSendMessage(table, FOMM_SETNAME, reinterpret_cast<LPARAM>("T"), 0);
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      columns[i] = Add("Tabellenspalte", table, names[i]);
      FomSetProp(columns[i], FOMP_CAPTION, names[i], 2);
    }
    field = Child("Datenfeld", 3200, 100, 4200, 300);
    FomSendMessage(field, FOMM_SETNAME, reinterpret_cast<LPARAM>("F"), 0);
  }
  static std::vector<WORD> RecordTypes(HGLOBAL block) {
    std::vector<WORD> out;
    auto* b = static_cast<const BYTE*>(GlobalLock(block));
    WORD n = FetCheckDesignBlock(b, GlobalSize(block));
    DWORD at = 20;
    for (WORD i = 0; i < n; ++i) {
      WORD type;
      std::memcpy(&type, b + at + 12, 2);
      out.push_back(type);
      WORD length;
      std::memcpy(&length, b + at, 2);
      at += length;
    }
    GlobalUnlock(block);
    return out;
  }
  std::vector<std::string> Names(FormObject* parent) {
    std::vector<std::string> out;
    for (FormObject* c : Children(parent)) out.push_back(Text(c, FOMP_NAME));
    return out;
  }
  std::vector<std::string> Captions(FormObject* parent) {
    std::vector<std::string> out;
    for (FormObject* c : Children(parent)) out.push_back(Text(c, FOMP_CAPTION));
    return out;
  }
  BOOL Paste(HGLOBAL block, WORD options = 0) {
    return FetPasteBlock(documentWindow, doc, nullptr, form, block, options, 0, 0);
  }
};

// A marked table window takes all its columns along, marked or not; pasted into the
// same form everything gets a default name, pasted where the names are free it keeps
// them, and the columns come back in their order.
TEST_F(DesignClipboard, ATableWindowTravelsWithItsColumns) {
  MakeTableAndField();
  FomSetFlags(table, FOMF_MARKED, TRUE);
  FomSetFlags(field, FOMF_MARKED, TRUE);
  HGLOBAL block = FetMakeDesignBlock(form, TRUE);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(RecordTypes(block), (std::vector<WORD>{FOMT_TABLE, FOMT_COLUMN, FOMT_COLUMN, FOMT_COLUMN, FOMT_FIELD}));

  Paste(block);
  std::vector<FormObject*> now = Children();
  ASSERT_EQ(now.size(), 4u);
  FormObject* copy = now[2];
  EXPECT_EQ(copy->type, FOMT_TABLE);
  EXPECT_EQ(Captions(copy), (std::vector<std::string>{"A", "B", "C"}));
  for (const std::string& name : Names(copy)) EXPECT_TRUE(name != "A" && name != "B" && name != "C") << name;
  EXPECT_NE(Text(copy, FOMP_NAME), "T");
  EXPECT_NE(Text(now[3], FOMP_NAME), "F");
  EXPECT_TRUE((copy->flags & FOMF_MARKED) && (now[3]->flags & FOMF_MARKED));
  for (FormObject* c : Children(copy)) EXPECT_FALSE(c->flags & FOMF_MARKED);
  for (FormObject* c : Children(copy)) EXPECT_EQ(c->self, c->identity);

  for (FormObject* o : now) FomDestroyObject(o);
  Paste(block);
  now = Children();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(Names(form), (std::vector<std::string>{"T", "F"}));
  EXPECT_EQ(Names(now[0]), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(RectOf(now[1]).left, 3200);
  GlobalFree(block);
}

// Marked columns alone go back into their table window at the places they had.
TEST_F(DesignClipboard, MarkedColumnsReturnToTheirPositions) {
  MakeTableAndField();
  FomSetFlags(columns[0], FOMF_MARKED, TRUE);
  FomSetFlags(columns[2], FOMF_MARKED, TRUE);
  HGLOBAL block = FetMakeDesignBlock(table, TRUE);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(RecordTypes(block), (std::vector<WORD>{FOMT_COLUMN, FOMT_COLUMN}));
  FomDestroyObject(columns[0]);
  FomDestroyObject(columns[2]);
  ASSERT_EQ(Captions(table), (std::vector<std::string>{"B"}));
  Paste(block);
  EXPECT_EQ(Captions(table), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Names(table), (std::vector<std::string>{"A", "B", "C"}));
  // A column whose table window is gone is skipped.
  FomDestroyObject(table);
  size_t before = Children().size();
  Paste(block);
  EXPECT_EQ(Children().size(), before);
  GlobalFree(block);
}

// Dropping bindings: binding and table go, a formula is parsed again from its text in
// the document's context; without a context the formula's text goes too.
TEST_F(DesignClipboard, DroppedBindingsAndFormulasParsedAgain) {
  field = Child("Datenfeld", 100, 100, 1000, 300);
  FomSetProp(field, FOMP_BINDING, "EMPLOYEES\0PHONE\0", 17);
  FomSetProp(field, FOMP_TABLE, "EMPLOYEES", 10);
  FomSetProp(field, FOMP_FORMULATEXT, "1+2\0SUMME\0", 10);
  WORD stale = 0x7777;
  FomSetProp(field, FOMP_EXPRESSION, &stale, sizeof stale);
  FomSetFlags(field, FOMF_MARKED, TRUE);
  HGLOBAL block = FetMakeDesignBlock(form, TRUE);
  ASSERT_NE(block, nullptr);
  FomSetFlags(field, FOMF_MARKED, FALSE);
  doc->expressionContext = FormCreateContext(documentWindow, doc);
  ASSERT_NE(doc->expressionContext, nullptr);
  Paste(block, FET_PASTE_DROPBINDINGS);
  FormObject* copy = Children().back();
  ASSERT_NE(copy, field);
  EXPECT_FALSE(FomHasProp(copy, FOMP_BINDING));
  EXPECT_FALSE(FomHasProp(copy, FOMP_TABLE));
  WORD expression = 0;
  ASSERT_EQ(FomGetProp(copy, FOMP_EXPRESSION, &expression, sizeof expression), 2);
  EXPECT_NE(expression, stale);
  EXPECT_TRUE(FomHasProp(copy, FOMP_FORMULATEXT));
  EXPECT_TRUE(FomHasProp(field, FOMP_BINDING));  // the original keeps its own
  FormDestroyContext(doc);
  Paste(block, FET_PASTE_DROPBINDINGS);
  copy = Children().back();
  EXPECT_FALSE(FomHasProp(copy, FOMP_EXPRESSION));
  EXPECT_FALSE(FomHasProp(copy, FOMP_FORMULATEXT));
  GlobalFree(block);
}

// Damaged blocks: reading stops before the first record that does not lie whole inside
// the block, and only the records before it are pasted.
TEST_F(DesignClipboard, DamagedBlocksAreReadOnlyToWhereTheyHold) {
  FormObject* a = Child("Datenfeld", 100, 100, 1000, 300);
  FormObject* b = Child("Beschriftung", 100, 400, 1000, 600);
  FomSetProp(b, FOMP_CAPTION, "Name:", 6);
  FomSetFlags(a, FOMF_MARKED, TRUE);
  FomSetFlags(b, FOMF_MARKED, TRUE);
  HGLOBAL good = FetMakeDesignBlock(form, TRUE);
  ASSERT_NE(good, nullptr);
  std::string bytes(static_cast<const char*>(GlobalLock(good)), GlobalSize(good));
  GlobalUnlock(good);
  GlobalFree(good);
  WORD firstLength;
  std::memcpy(&firstLength, bytes.data() + 20, 2);
  DWORD second = 20u + firstLength;
  auto poke = [](std::string s, size_t at, WORD value) {
    std::memcpy(&s[at], &value, 2);
    return s;
  };
  struct Case {
    const char* what;
    std::string block;
    WORD whole;
  } cases[] = {
      {"whole", bytes, 2},
      {"head cut", bytes.substr(0, 19), 0},
      {"second record cut", bytes.substr(0, second + 30), 1},
      {"count beyond the records", poke(bytes, 0, 9), 2},
      {"first length wrong", poke(bytes, 20, static_cast<WORD>(firstLength + 4)), 0},
      {"second property block past the end", poke(bytes, second + 17, 0xFFF0), 1},
      {"second property entry past its block", poke(bytes, second + 52 + 2, 0x4000), 1},
  };
  for (const Case& c : cases) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(c.block.size()));
    std::memcpy(GlobalLock(block), c.block.data(), c.block.size());
    GlobalUnlock(block);
    EXPECT_EQ(FetCheckDesignBlock(static_cast<const BYTE*>(GlobalLock(block)), GlobalSize(block)), c.whole) << c.what;
    GlobalUnlock(block);
    size_t before = Children().size();
    Paste(block);
    EXPECT_EQ(Children().size(), before + c.whole) << c.what;
    GlobalFree(block);
  }
}

// Copy, then paste through the clipboard: the copies follow the pointer and drop where
// the user clicks; one paste entry and no move entry; undo takes them away.
TEST_F(DesignClipboard, APasteFollowsTheMouseAndDropsAtTheClick) {
  ASSERT_TRUE(OpenClipboard(documentWindow));
  EmptyClipboard();
  CloseClipboard();
  FormObject* a = Child("Datenfeld", 500, 500, 1500, 700);
  ShowForm();
  FrtMarkObject(a->window, a, 2);
  FetCopyMarked(documentWindow, doc, FALSE);
  POINT start{30, 150}, click{200, 220};
  ClientToScreen(formWindow, &start);
  ClientToScreen(formWindow, &click);
  SetCursorPos(start.x, start.y);
  win::automation::WhenIdle([click] {
    win::automation::MouseMove(click.x, click.y);
    win::automation::MouseDown(click.x, click.y);
    win::automation::MouseUp(click.x, click.y);
  });
  FetPaste(documentWindow, doc);
  win::automation::RunUntilIdle();
  std::vector<FormObject*> now = Children();
  ASSERT_EQ(now.size(), 2u);
  FormObject* copy = now[1];
  ASSERT_NE(copy->window, nullptr);
  EXPECT_TRUE(copy->flags & FOMF_MARKED);
  EXPECT_FALSE(a->flags & FOMF_MARKED);
  RECT r;
  JFEDGETWINDOWRECTINPARENT(copy->window, &r);
  // The simulated press sits SM_CXFRAME + 1 into the anchor; the click drags it there
  // (within the pixel the conversion to form coordinates may round).
  EXPECT_NEAR(r.left, 200 - GetSystemMetrics(SM_CXFRAME) - 1, 1);
  EXPECT_EQ(Newest(documentWindow).action, FET_UNDO_PASTE);
  EXPECT_EQ(EntryCount(), 2);  // the copy and the paste
  FetUndo(documentWindow);
  EXPECT_EQ(Children().size(), 1u);
}

// Marked objects dropped on another form's window: moved, they arrive with the group's
// top left under the drop point less the press offset, marked, default-named, in one
// create entry of the target, and the source deletes its own; copied, the source keeps
// them.
TEST_F(DesignClipboard, ObjectsDroppedOnAnotherForm) {
  FormObject* a = Child("Datenfeld", 500, 500, 1500, 700);
  FomSendMessage(a, FOMM_SETNAME, reinterpret_cast<LPARAM>("A"), 0);
  FormObject* b = Child("Beschriftung", 300, 520, 480, 680);
  ShowForm();
  FrtMarkObject(a->window, a, 2);
  FrtMarkObject(b->window, b, 1);
  // The second document with its form window.
  FormObject* root2 = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form2 = FomCreateObject("Form", root2, FALSE);
  HLOCAL record = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FormDocument));
  auto* d2 = static_cast<FormDocument*>(LocalLock(record));
  d2->flagsA = FORMA_DESIGN;
  d2->form = form2;
  HWND window2 = CreateWindow("FormWindowsTestDoc", "", WS_OVERLAPPED | WS_VISIBLE, 300, 0, 300, 300, nullptr, nullptr,
                              nullptr, nullptr);
  SetWindowWord(window2, 2, HandleToWord(record));
  SetWindowLongPtr(window2, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&designtest::DocumentProc));
  d2->documentWindow = window2;
  FomSendMessage(form2, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(d2), 0);
  HWND target = FomCreateObjectWindow(form2, window2, TRUE, nullptr);
  ASSERT_NE(target, nullptr);
  d2->formWindow = target;

  const JFEDCHARBOX* scale = FormScale();
  for (BOOL move : {FALSE, TRUE}) {
    SCOPED_TRACE(move);
    designtest::Commands().clear();
    POINT drop{100, 80};
    ClientToScreen(target, &drop);
    FetMoveMarkedTo(move, drop.x + 7, drop.y + 9, 7, 9, target, formWindow);
    std::vector<FormObject*> arrived = Children(form2);
    ASSERT_EQ(arrived.size(), move ? 4u : 2u);
    FormObject* field = arrived[arrived.size() - 2];
    FormObject* label = arrived.back();
    // The label is the group's left edge, the field its top.
    EXPECT_EQ(RectOf(label).left, JFEDCOORDOFPIXEL(100, JFED_AXIS_X, scale));
    EXPECT_EQ(RectOf(field).top, JFEDCOORDOFPIXEL(80, JFED_AXIS_Y, scale));
    EXPECT_EQ(RectOf(field).left - RectOf(label).left, 200);
    EXPECT_NE(Text(field, FOMP_NAME), "A");
    EXPECT_TRUE(field->window && (field->flags & FOMF_MARKED));
    FetUndoEntry e = Newest(window2);
    EXPECT_EQ(e.action, FET_UNDO_CREATE);
    EXPECT_EQ(ListedIdentities(e.data), (std::vector<DWORD>{field->identity, label->identity}));
    bool deleted = false;
    for (const auto& [w, command] : designtest::Commands()) deleted = deleted || (w == documentWindow && command == 4673);
    EXPECT_EQ(deleted, move != 0);
  }
  FetClearUndo(window2);
  FomSendMessage(form2, FOMM_SETDOCUMENT, 0, 0);
  DestroyWindow(window2);
  FomDestroyObject(root2);
  LocalFree(record);
}

}  // namespace
