// The Links command (83) over a report's pictures: grayed until the report holds a
// linked one; then the object library's links dialog lists the embedded and the linked
// picture with its file, and breaking the link embeds the picture, marks the report
// changed and leaves the command grayed again.
#include <filesystem>
#include <fstream>

#include "platform/objlib/links_ids.h"
#include "platform/objlib/objlib.h"
#include "report/designer/commands/rdx_commands.h"
#include "report/designer/tests/command_test_support.h"
#include "tests/support/bmp_file.h"

namespace designer_test {
namespace {

namespace fs = std::filesystem;

class LinksCommandTest : public CommandTest {
 protected:
  void TearDown() override {
    // Destroying the menu bar also destroys the popup attached to it, so only menu_ has to be
    // held.
    if (menu_) DestroyMenu(menu_);
    CommandTest::TearDown();
  }
  bool Enabled(WORD id) {
    if (!menu_) {
      menu_ = CreateMenu();
      HMENU popup = CreatePopupMenu();
      AppendMenu(popup, MF_STRING, id, "Links...");
      AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Edit");
    }
    // WM_INITMENU is what Windows sends before a menu opens. The design window sets the item's
    // state in answer, so the flags are read only after this call. An id other than the one the
    // menu was built with is not found: GetMenuState returns -1, both bits count as set and the
    // answer is false.
    Send(WM_INITMENU, reinterpret_cast<WPARAM>(menu_), 0);
    return !(GetMenuState(menu_, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
  }
  // A picture of the detail block showing `object`.
  WORD AddPicture(DWORD object, SHORT x) {
    RpxPictureRecord p{{Detail(), x, 0, 500, 500, 1, 1, {0, 0xFFFF, 255, 0}, 1, 100, 100, "", 0}, 0};
    WORD id = static_cast<WORD>(SendEngine(RPXM_CREATEPICTURE, 0, &p));
    // An object is attached only to a picture that was made; on failure the caller gets 0 back and
    // the object stays unattached.
    if (id) SendEngine(RPXM_SETPICTUREOBJECT, id, static_cast<LPARAM>(object));
    return id;
  }
  // A linked object of the file, pasted from its name on the clipboard.
  static DWORD PasteLink(DWORD client, const std::string& name) {
    OpenClipboard(nullptr);
    EmptyClipboard();
    HGLOBAL text = GlobalAlloc(GHND, static_cast<DWORD>(name.size() + 1));
    std::memcpy(GlobalLock(text), name.c_str(), name.size() + 1);
    GlobalUnlock(text);
    // From here the clipboard owns the memory, so it is unlocked before this call and not freed
    // afterwards.
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    return OBXMPASTELINKEDOBJECT(client);
  }
  HMENU menu_ = nullptr;
};

std::vector<std::string> ListLines(HWND dialog) {
  std::vector<std::string> lines;
  LRESULT n = SendDlgItemMessage(dialog, IDC_OBX_LINKLIST, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[300] = "";
    SendDlgItemMessage(dialog, IDC_OBX_LINKLIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

TEST_F(LinksCommandTest, TheDialogListsTheReportsPicturesAndBreaksALink) {
  ASSERT_TRUE(CreateWithNewReport());
  Command(RDXC_DESIGN);
  DWORD client = Inst()->objectClient;
  ASSERT_NE(client, 0u);
  fs::path file = Scratch() / "logo.bmp";
  std::vector<unsigned char> bmp = orvek_test::Bmp24(16, 8, RGB(0, 0, 255));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  std::vector<unsigned char> red = orvek_test::Bmp24(8, 8, RGB(255, 0, 0));
  ASSERT_NE(AddPicture(OBXMCREATEOBJECT(client, red.data(), static_cast<DWORD>(red.size()), 1), 0), 0);
  SendEngine(RPXM_SETMODIFIED, 0);
  EXPECT_FALSE(Enabled(RDXC_OBJECTLINKS)) << "no linked picture yet";

  // A linked picture, pasted from a file name on the clipboard.
  std::string name = file.string();
  DWORD linked = PasteLink(client, name);
  ASSERT_NE(linked, 0u);
  ASSERT_NE(AddPicture(linked, 1000), 0);
  // Cleared after both pictures are in place, so that the flag checked after the dialog can only
  // come from what the dialog did.
  SendEngine(RPXM_SETMODIFIED, 0);
  ASSERT_TRUE(Enabled(RDXC_OBJECTLINKS));

  std::vector<std::string> shown, after;
  bool updateEnabled = false;
  // The answer is registered before the command runs, because the lambda works while the dialog is
  // open inside RdxExecuteCommand. It stores what it sees in locals, which are checked after the
  // command has returned.
  au::AnswerDialog("OBXLINKS", [&](HWND d) {
    shown = ListLines(d);
    // The linked picture: read again, then its link broken.
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i].find("verkn") != std::string::npos) SendDlgItemMessage(d, IDC_OBX_LINKLIST, LB_SETCURSEL, i, 0);
    // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE a user's click would cause is
    // sent by hand, with the control's handle in the low word and the code in the high word.
    SendMessage(d, WM_COMMAND, IDC_OBX_LINKLIST, MAKELONG(HandleToWord(GetDlgItem(d, IDC_OBX_LINKLIST)), LBN_SELCHANGE));
    updateEnabled = IsWindowEnabled(GetDlgItem(d, IDC_OBX_UPDATELINK));
    au::PressButton(d, IDC_OBX_UPDATELINK);
    au::PressButton(d, IDC_OBX_BREAKLINK);
    after = ListLines(d);
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(RdxExecuteCommand(Inst(), RDXC_OBJECTLINKS, 0), 1);
  // Each line is a description, a tab and the place of the data. \xFC is the u umlaut in the
  // Windows-1252 code page.
  EXPECT_EQ(shown, (std::vector<std::string>{"Bitmap-Bild\t(eingebettet)",
                                             "Bitmap-Bild (verkn\xFCpft): logo.bmp\t" + name}));
  EXPECT_TRUE(updateEnabled);
  EXPECT_EQ(after, (std::vector<std::string>{"Bitmap-Bild\t(eingebettet)", "Bitmap-Bild\t(eingebettet)"}));
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  EXPECT_NE(SendEngine(RPXM_GETMODIFIED), 0) << "the report file now holds the picture";
  // The picture no longer needs its file.
  fs::remove(file);
  std::vector<unsigned char> bytes(OBXMGETOBJECTSIZE(linked));
  ASSERT_EQ(OBXMGETOBJECTBYTES(linked, bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
  DWORD again = OBXMCREATEOBJECT(client, bytes.data(), static_cast<DWORD>(bytes.size()), 1);
  RECT bounds{};
  ASSERT_TRUE(OBXMQUERYBOUNDS(again, &bounds));
  // The linked bitmap is 16 pixels wide: 16 * 2540 / 96 = 423, in hundredths of a millimetre at 96
  // dpi. The embedded red one, 8 pixels wide, would give 211, so the width also shows which
  // picture the bytes hold.
  EXPECT_EQ(bounds.right, 16 * 2540 / 96);
  OBXMDELETEOBJECT(again);
  EXPECT_FALSE(Enabled(RDXC_OBJECTLINKS));
}

TEST_F(LinksCommandTest, AFileThatCannotBeReadSaysWhyAndKeepsTheLink) {
  ASSERT_TRUE(CreateWithNewReport());
  Command(RDXC_DESIGN);
  DWORD client = Inst()->objectClient;
  fs::path file = Scratch() / "gone.bmp";
  std::vector<unsigned char> bmp = orvek_test::Bmp24(8, 8, RGB(0, 255, 0));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  std::string name = file.string();
  DWORD linked = PasteLink(client, name);
  ASSERT_NE(AddPicture(linked, 0), 0);
  SendEngine(RPXM_SETMODIFIED, 0);
  // The link is made while the file still exists; removing it only now leaves the break as the
  // step that has to fail.
  fs::remove(file);
  au::AnswerMessageBox("nicht gefunden", IDOK);
  au::AnswerDialog("OBXLINKS", [](HWND d) {
    au::PressButton(d, IDC_OBX_BREAKLINK);
    au::PressButton(d, IDOK);
  });
  // The failed break makes the command return 0, where the successful one in the test above
  // returns 1.
  EXPECT_EQ(RdxExecuteCommand(Inst(), RDXC_OBJECTLINKS, 0), 0);
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text, "Die Datei " + name + " kann nicht gelesen werden: nicht gefunden.");
  EXPECT_TRUE(OBXMHASLINKEDOBJECTS(client));
  EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 0);
}

}  // namespace
}  // namespace designer_test
