// The link palette "ToolLinkPalette": the small panel a link window owns, with four tools
// (add the selected table, delete the link window's selection, show the column list, make
// the selected dependent the master), the database's tables and, on demand, the columns
// of the table selected there. A table name dragged from the list onto the link window
// reaches it as WM_DROPFILES with the name.
//
// Invariants: the palette's property "DlgPaletteLink" and the header's palette field name
// each other from WM_INITDIALOG until LnkDestroyPalette; the column list takes room only
// while the header's column-list flag is set. The drag loop runs inside the table list's
// WM_LBUTTONDOWN; the target is the link window whose palette was set up last.
#include <cassert>
#include <cstring>

#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/designer/fet_services.h"
#include "form/designer/link_window.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/ctrllib/ctrllib.h"

namespace {

// link_plan.cpp reaches the tool box and the table list by the bare numbers 150 and 70, so a
// change to either id here has to be made there too.
constexpr int kTools = 150, kLine = 90, kTableList = 70, kColumnList = 71;
constexpr int kToolCount = 4, kToolBitmapFirst = 200;
// These are positions in the tool box, and the bitmap ids follow them: tool 3 shows bitmap 203.
// link_plan.cpp enables the delete tool by the bare number 1.
constexpr int kAddTool = 0, kDeleteTool = 1, kColumnsTool = 2, kMasterTool = 3;
const char kLinkProperty[] = "DlgPaletteLink";

// One drag state serves the whole module. The target and the cursors are set when a palette is
// initialised; dragging and started belong to the press in progress, and previous counts only
// while started is set.
struct DragState {
  HWND target = nullptr;
  WNDPROC listProc = nullptr;
  HCURSOR item = nullptr, noDrop = nullptr;
  bool dragging = false, started = false;
  HCURSOR previous = nullptr;
} g_drag;
WNDPROC g_lineProc = nullptr, g_tablesProc = nullptr, g_columnsProc = nullptr;

// Null before WM_INITDIALOG has set the property and again once LnkDestroyPalette has removed it,
// so callers have to test the result.
LinkHeader* HeaderOf(HWND palette) { return static_cast<LinkHeader*>(GetProp(palette, kLinkProperty)); }

// Blank pairs get their columns before the layout and the repaint, so both work on the completed
// links.
void Replan(LinkHeader* h) {
  LnkCompleteLinks(h->window, h);
  LnkLayout(h->window, h);
  LnkRepaint(h);
}

void RunTool(HWND palette, LinkHeader* h, int tool) {
  switch (tool) {
    case kAddTool: {
      HWND list = GetDlgItem(palette, kTableList);
      LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
      char name[256] = "";
      // LB_GETTEXT takes no buffer size, so the length is checked first. LB_GETTEXTLEN leaves out
      // the terminator: 255 characters still fit, 256 are refused. With nothing selected the
      // position is negative and the tool does nothing.
      if (at < 0 || SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) >= static_cast<LRESULT>(sizeof name))
        return;
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
      // The first table becomes the master (-1), later ones dependents (0). A name that is already
      // a dependent gains another blank pair instead, and the master's own name returns 0, so
      // nothing is replanned.
      if (LnkAddTable(h->window, h, h->master ? 0 : -1, name, nullptr, TRUE, nullptr)) Replan(h);
      return;
    }
    // No Replan here: the message handler closes an open column list, asks where needed and
    // repaints by itself.
    case kDeleteTool: SendMessage(h->window, LNKM_DELETESELECTION, 0, 0); return;
    case kColumnsTool:
      // The flag has to flip before WM_SIZE goes out, because LNKLIST2SUBPROC answers the size and
      // layout questions from it.
      h->columnListShown = !h->columnListShown;
      SendMessage(palette, WM_SIZE, 0, 0);
      if (h->columnListShown) {
        HWND list = GetDlgItem(palette, kTableList);
        // TablesChanged leaves the column list unfilled while it is hidden, so showing it replays
        // the selection change to load the columns of the current table.
        SendMessage(palette, WM_COMMAND, kTableList, MAKELONG(HandleToWord(list), LBN_SELCHANGE));
      }
      return;
    case kMasterTool: {
      // A selectedTable of -1 stands for the master, which cannot be promoted again, so the tool
      // returns without a word.
      if (!h->master || h->selectedTable < 0 || h->selectedTable >= h->master->dependentCount) return;
      char name[LNK_NAMESIZE] = "";
      // The copy keeps the name apart from the dependent's record, which LnkAddTable overwrites
      // with the old master's name during the swap.
      lstrcpyn(name, LnkDependent(h->master, h->selectedTable)->name, sizeof name);
      if (LnkAddTable(h->window, h, -2, name, nullptr, TRUE, nullptr)) Replan(h);
      return;
    }
  }
}

void TablesChanged(HWND palette, LinkHeader* h) {
  // The parent hears of the new selection even while the column list is hidden; only the filling
  // below depends on the flag.
  LnkNotifyParent(h, LNKN_SELCHANGED);
  if (!h->columnListShown) return;
  HWND tables = GetDlgItem(palette, kTableList), columns = GetDlgItem(palette, kColumnList);
  // Emptied before the checks, so a missing selection or an overlong name leaves an empty list and
  // not the columns of the table selected before.
  SendMessage(columns, LB_RESETCONTENT, 0, 0);
  LRESULT at = SendMessage(tables, LB_GETCURSEL, 0, 0);
  char name[256] = "";
  if (at < 0 || SendMessage(tables, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) >= static_cast<LRESULT>(sizeof name)) return;
  SendMessage(tables, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
  LISTLISTCOLUMNS(columns, h->cursor, name, h->userName, FALSE, LISTCOLS_NOTNULLDATA | LISTCOLS_NOSYSTEM, 0);
}

void DrawColumnItem(const DRAWITEMSTRUCT* item) {
  // An item id of -1 is what an empty owner-drawn list box sends when just its focus has to be
  // drawn; there is no text to fetch then.
  if (!item || item->itemID == static_cast<UINT>(-1)) return;
  char text[TBLCOL_NAMESIZE] = "";
  // A text that does not fit leaves the buffer empty, yet the background below is still painted,
  // so no old pixels remain in the row.
  if (SendMessage(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0) < static_cast<LRESULT>(sizeof text))
    SendMessage(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  bool selected = item->itemState & ODS_SELECTED;
  RECT r = item->rcItem;
  FillRect(item->hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  DrawText(item->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
}

// The layout answers of the lists and the separator.
LRESULT ListLayout(HWND list, UINT message, WPARAM wParam, LPARAM lParam, bool shown) {
  int border = GetSystemMetrics(SM_CYBORDER);
  // Room for eight rows and both borders: with rows of 13 pixels and a border of 1 this is 8 * 13
  // + 2 = 106.
  int height = 8 * static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)) + 2 * border;
  if (message == PNLM_GETSIZE) return shown ? MAKELONG(0, height) : 0;
  if (!shown) {
    // A hidden list is not made invisible but parked outside the client area: 5 by 5 pixels at -10
    // end at -5. The returned height of 0 lets the layout go on as if it were not there.
    MoveWindow(list, -10, -10, 5, 5, TRUE);
    return 0;
  }
  // wParam is the top edge and lParam the width on offer. With a border of 1 and a width of 100
  // the list runs from 4 to 98.
  MoveWindow(list, 4 * border, static_cast<int>(wParam), static_cast<int>(lParam) - 6 * border, height, TRUE);
  RECT r;
  GetWindowRect(list, &r);
  // A list box may round its height to whole rows, so the height it really got is returned and not
  // the one asked for.
  return r.bottom - r.top;
}

// After WM_CANCELMODE this runs twice, first from DRAGSUBCLASSPROC and then after the loop in
// DragName. Clearing started makes sure the old cursor is put back once.
void EndDrag(HWND list) {
  g_drag.dragging = false;
  if (GetCapture() == list) ReleaseCapture();
  if (g_drag.started) SetCursor(g_drag.previous);
  g_drag.started = false;
}

// A press on a table name: the list selects it, then the name follows the pointer until
// the button goes up; dropped on the link window it is added there.
void DragName(HWND list, LPARAM pressedAt) {
  // Press and release go straight to the list's own procedure, so it selects the name and finishes
  // its own mouse tracking before the loop below takes over. Sent to the window instead, the press
  // would come back into DragName.
  CallWindowProc(g_drag.listProc, list, WM_LBUTTONDOWN, MK_LBUTTON, pressedAt);
  CallWindowProc(g_drag.listProc, list, WM_LBUTTONUP, 0, pressedAt);
  POINT start{static_cast<SHORT>(LOWORD(pressedAt)), static_cast<SHORT>(HIWORD(pressedAt))};
  int dx = 2 * GetSystemMetrics(SM_CXFRAME), dy = 2 * GetSystemMetrics(SM_CYFRAME);
  // The pointer has to leave this rectangle before a drag starts, so a shaky click stays a click.
  // With a frame of 4 pixels, a press at (50, 20) gives 42 to 58 across and 12 to 28 down.
  RECT still{static_cast<SHORT>(start.x - dx), static_cast<SHORT>(start.y - dy), static_cast<SHORT>(start.x + dx),
             static_cast<SHORT>(start.y + dy)};
  g_drag.dragging = true;
  g_drag.started = false;
  if (GetCapture() != list) SetCapture(list);
  char name[256] = "";
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at >= 0 && SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) < static_cast<LRESULT>(sizeof name))
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
  HWND over = nullptr;
  MSG msg{};
  // Three things end the loop: the button going up, WM_CANCELMODE clearing dragging through
  // EndDrag, and WM_QUIT, for which LnkNextDragMessage returns FALSE.
  while (g_drag.dragging && LnkNextDragMessage(&msg)) {
    POINT pt{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
    // The loop receives mouse messages for other windows of the thread too, so the point is taken
    // from the message's own window to the screen before it is compared with anything.
    ClientToScreen(msg.hwnd ? msg.hwnd : list, &pt);
    over = WindowFromPoint(pt);
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message != WM_MOUSEMOVE) continue;
    POINT inList = pt;
    ScreenToClient(list, &inList);
    if (!g_drag.started && !PtInRect(&still, inList)) {
      g_drag.started = true;
      g_drag.previous = SetCursor(g_drag.item);
    }
    if (g_drag.started) SetCursor(over == list || over == g_drag.target ? g_drag.item : g_drag.noDrop);
  }
  // A plain click fails on started, a cancelled drag on dragging and a quitting program on the
  // message. An empty name means that nothing was selected or the text was too long.
  bool drop = g_drag.dragging && g_drag.started && msg.message == WM_LBUTTONUP && over && over == g_drag.target &&
              name[0];
  // Capture and cursor are given back before the drop, because the link window does its whole work
  // of adding the table inside the SendMessage.
  EndDrag(list);
  // lParam is a plain string pointer here, not the usual drop handle. The buffer is local, so this
  // has to stay a SendMessage; a posted message would arrive after the buffer is gone.
  if (drop) SendMessage(g_drag.target, WM_DROPFILES, 0, reinterpret_cast<LPARAM>(name));
}

}  // namespace

LRESULT CALLBACK DRAGSUBCLASSPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    DragName(list, lParam);
    // DragName has already given the list its press and release; passing the message on would
    // press a second time.
    return 0;
  }
  if (message == WM_CANCELMODE && g_drag.dragging) {
    EndDrag(list);
    return 0;
  }
  return CallWindowProc(g_drag.listProc, list, message, wParam, lParam);
}

LRESULT CALLBACK LNKLISTSUBPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PNLM_GETSIZE || message == PNLM_LAYOUT) return ListLayout(list, message, wParam, lParam, true);
  return CallWindowProc(g_tablesProc, list, message, wParam, lParam);
}

LRESULT CALLBACK LNKLIST2SUBPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PNLM_GETSIZE || message == PNLM_LAYOUT) {
    LinkHeader* h = HeaderOf(GetParent(list));
    // Without a header, as after LnkDestroyPalette has removed the property, the list counts as
    // hidden.
    return ListLayout(list, message, wParam, lParam, h && h->columnListShown);
  }
  return CallWindowProc(g_columnsProc, list, message, wParam, lParam);
}

LRESULT CALLBACK LNKLINESUBPROC(HWND line, UINT message, WPARAM wParam, LPARAM lParam) {
  int border = GetSystemMetrics(SM_CYBORDER);
  if (message == PNLM_GETSIZE) return MAKELONG(0, 3 * border);
  if (message == PNLM_LAYOUT) {
    MoveWindow(line, border, static_cast<int>(wParam), static_cast<int>(lParam) - 2 * border, 3 * border, TRUE);
    RECT r;
    GetWindowRect(line, &r);
    return r.bottom - r.top;
  }
  return CallWindowProc(g_lineProc, line, message, wParam, lParam);
}

BOOL CALLBACK DLGLINKPALETTE(HWND palette, UINT message, WPARAM wParam, LPARAM lParam) {
  LinkHeader* h = HeaderOf(palette);
  switch (message) {
    case WM_INITDIALOG: {
      h = reinterpret_cast<LinkHeader*>(lParam);
      if (!h) return FALSE;
      SetProp(palette, kLinkProperty, h);
      // LnkCreatePalette judges success by this field and not by the result of CreateDialogParam,
      // so it has to be set in here.
      h->palette = palette;
      HFONT font = DLLGETVORNOSYSVARPITCHFONT();
      HWND tables = GetDlgItem(palette, kTableList), columns = GetDlgItem(palette, kColumnList);
      SendMessage(tables, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      SendMessage(columns, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      HWND tools = GetDlgItem(palette, kTools);
      SendMessage(tools, TBXM_SETGRID, 0, MAKELONG(1, kToolCount));
      for (int i = 0; i < kToolCount; ++i)
        SendMessage(tools, TBXM_SETBITMAP, static_cast<WPARAM>(i),
                    reinterpret_cast<LPARAM>(LoadBitmap(FormModuleInstance(), MAKEINTRESOURCE(kToolBitmapFirst + i))));
      g_drag.target = h->window;
      g_drag.item = LoadCursor(FormModuleInstance(), "DragItem");
      g_drag.noDrop = LoadCursor(FormModuleInstance(), "NoDropItem");
      assert(g_drag.item && g_drag.noDrop);
      auto subclass = [](HWND w, WNDPROC proc) {
        return reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
      };
      // The table list is subclassed twice. g_tablesProc ends up holding DRAGSUBCLASSPROC, so a
      // message passes LNKLISTSUBPROC, then DRAGSUBCLASSPROC, then the list's own procedure in
      // g_drag.listProc.
      g_drag.listProc = subclass(tables, DRAGSUBCLASSPROC);
      g_lineProc = subclass(GetDlgItem(palette, kLine), LNKLINESUBPROC);
      g_tablesProc = subclass(tables, LNKLISTSUBPROC);
      g_columnsProc = subclass(columns, LNKLIST2SUBPROC);
      // Comes after the subclassing, since the procedures installed above are what answers the
      // size and layout messages.
      SendMessage(palette, WM_SIZE, 0, 0);
      // With no plan there is nothing to delete; LnkAddTable enables this tool again once a table
      // is in.
      SendMessage(tools, TBXM_ENABLE, kDeleteTool, 0);
      SendMessage(tools, TBXM_ENABLE, kMasterTool, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (!h) break;
      if (wParam == kTools && HIWORD(lParam) == TBXN_SELCHANGE) {
        HWND tools = GetDlgItem(palette, kTools);
        auto tool = static_cast<WORD>(SendMessage(tools, TBXM_GETSEL, 0, 0));
        // 0xFFFF is the word form of -1: no tool is selected, so there is nothing to run.
        if (tool == 0xFFFF) return TRUE;
        // The selection is taken back at once, so a tool works like a push button and can be
        // pressed again.
        SendMessage(tools, TBXM_SELECT, tool, MAKELONG(0, 0));
        RunTool(palette, h, tool);
        return TRUE;
      }
      if (wParam == kTableList && HIWORD(lParam) == LBN_SELCHANGE) {
        TablesChanged(palette, h);
        return TRUE;
      }
      if (wParam == kTableList && HIWORD(lParam) == LBN_DBLCLK) {
        HWND tools = GetDlgItem(palette, kTools);
        // The add tool has to be selected first, because the replayed notification asks the tool
        // box which tool to run. A double click thus takes the same path as the tool.
        SendMessage(tools, TBXM_SELECT, kAddTool, MAKELONG(1, 0));
        SendMessage(palette, WM_COMMAND, kTools, MAKELONG(HandleToWord(tools), TBXN_SELCHANGE));
        return TRUE;
      }
      if (wParam == IDCANCEL) return TRUE;  // Esc does not close the palette
      break;
    case WM_CTLCOLOR:
      if (WordToHandle<HWND>(LOWORD(lParam)) == GetDlgItem(palette, kColumnList) && formModule.faceBrush)
        return static_cast<BOOL>(reinterpret_cast<uintptr_t>(formModule.faceBrush));
      break;
    case WM_MEASUREITEM:
      // Windows can ask for the item height while the dialog's controls are being created, before
      // WM_INITDIALOG, so this answer must not depend on the header.
      if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) m->itemHeight = static_cast<UINT>(FetPaletteItemHeight());
      return TRUE;
    case CTLM_OWNERDRAW:
      DrawColumnItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CLOSE:
      if (h) LnkDestroyPalette(h);
      return TRUE;
    case PALM_REFRESH: return TRUE;
    case PALM_HASCHOICE:
      if (lParam) *reinterpret_cast<WORD*>(lParam) = 0;
      return TRUE;
    case PALM_GETCHOICE:
      if (lParam) *reinterpret_cast<LPSTR>(lParam) = 0;
      return TRUE;
  }
  return CtrlDefDlgProc(palette, message, wParam, lParam);
}

BOOL LnkCreatePalette(HWND owner, LinkHeader* h) {
  if (!h->palette)
    CreateDialogParam(FormModuleInstance(), "TOOLLINKPALETTE", owner, DLGLINKPALETTE, reinterpret_cast<LPARAM>(h));
  // WM_INITDIALOG runs inside CreateDialogParam, so the field is already filled here. A palette
  // that exists is kept, and the call still reports success.
  return h->palette != nullptr;
}

void LnkDestroyPalette(LinkHeader* h) {
  if (!h->palette) return;
  HWND palette = h->palette;
  // Field and property go before the window does, so messages sent during the destruction find no
  // header, and a second call returns at once.
  h->palette = nullptr;
  RemoveProp(palette, kLinkProperty);
  // The target may by now belong to another link window whose palette was set up later; that one
  // is left in place.
  if (g_drag.target == h->window) g_drag.target = nullptr;
  DestroyWindow(palette);
}
