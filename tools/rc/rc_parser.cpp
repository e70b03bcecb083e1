// The statements of a resource script and the Windows 3.x binary forms they
// compile to: dialog templates, menu templates, accelerator tables, string
// blocks, raw data and the contents of bitmap, icon and cursor files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "tools/rc/rc_compiler.h"
#include "tools/rc/rc_text.h"

namespace rc {

namespace {

// Style bits the templates need beyond what a script writes.
constexpr uint32_t kWsPopup = 0x80000000, kWsChild = 0x40000000, kWsVisible = 0x10000000,
                   kWsCaption = 0x00C00000, kWsBorder = 0x00800000, kWsVscroll = 0x00200000,
                   kWsSysmenu = 0x00080000, kWsGroup = 0x00020000, kWsTabstop = 0x00010000,
                   kDsSetfont = 0x40;

// Menu item flags.
constexpr uint16_t kMfGrayed = 0x0001, kMfDisabled = 0x0002, kMfChecked = 0x0008,
                   kMfPopup = 0x0010, kMfMenubarbreak = 0x0020, kMfMenubreak = 0x0040,
                   kMfEnd = 0x0080, kMfHelp = 0x4000;

// Accelerator flags.
constexpr uint8_t kFVirtkey = 0x01, kFNoinvert = 0x02, kFShift = 0x04, kFControl = 0x08,
                  kFAlt = 0x10, kFLast = 0x80;

// Builds a resource image byte by byte. Multi-byte values go out low byte first whatever the
// host's order, and nothing is aligned or padded, since the 16-bit templates are packed. Values
// are cut to the field's width without a check, so the parser has to test ranges before it writes.
class Bytes {
 public:
  void Byte(uint32_t v) { b_.push_back(static_cast<uint8_t>(v)); }
  void Word(uint32_t v) {
    Byte(v & 0xFF);
    Byte((v >> 8) & 0xFF);
  }
  // The low word goes first: 0x50010000 is stored as 00 00 01 50.
  void Dword(uint32_t v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  // Writes no terminator, for callers that store a length beforehand or want the raw characters;
  // Sz adds the zero.
  void Text(const std::string& s) { b_.insert(b_.end(), s.begin(), s.end()); }
  void Sz(const std::string& s) {
    Text(s);
    Byte(0);
  }
  // Gives write access so that a finished image can be moved out or a flag byte changed in place.
  // A reference to an element does not survive further writes, which may reallocate, so callers
  // remember offsets instead.
  std::vector<uint8_t>& Data() { return b_; }
  // Overwrites a word already written; both at and at + 1 must lie below Size().
  void PatchWord(size_t at, uint16_t v) {
    b_[at] = v & 0xFF;
    b_[at + 1] = v >> 8;
  }
  size_t Size() const { return b_.size(); }

 private:
  std::vector<uint8_t> b_;
};

std::string TypeName(const ResourceKey& type) {
  if (type.isName) return "resource of type " + type.Describe();
  switch (type.id) {
    case kRtCursor: return "cursor";
    case kRtBitmap: return "bitmap";
    case kRtIcon: return "icon";
    case kRtMenu: return "menu";
    case kRtDialog: return "dialog";
    case kRtString: return "string block";
    case kRtAccelerator: return "accelerator table";
    case kRtRcdata: return "RCDATA";
    default: return "resource of type " + type.Describe();
  }
}

// Compares without regard to case, but only the first argument is folded: b must be written in
// upper case or it can never match a letter.
bool SameWord(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// A value with the width it was written in: numbers with an L suffix are DWORDs
// inside RCDATA blocks.
struct Value {
  int64_t v = 0;
  // Sticky through arithmetic: if either operand is long the result is too, so 1 + 2L makes a
  // DWORD in a data block. Elsewhere the flag is ignored.
  bool isLong = false;
};

// The text of a control, a dialog's menu or an icon reference: a string or an ordinal.
struct NameOrOrdinal {
  // Selects which of the two fields below counts; the other keeps its default.
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::string text;
};

// A recursive-descent parser that makes one pass over the preprocessed tokens and emits each
// resource's binary form as it reads. Each statement builds its bytes in a local buffer and hands
// them to Add once its closing keyword has been read. String tables are the exception: they
// collect in strings_ until the script ends, because one block may draw on several tables. The
// first fault throws Error and there is no recovery, so partly built state is simply dropped.
class Parser {
 public:
  // The preprocessor is kept by reference for looking up resource files and must outlive the
  // parser. The token list must not be empty and must finish with an End token: Peek and Next stay
  // on the last token, and the loops rely on finding End there.
  Parser(std::vector<Token> tokens, Preprocessor& pp) : t_(std::move(tokens)), pp_(pp) {}

  std::vector<Resource> Run(std::vector<std::string>& files) {
    files_ = &files;
    while (Peek().kind != TokenKind::End) Statement();
    // Has to follow the last statement, since any later STRINGTABLE could still fill a slot in an
    // earlier block. String blocks thus come after all other resources in the result.
    FlushStrings();
    // Moves the list out, so a parser is good for one run.
    return std::move(out_);
  }

 private:
  // ---- tokens ----
  const Token& Peek(size_t ahead = 0) const {
    // Looking past the end yields the last token, so callers need no bounds check.
    size_t i = std::min(i_ + ahead, t_.size() - 1);
    return t_[i];
  }
  const Token& Next() {
    const Token& t = t_[i_];
    // The index never leaves the last token, so taking End repeatedly is harmless. The returned
    // reference stays valid after later calls because the token vector does not change during
    // parsing; many methods keep one to report an error at the place where a construct began.
    if (i_ + 1 < t_.size()) ++i_;
    return t;
  }
  // Reports at the current token. Use the overload with a token when the faulty one has already
  // been taken.
  [[noreturn]] void Fail(const std::string& msg) const { throw Error(Peek().where, msg); }
  [[noreturn]] void Fail(const Token& at, const std::string& msg) const {
    throw Error(at.where, msg);
  }
  static std::string Show(const Token& t) {
    switch (t.kind) {
      case TokenKind::End: return "the end of the script";
      case TokenKind::String: return "a string";
      default: return "'" + t.text + "'";
    }
  }
  bool IsKeyword(const Token& t, const char* kw) const {
    return t.kind == TokenKind::Identifier && SameWord(t.text, kw);
  }
  bool AcceptKeyword(const char* kw) {
    if (IsKeyword(Peek(), kw)) return Next(), true;
    return false;
  }
  bool AcceptPunct(const char* p) {
    if (Peek().IsPunct(p)) return Next(), true;
    return false;
  }
  void ExpectComma(const char* what) {
    if (!AcceptPunct(",")) Fail("expected ',' before " + std::string(what) + ", found " + Show(Peek()));
  }
  void OptionalComma() { AcceptPunct(","); }
  // Both spellings are accepted and need not match: a block opened with BEGIN may be closed with a
  // brace.
  bool AtBlockOpen() const { return IsKeyword(Peek(), "BEGIN") || Peek().IsPunct("{"); }
  bool AtBlockClose() const { return IsKeyword(Peek(), "END") || Peek().IsPunct("}"); }
  void ExpectBlockOpen() {
    if (!AtBlockOpen()) Fail("expected BEGIN, found " + Show(Peek()));
    Next();
  }
  void ExpectBlockClose() {
    if (!AtBlockClose()) Fail("expected END, found " + Show(Peek()));
    Next();
  }
  std::string ExpectString(const char* what) {
    if (Peek().kind != TokenKind::String) Fail("expected " + std::string(what) + " in quotes, found " + Show(Peek()));
    std::string s = Next().text;
    while (Peek().kind == TokenKind::String) s += Next().text;  // adjacent strings join
    return s;
  }

  // ---- expressions: | & + - * / ~ NOT, unary minus, parentheses ----
  bool AtOperand() const {
    // Decides only whether an expression can start here, so that Key can complain about a missing
    // name rather than a missing number.
    const Token& t = Peek();
    return t.kind == TokenKind::Number || t.IsPunct("(") || t.IsPunct("-") || t.IsPunct("~") ||
           t.IsPunct("+") || IsKeyword(t, "NOT");
  }
  // The innermost level of the expression grammar. Above it come Mul, Add, And and Or, each looser
  // than the one before, so 1 | 6 & 2 + 1 is 1 | (6 & 3) = 3. Arithmetic is done in 64 bits, and
  // the range is tested only where the result is stored; an intermediate value may exceed 16 or 32
  // bits.
  Value Primary() {
    const Token& t = Peek();
    if (t.kind == TokenKind::Number) {
      Next();
      return {t.value, t.isLong};
    }
    if (AcceptPunct("(")) {
      Value v = Or();
      if (!AcceptPunct(")")) Fail("expected ')', found " + Show(Peek()));
      return v;
    }
    if (AcceptPunct("-")) {
      Value v = Primary();
      return {-v.v, v.isLong};
    }
    if (AcceptPunct("+")) return Primary();
    // NOT is a plain complement here, so ~0 gives -1, which Word then stores as 0xFFFF. A NOT that
    // opens a style term never arrives here, because Style takes it first and clears bits instead.
    if (AcceptPunct("~") || AcceptKeyword("NOT")) {
      Value v = Primary();
      return {~v.v, v.isLong};
    }
    if (t.kind == TokenKind::Identifier) Fail(t.text + " is not defined");
    Fail("expected a number, found " + Show(t));
  }
  Value Mul() {
    Value v = Primary();
    for (;;) {
      if (AcceptPunct("*")) {
        Value r = Primary();
        v = {v.v * r.v, v.isLong || r.isLong};
      } else if (Peek().IsPunct("/")) {
        // Keeps the operator's token so that a zero divisor is reported at the slash and not at
        // whatever follows the divisor.
        const Token& at = Next();
        Value r = Primary();
        if (r.v == 0) Fail(at, "division by zero");
        v = {v.v / r.v, v.isLong || r.isLong};
      } else {
        return v;
      }
    }
  }
  Value Add() {
    Value v = Mul();
    for (;;) {
      if (AcceptPunct("+")) {
        Value r = Mul();
        v = {v.v + r.v, v.isLong || r.isLong};
      } else if (AcceptPunct("-")) {
        Value r = Mul();
        v = {v.v - r.v, v.isLong || r.isLong};
      } else {
        return v;
      }
    }
  }
  Value And() {
    Value v = Add();
    while (AcceptPunct("&")) {
      Value r = Add();
      v = {v.v & r.v, v.isLong || r.isLong};
    }
    return v;
  }
  Value Or() {
    Value v = And();
    while (AcceptPunct("|")) {
      Value r = And();
      v = {v.v | r.v, v.isLong || r.isLong};
    }
    return v;
  }
  int64_t Number() { return Or().v; }

  // A 16-bit value that may be written signed (-1 for 0xFFFF).
  uint16_t Word(const char* what) {
    // Remembered before the expression is read, so the message points at its first token.
    const Token& at = Peek();
    int64_t v = Number();
    if (v < -32768 || v > 0xFFFF) Fail(at, std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits");
    return static_cast<uint16_t>(v);
  }

  // A style: terms joined by '|', each adding bits, NOT x removing them, starting
  // from the statement's default style.
  uint32_t Style(uint32_t start) {
    // Terms apply from left to right, so a later one can undo an earlier one. Starting from
    // 0x50010000, the terms NOT WS_TABSTOP | BS_LEFTTEXT give 0x50000000 and then 0x50000020.
    uint32_t style = start;
    do {
      if (AcceptKeyword("NOT")) {
        // Reads with And and not Or, which would swallow the following '|' terms and clear them as
        // well. Inside parentheses that protection is gone, as the whole group is one value.
        style &= ~static_cast<uint32_t>(And().v);
      } else {
        style |= static_cast<uint32_t>(And().v);
      }
    } while (AcceptPunct("|"));
    return style;
  }

  // ---- names ----
  ResourceKey Key(const char* what) {
    // Names are upper-cased whether quoted or bare, so about and "About" are the same resource and
    // clash in Add.
    const Token& t = Peek();
    if (t.kind == TokenKind::Identifier) {
      Next();
      return ResourceKey::Name(UpperAscii(t.text));
    }
    if (t.kind == TokenKind::String) {
      Next();
      if (t.text.empty()) Fail(t, std::string("empty ") + what);
      return ResourceKey::Name(UpperAscii(t.text));
    }
    if (!AtOperand()) Fail(std::string("expected ") + what + ", found " + Show(t));
    // Reads a whole expression, which ends by itself at the type keyword: in 100 DIALOG it stops
    // after 100. Unlike Word, this rejects 0 and negative values, as -1 is not taken for 65535.
    int64_t v = Number();
    if (v < 1 || v > 0xFFFF) Fail(t, std::string(what) + " " + std::to_string(v) + " is not between 1 and 65535");
    return ResourceKey::Id(static_cast<uint16_t>(v));
  }

  // Quoted text keeps its case because it may be a visible label, while a bare identifier can only
  // be a name and is upper-cased. NOT is kept out of the names so that it can begin a numeric
  // expression.
  NameOrOrdinal TextOrOrdinal(const char* what) {
    NameOrOrdinal r;
    if (Peek().kind == TokenKind::String) {
      r.text = ExpectString(what);
    } else if (Peek().kind == TokenKind::Identifier && !IsKeyword(Peek(), "NOT")) {
      r.text = UpperAscii(Next().text);  // a resource name written bare
    } else {
      r.isOrdinal = true;
      r.ordinal = Word(what);
    }
    return r;
  }
  static void PutTextOrOrdinal(Bytes& b, const NameOrOrdinal& v) {
    if (v.isOrdinal) {
      // The 0xFF byte tells a reader that a 16-bit ordinal follows instead of a zero-terminated
      // string; ordinal 1 becomes FF 01 00.
      b.Byte(0xFF);
      b.Word(v.ordinal);
    } else {
      b.Sz(v.text);
    }
  }

  // The options are read and dropped, as nothing in the compiled form records them. They may come
  // in any order and may repeat: a pass takes at most one keyword, and the loop ends after a pass
  // that takes none.
  void SkipMemoryOptions() {
    static const char* const kOptions[] = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "DISCARDABLE",
                                           "PURE",    "IMPURE",     "SHARED",   "NONSHARED"};
    for (;;) {
      bool any = false;
      for (const char* o : kOptions) any = any || AcceptKeyword(o);
      if (!any) return;
    }
  }

  // Flag keywords after a statement's operands, each with or without a comma before it
  // ("MENUITEM "a", 1, GRAYED CHECKED", ""a", 1, VIRTKEY, SHIFT"). A comma must be followed
  // by one. `seen` is called with each before it is taken.
  struct FlagOption {
    const char* keyword;
    uint32_t flag;
  };
  template <size_t N, class Seen>
  uint32_t FlagOptions(const FlagOption (&options)[N], const char* what, Seen seen) {
    uint32_t flags = 0;
    for (;;) {
      // Noted first, because a missing flag is the normal end of the list without a comma but an
      // error after one.
      bool comma = AcceptPunct(",");
      const Token& opt = Peek();
      const FlagOption* found = nullptr;
      for (const FlagOption& o : options)
        if (!found && IsKeyword(opt, o.keyword)) found = &o;
      if (!found) {
        if (comma) Fail("expected " + std::string(what) + ", found " + Show(opt));
        return flags;
      }
      seen(opt);
      Next();
      flags |= found->flag;
    }
  }

  // "x, y" and "width, height" of a dialog or a control.
  void Position(uint16_t* x, uint16_t* y) {
    *x = Word("x");
    ExpectComma("y");
    *y = Word("y");
  }
  void Extent(uint16_t* cx, uint16_t* cy) {
    *cx = Word("width");
    ExpectComma("the height");
    *cy = Word("height");
  }
  void RefuseExtendedStyle() {
    // Called after the last allowed operand, so that a script written for the 32-bit form gets a
    // precise message instead of a complaint about a stray comma.
    if (Peek().IsPunct(",")) Fail("a Windows 3.x dialog template has no extended style");
  }

  // Single point through which resources enter the list, and the place where type and name are
  // kept unique. The number 1 and the name "1" are different keys and may both exist. The location
  // is that of the statement's first token and is used for a later duplicate's message.
  void Add(ResourceKey type, ResourceKey name, std::vector<uint8_t> data, const Location& where) {
    for (const Resource& r : out_)
      if (r.type == type && r.name == name)
        throw Error(where, TypeName(type) + " " + name.Describe() + " is defined twice (first at line " +
                               std::to_string(r.where.line) + ")");
    out_.push_back({std::move(type), std::move(name), std::move(data), where});
  }

  // ---- statements ----
  void Statement() {
    const Token& first = Peek();
    // Tested before a name is read because a string table has none.
    if (AcceptKeyword("STRINGTABLE")) return StringTable();
    if (IsKeyword(first, "LANGUAGE")) Fail("LANGUAGE has no meaning in Windows 3.x resources");
    ResourceKey name = Key("a resource name or id");
    const Token& type = Peek();
    if (AcceptKeyword("DIALOG")) return Dialog(name, first.where);
    if (AcceptKeyword("MENU")) return Menu(name, first.where);
    if (AcceptKeyword("ACCELERATORS")) return Accelerators(name, first.where);
    if (AcceptKeyword("BITMAP")) return FileResource(ResourceKey::Id(kRtBitmap), name, first.where);
    if (AcceptKeyword("ICON")) return FileResource(ResourceKey::Id(kRtIcon), name, first.where);
    if (AcceptKeyword("CURSOR")) return FileResource(ResourceKey::Id(kRtCursor), name, first.where);
    if (AcceptKeyword("RCDATA")) return Data(ResourceKey::Id(kRtRcdata), name, first.where);
    // Checked before the fallback to custom types, where a word such as VERSIONINFO would
    // otherwise pass as a type name and its body be read as raw data.
    for (const char* unsupported : {"DIALOGEX", "MENUEX", "VERSIONINFO", "FONT", "MESSAGETABLE", "HTML"})
      if (IsKeyword(type, unsupported)) Fail(type, std::string(unsupported) + " resources are not supported");
    if (type.kind == TokenKind::End) Fail(type, "expected a resource type after " + name.Describe());
    ResourceKey custom = Key("a resource type");
    // Numbers up to 16 are refused even where this compiler has no use for them. Numbered string
    // blocks, type 6, can therefore come only from FlushStrings.
    if (!custom.isName && custom.id <= 16)
      Fail(type, "custom resource type " + std::to_string(custom.id) + " would collide with a standard type");
    Data(custom, name, first.where);
  }

  void FileResource(ResourceKey type, ResourceKey name, const Location& where) {
    SkipMemoryOptions();
    const Token& fileTok = Peek();
    if (fileTok.kind != TokenKind::String) Fail("expected a file name in quotes, found " + Show(fileTok));
    std::vector<uint8_t> bytes = ReadResourceFile(Next());
    if (type.id == kRtBitmap) {
      // A bitmap resource is the file without its 14-byte file header, so that
      // the resource starts at the BITMAPINFOHEADER as the drawing code expects.
      if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M')
        Fail(fileTok, fileTok.raw + " is not a bitmap file");
      bytes.erase(bytes.begin(), bytes.begin() + 14);
    } else if (type.id == kRtIcon || type.id == kRtCursor) {
      uint16_t kind = type.id == kRtIcon ? 1 : 2;
      // Needs room for the 6-byte directory and one 16-byte entry, then checks the reserved word,
      // the kind (1 icon, 2 cursor) and a count above zero. The entries' offsets and sizes are not
      // examined. The file is stored whole, directory included.
      if (bytes.size() < 6 + 16 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != kind || bytes[3] != 0 ||
          (bytes[4] | (bytes[5] << 8)) == 0)
        Fail(fileTok, fileTok.raw + (kind == 1 ? " is not an icon file" : " is not a cursor file"));
    }
    Add(std::move(type), std::move(name), std::move(bytes), where);
  }

  std::vector<uint8_t> ReadResourceFile(const Token& fileTok) {
    std::string path = pp_.FindResourceFile(fileTok.raw, fileTok.where);
    if (path.empty()) Fail(fileTok, "cannot find " + fileTok.raw);
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(fileTok, "cannot read " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > 0x7FFFFFFF) Fail(fileTok, path + " is too large");
    // Recorded only after a successful read; the list ends up in the dependencies, so a change to
    // the file can trigger a rebuild.
    files_->push_back(path);
    return bytes;
  }

  // RCDATA and custom types: a file, or a block of strings and numbers. Strings
  // are stored without a terminating zero (write "\0" for one); numbers are WORDs,
  // or DWORDs when written with an L suffix.
  void Data(ResourceKey type, ResourceKey name, const Location& where) {
    SkipMemoryOptions();
    // A string directly after the options means a file name; literal data must be inside a block.
    if (Peek().kind == TokenKind::String) {
      Add(std::move(type), std::move(name), ReadResourceFile(Next()), where);
      return;
    }
    ExpectBlockOpen();
    Bytes b;
    while (!AtBlockClose()) {
      if (Peek().kind == TokenKind::End) Fail("missing END of the data block");
      if (Peek().kind == TokenKind::String) {
        b.Text(Next().text);
      } else {
        const Token& at = Peek();
        // Because commas are optional, an expression runs as far as it can: 1, -2 stores two
        // words, but 1 -2 is one subtraction and stores the single word FF FF.
        Value v = Or();
        if (v.isLong) {
          if (v.v < INT32_MIN || v.v > 0xFFFFFFFFll) Fail(at, "value does not fit in 32 bits");
          b.Dword(static_cast<uint32_t>(v.v));
        } else {
          // Covers signed and unsigned spellings of a word; -1 and 65535 both store FF FF.
          if (v.v < -32768 || v.v > 0xFFFF) Fail(at, "value " + std::to_string(v.v) + " does not fit in 16 bits (write it with an L suffix)");
          b.Word(static_cast<uint32_t>(v.v));
        }
      }
      OptionalComma();
    }
    ExpectBlockClose();
    Add(std::move(type), std::move(name), std::move(b.Data()), where);
  }

  // ---- string tables ----
  void StringTable() {
    SkipMemoryOptions();
    ExpectBlockOpen();
    while (!AtBlockClose()) {
      if (Peek().kind == TokenKind::End) Fail("missing END of the string table");
      const Token& at = Peek();
      uint16_t id = Word("string id");
      OptionalComma();
      std::string text = ExpectString("the string");
      // The length is stored as a WORD in FlushStrings, so a longer text could not be described by
      // its count.
      if (text.size() > 0xFFFF) Fail(at, "string " + std::to_string(id) + " is longer than 65535 characters");
      // On a duplicate id nothing is inserted and the iterator leads to the earlier entry, which
      // supplies the line for the message. Ids are unique across all string tables of the script,
      // not just within one.
      auto [it, inserted] = strings_.emplace(id, std::make_pair(text, at.where));
      if (!inserted)
        Fail(at, "string " + std::to_string(id) + " is defined twice (first at line " +
                     std::to_string(it->second.second.line) + ")");
    }
    ExpectBlockClose();
  }

  // Strings live in blocks of 16: block n (named n + 1) holds ids 16n .. 16n + 15,
  // each a WORD count and that many characters; an absent id has count 0.
  void FlushStrings() {
    std::map<uint32_t, std::vector<const std::pair<const uint16_t, std::pair<std::string, Location>>*>> blocks;
    // Id 35 falls in block 35 >> 4 = 2, slot 35 & 15 = 3, and so goes into the resource named 3.
    // The map holds pointers into strings_, which must not change until the loop below is done.
    for (const auto& entry : strings_) blocks[entry.first >> 4].push_back(&entry);
    for (const auto& [block, entries] : blocks) {
      std::string slot[16];
      for (const auto* e : entries) slot[e->first & 15] = e->second.first;
      Bytes b;
      // All 16 slots are written, since a reader finds a string by stepping over the counts before
      // it. A block with only "Hi" takes 16 * 2 + 2 = 34 bytes. An empty string looks the same as
      // an absent one.
      for (const std::string& s : slot) {
        b.Word(static_cast<uint32_t>(s.size()));
        b.Text(s);
      }
      Add(ResourceKey::Id(kRtString), ResourceKey::Id(static_cast<uint16_t>(block + 1)), std::move(b.Data()),
          entries.front()->second.second);
    }
  }

  // ---- dialogs ----
  struct ControlKind {
    const char* keyword;
    uint8_t classByte;  // 0x80 button .. 0x85 combo box
    uint32_t style;     // besides WS_CHILD | WS_VISIBLE
    bool hasText;
  };

  void Dialog(const ResourceKey& name, const Location& where) {
    SkipMemoryOptions();
    uint16_t x, y, cx, cy;
    Position(&x, &y);
    ExpectComma("the width");
    Extent(&cx, &cy);

    bool haveStyle = false, haveCaption = false, haveFont = false;
    uint32_t style = 0;
    std::string caption, className, face;
    NameOrOrdinal menu;
    bool haveMenu = false;
    uint16_t points = 0;
    // The header statements may come in any order; if one is repeated, the last wins. The first
    // token that is none of them ends the loop and must open the control block.
    for (;;) {
      const Token& t = Peek();
      if (AcceptKeyword("STYLE")) {
        style = Style(0);
        haveStyle = true;
      } else if (AcceptKeyword("CAPTION")) {
        caption = ExpectString("the caption");
        haveCaption = true;
      } else if (AcceptKeyword("CLASS")) {
        if (Peek().kind != TokenKind::String) Fail("CLASS expects a class name in quotes");
        className = ExpectString("the class name");
      } else if (AcceptKeyword("FONT")) {
        points = Word("point size");
        ExpectComma("the face name");
        face = ExpectString("the face name");
        haveFont = true;
      } else if (AcceptKeyword("MENU")) {
        menu = TextOrOrdinal("the menu name");
        haveMenu = true;
      } else if (IsKeyword(t, "EXSTYLE")) {
        Fail(t, "a Windows 3.x dialog template has no extended style");
      } else if (AcceptKeyword("CHARACTERISTICS") || AcceptKeyword("VERSION")) {
        // The value is parsed to get past it and then dropped, as the template has no field for
        // it.
        Number();
      } else {
        break;
      }
    }
    if (!haveStyle) style = kWsPopup | kWsBorder | kWsSysmenu;
    // Added after the whole header has been read, so a NOT in STYLE cannot remove the caption or
    // font bit when CAPTION or FONT is present.
    if (haveCaption) style |= kWsCaption;
    if (haveFont) style |= kDsSetfont;

    // Controls go to a buffer of their own because their number is written ahead of them in the
    // template.
    Bytes items;
    int count = 0;
    ExpectBlockOpen();
    while (!AtBlockClose()) {
      if (Peek().kind == TokenKind::End) Fail("missing END of the dialog");
      // The count is stored in a single byte.
      if (++count > 255) Fail("a dialog template holds at most 255 controls");
      Control(items);
    }
    ExpectBlockClose();

    Bytes b;
    b.Dword(style);
    b.Byte(static_cast<uint32_t>(count));
    b.Word(x), b.Word(y), b.Word(cx), b.Word(cy);
    if (haveMenu) PutTextOrOrdinal(b, menu);
    else b.Byte(0);
    b.Sz(className);
    b.Sz(caption);
    // Tests the style bit and not haveFont, because the bit is what announces these fields to a
    // reader. DS_SETFONT written in STYLE without a FONT statement yields size 0 and an empty face
    // name, and the controls still start at the right place.
    if (style & kDsSetfont) {
      b.Word(points);
      b.Sz(face);
    }
    b.Data().insert(b.Data().end(), items.Data().begin(), items.Data().end());
    Add(ResourceKey::Id(kRtDialog), name, std::move(b.Data()), where);
  }

  static std::optional<uint8_t> PredefinedClass(const std::string& name) {
    // The order is part of the format: the index is added to 0x80, so BUTTON is 0x80, STATIC 0x82
    // and COMBOBOX 0x85. ControlKind's class bytes use the same numbering.
    static const char* const kClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    for (int i = 0; i < 6; ++i)
      if (SameWord(name, kClasses[i])) return static_cast<uint8_t>(0x80 + i);
    return std::nullopt;
  }

  // Appends one control record. The three branches read different operand orders but fill the same
  // variables, written once at the end. PUSHBUTTON "OK", 1, 10, 20, 40, 14 gives 0A 00 14 00 28 00
  // 0E 00 01 00, style 00 00 01 50, class 80, text 4F 4B 00 and a final 00.
  void Control(Bytes& b) {
    static const ControlKind kKinds[] = {
        {"LTEXT", 0x82, 0x0000 | kWsGroup, true},        {"RTEXT", 0x82, 0x0002 | kWsGroup, true},
        {"CTEXT", 0x82, 0x0001 | kWsGroup, true},        {"PUSHBUTTON", 0x80, 0x0000 | kWsTabstop, true},
        {"DEFPUSHBUTTON", 0x80, 0x0001 | kWsTabstop, true}, {"CHECKBOX", 0x80, 0x0002 | kWsTabstop, true},
        {"AUTOCHECKBOX", 0x80, 0x0003 | kWsTabstop, true}, {"RADIOBUTTON", 0x80, 0x0004 | kWsTabstop, true},
        {"AUTORADIOBUTTON", 0x80, 0x0009 | kWsTabstop, true}, {"STATE3", 0x80, 0x0005 | kWsTabstop, true},
        {"AUTO3STATE", 0x80, 0x0006 | kWsTabstop, true},  {"GROUPBOX", 0x80, 0x0007, true},
        {"EDITTEXT", 0x81, 0x0000 | kWsBorder | kWsTabstop, false},
        {"LISTBOX", 0x83, 0x0001 | kWsBorder | kWsVscroll, false},
        {"COMBOBOX", 0x85, 0x0001 | kWsTabstop, false},  {"SCROLLBAR", 0x84, 0x0000, false},
    };
    const Token& kw = Peek();
    const uint32_t base = kWsChild | kWsVisible;
    NameOrOrdinal text;
    uint16_t id, x, y, cx = 0, cy = 0;
    uint32_t style;
    std::optional<uint8_t> classByte;
    std::string className;

    if (AcceptKeyword("CONTROL")) {
      text = TextOrOrdinal("the control text");
      ExpectComma("the control id");
      id = Word("control id");
      ExpectComma("the class");
      const Token& cls = Peek();
      if (cls.kind == TokenKind::String) {
        className = ExpectString("the class");
        if (className.empty()) Fail(cls, "empty class name");
      } else if (cls.kind == TokenKind::Identifier) {
        className = Next().text;
        // A bare word must be one of the six built-in classes; any other class has to be quoted. A
        // quoted "button" is still recognised below and stored as its one-byte code.
        if (!PredefinedClass(className)) Fail(cls, "unknown control class " + className + " (write a class name in quotes)");
      } else {
        Fail(cls, "expected a control class, found " + Show(cls));
      }
      classByte = PredefinedClass(className);
      ExpectComma("the style");
      // The generic form starts from child and visible only. WS_TABSTOP or WS_GROUP, which many of
      // the short forms imply, must be written out.
      style = Style(base);
      ExpectComma("x");
      Position(&x, &y);
      ExpectComma("the width");
      Extent(&cx, &cy);
      RefuseExtendedStyle();
    } else if (AcceptKeyword("ICON")) {
      text = TextOrOrdinal("the icon name");
      ExpectComma("the control id");
      id = Word("control id");
      ExpectComma("x");
      Position(&x, &y);
      style = base | 0x0003;  // SS_ICON
      // Size and style are both optional for an icon, but a style can be given only after a size.
      // Without a size the extent stays 0 by 0.
      if (AcceptPunct(",")) {
        Extent(&cx, &cy);
        if (AcceptPunct(",")) style = Style(style);
      }
      classByte = 0x82;
    } else {
      const ControlKind* kind = nullptr;
      for (const ControlKind& k : kKinds)
        if (IsKeyword(kw, k.keyword)) kind = &k;
      if (!kind) Fail(kw, "expected a control, found " + Show(kw));
      Next();
      if (kind->hasText) {
        text = TextOrOrdinal("the control text");
        ExpectComma("the control id");
      }
      id = Word("control id");
      ExpectComma("x");
      Position(&x, &y);
      ExpectComma("the width");
      Extent(&cx, &cy);
      style = base | kind->style;
      if (AcceptPunct(",")) {
        // A combo box's kind (simple, drop-down, drop-down list) is one value in the low
        // bits: a kind given replaces the simple default instead of adding to it.
        bool combo = kind->classByte == 0x85;
        // Without the mask, CBS_DROPDOWN would become 1 | 2 = 3, the drop-down list. The line
        // after it restores the simple kind when the script's style names none, as with CBS_SORT
        // alone.
        style = Style(combo ? style & ~0x0003u : style);
        if (combo && !(style & 0x0003u)) style |= 0x0001;
      }
      RefuseExtendedStyle();
      classByte = kind->classByte;
    }
    b.Word(x), b.Word(y), b.Word(cx), b.Word(cy), b.Word(id);
    b.Dword(style);
    if (classByte) b.Byte(*classByte);
    else b.Sz(className);
    PutTextOrOrdinal(b, text);
    b.Byte(0);  // no creation data
  }

  // ---- menus ----
  void Menu(const ResourceKey& name, const Location& where) {
    SkipMemoryOptions();
    Bytes b;
    b.Word(0);  // version
    b.Word(0);  // header size
    MenuItems(b);
    Add(ResourceKey::Id(kRtMenu), name, std::move(b.Data()), where);
  }

  uint16_t MenuOptions() {
    static const FlagOption kOptions[] = {
        {"GRAYED", kMfGrayed},           {"INACTIVE", kMfDisabled},   {"CHECKED", kMfChecked},
        {"MENUBARBREAK", kMfMenubarbreak}, {"MENUBREAK", kMfMenubreak}, {"HELP", kMfHelp},
    };
    return static_cast<uint16_t>(FlagOptions(kOptions, "a menu option", [](const Token&) {}));
  }

  // The items of one level; the last carries MF_END.
  void MenuItems(Bytes& b) {
    const Token& open = Peek();
    ExpectBlockOpen();
    // Offset of the latest item's flags word at this level; SIZE_MAX means that no item has been
    // read.
    size_t lastFlags = SIZE_MAX;
    while (!AtBlockClose()) {
      if (Peek().kind == TokenKind::End) Fail("missing END of the menu");
      lastFlags = b.Size();
      if (AcceptKeyword("POPUP")) {
        std::string text = ExpectString("the pop-up text");
        uint16_t flags = MenuOptions() | kMfPopup;
        b.Word(flags);
        b.Sz(text);
        // The nested level marks its own last item, and lastFlags here still points at the
        // pop-up's header. A pop-up has no id word: its items follow its text directly.
        MenuItems(b);
      } else if (AcceptKeyword("MENUITEM")) {
        if (AcceptKeyword("SEPARATOR")) {
          b.Word(0), b.Word(0), b.Byte(0);  // no flags, id 0, empty text
          continue;
        }
        std::string text = ExpectString("the item text");
        ExpectComma("the command id");
        uint16_t id = Word("command id");
        uint16_t flags = MenuOptions();
        b.Word(flags), b.Word(id), b.Sz(text);
      } else {
        Fail("expected MENUITEM or POPUP, found " + Show(Peek()));
      }
    }
    if (lastFlags == SIZE_MAX) Fail(open, "a menu or pop-up needs at least one item");
    ExpectBlockClose();
    // The end mark can be set only now, when no further item can follow. It is ORed into the flags
    // already there, so a checked last item goes from 08 00 to 88 00. A separator in last place is
    // marked in the same way.
    uint16_t flags = static_cast<uint16_t>(b.Data()[lastFlags] | (b.Data()[lastFlags + 1] << 8));
    b.PatchWord(lastFlags, flags | kMfEnd);
  }

  // ---- accelerators ----
  void Accelerators(const ResourceKey& name, const Location& where) {
    // VIRTKEY or ASCII (the default) is the entry's type.
    static const FlagOption kOptions[] = {
        {"VIRTKEY", kFVirtkey}, {"ASCII", 0},          {"NOINVERT", kFNoinvert},
        {"SHIFT", kFShift},     {"CONTROL", kFControl}, {"ALT", kFAlt},
    };
    SkipMemoryOptions();
    Bytes b;
    size_t last = SIZE_MAX;
    const Token& open = Peek();
    ExpectBlockOpen();
    while (!AtBlockClose()) {
      if (Peek().kind == TokenKind::End) Fail("missing END of the accelerator table");
      const Token& at = Peek();
      std::string keyText;
      bool isText = at.kind == TokenKind::String;
      uint16_t key = 0;
      if (isText) keyText = ExpectString("the key");
      else key = Word("key");
      ExpectComma("the command id");
      uint16_t id = Word("command id");
      // Needed beside the flags because ASCII has the value 0 and leaves no trace in them, so
      // giving both types could not be detected afterwards.
      bool typeSeen = false;
      auto flags = static_cast<uint8_t>(FlagOptions(kOptions, "an accelerator option", [&](const Token& opt) {
        if (!IsKeyword(opt, "VIRTKEY") && !IsKeyword(opt, "ASCII")) return;
        if (typeSeen) Fail(opt, "VIRTKEY or ASCII given twice");
        typeSeen = true;
      }));
      bool virt = flags & kFVirtkey;
      if (isText) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(keyText.data());
        // "^C" becomes 'C' - 'A' + 1 = 3, and "^c" gives the same. A lone "^" has length 1 and is
        // taken as the plain character.
        if (keyText.size() == 2 && s[0] == '^') {
          if (virt) Fail(at, "a ^ control character is an ASCII key, not a VIRTKEY");
          unsigned char c = static_cast<unsigned char>(std::toupper(s[1]));
          if (c < 'A' || c > 'Z') Fail(at, "^ must be followed by a letter");
          key = c - 'A' + 1;
        } else if (keyText.size() == 1) {
          key = s[0];
          // Only virtual keys are folded, so "a" with VIRTKEY is stored as 0x41. An ASCII key
          // keeps its case, and "a" and "A" are different entries.
          if (virt && key >= 'a' && key <= 'z') key = key - 'a' + 'A';  // virtual keys of letters are upper case
        } else {
          Fail(at, "an accelerator key is one character or ^ and a letter");
        }
      }
      if (!virt && (flags & (kFShift | kFControl)))
        Fail(at, "SHIFT and CONTROL apply only to VIRTKEY entries");
      last = b.Size();
      // Each entry is 5 bytes: flags, key and command id. The table has no count; the kFLast bit
      // set below on the final entry tells a reader where it ends.
      b.Byte(flags), b.Word(key), b.Word(id);
    }
    if (last == SIZE_MAX) Fail(open, "an accelerator table needs at least one entry");
    ExpectBlockClose();
    b.Data()[last] |= kFLast;
    Add(ResourceKey::Id(kRtAccelerator), name, std::move(b.Data()), where);
  }

  // Not modified after construction, which keeps the token references held by the methods valid.
  std::vector<Token> t_;
  Preprocessor& pp_;
  size_t i_ = 0;
  std::vector<Resource> out_;
  // Ordered by id, so FlushStrings emits blocks in ascending order and uses the location of a
  // block's lowest id as the location of the block.
  std::map<uint16_t, std::pair<std::string, Location>> strings_;
  // Belongs to the caller of Run and is set there before any statement is parsed; ReadResourceFile
  // relies on it.
  std::vector<std::string>* files_ = nullptr;
};

}  // namespace

std::string ResourceKey::Describe() const {
  if (isName) return "\"" + name + "\"";
  return std::to_string(id);
}

CompileResult Compile(const std::string& scriptPath, const std::vector<std::string>& includeDirs,
                      const std::vector<std::pair<std::string, std::string>>& defines) {
  Preprocessor pp(includeDirs);
  // Must come before Run, so that the definitions are in place when the script is read.
  for (const auto& [name, value] : defines) pp.Define(name, value);
  std::vector<Token> tokens = pp.Run(scriptPath);
  CompileResult result;
  std::vector<std::string> files;
  // The parser calls back into pp to find files, so pp has to stay alive through this line.
  result.resources = Parser(std::move(tokens), pp).Run(files);
  result.dependencies = pp.FilesRead();
  // Resource files follow the files the preprocessor read. A file used by two statements is listed
  // twice, and the caller has to remove repeats if it needs a unique list.
  result.dependencies.insert(result.dependencies.end(), files.begin(), files.end());
  return result;
}

}  // namespace rc
