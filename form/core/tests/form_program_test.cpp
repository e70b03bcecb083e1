// The form document through the program, on DEMO and on a PostgreSQL copy of it: the
// sample form (with its picture's image) opened in design mode, saved under a new name
// with a description, closed
// and opened again (the Open dialog showing the description); a new form saved and reopened; a damaged file refused with its
// message and nothing open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "platform/win/win.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {


struct FormProgram : formtest::ProgramTest {

  // The steps on the sample form of `database` (already in the folder as EMPLOYEES.JFM);
  // a server database without a stored login asks for it at each open (`login`); `table` is
  // its employees' table as the link palette lists it.
  void RunSteps(const std::string& database, const std::string& user, const std::string& table,
                const std::string& login = "") {
    // A damaged copy: the sample's header, then a record cut short.
    std::ofstream(tmp + "/BAD.JFM", std::ios::binary) << formtest::FileBytes(tmp + "/EMPLOYEES.JFM").substr(0, 439 + 20);
    std::string script =
        login + "open EMPLOYEES.JFM\n"
        "assert-text active \"Form - EMPLOYEES.JFM\"\n"
        "answer dialog FILEDIALOG\n"
        "  set 100 \"" + tmp + "/COPY.JFM\"\n"
        "  set 105 \"Mitarbeiter mit Abteilung\"\n"
        "  press ok\n"
        "end\n"
        "menu \"Datei/Speichern unter...\"\n"
        "assert-text active \"Form - COPY.JFM\"\n"
        "menu Datei/Schlie\xC3\x9F" "en\n"
        "assert-documents 0\n" +
        // The Open dialog shows the description the selected form file holds.
        login + "answer dialog FILEDIALOG\n"
        "  pick 102 \"Form Dateien (*.JFM)\"\n"
        "  pick 101 COPY.JFM\n"
        "  expect 105 \"Mitarbeiter mit Abteilung\"\n"
        "  press ok\n"
        "end\n"
        "menu \"Datei/\xC3\x96" "ffnen...\"\n"
        "assert-text active \"Form - COPY.JFM\"\n"
        "answer dialog FILEDIALOG\n"
        "  set 100 \"" + tmp + "/AGAIN.JFM\"\n"
        "  press ok\n"
        "end\n"
        "menu \"Datei/Speichern unter...\"\n"
        "menu Datei/Schlie\xC3\x9F" "en\n"
        "new Form " + database + " " + user + "\n"
        "assert-text active \"Form - " + database + ":Form3\"\n"
        // A new form starts in plan mode: a table planned from the palette, then design.
        "dialog class:JFPanel pick 70 " + table + "\n"
        "dialog class:JFPanel click 150 5 5\n"
        "menu 7192\n"
        "answer dialog FILEDIALOG\n"
        "  set 100 \"" + tmp + "/NEU.JFM\"\n"
        "  press ok\n"
        "end\n"
        "menu \"Datei/Speichern unter...\"\n"
        "menu Datei/Schlie\xC3\x9F" "en\n" +
        login + "open NEU.JFM\n"
        "assert-text active \"Form - NEU.JFM\"\n"
        "menu Datei/Schlie\xC3\x9F" "en\n"
        "answer messagebox \"Fehler beim Einlesen\" ok\n" +
        login + "answer dialog FILEDIALOG\n"
        "  pick 102 \"Form Dateien (*.JFM)\"\n"
        "  set 100 \"" + tmp + "/BAD.JFM\"\n"
        "  press ok\n"
        "end\n"
        "menu \"Datei/\xC3\x96" "ffnen...\"\n"
        "assert-messagebox BAD.JFM\n"
        "assert-documents 0\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "form.script", script, &log), 0) << log;
    // The copy holds the original's objects, now registered in the form's expression
    // context, which it stores (a block that starts "OXEC"); saved again it holds records
    // of the same sizes and the same context. The picture's image is among the records (a
    // record 455 named after the picture, the object's bytes behind its size). The copy's
    // header holds the description.
    std::string original = formtest::FileBytes(tmp + "/EMPLOYEES.JFM"), copy = formtest::FileBytes(tmp + "/COPY.JFM");
    std::string again = formtest::FileBytes(tmp + "/AGAIN.JFM");
    size_t image = original.find(std::string("\xC7\x01", 2));
    for (; image != std::string::npos; image = original.find(std::string("\xC7\x01", 2), image + 1))
      if (original.compare(image + 6, 6, std::string("Bild1\0", 6)) == 0) break;
    ASSERT_NE(image, std::string::npos) << "the sample form's picture has no image";
    EXPECT_EQ(original.substr(image + 51, 4), "OBX1");
    EXPECT_NE(copy.find(original.substr(image, 64)), std::string::npos) << "the copy keeps the image";
    ASSERT_GT(copy.size(), 439u);
    ASSERT_NE(copy.find("OXEC"), std::string::npos);
    EXPECT_EQ(again.size(), copy.size());
    EXPECT_EQ(again.substr(again.find("OXEC")), copy.substr(copy.find("OXEC")));
    for (const char* name : {"EMPNO", "LASTNAME", "MANAGER", "Bild1", "FormValueProc"})
      EXPECT_NE(copy.find(name), std::string::npos) << name;
    EXPECT_EQ(copy.substr(163, 25), "Mitarbeiter mit Abteilung");
    EXPECT_EQ(copy.substr(4, database.size()), database);
    std::string fresh = formtest::FileBytes(tmp + "/NEU.JFM");
    EXPECT_EQ(fresh.substr(0, 4), "FMZC");
    EXPECT_GT(fresh.size(), 439u);
  }
};

TEST_F(FormProgram, TheSampleFormOnDemo) {
  CopyDemoSample();
  RunSteps("DEMO", "SYSADM", "EMPLOYEES");
}

TEST_F(FormProgram, TheSampleFormOnAPostgresCopy) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample("formdemo"));
  EXPECT_NE(formtest::FileBytes(tmp + "/EMPLOYEES.JFM").find(std::string("employees\0empno", 15)), std::string::npos);
  RunSteps("PGDEMO", "postgres", "public.employees", formtest::kPostgresLogin);
}

// A form saved under a path of 128 characters, the longest its file name holds, and opened
// again from there.
TEST_F(FormProgram, LongPath) {
  CopyDemoSample();
  std::string folder = win::WindowsPath(tmp);
  ASSERT_LT(folder.size(), 120u);
  std::string name = std::string(128 - folder.size() - 1 - 4, 'L') + ".JFM";
  ASSERT_EQ((folder + "\\" + name).size(), 128u);
  std::string script =
      "open EMPLOYEES.JFM\n"
      "answer dialog FILEDIALOG\n"
      "  set 100 \"" + tmp + "/" + name + "\"\n"
      "  press ok\n"
      "end\n"
      "menu \"Datei/Speichern unter...\"\n"
      "assert-text active \"Form - " + name + "\"\n"
      "menu Datei/Schlie\xC3\x9F" "en\n"
      "open " + name + "\n"
      "assert-text active \"Form - " + name + "\"\n";
  std::string log;
  ASSERT_EQ(orvek_test::RunKernelScript(tmp, "form.script", script, &log), 0) << log;
  EXPECT_EQ(formtest::FileBytes(tmp + "/" + name).substr(0, 4), "FMZC");
}

}  // namespace
