// The choice objects: option buttons and check boxes, list boxes and combo boxes, over
// stand-in controls that keep their check state and items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "form/core/form_expr.h"
#include "form/core/form_placeholders.h"
#include "form/core/tests/class_fixture.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"

namespace {

using namespace formtest;

struct ChoiceClasses : ClassFixture {
  FormObject* Option(LPCSTR name = "O1") { return Make("Optionsfeld", FormRadioButton, kButton, name); }
  FormObject* Check(LPCSTR name = "C1") { return Make("Umschaltkästchen", FormCheckBox, kButton, name); }
  FormObject* List(LPCSTR name = "L1") { return Make("Auswahlliste", FormListBox, kList, name); }
  FormObject* Combo(LPCSTR name = "K1") { return Make("Einzeilige Auswahlliste", FormComboBox, kCombo, name); }
  static void SetText(FormObject* o, WORD id, LPCSTR text) {
    // The length counts the terminating NUL, so "J" is stored as 2 bytes and can be read back as a
    // string.
    FomSetProp(o, id, text, static_cast<SHORT>(std::strlen(text) + 1));
  }
  // Stores a binding as table and column, each ended by a NUL, and one more NUL at the end: "EMP"
  // and "SEX" make 4 + 4 + 1 = 9 bytes. The size is taken from the string object because strlen
  // would stop at the first NUL.
  static void Bind(FormObject* o, LPCSTR table, LPCSTR column) {
    std::string binding = std::string(table) + '\0' + column + '\0' + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
  }
  // Stores a value list and puts the same values into the control. The record is a 6-byte head,
  // the NUL-terminated values and a closing NUL, so "Berlin" and "Hamburg" give 6 + 7 + 8 + 1 = 22
  // bytes. The object must already have its window, since the items are filed under that handle.
  static void Values(FormObject* o, std::initializer_list<const char*> values) {
    std::string record(6, '\0');
    record[0] = 2;
    for (const char* v : values) record += std::string(v) + '\0';
    record += '\0';
    FomSetProp(o, FOMP_PICKLIST, record.data(), static_cast<SHORT>(record.size()));
    // The items go in directly rather than by an add message, so a test that compares message
    // sequences does not see them.
    for (const char* v : values) Controls()[o->window].items.push_back(v);
  }
  static int CheckOf(FormObject* o) { return Controls()[o->window].check; }
  static int SelectionOf(FormObject* o) { return Controls()[o->window].selection; }
};

TEST_F(ChoiceClasses, PlainAnswersOfEachClass) {
  FormObject* option = Option();
  FormObject* check = Check();
  FormObject* list = List();
  FormObject* combo = Combo();
  struct Case {
    UINT message;
    LRESULT option, check, list, combo;
  } cases[] = {
      {FOMM_GETTYPEMASK, 0x8C07, 0x8C07, 0x900F, 0x900F},
      {FOMM_GETATTRIBCAPS, 15, 15, 0x1000F, 0x1000F},
      {FOMM_GETDEFBKCOLOR, FOM_NOCOLOR, FOM_NOCOLOR, FomClsDefaultStrokeColor(), FomClsDefaultStrokeColor()},
      {FOMM_GETSTYLE, 0, 0, 0, 0},
      {FOMM_GETDISPLAYFORMAT, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(option, c.message), c.option) << c.message;
    EXPECT_EQ(Send(check, c.message), c.check) << c.message;
    EXPECT_EQ(Send(list, c.message), c.list) << c.message;
    EXPECT_EQ(Send(combo, c.message), c.combo) << c.message;
  }
  // Display bit 0: the text left of the box, a sorted list.
  WORD display = 1;
  // The check box is left out here, so the format checks further down still run on one without a
  // display record.
  for (FormObject* o : {option, list, combo}) FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
  EXPECT_EQ(Send(option, FOMM_GETSTYLE), BS_LEFTTEXT);
  EXPECT_EQ(Send(list, FOMM_GETSTYLE), 0x0002);
  EXPECT_EQ(Send(combo, FOMM_GETSTYLE), 0x0100);
  // A list's display record is a word followed by a format text. The array is 2 + 5 + 1 = 8 bytes
  // with its NUL, and the answer expected below is the text from offset 2 on.
  const char listDisplay[] = "\1\0#.##0";
  FomSetProp(list, FOMP_DISPLAY, listDisplay, sizeof listDisplay);
  EXPECT_STREQ(reinterpret_cast<LPCSTR>(Send(list, FOMM_GETDISPLAYFORMAT)), "#.##0");
  // Format defaults; only the list classes drop their value list with the flag.
  BYTE buffer[FOM_FORMATSIZE];
  for (auto [o, flags] : {std::pair{option, 0x8003}, std::pair{check, 0x8003}, std::pair{list, 0x800B},
                          std::pair{combo, 0x800B}}) {
    Send(o, FOMM_GETFORMAT, L(buffer));
    // The flags are the first word of the record, low byte first: 0x0B and 0x80 give 0x800B.
    EXPECT_EQ(buffer[0] | buffer[1] << 8, flags);
    // Set anew for each object, so that there is a value list to lose when the format is set.
    SetText(o, FOMP_PICKLIST, "x");
    // The first field is 0, a format with no flag set. That makes the list and the combo box give
    // up their value list, while both buttons keep theirs.
    FomFormatRecord format{0, "hint"};
    EXPECT_EQ(Send(o, FOMM_SETFORMAT, L(&format)), 1);
    EXPECT_EQ(FomHasProp(o, FOMP_PICKLIST) != 0, o == option || o == check);
  }
  // Without a format record the message is refused with 0.
  EXPECT_EQ(Send(combo, FOMM_SETFORMAT, 0), 0);
}

// The first parameter tells where the state comes from: nonzero takes the second parameter, 0 asks
// the window. State 1 selects the checked value, 0 the unchecked one, and 2 on a check box has no
// value at all.
TEST_F(ChoiceClasses, CheckValuesByState) {
  FormObject* option = Option();
  FormObject* check = Check();
  for (FormObject* o : {option, check}) {
    SetText(o, FOMP_CHECKEDVALUE, "J");
    SetText(o, FOMP_UNCHECKEDVALUE, "Nein");
  }
  struct Case {
    bool checkBox;
    LPARAM given, state;
    int windowState;
    const char* value;
    LRESULT length;
  } cases[] = {
      {true, 1, 1, 0, "J", 1},
      {true, 1, 0, 1, "Nein", 4},
      {true, 1, 2, 0, nullptr, 0},
      {true, 0, 0, 1, "J", 1},   // the window's state
      {true, 0, 0, 2, nullptr, 0},
      {false, 1, 1, 0, "J", 1},
      {false, 1, 0, 0, "Nein", 0},  // an unchecked option button has no length
      {false, 0, 0, 0, "Nein", 0},
  };
  for (const Case& c : cases) {
    FormObject* o = c.checkBox ? check : option;
    // In the check box rows that give a state, the window holds a different one, so an answer
    // taken from the wrong source fails. In the first row state 1 is given while the window has 0,
    // and "J" must come back.
    Controls()[o->window].check = c.windowState;
    auto value = reinterpret_cast<LPCSTR>(Send(o, FOMM_GETCHECKVALUE, c.given, c.state));
    if (c.value)
      EXPECT_STREQ(value, c.value) << c.checkBox << c.given << c.state;
    else
      EXPECT_EQ(value, nullptr) << c.checkBox << c.given << c.state;
    // Lengths leave out the NUL: "Nein" is 4 for the check box. The unchecked option button
    // answers 0 although its value is still "Nein".
    EXPECT_EQ(Send(o, FOMM_GETCHECKVALUELENGTH, c.given, c.state), c.length) << c.checkBox << c.given << c.state;
  }
  // Without the property there is nothing to point at.
  FomDeleteProp(check, FOMP_CHECKEDVALUE);
  EXPECT_EQ(Send(check, FOMM_GETCHECKVALUE, 1, 1), 0);
  EXPECT_EQ(Send(check, FOMM_GETCHECKVALUELENGTH, 1, 1), 0);
}

// The comparison with the stored values ignores case, so "j" checks both buttons. A value that
// matches neither, or no value, leaves the option button unchecked and turns the check box
// indeterminate (2).
TEST_F(ChoiceClasses, ShowValueChecksByTheColumnValues) {
  FormObject* option = Option();
  FormObject* check = Check();
  for (FormObject* o : {option, check}) {
    SetText(o, FOMP_CHECKEDVALUE, "J");
    SetText(o, FOMP_UNCHECKEDVALUE, "N");
  }
  struct Case {
    const char* value;
    int option, check;
  } cases[] = {{"j", 1, 1}, {"N", 0, 0}, {"vielleicht", 0, 2}, {nullptr, 0, 2}};
  for (const Case& c : cases) {
    SetValue(option, c.value);
    SetValue(check, c.value);
    // Emptied for each row, so that the sequence below holds the two BM_SETCHECK messages of this
    // row alone, the option button's first.
    msgrec::Log().clear();
    EXPECT_EQ(Send(option, FOMM_SHOWVALUE), 1);
    EXPECT_EQ(Send(check, FOMM_SHOWVALUE), 1);
    EXPECT_TRUE(msgrec::Sequence({Control(BM_SETCHECK, c.option), Control(BM_SETCHECK, c.check)},
                                 [](const msgrec::Logged& l) { return l.msg >= WM_USER; }))
        << (c.value ? c.value : "(none)");
  }
  // The last row left the check box at 2, so the 0 expected next shows that clearing really
  // changed it.
  Send(check, FOMM_CLEARVALUE);
  EXPECT_EQ(CheckOf(check), 0);
}

TEST_F(ChoiceClasses, ClicksInRunMode) {
  FormObject* option = Option();
  FormObject* check = Check();
  Bind(option, "EMP", "SEX");
  Bind(check, "EMP", "ACTIVE");
  // Builds a control notification as a window would pass it on: the control's number in the first
  // parameter, the window handle and the code 0 for a click in the low and high word of the
  // second.
  auto click = [](FormObject* o) { Send(o, FOMM_COMMAND, 100, MAKELONG(HandleToWord(o->window), 0)); };
  // Design mode: a click is the editor's.
  click(check);
  EXPECT_EQ(CheckOf(check), 0);
  // Stays cleared for the rest of the test; every click from here on is a run mode click.
  document.flagsA &= ~FORMA_DESIGN;
  // The modified mark lives in the form editor's window data, which the stand-in controls
  // do not have (the run time's tests check the mark on editor windows).
  struct Case {
    const char* name;
    FormObject* object;
    int before, after;
  } cases[] = {
      {"check box on", check, 0, 1},
      {"check box off", check, 1, 0},
      {"indeterminate check box", check, 2, 0},
      {"option button on", option, 0, 1},
      {"checked option button stays", option, 1, 1},
  };
  // The starting state is put into the control before each click, so the rows do not depend on
  // each other. A check box goes from 0 to 1 and from both 1 and 2 to 0; an option button can be
  // switched on but not off by its own click.
  for (const Case& c : cases) {
    Controls()[c.object->window].check = c.before;
    click(c.object);
    EXPECT_EQ(CheckOf(c.object), c.after) << c.name;
  }
  // Neither during a mode switch nor on a read-only button outside query by example.
  Controls()[check->window].check = 0;
  document.switching = 1;
  click(check);
  EXPECT_EQ(CheckOf(check), 0);
  document.switching = 0;
  check->flags |= FOMF_READONLY;
  click(check);
  EXPECT_EQ(CheckOf(check), 0);
  // The read-only flag is still set. Query by example overrides it, and the same click now takes
  // the box from 0 to 1.
  document.flagsA |= FORMA_QBE;
  click(check);
  EXPECT_EQ(CheckOf(check), 1);
}

// Order of the sources: a text given with the message, then the stored caption, then the bound
// column's name, then the object's own name.
TEST_F(ChoiceClasses, CaptionsFromTheirSources) {
  FormObject* check = Check("Aktiv");
  // The name, stored as the caption; a stored caption is not written again.
  EXPECT_EQ(Send(check, FOMM_SETCAPTION), 1);
  EXPECT_EQ(Text(check->window), "Aktiv");
  char caption[64] = "";
  FomGetProp(check, FOMP_CAPTION, caption, sizeof caption);
  EXPECT_STREQ(caption, "Aktiv");
  // Kept for comparison: an unchanged block address after the next call is the sign that the
  // property was not stored a second time.
  BYTE* block = check->props;
  Send(check, FOMM_SETCAPTION);
  EXPECT_EQ(check->props, block);
  // A text given with the message replaces the stored caption.
  Send(check, FOMM_SETCAPTION, L("&Aktiv"));
  FomGetProp(check, FOMP_CAPTION, caption, sizeof caption);
  EXPECT_STREQ(caption, "&Aktiv");
  // Without caption: the bound column's name, before the object's name.
  FormObject* option = Option("O7");
  Bind(option, "EMP", "SEX");
  // A second window that does not belong to the option button. The notification names it in its
  // second parameter, and the caption must arrive there rather than in the object's own window.
  HWND other = CreateWindow("ClassTestControl", "", WS_CHILD, 0, 0, 10, 10, formWindow, nullptr, nullptr, nullptr);
  EXPECT_EQ(Send(option, FOMM_CHILDNOTIFY, FOMCN_WINDOWCREATED, reinterpret_cast<LPARAM>(other)), 1);
  EXPECT_EQ(Text(other), "SEX");
  EXPECT_FALSE(FomHasProp(option, FOMP_CAPTION));  // told, not stored
  Send(option, FOMM_SETCAPTION);
  EXPECT_EQ(Text(option->window), "SEX");
}

// The record's word decides BS_LEFTTEXT, and the message's second parameter is handed on as the
// redraw argument of BM_SETSTYLE.
TEST_F(ChoiceClasses, DisplayOfAButtonSetsItsStyle) {
  FormObject* check = Check();
  WORD left = 1;
  msgrec::Log().clear();
  EXPECT_EQ(Send(check, FOMM_SETDISPLAY, L(&left), 1), 1);
  EXPECT_TRUE(GetWindowLong(check->window, GWL_STYLE) & BS_LEFTTEXT);
  // Without a record the stored one is applied again.
  EXPECT_EQ(Send(check, FOMM_SETDISPLAY, 0, 0), 1);
  // Read after both calls, because both messages carry the same low word of the style: the first
  // sets the bit, the second applies the stored record with the bit still on.
  LONG style = GetWindowLong(check->window, GWL_STYLE);
  EXPECT_TRUE(msgrec::Sequence({Control(BM_SETSTYLE, LOWORD(style), 1), Control(BM_SETSTYLE, LOWORD(style), 0)}));
  WORD right = 0;
  Send(check, FOMM_SETDISPLAY, L(&right), 1);
  EXPECT_FALSE(GetWindowLong(check->window, GWL_STYLE) & BS_LEFTTEXT);
  FormObject* option = Option();
  Send(option, FOMM_SETDISPLAY, 0, 0);
  // Starts at 9 so that the 0 below can only have come from the property. The option button had no
  // display record, and the call without one stored a default of 2 bytes.
  WORD stored = 9;
  EXPECT_EQ(FomGetProp(option, FOMP_DISPLAY, &stored, sizeof stored), 2);
  EXPECT_EQ(stored, 0);
}

// The check box takes its text from the object's value, the list classes from the selected item of
// the control. The size given includes the NUL, so size 4 leaves room for three characters: "Ja "
// and "Ham".
TEST_F(ChoiceClasses, ValueTextsFitTheCallersBuffer) {
  FormObject* check = Check();
  FormObject* list = List();
  FormObject* combo = Combo();
  SetValue(check, "Ja bitte");
  Values(list, {"Berlin", "Hamburg"});
  Values(combo, {"Berlin", "Hamburg"});
  Controls()[list->window].selection = 1;
  Controls()[combo->window].selection = 1;
  struct Case {
    WORD size;
    const char* check;
    const char* list;
  } cases[] = {{0, "", ""}, {1, "", ""}, {4, "Ja ", "Ham"}, {9, "Ja bitte", "Hamburg"}, {64, "Ja bitte", "Hamburg"}};
  for (const Case& c : cases) {
    char buffer[80];
    for (auto [o, expected] : {std::pair{check, c.check}, std::pair{list, c.list}, std::pair{combo, c.list}}) {
      // The filler makes any write past the given size visible. The largest size, 64, still leaves
      // an index to look at in the 80 bytes.
      std::memset(buffer, '#', sizeof buffer);
      LRESULT n = Send(o, FOMM_GETVALUETEXT, L(buffer), c.size);
      EXPECT_EQ(n, static_cast<LRESULT>(std::strlen(expected))) << c.size;
      // With size 0 not even a NUL is written, so the buffer holds no string to compare; the
      // filler check below covers that case.
      if (c.size) {
        EXPECT_STREQ(buffer, expected) << c.size;
      }
      EXPECT_EQ(buffer[c.size], '#') << c.size;  // nothing written beyond the size
    }
  }
  EXPECT_EQ(Send(check, FOMM_GETVALUELENGTH), 8);
  EXPECT_EQ(Send(list, FOMM_GETVALUELENGTH), 7);
  // With nothing selected, both the length and the text of a list are empty, whatever items it
  // holds.
  Controls()[list->window].selection = -1;
  EXPECT_EQ(Send(list, FOMM_GETVALUELENGTH), 0);
  EXPECT_EQ(Send(list, FOMM_GETVALUETEXT, L("x"), 2), 0);
}

// With a value list, showing a value searches the items and selects the match. Without one, the
// box is refilled with the value alone.
TEST_F(ChoiceClasses, ListsShowTheirValue) {
  FormObject* list = List();
  FormObject* combo = Combo();
  FormObject* plain = List("L2");
  Values(list, {"Berlin", "Hamburg"});
  Values(combo, {"Berlin", "Hamburg"});
  SetValue(list, "Hamburg");
  SetValue(combo, "Hamburg");
  msgrec::Log().clear();
  Send(list, FOMM_SHOWVALUE);
  Send(combo, FOMM_SHOWVALUE);
  // The search starts at -1, which covers the whole list, and finds "Hamburg" at index 1. The
  // combo box drops its selection before it sets the new one, the list box does not.
  EXPECT_TRUE(msgrec::Sequence({Control(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1)), Control(LB_SETCURSEL, 1),
                                Control(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1)),
                                Control(CB_SETCURSEL, static_cast<WPARAM>(-1)), Control(CB_SETCURSEL, 1)}));
  // A value that is not among the items leaves no selection.
  SetValue(list, "Köln");
  Send(list, FOMM_SHOWVALUE);
  EXPECT_EQ(SelectionOf(list), -1);
  // The unknown value was not added either: the two items stay as they were.
  EXPECT_EQ(Controls()[list->window].items.size(), 2u);
  // Without a value list the box holds exactly the value.
  Controls()[plain->window].items = {"alt", "älter"};
  // Both old items must go. "Köln" becomes the single item at index 0 and is selected; a null
  // value then empties the box.
  SetValue(plain, "Köln");
  Send(plain, FOMM_SHOWVALUE);
  EXPECT_EQ(Controls()[plain->window].items, std::vector<std::string>{"Köln"});
  EXPECT_EQ(SelectionOf(plain), 0);
  SetValue(plain, nullptr);
  Send(plain, FOMM_SHOWVALUE);
  EXPECT_TRUE(Controls()[plain->window].items.empty());
  EXPECT_EQ(SelectionOf(plain), -1);
  // Rows of the control.
  EXPECT_EQ(Send(list, FOMM_GETROWCOUNT), 2);
  // The answer is the row that was selected, here 0.
  EXPECT_EQ(Send(combo, FOMM_SETROW, 0), 0);
  EXPECT_EQ(SelectionOf(combo), 0);
  // An object without a window counts as one row, and showing its value succeeds with nothing to
  // update.
  FormObject* windowless = Make("Auswahlliste", FormListBox, kPlain, "L3", false);
  EXPECT_EQ(Send(windowless, FOMM_GETROWCOUNT), 1);
  EXPECT_EQ(Send(windowless, FOMM_SHOWVALUE), 1);
}

TEST_F(ChoiceClasses, SelectionChangeInRunModeMarksABoundList) {
  FormObject* list = List();
  FormObject* combo = Combo();
  Bind(combo, "EMP", "MANAGER");
  // The modified mark lives in the form editor's window data: both get editor windows.
  for (auto [o, kind] : {std::pair{list, WORD(JFED_KIND_LIST)}, std::pair{combo, WORD(JFED_KIND_COMBO)}}) {
    char cls[32] = "";
    ASSERT_TRUE(JFEDGETDRAWITEMCLASS(kind, 0, 0, cls));
    // The run mode flag reaches the editor window through the creation parameters, so this
    // structure has to be passed as the last argument of CreateWindow.
    JFEDCREATEPARAMS cp{kind, JFED_CP_RUNMODE, nullptr};
    HWND w = CreateWindow(cls, "", WS_CHILD, 0, 0, 80, 60, formWindow, nullptr, nullptr, &cp);
    ASSERT_TRUE(w);
    FetSetObjectWindow(o, w);
    FetSetWindowObject(w, o);
  }
  // Code 1 in the high word is the selection change of list boxes and combo boxes alike
  // (LBN_SELCHANGE and CBN_SELCHANGE).
  auto changed = [](FormObject* o) { Send(o, FOMM_COMMAND, 100, MAKELONG(HandleToWord(o->window), 1)); };
  // The cases that must not mark come first; once the combo box is modified, a later check for an
  // unmarked window would prove nothing.
  changed(combo);  // design mode
  EXPECT_FALSE(JFEDISWINDOWMODIFIED(combo->window));
  document.flagsA &= ~FORMA_DESIGN;
  changed(list);  // not bound
  EXPECT_FALSE(JFEDISWINDOWMODIFIED(list->window));
  changed(combo);
  EXPECT_TRUE(JFEDISWINDOWMODIFIED(combo->window));
}

}  // namespace

namespace {

using namespace formtest;

// Adds nothing to the class fixture; it gives the designer commands a test suite of their own.
struct DesignCommands : ClassFixture {};

// The designer's dialog each class's attribute command opens (its services note that they
// are not built yet, which is how the test sees the call).
TEST_F(DesignCommands, EachClassOpensItsOwnDialog) {
  // A row without a service is a command the class does not act on: it must still answer 1, but
  // leave no note.
  struct Case {
    LPCSTR cls;
    FOMPROC proc;
    WORD command;
    const char* service;  // 0: nothing
    const char* dialog = nullptr;  // the template it runs once built
  } cases[] = {
      {"Datenfeld", FormDataField, FOMCMD_DISPLAY, "FetShowEditDisplayDialog", "EditDisplay"},
      {"Datenfeld", FormDataField, FOMCMD_PROPERTIES, "FetShowEditPropDialog", "EditObjProp"},
      {"Datenfeld", FormDataField, FOMCMD_COLUMN, "FetShowColumnDialog", "Column"},
      {"Datenfeld", FormDataField, FOMCMD_VALIDATION, "FetShowVerifyDialog", "VerifyData"},
      {"Datenfeld", FormDataField, FOMCMD_LOOKUP, "FetShowLookupDialog", "DefineLookup"},
      {"Datenfeld", FormDataField, 7244, nullptr},
      {"Datenfeld", FormDataField, FOMCMD_DISPLAY + 1, nullptr},
      {"Mehrzeiliges Textfeld", FormMultiLineField, FOMCMD_DISPLAY, "FetShowMultiDisplayDialog", "MultiDisplay"},
      {"Mehrzeiliges Textfeld", FormMultiLineField, FOMCMD_PROPERTIES, "FetShowMultiPropDialog", "MultiObjProp"},
      {"Optionsfeld", FormRadioButton, FOMCMD_DISPLAY, "FetShowMutDisplayDialog", "MutDisplay"},
      {"Optionsfeld", FormRadioButton, FOMCMD_PROPERTIES, "FetShowRadioPropDialog", "RadioObjProp"},
      {"Umschaltkästchen", FormCheckBox, FOMCMD_PROPERTIES, "FetShowCheckPropDialog", "CheckObjProp"},
      {"Auswahlliste", FormListBox, FOMCMD_DISPLAY, "FetShowListDisplayDialog", "ListDisplay"},
      {"Einzeilige Auswahlliste", FormComboBox, FOMCMD_PROPERTIES, "FetShowListPropDialog", "ListObjProp"},
      {"Einzeilige Auswahlliste", FormComboBox, FOMCMD_LOOKUP, "FetShowLookupDialog", "DefineLookup"},
      {"Beschriftung", FormStaticText, FOMCMD_DISPLAY, "FetShowStaticDisplayDialog", "StaticDisplay"},
      {"Beschriftung", FormStaticText, FOMCMD_COLUMN, nullptr},
      {"Gruppenrahmen", FormGroupBox, FOMCMD_DISPLAY, "FetShowGroupDisplayDialog", "GroupDisplay"},
      {"Linie", FormLine, FOMCMD_DISPLAY, "FetShowLineDisplayDialog", "LineDisplay"},
      {"Rahmen", FormFrameBox, FOMCMD_DISPLAY, "FetShowFrameDisplayDialog", "FrameDisplay"},
  };
  document.form = form;
  for (const Case& c : cases) {
    FormObject* o = Make(c.cls, c.proc, kPlain);
    // Decides which evidence counts for the row. A service still in the placeholder table writes a
    // note with its name; one that is built must run its dialog template.
    bool placeholder = false;
    // The table ends with an entry without a name. The test of the row's service keeps strcmp from
    // getting a null pointer.
    for (const FormPlaceholder* p = FormPlaceholders(); c.service && p->name; ++p)
      placeholder |= std::strcmp(p->name, c.service) == 0;
    bool shown = false;
    // The answer has to be set up before the command is sent, because the dialog opens and ends
    // inside that call. It cancels at once and records that the dialog appeared.
    if (c.dialog && !placeholder)
      win::automation::AnswerDialog(c.dialog, [&](HWND dialog) {
        shown = true;
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      });
    size_t before = appkrn::LogNotes().size();
    EXPECT_EQ(Send(o, FOMM_COMMAND, c.command, 0), 1);
    const auto& notes = appkrn::LogNotes();
    if (c.dialog && !placeholder) {
      EXPECT_TRUE(shown) << c.cls << " " << c.command << ": " << c.dialog;
    } else if (!c.service) {
      EXPECT_EQ(notes.size(), before) << c.cls << " " << c.command;
    } else {
      // Stops the test when no note was added, so that the last note read below is this row's and
      // not an older one.
      ASSERT_EQ(notes.size(), before + 1) << c.cls << " " << c.command;
      EXPECT_NE(notes.back().find(c.service), std::string::npos) << c.cls << " " << c.command << ": " << notes.back();
    }
    // A control's notification is no menu command; without a document, no dialog.
    before = notes.size();
    // The window handle in the second parameter makes this a control's notification, although the
    // command number is the same as before.
    Send(o, FOMM_COMMAND, c.command, MAKELONG(HandleToWord(o->window), 0));
    // Taken away for one command and put back right after, since the next row needs the document
    // again.
    FomSendMessage(form, FOMM_SETDOCUMENT, 0, 0);
    Send(o, FOMM_COMMAND, c.command, 0);
    FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0);
    // One comparison for both sends: neither may have added a note.
    EXPECT_EQ(appkrn::LogNotes().size(), before) << c.cls << " " << c.command;
  }
  // The formula commands open the expression link's dialogs.
  ASSERT_TRUE(FormCreateContext(nullptr, &document));
  struct Formula {
    WORD command;
    const char* dialog;
  } formulas[] = {{FOMCMD_NEWFORMULA, "XEVBUILDER"}, {FOMCMD_FORMULAS, "EXPUSE"}};
  for (const Formula& f : formulas) {
    bool shown = false;
    win::automation::AnswerDialog(f.dialog, [&](HWND dialog) {
      shown = true;
      SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // The answer is 1 even though the dialog was cancelled: it says that the command was handled,
    // not that a formula was made.
    EXPECT_EQ(Send(Make("Datenfeld", FormDataField, kPlain), FOMM_COMMAND, f.command, 0), 1);
    EXPECT_TRUE(shown) << f.dialog;
  }
  FormDestroyContext(&document);
}

}  // namespace
