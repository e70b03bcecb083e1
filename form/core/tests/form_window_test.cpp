// The form document window inside the kernel on DEMO: its answers to the kernel's
// document messages, its captions, and its menus, where no enabled item is a command the
// window does not carry out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "form/core/form_dialogs.h"
#include "form/core/form_document.h"
#include "form/core/form_draw.h"
#include "form/core/form_module.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/fet_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/win_commdlg.h"

namespace {

namespace au = win::automation;

class FormWindow : public formtest::FormInFrame {
 protected:
  // Another new form besides the test's own.
  static HWND NewForm() {
    HWND w = appkrn::CreateDocument(0, KRNCREATEDOC_NEW, "DEMO", "SYSADM", "", "");
    au::RunUntilIdle();
    formtest::ShowEmptyDesignForm(w);
    return w;
  }
  static std::string Text(HWND w) {
    char text[300] = "";
    GetWindowText(w, text, sizeof text);
    return text;
  }
};

struct HelpCall {
  WORD command;
  DWORD context;
};
std::vector<HelpCall>& HelpCalls() {
  static std::vector<HelpCall> calls;
  return calls;
}
BOOL RecordHelp(WORD command, WORD, DWORD context) {
  HelpCalls().push_back({command, context});
  return TRUE;
}

TEST_F(FormWindow, KernelMessagesAreAnsweredAsAFormDocument) {
  ASSERT_TRUE(d && d->form && d->formWindow);
  d->windowNumber = 4;
  char name[130] = "";
  struct {
    UINT message;
    WPARAM wParam;
    LRESULT answer;
    const char* text;  // what lParam's buffer holds after, or null
  } cases[] = {
      {KDM_GETTYPE, 0, DOCTYPE_FORM, nullptr},
      {KDM_GETCAPS, 0, FORM_CAPABILITIES & ~DOCCAP_SERVESDATA, nullptr},  // design mode serves no rows
      {KDM_GETFILENAME, 0, 1, "FORM4"},
      {KDM_GETFILENAME, 1, 1, "FORM"},
      {KDM_GETDATABASE, 0, 1, "DEMO"},
      {KDM_GETLINKSTATE, 0, 1, nullptr},
      {KDM_GETDESCRIPTION, 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::strcpy(name, "xxxx");
    EXPECT_EQ(SendMessage(w, c.message, c.wParam, reinterpret_cast<LPARAM>(name)), c.answer);
    if (c.text) {
      EXPECT_STREQ(name, c.text);
    }
  }
  d->flagsA &= ~FORMA_DESIGN;
  EXPECT_EQ(SendMessage(w, KDM_GETCAPS, 0, 0), FORM_CAPABILITIES);
  d->flagsA |= FORMA_DESIGN;

  SendMessage(w, KDM_SETDESCRIPTION, 0, reinterpret_cast<LPARAM>("Kunden und Auftr\xE4ge"));
  char description[8];
  SendMessage(w, KDM_GETDESCRIPTION, sizeof description, reinterpret_cast<LPARAM>(description));
  EXPECT_STREQ(description, "Kunden ");

  // Tables are compared with the document's user standing for a missing creator.
  char tables[] = "SYSADM.EMPLOYEES\0SALES.ORDERS\0";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof tables);
  std::memcpy(GlobalLock(block), tables, sizeof tables);
  GlobalUnlock(block);
  FomSendMessage(d->form, FOMM_FORM_SETTABLES, reinterpret_cast<LPARAM>(block), 0);
  GlobalFree(block);
  for (auto [table, uses] : {std::pair{"EMPLOYEES", 1}, {"SYSADM.EMPLOYEES", 1}, {"ORDERS", 0}, {"SALES.ORDERS", 1}})
    EXPECT_EQ(SendMessage(w, KDM_USESTABLE, 0, reinterpret_cast<LPARAM>(table)), uses) << table;

  HelpCalls().clear();
  for (WPARAM command : {WPARAM(5633), WPARAM(7192), WPARAM(4353)})
    SendMessage(w, KDM_HELP, command, reinterpret_cast<LPARAM>(&RecordHelp));
  ASSERT_EQ(HelpCalls().size(), 2u);
  EXPECT_EQ(HelpCalls()[0].command, 3);
  EXPECT_EQ(HelpCalls()[0].context, 0u);
  EXPECT_EQ(HelpCalls()[1].command, 1);
  EXPECT_EQ(HelpCalls()[1].context, 0x6018u);
}

TEST_F(FormWindow, ANewFormIsCaptionedWithItsDatabaseAndNumber) {
  HWND first = w, second = NewForm();
  ASSERT_TRUE(first && second);
  // The module's window counter runs on across documents.
  WORD number = FormDocumentOf(first)->windowNumber;
  EXPECT_EQ(Text(first), "Form - DEMO:Form" + std::to_string(number));
  EXPECT_EQ(Text(second), "Form - DEMO:Form" + std::to_string(number + 1));
}

// Two windows on one file: the second is numbered 2 and the first gains its number 1;
// when the first closes, the other is the file's only window again.
TEST_F(FormWindow, WindowsOnOneFileAreNumbered) {
  std::string sample = std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/EMPLOYEES.JFM";
  std::string path = win::WindowsPath(sample);
  HWND first = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", path.c_str());
  HWND second = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", path.c_str());
  au::RunUntilIdle();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Text(second), "Form - EMPLOYEES.JFM:2");
  EXPECT_EQ(Text(first), "Form - EMPLOYEES.JFM:1");
  EXPECT_EQ(SendMessage(second, KDM_GETLINKSTATE, 0, 0), 2);
  SendMessage(first, KDM_CLOSE, 0, 0);
  au::RunUntilIdle();
  EXPECT_EQ(SendMessage(second, KDM_GETLINKSTATE, 0, 0), 1);
  EXPECT_EQ(Text(second), "Form - EMPLOYEES.JFM");
}

// The design password: the dialog's edit starts empty and takes eight characters; the
// right one opens design mode, a wrong or cancelled one opens the form browsing.
TEST_F(FormWindow, ADesignPasswordOfEightCharactersIsAsked) {
  ASSERT_TRUE(CYPHHASHPASSWORD("Geheim12", d->designPassword, FORM_PASSWORDFIELD));
  d->flagsA |= FORMA_DESIGNPASSWORD;
  std::string path = win::WindowsPath(std::string(getenv("ORVEK_TEST_TMP")) + "/locked.jfm");
  ASSERT_TRUE(SendMessage(w, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(path.c_str())));
  struct Case {
    const char* typed;
    int button;
    bool design;
  } cases[] = {{"Geheim12", IDOK, true}, {"Geheim1", IDOK, false}, {"Geheim12", IDCANCEL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.button == IDOK ? " ok" : " cancel"));
    au::ClearMessageBoxes();
    std::string shownAtStart = "x";
    au::AnswerDialog("Designmodus", [&](HWND dialog) {
      char text[20];
      GetDlgItemText(dialog, 10, text, sizeof text);
      shownAtStart = text;
      SetDlgItemText(dialog, 10, c.typed);
      SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(c.button), 0);
    });
    au::AnswerMessageBox("Form Dokument Fehler", IDOK, -1);  // a switch that fails says so
    HWND opened = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", path.c_str());
    au::RunUntilIdle();
    EXPECT_EQ(shownAtStart, "");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ((FormDocumentOf(opened)->flagsA & FORMA_DESIGN) != 0, c.design);
    SendMessage(opened, KDM_CLOSE, 0, 0);
    au::ClearAnswers();
  }
}

// The last pop-up lists the form's reports, numbered behind the object commands; each
// entry is enabled because the window opens its file.
TEST_F(FormWindow, TheReportsOfAFormAreListedLast) {
  const char reports[] = "Umsatz\0UMSATZ.JRP\0Kunden\0KUNDEN.JRP\0";
  FomSetProp(d->form, FOMP_REPORTLIST, reports, sizeof reports);
  HWND other = NewForm();
  ASSERT_NE(other, nullptr);
  SendMessage(GetParent(w), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
  au::RunUntilIdle();
  HMENU menu = GetMenu(appkrn::FrameWindow());
  ASSERT_NE(menu, nullptr);
  HMENU last = GetSubMenu(menu, GetMenuItemCount(menu) - 1);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(GetMenuItemCount(last), 2);
  char text[40];
  GetMenuString(last, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&2 Kunden");
  EXPECT_EQ(GetMenuItemID(last, 0), 7379u);
  EXPECT_TRUE(FormCommandHandled(7380, d));
  EXPECT_FALSE(FormCommandHandled(7381, d));
  EXPECT_FALSE(FormCommandHandled(7368, d));  // an object command, not a report
}

// In data entry the reports follow the report commands of pop-up 4; the Edit pop-up keeps
// the object verbs' item at 14 and the window menu is pop-up 6, in both run menus.
TEST_F(FormWindow, DataEntryMenusKeepTheirPlaces) {
  HINSTANCE module = GetModuleHandle("FRMDOC");
  for (const char* name : {"FormRunMenu", "FormRunOnlyMenu"}) {
    SCOPED_TRACE(name);
    HMENU menu = LoadMenu(module, name);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 1), 14), 7368u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 4), 0), 7200u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 6), 0), 5377u);
    DestroyMenu(menu);
  }
  const char reports[] = "Umsatz\0UMSATZ.JRP\0Kunden\0KUNDEN.JRP\0";
  FomSetProp(d->form, FOMP_REPORTLIST, reports, sizeof reports);
  d->flagsA &= ~FORMA_DESIGN;
  HWND other = NewForm();
  ASSERT_NE(other, nullptr);
  for (int activation = 0; activation < 2; ++activation) {  // a second fill lists them once
    SendMessage(GetParent(w), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
    au::RunUntilIdle();
  }
  HMENU menu = GetMenu(appkrn::FrameWindow());
  ASSERT_NE(menu, nullptr);
  HMENU report = GetSubMenu(menu, 4);
  ASSERT_NE(report, nullptr);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(report); ++i) ids.push_back(GetMenuItemID(report, i));
  EXPECT_EQ(ids, (std::vector<UINT>{7200, 7202, 7204, 0, 7379, 7380}));
  char text[40];
  GetMenuString(report, 5, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&2 Kunden");
  d->flagsA |= FORMA_DESIGN;
}

// Every item the menus leave enabled is a kernel command or one the window carries out;
// the form's own enabled items are exactly those.
TEST_F(FormWindow, NoEnabledItemDoesNothing) {
  HINSTANCE module = GetModuleHandle("FRMDOC");
  for (const char* name : {"FormDesignMenu", "FormRunMenu", "FormRunOnlyMenu"}) {
    SCOPED_TRACE(name);
    HMENU menu = LoadMenu(module, name);
    ASSERT_NE(menu, nullptr);
    bool design = std::string(name) == "FormDesignMenu";
    d->flagsA = static_cast<WORD>(design ? d->flagsA | FORMA_DESIGN : d->flagsA & ~FORMA_DESIGN);
    SendMessage(w, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    std::set<UINT> enabled;
    std::function<void(HMENU)> walk = [&](HMENU m) {
      for (int i = 0; i < GetMenuItemCount(m); ++i) {
        if (HMENU sub = GetSubMenu(m, i)) {
          walk(sub);
          continue;
        }
        UINT id = GetMenuItemID(m, i);
        bool kernel = (id >= IDM_KRN_NEW && id <= IDM_KRN_EXIT && id != IDM_KRN_PRINT && id != IDM_KRN_PRINTSETUP) ||
                      (id >= IDM_KRN_CASCADE && id <= IDM_KRN_ABOUT);
        if (id && id != UINT(-1) && !kernel && !(GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED)) enabled.insert(id);
      }
    };
    walk(menu);
    // Exactly what the command table carries out now; a new form has at least these.
    std::set<UINT> handled;
    std::function<void(HMENU)> collect = [&](HMENU m) {
      for (int i = 0; i < GetMenuItemCount(m); ++i) {
        if (HMENU sub = GetSubMenu(m, i)) {
          collect(sub);
          continue;
        }
        UINT id = GetMenuItemID(m, i);
        if (id && id != UINT(-1) && FormCommandHandled(static_cast<WORD>(id), d)) handled.insert(id);
      }
    };
    collect(menu);
    EXPECT_EQ(enabled, handled);
    std::set<UINT> least = design ? std::set<UINT>{4433, 4705, 7182, 7211, 7280, 7282, 7411, 7413}
                                  : std::set<UINT>{4433};
    for (UINT id : least) EXPECT_TRUE(enabled.count(id)) << id;
    DestroyMenu(menu);
  }
  d->flagsA |= FORMA_DESIGN;
  // And they act: the grid goes off and on again.
  WORD grid = d->flagsA & FORMA_GRID;
  SendMessage(w, WM_COMMAND, 7182, 0);
  EXPECT_NE(d->flagsA & FORMA_GRID, grid);
  SendMessage(w, WM_COMMAND, 7182, 0);
  EXPECT_EQ(d->flagsA & FORMA_GRID, grid);
  // A grayed command sent anyway changes nothing.
  WORD before = d->flagsA;
  ASSERT_FALSE(FormCommandHandled(4609, d));
  SendMessage(w, WM_COMMAND, 4609, 0);
  EXPECT_EQ(d->flagsA, before);
}

}  // namespace

namespace {

// The module's pictures: the document's icon and bitmap, the design menu's alignment
// commands drawn on the menu's colour.
TEST_F(FormWindow, TheDesignMenuShowsTheAlignmentPictures) {
  EXPECT_NE(formModule.icon, nullptr);
  EXPECT_NE(formModule.bitmap, nullptr);
  SendMessage(GetParent(w), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
  au::RunUntilIdle();
  HMENU menu = GetMenu(appkrn::FrameWindow());
  ASSERT_NE(menu, nullptr);
  for (UINT command : {7262u, 7264u, 7266u, 7268u, 7270u, 7272u, 7274u})
    EXPECT_TRUE(GetMenuState(menu, command, MF_BYCOMMAND) & MF_BITMAP) << command;
  EXPECT_FALSE(GetMenuState(menu, 7258, MF_BYCOMMAND) & MF_BITMAP);
}

// A picture's background takes the colour asked for, at loading or afterwards; a button
// draws it in the button text colour, or the shadow colour when disabled.
TEST_F(FormWindow, PicturesTakeTheirBackgroundColourAndMakeButtons) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP left = FormLoadBitmapWithColor(RGB(10, 20, 30), "HorzLeft");
  ASSERT_NE(left, nullptr);
  HGDIOBJ old = SelectObject(dc, left);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(dc, 3, 5), RGB(0, 0, 0));  // the guide line keeps its colour
  SelectObject(dc, old);
  FormSetBitmapColor(RGB(200, 100, 50), left, "HorzLeft");
  old = SelectObject(dc, left);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 100, 50));
  SelectObject(dc, old);
  DeleteObject(left);
  EXPECT_EQ(FormLoadBitmapWithColor(0, "NoSuchPicture"), nullptr);

  HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 30);
  old = SelectObject(dc, canvas);
  RECT r{0, 0, 40, 30};
  struct {
    int state;
    BOOL enabled;
    int lineX;  // the picture's guide line, centred: (40 - 24) / 2 + 3, one further when not raised
    COLORREF ink;
  } cases[] = {{0, TRUE, 11, GetSysColor(COLOR_BTNTEXT)}, {1, FALSE, 12, GetSysColor(COLOR_BTNSHADOW)}};
  for (auto& c : cases) {
    FormDrawBitmapButton(nullptr, dc, &r, formModule.instance, "HorzLeft", c.state, c.enabled);
    int top = (30 - 16) / 2 + (c.state ? 1 : 0);
    EXPECT_EQ(GetPixel(dc, c.lineX, top + 5), c.ink) << c.state;
    EXPECT_EQ(GetPixel(dc, 20, 4), GetSysColor(COLOR_BTNFACE)) << c.state;
    EXPECT_EQ(GetPixel(dc, 0, 10), GetSysColor(COLOR_WINDOWFRAME)) << c.state;
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace

namespace {

// The report file asked for: the dialog offers report files only; the chosen path is
// kept, a cancel keeps an empty one.
TEST_F(FormWindow, AReportFileIsAskedForAndKept) {
  std::filesystem::path folder = std::filesystem::path(getenv("ORVEK_TEST_TMP")) / "reports";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "UMSATZ.JRP") << "x";
  setenv("ORVEK_DRIVE_Q", folder.c_str(), 1);
  std::vector<std::string> types;
  // The module's own template (its caption), centred over its owner by the hook.
  RECT box{}, owner{};
  GetWindowRect(appkrn::FrameWindow(), &owner);
  au::AnswerDialog("Bericht \xF6" "ffnen", [&](HWND dialog) {
    GetWindowRect(dialog, &box);
    for (auto& c : au::DescribeControls(dialog))
      if (c.id == cmb1) types = c.rows;
    au::SetFieldText(dialog, edt1, "Q:\\UMSATZ.JRP");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_TRUE(FormAskOpenFileName(appkrn::FrameWindow(), nullptr));
  EXPECT_EQ(types, (std::vector<std::string>{"Vorno Bericht Dateien (*.JRP)"}));
  EXPECT_STREQ(FormChosenFileName(), "Q:\\UMSATZ.JRP");
  EXPECT_LE(std::abs((box.left + box.right) - (owner.left + owner.right)), 1);
  EXPECT_LE(std::abs((box.top + box.bottom) - (owner.top + owner.bottom)), 1);
  au::AnswerDialog("Bericht \xF6" "ffnen", [](HWND dialog) { au::PressButton(dialog, IDCANCEL); });
  EXPECT_TRUE(FormAskOpenFileName(appkrn::FrameWindow(), nullptr));
  EXPECT_STREQ(FormChosenFileName(), "");
}

// The page colour: the dialog opens on the colour given; OK hands it back, Cancel leaves
// it.
TEST_F(FormWindow, APageColourIsChosenOrLeft) {
  COLORREF color = RGB(0, 128, 255), opened = 0;
  au::AnswerDialog("Formseitenfarbe", [&](HWND dialog) {
    opened = RGB(std::atoi(au::FieldText(dialog, COLOR_RED).c_str()), std::atoi(au::FieldText(dialog, COLOR_GREEN).c_str()),
                 std::atoi(au::FieldText(dialog, COLOR_BLUE).c_str()));
    au::SetFieldText(dialog, COLOR_RED, "200");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_TRUE(FormAskPageColor(appkrn::FrameWindow(), nullptr, &color));
  EXPECT_EQ(opened, RGB(0, 128, 255));
  EXPECT_EQ(color, RGB(200, 128, 255));
  au::AnswerDialog("Formseitenfarbe", [](HWND dialog) { au::PressButton(dialog, IDCANCEL); });
  EXPECT_FALSE(FormAskPageColor(appkrn::FrameWindow(), nullptr, &color));
  EXPECT_EQ(color, RGB(200, 128, 255));
  FormFreeColorRecord();
}

// The font dialogs: each kind on its own template; what OK takes back is what it offered.
TEST_F(FormWindow, FontDialogsOpenOnTheirTemplates) {
  for (auto [kind, name] : {std::pair{WORD(1), "Schriftart der Objekte"}, {WORD(2), "Schriftart der Beschriftungen"},
                            {WORD(0), "Schriftart der Form"}}) {
    SCOPED_TRACE(name);
    bool opened = false;
    au::AnswerDialog(name, [&](HWND dialog) {
      opened = true;
      au::SetFieldText(dialog, cmb3, "12");
      au::PressButton(dialog, IDOK);
    });
    FomFontSummary font{1, 10, "Arial", 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(FormChooseFont(appkrn::FrameWindow(), nullptr, kind, &font));
    EXPECT_TRUE(opened);
    EXPECT_EQ(font.pointSize, 12);
    EXPECT_STREQ(font.faceName, "Arial");
  }
}

}  // namespace
