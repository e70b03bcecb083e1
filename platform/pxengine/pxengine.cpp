// The Paradox engine's handle tables over pxlib. pxlib reads and writes the .DB files;
// its failures and the checks made here before a file reaches it become engine error
// codes. A file's header is checked against its size and its own counts (each field's
// width against its type, the widths against the record size), and its chain of data
// blocks against the header (a protected table's decrypted), before pxlib opens it, so
// that a damaged table is refused as corrupted rather than read wild, in a time that
// grows with the file and not with what its damage makes pxlib do.
//
// Invariants: a table handle names a live pxlib document; a record buffer holds exactly
// its table's record size and dies with its table; a table being written (created and
// then opened) only appends. A created table stays in the engine until it is opened and
// closed, or until PXExit, and is written out then.
#include "platform/pxengine/pxengine.h"

extern "C" {
#include <paradox.h>
}
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/exports.h"

// pxlib's own checksum of a password, the value a protected table keeps in its header,
// and its decryption of a protected table's data block (numbered from 1) by that value.
extern "C" long px_passwd_checksum(const char* password);
extern "C" void px_decrypt_db_block(unsigned char* src, unsigned char* dest, long key, long size, long block);

namespace {

struct Field {
  std::string name;
  char type;  // pxlib's field type
  int length;
  int offset;
};

struct Table {
  pxdoc_t* doc = nullptr;
  std::string path;
  bool writing = false;
  bool windowsTexts = false;  // the table says its texts are in the Windows code page
  long records = 0;
  long current = 0;  // the record PXRecGet reads, from 0
  int recordSize = 0;
  std::vector<Field> fields;
};

struct Record {
  TABLEHANDLE table;
  std::vector<char> data;
};

struct Engine {
  int clients = 0;
  std::map<TABLEHANDLE, Table> tables;
  std::map<RECORDHANDLE, Record> records;
  std::vector<uint32_t> passwords;
  // Tables created and not opened yet, by host path.
  std::map<std::string, Table> created;
  bool createProtectedMode = false;
};

Engine& E() {
  static Engine engine;
  return engine;
}

// pxlib's own messages go to the debugging log (ORVEK_DEBUG), never to the terminal: the
// engine's error code is what the user is told.
void ToLog(pxdoc_t*, int, const char* message, void*) {
  OutputDebugString((std::string("pxlib: ") + (message ? message : "")).c_str());
}

pxdoc_t* NewDoc() { return PX_new3(ToLog, nullptr, nullptr, nullptr, nullptr); }

void CloseDoc(pxdoc_t* doc) {
  if (!doc) return;
  PX_close(doc);
  PX_delete(doc);
}


uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }

// The bytes a field takes in a record by its descriptor's type and length byte; 0 for a
// descriptor no table has. pxlib reads a value of a fixed type by its type's width
// whatever the length says (into a buffer of that width), so a number, date or short
// field of another length is damage and never reaches it.
size_t FieldWidth(uint8_t type, uint8_t length) {
  auto exactly = [length](size_t width) { return length == width ? width : 0; };
  switch (type) {
    case pxfAlpha: case pxfBytes: return length;
    case pxfShort: return exactly(2);
    case pxfDate: case pxfLong: case pxfTime: case pxfAutoInc: return exactly(4);
    case pxfCurrency: case pxfNumber: case pxfTimestamp: return exactly(8);
    case pxfLogical: return exactly(1);
    // The start of the value kept in the record, then 10 bytes that find the rest.
    case pxfMemoBLOb: case pxfBLOb: case pxfFmtMemoBLOb: case pxfOLE: case pxfGraphic: return length >= 10 ? length : 0;
    // A BCD field's length byte holds its decimals; the field is always 17 bytes.
    case pxfBCD: return length <= 32 ? 17 : 0;
  }
  return 0;
}

// The layout a .DB file's header states, as far as the data blocks are concerned.
struct Layout {
  size_t headerSize = 0, blockSize = 0, perBlock = 0;
  uint16_t recordSize = 0, fileBlocks = 0, firstBlock = 0;
  uint32_t numRecords = 0;
  long key = 0;  // a protected table's key to its blocks (pxlib's form of it)
};

// The header of a .DB file, checked against the file's size and its own counts; 0 when
// sound, else the engine's code. The blocks of a protected (encrypted) table must be
// decrypted to be read: `encrypted` says so, and the layout holds their key.
int CheckHeader(const std::string& path, bool* encrypted, Layout* layout) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return PXERR_TABLENOTFOUND;
  if (!S_ISREG(st.st_mode)) return PXERR_INVFILENAME;
  std::ifstream in(path, std::ios::binary);
  if (!in) return PXERR_INSUFRIGHTS;
  std::string head(0x800, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  size_t size = static_cast<size_t>(st.st_size);
  if (head.size() < 0x58) return PXERR_TABLECORRUPTED;
  uint16_t recordSize = U16(head, 0), headerSize = U16(head, 2);
  uint8_t fileType = static_cast<uint8_t>(head[4]), blockKb = static_cast<uint8_t>(head[5]);
  uint32_t numRecords = U32(head, 6);
  uint16_t fileBlocks = U16(head, 0x0C), numFields = U16(head, 0x21);
  // Versions 3 to 12 are the ones pxlib knows; it opens 13 to 15 without reading their
  // layout, and goes on from values it never set.
  uint8_t version = static_cast<uint8_t>(head[0x39]);
  if (version < 3 || version > 12) return PXERR_TABLECORRUPTED;
  size_t fieldInfo = version >= 5 ? 0x78 : 0x58;
  uint32_t encryption1 = U32(head, 0x25), encryption2 = head.size() >= 0x60 ? U32(head, 0x5C) : 0;
  *encrypted = (encryption1 != 0 && encryption1 != 0xFF00FF00u) || (fieldInfo == 0x78 && encryption2 != 0);
  bool blockOk = blockKb == 1 || blockKb == 2 || blockKb == 3 || blockKb == 4 || blockKb == 8 || blockKb == 16 ||
                 blockKb == 32;
  if ((fileType != 0 && fileType != 2) || !blockOk || numFields == 0 || numFields > 255 || recordSize == 0)
    return PXERR_TABLECORRUPTED;
  size_t blockSize = static_cast<size_t>(blockKb) * 0x400;
  // The field descriptors, a pointer and one per field, then the table's name: pxlib
  // reads the name's bytes and takes it up to its NUL, which must be among them.
  size_t nameAt = fieldInfo + 2u * numFields + 4 + 4u * numFields, nameSize = version >= 12 ? 261 : 79;
  if (headerSize < nameAt + nameSize || headerSize > size || nameAt + nameSize > head.size() ||
      recordSize + 6u > blockSize || !std::memchr(head.data() + nameAt, 0, nameSize))
    return PXERR_TABLECORRUPTED;
  unsigned sum = 0;
  for (unsigned i = 0; i < numFields; ++i) {
    const char* descriptor = head.data() + fieldInfo + 2 * i;
    size_t width = FieldWidth(static_cast<uint8_t>(descriptor[0]), static_cast<uint8_t>(descriptor[1]));
    if (width == 0) return PXERR_TABLECORRUPTED;
    sum += static_cast<unsigned>(width);
  }
  if (sum != recordSize) return PXERR_TABLECORRUPTED;
  size_t perBlock = (blockSize - 6) / recordSize;
  if (numRecords > static_cast<size_t>(fileBlocks) * perBlock || headerSize + static_cast<size_t>(fileBlocks) * blockSize > size)
    return PXERR_TABLECORRUPTED;
  uint32_t key = encryption1 == 0xFF00FF00u ? encryption2 : encryption1;
  *layout = {headerSize, blockSize, perBlock, recordSize, fileBlocks, U16(head, 0x0E), numRecords,
             static_cast<long>(static_cast<int32_t>(key))};
  return PXSUCCESS;
}

// The chain of data blocks: each block once, within the file, its records within it, and
// together the records the header counts. `readBlockHead` reads the 6 bytes that start a
// block at a file offset. Each block is read once, so the check takes as long as reading
// the file, whatever the chain says.
template <typename ReadBlockHead>
int CheckChain(const Layout& l, ReadBlockHead readBlockHead) {
  size_t counted = 0, visited = 0;
  std::string b(6, '\0');
  for (uint16_t block = l.firstBlock; block != 0;) {
    if (block > l.fileBlocks || ++visited > l.fileBlocks) return PXERR_TABLECORRUPTED;
    if (!readBlockHead(l.headerSize + (static_cast<size_t>(block) - 1) * l.blockSize, b.data()))
      return PXERR_TABLECORRUPTED;
    int16_t addDataSize = static_cast<int16_t>(U16(b, 4));
    if (addDataSize >= 0) {
      if (addDataSize % l.recordSize || static_cast<size_t>(addDataSize) / l.recordSize + 1 > l.perBlock)
        return PXERR_TABLECORRUPTED;
      counted += static_cast<size_t>(addDataSize) / l.recordSize + 1;
    }
    block = U16(b, 0);
  }
  return counted == l.numRecords ? PXSUCCESS : PXERR_TABLECORRUPTED;
}

// A sound table opened by pxlib (its header and block chain checked first), or the
// engine's code. pxlib walks the chain as it opens a table, and a damaged one can send
// it round in circles: so a protected table's blocks are decrypted here to be checked.
int OpenDoc(const std::string& path, pxdoc_t** out) {
  bool encrypted = false;
  Layout layout;
  if (int code = CheckHeader(path, &encrypted, &layout)) return code;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(encrypted ? layout.blockSize : 0), plain(block.size());
  int code = CheckChain(layout, [&](size_t at, char* head) {
    in.seekg(static_cast<std::streamoff>(at));
    if (!encrypted) return static_cast<bool>(in.read(head, 6));
    if (!in.read(block.data(), static_cast<std::streamsize>(block.size()))) return false;
    long number = static_cast<long>((at - layout.headerSize) / layout.blockSize + 1);
    px_decrypt_db_block(reinterpret_cast<unsigned char*>(block.data()), reinterpret_cast<unsigned char*>(plain.data()),
                        layout.key, static_cast<long>(block.size()), number);
    std::memcpy(head, plain.data(), 6);
    return true;
  });
  if (code) return code;
  pxdoc_t* doc = NewDoc();
  if (!doc) return PXERR_OUTOFMEM;
  if (PX_open_file(doc, path.c_str()) < 0 || !doc->px_head) {
    CloseDoc(doc);
    return PXERR_TABLECORRUPTED;
  }
  *out = doc;
  return PXSUCCESS;
}

// The password checksum a protected table keeps; 0 for a table without one.
uint32_t Encryption(pxdoc_t* doc) { return static_cast<uint32_t>(doc->px_head->px_encryption); }

bool Describe(Table& t) {
  int n = PX_get_num_fields(t.doc);
  pxfield_t* f = PX_get_fields(t.doc);
  if (n <= 0 || !f) return false;
  int offset = 0;
  t.fields.clear();
  for (int i = 0; i < n; ++i) {
    t.fields.push_back({f[i].px_fname ? f[i].px_fname : "", f[i].px_ftype, f[i].px_flen, offset});
    offset += f[i].px_flen;
  }
  t.recordSize = offset;
  t.windowsTexts = t.doc->px_head && t.doc->px_head->px_doscodepage == 1252;
  if (t.windowsTexts)
    for (Field& field : t.fields) AnsiToOem(field.name.c_str(), field.name.data());
  return offset == PX_get_recordsize(t.doc);
}

// The lowest free handle of a table, 0 when none is left.
template <typename Map>
short NextHandle(const Map& used) {
  for (short h = 1; h < 0x7FFF; ++h)
    if (!used.count(h)) return h;
  return 0;
}

Table* FindTable(TABLEHANDLE h) {
  auto it = E().tables.find(h);
  return it == E().tables.end() ? nullptr : &it->second;
}

// The record buffer and the field it names, or the error code.
int FindField(RECORDHANDLE r, FIELDHANDLE f, Record** record, const Field** field) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  auto it = E().records.find(r);
  if (it == E().records.end()) return PXERR_INVRECORDHANDLE;
  Table* t = FindTable(it->second.table);
  if (!t) return PXERR_INVRECORDHANDLE;
  if (f < 1 || f > static_cast<int>(t->fields.size())) return PXERR_INVFIELDHANDLE;
  *record = &it->second;
  *field = &t->fields[static_cast<size_t>(f - 1)];
  return PXSUCCESS;
}

char* At(Record* r, const Field* f) { return r->data.data() + f->offset; }

bool Blank(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

std::string TypeText(const Field& f) {
  switch (f.type) {
    case pxfAlpha: return "A" + std::to_string(f.length);
    case pxfDate: return "D";
    case pxfShort: return "S";
    case pxfLong: return "I";
    case pxfCurrency: return "$";
    case pxfNumber: return "N";
    case pxfLogical: return "L";
    case pxfMemoBLOb: return "M" + std::to_string(f.length);
    case pxfBLOb: return "B" + std::to_string(f.length);
    case pxfFmtMemoBLOb: return "F" + std::to_string(f.length);
    case pxfOLE: return "O" + std::to_string(f.length);
    case pxfGraphic: return "G" + std::to_string(f.length);
    case pxfTime: return "T";
    case pxfTimestamp: return "@";
    case pxfAutoInc: return "+";
    case pxfBCD: return "#" + std::to_string(f.length);
    case pxfBytes: return "Y" + std::to_string(f.length);
  }
  return "?";
}

int CopyOut(const std::string& text, int size, LPSTR buffer) {
  if (!buffer || size <= 0) return PXERR_INVALIDARG;
  if (static_cast<int>(text.size()) >= size) return PXERR_BUFTOOSMALL;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return PXSUCCESS;
}

bool DateIsValid(int month, int day, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Day numbers count from 1 January of year 1; pxlib's serial day numbers from 4714 BC.
constexpr long kDayOffset = 1721425;

}  // namespace

extern "C" {

int PXWinInit(LPCSTR, int) {
  if (E().clients++ == 0) PX_boot();
  return PXSUCCESS;
}

int PXExit() {
  Engine& e = E();
  if (!e.clients) return PXERR_NOTINITIALIZED;
  if (--e.clients) return PXSUCCESS;
  for (auto& [h, t] : e.tables) CloseDoc(t.doc);
  for (auto& [p, t] : e.created) CloseDoc(t.doc);
  e.tables.clear();
  e.records.clear();
  e.created.clear();
  e.passwords.clear();
  PX_shutdown();
  return PXSUCCESS;
}

int PXTblProtected(LPCSTR tableName, int* isProtected) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  if (!tableName || !*tableName || !isProtected) return PXERR_INVFILENAME;
  pxdoc_t* doc = nullptr;
  if (int code = OpenDoc(win::HostPath(tableName), &doc)) return code;
  *isProtected = Encryption(doc) != 0;
  CloseDoc(doc);
  return PXSUCCESS;
}

int PXPswAdd(LPCSTR password) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  if (!password || !*password || std::strlen(password) > 127) return PXERR_INVALIDARG;
  if (E().passwords.size() >= 50) return PXERR_TOOMANYPASSWORDS;
  E().passwords.push_back(static_cast<uint32_t>(px_passwd_checksum(password)));
  return PXSUCCESS;
}

int PXTblOpen(LPCSTR tableName, TABLEHANDLE* table, int, int) {
  Engine& e = E();
  if (!e.clients) return PXERR_NOTINITIALIZED;
  if (!tableName || !*tableName || !table) return PXERR_INVFILENAME;
  std::string path = win::HostPath(tableName);
  TABLEHANDLE h = NextHandle(e.tables);
  if (!h) return PXERR_TOOMANYTABLES;
  auto made = e.created.find(path);
  if (made != e.created.end()) {
    Table t = std::move(made->second);
    e.created.erase(made);
    t.writing = true;
    e.tables[h] = std::move(t);
    *table = h;
    return PXSUCCESS;
  }
  Table t;
  if (int code = OpenDoc(path, &t.doc)) return code;
  if (uint32_t encryption = Encryption(t.doc)) {
    bool given = false;
    for (uint32_t p : e.passwords) given = given || p == encryption;
    if (!given) {
      CloseDoc(t.doc);
      return PXERR_INSUFRIGHTS;
    }
  }
  if (!Describe(t)) {
    CloseDoc(t.doc);
    return PXERR_TABLECORRUPTED;
  }
  t.path = path;
  t.records = PX_get_num_records(t.doc);
  if (t.records < 0) t.records = 0;
  e.tables[h] = std::move(t);
  *table = h;
  return PXSUCCESS;
}

int PXTblClose(TABLEHANDLE table) {
  Engine& e = E();
  if (!e.clients) return PXERR_NOTINITIALIZED;
  auto it = e.tables.find(table);
  if (it == e.tables.end()) return PXERR_INVTABLEHANDLE;
  for (auto r = e.records.begin(); r != e.records.end();) r = r->second.table == table ? e.records.erase(r) : std::next(r);
  CloseDoc(it->second.doc);
  e.tables.erase(it);
  return PXSUCCESS;
}

int PXTblNRecs(TABLEHANDLE table, long* records) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  Table* t = FindTable(table);
  if (!t) return PXERR_INVTABLEHANDLE;
  if (!records) return PXERR_INVALIDARG;
  *records = t->records;
  return PXSUCCESS;
}

int PXRecNFlds(TABLEHANDLE table, int* fields) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  Table* t = FindTable(table);
  if (!t) return PXERR_INVTABLEHANDLE;
  if (!fields) return PXERR_INVALIDARG;
  *fields = static_cast<int>(t->fields.size());
  return PXSUCCESS;
}

int PXFldName(TABLEHANDLE table, FIELDHANDLE field, int bufferSize, LPSTR buffer) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  Table* t = FindTable(table);
  if (!t) return PXERR_INVTABLEHANDLE;
  if (field < 1 || field > static_cast<int>(t->fields.size())) return PXERR_INVFIELDHANDLE;
  return CopyOut(t->fields[static_cast<size_t>(field - 1)].name, bufferSize, buffer);
}

int PXFldType(TABLEHANDLE table, FIELDHANDLE field, int bufferSize, LPSTR buffer) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  Table* t = FindTable(table);
  if (!t) return PXERR_INVTABLEHANDLE;
  if (field < 1 || field > static_cast<int>(t->fields.size())) return PXERR_INVFIELDHANDLE;
  return CopyOut(TypeText(t->fields[static_cast<size_t>(field - 1)]), bufferSize, buffer);
}

int PxSetCreateMode(int mode) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  if (mode != 0) return PXERR_OUTOFRANGE;  // only the Paradox 3.5 form is written
  return PXSUCCESS;
}

int PXTblCreate(LPCSTR tableName, int fields, LPSTR* names, LPSTR* types) {
  Engine& e = E();
  if (!e.clients) return PXERR_NOTINITIALIZED;
  if (!tableName || !*tableName) return PXERR_INVFILENAME;
  if (fields < 1 || fields > 255 || !names || !types) return PXERR_INVALIDARG;
  std::vector<Field> list;
  int offset = 0;
  for (int i = 0; i < fields; ++i) {
    const char* n = names[i];
    const char* ty = types[i];
    if (!n || !*n || std::strlen(n) > 25) return PXERR_INVFIELDNAME;
    for (const Field& f : list)
      if (f.name == n) return PXERR_INVFIELDNAME;
    if (!ty) return PXERR_INVALIDARG;
    Field f{n, 0, 0, offset};
    switch (ty[0] == 'a' ? 'A' : ty[0] == 'n' ? 'N' : ty[0] == 'd' ? 'D' : ty[0] == 's' ? 'S' : ty[0]) {
      case 'A': {
        char* end = nullptr;
        long n = std::strtol(ty + 1, &end, 10);
        if (end == ty + 1 || *end || n < 1 || n > 255) return PXERR_INVALIDARG;
        f.type = pxfAlpha, f.length = static_cast<int>(n);
        break;
      }
      case 'N': f.type = pxfNumber, f.length = 8; break;
      case '$': f.type = pxfCurrency, f.length = 8; break;
      case 'D': f.type = pxfDate, f.length = 4; break;
      case 'S': f.type = pxfShort, f.length = 2; break;
      default: return PXERR_INVALIDARG;
    }
    if ((f.type != pxfAlpha && ty[1])) return PXERR_INVALIDARG;
    offset += f.length;
    list.push_back(f);
  }
  if (offset > 4000) return PXERR_RECTOOBIG;
  std::string path = win::HostPath(tableName);
  struct stat st {};
  std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  if (!folder.empty() && (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return PXERR_DIRNOTFOUND;
  auto old = e.created.find(path);
  if (old != e.created.end()) {
    CloseDoc(old->second.doc);
    e.created.erase(old);
  }
  Table t;
  t.doc = NewDoc();
  if (!t.doc) return PXERR_OUTOFMEM;
  // pxlib owns the field array and its names once the file is created.
  auto* pxf = static_cast<pxfield_t*>(t.doc->malloc(t.doc, sizeof(pxfield_t) * static_cast<size_t>(fields), "PXTblCreate"));
  if (!pxf) {
    PX_delete(t.doc);
    return PXERR_OUTOFMEM;
  }
  for (int i = 0; i < fields; ++i) {
    pxf[i].px_fname = PX_strdup(t.doc, list[static_cast<size_t>(i)].name.c_str());
    pxf[i].px_ftype = list[static_cast<size_t>(i)].type;
    pxf[i].px_flen = list[static_cast<size_t>(i)].length;
    pxf[i].px_fdc = 0;
  }
  errno = 0;
  if (PX_create_file(t.doc, pxf, fields, path.c_str(), pxfFileTypNonIndexDB) < 0) {
    int error = errno;
    PX_delete(t.doc);
    std::remove(path.c_str());
    if (error == ENOSPC || error == EDQUOT) return PXERR_OUTOFDISK;
    return stat(folder.c_str(), &st) == 0 ? PXERR_NODIRACCESS : PXERR_DIRNOTFOUND;
  }
  PX_set_value(t.doc, "codepage", 850);
  // pxlib names the table by the path it was given and writes as much of it as it has,
  // past the name's room once the path is longer: the table is named by its file alone.
  PX_set_parameter(t.doc, "tablename", path.substr(path.find_last_of('/') + 1).c_str());
  t.path = path;
  t.fields = std::move(list);
  t.recordSize = offset;
  e.created[path] = std::move(t);
  return PXSUCCESS;
}

int PXRecBufOpen(TABLEHANDLE table, RECORDHANDLE* record) {
  Engine& e = E();
  if (!e.clients) return PXERR_NOTINITIALIZED;
  Table* t = FindTable(table);
  if (!t) return PXERR_INVTABLEHANDLE;
  if (!record) return PXERR_INVALIDARG;
  RECORDHANDLE h = NextHandle(e.records);
  if (!h || e.records.size() >= 128) return PXERR_TOOMANYRECORDHANDLES;
  e.records[h] = Record{table, std::vector<char>(static_cast<size_t>(t->recordSize), 0)};
  *record = h;
  return PXSUCCESS;
}

int PXRecBufEmpty(RECORDHANDLE record) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  auto it = E().records.find(record);
  if (it == E().records.end()) return PXERR_INVRECORDHANDLE;
  std::fill(it->second.data.begin(), it->second.data.end(), 0);
  return PXSUCCESS;
}

int PXRecBufClose(RECORDHANDLE record) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  return E().records.erase(record) ? PXSUCCESS : PXERR_INVRECORDHANDLE;
}

int PXRecGet(TABLEHANDLE table, RECORDHANDLE record) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  Table* t = FindTable(table);
  if (!t) return PXERR_INVTABLEHANDLE;
  auto it = E().records.find(record);
  if (it == E().records.end() || it->second.table != table) return PXERR_INVRECORDHANDLE;
  if (t->writing || t->current >= t->records) return t->records ? PXERR_ENDOFTABLE : 105;
  if (!PX_get_record(t->doc, static_cast<int>(t->current), it->second.data.data())) return PXERR_TABLECORRUPTED;
  return PXSUCCESS;
}

int PXRecNext(TABLEHANDLE table) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  Table* t = FindTable(table);
  if (!t) return PXERR_INVTABLEHANDLE;
  if (t->current + 1 >= t->records) return t->records ? PXERR_ENDOFTABLE : 105;
  ++t->current;
  return PXSUCCESS;
}

int PXRecAppend(TABLEHANDLE table, RECORDHANDLE record) {
  if (!E().clients) return PXERR_NOTINITIALIZED;
  Table* t = FindTable(table);
  if (!t) return PXERR_INVTABLEHANDLE;
  auto it = E().records.find(record);
  if (it == E().records.end() || it->second.table != table) return PXERR_INVRECORDHANDLE;
  if (!t->writing) return 22;  // "Table is write-protected": opened tables are read
  if (PX_put_record(t->doc, it->second.data.data()) < 0) return PXERR_OUTOFDISK;
  t->current = ++t->records;
  return PXSUCCESS;
}

int PXFldBlank(RECORDHANDLE record, FIELDHANDLE field, int* blank) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (!blank) return PXERR_INVALIDARG;
  *blank = Blank(At(r, f), f->length);
  return PXSUCCESS;
}

// pxlib copies a number field's bytes as long as the field says into a value of its
// type's width. The header check refuses a table whose field is wider; this keeps a
// table that reached here some other way from overrunning it.
static bool HoldsItsType(const Field* f, int bytes) { return f->length == bytes; }

int PXGetShort(RECORDHANDLE record, FIELDHANDLE field, short* value) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (!value) return PXERR_INVALIDARG;
  if (f->type != pxfShort) return 30;  // "Data type mismatch"
  if (!HoldsItsType(f, 2)) return PXERR_TABLECORRUPTED;
  short v = 0;
  Table* t = FindTable(r->table);
  if (PX_get_data_short(t->doc, At(r, f), f->length, &v) < 0) return PXERR_TABLECORRUPTED;
  *value = v;
  return PXSUCCESS;
}

int PXGetDoub(RECORDHANDLE record, FIELDHANDLE field, double* value) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (!value) return PXERR_INVALIDARG;
  Table* t = FindTable(r->table);
  double v = 0;
  if (f->type == pxfNumber || f->type == pxfCurrency) {
    if (!HoldsItsType(f, 8)) return PXERR_TABLECORRUPTED;
    if (PX_get_data_double(t->doc, At(r, f), f->length, &v) < 0) return PXERR_TABLECORRUPTED;
  } else if (f->type == pxfShort) {
    short s = 0;
    if (!HoldsItsType(f, 2)) return PXERR_TABLECORRUPTED;
    if (PX_get_data_short(t->doc, At(r, f), f->length, &s) < 0) return PXERR_TABLECORRUPTED;
    v = s;
  } else if (f->type == pxfLong || f->type == pxfAutoInc) {
    long l = 0;
    if (!HoldsItsType(f, 4)) return PXERR_TABLECORRUPTED;
    if (PX_get_data_long(t->doc, At(r, f), f->length, &l) < 0) return PXERR_TABLECORRUPTED;
    v = static_cast<double>(l);
  } else {
    return 30;
  }
  *value = v;
  return PXSUCCESS;
}

int PXGetDate(RECORDHANDLE record, FIELDHANDLE field, long* value) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (!value) return PXERR_INVALIDARG;
  if (f->type != pxfDate) return 30;
  if (!HoldsItsType(f, 4)) return PXERR_TABLECORRUPTED;
  long v = 0;
  if (PX_get_data_long(FindTable(r->table)->doc, At(r, f), f->length, &v) < 0) return PXERR_TABLECORRUPTED;
  *value = v;
  return PXSUCCESS;
}

int PXGetAlpha(RECORDHANDLE record, FIELDHANDLE field, int bufferSize, LPSTR buffer) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (f->type != pxfAlpha) return 30;
  const char* p = At(r, f);
  std::string text(p, strnlen(p, static_cast<size_t>(f->length)));
  if (FindTable(r->table)->windowsTexts) AnsiToOem(text.c_str(), text.data());
  return CopyOut(text, bufferSize, buffer);
}

int PXPutShort(RECORDHANDLE record, FIELDHANDLE field, short value) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (f->type != pxfShort) return 30;
  if (!HoldsItsType(f, 2)) return PXERR_TABLECORRUPTED;
  // -32768 is a short field's blank: it cannot be stored as a value.
  if (value == -32768) return PXERR_OUTOFRANGE;
  PX_put_data_short(FindTable(r->table)->doc, At(r, f), f->length, value);
  return PXSUCCESS;
}

int PXPutDoub(RECORDHANDLE record, FIELDHANDLE field, double value) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (f->type != pxfNumber && f->type != pxfCurrency) return 30;
  if (!HoldsItsType(f, 8)) return PXERR_TABLECORRUPTED;
  if (value != value) return PXERR_OUTOFRANGE;
  PX_put_data_double(FindTable(r->table)->doc, At(r, f), f->length, value);
  return PXSUCCESS;
}

int PXPutDate(RECORDHANDLE record, FIELDHANDLE field, long value) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (f->type != pxfDate) return 30;
  if (!HoldsItsType(f, 4)) return PXERR_TABLECORRUPTED;
  if (value < 1 || value > 3652059) return PXERR_INVDATE;
  PX_put_data_long(FindTable(r->table)->doc, At(r, f), f->length, static_cast<int>(value));
  return PXSUCCESS;
}

int PXPutAlpha(RECORDHANDLE record, FIELDHANDLE field, LPCSTR value) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  if (f->type != pxfAlpha) return 30;
  if (!value) return PXERR_INVALIDARG;
  size_t n = std::strlen(value);
  // A text longer than its field is refused, never cut.
  if (n > static_cast<size_t>(f->length)) return PXERR_OUTOFRANGE;
  char* p = At(r, f);
  std::memset(p, 0, static_cast<size_t>(f->length));
  std::memcpy(p, value, n);
  return PXSUCCESS;
}

int PXPutBlank(RECORDHANDLE record, FIELDHANDLE field) {
  Record* r;
  const Field* f;
  if (int code = FindField(record, field, &r, &f)) return code;
  std::memset(At(r, f), 0, static_cast<size_t>(f->length));
  return PXSUCCESS;
}

int PXDateDecode(long date, int* month, int* day, int* year) {
  if (!month || !day || !year) return PXERR_INVALIDARG;
  if (date < 1 || date > 3652059) return PXERR_INVDATE;
  int y = 0, m = 0, d = 0;
  PX_SdnToGregorian(date + kDayOffset, &y, &m, &d);
  *month = m, *day = d, *year = y;
  return PXSUCCESS;
}

int PXDateEncode(int month, int day, int year, long* date) {
  if (!date) return PXERR_INVALIDARG;
  if (!DateIsValid(month, day, year)) return PXERR_INVDATE;
  *date = PX_GregorianToSdn(year, month, day) - kDayOffset;
  return PXSUCCESS;
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(PXWinInit) ORVEK_EXPORT(PXExit) ORVEK_EXPORT(PXTblProtected) ORVEK_EXPORT(PXPswAdd)
  ORVEK_EXPORT(PXTblOpen) ORVEK_EXPORT(PXTblClose) ORVEK_EXPORT(PXTblNRecs) ORVEK_EXPORT(PXRecNFlds)
  ORVEK_EXPORT(PXFldName) ORVEK_EXPORT(PXFldType) ORVEK_EXPORT(PxSetCreateMode) ORVEK_EXPORT(PXTblCreate)
  ORVEK_EXPORT(PXRecBufOpen) ORVEK_EXPORT(PXRecBufEmpty) ORVEK_EXPORT(PXRecBufClose) ORVEK_EXPORT(PXRecGet)
  ORVEK_EXPORT(PXRecNext) ORVEK_EXPORT(PXRecAppend) ORVEK_EXPORT(PXFldBlank) ORVEK_EXPORT(PXGetShort)
  ORVEK_EXPORT(PXGetDoub) ORVEK_EXPORT(PXGetDate) ORVEK_EXPORT(PXGetAlpha) ORVEK_EXPORT(PXPutShort)
  ORVEK_EXPORT(PXPutDoub) ORVEK_EXPORT(PXPutDate) ORVEK_EXPORT(PXPutAlpha) ORVEK_EXPORT(PXPutBlank)
  ORVEK_EXPORT(PXDateDecode) ORVEK_EXPORT(PXDateEncode))
