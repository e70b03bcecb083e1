// The shared frame of the engine's dialogs (see the header) and the launch messages.
#include "report/engine/rpx_dialog_frame.h"

#include "platform/toolslib/toolslib.h"
#include "report/engine/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

// Gathers the helpers the engine's dialogs share and turns launch messages into launcher calls.
// RpxDialogMessage takes the owner window from wParam and, depending on the message, reads lParam
// as an id, a record pointer or a block handle. RpxSetMeasure and RpxGetMeasure convert field text
// by the unit flag of a family, held in one static array. RpxDialogUnit returns a reference into
// it, so a launcher must set the flag before its dialog fills or reads a field, and dialogs of one
// family share it.
int& RpxDialogUnit(RpxUnitFamily family) {
  static int units[kRpxUnitFamilies] = {};
  return units[family];
}

void RpxSetMeasure(HWND dialog, int id, LONG value, int axis, RpxUnitFamily family) {
  ToolsSetDlgMeasure(dialog, id, value, axis, RpxDialogUnit(family), 3);
}

bool RpxGetMeasure(HWND dialog, int id, LONG* value, RpxUnitFamily family) {
  // *value is written before valid is tested, so callers must look at the result before using the
  // number.
  WORD valid = 0;
  *value = ToolsGetDlgMeasure(dialog, id, &valid, 0, RpxDialogUnit(family), 3);
  if (valid) return true;
  RpxRefuseField(dialog, id);
  return false;
}

void RpxRefuseField(HWND dialog, int id) { RefuseField(dialog, id); }

void RpxFillBorderList(HWND list) {
  // Emptied first, because leftover entries would shift the indexes that RpxBorderOfList returns
  // as styles. For the same reason the list box must not sort its entries.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (UINT id : {IDS_RPX_BORDERNONE, IDS_RPX_BORDERSINGLE, IDS_RPX_BORDERTHICK}) {
    char text[41] = {};
    LoadString(RpxEngineModule(), id, text, sizeof text);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

WORD RpxBorderOfList(HWND list) {
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  // With no selection LB_GETCURSEL answers -1, which becomes 0, the same as the first entry.
  return at == 1 || at == 2 ? static_cast<WORD>(at) : 0;
}

BOOL RpxDialogHelp(LPARAM helpProc, WORD context) { return DialogHelp(helpProc, context); }

int RpxDialogMessageBox(HWND dialog, UINT textId, UINT style) {
  char text[161] = {}, caption[41] = {};
  LoadString(RpxEngineModule(), textId, text, sizeof text);
  LoadString(RpxEngineModule(), IDS_RPX_REPORT, caption, sizeof caption);
  return MessageBox(dialog, text, caption, style | MB_TASKMODAL);
}

LRESULT RpxDialogMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  HWND owner = reinterpret_cast<HWND>(wParam);
  switch (message) {
    case RPXM_BOXDLG:
      return RpxBoxDialog(inst, owner, LOWORD(lParam));
    case RPXM_PICTUREDLG:
      return RpxPictureDialog(inst, owner, LOWORD(lParam));
    case RPXM_PRINTDLG:
      return RpxPrintDialog(inst, owner, reinterpret_cast<RpxPrintRecord*>(lParam));
    case RPXM_COPYPAGESDLG:
      return RpxCopyPagesDialog(inst, owner, reinterpret_cast<RpxCopyPagesRecord*>(lParam));
    case RPXM_BORDERDLG:
    case RPXM_BORDER2DLG:
      // Both messages carry the same record type; only the last argument tells them apart.
      return RpxBorderDialog(inst, owner, reinterpret_cast<RpxBorderRecord*>(lParam), message == RPXM_BORDER2DLG);
    case RPXM_COLORSDLG:
      return RpxColorsDialog(inst, owner, reinterpret_cast<RpxColorRecord*>(lParam));
    case RPXM_PAGESETUPDLG:
      return RpxPageSetupDialog(inst, owner);
    case RPXM_LINEDLG:
      return RpxLineDialog(inst, owner, LOWORD(lParam));
    case RPXM_INPUTSDLG:
      return RpxInputsDialog(inst, owner);
    case RPXM_VARIABLESDLG:
      return RpxVariablesDialog(inst, owner);
    case RPXM_SAVEPAGESDLG:
      return RpxSavePagesDialog(inst, owner, reinterpret_cast<RpxSavePagesRecord*>(lParam));
    case RPXM_GROUPSDLG:
      return RpxGroupsDialog(inst, owner);
    case RPXM_TOTALSDLG:
      return RpxTotalsDialog(inst, owner);
    case RPXM_TOTALDLG:
      return RpxTotalDialog(inst, owner, LOWORD(lParam));
    case RPXM_TABSDLG:
      return RpxTabsDialog(inst, owner, WordToHandle<HGLOBAL>(LOWORD(lParam)));
  }
  *handled = false;
  // A launcher may also answer 0, so the caller must go by *handled to recognise a foreign
  // message.
  return 0;
}
