// A DDE conversation with the kernel's server: initiate, execute, request, advise,
// close while connected, terminate; every atom and block freed by the side the rules
// give it to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"

namespace {

namespace au = win::automation;
using ::testing::ElementsAre;

std::vector<std::string> g_events;
HWND g_server = nullptr;

std::string AtomName(ATOM a) {
  char text[128] = {};
  GlobalGetAtomName(a, text, sizeof text);
  return text;
}

// The client: logs what arrives and frees what the rules hand it.
LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DDE_ACK: {
      if (!g_server) {  // the answer to the initiate
        g_server = reinterpret_cast<HWND>(wParam);
        g_events.push_back("ack initiate " + AtomName(LOWORD(lParam)) + " " + AtomName(HIWORD(lParam)));
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
        return 0;
      }
      WORD status = LOWORD(lParam), value = HIWORD(lParam);
      // An execute's answer carries its commands; the others an item atom (string
      // atoms are 0xC000 and above).
      char name[64] = {};
      if (value >= 0xC000 && GlobalGetAtomName(value, name, sizeof name)) {
        g_events.push_back(std::string("ack ") + (status & DDE_FACK ? "yes " : "no ") + name);
        GlobalDeleteAtom(value);
      } else {
        g_events.push_back(std::string("ack ") + (status & DDE_FACK ? "yes" : "no") + " commands");
        GlobalFree(WordToHandle<HGLOBAL>(value));
      }
      return 0;
    }
    case WM_DDE_DATA: {
      HGLOBAL h = WordToHandle<HGLOBAL>(LOWORD(lParam));
      std::string line = "data " + AtomName(HIWORD(lParam));
      if (h) {
        auto* d = static_cast<DDEDATA*>(GlobalLock(h));
        line += std::string(d->fResponse ? " response " : " update ") + reinterpret_cast<const char*>(d->Value);
        bool release = d->fRelease;
        GlobalUnlock(h);
        if (release) GlobalFree(h);
      }
      g_events.push_back(line);
      GlobalDeleteAtom(HIWORD(lParam));
      return 0;
    }
    case WM_DDE_TERMINATE:
      g_events.push_back("terminate");
      PostMessage(reinterpret_cast<HWND>(wParam), WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK DocumentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    std::string line = "command " + std::to_string(LOWORD(wParam));
    if (!LOWORD(wParam)) line += " code " + std::to_string(HIWORD(lParam));
    if (LOWORD(wParam) && HIWORD(lParam)) {
      line += " text ";
      line += static_cast<const char*>(GlobalLock(WordToHandle<HGLOBAL>(HIWORD(lParam))));
      GlobalUnlock(WordToHandle<HGLOBAL>(HIWORD(lParam)));
    }
    g_events.push_back(line);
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

HGLOBAL Text(const char* s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, strlen(s) + 1);
  strcpy(static_cast<char*>(GlobalLock(h)), s);
  GlobalUnlock(h);
  return h;
}

TEST(KernelDde, AConversationFromInitiateToTerminate) {
  ASSERT_TRUE(appkrn::RegisterKernelClasses());
  WNDCLASS wc{};
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = "KtDdeClient";
  ASSERT_TRUE(RegisterClass(&wc));
  wc.lpfnWndProc = DocumentProc;
  wc.lpszClassName = "KtDdeDocument";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND client = CreateWindow("KtDdeClient", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND doc = CreateWindow("KtDdeDocument", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DdeServerCreateInfo info{};
  strcpy(info.topic, "Q1.JQY");
  strcpy(info.item, LINKGETDDETEXT(LINKTEXT_ITEM));
  strcpy(info.service, LINKGETDDETEXT(LINKTEXT_SERVICE));
  info.serverBlockResult = LINKGETDDESERVERBLOCK(info.serverBlock);
  HWND server = CreateWindow("Orvek:DDEServer", "", WS_CHILD, 0, 0, 0, 0, doc, nullptr,
                             appkrn::KernelInstance(), &info);
  ASSERT_NE(server, nullptr);
  SendMessage(server, DDSM_SETRENDERPROC, DDSM_RENDERPROC_CANRENDER, reinterpret_cast<LPARAM>(&CanRender));
  SendMessage(server, DDSM_SETRENDERPROC, DDSM_RENDERPROC_RENDER, reinterpret_cast<LPARAM>(&RenderText));
  ASSERT_TRUE(DDEADDEXECITEM(server, "[SelectRows(%d,%d)]", 7001));
  ASSERT_TRUE(DDEADDEXECITEM(server, "[Copy]", 7002));

  // Another topic is not answered; ours is.
  ATOM app = GlobalAddAtom("Orvek"), wrong = GlobalAddAtom("OTHER.JQY");
  EXPECT_EQ(SendMessage(server, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client), MAKELONG(app, wrong)), 0);
  GlobalDeleteAtom(wrong);
  ATOM topic = GlobalAddAtom("q1.jqy");
  EXPECT_EQ(SendMessage(server, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client), MAKELONG(app, topic)), 1);
  GlobalDeleteAtom(app);
  GlobalDeleteAtom(topic);
  EXPECT_EQ(g_server, server);

  auto post = [&](UINT msg, WORD low, WORD high) {
    PostMessage(server, msg, reinterpret_cast<WPARAM>(client), MAKELONG(low, high));
    au::RunUntilIdle();
  };
  post(WM_DDE_EXECUTE, 0, HandleToWord(Text("[SelectRows(2,15)]")));
  post(WM_DDE_EXECUTE, 0, HandleToWord(Text("[copy]")));
  post(WM_DDE_EXECUTE, 0, HandleToWord(Text("[SelectRows(2,x)]")));
  post(WM_DDE_REQUEST, CF_TEXT, GlobalAddAtom("Table"));
  post(WM_DDE_REQUEST, CF_TEXT, GlobalAddAtom("Chart"));
  HGLOBAL options = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEADVISE));
  auto* advise = static_cast<DDEADVISE*>(GlobalLock(options));
  memset(advise, 0, sizeof *advise);
  advise->cfFormat = CF_TEXT;
  GlobalUnlock(options);
  post(WM_DDE_ADVISE, HandleToWord(options), GlobalAddAtom("Table"));
  EXPECT_EQ(SendMessage(server, DDSM_HASLINKS, 0, 0), 1);
  SendMessage(server, DDSM_DATACHANGED, 0, 0);
  au::RunUntilIdle();
  // Closing the document while the client is connected waits for the client's answer.
  EXPECT_EQ(SendMessage(server, DDSM_CLOSE, 0, 0), 1);
  au::RunUntilIdle();

  EXPECT_THAT(g_events, ElementsAre("ack initiate Orvek q1.jqy",  // atoms keep the first spelling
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
  DestroyWindow(client);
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
