// A DDE conversation with the kernel's server: initiate, execute, request, advise,
// close while connected, terminate; every atom and block freed by the side the rules
// give it to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "tests/support/dde_client.h"

namespace {

namespace au = win::automation;
using ::testing::ElementsAre;

// The test's client; the document logs the commands it receives into the client's log
// so both are seen in order.
ddetest::DdeClient* g_client = nullptr;

LRESULT CALLBACK DocumentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    std::string line = "command " + std::to_string(LOWORD(wParam));
    if (!LOWORD(wParam)) line += " code " + std::to_string(HIWORD(lParam));
    if (LOWORD(wParam) && HIWORD(lParam)) {
      line += " text ";
      line += static_cast<const char*>(GlobalLock(WordToHandle<HGLOBAL>(HIWORD(lParam))));
      GlobalUnlock(WordToHandle<HGLOBAL>(HIWORD(lParam)));
    }
    g_client->Note(line);
    // A close command, as the documents' "[CloseDoc]" runs it: the server is told to
    // close while it is answering the execute, or goes with its document at once.
    HWND server = WordToHandle<HWND>(LOWORD(lParam));
    if (LOWORD(wParam) == 7003) SendMessage(server, DDSM_CLOSE, 0, 0);
    if (LOWORD(wParam) == 7004) DestroyWindow(server);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL CanRender(WORD, UINT format) { return format == CF_TEXT; }
HGLOBAL RenderText(HWND, UINT) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 8);
  strcpy(static_cast<char*>(GlobalLock(h)), "A\tB");
  GlobalUnlock(h);
  return h;
}

TEST(KernelDde, AConversationFromInitiateToTerminate) {
  ASSERT_TRUE(appkrn::RegisterKernelClasses());
  ddetest::DdeClient client;
  g_client = &client;
  WNDCLASS wc{};
  wc.lpfnWndProc = DocumentProc;
  wc.lpszClassName = "KtDdeDocument";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND doc = CreateWindow("KtDdeDocument", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND server = ddetest::CreateServer(doc, "Q1.JQY");
  ASSERT_NE(server, nullptr);
  SendMessage(server, DDSM_SETRENDERPROC, DDSM_RENDERPROC_CANRENDER, reinterpret_cast<LPARAM>(&CanRender));
  SendMessage(server, DDSM_SETRENDERPROC, DDSM_RENDERPROC_RENDER, reinterpret_cast<LPARAM>(&RenderText));
  ASSERT_TRUE(DDEADDEXECITEM(server, "[SelectRows(%d,%d)]", 7001));
  ASSERT_TRUE(DDEADDEXECITEM(server, "[Copy]", 7002));

  // Another topic is not answered; ours is.
  EXPECT_EQ(client.Initiate(server, "Orvek", "OTHER.JQY"), 0);
  EXPECT_EQ(client.Initiate(server, "Orvek", "q1.jqy"), 1);
  EXPECT_EQ(client.server(), server);

  client.Execute("[SelectRows(2,15)]");
  client.Execute("[copy]");
  client.Execute("[SelectRows(2,x)]");
  client.Request(CF_TEXT, "Table");
  client.Request(CF_TEXT, "Chart");
  client.Advise(CF_TEXT, "Table");
  EXPECT_EQ(SendMessage(server, DDSM_HASLINKS, 0, 0), 1);
  SendMessage(server, DDSM_DATACHANGED, 0, 0);
  au::RunUntilIdle();
  // Closing the document while the client is connected waits for the client's answer.
  EXPECT_EQ(SendMessage(server, DDSM_CLOSE, 0, 0), 1);
  au::RunUntilIdle();

  EXPECT_THAT(client.Events(), ElementsAre("ack initiate Orvek q1.jqy",  // atoms keep the first spelling
                                    "command 7001 text [SelectRows(2,15)]", "ack yes commands",
                                    "command 7002", "ack yes commands",
                                    "ack no commands",
                                    "data Table response A\tB",
                                    "ack no Chart",
                                    "ack yes Table",
                                    "data Table update A\tB",
                                    "terminate",
                                    "command 0 code 1"));
  EXPECT_EQ(SendMessage(server, DDSM_HASLINKS, 0, 0), 0);
  for (const char* name : {"Orvek", "Q1.JQY", "Table", "Chart", "OTHER.JQY"})
    EXPECT_EQ(GlobalFindAtom(name), 0) << name << " is still referenced";
  DestroyWindow(doc);
  g_client = nullptr;
}

// A command that closes the document answers its execute before the conversation ends,
// so that the client learns the command ran.
TEST(KernelDde, AnExecuteThatClosesTheDocumentIsAnsweredBeforeTheTerminate) {
  ASSERT_TRUE(appkrn::RegisterKernelClasses());
  WNDCLASS wc{};
  wc.lpfnWndProc = DocumentProc;
  wc.lpszClassName = "KtDdeClosingDocument";
  RegisterClass(&wc);
  for (WORD id : {7003, 7004}) {
    ddetest::DdeClient client;
    g_client = &client;
    HWND doc = CreateWindow("KtDdeClosingDocument", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    HWND server = ddetest::CreateServer(doc, "Q2.JQY");
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(DDEADDEXECITEM(server, "[CloseDoc]", id));
    ASSERT_EQ(client.Initiate(server, "Orvek", "Q2.JQY"), 1);
    client.Execute("[CloseDoc]");
    au::RunUntilIdle();
    ASSERT_GE(client.Events().size(), 4u) << id;
    EXPECT_EQ(client.Events()[1], "command " + std::to_string(id)) << id;
    EXPECT_EQ(client.Events()[2], "ack yes commands") << id;
    EXPECT_EQ(client.Events()[3], "terminate") << id;
    DestroyWindow(doc);
    g_client = nullptr;
  }
}

// A client's commands block that has no NUL inside it is refused, never read past.
TEST(KernelDde, CommandsThatDoNotEndInsideTheirBlockAreRefused) {
  ASSERT_TRUE(appkrn::RegisterKernelClasses());
  WNDCLASS wc{};
  wc.lpfnWndProc = DocumentProc;
  wc.lpszClassName = "KtDdeUnendedDocument";
  RegisterClass(&wc);
  ddetest::DdeClient client;
  g_client = &client;
  HWND doc = CreateWindow("KtDdeUnendedDocument", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND server = ddetest::CreateServer(doc, "Q3.JQY");
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(DDEADDEXECITEM(server, "[Open(%s)]", 7002));
  ASSERT_EQ(client.Initiate(server, "Orvek", "Q3.JQY"), 1);
  // Sixteen bytes: a block the allocator does not round up, so no NUL follows it.
  const std::string open = "[Open(Q1.JQY!!)]";
  HGLOBAL unended = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(open.size()));
  ASSERT_EQ(GlobalSize(unended), open.size());
  std::memcpy(GlobalLock(unended), open.data(), open.size());
  GlobalUnlock(unended);
  EXPECT_EQ(client.Post(WM_DDE_EXECUTE, 0, HandleToWord(unended)), "ack no commands");
  EXPECT_EQ(client.Execute(open), "command 7002 text " + open);
  DestroyWindow(doc);
  g_client = nullptr;
}

TEST(KernelDde, AnExecutedRowRangeIsTwoWholeNumbersInOrder) {
  struct Case {
    const char* text;
    bool ok;
    LONG first, last;
  } cases[] = {{"[SelectRows(3,5)]", true, 2, 4},  {"[SelectRows(4,4)]", true, 3, 3},
               {"[SelectRows(5,3)]", false, 0, 0}, {"[SelectRows(0,3)]", false, 0, 0},
               {"[SelectRows(2,x)]", false, 0, 0}, {"[SelectRows(2)]", false, 0, 0},
               {"[Copy]", false, 0, 0},            {nullptr, false, 0, 0},
               {"[SelectRows(2,2147483647)]", true, 1, 2147483646},
               {"[SelectRows(2,2147483648)]", false, 0, 0},  // past a LONG: not wrapped
               {"[SelectRows(24,5999999999)]", false, 0, 0}};
  for (const Case& c : cases) {
    LONG first = -7, last = -7;
    EXPECT_EQ(appkrn::DdeRowRange(c.text, &first, &last), c.ok) << (c.text ? c.text : "null");
    if (c.ok) EXPECT_EQ(std::make_pair(first, last), std::make_pair(c.first, c.last)) << c.text;
    else EXPECT_EQ(std::make_pair(first, last), std::make_pair(LONG(-7), LONG(-7))) << "untouched " << c.text;
  }
}

TEST(KernelDde, DescriptorsBuildAndParse) {
  char d[130];
  ASSERT_TRUE(LINKBUILDDESCRIPTOR(d, "TABLE", "DEMO", "SYSADM", "ORDERS", "Orders", "K3X9A1B2", 2));
  EXPECT_STREQ(d, "TABLE|DEMO|SYSADM|ORDERS|Orders|K3X9A1B2|2");
  char cls[21], db[65], user[65], table[81], title[81], ident[9];
  WORD n = 0;
  ASSERT_TRUE(LINKPARSEDESCRIPTOR(d, cls, db, user, table, title, ident, &n));
  EXPECT_STREQ(table, "ORDERS");
  EXPECT_STREQ(ident, "K3X9A1B2");
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(LINKBUILDDESCRIPTOR(d, "CATALOG", "DEMO", "", "", "Catalog", nullptr, 0));
  ASSERT_TRUE(LINKPARSEDESCRIPTOR(d, cls, db, user, table, title, ident, &n));
  EXPECT_STREQ(ident, "");
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(LINKBUILDDESCRIPTOR(d, "TABLE", "DE|MO", "", "", "", nullptr, 0));
  EXPECT_FALSE(LINKPARSEDESCRIPTOR("C:\\DATA\\Q1.JQY", cls, db, user, table, title, ident, &n));
  EXPECT_FALSE(LINKPARSEDESCRIPTOR("A|B|C|D|E|F", cls, db, user, table, title, ident, &n));
}

}  // namespace
