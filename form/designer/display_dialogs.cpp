// The display dialogs of the object classes ("EditDisplay" ... "GroupDisplay", opened by
// design command 7242 or a double click) and the display defaults of new objects
// ("DisplayDefaults", command 7208).
//
// Each display dialog describes its controls in a DisplayPageDesc and leaves the rest to
// the display page: filled from the current or every marked object when it opens, applied
// on OK, which keeps the dialog open (the faulty entry focused) while an entry does not
// convert. While a dialog is up the module keeps the document it was opened for and the
// marked count its title was made with; the dialogs are modal, so one record serves all.
#include <cstring>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/display_page.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"

namespace {

// Control ids are local to a dialog template, so 100 can be the format button here and the object
// font button in "DisplayDefaults".
constexpr WORD kFormatButton = 100;
constexpr WORD kInsertFromFile = 104, kInsertObject = 105;
// These are the command values sent on to the picture object. The ids of the buttons that trigger
// them, 104 and 105, never leave the dialog.
constexpr WORD kInsertPictureCommand = 4791, kInsertObjectCommand = 4790;

// One member of the family: its template, kind, attributes and the controls that differ
// from the common coordinate part.
struct Member {
  // Doubles as the resource name of the dialog template, handed unchanged to DialogBoxParam.
  const char* name;
  DWORD help;
  // The kind does not identify a member: Edit, Multi and Group all use DPK_FIELD. Code that needs
  // one particular dialog therefore compares the Member's address, as in m == &kPicture.
  WORD kind;
  // Says which attributes the page handles. A bit set here needs its control ids filled in by
  // `controls`, so the two must be changed together.
  DWORD mask;
  // May be null, in which case the common part stands alone. It runs after the common ids are set
  // and may therefore replace them.
  void (*controls)(DisplayPageDesc*);
};

// Builds the page description afresh from the member at each call, so a caller can alter its copy
// without touching later ones. Value initialisation leaves every id that is not assigned at 0, and
// the dialog code reads 0 as "this dialog has no such control".
DisplayPageDesc Common(const Member& m) {
  DisplayPageDesc d{};
  d.kind = m.kind;
  d.mask = m.mask;
  d.topEdit = 10, d.leftEdit = 11, d.widthEdit = 12, d.heightEdit = 13;
  d.positionGroup = 98, d.sizeGroup = 99;
  d.captionLabel = 200;
  d.topLabel = 90, d.leftLabel = 92, d.widthLabel = 94, d.heightLabel = 96;
  d.topUnit = 91, d.leftUnit = 93, d.widthUnit = 95, d.heightUnit = 97;
  // Has to come last: the column dialog replaces the coordinate edits set above, and an earlier
  // call would have its ids overwritten.
  if (m.controls) m.controls(&d);
  return d;
}

// The alignment buttons are given as a range, so their ids must stay consecutive: 30, 31, 32.
void Align(DisplayPageDesc* d) { d->alignFirst = 30, d->alignLast = 32; }
void Format(DisplayPageDesc* d) { d->formatCombo = 180, d->formatButton = kFormatButton; }

const Member kEdit{"EditDisplay", 26626, DPK_FIELD,
                   DPA_POSITION | DPA_HIDDEN | DPA_ALIGN | DPA_BACKCOLOR | DPA_MASKED | DPA_CASE | DPA_FORMAT,
                   [](DisplayPageDesc* d) {
                     // The check box for DPA_HIDDEN has a different id from template to template
                     // (130, 132 or 133), which is why each member sets it and Common does not.
                     d->hiddenCheck = 133;
                     Align(d);
                     d->secondColorCombo = 181;
                     d->maskedCheck = 130;
                     d->upperCheck = 131, d->lowerCheck = 132;
                     Format(d);
                   }};
// Shares its kind with kEdit, but 130 and 131 are the case boxes here, where kEdit has the masked
// box and the upper case box. Ids cannot be carried over from one member to another.
const Member kMulti{"MultiDisplay", 26627, DPK_FIELD,
                    DPA_POSITION | DPA_HIDDEN | DPA_ALIGN | DPA_BACKCOLOR | DPA_CASE | DPA_VSCROLL,
                    [](DisplayPageDesc* d) {
                      d->hiddenCheck = 132;
                      Align(d);
                      d->secondColorCombo = 181;
                      d->upperCheck = 130, d->lowerCheck = 131;
                      d->vscrollCheck = 133;
                    }};
const Member kList{"ListDisplay", 26628, DPK_LIST, DPA_POSITION | DPA_HIDDEN | DPA_BACKCOLOR | DPA_FORMAT | DPA_SORTED,
                   [](DisplayPageDesc* d) {
                     d->hiddenCheck = 130;
                     d->secondColorCombo = 181;
                     Format(d);
                     d->sortedCheck = 131;
                   }};
const Member kMut{"MutDisplay", 26629, DPK_BUTTON, DPA_POSITION | DPA_HIDDEN | DPA_CAPTION | DPA_LABELLEFT,
                  [](DisplayPageDesc* d) {
                    d->hiddenCheck = 130;
                    d->captionEdit = 14;
                    d->labelLeftCheck = 131;
                  }};
const Member kTable{"TableDisplay", 26630, DPK_TABLE, DPA_POSITION | DPA_HIDDEN | DPA_BACKCOLOR | DPA_TABLEOPTIONS,
                    [](DisplayPageDesc* d) {
                      d->hiddenCheck = 130;
                      d->secondColorCombo = 181;
                      // The position in this array carries the meaning, not the id, so the entries
                      // must not be sorted. The id less 131 gives the bit: 134 stands second and
                      // belongs to bit 3.
                      const WORD options[7] = {131, 134, 132, 133, 135, 136, 137};  // bits 0, 3, 1, 2, 4, 5, 6
                      // Copies seven WORDs, so tableOptionChecks must have room for at least that
                      // many.
                      std::memcpy(d->tableOptionChecks, options, sizeof options);
                    }};
const Member kColumn{"ColDisplay", 26631, DPK_TABLECOLUMN,
                     DPA_POSITION | DPA_HIDDEN | DPA_ALIGN | DPA_CASE | DPA_FORMAT | DPA_CAPTION | DPA_OVERFLOW,
                     [](DisplayPageDesc* d) {
                       // Edit 10 is the column position, edit 11 the width.
                       d->topEdit = d->leftEdit = 10;
                       // Both pairs of coordinates share one edit each, which replaces the ids 10
                       // to 13 from Common.
                       d->widthEdit = d->heightEdit = 11;
                       d->hiddenCheck = 132;
                       Align(d);
                       d->upperCheck = 130, d->lowerCheck = 131;
                       Format(d);
                       // Edit 12 is free for the caption only because widthEdit was moved from 12
                       // to 11 above.
                       d->captionEdit = 12;
                       d->overflowCheck = 133;
                     }};
const Member kStatic{"StaticDisplay", 26632, DPK_STATIC, DPA_POSITION | DPA_HIDDEN | DPA_ALIGN | DPA_VALIGN | DPA_CAPTION,
                     [](DisplayPageDesc* d) {
                       d->hiddenCheck = 130;
                       Align(d);
                       d->valignFirst = 33, d->valignLast = 35;
                       d->captionEdit = 14;
                     }};
const Member kLine{"LineDisplay", 26633, DPK_LINE,
                   DPA_POSITION | DPA_HIDDEN | DPA_THICKNESS | DPA_FORECOLOR | DPA_BORDERSTYLE, [](DisplayPageDesc* d) {
                     d->hiddenCheck = 130;
                     d->thicknessCombo = 180;
                     d->firstColorCombo = 181;
                     d->borderStyleCombo = 182;
                   }};
// Shared by the frame and picture members. The picture calls it first and then changes what
// differs.
void FrameControls(DisplayPageDesc* d) {
  d->hiddenCheck = 130;
  d->thicknessCombo = 180;
  d->firstColorCombo = 181;
  d->secondColorCombo = 183;
  d->borderStyleCombo = 182;
  d->cornersRounded = 31, d->cornersSquare = 30;
}
// The picture member adds its own bits to this mask, so a bit added here appears in both dialogs
// and needs its control in FrameControls.
constexpr DWORD kFrameMask =
    DPA_POSITION | DPA_HIDDEN | DPA_THICKNESS | DPA_FORECOLOR | DPA_BACKCOLOR | DPA_BORDERSTYLE | DPA_CORNERS;
const Member kFrame{"FrameDisplay", 26640, DPK_FRAME, kFrameMask, FrameControls};
const Member kPicture{"PictureDisplay", 26641, DPK_PICTURE, kFrameMask | DPA_SCALE | DPA_ASOBJECT,
                      [](DisplayPageDesc* d) {
                        FrameControls(d);
                        // Must follow FrameControls, which put the hidden box at 130. In the
                        // picture template 130 is the scale box, so without this line both
                        // attributes would use one control.
                        d->hiddenCheck = 132;
                        d->scaleCheck = 130;
                        d->asObjectCheck = 131;
                      }};
const Member kGroup{"GroupDisplay", 26642, DPK_FIELD, DPA_POSITION | DPA_HIDDEN | DPA_CAPTION, [](DisplayPageDesc* d) {
                      d->hiddenCheck = 130;
                      d->captionEdit = 14;
                    }};

// Filled in two steps: ShowDisplayDialog sets the member before the dialog is created, and
// WM_INITDIALOG adds the document and the marked count. A non-null member also means that a
// display dialog is up.
struct OpenDialog {
  const Member* member = nullptr;
  FormDocument* document = nullptr;
  int marked = 0;
} g_open;


// Looked up at each use, not stored, so it follows the document's current object. Gives null until
// WM_INITDIALOG has set the document.
FormObject* Current() { return g_open.document ? g_open.document->currentObject : nullptr; }
FormObject* Form() { return g_open.document ? g_open.document->form : nullptr; }

// The format combo made again after the format list changed: the entry that was selected
// stays selected when it is still there, else "[Unformatiert]".
void RebuildFormatCombo(HWND dialog, WORD id) {
  HWND combo = GetDlgItem(dialog, id);
  if (!combo) return;
  char kept[256] = "";
  LRESULT selected = SendMessage(combo, CB_GETCURSEL, 0, 0);
  // An index of 0 or below means the first entry or no selection, and then nothing is read. The
  // length test leaves room for the terminator: 255 characters still fit in `kept`, 256 do not.
  if (selected > 0 && SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0) < 256)
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(kept));
  // Drawing is off while the list is emptied and refilled, to avoid flicker. Turning it on again
  // does not repaint what was missed, hence the InvalidateRect at the end.
  SendMessage(combo, WM_SETREDRAW, FALSE, 0);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  // The text has to be fetched before CB_RESETCONTENT, since the old entries are gone by now.
  // Matching by text and not by index lets the selection survive a list whose order changed.
  FetFillFormatCombo(combo, Form(), kept);
  SendMessage(combo, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(combo, nullptr, TRUE);
}

// The owner-drawn item of a combo box of the dialog, by the control it is in.
void DrawItem(const DisplayPageDesc& d, const DRAWITEMSTRUCT* item) {
  if (!item) return;
  // The id is tested for non-zero along with each comparison, because combos a member lacks are 0
  // in the description and a 0 id would otherwise match them. Border styles are painted by kind:
  // frames and pictures use the frame painter, the others the line painter.
  WORD id = static_cast<WORD>(item->CtlID);
  if (id && (id == d.firstColorCombo || id == d.secondColorCombo))
    FetDrawColorItem(item);
  else if (id && id == d.thicknessCombo)
    FetDrawThicknessItem(item);
  else if (id && id == d.borderStyleCombo)
    (d.kind == DPK_FRAME || d.kind == DPK_PICTURE) ? FetDrawFrameStyleItem(item) : FetDrawLineStyleItem(item);
}

BOOL CALLBACK DisplayDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const Member* m = g_open.member;
  // After ShowDisplayDialog has cleared the record there is no member to work with, so the message
  // is left unhandled.
  if (!m) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      // Must be the first step, since Form() and Current() read the document from the record and
      // would give null in the calls below.
      g_open.document = reinterpret_cast<FormDocument*>(lParam);
      // The count returned with the caption is kept for IDOK, so the page is applied with the same
      // count it was filled with.
      g_open.marked = FrtSetDialogCaption(dialog, Form(), Current());
      DisplayPageDesc d = Common(*m);
      FetFillDisplayPage(dialog, Form(), Current(), g_open.marked, &d);
      // The insert commands go to the current object alone, so both buttons are disabled when
      // several pictures are marked.
      if (m == &kPicture && g_open.marked > 1) {
        EnableWindow(GetDlgItem(dialog, kInsertFromFile), FALSE);
        EnableWindow(GetDlgItem(dialog, kInsertObject), FALSE);
      }
      DGTLCENTERDIALOG(dialog);
      SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wParam);
      DisplayPageDesc d = Common(*m);
      if (id == IDOK) {
        HWND ok = GetDlgItem(dialog, IDOK);
        // An IDOK command that arrives while the button is disabled is swallowed: nothing is
        // applied and the dialog stays open.
        if (ok && !IsWindowEnabled(ok)) return TRUE;
        // Added to the local copy only. Filling the page on opening runs without this bit.
        d.mask |= DPA_REPORTERRORS;
        // A negative result leaves the dialog open. Result 1 is what later makes ShowDisplayDialog
        // mark the form modified.
        if (FetApplyDisplayPage(dialog, Form(), Current(), g_open.marked, &d) >= 0) EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if ((d.mask & DPA_CASE) && (id == d.upperCheck || id == d.lowerCheck) && HIWORD(lParam) == BN_CLICKED) {
        // Upper and lower case exclude each other, but both may be off. In the edit dialog a click
        // on 131 clears 132 if it was checked, and the other way round.
        WORD other = id == d.upperCheck ? d.lowerCheck : d.upperCheck;
        if (IsDlgButtonChecked(dialog, other)) CheckDlgButton(dialog, other, 0);
        return TRUE;
      }
      if ((d.mask & DPA_FORMAT) && id == d.formatButton && d.formatButton) {
        // The combo is rebuilt only when the format dialog reports a non-zero result; otherwise
        // its list and selection stay untouched.
        if (g_open.document && FetShowFormatDialog(dialog, g_open.document, FOMP_FORMATLIST))
          RebuildFormatCombo(dialog, d.formatCombo);
        return TRUE;
      }
      if (m == &kPicture && (id == kInsertFromFile || id == kInsertObject)) {
        // Without a current object the click is still consumed, but no command is sent.
        if (FormObject* picture = Current())
          FomSendMessage(picture, FOMM_COMMAND, id == kInsertFromFile ? kInsertPictureCommand : kInsertObjectCommand, 0);
        return TRUE;
      }
      break;
    }
    case CTLM_OWNERDRAW: {
      // The description is needed here only to map the control id to its painter.
      DrawItem(Common(*m), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    case KDM_HELP: return KrnShowHelp(lParam, m->help);
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

// Runs the member's dialog on the document; a changed form is marked modified.
int ShowDisplayDialog(HWND owner, FormDocument* document, const Member& member) {
  // A second dialog is refused while one is up, as it would overwrite the shared record. The
  // caller gets 0, the same as for Cancel.
  if (!document || g_open.member) return 0;
  // Must precede DialogBoxParam: the dialog procedure can be called before WM_INITDIALOG and finds
  // its member only through this record.
  g_open = OpenDialog{&member, nullptr, 0};
  auto result = static_cast<int>(DialogBoxParam(FormModuleInstance(), member.name, owner, DisplayDialogProc,
                                                reinterpret_cast<LPARAM>(document)));
  // Cleared on every outcome, failure included; a member left behind would block all later display
  // dialogs.
  g_open = OpenDialog{};
  // DialogBoxParam gives -1 when the dialog could not be created. It is turned into 0, so callers
  // see just 1 for applied and 0 for everything else.
  if (result == -1) {
    FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
    result = 0;
  }
  if (result == 1) document->flagsA |= FORMA_MODIFIED;
  if (owner) UpdateWindow(owner);
  return result;
}

// ---- Display defaults ----

constexpr WORD kLabelFirst = 33, kLabelLast = 36, kAlignFirst = 30, kAlignLast = 32;
constexpr WORD kFitPicture = 38, kBestSizePicture = 39;
constexpr WORD kLineColor = 180, kStrokeColor = 181, kLineStyle = 182, kBorderStyle = 183, kThickness = 184;
constexpr WORD kObjectFont = 100, kLabelFont = 101;
constexpr DWORD kDefaultsHelp = 26625;

// Set by WM_INITDIALOG and cleared once the dialog has closed. It may be null, and then label
// placement and alignment go to the ini file only.
FormDocument* g_defaultsDocument = nullptr;

// The index of the set button of a group, -1 when none is set.
int SetButton(HWND dialog, WORD first, WORD last) {
  for (WORD id = first; id <= last; ++id)
    if (IsDlgButtonChecked(dialog, id) == 1) return id - first;
  // Callers take -1 as "leave the setting alone". For the label group, button 35 set gives 35 - 33
  // = 2.
  return -1;
}

// Section "Form", key of string `key`, as a number.
int ReadFormKey(UINT key) {
  char section[32] = "", name[64] = "";
  FormLoadString(IDS_FORM_SHORTNAME, section, sizeof section);
  FormLoadString(key, name, sizeof name);
  // A missing key reads as 0, which selects the first button of its group.
  return static_cast<int>(GetPrivateProfileInt(section, name, 0, FormIniPath()));
}
void WriteFormKey(UINT key, int value) {
  // `text` holds seven characters and the terminator, ample for the button indexes written here (0
  // to 3) but not for an arbitrary int.
  char section[32] = "", name[64] = "", text[8];
  FormLoadString(IDS_FORM_SHORTNAME, section, sizeof section);
  FormLoadString(key, name, sizeof name);
  wsprintf(text, "%d", value);
  WritePrivateProfileString(section, name, text, FormIniPath());
}

void InitDefaults(HWND dialog) {
  SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
  int label = ReadFormKey(IDS_FORM_KEY_LABELPLACEMENT), align = ReadFormKey(IDS_FORM_KEY_ALIGNMENT);
  // A stored value outside the group checks no button: 2 checks button 35, while 7 checks none. On
  // OK SetButton then returns -1, and the stored value is kept unless the user picks a button.
  if (label >= 0 && label <= kLabelLast - kLabelFirst) CheckRadioButton(dialog, kLabelFirst, kLabelLast, kLabelFirst + label);
  if (align >= 0 && align <= kAlignLast - kAlignFirst) CheckRadioButton(dialog, kAlignFirst, kAlignLast, kAlignFirst + align);
  CheckRadioButton(dialog, kFitPicture, kBestSizePicture,
                   FormGetDefaultPictureDisplay() == 0 ? kFitPicture : kBestSizePicture);
  FormStrokeDefault stroke{};
  FormLineDefault line{}, border{};
  FormGetDefaultStroke(&stroke);
  FormGetDefaultLine(&line);
  FormGetDefaultBorder(&border);
  // The list selects the entry whose data equals the current value. A colour that is not in the
  // list leaves the combo without a selection.
  FetFillColorList(GetDlgItem(dialog, kLineColor), static_cast<DWORD>(line.color), FETLIST_SELECT);
  FetFillColorList(GetDlgItem(dialog, kStrokeColor), static_cast<DWORD>(stroke.color), FETLIST_SELECT);
  FetFillLineStyleList(GetDlgItem(dialog, kLineStyle), static_cast<DWORD>(line.style), FETLIST_SELECT);
  FetFillFrameStyleList(GetDlgItem(dialog, kBorderStyle), static_cast<DWORD>(border.style), FETLIST_SELECT);
  // The one thickness combo shows the line's value; the border's own thickness is not shown.
  FetFillThicknessList(GetDlgItem(dialog, kThickness), static_cast<DWORD>(line.thickness), FETLIST_SELECT);
  DGTLCENTERDIALOG(dialog);
}

bool Selected(HWND dialog, WORD id, DWORD* data) {
  LRESULT i = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL is negative without a selection; `data` is then left as it was and must not be
  // used.
  if (i < 0) return false;
  *data = static_cast<DWORD>(SendDlgItemMessage(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  return true;
}

void ApplyDefaults(HWND dialog) {
  FormDocument* d = g_defaultsDocument;
  // Both groups are handled alike: the index goes to the document, if there is one, and to the ini
  // file, from which InitDefaults reads it next time.
  int label = SetButton(dialog, kLabelFirst, kLabelLast), align = SetButton(dialog, kAlignFirst, kAlignLast);
  if (label >= 0) {
    if (d) d->labelPlacement = static_cast<WORD>(label);
    WriteFormKey(IDS_FORM_KEY_LABELPLACEMENT, label);
  }
  if (align >= 0) {
    if (d) d->alignment = static_cast<WORD>(align);
    WriteFormKey(IDS_FORM_KEY_ALIGNMENT, align);
  }
  // Gives 0 for kFitPicture and 1 for kBestSizePicture, matching the test for 0 in InitDefaults.
  int picture = SetButton(dialog, kFitPicture, kBestSizePicture);
  if (picture >= 0) FormSetDefaultPictureDisplay(static_cast<SHORT>(picture));
  // A combo without a selection keeps its default.
  FormStrokeDefault stroke{};
  FormLineDefault line{}, border{};
  // The current defaults are loaded first, so that a combo without a selection writes back the old
  // value and not zero.
  FormGetDefaultStroke(&stroke);
  FormGetDefaultLine(&line);
  FormGetDefaultBorder(&border);
  DWORD data = 0;
  if (Selected(dialog, kStrokeColor, &data)) stroke.color = static_cast<LONG>(data);
  if (Selected(dialog, kLineColor, &data)) line.color = static_cast<LONG>(data);
  if (Selected(dialog, kThickness, &data)) line.thickness = static_cast<SHORT>(data);
  if (Selected(dialog, kLineStyle, &data)) line.style = static_cast<LONG>(data);
  // Kept aside because the assignment of `line` below overwrites the whole border. With a red
  // etched line and a solid border style, the border ends up red, with the line's thickness, and
  // solid.
  LONG borderStyle = border.style;
  if (Selected(dialog, kBorderStyle, &data)) borderStyle = static_cast<LONG>(data);
  // The border is the line in the border's style.
  border = line;
  border.style = borderStyle;
  FormSetDefaultLine(&line);
  FormSetDefaultBorder(&border);
  FormSetDefaultStroke(&stroke);
}

BOOL CALLBACK DLGDISPLAYDEFAULTS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Must come before any button can be pressed, since OK and the font buttons use the document
      // from here.
      g_defaultsDocument = reinterpret_cast<FormDocument*>(lParam);
      InitDefaults(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Nothing is validated, so OK always closes the dialog, unlike in the display dialogs
          // above.
          ApplyDefaults(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        // The font choosers run as soon as their button is pressed and are not part of
        // ApplyDefaults; the dialog stays open afterwards.
        case kObjectFont: FormChooseDefaultObjectFont(dialog, g_defaultsDocument); return TRUE;
        case kLabelFont: FormChooseDefaultLabelFont(dialog, g_defaultsDocument); return TRUE;
      }
      break;
    case CTLM_OWNERDRAW: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // A null item is mapped to 0, which matches no case, so the painters are not reached.
      switch (item ? item->CtlID : 0) {
        case kLineColor: case kStrokeColor: FetDrawColorItem(item); break;
        case kLineStyle: FetDrawLineStyleItem(item); break;
        case kBorderStyle: FetDrawFrameStyleItem(item); break;
        case kThickness: FetDrawThicknessItem(item); break;
      }
      return TRUE;
    }
    case KDM_HELP: return KrnShowHelp(lParam, kDefaultsHelp);
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

}  // namespace

// Like its siblings below, returns 1 when the page was applied and 0 on cancel, on failure,
// without a document or while another display dialog is up.
int FetShowEditDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kEdit); }
int FetShowMultiDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kMulti); }
int FetShowListDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kList); }
int FetShowMutDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kMut); }
int FetShowTableDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kTable); }
int FetShowColDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kColumn); }
int FetShowStaticDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kStatic); }
int FetShowLineDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kLine); }
int FetShowFrameDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kFrame); }
int FetShowPictureDisplayDialog(HWND owner, FormDocument* document) {
  return ShowDisplayDialog(owner, document, kPicture);
}
int FetShowGroupDisplayDialog(HWND owner, FormDocument* document) { return ShowDisplayDialog(owner, document, kGroup); }

// Does not use the g_open record, so the one-at-a-time check of the display dialogs does not apply
// here. A null document is accepted.
int FetShowDisplayDefaultsDialog(HWND owner, FormDocument* document) {
  auto result = static_cast<int>(DialogBoxParam(FormModuleInstance(), "DisplayDefaults", owner, DLGDISPLAYDEFAULTS,
                                                reinterpret_cast<LPARAM>(document)));
  g_defaultsDocument = nullptr;
  if (result == -1) {
    FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
    result = 0;
  }
  if (owner) UpdateWindow(owner);
  return result;
}
