// The small kernel services the form and graph documents call: file types from names,
// the server names left to the kernel, the pop-up list window, fonts and widths, texts
// to the status line, number inserts and the far heap's growth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "resources/appkrn/appkrn_ids.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "tests/kernel/tests/kernel_fixture.h"

namespace {

namespace au = win::automation;

// Calls the kernel's helper services directly and compares what they return, write into buffers or
// send to windows. The fixture loads two test document modules and the kernel's window classes for
// the tests that depend on them; the insert and far heap tests at the end run without it. Where a
// service reports to a window, the test registers a small window procedure that keeps the message
// for checking afterwards. A modal dialog gets its answer set up before the call that opens it,
// since that call does not return until the dialog ends.
class DocumentHelpers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ktest::UseTestEnvironment(); }
  // The load order fixes the type numbers the tests expect: 0 for *.KTD and 1 for *.KTC. A failed
  // ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTDOC"));  // type 0, activity "OrvekTest"
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTCAT"));  // type 1, no activity
    ASSERT_TRUE(appkrn::RegisterKernelClasses());
  }
  // Pending messages are handled while the modules are still loaded, so none is left to reach
  // their code after the unload.
  void TearDown() override {
    au::RunUntilIdle();
    appkrn::UnloadModules();
  }
};

// The extension decides, whatever its case and whichever slash the path uses. A bare "KTD" has no
// extension and gives -1, as do an empty and a null name.
TEST_F(DocumentHelpers, TypeOfAFileComesFromTheTypesFilters) {
  struct Case {
    const char* name;
    WORD documents;
    int type;
  } cases[] = {
      {"C:\\DATA\\ORDERS.KTD", 1, 0}, {"/home/u/orders.ktd", 1, 0}, {"LIST.KTC", 1, 1},
      {"ORDERS.TXT", 1, -1},          {"KTD", 1, -1},               {"", 1, -1},
      {"ORDERS.KTD", 0, -1},  // the test types have no template filter
  };
  for (const auto& c : cases) EXPECT_EQ(FLTLGETTYPEFROMEXT(c.name, c.documents, 0), c.type) << c.name;
  EXPECT_EQ(FLTLGETTYPEFROMEXT(nullptr, 1, 0), -1);
}

TEST_F(DocumentHelpers, ExcludedServerNamesAreTheProgramsOwnAndWholeOnly) {
  char names[64];
  // Filled with 'x' so that the NULs compared below must have been written by the call.
  memset(names, 'x', sizeof names);
  ASSERT_EQ(JOLEGETEXCLUDENAMES(names, sizeof names), 1);
  // Nine letters, the NUL that ends the name and one more that ends the list make 11 bytes. The
  // explicit length keeps both NULs in the comparison.
  EXPECT_EQ(std::string(names, 11), std::string("OrvekTest\0\0", 11));
  char small[6];
  memset(small, 'x', sizeof small);
  EXPECT_EQ(JOLEGETEXCLUDENAMES(small, sizeof small), 0);  // no cut name
  EXPECT_EQ(small[0], '\0');
}

// Stores the handle the list sends with WM_USER + 1 in the window's extra bytes, where the test
// reads it after the list is gone.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) SetWindowLongPtr(hwnd, 0, static_cast<LONG_PTR>(wParam));
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(DocumentHelpers, PopUpListIsAListOfTheAskedLinesAndReportsItsClose) {
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerProc;
  // Room for the one value OwnerProc stores at offset 0; without it SetWindowLongPtr would fail.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = appkrn::KernelInstance();
  wc.lpszClassName = "DocHelpersOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindow("DocHelpersOwner", "", WS_OVERLAPPEDWINDOW, 10, 10, 200, 40, nullptr, nullptr,
                            appkrn::KernelInstance(), nullptr);
  ASSERT_NE(owner, nullptr);
  // The form's pick list passes flags in the high byte of the line count.
  HWND list = CREATEINFOWINDOW(owner, "Select Data", nullptr, 8200, 30);
  ASSERT_NE(list, nullptr);
  RECT rc;
  GetWindowRect(list, &rc);
  HDC dc = GetDC(nullptr);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(nullptr, dc);
  int line = tm.tmHeight + tm.tmExternalLeading;
  // 8200 is 0x2008: the low byte asks for 8 lines and 0x20 is the flag part. The height may run
  // from 8 lines to just under 12, which leaves room for the frame and caption.
  EXPECT_GE(rc.bottom - rc.top, 8 * line);
  EXPECT_LT(rc.bottom - rc.top, 8 * line + 8 * line / 2);  // eight lines, not 8200
  EXPECT_GE(rc.right - rc.left, 30 * tm.tmAveCharWidth);

  // LB_ADDSTRING answers with the new line's index, so 0 and then 1 show that the window itself
  // behaves as a list box.
  EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("BERLIN")), 0);
  EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("HAMBURG")), 1);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
  SendMessage(list, LB_SETCURSEL, 1, 0);
  char text[32] = {};
  SendMessage(list, LB_GETTEXT, SendMessage(list, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "HAMBURG");

  SendMessage(list, WM_CLOSE, 0, 0);
  // No message loop runs between the close and this check, so the owner must have been told before
  // SendMessage returned.
  EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtr(owner, 0)), list);
  EXPECT_FALSE(IsWindow(list));
  DestroyWindow(owner);
}

// Global because a window procedure cannot capture a test's locals; cleared before the cancelled
// run so that its emptiness means something.
std::vector<std::string> pictureCalls;
LRESULT CALLBACK PictureDocProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == KDM_SETPICTUREFORMAT) {
    pictureCalls.push_back("format " + std::to_string(lParam));
    return 1;
  }
  if (msg == KDM_SAVEPICTURE) {
    pictureCalls.push_back(std::string("save ") + reinterpret_cast<const char*>(lParam));
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Covers a choice, a cancel and a null window. The window must hear the format before the save,
// and the chosen path must also come back in the caller's block.
TEST_F(DocumentHelpers, SavePictureAsHandsTheChoiceToTheWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PictureDocProc;
  wc.hInstance = appkrn::KernelInstance();
  wc.lpszClassName = "DocHelpersPicture";
  RegisterClass(&wc);
  HWND doc = CreateWindow("DocHelpersPicture", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                          appkrn::KernelInstance(), nullptr);
  std::string folder = getenv("ORVEK_TEST_TMP");
  // The graph's block: mode 1, its type, flags 0x1028, no caption, its file's name.
  auto block = [&] {
    FileDialogInfo fdi{};
    fdi.mode = 1;
    fdi.typeIndex = 0;
    fdi.flags = 0x1028;
    strcpy(fdi.fileName, (folder + "/SALES.JGT").c_str());
    return fdi;
  };
  std::string proposed;
  std::vector<std::string> formats;
  au::AnswerDialog("FILEDIALOG", [&](HWND dialog) {
    char text[130] = {};
    GetDlgItemText(dialog, IDC_FILE_NAME, text, sizeof text);
    proposed = text;
    for (int i = 0; i < SendDlgItemMessage(dialog, IDC_FILE_TYPES, CB_GETCOUNT, 0, 0); ++i) {
      SendDlgItemMessage(dialog, IDC_FILE_TYPES, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      formats.push_back(text);
    }
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_FILE_DESCRIPTION)));  // flag 8 of the block
    // The format constant doubles as the list position: PNG is the third entry, index 2, and
    // reaches the window as "format 2".
    SendDlgItemMessage(dialog, IDC_FILE_TYPES, CB_SETCURSEL, SVPC_FORMAT_PNG, 0);
    // Typed without folder or extension: the folder comes from the block's file name and ".PNG"
    // from the chosen type.
    au::SetFieldText(dialog, IDC_FILE_NAME, "chart");
    au::PressButton(dialog, IDOK);
  });
  FileDialogInfo fdi = block();
  EXPECT_TRUE(SVPCDODLGSAVEPICAS(doc, &fdi));
  EXPECT_EQ(proposed, "SALES");  // the document's extension is not the picture's
  EXPECT_EQ(formats, (std::vector<std::string>{"Windows-Metadatei (*.WMF)", "Windows-Bitmap (*.BMP)",
                                               "PNG-Bild (*.PNG)", "Platzierbare Metadatei (*.WMF)"}));
  EXPECT_EQ(pictureCalls, (std::vector<std::string>{"format 2", "save " + folder + "/chart.PNG"}));
  EXPECT_EQ(std::string(fdi.fileName), folder + "/chart.PNG");

  pictureCalls.clear();
  au::AnswerDialog("FILEDIALOG", [&](HWND dialog) { au::PressButton(dialog, IDCANCEL); });
  // A fresh block, because the first call replaced the file name with the picture's path.
  fdi = block();
  EXPECT_FALSE(SVPCDODLGSAVEPICAS(doc, &fdi));
  EXPECT_TRUE(pictureCalls.empty());
  // No dialog answer is set up for this call: a null window has to be refused before a dialog
  // opens.
  EXPECT_FALSE(SVPCDODLGSAVEPICAS(nullptr, &fdi));
  DestroyWindow(doc);
}

TEST_F(DocumentHelpers, FontsAndAverageWidths) {
  HFONT varPitch = DLLGETVORNOSYSVARPITCHFONT();
  EXPECT_EQ(varPitch, static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)));
  // Measures the width through GDI as the value to compare with. The old font is selected back
  // before the DC is released, so big is free to be deleted later.
  auto width = [](HGDIOBJ font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return static_cast<int>(tm.tmAveCharWidth);
  };
  // A negative height asks for a character height of 40 units, large enough that its average width
  // differs clearly from the system font's.
  HFONT big = CreateFont(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH, "Sans");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(DGTLGETAVECHARWIDTH(nullptr, big), width(big));
  EXPECT_GT(DGTLGETAVECHARWIDTH(nullptr, big), DGTLGETAVECHARWIDTH(nullptr, nullptr));
  // With neither window nor font, the system font is measured.
  EXPECT_EQ(DGTLGETAVECHARWIDTH(nullptr, nullptr), width(GetStockObject(SYSTEM_FONT)));
  // Without a font of its own, a window's is asked for.
  HWND edit = CreateWindow("EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(big), 0);
  EXPECT_EQ(DGTLGETAVECHARWIDTH(edit, nullptr), width(big));
  // The edit control uses the font without owning it, so the window goes first and the font after
  // it.
  DestroyWindow(edit);
  DeleteObject(big);
}

TEST_F(DocumentHelpers, LiteralAndStringTextsGoToTheStatusLine) {
  EXPECT_EQ(STRGWRITETEXT(nullptr, nullptr, STRG_STATUSTEXT, "3 Zeilen gelesen", 0, 0, 0), 0);
  EXPECT_EQ(appkrn::StatusText(), "3 Zeilen gelesen");  // and no message box waits
  // An empty text clears the line instead of leaving the previous message standing.
  STRGWRITETEXT(nullptr, nullptr, STRG_STATUS, "", 0, 0, 0);
  EXPECT_EQ(appkrn::StatusText(), "");
}

// One call fills one "%%" and leaves later ones for further merges. On FALSE the buffer keeps its
// text: "ab 123456" needs 9 characters and a NUL, 10 bytes, and so does not fit a size of 9.
TEST(KernelInserts, NumbersMergeIntoTheFirstSlot) {
  struct Case {
    const char* text;
    LONG value;
    int size;
    BOOL ok;
    const char* result;
  } cases[] = {
      {"%% Zeile(n) wurden in %% eingefuegt", 12, 64, TRUE, "12 Zeile(n) wurden in %% eingefuegt"},
      {"%%", -70000, 64, TRUE, "-70000"},
      {"%%", 0, 64, TRUE, "0"},
      {"ab %%", 123456, 9, FALSE, "ab %%"},
      {"none", 1, 64, FALSE, "none"},
  };
  for (const auto& c : cases) {
    char buffer[64];
    // The merge works in place, so it gets a writable copy and not the literal.
    strcpy(buffer, c.text);
    EXPECT_EQ(STRGMERGEINT(nullptr, buffer, c.value, c.size), c.ok) << c.text;
    EXPECT_STREQ(buffer, c.result) << c.text;
  }
}

TEST(KernelFarHeap, ReallocKeepsTheBytesAndZeroesTheGrowth) {
  auto* p = static_cast<char*>(JMEMALLOC(512));
  ASSERT_NE(p, nullptr);
  memset(p, 'a', 512);
  // The block may move, so the result replaces the old pointer.
  p = static_cast<char*>(JMEMREALLOC(p, 1024));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(JMEMSIZE(p), 1024u);
  // Byte 511 is the last old one, 512 the first of the growth and 1023 the last.
  EXPECT_EQ(p[511], 'a');
  EXPECT_EQ(p[512], 0);
  EXPECT_EQ(p[1023], 0);
  // Shrinking keeps the leading bytes: index 9 is the last of the ten left.
  p = static_cast<char*>(JMEMREALLOC(p, 10));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(JMEMSIZE(p), 10u);
  EXPECT_EQ(p[9], 'a');
  JMEMFREE(p);
  void* fresh = JMEMREALLOC(nullptr, 8);  // no block yet: a new one
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(JMEMSIZE(fresh), 8u);
  JMEMFREE(fresh);
  char notOurs[32] = {};
  // The pointer lies 16 bytes into the array, so a look at the bytes just before it still reads
  // the array's zeros. A block the heap did not hand out gives null.
  EXPECT_EQ(JMEMREALLOC(notOurs + 16, 64), nullptr);  // left alone
}

}  // namespace
