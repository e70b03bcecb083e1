/*
 * Turns .DBF files into field values and back, one record at a time, around a dbf_file that the
 * caller owns and hands over zeroed. For reading, the header is parsed into a table of field
 * widths and offsets, a fetch copies one record into the record buffer, and fields are picked out
 * of it by offset. For writing, the field table comes first, the header goes out with a count of
 * 0, fields are formed in the same buffer and written at position, and the close works out the
 * real count and writes the header again. Fail leaves an error's number in the dbf_file, where the
 * close still finds it.
 */
#include "filters/dbf/dbf_library.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/win/win.h"

namespace {

// A code is the index of its text, so entries keep their places and a new one goes at the end.
// Entry 0 is null because 0 stands for success.
const char* const kErrors[] = {
    nullptr,
    "DBFALLOC: allocation error dbf_file",
    "DBFALLOC: allocation error: fld_des*[]",
    "DBFALLOC: allocation error: fld_des[0]",
    "DBFALLOC: allocation error: fld_des[i]",
    "DBFALLOC: allocation error: record buffer",
    "DBFCLOSE: seek error, end of file",
    "DBFCLOSE: write error",
    "DBFLDSET: fld_num out of range",
    "DBFLDSET: dec_pos not valid for field, ignored",
    "DBFNEXTR: read error",
    "DBFOPEN: both datafile names are empty",
    "DBFOPEN: error in copy",
    "DBFOPEN: Error opening file",
    "DBFOPEN: Error closing file",
    "DBFOPEN: lseek error",
    "DBFRHDR: read error",
    "DBFRHDR: Unsupported dBase format",
    "DBFRHDR: allocation error",
    "DBFRHDR: record size check error",
    "DBFRHDR: no <CR> after header",
    "DBFRHDR seek error, end of header",
    "DBFSEEK: Seek past EOF on Input file",
    "DBFWHDR seek error, beginning of file",
    "DBFWHDR: write error",
    "DBFWREC: write error",
    "DBPRINTF: error forming record",
    "DBPRINTF: error writing record",
};

// Stores the code for DBFCLOSE to return later; nothing here resets it to 0. Callers that return a
// pointer write "return Fail(f, 13), nullptr", which reports first and then gives null.
int Fail(dbf_file* f, int code, bool show = true) {
  f->error = static_cast<WORD>(code);
  return show ? DBFERRMSG(code) : code;
}

// Builds the printf format from type, width and decimals, so it has to run again after any of them
// changes. A type N field of width 11 with 2 decimals gets "%11.2lf", a date of width 8 gets
// "%8ld", and an unknown type an empty format.
void BuildFormat(fld_des* d) {
  // Widths are bytes and decimals at most 255, so every format fits its 9 bytes but for
  // the widest numbers, which are cut like any text of the table.
  char f[32];
  switch (d->type) {
    case '*': case 'L': std::snprintf(f, sizeof f, "%%c"); break;
    case 'C': std::snprintf(f, sizeof f, "%%%dc", d->width); break;
    case 'D': case 'M': std::snprintf(f, sizeof f, "%%%dld", d->width); break;
    case 'N': case 'F': std::snprintf(f, sizeof f, "%%%d.%dlf", d->width, d->decimals); break;
    default: f[0] = 0;
  }
  lstrcpyn(d->format, f, sizeof d->format);
}

bool ReadExactly(HFILE file, void* out, UINT size) { return _lread(file, out, size) == size; }
bool WriteExactly(HFILE file, const void* data, UINT size) {
  return _lwrite(file, static_cast<LPCSTR>(data), size) == size;
}

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// The top byte is widened before its shift; as an int, a value of 0x80 or more would run into the
// sign bit.
DWORD Dword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
void PutWord(BYTE* p, WORD v) { p[0] = static_cast<BYTE>(v), p[1] = static_cast<BYTE>(v >> 8); }
void PutDword(BYTE* p, DWORD v) { for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i)); }

}  // namespace

// Can run on a half-built table and more than once: unset entries are null, and each pointer is
// cleared after its delete. It relies on f->fields still being the count the table was allocated
// with.
void DbfFreeTables(dbf_file* f) {
  if (f->fieldTable) {
    for (int i = 0; i <= f->fields; ++i) delete f->fieldTable[i];
    delete[] f->fieldTable;
    f->fieldTable = nullptr;
  }
  delete[] f->record;
  f->record = nullptr;
  delete[] f->ahead;
  f->ahead = nullptr;
  // An empty window makes the next DBFNEXTR fill the buffer afresh.
  f->aheadStart = f->aheadFill = 0;
}

extern "C" {

LPCSTR dbfer(int code) {
  if (code < 1 || code >= static_cast<int>(sizeof kErrors / sizeof *kErrors)) return "dbfer: invalid error value";
  return kErrors[code];
}

int DBFERRMSG(int code) {
  MessageBeep(0);
  MessageBox(nullptr, dbfer(code), "DBF Library Error", MB_OK);
  return code;
}

// Sets up a table of placeholder fields with width 0, all at offset 1 behind the deletion flag, so
// the record length starts at 1 and DBFLDSET adds to it. Existing tables in f are overwritten, not
// freed. On failure everything allocated so far is released and null returned.
dbf_file* DBFALLOC(dbf_file* f, BYTE version, WORD fields, WORD recordLength) {
  (void)recordLength;  // the length follows from the fields as they are defined
  f->version = version;
  f->records = 0;
  f->recordLength = 1;
  // 32 bytes of file header, 32 for each field and one for the closing CR: one field gives 65.
  f->headerLength = static_cast<WORD>(32 * fields + 33);
  f->fields = fields;
  std::memset(f->header, 0, sizeof f->header);
  // The parentheses null every entry, which lets DbfFreeTables run when a later allocation fails.
  f->fieldTable = new (std::nothrow) fld_des*[fields + 1]();
  if (!f->fieldTable) return Fail(f, 2), nullptr;
  auto* flag = new (std::nothrow) fld_des();
  if (!flag) return Fail(f, 3), DbfFreeTables(f), nullptr;
  std::strcpy(flag->name, "deleted?");
  flag->type = '*';
  flag->width = 1;
  BuildFormat(flag);
  f->fieldTable[0] = flag;
  for (WORD i = 1; i <= fields; ++i) {
    auto* d = new (std::nothrow) fld_des();
    if (!d) return Fail(f, 4), DbfFreeTables(f), nullptr;
    std::strcpy(d->name, "***NULL***");
    d->type = ' ';
    d->offset = 1;
    d->kept18[20 - 18] = 1;
    f->fieldTable[i] = d;
  }
  // Room for the widest record a header can describe, so that later widths fit.
  f->record = new (std::nothrow) BYTE[65536 + 1]();
  if (!f->record) return Fail(f, 5), DbfFreeTables(f), nullptr;
  return f;
}

// Defines or changes one field; a null or empty name, a type of 0 and a negative width or decimals
// leave that property as it is. A width change moves all later fields by the difference: with
// fields of 6 and 8 bytes set in turn, field 2 ends up at offset 7, field 3 at 15, and the record
// length is 15.
int DBFLDSET(dbf_file* f, int field, LPCSTR name, char type, int width, int decimals) {
  if (field < 1 || field > f->fields) return Fail(f, 8);
  fld_des* d = f->fieldTable[field];
  if (name && *name) {
    std::memset(d->name, 0, sizeof d->name);
    // At most 11 of the 12 bytes are filled, so the last zero stays as terminator.
    std::strncpy(d->name, name, 11);
  }
  // The type goes first because the check of the decimals looks at the new type.
  if (type) d->type = type;
  if (decimals == 0) {
    d->decimals = 0;
  } else if (decimals > 0) {
    if (d->type == 'N' || d->type == 'F') d->decimals = static_cast<BYTE>(decimals);
    else Fail(f, 9);
  }
  if (width >= 0) {
    int grow = width - d->width;
    d->width = static_cast<WORD>(width);
    f->recordLength = static_cast<WORD>(f->recordLength + grow);
    for (int i = field + 1; i <= f->fields; ++i)
      f->fieldTable[i]->offset = static_cast<WORD>(f->fieldTable[i]->offset + grow);
  }
  BuildFormat(d);
  return 0;
}

// Reads from the start of the file and leaves the file pointer on the first record. On failure it
// neither closes the file nor frees the tables; DBFOPEN does both.
int DBFRHDR(dbf_file* f) {
  BYTE h[32];
  if (!ReadExactly(f->file, h, 32)) return Fail(f, 16);
  // Three version bytes pass: 0x03, 0x83 and 0x8B.
  if ((h[0] & 0x7F) != 3 && h[0] != 0x8B) return Fail(f, 17);
  WORD recordLength = Word(h + 10), headerLength = Word(h + 8);
  // The field count comes from the header length: 65 / 32 is 2, less one for the file header
  // leaves 1 field. A length below 32 gives 0 instead of wrapping round.
  WORD fields = static_cast<WORD>(headerLength / 32 >= 1 ? headerLength / 32 - 1 : 0);
  if (!DBFALLOC(f, 3, fields, recordLength)) return Fail(f, 18);
  // This has to follow DBFALLOC, which clears the header copy and sets its own version, record
  // count and header length.
  std::memcpy(f->header, h, 32);
  f->headerLength = headerLength;
  f->version = h[0];
  f->records = Dword(h + 4);
  for (WORD i = 1; i <= fields; ++i) {
    BYTE d[32];
    if (!ReadExactly(f->file, d, 32)) return Fail(f, 16);
    char name[12] = {};
    std::memcpy(name, d, 11);
    DBFLDSET(f, i, name, static_cast<char>(d[11]), d[16], 0);
    // Decimals are set past DBFLDSET, which was given 0, so that a stray decimals byte in a text
    // field brings up no message.
    if (d[17] && (d[11] == 'N' || d[11] == 'F')) f->fieldTable[i]->decimals = d[17];
    BuildFormat(f->fieldTable[i]);
    std::memcpy(f->fieldTable[i]->kept12, d + 12, 4);
    std::memcpy(f->fieldTable[i]->kept18, d + 18, 14);
  }
  if (f->recordLength != recordLength) return Fail(f, 19);
  BYTE cr = 0;
  if (!ReadExactly(f->file, &cr, 1)) return Fail(f, 16);
  if (cr != 0x0D) return Fail(f, 20);
  // Records begin where the header says, which may be some bytes after the CR.
  if (_llseek(f->file, headerLength, 0) != headerLength) return Fail(f, 21);
  return 0;
}

// Runs twice for a written table, at the open and again from DBFCLOSE with the final record count.
// It starts from the header copy, so bytes without a member of their own survive.
int DBFWHDR(dbf_file* f) {
  if (_llseek(f->file, 0, 0) != 0) return Fail(f, 23);
  BYTE h[32];
  std::memcpy(h, f->header, 32);
  h[0] = f->version;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  h[1] = static_cast<BYTE>(local.tm_year), h[2] = static_cast<BYTE>(local.tm_mon + 1), h[3] = static_cast<BYTE>(local.tm_mday);
  PutDword(h + 4, f->records);
  PutWord(h + 8, f->headerLength);
  PutWord(h + 10, f->recordLength);
  if (!WriteExactly(f->file, h, 32)) return Fail(f, 24);
  for (WORD i = 1; i <= f->fields; ++i) {
    const fld_des* d = f->fieldTable[i];
    BYTE b[32] = {};
    std::memcpy(b, d->name, 11);
    b[11] = static_cast<BYTE>(d->type);
    std::memcpy(b + 12, d->kept12, 4);
    b[16] = static_cast<BYTE>(d->width);
    b[17] = d->decimals;
    std::memcpy(b + 18, d->kept18, 14);
    if (!WriteExactly(f->file, b, 32)) return Fail(f, 24);
  }
  LONG at = 32 + 32L * f->fields;
  // What is left of the stated header length is filled with the CR and then zeros. A table from
  // DBFALLOC has one byte left here, just the CR.
  LONG rest = f->headerLength - at;
  BYTE end[64] = {0x0D};
  while (rest > 0) {
    UINT n = static_cast<UINT>(rest < 64 ? rest : 64);
    if (!WriteExactly(f->file, end, n)) return Fail(f, 24);
    end[0] = 0;
    rest -= n;
  }
  return 0;
}

// A source name wins over a target name. For writing, the fields must already be defined, as the
// header goes out at once, and an existing target is deleted first.
dbf_file* DBFOPEN(LPCSTR source, LPCSTR target, dbf_file* f) {
  bool reading = source && *source, writing = target && *target;
  if (!reading && !writing) return Fail(f, 11), nullptr;
  if (reading) {
    f->file = _lopen(source, OF_READ);
    if (f->file == HFILE_ERROR) return Fail(f, 13), nullptr;
    f->mode = 'r';
    if (DBFRHDR(f) != 0) {
      _lclose(f->file);
      DbfFreeTables(f);
      return nullptr;
    }
  } else {
    OFSTRUCT of{};
    OpenFile(target, &of, OF_DELETE);
    HFILE file = OpenFile(target, &of, OF_CREATE | OF_READWRITE);
    if (file == HFILE_ERROR) return Fail(f, 13), nullptr;
    return DbfOpenWriting(file, f);
  }
  f->position = f->headerLength;
  return f;
}


// Serves the record at position from the read-ahead buffer, refilling it when the record is not
// wholly inside. It does not look at the record count, so the caller has to stop in time. The
// longest record, 65535 bytes, still fits into the buffer.
int DBFNEXTR(dbf_file* f) {
  constexpr DWORD kAhead = 65536;
  if (!f->ahead) f->ahead = new (std::nothrow) BYTE[kAhead];
  DWORD end = f->position + f->recordLength;
  if (f->ahead && (f->position < f->aheadStart || end > f->aheadStart + f->aheadFill)) {
    // The next stretch of the file, from this record on.
    f->aheadStart = f->position;
    // Cleared first, so a failed seek or read leaves no old bytes that could pass for this record.
    f->aheadFill = 0;
    if (_llseek(f->file, static_cast<LONG>(f->position), 0) == static_cast<LONG>(f->position)) {
      UINT got = _lread(f->file, f->ahead, kAhead);
      if (got != static_cast<UINT>(HFILE_ERROR)) f->aheadFill = got;
    }
  }
  // Without a buffer, or when it came up short, the record is read directly, and that read decides
  // whether it is an error.
  if (f->ahead && end <= f->aheadStart + f->aheadFill) {
    std::memcpy(f->record, f->ahead + (f->position - f->aheadStart), f->recordLength);
  } else if (_llseek(f->file, static_cast<LONG>(f->position), 0) != static_cast<LONG>(f->position) ||
             !ReadExactly(f->file, f->record, f->recordLength)) {
    return Fail(f, 10);
  }
  f->position = end;
  return 0;
}

int DBFWREC(dbf_file* f) {
  if (_llseek(f->file, static_cast<LONG>(f->position), 0) != static_cast<LONG>(f->position) ||
      !WriteExactly(f->file, f->record, f->recordLength))
    return Fail(f, 25);
  // Moves on only after a complete write.
  f->position += f->recordLength;
  return 0;
}

// Returns the close's own error or else the last one stored earlier, so a failure during the
// writing still shows here.
int DBFCLOSE(dbf_file* f) {
  int code = 0;
  if (f->mode == 'w') {
    LONG size = _llseek(f->file, 0, 2);
    if (size < 0) {
      code = Fail(f, 6, false);
    } else {
      // The count must be taken before the end mark is added: a file of 77 bytes with a header of
      // 65 and records of 6 holds (77 - 65) / 6 = 2.
      f->records = f->recordLength ? static_cast<DWORD>((size - f->headerLength) / f->recordLength) : 0;
      BYTE eof = 0x1A;
      if (!WriteExactly(f->file, &eof, 1)) code = Fail(f, 7, false);
      else code = DBFWHDR(f);
    }
  }
  _lclose(f->file);
  f->file = HFILE_ERROR;
  DbfFreeTables(f);
  return code ? code : f->error;
}

// Forms one field in the record buffer; nothing reaches the file before DBFWREC. The field is
// blanked first, so shorter text is padded and longer text cut at the width.
void DBPRINTF(dbf_file* f, int mode, int field, const void* value) {
  if (field < 0 || field > f->fields) return;
  const fld_des* d = f->fieldTable[field];
  BYTE* at = f->record + d->offset;
  // Field 1 also blanks the deletion flag in front of it, so a flag set through field 0 has to be
  // written after field 1.
  if (field == 1) std::memset(at - 1, ' ', d->width + 1u);
  else std::memset(at, ' ', d->width);
  char type = mode == DBF_TYPED ? d->type : 'C';
  switch (type) {
    case 'C':
    case 'D': {
      const char* text = static_cast<const char*>(value);
      size_t n = text ? strnlen(text, d->width) : 0;
      std::memcpy(at, text, n);
      break;
    }
    case '*': *at = (*static_cast<const BYTE*>(value)) ? '*' : ' '; break;
    case 'L': *at = (*static_cast<const BYTE*>(value)) ? 'T' : 'F'; break;
    case 'M': {
      DWORD block = *static_cast<const DWORD*>(value);
      if (!block) break;
      // Right-aligned in the field (10 characters for the memo fields of this system).
      char text[16];
      int n = std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(block));
      if (n > 0 && n <= d->width) std::memcpy(at + d->width - n, text, static_cast<size_t>(n));
      break;
    }
    default: break;
  }
}

// For text, out needs room for the width plus a terminator. Character, date and number fields come
// as text in either mode; only the flag, logical and memo fields become numbers, a BYTE for the
// first two and a DWORD for the memo block.
void DBFGETFLD(dbf_file* f, int mode, int field, void* out) {
  if (field < 0 || field > f->fields) return;
  const fld_des* d = f->fieldTable[field];
  const BYTE* at = f->record + d->offset;
  char t = d->type;
  if (mode == DBF_TEXT || t == 'C' || t == 'D' || t == 'F' || t == 'N') {
    char* text = static_cast<char*>(out);
    std::memcpy(text, at, d->width);
    text[d->width] = 0;
    if (t == 'D' && text[0] == ' ') {
      text[0] = 0;
      return;
    }
    // Only trailing blanks go, so a right-aligned number keeps its leading ones.
    for (int i = d->width - 1; i >= 0 && text[i] == ' '; --i) text[i] = 0;
    return;
  }
  switch (t) {
    case '*': *static_cast<BYTE*>(out) = *at == '*'; break;
    case 'L': {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
      *static_cast<BYTE*>(out) = c == 'T' || c == 'Y' ? 1 : c == 'F' || c == 'N' ? 0 : f->logicalDefault;
      break;
    }
    case 'M': {
      char text[11] = {};
      std::memcpy(text, at, std::min<WORD>(d->width, 10));
      *static_cast<DWORD*>(out) = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
      break;
    }
    default: break;
  }
}

}  // extern "C"

// Takes over the handle and closes it if the header cannot be written. The field tables stay
// allocated in that case and remain the caller's to free.
dbf_file* DbfOpenWriting(HFILE file, dbf_file* f) {
  f->file = file;
  f->mode = 'w';
  if (DBFWHDR(f) != 0) {
    _lclose(f->file);
    f->file = HFILE_ERROR;
    return nullptr;
  }
  f->position = f->headerLength;
  return f;
}
