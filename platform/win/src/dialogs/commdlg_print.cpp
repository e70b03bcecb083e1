// PrintDlg: the print dialog (range, copies, collate, print to file) and the print
// set-up dialog (printer, orientation, paper size and source), and the DEVMODE, DEVNAMES
// and DC they hand back.
//
// The set-up dialog lists the papers and sources of the printer it shows
// (DeviceCapabilities DC_PAPERS/DC_PAPERNAMES, DC_BINS/DC_BINNAMES) and lists them anew
// when another printer is chosen, keeping the paper and source where that one has them.
//
// Printers are read from WIN.INI when the call starts: [devices] name=driver,port and
// [windows] device=name,driver,port for the default.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/src/dialogs/commdlg_internal.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_resource.h"

namespace win::commdlg {

namespace {

// One entry of the printer list. The three strings are what CreateDC takes as device, driver and
// output, and what Deliver packs into the DEVNAMES block.
struct Printer {
  std::string name, driver, port;
};

// Builds the list in two passes over WIN.INI: the first fetches the key names of [devices], the
// second looks up each key's value. The order of the result matters, because the set-up dialog
// uses a printer's combo box index as its index here.
std::vector<Printer> Printers() {
  // GDI enters its built-in printers in WIN.INI the first time it is asked about one.
  ExtDeviceMode(nullptr, nullptr, nullptr, "", "", nullptr, nullptr, 0);
  std::vector<Printer> out;
  std::vector<char> keys(8192);
  // A null key name asks for the names of the section's keys, each closed by a NUL, so the loop
  // steps by strlen + 1. It stops after the n characters returned or at an empty name.
  int n = GetProfileString("devices", nullptr, "", keys.data(), static_cast<int>(keys.size()));
  for (const char* k = keys.data(); k < keys.data() + n && *k; k += std::strlen(k) + 1) {
    char value[256];
    GetProfileString("devices", k, "", value, sizeof value);
    std::string v = value;
    size_t comma = v.find(',');
    // For "drv,LPT1:" the comma is at 3, which gives driver "drv" and port "LPT1:". Without a
    // comma, substr(0, npos) takes the entire value as the driver and the port stays empty.
    out.push_back({k, v.substr(0, comma), comma == std::string::npos ? "" : v.substr(comma + 1)});
  }
  return out;
}

// Splits the default entry at its first two commas. Returns false, with *p untouched, when the
// entry is empty or has no comma; a missing port is accepted and left empty.
bool DefaultPrinter(Printer* p) {
  char value[256];
  GetProfileString("windows", "device", "", value, sizeof value);
  std::string v = value;
  // For "Laser,drv,LPT1:" a is 5 and b is 9, so the driver is the 3 characters from 6 and the port
  // starts at 10. The test on a keeps a + 1 from being computed from npos.
  size_t a = v.find(','), b = a == std::string::npos ? a : v.find(',', a + 1);
  if (v.empty() || a == std::string::npos) return false;
  p->name = v.substr(0, a);
  p->driver = v.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  p->port = b == std::string::npos ? "" : v.substr(b + 1);
  return true;
}

// Everything one PrintDlg call works on. It lives on PrintDlg's stack, and the modal dialogs hold
// plain pointers to it. A printer or mode chosen in the set-up dialog stays here until Deliver
// hands it to the caller.
struct State {
  PRINTDLG* pd = nullptr;
  std::vector<Printer> printers;
  Printer printer;
  bool isDefault = true;
  // modeDriverExtra must stay directly behind mode: copies that start at &mode run on into it when
  // the driver has extra bytes. A member placed between the two would be overwritten.
  DEVMODE mode{};
  BYTE modeDriverExtra[512]{};  // ExtDeviceMode copies the driver's extra bytes behind mode
  // Says whether mode holds settings for the current printer. While it is false, mode must not be
  // read or handed to the caller.
  bool haveMode = false;
  // What the set-up dialog's paper fields list now, in their order.
  std::vector<WORD> papers, bins;
};

// Size of the DEVMODE with the driver's extra bytes, within what State holds.
size_t ModeBytes(const DEVMODE& m) {
  size_t n = static_cast<size_t>(m.dmSize) + m.dmDriverExtra;
  // The lower bound covers a DEVMODE whose dmSize is smaller than ours, the upper one a
  // dmDriverExtra above 512. With 100 extra bytes and a full dmSize the result is sizeof(DEVMODE)
  // + 100.
  return std::min(std::max(n, sizeof(DEVMODE)), sizeof(DEVMODE) + sizeof(State::modeDriverExtra));
}

// Replaces mode with the driver's current settings for s->printer, so it has to run again whenever
// the printer changes, and before any choice from a dialog or the caller is written into mode.
void LoadMode(State* s) {
  s->haveMode = ExtDeviceMode(nullptr, nullptr, &s->mode, s->printer.name.c_str(), s->printer.port.c_str(),
                              nullptr, nullptr, DM_COPY) > 0;
}

// Positions and sizes are in dialog units. The control ids are the standard ones of the common
// dialogs, which InitPrint and AcceptPrint use to find the fields, also in a template of the
// caller's.
HGLOBAL PrintTemplate() {
  Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 36, 52, 225, 130, OwnText(IDS_PRINT_CAPTION));
  t.Item(4, 6, 40, 9, 0xFFFF, SS_LEFT, kStatic, OwnText(IDS_PRINT_PRINTER));
  t.Item(44, 6, 120, 9, stc1, SS_LEFT | SS_NOPREFIX, kStatic, "");
  t.Item(4, 19, 132, 67, grp1, BS_GROUPBOX, kButton, OwnText(IDS_PRINT_RANGE));
  // WS_GROUP here opens the radio group and the next WS_GROUP, on edt1, closes it. Windows
  // unchecks the other automatic radio buttons only within a group, so rad2 and rad3 must not
  // carry the style.
  t.Item(10, 30, 76, 12, rad1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kButton, OwnText(IDS_PRINT_ALL));
  t.Item(10, 42, 76, 12, rad2, BS_AUTORADIOBUTTON, kButton, OwnText(IDS_PRINT_SELECTION));
  t.Item(10, 54, 76, 12, rad3, BS_AUTORADIOBUTTON, kButton, OwnText(IDS_PRINT_PAGES));
  t.Item(20, 68, 24, 9, stc2, SS_RIGHT, kStatic, OwnText(IDS_PRINT_FROM));
  t.Item(46, 66, 26, 12, edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kEdit, "");
  t.Item(76, 68, 16, 9, stc3, SS_RIGHT, kStatic, OwnText(IDS_PRINT_TO));
  t.Item(94, 66, 26, 12, edt2, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kEdit, "");
  t.Item(4, 92, 40, 9, stc5, SS_LEFT, kStatic, OwnText(IDS_PRINT_COPIES));
  t.Item(46, 90, 26, 12, edt3, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kEdit, "");
  t.Item(4, 108, 80, 12, chx1, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_PRINT_TOFILE));
  t.Item(90, 108, 60, 12, chx2, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_PRINT_COLLATE));
  t.Item(170, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_OK));
  t.Item(170, 23, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_CANCEL));
  t.Item(170, 45, 50, 14, psh1, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_PRINT_SETUPBUTTON));
  t.Item(170, 62, 50, 14, psh15, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_HELP));
  return t.Handle();
}

// The ids mean something else here than in PrintTemplate: rad1 and rad2 are the orientation, rad3
// and rad4 choose between the default and a specific printer. Code that handles both dialogs must
// therefore look at `setup` first.
HGLOBAL SetupTemplate() {
  Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 30, 23, 264, 110, OwnText(IDS_SETUP_CAPTION));
  t.Item(4, 6, 196, 50, grp1, BS_GROUPBOX, kButton, OwnText(IDS_SETUP_PRINTER));
  t.Item(10, 18, 120, 12, rad3, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kButton, OwnText(IDS_SETUP_DEFAULT));
  t.Item(20, 30, 170, 9, stc1, SS_LEFT | SS_NOPREFIX, kStatic, "");
  t.Item(10, 40, 60, 12, rad4, BS_AUTORADIOBUTTON, kButton, OwnText(IDS_SETUP_SPECIFIC));
  // The height of 80 includes the dropped-down list. The box has no CBS_SORT, because a selection
  // index is used directly as an index into State::printers; the paper and source boxes depend on
  // the same for their id lists.
  t.Item(74, 40, 120, 80, cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(4, 60, 80, 44, grp2, BS_GROUPBOX, kButton, OwnText(IDS_SETUP_ORIENTATION));
  t.Item(10, 72, 60, 12, rad1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kButton, OwnText(IDS_SETUP_PORTRAIT));
  t.Item(10, 86, 60, 12, rad2, BS_AUTORADIOBUTTON, kButton, OwnText(IDS_SETUP_LANDSCAPE));
  t.Item(88, 60, 112, 44, grp3, BS_GROUPBOX, kButton, OwnText(IDS_SETUP_PAPER));
  t.Item(94, 72, 30, 9, stc2, SS_LEFT, kStatic, OwnText(IDS_SETUP_SIZE));
  t.Item(126, 70, 70, 80, cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(94, 88, 30, 9, stc3, SS_LEFT, kStatic, OwnText(IDS_SETUP_SOURCE));
  t.Item(126, 86, 70, 60, cmb3, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(208, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_OK));
  t.Item(208, 23, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_CANCEL));
  t.Item(208, 45, 50, 14, psh15, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_HELP));
  return t.Handle();
}

std::string PrinterLine(const Printer& p) { return OwnTextf(IDS_PRINT_ON, p.name.c_str(), p.port.c_str()); }

// The print dialog or its set-up dialog, over the state of one PrintDlg call.
class PrintDialog : public CommonDialog {
 public:
  // One class serves both dialogs, and `setup` picks the branch in each override. The State is
  // borrowed, and when the set-up dialog is opened from the print dialog both work on the same
  // one.
  PrintDialog(State* s, bool setup) : s(s), setup(setup) {}

 protected:
  void Init(HWND dlg) override;
  BOOL Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LPOFNHOOKPROC Hook() const override {
    if (setup) return (s->pd->Flags & PD_ENABLESETUPHOOK) ? s->pd->lpfnSetupHook : nullptr;
    return (s->pd->Flags & PD_ENABLEPRINTHOOK) ? s->pd->lpfnPrintHook : nullptr;
  }
  LPARAM Record() const override { return reinterpret_cast<LPARAM>(s->pd); }

 private:
  State* s;
  bool setup;
};

// Declared early because the print dialog's Setup button, handled in PrintDialog::Handle, opens
// the set-up dialog through it.
int RunSetup(State* s, HWND owner);

void InitPrint(HWND dlg, State* s) {
  PRINTDLG* pd = s->pd;
  SetDlgItemText(dlg, stc1, PrinterLine(s->printer).c_str());
  // If the caller sets both flags, the page range wins over the selection; with neither, "all" is
  // checked.
  int range = (pd->Flags & PD_PAGENUMS) ? rad3 : (pd->Flags & PD_SELECTION) ? rad2 : rad1;
  CheckRadioButton(dlg, rad1, rad3, range);
  if (pd->Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(dlg, rad2), FALSE);
  if (pd->Flags & PD_NOPAGENUMS)
    for (int id : {rad3, edt1, edt2, stc2, stc3}) EnableWindow(GetDlgItem(dlg, id), FALSE);
  if (!(pd->Flags & PD_NOPAGENUMS)) {
    SetDlgItemInt(dlg, edt1, pd->nFromPage, FALSE);
    SetDlgItemInt(dlg, edt2, pd->nToPage, FALSE);
  }
  // A caller's count of 0 is shown as 1, since AcceptPrint refuses 0.
  SetDlgItemInt(dlg, edt3, pd->nCopies ? pd->nCopies : 1, FALSE);
  CheckDlgButton(dlg, chx1, (pd->Flags & PD_PRINTTOFILE) ? 1 : 0);
  CheckDlgButton(dlg, chx2, (pd->Flags & PD_COLLATE) ? 1 : 0);
  if (pd->Flags & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(dlg, chx1), SW_HIDE);
  else if (pd->Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(dlg, chx1), FALSE);
  if (!(pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(dlg, psh15), SW_HIDE);
}

// Checks all input before it writes anything to the caller's record. On bad input it shows a
// message and returns false, which keeps the dialog open with the record unchanged.
bool AcceptPrint(HWND dlg, State* s) {
  PRINTDLG* pd = s->pd;
  BOOL ok1 = TRUE, ok2 = TRUE, ok3 = TRUE;
  UINT copies = GetDlgItemInt(dlg, edt3, &ok3, FALSE);
  if (!ok3 || copies < 1 || copies > 9999) {
    MessageBox(dlg, OwnText(IDS_PRINT_BADCOPIES), OwnText(IDS_PRINT_CAPTION), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Start from the caller's values, so that nFromPage and nToPage keep them when "all" or
  // "selection" is chosen.
  UINT from = pd->nFromPage, to = pd->nToPage;
  bool pages = IsDlgButtonChecked(dlg, rad3);
  if (pages) {
    from = GetDlgItemInt(dlg, edt1, &ok1, FALSE);
    to = GetDlgItemInt(dlg, edt2, &ok2, FALSE);
    // An end page that cannot be read, such as an empty field, means a single page. With limits 1
    // to 10, "3" and an empty field give 3 to 3, while 5 to 4 is refused because from > to.
    if (!ok2) to = from;
    if (!ok1 || from < pd->nMinPage || from > pd->nMaxPage || to < pd->nMinPage || to > pd->nMaxPage || from > to) {
      std::string text = OwnTextf(IDS_PRINT_BADRANGE, unsigned(pd->nMinPage), unsigned(pd->nMaxPage));
      MessageBox(dlg, text.c_str(), OwnText(IDS_PRINT_CAPTION), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  // These four flags are both input and output. They are cleared first so that a choice the user
  // has taken back does not survive from the caller's input.
  pd->Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE | PD_COLLATE);
  if (pages) pd->Flags |= PD_PAGENUMS;
  else if (IsDlgButtonChecked(dlg, rad2)) pd->Flags |= PD_SELECTION;
  if (IsDlgButtonChecked(dlg, chx1)) pd->Flags |= PD_PRINTTOFILE;
  if (IsDlgButtonChecked(dlg, chx2)) pd->Flags |= PD_COLLATE;
  pd->nFromPage = from;
  pd->nToPage = to;
  pd->nCopies = copies;
  return true;
}

// Lists what a printer's driver answers for a list capability: the ids (a WORD each) and
// their names (`nameBytes` each).
void DriverList(const Printer& p, WORD idCap, WORD nameCap, size_t nameBytes, std::vector<WORD>* ids,
                std::vector<std::string>* names) {
  // Both lists are emptied first, so every early return leaves them empty and of equal length.
  // FillPaperField relies on that when it indexes names by the position of an id.
  ids->clear();
  names->clear();
  DWORD n = DeviceCapabilities(p.name.c_str(), p.port.c_str(), idCap, nullptr, nullptr);
  // The first call has no buffer and only asks for the count. An error, an empty list or more than
  // 256 entries leaves the lists empty.
  if (n == static_cast<DWORD>(-1) || n == 0 || n > 256) return;
  ids->resize(n);
  DeviceCapabilities(p.name.c_str(), p.port.c_str(), idCap, reinterpret_cast<LPSTR>(ids->data()), nullptr);
  // Names lie at fixed steps, so with 64 bytes each the third one starts at 128. A name that fills
  // its slot has no closing NUL, which is why its length is taken with strnlen below.
  std::vector<char> text(n * nameBytes + 1, 0);
  // If the driver gives a different number of names than ids, the two cannot be paired. The text
  // is then wiped, and each entry falls back to its id in digits.
  if (DeviceCapabilities(p.name.c_str(), p.port.c_str(), nameCap, text.data(), nullptr) != n) text.assign(text.size(), 0);
  for (DWORD i = 0; i < n; ++i) {
    const char* t = text.data() + i * nameBytes;
    std::string name(t, strnlen(t, nameBytes));
    names->push_back(name.empty() ? std::to_string((*ids)[i]) : name);
  }
}

// Fills a paper field from the driver's list and selects `want` (else the first entry).
void FillPaperField(HWND dlg, int id, const std::vector<WORD>& ids, const std::vector<std::string>& names, int want) {
  // A caller's template may lack the field; the id list kept in State is filled all the same.
  if (!GetDlgItem(dlg, id)) return;
  SendDlgItemMessage(dlg, id, CB_RESETCONTENT, 0, 0);
  int sel = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    SendDlgItemMessage(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].c_str()));
    // A `want` of -1 matches no id, because a WORD widens to a non-negative int; the first entry
    // then stays selected.
    if (ids[i] == want) sel = static_cast<int>(i);
  }
  SendDlgItemMessage(dlg, id, CB_SETCURSEL, ids.empty() ? -1 : sel, 0);
}

// The id the paper field shows, or -1.
int ShownPaperId(HWND dlg, int id, const std::vector<WORD>& ids) {
  if (!GetDlgItem(dlg, id)) return -1;
  int i = static_cast<int>(SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL answers a negative value when nothing is selected. `ids` must be the list the
  // field was last filled from, or the index would name another paper.
  return i >= 0 && static_cast<size_t>(i) < ids.size() ? ids[static_cast<size_t>(i)] : -1;
}

// The printer the set-up dialog's printer fields name now; a caller's template without
// them keeps the printer the call started with.
Printer ShownPrinter(HWND dlg, const State* s, bool* isDefault) {
  // Falls back to this printer when no default is set up or the combo box has no selection.
  Printer chosen = s->printer;
  *isDefault = GetDlgItem(dlg, rad3) ? IsDlgButtonChecked(dlg, rad3) != 0 : s->isDefault;
  if (*isDefault) {
    Printer def;
    if (DefaultPrinter(&def)) chosen = def;
  } else if (GetDlgItem(dlg, cmb1)) {
    int i = static_cast<int>(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
    if (i >= 0 && i < static_cast<int>(s->printers.size())) chosen = s->printers[static_cast<size_t>(i)];
  }
  return chosen;
}

// Lists the papers and sources of the printer shown, keeping the ones chosen so far.
void ShowPaperOf(HWND dlg, State* s, int paper, int bin) {
  // The result goes into a local and not into s->isDefault, because browsing printers must not
  // change the State before OK.
  bool isDefault;
  Printer p = ShownPrinter(dlg, s, &isDefault);
  std::vector<std::string> names;
  // 64 and 24 are the fixed name lengths of DC_PAPERNAMES and DC_BINNAMES. `names` can serve both
  // calls, since DriverList empties it and the combo box is filled in between.
  DriverList(p, DC_PAPERS, DC_PAPERNAMES, 64, &s->papers, &names);
  FillPaperField(dlg, cmb2, s->papers, names, paper);
  DriverList(p, DC_BINS, DC_BINNAMES, 24, &s->bins, &names);
  FillPaperField(dlg, cmb3, s->bins, names, bin);
}

void InitSetup(HWND dlg, State* s) {
  Printer def;
  bool haveDefault = DefaultPrinter(&def);
  SetDlgItemText(dlg, stc1, haveDefault ? OwnTextf(IDS_SETUP_CURRENT, PrinterLine(def).c_str()).c_str() : OwnText(IDS_SETUP_NONE));
  int sel = 0;
  // Adds the printers in list order, so that ShownPrinter can turn the selection back into an
  // entry of s->printers.
  for (size_t i = 0; i < s->printers.size(); ++i) {
    SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrinterLine(s->printers[i]).c_str()));
    if (s->printers[i].name == s->printer.name) sel = static_cast<int>(i);
  }
  SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, sel, 0);
  // Must come before ShowPaperOf, which learns from this radio button whose papers to list.
  CheckRadioButton(dlg, rad3, rad4, s->isDefault ? rad3 : rad4);
  bool landscape = s->haveMode && s->mode.dmOrientation == DMORIENT_LANDSCAPE;
  CheckRadioButton(dlg, rad1, rad2, landscape ? rad2 : rad1);
  ShowPaperOf(dlg, s, s->haveMode ? s->mode.dmPaperSize : -1, s->haveMode ? s->mode.dmDefaultSource : -1);
  if (!(s->pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(dlg, psh15), SW_HIDE);
}

// Takes the dialog's choices into the State, not into the caller's record. The order matters: the
// printer first, then its mode through LoadMode, then orientation, paper and source on top, as
// LoadMode would overwrite them.
void AcceptSetup(HWND dlg, State* s) {
  int paper = ShownPaperId(dlg, cmb2, s->papers), bin = ShownPaperId(dlg, cmb3, s->bins);
  // Writes s->isDefault directly. Without a default button in the template, ShownPrinter assigns
  // the old value back to it.
  Printer chosen = ShownPrinter(dlg, s, &s->isDefault);
  if (chosen.name != s->printer.name) {
    s->printer = chosen;
    LoadMode(s);
  }
  // Without a mode there is nowhere to keep orientation, paper or source; the choice of printer
  // still counts.
  if (!s->haveMode) return;
  s->mode.dmOrientation = IsDlgButtonChecked(dlg, rad2) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // A driver heeds only the DEVMODE fields marked in dmFields, so each value set here also sets
  // its bit.
  s->mode.dmFields |= DM_ORIENTATION;
  // Leaves out -1, which stands for no field or no selection, as well as an id of 0; the driver's
  // own paper then stays in mode.
  if (paper > 0) {
    s->mode.dmPaperSize = static_cast<SHORT>(paper);
    s->mode.dmFields |= DM_PAPERSIZE;
    // The paper's own dimensions, as the driver gives them (tenths of a millimetre).
    const Printer& p = s->printer;
    DWORD n = DeviceCapabilities(p.name.c_str(), p.port.c_str(), DC_PAPERSIZE, nullptr, nullptr);
    auto at = std::find(s->papers.begin(), s->papers.end(), static_cast<WORD>(paper));
    // DC_PAPERSIZE answers in the same order as DC_PAPERS, so the paper's position also finds its
    // size. That holds only if both counts agree; otherwise the dimensions are left as they were.
    if (n != static_cast<DWORD>(-1) && n == s->papers.size() && at != s->papers.end()) {
      std::vector<POINT> sizes(n);
      DeviceCapabilities(p.name.c_str(), p.port.c_str(), DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), nullptr);
      const POINT& size = sizes[static_cast<size_t>(at - s->papers.begin())];
      s->mode.dmPaperWidth = size.x;
      s->mode.dmPaperLength = size.y;
      s->mode.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
  }
  if (bin > 0) {
    s->mode.dmDefaultSource = static_cast<SHORT>(bin);
    s->mode.dmFields |= DM_DEFAULTSOURCE;
  }
}

void PrintDialog::Init(HWND dlg) {
  if (setup) InitSetup(dlg, s);
  else InitPrint(dlg, s);
}

BOOL PrintDialog::Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Other messages, and commands not listed below, are answered with FALSE and so left to the
  // shared dialog procedure.
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      if (setup) {
        AcceptSetup(dlg, s);
        EndDialog(dlg, IDOK);
      } else if (AcceptPrint(dlg, s)) {
        EndDialog(dlg, IDOK);
      }
      return TRUE;
    case psh1:
      // The set-up dialog is owned by the print dialog and changes the shared State only on OK, so
      // the printer line is renewed just then.
      if (!setup && RunSetup(s, dlg) == IDOK) SetDlgItemText(dlg, stc1, PrinterLine(s->printer).c_str());
      return TRUE;
    case cmb1:
      if (setup && HIWORD(lParam) == CBN_SELCHANGE) {
        // Picking a printer from the list implies "specific printer". The button must be set
        // before ShowPaperOf, which would otherwise still list the papers of the default printer.
        CheckRadioButton(dlg, rad3, rad4, rad4);
        ShowPaperOf(dlg, s, ShownPaperId(dlg, cmb2, s->papers), ShownPaperId(dlg, cmb3, s->bins));
      }
      return TRUE;
    case rad3:
    case rad4:
      // In the print dialog rad3 is the page range button, so there is nothing to list. The shown
      // ids are read as arguments, before ShowPaperOf replaces the lists they are looked up in.
      if (setup && HIWORD(lParam) == BN_CLICKED)
        ShowPaperOf(dlg, s, ShownPaperId(dlg, cmb2, s->papers), ShownPaperId(dlg, cmb3, s->bins));
      return TRUE;
  }
  return FALSE;
}

// Returns the dialog's end code, or -1 when there is no template or the dialog cannot be shown.
// The `setup` flag selects the matching set of template flags, handle and name from the caller's
// record.
int RunDialog(State* s, HWND owner, bool setup) {
  PRINTDLG* pd = s->pd;
  TemplateChoice tmpl;
  if (!ChooseTemplate(pd->Flags & (setup ? PD_ENABLESETUPTEMPLATEHANDLE : PD_ENABLEPRINTTEMPLATEHANDLE),
                      setup ? pd->hSetupTemplate : pd->hPrintTemplate,
                      pd->Flags & (setup ? PD_ENABLESETUPTEMPLATE : PD_ENABLEPRINTTEMPLATE), pd->hInstance,
                      setup ? pd->lpSetupTemplateName : pd->lpPrintTemplateName,
                      setup ? SetupTemplate : PrintTemplate, &tmpl))
    return -1;
  PrintDialog dialog(s, setup);
  return dialog.Run(pd->hInstance, owner, tmpl);
}

int RunSetup(State* s, HWND owner) { return RunDialog(s, owner, true); }

// Hands the State over to the caller's record: first DEVNAMES, then DEVMODE, then the DC. If the
// DC fails it returns false, but the two blocks are already in the record.
bool Deliver(State* s) {
  PRINTDLG* pd = s->pd;
  const Printer& p = s->printer;
  // The 3 is for the closing NULs. With "drv", "Laser" and "LPT1:" the strings take 3 + 5 + 5 + 3
  // = 16 bytes, at offsets 0, 4 and 10 behind the DEVNAMES.
  size_t size = sizeof(DEVNAMES) + p.driver.size() + p.name.size() + p.port.size() + 3;
  // A block the caller passed in is resized and reused. The handle may change in doing so, so the
  // new one is stored in the record; if resizing fails, the old block and its handle stay valid.
  HGLOBAL names = pd->hDevNames ? GlobalReAlloc(pd->hDevNames, size, GMEM_MOVEABLE) : GlobalAlloc(GMEM_MOVEABLE, size);
  if (!names) return false;
  if (auto* b = static_cast<BYTE*>(GlobalLock(names))) {
    DEVNAMES dn;
    dn.wDriverOffset = sizeof(DEVNAMES);
    dn.wDeviceOffset = static_cast<WORD>(dn.wDriverOffset + p.driver.size() + 1);
    dn.wOutputOffset = static_cast<WORD>(dn.wDeviceOffset + p.name.size() + 1);
    dn.wDefault = s->isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(b, &dn, sizeof dn);
    std::memcpy(b + dn.wDriverOffset, p.driver.c_str(), p.driver.size() + 1);
    std::memcpy(b + dn.wDeviceOffset, p.name.c_str(), p.name.size() + 1);
    std::memcpy(b + dn.wOutputOffset, p.port.c_str(), p.port.size() + 1);
    GlobalUnlock(names);
  }
  pd->hDevNames = names;
  if (s->haveMode) {
    // Only with this flag does the number of copies travel in the DEVMODE; nCopies holds it in
    // either case.
    if (pd->Flags & PD_USEDEVMODECOPIES) {
      s->mode.dmCopies = static_cast<SHORT>(pd->nCopies);
      s->mode.dmFields |= DM_COPIES;
    }
    // The driver's extra bytes go along, as dmDriverExtra says they follow.
    size_t bytes = ModeBytes(s->mode);
    HGLOBAL mode = pd->hDevMode ? GlobalReAlloc(pd->hDevMode, bytes, GMEM_MOVEABLE)
                                : GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (mode) {
      if (void* m = GlobalLock(mode)) {
        std::memcpy(m, &s->mode, bytes);
        GlobalUnlock(mode);
      }
      pd->hDevMode = mode;
    }
  }
  pd->hDC = nullptr;
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // A null DEVMODE makes the driver use its own current settings.
    const DEVMODE* init = s->haveMode ? &s->mode : nullptr;
    // With both flags set, the full device context is returned and not the information context.
    pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDC(p.driver.c_str(), p.name.c_str(), p.port.c_str(), init)
                                        : CreateIC(p.driver.c_str(), p.name.c_str(), p.port.c_str(), init);
    if (!pd->hDC) {
      LastError() = PDERR_CREATEICFAILURE;
      return false;
    }
  }
  return true;
}

}  // namespace

}  // namespace win::commdlg

using namespace win::commdlg;

BOOL PrintDlg(PRINTDLG* pd) {
  // Cleared at the start, so that a FALSE with error 0 tells the caller the user cancelled.
  LastError() = 0;
  if (!pd) return FALSE;
  if (pd->lStructSize != sizeof(PRINTDLG)) {
    LastError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // Both hooks are checked whichever dialog is asked for, since the print dialog can open the
  // set-up dialog later.
  if (((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) ||
      ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook)) {
    LastError() = CDERR_NOHOOK;
    return FALSE;
  }
  State s;
  s.pd = pd;
  s.printers = Printers();
  // The printer the caller's DEVNAMES names, else the default.
  bool found = false;
  if (pd->hDevNames) {
    if (auto* b = static_cast<const BYTE*>(GlobalLock(pd->hDevNames))) {
      DEVNAMES dn;
      std::memcpy(&dn, b, sizeof dn);
      // Copied into a string because the pointer may not be used once the block is unlocked.
      std::string device = reinterpret_cast<const char*>(b + dn.wDeviceOffset);
      GlobalUnlock(pd->hDevNames);
      for (auto& p : s.printers)
        if (p.name == device) s.printer = p, found = true, s.isDefault = (dn.wDefault & DN_DEFAULTPRN) != 0;
      if (!found && !(pd->Flags & PD_RETURNDEFAULT)) {
        LastError() = PDERR_PRINTERNOTFOUND;
        return FALSE;
      }
    }
  }
  if (!found) {
    // PD_RETURNDEFAULT asks for an answer without any dialog, so it suppresses the warning just as
    // PD_NOWARNING does. The error code is set either way.
    if (!DefaultPrinter(&s.printer)) {
      if (!(pd->Flags & PD_NOWARNING) && !(pd->Flags & PD_RETURNDEFAULT))
        MessageBox(pd->hwndOwner, OwnText(IDS_PRINT_NODEFAULT), OwnText(IDS_PRINT_CAPTION), MB_OK | MB_ICONEXCLAMATION);
      LastError() = PDERR_NODEFAULTPRN;
      return FALSE;
    }
    s.isDefault = true;
  }
  // Has to precede the copy of the caller's DEVMODE, which is laid over the driver's settings and
  // would be lost the other way round.
  LoadMode(&s);
  // The caller's DEVMODE (orientation, paper) goes into the dialog.
  if (pd->hDevMode && s.haveMode) {
    if (auto* m = static_cast<const DEVMODE*>(GlobalLock(pd->hDevMode))) {
      // Only as many bytes as the block holds and ours can take.
      size_t held = GlobalSize(pd->hDevMode);
      // Settings made for another printer are ignored. The comparison stops one short of
      // CCHDEVICENAME because dmDeviceName keeps its last place for the NUL, so a longer printer
      // name matches by its beginning.
      if (held >= sizeof(DEVMODE) && std::strncmp(m->dmDeviceName, s.printer.name.c_str(), CCHDEVICENAME - 1) == 0)
        std::memcpy(&s.mode, m, std::min(held, ModeBytes(*m)));
      GlobalUnlock(pd->hDevMode);
    }
  }
  if (pd->Flags & PD_RETURNDEFAULT) {
    if (pd->hDevMode || pd->hDevNames) {
      // Blocks the caller already holds are not overwritten.
      LastError() = PDERR_RETDEFFAILURE;
      return FALSE;
    }
    return Deliver(&s) ? TRUE : FALSE;
  }
  int r = RunDialog(&s, pd->hwndOwner, (pd->Flags & PD_PRINTSETUP) != 0);
  // Covers both Cancel and a dialog that could not be shown; nothing is delivered, and LastError
  // tells the two apart.
  if (r != IDOK) return FALSE;
  return Deliver(&s) ? TRUE : FALSE;
}
