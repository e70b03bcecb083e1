// The break groups dialog "Teilgruppen formatieren" and the totals dialogs
// "Statistiken formatieren" and "Statistik". The groups dialog edits a working list
// and writes it to the report on OK; the totals dialogs change the report through the
// total messages as each change is confirmed.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

namespace {

// ---- Break groups ----

constexpr char kGroupsProperty[] = "DlgEditGroups";
constexpr int kInputs = 301, kAdd = 302, kRemove = 303, kRemoveAll = 304, kGroups = 305, kUp = 306, kDown = 307,
              kInputsLabel = 308, kGroupsLabel = 309, kLinesButton = 310;

// The level id tells WriteGroups what to do with a row: a nonzero one names a level of the report
// that is kept and moved, while 0 has a level created for it.
struct GroupEntry {
  WORD input;
  WORD level;  // 0: added in the dialog
};

// Index i of `working` is also line i of the groups list box, so code that changes the vector
// calls ListGroups afterwards. `snapshot` is filled and emptied again within WriteGroups.
struct GroupsDialogData {
  HWND engine;
  WORD reportId;
  HWND owner;
  std::vector<GroupEntry> working;
  std::vector<GroupEntry> snapshot;
  HWND inputs;
  HWND groups;
};

// The enumeration callback has no parameter for a destination, so the target vector is handed over
// here. It is set for the length of one EnumGroups call, and a callback that finds it null adds
// nothing.
std::vector<GroupEntry>* g_enumTarget = nullptr;

// SendMessage returns after the engine has handled the message, so the callbacks must run inside
// that call, while the target is set. Nested use is not possible, because the inner call would
// reset the target to null.
void EnumGroups(HWND engine, std::vector<GroupEntry>* out) {
  out->clear();
  g_enumTarget = out;
  RpxEnumParams p{RPXK_LEVEL, RPXBGENUMGROUPS, 0};
  SendMessage(engine, RPXM_ENUMOBJECTS, 0, reinterpret_cast<LPARAM>(&p));
  g_enumTarget = nullptr;
}

// The answer of the engine is not checked; the record starts zeroed so that no uninitialised bytes
// are read when nothing is filled in.
std::string InputName(HWND engine, WORD input) {
  RpxInputRecord r{};
  SendMessage(engine, RPXM_GETINPUT, input, reinterpret_cast<LPARAM>(&r));
  return r.name;
}

// Both helpers pass on the list box's negative error value; Selection gives -1 when no line is
// chosen, which is why callers test for >= 0.
int Count(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); }
int Selection(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)); }

void Enable(HWND dialog, GroupsDialogData* d) {
  int inputs = Count(d->inputs), groups = Count(d->groups), sel = Selection(d->groups);
  EnableWindow(GetDlgItem(dialog, kInputsLabel), inputs > 0);
  EnableWindow(d->inputs, inputs > 0);
  EnableWindow(GetDlgItem(dialog, kGroupsLabel), groups > 0);
  EnableWindow(d->groups, groups > 0);
  EnableWindow(GetDlgItem(dialog, kAdd), groups < RPX_MAXGROUPS && Selection(d->inputs) >= 0);
  EnableWindow(GetDlgItem(dialog, kRemove), sel >= 0);
  EnableWindow(GetDlgItem(dialog, kRemoveAll), groups > 0);
  EnableWindow(GetDlgItem(dialog, kUp), sel > 0);
  EnableWindow(GetDlgItem(dialog, kDown), sel >= 0 && sel < groups - 1);
  EnableWindow(GetDlgItem(dialog, kLinesButton), FALSE);
  // GetFocus gives null when no window of this thread has the keyboard; without a new target the
  // dialog could not be used by keys.
  if (!GetFocus()) SetFocus(inputs > 0 ? d->inputs : GetDlgItem(dialog, IDOK));
}

// Rebuilds the list box from `working`, which also loses the selection; callers pass the line to
// select again, or -1 for none. The temporary name string lives until SendMessage has returned, so
// its pointer stays valid for the call.
void ListGroups(GroupsDialogData* d, int select) {
  SendMessage(d->groups, LB_RESETCONTENT, 0, 0);
  for (const GroupEntry& e : d->working)
    SendMessage(d->groups, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(InputName(d->engine, e.input).c_str()));
  if (select >= 0) SendMessage(d->groups, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Serves both the opening of the dialog and the reset command 4. It reads the groups from the
// report again, so additions, removals and moves not yet written are dropped.
void LoadGroups(HWND dialog, GroupsDialogData* d) {
  EnumGroups(d->engine, &d->working);
  SendMessage(d->inputs, LB_RESETCONTENT, 0, 0);
  SendMessage(d->engine, RPXM_FILLINPUTLIST, reinterpret_cast<WPARAM>(d->inputs), 0);
  ListGroups(d, -1);
  if (Count(d->inputs) > 0) {
    SendMessage(d->inputs, LB_SETCURSEL, 0, 0);
    SetFocus(d->inputs);
  } else {
    SetFocus(GetDlgItem(dialog, IDOK));
  }
}

// Appends the chosen input as a new last group. Nothing happens when the limit RPX_MAXGROUPS is
// reached, no input is selected, or the input is already in the working list, so an input can be
// grouped once.
void AddGroup(GroupsDialogData* d) {
  int sel = Selection(d->inputs);
  if (Count(d->groups) >= RPX_MAXGROUPS || sel < 0) return;
  char name[80] = {};
  SendMessage(d->inputs, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name));
  for (const GroupEntry& e : d->working)
    if (InputName(d->engine, e.input) == name) return;
  // The list box gives only text, so the name is turned back into an input id. An id of 0 counts
  // as not found and must not enter the working list.
  WORD input = static_cast<WORD>(SendMessage(d->engine, RPXM_FINDINPUT, 0, reinterpret_cast<LPARAM>(name)));
  if (!input) return;
  d->working.push_back({input, 0});
  // The selection is read before the call starts, as ListGroups empties the list box first. The
  // highlighted group therefore stays the same after an append.
  ListGroups(d, Selection(d->groups));
}

// Brings the report in line with the working list in three passes: delete what is gone, create
// what is new, then move the kept levels. `working` itself is not updated with the ids of created
// levels.
void WriteGroups(GroupsDialogData* d) {
  HWND e = d->engine;
  // The comparison needs the levels as they are in the report now, so they are read again instead
  // of relying on the list loaded at the start.
  EnumGroups(e, &d->snapshot);
  // Matching goes by level id, not by input. A group removed and then added again has level 0, so
  // its old level is deleted here and a fresh one is created below.
  for (const GroupEntry& old : d->snapshot)
    if (std::none_of(d->working.begin(), d->working.end(), [&](const GroupEntry& w) { return w.level == old.level; }))
      SendMessage(e, RPXM_DELETEOBJECT, old.level, 0);
  // `previous` carries the level id of the entry just passed, whether kept or newly created, so
  // that a new level can be numbered right after it.
  WORD previous = 0;
  for (const GroupEntry& w : d->working) {
    if (w.level) {
      previous = w.level;
      continue;
    }
    RpxLevelInfo info{};
    // A new level takes the number after its predecessor, or 1 when it has none or its info cannot
    // be read. If the predecessor reports number 2, the new level is created with 3. The number is
    // asked for at this moment because earlier creations may have shifted it.
    WORD number = previous && SendMessage(e, RPXM_GETLEVELINFO, previous, reinterpret_cast<LPARAM>(&info))
                      ? static_cast<WORD>(info.number + 1) : WORD{1};
    RpxLevelCreate c{number, w.input, 0};
    previous = static_cast<WORD>(SendMessage(e, RPXM_CREATELEVELBLOCKS, 0, reinterpret_cast<LPARAM>(&c)));
  }
  // Positions count from 1 over the whole working list, but a move is sent just for kept levels.
  // For kept, new, kept the moves go to 1 and 3, leaving 2 to the level created above.
  LPARAM n = 0;
  for (const GroupEntry& w : d->working) {
    ++n;
    if (w.level) SendMessage(e, RPXM_MOVELEVEL, w.level, n);
  }
  d->snapshot.clear();
}

}  // namespace

// Called by the engine for the levels during EnumGroups. Levels whose number lies outside the
// group range are skipped, as are those whose info cannot be read. The answer is TRUE on every
// path, so a skipped level does not signal a stop.
extern "C" BOOL CALLBACK RPXBGENUMGROUPS(HWND engine, WORD id, WORD, WORD) {
  RpxLevelInfo info{};
  if (!g_enumTarget || !SendMessage(engine, RPXM_GETLEVELINFO, id, reinterpret_cast<LPARAM>(&info))) return TRUE;
  if (info.number >= RPXLEVEL_FIRSTGROUP && info.number <= RPXLEVEL_LASTGROUP) g_enumTarget->push_back({info.keyInput, id});
  return TRUE;
}

// WM_INITDIALOG is handled first because it attaches the record that all later branches need.
// Messages that arrive before it, such as WM_SETFONT, find no record and are answered with FALSE.
extern "C" BOOL CALLBACK RPXEDITGROUPSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* d = AdoptDialogRecord<GroupsDialogData>(dialog, kGroupsProperty, lParam);
    if (!d) return FALSE;
    ShowWindow(GetDlgItem(dialog, kLinesButton), SW_HIDE);
    d->inputs = GetDlgItem(dialog, kInputs);
    d->groups = GetDlgItem(dialog, kGroups);
    LoadGroups(dialog, d);
    Enable(dialog, d);
    ToolsPlaceDialog(dialog);
    // FALSE tells Windows to leave the focus alone, since LoadGroups has already placed it.
    return FALSE;
  }
  auto* d = RpxDialogData<GroupsDialogData>(dialog, kGroupsProperty);
  if (!d) return FALSE;
  // When the shared frame handler supplies an answer, the message is finished and must not reach
  // the switch.
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kGroupsProperty, 816)) return *answer;
  switch (message) {
    case WM_COMMAND: {
      // Commands are read in the 16-bit Windows layout: wParam is the control id and the high word
      // of lParam the notification code.
      WORD code = HIWORD(lParam);
      switch (wParam) {
        // A mere selection change does nothing here but still reaches Enable below, which is what
        // switches the Add button on.
        case kInputs:
          if (code == LBN_DBLCLK) AddGroup(d);
          break;
        case kAdd:
          AddGroup(d);
          break;
        // A double click on a group acts as Remove; other notifications just refresh the buttons.
        case kGroups:
          if (code != LBN_DBLCLK) break;
          [[fallthrough]];
        case kRemove: {
          int sel = Selection(d->groups);
          if (sel < 0 || sel >= static_cast<int>(d->working.size())) break;
          d->working.erase(d->working.begin() + sel);
          ListGroups(d, d->working.empty() ? -1 : std::min(sel, static_cast<int>(d->working.size()) - 1));
          break;
        }
        case kRemoveAll:
          d->working.clear();
          ListGroups(d, -1);
          break;
        case kUp:
        case kDown: {
          int sel = Selection(d->groups), to = wParam == kUp ? sel - 1 : sel + 1;
          if (sel < 0 || to < 0 || to >= static_cast<int>(d->working.size())) break;
          std::swap(d->working[static_cast<size_t>(sel)], d->working[static_cast<size_t>(to)]);
          // Selecting the target line keeps the moved group highlighted, so repeated clicks carry
          // it further.
          ListGroups(d, to);
          break;
        }
        case 4:
          LoadGroups(dialog, d);
          break;
        // This is the single place where the groups reach the report. It returns at once, as
        // Enable has no use once the dialog is ending.
        case IDOK:
          WriteGroups(d);
          d->working.clear();
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          d->working.clear();
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
      Enable(dialog, d);
      return TRUE;
    }
  }
  return FALSE;
}

// Gives 1 when the dialog was closed with OK, and 0 for Cancel, a missing report or any other
// dialog result. The first lambda supplies the record fields that WM_INITDIALOG relies on.
LRESULT RpxGroupsDialog(ReportInstance* inst, HWND owner) {
  if (!inst->reportId) return 0;
  return RpxRunDialog<GroupsDialogData>(
      "RPXDLGGR", owner, RPXEDITGROUPSDLGPROC, 0,
      [&](GroupsDialogData* d) {
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->owner = owner;
      },
      [](GroupsDialogData*, int result) -> LRESULT { return result == 1 ? 1 : 0; });
}

// ---- Totals ----

namespace {

constexpr char kTotalsProperty[] = "DlgEditTotalsInfo";
constexpr char kTotalProperty[] = "DlgEditTotalData";
constexpr int kTotalList = 301, kDelete = 302, kChange = 303, kNew = 304;
// These ids belong to the dialog for a single total and overlap those of the list dialog above:
// 301 is a check box here and the list box there. Each set is valid in its own dialog procedure
// alone.
constexpr int kAhead = 301, kExpr = 302, kReset = 303, kFunction = 304, kName = 305, kFormula = 306;

// There is no working copy here: the list box shows the engine's totals directly. `lastIndex`
// remembers the line from before a deletion, so a neighbour can be selected afterwards.
struct TotalsDialogData {
  HWND owner;
  HWND engine;
  WORD reportId;
  HWND list;
  int lastIndex;
};

// `name`, `ahead`, `function` and `reset` hold the starting values, not what the user is typing.
// ApplyTotal compares the controls with them to find what to send. A `total` of 0 means that the
// total has still to be created.
struct TotalDialogData {
  HWND owner;
  HWND engine;
  WORD reportId;
  WORD total;
  char name[65];
  WORD ahead;
  WORD function;
  // 0 and negative values are special cases; a positive n stands for combo box line n + 1.
  SHORT reset;
  RpxExprComboRecord expr;
  WORD context;
};

void EnableTotals(HWND dialog, TotalsDialogData* d) {
  bool selected = SendMessage(d->list, LB_GETCOUNT, 0, 0) > 0 && SendMessage(d->list, LB_GETCURSEL, 0, 0) >= 0;
  EnableWindow(GetDlgItem(dialog, kNew), TRUE);
  EnableWindow(GetDlgItem(dialog, kChange), selected);
  EnableWindow(GetDlgItem(dialog, kDelete), selected);
}

// Callers pass -1 for no selection. Passing 0 is harmless on an empty list, where the list box
// simply keeps no selection.
void Refill(TotalsDialogData* d, int select) {
  SendMessage(d->engine, RPXM_FILLTOTALLIST, reinterpret_cast<WPARAM>(d->list), 0);
  SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Resolves the selected line through its text, because the line number says nothing about the
// total's id. The result is 0 when nothing is selected or the engine does not find the name.
WORD SelectedTotal(TotalsDialogData* d) {
  LRESULT at = SendMessage(d->list, LB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  char name[80] = {};
  SendMessage(d->list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
  return static_cast<WORD>(SendMessage(d->engine, RPXM_FINDTOTAL, 0, reinterpret_cast<LPARAM>(name)));
}

void SelectTotal(TotalsDialogData* d, WORD total) {
  char name[65] = {};
  if (!total || !SendMessage(d->engine, RPXM_GETTOTALNAME, total, reinterpret_cast<LPARAM>(name))) {
    SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return;
  }
  int at = ToolsFindListString(d->list, name);
  SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(at >= 0 ? at : 0), 0);
}

// Sets the controls from the stored values, both on opening and for the reset command 4. The combo
// boxes must be filled before, since lines are looked up in them.
void ShowTotal(HWND dialog, TotalDialogData* d) {
  SetDlgItemText(dialog, kName, d->name);
  SendMessage(d->engine, RPXM_EXPRCOMBO, 1, reinterpret_cast<LPARAM>(&d->expr));
  char function[64] = {};
  // The function is selected by its text, so the order of the combo box lines need not follow the
  // function codes.
  SendMessage(d->engine, RPXM_TOTALFUNCNAME, d->function, reinterpret_cast<LPARAM>(function));
  SendDlgItemMessage(dialog, kFunction, CB_SETCURSEL,
                     static_cast<WPARAM>(RpxFindComboText(GetDlgItem(dialog, kFunction), function)), 0);
  int reset = d->reset == 0 ? 0 : d->reset < 0 ? 1 : d->reset + 1;
  SendDlgItemMessage(dialog, kReset, CB_SETCURSEL, static_cast<WPARAM>(reset), 0);
  CheckDlgButton(dialog, kAhead, d->ahead ? 1 : 0);
  SetFocus(GetDlgItem(dialog, kName));
}

// The result is false on purpose, so ApplyTotal can show the message and fail in one statement.
bool RefuseName(HWND dialog) {
  char text[80] = {}, caption[41] = {};
  LoadString(RpxEngineModule(), IDS_RPX_BADTOTALNAME, text, sizeof text);
  LoadString(RpxEngineModule(), IDS_RPX_REPORT, caption, sizeof caption);
  MessageBox(dialog, text, caption, MB_OK | MB_ICONEXCLAMATION);
  SetFocus(GetDlgItem(dialog, kName));
  return false;
}

// Sends the differences between the controls and the stored values. The name comes first because a
// new total needs its id before any setter can address it. A false result means the name was
// refused, before any other setting was sent, and the dialog stays open.
bool ApplyTotal(HWND dialog, TotalDialogData* d) {
  HWND e = d->engine;
  char name[65] = {};
  GetDlgItemText(dialog, kName, name, sizeof name);
  HEXPRCTX ctx = WordToHandle<HEXPRCTX>(d->context);
  bool created = false;
  if (!d->total) {
    WORD id = XEVVALIDNAME(ctx, name, 0, 0) ? static_cast<WORD>(SendMessage(e, RPXM_CREATETOTAL, 0, reinterpret_cast<LPARAM>(name))) : 0;
    if (!id) return RefuseName(dialog);
    d->total = id;
    // The expression record was built while the total had no id, so it has to learn the id before
    // it is used further down.
    d->expr.object = id;
    created = true;
    std::memcpy(d->name, name, sizeof d->name);
  } else if (std::strcmp(name, d->name) != 0) {
    // The rename is tried only if the name is valid, and the engine may still refuse it; the
    // stored name changes only after both succeed.
    if (!XEVVALIDNAME(ctx, name, 0, 0) || !SendMessage(e, RPXM_RENAMETOTAL, d->total, reinterpret_cast<LPARAM>(name)))
      return RefuseName(dialog);
    std::memcpy(d->name, name, sizeof d->name);
  }
  WORD ahead = IsDlgButtonChecked(dialog, kAhead) ? 1 : 0;
  // Both sides are reduced to 0 or 1, so an engine value other than 1 for "on" does not look like
  // a change.
  if (ahead != (d->ahead ? 1 : 0)) SendMessage(e, RPXM_SETTOTALPERGROUP, d->total, ahead);
  WORD code = 0;
  LRESULT at = SendDlgItemMessage(dialog, kFunction, CB_GETCURSEL, 0, 0);
  if (at >= 0) {
    char function[64] = {};
    SendDlgItemMessage(dialog, kFunction, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(function));
    code = static_cast<WORD>(SendMessage(e, RPXM_TOTALFUNCCODE, 0, reinterpret_cast<LPARAM>(function)));
  }
  // A new total is sent its function even if unchanged: the dialog preselects one, so the
  // comparison alone would miss a user who simply accepts it.
  if (code != d->function || created) SendMessage(e, RPXM_SETTOTALFUNC, d->total, code);
  LRESULT index = SendDlgItemMessage(dialog, kReset, CB_GETCURSEL, 0, 0);
  SHORT reset = index <= 0 ? 0 : index == 1 ? -1 : static_cast<SHORT>(index - 1);
  // The cast keeps the 16-bit pattern, so -1 travels as 65535 and turns back into -1 when it is
  // read into a SHORT.
  if (reset != d->reset) SendMessage(e, RPXM_SETTOTALRESET, d->total, static_cast<WORD>(reset));
  WORD expr = static_cast<WORD>(SendMessage(e, RPXM_EXPRCOMBO, 6, reinterpret_cast<LPARAM>(&d->expr)));
  // If the private expression was chosen, its id is cleared from the record, so the closing call
  // in RpxTotalDialog no longer finds it there.
  if (expr != d->expr.current) {
    SendMessage(e, RPXM_SETTOTALEXPR, d->total, expr);
    if (expr == d->expr.privateExpr) d->expr.privateExpr = 0;  // the total uses it now
  }
  return true;
}

}  // namespace

extern "C" BOOL CALLBACK RPXEDITTOTALSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* d = AdoptDialogRecord<TotalsDialogData>(dialog, kTotalsProperty, lParam);
    if (!d) return FALSE;
    d->list = GetDlgItem(dialog, kTotalList);
    ToolsPlaceDialog(dialog);
    Refill(d, 0);
    EnableTotals(dialog, d);
    // TRUE lets Windows set the initial focus, as nothing here has placed it.
    return TRUE;
  }
  auto* d = RpxDialogData<TotalsDialogData>(dialog, kTotalsProperty);
  if (!d) return FALSE;
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kTotalsProperty, 806)) return *answer;
  switch (message) {
    case WM_COMMAND: {
      WORD code = HIWORD(lParam);
      switch (wParam) {
        case IDOK:
          EndDialog(dialog, 1);
          return TRUE;
        case kTotalList:
          if (code != LBN_DBLCLK) break;
          [[fallthrough]];
        case kChange: {
          d->lastIndex = static_cast<int>(SendMessage(d->list, LB_GETCURSEL, 0, 0));
          WORD total = SelectedTotal(d);
          if (!total) break;
          // The edit may rename the total, so its id is taken beforehand and used to find the line
          // again after the refill.
          SendMessage(d->engine, RPXM_TOTALDLG, reinterpret_cast<WPARAM>(dialog), total);
          Refill(d, 0);
          SelectTotal(d, total);
          break;
        }
        case kNew: {
          // A total id of 0 asks for a new one. The answer is the id to select, or 0 if none was
          // made.
          WORD total = static_cast<WORD>(SendMessage(d->engine, RPXM_TOTALDLG, reinterpret_cast<WPARAM>(dialog), 0));
          Refill(d, -1);
          SelectTotal(d, total);
          break;
        }
        case kDelete: {
          d->lastIndex = static_cast<int>(SendMessage(d->list, LB_GETCURSEL, 0, 0));
          WORD total = SelectedTotal(d);
          if (!total) break;
          char text[80] = {}, caption[41] = {};
          LoadString(RpxEngineModule(), IDS_RPX_DELETEITEM, text, sizeof text);
          LoadString(RpxEngineModule(), IDS_RPX_REPORT, caption, sizeof caption);
          if (MessageBox(dialog, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) break;
          SendMessage(d->engine, RPXM_DELETEOBJECT, total, 0);
          // A fill that answers 0 is treated as an empty list, without asking the list box.
          int count = static_cast<int>(SendMessage(d->engine, RPXM_FILLTOTALLIST, reinterpret_cast<WPARAM>(d->list), 0) ?
                                           SendMessage(d->list, LB_GETCOUNT, 0, 0) : 0);
          SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(count == 0 ? -1 : std::min(d->lastIndex, count - 1)), 0);
          break;
        }
        default:
          return FALSE;
      }
      EnableTotals(dialog, d);
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

extern "C" BOOL CALLBACK RPXEDITTOTALDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* d = AdoptDialogRecord<TotalDialogData>(dialog, kTotalProperty, lParam);
    if (!d) return FALSE;
    // 64 characters plus the terminator fit the 65-byte name buffers used here and in ApplyTotal.
    SendDlgItemMessage(dialog, kName, EM_LIMITTEXT, 64, 0);
    // Both combo boxes are filled before ShowTotal, which selects lines in them.
    SendMessage(d->engine, RPXM_FILLTOTALFUNCS, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kFunction)), 0);
    SendMessage(d->engine, RPXM_FILLTOTALRESETS, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kReset)), 0);
    if (d->total) {
      SendMessage(d->engine, RPXM_GETTOTALNAME, d->total, reinterpret_cast<LPARAM>(d->name));
      d->ahead = static_cast<WORD>(SendMessage(d->engine, RPXM_GETTOTALPERGROUP, d->total, 0));
      d->function = static_cast<WORD>(SendMessage(d->engine, RPXM_GETTOTALFUNC, d->total, 0));
      d->reset = static_cast<SHORT>(SendMessage(d->engine, RPXM_GETTOTALRESET, d->total, 0));
    } else {
      d->function = 6;  // Sum
    }
    d->expr = RpxExprComboRecord{RpxEngineModule(), IDS_RPX_NOCONDITION, dialog, GetDlgItem(dialog, kExpr), d->total,
                                 RPXEC_NONEENTRY | RPXEC_INPUTS4, 0, nullptr,
                                 static_cast<WORD>(d->total ? SendMessage(d->engine, RPXM_GETTOTALEXPR, d->total, 0) : 0), 0};
    ShowTotal(dialog, d);
    ToolsPlaceDialog(dialog);
    return FALSE;
  }
  auto* d = RpxDialogData<TotalDialogData>(dialog, kTotalProperty);
  if (!d) return FALSE;
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kTotalProperty, 808)) return *answer;
  switch (message) {
    case WM_COMMAND:
      switch (wParam) {
        case kExpr:
          if (HIWORD(lParam) == CBN_SELCHANGE) SendMessage(d->engine, RPXM_EXPRCOMBO, 2, reinterpret_cast<LPARAM>(&d->expr));
          return TRUE;
        case kFormula:
          SendMessage(d->engine, RPXM_EXPRCOMBO, 4, reinterpret_cast<LPARAM>(&d->expr));
          return TRUE;
        case IDOK:
          // A refused name keeps the dialog open, with the focus back in the name field.
          if (ApplyTotal(dialog, d)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case 4:
          ShowTotal(dialog, d);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

LRESULT RpxTotalsDialog(ReportInstance* inst, HWND owner) {
  if (!inst->reportId) return 0;
  return RpxRunDialog<TotalsDialogData>(
      "RPXDLGTL", owner, RPXEDITTOTALSDLGPROC, 0,
      [&](TotalsDialogData* d) {
        d->owner = owner;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
      },
      [](TotalsDialogData*, int result) -> LRESULT { return result == 1 ? 1 : 0; });
}

// Opens the editor for one total, with 0 for a new one. The report info is required because its
// expression context is used to check names.
LRESULT RpxTotalDialog(ReportInstance* inst, HWND owner, WORD total) {
  RpxReportInfo info{};
  if (!RpxSendSelf(inst, RPXM_GETREPORTINFO, inst->reportId, reinterpret_cast<LPARAM>(&info))) return 0;
  return RpxRunDialog<TotalDialogData>(
      "RPXDLGET", owner, RPXEDITTOTALDLGPROC, 0,
      [&](TotalDialogData* d) {
        d->owner = owner;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->total = total;
        d->context = info.exprContext;
      },
      [&](TotalDialogData* d, int) -> LRESULT {
        // This runs without looking at the dialog result, so the expression record is finished
        // after Cancel too. The returned id is nonzero for an existing total even when cancelled,
        // and 0 for a new one that was not created.
        RpxSendSelf(inst, RPXM_EXPRCOMBO, 3, reinterpret_cast<LPARAM>(&d->expr));
        return d->total;
      });
}
