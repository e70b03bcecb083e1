// The report's output device: the default or a named printer, or the display
// when no printer can be used; its DEVMODE, the page size from the paper, the
// printer check, WIN.INI changes and the default report font measured on the device.
//
// Printers are listed as WIN.INI [windows] device=NAME,DRIVER,PORT (the default) and
// [devices] NAME=DRIVER,PORT[,PORT...].
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/toolslib/toolslib.h"
#include "platform/win/win.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/rpx_resource.h"
#include "report/run/rpx_run.h"

namespace {

// The three parts of a WIN.INI printer entry, kept together so that a caller can hold the names
// while the report's own device, driver and port fields are being overwritten.
struct PrinterNames {
  std::string device, driver, port;
};

// Strips blanks only, not tabs. A string of nothing but blanks comes back empty, because the first
// search finds nothing. For " LPT1: " the searches give 1 and 5, so five characters from position
// 1 remain: "LPT1:".
std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(' ');
  size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The names count as a default printer when both device and driver are filled; the port may be
// empty. On failure the output is left as it was, so a caller may pass names it already holds.
bool DefaultPrinter(PrinterNames* out) {
  char device[40], driver[40], port[40];
  if (!ToolsGetDefaultPrinter(device, driver, port) || !device[0] || !driver[0]) return false;
  *out = PrinterNames{device, driver, port};
  return true;
}

// The engine's device kind: the technology, with 11 taken as a raster printer.
int DeviceKind(HDC dc) {
  if (!dc) return -1;
  int tech = GetDeviceCaps(dc, TECHNOLOGY);
  return tech == 11 ? DT_RASPRINTER : tech;
}

// A null device context has kind -1 here and so fails the test, which lets callers pass on a
// context they could not get without a check of their own.
bool IsPrinterKind(HDC dc) {
  int kind = DeviceKind(dc);
  return kind == DT_RASPRINTER || kind == DT_CHARSTREAM;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The driver's settings for the printer with the report's orientation written in.
HGLOBAL DriverDevMode(ReportInstance* inst) {
  HGLOBAL block = ToolsGetDevMode(inst->device, inst->driver, inst->port);
  RpxSetDevModeOrientation(block, inst->landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
  RpxApplyPaperSource(inst, block);
  return block;
}

// Callers acquire the new id before coming here, so the old device is let go only once its
// successor exists. The context belongs to the device entry, so it is fetched by id and not
// deleted separately. MM_HIENGLISH makes one logical unit a thousandth of an inch, the unit of the
// report's lengths.
void TakeDevice(ReportInstance* inst, WORD id, bool display) {
  if (inst->deviceId) RpxReleaseDevice(inst->deviceId);
  inst->deviceId = id;
  inst->outputDC = RpxGetDeviceDC(id);
  inst->outputIsDisplay = display ? 1 : 0;
  if (inst->outputDC) SetMapMode(inst->outputDC, MM_HIENGLISH);
}

// After a device change: fonts measured again on the device, clients told.
void DeviceChanged(ReportInstance* inst) {
  RpxInitDefaultFont(inst);
  RpxMeasureDefaultFont(inst);
  RpxRemeasureFieldFonts(inst);
  RpxUpdateBlockWidths(inst);
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, 0, RPXN_DEVICECHANGED, RPXK_DEVICE, 0, 0);
}

// The page extent along the report's vertical direction, for pages that follow the paper.
void PageFromPaper(ReportInstance* inst) {
  if (!inst->pageFromPaper || !inst->outputDC || inst->outputIsDisplay) return;
  WORD w, h, paperLandscape;
  RpxGetPhysPageSize(inst->outputDC, &w, &h, &paperLandscape);
  // Both sizes are zero when the driver cannot report its paper; the page height then stays as it
  // is.
  if (!w && !h) return;
  // Width and height are as the driver has the paper at present, so they swap roles when report
  // and paper differ in orientation. With paper 8500 by 11000 in portrait and a landscape report,
  // the page height becomes 8500; with a portrait report it is 11000.
  inst->pageHeight = (paperLandscape ? 1 : 0) == (inst->landscape ? 1 : 0) ? h : w;
}

// Gives 0 for a usable printer, 1 when WIN.INI lists no port for the device, 2 when the report's
// port is not among those listed, 3 when no device context can be made and 4 when the context is
// not a printer's. The tests run in that order, so the first failure is the one reported.
int CheckReason(ReportInstance* inst) {
  char driver[40], ports[260];
  if (!ToolsGetDriverDevices(inst->device, driver, sizeof driver, ports, sizeof ports) || !ports[0]) return 1;
  std::string list = ports;
  std::string want = Upper(inst->port);
  bool listed = false;
  // The end of the list acts as a last comma. For "LPT1:,FILE:" of length 11 the pieces start at 0
  // and 6, then the position becomes 12 and the loop ends. Ports are compared without regard to
  // case or surrounding blanks.
  for (size_t at = 0; at <= list.size();) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    if (Upper(Trim(list.substr(at, comma - at))) == want) listed = true;
    at = comma + 1;
  }
  if (!listed) return 2;
  // A context of its own is made for the test and deleted at once, so the report's output context
  // takes no part in it.
  HDC dc = CreateDC(inst->driver, inst->device, inst->port, nullptr);
  if (!dc) return 3;
  bool printer = IsPrinterKind(dc);
  DeleteDC(dc);
  return printer ? 0 : 4;
}

}  // namespace

// An empty driver name asks for the default printer, even when a device name is given. Until the
// new device has been acquired and found to be a printer the report is not touched, so FALSE means
// the old device is still in use. TRUE does not mean the printer passed the check: callers follow
// up with RpxCheckPrinter.
BOOL RpxSetPrinterNames(ReportInstance* inst, const char* device, const char* driver, const char* port) {
  PrinterNames names{device ? device : "", driver ? driver : "", port ? port : ""};
  if (names.driver.empty() && !DefaultPrinter(&names)) return FALSE;
  WORD id = RpxAcquireDevice(names.device.c_str(), names.driver.c_str(), names.port.c_str());
  if (!id) return FALSE;
  if (!IsPrinterKind(RpxGetDeviceDC(id))) {
    // The id was acquired above, so a device that turns out not to be a printer has to be given
    // back before leaving.
    RpxReleaseDevice(id);
    return FALSE;
  }
  TakeDevice(inst, id, false);
  // The names go into the report before the check and before the settings are fetched, because
  // CheckReason and DriverDevMode both read them from there. lstrcpyn cuts a long name to its
  // field and still ends it with a zero.
  lstrcpyn(inst->device, names.device.c_str(), sizeof inst->device);
  lstrcpyn(inst->driver, names.driver.c_str(), sizeof inst->driver);
  lstrcpyn(inst->port, names.port.c_str(), sizeof inst->port);
  inst->checkPrinterReason = static_cast<WORD>(CheckReason(inst));
  if (inst->devMode) GlobalFree(inst->devMode);
  inst->devMode = DriverDevMode(inst);
  PageFromPaper(inst);
  DeviceChanged(inst);
  return TRUE;
}

// Output on the display yields FALSE with reason 0, so a caller cannot tell from the reason alone
// that a printer is usable. Without an output context the reason is 3, as when a context cannot be
// created.
BOOL RpxCheckPrinter(ReportInstance* inst) {
  if (inst->outputIsDisplay || !inst->outputDC) {
    inst->checkPrinterReason = inst->outputDC ? 0 : 3;
    return FALSE;
  }
  inst->checkPrinterReason = static_cast<WORD>(CheckReason(inst));
  return inst->checkPrinterReason == 0;
}

void RpxUseDisplayDevice(ReportInstance* inst) {
  WORD id = RpxAcquireDevice("", "DISPLAY", "");
  if (id) TakeDevice(inst, id, true);
  // Set outside the test above, so the report counts as display-bound even when no display device
  // could be acquired, and the printer names are cleared with it.
  inst->outputIsDisplay = 1;
  inst->device[0] = inst->driver[0] = inst->port[0] = 0;
  DeviceChanged(inst);
}

// Tries the printer asked for, then the default one, then the display, and returns TRUE in each
// case. When a printer was named and another device had to stand in, the user gets a message and
// the modified flag stays set by the device change; otherwise the flag is cleared.
BOOL RpxSelectPrinter(ReportInstance* inst, const char* device, const char* driver, const char* port,
                      const void* devMode) {
  if (inst->devMode) GlobalFree(inst->devMode);
  inst->devMode = nullptr;
  bool named = (device && *device) || (driver && *driver);
  if (RpxSetPrinterNames(inst, device, driver, port) && RpxCheckPrinter(inst)) {
    if (devMode) {
      auto* given = static_cast<const DEVMODE*>(devMode);
      // A DEVMODE is followed by private driver data of dmDriverExtra bytes, which has to travel
      // with it; copying the structure alone would lose the driver's own settings.
      DWORD size = static_cast<DWORD>(given->dmSize) + given->dmDriverExtra;
      if (size < sizeof(DEVMODE)) size = sizeof(DEVMODE);
      if (HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)) {
        if (void* p = GlobalLock(copy)) {
          std::memcpy(p, devMode, size);
          GlobalUnlock(copy);
          // RpxSetPrinterNames has just stored the driver's own settings, so these are freed
          // before the caller's copy takes their place. From here on the report owns the copy.
          if (inst->devMode) GlobalFree(inst->devMode);
          inst->devMode = copy;
          RpxApplyPaperSource(inst, copy);
        } else {
          GlobalFree(copy);
        }
      }
    }
    RpxSetModified(inst, 0);
    return TRUE;
  }
  PrinterNames fallback;
  // The default printer's names are fetched before the message because the text tells the user
  // which printer is used instead.
  bool haveDefault = DefaultPrinter(&fallback);
  if (named) {
    char format[200], text[400], caption[40];
    HINSTANCE module = RpxEngineModule();
    if (LoadString(module, IDS_RPX_CHNGDEFPR, format, sizeof format) &&
        LoadString(module, IDS_RPX_FILECAPTION, caption, sizeof caption)) {
      wsprintf(text, format, device ? device : "", port ? port : "", fallback.device.c_str(), fallback.port.c_str());
      MessageBox(inst->ownerWindow, text, caption, MB_OK | MB_ICONEXCLAMATION);
    }
  }
  if (haveDefault && RpxSetPrinterNames(inst, "", "", "") && RpxCheckPrinter(inst)) {
    if (!named) RpxSetModified(inst, 0);
    return TRUE;
  }
  if (named) {
    char text[200], caption[40];
    HINSTANCE module = RpxEngineModule();
    if (LoadString(module, IDS_RPX_CHNGDISPL, text, sizeof text) &&
        LoadString(module, IDS_RPX_FILECAPTION, caption, sizeof caption))
      MessageBox(inst->ownerWindow, text, caption, MB_OK | MB_ICONEXCLAMATION);
  }
  RpxUseDisplayDevice(inst);
  if (!named) RpxSetModified(inst, 0);
  return TRUE;
}

// The chosen printer, else the default, else the display, as the report's device.
void SelectOrFallBack(ReportInstance* inst, const char* device, const char* driver, const char* port) {
  // RpxSetPrinterNames switches the device before RpxCheckPrinter judges it, so a printer failing
  // the check is in place until the next attempt replaces it. Unlike RpxSelectPrinter this shows
  // no message and leaves the modified flag set.
  if (RpxSetPrinterNames(inst, device, driver, port) && RpxCheckPrinter(inst)) return;
  if (RpxSetPrinterNames(inst, "", "", "") && RpxCheckPrinter(inst)) return;
  RpxUseDisplayDevice(inst);
}

// Returns 0 when there is no printer to start from or the dialog is cancelled, and the report is
// then unchanged. The settings block is this function's own until it is stored in the report or
// freed.
LRESULT RpxPrinterSetup(ReportInstance* inst, HWND owner) {
  // The set-up starts at the report's printer, or at the default one while the report
  // shows on the display.
  PrinterNames before{inst->device, inst->driver, inst->port};
  if (inst->outputIsDisplay || !inst->device[0])
    if (!DefaultPrinter(&before)) return 0;
  // A copy of the settings to tell whether the user changed them.
  std::string kept;
  // The copy is needed only while the report is unmodified: once the flag is set, the comparison
  // could not change it.
  if (!inst->modified && inst->devMode)
    if (auto* dm = static_cast<const DEVMODE*>(GlobalLock(inst->devMode))) {
      kept.assign(reinterpret_cast<const char*>(dm), dm->dmSize + dm->dmDriverExtra);
      GlobalUnlock(inst->devMode);
    }
  HGLOBAL fresh = ToolsGetDevMode(before.device.c_str(), before.driver.c_str(), before.port.c_str());
  RpxSetDevModeOrientation(fresh, inst->landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
  RpxApplyPaperSource(inst, fresh);
  ToolsPrinterChoice chosen{};
  chosen.isDefault = inst->useDefaultPrinter ? TRUE : FALSE;
  // The block goes in by address, so whatever handle comes back in it is the one to store or free
  // from here on.
  if (!ToolsDevModeDlg(owner, &fresh, before.device.c_str(), before.driver.c_str(), before.port.c_str(), inst->helpPath,
                       1, RpxEngineModule(), IDS_RPX_PAPERHINT, &chosen)) {
    if (fresh) GlobalFree(fresh);
    return 0;
  }
  // Orientation and paper source stay the report's whatever the dialog said.
  RpxSetDevModeOrientation(fresh, inst->landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
  RpxApplyPaperSource(inst, fresh);
  // Leaving the display for a printer counts as a change even if the names agree. A change goes
  // through the full device selection with fonts measured again; otherwise only the settings block
  // is exchanged.
  bool changed = inst->outputIsDisplay || lstrcmpi(chosen.device, inst->device) != 0 ||
                 lstrcmpi(chosen.driver, inst->driver) != 0 || lstrcmpi(chosen.port, inst->port) != 0;
  if (changed) {
    SelectOrFallBack(inst, chosen.device, chosen.driver, chosen.port);
    // The settings the user made belong to the printer chosen, when that is the one in use.
    if (!inst->outputIsDisplay && lstrcmpi(chosen.device, inst->device) == 0 &&
        lstrcmpi(chosen.port, inst->port) == 0) {
      // Selecting the device has put the driver's standard settings into the report, so these are
      // freed first and the ones from the dialog replace them.
      if (inst->devMode) GlobalFree(inst->devMode);
      inst->devMode = fresh;
    } else if (fresh) {
      GlobalFree(fresh);
    }
    RpxSetModified(inst, 1);
  } else {
    bool appeared = inst->devMode == nullptr;
    std::string after;
    if (auto* dm = fresh ? static_cast<const DEVMODE*>(GlobalLock(fresh)) : nullptr) {
      after.assign(reinterpret_cast<const char*>(dm), dm->dmSize + dm->dmDriverExtra);
      GlobalUnlock(fresh);
    }
    if (inst->devMode) GlobalFree(inst->devMode);
    inst->devMode = fresh;
    // The settings are compared byte by byte, private driver data included. A report that had no
    // settings before counts as changed without a comparison.
    if (!inst->modified && (appeared || after != kept)) RpxSetModified(inst, 1);
  }
  // A specific printer chosen is the user's choice: the report keeps it, whatever the
  // default printer becomes, until the default printer is chosen again.
  WORD follow = chosen.isDefault ? 1 : 0;
  if (follow != inst->useDefaultPrinter) {
    inst->useDefaultPrinter = follow;
    RpxSetModified(inst, 1);
  }
  RpxNotifyClients(inst, inst->reportId, RPXN_CHANGED, RPXK_REPORT, 0, 0);
  return 1;
}

// The context goes with its device, so its pointer is only cleared. With the id set to zero, a
// second call releases nothing.
void RpxReleaseOutputDevice(ReportInstance* inst) {
  if (inst->deviceId) RpxReleaseDevice(inst->deviceId);
  inst->deviceId = 0;
  inst->outputDC = nullptr;
}

// Fills in the whole sheet in thousandths of an inch, and zeros in all three results when the
// driver cannot say. Callers take zero sizes as unknown.
void RpxGetPhysPageSize(HDC dc, WORD* width, WORD* height, WORD* landscape) {
  *width = *height = *landscape = 0;
  SHORT escape = GETPHYSPAGESIZE;
  if (!dc || Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) <= 0) return;
  POINT size{};
  if (Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size) <= 0) return;
  // Pixels become thousandths of an inch and are cut down to a multiple of ten. At 300 dots per
  // inch 2550 pixels give 8500, and 2480 give 8266 and then 8260. The test that follows keeps a
  // zero resolution out of the division.
  LONG px = GetDeviceCaps(dc, LOGPIXELSX), py = GetDeviceCaps(dc, LOGPIXELSY);
  if (px <= 0 || py <= 0) return;
  *width = static_cast<WORD>(static_cast<LONG>(size.x) * 1000 / px / 10 * 10);
  *height = static_cast<WORD>(static_cast<LONG>(size.y) * 1000 / py / 10 * 10);
  escape = GETSETPAPERORIENT;
  // A driver that knows the orientation escape is asked, and 2 means landscape. For others a sheet
  // wider than high counts as landscape.
  if (Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) > 0)
    *landscape = Escape(dc, GETSETPAPERORIENT, 0, nullptr, nullptr) == 2 ? 1 : 0;
  else
    *landscape = size.y < size.x ? 1 : 0;
}

// The value is written only when dmFields says the driver uses that member. A null handle or an
// orientation other than the two known ones leaves the block alone.
void RpxSetDevModeOrientation(HGLOBAL devMode, WORD orientation) {
  if (!devMode || (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE)) return;
  auto* dm = static_cast<DEVMODE*>(GlobalLock(devMode));
  if (!dm) return;
  if (dm->dmFields & DM_ORIENTATION) dm->dmOrientation = static_cast<SHORT>(orientation);
  GlobalUnlock(devMode);
}

// Works on blocks whose driver uses the paper source member, and only when the report has a paper
// source of its own; otherwise the driver's choice stands.
void RpxApplyPaperSource(ReportInstance* inst, HGLOBAL devMode) {
  if (!devMode || !inst->hasPaperSource) return;
  auto* dm = static_cast<DEVMODE*>(GlobalLock(devMode));
  if (!dm) return;
  if (dm->dmFields & DM_DEFAULTSOURCE) dm->dmDefaultSource = inst->paperSource;
  GlobalUnlock(devMode);
}

void RpxOnWinIniChange(ReportInstance* inst, const char* section) {
  // A missing or empty section name means that anything may have changed, so it is handled like
  // "windows", the section holding the default printer.
  if (section && *section && lstrcmpi(section, "windows") != 0) return;
  if (!inst->reportId || RpxRunDefersPrinterChange(inst)) return;
  // Selecting a device sets the modified flag. The old value is put back where the report merely
  // follows the system, and left set where a fixed printer was lost or a printer replaced the
  // display.
  WORD modified = inst->modified;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (inst->outputIsDisplay) {
    // A default printer that can be used now takes the display's place.
    if (!RpxSetPrinterNames(inst, "", "", "") || !RpxCheckPrinter(inst)) {
      RpxUseDisplayDevice(inst);
      inst->modified = modified;
    }
  } else if (inst->useDefaultPrinter) {
    if (!RpxSetPrinterNames(inst, "", "", "") || !RpxCheckPrinter(inst)) RpxUseDisplayDevice(inst);
    inst->modified = modified;
  } else {
    // A fixed printer: selected again (its driver may have changed); when it cannot be
    // used any more, the default printer, then the display.
    std::string device = inst->device, driver = inst->driver, port = inst->port;
    if (RpxSetPrinterNames(inst, device.c_str(), driver.c_str(), port.c_str()) && RpxCheckPrinter(inst))
      inst->modified = modified;
    else if (!RpxSetPrinterNames(inst, "", "", "") || !RpxCheckPrinter(inst))
      RpxUseDisplayDevice(inst);
  }
  SetCursor(cursor);
}

// Clearing the font leaves its pitch and family at zero, which RpxMeasureDefaultFont takes as the
// sign that they must still be looked up on the device.
void RpxInitDefaultFont(ReportInstance* inst) {
  std::memset(&inst->currentFont, 0, sizeof inst->currentFont);
  HINSTANCE module = RpxEngineModule();
  if (!LoadString(module, IDS_RPX_DEFAULTFACE, inst->currentFont.lfFaceName, 32))
    inst->currentFont.lfFaceName[0] = 0;
  char size[6] = {};
  if (!LoadString(module, IDS_RPX_DEFAULTSIZE, size, 5)) size[0] = 0;
  // Heights are held in hundredths, so a size string of "10" becomes 1000. A missing string gives
  // a height of 0.
  inst->currentFont.lfHeight = static_cast<SHORT>(std::atoi(size) * 100);
}

// A zero pitch and family means not yet known. Repeating the current face takes the values from
// the current font and saves a device lookup. The completed font then becomes the current one, so
// the order of calls decides what the next call can reuse.
void RpxCompleteFont(ReportInstance* inst, LOGFONT* lf) {
  if (lf->lfPitchAndFamily == 0) {
    if (std::strncmp(lf->lfFaceName, inst->currentFont.lfFaceName, 32) == 0 && inst->currentFont.lfPitchAndFamily) {
      lf->lfPitchAndFamily = inst->currentFont.lfPitchAndFamily;
      lf->lfCharSet = inst->currentFont.lfCharSet;
    } else {
      RpxLookupDeviceFace(inst->deviceId, lf->lfFaceName, &lf->lfPitchAndFamily, &lf->lfCharSet);
    }
  }
  std::memcpy(&inst->currentFont, lf, sizeof(LOGFONT));
}

void RpxMeasureDefaultFont(ReportInstance* inst) {
  inst->lineHeight = 0;
  if (inst->currentFont.lfPitchAndFamily == 0) {
    // A copy is passed because RpxCompleteFont writes its argument over the current font at the
    // end; the two must not be the same memory.
    LOGFONT lf = inst->currentFont;
    RpxCompleteFont(inst, &lf);
  }
  RpxLookupDeviceFace(inst->deviceId, inst->currentFont.lfFaceName, &inst->currentFont.lfPitchAndFamily,
                      &inst->currentFont.lfCharSet);
  // Both the font and the measuring font are acquired just for this reading and released in
  // reverse order; only the height is kept.
  if (WORD font = RpxAddFont(&inst->currentFont)) {
    if (WORD m = RpxGetMeasureFont(inst->deviceId, font)) {
      inst->lineHeight = RpxGetMeasureFontHeight(m);
      RpxReleaseMeasureFont(m);
    }
    RpxReleaseFont(font);
  }
  // Keeps the line height above zero when the font could not be added or measured.
  if (inst->lineHeight == 0) inst->lineHeight = 164;
}

// Clears the handled flag for messages not listed, so that the caller can tell an unknown message
// from one whose result is 0.
LRESULT RpxOutputMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_GETFONT: {
      // The font is looked up and not added: one the engine does not know yields index 0 and no
      // output font is made for it.
      WORD font = RpxFindFont(reinterpret_cast<const LOGFONT*>(lParam));
      WORD out = font ? RpxGetOutputFont(inst->deviceId, font, 1, 1) : 0;
      return reinterpret_cast<LRESULT>(RpxGetOutputFontHandle(out));
    }
    case RPXM_RELEASEFONT: {
      WORD out = RpxFindOutputFont(reinterpret_cast<HFONT>(wParam));
      return out ? RpxReleaseOutputFont(out) : 0;
    }
    case RPXM_GETCACHEDPEN:
      return reinterpret_cast<LRESULT>(RpxFindPen(static_cast<COLORREF>(lParam)));
    case RPXM_GETCACHEDBRUSH:
      return reinterpret_cast<LRESULT>(RpxFindBrush(static_cast<COLORREF>(lParam)));
    case RPXM_CHECKPRINTER:
      return RpxCheckPrinter(inst);
    case RPXM_PRINTERSETUP: {
      auto owner = reinterpret_cast<HWND>(wParam);
      // An owner window that is null or already gone is replaced by the report's own owner window.
      return RpxPrinterSetup(inst, owner && IsWindow(owner) ? owner : inst->ownerWindow);
    }
    case RPXM_DRAWFIELDTEXT:
      return RpxDrawFieldText(inst, reinterpret_cast<void*>(lParam));
    case RPXM_SHOWCACHEDPAGE:
      return RpxShowCachedPage(inst, static_cast<WORD>(wParam));
    case RPXM_REFRESHPREVIEW:
      return RpxRefreshPreview(inst);
    case RPXM_OPENREPORTFILE:
      return RpxOpenReportByName(inst, reinterpret_cast<const char*>(lParam));
  }
  *handled = false;
  return 0;
}
