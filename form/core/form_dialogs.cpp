// The font, open-file and colour dialogs on the form's records and the form information
// dialog. The common dialogs open on the module's own templates ("ObjectFont", "LabelFont",
// "FormFont", "FormFileOpen", "FormColor") and, but for the colour, through BUTTONHOOK,
// which centres them over their owner. The colour record lives from its first use to the
// close of a form document.
#include "form/core/form_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/document_window.h"
#include "form/designer/fet_services.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "platform/win/win_commdlg.h"

namespace {

// Handed to DocEditDescription by FormEditDescription for both of its modes.
constexpr WORD kInformationHelp = 0x6855;
// CF_INITTOLOGFONTSTRUCT makes the dialog open on the LOGFONT built from the record.
// FormFontDialogFlags then takes choices away from this set.
constexpr DWORD kBaseFlags = CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;

// Falls back to 96 both without a DC and for a reported 0, so the result can serve as the divisor
// in FormFontFromDialog.
int PixelsPerInch(HWND owner) {
  HDC dc = GetDC(owner);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(owner, dc);
  return dpi ? dpi : 96;
}

// Written by each FormAskOpenFileName, with an empty string after a cancel.
char chosenFile[256];
HGLOBAL colorRecord;  // a CHOOSECOLOR and its sixteen custom colours

// One block holds both parts because the dialog record points at the custom colours beside it.
struct ColorRecord {
  CHOOSECOLOR dialog;
  COLORREF custom[16];
};

}  // namespace

// A mixed value hides its whole group: a mixed bold also withholds italic, and one mixed
// underline, strikeout or colour withholds all three effects. FormFontFromDialog reads the same
// flags, so what is hidden here stays unchanged in the record.
DWORD FormFontDialogFlags(const FomFontSummary& f) {
  DWORD flags = kBaseFlags;
  if (f.pointSize == 0) flags |= CF_NOSIZESEL;
  if (f.bold == 2 || f.italic == 2) flags |= CF_NOSTYLESEL;
  if (!f.faceName[0]) flags |= CF_NOFACESEL;
  if (f.underline == 2 || f.strikeout == 2 || f.textColor == -1) flags &= ~CF_EFFECTS;
  return flags;
}

void FormFontToLogFont(const FomFontSummary& f, int dpi, LOGFONT* out) {
  *out = LOGFONT{};
  // A negative height asks for the character height without internal leading, which is what a
  // point size measures. 10 points at 96 dpi give -13. A size of 0 leaves lfHeight at 0, the font
  // mapper's default.
  if (f.pointSize) out->lfHeight = static_cast<decltype(out->lfHeight)>(-MulDiv(dpi, f.pointSize, 72));
  // Only 1 counts as set. A mixed 2 goes in as normal, which does no harm since the style is then
  // not taken back.
  out->lfWeight = f.bold == 1 ? FW_BOLD : FW_NORMAL;
  out->lfItalic = f.italic == 1;
  out->lfUnderline = f.underline == 1;
  out->lfStrikeOut = f.strikeout == 1;
  lstrcpyn(out->lfFaceName, f.faceName, sizeof out->lfFaceName);
}

void FormFontFromDialog(const LOGFONT& chosen, COLORREF color, DWORD flags, int dpi, FomFontSummary* f) {
  // The height may carry either sign, hence the absolute value. -13 at 96 dpi gives -9.75, rounded
  // to -10, so 10 points survive the round trip.
  if (!(flags & CF_NOSIZESEL)) f->pointSize = static_cast<WORD>(std::abs(MulDiv(chosen.lfHeight, 72, dpi)));
  if (!(flags & CF_NOFACESEL)) lstrcpyn(f->faceName, chosen.lfFaceName, sizeof f->faceName);
  if (!(flags & CF_NOSTYLESEL)) {
    f->bold = chosen.lfWeight >= FW_BOLD;
    f->italic = chosen.lfItalic != 0;
  }
  // This flag has the opposite sense of the three above: effects are taken when it is present, not
  // when it is absent.
  if (flags & CF_EFFECTS) {
    f->underline = chosen.lfUnderline != 0;
    f->strikeout = chosen.lfStrikeOut != 0;
    f->textColor = static_cast<LONG>(color);
  }
}

// Converts the record to a LOGFONT, runs the dialog and converts back. On cancel or failure the
// record is left as it was.
BOOL FormChooseFont(HWND owner, FormDocument*, WORD kind, FomFontSummary* font) {
  if (!font) return FALSE;
  // The same resolution must serve both conversions, or an untouched size would come back changed.
  int dpi = PixelsPerInch(owner);
  LOGFONT logFont;
  FormFontToLogFont(*font, dpi, &logFont);
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = &logFont;
  cf.Flags = FormFontDialogFlags(*font) | CF_ENABLEHOOK | CF_ENABLETEMPLATE;
  cf.hInstance = FormModuleInstance();
  cf.lpTemplateName = kind == FORMFONT_OBJECT ? "ObjectFont" : kind == FORMFONT_LABEL ? "LabelFont" : "FormFont";
  cf.lpfnHook = BUTTONHOOK;
  // A mixed colour opens as 0 (black). It cannot reach the record, because CF_EFFECTS is then off.
  cf.rgbColors = font->textColor == -1 ? 0 : static_cast<COLORREF>(font->textColor);
  cf.nFontType = SCREEN_FONTTYPE;
  if (!ChooseFont(&cf)) return FALSE;
  FormFontFromDialog(logFont, cf.rgbColors, cf.Flags, dpi, font);
  return TRUE;
}

// Collects the common font, lets the user change it and applies it, stopping at the first step
// that fails. The modified flag is set only after the apply succeeded.
BOOL FormChooseMarkedFont(HWND owner, FormDocument* d, WORD kind) {
  if (!d || !d->form) return FALSE;
  FomFontSummary font{};
  FormGetDefaultFont(kind, &font);  // the defaults are read before the first font dialog
  if (!FomCollectMarkedFont(d->form, d->currentObject, &font)) return FALSE;
  if (!FormChooseFont(owner, d, kind, &font)) return FALSE;
  if (!FomApplyMarkedFont(d->form, d->currentObject, &font)) return FALSE;
  d->flagsA |= FORMA_MODIFIED;
  return TRUE;
}

namespace {
// The document may be null: the default is then stored and no ribbon is refreshed.
BOOL ChooseDefaultFont(HWND owner, FormDocument* d, WORD kind) {
  FomFontSummary font{};
  if (!FormGetDefaultFont(kind, &font) || !FormChooseFont(owner, d, kind, &font)) return FALSE;
  FormStoreDefaultFont(kind, &font);
  // The ribbon shows the font the next object drawn will get.
  if (d && d->designRibbon && IsWindow(d->designRibbon) && FetToolDefaultFont(d->toolCommand) == kind)
    FormApplyDefaultFontToRibbon(d->designRibbon, kind);
  return TRUE;
}
}  // namespace

BOOL FormChooseDefaultObjectFont(HWND owner, FormDocument* d) { return ChooseDefaultFont(owner, d, FORMFONT_OBJECT); }
BOOL FormChooseDefaultLabelFont(HWND owner, FormDocument* d) { return ChooseDefaultFont(owner, d, FORMFONT_LABEL); }

void FormEditDescription(HWND owner, FormDocument* d, WORD mode) {
  if (!d) return;
  char caption[64], label[64] = "", text[255];
  FormLoadString(mode ? IDS_FORM_FILEDESCRIPTION : IDS_FORM_INFOCAPTION, caption, sizeof caption);
  if (!mode) FormLoadString(IDS_FORM_LOGINLABEL, label, sizeof label);
  if (!DocEditDescription(owner, d->description, caption, label, d->database, d->user, d->file, kInformationHelp,
                          text))
    return;
  // An empty text frees the block and clears the handle, keeping the rule that the description is
  // 0 or a block with text.
  if (!text[0]) {
    if (d->description) GlobalFree(d->description);
    d->description = nullptr;
  } else if (HGLOBAL block = DocStoreText(d->description, text)) {
    d->description = block;
  }
  d->flagsA |= FORMA_MODIFIED;
}

// Returns TRUE on a cancel too, so the caller must look for an empty FormChosenFileName().
BOOL FormAskOpenFileName(HWND owner, FormDocument* document) {
  char filter[128] = "", file[256] = "", title[256] = "", folder[256] = "";
  FormLoadString(IDS_FORM_REPORTFILTER, filter, sizeof filter);
  // The dialog wants parts ended by NUL and a double NUL at the end. "Reports|*.rpt|" becomes two
  // NUL-ended parts, and the string's own terminator supplies the second NUL. The test also keeps
  // n - 1 from wrapping on an empty string.
  if (size_t n = std::strlen(filter)) {
    char separator = filter[n - 1];  // the text's last character separates its parts
    for (char* c = filter; *c; ++c)
      if (*c == separator) *c = 0;
  }
  GetWindowsDirectory(folder, sizeof folder);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = FormModuleInstance();
  ofn.lpTemplateName = "FormFileOpen";
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrInitialDir = folder;
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  ofn.lCustData = reinterpret_cast<LPARAM>(document);
  ofn.lpfnHook = BUTTONHOOK;
  if (!GetOpenFileName(&ofn)) file[0] = 0;
  lstrcpyn(chosenFile, file, sizeof chosenFile);
  return TRUE;
}

// Points into the module's buffer, which the next FormAskOpenFileName overwrites; copy the path to
// keep it.
LPCSTR FormChosenFileName() { return chosenFile; }

BOOL FormAskPageColor(HWND owner, FormDocument* document, COLORREF* color) {
  if (!colorRecord) {
    colorRecord = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ColorRecord) + 1);
    auto* r = colorRecord ? static_cast<ColorRecord*>(GlobalLock(colorRecord)) : nullptr;
    if (!r) {
      // Copes with a failed allocation as well as a failed lock, and leaves the handle null so
      // that the next call tries again.
      FormFreeColorRecord();
      return FALSE;
    }
    HDC dc = GetDC(owner);
    COLORREF background = dc ? GetBkColor(dc) : RGB(255, 255, 255);
    if (dc) ReleaseDC(owner, dc);
    for (COLORREF& c : r->custom) c = background;
    r->dialog.lStructSize = sizeof r->dialog;
    GlobalUnlock(colorRecord);
  }
  auto* r = static_cast<ColorRecord*>(GlobalLock(colorRecord));
  if (!r) return FALSE;
  r->dialog.hwndOwner = owner;
  // Set anew on every call: the block is moveable, so its address may differ from one lock to the
  // next.
  r->dialog.lpCustColors = r->custom;
  r->dialog.Flags = CC_RGBINIT | CC_ENABLETEMPLATE;
  r->dialog.hInstance = reinterpret_cast<HWND>(FormModuleInstance());
  r->dialog.lpTemplateName = "FormColor";
  r->dialog.rgbResult = color ? *color : 0;
  r->dialog.lCustData = reinterpret_cast<LPARAM>(document);
  // The block stays locked while the dialog is open, since the dialog writes its result and the
  // custom colours into it. Those colours thus last until the next call.
  BOOL chosen = ChooseColor(&r->dialog);
  if (chosen && color) *color = r->dialog.rgbResult;
  GlobalUnlock(colorRecord);
  return chosen;
}

// Acts on WM_INITDIALOG alone; returning 0 for the rest leaves them to the dialog's own handling.
UINT CALLBACK BUTTONHOOK(HWND dialog, UINT message, WPARAM, LPARAM) {
  constexpr UINT kDialogLook = 4040;
  if (message != WM_INITDIALOG) return 0;
  SendMessage(dialog, kDialogLook, 1, 0);
  // Centred over the owner, or over the screen without one, and kept on the screen.
  RECT box, over;
  GetWindowRect(dialog, &box);
  HWND owner = GetParent(dialog);
  if (owner)
    GetWindowRect(owner, &over);
  else
    over = RECT{0, 0, static_cast<SHORT>(GetSystemMetrics(SM_CXSCREEN)), static_cast<SHORT>(GetSystemMetrics(SM_CYSCREEN))};
  int width = box.right - box.left, height = box.bottom - box.top;
  // An owner from 100 to 500 and a dialog 300 wide give 100 + (400 - 300) / 2 = 150.
  int x = over.left + (over.right - over.left - width) / 2, y = over.top + (over.bottom - over.top - height) / 2;
  // The lower bound is applied last, so a dialog wider than the screen starts at 0 and keeps its
  // left edge visible.
  x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
  y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 1;
}

// Clearing the handle prevents a second free and makes FormAskPageColor build a new record.
void FormFreeColorRecord() {
  if (colorRecord) GlobalFree(colorRecord);
  colorRecord = nullptr;
}
