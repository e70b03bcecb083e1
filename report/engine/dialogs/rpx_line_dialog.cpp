// The line dialog "Zeilen formatieren": empty-line suppression, the break before the
// line, its minimum height and condition, its borders (through the border dialog) and
// colours (through the colour dialog). It applies its changes itself on OK, through
// the engine's line messages.
#include <cstdio>
#include <cstring>

#include "platform/toolslib/toolslib.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

namespace {

// Window property under which the record hangs on the dialog. Adopting, looking up and handling
// frame messages use the same name, so it must stay the same in these places.
constexpr char kProperty[] = "DlgEditLineData";
constexpr int kSuppress = 301, kAtEnd = 303, kCondition = 304, kMinHeight = 305, kBorders = 306, kFormula = 307,
              kColumnBreak = 308, kNoBreak = 309, kPageBreak = 310, kColors = 311;

// State of one run of the dialog. The values read from the engine (givenBorders, givenColors,
// breakMode, minHeight, suppress, atEnd) stay as they were, so that Ok can compare against them
// and Load can go back to them. The user's work on borders and colours goes into the copies
// borders and colors, as no control of this dialog holds it; the rest is read from the controls on
// OK.
struct LineDialogData {
  HWND owner;
  HWND engine;
  WORD reportId;
  WORD block;
  WORD line;
  HINSTANCE module;
  HWND bordersButton;
  WORD context;
  RpxExprComboRecord condition;
  WORD givenBorders[4];
  WORD borders[4];
  WORD levelNumber;
  WORD breakMode;
  WORD minHeight;
  const char* helpPath;
  WORD suppress;
  WORD atEnd;
  RpxColorRecord givenColors;
  RpxColorRecord colors;
};

// Gives null as long as no record is attached, which the dialog procedure relies on for messages
// that come before WM_INITDIALOG.
LineDialogData* Data(HWND dialog) { return RpxDialogData<LineDialogData>(dialog, kProperty); }

// Fills the controls from the given values and throws away edited borders and colours. It serves
// both the first display and command 4, so it must not rely on anything the user changed.
void Load(HWND dialog, LineDialogData* d) {
  std::memcpy(d->borders, d->givenBorders, sizeof d->borders);
  d->colors = d->givenColors;
  // Mode 1 is the page break and 2 the column break; other values show as no break. Ok maps the
  // buttons back in the same way.
  int button = d->breakMode == 1 ? kPageBreak : d->breakMode == 2 ? kColumnBreak : kNoBreak;
  for (int b : {kNoBreak, kColumnBreak, kPageBreak}) CheckDlgButton(dialog, b, b == button);
  CheckDlgButton(dialog, kSuppress, d->suppress ? 1 : 0);
  CheckDlgButton(dialog, kAtEnd, d->atEnd ? 1 : 0);
  // The level is tested here again because Load also runs after Start has disabled the controls of
  // a page-level line; without the test a reset would enable kAtEnd there.
  EnableWindow(GetDlgItem(dialog, kAtEnd), d->suppress && d->levelNumber != RPXLEVEL_PAGE);
  RpxSetMeasure(dialog, kMinHeight, d->minHeight, 0, kRpxUnitLine);
  SendMessage(d->engine, RPXM_EXPRCOMBO, 1, reinterpret_cast<LPARAM>(&d->condition));
  SetFocus(GetDlgItem(dialog, IDOK));
}

// Completes the record with what needs a window: the condition's owner, control and current value.
// This must come before Load, which passes the condition record to the engine.
void Start(HWND dialog, LineDialogData* d) {
  d->condition.owner = dialog;
  d->condition.control = GetDlgItem(dialog, kCondition);
  d->condition.current = static_cast<WORD>(SendMessage(d->engine, RPXM_GETCONDITION, d->line, 0));
  d->bordersButton = GetDlgItem(dialog, kBorders);
  // Lines of the page level get no break and no suppression. Load leaves these controls disabled,
  // apart from kAtEnd, for which it tests the level itself.
  if (d->levelNumber == RPXLEVEL_PAGE)
    for (int id : {kNoBreak, kColumnBreak, kPageBreak, kSuppress, kAtEnd}) EnableWindow(GetDlgItem(dialog, id), FALSE);
  char caption[80] = {}, format[80] = {}, title[200] = {};
  SendMessage(d->engine, RPXM_GETBLOCKCAPTION, d->block, reinterpret_cast<LPARAM>(caption));
  LoadString(RpxEngineModule(), IDS_RPX_LINETITLE, format, sizeof format);
  RpxLineInfo info{};
  SendMessage(d->engine, RPXM_GETLINEINFO, d->line, reinterpret_cast<LPARAM>(&info));
  // The title pattern comes from the string resource, so its placeholders must match the arguments
  // here in type and order: first the caption text, then the line number.
  std::snprintf(title, sizeof title, format, caption, info.number);
  SetWindowText(dialog, title);
  Load(dialog, d);
  ToolsPlaceDialog(dialog);
}

// Compares the controls and the working copies with the given values and sends the engine what
// differs. The minimum height and the condition are sent without a comparison.
void Ok(HWND dialog, LineDialogData* d) {
  HWND e = d->engine;
  WORD mode = IsDlgButtonChecked(dialog, kPageBreak) ? 1 : IsDlgButtonChecked(dialog, kColumnBreak) ? 2 : 0;
  if (mode != d->breakMode) SendMessage(e, RPXM_SETLINEBREAK, d->line, mode);
  WORD suppress = IsDlgButtonChecked(dialog, kSuppress) ? 1 : 0, atEnd = IsDlgButtonChecked(dialog, kAtEnd) ? 1 : 0;
  if (suppress != (d->suppress ? 1 : 0)) SendMessage(e, RPXM_SETLINESUPPRESS, d->line, suppress);
  if (atEnd != (d->atEnd ? 1 : 0)) SendMessage(e, RPXM_SETLINEATEND, d->line, atEnd);
  if (std::memcmp(d->borders, d->givenBorders, sizeof d->borders) != 0)
    SendMessage(e, RPXM_SETLINERECT, d->line, reinterpret_cast<LPARAM>(d->borders));
  LONG height = 0;
  // The height must be readable and lie between 0 and 0x7FFF (32767). Otherwise the field is
  // refused and the dialog stays open, since EndDialog is not reached.
  if (!RpxGetMeasure(dialog, kMinHeight, &height, kRpxUnitLine) || height < 0 || height > 0x7FFF) {
    RpxRefuseField(dialog, kMinHeight);
    return;
  }
  SendMessage(e, RPXM_SETMINHEIGHT, d->line, height);
  // Needed only when the line may become lower, for example from 500 to 300. It goes to the whole
  // block and follows RPXM_SETMINHEIGHT, so that the new height is already set.
  if (height < d->minHeight) SendMessage(e, RPXM_FITGRAPHICS, d->block, 0);
  SendMessage(e, RPXM_EXPRCOMBO, 5, reinterpret_cast<LPARAM>(&d->condition));
  // Back colour, frame colour and the alternate flag are compared as one record, so a change to
  // one of them sends all three.
  if (std::memcmp(&d->colors, &d->givenColors, sizeof d->colors) != 0) {
    SendMessage(e, RPXM_SETBACKCOLOR, d->line, static_cast<LPARAM>(d->colors.back));
    SendMessage(e, RPXM_SETFRAMECOLOR, d->line, static_cast<LPARAM>(d->colors.frame));
    SendMessage(e, RPXM_SETLINEFLAG8, d->line, d->colors.alternate ? 1 : 0);
  }
  EndDialog(dialog, 1);
}

}  // namespace

// Dialog procedure. FALSE from WM_INITDIALOG tells Windows to keep the focus that Load has put on
// OK; with TRUE Windows would set it to its own default control.
extern "C" BOOL CALLBACK RPXEDITLINEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* started = AdoptDialogRecord<LineDialogData>(dialog, kProperty, lParam);
    if (!started) return FALSE;
    Start(dialog, started);
    return FALSE;
  }
  LineDialogData* d = Data(dialog);
  if (!d) return FALSE;
  // Frame messages are answered first; the switch below sees only what DialogFrameMessage gives no
  // answer to.
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kProperty, 826)) return *answer;
  switch (message) {
    case WM_COMMAND:
      // The control id is taken from the whole of wParam and the notification code from the high
      // word of lParam.
      switch (wParam) {
        case kSuppress:
          // Keeps kAtEnd usable only while suppression is checked. The level needs no test here,
          // because kSuppress itself is disabled for page-level lines.
          if (HIWORD(lParam) == BN_CLICKED) EnableWindow(GetDlgItem(dialog, kAtEnd), IsDlgButtonChecked(dialog, kSuppress));
          return TRUE;
        case kCondition:
          if (HIWORD(lParam) == CBN_SELCHANGE) SendMessage(d->engine, RPXM_EXPRCOMBO, 2, reinterpret_cast<LPARAM>(&d->condition));
          return TRUE;
        case kFormula:
          SendMessage(d->engine, RPXM_EXPRCOMBO, 4, reinterpret_cast<LPARAM>(&d->condition));
          return TRUE;
        case kBorders: {
          // The fourth border word holds two signed bytes, bottom in the low and inner in the high
          // one. 0x0102 gives bottom 2 and inner 1.
          RpxBorderRecord r{static_cast<SHORT>(d->borders[0]), static_cast<SHORT>(d->borders[1]),
                            static_cast<SHORT>(d->borders[2]), static_cast<signed char>(d->borders[3] & 0xFF),
                            static_cast<signed char>(d->borders[3] >> 8)};
          if (SendMessage(d->engine, RPXM_BORDERDLG, reinterpret_cast<WPARAM>(dialog), reinterpret_cast<LPARAM>(&r))) {
            d->borders[0] = static_cast<WORD>(r.left);
            d->borders[1] = static_cast<WORD>(r.top);
            d->borders[2] = static_cast<WORD>(r.right);
            // Going through BYTE stops a negative bottom from spilling into the inner half: bottom
            // -1 with inner 1 becomes 0x01FF, where sign extension would give 0xFFFF.
            d->borders[3] = static_cast<WORD>(static_cast<BYTE>(r.bottom) | (static_cast<BYTE>(r.inner) << 8));
          }
          return TRUE;
        }
        case kColors:
          // The colour dialog gets the working copy itself, so no copying back is needed. Ok finds
          // a change by comparing with givenColors.
          SendMessage(d->engine, RPXM_COLORSDLG, reinterpret_cast<WPARAM>(dialog), reinterpret_cast<LPARAM>(&d->colors));
          return TRUE;
        case IDOK:
          Ok(dialog, d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        // Command 4 puts the given values back into the controls and leaves the dialog open.
        case 4:
          Load(dialog, d);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Collects the line's values, runs the dialog and returns 1 after OK, otherwise 0. If the report,
// the line or its block can't be read, it returns 0 without opening a dialog.
LRESULT RpxLineDialog(ReportInstance* inst, HWND owner, WORD lineId) {
  // Must be set before the dialog runs, as the minimum height is shown and read in this unit.
  RpxDialogUnit(kRpxUnitLine) = inst->metric ? 1 : 0;
  RpxReportInfo report{};
  RpxLineInfo line{};
  if (!RpxSendSelf(inst, RPXM_GETREPORTINFO, inst->reportId, reinterpret_cast<LPARAM>(&report)) ||
      !RpxSendSelf(inst, RPXM_GETLINEINFO, lineId, reinterpret_cast<LPARAM>(&line)))
    return 0;
  RpxBlockInfo block{};
  if (!RpxSendSelf(inst, RPXM_GETBLOCKINFO, line.block, reinterpret_cast<LPARAM>(&block))) return 0;
  return RpxRunDialog<LineDialogData>(
      "RPXDLGEL", owner, RPXEDITLINEDLGPROC, 0,
      [&](LineDialogData* d) {
        d->owner = owner;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->block = line.block;
        d->line = lineId;
        d->module = RpxEngineModule();
        d->context = report.exprContext;
        // Owner, control and current value are still open here; Start fills them once the window
        // exists.
        d->condition = RpxExprComboRecord{RpxEngineModule(), IDS_RPX_NOCONDITION, nullptr, nullptr, lineId,
                                          RPXEC_NONEENTRY | RPXEC_INPUTS4, 0, nullptr, 0, 0};
        RpxSendSelf(inst, RPXM_GETLINERECT, lineId, reinterpret_cast<LPARAM>(d->givenBorders));
        std::memcpy(d->borders, d->givenBorders, sizeof d->borders);
        d->levelNumber = block.levelNumber;
        d->breakMode = line.breakMode;
        d->minHeight = static_cast<WORD>(RpxSendSelf(inst, RPXM_GETMINHEIGHT, lineId, 0));
        d->helpPath = inst->helpPath;
        // Only the lowest bit counts as the flag, which gives the 0 or 1 that Ok compares with.
        d->suppress = line.suppressEmpty & 1;
        d->atEnd = line.atEnd & 1;
        d->givenColors = RpxColorRecord{RPXK_LINE,
                                        static_cast<DWORD>(RpxSendSelf(inst, RPXM_GETBACKCOLOR, lineId, 0)),
                                        static_cast<DWORD>(RpxSendSelf(inst, RPXM_GETFRAMECOLOR, lineId, 0)),
                                        0,
                                        static_cast<WORD>(RpxSendSelf(inst, RPXM_GETLINEFLAG8, lineId, 0)),
                                        0,
                                        {}};
        d->colors = d->givenColors;
      },
      [&](LineDialogData* d, int result) -> LRESULT {
        // Sent without looking at the result, so the condition record gets this closing call after
        // Cancel as well as after OK.
        RpxSendSelf(inst, RPXM_EXPRCOMBO, 3, reinterpret_cast<LPARAM>(&d->condition));
        return result == 1 ? 1 : 0;
      });
}
