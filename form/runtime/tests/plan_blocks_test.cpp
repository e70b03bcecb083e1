// The plan blocks' layout as the form file stores it, and the search of a table's section
// of the update keys: without regard to case, past sections that hold no pair, and never
// past the block's end.
#include "form/runtime/plan_blocks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Section(std::initializer_list<const char*> pairs) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(pairs.size() / 2);
  for (const char* name : pairs) s += std::string(name) + '\0';
  return s;
}

TEST(PlanBlocks, ALinkListIsItsCountAndRecordsOf288Bytes) {
  EXPECT_EQ(FormLinkListSize(0), 2u);
  EXPECT_EQ(FormLinkListSize(3), 2u + 3 * 288);
  alignas(2) BYTE block[2 + 2 * 288] = {};
  auto* head = reinterpret_cast<FormLinkListHead*>(block);
  head->count = 2;
  lstrcpy(FormLinkEntries(head)[1].dependentColumn, "DEPTNO");
  EXPECT_STREQ(reinterpret_cast<const char*>(block + 2 + 288 + 203), "DEPTNO");
}

TEST(PlanBlocks, FindsTheSectionOfATableWithoutRegardToCase) {
  std::string keys = Section({"SYSADM.EMP", "EMPNO"}) + Section({}) +
                     Section({"SYSADM.DEPT", "DEPTNO", "SYSADM.DEPT", "NAME"}) + std::string(1, '\0');
  struct Case {
    const char* table;
    int offset;  // -1: none
  } cases[] = {
      {"SYSADM.EMP", 0}, {"sysadm.dept", 2 + 11 + 6 + 2}, {"SYSADM.DEPTNO", -1}, {"", -1}, {"EMPNO", -1},
  };
  for (const Case& c : cases) {
    const SqleStoredKey* found = FormFindKeySection(keys.data(), static_cast<DWORD>(keys.size()), c.table);
    if (c.offset < 0) {
      EXPECT_EQ(found, nullptr) << c.table;
    } else {
      ASSERT_NE(found, nullptr) << c.table;
      EXPECT_EQ(reinterpret_cast<const char*>(found) - keys.data(), c.offset) << c.table;
    }
  }
  const auto* dept = FormFindKeySection(keys.data(), static_cast<DWORD>(keys.size()), "SYSADM.DEPT");
  EXPECT_EQ(dept->count, 2);
  EXPECT_EQ(FormKeySectionSize(dept, static_cast<DWORD>(keys.data() + keys.size() - reinterpret_cast<const char*>(dept))),
            2u + 12 + 7 + 12 + 5);
  EXPECT_EQ(FormFindKeySection(nullptr, 4, "SYSADM.EMP"), nullptr);
  EXPECT_EQ(FormFindKeySection(keys.data(), static_cast<DWORD>(keys.size()), nullptr), nullptr);
}

TEST(PlanBlocks, AnEmptySectionNeverMatchesEvenWithANameBehindIt) {
  // n = 0 holds no name: the bytes after it are the next section.
  std::string keys = std::string("\0\0", 2) + Section({"T", "K"}) + std::string(1, '\0');
  const SqleStoredKey* found = FormFindKeySection(keys.data(), static_cast<DWORD>(keys.size()), "T");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(reinterpret_cast<const char*>(found) - keys.data(), 2);
}

TEST(PlanBlocks, ADamagedBlockIsNotReadPastItsEnd) {
  std::string cut = Section({"SYSADM.EMP", "EMPNO"});
  cut.pop_back();  // the last name lost its NUL
  EXPECT_EQ(FormFindKeySection(cut.data(), static_cast<DWORD>(cut.size()), "SYSADM.EMP"), nullptr);
  std::string many = std::string("\x05\0", 2) + "A" + std::string(1, '\0');  // 5 pairs announced, half a pair there
  EXPECT_EQ(FormFindKeySection(many.data(), static_cast<DWORD>(many.size()), "A"), nullptr);
  EXPECT_EQ(FormKeySectionSize(reinterpret_cast<const SqleStoredKey*>(many.data()), 1), 0u);
}

}  // namespace
