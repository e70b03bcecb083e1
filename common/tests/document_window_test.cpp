// A file document's native data: the file it writes, read back behind a head, the
// temporary file gone whatever happened, and nothing for a file that fails or is too large.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/document_window.h"

namespace {

bool Exists(const std::string& path) {
  OFSTRUCT of;
  return !path.empty() && OpenFile(path.c_str(), &of, OF_EXIST) != HFILE_ERROR;
}

TEST(DocNativeData, TheWrittenFileBehindItsHeadOrNothing) {
  struct Case {
    const char* name;
    bool writes;
    std::string bytes;
    const char* head;
    LONG tooLarge;
    bool block;
  } cases[] = {
      {"file behind a head", true, "FILE", "HW", 10, true},
      {"file alone", true, "FILE", "", 10, true},
      {"one byte below the limit", true, std::string(9, 'x'), "", 10, true},
      {"at the limit", true, std::string(10, 'x'), "", 10, false},
      {"writer fails", false, "PART", "HW", 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string temp;
    UINT headSize = static_cast<UINT>(std::strlen(c.head));
    HGLOBAL block = DocNativeData(
        [&](LPCSTR path) {
          temp = path;
          OFSTRUCT of;
          HFILE file = OpenFile(path, &of, OF_CREATE | OF_WRITE);
          if (file == HFILE_ERROR) return false;
          _lwrite(file, c.bytes.data(), static_cast<UINT>(c.bytes.size()));
          _lclose(file);
          return c.writes;
        },
        c.head, headSize, c.tooLarge);
    EXPECT_FALSE(temp.empty());
    EXPECT_FALSE(Exists(temp)) << "the temporary file stays behind";
    ASSERT_EQ(block != nullptr, c.block);
    if (!block) continue;
    std::string expected = std::string(c.head) + c.bytes;
    ASSERT_GE(GlobalSize(block), expected.size());
    const char* p = static_cast<const char*>(GlobalLock(block));
    EXPECT_EQ(std::string(p, expected.size()), expected);
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

}  // namespace
