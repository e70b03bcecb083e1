// The owner-drawn lists of the display dialogs (colours, line thicknesses, line styles,
// frame styles) and the painters of their items: a sample at the item's left, its name
// beside it. The lists are filled in a fixed order, each item's data set as it is added;
// the combo boxes do not sort.
#include <algorithm>
#include <cstring>

#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/designer/display_page.h"
#include "platform/appkrn/appkrn_formed.h"

namespace {

struct ListItem {
  UINT text;
  DWORD data;
};

const ListItem kColors[] = {
    {IDS_FET_BLACK, RGB(0, 0, 0)},       {IDS_FET_BLUE, RGB(0, 0, 255)},      {IDS_FET_GREEN, RGB(0, 255, 0)},
    {IDS_FET_CYAN, RGB(0, 255, 255)},    {IDS_FET_RED, RGB(255, 0, 0)},       {IDS_FET_MAGENTA, RGB(255, 0, 255)},
    {IDS_FET_YELLOW, RGB(255, 255, 0)},  {IDS_FET_WHITE, RGB(255, 255, 255)},
};
const ListItem kThicknesses[] = {
    {IDS_FET_THICKNESS1, 0}, {IDS_FET_THICKNESS2, 1}, {IDS_FET_THICKNESS3, 2},
    {IDS_FET_THICKNESS4, 3}, {IDS_FET_THICKNESS5, 4},
};
const ListItem kLineStyles[] = {
    {IDS_FET_STYLESOLID, JFED_STYLE_SOLID},
    {IDS_FET_STYLEETCHED, JFED_STYLE_ETCHED},
};
const ListItem kFrameStyles[] = {
    {IDS_FET_STYLENONE, 0},
    {IDS_FET_STYLESOLID, JFED_STYLE_SOLID},
    {IDS_FET_STYLEETCHED, JFED_STYLE_ETCHED},
    {IDS_FET_STYLEDROPSHADOW, JFED_STYLE_DROPSHADOW},
    {IDS_FET_STYLERAISEDSHADOW, JFED_STYLE_RAISEDSHADOW},
};

// Appends one item with its data; its index, or -1 when the combo box refused it.
int AddItem(HWND combo, UINT text, DWORD data) {
  char name[64] = "";
  FormLoadString(text, name, sizeof name);
  auto index = static_cast<int>(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
  if (index >= 0) SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  return index;
}

// The first item whose data is `value` becomes the selection when `options` asks.
int SelectData(HWND combo, DWORD value, WORD options) {
  if (!(options & FETLIST_SELECT)) return -1;
  auto count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<DWORD>(SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
      SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return i;
    }
  return -1;
}

template <size_t N>
int Fill(HWND combo, const ListItem (&items)[N], DWORD value, WORD options) {
  if (!combo) return -1;
  for (const ListItem& item : items) AddItem(combo, item.text, item.data);
  return SelectData(combo, value, options);
}

// The painting of one item: the background, the sample rectangle and the name's.
struct ItemLayout {
  RECT sample;  // the shrunk item rectangle's left part
  RECT name;
  bool drawSample;
};

// The item's text from the combo box or from its dropped list, at most 40 bytes.
void ItemText(const DRAWITEMSTRUCT* item, char* text, int size) {
  text[0] = 0;
  char cls[16] = "";
  GetClassName(item->hwndItem, cls, sizeof cls);
  bool list = lstrcmpi(cls, "COMBOLBOX") == 0 || lstrcmpi(cls, "LISTBOX") == 0;
  auto length = static_cast<int>(
      SendMessage(item->hwndItem, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, item->itemID, 0));
  if (length < 0 || length >= 256) return;
  char whole[256] = "";
  SendMessage(item->hwndItem, list ? LB_GETTEXT : CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(whole));
  lstrcpyn(text, whole, std::min(size, DP_FORMATSIZE + 1));
}

// Clears the item in its state's colours and lays out sample and name; the name is
// drawn at once. The DC's text colour is the name's for the sample painters to use.
ItemLayout BeginItem(const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  COLORREF ink = (item->itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT)
                                                  : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  SetTextColor(dc, ink);
  SetBkMode(dc, TRANSPARENT);
  ItemLayout layout{};
  layout.drawSample = item->itemID != static_cast<UINT>(-1);
  if (!layout.drawSample) return layout;
  RECT shrunk = item->rcItem;
  InflateRect(&shrunk, -3, -3);
  int s = GetSystemMetrics(SM_CXVSCROLL);
  layout.sample = shrunk;
  layout.sample.right = static_cast<SHORT>(shrunk.left + s + s / 2);
  layout.name = item->rcItem;
  layout.name.left = static_cast<SHORT>(shrunk.left + s + 2 * (s / 2));
  char text[DP_FORMATSIZE + 1];
  ItemText(item, text, sizeof text);
  DrawText(dc, text, -1, &layout.name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  return layout;
}

// A horizontal style line across the sample, drawn by the form editor's painter.
void StyleLine(HDC dc, const RECT& sample, DWORD style) {
  int y = sample.top + (sample.bottom - sample.top) / 2 - 1;
  RECT line{sample.left, static_cast<SHORT>(y), sample.right, static_cast<SHORT>(y)};
  JFEDLINEPAINT(dc, &line, style | 2);
}

}  // namespace

int FetFillColorList(HWND combo, DWORD value, WORD options) {
  if (!combo) return -1;
  for (const ListItem& item : kColors) AddItem(combo, item.text, item.data);
  if (options & FETLIST_GRAY) AddItem(combo, IDS_FET_GRAY, GetSysColor(COLOR_BTNFACE));
  return SelectData(combo, value, options);
}

int FetFillThicknessList(HWND combo, DWORD value, WORD options) { return Fill(combo, kThicknesses, value, options); }
int FetFillLineStyleList(HWND combo, DWORD value, WORD options) { return Fill(combo, kLineStyles, value, options); }
int FetFillFrameStyleList(HWND combo, DWORD value, WORD options) { return Fill(combo, kFrameStyles, value, options); }

void FetDrawColorItem(const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  ItemLayout layout = BeginItem(item);
  if (!layout.drawSample) return;
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(item->itemData));
  HGDIOBJ old = SelectObject(item->hDC, brush);
  Rectangle(item->hDC, layout.sample.left, layout.sample.top, layout.sample.right, layout.sample.bottom);
  SelectObject(item->hDC, old);
  DeleteObject(brush);
}

void FetDrawThicknessItem(const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  ItemLayout layout = BeginItem(item);
  if (!layout.drawSample) return;
  int width = static_cast<int>(item->itemData) + 1;
  HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(item->hDC, pen);
  const RECT& r = layout.sample;
  int y = r.top + (r.bottom - r.top) / 2 - std::max(width, 2) / 2;
  MoveTo(item->hDC, r.left, y);
  LineTo(item->hDC, r.right, y);
  SelectObject(item->hDC, old);
  DeleteObject(pen);
}

void FetDrawLineStyleItem(const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  ItemLayout layout = BeginItem(item);
  if (layout.drawSample) StyleLine(item->hDC, layout.sample, static_cast<DWORD>(item->itemData));
}

void FetDrawFrameStyleItem(const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  ItemLayout layout = BeginItem(item);
  if (!layout.drawSample) return;
  RECT frame = layout.sample;
  frame.top = static_cast<SHORT>(frame.top + 1);
  frame.bottom = static_cast<SHORT>(frame.bottom - 1);
  JFEDFRAMEPAINT(item->hDC, &frame, static_cast<DWORD>(item->itemData) | 2);
}
