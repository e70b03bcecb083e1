// The item clipboard "Orvek:Report21": fields, lines, graphic items and pictures of a
// report copied as one block that any engine window can paste, in the same report or
// another, also after the copying window is gone (the block is the clipboard's own).
//
// The block: a header, 486-byte entries (entry 0 holds no item), one expression slot
// per field entry holding its expression as text (so that another report can parse it
// again), then the objects of the pictures. Pasting reads the block as data from
// outside: every offset and count is checked against the block's size.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/objlib/objlib.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_file_format.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// Entry i starts at 41 + 486 * i, so entry 1, the first with an item, starts at 527. The writer
// and the reader both compute positions from these two sizes, and changing either makes blocks
// from other running engines unreadable.
constexpr size_t kEntry = 486;
constexpr size_t kHeader = 41;
constexpr uint16_t kVersion = 260;
// Limits the header, entries and expression slots together; the objects of pictures come after
// that part and do not count towards it.
constexpr size_t kMaxFixed = 65534;
// Copying cuts a longer list of tab stops to this many, while pasting refuses a count above it.
constexpr size_t kMaxTabEntries = 32;

WORD g_format = 0;

// Registers the format on first use. Windows gives the same number for the same name in each
// process, which lets separate engine windows exchange blocks. Clients are told the number once,
// when it becomes known; a failed registration leaves 0 and is tried again on the next call.
WORD Format(ReportInstance* inst) {
  if (!g_format) {
    g_format = static_cast<WORD>(RegisterClipboardFormat("Orvek:Report21"));
    if (g_format) RpxNotifyClients(inst, 0, RPXN_CLIPFORMAT, 0, g_format, 0);
  }
  return g_format;
}

// The expression as another report can parse it: the name and "()" for a named
// formula, the full text otherwise.
std::string ExpressionText(ReportInstance* inst, WORD expr) {
  if (!expr || !inst->exprContext) return "";
  HEXPRCTX ctx = RpxExprContext(inst);
  char name[XEV_MAX_NAME + 1] = {};
  int n = XEVGETEXPRESSIONNAME(ctx, RpxExpr(expr), sizeof name, name);
  // A generated name would mean nothing in another report, so only names that were given count
  // here; the others fall through to the full text.
  if (n > 0 && !XEVISEXPNAMEGENERATED(ctx, RpxExpr(expr))) return std::string(name) + "()";
  int length = XEVGETEXPRESSIONTEXTLENGTH(ctx, RpxExpr(expr));
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  XEVGETEXPRESSIONTEXT(ctx, RpxExpr(expr), static_cast<WORD>(text.size()), text.data());
  // The buffer was sized from the reported length plus a terminator; this cuts it back to the text
  // that was really written.
  text.resize(std::strlen(text.c_str()));
  return text;
}

struct Selection {
  std::vector<WORD> looseFields, lines, graphics, pictures;
  // Runs parallel to `lines`: element i belongs to lines[i], and is empty when only the line
  // itself was selected.
  std::vector<std::vector<WORD>> lineFields;  // the selected fields of each line, in field order
};

bool Listed(const std::vector<WORD>& ids, WORD id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The fields of a line in field order that are in `ids`.
std::vector<WORD> FieldsOf(ReportInstance* inst, WORD lineId, const std::vector<WORD>& ids) {
  std::vector<WORD> out;
  auto* line = RpxRecord<BlockLine>(inst, lineId, RPXK_LINE);
  for (WORD at = line ? line->firstField : 0; at;) {
    FieldBody* f = RpxField(inst, at);
    if (!f) break;
    if (Listed(ids, at)) out.push_back(at);
    at = f->next;
  }
  return out;
}

// Sorts the selected ids by kind. A field whose line is also selected travels with that line, and
// any other field becomes a loose field. Lines and fields that are listed twice are taken once,
// and ids of other kinds are dropped.
Selection Classify(ReportInstance* inst, const std::vector<WORD>& ids) {
  Selection s;
  for (WORD id : ids) {
    if (RpxRecord<GraphicItem>(inst, id, RPXK_GRAPHIC)) s.graphics.push_back(id);
    else if (RpxRecord<PictureItem>(inst, id, RPXK_PICTURE)) s.pictures.push_back(id);
    else if (RpxRecord<BlockLine>(inst, id, RPXK_LINE) && !Listed(s.lines, id)) s.lines.push_back(id);
  }
  for (WORD line : s.lines) s.lineFields.push_back(FieldsOf(inst, line, ids));
  for (WORD id : ids) {
    FieldBody* f = RpxField(inst, id);
    if (!f || Listed(s.lines, f->line) || Listed(s.looseFields, id)) continue;
    // The first loose field met on a line brings in all selected fields of that line, in field
    // order. If a line holds A, B, C and the selection lists C, then A, the result is A, C.
    // Pasting relies on this grouping to chain the fields of a line.
    for (WORD same : FieldsOf(inst, f->line, ids))
      if (!Listed(s.looseFields, same)) s.looseFields.push_back(same);
  }
  return s;
}

WORD LineIndex(ReportInstance* inst, WORD lineId) {
  auto* line = RpxRecord<BlockLine>(inst, lineId, RPXK_LINE);
  return line ? RpxLineNumber(inst, line->block, lineId) : 0;
}

// Fills a zeroed buffer at fixed offsets, low byte first, so 260 is stored as 04 01. Writing byte
// by byte allows the odd offsets that the header uses. The offsets are not checked here: the
// caller must have sized the buffer for everything it writes.
class BlockWriter {
 public:
  explicit BlockWriter(size_t size) : b_(size, 0) {}
  void Word(size_t at, uint16_t v) { b_[at] = v & 0xFF; b_[at + 1] = static_cast<uint8_t>(v >> 8); }
  void Long(size_t at, uint32_t v) { Word(at, v & 0xFFFF); Word(at + 2, static_cast<uint16_t>(v >> 16)); }
  void Bytes(size_t at, const void* p, size_t n) { if (n) std::memcpy(b_.data() + at, p, n); }
  // `field` is the full width including the terminator and must be at least 1. A longer text is
  // cut to field - 1 bytes.
  void Text(size_t at, const char* text, size_t field) {
    size_t n = strnlen(text, field - 1);
    Bytes(at, text, n);
    b_[at + n] = 0;
  }
  std::vector<uint8_t>& bytes() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// Writes one field entry at `at` and its expression at slotAt + S * slot. The offsets are the ones
// that PasteField reads, so the two have to change together.
void PutField(ReportInstance* inst, BlockWriter* w, size_t at, WORD id, size_t slotAt, WORD slot, size_t S) {
  FieldBody* f = RpxField(inst, id);
  RpxFieldInfo info{};
  RpxSendSelf(inst, RPXM_GETFIELDINFO, id, reinterpret_cast<LPARAM>(&info));
  w->Word(at, RPXK_FIELD);
  w->Word(at + 2, id);
  w->Word(at + 4, static_cast<uint16_t>(f->x));
  w->Word(at + 6, static_cast<uint16_t>(f->left));
  w->Word(at + 8, static_cast<uint16_t>(f->width));
  w->Word(at + 10, f->align);
  w->Text(at + 12, f->format, 64);
  w->Bytes(at + 76, &info.font, sizeof info.font);
  // The line's number within its block, not its id; loose fields are later spread over the
  // target's lines by it.
  w->Word(at + 126, LineIndex(inst, f->line));
  w->Word(at + 128, static_cast<uint16_t>(f->wrap));
  for (int i = 0; i < 4; ++i) w->Word(at + 130 + 2 * i, f->borders[i]);
  w->Word(at + 138, (f->flags & RPXFIELDF_FLAG10) ? 1 : 0);
  w->Word(at + 140, (f->flags & RPXFIELDF_FLAG20) ? 1 : 0);
  w->Word(at + 142, static_cast<uint16_t>(((f->flags & RPXFIELDF_BACKGROUNDTEXT) ? RPXFIELDC_BACKGROUNDTEXT : 0) |
                                          ((f->flags & RPXFIELDF_SIMPLE) ? RPXFIELDC_SIMPLE : 0) |
                                          ((f->flags & RPXFIELDF_SIMPLEINPUT) ? RPXFIELDC_SIMPLEINPUT : 0)));
  w->Long(at + 144, f->backColor);
  w->Long(at + 148, f->frameColor);
  w->Long(at + 152, f->textColor);
  w->Word(at + 156, f->condition);
  w->Word(at + 158, slot);
  w->Word(at + 160, static_cast<uint16_t>(((f->flags & RPXFIELDF_OPTIONA) ? 1 : 0) | ((f->flags & RPXFIELDF_OPTIONB) ? 2 : 0)));
  if (HGLOBAL tabs = RpxCopyFieldTabs(inst, id)) {
    if (const auto* t = static_cast<const RpxTabBlock*>(GlobalLock(tabs))) {
      // A negative count becomes 0 and a large one is cut to the limit, so the entries copied
      // below match the count that is stored.
      size_t n = std::min<size_t>(static_cast<size_t>(std::max<SHORT>(t->count, 0)), kMaxTabEntries);
      w->Word(at + 162, static_cast<uint16_t>(n));
      w->Word(at + 164, t->flags);
      w->Bytes(at + 166, t->entries, n * sizeof(RpxTabEntry));
      GlobalUnlock(tabs);
    }
    // The tab block is a copy made for this call, so it is freed even when it could not be locked.
    GlobalFree(tabs);
  }
  // Each field owns a slot, also one without an expression, whose slot then holds an empty text. S
  // is 0 when no copied field has an expression, and then there are no slots at all.
  if (S) w->Text(slotAt + S * slot, ExpressionText(inst, f->expr).c_str(), S);
}

// Graphic items and pictures share this layout up to offset 159, and PlacedRecord reads it back.
// Pictures add their source from offset 160 on.
void PutPlaced(BlockWriter* w, size_t at, WORD kind, WORD id, const RpxPlacedItem& p, WORD border, WORD frame,
               const WORD* options, WORD type, const char* name, WORD placement, WORD h, WORD v) {
  w->Word(at, kind);
  w->Word(at + 2, id);
  w->Word(at + 4, static_cast<uint16_t>(p.x));
  w->Word(at + 6, static_cast<uint16_t>(p.y));
  w->Word(at + 8, static_cast<uint16_t>(p.width));
  w->Word(at + 10, static_cast<uint16_t>(p.height));
  w->Word(at + 12, border);
  w->Word(at + 14, frame);
  for (int i = 0; i < 4; ++i) w->Word(at + 16 + 2 * i, options[i]);
  w->Word(at + 24, type);
  w->Text(at + 26, name, 128);
  w->Word(at + 154, placement);
  w->Word(at + 156, h);
  w->Word(at + 158, v);
}

// Where each object starts: objects do not start in the last 100 bytes of a 64 KB piece.
size_t ObjectStart(size_t at) { return (at & 0xFFFF) > 65435 ? at + 100 : at; }

// Works in two passes: the first measures the expressions and fetches the objects of the pictures,
// the second writes into a buffer of the exact size. The clipboard is opened only when the block
// is complete, so a failure before that leaves its old contents in place. Returns 1 only if the
// block was placed.
LRESULT Copy(ReportInstance* inst, WORD count, const WORD* given) {
  if (!count || !given) return 0;
  std::vector<WORD> ids;
  for (WORD i = 0; i < count; ++i)
    if (given[i]) ids.push_back(given[i]);
  Selection s = Classify(inst, ids);
  size_t fields = s.looseFields.size();
  for (const auto& f : s.lineFields) fields += f.size();
  size_t entries = fields + s.lines.size() + s.graphics.size() + s.pictures.size();
  if (!entries) return 0;
  size_t longest = 0;
  bool anyExpression = false;
  auto measure = [&](WORD id) {
    FieldBody* f = RpxField(inst, id);
    if (f && f->expr) {
      anyExpression = true;
      longest = std::max(longest, ExpressionText(inst, f->expr).size());
    }
  };
  for (WORD id : s.looseFields) measure(id);
  for (const auto& line : s.lineFields) for (WORD id : line) measure(id);
  // All slots are as wide as the longest expression plus its terminator, so a slot is found by
  // multiplication alone.
  size_t S = anyExpression ? longest + 1 : 0;
  // 527 is the header plus entry 0. Two fields whose longest expression has 10 characters give S =
  // 11 and F = 527 + 972 + 22 = 1521, with the slots starting at 1499.
  size_t F = 527 + kEntry * entries + S * fields;
  if (F > kMaxFixed) {
    char text[200] = {}, caption[41] = {};
    LoadString(RpxEngineModule(), IDS_RPX_CLIPBIG, text, sizeof text);
    LoadString(RpxEngineModule(), IDS_RPX_REPORT, caption, sizeof caption);
    MessageBox(nullptr, text, caption, MB_TASKMODAL | MB_ICONSTOP);
    return 0;
  }
  std::vector<std::vector<uint8_t>> objects;
  size_t end = F;
  for (WORD id : s.pictures) {
    auto* p = RpxRecord<PictureItem>(inst, id, RPXK_PICTURE);
    std::vector<uint8_t> bytes;
    if (p->object) {
      bytes.resize(OBXMGETOBJECTSIZE(p->object));
      // An object that could not be read in full is left out, while its picture is still copied.
      // The empty element keeps `objects` in step with s.pictures.
      if (!bytes.empty() && OBXMGETOBJECTBYTES(p->object, bytes.data(), static_cast<DWORD>(bytes.size())) != bytes.size())
        bytes.clear();
    }
    // The writing pass below repeats this arithmetic in the same order and also skips empty
    // objects; otherwise the offsets would no longer fit the size computed here.
    if (!bytes.empty()) end = ObjectStart(end) + bytes.size();
    objects.push_back(std::move(bytes));
  }
  size_t O = end - F;
  BlockWriter w(F + O);
  w.Text(0, "RXCB", 5);
  w.Word(5, kVersion);
  w.Long(7, static_cast<uint32_t>(F));
  w.Long(11, static_cast<uint32_t>(O));
  w.Word(19, static_cast<uint16_t>(S));
  size_t slots = F - S * fields;
  w.Long(21, static_cast<uint32_t>(slots));
  // Lets a paste recognise that it happens in the window that copied. Only there can the
  // expression handles stored in the entries still mean anything.
  w.Word(25, HandleToWord(inst->engineWindow));
  // The count includes entry 0, so readers run from 1 up to, but not including, this value.
  w.Word(27, static_cast<uint16_t>(entries + 1));
  w.Word(29, static_cast<uint16_t>(s.lines.size()));
  w.Word(31, static_cast<uint16_t>(fields));
  w.Word(33, static_cast<uint16_t>(s.graphics.size()));
  w.Word(35, static_cast<uint16_t>(s.pictures.size()));
  w.Word(kHeader, RPXK_LINE);  // entry 0
  size_t entry = 1;
  WORD slot = 0;
  auto at = [&]() { return kHeader + kEntry * entry; };
  // Loose fields come first, and the paste code depends on it: it looks for them only in the
  // unbroken run that starts at entry 1.
  for (WORD id : s.looseFields) {
    PutField(inst, &w, at(), id, slots, slot++, S);
    ++entry;
  }
  for (size_t i = 0; i < s.lines.size(); ++i) {
    auto* line = RpxRecord<BlockLine>(inst, s.lines[i], RPXK_LINE);
    size_t a = at();
    w.Word(a, RPXK_LINE);
    w.Word(a + 2, line->id);
    w.Word(a + 4, line->breakMode);
    w.Word(a + 6, line->height);
    // The line's selected fields follow directly after its entry, and this count tells the reader
    // how many there are.
    w.Word(a + 8, static_cast<uint16_t>(s.lineFields[i].size()));
    w.Word(a + 10, static_cast<uint16_t>(((line->flags & RPXLINEF_SUPPRESSEMPTY) ? 1 : 0) | ((line->flags & RPXLINEF_ATEND) ? 2 : 0) |
                                         ((line->flags & RPXLINEF_OPTION8) ? 4 : 0)));
    for (int k = 0; k < 4; ++k) w.Word(a + 12 + 2 * k, line->borders[k]);
    w.Word(a + 20, line->minHeight);
    // The ordinal is stored beside the handle so that a paste can check whether the handle still
    // stands for the same expression; -1 marks a line without a condition.
    int ordinal = line->condition && inst->exprContext
                      ? XEVGETEXPRESSIONORDINAL(RpxExprContext(inst), RpxExpr(line->condition)) : -1;
    w.Word(a + 22, static_cast<uint16_t>(ordinal));
    w.Word(a + 24, line->condition);
    w.Long(a + 26, line->backColor);
    w.Long(a + 30, line->frameColor);
    ++entry;
    for (WORD id : s.lineFields[i]) {
      PutField(inst, &w, at(), id, slots, slot++, S);
      ++entry;
    }
  }
  for (WORD id : s.graphics) {
    auto* g = RpxRecord<GraphicItem>(inst, id, RPXK_GRAPHIC);
    PutPlaced(&w, at(), RPXK_GRAPHIC, id, g->placed, g->borderStyle, g->frameWord, g->options, g->type, g->fileName,
              g->placement, g->hScale, g->vScale);
    ++entry;
  }
  size_t objectAt = F;
  for (size_t i = 0; i < s.pictures.size(); ++i) {
    auto* p = RpxRecord<PictureItem>(inst, s.pictures[i], RPXK_PICTURE);
    size_t a = at();
    PutPlaced(&w, a, RPXK_PICTURE, p->placed.id, p->placed, p->borderStyle, p->frameWord, p->options, p->type,
              p->fileName, p->placement, p->hScale, p->vScale);
    if (!objects[i].empty()) {
      objectAt = ObjectStart(objectAt);
      // The source of the picture: 1 is an object stored in this block with its size and offset, 2
      // an input and 3 a variable, both found again by name. 0 means that it has none of these.
      w.Word(a + 160, 1);
      w.Long(a + 162, static_cast<uint32_t>(objects[i].size()));
      w.Long(a + 166, static_cast<uint32_t>(objectAt));
      w.Bytes(objectAt, objects[i].data(), objects[i].size());
      objectAt += objects[i].size();
    } else if (p->boundKind == RPXK_INPUT) {
      w.Word(a + 160, 2);
      if (auto* in = RpxRecord<RpxInputPrefix>(inst, p->boundItem, RPXK_INPUT)) w.Text(a + 170, in->name, 65);
    } else if (p->boundKind == RPXK_VARIABLE) {
      w.Word(a + 160, 3);
      if (auto* v = RpxRecord<RpxVariablePrefix>(inst, p->boundItem, RPXK_VARIABLE)) w.Text(a + 170, v->name, 65);
    }
    ++entry;
  }
  w.Word(37, static_cast<uint16_t>(entry));
  w.Word(39, slot);
  std::vector<uint8_t>& bytes = w.bytes();
  // The clipboard requires memory allocated as moveable.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, static_cast<DWORD>(bytes.size()));
  void* p = block ? GlobalLock(block) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return 0;
  }
  std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(block);
  WORD format = Format(inst);
  if (!format || !OpenClipboard(inst->engineWindow)) {
    GlobalFree(block);
    return 0;
  }
  EmptyClipboard();
  bool placed = SetClipboardData(format, block) != nullptr;
  CloseClipboard();
  // Once SetClipboardData succeeds the memory belongs to the system and must not be freed here;
  // after a failure it is still ours.
  if (!placed) GlobalFree(block);
  return placed ? 1 : 0;
}

// ---- Paste ----

// A copy of the item block on the clipboard, checked as data from outside: the
// signature, a fixed part inside the block and at least one entry, all entries inside.
bool ClipboardCopy(ReportInstance* inst, WORD format, std::vector<uint8_t>* copy) {
  copy->clear();
  if (!format || !IsClipboardFormatAvailable(format) || !OpenClipboard(inst->engineWindow)) return false;
  if (HANDLE data = GetClipboardData(format)) {
    HGLOBAL h = static_cast<HGLOBAL>(data);
    if (const void* p = GlobalLock(h)) {
      // Taking a private copy keeps the clipboard open only briefly and leaves the offsets used
      // later independent of the system's memory.
      copy->assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + GlobalSize(h));
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  RpxRecordView b(copy->data(), static_cast<uint32_t>(copy->size()));
  const uint8_t* sig = nullptr;
  uint32_t F = b.Long(7);
  WORD entries = b.Word(27);
  // The size test comes before the subtraction in the last check, which would wrap for a block
  // shorter than the header. An entry count of 1 means entry 0 alone, so there is nothing to
  // paste.
  if (copy->size() < kHeader || !b.Bytes(0, 5, &sig) || std::memcmp(sig, "RXCB", 5) != 0 || !F || F > copy->size() ||
      entries <= 1)
    return false;
  // The division rounds down, so a partly present entry does not count: two entries need 41 + 972
  // = 1013 bytes, and 1012 are refused.
  return (copy->size() - kHeader) / kEntry >= entries;  // no entry past the block
}

// The tab stops of the one field on the clipboard (an empty block when it has none),
// or nothing when the clipboard does not hold exactly one field with valid tab stops.
std::optional<std::vector<uint8_t>> ClipboardFieldTabs(ReportInstance* inst) {
  std::vector<uint8_t> copy;
  if (!ClipboardCopy(inst, Format(inst), &copy)) return std::nullopt;
  RpxRecordView b(copy.data(), static_cast<uint32_t>(copy.size()));
  // With several fields it would be unclear whose tab stops are meant, so the format can be pasted
  // only from a copy of exactly one.
  if (b.Word(31) != 1) return std::nullopt;
  WORD entries = b.Word(27);
  for (size_t i = 1; i < entries; ++i) {
    uint32_t at = static_cast<uint32_t>(kHeader + kEntry * i);
    if (b.Word(at) != RPXK_FIELD) continue;
    SHORT count = b.Short(at + 162);
    if (count < 0 || static_cast<size_t>(count) > kMaxTabEntries) return std::nullopt;
    std::vector<uint8_t> tabs(RPX_TABBLOCKSIZE(count));
    const uint8_t* t = nullptr;
    // Count, flags and entries lie in the block just as in an RpxTabBlock, so they are taken over
    // as one piece and then validated as a whole.
    if (!b.Bytes(at + 162, static_cast<uint32_t>(tabs.size()), &t)) return std::nullopt;
    std::memcpy(tabs.data(), t, tabs.size());
    if (!RpxIsValidTabBlock(reinterpret_cast<const RpxTabBlock*>(tabs.data()))) return std::nullopt;
    return tabs;
  }
  return std::nullopt;
}

// The copied field's tab stops onto each listed field; empty slots of the selection
// are skipped, ids that are not fields are left alone.
LRESULT PasteFormat(ReportInstance* inst, WORD count, const WORD* ids) {
  // The tab stops are read once and then stored on each field; the result is 1 if at least one
  // field took them.
  std::optional<std::vector<uint8_t>> tabs = ClipboardFieldTabs(inst);
  if (!tabs || !count || !ids) return 0;
  const auto* block = reinterpret_cast<const RpxTabBlock*>(tabs->data());
  bool applied = false;
  for (WORD i = 0; i < count; ++i)
    if (FieldBody* f = ids[i] ? RpxField(inst, ids[i]) : nullptr) applied |= RpxStoreFieldTabs(inst, f, block) != 0;
  return applied ? 1 : 0;
}

// State of one paste run. previousField and firstField describe the line being filled and must be
// reset whenever the target line changes, or a field would be chained to one on another line.
struct Paste {
  ReportInstance* inst;
  RpxRecordView block;
  size_t S = 0, slots = 0;
  bool sameWindow = false;
  WORD previousField = 0;
  bool firstField = true;
};

WORD PasteField(Paste* p, size_t at, WORD lineId) {
  ReportInstance* inst = p->inst;
  const RpxRecordView& b = p->block;
  RpxFieldCreate c{};
  c.line = lineId;
  c.previous = p->previousField;
  c.x = b.Short(static_cast<uint32_t>(at + 4));
  // When no field has been pasted on this line yet, an x of -1 is replaced by the copied field's
  // stored left position; later fields keep the -1.
  if (c.x == -1 && p->firstField) c.x = b.Short(static_cast<uint32_t>(at + 6));
  c.width = b.Short(static_cast<uint32_t>(at + 8));
  // Out-of-range values are brought down to 2. The comparison is unsigned, so a stored -1, read as
  // 65535, also becomes 2.
  c.align = static_cast<SHORT>(std::min<WORD>(b.Word(static_cast<uint32_t>(at + 10)), 2));
  std::string text = b.Text(static_cast<uint32_t>(at + 12), 63);
  std::memcpy(c.format, text.c_str(), text.size() + 1);
  c.wrap = b.Short(static_cast<uint32_t>(at + 128));
  c.flag10 = b.Word(static_cast<uint32_t>(at + 138)) ? 1 : 0;
  c.flags = b.Word(static_cast<uint32_t>(at + 142)) & 7;
  WORD slot = b.Word(static_cast<uint32_t>(at + 158));
  if (p->S) {
    std::string expr = b.Text(static_cast<uint32_t>(p->slots + p->S * slot), p->S - 1);
    // The text is parsed in the receiving report, which gives the field an expression of that
    // report instead of a handle from the source.
    if (!expr.empty()) c.expr = RpxParseExpression(inst, expr.c_str());
  }
  LOGFONT font{};
  const uint8_t* bytes = nullptr;
  if (b.Bytes(static_cast<uint32_t>(at + 76), sizeof font, &bytes)) std::memcpy(&font, bytes, sizeof font);
  font.lfFaceName[LF_FACESIZE - 1] = 0;
  WORD id = RpxCreateFieldWithFont(inst, &c, &font, TRUE);
  // previousField stays untouched here, so the next field is chained to the last one that was
  // really created.
  if (!id) return 0;
  p->firstField = false;
  p->previousField = id;
  WORD borders[4];
  bool anyBorder = false;
  for (int i = 0; i < 4; ++i) anyBorder |= (borders[i] = std::min<WORD>(b.Word(static_cast<uint32_t>(at + 130 + 2 * i)), 2)) != 0;
  if (anyBorder) RpxSendSelf(inst, RPXM_SETLINERECT, id, reinterpret_cast<LPARAM>(borders));
  RpxSendSelf(inst, RPXM_SETFIELDFLAGS, id, MAKELONG(b.Word(static_cast<uint32_t>(at + 160)) & 3, 3));
  SHORT count = b.Short(static_cast<uint32_t>(at + 162));
  if (count > 0 && static_cast<size_t>(count) <= kMaxTabEntries) {
    std::vector<uint8_t> tabs(RPX_TABBLOCKSIZE(count));
    const uint8_t* t = nullptr;
    if (b.Bytes(static_cast<uint32_t>(at + 162), static_cast<uint32_t>(tabs.size()), &t)) {
      std::memcpy(tabs.data(), t, tabs.size());
      RpxSendSelf(inst, RPXM_SETFIELDTABS, id, reinterpret_cast<LPARAM>(tabs.data()));
    }
  }
  RpxSendSelf(inst, RPXM_SETBACKCOLOR, id, static_cast<LPARAM>(b.Long(static_cast<uint32_t>(at + 144))));
  RpxSendSelf(inst, RPXM_SETFRAMECOLOR, id, static_cast<LPARAM>(b.Long(static_cast<uint32_t>(at + 148))));
  RpxSendSelf(inst, RPXM_SETTEXTCOLOR, id, static_cast<LPARAM>(b.Long(static_cast<uint32_t>(at + 152))));
  WORD condition = b.Word(static_cast<uint32_t>(at + 156));
  // The condition is stored as a handle, not as text, so it is kept only in the window that copied
  // and only while the report still knows that expression.
  if (p->sameWindow && condition && RpxIsReportExpression(inst, condition))
    RpxSendSelf(inst, RPXM_SETCONDITION, id, condition);
  return id;
}

RpxGraphicRecord PlacedRecord(const RpxRecordView& b, size_t at, WORD blockId) {
  RpxGraphicRecord g{};
  auto u = [&](size_t o) { return static_cast<uint32_t>(at + o); };
  g.block = blockId;
  g.x = b.Short(u(4));
  g.y = b.Short(u(6));
  g.width = b.Short(u(8));
  g.height = b.Short(u(10));
  g.borderStyle = b.Word(u(12));
  g.frameWord = b.Word(u(14));
  for (int i = 0; i < 4; ++i) g.options[i] = b.Word(u(16 + 2 * i));
  g.type = b.Word(u(24));
  std::string name = b.Text(u(26), 127);
  std::memcpy(g.fileName, name.c_str(), name.size() + 1);
  g.placement = b.Word(u(154));
  g.hScale = b.Word(u(156));
  g.vScale = b.Word(u(158));
  return g;
}

// Turns an object on the clipboard that did not come from this engine into a new picture at the
// object's own size.
bool PasteEmbeddedObject(ReportInstance* inst, WORD blockId) {
  DWORD object = OBXMPASTEOBJECT(inst->objClient);
  if (!object) return false;
  RECT bounds{};
  OBXMQUERYBOUNDS(object, &bounds);
  SHORT r[4] = {static_cast<SHORT>(bounds.left), static_cast<SHORT>(bounds.top), static_cast<SHORT>(bounds.right),
                static_cast<SHORT>(bounds.bottom)};
  RpxRectMetricToInches(r);
  RpxPictureRecord pic{{blockId, r[0], r[1], static_cast<SHORT>(r[2] - r[0]),
                        static_cast<SHORT>(std::abs(r[3] - r[1])), 0, 1, {0, 0xFFFF, 255, 0}, 1, 100, 100, "", 0}, 0};
  WORD id = RpxCreatePicture(inst, &pic, TRUE);
  if (!id) {
    // No picture exists to take the object over, so it has to be deleted here.
    OBXMDELETEOBJECT(object);
    return false;
  }
  RpxSetPictureObject(inst, id, object);
  return true;
}

// Accepts a block, line, field, graphic item or picture as the target and reduces it to a block
// and, for a line or field, a line. One pass over the entries pastes graphics, pictures and whole
// lines; the loose fields follow in a second step. Returns 1 if at least one item was pasted, even
// when later ones failed.
LRESULT PasteObjects(ReportInstance* inst, WORD target) {
  WORD blockId = 0, lineId = 0;
  if (RpxRecord<ReportBlock>(inst, target, RPXK_BLOCK)) {
    blockId = target;
  } else if (auto* line = RpxRecord<BlockLine>(inst, target, RPXK_LINE)) {
    blockId = line->block;
    lineId = target;
  } else if (FieldBody* f = RpxField(inst, target)) {
    lineId = f->line;
    if (auto* line = RpxRecord<BlockLine>(inst, lineId, RPXK_LINE)) blockId = line->block;
  } else if (auto* item = RpxRecord<RpxPlacedItem>(inst, target, RPXK_GRAPHIC)) {
    blockId = item->owner;
  } else if (auto* pic = RpxRecord<RpxPlacedItem>(inst, target, RPXK_PICTURE)) {
    blockId = pic->owner;
  }
  if (!blockId) return 0;
  WORD format = Format(inst);
  // Objects from other programs are considered only when the engine's own format is not on the
  // clipboard.
  if (!format || !IsClipboardFormatAvailable(format)) {
    if (inst->objClient && OBXMCANPASTEEMBEDDEDOBJECT(inst->objClient)) return PasteEmbeddedObject(inst, blockId) ? 1 : 0;
    return 0;
  }
  std::vector<uint8_t> copy;
  if (!ClipboardCopy(inst, format, &copy)) return 0;
  RpxRecordView b(copy.data(), static_cast<uint32_t>(copy.size()));
  WORD entries = b.Word(27);
  Paste p{inst, b};
  p.S = b.Word(19);
  p.slots = b.Long(21);
  p.sameWindow = b.Word(25) == HandleToWord(inst->engineWindow);
  if (p.S && (p.slots > copy.size() || p.slots + p.S * b.Word(31) > copy.size())) p.S = 0;  // slots past the block: no expressions
  auto entryAt = [](size_t i) { return kHeader + kEntry * i; };
  bool pasted = false;
  // Each pasted line becomes the predecessor of the next, so the lines keep their copied order
  // behind the target line.
  WORD previousLine = lineId;
  for (size_t i = 1; i < entries; ++i) {
    size_t at = entryAt(i);
    WORD kind = b.Word(static_cast<uint32_t>(at));
    if (kind == RPXK_GRAPHIC) {
      RpxGraphicRecord g = PlacedRecord(b, at, blockId);
      pasted |= RpxCreateGraphic(inst, &g, TRUE) != 0;
    } else if (kind == RPXK_PICTURE) {
      RpxPictureRecord pic{PlacedRecord(b, at, blockId), 0};
      WORD id = RpxCreatePicture(inst, &pic, TRUE);
      if (!id) continue;
      pasted = true;
      WORD source = b.Word(static_cast<uint32_t>(at + 160));
      if (source == 1) {
        uint32_t size = b.Long(static_cast<uint32_t>(at + 162)), from = b.Long(static_cast<uint32_t>(at + 166));
        const uint8_t* bytes = nullptr;
        if (size && b.Bytes(from, size, &bytes))
          if (DWORD object = OBXMCREATEOBJECT(inst->objClient, bytes, size, 1)) RpxSetPictureObject(inst, id, object);
      } else if (source == 2 || source == 3) {
        std::string name = b.Text(static_cast<uint32_t>(at + 170), 64);
        WORD item = static_cast<WORD>(RpxSendSelf(inst, source == 2 ? RPXM_FINDINPUT : RPXM_FINDVARIABLE, 0,
                                                  reinterpret_cast<LPARAM>(name.c_str())));
        if (item) RpxLinkPictureInput(inst, id, item);
      }
    } else if (kind == RPXK_LINE) {
      // Bits 0 and 1 of the option word go into the creation record, while bit 2 is set by a
      // message of its own below. A stored 6, for instance, gives 0 and 1 here and a flag of 1
      // later.
      RpxLineCreate c{blockId, previousLine, b.Word(static_cast<uint32_t>(at + 4)),
                      static_cast<WORD>(b.Word(static_cast<uint32_t>(at + 10)) & 1),
                      static_cast<WORD>((b.Word(static_cast<uint32_t>(at + 10)) >> 1) & 1)};
      WORD fieldCount = b.Word(static_cast<uint32_t>(at + 8));
      WORD id = static_cast<WORD>(RpxSendSelf(inst, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&c)));
      if (!id) {
        // The line could not be created, so the fields that belong to it are stepped over as well.
        i += fieldCount;
        continue;
      }
      pasted = true;
      previousLine = id;
      RpxSendSelf(inst, RPXM_SETBACKCOLOR, id, static_cast<LPARAM>(b.Long(static_cast<uint32_t>(at + 26))));
      RpxSendSelf(inst, RPXM_SETFRAMECOLOR, id, static_cast<LPARAM>(b.Long(static_cast<uint32_t>(at + 30))));
      RpxSendSelf(inst, RPXM_SETLINEFLAG8, id, (b.Word(static_cast<uint32_t>(at + 10)) & 4) ? 1 : 0);
      RpxSendSelf(inst, RPXM_SETMINHEIGHT, id, b.Word(static_cast<uint32_t>(at + 20)));
      WORD borders[4];
      bool anyBorder = false;
      for (int k = 0; k < 4; ++k)
        anyBorder |= (borders[k] = std::min<WORD>(b.Word(static_cast<uint32_t>(at + 12 + 2 * k)), 2)) != 0;
      if (anyBorder) RpxSendSelf(inst, RPXM_SETLINERECT, id, reinterpret_cast<LPARAM>(borders));
      // The handle is used only if the copy came from this window and the ordinal still leads to
      // the same handle. An expression that was removed or replaced in the meantime is thereby not
      // attached by mistake.
      WORD condition = b.Word(static_cast<uint32_t>(at + 24)), ordinal = b.Word(static_cast<uint32_t>(at + 22));
      if (p.sameWindow && condition && inst->exprContext &&
          HandleToWord(XEVHEXPFROMORDINAL(RpxExprContext(inst), ordinal)) == condition)
        RpxSendSelf(inst, RPXM_SETCONDITION, id, condition);
      p.previousField = 0;
      p.firstField = true;
      // The stored count is not relied on alone: the run also ends at the last entry and at the
      // first entry that is not a field.
      for (WORD k = 0; k < fieldCount && i + 1 < entries; ++k) {
        if (b.Word(static_cast<uint32_t>(entryAt(i + 1))) != RPXK_FIELD) break;
        ++i;
        PasteField(&p, entryAt(i), id);
      }
    }
  }
  // Loose fields: into lines of the same relative places, appended when the block is short.
  if (b.Word(static_cast<uint32_t>(entryAt(1))) == RPXK_FIELD) {
    WORD smallest = 0xFFFF, largest = 0;
    size_t run = 1;
    for (; run < entries && b.Word(static_cast<uint32_t>(entryAt(run))) == RPXK_FIELD; ++run) {
      WORD index = std::max<WORD>(b.Word(static_cast<uint32_t>(entryAt(run) + 126)), 1);
      smallest = std::min(smallest, index);
      largest = std::max(largest, index);
    }
    WORD targetIndex = lineId ? RpxLineNumber(inst, blockId, lineId) : 0;
    int needed = lineId ? targetIndex - smallest + largest : largest;
    auto* blk = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
    // The line numbers come from the clipboard, so the bound of 1000 keeps a large one from
    // filling the block with tens of thousands of lines.
    for (int have = blk ? blk->lineCount : 0; have < needed && have < 1000; ++have) {
      RpxLineCreate c{blockId, RpxLastLine(inst, blockId), 0, 0, 0};
      if (!RpxSendSelf(inst, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&c))) return pasted ? 1 : 0;
    }
    std::vector<WORD> lines;
    // Looked up again because the block may have gained lines since; the list then turns a line
    // number into an id.
    blk = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
    for (WORD at = blk ? blk->firstLine : 0; at;) {
      auto* line = RpxRecord<BlockLine>(inst, at, RPXK_LINE);
      if (!line) break;
      lines.push_back(at);
      at = line->next;
    }
    WORD lastLine = 0;
    for (size_t i = 1; i < run; ++i) {
      WORD index = std::max<WORD>(b.Word(static_cast<uint32_t>(entryAt(i) + 126)), 1);
      int number = lineId ? targetIndex + index - smallest : index;  // 1-based
      // A number can still lie past the end when the bound above stopped the adding of lines. The
      // paste ends there, and what was pasted before stays.
      if (number < 1 || static_cast<size_t>(number) > lines.size()) return pasted ? 1 : 0;
      WORD line = lines[static_cast<size_t>(number - 1)];
      // Fields from the same source line are adjacent, so a change of line starts a new chain.
      if (line != lastLine) {
        p.previousField = 0;
        p.firstField = true;
        lastLine = line;
      }
      pasted |= PasteField(&p, entryAt(i), line) != 0;
    }
  }
  return pasted ? 1 : 0;
}

}  // namespace

// Gives 0 until a copy or paste request has registered the format; it does not register it itself.
WORD RpxItemClipFormat() { return g_format; }

LRESULT RpxClipboardMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_COPYOBJECTS:
      return Copy(inst, static_cast<WORD>(wParam), reinterpret_cast<const WORD*>(lParam));
    case RPXM_PASTEOBJECTS:
      return PasteObjects(inst, static_cast<WORD>(wParam));
    case RPXM_CANPASTEFORMAT:
      // Runs the same check as the paste itself, so a yes means that valid tab stops are there. It
      // does not look at the selection that would receive them.
      return ClipboardFieldTabs(inst) ? 1 : 0;
    case RPXM_PASTEFORMAT:
      return PasteFormat(inst, static_cast<WORD>(wParam), reinterpret_cast<const WORD*>(lParam));
  }
  *handled = false;
  return 0;
}
