// The tool library's dialogs: the printer set-up dialog (the default printer and its
// options) and the wizard runner that shows a sequence of dialog pages.
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolslib/tools_internal.h"
#include "platform/win/exports.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace {

constexpr int kPrinterList = 101;
constexpr int kOptions = 102;
constexpr int kDefaultText = 103;
// These are the Win16 numbers of the list box messages, counted from WM_USER.
constexpr UINT kLbAddString = WM_USER + 1;
constexpr UINT kLbSetCurSel = WM_USER + 7;
constexpr UINT kLbGetCurSel = WM_USER + 9;
constexpr int kLbnDblClk = 2;

struct Printer {
  std::string device, driver, port;
  std::string Label() const { return device + " an " + port; }
};

// Shared between ToolsPrinterSetupDlg, on whose stack it lives, and the dialog procedure. devmode
// is a global memory handle owned by this record until the function frees it or hands it on.
struct Setup {
  std::vector<Printer> printers;
  int current = 0;   // the default printer's entry
  HGLOBAL devmode = nullptr;
  int devmodeFor = -1;  // the entry the options were set for
};

// Every device of WIN.INI [devices] on each of its ports; the built-in printers always.
std::vector<Printer> InstalledPrinters() {
  std::vector<Printer> list;
  std::vector<char> keys(4096);
  int n = GetProfileString("devices", nullptr, "", keys.data(), static_cast<int>(keys.size()));
  std::vector<std::string> devices;
  // Without a key name GetProfileString returns the key names one after another, each ended by a
  // NUL and the last followed by a second one. Each step skips a name and its NUL.
  for (int i = 0; i < n && keys[i];) {
    devices.emplace_back(&keys[i]);
    i += static_cast<int>(devices.back().size()) + 1;
  }
  for (const char* builtIn : {"Orvek PDF", "Orvek Text"}) {
    bool have = false;
    // Compared without regard to case, so that a built-in printer already in the list is not added
    // twice.
    for (const auto& d : devices)
      if (lstrcmpi(d.c_str(), builtIn) == 0) have = true;
    if (!have) devices.emplace_back(builtIn);
  }
  for (const auto& d : devices) {
    char driver[40], ports[256];
    // A device whose driver and ports cannot be found is left out.
    if (!ToolsGetDriverDevices(d.c_str(), driver, sizeof driver, ports, sizeof ports)) continue;
    std::string all = ports;
    size_t start = 0;
    for (;;) {
      size_t comma = all.find(',', start);
      // Splits the ports at commas and drops leading blanks and empty pieces: "LPT1:, FILE:" gives
      // "LPT1:" and "FILE:".
      std::string port = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      size_t a = port.find_first_not_of(' ');
      port = a == std::string::npos ? std::string() : port.substr(a);
      if (!port.empty()) list.push_back({d, driver, port});
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return list;
}

// Gives -1 when nothing is selected, which the callers test before using it as an index.
int Chosen(HWND dlg) {
  return static_cast<int>(SendDlgItemMessage(dlg, kPrinterList, kLbGetCurSel, 0, 0));
}

BOOL CALLBACK PrinterSetupProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<Setup*>(GetProp(dlg, "ToolsSetup"));
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Setup*>(lp);
      // The record arrives only with WM_INITDIALOG, so it is tied to the window for later
      // messages. Messages sent before this find no property and s is null.
      SetProp(dlg, "ToolsSetup", reinterpret_cast<HANDLE>(s));
      for (const auto& p : s->printers)
        SendDlgItemMessage(dlg, kPrinterList, kLbAddString, 0,
                           reinterpret_cast<LPARAM>(p.Label().c_str()));
      // List positions are used directly as indexes into printers, so the list box must keep the
      // order of insertion; a sorted one would choose the wrong printer.
      SendDlgItemMessage(dlg, kPrinterList, kLbSetCurSel, static_cast<WPARAM>(s->current), 0);
      ToolsListChanged(GetDlgItem(dlg, kPrinterList));
      if (!s->printers.empty())
        SetDlgItemText(dlg, kDefaultText,
                       ("Zurzeit: " + s->printers[s->current].Label()).c_str());
      ToolsPlaceDialog(dlg);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = static_cast<int>(wp);
      // Win16 packing: the control's id is in wp and the notification code in the high word of lp.
      int code = HIWORD(lp);
      int i = s ? Chosen(dlg) : -1;
      if (id == kOptions && i >= 0) {
        const Printer& p = s->printers[i];
        // The layout of a DEVMODE depends on its driver, so one obtained for another entry is
        // freed before the options open.
        if (s->devmodeFor != i && s->devmode) {
          GlobalFree(s->devmode);
          s->devmode = nullptr;
        }
        if (!s->devmode) s->devmode = ToolsGetDevMode(p.device.c_str(), p.driver.c_str(), p.port.c_str());
        if (ToolsDevModeDlg(dlg, &s->devmode, p.device.c_str(), p.driver.c_str(), p.port.c_str(),
                            nullptr, 0, nullptr, 0))
          s->devmodeFor = i;
        return TRUE;
      }
      // A double click in the list counts as OK. Without a selection neither closes the dialog.
      if ((id == IDOK || (id == kPrinterList && code == kLbnDblClk)) && i >= 0) {
        s->current = i;
        // The property has to go before the window does; Windows does not clean it up for the
        // dialog.
        RemoveProp(dlg, "ToolsSetup");
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        RemoveProp(dlg, "ToolsSetup");
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// Finds the module through the address of its own code, so the dialog template is looked up where
// this code lives and not in the calling program.
HINSTANCE ThisModule() { return win::ModuleFromAddress(reinterpret_cast<const void*>(&ThisModule)); }

// Needs room for 40 bytes: up to 39 characters and the NUL, longer text being cut. A null out is
// allowed, as callers may omit any of the three names.
void Copy40(LPSTR out, const std::string& text) {
  if (!out) return;
  size_t n = text.size() < 39 ? text.size() : 39;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

extern "C" {

// Shows the dialog and, on OK, makes the chosen printer the default. device and port are read as
// the wanted preselection and overwritten with the choice. Cancel, a failed dialog or an empty
// list return FALSE with result at 0 and the default unchanged.
BOOL ToolsPrinterSetupDlg(HWND owner, WORD* result, LPSTR device, LPSTR driver, LPSTR port,
                          LPCSTR helpFile) {
  if (result) *result = 0;
  Setup s;
  s.printers = InstalledPrinters();
  if (s.printers.empty()) return FALSE;
  char defDevice[40], defDriver[40], defPort[40];
  ToolsGetDefaultPrinter(defDevice, defDriver, defPort);
  std::string want = device && device[0] ? device : defDevice;
  std::string wantPort = port && port[0] ? port : defPort;
  // Device and port must both match. If no entry does, current stays 0 and the first printer is
  // preselected.
  for (size_t i = 0; i < s.printers.size(); ++i)
    if (lstrcmpi(s.printers[i].device.c_str(), want.c_str()) == 0 &&
        lstrcmpi(s.printers[i].port.c_str(), wantPort.c_str()) == 0)
      s.current = static_cast<int>(i);
  // The call returns after the dialog has closed, so a pointer to the local record is good for its
  // whole life.
  int answer = DialogBoxParam(ThisModule(), "TOOLSPRINTERSETUP", owner, PrinterSetupProc,
                              reinterpret_cast<LPARAM>(&s));
  if (answer != IDOK) {
    if (s.devmode) GlobalFree(s.devmode);
    return FALSE;
  }
  const Printer& p = s.printers[s.current];
  // The chosen printer becomes the default; its options become its settings.
  std::string line = p.device + "," + p.driver + "," + p.port;
  // The entry has the form device,driver,port.
  WriteProfileString("windows", "device", line.c_str());
  HGLOBAL mode = s.devmodeFor == s.current ? s.devmode : nullptr;
  if (!mode) {
    if (s.devmode) GlobalFree(s.devmode);
    mode = ToolsGetDevMode(p.device.c_str(), p.driver.c_str(), p.port.c_str());
  } else {
    auto* dm = static_cast<DEVMODE*>(GlobalLock(mode));
    // DM_UPDATE without DM_IN_PROMPT has the driver store the settings from dm without showing its
    // own dialog.
    ExtDeviceMode(owner, nullptr, nullptr, p.device.c_str(), p.port.c_str(), dm, nullptr,
                  DM_IN_BUFFER | DM_UPDATE);
    GlobalUnlock(mode);
  }
  Copy40(device, p.device);
  Copy40(driver, p.driver);
  Copy40(port, p.port);
  // Sent after the profile is written, so programs that read [windows] again on this message find
  // the new printer.
  SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
  // With result given, the caller receives the handle and with it the duty to free it; otherwise
  // it is freed here.
  if (result) *result = HandleToWord(mode);
  else if (mode) GlobalFree(mode);
  return TRUE;
}

// Runs the pages as modal dialogs one after another. Each page gets the record as its lParam and
// steers by setting nNext, which may also point back. TRUE needs a page to have set wCompletion; a
// dialog that cannot be created ends the run with FALSE.
BOOL ToolsRunWizard(ToolsWizardRecord* w) {
  if (!w || !w->lpProcs) return FALSE;
  std::vector<const char*> names;
  const char* end = w->szTemplates + sizeof w->szTemplates;
  // The template names lie end to end, each with its NUL, and an empty name or the end of the
  // field closes the list. names points into the record, so the pages must leave szTemplates
  // alone.
  for (const char* p = w->szTemplates; p < end && *p;) {
    size_t n = strnlen(p, static_cast<size_t>(end - p));
    if (p + n >= end) break;  // a name without its NUL inside the record
    names.push_back(p);
    p += n + 1;
  }
  // The smaller of the two counts is used, so that no page lacks a template name. lpProcs must
  // have an entry for each page.
  int pages = w->wPageCount < names.size() ? w->wPageCount : static_cast<int>(names.size());
  w->wCompletion = 0;
  // The caller chooses the first page. A start outside the pages shows nothing and returns FALSE.
  int index = w->nCurrent;
  while (index >= 0 && index < pages) {
    w->nCurrent = static_cast<SHORT>(index);
    w->nNext = -1;  // a page that ends without choosing where to go finishes the wizard
    if (DialogBoxParam(w->hModule, names[index], w->hwndOwner, w->lpProcs[index],
                       reinterpret_cast<LPARAM>(w)) == -1)
      return FALSE;
    index = w->nNext;
  }
  return w->wCompletion ? TRUE : FALSE;
}

}  // extern "C"
