// The stored context block that query, report and form files carry: every item and every
// expression slot of a context, so that ordinals written next to the block find the same
// expressions again.
//
// Layout (little-endian):
//   header   "OXEC", u16 version (1), u16 0, u32 payload size, u32 CRC-32 of the payload
//   payload  u16 item count, items, u16 slot count, slots
//   item     u16 kind, u16 type, str name, str callback name, u16 item class,
//            u16 argument count, then u16 kind, u16 type, u16 class per argument
//   slot     u8 0 (empty), or u8 1, u8 shape, u8 flags (bit 0: generated name),
//            str name, str text
//   str      u16 length, then that many bytes (Windows-1252, no NUL)
// A reader checks the header, the CRC, every length and count against the bytes that
// remain and the limits of a context, and refuses the block before it changes anything.
#include <cstring>
#include <functional>

#include "platform/exprlib/src/expr_internal.h"

namespace xev {
namespace {

constexpr char kMagic[4] = {'O', 'X', 'E', 'C'};
constexpr WORD kVersion = 1;
constexpr size_t kHeader = 16;

uint32_t Crc32(const uint8_t* p, size_t n) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

class Writer {
 public:
  void U8(uint8_t v) { b_.push_back(v); }
  void U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Str(std::string_view s) {
    U16(static_cast<uint16_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
  }
  std::vector<uint8_t>& Bytes() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U8(uint8_t* v) {
    if (i_ + 1 > n_) return false;
    *v = p_[i_++];
    return true;
  }
  bool U16(uint16_t* v) {
    if (i_ + 2 > n_) return false;
    *v = static_cast<uint16_t>(p_[i_] | p_[i_ + 1] << 8);
    i_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    uint16_t lo, hi;
    if (!U16(&lo) || !U16(&hi)) return false;
    *v = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  bool Str(std::string* s, size_t max) {
    uint16_t len;
    if (!U16(&len) || len > max || i_ + len > n_) return false;
    s->assign(reinterpret_cast<const char*>(p_ + i_), len);
    i_ += len;
    // A NUL inside would cut the text short when it is handed out again.
    return memchr(s->data(), 0, s->size()) == nullptr;
  }
  bool AtEnd() const { return i_ == n_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
};

struct StoredItem {
  WORD kind, type, itemClass;
  std::string name, callbackName;
  std::vector<EXPRARG> args;
};
struct StoredSlot {
  bool present = false;
  uint8_t shape = 0;
  bool generated = false;
  std::string name, text;
};

std::vector<uint8_t> Serialize(Context* c) {
  Writer w;
  w.U16(static_cast<uint16_t>(c->items.size()));
  for (const auto& item : c->items) {
    w.U16(item->kind);
    w.U16(item->type);
    w.Str(item->name);
    w.Str(item->callbackName);
    w.U16(item->itemClass);
    w.U16(static_cast<uint16_t>(item->args.size()));
    for (const EXPRARG& a : item->args) {
      w.U16(a.kind);
      w.U16(a.type);
      w.U16(a.itemClass);
    }
  }
  w.U16(static_cast<uint16_t>(c->slots.size()));
  for (Expression* e : c->slots) {
    if (!e) {
      w.U8(0);
      continue;
    }
    w.U8(1);
    w.U8(e->shape);
    w.U8(e->generatedName ? 1 : 0);
    w.Str(e->name);
    w.Str(e->text);
  }
  std::vector<uint8_t>& payload = w.Bytes();
  Writer h;
  for (char m : kMagic) h.U8(static_cast<uint8_t>(m));
  h.U16(kVersion);
  h.U16(0);
  h.U32(static_cast<uint32_t>(payload.size()));
  h.U32(Crc32(payload.data(), payload.size()));
  std::vector<uint8_t> out = std::move(h.Bytes());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

bool Decode(const uint8_t* p, size_t n, std::vector<StoredItem>* items,
            std::vector<StoredSlot>* slots) {
  if (!p || n < kHeader || memcmp(p, kMagic, 4) != 0) return false;
  Reader h(p + 4, kHeader - 4);
  uint16_t version, flags;
  uint32_t size, crc;
  if (!h.U16(&version) || !h.U16(&flags) || !h.U32(&size) || !h.U32(&crc)) return false;
  if (version != kVersion || flags != 0 || size != n - kHeader) return false;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  if (Crc32(p + kHeader, size) != crc) return false;
#endif
  Reader r(p + kHeader, size);
  uint16_t count;
  if (!r.U16(&count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    StoredItem it;
    uint16_t argCount;
    if (!r.U16(&it.kind) || !r.U16(&it.type) || !r.Str(&it.name, XEV_MAX_NAME) ||
        !r.Str(&it.callbackName, XEV_MAX_NAME) || !r.U16(&it.itemClass) || !r.U16(&argCount))
      return false;
    if ((it.kind != XEV_FUNCTION && it.kind != XEV_NAMEDITEM && it.kind != XEV_KEYWORD) ||
        it.type > (it.kind == XEV_FUNCTION ? XEV_ANY : XEV_LONG) || it.name.empty() ||
        argCount > XEV_MAX_ARGS ||
        (it.kind != XEV_FUNCTION && argCount != 0))
      return false;
    for (uint16_t k = 0; k < argCount; ++k) {
      EXPRARG a;
      if (!r.U16(&a.kind) || !r.U16(&a.type) || !r.U16(&a.itemClass)) return false;
      if (a.kind > XEV_ARG_AGGREGATE || a.type > XEV_ANY) return false;
      it.args.push_back(a);
    }
    items->push_back(std::move(it));
  }
  if (!r.U16(&count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    StoredSlot s;
    uint8_t present;
    if (!r.U8(&present) || present > 1) return false;
    if (present) {
      uint8_t flagsByte;
      s.present = true;
      if (!r.U8(&s.shape) || !r.U8(&flagsByte) || !r.Str(&s.name, XEV_MAX_NAME) ||
          !r.Str(&s.text, XEV_MAX_TEXT))
        return false;
      if (s.shape > XEV_RANGE || flagsByte > 1 || s.text.empty()) return false;
      if (!s.name.empty() && !ValidName(s.name)) return false;
      s.generated = flagsByte & 1;
    }
    slots->push_back(std::move(s));
  }
  return r.AtEnd();
}

}  // namespace

}  // namespace xev

using namespace xev;

extern "C" {

DWORD XEVGETECBLOCKSIZE(HEXPRCTX context, WORD flag) {
  Context* c = ContextFrom(context);
  if (!c) return 0;
  return static_cast<DWORD>(Serialize(c).size());
}

DWORD XEVGETECBLOCK(HEXPRCTX context, LPVOID block, DWORD size) {
  Context* c = ContextFrom(context);
  if (!c || !block) return 0;
  std::vector<uint8_t> bytes = Serialize(c);
  if (size < bytes.size()) return 0;
  memcpy(block, bytes.data(), bytes.size());
  return static_cast<DWORD>(bytes.size());
}

BOOL XEVSETECCONTENTS(HEXPRCTX context, DWORD size, LPCVOID block, WORD flag,
                      XEVSETECERRORPROC proc) {
  Context* c = ContextFrom(context);
  if (!c || c->evaluating || c->depth) return FALSE;
  std::vector<StoredItem> items;
  std::vector<StoredSlot> slots;
  if (!Decode(static_cast<const uint8_t*>(block), size, &items, &slots)) {
    if (proc) {
      EXPRERROR error{};
      SetError(&error, XEVERR_BADBLOCK, 0, 0, "Die gespeicherten Formeln sind besch\xE4" "digt.");
      ++c->depth;
      proc(0, "", &error);
      --c->depth;
    }
    return FALSE;
  }
  // The block's expressions replace the context's, each in its stored slot.
  std::vector<Expression*> old = c->slots;
  for (Expression* e : old)
    if (e) DestroyExpression(e);
  c->slots.assign(slots.size(), nullptr);
  for (const StoredItem& it : items) {
    if (c->FindItem(it.kind, it.name)) continue;
    EXPRITEM record{};
    record.kind = it.kind;
    record.type = it.type;
    record.callbackName = it.callbackName.c_str();
    memcpy(record.name, it.name.c_str(), it.name.size() + 1);
    record.argCount = static_cast<WORD>(it.args.size());
    record.itemClass = it.itemClass;
    for (size_t k = 0; k < it.args.size(); ++k) record.args[k] = it.args[k];
    XEVADDEXPRESSIONITEM(context, &record);  // refused when another kind has the name
  }
  std::vector<Expression*> made(slots.size(), nullptr);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].present) continue;
    Expression* e = NewExpressionAt(c, static_cast<WORD>(i));
    if (!e) break;
    e->text = slots[i].text;
    e->name = slots[i].name;
    e->generatedName = slots[i].generated && !slots[i].name.empty();
    made[i] = e;
  }
  // A name given twice keeps its first expression; a later one, or one that an item
  // took meanwhile, goes unnamed.
  for (size_t i = 0; i < made.size(); ++i) {
    if (!made[i] || made[i]->name.empty()) continue;
    bool taken = c->FindValueItem(made[i]->name) || c->FindItem(XEV_FUNCTION, made[i]->name);
    for (size_t k = 0; !taken && k < i; ++k)
      taken = made[k] && SameName(made[k]->name, made[i]->name);
    if (taken) made[i]->name.clear(), made[i]->generatedName = false;
  }
  // Parse in ordinal order; a formula named by another one is parsed first, when the
  // parser meets the name (Context::ensureParsed).
  std::vector<uint8_t> state(made.size(), 0);  // 0 to do, 1 in progress, 2 done
  bool stopped = false;
  std::function<void(size_t)> parse = [&](size_t i) {
    if (state[i] != 0 || !made[i]) return;
    state[i] = 1;
    Expression* e = made[i];
    ParseResult r = Parse(c, e->text, e);
    if (r.ok) {
      e->shape = r.shape;
      e->type = r.root->type == XEV_LONG ? XEV_TEXT : r.root->type;
      e->root = std::move(r.root);
      state[i] = 2;
      c->Touch();
      return;
    }
    std::string text = e->text;
    DestroyExpression(e);
    made[i] = nullptr;
    state[i] = 2;
    if (proc && !stopped) {
      ++c->depth;  // the procedure may not destroy the context under the load
      if (!proc(0, text.c_str(), &r.error)) stopped = true;
      --c->depth;
    }
  };
  c->ensureParsed = [&](Expression* target) {
    if (target->ordinal < made.size() && made[target->ordinal] == target) parse(target->ordinal);
  };
  for (size_t i = 0; i < made.size() && !stopped; ++i) parse(i);
  c->ensureParsed = nullptr;
  // Expressions left unparsed by a stopped load are dropped.
  for (size_t i = 0; i < made.size(); ++i)
    if (made[i] && !made[i]->root) DestroyExpression(made[i]);
  while (!c->slots.empty() && !c->slots.back()) c->slots.pop_back();
  c->Touch();
  return stopped ? FALSE : TRUE;
}

}  // extern "C"
