// Values and their text (values.h states the one number and date format), the typed
// text stored in the current row, and column references: a binding (table and column as
// a list of two texts closed by an empty one) and the texts "table.column" and
// "creator.table.column" made from it. Every column-reference buffer holds
// FOM_COLUMNREFSIZE bytes; what does not fit is refused (empty).
#include "form/runtime/values.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"

namespace {

// Also the limit FrtFormatTypedValue uses to choose between the caller's buffer and its own, and
// the slack FrtSetValueFromText adds to a typed text before it is rewritten.
constexpr size_t kTextSize = 256;  // every display text of a value fits
// The last picture CheckNumberText tries, after the field's picture and the plain reader have both
// refused the text. It is used for reading only: each branch that formats the result sets another
// picture or none.
constexpr char kExponentPicture[] = "0.000000000000000E-000";

enum class Kind { None, Integer, Float, Decimal, Date };

// None is the answer for character types, long text and unknown codes alike. The entry points test
// for it and leave such values alone, so a new data type is converted only after it gets a case
// here.
Kind KindOf(BYTE type) {
  switch (type) {
    case DBTYPE_INTEGER:
    case DBTYPE_SMALLINT: return Kind::Integer;
    case DBTYPE_FLOAT: return Kind::Float;
    case DBTYPE_DECIMAL: return Kind::Decimal;
    case DBTYPE_DATE:
    case DBTYPE_TIME:
    case DBTYPE_DATETIME: return Kind::Date;
    default: return Kind::None;
  }
}

// Whatever is neither DATE nor TIME counts as DATETIME, so call it only for types that KindOf puts
// under Date.
WORD DateKind(BYTE type) { return type == DBTYPE_DATE ? TCK_DATE : type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME; }

// The block every conversion starts from, taken once, and the settings it copies: those
// the conversion library uses now, taken again when the library read them again (the
// kernel does when WIN.INI's [intl] changes, WM_WININICHANGE).
const ValueConvDesc& ValueTemplate() {
  // Filled on the first call. Callers copy the block and change the copy, so one conversion's
  // flags and pictures do not reach the next.
  static const ValueConvDesc block = [] {
    ValueConvDesc v;
    ToolsConvInit(&v);
    return v;
  }();
  return block;
}
const ToolsIntlInfo& IntlInfo() {
  // Static because UseIntlSettings passes the AM, PM and time separator texts to conversion blocks
  // by pointer, and these must still be there when the block is used after the call.
  static ToolsIntlInfo info{};
  static bool taken = false;
  static unsigned generation = 0;
  // `taken` covers the first call: if the library's generation were still 0 then, comparing
  // generations alone would return the zeroed settings.
  if (!taken || ToolsGetIntlGeneration() != generation) {
    ToolsGetCurrentIntlInfo(&info);
    generation = ToolsGetIntlGeneration();
    taken = true;
  }
  return info;
}

// The string owns the picture. Blocks hold only its c_str() pointer, so the caller keeps the
// string in a local until the last conversion that uses it.
std::string DocumentPicture(BYTE type) {
  char picture[kTextSize];
  FrtDocumentPicture(type, picture, sizeof picture);
  return picture;
}

bool Empty(LPCSTR text) { return !text || !*text; }

// Numeric dates read without a picture follow the kernel's date order.
void SetDateOrderBits(ValueConvDesc* v) {
  // Type 0 sets the month-first flag, type 1 sets wDayFirst, and any other type leaves both off.
  // Both are written each time, so a block used for several tries keeps nothing from an earlier
  // order.
  v->wDayFirst = formModule.dateFormatType == 1 ? 1 : 0;
  if (formModule.dateFormatType == 0)
    v->bFlags2 |= TCF2_MONTHFIRST;
  else
    v->bFlags2 &= ~TCF2_MONTHFIRST;
}

// The block's own separators, date order and time form, from the settings read once.
void UseIntlSettings(ValueConvDesc* v, LPCSTR picture) {
  // Only pointers go into the block: `picture` must stay alive and unchanged until the conversion
  // has run.
  const ToolsIntlInfo& intl = IntlInfo();
  v->wDateOrder = intl.iDate;
  v->wUseDefaults = 0;
  // Replaces the mode bits alone; the other flags the caller has set stay as they are.
  v->bFlags = static_cast<BYTE>((v->bFlags & ~TCF_MODEMASK) | TCF_MODEPICTURE);
  v->lpszInPicture = picture;
  v->lpszOutPicture = picture;
  v->lpszAM = intl.s1159;
  v->lpszPM = intl.s2359;
  v->lpszTimeSep = intl.sTime;
  v->wTimeLeadZero = intl.iTLZero;
  v->wTimeFormat = intl.iTime;
}

// The plain number: an integer's digits; any other number in the settings' own form
// (decimal sign and grouping of WIN.INI, every significant digit), so that it reads back.
void PlainNumber(Kind kind, const DbNumber& value, LPSTR out, size_t size) {
  // Integers bypass the settings and so get no thousands separator. FormatNumber comes here for
  // integers without a picture, and for any number its own formatting call refused.
  if (kind == Kind::Integer) {
    ToolsNumToText(&value, out, static_cast<int>(size));
    return;
  }
  ValueConvDesc v = ValueTemplate();
  const ToolsIntlInfo& intl = IntlInfo();
  v.wKind = TCK_NUMBER;
  // Assigned rather than or-ed, so no other flag of the template takes part in the plain form.
  v.bFlags = TCF_NUMBER | TCF_FLOAT;
  v.number = value;
  v.wUseDefaults = 0;
  v.wLeadZero = intl.iLzero;
  v.chDecimal = static_cast<BYTE>(intl.sDecimal[0]);
  v.chThousand = static_cast<BYTE>(intl.sThousand[0]);
  v.lpszDest = out;
  v.wDestSize = static_cast<WORD>(size);
  // If the settings' form is refused too, the library's direct conversion still gives the field a
  // text.
  if (!ToolsFormatNumber(&v)) ToolsNumToText(&value, out, static_cast<int>(size));
}

// Asks the object itself by message. "No format" and "empty format" both come back as null, so
// callers need only test the pointer.
LPCSTR DisplayFormat(FormObject* object) {
  auto format = reinterpret_cast<LPCSTR>(FomSendMessage(object, FOMM_GETDISPLAYFORMAT, 0, 0));
  return Empty(format) ? nullptr : format;
}

void FormatNumber(Kind kind, const DbNumber& value, LPCSTR format, LPSTR out, WORD size = kTextSize) {
  // NULL shows as an empty text, which FrtParseValue turns back into NULL. It is tested first so
  // that no picture is applied to a NULL.
  if (ToolsNumIsNull(&value)) {
    out[0] = 0;
    return;
  }
  if (!format && kind == Kind::Integer) {
    PlainNumber(kind, value, out, size);
    return;
  }
  ValueConvDesc v = ValueTemplate();
  v.bFlags |= TCF_NUMBER;
  v.number = value;
  v.lpszDest = out;
  v.wDestSize = size;
  if (format) {
    v.wUseDefaults = 1;
    v.wKind = TCK_PICTURE;
    v.lpszPicture = format;
  } else {
    const ToolsIntlInfo& intl = IntlInfo();
    v.wKind = TCK_NUMBER;
    v.wUseDefaults = 0;
    v.wLeadZero = intl.iLzero;
    v.chDecimal = static_cast<BYTE>(intl.sDecimal[0]);
    v.chThousand = static_cast<BYTE>(intl.sThousand[0]);
    // No column scale reaches this function, so the number is formatted as floating rather than
    // with a fixed count of decimals.
    v.bFlags |= TCF_FLOAT;
  }
  // A refused picture does not blank the field: the value falls back to its plain form.
  if (!ToolsFormatNumber(&v)) PlainNumber(kind, value, out, size);
}

// The text is emptied first, so a NULL, a value that cannot be decoded and a failed conversion all
// show as empty. The object's picture comes before the kernel's; with neither, the library's
// defaults for the data type apply.
void FormatDate(BYTE type, const DbNumber& value, LPCSTR format, LPSTR out, WORD size = kTextSize) {
  out[0] = 0;
  ValueConvDesc v = ValueTemplate();
  if (!NumDecodeDate(&value, &v.parts)) return;
  v.wKind = DateKind(type);
  char document[kTextSize];
  FrtDocumentPicture(type, document, sizeof document);
  SetDateOrderBits(&v);
  v.wUseDefaults = 1;
  v.bFlags &= ~0x04;
  v.lpszDest = out;
  v.wDestSize = size;
  if (format || document[0]) {
    UseIntlSettings(&v, format ? format : document);
    // With a picture the kind is TCK_DATETIME even for a DATE or TIME column; the kind from
    // DateKind holds only when there is no picture.
    v.wKind = TCK_DATETIME;
  }
  if (!ToolsFormatDateTime(&v)) out[0] = 0;
}

// Tries the picture first and then the plain reader, so a user may type 1234 into a field whose
// picture shows more. `*out` is written only on success.
bool ParseNumber(LPCSTR text, LPCSTR format, DbNumber* out) {
  ValueConvDesc v = ValueTemplate();
  v.bFlags |= TCF_NUMBER;
  v.lpszSource = text;
  v.wUseDefaults = 1;
  if (format) {
    v.wKind = TCK_PICTURE;
    v.lpszPicture = format;
    if (ToolsParseNumberPicture(&v)) return *out = v.number, true;
  }
  v.wKind = TCK_NUMBER;
  v.lpszPicture = nullptr;
  if (ToolsParseNumber(&v)) return *out = v.number, true;
  return false;
}

bool EncodeDate(const ValueConvDesc& v, DbNumber* out) {
  DbNumber value{};
  // The length doubles as the result: 0 means the parts make no date, and `*out` is then left
  // untouched. The bytes behind the encoded length stay zero.
  value.len = static_cast<BYTE>(NumEncodeDate(value.data, &v.parts));
  if (!value.len) return false;
  *out = value;
  return true;
}

// Three tries in falling order: the object's format, the kernel's picture, then the library's
// reader without a picture. CheckDateText follows the same order, so a text accepted while typing
// can be read here as well.
bool ParseDate(BYTE type, LPCSTR text, LPCSTR format, DbNumber* out) {
  ValueConvDesc v = ValueTemplate();
  v.lpszSource = text;
  v.wKind = DateKind(type);
  std::string document = DocumentPicture(type);
  SetDateOrderBits(&v);
  v.wUseDefaults = 1;
  v.bFlags &= ~0x04;
  if (format || !document.empty()) {
    LPCSTR first = format ? format : document.c_str();
    UseIntlSettings(&v, first);
    v.lpszPicture = first;
    // The first picture that matches decides. If its parts cannot be encoded as a date the answer
    // is false, and the remaining tries are not made.
    if (ToolsParseDateTimePicture(&v)) return EncodeDate(v, out);
    // A text that does not match the field's own format may still match the kernel's.
    if (format && !document.empty()) {
      v.lpszInPicture = v.lpszOutPicture = document.c_str();
      if (ToolsParseDateTimePicture(&v)) return EncodeDate(v, out);
    }
  }
  // UseIntlSettings may have switched the defaults off and set pictures; both are undone for the
  // try without a picture.
  v.wUseDefaults = 1;
  v.lpszInPicture = v.lpszOutPicture = v.lpszPicture = nullptr;
  if (ToolsParseDateTime(&v)) return EncodeDate(v, out);
  return false;
}

// The user's answer to message 87 or 88: Retry keeps the field for another try, Cancel
// drops the typing. The field gives up its focus while the box shows.
int ReportUnreadable(HWND window, UINT textId) {
  HWND focus = GetFocus();
  if (focus == window) SetFocus(nullptr);
  int answer = STRGWRITETEXT(window, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION,
                             static_cast<WORD>(textId), MB_RETRYCANCEL | MB_ICONSTOP);
  // The box runs a message loop in which the field may be destroyed, hence the test. If the window
  // still exists it gets the focus, whether or not it had it before.
  if (IsWindow(window)) SetFocus(window);
  // Everything but Cancel counts as invalid, including a box that could not be shown.
  return answer == IDCANCEL ? FRT_TEXT_CANCELLED : FRT_TEXT_INVALID;
}

// Rewrites `text` with what the block formatted, when it fits.
void Rewrite(LPSTR text, WORD textSize, const char* canonical) {
  // With size 0 the canonical text may be no longer than the typed one: for a typed "5" the room
  // is 2 bytes, so "5.00", which needs 5, is dropped and "5" stays.
  size_t room = textSize ? textSize : std::strlen(text) + 1;
  size_t n = std::strlen(canonical);
  if (n < room) std::memcpy(text, canonical, n + 1);
}

// Reads the text by picture, plain, then by the exponent picture, and writes the number back in
// the column's canonical form. The text is touched only once a number has been read.
int CheckNumberText(HWND window, LPSTR text, WORD textSize, LPCSTR picture, BYTE type, BYTE decimals, BOOL report) {
  ValueConvDesc v;
  ToolsConvInit(&v);
  v.wKind = TCK_NUMBER;
  v.lpszSource = text;
  v.wUseDefaults = 1;
  v.bFlags |= TCF_NUMBER;
  bool read = false;
  if (!Empty(picture)) {
    v.lpszPicture = picture;
    read = ToolsParseNumberPicture(&v);
  }
  if (!read) read = ToolsParseNumber(&v);
  if (!read) {
    v.lpszPicture = kExponentPicture;
    read = ToolsParseNumberPicture(&v);
  }
  if (!read) return report && window ? ReportUnreadable(window, IDS_FRT_BADNUMBER) : FRT_TEXT_INVALID;
  char canonical[kTextSize] = "";
  DbNumber value = v.number;
  // A picture decides the form by itself. Without one, FLOAT takes the library's defaults in
  // floating form, while integers and decimals get the settings' separators and the column's
  // scale.
  if (!Empty(picture)) {
    v.wKind = TCK_PICTURE;
    v.lpszPicture = picture;
  } else if (KindOf(type) == Kind::Float) {
    v.wKind = TCK_NUMBER;
    v.lpszPicture = nullptr;
    v.bFlags |= TCF_FLOAT;
  } else {
    const ToolsIntlInfo& intl = IntlInfo();
    v.wKind = TCK_NUMBER;
    v.lpszPicture = nullptr;
    v.wUseDefaults = 0;
    v.wLeadZero = intl.iLzero;
    v.chThousand = static_cast<BYTE>(intl.sThousand[0]);
    // Integers are given no decimal sign at all; together with 0 decimals this keeps a fraction
    // out of the canonical text.
    v.chDecimal = KindOf(type) == Kind::Integer ? 0 : static_cast<BYTE>(intl.sDecimal[0]);
    // 0xFF marks an unknown scale and must not be used as a count. A scale of 2 asks for two
    // decimals, 0xFF for none, which the next test lifts again for DECIMAL.
    v.wDecimals = decimals == 0xFF ? 0 : decimals;
    // A DECIMAL of no known scale keeps every digit typed rather than losing its fraction.
    if (KindOf(type) == Kind::Decimal && decimals == 0xFF) v.bFlags |= TCF_FLOAT;
  }
  v.number = value;
  v.lpszDest = canonical;
  v.wDestSize = sizeof canonical;
  // A number that was read but cannot be formatted is still valid; the text then stays as typed.
  if (ToolsFormatNumber(&v)) Rewrite(text, textSize, canonical);
  return FRT_TEXT_VALID;
}

int CheckDateText(HWND window, LPSTR text, WORD textSize, LPCSTR picture, BYTE type, BOOL report) {
  ValueConvDesc v;
  ToolsConvInit(&v);
  v.lpszSource = text;
  v.wUseDefaults = 1;
  v.bFlags &= ~0x04;
  v.wKind = DateKind(type);
  std::string document = DocumentPicture(type);
  bool read = false;
  if (!Empty(picture)) {
    v.lpszPicture = picture;
    read = ToolsParseDateTimePicture(&v);
  }
  if (!read && !document.empty()) {
    v.lpszPicture = document.c_str();
    read = ToolsParseDateTimePicture(&v);
  }
  if (!read) {
    v.lpszPicture = nullptr;
    SetDateOrderBits(&v);
    read = ToolsParseDateTime(&v);
  }
  if (!read) return report && window ? ReportUnreadable(window, IDS_FRT_BADDATE) : FRT_TEXT_INVALID;
  // Needed here as well, because a text matched by a picture skipped the branch above that sets
  // the order.
  SetDateOrderBits(&v);
  char canonical[kTextSize] = "";
  v.lpszDest = canonical;
  v.wDestSize = sizeof canonical;
  // The field's picture shapes the result even when the kernel's picture read the text, so the
  // user may type one form and see the other.
  LPCSTR shown = !Empty(picture) ? picture : document.empty() ? nullptr : document.c_str();
  if (shown) {
    UseIntlSettings(&v, shown);
    v.wKind = TCK_DATETIME;
  }
  if (ToolsFormatDateTime(&v)) Rewrite(text, textSize, canonical);
  return FRT_TEXT_VALID;
}

// `binding` is two texts in a row, as FrtMakeColumnRef lays them out. A missing or empty binding
// gives an empty result, and `out` is returned in each case so that the call can stand inside an
// expression.
LPSTR Joined(LPSTR out, LPCSTR binding, bool qualified) {
  if (!out) return nullptr;
  out[0] = 0;
  if (!binding || !*binding) return out;
  const char* table = binding;
  const char* column = binding + std::strlen(binding) + 1;
  // A column text that already has a dot is taken as a finished reference, and the table text is
  // left out.
  if (std::strchr(column, '.')) {
    lstrcpyn(out, column, FOM_COLUMNREFSIZE);
    return out;
  }
  if (!qualified) {
    // Drops the creator: "ADM.ORDERS" with "ID" gives "ORDERS.ID", while the qualified form gives
    // "ADM.ORDERS.ID".
    if (const char* dot = std::strchr(table, '.')) table = dot + 1;
  }
  int n = std::snprintf(out, FOM_COLUMNREFSIZE, "%s.%s", table, column);
  // snprintf returns the length it needed, so a result equal to the buffer size was already cut.
  // It is emptied, since a shortened name could match a different column.
  if (n < 0 || n >= FOM_COLUMNREFSIZE) out[0] = 0;
  return out;
}

}  // namespace

void FrtDocumentPicture(BYTE type, LPSTR out, size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  if (type == DBTYPE_DATE) {
    lstrcpyn(out, formModule.dateFormat, static_cast<int>(size));
  } else if (type == DBTYPE_TIME) {
    lstrcpyn(out, formModule.timeFormat, static_cast<int>(size));
  } else if (type == DBTYPE_DATETIME && formModule.dateFormat[0]) {
    std::snprintf(out, size, "%s %s", formModule.dateFormat, formModule.timeFormat);
  }
}

// Answers 1 whatever happens. For a type that is not converted the text buffer is left as it was,
// so the caller must not take 1 as proof that something was written.
int FrtFormatValue(FormObject* object, const void* value, WORD valueSize, LPSTR text, WORD textSize) {
  if (!object || !value || !text || !textSize) return 1;
  FrtFormatTypedValue(object->dataType, value, valueSize, DisplayFormat(object), text, textSize);
  return 1;
}

BOOL FrtFormatTypedValue(BYTE dataType, const void* value, WORD valueSize, LPCSTR picture, LPSTR text,
                         WORD textSize) {
  Kind kind = KindOf(dataType);
  if (kind == Kind::None || !value || !text || !textSize) return FALSE;
  // The value is copied first: `text` may be the very buffer that holds it.
  DbNumber number{};
  // Copies no more than either side holds; bytes missing from a short value stay zero.
  std::memcpy(&number, value, valueSize < sizeof number ? valueSize : sizeof number);
  LPCSTR format = Empty(picture) ? nullptr : picture;
  // A text buffer as large as every display text is written directly.
  char shown[kTextSize];
  // From 255 bytes up the text is written in place. A smaller buffer, say 20 bytes, gets the value
  // formatted into `shown` first and then its first 19 characters.
  LPSTR out = textSize >= kTextSize - 1 ? text : shown;
  // May overwrite the value when both share a buffer, so it has to come after the copy.
  out[0] = 0;
  if (kind == Kind::Date)
    FormatDate(dataType, number, format, out, textSize >= kTextSize - 1 ? textSize : kTextSize);
  else
    FormatNumber(kind, number, format, out, textSize >= kTextSize - 1 ? textSize : kTextSize);
  if (out != text) lstrcpyn(text, shown, textSize);
  return TRUE;
}

bool FrtIsConvertedType(BYTE dataType) { return KindOf(dataType) != Kind::None; }

// The return value does not report failure: a text that is empty or cannot be read is stored as
// NULL. Code that must tell the two apart calls FrtParseText first.
BOOL FrtParseValue(FormObject* object, LPCSTR text, WORD, void* result, WORD resultSize) {
  if (!object || !result || resultSize < sizeof(DbNumber)) return TRUE;
  Kind kind = KindOf(object->dataType);
  if (kind == Kind::None) return TRUE;
  DbNumber value{};  // 13 zero bytes: NULL
  LPCSTR format = DisplayFormat(object);
  if (!Empty(text)) {
    bool read = kind == Kind::Date ? ParseDate(object->dataType, text, format, &value)
                                   : ParseNumber(text, format, &value);
    if (!read) value = DbNumber{};
  }
  std::memcpy(result, &value, sizeof value);
  return TRUE;
}

int FrtParseText(HWND window, LPSTR text, WORD textSize, LPCSTR picture, BYTE type, BYTE decimals, BOOL report) {
  if (Empty(text)) return FRT_TEXT_VALID;
  switch (KindOf(type)) {
    case Kind::Integer:
    case Kind::Float:
    case Kind::Decimal: return CheckNumberText(window, text, textSize, picture, type, decimals, report);
    case Kind::Date: return CheckDateText(window, text, textSize, picture, type, report);
    default: return FRT_TEXT_VALID;
  }
}

BOOL FrtValidateDialogEntry(HWND dialog, int controlId, LPCSTR text, LPCSTR picture, BYTE type, BYTE decimals) {
  std::string copy = text ? text : "";
  // Works on a copy with size 0, so the dialog's text is not rewritten. Without window and report
  // the Retry/Cancel box stays away, and the one message comes from below.
  if (FrtParseText(nullptr, copy.data(), 0, picture, type, decimals, FALSE) == FRT_TEXT_VALID) return TRUE;
  FormMessage(dialog, IDS_FRT_WRONGTYPE, IDS_FORM_WARNINGCAPTION, MB_OK | MB_ICONEXCLAMATION);
  if (HWND control = dialog ? GetDlgItem(dialog, controlId) : nullptr) {
    SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, -1));
    SetFocus(control);
  }
  return FALSE;
}

// Checks the text, then the value rules, then stores, then colours. Each step can end the call, so
// the row cache changes only after the text and the rules have passed.
int FrtSetValueFromText(FormObject* object, LPCSTR text) {
  FormObject* parent = object ? object->parent : nullptr;
  // An object without a parent, or whose parent is itself at the top, has no row to store into;
  // that counts as done, not as refused.
  if (!parent || !parent->parent || !text) return 1;
  auto* statement = static_cast<SqleStatement*>(parent->statement);
  if (!statement || !SqleGetClassInfo(statement, 4)) return 1;
  WORD cache = static_cast<WORD>(SqleGetInfo(statement, 0));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(statement, SQLEM_GETCOLUMNS, 0, 0));
  if (!cache || !columns) return 1;
  char binding[FOM_COLUMNREFSIZE];
  int index = -1;
  auto* column = FomGetColumnRef(object, binding) && binding[0]
                     ? static_cast<LPTBLCOLUMN>(FormFindTableColumn(columns, binding, &index))
                     : nullptr;
  if (!column) return 1;
  bool longText = column->type == DBTYPE_LONGVARCHAR;
  // Long text is a kernel heap block stored as it is; every other text is checked and
  // rewritten in a copy, which is what the row keeps.
  std::string typed;
  if (!longText) {
    typed.assign(text);
    // The canonical text is built in a 256-byte buffer, so this slack lets it replace even a
    // one-character entry: "5" becomes a buffer of 257 bytes.
    typed.resize(typed.size() + kTextSize, '\0');
    // The column's picture lies in the same field as its name, right behind the name's terminator.
    LPCSTR picture = column->name + std::strlen(column->name) + 1;
    // The size parameter is a WORD. Without the cap a buffer of 65,636 bytes would be passed as
    // 100.
    int checked = FrtParseText(object->window, typed.data(), static_cast<WORD>(typed.size() > 0xFFFF ? 0xFFFF : typed.size()),
                               picture, column->type, column->scale, TRUE);
    // FRT_TEXT_INVALID (0) and FRT_TEXT_CANCELLED (2) are also this function's own answers for
    // refused and cancelled, so the two sets of numbers must stay equal.
    if (checked != FRT_TEXT_VALID) return checked;
    // Cuts off the slack, so that size() + 1 below is the text with its terminator and no padding
    // is stored.
    typed.resize(std::strlen(typed.c_str()));
  }
  LPCSTR stored = longText ? text : typed.c_str();
  if (!FrtCheckValueRules(object, stored, 0)) return 0;
  // The block's size is asked of the heap, so for a long text column `text` must be the start of
  // such a block, not a pointer into it or a local buffer.
  LONG size = longText ? static_cast<LONG>(JMEMSIZE(const_cast<LPSTR>(text))) : static_cast<LONG>(typed.size() + 1);
  if (!CacheSetCell(cache, -1, CacheColumnId(cache, column), stored, size, longText ? 1 : 0)) return 0;
  FrtApplyRuleColor(object, stored);
  return 1;
}

// Builds the literal in a string and copies it back only if it fits. O'Brien becomes 'O''Brien',
// 10 characters, and so needs a buffer of 11 bytes.
BOOL FrtQuoteLiteral(LPSTR text, size_t size) {
  if (!text || !size) return FALSE;
  std::string s(text);
  size_t start = s.find_first_not_of(' ');
  // Only leading blanks go. A text of blanks alone is erased completely and ends as the empty
  // literal ''.
  s.erase(0, start == std::string::npos ? s.size() : start);
  if (s.empty() || s[0] != '\'') {
    if (!s.empty() && s[0] == '"') s[0] = '\'';
    else s.insert(s.begin(), '\'');
  }
  // The length test keeps a single quote from serving as both ends: a lone ' gets a closing
  // partner and becomes ''.
  if (s.size() > 1 && s.back() == '\'') {
    // the last quote closes the literal
  } else if (s.size() > 1 && s.back() == '"') {
    s.back() = '\'';
  } else {
    s.push_back('\'');
  }
  size_t close = s.size() - 1;
  for (size_t i = 1; i < close; ++i) {
    if (s[i] != '\'') continue;
    // A doubled quote stays; a quote whose partner would be the closing one does not pair
    // with it (the literal would never close).
    if (i + 1 < close && s[i + 1] == '\'') {
      ++i;
      continue;
    }
    // The index then steps over the pair and the end moves by one; otherwise the inserted quote
    // would be met again and doubled without end.
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(i), '\'');
    ++i;
    ++close;
  }
  if (s.size() + 1 > size) return FALSE;
  std::memcpy(text, s.c_str(), s.size() + 1);
  return TRUE;
}

LPSTR FrtMakeColumnRef(LPSTR out, LPCSTR table, LPCSTR column) {
  if (!out || !column) return out;
  // Three zero bytes are the empty binding, and every refusal below returns it. `out` must
  // therefore have room for them even when no name is given.
  std::memset(out, 0, 3);
  std::string t = table ? table : "", c = column;
  // A dot in the column text overrides the `table` argument: "ORDERS.ID" is split at its first dot
  // into ORDERS and ID. Without a dot and without a table there is nothing to bind.
  if (size_t dot = c.find('.'); dot != std::string::npos) {
    t = c.substr(0, dot);
    c.erase(0, dot + 1);
  } else if (t.empty()) {
    return out;
  }
  // The 3 covers the terminator of each text and the empty text that closes the list: ORDERS and
  // ID take 6 + 2 + 3 = 11 bytes.
  if (t.size() + c.size() + 3 > FOM_COLUMNREFSIZE) return out;
  std::memcpy(out, t.data(), t.size());
  out[t.size()] = 0;
  std::memcpy(out + t.size() + 1, c.data(), c.size());
  out[t.size() + 1 + c.size()] = 0;
  out[t.size() + 2 + c.size()] = 0;
  return out;
}

LPSTR FrtColumnName(LPSTR out, LPCSTR binding) { return Joined(out, binding, false); }
LPSTR FrtFullColumnName(LPSTR out, LPCSTR binding) { return Joined(out, binding, true); }
