// Report settings answered directly on the instance: placement of the designer's
// windows, printer choices, titles and job texts, option bits, the default date
// format, the report file name and the owner window. None of these is refused
// during a run; where a setting matters to the printed pages the handler releases
// pending clipboard pages itself.
#include <cstring>

#include "platform/toolslib/toolslib.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// Copies at most size - 1 characters and always terminates; a null text gives an empty string. The
// size must be at least 1, because size - 1 would wrap around at 0.
void CopyText(char* out, const char* text, size_t size) {
  size_t n = text ? std::strlen(text) : 0;
  if (n >= size) n = size - 1;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

LRESULT SetTitle(ReportInstance* inst, DWORD* slot, LPARAM lParam) {
  auto* text = reinterpret_cast<const char*>(lParam);
  // A null pointer leaves the current text alone, whereas an empty string clears it and counts as
  // success.
  if (!text) return 0;
  *slot = RpxStoreText(inst, *slot, nullptr);
  if (!*text) return 1;
  *slot = RpxStoreText(inst, 0, text);
  // The old text was given up before this store, so a failure answers 0 and leaves the slot
  // without a text.
  return *slot ? 1 : 0;
}

// Sets a bit of the flag word or the option byte; answers the previous bit.
template <class T>
LRESULT SetBit(ReportInstance* inst, T* word, T bit, WPARAM value) {
  // Both sides are reduced to 0 or 1, so any nonzero value compares equal to a bit already set.
  LRESULT old = (*word & bit) ? 1 : 0;
  LRESULT now = value ? 1 : 0;
  // Setting the value already in force keeps the pending clipboard pages and does not mark the
  // report modified.
  if (old != now) {
    RpxReleaseClipboardPages(inst, TRUE);
    *word = static_cast<T>(now ? (*word | bit) : (*word & ~bit));
    RpxSetModified(inst, 1);
  }
  return old;
}

}  // namespace

// Sets *handled to true up front and back to false only when no case matches. The caller must test
// it rather than the result, since 0 is also a normal answer and several setters return it on
// success.
LRESULT RpxSettingsMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  auto* words = reinterpret_cast<WORD*>(lParam);
  switch (message) {
    case RPXM_GETINPUTCOUNTS:
      return MAKELONG(inst->inputCount, inst->sortedInputs);
    case RPXM_SETDEFAULTALIGN:
      if (wParam > 2) return 0;
      inst->defaultAlign = static_cast<WORD>(wParam);
      return 1;
    case RPXM_GETDEFAULTALIGN:
      return inst->defaultAlign;
    case RPXM_SETAPPTITLE:
      return SetTitle(inst, &inst->appTitle, lParam);
    case RPXM_SETDOCTITLE:
      return SetTitle(inst, &inst->docTitle, lParam);
    case RPXM_SETJOBTEXT:
      if (!lParam) return 0;
      if (wParam == 1) return SetTitle(inst, &inst->jobText1, lParam);
      if (wParam == 2) return SetTitle(inst, &inst->jobText2, lParam);
      // Any other text number stores nothing but still answers 1.
      return 1;
    case RPXM_GETLINK:
      if (lParam) std::memcpy(reinterpret_cast<void*>(lParam), inst->link, sizeof inst->link);
      return 0;
    case RPXM_SETLINK:
      if (lParam) {
        std::memcpy(inst->link, reinterpret_cast<const void*>(lParam), sizeof inst->link);
        RpxSetModified(inst, 1);
      }
      return 0;
    case RPXM_GETVERSION: {
      auto* out = reinterpret_cast<char*>(lParam);
      // wParam is the size of the caller's buffer; refusing 0 here keeps the precondition of
      // CopyText.
      if (!wParam || !out) return 0;
      char text[256] = {};
      ToolsGetVersionText(RpxEngineModule(), text, sizeof text);
      CopyText(out, text, wParam);
      return 1;
    }
    case RPXM_GETDEFAULTFORMAT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (wParam < 1 || wParam > 3 || !out) return 0;
      // The caller's buffer must hold 64 bytes. Only format 1 is loaded from the resources; 2 and
      // 3 answer success with an empty string.
      std::memset(out, 0, 64);
      if (wParam == 1 && !LoadString(RpxEngineModule(), IDS_RPX_TIMEFORMAT, out, 64)) out[0] = 0;
      return 1;
    }
    case RPXM_GETOUTPUTDC:
      // The low word carries the device context handle, the high word 1 when the output is not a
      // display.
      return MAKELONG(HandleToWord(inst->outputDC), inst->outputIsDisplay ? 0 : 1);
    case RPXM_GETPRINTERDEVICE:
    case RPXM_GETPRINTERDRIVER:
    case RPXM_GETPRINTERPORT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out) return 0;
      const char* text = message == RPXM_GETPRINTERDEVICE   ? inst->device
                         : message == RPXM_GETPRINTERDRIVER ? inst->driver
                                                            : inst->port;
      std::strcpy(out, text);
      return 1;
    }
    case RPXM_GETFUNCTIONCOUNT:
      return 25;
    case RPXM_GETFUNCTIONNAME: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (wParam < 1 || wParam > 24 || !out) return 0;
      // The caller needs room for 25 bytes: up to 24 characters and the terminator.
      CopyText(out, RpxFunctionName(static_cast<int>(wParam)), 25);
      return 1;
    }
    case RPXM_GETLANDSCAPE:
      return inst->landscape;
    case RPXM_SETLANDSCAPE:
      // Values above 1 and the current value are ignored. The answer is the orientation in force
      // after the call, not the previous one as with most setters here.
      if (wParam <= 1 && wParam != inst->landscape) {
        RpxReleaseClipboardPages(inst, TRUE);
        inst->landscape = static_cast<WORD>(wParam);
        RpxSetModified(inst, 1);
        // The stored printer setup must agree with the flag; in a DEVMODE, 2 means landscape and 1
        // portrait.
        if (inst->devMode) RpxSetDevModeOrientation(inst->devMode, wParam ? 2 : 1);
      }
      return inst->landscape;
    case RPXM_GETUSEDEFPRINTER:
      return inst->useDefaultPrinter;
    case RPXM_SETUSEDEFPRINTER: {
      WORD old = inst->useDefaultPrinter;
      // Pending pages are released even if the value stays the same; only the modified mark
      // depends on a change.
      RpxReleaseClipboardPages(inst, TRUE);
      inst->useDefaultPrinter = wParam ? 1 : 0;
      if (old != inst->useDefaultPrinter) RpxSetModified(inst, 1);
      return old;
    }
    case RPXM_GETPRINTERPAPER:
      return inst->pageFromPaper;
    case RPXM_SETPRINTERPAPER: {
      WORD old = inst->pageFromPaper;
      WORD now = wParam ? 1 : 0;
      // The pages are released while the old setting is still in the instance; the new one is
      // stored afterwards.
      if (old != now) {
        RpxReleaseClipboardPages(inst, TRUE);
        RpxSetModified(inst, 1);
      }
      inst->pageFromPaper = now;
      return old;
    }
    case RPXM_GETPALETTEON:
      return inst->paletteOn;
    case RPXM_SETPALETTEON: {
      WORD old = inst->paletteOn;
      inst->paletteOn = wParam ? 1 : 0;
      return old;
    }
    case RPXM_GETPALETTERECT:
    case RPXM_GETWINDOWRECT:
    case RPXM_SETPALETTERECT:
    case RPXM_SETWINDOWRECT: {
      if (!words) return 0;
      // All four messages share this case: the rectangle is chosen first, then the copy direction.
      // Each rectangle is 8 bytes, four WORDs, and lParam must point to that much.
      WORD* rect = (message == RPXM_GETPALETTERECT || message == RPXM_SETPALETTERECT) ? inst->paletteRect
                                                                                      : inst->windowRect;
      if (message == RPXM_GETPALETTERECT || message == RPXM_GETWINDOWRECT)
        std::memcpy(words, rect, 8);
      else
        std::memcpy(rect, words, 8);
      return 1;
    }
    case RPXM_GETSHOWSTATE:
      return inst->showState;
    case RPXM_SETSHOWSTATE: {
      WORD old = inst->showState;
      // A state above 2 is ignored, yet the answer is still the current state, so the caller has
      // to read it back to notice.
      if (wParam <= 2) inst->showState = static_cast<WORD>(wParam);
      return old;
    }
    case RPXM_GETAUTOSELECT:
      return inst->autoSelect;
    case RPXM_SETAUTOSELECT: {
      WORD old = inst->autoSelect;
      WORD now = wParam ? 1 : 0;
      if (old != now) RpxSetModified(inst, 1);
      inst->autoSelect = now;
      // Clients are told on every call, even without a change, and only after the field is stored,
      // so one that reads the setting back sees the new value.
      RpxNotifyClients(inst, 0, RPXN_AUTOSELECTCHANGED, now, 0, 0);
      return old;
    }
    case RPXM_GETOPENMODE:
      return inst->openMode;
    case RPXM_SETOPENMODE:
      inst->openMode = static_cast<WORD>(wParam);
      return 1;
    case RPXM_SETSTARTOPTION:
      inst->startOption = static_cast<WORD>(wParam);
      return 0;
    case RPXM_GETOBJCLIENT:
      return static_cast<LRESULT>(inst->objClient);
    case RPXM_SETMETRIC:
      if (wParam > 1) return 0;
      inst->metric = static_cast<WORD>(wParam);
      return 1;
    case RPXM_SETDATEFORMAT:
      // The flag is set even when lParam is null, which leaves an empty picture together with the
      // given option.
      inst->dateFormatSet = 1;
      inst->dateOption = static_cast<WORD>(wParam);
      CopyText(inst->datePicture, reinterpret_cast<const char*>(lParam), sizeof inst->datePicture);
      return 0;
    case RPXM_SETREPORTFILENAME:
      // A null name clears the stored one, and a longer name is cut to fit the field.
      CopyText(inst->fileName, reinterpret_cast<const char*>(lParam), sizeof inst->fileName);
      return 0;
    case RPXM_SETOWNER: {
      auto owner = reinterpret_cast<HWND>(wParam);
      // A null owner is allowed and clears the field; a handle that is not a window is refused and
      // the old owner stays.
      if (owner && !IsWindow(owner)) return 0;
      inst->ownerWindow = owner;
      return 1;
    }
    case RPXM_GETOPTION1:
      return (inst->options & RPXO_PAGEHEADERFIRST) ? 1 : 0;
    case RPXM_GETPAGECACHE:
      return (inst->flags & RPXF_PAGECACHE) ? 1 : 0;
    case RPXM_GETOPTION3:
      return (inst->flags & RPXF_DRAFTQUALITY) ? 1 : 0;
    case RPXM_SETOPTION1:
      // The type is given explicitly so that field and bit constant share one width: a byte for
      // the options, a word for the flags.
      return SetBit<BYTE>(inst, &inst->options, RPXO_PAGEHEADERFIRST, wParam);
    case RPXM_SETPAGECACHE:
      return SetBit<WORD>(inst, &inst->flags, RPXF_PAGECACHE, wParam);
    case RPXM_SETOPTION3:
      return SetBit<WORD>(inst, &inst->flags, RPXF_DRAFTQUALITY, wParam);
    case RPXM_GETOPTION2:
      // This option is answered in the high word, so a set bit reads as 0x10000, not 1.
      return MAKELONG(0, (inst->options & RPXO_CSVSOURCE) ? 1 : 0);
    case RPXM_SETOPTION2: {
      LRESULT old = MAKELONG(0, (inst->options & RPXO_CSVSOURCE) ? 1 : 0);
      // Only the lowest bit of wParam counts here: 2 switches the option off, where SetBit would
      // switch it on. The change neither releases clipboard pages nor marks the report modified.
      inst->options = static_cast<BYTE>((wParam & 1) ? (inst->options | RPXO_CSVSOURCE) : (inst->options & ~RPXO_CSVSOURCE));
      return old;
    }
  }
  *handled = false;
  return 0;
}
