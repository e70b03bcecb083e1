// File > Printer Setup while no document is active: the common print set-up dialog on
// the printers of WIN.INI (the built-in PDF and text printers among them); the printer
// chosen becomes the default of [windows] device=, its settings (orientation, paper)
// the driver's, and every window hears of the change.
#include <cstring>
#include <string>

#include "platform/appkrn/frame/frame_internal.h"
#include "platform/win/win_commdlg.h"
#include "platform/win/win_gdi.h"

namespace appkrn {

bool RunPrinterSetup(HWND owner) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_PRINTSETUP;
  if (!PrintDlg(&pd)) return false;
  bool stored = false;
  if (auto* names = static_cast<const DEVNAMES*>(pd.hDevNames ? GlobalLock(pd.hDevNames) : nullptr)) {
    const char* base = reinterpret_cast<const char*>(names);
    std::string driver = base + names->wDriverOffset, device = base + names->wDeviceOffset,
                port = base + names->wOutputOffset;
    GlobalUnlock(pd.hDevNames);
    if (!device.empty() && !driver.empty()) {
      if (auto* mode = static_cast<DEVMODE*>(pd.hDevMode ? GlobalLock(pd.hDevMode) : nullptr)) {
        ExtDeviceMode(owner, nullptr, nullptr, device.c_str(), port.c_str(), mode, nullptr,
                      DM_IN_BUFFER | DM_UPDATE);
        GlobalUnlock(pd.hDevMode);
      }
      std::string line = device + "," + driver + "," + port;
      stored = WriteProfileString("windows", "device", line.c_str()) != FALSE;
      if (stored) SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
    }
  }
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  return stored;
}

}  // namespace appkrn
