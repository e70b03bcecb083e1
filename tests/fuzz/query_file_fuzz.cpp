// Feeds arbitrary bytes to the query file reader: it must refuse or accept every input
// without reading outside it, and an accepted file must survive writing and reading back.
#include <cstdlib>
#include <cstring>

#include "query/query_file_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool passOver : {false, true}) {
    QryFileImage image;
    if (QryParseQueryFile(data, size, &image, passOver) != QryFileError::none) continue;
    std::vector<BYTE> written;
    if (!QryEncodeQueryFile(image, &written)) std::abort();
    QryFileImage back;
    if (QryParseQueryFile(written.data(), written.size(), &back) != QryFileError::none) std::abort();
    if (back.records.size() != image.records.size()) std::abort();
    if (std::memcmp(back.header.database, image.header.database, sizeof image.header.database)) std::abort();
  }
  return 0;
}
