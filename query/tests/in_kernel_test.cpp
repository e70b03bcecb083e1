// The query module inside the kernel's program: it loads and registers, so that the
// New dialog lists "Abfrage" with its prompt; a new query whose tables are not chosen
// makes no document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

int RunScript(const std::string& name, const std::string& script) {
  std::string tmp = Env("ORVEK_TEST_TMP");
  std::filesystem::create_directories(tmp);
  return orvek_test::RunKernelScript(tmp, name, script, nullptr);
}

TEST(QueryModuleInKernel, NewDialogListsTheQueryTypeAndANewQueryWithoutTablesMakesNoDocument) {
  if (!std::filesystem::exists(Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
  EXPECT_EQ(RunScript("new_dialog.txt",
                      "answer dialog NEWDOCUMENT\n"
                      "  pick 100 Abfrage\n"
                      "  expect 101 \"Neue Abfrage anlegen\"\n"
                      "  press cancel\n"
                      "end\n"
                      "menu Datei/Neu...\n"
                      "assert-documents 0\n"),
            0);
  EXPECT_NE(RunScript("new_query.txt", "new Abfrage DEMO\n"), 0) << "the tables are chosen by nobody yet";
  EXPECT_EQ(RunScript("no_documents.txt", "assert-documents 0\n"), 0);
}

}  // namespace
