// The font dialog on a font record with mixed values: what it offers, and what it takes
// back after OK.
#include <gtest/gtest.h>

#include <cstring>

#include "form/core/form_dialogs.h"
#include "platform/win/win_commdlg.h"

namespace {

FomFontSummary Font(WORD points, const char* face, BYTE bold, BYTE italic, BYTE underline, LONG color) {
  FomFontSummary f{};
  f.state = 1;
  f.pointSize = points;
  lstrcpyn(f.faceName, face, sizeof f.faceName);
  f.bold = bold;
  f.italic = italic;
  f.underline = underline;
  f.textColor = color;
  return f;
}

TEST(FormFontDialog, MixedValuesAreNotOfferedAndAreKept) {
  struct Case {
    const char* what;
    FomFontSummary font;
    DWORD set, clear;
  } cases[] = {
      {"all known", Font(10, "Arial", 0, 1, 0, 0), CF_EFFECTS, CF_NOSIZESEL | CF_NOSTYLESEL | CF_NOFACESEL},
      {"mixed size", Font(0, "Arial", 0, 0, 0, 0), CF_NOSIZESEL, 0},
      {"mixed bold", Font(10, "Arial", 2, 0, 0, 0), CF_NOSTYLESEL, 0},
      {"mixed face", Font(10, "", 0, 0, 0, 0), CF_NOFACESEL, 0},
      {"mixed underline", Font(10, "Arial", 0, 0, 2, 0), 0, CF_EFFECTS},
      {"mixed colour", Font(10, "Arial", 0, 0, 0, -1), 0, CF_EFFECTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD flags = FormFontDialogFlags(c.font);
    EXPECT_EQ(flags & c.set, c.set);
    EXPECT_EQ(flags & c.clear, 0u);
  }
  // What the user picks comes back only where it was offered.
  FomFontSummary f = Font(0, "Arial", 2, 0, 0, 0x123456);
  DWORD flags = FormFontDialogFlags(f);
  LOGFONT chosen{};
  chosen.lfHeight = -16;
  chosen.lfWeight = FW_NORMAL;
  chosen.lfUnderline = 1;
  lstrcpyn(chosen.lfFaceName, "Courier New", sizeof chosen.lfFaceName);
  FormFontFromDialog(chosen, RGB(1, 2, 3), flags, 96, &f);
  EXPECT_EQ(f.pointSize, 0);  // size was mixed
  EXPECT_EQ(f.bold, 2);       // style was mixed
  EXPECT_STREQ(f.faceName, "Courier New");
  EXPECT_EQ(f.underline, 1);
  EXPECT_EQ(f.textColor, static_cast<LONG>(RGB(1, 2, 3)));
  LOGFONT shown;
  FormFontToLogFont(Font(12, "Arial", 1, 0, 0, 0), 96, &shown);
  EXPECT_EQ(shown.lfHeight, -16);
  EXPECT_EQ(shown.lfWeight, FW_BOLD);
}

}  // namespace
