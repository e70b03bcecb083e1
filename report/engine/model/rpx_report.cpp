// The report object: a new report with its page and default bands, closing it,
// the page geometry with its column rule, the modified flag, the design grid, the
// release of clipboard pages before model changes, and the unit operations that
// the model and the run share. Lengths are thousandths of an inch.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/objlib/objlib.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// An eighth of an inch, as lengths are thousandths. The setters for margins, page size, columns
// and gap pass it as the floor to SetGeometry.
constexpr LONG kMinColumnWidth = 125;

void ApplyPageRecord(ReportInstance* inst, const RpxPageRecord& p) {
  inst->pageWidth = p.width;
  inst->pageHeight = p.height;
  inst->left = p.left;
  inst->top = p.top;
  inst->right = p.right;
  inst->bottom = p.bottom;
}

// Returns the id of the new report, or 0 when one exists already, the object client cannot be
// registered or the record cannot be allocated. Output device and default font come first because
// the page size is read from the device further down.
LRESULT NewReport(ReportInstance* inst, LPARAM lParam) {
  // A refused request leaves the existing report's font and printer alone.
  if (inst->reportId) return 0;
  RpxInitDefaultFont(inst);
  if (!RpxSetPrinterNames(inst, "", "", "") || !RpxCheckPrinter(inst)) RpxUseDisplayDevice(inst);
  RpxPageRecord page{};
  // Without a record the page and its margins start at zero; a printer then still supplies width
  // and height below.
  if (lParam) page = *reinterpret_cast<const RpxPageRecord*>(lParam);
  OBXMCLIENTRECORD client{};
  std::strcpy(client.title, "Untitled");
  std::strcpy(client.appName, "RPX");
  inst->objClient = OBXMREGISTERCLIENT(&client);
  if (!inst->objClient) return 0;
  OBXMSETNOTIFY(inst->objClient, RPXOBXMNOTIFY, inst);
  WORD id = RpxAllocObject(inst, sizeof(ReportRecord), RPXK_REPORT);
  if (!id) {
    // The client was registered for this report alone, so it is given back when the report cannot
    // be allocated.
    OBXMUNREGISTERCLIENT(inst->objClient);
    inst->objClient = 0;
    return 0;
  }
  inst->reportId = id;
  inst->inputCount = 0;
  inst->sortedInputs = 0;
  inst->breakGroups = 0;
  inst->firstInputId = 0;
  inst->firstInput = 0;
  inst->zoomNum = inst->zoomDen = 1;
  inst->zoomOn = 0;
  // Both flags start switched on. The file loader relies on this: it clears them where a file says
  // so and does not set them.
  inst->flags |= RPXF_PAGECACHE | RPXF_DRAFTQUALITY;
  inst->options &= static_cast<BYTE>(~RPXO_PAGEHEADERFIRST);
  inst->gridOn = 0;
  inst->gridSpacing = 0;
  inst->useDefaultPrinter = 1;
  inst->pageFromPaper = 0;
  inst->paletteOn = 0;
  std::memset(inst->paletteRect, 0, sizeof inst->paletteRect);
  std::memset(inst->windowRect, 0, sizeof inst->windowRect);
  inst->showState = 0;
  inst->landscape = 0;
  ApplyPageRecord(inst, page);
  // With a printer in use its paper replaces the width and height of the page record, while the
  // margins from the record stay. A loader that wants the page in its file must therefore write it
  // again afterwards.
  if (inst->outputDC && !inst->outputIsDisplay) {
    WORD w, h, landscape;
    RpxGetPhysPageSize(inst->outputDC, &w, &h, &landscape);
    inst->pageWidth = w;
    inst->pageHeight = h;
    inst->landscape = landscape;
    if (inst->devMode) RpxSetDevModeOrientation(inst->devMode, landscape ? 2 : 1);
  }
  inst->columnGap = 250;
  inst->columns = 1;
  // Margins and gaps are taken off and the rest is shared out. A page 8500 wide with margins of
  // 500 leaves 7500 for the single column; the gap drops out, since there are columns minus one of
  // them.
  inst->columnWidth = static_cast<SHORT>(
      (static_cast<LONG>(inst->pageWidth) - inst->left - inst->right - inst->columnGap * (inst->columns - 1)) /
      inst->columns);
  inst->openMode = 0;
  inst->expandedHeaders = 0;
  // The evaluation context has to exist before the report functions are defined in it.
  RpxCreateEvalContext(inst);
  RpxNotifyClients(inst, id, RPXN_CREATED, RPXK_REPORT, 0, 0);
  RpxDefineReportFunctions(inst);
  return id;
}

// Makes the report, page and detail levels with their blocks, and gives the detail block one empty
// line so that fields have somewhere to go. The result is 1 whether or not the parts could be
// made.
LRESULT CreateDefaultBands(ReportInstance* inst) {
  for (WORD number : {WORD{RPXLEVEL_REPORT}, WORD{RPXLEVEL_PAGE}, WORD{RPXLEVEL_DETAIL}}) {
    RpxLevelCreate c{number, 0, 0};
    RpxSendSelf(inst, RPXM_CREATELEVELBLOCKS, 0, reinterpret_cast<LPARAM>(&c));
  }
  RpxLineCreate line{inst->bands[RPXLEVEL_DETAIL].detail, 0, 0, 0, 0};
  if (line.block) RpxSendSelf(inst, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&line));
  return 1;
}

LRESULT GetReportInfo(ReportInstance* inst, WORD id, LPARAM lParam) {
  auto* out = reinterpret_cast<RpxReportInfo*>(lParam);
  if (!out || !inst->reportId || id != inst->reportId) return 0;
  // The whole record is assigned at once, so this one member, which is not filled from the report,
  // is saved first and handed back with the value the caller had in it.
  WORD notWritten = out->notWritten;
  *out = RpxReportInfo{inst->firstInputId, inst->breakGroups, inst->pageWidth, inst->pageHeight,
                       inst->left,         inst->top,         inst->right,     inst->bottom,
                       inst->inputCount,   inst->sortedInputs, RpxItemClipFormat(), inst->exprContext,
                       notWritten,         inst->lineHeight,  inst->runActive,
                       static_cast<WORD>(std::min<DWORD>(inst->pageNumber, 0xFFFF))};
  return 1;
}

// Stores new page values when the columns stay wide enough; `floor` is the
// narrowest width accepted.
LRESULT SetGeometry(ReportInstance* inst, LONG width, LONG height, LONG left, LONG top, LONG right, LONG bottom,
                    LONG columns, LONG gap, LONG floor, DWORD what) {
  // The width is worked out before anything is stored, so a refusal leaves the old geometry whole.
  // A page 8500 wide with margins of 500, three columns and a gap of 250 gives (7500 - 500) / 3 =
  // 2333. An impossible layout gives -1, which is below the floor as well.
  LONG cw = RpxColumnWidth(width, right, left, columns, gap);
  if (cw < floor) return 0;
  inst->pageWidth = static_cast<WORD>(width);
  inst->pageHeight = static_cast<WORD>(height);
  inst->left = static_cast<WORD>(left);
  inst->top = static_cast<WORD>(top);
  inst->right = static_cast<WORD>(right);
  inst->bottom = static_cast<WORD>(bottom);
  inst->columns = static_cast<WORD>(columns);
  inst->columnGap = static_cast<WORD>(gap);
  inst->columnWidth = static_cast<SHORT>(cw);
  // Block widths follow the column width, so they are brought up to date before clients hear of
  // the change and ask for them.
  RpxUpdateBlockWidths(inst);
  RpxNotifyClients(inst, inst->reportId, RPXN_CHANGED, RPXK_REPORT, what, 0);
  return 1;
}

// The four margins are replaced together and judged against the present page, columns and gap; one
// bad margin refuses the whole record.
LRESULT SetMargins(ReportInstance* inst, LPARAM lParam) {
  auto* m = reinterpret_cast<const RpxMarginRecord*>(lParam);
  if (!m || !inst->reportId) return 0;
  return SetGeometry(inst, inst->pageWidth, inst->pageHeight, m->left, m->top, m->right, m->bottom, inst->columns,
                     inst->columnGap, kMinColumnWidth, RPXCHG_MARGINS);
}

LRESULT SetPageSize(ReportInstance* inst, LPARAM lParam) {
  auto* p = reinterpret_cast<const RpxPageSizeRecord*>(lParam);
  if (!p || !inst->reportId) return 0;
  return SetGeometry(inst, p->width, p->height, inst->left, inst->top, inst->right, inst->bottom, inst->columns,
                     inst->columnGap, kMinColumnWidth, RPXCHG_PAGESIZE);
}

LRESULT SetColumns(ReportInstance* inst, WPARAM wParam) {
  // Read as a signed word, so 0xFFFF is -1 and is refused along with 0.
  LONG columns = static_cast<SHORT>(wParam);
  if (!inst->reportId || columns < 1) return 0;
  // Pages waiting for the clipboard are settled before the geometry changes, and the user is asked
  // whether to keep them. This happens even if the new column count is then refused.
  RpxReleaseClipboardPages(inst, TRUE);
  LRESULT r = SetGeometry(inst, inst->pageWidth, inst->pageHeight, inst->left, inst->top, inst->right,
                          inst->bottom, columns, inst->columnGap, kMinColumnWidth, RPXCHG_COLUMNS);
  if (r) RpxSetModified(inst, 1);
  return r;
}

LRESULT SetColumnGap(ReportInstance* inst, WPARAM wParam) {
  // Read as a signed word like the column count, but here zero is allowed: columns may touch.
  LONG gap = static_cast<SHORT>(wParam);
  if (!inst->reportId || gap < 0) return 0;
  RpxReleaseClipboardPages(inst, TRUE);
  LRESULT r = SetGeometry(inst, inst->pageWidth, inst->pageHeight, inst->left, inst->top, inst->right,
                          inst->bottom, inst->columns, gap, kMinColumnWidth, RPXCHG_COLUMNGAP);
  if (r) RpxSetModified(inst, 1);
  return r;
}

// The low word switches the grid and the high word is its spacing. Clients receive the stored
// values packed the same way, as does the caller of RPXM_GETGRID.
LRESULT SetGrid(ReportInstance* inst, LPARAM lParam) {
  if (!inst->reportId) return 0;
  inst->gridOn = LOWORD(lParam) ? 1 : 0;
  inst->gridSpacing = HIWORD(lParam);
  RpxNotifyClients(inst, inst->reportId, RPXN_GRIDCHANGED, 0, MAKELONG(inst->gridOn, inst->gridSpacing), 0);
  RpxSetModified(inst, 1);
  return 1;
}

}  // namespace

// Returns the former flag, so a caller can set it and put it back later. What is stored is 0 or 1,
// whatever non-zero value comes in.
WORD RpxSetModified(ReportInstance* inst, WORD flag) {
  WORD old = inst->modified;
  inst->modified = flag ? 1 : 0;
  return old;
}

// Gives -1 for fewer than one column, for a width below 1 and for one above 32767, since the
// result is stored in a signed 16-bit member. The division drops the remainder, so up to columns
// minus one thousandths stay unused.
LONG RpxColumnWidth(LONG pageWidth, LONG right, LONG left, LONG columns, LONG gap) {
  if (columns < 1) return -1;
  LONG w = (pageWidth - left - right - gap * (columns - 1)) / columns;
  return (w < 1 || w > 32767) ? -1 : w;
}

void RpxReleaseClipboardPages(ReportInstance* inst, BOOL ask) {
  if (!inst->clipPages) return;
  // The user's pages are still owed to the clipboard when at least one of the two formats has not
  // been rendered, this engine still owns the clipboard and its format is still on offer.
  // Otherwise the pages can simply be freed.
  bool pending = !(inst->clipRendered[0] && inst->clipRendered[1]) &&
                 GetClipboardOwner() == inst->engineWindow && IsClipboardFormatAvailable(inst->clipFormat);
  if (pending) {
    bool keep = false;
    if (ask) keep = RpxResMessageBox(IDS_RPX_SAVECLIPCAPTION, MAKELONG(MB_YESNO | MB_ICONQUESTION,
                                                                      IDS_RPX_SAVECLIPTEXT)) == IDYES;
    // To keep the pages they are rendered now, while their source still exists; if not, the
    // clipboard is emptied so that it offers nothing that could no longer be delivered.
    if (OpenClipboard(inst->engineWindow)) {
      if (keep)
        RpxSendSelf(inst, RPXM_RENDERALLFORMATS, 0, 0);
      else
        EmptyClipboard();
      CloseClipboard();
    }
  }
  // Tested again because the steps above send messages that may have freed the pages already;
  // EmptyClipboard, for one, sends WM_DESTROYCLIPBOARD to the owner.
  if (inst->clipPages) GlobalFree(inst->clipPages);
  inst->clipPages = nullptr;
  inst->clipRendered[0] = inst->clipRendered[1] = 0;
}

// The text's string id travels in the high word and the box style in the low word. Texts and
// titles are cut at 80 characters. When a string cannot be loaded the result is -1, which no
// button returns.
LONG RpxResMessageBox(UINT caption, DWORD textAndStyle) {
  char text[81], title[81];
  HINSTANCE module = RpxEngineModule();
  if (!LoadString(module, caption, title, sizeof title) || !LoadString(module, HIWORD(textAndStyle), text, sizeof text))
    return -1;
  // Without a box the question is answered as its default (first) button would not be: No.
  return MessageBox(nullptr, text, title, LOWORD(textAndStyle));
}

// Takes the model apart through the same delete messages that editing uses, then frees what hangs
// on the report itself. The closing flag is up during the deletions and down again before the
// shared resources go. Without a report it does nothing.
void RpxCloseReport(ReportInstance* inst) {
  if (!inst->reportId) return;
  WORD oldId = inst->reportId;
  inst->closing = 1;
  if (inst->clientData) GlobalFree(inst->clientData);
  inst->clientData = nullptr;
  inst->clientDataTag = inst->clientDataLength = 0;
  std::memset(inst->link, 0, sizeof inst->link);
  for (WORD slot : {WORD{RPXLEVEL_DETAIL}, WORD{RPXLEVEL_REPORT}, WORD{RPXLEVEL_PAGE}})
    if (inst->bands[slot].level) RpxSendSelf(inst, RPXM_DELETEOBJECT, inst->bands[slot].level, 0);
  // The first break group is deleted again and again, which relies on each deletion moving the
  // next group into slot 1 and lowering the count. A refused deletion ends the loop, which would
  // otherwise not finish.
  while (inst->breakGroups && inst->bands[1].level)
    if (RpxSendSelf(inst, RPXM_DELETEOBJECT, inst->bands[1].level, 0) != 0) break;
  // Each list is emptied from its head: a deletion is expected to put the next item there. A
  // non-zero answer leaves that list and goes on to the next.
  for (WORD* head : {&inst->firstInput, &inst->firstVariable, &inst->firstTotal, &inst->firstCrosstab})
    while (*head)
      if (RpxSendSelf(inst, RPXM_DELETEOBJECT, *head, 0) != 0) break;
  inst->closing = 0;
  RpxDestroyEvalContext(inst);
  RpxReleaseFieldMeasureFonts(inst);
  RpxReleaseOutputDevice(inst);
  if (inst->objClient) {
    // The object still held goes before the client it belongs to is unregistered.
    if (inst->objHandled) OBXMDELETEOBJECT(inst->objHandled);
    inst->objHandled = 0;
    OBXMUNREGISTERCLIENT(inst->objClient);
    inst->objClient = 0;
  }
  if (inst->devMode) GlobalFree(inst->devMode);
  inst->devMode = nullptr;
  if (inst->reportText) GlobalFree(inst->reportText);
  inst->reportText = nullptr;
  // Storing a null text over each handle lets go of the old text, and the member takes whatever
  // handle comes back.
  for (DWORD* text : {&inst->appTitle, &inst->docTitle, &inst->jobText1, &inst->jobText2}) *text = RpxStoreText(inst, *text, nullptr);
  RpxFreeObject(inst, oldId);
  inst->reportId = 0;
  inst->breakGroups = 0;
  inst->firstInputId = 0;
  inst->firstInput = 0;
  inst->inputCount = 0;
  inst->fileName[0] = 0;
  // Sent last, with the id saved at the start, so clients that look at the report on hearing this
  // find none.
  RpxNotifyClients(inst, oldId, RPXN_DELETED, RPXK_REPORT, 0, 0);
}

// Rounds to the nearest grid step, in sixteenths of an inch or in millimetres depending on the
// report's units. A value of zero stays zero.
LONG RpxSnapToGrid(ReportInstance* inst, LONG value) {
  if (!inst->metric) {
    if (!inst->gridOn) return value;
    // One sixteenth of an inch is 62.5 thousandths, so the sum is done in tenths of a thousandth
    // with a step of 625. At spacing 1 the value 100 gives (1000 + 312) / 625 = 2 steps, hence
    // 1250 / 10 = 125. A spacing of 0 counts as 1.
    LONG c = (inst->gridSpacing > 1 ? inst->gridSpacing : 1) * 625;
    return ((value * 10 + c / 2) / c) * c / 10;
  }
  if (value == 0) return 0;
  // The factor is the number of steps in an inch: 25.4 for 1 mm, 12.7 for 2 mm and 5.08 for 5 mm.
  // At 1 mm the value 100 is 2.54 steps, rounded to 3, and 3 mm comes back as 118.
  double f = inst->gridSpacing <= 1 ? 25.4 : inst->gridSpacing == 2 ? 12.7 : inst->gridSpacing == 4 ? 5.08 : 0;
  if (f == 0) return value;  // no step is defined for other spacings
  LONG t = static_cast<LONG>(value * 0.001 * f + 0.5);
  return static_cast<LONG>(t / f * 1000 + 0.5);
}

void RpxScaleByPercent(LONG xPercent, LONG yPercent, SHORT* pair) {
  if (xPercent == 100 && yPercent == 100) return;
  pair[0] = static_cast<SHORT>(pair[0] * xPercent / 100);
  pair[1] = static_cast<SHORT>(pair[1] * yPercent / 100);
}

// A zero denominator counts as no zoom, which keeps it out of the division. The product is formed
// as a LONG because a SHORT times the numerator can pass 32767 before it is divided.
void RpxScaleByZoom(ReportInstance* inst, SHORT* pair) {
  if (!inst->zoomOn || !inst->zoomDen) return;
  pair[0] = static_cast<SHORT>(static_cast<LONG>(pair[0]) * inst->zoomNum / inst->zoomDen);
  pair[1] = static_cast<SHORT>(static_cast<LONG>(pair[1]) * inst->zoomNum / inst->zoomDen);
}

BOOL RpxFitsInPage(ReportInstance* inst, LONG needed, LONG top, LONG bottom, LONG currentColumn) {
  // What is left of the current column plus the full height of the columns after it. With 3000
  // left, a column height of 9000 and column 1 of 3, the room is 3000 + 2 * 9000 = 21000. In the
  // last column the second part is zero.
  LONG room = (bottom - top) + static_cast<LONG>(inst->pageColumnHeight) * (inst->columns - currentColumn);
  return room >= needed;
}

void RpxRectMetricToInches(SHORT* four) {
  // Turns hundredths of a millimetre into thousandths of an inch, 0.3937 to one, cutting the
  // fraction: 1000, which is 10 mm, becomes 393. The product needs a LONG.
  for (int i = 0; i < 4; ++i)
    if (four[i]) four[i] = static_cast<SHORT>(static_cast<LONG>(four[i]) * 3937 / 10000);
}

BOOL RpxFitsInColumn(ReportInstance*, LONG needed, LONG top, LONG bottom) { return bottom - top >= needed; }

// Gives the ids of the pictures bound to an input, ended by a zero. Null means the report has no
// pictures or memory ran out; a list holding just the zero means none is bound to this input. The
// memory is LMEM_FIXED, so the pointer serves as the handle for LocalFree, and the caller frees
// it.
WORD* RpxGetPicturesOfInput(ReportInstance* inst, WORD inputId) {
  if (!inst->pictureCount) return nullptr;
  struct Search {
    WORD input;
    std::vector<WORD> ids;
  } search{inputId, {}};
  RpxForEachReportPicture(
      inst,
      [](ReportInstance*, void* record, LPARAM user) -> BOOL {
        // The walk takes a plain function, so the lambda captures nothing and reaches the input id
        // and the growing list through its user value.
        auto* p = static_cast<RpxPicturePrefix*>(record);
        auto* s = reinterpret_cast<Search*>(user);
        if (p->boundKind == RPXK_INPUT && p->boundItem == s->input) s->ids.push_back(p->placed.id);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  std::vector<WORD>& ids = search.ids;
  ids.push_back(0);
  HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, static_cast<UINT>(ids.size() * sizeof(WORD)));
  auto* out = h ? static_cast<WORD*>(LocalLock(h)) : nullptr;
  if (!out) return nullptr;
  std::memcpy(out, ids.data(), ids.size() * sizeof(WORD));
  return out;
}

// Clears the handled flag for messages it does not know. Paired answers are packed into one LONG:
// RPXM_GETCOLUMNS has the column count in the low word and the width in the high word.
LRESULT RpxReportMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_NEWREPORT:
      return NewReport(inst, lParam);
    case RPXM_CREATEDEFAULTBANDS:
      return CreateDefaultBands(inst);
    case RPXM_GETREPORTINFO:
      return GetReportInfo(inst, static_cast<WORD>(wParam), lParam);
    case RPXM_SETMARGINS:
      return SetMargins(inst, lParam);
    case RPXM_SETPAGESIZE:
      return SetPageSize(inst, lParam);
    case RPXM_SETCOLUMNS:
      return SetColumns(inst, wParam);
    case RPXM_GETCOLUMNS:
      return MAKELONG(inst->columns, inst->columnWidth);
    case RPXM_SETCOLUMNGAP:
      return SetColumnGap(inst, wParam);
    case RPXM_GETCOLUMNGAP:
      return inst->columnGap;
    case RPXM_GETMODIFIED:
      return inst->modified;
    case RPXM_SETMODIFIED:
      return RpxSetModified(inst, wParam ? 1 : 0);
    case RPXM_GETGRID:
      return MAKELONG(inst->gridOn, inst->gridSpacing);
    case RPXM_SETGRID:
      return SetGrid(inst, lParam);
    case RPXM_RELEASECLIPPAGES:
      RpxReleaseClipboardPages(inst, wParam == 1);
      return 0;
  }
  *handled = false;
  return 0;
}
