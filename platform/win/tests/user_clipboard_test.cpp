// The clipboard: ownership, immediate and delayed rendering and the order of the
// owner's messages, formats, and freeing of the data.
#include <cstring>
#include <string>

#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;

// An owner that renders CF_TEXT on request.
static int g_renders;
// LoggingProc runs first, so a render request is in the log ahead of anything the rendering itself
// causes. Its result is returned unchanged for every message, including the two handled here.
static LRESULT CALLBACK RenderingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  LRESULT r = LoggingProc(h, m, w, l);
  if (m == WM_RENDERFORMAT && w == CF_TEXT) {
    ++g_renders;
    // Six bytes hold the five letters of "hello" and the terminating null, which Text needs
    // because it reads the block as a C string. There is no GlobalFree here: once SetClipboardData
    // succeeds, the block belongs to the clipboard.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 6);
    std::memcpy(GlobalLock(g), "hello", 6);
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
  }
  // Sends itself the single-format request, so WM_RENDERFORMAT follows WM_RENDERALLFORMATS in the
  // log. Any other promised format stays unrendered.
  if (m == WM_RENDERALLFORMATS) SendMessage(h, WM_RENDERFORMAT, CF_TEXT, 0);
  return r;
}

class ClipboardTest : public UserTest {
 protected:
  // The clipboard is not tied to a test's windows, so contents left by one test would reach the
  // next unless emptied here. Clear comes last to drop whatever the registration and the emptying
  // logged.
  void SetUp() override {
    UserTest::SetUp();
    ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = RenderingProc, .lpszClassName = "ClipOwner"}));
    g_renders = 0;
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    Clear();
  }
  static HWND Owner() {
    return CreateWindow("ClipOwner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  // Copies the characters, so the result stays valid after the unlock. A handle that cannot be
  // locked yields an empty string, and the caller's comparison fails instead of reading through
  // null.
  static std::string Text(HANDLE h) {
    auto* p = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)));
    std::string s = p ? p : "";
    GlobalUnlock(static_cast<HGLOBAL>(h));
    return s;
  }
};

TEST_F(ClipboardTest, DelayedRenderingOnDemand) {
  HWND owner = Owner();
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  // A null handle promises the format. Null is also the return value here, so the promise is
  // confirmed by IsClipboardFormatAvailable further down.
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardOwner(), owner);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

  HWND reader = Overlapped();
  ASSERT_TRUE(OpenClipboard(reader));
  EXPECT_FALSE(OpenClipboard(owner));  // open elsewhere
  EXPECT_EQ(GetOpenClipboardWindow(), reader);
  Clear();
  // The first read makes the owner render and store a block; the second finds that block. Hence
  // one message, one count in g_renders and equal handles.
  HANDLE first = GetClipboardData(CF_TEXT);
  HANDLE second = GetClipboardData(CF_TEXT);
  EXPECT_TRUE(Sequence({{WM_RENDERFORMAT, owner, CF_TEXT}}));  // rendered once
  EXPECT_EQ(g_renders, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Text(first), "hello");
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  CloseClipboard();
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // only while open
}

TEST_F(ClipboardTest, RenderAllBeforeTheOwnerGoesAndDestroyOnEmpty) {
  HWND owner = Owner();
  UINT custom = RegisterClipboardFormat("Orvek:QueryDef");
  OpenClipboard(owner);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, nullptr);
  SetClipboardData(custom, nullptr);  // promised, never rendered
  CloseClipboard();
  Clear();
  DestroyWindow(owner);
  // WM_RENDERALLFORMATS while the owner is whole, then its destruction.
  std::vector<Logged> kept;
  // Destroying a window logs other messages too. The four of interest are kept in their original
  // order and put back into the log, which Sequence checks.
  for (auto& l : Log())
    if (l.msg == WM_RENDERALLFORMATS || l.msg == WM_RENDERFORMAT || l.msg == WM_DESTROY ||
        l.msg == WM_NCDESTROY)
      kept.push_back(l);
  Log() = kept;
  EXPECT_TRUE(Sequence({{WM_RENDERALLFORMATS, owner},
                        {WM_RENDERFORMAT, owner, CF_TEXT},
                        {WM_DESTROY, owner},
                        {WM_NCDESTROY, owner}}));
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(custom));  // dropped: nobody can render it
  OpenClipboard(nullptr);
  EXPECT_EQ(Text(GetClipboardData(CF_TEXT)), "hello");
  CloseClipboard();

  // The next owner's EmptyClipboard tells the previous owner.
  HWND a = Owner(), b = Owner();
  // Emptying, not merely opening, makes a the owner. Clear then leaves only what b's turn causes.
  OpenClipboard(a);
  EmptyClipboard();
  CloseClipboard();
  Clear();
  OpenClipboard(b);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_TRUE(Sequence({{WM_DESTROYCLIPBOARD, a}}));
  EXPECT_EQ(GetClipboardOwner(), b);
}

TEST_F(ClipboardTest, EmptyFreesTheDataBlocks) {
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
  HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
  // Replacing a format's data frees the old block.
  HGLOBAL replacement = GlobalAlloc(GMEM_MOVEABLE, 4);
  // The second block replaces the first under the same format, so the count below is 2, CF_TEXT
  // and CF_DIB, not 3. GlobalSize gives 0 for a freed handle.
  SetClipboardData(CF_DIB, other);
  SetClipboardData(CF_DIB, replacement);
  EXPECT_EQ(GlobalSize(other), 0u);
  EXPECT_EQ(CountClipboardFormats(), 2);
  EmptyClipboard();
  EXPECT_EQ(GlobalSize(text), 0u);  // freed
  EXPECT_EQ(GlobalSize(replacement), 0u);
  EXPECT_EQ(CountClipboardFormats(), 0);
  CloseClipboard();
  // Writing needs the clipboard open; a promise needs an owner.
  HGLOBAL late = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_EQ(SetClipboardData(CF_TEXT, late), nullptr);
  // The refused call did not take the block over, so it is still the test's to free.
  GlobalFree(late);
  OpenClipboard(nullptr);
  EmptyClipboard();
  // Null comes back for an accepted promise as well, so the availability check on the next line is
  // what shows the refusal.
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(EmptyClipboard());
}

TEST_F(ClipboardTest, FormatsAndNames) {
  UINT a = RegisterClipboardFormat("Orvek:ColumnSettings");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("orvek:columnsettings"), a);
  UINT b = RegisterClipboardFormat("Rich Text Format");
  EXPECT_NE(a, b);
  char name[64];
  // The result counts characters without the terminating null: "Rich Text Format" has 16.
  EXPECT_EQ(GetClipboardFormatName(b, name, sizeof name), 16);
  EXPECT_STREQ(name, "Rich Text Format");
  // A buffer of 6 takes five characters and the null, cutting the name to "Orvek".
  EXPECT_EQ(GetClipboardFormatName(a, name, 6), 5);
  EXPECT_STREQ(name, "Orvek");
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);

  HWND owner = Owner();
  OpenClipboard(owner);
  EmptyClipboard();
  SetClipboardData(b, nullptr);
  SetClipboardData(CF_TEXT, nullptr);
  SetClipboardData(a, nullptr);
  std::vector<UINT> order;
  // Zero starts the walk and zero ends it. Formats come in the order they were set, so b precedes
  // a although a was registered first.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) order.push_back(f);
  EXPECT_EQ(order, (std::vector<UINT>{b, CF_TEXT, a}));
  UINT wanted[] = {CF_DIB, a, CF_TEXT};
  // The caller's list decides, not the clipboard's order: CF_DIB is absent, so a wins over
  // CF_TEXT, which was set before it. With no match on a clipboard that holds data the answer is
  // -1.
  EXPECT_EQ(GetPriorityClipboardFormat(wanted, 3), static_cast<int>(a));
  UINT none[] = {CF_DIB};
  EXPECT_EQ(GetPriorityClipboardFormat(none, 1), -1);
  CloseClipboard();
}

}  // namespace
