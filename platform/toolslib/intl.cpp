// International settings: WIN.INI [intl] with German defaults for every key that is not
// set, the library's cached copy, and the settings a conversion block resolves to.
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/toolslib/tools_internal.h"
#include "platform/win/win_kernel.h"

namespace tools {
namespace {

// size counts the terminating NUL and must be at least 1. Longer text is cut to size - 1
// characters.
void CopyText(char* dest, size_t size, const char* src) {
  size_t n = std::strlen(src);
  if (n >= size) n = size - 1;
  std::memcpy(dest, src, n);
  dest[n] = 0;
}

// The present content of dest serves as the default for a missing key, so dest must hold a
// terminated text before the call. ReadIntl sees to that by calling IntlDefaults first.
template <size_t N>
void ReadText(const char* key, char (&dest)[N]) {
  char buf[128];
  char def[N];
  std::memcpy(def, dest, N);
  GetProfileString("intl", key, def, buf, sizeof buf);
  CopyText(dest, N, buf);
}

// The profile value is narrowed to 16 bits before the caller checks its range, so 65537 arrives as
// 1.
WORD ReadWord(const char* key, WORD def) {
  return static_cast<WORD>(GetProfileInt("intl", key, def));
}

// The picture of the settings' time form ("HH:mm:ss", "h:mm:ss AMPM").
void FillTimePicture(ToolsIntlInfo* info) {
  // The separator in s refers to info's own text, which is enough because s does not outlive this
  // call.
  ConvSettings s;
  s.time24 = info->iTime != 0;
  s.timeLeadZero = info->iTLZero != 0;
  s.timeSep = info->sTime;
  CopyText(info->sTimePicture, sizeof info->sTimePicture, TimePicture(s).c_str());
}

ToolsIntlInfo g_intl;
// Set only after both g_intl and g_settings are filled, so a thread that sees true may read either
// one.
std::atomic<bool> g_intlRead{false};
// Counts the replacements made by ToolsGetIntlInfo. The first lazy read in Intl does not raise it.
std::atomic<unsigned> g_intlGeneration{0};
std::mutex g_intlLock;

// Works on the caller's block alone and touches no shared state, so it can run with or without the
// lock. Defaults come first, because each key read falls back on the value already in the block.
void ReadIntl(ToolsIntlInfo* info) {
  IntlDefaults(info);
  info->iDate = ReadWord("iDate", info->iDate);
  // A value outside 0 to 2 falls back to the default order instead of reaching the date code.
  if (info->iDate > 2) info->iDate = 1;
  info->iDateStyle = ReadWord("iDateStyle", info->iDateStyle);
  if (info->iDateStyle > 3) info->iDateStyle = 0;
  info->iDigits = ReadWord("iDigits", info->iDigits);
  // Any nonzero value is stored as 1, as with the other yes-or-no keys below.
  info->iMeasure = ReadWord("iMeasure", info->iMeasure) ? 1 : 0;
  info->iCurrency = ReadWord("iCurrency", info->iCurrency);
  info->iCurrDigits = ReadWord("iCurrDigits", info->iCurrDigits);
  info->iNegCurr = ReadWord("iNegCurr", info->iNegCurr);
  ReadText("sDecimal", info->sDecimal);
  info->iLzero = ReadWord("iLzero", info->iLzero) ? 1 : 0;
  ReadText("sThousand", info->sThousand);
  info->iTime = ReadWord("iTime", info->iTime) ? 1 : 0;
  ReadText("s1159", info->s1159);
  ReadText("s2359", info->s2359);
  ReadText("sTime", info->sTime);
  info->iTLZero = ReadWord("iTLZero", info->iTLZero) ? 1 : 0;
  ReadText("sDate", info->sDate);
  ReadText("sList", info->sList);
  ReadText("sCurrency", info->sCurrency);
  ReadText("sShortDate", info->sShortDate);
  ReadText("sLongDate", info->sLongDate);
  info->iCountry = ReadWord("iCountry", info->iCountry);
  ReadText("sLanguage", info->sLanguage);
  // A decimal point that is also the grouping character would make numbers unreadable.
  if (info->sDecimal[0] == 0) CopyText(info->sDecimal, sizeof info->sDecimal, ",");
  // With "." as the decimal point and no thousands key, the default "." would clash, so grouping
  // is switched off. This has to follow the decimal fallback, which may itself bring in the comma.
  if (info->sThousand[0] == info->sDecimal[0]) info->sThousand[0] = 0;
  // A key that is present but empty replaces the default with an empty text, so the texts that
  // formatting depends on are filled in again here.
  if (info->sTime[0] == 0) CopyText(info->sTime, sizeof info->sTime, ":");
  if (info->sShortDate[0] == 0) CopyText(info->sShortDate, sizeof info->sShortDate, "dd.MM.yyyy");
  if (info->sLongDate[0] == 0)
    CopyText(info->sLongDate, sizeof info->sLongDate, "dddd, d. MMMM yyyy");
  // Comes last because the picture is built from iTime, iTLZero and sTime in their final form.
  FillTimePicture(info);
}

}  // namespace

void IntlDefaults(ToolsIntlInfo* info) {
  // Clearing the block also leaves the texts not set below, s1159 and s2359, empty.
  std::memset(info, 0, sizeof *info);
  info->iDate = 1;
  info->iDateStyle = 0;
  info->iDigits = 2;
  info->iMeasure = 0;
  info->iCurrency = 3;
  info->iCurrDigits = 2;
  info->iNegCurr = 8;
  CopyText(info->sDecimal, sizeof info->sDecimal, ",");
  info->iLzero = 1;
  CopyText(info->sThousand, sizeof info->sThousand, ".");
  info->iTime = 1;
  CopyText(info->sTime, sizeof info->sTime, ":");
  info->iTLZero = 1;
  CopyText(info->sDate, sizeof info->sDate, ".");
  CopyText(info->sList, sizeof info->sList, ";");
  CopyText(info->sCurrency, sizeof info->sCurrency, "\x80");  // the euro sign
  CopyText(info->sShortDate, sizeof info->sShortDate, "dd.MM.yyyy");
  CopyText(info->sLongDate, sizeof info->sLongDate, "dddd, d. MMMM yyyy");
  info->iCountry = 49;
  CopyText(info->sLanguage, sizeof info->sLanguage, "deu");
  FillTimePicture(info);
}

namespace {

// The settings as a conversion takes them, made once each time they are read: their texts
// are views into g_intl.
ConvSettings g_settings;

// Both callers hold g_intlLock here. It must run again whenever g_intl is replaced, since the
// single characters and flags are copies, not views.
void MakeSettings() {
  const ToolsIntlInfo& in = g_intl;
  ConvSettings s;
  s.decimal = in.sDecimal[0];
  s.thousand = in.sThousand[0];
  s.leadZero = in.iLzero != 0;
  s.dateOrder = in.iDate;
  s.time24 = in.iTime != 0;
  s.timeLeadZero = in.iTLZero != 0;
  s.timeSep = in.sTime;
  s.am = in.s1159;
  s.pm = in.s2359;
  s.currency = in.sCurrency;
  s.shortDate = in.sShortDate;
  s.longDate = in.sLongDate;
  s.dateStyle = in.iDateStyle;
  // Only the first two letters count, in either case: "enu" and "ENG" are English, "deu" is not.
  s.english = (in.sLanguage[0] == 'e' || in.sLanguage[0] == 'E') &&
              (in.sLanguage[1] == 'n' || in.sLanguage[1] == 'N');
  g_settings = s;
}

}  // namespace

// Reads WIN.INI on first use. The acquire load pairs with the release store below, so later calls
// skip the lock; the second test under the lock keeps two threads from both reading.
const ToolsIntlInfo& Intl() {
  if (!g_intlRead.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(g_intlLock);
    if (!g_intlRead.load(std::memory_order_relaxed)) {
      ReadIntl(&g_intl);
      MakeSettings();
      g_intlRead.store(true, std::memory_order_release);
    }
  }
  return g_intl;
}

unsigned IntlGeneration() { return g_intlGeneration.load(std::memory_order_acquire); }

// Intl is called only to make sure g_settings is filled. The result is a copy, but its texts still
// refer to g_intl.
ConvSettings SettingsOfIntl() {
  Intl();
  return g_settings;
}

// A block with wUseDefaults set gets the international settings as they are. Otherwise its own
// fields replace them, except currency and date pictures, which it cannot override here. Texts
// taken from the block are referred to, so they must outlive the result.
ConvSettings SettingsOf(const ValueConvDesc& d) {
  ConvSettings s = SettingsOfIntl();
  if (d.wUseDefaults == 0) {
    s.decimal = static_cast<char>(d.chDecimal);
    s.thousand = static_cast<char>(d.chThousand);
    if (s.thousand == s.decimal) s.thousand = 0;
    s.leadZero = d.wLeadZero != 0;
    // An order above 2 keeps the one from the settings, whereas a date style above 3 further down
    // becomes 0.
    s.dateOrder = d.wDateOrder <= 2 ? d.wDateOrder : s.dateOrder;
    s.time24 = d.wTimeFormat != 0;
    s.timeLeadZero = d.wTimeLeadZero != 0;
    // An empty time separator is ignored, but an empty AM or PM text is accepted and suppresses
    // the mark.
    if (d.lpszTimeSep && d.lpszTimeSep[0]) s.timeSep = d.lpszTimeSep;
    if (d.lpszAM) s.am = d.lpszAM;
    if (d.lpszPM) s.pm = d.lpszPM;
    s.dateStyle = d.wDateStyle <= 3 ? d.wDateStyle : 0;
  }
  return s;
}

bool WriteDest(ValueConvDesc* desc, std::string_view text) {
  desc->wLength = 0;
  if (!desc->lpszDest) return false;
  // Rewriting the source in place without a stated size: only the text's own bytes are
  // known to exist, so a longer result leaves the text as it was.
  bool inPlace = desc->lpszDest == desc->lpszSource;
  // The size includes the NUL. Without a stated size, "12,5" rewritten in place has 5 bytes, so a
  // result of up to 4 characters fits; a separate destination is taken to hold 256 bytes.
  size_t size = desc->wDestSize ? desc->wDestSize
                                : (inPlace ? std::strlen(desc->lpszDest) + 1 : 256);
  if (text.size() >= size) {
    if (!inPlace) desc->lpszDest[0] = 0;
    return false;
  }
  // memmove, because text may be a view into the very buffer being written.
  std::memmove(desc->lpszDest, text.data(), text.size());
  desc->lpszDest[text.size()] = 0;
  desc->wLength = static_cast<WORD>(text.size());
  return true;
}

}  // namespace tools

extern "C" {

// Rereads WIN.INI, hands the result to the caller and makes it the library's cached copy. The
// profile is read before the lock is taken, so other threads wait only for the copying. info must
// not be null.
void ToolsGetIntlInfo(ToolsIntlInfo* info) {
  tools::ReadIntl(info);
  std::lock_guard<std::mutex> lock(tools::g_intlLock);
  tools::g_intl = *info;
  tools::MakeSettings();
  tools::g_intlRead.store(true, std::memory_order_release);
  // Raised after the new settings are in place, so whoever sees the new number also finds the new
  // settings.
  tools::g_intlGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void ToolsGetCurrentIntlInfo(ToolsIntlInfo* info) {
  if (!info) return;
  // Must come before the lock: on first use Intl takes the same mutex, which is not recursive.
  tools::Intl();
  std::lock_guard<std::mutex> lock(tools::g_intlLock);
  *info = tools::g_intl;
}

unsigned ToolsGetIntlGeneration() { return tools::IntlGeneration(); }

// Returns the number of characters copied, without the NUL. A short buffer gets a cut text:
// "dd.MM.yyyy" with cb 6 gives "dd.MM" and 5.
int ToolsGetDatePicture(LPSTR out, int cb) {
  if (!out || cb <= 0) return 0;
  const ToolsIntlInfo& in = tools::Intl();
  int n = static_cast<int>(std::strlen(in.sShortDate));
  if (n >= cb) n = cb - 1;
  std::memcpy(out, in.sShortDate, n);
  out[n] = 0;
  return n;
}

}  // extern "C"
