// The default object procedure, through stand-in classes that hand everything to it.
#include <gtest/gtest.h>

#include "form/runtime/sqle_statement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "form/core/tests/form_fixture.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/automation.h"

namespace {

using formtest::Answer;
using formtest::FormFixture;
using formtest::Log;
using formtest::Logging;

LRESULT Send(FormObject* o, UINT m, LPARAM p1 = 0, LPARAM p2 = 0) { return FomSendMessage(o, m, p1, p2); }

// Messages carry pointers as plain integers, so the result is an address and nothing is copied.
// Whatever it points to must live as long as the receiver uses it, and a string literal passed
// this way must not be written to.
template <class T>
LPARAM L(T* p) {
  return reinterpret_cast<LPARAM>(p);
}

// The rows run in order on one object with no window, name, value or group, which is why so many
// answers are 0. The type 8 and length 20 set here come back unchanged. FOMM_DESTROY is only a
// message: the rows after it and the hidden check below still use the object.
TEST_F(FormFixture, PlainAnswers) {
  FormObject* field = Add("Datenfeld", form);
  field->dataType = 8;
  field->columnLength = 20;
  struct Case {
    UINT message;
    LRESULT answer;
  } cases[] = {{FOMM_ISVISIBLE, 1}, {FOMM_GETTYPE, 4}, {FOMM_GETWINDOW, 0}, {FOMM_GETNAMELENGTH, 0},
               {FOMM_GETDEFTEXTCOLOR, FOM_NOCOLOR}, {FOMM_GETDEFBKCOLOR, FOM_NOCOLOR}, {FOMM_SETCAPTION, 1},
               {FOMM_PREPAREMODE, 1}, {FOMM_GETROWCOUNT, 1}, {FOMM_SETROW, 1}, {FOMM_GETCLASS, 0},
               {FOMM_GETDATATYPE, 8}, {FOMM_GETCOLUMNLENGTH, 20}, {FOMM_CANHAVELABEL, 1}, {FOMM_GETGROUP, 0},
               {FOMM_GETVALUE, 0}, {FOMM_GETCATALOG, 0}, {FOMM_GETVALUELENGTH, 0}, {FOMM_GETVALUETEXT, 0},
               {FOMM_CREATEWINDOW, 0}, {FOMM_BEGINEDIT, 0}, {FOMM_INITDEFAULTS, 1}, {FOMM_SHOWVALUE, 1},
               {FOMM_CREATE, 1}, {FOMM_DESTROY, 1}, {FOMM_SETSOURCE, 1}, {303, 1}, {FOMM_CONTEXTMENU, 1},
               {FOMM_GETACTIVEFORM, 0}, {FOMM_GETDOCUMENT, 0}, {FOMM_COMMAND, 1}, {FOMM_SETFONT, 1},
               {FOMM_SETCOLORS, 1}, {FOMM_ISQUERYABLE, 0}};
  for (const Case& c : cases) EXPECT_EQ(Send(field, c.message), c.answer) << c.message;
  for (UINT zero : {6u, 21u, 26u, 34u, 35u, 50u, 51u, 52u, 53u, 257u, 266u, 267u, 268u, 269u, 278u, 289u, 1282u,
                    1284u, 1286u, 1288u})
    EXPECT_EQ(Send(field, zero), 0) << zero;
  // The same message answered 1 in the table above, so the flag alone turns the answer to 0; no
  // window is needed for it.
  field->flags |= FOMF_HIDDEN;
  EXPECT_EQ(Send(field, FOMM_ISVISIBLE), 0);
  struct Label {
    LPCSTR cls;
    LRESULT answer;
  } labels[] = {{"Beschriftung", 0}, {"Rahmen", 0}, {"Linie", 0}, {"Bild", 0}, {"Optionsfeld", 1}, {"Tabellenfenster", 1}};
  for (const Label& l : labels) EXPECT_EQ(Send(Add(l.cls, form), FOMM_CANHAVELABEL), l.answer) << l.cls;
}

// An object without a name answers 0 and leaves the buffer alone, which the preset text shows.
// Once named, both name messages answer the fixed FOM_NAMESIZE and not the length of the text, so
// a caller's buffer must have that size.
TEST_F(FormFixture, NamesAndClassNames) {
  FormObject* field = Add("Datenfeld", form);
  char buffer[FOM_NAMESIZE] = "unchanged";
  EXPECT_EQ(Send(field, FOMM_GETNAME, L(buffer)), 0);
  EXPECT_STREQ(buffer, "unchanged");
  EXPECT_EQ(Send(field, FOMM_SETNAME, L("Kunde")), 1);
  EXPECT_EQ(Send(field, FOMM_GETNAMELENGTH), FOM_NAMESIZE);
  EXPECT_EQ(Send(field, FOMM_GETNAME, L(buffer)), FOM_NAMESIZE);
  EXPECT_STREQ(buffer, "Kunde");
  // Setting a name that is taken does not fail: the second object gets a digit appended and
  // becomes "Kunde0". FOMM_RENAME, in the next test, refuses instead.
  FormObject* other = Add("Datenfeld", form);
  Send(other, FOMM_SETNAME, L("Kunde"));
  EXPECT_EQ(Name(other), "Kunde0");
  // The size counts the terminator: 5 leaves room for the four letters "Date". A size of 0 still
  // answers 1, and the buffer keeps the text of the call before.
  char cls[40] = "xxxxxxxxxxxxxxx";
  EXPECT_EQ(Send(field, FOMM_GETCLASSNAME, 5, L(cls)), 1);
  EXPECT_STREQ(cls, "Date");
  EXPECT_EQ(Send(field, FOMM_GETCLASSNAME, 0, L(cls)), 1);
  EXPECT_STREQ(cls, "Date");
}

TEST_F(FormFixture, RenameRefusesANameInUse) {
  win::automation::ClearMessageBoxes();
  FormObject* a = Add("Datenfeld", form, "A");
  Add("Datenfeld", form, "B");
  // The value 1 is no real window. It is set back to null at the end of the test so that the
  // fixture's teardown does not find it.
  document.formWindow = reinterpret_cast<HWND>(uintptr_t(1));  // the form is shown
  win::automation::AnswerMessageBox("Form Dokument Fehler", IDOK);
  Logging() = true;
  // A refused rename answers 1 just as a successful one does, so only the name and the message box
  // tell them apart. The box's answer has to be queued before this call.
  EXPECT_EQ(Send(a, FOMM_RENAME, L("B")), 1);
  EXPECT_EQ(Name(a), "A");
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].text, "Objektname wird bereits verwendet");
  std::vector<UINT> sent = Messages(a);
  std::erase(sent, UINT(FOMM_GETNAME));  // the search for the name asks every child
  EXPECT_EQ(sent, (std::vector<UINT>{FOMM_RENAME, FOMM_SELECTED}));
  EXPECT_EQ(Send(a, FOMM_RENAME, L("C")), 1);
  EXPECT_EQ(Name(a), "C");
  document.formWindow = nullptr;
}

TEST_F(FormFixture, GroupsValuesAndCatalog) {
  FormObject* field = Add("Datenfeld", form);
  FormObject* group = Add("", form);
  EXPECT_EQ(Send(field, FOMM_SETGROUP, 0, L(group)), 1);
  EXPECT_EQ(Send(field, FOMM_GETGROUP), L(group));
  EXPECT_EQ(Send(field, FOMM_CLEARGROUP), 1);
  EXPECT_EQ(Send(field, FOMM_GETGROUP), 0);
  char text[] = "Wert";
  // The pointer itself is kept: the next line gets back the address of the local array, not a copy
  // of its text.
  EXPECT_EQ(Send(field, FOMM_SETVALUEPTR, L(text)), 1);
  EXPECT_EQ(Send(field, FOMM_GETVALUE), L(text));
  // A long column keeps its data in the descriptor, with the block's size.
  FomLongValue descriptor{};
  // For type 6 the value field must already point to a descriptor. FOMM_SETVALUEPTR then fills in
  // the descriptor's data and size, where for the other type above the pointer itself was the
  // value, and FOMM_GETVALUE answers the data and not the descriptor.
  field->dataType = 6;
  field->value = &descriptor;
  void* data = JMEMALLOC(100);
  EXPECT_EQ(Send(field, FOMM_SETVALUEPTR, L(data)), 1);
  EXPECT_EQ(descriptor.data, data);
  EXPECT_EQ(descriptor.size, JMEMSIZE(data));
  EXPECT_EQ(Send(field, FOMM_GETVALUE), L(data));
  // The descriptor lives on this function's stack and its data is freed next, so the object must
  // let go of it before the fixture takes the object down.
  field->value = nullptr;
  JMEMFREE(data);
  int catalog;
  document.catalog = reinterpret_cast<FormCatalog*>(&catalog);
  EXPECT_EQ(Send(field, FOMM_GETCATALOG), L(&catalog));
}

TEST_F(FormFixture, QueriesGoThroughTheRunTime) {
  FormObject* table = Add("Tabellenfenster", form);
  WORD mode = 1;
  FomSetProp(table, FOMP_QBEMODE, &mode, sizeof mode);
  // The table's statement counts its runs (the text step of each).
  static int runs = 0;
  // The counter is static because the class procedure is a plain function pointer and its lambda
  // can capture nothing. A static outlives one run of the test, hence the reset.
  runs = 0;
  // Creating and destroying are answered here with 1; everything else, the counted text step
  // included, goes on to the default class procedure, so the query takes its normal course.
  SqleClassDesc counting{nullptr, "RUNCOUNTER",
                         [](SqleStatement* s, WORD m, LPARAM p1, LPARAM p2) -> LRESULT {
                           if (m == SQLEM_BUILDTEXT) ++runs;
                           return m == SQLEM_CREATE || m == SQLEM_DESTROY ? 1 : SQLEDEFCLASSPROC(s, m, p1, p2);
                         },
                         0, 0, 0, 0};
  ASSERT_TRUE(SqleRegisterClass(&counting));
  SqleStatementDesc d{nullptr, 0, 0, 0, [](SqleStatement*, LPARAM, WORD, LPARAM, LPARAM) -> LRESULT { return 0; },
                      0, "RUNCOUNTER", nullptr};
  SqleStatement* statement = SqleCreateStatement(&d);
  ASSERT_TRUE(statement);
  table->statement = statement;
  EXPECT_EQ(Send(table, FOMM_RUNQUERY, 1), 1);
  WORD apply = 0;
  FomGetProp(table, FOMP_QBEAPPLY, &apply, sizeof apply);
  EXPECT_EQ(apply, 1);
  EXPECT_EQ(runs, 0);                                 // in query-by-example mode only the word is kept
  // The mode property was set to 1 at the start. Setting it to 0 stores the new mode and performs
  // the run that was held back, so the counter goes from 0 to 1.
  EXPECT_EQ(Send(table, FOMM_SETQBEMODE, 0), 1);  // leaving the mode runs the query
  FomGetProp(table, FOMP_QBEMODE, &mode, sizeof mode);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(runs, 1);
  // The statement was attached by hand and is destroyed by hand. Detaching it first keeps the
  // table from holding a pointer to a destroyed statement when the fixture tears down.
  table->statement = nullptr;
  SqleDestroyStatement(statement);
  // Queryable: format flag 0x8000, a binding, and no long column.
  FormObject* field = Add("Datenfeld", form);
  // Returning false hands the message on to the default procedure; only the format request is
  // answered here. Just the first two bytes of the caller's buffer are written, as they hold the
  // flags that matter for this question.
  Answer() = [](FormObject*, UINT m, LPARAM p1, LPARAM, LRESULT* r) {
    if (m != FOMM_GETFORMAT) return false;
    WORD flags = 0x8000;
    std::memcpy(reinterpret_cast<void*>(p1), &flags, 2);
    *r = 1;
    return true;
  };
  EXPECT_EQ(Send(field, FOMM_ISQUERYABLE), 0);
  // Two strings lie one behind the other, so the length must come from sizeof: 5 + 1 + 4 + 1 and
  // the literal's own terminator make 12 bytes, where strlen would stop at 5.
  char binding[] = "KUNDE\0NAME\0";
  FomSetProp(field, FOMP_BINDING, binding, sizeof binding);
  EXPECT_EQ(Send(field, FOMM_ISQUERYABLE), 1);
  field->dataType = 6;
  EXPECT_EQ(Send(field, FOMM_ISQUERYABLE), 0);
}

// A document window with the form window in it, recording what reaches the document.
struct WindowFixture : FormFixture {
  // The three windows are nested: the field's lies in the form's, and the form's in the
  // document's. All use the same window procedure.
  HWND documentWindow = nullptr, formWindow = nullptr, fieldWindow = nullptr;
  // The list is static because the window procedure has no fixture instance to write to. It
  // therefore survives from test to test, and SetUp has to empty it.
  static std::vector<std::pair<WPARAM, LPARAM>>& Notes() {
    static std::vector<std::pair<WPARAM, LPARAM>> notes;
    return notes;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == 11024) Notes().push_back({wp, lp});
    return DefWindowProc(w, m, wp, lp);
  }
  void SetUp() override {
    FormFixture::SetUp();
    // A window class name can be registered only once in a process, while SetUp runs for each
    // test. The static initializer does it the first time and is skipped afterwards.
    static ATOM atom = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "FormTestWindow";
      return RegisterClass(&wc);
    }();
    (void)atom;
    Notes().clear();
    // The document window is created without WS_VISIBLE, so IsWindowVisible would be false for its
    // children too. The tests therefore look at the child's own WS_VISIBLE style bit.
    documentWindow = CreateWindow("FormTestWindow", "", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    formWindow = CreateWindow("FormTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, documentWindow, nullptr, nullptr, nullptr);
    fieldWindow = CreateWindow("FormTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, formWindow, nullptr, nullptr, nullptr);
    form->window = formWindow;
    FetSetWindowObject(formWindow, form);
  }
  // The objects go first, while their windows still exist. Destroying the document window
  // afterwards takes the form's and the field's windows with it.
  void TearDown() override {
    FormFixture::TearDown();
    DestroyWindow(documentWindow);
  }
  // Object and window are linked in both directions, since messages start from the object and
  // window lookups from the handle. There is one field window per fixture, so a second call in the
  // same test would take it away from the first field.
  FormObject* Field() {
    FormObject* field = Add("Datenfeld", form);
    FetSetObjectWindow(field, fieldWindow);
    FetSetWindowObject(fieldWindow, field);
    return field;
  }
};

// The first parameter names the changed bits, the second whether they were set. The rows depend on
// their order: the first hides the window, the second clears two bits at once and must leave it
// hidden, the third shows it, and the fourth sets two bits at once and must leave it shown.
TEST_F(WindowFixture, FlagsShowAndHideOnlyForHiddenAlone) {
  FormObject* field = Field();
  struct Case {
    LPARAM bits, set;
    bool visible;
  } cases[] = {{FOMF_HIDDEN, 1, false}, {FOMF_HIDDEN | FOMF_MARKED, 0, false}, {FOMF_HIDDEN, 0, true},
               {FOMF_HIDDEN | FOMF_MARKED, 1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(Send(field, FOMM_FLAGSCHANGED, c.bits, c.set), 1);
    EXPECT_EQ((GetWindowLong(fieldWindow, GWL_STYLE) & WS_VISIBLE) != 0, c.visible) << c.bits << " " << c.set;
  }
}

TEST_F(WindowFixture, FontsAndColoursOfTheWindow) {
  FormObject* field = Field();
  // Without a record of its own the default font is stored and given to the window.
  EXPECT_EQ(Send(field, FOMM_SETFONT, 0, 1), 1);
  FomFontRecord stored{};
  ASSERT_EQ(FomGetProp(field, FOMP_FONT, &stored, sizeof stored), int(sizeof stored));
  EXPECT_STREQ(stored.faceName, "MS Sans Serif");
  EXPECT_EQ(stored.pointSize, 8);
  EXPECT_TRUE(JFEDGETWINDOWFONT(fieldWindow));
  // A record passed in is both stored and applied, replacing the default of 8 points kept by the
  // call before.
  FomFontRecord bold{10, "Arial", JFED_FONT_BOLD};
  EXPECT_EQ(Send(field, FOMM_SETFONT, L(&bold), 0), 1);
  FomGetProp(field, FOMP_FONT, &stored, sizeof stored);
  EXPECT_EQ(stored.pointSize, 10);
  // Re-applying the stored record leaves the block as it is.
  BYTE* block = field->props;
  // Address and length are remembered together: if the stored record were set again, the block
  // could be rebuilt at another address without any change in its contents.
  WORD length = field->propLength;
  EXPECT_EQ(Send(field, FOMM_SETFONT, 0, 0), 1);
  EXPECT_EQ(field->props, block);
  EXPECT_EQ(field->propLength, length);
  FomColors colors{RGB(1, 2, 3), RGB(4, 5, 6)};
  EXPECT_EQ(Send(field, FOMM_SETCOLORS, L(&colors), 0), 1);
  COLORREF text, background;
  ASSERT_TRUE(JFEDGETWINDOWCOLORS(fieldWindow, &text, &background));
  EXPECT_EQ(text, RGB(1, 2, 3));
  EXPECT_EQ(background, RGB(4, 5, 6));
  FomColors back{};
  FomGetProp(field, FOMP_COLORS, &back, sizeof back);
  EXPECT_EQ(back.background, RGB(4, 5, 6));
}

TEST_F(WindowFixture, ValuesOfTheWindow) {
  FormObject* field = Field();
  // Storing a text also sets the flag that says the text is current. The length that follows
  // counts the five letters without a terminator.
  EXPECT_EQ(Send(field, FOMM_STOREVALUE, L("Meier"), 0), 1);
  EXPECT_TRUE(FomTestFlags(field, FOMF_TEXTCURRENT));
  EXPECT_EQ(Send(field, FOMM_GETVALUELENGTH), 5);
  // Four bytes hold three letters and the terminator, so "Meier" is cut to "Mei" and the answer is
  // 3, the letters copied.
  char text[4];
  EXPECT_EQ(Send(field, FOMM_GETVALUETEXT, L(text), sizeof text), 3);
  EXPECT_STREQ(text, "Mei");
  // The flag is still set from the text stored above. Without clearing it here, the check after
  // the next call would pass even if that call did nothing.
  field->flags &= ~FOMF_TEXTCURRENT;
  EXPECT_EQ(Send(field, FOMM_STOREVALUE, 0, 2), 1);  // an embedded object to delete
  EXPECT_TRUE(FomTestFlags(field, FOMF_TEXTCURRENT));
  // The message takes pixels, while the object stores form coordinates. Each edge is converted as
  // a position along its own axis: the bottom is the coordinate of pixel 50, not of the height of
  // 20.
  RECT pixels{20, 30, 120, 50};
  EXPECT_EQ(Send(field, FOMM_SETRECT, L(&pixels)), 1);
  EXPECT_EQ(field->rect.left, JFEDCOORDOFPIXEL(20, JFED_AXIS_X, nullptr));
  EXPECT_EQ(field->rect.bottom, JFEDCOORDOFPIXEL(50, JFED_AXIS_Y, nullptr));
}

// Notes are compared in order. Selecting a field sends 3 and then 1, both with the object;
// deselecting sends only the 3. The form itself sends neither.
TEST_F(WindowFixture, SelectionTellsTheDocumentUnlessItIsTheForm) {
  FormObject* field = Field();
  EXPECT_EQ(Send(form, FOMM_SELECTED, 1), 1);
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(Send(field, FOMM_SELECTED, 1), 1);
  EXPECT_EQ(Notes(), (std::vector<std::pair<WPARAM, LPARAM>>{{3, L(field)}, {1, L(field)}}));
  Notes().clear();
  EXPECT_EQ(Send(field, FOMM_SELECTED, 0), 1);
  EXPECT_EQ(Notes(), (std::vector<std::pair<WPARAM, LPARAM>>{{3, L(field)}}));
}

TEST_F(WindowFixture, DoubleClickOpensTheDisplayDialogOfOneMarkedObject) {
  FormObject* field = Field();
  field->flags |= FOMF_MARKED;
  // The answer hook captures this by reference, so changing it later in the test changes what the
  // class offers without installing a new hook.
  LRESULT caps = 0;
  Answer() = [&](FormObject*, UINT m, LPARAM, LPARAM, LRESULT* r) {
    if (m != FOMM_GETATTRIBCAPS) return false;
    *r = caps;
    return true;
  };
  auto commands = [&] {
    std::vector<LPARAM> out;
    for (auto& s : Log())
      if (s.message == FOMM_COMMAND) out.push_back(s.p1);
    return out;
  };
  Logging() = true;
  Send(field, FOMM_DBLCLK);
  EXPECT_TRUE(commands().empty());  // the class offers no display dialog
  // Bit 0x2 is what lets the double click send command 7242 to the object. The log was not cleared
  // since the first double click, so the single entry below also shows that the first one sent
  // nothing.
  caps = 0x2;
  Send(field, FOMM_DBLCLK);
  EXPECT_EQ(commands(), (std::vector<LPARAM>{7242}));
  // Marked objects of two types: no dialog.
  FormObject* label = Add("Beschriftung", form);
  label->flags |= FOMF_MARKED;
  // Without this the 7242 of the last double click would still be found. The hook gives 0x2 for
  // every object, the label included, so it is the difference in type that stops the dialog.
  Log().clear();
  Send(field, FOMM_DBLCLK);
  EXPECT_TRUE(commands().empty());
  // A context menu needs the frame: here there is none, and nothing is shown.
  EXPECT_EQ(Send(field, FOMM_CONTEXTMENU, MAKELONG(5, 5)), 1);
  EXPECT_EQ(Send(label, FOMM_CONTEXTMENU, MAKELONG(5, 5)), 1);
}

// ---- Object records ----

struct FileFixture : FormFixture {
  // All reading and writing goes through the descriptor, past the stream's buffer. The stream is
  // kept only because closing it also removes the temporary file.
  FILE* file = nullptr;
  HFILE handle = 0;
  void SetUp() override {
    FormFixture::SetUp();
    file = std::tmpfile();
    handle = fileno(file);
    win::automation::ClearMessageBoxes();
  }
  void TearDown() override {
    FormFixture::TearDown();
    std::fclose(file);
  }
  void Rewind() { _llseek(handle, 0, 0); }
  // Replaces the whole contents: truncating drops the rest of a longer earlier file, and the last
  // rewind puts the reader at the first record head. An empty vector simply empties the file.
  void Write(const std::vector<BYTE>& bytes) {
    Rewind();
    ftruncate(handle, 0);
    _lwrite(handle, reinterpret_cast<LPCSTR>(bytes.data()), static_cast<UINT>(bytes.size()));
    Rewind();
  }
  // Seeking to the end yields the length. Afterwards the position is at the end of the file, so a
  // caller that wants to read records must rewind first.
  std::vector<BYTE> Contents() {
    LONG end = _llseek(handle, 0, 2);
    std::vector<BYTE> bytes(end);
    Rewind();
    _lread(handle, bytes.data(), static_cast<UINT>(end));
    return bytes;
  }
};

// Low byte first, as the records are laid out: 0x8000 becomes 00 80.
void Put16(std::vector<BYTE>& v, WORD w) {
  v.push_back(w & 0xFF);
  v.push_back(w >> 8);
}
void Put32(std::vector<BYTE>& v, DWORD d) {
  Put16(v, d & 0xFFFF);
  Put16(v, d >> 16);
}
// An entry is a two-byte id, a two-byte length and the data. The length leaves out the four bytes
// of this head, so "Feld" with its terminator has length 5 and takes 9 bytes.
void PutEntry(std::vector<BYTE>& v, WORD id, const std::string& data) {
  Put16(v, id);
  Put16(v, static_cast<WORD>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
}

// One record: head, fixed part, block; `delta` lies about the head's length.
std::vector<BYTE> Record(const std::vector<BYTE>& block, long delta = 0, WORD self = 77) {
  // The head's length counts what follows the head, the fixed part and the block. A name and a
  // caption of 5 bytes each make a block of 18, so an honest head says FOM_FIXEDSIZE + 18.
  std::vector<BYTE> v;
  Put16(v, FOMT_FIELD);
  Put32(v, static_cast<DWORD>(FOM_FIXEDSIZE + block.size() + delta));
  std::vector<BYTE> fixed(FOM_FIXEDSIZE, 0);
  // Offset 0 holds the object's own identity, offset 4 its type and offsets 9 and 10 the length of
  // the block. That length stays true even when delta falsifies the head, so the loader has two
  // figures to compare.
  fixed[0] = self & 0xFF;
  fixed[1] = self >> 8;
  fixed[4] = FOMT_FIELD;
  fixed[9] = block.size() & 0xFF;
  fixed[10] = block.size() >> 8;
  v.insert(v.end(), fixed.begin(), fixed.end());
  v.insert(v.end(), block.begin(), block.end());
  return v;
}

TEST_F(FileFixture, DamagedRecordsAreRefusedWithoutReadingPastThem) {
  auto block = [](std::initializer_list<std::pair<WORD, std::string>> entries) {
    std::vector<BYTE> b;
    for (auto& e : entries) PutEntry(b, e.first, e.second);
    return b;
  };
  // The explicit length keeps the terminator inside the string. The case "name without its end"
  // uses the plain literal, which loses it.
  std::string name("Feld\0", 5);
  struct Case {
    const char* what;
    std::vector<BYTE> record;
    bool ok;
  } cases[] = {
      {"good", Record(block({{FOMP_NAME, name}, {FOMP_CAPTION, std::string("Text\0", 5)}})), true},
      {"head longer than the block", Record(block({{FOMP_NAME, name}}), 2), false},
      {"head shorter than the block", Record(block({{FOMP_NAME, name}}), -1), false},
      {"head shorter than the fixed part", Record({}, -10), false},
      {"entry past the block", [&] {
         auto b = block({{FOMP_NAME, name}});
         // This is the low byte of the first entry's length: it now claims 40 bytes where only 5
         // follow.
         b[2] = 40;
         return Record(b);
       }(), false},
      {"entries leave a gap", [&] {
         auto b = block({{FOMP_NAME, name}});
         // The block grows from 9 to 10 bytes and its stated length with it, so head and block
         // agree. The one byte left over is too short for another entry head.
         b.push_back(0);
         return Record(b);
       }(), false},
      {"same id twice", Record(block({{70, "a"}, {70, "b"}})), false},
      {"node id in the block", Record(block({{FOMP_VALUE, "12345678"}})), false},
      {"name without its end", Record(block({{FOMP_NAME, "Feld"}})), false},
      {"empty caption", Record(block({{FOMP_CAPTION, ""}})), false},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = c.record;
    // The filler behind the record lets a read that goes too far succeed. It then shows as a file
    // position beyond this mark instead of going unnoticed as a short read.
    size_t recordEnd = bytes.size();
    bytes.insert(bytes.end(), 64, 0xEE);  // what lies behind the record
    Write(bytes);
    FormObject* o = Add("Datenfeld", form);
    // Kept to prove that a refused record changes nothing: the object must still have this
    // identity and no property block, not a half-loaded state.
    DWORD self = o->self;
    FomRecordHead head;
    ASSERT_EQ(_lread(handle, &head, sizeof head), sizeof head);
    win::automation::ClearMessageBoxes();
    if (!c.ok) win::automation::AnswerMessageBox("Form Dokument Fehler", IDOK);
    EXPECT_EQ(Send(o, FOMM_LOAD, L(&head), handle), c.ok ? 1 : 0) << c.what;
    EXPECT_LE(static_cast<size_t>(_llseek(handle, 0, 1)), recordEnd) << c.what;
    if (c.ok) {
      EXPECT_EQ(o->self, 77u);
      EXPECT_EQ(Name(o), "Feld");
      EXPECT_TRUE(win::automation::MessageBoxesShown().empty());
    } else {
      EXPECT_EQ(o->self, self) << c.what;
      EXPECT_EQ(o->props, nullptr) << c.what;
      ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u) << c.what;
      EXPECT_NE(win::automation::MessageBoxesShown()[0].text.find("Fehler beim Einlesen der Form!"), std::string::npos);
    }
    FomDestroyObject(o);
  }
  // A file that ends inside the block.
  std::vector<BYTE> cut = Record(block({{FOMP_NAME, name}}));
  // The head and the block length still promise the full record, so the file is consistent up to
  // the point where the last three bytes of the name cannot be read.
  cut.resize(cut.size() - 3);
  Write(cut);
  FormObject* o = Add("Datenfeld", form);
  FomRecordHead head;
  _lread(handle, &head, sizeof head);
  win::automation::AnswerMessageBox("Form Dokument Fehler", IDOK);
  EXPECT_EQ(Send(o, FOMM_LOAD, L(&head), handle), 0);
}

TEST_F(FileFixture, RunOnlyPropertiesAreNeitherWrittenNorRead) {
  FormObject* field = Add("Datenfeld", form, "Feld");
  FomSetProp(field, FOMP_QUERYDEF, "list", 4);
  FomSetProp(field, FOMP_RUNPOINTERS, "pointer!", 8);
  FomSetProp(field, FOMP_CAPTION, "Text", 5);
  EXPECT_EQ(Send(field, FOMM_SAVE, 0, handle), 1);
  std::vector<BYTE> written = Contents();
  // Only the name, 41 bytes, and the caption, 5 bytes, are in the file, each with 4 bytes of entry
  // head. The two run-only entries would have added 8 and 12 bytes.
  EXPECT_EQ(written.size(), sizeof(FomRecordHead) + FOM_FIXEDSIZE + (4 + 41) + (4 + 5));
  // Read back a record that has them anyway: they are dropped.
  std::vector<BYTE> b;
  // The dropped entries stand before and behind the one that stays, so removal has to work at both
  // ends of the block: of 12 + 9 + 5 bytes, 9 remain.
  PutEntry(b, FOMP_SOURCE, "12345678");
  PutEntry(b, FOMP_CAPTION, std::string("Text\0", 5));
  PutEntry(b, FOMP_RUNPOINTERS, "x");
  Write(Record(b));
  FormObject* o = Add("Datenfeld", form);
  FomRecordHead head;
  _lread(handle, &head, sizeof head);
  EXPECT_EQ(Send(o, FOMM_LOAD, L(&head), handle), 1);
  EXPECT_FALSE(FomHasProp(o, FOMP_SOURCE));
  EXPECT_FALSE(FomHasProp(o, FOMP_RUNPOINTERS));
  EXPECT_EQ(o->propLength, 4 + 5);
  // Temporary objects write nothing; a failed write answers 0.
  field->flags |= FOMF_NOSAVE;
  Write({});
  // Skipping counts as success. If the answer were 0, a save broadcast with FOMB_STOPONZERO would
  // end at the first temporary object.
  EXPECT_EQ(Send(field, FOMM_SAVE, 0, handle), 1);
  EXPECT_TRUE(Contents().empty());
  // With the flag still set, the save below would skip writing and answer 1, and the bad handle
  // would never be tried.
  field->flags &= ~FOMF_NOSAVE;
  EXPECT_EQ(Send(field, FOMM_SAVE, 0, -1), 0);
}

// A form of 500 objects with ten properties each (two of them a run's), saved, read back
// as the form file reader does (columns under the last table window, the rest under the
// form), remapped, and compared with the original.
struct BigForm {
  // The values are derived from the index, so an entry that ends up at the wrong object shows in
  // the comparison. Number 10 gets 8 points, not bold, and the rectangle 10, 20, 110, 40.
  static void Fill(FormObject* o, int i) {
    char caption[32];
    std::snprintf(caption, sizeof caption, "Objekt %d", i);
    FomSetProp(o, FOMP_CAPTION, caption, static_cast<SHORT>(std::strlen(caption) + 1));
    FomFontRecord font{static_cast<WORD>(8 + i % 5), "Arial", static_cast<BYTE>(i % 3 ? 0 : JFED_FONT_BOLD)};
    FomSetProp(o, FOMP_FONT, &font, sizeof font);
    FomColors colors{static_cast<COLORREF>(i), FOM_NOCOLOR};
    FomSetProp(o, FOMP_COLORS, &colors, sizeof colors);
    char binding[] = "SYSADM.KUNDE\0NAME\0";
    FomSetProp(o, FOMP_BINDING, binding, sizeof binding);
    BYTE format[FOM_FORMATSIZE - 1] = {0x00, 0x80, BYTE(i)};
    FomSetProp(o, FOMP_FORMAT, format, sizeof format);
    FomSetProp(o, FOMP_TABLE, "SYSADM.KUNDE", 13);
    BYTE display[44] = {BYTE(i), BYTE(i >> 8)};
    FomSetProp(o, FOMP_DISPLAY, display, sizeof display);
    FomSetProp(o, FOMP_QUERYDEF, "run", 3);
    // The stored bytes are an address, which means nothing after a reload. If they reached the
    // file, the block comparison and the size of the second save would give it away.
    FomSetProp(o, FOMP_RUNPOINTERS, &o, sizeof o);
    FomRect rect{SHORT(i), SHORT(2 * i), SHORT(i + 100), SHORT(2 * i + 20)};
    FomSetProp(o, FOMP_RECT, &rect, sizeof rect);
    // This overwrites all flags, so it has to come before the marking that gathers the group.
    o->flags = static_cast<WORD>(i % 2 ? FOMF_READONLY : 0);
  }
};

// The block of an object without the entries of a run.
std::string Kept(FormObject* o) {
  // The group's member list is left out as well, because it names identities, which differ after
  // loading; the test compares it separately. The numbers are copied out with memcpy because
  // entries follow each other without alignment.
  std::string out;
  for (DWORD p = 0; p < o->propLength;) {
    WORD id, n;
    std::memcpy(&id, o->props + p, 2);
    std::memcpy(&n, o->props + p + 2, 2);
    if (!FomIsRunOnlyProp(id) && id != FORMTEST_MEMBERS) out.append(reinterpret_cast<char*>(o->props + p), 4 + n);
    p += 4 + n;
  }
  return out;
}

TEST_F(FileFixture, FiveHundredObjectsComeBackAsTheyWere) {
  FomSetClassNameCounter(FomFindClass("Datenfeld"), 0);
  std::vector<FormObject*> grouped;
  // With the group made afterwards, 499 objects give 500. Each run of 25 starts with a table
  // window, followed by four columns inside it and up to 20 fields and labels beside it.
  for (int i = 0; i < 499; ++i) {
    FormObject* o;
    if (i % 25 == 0) {
      o = Add("Tabellenfenster", form);
    } else if (i % 25 <= 4) {
      // Columns belong to the latest table. The form's last child may be of another type, so the
      // search goes backwards; it ends because index 0 already made a table.
      FormObject* table = FomLastChild(form, 0);
      while (table->type != FOMT_TABLE) table = table->previousSibling;
      o = Add("Tabellenspalte", table);
    } else {
      o = Add(i % 2 ? "Datenfeld" : "Beschriftung", form);
      // Picks 7, 8, 57, 58 and so on up to 458: 20 objects, ten data fields and ten labels, all
      // directly under the form.
      if (i % 50 == 7 || i % 50 == 8) grouped.push_back(o);
    }
    Send(o, FOMM_SETNAME, 0);
    BigForm::Fill(o, i);
  }
  // The group is formed from the marked objects. The marks are taken off again right after it, so
  // they are not part of the state that is saved and compared.
  for (FormObject* o : grouped) o->flags |= FOMF_MARKED;
  FormObject* group = FomCreateGroup(form, TRUE);
  ASSERT_TRUE(group);
  for (FormObject* o : grouped) o->flags &= ~FOMF_MARKED;
  EXPECT_EQ(FomEnumObjects(form, nullptr, TRUE, nullptr, 0, 0, 0x3040 | 1), 500);

  // The broadcast stops at the first 0, so an answer of 1 means that no object failed to write its
  // record.
  ASSERT_EQ(FomBroadcast(form, FOMM_SAVE, 0, handle, FOMB_STOPONZERO), 1);
  std::vector<BYTE> saved = Contents();

  // Read it back under a new root.
  FormObject* root2 = FomCreateObject("BaseForm", nullptr, FALSE);
  FormDocument document2{};
  Rewind();
  FormObject* form2 = nullptr;
  FormObject* lastTable = nullptr;
  FomRecordHead head;
  int records = 0;
  while (_lread(handle, &head, sizeof head) == sizeof head) {
    // The file stores no parent, so it follows from the order of the records: the form must come
    // first, and a table before its columns. A column ahead of any table would find no parent and
    // stop the test.
    FormObject* parent = head.type == FOMT_FORM ? root2 : head.type == FOMT_COLUMN ? lastTable : form2;
    ASSERT_TRUE(parent);
    // A group has no class of its own and is created with an empty name; for the others the type
    // number stands in for the class name.
    LPCSTR cls = head.type == FOMT_GROUP ? "" : FOMCLASS_TYPE(head.type);
    FormObject* o = FomCreateObject(cls, parent, FALSE);
    ASSERT_EQ(Send(o, FOMM_LOAD, L(&head), handle), 1);
    if (head.type == FOMT_FORM) {
      form2 = o;
      Send(form2, FOMM_SETDOCUMENT, L(&document2));
    }
    if (head.type == FOMT_TABLE) lastTable = o;
    ++records;
  }
  EXPECT_EQ(records, 501);  // the form and its 500 objects
  // Until now the loaded objects carry the identities from the file, while this session gave them
  // new ones. Remapping moves the objects, their group references and the member lists to the new
  // ones, and needs all objects to be present.
  ASSERT_TRUE(FomRemapRecreated(form2, 1));

  // Node by node: the fixed part and the block as they were, identities mapped.
  std::vector<FormObject*> a, b;
  // The start object comes first and the rest in enumeration order, so the same index means the
  // same object in both trees. The callback captures nothing and gets the vector through its first
  // parameter.
  auto collect = [](FormObject* start, std::vector<FormObject*>& out) {
    out.push_back(start);
    FomEnumObjects(
        start, nullptr, TRUE,
        [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
          reinterpret_cast<std::vector<FormObject*>*>(p1)->push_back(o);
          return 1;
        },
        L(&out), 0, 0x3001);
  };
  collect(form, a);
  collect(form2, b);
  ASSERT_EQ(a.size(), b.size());
  std::map<DWORD, DWORD> identity;  // original -> new
  for (size_t i = 0; i < a.size(); ++i) identity[a[i]->identity] = b[i]->identity;
  // Starts at 1 because the form, as start object of the remapping, keeps the identity it read.
  for (size_t i = 1; i < a.size(); ++i) {
    EXPECT_EQ(b[i]->self, b[i]->identity);
    EXPECT_EQ(b[i]->group, a[i]->group ? identity[a[i]->group] : 0u) << i;
    // Bytes 0 to 3 are the identity. The second comparison resumes at 15, as bytes 9 and 10 hold
    // the block's length, which shrank when the run-only entries were dropped; the group is
    // checked on its own above.
    EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(a[i]) + 4, reinterpret_cast<BYTE*>(b[i]) + 4, 5), 0) << i;
    EXPECT_EQ(Kept(a[i]), Kept(b[i])) << i;
    EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(a[i]) + 15, reinterpret_cast<BYTE*>(b[i]) + 15, 29), 0) << i;
    EXPECT_EQ(b[i]->parent == form2, a[i]->parent == form) << i;
  }
  EXPECT_EQ(FomGroupOf(b[std::find(a.begin(), a.end(), grouped[0]) - a.begin()]),
            b[std::find(a.begin(), a.end(), group) - a.begin()]);
  std::vector<DWORD> members;
  // The order of the members has to survive too, since the two lists are compared element by
  // element.
  for (DWORD m : formtest::Members(group)) members.push_back(identity[m]);
  FormObject* group2 = b[std::find(a.begin(), a.end(), group) - a.begin()];
  EXPECT_EQ(formtest::Members(group2), members);

  // Written again, the file is the same, but for the identities.
  Write({});
  ASSERT_EQ(FomBroadcast(form2, FOMM_SAVE, 0, handle, FOMB_STOPONZERO), 1);
  std::vector<BYTE> again = Contents();
  ASSERT_EQ(again.size(), saved.size());
  std::map<DWORD, DWORD> back;
  for (auto& [from, to] : identity) back[to] = from;
  back[form2->self] = form->self;  // the start object keeps what it read
  size_t pos = 0;
  while (pos < again.size()) {
    FomRecordHead h;
    std::memcpy(&h, &again[pos], sizeof h);
    BYTE* fixed = &again[pos + sizeof h];
    // Both fields hold identities, and 0 means none. An identity that is not in the map stays as
    // it is and then shows up as a difference in the final comparison.
    for (size_t field : {size_t(0), offsetof(FormObject, group)}) {
      DWORD id;
      std::memcpy(&id, fixed + field, 4);
      if (id && back.count(id)) std::memcpy(fixed + field, &back[id], 4);
    }
    // The group's member list names identities too.
    BYTE* block = fixed + FOM_FIXEDSIZE;
    for (DWORD p = 0; p < h.length - FOM_FIXEDSIZE;) {
      WORD id, n;
      std::memcpy(&id, block + p, 2);
      std::memcpy(&n, block + p + 2, 2);
      // The list is a run of four-byte identities, so the entry's length is four times the number
      // of members.
      if (id == FORMTEST_MEMBERS)
        for (WORD k = 0; k < n; k += 4) {
          DWORD m;
          std::memcpy(&m, block + p + 4 + k, 4);
          std::memcpy(block + p + 4 + k, &back[m], 4);
        }
      p += 4 + n;
    }
    // The head's length covers the fixed part and the block, so this lands exactly on the next
    // record's head.
    pos += sizeof h + h.length;
  }
  EXPECT_TRUE(again == saved);
  FomDestroyObject(root2);
}

}  // namespace
