// Preferences of section "Form": the display defaults and default fonts as read once and
// written back, and the keys a new document takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/form_prefs.h"
#include "platform/win/win.h"

namespace {

// Each test writes its own [Form] section into an INI file, makes it the current one and checks
// what the getters return. Ini has to run before the first getter, because preferences once read
// stay in memory until FormForgetPreferences drops them. The setter test flushes and forgets once
// more between writing and reading, so its values must have travelled through the file.
struct FormPreferences : ::testing::Test {
  std::string host;
  void Ini(const std::string& body) {
    const char* t = std::getenv("ORVEK_TEST_TMP");
    std::string dir = std::string(t ? t : "/tmp") + "/form_prefs_test";
    std::filesystem::create_directories(dir);
    host = dir + "/orvek.ini";
    std::ofstream(host, std::ios::trunc) << "[Form]\n" << body;
    // The stream changes the file without the profile functions noticing, so a section cached from
    // an earlier test has to go before the next read.
    win::FlushProfileCache();
    FormSetIniPath(win::WindowsPath(host).c_str());
    FormForgetPreferences();
  }
};

TEST_F(FormPreferences, RecordsAreParsedFieldByField) {
  // The damaged second field must not shift its neighbours: " -2 " gives -2 despite the blanks,
  // "x7" gives 0, and 12 still lands in the color. In the font record eight numbers come first,
  // and the rest of the line, comma included, is the face name.
  Ini("Standard Strich=3,255,1\nStandard Linie= -2 ,x7,12\n"
      "Default Label Font=1,12,255,0,1,0,2,0,Face, with comma\n");
  FormStrokeDefault stroke;
  FormGetDefaultStroke(&stroke);
  EXPECT_EQ(stroke.first, 3);
  EXPECT_EQ(stroke.color, 255);
  EXPECT_EQ(stroke.last, 1);
  FormLineDefault line, border;
  FormGetDefaultLine(&line);
  EXPECT_EQ(line.style, -2);
  EXPECT_EQ(line.thickness, 0);  // a field without a leading number
  EXPECT_EQ(line.color, 12);
  FormGetDefaultBorder(&border);  // missing: the default
  EXPECT_EQ(border.style, 512);
  EXPECT_EQ(border.thickness, 1);
  EXPECT_EQ(FormGetDefaultPageColor(), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(FormGetDefaultPictureDisplay(), 1);
  FomFontSummary label, object, table;
  FormGetDefaultFont(FORMFONT_LABEL, &label);
  EXPECT_STREQ(label.faceName, "Face, with comma");
  EXPECT_EQ(label.pointSize, 12);
  EXPECT_EQ(label.textColor, 255);
  EXPECT_EQ(label.underline, 2);
  FormGetDefaultFont(FORMFONT_OBJECT, &object);
  FormGetDefaultFont(FORMFONT_TABLE, &table);
  EXPECT_STREQ(object.faceName, table.faceName);  // missing: the table's font
  EXPECT_TRUE(table.faceName[0]);
}

TEST_F(FormPreferences, SettersWriteWhatTheNextLoadReads) {
  Ini("");
  FormLineDefault line{7, 3, 0x123456};
  FormSetDefaultLine(&line);
  FormSetDefaultPageColor(RGB(1, 2, 3));
  FormSetDefaultPictureDisplay(0);
  FomFontSummary font{};
  font.pointSize = 9;
  // The comma in the name has to survive both the writing and the splitting into fields.
  lstrcpyn(font.faceName, "Arial, fett", sizeof font.faceName);
  font.bold = 1;
  FormStoreDefaultFont(FORMFONT_OBJECT, &font);
  win::FlushProfileCache();
  FormForgetPreferences();
  FormLineDefault again;
  FormGetDefaultLine(&again);
  EXPECT_EQ(again.style, 7);
  EXPECT_EQ(again.thickness, 3);
  EXPECT_EQ(again.color, 0x123456);
  EXPECT_EQ(FormGetDefaultPageColor(), RGB(1, 2, 3));
  EXPECT_EQ(FormGetDefaultPictureDisplay(), 0);
  FomFontSummary read;
  FormGetDefaultFont(FORMFONT_OBJECT, &read);
  EXPECT_STREQ(read.faceName, "Arial, fett");
  EXPECT_EQ(read.pointSize, 9);
  EXPECT_EQ(read.bold, 1);
}

TEST_F(FormPreferences, ANewDocumentTakesItsKeys) {
  // The INI file holds Windows-1252, as the program writes it.
  Ini("Auto \xC4nderungen anwenden=1\nAutoCreate Labels=0\nBeschriftung=2\n");
  // All three start zeroed, so a flag found later was set by the call.
  FormDocument opened{}, created{}, runOnly{};
  FormReadDocumentPreferences(&opened, FALSE, FALSE);
  EXPECT_EQ(opened.flagsB, FORMB_AUTOAPPLY);
  EXPECT_EQ(opened.flagsA, 0);
  FormReadDocumentPreferences(&created, TRUE, FALSE);
  EXPECT_EQ(created.flagsA, FORMA_AUTOPROMPT | FORMA_KEEPTOOL);  // labels off, the rest by default
  EXPECT_EQ(created.labelPlacement, 2);
  // Masked, because the auto-apply key in the same INI may set another bit of flagsB.
  FormReadDocumentPreferences(&runOnly, FALSE, TRUE);
  EXPECT_EQ(runOnly.flagsB & FORMB_DATAENTRY, FORMB_DATAENTRY);
}

}  // namespace
