// The property dialogs of the data objects on a new form inside the kernel, answered as a
// script answers them: what the page shows of one or several marked objects, what OK
// writes (and what a refused OK leaves alone), and each dialog's own controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/frmobj.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/fet_services.h"
#include "form/designer/property_page.h"
#include "form/runtime/plan_blocks.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace {

namespace au = win::automation;

class PropertyDialogs : public formtest::FormInFrame {
 protected:
  void SetUp() override {
    FormInFrame::SetUp();
    au::ClearDialogs();
  }
  FormObject* Add(WORD type, LPCSTR name, FormObject* parent = nullptr) {
    FormObject* o = FomCreateObject(FOMCLASS_TYPE(type), parent ? parent : d->form, TRUE);
    EXPECT_NE(o, nullptr);
    if (o) FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
    return o;
  }
  void Mark(std::initializer_list<FormObject*> objects) {
    for (FormObject* o : objects) o->flags |= FOMF_MARKED;
    d->currentObject = *objects.begin();
  }
  static WORD Flags(FormObject* o) {
    char record[FOM_FORMATSIZE] = {};
    FomSendMessage(o, FOMM_GETFORMAT, reinterpret_cast<LPARAM>(record), 0);
    WORD flags;
    std::memcpy(&flags, record, sizeof flags);
    return flags;
  }
  static void SetFlags(FormObject* o, WORD flags, LPCSTR hint = "") {
    FomFormatRecord record{flags, {}};
    lstrcpyn(record.text, hint, sizeof record.text);
    FomSetProp(o, FOMP_FORMAT, &record, sizeof record);
  }
  static std::string Prop(FormObject* o, WORD id) {
    void* data;
    WORD length;
    return FomGetPropPtr(o, id, &data, &length) ? std::string(static_cast<char*>(data), length) : std::string("<none>");
  }
  static std::string Name(FormObject* o) {
    char name[FOM_NAMESIZE] = "";
    FomGetProp(o, FOMP_NAME, name, sizeof name);
    return name;
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static int Check(HWND dialog, int id) { return static_cast<int>(IsDlgButtonChecked(dialog, id)); }
};

// A box shows the flag where the marked objects agree and the third state where they
// differ; left there, OK keeps each object's own, set, it reaches all of them.
TEST_F(PropertyDialogs, SeveralFieldsShowAgreementAndKeepTheirOwnWhereUndetermined) {
  FormObject* a = Add(FOMT_FIELD, "A");
  FormObject* b = Add(FOMT_FIELD, "B");
  struct Case {
    WORD a, b;
    int shown, set;  // set -1: left as shown
    WORD afterA, afterB;
  } cases[] = {
      {0, 0, 0, -1, 0, 0},
      {FMTF_FIXEDLENGTH, FMTF_FIXEDLENGTH, 1, -1, FMTF_FIXEDLENGTH, FMTF_FIXEDLENGTH},
      {FMTF_FIXEDLENGTH, 0, 2, -1, FMTF_FIXEDLENGTH, 0},
      {FMTF_FIXEDLENGTH, 0, 2, 1, FMTF_FIXEDLENGTH, FMTF_FIXEDLENGTH},
      {0, FMTF_FIXEDLENGTH, 2, 0, 0, 0},
  };
  Mark({a, b});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "/" << c.b << " set " << c.set);
    SetFlags(a, static_cast<WORD>(c.a | FMTF_TABAFTER), "Hinweis A");
    SetFlags(b, static_cast<WORD>(c.b | FMTF_TABAFTER), "Hinweis B");
    int shown = -1;
    bool nameEnabled = true, hintEnabled = true, autoEnabled = true;
    au::AnswerDialog("EditObjProp", [&](HWND dialog) {
      shown = Check(dialog, 139);
      nameEnabled = Enabled(dialog, 13);
      hintEnabled = Enabled(dialog, 12);
      autoEnabled = Enabled(dialog, 135) || Enabled(dialog, 180) || Enabled(dialog, 10);
      if (c.set >= 0) au::SetCheck(dialog, 139, c.set);
      au::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(FetShowEditPropDialog(w, d), 1);
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(nameEnabled);
    EXPECT_FALSE(hintEnabled);
    EXPECT_FALSE(autoEnabled);
    EXPECT_EQ(Flags(a) & (FMTF_FIXEDLENGTH | FMTF_TABAFTER), c.afterA | FMTF_TABAFTER);
    EXPECT_EQ(Flags(b) & (FMTF_FIXEDLENGTH | FMTF_TABAFTER), c.afterB | FMTF_TABAFTER);
    // Several objects keep their own names and hints.
    EXPECT_EQ(Name(a), "A");
    EXPECT_STREQ(Prop(a, FOMP_FORMAT).c_str() + 2, "Hinweis A");
    EXPECT_STREQ(Prop(b, FOMP_FORMAT).c_str() + 2, "Hinweis B");
  }
}

// The permission boxes are never shown and, without bound columns, disabled; their
// flags go through OK as they were, and one object's name and hint are written.
TEST_F(PropertyDialogs, HiddenPermissionBoxesPassTheirFlagsThrough) {
  FormObject* f = Add(FOMT_FIELD, "Feld");
  const WORD permissions = FMTF_INSERT | FMTF_DELETE | FMTF_QUERY;
  SetFlags(f, permissions | FMTF_UPDATENULL);
  Mark({f});
  bool visible = true, enabled = true;
  au::AnswerDialog("EditObjProp", [&](HWND dialog) {
    visible = IsWindowVisible(GetDlgItem(dialog, 130)) || IsWindowVisible(GetDlgItem(dialog, 134));
    enabled = Enabled(dialog, 130) || Enabled(dialog, 131) || Enabled(dialog, 133);
    EXPECT_EQ(au::FieldText(dialog, 13), "Feld");
    au::SetFieldText(dialog, 13, "Umbenannt");
    au::SetFieldText(dialog, 12, "Ein Hinweis");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(FetShowEditPropDialog(w, d), 1);
  EXPECT_FALSE(visible);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(Flags(f) & (permissions | FMTF_UPDATE | FMTF_UPDATENULL), permissions | FMTF_UPDATENULL);
  EXPECT_TRUE(Flags(f) & FMTF_STATUSTEXT);
  EXPECT_STREQ(Prop(f, FOMP_FORMAT).c_str() + 2, "Ein Hinweis");
  EXPECT_EQ(Name(f), "Umbenannt");
  EXPECT_TRUE(d->flagsA & FORMA_MODIFIED);
}

// A checked value that does not fit the column's type is refused with message 90 before
// anything is written: the name typed with it stays unwritten too.
TEST_F(PropertyDialogs, RadioValuesAreCheckedAgainstTheDataTypeBeforeAnythingIsWritten) {
  FormObject* r = Add(FOMT_OPTION, "Knopf");
  Mark({r});
  // Numbers as the user sees them: a decimal comma.
  struct Case {
    BYTE type;
    const char* value;
    bool refused;
    const char* stored;
  } cases[] = {{DBTYPE_INTEGER, "abc", true, "<none>"}, {DBTYPE_INTEGER, "", false, "<none>"},
               {DBTYPE_INTEGER, "12", false, "12"}, {DBTYPE_DECIMAL, "1,5", false, "1,5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    r->dataType = c.type;
    au::ClearMessageBoxes();
    int box = -1;
    bool stayed = false;
    au::AnswerMessageBox("Datentyp", IDOK);
    au::AnswerDialog("RadioObjProp", [&](HWND dialog) {
      au::SetFieldText(dialog, 10, "Neu");
      au::SetFieldText(dialog, 180, c.value);
      box = Check(dialog, 134);
      au::PressButton(dialog, IDOK);
      stayed = !au::DialogEnded(dialog);
      if (stayed) au::PressButton(dialog, IDCANCEL);
    });
    FetShowRadioPropDialog(w, d, 200);
    EXPECT_EQ(stayed, c.refused);
    EXPECT_EQ(box, c.value[0] ? 1 : 0);  // typing sets "Ausgewählt", emptying clears it
    EXPECT_EQ(au::MessageBoxesShown().size(), c.refused ? 1u : 0u);
    std::string stored = Prop(r, FOMP_CHECKEDVALUE);
    EXPECT_STREQ(stored.c_str(), c.stored);
    if (c.stored[0] != '<') {
      EXPECT_EQ(stored.size(), std::strlen(c.stored) + 40);
    }
    EXPECT_EQ(Name(r), c.refused ? "Knopf" : "Neu");
    EXPECT_EQ((Flags(r) & FMTF_CHECKEDVALUE) != 0, c.value[0] && !c.refused);
    FomSendMessage(r, FOMM_SETNAME, reinterpret_cast<LPARAM>("Knopf"), 0);
  }
  au::ClearAnswers();
}

// A check box's two values; a set box with an empty value is refused without a message.
TEST_F(PropertyDialogs, CheckBoxNeedsAValueForASetBox) {
  FormObject* c = Add(FOMT_CHECKBOX, "Kasten");
  c->dataType = DBTYPE_CHAR;
  Mark({c});
  bool stayed = false;
  au::AnswerDialog("CheckObjProp", [&](HWND dialog) {
    au::SetFieldText(dialog, 180, "J");
    au::SetCheck(dialog, 135, 1);
    au::PressButton(dialog, IDOK);
    stayed = !au::DialogEnded(dialog);
    au::SetFieldText(dialog, 181, "N");
    EXPECT_EQ(Check(dialog, 135), 1);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(FetShowCheckPropDialog(w, d, 200), 1);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  EXPECT_STREQ(Prop(c, FOMP_CHECKEDVALUE).c_str(), "J");
  EXPECT_STREQ(Prop(c, FOMP_UNCHECKEDVALUE).c_str(), "N");
  EXPECT_EQ(Flags(c) & (FMTF_CHECKEDVALUE | FMTF_UNCHECKEDVALUE), FMTF_CHECKEDVALUE | FMTF_UNCHECKEDVALUE);
}

// The automatic values of a data field: a value of the list or a typed one, a counter with
// start and step, or none; stored with the lengths the run time reads.
TEST_F(PropertyDialogs, AutomaticValuesOfADataField) {
  FormObject* f = Add(FOMT_FIELD, "Nummer");
  f->dataType = DBTYPE_INTEGER;
  Mark({f});
  struct Case {
    const char* what;
    WORD box;
    const char* value;  // "Werte" combo, or the counter's start
    const char* step;
    int result;
    std::string stored;
  } cases[] = {
      {"system date", 135, "System Datum", "", 1, std::string("\1\0System Datum\0\0", 16)},
      {"typed value", 135, "7", "", 1, std::string("\1\0" "7\0\0", 5)},
      {"counter", 136, "100", "5", 1, std::string("\2\0" "100\0" "5", 7) + std::string(18, '\0')},
      {"counter start not a number", 136, "abc", "1", 0, std::string("\2\0" "100\0" "5", 7) + std::string(18, '\0')},
      {"none", 0, "", "", 1, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    au::AnswerMessageBox("Datentyp", IDOK);
    au::AnswerDialog("EditObjProp", [&](HWND dialog) {
      if (c.box == 135) au::SetFieldText(dialog, 180, c.value);
      if (c.box == 136) {
        au::SetFieldText(dialog, 10, c.value);
        au::SetFieldText(dialog, 11, c.step);
      }
      if (!c.box) {
        au::SetCheck(dialog, 135, 0);
        au::SetCheck(dialog, 136, 0);
      }
      // Typing chooses its box and clears the other.
      EXPECT_EQ(Check(dialog, 135), c.box == 135 ? 1 : 0);
      EXPECT_EQ(Check(dialog, 136), c.box == 136 ? 1 : 0);
      au::PressButton(dialog, IDOK);
      if (!au::DialogEnded(dialog)) au::PressButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(FetShowEditPropDialog(w, d), c.result);
    EXPECT_EQ(Prop(f, FOMP_INITVALUE), c.stored);
  }
  au::ClearAnswers();
  // The stored counter shows again.
  SetFlags(f, 0);
  std::string counter = std::string("\2\0" "10\0" "2", 6) + std::string(18, '\0');
  FomSetProp(f, FOMP_INITVALUE, counter.data(), static_cast<SHORT>(counter.size()));
  au::AnswerDialog("EditObjProp", [&](HWND dialog) {
    EXPECT_EQ(Check(dialog, 136), 1);
    EXPECT_EQ(au::FieldText(dialog, 10), "10");
    EXPECT_EQ(au::FieldText(dialog, 11), "2");
    au::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(FetShowEditPropDialog(w, d), 0);
  EXPECT_EQ(Prop(f, FOMP_INITVALUE), counter);
}

// A column that the form's link list fills from the master row has no automatic values:
// they are disabled and OK drops the rule it had.
TEST_F(PropertyDialogs, LinkColumnHasNoAutomaticValues) {
  FormObject* table = Add(FOMT_TABLE, "Tabelle");
  FomSetProp(table, FOMP_TABLE, "SYSADM.EMPLOYEES", 17);
  FormObject* linked = Add(FOMT_COLUMN, "Abteilung", table);
  FormObject* other = Add(FOMT_COLUMN, "Name", table);
  for (auto [o, column] : {std::pair{linked, "DEPTNO"}, {other, "NAME"}}) {
    std::string binding = std::string("SYSADM.EMPLOYEES") + '\0' + column + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
  }
  std::string links(sizeof(FormLinkListHead) + sizeof(FormLinkEntry), '\0');
  auto* head = reinterpret_cast<FormLinkListHead*>(links.data());
  head->count = 1;
  FormLinkEntry& e = FormLinkEntries(head)[0];
  e.lastOfTable = 1;
  lstrcpyn(e.masterTable, "SYSADM.DEPARTMENTS", sizeof e.masterTable);
  lstrcpyn(e.dependentTable, "SYSADM.EMPLOYEES", sizeof e.dependentTable);
  lstrcpyn(e.masterColumn, "DEPTNO", sizeof e.masterColumn);
  lstrcpyn(e.dependentColumn, "DEPTNO", sizeof e.dependentColumn);
  FomSetProp(d->form, FOMP_LOOKUP, links.data(), static_cast<SHORT>(links.size()));
  EXPECT_TRUE(FetIsLinkColumn(linked, d));
  EXPECT_FALSE(FetIsLinkColumn(other, d));

  std::string rule("\1\0" "10\0\0", 6);
  for (FormObject* o : {linked, other}) FomSetProp(o, FOMP_INITVALUE, rule.data(), static_cast<SHORT>(rule.size()));
  for (FormObject* o : {linked, other}) {
    SCOPED_TRACE(Name(o));
    for (FormObject* c : {linked, other}) c->flags &= ~FOMF_MARKED;
    Mark({o});
    bool valuesEnabled = false, readOnlyEnabled = false, shown = false;
    au::AnswerDialog("EditObjProp", [&](HWND dialog) {
      valuesEnabled = Enabled(dialog, 135) && Enabled(dialog, 136) && Enabled(dialog, 180);
      readOnlyEnabled = Enabled(dialog, 137) && Enabled(dialog, 141);
      shown = Check(dialog, 135) == 1;
      au::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(FetShowColumnPropDialog(w, d), 1);
    bool link = o == linked;
    EXPECT_EQ(valuesEnabled, !link);
    EXPECT_EQ(readOnlyEnabled, !link);
    EXPECT_EQ(shown, !link);
    EXPECT_EQ(Prop(o, FOMP_INITVALUE), link ? "<none>" : rule);
  }
}

// Two multi-line fields: initial text and previous row are one field's own; OK leaves
// both fields' flags and texts as they were.
TEST_F(PropertyDialogs, MultiLineFieldsInitialTextOnlyForOne) {
  FormObject* a = Add(FOMT_MULTILINE, "Notiz");
  FormObject* b = Add(FOMT_MULTILINE, "Bemerkung");
  SetFlags(a, FMTF_INITVALUES);
  SetFlags(b, FMTF_PREVROW);
  FomSetProp(a, FOMP_INITVALUE, "Text A", 7);
  Mark({a, b});
  bool disabled = false;
  au::AnswerDialog("MultiObjProp", [&](HWND dialog) {
    disabled = !Enabled(dialog, 134) && !Enabled(dialog, 135) && !Enabled(dialog, 12);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(FetShowMultiPropDialog(w, d), 1);
  EXPECT_TRUE(disabled);
  EXPECT_EQ(Flags(a) & (FMTF_INITVALUES | FMTF_PREVROW), FMTF_INITVALUES);
  EXPECT_EQ(Flags(b) & (FMTF_INITVALUES | FMTF_PREVROW), FMTF_PREVROW);
  EXPECT_EQ(Prop(a, FOMP_INITVALUE), std::string("Text A\0", 7));

  // One field: typing an initial text sets its box and clears previous row; a set box
  // with an empty text is refused.
  b->flags &= ~FOMF_MARKED;
  d->currentObject = a;
  bool refused = false;
  au::AnswerDialog("MultiObjProp", [&](HWND dialog) {
    au::SetFieldText(dialog, 12, "");
    EXPECT_EQ(Check(dialog, 134), 0);
    au::SetCheck(dialog, 134, 1);
    au::PressButton(dialog, IDOK);
    refused = !au::DialogEnded(dialog);
    au::SetCheck(dialog, 135, 1);
    au::SetFieldText(dialog, 12, "Neu");
    EXPECT_EQ(Check(dialog, 134), 1);
    EXPECT_EQ(Check(dialog, 135), 0);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(FetShowMultiPropDialog(w, d), 1);
  EXPECT_TRUE(refused);
  EXPECT_EQ(Prop(a, FOMP_INITVALUE), std::string("Neu\0", 4));
}

// Cancel puts back the pick list the object had when the dialog opened, or removes one it
// did not have; OK keeps what the data set dialog stored.
TEST_F(PropertyDialogs, ListBoxCancelRestoresThePickList) {
  FormObject* l = Add(FOMT_LISTBOX, "Liste");
  std::string before = std::string(6, '\0') + std::string("A\0B\0\0", 5);
  before[0] = 2;
  std::string edited = std::string(6, '\0') + std::string("X\0\0", 3);
  edited[0] = 2;
  Mark({l});
  struct Case {
    bool had;
    int press;
    std::string after;
  } cases[] = {{true, IDCANCEL, before}, {false, IDCANCEL, "<none>"}, {true, IDOK, edited}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.had << " " << c.press);
    if (c.had) FomSetProp(l, FOMP_PICKLIST, before.data(), static_cast<SHORT>(before.size()));
    else FomDeleteProp(l, FOMP_PICKLIST);
    SetFlags(l, FMTF_PICKLIST);
    au::AnswerDialog("ListObjProp", [&](HWND dialog) {
      // What the data set dialog leaves behind when the user edits the list there.
      FomSetProp(l, FOMP_PICKLIST, edited.data(), static_cast<SHORT>(edited.size()));
      SendDlgItemMessage(dialog, 70, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("X"));
      au::PressButton(dialog, c.press);
    });
    FetShowListPropDialog(w, d, FOMP_FORMAT);
    EXPECT_EQ(Prop(l, FOMP_PICKLIST), c.after);
  }
}

// A picture's file goes behind its format record; a flag changed on several pictures
// keeps every picture's file.
TEST_F(PropertyDialogs, PictureFileIsKeptBehindTheRecord) {
  FormObject* p = Add(FOMT_PICTURE, "Bild");
  FormObject* q = Add(FOMT_PICTURE, "Foto");
  Mark({p});
  au::AnswerDialog("PictureObjProp", [&](HWND dialog) {
    au::SetFieldText(dialog, 11, "C:\\BILDER\\LOGO.BMP");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(FetShowPicturePropDialog(w, d, 200), 1);
  std::string stored = Prop(p, FOMP_FORMAT);
  EXPECT_EQ(stored.size(), 83u + 18u);
  EXPECT_STREQ(stored.c_str() + 82, "C:\\BILDER\\LOGO.BMP");

  std::string other = Prop(p, FOMP_FORMAT);
  std::memcpy(other.data() + 82, "C:\\FOTO.BMP\0", 12);
  other.resize(83 + 11);
  FomSetProp(q, FOMP_FORMAT, other.data(), static_cast<SHORT>(other.size()));
  Mark({p, q});
  bool fileDisabled = false;
  au::AnswerDialog("PictureObjProp", [&](HWND dialog) {
    fileDisabled = !Enabled(dialog, 11) && !Enabled(dialog, 100);
    au::SetCheck(dialog, 137, 1);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(FetShowPicturePropDialog(w, d, 200), 1);
  EXPECT_TRUE(fileDisabled);
  for (auto [o, file] : {std::pair{p, "C:\\BILDER\\LOGO.BMP"}, {q, "C:\\FOTO.BMP"}}) {
    EXPECT_TRUE(Flags(o) & FMTF_AUTOREADONLY);
    EXPECT_STREQ(Prop(o, FOMP_FORMAT).c_str() + 82, file);
  }
}

// A name another object has is refused; the object keeps its own.
TEST_F(PropertyDialogs, NameInUseIsRefused) {
  FormObject* a = Add(FOMT_FIELD, "Erster");
  Add(FOMT_FIELD, "Zweiter");
  Mark({a});
  bool stayed = false;
  au::AnswerMessageBox("bereits verwendet", IDOK);
  au::AnswerDialog("EditObjProp", [&](HWND dialog) {
    au::SetFieldText(dialog, 13, "Zweiter");
    au::SetFieldText(dialog, 12, "nicht geschrieben");
    au::PressButton(dialog, IDOK);
    stayed = !au::DialogEnded(dialog);
    au::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(FetShowEditPropDialog(w, d), 0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(Name(a), "Erster");
  EXPECT_FALSE(Flags(a) & FMTF_STATUSTEXT);
}

}  // namespace
