// The shared frame of the engine's dialogs (see the header).
#include "report/engine/dialogs/rpx_dialogs.h"

#include "platform/toolslib/toolslib.h"
#include "report/engine/rpx_resource.h"

// Holds one unit flag per dialog family, zero (inches) until a launcher sets it, and the wrappers
// through which the dialogs read and write measures, fill the border list and show messages. The
// reference returned here lets launchers assign the flag that both measure functions consult.
int& RpxDialogUnit(RpxUnitFamily family) {
  static int units[kRpxUnitFamilies] = {};
  return units[family];
}

void RpxSetMeasure(HWND dialog, int id, LONG value, int axis, RpxUnitFamily family) {
  ToolsSetDlgMeasure(dialog, id, value, axis, RpxDialogUnit(family), 3);
}

// The value is written even when the field is invalid, so callers must go by the answer and not by
// the value.
bool RpxGetMeasure(HWND dialog, int id, LONG* value, RpxUnitFamily family) {
  WORD valid = 0;
  *value = ToolsGetDlgMeasure(dialog, id, &valid, 0, RpxDialogUnit(family), 3);
  if (valid) return true;
  RpxRefuseField(dialog, id);
  return false;
}

void RpxRefuseField(HWND dialog, int id) { RefuseField(dialog, id); }

void RpxFillBorderList(HWND list) {
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // The order makes the list index equal the border style that RpxBorderOfList reads back.
  for (UINT id : {IDS_RPX_BORDERNONE, IDS_RPX_BORDERSINGLE, IDS_RPX_BORDERTHICK}) {
    char text[41] = {};
    LoadString(RpxEngineModule(), id, text, sizeof text);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

WORD RpxBorderOfList(HWND list) {
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  return at == 1 || at == 2 ? static_cast<WORD>(at) : 0;
}

BOOL RpxDialogHelp(LPARAM helpProc, WORD context) { return DialogHelp(helpProc, context); }

int RpxDialogMessageBox(HWND dialog, UINT textId, UINT style) {
  char text[161] = {}, caption[41] = {};
  LoadString(RpxEngineModule(), textId, text, sizeof text);
  LoadString(RpxEngineModule(), IDS_RPX_REPORT, caption, sizeof caption);
  return MessageBox(dialog, text, caption, style | MB_TASKMODAL);
}
