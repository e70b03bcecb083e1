// The box dialog "Rahmen formatieren": the border, position and size of a box, with
// a preview of the border. OK always makes the item a plain box (type 0, frame word 1,
// scales 100) with what the fields say; "&Aktualisieren" changes only the preview.
#include <cstring>

#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/dialogs/rpx_dialogs.h"

namespace {

// Edits one graphic of the report as a box. Info fetches the graphic from the engine window, Load
// shows it in the fields and the preview, and Update rebuilds the preview from freshly fetched
// data and the list's border style. Nothing reaches the report until Ok has read and checked the
// fields and sends RPXM_SETGRAPHIC. The preview is a child window that is replaced on every
// rebuild and carries its picture handle as a window property, so DestroyPreview has to take it
// down for the picture to be freed.
constexpr char kProperty[] = "DlgFormatBoxData";
constexpr char kPictureProperty[] = "HDIB";
constexpr int kFrame = 115, kBorders = 114, kX = 107, kY = 108, kWidth = 109, kHeight = 106, kReset = 4,
              kUpdate = 101, kPreview = 110;
constexpr WORD kHelpContext = 828;

struct BoxDialogData {
  HWND engine;
  WORD reportId;
  WORD graphicId;
  const char* helpPath;
};

// Clears the result first, then has the engine fill it. False means that the dialog has no record
// or the engine answered 0; callers then leave the dialog as it is.
bool Info(HWND dialog, RpxGraphicInfo* info) {
  auto* d = RpxDialogData<BoxDialogData>(dialog, kProperty);
  *info = RpxGraphicInfo{};
  return d && SendMessage(d->engine, RPXM_GETGRAPHIC, d->graphicId, reinterpret_cast<LPARAM>(info)) != 0;
}

// The property owns the picture, so it is removed and the picture freed before the window goes.
// Without a preview this does nothing, which allows a call before the first build.
void DestroyPreview(HWND dialog) {
  HWND preview = GetDlgItem(dialog, kPreview);
  if (!preview) return;
  if (WORD picture = HandleToWord(static_cast<HGLOBAL>(RemoveProp(preview, kPictureProperty))))
    CtrlFreePicture(picture);
  DestroyWindow(preview);
}

void BuildPreview(HWND dialog, const RpxGraphicInfo& g) {
  DestroyPreview(dialog);
  CtrlPictureRecord record{};
  record.borderStyle = g.borderStyle;
  record.frameWord = g.frameWord;
  std::memcpy(record.drawingOptions, g.options, sizeof record.drawingOptions);
  record.graphicType = g.type;
  record.placementMode = g.placement;
  record.horizontalScale = g.hScale;
  record.verticalScale = g.vScale;
  // Other types load no file, so their picture handle stays 0 and DestroyPreview has nothing to
  // free for them.
  if (g.type == RPXGRAPHIC_PICTURE)
    RpxLoadPictureSlot(reinterpret_cast<BYTE*>(&record.picture), g.fileName, dialog);
  RECT r{};
  HWND frame = GetDlgItem(dialog, kFrame);
  GetWindowRect(frame, &r);
  // GetWindowRect answers in screen coordinates, while a child window is placed in the client
  // coordinates of its parent.
  POINT corner{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top)};
  ScreenToClient(dialog, &corner);
  int width = r.right - r.left, height = r.bottom - r.top;
  // The preview sits centred inside the frame control, 6 pixels in at the sides and 4 at top and
  // bottom: a frame of 112 by 58 holds a preview of 100 by 50. If the window is created, the
  // picture handle passes to its property; if not, the handle is freed at once.
  HWND preview = CreateWindow("Orvek:Picture21", "", WS_CHILD | WS_VISIBLE, corner.x + 6, corner.y + 4, width - 12,
                              height - 8, dialog, WordToHandle<HMENU>(kPreview), RpxEngineModule(), &record);
  if (preview)
    SetProp(preview, kPictureProperty, WordToHandle<HGLOBAL>(record.picture.hPicture));
  else if (record.picture.hPicture)
    CtrlFreePicture(record.picture.hPicture);
}

void Load(HWND dialog) {
  RpxGraphicInfo g;
  if (!Info(dialog, &g)) return;
  BuildPreview(dialog, g);
  RpxSetMeasure(dialog, kX, g.x, 0, kRpxUnitBox);
  RpxSetMeasure(dialog, kY, g.y, 1, kRpxUnitBox);
  RpxSetMeasure(dialog, kWidth, g.width, 0, kRpxUnitBox);
  RpxSetMeasure(dialog, kHeight, g.height, 1, kRpxUnitBox);
  // A border style other than 1 or 2 is shown as the list's first entry, none.
  SendDlgItemMessage(dialog, kBorders, LB_SETCURSEL, g.borderStyle == 1 || g.borderStyle == 2 ? g.borderStyle : 0, 0);
  SetFocus(GetDlgItem(dialog, IDOK));
}

// The changes go to a local copy of the graphic's data, so the report stays as it was. The
// position and size fields have no part in the preview.
void Update(HWND dialog) {
  RpxGraphicInfo g;
  if (!Info(dialog, &g)) return;
  g.hScale = g.vScale = 100;
  g.frameWord = 1;
  g.borderStyle = RpxBorderOfList(GetDlgItem(dialog, kBorders));
  g.type = RPXGRAPHIC_BOX;
  BuildPreview(dialog, g);
}

// A length of at least 0.010 inch; a smaller one is raised in the field and refused.
bool ReadLength(HWND dialog, int id, int axis, LONG* value) {
  if (!RpxGetMeasure(dialog, id, value, kRpxUnitBox)) return false;
  if (*value >= 10) return true;
  RpxSetMeasure(dialog, id, 10, axis, kRpxUnitBox);
  RpxRefuseField(dialog, id);
  return false;
}

// Starts from the graphic's present data, of which block, options, placement and file name
// survive; type, frame word, border and scales are then set to those of a plain box. A refused
// field or a file that cannot be loaded returns early and keeps the dialog open.
void Ok(HWND dialog) {
  auto* d = RpxDialogData<BoxDialogData>(dialog, kProperty);
  RpxGraphicInfo g;
  if (!Info(dialog, &g)) return;
  RpxGraphicRecord r{};
  r.block = g.block;
  r.borderStyle = g.borderStyle;
  r.frameWord = g.frameWord;
  std::memcpy(r.options, g.options, sizeof r.options);
  r.placement = g.placement;
  std::memcpy(r.fileName, g.fileName, sizeof r.fileName);
  r.type = g.type;
  LONG x, y, width, height;
  // The chain stops at the first field that fails, so a single field is refused and focused at a
  // time.
  if (!RpxGetMeasure(dialog, kX, &x, kRpxUnitBox) || !RpxGetMeasure(dialog, kY, &y, kRpxUnitBox) ||
      !ReadLength(dialog, kWidth, 0, &width) || !ReadLength(dialog, kHeight, 1, &height))
    return;
  r.x = static_cast<SHORT>(x);
  r.y = static_cast<SHORT>(y);
  r.width = static_cast<SHORT>(width);
  r.height = static_cast<SHORT>(height);
  r.hScale = r.vScale = 100;
  r.frameWord = 1;
  r.type = RPXGRAPHIC_BOX;
  r.borderStyle = RpxBorderOfList(GetDlgItem(dialog, kBorders));
  // A graphic that was a picture still carries its file name. The file is loaded as a test and the
  // picture freed again at once.
  if (r.fileName[0]) {
    CtrlPicture probe{};
    if (!CtrlLoadPicture(&probe, r.fileName)) {
      RpxLoadPictureSlot(reinterpret_cast<BYTE*>(&probe), r.fileName, dialog);  // reports it
      return;
    }
    CtrlFreePicture(probe.hPicture);
  }
  SendMessage(d->engine, RPXM_SETGRAPHIC, d->graphicId, reinterpret_cast<LPARAM>(&r));
  EndDialog(dialog, 1);
}

}  // namespace

extern "C" BOOL CALLBACK RPXEDITBOXDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The child windows still exist when the dialog gets WM_DESTROY, so the preview's property can
  // still be read and its picture freed.
  if (message == WM_DESTROY) DestroyPreview(dialog);
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kProperty, kHelpContext)) return *answer;
  switch (message) {
    case WM_INITDIALOG:
      if (!AdoptDialogRecord<BoxDialogData>(dialog, kProperty, lParam)) return FALSE;
      // The list must have its entries before Load selects one of them.
      RpxFillBorderList(GetDlgItem(dialog, kBorders));
      Load(dialog);
      ToolsPlaceDialog(dialog);
      // Load has put the focus on OK; FALSE keeps it there.
      return FALSE;
    case WM_COMMAND:
      if (!RpxDialogData<BoxDialogData>(dialog, kProperty)) return FALSE;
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
        case kUpdate:
          Update(dialog);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

LRESULT RpxBoxDialog(ReportInstance* inst, HWND owner, WORD graphicId) {
  // Set before the dialog runs, because Load already formats the fields with this flag.
  RpxDialogUnit(kRpxUnitBox) = inst->metric ? 1 : 0;
  return RpxRunDialog<BoxDialogData>(
      "RPXDLGBX", owner, RPXEDITBOXDLGPROC, 0,
      [&](BoxDialogData* d) {
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->graphicId = graphicId;
        d->helpPath = inst->helpPath;
      },
      [](BoxDialogData*, int result) -> LRESULT { return result == 1 ? 1 : 0; });
}
