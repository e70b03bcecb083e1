// "PCT_Tree" driven as the table-choice dialog drives it: a root with tables filled on
// opening and emptied on closing, columns moved among their siblings, the user's clicks
// and keys, the notifications to the parent in their order, and what the rows show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/treectrl/treectrl.h"
#include "platform/win/automation.h"

namespace {

namespace automation = win::automation;

constexpr int kId = 70;

struct Notice {
  UINT message;
  BYTE flags;
  std::string item;  // the item's text
};

// The parent plays the dialog: opening an item with data 1 (a table) gives it the
// columns A, B and C, closing any item deletes its children.
std::vector<Notice> g_notices;
HTREEITEM g_deleteWhileOpening = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == TRN_SELCHANGED && w == kId) {
    HWND tree = reinterpret_cast<HWND>(l);
    auto* sel = reinterpret_cast<HTREEITEM>(SendMessage(tree, TRM_GETNEXT, TRGN_SELECTED, 0));
    g_notices.push_back({m, 0, TreeItemText(sel)});
    return 0;
  }
  if (m == TRN_EXPAND && w == kId) {
    auto* info = reinterpret_cast<TreeExpandInfo*>(l);
    g_notices.push_back({m, info->flags, TreeItemText(info->item)});
    HWND tree = GetDlgItem(h, kId);
    if (info->item == g_deleteWhileOpening) {
      SendMessage(tree, TRM_DELETEITEM, 0, reinterpret_cast<LPARAM>(info->item));
    } else if (info->flags & 1) {
      SendMessage(tree, TRM_DELETECHILDREN, 0, reinterpret_cast<LPARAM>(info->item));
    } else if (TreeItemData(info->item) == 1) {
      for (const char* column : {"A", "B", "C"}) {
        TreeInsert in{info->item, TREE_LAST, column, 2, {}};
        SendMessage(tree, TRM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in));
      }
    }
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    automation::UseVirtualClock();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "TreeTestParent";
    RegisterClass(&wc);
    parent_ = CreateWindow("TreeTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                           GetModuleHandle(nullptr), nullptr);
    tree_ = CreateWindow(TREE_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 200, 120, parent_,
                         reinterpret_cast<HMENU>(static_cast<uintptr_t>(kId)), GetModuleHandle(nullptr), nullptr);
    ASSERT_TRUE(tree_) << "the class is registered when the library is loaded";
    TreeMetrics m{0, 23, 17, 1};
    Send(TRM_SETMETRICS, 0, &m);
    g_notices.clear();
    g_deleteWhileOpening = nullptr;
  }
  void TearDown() override {
    DestroyWindow(parent_);
    automation::RunUntilIdle();
  }
  template <typename T>
  LRESULT Send(UINT m, WPARAM w, T* l) { return SendMessage(tree_, m, w, reinterpret_cast<LPARAM>(l)); }
  HTREEITEM Insert(HTREEITEM parent, const char* text, DWORD data = 0, HTREEITEM after = TREE_LAST) {
    TreeInsert in{parent, after, text, data, {}};
    return reinterpret_cast<HTREEITEM>(Send(TRM_INSERTITEM, 0, &in));
  }
  HTREEITEM Next(WPARAM code, HTREEITEM item = nullptr) {
    return reinterpret_cast<HTREEITEM>(Send(TRM_GETNEXT, code, item));
  }
  // The texts of an item's children, in order.
  std::string Children(HTREEITEM item) {
    std::string out;
    for (HTREEITEM c = Next(TRGN_CHILD, item); c; c = Next(TRGN_NEXT, c)) out += TreeItemText(c);
    return out;
  }
  std::string Selected() { return TreeItemText(Next(TRGN_SELECTED)); }
  // Client point of the text of shown row `row` (rows are 23 pixels high).
  void ClickRow(int row, bool twice = false, int x = 60) {
    if (twice) automation::DoubleClickWindow(tree_, x, row * 23 + 11);
    else automation::ClickWindow(tree_, x, row * 23 + 11);
    automation::RunUntilIdle();
  }
  HWND parent_ = nullptr, tree_ = nullptr;
};

TEST_F(TreeTest, ItemsAreInsertedWalkedMovedAndDeletedByHandle) {
  HTREEITEM root = Insert(nullptr, "Verfügbare Tabellen");
  HTREEITEM b = Insert(root, "B", 20);
  HTREEITEM a = Insert(root, "A", 10, TREE_FIRST);
  HTREEITEM c = Insert(root, "C", 30, b);
  Insert(root, "D", 40);
  EXPECT_EQ(Children(root), "ABCD");
  EXPECT_EQ(Next(TRGN_ROOT), root);
  EXPECT_EQ(Next(TRGN_PARENT, c), root);
  EXPECT_EQ(Next(TRGN_PREVIOUS, c), b);
  EXPECT_EQ(Next(TRGN_PREVIOUS, a), nullptr);
  EXPECT_EQ(TreeItemData(c), 30u);
  EXPECT_TRUE(Send(TRM_ISEXPANDED, 0, root)) << "a top-level item is created open";
  EXPECT_FALSE(Send(TRM_ISEXPANDED, 0, a));
  // Moving up and down among the siblings, as the chosen columns move.
  TreeMove up{c, b, 1};
  EXPECT_TRUE(Send(TRM_MOVEITEM, 0, &up));
  TreeMove down{a, c, 0};
  EXPECT_TRUE(Send(TRM_MOVEITEM, 0, &down));
  EXPECT_EQ(Children(root), "CABD");
  TreeMove cousin{a, root, 0};
  EXPECT_FALSE(Send(TRM_MOVEITEM, 0, &cousin)) << "only among siblings";
  TreeInsert data{a, nullptr, nullptr, 11, {}};
  EXPECT_TRUE(Send(TRM_SETDATA, 0, &data));
  EXPECT_EQ(TreeItemData(a), 11u);
  EXPECT_TRUE(Send(TRM_DELETEITEM, 0, b));
  EXPECT_EQ(Children(root), "CAD");
  EXPECT_EQ(Send(TRM_GETCOUNT, 0, static_cast<void*>(nullptr)), 4);
  // A deleted item's handle, and another tree's, are refused.
  EXPECT_FALSE(Send(TRM_DELETEITEM, 0, b));
  EXPECT_EQ(Insert(b, "X"), nullptr);
  HWND other = CreateWindow(TREE_CLASS, "", WS_CHILD, 0, 0, 50, 50, parent_, nullptr, nullptr, nullptr);
  EXPECT_FALSE(SendMessage(other, TRM_SELECTITEM, 0, reinterpret_cast<LPARAM>(a)));
  EXPECT_TRUE(Send(TRM_DELETECHILDREN, 0, root));
  EXPECT_EQ(Children(root), "");
  EXPECT_EQ(Send(TRM_GETCOUNT, 0, static_cast<void*>(nullptr)), 1);
}

TEST_F(TreeTest, TheUserOpensAndClosesItemsWhichTheParentFillsAndEmpties) {
  HTREEITEM root = Insert(nullptr, "Verfügbare Tabellen");
  Insert(root, "KUNDEN", 1);
  Insert(root, "ORTE", 1);
  // Rows: 0 root, 1 KUNDEN, 2 ORTE. A click selects; a double click opens.
  ClickRow(1);
  ClickRow(1, true);
  EXPECT_EQ(Children(Next(TRGN_CHILD, root)), "ABC");
  // The keys: down to column A, Enter opens the leaf (asked, stays closed), Left goes up
  // to the table, Left again closes it.
  automation::PressKey(VK_DOWN);
  automation::PressKey(VK_RETURN);
  automation::PressKey(VK_RETURN);
  automation::PressKey(VK_LEFT);
  automation::PressKey(VK_LEFT);
  automation::RunUntilIdle();
  EXPECT_EQ(Children(Next(TRGN_CHILD, root)), "");
  struct Want {
    UINT message;
    BYTE flags;
    const char* item;
  };
  const Want want[] = {
      {TRN_SELCHANGED, 0, "KUNDEN"}, {TRN_EXPAND, 0, "KUNDEN"}, {TRN_SELCHANGED, 0, "A"},
      {TRN_EXPAND, 0, "A"},          {TRN_EXPAND, 0, "A"},      {TRN_SELCHANGED, 0, "KUNDEN"},
      {TRN_EXPAND, 1, "KUNDEN"},
  };
  ASSERT_EQ(g_notices.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_notices[i].message, want[i].message);
    EXPECT_EQ(g_notices[i].flags, want[i].flags);
    EXPECT_EQ(g_notices[i].item, want[i].item);
  }
}

TEST_F(TreeTest, TheSelectionStaysOnAShownItem) {
  HTREEITEM root = Insert(nullptr, "Tabellen");
  HTREEITEM table = Insert(root, "KUNDEN", 1);
  ASSERT_TRUE(Send(TRM_EXPAND, TRUE, table));
  HTREEITEM b = Next(TRGN_NEXT, Next(TRGN_CHILD, table));
  EXPECT_TRUE(Send(TRM_SELECTITEM, 0, b));
  EXPECT_EQ(Selected(), "B");
  // Closing the table (here by a click on its bitmap) moves the selection up to it.
  ClickRow(1, false, 18);
  EXPECT_EQ(Selected(), "KUNDEN");
  EXPECT_FALSE(Send(TRM_ISEXPANDED, 0, table));
  EXPECT_FALSE(Send(TRM_SELECTITEM, 0, b)) << "b was deleted with the table's columns";
  // A parent that deletes the item it is asked to open.
  HTREEITEM doomed = Insert(root, "WEG", 1);
  g_deleteWhileOpening = doomed;
  EXPECT_TRUE(Send(TRM_SELECTITEM, 0, doomed));
  EXPECT_TRUE(Send(TRM_EXPAND, TRUE, doomed));
  EXPECT_EQ(Children(root), "KUNDEN");
  EXPECT_EQ(Selected(), "Tabellen");
  // Deleting every item leaves no selection.
  EXPECT_TRUE(Send(TRM_DELETECHILDREN, 0, static_cast<TreeItem*>(nullptr)));
  EXPECT_EQ(Next(TRGN_SELECTED), nullptr);
  EXPECT_EQ(Next(TRGN_ROOT), nullptr);
}

// The rows as drawn: each level indented by the bitmap width, the selected item's own
// bitmap and a highlight behind its text.
TEST_F(TreeTest, RowsShowTheirBitmapsIndentedAndTheSelectionHighlighted) {
  HDC screen = GetDC(nullptr);
  auto solid = [&](COLORREF colour) {
    HBITMAP b = CreateCompatibleBitmap(screen, 16, 16);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, b);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, 16, 16};
    FillRect(mem, &r, brush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    return b;
  };
  HBITMAP red = solid(RGB(255, 0, 0)), green = solid(RGB(0, 255, 0)), blue = solid(RGB(0, 0, 255));
  ReleaseDC(nullptr, screen);
  TreeInsert root{nullptr, TREE_LAST, "Tabellen", 0, {red, red, red, red}};
  auto* r = reinterpret_cast<HTREEITEM>(Send(TRM_INSERTITEM, 0, &root));
  TreeInsert child{r, TREE_LAST, "KUNDEN", 0, {green, blue, green, blue}};
  auto* k = reinterpret_cast<HTREEITEM>(Send(TRM_INSERTITEM, 0, &child));
  Send(TRM_SELECTITEM, 0, k);
  UpdateWindow(tree_);
  HDC dc = GetDC(tree_);
  EXPECT_EQ(GetPixel(dc, 8, 11), RGB(255, 0, 0)) << "level 0 at the margin";
  EXPECT_EQ(GetPixel(dc, 17 + 8, 23 + 11), RGB(0, 0, 255)) << "level 1 one bitmap width in, its selected bitmap";
  EXPECT_EQ(GetPixel(dc, 17 + 17 + 1 + 4, 23 + 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, 17 + 17 + 1 + 4, 2), GetSysColor(COLOR_WINDOW)) << "the root is not selected";
  ReleaseDC(tree_, dc);
  for (HBITMAP b : {red, green, blue}) DeleteObject(b);
}

}  // namespace
