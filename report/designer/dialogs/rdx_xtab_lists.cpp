// The crosstab list dialog "Kreuzanalyse formatieren" (create, change, delete the
// report's crosstabs through the design window's RDXM_XTABDIALOGS) and the statistics
// dialog "Kreuzanalysenstatistik formatieren", whose routines also serve the wizard's
// statistics page.
//
// The statistics dialog works on a copy of the caller's block: the chosen list shows the
// first n kinds of the order table (n = the number of selected kinds); the entry chosen
// there is committed (its heading and format taken from the controls) before the
// choice moves, before every change of the list, and on OK. A refused format keeps
// the choice where it was. Only OK copies the work back.
#include <cstring>
#include <string>

#include "common/dialog_record.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/dialogs/rdx_dialogs.h"
#include "report/designer/rdx_xtab_resource.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

// Each dialog's window keeps its record under its own property name. The procedure looks the
// record up by this name on every message, so adopting and finding must use the same string.
constexpr char kStatisticsProperty[] = "DlgEditXTabTypesInfo";
constexpr char kListProperty[] = "DlgEditXTabsInfo";

// ---- Statistics ----

struct StatIds {
  // One set of control ids for each template that shows the statistics. The routines below take
  // ids from here only, so the same code drives the dialog and the wizard page.
  int list, add, remove, chosen, up, down, heading, standard, format;
};
constexpr StatIds kDialogIds{IDC_XSTAT_LIST, IDC_XSTAT_ADD, IDC_XSTAT_REMOVE, IDC_XSTAT_CHOSEN, IDC_XSTAT_UP,
                             IDC_XSTAT_DOWN, IDC_XSTAT_HEADING, IDC_XSTAT_STANDARD, IDC_XSTAT_FORMAT};
// The wizard page borrows the add, remove, chosen, up and down ids of its sibling pages and has
// its own for the rest.
constexpr StatIds kPageIds{IDC_XSTAT_WIZ_LIST, IDC_XTAB_ADD, IDC_XTAB_REMOVE, IDC_XTAB_CHOSEN, IDC_XTAB_UP,
                           IDC_XTAB_DOWN, IDC_XSTAT_WIZ_HEADING, IDC_XSTAT_WIZ_STANDARD, IDC_XSTAT_WIZ_FORMAT};

// The record's `full` flag picks the id set, so it must be set before XtabStatsTakeControls runs.
const StatIds& Ids(const XtabStatisticsRecord* rec) { return rec->full ? kDialogIds : kPageIds; }

// The statistics list shows kinds 1 to 12, then kind 0 ("Wert") last.
int KindOfListIndex(int index) { return index == kXtabStatistics - 1 ? 0 : index + 1; }

std::string Text(HWND window) {
  // The text is cut to kXtabTextSize - 1 characters. XtabStatsCommit relies on that bound when it
  // copies the result into the fixed-size fields with no length test of its own.
  char text[kXtabTextSize] = {};
  if (window) GetWindowText(window, text, sizeof text);
  return text;
}

void Enable(HWND window, bool on) {
  if (window) EnableWindow(window, on ? TRUE : FALSE);
}

int ChosenCount(const XtabStatisticsRecord* rec) { return XtabSelectedStatistics(rec->work); }

// The first n positions of the order table name the n selected kinds, each once.
bool OrderMatchesSelection(const XtabStatisticsBlock& b) {
  // n distinct kinds, each of them selected, out of exactly n selected ones must be the whole
  // selection. Positions from n on are not looked at.
  int n = XtabSelectedStatistics(b);
  bool seen[kXtabStatistics] = {};
  for (int p = 0; p < n; ++p) {
    WORD k = b.order[p];
    // The range test comes first because k indexes both tables in the tests after it.
    if (k >= kXtabStatistics || !b.selected[k] || seen[k]) return false;
    seen[k] = true;
  }
  return true;
}

void StatName(const XtabStatisticsRecord* rec, int kind, char* out) { XtabStatName(rec->engine, kind, out); }

void UpdateStatButtons(XtabStatisticsRecord* rec) {
  int n = ChosenCount(rec);
  int at = rec->chosenIndex;
  // A kind can be added only once: the add button is on just while the kind marked in the full
  // list is not yet selected.
  bool free = rec->statChosen >= 0 && !rec->work.selected[KindOfListIndex(rec->statChosen)];
  Enable(rec->add, free);
  Enable(rec->remove, at >= 0);
  Enable(rec->up, at > 0 && n > 1);
  // With three entries, index 0 can only go down, index 1 both ways and index 2 only up. StatMove
  // repeats the range test for itself.
  Enable(rec->down, at >= 0 && at < n - 1 && n > 1);
  Enable(rec->format, at >= 0);
}

void ChooseFormat(HWND combo, const char* format) {
  // An empty format skips the search and gives -1, which clears the combo's selection.
  LRESULT at = format[0] ? SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(format))
                         : -1;
  SendMessage(combo, CB_SETCURSEL, at, 0);
  // A format missing from the list is still shown, as plain text in the edit part. This comes
  // after CB_SETCURSEL, because clearing the selection also empties the edit part.
  if (at < 0) SetWindowText(combo, format);
}

void AddFormat(HWND combo, const char* format) {
  if (!format[0]) return;
  // Looking for an exact match first keeps a format from being listed twice when several kinds use
  // it or it is committed again.
  if (SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(format)) < 0)
    ToolsComboAddString(combo, format, 0);
}

// The chosen entry's heading and format in the controls (empty without an entry).
void ShowChosen(XtabStatisticsRecord* rec) {
  if (rec->chosenIndex < 0) {
    SendMessage(rec->format, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowText(rec->format, "");
    SetWindowText(rec->heading, "");
    return;
  }
  // Headings and formats are stored by kind, not by list position. The order table translates the
  // chosen position into the kind.
  int kind = rec->work.order[rec->chosenIndex];
  SetWindowText(rec->heading, rec->work.heading[kind]);
  ChooseFormat(rec->format, rec->work.format[kind]);
}

// Rebuilds the chosen list from the order table and sets both chosenIndex and the list box
// selection. An index outside 0 to n - 1 becomes -1, no entry. The heading and format controls are
// left alone, so callers go on with ShowChosen and UpdateStatButtons.
void RefillChosen(XtabStatisticsRecord* rec, int choose) {
  SendMessage(rec->chosen, LB_RESETCONTENT, 0, 0);
  int n = ChosenCount(rec);
  for (int p = 0; p < n; ++p) {
    char name[64];
    StatName(rec, rec->work.order[p], name);
    SendMessage(rec->chosen, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  rec->chosenIndex = choose >= 0 && choose < n ? choose : -1;
  // Checked after every rebuild, because chosenIndex is used directly as an index into the order
  // table: list box and table must agree position by position.
  ORVEK_INVARIANT(SendMessage(rec->chosen, LB_GETCOUNT, 0, 0) == n && OrderMatchesSelection(rec->work),
                  "the chosen list shows the first n kinds of the order table, n the selected kinds");
  // LB_SETCURSEL sends no LBN_SELCHANGE, so this does not lead back into XtabStatsCommand. An
  // index of -1 removes the selection.
  SendMessage(rec->chosen, LB_SETCURSEL, static_cast<WPARAM>(rec->chosenIndex), 0);
}

void StatAdd(XtabStatisticsRecord* rec) {
  // The commit must come before the list changes: ShowChosen below overwrites the heading and
  // format controls, and uncommitted input would be lost. A refused format cancels the addition.
  if (rec->statChosen < 0 || !XtabStatsCommit(rec)) return;
  int kind = KindOfListIndex(rec->statChosen);
  if (rec->work.selected[kind]) return;
  int n = ChosenCount(rec);
  // n is counted before the kind is marked as selected, so it is the first free position. With two
  // kinds selected the new one goes to order[2], and index 2 becomes the chosen entry. As this
  // kind was still unselected, n is at most kXtabStatistics - 1 and stays inside the table.
  rec->work.order[n] = static_cast<WORD>(kind);
  rec->work.selected[kind] = 1;
  std::memset(rec->work.heading[kind], 0, kXtabTextSize);
  std::memset(rec->work.format[kind], 0, kXtabTextSize);
  if (rec->work.standardHeading) {
    char name[64];
    StatName(rec, kind, name);
    // The field was cleared just above and at most kXtabTextSize - 1 characters are copied, so the
    // heading always ends with a zero.
    std::strncpy(rec->work.heading[kind], name, kXtabTextSize - 1);
  }
  RefillChosen(rec, n);
  ShowChosen(rec);
  UpdateStatButtons(rec);
}

void StatRemove(XtabStatisticsRecord* rec) {
  if (rec->chosenIndex < 0 || !XtabStatsCommit(rec)) return;
  int at = rec->chosenIndex;
  // Counted before the kind is deselected, so n still includes the entry being removed.
  int n = ChosenCount(rec);
  int kind = rec->work.order[at];
  rec->work.selected[kind] = 0;
  std::memset(rec->work.heading[kind], 0, kXtabTextSize);
  std::memset(rec->work.format[kind], 0, kXtabTextSize);
  // Closes the gap so that the first n - 1 positions stay filled. Removing position 1 from 5, 2, 7
  // gives 5, 7, 7, and clearing the last position leaves 5, 7, 0.
  for (int p = at; p + 1 < n; ++p) rec->work.order[p] = rec->work.order[p + 1];
  rec->work.order[n - 1] = 0;
  // The first remaining entry becomes the chosen one. If none is left, RefillChosen turns 0 into
  // -1 and ShowChosen empties the controls.
  RefillChosen(rec, 0);
  ShowChosen(rec);
  UpdateStatButtons(rec);
}

void StatMove(XtabStatisticsRecord* rec, int by) {
  int at = rec->chosenIndex;
  int to = at + by;
  // The commit finds its kind through order[chosenIndex], so it must run before the swap;
  // afterwards the input would land in the neighbour's fields. `at` is tested on its own because
  // -1 moved by 1 would give the valid-looking position 0.
  if (at < 0 || to < 0 || to >= ChosenCount(rec) || !XtabStatsCommit(rec)) return;
  // Only the order table changes. Headings and formats are stored by kind and so move along with
  // their entry.
  std::swap(rec->work.order[at], rec->work.order[to]);
  RefillChosen(rec, to);
  ShowChosen(rec);
  UpdateStatButtons(rec);
}

void StatStandard(XtabStatisticsRecord* rec) {
  bool on = IsDlgButtonChecked(rec->dialog, Ids(rec).standard) != 0;
  rec->work.standardHeading = on ? 1 : 0;
  // Standard headings cannot be edited, so the heading field is off while the box is checked.
  Enable(rec->heading, !on);
  // Switching the box off leaves the standard names in place as a starting point for the user's
  // own headings.
  if (!on) return;
  // Switching it on replaces the heading of every selected kind with its name and clears those of
  // the unselected kinds.
  for (int k = 0; k < kXtabStatistics; ++k) {
    std::memset(rec->work.heading[k], 0, kXtabTextSize);
    if (!rec->work.selected[k]) continue;
    char name[64];
    StatName(rec, k, name);
    std::strncpy(rec->work.heading[k], name, kXtabTextSize - 1);
  }
  ShowChosen(rec);
}

// ---- The crosstab list ----

HWND Design(const XtabListRecord* rec) { return rec->designWindow ? rec->designWindow : rec->owner; }

void UpdateListButtons(XtabListRecord* rec) {
  bool chosen = SendMessage(rec->list, LB_GETCOUNT, 0, 0) > 0 && SendMessage(rec->list, LB_GETCURSEL, 0, 0) >= 0;
  Enable(rec->create, true);
  Enable(rec->change, chosen);
  Enable(rec->remove, chosen);
}

WORD ChosenXtab(const XtabListRecord* rec) {
  LRESULT at = SendMessage(rec->list, LB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  char name[kXtabTextSize] = {};
  // LB_GETTEXT takes no buffer size, so the length is tested first. LB_GETTEXTLEN does not count
  // the closing zero, which makes kXtabTextSize - 1 the longest name that fits. A longer one is
  // treated like no selection, 0.
  if (SendMessage(rec->list, LB_GETTEXTLEN, at, 0) >= kXtabTextSize) return 0;
  SendMessage(rec->list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
  return static_cast<WORD>(SendMessage(rec->engine, RPXM_FINDXTAB, 0, reinterpret_cast<LPARAM>(name)));
}

void Refill(XtabListRecord* rec) { SendMessage(rec->engine, RPXM_FILLXTABLIST, reinterpret_cast<WPARAM>(rec->list), 0); }

// Chooses a crosstab by id; false when it is not in the list.
bool ChooseXtab(XtabListRecord* rec, WORD id) {
  char name[kXtabTextSize] = {};
  // The list holds names only, so the id is turned into a name by the engine and the name is
  // looked up in the list. Id 0 stands for no crosstab and fails at once.
  if (!id || !SendMessage(rec->engine, RPXM_GETXTABNAME, id, reinterpret_cast<LPARAM>(name))) return false;
  int at = ToolsFindListString(rec->list, name);
  if (at < 0) return false;
  SendMessage(rec->list, LB_SETCURSEL, at, 0);
  return true;
}

void ChooseIndex(XtabListRecord* rec, int at) {
  int n = static_cast<int>(SendMessage(rec->list, LB_GETCOUNT, 0, 0));
  // Keeps the choice near its old place after a deletion: with index 2 of three entries deleted, n
  // is 2 and index 1 is chosen. An empty list gives -1, which means no selection.
  if (at >= n) at = n - 1;
  SendMessage(rec->list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// Creates or changes a crosstab through the design window and chooses the one it answers.
void Define(XtabListRecord* rec, HWND dialog, WORD id, bool wizard) {
  // Remembered before the refill, as the last resort when neither the answered id nor the original
  // one is found in the list.
  int before = static_cast<int>(SendMessage(rec->list, LB_GETCURSEL, 0, 0));
  // The low word of lParam carries the crosstab (0 creates a new one), the high word is 1 for the
  // wizard and 0 for the full definition. RdxXtabDialogs unpacks the same layout.
  WORD answer = static_cast<WORD>(SendMessage(Design(rec), RDXM_XTABDIALOGS, reinterpret_cast<WPARAM>(dialog),
                                              MAKELONG(id, wizard ? 1 : 0)));
  Refill(rec);
  // After a cancelled change the answer names no crosstab, and the one that was to be changed is
  // chosen again. After a cancelled creation `id` is 0 too, so the earlier position is used.
  if (!ChooseXtab(rec, answer) && !ChooseXtab(rec, id)) ChooseIndex(rec, before < 0 ? 0 : before);
}

}  // namespace

// ---- Statistics routines ----

void XtabStatsTakeControls(XtabStatisticsRecord* rec) {
  // Needs `dialog` and `full` to be set in the record. It must run before the other statistics
  // routines, which work through the handles stored here.
  const StatIds& ids = Ids(rec);
  HWND d = rec->dialog;
  rec->format = GetDlgItem(d, ids.format);
  rec->heading = GetDlgItem(d, ids.heading);
  rec->list = GetDlgItem(d, ids.list);
  rec->chosen = GetDlgItem(d, ids.chosen);
  rec->add = GetDlgItem(d, ids.add);
  rec->remove = GetDlgItem(d, ids.remove);
  rec->up = GetDlgItem(d, ids.up);
  rec->down = GetDlgItem(d, ids.down);
  rec->standard = GetDlgItem(d, ids.standard);
  // One character less than the field size leaves room for the closing zero, so what the user can
  // type is also what can be stored.
  SendMessage(rec->format, CB_LIMITTEXT, kXtabTextSize - 1, 0);
  SendMessage(rec->heading, EM_LIMITTEXT, kXtabTextSize - 1, 0);
}

void XtabStatsInit(XtabStatisticsRecord* rec) {
  SendMessage(rec->list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kXtabStatistics; ++i) {
    char name[64];
    // The names are added in list index order, so that KindOfListIndex can later turn a selected
    // index back into its kind.
    StatName(rec, KindOfListIndex(i), name);
    SendMessage(rec->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  rec->statChosen = -1;
  SendMessage(rec->list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void XtabStatsFill(XtabStatisticsRecord* rec) {
  // Starts again from the caller's block and drops all uncommitted work. The dialog's reset
  // command uses this too, and the wizard calls it on each visit to its statistics page.
  rec->work = *rec->caller;
  CheckDlgButton(rec->dialog, Ids(rec).standard, rec->work.standardHeading ? 1 : 0);
  SendMessage(rec->engine, RPXM_FILLFORMATCOMBO, reinterpret_cast<WPARAM>(rec->format), 0);
  // Formats the block uses but the engine did not list are added here, before ShowChosen, so that
  // ChooseFormat can find them in the combo.
  for (const auto& format : rec->work.format) AddFormat(rec->format, format);
  RefillChosen(rec, 0);
  Enable(rec->heading, !rec->work.standardHeading);
  ShowChosen(rec);
  UpdateStatButtons(rec);
}

bool XtabStatsCommit(XtabStatisticsRecord* rec) {
  // Without a chosen entry the controls belong to no kind, so there is nothing to store and the
  // caller may go on.
  if (rec->chosenIndex < 0) return true;
  std::string format = Text(rec->format);
  ValueConvDesc conv{};
  conv.wKind = 1;
  conv.lpszPicture = format.c_str();
  // An empty format is the report's default picture.
  if (!format.empty() && !ToolsCheckNumberPicture(&conv)) {
    XtabBox(rec->dialog, IDS_RDX_XTAB_BADNUMBERFORMAT, MB_ICONEXCLAMATION);
    // By the time the format is refused, the list box may already show the newly clicked entry.
    // Both lists are put back to the indexes in the record, so that the screen matches the entry
    // whose format must be corrected.
    SendMessage(rec->chosen, LB_SETCURSEL, static_cast<WPARAM>(rec->chosenIndex), 0);
    SendMessage(rec->list, LB_SETCURSEL, static_cast<WPARAM>(rec->statChosen), 0);
    UpdateStatButtons(rec);
    SetFocus(rec->format);
    return false;
  }
  int kind = rec->work.order[rec->chosenIndex];
  std::string heading = Text(rec->heading);
  // Clearing the whole field before the copy supplies the closing zero and leaves no rest of a
  // longer earlier heading. The format below is stored the same way.
  std::memset(rec->work.heading[kind], 0, kXtabTextSize);
  std::memcpy(rec->work.heading[kind], heading.data(), heading.size());
  std::memset(rec->work.format[kind], 0, kXtabTextSize);
  std::memcpy(rec->work.format[kind], format.data(), format.size());
  AddFormat(rec->format, rec->work.format[kind]);
  return true;
}

// Handles the notifications of the statistics controls for both the dialog and the wizard page. It
// returns false only for an id that is not in the set, so a refused commit still counts as
// handled.
bool XtabStatsCommand(XtabStatisticsRecord* rec, int id, int code) {
  const StatIds& ids = Ids(rec);
  if (id == ids.list) {
    if (code == LBN_SELCHANGE) {
      rec->statChosen = static_cast<int>(SendMessage(rec->list, LB_GETCURSEL, 0, 0));
      UpdateStatButtons(rec);
    } else if (code == LBN_DBLCLK && IsWindowEnabled(rec->add)) {
      StatAdd(rec);
    }
  } else if (id == ids.chosen) {
    if (code == LBN_SELCHANGE) {
      // The list box already shows the new entry, while chosenIndex still names the old one. The
      // commit therefore stores the controls under the old kind, and only then does chosenIndex
      // move.
      int to = static_cast<int>(SendMessage(rec->chosen, LB_GETCURSEL, 0, 0));
      if (!XtabStatsCommit(rec)) return true;
      rec->chosenIndex = to;
      ShowChosen(rec);
      UpdateStatButtons(rec);
    } else if (code == LBN_DBLCLK && IsWindowEnabled(rec->remove)) {
      StatRemove(rec);
    }
  } else if (id == ids.standard) {
    if (code == BN_CLICKED) StatStandard(rec);
  } else if (id == ids.add) {
    StatAdd(rec);
  } else if (id == ids.remove) {
    StatRemove(rec);
  } else if (id == ids.up) {
    StatMove(rec, -1);
  } else if (id == ids.down) {
    StatMove(rec, 1);
  } else {
    return false;
  }
  return true;
}

BOOL CALLBACK RDXEDITXTABTYPESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* rec = DialogRecord<XtabStatisticsRecord>(dialog, kStatisticsProperty);
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kStatisticsProperty, RDX_HELP_XTAB_STATISTICS)) return *answer;
  switch (message) {
    case WM_INITDIALOG:
      rec = AdoptDialogRecord<XtabStatisticsRecord>(dialog, kStatisticsProperty, lParam);
      if (!rec) return TRUE;
      rec->dialog = dialog;
      // The order matters: the handles are taken from `dialog`, the full list needs the handles,
      // and XtabStatsFill uses both to show the caller's block.
      XtabStatsTakeControls(rec);
      XtabStatsInit(rec);
      ToolsPlaceDialog(dialog);
      XtabStatsFill(rec);
      return TRUE;
    case WM_COMMAND: {
      if (!rec) return FALSE;
      int id = static_cast<int>(wParam);
      switch (id) {
        case IDOK:
          // A refused format keeps the dialog open, and the caller's block stays as it was.
          if (XtabStatsCommit(rec)) {
            rec->work.standardHeading = IsDlgButtonChecked(dialog, IDC_XSTAT_STANDARD) ? 1 : 0;
            *rec->caller = rec->work;
            EndDialog(dialog, 1);
          }
          return TRUE;
        case IDCANCEL:
          // All edits were made in `work`, so closing without copying is enough to discard them.
          EndDialog(dialog, 0);
          return TRUE;
        // Resets the dialog to the caller's block, which has not changed since the dialog was
        // opened.
        case 4:
          XtabStatsFill(rec);
          return TRUE;
      }
      return XtabStatsCommand(rec, id, HIWORD(lParam)) ? TRUE : FALSE;
    }
  }
  return FALSE;
}

LRESULT RdxRunXtabStatistics(HWND owner, HWND engine, WORD reportId, HWND designWindow, XtabStatisticsBlock* block,
                             void* passThrough) {
  if (!block) return 0;
  // The answer is 1 only after OK, when the block has been overwritten; every other result is
  // turned into 0.
  return RunDialogWithRecord<XtabStatisticsRecord>(
      XtabModule(), RDX_XTAB_STATISTICS_TEMPLATE, owner, RDXEDITXTABTYPESDLGPROC, 0,
      [&](XtabStatisticsRecord* r) {
        r->owner = owner;
        r->engine = engine;
        r->reportId = reportId;
        r->designWindow = designWindow;
        r->caller = block;
        r->passThrough = passThrough;
        r->full = 1;
      },
      [](XtabStatisticsRecord*, int result) -> LRESULT { return result == 1 ? 1 : 0; });
}

// ---- The crosstab list dialog ----

BOOL CALLBACK RDXEDITXTABSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* rec = DialogRecord<XtabListRecord>(dialog, kListProperty);
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kListProperty, RDX_HELP_XTAB_LIST)) return *answer;
  switch (message) {
    case WM_INITDIALOG:
      rec = AdoptDialogRecord<XtabListRecord>(dialog, kListProperty, lParam);
      if (!rec) return TRUE;
      rec->list = GetDlgItem(dialog, IDC_XLIST_LIST);
      rec->create = GetDlgItem(dialog, IDC_XLIST_CREATE);
      rec->change = GetDlgItem(dialog, IDC_XLIST_CHANGE);
      rec->remove = GetDlgItem(dialog, IDC_XLIST_DELETE);
      ToolsPlaceDialog(dialog);
      Refill(rec);
      ChooseIndex(rec, 0);
      // Runs after ChooseIndex because the change and delete buttons depend on whether an entry is
      // selected.
      UpdateListButtons(rec);
      CheckRadioButton(dialog, IDC_XLIST_WIZARD, IDC_XLIST_FULL, IDC_XLIST_WIZARD);
      return TRUE;
    case WM_PAINT: {
      if (!rec) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      XtabDrawPicture(dc, rec->picture, 10, 10);
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND: {
      if (!rec) return FALSE;
      int id = static_cast<int>(wParam);
      int code = HIWORD(lParam);
      bool wizard = IsDlgButtonChecked(dialog, IDC_XLIST_WIZARD) != 0;
      switch (id) {
        case IDOK:
        // Both only close the dialog. Deletions and definitions made from the list have already
        // been sent on, so Cancel does not take them back.
        case IDCANCEL:  // the Escape key and the close box
          EndDialog(dialog, id == IDOK ? 1 : 0);
          return TRUE;
        case IDC_XLIST_LIST:
          // A double-click opens the full definition whatever the radio buttons say; only the
          // change and create buttons follow the wizard choice.
          if (code == LBN_DBLCLK) {
            if (WORD x = ChosenXtab(rec)) Define(rec, dialog, x, false);
          }
          UpdateListButtons(rec);
          return TRUE;
        case IDC_XLIST_DELETE: {
          WORD x = ChosenXtab(rec);
          if (x && XtabBox(dialog, IDS_RDX_XTAB_DELETE, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // The position is read before the refill so that ChooseIndex can select the entry that
            // moved up into the gap, or the new last one.
            int at = static_cast<int>(SendMessage(rec->list, LB_GETCURSEL, 0, 0));
            SendMessage(rec->engine, RPXM_DELETEOBJECT, x, 0);
            Refill(rec);
            ChooseIndex(rec, at);
          }
          UpdateListButtons(rec);
          return TRUE;
        }
        case IDC_XLIST_CHANGE:
          if (WORD x = ChosenXtab(rec)) Define(rec, dialog, x, wizard);
          UpdateListButtons(rec);
          return TRUE;
        case IDC_XLIST_CREATE:
          Define(rec, dialog, 0, wizard);
          UpdateListButtons(rec);
          return TRUE;
        case IDC_XLIST_WIZARD:
        case IDC_XLIST_FULL:
          CheckRadioButton(dialog, IDC_XLIST_WIZARD, IDC_XLIST_FULL, id);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

LRESULT RdxRunXtabList(HWND owner, HWND engine, WORD reportId, HWND designWindow) {
  return RunDialogWithRecord<XtabListRecord>(
      XtabModule(), RDX_XTAB_LIST_TEMPLATE, owner, RDXEDITXTABSDLGPROC, 0,
      [&](XtabListRecord* r) {
        r->owner = owner;
        r->engine = engine;
        r->reportId = reportId;
        r->designWindow = designWindow;
        r->picture = XtabLoadPicture("xtab", &r->pictureWidth, &r->pictureHeight);
      },
      [](XtabListRecord* r, int result) -> LRESULT {
        // The record owns the bitmap loaded in the first callback. It is deleted here, after the
        // dialog has ended and can no longer paint it.
        if (r->picture) DeleteObject(r->picture);
        return result;
      });
}

// ---- Entry points of the design window ----

namespace {
// The help file name of the design window's instance ("" without one).
const char* HelpFileOf(HWND designWindow) {
  DesignerInstance* inst = RdxInstanceOf(designWindow);
  // Without an instance the answer is an empty string, never null.
  return inst ? inst->helpFile : "";
}
}  // namespace

LRESULT RdxXtabListDialog(HWND designWindow, HWND owner) {
  // The design window answers with two values in one number: the engine window's handle in the low
  // word and the report id in the high word.
  DWORD engine = static_cast<DWORD>(SendMessage(designWindow, RDXM_GETENGINE, 0, 0));
  return RdxRunXtabList(owner ? owner : designWindow, WordToHandle<HWND>(LOWORD(engine)), HIWORD(engine),
                        designWindow);
}

LRESULT RdxXtabDialogs(HWND designWindow, WPARAM wParam, LPARAM lParam) {
  DWORD engine = static_cast<DWORD>(SendMessage(designWindow, RDXM_GETENGINE, 0, 0));
  HWND engineWindow = WordToHandle<HWND>(LOWORD(engine));
  HWND caller = reinterpret_cast<HWND>(wParam);
  WORD xtab = LOWORD(lParam);
  // The full definition needs an owner, so the design window stands in for a missing caller. The
  // wizard receives the caller as it is, even null, because it hides that window while it runs.
  if (HIWORD(static_cast<DWORD>(lParam)) == 0)
    return RdxRunXtabDefinition(caller ? caller : designWindow, engineWindow, HIWORD(engine), xtab, designWindow,
                                HelpFileOf(designWindow));
  return RdxRunXtabWizard(designWindow, caller, engineWindow, HIWORD(engine), xtab, HelpFileOf(designWindow));
}
