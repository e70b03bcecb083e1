// The DDE server child of a document ("Orvek:DDEServer").
//
// Per client conversation:
//   (none) --WM_DDE_INITIATE matching service and topic--> open (ACK sent back)
//   open --WM_DDE_EXECUTE/REQUEST/ADVISE/UNADVISE--> open (each answered by a posted
//          ACK or DATA)
//   open --WM_DDE_TERMINATE from the client--> (none), TERMINATE posted back
//   open --DDSM_CLOSE or destruction--> terminating (TERMINATE posted; an execute whose
//          command closes the document is answered first)
//   terminating --WM_DDE_TERMINATE from the client--> (none)
// When the document asked to close (DDSM_CLOSE answered nonzero) and the last
// conversation ends, the document gets WM_COMMAND(0, MAKELONG(server, DDSN_CLOSEDOCUMENT)).
// Links (advise loops) belong to an open conversation and go with it.
// A new topic (DDSM_SETTOPIC: the document was saved under a new name) is poked to every
// open conversation as the item "ZTTTopicName", so that clients store the new name; the
// poke asks for an answer, and a refused one hands the block back to be freed here.
#include <cstdlib>
#include <limits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/win/exports.h"

namespace appkrn {

namespace {

const char kServerClass[] = "Orvek:DDEServer";
const char kService[] = "Orvek";
const char kItem[] = "Table";

struct ExecItem {
  std::string pattern;
  WORD id;
};

struct Link {
  HWND client;
  UINT format;
  bool deferred;
  bool ackRequested;
};

struct Conversation {
  HWND client;
  bool terminating;
  std::vector<HGLOBAL> pokes;  // rename pokes not answered yet, oldest first
};

struct Server {
  std::string topic, item, service;
  std::vector<ExecItem> items;
  std::vector<Conversation> conversations;
  std::vector<Link> links;
  CANRENDERFORMATPROC canRender = nullptr;
  RENDERFORMATPROC render = nullptr;
  bool closePending = false;
  // The execute whose command runs now: a command that closes the document has it
  // answered before the conversation ends.
  struct RunningExecute {
    HWND client = nullptr;
    WORD commands = 0;
    bool answered = false;
  };
  std::optional<RunningExecute> running;
  // Cleared when the server goes: a command that destroyed it must not touch it after.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

std::string AtomText(ATOM atom) {
  char text[256] = {};
  if (atom) GlobalGetAtomName(atom, text, sizeof text);
  return text;
}

Server* Of(HWND hwnd) { return reinterpret_cast<Server*>(GetWindowLongPtr(hwnd, 0)); }

Conversation* FindConversation(Server* s, HWND client) {
  for (auto& c : s->conversations)
    if (c.client == client) return &c;
  return nullptr;
}

// Literal characters match themselves (without case); %d a whole number; %s the
// shortest text after which the rest of the pattern matches, so that in
// "[SetQBEText(%s,%s)]" the first comma ends the first text and the second takes the
// rest, commas and parentheses included.
bool MatchPattern(const char* pattern, const char* text) {
  while (*pattern) {
    if (pattern[0] == '%' && pattern[1] == 'd') {
      if (*text == '-' || *text == '+') ++text;
      if (!isdigit(static_cast<unsigned char>(*text))) return false;
      while (isdigit(static_cast<unsigned char>(*text))) ++text;
      pattern += 2;
    } else if (pattern[0] == '%' && pattern[1] == 's') {
      for (const char* end = text;; ++end) {
        if (MatchPattern(pattern + 2, end)) return true;
        if (!*end) return false;
      }
    } else {
      if (toupper(static_cast<unsigned char>(*pattern)) != toupper(static_cast<unsigned char>(*text))) return false;
      ++pattern;
      ++text;
    }
  }
  return *text == 0;
}

// A DDEDATA block of the rendered data (the rendered block itself is freed).
HGLOBAL MakeData(HGLOBAL rendered, UINT format, bool response, bool ackReq) {
  DWORD size = rendered ? GlobalSize(rendered) : 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, offsetof(DDEDATA, Value) + size);
  if (!h) return nullptr;
  auto* d = static_cast<DDEDATA*>(GlobalLock(h));
  memset(d, 0, offsetof(DDEDATA, Value));
  d->fResponse = response;
  d->fRelease = 1;
  d->fAckReq = ackReq;
  d->cfFormat = static_cast<short>(format);
  if (size) {
    memcpy(d->Value, GlobalLock(rendered), size);
    GlobalUnlock(rendered);
  }
  GlobalUnlock(h);
  return h;
}

HGLOBAL Render(Server* s, HWND server, UINT format) {
  if (!s->canRender || !s->render || !s->canRender(HandleToWord(server), format)) return nullptr;
  return s->render(server, format);
}

void PostAck(HWND server, HWND client, WORD status, WORD value) {
  if (!PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(server), MAKELONG(status, value))) {
    // The client is gone: what it would have freed is freed here.
    if (value && status != 0) GlobalDeleteAtom(value);
  }
}

void EndConversation(HWND server, Server* s, HWND client) {
  std::erase_if(s->conversations, [&](const Conversation& c) { return c.client == client; });
  std::erase_if(s->links, [&](const Link& l) { return l.client == client; });
  if (s->closePending && s->conversations.empty()) {
    s->closePending = false;
    HWND document = GetParent(server);
    if (document) SendMessage(document, WM_COMMAND, 0, MAKELONG(HandleToWord(server), DDSN_CLOSEDOCUMENT));
  }
}

void TerminateAll(HWND server, Server* s) {
  if (s->running && !s->running->answered) {
    PostAck(server, s->running->client, DDE_FACK, s->running->commands);
    s->running->answered = true;
  }
  for (auto& c : s->conversations) {
    if (c.terminating) continue;
    c.terminating = true;
    PostMessage(c.client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(server), 0);
  }
}

void SendUpdates(HWND server, Server* s) {
  for (const auto& l : s->links) {
    HGLOBAL data = nullptr;
    if (!l.deferred) {
      HGLOBAL rendered = Render(s, server, l.format);
      if (!rendered) continue;
      data = MakeData(rendered, l.format, false, l.ackRequested);
      GlobalFree(rendered);
      if (!data) continue;
    }
    ATOM item = GlobalAddAtom(s->item.c_str());
    if (!PostMessage(l.client, WM_DDE_DATA, reinterpret_cast<WPARAM>(server),
                     MAKELONG(HandleToWord(data), item))) {
      if (data) GlobalFree(data);
      GlobalDeleteAtom(item);
    }
  }
}

void PostRename(HWND server, Server* s) {
  for (auto& c : s->conversations) {
    if (c.terminating) continue;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, offsetof(DDEPOKE, Value) + s->topic.size() + 1);
    if (!h) continue;
    auto* p = static_cast<DDEPOKE*>(GlobalLock(h));
    memset(p, 0, offsetof(DDEPOKE, Value));
    p->fRelease = 1;
    p->cfFormat = CF_TEXT;
    memcpy(p->Value, s->topic.c_str(), s->topic.size() + 1);
    p->fAckReq = 1;
    GlobalUnlock(h);
    ATOM item = GlobalAddAtom(LINK_RENAME_ITEM);
    if (PostMessage(c.client, WM_DDE_POKE, reinterpret_cast<WPARAM>(server), MAKELONG(HandleToWord(h), item))) {
      c.pokes.push_back(h);
    } else {
      GlobalFree(h);
      GlobalDeleteAtom(item);
    }
  }
}

LRESULT OnExecute(HWND server, Server* s, HWND client, HGLOBAL commands) {
  if (!FindConversation(s, client)) return 0;
  const char* text = commands ? static_cast<const char*>(GlobalLock(commands)) : nullptr;
  bool done = false;
  if (text) {
    // The client's block: commands that do not end inside it are refused, so that
    // neither the match nor the document reads past it.
    DWORD room = GlobalSize(commands);
    size_t length = strnlen(text, room);
    std::string command(text, length);
    GlobalUnlock(commands);
    if (length == room) {
      PostAck(server, client, 0, HandleToWord(commands));
      return 0;
    }
    for (const auto& item : s->items) {
      if (!MatchPattern(item.pattern.c_str(), command.c_str())) continue;
      bool hasArgs = item.pattern.find('%') != std::string::npos;
      std::shared_ptr<bool> alive = s->alive;
      s->running = Server::RunningExecute{client, HandleToWord(commands), false};
      SendMessage(GetParent(server), WM_COMMAND, item.id,
                  MAKELONG(HandleToWord(server), hasArgs ? HandleToWord(commands) : 0));
      // A command that closed the document had its execute answered on the way.
      if (!*alive) return 0;
      bool answered = s->running->answered;
      s->running.reset();
      if (answered) return 0;
      done = true;
      break;
    }
  }
  PostAck(server, client, done ? DDE_FACK : 0, HandleToWord(commands));
  return 0;
}

LRESULT CALLBACK ServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Server* s = Of(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      auto* info = static_cast<const DdeServerCreateInfo*>(cs->lpCreateParams);
      s = new Server;
      if (info) {
        s->topic.assign(info->topic, strnlen(info->topic, sizeof info->topic));
        s->item.assign(info->item, strnlen(info->item, sizeof info->item));
        s->service.assign(info->service, strnlen(info->service, sizeof info->service));
      }
      if (s->item.empty()) s->item = kItem;
      if (s->service.empty()) s->service = kService;
      SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
      return 0;
    }
    case WM_DESTROY:
      if (s) {
        s->closePending = false;
        TerminateAll(hwnd, s);
        *s->alive = false;
        delete s;
        SetWindowLongPtr(hwnd, 0, 0);
      }
      return 0;
    case DDSM_SETRENDERPROC:
      if (wParam == DDSM_RENDERPROC_CANRENDER) s->canRender = reinterpret_cast<CANRENDERFORMATPROC>(lParam);
      if (wParam == DDSM_RENDERPROC_RENDER) s->render = reinterpret_cast<RENDERFORMATPROC>(lParam);
      return TRUE;
    case DDSM_DATACHANGED:
      SendUpdates(hwnd, s);
      return 0;
    case DDSM_CLOSE:
      if (s->conversations.empty()) return 0;
      s->closePending = true;
      TerminateAll(hwnd, s);
      return 1;
    case DDSM_SETTOPIC: {
      std::string topic = lParam ? reinterpret_cast<const char*>(lParam) : "";
      bool renamed = topic != s->topic;
      s->topic = topic;
      if (renamed) PostRename(hwnd, s);
      return 0;
    }
    case DDSM_HASLINKS:
      return s->links.empty() ? 0 : 1;
    case DDSM_REFUSEEXECUTE:
      if (!s->running || s->running->answered) return 0;
      PostAck(hwnd, s->running->client, 0, s->running->commands);
      s->running->answered = true;
      return 1;
    case WM_DDE_INITIATE: {
      HWND client = reinterpret_cast<HWND>(wParam);
      ATOM app = LOWORD(lParam), topic = HIWORD(lParam);
      if (app && lstrcmpi(AtomText(app).c_str(), s->service.c_str()) != 0) return 0;
      if (topic && lstrcmpi(AtomText(topic).c_str(), s->topic.c_str()) != 0) return 0;
      if (s->closePending || FindConversation(s, client)) return 0;
      s->conversations.push_back({client, false, {}});
      ATOM a = GlobalAddAtom(s->service.c_str()), t = GlobalAddAtom(s->topic.c_str());
      SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd), MAKELONG(a, t));
      return 1;
    }
    case WM_DDE_EXECUTE:
      return OnExecute(hwnd, s, reinterpret_cast<HWND>(wParam), WordToHandle<HGLOBAL>(HIWORD(lParam)));
    case WM_DDE_REQUEST: {
      HWND client = reinterpret_cast<HWND>(wParam);
      UINT format = LOWORD(lParam);
      ATOM item = HIWORD(lParam);
      HGLOBAL data = nullptr;
      if (FindConversation(s, client) && lstrcmpi(AtomText(item).c_str(), s->item.c_str()) == 0) {
        HGLOBAL rendered = Render(s, hwnd, format);
        if (rendered) {
          data = MakeData(rendered, format, true, false);
          GlobalFree(rendered);
        }
      }
      if (!data) {
        PostAck(hwnd, client, 0, item);
        return 0;
      }
      if (!PostMessage(client, WM_DDE_DATA, reinterpret_cast<WPARAM>(hwnd), MAKELONG(HandleToWord(data), item))) {
        GlobalFree(data);
        GlobalDeleteAtom(item);
      }
      return 0;
    }
    case WM_DDE_ADVISE: {
      HWND client = reinterpret_cast<HWND>(wParam);
      HGLOBAL options = WordToHandle<HGLOBAL>(LOWORD(lParam));
      ATOM item = HIWORD(lParam);
      bool ok = false;
      if (FindConversation(s, client) && options && lstrcmpi(AtomText(item).c_str(), s->item.c_str()) == 0) {
        const auto* a = static_cast<const DDEADVISE*>(GlobalLock(options));
        // Registered formats are 0xC000 and above: the short must not widen with its sign.
        UINT format = a ? static_cast<WORD>(a->cfFormat) : 0;
        if (a && s->canRender && s->canRender(HandleToWord(hwnd), format)) {
          std::erase_if(s->links, [&](const Link& l) { return l.client == client && l.format == format; });
          s->links.push_back({client, format, a->fDeferUpd != 0, a->fAckReq != 0});
          ok = true;
        }
        GlobalUnlock(options);
      }
      if (ok) GlobalFree(options);  // a positive answer takes the options over
      PostAck(hwnd, client, ok ? DDE_FACK : 0, item);
      return 0;
    }
    case WM_DDE_UNADVISE: {
      HWND client = reinterpret_cast<HWND>(wParam);
      UINT format = LOWORD(lParam);
      ATOM item = HIWORD(lParam);
      size_t before = s->links.size();
      std::erase_if(s->links, [&](const Link& l) { return l.client == client && (format == 0 || l.format == format); });
      PostAck(hwnd, client, s->links.size() != before ? DDE_FACK : 0, item);
      return 0;
    }
    case WM_DDE_ACK: {
      // The answer to a DATA or a rename poke that asked for one; the item atom came
      // back to us. A refused poke leaves its block with us.
      ATOM item = HIWORD(lParam);
      Conversation* c = FindConversation(s, reinterpret_cast<HWND>(wParam));
      if (c && !c->pokes.empty() && lstrcmpi(AtomText(item).c_str(), LINK_RENAME_ITEM) == 0) {
        HGLOBAL poke = c->pokes.front();
        c->pokes.erase(c->pokes.begin());
        if (!(LOWORD(lParam) & DDE_FACK)) GlobalFree(poke);
      }
      if (item) GlobalDeleteAtom(item);
      return 0;
    }
    case WM_DDE_POKE: {
      // Nothing is poked into a document: refuse, and leave the data with the client.
      PostAck(hwnd, reinterpret_cast<HWND>(wParam), 0, HIWORD(lParam));
      return 0;
    }
    case WM_DDE_TERMINATE: {
      HWND client = reinterpret_cast<HWND>(wParam);
      Conversation* c = FindConversation(s, client);
      if (!c) return 0;
      if (!c->terminating) PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
      EndConversation(hwnd, s, client);
      return 0;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterDdeServerClass() {
  WNDCLASS existing;
  if (GetClassInfo(KernelInstance(), kServerClass, &existing)) return true;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = ServerProc;
  wc.hInstance = KernelInstance();
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = kServerClass;
  return RegisterClass(&wc) != 0;
}

bool DdeRowRange(const char* text, LONG* first, LONG* last) {
  const char* open = text ? std::strchr(text, '(') : nullptr;
  if (!open) return false;
  char* end = nullptr;
  long a = std::strtol(open + 1, &end, 10);
  if (!end || *end != ',') return false;
  long b = std::strtol(end + 1, &end, 10);
  // Row numbers are LONGs: a larger one is refused, not wrapped into another range.
  if (!end || *end != ')' || a < 1 || b < a || b > std::numeric_limits<LONG>::max()) return false;
  *first = a - 1;
  *last = b - 1;
  return true;
}

}  // namespace appkrn

using namespace appkrn;

extern "C" {

BOOL DDEADDEXECITEM(HWND server, LPCSTR item, WORD commandId) {
  Server* s = server && IsWindow(server) ? Of(server) : nullptr;
  if (!s || !item || !*item) return FALSE;
  s->items.push_back({item, commandId});
  return TRUE;
}

LPCSTR LINKGETDDETEXT(WORD kind) {
  if (kind == LINKTEXT_SERVICE) return kService;
  if (kind == LINKTEXT_ITEM) return kItem;
  return "";
}

WORD LINKGETDDESERVERBLOCK(LPBYTE block) {
  if (!block) return 0;
  memset(block, 0, 256);
  memcpy(block, kService, sizeof kService);
  return static_cast<WORD>(strlen(kService));
}

ATOM DDEBUMPGLOBALATOM(ATOM atom) {
  if (!atom) return 0;
  char text[256] = {};
  if (!GlobalGetAtomName(atom, text, sizeof text)) return 0;
  return GlobalAddAtom(text);
}

BOOL LINKBUILDDESCRIPTOR(LPSTR out, LPCSTR className, LPCSTR database, LPCSTR user,
                         LPCSTR table, LPCSTR title, LPCSTR identifier, WORD instance) {
  if (!out) return FALSE;
  const char* fields[] = {className, database, user, table, title};
  std::string d;
  for (size_t i = 0; i < 5; ++i) {
    std::string f = fields[i] ? fields[i] : "";
    if (f.find('|') != std::string::npos) return FALSE;
    if (i) d += '|';
    d += f;
  }
  if (identifier && *identifier) {
    if (strchr(identifier, '|')) return FALSE;
    d += '|';
    d += identifier;
    d += '|';
    d += std::to_string(instance);
  }
  if (d.size() > 128) return FALSE;
  strcpy(out, d.c_str());
  return TRUE;
}

BOOL LINKPARSEDESCRIPTOR(LPCSTR descriptor, LPSTR className, LPSTR database, LPSTR user,
                         LPSTR table, LPSTR title, LPSTR identifier, LPWORD instance) {
  if (!descriptor) return FALSE;
  std::vector<std::string> parts;
  std::string cur;
  for (const char* p = descriptor; ; ++p) {
    if (*p == '|' || *p == 0) {
      parts.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  if (parts.size() != 5 && parts.size() != 7) return FALSE;
  const size_t sizes[] = {21, 65, 65, 81, 81, 9};
  char* outs[] = {className, database, user, table, title, identifier};
  for (size_t i = 0; i < 6; ++i) {
    std::string v = i < parts.size() ? parts[i] : "";
    if (v.size() >= sizes[i]) return FALSE;
  }
  for (size_t i = 0; i < 6; ++i)
    if (outs[i]) strcpy(outs[i], i < parts.size() ? parts[i].c_str() : "");
  if (instance) *instance = parts.size() == 7 ? static_cast<WORD>(atoi(parts[6].c_str())) : 0;
  return TRUE;
}

}  // extern "C"
