// The look of a form of every window kind on the headless screen, in design mode (grid,
// page lines, marked children with their handles) and in run mode after typing into
// it, compared with the references in screen_ref/.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/formed/tests/form_editor_fixture.h"
#include "platform/objlib/objlib.h"
#include "platform/win/automation.h"
#include "platform/win/win_cp1252.h"
#include "tests/support/screen_reference.h"
#include "tests/support/bmp_file.h"

namespace {

// A 24-bit BMP of two colour bands.
std::vector<unsigned char> Bmp(int w, int h) {
  // With the 40 rows Build asks for, y 0 to 19 are green and 20 to 39 blue, so wrong scaling or
  // placing of the picture shows in the image.
  return orvek_test::Bmp24(w, h, [h](int, int y) { return y < h / 2 ? RGB(0, 128, 0) : RGB(0, 0, 192); });
}

// At file scope because NextBackground is a plain function that gets no fixture. Build fills it
// anew before it orders the windows, so handles of an earlier test are not used.
std::vector<HWND> background;  // the form's background children, in object order
// Walks the list one step a call: JFED_BKGD_FIRST gives the first window, any other code the one
// after `window`. With {group, box, line} the answers are group, box, line and then null, which
// also comes for a window not in the list.
HWND NextBackground(WORD, HWND window, WORD code, LPVOID) {
  if (code == JFED_BKGD_FIRST) return background.empty() ? nullptr : background[0];
  // Written as i + 1 < size() because size() - 1 would wrap around on an empty list.
  for (size_t i = 0; i + 1 < background.size(); ++i)
    if (background[i] == window) return background[i + 1];
  return nullptr;
}

const char* kCells[][2] = {{"Schrauben", "120"}, {"Muttern", "80"}, {"Dübel", "45"}};
// Rows count from 0 and the cell numbers sent to the table from 1, so row 2 puts "Dübel" in cell 1
// and "45" in cell 2. A row outside 0 to 2 is answered FALSE before kCells is indexed.
BOOL FetchRow(WORD, HWND table, LONG row) {
  if (row < 0 || row >= 3) return FALSE;
  for (int k = 0; k < 2; ++k)
    SendMessage(table, TBLM_SETCELLTEXT, k + 1, reinterpret_cast<LPARAM>(win::cp1252::FromUtf8(kCells[row][k]).c_str()));
  return TRUE;
}
// Must agree with the rows in kCells and with the bound in FetchRow.
LONG CountRows(HWND) { return 3; }

// One page in form coordinates, thousandths of an inch: 5.5 by 3.8 inches. The reference images
// depend on these numbers.
void Layout(HWND, int* pages, int* width, int* height) {
  *pages = 1;
  *width = 5500;
  *height = 3800;
}

class FormEditorScreen : public FormEditorTest {
 protected:
  // The class is registered once per process, since a second RegisterClass of the same name fails.
  // The client and the layout hook must be there before a test calls Build, which creates an
  // object for the one and a form that asks the other.
  void SetUp() override {
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      // A system colour given as a class brush is its index plus one, so that index 0 is not taken
      // for no brush.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_APPWORKSPACE + 1));
      wc.lpszClassName = "FedScreenHost";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    OBXMCLIENTRECORD r{};
    std::strcpy(r.title, "Form");
    client = OBXMREGISTERCLIENT(&r);
    Hook(JFEDHOOK_GETFORMPAGELAYOUT, &Layout);
  }
  // The hooks go first, so that destroying the windows calls none of this file's functions. The
  // frame goes before the client, because the picture on it was given an object of that client.
  // The base class has no host to destroy here, as the frame is not made by MakeHost.
  void TearDown() override {
    RemoveHooks();
    if (frame) DestroyWindow(frame);
    OBXMUNREGISTERCLIENT(client);
    FormEditorTest::TearDown();
  }
  // Ids run from 1 in the order of creation, the table's included, so inserting a child shifts the
  // ids of those after it.
  HWND Child(WORD kind, const char* text, DWORD extraStyle, RECT r, bool run) {
    HWND w = MakeItem(form, kind, run ? JFED_CP_RUNMODE : 0, text, extraStyle, r, ++nextId);
    EXPECT_NE(w, nullptr) << kind;
    return w;
  }
  HWND Table(bool run) {
    HWND table = MakeTable(form, {"Artikel", "Menge"}, 90, 20, WS_CHILD | WS_VISIBLE | WS_BORDER,
                           Rect(250, 220, 230, 110), ++nextId);
    EXPECT_TRUE(JFEDINITTABLE(table, run ? JFED_CP_RUNMODE : 0, FALSE, 3));
    // As a form's statement does: the rows come from the fetch slot.
    JFEDSETTABLEHOOK(table, TBLPROC_FETCHROW, win::AsFarProc(&FetchRow));
    JFEDSETTABLEHOOK(table, TBLPROC_COUNTROWS, win::AsFarProc(&CountRows));
    // Sent after both slots are set, since the recount needs CountRows in place to find the three
    // rows.
    SendMessage(table, TBLM_RECOUNT, 0, 0);
    return table;
  }
  // A form of every kind the editor shows.
  void Build(bool run) {
    frame = CreateWindow("FedScreenHost", "Formular", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 420, nullptr,
                         nullptr, nullptr, nullptr);
    RECT fr;
    GetClientRect(frame, &fr);
    form = MakeForm(frame, run ? JFED_CP_RUNMODE : 0, 0x40300000 | WS_VISIBLE, fr);
    if (!run) JFEDSETFORMFLAGS(form, JFED_FF_SHOWGRID, TRUE);
    // The braces in these calls give left, top, right and bottom, unlike Rect, which takes a width
    // and a height: this label is 50 wide and 16 high.
    label = Child(JFED_KIND_STATIC, "Name:", 0, {10, 12, 60, 28}, run);
    name = Child(JFED_KIND_FIELD, "", 0, {64, 10, 200, 30}, run);
    notes = Child(JFED_KIND_MULTILINE, "", 0, {64, 40, 200, 100}, run);
    HWND group = Child(JFED_KIND_GROUP, "Zahlung", 0, {220, 4, 350, 90}, run);
    Child(JFED_KIND_OPTION, "Bar", 0x00030000, {230, 22, 340, 40}, run);
    Child(JFED_KIND_OPTION, "Karte", 0, {230, 44, 340, 62}, run);
    paid = Child(JFED_KIND_CHECKBOX, "Bezahlt", 0, {230, 66, 340, 84}, run);
    list = Child(JFED_KIND_LIST, "", 0, {10, 120, 120, 200}, run);
    // The height of a drop-down combo box includes its opened list, so most of these 100 pixels do
    // not show while it is closed.
    combo = Child(JFED_KIND_COMBO, "", CBS_DROPDOWNLIST, {130, 120, 240, 220}, run);
    // The literals are UTF-8 and the controls take code page 1252, where the ü of "Süd" is one
    // byte instead of two. The names are already in alphabetical order, so index 1 is "Ost"
    // whether or not a control sorts.
    for (const char* s : {"Nord", "Ost", "Süd", "West"}) {
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::cp1252::FromUtf8(s).c_str()));
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::cp1252::FromUtf8(s).c_str()));
    }
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    HWND box = Child(JFED_KIND_FRAME, "", JFED_STYLE_DROPSHADOW | 2, {370, 10, 560, 200}, run);
    HWND line = Child(JFED_KIND_LINE, "", JFED_STYLE_ETCHED | 1, {10, 210, 240, 212}, run);
    // Lies inside the frame with 20 pixels free on each side, so the frame has to be behind it to
    // leave it visible.
    picture = Child(JFED_KIND_PICTURE, "", 0, {390, 30, 540, 180}, run);
    std::vector<unsigned char> bmp = Bmp(60, 40);
    DWORD object = OBXMCREATEOBJECT(client, bmp.data(), static_cast<DWORD>(bmp.size()), 1);
    JFEDPICTUREOBJECT record{JFED_PICTURE_UNBOUND, object};
    SendMessage(picture, JFEDPM_SETOBJECT, 0, reinterpret_cast<LPARAM>(&record));
    SendMessage(picture, JFEDPM_SETDISPLAY, JFED_PICTURE_FIT, 0x00640064);
    SendMessage(picture, JFEDPM_SETSCALE, 0, 0x60000000);
    table = Table(run);
    // As the form does: lines, frames and group boxes behind the rest.
    background = {group, box, line};
    // Runs when all children exist, as it arranges windows already on the form.
    JFEDORDERBKGDWINDOWS(form, NextBackground, nullptr);
    // Tells the form its size again now that its children are there; the values are the frame's
    // client size, which the form was created with.
    SendMessage(form, WM_SIZE, 0, MAKELPARAM(fr.right, fr.bottom));
  }
  DWORD client = 0;
  int nextId = 0;
  HWND frame = nullptr, form = nullptr, label = nullptr, name = nullptr, notes = nullptr, paid = nullptr,
       list = nullptr, combo = nullptr, picture = nullptr, table = nullptr;
};

TEST_F(FormEditorScreen, DesignMode) {
  Build(false);
  // The mouse marks the field and shift-marks the picture: both show their handles.
  win::automation::ClickWindow(name, 5, 5);
  // Shift stays down until the KeyUp below, so the click in between adds the picture to the marked
  // windows instead of replacing the field.
  win::automation::KeyDown(VK_SHIFT);
  win::automation::ClickWindow(picture, 5, 5);
  win::automation::KeyUp(VK_SHIFT);
  win::automation::RunUntilIdle();
  // Checked before the image, so a click that failed to mark is reported as such and not as a
  // picture that differs.
  ASSERT_TRUE(JFEDISWINDOWMARKED(name));
  ASSERT_TRUE(JFEDISWINDOWMARKED(picture));
  UpdateWindow(frame);
  orvek_test::ExpectMatchesReference(orvek_test::ClientImage(frame), "platform/appkrn/formed/tests/screen_ref", "design");
}

// The editor's group box is the window layer's: a caption made shorter leaves nothing of
// the longer one.
TEST_F(FormEditorScreen, AGroupBoxsShorterCaptionLeavesNoRestOfTheLongerOne) {
  Build(false);
  // Build puts the group box first in the list.
  HWND group = background[0];
  SetWindowText(group, "Zahlungsweise");
  // The long caption must really be painted before it is replaced, or there would be no rest of it
  // to find.
  UpdateWindow(frame);
  SetWindowText(group, "B");
  UpdateWindow(frame);
  orvek_test::ScreenImage image = orvek_test::ClientImage(group);
  // Keeps the sample at column 40 and the scanned columns inside the image. The box is 130 wide,
  // so x runs from 30 to 119.
  ASSERT_GT(image.width, 60);
  // Above the frame's top line, right of the new caption, the band is one colour.
  uint32_t band = image.pixels[static_cast<size_t>(2) * image.width + 40];
  for (int y = 1; y < 5; ++y)
    for (int x = 30; x < image.width - 10; ++x)
      ASSERT_EQ(image.pixels[static_cast<size_t>(y) * image.width + x], band) << x << "," << y;
}

TEST_F(FormEditorScreen, RunMode) {
  Build(true);
  // The click moves the focus to the field, which the typed text then goes to.
  win::automation::ClickWindow(name, 5, 5);
  win::automation::TypeText("Meier");
  win::automation::ClickWindow(notes, 5, 5);
  win::automation::TypeText("Liefert dienstags");
  win::automation::ClickWindow(paid, 5, 5);
  win::automation::ClickWindow(list, 5, 20);
  win::automation::RunUntilIdle();
  // Looks the check box up by the id Child gave it; 1 means checked, so the single click has
  // switched it on.
  ASSERT_EQ(IsDlgButtonChecked(form, GetWindowWord(paid, GWW_ID)), 1u);
  char text[16];
  GetWindowText(name, text, sizeof text);
  ASSERT_STREQ(text, "Meier");
  UpdateWindow(frame);
  orvek_test::ExpectMatchesReference(orvek_test::ClientImage(frame), "platform/appkrn/formed/tests/screen_ref", "run");
}

}  // namespace
