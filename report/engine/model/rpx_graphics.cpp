// Graphic items: boxes and pictures loaded from files, placed freely in a block.
// New items go to the head of their block's list; the block and the instance count
// them. An item owns its loaded picture (freed with the item or when replaced).
#include <cstring>

#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// Creates, reads, changes and deletes placed graphic records and manages the picture handle kept
// in each record's slot. RpxGraphicMessage routes the create, get and set messages to the
// functions here, while deletion has its own entry point. A picture must be freed before its slot
// is refilled, since loading starts by zeroing the slot. Creation links a record into its block
// before clients are told, and deletion unlinks it before the record is freed.
GraphicItem* Graphic(ReportInstance* inst, WORD id) { return RpxRecord<GraphicItem>(inst, id, RPXK_GRAPHIC); }

void LoadPicture(GraphicItem* g, HWND owner) {
  // Clearing first leaves a zero handle for boxes, for items without a file name and after a
  // failed load, so a later free does nothing.
  std::memset(g->slot, 0, sizeof g->slot);
  if (g->fileName[0] && g->type == RPXGRAPHIC_PICTURE) RpxLoadPictureSlot(g->slot, g->fileName, owner);
}

void FreePicture(GraphicItem* g) {
  if (g->type == RPXGRAPHIC_PICTURE) RpxFreePictureSlot(g->slot);
  std::memset(g->slot, 0, sizeof g->slot);
}

LRESULT GetGraphic(ReportInstance* inst, WORD id, RpxGraphicInfo* out) {
  GraphicItem* g = id && out ? Graphic(inst, id) : nullptr;
  if (!g) return 0;
  // Saved because the assignment below replaces the whole struct; the caller gets this field back
  // unchanged.
  WORD notWritten = out->notWritten;
  *out = RpxGraphicInfo{notWritten, g->placed.owner, g->placed.next, g->placed.x, g->placed.y, g->placed.width,
                        g->placed.height, g->borderStyle, g->frameWord, {}, g->placement, g->hScale, g->vScale,
                        g->type, {}, {}};
  std::memcpy(out->options, g->options, sizeof out->options);
  std::memcpy(out->fileName, g->fileName, sizeof out->fileName);
  std::memcpy(out->slot, g->slot, sizeof out->slot);
  return 1;
}

LRESULT SetGraphic(ReportInstance* inst, WORD id, const RpxGraphicRecord* r) {
  GraphicItem* g = Graphic(inst, id);
  // The record's block must exist even though the item is not moved to it.
  if (!g || !r || !RpxRecord<ReportBlock>(inst, r->block, RPXK_BLOCK)) return 0;
  RpxCopyPlacedLook(g, r);  // the item stays in its own block
  // Must come before LoadPicture, which zeroes the slot and would lose the old handle.
  FreePicture(g);
  RpxCopyPictureFile(g, r);
  LoadPicture(g, nullptr);
  RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_GRAPHIC, g->placed.owner, 0);
  return 1;
}

}  // namespace

BOOL RpxLoadPictureSlot(BYTE* slot, const char* fileName, HWND owner) {
  std::memset(slot, 0, 8);
  CtrlPicture picture{};
  if (CtrlLoadPicture(&picture, fileName)) {
    // Copied only on success, so a failed load leaves the eight slot bytes at zero.
    std::memcpy(slot, &picture, sizeof picture);
    return TRUE;
  }
  ToolsMessageBox(RpxEngineModule(), owner, IDS_RPX_NOTBMP, IDS_RPX_REPORT, reinterpret_cast<LPARAM>(fileName),
                  MB_ICONEXCLAMATION);
  return FALSE;
}

void RpxFreePictureSlot(BYTE* slot) {
  WORD h;
  // The slot's first WORD is the picture handle; zero means nothing is loaded. Clearing the slot
  // afterwards makes a second call harmless.
  std::memcpy(&h, slot, sizeof h);
  if (h) CtrlFreePicture(h);
  std::memset(slot, 0, 8);
}

WORD RpxCreateGraphic(ReportInstance* inst, const RpxGraphicRecord* r, BOOL notify) {
  if (!r || !RpxRecord<ReportBlock>(inst, r->block, RPXK_BLOCK)) return 0;
  WORD id = RpxAllocObject(inst, sizeof(GraphicItem), RPXK_GRAPHIC);
  if (!id) return 0;
  GraphicItem* g = Graphic(inst, id);
  g->placed.owner = r->block;
  RpxCopyPlacedLook(g, r);
  RpxCopyPictureFile(g, r);
  // A picture that cannot be loaded does not stop creation: the item is still linked, counted and
  // its id returned.
  LoadPicture(g, nullptr);
  auto* b = RpxRecord<ReportBlock>(inst, r->block, RPXK_BLOCK);
  // With 7 -> 4 in the list, a new item 9 gives 9 -> 7 -> 4.
  g->placed.next = b->firstGraphic;
  b->firstGraphic = id;
  ++b->graphicCount;
  ++inst->graphicCount;
  if (notify) RpxNotifyClients(inst, id, RPXN_CREATED, RPXK_GRAPHIC, r->block, 0);
  return id;
}

LRESULT RpxDeleteGraphic(ReportInstance* inst, WORD id) {
  GraphicItem* g = Graphic(inst, id);
  // Returns the id itself when there is no such graphic and 0 on success, the reverse of the get
  // and set results.
  if (!g) return id;
  WORD blockId = g->placed.owner;
  if (auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK)) {
    // Needs the item's next link, so it runs before the record is freed.
    RpxUnchain(inst, &b->firstGraphic, id, g->placed.next, RPXK_GRAPHIC);
    if (b->graphicCount) --b->graphicCount;
  }
  if (inst->graphicCount) --inst->graphicCount;
  FreePicture(g);
  RpxFreeObject(inst, id);
  if (!inst->closing) RpxNotifyClients(inst, id, RPXN_DELETED, RPXK_GRAPHIC, blockId, 0);
  return 0;
}

// A result of 0 can also mean a handled request failed, so the caller must look at handled to tell
// the two apart.
LRESULT RpxGraphicMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_CREATEGRAPHIC:
      return RpxCreateGraphic(inst, reinterpret_cast<const RpxGraphicRecord*>(lParam), TRUE);
    case RPXM_GETGRAPHIC:
      return GetGraphic(inst, static_cast<WORD>(wParam), reinterpret_cast<RpxGraphicInfo*>(lParam));
    case RPXM_SETGRAPHIC:
      return SetGraphic(inst, static_cast<WORD>(wParam), reinterpret_cast<const RpxGraphicRecord*>(lParam));
  }
  *handled = false;
  return 0;
}
