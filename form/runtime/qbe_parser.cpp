// The query-by-example condition parser: a scanner over the condition text and a parser of
// the condition grammar, both written as code (qbe_parser.h gives the grammar).
//
// Scanning takes, at each place, the longest text any token class matches; of two classes
// matching the same length the earlier one in this order wins: LIKE, word, minus sign,
// single-character word, number, date and time, quoted text, operators, any other
// character. A text that looks like a date or time but that neither the document's date
// format nor the tool library accepts is not a token: a shorter one is taken, and the first
// such text is kept so that a condition that then fails is reported as a bad date there.
//
// Numbers are read with the decimal sign and thousands separator the tool library reads
// from the settings, as the SELECT builder binds them, so "1.234,50" is one number with
// German settings and the comma of "1,5" its decimal sign.
#include "form/runtime/qbe_parser.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/numlib/numlib.h"
#include "platform/toolslib/toolslib.h"

namespace {

// Token numbers.
constexpr int kEnd = 0;
constexpr int kMinus = '-';
constexpr int kNumber = 257;
constexpr int kString = 258;
constexpr int kDateTime = 259;
constexpr int kOther = 260;
constexpr int kConnector = 262;
constexpr int kOperator = 263;

// The most entries one list holds: a list is one heap block, and growing it needs room
// for the grown copy beside the old one.
constexpr int kMaxConditions = 100;

struct QbeToken {
  int number = kEnd;
  WORD start = 0;
  WORD length = 0;   // of the text as typed (a quoted text with its quotes)
  std::string text;  // the value: a quoted text without its quotes, doubled quotes single
};

// One parse: the input, what the scanner has seen, the error.
struct QbeInput {
  const unsigned char* text;
  size_t size;
  size_t pos = 0;
  BYTE dataType;
  char decimal = 0, thousand = 0;
  std::string datePicture;  // by the column's type, from the document's date and time formats
  QbeError error{};
  bool dateRejected = false;
  QbeError rejectedDate{};
};

unsigned char At(const QbeInput& in, size_t i) { return i < in.size ? in.text[i] : 0; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Letters beyond ASCII (umlauts and the like) belong to the word: "Müller" is one word.
bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c > 127 && IsCharAlpha(static_cast<char>(c)));
}
bool IsWordChar(unsigned char c) { return IsLetter(c) || c == '_' || c == '%' || c == '*' || c == '?'; }
bool IsDateSeparator(unsigned char c) { return c == '.' || c == '/' || c == '-' || c == ':'; }
bool IsDateChar(unsigned char c) { return IsDigit(c) || IsLetter(c) || IsDateSeparator(c) || c == ' '; }

bool EqualsNoCase(const std::string& a, const char* b) { return lstrcmpi(a.c_str(), b) == 0; }

bool ReadsAsNumber(const std::string& text) {
  ValueConvDesc v;
  ToolsConvInit(&v);
  v.lpszSource = text.c_str();
  return ToolsParseNumber(&v) != 0;
}

// The length of the number at pos, 0 when none: digits with an optional decimal sign and
// further digits, or the decimal sign and digits; thousands separators between groups of
// three digits when the tool library reads the whole as one number.
size_t NumberLength(const QbeInput& in, size_t pos) {
  size_t i = pos;
  while (IsDigit(At(in, i))) ++i;
  auto decimals = [&](size_t end) {
    if (in.decimal && At(in, end) == static_cast<unsigned char>(in.decimal) && IsDigit(At(in, end + 1))) {
      ++end;
      while (IsDigit(At(in, end))) ++end;
    }
    return end;
  };
  if (i == pos) return decimals(pos) - pos;
  size_t grouped = i;
  if (in.thousand && in.thousand != in.decimal)
    while (At(in, grouped) == static_cast<unsigned char>(in.thousand) && IsDigit(At(in, grouped + 1)) &&
           IsDigit(At(in, grouped + 2)) && IsDigit(At(in, grouped + 3)) && !IsDigit(At(in, grouped + 4)))
      grouped += 4;
  if (grouped > i) {
    size_t end = decimals(grouped);
    if (ReadsAsNumber(std::string(reinterpret_cast<const char*>(in.text) + pos, end - pos))) return end - pos;
  }
  return decimals(i) - pos;
}

// The length of the quoted text at pos (quotes included), 0 when the quote is not closed.
size_t QuotedLength(const QbeInput& in, size_t pos) {
  unsigned char quote = At(in, pos);
  for (size_t i = pos + 1; i < in.size; ++i) {
    if (in.text[i] != quote) continue;
    if (At(in, i + 1) == quote) {
      ++i;
      continue;
    }
    return i + 1 - pos;
  }
  return 0;
}

// On a double-byte system a trail byte may look like a quote: the quoted text counts only
// when its one unescaped quote is the closing one (a doubled quote or one behind a
// backslash is escaped). The system is single-byte, so the scanner never asks.
bool QbeCheckQuoted(const std::string& quoted) {
  if (quoted.size() < 2) return false;
  char quote = quoted[0];
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && quoted[i + 1] == quote) {
      ++i;
    } else if (quoted[i] == quote) {
      if (quoted[i + 1] != quote || i + 2 == quoted.size()) return false;
      ++i;
    }
  }
  return quoted.back() == quote;
}

// TRUE when the text holds a wildcard of LIKE.
bool QbeHasWildcard(const std::string& text) { return text.find_first_of("_%") != std::string::npos; }

// Whether the text is a date and time, a date or a time: by the document's format for the
// column's type, else as the tool library reads a date and time, then a time.
bool QbeParseDateTime(const QbeInput& in, const std::string& text) {
  ValueConvDesc v;
  auto encodes = [&] {
    BYTE date[12];
    return NumEncodeDate(date, &v.parts) != 0;
  };
  if (!in.datePicture.empty()) {
    ToolsConvInit(&v);
    v.lpszSource = text.c_str();
    v.wKind = in.dataType == DBTYPE_DATE ? TCK_DATE : in.dataType == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
    v.lpszInPicture = in.datePicture.c_str();
    if (ToolsParseDateTimePicture(&v) && encodes()) return true;
  }
  for (WORD kind : {TCK_DATETIME, TCK_TIME}) {
    ToolsConvInit(&v);
    v.lpszSource = text.c_str();
    v.wKind = kind;
    if (ToolsParseDateTime(&v) && encodes()) return true;
  }
  return false;
}

// The date-and-time token at pos longer than `atLeast` characters, else 0. A candidate runs
// over digits, letters, the separators . / - : and blanks up to a connector, from a digit
// or letter to a digit or letter at the end of a word, and holds a digit and a separator
// or a letter (a month name): numbers apart by blanks are numbers.
size_t DateTimeLength(QbeInput& in, size_t pos, size_t atLeast) {
  // The run ends before a connector: no date holds AND or OR.
  auto connectorAt = [&](size_t i) {
    size_t end = i;
    while (IsLetter(At(in, end))) ++end;
    std::string word(reinterpret_cast<const char*>(in.text) + i, end - i);
    return EqualsNoCase(word, "AND") || EqualsNoCase(word, "OR");
  };
  if ((!IsDigit(At(in, pos)) && !IsLetter(At(in, pos))) || connectorAt(pos)) return 0;
  size_t run = pos;
  while (run < in.size && IsDateChar(in.text[run]) && !(in.text[run] == ' ' && connectorAt(run + 1))) ++run;
  for (size_t end = std::min(run, pos + QBE_MAXTOKEN); end > pos + atLeast; --end) {
    unsigned char last = in.text[end - 1];
    if (!IsDigit(last) && !IsLetter(last)) continue;
    if (end < run && (IsDigit(At(in, end)) || IsLetter(At(in, end)))) continue;  // inside a word
    bool digit = false, separator = false, letter = false;
    for (size_t i = pos; i < end; ++i) {
      digit |= IsDigit(in.text[i]);
      separator |= IsDateSeparator(in.text[i]);
      letter |= IsLetter(in.text[i]);
    }
    if (!digit || (!separator && !letter)) continue;
    std::string text(reinterpret_cast<const char*>(in.text) + pos, end - pos);
    if (QbeParseDateTime(in, text)) return end - pos;
    if (separator && !in.dateRejected) {
      in.dateRejected = true;
      in.rejectedDate = {QBE_ERROR_DATETIME, static_cast<WORD>(pos), static_cast<WORD>(end - pos)};
    }
  }
  return 0;
}

void SetError(QbeInput& in, WORD code, size_t start, size_t length) {
  if (in.error.code) return;
  in.error = {code, static_cast<WORD>(std::min<size_t>(start, 0xFFFF)),
              static_cast<WORD>(std::min<size_t>(length, 0xFFFF))};
}

// The next token at the input's place, kEnd at the end of the text or when the scanner
// failed (the error is set then).
int QbeScan(QbeInput& in, QbeToken* token) {
  while (in.pos < in.size && IsBlank(in.text[in.pos])) ++in.pos;
  *token = QbeToken{};
  token->start = static_cast<WORD>(std::min<size_t>(in.pos, 0xFFFF));
  if (in.pos >= in.size) return kEnd;
  size_t pos = in.pos;
  unsigned char c = in.text[pos];
  int number = kOther;
  size_t length = 1;
  if (IsWordChar(c)) {
    while (IsWordChar(At(in, pos + length))) ++length;
    number = kString;
  } else if (IsDigit(c) || (in.decimal && c == static_cast<unsigned char>(in.decimal))) {
    size_t n = NumberLength(in, pos);
    if (n) number = kNumber, length = n;
  } else if (c == '\'' || c == '"') {
    size_t n = QuotedLength(in, pos);
    if (n) number = kString, length = n;
  } else if ((c == '<' || c == '>' || c == '!') && At(in, pos + 1) == '=') {
    number = kOperator, length = 2;
  } else if (c == '=' || c == '<' || c == '>') {
    number = kOperator;
  } else if (c == '-') {
    number = kMinus;
  } else if (c == '#' || c == '@' || c == '$' || c > 127) {
    number = kString;
  }
  // A date or time beats a word or number only by being longer.
  if (number == kString || number == kNumber || number == kOther) {
    if (c != '\'' && c != '"') {
      size_t date = DateTimeLength(in, pos, length);
      if (date) number = kDateTime, length = date;
    }
  }
  std::string typed(reinterpret_cast<const char*>(in.text) + pos, length);
  if (length > QBE_MAXTOKEN) {
    SetError(in, QBE_ERROR_TOKENLONG, pos, length);
    return kEnd;
  }
  token->length = static_cast<WORD>(length);
  in.pos = pos + length;
  if (number == kString && (c == '\'' || c == '"')) {
    if (ToolsIsDbcsSystem() && !QbeCheckQuoted(typed)) {
      // Taken as a lone quote; the rest is scanned again.
      in.pos = pos + 1;
      token->length = 1;
      token->text = typed.substr(0, 1);
      return kOther;
    }
    for (size_t i = 1; i + 1 < typed.size(); ++i) {
      token->text += typed[i];
      if (typed[i] == static_cast<char>(c)) ++i;  // the doubled quote stands for one
    }
    return kString;
  }
  token->text = typed;
  if (number == kString && (EqualsNoCase(typed, "AND") || EqualsNoCase(typed, "OR"))) return kConnector;
  if (number == kString && EqualsNoCase(typed, "LIKE")) return kOperator;
  return number;
}

bool IsTextColumn(BYTE type) { return type == DBTYPE_CHAR || type == DBTYPE_VARCHAR; }

void Copy(char* out, size_t size, const std::string& text) { lstrcpyn(out, text.c_str(), static_cast<int>(size)); }

// The grammar: conditions -> condition+, condition -> [CONNECTOR] [OPERATOR] value, value ->
// NUMBER | - NUMBER | STRING | DATETIME. 0 accepted with the list, 1 refused (error set).
int QbeParse(QbeInput& in, QbeConditionList* list) {
  QbeToken t;
  int token = QbeScan(in, &t);
  auto refuse = [&](WORD code, const QbeToken& at) {
    SetError(in, code, at.start, at.length);
    return 1;
  };
  if (in.error.code) return 1;
  if (token == kEnd) return refuse(QBE_ERROR_SYNTAX, t);
  while (token != kEnd) {
    SqleCondition c{};
    c.form = 1;
    std::string connector = "AND", op, value;
    bool hasOperator = false, negative = false;
    if (token == kConnector) {
      connector = t.text;
      token = QbeScan(in, &t);
    }
    if (token == kOperator) {
      op = t.text;
      hasOperator = true;
      token = QbeScan(in, &t);
    }
    if (token == kMinus) {
      negative = true;
      token = QbeScan(in, &t);
      if (token != kNumber && !in.error.code) return refuse(QBE_ERROR_SYNTAX, t);
    }
    if (in.error.code) return 1;
    switch (token) {
      case kNumber:
        c.dataType = QBE_KIND_NUMBER;
        value = (negative ? "-" : "") + t.text;
        break;
      case kString:
        if (!IsTextColumn(in.dataType)) return refuse(QBE_ERROR_DATATYPE, t);
        c.dataType = QBE_KIND_TEXT;
        value = t.text;
        if (!hasOperator)
          op = QbeHasWildcard(value) ? "LIKE" : "=";
        else if (EqualsNoCase(op, "LIKE") && !QbeHasWildcard(value))
          value += "%";
        break;
      case kDateTime:
        c.dataType = QBE_KIND_DATETIME;
        value = t.text;
        break;
      default:
        return refuse(QBE_ERROR_SYNTAX, t);
    }
    if (!hasOperator && op.empty()) op = "=";
    Copy(c.value, sizeof c.value, value);
    Copy(c.op, sizeof c.op, op);
    Copy(c.connector, sizeof c.connector, connector);
    if (!*list) {
      FormHeap heap = FormHeapCreate(4 * sizeof(SqleCondition));
      *list = heap ? FormArrayCreate(heap, sizeof(SqleCondition), 0) : nullptr;
      if (!*list) {
        if (heap) FormHeapDestroy(heap);
        return refuse(QBE_ERROR_MEMORY, t);
      }
    }
    SHORT count = HIWORD(FormArrayInfo(*list));
    if (count >= kMaxConditions) return refuse(QBE_ERROR_COMPLEX, t);
    FormArray grown = FormArrayInsert(*list, count);
    if (!grown) return refuse(QBE_ERROR_MEMORY, t);
    *list = grown;
    *static_cast<SqleCondition*>(FormArrayAt(*list, count)) = c;
    token = QbeScan(in, &t);
    if (in.error.code) return 1;
  }
  return 0;
}

}  // namespace

// The scanner and parser are code: there are no tables to load.
BOOL QbeLoadParserTables(HINSTANCE) { return TRUE; }

void QbeFreeConditionList(QbeConditionList list) {
  if (list) FormHeapDestroy(FormHeapOf(list));
}

QbeConditionList QbeParseCondition(LPCSTR text, QbeError* error, BYTE dataType) {
  QbeInput in{reinterpret_cast<const unsigned char*>(text ? text : ""), text ? std::strlen(text) : 0};
  in.dataType = dataType;
  QbeConditionList list = nullptr;
  int failed = 1;
  try {
    ValueConvDesc v;
    ToolsConvInit(&v);
    in.decimal = static_cast<char>(v.chDecimal);
    in.thousand = static_cast<char>(v.chThousand);
    if (dataType >= DBTYPE_DATE && dataType <= DBTYPE_DATETIME) {
      char date[81] = "", time[41] = "";
      DLLGETDATEFORMATTYPE(date, time);
      in.datePicture = dataType == DBTYPE_DATE ? date : dataType == DBTYPE_TIME ? time : std::string(date) + " " + time;
      if (in.datePicture.find_first_not_of(' ') == std::string::npos) in.datePicture.clear();
    }
    failed = QbeParse(in, &list);
  } catch (const std::bad_alloc&) {
    SetError(in, QBE_ERROR_MEMORY, in.pos, 0);
  }
  if (failed || !list) {
    if (in.dateRejected) in.error = in.rejectedDate;
    if (!in.error.code) SetError(in, QBE_ERROR_PARSER, 0, in.size);
    QbeFreeConditionList(list);
    list = nullptr;
  }
  if (error) *error = in.error;
  return list;
}

// Parses the field name and condition of "[SetQBEText(field,condition)]".
bool QbeSplitDdeItem(LPCSTR item, std::string* field, std::string* condition) {
  std::string text = item ? item : "";
  size_t open = text.find('(');
  if (open == std::string::npos) return false;
  size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  size_t end = text.size();
  if (end > comma + 1 && text[end - 1] == ']') --end;
  if (end > comma + 1 && text[end - 1] == ')') --end;
  *field = text.substr(open + 1, comma - open - 1);
  *condition = text.substr(comma + 1, end - comma - 1);
  return true;
}
