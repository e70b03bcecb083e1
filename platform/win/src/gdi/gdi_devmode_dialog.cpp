// The printer drivers' set-up dialog (ExtDeviceMode with DM_PROMPT): paper size and
// source, copies and orientation, offered from what DeviceCapabilities answers for the
// printer. OK hands the choices back as a DEVMODE naming the fields the user could
// change; the printer code merges them, so the values are checked in one place.
#include <string>
#include <vector>

#include "platform/win/src/dialogs/commdlg_internal.h"
#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/win_devmode_dialog.h"
#include "platform/win/win_gdi.h"
#include "resources/win/win_ids.h"
#include "platform/win/src/kernel/resource_internal.h"

namespace win::gdi {

namespace {

using commdlg::kButton;
using commdlg::kCombo;
using commdlg::kEdit;
using commdlg::kStatic;

// Key under which the window keeps its DialogState pointer: set at WM_INITDIALOG, looked up for
// later messages and removed at WM_DESTROY.
constexpr char kStateProp[] = "OrvekDevModeDialog";

// Lives on RunDevModeDialog's stack, which works because the dialog is modal and that function
// does not return before it closes. papers[i] and bins[i] hold the driver's number for combo entry
// i, so lists and vectors must keep the same order.
struct DialogState {
  std::string device, port;
  const DEVMODE* start = nullptr;
  DEVMODE* chosen = nullptr;
  std::vector<WORD> papers, bins;
  int maxCopies = 1;
};

// The combos go without CBS_SORT: a sorted list would break the match between an entry's index and
// the vectors in DialogState. The caller frees the returned handle.
HGLOBAL DevModeTemplate(const std::string& caption) {
  commdlg::Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 40, 30, 246, 106, caption.c_str());
  t.Item(6, 8, 52, 9, -1, SS_LEFT, kStatic, win::detail::OwnText(IDS_DEVMODE_SIZE));
  t.Item(60, 6, 120, 80, DMDLG_PAPER, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(6, 26, 52, 9, -1, SS_LEFT, kStatic, win::detail::OwnText(IDS_DEVMODE_SOURCE));
  t.Item(60, 24, 120, 60, DMDLG_SOURCE, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(6, 44, 52, 9, -1, SS_LEFT, kStatic, win::detail::OwnText(IDS_PRINT_COPIES));
  t.Item(60, 42, 24, 12, DMDLG_COPIES, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kEdit, "");
  t.Item(6, 60, 100, 40, -1, BS_GROUPBOX, kButton, win::detail::OwnText(IDS_SETUP_ORIENTATION));
  t.Item(12, 72, 80, 12, DMDLG_PORTRAIT, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kButton, win::detail::OwnText(IDS_SETUP_PORTRAIT));
  // No WS_GROUP here, so the two radio buttons form one group, which the OK button's WS_GROUP
  // ends; checking one clears the other.
  t.Item(12, 86, 80, 12, DMDLG_LANDSCAPE, BS_AUTORADIOBUTTON, kButton, win::detail::OwnText(IDS_SETUP_LANDSCAPE));
  t.Item(190, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, win::detail::OwnText(IDS_DLG_OK));
  t.Item(190, 23, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, win::detail::OwnText(IDS_DLG_CANCEL));
  return t.Handle();
}

// A list of WORD values and the names beside them (`nameSize` bytes each).
void FillList(HWND dlg, int id, const DialogState& s, WORD idsCap, WORD namesCap, size_t nameSize,
              std::vector<WORD>* values, int current) {
  // Without an output buffer the call only gives the count. An error (-1) or more than 256 entries
  // is taken as an empty list, which also bounds the buffers below.
  DWORD n = DeviceCapabilities(s.device.c_str(), s.port.c_str(), idsCap, nullptr, s.start);
  if (n == static_cast<DWORD>(-1) || n > 256) n = 0;
  // The values start at 0, which Accept does not take as a choice, so an entry the driver leaves
  // unfilled changes nothing.
  values->assign(n, 0);
  std::vector<char> names(n * nameSize + 1, 0);
  if (n) {
    DeviceCapabilities(s.device.c_str(), s.port.c_str(), idsCap, reinterpret_cast<LPSTR>(values->data()), s.start);
    DeviceCapabilities(s.device.c_str(), s.port.c_str(), namesCap, names.data(), s.start);
  }
  int selected = -1;
  for (DWORD i = 0; i < n; ++i) {
    // Names sit in fixed fields: with nameSize 64, entry 2 starts at byte 128. A name that fills
    // its field has no terminating null, hence strnlen.
    std::string name(names.data() + i * nameSize, strnlen(names.data() + i * nameSize, nameSize));
    SendDlgItemMessage(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if ((*values)[i] == current) selected = static_cast<int>(i);
  }
  // Without a match selected is -1, which clears the selection; pick in Accept then gives -1 and
  // the field stays out of dmFields.
  SendDlgItemMessage(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void Init(HWND dlg, DialogState* s) {
  const DEVMODE* dm = s->start;
  FillList(dlg, DMDLG_PAPER, *s, DC_PAPERS, DC_PAPERNAMES, 64, &s->papers, dm->dmPaperSize);
  FillList(dlg, DMDLG_SOURCE, *s, DC_BINS, DC_BINNAMES, 24, &s->bins, dm->dmDefaultSource);
  DWORD copies = DeviceCapabilities(s->device.c_str(), s->port.c_str(), DC_COPIES, nullptr, dm);
  // An error or 0 counts as one copy. At 1 the edit field is disabled, and Accept neither reads it
  // nor sets DM_COPIES.
  s->maxCopies = copies == static_cast<DWORD>(-1) || copies < 1 ? 1 : static_cast<int>(copies);
  SetDlgItemInt(dlg, DMDLG_COPIES, dm->dmCopies >= 1 ? static_cast<UINT>(dm->dmCopies) : 1, FALSE);
  if (s->maxCopies <= 1) EnableWindow(GetDlgItem(dlg, DMDLG_COPIES), FALSE);
  bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  CheckRadioButton(dlg, DMDLG_PORTRAIT, DMDLG_LANDSCAPE, landscape ? DMDLG_LANDSCAPE : DMDLG_PORTRAIT);
  // DC_ORIENTATION answers 0 when the printer has no landscape. The button stays enabled if
  // landscape is already set, so the checked button is not a disabled one.
  if (DeviceCapabilities(s->device.c_str(), s->port.c_str(), DC_ORIENTATION, nullptr, dm) == 0 && !landscape)
    EnableWindow(GetDlgItem(dlg, DMDLG_LANDSCAPE), FALSE);
}

// The choices into s->chosen; false (with the reason shown) when a value is refused.
bool Accept(HWND dlg, DialogState* s) {
  DEVMODE* out = s->chosen;
  *out = *s->start;
  // Starts the mask afresh, dropping the bits copied from start. The structure is filled before
  // the copies are checked, so its contents count only after a true return.
  out->dmFields = DM_ORIENTATION;
  out->dmOrientation = IsDlgButtonChecked(dlg, DMDLG_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  auto pick = [&](int id, const std::vector<WORD>& values) {
    LRESULT i = SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0);
    return i >= 0 && static_cast<size_t>(i) < values.size() ? static_cast<int>(values[static_cast<size_t>(i)]) : -1;
  };
  // A paper or source the lists do not show (a user size, a bin of another driver)
  // stays as it came unless the user picks another.
  if (int paper = pick(DMDLG_PAPER, s->papers); paper > 0) {
    out->dmPaperSize = static_cast<SHORT>(paper);
    out->dmFields |= DM_PAPERSIZE;
  }
  if (int bin = pick(DMDLG_SOURCE, s->bins); bin > 0) {
    out->dmDefaultSource = static_cast<SHORT>(bin);
    out->dmFields |= DM_DEFAULTSOURCE;
  }
  if (s->maxCopies > 1) {
    BOOL ok = FALSE;
    // Read as unsigned: empty text, text that is no number or a minus sign leaves ok FALSE.
    UINT copies = GetDlgItemInt(dlg, DMDLG_COPIES, &ok, FALSE);
    if (!ok || copies < 1 || copies > static_cast<UINT>(s->maxCopies)) {
      std::string text = win::detail::OwnTextf(IDS_DEVMODE_BADCOPIES, unsigned(s->maxCopies));
      char caption[128] = {};
      GetWindowText(dlg, caption, sizeof caption);
      MessageBox(dlg, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(dlg, DMDLG_COPIES));
      SendDlgItemMessage(dlg, DMDLG_COPIES, EM_SETSEL, 0, MAKELPARAM(0, -1));
      // The dialog stays open, since the dialog procedure calls EndDialog for OK only after true.
      return false;
    }
    out->dmCopies = static_cast<SHORT>(copies);
    out->dmFields |= DM_COPIES;
  }
  return true;
}

BOOL CALLBACK DevModeDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* s = reinterpret_cast<DialogState*>(lParam);
    SetProp(dlg, kStateProp, reinterpret_cast<HANDLE>(s));
    Init(dlg, s);
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has set the property; they get the default handling.
  auto* s = reinterpret_cast<DialogState*>(GetProp(dlg, kStateProp));
  if (!s) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (Accept(dlg, s)) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: RemoveProp(dlg, kStateProp); return FALSE;
  }
  return FALSE;
}

}  // namespace

int RunDevModeDialog(HWND owner, const std::string& device, const std::string& port, const DEVMODE& start,
                     DEVMODE* chosen) {
  DialogState s;
  s.device = device;
  s.port = port;
  s.start = &start;
  s.chosen = chosen;
  HGLOBAL tmpl = DevModeTemplate(win::detail::OwnTextf(IDS_PRINT_ON, device.c_str(), port.c_str()));
  // Returns only once the dialog has ended, so the template can be freed right after and s
  // outlives its use.
  int answer = DialogBoxIndirectParam(nullptr, tmpl, owner, DevModeDialogProc, reinterpret_cast<LPARAM>(&s));
  GlobalFree(tmpl);
  // Any answer but the two buttons, such as a dialog that could not be created, becomes -1.
  return answer == IDOK ? IDOK : answer == IDCANCEL ? IDCANCEL : -1;
}

}  // namespace win::gdi
