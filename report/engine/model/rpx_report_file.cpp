// The report file: writing the model as records and reading it back into a new model.
//
// Loading reads the whole file, splits it into records (rpx_file_format.h: no length
// is trusted) and runs one loader per record, into a report the header created. The
// load is all or nothing: a damaged file, a refused record or a failing loader closes
// the half-built report again, so the engine holds either the whole file or no report,
// and clients hear of a loaded report once (RPXN_CREATED of the report) and never of
// a failed one. Notifications are suppressed while records are read.
//
// Saving streams the records into a temporary file beside the target, which replaces
// the target only when every record was written and flushed; a failed save leaves the
// old file as it was.
//
// Expressions are stored by ordinal (plus one, 0 none; or plain, 65535 none), inputs
// by their 1-based position, variables by theirs among the variables.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_file_format.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// The ordinal that stands for no expression in the plain form. In the plus-one form the same case
// is stored as 0.
constexpr WORD kNone = 0xFFFF;

// ---- Messages ----

std::string LoadText(UINT id) {
  // The buffer starts out as zeros, so a string that cannot be loaded gives an empty text.
  char text[256] = {};
  LoadString(RpxEngineModule(), id, text, sizeof text);
  return text;
}

// The box has no owner window, so MB_TASKMODAL is what keeps the application's other windows
// disabled while it is open.
int FileBox(ReportInstance* inst, UINT style, const std::string& text) {
  return MessageBox(nullptr, text.c_str(), LoadText(IDS_RPX_FILECAPTION).c_str(), style | MB_TASKMODAL);
}

std::string Format(UINT id, const std::string& a, const std::string& b = "") {
  std::string f = LoadText(id);
  // The size is enough when each argument is inserted once, as the format's own length is counted
  // too. A longer result is cut by snprintf and still ended with a zero.
  std::vector<char> out(f.size() + a.size() + b.size() + 16);
  std::snprintf(out.data(), out.size(), f.c_str(), a.c_str(), b.c_str());
  return out.data();
}

// A version is held as hundredths: 103 becomes "1.03", the last two digits padded with a zero.
std::string Version(WORD v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", v / 100, v % 100);
  return text;
}

// ---- Expressions and inputs by number ----

HEXPRCTX Ctx(ReportInstance* inst) { return RpxExprContext(inst); }

// Ordinals have a meaning only after the expression context has been loaded, so its record must
// come before the records that refer to expressions. No context or the value 65535 gives 0, no
// expression.
WORD FromOrdinal(ReportInstance* inst, WORD ordinal) {
  if (!inst->exprContext || ordinal == kNone) return 0;
  return HandleToWord(XEVHEXPFROMORDINAL(Ctx(inst), ordinal));
}
// A stored 3 means ordinal 2, and 0 means none. Records whose condition may be absent use this
// form, so a field left at zero reads as no condition.
WORD FromOrdinalPlusOne(ReportInstance* inst, WORD v) { return v ? FromOrdinal(inst, static_cast<WORD>(v - 1)) : 0; }

// The reverse of FromOrdinal: an expression the context does not know is written as none and does
// not fail the save.
WORD Ordinal(ReportInstance* inst, WORD expr) {
  if (!expr || !inst->exprContext) return kNone;
  int o = XEVGETEXPRESSIONORDINAL(Ctx(inst), RpxExpr(expr));
  return o < 0 ? kNone : static_cast<WORD>(o);
}
WORD OrdinalPlusOne(ReportInstance* inst, WORD expr) {
  WORD o = Ordinal(inst, expr);
  return o == kNone ? 0 : static_cast<WORD>(o + 1);
}

// Positions count from 1, so 0 is answered as no input without asking the model.
WORD InputAt(ReportInstance* inst, WORD position) {
  return position ? static_cast<WORD>(RpxSendSelf(inst, RPXM_GETINPUTATPOS, position, 0)) : 0;
}
WORD InputPosition(ReportInstance* inst, WORD id) {
  auto* in = RpxRecord<RpxInputPrefix>(inst, id, RPXK_INPUT);
  return in ? in->position : 0;
}

template <class F>
void ForEachVariable(ReportInstance* inst, F f) {
  // A link holds the record's id in its low word and the object heap in its high word; the first
  // link is built the same way from the head. The next link is read after the callback returns, so
  // the callback must not delete the variable it is given.
  for (DWORD at = inst->firstVariable ? MAKELONG(inst->firstVariable, inst->objectHeap) : 0; at;) {
    auto* v = RpxRecord<RpxVariablePrefix>(inst, LOWORD(at), RPXK_VARIABLE);
    if (!v) break;
    f(v);
    at = v->next;
  }
}
template <class T, class F>
void ForEachNamed(ReportInstance* inst, WORD first, WORD kind, F f) {
  for (DWORD at = first ? MAKELONG(first, inst->objectHeap) : 0; at;) {
    auto* x = RpxRecord<T>(inst, LOWORD(at), kind);
    if (!x) break;
    f(x);
    at = x->next;
  }
}

// Positions count from 1 along the list, so a position of 0 or one past the end gives 0. It must
// use the same order as VariablePosition, or bound pictures would come back with another variable.
WORD VariableAt(ReportInstance* inst, WORD position) {
  WORD n = 0, found = 0;
  ForEachVariable(inst, [&](RpxVariablePrefix* v) {
    if (++n == position) found = v->id;
  });
  return found;
}
// The position written to the file for a variable; 0 when the id is not in the list, which
// VariableAt turns back into no variable.
WORD VariablePosition(ReportInstance* inst, WORD id) {
  WORD n = 0, found = 0;
  ForEachVariable(inst, [&](RpxVariablePrefix* v) {
    ++n;
    if (v->id == id) found = n;
  });
  return found;
}

// Names are cut to 64 characters and then handed to the expression library with the same buffer
// for input and output, so a name it alters comes back altered. The loaders send names through
// here before anything is created with them.
std::string AcceptableName(const std::string& name) {
  char buffer[65] = {};
  std::strncpy(buffer, name.c_str(), 64);
  XEVINPUTNAMEISKEYWORD(buffer, buffer);
  return buffer;
}

// ---- Writing ----

class Writer {
 public:
  Writer(ReportInstance* inst, win::FileReplacement* file) : inst_(inst), file_(file) {}
  // Finishes a record and sends it to the temporary file. A record that is not fully written sets
  // the failure flag, after which the save must be given up.
  bool Put(RpxRecordBuilder& b) {
    const std::vector<uint8_t>& bytes = b.Finish();
    // Pieces of at most 32768 bytes, as the file has always been written.
    for (size_t at = 0; at < bytes.size(); at += 32768) {
      size_t n = std::min<size_t>(32768, bytes.size() - at);
      if (!file_->Write(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), n))) {
        // Tells a failed write from a save refused for another reason, such as a picture still
        // open in its server. SaveReport shows its write message only for the former.
        writeFailed_ = true;
        return false;
      }
    }
    return true;
  }
  bool writeFailed() const { return writeFailed_; }

  bool All();

 private:
  bool Header();
  bool PageSetup();
  bool Text();
  bool Link();
  bool Tabs();
  bool Printer();
  bool ClientData();
  bool ExprContext();
  bool DateFormat();
  bool Inputs();
  bool Variables();
  bool Levels();
  bool Block(WORD blockId);
  bool Line(BlockLine* line);
  bool Field(FieldBody* f);
  bool Graphic(GraphicItem* g);
  bool Picture(PictureItem* p);
  bool Totals();
  bool Crosstabs();

  ReportInstance* inst_;
  win::FileReplacement* file_;
  bool writeFailed_ = false;
  std::vector<WORD> tabNumbers_;  // by field visiting order
};

// The order is part of the format. The header creates the report on loading, expressions precede
// what refers to them by ordinal, and inputs and variables precede the levels whose keys and
// pictures name them by position. Tabs must run before Levels, because it gives fields the numbers
// that Field writes. The first failure stops the rest.
bool Writer::All() {
  return Header() && PageSetup() && Text() && Link() && Tabs() && Printer() && ClientData() && ExprContext() &&
         DateFormat() && Inputs() && Variables() && Levels() && Totals() && Crosstabs();
}

bool Writer::Header() {
  // The marks are brought up to date first, since the input records store them and a header bit
  // says they are valid.
  if (!(inst_->flags & RPXF_USEDMARKSVALID)) RpxMarkUsedItems(inst_);
  RpxRecordBuilder b(RPXREC_HEADER, RPX_HEADERSIZE);
  b.Text(6, "ZKVRPX", 7);
  b.Word(14, RPX_FILEVERSION);
  const WORD page[6] = {inst_->pageWidth, inst_->pageHeight, inst_->left, inst_->top, inst_->right, inst_->bottom};
  for (int i = 0; i < 6; ++i) b.Word(16 + 2 * i, page[i]);
  // The bit 0x20 is always set and tells the loader that font heights are in hundredths. Some bits
  // are stored reversed: 0x02 means a fixed printer and 0x80 that the page cache is off, as the 1
  // in byte 29 means draft quality is off.
  BYTE flags = 0x20;
  if (inst_->gridOn) flags |= 0x01;
  if (!inst_->useDefaultPrinter) flags |= 0x02;
  if (inst_->landscape) flags |= 0x04;
  if (inst_->pageFromPaper) flags |= 0x08;
  if (inst_->flags & RPXF_USEDMARKSVALID) flags |= 0x10;
  if (inst_->options & RPXO_PAGEHEADERFIRST) flags |= 0x40;
  if (!(inst_->flags & RPXF_PAGECACHE)) flags |= 0x80;
  b.Byte(28, flags);
  b.Byte(29, (inst_->flags & RPXF_DRAFTQUALITY) ? 0 : 1);
  b.Word(30, inst_->gridSpacing);
  return Put(b);
}

bool Writer::PageSetup() {
  RpxRecordBuilder b(RPXREC_PAGESETUP, 406);
  b.Word(6, inst_->columns);
  b.Word(8, inst_->columnGap);
  b.Byte(10, static_cast<uint8_t>((inst_->paletteOn ? 0x02 : 0) | (inst_->autoSelect ? 0x04 : 0) | 0x08));
  for (int i = 0; i < 4; ++i) b.Word(14 + 2 * i, inst_->paletteRect[i]);
  b.Word(46, inst_->showState);
  for (int i = 0; i < 4; ++i) b.Word(48 + 2 * i, inst_->windowRect[i]);
  b.Word(56, inst_->openMode);
  return Put(b);
}

bool Writer::Text() {
  std::string text;
  if (inst_->reportText) {
    if (const char* p = static_cast<const char*>(GlobalLock(inst_->reportText))) {
      // The search for the end of the text is bounded by the size of the block, so a text without
      // a closing zero is still read no further than its memory.
      text.assign(p, strnlen(p, GlobalSize(inst_->reportText)));
      GlobalUnlock(inst_->reportText);
    }
  }
  // The length is stored with its closing zero in a 16-bit word, so 65534 characters are the most
  // that fit: 65534 + 1 = 65535.
  if (text.size() > 0xFFFE) text.resize(0xFFFE);
  // Eight bytes stand before the text, one zero ends it and two more bytes close the record, hence
  // 11. The other records of varying size leave the same two bytes after their data.
  RpxRecordBuilder b(RPXREC_TEXT, text.size() + 11);
  b.Word(6, static_cast<uint16_t>(text.size() + 1));
  b.Text(8, text.c_str(), text.size() + 1);
  return Put(b);
}

bool Writer::Link() {
  RpxRecordBuilder b(RPXREC_LINK, 154);
  b.Word(6, static_cast<uint16_t>(inst_->link[0] | (inst_->link[1] << 8)));
  b.Text(8, reinterpret_cast<const char*>(inst_->link + 2), 144);
  return Put(b);
}

// Carried through the field walk: the tab blocks found so far, one after another, and the number
// the next one will get. Numbers start at 1 so that 0 can mean a field without tabs.
struct TabWalk {
  ReportInstance* inst;
  std::vector<uint8_t> table;
  WORD next = 1;
};

// Appends the field's tab block to the table and notes its number in the field. The number rises
// only with a block added, so number n is the nth block of the table, which is how the loader
// finds it again.
BOOL NumberTabs(ReportInstance* inst, void* record, LPARAM user) {
  auto* walk = reinterpret_cast<TabWalk*>(user);
  auto* f = static_cast<FieldBody*>(record);
  f->tabSetting = 0;
  if (!f->tabBlock) return TRUE;
  auto* tabs = static_cast<const RpxTabBlock*>(RpxSubHeapPointer(inst->tabHeap, f->tabBlock));
  if (!tabs || tabs->count <= 0) return TRUE;
  const auto* bytes = reinterpret_cast<const uint8_t*>(tabs);
  // A tab block's size depends on its count, so just the part in use is copied.
  walk->table.insert(walk->table.end(), bytes, bytes + RPX_TABBLOCKSIZE(tabs->count));
  f->tabSetting = walk->next++;
  return TRUE;
}

bool Writer::Tabs() {
  TabWalk walk{inst_, {}, 1};
  RpxForEachField(inst_, NumberTabs, reinterpret_cast<LPARAM>(&walk));
  RpxRecordBuilder b(RPXREC_TABS, walk.table.size() + 18);
  b.Long(6, static_cast<uint32_t>(walk.table.size()));
  b.Word(10, 1);
  b.Bytes(16, walk.table.data(), walk.table.size());
  return Put(b);
}

bool Writer::Printer() {
  const DEVMODE* dm = inst_->devMode ? static_cast<const DEVMODE*>(GlobalLock(inst_->devMode)) : nullptr;
  size_t dmBytes = dm ? static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra : 0;
  // The size the settings claim for themselves is held to the size of the memory they lie in.
  if (dm && dmBytes > GlobalSize(inst_->devMode)) dmBytes = GlobalSize(inst_->devMode);
  RpxRecordBuilder b(RPXREC_PRINTER, std::max<size_t>(216, 184 + dmBytes));
  b.Text(26, inst_->driver, 22);
  b.Text(48, inst_->port, 128);
  // A DEVMODE begins with the device name, so with settings the name needs no place of its own.
  // Without them the bare name goes to the same offset, and the word at 176 tells the loader which
  // of the two it finds.
  if (dm && dmBytes) {
    b.Word(176, 1);
    b.Bytes(178, dm, dmBytes);
  } else {
    b.Text(178, inst_->device, 33);
  }
  if (dm) GlobalUnlock(inst_->devMode);
  return Put(b);
}

bool Writer::ClientData() {
  // When there is no data, or it cannot be locked, the record is still written, with a length of
  // 0.
  const void* data = inst_->clientData && inst_->clientDataLength ? GlobalLock(inst_->clientData) : nullptr;
  WORD n = data ? inst_->clientDataLength : 0;
  RpxRecordBuilder b(RPXREC_CLIENTDATA, n + 20u);
  b.Word(6, inst_->clientDataTag);
  b.Word(16, n);
  b.Bytes(18, data, n);
  if (data) GlobalUnlock(inst_->clientData);
  return Put(b);
}

bool Writer::ExprContext() {
  DWORD size = inst_->exprContext ? XEVGETECBLOCKSIZE(Ctx(inst_), 1) : 0;
  std::vector<uint8_t> block(size);
  // A context that cannot be delivered fails the save, as the ordinals in later records would
  // point to nothing. A report without a context writes an empty block.
  if (size && XEVGETECBLOCK(Ctx(inst_), block.data(), size) == 0) return false;
  RpxRecordBuilder b(RPXREC_EXPRCONTEXT, size + 18u);
  b.Long(6, size);
  b.Bytes(16, block.data(), size);
  return Put(b);
}

bool Writer::DateFormat() {
  size_t n = strnlen(inst_->datePicture, sizeof inst_->datePicture - 1);
  RpxRecordBuilder b(RPXREC_DATEFORMAT, n + 13);
  b.Word(6, inst_->dateOption);
  b.Word(8, static_cast<uint16_t>(n + 1));
  b.Text(10, inst_->datePicture, n + 1);
  return Put(b);
}

bool Writer::Inputs() {
  bool first = true;
  // Positions are asked for from 1 upwards until one has no input behind it.
  for (WORD p = 1;; ++p) {
    auto* in = RpxRecord<RpxInputPrefix>(inst_, InputAt(inst_, p), RPXK_INPUT);
    if (!in) break;
    RpxRecordBuilder b(RPXREC_INPUT, 34);
    b.Word(6, in->type);
    b.Byte(8, in->usedMarks & 0x1F);
    b.Word(10, in->value);
    // Offsets inside a record count from byte 6, so 28 places the name block at 34. The chunk
    // offset is stored as end - 6 for the same reason, and the loader adds the 6 again.
    b.Word(22, 28);
    size_t end = RpxPutNameBlock(&b, 34, in->name);
    // The number of sorted inputs belongs to the whole report but has no record of its own; it
    // rides as chunk 14 on the first input.
    if (first) {
      b.Word(32, static_cast<uint16_t>(end - 6));
      std::vector<uint8_t> sorted{static_cast<uint8_t>(inst_->sortedInputs & 0xFF),
                                  static_cast<uint8_t>(inst_->sortedInputs >> 8)};
      end = RpxPutChunk(&b, end, 14, sorted);
    }
    b.Grow(end + 2);
    if (!Put(b)) return false;
    first = false;
  }
  return true;
}

bool Writer::Variables() {
  std::vector<RpxVariablePrefix*> all;
  ForEachVariable(inst_, [&](RpxVariablePrefix* v) { all.push_back(v); });
  RpxRecordBuilder b(RPXREC_VARIABLES, 71 * all.size() + 22);
  b.Word(6, static_cast<uint16_t>(all.size()));
  for (size_t i = 0; i < all.size(); ++i) {
    // An entry takes 71 bytes: the type at 0, the name's 65 bytes from 4 and the expression
    // ordinal at 69.
    size_t at = 20 + 71 * i;
    b.Word(at, all[i]->type);
    b.Text(at + 4, all[i]->name, 65);
    b.Word(at + 69, Ordinal(inst_, all[i]->ownExpr));
  }
  return Put(b);
}

// The nesting is expressed by order alone: a level is followed by its blocks, and a block by its
// lines with their fields and then its graphics and pictures. The loader hangs each record on the
// parent read last, so the sequence must not be changed.
bool Writer::Levels() {
  for (int slot = 0; slot < RPX_LEVELSLOTS; ++slot) {
    auto* lv = RpxRecord<GroupLevel>(inst_, inst_->bands[slot].level, RPXK_LEVEL);
    if (!lv) continue;
    RpxRecordBuilder b(RPXREC_LEVEL, 30);
    b.Word(6, lv->number);
    b.Word(8, lv->breakMode);
    b.Word(10, InputPosition(inst_, lv->keyInput));
    b.Byte(12, (lv->flags & RPXLEVELF_SHOWN) ? 1 : 0);
    if (!Put(b)) return false;
    for (WORD blockId : {inst_->bands[slot].header, inst_->bands[slot].detail, inst_->bands[slot].footer})
      if (blockId && !Block(blockId)) return false;
  }
  return true;
}

bool Writer::Block(WORD blockId) {
  auto* blk = RpxRecord<ReportBlock>(inst_, blockId, RPXK_BLOCK);
  if (!blk) return true;
  RpxRecordBuilder b(RPXREC_BLOCK, 28);
  b.Word(6, blk->blockKind);
  b.Word(8, blk->breakMode);
  b.Word(10, blk->minHeight);
  b.Byte(12, static_cast<uint8_t>(((blk->flags & RPXBLOCKF_SHOWN) ? 1 : 0) | ((blk->flags & RPXBLOCKF_EXPANDED) ? 2 : 0)));
  b.Word(14, OrdinalPlusOne(inst_, blk->condition));
  if (!Put(b)) return false;
  for (WORD at = blk->firstLine; at;) {
    auto* line = RpxRecord<BlockLine>(inst_, at, RPXK_LINE);
    // A link to a line that no longer exists ends the block without failing the save, while a line
    // that could not be written makes it fail. Graphics and pictures below follow the same rule.
    if (!line || !Line(line)) return line == nullptr;
    at = line->next;
  }
  for (WORD at = blk->firstGraphic; at;) {
    auto* g = RpxRecord<GraphicItem>(inst_, at, RPXK_GRAPHIC);
    if (!g || !Graphic(g)) return g == nullptr;
    at = g->placed.next;
  }
  for (WORD at = blk->firstPicture; at;) {
    auto* p = RpxRecord<PictureItem>(inst_, at, RPXK_PICTURE);
    if (!p || !Picture(p)) return p == nullptr;
    at = p->placed.next;
  }
  return true;
}

bool Writer::Line(BlockLine* line) {
  RpxRecordBuilder b(RPXREC_LINE, 56);
  b.Byte(6, static_cast<uint8_t>(((line->flags & RPXLINEF_SUPPRESSEMPTY) ? 1 : 0) |
                                 ((line->flags & RPXLINEF_ATEND) ? 2 : 0) | ((line->flags & RPXLINEF_OPTION8) ? 4 : 0)));
  b.Word(8, line->breakMode);
  b.Word(12, line->height);
  b.Word(14, line->minHeight);
  for (int i = 0; i < 4; ++i) b.Word(16 + 2 * i, line->borders[i]);
  b.Long(24, line->backColor);
  b.Long(28, line->frameColor);
  b.Word(40, OrdinalPlusOne(inst_, line->condition));
  if (!Put(b)) return false;
  for (WORD at = line->firstField; at;) {
    FieldBody* f = RpxField(inst_, at);
    if (!f) break;
    // Fields follow their line directly and in list order, since the loader appends each to the
    // field before it.
    if (!Field(f)) return false;
    at = f->next;
  }
  return true;
}

bool Writer::Field(FieldBody* f) {
  RpxFieldInfo info{};
  // The font is asked for through the engine's own message, which gives a complete LOGFONT to
  // write and not the form the field keeps it in.
  RpxSendSelf(inst_, RPXM_GETFIELDINFO, f->id, reinterpret_cast<LPARAM>(&info));
  size_t n = strnlen(f->format, 63);
  RpxRecordBuilder b(RPXREC_FIELD, n + 115);
  b.Word(6, static_cast<uint16_t>(f->x));
  b.Word(8, static_cast<uint16_t>(f->width));
  b.Word(10, f->align);
  b.Word(12, OrdinalPlusOne(inst_, f->condition));
  b.Word(16, Ordinal(inst_, f->expr));
  b.Word(18, (f->flags & RPXFIELDF_FLAG10) ? 1 : 0);
  b.Bytes(20, &info.font, sizeof info.font);
  b.Word(70, static_cast<uint16_t>(f->wrap));
  // Says that the content bits in byte 98 are filled in. For a field without this mark the loader
  // works them out from the expression.
  b.Word(72, 1);
  b.Word(74, (f->flags & RPXFIELDF_FLAG20) ? 1 : 0);
  for (int i = 0; i < 4; ++i) b.Word(76 + 2 * i, f->borders[i]);
  b.Word(84, f->tabSetting);
  b.Long(86, f->backColor);
  b.Long(90, f->frameColor);
  b.Long(94, f->textColor);
  // The two option bits are stored reversed, 1 meaning off, while the three content bits after
  // them are stored as they are.
  b.Byte(98, static_cast<uint8_t>(((f->flags & RPXFIELDF_OPTIONA) ? 0 : 1) | ((f->flags & RPXFIELDF_OPTIONB) ? 0 : 2) |
                                  ((f->flags & RPXFIELDF_BACKGROUNDTEXT) ? 4 : 0) | ((f->flags & RPXFIELDF_SIMPLE) ? 8 : 0) |
                                  ((f->flags & RPXFIELDF_SIMPLEINPUT) ? 16 : 0)));
  // Counted from byte 6 like the other offsets: 6 + 104 = 110 is where the text length stands,
  // with the text itself at 112.
  b.Word(102, 104);
  b.Word(110, static_cast<uint16_t>(n + 1));
  b.Text(112, f->format, n + 1);
  return Put(b);
}

// Graphics and pictures share these offsets, and PlacedRecord reads the same ones back, so the two
// have to change together.
void PutPlaced(RpxRecordBuilder* b, const RpxPlacedItem& p, WORD border, WORD frame, const WORD* options,
               WORD placement, WORD hScale, WORD vScale) {
  b->Word(6, static_cast<uint16_t>(p.x));
  b->Word(8, static_cast<uint16_t>(p.y));
  b->Word(10, static_cast<uint16_t>(p.width));
  b->Word(12, static_cast<uint16_t>(p.height));
  b->Word(24, border);
  b->Word(32, frame);
  for (int i = 0; i < 4; ++i) b->Word(34 + 2 * i, options[i]);
  b->Word(172, placement);
  b->Word(174, hScale);
  b->Word(176, vScale);
}

bool Writer::Graphic(GraphicItem* g) {
  RpxRecordBuilder b(RPXREC_GRAPHIC, 178);
  PutPlaced(&b, g->placed, g->borderStyle, g->frameWord, g->options, g->placement, g->hScale, g->vScale);
  b.Text(42, g->fileName, 128);  // a longer name is cut within its field
  b.Word(170, g->type);
  return Put(b);
}

bool Writer::Picture(PictureItem* p) {
  std::vector<uint8_t> object;
  if (p->object) {
    // The state is queried first so that the busy flag tested next is current.
    OBXMQUERYSTATE(p->object);
    if (p->busy) return false;  // still open in its server: its bytes are not final
    DWORD size = OBXMGETOBJECTSIZE(p->object);
    object.resize(size);
    if (size && OBXMGETOBJECTBYTES(p->object, object.data(), size) != size) return false;
  }
  RpxRecordBuilder b(RPXREC_PICTURE, object.size() + 184);
  PutPlaced(&b, p->placed, p->borderStyle, p->frameWord, p->options, p->placement, p->hScale, p->vScale);
  // A binding to an input or variable is written only for a picture without an embedded object, as
  // the loader looks for one or the other. Positions are stored because ids are given anew on
  // loading.
  if (!p->object && p->boundKind == RPXK_INPUT) {
    b.Word(14, RPXK_INPUT);
    b.Word(16, InputPosition(inst_, p->boundItem));
  } else if (!p->object && p->boundKind == RPXK_VARIABLE) {
    b.Word(14, RPXK_VARIABLE);
    b.Word(16, VariablePosition(inst_, p->boundItem));
  }
  b.Text(42, p->fileName, 128);
  b.Word(170, p->type);
  DWORD size = static_cast<DWORD>(object.size());
  // For an object of 70000 bytes the word at 178 is 1 and the one at 180 is 4464. LoadPicture puts
  // them together in the same order.
  b.Word(178, HIWORD(size));  // high word first
  b.Word(180, LOWORD(size));
  b.Bytes(182, object.data(), object.size());
  return Put(b);
}

bool Writer::Totals() {
  std::vector<RpxTotalPrefix*> all;
  ForEachNamed<RpxTotalPrefix>(inst_, inst_->firstTotal, RPXK_TOTAL, [&](RpxTotalPrefix* t) { all.push_back(t); });
  RpxRecordBuilder b(RPXREC_TOTALS, 105 * all.size() + 22);
  b.Word(6, static_cast<uint16_t>(all.size()));
  for (size_t i = 0; i < all.size(); ++i) {
    // Entries are 105 bytes apart: function, reset level and expression ordinal in three words,
    // the name from 6 and the flags at 71. Only the two flags that have a meaning in the file are
    // kept.
    size_t at = 20 + 105 * i;
    b.Word(at, all[i]->function);
    b.Word(at + 2, static_cast<uint16_t>(all[i]->resetLevel));
    b.Word(at + 4, Ordinal(inst_, all[i]->valueExpr));
    b.Text(at + 6, all[i]->name, 65);
    b.Word(at + 71, all[i]->flags & (RPXTOTALF_PERGROUP | RPXTOTALF_USED));
  }
  return Put(b);
}

// Chunk data is built from bytes with the low one first, so the layout does not depend on how the
// machine stores a word.
std::vector<uint8_t> Words(std::initializer_list<WORD> words) {
  std::vector<uint8_t> out;
  for (WORD w : words) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out;
}
void AddWord(std::vector<uint8_t>* v, WORD w) {
  v->push_back(static_cast<uint8_t>(w & 0xFF));
  v->push_back(static_cast<uint8_t>(w >> 8));
}
// Cuts at 64 characters, adds the closing zero and pads to an even length. After a two-byte
// selector, "Sum" makes 6 bytes and needs no padding, while "Cost" makes 7 and gets one more.
void AddText(std::vector<uint8_t>* v, const char* text) {
  size_t n = strnlen(text, 64);
  v->insert(v->end(), text, text + n);
  v->push_back(0);
  if (v->size() % 2) v->push_back(0);
}

bool Writer::Crosstabs() {
  bool ok = true;
  ForEachNamed<RpxCrosstabPrefix>(inst_, inst_->firstCrosstab, RPXK_CROSSTAB, [&](RpxCrosstabPrefix* x) {
    // The walk itself cannot be stopped from inside, so after a failure the remaining crosstabs
    // are passed over here.
    if (!ok) return;
    RpxRecordBuilder b(RPXREC_CROSSTABS, 34);
    b.Word(6, x->resetLevel);
    b.Word(8, Ordinal(inst_, x->cellExpr));
    b.Word(10, x->summary);
    b.Byte(12, x->flags & 1);
    // Tells the loader that the order of the summaries is stored; where this word is 0 it makes up
    // an ascending one.
    b.Word(14, 1);
    b.Word(22, 28);
    size_t at = RpxPutNameBlock(&b, 34, x->name);
    b.Word(32, static_cast<uint16_t>(at - 6));
    for (WORD selector : {WORD{0}, WORD{1}}) {
      const WORD* exprs = selector ? x->rowExprs : x->colExprs;
      std::vector<uint8_t> data = Words({selector});
      // The expressions are packed at the front of their eight places, so the first empty one ends
      // the list. A list with only its selector word, 2 bytes, is not written at all.
      for (int i = 0; i < 8 && exprs[i]; ++i) AddWord(&data, Ordinal(inst_, exprs[i]));
      if (data.size() > 2) at = RpxPutChunk(&b, at, 9, data);
    }
    std::vector<uint8_t> selected;
    for (WORD s = 0; s < 13; ++s)
      if (x->select[s]) AddWord(&selected, s);
    if (!selected.empty()) {
      at = RpxPutChunk(&b, at, 11, selected);
      std::vector<uint8_t> order;
      // The order has as many entries as there are selected summaries, so the number of bytes
      // already gathered gives the count.
      for (size_t i = 0; i < selected.size() / 2; ++i) AddWord(&order, x->order[i]);
      at = RpxPutChunk(&b, at, 16, order);
    }
    for (WORD s = 0; s < 13; ++s) {
      if (!x->pictures[s][0]) continue;
      std::vector<uint8_t> data = Words({s});
      AddText(&data, x->pictures[s]);
      at = RpxPutChunk(&b, at, 12, data);
    }
    for (WORD s = 0; s < 13; ++s) {
      if (!x->headings[s][0]) continue;
      std::vector<uint8_t> data = Words({s});
      AddText(&data, x->headings[s]);
      at = RpxPutChunk(&b, at, 14, data);
    }
    for (WORD selector : {WORD{1}, WORD{0}}) {
      for (WORD i = 0; i < 8; ++i) {
        const char* text = selector ? x->rowTexts[i] : x->colTexts[i];
        WORD head = selector ? x->rowHeads[i] : x->colHeads[i];
        // A place with neither text nor heading word is left out, as a fresh crosstab is loaded
        // over.
        if (!text[0] && !head) continue;
        std::vector<uint8_t> data = Words({selector, i, head});
        AddText(&data, text);
        at = RpxPutChunk(&b, at, 10, data);
      }
    }
    // Written for each crosstab, also when the value is 0, because the loader takes a missing
    // chunk 13 as the sign of a file without this option.
    at = RpxPutChunk(&b, at, 13, Words({x->standardHeadings}));
    for (WORD selector : {WORD{1}, WORD{0}}) {
      std::vector<uint8_t> data = Words({selector});
      AddText(&data, selector ? x->rowTitle : x->colTitle);
      at = RpxPutChunk(&b, at, 15, data);
    }
    b.Grow(at + 2);
    ok = Put(b);
  });
  return ok;
}

// ---- Reading ----

struct LoadState {
  // What the loaders pass from record to record. The ids name the level, block, line and field
  // read last, which become the parent or the previous neighbour of the next record.
  ReportInstance* inst;
  WORD version = 0;
  bool fontInHundredths = true;  // header bit 5
  WORD level = 0, block = 0, line = 0, field = 0, graphic = 0, picture = 0;
  std::vector<std::vector<uint8_t>> tabs;
  bool printerSeen = false;
  // The modified flag as selecting the printer left it. It is put back at the end, because the
  // loaders after it go through editing messages that can set the flag.
  WORD modifiedAfterPrinter = 0;
  bool old() const { return version == RPX_OLDFILEVERSION; }
};

// The header is the record that creates the report, so no other loader can run before it. It fails
// when the new report is refused.
bool LoadHeader(LoadState* s, const RpxRecordView& r) {
  ReportInstance* inst = s->inst;
  RpxPageRecord page{r.Word(16), r.Word(18), r.Word(20), r.Word(22), r.Word(24), r.Word(26)};
  if (!RpxSendSelf(inst, RPXM_NEWREPORT, 0, reinterpret_cast<LPARAM>(&page))) return false;
  // The page the file holds, not the printer's paper that a new report starts from.
  inst->pageWidth = page.width;
  inst->pageHeight = page.height;
  inst->left = page.left;
  inst->top = page.top;
  inst->right = page.right;
  inst->bottom = page.bottom;
  BYTE flags = r.Byte(28);
  inst->gridOn = flags & 1;
  inst->gridSpacing = r.Word(30);
  // This and the orientation have to be known before the printer record is read, as LoadPrinter
  // chooses its printer by them.
  inst->useDefaultPrinter = (flags & 0x02) ? 0 : 1;
  inst->landscape = (flags & 0x04) ? 1 : 0;
  s->fontInHundredths = true;
  // Files of the old version do not define these bits, so a new report's values stay and font
  // heights count as hundredths until a loader decides otherwise.
  if (!s->old()) {
    inst->pageFromPaper = (flags & 0x08) ? 1 : 0;
    s->fontInHundredths = (flags & 0x20) != 0;
    if (flags & 0x40) inst->options |= RPXO_PAGEHEADERFIRST;
    if (flags & 0x80) inst->flags &= ~RPXF_PAGECACHE;
    if (r.Byte(29) & 1) inst->flags &= ~RPXF_DRAFTQUALITY;
    if (flags & 0x10) inst->flags |= RPXF_USEDMARKSVALID;
  }
  return true;
}

bool LoadPageSetup(LoadState* s, const RpxRecordView& r) {
  ReportInstance* inst = s->inst;
  WORD columns = r.Word(6);
  // A column count of 0 is read as one column, so the width below has something to divide by. The
  // width also needs the page size and margins that the header record brought.
  inst->columns = columns ? columns : 1;
  inst->columnGap = r.Word(8);
  inst->paletteOn = (r.Byte(10) & 0x02) ? 1 : 0;
  inst->autoSelect = (r.Byte(10) & 0x04) ? 1 : 0;
  for (int i = 0; i < 4; ++i) inst->paletteRect[i] = r.Word(14 + 2 * i);
  inst->showState = r.Word(46);
  for (int i = 0; i < 4; ++i) inst->windowRect[i] = r.Word(48 + 2 * i);
  if (!s->old()) inst->openMode = r.Word(56);
  inst->columnWidth = static_cast<SHORT>(
      RpxColumnWidth(inst->pageWidth, inst->right, inst->left, inst->columns, inst->columnGap));
  return true;
}

bool LoadDescription(LoadState* s, const RpxRecordView& r) {
  WORD length = r.Word(6);
  // The stored length includes the closing zero. A length of 0 is taken as an empty text, which
  // keeps the subtraction from wrapping round.
  std::string text = r.Text(8, length ? length - 1u : 0u);
  if (!RpxSendSelf(s->inst, RPXM_SETREPORTTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) && !text.empty()) {
    RpxOutOfMemoryBox(s->inst);
    return false;
  }
  return true;
}

bool LoadLink(LoadState* s, const RpxRecordView& r) {
  std::memset(s->inst->link, 0, sizeof s->inst->link);
  WORD flags = r.Word(6);
  s->inst->link[0] = static_cast<BYTE>(flags & 0xFF);
  s->inst->link[1] = static_cast<BYTE>(flags >> 8);
  // At most 143 characters are taken, so with the closing zero the name fills no more than the 144
  // bytes that saving writes.
  std::string name = r.Text(8, 143);
  std::memcpy(s->inst->link + 2, name.c_str(), name.size() + 1);
  return true;
}

bool LoadTabs(LoadState* s, const RpxRecordView& r) {
  RpxReadTabTable(r, &s->tabs);
  return true;
}

bool LoadPrinter(LoadState* s, const RpxRecordView& r) {
  ReportInstance* inst = s->inst;
  std::string driver = r.Text(26, 21), port = r.Text(48, 127);
  bool withSettings = r.Word(176) == 1;
  std::string device;
  std::vector<uint8_t> settings;
  if (withSettings) {
    // With settings stored, the record holds a DEVMODE from byte 178 and its first member is the
    // device name, so the name is read from there even if the settings prove unusable.
    device = r.Text(178, 31);
    WORD size = r.Word(178 + offsetof(DEVMODE, dmSize)), extra = r.Word(178 + offsetof(DEVMODE, dmDriverExtra));
    const uint8_t* bytes = nullptr;
    // Settings smaller than the structure, or running past the end of the record, are passed over;
    // the printer is then selected by name with its driver's standard settings.
    if (size >= sizeof(DEVMODE) && r.Bytes(178, static_cast<uint32_t>(size) + extra, &bytes))
      settings.assign(bytes, bytes + size + extra);
  } else {
    device = r.Text(178, 32);
  }
  // Old files hand their stored settings to the printer as they are. Newer ones with a fixed
  // printer take only the paper source from them and let the driver supply the rest, and a report
  // that follows the default printer ignores the stored names.
  if (s->old()) {
    RpxSelectPrinter(inst, device.c_str(), driver.c_str(), port.c_str(), settings.empty() ? nullptr : settings.data());
  } else if (!inst->useDefaultPrinter) {
    if (!settings.empty()) {
      const auto* dm = reinterpret_cast<const DEVMODE*>(settings.data());
      if (dm->dmFields & DM_DEFAULTSOURCE) {
        // Noted before the printer is selected, because building the new settings there writes the
        // report's paper source into them.
        inst->hasPaperSource = 1;
        inst->paperSource = dm->dmDefaultSource;
      }
    }
    RpxSelectPrinter(inst, device.c_str(), driver.c_str(), port.c_str(), nullptr);
  } else {
    RpxSelectPrinter(inst, "", "", "", nullptr);
  }
  s->printerSeen = true;
  // Still set when the named printer was not available and another device took its place, so such
  // a report opens as modified.
  s->modifiedAfterPrinter = inst->modified;
  return true;
}

bool LoadClientData(LoadState* s, const RpxRecordView& r) {
  WORD n = r.Word(16);
  const uint8_t* data = nullptr;
  if (!r.Bytes(18, n, &data)) return false;
  RpxClientDataRecord c{r.Word(6), n, const_cast<uint8_t*>(data)};
  // A refusal counts only when there was data to store; clearing with a length of 0 may answer 0
  // as well.
  return RpxSendSelf(s->inst, RPXM_SETCLIENTDATA, 0, reinterpret_cast<LPARAM>(&c)) != 0 || n == 0;
}

int CALLBACK ShowContextError(WORD, LPCSTR text, const EXPRERROR* error);

bool LoadExprContext(LoadState* s, const RpxRecordView& r) {
  ReportInstance* inst = s->inst;
  DWORD size = r.Long(6);
  const uint8_t* block = nullptr;
  if (!r.Bytes(16, size, &block)) return false;
  // The new report already has a context. It is replaced by an empty one, in which the report
  // functions must be defined again, before the saved contents are read into it.
  RpxDestroyEvalContext(inst);
  if (!RpxCreateEvalContext(inst)) return false;
  RpxDefineReportFunctions(inst);
  if (size && !XEVSETECCONTENTS(Ctx(inst), size, block, 1, ShowContextError)) return false;
  // Covers a file whose printer record comes later or not at all: a report without an output
  // device gets the default printer here.
  if (!s->printerSeen && !inst->outputDC) RpxSelectPrinter(inst, "", "", "", nullptr);
  return true;
}

bool LoadDateFormat(LoadState* s, const RpxRecordView& r) {
  WORD length = r.Word(8);
  // Takes at most 63 characters, and a stored length of 0 as an empty picture.
  std::string picture = r.Text(10, std::min<unsigned>(length ? length - 1u : 0u, 63));
  RpxSendSelf(s->inst, RPXM_SETDATEFORMAT, r.Word(6), reinterpret_cast<LPARAM>(picture.c_str()));
  return true;
}

bool AddInput(LoadState* s, WORD type, WORD value, const std::string& name, BYTE marks, bool setMarks) {
  ReportInstance* inst = s->inst;
  // The input at the position equal to the count is the last one, so the new input is added behind
  // it and the saved order returns. For the first input the count is 0 and so is the id.
  RpxInputCreate c{InputAt(inst, inst->inputCount), type, value, {}};
  std::string accepted = AcceptableName(name);
  std::memcpy(c.name, accepted.c_str(), std::min<size_t>(accepted.size(), 64));
  WORD id = static_cast<WORD>(RpxSendSelf(inst, RPXM_ADDINPUT, 0, reinterpret_cast<LPARAM>(&c)));
  if (!id) return false;
  if (setMarks) RpxRecord<RpxInputPrefix>(inst, id, RPXK_INPUT)->usedMarks = marks & 0x1F;
  return true;
}

bool LoadInput(LoadState* s, const RpxRecordView& r) {
  // The name is found through its offset word, counted from byte 6: the 28 that saving writes
  // leads to byte 34.
  if (!AddInput(s, r.Word(6), r.Word(10), r.NameBlock(6 + r.Word(22), 64), r.Byte(8), true)) return false;
  WORD chunks = r.Word(32);
  if (chunks) r.Chunks(6 + chunks, [&](uint16_t tag, const RpxRecordView& data) {
    // Chunks with another tag are passed over. Saving puts this one on the first input, but it is
    // accepted on whichever input carries it.
    if (tag == 14 && data.length() >= 2) s->inst->sortedInputs = data.Word(0);
  });
  return true;
}

bool LoadInputTable(LoadState* s, const RpxRecordView& r) {
  WORD count = r.Word(6);
  // An entry is two words, the name and its closing zero: 4 + 18 + 1 = 23 bytes in old files and 4
  // + 64 + 1 = 69 in newer ones.
  unsigned entry = s->old() ? 23 : 69, name = s->old() ? 18 : 64;
  const uint8_t* all = nullptr;
  // The whole table is checked against the record's length before the loop, so a count too large
  // for the record is refused before an input is made.
  if (!r.Bytes(18, count * entry, &all)) return false;
  for (unsigned i = 0; i < count; ++i) {
    uint32_t at = 18 + i * entry;
    if (!AddInput(s, r.Word(at), r.Word(at + 2), r.Text(at + 4, name), 0, false)) return false;
  }
  s->inst->sortedInputs = r.Word(8);
  return true;
}

bool LoadVariables(LoadState* s, const RpxRecordView& r) {
  WORD count = r.Word(6);
  const uint8_t* all = nullptr;
  // As with the input table, room for the full count of entries of 71 bytes is checked before the
  // first variable is created.
  if (!r.Bytes(20, count * 71u, &all)) return false;
  for (unsigned i = 0; i < count; ++i) {
    uint32_t at = 20 + 71 * i;
    std::string name = AcceptableName(r.Text(at + 4, 64));
    if (!RpxSendSelf(s->inst, RPXM_CREATEVARIABLE, r.Word(at), reinterpret_cast<LPARAM>(name.c_str()))) return false;
  }
  return true;
}

bool LoadLevel(LoadState* s, const RpxRecordView& r) {
  // The key input is named by position, so the inputs must have been loaded before the levels;
  // position 0 means a level without a key.
  RpxLevelCreate c{r.Word(6), InputAt(s->inst, r.Word(10)), r.Word(8)};
  WORD id = static_cast<WORD>(RpxSendSelf(s->inst, RPXM_CREATELEVEL, 0, reinterpret_cast<LPARAM>(&c)));
  if (!id) return false;
  auto* lv = RpxRecord<GroupLevel>(s->inst, id, RPXK_LEVEL);
  // Old files do not store this bit, and their levels count as shown.
  bool shown = s->old() || (r.Byte(12) & 1);
  lv->flags = static_cast<BYTE>(shown ? (lv->flags | RPXLEVELF_SHOWN) : (lv->flags & ~RPXLEVELF_SHOWN));
  s->level = id;
  // A new level closes what came before it. Without this reset a line with no block of its own
  // would be hung on the previous level's last block.
  s->block = s->line = s->field = 0;
  return true;
}

bool LoadBlock(LoadState* s, const RpxRecordView& r) {
  // A block before the first level has no parent, which is taken as damage and ends the load.
  if (!s->level) return false;
  RpxBlockCreate c{s->level, r.Word(6), r.Word(8)};
  WORD id = static_cast<WORD>(RpxSendSelf(s->inst, RPXM_CREATEBLOCK, 0, reinterpret_cast<LPARAM>(&c)));
  auto* b = RpxRecord<ReportBlock>(s->inst, id, RPXK_BLOCK);
  if (!b) return false;
  b->minHeight = r.Word(10);
  BYTE flags = s->old() ? 1 : r.Byte(12);
  b->flags = static_cast<BYTE>((b->flags & ~(RPXBLOCKF_SHOWN | RPXBLOCKF_EXPANDED)) | ((flags & 1) ? RPXBLOCKF_SHOWN : 0) |
                               ((flags & 2) ? RPXBLOCKF_EXPANDED : 0));
  if (!s->old()) b->condition = FromOrdinalPlusOne(s->inst, r.Word(14));
  // The height is worked out again because the minimum height was written straight into the
  // record, past the message that would normally do it.
  RpxBlockHeight(s->inst, b);
  s->block = id;
  s->line = s->field = 0;
  return true;
}

bool CreateLine(LoadState* s, WORD breakMode, WORD suppress, WORD atEnd, BlockLine** out) {
  if (!s->block) return false;
  // The line read last is passed as the previous one, so lines are appended in file order. It is 0
  // for the first line of a block, after the reset in LoadBlock.
  RpxLineCreate c{s->block, s->line, breakMode, suppress, atEnd};
  WORD id = static_cast<WORD>(RpxSendSelf(s->inst, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&c)));
  *out = RpxRecord<BlockLine>(s->inst, id, RPXK_LINE);
  if (!*out) return false;
  s->line = id;
  s->field = 0;
  return true;
}

void SetLineBorders(LoadState* s, const RpxRecordView& r, uint32_t at) {
  WORD borders[4];
  // Border values above 2 are brought down to 2, the highest accepted here; fields do the same in
  // ReadFieldCommon.
  for (int i = 0; i < 4; ++i) borders[i] = std::min<WORD>(r.Word(at + 2 * i), 2);
  RpxSendSelf(s->inst, RPXM_SETLINERECT, s->line, reinterpret_cast<LPARAM>(borders));
}

bool LoadLine(LoadState* s, const RpxRecordView& r) {
  BlockLine* line = nullptr;
  if (!CreateLine(s, r.Word(8), 0, 0, &line)) return false;
  SetLineBorders(s, r, 16);
  RpxSendSelf(s->inst, RPXM_SETMINHEIGHT, s->line, r.Word(14));
  // The record is looked up again by id and the pointer from before the messages is not used
  // further.
  line = RpxRecord<BlockLine>(s->inst, s->line, RPXK_LINE);
  line->condition = FromOrdinalPlusOne(s->inst, r.Word(40));
  BYTE flags = r.Byte(6);
  line->flags = static_cast<WORD>((line->flags & ~(RPXLINEF_SUPPRESSEMPTY | RPXLINEF_ATEND | RPXLINEF_OPTION8)) |
                                  ((flags & 1) ? RPXLINEF_SUPPRESSEMPTY : 0) | ((flags & 2) ? RPXLINEF_ATEND : 0) |
                                  ((flags & 4) ? RPXLINEF_OPTION8 : 0));
  RpxSendSelf(s->inst, RPXM_SETBACKCOLOR, s->line, static_cast<LPARAM>(r.Long(24)));
  RpxSendSelf(s->inst, RPXM_SETFRAMECOLOR, s->line, static_cast<LPARAM>(r.Long(28)));
  return true;
}

bool LoadOldLine(LoadState* s, const RpxRecordView& r) {
  BlockLine* line = nullptr;
  if (!CreateLine(s, r.Word(6), r.Word(12) & 1, r.Word(14) & 1, &line)) return false;
  SetLineBorders(s, r, 20);
  RpxSendSelf(s->inst, RPXM_SETMINHEIGHT, s->line, r.Word(18));
  // Files of the oldest version have no condition at this place, so it is read only from the newer
  // ones.
  if (!s->old()) RpxRecord<BlockLine>(s->inst, s->line, RPXK_LINE)->condition = FromOrdinalPlusOne(s->inst, r.Word(28));
  return true;
}

// Works out for a stored expression whether it is simple and whether it is a simple input, for
// files that do not record this themselves. No expression gives no flags.
WORD ContentFlagsFromExpression(ReportInstance* inst, WORD expr) {
  if (!expr) return 0;
  HEXPRCTX ctx = Ctx(inst);
  WORD flags = 0;
  if (XEVISEXPRESSIONSIMPLE(ctx, RpxExpr(expr))) flags |= RPXFIELDC_SIMPLE;
  if (XEVISEXPRESSIONSIMPLEINPUT(ctx, RpxExpr(expr)) && XEVGETSIMPLEINPUTSUBCLASS(ctx, RpxExpr(expr)) == 2)
    flags |= RPXFIELDC_SIMPLEINPUT;
  return flags;
}

struct FieldParts {
  // Gathers what the two field loaders read from their different layouts, so that CreateField can
  // build the field in one way. Members not read keep the defaults given here, which leave
  // colours, tabs and condition unset.
  RpxFieldCreate create{};
  LOGFONT font{};
  WORD condition = 0;
  WORD borders[4] = {};
  WORD flag20 = 0;
  bool setFlag20 = true;
  BYTE optionBits = 3;  // inverted: 1 = not set
  bool colors = false;
  DWORD back = 0, frame = 0, text = 0;
  WORD tabNumber = 0;
};

bool CreateField(LoadState* s, FieldParts& p) {
  ReportInstance* inst = s->inst;
  // A field needs a line to stand in. One that comes before the first line of its block fails the
  // load.
  if (!s->line) return false;
  p.create.line = s->line;
  p.create.previous = s->field;
  WORD id = RpxCreateFieldWithFont(inst, &p.create, &p.font, FALSE);
  FieldBody* f = RpxField(inst, id);
  if (!f) return false;
  s->field = id;
  RpxSendSelf(inst, RPXM_SETLINERECT, id, reinterpret_cast<LPARAM>(p.borders));
  f = RpxField(inst, id);
  f->condition = p.condition;
  // For background text the flag stays as creation left it, whatever the file says.
  if (p.setFlag20 && !(p.create.flags & RPXFIELDC_BACKGROUNDTEXT))
    f->flags = static_cast<WORD>(p.flag20 ? (f->flags | RPXFIELDF_FLAG20) : (f->flags & ~RPXFIELDF_FLAG20));
  // The bits arrive reversed, so a 0 switches an option on. The default of 3 leaves both off.
  f->flags = static_cast<WORD>((f->flags & ~(RPXFIELDF_OPTIONA | RPXFIELDF_OPTIONB)) |
                               ((p.optionBits & 1) ? 0 : RPXFIELDF_OPTIONA) | ((p.optionBits & 2) ? 0 : RPXFIELDF_OPTIONB));
  if (p.colors) {
    RpxSendSelf(inst, RPXM_SETBACKCOLOR, id, static_cast<LPARAM>(p.back));
    RpxSendSelf(inst, RPXM_SETFRAMECOLOR, id, static_cast<LPARAM>(p.frame));
    RpxSendSelf(inst, RPXM_SETTEXTCOLOR, id, static_cast<LPARAM>(p.text));
  }
  // Number n means the nth block of the tab table, at index n - 1. Zero means no tabs, and a
  // number beyond the table is passed over, so the field loads without them.
  if (p.tabNumber && p.tabNumber <= s->tabs.size()) {
    const auto* block = reinterpret_cast<const RpxTabBlock*>(s->tabs[p.tabNumber - 1].data());
    RpxStoreFieldTabs(inst, RpxField(inst, id), block);
  }
  return true;
}

void ReadFieldCommon(LoadState* s, const RpxRecordView& r, FieldParts* p, const std::string& text) {
  RpxFieldCreate& c = p->create;
  c.x = r.Short(6);
  c.width = r.Short(8);
  // Two bits are kept, which can give 0 to 3, and 3 is brought down to 2, so a stored 7 becomes 2
  // as well.
  c.align = static_cast<SHORT>(std::min<WORD>(r.Word(10) & 0x3, 2));
  c.expr = FromOrdinal(s->inst, r.Word(16));
  std::strncpy(c.format, text.c_str(), sizeof c.format - 1);
  c.wrap = r.Short(70);
  c.flag10 = r.Word(18) ? 1 : 0;
  const uint8_t* font = nullptr;
  // When the record is too short for a font the zeroed one stays. The face name is ended by force,
  // because the bytes from the file need not contain a closing zero.
  if (r.Bytes(20, sizeof p->font, &font)) std::memcpy(&p->font, font, sizeof p->font);
  p->font.lfFaceName[LF_FACESIZE - 1] = 0;
  for (int i = 0; i < 4; ++i) p->borders[i] = std::min<WORD>(r.Word(76 + 2 * i), 2);
  p->flag20 = r.Word(74) ? 1 : 0;
}

bool LoadField(LoadState* s, const RpxRecordView& r) {
  FieldParts p;
  WORD textAt = r.Word(102);
  // The text's offset counts from byte 6: the 104 that saving writes leads to the length at byte
  // 110 and the text at 112. At most 63 characters are taken.
  WORD textLength = r.Word(6 + textAt);
  std::string text = r.Text(6 + textAt + 2, std::min<unsigned>(textLength ? textLength - 1u : 0u, 63));
  ReadFieldCommon(s, r, &p, text);
  BYTE bits = r.Byte(98);
  if (r.Word(72) == 1) {
    p.create.flags = static_cast<WORD>(((bits & 4) ? RPXFIELDC_BACKGROUNDTEXT : 0) | ((bits & 8) ? RPXFIELDC_SIMPLE : 0) |
                                       ((bits & 16) ? RPXFIELDC_SIMPLEINPUT : 0));
  } else {
    p.create.flags = static_cast<WORD>(((bits & 4) ? RPXFIELDC_BACKGROUNDTEXT : 0) | ContentFlagsFromExpression(s->inst, p.create.expr));
  }
  // Without the header bit the height is in whole units, so 10 becomes the 1000 that the engine
  // works with.
  if (!s->fontInHundredths) p.font.lfHeight = static_cast<SHORT>(p.font.lfHeight * 100);
  p.condition = FromOrdinalPlusOne(s->inst, r.Word(12));
  p.optionBits = bits & 3;
  p.colors = true;
  p.back = r.Long(86);
  p.frame = r.Long(90);
  p.text = r.Long(94);
  p.tabNumber = r.Word(84);
  return CreateField(s, p);
}

bool LoadOldField(LoadState* s, const RpxRecordView& r) {
  FieldParts p;
  // In this layout the text offset counts from the start of the record, without the 6 that newer
  // fields add.
  std::string text = r.Text(r.Word(14), 63);
  ReadFieldCommon(s, r, &p, text);
  p.font.lfHeight = static_cast<SHORT>(s->old() || !s->fontInHundredths ? p.font.lfHeight * 100 : p.font.lfHeight);
  WORD content = ContentFlagsFromExpression(s->inst, p.create.expr);
  if (s->old()) {
    // The old version carries nothing more than the simple flag here; condition, options and tabs
    // keep their defaults.
    p.create.flags = content & RPXFIELDC_SIMPLE;
  } else {
    BYTE bits = r.Byte(90);
    p.create.flags = static_cast<WORD>(((bits & 4) ? RPXFIELDC_BACKGROUNDTEXT : 0) | content);
    p.condition = FromOrdinalPlusOne(s->inst, r.Word(12));
    p.optionBits = bits & 3;
    p.tabNumber = r.Word(84);
  }
  return CreateField(s, p);
}

// Reads what PutPlaced wrote, from the same offsets, and puts the item into the block read last.
// The callers have made sure that there is one.
RpxGraphicRecord PlacedRecord(LoadState* s, const RpxRecordView& r) {
  RpxGraphicRecord g{};
  g.block = s->block;
  g.x = r.Short(6);
  g.y = r.Short(8);
  g.width = r.Short(10);
  g.height = r.Short(12);
  g.borderStyle = r.Word(24);
  g.frameWord = r.Word(32);
  for (int i = 0; i < 4; ++i) g.options[i] = r.Word(34 + 2 * i);
  g.placement = r.Word(172);
  g.hScale = r.Word(174);
  g.vScale = r.Word(176);
  return g;
}

bool LoadGraphic(LoadState* s, const RpxRecordView& r) {
  if (!s->block) return false;
  RpxGraphicRecord g = PlacedRecord(s, r);
  std::string name = r.Text(42, 127);
  // Old files, and graphics without a file name, stay plain graphics.
  if (s->old() || name.empty()) {
    std::memcpy(g.fileName, name.c_str(), name.size() + 1);
    g.type = r.Word(170);
    s->graphic = RpxCreateGraphic(s->inst, &g, FALSE);
    return s->graphic != 0;
  }
  // A picture file becomes a picture that embeds it.
  RpxPictureRecord p{g, 0};
  s->picture = RpxCreatePicture(s->inst, &p, FALSE);
  if (!s->picture) return false;
  DWORD object = OBXMPASTEFROM(s->inst->engineWindow, s->inst->objClient, name.c_str());
  // If no object can be made from the file, the picture stays in its place without one and the
  // load goes on.
  if (object) RpxSetPictureObject(s->inst, s->picture, object);
  return true;
}

bool LoadPicture(LoadState* s, const RpxRecordView& r) {
  if (!s->block) return false;
  RpxPictureRecord p{PlacedRecord(s, r), 0};
  WORD id = RpxCreatePicture(s->inst, &p, FALSE);
  if (!id) return false;
  s->picture = id;
  DWORD size = (static_cast<DWORD>(r.Word(178)) << 16) | r.Word(180);
  // Bytes that run past the record are damage and end the load, but an object the library cannot
  // recreate merely leaves the picture empty. With an object present the binding words are not
  // looked at.
  if (size) {
    const uint8_t* bytes = nullptr;
    if (!r.Bytes(182, size, &bytes)) return false;
    if (DWORD object = OBXMCREATEOBJECT(s->inst->objClient, bytes, size, 1)) RpxSetPictureObject(s->inst, id, object);
    return true;
  }
  WORD kind = r.Word(14), position = r.Word(16);
  // Positions lead back to ids, so inputs and variables must already be loaded. An unknown kind or
  // position leaves the picture unbound.
  WORD item = kind == RPXK_INPUT ? InputAt(s->inst, position) : kind == RPXK_VARIABLE ? VariableAt(s->inst, position) : 0;
  if (item) RpxLinkPictureInput(s->inst, id, item);
  return true;
}

bool LoadTotals(LoadState* s, const RpxRecordView& r) {
  ReportInstance* inst = s->inst;
  WORD count = r.Word(6);
  const uint8_t* all = nullptr;
  // Room for the full count of entries of 105 bytes is checked before the first total is made.
  if (!r.Bytes(20, count * 105u, &all)) return false;
  for (unsigned i = 0; i < count; ++i) {
    uint32_t at = 20 + 105 * i;
    std::string name = AcceptableName(r.Text(at + 6, 64));
    auto* t = RpxRecord<RpxTotalPrefix>(
        inst, static_cast<WORD>(RpxSendSelf(inst, RPXM_CREATETOTAL, 0, reinterpret_cast<LPARAM>(name.c_str()))),
        RPXK_TOTAL);
    if (!t) continue;  // a total that cannot be made is left out
    t->valueExpr = FromOrdinal(inst, r.Word(at + 4));
    t->flags = static_cast<BYTE>((t->flags & ~(RPXTOTALF_PERGROUP | RPXTOTALF_USED)) |
                                 (r.Word(at + 71) & (RPXTOTALF_PERGROUP | RPXTOTALF_USED)));
    t->function = r.Word(at);
    // The reset level goes through the engine's message, while the other members are written into
    // the record directly.
    RpxSendSelf(inst, RPXM_SETTOTALRESET, t->id, r.Word(at + 2));
  }
  return true;
}

// Writes up to 65 bytes with the closing zero, so the target must have room for that many. A text
// shorter than the target leaves the bytes behind it as they were.
void CopyText(char* out, const RpxRecordView& data, uint32_t at) {
  std::string text = data.Text(at, 64);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

bool LoadCrosstab(LoadState* s, const RpxRecordView& r) {
  ReportInstance* inst = s->inst;
  std::string name = AcceptableName(r.NameBlock(6 + r.Word(22), 64));
  WORD id = static_cast<WORD>(RpxSendSelf(inst, RPXM_CREATEXTAB, 0, reinterpret_cast<LPARAM>(name.c_str())));
  auto* x = RpxRecord<RpxCrosstabPrefix>(inst, id, RPXK_CROSSTAB);
  if (!x) return true;  // a crosstab that cannot be made is left out
  // Reset levels above 8 are brought down to 8. The record is looked up again after the message,
  // before its members are written.
  RpxSendSelf(inst, RPXM_SETXTABRESET, id, std::min<WORD>(r.Word(6), 8));
  x = RpxRecord<RpxCrosstabPrefix>(inst, id, RPXK_CROSSTAB);
  x->summary = r.Word(10);
  x->flags = static_cast<BYTE>((x->flags & ~1) | (r.Byte(12) & 1));
  x->cellExpr = FromOrdinal(inst, r.Word(8));
  bool hasOrder = r.Word(14) != 0, hasOption = false;
  // An offset word of 0 means the record has no chunks, and then 0 is passed on without the 6
  // added.
  r.Chunks(r.Word(32) ? 6 + r.Word(32) : 0, [&](uint16_t tag, const RpxRecordView& d) {
    switch (tag) {
      case 9: {
        if (d.length() < 4) return;
        WORD* exprs = d.Word(0) ? x->rowExprs : x->colExprs;
        std::memset(exprs, 0, 8 * sizeof(WORD));
        // An expression that no longer resolves is skipped and the next takes its place, so the
        // list has no gaps; saving stops at the first empty place. Words beyond the data or past
        // eight expressions are left.
        for (uint32_t i = 0, n = 0; 2 + 2 * i + 1 < d.length() && n < 8; ++i)
          if (WORD e = FromOrdinal(inst, d.Word(2 + 2 * i))) exprs[n++] = e;
        return;
      }
      case 10: {
        WORD index = d.Word(2);
        // The index comes from the file, so values outside the eight places are passed over. The
        // chunks below that name one of the 13 summaries are tested in the same way.
        if (index > 7) return;
        (d.Word(0) ? x->rowHeads : x->colHeads)[index] = d.Word(4);
        CopyText(d.Word(0) ? x->rowTexts[index] : x->colTexts[index], d, 6);
        return;
      }
      case 11:
        for (uint32_t i = 0; 2 * i + 1 < d.length(); ++i)
          if (d.Word(2 * i) < 13) x->select[d.Word(2 * i)] = 1;
        return;
      case 12:
        if (d.Word(0) < 13) CopyText(x->pictures[d.Word(0)], d, 2);
        return;
      case 13:
        x->standardHeadings = d.Word(0);
        hasOption = true;
        return;
      case 14:
        if (d.Word(0) < 13) CopyText(x->headings[d.Word(0)], d, 2);
        return;
      case 15:
        CopyText(d.Word(0) ? x->rowTitle : x->colTitle, d, 2);
        return;
      case 16:
        for (uint32_t i = 0; 2 * i + 1 < d.length() && i < 13; ++i) x->order[i] = d.Word(2 * i);
        return;
    }
  });
  // Files without chunk 13 do not know the option, so it is switched off and bit 2 cleared in the
  // row and column heading words.
  if (!hasOption) {
    x->standardHeadings = 0;
    for (int i = 0; i < 8; ++i) {
      x->rowHeads[i] &= ~2;
      x->colHeads[i] &= ~2;
    }
  }
  // Without a stored order the selected summaries are listed by rising number: with 3 and 7
  // selected the order begins 3, 7. Number 0 is left out of it.
  if (!hasOrder) {
    WORD n = 0;
    for (WORD st = 1; st <= 12; ++st)
      if (x->select[st]) x->order[n++] = st;
  }
  return true;
}

// Items are created at the head of their block's list; turned round afterwards, the
// lists keep the order they were saved in, so overlapping items keep their stacking.
template <class T>
void Reverse(ReportInstance* inst, WORD* head, WORD kind) {
  // Turns the links round in one pass: a list C, B, A becomes A, B, C. The next id is saved before
  // the link is overwritten, or the rest of the list would be lost.
  WORD reversed = 0;
  for (WORD at = *head; at;) {
    auto* item = RpxRecord<T>(inst, at, kind);
    if (!item) break;
    WORD next = item->placed.next;
    item->placed.next = reversed;
    reversed = at;
    at = next;
  }
  *head = reversed;
}

// Must run once, after the last record: a second run would turn the lists back again.
void KeepItemOrder(ReportInstance* inst) {
  for (const RpxBandSlot& band : inst->bands)
    for (WORD blockId : {band.header, band.detail, band.footer})
      if (auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK)) {
        Reverse<GraphicItem>(inst, &b->firstGraphic, RPXK_GRAPHIC);
        Reverse<PictureItem>(inst, &b->firstPicture, RPXK_PICTURE);
      }
}

using Loader = bool (*)(LoadState*, const RpxRecordView&);

// Returns null for a type that does not belong to the file's version, and the user is then asked
// whether to go on without that record. Some types appear only in the current version, while the
// old line and field layouts are read in both.
Loader LoaderFor(WORD version, WORD type) {
  bool v103 = version == RPX_FILEVERSION;
  switch (type) {
    case RPXREC_CLIENTDATA: return LoadClientData;
    case RPXREC_INPUTTABLE: return LoadInputTable;
    case RPXREC_LEVEL: return LoadLevel;
    case RPXREC_BLOCK: return LoadBlock;
    case RPXREC_OLDLINE: return LoadOldLine;
    case RPXREC_OLDFIELD: return LoadOldField;
    case RPXREC_GRAPHIC: return LoadGraphic;
    case RPXREC_EXPRCONTEXT: return LoadExprContext;
    case RPXREC_LINK: return LoadLink;
    case RPXREC_PRINTER: return LoadPrinter;
    case RPXREC_PAGESETUP: return LoadPageSetup;
    case RPXREC_VARIABLES: return v103 ? LoadVariables : nullptr;
    case RPXREC_PICTURE: return v103 ? LoadPicture : nullptr;
    case RPXREC_TOTALS: return v103 ? LoadTotals : nullptr;
    case RPXREC_TEXT: return v103 ? LoadDescription : nullptr;
    case RPXREC_TABS: return v103 ? LoadTabs : nullptr;
    case RPXREC_CROSSTABS: return v103 ? LoadCrosstab : nullptr;
    case RPXREC_INPUT: return v103 ? LoadInput : nullptr;
    case RPXREC_DATEFORMAT: return v103 ? LoadDateFormat : nullptr;
    case RPXREC_LINE: return v103 ? LoadLine : nullptr;
    case RPXREC_FIELD: return v103 ? LoadField : nullptr;
  }
  return nullptr;
}

int CALLBACK ShowContextError(WORD, LPCSTR text, const EXPRERROR* error) { return XEVERRORDISPLAY(nullptr, text, error); }

bool ReadWholeFile(HFILE file, std::vector<uint8_t>* bytes) {
  // Seeking to the end gives the size. Files over 256 MB are refused before memory is taken for
  // them, and an empty file is left for the record splitter to judge.
  LONG size = _llseek(file, 0, 2);
  if (size < 0 || static_cast<DWORD>(size) > (256u << 20) || _llseek(file, 0, 0) != 0) return false;
  bytes->resize(static_cast<size_t>(size));
  for (size_t at = 0; at < bytes->size();) {
    UINT n = _lread(file, bytes->data() + at, static_cast<UINT>(std::min<size_t>(32768, bytes->size() - at)));
    // A read of nothing before the expected size means the file ended early, which counts as a
    // failure just like an error.
    if (n == static_cast<UINT>(HFILE_ERROR) || n == 0) return false;
    at += n;
  }
  return true;
}

// Runs the loaders; false when the file is refused or a loader fails.
bool LoadRecords(ReportInstance* inst, const std::vector<uint8_t>& bytes, const std::string& path) {
  std::vector<RpxRecordView> records;
  WORD version = 0;
  // The whole file is split and checked before the first loader runs, so a file cut short or of a
  // wrong version is refused without a report having been made.
  RpxFileError error = RpxSplitRecords(bytes.data(), bytes.size(), &records, &version);
  if (error == RpxFileError::notReportFile || (error == RpxFileError::damaged && records.size() <= 1)) {
    FileBox(inst, MB_ICONSTOP, Format(IDS_RPX_NOTREPFILE, path));
    return false;
  }
  if (error == RpxFileError::badVersion) {
    FileBox(inst, MB_ICONSTOP, Format(IDS_RPX_BADVERSION, Version(version)));
    return false;
  }
  if (error == RpxFileError::damaged) {  // cut short or a length that runs past the end
    FileBox(inst, MB_ICONSTOP, Format(IDS_RPX_NOTREPFILE, path));
    return false;
  }
  if (version == RPX_OLDFILEVERSION)
    FileBox(inst, MB_ICONINFORMATION, Format(IDS_RPX_CONVERTFILE, Version(RPX_OLDFILEVERSION), Version(RPX_FILEVERSION)));
  std::memset(inst->link, 0, sizeof inst->link);
  LoadState s{inst};
  s.version = version;
  // The first record is the header and is loaded apart from the loop, because the other loaders
  // need the report it creates.
  if (!LoadHeader(&s, records[0])) return false;
  std::strncpy(inst->fileName, path.c_str(), sizeof inst->fileName - 1);
  for (size_t i = 1; i < records.size(); ++i) {
    const RpxRecordView& r = records[i];
    if (r.type() == RPXREC_SKIPPED) continue;
    Loader loader = LoaderFor(version, r.type());
    if (!loader) {
      std::string text = LoadText(IDS_RPX_UNKFILEREC);
      // Cancel gives up the whole load, and the caller closes the half-built report; OK drops this
      // one record and goes on.
      if (FileBox(inst, MB_OKCANCEL | MB_ICONQUESTION, text) != IDOK) return false;
      continue;
    }
    if (!loader(&s, r)) return false;
  }
  KeepItemOrder(inst);
  inst->modified = s.modifiedAfterPrinter;
  return true;
}

LRESULT LoadReport(ReportInstance* inst, HFILE file, const OFSTRUCT* of) {
  if (file == HFILE_ERROR || static_cast<int>(file) < 0) return 0;
  // The file handed over is closed on every path, also when the report cannot take it.
  if (inst->runActive || inst->reportId) {
    _lclose(file);
    return 0;
  }
  std::string path = of ? of->szPathName : "";
  // The former value is kept and put back, not simply cleared, as notifications may already have
  // been suppressed by a caller.
  WORD wasSuppressed = inst->suppressNotify;
  inst->suppressNotify = 1;
  std::vector<uint8_t> bytes;
  bool read = ReadWholeFile(file, &bytes);
  _lclose(file);
  WORD marksValid = 0;
  bool ok = false;
  if (!read) {
    FileBox(inst, MB_ICONSTOP, Format(IDS_RPX_NOTREPFILE, path));
  } else {
    ok = LoadRecords(inst, bytes, path);
    marksValid = inst->flags & RPXF_USEDMARKSVALID;
  }
  if (!ok && inst->reportId) RpxCloseReport(inst);  // nothing half-built stays
  if (ok) inst->flags = static_cast<WORD>((inst->flags & ~RPXF_USEDMARKSVALID) | marksValid);
  inst->suppressNotify = wasSuppressed;
  // A failed load leaves before any notice is sent. By this point notifications are as before, so
  // the one sent below can reach the clients.
  if (!ok) return 0;
  RpxUpdateBlockWidths(inst);
  RpxNotifyClients(inst, inst->reportId, RPXN_CREATED, RPXK_REPORT, 0, 0);
  return 1;
}

LRESULT SaveReport(ReportInstance* inst, WPARAM mode, const char* name) {
  if (!inst->reportId || !name || !*name) return 0;
  // Mode 1 stores 0 and mode 2 stores 1; with another mode it depends on whether the report is
  // running now. The value goes into the page setup record, so it is set before writing starts.
  inst->openMode = mode == 1 ? 0 : mode == 2 ? 1 : (inst->runActive ? 1 : 0);
  OFSTRUCT of{};
  // OF_PARSE opens nothing; it only fills in the full path, which the messages and the target name
  // use.
  if (OpenFile(name, &of, OF_PARSE) == HFILE_ERROR) return 0;
  std::string target = win::HostPath(of.szPathName);
  if (target.empty()) return 0;
  win::FileReplacement file(target);
  if (!file.ok()) {
    // A read-only target is named: no temporary file is the fault there.
    struct stat st;
    if (stat(file.target().c_str(), &st) == 0 && !win::IsWritable(file.target()))
      FileBox(inst, MB_ICONSTOP, Format(IDS_RPX_SAVEREADONLY, of.szPathName));
    else
      RpxResMessageBox(IDS_RPX_FILECAPTION, MAKELONG(MB_TASKMODAL | MB_ICONSTOP, IDS_RPX_SAVECREAT));
    return 0;
  }
  std::strncpy(inst->fileName, name, sizeof inst->fileName - 1);
  inst->fileName[sizeof inst->fileName - 1] = 0;
  Writer writer(inst, &file);
  if (!writer.All()) {
    // A message is shown only when the disk was at fault. In both cases the temporary file is
    // dropped and the old file stays.
    if (writer.writeFailed())
      RpxResMessageBox(IDS_RPX_FILECAPTION, MAKELONG(MB_TASKMODAL | MB_ICONSTOP, IDS_RPX_SAVEWRITE));
    file.Abandon();
    return 0;
  }
  // The target changes only at this step, so the modified flag is cleared after it has succeeded
  // and not when the records are written.
  if (!file.Commit()) {
    RpxResMessageBox(IDS_RPX_FILECAPTION, MAKELONG(MB_TASKMODAL | MB_ICONSTOP,
                                                   file.error() == EACCES ? IDS_RPX_SAVECREAT : IDS_RPX_SAVEWRITE));
    return 0;
  }
  RpxSetModified(inst, 0);
  return 1;
}

}  // namespace

extern "C" BOOL RPXGETREPORTFILEDESC(LPCSTR fileName, LPSTR buffer, WORD size) {
  // The buffer holds an empty text from the start, so a caller can use it even when FALSE comes
  // back.
  if (buffer && size) buffer[0] = 0;
  OFSTRUCT of{};
  HFILE file = fileName ? OpenFile(fileName, &of, OF_READ) : HFILE_ERROR;
  if (file == HFILE_ERROR) return FALSE;
  // The header and at most three records after it, read one by one.
  BOOL found = FALSE;
  std::vector<uint8_t> record;
  // Saving writes the text third, after the header and the page setup, so it is found within these
  // four without reading the whole file.
  for (int i = 0; i < 4 && !found; ++i) {
    uint8_t head[8];
    if (_lread(file, head, 8) != 8) break;
    RpxRecordView h(head, 8);
    uint32_t length = h.Long(0);
    // The length comes from the file and is checked before memory is taken for it: at least the 8
    // bytes already read, at most the format's limit, and exactly the header's size for the first
    // record.
    if (length < 8 || length > RPX_MAXRECORD || (i == 0 && (h.type() < 1 || h.type() > 14 || length != RPX_HEADERSIZE)))
      break;
    record.assign(head, head + 8);
    record.resize(length);
    if (length > 8 && _lread(file, record.data() + 8, length - 8) != length - 8) break;
    RpxRecordView r(record.data(), length);
    if (i > 0 && r.type() == RPXREC_TEXT && buffer && size) {
      // The stored length includes the closing zero, which is taken off again. A text longer than
      // the buffer is cut to size - 1 characters, leaving room for the zero.
      std::string text = r.Text(8, std::min<unsigned>(r.Word(6) ? r.Word(6) - 1u : 0u, size - 1u));
      std::memcpy(buffer, text.c_str(), text.size() + 1);
      found = TRUE;
    }
  }
  _lclose(file);
  return found;
}

extern "C" int CALLBACK RPXSETECERRORPROC(WORD reserved, LPCSTR text, const EXPRERROR* error) {
  return ShowContextError(reserved, text, error);
}

// Clears the handled flag for messages other than the two here, so that the caller can offer them
// elsewhere.
LRESULT RpxFileMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_LOADREPORT:
      return LoadReport(inst, static_cast<HFILE>(wParam), reinterpret_cast<const OFSTRUCT*>(lParam));
    case RPXM_SAVEREPORT:
      return SaveReport(inst, wParam, reinterpret_cast<const char*>(lParam));
  }
  *handled = false;
  return 0;
}
