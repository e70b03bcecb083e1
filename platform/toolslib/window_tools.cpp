// Tools on windows, fonts and printers: dialog placement, list and combo helpers, the
// font lists of a device, point sizes, and the printer settings of WIN.INI.
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolslib/tools_internal.h"
#include "platform/win/win_commdlg.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace {

// List and combo box messages (Windows 3.x numbers).
constexpr UINT kLbAddString = WM_USER + 1;
constexpr UINT kLbGetText = WM_USER + 10;
constexpr UINT kLbGetTextLen = WM_USER + 11;
constexpr UINT kLbGetCount = WM_USER + 12;
constexpr UINT kLbSetHorizontalExtent = WM_USER + 21;
constexpr UINT kLbSetItemData = WM_USER + 27;
constexpr UINT kCbAddString = WM_USER + 3;
constexpr UINT kCbSetItemData = WM_USER + 17;
// The helpers below test for any negative answer and not for this value alone, because list and
// combo boxes have other negative codes, such as -2 for lack of space.
constexpr LRESULT kErr = -1;

// The longest text a list helper reads from an item.
constexpr int kMaxItemText = 1024;

// The length is asked for first, so an item of more than 1024 characters is refused before any of
// its text is copied. False also covers a negative answer from the list box. After a failure the
// caller should not use the text, which may already have been overwritten.
bool ItemText(HWND list, int index, std::string* text) {
  LRESULT len = SendMessage(list, kLbGetTextLen, static_cast<WPARAM>(index), 0);
  if (len < 0 || len > kMaxItemText) return false;
  // One byte more than the length, because the list box writes a terminating zero behind the text.
  text->assign(static_cast<size_t>(len) + 1, '\0');
  LRESULT got = SendMessage(list, kLbGetText, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(text->data()));
  if (got < 0) return false;
  // Drops the extra byte again, so that size() is the number of characters, as the measuring in
  // ToolsListChanged needs.
  text->resize(std::strlen(text->c_str()));
  return true;
}

bool SameTextIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (tools::UpperChar(*a) != tools::UpperChar(*b)) return false;
  // The loop ends where the shorter text ends, so the texts are equal only if both stopped at
  // their zero: "ab" and "abc" end up comparing 0 with 'c'.
  return *a == *b;
}

// Copies at most size - 1 characters and always adds the zero: "PRINTER" into a field of 4 becomes
// "PRI". A null buffer or a size of 0 or less is ignored, which lets callers leave out the fields
// they do not want.
void CopyField(LPSTR out, int size, const std::string& text) {
  if (!out || size <= 0) return;
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

std::string Trim(const std::string& t) {
  // A text of blanks and tabs alone finds nothing here and must return early, since the substr
  // below needs a real start. For "  PDF " a is 2 and b is 4, so three characters are kept.
  size_t a = t.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = t.find_last_not_of(" \t");
  return t.substr(a, b - a + 1);
}

// Gives one part more than there are commas and keeps empty parts, so a part's position keeps its
// meaning: "a,,b" gives three parts, the middle one empty. Even a text without a comma gives one
// part, so parts[0] exists for the callers.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                       : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// The buffer limits a value to 255 characters; what is longer arrives cut off.
std::string Profile(const char* section, const char* key) {
  char buf[256];
  GetProfileString(section, key, "", buf, sizeof buf);
  return buf;
}

// The printers the window layer always offers, as WIN.INI lists them once it has printed.
struct BuiltIn {
  const char* device;
  const char* driver;
};
// The order matters: ToolsGetDefaultPrinter falls back on the first entry.
constexpr BuiltIn kBuiltIns[] = {{"Orvek PDF", "PDF"}, {"Orvek Text", "TEXT"}};

struct FontList {
  std::vector<ToolsFontEntry> entries;
};

// Called by EnumFontFamilies for each font it reports, with the FontList passed through the
// LPARAM. Returning 0 would end the enumeration, so a face that is skipped returns 1 as well.
int CALLBACK CollectFont(const ENUMLOGFONT* font, const NEWTEXTMETRIC*, int type, LPARAM data) {
  auto* list = reinterpret_cast<FontList*>(data);
  ToolsFontEntry e;
  // The entries leave the library as raw bytes in a global block, so members not set below have to
  // be zero instead of stack contents.
  std::memset(&e, 0, sizeof e);
  e.lf = font->elfLogFont;
  e.bFontType = static_cast<BYTE>(type);
  std::memcpy(e.szStyle, font->elfStyle, sizeof e.szStyle);
  // The style is copied by the size of the field, so its end is forced here.
  e.szStyle[sizeof e.szStyle - 1] = 0;
  // The first entry of a face name stays and later ones are dropped. The comparison distinguishes
  // case, unlike the printer and list look-ups.
  for (const auto& have : list->entries)
    if (std::strcmp(have.lf.lfFaceName, e.lf.lfFaceName) == 0) return 1;
  list->entries.push_back(e);
  return 1;
}

// Looks at direct children only and returns the first with this id. Both sides are compared as
// 16-bit values because GetWindowWord returns a word: an id of -1 is stored as 0xFFFF and still
// matches.
HWND ChildById(HWND dialog, int id) {
  if (!dialog) return nullptr;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (static_cast<SHORT>(GetWindowWord(c, GWW_ID)) == static_cast<SHORT>(id)) return c;
  return nullptr;
}

}  // namespace

extern "C" {

// A result of 0 may be a real measure or a failure, so valid tells them apart: it is cleared
// before anything can fail and set only once the text has been parsed. A caller that passes null
// for it cannot see the difference.
LONG ToolsGetDlgMeasure(HWND dialog, int id, WORD* valid, int reserved, int unit, int decimals) {
  if (valid) *valid = 0;
  HWND control = ChildById(dialog, id);
  if (!control) return 0;
  char text[64];
  GetWindowText(control, text, sizeof text);
  int64_t v;
  if (!tools::ParseMeasure(text, unit, decimals, &v)) return 0;
  if (valid) *valid = 1;
  return static_cast<LONG>(v);
}

void ToolsSetDlgMeasure(HWND dialog, int id, LONG value, int axis, int unit, int decimals) {
  HWND control = ChildById(dialog, id);
  // A dialog without this control is left as it is, with no report to the caller.
  if (control) SetWindowText(control, tools::FormatMeasure(value, unit, decimals, decimals).c_str());
}


// Centres the dialog over its owner, or over the screen if the owner is missing, hidden or
// minimised, since the rectangle of such a window is no useful place. The size of the dialog is
// kept.
void ToolsPlaceDialog(HWND dialog) {
  if (!dialog) return;
  RECT rc, over;
  GetWindowRect(dialog, &rc);
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (!owner) owner = GetParent(dialog);
  int screenX = GetSystemMetrics(SM_CXSCREEN), screenY = GetSystemMetrics(SM_CYSCREEN);
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &over);
  } else {
    over.left = over.top = 0;
    over.right = static_cast<SHORT>(screenX);
    over.bottom = static_cast<SHORT>(screenY);
  }
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // Half the spare room goes to each side. It is negative for a dialog wider than its owner, which
  // then hangs over equally on both sides: left 100, widths 200 and 300 give 100 + (-100) / 2 =
  // 50.
  int x = over.left + (over.right - over.left - w) / 2;
  int y = over.top + (over.bottom - over.top - h) / 2;
  // Always wholly on the screen, the caption first.
  if (x + w > screenX) x = screenX - w;
  if (y + h > screenY) y = screenY - h;
  // These tests have to follow the two above. A dialog of 700 on a screen of 640 was just moved to
  // -60; now it goes to 0, so its top left corner stays in reach and the excess is cut at the far
  // side.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // The flags make Windows ignore the null window and the two zero sizes, and keep the activation
  // where it is.
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// To be called after the items or the font of the list have changed. It reads and measures each
// item, so one call after a batch of additions is much cheaper than one per item.
void ToolsListChanged(HWND list) {
  if (!list) return;
  LRESULT count = SendMessage(list, kLbGetCount, 0, 0);
  if (count <= 0) {
    // Without this an emptied list would keep the scroll width of its former items.
    SendMessage(list, kLbSetHorizontalExtent, 0, 0);
    return;
  }
  // A memory DC of the screen measures as the list's own DC does.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  // A null answer means the list uses the system font, which a new DC has selected already, so
  // nothing needs selecting then.
  HFONT font = reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int widest = 0;
  std::string text;
  for (LRESULT i = 0; i < count; ++i) {
    // Items that ItemText refuses do not count towards the width.
    if (!ItemText(list, static_cast<int>(i), &text)) continue;
    // GetTextExtent packs both measures into one value: the low word is the width, the high word
    // the height.
    int w = LOWORD(GetTextExtent(dc, text.c_str(), static_cast<int>(text.size())));
    if (w > widest) widest = w;
  }
  // The list's font goes out of the DC before the DC is deleted; it belongs to the list and must
  // not be deleted here.
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  // A little room behind the widest text so that its last letter is not at the edge.
  SendMessage(list, kLbSetHorizontalExtent, static_cast<WPARAM>(widest ? widest + 4 : 0), 0);
}

// Compares whole texts without regard to case, where the list box's own search would accept a
// prefix. The first match wins; -1 stands for no match, a null argument or a list that reports an
// error as its count.
int ToolsFindListString(HWND list, LPCSTR text) {
  if (!list || !text) return -1;
  LRESULT count = SendMessage(list, kLbGetCount, 0, 0);
  std::string item;
  for (LRESULT i = 0; i < count; ++i)
    if (ItemText(list, static_cast<int>(i), &item) && SameTextIgnoringCase(item.c_str(), text))
      return static_cast<int>(i);
  return -1;
}

// The data is attached at the index the list box returns, because a sorted list may put the text
// anywhere, not just at the end. Every negative answer is passed on as -1.
int ToolsListAddString(HWND list, LPCSTR text, DWORD data) {
  LRESULT i = SendMessage(list, kLbAddString, 0, reinterpret_cast<LPARAM>(text));
  if (i < 0) return static_cast<int>(kErr);
  SendMessage(list, kLbSetItemData, static_cast<WPARAM>(i), static_cast<LPARAM>(data));
  return static_cast<int>(i);
}

// The same steps with the combo box's numbers. The two helpers cannot stand in for each other, as
// adding is WM_USER + 3 here and WM_USER + 1 for a list box.
int ToolsComboAddString(HWND combo, LPCSTR text, DWORD data) {
  LRESULT i = SendMessage(combo, kCbAddString, 0, reinterpret_cast<LPARAM>(text));
  if (i < 0) return static_cast<int>(kErr);
  SendMessage(combo, kCbSetItemData, static_cast<WPARAM>(i), static_cast<LPARAM>(data));
  return static_cast<int>(i);
}

// Returns a global block that the caller must free: a 16-bit count, then that many ToolsFontEntry
// records directly behind it. A null DC gives a block with count 0, so a null result means that
// memory ran out.
HGLOBAL ToolsEnumFonts(HDC dc) {
  FontList list;
  if (dc) EnumFontFamilies(dc, nullptr, CollectFont, reinterpret_cast<LPARAM>(&list));
  // The count has to fit in a WORD, so entries past 65535 are left out.
  size_t n = list.entries.size() > 0xFFFF ? 0xFFFF : list.entries.size();
  HGLOBAL block = GlobalAlloc(GHND, 2 + n * sizeof(ToolsFontEntry));
  if (!block) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  WORD count = static_cast<WORD>(n);
  std::memcpy(p, &count, 2);
  // The records begin at byte 2, so they are copied as bytes and not written through a typed
  // pointer.
  if (n) std::memcpy(p + 2, list.entries.data(), n * sizeof(ToolsFontEntry));
  GlobalUnlock(block);
  return block;
}

// The same collection as ToolsEnumFonts, reduced to names in cells of LF_FACESIZE (32) bytes. Name
// i starts at 2 + i * 32, so name 3 is at byte 98. The caller frees the block.
HGLOBAL ToolsEnumFontNames(HDC dc) {
  FontList list;
  if (dc) EnumFontFamilies(dc, nullptr, CollectFont, reinterpret_cast<LPARAM>(&list));
  size_t n = list.entries.size() > 0xFFFF ? 0xFFFF : list.entries.size();
  HGLOBAL block = GlobalAlloc(GHND, 2 + n * LF_FACESIZE);
  if (!block) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  WORD count = static_cast<WORD>(n);
  std::memcpy(p, &count, 2);
  for (size_t i = 0; i < n; ++i)
    std::memcpy(p + 2 + i * LF_FACESIZE, list.entries[i].lf.lfFaceName, LF_FACESIZE);
  GlobalUnlock(block);
  return block;
}

// Takes lfHeight as hundredths of a point, of either sign, and replaces it with a negative logical
// height, which GDI reads as the height of the characters without internal leading. Call it once
// per LOGFONT: a second call would take its own result for hundredths. On FALSE the LOGFONT is
// unchanged.
BOOL ToolsPointsToHeight(HDC dc, LOGFONT* lf) {
  if (!dc || !lf) return FALSE;
  int hundredths = lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight;
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  if (dpi <= 0) return FALSE;
  // An inch has 72 points, so 7200 hundredths: 1200 at 96 dpi gives 1200 * 96 / 7200 = 16 device
  // pixels.
  POINT pts[2] = {{0, 0}, {0, static_cast<SHORT>(MulDiv(hundredths, dpi, 7200))}};
  // Two points are converted and subtracted so that the origins of window and viewport cancel out;
  // a single point would carry them into the height.
  DPtoLP(dc, pts, 2);
  int h = pts[1].y - pts[0].y;
  // In mapping modes whose y axis points up the difference comes out negative.
  if (h < 0) h = -h;
  lf->lfHeight = static_cast<SHORT>(-h);
  return TRUE;
}

// Each buffer must hold 40 bytes or be null. The result is TRUE in either case, as a missing or
// incomplete entry is replaced by a built-in printer.
BOOL ToolsGetDefaultPrinter(LPSTR device, LPSTR driver, LPSTR port) {
  std::vector<std::string> parts = SplitCommas(Profile("windows", "device"));
  if (parts.size() < 3 || parts[0].empty() || parts[1].empty()) {
    // Nothing printed yet: the PDF printer is the default until the user picks another.
    parts = {kBuiltIns[0].device, kBuiltIns[0].driver, "FILE:"};
  }
  CopyField(device, 40, parts[0]);
  CopyField(driver, 40, parts[1]);
  CopyField(port, 40, parts[2]);
  return TRUE;
}

// An entry of the devices section is a driver followed by one or more ports. "PSCRIPT,LPT1:,
// FILE:" gives the driver PSCRIPT and the ports "LPT1:,FILE:".
BOOL ToolsGetDriverDevices(LPCSTR device, LPSTR driver, int cbDriver, LPSTR ports, int cbPorts) {
  // Both outputs are written before the first return, so they hold terminated text even when the
  // result is FALSE.
  CopyField(driver, cbDriver, "");
  CopyField(ports, cbPorts, "");
  if (!device || !device[0]) return FALSE;
  std::vector<std::string> parts = SplitCommas(Profile("devices", device));
  if (parts.size() < 2 || parts[0].empty()) {
    // SplitCommas returns at least one part even for a missing entry. Clearing them lets the test
    // below tell whether a built-in printer matched.
    parts.clear();
    for (const auto& b : kBuiltIns)
      if (SameTextIgnoringCase(b.device, device)) parts = {b.driver, "FILE:"};
    if (parts.empty()) return FALSE;
  }
  std::string list;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (i > 1) list += ",";
    list += parts[i];
  }
  CopyField(driver, cbDriver, parts[0]);
  CopyField(ports, cbPorts, list);
  return TRUE;
}

// Asks the driver for the size first, because drivers append private data to DEVMODE and sizeof
// would be too small. The caller owns the returned block; null means a missing device name, a
// driver error or no memory.
HGLOBAL ToolsGetDevMode(LPCSTR device, LPCSTR driver, LPCSTR port) {
  if (!device || !device[0]) return nullptr;
  int size = ExtDeviceMode(nullptr, nullptr, nullptr, device, port, nullptr, nullptr, 0);
  if (size <= 0) return nullptr;
  HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(size));
  if (!block) return nullptr;
  auto* dm = static_cast<DEVMODE*>(GlobalLock(block));
  // Without a prompt flag the driver shows no dialog and just writes its current settings.
  int ok = ExtDeviceMode(nullptr, nullptr, dm, device, port, nullptr, nullptr, DM_OUT_BUFFER);
  GlobalUnlock(block);
  if (ok <= 0) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

namespace {

// The common set-up dialog started at a printer and its settings.
BOOL ChoosePrinter(HWND owner, HGLOBAL* slot, LPCSTR device, LPCSTR driver, LPCSTR port, int hintFlag,
                   HINSTANCE module, UINT hintId, ToolsPrinterChoice* chosen) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_PRINTSETUP;
  std::string d = driver ? driver : "", n = device, o = port ? port : "";
  // The 3 is for the terminating zeros of the three strings.
  size_t size = sizeof(DEVNAMES) + d.size() + n.size() + o.size() + 3;
  pd.hDevNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!pd.hDevNames) return FALSE;
  auto* b = static_cast<BYTE*>(GlobalLock(pd.hDevNames));
  DEVNAMES dn{};
  dn.wDriverOffset = sizeof(DEVNAMES);
  // Offsets count from the start of the block. With an 8-byte header, the driver "PDF" sits at 8,
  // the device "Orvek PDF" at 12 and the port at 22.
  dn.wDeviceOffset = static_cast<WORD>(dn.wDriverOffset + d.size() + 1);
  dn.wOutputOffset = static_cast<WORD>(dn.wDeviceOffset + n.size() + 1);
  // chosen is read here as well as written later, so the caller must set isDefault before the
  // call.
  dn.wDefault = chosen->isDefault ? DN_DEFAULTPRN : 0;
  std::memcpy(b, &dn, sizeof dn);
  std::memcpy(b + dn.wDriverOffset, d.c_str(), d.size() + 1);
  std::memcpy(b + dn.wDeviceOffset, n.c_str(), n.size() + 1);
  std::memcpy(b + dn.wOutputOffset, o.c_str(), o.size() + 1);
  GlobalUnlock(pd.hDevNames);
  SHORT paper = 0, orientation = 0;
  // The dialog gets a copy of the settings, so the slot still holds the old ones if the user
  // cancels. If the copy cannot be allocated, the dialog starts without them.
  if (*slot) {
    DWORD bytes = GlobalSize(*slot);
    const auto* in = static_cast<const DEVMODE*>(GlobalLock(*slot));
    if (in) {
      paper = in->dmPaperSize, orientation = in->dmOrientation;
      if ((pd.hDevMode = GlobalAlloc(GMEM_MOVEABLE, bytes))) {
        std::memcpy(GlobalLock(pd.hDevMode), in, bytes);
        GlobalUnlock(pd.hDevMode);
      }
      GlobalUnlock(*slot);
    }
  }
  BOOL ok = PrintDlg(&pd);
  // An OK that brings no settings counts as a failure and leaves both chosen and the slot
  // unchanged.
  if (ok && pd.hDevMode) {
    auto* b2 = static_cast<const BYTE*>(GlobalLock(pd.hDevNames));
    DEVNAMES out;
    // The dialog may have put another printer's names into the block, so the offsets are read
    // again and dn is not reused.
    std::memcpy(&out, b2, sizeof out);
    lstrcpyn(chosen->device, reinterpret_cast<const char*>(b2 + out.wDeviceOffset), sizeof chosen->device);
    lstrcpyn(chosen->driver, reinterpret_cast<const char*>(b2 + out.wDriverOffset), sizeof chosen->driver);
    lstrcpyn(chosen->port, reinterpret_cast<const char*>(b2 + out.wOutputOffset), sizeof chosen->port);
    chosen->isDefault = (out.wDefault & DN_DEFAULTPRN) != 0;
    GlobalUnlock(pd.hDevNames);
    const auto* mode = static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode));
    // With an empty slot there is nothing to compare with, so no change is reported.
    bool changedPaper = *slot && (mode->dmPaperSize != paper || mode->dmOrientation != orientation);
    GlobalUnlock(pd.hDevMode);
    if (*slot) GlobalFree(*slot);
    *slot = pd.hDevMode;
    // The slot owns the block now; clearing the field keeps the clean-up below from freeing it.
    pd.hDevMode = nullptr;
    // Paper and orientation belong to the report, not to the printer: say so.
    if (changedPaper && hintFlag && module && hintId)
      ToolsMessageBox(module, owner, hintId, 0, 0, MB_OK | MB_ICONINFORMATION);
  } else {
    ok = FALSE;
  }
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  return ok;
}

}  // namespace

// With chosen the common dialog runs, where the user may switch printers; without it the named
// device's own dialog does. On TRUE the old block in the slot has been freed and replaced, so
// other copies of that handle are dead. On FALSE the slot is untouched.
BOOL ToolsDevModeDlg(HWND owner, HGLOBAL* slot, LPCSTR device, LPCSTR driver, LPCSTR port,
                     LPCSTR helpFile, int hintFlag, HINSTANCE module, UINT hintId, ToolsPrinterChoice* chosen) {
  if (!slot || !device || !device[0]) return FALSE;
  if (chosen) return ChoosePrinter(owner, slot, device, driver, port, hintFlag, module, hintId, chosen);
  int size = ExtDeviceMode(owner, nullptr, nullptr, device, port, nullptr, nullptr, 0);
  if (size <= 0) return FALSE;
  HGLOBAL fresh = GlobalAlloc(GHND, static_cast<DWORD>(size));
  if (!fresh) return FALSE;
  auto* out = static_cast<DEVMODE*>(GlobalLock(fresh));
  const DEVMODE* in = *slot ? static_cast<const DEVMODE*>(GlobalLock(*slot)) : nullptr;
  // The settings the dialog starts from, to tell whether paper or orientation changed.
  SHORT paper = 0, orientation = 0;
  // An empty slot has no settings to compare with, so the driver's defaults are fetched without a
  // prompt. The dialog below writes over the same buffer.
  if (in) {
    paper = in->dmPaperSize, orientation = in->dmOrientation;
  } else if (ExtDeviceMode(owner, nullptr, out, device, port, nullptr, nullptr, DM_OUT_BUFFER) == IDOK) {
    paper = out->dmPaperSize, orientation = out->dmOrientation;
  }
  // The driver's own set-up dialog, started from the settings in the slot.
  int answer = ExtDeviceMode(owner, nullptr, out, device, port, in, nullptr,
                             DM_OUT_BUFFER | DM_IN_PROMPT | (in ? DM_IN_BUFFER : 0));
  // Has to be worked out before the unlocking, as out points into the fresh block.
  bool changedPaper = answer == IDOK && (out->dmPaperSize != paper || out->dmOrientation != orientation);
  if (*slot) GlobalUnlock(*slot);
  GlobalUnlock(fresh);
  if (answer != IDOK) {
    GlobalFree(fresh);
    return FALSE;
  }
  // The old settings are given up only after the dialog has succeeded; the driver was reading them
  // through in until then.
  if (*slot) GlobalFree(*slot);
  *slot = fresh;
  // Paper and orientation belong to the report, not to the printer: say so.
  if (changedPaper && hintFlag && module && hintId)
    ToolsMessageBox(module, owner, hintId, 0, 0, MB_OK | MB_ICONINFORMATION);
  return TRUE;
}

// Results are in thousandths of an inch, and either output may be null. Every check comes before
// the first write, so FALSE leaves both outputs as they were.
BOOL ToolsGetPageSize(HDC printer, SIZE* size, RECT* offsets) {
  if (!printer) return FALSE;
  POINT phys{0, 0}, offset{0, 0};
  if (Escape(printer, GETPHYSPAGESIZE, 0, nullptr, &phys) <= 0) return FALSE;
  if (Escape(printer, GETPRINTINGOFFSET, 0, nullptr, &offset) <= 0) return FALSE;
  int dpiX = GetDeviceCaps(printer, LOGPIXELSX), dpiY = GetDeviceCaps(printer, LOGPIXELSY);
  int horz = GetDeviceCaps(printer, HORZRES), vert = GetDeviceCaps(printer, VERTRES);
  if (dpiX <= 0 || dpiY <= 0) return FALSE;
  // 2550 dots at 300 dpi give 2550 * 1000 / 300 = 8500, that is 8.5 inches. MulDiv keeps the
  // product in 64 bits and rounds.
  auto thouX = [&](int v) { return static_cast<SHORT>(MulDiv(v, 1000, dpiX)); };
  auto thouY = [&](int v) { return static_cast<SHORT>(MulDiv(v, 1000, dpiY)); };
  if (size) {
    size->cx = thouX(phys.x);
    size->cy = thouY(phys.y);
  }
  if (offsets) {
    offsets->left = thouX(offset.x);
    offsets->top = thouY(offset.y);
    // What remains of the page after the left offset and the printable width: 2550 - 75 - 2400 =
    // 75 dots, or 250 thousandths at 300 dpi.
    offsets->right = thouX(phys.x - offset.x - horz);
    offsets->bottom = thouY(phys.y - offset.y - vert);
  }
  return TRUE;
}

void ToolsAbortPrint(HDC printer) {
  if (printer) AbortDoc(printer);
}

}  // extern "C"
