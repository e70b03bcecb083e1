// The data field and the multi-line text field: their answers, the pick list's life and
// the value shown in the window, over stand-in controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/tests/class_fixture.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/automation.h"

namespace {

using namespace formtest;

struct FieldClasses : ClassFixture {
  FormObject* Field(LPCSTR name = "F1") { return Make("Datenfeld", FormDataField, kEdit, name); }
  FormObject* MultiLine(LPCSTR name = "M1") { return Make("Mehrzeiliges Textfeld", FormMultiLineField, kEdit, name); }
  static void SetDisplay(FormObject* o, WORD alignment, WORD flags, LPCSTR format = "") {
    FomFieldDisplay display{alignment, flags, {}};
    lstrcpyn(display.format, format, sizeof display.format);
    FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
  }
  static void SetFormat(FormObject* o, WORD flags, LPCSTR text) {
    FomFormatRecord format{flags, {}};
    lstrcpyn(format.text, text, sizeof format.text);
    EXPECT_EQ(Send(o, FOMM_SETFORMAT, L(&format)), 1);
  }
  // A fixed pick list of the values.
  static void SetPickList(FormObject* o, std::initializer_list<const char*> values) {
    std::string record(6, '\0');
    record[0] = 2;
    for (const char* v : values) record += std::string(v) + '\0';
    record += '\0';
    FomSetProp(o, FOMP_PICKLIST, record.data(), static_cast<SHORT>(record.size()));
  }
};

TEST_F(FieldClasses, AnswersWithoutPropertiesOfTheirOwn) {
  FormObject* field = Field();
  FormObject* multi = MultiLine();
  struct Case {
    UINT message;
    LRESULT field, multi;
  } cases[] = {
      {FOMM_GETTYPEMASK, 0xB39F, 127}, {FOMM_GETATTRIBCAPS, 0x1007F, 127}, {FOMM_GETSTYLE, 0, 0},
      {FOMM_GETINPUTMASK, 0, 0},       {FOMM_GETDISPLAYFORMAT, 0, 0},     {FOMM_GETLOOKUP, 0, 0},
      {FOMM_CLEARVALUE, 0, 1},         {FOMM_PREPAREMODE, 1, 1},          {FOMM_GETPICKLIST, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(field, c.message), c.field) << c.message;
    EXPECT_EQ(Send(multi, c.message), c.multi) << c.message;
  }
  // The format record's defaults, with the NUL behind the record in every case.
  BYTE buffer[FOM_FORMATSIZE];
  for (auto [o, flags] : {std::pair{field, 0x800B}, std::pair{multi, 0x000B}}) {
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Send(o, FOMM_GETFORMAT, L(buffer)), 1);
    EXPECT_EQ(buffer[0] | buffer[1] << 8, flags);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(buffer[FOM_FORMATSIZE - 1], 0);
  }
  // A stored hint of all 80 bytes still ends inside the caller's buffer.
  FomFormatRecord full{0x8000, {}};
  std::memset(full.text, 'h', sizeof full.text);
  Send(field, FOMM_SETFORMAT, L(&full));
  Send(field, FOMM_GETFORMAT, L(buffer));
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(buffer + 2)), 80u);
  // Defaults of a new object: the document's alignment, no flags, no format.
  document.alignment = 2;
  EXPECT_EQ(Send(field, FOMM_INITDEFAULTS), 1);
  FomFieldDisplay display{};
  ASSERT_EQ(FomGetProp(field, FOMP_DISPLAY, &display, sizeof display), int(sizeof display));
  EXPECT_EQ(display.alignment, 2);
  EXPECT_EQ(display.flags, 0);
}

TEST_F(FieldClasses, EditStylesFromTheDisplayRecord) {
  FormObject* field = Field();
  FormObject* multi = MultiLine();
  struct Case {
    WORD alignment, flags;
    LRESULT field, multi;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 0, ES_CENTER | ES_MULTILINE, ES_CENTER},
      {2, 0, ES_RIGHT | ES_MULTILINE, ES_RIGHT},
      {3, 0, 0, 0},
      {0, FOMFD_PASSWORD, ES_PASSWORD, WS_VSCROLL},
      {0, FOMFD_UPPER, ES_UPPERCASE, ES_UPPERCASE},
      {2, FOMFD_LOWER | FOMFD_PASSWORD, ES_RIGHT | ES_MULTILINE | ES_LOWERCASE | ES_PASSWORD,
       ES_RIGHT | ES_LOWERCASE | WS_VSCROLL},
  };
  for (const Case& c : cases) {
    SetDisplay(field, c.alignment, c.flags);
    SetDisplay(multi, c.alignment, c.flags);
    EXPECT_EQ(Send(field, FOMM_GETSTYLE), c.field) << c.alignment << "/" << c.flags;
    EXPECT_EQ(Send(multi, FOMM_GETSTYLE), c.multi) << c.alignment << "/" << c.flags;
  }
  SetDisplay(field, 0, 0, "DD.MM.YYYY");
  EXPECT_STREQ(reinterpret_cast<LPCSTR>(Send(field, FOMM_GETDISPLAYFORMAT)), "DD.MM.YYYY");
}

TEST_F(FieldClasses, ClearingThePickListFlagDropsThePickList) {
  FormObject* field = Field();
  FormObject* multi = MultiLine();
  for (FormObject* o : {field, multi}) SetPickList(o, {"A"});
  SetFormat(field, FOMFMT_PICKLIST, "hint");
  EXPECT_TRUE(FomHasProp(field, FOMP_PICKLIST));
  SetFormat(field, 0, "hint");
  EXPECT_FALSE(FomHasProp(field, FOMP_PICKLIST));
  // The multi-line field has no pick list to look after, and takes no missing record.
  SetFormat(multi, 0, "hint");
  EXPECT_TRUE(FomHasProp(multi, FOMP_PICKLIST));
  EXPECT_EQ(Send(multi, FOMM_SETFORMAT, 0), 0);
}

TEST_F(FieldClasses, ShowValueLeavesATextStoredFromOutside) {
  FormObject* field = Field();
  FormObject* multi = MultiLine();
  SetValue(field, "Meier");
  SetValue(multi, "Zeile");
  for (FormObject* o : {field, multi}) {
    SetWindowText(o->window, "typed");
    o->flags |= FOMF_TEXTCURRENT;
  }
  msgrec::Log().clear();
  for (FormObject* o : {field, multi}) EXPECT_EQ(Send(o, FOMM_SHOWVALUE), 1);
  EXPECT_TRUE(msgrec::Sequence({}));
  for (FormObject* o : {field, multi}) {
    EXPECT_FALSE(FomTestFlags(o, FOMF_TEXTCURRENT));
    EXPECT_EQ(Text(o->window), "typed");
  }
  // The next one shows the value; without one the window is emptied.
  for (FormObject* o : {field, multi}) Send(o, FOMM_SHOWVALUE);
  EXPECT_EQ(Text(field->window), "Meier");
  EXPECT_EQ(Text(multi->window), "Zeile");
  msgrec::Log().clear();
  SetValue(field, nullptr);
  Send(field, FOMM_SHOWVALUE);
  EXPECT_TRUE(msgrec::Sequence({Control(WM_SETTEXT, 0)}));
  EXPECT_EQ(Text(field->window), "");
  // Clearing empties the window and forgets a text stored from outside.
  SetWindowText(field->window, "x");
  field->flags |= FOMF_TEXTCURRENT;
  Send(field, FOMM_CLEARVALUE);
  EXPECT_EQ(Text(field->window), "");
  EXPECT_FALSE(FomTestFlags(field, FOMF_TEXTCURRENT));
}

TEST_F(FieldClasses, SelectionAndInputMaskOfTheEdit) {
  FormObject* field = Field();
  EXPECT_EQ(Send(field, FOMM_SELECT, MAKELONG(0, -1)), 0);
  EXPECT_TRUE(msgrec::Sequence({Control(EM_SETSEL, 0, MAKELONG(0, -1))}));
  // The mask starts two bytes into the validation record; a record cut short has none.
  const char validation[] = "\x01\x00##.##";
  FomSetProp(field, FOMP_VALIDATION, validation, sizeof validation);
  EXPECT_STREQ(reinterpret_cast<LPCSTR>(Send(field, FOMM_GETINPUTMASK)), "##.##");
  FomSetProp(field, FOMP_VALIDATION, "\x01\x00##", 4);
  EXPECT_EQ(Send(field, FOMM_GETINPUTMASK), 0);
}

TEST_F(FieldClasses, PrepareModeResetsACounterOnlyForRunMode) {
  FormObject* field = Field();
  // Kind 2 (counter), two texts, the started word.
  const BYTE rule[] = {2, 0, 'a', 0, 'b', 0, 1, 0};
  FomSetProp(field, FOMP_INITVALUE, rule, sizeof rule);
  EXPECT_EQ(Send(field, FOMM_PREPAREMODE, FOMM_DESIGNMODE), 1);
  BYTE now[sizeof rule];
  FomGetProp(field, FOMP_INITVALUE, now, sizeof now);
  EXPECT_EQ(now[6], 1);
  EXPECT_EQ(Send(field, FOMM_PREPAREMODE, FOMM_RUNMODE), 1);
  FomGetProp(field, FOMP_INITVALUE, now, sizeof now);
  EXPECT_EQ(now[6], 0);
  // A rule whose started word lies beyond the record is left alone.
  const BYTE cut[] = {2, 0, 'a', 0, 'b', 0, 1};
  FomSetProp(field, FOMP_INITVALUE, cut, sizeof cut);
  Send(field, FOMM_PREPAREMODE, FOMM_RUNMODE);
  FomGetProp(field, FOMP_INITVALUE, now, sizeof cut);
  EXPECT_EQ(now[6], 1);
}

void Status(LPCSTR text) { STRGWRITETEXT(nullptr, nullptr, STRG_STATUS, text, 0, 0, 0); }

TEST_F(FieldClasses, FocusHintOnTheStatusLine) {
  FormObject* field = Field();
  FormObject* multi = MultiLine();
  SetFormat(field, 0x8000, "Name des Kunden");
  Status("before");
  EXPECT_EQ(Send(field, FOMM_GOTFOCUS, L(&document)), 0);
  EXPECT_EQ(appkrn::StatusText(), "Name des Kunden");
  // The run time may ask that the next hint be left out: once.
  FomClsSuppressNextHint();
  Status("before");
  Send(field, FOMM_GOTFOCUS, L(&document));
  EXPECT_EQ(appkrn::StatusText(), "before");
  Send(field, FOMM_GOTFOCUS, L(&document));
  EXPECT_EQ(appkrn::StatusText(), "Name des Kunden");
  // Query by example: the data field writes nothing; the multi-line field writes its own
  // hint, and without one nothing.
  document.flagsA |= FORMA_QBE;
  Status("before");
  Send(field, FOMM_GOTFOCUS, L(&document));
  Send(multi, FOMM_GOTFOCUS, L(&document));
  EXPECT_EQ(appkrn::StatusText(), "before");
  SetFormat(multi, 0, "Bemerkung");
  Send(multi, FOMM_GOTFOCUS, L(&document));
  EXPECT_EQ(appkrn::StatusText(), "Bemerkung");
}

TEST_F(FieldClasses, DateFormatsOfDataFieldsAndColumns) {
  // A document window as the form module makes it: word 2 holds the record's local handle.
  static ATOM atom = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.cbWndExtra = FORM_WNDEXTRA;
    wc.lpszClassName = "ClassTestDocument";
    return RegisterClass(&wc);
  }();
  (void)atom;
  HLOCAL record = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FormDocument));
  auto* d = static_cast<FormDocument*>(LocalLock(record));
  d->form = form;
  HWND window = CreateWindow("ClassTestDocument", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowWord(window, FORMDOC_WINDOWWORD, HandleToWord(record));
  FormObject* field = Field();
  FormObject* multi = MultiLine();
  FormObject* table = Add("Tabellenfenster", form);
  FormObject* column = Add("Tabellenspalte", table);
  // The column's class is not here: it answers its display format as a test says.
  LPCSTR columnFormat = nullptr;
  Answer() = [&](FormObject* o, UINT m, LPARAM, LPARAM, LRESULT* r) {
    if (o != column || m != FOMM_GETDISPLAYFORMAT) return false;
    *r = reinterpret_cast<LRESULT>(columnFormat);
    return true;
  };
  struct Case {
    const char* name;
    FormObject* object;
    BYTE dataType;
    const char* format;
    bool dates;
  } cases[] = {
      {"date field with format", field, 8, "DD.MM.YYYY", true},
      {"timestamp field with format", field, 10, "HH:MM", true},
      {"time field without format", field, 9, "", false},
      {"text field with format", field, 1, "##", false},
      {"multi-line date with format", multi, 8, "DD.MM.YYYY", false},
      {"date column with format", column, 8, "DD.MM.YY", true},
  };
  for (const Case& c : cases) {
    for (FormObject* o : {field, multi, column}) o->dataType = 0;
    c.object->dataType = c.dataType;
    SetDisplay(field, 0, 0, c.object == field ? c.format : "");
    SetDisplay(multi, 0, 0, c.object == multi ? c.format : "");
    columnFormat = c.object == column ? c.format : nullptr;
    EXPECT_EQ(FormHasDateFormats(window) != 0, c.dates) << c.name;
  }
  EXPECT_FALSE(FormHasDateFormats(nullptr));
  DestroyWindow(window);
  LocalUnlock(record);
  LocalFree(record);
}

struct PickList : FieldClasses {
  void SetUp() override {
    FieldClasses::SetUp();
    ASSERT_TRUE(appkrn::RegisterKernelClasses());
  }
  FormObject* WithList(LPCSTR name) {
    FormObject* o = Field(name);
    SetFormat(o, FOMFMT_PICKLIST, "");
    SetPickList(o, {"Berlin", "Hamburg", "München"});
    return o;
  }
  static HWND List(FormObject* o) { return reinterpret_cast<HWND>(Send(o, FOMM_GETPICKLIST)); }
};

TEST_F(PickList, OpensOnlyWhenEveryConditionHolds) {
  FormObject* first = WithList("F1");
  FormObject* second = WithList("F2");
  FormObject* noFlag = Field("F3");
  SetPickList(noFlag, {"A"});
  document.flagsA |= FORMA_BROWSE;
  EXPECT_EQ(Send(first, FOMM_OPENPICKLIST), 0);
  EXPECT_EQ(List(first), nullptr);
  document.flagsA &= ~FORMA_BROWSE;
  Send(noFlag, FOMM_OPENPICKLIST);
  EXPECT_EQ(List(first), nullptr);
  Send(first, FOMM_OPENPICKLIST);
  HWND list = List(first);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  EXPECT_TRUE(IsWindowVisible(list));
  // Another field's list does not open while this one is open.
  Send(second, FOMM_OPENPICKLIST);
  EXPECT_EQ(List(second), list);
  // Losing the focus closes it without taking a value; another field's loss leaves it.
  Send(second, FOMM_LOSTFOCUS);
  EXPECT_TRUE(IsWindow(list));
  EXPECT_EQ(Send(first, FOMM_LOSTFOCUS), 1);
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(List(first), nullptr);
  EXPECT_EQ(Text(first->window), "");
}

TEST_F(PickList, ClosingTakesTheSelectedValueAndMovesOn) {
  FormObject* field = WithList("F1");
  Send(field, FOMM_OPENPICKLIST);
  HWND list = List(field);
  ASSERT_NE(list, nullptr);
  // Nothing selected: nothing taken.
  FomPostMessage(field, FOMM_OPENPICKLIST, 0, 0);
  EXPECT_EQ(Send(field, FOMM_CLOSEPICKLIST, 1, 0), 1);
  EXPECT_EQ(FomPendingMessageCount(), 0);  // a queued open is dropped with the list
  EXPECT_EQ(Text(field->window), "");
  EXPECT_FALSE(IsWindow(list));
  Send(field, FOMM_OPENPICKLIST);
  list = List(field);
  SendMessage(list, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(Send(field, FOMM_CLOSEPICKLIST, 1, 1), 1);
  EXPECT_EQ(Text(field->window), "München");
  EXPECT_EQ(GetFocus(), field->window);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, formWindow, WM_NEXTDLGCTL, WM_NEXTDLGCTL, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0u);
  // A double click in the list takes its value and stays in the field.
  SetWindowText(field->window, "");
  Send(field, FOMM_OPENPICKLIST);
  list = List(field);
  SendMessage(list, LB_SETCURSEL, 0, 0);
  Send(field, FOMM_COMMAND, 0, MAKELONG(HandleToWord(list), LBN_DBLCLK));
  EXPECT_EQ(Text(field->window), "Berlin");
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(PeekMessage(&m, formWindow, WM_NEXTDLGCTL, WM_NEXTDLGCTL, PM_REMOVE));
}

TEST_F(PickList, AListClosedFromOutsideIsForgotten) {
  FormObject* field = WithList("F1");
  FormObject* other = WithList("F2");
  Send(field, FOMM_OPENPICKLIST);
  HWND list = List(field);
  Send(field, FOMM_PICKLISTGONE, L(other->window), 1);  // not the list
  EXPECT_EQ(List(field), list);
  DestroyWindow(list);
  Send(field, FOMM_PICKLISTGONE, reinterpret_cast<LPARAM>(list), 1);
  EXPECT_EQ(List(field), nullptr);
  EXPECT_EQ(GetFocus(), field->window);
  // A field destroyed with its list open takes the list along.
  Send(other, FOMM_OPENPICKLIST);
  HWND second = List(other);
  ASSERT_NE(second, nullptr);
  FomDestroyObject(other);
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(List(field), nullptr);
}

TEST_F(PickList, DamagedRecordsOpenNothing) {
  FormObject* field = Field();
  SetFormat(field, FOMFMT_PICKLIST, "");
  struct Case {
    const char* name;
    std::string record;
  } cases[] = {
      {"values not closed", std::string("\2\0\0\0\0\0A\0B", 9)},
      {"SQL without its second text", std::string("\1\0\0\0\0\0SELECT 1", 14)},
      {"only the head", std::string(6, '\0')},
  };
  for (const Case& c : cases) {
    FomSetProp(field, FOMP_PICKLIST, c.record.data(), static_cast<SHORT>(c.record.size()));
    Send(field, FOMM_OPENPICKLIST);
    EXPECT_EQ(List(field), nullptr) << c.name;
  }
}

}  // namespace
