// Links between documents: finding, opening and naming a link's source, a DDE
// conversation with a source document's server from initiate to terminate (data,
// advise, the rename poke after Save As, a flushed queue), the link and column-matching
// dialogs driven as a user drives them, and saving a document on another's behalf.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/exports.h"
#include "resources/appkrn/appkrn_ids.h"
#include "tests/kernel/modules/ktestsrc.h"
#include "tests/kernel/tests/kernel_fixture.h"

namespace {

namespace au = win::automation;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Plays a DDE client against the documents of a test module and drives the kernel's link and
// matching dialogs. ClientProc turns the messages a server sends into lines of g_events, in order
// of arrival, while the module writes its own side to the fixture's log_. Initiation is answered
// inside the call, but the rest of a conversation is posted, so a test must run the queue until
// idle before it looks at either log. Client() has to come before Initiate, because ClientProc
// works on the one client g_client points to.
std::vector<std::string> g_events;

// Reading a name leaves the atom's reference count alone; whoever received the atom still has to
// delete it or pass it on.
std::string AtomName(ATOM a) {
  char text[128] = {};
  GlobalGetAtomName(a, text, sizeof text);
  return text;
}

// A link client as a chart's is: initiates through the documents, asks for the
// transfer format, fetches the rows from the window the block names, keeps an advise
// loop, follows a rename poke, and frees what the rules hand it.
struct LinkClient {
  HWND window = nullptr;
  // Set by the first initiate acknowledgement and cleared when either side ends the conversation.
  // Null while a terminate arrives means that this client began the ending.
  HWND server = nullptr;
  // True only during Initiate's send; it tells an initiate acknowledgement, which carries two
  // atoms, from a later one, which carries a status and an atom.
  bool initiating = false;
  bool closed = false;        // data after this is too late
  bool refusePokes = false;
  // Kept only so that a test can ask whether the handle is still allocated; the client never frees
  // it.
  HGLOBAL refusedPoke = nullptr;
  // The name asked for in Initiate, replaced by the new one when a rename poke is accepted.
  std::string topic;
  HGLOBAL block = nullptr;  // the last transfer block
};
// Null while the client's window is being created and again after TearDown; ClientProc then leaves
// everything to DefWindowProc.
LinkClient* g_client = nullptr;

UINT TransferFormat() { return CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER); }

// Reads the rows behind a transfer block as "ALPHA=10,BETA=20": the block holds no rows itself but
// names the window to ask, the row's width and where the second column's text starts. The block
// must have at least two columns, with the first one's text at offset 0.
std::string FetchRows(HWND client, HGLOBAL block) {
  auto* head = static_cast<ZttBlock*>(GlobalLock(block));
  HWND source = head->server;
  WORD width = head->rowWidth;
  WORD second = head->columns[1].textOffset;
  GlobalUnlock(block);
  // One buffer serves all rows: the source fills it during each SendMessage, and the text is
  // copied out before the next fetch overwrites it.
  HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, width);
  std::string rows;
  // The first message starts the fetch and the later ones continue it; a zero result ends the
  // loop, so a source without rows gives an empty string.
  for (UINT msg = DFFM_FETCHFIRSTROW;
       SendMessage(source, msg, reinterpret_cast<WPARAM>(block), MAKELONG(HandleToWord(client), HandleToWord(row)));
       msg = DFFM_FETCHNEXTROW) {
    const char* r = static_cast<const char*>(GlobalLock(row));
    rows += (rows.empty() ? "" : ",") + std::string(r) + "=" + (r + second);
    GlobalUnlock(row);
  }
  GlobalFree(row);
  return rows;
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LinkClient* c = g_client;
  if (!c) return DefWindowProc(hwnd, msg, wParam, lParam);
  HWND from = reinterpret_cast<HWND>(wParam);
  switch (msg) {
    case WM_DDE_ACK: {
      // Both atoms of an initiate acknowledgement belong to the receiver, so they are deleted even
      // when a server was already chosen and this answer is otherwise ignored.
      if (c->initiating) {
        g_events.push_back("ack initiate " + AtomName(LOWORD(lParam)) + " " + AtomName(HIWORD(lParam)));
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
        if (c->server) return 0;
        c->server = from;
        // Posted, not sent, so the data comes only after Initiate has returned and the queue runs.
        // The item atom added here goes along with the message.
        PostMessage(from, WM_DDE_REQUEST, reinterpret_cast<WPARAM>(hwnd),
                    MAKELONG(TransferFormat(), GlobalAddAtom(LINKGETDDETEXT(LINKTEXT_ITEM))));
        return 0;
      }
      // Covers the answers to both advise and unadvise, which look alike in the log: "ack yes
      // Table".
      g_events.push_back(std::string("ack ") + (LOWORD(lParam) & DDE_FACK ? "yes " : "no ") +
                         AtomName(HIWORD(lParam)));
      GlobalDeleteAtom(HIWORD(lParam));
      return 0;
    }
    case WM_DDE_DATA: {
      HGLOBAL data = WordToHandle<HGLOBAL>(LOWORD(lParam));
      ATOM item = HIWORD(lParam);
      auto* d = static_cast<DDEDATA*>(GlobalLock(data));
      // The flags are copied out now because the block may be freed before they are acted on.
      bool response = d->fResponse, release = d->fRelease, ack = d->fAckReq;
      DWORD size = GlobalSize(data) - offsetof(DDEDATA, Value);
      // The rows are fetched with a copy of the block, since the server's block may be freed just
      // below. The copy replaces the previous one, and the last is freed in TearDown.
      if (c->block) GlobalFree(c->block);
      c->block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
      memcpy(GlobalLock(c->block), d->Value, size);
      GlobalUnlock(c->block);
      GlobalUnlock(data);
      if (release) GlobalFree(data);
      // Late data still has its memory and atom released, but no rows are fetched and nothing is
      // acknowledged. The event is logged so that a test comparing the whole list fails if it
      // happens.
      if (c->closed) {
        g_events.push_back("data after the close");
        GlobalDeleteAtom(item);
        return 0;
      }
      g_events.push_back(std::string("data ") + (response ? "response " : "update ") + FetchRows(hwnd, c->block));
      // The item atom is either handed back in the acknowledgement or deleted here; doing both, or
      // neither, would upset its reference count.
      if (ack)
        PostMessage(from, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd), MAKELONG(DDE_FACK, item));
      else
        GlobalDeleteAtom(item);
      // Only the answer to the request starts the advise loop; doing this for updates too would
      // add another advise with each change.
      if (response) {
        // Zeroed options ask for the data itself with each update and for no acknowledgement. The
        // block is not freed here because a server that accepts the advise takes it over.
        HGLOBAL options = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, sizeof(DDEADVISE));
        static_cast<DDEADVISE*>(GlobalLock(options))->cfFormat = static_cast<short>(TransferFormat());
        GlobalUnlock(options);
        PostMessage(from, WM_DDE_ADVISE, reinterpret_cast<WPARAM>(hwnd),
                    MAKELONG(HandleToWord(options), GlobalAddAtom(LINKGETDDETEXT(LINKTEXT_ITEM))));
      }
      return 0;
    }
    case WM_DDE_POKE: {
      HGLOBAL data = WordToHandle<HGLOBAL>(LOWORD(lParam));
      ATOM item = HIWORD(lParam);
      auto* p = static_cast<DDEPOKE*>(GlobalLock(data));
      if (c->refusePokes) {
        // A refused poke leaves the block with the server.
        GlobalUnlock(data);
        // No DDE_FACK goes back, so the block stays the server's to free; only the handle is
        // remembered.
        c->refusedPoke = data;
        g_events.push_back("poke refused");
        PostMessage(from, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, item));
        return 0;
      }
      // Copied into a string before the unlock, because the block may be freed a few lines below.
      c->topic = reinterpret_cast<const char*>(p->Value);
      bool ack = p->fAckReq, release = p->fRelease;
      GlobalUnlock(data);
      g_events.push_back("poke " + AtomName(item) + " " + c->topic);
      if (release) GlobalFree(data);
      if (ack)
        PostMessage(from, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd), MAKELONG(DDE_FACK, item));
      else
        GlobalDeleteAtom(item);
      return 0;
    }
    case WM_DDE_TERMINATE:
      // A server still on record means the other side began, and it is owed one terminate in
      // return. CloseClient clears the server before posting its own, so here the message is the
      // answer and must not be answered again.
      if (c->server) {
        g_events.push_back("terminate from the server");
        PostMessage(from, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
      } else {
        g_events.push_back("terminate answered");
      }
      c->server = nullptr;
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Initiates with the service and topic; true when a server answered (during the call).
bool Initiate(LinkClient& c, const std::string& topic) {
  // The sender's own references; they are deleted once the send is over, which is late enough
  // because the servers answer during it.
  ATOM app = GlobalAddAtom(LINKGETDDETEXT(LINKTEXT_SERVICE)), t = GlobalAddAtom(topic.c_str());
  c.topic = topic;
  // The flag must surround the send exactly: left on, later acknowledgements would be read as
  // initiate answers and their status word deleted as an atom.
  c.initiating = true;
  DOCSENDMSGTODOCUMENTS(WM_DDE_INITIATE, reinterpret_cast<WPARAM>(c.window), MAKELONG(app, t));
  c.initiating = false;
  GlobalDeleteAtom(app);
  GlobalDeleteAtom(t);
  // Tells only whether a server is on record, so a client that is already connected would get true
  // for whatever topic it asks.
  return c.server != nullptr;
}

void CloseClient(LinkClient& c) {
  // Handles the messages already queued while the client still counts as open; after the next line
  // they would be logged as late.
  DDEFLUSHQUEUE(c.window);
  c.closed = true;
  HWND server = c.server;
  // Cleared before the terminate goes out, so that ClientProc takes the server's terminate as the
  // answer to this one.
  c.server = nullptr;
  // Format 0 ends the advise loops on the item in whatever format. The acknowledgement and the
  // server's terminate arrive later, so the window must live until the queue has run.
  PostMessage(server, WM_DDE_UNADVISE, reinterpret_cast<WPARAM>(c.window),
              MAKELONG(0, GlobalAddAtom(LINKGETDDETEXT(LINKTEXT_ITEM))));
  PostMessage(server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(c.window), 0);
}

// Stops at the array's size when a fixed field has no terminator.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

class KernelLinks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = ktest::UseTestEnvironment();
    // NOTES.TXT exists but belongs to no document type, so its refusal is not that of a missing
    // file.
    for (const char* name : {"SRC.KTS", "OTHER.KTS", "NOTES.TXT"}) {
      FILE* f = fopen((folder_ + "/" + name).c_str(), "w");
      ASSERT_NE(f, nullptr) << name;
      fputs("test\n", f);
      fclose(f);
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "KtLinkClient";
    RegisterClass(&wc);
  }

  void SetUp() override {
    // The module has to be loaded first: its document type is then index 0, which the lookups
    // here, NewSource and TearDown rely on.
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTSRC"));
    HINSTANCE module = appkrn::DocType(0)->instance;
    auto setLog = win::ProcAs<KTSSETLOGPROC>(GetProcAddress(module, "KTSSETLOG"));
    setOption_ = win::ProcAs<KTSSETOPTIONPROC>(GetProcAddress(module, "KTSSETOPTION"));
    ASSERT_TRUE(setLog && setOption_);
    setLog(&log_);
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    // Cleared after the queue has run, so nothing from the start-up shows up in a test's list.
    g_events.clear();
  }

  void TearDown() override {
    // The window goes while g_client and the client it points to are still there; the pointer is
    // cleared only afterwards.
    if (client_.window) DestroyWindow(client_.window);
    if (client_.block) GlobalFree(client_.block);
    g_client = nullptr;
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    // Lets the destruction of the frame finish before the quit request, scripted answers and
    // records are cleared, so that nothing of this test reaches the next.
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearAnswers();
    au::ClearDialogs();
    au::ClearMessageBoxes();
    // log_ dies with the test object, so the module must stop pointing at it; this has to happen
    // before the module is unloaded.
    auto setLog = win::ProcAs<KTSSETLOGPROC>(GetProcAddress(appkrn::DocType(0)->instance, "KTSSETLOG"));
    if (setLog) setLog(nullptr);
    appkrn::UnloadModules();
  }

  // Untitled documents are numbered in order of creation within a test: the first is "Source1",
  // the next "Source2".
  HWND NewSource() {
    HWND w = appkrn::CreateDocument(0, KRNCREATEDOC_NEW, "DEMO", "", "", "");
    au::RunUntilIdle();
    return w;
  }

  LinkClient& Client() {
    // Created before g_client is set, so the creation messages get the default handling. One
    // client per test: a second call would lose the first window's handle.
    client_.window = CreateWindow("KtLinkClient", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_client = &client_;
    return client_;
  }

  static std::string Path(const char* name) { return folder_ + "/" + name; }

  // Static because the suite's set-up fills it before the first test object exists.
  static std::string folder_;
  std::vector<std::string> log_;
  KTSSETOPTIONPROC setOption_ = nullptr;
  LinkClient client_;
};
std::string KernelLinks::folder_;

TEST_F(KernelLinks, TopicsAreFoundAndOpenedAsTheirDocumentsAre) {
  NewSource();  // "Source1", untitled
  struct Case {
    const char* application;
    std::string topic;
    const char* folder;
    // The two answers are independent: SRC.KTS can be opened but is not open yet, while the
    // untitled "Source1" is open but has no file to open it from.
    bool canOpen, isOpen;
  } cases[] = {
      {"Orvek", Path("SRC.KTS"), nullptr, true, false},
      {"ORVEK", Path("SRC.KTS"), nullptr, true, false},
      {"Other", Path("SRC.KTS"), nullptr, false, false},
      {"", Path("SRC.KTS"), nullptr, false, false},
      {"Orvek", Path("MISSING.KTS"), nullptr, false, false},
      {"Orvek", Path("NOTES.TXT"), nullptr, false, false},  // no type opens it
      {"Orvek", "src.kts", folder_.c_str(), true, false},   // in the folder, any case
      {"Orvek", "Orvek:TestSource|DEMO|SYSADM|ORDERS|Source - ", nullptr, true, false},
      {"Orvek", "Orvek:Nothing|DEMO|SYSADM|ORDERS|Other - ", nullptr, false, false},
      {"Orvek", "Source1", nullptr, false, true},  // open, though no file
      {"Orvek", "SOURCE1", nullptr, false, true},
      {"Other", "Source1", nullptr, false, false},
      {"Orvek", "", nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.application) + " " + c.topic);
    EXPECT_EQ(LINKCANOPENDOCUMENT(c.application, c.topic.c_str(), c.folder), c.canOpen);
    EXPECT_EQ(LINKISDOCUMENTOPEN(c.application, c.topic.c_str()), c.isOpen);
  }

  // Opening: once, then the open document is found again under either spelling.
  HWND opened = LINKOPENDOCUMENT("Orvek", Path("SRC.KTS").c_str(), nullptr, 0);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(LINKOPENDOCUMENT("Orvek", Path("SRC.KTS").c_str(), nullptr, 0), opened);
  char name[260] = {};
  SendMessage(opened, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
  EXPECT_EQ(LINKOPENDOCUMENT("Orvek", "src.kts", folder_.c_str(), 0), opened);
  EXPECT_TRUE(LINKISDOCUMENTOPEN("Orvek", name));
  // "Source1" and SRC.KTS: the repeated opens returned the existing window instead of adding a
  // third document.
  EXPECT_EQ(appkrn::Documents().size(), 2u);
  // The questions in the table and the successful opens ask or report nothing, even where the
  // answer was no.
  EXPECT_TRUE(au::MessageBoxesShown().empty());

  // What cannot be opened is said, once per attempt.
  au::AnswerMessageBox("Orvek", IDOK, -1);
  EXPECT_EQ(LINKOPENDOCUMENT("Orvek", Path("MISSING.KTS").c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(LINKOPENDOCUMENT("Other", Path("SRC.KTS").c_str(), nullptr, 0), nullptr);
  EXPECT_TRUE(LINKVERIFYDDEAPPNAME("orvek"));
  EXPECT_FALSE(LINKVERIFYDDEAPPNAME("Other"));
  const auto& boxes = au::MessageBoxesShown();
  // One box each for the missing file, the open with the wrong application and the check of the
  // wrong name; "orvek" passes without a box, whatever its case.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_THAT(boxes[0].text, HasSubstr("MISSING.KTS ist nicht zu finden"));
  EXPECT_THAT(boxes[1].text, HasSubstr("\"Other\""));
  EXPECT_THAT(boxes[2].text, HasSubstr("\"Other\""));
}

TEST(KernelLinkTexts, DescriptorsReadAsTheSourcesCaption) {
  // The last caption part is joined with the second and fourth fields. A trailing 2 is appended as
  // ":2" while 1 adds nothing, an empty fourth field drops its colon, and a topic that is no
  // descriptor comes back unchanged.
  struct Case {
    const char* topic;
    const char* text;
  } cases[] = {
      {"Orvek:Table|DEMO|SYSADM|ORDERS|Tabelle - |K3X9A1B2|2", "Tabelle - DEMO:ORDERS:2"},
      {"Orvek:Table|DEMO|SYSADM|ORDERS|Tabelle - |0|1", "Tabelle - DEMO:ORDERS"},
      {"Orvek:Catalog|DEMO|SYSADM||Katalog - ", "Katalog - DEMO"},
      {"C:\\DATA\\Q1.JQY", "C:\\DATA\\Q1.JQY"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char out[130];
    EXPECT_EQ(LINKTEXTFROMDESCRIPTOR(c.topic, out, sizeof out), static_cast<int>(strlen(c.text)));
    EXPECT_STREQ(out, c.text);
  }
  char small[8];
  // The result is the length of the whole text, not of what fitted: "Tabelle - DEMO:ORDERS:2" has
  // 23 characters, and the eight-byte buffer takes seven of them and the terminator.
  EXPECT_EQ(LINKTEXTFROMDESCRIPTOR(cases[0].topic, small, sizeof small), 23);
  EXPECT_STREQ(small, "Tabelle");
}

TEST_F(KernelLinks, AConversationWithASourceFollowsItsDataAndItsName) {
  HWND source = LINKOPENDOCUMENT("Orvek", Path("SRC.KTS").c_str(), nullptr, 0);
  ASSERT_NE(source, nullptr);
  char topic[260] = {};
  SendMessage(source, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(topic));
  HWND server = au::FindFirst({.className = "Orvek:DDEServer", .within = source});
  ASSERT_NE(server, nullptr);
  LinkClient& c = Client();

  EXPECT_FALSE(Initiate(c, "ELSEWHERE.KTS"));
  ASSERT_TRUE(Initiate(c, topic));
  // One run carries the request, its data, the advise and the advise's acknowledgement.
  au::RunUntilIdle();
  setOption_(source, KTS_ROWS, 2);
  SendMessage(server, DDSM_DATACHANGED, 0, 0);
  au::RunUntilIdle();
  // Save As there: the client hears the new name.
  setOption_(source, KTS_SAVEASNAME, reinterpret_cast<LPARAM>("RENAMED.KTS"));
  EXPECT_TRUE(DLLSAVEACTIVITYAS(source, source));
  au::RunUntilIdle();
  EXPECT_EQ(c.topic, "RENAMED.KTS");
  EXPECT_TRUE(LINKISDOCUMENTOPEN("Orvek", "RENAMED.KTS"));
  // An update in flight when the client closes is handled first, not lost.
  SendMessage(server, DDSM_DATACHANGED, 0, 0);
  CloseClient(c);
  au::RunUntilIdle();

  // The updates are followed by no acknowledgement of the server's, since only the advise and the
  // unadvise are acknowledged to the client. The second update stands before the closing lines
  // because CloseClient flushed it.
  EXPECT_THAT(g_events, ElementsAre("ack initiate Orvek " + std::string(topic),
                                    "data response ALPHA=10,BETA=20,GAMMA=30",
                                    "ack yes Table",
                                    "data update ALPHA=10,BETA=20",
                                    "poke ZTTTopicName RENAMED.KTS",
                                    "data update ALPHA=10,BETA=20",
                                    "ack yes Table",  // the unadvise
                                    "terminate answered"));
  EXPECT_EQ(SendMessage(server, DDSM_HASLINKS, 0, 0), 0);
  // With no client left the source closes at once.
  EXPECT_TRUE(appkrn::CloseDocument(source));
  au::RunUntilIdle();
  EXPECT_TRUE(appkrn::Documents().empty());
  // An atom is found as long as one reference is left, so a result of 0 for each name shows that
  // client and server deleted as often as they added. The cast gives the list's elements one type,
  // as topic alone would become a plain char pointer.
  for (const char* name : {"Orvek", static_cast<const char*>(topic), "RENAMED.KTS", "Table", "ZTTTopicName"})
    EXPECT_EQ(GlobalFindAtom(name), 0) << name << " is still referenced";
}

TEST_F(KernelLinks, ASourceThatClosesEndsItsConversationsFirst) {
  HWND source = NewSource();
  LinkClient& c = Client();
  ASSERT_TRUE(Initiate(c, "Source1"));
  au::RunUntilIdle();
  // Set only once the conversation runs, so the rename below is the first poke to be refused.
  c.refusePokes = true;
  setOption_(source, KTS_SAVEASNAME, reinterpret_cast<LPARAM>("S1.KTS"));
  EXPECT_TRUE(DLLSAVEACTIVITY(source, source));
  au::RunUntilIdle();
  ASSERT_NE(c.refusedPoke, nullptr);
  // GlobalSize gives 0 for a handle that is no longer allocated.
  EXPECT_EQ(GlobalSize(c.refusedPoke), 0u) << "the server freed the refused poke";
  // Succeeds although a client is still connected: the document first waits for the terminate to
  // be answered, which happens when the queue runs, and then goes.
  EXPECT_TRUE(appkrn::CloseDocument(source));
  au::RunUntilIdle();
  EXPECT_THAT(g_events, ElementsAre("ack initiate Orvek Source1", "data response ALPHA=10,BETA=20,GAMMA=30",
                                    "ack yes Table", "poke refused", "terminate from the server"));
  // The document keeps its new name although the client refused to hear of it.
  EXPECT_THAT(log_, ElementsAre("Source1 opened untitled", "Source1 saved as S1.KTS", "S1.KTS waits for its clients",
                                "S1.KTS closes after its clients"));
  EXPECT_TRUE(appkrn::Documents().empty());
  for (const char* name : {"Orvek", "Source1", "Table", "ZTTTopicName"}) EXPECT_EQ(GlobalFindAtom(name), 0) << name;
}

TEST_F(KernelLinks, SavingADocumentForAnotherWindow) {
  HWND a = NewSource(), b = NewSource();
  // The rows build on each other: the second gives the document the name A.KTS, under which the
  // third saves without needing a chosen name.
  struct Case {
    HWND document;
    bool saveAs;
    const char* chosen;  // "" cancels the document's Save As
    bool saved;
    const char* logged;
  } cases[] = {
      {a, false, "", false, "Source1 save as cancelled"},    // untitled: Save is Save As
      {a, false, "A.KTS", true, "Source1 saved as A.KTS"},
      {a, false, "", true, "A.KTS saved as A.KTS"},          // titled: saved under its name
      {a, true, "", false, "A.KTS save as cancelled"},
      {a, true, "B.KTS", true, "A.KTS saved as B.KTS"},
      {b, true, "C.KTS", true, "Source2 saved as C.KTS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    setOption_(c.document, KTS_SAVEASNAME, reinterpret_cast<LPARAM>(c.chosen));
    log_.clear();
    // The asking window is b in each row, so the rows for a save another window's document and the
    // last saves the asker's own.
    BOOL saved = c.saveAs ? DLLSAVEACTIVITYAS(b, c.document) : DLLSAVEACTIVITY(b, c.document);
    EXPECT_EQ(saved, c.saved);
    EXPECT_THAT(log_, ElementsAre(c.logged));
  }
  EXPECT_FALSE(DLLSAVEACTIVITYAS(a, appkrn::FrameWindow()));  // no document
  EXPECT_FALSE(DLLSAVEACTIVITY(a, nullptr));
}

TEST_F(KernelLinks, TheLinkDialogOffersTheSourcesAndAnswersTheChoice) {
  // The asking window is "Source1"; "Source2" and "Source3" are the two that the list should
  // offer.
  HWND graph = NewSource();
  NewSource();
  NewSource();
  setOption_(NewSource(), KTS_LINKSTATE, 2);  // a second window of a document: not listed
  GraphLinkBlock linked{};
  strcpy(linked.topic, "Source2");
  strcpy(linked.item, "Table");
  strcpy(linked.application, "Orvek");
  std::string file = Path("OTHER.KTS");
  struct Case {
    const char* name;
    bool hasLink;
    std::function<void(HWND)> user;
    WORD answer;
    const char* newTopic;  // in the block (establish) or the second block (change)
  } cases[] = {
      {"establish from the list", false,
       [](HWND d) { au::PickRow(d, IDC_LINK_DOCUMENTS, "Source3"), au::PressButton(d, IDOK); },
       LINKDLG_ESTABLISH, "Source3"},
      {"change to a file", true,
       [&](HWND d) { au::SetFieldText(d, IDC_LINK_FILE, file), au::PressButton(d, IDOK); },
       LINKDLG_CHANGE, "OTHER.KTS"},
      {"a missing file is refused", true,
       [&](HWND d) {
         // Scripted before OK is pressed, because the box comes up during that press. The dialog
         // stays open after the refusal, so the row still needs its Cancel.
         au::AnswerMessageBox("Verkn\xFC" "pfung", IDOK);
         au::SetFieldText(d, IDC_LINK_FILE, Path("MISSING.KTS"));
         au::PressButton(d, IDOK);
         au::PressButton(d, IDCANCEL);
       },
       LINKDLG_CANCEL, nullptr},
      {"nothing chosen", false, [](HWND d) { au::PressButton(d, IDOK), au::PressButton(d, IDCANCEL); },
       LINKDLG_CANCEL, nullptr},
      {"match", true, [](HWND d) { au::PressButton(d, IDC_LINK_MATCH); }, LINKDLG_MATCH, nullptr},
      {"close the source", true, [](HWND d) { au::PressButton(d, IDC_LINK_CLOSESOURCE); }, LINKDLG_CLOSESOURCE, nullptr},
      {"status", true, [](HWND d) { au::PressButton(d, IDC_LINK_STATUS); }, LINKDLG_STATUS, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GraphLinkBlock block = c.hasLink ? linked : GraphLinkBlock{}, changed{};
    au::ClearDialogs();
    au::ClearMessageBoxes();
    au::AnswerDialog("LINKDIALOG", c.user);
    EXPECT_EQ(LINKDOLINKDIALOG(graph, &block, 0, 2, &changed, 0), c.answer);
    ASSERT_EQ(au::DialogsShown().size(), 1u);
    for (const auto& control : au::DialogsShown()[0].opened) {
      if (control.id == IDC_LINK_DOCUMENTS) {
        EXPECT_THAT(control.rows, ElementsAre("Source2", "Source3"));  // not the asking window
        // Row 0 is "Source2", the source of the existing link; -1 means that nothing is selected
        // without a link.
        EXPECT_EQ(control.selected, c.hasLink ? 0 : -1);
      }
      if (control.id == IDC_LINK_CURRENT) {
        EXPECT_EQ(control.text, c.hasLink ? "Source2 (Table)" : "(keine)");
      }
      if (control.id == IDC_LINK_MATCH) {
        EXPECT_EQ(control.enabled, c.hasLink);
      }
    }
    // A change goes to the second block and leaves the first as it was, so the caller still has
    // the old link beside the new one.
    const GraphLinkBlock& written = c.answer == LINKDLG_CHANGE ? changed : block;
    if (c.newTopic) {
      // Only the ending is compared, as a file's topic may carry its folder in front.
      EXPECT_THAT(Field(written.topic, 128), ::testing::EndsWith(c.newTopic));
      EXPECT_EQ(Field(written.item, 128), "Table");
      EXPECT_EQ(Field(written.application, 128), "Orvek");
    }
    const GraphLinkBlock before = c.hasLink ? linked : GraphLinkBlock{}, zero{};
    // The whole block is compared, so a stray write behind a string's end would show up too.
    if (c.answer != LINKDLG_ESTABLISH) {
      EXPECT_EQ(memcmp(&block, &before, sizeof block), 0) << "the link stays";
    }
    if (c.answer != LINKDLG_CHANGE) {
      EXPECT_EQ(memcmp(&changed, &zero, sizeof zero), 0);
    }
    if (c.name == std::string("a missing file is refused")) {
      ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
      EXPECT_THAT(au::MessageBoxesShown()[0].text, HasSubstr("ist nicht zu finden"));
    }
  }
}

// A transfer block with the named columns (and a column count that may lie).
HGLOBAL Block(const std::vector<const char*>& names, WORD claimed = 0) {
  // The memory is sized by the real names even when claimed says otherwise, so Block({"A"}, 40)
  // promises 40 columns in a block with room for one.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ZttBlockSize(static_cast<WORD>(names.size())));
  auto* b = static_cast<ZttBlock*>(GlobalLock(h));
  b->columnCount = claimed ? claimed : static_cast<WORD>(names.size());
  for (size_t i = 0; i < names.size(); ++i) strcpy(b->columns[i].name, names[i]);
  GlobalUnlock(h);
  return h;
}

// A column map of the given words (after their count).
HGLOBAL Map(const std::vector<WORD>& words) {
  // One word more than the entries, for the count in front: three entries take 8 bytes.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 2 * (words.size() + 1));
  auto* w = static_cast<WORD*>(GlobalLock(h));
  w[0] = static_cast<WORD>(words.size());
  memcpy(w + 1, words.data(), 2 * words.size());
  GlobalUnlock(h);
  return h;
}

std::vector<WORD> Words(HGLOBAL map) {
  // Takes the leading count on trust; the words are copied out, so the map may be freed
  // afterwards.
  const auto* w = static_cast<const WORD*>(GlobalLock(map));
  std::vector<WORD> out(w + 1, w + 1 + w[0]);
  GlobalUnlock(map);
  return out;
}

TEST(KernelMatchColumns, TheUserFeedsEachTargetFromASourceColumn) {
  // There is no fixture here to create a frame, so the kernel's window classes are registered by
  // hand.
  ASSERT_TRUE(appkrn::RegisterKernelClasses());
  constexpr WORD kNone = ZTT_NOCOLUMN;
  HGLOBAL target = Block({"AMOUNT", "NAME", "EXTRA"});
  HGLOBAL source = Block({"name", "AMOUNT", "OTHER"});
  // Entry i of a map is the source column that feeds target i. By name, without regard to case,
  // {1, 0, kNone} feeds AMOUNT from source 1 and NAME from source 0, and leaves EXTRA unfed. A map
  // of the wrong length is replaced by that match, whereas a source out of range, like the 7,
  // empties only its own entry.
  struct Case {
    const char* name;
    std::vector<WORD> given;  // empty: no map
    std::function<void(HWND)> user;
    std::vector<WORD> answer;  // empty: no map comes back
    // The target rows as the dialog opens, before the user acts; they can therefore differ from
    // the answer, as in "by name again".
    std::vector<std::string> shown;
  } cases[] = {
      {"by name", {}, [](HWND d) { au::PressButton(d, IDOK); }, {1, 0, kNone},
       {"AMOUNT = AMOUNT", "NAME = name", "EXTRA = (keine)"}},
      {"the given map", {2, 2, 0}, [](HWND d) { au::PressButton(d, IDOK); }, {2, 2, 0},
       {"AMOUNT = OTHER", "NAME = OTHER", "EXTRA = name"}},
      {"a map that does not fit", {0}, [](HWND d) { au::PressButton(d, IDOK); }, {1, 0, kNone},
       {"AMOUNT = AMOUNT", "NAME = name", "EXTRA = (keine)"}},
      {"sources out of range", {7, 0, kNone}, [](HWND d) { au::PressButton(d, IDOK); }, {kNone, 0, kNone},
       {"AMOUNT = (keine)", "NAME = name", "EXTRA = (keine)"}},
      {"the user chooses",
       {},
       [](HWND d) {
         // The target is picked first, since the source picked next is assigned to the selected
         // target.
         au::PickRowIndex(d, IDC_MATCH_TARGETS, 2), au::PickRow(d, IDC_MATCH_SOURCES, "OTHER");
         au::PickRowIndex(d, IDC_MATCH_TARGETS, 1), au::PickRow(d, IDC_MATCH_SOURCES, "(keine)");
         au::PressButton(d, IDOK);
       },
       {1, kNone, 2},
       {"AMOUNT = AMOUNT", "NAME = name", "EXTRA = (keine)"}},
      {"by name again", {2, 2, 0}, [](HWND d) { au::PressButton(d, IDC_MATCH_BYNAME), au::PressButton(d, IDOK); },
       {1, 0, kNone}, {"AMOUNT = OTHER", "NAME = OTHER", "EXTRA = name"}},
      {"cancelled", {}, [](HWND d) { au::PressButton(d, IDCANCEL); }, {},
       {"AMOUNT = AMOUNT", "NAME = name", "EXTRA = (keine)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL given = c.given.empty() ? nullptr : Map(c.given);
    GraphMatchBlock block{0, 3, {"Match", "Chart inputs", "Source columns"}, target, source, given};
    au::ClearDialogs();
    au::AnswerDialog("MATCHCOLUMNS", c.user);
    HGLOBAL map = ZTTDOMATCHCOLUMNS(nullptr, &block);
    if (c.answer.empty()) {
      EXPECT_EQ(map, nullptr);
    } else {
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(Words(map), c.answer);
      // The caller owns the map it gets and still owns the one it gave, so each is freed
      // separately.
      EXPECT_NE(map, given) << "a new map";
      GlobalFree(map);
    }
    ASSERT_EQ(au::DialogsShown().size(), 1u);
    EXPECT_EQ(au::DialogsShown()[0].caption, "Match");
    for (const auto& control : au::DialogsShown()[0].opened) {
      if (control.id == IDC_MATCH_TARGETS) {
        EXPECT_EQ(control.rows, c.shown);
      }
      if (control.id == IDC_MATCH_SOURCES) {
        // "(keine)" takes the first row, so source column n stands in row n + 1.
        EXPECT_THAT(control.rows, ElementsAre("(keine)", "name", "AMOUNT", "OTHER"));
      }
      if (control.id == IDC_MATCH_TARGETLABEL) {
        EXPECT_EQ(control.text, "Chart inputs");
      }
    }
    if (given) GlobalFree(given);
  }

  // Blocks that cannot be matched give no map and no dialog.
  HGLOBAL lying = Block({"A"}, 40), empty = Block({});
  // A count larger than the block, a block without columns and no block at all; the target stays
  // good, so the refusal comes from the source.
  for (HGLOBAL bad : {lying, empty, static_cast<HGLOBAL>(nullptr)}) {
    au::ClearDialogs();
    GraphMatchBlock block{0, 3, {"Match", "Chart inputs", "Source columns"}, target, bad, nullptr};
    EXPECT_EQ(ZTTDOMATCHCOLUMNS(nullptr, &block), nullptr);
    EXPECT_TRUE(au::DialogsShown().empty());
  }
  // Freed only here because the rows above share target and source; the matching leaves the blocks
  // to its caller.
  for (HGLOBAL h : {target, source, lying, empty}) GlobalFree(h);
}

}  // namespace
