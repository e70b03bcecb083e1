// Design undo: one list of entries for all form documents of the module, oldest first,
// each entry belonging to a document window and holding what takes its action back.
//
// The list is a shareable global block (count, capacity, then the entries) made on the
// first entry and grown by one entry at a time up to FET_UNDO_CAPACITY; a new entry past
// that removes the oldest one and frees its data first.
//
// Recording states: idle --FetUndoBegin--> recording --FetUndoEnd--> idle. An entry is
// stored only when something was recorded; nothing is recorded while undo is disabled
// (FetUndoEnable 0, until the next FetUndoEnd) or suspended (while FetUndo takes an
// entry back, so that undoing never makes an entry of its own).
//
// Saved data: copy and cut keep the design block that was on the clipboard before (or
// none), delete the design block of what it deleted, paste, duplicate and create an
// object list, move and size a position list. Objects are named by identity. An object
// list also keeps the selection before the action (the current object, 0 for none, then
// the marked ones): taking the action back restores it.
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/win/invariant.h"
#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/form_resource.h"
#include "form/designer/design_edit.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

#pragma pack(push, 1)
struct StoredEntry {
  WORD window;
  WORD action;
  WORD data;
};
struct ListHead {
  WORD count;
  WORD capacity;
  StoredEntry entries[1];
};
#pragma pack(pop)
constexpr DWORD kHeadSize = offsetof(ListHead, entries);
constexpr UINT kShared = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;

struct Recording {
  bool on = false;
  HWND window = nullptr;
  WORD action = 0;
  HGLOBAL data = nullptr;
  std::vector<DWORD> objects, selection;  // of an object-list action, made its data at the end
};

struct UndoState {
  HGLOBAL list = nullptr;
  bool enabled = true;
  bool suspended = false;
  bool remapLastOnly = false;
  Recording recording;
};
UndoState& State() {
  static UndoState s;
  return s;
}

// Entries of one document belong to its document window, whatever window of it is given.
HWND Owner(HWND window) {
  FormDocument* d = window ? FormDocOfWindow(window) : nullptr;
  return d && d->documentWindow ? d->documentWindow : window;
}

bool ObjectListAction(WORD action) {
  return action == FET_UNDO_PASTE || action == FET_UNDO_DUPLICATE || action == FET_UNDO_CREATE;
}
bool PositionAction(WORD action) { return action == FET_UNDO_MOVE || action == FET_UNDO_SIZE; }
bool BlockAction(WORD action) { return action == FET_UNDO_CUT || action == FET_UNDO_DELETE; }

// The list locked, with its entries; unlocked when it goes.
struct LockedList {
  ListHead* head = nullptr;
  LockedList() {
    if (State().list) head = static_cast<ListHead*>(GlobalLock(State().list));
  }
  ~LockedList() {
    if (head) GlobalUnlock(State().list);
  }
  int count() const { return head ? head->count : 0; }
};

bool EnsureList() {
  UndoState& s = State();
  if (!s.list) s.list = GlobalAlloc(kShared, kHeadSize);
  return s.list != nullptr;
}

void FreeData(WORD data) {
  if (data) GlobalFree(WordToHandle<HGLOBAL>(data));
}

// Appends one entry; with the list full the oldest entry goes first, its data freed.
bool Append(HWND window, WORD action, HGLOBAL data) {
  if (!EnsureList()) return false;
  if (LockedList().count() >= FET_UNDO_CAPACITY)
    FetUndoFindEntry(nullptr, FET_FIND_REMOVE | FET_FIND_FREE | FET_FIND_INDEX, 0, nullptr);
  UndoState& s = State();
  WORD count, capacity;
  {
    LockedList l;
    if (!l.head) return false;
    count = l.head->count;
    capacity = l.head->capacity;
  }
  if (count >= capacity) {
    HGLOBAL grown = GlobalReAlloc(s.list, kHeadSize + (capacity + 1u) * sizeof(StoredEntry), kShared);
    if (!grown) return false;
    s.list = grown;
  }
  LockedList l;
  if (!l.head) return false;
  if (count >= capacity) l.head->capacity = static_cast<WORD>(capacity + 1);
  l.head->entries[l.head->count++] = StoredEntry{HandleToWord(window), action, HandleToWord(data)};
  ORVEK_INVARIANT(l.head->count <= FET_UNDO_CAPACITY, "the undo list keeps at most its capacity");
  return true;
}

// The design data on the clipboard now, copied; 0 when there is none.
HGLOBAL CopyOfClipboardDesign(HWND window) {
  if (!FetDesignFormat() || !OpenClipboard(window)) return nullptr;
  HGLOBAL copy = FrtCopyGlobal(static_cast<HGLOBAL>(GetClipboardData(FetDesignFormat())));
  CloseClipboard();
  return copy;
}

FormObject* ObjectOf(DWORD identity) { return identity ? FomObjectOfIdentity(identity) : nullptr; }

// ---- Object lists and the selection they keep ----

constexpr DWORD kListHead = offsetof(FetObjectList, identities);

// The document's current object (0 for none), then its marked objects at every depth.
std::vector<DWORD> SelectionOf(const FormDocument* d) {
  std::vector<DWORD> out{d && d->currentObject ? d->currentObject->identity : 0};
  if (!d || !d->form) return out;
  FomEnumObjects(
      d->form, nullptr, TRUE,
      [](FormObject* o, LPARAM list, LPARAM) -> LRESULT {
        reinterpret_cast<std::vector<DWORD>*>(list)->push_back(o->identity);
        return 1;
      },
      reinterpret_cast<LPARAM>(&out), 0, FOME_WINDOWED | FOME_UNWINDOWED | FOME_MARKED);
  return out;
}

// A list with room for `room` objects keeping the selection behind them.
HGLOBAL NewObjectList(WORD room, const std::vector<DWORD>& selection) {
  auto selected = static_cast<WORD>(selection.size());
  HGLOBAL list = GlobalAlloc(kShared, kListHead + (room + selected) * static_cast<DWORD>(sizeof(DWORD)));
  auto* l = list ? static_cast<FetObjectList*>(GlobalLock(list)) : nullptr;
  if (!l) return list;
  l->room = room;
  l->selected = selected;
  if (selected) std::memcpy(l->identities + room, selection.data(), selected * sizeof(DWORD));
  GlobalUnlock(list);
  return list;
}

// Whether the list's counts fit the block it lies in.
bool ListIsSound(const FetObjectList* l, DWORD size) {
  return size >= kListHead && l->count <= l->room &&
         kListHead + (l->room + l->selected) * static_cast<DWORD>(sizeof(DWORD)) <= size;
}

// The selection the list keeps made the document's again: those marked, that one current.
// FALSE when the list keeps none.
bool RestoreSelection(FormDocument* d, HGLOBAL list) {
  DWORD size = list ? GlobalSize(list) : 0;
  auto* l = list ? static_cast<const FetObjectList*>(GlobalLock(list)) : nullptr;
  if (!l) return false;
  std::vector<DWORD> selection;
  if (ListIsSound(l, size)) selection.assign(l->identities + l->room, l->identities + l->room + l->selected);
  GlobalUnlock(list);
  if (selection.empty()) return false;
  if (d->formWindow) FETUNMARKALL(d->formWindow);
  for (size_t i = 1; i < selection.size(); ++i)
    if (FormObject* o = ObjectOf(selection[i])) FrtMarkObject(o->window, o, 1);
  FormObject* current = ObjectOf(selection[0]);
  if (d->documentWindow)
    SendMessage(d->documentWindow, FOMM_CHILDNOTIFY, current ? FOMCN_CURRENTCHANGED : FOMCN_NOCURRENT,
                reinterpret_cast<LPARAM>(current));
  for (DWORD identity : selection)
    if (FormObject* o = ObjectOf(identity); o && o->window) InvalidateRect(o->window, nullptr, TRUE);
  return true;
}

// ---- Taking an entry back ----

void PutDesignBlockOnClipboard(HWND documentWindow, HGLOBAL block) {
  if (!block) block = FetMakeEmptyDesignBlock();
  if (!block) return;
  if (!FetDesignFormat() || !OpenClipboard(documentWindow)) {
    GlobalFree(block);
    return;
  }
  SetClipboardData(FetDesignFormat(), block);  // the clipboard takes it over
  CloseClipboard();
}

void DeleteListedObjects(FormDocument* d, HGLOBAL list) {
  auto* objects = list ? static_cast<FetObjectList*>(GlobalLock(list)) : nullptr;
  if (!objects) return;
  int count = ListIsSound(objects, GlobalSize(list)) ? objects->count : 0;
  for (int i = count - 1; i >= 0; --i) {
    FormObject* o = ObjectOf(objects->identities[i]);
    if (!o) continue;
    if (d->currentObject == o && d->documentWindow)
      SendMessage(d->documentWindow, FOMM_CHILDNOTIFY, FOMCN_NOCURRENT, 0);
    if (o->window) FrtDeleteObjectWindow(o->window, 1);
    else FomDestroyObject(o);
  }
  GlobalUnlock(list);
  // What was marked and current before the objects came is so again.
  if (!RestoreSelection(d, list) && !d->currentObject && d->form) {
    FrtSelectAfterDelete(d->form);
    if (d->currentObject && d->currentObject->window) InvalidateRect(d->currentObject->window, nullptr, TRUE);
  }
  if (d->formWindow) {
    FomRelayoutTableWindows(d->formWindow);
    JFEDERASEPAGELINES(d->formWindow);
  }
}

void RestorePositions(HGLOBAL list) {
  auto* head = list ? static_cast<BYTE*>(GlobalLock(list)) : nullptr;
  if (!head) return;
  WORD count;
  std::memcpy(&count, head, sizeof count);
  HWND first = nullptr;
  for (WORD i = 0; i < count; ++i) {
    FetPositionRecord record;
    std::memcpy(&record, head + sizeof count + i * sizeof record, sizeof record);
    FormObject* o = ObjectOf(record.identity);
    if (!o) continue;
    FomSetProp(o, FOMP_RECT, &record.rect, sizeof record.rect);
    if (!o->window) continue;
    const JFEDCHARBOX* scale = FormScale();
    HWND parent = GetParent(o->window);
    POINT origin = parent && JFEDISFEDWINDOW(parent) ? JFEDGETFORMPOINT(parent, 1) : POINT{0, 0};
    int left = JFEDPIXELOFCOORD(record.rect.left, JFED_AXIS_X, scale);
    int top = JFEDPIXELOFCOORD(record.rect.top, JFED_AXIS_Y, scale);
    int right = JFEDPIXELOFCOORD(record.rect.right, JFED_AXIS_X, scale);
    int bottom = JFEDPIXELOFCOORD(record.rect.bottom, JFED_AXIS_Y, scale);
    SetWindowPos(o->window, nullptr, left + origin.x, top + origin.y, right - left, bottom - top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (!first) first = o->window;
  }
  GlobalUnlock(list);
  // A click on the first lets the editor select it.
  if (first) {
    FrtPostButtonDown(first, TRUE);
    FrtPostButtonUp(first, TRUE);
  }
}

}  // namespace

// ---- Recording ----

BOOL FetUndoBegin(HWND window, WORD action) {
  UndoState& s = State();
  if (!s.enabled || s.suspended || s.recording.on) return FALSE;
  s.recording = Recording{true, Owner(window), action, nullptr, {}, {}};
  if (ObjectListAction(action)) s.recording.selection = SelectionOf(FormDocOfWindow(window));
  return TRUE;
}

void FetUndoRecordObject(FormObject* object) {
  Recording& r = State().recording;
  if (!object || !r.on || State().suspended || !ObjectListAction(r.action)) return;
  if (r.objects.size() < 0xFFFF) r.objects.push_back(object->identity);
}

void FetUndoRecordPosition(FormObject* object) {
  Recording& r = State().recording;
  if (!object || !r.on || State().suspended || !PositionAction(r.action)) return;
  WORD count = 0;
  if (r.data) {
    auto* head = static_cast<BYTE*>(GlobalLock(r.data));
    if (!head) return;
    std::memcpy(&count, head, sizeof count);
    GlobalUnlock(r.data);
  }
  DWORD bytes = sizeof(WORD) + (count + 1u) * sizeof(FetPositionRecord);
  HGLOBAL grown = r.data ? GlobalReAlloc(r.data, bytes, kShared) : GlobalAlloc(kShared, bytes);
  if (!grown) return;
  r.data = grown;
  auto* head = static_cast<BYTE*>(GlobalLock(r.data));
  if (!head) return;
  FetPositionRecord record{object->identity, {}};
  FomGetProp(object, FOMP_RECT, &record.rect, sizeof record.rect);
  std::memcpy(head + sizeof count + count * sizeof record, &record, sizeof record);
  ++count;
  std::memcpy(head, &count, sizeof count);
  GlobalUnlock(r.data);
}

BOOL FetUndoEnd() {
  UndoState& s = State();
  BOOL stored = FALSE;
  if (s.recording.on && !s.recording.objects.empty()) {
    s.recording.data = NewObjectList(static_cast<WORD>(s.recording.objects.size()), s.recording.selection);
    auto* l = s.recording.data ? static_cast<FetObjectList*>(GlobalLock(s.recording.data)) : nullptr;
    if (l) {
      std::memcpy(l->identities, s.recording.objects.data(), l->room * sizeof(DWORD));
      l->count = l->room;
      GlobalUnlock(s.recording.data);
    }
  }
  if (s.recording.on && s.recording.data) {
    if (!s.suspended && GlobalLock(s.recording.data)) {
      GlobalUnlock(s.recording.data);
      stored = FetUndoAddEntry(s.recording.window, s.recording.action, s.recording.data);
    } else {
      GlobalFree(s.recording.data);
    }
  }
  s.recording = Recording{};
  s.enabled = true;
  return stored;
}

HGLOBAL FetUndoNewObjectList(WORD room, const FormDocument* selectionOf) {
  return NewObjectList(room ? room : 1, SelectionOf(selectionOf));
}

void FetUndoListAppend(HGLOBAL list, FormObject* object) {
  if (!list || !object) return;
  DWORD size = GlobalSize(list);
  auto* objects = static_cast<FetObjectList*>(GlobalLock(list));
  if (!objects) return;
  // An object list never grows past the room it was made with.
  if (ListIsSound(objects, size) && objects->count < objects->room) objects->identities[objects->count++] = object->identity;
  GlobalUnlock(list);
}

// ---- The list ----

BOOL FetUndoAddEntry(HWND window, WORD action, HGLOBAL data) {
  window = Owner(window);
  if (action == FET_UNDO_COPY || action == FET_UNDO_CUT) {
    if (data) GlobalFree(data);
    data = CopyOfClipboardDesign(window);
  }
  if (Append(window, action, data)) return TRUE;
  if (data) GlobalFree(data);
  return FALSE;
}

BOOL FetUndoFindEntry(HWND window, WORD mode, WORD indexOrMask, FetUndoEntry* out) {
  LockedList l;
  if (!l.head) return FALSE;
  window = Owner(window);
  int count = l.head->count, found = -1;
  auto matches = [&](int i) {
    const StoredEntry& e = l.head->entries[i];
    if (e.window != HandleToWord(window)) return false;
    return !(mode & FET_FIND_MASK) || (e.action & ~indexOrMask) == 0;
  };
  if (mode & FET_FIND_INDEX) {
    if (indexOrMask < count) found = indexOrMask;
  } else if (mode & FET_FIND_NEWEST) {
    for (int i = count - 1; i >= 0 && found < 0; --i)
      if (matches(i)) found = i;
  } else if (mode & FET_FIND_OLDEST) {
    for (int i = 0; i < count && found < 0; ++i)
      if (matches(i)) found = i;
  }
  if (found < 0) return FALSE;
  StoredEntry e = l.head->entries[found];
  if ((mode & FET_FIND_COPY) && out) *out = FetUndoEntry{WordToHandle<HWND>(e.window), e.action, WordToHandle<HGLOBAL>(e.data)};
  if (mode & FET_FIND_FREE) FreeData(e.data);
  if (mode & FET_FIND_REMOVE) {
    std::memmove(&l.head->entries[found], &l.head->entries[found + 1],
                 static_cast<size_t>(count - found - 1) * sizeof(StoredEntry));
    --l.head->count;
  }
  return TRUE;
}

BOOL FetCanUndo(HWND window) { return window && FetUndoFindEntry(window, FET_FIND_NEWEST, 0, nullptr); }

void FetClearUndo(HWND window) {
  while (FetUndoFindEntry(window, FET_FIND_FREE | FET_FIND_REMOVE | FET_FIND_NEWEST, 0, nullptr)) {
  }
}

void FetUndoTerm() {
  UndoState& s = State();
  if (s.list) {
    {
      LockedList l;
      for (int i = 0; i < l.count(); ++i) FreeData(l.head->entries[i].data);
    }
    GlobalFree(s.list);
    s.list = nullptr;
  }
  if (s.recording.data) GlobalFree(s.recording.data);
  s.recording = Recording{};
}

void FetUndoSetRemapLastOnly(BOOL on) { State().remapLastOnly = on != 0; }

BOOL FetUndoEnable(BOOL on) {
  BOOL previous = State().enabled;
  State().enabled = on != 0;
  return previous;
}

void FetUndoSuspend(BOOL on) { State().suspended = on != 0; }

void FetUndoRemapObject(HWND window, DWORD oldIdentity, FormObject* object) {
  if (!object || !oldIdentity) return;
  LockedList l;
  if (!l.head) return;
  WORD owner = HandleToWord(Owner(window));
  int first = State().remapLastOnly ? l.count() - 1 : 0;
  for (int i = first < 0 ? 0 : first; i < l.count(); ++i) {
    const StoredEntry& e = l.head->entries[i];
    if (e.window != owner || !e.data) continue;
    HGLOBAL data = WordToHandle<HGLOBAL>(e.data);
    DWORD size = GlobalSize(data);
    auto* bytes = static_cast<BYTE*>(GlobalLock(data));
    if (!bytes) continue;
    auto swap = [&](DWORD offset) {
      DWORD value;
      if (offset + 4 > size) return;
      std::memcpy(&value, bytes + offset, 4);
      if (value == oldIdentity) std::memcpy(bytes + offset, &object->identity, 4);
    };
    WORD count = size >= 2 ? static_cast<WORD>(bytes[0] | bytes[1] << 8) : 0;
    if (BlockAction(e.action)) {
      // Each record's own identity (offset 8) and its parent's (offset 4).
      WORD records = FetCheckDesignBlock(bytes, size);
      DWORD at = 20;
      for (WORD r = 0; r < records; ++r) {
        WORD length = static_cast<WORD>(bytes[at] | bytes[at + 1] << 8);
        swap(at + 8);
        swap(at + 4);
        at += length;
      }
    } else if (ObjectListAction(e.action)) {
      const auto* l = reinterpret_cast<const FetObjectList*>(bytes);
      if (ListIsSound(l, size)) {
        for (WORD k = 0; k < l->count; ++k) swap(kListHead + 4u * k);
        for (WORD k = 0; k < l->selected; ++k) swap(kListHead + 4u * (l->room + k));
      }
    } else if (PositionAction(e.action)) {
      for (WORD k = 0; k < count; ++k) swap(2 + static_cast<DWORD>(sizeof(FetPositionRecord)) * k);
    }
    GlobalUnlock(data);
  }
}

// ---- Taking back ----

void FetUndo(HWND documentWindow) {
  FetUndoSuspend(TRUE);
  FetUndoEntry entry{};
  FormDocument* d = FormDocOfWindow(documentWindow);
  if (!d || !FetUndoFindEntry(documentWindow, FET_FIND_COPY | FET_FIND_REMOVE | FET_FIND_NEWEST, 0, &entry)) {
    FetUndoSuspend(FALSE);
    return;
  }
  documentWindow = d->documentWindow ? d->documentWindow : documentWindow;
  switch (entry.action) {
    case FET_UNDO_COPY:
      PutDesignBlockOnClipboard(documentWindow, entry.data);
      break;
    case FET_UNDO_CUT:
      if (d->form && d->formWindow && OpenClipboard(documentWindow)) {
        HGLOBAL cut = FrtCopyGlobal(static_cast<HGLOBAL>(GetClipboardData(FetDesignFormat())));
        CloseClipboard();
        if (cut) {
          FetPasteBlock(documentWindow, d, d->formWindow, d->form, cut, 0, 0, 0);
          GlobalFree(cut);
        }
      }
      PutDesignBlockOnClipboard(documentWindow, entry.data);
      break;
    case FET_UNDO_PASTE:
    case FET_UNDO_DUPLICATE:
    case FET_UNDO_CREATE:
      DeleteListedObjects(d, entry.data);
      if (entry.data) GlobalFree(entry.data);
      break;
    case FET_UNDO_DELETE:
      if (d->form && d->formWindow) FetRecreateFromBlock(documentWindow, d, d->formWindow, d->form, entry.data);
      if (entry.data) GlobalFree(entry.data);
      break;
    case FET_UNDO_MOVE:
    case FET_UNDO_SIZE:
      RestorePositions(entry.data);
      if (entry.data) GlobalFree(entry.data);
      break;
    default:
      if (entry.data) GlobalFree(entry.data);
      break;
  }
  d->flagsA |= FORMA_MODIFIED;
  FetUndoSuspend(FALSE);
}

void FetUndoMenuText(HWND window, HMENU menu, UINT item) {
  FetUndoEntry entry{};
  bool found = FetUndoFindEntry(window, FET_FIND_COPY | FET_FIND_NEWEST, 0, &entry);
  UINT text = IDS_FET_CANNOTUNDO;
  if (found) {
    switch (entry.action) {
      case FET_UNDO_COPY: text = IDS_FORM_UNDO_COPY; break;
      case FET_UNDO_CUT: text = IDS_FORM_UNDO_CUT; break;
      case FET_UNDO_PASTE: text = IDS_FORM_UNDO_PASTE; break;
      case FET_UNDO_DELETE: text = IDS_FORM_UNDO_DELETE; break;
      case FET_UNDO_DUPLICATE: text = IDS_FORM_UNDO_DUPLICATE; break;
      case FET_UNDO_MOVE: text = IDS_FORM_UNDO_MOVE; break;
      case FET_UNDO_SIZE: text = IDS_FORM_UNDO_SIZE; break;
      case FET_UNDO_CREATE: text = IDS_FORM_UNDO_CREATE; break;
    }
  }
  char buffer[132] = "";
  FormLoadString(text, buffer, sizeof buffer);
  if (menu) {
    ModifyMenu(menu, item, MF_BYCOMMAND | MF_STRING, item, buffer);
    EnableMenuItem(menu, item, MF_BYCOMMAND | (found ? MF_ENABLED : MF_GRAYED));
  }
}

BOOL FetSaveMarkedForUndo(HWND documentWindow, FormDocument* document) {
  if (!State().enabled || !document || !document->form) return TRUE;
  FormObject* first = FrtFindFirstMarked(document->form);
  if (!first || !first->parent) return TRUE;
  if (HGLOBAL block = FetMakeDesignBlock(first->parent, TRUE)) {
    FetUndoAddEntry(documentWindow, FET_UNDO_DELETE, block);
    return TRUE;
  }
  int answer = STRGWRITETEXT(documentWindow, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION,
                             IDS_FORM_UNDO_UNAVAILABLE, MB_OKCANCEL | MB_ICONEXCLAMATION);
  if (answer != IDOK) return FALSE;
  FetClearUndo(documentWindow);
  return TRUE;
}
