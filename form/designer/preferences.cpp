// The preferences dialog "PREFERENCES" ("Voreinstellungen") of one form document: the
// view it opens in, the design aids, the design password, applying changes automatically,
// the query start mode and the page colour. OK changes the document at once and writes all
// options but the protection to section "Form" of the kernel's INI file, as the defaults
// of new documents.
//
// The design password is kept only as the kernel's salted hash, so it can never be shown:
// the password field starts empty. A text typed there replaces the password; a field left
// empty keeps it, and checking "Zugriffsschutz" on an unprotected form without typing
// protects the design with the empty password. Unchecking it drops the hash with the
// protection, so that nothing of an old password stays in the document or its file.
#include <cstring>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/designer/display_page.h"
#include "form/designer/fet_services.h"
#include "form/designer/property_page.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"

namespace {

constexpr WORD kDesignRadio = 30, kDataEntryRadio = 31;
constexpr WORD kProtectBox = 132, kPasswordEdit = 10, kColorCombo = 180;
constexpr int kPasswordLimit = FORM_PASSWORDFIELD - 1;

// The options of the check boxes; flags A or B of the document.
struct Option {
  WORD box;
  bool inFlagsA;
  WORD bit;
};
constexpr Option kOptions[] = {
    {131, true, FORMA_AUTOPROMPT},       {130, true, FORMA_AUTOLABELS}, {133, false, FORMB_AUTOGROUPLABELS},
    {135, false, FORMB_TEMPLATES},       {134, false, FORMB_AUTOAPPLY}, {136, false, FORMB_STARTQBE},
    {kProtectBox, true, FORMA_DESIGNPASSWORD}};

// The keys written, in this order, with the option each stands for.
struct KeyOption {
  UINT key;
  bool inFlagsA;
  WORD bit;
};
constexpr KeyOption kKeys[] = {
    {IDS_FORM_KEY_AUTOLABELS, true, FORMA_AUTOLABELS},     {IDS_FORM_KEY_AUTOGROUP, false, FORMB_AUTOGROUPLABELS},
    {IDS_FORM_KEY_AUTOPROMPT, true, FORMA_AUTOPROMPT},     {IDS_FORM_KEY_TEMPLATES, false, FORMB_TEMPLATES},
    {IDS_FORM_KEY_AUTOAPPLY, false, FORMB_AUTOAPPLY},      {IDS_FORM_KEY_DATAENTRY, false, FORMB_DATAENTRY},
    {IDS_FORM_KEY_STARTQBE, false, FORMB_STARTQBE}};

bool Has(const FormDocument* d, bool inFlagsA, WORD bit) { return (inFlagsA ? d->flagsA : d->flagsB) & bit; }

void Put(FormDocument* d, bool inFlagsA, WORD bit, bool on) {
  WORD& flags = inFlagsA ? d->flagsA : d->flagsB;
  flags = static_cast<WORD>(on ? flags | bit : flags & ~bit);
}

bool Checked(HWND dialog, WORD id) { return IsDlgButtonChecked(dialog, id) == 1; }

bool Usable(HWND dialog, WORD id) {
  HWND c = GetDlgItem(dialog, id);
  return c && IsWindowEnabled(c);
}

void Init(HWND dialog, FormDocument* d) {
  SetWindowLongPtr(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(d));
  CheckRadioButton(dialog, kDesignRadio, kDataEntryRadio, (d->flagsB & FORMB_DATAENTRY) ? kDataEntryRadio : kDesignRadio);
  for (const Option& o : kOptions) CheckDlgButton(dialog, o.box, Has(d, o.inFlagsA, o.bit) ? 1 : 0);
  SendDlgItemMessage(dialog, kPasswordEdit, EM_LIMITTEXT, kPasswordLimit, 0);
  SetDlgItemText(dialog, kPasswordEdit, "");
  if (!(d->flagsA & FORMA_DESIGN)) {
    EnableWindow(GetDlgItem(dialog, kProtectBox), FALSE);
    EnableWindow(GetDlgItem(dialog, kPasswordEdit), FALSE);
  } else if (!(d->flagsA & FORMA_DESIGNPASSWORD)) {
    EnableWindow(GetDlgItem(dialog, kPasswordEdit), FALSE);
  }
  FetFillColorList(GetDlgItem(dialog, kColorCombo), FormGetDefaultPageColor(), FETLIST_SELECT | FETLIST_GRAY);
  DGTLCENTERDIALOG(dialog);
  SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
}

// The design password OK leaves: the typed text's hash; an empty field keeps a protected
// form's password and gives a form protected now the empty one; no protection, no hash.
// FALSE when the hash could not be made (nothing changes then).
bool NewPassword(HWND dialog, const FormDocument* d, BYTE (&field)[FORM_PASSWORDFIELD]) {
  std::memcpy(field, d->designPassword, sizeof field);
  if (!Checked(dialog, kProtectBox)) {
    std::memset(field, 0, sizeof field);
    return true;
  }
  if (!Usable(dialog, kPasswordEdit)) return true;
  char typed[FORM_PASSWORDFIELD] = "";
  GetDlgItemText(dialog, kPasswordEdit, typed, sizeof typed);
  bool ok = true;
  if (typed[0])
    ok = CYPHHASHPASSWORD(typed, field, sizeof field) != FALSE;
  else if (!(d->flagsA & FORMA_DESIGNPASSWORD))
    std::memset(field, 0, sizeof field);
  explicit_bzero(typed, sizeof typed);
  return ok;
}

void WriteDefaults(const FormDocument* d) {
  char section[11] = "";
  FormLoadString(IDS_FORM_SHORTNAME, section, sizeof section);
  for (const KeyOption& k : kKeys) {
    char key[41] = "";
    FormLoadString(k.key, key, sizeof key);
    WritePrivateProfileString(section, key, Has(d, k.inFlagsA, k.bit) ? "1" : "0", FormIniPath());
  }
}

// Without a selection (a page colour not in the list) the colour stays as it is.
bool TakePageColor(HWND dialog, FormDocument* d) {
  HWND combo = GetDlgItem(dialog, kColorCombo);
  LRESULT selected = combo ? SendMessage(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (selected == CB_ERR) return false;
  auto color = static_cast<COLORREF>(SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  bool changed = color != FormGetDefaultPageColor();
  FormSetDefaultPageColor(color);
  if (d->form) {
    FomColors colors{};
    if (FomGetProp(d->form, FOMP_COLORS, &colors, sizeof colors) != sizeof colors) colors = FomColors{};
    changed |= colors.background != color;
    colors.background = color;
    FomSendMessage(d->form, FOMM_SETCOLORS, reinterpret_cast<LPARAM>(&colors), 1);
  }
  return changed;
}

void Ok(HWND dialog, FormDocument* d) {
  BYTE password[FORM_PASSWORDFIELD];
  if (!NewPassword(dialog, d, password)) {
    FormMessage(dialog, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONHAND);
    return;
  }
  SetDlgItemText(dialog, kPasswordEdit, "");
  // What the form file keeps: a change makes the form changed.
  constexpr WORD kFileFlagsA = FORMA_AUTOPROMPT | FORMA_AUTOLABELS | FORMA_DESIGNPASSWORD;
  constexpr WORD kFileFlagsB = FORMB_AUTOGROUPLABELS;
  WORD oldA = d->flagsA, oldB = d->flagsB;
  bool changed = std::memcmp(password, d->designPassword, sizeof password) != 0;
  std::memcpy(d->designPassword, password, sizeof password);
  explicit_bzero(password, sizeof password);
  Put(d, false, FORMB_DATAENTRY, Checked(dialog, kDataEntryRadio));
  for (const Option& o : kOptions) Put(d, o.inFlagsA, o.bit, Checked(dialog, o.box));
  changed |= TakePageColor(dialog, d);
  changed |= ((oldA ^ d->flagsA) & kFileFlagsA) || ((oldB ^ d->flagsB) & kFileFlagsB);
  if (changed) d->flagsA |= FORMA_MODIFIED;
  WriteDefaults(d);
  EndDialog(dialog, 1);
}

}  // namespace

extern "C" BOOL CALLBACK DLGPREFERENCES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<FormDocument*>(GetWindowLongPtr(dialog, DWL_USER));
  switch (message) {
    case WM_INITDIALOG:
      if (!lParam) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      Init(dialog, reinterpret_cast<FormDocument*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (d && Usable(dialog, IDOK)) Ok(dialog, d);
          return TRUE;
        case IDCANCEL:
          SetDlgItemText(dialog, kPasswordEdit, "");
          EndDialog(dialog, 0);
          return TRUE;
        case kProtectBox:
          EnableWindow(GetDlgItem(dialog, kPasswordEdit),
                       Usable(dialog, kProtectBox) && Checked(dialog, kProtectBox) ? TRUE : FALSE);
          return TRUE;
        default: break;
      }
      break;
    case CTLM_OWNERDRAW: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != kColorCombo) break;
      FetDrawColorItem(item);
      return TRUE;
    }
    case KDM_HELP:
      KrnShowHelp(lParam, HELP_FET_PREFERENCES);
      return TRUE;
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

int FetShowPreferencesDialog(HWND owner, FormDocument* document) {
  if (!document) return 0;
  int result = static_cast<int>(DialogBoxParam(FormModuleInstance(), "PREFERENCES", owner, DLGPREFERENCES,
                                               reinterpret_cast<LPARAM>(document)));
  if (result == -1) {
    FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONHAND);
    result = 0;
  }
  if (owner) UpdateWindow(owner);
  return result;
}
