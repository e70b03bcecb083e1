// The picture dialog "Bild formatieren": position, size and border of a picture, what
// it shows (a static object, an object input or an object variable) and how the
// object is placed. An object pasted in the dialog belongs to the dialog until OK
// hands it to the picture; every other end deletes it.
#include <cstring>

#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

namespace {

// Edits one picture of a report through messages to the engine window. RpxPictureDialog fills the
// data record, Start finds the controls and asks the engine for the object and its binding, and
// Load shows the picture's values. The buttons then change only the controls and the pasted
// object, while Ok reads the fields and sends everything in one go. The pasted handle is the
// shared state to watch: Paste and Load delete the earlier object before going on, and Ok clears
// the handle once the object is handed over.
constexpr char kProperty[] = "DlgFormatPictureData";
constexpr int kX = 104, kY = 107, kWidth = 108, kHeight = 103, kBorders = 109, kStatic = 112, kElement = 111,
              kVariable = 116, kDescription = 117, kPaste = 110, kInputs = 101, kVariables = 102, kScale = 114,
              kFit = 115, kBest = 113, kHorizontal = 105, kVertical = 106, kReset = 4;
constexpr WORD kHelpContext = 830;

struct PictureDialogData {
  HWND engine;
  WORD reportId;
  WORD pictureId;
  const char* helpPath;
  HWND description;
  HWND pasteButton;
  HWND inputs;
  HWND variables;
  HWND horizontal;
  HWND vertical;
  DWORD client;
  // Kept so that Load can describe it again after a paste is undone; the dialog never deletes it.
  DWORD object;  // the picture's object when the dialog opened
  DWORD pasted;  // pasted here and not handed over yet
  // Item and kind come from one engine answer in Start. boundName is the text sought when a combo
  // box is filled.
  WORD boundItem;
  WORD boundKind;
  char boundName[65];
};

PictureDialogData* Data(HWND dialog) { return RpxDialogData<PictureDialogData>(dialog, kProperty); }

// Zeroing the handle makes repeated calls harmless. Load, Paste and the end of the dialog call it
// without knowing whether something was pasted.
void DropPasted(PictureDialogData* d) {
  if (d->pasted) OBXMDELETEOBJECT(d->pasted);
  d->pasted = 0;
}

// limit may be at most 100, because the buffer holds 101 characters with the terminator. Object 0
// shows a resource text instead.
void ShowDescription(PictureDialogData* d, DWORD object, int limit) {
  char text[101] = {};
  if (object)
    OBXMGETOBJECTDESCRIPTION(object, text, limit + 1);
  else
    LoadString(RpxEngineModule(), IDS_RPX_BORDERNONE, text, sizeof text);
  SetWindowText(d->description, text);
}

void EmptyCombo(HWND combo) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EnableWindow(combo, FALSE);
}

// The object group: a combo box of object inputs or variables, or a static object.
void ChooseObjectKind(HWND dialog, int button) {
  PictureDialogData* d = Data(dialog);
  CheckDlgButton(dialog, kElement, button == kElement);
  CheckDlgButton(dialog, kVariable, button == kVariable);
  CheckDlgButton(dialog, kStatic, button == kStatic);
  if (button == kStatic) {
    EmptyCombo(d->inputs);
    EmptyCombo(d->variables);
    EnableWindow(d->pasteButton, TRUE);
    return;
  }
  HWND combo = button == kElement ? d->inputs : d->variables;
  // Only the combo box of the chosen kind has entries; the other is emptied and disabled, so Ok
  // can read the name from the one that belongs to the checked button.
  EmptyCombo(button == kElement ? d->variables : d->inputs);
  EnableWindow(combo, TRUE);
  SendMessage(d->engine, RPXM_FILLOBJECTINPUTS, reinterpret_cast<WPARAM>(combo),
              button == kElement ? RPXK_INPUT : RPXK_VARIABLE);
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(RpxFindComboText(combo, d->boundName)), 0);
  // Pasting is possible only for a static object, so the button goes off with a bound one.
  EnableWindow(d->pasteButton, FALSE);
}

void ChooseScaling(HWND dialog, int button) {
  PictureDialogData* d = Data(dialog);
  for (int b : {kScale, kFit, kBest}) CheckDlgButton(dialog, b, b == button);
  // The percentages can be edited only with kScale; with the other two the fields keep their
  // numbers but are disabled.
  EnableWindow(d->horizontal, button == kScale);
  EnableWindow(d->vertical, button == kScale);
}

// False when the engine does not deliver the picture; info is then not to be used, and both
// callers stop.
bool Info(PictureDialogData* d, RpxPictureInfo* info) {
  *info = RpxPictureInfo{};
  return SendMessage(d->engine, RPXM_GETPICTURE, d->pictureId, reinterpret_cast<LPARAM>(info)) != 0;
}

// Used at the start and for the reset button. This dialog sends nothing to the picture before OK,
// so asking the engine again brings back the values from before the edits.
void Load(HWND dialog) {
  PictureDialogData* d = Data(dialog);
  RpxPictureInfo info;
  if (!Info(d, &info)) return;
  const RpxGraphicInfo& g = info.graphic;
  RpxSetMeasure(dialog, kX, g.x, 0, kRpxUnitPicture);
  RpxSetMeasure(dialog, kY, g.y, 1, kRpxUnitPicture);
  RpxSetMeasure(dialog, kWidth, g.width, 0, kRpxUnitPicture);
  RpxSetMeasure(dialog, kHeight, g.height, 1, kRpxUnitPicture);
  SendDlgItemMessage(dialog, kBorders, LB_SETCURSEL, g.borderStyle == 1 || g.borderStyle == 2 ? g.borderStyle : 0, 0);
  ChooseObjectKind(dialog, d->boundKind == RPXK_INPUT ? kElement : d->boundKind == RPXK_VARIABLE ? kVariable : kStatic);
  // A reset also gives up a pasted object, and the next line describes the original one again.
  DropPasted(d);
  ShowDescription(d, d->object, 100);
  SetDlgItemInt(dialog, kHorizontal, g.hScale, FALSE);
  SetDlgItemInt(dialog, kVertical, g.vScale, FALSE);
  // Bit 2 is tested before bit 1 because kBest is stored as 3, which has both; the other order
  // would show it as kFit. The 12 stored for kScale has neither bit.
  ChooseScaling(dialog, (g.placement & 2) ? kBest : (g.placement & 1) ? kFit : kScale);
  SetFocus(GetDlgItem(dialog, IDOK));
}

// The control handles and the binding must be in the record before Load, since ChooseObjectKind
// uses them unchecked.
bool Start(HWND dialog) {
  PictureDialogData* d = Data(dialog);
  RpxFillBorderList(GetDlgItem(dialog, kBorders));
  d->inputs = GetDlgItem(dialog, kInputs);
  d->pasteButton = GetDlgItem(dialog, kPaste);
  d->variables = GetDlgItem(dialog, kVariables);
  d->description = GetDlgItem(dialog, kDescription);
  d->horizontal = GetDlgItem(dialog, kHorizontal);
  d->vertical = GetDlgItem(dialog, kVertical);
  if (!d->inputs || !d->pasteButton || !d->variables || !d->description || !d->horizontal || !d->vertical)
    return false;
  d->client = static_cast<DWORD>(SendMessage(d->engine, RPXM_GETOBJCLIENT, 0, 0));
  if (!d->client) return false;
  d->object = static_cast<DWORD>(SendMessage(d->engine, RPXM_GETPICTUREOBJECT, d->pictureId, 0));
  DWORD binding = static_cast<DWORD>(SendMessage(d->engine, RPXM_GETPICTUREINPUT, d->pictureId, 0));
  // The low word is the input or variable, the high word says which of the two it is. Any other
  // kind counts as a static object in Load.
  d->boundItem = LOWORD(binding);
  d->boundKind = HIWORD(binding);
  d->boundName[0] = 0;
  if (d->boundKind == RPXK_INPUT) {
    RpxInputRecord r{};
    if (SendMessage(d->engine, RPXM_GETINPUT, d->boundItem, reinterpret_cast<LPARAM>(&r)))
      std::memcpy(d->boundName, r.name, sizeof d->boundName);
  } else if (d->boundKind == RPXK_VARIABLE) {
    SendMessage(d->engine, RPXM_GETVARIABLENAME, d->boundItem, reinterpret_cast<LPARAM>(d->boundName));
  }
  // The name may have filled the whole array, so the last byte is set to end it.
  d->boundName[sizeof d->boundName - 1] = 0;
  Load(dialog);
  return true;
}

void Paste(HWND dialog) {
  PictureDialogData* d = Data(dialog);
  // Deletes the earlier pasted object first, so the dialog holds at most one. If the new paste
  // fails, the earlier one is gone too and the description becomes empty.
  DropPasted(d);
  d->pasted = OBXMPASTEFROM(dialog, d->client, nullptr);
  if (d->pasted) {
    ShowDescription(d, d->pasted, 99);
    ChooseObjectKind(dialog, kStatic);
  } else {
    SetWindowText(d->description, "");
  }
}

bool ReadLength(HWND dialog, int id, int axis, LONG* value) {
  if (!RpxGetMeasure(dialog, id, value, kRpxUnitPicture)) return false;
  // The smallest width or height is 10 internal units. An entry of 4 is replaced by 10 in the
  // field and refused, so the user sees the new value before pressing OK again.
  if (*value >= 10) return true;
  RpxSetMeasure(dialog, id, 10, axis, kRpxUnitPicture);
  RpxRefuseField(dialog, id);
  return false;
}

// Accepts 0 to 65535, the range of the WORD it fills.
bool ReadPercent(HWND dialog, int id, WORD* value) {
  BOOL ok = FALSE;
  UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
  if (!ok || v > 0xFFFF) {
    RpxRefuseField(dialog, id);
    return false;
  }
  *value = static_cast<WORD>(v);
  return true;
}

void Ok(HWND dialog) {
  PictureDialogData* d = Data(dialog);
  RpxPictureInfo info;
  // The picture is fetched again so that values without a control here, such as options and
  // fileName, go back to the engine unchanged.
  if (!Info(d, &info)) return;
  const RpxGraphicInfo& g = info.graphic;
  RpxPictureRecord r{};
  r.graphic.block = g.block;
  r.graphic.borderStyle = g.borderStyle;
  r.graphic.frameWord = g.frameWord;
  std::memcpy(r.graphic.options, g.options, sizeof r.graphic.options);
  r.graphic.placement = g.placement;
  r.graphic.hScale = g.hScale;
  r.graphic.vScale = g.vScale;
  std::memcpy(r.graphic.fileName, g.fileName, sizeof r.graphic.fileName);
  r.graphic.type = g.type;
  // From here to the last field check a refusal returns with the dialog open and nothing sent to
  // the engine.
  LONG x, y, width, height;
  if (!RpxGetMeasure(dialog, kX, &x, kRpxUnitPicture) || !RpxGetMeasure(dialog, kY, &y, kRpxUnitPicture) ||
      !ReadLength(dialog, kWidth, 0, &width) || !ReadLength(dialog, kHeight, 1, &height))
    return;
  r.graphic.x = static_cast<SHORT>(x);
  r.graphic.y = static_cast<SHORT>(y);
  r.graphic.width = static_cast<SHORT>(width);
  r.graphic.height = static_cast<SHORT>(height);
  // The counterpart of the bit tests in Load: 12 for kScale, 3 for kBest, 1 for kFit.
  r.graphic.placement = IsDlgButtonChecked(dialog, kScale) ? 12 : IsDlgButtonChecked(dialog, kBest) ? 3 : 1;
  // Both percentages are read with every placement, so they are kept for a later change back to
  // kScale.
  if (!ReadPercent(dialog, kHorizontal, &r.graphic.hScale) || !ReadPercent(dialog, kVertical, &r.graphic.vScale))
    return;
  r.graphic.borderStyle = RpxBorderOfList(GetDlgItem(dialog, kBorders));
  SendMessage(d->engine, RPXM_SETPICTURE, d->pictureId, reinterpret_cast<LPARAM>(&r));
  if (IsDlgButtonChecked(dialog, kStatic)) {
    // Without a paste the static choice sends no object message.
    if (d->pasted) {
      SendMessage(d->engine, RPXM_SETPICTUREOBJECT, d->pictureId, static_cast<LPARAM>(d->pasted));
      // The picture owns the object now; clearing the handle keeps the closing DropPasted from
      // deleting it. An object pasted before switching to an input or variable is not cleared and
      // gets deleted there.
      d->pasted = 0;
    }
  } else {
    bool input = IsDlgButtonChecked(dialog, kElement);
    HWND combo = input ? d->inputs : d->variables;
    LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
    char name[65] = {};
    // CB_GETLBTEXT takes no buffer size, so the length is checked first: up to 64 characters fit
    // with the terminator. No selection gives -1 and skips the link.
    if (at >= 0 && SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < static_cast<LRESULT>(sizeof name) &&
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name)) > 0) {
      WORD item = static_cast<WORD>(SendMessage(d->engine, input ? RPXM_FINDINPUT : RPXM_FINDVARIABLE, 0,
                                                reinterpret_cast<LPARAM>(name)));
      // 0 means that the engine found no such name; no link message is sent then.
      if (item) SendMessage(d->engine, RPXM_LINKPICTUREINPUT, d->pictureId, item);
    }
  }
  EndDialog(dialog, 1);
}

}  // namespace

extern "C" BOOL CALLBACK RPXEDITPICTUREDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kProperty, kHelpContext)) return *answer;
  switch (message) {
    case WM_INITDIALOG:
      if (!AdoptDialogRecord<PictureDialogData>(dialog, kProperty, lParam)) return FALSE;
      if (Start(dialog)) ToolsPlaceDialog(dialog);
      return FALSE;
    case WM_COMMAND:
      // Controls can send commands before the record is attached, and the functions below use it
      // without a check.
      if (!Data(dialog)) return FALSE;
      switch (wParam) {
        case IDOK:
          Ok(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kReset:
          Load(dialog);
          return TRUE;
        case kPaste:
          Paste(dialog);
          return TRUE;
        case kStatic:
        case kElement:
        case kVariable:
          if (HIWORD(lParam) == BN_CLICKED) ChooseObjectKind(dialog, static_cast<int>(wParam));
          return TRUE;
        case kScale:
        case kFit:
        case kBest:
          if (HIWORD(lParam) == BN_CLICKED) ChooseScaling(dialog, static_cast<int>(wParam));
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

LRESULT RpxPictureDialog(ReportInstance* inst, HWND owner, WORD pictureId) {
  // The unit must be set before the dialog starts, because Load already shows measures with it.
  RpxDialogUnit(kRpxUnitPicture) = inst->metric ? 1 : 0;
  return RpxRunDialog<PictureDialogData>(
      "RPXDLGEP", owner, RPXEDITPICTUREDLGPROC, 0,
      [&](PictureDialogData* d) {
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->pictureId = pictureId;
        d->helpPath = inst->helpPath;
      },
      [](PictureDialogData* d, int result) -> LRESULT {
        DropPasted(d);  // not handed over
        return result == 1 ? 1 : 0;
      });
}
