// Tables made or filled from rows of another source: a data file read through a filter,
// the rows on the clipboard, or the result of another document. The source's transfer
// block gives the columns; the rows arrive as texts, one row buffer at a time, and go
// into the table through one prepared INSERT with bound values, inside the cursor's
// transaction. Whatever fails rolls that transaction back (the new table with it) and
// tells the user why.
//
// Two conventions of the fetch answers meet here (ZttFetchOutcome): documents answer 1
// for a row and 0 after the last one, filters a positive value for a row, -1 after the
// last one and 0 on an error. A filter that opens an empty file says so with status 1.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn {

namespace {



struct SourceColumn {
  std::string name;
  BYTE type = 0;
  WORD length = 0;  // characters, or digits of a decimal
  BYTE scale = 0;
  WORD offset = 0, width = 0;
};

// A row source: the serving window and its block, and the filter window made for a file.
class RowSource {
 public:
  RowSource() = default;
  RowSource(const RowSource&) = delete;
  RowSource& operator=(const RowSource&) = delete;
  ~RowSource() {
    if (block) GlobalFree(block);
    if (filter && IsWindow(filter)) DestroyWindow(filter);
  }

  HWND filter = nullptr;
  HWND server = nullptr;
  HGLOBAL block = nullptr;
  bool noRows = false;  // the filter found the file empty
  std::vector<SourceColumn> columns;
  WORD rowWidth = 0;

  // False when the block is shorter than its head says.
  bool ReadColumns() {
    columns.clear();
    auto* h = static_cast<ZttBlock*>(GlobalLock(block));
    if (!h) return false;
    if (!ZttBlockIntact(h, GlobalSize(block))) {
      GlobalUnlock(block);
      return false;
    }
    rowWidth = h->rowWidth;
    for (WORD i = 0; i < h->columnCount; ++i) {
      const ZttColumn& z = h->columns[i];
      SourceColumn c;
      c.name.assign(z.name, strnlen(z.name, sizeof z.name));
      c.type = z.type;
      // A source width of 255 may stand for more: the precision has the length then.
      c.length = (z.type == DBTYPE_DECIMAL || z.sourceWidth == 255) && z.precision ? z.precision : z.sourceWidth;
      c.scale = static_cast<BYTE>(z.scale >= 255 ? 0 : z.scale);
      c.offset = z.textOffset;
      c.width = z.textWidth;
      columns.push_back(c);
    }
    GlobalUnlock(block);
    return true;
  }
};

bool Fail(HWND owner, const std::string& text) {
  HWND o = owner && IsWindow(owner) ? owner : K().frame;
  MessageBox(o, text.c_str(), KrnText(IDS_TR_CAPTION), MB_OK | MB_ICONSTOP);
  return false;
}

WORD BlockStatus(HGLOBAL block) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  WORD s = h ? h->status : ZTT_STATUS_FAILED;
  GlobalUnlock(block);
  return s;
}

void SetBlockStatus(HGLOBAL block, WORD status) {
  if (auto* h = static_cast<ZttBlock*>(GlobalLock(block))) {
    h->status = status;
    GlobalUnlock(block);
  }
}

HWND Requester() { return K().frame; }

// A file the import cannot read, and why: the system's reason when it cannot be opened,
// else its content.
std::string Unreadable(LPCSTR fileName) {
  std::string why = win::ReadFailureReason(fileName);
  return KrnTextf(IDS_TR_UNREADABLE, fileName, why.empty() ? KrnText(IDS_TR_NOTITSFORM) : why.c_str());
}

bool OpenFileSource(HWND owner, RowSource& src, int filterType, LPCSTR fileName, int serverType) {
  src.filter = CreateFilterWindow(filterType, DFF_IMPORT, Requester());
  if (!src.filter) return Fail(owner, KrnText(IDS_TR_NOFILTER));
  src.block = reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(static_cast<DWORD>(
      SendMessage(src.filter, DFFM_OPENSOURCE, static_cast<WPARAM>(serverType), reinterpret_cast<LPARAM>(fileName)))));
  if (!src.block) return Fail(owner, Unreadable(fileName));
  WORD opened = BlockStatus(src.block);
  // A file, library or memory error there has been shown by the filter already; it is
  // not read on, to fail again.
  if (opened == ZTT_STATUS_FAILED) return false;
  if (opened != ZTT_STATUS_OK && opened != ZTT_STATUS_NODATA) return Fail(owner, Unreadable(fileName));
  src.noRows = opened == ZTT_STATUS_NODATA;
  // The filter's fetch handlers find their state through the block's serving window.
  if (auto* h = static_cast<ZttBlock*>(GlobalLock(src.block))) {
    h->server = src.filter;
    h->status = ZTT_STATUS_OK;
    GlobalUnlock(src.block);
  }
  src.server = src.filter;
  if (!src.ReadColumns()) return Fail(owner, Unreadable(fileName));
  return true;
}

bool OpenWindowSource(HWND owner, RowSource& src, HWND window) {
  if (!window || !IsWindow(window)) return Fail(owner, KrnText(IDS_TR_ROWSGONE));
  // The source is asked with its own window as the serving one: documents build the
  // block for the window they are given.
  src.block = reinterpret_cast<HGLOBAL>(SendMessage(window, DFFM_OPENSOURCE, reinterpret_cast<WPARAM>(window), 0));
  if (!src.block) return Fail(owner, KrnText(IDS_TR_NOROWS));
  auto* h = static_cast<ZttBlock*>(GlobalLock(src.block));
  if (!h) return Fail(owner, KrnText(IDS_TR_NOROWS));
  HWND server = h->server;
  if (!server || server == K().frame) {
    h->server = window;
  } else if (!IsWindow(server)) {
    // Rows on the clipboard stay with the window that copied them.
    GlobalUnlock(src.block);
    return Fail(owner, KrnText(IDS_TR_SERVERCLOSED));
  }
  src.server = h->server;
  h->status = ZTT_STATUS_OK;
  GlobalUnlock(src.block);
  if (!src.ReadColumns()) return Fail(owner, KrnText(IDS_TR_DAMAGED));
  return true;
}

// Gives a block without columns (a file type that does not describe its fields) the
// columns of the table the rows go to.
bool CompleteColumns(HWND owner, RowSource& src, HTBLCOLARRAY tableColumns) {
  if (!src.columns.empty()) return true;
  HGLOBAL built = ZTTBUILDTABLE(src.server, nullptr, tableColumns, nullptr, 10, 0, 0);
  if (!built) return Fail(owner, KrnText(IDS_TR_NOCOLUMNS));
  DWORD size = GlobalSize(built);
  HGLOBAL grown = GlobalReAlloc(src.block, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!grown) {
    GlobalFree(built);
    return Fail(owner, KrnText(IDS_TR_NOMEMORY));
  }
  src.block = grown;
  memcpy(GlobalLock(src.block), GlobalLock(built), size);
  auto* h = static_cast<ZttBlock*>(GlobalLock(src.block));
  h->server = src.server;
  h->source = static_cast<HTBLCOLARRAY>(nullptr);
  GlobalUnlock(src.block);
  GlobalUnlock(src.block);
  GlobalUnlock(built);
  GlobalFree(built);
  src.ReadColumns();
  return true;
}

// The widest field of each position over the lines of a text file of separated values,
// read in large blocks and measured in one walk without copying a field. Lines end at
// LF, a CR right before it belonging to the line end; empty lines count for nothing.
// Inside quotes "" is one quote character; the quotes themselves are not counted, and
// a separator between quotes belongs to the field.
class FieldWidths {
 public:
  explicit FieldWidths(char separator) : separator_(separator) {}

  void Take(const char* p, size_t n) {
    for (const char* end = p + n; p < end; ++p) {
      if (!pendingCR_ && state_ != State::QuoteInQuoted) {
        // A run of characters that change no state only lengthens the field.
        const char* runStart = p;
        if (state_ == State::Quoted)
          while (p < end && *p != '"') ++p;
        else
          while (p < end && *p != '"' && *p != separator_ && *p != '\r' && *p != '\n') ++p;
        if (p != runStart) {
          any_ = true;
          length_ += static_cast<size_t>(p - runStart);
        }
        if (p == end) break;
      }
      char c = *p;
      // A line break inside quotes is the field's, as the filter reads it.
      if (state_ == State::Quoted) {
        Char(c);
        continue;
      }
      if (c == '\n') {
        pendingCR_ = false;
        EndLine();
        continue;
      }
      if (pendingCR_) {
        pendingCR_ = false;
        Char('\r');
      }
      if (c == '\r') pendingCR_ = true;
      else Char(c);
    }
  }
  // The file's last line, when it has no line end.
  void Finish() {
    pendingCR_ = false;
    EndLine();
  }
  const std::vector<size_t>& widths() const { return widths_; }

 private:
  enum class State { Unquoted, Quoted, QuoteInQuoted };

  void Char(char c) {
    any_ = true;
    if (state_ == State::QuoteInQuoted) {
      // A doubled quote is one quote of the field; anything else closed the quotes.
      state_ = State::Quoted;
      if (c == '"') {
        ++length_;
        return;
      }
      state_ = State::Unquoted;
    }
    if (state_ == State::Quoted) {
      if (c == '"') state_ = State::QuoteInQuoted;
      else ++length_;
    } else if (c == '"') {
      state_ = State::Quoted;
    } else if (c == separator_) {
      EndField();
    } else {
      ++length_;
    }
  }
  void EndField() {
    if (field_ >= widths_.size()) widths_.push_back(0);
    widths_[field_] = std::max(widths_[field_], length_);
    ++field_;
    length_ = 0;
  }
  void EndLine() {
    if (any_) EndField();
    any_ = false;
    field_ = 0;
    length_ = 0;
    state_ = State::Unquoted;
  }

  char separator_;
  std::vector<size_t> widths_;
  size_t field_ = 0, length_ = 0;
  State state_ = State::Unquoted;
  bool any_ = false, pendingCR_ = false;
};

// Gives a block without columns, for a new table, the columns of the file's text: as
// many as the widest line has fields (separated by the list separator of the settings),
// COLUMN1, COLUMN2, ... as wide as their longest value; longer than a character column
// holds, long text.
bool ColumnsFromText(HWND owner, RowSource& src, const char* fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return Fail(owner, Unreadable(fileName));
  // The separator the CSV filter splits by: WIN.INI's list separator, "," by default.
  char list[3] = ",";
  GetProfileString("intl", "sList", ",", list, sizeof list);
  FieldWidths measure(list[0] ? list[0] : ',');
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
    measure.Take(block.data(), static_cast<size_t>(in.gcount()));
  if (in.bad()) return Fail(owner, KrnTextf(IDS_TR_UNREADABLE, fileName, KrnText(IDS_TBL_READFAULT)));
  measure.Finish();
  const std::vector<size_t>& widths = measure.widths();
  if (widths.empty()) return Fail(owner, KrnTextf(IDS_TR_NOVALUES, fileName));
  if (widths.size() > 0x7FF) return Fail(owner, KrnText(IDS_TR_TOOMANY));
  HGLOBAL grown = GlobalReAlloc(src.block, ZttBlockSize(static_cast<WORD>(widths.size())), GMEM_MOVEABLE | GMEM_ZEROINIT);
  // The filter's block had no columns, so no map either: the new columns need none.
  if (!grown) return Fail(owner, KrnText(IDS_TR_NOMEMORY));
  src.block = grown;
  auto* h = static_cast<ZttBlock*>(GlobalLock(src.block));
  DWORD offset = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    ZttColumn& z = h->columns[i];
    memset(&z, 0, sizeof z);
    bool isLong = widths[i] > 254;
    z.type = isLong ? DBTYPE_LONGVARCHAR : DBTYPE_VARCHAR;
    z.sourceWidth = static_cast<BYTE>(isLong ? 0 : std::max<size_t>(widths[i], 1));
    z.precision = z.sourceWidth;
    z.displayWidth = 1;
    z.textOffset = static_cast<WORD>(offset);
    z.textWidth = static_cast<WORD>(isLong ? 1 : z.sourceWidth + 1);
    snprintf(z.name, sizeof z.name, "COLUMN%zu", i + 1);
    offset += z.textWidth;
  }
  h->columnCount = static_cast<WORD>(widths.size());
  h->mapCount = 0;
  h->rowWidth = static_cast<WORD>(offset);
  h->server = src.server;
  GlobalUnlock(src.block);
  src.ReadColumns();
  return true;
}

// Fetches the rows; `row` gets the row buffer's texts and answers false to stop.
// Answers false (after telling the user) when the source failed. The texts point into
// the row buffer, locked while `row` runs, and are good until it returns: one vector and
// one buffer serve every row.
template <class F>
bool FetchRows(HWND owner, RowSource& src, F&& row) {
  if (src.noRows) return true;
  HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, src.rowWidth ? src.rowWidth : 1);
  if (!buffer) return Fail(owner, KrnText(IDS_TR_NOMEMORY));
  bool ok = true;
  long number = 0;
  std::vector<std::string_view> texts(src.columns.size());
  for (UINT msg = DFFM_FETCHFIRSTROW;; msg = DFFM_FETCHNEXTROW) {
    if (!IsWindow(src.server)) {
      ok = Fail(owner, KrnText(IDS_TR_WINDOWCLOSED));
      break;
    }
    SetBlockStatus(src.block, ZTT_STATUS_OK);
    LRESULT got = SendMessage(src.server, msg, reinterpret_cast<WPARAM>(src.block),
                              MAKELONG(HandleToWord(Requester()), HandleToWord(buffer)));
    WORD status = BlockStatus(src.block);
    ZttFetch outcome = ZttFetchOutcome(got, status, src.filter != nullptr);
    if (outcome == ZttFetch::End) break;
    if (outcome == ZttFetch::Failed) {
      ok = Fail(owner, KrnTextf(IDS_TR_ROWFAILED, long(number + 1), unsigned(status)));
      break;
    }
    ++number;
    const char* data = static_cast<const char*>(GlobalLock(buffer));
    DWORD room = GlobalSize(buffer);
    for (size_t i = 0; i < src.columns.size(); ++i) {
      const SourceColumn& c = src.columns[i];
      if (c.type == DBTYPE_LONGVARCHAR || !c.width || DWORD(c.offset) + c.width > room)
        texts[i] = std::string_view();
      else
        texts[i] = std::string_view(data + c.offset, strnlen(data + c.offset, c.width));
    }
    bool goOn = row(texts, number);
    GlobalUnlock(buffer);
    if (!goOn) {
      ok = false;
      break;
    }
  }
  GlobalFree(buffer);
  return ok;
}

bool IdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '@' || c == '$';
}

// A table name the statements can carry as it stands: identifiers joined by dots.
bool PlainTableName(const std::string& name) {
  if (name.empty() || name.size() > 129) return false;
  size_t start = 0;
  while (true) {
    size_t dot = name.find('.', start);
    std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty() || std::isdigit(static_cast<unsigned char>(part[0]))) return false;
    for (char c : part)
      if (!IdentChar(c)) return false;
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

// Words the engines refuse as a column name.
bool ReservedWord(const std::string& upper) {
  static const std::set<std::string> words = {
      "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CAST", "CHECK", "COLLATE", "COLUMN",
      "CONSTRAINT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER",
      "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "EXCEPT", "EXISTS", "FALSE", "FOR",
      "FOREIGN", "FROM", "FULL", "GRANT", "GROUP", "HAVING", "IN", "INDEX", "INNER", "INSERT", "INTERSECT",
      "INTO", "IS", "JOIN", "LEFT", "LIKE", "LIMIT", "NATURAL", "NOT", "NULL", "OFFSET", "ON", "OR", "ORDER",
      "OUTER", "PRIMARY", "REFERENCES", "RIGHT", "ROWID", "SELECT", "SESSION_USER", "SET", "SOME", "TABLE",
      "THEN", "TO", "TRUE", "UNION", "UNIQUE", "UPDATE", "USER", "USING", "VALUES", "WHEN", "WHERE", "WITH"};
  return words.count(upper) != 0;
}

// Column names for the new table: identifier characters only (anything else becomes
// '_'), a letter first, no reserved word, within the server's length, unique.
std::vector<std::string> NewColumnNames(const std::vector<SourceColumn>& columns, int serverType) {
  int maxLength = SRVCAPQUERYSERVERINT(serverType, 1);
  if (maxLength <= 0) maxLength = 18;
  std::vector<std::string> out;
  std::set<std::string> taken;
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string n;
    for (char c : columns[i].name) n += IdentChar(c) && static_cast<unsigned char>(c) < 0x80 ? c : '_';
    while (!n.empty() && n.back() == '_') n.pop_back();
    if (n.empty()) n = "COLUMN" + std::to_string(i + 1);
    if (!std::isalpha(static_cast<unsigned char>(n[0]))) n = "C" + n;
    std::string upper = n;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ReservedWord(upper)) n += "_";
    if (static_cast<int>(n.size()) > maxLength) n.resize(maxLength);
    std::string base = n;
    for (int k = 2;; ++k) {
      std::string key = n;
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (taken.insert(key).second) break;
      std::string suffix = "_" + std::to_string(k);
      n = base.substr(0, std::min<size_t>(base.size(), maxLength - suffix.size())) + suffix;
    }
    out.push_back(n);
  }
  return out;
}

// The column's type as the server writes it in CREATE TABLE.
std::string DdlType(const SourceColumn& c, int serverType) {
  int type = c.type >= DBTYPE_INTEGER && c.type <= DBTYPE_DATETIME ? c.type : DBTYPE_VARCHAR;
  int length = c.length;
  if ((type == DBTYPE_VARCHAR || type == DBTYPE_CHAR) && length == 0) length = c.width > 1 ? c.width - 1 : 254;
  const SrvColTypeInfo* info = SRVCAPCOLTYPEINFOFORTYPE(serverType, type);
  // Texts longer than the server's character columns keep every character as long text.
  if (info && (type == DBTYPE_VARCHAR || type == DBTYPE_CHAR) && info->maxLength && length > info->maxLength) {
    type = DBTYPE_LONGVARCHAR;
    info = SRVCAPCOLTYPEINFOFORTYPE(serverType, type);
  }
  if (!info) return "VARCHAR (254)";
  std::string t = info->ddlName[0] ? info->ddlName : info->displayName;
  if (type == DBTYPE_DECIMAL && info->lengthRule) {
    int digits = length ? length : (info->defaultLength ? info->defaultLength : 15);
    if (info->maxLength && digits > info->maxLength) digits = info->maxLength;
    int scale = std::min<int>(c.scale, digits);
    if (info->maxScale && scale > info->maxScale) scale = info->maxScale;
    t += " (" + std::to_string(digits);
    if (info->scaleRule && scale) t += "," + std::to_string(scale);
    t += ")";
  } else if ((type == DBTYPE_VARCHAR || type == DBTYPE_CHAR) && info->lengthRule) {
    t += " (" + std::to_string(length) + ")";
  }
  return t;
}

bool CreateTable(HWND owner, DBCURSOR cursor, const std::string& table, const std::vector<SourceColumn>& columns,
                 const std::vector<std::string>& names, int serverType) {
  std::string sql = "CREATE TABLE " + table + " ( ";
  for (size_t i = 0; i < columns.size(); ++i)
    sql += (i ? ", " : "") + names[i] + " " + DdlType(columns[i], serverType);
  sql += ") ";
  char options[256] = {};
  if (DBTLGETCREATEOPTIONS(owner, 1, options) && options[0]) sql += options;
  return DBSCOMPILEEXECUTE(owner, cursor, sql.c_str()) != FALSE;
}

// A column name in a statement: plain names as they stand, others quoted.
std::string SqlName(const std::string& name) {
  bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name) plain = plain && IdentChar(c);
  if (plain) return name;
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

bool IsNumberType(int t) {
  return t == DBTYPE_INTEGER || t == DBTYPE_SMALLINT || t == DBTYPE_FLOAT || t == DBTYPE_DECIMAL;
}
bool IsDateType(int t) { return t == DBTYPE_DATE || t == DBTYPE_TIME || t == DBTYPE_DATETIME; }

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Binds one value by the target column's type: numbers and dates arrive in the user's
// formats and go to the engine in its own forms. False with `why` for a value that
// does not fit the column.
bool BindValue(HWND owner, DBCURSOR cursor, int number, int type, int serverType, std::string_view text,
               std::string& why) {
  if (IsNumberType(type) || IsDateType(type)) {
    std::string t = Trim(std::string(text));
    if (t.empty()) return DBSBINDBYNUMBER(owner, cursor, number, "", 0, DBBIND_TEXT) != FALSE;
    ValueConvDesc d;
    ToolsConvInit(&d);
    d.lpszSource = t.c_str();
    if (IsNumberType(type)) {
      // The user's number format first (grouping, decimal point), then the plain form.
      DbNumber n{};
      if (ToolsParseNumber(&d)) {
        n = d.number;
      } else if (!ToolsNumFromText(&n, t.c_str())) {
        why = KrnTextf(IDS_TR_NOTNUMBER, std::string(text).c_str());
        return false;
      }
      return DBSBINDBYNUMBER(owner, cursor, number, &n, 13, DBBIND_DBNUMBER) != FALSE;
    }
    d.wKind = type == DBTYPE_DATE ? TCK_DATE : type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
    if (!ToolsParseDateTime(&d)) {
      why = KrnTextf(type == DBTYPE_DATE ? IDS_TR_NOTDATE : type == DBTYPE_TIME ? IDS_TR_NOTTIME : IDS_TR_NOTDATETIME,
                     std::string(text).c_str());
      return false;
    }
    char out[64] = {};
    d.lpszDest = out;
    d.wDestSize = sizeof out;
    d.lpszOutPicture = SRVCAPQUERYSERVERSTR(serverType, type == DBTYPE_DATE ? 1 : type == DBTYPE_TIME ? 2 : 3);
    d.bFlags = static_cast<BYTE>((d.bFlags & ~TCF_MODEMASK) | TCF_MODEPICTURE);
    if (!d.lpszOutPicture[0] || !ToolsFormatDateTime(&d)) {
      why = KrnTextf(IDS_TR_DATEUNWRITABLE, std::string(text).c_str());
      return false;
    }
    return DBSBINDBYNUMBER(owner, cursor, number, out, 0, DBBIND_TEXT) != FALSE;
  }
  // An empty text binds as NULL; its pointer may sit at the end of the row buffer.
  if (text.empty()) return DBSBINDBYNUMBER(owner, cursor, number, "", 0, DBBIND_TEXT) != FALSE;
  return DBSBINDBYNUMBER(owner, cursor, number, text.data(), static_cast<int>(text.size()), DBBIND_TEXT) != FALSE;
}

struct TargetColumn {
  int source;  // index into the source's columns
  int type;    // the table column's type
  std::string name;
};

// Copies the source's rows into the table through INSERTs with bound values, a batch of
// rows to each: one statement a row costs the engine about as much again as the row
// itself. A batch holds its rows' texts until it runs, so that the last one, shorter,
// gets a statement of its own size. A statement that fails fails the import, as a row's
// did: the server's message names the row's values where it can.
bool InsertRows(HWND owner, DBCURSOR cursor, RowSource& src, const std::string& table,
                const std::vector<TargetColumn>& targets, int serverType, long& rows) {
  rows = 0;
  if (targets.empty()) return Fail(owner, KrnTextf(IDS_TR_NOTARGETS, table.c_str()));
  // At most 999 values a statement: the smallest limit of the engines.
  const size_t columns = targets.size();
  const size_t batchRows = std::max<size_t>(1, std::min<size_t>(64, 999 / columns));
  std::string list;
  for (size_t i = 0; i < columns; ++i) list += (i ? ", " : "") + SqlName(targets[i].name);
  size_t compiledRows = 0;
  auto compile = [&](size_t n) {
    std::string sql = "INSERT INTO " + table + " (" + list + ") VALUES ";
    int number = 0;
    for (size_t r = 0; r < n; ++r) {
      sql += r ? ", (" : "(";
      for (size_t i = 0; i < columns; ++i) sql += (i ? ", :" : ":") + std::to_string(++number);
      sql += ")";
    }
    compiledRows = n;
    return DBSCOMPILE(owner, cursor, sql.c_str(), 0) != FALSE;
  };
  std::vector<std::vector<std::string>> batch(batchRows, std::vector<std::string>(columns));
  std::vector<long> numbers(batchRows);
  size_t held = 0;
  auto run = [&]() {
    if (held == 0) return true;
    if (compiledRows != held && !compile(held)) return false;
    for (size_t r = 0; r < held; ++r)
      for (size_t i = 0; i < columns; ++i) {
        const TargetColumn& t = targets[i];
        std::string why;
        if (!BindValue(owner, cursor, static_cast<int>(r * columns + i + 1), t.type, serverType, batch[r][i], why)) {
          if (!why.empty()) Fail(owner, KrnTextf(IDS_TR_BADVALUE, numbers[r], t.name.c_str(), why.c_str()));
          return false;
        }
      }
    if (!DBSEXECUTE(owner, cursor)) return false;
    rows += static_cast<long>(held);
    held = 0;
    return true;
  };
  std::string longValue;
  bool fetched = FetchRows(owner, src, [&](const std::vector<std::string_view>& texts, long number) {
    for (size_t i = 0; i < columns; ++i) {
      const TargetColumn& t = targets[i];
      std::string_view value = texts[t.source];
      if (src.columns[t.source].type == DBTYPE_LONGVARCHAR) {
        if (!FetchLongValue(src.server, src.block, static_cast<WORD>(t.source), &longValue))
          return Fail(owner, KrnTextf(IDS_TR_LONGFAILED, src.columns[t.source].name.c_str(), long(number)));
        value = longValue;
      }
      batch[held][i].assign(value.data(), value.size());
    }
    numbers[held] = number;
    return ++held < batchRows || run();
  });
  return fetched && run();
}

// The table's columns paired with the source's: by name when every source column has
// a namesake in the table, else by position.
bool PairColumns(HWND owner, const RowSource& src, HTBLCOLARRAY table, const std::string& tableName,
                 std::vector<TargetColumn>& out) {
  out.clear();
  int n = TBLCOLARRAYSIZE(table);
  std::vector<std::pair<std::string, int>> cols;
  for (int i = 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(table, i);
    cols.emplace_back(std::string(c->name, strnlen(c->name, sizeof c->name)), c->type);
  }
  bool byName = !src.columns.empty();
  std::vector<int> match(src.columns.size(), -1);
  for (size_t s = 0; s < src.columns.size() && byName; ++s) {
    for (int i = 0; i < n; ++i)
      if (lstrcmpi(cols[i].first.c_str(), src.columns[s].name.c_str()) == 0) match[s] = i;
    byName = match[s] >= 0;
  }
  if (!byName && static_cast<int>(src.columns.size()) > n)
    return Fail(owner, KrnTextf(IDS_TR_TOOFEW, long(src.columns.size()), tableName.c_str(), long(n)));
  for (size_t s = 0; s < src.columns.size(); ++s) {
    int i = byName ? match[s] : static_cast<int>(s);
    out.push_back({static_cast<int>(s), cols[i].second, cols[i].first});
  }
  return true;
}

bool Finish(HWND owner, DBCURSOR cursor, bool ok) {
  if (!ok) DBSROLLBACK(owner, cursor);
  return ok;
}

// Opens the source named by a file name and filter type, or by a window.
bool OpenSource(HWND owner, RowSource& src, LPCSTR fileName, LPARAM source, int serverType) {
  if (fileName && fileName[0]) return OpenFileSource(owner, src, static_cast<int>(source), fileName, serverType);
  return OpenWindowSource(owner, src, reinterpret_cast<HWND>(source));
}

// Fills table (its columns described on the cursor) from an open source.
bool FillTable(HWND owner, DBCURSOR cursor, RowSource& src, const std::string& table, int serverType) {
  std::string select = "SELECT * FROM " + table;
  HTBLCOLARRAY columns = DBTLSELECTDESCRIBE(owner, cursor, select.c_str(), 0);
  if (!columns) return false;
  std::vector<TargetColumn> targets;
  bool ok = CompleteColumns(owner, src, columns) && PairColumns(owner, src, columns, table, targets);
  DBTLDUMPCOLUMNARRAY(columns);
  long rows = 0;
  ok = ok && InsertRows(owner, cursor, src, table, targets, serverType, rows);
  if (ok) {
    std::string text = std::to_string(rows) + (rows == 1 ? " row" : " rows") + " copied into " + table + ".";
    STRGWRITESTATUSANDCLEAR(owner, text.c_str(), 5000);
  }
  return ok;
}

}  // namespace

}  // namespace appkrn

using namespace appkrn;

extern "C" {

BOOL DFFDOTBLCREATION(HWND owner, LPCSTR fileName, LPARAM source, DBCURSOR cursor, LPCSTR table, WORD create,
                      WORD) {
  if (!table || !PlainTableName(table)) return Fail(owner, KrnTextf(IDS_TR_NOTNAME, table ? table : ""));
  int serverType = DBCNSERVERTYPEFROMCURSOR(cursor);
  if (!serverType) return Fail(owner, KrnText(IDS_TR_NOCONNECTION));
  RowSource src;
  if (!OpenSource(owner, src, fileName, source, serverType)) return FALSE;
  if (create) {
    if (src.columns.empty() && !(src.filter && ColumnsFromText(owner, src, fileName))) return FALSE;
    if (!CreateTable(owner, cursor, table, src.columns, NewColumnNames(src.columns, serverType), serverType))
      return Finish(owner, cursor, false);
  }
  return Finish(owner, cursor, FillTable(owner, cursor, src, table, serverType));
}

BOOL DFFDOTBLWININSERTION(HWND document, int filter, LPCSTR fileName, LPCSTR table) {
  if (!document || !IsWindow(document)) return FALSE;
  if (!fileName || !fileName[0]) return Fail(document, KrnText(IDS_TR_NOFILE));
  if (!table || !PlainTableName(table)) return Fail(document, KrnTextf(IDS_TR_NOTNAME, table ? table : ""));
  RowSource src;
  // The document's statement cursor; it reads its rows again afterwards.
  HGLOBAL ask = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, ZttBlockSize(0));
  DBCURSOR cursor = static_cast<DBCURSOR>(SendMessage(document, DFFM_GETCONNECTION, reinterpret_cast<WPARAM>(ask), 0));
  if (ask) GlobalFree(ask);
  int serverType = cursor ? DBCNSERVERTYPEFROMCURSOR(cursor) : 0;
  if (!serverType) return Fail(document, KrnText(IDS_TR_DOCNOCONNECTION));
  if (!OpenFileSource(document, src, filter, fileName, serverType)) return FALSE;
  DOCNOTIFYFRAME(document, KFN_BEGINDBCHANGE);
  bool ok = FillTable(document, cursor, src, table, serverType) && DBSCOMMIT(document, cursor);
  Finish(document, cursor, ok);
  DOCNOTIFYFRAME(document, KFN_ENDDBCHANGE);
  return ok;
}

}  // extern "C"
