// The page set-up dialog "Bericht formatieren": paper, orientation, margins, page
// columns, grid and options. It reads the values from the engine window and on OK
// sends a setter for every value that changed; a page whose margins, gap or columns
// leave no printable column is refused with the focus on the field at fault.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolslib/toolslib.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

namespace {

constexpr char kProperty[] = "DlgPageSetup";
// kHeightEdit and kHeightList are two controls for the same height, of which one is visible at a
// time.
constexpr int kUseDefault = 101, kHeightEdit = 102, kColumns = 103, kGap = 104, kBottom = 105, kLeft = 106,
              kRight = 107, kTop = 108, kWidth = 109, kGrid1 = 110, kGrid2 = 111, kGrid4 = 112, kLandscape = 113,
              kPortrait = 114, kCustom = 119, kHeightList = 123, kCache = 124, kDraft = 125;
// Upper limit for the page sides, margins and gap in thousandths of an inch, that is 30 inches. It
// also keeps the values within the WORD fields of the records sent to the engine.
constexpr LONG kMaxPage = 30000;

struct Paper {
  int button;
  LONG width, height;
};
constexpr Paper kPapers[] = {{121, 8500, 11000}, {120, 8500, 14000}, {115, 11690, 16530}, {116, 8260, 11690},
                             {117, 5820, 8260},  {118, 6920, 9840},  {122, 11000, 17000}};

// Holds the values read from the engine, which Load shows and Ok compares with, next to the state
// of the controls. shownWidth and shownHeight are the size last displayed, and paperChosen is the
// user's current choice against paperStored. Start fills the record, ShowSize keeps the displayed
// size up to date, and nothing reaches the engine before Ok.
struct PageSetupData {
  ReportInstance* inst;
  HWND dialog;
  HWND engine;
  WORD reportId;
  WORD gridOn, gridSpacing;
  WORD left, top, right, bottom;
  WORD width, height;
  WORD columns, gap;
  WORD cache, option3, useDefault;
  WORD paperStored, paperChosen;
  WORD landscape;
  WORD shownWidth, shownHeight;
  char paperText[40];
  const char* helpPath;
  WORD showingError;
};

PageSetupData* Data(HWND dialog) { return RpxDialogData<PageSetupData>(dialog, kProperty); }

// Gives a length as text in the report's unit, metric or with three decimals, for the entries of
// the height boxes.
std::string Measure(ReportInstance* inst, LONG value) {
  char text[32] = {};
  if (inst->metric)
    ToolsFormatMetric(value, 0, text);
  else
    ToolsFormatScaled(value, 0, text, 3);
  return text;
}

// Beeps and puts the focus on the field at fault with its text selected. Moving the focus can send
// messages back into the dialog, so showingError makes a nested call return at once.
void InputError(PageSetupData* d, int id) {
  if (d->showingError) return;
  d->showingError = 1;
  HWND field = GetDlgItem(d->dialog, id);
  SendMessage(field, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  SetFocus(field);
  MessageBeep(0);
  d->showingError = 0;
}

// With no named size checked the answer is kCustom, so there is always a valid choice.
int CheckedPaper(HWND dialog) {
  for (const Paper& p : kPapers)
    if (IsDlgButtonChecked(dialog, p.button)) return p.button;
  return kCustom;
}

// The width can be typed only for a custom size. For the height the two boxes change places: the
// editable one for custom, the list for a named size.
void ShowCustom(HWND dialog, bool custom) {
  EnableWindow(GetDlgItem(dialog, kWidth), custom);
  ShowWindow(GetDlgItem(dialog, kHeightEdit), custom ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, kHeightList), custom ? SW_HIDE : SW_SHOW);
}

// Checks one button and clears the others by hand, then brings the size fields into line with the
// choice.
void CheckPaper(HWND dialog, int button) {
  for (const Paper& p : kPapers) CheckDlgButton(dialog, p.button, p.button == button);
  CheckDlgButton(dialog, kCustom, button == kCustom);
  ShowCustom(dialog, button == kCustom);
}

// Displays a size and remembers it for ReadSize. Both height boxes get the same two entries, the
// measure at index 0 and the paper text at index 1, so the choice survives when they change
// places.
void ShowSize(PageSetupData* d, LONG width, LONG height) {
  RpxSetMeasure(d->dialog, kWidth, width, 0, kRpxUnitPage);
  std::string h = Measure(d->inst, height);
  for (int id : {kHeightEdit, kHeightList}) {
    SendDlgItemMessage(d->dialog, id, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(d->dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.c_str()));
    SendDlgItemMessage(d->dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d->paperText));
    SendDlgItemMessage(d->dialog, id, CB_SETCURSEL, d->paperChosen ? 1 : 0, 0);
  }
  d->shownWidth = static_cast<WORD>(width);
  d->shownHeight = static_cast<WORD>(height);
}

// The page size the controls hold; false after an input error.
bool ReadSize(PageSetupData* d, LONG* width, LONG* height) {
  HWND dialog = d->dialog;
  // For a named size the remembered numbers are used rather than the text in the fields, so
  // nothing is lost by formatting and reading back.
  if (CheckedPaper(dialog) != kCustom) {
    *width = d->shownWidth;
    *height = d->shownHeight;
    return true;
  }
  WORD valid = 0;
  *width = ToolsGetDlgMeasure(dialog, kWidth, &valid, 0, RpxDialogUnit(kRpxUnitPage), 3);
  if (!valid) {
    InputError(d, kWidth);
    return false;
  }
  valid = 0;
  *height = ToolsGetDlgMeasure(dialog, kHeightEdit, &valid, 0, RpxDialogUnit(kRpxUnitPage), 3);
  if (valid) return true;
  char text[64] = {};
  GetDlgItemText(dialog, kHeightEdit, text, sizeof text);
  // The height box may hold the paper text instead of a number. That is no input error; the height
  // last displayed then applies.
  if (std::strcmp(text, d->paperText) == 0) {
    *height = d->shownHeight;
    return true;
  }
  InputError(d, kHeightEdit);
  return false;
}

// Puts the stored values into the controls, both at the start and for command 4, which drops the
// user's changes.
void Load(PageSetupData* d) {
  HWND dialog = d->dialog;
  CheckDlgButton(dialog, kUseDefault, d->useDefault);
  CheckDlgButton(dialog, kCache, d->cache);
  CheckDlgButton(dialog, kDraft, d->option3);
  CheckDlgButton(dialog, kLandscape, d->landscape ? 1 : 0);
  CheckDlgButton(dialog, kPortrait, d->landscape ? 0 : 1);
  // Must come before ShowSize, which selects the entry of the height boxes by paperChosen.
  d->paperChosen = d->paperStored;
  ShowSize(d, d->width, d->height);
  RpxSetMeasure(dialog, kLeft, d->left, 0, kRpxUnitPage);
  RpxSetMeasure(dialog, kRight, d->right, 0, kRpxUnitPage);
  RpxSetMeasure(dialog, kTop, d->top, 1, kRpxUnitPage);
  RpxSetMeasure(dialog, kBottom, d->bottom, 1, kRpxUnitPage);
  int paper = kCustom;
  for (const Paper& p : kPapers)
    if ((p.width == d->width && p.height == d->height) || (p.width == d->height && p.height == d->width)) paper = p.button;
  CheckPaper(dialog, paper);
  RpxSetMeasure(dialog, kGap, d->gap, 0, kRpxUnitPage);
  SetDlgItemInt(dialog, kColumns, d->columns, FALSE);
  // Spacings other than 2 and 4 are shown as 1.
  int grid = d->gridSpacing == 2 ? kGrid2 : d->gridSpacing == 4 ? kGrid4 : kGrid1;
  for (int b : {kGrid1, kGrid2, kGrid4}) CheckDlgButton(dialog, b, b == grid);
  SetFocus(GetDlgItem(dialog, grid));
}

// Named sizes the report's printer has no paper for are not offered: the sizes its
// driver lists (tenths of a millimetre) are compared with a tolerance of 0.02 inch.
void OfferPrinterPapers(HWND dialog, PageSetupData* d) {
  ReportInstance* inst = d->inst;
  // Without a printer to ask, the named sizes stay as they are.
  if (inst->outputIsDisplay || !inst->device[0]) return;
  DWORD n = DeviceCapabilities(inst->device, inst->port, DC_PAPERSIZE, nullptr, nullptr);
  // The first call only asks for the number of sizes. None, an error (-1) or more than 256 leaves
  // the buttons untouched; otherwise the second call fills an array of just that many points.
  if (n == 0 || n == static_cast<DWORD>(-1) || n > 256) return;
  std::vector<POINT> sizes(n);
  DeviceCapabilities(inst->device, inst->port, DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), nullptr);
  auto near = [](LONG a, LONG b) { return std::abs(a - b) <= 20; };
  for (const Paper& p : kPapers) {
    bool offered = false;
    for (const POINT& s : sizes) {
      // Tenths of a millimetre become thousandths of an inch: 2100 by 2970 gives 8267 by 11692,
      // within 20 of the table's 8260 by 11690. Without the tolerance such a rounded size would
      // not match.
      LONG w = s.x * 1000L / 254, h = s.y * 1000L / 254;
      offered |= (near(w, p.width) && near(h, p.height)) || (near(w, p.height) && near(h, p.width));
    }
    EnableWindow(GetDlgItem(dialog, p.button), offered);
  }
}

// Reads the report's values from the engine and shows them. The dialog handle must be stored
// first, since Load and its helpers reach the controls through the record.
void Start(HWND dialog, PageSetupData* d) {
  d->dialog = dialog;
  HWND e = d->engine;
  RpxReportInfo info{};
  SendMessage(e, RPXM_GETREPORTINFO, d->reportId, reinterpret_cast<LPARAM>(&info));
  d->width = info.pageWidth;
  d->height = info.pageHeight;
  d->left = info.left;
  d->top = info.top;
  d->right = info.right;
  d->bottom = info.bottom;
  d->landscape = static_cast<WORD>(SendMessage(e, RPXM_GETLANDSCAPE, 0, 0));
  d->useDefault = static_cast<WORD>(SendMessage(e, RPXM_GETUSEDEFPRINTER, 0, 0));
  d->cache = static_cast<WORD>(SendMessage(e, RPXM_GETPAGECACHE, 0, 0));
  d->option3 = static_cast<WORD>(SendMessage(e, RPXM_GETOPTION3, 0, 0));
  // The engine packs the grid into one value, the switch in the low word and the spacing in the
  // high word. Ok packs it again in the same way.
  DWORD grid = static_cast<DWORD>(SendMessage(e, RPXM_GETGRID, 0, 0));
  d->gridOn = LOWORD(grid);
  d->gridSpacing = HIWORD(grid);
  d->paperStored = static_cast<WORD>(SendMessage(e, RPXM_GETPRINTERPAPER, 0, 0));
  d->columns = LOWORD(SendMessage(e, RPXM_GETCOLUMNS, 0, 0));
  d->gap = static_cast<WORD>(SendMessage(e, RPXM_GETCOLUMNGAP, 0, 0));
  LoadString(RpxEngineModule(), IDS_RPX_PAPERSIZETEXT, d->paperText, sizeof d->paperText);
  Load(d);
  OfferPrinterPapers(dialog, d);
  // The grid buttons' own texts serve the other unit; a metric report gets centimetre texts from
  // the resource.
  if (d->inst->metric) {
    const std::pair<int, UINT> texts[] = {{kGrid1, IDS_RPX_GRIDCM1}, {kGrid2, IDS_RPX_GRIDCM2}, {kGrid4, IDS_RPX_GRIDCM4}};
    for (auto [button, id] : texts) {
      char text[32] = {};
      LoadString(RpxEngineModule(), id, text, sizeof text);
      SetDlgItemText(dialog, button, text);
    }
  }
  // While a run is active the page can't be changed, so OK is disabled along with the size fields.
  // This has to follow OfferPrinterPapers, which would enable the paper buttons again.
  if (info.runActive) {
    for (int id : {IDOK, kTop, kBottom, kLeft, kRight, kWidth, kColumns, kGap}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    for (const Paper& p : kPapers) EnableWindow(GetDlgItem(dialog, p.button), FALSE);
  }
  ToolsPlaceDialog(dialog);
}

// Reads a margin or the gap and accepts 0 to kMaxPage. On failure the field has already been
// marked, so the caller only has to return.
bool ReadMeasure(PageSetupData* d, int id, LONG* out) {
  WORD valid = 0;
  *out = ToolsGetDlgMeasure(d->dialog, id, &valid, 0, RpxDialogUnit(kRpxUnitPage), 3);
  if (valid && *out >= 0 && *out <= kMaxPage) return true;
  InputError(d, id);
  return false;
}

// Reads and checks all the input before the first message goes out, so refused input leaves the
// engine unchanged and the dialog open.
void Ok(PageSetupData* d) {
  HWND dialog = d->dialog;
  BOOL ok = FALSE;
  UINT columns = GetDlgItemInt(dialog, kColumns, &ok, FALSE);
  if (!ok) return InputError(d, kColumns);
  LONG gap, left, top, right, bottom, width, height;
  if (!ReadMeasure(d, kGap, &gap) || !ReadMeasure(d, kLeft, &left) || !ReadMeasure(d, kTop, &top) ||
      !ReadMeasure(d, kRight, &right) || !ReadMeasure(d, kBottom, &bottom))
    return;
  WORD useDefault = IsDlgButtonChecked(dialog, kUseDefault) ? 1 : 0, cache = IsDlgButtonChecked(dialog, kCache) ? 1 : 0,
       option3 = IsDlgButtonChecked(dialog, kDraft) ? 1 : 0, landscape = IsDlgButtonChecked(dialog, kLandscape) ? 1 : 0;
  if (!ReadSize(d, &width, &height)) return;
  bool custom = CheckedPaper(dialog) == kCustom;
  if (width < 0 || width > kMaxPage) return InputError(d, kWidth);
  // The focus must go to the height box that is visible, which depends on whether the size is
  // custom.
  if (height < 0 || height > kMaxPage) return InputError(d, custom ? kHeightEdit : kHeightList);
  // Margins that use up the whole width are refused, and the larger one gets the focus. With a
  // width of 8500, left 5000 and right 3500 the sum is just reached, and kLeft is marked.
  if (left + right >= width) return InputError(d, left > right ? kLeft : kRight);
  if (top + bottom >= height) return InputError(d, top > bottom ? kTop : kBottom);
  if (gap >= width - left - right) return InputError(d, kGap);
  // The test for at least one column comes first, so RpxColumnWidth is not called with 0. Each
  // column must come out wider than 124.
  if (columns < 1 || RpxColumnWidth(width, right, left, static_cast<LONG>(columns), gap) <= 124) return InputError(d, kColumns);
  WORD grid = IsDlgButtonChecked(dialog, kGrid2) ? 2 : IsDlgButtonChecked(dialog, kGrid4) ? 4 : 1;
  HWND e = d->engine;
  bool sent = false;
  // Sends a setter only for a changed value and notes that something was sent; that decides the
  // dialog's result.
  auto send = [&](bool differs, UINT message, WPARAM w, LPARAM l) {
    if (!differs) return;
    SendMessage(e, message, w, l);
    sent = true;
  };
  send(useDefault != d->useDefault, RPXM_SETUSEDEFPRINTER, useDefault, 0);
  send(cache != d->cache, RPXM_SETPAGECACHE, cache, 0);
  send(option3 != d->option3, RPXM_SETOPTION3, option3, 0);
  send(landscape != (d->landscape ? 1 : 0), RPXM_SETLANDSCAPE, landscape, 0);
  RpxMarginRecord margins{static_cast<WORD>(left), static_cast<WORD>(top), static_cast<WORD>(right), static_cast<WORD>(bottom)};
  send(left != d->left || top != d->top || right != d->right || bottom != d->bottom, RPXM_SETMARGINS, 0,
       reinterpret_cast<LPARAM>(&margins));
  RpxPageSizeRecord size{static_cast<WORD>(width), static_cast<WORD>(height)};
  send(width != d->width || height != d->height, RPXM_SETPAGESIZE, 0, reinterpret_cast<LPARAM>(&size));
  send(d->paperChosen != d->paperStored, RPXM_SETPRINTERPAPER, d->paperChosen, 0);
  // The dialog has no control for the grid switch, so gridOn goes back as it was read, together
  // with the new spacing.
  send(grid != d->gridSpacing, RPXM_SETGRID, 0, MAKELONG(d->gridOn, grid));
  send(columns != d->columns, RPXM_SETCOLUMNS, columns, 0);
  send(gap != d->gap, RPXM_SETCOLUMNGAP, static_cast<WPARAM>(gap), 0);
  // OK without a change ends with 0, the same as Cancel, so the caller sees 1 only if the engine
  // was sent something.
  EndDialog(dialog, sent ? 1 : 0);
}

}  // namespace

extern "C" BOOL CALLBACK RPXPAGESETUPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* started = AdoptDialogRecord<PageSetupData>(dialog, kProperty, lParam);
    if (!started) return FALSE;
    Start(dialog, started);
    // FALSE keeps the focus that Load has put on the checked grid button.
    return FALSE;
  }
  PageSetupData* d = Data(dialog);
  if (!d) return FALSE;
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kProperty, 800)) return *answer;
  switch (message) {
    case WM_COMMAND: {
      int id = static_cast<int>(wParam);
      WORD code = HIWORD(lParam);
      for (const Paper& p : kPapers) {
        if (id != p.button || code != BN_CLICKED) continue;
        bool across = IsDlgButtonChecked(dialog, kLandscape);
        // The table holds upright sizes, so the sides are swapped while landscape is checked:
        // button 121 then shows 11000 by 8500.
        ShowSize(d, across ? p.height : p.width, across ? p.width : p.height);
        CheckPaper(dialog, p.button);
        return TRUE;
      }
      LONG width, height;
      switch (id) {
        case kCustom:
          // The size is read before CheckPaper switches to custom, because from then on ReadSize
          // takes the typed fields instead of the remembered size. The new custom page thus starts
          // with the size shown so far.
          if (code == BN_CLICKED && ReadSize(d, &width, &height)) {
            CheckPaper(dialog, kCustom);
            ShowSize(d, width, height);
          }
          return TRUE;
        case kLandscape:
        case kPortrait:
          if (code == BN_CLICKED && ReadSize(d, &width, &height)) {
            CheckDlgButton(dialog, kLandscape, id == kLandscape);
            CheckDlgButton(dialog, kPortrait, id == kPortrait);
            // Sorts the sides instead of swapping them, so clicking the same orientation twice
            // changes nothing. 8500 by 11000 becomes 11000 by 8500 for landscape and stays so on a
            // second click.
            LONG large = std::max(width, height), small = std::min(width, height);
            ShowSize(d, id == kLandscape ? large : small, id == kLandscape ? small : large);
          }
          return TRUE;
        case kHeightEdit:
        case kHeightList:
          // Index 1 is the paper text in both boxes, as filled by ShowSize; choosing it sets
          // paperChosen, and the measure at index 0 clears it.
          if (code == CBN_SELCHANGE && ReadSize(d, &width, &height))
            d->paperChosen = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
          return TRUE;
        case kGrid1:
        case kGrid2:
        case kGrid4:
          if (code == BN_CLICKED)
            for (int b : {kGrid1, kGrid2, kGrid4}) CheckDlgButton(dialog, b, b == id);
          return TRUE;
        case IDOK:
          Ok(d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case 4:
          Load(d);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// Runs the dialog for the instance's report and returns 1 if OK changed something, otherwise 0.
// Without a report it returns 0 at once.
LRESULT RpxPageSetupDialog(ReportInstance* inst, HWND owner) {
  if (!inst->reportId) return 0;
  // The unit must be set before the dialog opens, as Load shows and ReadMeasure reads the lengths
  // in it.
  RpxDialogUnit(kRpxUnitPage) = inst->metric ? 1 : 0;
  return RpxRunDialog<PageSetupData>(
      "RPXDLGPS", owner, RPXPAGESETUPDLGPROC, 0,
      [&](PageSetupData* d) {
        d->inst = inst;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->helpPath = inst->helpPath;
      },
      [](PageSetupData*, int result) -> LRESULT { return result == 1 ? 1 : 0; });
}
