// Walks with selection masks, lookups by name and column, unique names, fonts.
#include <gtest/gtest.h>

#include <string>

#include "form/core/tests/form_fixture.h"
#include "form/runtime/frt_services.h"

namespace {

using formtest::FormFixture;

// field1 (marked), field2 (marked), label, table { column1 (marked), column2 }
struct WalkFixture : FormFixture {
  FormObject *field1, *field2, *label, *table, *column1, *column2;
  void SetUp() override {
    FormFixture::SetUp();
    field1 = Add("Datenfeld", form, "Feld1");
    field2 = Add("Datenfeld", form, "Feld2");
    label = Add("Beschriftung", form, "Text");
    table = Add("Tabellenfenster", form, "Tabelle");
    column1 = Add("Tabellenspalte", table, "Spalte1");
    column2 = Add("Tabellenspalte", table, "Spalte2");
    for (FormObject* o : {field1, field2, column1}) o->flags |= FOMF_MARKED;
  }
  // The callback is a static function without access to the fixture, so the visited objects are
  // kept in a static list. It outlives a test and must be cleared before each walk.
  static std::vector<FormObject*>& Visited() {
    static std::vector<FormObject*> v;
    return v;
  }
  // Plays back a script: p1 points to a vector of answers, and each visit removes and returns the
  // first. With no vector, or once it is used up, the answer is 1. For {0, 0, 7, 9} the third
  // visit answers 7.
  static LRESULT CALLBACK Visit(FormObject* o, LPARAM p1, LPARAM) {
    Visited().push_back(o);
    auto* answers = reinterpret_cast<std::vector<LRESULT>*>(p1);
    if (!answers || answers->empty()) return 1;
    LRESULT a = answers->front();
    answers->erase(answers->begin());
    return a;
  }
};

TEST_F(WalkFixture, CountMasks) {
  // Each row's mask contains 0x40 and no callback is passed, so the result is a count. Below the
  // form are six objects: four children and two columns. Three are marked: field1, field2 and
  // column1. The data classes are the two fields, the table and its two columns, which makes 5 and
  // leaves the label as the one other.
  struct Case {
    FormObject* start;
    WORD flags;
    BOOL recurse;
    LRESULT count;
  } cases[] = {
      {form, 0x1042, TRUE, 3},           // the marked ones with a window, all levels
      {form, 0x3040 | 1, TRUE, 6},       // every descendant
      {form, 0x3040 | 2, TRUE, 3},       // every marked descendant
      {form, 0x1041, FALSE, 4},          // children only
      {form, 0x10C1, TRUE, 4},           // counting with children-first does not descend
      {form, 0x1048, TRUE, 5},           // data classes (the table window is one)
      {form, 0x1440, TRUE, 1},           // the others
      {form, 0x1840, TRUE, 5},           // all but table windows
      {form, 0x1044, TRUE, 1},           // with children
      {form, 0x1140 | 1, TRUE, 7},       // the form itself too
      {table, 0x1140 | 1, TRUE, 2},      // a table window is no form: not itself
  };
  for (const Case& c : cases)
    EXPECT_EQ(FomEnumObjects(c.start, nullptr, c.recurse, nullptr, 0, 0, c.flags), c.count) << std::hex << c.flags;
  // The excluded object is not counted; its children are.
  EXPECT_EQ(FomEnumObjects(form, table, TRUE, nullptr, 0, 0, 0x1041), 5);
}

TEST_F(WalkFixture, CallbackOrderAndStops) {
  // The masks differ in how answers steer the walk. With 0x20 the first answer other than zero
  // ends it and is the result, as 7 in the third row. With 0x10 the first zero ends it, so {1, 0,
  // 5} stops at field2 with 0. With neither, answers are ignored and the result is 1, as the last
  // row shows with {3, 0}. The bit 0x80 puts the columns before their table.
  struct Case {
    WORD flags;
    std::vector<LRESULT> answers;
    std::vector<FormObject*> visited;
    LRESULT result;
  } cases[] = {
      {0x1001, {}, {field1, field2, label, table, column1, column2}, 1},
      {0x1081, {}, {field1, field2, label, column1, column2, table}, 1},
      {0x1021, {0, 0, 7, 9}, {field1, field2, label}, 7},
      {0x1011, {1, 0, 5}, {field1, field2}, 0},
      {0x3022, {0, 0, 4}, {field1, field2, column1}, 4},
      {0x1001, {3, 0}, {field1, field2, label, table, column1, column2}, 1},
  };
  for (Case& c : cases) {
    Visited().clear();
    // The walk gets the address of the row's own answers and Visit uses them up, which is why the
    // loop takes the rows by reference and not as const.
    LRESULT r = FomEnumObjects(form, nullptr, TRUE, Visit, reinterpret_cast<LPARAM>(&c.answers), 0, c.flags);
    EXPECT_EQ(Visited(), c.visited) << std::hex << c.flags;
    EXPECT_EQ(r, c.result) << std::hex << c.flags;
  }
  // Without a start object there is nothing to walk, and the result is 0 rather than the 1 of a
  // completed walk.
  EXPECT_EQ(FomEnumObjects(nullptr, nullptr, TRUE, Visit, 0, 0, 0x1001), 0);
}

TEST_F(WalkFixture, SettingFlagsOnTheSelection) {
  // With no callback the two parameters are the new state and the flag to set. The mask restricts
  // this to marked objects on both levels, so column1 gets the flag while its unmarked table does
  // not.
  FomEnumObjects(form, nullptr, TRUE, nullptr, TRUE, FOMF_READONLY, 0x3202);
  for (FormObject* o : {field1, field2, column1}) EXPECT_TRUE(FomTestFlags(o, FOMF_READONLY));
  for (FormObject* o : {label, table, column2}) EXPECT_FALSE(FomTestFlags(o, FOMF_READONLY));
}

TEST_F(WalkFixture, FindByNameLooksTwoLevelsDown) {
  EXPECT_EQ(FomFindChildByName(form, "Feld2"), field2);
  EXPECT_EQ(FomFindChildByName(form, "Spalte2"), column2);
  EXPECT_EQ(FomFindChildByName(form, "spalte2"), nullptr);  // case counts
  EXPECT_EQ(FomFindChildByName(root, "Spalte2"), nullptr);  // three levels below the root
  EXPECT_EQ(FomFindChildByName(root, "Tabelle"), table);
  // The count takes in the columns but not the form it starts from.
  EXPECT_EQ(FomCountObjects(form), 6);
}

TEST_F(WalkFixture, UniqueAndDefaultNamesFitTheField) {
  Add("Datenfeld", form, "Feld10");
  // A name that is taken gets a number behind it, counted from 0; digits already in the name are
  // not counted up. Feld1 thus tries Feld10, finds it in use and becomes Feld11. The longest name
  // has 26 + 14 = 40 characters and is free here, so it stays whole.
  struct Case {
    const char* asked;
    const char* given;
  } cases[] = {
      {"Neu", "Neu"},
      {"Feld1", "Feld11"},  // "Feld10" is taken as well
      {"Tabelle", "Tabelle0"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"},
  };
  for (const Case& c : cases) {
    // The name is changed in place, so it is handed over in a buffer of the full field size and
    // not as the literal.
    char name[FOM_NAMESIZE];
    lstrcpyn(name, c.asked, sizeof name);
    EXPECT_TRUE(FomMakeUniqueName(form, name));
    EXPECT_STREQ(name, c.given);
  }
  char empty[FOM_NAMESIZE] = "";
  // An empty name is refused and gets no number.
  EXPECT_FALSE(FomMakeUniqueName(form, empty));
  // A long name that is taken is cut so that the number still fits.
  FormObject* longName = Add("Datenfeld", form, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
  FormObject* again = Add("Datenfeld", form, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
  EXPECT_EQ(Name(longName), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
  // The last letter gives way to the digit: 39 + 1 characters are again 40.
  EXPECT_EQ(Name(again), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm0");
  // Default names count per class and skip the names in use.
  int classIndex = FomFindClass("Linie");
  // The counter belongs to the class and not to the form, so it is reset for the numbers below to
  // be predictable. The first default name is Linie1; the next number, 2, is in use by the object
  // named by hand, so the second is Linie3 and the counter ends at 3.
  FomSetClassNameCounter(classIndex, 0);
  Add("Linie", form, "Linie2");
  FormObject* line1 = Add("Linie", form);
  FomSendMessage(line1, FOMM_SETNAME, 0, 0);
  FormObject* line3 = Add("Linie", form);
  FomSendMessage(line3, FOMM_SETNAME, 0, 0);
  EXPECT_EQ(Name(line1), "Linie1");
  EXPECT_EQ(Name(line3), "Linie3");
  EXPECT_EQ(FomGetClassNameCounter(classIndex), 3);
}

TEST_F(WalkFixture, ColumnReferencesAndValues) {
  char binding[] = "SYSADM.KUNDE\0NAME\0";
  FomSetProp(field1, FOMP_BINDING, binding, sizeof binding);
  FomSetProp(field2, FOMP_BINDING, binding, sizeof binding);
  FomSetProp(label, FOMP_BINDING, binding, sizeof binding);  // no data class
  char ref[FOM_COLUMNREFSIZE];
  EXPECT_STREQ(FomGetColumnRef(field1, ref), "KUNDE.NAME");
  EXPECT_STREQ(FomGetQualifiedColumnRef(field1, ref), "SYSADM.KUNDE.NAME");
  // The label has the same binding as the fields, but its class takes no part in data. The buffer
  // is emptied as well, so the reference from the call before does not linger.
  EXPECT_EQ(FomGetColumnRef(label, ref), nullptr);
  EXPECT_STREQ(ref, "");
  char damaged[] = {'K', 'U', 'N', 'D', 'E'};  // no end inside the entry
  FomSetProp(column2, FOMP_BINDING, damaged, sizeof damaged);
  // The entry is five bytes without a NUL, so a table name can't be told from what follows it; the
  // answer is null.
  EXPECT_EQ(FomGetColumnRef(column2, ref), nullptr);
  char value[] = "Meier";
  // Both fields bound to the column get the value, though the name given lacks the owner SYSADM.
  // The comparisons below are of pointers: the objects refer to this very buffer, which must live
  // as long as they use it.
  EXPECT_TRUE(FomSetValueForColumn(form, value, "KUNDE.NAME"));
  EXPECT_EQ(field1->value, value);
  EXPECT_EQ(field2->value, value);
  EXPECT_EQ(label->value, nullptr);
  // Two fields have this binding, and the first in child order is returned, with or without the
  // owner in the table name.
  EXPECT_EQ(FrtFindColumnObject(form, "SYSADM.KUNDE", "NAME"), field1);
  EXPECT_EQ(FrtFindColumnObject(form, "KUNDE", "NAME"), field1);
}

TEST_F(WalkFixture, FontsOfMarkedObjects) {
  FomFontRecord bold{10, "Arial", JFED_FONT_BOLD};
  FomFontRecord plain{12, "Arial", 0};
  FomColors colors{0x000000FF, FOM_NOCOLOR};
  FomSetProp(field1, FOMP_FONT, &bold, sizeof bold);
  FomSetProp(field2, FOMP_FONT, &plain, sizeof plain);
  FomSetProp(column1, FOMP_FONT, &plain, sizeof plain);
  for (FormObject* o : {field1, field2, column1}) FomSetProp(o, FOMP_COLORS, &colors, sizeof colors);
  FomFontSummary summary;
  // A property on which the marked objects differ is reported as mixed: sizes 10 and 12 give 0,
  // and bold on one of three gives 2. What they share, such as the face and the text colour, is
  // reported as it is.
  EXPECT_TRUE(FomCollectMarkedFont(form, nullptr, &summary));
  EXPECT_EQ(summary.state, 1);
  EXPECT_EQ(summary.bold, 2);
  EXPECT_EQ(summary.italic, 0);
  EXPECT_EQ(summary.pointSize, 0);
  EXPECT_STREQ(summary.faceName, "Arial");
  EXPECT_EQ(summary.textColor, 0xFF);
  // Applying a summary with a mixed size keeps each object's own size.
  summary.faceName[0] = 0;
  lstrcpyn(summary.faceName, "Courier", sizeof summary.faceName);
  // Zero means bold off for each object, unlike the 2 for mixed, so the merge must take the bold
  // bit from the record. The size in the summary is still the 0 of the mixed sizes.
  summary.bold = 0;
  FomFontRecord merged = bold;
  EXPECT_TRUE(FrtMergeDisplayFont(&summary, &merged));
  EXPECT_EQ(merged.pointSize, 10);
  EXPECT_STREQ(merged.faceName, "Courier");
  EXPECT_EQ(merged.style & JFED_FONT_BOLD, 0);
  // An object without font stops the collection.
  label->flags |= FOMF_MARKED;
  EXPECT_FALSE(FomCollectMarkedFont(form, nullptr, &summary));
}

TEST_F(WalkFixture, LogicalFontOfAColumnIsItsTables) {
  FomFontRecord tableFont{12, "Times New Roman", JFED_FONT_ITALIC | JFED_FONT_BOLD};
  FomFontRecord own{8, "Arial", 0};
  FomSetProp(table, FOMP_FONT, &tableFont, sizeof tableFont);
  // The column gets a font of its own so that the test can tell the two apart: the answers below
  // are those of the table, with its italic and its weight of 700.
  FomSetProp(column1, FOMP_FONT, &own, sizeof own);
  LOGFONT font;
  ASSERT_TRUE(FomGetLogFont(column1, &font, nullptr));
  EXPECT_STREQ(font.lfFaceName, "Times New Roman");
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_NE(font.lfItalic, 0);
  EXPECT_EQ(font.lfUnderline, 0);
  // A negative height in a LOGFONT asks for a character height, where a positive one would mean
  // the cell height.
  EXPECT_LT(font.lfHeight, 0);
  // Without an object the record passed in is used; its style is 0, so the weight is the normal
  // 400.
  ASSERT_TRUE(FomGetLogFont(nullptr, &font, &own));
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_FALSE(FomGetLogFont(field1, &font, nullptr));  // no font
}

}  // namespace
