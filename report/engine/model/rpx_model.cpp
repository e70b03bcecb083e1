// The report model core: finding objects by id, walking the model, report-order
// enumeration for clients, client longs, the client data block, the report text,
// the deletion dispatcher and the shared name check.
#include <cstring>
#include <initializer_list>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"

namespace {

// Inputs hold the next id as a plain WORD, while the other lists hold a far value (id, object
// heap) whose low word is the id. Variables need a case of their own because their type word comes
// before next, which shifts it two bytes from where totals and crosstabs have it.
WORD ListNext(const RpxHeader* h) {
  switch (h->kind) {
    case RPXK_INPUT:
      return reinterpret_cast<const RpxInputPrefix*>(h)->next;
    case RPXK_VARIABLE:
      return LOWORD(reinterpret_cast<const RpxVariablePrefix*>(h)->next);
    default:
      return LOWORD(reinterpret_cast<const RpxNamedPrefix*>(h)->next);
  }
}

// Head id of the list of a kind. Kinds without a list answer 0, which a walk takes as an empty
// list.
WORD ListHead(ReportInstance* inst, WORD kind) {
  switch (kind) {
    case RPXK_INPUT:
      return inst->firstInput;
    case RPXK_VARIABLE:
      return inst->firstVariable;
    case RPXK_TOTAL:
      return inst->firstTotal;
    case RPXK_CROSSTAB:
      return inst->firstCrosstab;
  }
  return 0;
}

// Object kinds that are found by their offset in the object heap.
bool IsHeapKind(WORD kind) {
  // The list kinds are left out on purpose: RpxLookupObject accepts one of those only when it is
  // linked into its list.
  switch (kind) {
    case RPXK_LEVEL:
    case RPXK_BLOCK:
    case RPXK_GRAPHIC:
    case RPXK_LINE:
    case RPXK_FIELD:
    case RPXK_PICTURE:
      return true;
  }
  return false;
}

// The name sits at a different offset by kind: byte 20 in an input, 14 in a variable, 12 in a
// total or crosstab. Reading it through the wrong prefix would start inside another field or
// partway into the name.
const char* ListName(const RpxHeader* h) {
  switch (h->kind) {
    case RPXK_INPUT:
      return reinterpret_cast<const RpxInputPrefix*>(h)->name;
    case RPXK_VARIABLE:
      return reinterpret_cast<const RpxVariablePrefix*>(h)->name;
    default:
      return reinterpret_cast<const RpxNamedPrefix*>(h)->name;
  }
}

}  // namespace

// Walks the list instead of going straight to the offset, so an id is found only if it is really
// linked into the list of that kind.
RpxHeader* RpxFindListItem(ReportInstance* inst, WORD id, WORD kind) {
  if (!inst || !id) return nullptr;
  for (WORD at = ListHead(inst, kind); at;) {
    auto* h = static_cast<RpxHeader*>(RpxObjectAt(inst, at));
    // A live record carries its own offset as its id. A link that fails this test or leads to
    // another kind ends the search as not found.
    if (!h || h->id != at || h->kind != kind) return nullptr;
    if (at == id) return h;
    at = ListNext(h);
  }
  return nullptr;
}

// Goes from the field's header in the object heap to its body in the field heap. The far value
// holds the handle in its low word and the heap in its high word; the body counts only if it
// repeats the field's id.
FieldBodyHeader* RpxFieldBody(ReportInstance* inst, WORD fieldId) {
  auto* f = RpxRecord<ReportField>(inst, fieldId, RPXK_FIELD);
  if (!f) return nullptr;
  auto* body = static_cast<FieldBodyHeader*>(RpxSubHeapPointer(HIWORD(f->body), LOWORD(f->body)));
  return (body && body->id == fieldId) ? body : nullptr;
}

// Tries the report, then the four lists, then the object heap. Each output may be null, and those
// given are cleared first, so they are defined on failure too. The meaning of sub depends on the
// kind: a level's number, a block's block kind, a field's line, or the owning block of a line,
// graphic or picture; it is 0 for the report and the list kinds.
BOOL RpxLookupObject(ReportInstance* inst, WORD id, WORD** slot, WORD* kind, WORD* sub, void** record) {
  if (slot) *slot = nullptr;
  if (kind) *kind = 0;
  if (sub) *sub = 0;
  if (record) *record = nullptr;
  if (!inst || !inst->reportId || !id) return FALSE;
  if (id == inst->reportId) {
    if (kind) *kind = RPXK_REPORT;
    if (slot) *slot = &inst->reportId;
    if (record) *record = RpxObjectAt(inst, id);
    return TRUE;
  }
  static const WORD listKinds[] = {RPXK_INPUT, RPXK_VARIABLE, RPXK_TOTAL, RPXK_CROSSTAB};
  for (WORD k : listKinds) {
    if (RpxHeader* h = RpxFindListItem(inst, id, k)) {
      if (kind) *kind = k;
      if (record) *record = h;
      return TRUE;
    }
  }
  auto* h = static_cast<RpxHeader*>(RpxObjectAt(inst, id));
  if (!h || h->id != id || !IsHeapKind(h->kind)) return FALSE;
  WORD s = 0;
  void* rec = h;
  switch (h->kind) {
    case RPXK_LEVEL: {
      auto* lv = reinterpret_cast<GroupLevel*>(h);
      s = lv->number;
      // The slot is the address inside the instance's band table, so a caller can change the entry
      // itself. It stays null when the level number lies outside the table.
      if (slot && lv->number < RPX_LEVELSLOTS) *slot = &inst->bands[lv->number].level;
      break;
    }
    case RPXK_BLOCK: {
      auto* b = reinterpret_cast<ReportBlock*>(h);
      s = b->blockKind;
      // A block kind other than header or detail is taken as a footer.
      if (slot && b->levelNumber < RPX_LEVELSLOTS) {
        RpxBandSlot& band = inst->bands[b->levelNumber];
        *slot = b->blockKind == RPXBLOCK_HEADER ? &band.header
                : b->blockKind == RPXBLOCK_DETAIL ? &band.detail
                                                   : &band.footer;
      }
      break;
    }
    case RPXK_FIELD: {
      // For a field the record handed out is the body, not the object heap header, because the
      // client long and the links are in the body. The outputs are filled after this switch, so a
      // field without a body leaves them cleared.
      FieldBodyHeader* body = RpxFieldBody(inst, id);
      if (!body) return FALSE;
      s = body->line;
      rec = body;
      break;
    }
    default:  // lines, graphic items, pictures: their block
      s = reinterpret_cast<RpxChainHeader*>(h)->owner;
      break;
  }
  if (kind) *kind = h->kind;
  if (sub) *sub = s;
  if (record) *record = rec;
  return TRUE;
}

// ---- Walkers ----

namespace {

// Shared loop of the chain walkers. It answers FALSE as soon as proc does, and TRUE at the end of
// the chain or at a link that leads to no valid record.
template <class Next>
BOOL WalkChain(ReportInstance* inst, WORD first, WORD kind, Next next, RpxWalkProc proc, LPARAM user) {
  for (WORD at = first; at;) {
    void* rec = kind == RPXK_FIELD ? static_cast<void*>(RpxFieldBody(inst, at))
                                   : static_cast<void*>(RpxRecord<RpxHeader>(inst, at, kind));
    if (!rec) break;
    // Read before the call, so that proc may delete the record it is given. It must not delete the
    // following one, whose id is already held here.
    WORD following = next(rec);
    if (BOOL r = proc(inst, rec, user); !r) return r;
    at = following;
  }
  return TRUE;
}

// Serves lines, graphics, pictures and field bodies alike: each begins with id, kind, client long
// and owner, which puts next at byte 10.
WORD ChainNext(void* rec) { return static_cast<RpxChainHeader*>(rec)->next; }

}  // namespace

BOOL RpxForEachLine(ReportInstance* inst, ReportBlock* block, RpxWalkProc proc, LPARAM user) {
  if (!block) return TRUE;
  return WalkChain(inst, block->firstLine, RPXK_LINE, ChainNext, proc, user);
}

BOOL RpxForEachLineField(ReportInstance* inst, BlockLine* line, RpxWalkProc proc, LPARAM user) {
  if (!line) return TRUE;
  return WalkChain(inst, line->firstField, RPXK_FIELD, ChainNext, proc, user);
}

BOOL RpxForEachGraphic(ReportInstance* inst, ReportBlock* block, RpxWalkProc proc, LPARAM user) {
  if (!block) return TRUE;
  return WalkChain(inst, block->firstGraphic, RPXK_GRAPHIC, ChainNext, proc, user);
}

BOOL RpxForEachPicture(ReportInstance* inst, ReportBlock* block, RpxWalkProc proc, LPARAM user) {
  if (!block) return TRUE;
  return WalkChain(inst, block->firstPicture, RPXK_PICTURE, ChainNext, proc, user);
}

// The caller passes next, so the record itself is not read here. With a chain 40, 60, 80, taking
// out 60 with next 80 makes 40 point to 80. Neither the record nor the block's counts are touched.
// Not for fields, whose object heap record has no next.
void RpxUnchain(ReportInstance* inst, WORD* first, WORD id, WORD next, WORD kind) {
  if (*first == id) {
    *first = next;
    return;
  }
  for (WORD at = *first; at;) {
    auto* p = RpxRecord<RpxChainHeader>(inst, at, kind);
    if (!p) break;
    if (p->next == id) {
      p->next = next;
      break;
    }
    at = p->next;
  }
}

namespace {

// Carries the caller's proc and user value through the single LPARAM of the line walk. It lives on
// the stack of RpxForEachField, which outlasts the walk.
struct FieldWalk {
  RpxWalkProc proc;
  LPARAM user;
};

BOOL FieldsOfLine(ReportInstance* inst, void* line, LPARAM user) {
  auto* w = reinterpret_cast<FieldWalk*>(user);
  return RpxForEachLineField(inst, static_cast<BlockLine*>(line), w->proc, w->user);
}

}  // namespace

// Goes through the band table in slot order, not in the order in which RpxForEachLevel visits
// levels. Empty slots are skipped, and a FALSE from proc comes back through the line walk and ends
// everything.
BOOL RpxForEachField(ReportInstance* inst, RpxWalkProc proc, LPARAM user) {
  FieldWalk w{proc, user};
  for (int slot = 0; slot < RPX_LEVELSLOTS; ++slot) {
    const RpxBandSlot& band = inst->bands[slot];
    for (WORD id : {band.header, band.detail, band.footer}) {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      if (!b) continue;
      if (BOOL r = RpxForEachLine(inst, b, FieldsOfLine, reinterpret_cast<LPARAM>(&w)); !r) return r;
    }
  }
  return TRUE;
}

BOOL RpxForEachReportPicture(ReportInstance* inst, RpxWalkProc proc, LPARAM user) {
  // An empty slot gives a null block, which RpxForEachPicture answers with TRUE, so the walk goes
  // on.
  for (const RpxBandSlot& band : inst->bands)
    for (WORD id : {band.header, band.detail, band.footer})
      if (BOOL r = RpxForEachPicture(inst, RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK), proc, user); !r) return r;
  return TRUE;
}

// A report id other than the open one gives no calls and still answers TRUE.
BOOL RpxForEachLevel(ReportInstance* inst, WORD reportId, RpxWalkProc proc, LPARAM user) {
  if (!inst || reportId != inst->reportId) return TRUE;
  // Slots 9 and 10 come first, then the groups 1 to 8, and slot 0 last. Slots without a level are
  // skipped, whatever breakGroups says.
  static const int order[] = {9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 0};
  for (int slot : order) {
    auto* lv = RpxRecord<GroupLevel>(inst, inst->bands[slot].level, RPXK_LEVEL);
    if (!lv) continue;
    if (BOOL r = proc(inst, lv, user); !r) return r;
  }
  return TRUE;
}

// ---- Report-order enumeration ----

namespace {

// State of one enumeration. The nested steps answer false once the client has stopped, and each
// caller passes that on, so the whole walk unwinds without further calls.
struct Enumeration {
  ReportInstance* inst;
  WORD mask;
  RpxEnumProc proc;  // or, when null, a message to a window
  HWND target;
  UINT message;
  WORD user;
  bool stopped = false;

  // Announces one object; false once the client asked to stop.
  bool Announce(WORD id, WORD kind) {
    if (stopped) return false;
    // A kind outside the mask is passed over silently but its children are still visited: a mask
    // of fields alone goes through blocks and lines and announces just the fields.
    if (!(mask & kind)) return true;
    LRESULT go;
    if (proc) {
      go = proc(inst->engineWindow, id, kind, user);
    } else {
      // The record can live on the stack because SendMessage returns only after the window has
      // handled the message.
      RpxEnumMsgRecord rec{};
      rec.engineWindow = HandleToWord(inst->engineWindow);
      rec.id = id;
      rec.kind = kind;
      rec.userWord = user;
      go = SendMessage(target, message, 0, reinterpret_cast<LPARAM>(&rec));
    }
    if (!go) stopped = true;
    return !stopped;
  }

  // A missing block answers true, since an empty slot must not end the enumeration. The order is
  // the block, its graphics, its pictures, then each line followed by its fields.
  bool Block(WORD id) {
    auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
    if (!b) return true;
    if (!Announce(id, RPXK_BLOCK)) return false;
    for (WORD g = b->firstGraphic; g;) {
      auto* rec = RpxRecord<RpxChainHeader>(inst, g, RPXK_GRAPHIC);
      if (!rec) break;
      // Taken before the announcement, as the client may delete the item while handling it.
      WORD next = rec->next;
      if (!Announce(g, RPXK_GRAPHIC)) return false;
      g = next;
    }
    for (WORD p = b->firstPicture; p;) {
      auto* rec = RpxRecord<RpxChainHeader>(inst, p, RPXK_PICTURE);
      if (!rec) break;
      WORD next = rec->next;
      if (!Announce(p, RPXK_PICTURE)) return false;
      p = next;
    }
    for (WORD l = b->firstLine; l;) {
      auto* line = RpxRecord<BlockLine>(inst, l, RPXK_LINE);
      if (!line) break;
      WORD next = line->next;
      // Both links are taken before the line is announced, so the line's record is not read again
      // after the client has run.
      WORD firstField = line->firstField;
      if (!Announce(l, RPXK_LINE)) return false;
      for (WORD f = firstField; f;) {
        FieldBodyHeader* body = RpxFieldBody(inst, f);
        if (!body) break;
        WORD nextField = body->next;
        if (!Announce(f, RPXK_FIELD)) return false;
        f = nextField;
      }
      l = next;
    }
    return true;
  }

  bool Level(int slot) {
    // A copy, so the ids walked here stay the same if the client changes the band table while the
    // level is announced. Block checks each id again before using it.
    const RpxBandSlot band = inst->bands[slot];
    if (band.level && !Announce(band.level, RPXK_LEVEL)) return false;
    if (slot == RPXLEVEL_DETAIL) return Block(band.detail);
    return Block(band.header) && Block(band.footer);
  }

  // Unlike the search by id, a bad link just ends this list, and the next list is still
  // enumerated.
  bool List(WORD kind) {
    for (WORD at = ListHead(inst, kind); at;) {
      auto* h = static_cast<RpxHeader*>(RpxObjectAt(inst, at));
      if (!h || h->id != at || h->kind != kind) break;
      WORD next = ListNext(h);
      if (!Announce(at, kind)) return false;
      at = next;
    }
    return true;
  }

  void Run() {
    if (!Announce(inst->reportId, RPXK_REPORT)) return;
    if (!Level(RPXLEVEL_REPORT) || !Level(RPXLEVEL_PAGE)) return;
    // The second limit keeps the index within the group slots. With breakGroups 2, slots 1 and 2
    // are visited.
    for (int g = 1; g <= inst->breakGroups && g <= RPXLEVEL_LASTGROUP; ++g)
      if (!Level(g)) return;
    if (!Level(RPXLEVEL_DETAIL)) return;
    for (WORD kind : {RPXK_INPUT, RPXK_VARIABLE, RPXK_TOTAL, RPXK_CROSSTAB})
      if (!List(kind)) return;
  }
};

// Answers 1 even when the client stopped early; 0 means that the request was unusable or no report
// is open.
LRESULT EnumObjects(ReportInstance* inst, LPARAM lParam) {
  auto* p = reinterpret_cast<const RpxEnumParams*>(lParam);
  if (!p || !inst->reportId || !p->proc) return 0;
  Enumeration e{inst, p->kindMask, p->proc, nullptr, 0, p->userWord};
  e.Run();
  return 1;
}

LRESULT EnumObjectsByMessage(ReportInstance* inst, LPARAM lParam) {
  auto* p = reinterpret_cast<const RpxEnumMsgParams*>(lParam);
  // Message numbers below WM_USER belong to Windows and are refused, as the target would take the
  // record pointer for something else.
  if (!p || !inst->reportId || !p->targetWindow || p->message < WM_USER) return 0;
  Enumeration e{inst, p->kindMask, nullptr, WordToHandle<HWND>(p->targetWindow), p->message, p->userWord};
  e.Run();
  return 1;
}

LRESULT GetKind(ReportInstance* inst, WPARAM wParam, LPARAM lParam) {
  auto* out = reinterpret_cast<RpxKindInfo*>(lParam);
  WORD kind, sub;
  void* rec;
  if (!wParam || !out || !RpxLookupObject(inst, static_cast<WORD>(wParam), nullptr, &kind, &sub, &rec))
    return 0;
  out->kind = kind;
  // The lookup gives 0 as the sub value of an input, so its type is read from the record.
  out->subValue = kind == RPXK_INPUT ? static_cast<RpxInputPrefix*>(rec)->type : sub;
  return 1;
}

// Where an object keeps its client long; null for the kinds that keep none.
DWORD* ClientLongOf(ReportInstance* inst, WORD id) {
  // Id 0 stands for the report itself, which must be open.
  if (id == 0) return inst->reportId ? &inst->reportLong : nullptr;
  WORD kind;
  void* rec;
  if (!RpxLookupObject(inst, id, nullptr, &kind, nullptr, &rec)) return nullptr;
  switch (kind) {
    case RPXK_REPORT:
      // The report's long is kept in the instance; its heap record has only a zero field at that
      // place.
      return &inst->reportLong;
    case RPXK_VARIABLE:
    case RPXK_TOTAL:
    case RPXK_CROSSTAB:
      return nullptr;
  }
  // Inputs, levels, blocks and their parts have the client long at the same offset. For a field,
  // rec is the body, which has it there too.
  return &static_cast<RpxHeader*>(rec)->clientLong;
}

// Size 0 removes the data. The new block is complete before the old one is freed, so a failed
// allocation leaves the old data, tag and length as they were.
LRESULT SetClientData(ReportInstance* inst, LPARAM lParam) {
  auto* r = reinterpret_cast<const RpxClientDataRecord*>(lParam);
  if (!r || (r->size && !r->data)) return 0;
  const BYTE* oldBytes = inst->clientData ? static_cast<BYTE*>(GlobalLock(inst->clientData)) : nullptr;
  // Compared before the old block goes. Length and bytes decide, not the tag, so storing the same
  // data again does not mark the report as modified.
  bool changed = r->size != inst->clientDataLength ||
                 (r->size && (!oldBytes || std::memcmp(oldBytes, r->data, r->size) != 0));
  if (oldBytes) GlobalUnlock(inst->clientData);
  HGLOBAL block = nullptr;
  if (r->size) {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, r->size);
    void* p = block ? GlobalLock(block) : nullptr;
    if (!p) {
      if (block) GlobalFree(block);
      return 0;
    }
    std::memcpy(p, r->data, r->size);
    GlobalUnlock(block);
  }
  if (inst->clientData) GlobalFree(inst->clientData);
  inst->clientData = block;
  inst->clientDataTag = r->tag;
  inst->clientDataLength = r->size;
  if (changed) RpxSetModified(inst, 1);
  return 1;
}

// On entry size is the room in the buffer, on return the full stored length, which lets the caller
// see a cut: with 100 bytes stored and room for 40, 40 are copied and size becomes 100. No
// terminator is added.
LRESULT GetClientData(ReportInstance* inst, LPARAM lParam) {
  auto* r = reinterpret_cast<RpxClientDataRecord*>(lParam);
  if (!r || !r->data || !r->size) return 0;
  auto* out = static_cast<BYTE*>(r->data);
  out[0] = 0;
  WORD length = 0;
  if (inst->clientData && inst->clientDataLength) {
    if (const void* p = GlobalLock(inst->clientData)) {
      std::memcpy(out, p, r->size < inst->clientDataLength ? r->size : inst->clientDataLength);
      GlobalUnlock(inst->clientData);
      length = inst->clientDataLength;
    }
  }
  r->tag = inst->clientDataTag;
  r->size = length;
  return 1;
}

// An empty text frees the block. Any accepted text marks the report as modified, even one equal to
// the old.
LRESULT SetReportText(ReportInstance* inst, LPARAM lParam) {
  auto* text = reinterpret_cast<const char*>(lParam);
  if (!text) return 0;
  DWORD n = static_cast<DWORD>(std::strlen(text));
  if (n == 0) {
    if (inst->reportText) GlobalFree(inst->reportText);
    inst->reportText = nullptr;
  } else {
    HGLOBAL block = inst->reportText;
    // The block only grows. A shorter text reuses it, and the copied terminator marks where the
    // text ends, so the block's size says nothing about its length.
    if (!block || GlobalSize(block) < n + 1) {
      HGLOBAL grown = block ? GlobalReAlloc(block, n + 1, GMEM_MOVEABLE | GMEM_ZEROINIT)
                            : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1);
      // When GlobalReAlloc fails the old block stays valid, so the instance still holds the
      // previous text.
      if (!grown) return 0;
      block = grown;
    }
    char* p = static_cast<char*>(GlobalLock(block));
    if (!p) return 0;
    std::memcpy(p, text, n + 1);
    GlobalUnlock(block);
    inst->reportText = block;
  }
  RpxSetModified(inst, 1);
  return 1;
}

LRESULT GetReportText(ReportInstance* inst, WPARAM size, LPARAM lParam) {
  auto* out = reinterpret_cast<char*>(lParam);
  if (!out || !size) return 0;
  out[0] = 0;
  if (!inst->reportText) return 0;
  const char* p = static_cast<const char*>(GlobalLock(inst->reportText));
  if (!p) return 0;
  size_t n = std::strlen(p);
  // The size includes the terminator: a text of 10 characters in a buffer of 8 gives 7 characters,
  // the zero at index 7 and the answer 7.
  if (n + 1 > size) n = size - 1;
  std::memcpy(out, p, n);
  out[n] = 0;
  GlobalUnlock(inst->reportText);
  return static_cast<LRESULT>(n);
}

}  // namespace

// ---- Deletion ----

LRESULT RpxDeleteObject(ReportInstance* inst, WORD id) {
  WORD kind;
  if (!RpxLookupObject(inst, id, nullptr, &kind, nullptr, nullptr)) return id;
  switch (kind) {
    case RPXK_REPORT:
      RpxCloseReport(inst);
      // Read again after the close, so the answer shows whether a report id is still set.
      return inst->reportId;
    case RPXK_LEVEL:
      return RpxDeleteLevel(inst, id);
    case RPXK_BLOCK:
      return RpxDeleteBlock(inst, id);
    case RPXK_INPUT:
      return RpxDeleteInput(inst, id);
    case RPXK_VARIABLE:
      return RpxDeleteVariable(inst, id);
    case RPXK_LINE:
      return RpxDeleteLine(inst, id);
    case RPXK_GRAPHIC:
      return RpxDeleteGraphic(inst, id);
    case RPXK_PICTURE:
      return RpxDeletePicture(inst, id);
    case RPXK_FIELD:
      return RpxDeleteField(inst, id);
    case RPXK_TOTAL:
      return RpxDeleteTotal(inst, id);
    case RPXK_CROSSTAB:
      return RpxDeleteCrosstab(inst, id);
  }
  // The lookup finds only records this engine has created, and it creates no
  // other kinds, so nothing else can be named here.
  return id;
}

// Inputs, totals, variables and crosstabs share one name space. The comparison is exact, so names
// that differ only in case count as different.
BOOL RpxNameInUse(ReportInstance* inst, const char* name) {
  if (!inst || !name) return FALSE;
  for (WORD kind : {RPXK_INPUT, RPXK_TOTAL, RPXK_VARIABLE, RPXK_CROSSTAB}) {
    for (WORD at = ListHead(inst, kind); at;) {
      auto* h = static_cast<RpxHeader*>(RpxObjectAt(inst, at));
      if (!h || h->id != at || h->kind != kind) break;
      if (std::strcmp(ListName(h), name) == 0) return TRUE;
      at = ListNext(h);
    }
  }
  return FALSE;
}

// Only drops the valid bit; the marks in the items stay as they are until they are worked out
// again.
void RpxInvalidateUsedMarks(ReportInstance* inst) { inst->flags &= ~RPXF_USEDMARKSVALID; }

// Handled is set first and taken back only for an unknown message, so a 0 with handled true is an
// answer or a refusal by this family.
LRESULT RpxModelMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_ENUMOBJECTS:
      return EnumObjects(inst, lParam);
    case RPXM_ENUMOBJECTSMSG:
      return EnumObjectsByMessage(inst, lParam);
    case RPXM_GETKIND:
      return GetKind(inst, wParam, lParam);
    case RPXM_SETCLIENTLONG: {
      DWORD* slot = ClientLongOf(inst, static_cast<WORD>(wParam));
      // A 0 can mean an object without a client long as well as an old value of 0. The caller has
      // to tell these apart by the object's kind.
      if (!slot) return 0;
      DWORD old = *slot;
      *slot = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case RPXM_GETCLIENTLONG: {
      DWORD* slot = ClientLongOf(inst, static_cast<WORD>(wParam));
      return slot ? static_cast<LRESULT>(*slot) : 0;
    }
    case RPXM_GETCLIENTDATA:
      return GetClientData(inst, lParam);
    case RPXM_SETCLIENTDATA:
      return SetClientData(inst, lParam);
    case RPXM_SETREPORTTEXT:
      return SetReportText(inst, lParam);
    case RPXM_GETREPORTTEXT:
      return GetReportText(inst, wParam, lParam);
    case RPXM_DELETEOBJECT:
      return RpxDeleteObject(inst, static_cast<WORD>(wParam));
  }
  *handled = false;
  return 0;
}
