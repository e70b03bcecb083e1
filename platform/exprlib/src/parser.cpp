// The expression syntax: a scanner, a recursive-descent parser that builds the tree with
// the source span of every node, and the type pass that binds names and checks operand
// types. The grammar is written down in platform/exprlib/README.md.
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "platform/exprlib/src/expr_internal.h"

namespace xev {
namespace {

// Turns expression text into a typed syntax tree in three stages. A scanner cuts the text into
// tokens on demand, a recursive-descent parser with one token of lookahead builds nodes with their
// source spans, and a type pass binds names to items or named expressions and sets the type of the
// nodes. Parse runs all three and gives back a tree when both the syntax and the types hold,
// otherwise an error with a span. TypeTree runs the last stage alone, for a tree whose names have
// to be bound again. Parser and type pass report through one EXPRERROR, and the helpers for names,
// quoting and date texts are shared with the rest of the library.
enum class Tok : uint8_t {
  End, Number, String, Name, DateConst, LParen, RParen, Comma,
  Plus, Minus, Star, Slash, Concat, Eq, Ne, Lt, Le, Gt, Ge, Bad,
};

// A keyword is scanned as a Name token that also carries its Kw. None marks an ordinary name, a
// quoted name or a token of another kind, so the grammar can test kw without looking at tok first.
enum class Kw : uint8_t { None, And, Or, Not, Null, Like, In, Is, Between, Case, When, Then, Else, End };

struct Token {
  Tok tok = Tok::End;
  Kw kw = Kw::None;
  size_t start = 0;
  size_t length = 0;
  // For a quoted token this holds the value with doubled quotes already reduced to one, so its
  // size can be smaller than length. Spans must be taken from start and length, not from this
  // string.
  std::string text;  // Name: the name; String: the value; Number: the digits
  bool quoted = false;
  DbNumber date{};
  uint8_t dateForm = 0;
};

struct Keyword {
  const char* word;
  Kw kw;
};
const Keyword kKeywords[] = {
    {"AND", Kw::And}, {"OR", Kw::Or},     {"NOT", Kw::Not},         {"NULL", Kw::Null},
    {"LIKE", Kw::Like}, {"IN", Kw::In},   {"IS", Kw::Is},           {"BETWEEN", Kw::Between},
    {"CASE", Kw::Case}, {"WHEN", Kw::When}, {"THEN", Kw::Then},     {"ELSE", Kw::Else},
    {"END", Kw::End},
};

Kw KeywordOf(std::string_view word) {
  for (const Keyword& k : kKeywords)
    if (SameName(word, k.word)) return k.kw;
  return Kw::None;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Letters of Windows-1252 besides A-Z and a-z.
bool IsAnsiLetter(unsigned char c) {
  // In Windows-1252 the two bytes left out are the multiplication and division signs, which sit in
  // the middle of the accented letters.
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E ||
         c == 0x9F || c == 0xAA || c == 0xB5 || c == 0xBA;
}

}  // namespace

// The parameter is unsigned so that bytes from 0x80 up compare as positive values even where char
// is signed.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || IsAnsiLetter(c);
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c) || c == '$' || c == '#'; }

// A name for which this is true has to be written in double quotes to be read as a name, because
// the scanner gives quoted names no keyword.
bool IsReservedWord(std::string_view word) { return KeywordOf(word) != Kw::None; }

// The inverse of the scanner's reading of quotes: it'd with the quote ' becomes 'it''d', which
// scans back to it'd. An empty text gives two quotes, which the scanner takes as a text but
// refuses as a name.
std::string Quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

bool IsCondition(const Node* n) {
  switch (n->op) {
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
    case Op::And: case Op::Or: case Op::Not: case Op::IsNull: case Op::Like: case Op::In:
    case Op::Between:
      return true;
    default:
      return false;
  }
}

// Positions beyond 16 bits are clamped to 0xFFFF rather than wrapped, and a message too long for
// its field is cut so that the terminating zero still fits. A null error is allowed and means the
// caller does not want the details.
void SetError(EXPRERROR* error, WORD code, size_t start, size_t length, std::string_view message) {
  if (!error) return;
  error->code = code;
  error->start = static_cast<WORD>(start > 0xFFFF ? 0xFFFF : start);
  error->length = static_cast<WORD>(length > 0xFFFF ? 0xFFFF : length);
  size_t n = std::min(message.size(), sizeof(error->message) - 1);
  memcpy(error->message, message.data(), n);
  error->message[n] = 0;
}

// Reads "yyyy-mm-dd[ hh:mm[:ss[.ffffff]]]", "d.m.yyyy[ hh:mm[:ss]]" or "hh:mm[:ss]".
bool ParseDateText(std::string_view s, DbNumber* out, uint8_t* form) {
  size_t i = 0;
  // Reads at most maxDigits digits and leaves i behind them even when it fails, so a caller that
  // wants to try another form must put i back itself. A longer run of digits is not an error here;
  // the next separator check stumbles over the rest.
  auto number = [&](int minDigits, int maxDigits, int* value) {
    int n = 0, v = 0;
    while (i < s.size() && IsDigit(s[i]) && n < maxDigits) v = v * 10 + (s[i++] - '0'), ++n;
    *value = v;
    return n >= minDigits;
  };
  auto skipBlanks = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  skipBlanks();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
  bool haveDate = false, haveTime = false;
  // The forms are tried in turn from this position. For "12:30" the four-digit year fails after
  // two digits, the day reads 12 but finds no ".", and i returns here so that the time part below
  // reads the hour again.
  size_t save = i;
  int a = 0, b = 0, c = 0;
  if (number(4, 4, &a) && i < s.size() && s[i] == '-') {
    ++i;
    // Once the first separator has matched, the form is settled, and a later mismatch fails
    // outright instead of trying the next form.
    if (!number(1, 2, &b) || i >= s.size() || s[i] != '-') return false;
    ++i;
    if (!number(1, 2, &c)) return false;
    year = a, month = b, day = c, haveDate = true;
  } else {
    i = save;
    if (number(1, 2, &a) && i < s.size() && s[i] == '.') {
      ++i;
      if (!number(1, 2, &b) || i >= s.size() || s[i] != '.') return false;
      ++i;
      if (!number(4, 4, &c)) return false;
      day = a, month = b, year = c, haveDate = true;
    } else {
      i = save;
    }
  }
  if (haveDate) {
    size_t beforeBlank = i;
    skipBlanks();
    if (i == s.size()) {
      i = beforeBlank;
    } else if (i == beforeBlank && s[i] != 'T') {
      return false;
    } else if (s[i] == 'T') {
      ++i;
    }
  }
  if (i < s.size()) {
    if (!number(1, 2, &hour) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!number(2, 2, &minute)) return false;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!number(2, 2, &second)) return false;
      if (i < s.size() && s[i] == '.') {
        ++i;
        int digits = 0;
        while (i < s.size() && IsDigit(s[i])) {
          // Digits after the sixth are read but dropped, so the fraction is cut, not rounded.
          // Shorter ones are scaled up below: ".5" gives micro 5 with one digit, then five
          // multiplications by ten make 500000.
          if (digits < 6) micro = micro * 10 + (s[i] - '0');
          ++digits, ++i;
        }
        if (digits == 0) return false;
        for (; digits < 6; ++digits) micro *= 10;
      }
    }
    haveTime = true;
  }
  skipBlanks();
  if (i != s.size() || (!haveDate && !haveTime)) return false;
  // Just the time of day is checked here. Whether month and day form a real date is left to the
  // result of NumFromDateTime.
  if (hour > 23 || minute > 59 || second > 59) return false;
  if (!haveDate) {
    // A time of day alone is day 0 plus the fraction.
    if (!NumFromDateTime(1899, 12, 30, hour, minute, second, micro, out)) return false;
  } else if (!NumFromDateTime(year, month, day, hour, minute, second, micro, out)) {
    return false;
  }
  *form = haveDate && haveTime ? kDateTime : haveDate ? kDateOnly : kTimeOnly;
  return true;
}

namespace {

class Scanner {
 public:
  // Keeps a view, not a copy, so the text must outlive the scanner.
  explicit Scanner(std::string_view text) : s_(text) {}

  // Returns the next token and moves behind it. At the end of the text it returns an End token of
  // length 0 and does so again on further calls. A character that starts nothing becomes a Bad
  // token of length 1, so scanning moves on and the parser decides how to report it.
  Token Next() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' ||
                                s_[pos_] == '\n'))
      ++pos_;
    Token t;
    t.start = pos_;
    if (pos_ >= s_.size()) return t;
    unsigned char c = s_[pos_];
    auto one = [&](Tok k, size_t n = 1) {
      t.tok = k;
      pos_ += n;
      t.length = n;
      return t;
    };
    // A leading point counts as a number when a digit follows: ".5" is one token, while a lone "."
    // falls through to Bad.
    if (IsDigit(c) || (c == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1])))
      return NumberOrDate();
    if (IsNameStart(c)) return Name();
    switch (c) {
      case '\'': return String();
      case '"': return QuotedName();
      case '(': return one(Tok::LParen);
      case ')': return one(Tok::RParen);
      case ',': return one(Tok::Comma);
      case '+': return one(Tok::Plus);
      case '-': return one(Tok::Minus);
      case '*': return one(Tok::Star);
      case '/': return one(Tok::Slash);
      case '=': return one(Tok::Eq);
      case '|':
        if (At(1) == '|') return one(Tok::Concat, 2);
        break;
      case '!':
        if (At(1) == '=') return one(Tok::Ne, 2);
        break;
      case '<':
        // Two-character operators are tested before the single "<", otherwise "<=" would come out
        // as two tokens. "<>" and "!=" give the same token.
        if (At(1) == '>') return one(Tok::Ne, 2);
        if (At(1) == '=') return one(Tok::Le, 2);
        return one(Tok::Lt);
      case '>':
        if (At(1) == '=') return one(Tok::Ge, 2);
        return one(Tok::Gt);
    }
    return one(Tok::Bad);
  }

  size_t Position() const { return pos_; }

 private:
  // Looks ahead without moving and gives 0 past the end, so callers need no bounds check.
  char At(size_t k) const { return pos_ + k < s_.size() ? s_[pos_ + k] : 0; }

  Token NumberOrDate() {
    Token t;
    t.start = pos_;
    size_t i = pos_;
    // d.m.yyyy or hh:mm are dates and times; anything else with digits is a number.
    size_t digits = 0;
    while (i < s_.size() && IsDigit(s_[i])) ++i, ++digits;
    // One or two digits before "." or ":" may still be a plain number. "12.5" fails in
    // ScanDateTime because no second point follows, returns 0 and is read below as a number, while
    // "1.2.2024" is taken whole as a date.
    if (digits >= 1 && digits <= 2 && i < s_.size() && (s_[i] == '.' || s_[i] == ':')) {
      size_t end = ScanDateTime(pos_);
      if (end) {
        t.tok = Tok::DateConst;
        t.length = end - pos_;
        // The scan has checked the shape alone. A text such as "25:10" has the shape of a time but
        // no valid hour, so it becomes one Bad token over its full length, and the error marks the
        // whole constant.
        if (!ParseDateText(s_.substr(pos_, t.length), &t.date, &t.dateForm)) t.tok = Tok::Bad;
        pos_ = end;
        return t;
      }
    }
    i = pos_;
    while (i < s_.size() && IsDigit(s_[i])) ++i;
    if (i < s_.size() && s_[i] == '.') {
      ++i;
      while (i < s_.size() && IsDigit(s_[i])) ++i;
    }
    if (i < s_.size() && (s_[i] == 'e' || s_[i] == 'E')) {
      // The exponent is looked at through j and accepted when a digit follows. In "2e5" the token
      // takes all three characters; in "2e" i stays behind the 2, and the check for name
      // characters below turns the whole "2e" into Bad.
      size_t j = i + 1;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
      if (j < s_.size() && IsDigit(s_[j])) {
        while (j < s_.size() && IsDigit(s_[j])) ++j;
        i = j;
      }
    }
    t.tok = Tok::Number;
    t.length = i - pos_;
    t.text = std::string(s_.substr(pos_, t.length));
    pos_ = i;
    if (pos_ < s_.size() && IsNameChar(s_[pos_])) {
      // "12abc" is neither a number nor a name.
      while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
      t.tok = Tok::Bad;
      t.length = pos_ - t.start;
    }
    return t;
  }

  // The end of "d.m.yyyy[ hh:mm[:ss]]" or "hh:mm[:ss[.f]]" starting at i, or 0.
  size_t ScanDateTime(size_t i) const {
    // Consumes the whole run of digits and then checks its length, so "1.2.20245" is refused as a
    // date instead of being cut after four digits of the year.
    auto run = [&](size_t& k, size_t lo, size_t hi) {
      size_t n = 0;
      while (k < s_.size() && IsDigit(s_[k])) ++k, ++n;
      return n >= lo && n <= hi;
    };
    size_t k = i;
    if (!run(k, 1, 2)) return 0;
    // Reading s_[k] without a bounds check relies on the caller having seen "." or ":" right after
    // the first one or two digits.
    if (s_[k] == '.') {
      ++k;
      if (!run(k, 1, 2) || k >= s_.size() || s_[k] != '.') return 0;
      ++k;
      if (!run(k, 4, 4)) return 0;
      // An optional time after one blank.
      size_t t = k;
      if (t < s_.size() && s_[t] == ' ') {
        ++t;
        size_t end = ScanTime(t);
        // When no time follows the blank, the date ends before it: in "1.2.2024 + 1" the token
        // stops after the year and the blank is skipped as usual.
        if (end) return end;
      }
      return k;
    }
    return ScanTime(i);
  }

  size_t ScanTime(size_t k) const {
    auto run = [&](size_t& j, size_t lo, size_t hi) {
      size_t n = 0;
      while (j < s_.size() && IsDigit(s_[j])) ++j, ++n;
      return n >= lo && n <= hi;
    };
    if (!run(k, 1, 2) || k >= s_.size() || s_[k] != ':') return 0;
    ++k;
    if (!run(k, 2, 2)) return 0;
    // The colon belongs to the time when a digit follows it, and then exactly two digits are
    // required: "12:30:" ends after the minutes, while "12:30:5" is no time at all and gives 0.
    if (k < s_.size() && s_[k] == ':' && k + 1 < s_.size() && IsDigit(s_[k + 1])) {
      ++k;
      if (!run(k, 2, 2)) return 0;
      if (k < s_.size() && s_[k] == '.' && k + 1 < s_.size() && IsDigit(s_[k + 1])) {
        ++k;
        while (k < s_.size() && IsDigit(s_[k])) ++k;
      }
    }
    return k;
  }

  Token Name() {
    Token t;
    t.start = pos_;
    size_t i = pos_;
    // A point continues the name when a letter or "_" follows, so "t.col" is one token, but the
    // name in "t.1" ends after t.
    for (;;) {
      while (i < s_.size() && IsNameChar(s_[i])) ++i;
      // Qualified names (table.column, owner.table.column) are one name.
      if (i + 1 < s_.size() && s_[i] == '.' && IsNameStart(s_[i + 1])) {
        ++i;
        continue;
      }
      break;
    }
    t.tok = Tok::Name;
    t.length = i - pos_;
    t.text = std::string(s_.substr(pos_, t.length));
    // Keywords count when they stand alone. In a qualified name such as "t.end" the word is part
    // of the name and must not end a CASE.
    if (t.text.find('.') == std::string::npos) t.kw = KeywordOf(t.text);
    pos_ = i;
    return t;
  }

  Token QuotedName() {
    Token t = Quoted('"');
    if (t.tok == Tok::Bad) return t;
    // An empty quoted name is refused here, so a Name token never has an empty text.
    t.tok = t.text.empty() ? Tok::Bad : Tok::Name;
    t.quoted = true;
    return t;
  }

  Token String() { return Quoted('\''); }

  // Up to the closing quote, a doubled one standing for itself: a String token, or Bad
  // when the text ends first.
  Token Quoted(char quote) {
    Token t;
    t.start = pos_;
    size_t i = pos_ + 1;
    std::string value;
    for (;;) {
      // An unclosed quote takes the rest of the text, so the error span runs from the opening
      // quote to the end.
      if (i >= s_.size()) {
        t.tok = Tok::Bad;
        t.length = i - pos_;
        pos_ = i;
        return t;
      }
      if (s_[i] == quote) {
        if (i + 1 < s_.size() && s_[i + 1] == quote) {
          value += quote;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      value += s_[i++];
    }
    t.tok = Tok::String;
    t.text = std::move(value);
    t.length = i - pos_;
    pos_ = i;
    return t;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// Counts the active calls of Expr and Prefix, not the levels of the tree. "((1))" needs three: the
// top expression and one for the inside of each pair of parentheses.
constexpr int kMaxDepth = 200;

// The binary operators by precedence level, lowest first. NOT and the predicates lie
// between AND and ||; they are not chains and have their own rules.
enum : uint8_t { kOrLevel, kAndLevel, kConcatLevel, kAddLevel, kMulLevel };
// Adding an operator to an existing level takes one row in the table. A new level also needs its
// place in the enumeration, because Operand finds the next tighter level by adding one.
struct BinaryOperator {
  uint8_t level;
  Tok tok;
  Kw kw;  // a keyword operator matches by word, the others by token
  Op op;
};
constexpr BinaryOperator kBinaryOperators[] = {
    {kOrLevel, Tok::Name, Kw::Or, Op::Or},
    {kAndLevel, Tok::Name, Kw::And, Op::And},
    {kConcatLevel, Tok::Concat, Kw::None, Op::Concat},
    {kAddLevel, Tok::Plus, Kw::None, Op::Add},
    {kAddLevel, Tok::Minus, Kw::None, Op::Sub},
    {kMulLevel, Tok::Star, Kw::None, Op::Mul},
    {kMulLevel, Tok::Slash, Kw::None, Op::Div},
};  // nesting, so that a hostile text cannot exhaust the stack

class Parser {
 public:
  // Reads the first token at once, since the grammar methods expect cur_ to hold the token they
  // are about to judge. The text must outlive the parser, which like its scanner keeps a view of
  // it.
  Parser(std::string_view text, EXPRERROR* error) : scan_(text), text_(text), error_(error) {
    Advance();
  }

  // Parses the whole text and insists that nothing is left over. The shape is written for a list
  // or a range and otherwise left alone, so the caller must preset it to a formula.
  std::unique_ptr<Node> Top(uint8_t* shape) {
    auto first = Expr();
    if (!first) return nullptr;
    if (cur_.tok == Tok::Comma) {
      auto list = MakeNode(Op::List, first->start);
      list->kids.push_back(std::move(first));
      while (cur_.tok == Tok::Comma) {
        Advance();
        auto next = Expr();
        if (!next) return nullptr;
        list->kids.push_back(std::move(next));
      }
      Finish(list.get());
      *shape = XEV_LIST;
      first = std::move(list);
    } else if (first->op == Op::And && !first->parenthesized && !IsCondition(first->kids[0].get()) &&
               !IsCondition(first->kids[1].get())) {
      first->op = Op::Range;
      *shape = XEV_RANGE;
    }
    if (cur_.tok != Tok::End) return Fail(cur_, "Unerwartetes Zeichen");
    return first;
  }

 private:
  void Advance() { cur_ = scan_.Next(); }

  // The first fault is the one reported.
  std::unique_ptr<Node> FailWith(WORD code, size_t start, size_t length, std::string_view message) {
    // Callers pass a null node straight up, and a later report while unwinding must not replace
    // the one nearest the cause.
    if (!failed_) {
      failed_ = true;
      SetError(error_, code, start, length, message);
    }
    return nullptr;
  }
  std::unique_ptr<Node> Fail(const Token& at, std::string_view message) {
    // The end of the text and an unreadable token have their own messages, which take precedence
    // over the caller's, so callers can pass any current token with the message for a readable but
    // misplaced one.
    if (at.tok == Tok::End)
      return FailWith(XEVERR_SYNTAX, text_.size(), 0, "Unerwartetes Ende des Ausdrucks");
    if (at.tok == Tok::Bad)
      return FailWith(XEVERR_SYNTAX, at.start, at.length, "Ung\xFCltiges Zeichen oder Konstante");
    return FailWith(XEVERR_SYNTAX, at.start, at.length, message);
  }

  std::unique_ptr<Node> MakeNode(Op op, size_t start) {
    auto n = std::make_unique<Node>();
    n->op = op;
    // Spans are stored in 16 bits, which is why Parse must limit the length of the text before any
    // node is made.
    n->start = static_cast<uint16_t>(start);
    return n;
  }
  // The node ends where the last token taken ends.
  void Finish(Node* n) { n->length = static_cast<uint16_t>(lastEnd_ - n->start); }

  std::unique_ptr<Node> Binary(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
    auto n = MakeNode(op, a->start);
    n->kids.push_back(std::move(a));
    n->kids.push_back(std::move(b));
    Finish(n.get());
    return n;
  }

  // Accepts the current token as part of the node being built. Finish relies on lastEnd_, so a
  // token that should lie inside a node's span must go through here and not through Advance.
  void Take() {
    lastEnd_ = cur_.start + cur_.length;
    Advance();
  }

  bool Enter() {
    // A failed entry leaves depth_ raised, which does no harm because the failure ends the parse.
    // Successful entries must be matched by a decrement in the caller.
    if (++depth_ > kMaxDepth) {
      FailWith(XEVERR_SYNTAX, cur_.start, cur_.length, "Ausdruck zu tief geschachtelt");
      return false;
    }
    return true;
  }

  std::unique_ptr<Node> Expr() {
    if (!Enter()) return nullptr;
    auto n = BinaryLevel(kOrLevel);
    --depth_;
    return n;
  }

  // One precedence level of binary operators: operands from the level below, chained to
  // the left while one of this level's operators follows.
  std::unique_ptr<Node> BinaryLevel(uint8_t level) {
    auto a = Operand(level);
    while (a) {
      const BinaryOperator* op = OperatorAt(level);
      if (!op) break;
      Take();
      auto b = Operand(level);
      if (!b) return nullptr;
      a = Binary(op->op, std::move(a), std::move(b));
    }
    return a;
  }

  // Steps to the next tighter level, with two detours: the operands of AND go through NOT and the
  // predicates, which lead back in at the concatenation level, and the operands of "*" and "/" are
  // unary expressions.
  std::unique_ptr<Node> Operand(uint8_t level) {
    switch (level) {
      case kAndLevel: return NotExpr();
      case kMulLevel: return Unary();
      default: return BinaryLevel(level + 1);
    }
  }

  const BinaryOperator* OperatorAt(uint8_t level) const {
    // A keyword row must be matched by word: its token is Name, and comparing that would take any
    // name for the operator.
    for (const BinaryOperator& o : kBinaryOperators)
      if (o.level == level && (o.kw != Kw::None ? cur_.kw == o.kw : cur_.tok == o.tok)) return &o;
    return nullptr;
  }

  // A prefix operator at cur_ and its operand, one level deeper, under a node of `op`;
  // without one (unary plus) the operand stands alone.
  std::unique_ptr<Node> Prefix(std::unique_ptr<Node> (Parser::*operand)(), std::optional<Op> op) {
    size_t start = cur_.start;
    Take();
    if (!Enter()) return nullptr;
    auto a = (this->*operand)();
    --depth_;
    // Unary plus leaves no trace in the tree: "+5" gives the same Number node as "5", with a span
    // that starts at the digit.
    if (!a || !op) return a;
    auto n = MakeNode(*op, start);
    n->kids.push_back(std::move(a));
    Finish(n.get());
    return n;
  }

  std::unique_ptr<Node> NotExpr() {
    // NOT binds looser than comparisons, so "NOT a = b" negates the comparison. It binds tighter
    // than AND, so in "NOT a AND b" it covers a alone.
    if (cur_.kw == Kw::Not) return Prefix(&Parser::NotExpr, Op::Not);
    return Predicate();
  }

  // Takes at most one predicate after its left operand. The result is not offered to another
  // comparison, so in "a = b = c" the second "=" is left over and ends as a syntax error, unless
  // parentheses are written.
  std::unique_ptr<Node> Predicate() {
    auto a = Concat();
    if (!a) return nullptr;
    Op cmp;
    switch (cur_.tok) {
      case Tok::Eq: cmp = Op::Eq; break;
      case Tok::Ne: cmp = Op::Ne; break;
      case Tok::Lt: cmp = Op::Lt; break;
      case Tok::Le: cmp = Op::Le; break;
      case Tok::Gt: cmp = Op::Gt; break;
      case Tok::Ge: cmp = Op::Ge; break;
      // Op::Null serves here as the mark for "no comparison follows"; it is not put into the tree.
      default: cmp = Op::Null; break;
    }
    if (cmp != Op::Null) {
      Take();
      auto b = Concat();
      if (!b) return nullptr;
      return Binary(cmp, std::move(a), std::move(b));
    }
    if (cur_.kw == Kw::Is) {
      Take();
      bool negated = false;
      if (cur_.kw == Kw::Not) negated = true, Take();
      if (cur_.kw != Kw::Null) return Fail(cur_, "NULL erwartet");
      Take();
      auto n = MakeNode(Op::IsNull, a->start);
      n->negated = negated;
      n->kids.push_back(std::move(a));
      Finish(n.get());
      return n;
    }
    bool negated = false;
    if (cur_.kw == Kw::Not) {
      Take();
      negated = true;
      // A NOT behind an operand can only introduce one of these three predicates. The negation is
      // kept as a flag on their node, not as a separate Not node.
      if (cur_.kw != Kw::Like && cur_.kw != Kw::In && cur_.kw != Kw::Between)
        return Fail(cur_, "LIKE, IN oder BETWEEN erwartet");
    }
    if (cur_.kw == Kw::Like) {
      Take();
      auto b = Concat();
      if (!b) return nullptr;
      auto n = Binary(Op::Like, std::move(a), std::move(b));
      n->negated = negated;
      return n;
    }
    if (cur_.kw == Kw::Between) {
      Take();
      // The bounds are parsed at the concatenation level, which does not consume AND. So the first
      // AND in "x BETWEEN 1 AND 5 AND y" separates the bounds and the second one joins the
      // finished predicate with y.
      auto lo = Concat();
      if (!lo) return nullptr;
      if (cur_.kw != Kw::And) return Fail(cur_, "AND erwartet");
      Take();
      auto hi = Concat();
      if (!hi) return nullptr;
      auto n = MakeNode(Op::Between, a->start);
      n->negated = negated;
      n->kids.push_back(std::move(a));
      n->kids.push_back(std::move(lo));
      n->kids.push_back(std::move(hi));
      Finish(n.get());
      return n;
    }
    if (cur_.kw == Kw::In) {
      Take();
      if (cur_.tok != Tok::LParen) return Fail(cur_, "( erwartet");
      Take();
      auto n = MakeNode(Op::In, a->start);
      n->negated = negated;
      // The tested value is the first child and the list follows from index 1; the type pass
      // relies on that order. At least one list element is required, since "()" fails in Expr.
      n->kids.push_back(std::move(a));
      for (;;) {
        auto v = Expr();
        if (!v) return nullptr;
        n->kids.push_back(std::move(v));
        if (cur_.tok == Tok::Comma) {
          Take();
          continue;
        }
        if (cur_.tok != Tok::RParen) return Fail(cur_, ") erwartet");
        Take();
        break;
      }
      Finish(n.get());
      return n;
    }
    return a;
  }

  std::unique_ptr<Node> Concat() { return BinaryLevel(kConcatLevel); }

  std::unique_ptr<Node> Unary() {
    if (cur_.tok == Tok::Minus) return Prefix(&Parser::Unary, Op::Neg);
    if (cur_.tok == Tok::Plus) return Prefix(&Parser::Unary, std::nullopt);
    return Primary();
  }

  std::unique_ptr<Node> Primary() {
    // A copy is needed because Take overwrites cur_, while the start and text of this token are
    // still used afterwards.
    Token t = cur_;
    switch (t.tok) {
      case Tok::Number: {
        Take();
        auto n = MakeNode(Op::Number, t.start);
        if (!NumFromText(t.text.c_str(), &n->number))
          return FailWith(XEVERR_CONSTANT, t.start, t.length, "Zahl au\xDF" "erhalb des Bereichs");
        Finish(n.get());
        return n;
      }
      case Tok::String: {
        Take();
        auto n = MakeNode(Op::Text, t.start);
        n->text = t.text;
        Finish(n.get());
        return n;
      }
      case Tok::DateConst: {
        Take();
        auto n = MakeNode(Op::Date, t.start);
        n->number = t.date;
        n->dateForm = t.dateForm;
        Finish(n.get());
        return n;
      }
      case Tok::LParen: {
        Take();
        auto inner = Expr();
        if (!inner) return nullptr;
        if (cur_.tok != Tok::RParen) return Fail(cur_, ") erwartet");
        Take();
        inner->parenthesized = true;
        // The span covers the parentheses, so that an error marks what was written.
        inner->start = static_cast<uint16_t>(t.start);
        Finish(inner.get());
        return inner;
      }
      case Tok::Name:
        return NameOrCall(t);
      default:
        return Fail(t, t.tok == Tok::End ? "" : "Wert erwartet");
    }
  }

  std::unique_ptr<Node> NameOrCall(const Token& t) {
    if (!t.quoted) {
      switch (t.kw) {
        case Kw::Null: {
          Take();
          auto n = MakeNode(Op::Null, t.start);
          Finish(n.get());
          return n;
        }
        case Kw::Case:
          return CaseExpr();
        case Kw::None:
          break;
        // A keyword that cannot start a value is refused here, so an unquoted END or THEN is never
        // taken for an item name.
        default:
          return Fail(t, "Wert erwartet");
      }
      // DATE '...', TIME '...', TIMESTAMP '...'
      if (SameName(t.text, "DATE") || SameName(t.text, "TIME") || SameName(t.text, "TIMESTAMP")) {
        Take();
        // DATE, TIME and TIMESTAMP are not reserved: they introduce a constant when a text follows
        // and are otherwise ordinary names, so "DATE + 1" refers to an item called DATE. The word
        // is taken first because one token of lookahead cannot show what comes after it.
        if (cur_.tok == Tok::String) {
          Token s = cur_;
          Take();
          auto n = MakeNode(Op::Date, t.start);
          uint8_t form = 0;
          if (!ParseDateText(s.text, &n->number, &form))
            return FailWith(XEVERR_CONSTANT, s.start, s.length, "Ung\xFCltiges Datum");
          // The form comes from what the text contains, not from which of the three words was
          // written.
          n->dateForm = form;
          Finish(n.get());
          return n;
        }
        return Reference(t);  // a name DATE, TIME or TIMESTAMP
      }
    }
    Take();
    return Reference(t);
  }

  // A name already taken: an item, or a call when "(" follows.
  std::unique_ptr<Node> Reference(const Token& t) {
    if (t.text.size() > XEV_MAX_NAME)
      return FailWith(XEVERR_UNKNOWNNAME, t.start, t.length, "Name zu lang");
    if (cur_.tok != Tok::LParen) {
      auto n = MakeNode(Op::ItemRef, t.start);
      n->text = t.text;
      n->quotedName = t.quoted;
      // The name has its own span because the node's span can grow, through arguments or
      // surrounding parentheses: for "(abc)" the node covers 0 to 5, the name 1 to 4.
      n->nameStart = static_cast<uint16_t>(t.start);
      n->nameLength = static_cast<uint16_t>(t.length);
      Finish(n.get());
      return n;
    }
    Take();
    auto n = MakeNode(Op::Call, t.start);
    n->text = t.text;
    n->quotedName = t.quoted;
    n->nameStart = static_cast<uint16_t>(t.start);
    n->nameLength = static_cast<uint16_t>(t.length);
    // Handled apart from the loop, which would read "F()" as a call with one omitted argument.
    if (cur_.tok == Tok::RParen) {
      Take();
      Finish(n.get());
      return n;
    }
    for (;;) {
      // A gap between separators still gets a child, so positions stay right: "F(a,,b)" has three
      // children with the middle one omitted, and "F(a,)" has two.
      if (cur_.tok == Tok::Comma || cur_.tok == Tok::RParen) {
        // An argument left out.
        auto none = MakeNode(Op::Null, cur_.start);
        none->omitted = true;
        n->kids.push_back(std::move(none));
      } else {
        auto arg = Expr();
        if (!arg) return nullptr;
        n->kids.push_back(std::move(arg));
      }
      if (n->kids.size() > XEV_MAX_ARGS)
        return FailWith(XEVERR_ARGCOUNT, t.start, cur_.start - t.start, "Zu viele Argumente");
      if (cur_.tok == Tok::Comma) {
        Take();
        continue;
      }
      if (cur_.tok != Tok::RParen) return Fail(cur_, ") erwartet");
      Take();
      break;
    }
    Finish(n.get());
    return n;
  }

  std::unique_ptr<Node> CaseExpr() {
    // Children are laid out as condition, value, condition, value and so on, with the ELSE value
    // last. At least one WHEN is required, and hasElse tells the last value apart from a
    // condition.
    auto n = MakeNode(Op::Case, cur_.start);
    Take();
    if (cur_.kw != Kw::When) return Fail(cur_, "WHEN erwartet");
    while (cur_.kw == Kw::When) {
      Take();
      auto cond = Expr();
      if (!cond) return nullptr;
      if (cur_.kw != Kw::Then) return Fail(cur_, "THEN erwartet");
      Take();
      auto value = Expr();
      if (!value) return nullptr;
      n->kids.push_back(std::move(cond));
      n->kids.push_back(std::move(value));
    }
    if (cur_.kw == Kw::Else) {
      Take();
      auto value = Expr();
      if (!value) return nullptr;
      n->kids.push_back(std::move(value));
      n->hasElse = true;
    }
    if (cur_.kw != Kw::End) return Fail(cur_, "END erwartet");
    Take();
    Finish(n.get());
    return n;
  }

  Scanner scan_;
  std::string_view text_;
  EXPRERROR* error_;
  Token cur_;
  // End of the last token accepted by Take. Blanks before the current token therefore never count
  // towards a node's span.
  size_t lastEnd_ = 0;
  int depth_ = 0;
  bool failed_ = false;
};

// ---- the type pass ----

class Typer {
 public:
  Typer(Context* context, const Expression* self, EXPRERROR* error)
      : context_(context), self_(self), error_(error) {}

  bool Run(Node* n) { return Type(n); }

 private:
  bool Fail(const Node* n, WORD code, std::string_view message) {
    SetError(error_, code, n->start, n->length, message);
    return false;
  }
  // Marks the name alone and appends it to the message, so for a call the arguments are not part
  // of the marked text.
  bool FailName(const Node* n, WORD code, std::string_view what) {
    std::string m(what);
    m += ": ";
    m += n->text;
    SetError(error_, code, n->nameStart, n->nameLength, m);
    return false;
  }

  // Dates pass as numbers here because date arithmetic mixes the two. Operations that refuse dates
  // must test for them separately afterwards.
  static bool IsNumeric(uint8_t t) { return t == XEV_NUMBER || t == XEV_DATE; }
  static uint8_t Basic(uint8_t t) { return t == XEV_LONG ? XEV_TEXT : t; }
  // Types that compare and mix: equal ones, numbers with dates, and NULL with anything.
  static bool Compatible(const Node* a, const Node* b) {
    if (a->op == Op::Null || b->op == Op::Null) return true;
    uint8_t x = Basic(a->type), y = Basic(b->type);
    return x == y || (IsNumeric(x) && IsNumeric(y));
  }
  bool NeedNumber(const Node* n) {
    // A NULL node has the type number, so the tests for text and for compatibility must look at
    // its op first; by its type alone NULL would be refused as text.
    if (n->op == Op::Null || IsNumeric(n->type)) return true;
    return Fail(n, XEVERR_TYPE, "Zahl erwartet");
  }
  bool NeedText(const Node* n) {
    if (n->op == Op::Null || Basic(n->type) == XEV_TEXT) return true;
    return Fail(n, XEVERR_TYPE, "Text erwartet");
  }

  // A named expression that has a tree (while a block loads, one is parsed when it is
  // first named; one still in progress is part of a cycle).
  Expression* Named(std::string_view name) {
    Expression* f = context_->FindNamed(name);
    if (f && !f->root && context_->ensureParsed) context_->ensureParsed(f);
    // The lookup is repeated because the callback runs a parse that may change the records, so the
    // pointer from before the call is not relied on. A formula that still has no tree counts as
    // unknown.
    f = context_->FindNamed(name);
    return f && f->root ? f : nullptr;
  }

  // The formula a name refers to, refusing the expression being parsed and any formula
  // that leads back to it.
  bool FormulaOk(const Node* n, Expression* target) {
    // Without a self there is no existing expression that another formula could lead back to, so a
    // new one skips the check.
    if (!self_) return true;
    if (target == self_ || Reaches(target, self_, 0))
      return FailName(n, XEVERR_CIRCULAR, "Zirkelbezug");
    return true;
  }
  static bool Reaches(Expression* from, const Expression* to, int depth) {
    // A chain of more than 64 references counts as circular. This also ends the search when it
    // runs into a loop that does not pass through the target.
    if (depth > 64 || !from->root) return depth > 64;
    // The formula pointers followed below are valid after binding; without this the walk could use
    // bindings from before a change of the names.
    Bind(from);
    bool found = false;
    Walk(from->root.get(), [&](Node* k) {
      if (found) return;
      if (k->formula == to) found = true;
      else if (k->formula && Reaches(k->formula, to, depth + 1)) found = true;
    });
    return found;
  }

  // Children are typed before their parent, since the checks below read the children's types.
  // Names are bound in the same pass, and the first failure stops it, leaving the nodes not yet
  // visited as they were.
  bool Type(Node* n) {
    switch (n->op) {
      case Op::Number: n->type = XEV_NUMBER; return true;
      case Op::Text: n->type = XEV_TEXT; return true;
      case Op::Date: n->type = XEV_DATE; return true;
      case Op::Null: n->type = XEV_NUMBER; return true;
      case Op::ItemRef: {
        // Items win over named expressions of the same name. The formula is cleared because a tree
        // can pass through here again, and a binding from an earlier pass must not survive next to
        // the new one.
        n->item = context_->FindValueItem(n->text);
        n->formula = nullptr;
        if (n->item) {
          n->type = static_cast<uint8_t>(n->item->type);
          return true;
        }
        Expression* f = Named(n->text);
        if (!f) return FailName(n, XEVERR_UNKNOWNNAME, "Unbekannter Name");
        if (!FormulaOk(n, f)) return false;
        n->formula = f;
        n->type = f->type;
        return true;
      }
      case Op::Call: return Call(n);
      default: break;
    }
    for (auto& k : n->kids)
      if (!Type(k.get())) return false;
    Node* a = n->kids.empty() ? nullptr : n->kids[0].get();
    Node* b = n->kids.size() > 1 ? n->kids[1].get() : nullptr;
    switch (n->op) {
      case Op::Neg:
        if (!NeedNumber(a)) return false;
        if (a->type == XEV_DATE) return Fail(a, XEVERR_TYPE, "Zahl erwartet");
        n->type = XEV_NUMBER;
        return true;
      case Op::Add:
        if (!NeedNumber(a) || !NeedNumber(b)) return false;
        if (a->type == XEV_DATE && b->type == XEV_DATE)
          return Fail(n, XEVERR_TYPE, "Zwei Daten lassen sich nicht addieren");
        // A date plus a number is a date in either order, the number counting as an offset; two
        // dates have been refused above.
        n->type = (a->type == XEV_DATE || b->type == XEV_DATE) ? XEV_DATE : XEV_NUMBER;
        return true;
      case Op::Sub:
        if (!NeedNumber(a) || !NeedNumber(b)) return false;
        if (a->type == XEV_NUMBER && b->type == XEV_DATE)
          return Fail(b, XEVERR_TYPE, "Zahl erwartet");
        // Date minus number is a date and date minus date is a number.
        n->type = (a->type == XEV_DATE && b->type != XEV_DATE) ? XEV_DATE : XEV_NUMBER;
        return true;
      case Op::Mul:
      case Op::Div:
        if (!NeedNumber(a) || !NeedNumber(b)) return false;
        if (a->type == XEV_DATE) return Fail(a, XEVERR_TYPE, "Zahl erwartet");
        if (b->type == XEV_DATE) return Fail(b, XEVERR_TYPE, "Zahl erwartet");
        n->type = XEV_NUMBER;
        return true;
      case Op::Concat:
        // There is no check on the operands, so numbers and dates can be joined with texts.
        n->type = XEV_TEXT;
        return true;
      case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
        if (!Compatible(a, b)) return Fail(n, XEVERR_TYPE, "Die Typen passen nicht zusammen");
        n->type = XEV_NUMBER;
        return true;
      case Op::And:
      case Op::Or:
        // Conditions have the type number, so the logical operators accept comparisons and plain
        // numbers alike.
        if (!NeedNumber(a) || !NeedNumber(b)) return false;
        n->type = XEV_NUMBER;
        return true;
      case Op::Not:
        if (!NeedNumber(a)) return false;
        n->type = XEV_NUMBER;
        return true;
      case Op::IsNull:
        n->type = XEV_NUMBER;
        return true;
      case Op::Like:
        if (!NeedText(a) || !NeedText(b)) return false;
        n->type = XEV_NUMBER;
        return true;
      case Op::In:
      case Op::Between:
        // The values are compared with the tested operand and not with one another.
        for (size_t i = 1; i < n->kids.size(); ++i)
          if (!Compatible(a, n->kids[i].get()))
            return Fail(n->kids[i].get(), XEVERR_TYPE, "Die Typen passen nicht zusammen");
        n->type = XEV_NUMBER;
        return true;
      case Op::Case: {
        // With five children and an ELSE this gives (5 - 1) / 2 = 2 pairs: conditions at 0 and 2,
        // values at 1 and 3, and the ELSE value at 4, which the index test below keeps from being
        // read as a condition.
        size_t pairs = (n->kids.size() - (n->hasElse ? 1 : 0)) / 2;
        const Node* first = nullptr;
        for (size_t i = 0; i < n->kids.size(); ++i) {
          Node* k = n->kids[i].get();
          bool isCondition = i < pairs * 2 && i % 2 == 0;
          if (isCondition) {
            if (!NeedNumber(k)) return false;
            continue;
          }
          // The first value that is not NULL sets the type of the whole. In "CASE WHEN a THEN NULL
          // ELSE 'x' END" the text replaces the NULL as the reference, and the result is a text.
          if (!first || first->op == Op::Null) {
            first = k;
            continue;
          }
          if (!Compatible(first, k)) return Fail(k, XEVERR_TYPE, "Die Typen passen nicht zusammen");
        }
        n->type = first ? first->type : XEV_NUMBER;
        return true;
      }
      case Op::List:
      case Op::Range: {
        const Node* first = nullptr;
        for (auto& k : n->kids) {
          if (!first || first->op == Op::Null) {
            first = k.get();
            continue;
          }
          if (!Compatible(first, k.get()))
            return Fail(k.get(), XEVERR_TYPE, "Die Typen passen nicht zusammen");
        }
        // If all members are NULL this is the type of a NULL node, a number.
        n->type = first ? first->type : XEV_NUMBER;
        return true;
      }
      default:
        return Fail(n, XEVERR_SYNTAX, "Syntaxfehler");
    }
  }

  bool Call(Node* n) {
    for (auto& k : n->kids)
      if (!Type(k.get())) return false;
    n->item = context_->FindItem(XEV_FUNCTION, n->text);
    n->formula = nullptr;
    if (!n->item) {
      // A named expression can be called with empty parentheses, but not with arguments, and a
      // registered function of the same name wins.
      Expression* f = n->kids.empty() ? Named(n->text) : nullptr;
      if (!f) return FailName(n, XEVERR_UNKNOWNFUNC, "Unbekannte Funktion");
      if (!FormulaOk(n, f)) return false;
      n->formula = f;
      n->type = f->type;
      return true;
    }
    Item* fn = n->item;
    size_t given = n->kids.size();
    if (fn->builtin) {
      const Builtin* b = fn->builtin;
      // Omitted arguments count as given; only trailing ones may be left out.
      size_t last = given;
      while (last > 0 && n->kids[last - 1]->omitted) --last;
      for (size_t i = 0; i < last; ++i)
        if (n->kids[i]->omitted)
          return Fail(n, XEVERR_ARGCOUNT, "Argument fehlt");
      // The minimum is tested against the arguments really written, the maximum against the
      // places. The latter also keeps the index into argTypes in range, so maxArgs in the table
      // must not exceed its four entries.
      if (last < b->minArgs || given > b->maxArgs)
        return Fail(n, XEVERR_ARGCOUNT, "Falsche Anzahl von Argumenten");
      for (size_t i = 0; i < given; ++i) {
        Node* k = n->kids[i].get();
        uint8_t want = b->argTypes[i];
        if (want == kAnyType || k->op == Op::Null) continue;
        if (want == XEV_TEXT ? !NeedText(k) : !NeedNumber(k)) return false;
        // NeedNumber lets numbers and dates through alike, so these two tests separate them. A
        // function whose result follows its argument may take a date where the table says number.
        if (want == XEV_NUMBER && k->type == XEV_DATE && b->result != kSameAsArg)
          return Fail(k, XEVERR_TYPE, "Zahl erwartet");
        if (want == XEV_DATE && k->type == XEV_NUMBER && k->op != Op::Null)
          return Fail(k, XEVERR_TYPE, "Datum erwartet");
      }
      if (b->result == kSameAsArg) {
        // The result follows the first argument that is not NULL and stays a number when there is
        // none.
        uint8_t t = XEV_NUMBER;
        for (auto& k : n->kids)
          if (k->op != Op::Null) {
            t = k->type;
            break;
          }
        for (auto& k : n->kids)
          if (k->op != Op::Null && !Compatible(n->kids[0].get(), k.get()))
            return Fail(k.get(), XEVERR_TYPE, "Die Typen passen nicht zusammen");
        n->type = t;
      } else {
        n->type = b->result;
      }
      return true;
    }
    // This test must come before the loop, which uses the argument's position as an index into the
    // registered arguments.
    if (given > fn->argCount) return Fail(n, XEVERR_ARGCOUNT, "Zu viele Argumente");
    for (size_t i = 0; i < given; ++i) {
      Node* k = n->kids[i].get();
      if (k->op == Op::Null) continue;
      const EXPRARG& arg = fn->args[i];
      if (arg.kind == XEV_ARG_AGGREGATE) {
        // A class of 0 places no demand on the argument. Any other class requires a direct
        // reference to a named item of that class; a calculation or a named expression does not
        // qualify, even if it contains such an item.
        if (arg.itemClass != 0) {
          if (k->op != Op::ItemRef || !k->item || k->item->kind != XEV_NAMEDITEM ||
              k->item->itemClass != arg.itemClass)
            return Fail(k, XEVERR_ARGITEM, "Hier wird ein Element der passenden Art erwartet");
        }
        continue;
      }
      if (arg.type == XEV_ANY) continue;
      if (arg.type == XEV_TEXT || arg.type == XEV_LONG ? !NeedText(k) : !NeedNumber(k)) return false;
    }
    n->type = static_cast<uint8_t>(fn->type);
    // A function registered with an open result type takes the type of its first argument that is
    // not NULL, or number without one. Since this is worked out per call, the same function can
    // have different types in one tree.
    if (fn->type == XEV_ANY) {
      n->type = XEV_NUMBER;
      for (auto& k : n->kids)
        if (k->op != Op::Null) {
          n->type = k->type;
          break;
        }
    }
    return true;
  }

  Context* context_;
  const Expression* self_;
  EXPRERROR* error_;
};

}  // namespace

// Changes the tree in place, and on failure some of its nodes may already be bound and typed while
// others are not.
bool TypeTree(Context* context, Node* node, const Expression* self, EXPRERROR* error) {
  Typer typer(context, self, error);
  return typer.Run(node);
}

ParseResult Parse(Context* context, std::string_view text, const Expression* self) {
  ParseResult r;
  // Checked before any parsing, because the nodes keep their spans in 16 bits: XEV_MAX_TEXT must
  // stay within that range.
  if (text.size() > XEV_MAX_TEXT) {
    SetError(&r.error, XEVERR_SYNTAX, 0, 0, "Ausdruck zu lang");
    return r;
  }
  size_t first = text.find_first_not_of(" \t\r\n");
  // An empty or blank text gets its own message and a span over all of it, where the parser would
  // report an unexpected end.
  if (first == std::string_view::npos) {
    SetError(&r.error, XEVERR_SYNTAX, 0, text.size(), "Der Ausdruck ist leer");
    return r;
  }
  Parser parser(text, &r.error);
  r.root = parser.Top(&r.shape);
  if (!r.root) return r;
  if (!TypeTree(context, r.root.get(), self, &r.error)) {
    // The tree is dropped so that a caller sees a root exactly when ok is set, and no half-bound
    // tree gets out.
    r.root.reset();
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace xev
