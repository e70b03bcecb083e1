// The crosstab wizard: the crosstab defined step by step on six pages (row categories,
// column categories, cell value, statistics, summaries, name and recalculation), run
// by the tool library's wizard runner.
//
// The pages share one definition record (the definition dialog's, with `full` 0) and
// one statistics record. Moving between pages:
//   page start   the page's controls are filled from the record (the stores and the
//                statistics keep what earlier visits chose);
//   navigation   the page's settings go into the record first (an entry that cannot be
//                committed, a refused name keep the page); the runner then shows the
//                page the button names (first, back, next, last);
//   Cancel       ends the wizard with nothing written to the engine;
//   OK (page 6)  saves the definition; the crosstab's id is the wizard's answer.
// The engine is touched only by OK.
#include <cstdio>
#include <cstring>

#include "common/dialog_record.h"
#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/dialogs/rdx_dialogs.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_resource.h"
#include "report/designer/rdx_xtab_resource.h"
#include "report/engine/rpteng.h"

namespace {

constexpr char kWizardProperty[] = "DlgQuickXTabData";
// Pages are counted from 0 in the code, so the statistics page, the fourth one the user sees, is 3
// and the last is 5.
constexpr int kPages = 6;
constexpr int kLastPage = kPages - 1;
constexpr int kStatisticsPage = 3;
constexpr int kSummaryPage = 4;

// Indexed by page number, so the order must follow that of the page procedures and templates.
const char* const kPagePictures[kPages] = {"xtab1", "xtab2", "xtab3", "xtab4", "xtab5", "xtab"};

ToolsWizardRecord* WizardOf(HWND page) { return DialogRecord<ToolsWizardRecord>(page, kWizardProperty); }
// The runner's record carries the two shared records as untyped pointers; RdxRunXtabWizard sets
// them before the first page starts.
XtabDefinitionRecord* DefinitionOf(ToolsWizardRecord* w) { return static_cast<XtabDefinitionRecord*>(w->lpState); }
XtabStatisticsRecord* StatisticsOf(ToolsWizardRecord* w) { return static_cast<XtabStatisticsRecord*>(w->lpStatistics); }

void Enable(HWND dialog, int id, bool on) {
  // Not every page has every control, so an id that is missing from the page is passed over.
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, on ? TRUE : FALSE);
}

void StatisticsPageNavigation(XtabStatisticsRecord* stats) {
  // Counts the entries in the list box, not def->stats, because this page's choices reach the
  // definition only in LeavePage. The forward buttons stay off until at least one statistic is
  // chosen.
  bool any = SendMessage(stats->chosen, LB_GETCOUNT, 0, 0) > 0;
  Enable(stats->dialog, IDC_XTAB_WIZ_NEXT, any);
  Enable(stats->dialog, IDC_XTAB_WIZ_LAST, any);
}

// The name of page 6 into the record; false (after the message) when it is no valid name.
bool TakeName(XtabDefinitionRecord* def) {
  char name[kXtabTextSize] = {};
  GetWindowText(def->nameEdit, name, sizeof name);
  // The name is checked in the definition's expression context. On refusal the record keeps its
  // earlier name and the focus goes back to the field.
  if (!XEVVALIDNAME(WordToHandle<HEXPRCTX>(def->context), name, 0, 0)) {
    XtabBox(def->dialog, IDS_RDX_XTAB_BADNAME, MB_ICONEXCLAMATION);
    SetFocus(def->nameEdit);
    return false;
  }
  // Copies the whole zero-filled buffer, so nothing of a longer earlier name remains behind the
  // new one.
  std::memcpy(def->name, name, sizeof name);
  LRESULT choice = SendMessage(def->recalcCombo, CB_GETCURSEL, 0, 0);
  // The combo index itself is the stored value. Without a selection the record keeps the value it
  // had.
  if (choice >= 0) def->recalc = static_cast<WORD>(choice);
  return true;
}

// The page's settings into the record before it is left; false keeps the page.
bool LeavePage(ToolsWizardRecord* w, XtabDefinitionRecord* def, HWND page) {
  int p = def->page;
  if (p <= 2) {
    // The entry being edited is committed to the page's store first, and only then is the store
    // copied into the definition.
    if (!XtabCommitEntry(def)) return false;
    XtabCopyToStore(def);
  } else if (p == kStatisticsPage) {
    XtabStatisticsRecord* stats = StatisticsOf(w);
    if (!XtabStatsCommit(stats)) return false;
    stats->work.standardHeading = IsDlgButtonChecked(page, IDC_XSTAT_WIZ_STANDARD) ? 1 : 0;
    // Does for the wizard what OK does in the statistics dialog. The block also serves as the
    // statistics record's `caller`, so a later visit starts from these values.
    def->stats = stats->work;
  } else if (p == kSummaryPage) {
    // The value is built afresh from the three boxes, so clearing a box also removes its bit. With
    // only column and matrix checked it is kXtabColumnTotals | kXtabMatrixTotal.
    def->summary = static_cast<WORD>((IsDlgButtonChecked(page, IDC_XTAB_COLSUMS) ? kXtabColumnTotals : 0) |
                                     (IsDlgButtonChecked(page, IDC_XTAB_ROWSUMS) ? kXtabRowTotals : 0) |
                                     (IsDlgButtonChecked(page, IDC_XTAB_MATRIX) ? kXtabMatrixTotal : 0));
    GetWindowText(def->rowTitleEdit, def->rowTitle, kXtabTextSize);
    GetWindowText(def->colTitleEdit, def->colTitle, kXtabTextSize);
  } else if (!TakeName(def)) {
    // The last page's name is checked for every direction, so even going back needs a valid name.
    return false;
  }
  return true;
}

void Navigate(ToolsWizardRecord* w, XtabDefinitionRecord* def, HWND page, int id) {
  // A command for a disabled button is ignored, which keeps the page conditions in force however
  // the command arrived. LeavePage runs only after that test, since it changes the record.
  if (!IsWindowEnabled(GetDlgItem(page, id)) || !LeavePage(w, def, page)) return;
  int p = def->page;
  // From page 3, back gives 2, next gives 4, first gives 0 and last gives 5.
  int to = id == IDC_XTAB_WIZ_FIRST ? 0 : id == IDC_XTAB_WIZ_BACK ? p - 1 : id == IDC_XTAB_WIZ_NEXT ? p + 1 : kLastPage;
  if (to < 0 || to > kLastPage) return;
  RECT r{};
  GetWindowRect(page, &r);
  // Each page is a new window, so the position is kept in the shared record and StartPage puts the
  // next page in the same place.
  def->lastLeft = r.left;
  def->lastTop = r.top;
  // The target must be set before EndDialog, because the runner takes the next page from here once
  // this one has closed.
  w->nNext = static_cast<SHORT>(to);
  EndDialog(page, 1);
}

// With `fromLoaded` false the page shows what the shared records hold now; with true, the reset
// command, it goes back to the saved values.
void FillPage(ToolsWizardRecord* w, XtabDefinitionRecord* def, bool fromLoaded) {
  if (def->page == kStatisticsPage) {
    XtabStatisticsRecord* stats = StatisticsOf(w);
    // XtabStatsFill copies from its `caller`, which is def->stats, so the saved block has to be
    // put back there first.
    if (fromLoaded) def->stats = def->savedStats;
    XtabStatsFill(stats);
    StatisticsPageNavigation(stats);
  } else {
    XtabFill(def, fromLoaded);
    XtabWizardUpdateNavigation(def);
  }
}

BOOL StartPage(HWND page, ToolsWizardRecord* w) {
  // From here on WizardOf finds the runner's record, for this page and for its picture area.
  SetProp(page, kWizardProperty, w);
  XtabDefinitionRecord* def = DefinitionOf(w);
  def->dialog = page;
  def->page = w->nCurrent;
  // The record holds one picture at a time, so the previous page's bitmap is deleted before its
  // handle is replaced.
  if (def->picture) DeleteObject(def->picture);
  def->picture = XtabLoadPicture(kPagePictures[def->page], &def->pictureWidth, &def->pictureHeight);
  // These handles belong to the previous page's window, which is gone. Clearing them first means
  // that a control this page lacks stays null and does not point to a dead window.
  def->nameEdit = def->recalcCombo = def->formulas = def->chosen = def->add = def->remove = def->down = def->up =
      def->show = def->format = def->suppress = def->rowTitleEdit = def->colTitleEdit = nullptr;
  XtabTakeControls(def);

  char hint[256] = {};
  // The hint strings are numbered in page order, so page 3 takes the base id plus 3.
  LoadString(XtabModule(), IDS_RDX_XTAB_PAGEHINT + def->page, hint, sizeof hint);
  if (HWND text = GetDlgItem(page, IDC_XTAB_WIZ_HINT)) {
    SetWindowText(text, hint);
    if (def->hintFont) SendMessage(text, WM_SETFONT, reinterpret_cast<WPARAM>(def->hintFont), 0);
  }
  // The picture area gets RDXQXPICTPROC as its window procedure. The old one is kept in the
  // record, for passing messages on and for putting it back in WM_DESTROY.
  if (HWND canvas = GetDlgItem(page, IDC_XTAB_WIZ_PICTURE))
    def->previousCanvasProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(canvas, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RDXQXPICTPROC)));

  if (def->page == kStatisticsPage) {
    XtabStatisticsRecord* stats = StatisticsOf(w);
    stats->dialog = page;
    XtabStatsTakeControls(stats);
    XtabStatsInit(stats);
    // A snapshot taken on entering the page. The reset command returns to this state, which
    // includes what earlier visits chose.
    def->savedStats = def->stats;
  }
  FillPage(w, def, false);
  // The button states are set after FillPage, which updates only next and last. The first page has
  // nothing before it and the last page nothing after it.
  if (def->page == 0) {
    Enable(page, IDC_XTAB_WIZ_FIRST, false);
    Enable(page, IDC_XTAB_WIZ_BACK, false);
  }
  if (def->page == kLastPage) {
    Enable(page, IDC_XTAB_WIZ_NEXT, false);
    Enable(page, IDC_XTAB_WIZ_LAST, false);
  }
  // Only the first page shown is placed by the library; later ones take the position Navigate
  // stored.
  if (!def->placed) {
    ToolsPlaceDialog(page);
    def->placed = true;
  } else {
    SetWindowPos(page, nullptr, def->lastLeft, def->lastTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return def->page == kLastPage ? FALSE : TRUE;  // the last page put the focus on the name
}

// The common procedure of all six pages. The runner's record arrives in lParam of WM_INITDIALOG
// and is a window property from then on, so `w` is null for messages that come earlier.
BOOL WizardPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  ToolsWizardRecord* w = WizardOf(page);
  switch (message) {
    case WM_INITDIALOG:
      if (!lParam) {
        EndDialog(page, 0);
        return TRUE;
      }
      return StartPage(page, reinterpret_cast<ToolsWizardRecord*>(lParam));
    case WM_DESTROY:
      if (w) {
        XtabDefinitionRecord* def = DefinitionOf(w);
        HWND canvas = GetDlgItem(page, IDC_XTAB_WIZ_PICTURE);
        // The original procedure is put back while the picture area still exists, and the stored
        // pointer is cleared so that it is not used for another page.
        if (canvas && def->previousCanvasProc)
          SetWindowLongPtr(canvas, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(def->previousCanvasProc));
        def->previousCanvasProc = nullptr;
      }
      RemoveProp(page, kWizardProperty);
      return FALSE;
    case RDXM_HELP:
      // Help topics are two apart: page 0 uses the first number, page 3 the first plus 6.
      return w ? DialogHelp(lParam, static_cast<WORD>(RDX_HELP_XTAB_WIZARD_FIRST + 2 * DefinitionOf(w)->page)) : TRUE;
    case WM_CLOSE:
      // Closing the window goes through Cancel, so that nNext and wCompletion are set in one
      // place.
      if (w) SendMessage(page, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND: {
      if (!w) return FALSE;
      XtabDefinitionRecord* def = DefinitionOf(w);
      int id = static_cast<int>(wParam);
      int code = HIWORD(lParam);
      switch (id) {
        case IDCANCEL:
          // -1 names no further page, and a completion of 0 makes RdxRunXtabWizard answer 0.
          w->nNext = -1;
          w->wCompletion = 0;
          EndDialog(page, 0);
          return TRUE;
        case 4:
          FillPage(w, def, true);
          return TRUE;
        case IDC_XTAB_WIZ_FIRST:
        case IDC_XTAB_WIZ_BACK:
        case IDC_XTAB_WIZ_NEXT:
        case IDC_XTAB_WIZ_LAST:
          Navigate(w, def, page, id);
          return TRUE;
        case IDOK: {
          // OK counts only on the last page and only with a valid name. Elsewhere the command is
          // taken as handled and does nothing.
          if (def->page != kLastPage || !TakeName(def)) return TRUE;
          bool changed = false;
          // If saving fails the page stays open with the input intact, and nNext and wCompletion
          // are not touched.
          if (!XtabSaveDefinition(def, &changed)) return TRUE;
          w->nNext = -1;
          w->wCompletion = 1;
          EndDialog(page, def->xtabId);
          return TRUE;
        }
      }
      if (def->page == kStatisticsPage) {
        XtabStatisticsRecord* stats = StatisticsOf(w);
        bool handled = XtabStatsCommand(stats, id, code);
        // Any command may have added or removed a statistic, so the forward buttons are updated
        // each time.
        StatisticsPageNavigation(stats);
        return handled ? TRUE : FALSE;
      }
      return XtabViewCommand(def, id, code) ? TRUE : FALSE;
    }
  }
  return FALSE;
}

}  // namespace

void XtabWizardUpdateNavigation(XtabDefinitionRecord* def) {
  // Does nothing for the full definition dialog, which has no such buttons, or before a page is
  // open. The statistics page is left to StatisticsPageNavigation, as its choices are not yet in
  // def->stats.
  if (def->full || !def->dialog || def->page == kStatisticsPage) return;
  int rows = XtabStoreCount(def, kXtabRowView);
  int columns = XtabStoreCount(def, kXtabColumnView);
  int cell = XtabStoreCount(def, kXtabCellView);
  bool stats = XtabSelectedStatistics(def->stats) > 0;
  bool next = false, last = false;
  switch (def->page) {
    case 0:
      // Next needs this page's own entries; last also needs what the skipped pages would have
      // asked for. With two rows and no columns, next is on and last is off.
      next = rows > 0;
      last = next && columns > 0 && cell > 0 && stats;
      break;
    case 1:
      next = columns > 0;
      last = next && cell > 0 && stats;
      break;
    case 2:
      next = cell > 0;
      last = next && stats;
      break;
    case kSummaryPage:
      // Summaries are optional, so nothing on this page can hold the user back.
      next = last = true;
      break;
    default:
      return;  // the last page keeps both off
  }
  Enable(def->dialog, IDC_XTAB_WIZ_NEXT, next);
  Enable(def->dialog, IDC_XTAB_WIZ_LAST, last);
}

// One procedure for each page template, all doing the same. Which page is running comes from the
// runner's nCurrent and not from the procedure.
BOOL CALLBACK RDXQUICKXTABDLGPROC1(HWND d, UINT m, WPARAM w, LPARAM l) { return WizardPage(d, m, w, l); }
BOOL CALLBACK RDXQUICKXTABDLGPROC2(HWND d, UINT m, WPARAM w, LPARAM l) { return WizardPage(d, m, w, l); }
BOOL CALLBACK RDXQUICKXTABDLGPROC3(HWND d, UINT m, WPARAM w, LPARAM l) { return WizardPage(d, m, w, l); }
BOOL CALLBACK RDXQUICKXTABDLGPROC4(HWND d, UINT m, WPARAM w, LPARAM l) { return WizardPage(d, m, w, l); }
BOOL CALLBACK RDXQUICKXTABDLGPROC5(HWND d, UINT m, WPARAM w, LPARAM l) { return WizardPage(d, m, w, l); }
BOOL CALLBACK RDXQUICKXTABDLGPROC6(HWND d, UINT m, WPARAM w, LPARAM l) { return WizardPage(d, m, w, l); }

// The picture area of a page: its own painting, then the page's picture over it.
LRESULT CALLBACK RDXQXPICTPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The property is set on the page, not on the picture area, so the lookup goes through the
  // parent.
  ToolsWizardRecord* w = WizardOf(GetParent(window));
  XtabDefinitionRecord* def = w ? DefinitionOf(w) : nullptr;
  // Without a record or a stored procedure, messages go to DefWindowProc.
  WNDPROC previous = def ? def->previousCanvasProc : nullptr;
  LRESULT result = previous ? CallWindowProc(previous, window, message, wParam, lParam)
                            : DefWindowProc(window, message, wParam, lParam);
  if (message == WM_PAINT && def && def->picture) {
    // The call above has already handled WM_PAINT and its update region, so this draws through
    // GetDC; a BeginPaint here would find nothing left to paint.
    HDC dc = GetDC(window);
    XtabDrawPicture(dc, def->picture, 0, 0);
    ReleaseDC(window, dc);
  }
  return result;
}

LRESULT RdxRunXtabWizard(HWND designWindow, HWND hide, HWND engine, WORD reportId, WORD xtabId,
                         const char* helpFile) {
  DesignerInstance* inst = RdxInstanceOf(designWindow);
  // The window to be hidden comes first, then the design window's canvas, then the design window
  // itself.
  HWND owner = hide ? hide : inst && inst->canvas ? inst->canvas : designWindow;
  static DLGPROC const procs[kPages] = {RDXQUICKXTABDLGPROC1, RDXQUICKXTABDLGPROC2, RDXQUICKXTABDLGPROC3,
                                        RDXQUICKXTABDLGPROC4, RDXQUICKXTABDLGPROC5, RDXQUICKXTABDLGPROC6};
  // The outer call supplies the definition record, the inner one the statistics record, and the
  // wizard runs inside the inner result callback. Both records therefore exist for the whole run.
  return RunDialogWithRecord<XtabDefinitionRecord>(
      XtabModule(), nullptr, owner, nullptr, 0,
      [&](XtabDefinitionRecord* def) {
        def->owner = owner;
        def->engine = engine;
        def->reportId = reportId;
        def->xtabId = xtabId;
        def->designWindow = designWindow;
        def->helpFile = helpFile ? helpFile : "";
        def->full = 0;
      },
      [&](XtabDefinitionRecord* def, int) -> LRESULT {
        return RunDialogWithRecord<XtabStatisticsRecord>(
            XtabModule(), nullptr, owner, nullptr, 0,
            [&](XtabStatisticsRecord* stats) {
              stats->owner = owner;
              stats->engine = engine;
              stats->reportId = reportId;
              stats->designWindow = designWindow;
              // Ties the two records together: the statistics page reads its block from the
              // definition, and LeavePage writes it back there.
              stats->caller = &def->stats;
              stats->passThrough = const_cast<char*>(def->helpFile);
              stats->full = 0;
            },
            [&](XtabStatisticsRecord* stats, int) -> LRESULT {
              // The explanation's font: 8 points of the designer's face, light.
              LOGFONT lf{};
              GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
              // 800 stands for 8 points, that is, hundredths of a point, until ToolsPointsToHeight
              // converts it for the screen.
              lf.lfHeight = 800;
              lf.lfWidth = 0;
              lf.lfWeight = 300;
              if (!LoadString(XtabModule(), IDS_RDX_CAPTIONFACE, lf.lfFaceName, sizeof lf.lfFaceName))
                std::strcpy(lf.lfFaceName, "MS Sans Serif");
              HDC screen = GetDC(nullptr);
              ToolsPointsToHeight(screen, &lf);
              ReleaseDC(nullptr, screen);
              def->hintFont = CreateFontIndirect(&lf);

              LRESULT answer = 0;
              // If loading the definition or creating the stores fails, no page is shown and the
              // answer stays 0, but the cleanup below still runs.
              if (XtabLoadDefinition(def) && XtabCreateStores(def, owner)) {
                for (int v = 0; v < kXtabViews; ++v) XtabLoadStore(def, static_cast<XtabView>(v));
                ToolsWizardRecord w{};
                w.hwndOwner = owner;
                w.lpState = def;
                w.lpStatistics = stats;
                w.hModule = XtabModule();
                // The template names lie one after another, each with its closing zero. snprintf
                // returns the length without that zero, so the + 1 steps past it: a name of 8
                // characters puts the next one 9 further on.
                char* at = w.szTemplates;
                for (int p = 1; p <= kPages; ++p)
                  at += std::snprintf(at, 12, RDX_XTAB_WIZARD_TEMPLATE_FORMAT, p) + 1;
                w.lpProcs = const_cast<DLGPROC*>(procs);
                w.wPageCount = kPages;
                w.nCurrent = 0;
                w.nNext = -1;
                const UINT quiet = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
                // The calling dialog is hidden only while the pages are shown. It is brought back
                // whether the wizard ended with OK or Cancel, that time with redrawing.
                if (hide) SetWindowPos(hide, nullptr, 0, 0, 0, 0, quiet | SWP_HIDEWINDOW);
                ToolsRunWizard(&w);
                if (hide) SetWindowPos(hide, nullptr, 0, 0, 0, 0, (quiet & ~SWP_NOREDRAW) | SWP_SHOWWINDOW);
                // The id is read from the definition record after the run, so it is the one the
                // record holds after saving.
                answer = w.wCompletion ? def->xtabId : 0;
              }
              // Also reached after a failed load or creation, so it must cope with stores that
              // were never made. The picture deleted next is that of the last page shown.
              XtabDestroyStores(def);
              if (def->picture) DeleteObject(def->picture);
              if (def->hintFont) DeleteObject(def->hintFont);
              return answer;
            });
      });
}
