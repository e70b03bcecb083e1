// The activity settings files: catalog and table windows keep their layout per object
// (window rectangle and show state, column and display settings, sort order, and for
// table windows the chosen key columns) in a pair of files in the kernel's working
// folder. The index file maps a key to a slot of the data file; the data file holds one
// record per slot. One implementation serves both variants (catalog: CATINFO, table:
// TBLINFO).
//
// Index file: signature (4), entry count (2), entries. Data file: signature (4), then
// records at the offsets the entries name. Records never move; a slot is reused in place
// while the record fits, else its entry is freed and a new slot appended.
//
// Invariants the operations keep:
// - the index on disk never names a slot whose record was not written: a save writes the
//   data file first, then the index, each to a temporary file renamed into place;
// - a damaged index or data file (wrong signature, short, slots outside the data) is
//   never trusted: loading shows the wrong-signature note and starts from an empty
//   index, and the next save writes both files afresh;
// - an older index ("CA1O"/"TA1O") is read into the current entry layout and written
//   back in the current one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/win.h"

enum SettingsVariant { SETTINGS_CATALOG = 0, SETTINGS_TABLE = 1 };

#pragma pack(push, 1)
struct CatalogSettingsEntry {
  WORD inUse;
  char user[65];
  char database[65];
  char identifier[9];
  char browseTable[65];
  DWORD offset;
  WORD reserved;
  BYTE spare[20];
};
static_assert(sizeof(CatalogSettingsEntry) == 232 && offsetof(CatalogSettingsEntry, database) == 67 &&
              offsetof(CatalogSettingsEntry, identifier) == 132 && offsetof(CatalogSettingsEntry, browseTable) == 141 &&
              offsetof(CatalogSettingsEntry, offset) == 206 && offsetof(CatalogSettingsEntry, reserved) == 210);

struct TableSettingsEntry {
  WORD inUse;
  DWORD offset;
  WORD reserved;
  char identifier[9];
  char database[65];
  char table[57];
};
static_assert(sizeof(TableSettingsEntry) == 139 && offsetof(TableSettingsEntry, identifier) == 8 &&
              offsetof(TableSettingsEntry, database) == 17 && offsetof(TableSettingsEntry, table) == 82);

struct TableSettingsHeader {
  WORD flags;  // bit 0 browse mode, bit 1 form view
  WORD showState;  // 0 normal, 1 minimized, 2 maximized
  LONG left, top, right, bottom;  // device-independent units, MDI client coordinates
  BYTE reserved[20];
};
static_assert(sizeof(TableSettingsHeader) == 40);

struct CatalogSettingsHeader {
  WORD flags;  // bit 0 columns read-only
  WORD showState;
  LONG left, top, right, bottom;
  char tableName[65];
  WORD command;
  WORD systemTables;
  WORD formView;
  BYTE reserved[20];
};
static_assert(sizeof(CatalogSettingsHeader) == 111 && offsetof(CatalogSettingsHeader, tableName) == 20 &&
              offsetof(CatalogSettingsHeader, command) == 85 && offsetof(CatalogSettingsHeader, formView) == 89);
#pragma pack(pop)

#define SETTINGS_HEADER_SIZE(v) ((v) == SETTINGS_CATALOG ? 111 : 40)
#define SETTINGS_NEW_ENTRIES 10

// The key of a window: database and identifier compare without regard to case, user
// (catalog only) and table exactly.
struct SettingsKey {
  const char* database;
  const char* user;  // catalog variant
  const char* identifier;
  const char* table;  // the browse table of a catalog window, creator.table of a table window
};

// What the variant's messages are: the module's string table and its ids.
struct SettingsTexts {
  HINSTANCE instance;
  UINT indexFile, dataFile;  // file names
  UINT reading, writing, done, cannotRead, cannotWrite, wrongSignature;
  UINT errorCaption;
};

// ---- The index codec (no files; what a reader of the outside bytes goes through) ----
// The index block of file bytes: 6 + n × current entry size bytes with the signature
// the file had; older entries are copied field by field. False for damaged bytes.
bool SettingsDecodeIndex(SettingsVariant variant, const BYTE* bytes, size_t size, std::vector<BYTE>* block);
// A new index: 10 empty entries.
std::vector<BYTE> SettingsNewIndex(SettingsVariant variant);
size_t SettingsEntrySize(SettingsVariant variant);
WORD SettingsEntryCount(const std::vector<BYTE>& block);
// The in-use entry of the key, or -1.
int SettingsFindEntry(SettingsVariant variant, const std::vector<BYTE>& block, const SettingsKey& key);
// Places the key for a record of `needed` bytes in a data file of `dataEnd` bytes;
// answers the entry and the record's offset.
int SettingsPlaceEntry(SettingsVariant variant, std::vector<BYTE>* block, const SettingsKey& key, size_t needed,
                       DWORD dataEnd, DWORD* offset);
DWORD SettingsEntryOffset(SettingsVariant variant, const std::vector<BYTE>& block, int entry);
WORD SettingsEntryReserved(SettingsVariant variant, const std::vector<BYTE>& block, int entry);
// Forgets every slot (the data file was restarted): entries free, offsets 0.
void SettingsClearSlots(SettingsVariant variant, std::vector<BYTE>* block);
// Frees the in-use entries of `database` whose table `keep` refuses; answers how many.
int SettingsFreeEntries(SettingsVariant variant, std::vector<BYTE>* block, const char* database,
                        const std::function<bool(const char* table)>& keep);
// A record's place is sound when it lies after the signature and inside the data.
bool SettingsSlotIsSound(DWORD offset, DWORD reserved, DWORD dataSize);
// The data file's bytes are a data file of the variant (a signature, current or older).
bool SettingsDataIsSound(SettingsVariant variant, const BYTE* bytes, size_t size);

// ---- The files ----
// The files of the variant, named by the kernel's working folder and the module's texts.
class ActivitySettings {
 public:
  ActivitySettings(SettingsVariant variant, const SettingsTexts& texts);
  std::string IndexPath() const;
  std::string DataPath() const;

  // Loads the index; a missing file gives a new index, a damaged one a new index after
  // the wrong-signature note. False only when the file cannot be read at all.
  bool LoadIndex(HWND owner, std::vector<BYTE>* block) const;
  // The record offset of the key's entry (0: none).
  DWORD FindRecord(HWND owner, const SettingsKey& key) const;
  // Opens the data file at a record and reads its header; the file is left after the
  // header for the body readers. HFILE_ERROR when the record cannot be read (the
  // cannot-read message has then been shown).
  HFILE OpenRecord(HWND owner, DWORD offset, void* header) const;
  void CloseRecord(HWND owner, HFILE file, bool ok) const;
  // Writes the record of the key: the header, then what writeBody writes to the file.
  // Shows the writing and done texts, or the cannot-write message.
  bool SaveRecord(HWND owner, const SettingsKey& key, const void* header,
                  const std::function<bool(HFILE file)>& writeBody) const;
  // Writes the index block back (temporary file, renamed into place).
  bool WriteIndex(HWND owner, const std::vector<BYTE>& block) const;

  SettingsVariant variant() const { return variant_; }

 private:
  void Status(HWND owner, UINT id) const;
  void Message(HWND owner, UINT id) const;
  SettingsVariant variant_;
  SettingsTexts texts_;
};

// A length block: a 2-byte length n and n bytes; n = 0 stands for no block. Reading
// answers a new moveable block for n > 0 and 0 for n = 0.
BOOL SettingsWriteLengthBlock(HFILE file, HGLOBAL block);
BOOL SettingsReadLengthBlock(HFILE file, HGLOBAL* block);
