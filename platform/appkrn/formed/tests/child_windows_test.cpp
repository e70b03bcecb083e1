// The editor's windows of every kind on a form, in run and in design mode: kinds,
// standard styles, the filter hooks, colours, background order, lines and frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/formed/tests/form_editor_fixture.h"

namespace {

// The windows of one test. After Build, children[i] is the window of entry i of the specs table
// there, and its object is objects[i + 1], since objects[0] belongs to the form.
struct Host {
  HWND frame = nullptr;  // stands for the document window
  HWND form = nullptr;
  std::vector<HWND> children;
};

// The log lives outside the fixture because the filter is a plain function without a test object
// to reach. It outlasts a test, so SetUp empties it.
std::vector<std::string>& Filtered() {
  static std::vector<std::string> log;
  return log;
}
// The values are never read. An object is told by its address, and subtracting the array's start
// gives back its index, so a logged object has to point into this array.
int objects[32];  // the form's objects, by child index

// Plays the form's message filter in two ways. WM_NCCREATE is logged and left to go on by
// returning FALSE, so the window still gets created; WM_COMMAND is consumed, with 1234 as an
// answer that a control would hardly give by itself.
BOOL RecordingFilter(LRESULT* result, HWND window, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    auto* cp = static_cast<const JFEDCREATEPARAMS*>(cs->lpCreateParams);
    Filtered().push_back("nccreate kind " + std::to_string(cp->kind) + " flags " + std::to_string(cp->flags) +
                         " object " + std::to_string(static_cast<int*>(cp->object) - objects));
  }
  if (msg == WM_COMMAND) {
    *result = 1234;
    return TRUE;
  }
  return FALSE;
}

class FormEditorWindows : public FormEditorTest {
 protected:
  void SetUp() override {
    Hook(JFEDHOOK_MSGFILTERTOP, &RecordingFilter);
    Filtered().clear();
  }

  // The index ties a child to its object, and index + 1 is passed along with it. Keep indexes
  // below 32, the size of objects, and leave 0 to the form.
  HWND Child(WORD kind, int index, DWORD extraStyle, RECT r, bool run) {
    return MakeItem(host.form, kind, run ? JFED_CP_RUNMODE : 0, "", extraStyle, r, index + 1, &objects[index]);
  }

  // A form of one child of every kind the editor draws itself.
  void Build(bool run) {
    host.frame = MakeHost(640, 480);
    host.form = MakeForm(host.frame, run ? JFED_CP_RUNMODE : 0, 0x40300000 | WS_VISIBLE, {0, 0, 600, 400}, &objects[0]);
    ASSERT_NE(host.form, nullptr);
    // The tests pick children by their place in this table: 0 field, 2 option, 3 checkbox, 4
    // group, 5 static, 7 combo, 8 frame, 9 line. An entry put in the middle shifts those numbers
    // and also breaks the list of kinds in EveryKindIsKnownAndBoundThroughTheFilter, so add new
    // ones at the end and extend that list.
    struct Spec {
      WORD kind;
      DWORD style;
      RECT r;
    } specs[] = {
        {JFED_KIND_FIELD, ES_UPPERCASE, {10, 10, 110, 30}},
        {JFED_KIND_MULTILINE, 0, {10, 40, 110, 100}},
        {JFED_KIND_OPTION, 0x00030000, {120, 10, 220, 30}},
        {JFED_KIND_CHECKBOX, 0, {120, 40, 220, 60}},
        {JFED_KIND_GROUP, 0, {115, 0, 230, 70}},
        {JFED_KIND_STATIC, 0, {240, 10, 300, 30}},
        {JFED_KIND_LIST, 0, {10, 110, 110, 200}},
        {JFED_KIND_COMBO, CBS_DROPDOWNLIST, {120, 110, 220, 200}},
        {JFED_KIND_FRAME, JFED_STYLE_SOLID | 2, {300, 100, 400, 200}},
        {JFED_KIND_LINE, JFED_STYLE_SOLID, {300, 220, 400, 222}},
        {JFED_KIND_PICTURE, 0, {420, 100, 500, 180}},
    };
    // Starts at 1 because the form has taken objects[0]. The field thus gets objects[1] and the
    // picture, the eleventh entry, objects[11].
    int i = 1;
    for (const Spec& s : specs) {
      HWND w = Child(s.kind, i++, s.style, s.r, run);
      ASSERT_NE(w, nullptr) << s.kind;
      host.children.push_back(w);
    }
  }
  Host host;
};

TEST_F(FormEditorWindows, ClassesAndDefaultStylesOfEachKind) {
  // The mustHave bits are a minimum: the check masks the default style with them, so a kind may
  // have further style bits without failing.
  struct Case {
    WORD kind;
    const char* cls;
    DWORD mustHave;
  } cases[] = {
      {JFED_KIND_FORM, "Orvek:FedForm", WS_CHILD},      {JFED_KIND_TABLE, "Orvek:Table", WS_CHILD},
      {JFED_KIND_FIELD, "Orvek:FedEdit", WS_BORDER},    {JFED_KIND_MULTILINE, "Orvek:FedEdit", ES_MULTILINE},
      {JFED_KIND_OPTION, "Orvek:FedButton", BS_AUTORADIOBUTTON}, {JFED_KIND_CHECKBOX, "Orvek:FedButton", BS_AUTOCHECKBOX},
      {JFED_KIND_GROUP, "Orvek:FedButton", BS_GROUPBOX}, {JFED_KIND_STATIC, "Orvek:FedStatic", WS_CHILD},
      {JFED_KIND_LIST, "Orvek:FedList", LBS_NOTIFY},    {JFED_KIND_COMBO, "Orvek:FedCombo", CBS_DROPDOWN},
      {JFED_KIND_FRAME, "Orvek:FedFrame", WS_CHILD},    {JFED_KIND_LINE, "Orvek:FedLine", WS_CHILD},
      {JFED_KIND_PICTURE, "Orvek:FedPicture", WS_CHILD},
  };
  for (const Case& c : cases) {
    char cls[40] = {};
    ASSERT_TRUE(JFEDGETDRAWITEMCLASS(c.kind, 0, 1, cls)) << c.kind;
    EXPECT_STREQ(cls, c.cls);
    EXPECT_EQ(JFEDGETDRAWITEMDWORD(c.kind, 0, 1) & c.mustHave, c.mustHave) << c.kind;
  }
  // The text is a sentinel. For a kind without a window class the call must answer FALSE and also
  // leave the caller's buffer as it was, which an empty buffer could not show.
  char cls[40] = "untouched";
  EXPECT_FALSE(JFEDGETDRAWITEMCLASS(2, 0, 1, cls));
  EXPECT_STREQ(cls, "untouched");
  EXPECT_EQ(JFEDGETDRAWITEMDWORD(99, 0, 1), 0u);
}

TEST_F(FormEditorWindows, EveryKindIsKnownAndBoundThroughTheFilter) {
  Build(true);
  // The form comes first because it exists before its children. Flags 1 is the run-mode flag
  // Build(true) hands over, and object 0 is the form's index in objects.
  std::vector<std::string> expected = {"nccreate kind 1 flags 1 object 0"};
  // The kinds are written as numbers, in the order of Build's table, so the test also pins the
  // values behind the JFED_KIND names: renumbering a constant fails here.
  const WORD kinds[] = {4, 5, 7, 8, 9, 12, 14, 15, 16, 17, 18};
  for (size_t i = 0; i < std::size(kinds); ++i)
    expected.push_back("nccreate kind " + std::to_string(kinds[i]) + " flags 1 object " + std::to_string(i + 1));
  // Comparing the whole log checks the order of creation too, and that no further window creation
  // passed through the filter. For example, the second entry must be kind 4 with object 1.
  EXPECT_EQ(Filtered(), expected);

  EXPECT_EQ(JFEDWINDOWTYPE(host.form), JFED_KIND_FORM);
  EXPECT_EQ(JFEDGETTOPLEVELFEDWINDOW(host.form), host.form);
  for (size_t i = 0; i < std::size(kinds); ++i) {
    HWND w = host.children[i];
    EXPECT_EQ(JFEDWINDOWTYPE(w), kinds[i]);
    EXPECT_TRUE(JFEDISFEDWINDOW(w));
    // Only the two edit kinds, 4 and 5, count as edit windows. The comparison with 0 turns the
    // BOOL into a bool, so any nonzero answer is accepted.
    EXPECT_EQ(JFEDISEDITWINDOW(w) != 0, kinds[i] == 4 || kinds[i] == 5);
    EXPECT_EQ(JFEDGETTOPLEVELFEDWINDOW(w), host.form);
  }
  // The host window is not the editor's, and the queries must cope with such a window: they answer
  // FALSE, 0 and null.
  EXPECT_FALSE(JFEDISFEDWINDOW(host.frame));
  EXPECT_EQ(JFEDWINDOWTYPE(host.frame), 0);
  EXPECT_EQ(JFEDGETTOPLEVELFEDWINDOW(host.frame), nullptr);

  // A consumed message gets the hook's answer.
  EXPECT_EQ(SendMessage(host.children[0], WM_COMMAND, 1, 0), 1234);

  // The handle is kept past the window's end on purpose. Once the window is destroyed its kind
  // must read 0, so the editor may not go on answering from data it held for that handle.
  HWND field = host.children[0];
  DestroyWindow(field);
  EXPECT_EQ(JFEDWINDOWTYPE(field), 0);
}

TEST_F(FormEditorWindows, RunModeControlsKeepTheirStandardStyles) {
  Build(true);
  HWND field = host.children[0], check = host.children[3], combo = host.children[7];
  // The character is sent straight to the control, so no focus or message loop is needed. The
  // upper-case result shows that the control's own typing code ran with the style given at
  // creation.
  SendMessage(field, WM_CHAR, 'a', 1);
  char text[16] = {};
  GetWindowText(field, text, sizeof text);
  EXPECT_STREQ(text, "A");  // ES_UPPERCASE
  // The low four bits of a button's style hold its type, so they are cleared before the new type
  // is set. The third check state, 2, is only kept by a three-state box, which makes reading 2
  // back proof that the changed style took effect.
  SetWindowLong(check, GWL_STYLE, (GetWindowLong(check, GWL_STYLE) & ~0x0FL) | BS_3STATE);
  SendMessage(check, BM_SETCHECK, 2, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), 2);
  // The bits given to the option button in Build's table must survive creation beside the kind's
  // default style.
  EXPECT_EQ(GetWindowLong(host.children[2], GWL_STYLE) & 0x00030000, 0x00030000);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is selected, so 0 shows that both the adding and the
  // selecting worked.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(FormEditorWindows, DesignModeChildrenTakeNoInputOfTheirOwn) {
  Build(false);
  HWND field = host.children[0];
  SendMessage(field, WM_CHAR, 'a', 1);
  // Filled beforehand so that the empty result must come from GetWindowText and not from the
  // buffer's starting state.
  char text[16] = "x";
  GetWindowText(field, text, sizeof text);
  EXPECT_STREQ(text, "");
  SetWindowText(field, "set");  // the editor and the form still set texts
  GetWindowText(field, text, sizeof text);
  EXPECT_STREQ(text, "set");
}

TEST_F(FormEditorWindows, ChildColoursAnswerTheControlsColourMessage) {
  Build(true);
  HWND label = host.children[5];
  HDC dc = GetDC(label);
  // The message is sent to the form as a control would send it: the device context in wParam, the
  // child's handle in the low word of lParam and the control type in the high word. Even a child
  // without colours set must get a brush back.
  LRESULT plain = SendMessage(host.form, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc),
                              MAKELONG(static_cast<WORD>(reinterpret_cast<uintptr_t>(label)), CTLCOLOR_STATIC));
  EXPECT_NE(plain, 0);
  JFEDSETWINDOWCOLORS(label, RGB(255, 0, 0), RGB(0, 0, 255), FALSE);
  LRESULT own = SendMessage(host.form, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc),
                            MAKELONG(static_cast<WORD>(reinterpret_cast<uintptr_t>(label)), CTLCOLOR_STATIC));
  // With colours set, the answer is the window's own brush, and the handler must also have put
  // both colours into the device context, because the control draws its text with what it finds
  // there.
  EXPECT_EQ(reinterpret_cast<HBRUSH>(own), JFEDGETWINDOWBRUSH(label));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 255));
  ReleaseDC(label, dc);
}

TEST_F(FormEditorWindows, TableWindowsJoinTheForm) {
  Build(true);
  HWND table = MakeTable(host.form, {"A", "B"}, 60, 10, WS_CHILD | WS_VISIBLE, Rect(10, 220, 250, 120));
  ASSERT_NE(table, nullptr);
  // A table is made outside the editor and is unknown to it until JFEDINITTABLE binds it. That
  // call makes its column windows known as well, as the loop below checks.
  EXPECT_EQ(JFEDWINDOWTYPE(table), 0);
  ASSERT_TRUE(JFEDINITTABLE(table, JFED_CP_RUNMODE, FALSE, 3));
  EXPECT_EQ(JFEDWINDOWTYPE(table), JFED_KIND_TABLE);
  EXPECT_EQ(JFEDGETTOPLEVELFEDWINDOW(table), host.form);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(JFEDWINDOWTYPE(reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, k, 0))), JFED_KIND_COLUMN);
  // Its messages pass the filter, and the control still answers the rest.
  EXPECT_EQ(SendMessage(table, WM_COMMAND, 1, 0), 1234);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0), 2);
  // Binding is refused for a window that is not a table, here the edit field.
  EXPECT_FALSE(JFEDINITTABLE(host.children[0], JFED_CP_RUNMODE, FALSE, 3));
  DestroyWindow(table);
  EXPECT_EQ(JFEDWINDOWTYPE(table), 0);
}

// The order SearchBackground reports. It is global because the callback is a plain function, so
// set it before an ordering call and empty it afterwards, or the next test sees old handles.
std::vector<HWND> bkgdOrder;
// Walks bkgdOrder for the editor: the first code gives its head, the next code gives the follower
// of the window passed in. With {frame, group, line} the answers are frame, group, line and then
// null, which also comes back for a window not in the list.
HWND SearchBackground(WORD, HWND window, WORD code, LPVOID) {
  if (code == JFED_BKGD_FIRST) return bkgdOrder.empty() ? nullptr : bkgdOrder[0];
  if (code != JFED_BKGD_NEXT) return nullptr;
  // Written as i + 1 < size rather than i < size - 1, since the unsigned size would wrap round
  // when the list is empty.
  for (size_t i = 0; i + 1 < bkgdOrder.size(); ++i)
    if (bkgdOrder[i] == window) return bkgdOrder[i + 1];
  return nullptr;
}

TEST_F(FormEditorWindows, BackgroundWindowsGoBehindTheOthersInObjectOrder) {
  Build(false);
  for (WORD kind : {JFED_KIND_LINE, JFED_KIND_FRAME, JFED_KIND_GROUP}) {
    EXPECT_TRUE(JFEDISBKGDWINDOWTYPE(kind));
    EXPECT_TRUE(JFEDISHOLLOWWINDOWTYPE(kind));
  }
  for (WORD kind : {JFED_KIND_FIELD, JFED_KIND_TABLE, JFED_KIND_PICTURE, JFED_KIND_STATIC}) {
    EXPECT_FALSE(JFEDISBKGDWINDOWTYPE(kind));
    EXPECT_FALSE(JFEDISHOLLOWWINDOWTYPE(kind));
  }
  HWND group = host.children[4], frame = host.children[8], line = host.children[9];
  bkgdOrder = {frame, group, line};
  ASSERT_TRUE(JFEDORDERBKGDWINDOWS(host.form, SearchBackground, &objects[0]));
  // GW_CHILD gives the topmost child and GW_HWNDNEXT goes down from there, so the end of z is the
  // very back. The size check guards the step three back from the end and shows that no child was
  // lost.
  std::vector<HWND> z;
  for (HWND w = GetWindow(host.form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) z.push_back(w);
  ASSERT_EQ(z.size(), host.children.size());
  EXPECT_EQ(std::vector<HWND>(z.end() - 3, z.end()), (std::vector<HWND>{frame, group, line}));
  // A background window added later takes its place among the others.
  bkgdOrder = {line, frame, group};
  // Only the line is moved. From frame, group, line it has to go before the frame, while frame and
  // group keep their order.
  EXPECT_TRUE(JFEDORDERONEBKGDWINDOW(host.form, line, SearchBackground, &objects[0]));
  z.clear();
  for (HWND w = GetWindow(host.form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) z.push_back(w);
  EXPECT_EQ(std::vector<HWND>(z.end() - 3, z.end()), (std::vector<HWND>{line, frame, group}));
  // The host is not the form that holds the line, so the call must refuse.
  EXPECT_FALSE(JFEDORDERONEBKGDWINDOW(host.frame, line, SearchBackground, &objects[0]));
  bkgdOrder.clear();
}

TEST_F(FormEditorWindows, LineAndFrameRectanglesComeBackAsGiven) {
  Build(false);
  HWND frame = host.children[8], line = host.children[9];
  RECT set{50, 60, 150, 90}, got{};
  EXPECT_EQ(SendMessage(frame, 1036, 0, reinterpret_cast<LPARAM>(&set)), 1);
  SendMessage(frame, 1037, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_TRUE(EqualRect(&set, &got));
  // The ends must come back unsorted, as the direction of the line would be lost otherwise. The
  // window itself gets the sorted box: left is the smaller of 200 and 100, top the smaller of 50
  // and 120.
  RECT ends{200, 50, 100, 120};  // from right to left, downwards
  EXPECT_EQ(SendMessage(line, 1032, 0, reinterpret_cast<LPARAM>(&ends)), 1);
  SendMessage(line, 1033, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_TRUE(EqualRect(&ends, &got));
  RECT in;
  JFEDGETWINDOWRECTINPARENT(line, &in);
  EXPECT_EQ(in.left, 100);
  EXPECT_EQ(in.top, 50);
  EXPECT_EQ(JFEDGETFORMPOINT(line, 1).x, 0);
}

TEST(FormEditorPainting, LinesAndFramesByStyle) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context and not from dc: a new memory context holds a one-pixel
  // monochrome bitmap, and a bitmap compatible with that would have no colours to test.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 40);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  ReleaseDC(nullptr, screen);
  RECT all{0, 0, 40, 40};
  auto clear = [&] { FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); };
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  // Solid frames are drawn in the text colour of the device context, so it is set to the black
  // that the checks look for.
  SetTextColor(dc, black);

  clear();
  RECT frame{5, 5, 35, 35};
  JFEDFRAMEPAINT(dc, &frame, JFED_STYLE_SOLID | 2);
  // The right and bottom of a rectangle lie outside it, so a frame from 5 to 35 covers pixels 5 to
  // 34. At width 2 the left edge takes columns 5 and 6, and 7 is already the inside.
  EXPECT_EQ(GetPixel(dc, 5, 20), black);
  EXPECT_EQ(GetPixel(dc, 6, 20), black);   // two pixels wide
  EXPECT_EQ(GetPixel(dc, 7, 20), white);
  EXPECT_EQ(GetPixel(dc, 34, 34), black);
  EXPECT_EQ(GetPixel(dc, 20, 20), white);  // the inside is left alone

  clear();
  JFEDFRAMEPAINT(dc, &frame, 2);  // "none" draws nothing
  EXPECT_EQ(GetPixel(dc, 5, 20), white);

  clear();
  JFEDFRAMEPAINT(dc, &frame, JFED_STYLE_DROPSHADOW | 2);
  EXPECT_EQ(GetPixel(dc, 5, 20), black);
  // The drop shadow shows at the right edge, in the system's shadow colour, while the left edge
  // stays in the text colour.
  EXPECT_EQ(GetPixel(dc, 34, 20), GetSysColor(COLOR_BTNSHADOW));

  // Rounded corners: the corner itself stays blank, the edges are drawn.
  clear();
  JFEDFRAMEPAINT(dc, &frame, JFED_STYLE_SOLID | JFED_STYLE_ROUNDED | 1);
  EXPECT_EQ(GetPixel(dc, 5, 5), white);
  EXPECT_EQ(GetPixel(dc, 34, 34), white);
  EXPECT_EQ(GetPixel(dc, 20, 5), black);
  EXPECT_EQ(GetPixel(dc, 5, 20), black);
  EXPECT_EQ(GetPixel(dc, 34, 20), black);
  EXPECT_EQ(GetPixel(dc, 20, 20), white);

  clear();
  // The rectangle has no height: the line's thickness comes from the style alone. An etched line
  // of width 1 takes two rows, the shadow at 20 and the highlight at 21.
  RECT across{2, 20, 38, 20};
  JFEDLINEPAINT(dc, &across, JFED_STYLE_ETCHED | 1);
  EXPECT_EQ(GetPixel(dc, 20, 20), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, 20, 21), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, 20, 23), white);

  // The old bitmap goes back in first, because GDI does not delete a bitmap that is still selected
  // into a device context.
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// Lines, frames and pictures draw with the style message 1025 gives them, not their
// window style, and answer it nonzero; a line's window follows its new width.
TEST_F(FormEditorWindows, DrawnKindsTakeTheirStyleFromMessage1025) {
  // Builds its own form instead of calling Build, because the frame and line must start with a
  // window style of 0 so that what is drawn later can only come from the message.
  host.frame = MakeHost(640, 480);
  host.form = MakeForm(host.frame, 0, 0x40300000 | WS_VISIBLE, {0, 0, 600, 400}, &objects[0]);
  HWND frame = Child(JFED_KIND_FRAME, 1, 0, {20, 20, 120, 100}, false);
  HWND line = Child(JFED_KIND_LINE, 2, 0, {20, 200, 300, 201}, false);
  HWND picture = Child(JFED_KIND_PICTURE, 3, 0, {300, 20, 400, 100}, false);
  ASSERT_TRUE(frame && line && picture);
  auto pixel = [](HWND w, int x, int y) {
    // Paints what is pending before reading; without it the pixel could still be from before the
    // style change.
    UpdateWindow(w);
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  };
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_NE(pixel(frame, 50, 0), text);  // the window style names no frame kind
  EXPECT_NE(SendMessage(frame, 1025, 1, JFED_STYLE_SOLID | JFED_STYLE_ROUNDED | 2), 0);
  EXPECT_EQ(pixel(frame, 50, 0), text);
  EXPECT_EQ(pixel(frame, 50, 1), text);
  EXPECT_EQ(pixel(frame, 0, 40), text);
  EXPECT_NE(pixel(frame, 0, 0), text);  // rounded away
  // The frame is 100 by 80 pixels, so 99, 79 is its last pixel, the corner opposite 0, 0.
  EXPECT_NE(pixel(frame, 99, 79), text);

  // Both ends lie at y 200, so the height of 4 checked below can only come from the width in the
  // style.
  RECT ends{20, 200, 300, 200};
  SendMessage(line, 1032, 0, reinterpret_cast<LPARAM>(&ends));
  EXPECT_NE(SendMessage(line, 1025, 1, JFED_STYLE_SOLID | 4), 0);
  RECT r;
  JFEDGETWINDOWRECTINPARENT(line, &r);
  EXPECT_EQ(r.bottom - r.top, 4);
  RECT back{};
  SendMessage(line, 1033, 0, reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(back.left, 20);
  EXPECT_EQ(back.top, 200);
  EXPECT_EQ(back.right, 300);

  // A picture starts with a system border. Message 1025 takes that border away, and from then on
  // the frame is painted inside the client area, which is why the pixels at its edge are read.
  EXPECT_TRUE(GetWindowLong(picture, GWL_STYLE) & WS_BORDER);
  EXPECT_NE(SendMessage(picture, 1025, 1, 0), 0);  // "none": no border either
  EXPECT_FALSE(GetWindowLong(picture, GWL_STYLE) & WS_BORDER);
  EXPECT_NE(SendMessage(picture, 1025, 1, JFED_STYLE_SOLID | 1), 0);
  GetClientRect(picture, &r);
  EXPECT_EQ(pixel(picture, r.right / 2, 0), text);
  EXPECT_EQ(pixel(picture, 0, 0), text);
  // A static text is not one of the drawn kinds and must answer 0, which tells the sender that the
  // style was not taken.
  EXPECT_EQ(SendMessage(Child(JFED_KIND_STATIC, 4, 0, {0, 0, 10, 10}, false), 1025, 0, JFED_STYLE_SOLID), 0);
}

// A child without a background of its own shows what lies behind it (a frame with a
// background, else the form); frames and lines, behind the others, never paint over them.
TEST_F(FormEditorWindows, ChildrenWithoutColoursShowWhatLiesBehind) {
  host.frame = MakeHost(640, 480);
  host.form = MakeForm(host.frame, 0, 0x40300000 | WS_VISIBLE, {0, 0, 600, 400}, &objects[0]);
  const COLORREF page = RGB(192, 192, 192), white = RGB(255, 255, 255);
  JFEDSETWINDOWCOLORS(host.form, 0, page, TRUE);
  // The layout carries the test: inside and field lie within box, outside lies below both frames
  // on the bare form, and hollow has no child over it.
  HWND box = Child(JFED_KIND_FRAME, 1, JFED_STYLE_SOLID | 1, {10, 10, 300, 200}, false);
  HWND hollow = Child(JFED_KIND_FRAME, 2, JFED_STYLE_SOLID | 1, {320, 10, 500, 200}, false);
  HWND inside = Child(JFED_KIND_STATIC, 3, 0, {20, 20, 100, 40}, false);
  HWND outside = Child(JFED_KIND_STATIC, 4, 0, {20, 300, 100, 320}, false);
  HWND field = Child(JFED_KIND_FIELD, 5, 0, {20, 60, 200, 80}, false);
  ASSERT_TRUE(box && hollow && inside && outside && field);
  JFEDSETWINDOWCOLORS(box, 0, white, FALSE);
  JFEDSETWINDOWCOLORS(hollow, 0, JFED_NOCOLOR, FALSE);
  for (HWND w : {inside, outside}) JFEDSETWINDOWCOLORS(w, JFED_NOCOLOR, JFED_NOCOLOR, FALSE);
  // The frames were created first and are now sent to the back, so that the other children lie in
  // front of them as on a real form.
  for (HWND w : {box, hollow}) SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Starting values that match none of the expected colours, so a call that fills in nothing is
  // noticed.
  COLORREF text = 1, back = 1;
  JFEDGETWINDOWCOLORS(inside, &text, &back);
  EXPECT_EQ(text, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(back, white);
  JFEDGETWINDOWCOLORS(outside, &text, &back);
  EXPECT_EQ(back, page);
  LOGBRUSH lb{};
  ASSERT_GT(GetObject(JFEDGETWINDOWBRUSH(outside), sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, page);

  auto pixel = [](HWND w, int x, int y) {
    // The parent is painted first: a hollow frame shows what the form has drawn under it, so the
    // form's pixels must be there before the child's are read.
    UpdateWindow(GetParent(w));
    UpdateWindow(w);
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  };
  EXPECT_EQ(pixel(hollow, 90, 90), page);  // hollow: the form shows through
  // In the box's own coordinates the field covers about 10 to 190 across and 50 to 70 down, so
  // 150, 150 is clear of it and shows the box's background.
  EXPECT_EQ(pixel(box, 150, 150), white);
  COLORREF fieldInside = pixel(field, 5, 10);
  // The frame redrawn alone leaves the field in front of it as it was.
  SendMessage(box, JFEDM_SETDRAWSTYLE, 1, JFED_STYLE_SOLID | 2);
  JFEDSETWINDOWCOLORS(box, 0, RGB(255, 0, 0), TRUE);
  UpdateWindow(box);
  // A frame painting over its siblings would turn this pixel red. The check after it shows that
  // the box really was repainted, so an unchanged field is not just the result of nothing having
  // been drawn.
  EXPECT_EQ(pixel(field, 5, 10), fieldInside);
  EXPECT_EQ(pixel(box, 150, 150), RGB(255, 0, 0));
}

}  // namespace
