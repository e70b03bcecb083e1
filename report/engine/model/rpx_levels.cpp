// Group levels: the fixed levels 0 (detail), 9 (report) and 10 (page) and up to
// eight break groups in slots 1..n of the band table.
//
// Invariant between calls: break groups occupy slots 1..breakGroups without gaps,
// and each one's level number, and that of its header and footer blocks, equals its
// slot. Insertion, removal and moves keep it by renumbering every moved slot.
#include <cstring>

#include <initializer_list>

#include "report/engine/model/rpx_model.h"

namespace {

// Carries out the level messages and offers the engine's other code calls to delete a level,
// change its break mode or show it. RpxLevelMessage routes a message to its helper; changes to the
// group order go through InsertGroupSlot and RemoveGroupSlot, which shift the band table and call
// Renumber on what moved. Blocks are made and deleted by messages sent back through the engine
// window. Break modes exclude each other in both directions: setting a group's mode clears the
// line breaks inside it, and RpxClearOuterBreakModes clears the modes of the groups around a line.
void Renumber(ReportInstance* inst, int slot) {
  RpxBandSlot& band = inst->bands[slot];
  if (auto* lv = RpxRecord<GroupLevel>(inst, band.level, RPXK_LEVEL)) lv->number = static_cast<WORD>(slot);
  for (WORD id : {band.header, band.detail, band.footer})
    if (auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK)) b->levelNumber = static_cast<WORD>(slot);
}

// Opens slot `position` (1..n+1) by moving slots position..n one down.
void InsertGroupSlot(ReportInstance* inst, int position, const RpxBandSlot& band) {
  // Runs from the last group down so that a slot is copied before it is overwritten: with 3 groups
  // and position 2, slot 3 goes to 4, then 2 to 3, and slot 2 is free for the new band. The caller
  // must have made sure that there is room for one more group.
  for (int k = inst->breakGroups; k >= position; --k) {
    inst->bands[k + 1] = inst->bands[k];
    Renumber(inst, k + 1);
  }
  inst->bands[position] = band;
  ++inst->breakGroups;
  Renumber(inst, position);
}

// Closes the slot of a break group; the slots after it move up.
void RemoveGroupSlot(ReportInstance* inst, int slot) {
  for (int k = slot; k < inst->breakGroups; ++k) {
    inst->bands[k] = inst->bands[k + 1];
    Renumber(inst, k);
  }
  // This slot still holds the removed band or a copy of the one that moved up. It must be blanked
  // because RpxLevelOfGroup and RpxGetGroupInputs read up to slot 8 without looking at
  // breakGroups.
  inst->bands[inst->breakGroups] = RpxBandSlot{};
  --inst->breakGroups;
}

bool IsInputOrZero(ReportInstance* inst, WORD id) { return id == 0 || RpxFindListItem(inst, id, RPXK_INPUT); }

WORD CreateLevel(ReportInstance* inst, RpxLevelCreate* create) {
  // The upper bound also protects the index into the band table below.
  if (!inst->reportId || !create || create->number > RPXLEVEL_PAGE) return 0;
  bool group = create->number >= RPXLEVEL_FIRSTGROUP && create->number <= RPXLEVEL_LASTGROUP;
  if (!group && inst->bands[create->number].level) return 0;
  if (group && inst->breakGroups >= RPXLEVEL_LASTGROUP) return 0;
  WORD id = RpxAllocObject(inst, sizeof(GroupLevel), RPXK_LEVEL);
  if (!id) return 0;
  auto* lv = RpxRecord<GroupLevel>(inst, id, RPXK_LEVEL);
  lv->keyInput = create->keyInput;
  lv->breakMode = create->breakMode;
  lv->flags = RPXLEVELF_SHOWN;
  WORD number = create->number;
  if (group) {
    // A number past the end becomes the first free slot, since gaps are not allowed: 5 with two
    // groups present becomes 3. The slot really used is written back to create->number for the
    // caller.
    if (number > inst->breakGroups + 1) number = static_cast<WORD>(inst->breakGroups + 1);
    RpxInvalidateUsedMarks(inst);
    RpxBandSlot band{};
    band.level = id;
    // Renumber, called in here, gives the new level its number; a fixed level never passes through
    // it and sets its own below.
    InsertGroupSlot(inst, number, band);
    create->number = number;
  } else {
    lv->number = number;
    inst->bands[number].level = id;
  }
  RpxNotifyClients(inst, id, RPXN_CREATED, RPXK_LEVEL, number, 0);
  return id;
}

WORD CreateLevelBlocks(ReportInstance* inst, RpxLevelCreate* create) {
  WORD id = CreateLevel(inst, create);
  if (!id) return 0;
  WORD number = RpxRecord<GroupLevel>(inst, id, RPXK_LEVEL)->number;
  if (number == RPXLEVEL_DETAIL) {
    // SendMessage returns only after the message has been handled, so the address of a local
    // structure stays valid for the whole call.
    RpxBlockCreate b{id, RPXBLOCK_DETAIL, 0};
    RpxSendSelf(inst, RPXM_CREATEBLOCK, 0, reinterpret_cast<LPARAM>(&b));
  } else {
    RpxBlockCreate h{id, RPXBLOCK_HEADER, 0};
    RpxSendSelf(inst, RPXM_CREATEBLOCK, 0, reinterpret_cast<LPARAM>(&h));
    RpxBlockCreate f{id, RPXBLOCK_FOOTER, 0};
    RpxSendSelf(inst, RPXM_CREATEBLOCK, 0, reinterpret_cast<LPARAM>(&f));
  }
  return id;
}

// Walks the input chain and the slot number together, so the first sorted input becomes group 1,
// the outermost. Groups that already exist are pushed inward: with one present and two sorted
// inputs it ends in slot 3. On a failure the groups made so far remain.
LRESULT CreateSortGroups(ReportInstance* inst) {
  WORD input = inst->firstInput;
  for (WORD i = 1; i <= inst->sortedInputs && input; ++i) {
    auto* rec = RpxRecord<RpxInputPrefix>(inst, input, RPXK_INPUT);
    if (!rec) break;
    RpxLevelCreate c{i, input, 0};
    if (!RpxSendSelf(inst, RPXM_CREATELEVELBLOCKS, 0, reinterpret_cast<LPARAM>(&c))) return 0;
    input = rec->next;
  }
  return 1;
}

LRESULT MoveLevel(ReportInstance* inst, WORD id, LPARAM target) {
  auto* lv = RpxRecord<GroupLevel>(inst, id, RPXK_LEVEL);
  if (!lv || target < RPXLEVEL_FIRSTGROUP || target > RPXLEVEL_LASTGROUP) return 0;
  int from = lv->number;
  if (from < RPXLEVEL_FIRSTGROUP || from > RPXLEVEL_LASTGROUP) return 0;
  if (from == target) return 1;
  // A copy is needed because RemoveGroupSlot overwrites this slot with its neighbour.
  RpxBandSlot saved = inst->bands[from];
  RemoveGroupSlot(inst, from);
  // Groups stay in consecutive slots: a target past the end means the last slot.
  int to = static_cast<int>(target);
  // breakGroups is already one lower here, so the limit is the old last slot: moving group 1 of 3
  // to 8 leaves two groups, and the target becomes 3.
  if (to > inst->breakGroups + 1) to = inst->breakGroups + 1;
  InsertGroupSlot(inst, to, saved);
  RpxInvalidateUsedMarks(inst);
  RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_LEVEL, static_cast<DWORD>(to), 0);
  return to;
}

LRESULT SetLevelInput(ReportInstance* inst, WORD id, LPARAM lParam) {
  auto* lv = RpxRecord<GroupLevel>(inst, id, RPXK_LEVEL);
  WORD input = LOWORD(lParam);
  // Zero is accepted and leaves the level without a key input.
  if (!lv || !IsInputOrZero(inst, input)) return 0;
  lv->keyInput = input;
  RpxInvalidateUsedMarks(inst);
  RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_LEVEL, lv->number, 0);
  return 1;
}

WORD InputLevel(ReportInstance* inst, WORD input) {
  // Levels without a key store 0, so a search for 0 would wrongly match one of them.
  if (!input) return 0;
  // Searches from the outermost group, so if several groups share an input the lowest slot wins.
  // The answer is the level's id, not its number.
  for (int k = RPXLEVEL_FIRSTGROUP; k <= inst->breakGroups; ++k)
    if (auto* lv = RpxRecord<GroupLevel>(inst, inst->bands[k].level, RPXK_LEVEL))
      if (lv->keyInput == input) return lv->id;
  return 0;
}

BOOL ClearLineBreak(ReportInstance*, void* line, LPARAM) {
  static_cast<BlockLine*>(line)->breakMode = 0;
  return TRUE;
}

// Totals that reset at the break of a deleted group reset never again.
void DetachTotalsFromGroup(ReportInstance* inst, WORD levelId) {
  for (WORD at = inst->firstTotal; at;) {
    auto* t = RpxRecord<RpxTotalPrefix>(inst, at, RPXK_TOTAL);
    if (!t) break;
    if (t->resetLevelId == levelId) {
      t->resetLevelId = 0;
      t->resetLevel = 0;
    }
    at = LOWORD(t->next);
  }
}

void ClearBlockLines(ReportInstance* inst, WORD blockId) {
  if (auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK)) RpxForEachLine(inst, b, ClearLineBreak, 0);
}

}  // namespace

LRESULT RpxSetLevelBreakMode(ReportInstance* inst, GroupLevel* lv, WORD mode) {
  if (lv->number < RPXLEVEL_FIRSTGROUP || lv->number > RPXLEVEL_LASTGROUP) return 0;
  if (lv->breakMode == mode) return 0;
  RpxReleaseClipboardPages(inst, TRUE);
  lv->breakMode = mode;
  // Only a non-zero mode clears line breaks, in this group and in the groups and detail nested in
  // it. Setting it on group 2 leaves the lines of group 1 alone.
  if (mode) {
    for (int k = lv->number; k <= RPXLEVEL_LASTGROUP; ++k) {
      ClearBlockLines(inst, inst->bands[k].header);
      ClearBlockLines(inst, inst->bands[k].footer);
    }
    ClearBlockLines(inst, inst->bands[RPXLEVEL_DETAIL].detail);
  }
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, lv->id, RPXN_CHANGED, RPXK_LEVEL, 0, 0);
  return 0;
}

LRESULT RpxSetLevelShown(ReportInstance* inst, GroupLevel* lv, BOOL shown) {
  WORD old = (lv->flags & RPXLEVELF_SHOWN) ? 1 : 0;
  WORD now = shown ? 1 : 0;
  if (old != now) {
    RpxReleaseClipboardPages(inst, TRUE);
    lv->flags = static_cast<BYTE>(now ? (lv->flags | RPXLEVELF_SHOWN) : (lv->flags & ~RPXLEVELF_SHOWN));
  }
  return old;
}

// Answers 0 on success and the id itself if there is no such level.
LRESULT RpxDeleteLevel(ReportInstance* inst, WORD levelId) {
  auto* lv = RpxRecord<GroupLevel>(inst, levelId, RPXK_LEVEL);
  if (!lv) return levelId;
  WORD number = lv->number;
  // The old value is restored rather than set to 0, so a deletion nested in another silent
  // operation does not switch notifications back on too early.
  WORD wasSuppressed = inst->suppressNotify;
  inst->suppressNotify = 1;
  RpxBandSlot& band = inst->bands[number];
  if (number == RPXLEVEL_DETAIL) {
    if (band.detail) RpxSendSelf(inst, RPXM_DELETEOBJECT, band.detail, 0);
  } else {
    // The blocks must go before RemoveGroupSlot, after which this slot describes the next group or
    // nothing.
    if (band.header) RpxSendSelf(inst, RPXM_DELETEOBJECT, band.header, 0);
    if (band.footer) RpxSendSelf(inst, RPXM_DELETEOBJECT, band.footer, 0);
  }
  if (number >= RPXLEVEL_FIRSTGROUP && number <= RPXLEVEL_LASTGROUP) {
    DetachTotalsFromGroup(inst, levelId);
    RemoveGroupSlot(inst, number);
  } else {
    band.level = 0;
  }
  RpxFreeObject(inst, levelId);
  inst->suppressNotify = wasSuppressed;
  RpxInvalidateUsedMarks(inst);
  RpxNotifyClients(inst, levelId, RPXN_DELETED, RPXK_LEVEL, number, 0);
  return 0;
}

WORD RpxLevelOfGroup(ReportInstance* inst, WORD group) {
  for (int k = RPXLEVEL_FIRSTGROUP; k <= RPXLEVEL_LASTGROUP; ++k) {
    WORD id = inst->bands[k].level;
    // Groups have no gaps, so the first empty slot ends the search.
    if (!id) break;
    if (k == group) return id;
  }
  return 0;
}

// The caller's array needs room for eight WORDs; empty slots are written as 0.
void RpxGetGroupInputs(ReportInstance* inst, WORD* eight) {
  for (int k = RPXLEVEL_FIRSTGROUP; k <= RPXLEVEL_LASTGROUP; ++k) {
    auto* lv = RpxRecord<GroupLevel>(inst, inst->bands[k].level, RPXK_LEVEL);
    eight[k - 1] = lv ? lv->keyIndex : 0;
  }
}

void RpxClearOuterBreakModes(ReportInstance* inst, WORD levelId) {
  auto* lv = RpxRecord<GroupLevel>(inst, levelId, RPXK_LEVEL);
  if (!lv || lv->number == RPXLEVEL_REPORT || lv->number == RPXLEVEL_PAGE) return;
  // A line in the detail lies inside all groups, so slots 1 to 8 are cleared; for a line in group
  // 2 only 1 and 2 are.
  int innermost = lv->number == RPXLEVEL_DETAIL ? RPXLEVEL_LASTGROUP : lv->number;
  lv->breakMode = 0;
  for (int k = RPXLEVEL_FIRSTGROUP; k <= innermost; ++k)
    if (auto* outer = RpxRecord<GroupLevel>(inst, inst->bands[k].level, RPXK_LEVEL)) outer->breakMode = 0;
}

// *handled says whether the message belongs to this handler, not whether it succeeded: a refused
// request answers 0 with *handled still true.
LRESULT RpxLevelMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_CREATELEVEL:
      return CreateLevel(inst, reinterpret_cast<RpxLevelCreate*>(lParam));
    case RPXM_CREATELEVELBLOCKS:
      return CreateLevelBlocks(inst, reinterpret_cast<RpxLevelCreate*>(lParam));
    case RPXM_GETLEVELINFO: {
      auto* lv = RpxRecord<GroupLevel>(inst, static_cast<WORD>(wParam), RPXK_LEVEL);
      auto* out = reinterpret_cast<RpxLevelInfo*>(lParam);
      if (!lv || !out) return 0;
      *out = RpxLevelInfo{RPXK_LEVEL, lv->number, lv->keyInput, lv->breakMode};
      return 1;
    }
    case RPXM_SETLEVELINPUT:
      return SetLevelInput(inst, static_cast<WORD>(wParam), lParam);
    case RPXM_CREATESORTGROUPS:
      return CreateSortGroups(inst);
    case RPXM_MOVELEVEL:
      return MoveLevel(inst, static_cast<WORD>(wParam), lParam);
    case RPXM_GETINPUTLEVEL:
      return InputLevel(inst, static_cast<WORD>(wParam));
  }
  *handled = false;
  return 0;
}
