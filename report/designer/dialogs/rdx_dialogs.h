// The designer's dialogs, their one header: the block, field and text format dialogs,
// the crosstab dialogs and wizard, the preferences, view-groups and about boxes. They
// call the ribbon (its font list), the canvas and the base.
#pragma once

#include <cstddef>

#include "platform/win/win.h"
#include "report/designer/rptdsgn.h"

// The designer's format dialogs for blocks, fields and background texts. Each launcher
// runs its dialog modally on the design window and answers 1 when it changed the model.

struct DesignerInstance;

// The block format dialog for one block (RDXM_FORMATBLOCK, command 10, a double click
// on a block caption); 0 when the id is no block.
LRESULT RdxFormatBlockDialog(DesignerInstance* di, WORD blockId);
// The format dialog for the selected fields (textMode 0) or background texts (1).
LRESULT RdxFormatItemsDialog(DesignerInstance* di, int textMode);

extern "C" {
BOOL CALLBACK RDXEDITBLOCKDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXEDITITEMSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RDXEICOMBOEDITWNDPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
}

// The crosstab dialogs of the designer: the definition dialog, the crosstab list, the
// statistics dialog and the six-page wizard. The crosstab itself (its computation, its
// settings) is the engine's; these dialogs read its settings into one record, let the
// user edit them and write back only what changed, by engine messages.
//
// Life of a definition (XtabDefinitionRecord):
//   loaded   XtabLoadDefinition read the crosstab from the engine (or set the defaults
//            of a new one) into the "loaded" fields and copied them into the edited ones;
//   editing  the dialog (or one wizard page at a time) edits the copies; the category
//            entries live in three invisible list boxes, the stores (cell, rows,
//            columns), children of the dialog's owner;
//   saved    XtabSaveDefinition (OK) creates or renames the crosstab and sends every
//            setting that differs from the engine's; nothing reaches the engine before.
// Invariants: the engine's crosstab is touched only by XtabSaveDefinition; a store holds
// at most 8 category entries (the cell store at most 1); an entry of the row and column
// stores is "display text<TAB>flags<TAB>format".

constexpr int kXtabStatistics = 13;
constexpr int kXtabCategories = 8;
constexpr int kXtabTextSize = 65;

// Category flags of a row or column entry.
constexpr WORD kXtabShowHeading = 0x01;
constexpr WORD kXtabSuppressRepeats = 0x02;
constexpr WORD kXtabDescending = 0x04;
constexpr WORD kXtabNoSort = 0x08;
constexpr WORD kXtabNewEntryFlags = kXtabShowHeading | kXtabSuppressRepeats;

// Summary flags.
constexpr WORD kXtabColumnTotals = 0x01;
constexpr WORD kXtabRowTotals = 0x02;
constexpr WORD kXtabMatrixTotal = 0x04;

// The statistic kind "Sum", the only statistic of a new crosstab.
constexpr WORD kXtabSumKind = 10;

// Which statistics a crosstab shows in its cells, in which order, with which number
// picture and heading. Compared byte for byte with the loaded one, so it is packed and
// always written whole.
#pragma pack(push, 1)
struct XtabStatisticsBlock {
  WORD selected[kXtabStatistics];  // nonzero when kind i is shown
  WORD order[kXtabStatistics];     // the kind shown at position i (the first n count)
  char format[kXtabStatistics][kXtabTextSize];
  char heading[kXtabStatistics][kXtabTextSize];
  WORD standardHeading;  // 1: the headings are the kinds' display names
};
#pragma pack(pop)
static_assert(sizeof(XtabStatisticsBlock) == 1744);
static_assert(offsetof(XtabStatisticsBlock, format) == 52 && offsetof(XtabStatisticsBlock, heading) == 897 &&
              offsetof(XtabStatisticsBlock, standardHeading) == 1742);

// The views of the definition dialog; a wizard page 0 to 2 shows one of them.
enum XtabView { kXtabCellView = 0, kXtabRowView = 1, kXtabColumnView = 2, kXtabViews = 3 };

// The definition in edit, shared by the definition dialog and the wizard (which is
// the dialog's record with `full` 0 and a page number).
struct XtabDefinitionRecord {
  HWND dialog = nullptr;  // the dialog, or the wizard's current page
  HWND owner = nullptr;
  HWND engine = nullptr;
  WORD reportId = 0;
  WORD xtabId = 0;  // 0 until the crosstab exists; the launcher's answer
  HWND designWindow = nullptr;

  char name[kXtabTextSize] = {};
  char loadedName[kXtabTextSize] = {};
  WORD recalc = 0;  // index into the recalculation combo
  WORD loadedRecalc = 0;
  XtabStatisticsBlock loadedStats = {};
  XtabStatisticsBlock stats = {};
  WORD summary = 0;
  WORD loadedSummary = 0;
  char rowTitle[kXtabTextSize] = {};
  char colTitle[kXtabTextSize] = {};
  char loadedRowTitle[kXtabTextSize] = {};
  char loadedColTitle[kXtabTextSize] = {};
  WORD cellExpr = 0;
  WORD rowExprs[kXtabCategories] = {};
  WORD colExprs[kXtabCategories] = {};

  // Controls of the dialog or page (null when the page has none of them).
  HWND nameEdit = nullptr, recalcCombo = nullptr, formulas = nullptr, chosen = nullptr, add = nullptr,
       remove = nullptr, down = nullptr, up = nullptr, show = nullptr, format = nullptr, suppress = nullptr,
       rowTitleEdit = nullptr, colTitleEdit = nullptr;

  WORD context = 0;  // the report's expression context
  HWND stores[kXtabViews] = {};
  int remembered[kXtabViews] = {};  // chosen index of list 309 per view
  WORD full = 1;                    // 0 when a wizard page uses the record
  int page = 0;                     // the wizard's current page 0 to 5
  void* passThrough = nullptr;      // handed to the statistics dialog
  HBITMAP picture = nullptr;
  int pictureWidth = 0, pictureHeight = 0;
  HFONT hintFont = nullptr;
  WNDPROC previousCanvasProc = nullptr;

  XtabView view = kXtabColumnView;  // the view the dialog shows
  bool exprEdited = false;          // the builder changed an expression in place
  bool refusing = false;            // a refused entry's message is showing
  // The wizard's own state.
  XtabStatisticsBlock savedStats = {};  // the statistics as the statistics page found them
  int lastLeft = 0, lastTop = 0;        // where the last page stood on the screen
  bool placed = false;
  const char* helpFile = "";
};

// The statistics dialog's record; the wizard's statistics page uses one with `full` 0.
struct XtabStatisticsRecord {
  HWND owner = nullptr;
  HWND dialog = nullptr;
  HWND format = nullptr, heading = nullptr, list = nullptr, chosen = nullptr;
  HWND add = nullptr, remove = nullptr, up = nullptr, down = nullptr;
  HWND standard = nullptr;
  int statChosen = -1;    // index chosen in the statistics list
  int chosenIndex = -1;   // index chosen in the chosen list
  HWND engine = nullptr;
  WORD reportId = 0;
  HWND designWindow = nullptr;
  XtabStatisticsBlock* caller = nullptr;
  XtabStatisticsBlock work = {};
  void* passThrough = nullptr;
  WORD full = 1;
};

// The crosstab list dialog's record.
struct XtabListRecord {
  HWND owner = nullptr;
  HWND engine = nullptr;
  WORD reportId = 0;
  HWND designWindow = nullptr;
  HWND list = nullptr, create = nullptr, change = nullptr, remove = nullptr;
  int lastIndex = 0;
  HBITMAP picture = nullptr;
  int pictureWidth = 0, pictureHeight = 0;
};

// ---- Entry points for the design window ----
// RDXM_XTABDIALOG: the crosstab list dialog, owned by `owner` (the design window when
// null). Answers the dialog's result.
LRESULT RdxXtabListDialog(HWND designWindow, HWND owner);
// RDXM_XTABDIALOGS: lParam below 0x10000 runs the definition dialog for crosstab
// LOWORD(lParam) (0: a new one) owned by wParam; otherwise the wizard, hiding wParam
// while it runs. Answers the crosstab id (0 when cancelled or on failure).
LRESULT RdxXtabDialogs(HWND designWindow, WPARAM wParam, LPARAM lParam);

// The launchers, for a crosstab of a report in an engine window. `designWindow` owns
// the expression builder and gets RDXM_XTABDIALOGS from the list; it may be null when
// no design window is around (the dialog then owns the builder).
LRESULT RdxRunXtabDefinition(HWND owner, HWND engine, WORD reportId, WORD xtabId, HWND designWindow,
                             const char* helpFile);
LRESULT RdxRunXtabWizard(HWND designWindow, HWND hide, HWND engine, WORD reportId, WORD xtabId,
                         const char* helpFile);
LRESULT RdxRunXtabList(HWND owner, HWND engine, WORD reportId, HWND designWindow);
// Runs the statistics dialog on `block`; 1 when the block was written back.
LRESULT RdxRunXtabStatistics(HWND owner, HWND engine, WORD reportId, HWND designWindow,
                             XtabStatisticsBlock* block, void* passThrough);

// ---- Routines the definition dialog shares with the wizard ----
HINSTANCE XtabModule();
bool XtabLoadDefinition(XtabDefinitionRecord* rec);
// Fills the dialog's or page's controls; `fromLoaded` reloads the stores of the
// controls' views from the crosstab (start of the dialog, Reset); otherwise the
// stores keep what the user chose (a wizard page shown again).
void XtabFill(XtabDefinitionRecord* rec, bool fromLoaded);
void XtabTakeControls(XtabDefinitionRecord* rec);
bool XtabCreateStores(XtabDefinitionRecord* rec, HWND parent);
void XtabDestroyStores(XtabDefinitionRecord* rec);
void XtabLoadStore(XtabDefinitionRecord* rec, XtabView view);
void XtabShowView(XtabDefinitionRecord* rec, XtabView view);
void XtabUpdateButtons(XtabDefinitionRecord* rec);
// Commits the chosen entry's settings; false (after a message) when its format is refused.
bool XtabCommitEntry(XtabDefinitionRecord* rec);
void XtabCopyToStore(XtabDefinitionRecord* rec);
// Handles the list and entry controls of a view (308 to 315, 301, 305, 321, the sort
// buttons); true when the command was one of them.
bool XtabViewCommand(XtabDefinitionRecord* rec, int id, int code);
// OK: false when something is refused (the dialog stays); *changed tells whether any
// setting of the engine changed.
bool XtabSaveDefinition(XtabDefinitionRecord* rec, bool* changed);
// The wizard's next and last buttons after a change of its page.
void XtabWizardUpdateNavigation(XtabDefinitionRecord* rec);
int XtabStoreCount(const XtabDefinitionRecord* rec, XtabView view);
int XtabSelectedStatistics(const XtabStatisticsBlock& block);
void XtabDrawPicture(HDC dc, HBITMAP picture, int x, int y);
HBITMAP XtabLoadPicture(const char* name, int* width, int* height);
int XtabBox(HWND owner, UINT textId, UINT style);
// The kind's display name from the engine (buffer of 64).
void XtabStatName(HWND engine, int kind, char* out);

// The statistics routines, for the dialog and the wizard's page.
void XtabStatsTakeControls(XtabStatisticsRecord* rec);
void XtabStatsInit(XtabStatisticsRecord* rec);
void XtabStatsFill(XtabStatisticsRecord* rec);
bool XtabStatsCommit(XtabStatisticsRecord* rec);
// Handles the statistics controls; true when the command was one of them.
bool XtabStatsCommand(XtabStatisticsRecord* rec, int id, int code);

// Exported procedures.
extern "C" {
BOOL CALLBACK RDXEDITXTABDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXEDITXTABSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXEDITXTABTYPESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXQUICKXTABDLGPROC1(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXQUICKXTABDLGPROC2(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXQUICKXTABDLGPROC3(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXQUICKXTABDLGPROC4(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXQUICKXTABDLGPROC5(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXQUICKXTABDLGPROC6(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RDXQXPICTPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}

// The designer's preferences dialog, the view-groups dialog and the about box; the
// preferences themselves are the design view's (rdx_canvas.h).

struct DesignerInstance;

// Commands: 28 (with the new-report group) and 74 run the preferences dialog, 34 the
// view-groups dialog, 59 the about box. Each answers the dialog's result.
LRESULT RdxPreferencesDialog(DesignerInstance* di, bool withNewReport);
LRESULT RdxViewGroupsDialog(DesignerInstance* di);
LRESULT RdxAboutDialog(DesignerInstance* di);

extern "C" {
BOOL CALLBACK RDXREPORTPREFERENCESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXDISPLAYSETTINGSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

// The version lines of the about boxes of the designer and the report program: one
// line "name, version" per component in a combo box.

// Adds "name, version" (cut to 79 characters) to the combo box; answers its index, or a
// negative answer of CB_ADDSTRING.
LRESULT RdxAddVersionLine(HWND combo, LPCSTR name, LPCSTR version);
