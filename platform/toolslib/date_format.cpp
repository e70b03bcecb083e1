// Dates and times as users see them: the date pictures (tokens d M y h H m s f AMPM and
// literal text), the symbolic pictures of the settings, and the free reading of typed
// dates and times without a picture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolslib/tools_internal.h"

namespace tools {
namespace {

// Names are held as Windows-1252 bytes, \xE4 being the a umlaut. Months are indexed by month - 1
// and days from Sunday = 0, the numbering WeekdayOf returns. The long tables serve both for
// writing and for recognising typed names, the short ones for writing.
const char* const kMonthsDe[12] = {"Januar", "Februar", "M\xE4rz",   "April",   "Mai",      "Juni",
                                   "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char* const kMonthsDeShort[12] = {"Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep",    "Okt", "Nov", "Dez"};
const char* const kMonthsEn[12] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthsEnShort[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDaysDe[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                "Donnerstag", "Freitag", "Samstag"};
const char* const kDaysDeShort[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const char* const kDaysEn[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
const char* const kDaysEnShort[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

enum class DT { kDay, kWeekday, kMonth, kYear, kHour12, kHour24, kMinute, kSecond, kFraction,
                kAmPm, kLiteral };

struct DateToken {
  DT kind;
  // Not the raw run length in each case: three or more h store two less, f stores at most 6, and
  // literals and AM/PM store 0.
  int count = 0;     // letters in the token
  std::string text;  // literal text
};

// The weekday is left out on purpose of both groups: it fixes no date, so a picture of nothing but
// dddd can be written but not parsed.
bool IsDatePart(DT k) { return k == DT::kDay || k == DT::kMonth || k == DT::kYear; }
bool IsTimePart(DT k) {
  return k == DT::kHour12 || k == DT::kHour24 || k == DT::kMinute || k == DT::kSecond ||
         k == DT::kFraction || k == DT::kAmPm;
}

// Tests for an AM/PM marker at i, written wholly in capitals or wholly in small letters. len is
// set only on a match, and i must lie inside p.
bool IsAmPmAt(std::string_view p, size_t i, size_t* len) {
  for (std::string_view m : {"AM/PM", "am/pm", "AMPM", "ampm"}) {
    if (p.substr(i, m.size()) == m) {
      *len = m.size();
      return true;
    }
  }
  return false;
}

// Cuts a picture into tokens by runs of the same letter: dd.MM.yyyy becomes day(2), ".", month(2),
// ".", year(4). Returns false for an unclosed quote or a backslash at the very end; out may then
// hold the tokens read so far.
bool Tokenize(std::string_view p, std::vector<DateToken>* out) {
  out->clear();
  bool ampm = false;
  // The marker usually stands after the hours, so the whole picture is searched first; otherwise
  // an h could not be classed as 12-hour or 24-hour when the main loop reaches it.
  for (size_t i = 0, len; i < p.size(); ++i)
    if (IsAmPmAt(p, i, &len)) ampm = true;
  // Neighbouring literal pieces are joined, so quoted, escaped and plain separator text in a row
  // ends up as one token.
  auto literal = [&](std::string_view t) {
    if (!out->empty() && out->back().kind == DT::kLiteral) out->back().text.append(t);
    else out->push_back({DT::kLiteral, 0, std::string(t)});
  };
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    size_t len;
    // Must come before the run scan, which would take the m of "ampm" for minutes.
    if (IsAmPmAt(p, i, &len)) {
      out->push_back({DT::kAmPm, 0, {}});
      i += len;
      continue;
    }
    if (c == '"' || c == '\'') {
      size_t end = p.find(c, i + 1);
      if (end == std::string_view::npos) return false;
      literal(p.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= p.size()) return false;
      literal(p.substr(i + 1, 1));
      i += 2;
      continue;
    }
    size_t j = i;
    while (j < p.size() && p[j] == c) ++j;
    int n = static_cast<int>(j - i);
    switch (c) {
      // One or two d are the day number, three or more the weekday name.
      case 'd': out->push_back({n >= 3 ? DT::kWeekday : DT::kDay, n, {}}); break;
      case 'M': out->push_back({DT::kMonth, n, {}}); break;
      case 'y': out->push_back({DT::kYear, n, {}}); break;
      case 'h':
        // Three or more h ask for 24 hours even beside AM/PM. Two letters are taken off to get the
        // width: hhh acts like H and hhhh like HH.
        if (n >= 3) out->push_back({DT::kHour24, n - 2, {}});
        else out->push_back({ampm ? DT::kHour12 : DT::kHour24, n, {}});
        break;
      case 'H': out->push_back({DT::kHour24, n, {}}); break;
      case 'm': out->push_back({DT::kMinute, n, {}}); break;
      case 's': out->push_back({DT::kSecond, n, {}}); break;
      // Times carry microseconds, so there are no more than six fraction digits to show.
      case 'f': out->push_back({DT::kFraction, n > 6 ? 6 : n, {}}); break;
      default: literal(p.substr(i, j - i)); break;
    }
    i = j;
  }
  return true;
}

bool IsSymbolic(std::string_view p) {
  while (!p.empty() && IsBlank(p.front())) p.remove_prefix(1);
  while (!p.empty() && IsBlank(p.back())) p.remove_suffix(1);
  return p == "S" || p == "L" || p == "T" || p == "E";
}

struct ParsedDatePicture {
  bool used = false;
  bool valid = false;
  std::string picture;
  std::vector<DateToken> tokens;
  bool hasDate = false, hasTime = false, hour12 = false;
};

// The tokens of a picture (symbolic pictures expanded), kept per thread for the few
// pictures a run uses.
const ParsedDatePicture& ParsedDate(std::string_view picture, const ConvSettings& s) {
  std::string expanded;
  if (IsSymbolic(picture)) {
    expanded = ExpandSymbolicPicture(picture, s);
    // From here the view points into the local string, which is why the slot below takes its own
    // copy of the text.
    picture = expanded;
  }
  constexpr int kSlots = 8;
  thread_local ParsedDatePicture cache[kSlots];
  thread_local int next = 0;
  for (const auto& c : cache)
    if (c.used && c.picture == picture) return c;
  ParsedDatePicture& c = cache[next];
  next = (next + 1) % kSlots;
  // Tells a filled slot from a fresh one, whose empty text would otherwise match an empty picture.
  // Invalid pictures are kept too, with valid false, so they are not tokenized again while they
  // stay in the ring.
  c.used = true;
  c.picture.assign(picture);
  c.valid = Tokenize(picture, &c.tokens);
  c.hasDate = c.hasTime = c.hour12 = false;
  for (const auto& t : c.tokens) {
    if (IsDatePart(t.kind)) c.hasDate = true;
    if (IsTimePart(t.kind)) c.hasTime = true;
    if (t.kind == DT::kHour12) c.hour12 = true;
  }
  return c;
}

// Returns 0 for a month outside 1 to 12, so that Finish refuses any day in it. Leap years follow
// the Gregorian rule: 1900 has 28 days in February, 2000 has 29.
int DaysIn(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Returns 0 for Sunday to 6 for Saturday, or -1 if the date cannot be turned into a day number.
int WeekdayOf(int y, int m, int d) {
  // Zeller-free: day number modulo 7 (30 December 1899 was a Saturday).
  DbNumber n;
  if (!NumFromDateTime(y, m, d, 0, 0, 0, 0, &n)) return -1;
  int64_t days;
  if (!NumToInt64(&n, &days)) return -1;
  // Day 0 is a Saturday, hence the 6; the 7 keeps the sum positive for days before it. Day 1 gives
  // (1 + 7 + 6) % 7 = 0, Sunday, and day -1 gives (-1 + 7 + 6) % 7 = 5, Friday.
  return static_cast<int>(((days % 7) + 7 + 6) % 7);
}

// Case-insensitive comparison of a text prefix with a name (Windows-1252).
bool NameMatches(std::string_view word, const char* name, size_t minLen) {
  size_t n = std::strlen(name);
  if (word.size() < minLen || word.size() > n) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (UpperChar(word[k]) != UpperChar(name[k])) return false;
  return true;
}

// Returns 1 to 12, or 0 if the word is no month. German and English names are both tried whatever
// the settings say. Three letters are the least that keep Juni and Juli or March and May apart.
int MonthFromWord(std::string_view w) {
  if (w.size() >= 3 && w.back() == '.') w.remove_suffix(1);
  for (int m = 0; m < 12; ++m) {
    if (NameMatches(w, kMonthsDe[m], 3) || NameMatches(w, kMonthsEn[m], 3)) return m + 1;
    // "Mrz" and "Maerz" as typed without the umlaut.
    if (m == 2 && (NameMatches(w, "Mrz", 3) || NameMatches(w, "Maerz", 4))) return 3;
  }
  return 0;
}

// Two letters are enough here, as the German short forms have no more. Which day it is does not
// matter to the callers, so a weekday that contradicts the date is not noticed.
bool IsWeekdayWord(std::string_view w) {
  if (!w.empty() && w.back() == '.') w.remove_suffix(1);
  for (int d = 0; d < 7; ++d)
    if (NameMatches(w, kDaysDe[d], 2) || NameMatches(w, kDaysEn[d], 2)) return true;
  return false;
}

// 1 AM, 2 PM, 0 neither.
int AmPmFromWord(std::string_view w, const ConvSettings& s) {
  std::string u;
  for (char c : w)
    if (c != '.') u.push_back(UpperChar(c));
  auto eq = [&](std::string_view t) {
    std::string v;
    for (char c : t)
      if (c != '.') v.push_back(UpperChar(c));
    // An empty setting must not match, or an empty word would count as AM.
    return !v.empty() && v == u;
  };
  if (eq(s.am) || u == "AM" || u == "A") return 1;
  if (eq(s.pm) || u == "PM" || u == "P") return 2;
  return 0;
}

// Years typed with one or two digits fall into 1950 to 2049: 49 becomes 2049, 50 becomes 1950. The
// count of digits typed decides, not the value, so "0049" stays the year 49.
int WindowYear(int y, int digits) {
  if (digits <= 2) return y < 50 ? 2000 + y : 1900 + y;
  return y;
}

// The common last step of both parsers: turns 12-hour times into 24-hour ones, clears the half
// that was not asked for and checks the ranges. Hours must be converted before the check: 12 AM
// becomes 0, 12 PM stays 12 and 3 PM becomes 15.
bool Finish(NumDateParts* out, bool hasDate, bool hasTime, int ampm) {
  if (ampm) {
    // With AM or PM given, hours 0 and 13 and above are refused rather than reinterpreted.
    if (out->hour < 1 || out->hour > 12) return false;
    if (ampm == 1 && out->hour == 12) out->hour = 0;
    if (ampm == 2 && out->hour != 12) out->hour += 12;
  }
  if (!hasDate) out->year = out->month = out->day = 0;
  if (!hasTime) out->hour = out->minute = out->second = 0, out->microsecond = 0;
  // The month needs no test of its own, since DaysIn gives 0 for a bad one and any day from 1 up
  // is then too large.
  if (hasDate && (out->year < 1 || out->year > 9999 || out->day < 1 ||
                  out->day > DaysIn(out->year, out->month)))
    return false;
  return out->hour <= 23 && out->minute <= 59 && out->second <= 59 &&
         out->microsecond <= 999999;
}

}  // namespace

// Builds the time picture from the settings. With 24 hours, leading zeros and ":" it is
// HH':'mm':'ss; with 12 hours and no leading zero it is h':'mm':'ss AMPM.
std::string TimePicture(const ConvSettings& s) {
  std::string sep(s.timeSep.empty() ? ":" : s.timeSep);
  // Separators are literal text in the picture.
  std::string q = "'" + sep + "'";
  if (s.time24) return std::string(s.timeLeadZero ? "HH" : "H") + q + "mm" + q + "ss";
  return std::string(s.timeLeadZero ? "hh" : "h") + q + "mm" + q + "ss AMPM";
}

// S and L give the short and the long date, T and E the same with the time added. Other pictures
// come back unchanged, with their outer blanks.
std::string ExpandSymbolicPicture(std::string_view picture, const ConvSettings& s) {
  std::string_view p = picture;
  while (!p.empty() && IsBlank(p.front())) p.remove_prefix(1);
  while (!p.empty() && IsBlank(p.back())) p.remove_suffix(1);
  if (p == "S") return std::string(s.shortDate);
  if (p == "L") return std::string(s.longDate);
  if (p == "T") return std::string(s.shortDate) + " " + TimePicture(s);
  if (p == "E") return std::string(s.longDate) + " " + TimePicture(s);
  return std::string(picture);
}

bool ValidDatePicture(std::string_view picture) {
  std::vector<DateToken> toks;
  if (!Tokenize(picture, &toks)) return false;
  // A picture needs at least one token that is not literal. The symbolic letters tokenize as plain
  // literals, so they are accepted by name below.
  for (const auto& t : toks)
    if (t.kind != DT::kLiteral) return true;
  std::string_view p = picture;
  return p == "S" || p == "L" || p == "T" || p == "E";
}

namespace {

// Where formatted date text goes: a growing string, or a buffer of fixed room that
// remembers running out of it.
struct StringSink {
  std::string* out;
  void Put(char c) { out->push_back(c); }
  void Put2(const char* two) { out->append(two, 2); }
  void Put(std::string_view t) { out->append(t); }
};
// Writes into caller's memory and adds no NUL. A piece that does not fit is dropped and sets full,
// which stays set; a later, shorter piece may still be written, so the content counts only while
// full is false.
struct BufferSink {
  char* p;
  char* end;
  bool full = false;
  void Put(char c) {
    if (p == end) full = true;
    else *p++ = c;
  }
  void Put2(const char* two) {
    if (end - p < 2) {
      full = true;
      return;
    }
    p[0] = two[0];
    p[1] = two[1];
    p += 2;
  }
  void Put(std::string_view t) {
    if (static_cast<size_t>(end - p) < t.size()) {
      full = true;
      return;
    }
    std::memcpy(p, t.data(), t.size());
    p += t.size();
  }
};

// v zero-padded to width digits (a minus sign before them), put at once.
template <class Sink>
void PutNumber(Sink& out, long v, int width) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Days, months, hours, minutes, seconds and four-digit years, as nearly every date has.
  if (v >= 0 && v < 100 && width <= 2) {
    if (v < 10 && width < 2) out.Put(static_cast<char>('0' + v));
    else out.Put2(kPairs + 2 * v);
    return;
  }
  // A four-digit year goes out as two pairs: 2026 as 20 and 26.
  if (v >= 1000 && v < 10000 && width <= 4) {
    out.Put2(kPairs + 2 * (v / 100));
    out.Put2(kPairs + 2 * (v % 100));
    return;
  }
  char t[48];
  char* end = t + sizeof t;
  char* p = end;
  // Negating in unsigned arithmetic also works for the smallest long, whose positive value a long
  // cannot hold.
  unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  while (u >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  // One or two digits remain. A lone digit is written singly, which also makes 0 come out as "0";
  // the padding then brings it to the width.
  if (u >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * u, 2);
  } else {
    *--p = static_cast<char>('0' + u);
  }
  // Keeps the padding and the sign within t.
  if (width > 24) width = 24;
  while (end - p < width) *--p = '0';
  if (v < 0) *--p = '-';
  out.Put(std::string_view(p, end - p));
}

template <class Sink>
void WriteDate(Sink& out, const NumDateParts& pt, const std::vector<DateToken>& toks, bool english,
               std::string_view am, std::string_view pm) {
  for (const auto& t : toks) {
    switch (t.kind) {
      case DT::kLiteral: out.Put(t.text); break;
      case DT::kDay: PutNumber(out, pt.day, t.count >= 2 ? 2 : 1); break;
      case DT::kWeekday: {
        int wd = WeekdayOf(pt.year, pt.month, pt.day);
        if (wd >= 0)
          out.Put(t.count == 3 ? (english ? kDaysEnShort : kDaysDeShort)[wd]
                               : (english ? kDaysEn : kDaysDe)[wd]);
        break;
      }
      case DT::kMonth:
        if (t.count <= 2) {
          PutNumber(out, pt.month, t.count);
        } else if (pt.month >= 1 && pt.month <= 12) {
          out.Put(t.count == 3 ? (english ? kMonthsEnShort : kMonthsDeShort)[pt.month - 1]
                               : (english ? kMonthsEn : kMonthsDe)[pt.month - 1]);
        }
        break;
      case DT::kYear:
        // y and yy show the last two digits, so 2005 gives "05"; longer runs show at least four,
        // so 987 gives "0987".
        if (t.count <= 2) PutNumber(out, pt.year % 100, 2);
        else PutNumber(out, pt.year, 4);
        break;
      case DT::kHour12: {
        // 0 and 12 both show as 12, and 13 shows as 1.
        int h = pt.hour % 12;
        PutNumber(out, h == 0 ? 12 : h, t.count >= 2 ? 2 : 1);
        break;
      }
      case DT::kHour24: PutNumber(out, pt.hour, t.count >= 2 ? 2 : 1); break;
      case DT::kMinute: PutNumber(out, pt.minute, t.count >= 2 ? 2 : 1); break;
      case DT::kSecond: PutNumber(out, pt.second, t.count >= 2 ? 2 : 1); break;
      case DT::kFraction: {
        char us[8];
        BufferSink digits{us, us + sizeof us};
        // All six digits are written first and then cut to the token's width, so fractions are
        // truncated, not rounded: 45678 microseconds are "045678", and fff shows "045".
        PutNumber(digits, pt.microsecond % 1000000, 6);
        out.Put(std::string_view(us, std::min<size_t>(digits.p - us, t.count)));
        break;
      }
      case DT::kAmPm: {
        bool isPm = pt.hour >= 12;
        std::string_view text = isPm ? pm : am;
        out.Put(text.empty() ? (isPm ? "PM" : "AM") : text);
        break;
      }
    }
  }
}

}  // namespace

// An invalid picture returns false and leaves out as it was; otherwise the old content is
// replaced.
bool FormatDatePicture(const NumDateParts& pt, std::string_view picture, const ConvSettings& s,
                       std::string* out) {
  const ParsedDatePicture& pp = ParsedDate(picture, s);
  if (!pp.valid) return false;
  out->clear();
  StringSink sink{out};
  WriteDate(sink, pt, pp.tokens, s.english, s.am, s.pm);
  return true;
}

// Defined here so that DateToken stays private to the implementation.
struct DateForm::Tokens {
  std::vector<DateToken> list;
};

DateForm::DateForm() = default;
// Has to stand after Tokens is complete, because destroying tokens_ deletes one.
DateForm::~DateForm() = default;

// Prepares a picture once for many calls of Format. Tokens, language and AM/PM texts are taken
// over into the form, since the ring slot behind pp may be refilled by other pictures. Calling it
// again replaces the earlier picture.
bool DateForm::Make(std::string_view picture, const ConvSettings& s) {
  const ParsedDatePicture& pp = ParsedDate(picture, s);
  valid_ = pp.valid;
  if (!tokens_) tokens_ = std::make_unique<Tokens>();
  tokens_->list = pp.tokens;
  english_ = s.english;
  am_.assign(s.am);
  pm_.assign(s.pm);
  return valid_;
}

// Returns the number of characters written, without a terminating NUL, or -1 for an invalid
// picture or too little room; in the latter case part of the text may already be in out.
int DateForm::Format(const NumDateParts& parts, char* out, size_t room) const {
  if (!valid_) return -1;
  BufferSink sink{out, out + room};
  WriteDate(sink, parts, tokens_->list, english_, am_, pm_);
  return sink.full ? -1 : static_cast<int>(sink.p - out);
}

// Walks picture and text side by side, one token at a time. It is lenient about blanks and
// separators but needs day, month and year whenever the picture has any of them. On false, out may
// hold the parts read so far.
bool ParseDatePicture(std::string_view text, std::string_view picture, const ConvSettings& s,
                      NumDateParts* out) {
  std::memset(out, 0, sizeof *out);
  const ParsedDatePicture& pp = ParsedDate(picture, s);
  if (!pp.valid) return false;
  const std::vector<DateToken>& toks = pp.tokens;
  bool hasDate = pp.hasDate, hasTime = pp.hasTime, any = false;
  if (!hasDate && !hasTime) return false;
  bool gotYear = false, gotMonth = false, gotDay = false;
  int ampm = 0;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  for (size_t k = 0; k < toks.size(); ++k) {
    const DateToken& t = toks[k];
    if (t.kind != DT::kLiteral)
      while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) {
      // A text that ends early leaves the remaining time parts at zero.
      bool onlyTime = true;
      for (size_t r = k; r < toks.size(); ++r)
        if (toks[r].kind != DT::kLiteral && !IsTimePart(toks[r].kind)) onlyTime = false;
      // For dd.MM.yyyy HH:mm the text "21.12.2026" is thus enough and means midnight. The test of
      // any keeps a blank text from passing as a time of zero.
      if (onlyTime && any) break;
      return false;
    }
    if (t.kind == DT::kLiteral) {
      // A literal is matched character by character. A different separator is accepted, so
      // "21/12/2026" fits dd.MM.yyyy, but a digit, letter or blank in its place ends the parse.
      for (char c : t.text) {
        if (i >= text.size()) break;
        if (text[i] == c) {
          ++i;
        } else if (IsBlank(c)) {
          // a blank in the picture matches no blank as well
        } else if (!IsDigit(text[i]) && !IsLetter(text[i]) && !IsBlank(text[i])) {
          ++i;  // another separator where the picture has one
        } else {
          return false;
        }
        if (IsBlank(c))
          while (i < text.size() && IsBlank(text[i])) ++i;
      }
      continue;
    }
    // Weekdays, AM/PM and written months are read as words. A month token of three or more letters
    // falls through to the numbers when the text has a digit there, so "12" also fits MMM.
    if (t.kind == DT::kWeekday || t.kind == DT::kAmPm || (t.kind == DT::kMonth && t.count >= 3 &&
                                                          !IsDigit(text[i]))) {
      size_t j = i;
      while (j < text.size() && (IsLetter(text[j]) || text[j] == '.' || text[j] == '/')) ++j;
      std::string_view w = text.substr(i, j - i);
      if (t.kind == DT::kMonth) {
        int m = MonthFromWord(w);
        if (!m) return false;
        out->month = static_cast<WORD>(m);
        gotMonth = true;
      } else if (t.kind == DT::kAmPm) {
        ampm = AmPmFromWord(w, s);
        // A missing AM/PM is allowed and leaves the hour as typed; a word that is neither is
        // refused.
        if (!ampm && !w.empty()) return false;
      } else if (!IsWeekdayWord(w)) {
        return false;
      }
      i = j;
      any = true;
      continue;
    }
    // Numbers: as many digits as the token's width when the next token is a number too
    // (yyyyMMdd), else one or two (up to four for years, six for fractions).
    bool packed = k + 1 < toks.size() && toks[k + 1].kind != DT::kLiteral &&
                  toks[k + 1].kind != DT::kAmPm;
    // Two digits are the usual limit. In yyyyMMdd the tokens touch, so the year must stop after
    // four digits and the month after two to split "20261221" into 2026, 12 and 21.
    int maxDigits = t.kind == DT::kYear ? 4 : (t.kind == DT::kFraction ? t.count : 2);
    if (t.kind == DT::kFraction && !packed) maxDigits = 6;
    if (packed) maxDigits = t.kind == DT::kYear ? (t.count <= 2 ? 2 : 4) : std::max(t.count, 2);
    // Sets the fraction again, because the line above would let a single f take two digits.
    if (t.kind == DT::kFraction && packed) maxDigits = t.count;
    size_t j = i;
    long v = 0;
    while (j < text.size() && IsDigit(text[j]) && static_cast<int>(j - i) < maxDigits)
      v = v * 10 + (text[j++] - '0');
    int digits = static_cast<int>(j - i);
    if (digits == 0) return false;
    switch (t.kind) {
      case DT::kDay: out->day = static_cast<WORD>(v); gotDay = true; break;
      case DT::kMonth: out->month = static_cast<WORD>(v); gotMonth = true; break;
      // The digits typed count here, not the picture's width: "26" becomes 2026 under yyyy as
      // well.
      case DT::kYear: out->year = static_cast<WORD>(WindowYear(static_cast<int>(v), digits)); gotYear = true; break;
      case DT::kHour12:
      case DT::kHour24: out->hour = static_cast<WORD>(v); break;
      case DT::kMinute: out->minute = static_cast<WORD>(v); break;
      case DT::kSecond: out->second = static_cast<WORD>(v); break;
      case DT::kFraction: {
        long us = v;
        // Scales to microseconds by the digits typed: "5" becomes 500000 and "045" becomes 45000.
        for (int d = digits; d < 6; ++d) us *= 10;
        out->microsecond = static_cast<DWORD>(us);
        break;
      }
      default: break;
    }
    i = j;
    any = true;
  }
  while (i < text.size() && IsBlank(text[i])) ++i;
  // Anything left over makes the whole text invalid.
  if (i != text.size()) return false;
  if (hasDate && !(gotYear && gotMonth && gotDay)) return false;
  // 12-hour digits typed without AM/PM stand as they are (a 24-hour reading).
  return Finish(out, hasDate, hasTime, pp.hour12 ? ampm : 0);
}

// Reads a text without a picture in two passes: first it is cut into numbers and words, then the
// date and the time are taken from the front of that list. kind decides whether a date must come,
// a time must come, or a time may follow the date.
bool ParseDateFree(std::string_view text, int kind, int dateOrder, std::string_view orderPicture,
                   const ConvSettings& s, NumDateParts* out) {
  std::memset(out, 0, sizeof *out);
  // Split into numbers and words; separators only divide.
  struct Part {
    bool number;
    long value;
    int digits;
    std::string_view word;
    char sepAfter;
  };
  std::vector<Part> parts;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsDigit(c)) {
      size_t j = i;
      long v = 0;
      while (j < text.size() && IsDigit(text[j])) {
        // Stops adding after nine digits so that v cannot overflow, while the digit count goes on.
        if (j - i < 9) v = v * 10 + (text[j] - '0');
        ++j;
      }
      parts.push_back({true, v, static_cast<int>(j - i), {}, 0});
      i = j;
    } else if (IsLetter(c)) {
      size_t j = i;
      while (j < text.size() && IsLetter(text[j])) ++j;
      parts.push_back({false, 0, 0, text.substr(i, j - i), 0});
      i = j;
    } else {
      // Remembers the first separator that is not a blank, so "10 : 30" still reads as hours and
      // minutes. The time part below depends on it.
      if (!parts.empty() && !IsBlank(c) && !parts.back().sepAfter) parts.back().sepAfter = c;
      ++i;
    }
  }
  size_t p = 0;
  bool hasDate = kind != TCK_TIME;
  if (hasDate) {
    while (p < parts.size() && !parts[p].number && IsWeekdayWord(parts[p].word)) ++p;
    // Collect three date components: numbers and at most one month name.
    std::vector<Part> comp;
    int monthWord = 0;
    // Stops at three components, so that in "21.12.2026 10:30" the 10 is left for the time.
    while (p < parts.size() && comp.size() + (monthWord ? 1 : 0) < 3) {
      if (parts[p].number) {
        comp.push_back(parts[p]);
      } else {
        int m = MonthFromWord(parts[p].word);
        if (!m || monthWord) break;
        monthWord = m;
      }
      ++p;
    }
    int y = 0, m = 0, d = 0, yDigits = 4;
    if (monthWord) {
      if (comp.size() != 2) return false;
      // Day and year in the order typed; a number above 31 or of four digits is the year.
      int yi = (comp[0].digits >= 3 || comp[0].value > 31) ? 0 : 1;
      y = static_cast<int>(comp[yi].value);
      yDigits = comp[yi].digits;
      d = static_cast<int>(comp[1 - yi].value);
      m = monthWord;
    } else {
      if (comp.size() != 3) return false;
      int order = dateOrder;  // 0 MDY, 1 DMY, 2 YMD
      // The order of the first d, M and y overrides dateOrder: MM/dd/yyyy gives 0, dd.MM.yyyy
      // gives 1 and yyyy-MM-dd gives 2. If one of the letters is absent, dateOrder stands.
      if (!orderPicture.empty()) {
        size_t pd = orderPicture.find('d'), pm = orderPicture.find('M'), py = orderPicture.find('y');
        if (pd != std::string_view::npos && pm != std::string_view::npos &&
            py != std::string_view::npos)
          order = py < pm ? 2 : (pm < pd ? 0 : 1);
      }
      // A first number of three or more digits can be no day or month, so this beats both orders
      // above.
      if (comp[0].digits >= 3) order = 2;  // 2026-12-21
      long a = comp[0].value, b = comp[1].value, c = comp[2].value;
      if (order == 2) y = a, m = b, d = c, yDigits = comp[0].digits;
      else if (order == 0) m = a, d = b, y = c, yDigits = comp[2].digits;
      else d = a, m = b, y = c, yDigits = comp[2].digits;
    }
    out->year = static_cast<WORD>(WindowYear(y, yDigits));
    out->month = static_cast<WORD>(m);
    out->day = static_cast<WORD>(d);
    if (p < parts.size() && !parts[p].number && (parts[p].word == "T" || parts[p].word == "t"))
      ++p;  // 2026-12-21T10:00
  }
  bool hasTime = false;
  int ampm = 0;
  if (p < parts.size()) {
    // Parts after a complete date can only be a time, which a pure date must not have.
    if (kind == TCK_DATE) return false;
    // h[:mm[:ss[.f]]] [AM|PM]
    long fields[3] = {0, 0, 0};
    int n = 0;
    while (p < parts.size() && parts[p].number && n < 3) {
      // Run-together times such as "1030" are refused.
      if (parts[p].digits > 2) return false;
      fields[n++] = parts[p].value;
      char sep = parts[p].sepAfter;
      ++p;
      // Another separator, or just a blank, ends the time fields; the number after it then makes
      // the text fail further down.
      if (n == 3 || !(sep == ':' || sep == '.' || (s.timeSep.size() == 1 && sep == s.timeSep[0])))
        break;
    }
    // A fraction needs all three fields before it and a dot or comma after the seconds:
    // 10:00:05.25 gives 250000 microseconds.
    if (n == 3 && p < parts.size() && parts[p].number && parts[p - 1].sepAfter &&
        (parts[p - 1].sepAfter == '.' || parts[p - 1].sepAfter == ',')) {
      long us = parts[p].value;
      int digits = parts[p].digits;
      if (digits > 6) return false;
      for (int d = digits; d < 6; ++d) us *= 10;
      out->microsecond = static_cast<DWORD>(us);
      ++p;
    }
    if (p < parts.size() && !parts[p].number) {
      ampm = AmPmFromWord(parts[p].word, s);
      if (!ampm) return false;
      ++p;
    }
    // A single number is too vague for a time unless AM or PM follows: "10" fails, "10 PM" is
    // 22:00.
    if (n == 0 || (n == 1 && !ampm)) return false;
    out->hour = static_cast<WORD>(fields[0]);
    out->minute = static_cast<WORD>(fields[1]);
    out->second = static_cast<WORD>(fields[2]);
    hasTime = true;
  }
  // Parts that nobody consumed make the text invalid; trailing separators do not, as they form no
  // part.
  if (p != parts.size()) return false;
  if (kind == TCK_TIME && !hasTime) return false;
  return Finish(out, hasDate, hasTime, ampm);
}

}  // namespace tools
