// Values between the engines and the system's buffers: column arrays and their value
// buffers (numbers and dates as DbNumber, texts as NUL-terminated Windows-1252), bound
// values from the callers' forms, and the row form result sets spill.
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"
#include "platform/appkrn/db/fast_numbers.h"
#include "platform/numlib/numlib.h"
#include "platform/win/handle_table.h"

namespace appkrn::db {
namespace {

win::HandleTable<HTBLCOLARRAY, ColArray> g_arrays;

constexpr int kMaxText = 254;

bool IsNumeric(int type) {
  return type == kColInteger || type == kColSmallint || type == kColFloat || type == kColDecimal;
}
bool IsDate(int type) { return type == kColDate || type == kColTime || type == kColDatetime; }

int Digits(std::string_view s, size_t& i, int n) {
  int v = 0;
  for (int k = 0; k < n; ++k, ++i) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Years from 1 (the dates read here): unsigned, so that the divisions by constants
// need no sign corrections.
constexpr int64_t DaysFromCivil(int64_t year, int m, int d) {
  uint32_t y = static_cast<uint32_t>(year) - (m <= 2);
  uint32_t era = y / 400;
  uint32_t yoe = y - era * 400;
  uint32_t doy = (153 * static_cast<uint32_t>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<uint32_t>(d) - 1;
  uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int64_t>(era) * 146097 + doe - 719468;
}
constexpr int64_t kDayZero = DaysFromCivil(1899, 12, 30);

bool ValidDay(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= days[m - 1] + (m == 2 && leap);
}

// The day number of a valid date of the years 1 to 9999: DaysFromCivil with the days of
// the months counted from 1 March taken from a table.
inline int64_t DayNumber(int year, int m, int d) {
  static constexpr uint16_t kFromMarch[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
  uint32_t y = static_cast<uint32_t>(year) - (m <= 2);
  uint32_t centuries = y / 100;
  return static_cast<int64_t>(y * 365 + y / 4 - centuries + centuries / 4 + kFromMarch[m] + static_cast<uint32_t>(d)) -
         (kDayZero + 719468 + 1);
}

// A date's and a time's fields (all of the date 0: a time of day alone) as
// NumFromDateTime encodes them, most of them without its division (the tests compare
// the two over every kind of day and time).
inline bool EncodeDateTime(int y, int mo, int d, int h, int mi, int s, int us, DbNumber& out) {
  bool date = y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && (d <= 28 || (d <= 31 && ValidDay(y, mo, d)));
  if ((date || (y | mo | d) == 0) && static_cast<unsigned>(h) <= 23 && static_cast<unsigned>(mi) <= 59 &&
      static_cast<unsigned>(s) <= 59 && static_cast<unsigned>(us) <= 999999) {
    int64_t day = date ? DayNumber(y, mo, d) : 0;
    int64_t micros = ((h * 60LL + mi) * 60LL + s) * 1000000LL + us;
    if (FastDateNumber(day, micros, out)) return true;
  }
  return NumFromDateTime(y, mo, d, h, mi, s, us, &out);
}

// Two-digit fields of eight bytes at p with separators at the places in `separators`
// (whole bytes, in memory order): the bytes hold `expected` there and ASCII digits
// elsewhere, and field(i) is the number of the digits at i and i + 1. False (no fields)
// where the bytes are other.
class EightBytes {
 public:
  EightBytes(const char* p, uint64_t separators, uint64_t expected) {
    uint64_t w;
    memcpy(&w, p, 8);
    if constexpr (std::endian::native != std::endian::little) {
      for (int k = 0; k < 8; ++k) {
        auto b = static_cast<unsigned char>(p[k]);
        bool separator = (separators >> (8 * k)) & 0xFF;
        if (separator ? b != ((expected >> (8 * k)) & 0xFF) : b - '0' > 9u) return;
      }
      for (int k = 0; k < 7; ++k) pairs_[k] = static_cast<uint8_t>((p[k] - '0') * 10 + (p[k + 1] - '0'));
      ok_ = true;
    } else {
      constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL, kZeros = 0x3030303030303030ULL;
      // A digit is 0x3n with n <= 9: its high half stays 3 when 6 is added.
      uint64_t digits = (w & ~separators) | (kZeros & separators);
      ok_ = (w & separators) == expected && (digits & kHigh) == kZeros &&
            ((digits + 0x0606060606060606ULL) & kHigh) == kZeros;
      // Each byte's digit, the separators 0; then ten times each and its neighbour's:
      // no byte passes 99, so none carries into the next.
      uint64_t v = digits - kZeros;
      fields_ = v * 10 + (v >> 8);
    }
  }
  bool ok() const { return ok_; }
  int field(int i) const {
    if constexpr (std::endian::native != std::endian::little) return pairs_[i];
    return static_cast<int>((fields_ >> (8 * i)) & 0xFF);
  }

 private:
  bool ok_ = false;
  uint64_t fields_ = 0;
  uint8_t pairs_[7] = {};
};

// Any other shape: leading blanks, a date, a time of day or both, a fraction of any
// length, and whatever follows them.
[[gnu::noinline]] bool ScanDateTime(std::string_view s, DbNumber& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, us = 0;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool has_date = s.size() >= i + 10 && s[i + 4] == '-';
  if (has_date) {
    y = Digits(s, i, 4);
    ++i;
    mo = Digits(s, i, 2);
    ++i;
    d = Digits(s, i, 2);
    if (y < 0 || mo < 0 || d < 0) return false;
    if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
  }
  if (i + 8 <= s.size() && s[i + 2] == ':') {
    h = Digits(s, i, 2);
    ++i;
    mi = Digits(s, i, 2);
    ++i;
    se = Digits(s, i, 2);
    if (h < 0 || mi < 0 || se < 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      int scale = 100000;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        us += (s[i] - '0') * scale;
        scale /= 10;
        ++i;
      }
    }
  } else if (!has_date) {
    return false;
  }
  return EncodeDateTime(y, mo, d, h, mi, se, us, out);
}

// ISO dates, times and timestamps as both engines write them.
bool ParseDateTime(std::string_view s, DbNumber& out) {
  // The shapes they write most, "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS[.ffffff]", read at
  // their fixed places without the general scan; a valid date and time is encoded here,
  // anything else (other shapes, fields out of range) goes on to the general reading.
  size_t n = s.size();
  if (n == 10 || (n >= 19 && n <= 26 && n != 20)) {
    const char* p = s.data();
    EightBytes head(p, 0xFF0000FF00000000ULL, 0x2D00002D00000000ULL);  // "YYYY-MM-"
    unsigned d1 = static_cast<unsigned char>(p[8]) - '0', d2 = static_cast<unsigned char>(p[9]) - '0';
    int y = head.field(0) * 100 + head.field(2), mo = head.field(5), d = static_cast<int>(d1 * 10 + d2);
    if (head.ok() && d1 <= 9 && d2 <= 9 && y >= 1 && mo >= 1 && mo <= 12 && d >= 1 &&
        (d <= 28 || (d <= 31 && ValidDay(y, mo, d)))) {
      int64_t day = DayNumber(y, mo, d);
      if (n == 10) return FastDateNumber(day, 0, out);
      EightBytes time(p + 11, 0x0000FF0000FF0000ULL, 0x00003A00003A0000ULL);  // "HH:MM:SS"
      int h = time.field(0), mi = time.field(3), se = time.field(6);
      if (time.ok() && (p[10] == ' ' || p[10] == 'T') && (n == 19 || p[19] == '.') && h <= 23 && mi <= 59 &&
          se <= 59) {
        unsigned us = 0, scale = 100000;
        bool digits = true;
        for (size_t k = 20; k < n; ++k, scale /= 10) {
          unsigned digit = static_cast<unsigned char>(p[k]) - '0';
          digits &= digit <= 9;
          us += digit * scale;
        }
        if (digits && FastDateNumber(day, (h * 3600 + mi * 60 + se) * 1000000LL + us, out)) return true;
      }
    }
  }
  return ScanDateTime(s, out);
}

std::string DateText(const DbNumber& n, int type) {
  int y, mo, d, h, mi, s, us;
  if (!NumToDateTime(&n, &y, &mo, &d, &h, &mi, &s, &us)) return std::string();
  char b[48];
  if (type == DBBIND_DATE) snprintf(b, sizeof b, "%04d-%02d-%02d", y, mo, d);
  else if (type == DBBIND_TIME) snprintf(b, sizeof b, "%02d:%02d:%02d", h, mi, s);
  else snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  std::string r = b;
  if (us && type != DBBIND_DATE) {
    snprintf(b, sizeof b, ".%06d", us);
    r += b;
  }
  return r;
}

// Plain ASCII needs no conversion: checked and copied into the buffer eight bytes at a
// time. False when the text has other bytes (the buffer is then written again).
bool CopyAscii(std::string_view text, TblColumn& c) {
  const char* p = text.data();
  size_t size = text.size();
  uint64_t high = 0;
  if (size >= 8 && size < c.bufSize) {
    BYTE* out = c.buffer;
    uint64_t w;
    for (size_t k = 0; k + 8 <= size; k += 8) {
      memcpy(&w, p + k, 8);
      memcpy(out + k, &w, 8);
      high |= w;
    }
    memcpy(&w, p + size - 8, 8);  // the last bytes, overlapping
    memcpy(out + size - 8, &w, 8);
    high |= w;
    if (high & 0x8080808080808080ULL) return false;
    out[size] = 0;
    c.valueLen = static_cast<WORD>(size);
    return true;
  }
  size_t k = 0;
  for (uint64_t w; k + 8 <= size; k += 8) {
    memcpy(&w, p + k, 8);
    high |= w;
  }
  if (size >= 4 && size < 8) {  // two overlapping halves, copied as they are read
    uint32_t a, b;
    memcpy(&a, p, 4);
    memcpy(&b, p + size - 4, 4);
    if ((a | b) & 0x80808080U) return false;
    if (size < c.bufSize) {
      memcpy(c.buffer, &a, 4);
      memcpy(c.buffer + size - 4, &b, 4);
      c.buffer[size] = 0;
      c.valueLen = static_cast<WORD>(size);
      return true;
    }
    k = size;
  }
  for (; k < size; ++k) high |= static_cast<unsigned char>(p[k]);
  if (high & 0x8080808080808080ULL) return false;
  size_t n = std::min<size_t>(size, c.bufSize - 1u);
  memcpy(c.buffer, p, n);
  c.buffer[n] = 0;
  c.valueLen = static_cast<WORD>(n);
  return true;
}

}  // namespace

ColArray* FindColArray(HTBLCOLARRAY h) { return g_arrays.Get(h); }

HTBLCOLARRAY NewColArray(const Statement& st, int visible) {
  auto* a = new ColArray;
  a->cols.resize(visible);
  a->buffers.resize(visible);
  for (int i = 0; i < visible; ++i) {
    const ColumnInfo& ci = st.Column(i);
    TblColumn& c = a->cols[i];
    memset(&c, 0, sizeof c);
    c.colno = static_cast<WORD>(i + 1);
    c.type = static_cast<BYTE>(ci.type);
    c.nullable = ci.nullable ? 1 : 0;
    c.scale = ci.type == kColDecimal ? static_cast<BYTE>(ci.scale) : 255;
    int len;
    if (IsNumeric(ci.type) || IsDate(ci.type)) {
      c.bufSize = sizeof(DbNumber);
      switch (ci.type) {
        case kColInteger: len = 10; break;
        case kColSmallint: len = 5; break;
        case kColFloat: len = 15; break;
        case kColDecimal: len = ci.length ? ci.length : 15; break;
        case kColDate: len = 10; break;
        case kColTime: len = 8; break;
        default: len = 26; break;
      }
    } else if (ci.type == kColLong) {
      c.bufSize = 1;
      len = 255;
    } else {
      len = ci.length > 0 && ci.length <= kMaxText ? ci.length : kMaxText;
      c.bufSize = static_cast<WORD>(len + 1);
    }
    c.length = static_cast<BYTE>(len > 255 ? 255 : len);
    c.valueLen = 0xFFFF;
    std::string name = AnsiFromUtf8(ci.name);
    if (name.size() > TBLCOL_NAMESIZE - 2) name.resize(TBLCOL_NAMESIZE - 2);
    memcpy(c.name, name.data(), name.size());
    a->buffers[i].assign(c.bufSize, 0);
    c.buffer = a->buffers[i].data();
  }
  HTBLCOLARRAY h = g_arrays.Add(a);
  if (!h) delete a;
  return h;
}

// The converters FillColumnBuffer chooses by the column's type: small functions of their
// own, so that the common values take no more than their own work.
namespace {

// The rarer conversions of FillColumns, out of its loop (so that the loop keeps no
// frame for their strings).
[[gnu::noinline]] void FillNumberBuffer(TblColumn& c, ValueKind kind, int64_t i, double d, std::string_view text) {
  DbNumber local;
  DbNumber& n = c.bufSize >= sizeof(DbNumber) ? *reinterpret_cast<DbNumber*>(c.buffer) : local;
  bool ok = true;
  if (kind == ValueKind::Integer) {
    FastFromInt64(i, n);
  } else if (kind == ValueKind::Null) {
    n = DbNumber{};
  } else if (kind == ValueKind::Text && IsDate(c.type)) {
    ok = ParseDateTime(text, n);
  } else if (kind == ValueKind::Real) {
    if (d > -9e15 && d < 9e15 && d == static_cast<double>(static_cast<int64_t>(d)))
      FastFromInt64(static_cast<int64_t>(d), n);
    else
      ok = NumberAsSqlitePrints(d, n);
  } else if (!FastFromDecimalText(text, n)) {
    std::string t(text);
    ok = NumFromText(t.c_str(), &n);
  }
  if (!ok) n = DbNumber{};  // a value the column's type cannot hold reads as NULL
  if (&n == &local) memcpy(c.buffer, &n, c.bufSize);
  c.valueLen = n.len ? n.len : 0xFFFF;
}

[[gnu::noinline]] void FillTextBuffer(TblColumn& c, ValueKind kind, int64_t i, double d, std::string_view text) {
  if (kind == ValueKind::Null) {
    c.buffer[0] = 0;
    c.valueLen = 0xFFFF;
    return;
  }
  std::string s;
  if (kind == ValueKind::Integer) {
    s = std::to_string(i);
  } else if (kind == ValueKind::Real) {
    // As the engine's own tool prints it, never the 17 digits of the binary value.
    DbNumber n;
    char b[NUM_TEXT_MAX];
    s = NumberAsSqlitePrints(d, n) && NumToText(&n, b, sizeof b) ? b : std::to_string(d);
  } else {
    s = AnsiFromUtf8(text);
  }
  size_t n = std::min<size_t>(s.size(), c.bufSize - 1);
  memcpy(c.buffer, s.data(), n);
  c.buffer[n] = 0;
  c.valueLen = static_cast<WORD>(n);
}

}  // namespace

bool FillColumns(TblColumn* cols, int n, const ValueKind* kinds, const int64_t* ints, const double* reals,
                 const std::string_view* texts) {
  // One loop over the row with the common cases inline and the rest in calls of their
  // own: a value's own work is a few dozen instructions, so the loop's share counts.
  bool has_long = false;
  for (int k = 0; k < n; ++k) {
    TblColumn& c = cols[k];
    ValueKind kind = kinds[k];
    switch (c.type) {
      case kColInteger: case kColSmallint: case kColFloat: case kColDecimal: case kColDate: case kColTime:
      case kColDatetime: {
        if (c.bufSize < sizeof(DbNumber) || !c.buffer) break;
        auto& num = *reinterpret_cast<DbNumber*>(c.buffer);
        bool ok;
        if (kind == ValueKind::Integer) {
          FastFromInt64(ints[k], num);
          ok = true;
        } else if (kind == ValueKind::Real) {
          double d = reals[k];
          if (d > -9e15 && d < 9e15 && d == static_cast<double>(static_cast<int64_t>(d))) {
            FastFromInt64(static_cast<int64_t>(d), num);
            ok = true;
          } else {
            ok = NumberAsSqlitePrints(d, num);
          }
        } else if (kind == ValueKind::Text && IsDate(c.type)) {
          ok = ParseDateTime(texts[k], num);
        } else {
          break;
        }
        if (!ok) num = DbNumber{};  // a value the column's type cannot hold reads as NULL
        c.valueLen = num.len ? num.len : 0xFFFF;
        continue;
      }
      case kColLong:
        has_long = true;
        if (c.buffer && c.bufSize) {
          c.buffer[0] = 0;
          c.valueLen = kind == ValueKind::Null ? 0xFFFF : 0;
        }
        continue;
      default:
        if (!c.buffer || !c.bufSize || (kind == ValueKind::Text && CopyAscii(texts[k], c))) continue;
        if (kind == ValueKind::Text) FillTextBuffer(c, kind, 0, 0, texts[k]);
        else FillTextBuffer(c, kind, ints[k], reals[k], {});
        continue;
    }
    if (c.buffer && c.bufSize) FillNumberBuffer(c, kind, ints[k], reals[k], texts[k]);
  }
  return has_long;
}

bool BindFromCaller(int type, const void* value, int length, BindValue& out, std::string& why) {
  const auto* p = static_cast<const BYTE*>(value);
  if (type == DBBIND_TEXT) {
    // A statement run once a row gets its texts bound once a row: the value keeps its
    // text buffer, so that binding allocates nothing once the buffer has grown.
    out.kind = ValueKind::Null;
    out.i = 0;
    out.d = 0;
    out.text.clear();
    if (!p) return true;
    size_t n = length > 0 ? static_cast<size_t>(length) : strlen(reinterpret_cast<const char*>(p));
    if (n == 0) return true;  // an empty text is NULL
    out.kind = ValueKind::Text;
    const char* text = reinterpret_cast<const char*>(p);
    size_t ascii = 0;
    while (ascii < n && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    out.text.assign(text, ascii);
    if (ascii < n) out.text += Utf8FromAnsi(std::string_view(text + ascii, n - ascii));
    return true;
  }
  out = BindValue();
  switch (type) {
    case DBBIND_NUMBER: case DBBIND_DATETIME: case DBBIND_DATE: case DBBIND_TIME: case DBBIND_DBNUMBER: {
      DbNumber n{};
      if (type == DBBIND_DBNUMBER) {
        if (p) memcpy(&n, p, std::min<int>(length > 0 ? length : 13, 13));
      } else if (p && length > 0) {
        if (length > 12) {
          why = "a number has at most 12 bytes";
          return false;
        }
        n.len = static_cast<BYTE>(length);
        memcpy(n.data, p, length);
      }
      if (n.len == 0) return true;
      if (!NumIsValid(&n)) {
        why = "the bound value is not a valid number";
        return false;
      }
      if (type == DBBIND_NUMBER || type == DBBIND_DBNUMBER) {
        int64_t v;
        if (NumToInt64(&n, &v)) {
          out.kind = ValueKind::Integer;
          out.i = v;
        } else {
          char b[NUM_TEXT_MAX];
          NumToText(&n, b, sizeof b);
          out.kind = ValueKind::Text;  // exact; the engine converts by the column's type
          out.text = b;
          out.d = NumToDouble(&n);
        }
        return true;
      }
      out.kind = ValueKind::Text;
      out.text = DateText(n, type);
      if (out.text.empty()) {
        why = "the bound value is not a valid date";
        return false;
      }
      return true;
    }
    default:
      why = "bind type " + std::to_string(type) + " is not known";
      return false;
  }
}

namespace {

// Most texts of a row are short: copied in two overlapping words of their own size
// rather than through a call, reading and writing only their own bytes.
inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    memcpy(&a, from, 8);
    memcpy(&b, from + n - 8, 8);
    memcpy(to, &a, 8);
    memcpy(to + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    memcpy(&a, from, 4);
    memcpy(&b, from + n - 4, 4);
    memcpy(to, &a, 4);
    memcpy(to + n - 4, &b, 4);
  } else if (n > 16) {
    memcpy(to, from, n);
  } else {
    for (size_t k = 0; k < n; ++k) to[k] = from[k];
  }
}

}  // namespace

size_t EncodeValues(int ncols, const ValueKind* kinds, const int64_t* ints, const double* reals,
                    const std::string_view* texts, std::string& buf) {
  // One pass; before column c the buffer holds room for (ncols - c) values of 9 bytes
  // past `used`, and a text makes room for itself first.
  size_t room = static_cast<size_t>(ncols) * 9;
  if (buf.size() < room) buf.resize(2 * room);
  size_t used = 0;
  for (int c = 0; c < ncols; ++c) {
    char* p = buf.data() + used;
    switch (kinds[c]) {
      case ValueKind::Null:
        *p = '\0';
        used += 1;
        break;
      case ValueKind::Integer:
        *p = '\1';
        memcpy(p + 1, &ints[c], 8);
        used += 9;
        break;
      case ValueKind::Real:
        *p = '\2';
        memcpy(p + 1, &reals[c], 8);
        used += 9;
        break;
      case ValueKind::Text: {
        uint32_t n = static_cast<uint32_t>(texts[c].size());
        size_t need = used + 5 + n + static_cast<size_t>(ncols - c - 1) * 9;
        if (need > buf.size()) {
          buf.resize(2 * need);
          p = buf.data() + used;
        }
        *p = '\3';
        memcpy(p + 1, &n, 4);
        CopyBytes(p + 5, texts[c].data(), n);
        used += 5 + n;
        break;
      }
    }
  }
  return used;
}

void EncodeRow(Statement& st, int ncols, std::string& out) {
  // The row's values at once (one engine call a row where the engine can), kept between
  // calls so that encoding allocates nothing once the buffers have grown.
  static RowValues v;
  if (v.kinds.size() < static_cast<size_t>(ncols)) v.Resize(ncols);
  st.ReadRow(ncols, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data());
  out.resize(EncodeValues(ncols, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data(), out));
}

bool DecodeValues(std::string_view b, int n, RowValues& out) {
  const char* p = b.data();
  const char* end = p + b.size();
  for (int c = 0; c < n; ++c) {
    if (p == end) return false;
    switch (*p++) {
      case 0: out.kinds[c] = ValueKind::Null; break;
      case 1:
        if (end - p < 8) return false;
        out.kinds[c] = ValueKind::Integer;
        memcpy(&out.ints[c], p, 8);
        p += 8;
        break;
      case 2:
        if (end - p < 8) return false;
        out.kinds[c] = ValueKind::Real;
        memcpy(&out.reals[c], p, 8);
        p += 8;
        break;
      case 3: {
        uint32_t len;
        if (end - p < 4) return false;
        memcpy(&len, p, 4);
        p += 4;
        if (static_cast<size_t>(end - p) < len) return false;
        out.kinds[c] = ValueKind::Text;
        out.texts[c] = std::string_view(p, len);
        p += len;
        break;
      }
      default: return false;
    }
  }
  return true;
}

bool DecodeRow(std::string_view b, std::vector<DecodedValue>& out) {
  out.clear();
  size_t i = 0;
  while (i < b.size()) {
    DecodedValue v{ValueKind::Null, 0, 0, {}};
    char tag = b[i++];
    if (tag == 1 || tag == 2) {
      if (i + 8 > b.size()) return false;
      if (tag == 1) {
        v.kind = ValueKind::Integer;
        memcpy(&v.i, b.data() + i, 8);
      } else {
        v.kind = ValueKind::Real;
        memcpy(&v.d, b.data() + i, 8);
      }
      i += 8;
    } else if (tag == 3) {
      uint32_t n;
      if (i + 4 > b.size()) return false;
      memcpy(&n, b.data() + i, 4);
      i += 4;
      if (i + n > b.size()) return false;
      v.kind = ValueKind::Text;
      v.text = b.substr(i, n);
      i += n;
    } else if (tag != 0) {
      return false;
    }
    out.push_back(v);
  }
  return true;
}

}  // namespace appkrn::db

using namespace appkrn::db;

extern "C" {

void DBTLDUMPCOLUMNARRAY(HTBLCOLARRAY columns) { delete g_arrays.Remove(columns); }

int TBLCOLARRAYSIZE(HTBLCOLARRAY columns) {
  ColArray* a = g_arrays.Get(columns);
  return a ? static_cast<int>(a->cols.size()) : 0;
}

LPTBLCOLUMN TBLCOLARRAYDREF(HTBLCOLARRAY columns, int index) {
  ColArray* a = g_arrays.Get(columns);
  if (!a || index < 0 || index >= static_cast<int>(a->cols.size())) return nullptr;
  return &a->cols[index];
}

LPTBLCOLUMN TBLCOLARRAYLOCK(HTBLCOLARRAY columns, int index) { return TBLCOLARRAYDREF(columns, index); }
void TBLCOLARRAYUNLOCK(HTBLCOLARRAY) {}

int DBTLFINDCOLUMN(HTBLCOLARRAY columns, LPCSTR name) {
  ColArray* a = g_arrays.Get(columns);
  if (!a || !name) return -1;
  for (size_t i = 0; i < a->cols.size(); ++i)
    if (Upper(a->cols[i].name) == Upper(name)) return static_cast<int>(i);
  return -1;
}

}  // extern "C"
