// Numbers as users see them: reading typed numbers in the settings in force, the plain
// form, and the number pictures (sections, placeholders, grouping, exponent, per cent,
// currency, literal text). All arithmetic stays decimal: nothing passes through a double.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/toolslib/tools_internal.h"

using numlib::Decimal;

namespace tools {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns a view into the same text, so it is valid only as long as that text is.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// An empty p does not match, here or in EndsWith. Without that, an empty currency text would count
// as found in ParseUserNumberStrict.
bool StartsWith(std::string_view t, std::string_view p) {
  return !p.empty() && t.size() >= p.size() && t.substr(0, p.size()) == p;
}
bool EndsWith(std::string_view t, std::string_view p) {
  return !p.empty() && t.size() >= p.size() && t.substr(t.size() - p.size()) == p;
}

// The integer digits and fraction digits of a value (already rounded as wanted).
void SplitDigits(const Decimal& v, std::string* intPart, std::string* fracPart) {
  intPart->clear();
  fracPart->clear();
  // Zero gives two empty strings; the caller pads them to the digits its picture demands.
  if (v.IsZero()) return;
  // The value is 0.d0d1d2... times 10^exp. Digits 12345 with exp 3 split into "123" and "45", with
  // exp 7 into "1234500" and nothing, with exp -2 into nothing and "0012345".
  for (int i = 0; i < v.exp && i < v.n; ++i) intPart->push_back(static_cast<char>('0' + v.d[i]));
  for (int i = v.n; i < v.exp; ++i) intPart->push_back('0');
  for (int i = v.exp; i < 0; ++i) fracPart->push_back('0');
  for (int i = v.exp > 0 ? v.exp : 0; i < v.n; ++i)
    fracPart->push_back(static_cast<char>('0' + v.d[i]));
}

// The first group takes what is left over, or three when the length divides evenly: "1234567"
// gives "1.234.567" and "123456" gives "123.456". A zero thousand switches grouping off.
std::string Group(const std::string& digits, char thousand) {
  if (!thousand || digits.size() <= 3) return digits;
  std::string out;
  size_t first = digits.size() % 3;
  if (first == 0) first = 3;
  out.append(digits, 0, first);
  for (size_t i = first; i < digits.size(); i += 3) {
    out.push_back(thousand);
    out.append(digits, i, 3);
  }
  return out;
}

// ---- Number pictures ----

enum class Tok { kZero, kHash, kPoint, kGroup, kExp, kPercent, kCurrency, kLiteral };

// One element of a picture. The exp fields matter only for kExp, and text only for kLiteral.
struct Token {
  Tok kind;
  std::string text;     // literal text
  bool expPlus = false; // E+ shows the sign always
  bool expUpper = true;
  // Least number of exponent digits, counted from the zeros after the sign; "E+00" gives 2.
  int expDigits = 0;
};

// One of up to three parts of a picture separated by semicolons: positive, negative, zero.
struct Section {
  std::vector<Token> tokens;
  // Set by a placeholder or by the automatic exponent form. A section without it is literal text
  // and cannot be read back as a number.
  bool hasDigits = false;
  bool percent = false;
  bool sciAuto = false;  // "0.%E_0%": exponent form with the digits the value needs
  bool sciUpper = true;
};

// Splits a picture into sections and tokens; false for an unclosed quote or a section
// with an exponent but no digit before it.
bool ParsePicture(std::string_view pic, std::vector<Section>* sections) {
  sections->clear();
  sections->emplace_back();
  Section* sec = &sections->back();
  bool seenPoint = false;
  size_t i = 0;
  // Adjacent literal characters join into one token, so unquoted words stay in one piece for
  // Affixes and for the texts between placeholders.
  auto literal = [&](std::string_view t) {
    if (!sec->tokens.empty() && sec->tokens.back().kind == Tok::kLiteral)
      sec->tokens.back().text.append(t);
    else
      sec->tokens.push_back({Tok::kLiteral, std::string(t)});
  };
  while (i < pic.size()) {
    char c = pic[i];
    if (c == ';') {
      if (sections->size() == 3) return false;
      sections->emplace_back();
      // The pointer has to be fetched again, since growing the vector may have moved the sections.
      sec = &sections->back();
      seenPoint = false;
      ++i;
      continue;
    }
    // Tested before the single characters, which would otherwise split this form into placeholder,
    // point, percent and letters. It counts only at the start of a section, and FormatSection then
    // ignores whatever tokens follow it.
    if (sec->tokens.empty() && !sec->hasDigits &&
        (pic.substr(i, 7) == "0.%E_0%" || pic.substr(i, 7) == "0.%e_0%")) {
      sec->sciAuto = true;
      sec->sciUpper = pic[i + 3] == 'E';
      sec->hasDigits = true;
      sec->tokens.push_back({Tok::kZero, {}});
      i += 7;
      continue;
    }
    switch (c) {
      case '"':
      case '\'': {
        // Only the same kind of quote closes the text, so either kind may enclose the other.
        size_t end = pic.find(c, i + 1);
        if (end == std::string_view::npos) return false;
        literal(pic.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      case '\\':
        if (i + 1 >= pic.size()) return false;
        literal(pic.substr(i + 1, 1));
        i += 2;
        continue;
      case '0':
      case '#':
        sec->tokens.push_back({c == '0' ? Tok::kZero : Tok::kHash, {}});
        sec->hasDigits = true;
        ++i;
        continue;
      case '.':
        // Only the first point of a section is the decimal point; later ones are shown as written.
        if (seenPoint) {
          literal(".");
        } else {
          sec->tokens.push_back({Tok::kPoint, {}});
          seenPoint = true;
        }
        ++i;
        continue;
      case ',':
        sec->tokens.push_back({Tok::kGroup, {}});
        ++i;
        continue;
      case '%':
        sec->tokens.push_back({Tok::kPercent, {}});
        sec->percent = true;
        ++i;
        continue;
      case '$':
        sec->tokens.push_back({Tok::kCurrency, {}});
        ++i;
        continue;
      case 'E':
      case 'e':
        // An E is an exponent only when a sign and a placeholder follow; otherwise it is an
        // ordinary letter, as in a word.
        if (i + 2 < pic.size() + 0 && (pic[i + 1] == '+' || pic[i + 1] == '-') &&
            i + 2 < pic.size() && (pic[i + 2] == '0' || pic[i + 2] == '#')) {
          if (!sec->hasDigits) return false;
          Token t{Tok::kExp, {}};
          t.expPlus = pic[i + 1] == '+';
          t.expUpper = c == 'E';
          size_t j = i + 2;
          while (j < pic.size() && (pic[j] == '0' || pic[j] == '#')) {
            if (pic[j] == '0') ++t.expDigits;
            ++j;
          }
          sec->tokens.push_back(t);
          i = j;
          continue;
        }
        literal(pic.substr(i, 1));
        ++i;
        continue;
      default:
        literal(pic.substr(i, 1));
        ++i;
        continue;
    }
  }
  return true;
}

// Formats the magnitude of v (v >= 0) by one section.
std::string FormatSection(Decimal v, const Section& sec, const ConvSettings& s) {
  std::string out;
  if (sec.sciAuto) {
    if (v.IsZero()) return "0";
    // All stored digits are shown, without rounding: 12345 gives "1,2345E+4" with a decimal comma,
    // and 0.00123 gives "1,23E-3". The exponent is v.exp - 1 because one digit stands before the
    // point.
    out.push_back(static_cast<char>('0' + v.d[0]));
    if (v.n > 1) {
      out.push_back(s.decimal ? s.decimal : '.');
      for (int i = 1; i < v.n; ++i) out.push_back(static_cast<char>('0' + v.d[i]));
    }
    int e = v.exp - 1;
    out.push_back(sec.sciUpper ? 'E' : 'e');
    out.push_back(e < 0 ? '-' : '+');
    out += std::to_string(e < 0 ? -e : e);
    return out;
  }
  // Where the parts of the number lie among the tokens.
  int firstDigit = -1, lastDigit = -1, pointAt = -1, expAt = -1;
  for (int k = 0; k < static_cast<int>(sec.tokens.size()); ++k) {
    Tok t = sec.tokens[k].kind;
    if (t == Tok::kZero || t == Tok::kHash) {
      if (firstDigit < 0) firstDigit = k;
      // Placeholders behind an exponent do not move lastDigit, which marks the end of the
      // mantissa.
      if (expAt < 0) lastDigit = k;
    } else if (t == Tok::kPoint && pointAt < 0 && expAt < 0) {
      pointAt = k;
    } else if (t == Tok::kExp && expAt < 0) {
      expAt = k;
    }
  }
  // The integer part ends at the point, else at the exponent, else right after the last
  // placeholder.
  int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : lastDigit + 1);
  int intPlaces = 0, intMin = 0, fracPlaces = 0, fracMin = 0;
  bool grouping = false, intLiterals = false;
  for (int k = 0; k < intEnd && k < static_cast<int>(sec.tokens.size()); ++k) {
    Tok t = sec.tokens[k].kind;
    if (t == Tok::kZero || t == Tok::kHash) {
      ++intPlaces;
      // From the first 0 on, each placeholder demands a digit, # included. "#,##0" has four places
      // and a minimum of 1; "#0#" has a minimum of 2.
      if (t == Tok::kZero && intMin == 0) intMin = 1;
      else if (intMin > 0) ++intMin;
    } else if (t == Tok::kGroup && k > firstDigit && firstDigit >= 0) {
      // A comma groups only after the first integer placeholder; elsewhere it is dropped without
      // being shown.
      grouping = true;
    } else if (t == Tok::kLiteral && k > firstDigit && firstDigit >= 0) {
      intLiterals = true;
    }
  }
  if (pointAt >= 0) {
    int end = expAt >= 0 ? expAt : static_cast<int>(sec.tokens.size());
    for (int k = pointAt + 1; k < end; ++k) {
      Tok t = sec.tokens[k].kind;
      if (t == Tok::kZero || t == Tok::kHash) {
        ++fracPlaces;
        // The minimum reaches to the last 0, so "0.0##" shows one to three decimals and "0.0#0"
        // three.
        if (t == Tok::kZero) fracMin = fracPlaces;
      }
    }
  }
  // Scaled before rounding, so the picture's decimals apply to the percentage: 0.125 with "0.0%"
  // becomes 12.5 and not 13.
  if (sec.percent) {
    Decimal hundred, scaled;
    numlib::FromInt64(100, &hundred);
    numlib::Multiply(v, hundred, &scaled);
    v = scaled;
  }
  int exponent = 0;
  if (expAt >= 0 && !v.IsZero()) {
    // The mantissa gets as many integer digits as the picture demands, at least one. With
    // "0.00E+00", 12345 has exp 5 and lead 1, so the exponent is 4 and 1.2345 is rounded to 1.23.
    int lead = intPlaces > 0 ? (intMin > 0 ? intMin : 1) : 1;
    exponent = v.exp - lead;
    v.exp -= exponent;
    numlib::RoundPlaces(&v, fracPlaces, false);
    if (v.exp > lead) {  // 9.99 rounded to 10.0
      v.exp -= 1;
      exponent += 1;
    }
  } else {
    numlib::RoundPlaces(&v, fracPlaces, false);
  }
  std::string ip, fp;
  // The strings are then fitted to the picture. For 1.5 in "0.0##" the fraction is padded to "500"
  // and trimmed back to "5". The integer part is filled with zeros up to intMin, so 0.5 shows "0"
  // before the point only if a 0 asks for it.
  SplitDigits(v, &ip, &fp);
  while (static_cast<int>(fp.size()) < fracPlaces) fp.push_back('0');
  while (static_cast<int>(fp.size()) > fracMin && fp.back() == '0') fp.pop_back();
  while (static_cast<int>(ip.size()) < intMin) ip.insert(ip.begin(), '0');

  // Writes the tokens that do not depend on the number. Digits, point, grouping and exponent fall
  // to the default and are handled by the code around it.
  auto emitOther = [&](const Token& t) {
    switch (t.kind) {
      case Tok::kLiteral: out += t.text; break;
      case Tok::kPercent: out.push_back('%'); break;
      case Tok::kCurrency: out += s.currency; break;
      default: break;
    }
  };
  // Integer part: digits right-aligned to the placeholders; extra digits go with the
  // first placeholder; literals between placeholders stay where they are.
  int k = 0;
  for (; k < firstDigit; ++k) emitOther(sec.tokens[k]);
  if (firstDigit < 0) {  // a section of literal text only
    for (const auto& t : sec.tokens) emitOther(t);
    return out;
  }
  // With no literals among the integer digits they go out in one piece, and only here is grouping
  // applied.
  if (!intLiterals) {
    out += Group(ip, grouping ? s.thousand : 0);
    k = intEnd;
  } else {
    // Digits beyond the placeholders. "000-0000" with 15551234 has one extra, so the first
    // placeholder writes "15" and the result is "1555-1234".
    int extra = static_cast<int>(ip.size()) - intPlaces;
    int next = 0;  // next digit of ip to place
    int placeholder = 0;
    for (; k < intEnd; ++k) {
      const Token& t = sec.tokens[k];
      if (t.kind == Tok::kZero || t.kind == Tok::kHash) {
        // Negative while placeholders on the left have no digit to show. "###-####" with 1234
        // leaves the first three empty and gives "-1234", the hyphen being literal text.
        int slot = placeholder - (intPlaces - static_cast<int>(ip.size()));
        if (placeholder == 0 && extra > 0) {
          out.append(ip, 0, extra + 1);
          next = extra + 1;
        } else if (slot >= 0 && next < static_cast<int>(ip.size())) {
          out.push_back(ip[next++]);
        }
        ++placeholder;
      } else if (t.kind != Tok::kGroup) {
        emitOther(t);
      }
    }
  }
  // Fraction part.
  if (pointAt >= 0) {
    int end = expAt >= 0 ? expAt : static_cast<int>(sec.tokens.size());
    // The decimal character appears only with a fraction digit behind it, so "0.##" shows 5 as
    // "5".
    if (!fp.empty() && s.decimal) out.push_back(s.decimal);
    int placed = 0;
    for (k = pointAt + 1; k < end; ++k) {
      const Token& t = sec.tokens[k];
      if (t.kind == Tok::kZero || t.kind == Tok::kHash) {
        if (placed < static_cast<int>(fp.size())) out.push_back(fp[placed]);
        // Counted even when no digit was left, so a literal between unfilled placeholders is
        // dropped while text after the last one is still written.
        ++placed;
      } else if (t.kind != Tok::kGroup && (placed < static_cast<int>(fp.size()) ||
                                           k > lastDigit)) {
        emitOther(t);
      }
    }
    k = end;
  } else if (!fp.empty() && s.decimal && expAt < 0) {
    // No decimal placeholders: the value was rounded to an integer already.
  }
  for (; k < static_cast<int>(sec.tokens.size()); ++k) {
    const Token& t = sec.tokens[k];
    if (t.kind == Tok::kExp) {
      out.push_back(t.expUpper ? 'E' : 'e');
      // A negative exponent shows its sign in both forms; a positive one only with E+.
      if (exponent < 0) out.push_back('-');
      else if (t.expPlus) out.push_back('+');
      std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
      while (static_cast<int>(e.size()) < t.expDigits) e.insert(e.begin(), '0');
      out += e;
    } else if (t.kind != Tok::kZero && t.kind != Tok::kHash && t.kind != Tok::kPoint &&
               t.kind != Tok::kGroup) {
      emitOther(t);
    }
  }
  return out;
}

// The literal text before the first and after the last placeholder of a section, as the
// formatter writes it.
void Affixes(const Section& sec, const ConvSettings& s, std::string* prefix, std::string* suffix) {
  prefix->clear();
  suffix->clear();
  int first = -1, last = -1;
  for (int k = 0; k < static_cast<int>(sec.tokens.size()); ++k) {
    Tok t = sec.tokens[k].kind;
    // Point and exponent belong to the number too, so in ".00" nothing before the digits is taken
    // for a prefix.
    if (t == Tok::kZero || t == Tok::kHash || t == Tok::kPoint || t == Tok::kExp) {
      if (first < 0) first = k;
      last = k;
    }
  }
  for (int k = 0; k < static_cast<int>(sec.tokens.size()); ++k) {
    const Token& t = sec.tokens[k];
    // A section with neither digits nor point is all prefix. Text between the first and last
    // placeholder is left to the inner list of ParsedPicture.
    std::string* to = (first < 0 || k < first) ? prefix : (k > last ? suffix : nullptr);
    if (!to) continue;
    if (t.kind == Tok::kLiteral) *to += t.text;
    else if (t.kind == Tok::kCurrency) *to += s.currency;
    else if (t.kind == Tok::kPercent) *to += "%";
  }
}

// Parsed pictures of this thread: reports format column after column with the same few
// pictures, so each is taken apart once.
struct ParsedPicture {
  bool used = false;
  // True when the picture could be parsed and its first section shows the number. The callers test
  // it before they use the sections.
  bool valid = false;
  // The key of the slot. The currency belongs to it because prefix and suffix hold the symbol
  // already filled in.
  std::string picture, currency;
  std::vector<Section> sections;
  // Indexed like sections; the entries of absent sections stay empty.
  std::string prefix[3], suffix[3];
  std::vector<std::string> inner[3];  // literal texts between the placeholders
};

// The slots are replaced in turn. The reference points into this thread's cache and stays good
// until its slot is reused after further new pictures, so it must not be kept beyond the current
// call.
const ParsedPicture& Parsed(std::string_view picture, const ConvSettings& s) {
  constexpr int kSlots = 8;
  thread_local ParsedPicture cache[kSlots];
  thread_local int next = 0;
  for (const auto& c : cache)
    if (c.used && c.picture == picture && c.currency == s.currency) return c;
  ParsedPicture& c = cache[next];
  next = (next + 1) % kSlots;
  c.used = true;
  c.picture.assign(picture);
  c.currency.assign(s.currency);
  // A picture that fails is stored as well, with valid false, so asking for it again does not
  // parse it again.
  c.valid = ParsePicture(picture, &c.sections) && c.sections[0].hasDigits;
  for (size_t k = 0; k < 3; ++k) {
    // The slot may still hold the texts of the picture it replaces, also for sections the new one
    // lacks.
    c.prefix[k].clear();
    c.suffix[k].clear();
    c.inner[k].clear();
    if (!c.valid || k >= c.sections.size()) continue;
    const Section& sec = c.sections[k];
    Affixes(sec, s, &c.prefix[k], &c.suffix[k]);
    int first = -1, last = -1;
    for (int t = 0; t < static_cast<int>(sec.tokens.size()); ++t)
      if (sec.tokens[t].kind == Tok::kZero || sec.tokens[t].kind == Tok::kHash) {
        if (first < 0) first = t;
        last = t;
      }
    // Only literals strictly between the first and last digit placeholder are collected:
    // "000-0000" gives "-". A section without placeholders leaves first at -1 and is skipped.
    for (int t = first + 1; first >= 0 && t < last; ++t)
      if (sec.tokens[t].kind == Tok::kLiteral) c.inner[k].push_back(sec.tokens[t].text);
  }
  return c;
}

}  // namespace

// Rewrites the text with a point and no grouping for numlib::ParseText, and fails on any character
// it cannot place.
static bool ParseUserNumberStrict(std::string_view text, const ConvSettings& s, Decimal* out) {
  std::string_view t = Trim(text);
  if (t.empty()) return false;
  bool neg = false;
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    // Parentheses mean negative, and a minus inside them turns the sign back: "(12)" is -12,
    // "(-12)" is 12.
    neg = true;
    t = Trim(t.substr(1, t.size() - 2));
  }
  // Currency symbol and sign may stand before or behind the digits, in either order.
  bool signed_ = false, currency = false;
  // Two passes allow either order. For a minus before the currency symbol, the first pass strips
  // the sign and the second the symbol. The two flags let each be taken once, so "--5" keeps a
  // minus and fails below.
  for (int pass = 0; pass < 2; ++pass) {
    if (!currency && StartsWith(t, s.currency)) {
      t = Trim(t.substr(s.currency.size()));
      currency = true;
    } else if (!currency && EndsWith(t, s.currency)) {
      t = Trim(t.substr(0, t.size() - s.currency.size()));
      currency = true;
    }
    if (!signed_ && !t.empty() && (t.front() == '-' || t.front() == '+')) {
      if (t.front() == '-') neg = !neg;
      t = Trim(t.substr(1));
      signed_ = true;
    } else if (!signed_ && !t.empty() && (t.back() == '-' || t.back() == '+')) {
      if (t.back() == '-') neg = !neg;
      t = Trim(t.substr(0, t.size() - 1));
      signed_ = true;
    }
  }
  char decimal = s.decimal ? s.decimal : '.';
  char thousand = s.thousand == decimal ? 0 : s.thousand;
  // The C-locale form of the text; never longer than the text plus a sign.
  if (t.size() > 250) return false;
  char buf[256];
  size_t len = 0;
  auto put = [&](char c) { buf[len++] = c; };
  if (neg) put('-');
  size_t i = 0;
  int groupDigits = -1;  // digits since the last grouping character; -1 before any
  int leadDigits = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (IsDigit(c)) {
      put(c);
      if (groupDigits >= 0) ++groupDigits;
      else ++leadDigits;
    } else if (thousand && c == thousand) {
      // Grouping: 1 to 3 digits first, then exactly three between the characters.
      if (groupDigits < 0 ? (leadDigits == 0 || leadDigits > 3) : groupDigits != 3) return false;
      groupDigits = 0;
    } else {
      break;
    }
  }
  // The last group must be complete as well. With a decimal comma, "1.234" is 1234, while "1.23"
  // fails here and is tried again by ParseUserNumber.
  if (groupDigits >= 0 && groupDigits != 3) return false;
  if (i < t.size() && t[i] == decimal) {
    put('.');
    for (++i; i < t.size() && IsDigit(t[i]); ++i) put(t[i]);
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    put('e');
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) put(t[i++]);
    size_t start = i;
    for (; i < t.size() && IsDigit(t[i]); ++i) put(t[i]);
    // An exponent letter without a digit after it makes the text invalid.
    if (i == start) return false;
  }
  // Anything left over, such as letters or a blank between digits, rejects the whole text.
  if (i != t.size()) return false;
  return numlib::ParseText(std::string_view(buf, len), out);
}

// The strict reading goes first, so "1.234" under point grouping stays 1234. Only a text that
// fails it, contains exactly one point and lacks the decimal character gets the second reading.
bool ParseUserNumber(std::string_view text, const ConvSettings& s, Decimal* out) {
  if (ParseUserNumberStrict(text, s, out)) return true;
  // A point that cannot be grouping (not followed by groups of three) in a text without
  // the decimal character is read as the decimal point: "3.14" with a decimal comma.
  char decimal = s.decimal ? s.decimal : '.';
  if (decimal == '.' || text.find(decimal) != std::string_view::npos) return false;
  size_t point = text.find('.');
  if (point == std::string_view::npos || text.find('.', point + 1) != std::string_view::npos)
    return false;
  ConvSettings c = s;
  c.decimal = '.';
  // Grouping is cleared so that it cannot claim the point just made the decimal character.
  c.thousand = 0;
  return ParseUserNumberStrict(text, c, out);
}

// Bytes that FormatPlainTo may need. Doubling the digits covers grouping characters, and the 4
// covers sign, leading zero and point. 12345 has exp 5 and 5 digits, so the bound is 4 + 20 = 24.
size_t PlainTextBound(const Decimal& v, int minDecimals) {
  size_t digits = static_cast<size_t>(std::abs(v.exp)) + static_cast<size_t>(v.n);
  return 4 + 2 * digits + static_cast<size_t>(minDecimals > 0 ? minDecimals : 0);
}

// out must have at least PlainTextBound bytes. No NUL is written; the length is returned. A zero
// decimal means no decimal character, and the value is then rounded to a whole number.
size_t FormatPlainTo(const Decimal& value, char decimal, char thousand, bool leadZero,
                     int minDecimals, char* out) {
  Decimal rounded;
  // Points at the caller's value unless rounding is needed, which saves copying the digits in the
  // usual case.
  const Decimal* v = &value;
  if (!decimal) {
    rounded = value;
    numlib::RoundPlaces(&rounded, 0, false);
    v = &rounded;
  }
  if (thousand == decimal) thousand = 0;
  char* p = out;
  // Tested after the rounding, so -0.3 without a decimal character shows "0" and not "-0".
  if (v->neg && !v->IsZero()) *p++ = '-';
  // The integer digits: stored digits up to the point, then zeros up to it.
  int intDigits = v->IsZero() || v->exp <= 0 ? 0 : v->exp;
  // Zeros between point and first digit, plus the stored digits behind the point. 0.0012 has exp
  // -2 and two digits, hence 4; 12.345 has exp 2 and five digits, hence 3.
  int fracDigits = v->IsZero() ? 0 : (v->exp < 0 ? -v->exp : 0) + (v->n > std::max(v->exp, 0) ? v->n - std::max(v->exp, 0) : 0);
  if (intDigits == 0) {
    // Without leadZero, 0.5 shows as ",5". Zero itself still gets its "0" unless minimum decimals
    // follow, when it shows as ",00".
    if (leadZero || (fracDigits == 0 && !(decimal && minDecimals > 0))) *p++ = '0';
  } else {
    bool group = thousand && intDigits > 3;
    for (int i = 0; i < intDigits; ++i) {
      // A separator goes in wherever the digits still to come are a multiple of three; for seven
      // digits that is before the second and the fifth.
      if (group && i > 0 && (intDigits - i) % 3 == 0) *p++ = thousand;
      *p++ = static_cast<char>('0' + (i < v->n ? v->d[i] : 0));
    }
  }
  int shown = fracDigits;
  if (decimal && shown < minDecimals) shown = minDecimals;
  if (shown > 0) {
    *p++ = decimal;
    int i = 0;
    for (int z = v->exp; z < 0 && i < fracDigits; ++z, ++i) *p++ = '0';
    for (int k = v->exp > 0 ? v->exp : 0; k < v->n; ++k, ++i) *p++ = static_cast<char>('0' + v->d[k]);
    for (; i < shown; ++i) *p++ = '0';
  }
  return static_cast<size_t>(p - out);
}

// Does the work of FormatPlainTo straight from the stored bytes, without building a Decimal. A
// return of 0 means the number was not handled here and the caller must take the other way; out
// may then already hold some bytes.
size_t FormatPlainBytes(const DbNumber& n, char decimal, char thousand, bool leadZero,
                        int minDecimals, char* out, size_t room) {
  // The two characters of each value from 0 to 99, found at twice the value.
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Without a decimal point the value is rounded, and a grouping character equal to the
  // point is dropped: both stay with FormatPlainTo.
  if (!decimal || thousand == decimal || n.len == 0 || n.len > 12) return 0;
  // The first byte holds sign and base-100 exponent: 0x80 is zero, smaller is negative. Each later
  // byte is a pair of digits, plus 1 for positive numbers and subtracted from 101 for negative
  // ones. 123 is C2 02 24: exponent 2, pairs 01 and 23.
  BYTE b0 = n.data[0];
  bool neg = b0 < 0x80;
  // 24 bytes beyond the decimals cover the sign, 20 digits and the point.
  if (!thousand && b0 != 0x80 && static_cast<size_t>(minDecimals) + 24 <= room) {
    // A whole number of at most 20 digits, as most numbers in a result are: its pairs of
    // digits go straight out, the zeros of its exponent behind them.
    int exp100 = neg ? 0x3F - b0 : b0 - 0xC0;
    int end = n.len;
    // A negative number may end in the byte 102, which is a terminator and not a digit pair.
    if (neg && end > 1 && n.data[end - 1] == 102) --end;
    int count = end - 1;
    // An exponent of at least count means that no pair lies behind the point, and 10 pairs are the
    // 20 digits allowed for.
    if (count >= 1 && exp100 >= count && exp100 <= 10) {
      char* p = out;
      if (neg) *p++ = '-';
      for (int i = 1; i < end; ++i) {
        int d = neg ? 101 - n.data[i] : n.data[i] - 1;
        if (d < 0 || d > 99 || (i == 1 && d == 0)) return 0;
        // Only the first pair drops its leading zero; in later pairs it is a digit of the number.
        if (i == 1 && d < 10) {
          *p++ = static_cast<char>('0' + d);
        } else {
          std::memcpy(p, kPairs + 2 * d, 2);
          p += 2;
        }
      }
      // Pairs the number does not store are zeros. 1500000 keeps the pairs 01 and 50 with exponent
      // 4, so two pairs "00" follow.
      for (int i = count; i < exp100; ++i, p += 2) std::memcpy(p, "00", 2);
      if (minDecimals > 0) {
        *p++ = decimal;
        std::memset(p, '0', minDecimals);
        p += minDecimals;
      }
      return static_cast<size_t>(p - out);
    }
  }
  // Room behind the digits, so that they may be copied in blocks of 24 bytes.
  char buffer[48];
  const char* digits = buffer;
  int count = 0, exp = 0;
  if (b0 == 0x80) {
    // Zero is the single byte 0x80. It leaves count and exp at 0, which the layout below treats as
    // a value without digits.
    if (n.len != 1) return 0;
  } else {
    int exp100 = neg ? 0x3F - b0 : b0 - 0xC0;
    if (exp100 < numlib::kMinExp100) return 0;
    int end = n.len;
    if (neg && end > 1 && n.data[end - 1] == 102) --end;
    if (end < 2) return 0;
    if (neg) {
      for (int i = 1; i < end; ++i, count += 2) {
        // In unsigned arithmetic a byte above 101 wraps to a huge value, so the one test against
        // 99 catches bytes that are too large as well as too small.
        unsigned d = 101u - n.data[i];
        if (d > 99) return 0;
        std::memcpy(buffer + count, kPairs + 2 * d, 2);
      }
    } else {
      for (int i = 1; i < end; ++i, count += 2) {
        unsigned d = n.data[i] - 1u;
        if (d > 99) return 0;
        std::memcpy(buffer + count, kPairs + 2 * d, 2);
      }
    }
    // The trimming of trailing zeros below relies on this: with a nonzero digit in the first pair
    // it stops before count reaches 0.
    if (buffer[0] == '0' && buffer[1] == '0') return 0;  // no number of the form
    exp = 2 * exp100;
    while (buffer[count - 1] == '0') --count;
    // A pair below 10 in front carries a zero that is no digit of the number: "0123" with exp 4
    // becomes "123" with exp 3.
    if (buffer[0] == '0') {
      ++digits;
      --count;
      --exp;
    }
  }
  // The same bound as PlainTextBound, reckoned from the digit characters. A result that might not
  // fit in room is left to the caller.
  size_t bound = 4 + 2 * (static_cast<size_t>(std::abs(exp)) + count) +
                 static_cast<size_t>(minDecimals > 0 ? minDecimals : 0);
  if (bound > room) return 0;
  // Digits go out 24 bytes at a time where the room behind the text allows.
  bool blocks = room >= bound + 48;
  // From here on the layout of FormatPlainTo, over the digit characters.
  char* p = out;
  if (neg && count) *p++ = '-';
  int intDigits = count == 0 || exp <= 0 ? 0 : exp;
  int fracDigits = count == 0 ? 0 : (exp < 0 ? -exp : 0) + (count > std::max(exp, 0) ? count - std::max(exp, 0) : 0);
  if (intDigits == 0) {
    // The same rule as in FormatPlainTo: zero without decimals still shows a "0".
    if (leadZero || (fracDigits == 0 && minDecimals <= 0)) *p++ = '0';
  } else if (!thousand || intDigits <= 3) {
    int stored = std::min(intDigits, count);
    // The block copy may write more than stored characters. p moves on by the real count only, so
    // the surplus is overwritten or lies beyond the returned length.
    if (blocks) std::memcpy(p, digits, 24);
    else std::memcpy(p, digits, stored);
    p += stored;
    for (int i = stored; i < intDigits; ++i) *p++ = '0';
  } else {
    for (int i = 0; i < intDigits; ++i) {
      if (i > 0 && (intDigits - i) % 3 == 0) *p++ = thousand;
      *p++ = i < count ? digits[i] : '0';
    }
  }
  int shown = std::max(fracDigits, minDecimals);
  if (shown > 0) {
    *p++ = decimal;
    int i = 0;
    for (int z = exp; z < 0 && i < fracDigits; ++z, ++i) *p++ = '0';
    int from = exp > 0 ? exp : 0;
    if (count > from) {
      // The source starts at most 21 bytes into the buffer, since 11 pairs give no more than 22
      // digits, so reading 24 bytes stays inside its 48.
      if (blocks) std::memcpy(p, digits + from, 24);
      else std::memcpy(p, digits + from, count - from);
      p += count - from;
      i += count - from;
    }
    for (; i < shown; ++i) *p++ = '0';
  }
  return static_cast<size_t>(p - out);
}

std::string FormatPlain(const Decimal& value, char decimal, char thousand, bool leadZero,
                        int minDecimals) {
  // Sized by the bound first, then cut to the length actually written.
  std::string out(PlainTextBound(value, minDecimals), '\0');
  out.resize(FormatPlainTo(value, decimal, thousand, leadZero, minDecimals, out.data()));
  return out;
}

// The settings only supply the currency for the cache key; whether a picture is valid does not
// depend on them.
bool ValidNumberPicture(std::string_view picture) {
  // The first section must show the number.
  return Parsed(picture, SettingsOfIntl()).valid;
}

// Returns false for an invalid picture and leaves *out as it was.
bool FormatNumberPicture(const Decimal& value, std::string_view picture, const ConvSettings& s,
                         std::string* out) {
  const ParsedPicture& pp = Parsed(picture, s);
  if (!pp.valid) return false;
  const std::vector<Section>& sections = pp.sections;
  Decimal mag = value;
  // The sections format the magnitude; the sign comes from the negative section's own text or from
  // the minus added at the end.
  mag.neg = false;
  // Zero has its own section only when all three are given. Otherwise it is formatted by the
  // first.
  if (value.IsZero() && sections.size() == 3) {
    *out = FormatSection(mag, sections[2], s);
    return true;
  }
  // No minus is added here: -5 in "0.00;(0.00)" becomes "(5,00)" with a decimal comma. An empty
  // second section, as in "0;", falls through to the first one with a minus.
  if (value.neg && sections.size() >= 2 && !sections[1].tokens.empty()) {
    *out = FormatSection(mag, sections[1], s);
    return true;
  }
  std::string text = FormatSection(mag, sections[0], s);
  // A minus only when something other than zero is shown.
  bool nonzero = false;
  // -0.001 in "0.00" rounds to zeros and is shown without a minus.
  for (char c : text)
    if (c >= '1' && c <= '9') nonzero = true;
  *out = value.neg && nonzero ? "-" + text : text;
  return true;
}

bool ParseNumberPicture(std::string_view text, std::string_view picture, const ConvSettings& s,
                        Decimal* out) {
  const ParsedPicture& pp = Parsed(picture, s);
  if (!pp.valid) return false;
  const std::vector<Section>& sections = pp.sections;
  std::string_view t = Trim(text);
  if (t.empty()) return false;
  // The negative section first: its literal text tells a negative number apart.
  for (int k : {1, 0, 2}) {
    // A section of literal text only, such as a word shown for zero, cannot be read back.
    if (k >= static_cast<int>(sections.size()) || !sections[k].hasDigits) continue;
    const std::string& prefix = pp.prefix[k];
    const std::string& suffix = pp.suffix[k];
    std::string_view rest = t;
    bool matched = true;
    if (!prefix.empty()) {
      // Compared without outer blanks, so it does not matter whether the user typed the space
      // between the text and the number.
      std::string_view p = Trim(prefix);
      if (StartsWith(rest, p)) rest = Trim(rest.substr(p.size()));
      else matched = false;
    }
    if (!suffix.empty()) {
      std::string_view p = Trim(suffix);
      if (EndsWith(rest, p)) rest = Trim(rest.substr(0, rest.size() - p.size()));
      else if (!p.empty()) matched = false;
    }
    // The negative and zero sections must be recognised by their own text; without it they would
    // claim every plain number, and the negative one would turn its sign.
    if (k != 0 && (!matched || (prefix.empty() && suffix.empty()))) continue;
    // For the first section the surrounding text is optional: if it does not match, the whole
    // input is tried as a number.
    if (!matched) rest = t;
    // Literal text between the digits ("000-0000") is taken out where it stands.
    std::string cleaned;
    if (!pp.inner[k].empty()) {
      cleaned.assign(rest);
      // The search starts at the first digit, so "-555-1234" with "000-0000" loses the inner
      // hyphen only and is read as -5551234.
      size_t at = cleaned.find_first_of("0123456789");  // not the sign before the digits
      if (at == std::string::npos) at = 0;
      for (const std::string& lit : pp.inner[k]) {
        size_t found = lit.empty() ? std::string::npos : cleaned.find(lit, at);
        // A literal the user left out is passed over, so "5551234" is accepted too.
        if (found == std::string::npos) continue;
        cleaned.erase(found, lit.size());
        // The next literal is looked for from here on, which keeps them in the order of the
        // picture.
        at = found;
      }
      // rest now refers to cleaned, which is declared outside this block so that it is still alive
      // when the number is parsed.
      rest = cleaned;
    }
    // A section that does not yield a number is no failure yet; the next one is tried.
    if (!ParseUserNumber(rest, s, out)) continue;
    // Undoes the scaling of FormatSection: "12,5%" gives 0.125. It applies equally when the user
    // left off the per cent sign.
    if (sections[k].percent) {
      Decimal hundred, q;
      numlib::FromInt64(100, &hundred);
      numlib::Divide(*out, hundred, &q);
      *out = q;
    }
    // The negative section shows a magnitude, so "(5,00)" was parsed as 5 and becomes -5 here.
    // Zero is left without a sign.
    if (k == 1 && !out->IsZero()) out->neg = !out->neg;
    return true;
  }
  return false;
}

}  // namespace tools
