// The form's DDE server inside the kernel on DEMO: the numbering of windows on one file
// with the server child only number 1 has, the execute items reaching the document
// window as its commands, and links refused while the form is in design mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/core/form_dde.h"
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/automation.h"
#include "tests/support/dde_client.h"

namespace {

namespace au = win::automation;

class FormDde : public formtest::FormInFrame {
 protected:
  std::string tmp = getenv("ORVEK_TEST_TMP");
  HWND MakeDocument() override { return Open(Sample()); }
  static std::string Sample() {
    return win::WindowsPath(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/EMPLOYEES.JFM");
  }
  static HWND Open(const std::string& path) {
    HWND w = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", path.c_str());
    au::RunUntilIdle();
    return w;
  }
  static std::string Caption(HWND w) {
    char text[300] = "";
    GetWindowText(w, text, sizeof text);
    std::string s = text;
    return s.substr(s.find_last_of(" ") + 1);
  }
  static bool HasServer(HWND w) {
    FormDocument* d = FormDocumentOf(w);
    return d && d->ddeServer && IsWindow(d->ddeServer);
  }
  static std::string Topic() { return "EMPLOYEES.JFM"; }
};

TEST_F(FormDde, OnlyTheFirstWindowOnAFileServesAndTheNextTakesItsPlace) {
  std::string path = Sample();
  HWND opened[3] = {w, Open(path), Open(path)};
  ASSERT_TRUE(opened[0] && opened[1] && opened[2]);
  struct Row {
    std::string caption;
    bool server;
  };
  auto state = [&](std::initializer_list<HWND> windows) {
    std::vector<Row> rows;
    for (HWND x : windows) rows.push_back({Caption(x), HasServer(x)});
    return rows;
  };
  auto same = [](const std::vector<Row>& a, const std::vector<Row>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].caption != b[i].caption || a[i].server != b[i].server) return false;
    return true;
  };
  // A server child is made when number 1 is first asked for a link; the others answer no
  // initiate at all.
  ddetest::DdeClient client;
  LPCSTR service = LINKGETDDETEXT(LINKTEXT_SERVICE);
  EXPECT_EQ(client.Initiate(opened[1], service, path.c_str()), 0);
  EXPECT_EQ(client.server(), nullptr);
  client.Initiate(opened[0], service, path.c_str());
  au::RunUntilIdle();
  EXPECT_NE(client.server(), nullptr);
  EXPECT_TRUE(same(state({opened[0], opened[1], opened[2]}),
                   {{"EMPLOYEES.JFM:1", true}, {"EMPLOYEES.JFM:2", false}, {"EMPLOYEES.JFM:3", false}}));

  SendMessage(opened[0], KDM_CLOSE, 0, 0);
  au::RunUntilIdle();
  EXPECT_TRUE(same(state({opened[1], opened[2]}), {{"EMPLOYEES.JFM:1", true}, {"EMPLOYEES.JFM:2", false}}));

  // Saved under another name, the first leaves the file to the other, which serves now.
  std::string copy = win::WindowsPath(tmp + "/OTHER.JFM");
  ASSERT_TRUE(SendMessage(opened[1], KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(copy.c_str())));
  au::RunUntilIdle();
  EXPECT_TRUE(same(state({opened[1], opened[2]}), {{"OTHER.JFM", true}, {"EMPLOYEES.JFM", true}}));
  EXPECT_EQ(FormCountDatabaseUsers(GetParent(opened[1]), "demo"), 2);
}

// The execute items arrive at the document window as its commands; the text of
// SetQBEText arrives whole, commas of the condition included.
TEST_F(FormDde, ExecuteItemsBecomeTheWindowsCommands) {
  static std::vector<std::string> commands;
  static WNDPROC original;
  commands.clear();
  original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(w, GWLP_WNDPROC));
  SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                     if (m == WM_COMMAND && (wp == 4689 || wp == 4641 || wp == 4385 || wp == 7297)) {
                       std::string line = std::to_string(wp);
                       if (HGLOBAL text = WordToHandle<HGLOBAL>(HIWORD(lp))) {
                         if (auto* p = static_cast<const char*>(GlobalLock(text))) line += std::string(" ") + p;
                         GlobalUnlock(text);
                       }
                       commands.push_back(line);
                       return 0;
                     }
                     return CallWindowProc(original, h, m, wp, lp);
                   }));
  ddetest::DdeClient client;
  char file[FORM_FILESIZE] = "";
  SendMessage(w, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(file));
  client.Initiate(w, LINKGETDDETEXT(LINKTEXT_SERVICE), file);
  au::RunUntilIdle();
  ASSERT_NE(client.server(), nullptr);
  EXPECT_EQ(client.Execute("[CopyAll]"), "ack yes commands");
  EXPECT_EQ(client.Execute("[Copy]"), "ack yes commands");
  EXPECT_EQ(client.Execute("[SetQBEText(LASTNAME,IN ('A','B'))]"), "ack yes commands");
  EXPECT_EQ(client.Execute("[CloseDoc]"), "ack yes commands");
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(commands[0], "4689");
  EXPECT_EQ(commands[1], "4641");
  EXPECT_EQ(commands[2].substr(0, 5), "7297 ");
  EXPECT_NE(commands[2].find("LASTNAME,IN ('A','B')"), std::string::npos) << commands[2];
  EXPECT_EQ(commands[3], "4385");
  SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

// A form in design mode has no rows to serve: a link is refused with its message.
TEST_F(FormDde, ALinkToAFormInDesignModeIsRefused) {
  ddetest::DdeClient client;
  char file[FORM_FILESIZE] = "";
  SendMessage(w, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(file));
  client.Initiate(w, LINKGETDDETEXT(LINKTEXT_SERVICE), file);
  au::RunUntilIdle();
  ASSERT_NE(client.server(), nullptr);
  au::AnswerMessageBox("Form Dokument Fehler", IDOK, -1);
  EXPECT_EQ(client.Request(CF_TEXT, LINKGETDDETEXT(LINKTEXT_ITEM)).substr(0, 6), "ack no");
  ASSERT_FALSE(au::MessageBoxesShown().empty());
  EXPECT_NE(au::MessageBoxesShown().back().text.find("Modus Dateneingabe"), std::string::npos);
  au::ClearAnswers();
}

// [CloseDoc] closes the document as Datei › Schließen does: a changed form asks first.
TEST_F(FormDde, CloseDocOnAChangedFormAsksToSave) {
  FormDocumentOf(w)->flagsA |= FORMA_MODIFIED;
  ddetest::DdeClient client;
  char file[FORM_FILESIZE] = "";
  SendMessage(w, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(file));
  client.Initiate(w, LINKGETDDETEXT(LINKTEXT_SERVICE), file);
  au::RunUntilIdle();
  ASSERT_NE(client.server(), nullptr);
  au::AnswerMessageBox("speichern", IDNO);
  client.Execute("[CloseDoc]");
  au::RunUntilIdle();
  ASSERT_FALSE(au::MessageBoxesShown().empty());
  EXPECT_NE(au::MessageBoxesShown().back().text.find("EMPLOYEES.JFM"), std::string::npos);
  EXPECT_FALSE(IsWindow(w));
  au::ClearAnswers();
}

// An item whose command the form cannot carry out now is answered "not done".
TEST_F(FormDde, AnExecuteTheFormCannotCarryOutIsAnsweredNotDone) {
  ddetest::DdeClient client;
  char file[FORM_FILESIZE] = "";
  SendMessage(w, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(file));
  client.Initiate(w, LINKGETDDETEXT(LINKTEXT_SERVICE), file);
  au::RunUntilIdle();
  ASSERT_NE(client.server(), nullptr);
  // Design mode: no query by example to set a text in.
  EXPECT_EQ(client.Execute("[SetQBEText(LASTNAME,M*)]"), "ack no commands");
  EXPECT_TRUE(IsWindow(w));
}

}  // namespace
