// The value pair dialog (see the header).
#include "query/verb_values_dialog.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/appkrn/appkrn_services.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

// Runs a modal dialog that collects two texts and hands them back packed in one global memory
// block. QryAskVerbValues sends both label ids through the dialog's init parameter. On OK the
// dialog procedure reads both fields, packs them and ends the dialog with the block's 16-bit
// handle, which QryAskVerbValues widens again; cancelling ends it with 0, which becomes a null
// handle.
std::string Field(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// Sets a control's text from a string of the module, only when that string exists.
void SetFromString(HWND target, UINT id) {
  char text[41];
  if (QryLoadString(id, text, sizeof text)[0]) SetWindowText(target, text);
}

// Each copy takes its own NUL along, which is what the two extra bytes are for: "ab" and "c" fill
// five bytes, with the second text at offset 3.
HGLOBAL Pair(const std::string& first, const std::string& second) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, first.size() + second.size() + 2);
  char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, first.c_str(), first.size() + 1);
  std::memcpy(p + first.size() + 1, second.c_str(), second.size() + 1);
  GlobalUnlock(block);
  return block;
}

}  // namespace

extern "C" {

HGLOBAL QryAskVerbValues(HWND window, UINT firstLabel, UINT secondLabel) {
  HWND owner = window ? window : GetFocus();
  intptr_t result = DialogBoxParam(QryResources(), "OLECMD", owner, DLGVERBVALUES, MAKELPARAM(firstLabel, secondLabel));
  // The failure value is tested before the result is narrowed to a WORD, where -1 would turn into
  // the handle 0xFFFF.
  if (result == -1) {
    QryMessage(owner, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
    return QRY_VERBVALUES_FAILED;
  }
  return WordToHandle<HGLOBAL>(static_cast<WORD>(result));
}

BOOL CALLBACK DLGVERBVALUES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetFromString(GetDlgItem(dialog, IDC_PAIR_FIRSTLABEL), LOWORD(lParam));
      SetFromString(GetDlgItem(dialog, IDC_PAIR_SECONDLABEL), HIWORD(lParam));
      SetFromString(dialog, HIWORD(lParam) + 1);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(lParam) != BN_CLICKED) return FALSE;
      if (wParam == IDOK) {
        std::string first = Field(dialog, IDC_PAIR_FIRST), second = Field(dialog, IDC_PAIR_SECOND);
        // Returning without EndDialog keeps the dialog open, so a finished pair has no empty half.
        if (first.empty() || second.empty()) {
          QryMessage(dialog, IDS_QRY_TWOVALUES, IDS_QRY_ERRORCAPTION, MB_ICONSTOP, nullptr);
          return TRUE;
        }
        EndDialog(dialog, HandleToWord(Pair(first, second)));
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // extern "C"
