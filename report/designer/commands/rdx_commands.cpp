// The command executor and the menu state (see rdx_commands.h): the command table,
// the commands that are neither file, edit nor selection commands (modes, zoom,
// printing, engine dialogs, tools, grid, help, objects), and the menu rules.
#include "report/designer/commands/rdx_commands.h"

#include "report/designer/canvas/rdx_canvas.h"

#include <cstring>
#include <string>

#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/rdx_commands_resource.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/designer/dialogs/rdx_dialogs.h"
#include "report/designer/rdx_resource.h"
#include "report/engine/rpteng.h"

namespace {

// Messages of the preview window.
constexpr UINT kPreviewZoomed = 1033;       // the zoom changed: lay the page out again
constexpr UINT kPreviewPrinterUsable = 1037;  // wParam: whether the printer can print
// Band windows: take the ruler again after the preview.
constexpr UINT kBandTakeRuler = 1027;

// Requests to the engine in this unit go through these two overloads. This one takes plain
// numbers, and both parameters default to zero for requests that need neither.
LRESULT Engine(DesignerInstance* inst, UINT message, WPARAM w = 0, LPARAM l = 0) {
  return RdxSendEngine(inst, message, w, l);
}
// Chosen when the last argument is a pointer, so callers can pass the address of a record or
// buffer without casting. A literal 0 cannot match T*, so it goes to the overload above.
template <class T>
LRESULT Engine(DesignerInstance* inst, UINT message, WPARAM w, T* record) {
  return RdxSendEngine(inst, message, w, reinterpret_cast<LPARAM>(record));
}
// The design window squeezed into wParam, where the engine's dialog requests take their owner.
WPARAM Owner(DesignerInstance* inst) { return HandleToWord(inst->designWindow); }

// The null test matters: InvalidateRect with a null handle does not do nothing, it redraws the
// windows of the whole desktop. Callers may therefore pass a canvas or preview that has not been
// created.
void Repaint(HWND hwnd) {
  if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}
// Sent rather than posted, so the design window has handled the refresh before the calling handler
// goes on.
void RefreshRibbon(DesignerInstance* inst) { SendMessage(inst->designWindow, RDXM_REFRESHRIBBON, 0, 0); }
void Busy(DesignerInstance* inst, bool on) { RdxSetBusy(inst, on); }

// After a dialog that may have changed the model: the view follows.
void AfterModelDialog(DesignerInstance* inst) {
  // The selection goes first, because the dialog may have removed the very objects it names and
  // the rebuild should not meet them.
  RdxClearSelection(inst);
  RdxRebuildDesignView(inst, TRUE, TRUE);
  RefreshRibbon(inst);
  Repaint(inst->canvas);
}

// ---- Handlers ----

WORD NoAction(DesignerInstance*, WORD, LPARAM) { return 1; }

// One handler serves three table entries, and the command number picks the direction. Right is the
// fallback, so a fourth command routed here would align right unless it gets its own test.
WORD Align(DesignerInstance* inst, WORD command, LPARAM) {
  int how = command == RDXC_ALIGNCENTERS ? RDXALIGN_CENTER : command == RDXC_ALIGNLEFT ? RDXALIGN_LEFT : RDXALIGN_RIGHT;
  RdxAlignSelection(inst, how);
  return 1;
}
WORD AlignToGrid(DesignerInstance* inst, WORD, LPARAM) {
  RdxAlignSelectionToGrid(inst);
  return 1;
}
WORD InsertLine(DesignerInstance* inst, WORD, LPARAM) {
  RdxInsertLineAtSelection(inst);
  return 1;
}
// Serves both linking and unlinking. Anything other than RDXC_LINKFIELDS unlinks, and the canvas
// is repainted in both cases.
WORD LinkFields(DesignerInstance* inst, WORD command, LPARAM) {
  if (command == RDXC_LINKFIELDS)
    RdxLinkSelectedFields(inst);
  else
    RdxUnlinkSelectedFields(inst);
  Repaint(inst->canvas);
  return 1;
}
WORD SelectAll(DesignerInstance* inst, WORD, LPARAM) {
  RdxWaitCursor wait;
  RdxSelectAll(inst);
  return 1;
}

// Expands or collapses each block that has a slot. The engine is told block by block, but the
// layout runs once after the loop, when the new states are all known.
WORD ShowAllBlocks(DesignerInstance* inst, WORD command, LPARAM) {
  bool expand = command == RDXC_EXPANDALL;
  for (auto& row : inst->blocks)
    for (auto& slot : row) {
      // A slot without a block id is an empty place in the table, and the engine has nothing to
      // change for it.
      if (!slot.blockId) continue;
      // The two flags are opposites: expanding stores collapsed 0 in the slot and sends shown 1 to
      // the engine. They must change together, or the view and the engine would disagree about the
      // block.
      slot.collapsed = expand ? 0 : 1;
      Engine(inst, RPXM_SETSHOWN, slot.blockId, expand ? 1 : 0);
    }
  // The bands take their new heights.
  RdxLayoutDesignView(inst, TRUE);
  Repaint(inst->canvas);
  return 1;
}

// Counts the boxes, fields and pictures of a quick report's confirmation.
WORD g_itemsFound;
// Run by the engine for objects of the kinds named in the RpxEnumParams record. It uses none of
// its arguments and reports through g_itemsFound, which the caller must set to zero beforehand.
BOOL CALLBACK CountItems(HWND, WORD, WORD, WORD) {
  ++g_itemsFound;
  return FALSE;  // one is enough
}

// Two table entries lead here. RDXC_QUICKREPORT asks before it replaces a layout that already
// holds boxes, fields or pictures, while the other command goes straight to the rebuild. Declining
// the question returns 1, since the command itself was dealt with.
WORD QuickReport(DesignerInstance* inst, WORD command, LPARAM) {
  RdxWaitCursor wait;
  if (command == RDXC_QUICKREPORT) {
    // The counter is global and keeps its value from the previous call, so without this reset an
    // empty report could still bring up the question.
    g_itemsFound = 0;
    RpxEnumParams params{RPXK_GRAPHIC | RPXK_FIELD | RPXK_PICTURE, &CountItems, 0};
    Engine(inst, RPXM_ENUMOBJECTS, 0, &params);
    if (g_itemsFound) {
      std::string text = RdxLoadText(IDS_RDX_QUICKREPORTASK), caption = RdxLoadText(IDS_RDX_PRODUCT);
      if (MessageBox(inst->designWindow, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) != IDOK)
        return 1;
    }
  }
  // The layout is made anew: nothing selected survives it.
  RdxClearSelection(inst);
  // The designer is detached while the engine replaces the layout. The view is rebuilt only if the
  // engine reports success, but the attach below runs either way, so a refusal does not leave the
  // designer cut off.
  RdxDetachEngine(inst);
  if (Engine(inst, RPXM_QUICKREPORT, 1)) {
    RdxRebuildDesignView(inst, TRUE, TRUE);
    RdxRefillRibbonLists(inst);
    Repaint(inst->canvas);
  }
  RdxAttachEngine(inst);
  return 1;
}

// The design window owns the format dialogs, so each command becomes a message to it. Only the
// block command hands the window's answer back as its result. The others return 1 whatever the
// dialog did, and a command not listed gives 0.
WORD FormatByMessage(DesignerInstance* inst, WORD command, LPARAM) {
  switch (command) {
    case RDXC_FORMATBLOCK: return static_cast<WORD>(SendMessage(inst->designWindow, RDXM_FORMATBLOCK, 0, 0));
    case RDXC_FORMATBOX: SendMessage(inst->designWindow, RDXM_FORMATBOX, 0, 0); return 1;
    case RDXC_FORMATFIELDS: SendMessage(inst->designWindow, RDXM_FORMATFIELDS, 0, 0); return 1;
    case RDXC_FORMATPICTURE: SendMessage(inst->designWindow, RDXM_FORMATPICTURE, 0, 0); return 1;
    case RDXC_FORMATTEXT: SendMessage(inst->designWindow, RDXM_FORMATTEXT, 0, 0); return 1;
    case RDXC_FORMATLINE:
      // The line dialog's answer decides the repaint: zero leaves the canvas as it is.
      if (SendMessage(inst->designWindow, RDXM_FORMATLINE, 0, 0)) Repaint(inst->canvas);
      return 1;
  }
  return 0;
}

// The selection is dropped before the dialog opens, and the engine's answer is not read, so unlike
// ModelDialog nothing is rebuilt afterwards.
WORD Groups(DesignerInstance* inst, WORD, LPARAM) {
  RdxClearSelection(inst);
  Busy(inst, true);
  Engine(inst, RPXM_GROUPSDLG, Owner(inst));
  Busy(inst, false);
  return 1;
}

// Dialogs that can change the report's model. A nonzero answer means something changed and leads
// to the full refresh in AfterModelDialog. A zero answer leaves selection and view alone, and the
// command returns 1 in both cases.
WORD ModelDialog(DesignerInstance* inst, WORD command, LPARAM) {
  LRESULT changed = 0;
  switch (command) {
    case RDXC_INPUTS: changed = Engine(inst, RPXM_INPUTSDLG, Owner(inst)); break;
    case RDXC_VARIABLES: changed = Engine(inst, RPXM_VARIABLESDLG, Owner(inst)); break;
    case RDXC_TOTALS: changed = Engine(inst, RPXM_TOTALSDLG, Owner(inst)); break;
    // The cross-tab dialog is opened by the design window and not by the engine, but it answers in
    // the same way, so the test below covers it too.
    case RDXC_CROSSTABS: changed = SendMessage(inst->designWindow, RDXM_XTABDIALOG, Owner(inst), 0); break;
  }
  if (changed) AfterModelDialog(inst);
  return 1;
}

WORD PageSetup(DesignerInstance* inst, WORD, LPARAM) {
  Busy(inst, true);
  Engine(inst, RPXM_PAGESETUPDLG, Owner(inst));
  Busy(inst, false);
  // Page size and margins determine the scroll ranges and the ruler. These steps run without
  // looking at the dialog's answer, so closing it unchanged costs a redraw and nothing else.
  RdxSetScrollRange(inst, SB_HORZ, FALSE);
  RdxSetScrollRange(inst, SB_VERT, FALSE);
  Repaint(inst->canvas);
  RdxLayoutRuler(inst);
  RefreshRibbon(inst);
  return 1;
}

WORD PrinterSetup(DesignerInstance* inst, WORD, LPARAM) {
  Busy(inst, true);
  Engine(inst, RPXM_PRINTERSETUP, Owner(inst));
  Busy(inst, false);
  return 1;
}

// The table sends commands 16 and 48 here, and the command number is passed on so that
// RdxCommandExit can tell them apart.
WORD Exit(DesignerInstance* inst, WORD command, LPARAM argument) { return RdxCommandExit(inst, command, argument); }

// ---- Design and preview ----

WORD ActualSize(DesignerInstance* inst, WORD, LPARAM);

// Covers two situations: the first entry into the design view, when there is no ribbon yet, and
// the return from the preview. With a ribbon present and no preview running there is nothing to
// do. With no report open, a first entry creates the ribbon and stops there.
WORD Design(DesignerInstance* inst, WORD, LPARAM) {
  // Remembered before RdxCreateRibbon can change the flag, because the end of this function still
  // has to tell a first entry from a return.
  bool ribbonExisted = inst->ribbonCreated != 0;
  if (!ribbonExisted) RdxCreateRibbon(inst);
  else if (!inst->previewMode) return 1;
  if (!inst->reportId) return 1;
  // Back to actual size; a preview is told by the zoom itself.
  if (inst->zoomMode == RDXC_FITINWINDOW) ActualSize(inst, RDXC_ACTUALSIZE, 0);
  RdxWaitCursor wait;
  // Undoes the RdxStartRun made by Preview, in the same order as RdxEndRun: the run ends first,
  // then the link source it may read from is closed.
  if (inst->previewMode) {
    Engine(inst, RPXM_ENDRUN);
    if (inst->linkDisplay) RdxCloseLinkSource(inst);
  }
  inst->previewMode = 0;
  // The flag is set only when Preview itself hid the ribbon, so a user who had switched the ribbon
  // off does not get it back on returning.
  if (inst->ribbonHiddenForPreview) {
    RdxShowRibbon(inst, TRUE);
    inst->ribbonHiddenForPreview = 0;
    for (auto& row : inst->blocks)
      for (auto& slot : row)
        if (slot.band) SendMessage(slot.band, kBandTakeRuler, 0, 0);
  }
  // Preview destroyed the bands and captions, so they have to be made again before a scroll
  // position can be restored over them.
  RdxRebuildDesignView(inst, TRUE, TRUE);
  // Preview saved a scroll position before it took the view down. On a first entry none has been
  // saved, so the view gets a plain layout instead.
  if (ribbonExisted) {
    RdxRestoreScrollPosition(inst);
    RdxLayoutRuler(inst);
  } else {
    RdxLayoutView(inst);
  }
  // Preview destroys the palette window. It is created again here if the view flag still asks for
  // it.
  if (inst->viewFlags & RDXV_PALETTE) RdxCreatePalette(inst);
  if (inst->canvas) ShowWindow(inst->canvas, SW_SHOW);
  if (inst->preview) ShowWindow(inst->preview, SW_HIDE);
  RefreshRibbon(inst);
  Repaint(inst->canvas);
  return 1;
}

// While the design view is taken down, the ribbon strip and the strip the canvas's
// vertical scroll bar leaves at the right show the window colour, not the controls and
// bands being destroyed.
void FillPreviewStrips(DesignerInstance* inst) {
  RECT client;
  GetClientRect(inst->designWindow, &client);
  HDC dc = GetDC(inst->designWindow);
  if (!dc) return;
  // A system colour brush belongs to Windows, so it is used without being deleted afterwards.
  HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
  // With a client area 800 wide and a scroll bar 17 wide, this strip runs from 783 to 800 over the
  // full height.
  RECT right{static_cast<SHORT>(client.right - GetSystemMetrics(SM_CXVSCROLL)), 0, client.right, client.bottom};
  FillRect(dc, &right, brush);
  RECT ribbon{0, 0, client.right, static_cast<SHORT>(RdxRibbonHeight(inst))};
  if (ribbon.bottom > 0) FillRect(dc, &ribbon, brush);
  ReleaseDC(inst->designWindow, dc);
}

// Swaps the design view for the preview. Already being in preview, or having no report, counts as
// done and returns 1. Only a run that cannot start returns 0. Design is the counterpart that puts
// back what is hidden, destroyed or saved here.
WORD Preview(DesignerInstance* inst, WORD, LPARAM) {
  if (inst->previewMode || !inst->reportId) return 1;
  // The run starts before anything is taken down, so if it fails the design view is still complete
  // and the user simply stays in it.
  if (!RdxStartRun(inst)) return 0;
  FillPreviewStrips(inst);
  {
    RdxWaitCursor wait;
    // Saved while the bands still exist. Design restores it when the user comes back.
    RdxSaveScrollPosition(inst);
    for (auto& row : inst->blocks)
      for (auto& slot : row) {
        if (slot.band) DestroyWindow(slot.band);
        if (slot.caption) DestroyWindow(slot.caption);
        // The slot is reset as a whole so that no handle to a destroyed window stays behind. Only
        // the collapsed state is carried over, which lets the rebuilt design view show the block
        // as the user left it.
        WORD collapsed = slot.collapsed;
        slot = RdxBlockSlot{};
        slot.collapsed = collapsed;
      }
    RdxDestroyPalette(inst);
    if (inst->viewFlags & RDXV_RIBBON) {
      RdxShowRibbon(inst, FALSE);
      // Tells Design that the ribbon is hidden on account of the preview and not by the user's
      // choice.
      inst->ribbonHiddenForPreview = 1;
    }
  }
  inst->pageCache = static_cast<WORD>(Engine(inst, RPXM_GETPAGECACHE));
  Engine(inst, RPXM_FIRSTPAGE);
  inst->previewMode = 1;
  if (inst->canvas) ShowWindow(inst->canvas, SW_HIDE);
  if (inst->preview) {
    // The preview takes the design window's client area and knows whether the printer
    // can print now (its print button).
    RECT client;
    GetClientRect(inst->designWindow, &client);
    // A minimised window has no useful client area, so sizing is skipped then. The height is
    // passed before the width.
    if (!IsIconic(inst->designWindow)) RdxCanvasResize(inst, SIZE_RESTORED, client.bottom, client.right, FALSE);
    RdxRefreshOutputDevice(inst);
    SendMessage(inst->preview, kPreviewPrinterUsable, inst->printerUsable, 0);
    ShowWindow(inst->preview, SW_SHOW);
  }
  return 1;
}

// Resets the zoom in both views. The design view only needs a new layout, but the preview has to
// produce its pages again at the new size and return to the page the user was reading.
WORD ActualSize(DesignerInstance* inst, WORD, LPARAM) {
  inst->zoomMode = RDXC_ACTUALSIZE;
  inst->zoom[0] = inst->zoom[1] = 1;
  Engine(inst, RPXM_SETZOOM, 0, inst->zoom);
  // Both axes at the new zoom.
  RdxSetScrollRange(inst, SB_HORZ, inst->previewMode ? TRUE : FALSE);
  RdxSetScrollRange(inst, SB_VERT, inst->previewMode ? TRUE : FALSE);
  if (inst->previewMode) {
    // Read before the engine is sent back to the first page, since that request would lose the
    // number.
    auto page = static_cast<SHORT>(Engine(inst, RPXM_GETPAGENUMBER));
    RdxWaitCursor wait;
    // Keeps the pages passed on the way from being repainted one after another. It must be cleared
    // again before the preview is told to lay out the final page.
    inst->suppressPageRepaint = 1;
    Engine(inst, RPXM_FIRSTPAGE);
    // The engine is moved by single steps from page 1. To come back to page 4 the loop runs for n
    // = 1, 2 and 3, which makes three steps. For page 1 it does not run.
    for (int n = 1; n < page; ++n) Engine(inst, RPXM_NEXTPAGE);
    inst->suppressPageRepaint = 0;
    if (inst->preview) {
      SendMessage(inst->preview, kPreviewZoomed, 0, 0);
      Repaint(inst->preview);
    }
  } else {
    RdxLayoutDesignView(inst, TRUE);
  }
  return 1;
}

// ---- Preferences, display settings, about box, palette ----

WORD Preferences(DesignerInstance* inst, WORD command, LPARAM) {
  // The dialogs' own results become the command's result. New and existing preferences share one
  // dialog and differ only in the flag passed to it.
  switch (command) {
    case RDXC_NEWPREFERENCES: return static_cast<WORD>(RdxPreferencesDialog(inst, true));
    case RDXC_PREFERENCES: return static_cast<WORD>(RdxPreferencesDialog(inst, false));
    case RDXC_VIEWGROUPS: return static_cast<WORD>(RdxViewGroupsDialog(inst));
    case RDXC_ABOUT: return static_cast<WORD>(RdxAboutDialog(inst));
  }
  return 0;
}

WORD Palette(DesignerInstance* inst, WORD, LPARAM) {
  // The argument is the opposite of the current view flag, which is what makes the command a
  // toggle.
  RdxShowPalette(inst, !(inst->viewFlags & RDXV_PALETTE));
  return 1;
}

// ---- Pages of the preview ----

WORD PageCommand(DesignerInstance* inst, WORD command, LPARAM) {
  // The first page has a function of its own, while the other three commands share RdxPageRunner
  // and differ in the kind of run they ask for.
  switch (command) {
    case RDXC_FIRSTPAGE: {
      RdxWaitCursor wait;
      return RdxPreviewFirstPage(inst);
    }
    case RDXC_LASTPAGE: return RdxPageRunner(inst, RDX_RUN_LAST);
    case RDXC_PREVIOUSPAGE: return RdxPageRunner(inst, RDX_RUN_PREVIOUS);
    case RDXC_GOTOPAGE: return RdxPageRunner(inst, RDX_RUN_GOTO);
  }
  return 0;
}

// The engine's page-ready notice shows the new page.
WORD NextPage(DesignerInstance* inst, WORD, LPARAM) {
  LRESULT next;
  {
    // The inner block ends the wait cursor object's lifetime before the message box can open.
    RdxWaitCursor wait;
    next = Engine(inst, RPXM_NEXTPAGE);
  }
  if (next) return 1;
  // A message box disables its owner while it is open. Climbing to the outermost window blocks the
  // whole host frame and not just the design window inside it.
  HWND top = inst->designWindow;
  while (GetParent(top)) top = GetParent(top);
  std::string text = RdxLoadText(IDS_RDX_REPORTEND), caption = RdxLoadText(IDS_RDX_NEXTPAGECAPTION);
  MessageBox(top, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
  return 0;
}

WORD Link(DesignerInstance* inst, WORD command, LPARAM) {
  return command == RDXC_LINK ? RdxLinkCommand(inst) : RdxTestDataCommand(inst);
}

// The mode stays set after the page has been fitted: the menu's check mark is decided by it, and
// Design returns to actual size when it finds it.
WORD FitInWindow(DesignerInstance* inst, WORD, LPARAM) {
  inst->zoomMode = RDXC_FITINWINDOW;
  RdxFitPage(inst);
  return 1;
}

// ---- Printing ----

WORD PrintWithOrder(DesignerInstance* inst, const RdxPrintOrder& order) {
  // Printing needs a run. The preview already has one and it is used as it is. From the design
  // view a run is started just for this job, and this flag records that it has to be ended here.
  bool started = false;
  if (!inst->previewMode) {
    if (!RdxStartRun(inst)) return 0;
    started = true;
  }
  // The engine tells how the job went in the print record; a failure is no success.
  WORD result = 0xFFFF;
  // The result starts as 0xFFFF and only 0 counts as success, so a print call that never fills it
  // in is reported as a failure.
  RdxPrint(inst, &order, &result);
  bool printed = result == 0;
  // Ending the run unconditionally would also end the one the open preview depends on.
  if (started) RdxEndRun(inst);
  if (inst->previewMode) {
    // The job went through the same run the preview shows, so the preview is refreshed and starts
    // again at the first page.
    Engine(inst, RPXM_REFRESHPREVIEW);
    Engine(inst, RPXM_FIRSTPAGE);
    Repaint(inst->preview);
  } else {
    Repaint(inst->canvas);
  }
  return printed ? 1 : 0;
}

// The device words are kept in the instance, and the engine is asked for them only while the first
// one is still zero.
bool HaveOutputDevice(DesignerInstance* inst) {
  if (!inst->outputDevice[0]) RdxRefreshOutputDevice(inst);
  return inst->outputDevice[0] != 0;
}

// Print All goes out with a fixed order. The other command first asks for range, copies and
// destination in the engine's dialog. No report or no output device ends either one with 0.
WORD Print(DesignerInstance* inst, WORD command, LPARAM) {
  if (!inst->reportId || !HaveOutputDevice(inst)) return 0;
  // Read against the order of the fields in the call below, this means page mode 1, no first or
  // last page, no draft, one copy and not to a file.
  if (command == RDXC_PRINTALL) return PrintWithOrder(inst, RdxPrintOrder{1, 0, 0, 0, 1, 0});
  RpxPrintRecord range{};
  // Cancelling returns here, before PrintWithOrder has started a run that would need ending.
  if (!Engine(inst, RPXM_PRINTDLG, Owner(inst), &range)) return 0;
  return PrintWithOrder(inst, RdxPrintOrder{range.pageMode, range.first, range.last, range.draft, range.copies,
                                            range.toFile});
}

// ---- Tools, grid, options, focus, help ----

WORD Tool(DesignerInstance* inst, WORD command, LPARAM) {
  WORD tool = 0;
  switch (command) {
    case RDXC_TOOLBOX: tool = RDXTOOL_BOX; break;
    case RDXC_TOOLFIELD: tool = RDXTOOL_FIELD; break;
    case RDXC_TOOLLINE: tool = RDXTOOL_LINE; break;
    case RDXC_TOOLSELECTOR: tool = RDXTOOL_SELECTOR; break;
    case RDXC_TOOLPICTURE: tool = RDXTOOL_PICTURE; break;
    case RDXC_TOOLTEXT: tool = RDXTOOL_TEXT; break;
  }
  RdxSelectTool(inst, static_cast<SHORT>(tool), 0);
  return 1;
}

// Flips the grid in both places that hold it, the instance flag and the engine's grid value.
WORD Grid(DesignerInstance* inst, WORD, LPARAM) {
  inst->gridOn = inst->gridOn ? 0 : 1;
  // The low word is the on/off state and the high word is kept as the engine returned it. With 5
  // in the high word, switching the grid on sends 0x00050001, so the other half of the setting is
  // not lost.
  DWORD grid = static_cast<DWORD>(Engine(inst, RPXM_GETGRID));
  Engine(inst, RPXM_SETGRID, 0, MAKELONG(inst->gridOn, HIWORD(grid)));
  return 1;
}

// The engine is sent the opposite of the current option bit. inst->options is only read here, not
// written.
WORD AutoSelector(DesignerInstance* inst, WORD, LPARAM) {
  Engine(inst, RPXM_SETAUTOSELECT, (inst->options & RDXO_AUTOSELECTOR) ? 0 : 1);
  return 1;
}

// View Ruler: the ribbon and ruler shown or hidden (built on first use).
WORD ToggleRibbon(DesignerInstance* inst, WORD, LPARAM) {
  // A ribbon that was never created counts as hidden, so the first use shows it even if the view
  // flag is already set.
  RdxShowRibbon(inst, !inst->ribbonCreated || !(inst->viewFlags & RDXV_RIBBON));
  // Creating the ribbon can fail, and then there is nothing to redraw and the command reports 0.
  if (!RdxRibbonBuilt(inst)) return 0;
  InvalidateRect(inst->designWindow, nullptr, TRUE);
  return 1;
}

WORD TallRuler(DesignerInstance* inst, WORD, LPARAM) {
  // The tall form is a state of the existing ruler, so without one the command does nothing and
  // returns 0.
  if (!inst->ruler) return 0;
  RdxToggleTallRuler(inst);
  return 1;
}

// The ribbon's keys: its buttons pressed as a click presses them.
WORD PressRibbonButton(DesignerInstance* inst, WORD command, LPARAM) {
  WORD id = 0;
  switch (command) {
    case RDXC_BOLD: id = IDC_RIBBON_BOLD; break;
    case RDXC_ITALIC: id = IDC_RIBBON_ITALIC; break;
    case RDXC_UNDERLINE: id = IDC_RIBBON_UNDERLINE; break;
    case RDXC_STRIKEOUT: id = IDC_RIBBON_STRIKEOUT; break;
    case RDXC_ALIGNCENTERBUTTON: id = IDC_RIBBON_CENTRE; break;
    case RDXC_ALIGNLEFTBUTTON: id = IDC_RIBBON_LEFT; break;
    case RDXC_ALIGNRIGHTBUTTON: id = IDC_RIBBON_RIGHT; break;
    case RDXC_EXPRESSIONEDITOR: id = IDC_RIBBON_EDITOR; break;
    case RDXC_RULERORIGIN: id = IDC_RIBBON_RULERZERO; break;
  }
  // Goes through the ribbon's own button, so a key has the same effect as a click. If the press is
  // refused, the user hears a beep, because a key gives no other sign.
  if (!RdxPressRibbonButton(inst, id)) {
    MessageBeep(0);
    return 0;
  }
  return 1;
}

// Moves the keyboard focus to one of the ribbon's controls. A control that does not exist or is
// not visible gets a beep and 0 in place of the focus.
WORD FocusRibbon(DesignerInstance* inst, WORD command, LPARAM) {
  int id = 0;
  switch (command) {
    case RDXC_FOCUSFONT: id = 306; break;
    case RDXC_FOCUSPOINTS: id = 308; break;
    case RDXC_FOCUSPOSITION: id = 302; break;
    case RDXC_FOCUSWIDTH: id = 304; break;
    case RDXC_FOCUSFORMAT: id = 318; break;
    case RDXC_FOCUSCONTENT: id = 316; break;
  }
  // The control array starts at RDX_RIBBONFIRSTID, so an id is turned into an index by subtracting
  // it. A new case needs an id at or above that first one and within the array.
  HWND control = inst->ribbonControls[id - RDX_RIBBONFIRSTID];
  if (!control || !IsWindowVisible(control)) {
    MessageBeep(0);
    return 0;
  }
  if (command == RDXC_FOCUSPOSITION) {
    if (GetFocus() != control) SetFocus(control);
    SendMessage(control, EM_SETSEL, 0, static_cast<LPARAM>(0xFFFF0000u));
  } else {
    SetFocus(control);
  }
  return 1;
}

// A nonzero argument is taken as the address of a help procedure and used in place of the
// instance's own for this call. With neither one present the command beeps and returns 0.
WORD Help(DesignerInstance* inst, WORD command, LPARAM argument) {
  auto help = argument ? reinterpret_cast<RdxHelpProc>(argument) : inst->helpProc;
  if (!help) {
    MessageBeep(0);
    return 0;
  }
  if (command == RDXC_HELPINDEX)
    help(3, 0, 0);
  else if (command == RDXC_HELPONHELP)
    help(4, 0, 0);
  else
    help(1, 0, inst->commandMap[command]);
  return 1;
}

// ---- Objects ----

// The natural size of a linked object in thousandths of an inch: each nonzero value of
// hundredths of a millimetre × 3937 / 10000, truncated toward zero.
LONG MetricToInches(LONG value) { return value ? value * 3937 / 10000 : 0; }

// Pastes a linked object from the clipboard as a new picture at the selection, keeping the
// object's own size. Without an object client or a place for the picture it stops before creating
// anything.
WORD PasteLink(DesignerInstance* inst, WORD, LPARAM) {
  if (!inst->objectClient || !RdxSelectionTarget(inst)) return 0;
  DWORD object = OBXMPASTELINKEDOBJECT(inst->objectClient);
  if (!object) return 0;
  RECT bounds{};
  OBXMQUERYBOUNDS(object, &bounds);
  RECT inches{};
  // Bounds of 5080 by 2540 become 1999 by 999, since 5080 × 3937 / 10000 is 1999.996 and the
  // fraction is dropped.
  inches.left = static_cast<SHORT>(MetricToInches(bounds.left));
  inches.top = static_cast<SHORT>(MetricToInches(bounds.top));
  inches.right = static_cast<SHORT>(MetricToInches(bounds.right));
  // The bottom can be negative when the object's vertical axis points upwards. Its sign is dropped
  // so that a bottom of -2540 still gives a height of 999.
  inches.bottom = static_cast<SHORT>(MetricToInches(bounds.bottom < 0 ? -bounds.bottom : bounds.bottom));
  // The new object belongs to this function until a picture takes it. If none does, it has to be
  // deleted here or it would stay behind in the object library.
  if (!RdxPlaceNewPicture(inst, object, &inches)) OBXMDELETEOBJECT(object);
  return 1;
}

// The object library's objects are files and pictures: inserting one is choosing the
// file to embed.
WORD InsertObject(DesignerInstance* inst, WORD, LPARAM) {
  if (!inst->objectClient) return 0;
  // With exactly one picture selected, the chosen file replaces that picture's object. Otherwise a
  // new picture is made, which needs a selected line or block to put it in.
  bool onePicture = inst->selected[RDXSEL_PICTURES] == 1;
  if (!onePicture && !RdxSelectionTarget(inst)) return 0;
  DWORD object = OBXMPASTEFROM(inst->designWindow, inst->objectClient, nullptr);
  // Zero means no object was made, for instance because the file dialog was cancelled.
  if (!object) return 0;
  if (onePicture) {
    Busy(inst, true);
    Engine(inst, RPXM_SETPICTUREOBJECT, RdxFirstSelectedOfKind(inst, RPXK_PICTURE), static_cast<LPARAM>(object));
    Busy(inst, false);
    return 1;
  }
  if (!RdxPlaceNewPicture(inst, object, nullptr)) OBXMDELETEOBJECT(object);
  return 1;
}

// The object library's links dialog over the report's objects; an object it changed
// (a link read again or broken) changes what the report file holds.
WORD Links(DesignerInstance* inst, WORD, LPARAM) {
  if (!inst->objectClient) return 0;
  Busy(inst, true);
  BOOL changed = OBXMLINKPROPERTIES(inst->designWindow, inst->objectClient);
  Busy(inst, false);
  // The dialog works on the objects directly, so the engine has to be told that the report now
  // differs from its file.
  if (changed) Engine(inst, RPXM_SETMODIFIED, 1);
  return changed ? 1 : 0;
}

// Runs an object's verb, which needs an unambiguous object. The kind mask rules out a mixed
// selection, the count rules out several pictures, and a picture without an object ends with 0.
WORD ObjectVerb(DesignerInstance* inst, WORD command, LPARAM) {
  WORD kinds = 0;
  RdxSelectionKindMask(inst, &kinds);
  if (!inst->objectClient || kinds != RPXK_PICTURE || inst->selected[RDXSEL_PICTURES] != 1) return 0;
  WORD picture = RdxFirstSelectedOfKind(inst, RPXK_PICTURE);
  DWORD object = static_cast<DWORD>(Engine(inst, RPXM_GETPICTUREOBJECT, picture));
  if (!object) return 0;
  // RDXC_OBJECTVERB runs verb 0. The numbered verb commands start at 86, so 86 gives verb 0, 88
  // gives verb 2 and 95 gives verb 9.
  int verb = command == RDXC_OBJECTVERB ? 0 : command - 86;
  Busy(inst, true);
  OBXMDOOBJECTVERB(object, verb, 1, 1, nullptr, nullptr, 0);
  Busy(inst, false);
  return 1;
}

// ---- The menu rules ----

bool Always(const RdxMenuFacts&, WORD) { return true; }
// For table entries that stay grayed even though they have a handler. A null rule would mean
// something else: the menu item's state is then left alone.
bool Never(const RdxMenuFacts&, WORD) { return false; }
bool R(const RdxMenuFacts& f, WORD) { return f.report; }
bool D(const RdxMenuFacts& f, WORD) { return f.design; }
bool Sel(const RdxMenuFacts& f, WORD) { return f.selected; }
bool PR(const RdxMenuFacts& f, WORD) { return f.preview && f.report; }
// While an edit control has the focus, these commands concern its text, so the objects selected on
// the canvas do not count.
bool EditOrObjects(const RdxMenuFacts& f, WORD) {
  if (f.editFocused) return f.editHasSelection;
  return f.design && (f.fields || f.lines || f.pictures || f.boxes);
}
// An edit control can only take text. Pasting objects needs both something suitable on the
// clipboard and a selection that says where it goes.
bool PasteRule(const RdxMenuFacts& f, WORD) {
  if (f.editFocused) return f.clipboardText;
  return f.selected && f.clipboardItems;
}
bool PasteFormatRule(const RdxMenuFacts& f, WORD) { return !f.editFocused && f.canPasteFormat; }
bool PrinterRule(const RdxMenuFacts& f, WORD) { return f.printerUsable; }
bool ExpandedRule(const RdxMenuFacts& f, WORD) { return f.expandedWithLines; }
bool CollapsedRule(const RdxMenuFacts& f, WORD) { return f.collapsedWithLines; }
bool TallRulerRule(const RdxMenuFacts& f, WORD) { return f.design && f.ribbonShown; }
// The second parameter is a count here and not a command number, so this helper serves the four
// rules below and must not be put into the table itself.
bool One(const RdxMenuFacts& f, WORD count) { return f.design && f.selected && count == 1; }
bool OneBlock(const RdxMenuFacts& f, WORD) { return One(f, f.blocks); }
bool OneBox(const RdxMenuFacts& f, WORD) { return One(f, f.boxes); }
bool OneLine(const RdxMenuFacts& f, WORD) { return One(f, f.lines); }
bool OnePicture(const RdxMenuFacts& f, WORD) { return One(f, f.pictures); }
// Texts are counted among the fields, so a real field is selected only when there are more fields
// than texts. Three fields of which one is a text pass, while two fields that are both texts do
// not.
bool F(const RdxMenuFacts& f, WORD) { return f.design && f.fields > f.texts; }
bool T(const RdxMenuFacts& f, WORD) { return f.design && f.texts > 0; }
bool FOrT(const RdxMenuFacts& f, WORD c) { return F(f, c) || T(f, c); }
// Exactly one side may hold: fields or texts, or a single line. Two fields alone pass and so does
// one line alone, but a field together with one line makes both sides true and the item is grayed.
bool BordersRule(const RdxMenuFacts& f, WORD c) { return f.design && (FOrT(f, c) != OneLine(f, c)); }
bool InputsRule(const RdxMenuFacts& f, WORD) { return f.design && f.hasInputs; }
// Shared by linking and unlinking, with the command number choosing which fact applies.
bool LinkRule(const RdxMenuFacts& f, WORD c) { return f.design && (c == RDXC_LINKFIELDS ? f.canLink : f.canUnlink); }
// Needs no test for the design view, because RdxGatherMenuFacts sets canAlign only there and only
// with fields selected.
bool AlignRule(const RdxMenuFacts& f, WORD) { return f.canAlign; }
bool GridAlignRule(const RdxMenuFacts& f, WORD) { return f.design && (f.boxes || f.fields || f.pictures); }
bool LinksRule(const RdxMenuFacts& f, WORD) { return f.design && f.objectClient && f.hasLinkedObjects; }
bool PasteLinkRule(const RdxMenuFacts& f, WORD) { return f.design && f.canPasteLinked; }
bool VerbRule(const RdxMenuFacts& f, WORD) { return f.design && f.onePictureWithObject; }

bool GridChecked(const RdxMenuFacts& f, WORD) { return f.gridOn; }
bool TestDataChecked(const RdxMenuFacts& f, WORD) { return f.linkTestData; }
bool DesignChecked(const RdxMenuFacts& f, WORD) { return f.design; }
bool PreviewChecked(const RdxMenuFacts& f, WORD) { return f.preview && f.report; }
// The zoom mode is stored as the number of the command that set it, so it can be compared with the
// command directly. Outside the preview neither zoom item is checked.
bool ZoomChecked(const RdxMenuFacts& f, WORD c) { return f.preview && f.zoomMode == c; }
bool AutoSelectChecked(const RdxMenuFacts& f, WORD) { return f.autoSelect; }
bool ToolChecked(const RdxMenuFacts& f, WORD c) {
  switch (c) {
    case RDXC_TOOLSELECTOR: return f.tool == RDXTOOL_SELECTOR;
    case RDXC_TOOLTEXT: return f.tool == RDXTOOL_TEXT;
    case RDXC_TOOLFIELD: return f.tool == RDXTOOL_FIELD;
    case RDXC_TOOLBOX: return f.tool == RDXTOOL_BOX;
    case RDXC_TOOLPICTURE: return f.tool == RDXTOOL_PICTURE;
    case RDXC_TOOLLINE: return f.tool == RDXTOOL_LINE;
  }
  return false;
}
bool RibbonChecked(const RdxMenuFacts& f, WORD) { return f.ribbonShown; }
bool TallRulerChecked(const RdxMenuFacts& f, WORD) { return f.ribbonShown && f.tallRuler; }
bool PaletteChecked(const RdxMenuFacts& f, WORD) { return f.paletteOn; }

// What EnableMenuItem gets when a rule says no. Command 58 is the one entry that uses MF_GRAYED
// alone.
constexpr UINT kOff = MF_GRAYED | MF_DISABLED;

// The command table. A null handler marks a command whose part of the designer is not
// there yet: the owner of that part puts its handler in here.
constexpr RdxCommand kCommands[] = {
    {1, Align, AlignRule, nullptr, kOff},
    {2, Align, AlignRule, nullptr, kOff},
    {3, Align, AlignRule, nullptr, kOff},
    {4, RdxCommandClear, EditOrObjects, nullptr, kOff},
    {5, RdxCommandClose, R, nullptr, kOff},
    {6, ShowAllBlocks, ExpandedRule, nullptr, kOff},
    {7, RdxCommandCopy, EditOrObjects, nullptr, kOff},
    {8, RdxCommandCut, EditOrObjects, nullptr, kOff},
    {9, QuickReport, D, nullptr, kOff},
    {10, FormatByMessage, OneBlock, nullptr, kOff},
    {11, FormatByMessage, OneBox, nullptr, kOff},
    {12, Groups, InputsRule, nullptr, kOff},
    {13, ModelDialog, D, nullptr, kOff},
    {14, FormatByMessage, F, nullptr, kOff},
    {15, FormatByMessage, OneLine, nullptr, kOff},
    {16, Exit, nullptr, nullptr, kOff},
    {17, ShowAllBlocks, CollapsedRule, nullptr, kOff},
    {18, InsertLine, Sel, nullptr, kOff},
    {19, LinkFields, LinkRule, nullptr, kOff},
    {20, Design, R, DesignChecked, kOff},
    {21, Preview, R, PreviewChecked, kOff},
    {22, RdxCommandOpen, Always, nullptr, kOff},
    {23, PageCommand, PR, nullptr, kOff},
    {24, PageCommand, PR, nullptr, kOff},
    {25, PageSetup, D, nullptr, kOff},
    {26, NextPage, PR, nullptr, kOff},
    {27, RdxCommandPaste, PasteRule, nullptr, kOff},
    {28, Preferences, nullptr, nullptr, kOff},
    {29, Print, PrinterRule, nullptr, kOff},
    {30, RdxCommandNew, Always, nullptr, kOff},
    {31, RdxCommandSave, R, nullptr, kOff},
    {32, RdxCommandSaveAs, R, nullptr, kOff},
    {33, SelectAll, D, nullptr, kOff},
    {34, Preferences, D, nullptr, kOff},
    {35, ToggleRibbon, D, RibbonChecked, kOff},  // ribbon: show or hide
    {36, ActualSize, PR, ZoomChecked, kOff},
    {37, FitInWindow, PR, ZoomChecked, kOff},
    {38, Tool, D, ToolChecked, kOff},
    {39, Tool, D, ToolChecked, kOff},
    {40, Tool, D, ToolChecked, kOff},
    {41, Tool, D, ToolChecked, kOff},
    {42, NoAction, Never, nullptr, kOff},
    {43, Print, nullptr, nullptr, kOff},
    {44, NoAction, Never, nullptr, kOff},
    {45, NoAction, Never, nullptr, kOff},
    {46, NoAction, Never, nullptr, kOff},
    {47, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: bold
    {48, Exit, nullptr, nullptr, kOff},
    {49, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: italic
    {50, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: underline
    {51, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: strikeout
    {52, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: align centre
    {53, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: align left
    {54, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: align right
    {55, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: expression editor
    {56, Link, D, nullptr, kOff},
    {57, Link, D, TestDataChecked, kOff},
    {58, AlignToGrid, GridAlignRule, nullptr, MF_GRAYED},
    {59, Preferences, nullptr, nullptr, kOff},
    {60, PressRibbonButton, nullptr, nullptr, kOff},  // ribbon: ruler origin
    {61, QuickReport, nullptr, nullptr, kOff},
    {62, PrinterSetup, Always, nullptr, kOff},
    {63, Grid, D, GridChecked, kOff},
    {64, NoAction, Never, nullptr, kOff},
    {65, FocusRibbon, nullptr, nullptr, kOff},
    {66, FocusRibbon, nullptr, nullptr, kOff},
    {67, FocusRibbon, nullptr, nullptr, kOff},
    {68, FocusRibbon, nullptr, nullptr, kOff},
    {69, FocusRibbon, nullptr, nullptr, kOff},
    {70, FocusRibbon, nullptr, nullptr, kOff},
    {71, Help, nullptr, nullptr, kOff},
    {72, Help, nullptr, nullptr, kOff},
    {73, LinkFields, LinkRule, nullptr, kOff},
    {74, Preferences, nullptr, nullptr, kOff},
    {75, RdxCommandSavePages, R, nullptr, kOff},
    {76, RdxCommandSavePages, R, nullptr, kOff},
    {77, Palette, D, PaletteChecked, kOff},
    {78, AutoSelector, D, AutoSelectChecked, kOff},
    {79, ModelDialog, D, nullptr, kOff},
    {80, FormatByMessage, OnePicture, nullptr, kOff},
    {81, Tool, D, ToolChecked, kOff},
    {82, InsertObject, Sel, nullptr, kOff},
    {83, Links, LinksRule, nullptr, kOff},
    {84, PasteLink, PasteLinkRule, nullptr, kOff},
    {85, ObjectVerb, VerbRule, nullptr, kOff},
    {86, ObjectVerb, nullptr, nullptr, kOff},
    {87, ObjectVerb, nullptr, nullptr, kOff},
    {88, ObjectVerb, nullptr, nullptr, kOff},
    {89, ObjectVerb, nullptr, nullptr, kOff},
    {90, ObjectVerb, nullptr, nullptr, kOff},
    {91, ObjectVerb, nullptr, nullptr, kOff},
    {92, ObjectVerb, nullptr, nullptr, kOff},
    {93, ObjectVerb, nullptr, nullptr, kOff},
    {94, ObjectVerb, nullptr, nullptr, kOff},
    {95, ObjectVerb, nullptr, nullptr, kOff},
    {96, RdxCommandPasteFrom, Sel, nullptr, kOff},
    {97, ModelDialog, D, nullptr, kOff},
    {98, PageCommand, PR, nullptr, kOff},
    {99, ModelDialog, D, nullptr, kOff},
    {100, RdxCommandPasteFormat, PasteFormatRule, nullptr, kOff},
    {101, Tool, D, ToolChecked, kOff},
    {102, FormatByMessage, T, nullptr, kOff},
    {103, RdxCommandTabs, FOrT, nullptr, kOff},
    {104, RdxCommandBorders, BordersRule, nullptr, kOff},
    {105, PageCommand, PR, nullptr, kOff},
    {106, Help, nullptr, nullptr, kOff},
    {107, Help, nullptr, nullptr, kOff},
    {108, Help, nullptr, nullptr, kOff},
    {109, Help, nullptr, nullptr, kOff},
    {110, Help, nullptr, nullptr, kOff},
    {111, TallRuler, TallRulerRule, TallRulerChecked, kOff},  // ribbon: tall ruler
    {112, RdxCommandColors, BordersRule, nullptr, kOff},
};
// The number 112 is also written out in TableInOrder, RdxFindCommand and RdxUpdateMenuState. A new
// command needs all of them changed, and this check stops the build if the table grows alone.
static_assert(sizeof kCommands / sizeof kCommands[0] == 112);

// Evaluated while compiling. An entry inserted, dropped or swapped would otherwise make
// RdxFindCommand return a neighbour's handler and rules without any sign of it.
constexpr bool TableInOrder() {
  for (WORD i = 0; i < 112; ++i)
    if (kCommands[i].command != i + 1) return false;
  return true;
}
static_assert(TableInOrder(), "entry n - 1 of the table is command n");

// Whether a block slot's block has lines (the slot's line count, else the engine's).
bool HasLines(DesignerInstance* inst, const RdxBlockSlot& slot) {
  // A count already held in the slot saves a request to the engine, which matters because this
  // runs for each block whenever the menu state is gathered.
  if (slot.lineCount) return true;
  RpxBlockInfo info{};
  return Engine(inst, RPXM_GETBLOCKINFO, slot.blockId, &info) && info.lines;
}

}  // namespace

// Commands count from 1 and the table from 0, so command 20 is found at index 19. Zero and numbers
// above 112 give null, which callers must test. The pointer refers to the static table and is not
// freed.
const RdxCommand* RdxFindCommand(WORD command) {
  if (command < 1 || command > 112) return nullptr;
  return &kCommands[command - 1];
}

// Single entry point for commands from the menu, keys and messages. The enabling rule is not
// consulted here, so a handler that needs a report, a selection or an object client has to check
// for it itself and return 0 or 1 accordingly.
WORD RdxExecuteCommand(DesignerInstance* inst, WORD command, LPARAM argument) {
  const RdxCommand* entry = RdxFindCommand(command);
  if (!inst || !entry) return 0;
  if (!entry->handler) {
    // Refused where the user sees it: the menu item is grayed, and a command reached
    // by a key or a message says so.
    ToolsMessageBox(RdxLibrary().module, inst->designWindow, IDS_RDX_NOTBUILT, IDS_RDX_PRODUCT, command,
                    MB_ICONINFORMATION);
    return 0;
  }
  return entry->handler(inst, command, argument);
}

// Takes one snapshot of the designer's state for the rules to work on, so they need not ask the
// engine themselves. Several facts are written only when their condition holds, so RdxMenuFacts
// has to start them as false.
RdxMenuFacts RdxGatherMenuFacts(DesignerInstance* inst) {
  RdxMenuFacts f;
  f.report = inst->reportId != 0;
  f.preview = inst->previewMode != 0;
  f.design = f.report && !f.preview;
  f.blocks = inst->selected[RDXSEL_BLOCKS];
  f.boxes = inst->selected[RDXSEL_BOXES];
  f.lines = inst->selected[RDXSEL_LINES];
  f.pictures = inst->selected[RDXSEL_PICTURES];
  f.fields = inst->selected[RDXSEL_FIELDS];
  f.texts = inst->selected[RDXSEL_TEXTS];
  // The instance's counts may still describe the design view while a preview is shown. Clearing
  // them here keeps the selection rules from enabling anything in that state.
  if (!f.design) f.blocks = f.boxes = f.lines = f.pictures = f.fields = f.texts = 0;
  // Texts are not tested separately because they are already included in the number of fields.
  f.selected = f.design && inst->selection && (f.blocks || f.boxes || f.lines || f.pictures || f.fields);
  if (HWND edit = RdxFocusedEdit()) {
    f.editFocused = true;
    // The message packs the start into the low word and the end into the high word. A start of 3
    // and an end of 7 is a selection, while equal values are just the caret.
    DWORD sel = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    f.editHasSelection = LOWORD(sel) != HIWORD(sel);
  }
  f.clipboardText = IsClipboardFormatAvailable(CF_TEXT) != 0;
  WORD clipFormat = RdxLibrary().engineClipFormat;
  // The engine's clipboard format is tested for zero first, since zero stands for no format at
  // all. An object that can be embedded also counts as something to paste.
  f.clipboardItems = (clipFormat && IsClipboardFormatAvailable(clipFormat)) ||
                     (inst->objectClient && OBXMCANPASTEEMBEDDEDOBJECT(inst->objectClient));
  f.canPasteFormat = f.report && Engine(inst, RPXM_CANPASTEFORMAT) != 0;
  f.printerUsable = inst->printerUsable != 0;
  for (auto& row : inst->blocks)
    for (auto& slot : row) {
      // Blocks without lines look the same expanded or collapsed, so they are left out. With
      // several blocks both facts can be true at once, and then both menu items are available.
      if (!slot.blockId || !HasLines(inst, slot)) continue;
      if (slot.collapsed)
        f.collapsedWithLines = true;
      else
        f.expandedWithLines = true;
    }
  f.ribbonShown = (inst->viewFlags & RDXV_RIBBON) != 0;
  f.tallRuler = (inst->viewFlags & RDXV_TALLRULER) != 0;
  f.paletteOn = (inst->viewFlags & RDXV_PALETTE) != 0;
  if (f.report) {
    RpxReportInfo info{};
    if (Engine(inst, RPXM_GETREPORTINFO, inst->reportId, &info)) f.hasInputs = info.inputs != 0;
  }
  // The three questions concern the selected fields, so without any in the design view they are
  // not asked and the facts stay false.
  if (f.design && f.fields) {
    f.canAlign = RdxSelectionCanAlign(inst) != 0;
    f.canLink = RdxSelectionCanLink(inst) != 0;
    f.canUnlink = RdxSelectionCanUnlink(inst) != 0;
  }
  f.objectClient = inst->objectClient != 0;
  if (inst->objectClient) {
    f.hasLinkedObjects = OBXMHASLINKEDOBJECTS(inst->objectClient) != 0;
    f.canPasteLinked = OBXMCANPASTELINKEDOBJECT(inst->objectClient) != 0;
  }
  // Requires the same single-picture selection that ObjectVerb insists on, so the menu does not
  // offer a verb the handler would refuse.
  if (f.design && f.pictures == 1 && !f.blocks && !f.boxes && !f.lines && !f.fields) {
    WORD picture = RdxFirstSelectedOfKind(inst, RPXK_PICTURE);
    f.onePictureWithObject = Engine(inst, RPXM_GETPICTUREOBJECT, picture) != 0;
  }
  f.gridOn = inst->gridOn != 0;
  f.linkTestData = inst->linkDisplay && inst->testData;
  f.autoSelect = (inst->options & RDXO_AUTOSELECTOR) != 0;
  // Zero means no zoom command has run yet, which is shown as actual size.
  f.zoomMode = inst->zoomMode ? inst->zoomMode : RDXC_ACTUALSIZE;
  f.tool = inst->tool;
  return f;
}

// A command without a handler is never enabled, whatever its rule says. A command with a handler
// but no rule is enabled.
bool RdxCommandEnabled(const RdxMenuFacts& facts, WORD command) {
  const RdxCommand* entry = RdxFindCommand(command);
  if (!entry || !entry->handler) return false;
  return !entry->enabled || entry->enabled(facts, command);
}

bool RdxCommandChecked(const RdxMenuFacts& facts, WORD command) {
  const RdxCommand* entry = RdxFindCommand(command);
  return entry && entry->checked && entry->checked(facts, command);
}

// Brings the host's menu in line with the designer. The facts are gathered once and then used for
// each command. At the end the object library fills in the object item of the Edit menu.
void RdxUpdateMenuState(DesignerInstance* inst, HMENU menu) {
  if (!inst || !menu) return;
  RdxMenuFacts facts = RdxGatherMenuFacts(inst);
  WORD verbCount = inst->hostWords[3];
  for (WORD command = 1; command <= 112; ++command) {
    // The map gives the host's own menu id for a command, and zero means the host's menu has no
    // such item.
    WORD hostId = inst->commandMap[command];
    const RdxCommand* entry = RdxFindCommand(command);
    if (!hostId) continue;
    // The object item follows the selection only where the host shows verbs.
    bool rules = entry->handler ? entry->enabled != nullptr : true;
    if (command == RDXC_OBJECTVERB && !verbCount) rules = false;
    // An entry with a handler but no rule is skipped, which leaves its item as the host set it. An
    // entry without a handler does come here and is always grayed.
    if (rules)
      EnableMenuItem(menu, hostId, MF_BYCOMMAND | (RdxCommandEnabled(facts, command) ? MF_ENABLED : entry->offFlags));
    if (entry->checked)
      CheckMenuItem(menu, hostId, MF_BYCOMMAND | (RdxCommandChecked(facts, command) ? MF_CHECKED : MF_UNCHECKED));
  }
  if (verbCount && inst->objectClient) {
    // The host names the position of the popup that holds the object item. A maximised MDI child
    // puts its system menu in front and moves the others one place along, so the popup is
    // recognised by its Cut item and the next position is tried if that is not found.
    HMENU popup = GetSubMenu(menu, inst->hostWords[0]);
    bool holdsCut = false;
    for (int i = 0, n = popup ? GetMenuItemCount(popup) : 0; i < n && !holdsCut; ++i)
      holdsCut = inst->commandMap[RDXC_CUT] && GetMenuItemID(popup, i) == inst->commandMap[RDXC_CUT];
    if (!holdsCut) popup = GetSubMenu(menu, inst->hostWords[0] + 1);
    DWORD object = 0;
    // Stays zero unless a single picture with an object is selected, and the object library is
    // then called without an object.
    if (facts.onePictureWithObject)
      object = static_cast<DWORD>(Engine(inst, RPXM_GETPICTUREOBJECT, RdxFirstSelectedOfKind(inst, RPXK_PICTURE)));
    if (popup) OBXMSETMENUSTATE(popup, inst->objectClient, object, inst->hostWords[1], inst->hostWords[2], verbCount);
  }
}

// ---- Shared with the file commands and the design window ----

BOOL RdxStartRun(DesignerInstance* inst) {
  // The link source has to be open before the engine starts reading. If it cannot be opened no run
  // is attempted, and if the run fails it is closed again, so a FALSE result leaves nothing for
  // the caller to undo.
  if (inst->linkDisplay && !RdxOpenLinkSource(inst)) return FALSE;
  BYTE error[44] = {};
  if (Engine(inst, RPXM_STARTRUN, 0, error)) return TRUE;
  if (inst->linkDisplay) RdxCloseLinkSource(inst);
  char text[41] = "";
  // The message text is taken from byte 4 of the 44-byte record, which leaves 40 bytes. The buffer
  // has 41, all zero at the start, so the text is terminated even when it fills the record.
  std::memcpy(text, error + 4, sizeof text - 1);
  std::string caption = RdxLoadText(IDS_RDX_RUNFAILED);
  MessageBox(inst->designWindow, text, caption.c_str(), MB_ICONEXCLAMATION);
  return FALSE;
}

// Counterpart of a successful RdxStartRun. The run ends before the link source is closed, so the
// engine is not left reading from a closed source.
void RdxEndRun(DesignerInstance* inst) {
  Engine(inst, RPXM_ENDRUN);
  if (inst->linkDisplay) RdxCloseLinkSource(inst);
}

void RdxRefreshOutputDevice(DesignerInstance* inst) {
  DWORD device = static_cast<DWORD>(Engine(inst, RPXM_GETOUTPUTDC));
  inst->outputDevice[0] = LOWORD(device);
  inst->outputDevice[1] = HIWORD(device);
  // The printer check is made only when both device words are nonzero. If either is missing the
  // printer counts as unusable, and that answer goes to the preview's print button and the menu
  // facts.
  inst->printerUsable = inst->outputDevice[0] && inst->outputDevice[1] ? (Engine(inst, RPXM_CHECKPRINTER) != 0) : 0;
  if (inst->preview) SendMessage(inst->preview, kPreviewPrinterUsable, inst->printerUsable, 0);
}


// A new picture for an object at the selection's line or block: placed as the Insert
// Object dialog places one, or at the object's own bounds when given. TRUE when the
// picture took the object.
BOOL RdxPlaceNewPicture(DesignerInstance* inst, DWORD object, const RECT* bounds) {
  // Without a target the function returns FALSE before touching the object, which the caller still
  // owns and has to delete.
  WORD target = RdxSelectionTarget(inst);
  if (!target) return FALSE;
  // Pictures belong to blocks: a selected line gives its block.
  RpxKindInfo kind{};
  RpxLineInfo line{};
  // Both requests must succeed before the target changes. For anything other than a line, the
  // target is used as the block it already is.
  if (Engine(inst, RPXM_GETKIND, target, &kind) && kind.kind == RPXK_LINE && Engine(inst, RPXM_GETLINEINFO, target, &line))
    target = line.block;
  RpxPictureRecord record{};
  RpxGraphicRecord& g = record.graphic;
  g.block = target;
  // Without given bounds the picture lies 100 units from the left and top and is 667 units square.
  // PasteLink fills the same fields in thousandths of an inch, so that is a tenth of an inch in
  // and about two thirds of an inch wide.
  g.x = 100, g.y = 100, g.width = 667, g.height = 667;
  if (bounds) {
    g.x = static_cast<SHORT>(bounds->left), g.y = static_cast<SHORT>(bounds->top);
    // The record holds a size and not a second corner, so bounds from 0 to 1999 give a width of
    // 1999.
    g.width = static_cast<SHORT>(bounds->right - bounds->left);
    g.height = static_cast<SHORT>(bounds->bottom - bounds->top);
  }
  g.borderStyle = 0;
  g.frameWord = 1;
  g.options[0] = 0, g.options[1] = 0xFFFF, g.options[2] = 255, g.options[3] = 0;
  g.placement = 1, g.hScale = 100, g.vScale = 100;
  g.type = 0;
  record.busy = 1;
  Busy(inst, true);
  WORD picture = static_cast<WORD>(Engine(inst, RPXM_CREATEPICTURE, 0, &record));
  // The object is attached in a second request because it needs the id of the picture that has
  // just been created.
  if (picture) Engine(inst, RPXM_SETPICTUREOBJECT, picture, static_cast<LPARAM>(object));
  Busy(inst, false);
  return picture ? TRUE : FALSE;
}
