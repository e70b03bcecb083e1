// Help and refusal of the dialogs that keep their data record (see the header).
#include "common/dialog_record.h"

// The hosts' help procedures take the context as a double word.
typedef void(CALLBACK* DialogHelpProc)(WORD command, WORD zero, DWORD context);

BOOL DialogHelp(LPARAM helpProc, WORD context) {
  if (auto proc = reinterpret_cast<DialogHelpProc>(helpProc)) proc(1, 0, context);
  return TRUE;
}

std::optional<BOOL> DialogFrameMessage(HWND dialog, UINT message, LPARAM lParam, const char* property,
                                       WORD helpContext) {
  switch (message) {
    case kDialogHelpMessage:
      return DialogHelp(lParam, helpContext);
    case WM_DESTROY:
      RemoveProp(dialog, property);
      return FALSE;
  }
  return std::nullopt;
}

void RefuseField(HWND dialog, int id) {
  MessageBeep(0);
  SetFocus(GetDlgItem(dialog, id));
}
