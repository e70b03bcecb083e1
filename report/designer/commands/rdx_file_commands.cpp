// The file and edit commands of the designer (see rdx_commands.h).
#include "report/designer/commands/rdx_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/rdx_commands_resource.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/designer/rdx_resource.h"
#include "report/engine/rpteng.h"

namespace {

// This text stands for both names when Close or a failed Open leaves the window without a report,
// whereas New sets both to empty strings. The difference matters: an empty reportName sends Save
// on to Save As and makes the close prompt use the untitled text.
constexpr char kNoReport[] = "No Report";
constexpr char kReportType[] = "Report";
constexpr DWORD kOpenHelpContext = 500;
constexpr DWORD kSaveHelpContext = 502;
// The caption windows take their background by this message (1 white, 0 none).
constexpr UINT kCaptionBackground = 1028;

#pragma pack(push, 1)
// RPXM_SAVEPAGES and RPXM_COPYPAGES: the owner and the dialog's choice.
struct SavePagesOrder {
  WORD owner;
  WORD pageMode;
  WORD first;
  WORD last;
  // Goes out as 0 in both orders and is not read back here; the commands judge success by the
  // return value of the engine message instead.
  WORD result;
  WORD format;
  char fileName[144];
  WORD option;
};
struct CopyPagesOrder {
  WORD owner;
  WORD pageMode;
  WORD first;
  WORD last;
  WORD result;
  WORD options;
};
#pragma pack(pop)
static_assert(sizeof(SavePagesOrder) == 158 && sizeof(CopyPagesOrder) == 12);

LRESULT Engine(DesignerInstance* inst, UINT message, WPARAM w = 0, LPARAM l = 0) {
  return RdxSendEngine(inst, message, w, l);
}
// Takes the address of a record so that callers need no cast. Nothing ties T to the message, so
// the caller has to pair the two correctly.
template <class T>
LRESULT Engine(DesignerInstance* inst, UINT message, WPARAM w, T* record) {
  return RdxSendEngine(inst, message, w, reinterpret_cast<LPARAM>(record));
}

void SetNames(DesignerInstance* inst, const char* name, const char* path) { RdxSetReportNames(inst, name, path); }

// The report's id as the engine holds it (0 for none).
WORD g_foundReport;
// The enumeration callback gets no instance to write to, so the id travels back to
// ReportIdOfEngine in g_foundReport. FALSE asks the enumeration to stop, as one report is enough.
BOOL CALLBACK FindReport(HWND, WORD id, WORD, WORD) {
  g_foundReport = id;
  return FALSE;
}
// Clears the global before asking, because the callback does not run when the engine holds no
// report, and an id left by an earlier call would otherwise be taken for a find.
WORD ReportIdOfEngine(DesignerInstance* inst) {
  g_foundReport = 0;
  RpxEnumParams params{RPXK_REPORT, &FindReport, 0};
  Engine(inst, RPXM_ENUMOBJECTS, 0, &params);
  return g_foundReport;
}

// A command of the designer as its menu item would run it: the host's command
// procedure may take it first (its answer then counts as the result), else it runs here.
LRESULT RunAsHost(DesignerInstance* inst, WORD command) {
  // A map entry of 0 means the host has no id for this command, so its procedure is not asked and
  // the designer runs the command itself. A zero answer from the host also falls through to the
  // designer.
  WORD hostId = inst->commandMap[command];
  if (hostId && inst->commandProc(inst->designWindow, inst->engineWindow, inst->reportId, hostId, inst->userLong))
    return 1;
  return RdxExecuteCommand(inst, command, 0);
}

// Brings a previewing window back to design before its report is replaced or closed, and does
// nothing in design mode. The switch goes through RunAsHost, so the host can carry it out itself,
// and the engine is detached from the designer while it runs.
void SwitchToDesign(DesignerInstance* inst) {
  if (!inst->previewMode) return;
  RdxDetachEngine(inst);
  RunAsHost(inst, RDXC_DESIGN);
  RdxAttachEngine(inst);
}

void Repaint(HWND hwnd) {
  if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void RefreshRibbon(DesignerInstance* inst) { SendMessage(inst->designWindow, RDXM_REFRESHRIBBON, 0, 0); }

void Busy(DesignerInstance* inst, bool on) { RdxSetBusy(inst, on); }

// The ids of the selection array in slot order (free slots left out).
std::vector<WORD> SelectedIds(DesignerInstance* inst) {
  std::vector<WORD> ids;
  // With no selection array the result is an empty vector, so callers can loop over it without a
  // test of their own.
  if (!inst->selection) return ids;
  if (auto* slots = static_cast<const WORD*>(GlobalLock(inst->selection))) {
    // A slot is one 16-bit id, so the block's size in bytes is halved: 16 bytes are 8 slots. A
    // slot holding 0 is free and is skipped. The ids are copied out, so the array may change or go
    // away while a caller works through them.
    for (DWORD i = 0, n = GlobalSize(inst->selection) / 2; i < n; ++i)
      if (slots[i]) ids.push_back(slots[i]);
    GlobalUnlock(inst->selection);
  }
  return ids;
}

// Gives 0 when the engine does not answer for the id. The callers compare with particular kinds,
// so such an id is passed over like an object of a kind they do not handle.
WORD KindOf(DesignerInstance* inst, WORD id) {
  RpxKindInfo info{};
  return Engine(inst, RPXM_GETKIND, id, &info) ? info.kind : 0;
}

// The engine's id-array messages take the array as it stands, free slots included.
template <class F>
LRESULT WithArray(DesignerInstance* inst, F send) {
  // Copy and Paste Format report 0 as failure, so a missing array or a failed lock ends them
  // without an engine call.
  if (!inst->selection) return 0;
  auto* slots = static_cast<WORD*>(GlobalLock(inst->selection));
  if (!slots) return 0;
  // The count is the number of slots, not of selected objects: three ids in an 8-slot block are
  // sent as 8. The array stays locked for the whole call, so the pointer is good only until send
  // returns.
  LRESULT r = send(static_cast<WORD>(GlobalSize(inst->selection) / 2), slots);
  GlobalUnlock(inst->selection);
  return r;
}

}  // namespace

// Gives the focused window if it is an edit control, otherwise null. Clear, Copy, Cut and Paste
// ask this first, so that they act on text being typed and leave the selected report objects
// alone.
HWND RdxFocusedEdit() {
  HWND focus = GetFocus();
  if (!focus) return nullptr;
  char name[16] = "";
  // A class name longer than 15 characters is cut to fit, which cannot make it equal to the four
  // letters compared below. The upper-casing makes the comparison independent of how the class
  // name is written.
  GetClassName(focus, name, sizeof name);
  for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return std::strcmp(name, "EDIT") == 0 ? focus : nullptr;
}

// ---- Close prompt and closing ----

// The design window whose close the user has just allowed (Exit posts WM_CLOSE after
// asking): its WM_CLOSE does not ask a second time.
HWND g_closeAllowed = nullptr;

// Answers 1 when the caller may go on, 0 when the report must stay, and 2 when the user wants to
// save but askOnly leaves the saving to the caller. Callers passing FALSE get only 0 or 1 and can
// test the answer as a truth value.
WORD RdxClosePrompt(DesignerInstance* inst, BOOL askOnly) {
  if (g_closeAllowed && g_closeAllowed == inst->designWindow) {
    // The permission is used up by one close. If it stayed set, a later close of a window with the
    // same handle would skip the question.
    g_closeAllowed = nullptr;
    return 1;
  }
  if (!inst->engineWindow || !inst->reportId) return 1;
  RdxNotifyHost(inst, RDXN_CLOSING);
  bool changed = Engine(inst, RPXM_GETMODIFIED) != 0;
  UINT textId = IDS_RDX_SAVECHANGES;
  // An unmodified report may still need saving because the mode it opens in is stored with it.
  // Stored mode 0 while previewing, or 1 while designing, counts as a change and picks its own
  // question text. The check is made only if the host has mapped the design command.
  if (!changed && inst->commandMap[RDXC_DESIGN]) {
    LRESULT stored = Engine(inst, RPXM_GETOPENMODE);
    if (stored == 0 && inst->previewMode) textId = IDS_RDX_SAVEDINPREVIEW, changed = true;
    if (stored == 1 && !inst->previewMode) textId = IDS_RDX_SAVEDINDESIGN, changed = true;
  }
  if (!changed) return 1;
  std::string text = RdxLoadText(textId).substr(0, 120);
  text += inst->reportName[0] ? inst->reportName : RdxLoadText(IDS_RDX_UNTITLED);
  std::string caption = RdxLoadText(IDS_RDX_SAVECAPTION);
  switch (MessageBox(inst->designWindow, text.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      if (askOnly) return 2;
      // Saving runs like the menu command, so a host that handles Save itself is respected here
      // too. A save that fails or is cancelled gives 0 and keeps the report open.
      return RunAsHost(inst, RDXC_SAVE) ? 1 : 0;
    case IDNO:
      return 1;
    // Cancel lands here, and so does a message box that could not be shown, so without an answer
    // the report stays open.
    default:
      return 0;
  }
}

// Takes the report out of the engine and resets what the instance kept about it. It asks nothing,
// so the commands call RdxClosePrompt first. Without a report only the palette is destroyed, and
// the names stay as they were.
void RdxCloseReport(DesignerInstance* inst) {
  RdxDestroyPalette(inst);
  if (!inst->reportId) return;
  // The selection holds ids of this report's objects, so it is cleared while those objects still
  // exist and the engine is still attached.
  RdxClearSelection(inst);
  RdxDetachEngine(inst);
  // Both fetch procedures are taken out before the report is deleted, so the engine has none to
  // call while it tears the report down.
  Engine(inst, RPXM_SETFETCHPROC, 1, 0);
  Engine(inst, RPXM_SETFETCHPROC, 2, 0);
  Engine(inst, RPXM_DELETEOBJECT, inst->reportId);
  // From here on the zero id marks the window as empty: the close prompt lets it pass and a second
  // call to this function stops early.
  inst->reportId = 0;
  inst->exprContext = 0;
  inst->objectClient = 0;  // the report's, gone with it
  inst->outputDevice[0] = inst->outputDevice[1] = 0;
  inst->printerUsable = 0;
  // Only a handle above 0 counts as an open link file. Setting it to 0 after closing keeps the
  // next call from closing the same handle again.
  if (inst->linkFile > 0) {
    _lclose(inst->linkFile);
    inst->linkFile = 0;
  }
  SetNames(inst, "", "");
  RdxAttachEngine(inst);
}

// ---- New, Open, Save, Save As, Close, Exit ----

WORD RdxCommandNew(DesignerInstance* inst, WORD, LPARAM) {
  if (!RdxClosePrompt(inst, FALSE)) return 0;
  RdxWaitCursor wait;
  SwitchToDesign(inst);
  for (auto& row : inst->blocks)
    for (auto& slot : row) slot.collapsed = 0;
  RdxCloseReport(inst);
  // A new report has no linked file: its data is test data.
  inst->testData = 1;
  // RdxCloseReport attaches the engine again once it has deleted a report, so the building below
  // needs a detach of its own.
  RdxDetachEngine(inst);
  RpxPageRecord page{8500, 11000, 1250, 1000, 1250, 1000};
  inst->reportId = static_cast<WORD>(Engine(inst, RPXM_NEWREPORT, 0, &page));
  if (inst->reportId) {
    Engine(inst, RPXM_CREATEDEFAULTBANDS);
    RpxReportInfo info{};
    if (Engine(inst, RPXM_GETREPORTINFO, inst->reportId, &info)) inst->exprContext = info.exprContext;
  }
  SetNames(inst, "", "");
  Engine(inst, RPXM_SETGRID, 0, MAKELONG(1, 2));
  // The host may refuse the new report by answering 0. The design window is then destroyed and the
  // function leaves at once, since the remaining steps all work on that window's instance.
  if (inst->initiateReportProc &&
      !inst->initiateReportProc(inst->designWindow, inst->engineWindow, inst->reportId)) {
    DestroyWindow(inst->designWindow);
    return 0;
  }
  Engine(inst, RPXM_SETPALETTEON, 1);
  RdxReadPaletteSettings(inst);
  // Creating the bands, the grid and the host's own additions can mark the report as changed.
  // Clearing the mark here lets an untouched new report be closed without a question.
  Engine(inst, RPXM_SETMODIFIED, 0);
  if (inst->linkDisplay) RdxRestoreLink(inst);
  RdxAttachEngine(inst);
  // The grid was set while the designer was not listening: it hears it now, and the
  // report stays unchanged.
  Engine(inst, RPXM_SETGRID, 0, Engine(inst, RPXM_GETGRID));
  Engine(inst, RPXM_SETMODIFIED, 0);
  RdxRefreshOutputDevice(inst);
  if (inst->ribbonCreated) RdxRebuildDesignView(inst, TRUE, TRUE);
  RdxLayoutView(inst);
  Repaint(inst->designWindow);
  Repaint(inst->canvas);
  return inst->reportId ? 1 : 0;
}

WORD RdxCommandOpen(DesignerInstance* inst, WORD, LPARAM) {
  if (!RdxClosePrompt(inst, FALSE)) return 0;
  OFSTRUCT of{};
  HFILE file = HFILE_ERROR;
  char name[144] = "";
  std::string filter = RdxLoadText(IDS_RDX_REPORTFILTER);
  // The file dialog comes before anything is torn down, so cancelling it leaves the current report
  // and its mode as they are.
  if (!ToolsOpenFileDlg(inst->designWindow, &of, &file, kReportType, name, filter.c_str(), 0, 0, "",
                        inst->helpFile, 0, kOpenHelpContext))
    return 0;
  SwitchToDesign(inst);
  RdxWaitCursor wait;
  RdxCloseReport(inst);
  RdxRebuildDesignView(inst, TRUE, TRUE);
  // The file the dialog opened is handed to the engine by handle, with its OFSTRUCT beside it. The
  // reply is used only as yes or no; the report's id is then looked up by enumeration.
  LRESULT loaded = Engine(inst, RPXM_LOADREPORT, static_cast<WPARAM>(file), &of);
  inst->reportId = loaded ? ReportIdOfEngine(inst) : 0;
  RpxReportInfo info{};
  // A load counts only if there is an id and the engine can describe the report. If either is
  // missing the id goes back to 0, so later commands see an empty window.
  if (!inst->reportId || !Engine(inst, RPXM_GETREPORTINFO, inst->reportId, &info)) {
    inst->reportId = 0;
    // The engine has told the user why; the window stays without a report rather than
    // naming a file it does not show.
    SetNames(inst, kNoReport, kNoReport);
    Repaint(inst->canvas);
    return 0;
  }
  inst->exprContext = info.exprContext;
  RdxRefreshOutputDevice(inst);
  RdxRebuildDesignView(inst, TRUE, TRUE);
  if (inst->linkDisplay) RdxRestoreLink(inst);
  // The ribbon's field list is refilled here (the ribbon's call goes here).
  RdxLayoutView(inst);
  RdxReadPaletteSettings(inst);
  Repaint(inst->canvas);
  // The names are set only after the load has succeeded, because RdxCloseReport has just emptied
  // them and a failure must not show the chosen file's name.
  SetNames(inst, name, of.szPathName);
  if (inst->initiateReportProc) inst->initiateReportProc(inst->designWindow, inst->engineWindow, inst->reportId);
  return 1;
}

WORD RdxCommandSave(DesignerInstance* inst, WORD, LPARAM) {
  // The notice and the host's procedure come before the engine writes, so what the host changes in
  // the report at this point is part of the saved file.
  RdxNotifyHost(inst, RDXN_BEFORESAVE);
  if (inst->beforeSaveProc) inst->beforeSaveProc(inst->designWindow, inst->engineWindow, inst->reportId);
  if (!inst->reportName[0]) return RdxCommandSaveAs(inst, RDXC_SAVEAS, 0);
  RdxWaitCursor wait;
  return Engine(inst, RPXM_SAVEREPORT, 0, reinterpret_cast<LPARAM>(inst->reportName)) ? 1 : 0;
}

WORD RdxCommandSaveAs(DesignerInstance* inst, WORD, LPARAM) {
  OFSTRUCT of{};
  // OpenFile is called for what it puts into the OFSTRUCT, the full path of the present file,
  // which the save dialog then receives. The handle itself is not wanted and is closed at once. An
  // untitled report hands over a zeroed structure.
  if (inst->reportName[0]) {
    HFILE probe = OpenFile(inst->reportName, &of, OF_READ);
    if (probe != HFILE_ERROR) _lclose(probe);
  }
  char name[144] = "";
  std::string filter = RdxLoadText(IDS_RDX_REPORTFILTER);
  if (!ToolsSaveFileDlg(inst->designWindow, &of, name, filter.c_str(), kReportType, inst->helpFile, 0,
                        kSaveHelpContext))
    return 0;
  RdxWaitCursor wait;
  RdxNotifyHost(inst, RDXN_BEFORESAVE);
  if (inst->beforeSaveProc) inst->beforeSaveProc(inst->designWindow, inst->engineWindow, inst->reportId);
  // The names change before the save because the engine is given inst->reportName as the file to
  // write; the other order would write under the previous name.
  SetNames(inst, name, of.szPathName);
  return Engine(inst, RPXM_SAVEREPORT, 0, reinterpret_cast<LPARAM>(inst->reportName)) ? 1 : 0;
}

// Ends with an empty window rather than a closed one: the report goes, both names show the
// no-report text and the design view is rebuilt. To close the window itself there is
// RdxCommandExit.
WORD RdxCommandClose(DesignerInstance* inst, WORD, LPARAM) {
  if (!RdxClosePrompt(inst, FALSE)) return 0;
  SwitchToDesign(inst);
  RdxCloseReport(inst);
  SetNames(inst, kNoReport, kNoReport);
  RdxRebuildDesignView(inst, TRUE, TRUE);
  Repaint(inst->canvas);
  return 1;
}

// Two ways out once the prompt agrees. RDXC_CLOSEDESTROY destroys the window directly; the other
// commands post WM_CLOSE, so the window closes after the running command has returned.
WORD RdxCommandExit(DesignerInstance* inst, WORD command, LPARAM) {
  if (!RdxClosePrompt(inst, FALSE)) return 0;
  if (command == RDXC_CLOSEDESTROY) {
    DestroyWindow(inst->designWindow);
    return 1;
  }
  Engine(inst, RPXM_SETMODIFIED, 0);
  // Set before the message is posted, so that the prompt raised by that WM_CLOSE finds the window
  // already allowed and answers 1 without asking.
  g_closeAllowed = inst->designWindow;
  PostMessage(inst->designWindow, WM_CLOSE, 0, 0);
  return 1;
}

// ---- Clear, Copy, Cut, Paste ----

WORD RdxCommandClear(DesignerInstance* inst, WORD, LPARAM) {
  if (HWND edit = RdxFocusedEdit()) {
    SendMessage(edit, WM_CLEAR, 0, 0);
    return 1;
  }
  if (!inst->selection) return 1;
  RdxWaitCursor wait;
  // A copy of the ids is used because deleting objects may change the selection array during the
  // loop.
  std::vector<WORD> ids = SelectedIds(inst);
  std::vector<std::pair<WORD, WORD>> lines;  // (block, line)
  Busy(inst, true);
  for (WORD id : ids) {
    WORD kind = KindOf(inst, id);
    if (kind == RPXK_LINE) {
      RpxLineInfo info{};
      if (Engine(inst, RPXM_GETLINEINFO, id, &info)) lines.push_back({info.block, id});
      continue;
    }
    if (kind != RPXK_GRAPHIC && kind != RPXK_FIELD && kind != RPXK_PICTURE) continue;
    WORD found = 0;
    // The object's window goes before the object, while its id still means something to the
    // engine. A search that answers with the block's window must not destroy it, since the block
    // and its other objects remain.
    if (HWND hwnd = RdxFindObjectWindow(inst, id, &found); hwnd && found != RPXK_BLOCK) DestroyWindow(hwnd);
    Engine(inst, RPXM_DELETEOBJECT, id);
  }
  Busy(inst, false);
  // Lines go block by block from the bottom of the layout up; a block whose lines went
  // has its items fitted to what is left.
  std::vector<WORD> blocks;
  for (auto& [block, line] : lines)
    if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
  // Sorting by falling layout index puts the lowest block first: blocks with indexes 0, 2 and 1
  // are handled as 2, 1, 0.
  std::stable_sort(blocks.begin(), blocks.end(),
                   [&](WORD a, WORD b) { return RdxBlockOrderIndex(inst, a) > RdxBlockOrderIndex(inst, b); });
  for (WORD block : blocks) {
    bool deleted = false;
    Busy(inst, true);
    for (auto& [lineBlock, line] : lines)
      if (lineBlock == block) deleted |= Engine(inst, RPXM_DELETEOBJECT, line) != 0;
    Busy(inst, false);
    if (deleted) {
      Engine(inst, RPXM_FITGRAPHICS, block);
      Engine(inst, RPXM_FITPICTURES, block);
    }
  }
  RdxClearSelection(inst);
  RefreshRibbon(inst);
  return 1;
}

WORD RdxCommandCopy(DesignerInstance* inst, WORD, LPARAM) {
  if (HWND edit = RdxFocusedEdit()) {
    SendMessage(edit, WM_COPY, 0, 0);
    return 1;
  }
  return WithArray(inst, [&](WORD slots, WORD* ids) {
           return Engine(inst, RPXM_COPYOBJECTS, slots, ids);
         })
             ? 1
             : 0;
}

WORD RdxCommandCut(DesignerInstance* inst, WORD, LPARAM) {
  if (HWND edit = RdxFocusedEdit()) {
    SendMessage(edit, WM_CUT, 0, 0);
    return 1;
  }
  // Nothing is deleted unless the copy worked, so a failed copy cannot lose the objects. With no
  // selection the copy gives 0 and Cut ends here.
  if (!RdxCommandCopy(inst, RDXC_COPY, 0)) return 0;
  return RdxCommandClear(inst, RDXC_CLEAR, 0);
}

WORD RdxCommandPaste(DesignerInstance* inst, WORD, LPARAM) {
  if (HWND edit = RdxFocusedEdit()) {
    SendMessage(edit, WM_PASTE, 0, 0);
    return 1;
  }
  // The target is taken from the selection, so it has to be read before RdxClearSelection empties
  // it. Without a target there is nowhere to paste and the command gives 0.
  WORD target = RdxSelectionTarget(inst);
  if (!target) return 0;
  Busy(inst, true);
  RdxClearSelection(inst);
  inst->selectNew = 1;
  LRESULT pasted = Engine(inst, RPXM_PASTEOBJECTS, target);
  // Lines are added before the fitting, so that pasted graphics and pictures are fitted to a block
  // that already has its extra lines.
  Engine(inst, RPXM_ADDLINEFORGRAPHICS, 0);
  Engine(inst, RPXM_ADDLINEFORPICTURES, 0);
  Engine(inst, RPXM_FITGRAPHICS, 0);
  Engine(inst, RPXM_FITPICTURES, 0);
  // The batch ends while the flag is still set, so the creation notices it releases
  // select the pasted objects.
  Busy(inst, false);
  inst->selectNew = 0;
  RefreshRibbon(inst);
  return pasted ? 1 : 0;
}

WORD RdxCommandPasteFormat(DesignerInstance* inst, WORD, LPARAM) {
  LRESULT r = WithArray(inst, [&](WORD slots, WORD* ids) { return Engine(inst, RPXM_PASTEFORMAT, slots, ids); });
  RefreshRibbon(inst);
  return r ? 1 : 0;
}

WORD RdxCommandPasteFrom(DesignerInstance* inst, WORD, LPARAM) {
  if (!inst->objectClient) return 0;
  DWORD object = OBXMPASTEFROM(inst->designWindow, inst->objectClient, nullptr);
  if (!object) return 0;
  WORD kinds = 0;
  RdxSelectionKindMask(inst, &kinds);
  bool taken = false;
  // An exact match with the picture kind means that nothing of another kind is selected. Together
  // with the count of one, the command then replaces that picture's object; in all other cases it
  // places a new picture.
  if (kinds == RPXK_PICTURE && inst->selected[RDXSEL_PICTURES] == 1) {
    Busy(inst, true);
    for (WORD id : SelectedIds(inst))
      if (KindOf(inst, id) == RPXK_PICTURE)
        Engine(inst, RPXM_SETPICTUREOBJECT, id, static_cast<LPARAM>(OBXMCLONEOBJECT(object)));
    Busy(inst, false);
  } else {
    // When the new picture is placed it takes over the object, which must then not be deleted
    // here. If placing fails, it is deleted below.
    taken = RdxPlaceNewPicture(inst, object, nullptr) != 0;
  }
  if (!taken) OBXMDELETEOBJECT(object);
  return 1;
}

// ---- Tabs, borders, colours ----

WORD RdxCommandTabs(DesignerInstance* inst, WORD, LPARAM) {
  std::vector<WORD> fields;
  for (WORD id : SelectedIds(inst))
    if (KindOf(inst, id) == RPXK_FIELD) fields.push_back(id);
  if (fields.empty()) return 0;
  std::vector<BYTE> common;
  bool differ = false;
  for (size_t i = 0; i < fields.size(); ++i) {
    WORD count = static_cast<WORD>(Engine(inst, RPXM_GETFIELDTABCOUNT, fields[i]));
    std::vector<BYTE> tabs(RPX_TABBLOCKSIZE(count));
    *reinterpret_cast<WORD*>(tabs.data()) = count;
    Engine(inst, RPXM_GETFIELDTABS, fields[i], tabs.data());
    if (i == 0)
      common = tabs;
    else if (tabs != common)
      differ = true;
  }
  HGLOBAL given = nullptr;
  // Fields that agree give the dialog their common tabs to start from. If they differ, the dialog
  // gets a null handle and so starts without tabs from any one field.
  if (!differ) {
    given = RdxGlobalAlloc(inst, GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(common.size()));
    if (!given) return 0;
    if (void* p = GlobalLock(given)) {
      std::memcpy(p, common.data(), common.size());
      GlobalUnlock(given);
    }
  }
  // The dialog takes the block it is given: it frees it when confirmed and hands it
  // back when cancelled.
  auto answer = WordToHandle<HGLOBAL>(
      static_cast<WORD>(Engine(inst, RPXM_TABSDLG, HandleToWord(inst->designWindow), reinterpret_cast<LPARAM>(given))));
  if (answer && answer == given) {
    GlobalFree(given);
    answer = nullptr;
  }
  bool applied = false;
  if (answer) {
    if (auto* fresh = static_cast<const BYTE*>(GlobalLock(answer))) {
      WORD count = *reinterpret_cast<const WORD*>(fresh);
      std::vector<BYTE> tabs(fresh, fresh + RPX_TABBLOCKSIZE(count));
      // Confirming the common tabs unchanged writes nothing and leaves the report unmodified. When
      // the fields differed there is no common value to compare with, so any answer is written to
      // all of them.
      if (differ || tabs != common) {
        for (WORD id : fields) Engine(inst, RPXM_SETFIELDTABS, id, tabs.data());
        Engine(inst, RPXM_SETMODIFIED, 1);
        applied = true;
      }
      GlobalUnlock(answer);
    }
    GlobalFree(answer);
  }
  RefreshRibbon(inst);
  return applied ? 1 : 0;
}

namespace {

// Marks a border setting on which the selected objects disagree. The byte form is the same value
// in eight bits, 247 - 256 = -9, for the two fields that are signed chars.
constexpr SHORT kDiffers = -9;
constexpr BYTE kDiffersByte = 247;

// Folds one object's borders into the running result. With left borders of 1 and 2 the result is
// -9, and it stays -9 if a third object has 1 again, because 1 differs from -9 too.
void MergeBorders(RpxBorderRecord& into, const RpxBorderRecord& from, bool first) {
  if (first) {
    into = from;
    return;
  }
  if (into.left != from.left) into.left = kDiffers;
  if (into.top != from.top) into.top = kDiffers;
  if (into.right != from.right) into.right = kDiffers;
  if (into.bottom != from.bottom) into.bottom = static_cast<signed char>(kDiffersByte);
  if (into.inner != from.inner) into.inner = static_cast<signed char>(kDiffersByte);
}

// A dialog answers a negative value where the user left a "differs" setting alone.
void Normalise(RpxBorderRecord& r) {
  if (r.left < 0) r.left = kDiffers;
  if (r.top < 0) r.top = kDiffers;
  if (r.right < 0) r.right = kDiffers;
  if (r.bottom < 0) r.bottom = static_cast<signed char>(kDiffersByte);
  if (r.inner < 0) r.inner = static_cast<signed char>(kDiffersByte);
}

// The settings of `edited` that are not "differs" over the object's own; true when it
// changed.
bool ApplyBorders(DesignerInstance* inst, WORD id, const RpxBorderRecord& edited) {
  // Starting from the object's own borders keeps the settings the user left alone. If the objects
  // have left borders 1 and 2 and only the top is edited to 3, both get top 3 and keep their left
  // values.
  RpxBorderRecord own{};
  if (!Engine(inst, RPXM_GETLINERECT, id, &own)) return false;
  RpxBorderRecord merged = own;
  if (edited.left != kDiffers) merged.left = edited.left;
  if (edited.top != kDiffers) merged.top = edited.top;
  if (edited.right != kDiffers) merged.right = edited.right;
  if (static_cast<BYTE>(edited.bottom) != kDiffersByte) merged.bottom = edited.bottom;
  if (static_cast<BYTE>(edited.inner) != kDiffersByte) merged.inner = edited.inner;
  // An object that already has the wanted borders is not written, and it does not count towards
  // the command's result.
  if (std::memcmp(&merged, &own, sizeof own) == 0) return false;
  return Engine(inst, RPXM_SETLINERECT, id, &merged) != 0;
}

}  // namespace

WORD RdxCommandBorders(DesignerInstance* inst, WORD, LPARAM) {
  std::vector<WORD> objects;
  bool lines = false;
  for (WORD id : SelectedIds(inst))
    if (KindOf(inst, id) == RPXK_FIELD) objects.push_back(id);
  if (objects.empty()) {
    // Lines are considered only when no field is selected, and then just the first selected one,
    // with a dialog of its own.
    if (WORD line = RdxFirstSelectedOfKind(inst, RPXK_LINE)) objects.push_back(line), lines = true;
  }
  if (objects.empty()) return 0;
  RpxBorderRecord first{};
  for (size_t i = 0; i < objects.size(); ++i) {
    RpxBorderRecord own{};
    Engine(inst, RPXM_GETLINERECT, objects[i], &own);
    MergeBorders(first, own, i == 0);
  }
  RpxBorderRecord edited = first;
  LRESULT ok = Engine(inst, lines ? RPXM_BORDER2DLG : RPXM_BORDERDLG, HandleToWord(inst->designWindow), &edited);
  // Runs before the comparison, so that another negative value from the dialog does not look like
  // an edit of a setting that stood at -9.
  Normalise(edited);
  if (!ok || std::memcmp(&edited, &first, sizeof first) == 0) return 0;
  bool changed = false;
  for (WORD id : objects) changed |= ApplyBorders(inst, id, edited);
  if (changed) Repaint(inst->canvas);
  return changed ? 1 : 0;
}

WORD RdxCommandColors(DesignerInstance* inst, WORD, LPARAM) {
  std::vector<WORD> fields;
  for (WORD id : SelectedIds(inst))
    if (KindOf(inst, id) == RPXK_FIELD) fields.push_back(id);
  WORD line = fields.empty() ? RdxFirstSelectedOfKind(inst, RPXK_LINE) : 0;
  if (fields.empty() && !line) return 0;
  RpxColorRecord record{};
  bool differ = false;
  if (line) {
    record.kind = RPXK_LINE;
    record.back = static_cast<DWORD>(Engine(inst, RPXM_GETBACKCOLOR, line));
    record.frame = static_cast<DWORD>(Engine(inst, RPXM_GETFRAMECOLOR, line));
    record.alternate = static_cast<WORD>(Engine(inst, RPXM_GETLINEFLAG8, line));
  } else {
    for (size_t i = 0; i < fields.size(); ++i) {
      RpxColorRecord own{};
      own.kind = RPXK_FIELD;
      own.back = static_cast<DWORD>(Engine(inst, RPXM_GETBACKCOLOR, fields[i]));
      own.frame = static_cast<DWORD>(Engine(inst, RPXM_GETFRAMECOLOR, fields[i]));
      own.text = static_cast<DWORD>(Engine(inst, RPXM_GETTEXTCOLOR, fields[i]));
      if (i == 0) {
        record = own;
      } else if (std::memcmp(&own, &record, sizeof own) != 0 && !differ) {
        // On the first disagreement the collected colours are dropped for a zeroed record, so the
        // dialog does not show one field's colours as if they were common. The flag stops later
        // fields from resetting it again.
        record = RpxColorRecord{};
        record.kind = RPXK_FIELD;
        differ = true;
      }
    }
    // The last word of the record says that the selected fields differ.
    if (differ) std::memcpy(record.carried + 6, "\x01\x00", 2);
  }
  RpxColorRecord edited = record;
  LRESULT ok = Engine(inst, RPXM_COLORSDLG, HandleToWord(inst->designWindow), &edited);
  // A changed record is applied. When the fields differ, confirming counts too, even with an
  // unchanged record: the user has then accepted the neutral colours shown, and all fields are to
  // get them.
  bool apply = std::memcmp(&edited, &record, sizeof record) != 0 || (ok && differ);
  if (apply) {
    if (line) {
      Engine(inst, RPXM_SETBACKCOLOR, line, static_cast<LPARAM>(edited.back));
      Engine(inst, RPXM_SETFRAMECOLOR, line, static_cast<LPARAM>(edited.frame));
      Engine(inst, RPXM_SETLINEFLAG8, line, edited.alternate);
    } else {
      for (WORD id : fields) {
        Engine(inst, RPXM_SETBACKCOLOR, id, static_cast<LPARAM>(edited.back));
        Engine(inst, RPXM_SETFRAMECOLOR, id, static_cast<LPARAM>(edited.frame));
        Engine(inst, RPXM_SETTEXTCOLOR, id, static_cast<LPARAM>(edited.text));
      }
    }
    Engine(inst, RPXM_SETMODIFIED, 1);
    Repaint(inst->canvas);
  }
  RefreshRibbon(inst);
  return apply ? 1 : 0;
}

// ---- Formatted pages ----

WORD RdxCommandSavePages(DesignerInstance* inst, WORD command, LPARAM) {
  if (!inst->outputDevice[0]) return 0;
  SavePagesOrder save{};
  CopyPagesOrder copy{};
  if (command == RDXC_SAVEPAGES) {
    RpxSavePagesRecord range{};
    // Offers the report's own name as a start. The copy is cut to the size of the field and always
    // ends in a zero byte.
    lstrcpyn(range.fileName, inst->reportName, sizeof range.fileName);
    if (!Engine(inst, RPXM_SAVEPAGESDLG, HandleToWord(inst->designWindow), &range)) return 0;
    save = {HandleToWord(inst->designWindow), range.pageMode, range.first, range.last, 0, range.format, {}, 0};
    std::memcpy(save.fileName, range.fileName, sizeof save.fileName);
  } else {
    RpxCopyPagesRecord range{};
    if (!Engine(inst, RPXM_COPYPAGESDLG, HandleToWord(inst->designWindow), &range)) return 0;
    copy = {HandleToWord(inst->designWindow), range.pageMode, range.first, range.last, 0, 0};
  }
  bool started = false;
  // Pages can be saved or copied only from a formatting run. In preview one is already going and
  // is left alone; in design mode one is started for this command and ended again below, whether
  // or not the engine succeeded.
  if (!inst->previewMode) {
    if (!RdxStartRun(inst)) return 0;
    started = true;
  }
  LRESULT r = command == RDXC_SAVEPAGES ? Engine(inst, RPXM_SAVEPAGES, 0, &save) : Engine(inst, RPXM_COPYPAGES, 0, &copy);
  if (started) RdxEndRun(inst);
  return r ? 1 : 0;
}
