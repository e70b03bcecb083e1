// The DDE client of the tests: one window that opens a conversation with a server,
// posts executes, requests and advises to it, and logs what comes back as lines of text
// a test compares. It frees every atom and block the DDE rules hand to the client, so a
// test can check afterwards that nothing the server handed out is still referenced.
//
// States: not connected (server() null) until a server answers Initiate; connected
// afterwards. The first WM_DDE_ACK while not connected is the answer to the initiate.
// A WM_DDE_TERMINATE from the server is answered at once; the window stays connected
// (server() keeps the last server) so a test can still look at the log.
//
// Lines of the log:
//   "ack initiate <application> <topic>"       the server's answer to the initiate
//   "ack yes|no commands"                       the answer to an execute
//   "ack yes|no <item>"                         the answer to a request or an advise
//   "data <item> response|update <text>"        data answering a request, or an advise's
//   "data <item>"                               a warm link's notice without data
//   "terminate"                                 the server ended the conversation
// A test may add lines of its own (Note), e.g. what a document window received, to see
// them in order with the conversation.
#pragma once

#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"

namespace ddetest {

// The kernel's DDE server for `topic` on `document`, with the link library's item and
// service names, as a document makes it; null when it cannot be made.
inline HWND CreateServer(HWND document, const char* topic) {
  DdeServerCreateInfo info{};
  std::strncpy(info.topic, topic, sizeof info.topic - 1);
  std::strncpy(info.item, LINKGETDDETEXT(LINKTEXT_ITEM), sizeof info.item - 1);
  std::strncpy(info.service, LINKGETDDETEXT(LINKTEXT_SERVICE), sizeof info.service - 1);
  info.serverBlockResult = LINKGETDDESERVERBLOCK(info.serverBlock);
  return CreateWindow("Orvek:DDEServer", "", WS_CHILD, 0, 0, 0, 0, document, nullptr, appkrn::KernelInstance(), &info);
}

class DdeClient {
 public:
  DdeClient() {
    [[maybe_unused]] static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.cbWndExtra = sizeof(LONG_PTR);
      wc.lpszClassName = "OrvekTestDdeClient";
      return RegisterClass(&wc) != 0;
    }();
    assert(registered);
    hwnd_ = CreateWindow("OrvekTestDdeClient", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd_, 0, reinterpret_cast<LONG_PTR>(this));
  }
  ~DdeClient() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  DdeClient(const DdeClient&) = delete;
  DdeClient& operator=(const DdeClient&) = delete;

  HWND hwnd() const { return hwnd_; }
  HWND server() const { return server_; }

  // Sends the initiate to `to`; answers what it returned. The atoms are the client's
  // and are deleted again.
  LRESULT Initiate(HWND to, const char* application, const char* topic) {
    ATOM app = GlobalAddAtom(application), top = GlobalAddAtom(topic);
    LRESULT r = SendMessage(to, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(hwnd_), MAKELONG(app, top));
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(top);
    return r;
  }

  // Posts a message to the server and runs until idle; answers the first line logged
  // since that is not a terminate (empty when none came).
  std::string Post(UINT msg, WORD low, WORD high) {
    assert(server_ && "initiate first");
    size_t from = events_.size();
    PostMessage(server_, msg, reinterpret_cast<WPARAM>(hwnd_), MAKELONG(low, high));
    win::automation::RunUntilIdle();
    for (size_t i = from; i < events_.size(); ++i)
      if (events_[i] != "terminate") return events_[i];
    return {};
  }
  std::string Execute(const std::string& commands) { return Post(WM_DDE_EXECUTE, 0, HandleToWord(Shared(commands))); }
  std::string Request(UINT format, const char* item) { return Post(WM_DDE_REQUEST, format, GlobalAddAtom(item)); }
  std::string Advise(UINT format, const char* item) {
    HGLOBAL options = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEADVISE));
    auto* advise = static_cast<DDEADVISE*>(GlobalLock(options));
    std::memset(advise, 0, sizeof *advise);
    advise->cfFormat = static_cast<short>(format);
    GlobalUnlock(options);
    return Post(WM_DDE_ADVISE, HandleToWord(options), GlobalAddAtom(item));
  }

  const std::vector<std::string>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  void Note(std::string line) { events_.push_back(std::move(line)); }

  // A shared block holding the text, as an execute carries its commands.
  static HGLOBAL Shared(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
  }

 private:
  static std::string AtomName(ATOM a) {
    char text[256] = {};
    GlobalGetAtomName(a, text, sizeof text);
    return text;
  }

  void Ack(WPARAM from, LPARAM lParam) {
    if (!server_) {
      server_ = reinterpret_cast<HWND>(from);
      Note("ack initiate " + AtomName(LOWORD(lParam)) + " " + AtomName(HIWORD(lParam)));
      GlobalDeleteAtom(LOWORD(lParam));
      GlobalDeleteAtom(HIWORD(lParam));
      return;
    }
    WORD status = LOWORD(lParam), value = HIWORD(lParam);
    const char* answer = status & DDE_FACK ? "yes" : "no";
    // An execute's answer carries its commands back; the others an item atom (string
    // atoms are 0xC000 and above).
    char name[256] = {};
    if (value >= 0xC000 && GlobalGetAtomName(value, name, sizeof name)) {
      Note(std::string("ack ") + answer + " " + name);
      GlobalDeleteAtom(value);
    } else {
      Note(std::string("ack ") + answer + " commands");
      GlobalFree(WordToHandle<HGLOBAL>(value));
    }
  }

  void Data(LPARAM lParam) {
    HGLOBAL h = WordToHandle<HGLOBAL>(LOWORD(lParam));
    std::string line = "data " + AtomName(HIWORD(lParam));
    if (auto* d = h ? static_cast<DDEDATA*>(GlobalLock(h)) : nullptr) {
      line += std::string(d->fResponse ? " response " : " update ") + reinterpret_cast<const char*>(d->Value);
      bool release = d->fRelease;
      GlobalUnlock(h);
      if (release) GlobalFree(h);
    }
    Note(line);
    GlobalDeleteAtom(HIWORD(lParam));
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<DdeClient*>(GetWindowLongPtr(hwnd, 0));
    switch (msg) {
      case WM_DDE_ACK:
        if (self) self->Ack(wParam, lParam);
        return 0;
      case WM_DDE_DATA:
        if (self) self->Data(lParam);
        return 0;
      case WM_DDE_TERMINATE:
        if (self) self->Note("terminate");
        PostMessage(reinterpret_cast<HWND>(wParam), WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }

  HWND hwnd_ = nullptr;
  HWND server_ = nullptr;
  std::vector<std::string> events_;
};

}  // namespace ddetest
