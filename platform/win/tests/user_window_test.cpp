// Windows: creation and destruction sequences, classes, the tree, words, properties,
// subclassing and text.
#include <cstring>
#include <string>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;

// Pins down how windows are created, found, changed and destroyed, largely by comparing the
// messages they receive with an expected list. Overlapped and Child make windows that log their
// messages; a test sets up its windows, calls Clear, acts, and hands the expected list to
// Sequence. Where a test needs a procedure with behaviour of its own, it registers a class or
// subclasses a window, and that procedure exchanges data with the test through static variables.
// These must be set before the call that triggers the messages, because the procedure runs inside
// that call.
TEST_F(UserTest, CreationSequences) {
  // WM_GETMINMAXINFO comes before WM_NCCREATE, but just for windows with a thick frame:
  // WS_OVERLAPPEDWINDOW includes one, WS_POPUP | WS_BORDER does not. A procedure must therefore
  // cope with a message that arrives ahead of WM_NCCREATE.
  struct Case {
    const char* name;
    DWORD style;
    bool child;
    std::vector<UINT> expected;
  } cases[] = {
      {"hidden overlapped", WS_OVERLAPPEDWINDOW, false,
       {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"hidden popup without thick frame", WS_POPUP | WS_BORDER, false,
       {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"visible overlapped activates", WS_OVERLAPPEDWINDOW | WS_VISIBLE, false,
       {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
        WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
        WM_SETFOCUS, WM_WINDOWPOSCHANGED}},
      {"visible child", WS_CHILD | WS_VISIBLE, true,
       {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY,
        WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cleanup();
    // The parent is made before Clear, so its own creation messages stay out of the comparison.
    HWND parent = c.child ? Overlapped(WS_OVERLAPPEDWINDOW) : nullptr;
    Clear();
    HWND hwnd = c.child ? Child(parent, 7, c.style)
                        : CreateWindow(kLogClass, "w", c.style, 10, 10, 200, 100, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    std::vector<Expect> want;
    // WM_PARENTNOTIFY is the one message in these lists that goes to the parent; the rest go to
    // the new window.
    for (UINT m : c.expected) want.push_back({m, m == WM_PARENTNOTIFY ? parent : hwnd});
    EXPECT_TRUE(Sequence(want));
  }
}

TEST_F(UserTest, CreateParameters) {
  // WM_PARENTNOTIFY carries the event and (child, id); the creation record the
  // parameter, text and class.
  HWND parent = Overlapped();
  int marker = 0;
  // A local class cannot reach the automatic variables of the function around it, so the procedure
  // leaves its findings in statics. The record is copied during WM_CREATE because lParam points to
  // it for the length of that message.
  static CREATESTRUCT seen;
  static LPVOID seenParam;
  struct Local {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_CREATE) {
        seen = *reinterpret_cast<CREATESTRUCT*>(l);
        seenParam = seen.lpCreateParams;
      }
      return LoggingProc(h, m, w, l);
    }
  };
  WNDCLASS wc{};
  wc.lpfnWndProc = Local::Proc;
  wc.lpszClassName = "ParamWindow";
  ASSERT_TRUE(RegisterClass(&wc));
  Clear();
  // The class was registered as "ParamWindow", so this also shows that class names compare without
  // case. For a WS_CHILD window the menu argument is the control id, here 42.
  HWND child = CreateWindow("PARAMWINDOW", "Name", WS_CHILD, 1, 2, 30, 40, parent,
                            WordToHandle<HMENU>(42), nullptr, &marker);
  ASSERT_TRUE(child);
  EXPECT_EQ(seenParam, &marker);
  EXPECT_EQ(seen.x, 1);
  EXPECT_EQ(seen.cy, 40);
  EXPECT_EQ(seen.hwndParent, parent);
  EXPECT_STREQ(seen.lpszName, "Name");
  // The parent and the child write to the same log, so the notification has to be picked out by
  // its message.
  const Logged* notify = nullptr;
  for (auto& l : Log())
    if (l.msg == WM_PARENTNOTIFY) notify = &l;
  ASSERT_TRUE(notify);
  EXPECT_EQ(notify->wParam, WPARAM(WM_CREATE));
  EXPECT_EQ(LOWORD(notify->lParam), HandleToWord(child));
  EXPECT_EQ(HIWORD(notify->lParam), 42);
  EXPECT_EQ(GetWindowWord(child, GWW_ID), 42);
  char text[16];
  // The answer counts the characters without the closing NUL.
  EXPECT_EQ(GetWindowText(child, text, sizeof text), 4);
  EXPECT_STREQ(text, "Name");
  // The window has to go first, since a class with a live window cannot be unregistered.
  DestroyWindow(child);
  EXPECT_TRUE(UnregisterClass("ParamWindow", nullptr));
}

// A class whose procedure refuses creation at one step.
static UINT g_refuseAt;
// Takes precedence over g_refuseAt when WM_CREATE arrives.
static bool g_destroyInCreate;
// Logs before deciding, so the refused message itself appears in the log. The answer of
// LoggingProc is dropped, because the value returned from here decides whether creation goes on.
static LRESULT CALLBACK RefusingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  LoggingProc(h, m, w, l);
  if (m == WM_CREATE && g_destroyInCreate) {
    DestroyWindow(h);
    // 0 means that creation may continue, so a null answer from CreateWindow must come from
    // noticing that the window is gone.
    return 0;
  }
  // The two steps refuse with different values: WM_NCCREATE with 0, WM_CREATE with -1.
  if (m == g_refuseAt) return m == WM_CREATE ? -1 : 0;
  return DefWindowProc(h, m, w, l);
}

TEST_F(UserTest, RefusedCreationDestroysAndAnswersNull) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RefusingProc;
  wc.lpszClassName = "Refusing";
  ASSERT_TRUE(RegisterClass(&wc));
  // The clean-up matches how far creation got. Refused at WM_NCCREATE, the window never saw
  // WM_CREATE and so gets no WM_DESTROY; refused at WM_CREATE, it gets both destruction messages.
  struct Case {
    UINT refuseAt;
    std::vector<UINT> expected;
  } cases[] = {
      {WM_NCCREATE, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(MessageName(c.refuseAt));
    g_destroyInCreate = false;
    g_refuseAt = c.refuseAt;
    Clear();
    HWND h = CreateWindow("Refusing", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
    EXPECT_EQ(h, nullptr);
    std::vector<Expect> want;
    // No window is named in the expectation, because CreateWindow answered null and the test has
    // no handle to compare.
    for (UINT m : c.expected) want.push_back({m});
    EXPECT_TRUE(Sequence(want));
  }
  // A window that destroys itself during WM_CREATE is no window either.
  g_refuseAt = 0;
  g_destroyInCreate = true;
  EXPECT_EQ(CreateWindow("Refusing", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                         nullptr),
            nullptr);
  g_destroyInCreate = false;
  // No window of the class is left, so it can go.
  EXPECT_TRUE(UnregisterClass("Refusing", nullptr));
}

TEST_F(UserTest, DefaultPositionAndSize) {
  // CW_USEDEFAULT as x makes the y argument irrelevant, and as width it does the same for the
  // height; hence the zeros.
  HWND a = CreateWindow(kLogClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                        nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindow(kLogClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                        nullptr, nullptr, nullptr, nullptr);
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  // The multiplication comes first to keep the integer arithmetic exact: a width of 1024 gives
  // 1024 * 3 / 4 = 768, and a height of 768 gives 576.
  EXPECT_EQ(ra.right - ra.left, cx * 3 / 4);
  EXPECT_EQ(ra.bottom - ra.top, cy * 3 / 4);
  EXPECT_GT(rb.left, ra.left);  // cascaded
  EXPECT_GT(rb.top, ra.top);
  // A child with CW_USEDEFAULT sits at 0,0 with no size.
  HWND c = CreateWindow(kLogClass, "", WS_CHILD, CW_USEDEFAULT, 5, CW_USEDEFAULT, 5, a, nullptr,
                        nullptr, nullptr);
  RECT rc;
  GetClientRect(c, &rc);
  EXPECT_EQ(rc.right, 0);
  // Mapping the child's own origin into the parent's client area yields the child's position
  // there.
  POINT pt{0, 0};
  MapWindowPoints(c, a, &pt, 1);
  EXPECT_EQ(pt.x, 0);
}

TEST_F(UserTest, DestroyOrderWithChildrenAndOwnedWindows) {
  HWND top = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Child(top, 1);
  HWND grandchild = Child(child, 2);
  // Without WS_CHILD the parent argument names an owner. The popup is no child of top, yet
  // GetParent answers the owner for it.
  HWND owned = CreateWindow(kLogClass, "owned", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, top,
                            nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetParent(owned), top);
  // Puts the focus in the deepest window, so the checks at the end show that it is given up along
  // with the tree.
  SetFocus(grandchild);
  Clear();
  Logging() = true;
  ASSERT_TRUE(DestroyWindow(top));
  // Only the destruction messages, in their order; activation moves away first.
  std::vector<Logged> kept;
  for (auto& l : Log())
    if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) kept.push_back(l);
  // Sequence reads the shared log, so the filtered list is put back there before the comparison.
  Log() = kept;
  // The owned window is finished completely before its owner begins. Within the tree WM_DESTROY
  // runs from the top down and WM_NCDESTROY from the bottom up: a parent can still reach its
  // children in WM_DESTROY, but they are gone by its WM_NCDESTROY.
  EXPECT_TRUE(Sequence({{WM_DESTROY, owned},
                        {WM_NCDESTROY, owned},
                        {WM_DESTROY, top},
                        {WM_DESTROY, child},
                        {WM_DESTROY, grandchild},
                        {WM_NCDESTROY, grandchild},
                        {WM_NCDESTROY, child},
                        {WM_NCDESTROY, top}}));
  for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(UserTest, DestroyingAChildNotifiesTheParentAndMovesTheFocus) {
  HWND top = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Child(top, 5);
  SetFocus(child);
  Clear();
  DestroyWindow(child);
  // The parent hears of it first, while the child is still whole. The child is then hidden and the
  // focus passes to the parent, both before WM_DESTROY, so the child does not hold the focus while
  // it is torn down.
  EXPECT_TRUE(Sequence({{WM_PARENTNOTIFY, top, WPARAM(WM_DESTROY)},
                        {WM_SHOWWINDOW, child, 0},
                        {WM_WINDOWPOSCHANGING, child},
                        {WM_WINDOWPOSCHANGED, child},
                        {WM_KILLFOCUS, child},
                        {WM_SETFOCUS, top},
                        {WM_DESTROY, child},
                        {WM_NCDESTROY, child}}));
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(UserTest, OwnedChildGoesWithItsOwner) {
  // As an MDI icon's title window: a child of the client, owned by the icon.
  HWND client = Overlapped();
  HWND icon = Child(client, 1);
  HWND title = Child(client, 2);
  // CreateWindow has one argument for parent or owner, and for a child it means the parent, so the
  // owner is set separately. The title is a sibling of the icon, and the owner link alone makes it
  // go when the icon goes.
  win::detail::SetWindowOwner(title, icon);
  EXPECT_EQ(GetWindow(title, GW_OWNER), icon);
  EXPECT_EQ(GetParent(title), client);  // a child's parent stays its parent
  DestroyWindow(icon);
  EXPECT_FALSE(IsWindow(title));
}

// The window that the procedure below destroys from inside WM_DESTROY; null when there is nothing
// to do.
static HWND g_other;
static LRESULT CALLBACK DestroyOtherOnDestroy(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY && g_other) {
    // The global is cleared before the nested calls, so if one of them brings WM_DESTROY here
    // again, the block is not entered a second time.
    HWND o = g_other;
    g_other = nullptr;
    DestroyWindow(o);
    DestroyWindow(h);  // again, while being destroyed: no harm
  }
  return DefWindowProc(h, m, w, l);
}

TEST_F(UserTest, DestroyFromInsideDestroy) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DestroyOtherOnDestroy;
  wc.lpszClassName = "DestroysOther";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND top = Overlapped();
  HWND a = CreateWindow("DestroysOther", "", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
  HWND b = Child(top, 2, WS_CHILD);
  // Destroying a removes its sibling b halfway through, so the child list of top changes during
  // the destruction. Both must be gone afterwards and the list empty.
  g_other = b;
  EXPECT_TRUE(DestroyWindow(a));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
}

TEST_F(UserTest, ClassLookupOrderAndRegistration) {
  // Tells which procedure saw WM_NCCREATE: 1 for the instance's class, 2 for the global one, 3 for
  // the system's.
  static int which;
  struct P {
    static LRESULT CALLBACK App(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_NCCREATE) which = 1;
      return DefWindowProc(h, m, w, l);
    }
    static LRESULT CALLBACK Global(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_NCCREATE) which = 2;
      return DefWindowProc(h, m, w, l);
    }
    static LRESULT CALLBACK System(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_NCCREATE) which = 3;
      return DefWindowProc(h, m, w, l);
    }
  };
  // A nonzero instance, to keep the application's class apart from the one registered with a null
  // instance.
  HINSTANCE inst = WordToHandle<HINSTANCE>(0x40);
  WNDCLASS wc{};
  wc.lpszClassName = "Shared.Name";
  wc.lpfnWndProc = P::System;
  // The same name is registered three times, as a system, a global and an instance class, and
  // these live side by side. A repeat is refused within the same kind, as the two registrations
  // answering 0 show.
  ASSERT_TRUE(win::detail::RegisterSystemClass(wc));
  wc.lpfnWndProc = P::Global;
  wc.style = CS_GLOBALCLASS;
  ATOM global = RegisterClass(&wc);
  ASSERT_TRUE(global);
  EXPECT_EQ(RegisterClass(&wc), 0);  // a second global class of that name
  wc.lpfnWndProc = P::App;
  wc.style = 0;
  wc.hInstance = inst;
  ASSERT_TRUE(RegisterClass(&wc));
  EXPECT_EQ(RegisterClass(&wc), 0);

  // Resets the marker first, so a creation that reaches none of the three procedures answers 0 and
  // not the result of the call before.
  auto create = [](HINSTANCE i) {
    which = 0;
    HWND h = CreateWindow("shared.name", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, i, nullptr);
    DestroyWindow(h);
    return which;
  };
  EXPECT_EQ(create(inst), 1);     // the instance's own class first
  EXPECT_EQ(create(nullptr), 2);  // then the global one
  EXPECT_TRUE(UnregisterClass("Shared.Name", nullptr));
  EXPECT_EQ(create(nullptr), 3);  // then the system's
  EXPECT_TRUE(UnregisterClass("Shared.Name", inst));
  EXPECT_EQ(create(inst), 3);
  EXPECT_FALSE(UnregisterClass("Shared.Name", nullptr));  // system classes stay

  // A class with a live window cannot go; the class atom names it too.
  wc.lpszClassName = "Busy";
  wc.hInstance = nullptr;
  ATOM busy = RegisterClass(&wc);
  // An atom takes the place of the class name here, so the lookup must tell a small integer from a
  // string pointer.
  HWND h = CreateWindow(MAKEINTATOM(busy), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                        nullptr);
  ASSERT_TRUE(h);
  EXPECT_FALSE(UnregisterClass("Busy", nullptr));
  EXPECT_EQ(GetClassWord(h, GCW_ATOM), busy);
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("Busy", nullptr));
  EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                         nullptr),
            nullptr);
}

TEST_F(UserTest, ClassWordsAndInfo) {
  HWND h = Overlapped();
  // The class reserves 8 extra bytes for each window and 4 for the class; the range checks in this
  // test and the next rest on these sizes.
  EXPECT_EQ(GetClassWord(h, GCW_CBWNDEXTRA), 8);
  EXPECT_EQ(GetClassWord(h, GCW_CBCLSEXTRA), 4);
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_TRUE(wait);
  EXPECT_EQ(LoadCursor(nullptr, IDC_WAIT), wait);  // the same shape, the same handle
  WORD old = SetClassWord(h, GCW_HCURSOR, HandleToWord(wait));
  EXPECT_EQ(old, 0);
  EXPECT_EQ(GetClassWord(h, GCW_HCURSOR), HandleToWord(wait));
  // A system colour stands in for a brush as its index plus one, which keeps colour index 0
  // distinct from no brush.
  SetClassWord(h, GCW_HBRBACKGROUND, COLOR_BTNFACE + 1);
  WNDCLASS wc;
  ASSERT_TRUE(GetClassInfo(nullptr, kLogClass, &wc));
  EXPECT_EQ(wc.hCursor, wait);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wc.hbrBackground), uintptr_t(COLOR_BTNFACE + 1));
  EXPECT_EQ(wc.lpfnWndProc, &LoggingProc);
  // Class words are shared by the windows of the class, so both go back to 0 for whatever uses the
  // class next.
  SetClassWord(h, GCW_HCURSOR, 0);
  SetClassWord(h, GCW_HBRBACKGROUND, 0);
  // Class extra bytes: in range only.
  SetClassLong(h, 0, 0x12345678);
  // The low word is stored first, so the word at offset 2 is 0x1234. A long at offset 2 would need
  // bytes 2 to 5 and a word at 3 bytes 3 and 4, both past the 4 bytes there are, so the write
  // changes nothing and the read answers 0.
  EXPECT_EQ(GetClassLong(h, 0), 0x12345678);
  EXPECT_EQ(GetClassWord(h, 2), 0x1234);
  EXPECT_EQ(SetClassLong(h, 2, 1), 0);
  EXPECT_EQ(GetClassWord(h, 3), 0);
  SetClassLong(h, 0, 0);
  char name[32];
  // The size includes the closing NUL: 4 bytes hold three characters.
  EXPECT_EQ(GetClassName(h, name, 4), 3);
  EXPECT_STREQ(name, "Log");
}

TEST_F(UserTest, WindowWordsAndLongs) {
  HWND top = Overlapped();
  HWND child = Child(top, 9);
  // Extra bytes start zeroed and overlap as bytes.
  EXPECT_EQ(GetWindowLong(child, 0), 0);
  SetWindowWord(child, 0, 0xBEEF);
  SetWindowWord(child, 2, 0x1234);
  // The word at offset 0 is the low half and the one at offset 2 the high half.
  EXPECT_EQ(GetWindowLong(child, 0), 0x1234BEEF);
  // The setters answer the previous value, here the initial zero.
  EXPECT_EQ(SetWindowLong(child, 4, 7), 0);
  EXPECT_EQ(GetWindowLong(child, 4), 7);
  // Out of range reads answer 0 and writes change nothing.
  EXPECT_EQ(GetWindowWord(child, 7), 0);
  EXPECT_EQ(SetWindowWord(child, 7, 5), 0);
  EXPECT_EQ(GetWindowLong(child, 6), 0);
  // In a 64-bit build a pointer fills the 8 extra bytes, so this also overwrites the 7 stored at
  // offset 4.
  SetWindowLongPtr(child, 0, reinterpret_cast<LONG_PTR>(&top));
  EXPECT_EQ(GetWindowLongPtr(child, 0), reinterpret_cast<LONG_PTR>(&top));

  EXPECT_EQ(GetWindowWord(child, GWW_ID), 9);
  SetWindowWord(child, GWW_ID, 10);
  EXPECT_EQ(GetWindowWord(child, GWW_ID), 10);
  EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), HandleToWord(top));
  DWORD style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
  EXPECT_TRUE(style & WS_CHILD);
  // Styles change directly, without messages.
  Clear();
  SetWindowLong(child, GWL_STYLE, static_cast<LONG>(style & ~WS_VISIBLE));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_TRUE(Log().empty());
}

// Subclassing: each layer records itself and passes on with CallWindowProc.
static std::string g_trail;
// Each layer keeps its own predecessor. With one shared variable, the inner procedure would end up
// calling itself.
static WNDPROC g_outerPrev, g_innerPrev;
static LRESULT CALLBACK InnerSub(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_trail += "inner;";
  return CallWindowProc(g_innerPrev, h, m, w, l);
}
static LRESULT CALLBACK OuterSub(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_trail += "outer;";
  return CallWindowProc(g_outerPrev, h, m, w, l);
}

TEST_F(UserTest, SubclassingChain) {
  HWND h = Overlapped();
  // The 32-bit form answers a token that CallWindowProc and SetWindowLong accept.
  LONG original = GetWindowLong(h, GWL_WNDPROC);
  ASSERT_NE(original, 0);
  g_innerPrev = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC,
                                                          reinterpret_cast<LONG_PTR>(InnerSub)));
  EXPECT_EQ(g_innerPrev, &LoggingProc);
  // Installed second, so it runs first and its predecessor is InnerSub. The trail "outer;inner;"
  // shows that order, and the single WM_USER in the log shows that the message reached the class
  // procedure once.
  g_outerPrev = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC,
                                                          reinterpret_cast<LONG_PTR>(OuterSub)));
  EXPECT_EQ(g_outerPrev, &InnerSub);
  g_trail.clear();
  Clear();
  SendMessage(h, WM_USER, 1, 2);
  EXPECT_EQ(g_trail, "outer;inner;");
  EXPECT_TRUE(Sequence({{WM_USER, h, 1}}));
  // Unwinding in reverse order restores the class procedure; the token also works.
  SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_outerPrev));
  SetWindowLong(h, GWL_WNDPROC, original);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&LoggingProc));
  // A 32-bit value that is no procedure token is refused.
  EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&LoggingProc));
  // CallWindowProc with a token cast to a procedure.
  Clear();
  // Widened to a pointer, the token is still no address, so CallWindowProc has to recognise it
  // before making the call.
  CallWindowProc(reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(original)), h, WM_USER, 3, 0);
  EXPECT_TRUE(Sequence({{WM_USER, h, 3}}));
}

static BOOL CALLBACK CollectProps(HWND, LPCSTR name, HANDLE data) {
  // A property name can be a string or an atom carried in the pointer. The test must come first,
  // because an atom is no address to read characters from. Atoms are written as "#" and the
  // decimal value, so 0xC123 becomes "#49443".
  std::string n = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name))
                                       : std::string(name);
  g_trail += n + "=" + std::to_string(reinterpret_cast<uintptr_t>(data)) + ";";
  // TRUE keeps the enumeration going.
  return TRUE;
}

TEST_F(UserTest, Properties) {
  HWND h = Overlapped();
  auto data = [](uintptr_t v) { return reinterpret_cast<HANDLE>(v); };
  EXPECT_TRUE(SetProp(h, "SYSADM.CUSTOMERS", data(1)));
  EXPECT_TRUE(SetProp(h, "DlgInput", data(2)));
  EXPECT_TRUE(SetProp(h, MAKEINTATOM(0xC123), data(3)));
  EXPECT_EQ(GetProp(h, "sysadm.customers"), data(1));  // names compare without case
  EXPECT_TRUE(SetProp(h, "DLGINPUT", data(4)));        // replaces
  EXPECT_EQ(GetProp(h, "DlgInput"), data(4));
  EXPECT_EQ(GetProp(h, MAKEINTATOM(0xC123)), data(3));
  EXPECT_EQ(GetProp(h, "Missing"), nullptr);
  g_trail.clear();
  EnumProps(h, CollectProps);
  // The newest property comes first. Setting "DLGINPUT" replaced the value 2 by 4 but kept the
  // entry's place and its first spelling.
  EXPECT_EQ(g_trail, "#49443=3;DlgInput=4;SYSADM.CUSTOMERS=1;");
  // A name and its atom are the same property.
  ATOM atom = GlobalAddAtom("LISTDATAPROP");
  EXPECT_TRUE(SetProp(h, "listdataprop", data(6)));
  EXPECT_EQ(GetProp(h, MAKEINTATOM(atom)), data(6));
  EXPECT_EQ(GetProp(h, "#49443"), data(3));  // an integer atom's name
  // The property is removed while the atom still exists, since the atom is the name it is looked
  // up by.
  EXPECT_EQ(RemoveProp(h, MAKEINTATOM(atom)), data(6));
  GlobalDeleteAtom(atom);
  EXPECT_EQ(RemoveProp(h, "Dlginput"), data(4));
  EXPECT_EQ(RemoveProp(h, "DlgInput"), nullptr);
  EXPECT_EQ(GetProp(h, "DlgInput"), nullptr);
  EXPECT_FALSE(SetProp(h, "", data(5)));
}

TEST_F(UserTest, TreeAndZOrder) {
  HWND top = Overlapped();
  HWND a = Child(top, 1), b = Child(top, 2), c = Child(top, 3);
  // Children in creation order from the top of the z-order.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  // The order from the top goes from a, b, c to c, a, b here, then back to a, b, c with
  // HWND_BOTTOM. Placing a behind b finally gives b, a, c, which the enumeration further down
  // relies on.
  BringWindowToTop(c);
  EXPECT_EQ(GetTopWindow(top), c);
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  // The second argument is the window that a is to follow, so a lands below b and not above it.
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  EXPECT_EQ(GetNextWindow(b, GW_HWNDNEXT), a);

  HWND inner = Child(a, 4);
  EXPECT_TRUE(IsChild(top, inner));
  EXPECT_FALSE(IsChild(b, inner));
  EXPECT_EQ(GetParent(inner), a);
  EXPECT_EQ(GetParent(top), nullptr);
  // Static so that the lambda can use it without a capture, as a lambda with captures does not
  // convert to a plain callback pointer. It keeps its contents between runs, hence the clear.
  static std::vector<HWND> seen;
  seen.clear();
  EnumChildWindows(
      top, [](HWND h, LPARAM) -> BOOL { seen.push_back(h); return TRUE; }, 0);
  // Each child is followed by its own descendants before the next sibling, so inner comes between
  // a and c.
  EXPECT_EQ(seen, (std::vector<HWND>{b, a, inner, c}));
  // SetParent answers the former parent.
  EXPECT_EQ(SetParent(inner, b), a);
  EXPECT_EQ(GetParent(inner), b);
  EXPECT_FALSE(SetParent(top, inner));  // never below its own descendant

  HWND other = Overlapped(WS_OVERLAPPEDWINDOW, "Other Title");
  EXPECT_EQ(FindWindow(kLogClass, "Other Title"), other);
  // A null class name matches windows of whatever class, leaving the title to decide.
  EXPECT_EQ(FindWindow(nullptr, "TOP"), top);  // titles compare without case too
  EXPECT_EQ(FindWindow("logwindow", "nothing"), nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), other);  // new top-level windows go on top
}

TEST_F(UserTest, TextThroughMessages) {
  HWND h = Overlapped();
  Clear();
  SetWindowText(h, "Report - Sales");
  EXPECT_TRUE(Sequence({{WM_SETTEXT, h}}));
  // 6 characters for "Report", 3 for " - " and 5 for "Sales" make 14.
  EXPECT_EQ(GetWindowTextLength(h), 14);
  char small[7];
  // Of the 7 bytes one goes to the NUL, which leaves the first 6 characters.
  EXPECT_EQ(GetWindowText(h, small, sizeof small), 6);  // truncated, terminated
  EXPECT_STREQ(small, "Report");
  EXPECT_EQ(GetWindowText(h, small, 0), 0);
  // A null text empties the title.
  SetWindowText(h, nullptr);
  EXPECT_EQ(GetWindowTextLength(h), 0);
}

TEST_F(UserTest, StaleHandlesFailCleanly) {
  HWND h = Overlapped();
  DestroyWindow(h);
  EXPECT_FALSE(IsWindow(h));
  // A handle whose window is gone makes these calls answer their failure value, and the second
  // destruction is no exception.
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  EXPECT_EQ(GetWindowWord(h, 0), 0);
  EXPECT_FALSE(SetProp(h, "x", nullptr));
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_EQ(SetFocus(h), nullptr);
  // The next windows do not take the dead window's handle at once.
  for (int i = 0; i < 100; ++i) {
    // Each window is destroyed again within its round, so freed handles keep becoming available.
    // Handles are narrow enough to be kept in a word and cannot stay unused for good; the delay
    // keeps a stale one from soon naming a different window.
    HWND n = Overlapped();
    EXPECT_NE(n, h);
    DestroyWindow(n);
  }
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
