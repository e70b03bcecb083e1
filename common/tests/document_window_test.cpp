// A file document's native data: the file it writes, read back behind a head, the
// temporary file gone whatever happened, and nothing for a file that fails or is too large;
// the kernel messages and yield messages every document answers alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"

namespace {

// OF_EXIST opens the file only to see that it is there and closes it again, so no handle is left
// over. An empty path counts as no file.
bool Exists(const std::string& path) {
  OFSTRUCT of;
  return !path.empty() && OpenFile(path.c_str(), &of, OF_EXIST) != HFILE_ERROR;
}

// The lambda plays the document's writer: it notes the path it was handed, writes the case's bytes
// there and returns the case's verdict. The noted path lets the test look for the file once the
// call is over.
TEST(DocNativeData, TheWrittenFileBehindItsHeadOrNothing) {
  struct Case {
    const char* name;
    bool writes;
    std::string bytes;
    const char* head;
    // The limit itself is already too large: with 10, nine bytes give a block and ten give none.
    LONG tooLarge;
    bool block;
  } cases[] = {
      {"file behind a head", true, "FILE", "HW", 10, true},
      {"file alone", true, "FILE", "", 10, true},
      {"one byte below the limit", true, std::string(9, 'x'), "", 10, true},
      {"at the limit", true, std::string(10, 'x'), "", 10, false},
      {"writer fails", false, "PART", "HW", 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string temp;
    UINT headSize = static_cast<UINT>(std::strlen(c.head));
    HGLOBAL block = DocNativeData(
        [&](LPCSTR path) {
          temp = path;
          OFSTRUCT of;
          HFILE file = OpenFile(path, &of, OF_CREATE | OF_WRITE);
          if (file == HFILE_ERROR) return false;
          _lwrite(file, c.bytes.data(), static_cast<UINT>(c.bytes.size()));
          _lclose(file);
          // In the failing case PART has already been written by now, so the case covers both
          // withholding the block and removing a half-written file.
          return c.writes;
        },
        c.head, headSize, c.tooLarge);
    // Shows that the writer ran at all. With an empty path Exists answers false, and the next
    // check would pass without testing anything.
    EXPECT_FALSE(temp.empty());
    EXPECT_FALSE(Exists(temp)) << "the temporary file stays behind";
    ASSERT_EQ(block != nullptr, c.block);
    if (!block) continue;
    std::string expected = std::string(c.head) + c.bytes;
    // A global block may be larger than was asked for, so its size is only a lower bound and just
    // the expected bytes are compared, such as the six of HWFILE.
    ASSERT_GE(GlobalSize(block), expected.size());
    const char* p = static_cast<const char*>(GlobalLock(block));
    EXPECT_EQ(std::string(p, expected.size()), expected);
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

// The shared window procedure and yield messages, run with each document's own choices:
// the query's, the SQL document's, the catalog's and the table document's.
namespace shared {

// Both tests share this list, so they clear it before each document or case whose calls they
// compare.
std::vector<std::string> said;  // what the documents' callbacks were asked, in order
char iniPath[16];
WORD typeIndex = 7;
HWND table;

// Knows only id 2, the one the classes below carry; another id yields "?" and so shows up in the
// window title.
LPSTR LoadPrefix(UINT id, LPSTR buffer, int size) {
  lstrcpyn(buffer, id == 2 ? "Doc - " : "?", size);
  return buffer;
}
void Status(HWND, UINT item) { said.push_back("status " + std::to_string(item)); }
void CannotTransfer(HWND) { said.push_back("cannot transfer"); }
LRESULT AskToClose(HWND, HWND, void*) {
  said.push_back("close?");
  return 1;
}
// Answers 5, unlike the 1 of AskToClose, so a result can be traced to the callback that gave it.
LRESULT Transfer(HWND, UINT message, WPARAM, LPARAM) {
  said.push_back("transfer " + std::to_string(message));
  return 5;
}

struct Document {
  const char* name;
  DocWindowClass window;
  DocYieldClass yield;
};

// The initializers are positional and must follow the field order of the two classes. The catalog
// stands apart: it has no string loader, no transfer procedure and its own answered-zero message,
// and the expectations below are derived from these fields.
const Document kDocuments[] = {
    {"query",
     {54, 0x4243, &typeIndex, iniPath, sizeof iniPath, [](HWND) { return table; }, nullptr, Status, LoadPrefix, 2,
      KDM_ANSWEREDZERO},
     {AskToClose, CannotTransfer, false, Transfer}},
    {"sql",
     {55, 0x5803, &typeIndex, iniPath, sizeof iniPath, [](HWND) { return table; }, nullptr, Status, LoadPrefix, 2,
      KDM_ANSWEREDZERO},
     {AskToClose, CannotTransfer, false, Transfer}},
    {"catalog",
     {56, 0x4897, &typeIndex, iniPath, sizeof iniPath, [](HWND) { return table; }, nullptr, Status, nullptr, 0,
      KDM_ANSWEREDZERO_CATALOG},
     {AskToClose, CannotTransfer, true, nullptr}},
    {"table",
     {57, 0x6873, &typeIndex, iniPath, sizeof iniPath, [](HWND) { return table; }, nullptr, Status, LoadPrefix, 2,
      KDM_ANSWEREDZERO},
     {AskToClose, CannotTransfer, true, Transfer}},
};

// Null outside the loop over the documents, so the messages sent while the window is created and
// destroyed go to DefWindowProc instead of a document class.
const DocWindowClass* current;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!current) return DefWindowProc(window, message, wParam, lParam);
  return DocWindowProc(*current, window, message, wParam, lParam);
}

TEST(DocWindowProc, EveryDocumentAnswersTheKernelAlikeFromItsClass) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "DocWindowProcTest";
  RegisterClass(&wc);
  HWND window = CreateWindow("DocWindowProcTest", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  // One window serves all the documents; only the class behind it changes. The title and iniPath
  // therefore carry over from one pass to the next.
  for (const Document& d : kDocuments) {
    SCOPED_TRACE(d.name);
    current = &d.window;
    said.clear();
    table = nullptr;
    EXPECT_EQ(SendMessage(window, KDM_GETTYPE, 0, 0), d.window.docType);
    EXPECT_EQ(SendMessage(window, KDM_GETCAPS, 0, 0), d.window.capabilities);
    // The low word is 1; the high word is typeIndex, which the class reaches through a pointer.
    EXPECT_EQ(SendMessage(window, KDM_GETTYPEINDEX, 0, 0), MAKELRESULT(1, 7));
    EXPECT_EQ(SendMessage(window, KDM_QUERYCLOSE, 0, 0), 1) << "without a table the window may close";
    // This path has 18 characters and needs 19 bytes, more than the 16 of iniPath. From the second
    // document on, the buffer still holds the path accepted in the pass before, so an empty string
    // shows that a refusal clears it.
    EXPECT_EQ(SendMessage(window, KDM_SETINIPATH, 0, reinterpret_cast<LPARAM>("C:\\A\\LONG\\PATH.INI")), 0);
    EXPECT_STREQ(iniPath, "") << "refused, never cut to another file's name";
    EXPECT_EQ(SendMessage(window, KDM_SETINIPATH, 0, reinterpret_cast<LPARAM>("C:\\B.INI")), 0);
    EXPECT_STREQ(iniPath, "C:\\B.INI");
    EXPECT_EQ(SendMessage(window, d.window.answeredZero, 1, 1), 0);
    // Gives the title a known value, so that a document without a string loader can be seen to
    // leave it alone.
    SetWindowText(window, "kept");
    SendMessage(window, KDM_SETTITLE, 0, reinterpret_cast<LPARAM>("SALES.JQT"));
    char title[40];
    GetWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, d.window.loadString ? "Doc - SALES.JQT" : "kept");
    SendMessage(window, WM_MENUSELECT, 4689, MAKELPARAM(MF_STRING, 0));
    SendMessage(window, WM_MENUSELECT, SC_CLOSE, MAKELPARAM(MF_SYSMENU, 0));
    SendMessage(window, WM_MENUSELECT, 17, MAKELPARAM(0x4000, 0));
    // Comparing the whole list also catches an extra call: of the three selections only the plain
    // item 4689 may reach Status.
    EXPECT_EQ(said, std::vector<std::string>{"status 4689"}) << "no status text for system-menu items";
  }
  current = nullptr;
  DestroyWindow(window);
}

TEST(DocYieldMessage, EveryDocumentRendersAndFreesItsRenderCacheAlike) {
  HWND window = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  // Not a result table: every rendering fails, and the document says so.
  HWND notATable = window;
  // AskToClose ignores the record it is given, so an int can stand in its place.
  int record = 0;
  for (const Document& d : kDocuments) {
    SCOPED_TRACE(d.name);
    // The rendering messages count as handled only when there is a cache, while the close question
    // needs none.
    struct Case {
      const char* name;
      UINT message;
      bool withCache;
      bool handled;
      bool cacheFreed;
      std::vector<std::string> said;
    } cases[] = {
        {"one format without a cache", WM_RENDERFORMAT, false, false, false, {}},
        {"one format", WM_RENDERFORMAT, true, true, false, {"cannot transfer"}},
        {"every format, then the cache goes", WM_RENDERALLFORMATS, true, true, true, {"cannot transfer"}},
        {"every format without a cache", WM_RENDERALLFORMATS, false, false, false, {}},
        {"the clipboard emptied", WM_DESTROYCLIPBOARD, true, true, true, {}},
        {"the close question", WM_QUERYENDSESSION, false, true, false, {"close?"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      said.clear();
      HGLOBAL cache = c.withCache ? GlobalAlloc(GMEM_MOVEABLE, 16) : nullptr;
      // The call may clear held, the document's own handle; cache keeps the original value, so the
      // block can still be examined or freed afterwards.
      HGLOBAL held = cache;
      // 99 is no expected answer, so a handled message that failed to set its result would be
      // noticed.
      LRESULT result = 99;
      BOOL handled = DocYieldMessage(d.yield, window, notATable, &record, held, c.message, CF_TEXT, 0, &result);
      EXPECT_EQ(handled != FALSE, c.handled);
      if (handled) {
        EXPECT_EQ(result, c.message == WM_QUERYENDSESSION ? 1 : 0);
      }
      EXPECT_EQ(said, c.said);
      if (c.cacheFreed) {
        EXPECT_EQ(held, nullptr);
        // GlobalSize answers 0 for a handle that is no longer valid, which tells a freed block
        // from one that was merely forgotten.
        EXPECT_EQ(GlobalSize(cache), 0u) << "the render cache stays behind";
      } else {
        EXPECT_EQ(held, cache);
        // A cache that the message left alone still belongs to the caller.
        if (cache) GlobalFree(cache);
      }
    }
    // The transfer messages go on to the window of the documents that serve them there.
    HGLOBAL none = nullptr;
    LRESULT result = 0;
    // Without a transfer procedure the message must be reported as unhandled and the result must
    // keep its 0.
    EXPECT_EQ(DocYieldMessage(d.yield, window, notATable, &record, none, DFFM_FETCHNEXTROW, 0, 0, &result) != FALSE,
              d.yield.transfer != nullptr);
    EXPECT_EQ(result, d.yield.transfer ? 5 : 0);
  }
  DestroyWindow(window);
}

}  // namespace shared

}  // namespace
