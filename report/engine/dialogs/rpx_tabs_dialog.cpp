// The tabs dialog "Tabulatoren formatieren": the tab stops of a field, edited on a
// working copy of the block the caller gives. Entries stay in position order; no two
// share a position, and no position or right end lies strictly inside another entry.
// After OK the caller gets the working block (the given one freed), after "Abbrechen"
// its own block back (the working one freed).
#include <algorithm>
#include <cstring>
#include <vector>
#include <vector>

#include "platform/toolslib/toolslib.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

namespace {

// Keeps the tab stops in two memory blocks and changes only the working one. Start locks the given
// block and Load copies it; Add, Apply and Delete then take the entries as a vector, change them
// and build a new block through SetWorking, except that Apply writes in place when the position
// stays. The engine fills the list from the working block, and the code uses a list line directly
// as an entry index, so the list is refilled after each change. RpxTabsDialog finally decides
// which block is freed.
constexpr char kProperty[] = "DlgEditTabsInfo";
constexpr int kRepeat = 300, kAlign = 301, kPosition = 302, kWidth = 303, kList = 304, kApply = 305, kDelete = 306,
              kNew = 307, kReset = 4;
constexpr WORD kHelpContext = 822;
constexpr LONG kMaxPosition = 30000;

struct TabsDialogData {
  ReportInstance* inst;
  HWND dialog;
  HWND owner;
  HWND engine;
  WORD reportId;
  HWND repeat, list, position, width, align, newButton, apply, remove;
  const char* helpPath;
  // The combo box and the check box have no modify flag like the edit fields, so their changes are
  // noted here for the question in Ok.
  WORD alignChanged;
  WORD repeatChanged;
  // Stays locked from Start until the dialog has ended, so givenBlock can be read again at each
  // reset.
  HGLOBAL given;
  RpxTabBlock* givenBlock;
  HGLOBAL working;
  RpxTabBlock* workingBlock;
};

TabsDialogData* Data(HWND dialog) { return RpxDialogData<TabsDialogData>(dialog, kProperty); }

// Unlocks before freeing and clears both members, so a second call does nothing.
void FreeWorking(TabsDialogData* d) {
  if (d->working) {
    GlobalUnlock(d->working);
    GlobalFree(d->working);
  }
  d->working = nullptr;
  d->workingBlock = nullptr;
}

// Returns a copy; changes to it take effect only through SetWorking. Without a working block it is
// empty.
std::vector<RpxTabEntry> Entries(const TabsDialogData* d) {
  std::vector<RpxTabEntry> out;
  if (d->workingBlock) out.assign(d->workingBlock->entries, d->workingBlock->entries + d->workingBlock->count);
  return out;
}

// Replaces the working block by one holding these entries; false when memory is short
// (the working block is then left as it was).
bool SetWorking(TabsDialogData* d, const std::vector<RpxTabEntry>& entries, WORD flags) {
  HGLOBAL h = GlobalAlloc(GHND, RPX_TABBLOCKSIZE(entries.size()));
  auto* block = h ? static_cast<RpxTabBlock*>(GlobalLock(h)) : nullptr;
  if (!block) {
    if (h) GlobalFree(h);
    return false;
  }
  block->count = static_cast<SHORT>(entries.size());
  block->flags = flags;
  if (!entries.empty()) std::memcpy(block->entries, entries.data(), entries.size() * sizeof(RpxTabEntry));
  // The old block goes only after the new one is complete. Pointers and references into the old
  // entries are invalid from here on.
  FreeWorking(d);
  d->working = h;
  d->workingBlock = block;
  return true;
}

// LB_ERR (-1) when no line is selected; callers test for it before using the index.
int Selected(const TabsDialogData* d) { return static_cast<int>(SendMessage(d->list, LB_GETCURSEL, 0, 0)); }
int Lines(const TabsDialogData* d) { return static_cast<int>(SendMessage(d->list, LB_GETCOUNT, 0, 0)); }

void UpdateButtons(TabsDialogData* d) {
  BOOL on = Lines(d) > 0 && Selected(d) >= 0;
  EnableWindow(d->apply, on);
  EnableWindow(d->remove, on);
}

// The four marks together mean "typed but not yet taken over". They are cleared whenever the code
// itself fills the fields, so that only the user's changes count.
void ClearMarks(TabsDialogData* d) {
  SendMessage(d->position, EM_SETMODIFY, 0, 0);
  SendMessage(d->width, EM_SETMODIFY, 0, 0);
  d->alignChanged = d->repeatChanged = 0;
}

void List(TabsDialogData* d) {
  SendMessage(d->engine, RPXM_FILLTABGRID, reinterpret_cast<WPARAM>(d->list), reinterpret_cast<LPARAM>(d->workingBlock));
}

void ShowEntry(TabsDialogData* d, int at) {
  // Callers may pass -1 or an index past the end; the fields then stay as they are.
  if (!d->workingBlock || at < 0 || at >= d->workingBlock->count) return;
  const RpxTabEntry& e = d->workingBlock->entries[at];
  RpxSetMeasure(d->dialog, kPosition, e.position, 0, kRpxUnitTabs);
  RpxSetMeasure(d->dialog, kWidth, e.width, 0, kRpxUnitTabs);
  SendMessage(d->engine, RPXM_SELECTALIGNCOMBO, reinterpret_cast<WPARAM>(d->align), e.align);
  CheckDlgButton(d->dialog, kRepeat, e.repeat ? 1 : 0);
  ClearMarks(d);
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so the fields have to be filled here explicitly.
void Select(TabsDialogData* d, int at) {
  SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  ShowEntry(d, at);
}

void Load(TabsDialogData* d) {
  SetWindowText(d->position, "");
  SetWindowText(d->width, "");
  SendMessage(d->engine, RPXM_SELECTALIGNCOMBO, reinterpret_cast<WPARAM>(d->align), 0);
  // A reset drops all edits by building the working block anew from the given one.
  FreeWorking(d);
  if (d->givenBlock) {
    // A negative count is treated as 0; otherwise the end of the range would lie before its start.
    std::vector<RpxTabEntry> entries(d->givenBlock->entries, d->givenBlock->entries + std::max<SHORT>(0, d->givenBlock->count));
    SetWorking(d, entries, d->givenBlock->flags);
  } else {
    CheckDlgButton(d->dialog, kRepeat, 0);
  }
  List(d);
  if (Lines(d) > 0) {
    Select(d, 0);
    SetFocus(d->list);
  } else {
    SetFocus(d->position);
  }
  ClearMarks(d);
  // Last, because the buttons depend on the filled list and its selection.
  UpdateButtons(d);
}

// Selects the entry in conflict, if one is given, but leaves the typed values in the fields. The
// false result lets ReadEntry refuse in a single statement.
bool Refuse(TabsDialogData* d, UINT text, int focus, int selectLine = -1) {
  RpxDialogMessageBox(d->dialog, text, MB_OK | MB_ICONSTOP);
  if (selectLine >= 0) SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(selectLine), 0);
  SetFocus(GetDlgItem(d->dialog, focus));
  return false;
}

// Reads and checks the fields; `skip` is the entry being changed (-1 for a new one).
bool ReadEntry(TabsDialogData* d, int skip, RpxTabEntry* out) {
  WORD valid = 0;
  LONG p = ToolsGetDlgMeasure(d->dialog, kPosition, &valid, 0, RpxDialogUnit(kRpxUnitTabs), 3);
  if (!valid || p < 0 || p > kMaxPosition) return Refuse(d, IDS_RPX_BADNUMBER, kPosition);
  std::vector<RpxTabEntry> entries = Entries(d);
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    if (i == skip) continue;
    // With an entry at 1000 of width 500, a new position 1000 is refused here and 1200 by the next
    // test, while 1500 passes because touching ends are allowed.
    if (entries[i].position == p) return Refuse(d, IDS_RPX_TABEXISTS, kPosition, i);
    if (entries[i].position < p && p < entries[i].position + entries[i].width)
      return Refuse(d, IDS_RPX_TABINSIDE, kPosition, i);
  }
  valid = 0;
  LONG w = ToolsGetDlgMeasure(d->dialog, kWidth, &valid, 0, RpxDialogUnit(kRpxUnitTabs), 3);
  // Position and width are stored as SHORT, and their sum must stay within 32767 as well: 30000
  // with 2767 passes, with 2768 it is refused.
  if (!valid || w < 0 || p + w > 0x7FFF) return Refuse(d, IDS_RPX_BADNUMBER, kWidth);
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    if (i == skip) continue;
    // With that entry at 1000, a new one at 800 may have width 200, ending at 1000, but not width
    // 400, which would end inside it at 1200.
    if (entries[i].position < p + w && p + w < entries[i].position + entries[i].width)
      return Refuse(d, IDS_RPX_TABTOOWIDE, kPosition, i);
  }
  LRESULT align = SendMessage(d->engine, RPXM_READALIGNCOMBO, reinterpret_cast<WPARAM>(d->align), 0);
  if (align < 0 || align > 2) {
    RpxRefuseField(d->dialog, kAlign);
    return false;
  }
  *out = RpxTabEntry{static_cast<SHORT>(p), static_cast<SHORT>(w), static_cast<WORD>(align), 0,
                     static_cast<WORD>(IsDlgButtonChecked(d->dialog, kRepeat) ? 1 : 0)};
  return true;
}

// Puts an entry in position order; the re-sorted entries lose their fourth word.
int Insert(std::vector<RpxTabEntry>* entries, const RpxTabEntry& e) {
  for (RpxTabEntry& old : *entries) old.fourth = 0;
  // Finds the first entry behind the new one. With 100 and 300 in the block, 200 goes before 300
  // and the result is 1, which is also its line in the list.
  auto at = std::find_if(entries->begin(), entries->end(), [&](const RpxTabEntry& o) { return o.position > e.position; });
  int index = static_cast<int>(at - entries->begin());
  entries->insert(at, e);
  return index;
}

// The list must be refilled before a line is selected. -1 selects nothing, as after deleting the
// only entry.
void Relist(TabsDialogData* d, int select) {
  List(d);
  if (select >= 0 && select < Lines(d)) Select(d, select);
  UpdateButtons(d);
  ClearMarks(d);
}

bool Add(TabsDialogData* d) {
  RpxTabEntry e;
  if (!ReadEntry(d, -1, &e)) return false;
  std::vector<RpxTabEntry> entries = Entries(d);
  // Noted before SetWorking, after which a working block exists in every case.
  bool hadCopy = d->workingBlock != nullptr;
  int at = Insert(&entries, e);
  if (!SetWorking(d, entries, 0)) return false;
  if (!hadCopy) EnableWindow(d->repeat, TRUE);
  Relist(d, at);
  return true;
}

bool Apply(TabsDialogData* d) {
  int sel = Selected(d);
  if (!d->workingBlock || sel < 0 || sel >= d->workingBlock->count) return false;
  RpxTabEntry e;
  // The selected entry is passed as the one to skip; otherwise it would collide with its own
  // position.
  if (!ReadEntry(d, sel, &e)) return false;
  RpxTabEntry& old = d->workingBlock->entries[sel];
  // An unchanged position cannot disturb the order, so the entry is changed in place without a new
  // block, and it keeps its fourth word.
  if (old.position == e.position) {
    old.width = e.width;
    old.align = e.align;
    old.repeat = e.repeat;
    Relist(d, sel);
    return true;
  }
  std::vector<RpxTabEntry> entries = Entries(d);
  // Taken out first, so Insert finds the new place among the remaining entries.
  entries.erase(entries.begin() + sel);
  int at = Insert(&entries, e);
  if (!SetWorking(d, entries, 0)) return false;
  Relist(d, at);
  return true;
}

void Delete(TabsDialogData* d) {
  int sel = Selected(d);
  if (!d->workingBlock || sel < 0 || sel >= d->workingBlock->count) return;
  std::vector<RpxTabEntry> entries = Entries(d);
  entries.erase(entries.begin() + sel);
  if (!SetWorking(d, entries, d->workingBlock->flags)) return;
  Relist(d, entries.empty() ? -1 : std::max(0, sel - 1));
}

void Ok(TabsDialogData* d) {
  bool pending = SendMessage(d->position, EM_GETMODIFY, 0, 0) || SendMessage(d->width, EM_GETMODIFY, 0, 0) ||
                 d->alignChanged || d->repeatChanged;
  if (pending) {
    // The apply button is enabled only with a selected line, so it tells whether the typed values
    // change an entry or make a new one.
    bool applying = IsWindowEnabled(d->apply);
    int answer = RpxDialogMessageBox(d->dialog, applying ? IDS_RPX_SAVETABS : IDS_RPX_NEWTABS,
                                     MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // "No" drops the typed values and closes. "Yes" closes only if the entry was accepted; after a
    // refusal the dialog stays open for a correction.
    if (answer == IDYES && !(applying ? Apply(d) : Add(d))) return;
  }
  if (d->workingBlock) {
    bool repeats = false;
    for (int i = 0; i < d->workingBlock->count; ++i) repeats = repeats || d->workingBlock->entries[i].repeat;
    // The block's repeat bit is derived from the entries at the end, so it is set when at least
    // one repeats; the other bits stay.
    d->workingBlock->flags = static_cast<WORD>((d->workingBlock->flags & ~RPXTABF_REPEAT) | (repeats ? RPXTABF_REPEAT : 0));
  }
  EndDialog(d->dialog, 1);
}

void Start(HWND dialog, TabsDialogData* d) {
  d->dialog = dialog;
  d->repeat = GetDlgItem(dialog, kRepeat);
  d->list = GetDlgItem(dialog, kList);
  d->position = GetDlgItem(dialog, kPosition);
  d->width = GetDlgItem(dialog, kWidth);
  d->align = GetDlgItem(dialog, kAlign);
  d->newButton = GetDlgItem(dialog, kNew);
  d->apply = GetDlgItem(dialog, kApply);
  d->remove = GetDlgItem(dialog, kDelete);
  int stops[] = {32, 64, 100, 132};
  SendMessage(d->list, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(stops));
  // Without a given block givenBlock stays null, and Load starts with an empty list.
  if (d->given) d->givenBlock = static_cast<RpxTabBlock*>(GlobalLock(d->given));
  // The alignments must be in the combo box before Load selects one.
  SendMessage(d->engine, RPXM_FILLALIGNCOMBO, reinterpret_cast<WPARAM>(d->align), 0);
  ToolsPlaceDialog(dialog);
  Load(d);
}

}  // namespace

extern "C" BOOL CALLBACK RPXEDITTABSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the lookup below, which finds no record until this message has attached it.
  if (message == WM_INITDIALOG) {
    auto* started = AdoptDialogRecord<TabsDialogData>(dialog, kProperty, lParam);
    if (!started) return FALSE;
    Start(dialog, started);
    return FALSE;
  }
  TabsDialogData* d = Data(dialog);
  if (!d) return FALSE;
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kProperty, kHelpContext)) return *answer;
  switch (message) {
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          Ok(d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kReset:
          Load(d);
          return TRUE;
        case kNew:
          Add(d);
          return TRUE;
        case kApply:
          Apply(d);
          return TRUE;
        case kDelete:
          Delete(d);
          return TRUE;
        case kList:
          if (HIWORD(lParam) == LBN_SELCHANGE) {
            // Showing another entry overwrites typed values that were not applied and clears their
            // marks, so Ok does not ask about them.
            ShowEntry(d, Selected(d));
            UpdateButtons(d);
          }
          return TRUE;
        case kAlign:
          if (HIWORD(lParam) == CBN_SELCHANGE) d->alignChanged = 1;
          return TRUE;
        case kRepeat:
          if (HIWORD(lParam) == BN_CLICKED) d->repeatChanged = 1;
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// The caller must go on with the returned handle, since after OK its own is freed. The result can
// be null when no block was given and no entry was added.
LRESULT RpxTabsDialog(ReportInstance* inst, HWND owner, HGLOBAL given) {
  RpxDialogUnit(kRpxUnitTabs) = inst->metric ? 1 : 0;
  return RpxRunDialog<TabsDialogData>(
      "RPXDLGTB", owner, RPXEDITTABSDLGPROC, reinterpret_cast<LRESULT>(given),
      [&](TabsDialogData* d) {
        d->inst = inst;
        d->owner = owner;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->helpPath = inst->helpPath;
        d->given = given;
      },
      [&](TabsDialogData* d, int result) -> LRESULT {
        // Undoes the lock from Start, and only if it succeeded.
        if (d->given && d->givenBlock) GlobalUnlock(d->given);
        if (result == 1) {
          HGLOBAL working = d->working;
          // The block is handed over unlocked, and FreeWorking is not called on this path because
          // the caller owns it now.
          if (working) GlobalUnlock(working);
          if (given) GlobalFree(given);
          return reinterpret_cast<LRESULT>(working);
        }
        FreeWorking(d);
        return reinterpret_cast<LRESULT>(given);
      });
}
