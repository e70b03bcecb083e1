// The conversion entry points on a ValueConvDesc: reset, numbers and dates in both
// directions, and the picture checks and rewrites.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/toolslib/tools_internal.h"

using numlib::Decimal;

namespace {

// A null pointer and "" mean the same throughout these entry points: no source or no picture
// given.
bool Empty(LPCSTR p) { return !p || !p[0]; }

// The number a formatter starts from: the DbNumber, or the double when the block says so.
numlib::Status SourceNumber(const ValueConvDesc& d, Decimal* v) {
  // The flag says which field holds the value. A double goes through DbNumber first, so both
  // sources meet the same digits and limits; one that does not convert counts as bad, not as NULL.
  if (d.bFlags & TCF_NUMBER) return numlib::Unpack(d.number, v);
  DbNumber n;
  if (!NumFromDouble(d.dblValue, &n)) return numlib::Status::kBad;
  return numlib::Unpack(n, v);
}

// A value that does not fit a DbNumber leaves NULL and 0 behind, so no earlier result can be taken
// for the new one. On success the double is filled only for kind TCK_DOUBLE or without TCF_NUMBER;
// otherwise it keeps its old content.
bool StoreNumber(ValueConvDesc* d, const Decimal& v) {
  if (!numlib::Pack(v, &d->number)) {
    NumSetNull(&d->number);
    d->dblValue = 0;
    return false;
  }
  // The double is read only by callers that ask for one.
  if (d->wKind == TCK_DOUBLE || !(d->bFlags & TCF_NUMBER)) d->dblValue = NumToDouble(&d->number);
  return true;
}

LPCSTR FirstPicture(LPCSTR a, LPCSTR b, LPCSTR c) {
  if (!Empty(a)) return a;
  if (!Empty(b)) return b;
  if (!Empty(c)) return c;
  return nullptr;
}

}  // namespace

extern "C" {

void ToolsConvInit(ValueConvDesc* d) {
  // Also clears the source, the pictures and the parts, so the caller sets those after this call.
  std::memset(d, 0, sizeof *d);
  const ToolsIntlInfo& in = tools::Intl();
  d->wKind = TCK_NUMBER;
  d->wUseDefaults = 1;
  d->wTimeFormat = in.iTime;
  d->wTimeLeadZero = in.iTLZero;
  d->chDecimal = static_cast<BYTE>(in.sDecimal[0]);
  d->chThousand = static_cast<BYTE>(in.sThousand[0]);
  d->wLeadZero = in.iLzero;
  d->wDecimals = 0;
  d->wDateOrder = in.iDate;
  d->wDateStyle = in.iDateStyle;
  d->wDayFirst = in.iDate == 1 ? 1 : 0;
  d->bFlags = TCF_NUMBER;
}

// A missing source fails like an unreadable one, and both leave NULL in the block.
BOOL ToolsParseNumber(ValueConvDesc* d) {
  d->wErrorPos = 0;
  Decimal v;
  if (Empty(d->lpszSource) || !tools::ParseUserNumber(d->lpszSource, tools::SettingsOf(*d), &v)) {
    NumSetNull(&d->number);
    d->dblValue = 0;
    return FALSE;
  }
  return StoreNumber(d, v) ? TRUE : FALSE;
}

BOOL ToolsParseNumberPicture(ValueConvDesc* d) {
  if (Empty(d->lpszPicture)) return ToolsParseNumber(d);
  Decimal v;
  if (Empty(d->lpszSource) ||
      !tools::ParseNumberPicture(d->lpszSource, d->lpszPicture, tools::SettingsOf(*d), &v)) {
    NumSetNull(&d->number);
    d->dblValue = 0;
    return FALSE;
  }
  return StoreNumber(d, v) ? TRUE : FALSE;
}

// NULL succeeds with an empty text if that can be written; a bad number also writes an empty text
// but returns FALSE, so only the result tells them apart.
BOOL ToolsFormatNumber(ValueConvDesc* d) {
  Decimal v;
  numlib::Status st = SourceNumber(*d, &v);
  if (st == numlib::Status::kNull) return tools::WriteDest(d, "") ? TRUE : FALSE;
  if (st == numlib::Status::kBad) {
    tools::WriteDest(d, "");
    return FALSE;
  }
  // A picture counts only with kind TCK_PICTURE; with another kind a set lpszPicture is ignored.
  bool picture = d->wKind == TCK_PICTURE && !Empty(d->lpszPicture);
  if (!picture && d->wUseDefaults) {
    // The common case, value after value in result tables: straight into a buffer, with
    // only the two settings it needs.
    const ToolsIntlInfo& in = tools::Intl();
    char buf[512];
    // The bound must be checked first because FormatPlainTo writes into a fixed buffer. A longer
    // text falls through to the string version below.
    if (tools::PlainTextBound(v, 0) <= sizeof buf) {
      size_t n = tools::FormatPlainTo(v, in.sDecimal[0], 0, in.iLzero != 0, 0, buf);
      return tools::WriteDest(d, std::string_view(buf, n)) ? TRUE : FALSE;
    }
  }
  tools::ConvSettings s = tools::SettingsOf(*d);
  // Kept per thread so its memory is reused from value to value; it must be cleared, as it still
  // holds the last text.
  thread_local std::string text;
  text.clear();
  if (picture) {
    if (!tools::FormatNumberPicture(v, d->lpszPicture, s, &text)) {
      tools::WriteDest(d, "");
      return FALSE;
    }
  } else if (d->wUseDefaults) {
    text = tools::FormatPlain(v, s.decimal, 0, s.leadZero, 0);
  } else {
    // With TCF_FLOAT no least number of decimals is asked for, whatever wDecimals says.
    int decimals = (d->bFlags & TCF_FLOAT) ? 0 : d->wDecimals;
    text = tools::FormatPlain(v, s.decimal, s.thousand, s.leadZero, decimals);
  }
  return tools::WriteDest(d, text) ? TRUE : FALSE;
}

BOOL ToolsParseDateTime(ValueConvDesc* d) {
  if (Empty(d->lpszSource)) return FALSE;
  tools::ConvSettings s = tools::SettingsOf(*d);
  int order = s.dateOrder;
  // The order of these two steps matters: day first changes only order 0 into 1, and the
  // month-first flag then overrides everything. With both set, the order is 0.
  if (d->wDayFirst == 1 && order == 0) order = 1;
  if (d->bFlags2 & TCF2_MONTHFIRST) order = 0;
  int kind = d->wKind >= TCK_DATE && d->wKind <= TCK_DATETIME ? d->wKind : TCK_DATETIME;
  NumDateParts parts;
  std::string orderPicture;
  if (!Empty(d->lpszInPicture)) orderPicture = tools::ExpandSymbolicPicture(d->lpszInPicture, s);
  if (!tools::ParseDateFree(d->lpszSource, kind, order, orderPicture, s, &parts)) return FALSE;
  // The parts are stored only after success, so a failed parse keeps the block's earlier date.
  d->parts = parts;
  return TRUE;
}

BOOL ToolsParseDateTimePicture(ValueConvDesc* d) {
  LPCSTR pic = FirstPicture(d->lpszInPicture, d->lpszPicture, nullptr);
  if (!pic) return ToolsParseDateTime(d);
  if (Empty(d->lpszSource)) return FALSE;
  NumDateParts parts;
  if (!tools::ParseDatePicture(d->lpszSource, pic, tools::SettingsOf(*d), &parts)) return FALSE;
  d->parts = parts;
  return TRUE;
}

BOOL ToolsFormatDateTime(ValueConvDesc* d) {
  tools::ConvSettings s = tools::SettingsOf(*d);
  // The output picture wins, then the input picture, so a value parsed with a picture is shown in
  // the same one if no other is given.
  LPCSTR pic = FirstPicture(d->lpszOutPicture, d->lpszInPicture, d->lpszPicture);
  std::string defaultPicture;
  if (!pic) {
    // CellFormsInForce makes the same choice of long or short date; result tables match this text
    // only while the two agree.
    bool longDate = s.dateStyle == 1 || s.dateStyle == 3;
    std::string date(longDate ? s.longDate : s.shortDate);
    switch (d->wKind) {
      case TCK_DATE: defaultPicture = date; break;
      case TCK_TIME: defaultPicture = tools::TimePicture(s); break;
      default: defaultPicture = date + " " + tools::TimePicture(s); break;
    }
  }
  // Only a view, so defaultPicture is declared outside the block above and lives until the
  // formatting is done.
  std::string_view picture = pic ? std::string_view(pic) : std::string_view(defaultPicture);
  thread_local std::string text;
  if (!tools::FormatDatePicture(d->parts, picture, s, &text)) {
    tools::WriteDest(d, "");
    return FALSE;
  }
  return tools::WriteDest(d, text) ? TRUE : FALSE;
}

// Needs at least one 0 or # outside quotes and no 9 or Z there: #0.00 passes, ZZ9 fails, and 'Z'0
// passes because its Z is quoted. An unclosed quote hides the rest of the text.
BOOL ToolsIsPicture(LPCSTR p) {
  if (Empty(p)) return FALSE;
  bool placeholder = false;
  char quote = 0;
  for (const char* c = p; *c; ++c) {
    if (quote) {
      if (*c == quote) quote = 0;
      continue;
    }
    if (*c == '"' || *c == '\'') quote = *c;
    else if (*c == '\\' && c[1]) ++c;
    else if (*c == '0' || *c == '#') placeholder = true;
    else if (*c == '9' || *c == 'Z' || *c == 'z') return FALSE;
  }
  return placeholder ? TRUE : FALSE;
}

BOOL ToolsValidatePicture(LPCSTR p) {
  return !Empty(p) && tools::ValidNumberPicture(p) ? TRUE : FALSE;
}

// Trims blanks at both ends in place, but only when the trimmed picture is valid; otherwise the
// caller's text stays untouched.
BOOL ToolsValidateNumPicture(LPSTR p) {
  if (!p) return FALSE;
  int n = static_cast<int>(std::strlen(p));
  int a = 0;
  while (a < n && (p[a] == ' ' || p[a] == '\t')) ++a;
  while (n > a && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  std::string trimmed(p + a, n - a);
  if (!tools::ValidNumberPicture(trimmed)) return FALSE;
  std::memmove(p, trimmed.data(), trimmed.size());
  p[trimmed.size()] = 0;
  return TRUE;
}

// For example, -$ZZ,ZZ9.99 becomes $##,##0.00, and $$$9 becomes $##0. Other texts are only
// trimmed, and one of blanks alone becomes empty.
void ToolsPreparePicture(LPSTR p) {
  if (!p) return;
  std::string t(p);
  size_t a = t.find_first_not_of(" \t");
  size_t b = t.find_last_not_of(" \t");
  t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  if (!ToolsIsPicture(t.c_str()) &&
             t.find_first_of("Zz9") != std::string::npos) {
    // A database picture: Z digits become #, 9 digits 0, the first $ stays and every
    // later one becomes #, a minus sign is dropped.
    std::string out;
    bool dollar = false;
    for (char c : t) {
      if (c == '-') continue;
      if (c == 'Z' || c == 'z') out.push_back('#');
      else if (c == '9') out.push_back('0');
      else if (c == '$') out.push_back(dollar ? '#' : '$'), dollar = true;
      else out.push_back(c);
    }
    t = out;
  }
  // Never longer than the text it replaces: the caller's buffer holds no more.
  std::memcpy(p, t.c_str(), t.size() + 1);
}

BOOL ToolsCheckNumberPicture(const ValueConvDesc* d) {
  return ToolsValidatePicture(d->lpszPicture);
}

BOOL ToolsCheckDatePicture(LPCSTR p) {
  return !Empty(p) && tools::ValidDatePicture(p) ? TRUE : FALSE;
}

}  // extern "C"
