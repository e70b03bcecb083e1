// Engine memory as the model sees it: records of the object heap by id, texts of
// the instance heap, and the engine's out-of-memory report.
#include <cstring>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

// Wraps the sub-heap calls so that the model can work with ids and stored values instead of
// pointers. An object is zero-filled, stamped with its id and kind, and found again through
// RpxObjectAt. A text is kept as a DWORD with its heap in the high word and its id in the low
// word.
WORD RpxAllocObject(ReportInstance* inst, UINT bytes, WORD kind) {
  DWORD v = RpxLocalAlloc(inst->objectHeap, LMEM_FIXED | LMEM_ZEROINIT, bytes);
  if (!v) return 0;
  auto* h = static_cast<RpxHeader*>(RpxLocalLock(v));
  h->id = LOWORD(v);
  h->kind = kind;
  return h->id;
}

void RpxFreeObject(ReportInstance* inst, WORD id) { RpxLocalFree(inst->objectHeap, id); }

void* RpxObjectAt(ReportInstance* inst, WORD id) {
  if (!inst || id == 0) return nullptr;
  return RpxSubHeapPointer(inst->objectHeap, id);
}

// The old text is freed first, even if storing then fails, so the caller must replace its value
// with the answer. Null and empty texts are stored as 0, which RpxTextOf reads back as "".
DWORD RpxStoreText(ReportInstance* inst, DWORD old, const char* text) {
  if (old) RpxLocalFree(HIWORD(old), LOWORD(old));
  if (!text || !*text) return 0;
  UINT n = static_cast<UINT>(std::strlen(text)) + 1;
  DWORD v = RpxLocalAlloc(inst->instanceHeap, LMEM_MOVEABLE | LMEM_ZEROINIT, n);
  if (!v) return 0;
  std::memcpy(RpxLocalLock(v), text, n);
  RpxLocalUnlock(HIWORD(v), LOWORD(v));
  return v;
}

const char* RpxTextOf(ReportInstance* inst, DWORD value) {
  if (!value) return "";
  auto* p = static_cast<const char*>(RpxSubHeapPointer(HIWORD(value), LOWORD(value)));
  return p ? p : "";
}

void RpxOutOfMemoryBox(ReportInstance* inst) {
  char text[160], caption[40];
  HINSTANCE module = RpxEngineModule();
  if (!LoadString(module, IDS_RPX_NORESOURCES, text, sizeof text)) text[0] = 0;
  if (!LoadString(module, IDS_RPX_REPORT, caption, sizeof caption)) caption[0] = 0;
  MessageBox(inst ? inst->ownerWindow : nullptr, text, caption, MB_SYSTEMMODAL | MB_ICONSTOP | MB_OK);
}
