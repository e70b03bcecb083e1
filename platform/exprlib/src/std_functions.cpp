// The standard function library (FUNDEFINEFUNCTIONS): text, number, date and conversion
// functions, each with its evaluation and its SQL form for SQLite and PostgreSQL.
//
// All of them are registered with the callback name "FunStandard", one exported
// procedure that serves every standard function by the name it is called under. The
// evaluator recognises that procedure and calls the functions directly, without the
// callback protocol's string blocks.
#include <cstring>
#include <ctime>

#include "platform/exprlib/src/expr_internal.h"
#include "platform/win/exports.h"

namespace xev {
namespace {

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. False means either a null or a
// value outside int64_t; callers that must tell the two apart test number.len themselves.
bool Int(const Value& v, int64_t* out) {
  if (v.number.len == 0) return false;
  DbNumber t;
  if (!NumTruncate(&t, &v.number, 0)) return false;
  return NumToInt64(&t, out);
}

void Number(Value* out, int64_t v) {
  out->type = XEV_NUMBER;
  NumFromInt64(v, &out->number);
}

// A number or date is null when its len is 0. Text is skipped here, so an empty text does not
// count as null.
bool AnyNull(const Value* a, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i].type != XEV_TEXT && a[i].number.len == 0) return true;
  return false;
}

// Case mapping for Windows-1252 bytes, independent of the C locale. 0xF7 is the division sign amid
// the accented letters and has to stay as it is. The pairs at 0x8A/0x9A, 0x8C/0x9C and 0x8E/0x9E
// lie 16 apart instead of 32, and 0xFF has its capital at 0x9F.
unsigned char UpperChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
  if (c == 0xFF) return 0x9F;
  return c;
}
// The reverse of UpperChar, leaving out the multiplication sign 0xD7. The range must stop at 0xDE:
// the sharp s at 0xDF has no partner in this code page, and adding 32 would turn it into 0xFF.
unsigned char LowerChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
  if (c == 0x9F) return 0xFF;
  return c;
}

// ---- text ----
bool FnUpper(const Value* a, int, Value* out) {
  out->text = a[0].text;
  for (char& c : out->text) c = static_cast<char>(UpperChar(c));
  return true;
}
bool FnLower(const Value* a, int, Value* out) {
  out->text = a[0].text;
  for (char& c : out->text) c = static_cast<char>(LowerChar(c));
  return true;
}
bool FnLength(const Value* a, int, Value* out) {
  // Counts bytes, which equals characters because the text is in a single-byte code page.
  Number(out, static_cast<int64_t>(a[0].text.size()));
  return true;
}
// Characters from position start (1-based) on, count of them when given; positions
// before the first character count, as in SQL.
bool FnSubstr(const Value* a, int n, Value* out) {
  int64_t start, count = INT64_MAX;
  // A null start succeeds and leaves the text empty, while a start that does not fit int64_t fails
  // the call. Left and Right treat their count the same way.
  if (!Int(a[1], &start)) return a[1].number.len == 0;
  // A null count means the same as no count: everything up to the end of the text.
  if (n > 2 && a[2].number.len != 0) {
    if (!Int(a[2], &count) || count < 0) return false;
  }
  const std::string& s = a[0].text;
  // end is exclusive and is computed from the unclamped start, so positions before the text use up
  // the count. Substr("ABCDE", -1, 4) has end 3, from 1 and to 3, and gives "AB".
  int64_t end = count == INT64_MAX ? INT64_MAX : start + count;
  int64_t from = std::max<int64_t>(start, 1);
  if (end <= from || from > static_cast<int64_t>(s.size())) return true;
  // The limit is size + 1 because to is an exclusive, 1-based position.
  int64_t to = std::min<int64_t>(end, static_cast<int64_t>(s.size()) + 1);
  out->text = s.substr(from - 1, to - from);
  return true;
}
bool FnLeft(const Value* a, int, Value* out) {
  int64_t k;
  if (!Int(a[1], &k)) return a[1].number.len == 0;
  if (k > 0) out->text = a[0].text.substr(0, std::min<int64_t>(k, a[0].text.size()));
  return true;
}
bool FnRight(const Value* a, int, Value* out) {
  int64_t k;
  if (!Int(a[1], &k)) return a[1].number.len == 0;
  const std::string& s = a[0].text;
  // Testing k against the size first keeps s.size() - k from wrapping below zero. A count of zero
  // or less gives an empty text.
  if (k > 0) out->text = k >= static_cast<int64_t>(s.size()) ? s : s.substr(s.size() - k);
  return true;
}
bool FnTrim(const Value* a, int, Value* out) {
  const std::string& s = a[0].text;
  size_t b = s.find_first_not_of(' ');
  // A text of nothing but spaces finds no first character and leaves the result empty. Tabs and
  // line breaks are kept, since the search looks for spaces alone.
  if (b != std::string::npos) out->text = s.substr(b, s.find_last_not_of(' ') - b + 1);
  return true;
}
bool FnLTrim(const Value* a, int, Value* out) {
  size_t b = a[0].text.find_first_not_of(' ');
  if (b != std::string::npos) out->text = a[0].text.substr(b);
  return true;
}
bool FnRTrim(const Value* a, int, Value* out) {
  size_t e = a[0].text.find_last_not_of(' ');
  if (e != std::string::npos) out->text = a[0].text.substr(0, e + 1);
  return true;
}
bool FnReplace(const Value* a, int, Value* out) {
  const std::string &s = a[0].text, &from = a[1].text, &to = a[2].text;
  // An empty search text would match at i again and again without moving forward, so the loop
  // below could not finish by reaching the end.
  if (from.empty()) {
    out->text = s;
    return true;
  }
  std::string r;
  size_t i = 0;
  for (;;) {
    size_t k = s.find(from, i);
    if (k == std::string::npos) break;
    // Copies the stretch before the match, then the replacement, and goes on behind the match.
    // Inserted text is therefore not searched again: replacing "aa" by "b" in "aaa" gives "ba".
    r.append(s, i, k - i);
    r += to;
    // Checked after each replacement, so that a long replacement text stops the loop early instead
    // of growing r for all matches.
    if (r.size() > XEV_MAX_TEXT) return false;
    i = k + from.size();
  }
  r.append(s, i);
  out->text = std::move(r);
  return true;
}
// The text to look for is the first argument and the text to search is the second, which is why
// the SQL templates name $2 before $1. The result is 1-based with 0 for not found; an empty search
// text gives 1.
bool FnPosition(const Value* a, int, Value* out) {
  size_t k = a[1].text.find(a[0].text);
  Number(out, k == std::string::npos ? 0 : static_cast<int64_t>(k + 1));
  return true;
}

// ---- numbers ----
bool FnAbs(const Value* a, int, Value* out) { return NumAbs(&out->number, &a[0].number); }
// Reads the optional second argument of Round and Trunc. Missing or null means 0 places; a value
// outside -130 to 130 makes the function fail.
bool Places(const Value* a, int n, int* places) {
  *places = 0;
  if (n < 2 || a[1].number.len == 0) return true;
  int64_t p;
  if (!Int(a[1], &p) || p < -130 || p > 130) return false;
  *places = static_cast<int>(p);
  return true;
}
bool FnRound(const Value* a, int n, Value* out) {
  int p;
  return Places(a, n, &p) && NumRound(&out->number, &a[0].number, p);
}
bool FnTrunc(const Value* a, int n, Value* out) {
  int p;
  return Places(a, n, &p) && NumTruncate(&out->number, &a[0].number, p);
}
// direction is -1 for floor and 1 for ceiling. Truncation already goes toward zero, so a further
// step is needed only when a fraction was lost and the number lies on the side of direction.
// Floor(-2.5) truncates to -2 and steps to -3; Floor(2.5) stays at 2.
bool FloorCeil(const Value* a, Value* out, int direction) {
  if (a[0].number.len == 0) return true;
  DbNumber t;
  if (!NumTruncate(&t, &a[0].number, 0)) return false;
  // The sign must come from the argument and not from t: -0.5 truncates to 0, which has lost its
  // sign, yet its floor is -1.
  if (NumCompare(&t, &a[0].number) != 0 && NumSign(&a[0].number) == direction) {
    DbNumber one;
    NumFromInt64(direction, &one);
    if (!NumAdd(&t, &t, &one)) return false;
  }
  out->number = t;
  return true;
}
bool FnFloor(const Value* a, int, Value* out) { return FloorCeil(a, out, -1); }
bool FnCeil(const Value* a, int, Value* out) { return FloorCeil(a, out, 1); }
bool FnMod(const Value* a, int, Value* out) {
  return NumMod(&out->number, &a[0].number, &a[1].number);
}
bool FnSign(const Value* a, int, Value* out) {
  // Returning true without writing a result yields null, because FunStandard sets out to null
  // before the call. The date functions rely on this too.
  if (a[0].number.len == 0) return true;
  Number(out, NumSign(&a[0].number));
  return true;
}

// ---- dates ----
struct Parts {
  int y, mo, d, h, mi, s, us;
};
// False covers both a null and a value that cannot be split, so callers test for null first when
// null should give null instead of an error.
bool Split(const Value& v, Parts* p) {
  return v.number.len != 0 && NumToDateTime(&v.number, &p->y, &p->mo, &p->d, &p->h, &p->mi, &p->s, &p->us);
}
// The field is a template argument, so each date part gets a plain function of its own whose
// address fits the eval column of kBuiltins.
template <int Parts::*field>
bool FnPart(const Value* a, int, Value* out) {
  Parts p;
  if (a[0].number.len == 0) return true;
  if (!Split(a[0], &p)) return false;
  Number(out, p.*field);
  return true;
}
// m must be 1 to 12, as it indexes the table. Century years are leap years only when divisible by
// 400: 2000 has a 29 February, 1900 does not.
int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}
// 1 = Monday ... 7 = Sunday.
int Weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as part of the year before, so that a leap day affects only the
  // dates after it. For 2024-02-29, y becomes 2023 and the sum is 2023 + 505 - 20 + 5 + 3 + 29 =
  // 2545, which leaves 4, a Thursday.
  if (m < 3) y -= 1;
  int w = (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;  // 0 = Sunday
  return w == 0 ? 7 : w;
}
bool FnWeekday(const Value* a, int, Value* out) {
  Parts p;
  if (a[0].number.len == 0) return true;
  if (!Split(a[0], &p)) return false;
  Number(out, Weekday(p.y, p.mo, p.d));
  return true;
}
bool FnMakeDate(const Value* a, int, Value* out) {
  if (AnyNull(a, 3)) return true;
  int64_t y, m, d;
  if (!Int(a[0], &y) || !Int(a[1], &m) || !Int(a[2], &d)) return false;
  // The order matters: year and month are checked before DaysIn is called, since it indexes a
  // table by month. An impossible date such as 30 February fails the call and does not give null.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysIn(static_cast<int>(y), static_cast<int>(m)))
    return false;
  return NumFromDateTime(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), 0, 0, 0, 0,
                         &out->number);
}
// Months later (or earlier); a day beyond the end of the new month becomes its last day.
bool FnAddMonths(const Value* a, int, Value* out) {
  if (AnyNull(a, 2)) return true;
  Parts p;
  int64_t k;
  if (!Split(a[0], &p) || !Int(a[1], &k) || k < -120000 || k > 120000) return false;
  // Counts months from year 0 with January as 0, so a year change needs no special case.
  // 2024-01-31 plus 1 gives 24289, which is year 2024 and month 2, and the day drops from 31 to
  // 29.
  int64_t months = static_cast<int64_t>(p.y) * 12 + (p.mo - 1) + k;
  // Keeps the result within years 1 to 9999. It also rules out negative counts, for which the
  // division and remainder below would give a wrong month.
  if (months < 12 || months >= 10000 * 12) return false;
  int y = static_cast<int>(months / 12), m = static_cast<int>(months % 12) + 1;
  int d = std::min(p.d, DaysIn(y, m));
  return NumFromDateTime(y, m, d, p.h, p.mi, p.s, p.us, &out->number);
}
bool Clock(Value* out, bool withTime) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  // tm_year counts from 1900 and tm_mon from 0. Without withTime the clock fields are zero, so
  // Today is midnight in local time.
  return NumFromDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, withTime ? t.tm_hour : 0,
                         withTime ? t.tm_min : 0, withTime ? t.tm_sec : 0, 0, &out->number);
}
bool FnToday(const Value*, int, Value* out) { return Clock(out, false); }
bool FnNow(const Value*, int, Value* out) { return Clock(out, true); }

// ---- conversions ----

bool FnToText(const Value* a, int, Value* out) {
  const Value& v = a[0];
  if (v.type == XEV_TEXT) {
    out->text = v.text;
    return true;
  }
  // A null number or date becomes an empty text.
  if (v.number.len == 0) return true;
  if (v.type == XEV_DATE) {
    Parts p;
    if (!Split(v, &p)) return false;
    char buf[40];
    // The time is written only when some part of it is not zero, so a date at midnight reads as a
    // plain date.
    if (p.h || p.mi || p.s || p.us)
      snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.y, p.mo, p.d, p.h, p.mi, p.s);
    else
      snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.y, p.mo, p.d);
    out->text = buf;
    return true;
  }
  char buf[NUM_TEXT_MAX];
  int n = NumToText(&v.number, buf, sizeof buf);
  out->text.assign(buf, n > 0 ? n : 0);
  return true;
}
// A text that is not a number gives NULL.
bool FnToNumber(const Value* a, int, Value* out) {
  // A text of 200 or more characters is not parsed at all and leaves the null that FunStandard put
  // in out.
  if (a[0].text.size() < 200 && !NumFromText(a[0].text.c_str(), &out->number)) NumSetNull(&out->number);
  return true;
}
bool FnToDate(const Value* a, int, Value* out) {
  uint8_t form;
  if (!ParseDateText(a[0].text, &out->number, &form)) NumSetNull(&out->number);
  return true;
}
bool FnIfNull(const Value* a, int, Value* out) {
  // Here an empty text does count as null. The chosen argument is then copied whole, so the result
  // takes over its type as well.
  bool null = a[0].type == XEV_TEXT ? a[0].text.empty() : a[0].number.len == 0;
  *out = null ? a[1] : a[0];
  return true;
}

constexpr uint8_t N = XEV_NUMBER, D = XEV_DATE, T = XEV_TEXT, A = kAnyType, S = kSameAsArg;

// SQL templates: $1..$4 stand for the arguments; one template per argument count from
// minArgs on, separated by a line feed.
const Builtin kBuiltins[] = {
    {"Upper", T, 1, 1, {T}, FnUpper, "upper($1)", "upper($1)"},
    {"Lower", T, 1, 1, {T}, FnLower, "lower($1)", "lower($1)"},
    {"Length", N, 1, 1, {T}, FnLength, "length($1)", "length($1)"},
    {"Substr", T, 2, 3, {T, N, N}, FnSubstr, "substr($1, $2)\nsubstr($1, $2, $3)",
     "substr($1, CAST($2 AS INTEGER))\nsubstr($1, CAST($2 AS INTEGER), CAST($3 AS INTEGER))"},
    {"Left", T, 2, 2, {T, N}, FnLeft, "substr($1, 1, max($2, 0))",
     "left($1, GREATEST(CAST($2 AS INTEGER), 0))"},
    {"Right", T, 2, 2, {T, N}, FnRight, "CASE WHEN $2 > 0 THEN substr($1, -($2)) ELSE '' END",
     "right($1, GREATEST(CAST($2 AS INTEGER), 0))"},
    {"Trim", T, 1, 1, {T}, FnTrim, "trim($1, ' ')", "btrim($1, ' ')"},
    {"LTrim", T, 1, 1, {T}, FnLTrim, "ltrim($1, ' ')", "ltrim($1, ' ')"},
    {"RTrim", T, 1, 1, {T}, FnRTrim, "rtrim($1, ' ')", "rtrim($1, ' ')"},
    {"Replace", T, 3, 3, {T, T, T}, FnReplace, "replace($1, $2, $3)", "replace($1, $2, $3)"},
    {"Position", N, 2, 2, {T, T}, FnPosition, "instr($2, $1)", "strpos($2, $1)"},
    {"Abs", N, 1, 1, {N}, FnAbs, "abs($1)", "abs($1)"},
    {"Round", N, 1, 2, {N, N}, FnRound, "round($1)\nround($1, $2)",
     "round(CAST($1 AS NUMERIC))\nround(CAST($1 AS NUMERIC), CAST($2 AS INTEGER))"},
    {"Trunc", N, 1, 2, {N, N}, FnTrunc, "trunc($1)\n(trunc(($1) * pow(10, $2)) / pow(10, $2))",
     "trunc(CAST($1 AS NUMERIC))\ntrunc(CAST($1 AS NUMERIC), CAST($2 AS INTEGER))"},
    {"Floor", N, 1, 1, {N}, FnFloor, "floor($1)", "floor($1)"},
    {"Ceil", N, 1, 1, {N}, FnCeil, "ceil($1)", "ceil($1)"},
    {"Mod", N, 2, 2, {N, N}, FnMod, "mod($1, $2)", "mod(CAST($1 AS NUMERIC), CAST($2 AS NUMERIC))"},
    {"Sign", N, 1, 1, {N}, FnSign, "sign($1)", "sign($1)"},
    {"Year", N, 1, 1, {D}, FnPart<&Parts::y>, "CAST(strftime('%Y', $1) AS INTEGER)",
     "CAST(EXTRACT(YEAR FROM $1) AS INTEGER)"},
    {"Month", N, 1, 1, {D}, FnPart<&Parts::mo>, "CAST(strftime('%m', $1) AS INTEGER)",
     "CAST(EXTRACT(MONTH FROM $1) AS INTEGER)"},
    {"Day", N, 1, 1, {D}, FnPart<&Parts::d>, "CAST(strftime('%d', $1) AS INTEGER)",
     "CAST(EXTRACT(DAY FROM $1) AS INTEGER)"},
    {"Hour", N, 1, 1, {D}, FnPart<&Parts::h>, "CAST(strftime('%H', $1) AS INTEGER)",
     "CAST(EXTRACT(HOUR FROM $1) AS INTEGER)"},
    {"Minute", N, 1, 1, {D}, FnPart<&Parts::mi>, "CAST(strftime('%M', $1) AS INTEGER)",
     "CAST(EXTRACT(MINUTE FROM $1) AS INTEGER)"},
    {"Second", N, 1, 1, {D}, FnPart<&Parts::s>, "CAST(strftime('%S', $1) AS INTEGER)",
     "CAST(floor(EXTRACT(SECOND FROM $1)) AS INTEGER)"},
    {"Weekday", N, 1, 1, {D}, FnWeekday, "((CAST(strftime('%w', $1) AS INTEGER) + 6) % 7 + 1)",
     "CAST(EXTRACT(ISODOW FROM $1) AS INTEGER)"},
    {"MakeDate", D, 3, 3, {N, N, N}, FnMakeDate,
     "date(printf('%04d-%02d-%02d', $1, $2, $3))",
     "make_date(CAST($1 AS INTEGER), CAST($2 AS INTEGER), CAST($3 AS INTEGER))"},
    {"AddMonths", D, 2, 2, {D, N}, FnAddMonths,
     "datetime($1, 'start of month', printf('%+d months', $2), printf('+%d days', "
     "min(CAST(strftime('%d', $1) AS INTEGER), CAST(strftime('%d', date($1, 'start of month', "
     "printf('%+d months', ($2) + 1), '-1 day')) AS INTEGER)) - 1), printf('+%d seconds', "
     "CAST(round((julianday($1) - julianday(date($1))) * 86400) AS INTEGER)))",
     "($1 + make_interval(months => CAST($2 AS INTEGER)))"},
    {"Today", D, 0, 0, {}, FnToday, "date('now', 'localtime')", "CURRENT_DATE"},
    {"Now", D, 0, 0, {}, FnNow, "datetime('now', 'localtime')", "LOCALTIMESTAMP(0)"},
    {"ToText", T, 1, 1, {A}, FnToText, "CAST($1 AS TEXT)", "CAST($1 AS TEXT)"},
    {"ToNumber", N, 1, 1, {T}, FnToNumber,
     "CASE WHEN trim($1) GLOB '*[0-9]*' AND NOT trim($1) GLOB '*[^0-9.eE+-]*' THEN "
     "CAST(trim($1) AS NUMERIC) END",
     "CASE WHEN trim($1) ~ '^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$' THEN "
     "CAST(trim($1) AS NUMERIC) END"},
    {"ToDate", D, 1, 1, {T}, FnToDate, "datetime($1)",
     "CASE WHEN $1 ~ '^[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}' THEN CAST($1 AS TIMESTAMP) END"},
    {"IfNull", S, 2, 2, {A, A}, FnIfNull, "coalesce($1, $2)", "coalesce($1, $2)"},
};

}  // namespace

// Returns a pointer into the static table, which callers must not free, or null when no name
// matches.
const Builtin* FindBuiltin(std::string_view name) {
  for (const Builtin& b : kBuiltins)
    if (SameName(b.name, name)) return &b;
  return nullptr;
}
int BuiltinCount() { return static_cast<int>(sizeof kBuiltins / sizeof kBuiltins[0]); }
// index must lie between 0 and BuiltinCount() - 1; it is not checked here.
const Builtin& BuiltinAt(int index) { return kBuiltins[index]; }

}  // namespace xev

using namespace xev;

extern "C" {

// The callback of every standard function, by the name it is called under.
BOOL CALLBACK FunStandard(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name,
                          const XEVARG* args) {
  const Builtin* b = name ? FindBuiltin(name) : nullptr;
  if (!b || !result) return FALSE;
  // Has room for four arguments, so no entry of kBuiltins may have a maxArgs above 4.
  Value in[4];
  for (int i = 0; i < b->maxArgs; ++i) {
    uint8_t want = b->argTypes[i];
    if (!args || !args[i].any) continue;
    if (want == XEV_TEXT) {
      in[i].type = XEV_TEXT;
      in[i].text = ReadStringBlock(args[i].text);
    } else {
      // Arguments of any type are read as numbers, matching FUNDEFINEFUNCTIONS, which registers
      // them as XEV_NUMBER.
      in[i].type = want == kAnyType ? XEV_NUMBER : want;
      in[i].number = *args[i].number;
    }
  }
  Value out;
  out.type = b->result == kSameAsArg ? in[0].type : b->result;
  NumSetNull(&out.number);
  // The functions receive maxArgs and not the count the caller gave, so an omitted argument has to
  // be recognised by its value.
  if (!b->eval(in, b->maxArgs, &out)) return FALSE;
  if (out.type != XEV_TEXT) {
    if (size < sizeof(DbNumber)) return FALSE;
    memcpy(result, &out.number, sizeof(DbNumber));
    return TRUE;
  }
  auto* r = static_cast<XEVSTRRESULT*>(result);
  if (r->size < out.text.size() + 1) {
    // Reallocation can replace the handle, which is why it works on r->block in place and the
    // block is locked only afterwards. It refuses sizes above XEV_MAX_TEXT + 1, and then the call
    // fails.
    if (!FUNSTRREALLOC(&r->block, static_cast<UINT>(out.text.size() + 1))) return FALSE;
    r->size = static_cast<WORD>(std::min<size_t>(out.text.size() + 1, 0xFFFF));
  }
  LPSTR p = FUNSTRLOCK(r->block);
  if (!p) return FALSE;
  memcpy(p, out.text.c_str(), out.text.size() + 1);
  FUNSTRUNLOCK(r->block);
  return TRUE;
}

// Registers the table entry by entry and stops at the first one refused; those added before it
// stay in the context.
BOOL FUNDEFINEFUNCTIONS(HEXPRCTX context) {
  if (!ContextFrom(context)) return FALSE;
  for (const Builtin& b : kBuiltins) {
    EXPRITEM item{};
    item.kind = XEV_FUNCTION;
    item.type = b.result == kSameAsArg ? XEV_NUMBER : b.result;
    item.callbackName = "FunStandard";
    item.callback = win::AsFarProc(&FunStandard);
    // Names in kBuiltins must fit item.name including the NUL, since the copy has no limit of its
    // own.
    strcpy(item.name, b.name);
    item.argCount = b.maxArgs;
    for (int i = 0; i < b.maxArgs; ++i) {
      item.args[i].kind = XEV_ARG_VALUE;
      item.args[i].type = b.argTypes[i] == kAnyType ? XEV_NUMBER : b.argTypes[i];
    }
    if (!XEVADDEXPRESSIONITEM(context, &item)) return FALSE;
  }
  return TRUE;
}

HINSTANCE FUNMODULEHANDLE() { return win::ModuleFromAddress(reinterpret_cast<const void*>(&FunStandard)); }

// Works in two steps. With size 0 it stores the needed size, NUL included, as a WORD in result;
// otherwise it copies what fits and ends it with a NUL. For "Hello", size 0 reports 6 and size 4
// writes "Hel". A null text counts as empty.
BOOL FUNSTRVARRESULT(LPVOID result, WORD size, LPCSTR text) {
  if (!result) return FALSE;
  size_t length = text ? strnlen(text, XEV_MAX_TEXT) : 0;
  if (size == 0) {
    WORD needed = static_cast<WORD>(length + 1);
    memcpy(result, &needed, sizeof needed);
    return TRUE;
  }
  // size - 1 cannot wrap, because size 0 has returned above.
  size_t n = std::min<size_t>(length, size - 1);
  if (n) memcpy(result, text, n);
  static_cast<char*>(result)[n] = 0;
  return TRUE;
}

}  // extern "C"

namespace xev {
// Gives the same address that FUNDEFINEFUNCTIONS stores in item.callback, so an item's callback
// can be compared with it.
FARPROC StandardCallback() { return win::AsFarProc(&FunStandard); }
}  // namespace xev
