// The block format dialog "Block formatieren": print condition, minimum height, how the
// block and its group are kept together, and the page header's with-report-header
// switch. One dialog procedure serves five templates chosen by the block's level and
// kind; the record tells which of the optional controls the template has.
//
// Values are read from the engine when the dialog opens and at Reset; OK writes each
// value only when it differs from what was shown, and the answer is 1 only when
// something was written.
#include <cstring>

#include "common/dialog_record.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/dialogs/rdx_dialogs.h"
#include "report/designer/rdx_dialogs_resource.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

constexpr char kProperty[] = "DlgEditBlock";
constexpr int kReset = 4, kRepeatBox = 301, kWithReportHeaderBox = 302, kFormulaList = 303, kGroupList = 304,
              kBlockList = 305, kMinHeight = 306, kFormulaButton = 308;
constexpr WORD kHelpContext = 300;

// The kHas bits say which optional controls the chosen template has; the two Checked bits carry
// the engine's switch states from before the dialog opened. Confirm compares the boxes with them,
// so they must stay unchanged while the dialog runs.
constexpr BYTE kHasGroupList = 0x01, kHasBlockList = 0x02, kHasWithReportHeader = 0x04, kHasRepeat = 0x08,
               kRepeatChecked = 0x10, kWithReportHeaderChecked = 0x20;

// Holds the values as shown, not the user's edits: those stay in the controls until Confirm reads
// them and compares.
struct BlockDialogData {
  HWND designWindow;
  HWND engineWindow;
  HWND blockList;
  HWND groupList;
  WORD blockId;
  DesignerInstance* di;
  WORD blockKeepMode;  // as shown
  WORD groupKeepMode;
  LONG minHeight;
  RpxBlockInfo info;
  RpxExprComboRecord formula;
  BYTE flags;
};

// The keep-mode lists: "** Kein **", "In Spalte" (mode 2), "Auf Seite" (mode 1); mode 0
// shows as no selection.
void FillKeepList(HWND list) {
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  // The order fixes the indexes 0, 1 and 2 that ShowKeepMode and KeepModeOf rely on. A combo box
  // style that sorts would put "Auf Seite" before "In Spalte" and swap modes 1 and 2.
  for (UINT id : {IDS_RDX_NONE, IDS_RDX_KEEPCOLUMN, IDS_RDX_KEEPPAGE}) {
    // Zeroed for each entry, so a string that fails to load still adds an empty line and the later
    // indexes do not shift.
    char text[41] = {};
    LoadString(RdxLibrary().module, id, text, sizeof text);
    SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

void ShowKeepMode(HWND list, WORD mode) {
  if (!list) return;
  // Index and mode run crosswise: mode 2 selects index 1, mode 1 selects index 2, and anything
  // else clears the selection with -1.
  int index = mode == 2 ? 1 : mode == 1 ? 2 : -1;
  SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The inverse of ShowKeepMode. Index 0 and CB_ERR, the answer when nothing is selected, both fall
// through to mode 0.
WORD KeepModeOf(HWND list) {
  switch (SendMessage(list, CB_GETCURSEL, 0, 0)) {
    case 1:
      return 2;
    case 2:
      return 1;
  }
  return 0;
}

// Puts the controls back to the values held in the record; of the keep modes only the group's is
// asked from the engine again. It also does the first fill, so the lists and the formula record
// must be ready before it is called.
void Reset(HWND dialog, BlockDialogData* d) {
  d->blockKeepMode = d->info.breakMode;
  ShowKeepMode(d->blockList, d->blockKeepMode);
  // A group's mode is addressed by its level id, a block's by its block id; Confirm writes them
  // back the same way.
  d->groupKeepMode = static_cast<WORD>(SendMessage(d->engineWindow, RPXM_GETBREAKMODE, d->info.levelId, 0));
  ShowKeepMode(d->groupList, d->groupKeepMode);
  if (d->flags & kHasWithReportHeader)
    CheckDlgButton(dialog, kWithReportHeaderBox, (d->flags & kWithReportHeaderChecked) ? 1 : 0);
  if (d->flags & kHasRepeat) CheckDlgButton(dialog, kRepeatBox, (d->flags & kRepeatChecked) ? 1 : 0);
  // The unit choice must match the one Confirm uses for reading, or an untouched height would come
  // back as a different number and be written.
  ToolsSetDlgMeasure(dialog, kMinHeight, d->minHeight, 1, d->di->units ? 1 : 0, 3);
  SendMessage(d->engineWindow, RPXM_EXPRCOMBO, 1, reinterpret_cast<LPARAM>(&d->formula));
}

void Confirm(HWND dialog, BlockDialogData* d) {
  WORD valid = 0;
  // The height is checked before anything is sent, so a refused entry leaves the engine untouched
  // and the dialog open. The accepted range is 0 to 32767.
  LONG height = ToolsGetDlgMeasure(dialog, kMinHeight, &valid, 0, d->di->units ? 1 : 0, 3);
  // The engine takes no negative height; it is refused here like an unreadable one.
  if (!valid || height < 0 || height > 0x7FFF) {
    RefuseField(dialog, kMinHeight);
    return;
  }
  bool sent = false;
  // Marks a change as soon as a message goes out; the engine's reply is not looked at.
  auto send = [&](UINT message, WPARAM w, LPARAM l) {
    SendMessage(d->engineWindow, message, w, l);
    sent = true;
  };
  if (d->blockList) {
    WORD mode = KeepModeOf(d->blockList);
    if (mode != d->blockKeepMode) send(RPXM_SETBREAKMODE, d->blockId, mode);
  }
  if (d->flags & kHasWithReportHeader) {
    bool checked = IsDlgButtonChecked(dialog, kWithReportHeaderBox) == 1;
    // This message carries no block id, unlike the others here.
    if (checked != ((d->flags & kWithReportHeaderChecked) != 0)) send(RPXM_SETOPTION1, checked ? 1 : 0, 0);
  }
  if (d->flags & kHasRepeat) {
    bool checked = IsDlgButtonChecked(dialog, kRepeatBox) == 1;
    // Reset sets the hidden box from the same flag, so the two agree and normally nothing is sent.
    if (checked != ((d->flags & kRepeatChecked) != 0)) send(RPXM_SETEXPANDED, d->blockId, checked ? 1 : 0);
  }
  if (d->groupList) {
    WORD mode = KeepModeOf(d->groupList);
    if (mode != d->groupKeepMode) send(RPXM_SETBREAKMODE, d->info.levelId, mode);
  }
  if (height != d->minHeight) send(RPXM_SETMINHEIGHT, d->blockId, height);
  // The formula is handled by the engine itself through the record; a nonzero answer counts as a
  // change like any sent message.
  if (SendMessage(d->engineWindow, RPXM_EXPRCOMBO, 5, reinterpret_cast<LPARAM>(&d->formula))) sent = true;
  EndDialog(dialog, sent ? 1 : 0);
}

}  // namespace

extern "C" BOOL CALLBACK RDXEDITBLOCKDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kProperty, kHelpContext)) return *answer;
  switch (message) {
    case WM_INITDIALOG: {
      auto* d = reinterpret_cast<BlockDialogData*>(lParam);
      if (!d) return FALSE;
      // Stores the control's handle while filling the list. Templates without the list skip this,
      // and ShowKeepMode and Confirm then go by the null handle.
      if (d->flags & kHasBlockList) FillKeepList(d->blockList = GetDlgItem(dialog, kBlockList));
      if (d->flags & kHasGroupList) FillKeepList(d->groupList = GetDlgItem(dialog, kGroupList));
      SetProp(dialog, kProperty, d);
      char title[120] = {};
      int length = LoadString(RdxLibrary().module, IDS_RDX_BLOCKTITLE, title, sizeof title);
      char caption[74] = {};
      SendMessage(d->engineWindow, RPXM_GETBLOCKCAPTION, d->blockId, reinterpret_cast<LPARAM>(caption));
      // The caption goes right behind the loaded text, and the limit includes the closing zero:
      // after 20 characters of text, 100 bytes remain, so 99 characters of caption fit.
      lstrcpyn(title + length, caption, static_cast<int>(sizeof title) - length);
      SetWindowText(dialog, title);
      // Read once here; Reset shows this value again and Confirm compares with it.
      d->minHeight = static_cast<LONG>(SendMessage(d->engineWindow, RPXM_GETMINHEIGHT, d->blockId, 0));
      d->formula.module = RdxLibrary().module;
      d->formula.textId = IDS_RDX_NONE;
      d->formula.owner = dialog;
      d->formula.control = GetDlgItem(dialog, kFormulaList);
      d->formula.object = d->blockId;
      d->formula.flags = RPXEC_NONEENTRY | RPXEC_INPUTS4;
      // The formula record has to be complete by now, because Reset hands it to the engine to set
      // up the combo box.
      d->formula.current = static_cast<WORD>(SendMessage(d->engineWindow, RPXM_GETCONDITION, d->blockId, 0));
      // The repeat switch is shown to nobody; it keeps its value.
      if (HWND repeat = GetDlgItem(dialog, kRepeatBox)) {
        ShowWindow(repeat, SW_HIDE);
        EnableWindow(repeat, FALSE);
      }
      Reset(dialog, d);
      ToolsPlaceDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* d = DialogRecord<BlockDialogData>(dialog, kProperty);
      if (!d) return FALSE;
      WORD code = HIWORD(lParam);
      switch (LOWORD(wParam)) {
        case IDOK:
          Confirm(dialog, d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kReset:
          Reset(dialog, d);
          return TRUE;
        case kFormulaList:
          if (code == CBN_SELCHANGE) SendMessage(d->engineWindow, RPXM_EXPRCOMBO, 2, reinterpret_cast<LPARAM>(&d->formula));
          return TRUE;
        case kFormulaButton:
          if (code == BN_CLICKED) SendMessage(d->engineWindow, RPXM_EXPRCOMBO, 4, reinterpret_cast<LPARAM>(&d->formula));
          return TRUE;
        case kGroupList:
        case kBlockList:
          // Choosing "** Kein **" clears the selection, so no mode looks the same as when
          // ShowKeepMode shows mode 0. CB_SETCURSEL raises no CBN_SELCHANGE, so this does not call
          // itself again.
          if (code == CBN_SELCHANGE && SendDlgItemMessage(dialog, LOWORD(wParam), CB_GETCURSEL, 0, 0) == 0)
            SendDlgItemMessage(dialog, LOWORD(wParam), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

LRESULT RdxFormatBlockDialog(DesignerInstance* di, WORD blockId) {
  RpxBlockInfo info{};
  if (!SendMessage(di->engineWindow, RPXM_GETBLOCKINFO, blockId, reinterpret_cast<LPARAM>(&info))) return 0;
  const char* name;
  BYTE flags = 0;
  WORD level = info.levelNumber;
  // Level and kind pick the template, and the flags must match its controls. A group header gets
  // both keep lists and the repeat switch; a group's other blocks get the two lists only.
  if (level >= RPXLEVEL_FIRSTGROUP && level <= RPXLEVEL_LASTGROUP) {
    flags = kHasGroupList | kHasBlockList;
    if (info.blockKind == RPXBLOCK_HEADER) {
      name = "RDXDLGBD";
      flags |= kHasRepeat;
      if (SendMessage(di->engineWindow, RPXM_GETEXPANDED, blockId, 0)) flags |= kRepeatChecked;
    } else {
      name = "RDXDLGBG";
    }
  } else if (level == RPXLEVEL_PAGE && info.blockKind == RPXBLOCK_HEADER) {
    name = "RDXDLGBH";
    flags = kHasWithReportHeader;
    if (SendMessage(di->engineWindow, RPXM_GETOPTION1, 0, 0)) flags |= kWithReportHeaderChecked;
  } else if (level == RPXLEVEL_PAGE || (level == RPXLEVEL_REPORT && info.blockKind == RPXBLOCK_HEADER)) {
    // The flags stay 0: this template offers just the print condition and the minimum height.
    name = "RDXDLGBP";
  } else {
    name = "RDXDLGBR";
    // What remains, such as a report-level block that is not a header, can be kept together itself
    // but has no group list.
    flags = kHasBlockList;
  }
  return RunDialogWithRecord<BlockDialogData>(
      RdxLibrary().module, name, di->designWindow, RDXEDITBLOCKDLGPROC, 0,
      [&](BlockDialogData* d) {
        d->designWindow = di->designWindow;
        d->engineWindow = di->engineWindow;
        d->blockId = blockId;
        d->di = di;
        d->info = info;
        d->flags = flags;
      },
      [](BlockDialogData* d, int result) -> LRESULT {
        // Sent after OK and Cancel alike, with the same formula record that the earlier steps
        // used.
        SendMessage(d->engineWindow, RPXM_EXPRCOMBO, 3, reinterpret_cast<LPARAM>(&d->formula));
        // Only Confirm's 1 counts as a change; any other dialog result becomes 0.
        return result == 1 ? 1 : 0;
      });
}
