// The design undo list: its capacity over all documents, the ways entries are found,
// undo per document, the clipboard put back by the undo of a copy, and the selection put
// back by the undo of new objects.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "form/designer/tests/design_fixture.h"

namespace {

using designtest::DesignFixture;

struct DesignUndo : DesignFixture {
  // A second document window, with its own record.
  HWND MakeOtherDocument() {
    HWND w = CreateWindow("FormWindowsTestDoc", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    other = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FormDocument));
    auto* d = static_cast<FormDocument*>(LocalLock(other));
    d->documentWindow = w;
    d->flagsA = FORMA_DESIGN;
    SetWindowWord(w, 2, HandleToWord(other));
    return w;
  }
  void TearDown() override {
    FetUndoTerm();
    if (other) LocalFree(other);
    DesignFixture::TearDown();
  }
  HLOCAL other = nullptr;
};

HGLOBAL Data() { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8); }

// 26 entries in two documents leave the newest 25; the oldest one's data is freed.
TEST_F(DesignUndo, TwentySixActionsLeaveTwentyFive) {
  HWND second = MakeOtherDocument();
  std::vector<HGLOBAL> data;
  for (int i = 0; i < 26; ++i) {
    data.push_back(Data());
    ASSERT_TRUE(FetUndoAddEntry(i % 2 ? second : documentWindow, FET_UNDO_DELETE, data.back()));
  }
  EXPECT_EQ(EntryCount(), 25);
  EXPECT_EQ(GlobalSize(data[0]), 0u);  // freed
  EXPECT_NE(GlobalSize(data[1]), 0u);
  FetUndoEntry e{};
  ASSERT_TRUE(FetUndoFindEntry(nullptr, FET_FIND_COPY | FET_FIND_INDEX, 0, &e));
  EXPECT_EQ(e.data, data[1]);
  EXPECT_EQ(e.window, second);
  FetClearUndo(second);
  EXPECT_EQ(EntryCount(), 12);  // the first document's 2nd .. 24th
  EXPECT_EQ(GlobalSize(data[1]), 0u);
  DestroyWindow(second);
}

// The modes of FetUndoFindEntry over one list of entries of two documents.
TEST_F(DesignUndo, FindEntryModes) {
  HWND b = MakeOtherDocument();
  HWND a = documentWindow;
  HGLOBAL copy = Data(), move = Data(), create = Data(), size = Data();
  FetUndoAddEntry(a, FET_UNDO_DELETE, copy);  // 0x2001
  FetUndoAddEntry(b, FET_UNDO_MOVE, move);    // 0x2010
  FetUndoAddEntry(a, FET_UNDO_CREATE, create);  // 0x2104
  FetUndoAddEntry(a, FET_UNDO_SIZE, size);    // 0x2020
  struct Case {
    HWND window;
    WORD mode, argument;
    bool found;
    WORD action;
  } cases[] = {
      {a, FET_FIND_NEWEST, 0, true, FET_UNDO_SIZE},
      {a, FET_FIND_OLDEST, 0, true, FET_UNDO_DELETE},
      {b, FET_FIND_NEWEST, 0, true, FET_UNDO_MOVE},
      {a, FET_FIND_NEWEST | FET_FIND_MASK, 0x2104, true, FET_UNDO_CREATE},
      {a, FET_FIND_OLDEST | FET_FIND_MASK, 0x2030, true, FET_UNDO_SIZE},
      {a, FET_FIND_NEWEST | FET_FIND_MASK, 0x0010, false, 0},
      {nullptr, FET_FIND_INDEX, 1, true, FET_UNDO_MOVE},
      {nullptr, FET_FIND_INDEX, 4, false, 0},
      {formWindow, FET_FIND_NEWEST, 0, false, 0},
  };
  for (const Case& c : cases) {
    FetUndoEntry e{};
    EXPECT_EQ(FetUndoFindEntry(c.window, c.mode | FET_FIND_COPY, c.argument, &e) != 0, c.found) << c.mode;
    if (c.found) {
      EXPECT_EQ(e.action, c.action) << c.mode;
    }
  }
  // Removing keeps the data unless freeing is asked; the entries behind move up.
  FetUndoEntry taken{};
  ASSERT_TRUE(FetUndoFindEntry(a, FET_FIND_COPY | FET_FIND_REMOVE | FET_FIND_OLDEST, 0, &taken));
  EXPECT_EQ(taken.data, copy);
  EXPECT_NE(GlobalSize(copy), 0u);
  GlobalFree(copy);
  EXPECT_EQ(EntryCount(), 3);
  ASSERT_TRUE(FetUndoFindEntry(nullptr, FET_FIND_FREE | FET_FIND_REMOVE | FET_FIND_INDEX, 0, nullptr));
  EXPECT_EQ(GlobalSize(move), 0u);
  EXPECT_TRUE(FetCanUndo(a));
  EXPECT_FALSE(FetCanUndo(b));
  DestroyWindow(b);
}

// Undo takes back the newest entries of its own document only; nothing it does is
// recorded, and what it re-creates takes the place of what was deleted.
TEST_F(DesignUndo, UndoIsPerDocument) {
  HWND b = MakeOtherDocument();
  FormObject* x = Child("Datenfeld", 100, 100, 1000, 300);
  FormObject* y = Child("Datenfeld", 100, 400, 1000, 600);
  FomSendMessage(y, FOMM_SETNAME, reinterpret_cast<LPARAM>("Y"), 0);
  ShowForm();
  FetUndoAddEntry(b, FET_UNDO_MOVE, Data());
  // Delete y as the Delete command does, recorded first.
  FrtMarkObject(y->window, y, 2);
  ASSERT_TRUE(FetSaveMarkedForUndo(documentWindow, doc));
  EXPECT_EQ(Newest(documentWindow).action, FET_UNDO_DELETE);
  FrtDeleteObjectWindow(y->window, 0);
  ASSERT_EQ(Children().size(), 1u);
  FetUndoAddEntry(b, FET_UNDO_SIZE, Data());
  FetUndo(documentWindow);
  ASSERT_EQ(Children().size(), 2u);
  FormObject* back = Children()[1];
  EXPECT_NE(back->window, nullptr);
  EXPECT_EQ(back->self, back->identity);
  EXPECT_EQ(RectOf(back).top, 400);
  EXPECT_EQ(Text(back, FOMP_NAME), "Y");  // its name is free again
  EXPECT_NE(back, x);
  EXPECT_FALSE(FetCanUndo(documentWindow));
  EXPECT_EQ(EntryCount(), 2);  // b's two, untouched
  FetUndo(documentWindow);
  EXPECT_EQ(EntryCount(), 2);
  DestroyWindow(b);
}

// The Undo item names the window's newest action and is grayed without one.
TEST_F(DesignUndo, TheUndoItemNamesTheAction) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 4609, "x");
  char text[80];
  FetUndoMenuText(documentWindow, menu, 4609);
  GetMenuString(menu, 4609, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Widerrufen nicht m\xF6glich\tAlt+R\xFC" "ck");
  EXPECT_TRUE(GetMenuState(menu, 4609, MF_BYCOMMAND) & MF_GRAYED);
  FetUndoAddEntry(documentWindow, FET_UNDO_MOVE, Data());
  FetUndoMenuText(documentWindow, menu, 4609);
  GetMenuString(menu, 4609, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Verschieben &widerrufen\tAlt+R\xFC" "ck");
  EXPECT_FALSE(GetMenuState(menu, 4609, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
}

// The undo of a copy made while the clipboard had no design data puts an empty design
// block there, so that nothing can be pasted.
TEST_F(DesignUndo, UndoOfACopyRestoresTheClipboard) {
  ASSERT_TRUE(OpenClipboard(documentWindow));
  EmptyClipboard();
  CloseClipboard();
  FormObject* x = Child("Datenfeld", 100, 100, 1000, 300);
  ShowForm();
  FrtMarkObject(x->window, x, 2);
  FetCopyMarked(documentWindow, doc, FALSE);
  EXPECT_TRUE(FetCanPaste(documentWindow, TRUE));
  EXPECT_EQ(Newest(documentWindow).action, FET_UNDO_COPY);
  FetUndo(documentWindow);
  EXPECT_TRUE(IsClipboardFormatAvailable(FetDesignFormat()));
  EXPECT_FALSE(FetCanPaste(documentWindow, TRUE));
}

// Taking back what brought new objects (a paste, a duplicate) leaves marked and current
// what was before, not the form's first child.
TEST_F(DesignUndo, UndoingNewObjectsBringsBackTheSelection) {
  FormObject* a = Child("Datenfeld", 100, 100, 1000, 300);
  FormObject* b = Child("Datenfeld", 100, 400, 1000, 600);
  FormObject* c = Child("Datenfeld", 100, 700, 1000, 900);
  ShowForm();
  struct Case {
    const char* what;
    WORD action;
    std::function<void()> act;
  } cases[] = {
      {"paste", FET_UNDO_PASTE,
       [&] {
         FetCopyMarked(documentWindow, doc, FALSE);
         ASSERT_TRUE(OpenClipboard(documentWindow));
         HGLOBAL block = FrtCopyGlobal(static_cast<HGLOBAL>(GetClipboardData(FetDesignFormat())));
         CloseClipboard();
         ASSERT_TRUE(block);
         FetPasteBlock(documentWindow, doc, formWindow, form, block, FET_PASTE_UNDO, 0, 0);
         GlobalFree(block);
       }},
      {"duplicate", FET_UNDO_DUPLICATE, [&] { FETDUPLICATEMARKEDCHILDREN(formWindow, 14, 16); }},
  };
  for (Case& k : cases) {
    FETUNMARKALL(formWindow);
    FrtMarkObject(b->window, b, 2);
    FrtMarkObject(c->window, c, 1);
    doc->currentObject = b;
    k.act();
    ASSERT_EQ(Children().size(), 5u) << k.what;
    doc->currentObject = Children()[3];  // as the click that drops the new objects makes one
    EXPECT_FALSE(b->flags & FOMF_MARKED) << k.what << ": the new objects are the marking";
    ASSERT_EQ(Newest(documentWindow).action, k.action) << k.what;
    FetUndo(documentWindow);
    EXPECT_EQ(Children(), (std::vector<FormObject*>{a, b, c})) << k.what;
    EXPECT_FALSE(a->flags & FOMF_MARKED) << k.what;
    EXPECT_TRUE(b->flags & FOMF_MARKED) << k.what;
    EXPECT_TRUE(c->flags & FOMF_MARKED) << k.what;
    EXPECT_EQ(doc->currentObject, b) << k.what;
  }
}

}  // namespace
