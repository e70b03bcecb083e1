// TOOLSLIB: the tool library every module leans on: number and date conversions with
// pictures through the conversion block ValueConvDesc, the international settings of
// WIN.INI [intl], DbNumber helpers, text tools, measurements and version texts.
//
// Pictures (format texts) of the library:
//   Numbers   0 digit, always shown; # digit, shown when significant; . the decimal point;
//             , grouping of the integer part in thousands; E+00 / E-00 / e+00 / e-00 an
//             exponent (+ always shows its sign, - only a minus); % shows the value in
//             per cent; $ the currency symbol; "text", 'text' and \c literal text; every
//             other character is literal. Up to three sections separated by ';':
//             positive;negative;zero ("#,##0.00;(#,##0.00);-"). A negative number without
//             a section of its own gets a leading minus. "0.%E_0%" (or "0.%e_0%") writes
//             the value in exponent form with as many decimals as it needs. The decimal
//             point and grouping characters shown are those of the settings in force.
//   Dates     d dd day (dd with a leading zero), ddd dddd weekday name (short, full),
//             M MM month, MMM MMMM month name (short, full), yy two-digit year, yyyy
//             four-digit year, h hh hour (12-hour when the picture has an AM/PM marker,
//             else 24-hour), hhh hhhh H HH 24-hour hour, m mm minute, s ss second,
//             f..ffffff fractions of a second, AMPM or AM/PM (also ampm, am/pm) the
//             AM/PM text; quoted and escaped text as for numbers; other characters are
//             literal. Symbolic pictures: "S" short date, "L" long date, "T" short date
//             and time, "E" long date and time, from the international settings.
//   Parsing with a date picture accepts one or two digits for d, M, h, m, s, two or four
//   for the years (a two-digit year 00-49 is 2000-2049, 50-99 is 1950-1999), month names
//   in German or English, and any separator where the picture has one.
#pragma once

#include <cstddef>

#include "platform/numlib/numlib.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_types.h"

// ---- International settings ----
// Filled from WIN.INI [intl]; keys that are not set take the German defaults: iDate 1
// (day.month.year), sDecimal ",", sThousand ".", sList ";", sShortDate "dd.MM.yyyy",
// sLongDate "dddd, d. MMMM yyyy", iTime 1 (24-hour), sTime ":", s1159/s2359 empty,
// iTLZero 1, iLzero 1, iDigits 2, iMeasure 0 (metric), sCurrency "\x80" (the euro sign),
// iCurrency 3, iCurrDigits 2, iNegCurr 8, iCountry 49, sLanguage "deu", iDateStyle 0.
#pragma pack(push, 1)
struct ToolsIntlInfo {
  WORD iDate;          // +0  0 month-day-year, 1 day-month-year, 2 year-month-day
  WORD iDateStyle;     // +2  0 short date, 1 long date, 2 short date and time, 3 long date and time
  WORD iDigits;        // +4  decimals of plain numbers
  WORD iMeasure;       // +6  0 metric, 1 inches
  WORD iCurrency;      // +8  position of the currency symbol (Windows values 0-3)
  WORD iCurrDigits;    // +10
  WORD iNegCurr;       // +12
  char sDecimal[2];    // +14
  WORD iLzero;         // +16 1: a leading zero before the decimal point
  char sThousand[2];   // +18
  BYTE reserved20;     // +20
  WORD iTime;          // +21 0 12-hour, 1 24-hour
  char s1159[4];       // +23 AM text
  char s2359[4];       // +27 PM text
  char sTime[3];       // +31 time separator
  WORD iTLZero;        // +34 1: hours with a leading zero
  char sDate[3];       // +36 date separator
  char sList[3];       // +39 list separator
  char sCurrency[8];   // +42
  char sShortDate[32]; // +50
  char sLongDate[64];  // +82
  WORD iCountry;       // +146
  char sLanguage[4];   // +148
  char sTimePicture[32];  // +152 the time picture iTime, sTime and iTLZero describe
};
#pragma pack(pop)
static_assert(sizeof(ToolsIntlInfo) == 184);
static_assert(offsetof(ToolsIntlInfo, iLzero) == 16 && offsetof(ToolsIntlInfo, iTime) == 21 &&
              offsetof(ToolsIntlInfo, s1159) == 23 && offsetof(ToolsIntlInfo, s2359) == 27 &&
              offsetof(ToolsIntlInfo, sTime) == 31 && offsetof(ToolsIntlInfo, iTLZero) == 34);
typedef ToolsIntlInfo* LPTOOLSINTLINFO;

// ---- The conversion block ----
// Kinds (wKind).
#define TCK_DATE 1
#define TCK_TIME 2
#define TCK_DATETIME 3
#define TCK_NUMBER 4      // number, no picture
#define TCK_DOUBLE 5      // number as a double in dblValue (with TCF_NUMBER clear)
#define TCK_PICTURE 6     // number with the picture lpszPicture
// bFlags.
#define TCF_MODEMASK 0x03   // 2: date/time formatting with the block's pictures
#define TCF_MODEPICTURE 0x02
#define TCF_FLOAT 0x08      // plain floating-number form: every significant digit
#define TCF_NUMBER 0x20     // the value is the DbNumber `number` (else the double dblValue)
// bFlags2.
#define TCF2_MONTHFIRST 0x04  // read numeric dates without a picture month first

// The block's fields keep the order and meaning of the 123-byte conversion block of the
// system; its far pointers are native pointers here, so each field lies 4 bytes further
// per pointer before it on a 64-bit build (TOOLS_VCD_OFFSET). It lives in memory only.
// Which settings apply: wUseDefaults 1 takes the separators, date order, AM/PM texts and
// time form from the library's international settings; 0 takes them from this block
// (chDecimal, chThousand, wLeadZero, wDecimals, wDateOrder, wTimeFormat, lpszTimeSep,
// wTimeLeadZero, lpszAM, lpszPM; null texts fall back to the settings).
// Texts are written to lpszDest, which holds wDestSize bytes (0: 256; when lpszDest is
// lpszSource, 0 means the source's own length, and a text that does not fit leaves the
// source unchanged and fails).
#pragma pack(push, 1)
struct ValueConvDesc {
  WORD wKind;               // +0   TCK_*
  LPCSTR lpszSource;        // +2   text to parse
  LPSTR lpszDest;           // +6   text written by the formatters
  LPCSTR lpszInPicture;     // +10  date/time picture (the picture date parser's first choice)
  LPCSTR lpszOutPicture;    // +14  date/time picture of the formatter
  WORD wTimeFormat;         // +18  0 12-hour, 1 24-hour (ToolsIntlInfo.iTime)
  LPCSTR lpszTimeSep;       // +20  (ToolsIntlInfo.sTime)
  WORD wTimeLeadZero;       // +24  (ToolsIntlInfo.iTLZero)
  LPCSTR lpszAM;            // +26  (ToolsIntlInfo.s1159)
  LPCSTR lpszPM;            // +30  (ToolsIntlInfo.s2359)
  WORD wUseDefaults;        // +34  1: the library's international settings apply
  NumDateParts parts;       // +36  filled by the date parsers, read by the formatter
  WORD wDayFirst;           // +52  1: read numeric dates without a picture day first
  LPCSTR lpszPicture;       // +54  number picture; the picture date parser's second choice
  BYTE chDecimal;           // +58  decimal point (0: none)
  BYTE chThousand;          // +59  grouping character (0: none)
  double dblValue;          // +60  the number as a double (TCK_DOUBLE)
  WORD wLeadZero;           // +68  (ToolsIntlInfo.iLzero)
  WORD wDecimals;           // +70  decimals of TCK_NUMBER formatting
  WORD wDestSize;           // +72  size of lpszDest; 0 = 256
  WORD wErrorPos;           // +74  offset in the source where a parse failed
  WORD wLength;             // +76  length of the last text written
  WORD wReserved78;         // +78
  WORD wDateOrder;          // +80  (ToolsIntlInfo.iDate)
  WORD wDateStyle;          // +82  (ToolsIntlInfo.iDateStyle) for formatting without picture
  WORD wReserved84;         // +84
  BYTE bFlags;              // +86  TCF_*
  BYTE bFlags2;             // +87  TCF2_*
  DbNumber number;          // +88  the number or date
  BYTE reserved[22];        // +101
};
#pragma pack(pop)
#define TOOLS_VCD_OFFSET(original, pointersBefore) \
  ((original) + (pointersBefore) * (sizeof(void*) - 4))
static_assert(sizeof(ValueConvDesc) == TOOLS_VCD_OFFSET(123, 8));
static_assert(offsetof(ValueConvDesc, lpszDest) == TOOLS_VCD_OFFSET(6, 1));
static_assert(offsetof(ValueConvDesc, wTimeFormat) == TOOLS_VCD_OFFSET(18, 4));
static_assert(offsetof(ValueConvDesc, wUseDefaults) == TOOLS_VCD_OFFSET(34, 7));
static_assert(offsetof(ValueConvDesc, parts) == TOOLS_VCD_OFFSET(36, 7));
static_assert(offsetof(ValueConvDesc, wDayFirst) == TOOLS_VCD_OFFSET(52, 7));
static_assert(offsetof(ValueConvDesc, lpszPicture) == TOOLS_VCD_OFFSET(54, 7));
static_assert(offsetof(ValueConvDesc, chDecimal) == TOOLS_VCD_OFFSET(58, 8));
static_assert(offsetof(ValueConvDesc, dblValue) == TOOLS_VCD_OFFSET(60, 8));
static_assert(offsetof(ValueConvDesc, wLeadZero) == TOOLS_VCD_OFFSET(68, 8));
static_assert(offsetof(ValueConvDesc, wDecimals) == TOOLS_VCD_OFFSET(70, 8));
static_assert(offsetof(ValueConvDesc, wDateOrder) == TOOLS_VCD_OFFSET(80, 8));
static_assert(offsetof(ValueConvDesc, bFlags) == TOOLS_VCD_OFFSET(86, 8));
static_assert(offsetof(ValueConvDesc, number) == TOOLS_VCD_OFFSET(88, 8));
typedef ValueConvDesc* LPVALUECONVDESC;

// One face of a device's font list (ToolsEnumFonts): its LOGFONT, the font type bits of
// the enumeration (RASTER_FONTTYPE, DEVICE_FONTTYPE for a printer font,
// TRUETYPE_FONTTYPE) and its style name.
#pragma pack(push, 1)
struct ToolsFontEntry {
  LOGFONT lf;
  BYTE bFontType;
  char szStyle[32];
};
#pragma pack(pop)
static_assert(sizeof(ToolsFontEntry) == 83 && offsetof(ToolsFontEntry, bFontType) == 50);

extern "C" {

// ---- International settings ----
// Reads WIN.INI [intl] afresh; from then on the library's conversions use what it read
// (the kernel calls it when WM_WININICHANGE names "intl").
void ToolsGetIntlInfo(ToolsIntlInfo* info);
// The settings the library's conversions use now (WIN.INI [intl] read on first use and at
// each ToolsGetIntlInfo), and a number that changes whenever they are read again: who
// keeps a copy of them takes a new one when the number moves.
void ToolsGetCurrentIntlInfo(ToolsIntlInfo* info);
unsigned ToolsGetIntlGeneration();
// The default date picture: the short date of the settings. Returns its length.
int ToolsGetDatePicture(LPSTR out, int cb);

// ---- Conversions ----
// Resets a block: everything zero except wUseDefaults 1, kind TCK_NUMBER, flags
// TCF_NUMBER, the settings' separators, decimals, date order, time form and AM/PM texts,
// and a NULL number.
void ToolsConvInit(ValueConvDesc* desc);
// Text (lpszSource) -> number: the DbNumber `number`, and also the double dblValue for
// kind TCK_DOUBLE or when TCF_NUMBER is clear. Accepts
// blanks around, a sign in front or behind, the currency symbol, grouping characters
// between groups of three digits, the decimal point and an exponent. An empty text fails.
BOOL ToolsParseNumber(ValueConvDesc* desc);
// As ToolsParseNumber, by the picture lpszPicture: its literal text (around and between
// the digits), currency symbol, per cent and negative section are recognised; a text
// without them is read as a plain number.
BOOL ToolsParseNumberPicture(ValueConvDesc* desc);
// Number -> text (lpszDest): TCK_PICTURE by lpszPicture; otherwise plain with wDecimals
// decimals (TCF_FLOAT: every significant digit), chDecimal, chThousand and wLeadZero when
// wUseDefaults is 0, or the settings' decimal point with every significant digit when it
// is 1. The source is `number` with TCF_NUMBER set, else dblValue. NULL gives "".
BOOL ToolsFormatNumber(ValueConvDesc* desc);
// Text -> date parts without a picture: kind TCK_DATE a date, TCK_TIME a time, TCK_DATETIME
// a date with an optional time. Numeric dates are read in the order of lpszInPicture
// when one is given, else of the settings in force (wDayFirst / TCF2_MONTHFIRST decide
// between day and month); a four-digit first number starts year-month-day. Month names,
// "12:30", "12:30:15.250", "1:05 PM" are understood.
BOOL ToolsParseDateTime(ValueConvDesc* desc);
// Text -> date parts by the picture lpszInPicture, or lpszPicture when that is empty.
BOOL ToolsParseDateTimePicture(ValueConvDesc* desc);
// Date parts -> text by lpszOutPicture (else lpszInPicture, else lpszPicture); without
// any, the kind's default from the settings and wDateStyle.
BOOL ToolsFormatDateTime(ValueConvDesc* desc);

// ---- Pictures ----
// TRUE for a picture in the library's number syntax: a 0 or # placeholder and no Z or 9.
BOOL ToolsIsPicture(LPCSTR picture);
// TRUE for a number picture the formatter accepts.
BOOL ToolsValidatePicture(LPCSTR picture);
// As ToolsValidatePicture; writes the normalised picture (blanks around removed) back.
BOOL ToolsValidateNumPicture(LPSTR picture);
// Rewrites a number picture in place into the library syntax, never making it longer: a
// database picture (Z z 9 $ -) is translated and blanks around are trimmed.
void ToolsPreparePicture(LPSTR picture);
// Checks the number picture lpszPicture of the block (reads only wKind and lpszPicture).
BOOL ToolsCheckNumberPicture(const ValueConvDesc* desc);
// Checks a date picture: at least one date or time part, quotes closed.
BOOL ToolsCheckDatePicture(LPCSTR picture);

// ---- DbNumber helpers ----
BOOL ToolsNumFromText(DbNumber* out, LPCSTR text);  // C-locale decimal text
BOOL ToolsNumFromDouble(DbNumber* out, double value);
void ToolsNumFromLong(DbNumber* out, LONG value);
void ToolsNumFromInt(DbNumber* out, int value);
// The integer part (toward zero); FALSE for NULL or a value beyond an int.
BOOL ToolsNumToInt(const DbNumber* n, int* out);
// Plain C-locale text of at most cb - 1 characters; returns the length ("" for NULL).
int ToolsNumToText(const DbNumber* n, LPSTR buf, int cb);
void ToolsNumSetNull(DbNumber* n);
BOOL ToolsNumIsNull(const DbNumber* n);
int ToolsNumCompare(const DbNumber* a, const DbNumber* b);
BOOL ToolsNumAdd(DbNumber* result, const DbNumber* a, const DbNumber* b);
BOOL ToolsNumDiv(DbNumber* result, const DbNumber* a, const DbNumber* b);  // /0 fails, NULL
// Shortest text that reads back as the same double, with the settings' decimal point and
// no grouping; an exponent only for very large or small magnitudes. Returns the length
// (out holds at least 32 bytes).
int ToolsFormatDouble(double value, LPSTR out);

// ---- Text ----
// Windows-1252 text; the system is single-byte (no double-byte characters).
BOOL ToolsIsDbcsSystem(void);
BOOL ToolsTextMeasureFlag(void);  // 0: character width tables measure exactly
LPSTR ToolsUpperCase(LPSTR text);  // in place, umlauts included; returns text
LPSTR ToolsLowerCase(LPSTR text);
// Skips the characters of startDelims, then copies the token up to the next character of
// endDelims (or the end) into out (at most cbOut - 1 characters). Returns the offset in
// text just behind the token, 0 when no token is left.
int ToolsNextToken(LPCSTR text, LPCSTR endDelims, LPCSTR startDelims, LPSTR out, int cbOut);
LPSTR ToolsStrFind(LPCSTR text, LPCSTR find);     // first occurrence or NULL
LPSTR ToolsStrChr(LPCSTR text, int ch);           // first occurrence or NULL
LPSTR ToolsFindCharOf(LPCSTR text, LPCSTR set);   // first character of set or NULL
LPSTR ToolsSkipSpace(LPCSTR text);   // past blanks, tabs and line ends
LPSTR ToolsSkipBlanks(LPCSTR text);  // past blanks and tabs
// Copies src without white space around it into dest (cbDest bytes; dest may be src).
// Returns the length.
int ToolsTrimCopy(LPSTR dest, LPCSTR src, int cbDest);
BOOL ToolsIsSeparatorAt(LPCSTR text, int pos);  // blank, tab, CR or LF
int ToolsCharLen(LPCSTR p);                     // bytes of the character at p, 0 at the end
int ToolsCharCount(LPCSTR text, int bytes);     // characters in the first bytes (-1: all)
UINT ToolsCharCodeAt(LPCSTR text, int pos);
BOOL ToolsIsDbcsCharAt(LPCSTR text, int pos);
int ToolsTextToInt(LPCSTR text);  // leading blanks, sign, digits; 0 when none
// TRUE for every character that is not an ASCII letter, digit or underscore.
BOOL ToolsIsSpecialChar(int ch);

// ---- Measurements (thousandths of an inch) ----
// value with `decimals` implied decimals: (8500, 0, buf, 3) -> "8,500" with a decimal
// comma. Returns the length.
int ToolsFormatScaled(LONG value, int flags, LPSTR buf, int decimals);
// Thousandths of an inch as centimetres with two decimals: 1000 -> "2,54".
int ToolsFormatMetric(LONG value, int flags, LPSTR buf);
// Reads the measurement typed into a dialog's control: inches (unit 0) or centimetres
// (unit 1) with the settings' decimal point, answered in inches times 10^decimals (3:
// thousandths of an inch; unit 0 with 2 decimals reads point sizes in hundredths). *valid
// becomes nonzero when the text is such a number within the range of a LONG.
LONG ToolsGetDlgMeasure(HWND dialog, int id, WORD* valid, int reserved, int unit, int decimals);
// Shows value (inches times 10^decimals) in the control, in inches or centimetres with
// `decimals` decimals; axis 0 for x and widths, 1 for y and heights (the same scale).
void ToolsSetDlgMeasure(HWND dialog, int id, LONG value, int axis, int unit, int decimals);

// ---- Windows, lists, fonts and printers ----
// Centres a dialog over its owner (the screen without one), wholly on the screen.
void ToolsPlaceDialog(HWND dialog);
// Sets a list box's horizontal extent to its widest item after the items changed.
void ToolsListChanged(HWND list);
// Index of the item whose text equals text (case ignored), -1 when none.
int ToolsFindListString(HWND list, LPCSTR text);
// Adds an item with its item data; returns its index or -1.
int ToolsListAddString(HWND list, LPCSTR text, DWORD data);
int ToolsComboAddString(HWND combo, LPCSTR text, DWORD data);
// The faces of a device, one entry per face: a global block of a WORD count followed by
// ToolsFontEntry records (ToolsEnumFonts) or 32-byte face names (ToolsEnumFontNames).
// The caller frees the block.
HGLOBAL ToolsEnumFonts(HDC dc);
HGLOBAL ToolsEnumFontNames(HDC dc);
// lfHeight in hundredths of a point in, the character height in the DC's logical units
// out (negative, as CreateFontIndirect takes a character height).
BOOL ToolsPointsToHeight(HDC dc, LOGFONT* lf);
// The default printer of WIN.INI [windows] device= (40-byte buffers); the PDF printer
// while none is set.
BOOL ToolsGetDefaultPrinter(LPSTR device, LPSTR driver, LPSTR port);
// The driver and the comma-separated ports of a device from WIN.INI [devices].
BOOL ToolsGetDriverDevices(LPCSTR device, LPSTR driver, int cbDriver, LPSTR ports, int cbPorts);
// The driver's current DEVMODE in a global block the caller frees; NULL on failure.
HGLOBAL ToolsGetDevMode(LPCSTR device, LPCSTR driver, LPCSTR port);
// The printer a set-up chose.
struct ToolsPrinterChoice {
  char device[40];
  char driver[40];
  char port[128];
  // In: the set-up starts at "the default printer" rather than at the printer named.
  // Out: the user chose the default printer, not a specific one.
  BOOL isDefault;
};
// Runs the set-up of a printer on the DEVMODE in *slot (NULL: the driver's current
// settings): without `chosen` the driver's set-up dialog; with it the common printer
// set-up dialog, which starts at that printer and lets the user choose another one,
// whose names `chosen` receives (and whether it was "the default printer"). Confirmed: *slot holds a new DEVMODE block of the
// printer chosen (the one it held is freed) and when the paper size or orientation
// changed and hintFlag is set, the module's string hintId is shown. Cancelled: FALSE,
// *slot unchanged. The help file is not used.
BOOL ToolsDevModeDlg(HWND owner, HGLOBAL* slot, LPCSTR device, LPCSTR driver, LPCSTR port,
                     LPCSTR helpFile, int hintFlag, HINSTANCE module, UINT hintId,
                     ToolsPrinterChoice* chosen = nullptr);
// Paper size and the unprintable margins (left, top, right, bottom) in thousandths of an
// inch.
BOOL ToolsGetPageSize(HDC printer, SIZE* size, RECT* offsets);
// Abandons the printer's document.
void ToolsAbortPrint(HDC printer);

// ---- Message boxes ----
// A message box with the text and caption strings of the module's string table; the
// argument fills the text's first conversion: a text pointer for %s (also "%.80s"), a
// 32-bit number for %d %u %x %c (and %ld ...). Answers MessageBox's answer.
int ToolsMessageBox(HINSTANCE module, HWND owner, UINT textId, UINT captionId, LPARAM arg,
                    UINT style);

// ---- The print runner ----
// Callbacks of a print job: render the band of the current page (1 rendered, 0 no page
// left), say whether another page follows, give the current page number.
typedef BOOL(CALLBACK* TOOLSPRINTPAGEPROC)(HDC dc, WORD unused, RECT* band, void* context,
                                           int band_number, BOOL text_band, BOOL graphics_band);
typedef BOOL(CALLBACK* TOOLSPRINTENDOFPAGEPROC)(void* context);
typedef int(CALLBACK* TOOLSPRINTPAGENUMBERPROC)(void* context);

// Runner states (wState).
#define TPJ_PRINTED 0
#define TPJ_CANCELLED 1     // the user cancelled in the abort window
#define TPJ_NOPRINTER 4     // no device context for the printer
#define TPJ_NOSTART 5       // the document could not be started
#define TPJ_ABANDONED 7     // the caller abandoned the document (ToolsAbortPrint)
#define TPJ_PAGEFAILED 6    // a page could not be put out

// The job record: the fields of the system's 307-byte record in its order, pointers
// native (so each lies 4 bytes further per pointer before it on a 64-bit build). It
// lives in memory only. Zero it, then fill what the job needs.
#pragma pack(push, 1)
struct ToolsPrintJobRecord {
  WORD wOptions;                          // +0   the caller's option word (kept as given)
  WORD wCopies;                           // +2   copies of each page (uncollated); 0 = 1
  WORD wReserved4[2];                     // +4
  SIZE sizePrint;                         // +8   size to print, thousandths of an inch: a
                                          //      page larger than a sheet's printable area
                                          //      goes over several sheets, row by row
  WORD wShowAbortDialog;                  // +12  nonzero: show the abort window
  WORD wReserved14[4];                    // +14
  BYTE reserved22[50];                    // +22
  void* lpContext;                        // +72  handed to the page-number callback
  LPCSTR lpszText1;                       // +76  document name (title of the job)
  LPCSTR lpszText2;                       // +80  shown in the abort window
  LPCSTR lpszText3;                       // +84  shown in the abort window
  LPCSTR lpszOutput;                      // +88  output file, or NULL for the driver's
  TOOLSPRINTPAGENUMBERPROC lpfnPageNumber;  // +92
  ABORTPROC lpfnAbort;                    // +96  NULL: ToolsPrintAbortProc
  BYTE reserved100[16];                   // +100
  WORD wState;                            // +116 TPJ_*, written by the runner
  WORD wReserved118;                      // +118
  BYTE bFlags;                            // +120 the caller's flags (kept as given)
  BYTE bReserved121;                      // +121
  DEVMODE* lpDevMode;                     // +122 or NULL
  char szDevice[32];                      // +126
  char szDriver[9];                       // +158
  char szPort[128];                       // +167 "Datei:" or "FILE:" print to a file
  TOOLSPRINTPAGEPROC lpfnPage;            // +295
  TOOLSPRINTENDOFPAGEPROC lpfnEndOfPage;  // +299
  void* lpContext2;                       // +303 handed to the page callbacks
};
#pragma pack(pop)
static_assert(sizeof(ToolsPrintJobRecord) == TOOLS_VCD_OFFSET(307, 11));
static_assert(offsetof(ToolsPrintJobRecord, wState) == TOOLS_VCD_OFFSET(116, 7));
static_assert(offsetof(ToolsPrintJobRecord, szDevice) == TOOLS_VCD_OFFSET(126, 8));
static_assert(offsetof(ToolsPrintJobRecord, lpfnPage) == TOOLS_VCD_OFFSET(295, 8));

// Runs the job (see print_job.cpp for the steps). Nonzero when it ran to its end or the
// user cancelled it (wState tells which); 0 on failure.
BOOL ToolsPrintJob(HWND owner, ToolsPrintJobRecord* job);
// The abort procedure of print jobs: dispatches waiting messages; FALSE once cancelled.
BOOL CALLBACK ToolsPrintAbortProc(HDC dc, int code);

// ---- Dialogs ----
// The printer set-up dialog: lists the printers of WIN.INI [devices] (and the system's
// own), starting at device/port (empty: the default printer); its options button runs
// the driver's set-up. Confirmed: the chosen printer becomes the default printer
// ([windows] device=, WM_WININICHANGE "windows" to every window), device, driver and
// port (40-byte buffers) hold it, and *result holds the 16-bit handle of a global block
// with its DEVMODE, which the caller frees. Cancelled: FALSE and *result 0. The help
// file is not used.
BOOL ToolsPrinterSetupDlg(HWND owner, WORD* result, LPSTR device, LPSTR driver, LPSTR port,
                          LPCSTR helpFile);

// A wizard: dialog pages of one module shown one after the other. The runner shows the
// page nCurrent and, after each page, the page the page procedure put in nNext (-1
// finishes; a page that ends without setting it finishes too). Each page procedure gets
// the record as its WM_INITDIALOG parameter. The record lives in memory only.
struct ToolsWizardRecord {
  HWND hwndOwner;
  void* lpState;        // the caller's records, for its page procedures
  void* lpStatistics;
  HINSTANCE hModule;    // holds the page templates
  char szTemplates[128];  // the templates' names, each ended by a NUL, an empty name last
  DLGPROC* lpProcs;     // one dialog procedure per page
  WORD wPageCount;
  SHORT nCurrent;
  SHORT nNext;
  WORD wCompletion;     // set by the pages: 1 finished with OK, 0 cancelled
};
// Runs the pages; TRUE when the wizard was completed (wCompletion nonzero).
BOOL ToolsRunWizard(ToolsWizardRecord* wizard);

// ---- File dialogs ----
// The file dialogs for one kind of file: `filter` is its pattern ("*.JRP"), `typeText`
// names the kind ("Report"); the list offers "<typeText> (<pattern>)" and all files.
// The chosen full path (at most 127 characters) is written to `name` (128 bytes) and to
// the OFSTRUCT. The reserved arguments take the callers' 0 and -1 and change nothing;
// the help file and context are kept for a help button the dialogs do not show.
//
// Open: the file must exist; `name` gives the name first offered. It is opened for
// reading into *handle (HFILE_ERROR otherwise). 1 when chosen and opened, 0 when
// cancelled or the file could not be opened (an error box says which).
int ToolsOpenFileDlg(HWND owner, OFSTRUCT* of, HFILE* handle, LPCSTR typeText, LPSTR name,
                     LPCSTR filter, int reserved1, int reserved2, LPCSTR emptyText,
                     LPCSTR helpFile, int reserved3, DWORD helpContext);
// The same with a caption for the dialog (nullptr or "" keeps "Öffnen").
int ToolsOpenFileDlgEx(HWND owner, OFSTRUCT* of, HFILE* handle, LPCSTR typeText, LPSTR name,
                       LPCSTR filter, int reserved1, int reserved2, LPCSTR emptyText,
                       LPCSTR helpFile, int reserved3, DWORD helpContext, LPCSTR caption);
// Save: the folder and name first offered come from the OFSTRUCT when it holds a path;
// the pattern's extension is added to a name typed without one; an existing file is
// replaced only after the user agrees. Nothing is created. 1 when chosen, 0 when cancelled.
int ToolsSaveFileDlg(HWND owner, OFSTRUCT* of, LPSTR name, LPCSTR filter, LPCSTR typeText,
                     LPCSTR helpFile, int reserved, DWORD helpContext);

// ---- Version ----
// The product version text ("1.0"); every module carries the product's version.
int ToolsGetVersionText(HINSTANCE module, LPSTR buf, int cb);

}  // extern "C"
