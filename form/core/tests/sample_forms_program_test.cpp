// The sample forms of DEMO opened in design mode through the program: every object of
// each file has its window there (its class, its caption, its place and size on the
// reference screen), a table window's columns in the order of its column objects, the long text a
// multi-line field; a PostgreSQL copy opens the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/exports.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

// One window line of the listing. The indent is its count of leading spaces, and the checks rely
// on it for nesting: 2 for the form window, 4 for the windows directly on it, 6 for the headings
// and columns of a table window.
struct Listed {
  int indent;
  std::string cls, text;
  unsigned long style;
  int x, y, width, height;  // x and y from the form window's corner
};

// The windows of a write-text file below the form window.
std::vector<Listed> ReadListing(const std::string& path) {
  std::ifstream in(path);
  std::vector<Listed> out;
  std::string line;
  Listed form{};
  bool inForm = false;
  while (std::getline(in, line)) {
    size_t indent = line.find_first_not_of(' ');
    // Blank lines and lines indented by less than two spaces describe nothing inside a form, so
    // they are dropped before parsing.
    if (indent == std::string::npos || indent < 2) continue;
    Listed l{static_cast<int>(indent), "", "", 0, 0, 0, 0, 0};
    std::istringstream(line.substr(indent)) >> l.cls;
    size_t open = line.find('"'), close = line.find('"', open + 1);
    l.text = line.substr(open + 1, close - open - 1);
    size_t style = line.find("style=");
    // The style is read as hexadecimal; a line without one keeps 0, which then fails the
    // multi-line check.
    if (style != std::string::npos) l.style = std::stoul(line.substr(style + 6), nullptr, 16);
    int a, b, c, d;
    // The rectangle is searched from the end of the line, so parentheses in a caption are not
    // taken for it. From the last ")-(" the search goes back to the "(" before it;
    // "(10,20)-(110,45)" then gives x 10, y 20, width 100 and height 25.
    size_t from = line.rfind(")-(");
    from = from == std::string::npos ? from : line.rfind('(', from);
    if (from != std::string::npos && std::sscanf(line.c_str() + from, "(%d,%d)-(%d,%d)", &a, &b, &c, &d) == 4) {
      l.x = a;
      l.y = b;
      l.width = c - a;
      l.height = d - b;
    }
    // A line at indent 2 switches collecting on or off for the deeper lines after it. The form
    // window itself is only remembered for its corner and not returned.
    if (indent == 2) {
      // The form window's children, not the ribbons'.
      inForm = l.cls == "Orvek:FedForm";
      if (inForm) form = l;
      continue;
    }
    if (!inForm) continue;
    // This needs the form's own line to come before its children: with the form at 100,80 a child
    // listed at 110,100 becomes 10,20.
    l.x -= form.x;
    l.y -= form.y;
    out.push_back(l);
  }
  return out;
}

// What the form file says of one top-level object, to be held against a Listed window.
struct FileObject {
  WORD type;
  std::string name, caption;
  FomPixelRect pixels;
  std::vector<std::string> columnCaptions;  // of a table window, in child order
};

std::string Caption(FormObject* o) {
  char text[256] = "";
  FomGetProp(o, FOMP_CAPTION, text, sizeof text);
  return text;
}

// The top-level objects of a form file, read by the form module itself.
std::vector<FileObject> ReadObjects(const std::string& path) {
  // The form module's entry routine must run before its functions are used; the static keeps it to
  // one run per process, however many files are read.
  static bool started = LIBMAIN(win::ModuleFromAddress(reinterpret_cast<const void*>(&FomCreateObject)), 0, 0, nullptr);
  EXPECT_TRUE(started);
  FormDocument document{};
  std::vector<FileObject> out;
  // A failure is only recorded here, since gtest's ASSERT macros cannot be used in a function that
  // returns a value. Without a form the empty result stops the caller at its own ASSERT_FALSE.
  EXPECT_GE(FormReadFile(nullptr, &document, win::WindowsPath(path).c_str()), 0) << path;
  if (!document.form) return out;
  for (FormObject* o = FomFirstChild(document.form, 1); o; o = FomNextSibling(o, 1)) {
    FileObject f{o->type, "", Caption(o), {}, {}};
    char name[FOM_NAMESIZE] = "";
    FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
    f.name = name;
    // Pixel places depend on the character box, so the reference one is passed to get numbers
    // comparable with the listing.
    JFEDCHARBOX box{JFED_REFCHARCX, JFED_REFCHARCY};
    FomGetPixelRect(o, &f.pixels, &box);
    for (FormObject* c = o->firstChild; c; c = c->nextSibling) f.columnCaptions.push_back(Caption(c));
    out.push_back(f);
  }
  // The document is a local variable, so the form is detached from it before being destroyed.
  // Where the form has a parent, destroying that takes the form along.
  FomSendMessage(document.form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(document.form->parent ? document.form->parent : document.form);
  return out;
}

// Both kinds of field share one window class, so only the ES_MULTILINE style tells them apart in
// the listing. A type missing here makes at() throw and fails the test.
const std::map<WORD, std::string> kClassOfType = {{FOMT_FIELD, "Orvek:FedEdit"},
                                                  {FOMT_MULTILINE, "Orvek:FedEdit"},
                                                  {FOMT_LABEL, "Orvek:FedStatic"},
                                                  {FOMT_TABLE, "Orvek:Table"}};

struct SampleForms : ::testing::Test {
  std::string build, tmp;
  // Each name serves as file name, as listing name and as the --form argument of make_sample_form.
  const std::vector<std::string> kinds = {"EMPTABLE", "CUSTOMERS", "ORDERTOTALS", "VISITS", "REGIONS"};
  void SetUp() override {
    build = Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp = Env("ORVEK_TEST_TMP") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run must go, as copy_file throws when its target already exists.
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
  }

  // Runs all forms through one program run, then compares each listing with its file. The login
  // text is repeated before each open because the dialog comes up each time.
  void OpenEach(const std::string& login) {
    std::string script;
    // In the menu text the literal is split after \x9F, because the "e" that follows would
    // otherwise be read as another hex digit.
    for (const std::string& k : kinds)
      script += login + "open " + k + ".JFM\nwrite-text " + k + ".txt active\nmenu Datei/Schlie\xC3\x9F" "en\n";
    script += "assert-documents 0\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "design.script", script, &log), 0) << log;
    for (const std::string& k : kinds) {
      SCOPED_TRACE(k);
      std::vector<FileObject> objects = ReadObjects(tmp + "/" + k + ".JFM");
      std::vector<Listed> listed = ReadListing(tmp + "/" + k + ".txt");
      ASSERT_FALSE(objects.empty());
      // The count catches surplus windows, which the search per object below would not notice.
      int topLevel = 0;
      for (const Listed& l : listed) topLevel += l.indent == 4;
      EXPECT_EQ(topLevel, static_cast<int>(objects.size()));
      for (const FileObject& f : objects) {
        SCOPED_TRACE(f.name);
        // Exactly one window must match in class, place and size. Captions are compared except for
        // the two kinds of field.
        int found = 0;
        for (const Listed& l : listed)
          if (l.indent == 4 && l.cls == kClassOfType.at(f.type) && (f.type == FOMT_FIELD || f.type == FOMT_MULTILINE || l.text == f.caption) &&
              l.x == f.pixels.x && l.y == f.pixels.y && l.width == f.pixels.width &&
              l.height == f.pixels.height &&
              (f.type != FOMT_MULTILINE || (l.style & ES_MULTILINE)))
            ++found;
        EXPECT_EQ(found, 1);
        if (f.type != FOMT_TABLE) continue;
        // Headings and columns are gathered from the whole form, whichever table they lie under,
        // so this comparison suits forms with a single table window.
        std::vector<std::string> headings;
        int columns = 0;
        for (const Listed& l : listed) {
          if (l.indent == 6 && l.cls == "Orvek:TableHeading") headings.push_back(l.text);
          columns += l.indent == 6 && l.cls == "Orvek:TableColumn";
        }
        EXPECT_EQ(headings, f.columnCaptions);
        EXPECT_EQ(columns, static_cast<int>(f.columnCaptions.size()));
      }
    }
  }
};

TEST_F(SampleForms, EachOpensInDesignModeOnDemo) {
  for (const std::string& k : kinds)
    std::filesystem::copy_file(build + "/samples/forms/" + k + ".JFM", tmp + "/" + k + ".JFM");
  // The long text is a multi-line field of NOTES.
  bool multiline = false;
  // Makes sure the sample really contains the multi-line case, so that the style check in OpenEach
  // has something to test.
  for (const FileObject& f : ReadObjects(tmp + "/CUSTOMERS.JFM")) multiline |= f.type == FOMT_MULTILINE && f.name == "NOTES";
  EXPECT_TRUE(multiline);
  OpenEach("");
}

TEST_F(SampleForms, EachOpensInDesignModeOnAPostgresCopy) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS sampleforms; CREATE DATABASE sampleforms;"));
  // PostgreSQL folds these unquoted names to lower case, which is why the forms are made with
  // --lower. The view has to follow the two tables it selects from.
  ASSERT_TRUE(server.Psql(
      "CREATE TABLE EMPLOYEES (EMPNO INTEGER PRIMARY KEY, LASTNAME VARCHAR(30) NOT NULL, FIRSTNAME VARCHAR(20), "
      "DEPTNO SMALLINT, MANAGER INTEGER, HIRED DATE, SALARY DECIMAL(9,2), PHONE CHAR(6));"
      "CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, COMPANY VARCHAR(40) NOT NULL, CITY VARCHAR(30), "
      "COUNTRY CHAR(2), CREDIT DECIMAL(11,2), SINCE DATE, NOTES TEXT);"
      "CREATE TABLE ORDERS (ORDERNO INTEGER PRIMARY KEY, CUSTNO INTEGER NOT NULL, ORDERED TIMESTAMP NOT NULL);"
      "CREATE VIEW ORDERTOTALS (ORDERNO, COMPANY, ORDERED, TOTAL) AS SELECT O.ORDERNO, C.COMPANY, O.ORDERED, "
      "0.0 FROM ORDERS O, CUSTOMERS C WHERE O.CUSTNO = C.CUSTNO;"
      "CREATE TABLE VISITS (CUSTNO INTEGER, VISITED DATE, REMARK VARCHAR(60));"
      "CREATE SCHEMA SALES; CREATE TABLE SALES.REGIONS (REGION CHAR(2) PRIMARY KEY, NAME VARCHAR(30) NOT NULL, "
      "TARGET DECIMAL(11,2));",
      "sampleforms"));
  // The temporary stream closes at the end of this statement, so the file is complete before
  // make_sample_form looks up PGDEMO in it.
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nPGDEMO=postgres:" << server.ConnInfo("sampleforms") << "\n";
  for (const std::string& k : kinds) {
    std::string make = "ORVEK_BACKEND=headless ORVEK_CONFIG_HOME='" + tmp + "/config' '" + build +
                       "/bin/make_sample_form' '" + tmp + "/" + k + ".JFM' PGDEMO postgres --lower --form " + k;
    ASSERT_EQ(std::system(make.c_str()), 0) << k;
  }
  OpenEach("answer dialog LOGIN\n  press ok\nend\n");
}

}  // namespace
