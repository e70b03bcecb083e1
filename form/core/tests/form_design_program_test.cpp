// The sample form designed through the program, on DEMO and on a PostgreSQL copy of it:
// opened, its objects' windows listed (class, text, rectangle as the file has them), a
// formula given to its unbound field, another field clicked by its object name and
// deleted, all marked and aligned left, saved, closed and opened again: the field is
// gone, the objects stay where they were left, and the existing formulas list the one
// given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/exports.h"
#include "form/core/tests/program_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/screen_reference.h"
#include "tests/support/shell.h"

namespace {


struct Listed {
  std::string cls, text;
  RECT rect;  // on the screen
};

// The children of the form window in a write-text file, and the form window's rectangle.
std::vector<Listed> FormChildren(const std::string& path, RECT* form) {
  std::ifstream in(path);
  std::vector<Listed> out;
  std::string line;
  bool inForm = false;
  while (std::getline(in, line)) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    std::istringstream s(line.substr(indent));
    Listed l;
    s >> l.cls;
    size_t open = line.find('"'), close = line.rfind('"');
    l.text = line.substr(open + 1, close - open - 1);
    int a, b, c, d;
    size_t dash = line.rfind(")-(");
    size_t from = dash == std::string::npos ? std::string::npos : line.rfind('(', dash);
    if (from == std::string::npos || std::sscanf(line.c_str() + from, "(%d,%d)-(%d,%d)", &a, &b, &c, &d) != 4) continue;
    l.rect = RECT{static_cast<SHORT>(a), static_cast<SHORT>(b), static_cast<SHORT>(c), static_cast<SHORT>(d)};
    // The form window's children, not the ribbons'.
    if (indent == 2) inForm = l.cls == "Orvek:FedForm";
    if (indent == 2 && inForm) *form = l.rect;
    if (indent == 4 && inForm) out.push_back(l);
  }
  return out;
}

// The objects of a form file, read by the form module itself.
struct FileObject {
  WORD type;
  std::string name, caption;
  FomRect rect;
  FomPixelRect pixels;  // as the form shows it on the reference screen
  bool formula;
};
std::vector<FileObject> ReadObjects(const std::string& path) {
  static bool started = LIBMAIN(win::ModuleFromAddress(reinterpret_cast<const void*>(&FomCreateObject)), 0, 0, nullptr);
  EXPECT_TRUE(started);
  FormDocument document{};
  std::vector<FileObject> out;
  EXPECT_GE(FormReadFile(nullptr, &document, win::WindowsPath(path).c_str()), 0) << path;
  if (!document.form) return out;
  for (FormObject* o = FomFirstChild(document.form, 1); o; o = FomNextSibling(o, 1)) {
    FileObject f{o->type, "", "", {}, {}, FomHasProp(o, FOMP_FORMULATEXT) != 0};
    char text[256] = "";
    FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(text), 0);
    f.name = text;
    text[0] = 0;
    FomGetProp(o, FOMP_CAPTION, text, sizeof text);
    f.caption = win::Utf8FromAnsi(text);  // as write-text writes it
    f.rect = o->rect;
    JFEDCHARBOX box{JFED_REFCHARCX, JFED_REFCHARCY};
    FomGetPixelRect(o, &f.pixels, &box);
    out.push_back(f);
  }
  FomSendMessage(document.form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(document.form->parent ? document.form->parent : document.form);
  return out;
}

const std::map<WORD, std::string> kClassOfType = {
    {FOMT_FIELD, "Orvek:FedEdit"},    {FOMT_LABEL, "Orvek:FedStatic"}, {FOMT_COMBOBOX, "Orvek:FedCombo"},
    {FOMT_LINE, "Orvek:FedLine"},     {FOMT_FRAME, "Orvek:FedFrame"},  {FOMT_PICTURE, "Orvek:FedPicture"}};

// A PNG the script wrote, as a screen image.
orvek_test::ScreenImage Picture(const std::string& path) {
  orvek_test::ScreenImage image;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    image.width = cairo_image_surface_get_width(s);
    image.height = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
  return image;
}

struct FormDesignProgram : formtest::ProgramTest {

  void RunSteps(const std::string& login, const std::string& deleted) {
    std::vector<FileObject> before = ReadObjects(tmp + "/EMPLOYEES.JFM");
    std::string script = login +
                         "open EMPLOYEES.JFM\n"
                         "write-text before.txt active\n"
                         "screenshot before.png active\n"
                         "click object:JAHRESGEHALT 5 5\n"
                         "answer dialog XEVBUILDER\n"
                         "  set 102 \"SALARY * 12\"\n"
                         "  set 101 Jahresbetrag\n"
                         "  press ok\n"
                         "end\n"
                         "menu 7254\n"
                         "click object:" + deleted + " 5 5\n"
                         "menu 4673\n"
                         "menu 4705\n"
                         "menu 7262\n"
                         "menu Datei/Speichern\n"
                         "menu Datei/Schlie\xC3\x9F" "en\n"
                         "assert-documents 0\n" +
                         login +
                         "open EMPLOYEES.JFM\n"
                         "write-text after.txt active\n"
                         // A click on the empty form takes the marks off; the field alone is marked.
                         // (Below the frame, left of the tool palette the form shows.)
                         "click class:Orvek:FedForm 200 240\n"
                         "click object:JAHRESGEHALT 5 5\n"
                         "answer dialog EXPUSE\n"
                         "  pick 70 Jahresbetrag\n"
                         "  press ok\n"
                         "end\n"
                         "menu 7256\n"
                         "menu Datei/Schlie\xC3\x9F" "en\n"
                         "assert-documents 0\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "design.script", script, &log), 0) << log;

    // The form as it opens, drawn as its reference shows it.
    orvek_test::ExpectMatchesReference(Picture(tmp + "/before.png"), "form/core/tests/screen_ref", "employees_design");

    // Every object of the file has its window: its class, its caption, its rectangle
    // (the form's pixels at the form window's place).
    RECT form{};
    std::vector<Listed> listed = FormChildren(tmp + "/before.txt", &form);
    ASSERT_EQ(listed.size(), before.size());
    for (const FileObject& f : before) {
      SCOPED_TRACE(f.name);
      int found = 0;
      for (const Listed& l : listed) {
        // A line covers its width, a combo box its list: their right and bottom differ.
        bool size = f.type == FOMT_LINE || f.type == FOMT_COMBOBOX ||
                    (l.rect.right - l.rect.left == f.pixels.width && l.rect.bottom - l.rect.top == f.pixels.height);
        if (l.cls == kClassOfType.at(f.type) && l.text == f.caption && l.rect.left - form.left == f.pixels.x &&
            l.rect.top - form.top == f.pixels.y && size)
          ++found;
      }
      EXPECT_EQ(found, 1);
    }

    // Saved: the field is gone, the others kept their places and sizes on the screen
    // but share the leftmost edge (positions are kept as the screen shows them).
    std::vector<FileObject> after = ReadObjects(tmp + "/EMPLOYEES.JFM");
    ASSERT_EQ(after.size(), before.size() - 1);
    int left = 0x7FFF;
    for (const FileObject& f : before) left = std::min(left, f.pixels.x);
    for (const FileObject& f : after) {
      SCOPED_TRACE(f.name);
      EXPECT_NE(f.name, deleted);
      EXPECT_EQ(f.formula, f.name == "JAHRESGEHALT");
      EXPECT_EQ(f.pixels.x, left);
      for (const FileObject& b : before)
        if (b.name == f.name) {
          EXPECT_EQ(f.pixels.y, b.pixels.y);
          EXPECT_EQ(f.pixels.width, b.pixels.width);
        }
    }
    // And so do their windows when the form is opened again.
    std::vector<Listed> reopened = FormChildren(tmp + "/after.txt", &form);
    ASSERT_EQ(reopened.size(), after.size());
    for (const Listed& l : reopened) EXPECT_EQ(l.rect.left - form.left, left) << l.text;
  }
};

TEST_F(FormDesignProgram, TheSampleFormOnDemo) {
  CopyDemoSample();
  RunSteps("", "FIRSTNAME");
}

TEST_F(FormDesignProgram, TheSampleFormOnAPostgresCopy) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample("formdesign"));
  RunSteps(formtest::kPostgresLogin, "FIRSTNAME");
}

}  // namespace
