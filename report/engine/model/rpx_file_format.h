// The report file's container: a flat sequence of records, each a 32-bit length (the
// whole record), a 16-bit type and its data. Little-endian throughout.
//
// Reading never trusts a length: a record must be at least 8 bytes and lie wholly in
// the file, and every field read through RpxRecordView is checked against the
// record's own length (a field beyond it reads as 0 or empty), so no loader can read
// past a record, past the file or past a field's own stated length. This header holds
// no engine state, so the same code serves the loader and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#define RPXREC_HEADER 1
#define RPXREC_CLIENTDATA 3
#define RPXREC_INPUTTABLE 4
#define RPXREC_LEVEL 5
#define RPXREC_BLOCK 6
#define RPXREC_OLDLINE 7
#define RPXREC_OLDFIELD 8
#define RPXREC_GRAPHIC 9
#define RPXREC_EXPRCONTEXT 10
#define RPXREC_LINK 11
#define RPXREC_SKIPPED 12
#define RPXREC_PRINTER 13
#define RPXREC_PAGESETUP 14
#define RPXREC_VARIABLES 15
#define RPXREC_PICTURE 16
#define RPXREC_TOTALS 17
#define RPXREC_TEXT 18
#define RPXREC_TABS 19
#define RPXREC_CROSSTABS 21
#define RPXREC_INPUT 22
#define RPXREC_DATEFORMAT 23
#define RPXREC_LINE 24
#define RPXREC_FIELD 25

#define RPX_FILEVERSION 103
#define RPX_OLDFILEVERSION 102
#define RPX_HEADERSIZE 36
// A record longer than this is refused as damage (no stored picture comes near it).
#define RPX_MAXRECORD (64u << 20)

// One record of a file held in memory.
class RpxRecordView {
 public:
  RpxRecordView() = default;
  RpxRecordView(const uint8_t* record, uint32_t length) : p_(record), n_(length) {}
  uint32_t length() const { return n_; }
  uint16_t type() const { return Word(4); }
  const uint8_t* data() const { return p_; }
  uint8_t Byte(uint32_t at) const { return at < n_ ? p_[at] : 0; }
  uint16_t Word(uint32_t at) const { return static_cast<uint16_t>(Byte(at) | (Byte(at + 1) << 8)); }
  int16_t Short(uint32_t at) const { return static_cast<int16_t>(Word(at)); }
  uint32_t Long(uint32_t at) const { return Word(at) | (static_cast<uint32_t>(Word(at + 2)) << 16); }
  // The NUL-terminated text at `at`, at most `max` characters and never past the record.
  std::string Text(uint32_t at, size_t max) const;
  // `count` bytes at `at`; false (nothing copied) when they do not lie in the record.
  bool Bytes(uint32_t at, uint32_t count, const uint8_t** out) const;
  // A name block (16-bit length, text) at `at`: the text, cut at its stated length.
  std::string NameBlock(uint32_t at, size_t max) const;
  // Walks a chunk list starting at `at` (0: none): tag, data and data length of each
  // chunk that lies wholly in the record; ends at tag 0 or at the first damaged chunk.
  void Chunks(uint32_t at, const std::function<void(uint16_t tag, const RpxRecordView& data)>& each) const;

 private:
  const uint8_t* p_ = nullptr;
  uint32_t n_ = 0;
};

enum class RpxFileError { none, notReportFile, badVersion, damaged };

// Splits a file into records: the first must be the 36-byte header of type 1 to 14.
// A record shorter than 8 bytes or running past the file's end makes the file damaged
// (the records before it are still listed). `version` gets the header's version.
RpxFileError RpxSplitRecords(const uint8_t* file, size_t size, std::vector<RpxRecordView>* records, uint16_t* version);

// The header's signature test: "ZKVRPX" and its NUL at offset 6.
bool RpxHasSignature(const RpxRecordView& header);

// A tab-stop table (record 19) as blocks of 10-byte entries; an old table (form 0,
// 8-byte entries) is converted. Blocks that run past the table end the table there.
// `blocks` gets each block's bytes (count, flags, entries).
void RpxReadTabTable(const RpxRecordView& record, std::vector<std::vector<uint8_t>>* blocks);

// Builds one record: zero-filled, its head written when finished.
class RpxRecordBuilder {
 public:
  RpxRecordBuilder(uint16_t type, size_t size) : bytes_(size, 0) { Word(4, type); }
  void Byte(size_t at, uint8_t v) { Grow(at + 1); bytes_[at] = v; }
  void Word(size_t at, uint16_t v) { Byte(at, v & 0xFF); Byte(at + 1, v >> 8); }
  void Long(size_t at, uint32_t v) { Word(at, v & 0xFFFF); Word(at + 2, static_cast<uint16_t>(v >> 16)); }
  void Bytes(size_t at, const void* data, size_t count);
  // Text and NUL, at most `field` bytes including the NUL.
  void Text(size_t at, const char* text, size_t field);
  size_t size() const { return bytes_.size(); }
  void Grow(size_t size) { if (bytes_.size() < size) bytes_.resize(size, 0); }
  // The finished record with its length in front.
  const std::vector<uint8_t>& Finish();

 private:
  std::vector<uint8_t> bytes_;
};

// Appends a name block (length L = text + NUL rounded up to even, then the text).
size_t RpxPutNameBlock(RpxRecordBuilder* b, size_t at, const char* text);
// Appends a chunk (tag, length, data) at `at`; answers the offset after it.
size_t RpxPutChunk(RpxRecordBuilder* b, size_t at, uint16_t tag, const std::vector<uint8_t>& data);
