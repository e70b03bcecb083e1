// Design editing through the program, on DEMO and on a PostgreSQL copy of the sample
// form: the palette's data field tool and PHONE picked in its column list, a
// field drawn by a drag, bound and labelled; a copy of both pasted through the clipboard
// follows the pointer and drops at the click; undo takes the paste back; the tab-order
// dialog puts the new field first; saved, the file holds the field and its label and
// nothing of the paste, and in data entry the field shows the employee's PHONE, the
// focus starts in it and Tab goes on to the number.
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
  void RunSteps(const std::string& login, const std::string& phone, const std::string& numberAssert) {
    std::vector<FileObject> before = ReadObjects(tmp + "/EMPLOYEES.JFM");
    ASSERT_FALSE(before.empty());
    std::string script = login +
                         // The labels of new fields lie over the frame: drawn all the same.
                         "answer messagebox Beschriftung ok 2\n"
                         "open EMPLOYEES.JFM\n"
                         "write-text opened.txt active\n"
                         // The palette out of the way, moved by its caption; its data field
                         // tool and PHONE in its column list.
                         "drag class:JFPanel 20 3 620 3\n"
                         "dialog class:JFPanel click 151 5 5\n"
                         "dialog class:JFPanel pick 70 PHONE\n"
                         "drag class:Orvek:FedForm 390 20 440 36\n"
                         "write-text drawn.txt active\n"
                         "key Ctrl+Insert\n"
                         "key Shift+Insert\n"
                         "click class:Orvek:FedForm 410 150\n"
                         "write-text pasted.txt active\n"
                         "key Alt+Backspace\n"
                         "write-text undone.txt active\n"
                         // The new field first in the tab order.
                         "menu 7284\n"
                         "click class:Orvek:FedForm 415 28\n"
                         "dialog class:#32770 press ok\n"
                         "menu Datei/Speichern\n"
                         "menu Datei/Schlie\xC3\x9F" "en\n"
                         "assert-documents 0\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "edit.script", script, &log), 0) << log;
    // Opened again in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI", std::ios::app) << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    script = login +
                         "open EMPLOYEES.JFM\n"
                         "write-text first.txt focus\n"
                         "assert-text focus \"" + phone + "\"\n"
                         "key Tab\n"
                         "assert-text object:" + numberAssert + "\n"
                         "assert-text focus \"1001\"\n"
                         "menu Datei/Schlie\xC3\x9F" "en\n"
                         "assert-documents 0\n";
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "run.script", script, &log), 0) << log;
    int edits = CountClass(tmp + "/opened.txt", "Orvek:FedEdit"), labels = CountClass(tmp + "/opened.txt", "Orvek:FedStatic");
    EXPECT_EQ(CountClass(tmp + "/drawn.txt", "Orvek:FedEdit"), edits + 1);
    EXPECT_EQ(CountClass(tmp + "/drawn.txt", "Orvek:FedStatic"), labels + 1);
    EXPECT_EQ(CountClass(tmp + "/pasted.txt", "Orvek:FedEdit"), edits + 2);
    EXPECT_EQ(CountClass(tmp + "/pasted.txt", "Orvek:FedStatic"), labels + 2);
    EXPECT_EQ(CountClass(tmp + "/undone.txt", "Orvek:FedEdit"), edits + 1);
    EXPECT_EQ(CountClass(tmp + "/undone.txt", "Orvek:FedStatic"), labels + 1);

    // Saved: the drawn field, bound to PHONE and named after it, is first among its
    // siblings, its label "PHONE:" beside it; nothing of the paste.
    std::vector<FileObject> after = ReadObjects(tmp + "/EMPLOYEES.JFM");
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_EQ(after[0].type, FOMT_FIELD);
    EXPECT_EQ(lstrcmpi(after[0].name.c_str(), "PHONE"), 0) << after[0].name;
    bool labelled = false;
    for (const FileObject& o : after) labelled = labelled || (o.type == FOMT_LABEL && o.caption == after[0].name + ":");
    EXPECT_TRUE(labelled) << after[0].name;

    // In data entry the focus starts in the field where it was drawn, the first in the tab
    // order, showing the first employee's PHONE, and Tab goes on to the number (asserted
    // in the script).
    EXPECT_NE(formtest::FileBytes(tmp + "/first.txt").find("(394,105)-(444,121)"), std::string::npos);
  }
};

TEST_F(DesignEditProgram, OnDemo) {
  CopyDemoSample();
  RunSteps("", "200011", "EMPNO \"1001\"");
}

TEST_F(DesignEditProgram, OnAPostgresCopy) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "designedit", "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Anna', 1, NULL, '2010-04-11', 2237.25, '200011');"));
  RunSteps(formtest::kPostgresLogin, "200011", "EMPNO \"1001\"");
}

}  // namespace
