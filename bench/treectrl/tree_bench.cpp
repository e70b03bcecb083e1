// Clicks on a tree of N items (a root of N - 1 columns, opened), as the form designer's
// table tree takes them: each click hits a row, selects its item and tells the parent.
// The time a click takes must not grow with N.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/treectrl/treectrl.h"
#include "platform/win/automation.h"

namespace {

// Builds a parent window with a tree child, fills and opens the tree through messages, then times
// one press and release of the left button per iteration. All inserting and expanding happens in
// the constructor, before the timed loop, so only the clicks are measured. After the loop the
// selection is read back, which proves that the clicks reached column items.
constexpr int kId = 70;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

struct TreeWindow {
  HWND parent = nullptr, tree = nullptr;
  explicit TreeWindow(int items) {
    win::automation::UseVirtualClock();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "TreeBenchParent";
    RegisterClass(&wc);
    parent = CreateWindow("TreeBenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 480, nullptr, nullptr,
                          GetModuleHandle(nullptr), nullptr);
    tree = CreateWindow(TREE_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 300, 460, parent,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(kId)), GetModuleHandle(nullptr), nullptr);
    TreeInsert root{nullptr, TREE_LAST, "TABLE", 1, {}};
    auto* table = reinterpret_cast<HTREEITEM>(SendMessage(tree, TRM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&root)));
    // Counting starts at 1 because the root is one of the items: 1000 gives the root and COLUMN1
    // to COLUMN999.
    for (int i = 1; i < items; ++i) {
      std::string name = "COLUMN" + std::to_string(i);
      TreeInsert in{table, TREE_LAST, name.c_str(), 2, {}};
      SendMessage(tree, TRM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in));
    }
    SendMessage(tree, TRM_EXPAND, TRUE, reinterpret_cast<LPARAM>(table));
    win::automation::RunUntilIdle();
  }
  ~TreeWindow() {
    DestroyWindow(parent);
    win::automation::RunUntilIdle();
  }
  void Click(int row) {
    // Rows are taken to be 17 pixels high, with 8 aiming at the middle: row 2 is clicked at y =
    // 42.
    LPARAM at = MAKELPARAM(40, row * 17 + 8);
    SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(tree, WM_LBUTTONUP, 0, at);
  }
};

void BM_ClickTreeRow(benchmark::State& state) {
  TreeWindow w(static_cast<int>(state.range(0)));
  // An untimed click outside the timed rows, so that the first timed click already has a selection
  // to move.
  w.Click(1);
  int row = 0;
  for (auto _ : state) {
    w.Click(2 + row);
    // The clicks cycle through rows 2 to 9, so each one lands on another row than the last. Row 9
    // is hit at y = 161, well inside the 460-pixel tree, so no scrolling is needed.
    row = (row + 1) % 8;
  }
  state.SetItemsProcessed(state.iterations());
  auto* selected = reinterpret_cast<HTREEITEM>(SendMessage(w.tree, TRM_GETNEXT, TRGN_SELECTED, 0));
  if (std::string(TreeItemText(selected)).rfind("COLUMN", 0) != 0) state.SkipWithError("the clicks selected nothing");
}
BENCHMARK(BM_ClickTreeRow)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
