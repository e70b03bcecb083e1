// The DDE client of the graph (see grf_dde.h): establishing, changing, re-making and
// ending links; the conversation with the source's server; the link dialog; a source's
// new name; an untitled source saved before the graph.
#include "graph/grf_dde.h"

#include <cstring>
#include <string>

#include "graph/chartdoc.h"
#include "graph/grf_resource.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"

namespace {

const char kClientClass[] = "Orvek:DDE:Client";

// A client window keeps its whole conversation in its window words, so the handlers below reach
// server, data, atoms and state from the window handle alone.
WORD Word(HWND client, int at) { return GetWindowWord(client, at); }
void SetWord(HWND client, int at, WORD value) { SetWindowWord(client, at, value); }
HWND ServerOf(HWND client) { return WordToHandle<HWND>(Word(client, GRF_CW_SERVER)); }
HGLOBAL DataOf(HWND client) { return WordToHandle<HGLOBAL>(Word(client, GRF_CW_DATA)); }

UINT TransferFormat() { return CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER); }

std::string AtomText(ATOM atom) {
  // A global atom's name has at most 255 characters, so it fits with its terminator; a null atom
  // gives the empty text.
  char text[256] = {};
  if (atom) GlobalGetAtomName(atom, text, sizeof text);
  return text;
}

void Post(HWND to, UINT message, HWND from, LPARAM lParam) {
  PostMessage(to, message, reinterpret_cast<WPARAM>(from), lParam);
}

// The atoms the graph holds for a link being made: two references each (its own and the
// one a posted message may pass on), dropped together.
void ReleaseLinkAtoms(GraphInstance* g) {
  for (ATOM* atom : {&g->applicationAtom, &g->topicAtom, &g->itemAtom}) {
    if (*atom) {
      // Two deletes match the two references LinkAtom takes. Zeroing afterwards makes a repeated
      // call harmless and tells RefreshLinkTexts that there are no names to read.
      GlobalDeleteAtom(*atom);
      GlobalDeleteAtom(*atom);
    }
    *atom = 0;
  }
}

ATOM LinkAtom(LPCSTR text) {
  ATOM atom = GlobalAddAtom(text ? text : "");
  if (atom) DDEBUMPGLOBALATOM(atom);
  return atom;
}

// The full name of a source's file for comparing, a name without a folder taken as lying
// beside the graph's own file; empty where the name cannot be a file's.
std::string FullSourceName(HWND window, const char* name) {
  std::string path = name;
  char own[260] = "";
  // KDM_GETFILENAME answers 0 when the graph has a file of its own, and only then is there a
  // folder to borrow: beside C:\DATA\A.GRF the name B.QRY becomes C:\DATA\B.QRY.
  if (GrfFilePart(name) == name && SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(own)) == 0 &&
      own[0])
    path = std::string(own, static_cast<size_t>(GrfFilePart(own) - own)) + name;
  OFSTRUCT of{};
  // OF_PARSE only fills in the full path; the file is not opened and need not exist.
  if (path.empty() || OpenFile(path.c_str(), &of, OF_PARSE) == HFILE_ERROR) return "";
  return of.szPathName;
}

bool SameSourceFile(HWND window, const char* stored, const char* given) {
  if (lstrcmpi(stored, given) == 0) return true;
  std::string a = FullSourceName(window, stored), b = FullSourceName(window, given);
  // Two names that both fail to parse give two empty texts, which must not pass as the same file.
  return !a.empty() && lstrcmpi(a.c_str(), b.c_str()) == 0;
}

void LinkText(LPCSTR topic, LPSTR out, int size) { LINKTEXTFROMDESCRIPTOR(topic ? topic : "", out, size); }

// Offers the conversation to the documents. While initiating is set, OnAck reads a WM_DDE_ACK as
// an answer to this offer. The caller looks at acknowledged right after the return, so an answer
// counts only if it arrives during the call.
void Initiate(HWND window, GraphInstance* g, HWND client, HGLOBAL map) {
  g->initiating = 1;
  g->acknowledged = 0;
  // The map waits in the instance because no server is known yet; OnAck moves it into the client
  // window once one has accepted.
  g->clientMap = map;
  DOCSENDMSGTODOCUMENTS(WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client), MAKELONG(g->applicationAtom, g->topicAtom));
  if (g->clientMap && g->clientMap != map) GlobalFree(g->clientMap);
  g->clientMap = nullptr;
  g->initiating = 0;
}

HWND ActiveChild() {
  HWND mdi = grfModule.mdiClient;
  return mdi && IsWindow(mdi) ? reinterpret_cast<HWND>(SendMessage(mdi, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

// The graph's link texts from the names of its atoms.
void RefreshLinkTexts(HWND window, GraphInstance* g) {
  // After ReleaseLinkAtoms the atoms are 0, and going on would replace the stored texts with empty
  // ones.
  if (!g->applicationAtom && !g->topicAtom && !g->itemAtom) return;
  GraphLinkBlock block = {};
  lstrcpyn(block.application, AtomText(g->applicationAtom).c_str(), sizeof block.application);
  lstrcpyn(block.topic, AtomText(g->topicAtom).c_str(), sizeof block.topic);
  lstrcpyn(block.item, AtomText(g->itemAtom).c_str(), sizeof block.item);
  GrfSetLinkTexts(window, &block);
}

// The transfer block inside a DDE data block, as a block of its own: 0 when the data is
// no intact transfer block.
HGLOBAL TakeTransferBlock(HGLOBAL data, bool* ackRequested, bool* release) {
  auto* d = data ? static_cast<DDEDATA*>(GlobalLock(data)) : nullptr;
  if (!d) return nullptr;
  *ackRequested = d->fAckReq;
  *release = d->fRelease;
  // The message does not give the length of the value, so it is derived from the size of the
  // memory less the header before Value. Memory no larger than the header gives 0, and
  // ZttBlockIntact judges the rest before anything is copied.
  DWORD size = GlobalSize(data);
  DWORD length = size > offsetof(DDEDATA, Value) ? size - offsetof(DDEDATA, Value) : 0;
  HGLOBAL block = nullptr;
  if (static_cast<WORD>(d->cfFormat) == TransferFormat() &&
      ZttBlockIntact(reinterpret_cast<const ZttBlock*>(d->Value), length)) {
    // A copy is needed because the DDE memory may be freed as soon as the message is handled,
    // while the client keeps its block until the next delivery.
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length);
    if (void* p = block ? GlobalLock(block) : nullptr) {
      std::memcpy(p, d->Value, length);
      GlobalUnlock(block);
    }
  }
  GlobalUnlock(data);
  return block;
}

// Takes the client out of the graph's two slots, so that the graph stops addressing a window that
// is going away. A slot that already holds another client is left alone.
void ForgetClient(HWND client) {
  HWND window = GetParent(client);
  GraphInstance* g = GrfInstanceOf(window);
  if (!g) return;
  if (g->currentClient == client) g->currentClient = nullptr;
  if (g->pendingClient == client) g->pendingClient = nullptr;
}

void LinkFailed(HWND client) {
  HWND window = GetParent(client);
  GrfMessage(window, IDS_GRF_LINKERROR, IDS_GRF_ERRORCAPTION, MB_ICONSTOP);
  // OnClose does the rest: it ends the conversation when there is a server and destroys the window
  // at once when there is none.
  SendMessage(client, WM_CLOSE, 0, 0);
}

// WM_DDE_ACK arrives for several reasons, told apart by initiating and then by the client's state:
// an answer to the initiate, to the advise or to the request. During the initiate both halves of
// lParam are atoms; afterwards the low half holds status bits.
LRESULT OnAck(HWND client, HWND server, LPARAM lParam) {
  HWND window = GetParent(client);
  GraphInstance* g = GrfInstanceOf(window);
  ATOM low = LOWORD(lParam), high = HIWORD(lParam);
  if (g && g->initiating) {
    // The answer to the initiate: the server's service and topic, for the receiver to delete.
    bool ours = !ServerOf(client) && lstrcmpi(AtomText(low).c_str(), AtomText(g->applicationAtom).c_str()) == 0 &&
                lstrcmpi(AtomText(high).c_str(), AtomText(g->topicAtom).c_str()) == 0;
    // These come after the comparison above, which still needs the atoms' names.
    if (low) GlobalDeleteAtom(low);
    if (high) GlobalDeleteAtom(high);
    if (!ours) {
      // A second server answered: its conversation ends at once.
      if (ServerOf(client) && server != ServerOf(client)) Post(server, WM_DDE_TERMINATE, client, 0);
      return 0;
    }
    g->acknowledged = 1;
    // The client owns the map from here on and frees it in OnDestroy; the instance must let go of
    // it, or Initiate would still see it as waiting.
    SetWord(client, GRF_CW_MAP, HandleToWord(g->clientMap));
    g->clientMap = nullptr;
    SetWord(client, GRF_CW_SERVER, HandleToWord(server));
    // This reference is the client's own, because ReleaseLinkAtoms drops the graph's after the
    // first delivery while the advise still needs the item.
    SetWord(client, GRF_CW_ITEMATOM, DDEBUMPGLOBALATOM(g->itemAtom));
    g->pendingClient = client;
    // Set before the request is posted, so that the answer, data or refusal, is recognised as
    // belonging to it.
    SetWord(client, GRF_CW_STATE, GRF_CLIENT_REQUESTED);
    MSG pending;
    while (PeekMessage(&pending, nullptr, WM_SIZE, WM_SIZE, PM_REMOVE | PM_NOYIELD)) DispatchMessage(&pending);
    // A posted DDE message takes an atom reference along with it, hence the extra bump for this
    // post.
    Post(server, WM_DDE_REQUEST, client, MAKELONG(TransferFormat(), DDEBUMPGLOBALATOM(g->itemAtom)));
    return 0;
  }
  WORD state = Word(client, GRF_CW_STATE);
  SetWord(client, GRF_CW_STATE, GRF_CLIENT_IDLE);
  bool failed = false;
  if (state == GRF_CLIENT_ADVISING) {
    // A stored advise atom marks the client as subscribed, and OnData tests it before asking
    // again. It gets a reference of its own because the one in high is deleted below.
    if (LOWORD(lParam) & DDE_FACK)
      SetWord(client, GRF_CW_ADVISEATOM, DDEBUMPGLOBALATOM(high));
    else
      failed = true;
  } else if (state == GRF_CLIENT_REQUESTED) {
    // A granted request is answered with WM_DDE_DATA, so an acknowledgement in this state is a
    // refusal.
    failed = true;
    SendMessage(window, GDM_DATAREADY, 0, 0);
  }
  if (high) GlobalDeleteAtom(high);
  if (failed) LinkFailed(client);
  return 0;
}

// Takes one delivery: copies the transfer block, answers the server, makes this client the current
// one, subscribes to later changes if that has not been done, and tells the graph through
// GDM_DATAREADY. The first delivery of a new link also ends the old conversation and releases the
// atoms used to make the link.
LRESULT OnData(HWND client, HWND server, LPARAM lParam) {
  HWND window = GetParent(client);
  GraphInstance* g = GrfInstanceOf(window);
  HGLOBAL data = WordToHandle<HGLOBAL>(LOWORD(lParam));
  ATOM item = HIWORD(lParam);
  bool first = Word(client, GRF_CW_STATE) == GRF_CLIENT_REQUESTED;
  if (first) SetWord(client, GRF_CW_STATE, GRF_CLIENT_IDLE);
  // Remembered now because pendingClient is cleared further down, before the atoms are released.
  bool pending = g && g->pendingClient == client;
  bool ackRequested = false, release = false;
  HGLOBAL block = g ? TakeTransferBlock(data, &ackRequested, &release) : nullptr;
  if (!block) {
    // A refusal is sent whether or not an answer was asked for, and the data are not freed here:
    // with a negative answer they stay the server's.
    Post(server, WM_DDE_ACK, client, MAKELONG(0, DDEBUMPGLOBALATOM(item)));
    if (g) PostMessage(window, GDM_DATAREADY, 0, 0);
  } else {
    if (release) GlobalFree(data);
    if (ackRequested) Post(server, WM_DDE_ACK, client, MAKELONG(DDE_FACK, DDEBUMPGLOBALATOM(item)));
    // Has to run before ReleaseLinkAtoms at the end, as the texts come from those atoms.
    if (pending || Word(client, GRF_CW_MAP)) RefreshLinkTexts(window, g);
    // A new link replaces the old conversation once it delivers.
    if (g->currentClient && g->currentClient != client) SendMessage(g->currentClient, WM_CLOSE, 0, 0);
    if (pending) g->pendingClient = nullptr;
    g->currentClient = client;
    // The client owns its block and frees the previous one here; g->dataBlock below is only a
    // second pointer to the new block.
    if (HGLOBAL old = DataOf(client); old && old != block) GlobalFree(old);
    SetWord(client, GRF_CW_DATA, HandleToWord(block));
    g->dataBlock = block;
    // A client that is already subscribed only reports the new data. Otherwise the advise goes out
    // once, with zeroed options, so that later changes arrive with their data instead of as a bare
    // notice.
    if (Word(client, GRF_CW_ADVISEATOM)) {
      PostMessage(window, GDM_DATAREADY, 1, first ? 1 : 0);
    } else if (HGLOBAL options = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, sizeof(DDEADVISE))) {
      if (auto* a = static_cast<DDEADVISE*>(GlobalLock(options))) {
        a->cfFormat = static_cast<short>(TransferFormat());
        GlobalUnlock(options);
      }
      Post(server, WM_DDE_ADVISE, client,
           MAKELONG(HandleToWord(options), DDEBUMPGLOBALATOM(static_cast<ATOM>(Word(client, GRF_CW_ITEMATOM)))));
      // The next acknowledgement is then read by OnAck as the answer to the advise.
      SetWord(client, GRF_CW_STATE, GRF_CLIENT_ADVISING);
      PostMessage(window, GDM_DATAREADY, 1, first ? 1 : 0);
    }
  }
  // This is the reference that came with the message; the answers above went out with their own.
  if (item) GlobalDeleteAtom(item);
  if (pending) ReleaseLinkAtoms(g);
  return 0;
}

// Accepts one kind of poke, the source's new name under LINK_RENAME_ITEM, and stores it as the
// link's topic. Other items are refused, and the item atom travels back with the refusal.
LRESULT OnPoke(HWND client, HWND server, LPARAM lParam) {
  HWND window = GetParent(client);
  HGLOBAL data = WordToHandle<HGLOBAL>(LOWORD(lParam));
  ATOM item = HIWORD(lParam);
  auto* p = data ? static_cast<DDEPOKE*>(GlobalLock(data)) : nullptr;
  if (!p || lstrcmpi(AtomText(item).c_str(), LINK_RENAME_ITEM) != 0) {
    if (p) GlobalUnlock(data);
    Post(server, WM_DDE_ACK, client, MAKELONG(0, item));
    return 0;
  }
  DWORD size = GlobalSize(data);
  DWORD room = size > offsetof(DDEPOKE, Value) ? size - offsetof(DDEPOKE, Value) : 0;
  const char* text = reinterpret_cast<const char*>(p->Value);
  GraphLinkBlock block;
  // Starting from the stored texts leaves application and item as they are when the block is
  // written back.
  GrfGetLinkBlock(window, &block);
  // The text need not be terminated: the search stops at the end of the memory, and the length is
  // cut to the field, so a topic field of 128 bytes keeps at most 127 characters.
  size_t length = strnlen(text, room);
  if (length >= sizeof block.topic) length = sizeof block.topic - 1;
  std::memcpy(block.topic, text, length);
  block.topic[length] = '\0';
  GrfSetLinkTexts(window, &block);
  bool ack = p->fAckReq, release = p->fRelease;
  GlobalUnlock(data);
  // The item reference either goes back with the answer or is deleted here, never both.
  if (ack)
    Post(server, WM_DDE_ACK, client, MAKELONG(DDE_FACK, item));
  else
    GlobalDeleteAtom(item);
  if (release) GlobalFree(data);
  return 0;
}

// Closing takes two steps while there is a server: this side posts its terminate and keeps the
// window, and the server's own terminate then leads OnTerminate to destroy it. Without a server
// there is no answer to wait for.
LRESULT OnClose(HWND client) {
  ForgetClient(client);
  HWND server = ServerOf(client);
  if (!server) {
    DestroyWindow(client);
    return 0;
  }
  // A cleared server word tells OnTerminate that this side began the ending, so it does not answer
  // with another terminate.
  SetWord(client, GRF_CW_SERVER, 0);
  if (ATOM advise = Word(client, GRF_CW_ADVISEATOM)) {
    // The atom's reference leaves with the unadvise message; clearing the word keeps OnDestroy
    // from deleting it again.
    SetWord(client, GRF_CW_ADVISEATOM, 0);
    SetWord(client, GRF_CW_STATE, GRF_CLIENT_UNADVISING);
    Post(server, WM_DDE_UNADVISE, client, MAKELONG(0, advise));
  }
  Post(server, WM_DDE_TERMINATE, client, 0);
  return 0;
}

LRESULT OnTerminate(HWND client, HWND server) {
  HWND window = GetParent(client);
  ForgetClient(client);
  GraphInstance* g = GrfInstanceOf(window);
  if (ServerOf(client)) {
    // The server ended the conversation: the chart stays as it is.
    if (ATOM advise = Word(client, GRF_CW_ADVISEATOM)) GlobalDeleteAtom(advise);
    SetWord(client, GRF_CW_ADVISEATOM, 0);
    SetWord(client, GRF_CW_SERVER, 0);
    Post(server, WM_DDE_TERMINATE, client, 0);
    if (GraphSettings* s = GrfSettingsOf(window)) {
      char text[130];
      LinkText(s->link.topic, text, sizeof text);
      GrfStatus(window, IDS_GRF_UNLINKED, 3000, text);
    }
  } else if (g && g->closing && !g->currentClient && !g->pendingClient) {
    // The graph's own close was held back by GrfCloseLinks until the conversation had ended; it is
    // posted again with the parameter saved there.
    PostMessage(window, KDM_CLOSE, 0, g->closeParameter);
  }
  DestroyWindow(client);
  return 0;
}

void OnDestroy(HWND client) {
  ForgetClient(client);
  HWND window = GetParent(client);
  HGLOBAL data = DataOf(client);
  // The comparison matters when a link is replaced: the old client may be destroyed after the new
  // client's block has become the graph's, and that pointer must then survive.
  if (GraphInstance* g = GrfInstanceOf(window); g && data && g->dataBlock == data) g->dataBlock = nullptr;
  // The three memory handles belong to the client window and end with it.
  for (int word : {GRF_CW_DATA, GRF_CW_ROWBUFFER, GRF_CW_MAP}) {
    if (HGLOBAL h = WordToHandle<HGLOBAL>(Word(client, word))) GlobalFree(h);
    SetWord(client, word, 0);
  }
  if (ATOM item = Word(client, GRF_CW_ITEMATOM)) GlobalDeleteAtom(item);
  if (ATOM advise = Word(client, GRF_CW_ADVISEATOM)) GlobalDeleteAtom(advise);
  SetWord(client, GRF_CW_ITEMATOM, 0);
  SetWord(client, GRF_CW_ADVISEATOM, 0);
}

// The source the new graph is offered: the active document, when it is the document's
// window that serves its data, or another window on the same document that does.
HWND FindLinkSource() {
  HWND active = ActiveChild();
  if (!active) return nullptr;
  auto serves = [](HWND w) { return (SendMessage(w, KDM_GETCAPS, 0, 0) & DOCCAP_SERVESDATA) != 0; };
  if (SendMessage(active, KDM_GETLINKSTATE, 0, 0) == 1) return serves(active) ? active : nullptr;
  char name[260] = "";
  SendMessage(active, KDM_GETFILENAME, 1, reinterpret_cast<LPARAM>(name));
  for (HWND w = GetWindow(grfModule.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    // Children of the MDI client that have an owner are the titles of minimised windows, not
    // documents.
    if (w == active || GetWindow(w, GW_OWNER)) continue;
    char other[260] = "";
    SendMessage(w, KDM_GETFILENAME, 1, reinterpret_cast<LPARAM>(other));
    if (std::strcmp(other, name) == 0 && SendMessage(w, KDM_GETLINKSTATE, 0, 0) == 1 && serves(w)) return w;
  }
  return nullptr;
}

}  // namespace

// FALSE only when the user cancels. No source to offer, a No, and a link that could not be made
// all give TRUE.
BOOL GrfOfferLink(HWND window) {
  HWND source = FindLinkSource();
  if (!source) return TRUE;
  char title[130] = "";
  GetWindowText(source, title, sizeof title);
  int answer = GrfMessage(window, IDS_GRF_LINKWITH, IDS_GRF_NOTECAPTION, MB_YESNOCANCEL | MB_ICONQUESTION, title);
  if (answer == IDCANCEL) return FALSE;
  if (answer != IDYES) return TRUE;
  GrfStatus(window, IDS_GRF_LINKSTARTING, 200);
  char topic[260] = "";
  SendMessage(source, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(topic));
  GrfEstablishLink(window, LINKGETDDETEXT(LINKTEXT_SERVICE), topic, LINKGETDDETEXT(LINKTEXT_ITEM), nullptr, TRUE);
  return TRUE;
}

// Makes a new client window and offers it the conversation; if nobody answers, the source may be
// opened and the offer repeated. TRUE means that a server has accepted. The data come later
// through OnData, and until then an existing link stays current.
BOOL GrfEstablishLink(HWND window, LPCSTR application, LPCSTR topic, LPCSTR item, HGLOBAL map, BOOL ask) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g) return FALSE;
  // A graph opened from a command line opens its source without asking.
  if (grfModule.commandLine) {
    // The flag is used up by the first link, so later ones ask again.
    grfModule.commandLine = FALSE;
    ask = FALSE;
  }
  ReleaseLinkAtoms(g);
  HWND client = CreateWindow(kClientClass, "", WS_CHILD, 0, 0, 0, 0, window, nullptr, grfModule.kernelInstance, nullptr);
  if (!client) return FALSE;
  BOOL canOpen = LINKCANOPENDOCUMENT(application, topic, nullptr);
  char name[260] = "";
  if (!canOpen && SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name)) == 0) {
    // A topic without a folder is looked for beside the graph's own file.
    char* part = const_cast<char*>(GrfFilePart(name));
    *part = '\0';
    if (name[0]) canOpen = LINKCANOPENDOCUMENT(application, topic, name);
  }
  g->applicationAtom = LinkAtom(application);
  g->topicAtom = LinkAtom(topic);
  g->itemAtom = LinkAtom(item);
  Initiate(window, g, client, map);
  BOOL result = g->acknowledged;
  if (!result) {
    char text[130];
    LinkText(topic, text, sizeof text);
    // The order picks the message: a source that is open but did not answer cannot be helped by
    // opening it, and one that cannot be opened is not offered for opening.
    if (LINKISDOCUMENTOPEN(application, topic)) {
      GrfMessage(grfModule.mdiClient, IDS_GRF_CANNOTLINK, IDS_GRF_NOTECAPTION, MB_OKCANCEL, nullptr, STRG_MESSAGEBOX5);
    } else if (!canOpen) {
      GrfMessage(grfModule.mdiClient, IDS_GRF_SOURCENOTOPEN, IDS_GRF_NOTECAPTION, MB_OK, text, STRG_MESSAGEBOX5);
    } else if (!ask || GrfMessage(grfModule.mdiClient, IDS_GRF_OPENSOURCE, IDS_GRF_NOTECAPTION, MB_OKCANCEL, text,
                                  STRG_MESSAGEBOX5) == IDOK) {
      // Noted before the source opens, so that the graph is brought to the front again only if it
      // was there.
      HWND active = ActiveChild();
      HWND source = LINKOPENDOCUMENT(application, topic, name[0] ? name : nullptr, 0);
      if (source) {
        char opened[260] = "";
        SendMessage(source, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(opened));
        // OnAck accepts a server only if its topic matches the topic atom, so the name under which
        // the source really opened has to replace the one asked for. The old atom loses both of
        // its references.
        if (std::strcmp(opened, topic) != 0) {
          GlobalDeleteAtom(g->topicAtom);
          GlobalDeleteAtom(g->topicAtom);
          g->topicAtom = LinkAtom(opened);
        }
        g->sourceOpened = 1;
        if (active == window) SendMessage(grfModule.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
        Initiate(window, g, client, nullptr);
        result = g->acknowledged;
      }
    }
  }
  if (!result) {
    ReleaseLinkAtoms(g);
    // No server was recorded, so OnClose destroys the window straight away.
    if (IsWindow(client)) SendMessage(client, WM_CLOSE, 0, 0);
  }
  return result;
}

// Shows the link dialog and carries out the chosen action. The dialog gets the stored link in
// block and returns edited texts in changed, so establishing uses the first and changing uses the
// second.
void GrfLinkDialog(HWND window) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g) return;
  GraphLinkBlock block, changed = {};
  GrfGetLinkBlock(window, &block);
  WORD action = LINKDOLINKDIALOG(window, &block, 0, 2, &changed, 0);
  switch (action) {
    case LINKDLG_ESTABLISH:
      if (GrfEstablishLink(window, block.application, block.topic, block.item, nullptr, FALSE))
        SendMessage(grfModule.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
      else
        GrfMessage(window, IDS_GRF_CANNOTLINK, IDS_GRF_ERRORCAPTION, MB_ICONSTOP, nullptr, STRG_MESSAGEBOX5);
      break;
    case LINKDLG_CHANGE:
      // The old conversation ends when the new one delivers its data.
      if (!GrfEstablishLink(window, changed.application, changed.topic, changed.item, nullptr, FALSE))
        GrfMessage(window, IDS_GRF_CANNOTCHANGELINK, IDS_GRF_ERRORCAPTION, MB_ICONSTOP, nullptr, STRG_MESSAGEBOX5);
      break;
    case LINKDLG_MATCH: {
      HWND client = g->currentClient;
      if (!client || !g->dataBlock) break;
      // The lock is held only to read the count, since a message box or the matching dialog may
      // follow.
      auto* head = static_cast<ZttBlock*>(GlobalLock(g->dataBlock));
      WORD columns = head ? head->columnCount : 0;
      if (head) GlobalUnlock(g->dataBlock);
      if (!columns) {
        GrfMessage(window, IDS_GRF_NORESULTCOLUMNS, IDS_GRF_ERRORCAPTION, MB_ICONSTOP, nullptr, STRG_MESSAGEBOX5);
        break;
      }
      char caption[20], targets[20], sources[20];
      GrfLoadString(IDS_GRF_MATCHCAPTION, caption, sizeof caption);
      GrfLoadString(IDS_GRF_MATCHTARGETS, targets, sizeof targets);
      GrfLoadString(IDS_GRF_MATCHSOURCES, sources, sizeof sources);
      GraphMatchBlock match = {};
      match.textCount = 3;
      match.texts[0] = caption;
      match.texts[1] = targets;
      match.texts[2] = sources;
      match.target = g->dataBlock;
      match.source = DataOf(client);
      match.map = WordToHandle<HGLOBAL>(Word(client, GRF_CW_MAP));
      // A null result leaves the client's present map in place; a new one replaces it, and the old
      // is freed because the client owns it.
      if (HGLOBAL map = ZTTDOMATCHCOLUMNS(window, &match)) {
        if (HGLOBAL old = WordToHandle<HGLOBAL>(Word(client, GRF_CW_MAP))) GlobalFree(old);
        SetWord(client, GRF_CW_MAP, HandleToWord(map));
      }
      break;
    }
    case LINKDLG_CLOSESOURCE:
      if (HWND source = GrfSourceWindow(window)) SendMessage(source, WM_CLOSE, 0, 0);
      break;
    case LINKDLG_STATUS: {
      GraphSettings* s = GrfSettingsOf(window);
      char text[130] = "";
      if (s) LinkText(s->link.topic, text, sizeof text);
      GrfMessage(window, IDS_GRF_SOURCENOTOPEN, IDS_GRF_ERRORCAPTION, MB_ICONSTOP, text, STRG_MESSAGEBOX5);
      break;
    }
    default:
      break;
  }
}

// Remakes the link a graph was saved with. A graph without a stored topic has nothing to remake
// and counts as success; an application name that fails the check gives FALSE before any offer is
// made.
BOOL GrfRelinkStored(HWND window) {
  GraphLinkBlock block;
  if (!GrfGetLinkBlock(window, &block)) return TRUE;
  if (!LINKVERIFYDDEAPPNAME(block.application)) return FALSE;
  char text[130];
  LinkText(block.topic, text, sizeof text);
  GrfStatus(window, IDS_GRF_LINKING, 500, text);
  return GrfEstablishLink(window, block.application, block.topic, block.item, nullptr, TRUE);
}

// Returns the length of the topic, so 0 means that no link is stored. The block is cleared first
// and can be read even when the window has no settings.
int GrfGetLinkBlock(HWND window, GraphLinkBlock* block) {
  std::memset(block, 0, sizeof *block);
  GraphSettings* s = GrfSettingsOf(window);
  if (!s) return 0;
  lstrcpyn(block->topic, s->link.topic, sizeof block->topic);
  lstrcpyn(block->item, s->link.item, sizeof block->item);
  lstrcpyn(block->application, s->link.application, sizeof block->application);
  return static_cast<int>(std::strlen(block->topic));
}

void GrfSetLinkTexts(HWND window, const GraphLinkBlock* block) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!s) return;
  auto take = [&](char (&to)[128], const char (&from)[128]) {
    char text[128];
    // Cut to the field size before comparing, so a text that differs only beyond the field does
    // not mark the settings changed.
    lstrcpyn(text, from, sizeof text);
    if (std::strcmp(to, text) == 0) return;
    std::memcpy(to, text, sizeof text);
    s->changed = 1;
  };
  take(s->link.application, block->application);
  // A source opened again comes back under its full name, which the stored topic may spell
  // otherwise (a host path, another case, a name beside the graph's file): the stored
  // spelling stays while it names the same file.
  if (!SameSourceFile(window, s->link.topic, block->topic)) take(s->link.topic, block->topic);
  take(s->link.item, block->item);
}

// TRUE means that the caller must hold its close back: a conversation is still ending, and
// OnTerminate posts KDM_CLOSE with closeParameter when it is over. FALSE means there is nothing to
// wait for.
BOOL GrfCloseLinks(HWND window, LPARAM closeParameter) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g) return FALSE;
  if (g->currentClient) DDEFLUSHQUEUE(g->currentClient);
  if (g->pendingClient) DDEFLUSHQUEUE(g->pendingClient);
  // Tested after the flush, since handling the queued messages can already have ended a
  // conversation and cleared the slots.
  if (!g->currentClient && !g->pendingClient) return FALSE;
  g->closing = 1;
  g->closeParameter = closeParameter;
  // Both handles are copied into the list before the first close, because OnClose clears the
  // graph's slots through ForgetClient.
  for (HWND client : {g->currentClient, g->pendingClient})
    if (client && IsWindow(client)) SendMessage(client, WM_CLOSE, 0, 0);
  // Clients whose server was gone end at once: then nothing is left to wait for.
  bool waiting = false;
  // The slots are empty by now even for clients still waiting for their server, so the child
  // windows themselves are searched by class.
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = "";
    GetClassName(c, cls, sizeof cls);
    if (std::strcmp(cls, kClientClass) == 0) waiting = true;
  }
  if (!waiting) g->closing = 0;
  return waiting;
}

// Ends the conversations without waiting for the servers' answers, unlike GrfCloseLinks. Each
// server still gets its terminate, and OnDestroy frees what the client held.
void GrfCloseLinksAtOnce(HWND window) {
  for (HWND c = GetWindow(window, GW_CHILD); c;) {
    // Read before the window is destroyed, as the walk could not go on from it afterwards.
    HWND next = GetWindow(c, GW_HWNDNEXT);
    char cls[32] = "";
    GetClassName(c, cls, sizeof cls);
    if (std::strcmp(cls, kClientClass) == 0) {
      if (HWND server = ServerOf(c)) Post(server, WM_DDE_TERMINATE, c, 0);
      SetWord(c, GRF_CW_SERVER, 0);
      DestroyWindow(c);
    }
    c = next;
  }
}

HWND GrfSourceWindow(HWND window) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g || !g->currentClient || !g->dataBlock) return nullptr;
  auto* head = static_cast<ZttBlock*>(GlobalLock(g->dataBlock));
  HWND source = head ? static_cast<HWND>(head->server) : nullptr;
  if (head) GlobalUnlock(g->dataBlock);
  // The handle comes from the data block and may outlive the window it names, hence the check.
  return source && IsWindow(source) ? source : nullptr;
}

void GrfSourceTitle(HWND window, LPSTR buffer, int size) {
  buffer[0] = '\0';
  if (HWND source = GrfSourceWindow(window)) GetWindowText(source, buffer, size);
}

void GrfSaveUntitledSource(HWND window) {
  HWND source = GrfSourceWindow(window);
  char name[260] = "";
  // A nonzero answer means that the source has no file name yet; a source that already has one
  // needs nothing here.
  if (!source || !SendMessage(source, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name))) return;
  GrfStartFlash(window, source);
  int answer = GrfMessage(grfModule.mdiClient, IDS_GRF_UNTITLEDSOURCE, IDS_GRF_NOTECAPTION, MB_YESNO | MB_ICONQUESTION,
                          name);
  // The name is asked for again after saving, and the link's topic follows only if the source now
  // reports a real file, so the stored link can find it later.
  if (answer == IDYES && DLLSAVEACTIVITYAS(source, source) &&
      SendMessage(source, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name)) == 0) {
    GraphLinkBlock block;
    GrfGetLinkBlock(window, &block);
    lstrcpyn(block.topic, name, sizeof block.topic);
    GrfSetLinkTexts(window, &block);
  }
  GrfStopFlash(window);
}

// For the DDE messages wParam holds the window of the sender, the server here; for the others the
// converted value is not used.
extern "C" LRESULT CALLBACK DDECLIENTWNDPROC(HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND server = reinterpret_cast<HWND>(wParam);
  switch (message) {
    case WM_CREATE:
      // Window words are addressed by byte, hence steps of 2. The handlers take 0 to mean not
      // there.
      for (int word = 0; word < GRF_CW_EXTRA; word += 2) SetWord(client, word, 0);
      return 0;
    case WM_DDE_ACK:
      return OnAck(client, server, lParam);
    case WM_DDE_DATA:
      return OnData(client, server, lParam);
    case WM_DDE_POKE:
      return OnPoke(client, server, lParam);
    case WM_CLOSE:
      // Kept from DefWindowProc, which would destroy the window before the server had answered the
      // terminate.
      return OnClose(client);
    case WM_DDE_TERMINATE:
      return OnTerminate(client, server);
    case WM_DESTROY:
      OnDestroy(client);
      return 0;
    case WM_DDE_INITIATE:
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE:
    case WM_DDE_REQUEST:
    case WM_DDE_EXECUTE:
      // These are requests made of a server; this window is only ever the client, so they are
      // swallowed without effect.
      return 0;
  }
  return DefWindowProc(client, message, wParam, lParam);
}
