// The preprocessor and tokenizer of the resource compiler (see rc_preprocessor.h).
//
// Lines inside a false #if branch are skipped as raw text, so that they may hold
// anything; only the conditional directives among them are looked at, to keep
// nesting right. Strings are converted to Windows-1252 as they are read, so a
// character 1252 lacks is reported on the line that holds it.
#include "tools/rc/rc_preprocessor.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/win_cp1252.h"
#include "tools/rc/rc_text.h"

namespace fs = std::filesystem;

namespace rc {

namespace {

// A null file gives "<input>", so positions that belong to no file can still be printed; otherwise
// the result looks like "app.rc:12".
std::string Describe(const Location& where) {
  std::string s = where.file ? *where.file : std::string("<input>");
  return s + ":" + std::to_string(where.line);
}

// Plain ASCII ranges keep the test independent of the locale, and a byte of 0x80 or above never
// counts as part of a name.
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Bounds the recursion between ReadFile and Directive, so a file that includes itself ends in an
// error and not in a stack overflow. The script itself is depth 0.
constexpr int kMaxIncludeDepth = 64;

}  // namespace

// The position goes into the text of what() and is also kept as a member, so a handler can use
// file and line without parsing the message.
Error::Error(const Location& where, const std::string& message)
    : std::runtime_error(Describe(where) + ": " + message), where(where) {}

// Reads tokens from one file's text, tracking lines and line starts.
class Preprocessor::Scanner {
 public:
  // A UTF-8 byte order mark is stepped over here because Scan would reject its first byte as an
  // unexpected character. The file pointer is only borrowed and gets copied into each token's
  // location, so the string must outlive the tokens as well as the scanner.
  Scanner(std::string text, const std::string* file) : src_(std::move(text)), file_(file) {
    if (src_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
  }

  Location Here() const { return {file_, line_}; }
  bool AtEnd() const { return pos_ >= src_.size(); }
  bool AtLineStart() const { return lineStart_; }
  // Yields '\0' past the end, which lets callers look ahead without a bounds check. A real zero
  // byte in the text looks the same, so AtEnd is the test for the end.
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0';
  }
  // Counts no line and leaves lineStart_ alone, so it must not be used to step over a newline.
  void Advance() { ++pos_; }

  // Skips spaces and comments; newlines too unless stopAtNewline. A backslash
  // before a newline joins lines inside a directive.
  void SkipBlank(bool stopAtNewline) {
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (c == '\n') {
        if (stopAtNewline) return;
        // Only a newline sets lineStart_; spaces and comments leave it as it is. A '#' that
        // follows indentation or a comment therefore still starts a directive.
        ++pos_, ++line_, lineStart_ = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '\\' && stopAtNewline && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
        // The joined newline is counted in line_ but does not set lineStart_, since the directive
        // goes on.
        pos_ += Peek(1) == '\r' ? 3 : 2;
        ++line_;
      } else if (c == '/' && Peek(1) == '/') {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      } else if (c == '/' && Peek(1) == '*') {
        // Remembered so that an unterminated comment is reported where it opens and not at the end
        // of the file. Newlines inside the comment are counted but do not end a directive, even
        // with stopAtNewline.
        Location start = Here();
        pos_ += 2;
        while (pos_ < src_.size() && !(src_[pos_] == '*' && Peek(1) == '/')) {
          if (src_[pos_] == '\n') ++line_;
          ++pos_;
        }
        if (pos_ >= src_.size()) throw Error(start, "unterminated comment");
        pos_ += 2;
      } else {
        return;
      }
    }
  }

  // Skips the rest of the line, newline included.
  void SkipLine() {
    while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
    // The last line may lack a newline; then there is nothing to step over and no further line to
    // count.
    if (pos_ < src_.size()) ++pos_, ++line_;
    lineStart_ = true;
  }

  // The tokens up to the end of the (joined) line; the newline is consumed.
  std::vector<Token> ScanLine() {
    std::vector<Token> out;
    for (;;) {
      SkipBlank(true);
      if (AtEnd()) break;
      if (Peek() == '\n') {
        ++pos_, ++line_;
        break;
      }
      out.push_back(Scan());
    }
    // Scan cleared the flag for each token, so it has to be set again for the next line's '#' to
    // be seen as a directive.
    lineStart_ = true;
    return out;
  }

  // The raw text of an #include name: "name" or <name>, taken literally.
  std::string ScanIncludeName(bool& quoted) {
    SkipBlank(true);
    char open = Peek();
    if (open != '"' && open != '<') throw Error(Here(), "#include expects \"file\" or <file>");
    quoted = open == '"';
    char close = quoted ? '"' : '>';
    ++pos_;
    std::string name;
    while (pos_ < src_.size() && src_[pos_] != close && src_[pos_] != '\n') name += src_[pos_++];
    // Peek gives '\0' at the end of the text, so this one test catches both a line end and a file
    // end before the closing mark.
    if (Peek() != close) throw Error(Here(), "unterminated #include file name");
    ++pos_;
    return name;
  }

  std::string ScanIdentifier() {
    std::string id;
    while (pos_ < src_.size() && IsIdentChar(src_[pos_])) id += src_[pos_++];
    return id;
  }

  // Expects the caller to have skipped blanks and checked AtEnd; at the end of the text it would
  // throw for the character 0x0.
  Token Scan() {
    // From here to the next newline a '#' is no directive. It is not in the punctuation set
    // either, so one in the middle of a line is an error.
    lineStart_ = false;
    Token t;
    t.where = Here();
    char c = Peek();
    // Has to come before the identifier test, which would otherwise take the L as a name. pos_
    // moves to the quote because ScanString skips exactly one opening character.
    if ((c == 'L' || c == 'l') && Peek(1) == '"') {  // wide prefix: same text for us
      ++pos_;
      c = '"';
    }
    if (IsIdentStart(c)) {
      t.kind = TokenKind::Identifier;
      t.text = ScanIdentifier();
    } else if (c >= '0' && c <= '9') {
      ScanNumber(t);
    } else if (c == '"') {
      ScanString(t);
    } else {
      static const char* const kTwo[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
      t.kind = TokenKind::Punct;
      // Pairs are tried before single characters, so that "<<" becomes one token and not two "<".
      for (const char* two : kTwo) {
        if (c == two[0] && Peek(1) == two[1]) {
          t.text = two;
          pos_ += 2;
          return t;
        }
      }
      if (std::string_view(",|&+-*/(){}~!<>=^%?:").find(c) == std::string_view::npos || c == '\0') {
        unsigned char u = static_cast<unsigned char>(c);
        std::ostringstream msg;
        if (u >= 0x20 && u < 0x7F)
          msg << "unexpected character '" << c << "'";
        else
          msg << "unexpected character 0x" << std::hex << int(u);
        throw Error(t.where, msg.str());
      }
      t.text = std::string(1, c);
      ++pos_;
    }
    return t;
  }

 private:
  // Reads decimal, 0x hexadecimal and leading-zero octal: 010 gives 8, while 08 is an error
  // because 8 is no octal digit. A lone 0 stays decimal. Signs are separate tokens, so the value
  // here is never negative.
  void ScanNumber(Token& t) {
    t.kind = TokenKind::Number;
    size_t start = pos_;
    uint64_t v = 0;
    int base = 10;
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
      base = 16;
      pos_ += 2;
    } else if (Peek() == '0' && Peek(1) >= '0' && Peek(1) <= '9') {
      base = 8;
    }
    size_t digits = 0;
    for (;; ++pos_, ++digits) {
      char c = Peek();
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      if (d >= base) throw Error(t.where, "bad digit in number");
      v = v * base + d;
      // Checking after every digit also protects the arithmetic: v is below 2^32 before each
      // multiplication, so the 64-bit sum cannot wrap however many digits follow.
      if (v > 0xFFFFFFFFull) throw Error(t.where, "number does not fit in 32 bits");
    }
    if (base == 16 && digits == 0) throw Error(t.where, "hexadecimal number without digits");
    // Takes L and U in any number, order and case, but only L leaves a mark on the token.
    while (Peek() == 'L' || Peek() == 'l' || Peek() == 'U' || Peek() == 'u') {
      if (Peek() == 'L' || Peek() == 'l') t.isLong = true;
      ++pos_;
    }
    // Without this, 10px would silently split into the number 10 and the name px.
    if (IsIdentChar(Peek())) throw Error(t.where, "bad suffix on number");
    t.value = static_cast<int64_t>(v);
    // The spelling is kept as written, prefix and suffix included; calculations use value.
    t.text = src_.substr(start, pos_ - start);
  }

  // Appends exactly one byte to text, or throws. Escapes given as numbers do not pass through
  // here.
  void Add1252(Token& t, char32_t cp) {
    auto b = win::cp1252::FromUnicode(cp);
    if (!b) {
      std::ostringstream msg;
      msg << "character U+" << std::hex << std::uppercase << uint32_t(cp)
          << " has no Windows-1252 form";
      throw Error(Here(), msg.str());
    }
    t.text += static_cast<char>(*b);
  }

  // Fills two forms side by side: text holds the converted Windows-1252 bytes, raw the UTF-8
  // source with its escapes unresolved. For "a\tb""c" text is a, tab, b, quote, c, while raw is
  // a\tb"c. In both, a doubled quote is already reduced to one.
  void ScanString(Token& t) {
    t.kind = TokenKind::String;
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= src_.size() || src_[pos_] == '\n') throw Error(t.where, "unterminated string");
      char c = src_[pos_];
      if (c == '"') {
        if (Peek(1) == '"') {  // "" stands for one quote
          t.text += '"';
          t.raw += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        return;
      }
      if (c == '\\') {
        ScanEscape(t);
        continue;
      }
      // DecodeUtf8 moves pos_ past the character, and the bytes between before and pos_ go to raw.
      // A euro sign adds three bytes to raw but the single byte 0x80 to text.
      size_t before = pos_;
      auto cp = win::cp1252::DecodeUtf8(src_, pos_);
      if (!cp) throw Error(Here(), "malformed UTF-8 in string");
      t.raw.append(src_, before, pos_ - before);
      Add1252(t, *cp);
    }
  }

  // Called with pos_ on the backslash. Steps over it and the next character at once, then lets the
  // numeric forms read on from there.
  void ScanEscape(Token& t) {
    size_t start = pos_;
    char e = Peek(1);
    pos_ += 2;
    switch (e) {
      case 'n': t.text += '\n'; break;
      case 'r': t.text += '\r'; break;
      case 't': t.text += '\t'; break;
      case 'a': t.text += '\x08'; break;  // right-aligns the rest of a menu item
      case 'b': t.text += '\b'; break;
      case '\\': t.text += '\\'; break;
      case '"': t.text += '"'; break;
      case '\'': t.text += '\''; break;
      case 'x':
      case 'X': {
        int v = 0, n = 0;
        // At most two digits are taken, so \x41B gives 'A' followed by a plain 'B'. The value goes
        // in as a Windows-1252 byte without conversion.
        for (; n < 2; ++n) {
          char c = Peek();
          int d;
          if (c >= '0' && c <= '9') d = c - '0';
          else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
          else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
          else break;
          v = v * 16 + d;
          ++pos_;
        }
        if (n == 0) throw Error(Here(), "\\x without hexadecimal digits");
        t.text += static_cast<char>(v);
        break;
      }
      default:
        // Up to three octal digits: \101 is 65, 'A', while \400 would be 256 and is refused. \0
        // puts a zero byte into text, so its length must come from the string's size and not from
        // a terminator.
        if (e >= '0' && e <= '7') {
          int v = e - '0';
          for (int n = 1; n < 3 && Peek() >= '0' && Peek() <= '7'; ++n) v = v * 8 + (src_[pos_++] - '0');
          if (v > 0xFF) throw Error(Here(), "octal escape beyond 0377");
          t.text += static_cast<char>(v);
        } else if (e == '\n' || e == '\0') {
          throw Error(t.where, "unterminated string");
        } else {
          // Not an escape: the backslash stays as written.
          pos_ = start + 1;
          // Only the backslash is consumed. The character after it goes back to ScanString's loop,
          // because it may be a multi-byte UTF-8 sequence that needs decoding.
          t.text += '\\';
        }
    }
    // Copies just what was consumed, which is why the default case must set pos_ back before this
    // point.
    t.raw.append(src_, start, pos_ - start);
  }

  std::string src_;
  const std::string* file_;
  size_t pos_ = 0;
  int line_ = 1;
  // True while nothing but blanks and comments has been passed since the last newline or the start
  // of the text.
  bool lineStart_ = true;
};

// The built-in names enter the same table as script macros, so #ifdef sees them, and a script can
// redefine or #undef them.
Preprocessor::Preprocessor(std::vector<std::string> includeDirs)
    : includeDirs_(std::move(includeDirs)) {
  Define("RC_INVOKED", "1");
  for (const auto& c : PredefinedConstants()) {
    Token t;
    t.kind = TokenKind::Number;
    t.value = c.value;
    // Values that need more than 16 bits are marked as if they had been written with an L suffix.
    t.isLong = c.value > 0xFFFF;
    t.text = std::to_string(c.value);
    macros_[c.name] = Macro{{t}, false};
  }
}

// Locations keep the returned pointer for as long as tokens and errors live, so names_ must be a
// container whose elements stay put when it grows.
const std::string* Preprocessor::Intern(const std::string& name) {
  for (const auto& n : names_)
    if (n == name) return &n;
  names_.push_back(name);
  return &names_.back();
}

// The value is scanned like the body of a #define, so "1 + 2" is stored as three tokens and a
// malformed value throws an Error located in "<command line>". An existing macro of that name is
// replaced.
void Preprocessor::Define(const std::string& name, const std::string& value) {
  Scanner sc(value + "\n", Intern("<command line>"));
  macros_[name] = Macro{sc.ScanLine(), false};
}

// Returns fully expanded tokens closed by one End token. That token carries the position where the
// main script ended, so a complaint about missing input still has a line to point to.
std::vector<Token> Preprocessor::Run(const std::string& path) {
  std::vector<Token> out;
  ReadFile(path, Location{}, 0, out);
  Token end;
  end.kind = TokenKind::End;
  end.where = endOfScript_;
  out.push_back(end);
  return out;
}

// An empty result means not found. A quoted name is tried beside the including file first, then
// both forms go through includeDirs_ in order, so an earlier directory wins. For "../inc/a.h"
// named in res/app.rc the first candidate normalizes to inc/a.h.
std::string Preprocessor::FindInclude(const std::string& name, bool quoted,
                                      const std::string& from) const {
  fs::path p(name);
  if (p.is_absolute()) return fs::exists(p) ? name : std::string();
  if (quoted) {
    fs::path local = fs::path(from).parent_path() / p;
    if (fs::is_regular_file(local)) return local.lexically_normal().string();
  }
  for (const auto& dir : includeDirs_) {
    fs::path cand = fs::path(dir) / p;
    if (fs::is_regular_file(cand)) return cand.lexically_normal().string();
  }
  return {};
}

// Resolves a name the way a quoted #include does, relative to the file that mentions it.
// Backslashes are turned into slashes so that Windows-style paths also work on other hosts.
std::string Preprocessor::FindResourceFile(const std::string& name, const Location& where) const {
  std::string n = name;
  for (char& c : n)
    if (c == '\\') c = '/';
  std::string from = where.file ? *where.file : std::string();
  return FindInclude(n, true, from);
}

void Preprocessor::ReadFile(const std::string& path, const Location& includedFrom, int depth,
                            std::vector<Token>& out) {
  // Depth 64 is still read and 65 is refused; the error points at the #include that went too far.
  if (depth > kMaxIncludeDepth) throw Error(includedFrom, "#include nested too deeply");
  std::error_code ec;
  std::string canonical = fs::weakly_canonical(path, ec).string();
  if (onceFiles_.count(canonical)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Run passes an empty Location for the script itself, so a null file tells a bad command-line
    // path from a failed #include.
    if (includedFrom.file) throw Error(includedFrom, "cannot open " + path);
    throw Error(Location{Intern(path), 0}, "cannot open the script");
  }
  std::ostringstream text;
  text << in.rdbuf();
  filesRead_.push_back(path);
  Scanner sc(text.str(), Intern(path));

  // These are local to one file, so a conditional must close in the file that opened it, and an
  // included file cannot end its includer's #if. The three vectors always grow and shrink
  // together.
  std::vector<bool> conds, taken, elseSeen;  // one entry per open #if
  auto active = [&] {
    for (bool c : conds)
      if (!c) return false;
    return true;
  };
  // Runs parallel to conds. Directive adds or removes at most one entry per call, so comparing
  // sizes before and after is enough to keep the two in step.
  std::vector<Location> openedAt;
  for (;;) {
    sc.SkipBlank(false);
    if (sc.AtEnd()) break;
    if (sc.AtLineStart() && sc.Peek() == '#') {
      Location at = sc.Here();
      size_t before = conds.size();
      Directive(sc, conds, taken, elseSeen, depth, out);
      if (conds.size() > before) openedAt.push_back(at);
      else if (conds.size() < before) openedAt.pop_back();
      continue;
    }
    if (!active()) {
      sc.SkipLine();
      continue;
    }
    Token t = sc.Scan();
    // A fresh set for each source token, since the guard against self-reference only concerns
    // macros nested within one expansion.
    std::set<std::string> activeMacros;
    Expand(t, out, activeMacros, 0);
  }
  if (!conds.empty()) throw Error(openedAt.back(), "#if without #endif");
  // Included files return here too, so only depth 0 may record the end.
  if (depth == 0) endOfScript_ = sc.Here();
}

// Handles one directive and leaves the scanner at the start of a following line. For each open
// #if, conds says whether the current branch is on, taken whether no later branch may open, and
// elseSeen whether #else has passed. For #if 0, #elif 1, #elif 1, #else, conds goes 0, 1, 0, 0 and
// taken 0, 1, 1, 1.
void Preprocessor::Directive(Scanner& sc, std::vector<bool>& conds, std::vector<bool>& taken,
                             std::vector<bool>& elseSeen, int depth, std::vector<Token>& out) {
  Location where = sc.Here();
  sc.Advance();  // '#'
  sc.SkipBlank(true);
  std::string name = sc.ScanIdentifier();
  bool parentActive = true;
  for (bool c : conds) parentActive = parentActive && c;

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    if (!parentActive) {
      sc.SkipLine();
      // The condition is not evaluated, as it sits in skipped text. An entry is still needed so
      // that its own #endif does not close the outer #if, and taken is true so that no #elif or
      // #else of it can open.
      conds.push_back(false), taken.push_back(true), elseSeen.push_back(false);
      return;
    }
    std::vector<Token> line = sc.ScanLine();
    bool value;
    if (name == "if") {
      value = EvaluateCondition(line, where);
    } else {
      if (line.size() != 1 || line[0].kind != TokenKind::Identifier)
        throw Error(where, "#" + name + " expects one name");
      value = macros_.count(line[0].text) != 0;
      if (name == "ifndef") value = !value;
    }
    conds.push_back(value), taken.push_back(value), elseSeen.push_back(false);
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conds.empty()) throw Error(where, "#" + name + " without #if");
    if (name == "endif") {
      sc.SkipLine();
      conds.pop_back(), taken.pop_back(), elseSeen.pop_back();
      return;
    }
    if (elseSeen.back()) throw Error(where, "#" + name + " after #else");
    // The last entry is the branch being left, which may well be false, so only the entries around
    // it decide whether a new branch may open.
    bool outerActive = true;
    for (size_t i = 0; i + 1 < conds.size(); ++i) outerActive = outerActive && conds[i];
    if (name == "else") {
      sc.SkipLine();
      elseSeen.back() = true;
      // Must read taken before the next statement overwrites it.
      conds.back() = outerActive && !taken.back();
      taken.back() = true;
      return;
    }
    // The expression is not even parsed here, so a condition that would be an error does no harm
    // once an earlier branch was chosen.
    if (!outerActive || taken.back()) {
      sc.SkipLine();
      conds.back() = false;
      return;
    }
    bool value = EvaluateCondition(sc.ScanLine(), where);
    conds.back() = value;
    taken.back() = value;
    return;
  }
  // Everything below acts only in an active branch; in a skipped one even #error and unknown
  // directives are passed over.
  if (!parentActive) {
    sc.SkipLine();
    return;
  }
  if (name.empty()) {  // a lone '#'
    sc.SkipLine();
    return;
  }
  if (name == "include") {
    bool quoted;
    // Read raw because ScanString would take backslashes as escapes: "res\new.h" would gain a
    // newline.
    std::string file = sc.ScanIncludeName(quoted);
    // Moves the scanner past the directive before the nested file is read. The tokens are dropped,
    // but an invalid one still throws.
    sc.ScanLine();
    for (char& c : file)
      if (c == '\\') c = '/';
    std::string found = FindInclude(file, quoted, *where.file);
    if (found.empty()) throw Error(where, "cannot find include file " + file);
    ReadFile(found, where, depth + 1, out);
    return;
  }
  if (name == "define") {
    sc.SkipBlank(true);
    std::string macro = sc.ScanIdentifier();
    if (macro.empty()) throw Error(where, "#define expects a name");
    // The parenthesis must touch the name: in "#define A (1)" it belongs to the body, in "#define
    // A(x)" it starts parameters. The latter kind is stored without a body, so #ifdef finds it and
    // only its use in expansion is an error.
    bool functionLike = sc.Peek() == '(';
    std::vector<Token> body = sc.ScanLine();
    macros_[macro] = Macro{functionLike ? std::vector<Token>{} : body, functionLike};
    return;
  }
  if (name == "undef") {
    std::vector<Token> line = sc.ScanLine();
    if (line.size() != 1 || line[0].kind != TokenKind::Identifier)
      throw Error(where, "#undef expects one name");
    // Erasing a name that was never defined does nothing.
    macros_.erase(line[0].text);
    return;
  }
  if (name == "pragma") {
    std::vector<Token> line = sc.ScanLine();
    if (line.size() == 1 && line[0].Is(TokenKind::Identifier, "once")) {
      std::error_code ec;
      onceFiles_.insert(fs::weakly_canonical(*where.file, ec).string());
    }
    return;  // other pragmas (code_page and the like) mean nothing here
  }
  if (name == "error") {
    std::string text;
    // Words are joined by single spaces and strings lose their quotes, so #error Need "X" reports
    // "#error Need X".
    for (const Token& t : sc.ScanLine()) text += (text.empty() ? "" : " ") + t.text;
    throw Error(where, "#error " + text);
  }
  if (name == "line") {
    sc.SkipLine();
    return;
  }
  throw Error(where, "unknown directive #" + name);
}

// Appends the expansion of one token to out, recursing through macro bodies. active holds the
// macros being expanded: with A defined as B and B as A, the token A becomes B, then A again,
// which is left as a plain name instead of looping.
void Preprocessor::Expand(const Token& tok, std::vector<Token>& out, std::set<std::string>& active,
                          int depth) {
  if (tok.kind != TokenKind::Identifier) {
    out.push_back(tok);
    return;
  }
  auto it = macros_.find(tok.text);
  if (it == macros_.end() || active.count(tok.text)) {
    out.push_back(tok);
    return;
  }
  if (it->second.functionLike)
    throw Error(tok.where, "macro " + tok.text + " takes arguments, which scripts do not support");
  // active already rules out cycles; this limits the stack used by a long chain of distinct
  // macros.
  if (depth > 200) throw Error(tok.where, "macro expansion nested too deeply");
  active.insert(tok.text);
  for (Token t : it->second.body) {
    // Tokens from a body report the place where the macro is used, not where it was defined.
    t.where = tok.where;
    Expand(t, out, active, depth + 1);
  }
  // Removed again so that a second, separate use in the same body still expands.
  active.erase(tok.text);
}

namespace {

// C-like integer expression of an #if line, identifiers already replaced.
class ConditionParser {
 public:
  // Keeps a reference to the tokens, so the vector must live until Parse has returned.
  ConditionParser(const std::vector<Token>& toks, const Location& where) : t_(toks), where_(where) {}

  int64_t Parse() {
    int64_t v = Ternary();
    // Binary stops quietly at a token it cannot use, so leftovers such as the second number of "1
    // 2" are caught only here.
    if (i_ != t_.size()) throw Error(where_, "unexpected '" + t_[i_].text + "' in #if");
    return v;
  }

 private:
  // Advances only on a match, so callers can try one operator after another.
  bool Accept(const char* p) {
    if (i_ < t_.size() && t_[i_].IsPunct(p)) return ++i_, true;
    return false;
  }
  int64_t Ternary() {
    int64_t c = Binary(0);
    if (Accept("?")) {
      int64_t a = Ternary();
      if (!Accept(":")) throw Error(where_, "expected ':' in #if");
      int64_t b = Ternary();
      return c ? a : b;
    }
    return c;
  }
  // A higher number binds tighter. The -1 for '?', ':' and ')' makes Binary stop and leave them to
  // Ternary or Unary.
  static int Precedence(const std::string& op) {
    static const std::pair<const char*, int> kOps[] = {
        {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},
        {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10},
        {"/", 10}, {"%", 10}};
    for (auto& [name, prec] : kOps)
      if (op == name) return prec;
    return -1;
  }
  // Precedence climbing: takes operators of at least minPrec and reads the right side with prec +
  // 1, which makes equal operators group to the left. In 10 - 4 - 3 the right side stops after 4,
  // giving 6 and then 3; in 1 + 2 * 3 it goes on through the product, giving 7.
  int64_t Binary(int minPrec) {
    int64_t lhs = Unary();
    for (;;) {
      if (i_ >= t_.size() || t_[i_].kind != TokenKind::Punct) return lhs;
      std::string op = t_[i_].text;
      int prec = Precedence(op);
      if (prec < 0 || prec < minPrec) return lhs;
      ++i_;
      int64_t rhs = Binary(prec + 1);
      if ((op == "/" || op == "%") && rhs == 0) throw Error(where_, "division by zero in #if");
      if (op == "||") lhs = lhs || rhs;
      else if (op == "&&") lhs = lhs && rhs;
      else if (op == "|") lhs |= rhs;
      else if (op == "^") lhs ^= rhs;
      else if (op == "&") lhs &= rhs;
      else if (op == "==") lhs = lhs == rhs;
      else if (op == "!=") lhs = lhs != rhs;
      else if (op == "<") lhs = lhs < rhs;
      else if (op == ">") lhs = lhs > rhs;
      else if (op == "<=") lhs = lhs <= rhs;
      else if (op == ">=") lhs = lhs >= rhs;
      else if (op == "<<") lhs <<= (rhs & 63);
      else if (op == ">>") lhs >>= (rhs & 63);
      else if (op == "+") lhs += rhs;
      else if (op == "-") lhs -= rhs;
      else if (op == "*") lhs *= rhs;
      else if (op == "/") lhs /= rhs;
      else lhs %= rhs;
    }
  }
  // Prefix operators recurse here and not into Binary, so they bind tighter than any binary one:
  // -1 + 2 is 1. Values are signed 64-bit, so ~0 is -1.
  int64_t Unary() {
    if (i_ >= t_.size()) throw Error(where_, "incomplete #if expression");
    if (Accept("!")) return !Unary();
    if (Accept("~")) return ~Unary();
    if (Accept("-")) return -Unary();
    if (Accept("+")) return Unary();
    if (Accept("(")) {
      int64_t v = Ternary();
      if (!Accept(")")) throw Error(where_, "expected ')' in #if");
      return v;
    }
    const Token& t = t_[i_++];
    if (t.kind == TokenKind::Number) return t.value;
    if (t.kind == TokenKind::Identifier) return 0;  // an undefined name counts as 0
    throw Error(where_, "unexpected '" + t.text + "' in #if");
  }

  const std::vector<Token>& t_;
  Location where_;
  size_t i_ = 0;
};

}  // namespace

bool Preprocessor::EvaluateCondition(std::vector<Token> line, const Location& where) {
  std::vector<Token> replaced;
  for (size_t i = 0; i < line.size(); ++i) {
    // Handled before expansion so that the operand stays a name. With WIN defined as 0,
    // "defined(WIN)" gives 1 while plain "WIN" gives 0.
    if (line[i].Is(TokenKind::Identifier, "defined")) {
      bool paren = i + 1 < line.size() && line[i + 1].IsPunct("(");
      size_t n = i + (paren ? 2 : 1);
      if (n >= line.size() || line[n].kind != TokenKind::Identifier)
        throw Error(where, "defined expects a name");
      if (paren && (n + 1 >= line.size() || !line[n + 1].IsPunct(")")))
        throw Error(where, "expected ')' after defined(");
      Token t;
      t.kind = TokenKind::Number;
      t.value = macros_.count(line[n].text) ? 1 : 0;
      t.where = where;
      replaced.push_back(t);
      // Leaves i on the last token used, the name or the closing parenthesis; the loop's ++i then
      // moves past it.
      i = paren ? n + 1 : n;
      continue;
    }
    std::set<std::string> active;
    Expand(line[i], replaced, active, 0);
  }
  // Also reached when the line consists only of macros with empty bodies.
  if (replaced.empty()) throw Error(where, "#if without a condition");
  return ConditionParser(replaced, where).Parse() != 0;
}

}  // namespace rc
