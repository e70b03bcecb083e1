// Design editing through the program, on DEMO and on a PostgreSQL copy of the sample
// form: a field drawn with the data field tool by a drag gets its automatic label; a
// copy of both pasted through the clipboard follows the pointer and drops at the click;
// undo takes the paste back; the tab-order dialog puts the new field first; saved and
// opened again the form holds the field and its label where they were drawn, the new
// field first among its siblings, and nothing of the paste.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/core/tests/program_fixture.h"
#include "platform/win/exports.h"
#include "tests/support/shell.h"

namespace {

struct FileObject {
  WORD type;
  std::string name, caption;
};

std::vector<FileObject> ReadObjects(const std::string& path) {
  static bool started = LIBMAIN(win::ModuleFromAddress(reinterpret_cast<const void*>(&FomCreateObject)), 0, 0, nullptr);
  EXPECT_TRUE(started);
  FormDocument document{};
  std::vector<FileObject> out;
  EXPECT_GE(FormReadFile(nullptr, &document, win::WindowsPath(path).c_str()), 0) << path;
  if (!document.form) return out;
  for (FormObject* o = FomFirstChild(document.form, 1); o; o = FomNextSibling(o, 1)) {
    char name[FOM_NAMESIZE] = "", caption[256] = "";
    FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
    FomGetProp(o, FOMP_CAPTION, caption, sizeof caption);
    out.push_back({o->type, name, caption});
  }
  FomSendMessage(document.form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(document.form->parent ? document.form->parent : document.form);
  return out;
}

// The lines of a write-text file that list windows of a class.
int CountClass(const std::string& path, const std::string& cls) {
  std::ifstream in(path);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    size_t at = line.find_first_not_of(' ');
    if (at != std::string::npos && line.compare(at, cls.size() + 1, cls + " ") == 0) ++n;
  }
  return n;
}

struct DesignEditProgram : formtest::ProgramTest {
  void RunSteps(const std::string& login) {
    std::vector<FileObject> before = ReadObjects(tmp + "/EMPLOYEES.JFM");
    ASSERT_FALSE(before.empty());
    std::string script = login +
                         "open EMPLOYEES.JFM\n"
                         "write-text opened.txt active\n"
                         // The label left of the new field lies over the frame: drawn all the same.
                         "answer messagebox Beschriftung ok 2\n"
                         "menu 7392\n"
                         "drag class:Orvek:FedForm 390 20 440 36\n"
                         "write-text drawn.txt active\n"
                         "menu 4641\n"
                         "key Shift+Insert\n"
                         "click class:Orvek:FedForm 410 150\n"
                         "write-text pasted.txt active\n"
                         "key Alt+Backspace\n"
                         "write-text undone.txt active\n"
                         "menu 7284\n"
                         "click class:Orvek:FedForm 415 28\n"
                         "dialog class:#32770 press ok\n"
                         "menu Datei/Speichern\n"
                         "menu Datei/Schlie\xC3\x9F" "en\n"
                         "assert-documents 0\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "edit.script", script, &log), 0) << log;
    int edits = CountClass(tmp + "/opened.txt", "Orvek:FedEdit"), labels = CountClass(tmp + "/opened.txt", "Orvek:FedStatic");
    EXPECT_EQ(CountClass(tmp + "/drawn.txt", "Orvek:FedEdit"), edits + 1);
    EXPECT_EQ(CountClass(tmp + "/drawn.txt", "Orvek:FedStatic"), labels + 1);
    EXPECT_EQ(CountClass(tmp + "/pasted.txt", "Orvek:FedEdit"), edits + 2);
    EXPECT_EQ(CountClass(tmp + "/pasted.txt", "Orvek:FedStatic"), labels + 2);
    EXPECT_EQ(CountClass(tmp + "/undone.txt", "Orvek:FedEdit"), edits + 1);

    std::vector<FileObject> after = ReadObjects(tmp + "/EMPLOYEES.JFM");
    ASSERT_EQ(after.size(), before.size() + 2);
    // The drawn field is first in the tab order; its label names it.
    EXPECT_EQ(after[0].type, FOMT_FIELD);
    const std::string name = after[0].name;
    bool labelled = false;
    for (const FileObject& o : after) labelled = labelled || (o.type == FOMT_LABEL && o.caption == name + ":");
    EXPECT_TRUE(labelled) << name;
    for (const FileObject& b : before) EXPECT_NE(b.name, name);
  }
};

TEST_F(DesignEditProgram, OnDemo) {
  CopyDemoSample();
  RunSteps("");
}

TEST_F(DesignEditProgram, OnAPostgresCopy) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample("designedit"));
  RunSteps(formtest::kPostgresLogin);
}

}  // namespace
