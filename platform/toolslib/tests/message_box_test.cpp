// Message boxes from a string table: the argument merged into the text's conversion,
// the caption, and the answer handed back.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"
#include "platform/win/win_kernel.h"

namespace automation = win::automation;

namespace {

// The box shown last.
automation::ShownMessageBox Shown() {
  const auto& all = automation::MessageBoxesShown();
  return all.empty() ? automation::ShownMessageBox{} : all.back();
}

TEST(MessageBox, TextsFromTheStringTable) {
  HINSTANCE self = GetModuleHandle(nullptr);
  const char* file = "C:\\DATEN\\UMSATZ.CSV";
  automation::AnswerMessageBox("Bericht", IDRETRY);
  EXPECT_EQ(IDRETRY, ToolsMessageBox(self, nullptr, 9, 1, reinterpret_cast<LPARAM>(file),
                                     MB_RETRYCANCEL | MB_ICONEXCLAMATION));
  EXPECT_EQ("KW_CSVOPENERROR: Fehler beim \xD6" "ffnen der Datei C:\\DATEN\\UMSATZ.CSV", Shown().text);
  EXPECT_EQ("Bericht", Shown().caption);
  EXPECT_EQ(static_cast<UINT>(MB_RETRYCANCEL | MB_ICONEXCLAMATION), Shown().style);

  const struct {
    UINT id;
    LPARAM arg;
    const char* text;
  } cases[] = {
      {10, 70000, "Zeile 70000 von %ld"},  // one argument: the second conversion stays
      {11, reinterpret_cast<LPARAM>("Umsatzbericht"), "Name: Umsat!"},
      {12, 0, "100% fertig"},
      {13, 0, " und %s"},  // a null text fills as empty
      {99, 0, ""},         // no such string
  };
  for (const auto& c : cases) {
    automation::AnswerMessageBox(c.text, IDOK);
    ToolsMessageBox(self, nullptr, c.id, 0, c.arg, MB_OK);
    EXPECT_EQ(c.text, Shown().text) << c.id;
    EXPECT_EQ("", Shown().caption);
  }
}

}  // namespace
