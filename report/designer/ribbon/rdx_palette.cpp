// The tool palette (see the header).
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/ribbon/rdx_ribbon.h"

#include "platform/ctrllib/ctrllib.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

// Runs the floating tool palette, a modeless dialog with a grid of tools and a two-way switch. The
// dialog finds its DesignerInstance through a window property set in WM_INITDIALOG, while the
// instance holds the palette's window, position and view flag. A pick in the tool grid goes out as
// a designer command, and RdxSelectTool marks the instance's current tool in the grid. Positions
// are kept in screen pixels in the instance and converted on the way to and from the engine.
constexpr char kProperty[] = "pDI";
constexpr char kBitmapsProperty[] = "PaletteBitmaps";
constexpr int kToolGrid = 300, kSwitchGrid = 301;

// Tool grid buttons in order: bitmap, designer command, tool code.
struct ToolButton {
  const char* bitmap;
  WORD command;
  WORD tool;
};
// The row index is also the button's index in the 3 by 2 tool grid and its bitmap's slot in
// PaletteBitmaps, so a row can't move without moving its button.
constexpr ToolButton kTools[] = {
    {"selector", RDXC_TOOLSELECTOR, RDXTOOL_SELECTOR}, {"bkgd", RDXC_TOOLTEXT, RDXTOOL_TEXT},
    {"item", RDXC_TOOLFIELD, RDXTOOL_FIELD},           {"box", RDXC_TOOLBOX, RDXTOOL_BOX},
    {"picture", RDXC_TOOLPICTURE, RDXTOOL_PICTURE},     {"line", RDXC_TOOLLINE, RDXTOOL_LINE},
};
// The index is the setting itself: 0 is auto-select off and 1 is on. The picked index is sent
// unchanged with RPXM_SETAUTOSELECT.
constexpr const char* kSwitches[] = {"norevert", "revert"};
constexpr int kBitmapCount = 8;

// The bitmaps a palette shows; the toolbox keeps only their handles.
struct PaletteBitmaps {
  // Slots 0 to 5 hold the tool bitmaps and 6 and 7 the switch bitmaps. A slot is null when its
  // bitmap did not load.
  HBITMAP bitmaps[kBitmapCount];
};

// Whether the palette is being moved by the designer itself (placement, keeping on
// screen), so that its WM_MOVE does not count as the user's move.
bool& Placing() {
  static bool placing = false;
  return placing;
}

// A designer command as the host's menu would give it; without a host id for it the
// command goes straight to the executor, so that no button is dead.
void RunMenuCommand(DesignerInstance* di, WORD command, bool post) {
  WORD hostId = di->commandMap[command];
  UINT message = hostId ? WM_COMMAND : RDXM_COMMAND;
  WPARAM w = hostId ? hostId : command;
  // WM_CLOSE posts, so the dialog procedure has returned before the command runs; a tool pick is
  // sent and takes effect at once.
  if (post)
    PostMessage(di->designWindow, message, w, 0);
  else
    SendMessage(di->designWindow, message, w, 0);
}

void MovePalette(DesignerInstance* di, int x, int y) {
  // SetWindowPos delivers WM_MOVE before it returns, so the flag has to surround exactly this
  // call.
  Placing() = true;
  SetWindowPos(di->palette, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Placing() = false;
}

// Copies the window's place into the instance and, with save set, on to the engine. The engine is
// written only when its left or top differs, so a move that changes nothing in its units leaves
// the report's settings alone.
void StorePosition(DesignerInstance* di, bool save) {
  RECT r{};
  GetWindowRect(di->palette, &r);
  di->paletteX = static_cast<SHORT>(r.left);
  di->paletteY = static_cast<SHORT>(r.top);
  if (!save || !di->engineWindow) return;
  WORD rect[4] = {static_cast<WORD>(RPXGETSCREENINCHES(di->paletteX, 0)),
                  static_cast<WORD>(RPXGETSCREENINCHES(di->paletteY, 1)), 0, 0};
  WORD stored[4] = {};
  SendMessage(di->engineWindow, RPXM_GETPALETTERECT, 0, reinterpret_cast<LPARAM>(stored));
  if (stored[0] != rect[0] || stored[1] != rect[1])
    SendMessage(di->engineWindow, RPXM_SETPALETTERECT, 0, reinterpret_cast<LPARAM>(rect));
}

void KeepOnScreen(DesignerInstance* di) {
  RECT r{};
  GetWindowRect(di->palette, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int x = r.left, y = r.top;
  // The far edge is corrected before the near one, so a palette larger than the screen keeps its
  // top left corner visible. Example: 100 wide at left 600 on a 640 screen gives x = 640 - 100 =
  // 540.
  if (r.right > screenWidth) x = screenWidth - width;
  if (x < 0) x = 0;
  if (r.bottom > screenHeight) y = screenHeight - height;
  if (y < 0) y = 0;
  if (x == r.left && y == r.top) return;
  MovePalette(di, x, y);
  // MovePalette suppresses the store that WM_MOVE would do, so the corrected place is stored here.
  StorePosition(di, true);
}

void SetUpPalette(HWND palette, DesignerInstance* di) {
  auto* kept = static_cast<PaletteBitmaps*>(LocalLock(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PaletteBitmaps))));
  // From here the window owns the block through the property, and FreeBitmaps releases it.
  if (kept) SetProp(palette, kBitmapsProperty, kept);
  HBITMAP loaded[kBitmapCount] = {};
  for (int i = 0; i < 6; ++i) loaded[i] = LoadBitmap(RdxLibrary().module, kTools[i].bitmap);
  for (int i = 0; i < 2; ++i) loaded[6 + i] = LoadBitmap(RdxLibrary().module, kSwitches[i]);
  if (kept)
    for (int i = 0; i < kBitmapCount; ++i) kept->bitmaps[i] = loaded[i];
  BITMAP bm{};
  if (loaded[0]) GetObject(loaded[0], sizeof bm, &bm);
  LPARAM cell = MAKELONG(bm.bmWidth, bm.bmWidth);
  HWND tools = GetDlgItem(palette, kToolGrid), switches = GetDlgItem(palette, kSwitchGrid);
  SendMessage(tools, TBXM_SETGRID, 0, MAKELONG(3, 2));
  for (int i = 0; i < 6; ++i) SendMessage(tools, TBXM_SETBITMAP, i, reinterpret_cast<LPARAM>(loaded[i]));
  SendMessage(tools, TBXM_SETCELLSIZE, 0, cell);
  SendMessage(switches, TBXM_SETGRID, 0, MAKELONG(2, 1));
  for (int i = 0; i < 2; ++i) SendMessage(switches, TBXM_SETBITMAP, i, reinterpret_cast<LPARAM>(loaded[6 + i]));
  SendMessage(switches, TBXM_SETCELLSIZE, 0, cell);
  SendMessage(switches, TBXM_SELECT, (di->options & RDXO_AUTOSELECTOR) ? 1 : 0, 1);
  SendMessage(palette, WM_SIZE, SIZE_RESTORED, 0);
  RdxPaletteSelectTool(di, di->tool);
  // A position of 0, 0 stands for none chosen yet and sends the palette to the design window's
  // lower right corner.
  if (di->paletteX == 0 && di->paletteY == 0)
    RdxPlacePalette(di);
  else
    MovePalette(di, di->paletteX, di->paletteY);
  KeepOnScreen(di);
}

void FreeBitmaps(HWND palette) {
  // Taking the property off hands the block over once; a second call finds nothing and returns.
  auto* kept = static_cast<PaletteBitmaps*>(RemoveProp(palette, kBitmapsProperty));
  if (!kept) return;
  for (HBITMAP b : kept->bitmaps)
    if (b) DeleteObject(b);
  HLOCAL block = LocalHandle(kept);
  LocalUnlock(block);
  LocalFree(block);
}

}  // namespace

int RdxPaletteButtonOfTool(int tool) {
  for (int i = 0; i < 6; ++i)
    if (kTools[i].tool == tool) return i;
  return -1;
}

void RdxShowPalette(DesignerInstance* di, bool visible) {
  if (visible == ((di->viewFlags & RDXV_PALETTE) != 0)) return;
  if (di->engineWindow) SendMessage(di->engineWindow, RPXM_SETPALETTEON, visible ? 1 : 0, 0);
  di->viewFlags = static_cast<BYTE>(visible ? (di->viewFlags | RDXV_PALETTE) : (di->viewFlags & ~RDXV_PALETTE));
  // In preview mode only the flag and the engine's setting change; no window is made or destroyed.
  if (di->previewMode) return;
  if (visible)
    RdxCreatePalette(di);
  else
    RdxDestroyPalette(di);
}

void RdxCreatePalette(DesignerInstance* di) {
  if (di->palette) return;
  HWND palette = CreateDialogParam(RdxLibrary().module, "RDXDLGTP", di->canvas, RDXTOOLPALETTEDLGPROC,
                                   reinterpret_cast<LPARAM>(di));
  // Both -1 and null count as failure here, so di->palette holds either a window or null.
  if (palette == reinterpret_cast<HWND>(-1)) palette = nullptr;
  di->palette = palette;
  if (palette) ShowWindow(palette, SW_SHOWNOACTIVATE);
  RdxNotifyHost(di, RDXN_PALETTECREATED);
}

void RdxDestroyPalette(DesignerInstance* di) {
  if (!di->palette) return;
  HWND palette = di->palette;
  // Cleared before the window goes, so a message arriving during destruction finds no palette and
  // a nested call returns at once.
  di->palette = nullptr;
  DestroyWindow(palette);
  RdxNotifyHost(di, RDXN_PALETTECREATED);
}

void RdxPlacePalette(DesignerInstance* di) {
  if (!di->palette) return;
  RECT design{};
  GetWindowRect(di->designWindow, &design);
  // A design window without width gives no corner to align to, so the placement is posted for
  // later.
  if (design.right - design.left <= 0) {
    PostMessage(di->designWindow, RDXM_PLACEPALETTE, 0, 0);
    return;
  }
  RECT palette{};
  GetWindowRect(di->palette, &palette);
  // Room is left for the scroll bars and frame. Example: right edge 640, scroll bar 16, frame 4
  // and a palette 60 wide put its left edge at 640 - 20 - 60 = 560.
  int right = design.right - GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXFRAME);
  int bottom = design.bottom - GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYFRAME);
  MovePalette(di, right - (palette.right - palette.left), bottom - (palette.bottom - palette.top));
  StorePosition(di, false);
}

void RdxPaletteSelectTool(DesignerInstance* di, int tool) {
  if (!di->palette) return;
  int button = RdxPaletteButtonOfTool(tool);
  if (button >= 0) SendDlgItemMessage(di->palette, kToolGrid, TBXM_SELECT, button, 1);
}

void RdxPaletteShowAutoSelect(DesignerInstance* di, bool on) {
  di->options = static_cast<BYTE>(on ? (di->options | RDXO_AUTOSELECTOR) : (di->options & ~RDXO_AUTOSELECTOR));
  if (di->palette) SendDlgItemMessage(di->palette, kSwitchGrid, TBXM_SELECT, on ? 1 : 0, 1);
}

void RdxReadPaletteSettings(DesignerInstance* di) {
  bool autoSelect = SendMessage(di->engineWindow, RPXM_GETAUTOSELECT, 0, 0) != 0;
  RdxPaletteShowAutoSelect(di, autoSelect);
  if (autoSelect) SendMessage(di->designWindow, RDXM_SELECTTOOL, RDXTOOL_SELECTOR, 0);
  bool visible = SendMessage(di->engineWindow, RPXM_GETPALETTEON, 0, 0) != 0;
  WORD rect[4] = {};
  SendMessage(di->engineWindow, RPXM_GETPALETTERECT, 0, reinterpret_cast<LPARAM>(rect));
  SHORT x = RPXGETSCREENPIXELS(static_cast<SHORT>(rect[0]), 0), y = RPXGETSCREENPIXELS(static_cast<SHORT>(rect[1]), 1);
  // A stored position left of or above the screen is pulled to 0; KeepOnScreen deals with the
  // other two edges.
  di->paletteX = x < 0 ? 0 : x;
  di->paletteY = y < 0 ? 0 : y;
  // The view flag follows the report; the palette itself follows the flag and the mode.
  di->viewFlags = static_cast<BYTE>(visible ? (di->viewFlags | RDXV_PALETTE) : (di->viewFlags & ~RDXV_PALETTE));
  if (visible && !di->previewMode) {
    if (di->palette) {
      MovePalette(di, di->paletteX, di->paletteY);
      KeepOnScreen(di);
    } else {
      RdxCreatePalette(di);
    }
  } else {
    RdxDestroyPalette(di);
  }
}

extern "C" BOOL CALLBACK RDXTOOLPALETTEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* di = reinterpret_cast<DesignerInstance*>(lParam);
      if (!di) return FALSE;
      SetProp(dialog, kProperty, di);
      // Set already here because SetUpPalette's helpers work through di->palette, and
      // CreateDialogParam has not returned yet.
      di->palette = dialog;
      SetUpPalette(dialog, di);
      return TRUE;
    }
    case WM_MOVE: {
      auto* di = static_cast<DesignerInstance*>(GetProp(dialog, kProperty));
      if (di && di->palette == dialog && !Placing()) StorePosition(di, true);
      return FALSE;
    }
    case WM_CLOSE: {
      auto* di = static_cast<DesignerInstance*>(GetProp(dialog, kProperty));
      if (di) RunMenuCommand(di, RDXC_PALETTE, true);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* di = static_cast<DesignerInstance*>(GetProp(dialog, kProperty));
      if (!di || HIWORD(lParam) != TBXN_PICKED) return FALSE;
      int picked = static_cast<int>(SendDlgItemMessage(dialog, LOWORD(wParam), TBXM_GETSEL, 0, 0));
      if (LOWORD(wParam) == kToolGrid) {
        if (picked >= 0 && picked < 6) RunMenuCommand(di, kTools[picked].command, false);
        return TRUE;
      }
      if (LOWORD(wParam) == kSwitchGrid) {
        if (picked >= 0) SendMessage(di->engineWindow, RPXM_SETAUTOSELECT, picked, 0);
        return TRUE;
      }
      return FALSE;
    }
    // The child grids are already destroyed when this last message comes, so none of them still
    // shows a bitmap being deleted.
    case WM_NCDESTROY:
      FreeBitmaps(dialog);
      RemoveProp(dialog, kProperty);
      return FALSE;
  }
  return FALSE;
}

// A request of -1 steps from the current tool: Ctrl goes to the selector, Shift backwards, neither
// forwards. Codes 1 to 6 select directly; other values change nothing and answer 0.
LRESULT RdxSelectTool(DesignerInstance* inst, SHORT requested, BYTE keys) {
  WORD tool;
  if (requested == -1) {
    // Step order: selector -> background text -> field -> box -> picture -> line -> selector,
    // indexed by the current tool.
    static constexpr WORD kStep[7] = {0, RDXTOOL_FIELD, RDXTOOL_SELECTOR, RDXTOOL_BOX, RDXTOOL_TEXT, RDXTOOL_PICTURE, RDXTOOL_LINE};
    // The inverse of kStep: box leads to picture there and picture leads back to box here. Slot 0
    // is unused, and a change to one table needs the matching change in the other.
    static constexpr WORD kPrevious[7] = {0, RDXTOOL_SELECTOR, RDXTOOL_PICTURE, RDXTOOL_TEXT, RDXTOOL_LINE, RDXTOOL_FIELD, RDXTOOL_BOX};
    WORD current = inst->tool >= 1 && inst->tool <= 6 ? inst->tool : RDXTOOL_SELECTOR;
    if (keys & MK_CONTROL) {
      tool = RDXTOOL_SELECTOR;
    } else if (keys & MK_SHIFT) {
      tool = kPrevious[current];
    } else {
      tool = kStep[current];
    }
  } else if (requested >= 1 && requested <= 6) {
    tool = static_cast<WORD>(requested);
  } else {
    return 0;
  }
  // Stored first, since RdxTellTool gets only the instance.
  inst->tool = tool;
  RdxTellTool(inst);
  RdxPaletteSelectTool(inst, tool);
  return 1;
}
