// Client notifications: up to four registered callbacks, delivered synchronously,
// or queued during a batch and delivered merged at its end, ordered by kind.
//
// Batch states: off (events go straight to the clients) -> RPXM_BATCHNOTIFY 1 ->
// on (events go to the queue, merged per object) -> RPXM_BATCHNOTIFY 0 -> off (the
// queue is delivered in kind passes and freed). While on, the queue is a locked
// moveable block of the instance heap, so inst->queue stays valid.
#include "report/engine/model/rpx_model.h"

namespace {

constexpr WORD kQueueStep = 32;

void Deliver(ReportInstance* inst, WORD id, WORD event, WORD kind, DWORD d, DWORD e) {
  for (int i = 0; i < RPX_MAXCLIENTS; ++i)
    if (RpxClientCallback cb = inst->clients[i]) cb(inst->clientWords[i], inst->engineWindow, id, event, kind, d, e);
}

bool GrowQueue(ReportInstance* inst) {
  WORD heap = HIWORD(inst->queueBlock), handle = LOWORD(inst->queueBlock);
  RpxLocalUnlock(heap, handle);
  UINT bytes = (inst->queueCapacity + kQueueStep) * sizeof(NotifyQueueEntry);
  DWORD grown = RpxLocalReAlloc(heap, handle, bytes, LMEM_MOVEABLE | LMEM_ZEROINIT);
  if (!grown) {
    inst->queue = static_cast<NotifyQueueEntry*>(RpxLocalLock(inst->queueBlock));
    return false;
  }
  inst->queueBlock = grown;
  inst->queueCapacity = static_cast<WORD>(inst->queueCapacity + kQueueStep);
  inst->queue = static_cast<NotifyQueueEntry*>(RpxLocalLock(grown));
  return true;
}

void Queue(ReportInstance* inst, WORD id, WORD event, WORD kind, DWORD d, DWORD e) {
  NotifyQueueEntry* q = inst->queue;
  for (WORD i = 0; i < inst->queueCapacity && q[i].id; ++i) {
    if (q[i].id != id) continue;
    if (event == RPXN_CHANGED) {
      if (q[i].event == RPXN_CREATED) return;
      if (q[i].event == RPXN_CHANGED) {
        q[i].e = (q[i].e & 0xFFFF0000u) | LOWORD(q[i].e | e);
        return;
      }
    } else if (event == RPXN_EXPRCHANGED) {
      if (q[i].event == RPXN_EXPRCHANGED && q[i].kind == kind && q[i].d == d) return;
    } else {
      break;
    }
  }
  WORD slot = 0;
  while (slot < inst->queueCapacity && inst->queue[slot].id) ++slot;
  if (slot == inst->queueCapacity && !GrowQueue(inst)) return;  // the event is lost
  inst->queue[slot] = NotifyQueueEntry{id, event, kind, d, e};
}

}  // namespace

void RpxNotifyClients(ReportInstance* inst, WORD id, WORD event, WORD kind, DWORD d, DWORD e) {
  if (!inst || inst->suppressNotify) return;
  if (inst->batching && inst->queue) {
    // An entry with id 0 is a free entry, so events without an object cannot wait
    // in the queue; they would never be delivered at the end either.
    if (id) Queue(inst, id, event, kind, d, e);
    return;
  }
  Deliver(inst, id, event, kind, d, e);
}

LRESULT RpxRegisterClient(ReportInstance* inst, WPARAM word, LPARAM callback) {
  auto cb = reinterpret_cast<RpxClientCallback>(callback);
  WORD w = static_cast<WORD>(word);
  for (int i = 0; i < RPX_MAXCLIENTS; ++i)
    if (inst->clientWords[i] == w && inst->clients[i] == cb && w) return 1;
  for (int i = 0; i < RPX_MAXCLIENTS; ++i) {
    if (inst->clientWords[i] == 0) {
      inst->clientWords[i] = w;
      inst->clients[i] = cb;
      return 1;
    }
  }
  return 0;
}

LRESULT RpxUnregisterClient(ReportInstance* inst, WPARAM word) {
  WORD w = static_cast<WORD>(word);
  LRESULT freed = 0;
  for (int i = 0; i < RPX_MAXCLIENTS; ++i) {
    if (inst->clientWords[i] == w) {
      inst->clientWords[i] = 0;
      inst->clients[i] = nullptr;
      freed = 1;
    }
  }
  return freed;
}

LRESULT RpxBatchNotify(ReportInstance* inst, BOOL begin) {
  if (begin) {
    if (inst->batching) return 1;
    DWORD block = RpxLocalAlloc(inst->instanceHeap, LMEM_MOVEABLE | LMEM_ZEROINIT,
                                kQueueStep * sizeof(NotifyQueueEntry));
    if (!block) return 0;
    inst->queueBlock = block;
    inst->queueCapacity = kQueueStep;
    inst->queue = static_cast<NotifyQueueEntry*>(RpxLocalLock(block));
    inst->batching = 1;
    return 1;
  }
  if (!inst->batching) return 1;
  inst->batching = 0;
  static const WORD passes[] = {RPXK_FIELD, RPXK_LINE,  RPXK_GRAPHIC, RPXK_PICTURE,
                                RPXK_BLOCK, RPXK_LEVEL, RPXK_INPUT,   RPXK_REPORT};
  // A callback may start a new batch; deliver from this queue only.
  DWORD block = inst->queueBlock;
  WORD capacity = inst->queueCapacity;
  NotifyQueueEntry* q = inst->queue;
  inst->queue = nullptr;
  inst->queueBlock = 0;
  inst->queueCapacity = 0;
  for (WORD kind : passes) {
    for (WORD i = 0; i < capacity; ++i) {
      NotifyQueueEntry entry = q[i];
      if (entry.id && entry.kind == kind) RpxNotifyClients(inst, entry.id, entry.event, entry.kind, entry.d, entry.e);
    }
  }
  RpxLocalUnlock(HIWORD(block), LOWORD(block));
  RpxLocalFree(HIWORD(block), LOWORD(block));
  return 1;
}
