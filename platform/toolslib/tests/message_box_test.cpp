// Message boxes from a string table: the argument merged into the text's conversion,
// the caption, and the answer handed back.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win_kernel.h"

namespace {
struct Shown {
  std::string text, caption;
  UINT style = 0;
};
Shown g_shown;
}  // namespace

// The test's own MessageBox records what it was asked to show.
extern "C" int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  g_shown = {text, caption, style};
  return IDRETRY;
}

namespace {

TEST(MessageBox, TextsFromTheStringTable) {
  HINSTANCE self = GetModuleHandle(nullptr);
  const char* file = "C:\\DATEN\\UMSATZ.CSV";
  EXPECT_EQ(IDRETRY, ToolsMessageBox(self, nullptr, 9, 1, reinterpret_cast<LPARAM>(file),
                                     MB_RETRYCANCEL | MB_ICONEXCLAMATION));
  EXPECT_EQ("KW_CSVOPENERROR: Fehler beim \xD6" "ffnen der Datei C:\\DATEN\\UMSATZ.CSV", g_shown.text);
  EXPECT_EQ("Bericht", g_shown.caption);
  EXPECT_EQ(static_cast<UINT>(MB_RETRYCANCEL | MB_ICONEXCLAMATION), g_shown.style);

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
    ToolsMessageBox(self, nullptr, c.id, 0, c.arg, MB_OK);
    EXPECT_EQ(c.text, g_shown.text) << c.id;
    EXPECT_EQ("", g_shown.caption);
  }
}

}  // namespace
