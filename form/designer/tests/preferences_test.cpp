// The preferences dialog of a form inside the kernel: the document's options, the design
// password kept only as the kernel's hash, the page colour and the defaults written to
// the INI file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_prefs.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/fet_services.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace {

namespace au = win::automation;

constexpr int kProtect = 132, kPassword = 10, kColor = 180;

class Preferences : public formtest::FormInFrame {
 protected:
  bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  bool NoPassword() const {
    BYTE zero[FORM_PASSWORDFIELD] = {};
    return std::memcmp(d->designPassword, zero, sizeof zero) == 0;
  }
  std::string Key(const char* key) {
    char value[16] = "";
    GetPrivateProfileString("Form", key, "?", value, sizeof value, FormIniPath());
    return value;
  }
  // Opens the dialog, notes whether protection and password can be edited and what the
  // password field shows, runs the script and presses OK.
  struct Seen {
    bool protectEnabled, passwordEnabled;
    std::string shown;
  };
  Seen Run(const std::function<void(HWND)>& script) {
    Seen seen{};
    au::AnswerDialog("PREFERENCES", [&](HWND dialog) {
      seen.protectEnabled = Enabled(dialog, kProtect);
      seen.passwordEnabled = Enabled(dialog, kPassword);
      seen.shown = au::FieldText(dialog, kPassword);
      script(dialog);
      au::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(FetShowPreferencesDialog(w, d), 1);
    return seen;
  }
};

// The password as the steps leave it: protection, the hash, what the next prompt accepts.
TEST_F(Preferences, DesignPasswordKeptOnlyAsTheKernelsHash) {
  ASSERT_TRUE(d->flagsA & FORMA_DESIGN);
  ASSERT_FALSE(d->flagsA & FORMA_DESIGNPASSWORD);
  // Checking the box on an unprotected form enables an empty field; OK without typing
  // protects with the empty password.
  Seen seen = Run([&](HWND dialog) {
    au::SetCheck(dialog, kProtect, 1);
    EXPECT_TRUE(Enabled(dialog, kPassword));
  });
  EXPECT_FALSE(seen.passwordEnabled);
  EXPECT_TRUE(d->flagsA & FORMA_DESIGNPASSWORD);
  EXPECT_TRUE(NoPassword());
  EXPECT_TRUE(CYPHCHECKPASSWORD("", d->designPassword, FORM_PASSWORDFIELD));

  // Typed text replaces it, at most 8 characters of it.
  seen = Run([&](HWND dialog) { au::SetFieldText(dialog, kPassword, "geheim123"); });
  EXPECT_TRUE(seen.passwordEnabled);
  EXPECT_EQ(seen.shown, "");
  EXPECT_TRUE(CYPHCHECKPASSWORD("geheim12", d->designPassword, FORM_PASSWORDFIELD));
  EXPECT_FALSE(CYPHCHECKPASSWORD("", d->designPassword, FORM_PASSWORDFIELD));
  BYTE hash[FORM_PASSWORDFIELD];
  std::memcpy(hash, d->designPassword, sizeof hash);
  EXPECT_EQ(hash[0], 0x01);  // the hash's marker, no text

  // The field shows nothing of it; left empty, the password stays.
  seen = Run([](HWND) {});
  EXPECT_EQ(seen.shown, "");
  EXPECT_EQ(std::memcmp(hash, d->designPassword, sizeof hash), 0);

  // Run mode: neither box nor field can be changed and OK keeps the password.
  d->flagsA &= ~FORMA_DESIGN;
  seen = Run([](HWND) {});
  d->flagsA |= FORMA_DESIGN;
  EXPECT_FALSE(seen.protectEnabled);
  EXPECT_FALSE(seen.passwordEnabled);
  EXPECT_TRUE(d->flagsA & FORMA_DESIGNPASSWORD);
  EXPECT_EQ(std::memcmp(hash, d->designPassword, sizeof hash), 0);

  // Unchecking clears the protection, and no hash of the old password is kept.
  Run([](HWND dialog) { au::SetCheck(dialog, kProtect, 0); });
  EXPECT_FALSE(d->flagsA & FORMA_DESIGNPASSWORD);
  EXPECT_TRUE(NoPassword());
}

// OK writes all seven keys, "1" or "0", even when nothing changed; the protection is the
// document's own.
TEST_F(Preferences, OkWritesEveryDefault) {
  Run([](HWND dialog) {
    au::SetCheck(dialog, 130, 1);
    au::SetCheck(dialog, 133, 0);
    au::SetCheck(dialog, 136, 1);
    au::SetCheck(dialog, 31, 1);
  });
  EXPECT_TRUE(d->flagsB & FORMB_DATAENTRY);
  EXPECT_TRUE(d->flagsB & FORMB_STARTQBE);
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{"AutoCreate Labels", "1"},       {"AutoGroup Labels", "0"}, {"AutoPrompt for Columns", nullptr},
               {"Vorlagen anzeigen", nullptr},   {"Auto \xC4nderungen anwenden", nullptr},
               {"\xD6" "ffnen in Dateneingabe", "1"}, {"InitialModeQBE", "1"}};
  for (const Case& c : cases) {
    std::string value = Key(c.key);
    if (c.value)
      EXPECT_EQ(value, c.value) << c.key;
    else
      EXPECT_TRUE(value == "0" || value == "1") << c.key << ": " << value;
  }
  // Later documents of the test open in design again.
  for (const char* key : {"\xD6" "ffnen in Dateneingabe", "InitialModeQBE"})
    WritePrivateProfileString("Form", key, "0", FormIniPath());
}

// The page colour picked becomes the default and the form's background; a colour not in
// the list shows no selection and stays.
TEST_F(Preferences, PageColour) {
  Run([](HWND dialog) { EXPECT_TRUE(au::PickRow(dialog, kColor, "Gelb")); });
  EXPECT_EQ(FormGetDefaultPageColor(), RGB(255, 255, 0));
  FomColors colors{};
  ASSERT_EQ(FomGetProp(d->form, FOMP_COLORS, &colors, sizeof colors), static_cast<int>(sizeof colors));
  EXPECT_EQ(colors.background, RGB(255, 255, 0));

  FormSetDefaultPageColor(RGB(1, 2, 3));
  LRESULT selected = 0;
  Run([&](HWND dialog) { selected = SendDlgItemMessage(dialog, kColor, CB_GETCURSEL, 0, 0); });
  EXPECT_EQ(selected, CB_ERR);
  EXPECT_EQ(FormGetDefaultPageColor(), RGB(1, 2, 3));
}

}  // namespace
