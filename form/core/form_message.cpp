// Sending, broadcasting and queueing object messages, and the remap of identities.
//
// The queue: one FormArray of entries in a heap of its own, made by the first post. An
// entry is free (object 0, link = the next free index, -1 at the end) or holds a message
// (link -1). A post takes the free-list head or appends an entry, and posts
// WM_COMMNOTIFY with the entry's index to the document window, which hands it to
// FomDeliverMessage. Taking, delivering and discarding free an entry; destroying an
// object discards its entries, so a notification that arrives later finds its entry free.
#include <cstring>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/win/invariant.h"

namespace {

struct QueueEntry {
  SHORT link;
  FormObject* object;
  UINT message;
  LPARAM p1;
  LPARAM p2;
};

FormHeap g_queueHeap = nullptr;
FormArray g_queue = nullptr;
SHORT g_freeHead = -1;

int QueueCount() { return g_queue ? HIWORD(FormArrayInfo(g_queue)) : 0; }
QueueEntry* At(int i) { return static_cast<QueueEntry*>(FormArrayAt(g_queue, static_cast<SHORT>(i))); }

void FreeEntry(int i) {
  QueueEntry* e = At(i);
  e->object = nullptr;
  e->link = g_freeHead;
  g_freeHead = static_cast<SHORT>(i);
}

// An entry for a new message, -1 when memory is short.
int TakeEntry() {
  if (g_freeHead >= 0) {
    int i = g_freeHead;
    g_freeHead = At(i)->link;
    return i;
  }
  if (!g_queue) {
    if (!g_queueHeap) g_queueHeap = FormHeapCreate(sizeof(QueueEntry));
    if (!g_queueHeap) return -1;
    g_queue = FormArrayCreate(g_queueHeap, sizeof(QueueEntry), 0);
    if (!g_queue) return -1;
  }
  if (QueueCount() >= 0x7FFF) return -1;
  FormArray grown = FormArrayInsert(g_queue, -1);
  if (!grown) return -1;
  g_queue = grown;
  return QueueCount() - 1;
}

struct Broadcast {
  UINT message;
  LPARAM p1, p2;
  WORD flags;
  LRESULT last = 0;
  bool stopped = false;
};

void BroadcastTo(Broadcast& b, FormObject* o, int depth) {
  b.last = FomSendMessage(o, b.message, b.p1, b.p2);
  if (((b.flags & FOMB_STOPONZERO) && b.last == 0) || ((b.flags & FOMB_STOPONNONZERO) && b.last != 0)) {
    b.stopped = true;
    return;
  }
  if (depth == 3) return;
  for (FormObject* c = o->firstChild; c && !b.stopped;) {
    FormObject* next = c->nextSibling;
    BroadcastTo(b, c, depth + 1);
    c = next;
  }
}

FomIdentityMap* MapOf(const DWORD* count) {
  return reinterpret_cast<FomIdentityMap*>(reinterpret_cast<uintptr_t>(count) - offsetof(FomIdentityMap, count));
}

}  // namespace

LRESULT FomSendMessage(FormObject* object, UINT message, LPARAM p1, LPARAM p2) {
  if (!object || !object->classProc) return 0;
  return object->classProc(object, message, p1, p2);
}

LRESULT FomSendFormMessage(FormObject* object, UINT message, LPARAM p1, LPARAM p2) {
  FormObject* form = FrtFindFormObject(object);
  return form ? FomSendMessage(form, message, p1, p2) : 0;
}

LRESULT FomBroadcast(FormObject* object, UINT message, LPARAM p1, LPARAM p2, WORD flags) {
  if (!object) return 0;
  Broadcast b{message, p1, p2, flags};
  BroadcastTo(b, object, 0);
  return b.last;
}

BOOL FomPostMessage(FormObject* object, UINT message, LPARAM p1, LPARAM p2) {
  if (!object) return FALSE;
  // Without a document window there is nobody to deliver it: dropped before an entry
  // is taken, so that no entry is lost.
  FormDocument* document = FrtGetObjectDocument(object);
  if (!document || !document->documentWindow) return TRUE;
  int i = TakeEntry();
  if (i < 0) return FALSE;
  QueueEntry* e = At(i);
  *e = QueueEntry{-1, object, message, p1, p2};
  if (!PostMessage(document->documentWindow, WM_COMMNOTIFY, static_cast<WPARAM>(i), 0)) {
    FreeEntry(i);
    return FALSE;
  }
  return TRUE;
}

BOOL FomTakeMessage(FomQueuedMessage* out, FormObject* object, UINT lowest, UINT highest, BOOL free) {
  bool anyNumber = lowest == 0 && highest == 0;
  for (int i = 0; i < QueueCount(); ++i) {
    QueueEntry* e = At(i);
    if (e->link != -1 || !e->object) continue;
    if (object && e->object != object) continue;
    if (!anyNumber && (e->message < lowest || e->message > highest)) continue;
    if (out) *out = FomQueuedMessage{e->object, e->message, e->p1, e->p2};
    if (free) FreeEntry(i);
    return TRUE;
  }
  return FALSE;
}

void FomFlushMessages(FormObject* object) {
  FomQueuedMessage m;
  while (FomTakeMessage(&m, object, 0, 0, TRUE)) FomSendMessage(m.object, m.message, m.p1, m.p2);
}

void FomDiscardMessages(FormObject* object) {
  if (!object) return;
  for (int i = 0; i < QueueCount(); ++i) {
    QueueEntry* e = At(i);
    if (e->link == -1 && e->object == object) FreeEntry(i);
  }
}

BOOL FomDeliverMessage(WPARAM index) {
  if (index >= static_cast<WPARAM>(QueueCount())) return FALSE;
  QueueEntry* e = At(static_cast<int>(index));
  if (e->link != -1 || !e->object) return FALSE;
  QueueEntry m = *e;
  // Freed before the call: the procedure may destroy its object, or post again.
  FreeEntry(static_cast<int>(index));
  if (m.object->classProc) m.object->classProc(m.object, m.message, m.p1, m.p2);
  return TRUE;
}

int FomPendingMessageCount() {
  int n = 0;
  for (int i = 0; i < QueueCount(); ++i)
    if (At(i)->link == -1 && At(i)->object) ++n;
  return n;
}

void FomFreeMessageQueue() {
  if (g_queueHeap) FormHeapDestroy(g_queueHeap);
  g_queueHeap = nullptr;
  g_queue = nullptr;
  g_freeHead = -1;
}

FormObject* FomMapLookup(const DWORD* mapCount, DWORD oldIdentity) {
  if (!mapCount || !oldIdentity) return nullptr;
  const FomIdentityMap* map = MapOf(mapCount);
  DWORD pairs = *mapCount / 2;
  for (DWORD i = 0; i < pairs; ++i)
    if (map->pairs[i].oldIdentity == oldIdentity) return map->pairs[i].object;
  return nullptr;
}

BOOL FomRemapRecreated(FormObject* object, WORD selection) {
  FormDocument* document = FrtGetObjectDocument(object);
  if (!document) return FALSE;
  selection &= FOME_EVERY | FOME_MARKED;
  WORD walk = FOME_WINDOWED | FOME_UNWINDOWED | selection;
  auto count = static_cast<DWORD>(FomEnumObjects(object, nullptr, TRUE, nullptr, 0, 0, walk | FOME_COUNT));
  DWORD bytes = offsetof(FomIdentityMap, pairs) + (count ? count : 1) * sizeof(FomIdentityPair);
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  if (!block) return FALSE;
  auto* map = static_cast<FomIdentityMap*>(GlobalLock(block));
  if (!map) {
    GlobalFree(block);
    return FALSE;
  }
  HWND undoWindow = document->editWindow ? GetParent(document->editWindow) : nullptr;
  map->undoWindow = undoWindow && FetCanUndo(undoWindow) ? undoWindow : nullptr;
  FomEnumObjects(
      object, nullptr, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        auto* m = reinterpret_cast<FomIdentityMap*>(p1);
        m->pairs[m->count / 2] = FomIdentityPair{o->self, o};
        m->count += 2;
        return 1;
      },
      reinterpret_cast<LPARAM>(map), 0, walk);
  ORVEK_INVARIANT(map->count == 2 * count, "the remap walks meet the objects they counted");
  FomEnumObjects(
      object, nullptr, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        auto* m = reinterpret_cast<FomIdentityMap*>(p1);
        if (m->undoWindow) FetUndoRemapObject(m->undoWindow, o->self, o);
        o->self = o->identity;
        if (o->group) {
          FormObject* group = FomMapLookup(&m->count, o->group);
          o->group = group ? group->identity : 0;
        }
        FomSendMessage(o, FOMM_REMAP, 0, reinterpret_cast<LPARAM>(&m->count));
        return 1;
      },
      reinterpret_cast<LPARAM>(map), 0, walk);
  GlobalUnlock(block);
  return GlobalFree(block) == nullptr;
}
