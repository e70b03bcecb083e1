// The spreadsheet file library's objects and its readers and writers of the record
// streams of Excel 2.x (BIFF2) and Lotus 1-2-3 (WKS, WK1, WK3). Each format is a stream
// of records: a type, a length and the record's bytes. Import reads the file into memory
// (these formats hold at most 32,767 rows of 256 cells) and through once to find each
// cell's record (every length checked against the file), then reads a cell's record when
// it is asked for, in any order (1-2-3 keeps its cells column by column); export writes one record per cell as it comes, and the
// sheet's extent into its dimension record at the end.
//
// Invariants: a file object is importing, exporting or neither; a cell object holds one
// value of its type; an export's file is always a whole stream up to its last cell, the
// end record and the extent added by DFILEEXPORTSTOP.
#include "platform/dlwbc31/dlwbc31.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/exports.h"

namespace {

// Reads and writes spreadsheet files through numeric handles to file, column and cell objects, all
// held in one process-wide library state that DSYSINIT opens and DSYSEXIT empties. An import loads
// and indexes the file when it is opened, and after DFILEIMPORTSTART decodes single records into a
// cell object on request. An export takes its column widths first, writes the head at
// DFILEEXPORTSTART, appends a record per cell, and fills in the extent at DFILEEXPORTSTOP.
// Failures leave a code in the shared state, where the caller can fetch it. The date and time
// calls need no handle.
enum class Format { None, Xls2, Wks, Wk1, Wk3 };

// The highest row index, counted from 0, whereas kMaxColumns is a count. Hence the checks "row >
// kMaxRows" but "column >= kMaxColumns".
constexpr DWORD kMaxRows = 0x7FFF;  // every format keeps rows in 16 bits
constexpr WORD kMaxColumns = 256;
constexpr size_t kMaxText = 255;

// The type says which of the value fields counts. The DCELLPUT calls for values do not set it, so
// a caller must set the type as well.
struct Cell {
  WORD type = DCELL_EMPTY;
  WORD format = DFMT_NUMBER;
  short integer = 0;
  double number = 0;
  std::string text;
  WORD width = 255;
  DWORD row = 0;
  WORD column = 0;
};

struct Column {
  WORD width = 10;
};

// An open `out` marks an export file; an import file has none and keeps its contents in `bytes`.
// Nothing closes `out` on destruction: DFILECLOSE or the last DSYSEXIT does.
struct File {
  Format format = Format::None;
  std::string path;
  bool importing = false, exporting = false;
  // Import: where each cell's record starts, by row << 16 | column; the XLS2 formats.
  std::unordered_map<uint64_t, uint32_t> cells;
  // In the order of the file's format records, since cells refer to them by index.
  std::vector<WORD> formats;
  DWORD rows = 0;
  WORD columns = 0;
  std::string bytes;  // import: the file (read once when the import starts)
  // Export.
  std::FILE* out = nullptr;
  long dimensionAt = 0;  // offset of the extent record's data
  std::map<WORD, WORD> widths;
  DWORD lastRow = 0;
  WORD lastColumn = 0;
  bool anyCell = false;
};

// The three kinds of object draw their handles from one counter, so a number never names both a
// column and a cell. It starts at 1, which leaves 0 to mean failure. The error stays until it is
// cleared or replaced; a successful call does not reset it.
struct Library {
  int starts = 0;
  WORD error = 0;
  DWORD next = 1;
  std::map<DWORD, File> files;
  std::map<DWORD, Column> columns;
  std::map<DWORD, Cell> cells;
};

Library& L() {
  static Library library;
  return library;
}

// Returns FALSE so that a caller can record the code and leave in one statement. Where a handle is
// returned, that FALSE becomes handle 0.
BOOL Fail(WORD code) {
  L().error = code;
  return FALSE;
}

// Sets the error itself when it returns null, so callers just return. The pointer survives the
// opening of other files, because map nodes do not move, but not the erasing of this one.
File* FindFile(DWORD h) {
  if (!L().starts) return Fail(DERR_NOTSTARTED), nullptr;
  auto it = L().files.find(h);
  if (it == L().files.end()) return Fail(DERR_OBJECT), nullptr;
  return &it->second;
}
Cell* FindCell(DWORD h) {
  if (!L().starts) return Fail(DERR_NOTSTARTED), nullptr;
  auto it = L().cells.find(h);
  if (it == L().cells.end()) return Fail(DERR_OBJECT), nullptr;
  return &it->second;
}

// Little-endian. The bytes go through uint8_t so that values from 0x80 up are not sign-extended.
// There is no bounds check: the caller must know that two bytes are there.
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
// Copies the bytes in the host's order, which matches the files on a little-endian machine with
// 8-byte IEEE doubles. memcpy is used because the offset need not be aligned.
double F64(const std::string& b, size_t at) {
  double d;
  std::memcpy(&d, b.data() + at, 8);
  return d;
}
void Put16(std::string& b, unsigned v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void PutF64(std::string& b, double d) {
  char raw[8];
  std::memcpy(raw, &d, 8);
  b.append(raw, 8);
}

// 1-2-3 release 3 keeps numbers as 80-bit extended reals: sign and 15-bit exponent
// (bias 16383), then a 64-bit mantissa with its leading one.
double F80(const std::string& b, size_t at) {
  uint64_t mantissa = 0;
  // The lowest byte comes first in the file, so the loop starts from the highest.
  for (int i = 7; i >= 0; --i) mantissa = mantissa << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  unsigned top = U16(b, at + 8);
  int exponent = static_cast<int>(top & 0x7FFF);
  if (!mantissa || !exponent) return 0;
  // The mantissa is an integer here, hence the further 63. For 1.0 it is 2^63 with exponent 16383,
  // and 2^63 * 2^-63 gives 1.
  double v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return top & 0x8000 ? -v : v;
}
void PutF80(std::string& b, double d) {
  uint64_t mantissa = 0;
  unsigned top = 0;
  // Zero has no leading one to store, so it is written as ten zero bytes, as are infinities and
  // NaN.
  if (d != 0 && std::isfinite(d)) {
    int e = 0;
    double m = std::frexp(std::fabs(d), &e);  // m in [0.5, 1)
    mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    // frexp puts the leading one just below the point, while the format puts it just above, hence
    // e - 1. For 1.0, m is 0.5 and e is 1, giving mantissa 2^63 and exponent 16383.
    top = static_cast<unsigned>(e - 1 + 16383) | (d < 0 ? 0x8000u : 0);
  }
  for (int i = 0; i < 8; ++i) b += static_cast<char>((mantissa >> (8 * i)) & 0xFF);
  Put16(b, top);
}

// ---- serial dates ----

// Days from 1 January of year 1 (that day is 1).
long DayNumber(int y, int m, int d) {
  // Days before each month in a common year; the leap day is added at the end for months after
  // February. The month must be 1 to 12, as it indexes this table unchecked.
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  long yy = y - 1;
  long n = yy * 365 + yy / 4 - yy / 100 + yy / 400 + before[m - 1] + d;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return n + (leap && m > 2 ? 1 : 0);
}
// Follows the real calendar, so 1900-02-29 is refused here although DDATEDECODE returns it for
// serial 60.
bool ValidDate(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}
// Subtracting this day makes 1900-01-01 serial 1.
const long kDay1899_12_31 = DayNumber(1899, 12, 31);

// ---- format codes ----

WORD LotusFormatCode(uint8_t format) {
  // Only when bits 4 to 6 are all set does the low half name a special format. So 0x79 is a date,
  // 0x77 a time and 0x71 a plain number; the top bit is ignored.
  if (((format >> 4) & 7) != 7) return DFMT_NUMBER;
  switch (format & 0x0F) {
    case 2: case 3: case 4: case 9: case 10: return DFMT_DATE;
    case 7: case 8: case 11: case 12: return DFMT_TIME;
  }
  return DFMT_NUMBER;
}
uint8_t LotusFormatByte(WORD code) {
  // The first matching test wins, so date bits outrank the time bits. ExcelFormatIndex uses the
  // same order.
  if (code & (0x00C0 | 0x0100)) return 0x79;  // long international date
  if (code & 0x0400) return 0x77;             // time with seconds
  if (code & 0x0200) return 0x79;             // the date; its time is the serial's fraction
  return 0x71;                                // general
}
// A number's format code, from its format and value: a date with a time of day in it is
// a date and time, and so is a time past the first day.
WORD SettledCode(WORD code, double value) {
  // A date of 45000.5 becomes a date and time, as does a time of 1.25; a time of 0.25 stays a
  // time.
  if (code == DFMT_DATE && value != std::floor(value)) return DFMT_DATETIME;
  if (code == DFMT_TIME && value >= 1) return DFMT_DATETIME;
  return code;
}
// The kind of an Excel number format text: dates show y or d (or m without h or s
// beside it), times h or s; quoted texts and bracketed parts show nothing.
WORD ExcelFormatCode(const std::string& f) {
  bool date = false, time = false;
  bool quoted = false;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    // These three characters take the next one with them, so it must not be read as a date or time
    // letter.
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      continue;
    }
    if (c == '[') {
      size_t end = f.find(']', i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (c == 'y' || c == 'd') date = true;
    if (c == 'h' || c == 's') time = true;
  }
  // An m means months or minutes depending on its neighbours, so it decides only when nothing else
  // did: "mm:ss" is already a time by its s, while "mmm" ends up here as a date. "General" has
  // none of these letters and stays a number.
  if (!date && !time) {
    for (char c : f) date = date || c == 'm' || c == 'M';
  }
  if (date && time) return DFMT_DATETIME;
  if (date) return DFMT_DATE;
  if (time) return DFMT_TIME;
  return DFMT_NUMBER;
}
// The XLS2 formats this library writes, by index.
const char* const kExcelFormats[] = {"General", "yyyy-mm-dd", "hh:mm:ss", "yyyy-mm-dd hh:mm:ss"};
// The result indexes kExcelFormats, and equally the cell formats that WriteHead writes in the same
// order.
uint8_t ExcelFormatIndex(WORD code) {
  if (code & (0x00C0 | 0x0100)) return 1;
  if (code & 0x0400) return 2;
  if (code & 0x0200) return 3;
  return 0;
}

// ---- reading ----

struct Record {
  unsigned type;
  size_t data;  // offset of its bytes
  size_t length;
};

// The records of a file, each within it, up to the end record.
bool NextRecord(const std::string& b, size_t& at, Record* r) {
  // `at` advances only when a whole record was found. A cut header or a length running past the
  // file gives false; IndexFile spots the end record and takes false before it as damage.
  if (at + 4 > b.size()) return false;
  r->type = U16(b, at);
  r->length = U16(b, at + 2);
  r->data = at + 4;
  if (r->data + r->length > b.size()) return false;
  at = r->data + r->length;
  return true;
}

Format Sniff(const std::string& b) {
  // Room for a record header and the version word at offset 4, which is read below.
  if (b.size() < 6) return Format::None;
  unsigned type = U16(b, 0), length = U16(b, 2);
  if (type == 0x0009 && length == 4) return Format::Xls2;
  if (type == 0x0000 && length == 2) {
    unsigned version = U16(b, 4);
    if (version == 0x0404) return Format::Wks;
    if (version == 0x0405 || version == 0x0406) return Format::Wk1;
  }
  if (type == 0x0000 && length >= 2 && U16(b, 4) >= 0x1000 && U16(b, 4) <= 0x1005) return Format::Wk3;
  return Format::None;
}

// The cell a record holds (its row and column), when it is a cell record of the format.
bool CellPosition(Format f, const std::string& b, const Record& r, DWORD* row, WORD* column) {
  size_t d = r.data;
  if (f == Format::Xls2) {
    // Indexed by record type, entry 0 being unused. Each minimum covers the fixed fields that
    // ReadCell takes: an integer needs 7 bytes of position and attributes plus 2, a floating-point
    // number 7 plus 8. ReadCell relies on this and does not check them again.
    static const size_t minimum[] = {0, 7, 9, 15, 8, 9, 15};
    if (r.type < 1 || r.type > 6 || r.length < minimum[r.type]) return false;
    *row = U16(b, d), *column = U16(b, d + 2);
    return true;
  }
  if (f == Format::Wks || f == Format::Wk1) {
    // Five bytes cover the format byte, the column and the row. ReadCell checks for the value
    // itself.
    if (r.type < 0x0C || r.type > 0x10 || r.length < 5) return false;
    *column = U16(b, d + 1), *row = U16(b, d + 3);
    return true;
  }
  if (r.type < 0x16 || r.type > 0x19 || r.length < 4) return false;
  if (static_cast<uint8_t>(b[d + 2]) != 0) return false;  // the first sheet only: the transfer has one
  *row = U16(b, d), *column = static_cast<uint8_t>(b[d + 3]);
  return true;
}

// Goes through the file once, noting where cells start without decoding them. The later ReadCell
// calls depend on the length checks made here.
bool IndexFile(File& file, const std::string& bytes) {
  file.format = Sniff(bytes);
  if (file.format == Format::None) return Fail(DERR_FORMAT);
  size_t at = 0;
  Record r{};
  bool ended = false;
  while (!ended && NextRecord(bytes, at, &r)) {
    if (file.format == Format::Xls2) {
      if (r.type == 0x002F) return Fail(DERR_PROTECTED);
      if (r.type == 0x000A) ended = true;
      if (r.type == 0x001E) {
        // The first byte is the text's own length; it is held to what the record contains.
        std::string text = r.length ? bytes.substr(r.data + 1, std::min<size_t>(static_cast<uint8_t>(bytes[r.data]), r.length - 1)) : "";
        file.formats.push_back(ExcelFormatCode(text));
      }
    } else {
      if (r.type == 0x004B && file.format != Format::Wk3) return Fail(DERR_PROTECTED);
      if (r.type == 0x0001) ended = true;
    }
    DWORD row = 0;
    WORD column = 0;
    if (!ended && CellPosition(file.format, bytes, r, &row, &column)) {
      // A cell no format can hold: the file is not what it says, and nothing is left out.
      if (row > kMaxRows || column >= kMaxColumns) return Fail(DERR_RANGE);
      // Row 2, column 3 gets the key 131075. The stored offset is that of the record's header, 4
      // bytes before its data, so ReadCell can pass it to NextRecord. If a cell occurs twice, the
      // later record wins.
      file.cells[static_cast<uint64_t>(row) << 16 | column] = static_cast<uint32_t>(r.data - 4);
      // The size is the highest index plus one, not a number of cells: a lone cell in row 9,
      // column 2 gives 10 rows and 3 columns.
      file.rows = std::max(file.rows, row + 1);
      file.columns = std::max<WORD>(file.columns, static_cast<WORD>(column + 1));
    }
  }
  // Without an end record the file was cut short, even if each record so far was whole.
  if (!ended) return Fail(DERR_DAMAGED);
  return TRUE;
}

// Reads the cell record at `at` into the cell.
void ReadCell(const File& file, size_t at, Cell& c) {
  const std::string& b = file.bytes;
  Record r{};
  NextRecord(b, at, &r);
  size_t d = r.data;
  // Clears the old value but keeps the position. A record that yields no value, such as an error
  // or one too short, thus leaves an empty cell and not the previous content.
  c = Cell{DCELL_EMPTY, DFMT_NUMBER, 0, 0, "", 0, c.row, c.column};
  auto number = [&](double v, WORD code) {
    c.type = DCELL_NUMBER, c.number = v, c.format = SettledCode(code, v);
    c.width = 8;
  };
  auto text = [&](std::string t) {
    if (t.size() > kMaxText) t.resize(kMaxText);
    c.type = DCELL_TEXT, c.format = DFMT_TEXT, c.text = t;
    c.width = static_cast<WORD>(t.size());
  };
  if (file.format == Format::Xls2) {
    // The low six bits of the second attribute byte are the number format's index. An index the
    // file has no format record for reads as a plain number.
    uint8_t index = static_cast<uint8_t>(b[d + 5]) & 0x3F;
    WORD code = index < file.formats.size() ? file.formats[index] : DFMT_NUMBER;
    switch (r.type) {
      case 0x0002: {
        unsigned v = U16(b, d + 7);
        // Only plain values that fit a short become integers. 40000 is too large, and a date needs
        // its format code kept, so both take the floating-point path.
        if (v <= 32767 && code == DFMT_NUMBER) c.type = DCELL_INTEGER, c.integer = static_cast<short>(v), c.width = 5;
        else number(v, code);
        break;
      }
      case 0x0003: case 0x0006: number(F64(b, d + 7), code); break;
      // The length byte at offset 7 is held to the bytes that follow it in the record.
      case 0x0004: text(b.substr(d + 8, std::min<size_t>(static_cast<uint8_t>(b[d + 7]), r.length - 8))); break;
      case 0x0005:
        if (!b[d + 8]) number(static_cast<uint8_t>(b[d + 7]), DFMT_NUMBER);  // a truth value, not an error
        break;
    }
    return;
  }
  if (file.format == Format::Wks || file.format == Format::Wk1) {
    WORD code = LotusFormatCode(static_cast<uint8_t>(b[d]));
    switch (r.type) {
      case 0x000D:
        if (r.length >= 7) {
          short v = static_cast<short>(U16(b, d + 5));
          // As with Excel, a whole number formatted as a date or time becomes a floating-point
          // number so that its format code is kept.
          if (code == DFMT_NUMBER) c.type = DCELL_INTEGER, c.integer = v, c.width = 5;
          else number(v, code);
        }
        break;
      case 0x000E: case 0x0010:
        if (r.length >= 13) number(F64(b, d + 5), code);
        break;
      case 0x000F: {
        std::string t = b.substr(d + 5, r.length - 5);
        // The text ends at its first zero byte; without one, find returns npos and the whole rest
        // is taken.
        t = t.substr(0, t.find('\0'));
        if (!t.empty() && std::strchr("'\"^\\|", t[0])) t.erase(0, 1);  // the alignment mark
        text(t);
        break;
      }
    }
    return;
  }
  switch (r.type) {
    case 0x0016: {
      std::string t = b.substr(d + 4, r.length - 4);
      t = t.substr(0, t.find('\0'));
      if (!t.empty() && std::strchr("'\"^\\|", t[0])) t.erase(0, 1);
      text(t);
      break;
    }
    case 0x0017: case 0x0019:
      // Four bytes of position and ten of number.
      if (r.length >= 14) number(F80(b, d + 4), DFMT_NUMBER);
      break;
    case 0x0018:
      if (r.length >= 6) {
        short v = static_cast<short>(U16(b, d + 4));
        // With the low bit clear, the other 15 bits are the integer itself: 84 reads as 42.
        if (!(v & 1)) {
          c.type = DCELL_INTEGER, c.integer = static_cast<short>(v >> 1), c.width = 5;
        } else {
          // A scaled small number: a mantissa and one of eight factors (negative: divisors).
          static const int factors[8] = {5000, 500, -20, -200, -2000, -20000, -16, -64};
          // Bits 1 to 3 choose the factor and the upper 12 bits are the signed mantissa. For 405
          // the factor index is 2 and the mantissa 25, and -20 means divide by 20, which gives
          // 1.25.
          int factor = factors[(v >> 1) & 7], mantissa = v >> 4;
          number(factor > 0 ? mantissa * static_cast<double>(factor) : mantissa / static_cast<double>(-factor), DFMT_NUMBER);
        }
      }
      break;
  }
}

// ---- writing ----

bool Write(File& f, const std::string& bytes) {
  // A short write counts as failure.
  return f.out && std::fwrite(bytes.data(), 1, bytes.size(), f.out) == bytes.size();
}
// The length field has 16 bits, so the data must stay below 65,536 bytes.
std::string RecordBytes(unsigned type, const std::string& data) {
  std::string r;
  Put16(r, type);
  Put16(r, static_cast<unsigned>(data.size()));
  return r + data;
}

// Writes all that precedes the cells. It leaves the extent as zeros, since the last row and column
// are unknown until the export stops, and notes their offset for WriteEnd.
bool WriteHead(File& f) {
  std::string head;
  switch (f.format) {
    case Format::Xls2: {
      head = RecordBytes(0x0009, std::string("\x02\x00\x10\x00", 4));
      std::string font;
      Put16(font, 200);
      Put16(font, 0);
      font += static_cast<char>(5);
      font += "Arial";
      head += RecordBytes(0x0031, font);
      head += RecordBytes(0x0042, std::string("\xE4\x04", 2));  // the Windows code page 1252
      for (const char* format : kExcelFormats) head += RecordBytes(0x001E, std::string(1, static_cast<char>(std::strlen(format))) + format);
      // One cell format per number format, in the same order: a cell names both.
      for (char i = 0; i < 4; ++i) head += RecordBytes(0x0043, std::string{'\0', '\0', i, '\0'});
      // The extent's data begins after its own 4-byte record header.
      f.dimensionAt = static_cast<long>(head.size()) + 4;
      head += RecordBytes(0x0000, std::string(8, '\0'));
      for (auto [column, width] : f.widths) {
        std::string w;
        // The record names a first and a last column; here they are the same.
        w += static_cast<char>(column), w += static_cast<char>(column);
        // Widths are in 1/256 of a character: 10 becomes 2560. The cap at 255 keeps the product,
        // 65,280 at most, within 16 bits.
        Put16(w, static_cast<unsigned>(std::min<unsigned>(width, 255)) * 256);
        head += RecordBytes(0x0024, w);
      }
      break;
    }
    case Format::Wks: case Format::Wk1: {
      head = RecordBytes(0x0000, f.format == Format::Wks ? std::string("\x04\x04", 2) : std::string("\x06\x04", 2));
      f.dimensionAt = static_cast<long>(head.size()) + 4;
      head += RecordBytes(0x0006, std::string(8, '\0'));
      for (auto [column, width] : f.widths) {
        std::string w;
        Put16(w, column);
        // The width has a single byte here and is capped at 240.
        w += static_cast<char>(std::min<unsigned>(width, 240));
        head += RecordBytes(0x0008, w);
      }
      break;
    }
    case Format::Wk3: {
      // Release 3's head: its version, the sheet's extent (rows, sheets, columns) and the
      // character set of its texts.
      std::string bof;
      Put16(bof, 0x1000);
      Put16(bof, 0x0004);
      // The extent follows the 4 bytes so far and the record header, so it lies at file offset 8.
      // WriteEnd replaces 8 bytes there, which stops short of the character set at bof[16].
      f.dimensionAt = static_cast<long>(bof.size()) + 4;
      bof += std::string(22, '\0');
      bof[16] = 1;  // the character set: the DOS code page's
      head = RecordBytes(0x0000, bof);
      break;
    }
    case Format::None: return Fail(DERR_STATE);
  }
  return Write(f, head) || Fail(DERR_WRITE);
}

bool WriteCell(File& f, const Cell& c, DWORD row, WORD column) {
  std::string data;
  unsigned type = 0;
  bool integer = c.type == DCELL_INTEGER;
  double value = integer ? c.integer : c.number;
  // Such a cell gets no record and does not widen the extent, yet the call succeeds.
  if (c.type == DCELL_EMPTY || (c.type == DCELL_TEXT && c.text.empty())) return true;  // nothing to keep
  if (c.type == DCELL_TEXT && c.text.size() > kMaxText) return Fail(DERR_TEXTLENGTH);
  if ((c.type == DCELL_NUMBER) && !std::isfinite(value)) return Fail(DERR_RANGE);
  switch (f.format) {
    case Format::Xls2: {
      Put16(data, row);
      Put16(data, column);
      // Only floating-point cells carry their format code into the file; integers and texts get
      // format 0.
      char format = static_cast<char>(c.type == DCELL_NUMBER ? ExcelFormatIndex(c.format) : 0);
      data += format;  // the cell format
      data += format;  // the number format, for readers without cell formats
      data += '\0';
      if (c.type == DCELL_TEXT) {
        type = 0x0004;
        data += static_cast<char>(c.text.size());
        data += c.text;
      } else if (integer && c.integer >= 0) {
        type = 0x0002;  // Excel's integers have no sign
        Put16(data, static_cast<unsigned>(c.integer));
      } else {
        type = 0x0003;
        PutF64(data, value);
      }
      break;
    }
    case Format::Wks: case Format::Wk1: {
      data += static_cast<char>(c.type == DCELL_TEXT || integer ? 0x71 : LotusFormatByte(c.format));
      Put16(data, column);
      Put16(data, row);
      if (c.type == DCELL_TEXT) {
        type = 0x000F;
        // The apostrophe is the alignment mark that ReadCell strips. As it is always added, a text
        // with such a character of its own survives: "^x" is stored as "'^x" and comes back whole.
        data += '\'' + c.text + '\0';
      } else if (integer) {
        type = 0x000D;
        Put16(data, static_cast<unsigned>(static_cast<uint16_t>(c.integer)));
      } else {
        type = 0x000E;
        PutF64(data, value);
      }
      break;
    }
    case Format::Wk3: {
      Put16(data, row);
      data += '\0';
      data += static_cast<char>(column);
      if (c.type == DCELL_TEXT) {
        type = 0x0016;
        data += '\'' + c.text + '\0';
      } else if (integer && c.integer >= -16384 && c.integer <= 16383) {
        type = 0x0018;  // a small number: the integer shifted left, its low bit clear
        Put16(data, static_cast<unsigned>(static_cast<uint16_t>(c.integer * 2)));
      } else {
        type = 0x0017;
        PutF80(data, value);
      }
      break;
    }
    case Format::None: return Fail(DERR_STATE);
  }
  if (!Write(f, RecordBytes(type, data))) return Fail(DERR_WRITE);
  // The extent grows only after the record was written, and cells may arrive in any order.
  f.lastRow = f.anyCell ? std::max(f.lastRow, row) : row;
  f.lastColumn = f.anyCell ? std::max(f.lastColumn, column) : column;
  f.anyCell = true;
  return true;
}

// Appends the end record first and then goes back to replace the zeros that WriteHead left. The
// replacement must have exactly their size, 8 bytes, or it would run into the next record.
bool WriteEnd(File& f) {
  std::string end = RecordBytes(f.format == Format::Xls2 ? 0x000A : 0x0001, "");
  if (!Write(f, end)) return Fail(DERR_WRITE);
  std::string extent;
  DWORD rows = f.anyCell ? f.lastRow + 1 : 0;
  WORD columns = f.anyCell ? static_cast<WORD>(f.lastColumn + 1) : 0;
  switch (f.format) {
    case Format::Xls2:  // first row, last row + 1, first column, last column + 1
      // Excel stores counts, the Lotus formats the last index. With the last cell in row 9, column
      // 2, this writes 10 and 3, and the cases below 9 and 2.
      Put16(extent, 0), Put16(extent, rows), Put16(extent, 0), Put16(extent, columns);
      break;
    case Format::Wks: case Format::Wk1:  // first column and row, last column and row
      Put16(extent, 0), Put16(extent, 0), Put16(extent, columns ? columns - 1u : 0), Put16(extent, rows ? rows - 1 : 0);
      break;
    case Format::Wk3:  // first row, sheet, column; last row, sheet, column
      Put16(extent, 0), extent += '\0', extent += '\0';
      Put16(extent, rows ? rows - 1 : 0), extent += '\0', extent += static_cast<char>(columns ? columns - 1 : 0);
      break;
    case Format::None: break;
  }
  // Flushing here brings a full disk to light while the failure can still be reported for this
  // call.
  if (std::fseek(f.out, f.dimensionAt, SEEK_SET) != 0 || !Write(f, extent) || std::fflush(f.out) != 0)
    return Fail(DERR_WRITE);
  return true;
}

// Indexed by error code, so the order must follow the DERR_ values. The literals are split where
// the next letter is itself a hexadecimal digit and would otherwise join the escape.
const char* const kMessages[] = {
    "",
    "Die Tabellenbibliothek ist nicht gestartet.",
    "Die Datei kann nicht ge\xF6" "ffnet werden.",
    "Das Dateiformat wird nicht unterst\xFCtzt.",
    "Die Datei ist besch\xE4" "digt.",
    "Die Datei ist durch ein Pa\xDF" "wort gesch\xFCtzt.",
    "Die Datei kann nicht geschrieben werden.",
    "Ung\xFCltiges Objekt.",
    "Der Aufruf passt nicht zum Zustand der Datei.",
    "Zeile oder Spalte liegt au\xDF" "erhalb des Tabellenformats.",
    "Der Text ist l\xE4nger als 255 Zeichen.",
    "Ung\xFCltiges Datum oder ung\xFCltige Zeit.",
    "Ung\xFCltiger Zelltyp.",
};

}  // namespace

extern "C" {

// Starts are counted, and each needs its own DSYSEXIT.
BOOL DSYSINIT(DWORD, DWORD) {
  ++L().starts;
  return TRUE;
}

BOOL DSYSEXIT(DWORD, DWORD) {
  Library& l = L();
  if (!l.starts) return Fail(DERR_NOTSTARTED);
  // Only the last exit drops the objects. A file still exporting is merely closed here, without
  // end record or extent, so DFILECLOSE has to come first. The handle counter runs on, so old
  // handles do not come back to life after a restart.
  if (--l.starts == 0) {
    for (auto& [h, f] : l.files)
      if (f.out) std::fclose(f.out);
    l.files.clear();
    l.columns.clear();
    l.cells.clear();
  }
  return TRUE;
}

// FALSE means that no error is recorded, and the caller's variable is then left alone. Reading the
// code does not clear it.
BOOL DSYSGETERRORCODE(LPWORD code) {
  if (!code || !L().error) return FALSE;
  *code = L().error;
  return TRUE;
}

BOOL DSYSGETERRORMSG(WORD code, LPSTR buffer, int size) {
  // Code 0 has no message. A refusal here records no error, so the one being looked up is not
  // replaced.
  if (!buffer || size <= 0 || code == 0 || code >= sizeof kMessages / sizeof kMessages[0]) return FALSE;
  lstrcpyn(buffer, kMessages[code], size);
  return TRUE;
}

BOOL DSYSERRCLEAR() {
  L().error = 0;
  return TRUE;
}

// Reads and indexes the whole file before a handle exists, so a damaged or protected file never
// becomes an object.
DWORD DFILEOPENIMPORT(LPCSTR fileName, LPCSTR, DWORD) {
  if (!L().starts) return Fail(DERR_NOTSTARTED);
  if (!fileName || !*fileName) return Fail(DERR_OPEN);
  File f;
  f.path = win::HostPath(fileName);
  std::ifstream in(f.path, std::ios::binary);
  if (!in) return Fail(DERR_OPEN);
  f.bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return Fail(DERR_OPEN);
  // IndexFile has already recorded the reason.
  if (!IndexFile(f, f.bytes)) return 0;
  DWORD h = L().next++;
  // Moving is harmless to the index, which holds offsets and not pointers.
  L().files[h] = std::move(f);
  return h;
}

DWORD DFILEOPENEXPORT(LPCSTR fileName, LPCSTR type, DWORD) {
  if (!L().starts) return Fail(DERR_NOTSTARTED);
  if (!fileName || !*fileName || !type) return Fail(DERR_OPEN);
  File f;
  std::string t = type;
  // The type names are compared exactly, upper case included. The check comes before fopen, whose
  // "wb" would empty an existing file even for an unknown type.
  f.format = t == "XLS2" ? Format::Xls2 : t == "WKS" ? Format::Wks : t == "WK1" ? Format::Wk1 : t == "WK3" ? Format::Wk3 : Format::None;
  if (f.format == Format::None) return Fail(DERR_FORMAT);
  f.path = win::HostPath(fileName);
  f.out = std::fopen(f.path.c_str(), "wb");
  if (!f.out) return Fail(DERR_OPEN);
  DWORD h = L().next++;
  L().files[h] = std::move(f);
  return h;
}

BOOL DFILEGETSIZE(DWORD file, LPDWORD rows, LPWORD columns) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  if (!rows || !columns) return Fail(DERR_OBJECT);
  *rows = f->rows, *columns = f->columns;
  return TRUE;
}

// Kept only for DFILEGETSIZE to return: the extent in the file is worked out from the cells
// written.
BOOL DFILEPUTSIZE(DWORD file, DWORD rows, WORD columns) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  if (!f->out || f->exporting) return Fail(DERR_STATE);
  // These are counts, so one more than the highest row index is allowed.
  if (rows > kMaxRows + 1 || columns > kMaxColumns) return Fail(DERR_RANGE);
  f->rows = rows, f->columns = columns;
  return TRUE;
}

BOOL DFILEPUTCOL(DWORD file, WORD column, DWORD columnObject) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  auto c = L().columns.find(columnObject);
  if (c == L().columns.end()) return Fail(DERR_OBJECT);
  if (!f->out || f->exporting) return Fail(DERR_STATE);
  if (column >= kMaxColumns) return Fail(DERR_RANGE);
  // The width is copied, so the column object may be changed or deleted afterwards. It must be set
  // before DFILEEXPORTSTART, which writes the widths with the head.
  f->widths[column] = c->second.width;
  return TRUE;
}

// The file was already read at opening, so this only permits DFILEIMPORTCELL.
BOOL DFILEIMPORTSTART(DWORD file) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  if (f->out || f->importing) return Fail(DERR_STATE);
  f->importing = true;
  return TRUE;
}

BOOL DFILEIMPORTSTOP(DWORD file) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  if (!f->importing) return Fail(DERR_STATE);
  f->importing = false;
  return TRUE;
}

BOOL DFILEEXPORTSTART(DWORD file) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  if (!f->out || f->exporting) return Fail(DERR_STATE);
  if (!WriteHead(*f)) return FALSE;
  // Set only after the head is written, so a failed start leaves no export for cells to go to.
  f->exporting = true;
  return TRUE;
}

BOOL DFILEEXPORTSTOP(DWORD file) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  if (!f->exporting) return Fail(DERR_STATE);
  // Cleared before writing, so that after a failure DFILECLOSE does not append a second end.
  f->exporting = false;
  return WriteEnd(*f);
}

// Finishes an export still under way, then closes. The handle is gone afterwards even if this
// fails, so a close cannot be retried.
BOOL DFILECLOSE(DWORD file) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  bool ok = true;
  if (f->exporting) ok = DFILEEXPORTSTOP(file);
  // Buffered data may only now reach the disk, so a failed fclose counts as a failed write.
  if (f->out && std::fclose(f->out) != 0) ok = false;
  f->out = nullptr;
  L().files.erase(file);
  return ok || Fail(DERR_WRITE);
}

BOOL DFILEGETFLAGS(DWORD file, LPWORD flags) {
  File* f = FindFile(file);
  if (!f) return FALSE;
  if (!flags) return Fail(DERR_OBJECT);
  *flags = static_cast<WORD>((f->importing ? DFILE_IMPORTING : 0) | (f->exporting ? DFILE_EXPORTING : 0));
  return TRUE;
}

BOOL DFILEIMPORTCELL(DWORD file, DWORD cell, DWORD row, WORD column) {
  File* f = FindFile(file);
  Cell* c = f ? FindCell(cell) : nullptr;
  if (!c) return FALSE;
  if (!f->importing) return Fail(DERR_STATE);
  if (row > kMaxRows || column >= kMaxColumns) return Fail(DERR_RANGE);
  c->row = row, c->column = column;
  auto it = f->cells.find(static_cast<uint64_t>(row) << 16 | column);
  // A position without a record is an empty cell, not an error, so a caller can walk the whole
  // sheet.
  if (it == f->cells.end()) {
    *c = Cell{DCELL_EMPTY, DFMT_NUMBER, 0, 0, "", 0, row, column};
    return TRUE;
  }
  ReadCell(*f, it->second, *c);
  return TRUE;
}

BOOL DFILEEXPORTCELL(DWORD file, DWORD cell, DWORD row, WORD column) {
  File* f = FindFile(file);
  Cell* c = f ? FindCell(cell) : nullptr;
  if (!c) return FALSE;
  if (!f->exporting) return Fail(DERR_STATE);
  if (row > kMaxRows || column >= kMaxColumns) return Fail(DERR_RANGE);
  // The position comes from the arguments; the one stored in the cell object is not used.
  return WriteCell(*f, *c, row, column);
}

DWORD DOBJECTNEW(WORD kind) {
  Library& l = L();
  if (!l.starts) return Fail(DERR_NOTSTARTED);
  DWORD h = l.next++;
  if (kind == DOBJ_COLUMN) l.columns[h] = Column{};
  else if (kind == DOBJ_CELL) l.cells[h] = Cell{};
  else return Fail(DERR_OBJECT);
  return h;
}

// Unlike the other calls, this returns 0 for success and 1 for failure.
WORD DOBJECTDELETE(DWORD object) {
  Library& l = L();
  if (!l.starts) return Fail(DERR_NOTSTARTED), 1;
  if (l.columns.erase(object) || l.cells.erase(object)) return 0;
  return Fail(DERR_OBJECT), 1;
}

BOOL DCOLPUTWIDTH(DWORD column, WORD width) {
  if (!L().starts) return Fail(DERR_NOTSTARTED);
  auto c = L().columns.find(column);
  if (c == L().columns.end()) return Fail(DERR_OBJECT);
  if (width == 0) return Fail(DERR_RANGE);
  c->second.width = width;
  return TRUE;
}

BOOL DCELLGETTYPE(DWORD cell, LPWORD type) {
  Cell* c = FindCell(cell);
  // FindCell has already recorded its own error when the cell is missing; only a null pointer
  // needs one here. The other cell getters follow the same pattern.
  if (!c || !type) return c ? Fail(DERR_OBJECT) : FALSE;
  *type = c->type;
  return TRUE;
}

BOOL DCELLGETSHORT(DWORD cell, short* value) {
  Cell* c = FindCell(cell);
  if (!c || !value) return c ? Fail(DERR_OBJECT) : FALSE;
  // Floating-point cells are refused, while DCELLGETDOUBLE accepts integers too, since every short
  // fits a double.
  if (c->type != DCELL_INTEGER) return Fail(DERR_TYPE);
  *value = c->integer;
  return TRUE;
}

BOOL DCELLGETDOUBLE(DWORD cell, double* value) {
  Cell* c = FindCell(cell);
  if (!c || !value) return c ? Fail(DERR_OBJECT) : FALSE;
  if (c->type != DCELL_NUMBER && c->type != DCELL_INTEGER) return Fail(DERR_TYPE);
  *value = c->type == DCELL_INTEGER ? c->integer : c->number;
  return TRUE;
}

BOOL DCELLGETFORMATCODE(DWORD cell, LPWORD code) {
  Cell* c = FindCell(cell);
  if (!c || !code) return c ? Fail(DERR_OBJECT) : FALSE;
  *code = c->format;
  return TRUE;
}

BOOL DCELLGETWIDTH(DWORD cell, LPWORD width) {
  Cell* c = FindCell(cell);
  if (!c || !width) return c ? Fail(DERR_OBJECT) : FALSE;
  *width = c->width;
  return TRUE;
}

BOOL DCELLGETALPHA(DWORD cell, LPSTR buffer, int size) {
  Cell* c = FindCell(cell);
  if (!c || !buffer || size <= 0) return c ? Fail(DERR_OBJECT) : FALSE;
  if (c->type != DCELL_TEXT) return Fail(DERR_TYPE);
  // A text too long for the buffer is cut to size - 1 characters and terminated.
  lstrcpyn(buffer, c->text.c_str(), size);
  return TRUE;
}

BOOL DCELLPUTPOSITION(DWORD cell, DWORD row, WORD column) {
  Cell* c = FindCell(cell);
  if (!c) return FALSE;
  if (row > kMaxRows || column >= kMaxColumns) return Fail(DERR_RANGE);
  c->row = row, c->column = column;
  return TRUE;
}

BOOL DCELLPUTTYPE(DWORD cell, WORD type) {
  Cell* c = FindCell(cell);
  if (!c) return FALSE;
  // The range test relies on DCELL_EMPTY and DCELL_TEXT being the lowest and highest types.
  if (type < DCELL_EMPTY || type > DCELL_TEXT) return Fail(DERR_TYPE);
  c->type = type;
  return TRUE;
}

BOOL DCELLPUTFORMATCODE(DWORD cell, WORD code) {
  Cell* c = FindCell(cell);
  if (!c) return FALSE;
  c->format = code;
  return TRUE;
}

// Stores the value only; unless DCELLPUTTYPE sets DCELL_INTEGER, an export ignores it.
BOOL DCELLPUTSHORT(DWORD cell, short value) {
  Cell* c = FindCell(cell);
  if (!c) return FALSE;
  c->integer = value;
  return TRUE;
}

BOOL DCELLPUTDOUBLE(DWORD cell, const double* value) {
  Cell* c = FindCell(cell);
  if (!c || !value) return c ? Fail(DERR_OBJECT) : FALSE;
  c->number = *value;
  return TRUE;
}

BOOL DCELLPUTALPHA(DWORD cell, LPCSTR text) {
  Cell* c = FindCell(cell);
  if (!c || !text) return c ? Fail(DERR_OBJECT) : FALSE;
  // Too long a text is refused here and the old one kept, whereas an import cuts it to 255.
  if (std::strlen(text) > kMaxText) return Fail(DERR_TEXTLENGTH);
  c->text = text;
  return TRUE;
}

BOOL DCELLPUTWIDTH(DWORD cell, WORD width) {
  Cell* c = FindCell(cell);
  if (!c) return FALSE;
  c->width = width;
  return TRUE;
}

BOOL DDATEDECODE(const double* serial, LPWORD year, LPWORD month, LPWORD day) {
  if (!serial || !year || !month || !day) return Fail(DERR_OBJECT);
  double s = std::floor(*serial);
  // Written as a negation so that NaN, which fails every comparison, is refused as well.
  if (!(s >= 1 && s <= 2958465)) return Fail(DERR_DATE);  // 1900-01-01 .. 9999-12-31
  if (s == 60) {  // the day that both formats count and no calendar has
    *year = 1900, *month = 2, *day = 29;
    return TRUE;
  }
  // Past serial 60 the count is one ahead of the calendar: 61 gives day 693655, which is
  // 1900-03-01.
  long n = kDay1899_12_31 + static_cast<long>(s) - (s > 60 ? 1 : 0);
  // Dividing by 366 can only guess too early a year, so the loop below needs to go upwards only.
  // Day 693655 starts at 1896 and climbs to 1900.
  int y = static_cast<int>(n / 366) + 1;
  while (DayNumber(y + 1, 1, 1) <= n) ++y;
  int m = 1;
  while (m < 12 && DayNumber(y, m + 1, 1) <= n) ++m;
  *year = static_cast<WORD>(y), *month = static_cast<WORD>(m), *day = static_cast<WORD>(n - DayNumber(y, m, 1) + 1);
  return TRUE;
}

BOOL DTIMEDECODE(const double* serial, LPWORD hours, LPWORD minutes, LPWORD seconds) {
  if (!serial || !hours || !minutes || !seconds) return Fail(DERR_OBJECT);
  if (!std::isfinite(*serial) || *serial < 0) return Fail(DERR_DATE);
  // Only the fraction counts, rounded to whole seconds: 0.5 gives 43200, which is 12:00:00.
  long total = std::lround((*serial - std::floor(*serial)) * 86400.0);
  if (total >= 86400) total = 86399;  // a time rounds up to midnight no further than the last second
  *hours = static_cast<WORD>(total / 3600), *minutes = static_cast<WORD>(total / 60 % 60),
  *seconds = static_cast<WORD>(total % 60);
  return TRUE;
}

BOOL DDATEENCODE(WORD year, WORD month, WORD day, double* serial) {
  if (!serial) return Fail(DERR_OBJECT);
  if (!ValidDate(year, month, day)) return Fail(DERR_DATE);
  long n = DayNumber(year, month, day) - kDay1899_12_31;
  // 1900-02-28 stays 59, while 1900-03-01 moves from 60 to 61, matching DDATEDECODE.
  if (n >= 60) ++n;  // past the day that never was
  // The time of day already in the caller's variable is kept, so date and time can be encoded into
  // it one after the other. The variable must therefore be initialised before the call.
  double fraction = std::isfinite(*serial) ? *serial - std::floor(*serial) : 0;
  *serial = static_cast<double>(n) + (fraction > 0 && fraction < 1 ? fraction : 0);
  return TRUE;
}

BOOL DTIMEENCODE(WORD hours, WORD minutes, WORD seconds, double* serial) {
  if (!serial) return Fail(DERR_OBJECT);
  if (hours > 23 || minutes > 59 || seconds > 59) return Fail(DERR_DATE);
  // Keeps the whole days already there: 18:00:00 turns 45000 into 45000.75. A negative or
  // non-finite value counts as day 0.
  double day = std::isfinite(*serial) && *serial >= 0 ? std::floor(*serial) : 0;
  *serial = day + (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
  return TRUE;
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(DSYSINIT) ORVEK_EXPORT(DSYSEXIT) ORVEK_EXPORT(DSYSGETERRORCODE) ORVEK_EXPORT(DSYSGETERRORMSG)
  ORVEK_EXPORT(DSYSERRCLEAR) ORVEK_EXPORT(DFILEOPENIMPORT) ORVEK_EXPORT(DFILEOPENEXPORT) ORVEK_EXPORT(DFILEGETSIZE)
  ORVEK_EXPORT(DFILEPUTSIZE) ORVEK_EXPORT(DFILEPUTCOL) ORVEK_EXPORT(DFILEIMPORTSTART) ORVEK_EXPORT(DFILEIMPORTSTOP)
  ORVEK_EXPORT(DFILEEXPORTSTART) ORVEK_EXPORT(DFILEEXPORTSTOP) ORVEK_EXPORT(DFILECLOSE) ORVEK_EXPORT(DFILEGETFLAGS)
  ORVEK_EXPORT(DFILEIMPORTCELL) ORVEK_EXPORT(DFILEEXPORTCELL) ORVEK_EXPORT(DOBJECTNEW) ORVEK_EXPORT(DOBJECTDELETE)
  ORVEK_EXPORT(DCOLPUTWIDTH) ORVEK_EXPORT(DCELLGETTYPE) ORVEK_EXPORT(DCELLGETSHORT) ORVEK_EXPORT(DCELLGETDOUBLE)
  ORVEK_EXPORT(DCELLGETFORMATCODE) ORVEK_EXPORT(DCELLGETWIDTH) ORVEK_EXPORT(DCELLGETALPHA)
  ORVEK_EXPORT(DCELLPUTPOSITION) ORVEK_EXPORT(DCELLPUTTYPE) ORVEK_EXPORT(DCELLPUTFORMATCODE)
  ORVEK_EXPORT(DCELLPUTSHORT) ORVEK_EXPORT(DCELLPUTDOUBLE) ORVEK_EXPORT(DCELLPUTALPHA) ORVEK_EXPORT(DCELLPUTWIDTH)
  ORVEK_EXPORT(DDATEDECODE) ORVEK_EXPORT(DTIMEDECODE) ORVEK_EXPORT(DDATEENCODE) ORVEK_EXPORT(DTIMEENCODE))
