// A default font chosen in its dialog shows in the design ribbon's font controls when the
// document's tool draws with that font, and leaves them as they were otherwise.
#include <gtest/gtest.h>

#include "form/core/form_dialogs.h"
#include "form/core/form_prefs.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/runtime/ribbon.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/win_commdlg.h"

namespace {

namespace au = win::automation;
using ToolFont = formtest::FormInFrame;

constexpr WORD kDataField = 7392, kCheckBox = 7396, kBackgroundText = 7400, kLine = 7406, kPointer = 7411;

TEST_F(ToolFont, AChosenDefaultFontShowsInTheRibbonForTheToolUsingIt) {
  // The ribbon window both receives the seed font and reports the result, so without it no case
  // could prove anything.
  ASSERT_TRUE(d->designRibbon);
  struct Case {
    WORD tool, kind;
    bool shown;
  } cases[] = {
      {kDataField, FORMFONT_OBJECT, true},       {kBackgroundText, FORMFONT_LABEL, true},
      {kDataField, FORMFONT_LABEL, false},       {kCheckBox, FORMFONT_OBJECT, false},
      {kLine, FORMFONT_OBJECT, false},           {kPointer, FORMFONT_LABEL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " kind " << c.kind);
    // The tool must be current before the dialog runs, because the same font kind reaches the
    // ribbon for one tool and not for another.
    ASSERT_TRUE(FetSelectToolCommand(d, c.tool));
    // Reseeding each time wipes the 18 points an earlier case left; 8 points and an empty face
    // mark a ribbon nobody touched.
    FomFontSummary before{1, 8, "", 0, 0, 0, 0, 0, 0};
    SendMessage(d->designRibbon, RBM_SETFONT, 0, reinterpret_cast<LPARAM>(&before));
    // The answer is registered first, since the chooser below runs the dialog to its end before
    // returning.
    au::AnswerDialog(c.kind == FORMFONT_OBJECT ? "Schriftart der Objekte" : "Schriftart der Beschriftungen",
                     [](HWND dialog) {
                       au::SetFieldText(dialog, cmb3, "18");
                       au::PressButton(dialog, IDOK);
                     });
    ASSERT_TRUE(c.kind == FORMFONT_OBJECT ? FormChooseDefaultObjectFont(w, d) : FormChooseDefaultLabelFont(w, d));
    FomFontSummary chosen{}, shown{};
    FormGetDefaultFont(c.kind, &chosen);
    ASSERT_EQ(chosen.pointSize, 18);
    // A face name is required because an empty one would equal the seed and hide a missing update.
    ASSERT_TRUE(chosen.faceName[0]);
    SendMessage(d->designRibbon, RBM_GETFONT, 0, reinterpret_cast<LPARAM>(&shown));
    // For example, the data field with the object font reads 18, with the label font still 8.
    EXPECT_EQ(shown.pointSize, c.shown ? 18 : 8);
    EXPECT_STREQ(shown.faceName, c.shown ? chosen.faceName : "");
  }
}

}  // namespace
