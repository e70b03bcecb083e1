// The selection of a design window (see rdx_canvas.h for its invariants).
#include "report/designer/canvas/rdx_canvas.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "report/designer/base/rdx_base.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

// Messages of the design view's child windows that show the selection.
constexpr UINT kCaptionMark = 1029;  // caption: wParam 1 marked, 0 not
constexpr UINT kPictureMark = 1025;  // box and picture windows: wParam 1 marked
constexpr UINT kItemSetSelected = 1026;  // item window: bits 0 and 1 of wParam

LRESULT Engine(DesignerInstance* inst, UINT message, WPARAM w = 0, LPARAM l = 0) {
  return inst->engineWindow ? SendMessage(inst->engineWindow, message, w, l) : 0;
}
template <class T>
LRESULT Engine(DesignerInstance* inst, UINT message, WPARAM w, T* record) {
  return Engine(inst, message, w, reinterpret_cast<LPARAM>(record));
}

// Answers 0 when the engine gives no information. CounterOf has no counter for 0, so such an id
// can enter the array without being counted.
WORD KindOf(DesignerInstance* inst, WORD id) {
  RpxKindInfo info{};
  return Engine(inst, RPXM_GETKIND, id, &info) ? info.kind : 0;
}

// Bit 0 of the flags decides. A field the engine can no longer read answers false, so RemoveId
// would not lower the text counter for it and RdxSelectionRemove has to count again.
bool IsBackgroundText(DesignerInstance* inst, WORD field) {
  RpxFieldInfo info{};
  return Engine(inst, RPXM_GETFIELDINFO, field, &info) && (info.flags & 1);
}

// Background texts have no case here: they count as fields, and Count and RemoveId keep
// RDXSEL_TEXTS beside that as a second counter. Null means the kind is not counted.
WORD* CounterOf(DesignerInstance* inst, WORD kind) {
  switch (kind) {
    case RPXK_BLOCK: return &inst->selected[RDXSEL_BLOCKS];
    case RPXK_GRAPHIC: return &inst->selected[RDXSEL_BOXES];
    case RPXK_PICTURE: return &inst->selected[RDXSEL_PICTURES];
    case RPXK_FIELD: return &inst->selected[RDXSEL_FIELDS];
    case RPXK_LINE: return &inst->selected[RDXSEL_LINES];
  }
  return nullptr;
}

// The ids of the array in slot order, without the free slots.
std::vector<WORD> SelectedIds(HGLOBAL array) {
  // The ids are copied out and the block is unlocked before the caller gets them, so a loop over
  // the result may add, remove or free the selection while it runs.
  std::vector<WORD> ids;
  if (!array) return ids;
  auto* slots = static_cast<const WORD*>(GlobalLock(array));
  if (!slots) return ids;
  DWORD count = GlobalSize(array) / 2;
  for (DWORD i = 0; i < count; ++i)
    if (slots[i]) ids.push_back(slots[i]);
  GlobalUnlock(array);
  return ids;
}

#ifndef NDEBUG
void CheckInvariants(DesignerInstance* inst) {
  if (!inst->selection) {
    assert(!inst->selected[RDXSEL_BLOCKS] && !inst->selected[RDXSEL_BOXES] && !inst->selected[RDXSEL_PICTURES] && !inst->selected[RDXSEL_FIELDS] &&
           !inst->selected[RDXSEL_TEXTS] && !inst->selected[RDXSEL_LINES]);
    return;
  }
  auto* slots = static_cast<const WORD*>(GlobalLock(inst->selection));
  if (!slots) return;
  DWORD count = GlobalSize(inst->selection) / 2;
  assert(count >= 2 && slots[count - 1] == 0);
  GlobalUnlock(inst->selection);
}
#else
void CheckInvariants(DesignerInstance*) {}
#endif

void ZeroCounters(DesignerInstance* inst) {
  for (WORD& counter : inst->selected) counter = 0;
}

void Count(DesignerInstance* inst, WORD id, WORD kind, int delta) {
  if (WORD* counter = CounterOf(inst, kind)) *counter = static_cast<WORD>(*counter + delta);
  if (kind == RPXK_FIELD && IsBackgroundText(inst, id)) inst->selected[RDXSEL_TEXTS] = static_cast<WORD>(inst->selected[RDXSEL_TEXTS] + delta);
}

// Puts the id into the first free slot but the last; doubles the block once when full.
bool AddId(DesignerInstance* inst, WORD id, bool grow, WORD kind, bool countIt) {
  if (!inst->selection) {
    // Four zeroed bytes are two slots: one for an id, and the last one, which stays free. The zero
    // fill matters because a slot value of 0 means free.
    inst->selection = RdxGlobalAlloc(inst, GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
    if (!inst->selection) return false;
  }
  // At most two passes. With two slots the second id finds only the last one free, so the block
  // grows to 4 slots and the next pass puts the id into slot 1. Duplicates are not looked for:
  // callers ask RdxIsSelected first, or, like RdxSelectAll, start from an empty array.
  for (bool growing = grow;; growing = false) {
    auto* slots = static_cast<WORD*>(GlobalLock(inst->selection));
    if (!slots) return false;
    DWORD size = GlobalSize(inst->selection), count = size / 2;
    for (DWORD i = 0; i + 1 < count; ++i) {
      if (slots[i]) continue;
      slots[i] = id;
      GlobalUnlock(inst->selection);
      if (countIt) Count(inst, id, kind, +1);
      CheckInvariants(inst);
      return true;
    }
    GlobalUnlock(inst->selection);
    if (!growing) return false;
    // A new block from the designer's allocator (which tells the host when memory
    // runs out), the ids copied over.
    HGLOBAL bigger = RdxGlobalAlloc(inst, GMEM_MOVEABLE | GMEM_ZEROINIT, size * 2);
    if (!bigger) return false;
    auto* from = static_cast<const WORD*>(GlobalLock(inst->selection));
    auto* to = static_cast<WORD*>(GlobalLock(bigger));
    if (!from || !to) {
      if (from) GlobalUnlock(inst->selection);
      if (to) GlobalUnlock(bigger);
      GlobalFree(bigger);
      return false;
    }
    // Only the old size is copied. The upper half stays zero from GMEM_ZEROINIT, which gives the
    // new free slots and keeps the last one at 0.
    std::memcpy(to, from, size);
    GlobalUnlock(bigger);
    GlobalUnlock(inst->selection);
    GlobalFree(inst->selection);
    inst->selection = bigger;
  }
}

void RecountTexts(DesignerInstance* inst) {
  WORD texts = 0;
  for (WORD id : SelectedIds(inst->selection))
    if (KindOf(inst, id) == RPXK_FIELD && IsBackgroundText(inst, id)) ++texts;
  inst->selected[RDXSEL_TEXTS] = texts;
}

// Frees the slot without closing the gap. With 5, 7, 9 selected, removing 5 and adding 11 gives
// 11, 7, 9, so array order is not always the order of picking. The id must not be 0, since a free
// slot would match it.
bool RemoveId(DesignerInstance* inst, WORD id, WORD kind) {
  if (!inst->selection) return false;
  auto* slots = static_cast<WORD*>(GlobalLock(inst->selection));
  if (!slots) return false;
  DWORD count = GlobalSize(inst->selection) / 2;
  bool found = false;
  for (DWORD i = 0; i < count && !found; ++i)
    if (slots[i] == id) slots[i] = 0, found = true;
  GlobalUnlock(inst->selection);
  if (found) {
    // The counters go down only when the id was in the array. Otherwise a second notice for the
    // same object could take a WORD counter from 0 to 65535.
    if (WORD* counter = CounterOf(inst, kind)) --*counter;
    if (kind == RPXK_FIELD && IsBackgroundText(inst, id)) --inst->selected[RDXSEL_TEXTS];
  }
  return found;
}

void RefreshRibbon(DesignerInstance* inst) { SendMessage(inst->designWindow, RDXM_REFRESHRIBBON, 0, 0); }

// The linked fields of a field (RPXM_GETLINKEDFIELDS), without the field itself.
std::vector<WORD> LinkedFields(DesignerInstance* inst, WORD field, bool withItself) {
  std::vector<WORD> ids;
  // The low word of the answer is a global memory handle to a run of ids ended by 0. This function
  // frees the block once the ids are copied.
  DWORD answer = static_cast<DWORD>(Engine(inst, RPXM_GETLINKEDFIELDS, field));
  auto block = WordToHandle<HGLOBAL>(LOWORD(answer));
  if (!block) {
    if (withItself) ids.push_back(field);
    return ids;
  }
  if (auto* run = static_cast<const WORD*>(GlobalLock(block))) {
    for (const WORD* at = run; *at; ++at)
      if (withItself || *at != field) ids.push_back(*at);
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return ids;
}

HWND ItemWindow(DesignerInstance* inst, WORD field) {
  WORD kind = 0;
  HWND hwnd = RdxFindObjectWindow(inst, field, &kind);
  return kind == RPXK_FIELD ? hwnd : nullptr;
}

// An item window's selection bits (1 selected, 2 shown with its linked fields).
BYTE ItemMarks(HWND item) { return item ? static_cast<BYTE>(HIWORD(SendMessage(item, kItemSetSelected + 1, 0, 0))) : 0; }
// UpdateWindow paints at once, so the marks are on the screen when the call returns. A null window
// is allowed, because a selected field may have no item window until its band paints again.
void SetItemMarks(HWND item, BYTE bits) {
  if (!item) return;
  SendMessage(item, kItemSetSelected, bits, 0);
  InvalidateRect(item, nullptr, TRUE);
  UpdateWindow(item);
}

// Take linked fields A and B. Selecting A gives A 3 and B 2; selecting B then gives B 3.
// Deselecting A leaves it at 2, because B still has bit 0; deselecting B finds no selected partner
// and puts both at 0.
void MarkField(DesignerInstance* inst, WORD field, bool on) {
  std::vector<WORD> linked = LinkedFields(inst, field, false);
  HWND item = ItemWindow(inst, field);
  if (linked.empty()) {
    SetItemMarks(item, on ? 3 : 0);
    return;
  }
  BYTE own = ItemMarks(item);
  if (on) {
    SetItemMarks(item, static_cast<BYTE>(own | 3));
    if (!(own & 2))
      for (WORD other : linked)
        if (HWND w = ItemWindow(inst, other)) SetItemMarks(w, static_cast<BYTE>(ItemMarks(w) | 2));
    return;
  }
  SetItemMarks(item, static_cast<BYTE>(own & ~1));
  bool stillSelected = false;
  for (WORD other : linked) stillSelected |= (ItemMarks(ItemWindow(inst, other)) & 1) != 0;
  if (stillSelected) return;
  SetItemMarks(item, 0);
  for (WORD other : linked)
    if (HWND w = ItemWindow(inst, other)) SetItemMarks(w, static_cast<BYTE>(ItemMarks(w) & ~2));
}

HWND BandOfBlock(DesignerInstance* inst, WORD block) {
  for (auto& row : inst->blocks)
    for (auto& slot : row)
      if (slot.blockId == block && slot.band) return slot.band;
  return nullptr;
}

// Adds an object as a Shift-click would, and marks it.
void AddMarked(DesignerInstance* inst, WORD id, WORD kind) {
  // An id must not go in twice: RemoveId frees one slot, so the object would stay selected after
  // its removal.
  if (RdxIsSelected(inst->selection, id)) return;
  if (AddId(inst, id, true, kind, true)) RdxMarkObject(inst, id, kind, TRUE);
}

void AddLineFields(DesignerInstance* inst, WORD line) {
  RpxLineInfo info{};
  if (!Engine(inst, RPXM_GETLINEINFO, line, &info)) return;
  // Follows the engine's chain through next. A field that cannot be read ends the walk, and the
  // fields added so far stay selected.
  for (WORD field = info.firstField; field;) {
    AddMarked(inst, field, RPXK_FIELD);
    RpxFieldInfo f{};
    field = Engine(inst, RPXM_GETFIELDINFO, field, &f) ? f.next : 0;
  }
}

// ---- Selection entries for the tests and for Insert Line ----
struct Entry {
  WORD id;
  WORD kind;
  WORD line;
  WORD lineTop;
  WORD block;
  int order;
  bool xFollows;
};

}  // namespace

// Numbers the blocks from the top of the layout down. With 2 break groups: report header 0, page
// header 1, group headers 2 and 3, detail 4, footers of level 2 and level 1 at 5 and 6, page
// footer 7, report footer 8. Footers run backwards because the inner group closes first. An
// unreadable block gives -1.
int RdxBlockOrderIndex(DesignerInstance* inst, WORD block) {
  RpxBlockInfo b{};
  if (!Engine(inst, RPXM_GETBLOCKINFO, block, &b)) return -1;
  RpxReportInfo r{};
  Engine(inst, RPXM_GETREPORTINFO, inst->reportId, &r);
  int n = r.breakGroups, s = b.levelNumber;
  bool header = b.blockKind == RPXBLOCK_HEADER, footer = b.blockKind == RPXBLOCK_FOOTER;
  if (s == RPXLEVEL_REPORT) return header ? 0 : 2 * n + 4;
  if (s == RPXLEVEL_PAGE) return header ? 1 : 2 * n + 3;
  if (s == RPXLEVEL_DETAIL) return n + 2;
  if (header) return s + 1;
  if (footer) return 2 * n + 3 - s;
  return n + 2;
}

namespace {
int BlockOrder(DesignerInstance* inst, WORD block) { return RdxBlockOrderIndex(inst, block); }

// Gathers from the engine what the tests below and RdxInsertLineAtSelection compare. A field takes
// its block and top from its line. An id the engine cannot read still gets an entry, with block 0
// and order -1, so the number of entries matches the array.
std::vector<Entry> Entries(DesignerInstance* inst) {
  std::vector<Entry> entries;
  for (WORD id : SelectedIds(inst->selection)) {
    Entry e{id, KindOf(inst, id), 0, 0, 0, -1, false};
    if (e.kind == RPXK_LINE) e.line = id;
    if (e.kind == RPXK_FIELD) {
      RpxFieldInfo f{};
      Engine(inst, RPXM_GETFIELDINFO, id, &f);
      e.line = f.line;
      e.xFollows = f.x == -1;
    }
    if (e.line) {
      RpxLineInfo l{};
      Engine(inst, RPXM_GETLINEINFO, e.line, &l);
      e.lineTop = l.top;
      e.block = l.block;
    } else if (e.kind == RPXK_BLOCK) {
      e.block = id;
    } else if (e.kind == RPXK_GRAPHIC) {
      RpxGraphicInfo g{};
      if (Engine(inst, RPXM_GETGRAPHIC, id, &g)) e.block = g.block;
    } else if (e.kind == RPXK_PICTURE) {
      RpxPictureInfo p{};
      if (Engine(inst, RPXM_GETPICTURE, id, &p)) e.block = p.graphic.block;
    }
    if (e.block) e.order = BlockOrder(inst, e.block);
    entries.push_back(e);
  }
  return entries;
}

// Snapshot of the selected fields, block by block from the bottom of the layout up
// (descending block order), in array order within a block.
std::vector<WORD> FieldsByBlock(DesignerInstance* inst) {
  std::vector<std::pair<int, WORD>> fields;
  for (WORD id : SelectedIds(inst->selection)) {
    if (KindOf(inst, id) != RPXK_FIELD) continue;
    WORD block = LOWORD(static_cast<DWORD>(Engine(inst, RPXM_GETFIELDLINE, id)));
    fields.push_back({BlockOrder(inst, block), id});
  }
  std::stable_sort(fields.begin(), fields.end(), [](auto& a, auto& b) { return a.first > b.first; });
  std::vector<WORD> ids;
  for (auto& f : fields) ids.push_back(f.second);
  return ids;
}

std::vector<WORD> ItemsSnapshot(DesignerInstance* inst) {
  std::vector<WORD> items;
  for (WORD id : SelectedIds(inst->selection)) {
    WORD kind = KindOf(inst, id);
    if (kind == RPXK_FIELD || kind == RPXK_GRAPHIC || kind == RPXK_PICTURE) items.push_back(id);
  }
  return items;
}

// The canvas area below the lowest band or caption window, where a shorter layout
// leaves old paint.
void InvalidateBelowBands(DesignerInstance* inst) {
  if (!inst->canvas) return;
  RECT client{};
  GetClientRect(inst->canvas, &client);
  LONG bottom = 0;
  for (auto& row : inst->blocks)
    for (auto& slot : row)
      for (HWND w : {slot.band, slot.caption}) {
        if (!w) continue;
        RECT r{};
        GetWindowRect(w, &r);
        POINT corner{r.right, r.bottom};
        ScreenToClient(inst->canvas, &corner);
        bottom = std::max<LONG>(bottom, corner.y);
      }
  client.top = bottom;
  if (client.top < client.bottom) InvalidateRect(inst->canvas, &client, TRUE);
}

// Works through a copy of the ids, so a callback may change the selection without upsetting the
// walk; an id it removes is still visited. A false answer ends the walk, but the busy state is
// still taken back and the result is still TRUE.
BOOL RunCallbacks(DesignerInstance* inst, const std::vector<WORD>& ids, RdxSelectionCallback callback, LPARAM v1,
                  LPARAM v2, LPARAM v3, BOOL batch) {
  if (batch) RdxSetBusy(inst, true);
  for (WORD id : ids)
    if (!callback(inst->designWindow, inst, id, v1, v2, v3)) break;
  if (batch) RdxSetBusy(inst, false);
  return TRUE;
}

}  // namespace

// ---- Looking at the selection ----

BOOL RdxIsSelected(HGLOBAL array, WORD id) {
  if (!array || !id) return FALSE;
  std::vector<WORD> ids = SelectedIds(array);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

BOOL RdxIsObjectSelected(DesignerInstance* inst, WORD id) { return RdxIsSelected(inst->selection, id); }

HWND RdxFindObjectWindow(DesignerInstance* inst, WORD id, WORD* kind) {
  // Blocks get a pass of their own, because they are found by slot and not by control id. An id
  // found nowhere comes back as RPXK_LINE with a null window, so that kind alone does not prove
  // that the id is a line.
  for (auto& row : inst->blocks)
    for (auto& slot : row)
      if (slot.blockId && slot.blockId == id) {
        if (kind) *kind = RPXK_BLOCK;
        return slot.caption;
      }
  for (auto& row : inst->blocks)
    for (auto& slot : row) {
      if (!slot.band) continue;
      if (HWND child = GetDlgItem(slot.band, id)) {
        // An item window shows a field; the other children show boxes and pictures.
        if (kind) *kind = RdxIsItemWindow(child) ? RPXK_FIELD : KindOf(inst, id) == RPXK_PICTURE ? RPXK_PICTURE : RPXK_GRAPHIC;
        return child;
      }
    }
  if (kind) *kind = RPXK_LINE;
  return nullptr;
}

WORD RdxFirstSelectedOfKind(DesignerInstance* inst, WORD kind) {
  for (WORD id : SelectedIds(inst->selection))
    if (KindOf(inst, id) == kind) return id;
  return 0;
}

// The kinds are used as single bits of one mask. The count clears the lowest set bit per round:
// 1101 becomes 1100, 1000 and 0, so three kinds. Background texts add no kind, since they count as
// fields.
int RdxSelectionKindMask(DesignerInstance* inst, WORD* mask) {
  WORD m = 0;
  if (inst->selected[RDXSEL_BLOCKS]) m |= RPXK_BLOCK;
  if (inst->selected[RDXSEL_BOXES]) m |= RPXK_GRAPHIC;
  if (inst->selected[RDXSEL_LINES]) m |= RPXK_LINE;
  if (inst->selected[RDXSEL_FIELDS]) m |= RPXK_FIELD;
  if (inst->selected[RDXSEL_PICTURES]) m |= RPXK_PICTURE;
  if (mask) *mask = m;
  int kinds = 0;
  for (WORD bits = m; bits; bits &= bits - 1) ++kinds;
  return kinds;
}

BOOL RdxExactlyOneSelected(DesignerInstance* inst, WORD kind, BOOL* moreThanOne) {
  if (moreThanOne) *moreThanOne = FALSE;
  if (!inst->selection || !inst->reportId || inst->previewMode) return FALSE;
  // Fields answer TRUE for any number above 0 and leave moreThanOne FALSE; the other counted kinds
  // need exactly 1.
  if (kind == RPXK_FIELD) return inst->selected[RDXSEL_FIELDS] ? TRUE : FALSE;
  WORD* counter = CounterOf(inst, kind);
  if (!counter || !*counter) return FALSE;
  if (*counter == 1) return TRUE;
  if (moreThanOne) *moreThanOne = TRUE;
  return FALSE;
}

BOOL RdxSelectionHasNonTextFields(DesignerInstance* inst) { return inst->selected[RDXSEL_TEXTS] < inst->selected[RDXSEL_FIELDS]; }
BOOL RdxSelectionHasTexts(DesignerInstance* inst) { return inst->selected[RDXSEL_TEXTS] != 0; }

// Needs at least two entries, all of them fields and no two on one line, since fields of one line
// would land on top of each other when aligned.
BOOL RdxSelectionCanAlign(DesignerInstance* inst) {
  std::vector<Entry> entries = Entries(inst);
  if (entries.size() < 2) return FALSE;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind != RPXK_FIELD) return FALSE;
    for (size_t j = 0; j < i; ++j)
      if (entries[j].line == entries[i].line) return FALSE;
  }
  return TRUE;
}

BOOL RdxSelectionCanLink(DesignerInstance* inst) {
  std::vector<Entry> entries = Entries(inst);
  if (entries.empty()) return FALSE;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind != RPXK_FIELD) return FALSE;
    bool partner = false;
    for (size_t j = 0; j < entries.size() && !partner; ++j) partner = j != i && entries[j].line == entries[i].line;
    if (!partner) return FALSE;
  }
  return TRUE;
}

BOOL RdxSelectionCanUnlink(DesignerInstance* inst) {
  for (const Entry& e : Entries(inst)) {
    if (e.kind != RPXK_FIELD) return FALSE;
    if (e.xFollows) return TRUE;
  }
  return FALSE;
}

// Answers 1 when there is more than one column and some selected field, box or picture lies
// outside the report and page blocks. An object whose block cannot be read does not count.
LRESULT RdxQuerySelection(DesignerInstance* inst) {
  DWORD columns = static_cast<DWORD>(Engine(inst, RPXM_GETCOLUMNS));
  if (LOWORD(columns) <= 1) return 0;
  for (const Entry& e : Entries(inst)) {
    if (e.kind != RPXK_FIELD && e.kind != RPXK_GRAPHIC && e.kind != RPXK_PICTURE) continue;
    RpxBlockInfo b{};
    if (e.block && Engine(inst, RPXM_GETBLOCKINFO, e.block, &b) && b.levelNumber != RPXLEVEL_REPORT &&
        b.levelNumber != RPXLEVEL_PAGE)
      return 1;
  }
  return 0;
}

LRESULT RdxSendToSelectedFields(DesignerInstance* inst, UINT message, WPARAM wParam, LPARAM lParam) {
  for (WORD id : SelectedIds(inst->selection))
    if (HWND item = ItemWindow(inst, id)) SendMessage(item, message, wParam, lParam);
  return 1;
}

WORD RdxSelectionTarget(DesignerInstance* inst) {
  if (WORD line = RdxFirstSelectedOfKind(inst, RPXK_LINE)) return line;
  return RdxFirstSelectedOfKind(inst, RPXK_BLOCK);
}

// ---- Marks ----

void RdxMarkObject(DesignerInstance* inst, WORD id, WORD kind, BOOL on) {
  switch (kind) {
    case RPXK_BLOCK: {
      WORD found = 0;
      if (HWND caption = RdxFindObjectWindow(inst, id, &found); caption && found == RPXK_BLOCK)
        SendMessage(caption, kCaptionMark, on ? 1 : 0, 0);
      break;
    }
    case RPXK_GRAPHIC:
    case RPXK_PICTURE: {
      WORD found = 0;
      if (HWND hwnd = RdxFindObjectWindow(inst, id, &found); hwnd && found != RPXK_BLOCK)
        SendMessage(hwnd, kPictureMark, on ? 1 : 0, 0);
      break;
    }
    case RPXK_FIELD:
      MarkField(inst, id, on != FALSE);
      break;
    case RPXK_LINE: {
      // A line has no window of its own, so the whole band is erased and painted again, whether
      // the mark goes on or off.
      RpxLineInfo info{};
      if (Engine(inst, RPXM_GETLINEINFO, id, &info))
        if (HWND band = BandOfBlock(inst, info.block)) RedrawWindow(band, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
      break;
    }
  }
}

// ---- Changing the selection ----

void RdxClearSelection(DesignerInstance* inst) {
  if (inst->selection) {
    // The ids are copied before the block is freed. The array and counters are emptied before the
    // marks go out, so a window that asks about the selection while it repaints already gets the
    // empty one.
    std::vector<WORD> ids = SelectedIds(inst->selection);
    GlobalFree(inst->selection);
    inst->selection = nullptr;
    ZeroCounters(inst);
    for (WORD id : ids) RdxMarkObject(inst, id, KindOf(inst, id), FALSE);
  }
  ZeroCounters(inst);
  CheckInvariants(inst);
}

BOOL RdxSelectionAdd(DesignerInstance* inst, WORD id) {
  if (RdxIsSelected(inst->selection, id)) return TRUE;
  WORD kind = KindOf(inst, id);
  if (!AddId(inst, id, true, kind, true)) return FALSE;
  RdxMarkObject(inst, id, kind, TRUE);
  return TRUE;
}

void RdxSelectionRemove(DesignerInstance* inst, WORD id, WORD kind) {
  // The engine may have freed the object already: the kind comes with the notice. A
  // background text cannot be told then, so its counter follows the array instead.
  if (RemoveId(inst, id, kind) && kind == RPXK_FIELD) RecountTexts(inst);
  CheckInvariants(inst);
}

// Id 0 clears the selection. Otherwise a plain call makes id the one selected object, a toggle
// adds or removes it, and the line fields mode on a line selects the line's fields and not the
// line itself.
LRESULT RdxSelectObject(DesignerInstance* inst, WORD id, WORD mode) {
  if (!id) {
    RdxClearSelection(inst);
    RefreshRibbon(inst);
    return 1;
  }
  WORD kind = KindOf(inst, id);
  if ((mode & RDXSELECT_LINEFIELDS) && kind == RPXK_LINE) {
    if (!(mode & RDXSELECT_TOGGLE)) RdxClearSelection(inst);
    AddLineFields(inst, id);
    RefreshRibbon(inst);
    return 1;
  }
  bool add = true;
  if (mode & RDXSELECT_TOGGLE) {
    if (RdxIsSelected(inst->selection, id)) {
      RemoveId(inst, id, kind);
      RdxMarkObject(inst, id, kind, FALSE);
      add = false;
    } else if (kind == RPXK_BLOCK) {
      add = !inst->selection || inst->selected[RDXSEL_BLOCKS];
    } else {
      add = inst->selected[RDXSEL_BLOCKS] == 0;
    }
  } else if (RdxIsSelected(inst->selection, id)) {
    // A plain click on a selected object keeps the whole selection, so RdxStartMove can drag the
    // group by any of its members.
    add = false;
  } else {
    RdxClearSelection(inst);
  }
  if (add && AddId(inst, id, true, kind, true)) RdxMarkObject(inst, id, kind, TRUE);
  CheckInvariants(inst);
  RefreshRibbon(inst);
  return 1;
}

// Takes each line with its fields, then the boxes, then the pictures; the block itself is not
// added. AddMarked skips ids already there, so keep may be TRUE while part of the block is
// selected.
LRESULT RdxSelectBlockObjects(DesignerInstance* inst, WORD block, BOOL keep) {
  if (!keep) RdxClearSelection(inst);
  RpxBlockInfo b{};
  if (Engine(inst, RPXM_GETBLOCKINFO, block, &b)) {
    for (WORD line = b.firstLine; line;) {
      AddMarked(inst, line, RPXK_LINE);
      AddLineFields(inst, line);
      RpxLineInfo l{};
      line = Engine(inst, RPXM_GETLINEINFO, line, &l) ? l.next : 0;
    }
    for (WORD box = b.firstGraphic; box;) {
      AddMarked(inst, box, RPXK_GRAPHIC);
      RpxGraphicInfo g{};
      box = Engine(inst, RPXM_GETGRAPHIC, box, &g) ? g.next : 0;
    }
    for (WORD picture = static_cast<WORD>(Engine(inst, RPXM_GETFIRSTPICTURE, block)); picture;) {
      AddMarked(inst, picture, RPXK_PICTURE);
      RpxPictureInfo p{};
      picture = Engine(inst, RPXM_GETPICTURE, picture, &p) ? p.graphic.next : 0;
    }
  }
  RefreshRibbon(inst);
  return 1;
}

// Called by the engine during RPXM_ENUMOBJECTS, with the design window's handle as a word in
// userWord. It fills just the array and the counters; RdxSelectAll sets the marks after the
// enumeration.
extern "C" BOOL CALLBACK RDXENUMOBJECTSELECTALL(HWND, WORD id, WORD kind, WORD userWord) {
  if (DesignerInstance* inst = RdxInstanceOf(WordToHandle<HWND>(userWord)))
    if (kind == RPXK_GRAPHIC || kind == RPXK_LINE || kind == RPXK_FIELD || kind == RPXK_PICTURE)
      AddId(inst, id, true, kind, true);
  return TRUE;
}

BOOL RdxSelectAll(DesignerInstance* inst) {
  if (!inst->engineWindow) return FALSE;
  // Blocks are not part of the enumeration below, so their captions must be unmarked now. Other
  // objects keep their marks, since they are about to be selected again.
  for (WORD id : SelectedIds(inst->selection)) {
    WORD kind = KindOf(inst, id);
    if (kind == RPXK_BLOCK) {
      RemoveId(inst, id, kind);
      RdxMarkObject(inst, id, kind, FALSE);
    }
  }
  if (inst->selection) GlobalFree(inst->selection);
  inst->selection = nullptr;
  ZeroCounters(inst);
  RpxEnumParams params{RPXK_GRAPHIC | RPXK_LINE | RPXK_FIELD | RPXK_PICTURE, &RDXENUMOBJECTSELECTALL,
                       HandleToWord(inst->designWindow)};
  Engine(inst, RPXM_ENUMOBJECTS, 0, &params);
  for (WORD id : SelectedIds(inst->selection)) RdxMarkObject(inst, id, KindOf(inst, id), TRUE);
  CheckInvariants(inst);
  RefreshRibbon(inst);
  return TRUE;
}

// ---- Walks ----

BOOL RdxForEachSelectedFieldByBlock(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1,
                                    LPARAM v2, LPARAM v3, BOOL batch) {
  // The ids are gathered before the first callback. A batch gets one new layout after the walk,
  // and the strip below the bands is invalidated after that, because its place depends on the new
  // layout.
  BOOL done = RunCallbacks(inst, FieldsByBlock(inst), callback, v1, v2, v3, batch);
  if (batch) {
    RdxLayoutDesignView(inst, TRUE);
    InvalidateBelowBands(inst);
  }
  return done;
}

BOOL RdxForEachSelectedItem(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1, LPARAM v2,
                            LPARAM v3, BOOL batch) {
  return RunCallbacks(inst, ItemsSnapshot(inst), callback, v1, v2, v3, batch);
}

BOOL RdxForEachSelectedExpanded(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1,
                                LPARAM v2, LPARAM v3, BOOL batch) {
  // A selected field brings its whole linked run. Each id is kept once, so two selected fields of
  // one run do not cause two calls per member. With nothing to visit the answer is FALSE.
  std::vector<WORD> ids;
  for (WORD id : ItemsSnapshot(inst)) {
    std::vector<WORD> run = KindOf(inst, id) == RPXK_FIELD ? LinkedFields(inst, id, true) : std::vector<WORD>{id};
    for (WORD each : run)
      if (std::find(ids.begin(), ids.end(), each) == ids.end()) ids.push_back(each);
  }
  if (ids.empty()) return FALSE;
  return RunCallbacks(inst, ids, callback, v1, v2, v3, batch);
}

// ---- Operations ----

BOOL RdxAlignSelection(DesignerInstance* inst, int how) {
  bool haveReference = false, changed = false;
  SHORT x0 = 0, r0 = 0, c0 = 0;
  for (WORD id : SelectedIds(inst->selection)) {
    if (KindOf(inst, id) != RPXK_FIELD) continue;
    HWND item = ItemWindow(inst, id);
    if (!item) continue;
    RpxFieldInfo f{};
    if (!Engine(inst, RPXM_GETFIELDINFO, id, &f)) continue;
    // The first field in array order with an item window is the reference and does not move. For a
    // reference from 100 to 300 and a field from 50 to 150, left gives 100, center 200 + (50 -
    // 150) / 2 = 150, and right 300 - 100 = 200.
    if (!haveReference) {
      haveReference = true;
      x0 = f.left, r0 = f.right, c0 = static_cast<SHORT>(x0 + (r0 - x0) / 2);
      continue;
    }
    int x = f.left, r = f.right, nx = x;
    if (how == RDXALIGN_LEFT) nx = x0;
    if (how == RDXALIGN_CENTER) nx = c0 + (x - r) / 2;
    if (how == RDXALIGN_RIGHT) nx = r0 - (r - x);
    if (nx == x) continue;
    Engine(inst, RPXM_SETOBJECTX, id, static_cast<LPARAM>(static_cast<SHORT>(nx)));
    // The band makes the item window again when it next paints.
    DestroyWindow(item);
    changed = true;
  }
  if (changed) RefreshRibbon(inst);
  return changed ? TRUE : FALSE;
}

BOOL RdxAlignSelectionToGrid(DesignerInstance* inst) {
  // gridOn is TRUE while positions are snapped and gets its saved value back after the loop. That
  // relies on the loop having no early return.
  BOOL savedGrid = inst->gridOn;
  inst->gridOn = TRUE;
  bool changed = false;
  for (WORD id : SelectedIds(inst->selection)) {
    WORD kind = KindOf(inst, id);
    int x = 0;
    if (kind == RPXK_FIELD) {
      RpxFieldInfo f{};
      if (!Engine(inst, RPXM_GETFIELDINFO, id, &f) || f.x == -1) continue;
      x = f.left;
    } else if (kind == RPXK_GRAPHIC) {
      RpxGraphicInfo g{};
      if (!Engine(inst, RPXM_GETGRAPHIC, id, &g)) continue;
      x = g.x;
    } else if (kind == RPXK_PICTURE) {
      RpxPictureInfo p{};
      if (!Engine(inst, RPXM_GETPICTURE, id, &p)) continue;
      x = p.graphic.x;
    } else {
      continue;
    }
    int snapped = RdxSnapReportUnits(inst, x);
    if (snapped == x) continue;
    Engine(inst, RPXM_SETOBJECTX, id, static_cast<LPARAM>(static_cast<SHORT>(snapped)));
    WORD found = 0;
    if (HWND hwnd = RdxFindObjectWindow(inst, id, &found); hwnd && found != RPXK_BLOCK) DestroyWindow(hwnd);
    changed = true;
  }
  inst->gridOn = savedGrid;
  if (changed) RefreshRibbon(inst);
  return changed ? TRUE : FALSE;
}

BOOL RdxLinkSelectedFields(DesignerInstance* inst) {
  struct Item {
    WORD id, line;
    SHORT x;
  };
  std::vector<Item> items;
  for (WORD id : FieldsByBlock(inst)) {
    RpxFieldInfo f{};
    if (Engine(inst, RPXM_GETFIELDINFO, id, &f)) items.push_back({id, f.line, f.left});
  }
  bool linked = false;
  // The leftmost remaining field of a line; on equal x the later entry.
  auto takeLeftmost = [&](WORD line) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
      if (items[i].line == line && (best < 0 || items[i].x <= items[best].x)) best = i;
    Item taken = items[best];
    items.erase(items.begin() + best);
    return taken.id;
  };
  // Works line by line and chains from left to right: fields at x 300, 100 and 200 are sent as the
  // pairs (100, 200) and (200, 300). Each round takes at least one item out, so the loop ends; a
  // field alone on its line goes without a message.
  while (!items.empty()) {
    WORD line = items.front().line;
    WORD previous = takeLeftmost(line);
    while (std::any_of(items.begin(), items.end(), [&](const Item& i) { return i.line == line; })) {
      WORD next = takeLeftmost(line);
      linked |= Engine(inst, RPXM_MOVEFIELD, 0, MAKELONG(previous, next)) != 0;
      previous = next;
    }
  }
  return linked ? TRUE : FALSE;
}

BOOL RdxUnlinkSelectedFields(DesignerInstance* inst) {
  bool changed = false;
  for (WORD id : FieldsByBlock(inst)) {
    RpxFieldInfo f{};
    if (!Engine(inst, RPXM_GETFIELDINFO, id, &f) || f.x != -1) continue;
    // Setting the present left edge as x gives the field a position of its own without moving it.
    Engine(inst, RPXM_SETOBJECTX, id, static_cast<LPARAM>(f.left));
    changed = true;
    WORD before = static_cast<WORD>(Engine(inst, RPXM_GETPREVFIELD, id));
    for (WORD field : {id, before}) {
      HWND item = ItemWindow(inst, field);
      BYTE marks = ItemMarks(item);
      if (item && !(marks & 1) && (marks & 2)) SetItemMarks(item, static_cast<BYTE>(marks & ~2));
    }
  }
  return changed ? TRUE : FALSE;
}

BOOL RdxInsertLineAtSelection(DesignerInstance* inst) {
  std::vector<Entry> entries = Entries(inst);
  if (entries.empty()) return FALSE;
  // The entry furthest down the layout wins: first the highest block order, then the greatest line
  // top within that block. Boxes, pictures and blocks count as top 0. On equal tops the earlier
  // entry stays.
  int lowest = -1;
  for (const Entry& e : entries) lowest = std::max(lowest, e.order);
  const Entry* chosen = nullptr;
  int chosenTop = -1;
  for (const Entry& e : entries) {
    if (e.order != lowest) continue;
    int top = (e.kind == RPXK_LINE || e.kind == RPXK_FIELD) ? e.lineTop : 0;
    if (top > chosenTop) chosen = &e, chosenTop = top;
  }
  if (!chosen || !chosen->block) return FALSE;
  WORD block = chosen->block;
  WORD line = (chosen->kind == RPXK_LINE || chosen->kind == RPXK_FIELD) ? chosen->line : 0;
  RdxClearSelection(inst);
  RpxLineCreate record{};
  record.block = block;
  record.previous = line;
  inst->selectNew = TRUE;
  WORD created = static_cast<WORD>(Engine(inst, RPXM_CREATELINE, 0, &record));
  inst->selectNew = FALSE;
  RefreshRibbon(inst);
  return created ? TRUE : FALSE;
}
