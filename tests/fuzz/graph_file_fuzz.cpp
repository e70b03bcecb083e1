// Feeds arbitrary bytes to the graph file reader: it must refuse or accept every input
// without reading outside it, and an accepted file must survive writing and reading back
// (an old version is written as version 1, without its description).
#include <cstdlib>
#include <cstring>

#include "graph/grf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string description;
  GrfDecodeDescription(data, size, &description);
  GraphFileImage image;
  GrfDecode read = GrfDecodeFile(data, size, &image);
  if (read == GrfDecode::Damaged) return 0;
  std::string written = GrfEncodeFile(image);
  GraphFileImage back;
  if (GrfDecodeFile(reinterpret_cast<const BYTE*>(written.data()), written.size(), &back) != GrfDecode::Ok) std::abort();
  if (std::memcmp(&back.settings, &image.settings, sizeof image.settings) != 0) std::abort();
  if (back.columns.size() != image.columns.size() || back.numericCount != image.numericCount) std::abort();
  for (size_t i = 0; i < image.columns.size(); ++i)
    if (std::memcmp(&back.columns[i], &image.columns[i], sizeof image.columns[i]) != 0) std::abort();
  if (back.description != image.description) std::abort();
  if (!GrfDecodeDescription(reinterpret_cast<const BYTE*>(written.data()), written.size(), &description) ||
      description != image.description)
    std::abort();
  return 0;
}
