// Blocks: the header, detail and footer bands of the levels. A block's width
// follows the page, its height follows its lines; it holds lines, graphic items
// and pictures, a break mode, a minimum height and the design-view flags.
#include <cstring>
#include <initializer_list>

#include "platform/win/win.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// The result points into inst->bands, so callers can both test a band and fill or clear it through
// the same pointer. The level number indexes the array directly, and any kind other than header or
// detail lands on the footer word, so the level number has to be below RPX_LEVELSLOTS and the kind
// valid before the call.
WORD* BandWord(ReportInstance* inst, WORD levelNumber, WORD blockKind) {
  RpxBandSlot& band = inst->bands[levelNumber];
  return blockKind == RPXBLOCK_HEADER ? &band.header : blockKind == RPXBLOCK_DETAIL ? &band.detail : &band.footer;
}

// A level holds at most one block per band: an occupied slot gives 0, as do a kind beyond the
// footer, an unknown level and a failed allocation. A new block starts shown, with its width
// already worked out from the page.
WORD CreateBlock(ReportInstance* inst, const RpxBlockCreate* c) {
  if (!c || c->blockKind > RPXBLOCK_FOOTER) return 0;
  auto* lv = RpxRecord<GroupLevel>(inst, c->levelId, RPXK_LEVEL);
  if (!lv || lv->number >= RPX_LEVELSLOTS) return 0;
  WORD* place = BandWord(inst, lv->number, c->blockKind);
  if (*place) return 0;
  WORD id = RpxAllocObject(inst, sizeof(ReportBlock), RPXK_BLOCK);
  if (!id) return 0;
  auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
  b->blockKind = c->blockKind;
  b->breakMode = c->breakMode;
  b->levelId = lv->id;
  b->levelNumber = lv->number;
  b->flags = RPXBLOCKF_SHOWN;
  RpxSetBlockWidth(inst, b);
  *place = id;
  // Sent once the band slot is filled, so a client that reacts to the message already finds the
  // block in its place.
  RpxNotifyClients(inst, id, RPXN_CREATED, RPXK_BLOCK, 0, 0);
  return id;
}

LRESULT GetBlockInfo(ReportInstance* inst, WORD id, LPARAM lParam) {
  auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
  auto* out = reinterpret_cast<RpxBlockInfo*>(lParam);
  if (!b || !out) return 0;
  *out = RpxBlockInfo{RPXK_BLOCK,    b->blockKind,    b->levelNumber, b->breakMode,   b->levelId,
                      b->firstLine, b->firstGraphic, b->width,       b->linesHeight, b->lineCount};
  return 1;
}

// Appends a string-table text, at most 74 bytes of it.
bool AppendString(char* out, UINT id) {
  char text[75];
  if (!LoadString(RpxEngineModule(), id, text, 74)) return false;
  std::strcat(out, text);
  return true;
}

// Builds the caption in the caller's buffer. Outside the break groups it is the level's text
// followed by the header or footer text, and a detail block gets the level's text alone. In a
// break group a header or footer reads as its own text, then ": ", then the key's name.
LRESULT BlockCaption(ReportInstance* inst, WORD id, LPARAM lParam) {
  auto* out = reinterpret_cast<char*>(lParam);
  if (!inst->engineWindow || !out) return 0;
  RpxBlockInfo info;
  if (!GetBlockInfo(inst, id, reinterpret_cast<LPARAM>(&info))) return 0;
  auto* lv = RpxRecord<GroupLevel>(inst, info.levelId, RPXK_LEVEL);
  if (!lv) return 0;
  bool group = info.levelNumber >= RPXLEVEL_FIRSTGROUP && info.levelNumber <= RPXLEVEL_LASTGROUP;
  if (!group) {
    out[0] = 0;
    UINT base = info.levelNumber == RPXLEVEL_PAGE     ? IDS_RPX_PAGECAPTION
                : info.levelNumber == RPXLEVEL_DETAIL ? IDS_RPX_DETAILCAPTION
                                                      : IDS_RPX_REPORTCAPTION;
    if (!AppendString(out, base)) return 0;
    if (info.blockKind == RPXBLOCK_HEADER && !AppendString(out, IDS_RPX_HEADERCAPTION)) return 0;
    if (info.blockKind == RPXBLOCK_FOOTER && !AppendString(out, IDS_RPX_FOOTERCAPTION)) return 0;
    return 1;
  }
  const char* name = "";
  // A level whose key is not an input keeps the empty name, so its header or footer caption ends
  // after the ": ".
  if (auto* input = RpxRecord<RpxInputPrefix>(inst, lv->keyInput, RPXK_INPUT)) name = input->name;
  if (info.blockKind == RPXBLOCK_DETAIL) {
    // A detail block in a break group: the key's name goes after what the buffer holds.
    std::strcat(out, name);
    return 1;
  }
  out[0] = 0;
  if (!AppendString(out, info.blockKind == RPXBLOCK_HEADER ? IDS_RPX_HEADERCAPTION : IDS_RPX_FOOTERCAPTION))
    return 0;
  std::strcat(out, ": ");
  // At most 64 bytes of the name are taken, so a 70-byte name loses its last 6. The copy brings no
  // terminator along, which is why one is written after it.
  size_t n = strnlen(name, 64);
  size_t at = std::strlen(out);
  std::memcpy(out + at, name, n);
  out[at + n] = 0;
  return 1;
}

// Returns 0 whether or not anything changed. An unchanged mode leaves early, so it neither marks
// the report as modified nor notifies clients.
LRESULT SetBlockBreakMode(ReportInstance* inst, ReportBlock* b, WORD mode) {
  if (b->breakMode == mode) return 0;
  RpxReleaseClipboardPages(inst, TRUE);
  b->breakMode = mode;
  // A block with a break mode of its own keeps no breaks on its lines; setting the mode back to 0
  // does not bring the line breaks back.
  if (mode) RpxClearBlockLineBreaks(inst, b);
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, b->id, RPXN_CHANGED, RPXK_BLOCK, 0, 0);
  return 0;
}

// Returns the previous height, not a success code. Negative input counts as 0, so -5 on a block
// whose minimum is already 0 changes nothing.
LRESULT SetBlockMinHeight(ReportInstance* inst, ReportBlock* b, LPARAM lParam) {
  WORD value = static_cast<WORD>(lParam < 0 ? 0 : lParam);
  WORD old = b->minHeight;
  if (old == value) return old;
  RpxReleaseClipboardPages(inst, TRUE);
  b->minHeight = value;
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, b->id, RPXN_CHANGED, RPXK_BLOCK, 0, 0);
  return old;
}

// Returns the previous state as 1 or 0, so a caller can put it back later.
LRESULT SetBlockShown(ReportInstance* inst, ReportBlock* b, BOOL shown) {
  WORD old = (b->flags & RPXBLOCKF_SHOWN) ? 1 : 0;
  WORD now = shown ? 1 : 0;
  if (old != now) {
    RpxReleaseClipboardPages(inst, TRUE);
    b->flags = static_cast<BYTE>(now ? (b->flags | RPXBLOCKF_SHOWN) : (b->flags & ~RPXBLOCKF_SHOWN));
  }
  return old;
}

bool IsGroupHeader(const ReportBlock* b) {
  return b->blockKind == RPXBLOCK_HEADER && b->levelNumber >= RPXLEVEL_FIRSTGROUP &&
         b->levelNumber <= RPXLEVEL_LASTGROUP;
}

// Only headers of break groups can be expanded. The result is 1 just when the state changed;
// asking for the state the block already has gives 0, as does a wrong id. inst->expandedHeaders
// moves together with the flag, so the flag should not be set elsewhere without the counter.
LRESULT SetExpanded(ReportInstance* inst, WORD id, BOOL on) {
  auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
  if (!b || !IsGroupHeader(b)) return 0;
  bool was = (b->flags & RPXBLOCKF_EXPANDED) != 0;
  bool now = on != 0;
  if (was == now) return 0;
  if (now) {
    b->flags |= RPXBLOCKF_EXPANDED;
    ++inst->expandedHeaders;
  } else {
    b->flags = static_cast<BYTE>(b->flags & ~RPXBLOCKF_EXPANDED);
    // The test keeps the counter from going below zero.
    if (inst->expandedHeaders) --inst->expandedHeaders;
  }
  RpxSetModified(inst, 1);
  return 1;
}

// Calls f(block) for the block named by wParam, or for every block when it is 0.
template <class F>
LRESULT ForBlocks(ReportInstance* inst, WORD id, F f) {
  if (id) {
    auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
    if (!b) return 0;
    return f(b) ? 1 : 0;
  }
  // A callback that returns false turns the result to 0 but does not end the walk, so the
  // remaining blocks are still handled. Empty slots do not count as failures.
  LRESULT all = 1;
  for (int slot = 0; slot < RPX_LEVELSLOTS; ++slot) {
    // The band is copied because the callbacks send messages that can change the report; each id
    // is then looked up again just before its use.
    RpxBandSlot band = inst->bands[slot];
    for (WORD bid : {band.header, band.detail, band.footer})
      if (auto* b = RpxRecord<ReportBlock>(inst, bid, RPXK_BLOCK))
        if (!f(b)) all = 0;
  }
  return all;
}

// Graphic items (kind 16) or pictures (kind 256) of a block below its lines move
// to the top; without lines they are deleted.
bool FitItems(ReportInstance* inst, ReportBlock* b, WORD kind) {
  // The id outlives the deletions below, while the block pointer is fetched anew on each round.
  WORD blockId = b->id;
  if (b->lineCount == 0) {
    for (;;) {
      b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
      WORD first = b ? (kind == RPXK_GRAPHIC ? b->firstGraphic : b->firstPicture) : 0;
      // A nonzero answer means that the item was not deleted. Leaving then matters, because the
      // same item would still be first and the loop would not end.
      if (!first || RpxSendSelf(inst, RPXM_DELETEOBJECT, first, 0) != 0) break;
    }
    return true;
  }
  // The usable height is the larger of the two. With lines of 300 and a minimum of 450 the limit
  // is 450: an item at y 449 stays, one at 450 moves to 0.
  LONG limit = b->linesHeight > b->minHeight ? b->linesHeight : b->minHeight;
  for (WORD at = kind == RPXK_GRAPHIC ? b->firstGraphic : b->firstPicture; at;) {
    auto* item = RpxRecord<RpxPlacedItem>(inst, at, kind);
    if (!item) break;
    // Read before the message is sent, so the walk does not depend on the item's record
    // afterwards.
    WORD next = item->next;
    if (item->y >= limit) RpxSendSelf(inst, RPXM_SETOBJECTY, at, 0);
    at = next;
  }
  return true;
}

// Gives a block that has items but no lines its first line. FitItems deletes the items of a block
// without lines, so this has to run first if they are to be kept. Having nothing to do counts as
// success.
bool AddLineForItems(ReportInstance* inst, ReportBlock* b, WORD kind) {
  WORD first = kind == RPXK_GRAPHIC ? b->firstGraphic : b->firstPicture;
  if (b->lineCount || !first) return true;
  RpxLineCreate c{b->id, 0, 0, 0, 0};
  return RpxSendSelf(inst, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&c)) != 0;
}

}  // namespace

// Page width less both margins, for example 850 - 100 - 100 = 650. The pixel width is derived from
// the same value, so the two have to be set together.
void RpxSetBlockWidth(ReportInstance* inst, ReportBlock* block) {
  LONG w = static_cast<LONG>(inst->pageWidth) - inst->left - inst->right;
  block->width = static_cast<WORD>(w);
  block->widthPixels = static_cast<WORD>(RpxInchesToPixels(static_cast<SHORT>(w), FALSE));
}

BOOL RpxUpdateBlockWidths(ReportInstance* inst) {
  for (int slot = 0; slot < RPX_LEVELSLOTS; ++slot) {
    RpxBandSlot band = inst->bands[slot];
    for (WORD id : {band.header, band.detail, band.footer})
      if (auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK)) {
        RpxSetBlockWidth(inst, b);
        // The lines were laid out for the old width, so each block is laid out again as soon as
        // its width is set.
        RpxLayoutBlockLines(inst, b);
      }
  }
  return TRUE;
}

// Changes the lines only; marking the report as modified and notifying clients is left to the
// caller, as SetBlockBreakMode does.
void RpxClearBlockLineBreaks(ReportInstance* inst, ReportBlock* block) {
  RpxForEachLine(
      inst, block,
      [](ReportInstance*, void* line, LPARAM) -> BOOL {
        static_cast<BlockLine*>(line)->breakMode = 0;
        return TRUE;
      },
      0);
}

// Walks the chain from the first line and gives 0 for an unknown or empty block. Pasting passes
// the result as the previous line in order to append.
WORD RpxLastLine(ReportInstance* inst, WORD blockId) {
  auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
  WORD last = 0;
  for (WORD at = b ? b->firstLine : 0; at;) {
    auto* line = RpxRecord<BlockLine>(inst, at, RPXK_LINE);
    if (!line) break;
    last = at;
    at = line->next;
  }
  return last;
}

// Returns 0 on success and the block's own id when the block cannot be found, the convention that
// the RPXM_DELETEOBJECT loops test for. The contents go first, while the block they belong to
// still exists.
LRESULT RpxDeleteBlock(ReportInstance* inst, WORD blockId) {
  // Each deletion goes through the dispatcher, always taking the first that is left.
  for (WORD kind : {RPXK_LINE, RPXK_GRAPHIC, RPXK_PICTURE}) {
    for (;;) {
      auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
      if (!b) return blockId;
      WORD first = kind == RPXK_LINE ? b->firstLine : kind == RPXK_GRAPHIC ? b->firstGraphic : b->firstPicture;
      if (!first || RpxSendSelf(inst, RPXM_DELETEOBJECT, first, 0) != 0) break;
    }
  }
  auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
  if (!b) return blockId;
  WORD* place = b->levelNumber < RPX_LEVELSLOTS ? BandWord(inst, b->levelNumber, b->blockKind) : nullptr;
  // The slot is cleared only if it still names this block, so a band that holds another block is
  // left alone.
  if (place && *place == blockId) *place = 0;
  RpxFreeObject(inst, blockId);
  // The record is already freed here, so clients can use the id only to drop their own references.
  RpxNotifyClients(inst, blockId, RPXN_DELETED, RPXK_BLOCK, 0, 0);
  return 0;
}

LRESULT RpxBlockMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_CREATEBLOCK:
      return CreateBlock(inst, reinterpret_cast<const RpxBlockCreate*>(lParam));
    case RPXM_GETBLOCKINFO:
      return GetBlockInfo(inst, id, lParam);
    case RPXM_GETFIRSTPICTURE: {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      return b ? b->firstPicture : 0;
    }
    case RPXM_GETBLOCKCAPTION:
      return BlockCaption(inst, id, lParam);
    case RPXM_SETBREAKMODE:
    case RPXM_GETBREAKMODE:
    case RPXM_SETSHOWN:
    case RPXM_GETSHOWN: {
      // These four messages serve blocks and levels alike; the kind of record behind the id
      // decides which one answers.
      if (auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK)) {
        switch (message) {
          case RPXM_SETBREAKMODE:
            return SetBlockBreakMode(inst, b, static_cast<WORD>(lParam));
          case RPXM_GETBREAKMODE:
            return b->breakMode;
          case RPXM_SETSHOWN:
            return SetBlockShown(inst, b, lParam != 0);
          default:
            return (b->flags & RPXBLOCKF_SHOWN) ? 1 : 0;
        }
      }
      if (auto* lv = RpxRecord<GroupLevel>(inst, id, RPXK_LEVEL)) {
        switch (message) {
          case RPXM_SETBREAKMODE:
            return RpxSetLevelBreakMode(inst, lv, static_cast<WORD>(lParam));
          case RPXM_GETBREAKMODE:
            return lv->breakMode;
          case RPXM_SETSHOWN:
            return RpxSetLevelShown(inst, lv, lParam != 0);
          default:
            return (lv->flags & RPXLEVELF_SHOWN) ? 1 : 0;
        }
      }
      // Lines answer these through their own handler.
      *handled = false;
      return 0;
    }
    case RPXM_SETMINHEIGHT:
    case RPXM_GETMINHEIGHT: {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      // Lines take the minimum height messages too, for example when lines are pasted, so an id
      // that is not a block is passed on instead of being answered with 0.
      if (!b) {
        *handled = false;
        return 0;
      }
      return message == RPXM_SETMINHEIGHT ? SetBlockMinHeight(inst, b, lParam) : b->minHeight;
    }
    case RPXM_SETEXPANDED:
      return SetExpanded(inst, id, lParam != 0);
    case RPXM_GETEXPANDED: {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      return (b && IsGroupHeader(b) && (b->flags & RPXBLOCKF_EXPANDED)) ? 1 : 0;
    }
    case RPXM_FITGRAPHICS:
      return ForBlocks(inst, id, [&](ReportBlock* b) { return FitItems(inst, b, RPXK_GRAPHIC); });
    case RPXM_FITPICTURES:
      return ForBlocks(inst, id, [&](ReportBlock* b) { return FitItems(inst, b, RPXK_PICTURE); });
    case RPXM_ADDLINEFORGRAPHICS:
      return ForBlocks(inst, id, [&](ReportBlock* b) { return AddLineForItems(inst, b, RPXK_GRAPHIC); });
    case RPXM_ADDLINEFORPICTURES:
      return ForBlocks(inst, id, [&](ReportBlock* b) { return AddLineForItems(inst, b, RPXK_PICTURE); });
  }
  *handled = false;
  return 0;
}
