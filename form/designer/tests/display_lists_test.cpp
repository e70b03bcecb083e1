// The display dialogs' owner-drawn lists: their items in order with their data, the
// selection of a value (none for a value no item has), and the painted samples compared
// with reference images.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/display_page.h"
#include "platform/win/automation.h"
#include "tests/support/screen_reference.h"

namespace {

namespace au = win::automation;

// One row of a combo box as the control reports it. The defaulted comparison lets a whole list be
// checked by vector equality, so a missing, extra or reordered row fails as surely as a wrong
// value.
struct Item {
  std::string text;
  DWORD data;
  bool operator==(const Item&) const = default;
};

// Reads the rows back through combo box messages, so the tests see what the fill functions really
// stored. CB_GETLBTEXT takes no buffer size: item texts must fit in 64 bytes with their
// terminator.
std::vector<Item> Items(HWND combo) {
  std::vector<Item> out;
  auto n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[64] = "";
    SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back({text, static_cast<DWORD>(SendMessage(combo, CB_GETITEMDATA, i, 0))});
  }
  return out;
}

// Hands a test's drawing code to CanvasProc, which as a window procedure can't capture anything.
// One function serves every canvas, and it is empty until a test sets it.
std::function<void(HDC)>& Painter() {
  static std::function<void(HDC)> paint;
  return paint;
}

LRESULT CALLBACK CanvasProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT all;
    GetClientRect(w, &all);
    // The canvas class has no background brush, so this fill gives a known colour to the pixels
    // the painters leave alone; the image comparison depends on it.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (Painter()) Painter()(dc);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}

class DisplayLists : public formtest::FormInFrame {
 protected:
  // CBS_HASSTRINGS makes the owner-drawn combo keep its texts, without which CB_GETLBTEXT would
  // return item data instead. The window has no parent to destroy it, so it is recorded for
  // TearDown.
  HWND Combo() {
    HWND combo = CreateWindow("COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 0,
                              160, 200, nullptr, nullptr, nullptr, nullptr);
    combos_.push_back(combo);
    return combo;
  }
  void TearDown() override {
    for (HWND c : combos_) DestroyWindow(c);
    // The stored function captures locals of the test body by reference and must not be called
    // once that body has returned.
    Painter() = nullptr;
    FormInFrame::TearDown();
  }
  std::vector<HWND> combos_;
};

TEST_F(DisplayLists, ItemsInOrderWithTheirData) {
  HWND colors = Combo(), gray = Combo(), thick = Combo(), lines = Combo(), frames = Combo();
  // The value 0 is black's own data, yet nothing is selected: the options lack FETLIST_SELECT.
  EXPECT_EQ(FetFillColorList(colors, 0, 0), -1);
  // Colours are COLORREF values with red in the low byte, so blue is 0xFF0000 and red 0x0000FF.
  EXPECT_EQ(Items(colors), (std::vector<Item>{{"Schwarz", 0x000000},
                                              {"Blau", 0xFF0000},
                                              {"Gr\xFCn", 0x00FF00},
                                              {"Cyan", 0xFFFF00},
                                              {"Rot", 0x0000FF},
                                              {"Magenta", 0xFF00FF},
                                              {"Gelb", 0x00FFFF},
                                              {"Wei\xDF", 0xFFFFFF}}));
  FetFillColorList(gray, 0, FETLIST_GRAY);
  ASSERT_EQ(Items(gray).size(), 9u);
  // The gray row comes after the eight fixed colours, and its data is the system's button face
  // colour, read at run time.
  EXPECT_EQ(Items(gray)[8], (Item{"Grau", GetSysColor(COLOR_BTNFACE)}));
  FetFillThicknessList(thick, 0, 0);
  EXPECT_EQ(Items(thick), (std::vector<Item>{{"Eins", 0}, {"Zwei", 1}, {"Drei", 2}, {"Vier", 3}, {"F\xFCnf", 4}}));
  FetFillLineStyleList(lines, 0, 0);
  EXPECT_EQ(Items(lines), (std::vector<Item>{{"Solid", 0x200}, {"Etched", 0x10000}}));
  FetFillFrameStyleList(frames, 0, 0);
  EXPECT_EQ(Items(frames), (std::vector<Item>{{"Keiner", 0},
                                              {"Solid", 0x200},
                                              {"Etched", 0x10000},
                                              {"Drop-Shadow", 0x400},
                                              {"Raised-Shadow", 0x20000}}));
}

// A value selects the first item that has it; one that no item has, or a fill without
// option bit 0, selects nothing.
TEST_F(DisplayLists, SelectingAValue) {
  struct Case {
    int (*fill)(HWND, DWORD, WORD);
    DWORD value;
    WORD options;
    int selected;
  } cases[] = {
      {FetFillColorList, RGB(255, 0, 0), FETLIST_SELECT, 4},
      {FetFillColorList, RGB(255, 0, 0), 0, -1},
      {FetFillColorList, RGB(1, 2, 3), FETLIST_SELECT, -1},
      {FetFillColorList, GetSysColor(COLOR_BTNFACE), FETLIST_SELECT | FETLIST_GRAY, 8},
      {FetFillThicknessList, 4, FETLIST_SELECT, 4},
      {FetFillThicknessList, 9, FETLIST_SELECT, -1},
      {FetFillLineStyleList, 0x10000, FETLIST_SELECT, 1},
      {FetFillLineStyleList, 0x400, FETLIST_SELECT, -1},
      {FetFillFrameStyleList, 0, FETLIST_SELECT, 0},
  };
  for (const Case& c : cases) {
    HWND combo = Combo();
    // CB_GETCURSEL also gives -1 (CB_ERR) without a selection, so one expected number checks both
    // the result and the control's state.
    EXPECT_EQ(c.fill(combo, c.value, c.options), c.selected) << c.value;
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.selected) << c.value;
  }
}

// Every item of the four lists as its painter draws it, one selected row, and the empty
// face of a combo box without a selection.
TEST_F(DisplayLists, SamplesLookRight) {
  HWND colors = Combo(), thick = Combo(), lines = Combo(), frames = Combo();
  FetFillColorList(colors, 0, FETLIST_GRAY);
  FetFillThicknessList(thick, 0, 0);
  FetFillLineStyleList(lines, 0, 0);
  FetFillFrameStyleList(frames, 0, 0);
  HWND canvas = nullptr;
  WNDCLASS wc{};
  wc.lpfnWndProc = CanvasProc;
  wc.lpszClassName = "DisplayListsCanvas";
  RegisterClass(&wc);
  canvas = CreateWindow("DisplayListsCanvas", "", WS_POPUP | WS_VISIBLE, 0, 0, 480, 200, nullptr, nullptr, nullptr,
                        nullptr);
  ASSERT_NE(canvas, nullptr);
  Painter() = [&](HDC dc) {
    // A stock font keeps the sample texts independent of whatever font the device context starts
    // with.
    HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    struct Column {
      HWND combo;
      void (*paint)(const DRAWITEMSTRUCT*);
    } columns[] = {{colors, FetDrawColorItem}, {thick, FetDrawThicknessItem}, {lines, FetDrawLineStyleItem},
                   {frames, FetDrawFrameStyleItem}};
    for (int c = 0; c < 4; ++c) {
      auto n = static_cast<int>(SendMessage(columns[c].combo, CB_GETCOUNT, 0, 0));
      // Row -1 is the empty face: cast to UINT it becomes 0xFFFFFFFF, the item ID Windows uses for
      // a combo box without a selection. It is drawn at top 0, item 0 at 20, and gray, item 8, at
      // 180 to 200, the canvas's full height.
      for (int i = -1; i < n; ++i) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.itemID = static_cast<UINT>(i);
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = i == 1 ? ODS_SELECTED : 0;
        item.hwndItem = columns[c].combo;
        item.hDC = dc;
        int top = 20 * (i + 1);
        item.rcItem = RECT{static_cast<SHORT>(120 * c), static_cast<SHORT>(top), static_cast<SHORT>(120 * c + 116),
                           static_cast<SHORT>(top + 20)};
        item.itemData = i >= 0 ? static_cast<DWORD>(SendMessage(columns[c].combo, CB_GETITEMDATA, i, 0)) : 0;
        columns[c].paint(&item);
      }
    }
    SelectObject(dc, font);
  };
  InvalidateRect(canvas, nullptr, TRUE);
  // Sends WM_PAINT at once, while the combos and the captured locals still exist.
  UpdateWindow(canvas);
  au::RunUntilIdle();
  orvek_test::ExpectMatchesReference(orvek_test::ClientImage(canvas), "form/designer/tests/screen_ref",
                                     "display_samples");
  DestroyWindow(canvas);
}

}  // namespace
