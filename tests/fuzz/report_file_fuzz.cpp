// Feeds arbitrary bytes to the report file's record reader: splitting a file into
// records and every variable part a loader walks (name blocks, chunk lists, texts,
// the tab-stop table) must stay inside the record whatever its lengths say.
#include <cstdlib>

#include "report/engine/model/rpx_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<RpxRecordView> records;
  uint16_t version = 0;
  RpxSplitRecords(data, size, &records, &version);
  size_t total = 0;
  for (const RpxRecordView& r : records) {
    if (r.data() < data || r.data() + r.length() > data + size) std::abort();
    total += r.length();
    size_t sum = r.NameBlock(6 + r.Word(22), 64).size() + r.Text(6 + r.Word(102) + 2, 63).size() + r.Text(r.Word(14), 63).size();
    r.Chunks(r.Word(32) ? 6 + r.Word(32) : 0, [&](uint16_t tag, const RpxRecordView& d) {
      if (d.data() < r.data() || d.data() + d.length() > r.data() + r.length()) std::abort();
      sum += tag + d.Word(0) + d.Text(2, 64).size();
    });
    std::vector<std::vector<uint8_t>> blocks;
    RpxReadTabTable(r, &blocks);
    for (const auto& b : blocks)
      if (b.size() != 4 + 10u * static_cast<unsigned>(b[0] | (b[1] << 8))) std::abort();
    if (sum == 0xFFFFFFFF) std::abort();
  }
  if (total > size) std::abort();
  return 0;
}
