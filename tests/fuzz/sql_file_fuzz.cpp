// Feeds arbitrary bytes to the SQL file reader: it must refuse or accept every input
// without reading outside it, and an accepted file must survive writing and reading back.
#include <cstdlib>
#include <cstring>

#include "sqldoc/sql_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SqlFileImage image;
  if (SqlParseFile(data, size, &image) != SqlFileError::none) return 0;
  std::vector<BYTE> written;
  SqlEncodeFile(image, &written);
  SqlFileImage back;
  if (SqlParseFile(written.data(), written.size(), &back) != SqlFileError::none) std::abort();
  if (back.hasText != image.hasText || back.text != image.text || back.view != image.view) std::abort();
  if (std::memcmp(back.header.database, image.header.database, sizeof image.header.database)) std::abort();
  if (back.header.skipErrors != image.header.skipErrors) std::abort();
  return 0;
}
