// Pictures: rectangles of a block that show an embedded object of the object manager,
// either static (stored with the report) or the value of an object input or variable.
//
// Invariants: a picture owns its object (deleted with it or when replaced); an object
// and a binding never coexist after a change through these operations (binding drops
// the object, a new object drops the binding's kind); the block's and the report's
// picture counts follow every creation and deletion. New pictures go to the head of
// their block's list.
#include <algorithm>
#include <cstring>

#include "platform/objlib/objlib.h"
#include "report/engine/model/rpx_model.h"

namespace {

// Returns null when the id does not resolve to a picture record, so callers test the result before
// touching it.
PictureItem* Picture(ReportInstance* inst, WORD id) { return RpxRecord<PictureItem>(inst, id, RPXK_PICTURE); }

// Passes the owning block's id as the event's first data word. During a batch, repeated changes of
// one picture collapse into a single queue entry, and a change after a still queued creation adds
// nothing.
void Changed(ReportInstance* inst, PictureItem* p) {
  RpxNotifyClients(inst, p->placed.id, RPXN_CHANGED, RPXK_PICTURE, p->placed.owner, 0);
}

// Overwrites the slot without releasing it, so a slot in use has to go through FreeFile first.
// With an empty file name or another graphic type the slot simply stays zeroed.
void LoadFile(PictureItem* p) {
  std::memset(p->slot, 0, sizeof p->slot);
  if (p->fileName[0] && p->type == RPXGRAPHIC_PICTURE) RpxLoadPictureSlot(p->slot, p->fileName, nullptr);
}

// The current type decides whether there is a slot to release, so this has to run before a new
// type or file is copied into the item.
void FreeFile(PictureItem* p) {
  if (p->type == RPXGRAPHIC_PICTURE) RpxFreePictureSlot(p->slot);
  std::memset(p->slot, 0, sizeof p->slot);
}

// The slot is copied byte for byte, not loaded anew: the picture keeps ownership, and SetPicture
// or deletion releases what the caller's copy refers to.
LRESULT GetPicture(ReportInstance* inst, WORD id, RpxPictureInfo* out) {
  PictureItem* p = Picture(inst, id);
  if (!p || !out) return 0;
  RpxGraphicInfo& g = out->graphic;
  g.block = p->placed.owner;
  g.next = p->placed.next;
  g.x = p->placed.x;
  g.y = p->placed.y;
  g.width = p->placed.width;
  g.height = p->placed.height;
  g.borderStyle = p->borderStyle;
  g.frameWord = p->frameWord;
  std::memcpy(g.options, p->options, sizeof g.options);
  g.placement = p->placement;
  g.hScale = p->hScale;
  g.vScale = p->vScale;
  g.type = p->type;
  std::memcpy(g.fileName, p->fileName, sizeof g.fileName);
  std::memcpy(g.slot, p->slot, sizeof g.slot);
  out->busy = p->busy;
  return 1;
}

// The record must name an existing block even though the picture does not move there. The embedded
// object, the binding and the busy flag stay as they were.
LRESULT SetPicture(ReportInstance* inst, WORD id, const RpxPictureRecord* r) {
  PictureItem* p = Picture(inst, id);
  if (!p || !r || !RpxRecord<ReportBlock>(inst, r->graphic.block, RPXK_BLOCK)) return 0;
  RpxCopyPlacedLook(p, &r->graphic);  // the picture stays in its own block
  FreeFile(p);
  RpxCopyPictureFile(p, &r->graphic);
  LoadFile(p);
  Changed(inst, p);
  return 1;
}

// The kind is written as soon as the item is found, even if its type is not object, so it means
// something only when the result is true.
bool ItemOfObjectType(ReportInstance* inst, WORD item, WORD* kind) {
  if (auto* in = RpxRecord<RpxInputPrefix>(inst, item, RPXK_INPUT)) {
    *kind = RPXK_INPUT;
    return in->type == RPXTYPE_OBJECT;
  }
  if (auto* v = RpxRecord<RpxVariablePrefix>(inst, item, RPXK_VARIABLE)) {
    *kind = RPXK_VARIABLE;
    return v->type == RPXTYPE_OBJECT;
  }
  return false;
}

}  // namespace

WORD RpxCreatePicture(ReportInstance* inst, const RpxPictureRecord* r, BOOL notify) {
  auto* b = r ? RpxRecord<ReportBlock>(inst, r->graphic.block, RPXK_BLOCK) : nullptr;
  if (!b) return 0;
  WORD id = RpxAllocObject(inst, sizeof(PictureItem), RPXK_PICTURE);
  if (!id) return 0;
  // Looked up again because the allocation may relocate records; the earlier pointer served only
  // to validate the block.
  b = RpxRecord<ReportBlock>(inst, r->graphic.block, RPXK_BLOCK);
  PictureItem* p = Picture(inst, id);
  p->placed.owner = r->graphic.block;
  RpxCopyPlacedLook(p, &r->graphic);
  RpxCopyPictureFile(p, &r->graphic);
  LoadFile(p);
  p->busy = r->busy;
  // Head insertion: with a list 7, 5 and a new id 9, the order becomes 9, 7, 5.
  p->placed.next = b->firstPicture;
  b->firstPicture = id;
  ++b->pictureCount;
  ++inst->pictureCount;
  if (notify) RpxNotifyClients(inst, id, RPXN_CREATED, RPXK_PICTURE, r->graphic.block, 0);
  return id;
}

// The result is reversed compared with the setters: 0 means deleted, and the id itself comes back
// when no such picture exists.
LRESULT RpxDeletePicture(ReportInstance* inst, WORD id) {
  PictureItem* p = Picture(inst, id);
  if (!p) return id;
  // Kept in a local because the notification needs it after the record has been freed.
  WORD blockId = p->placed.owner;
  if (auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK)) {
    RpxUnchain(inst, &b->firstPicture, id, p->placed.next, RPXK_PICTURE);
    // The test keeps an unsigned count from wrapping below zero.
    if (b->pictureCount) --b->pictureCount;
  }
  if (inst->pictureCount) --inst->pictureCount;
  FreeFile(p);
  if (p->object) OBXMDELETEOBJECT(p->object);
  p->object = 0;
  RpxFreeObject(inst, id);
  if (!inst->closing) RpxNotifyClients(inst, id, RPXN_DELETED, RPXK_PICTURE, blockId, 0);
  return 0;
}

void RpxMovePicture(ReportInstance* inst, WORD id, SHORT dy, SHORT dx) {
  PictureItem* p = Picture(inst, id);
  if (!p) return;
  // The sum is computed as int and stopped at the block's left edge: x 10 moved by -25 gives 0,
  // not -15.
  p->placed.x = static_cast<SHORT>(std::max(0, p->placed.x + dx));
  p->placed.y = static_cast<SHORT>(std::max(0, p->placed.y + dy));
  Changed(inst, p);
}

// One handler serves three messages; the message decides which of the two values is applied and
// the other is ignored. Unlike RpxMovePicture, negative positions are stored as given.
LRESULT RpxSetPictureHorizontal(ReportInstance* inst, UINT message, WORD id, SHORT x, SHORT width) {
  PictureItem* p = Picture(inst, id);
  if (!p) return 0;
  if (message == RPXM_SETOBJECTX || message == RPXM_SETOBJECTXWIDTH) p->placed.x = x;
  if (message == RPXM_SETOBJECTWIDTH || message == RPXM_SETOBJECTXWIDTH) p->placed.width = width;
  Changed(inst, p);
  return 1;
}

LRESULT RpxSetPictureVertical(ReportInstance* inst, UINT message, WORD id, SHORT y, SHORT height) {
  PictureItem* p = Picture(inst, id);
  if (!p) return 0;
  if (message == RPXM_SETOBJECTY || message == RPXM_SETOBJECTYHEIGHT) p->placed.y = y;
  if (message == RPXM_SETOBJECTHEIGHT || message == RPXM_SETOBJECTYHEIGHT) p->placed.height = height;
  Changed(inst, p);
  return 1;
}

// Measures from the picture's left edge, without subtracting its own width: a block 500 wide and x
// 120 give 380. The result is negative if the picture starts beyond the block's right edge.
LONG RpxPictureRoomRight(ReportInstance* inst, WORD id) {
  PictureItem* p = Picture(inst, id);
  auto* b = p ? RpxRecord<ReportBlock>(inst, p->placed.owner, RPXK_BLOCK) : nullptr;
  return b ? static_cast<LONG>(b->width) - p->placed.x : 0;
}

LRESULT RpxSetPictureObject(ReportInstance* inst, WORD id, DWORD object) {
  PictureItem* p = Picture(inst, id);
  if (!p) return 0;
  // Without this exit, setting the same object again would delete it and then store the dead
  // handle.
  if (p->object == object) return 1;
  if (p->object) OBXMDELETEOBJECT(p->object);
  p->object = object;
  // Must be tested before boundKind is cleared below. Only an input binding loses its item id and
  // invalidates the used marks here.
  if (p->boundKind == RPXK_INPUT && p->boundItem) {
    RpxInvalidateUsedMarks(inst);
    p->boundItem = 0;
  }
  p->boundKind = 0;  // a variable binding keeps its id, with no kind
  Changed(inst, p);
  return 1;
}

// Accepts variables as well as inputs, provided their type is object. Item 0 removes the binding
// and leaves any embedded object in place.
LRESULT RpxLinkPictureInput(ReportInstance* inst, WORD id, WORD item) {
  PictureItem* p = Picture(inst, id);
  if (!p) return 0;
  if (!item) {
    p->boundItem = p->boundKind = 0;
    RpxInvalidateUsedMarks(inst);
    Changed(inst, p);
    return 1;
  }
  WORD kind = 0;
  // Checked before anything is changed, so a refused item leaves the picture's object and binding
  // intact.
  if (!ItemOfObjectType(inst, item, &kind)) return 0;
  if (p->object) OBXMDELETEOBJECT(p->object);
  p->object = 0;
  p->boundItem = item;
  p->boundKind = kind;
  RpxInvalidateUsedMarks(inst);
  Changed(inst, p);
  return 1;
}

WORD RpxFindPictureOfObject(ReportInstance* inst, DWORD object, WORD* outBlock) {
  // Pictures without an object hold 0, so a search for 0 would match one of them.
  if (!object) return 0;
  struct Search {
    DWORD object;
    const PictureItem* found;
  } search{object, nullptr};
  RpxForEachReportPicture(
      inst,
      [](ReportInstance*, void* record, LPARAM user) -> BOOL {
        auto* p = static_cast<const PictureItem*>(record);
        auto* s = reinterpret_cast<Search*>(user);
        // TRUE continues the enumeration; FALSE below ends it at the first match.
        if (p->object != s->object) return TRUE;
        s->found = p;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 0;
  if (outBlock) *outBlock = search.found->placed.owner;
  return search.found->placed.id;
}

// Finds the picture by its object handle, since the callback gets no picture id. Each accepted
// code clears the busy flag and reports a change; the result is 1 in every case.
extern "C" LONG CALLBACK RPXOBXMNOTIFY(DWORD, DWORD object, WORD code, LPVOID instance) {
  auto* inst = static_cast<ReportInstance*>(instance);
  if (!inst || (code != 0 && code != 1 && code != 2 && code != 7)) return 1;
  PictureItem* p = Picture(inst, RpxFindPictureOfObject(inst, object, nullptr));
  if (!p) return 1;
  if (code == 7) {
    // The server gave the object up: keep it aside until the next one or the report's end.
    if (inst->objHandled) OBXMDELETEOBJECT(inst->objHandled);
    inst->objHandled = object;
    // Ownership has passed to objHandled; clearing the handle keeps a later deletion of the
    // picture from deleting the object a second time.
    p->object = 0;
  }
  p->busy = 0;
  Changed(inst, p);
  return 1;
}

// A result of 0 can come from a recognised message too, so the caller has to look at handled to
// tell whether the message belonged here.
LRESULT RpxPictureMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_CREATEPICTURE:
      return RpxCreatePicture(inst, reinterpret_cast<const RpxPictureRecord*>(lParam), TRUE);
    case RPXM_GETPICTURE:
      return GetPicture(inst, id, reinterpret_cast<RpxPictureInfo*>(lParam));
    case RPXM_SETPICTURE:
      return SetPicture(inst, id, reinterpret_cast<const RpxPictureRecord*>(lParam));
    case RPXM_GETPICTUREOBJECT: {
      PictureItem* p = Picture(inst, id);
      return p ? static_cast<LRESULT>(p->object) : 0;
    }
    case RPXM_SETPICTUREOBJECT:
      return RpxSetPictureObject(inst, id, static_cast<DWORD>(lParam));
    case RPXM_GETPICTUREFLAG: {
      PictureItem* p = Picture(inst, id);
      return p ? p->busy : 0;
    }
    case RPXM_LINKPICTUREINPUT:
      return RpxLinkPictureInput(inst, id, LOWORD(lParam));
    case RPXM_GETPICTUREINPUT: {
      PictureItem* p = Picture(inst, id);
      // Low word is the item, high word its kind. After an object replaces a variable binding the
      // item remains with kind 0, so the kind tells whether a binding is in force.
      return p ? static_cast<LRESULT>(MAKELONG(p->boundItem, p->boundKind)) : 0;
    }
  }
  *handled = false;
  return 0;
}
