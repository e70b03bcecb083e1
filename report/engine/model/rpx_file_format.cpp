// The report file's container (see the header).
#include "report/engine/model/rpx_file_format.h"

#include <cstring>

// Stops at a zero byte, at max characters or at the end of the record, whichever comes first. An
// offset behind the end gives an empty string.
std::string RpxRecordView::Text(uint32_t at, size_t max) const {
  std::string out;
  for (uint32_t i = at; i < n_ && out.size() < max && p_[i]; ++i) out.push_back(static_cast<char>(p_[i]));
  return out;
}

bool RpxRecordView::Bytes(uint32_t at, uint32_t count, const uint8_t** out) const {
  // The first test keeps the subtraction from wrapping. Adding at and count instead could overflow
  // and let a huge count through.
  if (at > n_ || n_ - at < count) return false;
  *out = p_ + at;
  return true;
}

// The stored length counts the terminator, so a text that reaches it is cut one short: length 4
// over "abcdef" gives "abc". Length 0 gives an empty name.
std::string RpxRecordView::NameBlock(uint32_t at, size_t max) const {
  uint16_t length = Word(at);
  std::string text = Text(at + 2, max);
  if (text.size() >= length) text.resize(length ? length - 1u : 0u);
  return text;
}

void RpxRecordView::Chunks(uint32_t at, const std::function<void(uint16_t, const RpxRecordView&)>& each) const {
  // Offset 0 stands for "no chunks", as a record begins with its own length there.
  if (!at) return;
  // Every chunk takes at least 4 bytes, so the walk ends within the record.
  while (at <= n_ && n_ - at >= 2) {
    uint16_t tag = Word(at);
    if (!tag || n_ - at < 4) return;
    uint16_t length = Word(at + 2);
    const uint8_t* data = nullptr;
    // A chunk that runs past the record ends the walk and is not handed on; those before it
    // already were.
    if (!Bytes(at + 4, length, &data)) return;
    each(tag, RpxRecordView(data, length));
    at += 4u + length;
  }
}

RpxFileError RpxSplitRecords(const uint8_t* file, size_t size, std::vector<RpxRecordView>* records,
                             uint16_t* version) {
  records->clear();
  *version = 0;
  size_t at = 0;
  // A record is accepted only if it fits in what is left, so `at` never passes size and the
  // subtraction cannot wrap.
  while (size - at >= 8) {
    uint32_t length = RpxRecordView(file + at, 8).Long(0);
    uint16_t type = RpxRecordView(file + at, 8).Word(4);
    // The first record decides whether this is a report at all. The same bad length is "not a
    // report file" in the first record and "damaged" in a later one.
    if (records->empty() && (type < 1 || type > 14 || length != RPX_HEADERSIZE)) return RpxFileError::notReportFile;
    if (length < 8 || length > RPX_MAXRECORD || length > size - at)
      return records->empty() ? RpxFileError::notReportFile : RpxFileError::damaged;
    records->emplace_back(file + at, length);
    at += length;
  }
  if (records->empty()) return RpxFileError::notReportFile;
  if (at != size) return RpxFileError::damaged;  // a piece of a record at the end
  const RpxRecordView& header = records->front();
  // Checked after the whole file is split, so damage further on is reported ahead of a wrong
  // signature or version.
  if (header.type() != RPXREC_HEADER || !RpxHasSignature(header)) return RpxFileError::notReportFile;
  *version = header.Word(14);
  // The version is already stored at this point, so the caller can read it even with badVersion.
  if (*version != RPX_FILEVERSION && *version != RPX_OLDFILEVERSION) return RpxFileError::badVersion;
  return RpxFileError::none;
}

bool RpxHasSignature(const RpxRecordView& header) {
  const uint8_t* sig = nullptr;
  // The signature follows the 4-byte length and 2-byte type, and is compared without a terminator.
  return header.Bytes(6, 7, &sig) && std::memcmp(sig, "ZKVRPX", 7) == 0;
}

// Turns both table forms into blocks of one shape: 4 bytes of count and flags, then 10 bytes per
// entry. Form 0 stores 8 bytes per entry, so a block of two takes 20 bytes in the file and 24
// here.
void RpxReadTabTable(const RpxRecordView& record, std::vector<std::vector<uint8_t>>* blocks) {
  blocks->clear();
  uint32_t size = record.Long(6);
  uint16_t form = record.Word(10);
  const uint8_t* table = nullptr;
  if (!size || !record.Bytes(16, size, &table)) return;
  RpxRecordView t(table, size);
  unsigned entry = form == 0 ? 8 : 10;
  for (uint32_t at = 0; size - at >= 4;) {
    int16_t count = t.Short(at);
    uint16_t flags = t.Word(at + 2);
    // Dividing the remaining size avoids a product that could overflow. Blocks read before a bad
    // one are kept.
    if (count < 0 || (size - at - 4) / entry < static_cast<uint32_t>(count)) return;
    std::vector<uint8_t> bytes(4 + 10u * static_cast<unsigned>(count), 0);
    auto put = [&](size_t o, uint16_t v) {
      bytes[o] = static_cast<uint8_t>(v & 0xFF);
      bytes[o + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(0, static_cast<uint16_t>(count));
    put(2, form == 0 ? (flags & 1) : flags);
    for (int i = 0; i < count; ++i) {
      uint32_t e = at + 4 + entry * static_cast<unsigned>(i);
      size_t o = 4 + 10u * static_cast<unsigned>(i);
      for (unsigned w = 0; w < 4; ++w) put(o + 2 * w, t.Word(e + 2 * w));
      // Form 0 has no fifth word, so each entry gets bit 0 of its block's flags in that place.
      put(o + 8, form == 0 ? (flags & 1) : t.Word(e + 8));
    }
    blocks->push_back(std::move(bytes));
    at += 4 + entry * static_cast<unsigned>(count);
  }
}

void RpxRecordBuilder::Bytes(size_t at, const void* data, size_t count) {
  // Nothing to copy also means data may be null, as with an empty vector.
  if (!count) return;
  Grow(at + count);
  std::memcpy(bytes_.data() + at, data, count);
}

// `field` is the width with the terminator: 8 lets 7 characters through, 0 writes just the
// terminator. Null is written as an empty text.
void RpxRecordBuilder::Text(size_t at, const char* text, size_t field) {
  size_t n = text ? strnlen(text, field ? field - 1 : 0) : 0;
  Grow(at + n + 1);
  if (n) std::memcpy(bytes_.data() + at, text, n);
  bytes_[at + n] = 0;
}

// The length goes in last, when the final size is known. The reference is to the builder's own
// buffer.
const std::vector<uint8_t>& RpxRecordBuilder::Finish() {
  Long(0, static_cast<uint32_t>(bytes_.size()));
  return bytes_;
}

size_t RpxPutNameBlock(RpxRecordBuilder* b, size_t at, const char* text) {
  size_t n = std::strlen(text);
  // Characters plus terminator, rounded up to even: "ab" and "abc" both give 4, and the next free
  // offset is at + 6.
  size_t length = (n + 2) & ~size_t{1};
  b->Word(at, static_cast<uint16_t>(length));
  b->Text(at + 2, text, n + 1);
  // Text stops at its terminator, so the padding byte of an even-length text has to be added here.
  b->Grow(at + 2 + length);
  return at + 2 + length;
}

// The length is stored in 16 bits, so data may hold at most 65535 bytes. Returns the offset where
// the next chunk goes.
size_t RpxPutChunk(RpxRecordBuilder* b, size_t at, uint16_t tag, const std::vector<uint8_t>& data) {
  b->Word(at, tag);
  b->Word(at + 2, static_cast<uint16_t>(data.size()));
  b->Bytes(at + 4, data.data(), data.size());
  b->Grow(at + 4 + data.size());
  return at + 4 + data.size();
}
