// The display dialogs' own behaviour, each answered through the scripting hook: titles
// for one and several objects, the case boxes excluding each other, the format combo
// after the format list lost its entry, the picture's insert buttons, captions, and the
// display defaults of new objects in section "Form".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/core/form_prefs.h"
#include "form/designer/tests/display_fixture.h"

namespace {

namespace au = win::automation;
using Dialogs = displaytest::DisplayFixture;
using displaytest::Launcher;

std::string Title(HWND dialog) {
  char text[80] = "";
  GetWindowText(dialog, text, sizeof text);
  return text;
}

TEST_F(Dialogs, TitleNamesTheObjectOrSeveral) {
  FormObject* a = Make("Datenfeld", 10, 10, 110, 30);
  FormObject* b = Make("Datenfeld", 10, 50, 110, 70);
  FormObject* c = Make("Datenfeld", 10, 90, 110, 110);
  struct Case {
    std::vector<FormObject*> marked;
    std::string title;
  } cases[] = {{{a, b, c}, "Darstellung - [Mehrere Objekte]"}, {{b}, "Darstellung - [O2]"}};
  for (const Case& k : cases) {
    Mark(k.marked);
    std::string title;
    Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) { title = Title(dialog); });
    EXPECT_EQ(title, k.title);
  }
}

// Upper case set and then lower case in one dialog ends with lower case only, in each
// dialog with the two boxes.
TEST_F(Dialogs, TheCaseBoxesExcludeEachOther) {
  FormObject* table = Table(1);
  struct Case {
    FormObject* object;
    Launcher launcher;
    const char* dialog;
    WORD kind;
    int upper, lower;
  } cases[] = {
      {Make("Datenfeld", 10, 10, 110, 30), FetShowEditDisplayDialog, "EditDisplay", DPK_FIELD, 131, 132},
      {Make("Mehrzeiliges Textfeld", 10, 50, 110, 90), FetShowMultiDisplayDialog, "MultiDisplay", DPK_FIELD, 130, 131},
      {FomFirstChild(table, 1), FetShowColDisplayDialog, "ColDisplay", DPK_TABLECOLUMN, 130, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    Mark({c.object});
    UINT upperAfter = 9;
    Run(c.launcher, c.dialog, [&](HWND dialog) {
      au::SetCheck(dialog, c.upper, 1);
      au::SetCheck(dialog, c.lower, 1);
      upperAfter = IsDlgButtonChecked(dialog, c.upper);
      au::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(upperAfter, 0u);
    DisplaySummary s = Summary(c.object, c.kind);
    EXPECT_EQ(s.flags & (DPF_UPPER | DPF_LOWER), DPF_LOWER);
  }
}

// The field's format is shown selected; once the format list's dialog removed it, the
// combo shows "[Unformatiert]", and OK stores no format. Several fields keep the button
// grayed.
TEST_F(Dialogs, TheFormatComboAfterTheListChanged) {
  const char list[] = "#,##0.00\0dd.MM.yyyy\0";
  FomSetProp(d->form, FOMP_FORMATLIST, list, sizeof list);
  FormObject* field = Make("Datenfeld", 10, 10, 110, 30);
  FormObject* other = Make("Datenfeld", 10, 50, 110, 70);
  DisplaySummary s = Summary(field, DPK_FIELD);
  lstrcpyn(s.format, "dd.MM.yyyy", sizeof s.format);
  FetWriteDisplayRecord(field, DPK_FIELD, &s);
  Mark({field});
  au::AnswerDialog("FORMAT", [](HWND format) {
    au::PickRow(format, 70, "dd.MM.yyyy");
    au::PressButton(format, 102);
    au::PressButton(format, IDOK);
  });
  std::string before, after;
  Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) {
    before = au::FieldText(dialog, 180);
    au::PressButton(dialog, 100);
    after = au::FieldText(dialog, 180);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(before, "dd.MM.yyyy");
  EXPECT_EQ(after, "[Unformatiert]");
  EXPECT_STREQ(Summary(field, DPK_FIELD).format, "");
  Mark({field, other});
  BOOL enabled = TRUE;
  Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) { enabled = IsWindowEnabled(GetDlgItem(dialog, 100)); });
  EXPECT_FALSE(enabled);
}

// Two pictures: the insert buttons are grayed, and a frame thickness chosen reaches both.
TEST_F(Dialogs, TwoPicturesShareTheirFrame) {
  FormObject* a = Make("Bild", 10, 10, 110, 80);
  FormObject* b = Make("Bild", 130, 10, 230, 80);
  Mark({a, b});
  BOOL insert = TRUE, object = TRUE;
  Run(FetShowPictureDisplayDialog, "PictureDisplay", [&](HWND dialog) {
    insert = IsWindowEnabled(GetDlgItem(dialog, 104));
    object = IsWindowEnabled(GetDlgItem(dialog, 105));
    au::PickRow(dialog, 180, "Drei");
    au::SetCheck(dialog, 31, 1);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_FALSE(insert);
  EXPECT_FALSE(object);
  for (FormObject* p : {a, b}) {
    DisplaySummary s = Summary(p, DPK_PICTURE);
    EXPECT_EQ(s.thickness, 2);
    EXPECT_EQ(s.flags & DPF_BIT0, DPF_BIT0) << "rounded corners";
  }
}

// An object without a caption shows none and keeps none unless one is typed.
TEST_F(Dialogs, CaptionsAreStoredOnlyWhenGiven) {
  FormObject* box = Make("Gruppenrahmen", 10, 10, 200, 120);
  FomDeleteProp(box, FOMP_CAPTION);
  Mark({box});
  std::string shown = "?";
  Run(FetShowGroupDisplayDialog, "GroupDisplay", [&](HWND dialog) {
    shown = au::FieldText(dialog, 14);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(shown, "");
  EXPECT_FALSE(FomHasProp(box, FOMP_CAPTION));
  Run(FetShowGroupDisplayDialog, "GroupDisplay", [&](HWND dialog) {
    au::SetFieldText(dialog, 14, "Adresse");
    au::PressButton(dialog, IDOK);
  });
  char caption[64] = "";
  FomGetProp(box, FOMP_CAPTION, caption, sizeof caption);
  EXPECT_STREQ(caption, "Adresse");
}

// The defaults: a label position set is stored and written; with none set (a value in the
// INI file that no button shows) the key stays as it was. Combos without a selection keep
// their default.
TEST_F(Dialogs, DisplayDefaultsOfNewObjects) {
  auto key = [](const char* name) {
    char text[16] = "";
    GetPrivateProfileString("Form", name, "", text, sizeof text, FormIniPath());
    return std::string(text);
  };
  WritePrivateProfileString("Form", "Beschriftung", "9", FormIniPath());
  FormLineDefault line{};
  FormGetDefaultLine(&line);
  Run(FetShowDisplayDefaultsDialog, "DisplayDefaults", [&](HWND dialog) {
    SendDlgItemMessage(dialog, 181, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    au::SetCheck(dialog, 32, 1);
    au::PickRow(dialog, 184, "Vier");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(key("Beschriftung"), "9");
  EXPECT_EQ(key("Ausrichtung"), "2");
  EXPECT_EQ(d->alignment, 2);
  FormLineDefault after{}, border{};
  FormGetDefaultLine(&after);
  FormGetDefaultBorder(&border);
  EXPECT_EQ(after.thickness, 3);
  EXPECT_EQ(after.color, line.color);
  EXPECT_EQ(border.thickness, 3) << "the border is the line in its own style";
  Run(FetShowDisplayDefaultsDialog, "DisplayDefaults", [&](HWND dialog) {
    au::SetCheck(dialog, 35, 1);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(key("Beschriftung"), "2");
  EXPECT_EQ(d->labelPlacement, 2);
}

}  // namespace
