// Preferences of the form module and the defaults of new objects (see form_prefs.h).
// Key names come from the module's string table; the two font keys are literal.
#include "form/core/form_prefs.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "form/core/form_internal.h"
#include "form/core/form_resource.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"

namespace {

// Keeps one copy in memory of the module's preferences, backed by one section of the INI file. The
// copy loads in two independent groups: line, border, stroke, page colour and picture display
// together, and the three fonts with the table colour together. Getters load their group and then
// answer from the copy; setters load it too, change the copy and write comma-separated decimal
// text that FormParseField can take apart again. The ribbon functions pass a font summary to or
// from a ribbon window by message. FormReadDocumentPreferences goes past the copy and reads its
// keys from the INI file at each call.
constexpr UINT kRibbonGetFont = 1031, kRibbonSetFont = 1032;
constexpr char kObjectFontKey[] = "Default Object Font";
constexpr char kLabelFontKey[] = "Default Label Font";

// The initial values of line, border and stroke stand whenever their INI keys are missing or
// empty. The two read marks guard one group each, so asking for a colour does not load the fonts.
struct Preferences {
  char iniPath[KRN_MAX_PATH] = "";
  bool displayRead = false;
  FormLineDefault line{512, 1, 0};
  FormLineDefault border{512, 1, 0};
  FormStrokeDefault stroke{0, static_cast<LONG>(RGB(255, 255, 255)), 0};
  COLORREF pageColor = 0;
  SHORT pictureDisplay = 1;
  bool fontsRead = false;
  FomFontSummary objectFont{}, labelFont{}, tableFont{};
  COLORREF tableColor = 0;
};
// The one instance, made on the first call. FormForgetPreferences assigns over it, so references
// into it stay valid but their contents change.
Preferences& P() {
  static Preferences p;
  return p;
}

// Holds a string-table text for the length of one call: a temporary Key lives until the end of the
// full expression, so its name may be passed on but not kept. The name is empty when the string
// cannot be loaded.
struct Key {
  char name[41];
  explicit Key(UINT id) {
    if (LoadString(FormModuleInstance(), id, name, sizeof name) <= 0) name[0] = 0;
  }
};
struct Section : Key {
  Section() : Key(IDS_FORM_SHORTNAME) {}
};

// FALSE both for a missing key and for one with an empty value; callers then keep their defaults.
bool ReadText(LPCSTR key, char* text, int size) {
  GetPrivateProfileString(Section().name, key, "", text, size, FormIniPath());
  return text[0] != 0;
}
void WriteText(LPCSTR key, LPCSTR text) { WritePrivateProfileString(Section().name, key, text, FormIniPath()); }
int ReadInt(UINT key, int fallback) { return GetPrivateProfileInt(Section().name, Key(key).name, fallback, FormIniPath()); }

// Fields missing at the end of the text become 0, not the default: "512" gives style 512,
// thickness 0 and colour 0. Only a missing or empty key leaves the line as it was.
void ReadLine(UINT key, FormLineDefault* line) {
  char text[4096];
  if (!ReadText(Key(key).name, text, sizeof text)) return;
  char* p = text;
  line->style = FormParseField(&p);
  line->thickness = static_cast<SHORT>(FormParseField(&p));
  line->color = FormParseField(&p);
}

void ReadDisplayDefaults() {
  Preferences& p = P();
  if (p.displayRead) return;
  p.displayRead = true;
  ReadLine(IDS_FORM_KEY_LINE, &p.line);
  ReadLine(IDS_FORM_KEY_BORDER, &p.border);
  char text[4096];
  if (ReadText(Key(IDS_FORM_KEY_STROKE).name, text, sizeof text)) {
    char* s = text;
    p.stroke.first = static_cast<SHORT>(FormParseField(&s));
    p.stroke.color = FormParseField(&s);
    p.stroke.last = static_cast<SHORT>(FormParseField(&s));
  }
  // Without a key the page takes the system's button face colour at the time of this first read; a
  // later change of system colours is not followed.
  p.pageColor = ReadText(Key(IDS_FORM_KEY_PAGECOLOR).name, text, sizeof text)
                    ? static_cast<COLORREF>(std::strtol(text, nullptr, 10))
                    : GetSysColor(COLOR_BTNFACE);
  p.pictureDisplay = static_cast<SHORT>(ReadInt(IDS_FORM_KEY_PICTUREDISPLAY, 1));
}

void WriteLine(UINT key, const FormLineDefault& line) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld,%d,%ld", static_cast<long>(line.style), line.thickness,
                static_cast<long>(line.color));
  WriteText(Key(key).name, text);
}

// "merge,points,text colour,second colour,bold,italic,underline,strikeout,face name"; the
// face name is the rest of the line and may hold commas.
bool ParseFont(char* text, FomFontSummary* font) {
  char* p = text;
  font->state = static_cast<WORD>(FormParseField(&p));
  font->pointSize = static_cast<WORD>(FormParseField(&p));
  font->textColor = FormParseField(&p);
  font->secondColor = static_cast<DWORD>(FormParseField(&p));
  font->bold = static_cast<BYTE>(FormParseField(&p));
  font->italic = static_cast<BYTE>(FormParseField(&p));
  font->underline = static_cast<BYTE>(FormParseField(&p));
  font->strikeout = static_cast<BYTE>(FormParseField(&p));
  lstrcpyn(font->faceName, p, sizeof font->faceName);
  return true;
}

void ReadFonts() {
  Preferences& p = P();
  if (p.fontsRead) return;
  p.fontsRead = true;
  // The table font comes from the default table settings, not from the INI file, and must be
  // filled first because it is the fallback of the other two fonts.
  TableStyle style{};
  DLLGETDEFAULTTABLESETTINGS(nullptr, &style);
  FomFontSummary& t = p.tableFont;
  t = FomFontSummary{};
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // A font height may be negative, hence the absolute value. MulDiv rounds: 13 pixels at 96 dots
  // per inch give 13 * 72 / 96 = 9.75, so 10 points.
  t.pointSize = static_cast<WORD>(MulDiv(std::abs(style.font.lfHeight), 72, dpi ? dpi : 96));
  t.textColor = static_cast<LONG>(style.textColor);
  t.bold = style.font.lfWeight == FW_BOLD;
  t.italic = style.font.lfItalic != 0;
  t.underline = style.font.lfUnderline != 0;
  t.strikeout = style.font.lfStrikeOut != 0;
  lstrcpyn(t.faceName, style.font.lfFaceName, sizeof t.faceName);
  p.tableColor = style.backColor;
  char text[4096];
  // An absent key makes the font a copy of the table font; a present one replaces it whole, with 0
  // for the numbers it lacks.
  p.objectFont = ReadText(kObjectFontKey, text, sizeof text) && ParseFont(text, &p.objectFont) ? p.objectFont : t;
  p.labelFont = ReadText(kLabelFontKey, text, sizeof text) && ParseFont(text, &p.labelFont) ? p.labelFont : t;
}

// A kind other than object or table gets the label font. The reference leads into the shared copy,
// and FormStoreDefaultFont writes through it.
FomFontSummary& FontOf(WORD kind) {
  ReadFonts();
  return kind == FORMFONT_OBJECT ? P().objectFont : kind == FORMFONT_TABLE ? P().tableFont : P().labelFont;
}

// Without a face name the object's font property is left alone.
void SetDefaultFontProp(FormObject* object, WORD kind) {
  const FomFontSummary& summary = FontOf(kind);
  if (!object || !summary.faceName[0]) return;
  FomFontRecord font{};
  FrtMergeDisplayFont(&summary, &font);
  FomSetProp(object, FOMP_FONT, &font, sizeof font);
}

}  // namespace

// The kernel is asked only while the path is empty. The pointer leads into the shared copy, so
// FormSetIniPath changes the text behind it.
LPCSTR FormIniPath() {
  Preferences& p = P();
  if (!p.iniPath[0]) DLLGETVORNOINIPATH(p.iniPath, sizeof p.iniPath);
  return p.iniPath;
}

// A path that does not fit is dropped, not cut: a cut path names another file.
void FormSetIniPath(LPCSTR path) {
  if (!path || strlen(path) >= sizeof P().iniPath) path = "";
  lstrcpyn(P().iniPath, path, sizeof P().iniPath);
}

// The path is carried over the reset, because it was given by the module and is not one of the
// values read from the file.
void FormForgetPreferences() {
  char path[KRN_MAX_PATH];
  lstrcpyn(path, P().iniPath, sizeof path);
  P() = Preferences{};
  FormSetIniPath(path);
}

// Writes a NUL over the comma, so the text must be writable. From "12, -3" the first call returns
// 12 and leaves " -3"; the second returns -3 and leaves an empty text, from which further calls
// return 0.
LONG FormParseField(char** text) {
  char* field = *text;
  char* comma = std::strchr(field, ',');
  if (comma) {
    *comma = 0;
    *text = comma + 1;
  } else {
    *text = field + std::strlen(field);
  }
  while (*field == ' ' || *field == '\t') ++field;
  bool negative = *field == '-';
  if (*field == '-' || *field == '+') ++field;
  // Digits are taken up to the first other character, so "12ab" counts as 12.
  LONG value = 0;
  while (std::isdigit(static_cast<unsigned char>(*field))) value = value * 10 + (*field++ - '0');
  return negative ? -value : value;
}

void FormGetDefaultLine(FormLineDefault* out) {
  ReadDisplayDefaults();
  if (out) *out = P().line;
}
void FormGetDefaultBorder(FormLineDefault* out) {
  ReadDisplayDefaults();
  if (out) *out = P().border;
}
void FormGetDefaultStroke(FormStrokeDefault* out) {
  ReadDisplayDefaults();
  if (out) *out = P().stroke;
}
COLORREF FormGetDefaultPageColor() {
  ReadDisplayDefaults();
  return P().pageColor;
}
SHORT FormGetDefaultPictureDisplay() {
  ReadDisplayDefaults();
  return P().pictureDisplay;
}

// Loads the group before changing it, as the other display setters do; otherwise the first later
// getter would read the file over the value just set.
void FormSetDefaultLine(const FormLineDefault* line) {
  ReadDisplayDefaults();
  P().line = *line;
  WriteLine(IDS_FORM_KEY_LINE, *line);
}
void FormSetDefaultBorder(const FormLineDefault* border) {
  ReadDisplayDefaults();
  P().border = *border;
  WriteLine(IDS_FORM_KEY_BORDER, *border);
}
void FormSetDefaultStroke(const FormStrokeDefault* stroke) {
  ReadDisplayDefaults();
  P().stroke = *stroke;
  char text[64];
  std::snprintf(text, sizeof text, "%d,%ld,%d", stroke->first, static_cast<long>(stroke->color), stroke->last);
  WriteText(Key(IDS_FORM_KEY_STROKE).name, text);
}
void FormSetDefaultPageColor(COLORREF color) {
  ReadDisplayDefaults();
  P().pageColor = color;
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(color));
  WriteText(Key(IDS_FORM_KEY_PAGECOLOR).name, text);
}
void FormSetDefaultPictureDisplay(SHORT display) {
  ReadDisplayDefaults();
  P().pictureDisplay = display ? 1 : 0;
  WriteText(Key(IDS_FORM_KEY_PICTUREDISPLAY).name, display ? "1" : "0");
}

BOOL FormGetDefaultFont(WORD kind, FomFontSummary* out) {
  if (out) *out = FontOf(kind);
  return TRUE;
}

COLORREF FormGetTableStyleColor() {
  ReadFonts();
  return P().tableColor;
}

// The face name is written last because ParseFont takes the rest of the line as the name, commas
// included.
void FormStoreDefaultFont(WORD kind, const FomFontSummary* font) {
  FomFontSummary& stored = FontOf(kind);
  stored = *font;
  char text[160];
  std::snprintf(text, sizeof text, "%d,%d,%ld,%ld,%d,%d,%d,%d,%s", font->state, font->pointSize,
                static_cast<long>(font->textColor), static_cast<long>(font->secondColor), font->bold, font->italic,
                font->underline, font->strikeout, font->faceName);
  WriteText(kind == FORMFONT_OBJECT ? kObjectFontKey : kLabelFontKey, text);
}

BOOL FormApplyDefaultFontToRibbon(HWND ribbon, WORD kind) {
  FomFontSummary& font = FontOf(kind);
  if (!font.faceName[0] || !ribbon) return FALSE;
  return SendMessage(ribbon, kRibbonSetFont, 0, reinterpret_cast<LPARAM>(&font)) != 0;
}

// The summary starts zeroed, so a ribbon that gives no answer leaves the face name empty and the
// caller's font untouched. On success only point size, face name and style change.
BOOL FormGetRibbonFont(HWND ribbon, FomFontRecord* font) {
  FomFontSummary summary{};
  if (!ribbon || !font) return FALSE;
  SendMessage(ribbon, kRibbonGetFont, 0, reinterpret_cast<LPARAM>(&summary));
  if (!summary.faceName[0]) return FALSE;
  font->pointSize = summary.pointSize;
  lstrcpyn(font->faceName, summary.faceName, sizeof font->faceName);
  // Only the value 1 turns a style bit on; with another value the bit stays off.
  font->style = static_cast<BYTE>((summary.bold == 1 ? JFED_FONT_BOLD : 0) | (summary.italic == 1 ? JFED_FONT_ITALIC : 0) |
                                  (summary.underline == 1 ? JFED_FONT_UNDERLINE : 0) |
                                  (summary.strikeout == 1 ? JFED_FONT_STRIKEOUT : 0));
  return TRUE;
}

void FomSetLabelDefaultFont(FormObject* object) { SetDefaultFontProp(object, FORMFONT_LABEL); }
void FomSetTableDefaultFont(FormObject* object) { SetDefaultFontProp(object, FORMFONT_TABLE); }

// Bits are only switched on here, so a 0 in the INI file has an effect only if the caller's flags
// start out clear.
void FormReadDocumentPreferences(FormDocument* d, BOOL newForm, BOOL runOnly) {
  auto flagB = [&](UINT key, WORD bit, int fallback) {
    if (ReadInt(key, fallback)) d->flagsB |= bit;
  };
  flagB(IDS_FORM_KEY_AUTOAPPLY, FORMB_AUTOAPPLY, 0);
  flagB(IDS_FORM_KEY_TEMPLATES, FORMB_TEMPLATES, 0);
  // Run-only documents get data entry without a look at the key.
  if (runOnly)
    d->flagsB |= FORMB_DATAENTRY;
  else
    flagB(IDS_FORM_KEY_DATAENTRY, FORMB_DATAENTRY, 0);
  flagB(IDS_FORM_KEY_STARTQBE, FORMB_STARTQBE, 0);
  if (!newForm) return;
  auto flagA = [&](UINT key, WORD bit, int fallback) {
    if (ReadInt(key, fallback)) d->flagsA |= bit;
  };
  flagA(IDS_FORM_KEY_AUTOLABELS, FORMA_AUTOLABELS, 1);
  // This bit sits in flags B but is read for new forms only, unlike the other bits of flags B
  // above.
  flagB(IDS_FORM_KEY_AUTOGROUP, FORMB_AUTOGROUPLABELS, 0);
  flagA(IDS_FORM_KEY_AUTOPROMPT, FORMA_AUTOPROMPT, 1);
  flagA(IDS_FORM_KEY_KEEPTOOL, FORMA_KEEPTOOL, 1);
  d->labelPlacement = static_cast<WORD>(ReadInt(IDS_FORM_KEY_LABELPLACEMENT, 0));
  d->alignment = static_cast<WORD>(ReadInt(IDS_FORM_KEY_ALIGNMENT, 0));
}
