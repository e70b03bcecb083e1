// The activity settings files of the catalog and table windows (see the header for the
// formats and the invariants a save keeps).
#include "common/activity_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

// Both variants run through the same code, and this row holds what differs between them at the
// byte level. The older size matters only while decoding, because a decoded block holds entries of
// the current size whatever signature it carries.
struct VariantFacts {
  const char* signature;
  const char* older;
  size_t entrySize;
  size_t olderEntrySize;
};

const VariantFacts& Facts(SettingsVariant v) {
  static const VariantFacts kFacts[2] = {{"CA2O", "CA1O", 232, 132}, {"TA2O", "TA1O", 139, 63}};
  return kFacts[v == SETTINGS_CATALOG ? 0 : 1];
}

// A text field of an outside block: cut at its width, always NUL-ended.
void CopyField(char* to, size_t width, const BYTE* from, size_t fromWidth) {
  // strnlen stops at fromWidth, so a field filled to its last byte without a NUL is not read past
  // its end.
  size_t n = strnlen(reinterpret_cast<const char*>(from), fromWidth);
  n = std::min(n, width - 1);
  std::memcpy(to, from, n);
  // The zeroed tail supplies the NUL, since n is at most width - 1, and wipes whatever followed
  // the text in an entry copied whole.
  std::memset(to + n, 0, width - n);
}

// A null text is stored as an empty field, in step with KeyMatches, which compares a null key part
// as empty text.
void PutText(char* field, size_t width, const char* text) {
  size_t n = text ? std::min(std::strlen(text), width - 1) : 0;
  if (n) std::memcpy(field, text, n);
  std::memset(field + n, 0, width - n);
}
// The width comes from sizeof, so field must be a true array member; a pointer would give the
// pointer's size.
#define SetText(field, text) PutText(field, sizeof field, text)

WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// The top byte is widened before its shift, because a value of 0x80 or more shifted by 24 would
// overflow a signed int.
DWORD GetDword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// Entries follow the 6 bytes of signature and count, so entry 2 of a table block starts at 6 + 2 ×
// 139 = 284. The index is not checked, and the pointer is lost once the block is resized.
BYTE* EntryAt(SettingsVariant v, std::vector<BYTE>& block, int i) { return block.data() + 6 + i * Facts(v).entrySize; }
const BYTE* EntryAt(SettingsVariant v, const std::vector<BYTE>& block, int i) {
  return block.data() + 6 + i * Facts(v).entrySize;
}

// Only an inUse of 1 can match, so a freed entry may keep its old names without being found.
bool KeyMatches(SettingsVariant v, const BYTE* e, const SettingsKey& key) {
  auto same = [](const char* a, const char* b) { return lstrcmpi(a, b ? b : "") == 0; };
  auto exact = [](const char* a, const char* b) { return std::strcmp(a, b ? b : "") == 0; };
  if (v == SETTINGS_CATALOG) {
    const auto* c = reinterpret_cast<const CatalogSettingsEntry*>(e);
    return c->inUse == 1 && same(c->database, key.database) && same(c->identifier, key.identifier) &&
           exact(c->user, key.user) && exact(c->browseTable, key.table);
  }
  const auto* t = reinterpret_cast<const TableSettingsEntry*>(e);
  return t->inUse == 1 && same(t->database, key.database) && same(t->identifier, key.identifier) &&
         exact(t->table, key.table);
}

// Leaves offset and reserved alone: SettingsPlaceEntry settles the slot before it calls this.
void StoreKey(SettingsVariant v, BYTE* e, const SettingsKey& key) {
  if (v == SETTINGS_CATALOG) {
    auto* c = reinterpret_cast<CatalogSettingsEntry*>(e);
    c->inUse = 1;
    SetText(c->user, key.user);
    SetText(c->database, key.database);
    SetText(c->identifier, key.identifier);
    SetText(c->browseTable, key.table);
  } else {
    auto* t = reinterpret_cast<TableSettingsEntry*>(e);
    t->inUse = 1;
    SetText(t->identifier, key.identifier);
    SetText(t->database, key.database);
    SetText(t->table, key.table);
  }
}

// Entry fields shared by both layouts, read and written byte by byte: an entry starts at
// any byte of the block (a table entry is 139 bytes long), so its words are not aligned.
class Slot {
 public:
  // The const is cast away so that one class serves reading and writing; use the setters only on
  // an entry of a block that may be changed.
  Slot(SettingsVariant v, const BYTE* e) : e_(const_cast<BYTE*>(e)), catalog_(v == SETTINGS_CATALOG) {}
  WORD inUse() const { return Get<WORD>(At(offsetof(CatalogSettingsEntry, inUse), offsetof(TableSettingsEntry, inUse))); }
  DWORD offset() const {
    return Get<DWORD>(At(offsetof(CatalogSettingsEntry, offset), offsetof(TableSettingsEntry, offset)));
  }
  WORD reserved() const {
    return Get<WORD>(At(offsetof(CatalogSettingsEntry, reserved), offsetof(TableSettingsEntry, reserved)));
  }
  void setInUse(WORD w) { Put(At(offsetof(CatalogSettingsEntry, inUse), offsetof(TableSettingsEntry, inUse)), w); }
  void setOffset(DWORD d) { Put(At(offsetof(CatalogSettingsEntry, offset), offsetof(TableSettingsEntry, offset)), d); }
  void setReserved(WORD w) {
    Put(At(offsetof(CatalogSettingsEntry, reserved), offsetof(TableSettingsEntry, reserved)), w);
  }

 private:
  // The two layouts hold the same fields at different places: offset is at byte 206 of a catalog
  // entry and at byte 2 of a table entry.
  size_t At(size_t catalog, size_t table) const { return catalog_ ? catalog : table; }
  template <class T>
  T Get(size_t at) const {
    T value;
    std::memcpy(&value, e_ + at, sizeof value);
    return value;
  }
  template <class T>
  void Put(size_t at, T value) {
    std::memcpy(e_ + at, &value, sizeof value);
  }
  // Not owned: it points into the caller's block and is good only until that block is resized.
  BYTE* e_;
  bool catalog_;
};

// A missing file is a success with exists false and no bytes, which lets callers tell it from a
// file that is there but cannot be read. An empty path fails before either output is touched.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>* bytes, bool* exists) {
  if (path.empty()) return false;
  OFSTRUCT of;
  *exists = OpenFile(path.c_str(), &of, OF_EXIST) != HFILE_ERROR;
  bytes->clear();
  if (!*exists) return true;
  HFILE f = OpenFile(path.c_str(), &of, OF_READ);
  if (f == HFILE_ERROR) return false;
  LONG size = _llseek(f, 0, 2);
  _llseek(f, 0, 0);
  bool ok = size >= 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    // A short read is a failure, so true means the whole file is in bytes. An empty file needs no
    // read.
    ok = size == 0 || _lread(f, bytes->data(), static_cast<UINT>(size)) == static_cast<UINT>(size);
  }
  _lclose(f);
  return ok;
}

// Replaced as every file is: a failed write leaves the old file, the target keeps its
// mode and links, and a read-only one is refused.
bool WriteWholeFile(const std::string& path, const BYTE* bytes, size_t size) {
  std::string host = win::HostPath(path);
  return !host.empty() &&
         win::ReplaceFileContents(host, std::string_view(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace

size_t SettingsEntrySize(SettingsVariant v) { return Facts(v).entrySize; }

// A block too short for its header has no entries, so loops over it do nothing.
WORD SettingsEntryCount(const std::vector<BYTE>& block) { return block.size() >= 6 ? GetWord(block.data() + 4) : 0; }

std::vector<BYTE> SettingsNewIndex(SettingsVariant v) {
  // That is 6 + 10 × 232 = 2326 bytes for a catalog and 6 + 10 × 139 = 1396 for a table. The zeros
  // make each entry free and without a slot.
  std::vector<BYTE> block(6 + SETTINGS_NEW_ENTRIES * Facts(v).entrySize, 0);
  std::memcpy(block.data(), Facts(v).signature, 4);
  // Setting the low byte is enough while SETTINGS_NEW_ENTRIES stays below 256.
  block[4] = SETTINGS_NEW_ENTRIES;
  return block;
}

// Signature and length are checked before the output is touched, so a false answer leaves block as
// it was. Each entry is then rebuilt in the current layout with its texts NUL-ended, which keeps
// later string compares inside their fields. The input must not lie inside block, which is
// reassigned.
bool SettingsDecodeIndex(SettingsVariant v, const BYTE* bytes, size_t size, std::vector<BYTE>* block) {
  const VariantFacts& f = Facts(v);
  if (!bytes || size < 6) return false;
  bool current = std::memcmp(bytes, f.signature, 4) == 0;
  bool older = std::memcmp(bytes, f.older, 4) == 0;
  if (!current && !older) return false;
  size_t count = GetWord(bytes + 4);
  size_t width = current ? f.entrySize : f.olderEntrySize;
  // The size test above keeps size - 6 from wrapping. Ten older table entries need 630 bytes here,
  // ten current ones 1390; bytes beyond the counted entries are ignored.
  if (size - 6 < count * width) return false;
  block->assign(6 + count * f.entrySize, 0);
  // The file's own signature comes along, so a block from an older file carries the older
  // signature over entries of the current size until WriteIndex stamps it.
  std::memcpy(block->data(), bytes, 6);
  for (size_t i = 0; i < count; ++i) {
    const BYTE* in = bytes + 6 + i * width;
    BYTE* out = EntryAt(v, *block, static_cast<int>(i));
    if (v == SETTINGS_CATALOG) {
      auto* c = reinterpret_cast<CatalogSettingsEntry*>(out);
      if (current) {
        // The whole copy brings over the numbers and the spare bytes; the texts are then copied
        // again through CopyField to make sure of their NUL.
        std::memcpy(out, in, f.entrySize);
        const auto* from = reinterpret_cast<const CatalogSettingsEntry*>(in);
        CopyField(c->user, sizeof c->user, reinterpret_cast<const BYTE*>(from->user), sizeof from->user);
        CopyField(c->database, sizeof c->database, reinterpret_cast<const BYTE*>(from->database), sizeof from->database);
        CopyField(c->identifier, sizeof c->identifier, reinterpret_cast<const BYTE*>(from->identifier),
                  sizeof from->identifier);
        CopyField(c->browseTable, sizeof c->browseTable, reinterpret_cast<const BYTE*>(from->browseTable),
                  sizeof from->browseTable);
      } else {
        // The older catalog entry is 2 + 41 + 9 + 9 + 65 + 4 + 2 = 132 bytes, which gives the
        // positions used here. The spare bytes stay zero from the assign.
        c->inUse = GetWord(in);
        CopyField(c->user, sizeof c->user, in + 2, 41);
        CopyField(c->database, sizeof c->database, in + 43, 9);
        CopyField(c->identifier, sizeof c->identifier, in + 52, 9);
        CopyField(c->browseTable, sizeof c->browseTable, in + 61, 65);
        c->offset = GetDword(in + 126);
        c->reserved = GetWord(in + 130);
      }
    } else {
      auto* t = reinterpret_cast<TableSettingsEntry*>(out);
      if (current) {
        std::memcpy(out, in, f.entrySize);
        const auto* from = reinterpret_cast<const TableSettingsEntry*>(in);
        CopyField(t->identifier, sizeof t->identifier, reinterpret_cast<const BYTE*>(from->identifier),
                  sizeof from->identifier);
        CopyField(t->database, sizeof t->database, reinterpret_cast<const BYTE*>(from->database), sizeof from->database);
        CopyField(t->table, sizeof t->table, reinterpret_cast<const BYTE*>(from->table), sizeof from->table);
      } else {
        // The older table entry is 2 + 4 + 2 + 9 + 9 + 37 = 63 bytes, with the slot's numbers
        // ahead of the names.
        t->inUse = GetWord(in);
        t->offset = GetDword(in + 2);
        t->reserved = GetWord(in + 6);
        CopyField(t->identifier, sizeof t->identifier, in + 8, 9);
        CopyField(t->database, sizeof t->database, in + 17, 9);
        CopyField(t->table, sizeof t->table, in + 26, 37);
      }
    }
  }
  return true;
}

// The scan runs over all counted entries, because used ones can lie behind free ones; the first
// match wins.
int SettingsFindEntry(SettingsVariant v, const std::vector<BYTE>& block, const SettingsKey& key) {
  int n = SettingsEntryCount(block);
  for (int i = 0; i < n; ++i)
    if (KeyMatches(v, EntryAt(v, block, i), key)) return i;
  return -1;
}

// The entry number is not checked, so the -1 of a failed search must be dealt with before calling
// this.
DWORD SettingsEntryOffset(SettingsVariant v, const std::vector<BYTE>& block, int entry) {
  return Slot(v, EntryAt(v, block, entry)).offset();
}

// This is the room set aside when the slot was made, which can be more than its present record
// takes.
WORD SettingsEntryReserved(SettingsVariant v, const std::vector<BYTE>& block, int entry) {
  return Slot(v, EntryAt(v, block, entry)).reserved();
}

// Tries the key's own entry if its slot is large enough, then the first free entry that never had
// a slot, then a new entry at the end of the block. Only the block is changed; growing the data
// and storing the record are left to the caller.
int SettingsPlaceEntry(SettingsVariant v, std::vector<BYTE>* block, const SettingsKey& key, size_t needed,
                       DWORD dataEnd, DWORD* offset) {
  // An entry keeps the slot's size in a word, so a larger record could not be described.
  // SaveRecord keeps to this range before it calls.
  assert(needed > 0 && needed <= 0xFFFF);
  int chosen = SettingsFindEntry(v, *block, key);
  // With 300 bytes reserved, a record of 280 stays in place, while one of 320 gives up the entry
  // and gets a new slot.
  if (chosen >= 0 && SettingsEntryReserved(v, *block, chosen) < needed) {
    // Its slot keeps its place for nobody: free entries with a slot are not reused.
    Slot(v, EntryAt(v, *block, chosen)).setInUse(0);
    chosen = -1;
  }
  if (chosen < 0) {
    int n = SettingsEntryCount(*block);
    for (int i = 0; i < n && chosen < 0; ++i) {
      Slot s(v, EntryAt(v, *block, i));
      // A freed entry with a reserved size still describes a stretch of the data file, so being
      // free is not enough.
      if (s.inUse() == 0 && s.reserved() == 0) chosen = i;
    }
    if (chosen < 0) {
      if (n >= 0xFFFF) return -1;  // the count is a word
      // Growing may move the block, so the entry's address is worked out only after this.
      block->resize(block->size() + Facts(v).entrySize, 0);
      ++n;
      (*block)[4] = static_cast<BYTE>(n & 0xFF);
      (*block)[5] = static_cast<BYTE>(n >> 8);
      chosen = n - 1;
    }
  }
  BYTE* e = EntryAt(v, *block, chosen);
  Slot s(v, e);
  // Offset 0 means no slot yet, as the signature occupies the start of the data file. A reused
  // slot skips this and keeps its first reserved size, even for a shorter record.
  if (s.offset() == 0) {
    s.setReserved(static_cast<WORD>(needed));
    s.setOffset(dataEnd);
  }
  StoreKey(v, e, key);
  *offset = s.offset();
  return chosen;
}

// Names are wiped too, but the count stays, so the block keeps its length and SettingsPlaceEntry
// can use the entries again.
void SettingsClearSlots(SettingsVariant v, std::vector<BYTE>* block) {
  int n = SettingsEntryCount(*block);
  for (int i = 0; i < n; ++i) std::memset(EntryAt(v, *block, i), 0, Facts(v).entrySize);
}

// Only inUse is cleared; an entry that has a slot keeps it and is passed over by
// SettingsPlaceEntry. The change stays in memory until the caller writes the index.
int SettingsFreeEntries(SettingsVariant v, std::vector<BYTE>* block, const char* database,
                        const std::function<bool(const char* table)>& keep) {
  int n = SettingsEntryCount(*block), freed = 0;
  for (int i = 0; i < n; ++i) {
    BYTE* e = EntryAt(v, *block, i);
    Slot s(v, e);
    if (s.inUse() != 1) continue;
    const char* db = v == SETTINGS_CATALOG ? reinterpret_cast<CatalogSettingsEntry*>(e)->database
                                           : reinterpret_cast<TableSettingsEntry*>(e)->database;
    const char* table = v == SETTINGS_CATALOG ? reinterpret_cast<CatalogSettingsEntry*>(e)->browseTable
                                              : reinterpret_cast<TableSettingsEntry*>(e)->table;
    // The database is compared first, so keep is asked only about tables of that database.
    if (lstrcmpi(db, database ? database : "") != 0 || keep(table)) continue;
    s.setInUse(0);
    ++freed;
  }
  return freed;
}

// The offset must be tested against dataSize before the subtraction, which would otherwise wrap.
// In 44 bytes of data, 40 reserved bytes fit at offset 4 but not at 5.
bool SettingsSlotIsSound(DWORD offset, DWORD reserved, DWORD dataSize) {
  return offset >= 4 && offset <= dataSize && reserved <= dataSize - offset;
}

// Looks at no more than the first 4 bytes, so OpenRecord can pass just the signature it has read;
// slots are checked separately.
bool SettingsDataIsSound(SettingsVariant v, const BYTE* bytes, size_t size) {
  return bytes && size >= 4 &&
         (std::memcmp(bytes, Facts(v).signature, 4) == 0 || std::memcmp(bytes, Facts(v).older, 4) == 0);
}

// ---- Files ----

ActivitySettings::ActivitySettings(SettingsVariant variant, const SettingsTexts& texts)
    : variant_(variant), texts_(texts) {}

namespace {
// Empty when the working folder's path does not fit: reading and writing then fail.
std::string InWorkingFolder(HINSTANCE instance, UINT nameId) {
  char folder[KRN_MAX_PATH] = {}, name[64] = {};
  if (!DLLGETVORNOWORKINGPATH(folder, sizeof folder)) return {};
  LoadString(instance, nameId, name, sizeof name);
  std::string path = folder;
  // The folder may already end in a separator, as a drive's root does, and then gets no second
  // one.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + name;
}
}  // namespace

std::string ActivitySettings::IndexPath() const { return InWorkingFolder(texts_.instance, texts_.indexFile); }
std::string ActivitySettings::DataPath() const { return InWorkingFolder(texts_.instance, texts_.dataFile); }

void ActivitySettings::Status(HWND owner, UINT id) const {
  STRGWRITETEXT(owner, texts_.instance, STRG_STATUS, nullptr, 0, static_cast<WORD>(id), 0);
}

void ActivitySettings::Message(HWND owner, UINT id) const {
  STRGWRITETEXT(owner, texts_.instance, STRG_MESSAGEBOX, nullptr, static_cast<WORD>(texts_.errorCaption),
                static_cast<WORD>(id), MB_OK | MB_ICONHAND);
}

// On false the block has not been touched. A new index made here exists only in memory until
// something is saved.
bool ActivitySettings::LoadIndex(HWND owner, std::vector<BYTE>* block) const {
  std::vector<BYTE> bytes;
  bool exists = false;
  if (!ReadWholeFile(IndexPath(), &bytes, &exists)) return false;
  if (!exists) {
    *block = SettingsNewIndex(variant_);
    return true;
  }
  if (!SettingsDecodeIndex(variant_, bytes.data(), bytes.size(), block)) {
    // A damaged index is left behind: the next save writes a new one.
    Status(owner, texts_.wrongSignature);
    *block = SettingsNewIndex(variant_);
  }
  return true;
}

// 0 can stand for no record because a sound slot starts at 4 or later. An index that cannot be
// read gives the same answer.
DWORD ActivitySettings::FindRecord(HWND owner, const SettingsKey& key) const {
  std::vector<BYTE> block;
  if (!LoadIndex(owner, &block)) return 0;
  int entry = SettingsFindEntry(variant_, block, key);
  return entry < 0 ? 0 : SettingsEntryOffset(variant_, block, entry);
}

// A returned handle belongs to the caller, who ends with CloseRecord. On failure the file is
// already closed and the done text shown, so CloseRecord is not needed.
HFILE ActivitySettings::OpenRecord(HWND owner, DWORD offset, void* header) const {
  Status(owner, texts_.reading);
  OFSTRUCT of;
  HFILE f = OpenFile(DataPath().c_str(), &of, OF_READ);
  bool ok = f != HFILE_ERROR;
  if (ok) {
    BYTE signature[4] = {};
    LONG size = _llseek(f, 0, 2);
    _llseek(f, 0, 0);
    // Only the header is known to fit, because the entry's reserved size is not passed in; the
    // body readers must notice a short file themselves. Offset 0, FindRecord's answer for no
    // record, fails here and brings up the message, so test for it first.
    ok = _lread(f, signature, 4) == 4 && SettingsDataIsSound(variant_, signature, 4) && size >= 0 &&
         SettingsSlotIsSound(offset, SETTINGS_HEADER_SIZE(variant_), static_cast<DWORD>(size));
    ok = ok && _llseek(f, static_cast<LONG>(offset), 0) == static_cast<LONG>(offset);
    UINT n = SETTINGS_HEADER_SIZE(variant_);
    ok = ok && _lread(f, header, n) == n;
  }
  if (!ok) {
    if (f != HFILE_ERROR) _lclose(f);
    Message(owner, texts_.cannotRead);
    Status(owner, texts_.done);
    return HFILE_ERROR;
  }
  return f;
}

// The caller reports through ok whether the body was read; a failure shows the message before the
// done text.
void ActivitySettings::CloseRecord(HWND owner, HFILE file, bool ok) const {
  if (file != HFILE_ERROR) _lclose(file);
  if (!ok) Message(owner, texts_.cannotRead);
  Status(owner, texts_.done);
}

bool ActivitySettings::WriteIndex(HWND owner, const std::vector<BYTE>& block) const {
  // Stamping a copy leaves the caller's block as it is and completes the conversion of an older
  // index.
  std::vector<BYTE> out = block;
  std::memcpy(out.data(), Facts(variant_).signature, 4);
  return WriteWholeFile(IndexPath(), out.data(), out.size());
}

// Each stage runs only if the ones before it succeeded: build the record in a scratch file, load
// index and data whole, place the key, write both files. Until the last stage only the scratch
// file has been written, so a failing writeBody leaves the saved records untouched.
bool ActivitySettings::SaveRecord(HWND owner, const SettingsKey& key, const void* header,
                                  const std::function<bool(HFILE file)>& writeBody) const {
  Status(owner, texts_.writing);
  bool ok = false;
  // The record is written by the kernel's writers into a scratch file first: its whole
  // size decides whether the slot still holds it.
  std::vector<BYTE> record;
  // The process id keeps two running programs from writing the same scratch file.
  std::string scratch = DataPath().empty() ? std::string() : DataPath() + ".~rec" + std::to_string(getpid());
  OFSTRUCT of;
  HFILE f = scratch.empty() ? HFILE_ERROR : OpenFile(scratch.c_str(), &of, OF_CREATE | OF_READWRITE);
  if (f != HFILE_ERROR) {
    UINT n = SETTINGS_HEADER_SIZE(variant_);
    ok = _lwrite(f, static_cast<LPCSTR>(header), n) == n && writeBody(f);
    LONG size = ok ? _llseek(f, 0, 2) : -1;
    // The upper limit is what the entry's reserved word can hold. The seek back to 0 makes the
    // read below start at the header.
    ok = ok && size > 0 && size <= 0xFFFF && _llseek(f, 0, 0) == 0;
    if (ok) {
      record.resize(static_cast<size_t>(size));
      ok = _lread(f, record.data(), static_cast<UINT>(size)) == static_cast<UINT>(size);
    }
    _lclose(f);
    // Runs after a failed write as well, once the handle is closed.
    FLTLREMOVE(scratch.c_str());
  }

  std::vector<BYTE> block, data;
  bool exists = false;
  DWORD offset = 0;
  ok = ok && LoadIndex(owner, &block) && ReadWholeFile(DataPath(), &data, &exists);
  if (ok) {
    // A missing data file arrives here with no bytes and takes this branch too, even when an index
    // still exists.
    if (!SettingsDataIsSound(variant_, data.data(), data.size())) {
      // A new or damaged data file starts again; no slot of the old one is trusted.
      data.assign(Facts(variant_).signature, Facts(variant_).signature + 4);
      SettingsClearSlots(variant_, &block);
    }
    int n = SettingsEntryCount(block);
    for (int i = 0; i < n; ++i) {
      Slot s(variant_, EntryAt(variant_, block, i));
      // Wiping entries whose slot leaves the data keeps the copy below inside the buffer. If the
      // key's own entry is wiped, it gets a new slot at the end.
      if (s.offset() && !SettingsSlotIsSound(s.offset(), s.reserved(), static_cast<DWORD>(data.size())))
        std::memset(EntryAt(variant_, block, i), 0, Facts(variant_).entrySize);
    }
    ok = SettingsPlaceEntry(variant_, &block, key, record.size(), static_cast<DWORD>(data.size()), &offset) >= 0;
  }
  if (ok) {
    // Only a new slot makes the data grow: with 500 bytes of data, a 151-byte record goes to
    // offset 500 and the file becomes 651 bytes. In a reused slot, a shorter record leaves the old
    // one's tail behind it.
    if (data.size() < offset + record.size()) data.resize(offset + record.size(), 0);
    std::memcpy(data.data() + offset, record.data(), record.size());
    ok = WriteWholeFile(DataPath(), data.data(), data.size()) && WriteIndex(owner, block);
  }
  if (ok) {
    Status(owner, texts_.done);
  } else {
    STRGWRITETEXT(owner, texts_.instance, STRG_MESSAGEBOX, nullptr, static_cast<WORD>(texts_.errorCaption),
                  static_cast<WORD>(texts_.cannotWrite), MB_OK | MB_ICONHAND);
  }
  return ok;
}

// A block over 65535 bytes is refused before anything is written, since its length would not fit
// in the two bytes.
BOOL SettingsWriteLengthBlock(HFILE file, HGLOBAL block) {
  DWORD size = block ? GlobalSize(block) : 0;
  if (size > 0xFFFF) return FALSE;
  BYTE head[2] = {static_cast<BYTE>(size & 0xFF), static_cast<BYTE>(size >> 8)};
  if (_lwrite(file, reinterpret_cast<LPCSTR>(head), 2) != 2) return FALSE;
  if (!size) return TRUE;
  const char* p = static_cast<const char*>(GlobalLock(block));
  BOOL ok = p && _lwrite(file, p, static_cast<UINT>(size)) == size;
  GlobalUnlock(block);
  return ok;
}

// On failure the handle is null and nothing stays allocated, though the file position may have
// moved. On success the caller owns the block.
BOOL SettingsReadLengthBlock(HFILE file, HGLOBAL* block) {
  BYTE head[2];
  *block = nullptr;
  if (_lread(file, head, 2) != 2) return FALSE;
  WORD n = GetWord(head);
  if (!n) return TRUE;
  // The extra zeroed byte puts a NUL behind the n bytes, so text can be used as a string.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1u);
  if (!h) return FALSE;
  char* p = static_cast<char*>(GlobalLock(h));
  bool ok = _lread(file, p, n) == n;
  GlobalUnlock(h);
  if (!ok) {
    GlobalFree(h);
    return FALSE;
  }
  *block = h;
  return TRUE;
}
