// The launch messages of the engine's dialogs: each runs the dialog it names, owned by
// the window in wParam, and answers what the dialog's launcher answers.
#include "platform/win/win.h"
#include "report/engine/dialogs/rpx_dialogs.h"

// Maps a launch message to its dialog, taking the owner window from wParam and, depending on the
// message, an id, a handle or a record pointer from lParam. The dialogs run modally, so the call
// returns after the dialog has closed. Callers must look at handled to see whether the message was
// known, since 0 is also an ordinary answer of a dialog.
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
      // Both messages run the same dialog; RPXM_BORDER2DLG also shows the inner border.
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
      // The handle travels as a 16-bit word in the low half of lParam.
      return RpxTabsDialog(inst, owner, WordToHandle<HGLOBAL>(LOWORD(lParam)));
  }
  *handled = false;
  return 0;
}
