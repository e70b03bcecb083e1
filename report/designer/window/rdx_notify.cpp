// The engine's notices to the designer (REPORTNOTIFYPROC) and the designer's notices to
// its host (RdxNotifyHost), with the one allocator that reports low memory.
//
// The engine calls REPORTNOTIFYPROC synchronously from inside its own message handling,
// often while a designer message to the engine is still being handled: the procedure
// therefore only repaints, resizes, forwards and counts pending rebuilds; it never
// changes the model and always answers 1.
#include <cstring>

#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/commands/rdx_commands.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/window/rdx_window.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/engine/rpteng.h"

namespace {

// Private messages of the design view's windows.
constexpr UINT kBandRemakeGraphic = 1030;
constexpr UINT kBandRemakePicture = 1031;
// Goes to an item's own window, not to its band. wParam carries the change mask, and lParam
// carries the batch's deferred-move handle, or 0 when the item should act at once.
constexpr UINT kItemChanged = 1025;

// These five values are case labels beside the RPXN_ names in HandleEvent, so they must differ
// from all of those or the switch won't compile.
constexpr WORD kEventPageFooter = 17;
constexpr WORD kEventReportHeader = 18;
constexpr WORD kEventReportFooter = 19;
constexpr WORD kEventGroupHeader = 20;
constexpr WORD kEventGroupFooter = 21;

void Repaint(HWND hwnd) {
  if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

// A band repaints itself; its field, box and picture windows keep what they show.
void RepaintBand(HWND band) {
  if (band) RedrawWindow(band, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

// EnumChildWindows goes on only while its callback answers TRUE, and it visits nested children
// too.
BOOL CALLBACK InvalidateChild(HWND child, LPARAM) {
  InvalidateRect(child, nullptr, TRUE);
  return TRUE;
}

void RepaintSlot(DesignerInstance* inst, int row, int column) {
  RdxBlockSlot& slot = inst->blocks[row][column];
  Repaint(slot.band);
  Repaint(slot.caption);
}

// After creating a box, field, line or picture the tool goes back to the selector when
// the auto-selector is on and the creation is one the designer asked for.
void AutoReturn(DesignerInstance* inst) {
  // Three conditions must hold: the instance asks for the return, the auto-selector option is set,
  // and another tool is active. The switch goes through the window's own WM_COMMAND, with the id
  // looked up in commandMap, so it takes the same path as a user's command.
  if (!inst->autoReturn || !(inst->options & RDXO_AUTOSELECTOR) || inst->tool == RDXTOOL_SELECTOR) return;
  SendMessage(inst->designWindow, WM_COMMAND, inst->commandMap[RDXC_TOOLSELECTOR], 0);
}

HWND BandOf(DesignerInstance* inst, WORD blockId) {
  RdxBlockSlot* slot = RdxFindBlockSlot(inst, blockId);
  return slot ? slot->band : nullptr;
}

// An item window's control id is its field id, which is how GetDlgItem finds it inside the band. A
// block without a slot or a field without a window is passed over silently.
void FieldChanged(DesignerInstance* inst, WORD fieldId, WORD blockId, WORD mask) {
  int row = 0, column = 0;
  RdxBlockSlot* slot = RdxFindBlockSlot(inst, blockId, &row, &column);
  if (!slot) return;
  HWND item = GetDlgItem(slot->band, fieldId);
  if (!item) return;
  if (!inst->busy) {
    SendMessage(item, kItemChanged, mask, 0);
    return;
  }
  // During a batch, moves are gathered for each slot separately, because all windows in one
  // deferred-position set must share a parent. The reference writes straight into the instance;
  // 256 is only the initial capacity.
  HDWP& moves = inst->deferredMoves[row][column];
  if (!moves) moves = BeginDeferWindowPos(256);
  LRESULT next = SendMessage(item, kItemChanged, mask, reinterpret_cast<LPARAM>(moves));
  // Adding a window to the set may give back a different handle, which must replace the stored
  // one. An answer of 0 leaves the stored handle as it was.
  if (next) moves = reinterpret_cast<HDWP>(next);
}

}  // namespace


namespace {

// The meaning of d depends on the event and kind: for items and lines its low word is the block
// id, for levels the row in levels, for a changed block the column with the row in the high word,
// and for the grid its two values.
void HandleEvent(DesignerInstance* inst, WORD id, WORD event, WORD kind, DWORD d, DWORD e) {
  WORD dl = LOWORD(d), dh = HIWORD(d);
  switch (event) {
    case RPXN_CREATED:
      switch (kind) {
        case RPXK_REPORT:
          inst->reportId = id;
          ++inst->pendingObjectRebuilds;
          break;
        case RPXK_LEVEL:
          ++inst->pendingObjectRebuilds;
          // The row is checked before it indexes levels; a row outside the table still counts as a
          // pending rebuild.
          if (dl < RDX_LEVELROWS) inst->levels[dl].levelId = id;
          break;
        case RPXK_GRAPHIC:
        case RPXK_FIELD:
        case RPXK_PICTURE:
          AutoReturn(inst);
          if (inst->selectNew) RdxSelectionAdd(inst, id);
          RepaintBand(BandOf(inst, dl));
          break;
        case RPXK_LINE:
          AutoReturn(inst);
          if (inst->selectNew) RdxSelectionAdd(inst, id);
          RdxResizeBand(inst, dl);
          break;
      }
      return;
    case RPXN_DELETED:
      switch (kind) {
        case RPXK_REPORT:
          // The id is cleared only if it is still the current one, so deleting another report
          // doesn't lose the report now shown.
          if (inst->reportId == id) inst->reportId = 0;
          ++inst->pendingObjectRebuilds;
          break;
        case RPXK_LEVEL:
          ++inst->pendingObjectRebuilds;
          if (dl < RDX_LEVELROWS) inst->levels[dl].levelId = 0;
          break;
        case RPXK_GRAPHIC:
        case RPXK_FIELD:
        case RPXK_PICTURE:
          RdxSelectionRemove(inst, id, kind);
          if (HWND band = BandOf(inst, dl)) {
            if (HWND child = GetDlgItem(band, id)) DestroyWindow(child);
            RepaintBand(band);
          }
          break;
        case RPXK_LINE:
          RdxSelectionRemove(inst, id, kind);
          RdxResizeBand(inst, dl);
          break;
      }
      return;
    case RPXN_DESTROYED:
      PostQuitMessage(0);
      return;
    case RPXN_CHANGED:
      switch (kind) {
        case RPXK_REPORT:
        case RPXK_LEVEL:
          ++inst->pendingObjectRebuilds;
          ++inst->pendingReportRebuilds;
          break;
        case RPXK_BLOCK:
          // Here the low word is a column and the high word a row, not a block id; both are
          // checked because they index blocks directly.
          if (dh < RDX_LEVELROWS && dl < RDX_BLOCKCOLUMNS) {
            RepaintBand(inst->blocks[dh][dl].band);
            RdxResizeBand(inst, inst->blocks[dh][dl].blockId);
            RdxRepaintDependentBands(inst, dh, dl);
          }
          break;
        case RPXK_GRAPHIC:
          if (HWND band = BandOf(inst, dl)) SendMessage(band, kBandRemakeGraphic, 0, id);
          break;
        case RPXK_LINE:
          RepaintBand(BandOf(inst, dl));
          RdxResizeBand(inst, dl);
          break;
        case RPXK_FIELD:
          FieldChanged(inst, id, dl, LOWORD(e));
          break;
        case RPXK_PICTURE:
          if (HWND band = BandOf(inst, dl)) SendMessage(band, kBandRemakePicture, 0, id);
          break;
      }
      return;
    case RPXN_RUNENDED:
      inst->runActive = 0;
      return;
    case RPXN_RUNSTARTED:
      inst->runActive = 1;
      // A minimized window has no useful client area to lay out, so the canvas is resized only
      // otherwise. The height is passed before the width.
      if (!IsIconic(inst->designWindow)) {
        RECT client{};
        GetClientRect(inst->designWindow, &client);
        RdxCanvasResize(inst, SIZE_RESTORED, client.bottom, client.right, TRUE);
      }
      RdxNotifyHost(inst, RDXN_PREVIEWSTARTED);
      return;
    case RPXN_PAGEREADY:
      if (!inst->suppressPageRepaint) Repaint(inst->preview);
      return;
    case RPXN_EXPRCHANGED: {
      // The ribbon array starts at RDX_RIBBONFIRSTID, so control 316 is found by subtracting it.
      // The refresh message below is sent even when that control doesn't exist.
      HWND content = inst->ribbonControls[316 - RDX_RIBBONFIRSTID];
      if (content)
        FillExpressionList(inst->exprContext, content, FALSE, (inst->viewFlags & RDXV_RIBBON) != 0, FALSE, nullptr, FALSE);
      SendMessage(inst->designWindow, RDXM_REFRESHRIBBON, 0, 0);
      return;
    }
    case RPXN_DEVICECHANGED:
      // The output device and its page layout are taken again (rdx_commands.h); the
      // design view follows at once, or at the end of a batch.
      if (!(kind & RPXK_DEVICE)) return;
      RdxRefreshOutputDevice(inst);
      if (inst->busy)
        ++inst->pendingReportRebuilds;
      else if (!inst->previewMode)
        RdxRebuildDesignView(inst, TRUE, TRUE);
      return;
    case RPXN_GRIDCHANGED:
      RdxSetGrid(inst, dl, dh);
      return;
    case RPXN_AUTOSELECTCHANGED:
      RdxPaletteShowAutoSelect(inst, (kind & 1) != 0);
      return;
    case RPXN_RENDERBEGIN:
      // Pages rendered for the clipboard outside a run read the link's data (rdx_datalink.cpp).
      if (inst->linkDisplay && !inst->runActive) RdxOpenLinkSource(inst);
      return;
    case RPXN_RENDEREND:
      // Mirrors the test made at the render's begin, so the source is opened and closed in pairs
      // as long as neither value changes in between.
      if (inst->linkDisplay && !inst->runActive) RdxCloseLinkSource(inst);
      return;
    case RPXN_PRINTBEGIN:
      RdxNotifyHost(inst, RDXN_PRINTBEGIN);
      return;
    case RPXN_PRINTEND:
      RdxNotifyHost(inst, RDXN_PRINTEND);
      return;
    case RPXN_CLIPFORMAT:
      RdxLibrary().engineClipFormat = kind;
      return;
    case RPXN_PAGEHEADER:
      RdxNotifyHost(inst, RDXN_PAGEHEADER);
      return;
    case kEventPageFooter:
      RdxNotifyHost(inst, RDXN_PAGEFOOTER);
      return;
    case kEventReportHeader:
      RdxNotifyHost(inst, RDXN_REPORTHEADER);
      return;
    case kEventReportFooter:
      RdxNotifyHost(inst, RDXN_REPORTFOOTER);
      return;
    case kEventGroupHeader:
    case kEventGroupFooter:
      if (WORD code = RdxGroupHostCode(event == kEventGroupFooter, kind)) RdxNotifyHost(inst, code);
      return;
    case RPXN_DETAIL:
      RdxNotifyHost(inst, RDXN_DETAIL);
      return;
  }
}

}  // namespace

WORD RdxGroupHostCode(bool footer, WORD level) {
  // Level 0 and levels beyond the last group give 0, which the caller takes as nothing to send.
  if (level < 1 || level > RPXLEVEL_LASTGROUP) return 0;
  // 0x907 is group header 1: seven plus the level, as two decimal digits.
  unsigned n = (footer ? 14u : 6u) + level;
  // The decimal digits of n are written as hex digits. The header of level 4 gives n = 10 and so
  // 0x910; the footer of level 1 gives n = 15 and so 0x915.
  return static_cast<WORD>(0x900 + (n / 10) * 16 + n % 10);
}


void RdxResizeBand(DesignerInstance* inst, WORD blockId) {
  RdxBlockSlot* slot = RdxFindBlockSlot(inst, blockId);
  if (!slot) return;
  RpxBlockInfo info{};
  if (!RdxSendEngine(inst, RPXM_GETBLOCKINFO, blockId, reinterpret_cast<LPARAM>(&info))) return;
  // Stored before the collapsed test, so the count stays current even while the band's window is
  // left at its size.
  slot->lineCount = info.lines;
  if (slot->collapsed) {
    Repaint(slot->caption);
    return;
  }
  SIZE size{};
  if (!RdxBandPixelSize(inst->engineWindow, blockId, info.lines, inst->zoom[0], inst->zoom[1], &size)) return;
  LONG height = info.lines ? size.cy : 0;
  RECT band{};
  GetWindowRect(slot->band, &band);
  int oldHeight = band.bottom - band.top;
  int scroll = static_cast<int>(height) - oldHeight;
  // An unchanged height ends here without repainting, so a caller whose content changed must
  // repaint the band itself, as the changed-line case does.
  if (scroll == 0) return;
  if (inst->canvas) {
    POINT topLeft{band.left, band.top};
    ScreenToClient(inst->canvas, &topLeft);
    RECT client{};
    GetClientRect(inst->canvas, &client);
    RECT below = client;
    // Starts at the old bottom edge when growing and at the new one when shrinking. For a band at
    // 100 with height 40, growing to 60 gives 140 and shrinking to 25 gives 125.
    below.top = static_cast<SHORT>(topLeft.y + (scroll > 0 ? oldHeight : oldHeight + scroll));
    if (below.top < below.bottom) ScrollWindow(inst->canvas, 0, scroll, &below, &client);
  }
  // Resizes without drawing; the band and its children are then invalidated explicitly, and a band
  // that grew is painted at once.
  SetWindowPos(slot->band, nullptr, 0, 0, band.right - band.left, static_cast<int>(height),
               SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOZORDER);
  InvalidateRect(slot->band, nullptr, TRUE);
  EnumChildWindows(slot->band, InvalidateChild, 0);
  if (scroll > 0) UpdateWindow(slot->band);
  Repaint(slot->caption);
}

// Takes the row and column of a changed block and repaints those that follow it. A change in group
// 3's header reaches the headers of later groups, the detail, all group footers and both the page
// and report footers; a change in group 3's footer reaches only the footers of groups 2 and 1.
void RdxRepaintDependentBands(DesignerInstance* inst, int r, int c) {
  const int report = RPXLEVEL_REPORT, page = RPXLEVEL_PAGE;
  if (r == report && c == RPXBLOCK_HEADER) RepaintSlot(inst, page, RPXBLOCK_HEADER);
  for (int g = 1; g <= RPXLEVEL_LASTGROUP; ++g)
    if (c == RPXBLOCK_HEADER && (r == report || r == page || r < g)) RepaintSlot(inst, g, RPXBLOCK_HEADER);
  if (c == RPXBLOCK_HEADER) RepaintSlot(inst, RPXLEVEL_DETAIL, RPXBLOCK_DETAIL);
  for (int g = 8; g >= 1; --g)
    if (c == RPXBLOCK_HEADER || c == RPXBLOCK_DETAIL || (c == RPXBLOCK_FOOTER && r > g))
      RepaintSlot(inst, g, RPXBLOCK_FOOTER);
  if (r != report && r != page && c != RPXBLOCK_FOOTER) RepaintSlot(inst, page, RPXBLOCK_FOOTER);
  if (r != report && c != RPXBLOCK_FOOTER) RepaintSlot(inst, report, RPXBLOCK_FOOTER);
}





extern "C" DWORD CALLBACK REPORTNOTIFYPROC(WORD clientWord, HWND engine, WORD id, WORD event, WORD kind, DWORD d,
                                           DWORD e) {
  // The client word is the design window's handle in 16 bits. A window without an instance is
  // ignored, yet the engine still gets 1.
  DesignerInstance* inst = RdxInstanceOf(WordToHandle<HWND>(clientWord));
  if (inst) HandleEvent(inst, id, event, kind, d, e);
  return 1;
}
