// The form file: records and whole files of the three header versions, written and read
// back, and damaged files that open nothing and leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "form/core/form_expr.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/form_page.h"
#include "form/core/tests/form_fixture.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/automation.h"

namespace {

using Bytes = std::vector<BYTE>;

std::string Folder() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = std::string(t ? t : "/tmp") + "/form_file_test";
  std::filesystem::create_directories(dir);
  return dir;
}
std::string HostFile(const char* name) { return Folder() + "/" + name; }
std::string WinFile(const char* name) { return win::WindowsPath(HostFile(name)); }

void Put16(Bytes& v, WORD w) {
  v.push_back(w & 0xFF);
  v.push_back(w >> 8);
}
void Put32(Bytes& v, DWORD d) {
  Put16(v, d & 0xFFFF);
  Put16(v, d >> 16);
}
void PutText(Bytes& v, const std::string& s, size_t field) {
  std::string t = s;
  t.resize(field, '\0');
  v.insert(v.end(), t.begin(), t.end());
}
std::string Entry(WORD id, const std::string& data) {
  std::string e(4, '\0');
  e[0] = char(id & 0xFF), e[1] = char(id >> 8), e[2] = char(data.size() & 0xFF), e[3] = char(data.size() >> 8);
  return e + data;
}
std::string Name(const char* name) {
  std::string n = name;
  n.resize(FOM_NAMESIZE, '\0');
  return Entry(FOMP_NAME, n);
}

// An object record: head, fixed part, property block.
void PutObject(Bytes& v, WORD type, DWORD self, const std::string& props = "") {
  Put16(v, type);
  Put32(v, FOM_FIXEDSIZE + static_cast<DWORD>(props.size()));
  Put32(v, self);
  Put16(v, type == FORMREC_OLDTABLE ? FOMT_TABLE : type);
  Put16(v, 0);  // flags
  v.push_back(0);
  Put16(v, static_cast<WORD>(props.size()));
  Put32(v, 0);  // group
  for (SHORT c : {10, 20, 110, 40}) Put16(v, static_cast<WORD>(c));
  v.push_back(0);
  Put32(v, 0);
  v.insert(v.end(), 16, 0);
  v.insert(v.end(), props.begin(), props.end());
}
void PutRecord(Bytes& v, WORD type, const std::string& data) {
  Put16(v, type);
  Put32(v, static_cast<DWORD>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
}

Bytes Header(const char* signature, const char* description = "", const BYTE* password = nullptr) {
  Bytes v;
  PutText(v, signature, 4);
  PutText(v, "DEMO", 65);
  PutText(v, "SYSADM", 65);
  v.push_back(0x05);  // palette, grid
  v.push_back(0x01);  // group labels
  Put16(v, 0);
  for (LONG c : {100, 50, 700, 450}) Put32(v, static_cast<DWORD>(c));
  for (int i = 0; i < FORM_PASSWORDFIELD; ++i) v.push_back(password ? password[i] : 0);
  PutText(v, description, 276);
  return v;
}

Bytes OldHeader(const std::string& scrambledPassword) {
  Bytes v;
  PutText(v, "FMZA", 4);
  PutText(v, "DEMO", 9);
  PutText(v, "SYSADM", 9);
  Put16(v, 0x0104);  // grid; group labels
  Put16(v, 2);       // maximised
  for (LONG c : {100, 50, 700, 450}) Put32(v, static_cast<DWORD>(c));
  PutText(v, scrambledPassword, 20);
  return v;
}

// Root, form, a table window with one column, a field between, a second column.
Bytes Body(WORD tableType = FOMT_TABLE) {
  Bytes v;
  PutObject(v, FOMT_ROOT, 900);
  PutObject(v, FOMT_FORM, 901, Name("Form1"));
  PutObject(v, tableType, 902, Name("Tabelle1"));
  PutObject(v, FOMT_COLUMN, 903, Name("Spalte1"));
  PutObject(v, FOMT_FIELD, 904, Name("Feld1"));
  PutObject(v, FOMT_COLUMN, 905, Name("Spalte2"));
  return v;
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bool(out);
}
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes End() {
  Bytes v;
  PutRecord(v, FORMREC_END, "");
  return v;
}

std::string ObjectName(FormObject* o) {
  char name[FOM_NAMESIZE] = "";
  FomGetProp(o, FOMP_NAME, name, sizeof name);
  return name;
}
std::vector<std::string> Names(FormObject* o) {
  std::vector<std::string> out;
  for (FormObject* c = o ? o->firstChild : nullptr; c; c = c->nextSibling) out.push_back(ObjectName(c));
  return out;
}

struct FormFile : formtest::FormFixture {
  FormDocument read{};
  void SetUp() override {
    FormFixture::SetUp();
    win::automation::ClearMessageBoxes();
  }
  void TearDown() override {
    if (read.form) FomDestroyObject(read.form->parent);
    if (read.description) GlobalFree(read.description);
    if (read.contextBlock) GlobalFree(read.contextBlock);
    FormDestroyContext(&read);
    FormFixture::TearDown();
  }
  int Read(const Bytes& bytes, const char* name = "read.jfm") {
    EXPECT_TRUE(WriteBytes(HostFile(name), bytes));
    return FormReadFile(nullptr, &read, WinFile(name).c_str());
  }
};

TEST_F(FormFile, ColumnsFollowTheirTableWindowAndAnOldTableRecordIsATableWindow) {
  for (WORD tableType : {WORD(FOMT_TABLE), WORD(FORMREC_OLDTABLE)}) {
    SCOPED_TRACE(tableType);
    if (read.form) FomDestroyObject(read.form->parent);
    read = FormDocument{};
    ASSERT_EQ(Read(Header("FMZC", "Kunden") + Body(tableType) + End()), 0);
    ASSERT_TRUE(read.form);
    EXPECT_EQ(read.form->type, FOMT_FORM);
    EXPECT_EQ(Names(read.form), (std::vector<std::string>{"Tabelle1", "Feld1"}));
    EXPECT_EQ(read.form->firstChild->type, FOMT_TABLE);
    EXPECT_EQ(Names(read.form->firstChild), (std::vector<std::string>{"Spalte1", "Spalte2"}));
    EXPECT_EQ(FomSendMessage(read.form, FOMM_GETDOCUMENT, 0, 0), reinterpret_cast<LRESULT>(&read));
    EXPECT_STREQ(read.database, "DEMO");
    EXPECT_STREQ(read.user, "SYSADM");
    EXPECT_EQ(read.flagsA & (FORMA_DESIGN | FORMA_PALETTE | FORMA_GRID | FORMA_DESIGNPASSWORD),
              FORMA_DESIGN | FORMA_PALETTE | FORMA_GRID);
    EXPECT_EQ(read.flagsB & FORMB_AUTOGROUPLABELS, FORMB_AUTOGROUPLABELS);
    char text[32] = "";
    DocCopyText(read.description, text, sizeof text);
    EXPECT_STREQ(text, "Kunden");
    EXPECT_EQ(read.windowRect[0], STRGPIXELOFCOORD(100, STRG_AXIS_X));
    EXPECT_EQ(read.windowRect[3], STRGPIXELOFCOORD(450, STRG_AXIS_Y));
    // Identities were remapped to the objects read.
    EXPECT_EQ(read.form->self, read.form->identity);
  }
  EXPECT_TRUE(win::automation::MessageBoxesShown().empty());
}

// The three header versions. FMZA's records start at 62, its description is empty and its
// scrambled password becomes a hash; FMZB's update keys (a plain list) become one entry.
TEST_F(FormFile, OlderHeadersAreConverted) {
  char scrambled[FORM_PASSWORDFIELD] = "geheim";
  CYPHENCODEDECODE(scrambled, "KLEMVITO", 8);
  std::string keys = std::string("KUNDE\0NR\0KUNDE\0NAME\0\0", 21);
  Bytes updateKeys;
  PutRecord(updateKeys, FORMREC_UPDATEKEYS, keys);

  ASSERT_EQ(Read(OldHeader(scrambled) + Body() + updateKeys + End()), 2);
  EXPECT_STREQ(read.database, "DEMO");
  EXPECT_EQ(read.description, nullptr);
  EXPECT_EQ(read.flagsA & (FORMA_GRID | FORMA_DESIGNPASSWORD), FORMA_GRID | FORMA_DESIGNPASSWORD);
  EXPECT_EQ(read.designPassword[0], 0x01);  // the kernel's hash, not the text
  EXPECT_TRUE(CYPHCHECKPASSWORD("geheim", read.designPassword, FORM_PASSWORDFIELD));
  EXPECT_FALSE(CYPHCHECKPASSWORD("Geheim", read.designPassword, FORM_PASSWORDFIELD));
  EXPECT_EQ(Names(read.form->firstChild), (std::vector<std::string>{"Spalte1", "Spalte2"}));

  FomDestroyObject(read.form->parent);
  GlobalFree(read.description);
  read = FormDocument{};
  BYTE old[FORM_PASSWORDFIELD] = {};
  std::memcpy(old, scrambled, 8);
  ASSERT_EQ(Read(Header("FMZB", "", old) + Body() + updateKeys + End()), 0);
  EXPECT_TRUE(CYPHCHECKPASSWORD("geheim", read.designPassword, FORM_PASSWORDFIELD));
  WORD length = 0;
  void* data = nullptr;
  ASSERT_TRUE(FomGetPropPtr(read.form, FOMP_INITVALUE, &data, &length));
  std::string entry(static_cast<char*>(data), length);
  EXPECT_EQ(entry, std::string("\x02\0", 2) + keys.substr(0, 20));
}

TEST_F(FormFile, UpdateKeysOfATableAfterAnEmptyEntry) {
  char tables[] = "A.EINS\0A.ZWEI\0A.DREI\0";
  std::string keys = std::string("\x00\x00", 2) + std::string("\x01\x00ZWEI\0NR\0", 10) +
                     std::string("\x01\x00" "DREI\0ID\0", 10);
  FomSetProp(form, FOMP_FORMAT, tables, sizeof tables);
  FomSetProp(form, FOMP_INITVALUE, keys.data(), static_cast<SHORT>(keys.size()));
  auto* found = reinterpret_cast<const BYTE*>(FomSendMessage(form, FOMM_FORM_GETUPDATEKEYS, reinterpret_cast<LPARAM>("drei"), 0));
  ASSERT_TRUE(found);
  EXPECT_STREQ(reinterpret_cast<const char*>(found + 2), "DREI");
  EXPECT_EQ(FomSendMessage(form, FOMM_FORM_GETUPDATEKEYS, reinterpret_cast<LPARAM>("VIER"), 0), 0);
}

// A form written and read back gives the same records; objects kept out of the file stay
// out, and a form without context or update keys is header, objects and end only.
TEST_F(FormFile, WrittenAndReadBackTheRecordsAreTheSame) {
  FormObject* table = Add("Tabellenfenster", form, "Tabelle1");
  Add("Tabellenspalte", table, "Spalte1");
  Add("Datenfeld", form, "Feld1");
  FormObject* hidden = Add("Datenfeld", form, "Versteckt");
  hidden->flags |= FOMF_NOSAVE;
  lstrcpyn(document.database, "DEMO", sizeof document.database);
  lstrcpyn(document.user, "SYSADM", sizeof document.user);
  document.description = DocStoreText(nullptr, "Beschreibung");
  document.form = form;
  document.flagsA |= FORMA_GRID | FORMA_MODIFIED;
  ASSERT_TRUE(CYPHHASHPASSWORD("geheim", document.designPassword, FORM_PASSWORDFIELD));

  std::string first = WinFile("first.jfm");
  ASSERT_TRUE(FormWriteFile(nullptr, &document, first.c_str()));
  EXPECT_EQ(document.flagsA & FORMA_MODIFIED, 0);
  EXPECT_EQ(lstrcmpi(document.file, first.c_str()), 0);
  Bytes written = ReadBytes(HostFile("first.jfm"));
  ASSERT_GT(written.size(), size_t(FORMFILE_HEADERSIZE));
  EXPECT_EQ(std::memcmp(written.data(), "FMZC", 4), 0);
  EXPECT_EQ(written[135] & 0x02, 0x02);  // the password's bit follows its field

  ASSERT_EQ(FormReadFile(nullptr, &read, first.c_str()), 0);
  EXPECT_EQ(Names(read.form), (std::vector<std::string>{"Tabelle1", "Feld1"}));
  EXPECT_TRUE(CYPHCHECKPASSWORD("geheim", read.designPassword, FORM_PASSWORDFIELD));
  char text[32] = "";
  DocCopyText(read.description, text, sizeof text);
  EXPECT_STREQ(text, "Beschreibung");

  ASSERT_TRUE(FormWriteFile(nullptr, &read, WinFile("second.jfm").c_str()));
  Bytes again = ReadBytes(HostFile("second.jfm"));
  ASSERT_EQ(again.size(), written.size());
  // Header equal; records equal but for the identities the objects have now.
  EXPECT_EQ(Bytes(again.begin(), again.begin() + FORMFILE_HEADERSIZE),
            Bytes(written.begin(), written.begin() + FORMFILE_HEADERSIZE));
  size_t records = 0;
  for (size_t pos = FORMFILE_HEADERSIZE; pos < written.size();) {
    WORD type = WORD(written[pos] | written[pos + 1] << 8);
    DWORD length;
    std::memcpy(&length, &written[pos + 2], 4);
    size_t start = pos + 6;
    if (type != FORMREC_END) {
      ++records;
      EXPECT_TRUE(std::equal(written.begin() + long(start) + 4, written.begin() + long(start + length),
                             again.begin() + long(start) + 4))
          << "record of type " << type;
    }
    pos = start + length;
  }
  EXPECT_EQ(records, 5u);  // root, form, table window, column, field: then the end
  std::string description(10, 'x');
  EXPECT_FALSE(FormGetFileDescription(nullptr, first.c_str(), description.data(), 10));
  EXPECT_EQ(std::string(description.c_str()), "Beschreib");
  GlobalFree(document.description);
}

// The design protected by the empty password stays protected once saved and read back;
// without protection no bit and no hash are written.
TEST_F(FormFile, ProtectionWithTheEmptyPasswordIsKept) {
  document.form = form;
  for (bool protect : {true, false}) {
    SCOPED_TRACE(protect);
    document.flagsA = static_cast<WORD>(protect ? document.flagsA | FORMA_DESIGNPASSWORD
                                                : document.flagsA & ~FORMA_DESIGNPASSWORD);
    std::string file = WinFile("empty.jfm");
    ASSERT_TRUE(FormWriteFile(nullptr, &document, file.c_str()));
    Bytes written = ReadBytes(HostFile("empty.jfm"));
    ASSERT_GT(written.size(), 136u);
    EXPECT_EQ((written[135] & 0x02) != 0, protect);
    if (read.form) FomDestroyObject(read.form->parent);
    read = FormDocument{};
    ASSERT_EQ(FormReadFile(nullptr, &read, file.c_str()), 0);
    EXPECT_EQ((read.flagsA & FORMA_DESIGNPASSWORD) != 0, protect);
    EXPECT_FALSE(CYPHHASPASSWORD(read.designPassword, FORM_PASSWORDFIELD));
    EXPECT_TRUE(CYPHCHECKPASSWORD("", read.designPassword, FORM_PASSWORDFIELD));
  }
}

// A target that may not be written is refused: the old file stays whole, nothing is said
// to be saved.
TEST_F(FormFile, AReadOnlyTargetIsRefusedAndKept) {
  std::string path = HostFile("readonly.jfm");
  std::remove(path.c_str());
  ASSERT_TRUE(WriteBytes(path, Header("FMZC") + Body() + End()));
  chmod(path.c_str(), 0444);
  Bytes before = ReadBytes(path);
  document.form = form;
  document.flagsA |= FORMA_MODIFIED;
  win::automation::AnswerMessageBox("Form Dokument Fehler", IDOK);
  EXPECT_FALSE(FormWriteFile(nullptr, &document, WinFile("readonly.jfm").c_str()));
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(document.flagsA & FORMA_MODIFIED, FORMA_MODIFIED);
  EXPECT_STREQ(document.file, "");
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].text, "Fehler beim Speichern der Form!");
  chmod(path.c_str(), 0644);
}

// Every path a form opens from, up to the 128 characters of the document's file name, is
// saved to and read back; a longer one is refused, never cut to another file's name.
TEST_F(FormFile, PathsUpToTheFileNameFieldAreSavedAndReadBack) {
  Add("Datenfeld", form, "Feld1");
  document.form = form;
  std::string folder = WinFile("long");
  std::filesystem::create_directories(HostFile("long"));
  for (size_t length : {125, 126, 127, 128, 129}) {
    std::string name = std::string(length - folder.size() - 1 - 4, 'p') + ".JFM";
    std::string path = folder + "\\" + name;
    ASSERT_EQ(path.size(), length);
    bool fits = length < FORM_FILESIZE;
    document.flagsA |= FORMA_MODIFIED;
    if (!fits) win::automation::AnswerMessageBox("Form Dokument Fehler", IDOK);
    EXPECT_EQ(FormWriteFile(nullptr, &document, path.c_str()), fits ? TRUE : FALSE) << length;
    EXPECT_EQ(std::filesystem::exists(HostFile("long") + "/" + name), fits) << length;
    if (!fits) {
      EXPECT_EQ(document.flagsA & FORMA_MODIFIED, FORMA_MODIFIED);
      continue;
    }
    EXPECT_EQ(lstrcmpi(document.file, path.c_str()), 0) << length;
    EXPECT_EQ(FormReadFile(nullptr, &read, path.c_str()), 0) << length;
    EXPECT_EQ(Names(read.form), std::vector<std::string>{"Feld1"}) << length;
    FomDestroyObject(read.form->parent);
    read.form = nullptr;
  }
}

TEST_F(FormFile, DescriptionIsCutToTheBufferAndLeftAloneForOtherFiles) {
  ASSERT_TRUE(WriteBytes(HostFile("described.jfm"), Header("FMZC", "Eine Beschreibung mit 30 Zeich") + Body() + End()));
  char buffer[10];
  FormGetFileDescription(nullptr, WinFile("described.jfm").c_str(), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Eine Besc");
  ASSERT_TRUE(WriteBytes(HostFile("other.jfm"), Bytes(500, 'x')));
  std::strcpy(buffer, "bleibt");
  FormGetFileDescription(nullptr, WinFile("other.jfm").c_str(), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "bleibt");
}

// Records the reader does not use are passed by their length; a context record the
// expression library refuses is reported and passed.
TEST_F(FormFile, UnusedRecordsAreSkippedByTheirLength) {
  Bytes picture, context;
  std::string start(45, '\0');
  std::memcpy(start.data(), "KeinBild", 8);
  PutRecord(picture, FORMREC_PICTURE, start + "\x01\x02\x03\x04");
  PutRecord(context, FORMREC_CONTEXT, "context-bytes");
  win::automation::AnswerMessageBox("Form Dokument Warnung", IDOK);
  ASSERT_EQ(Read(Header("FMZC") + Body() + picture + context + End()), 0);
  // A context record the expression library refuses opens the form without formulas.
  EXPECT_FALSE(read.contextBlock);
  EXPECT_FALSE(read.expressionContext);
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_NE(win::automation::MessageBoxesShown()[0].text.find("read.jfm"), std::string::npos)
      << win::automation::MessageBoxesShown()[0].text;
}

// Damaged files: one message naming the file and the reason, nothing opened, no heap or
// block left behind, the document as it was.
TEST_F(FormFile, DamagedFilesOpenNothing) {
  Bytes body = Body();
  Bytes cut = Header("FMZC") + body;
  cut.resize(cut.size() - 10);
  Bytes longRecord = Header("FMZC");
  PutObject(longRecord, FOMT_ROOT, 1);
  PutRecord(longRecord, FOMT_FORM, std::string(10, 'x'));
  longRecord[longRecord.size() - 14] = 0xFF;  // the length far beyond the file
  longRecord[longRecord.size() - 13] = 0xFF;
  Bytes badBlock = Header("FMZC");
  PutObject(badBlock, FOMT_ROOT, 1);
  PutObject(badBlock, FOMT_FORM, 2, Entry(FOMP_CAPTION, "ohne Ende"));
  Bytes columnFirst = Header("FMZC");
  PutObject(columnFirst, FOMT_ROOT, 1);
  PutObject(columnFirst, FOMT_FORM, 2);
  PutObject(columnFirst, FOMT_COLUMN, 3);
  Bytes objectFirst = Header("FMZC");
  PutObject(objectFirst, FOMT_ROOT, 1);
  PutObject(objectFirst, FOMT_FIELD, 3);
  Bytes unknown = Header("FMZC") + body;
  PutRecord(unknown, 999, "");
  Bytes noClass = Header("FMZC") + body;
  PutObject(noClass, 6, 7);
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"foreign signature", Header("JDAD") + body + End(), "keine lesbare Form-Datei"},
      {"short header", Bytes{'F', 'M', 'Z', 'C', 0}, "keine lesbare Form-Datei"},
      {"cut record", cut, "l\xE4nger als die Datei"},
      {"no end record", Header("FMZC") + body, "ohne Endesatz"},
      {"length beyond the file", longRecord, "l\xE4nger als die Datei"},
      {"caption without its end", badBlock + End(), "Objekt vom Typ 1"},
      {"column before a table window", columnFirst + End(), "Tabellenspalte"},
      {"object before the form", objectFirst + End(), "vor dem Formobjekt"},
      {"unknown record", unknown + End(), "unbekannter Satz vom Typ 999"},
      {"type without class", noClass + End(), "hat keine Klasse"},
      {"no form", [] {
         Bytes v = Header("FMZC");
         PutObject(v, FOMT_ROOT, 1);
         return v + End();
       }(), "keine Form"},
  };
  int heaps = FormHeapCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win::automation::ClearMessageBoxes();
    win::automation::AnswerMessageBox("Form Dokument Fehler", IDOK);
    read = FormDocument{};
    read.flagsA = FORMA_GRID;
    EXPECT_EQ(Read(c.bytes, "damaged.jfm"), -1);
    EXPECT_EQ(read.form, nullptr);
    EXPECT_EQ(read.flagsA, FORMA_GRID);
    EXPECT_STREQ(read.database, "");
    EXPECT_EQ(read.description, nullptr);
    EXPECT_EQ(FormHeapCount(), heaps);
    ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
    const std::string& text = win::automation::MessageBoxesShown()[0].text;
    EXPECT_NE(text.find("Fehler beim Einlesen der Form!"), std::string::npos) << text;
    EXPECT_NE(text.find("damaged.jfm"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

}  // namespace

namespace {

// The record's head decides an object's class and type; a fixed part naming another
// type does not change it (it would be written back as a record nobody reads).
TEST_F(FormFile, AnObjectKeepsTheTypeOfItsRecord) {
  Bytes body = Body();
  Bytes field;
  PutObject(field, FOMT_FIELD, 950, ::Name("Feld2"));
  field[6 + 4] = 0x00, field[6 + 5] = 0x10;  // the fixed part's type: 4096
  ASSERT_EQ(Read(Header("FMZC") + body + field + End()), 0);
  FormObject* last = FomLastChild(read.form, 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->type, FOMT_FIELD);
  EXPECT_EQ(ObjectName(last), "Feld2");
}

// A fixed part that says its object is temporary: the object is read as a lasting one, so
// that the next write keeps it (a temporary root would leave a file without its form).
TEST_F(FormFile, AStoredTemporaryFlagIsDropped) {
  Bytes body = Body();
  body[6 + 6] = 0xFF, body[6 + 7] = 0xF8;  // the root's flags, the temporary one among them
  Bytes field;
  PutObject(field, FOMT_FIELD, 950, ::Name("Feld2"));
  field[6 + 6] = FOMF_NOSAVE | FOMF_READONLY;
  ASSERT_EQ(Read(Header("FMZC") + body + field + End()), 0);
  EXPECT_EQ(read.form->parent->flags, 0xF8FF & ~FOMF_NOSAVE);
  EXPECT_EQ(FomLastChild(read.form, 0)->flags, FOMF_READONLY);

  std::string written = WinFile("temporary.jfm");
  ASSERT_TRUE(FormWriteFile(nullptr, &read, written.c_str()));
  FormDocument again{};
  ASSERT_EQ(FormReadFile(nullptr, &again, written.c_str()), 0);
  EXPECT_EQ(Names(again.form), (std::vector<std::string>{"Tabelle1", "Feld1", "Feld2"}));
  EXPECT_EQ(Names(again.form->firstChild), (std::vector<std::string>{"Spalte1", "Spalte2"}));
  FomDestroyObject(again.form->parent);
  EXPECT_TRUE(win::automation::MessageBoxesShown().empty());
}

// A form detached from its document has no document property left, so that nothing
// answers a pointer to a document that is gone.
TEST_F(FormFile, DetachingTheDocumentRemovesItsProperty) {
  EXPECT_TRUE(FORMPAGEPROC(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0));
  EXPECT_EQ(FORMPAGEPROC(form, FOMM_GETDOCUMENT, 0, 0), reinterpret_cast<LRESULT>(&document));
  EXPECT_TRUE(FORMPAGEPROC(form, FOMM_SETDOCUMENT, 0, 0));
  EXPECT_FALSE(FomHasProp(form, FOMP_DOCUMENT));
  EXPECT_EQ(FORMPAGEPROC(form, FOMM_GETDOCUMENT, 0, 0), 0);
}

}  // namespace

namespace {

// A form user A saved, opened by user B: B's tables lose their creator, A's unqualified
// names get A's, others stay.
TEST_F(FormFile, TablesOfAFormAnotherUserSavedAreRequalified) {
  FormObject* table = Add("Tabellenfenster", form);
  FormObject* column = Add("Tabellenspalte", table);
  FormObject* field = Add("Datenfeld", form);
  struct {
    FormObject* object;
    const char* before;
    const char* after;
  } cases[] = {{table, "B.KUNDE", "KUNDE"}, {column, "KUNDE", "A.KUNDE"}, {field, "SALES.ORDERS", "SALES.ORDERS"}};
  for (auto& c : cases) FomSetProp(c.object, FOMP_TABLE, c.before, static_cast<SHORT>(std::strlen(c.before) + 1));
  document.form = form;
  FormAdjustTableCreators(&document, "B", "A");
  for (auto& c : cases) {
    char now[64] = "";
    FomGetProp(c.object, FOMP_TABLE, now, sizeof now);
    EXPECT_STREQ(now, c.after) << c.before;
  }
}

}  // namespace

namespace {

// The table requalified everywhere the form names it: its table list, the objects'
// tables and their bindings; other tables and columns stay.
TEST_F(FormFile, ATableRenamedInTheListTheObjectsAndTheirBindings) {
  FormObject* field = Add("Datenfeld", form);
  FormObject* other = Add("Datenfeld", form);
  const char tables[] = "KUNDE\0SALES.ORDERS\0";
  HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE, sizeof tables);
  std::memcpy(GlobalLock(list), tables, sizeof tables);
  GlobalUnlock(list);
  FORMPAGEPROC(form, FOMM_FORM_SETTABLES, reinterpret_cast<LPARAM>(list), 0);
  GlobalFree(list);
  FomSetProp(field, FOMP_TABLE, "KUNDE", 6);
  FomSetProp(field, FOMP_BINDING, "KUNDE\0NAME", 11);
  FomSetProp(other, FOMP_TABLE, "SALES.ORDERS", 13);
  FomSetProp(other, FOMP_BINDING, "SALES.ORDERS\0KUNDE", 19);
  EXPECT_TRUE(FormRenameTable(form, "A", "KUNDE"));
  auto text = [](FormObject* o, WORD id) {
    char buffer[64] = "";
    int n = FomGetProp(o, id, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  };
  EXPECT_EQ(text(form, FOMP_FORMAT).substr(0, 23), std::string("A.KUNDE\0SALES.ORDERS\0\0", 23));
  EXPECT_EQ(text(field, FOMP_TABLE), std::string("A.KUNDE\0", 8));
  EXPECT_EQ(text(field, FOMP_BINDING), std::string("A.KUNDE\0NAME\0", 13));
  EXPECT_EQ(text(other, FOMP_BINDING), std::string("SALES.ORDERS\0KUNDE", 19));
  // Without a creator the bare table.
  EXPECT_TRUE(FormRenameTable(form, nullptr, "SALES.ORDERS"));
  EXPECT_EQ(text(other, FOMP_TABLE), std::string("ORDERS\0", 7));
  EXPECT_EQ(text(form, FOMP_FORMAT).substr(0, 16), std::string("A.KUNDE\0ORDERS\0\0", 16));
}

}  // namespace
