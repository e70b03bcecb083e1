// The command line a document module is started with: "FILE [ALIAS[ ]/REST]".
#include <gtest/gtest.h>

#include <string>

#include "common/document_module.h"

namespace {

// One command line and the three parts expected from it; a part that is missing is expected as an
// empty string, not as null.
struct SplitCase {
  const char* tail;
  const char* file;
  const char* alias;
  const char* rest;
};

// Blanks around the alias are dropped and a run of slashes counts as one separator, but blanks
// inside the rest stay, as in "pass word".
TEST(DocSplitCommandLine, SplitsFileAliasAndRest) {
  const SplitCase cases[] = {
      {nullptr, "", "", ""},
      {"   ", "", "", ""},
      {"  q.qry", "q.qry", "", ""},
      {"q.qry DEMO/secret", "q.qry", "DEMO", "secret"},
      {"q.qry\t DEMO \t//pass word", "q.qry", "DEMO", "pass word"},
      {"q.qry /only", "q.qry", "", "only"},
      {"q.qry DEMO", "q.qry", "DEMO", ""},
  };
  for (const SplitCase& c : cases) {
    char file[129], alias[65], rest[80];
    DocSplitCommandLine(c.tail, file, sizeof file, alias, sizeof alias, rest, sizeof rest);
    SCOPED_TRACE(c.tail ? c.tail : "(null)");
    EXPECT_STREQ(file, c.file);
    EXPECT_STREQ(alias, c.alias);
    EXPECT_STREQ(rest, c.rest);
  }
}

TEST(DocSplitCommandLine, CutsEachPartToItsBuffer) {
  char file[5], alias[4], rest[3];
  // Each buffer gives one byte to the NUL, leaving 4, 3 and 2 characters. Cutting the file name
  // must not shift the alias, which still starts after the blank.
  DocSplitCommandLine("longname.qry ALIASNAME/password", file, sizeof file, alias, sizeof alias, rest, sizeof rest);
  EXPECT_STREQ(file, "long");
  EXPECT_STREQ(alias, "ALI");
  EXPECT_STREQ(rest, "pa");
}

}  // namespace
