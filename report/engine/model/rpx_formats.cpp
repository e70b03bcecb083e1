// Value formats: 13-byte numbers and dates turned into text by pictures, number
// pictures checked and normalised, and the pictures of a database rewritten into
// the tool library's syntax. Numbers stay exact decimals (DbNumber) from the value
// to the text; no binary floating point is involved.
//
// The international settings are read once, on first use, and kept for the
// library's life.
#include <cstring>
#include <string>

#include "platform/toolslib/toolslib.h"
#include "report/engine/model/rpx_model.h"

namespace {

// The formatters take no buffer size and report this one to the library, so each out buffer passed
// to them must hold at least this many bytes.
constexpr WORD kOutputSize = 256;

const ToolsIntlInfo& Intl() {
  static ToolsIntlInfo intl;
  static bool read = false;
  if (!read) {
    ToolsGetIntlInfo(&intl);
    read = true;
  }
  return intl;
}

// True for exactly one character out of set: "L" matches "LS", while "LL" and "" do not. The test
// of picture[0] must come first, because strchr also finds the terminating NUL.
bool Symbolic(const char* picture, const char* set) {
  return picture[0] && !picture[1] && std::strchr(set, picture[0]);
}

// Fills what both date paths share. The caller must run ToolsConvInit before, since the flag is
// added to bFlags, and must set the kind, the style or pictures, and the date parts itself.
void SetDateTexts(ValueConvDesc* d, char* out) {
  const ToolsIntlInfo& intl = Intl();
  d->wDateOrder = intl.iDate;
  d->lpszDest = out;
  d->wDestSize = kOutputSize;
  d->lpszTimeSep = intl.sTime;
  d->lpszAM = intl.s1159;
  d->lpszPM = intl.s2359;
  d->wTimeFormat = intl.iTime;
  d->wTimeLeadZero = intl.iTLZero;
  d->bFlags |= TCF_MODEPICTURE;
}

}  // namespace

BOOL RpxNumberToText(const DbNumber* value, const char* picture, char* out) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.number = *value;
  bool withPicture = picture && *picture;
  d.wKind = withPicture ? TCK_PICTURE : TCK_NUMBER;
  d.lpszPicture = withPicture ? picture : nullptr;
  d.lpszDest = out;
  d.wDestSize = kOutputSize;
  d.bFlags |= TCF_NUMBER;
  d.wUseDefaults = 1;
  return ToolsFormatNumber(&d);
}

// size includes the NUL, so a longer text is cut: with size 5, "12345" arrives as "1234".
extern "C" BOOL CALLBACK RPXXEVNUMBERTEXT(const DbNumber* value, LPSTR out, WORD size) {
  char text[kOutputSize + 1] = {};
  if (!out || !size || !RpxNumberToText(value, nullptr, text)) return FALSE;
  lstrcpyn(out, text, size);
  return TRUE;
}

// A NULL date is a success with empty text. Since out is emptied first, it is also empty when the
// value cannot be decoded.
BOOL RpxDateToTextDefault(ReportInstance* inst, const DbNumber* value, char* out) {
  out[0] = 0;
  if (value->len == 0) return TRUE;
  const ToolsIntlInfo& intl = Intl();
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.wKind = TCK_DATETIME;
  SetDateTexts(&d, out);
  // A set dateOption forces style 0; otherwise the style of the international settings applies.
  d.wDateStyle = inst->dateOption ? 0 : intl.iDateStyle;
  if (!NumDecodeDate(value, &d.parts)) return FALSE;
  return ToolsFormatDateTime(&d);
}

// The picture argument goes first, then the report's own datePicture, and with neither the default
// format.
BOOL RpxDateToText(ReportInstance* inst, const DbNumber* value, const char* picture, char* out) {
  out[0] = 0;
  if (value->len == 0) return TRUE;
  if (!picture || !*picture) picture = inst->datePicture;
  if (!*picture) return RpxDateToTextDefault(inst, value, out);
  ValueConvDesc d;
  ToolsConvInit(&d);
  // A lone "L" or "S" formats the date only; other pictures go through the date and time kind.
  d.wKind = Symbolic(picture, "LS") ? TCK_DATE : TCK_DATETIME;
  SetDateTexts(&d, out);
  d.lpszInPicture = picture;
  d.lpszOutPicture = picture;
  if (!NumDecodeDate(value, &d.parts)) return FALSE;
  return ToolsFormatDateTime(&d);
}

void RpxPreparePicture(char* picture) { ToolsPreparePicture(picture); }

// Returns the address of the closing NUL, so a caller can append there. The result is never longer
// than source. Only the first dollar sign survives and minus signs are dropped: "$$,$Z9.99-"
// becomes "$#,##0.00".
char* RpxRewriteDbPicture(char* out, const char* source) {
  bool dollar = false;
  for (const char* s = source; *s;) {
    int n = ToolsCharLen(s);
    // Multi-byte characters are copied whole, so their second byte is not mistaken for a picture
    // character.
    if (n > 1) {
      std::memcpy(out, s, static_cast<size_t>(n));
      out += n;
      s += n;
      continue;
    }
    char c = *s++;
    if (c == '-') continue;
    if (c == 'Z' || c == 'z') c = '#';
    else if (c == '9') c = '0';
    else if (c == '$') {
      if (dollar) c = '#';
      dollar = true;
    }
    *out++ = c;
  }
  *out = 0;
  return out;
}

// May rewrite picture in place. The order matters: pictures the library already recognises are
// validated as they stand and never reach the Z and 9 rewriting.
BOOL RpxCheckNumberPicture(char* picture) {
  if (!picture) return FALSE;
  if (std::strcmp(picture, "$") == 0) return TRUE;
  if (ToolsIsPicture(picture)) return ToolsValidatePicture(picture);
  if (std::strncmp(picture, "0.%E_0%", 7) == 0 || std::strncmp(picture, "0.%e_0%", 7) == 0) return TRUE;
  if (std::strcmp(picture, "E") == 0) {
    // The replacement is longer than the "E" it overwrites, so the caller's buffer must have room
    // for it.
    std::strcpy(picture, "0.0000000000E+00");
    return TRUE;
  }
  if (std::strpbrk(picture, "Z9")) {
    char rewritten[128] = {};
    // At most 127 characters are accepted. The rewritten text is no longer than the original, so
    // copying it back fits.
    if (std::strlen(picture) >= sizeof rewritten) return FALSE;
    RpxRewriteDbPicture(rewritten, picture);
    std::strcpy(picture, rewritten);
  }
  return ToolsValidateNumPicture(picture);
}

// Separators are copied unchanged and each token between them is translated alone: "DD-MON-YYYY
// HH:MI" becomes "dd-MMM-yyyy hhhh:mm", and "HH:MI AMPM" becomes "hh:mm AMPM". Unknown tokens
// stay. size must be at least 1 for the NUL.
void RpxRewriteDbDatePicture(char* picture, size_t size) {
  if (Symbolic(picture, "LSTE")) return;
  static const char kSeparators[] = "' \t-/\\,:.";
  // Looked for in the whole picture beforehand, because the hour token usually precedes it.
  bool ampm = std::strstr(picture, "AMPM") != nullptr;
  std::string in = picture, out;
  for (size_t at = 0; at < in.size();) {
    size_t token = in.find_first_not_of(kSeparators, at);
    out.append(in, at, (token == std::string::npos ? in.size() : token) - at);
    if (token == std::string::npos) break;
    size_t end = in.find_first_of(kSeparators, token);
    if (end == std::string::npos) end = in.size();
    std::string t = in.substr(token, end - token);
    if (t == "HH" || t.compare(0, 2, "hh") == 0)
      t = ampm ? "hh" : "hhhh";
    else if (t == "MI")
      t = "mm";
    else if (t == "SS")
      t = "ss";
    else if (t == "MON")
      t = "MMM";
    else if (t == "DD")
      t = "dd";
    else if (t.compare(0, 2, "YY") == 0)
      for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    out += t;
    at = end;
  }
  // "HH" becomes "hhhh": the picture may grow, never past its buffer.
  size_t n = out.size() < size ? out.size() : size - 1;
  std::memcpy(picture, out.data(), n);
  picture[n] = 0;
}

// Styles 2 and 3 leave the picture empty.
void RpxDefaultDatePicture(char* out, int size) {
  out[0] = 0;
  const ToolsIntlInfo& intl = Intl();
  if (intl.iDateStyle == 2 || intl.iDateStyle == 3) return;
  ToolsGetDatePicture(out, size);
}

// The option is 1 only if the system's style is 0; the picture starts empty.
void RpxInitDateOption(WORD* option, char* picture) {
  *option = Intl().iDateStyle == 0 ? 1 : 0;
  picture[0] = 0;
}
