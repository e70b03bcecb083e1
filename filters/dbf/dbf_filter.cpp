// DBFFLT: rows to and from dBASE III/IV tables (.DBF) with their dBASE III memo files
// (.DBT). Import describes the table's fields as block columns, then reads its records
// again from the start, skipping deleted ones; memo values are read from the memo file
// when the kernel asks for a long value. Export creates a temporary table (and memo file)
// beside the target and moves both over the target's names as one pair when the window
// is destroyed after a successful last write: both targets are checked before a row is
// written, and the table's rename completes the pair (win::CommitTogether), so a failure
// leaves the old pair and an interrupted export is put right by the next export of the
// same table. Texts are ANSI in rows and OEM (code page 858) in files.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filters/dbf/dbf_library.h"
#include "filters/dbf/dbf_resource.h"
#include "filters/frame/dff_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

namespace {

HINSTANCE g_module = nullptr;
constexpr int kMaxColumns = 128;
constexpr DWORD kMaxRecord = 32512;
constexpr DWORD kMemoBlock = 512;

struct DbfInstance {
  DffCommon common;
  OFSTRUCT memoOpen;
  HFILE memo;                // the import's memo file while a value is read
  BOOL memoIsOpen;
  BOOL tableOpen;            // `table` holds an open table
  dbf_file table;
  win::FileReplacement* memoOutput;  // the export's memo file until the commit; null: none
  HFILE memoFile;            // the export's memo file, open while memoFileOpen
  BOOL memoFileOpen;
  DWORD counter;             // records read by the import, deleted ones included
  DWORD memoBlocks[kMaxColumns];
  DWORD nextBlock;           // the export's next free memo block; 0: no memo file yet
};

using Locked = DffLocked<DbfInstance>;

void Box(HWND owner, WORD caption, WORD text, UINT style, LPCSTR insert = nullptr) {
  STRGWRITETEXT(owner, g_module, 5, insert, caption, text, style);
}

// ---- texts ----

int DbfDateWidth() {
  char picture[64];
  int n = ToolsGetDatePicture(picture, sizeof picture);
  return std::max(n + 3, 11);
}

// A plain number text ('.' decimal point) in the user's number format; "" when it is none.
const char* DbfNumberToUser(const char* text) {
  static char buffer[64];
  buffer[0] = 0;
  char source[64];
  lstrcpyn(source, text, sizeof source);
  ValueConvDesc parse;
  ToolsConvInit(&parse);
  parse.lpszSource = source;
  parse.wUseDefaults = 0;
  parse.chDecimal = '.';
  parse.chThousand = 0;
  if (!ToolsParseNumber(&parse)) return buffer;
  ValueConvDesc out;
  ToolsConvInit(&out);
  out.number = parse.number;
  out.lpszDest = buffer;
  out.wDestSize = sizeof buffer;
  out.bFlags |= TCF_FLOAT;
  if (!ToolsFormatNumber(&out)) buffer[0] = 0;
  return buffer;
}

// A "D" field (yyyyMMdd) as a row's date text (yyyy-MM-dd, which every date setting reads).
std::string DbfFieldToDate(const char* field) {
  if (!field[0] || field[0] == ' ' || std::strlen(field) < 8) return "";
  std::string f(field, 8);
  return f.substr(0, 4) + "-" + f.substr(4, 2) + "-" + f.substr(6, 2);
}

// A row's date text as a "D" field; eight blanks (empty) when it does not read as a date.
std::string DbfDateToField(const char* text, BYTE type, const char* picture) {
  if (type == DBTYPE_TIME || !text || !*text) return "";
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = text;
  d.wKind = type == DBTYPE_DATETIME ? TCK_DATETIME : TCK_DATE;
  bool ok;
  if (picture && *picture) {
    d.lpszInPicture = picture;
    ok = ToolsParseDateTimePicture(&d);
  } else {
    ok = ToolsParseDateTime(&d);
  }
  if (!ok) return "";
  char out[32] = {};
  d.wKind = TCK_DATE;
  d.lpszDest = out;
  d.wDestSize = sizeof out;
  d.lpszOutPicture = "yyyyMMdd";
  d.bFlags = static_cast<BYTE>((d.bFlags & ~TCF_MODEMASK) | TCF_MODEPICTURE);
  if (!ToolsFormatDateTime(&d)) return "";
  return out;
}

// A plain number text placed in an "N" field of width w with s decimals: right-aligned,
// the decimals filled with zeros and cut beyond s. False when the integer part does not
// fit the field (the row then fails rather than storing another number).
bool DbfNumberField(const std::string& text, char* out, int w, int s) {
  std::memset(out, ' ', static_cast<size_t>(w));
  if (text.empty()) return true;
  if (s <= 0) {
    size_t dot = text.find('.');
    std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    if (static_cast<int>(whole.size()) > w) return false;
    std::memcpy(out + w - whole.size(), whole.data(), whole.size());
    return true;
  }
  int point = w - s - 1;
  if (point < 0) return false;
  out[point] = '.';
  std::memset(out + point + 1, '0', static_cast<size_t>(s));
  size_t p = text.find('.');
  std::string whole = p == std::string::npos ? text : text.substr(0, p);
  std::string frac = p == std::string::npos ? "" : text.substr(p + 1);
  if (static_cast<int>(whole.size()) > point) return false;
  std::memcpy(out + point - whole.size(), whole.data(), whole.size());
  std::memcpy(out + point + 1, frac.data(), std::min(frac.size(), static_cast<size_t>(s)));
  return true;
}

std::string DbfMemoName(const std::string& table) {
  size_t slash = table.find_last_of("\\/:");
  size_t dot = table.find_last_of('.');
  char ext[8] = ".DBT";
  LoadString(g_module, IDS_DBF_MEMOEXT, ext, sizeof ext);
  bool bare = dot == std::string::npos || (slash != std::string::npos && dot < slash);
  std::string stem = bare ? table : table.substr(0, dot), given = bare ? "" : table.substr(dot + 1);
  // File names are case-sensitive here: the memo file's extension takes the table's case
  // (t.dbf with t.dbt), and an existing memo file of the other case is the one found.
  std::string upper = ext, lower = ext;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool lowerCase = !given.empty() && std::none_of(given.begin(), given.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  std::string first = stem + (lowerCase ? lower : upper), second = stem + (lowerCase ? upper : lower);
  OFSTRUCT of{};
  if (OpenFile(first.c_str(), &of, OF_EXIST) == HFILE_ERROR && OpenFile(second.c_str(), &of, OF_EXIST) != HFILE_ERROR)
    return second;
  return first;
}

// A memo chunk of 512 bytes: 0x1A ends the value, 0x8D (a soft line end) is a CR.
int DbfScanMemoChunk(char* chunk, int size) {
  if (!chunk[0]) return 0;
  for (int i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(chunk[i]);
    if (c == 0) return size;
    if (c == 0x1A) {
      chunk[i] = 0;
      return i >= 2 ? i - 2 : 0;
    }
    if (c == 0x8D) chunk[i] = 0x0D;
  }
  return size;
}

// ---- import ----

bool DbfDescribeColumns(HGLOBAL block, dbf_file& f, int serverType) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return false;
  h->columnCount = f.fields;
  bool read = DBFNEXTR(&f) == 0;
  if (!read) h->status = ZTT_STATUS_FAILED;
  DWORD offset = 0;
  for (WORD i = 1; read && i <= f.fields; ++i) {
    const fld_des* d = f.fieldTable[i];
    ZttColumn& z = h->columns[i - 1];
    WORD w = d->width;
    z.textWidth = static_cast<WORD>(w + 1);
    switch (d->type) {
      case 'C': case 'L': z.type = DBTYPE_CHAR; break;
      case 'D': z.type = DBTYPE_DATE, z.textWidth = static_cast<WORD>(DbfDateWidth()); break;
      case 'M': z.type = DBTYPE_LONGVARCHAR, z.textWidth = 255; break;
      case 'N': case 'F':
        z.textWidth = static_cast<WORD>(w + 1 + (w ? (w - 1) / 3 : 0));
        if (d->decimals) {
          z.type = DBTYPE_DECIMAL;
        } else if (serverType) {
          const SrvColTypeInfo* small = SRVCAPCOLTYPEINFOFORTYPE(serverType, DBTYPE_SMALLINT);
          const SrvColTypeInfo* integer = SRVCAPCOLTYPEINFOFORTYPE(serverType, DBTYPE_INTEGER);
          if (small && w + 1 <= small->maxLength) z.type = DBTYPE_SMALLINT;
          else if (integer && w <= integer->maxLength) z.type = DBTYPE_INTEGER;
          else z.type = DBTYPE_FLOAT;
        }
        break;
      default: z.type = ZTT_TYPE_UNDETERMINED; break;
    }
    z.sourceWidth = static_cast<BYTE>(w);
    z.precision = w;
    z.scale = d->decimals;
    z.displayWidth = 1;
    char name[12];
    std::memcpy(name, d->name, 11);
    name[11] = 0;
    OemToAnsi(name, name);
    lstrcpyn(z.name, lstrcmpi(name, "DATE") == 0 ? "DATE_FIELD" : name, sizeof z.name);
    z.textOffset = static_cast<WORD>(offset);
    offset += z.textWidth;
  }
  h->rowWidth = static_cast<WORD>(std::min<DWORD>(offset, 0xFFFF));
  GlobalUnlock(block);
  return read && offset <= 0xFFFF;
}

HGLOBAL DbfOpenSource(HWND window, LPCSTR fileName, int serverType) {
  Locked in(window);
  if (!in || !fileName) return nullptr;
  dbf_file& f = in->table;
  if (!DBFOPEN(fileName, nullptr, &f)) return nullptr;
  lstrcpyn(in->common.file, fileName, DFF_PATH_MAX);
  if (f.records == 0) {
    DBFCLOSE(&f);
    Box(window, IDS_DBF_INSERTCAPTION, IDS_DBF_NODATA, MB_ICONINFORMATION);
    return nullptr;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 84u * f.fields + 26);
  if (block && !DbfDescribeColumns(block, f, serverType)) DffSetStatus(block, ZTT_STATUS_FAILED);
  DBFCLOSE(&f);
  return block;
}

LRESULT DbfFetchRow(DbfInstance& in, HGLOBAL block, HGLOBAL row) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return 0;
  h->status = ZTT_STATUS_OK;
  dbf_file& f = in.table;
  for (;;) {
    if (++in.counter > f.records) {
      GlobalUnlock(block);
      return -1;
    }
    if (DBFNEXTR(&f) != 0) {
      h->status = ZTT_STATUS_FAILED;
      break;
    }
    if (f.record[0] != '*') break;
  }
  char* buffer = h->status == ZTT_STATUS_OK ? static_cast<char*>(GlobalLock(row)) : nullptr;
  DWORD size = buffer ? GlobalSize(row) : 0;
  std::vector<char> field(256 + 1);
  for (WORD i = 1; buffer && i <= f.fields && i <= h->columnCount; ++i) {
    const ZttColumn& z = h->columns[i - 1];
    if (size < static_cast<DWORD>(z.textOffset) + z.textWidth) {
      h->status = ZTT_STATUS_BUFFERTOOSMALL;
      break;
    }
    char* text = buffer + z.textOffset;
    switch (z.type) {
      case DBTYPE_INTEGER: case DBTYPE_SMALLINT: case DBTYPE_FLOAT: case DBTYPE_DECIMAL:
        DBFGETFLD(&f, DBF_VALUE, i, field.data());
        lstrcpyn(text, DbfNumberToUser(field.data()), z.textWidth);
        break;
      case DBTYPE_VARCHAR: case DBTYPE_CHAR:
        DBFGETFLD(&f, DBF_TEXT, i, field.data());
        OemToAnsi(field.data(), field.data());
        lstrcpyn(text, field.data(), z.textWidth);
        break;
      case DBTYPE_LONGVARCHAR:
        if (i <= kMaxColumns) {
          DWORD blockNo = 0;
          if (f.version != 0x8B) DBFGETFLD(&f, DBF_VALUE, i, &blockNo);
          in.memoBlocks[i - 1] = blockNo;
        }
        text[0] = 0;
        break;
      case DBTYPE_DATE: case DBTYPE_TIME: case DBTYPE_DATETIME: {
        DBFGETFLD(&f, DBF_TEXT, i, field.data());
        std::string date = DbfFieldToDate(field.data());
        lstrcpyn(text, date.c_str(), z.textWidth);
        break;
      }
      default:
        h->status = ZTT_STATUS_BADTYPE;
        text[0] = 0;
        break;
    }
  }
  if (buffer) GlobalUnlock(row);
  bool ok = h->status == ZTT_STATUS_OK;
  GlobalUnlock(block);
  if (!ok && in.tableOpen) {
    DBFCLOSE(&f);
    in.tableOpen = FALSE;
  }
  return ok ? 1 : 0;
}

LRESULT DbfFetchFirstRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in) return 0;
  if (in->tableOpen) DBFCLOSE(&in->table), in->tableOpen = FALSE;
  in->counter = 0;
  if (!DBFOPEN(in->common.file, nullptr, &in->table)) {
    DffSetStatus(block, ZTT_STATUS_BUFFERTOOSMALL);
    return 0;
  }
  in->tableOpen = TRUE;
  return DbfFetchRow(*in, block, row);
}

LRESULT DbfFetchNextRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in || !in->tableOpen) return -1;
  return DbfFetchRow(*in, block, row);
}

LRESULT DbfFetchLong(HWND window, HGLOBAL, WORD column, HGLOBAL request) {
  Locked in(window);
  if (!in || !request) return FALSE;
  auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
  if (!v) return FALSE;
  BOOL result = TRUE;
  DWORD blockNo = column < kMaxColumns ? in->memoBlocks[column] : 0;
  if (in->table.version != 0x8B && blockNo) {
    // The memo file is looked for once, when the first value is read from it.
    if (!in->memoIsOpen) {
      in->memo = OpenFile(DbfMemoName(in->common.file).c_str(), &in->memoOpen, OF_READ);
      in->memoIsOpen = in->memo != HFILE_ERROR;
    }
    char* value = nullptr;
    DWORD total = 0;
    if (!in->memoIsOpen || _llseek(in->memo, static_cast<LONG>(blockNo * kMemoBlock), 0) < 0) {
      result = FALSE;
    } else if (!(value = static_cast<char*>(JMEMALLOC(kMemoBlock + 1)))) {
      result = FALSE;
    } else {
      for (bool more = true; more;) {
        std::memset(value + total, 0, kMemoBlock + 1);
        UINT got = _lread(in->memo, value + total, kMemoBlock);
        if (got == static_cast<UINT>(HFILE_ERROR)) got = 0;
        more = got == kMemoBlock && DbfScanMemoChunk(value + total, kMemoBlock) == static_cast<int>(kMemoBlock);
        if (!more && got < kMemoBlock) DbfScanMemoChunk(value + total, static_cast<int>(got));
        total += kMemoBlock;
        if (more) {
          auto* grown = static_cast<char*>(JMEMALLOC(total + kMemoBlock + 1));
          if (!grown) {
            result = FALSE;
            break;
          }
          std::memcpy(grown, value, total);
          JMEMFREE(value);
          value = grown;
        }
      }
    }
    if (value && result) {
      // The value ends at its NUL: the rest of its last block is no part of it.
      DWORD length = static_cast<DWORD>(strnlen(value, total));
      OemToAnsiBuff(value, value, static_cast<UINT>(length));
      if (length) {
        v->value = value;
        v->length = length;
        v->hasData = 1;
      } else {
        JMEMFREE(value);
      }
    } else if (value) {
      JMEMFREE(value);
    }
    if (in->memoIsOpen) _lclose(in->memo), in->memoIsOpen = FALSE;
  }
  GlobalUnlock(request);
  return result;
}

// ---- export ----

bool HasColumnOfType(const ZttBlock* h, BYTE type) {
  for (WORD c = 0; c < h->columnCount; ++c)
    if (h->columns[c].type == type) return true;
  return false;
}

// A column name as a dBASE field name: ten characters, upper case, letters, digits and
// '_', starting with a letter.
std::string FieldName(const char* column) {
  char name[12] = {};
  int n = 0;
  for (const char* p = column; *p && n < 10; ++p, ++n)
    name[n] = ToolsIsSpecialChar(static_cast<unsigned char>(*p)) ? (n ? '_' : 'A') : *p;
  ToolsUpperCase(name);
  for (int i = 0; i < n; ++i) {
    char c = name[i];
    bool letter = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
    if (i == 0 && !letter) name[i] = 'A';
    else if (i > 0 && !letter && !digit && c != '_') name[i] = '_';
  }
  if (!n) std::strcpy(name, "A");
  return name;
}

constexpr char kCaption[] = "DBF Library Error";

// The export's memo file with its header block; the first value goes to block 1.
bool DbfCreateMemo(DbfInstance& in) {
  in.memoOutput = DffCreateReplacement(DbfMemoName(in.common.file).c_str(), kCaption);
  in.memoFile = DffOutputFile(in.memoOutput);
  if (in.memoFile == HFILE_ERROR) return false;
  in.memoFileOpen = TRUE;
  in.nextBlock = 1;
  char header[kMemoBlock] = {};
  return _lwrite(in.memoFile, header, kMemoBlock) == kMemoBlock;
}

void DbfCloseMemo(DbfInstance& in) {
  if (in.memoFileOpen) _lclose(in.memoFile);
  in.memoFileOpen = FALSE;
}

LRESULT DbfOpenExport(HWND window, HGLOBAL block, LPCSTR target) {
  Locked in(window);
  if (!in || !target) return FALSE;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return FALSE;
  h->status = ZTT_STATUS_FAILED;
  auto done = [&](BOOL ok) {
    GlobalUnlock(block);
    return ok;
  };
  if (h->columnCount > kMaxColumns) {
    Box(window, IDS_DBF_COPYCAPTION, IDS_DBF_TOOMANYCOLUMNS, MB_ICONSTOP);
    return done(FALSE);
  }
  BYTE version = HasColumnOfType(h, DBTYPE_LONGVARCHAR) ? 0x83 : 0x03;
  for (WORD c = 0; c < h->columnCount; ++c)
    if (h->columns[c].type == DBTYPE_TIME) {
      int answer = STRGWRITETEXT(window, g_module, 5, h->columns[c].name, IDS_DBF_COPYTOCAPTION, IDS_DBF_TIMECOLUMN,
                                 MB_OKCANCEL | MB_ICONSTOP);
      if (answer == IDCANCEL) return done(FALSE);
      break;
    }
  struct Field {
    char type;
    int width, decimals;
  };
  std::vector<Field> fields;
  DWORD width = 0;
  for (WORD c = 0; c < h->columnCount; ++c) {
    ZttColumn& z = h->columns[c];
    Field f{' ', 0, 0};
    switch (z.type) {
      case DBTYPE_INTEGER: case DBTYPE_SMALLINT: case DBTYPE_FLOAT: case DBTYPE_DECIMAL: {
        if (z.type == DBTYPE_DECIMAL && z.precision >= 2 && z.precision - 2 <= z.scale) z.precision += 2;
        int w = z.textWidth ? z.textWidth - 1 : 0;
        if (w + 1 > 19 || z.precision > 19) w = 19, z.precision = 19, z.scale = 6;
        int s = z.scale;
        if (z.type == DBTYPE_DECIMAL && s > 15) s = 15;
        f = {'N', w, s};
        break;
      }
      // A text's scale means nothing to dBASE: 0, rather than the library's warning.
      case DBTYPE_VARCHAR: case DBTYPE_CHAR: f = {'C', z.sourceWidth, 0}; break;
      case DBTYPE_LONGVARCHAR: f = {'M', 10, 0}; break;
      case DBTYPE_DATE: case DBTYPE_TIME: case DBTYPE_DATETIME: f = {'D', 8, 0}; break;
      default: break;
    }
    z.sourceWidth = static_cast<BYTE>(f.width);
    fields.push_back(f);
    width += static_cast<DWORD>(f.width);
  }
  if (width > kMaxRecord) {
    Box(window, IDS_DBF_COPYCAPTION, IDS_DBF_TOOWIDE, MB_ICONSTOP);
    return done(FALSE);
  }
  dbf_file& f = in->table;
  if (!DBFALLOC(&f, version, h->columnCount, static_cast<WORD>(width + 1))) return done(FALSE);
  std::vector<std::string> names;
  for (WORD c = 0; c < h->columnCount; ++c) names.push_back(FieldName(h->columns[c].name));
  // Equal names: the later one's first letter moves on, until every name differs.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t j = 0; j + 1 < names.size(); ++j)
      for (size_t k = j + 1; k < names.size(); ++k)
        if (names[k] == names[j]) {
          names[k][0] = names[k][0] == 'Z' ? 'A' : static_cast<char>(names[k][0] + 1);
          changed = true;
        }
  }
  for (WORD c = 0; c < h->columnCount; ++c) {
    if (fields[c].type == ' ') continue;
    DBFLDSET(&f, c + 1, names[c].c_str(), fields[c].type, fields[c].width, fields[c].decimals);
  }
  // What an interrupted export of this pair left is put right before the pair is touched.
  std::string pair[] = {win::HostPath(DbfMemoName(target)), win::HostPath(target)};
  win::RecoverTogether(pair, 2);
  HFILE table = DffCreateOutput(in->common, target, kCaption) ? DffOutputFile(in->common.output) : HFILE_ERROR;
  if (table == HFILE_ERROR || !DbfOpenWriting(table, &f)) {
    DbfFreeTables(&f);
    return done(FALSE);
  }
  in->tableOpen = TRUE;
  // A table with a memo field comes with its memo file even when every value is empty:
  // readers open it with the table.
  if (std::any_of(fields.begin(), fields.end(), [](const auto& field) { return field.type == 'M'; }) &&
      !DbfCreateMemo(*in))
    return done(FALSE);
  h->status = ZTT_STATUS_OK;
  return done(TRUE);
}

// Writes one memo value (its text, `length` bytes without a NUL) at the next free block.
bool DbfWriteMemo(HWND window, DbfInstance& in, const char* value, DWORD length) {
  if (in.nextBlock == 0 && !DbfCreateMemo(in)) return false;
  if (DFFISLONGANOBJECT(const_cast<char*>(value))) {
    STRGWRITETEXT(window, g_module, 2, nullptr, 0, IDS_DBF_OBJECTSKIPPED, 0);
    ++in.nextBlock;
    return true;
  }
  if (length == 0) return true;
  std::string text(value, length);
  AnsiToOemBuff(text.data(), text.data(), static_cast<UINT>(text.size()));
  text += "\x1A\x1A";
  if (_llseek(in.memoFile, static_cast<LONG>(in.nextBlock * kMemoBlock), 0) < 0 ||
      _hwrite(in.memoFile, text.data(), static_cast<LONG>(text.size())) != static_cast<LONG>(text.size()))
    return false;
  in.nextBlock += (length + 2) / kMemoBlock + 1;
  return true;
}

LRESULT DbfWriteRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in || !in->tableOpen) return FALSE;
  in->common.committed = 0;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return FALSE;
  const char* buffer = static_cast<const char*>(GlobalLock(row));
  DWORD size = buffer ? GlobalSize(row) : 0;
  dbf_file& f = in->table;
  bool ok = buffer != nullptr;
  for (WORD c = 0; ok && c < h->columnCount; ++c) {
    const ZttColumn& z = h->columns[c];
    std::string text = DffColumnText(h, c, buffer, size);
    std::string picture;
    if (h->source) {
      int source = ZTTDBTLCOLFROMZTT(block, c);
      if (source >= 0)
        if (const TblColumn* col = TBLCOLARRAYDREF(h->source, source)) {
          size_t n = strnlen(col->name, sizeof col->name);
          if (n + 1 < sizeof col->name) picture.assign(col->name + n + 1, strnlen(col->name + n + 1, sizeof col->name - n - 1));
        }
    }
    switch (z.type) {
      case DBTYPE_INTEGER: case DBTYPE_SMALLINT: case DBTYPE_FLOAT: case DBTYPE_DECIMAL: {
        std::string plain = DffPlainNumberText(text.c_str(), picture.c_str());
        if (!text.empty() && plain.empty()) {
          ok = false;  // a number text that reads as no number
          break;
        }
        std::vector<char> field(static_cast<size_t>(z.sourceWidth) + 1, 0);
        ok = DbfNumberField(plain, field.data(), z.sourceWidth, f.fieldTable[c + 1]->decimals);
        if (ok) DBPRINTF(&f, DBF_VALUE, c + 1, field.data());
        break;
      }
      case DBTYPE_VARCHAR: case DBTYPE_CHAR:
        AnsiToOemBuff(text.data(), text.data(), static_cast<UINT>(text.size()));
        DBPRINTF(&f, DBF_TEXT, c + 1, text.c_str());
        break;
      case DBTYPE_LONGVARCHAR: {
        HGLOBAL request = MEMGLOBALALLOC(window, GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ZttLongValue));
        if (!request) {
          ok = false;
          break;
        }
        auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
        v->sourceColumn = ZttSourceColumnOf(h, c);
        v->row = 0xFFFF;
        v->limit = 32767;
        GlobalUnlock(request);
        HWND server = h->server;
        GlobalUnlock(block);
        // The column in the low word, as every reader of long values asks for them.
        LRESULT got = SendMessage(server, DFFM_FETCHLONG, reinterpret_cast<WPARAM>(block),
                                  MAKELONG(c, HandleToWord(request)));
        h = static_cast<ZttBlock*>(GlobalLock(block));
        v = static_cast<ZttLongValue*>(GlobalLock(request));
        // Servers count a long value's bytes without a NUL; an empty value writes no memo.
        const char* value = got && v->hasData && v->value ? static_cast<const char*>(v->value) : nullptr;
        DWORD length = value ? static_cast<DWORD>(strnlen(value, v->length)) : 0;
        DWORD blockNo = length ? (in->nextBlock ? in->nextBlock : 1) : 0;
        DBPRINTF(&f, DBF_TYPED, c + 1, &blockNo);
        ok = !blockNo || DbfWriteMemo(window, *in, value, length);
        if (!ok) DffTellWriteFailure(DbfMemoName(in->common.file).c_str(), errno, kCaption);
        if (v->hasData && v->value) JMEMFREE(v->value);
        GlobalUnlock(request);
        GlobalFree(request);
        break;
      }
      case DBTYPE_DATE: case DBTYPE_TIME: case DBTYPE_DATETIME: {
        std::string date = DbfDateToField(text.c_str(), z.type, picture.c_str());
        if (!text.empty() && date.empty() && z.type != DBTYPE_TIME) {
          ok = false;  // a date text that reads as no date
          break;
        }
        DBPRINTF(&f, DBF_VALUE, c + 1, date.c_str());
        break;
      }
      default:
        break;
    }
  }
  if (buffer) GlobalUnlock(row);
  ok = ok && DBFWREC(&f) == 0;
  h->status = ok ? ZTT_STATUS_OK : ZTT_STATUS_FAILED;
  GlobalUnlock(block);
  in->common.committed = ok ? 1 : 0;
  return ok;
}

// The memo file's header: its next free block.
bool DbfFinishMemo(DbfInstance& in) {
  BYTE head[4] = {static_cast<BYTE>(in.nextBlock), static_cast<BYTE>(in.nextBlock >> 8),
                  static_cast<BYTE>(in.nextBlock >> 16), static_cast<BYTE>(in.nextBlock >> 24)};
  return in.memoFileOpen && _llseek(in.memoFile, 0, 0) == 0 &&
         _lwrite(in.memoFile, reinterpret_cast<LPCSTR>(head), 4) == 4;
}

// The table and its memo file replace the old pair as one; FALSE (the old pair whole)
// after the box that names the file that could not be written.
bool DbfCommitPair(DbfInstance& in) {
  std::unique_ptr<win::FileReplacement> table(in.common.output), memo(in.memoOutput);
  in.common.output = nullptr, in.memoOutput = nullptr;
  win::FileReplacement* pair[] = {memo.get(), table.get()};
  size_t failed = 1;
  if (win::CommitTogether(pair, 2, &failed)) return true;
  std::string name = failed == 0 ? DbfMemoName(in.common.file) : std::string(in.common.file);
  DffTellWriteFailure(name.c_str(), pair[failed]->error(), kCaption);
  return false;
}

void DbfDestroy(HWND window) {
  {
    Locked in(window);
    if (!in) return;
    if (in->memoIsOpen) _lclose(in->memo), in->memoIsOpen = FALSE;
    bool written = true;
    if (in->tableOpen) {
      // Only the close's own steps (its end mark and header) decide whether the table is
      // whole; an earlier warning stored in the table does not.
      bool writing = in->table.mode == 'w';
      int code = DBFCLOSE(&in->table);
      written = !writing || (code != 6 && code != 7 && code != 23 && code != 24);
      in->tableOpen = FALSE;
    }
    bool memoWritten = !in->memoOutput || DbfFinishMemo(*in);
    DbfCloseMemo(*in);
    if (in->common.committed && written && !memoWritten) {
      DffTellWriteFailure(DbfMemoName(in->common.file).c_str(), errno ? errno : EIO, kCaption);
      in->common.committed = 0;
    }
    if (in->common.committed && written && in->memoOutput) {
      DbfCommitPair(*in);
    } else {
      if (!written) in->common.committed = 0;
      DffCommit(in->common, kCaption);
      delete in->memoOutput;  // its temporary file goes with it
      in->memoOutput = nullptr;
    }
  }
  DffFreeRecord(window);
}

const DffTransferProcs kDbfProcs = {
    .openSource = DbfOpenSource,
    .fetchFirstRow = DbfFetchFirstRow,
    .fetchNextRow = DbfFetchNextRow,
    .fetchLong = DbfFetchLong,
    .openExport = DbfOpenExport,
    .writeFirstRow = DbfWriteRow,
    .writeNextRow = DbfWriteRow,
    .destroy = DbfDestroy,
};

}  // namespace

extern "C" {

LRESULT CALLBACK DFFDBFWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DffTransferProc(kDbfProcs, window, message, wParam, lParam);
}

int LIBMAIN(HINSTANCE instance, WORD, WORD, LPSTR) { return DffStartLibrary(instance, DFFDBFWNDPROC, &g_module); }

int WEP(int) { return 1; }

HWND DFFINITIALIZE(HINSTANCE owner, LPCSTR) {
  bool recordFailed = false;
  HWND window = DffCreateWindow(g_module, owner, sizeof(DbfInstance), &recordFailed);
  if (!window && recordFailed) DBFERRMSG(1);
  return window;
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(DFFINITIALIZE)
  ORVEK_EXPORT(DFFDBFWNDPROC))
