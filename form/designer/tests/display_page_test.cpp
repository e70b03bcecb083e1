// The display page through the display dialogs of a new form inside the kernel: what one,
// two or three marked objects of each kind show (a shared value, an undetermined one), OK
// writing only what the controls hold definitely, sizes typed for several objects, lines
// never moved, a column's position clamped, an entry that does not convert refused before
// anything is written, a colour outside the list kept, and every kind's display record
// read back as it was written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/frmobj.h"
#include "form/designer/tests/display_fixture.h"
#include "form/designer/design_edit.h"
#include "form/designer/display_page.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "tests/support/screen_reference.h"

namespace {

namespace au = win::automation;
using displaytest::Launcher;
using DisplayPage = displaytest::DisplayFixture;

// What a kind's dialog shows of one attribute, and how the test sets it in an object.
struct Attribute {
  int control;    // check box, first radio button, or combo
  char how;       // 'c' check box, 'r' radio group (value = index), 'd' combo item data
  DWORD value;    // the value every object gets
  std::function<void(FormObject*, DWORD)> set;
  std::function<DWORD(FormObject*)> get;
};

Attribute Flag(int control, WORD kind, WORD bit) {
  return {control, 'c', 1,
          [=](FormObject* o, DWORD v) {
            DisplaySummary s;
            FetReadDisplayRecord(o, kind, &s);
            s.flags = static_cast<WORD>(v ? s.flags | bit : s.flags & ~bit);
            FetWriteDisplayRecord(o, kind, &s);
          },
          [=](FormObject* o) -> DWORD {
            DisplaySummary s;
            FetReadDisplayRecord(o, kind, &s);
            return (s.flags & bit) ? 1 : 0;
          }};
}

// Each kind with one, two and three marked objects: the hidden box shows the shared state
// or the third state where they differ, the kind's own attribute (the same in all) is shown;
// OK untouched changes nothing, and a hidden box set applies to every one of them.
TEST_F(DisplayPage, EachKindShowsWhatItsObjectsShareAndWritesOnlyWhatWasSet) {
  struct Kind {
    const char* cls;
    Launcher launcher;
    const char* dialog;
    WORD kind;
    int hidden;
    Attribute attribute;
  };
  auto summary = [](WORD kind, WORD DisplaySummary::*field) {
    return std::make_pair(
        std::function<void(FormObject*, DWORD)>([=](FormObject* o, DWORD v) {
          DisplaySummary s;
          FetReadDisplayRecord(o, kind, &s);
          s.*field = static_cast<WORD>(v);
          FetWriteDisplayRecord(o, kind, &s);
        }),
        std::function<DWORD(FormObject*)>([=](FormObject* o) -> DWORD {
          DisplaySummary s;
          FetReadDisplayRecord(o, kind, &s);
          return s.*field;
        }));
  };
  auto fieldAlign = summary(DPK_FIELD, &DisplaySummary::alignment);
  auto staticValign = summary(DPK_STATIC, &DisplaySummary::secondAlignment);
  auto lineThickness = summary(DPK_LINE, &DisplaySummary::thickness);
  auto pictureScale = std::make_pair(
      std::function<void(FormObject*, DWORD)>([](FormObject* o, DWORD v) {
        WORD w = static_cast<WORD>(v);
        FomSetProp(o, FOMP_PICTURESCALE, &w, sizeof w);
      }),
      std::function<DWORD(FormObject*)>([](FormObject* o) -> DWORD {
        WORD w = 1;
        FomGetProp(o, FOMP_PICTURESCALE, &w, sizeof w);
        return w;
      }));
  const Kind kinds[] = {
      {"Datenfeld", FetShowEditDisplayDialog, "EditDisplay", DPK_FIELD, 133, {30, 'r', 2, fieldAlign.first, fieldAlign.second}},
      {"Mehrzeiliges Textfeld", FetShowMultiDisplayDialog, "MultiDisplay", DPK_FIELD, 132, Flag(133, DPK_FIELD, DPF_BIT0)},
      {"Auswahlliste", FetShowListDisplayDialog, "ListDisplay", DPK_LIST, 130, Flag(131, DPK_LIST, DPF_BIT0)},
      {"Umschaltk\xE4stchen", FetShowMutDisplayDialog, "MutDisplay", DPK_BUTTON, 130, Flag(131, DPK_BUTTON, DPF_BIT0)},
      {"Beschriftung", FetShowStaticDisplayDialog, "StaticDisplay", DPK_STATIC, 130,
       {33, 'r', 2, staticValign.first, staticValign.second}},
      {"Linie", FetShowLineDisplayDialog, "LineDisplay", DPK_LINE, 130, {180, 'd', 2, lineThickness.first, lineThickness.second}},
      {"Rahmen", FetShowFrameDisplayDialog, "FrameDisplay", DPK_FRAME, 130, Flag(31, DPK_FRAME, DPF_BIT0)},
      {"Bild", FetShowPictureDisplayDialog, "PictureDisplay", DPK_PICTURE, 132, {130, 'c', 0, pictureScale.first, pictureScale.second}},
      {"Gruppenrahmen", FetShowGroupDisplayDialog, "GroupDisplay", DPK_FIELD, 130, {}},
      {"Tabellenfenster", FetShowTableDisplayDialog, "TableDisplay", DPK_TABLE, 130, Flag(134, DPK_TABLE, 0x0008)},
  };
  for (const Kind& k : kinds) {
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(std::string(k.dialog) + " with " + std::to_string(n));
      std::vector<FormObject*> objects;
      for (int i = 0; i < n; ++i) {
        FormObject* o = Make(k.cls, 10, static_cast<SHORT>(10 + 40 * i), 150, static_cast<SHORT>(30 + 40 * i));
        ASSERT_NE(o, nullptr);
        FomSetFlags(o, FOMF_HIDDEN, i == 1);
        if (k.attribute.set) k.attribute.set(o, k.attribute.value);
        objects.push_back(o);
      }
      Mark(objects);
      int shownHidden = -1;
      bool shownAttribute = false;
      EXPECT_EQ(Run(k.launcher, k.dialog,
                    [&](HWND dialog) {
                      shownHidden = static_cast<int>(IsDlgButtonChecked(dialog, k.hidden));
                      const Attribute& a = k.attribute;
                      if (a.how == 'c') shownAttribute = IsDlgButtonChecked(dialog, a.control) == a.value;
                      if (a.how == 'r') shownAttribute = IsDlgButtonChecked(dialog, a.control + a.value) == 1;
                      if (a.how == 'd') shownAttribute = SelectedData(dialog, a.control) == a.value;
                      au::PressButton(dialog, IDOK);
                    }),
                1);
      EXPECT_EQ(shownHidden, n == 1 ? 0 : 2);
      if (k.attribute.set) {
        EXPECT_TRUE(shownAttribute);
      }
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(FomTestFlags(objects[i], FOMF_HIDDEN) != 0, i == 1) << i;
        if (k.attribute.get) {
          EXPECT_EQ(k.attribute.get(objects[i]), k.attribute.value) << i;
        }
      }
      Run(k.launcher, k.dialog, [&](HWND dialog) {
        au::SetCheck(dialog, k.hidden, 1);
        au::PressButton(dialog, IDOK);
      });
      for (int i = 0; i < n; ++i) EXPECT_TRUE(FomTestFlags(objects[i], FOMF_HIDDEN)) << i;
      for (FormObject* o : objects) FomSendMessage(o, FOMM_DESTROY, 0, 0), FomDestroyObject(o);
    }
  }
}

// Two fields aligned left and centre: no alignment button is set, and OK keeps both
// alignments and every colour; a colour one of them has that is not in the list leaves
// the combo empty.
TEST_F(DisplayPage, DifferingAndUnlistedValuesStayAsTheyWere) {
  FormObject* a = Make("Datenfeld", 10, 10, 150, 30);
  FormObject* b = Make("Datenfeld", 10, 50, 150, 70);
  DisplaySummary s = Summary(b, DPK_FIELD);
  s.alignment = 1;
  FetWriteDisplayRecord(b, DPK_FIELD, &s);
  FomColors odd{RGB(0, 0, 0), RGB(1, 2, 3)};
  FomSetProp(a, FOMP_COLORS, &odd, sizeof odd);
  FomSendMessage(a, FOMM_SETCOLORS, reinterpret_cast<LPARAM>(&odd), 1);
  Mark({a});
  DWORD shown = 0;
  Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) {
    shown = SelectedData(dialog, 181);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(shown, 0xFFFFFFFFu) << "no item for the colour";
  FomColors colors{};
  FomGetProp(a, FOMP_COLORS, &colors, sizeof colors);
  EXPECT_EQ(colors.background, RGB(1, 2, 3));

  Mark({a, b});
  bool anySet = true;
  Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) {
    anySet = IsDlgButtonChecked(dialog, 30) || IsDlgButtonChecked(dialog, 31) || IsDlgButtonChecked(dialog, 32);
    au::PressButton(dialog, IDOK);
  });
  EXPECT_FALSE(anySet);
  EXPECT_EQ(Summary(a, DPK_FIELD).alignment, 0);
  EXPECT_EQ(Summary(b, DPK_FIELD).alignment, 1);
  FomGetProp(a, FOMP_COLORS, &colors, sizeof colors);
  EXPECT_EQ(colors.background, RGB(1, 2, 3));
  // A button set applies to both; set again, the group's other button goes off.
  for (int button : {32, 31}) {
    Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) {
      au::SetCheck(dialog, button, 1);
      au::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(Summary(a, DPK_FIELD).alignment, button - 30);
    EXPECT_EQ(Summary(b, DPK_FIELD).alignment, button - 30);
  }
  // A field without colours of its own shows its default, and OK leaves it without.
  FormObject* plain = Make("Datenfeld", 10, 90, 150, 110);
  Mark({plain});
  Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) { au::PressButton(dialog, IDOK); });
  FomGetProp(plain, FOMP_COLORS, &colors, sizeof colors);
  EXPECT_NE(colors.background, RGB(0, 0, 0)) << "not black";
}

// Objects of different heights with only a width typed all get that width and keep their
// heights; a height typed too gives all of them that height.
TEST_F(DisplayPage, ASizeTypedForSeveralObjects) {
  std::vector<FormObject*> fields = {Make("Datenfeld", 10, 10, 110, 30), Make("Datenfeld", 10, 50, 160, 90),
                                     Make("Datenfeld", 200, 10, 250, 130)};
  std::vector<FomRect> before;
  for (FormObject* f : fields) before.push_back(RectOf(f));
  Mark(fields);
  std::string width, height;
  bool topEnabled = true;
  Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) {
    width = au::FieldText(dialog, 12);
    height = au::FieldText(dialog, 13);
    topEnabled = IsWindowEnabled(GetDlgItem(dialog, 10));
    au::SetFieldText(dialog, 12, "1.5");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(width, "");
  EXPECT_EQ(height, "");
  EXPECT_FALSE(topEnabled);
  for (int i = 0; i < 3; ++i) {
    FomRect r = RectOf(fields[i]);
    EXPECT_EQ(r.right - r.left, 1500) << i;
    EXPECT_EQ(r.bottom - r.top, before[i].bottom - before[i].top) << i;
    EXPECT_EQ(r.left, before[i].left) << i;
    EXPECT_EQ(r.top, before[i].top) << i;
  }
  Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) {
    width = au::FieldText(dialog, 12);
    au::SetFieldText(dialog, 13, "0,25");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(width, "1.5");
  for (FormObject* f : fields) EXPECT_EQ(RectOf(f).bottom - RectOf(f).top, 250);
}

// One object takes the four entries as typed; a change of size alone is recorded for undo
// as a size, one that moves it as a move, and undo puts it back.
TEST_F(DisplayPage, OneObjectMovedOrSizedCanBeUndone) {
  FormObject* field = Make("Datenfeld", 10, 10, 110, 30);
  FomRect start = RectOf(field);
  Mark({field});
  struct Case {
    int edit;
    const char* text;
    WORD action;
  } cases[] = {{12, "2", FET_UNDO_SIZE}, {10, "1.5", FET_UNDO_MOVE}};
  for (const Case& c : cases) {
    FomRect before = RectOf(field);
    Run(FetShowEditDisplayDialog, "EditDisplay", [&](HWND dialog) {
      au::SetFieldText(dialog, c.edit, c.text);
      au::PressButton(dialog, IDOK);
    });
    FomRect r = RectOf(field);
    EXPECT_EQ(c.edit == 12 ? r.right - r.left : r.top, c.edit == 12 ? 2000 : 1500);
    FetUndoEntry e{};
    ASSERT_TRUE(FetUndoFindEntry(w, FET_FIND_COPY | FET_FIND_NEWEST, 0, &e));
    EXPECT_EQ(e.action, c.action) << c.text;
    FetUndo(w);
    FomRect back = RectOf(field);
    EXPECT_EQ(std::memcmp(&back, &before, sizeof back), 0) << c.text;
  }
  FomRect end = RectOf(field);
  EXPECT_EQ(std::memcmp(&end, &start, sizeof end), 0);
}

// Several lines: all four coordinate edits are empty and disabled, and OK never moves them.
TEST_F(DisplayPage, SeveralLinesAreNeverMoved) {
  FormObject* a = Make("Linie", 10, 10, 200, 10);
  FormObject* b = Make("Linie", 30, 90, 30, 180);
  FomRect ra = RectOf(a), rb = RectOf(b);
  Mark({a, b});
  std::vector<std::string> texts;
  std::vector<BOOL> enabled;
  Run(FetShowLineDisplayDialog, "LineDisplay", [&](HWND dialog) {
    for (int id : {10, 11, 12, 13}) {
      texts.push_back(au::FieldText(dialog, id));
      enabled.push_back(IsWindowEnabled(GetDlgItem(dialog, id)));
    }
    au::SetFieldText(dialog, 12, "3");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(texts, (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(enabled, (std::vector<BOOL>{FALSE, FALSE, FALSE, FALSE}));
  FomRect na = RectOf(a), nb = RectOf(b);
  EXPECT_EQ(std::memcmp(&ra, &na, sizeof ra), 0);
  EXPECT_EQ(std::memcmp(&rb, &nb, sizeof rb), 0);
  // One line shows its two ends, and takes new ones (an end left of its start too).
  Mark({b});
  std::vector<std::string> ends;
  Run(FetShowLineDisplayDialog, "LineDisplay", [&](HWND dialog) {
    for (int id : {10, 11, 12, 13}) ends.push_back(au::FieldText(dialog, id));
    au::SetFieldText(dialog, 12, "0.1");
    au::PressButton(dialog, IDOK);
  });
  std::vector<std::string> expected;
  for (int coord : {rb.top, rb.left, rb.right, rb.bottom}) {
    char text[16];
    JFEDSTROFCOORD(coord, text, sizeof text);
    expected.push_back(text);
  }
  EXPECT_EQ(ends, expected);
  EXPECT_EQ(RectOf(b).right, 100);
}

// An entry that is not a coordinate keeps the dialog open with the focus on it and writes
// nothing, for one object and for several; a table column's position must be a number.
TEST_F(DisplayPage, AnEntryThatDoesNotConvertWritesNothing) {
  FormObject* a = Make("Datenfeld", 10, 10, 110, 30);
  FormObject* b = Make("Datenfeld", 10, 50, 160, 90);
  FormObject* table = Table(2);
  ASSERT_NE(table, nullptr);
  FormObject* column = FomFirstChild(table, 1);
  ASSERT_NE(column, nullptr);
  struct Case {
    std::vector<FormObject*> marked;
    Launcher launcher;
    const char* dialog;
    int edit;
    const char* text;
    int hidden;
  } cases[] = {
      {{a}, FetShowEditDisplayDialog, "EditDisplay", 12, "abc", 133},
      {{a}, FetShowEditDisplayDialog, "EditDisplay", 10, "1.2.3", 133},
      {{a, b}, FetShowEditDisplayDialog, "EditDisplay", 12, "abc", 133},
      {{a, b}, FetShowEditDisplayDialog, "EditDisplay", 13, "-1", 133},
      {{column}, FetShowColDisplayDialog, "ColDisplay", 10, "x", 132},
      {{column}, FetShowColDisplayDialog, "ColDisplay", 11, "abc", 132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + std::to_string(c.edit) + " " + c.text);
    Mark(c.marked);
    std::vector<FomRect> before;
    for (FormObject* o : c.marked) before.push_back(RectOf(o));
    bool open = false, focused = false;
    EXPECT_EQ(Run(c.launcher, c.dialog,
                  [&](HWND dialog) {
                    au::SetCheck(dialog, c.hidden, 1);
                    au::SetFieldText(dialog, c.edit, c.text);
                    au::PressButton(dialog, IDOK);
                    open = !au::DialogEnded(dialog);
                    focused = GetFocus() == GetDlgItem(dialog, c.edit);
                  }),
              0);
    EXPECT_TRUE(open);
    EXPECT_TRUE(focused);
    for (size_t i = 0; i < c.marked.size(); ++i) {
      EXPECT_FALSE(FomTestFlags(c.marked[i], FOMF_HIDDEN));
      FomRect now = RectOf(c.marked[i]);
      EXPECT_EQ(std::memcmp(&before[i], &now, sizeof now), 0);
    }
  }
}

// A column's position beyond the last moves it to the last place (its object follows);
// a new width reaches the column window and the object.
TEST_F(DisplayPage, AColumnPositionIsClamped) {
  FormObject* table = Table(3);
  ASSERT_NE(table, nullptr);
  FormObject* first = FomFirstChild(table, 1);
  ASSERT_TRUE(first && first->window);
  Mark({first});
  std::string position;
  Run(FetShowColDisplayDialog, "ColDisplay", [&](HWND dialog) {
    position = au::FieldText(dialog, 10);
    au::SetFieldText(dialog, 10, "9");
    au::SetFieldText(dialog, 11, "1.25");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(position, "0");
  EXPECT_EQ(SendMessage(first->window, TBLM_GETCOLUMNPOS, 0, 0), 2);
  EXPECT_EQ(FomLastChild(table, 1), first) << "the object moved with its column";
  FomRect r = RectOf(first);
  EXPECT_EQ(r.right - r.left, 1250);
  EXPECT_EQ(SendMessage(table->window, TBLM_GETCOLUMNWIDTH, FetColumnControlId(first->window), 0),
            JFEDPIXELOFCOORD(1250, JFED_AXIS_X, nullptr));
  // Two columns of different widths: their position edit is empty and grayed; a width
  // typed reaches both.
  FormObject* second = FomFirstChild(table, 1);
  Mark({first, second});
  std::string width = "?";
  BOOL positionEnabled = TRUE;
  Run(FetShowColDisplayDialog, "ColDisplay", [&](HWND dialog) {
    width = au::FieldText(dialog, 11);
    positionEnabled = IsWindowEnabled(GetDlgItem(dialog, 10));
    au::SetFieldText(dialog, 11, "0.5");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(width, "");
  EXPECT_FALSE(positionEnabled);
  for (FormObject* c : {first, second}) {
    EXPECT_EQ(RectOf(c).right - RectOf(c).left, 500);
    EXPECT_EQ(SendMessage(table->window, TBLM_GETCOLUMNWIDTH, FetColumnControlId(c->window), 0),
              JFEDPIXELOFCOORD(500, JFED_AXIS_X, nullptr));
  }
}

// Every kind's record is read back as it was written, in the layout of its kind.
TEST_F(DisplayPage, RecordsRoundTrip) {
  struct Case {
    const char* cls;
    WORD kind;
    int size;
  } cases[] = {{"Datenfeld", DPK_FIELD, 44},   {"Linie", DPK_LINE, 6},       {"Optionsfeld", DPK_BUTTON, 2},
               {"Beschriftung", DPK_STATIC, 4}, {"Auswahlliste", DPK_LIST, 42}, {"Rahmen", DPK_FRAME, 8},
               {"Bild", DPK_PICTURE, 8}};
  DisplaySummary written{};
  written.flags = 0x0005;
  written.alignment = 2;
  written.secondAlignment = 1;
  written.thickness = 3;
  written.style = JFED_STYLE_ETCHED;
  lstrcpyn(written.format, "#,##0.00", sizeof written.format);
  std::vector<FormObject*> objects;
  for (const Case& c : cases) {
    FormObject* o = Make(c.cls, 10, 10, 100, 40);
    ASSERT_TRUE(FetWriteDisplayRecord(o, c.kind, &written) || c.kind == DPK_BUTTON);
    objects.push_back(o);
  }
  // Written into the form file and read back.
  std::string file = std::string(std::getenv("ORVEK_TEST_TMP")) + "/RECORDS.JFM";
  ASSERT_TRUE(FormWriteFile(w, d, file.c_str()));
  FormDocument read{};
  ASSERT_GE(FormReadFile(nullptr, &read, file.c_str()), 0);
  ASSERT_NE(read.form, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.cls);
    char name[FOM_NAMESIZE] = "";
    FomGetProp(objects[i], FOMP_NAME, name, sizeof name);
    FormObject* o = FomFindChildByName(read.form, name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(FomGetPropSize(o, FOMP_DISPLAY), c.size);
    DisplaySummary back = Summary(o, c.kind);
    bool text = c.kind == DPK_FIELD || c.kind == DPK_LIST;
    bool flags = c.kind != DPK_LINE && c.kind != DPK_STATIC;
    EXPECT_EQ(back.flags, flags ? written.flags : 0);
    EXPECT_EQ(back.alignment, c.kind == DPK_FIELD || c.kind == DPK_STATIC ? 2 : 0);
    EXPECT_EQ(back.secondAlignment, c.kind == DPK_STATIC ? 1 : 0);
    bool drawn = c.kind == DPK_LINE || c.kind == DPK_FRAME || c.kind == DPK_PICTURE;
    EXPECT_EQ(back.thickness, drawn ? 3 : 0);
    EXPECT_EQ(back.style, drawn ? JFED_STYLE_ETCHED : 0u);
    EXPECT_STREQ(back.format, text ? "#,##0.00" : "");
  }
  // A column's record, and a table's flags.
  FormObject* table = Table(1);
  FormObject* column = FomFirstChild(table, 1);
  ASSERT_TRUE(FetWriteDisplayRecord(column, DPK_TABLECOLUMN, &written));
  EXPECT_STREQ(Summary(column, DPK_TABLECOLUMN).format, "#,##0.00");
  EXPECT_EQ(Summary(column, DPK_TABLECOLUMN).alignment, 2);
  FetWriteDisplayRecord(table, DPK_TABLE, &written);
  EXPECT_EQ(Summary(table, DPK_TABLE).flags, 5);
  // A short record (a damaged file) reads as none.
  FormObject* field = Make("Datenfeld", 10, 10, 100, 40);
  FomSetProp(field, FOMP_DISPLAY, "\x02", 1);
  EXPECT_EQ(Summary(field, DPK_FIELD).alignment, 0);
}

// A rounded solid frame of thickness three as its window draws what 1025 told it.
TEST_F(DisplayPage, ARoundedFrameThroughItsWindow) {
  FormObject* frame = Make("Rahmen", 20, 20, 180, 120);
  ASSERT_TRUE(frame && frame->window);
  const BYTE record[8] = {1, 0, 2, 0, 0x00, 0x02, 0, 0};  // rounded, thickness 2, "Solid"
  EXPECT_TRUE(FetSetFrameDisplay(frame, record, TRUE));
  UpdateWindow(frame->window);
  au::RunUntilIdle();
  orvek_test::ExpectMatchesReference(orvek_test::ClientImage(frame->window), "form/designer/tests/screen_ref",
                                     "display_rounded_frame");
}

}  // namespace
