// The graph window "Orvek:GraphDoc": its creation (new and opened graphs), placement and
// size, the kernel's messages, the commands of "GRAPHMENU", flashing a window that asks
// for attention, the description dialog and closing after the DDE clients have ended.
#include <cstring>

#include "common/document_module.h"
#include "common/document_window.h"
#include "graph/chartdoc.h"
#include "graph/grf_dde.h"
#include "graph/grf_resource.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/chartsrv/chartsrv.h"
#include "platform/toolslib/toolslib.h"

namespace {

// Keeps each graph window's state in records whose handles sit in its window words, and runs the
// window's life around them. Create allocates the records, opens the port and lets NewGraph or
// OpenGraph fill them; FreeRecords releases them when that fails or the window is destroyed.
// Handlers fetch the records anew through the accessors, which return null when there is none.
// Redrawing and relinking are mostly posted, as GDM_REDRAW and GDM_RELINK, so they run outside the
// message that asked for them. GRPHDOCWNDPROC answers the graph's own messages and leaves the rest
// to DocWindowProc.
template <class T>
T* RecordOf(HWND window, int word) {
  if (!window || !IsWindow(window)) return nullptr;
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(window, word));
  return h ? static_cast<T*>(LocalLock(h)) : nullptr;
}

template <class T>
T* AllocRecord() {
  // LPTR memory is fixed and zeroed: the locked pointer stays good without an unlock, and fields
  // not set later read as 0.
  HLOCAL h = LocalAlloc(LPTR, sizeof(T));
  return h ? static_cast<T*>(LocalLock(h)) : nullptr;
}

// The word is cleared after the record is freed, so later lookups give null and a second call
// frees nothing.
void FreeRecord(HWND window, int word) {
  if (HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(window, word))) LocalFree(h);
  SetWindowWord(window, word, 0);
}

// The window's rectangle in the coordinates of its MDI client.
RECT RectInParent(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  HWND parent = GetParent(window);
  ScreenToClient(parent, &a);
  ScreenToClient(parent, &b);
  // The corners go through signed 16-bit values, the width the settings keep. A window partly left
  // of the client keeps its negative position, such as -4.
  return RECT{static_cast<SHORT>(a.x), static_cast<SHORT>(a.y), static_cast<SHORT>(b.x), static_cast<SHORT>(b.y)};
}

void TakePlacement(HWND window, GraphInstance* g) {
  g->normalRect = RectInParent(window);
  g->sizeType = 0;
  RECT c;
  GetClientRect(window, &c);
  // Packed as WM_SIZE packs its lParam, width low and height high, so OnSize can compare both with
  // one test.
  g->clientSize = MAKELONG(c.right, c.bottom);
}

// Fills the settings of an untitled graph and offers a link. When GrfOfferLink returns false,
// Create gives the window up. The number is drawn only after that, so a graph abandoned at the
// link uses none up.
BOOL NewGraph(HWND window, GraphInstance* g, GraphOpenBlock* open, GraphSettings* s) {
  g->untitled = 1;
  TakePlacement(window, g);
  s->version = 1;
  s->rect[0] = static_cast<SHORT>(g->normalRect.left);
  s->rect[1] = static_cast<SHORT>(g->normalRect.top);
  s->rect[2] = static_cast<SHORT>(g->normalRect.right);
  s->rect[3] = static_cast<SHORT>(g->normalRect.bottom);
  s->showState = 0;
  GrfSetDefaults(s);
  GrfPreparePort(window);
  if (!GrfOfferLink(window)) return FALSE;
  char number[16];
  GrfLoadString(IDS_GRF_UNTITLED, open->fileName, sizeof open->fileName);
  wsprintf(number, "%d", ++grfModule.newGraphs);
  // The bound is the room left after the loaded name, less one for the terminator.
  std::strncat(open->fileName, number, sizeof open->fileName - std::strlen(open->fileName) - 1);
  return TRUE;
}

// The file is read before the port is prepared, so the stored settings are in place by then.
// Relinking is posted and thus handled from the queue, not inside WM_CREATE.
BOOL OpenGraph(HWND window, GraphInstance* g, GraphOpenBlock* open) {
  g->untitled = 0;
  TakePlacement(window, g);
  GrfStatus(window, IDS_GRF_RESTORING, 200);
  if (!GrfReadFile(window, open->fileName)) {
    GrfMessage(window, IDS_GRF_CANNOTRESTORE, IDS_GRF_ERRORCAPTION, MB_ICONSTOP);
    return FALSE;
  }
  GrfPreparePort(window);
  PostMessage(window, GDM_RELINK, 0, 0);
  return TRUE;
}

// Also runs for a window whose Create failed halfway, and again when WM_DESTROY follows, so each
// record may be missing. What the records point to is released first, because the handles can no
// longer be found once the records are gone.
void FreeRecords(HWND window) {
  GrfClosePort(window);
  if (GraphColumnList* list = GrfColumnListOf(window)) GrfFreeColumnList(list);
  SetWindowWord(window, GRF_WW_COLUMNS, 0);
  if (GraphSettings* s = GrfSettingsOf(window); s && s->description) GlobalFree(s->description);
  if (GraphInstance* g = GrfInstanceOf(window)) {
    if (g->clientMap) GlobalFree(g->clientMap);
    if (g->flashTimer) KillTimer(window, 1);
  }
  FreeRecord(window, GRF_WW_SETTINGS);
  FreeRecord(window, GRF_WW_OPENBLOCK);
  FreeRecord(window, GRF_WW_INSTANCE);
}

// Returning -1 from WM_CREATE makes Windows destroy the window, so CreateWindow yields no handle.
LRESULT Create(HWND window) {
  GrfStatus(window, IDS_GRF_CREATING, 200);
  for (int word = 0; word <= GRF_WW_COLUMNS; word += 2) SetWindowWord(window, word, 0);
  // The first window opens the session and later ones share it; it stays open until WEP.
  if (!grfModule.chartSession) {
    // Axis numbers are written with the separators of the user's settings.
    if (ChartOpenSession("", "") != 0) {
      GrfMessage(window, IDS_GRF_NOCHARTSERVER, IDS_GRF_ERRORCAPTION, MB_ICONSTOP);
      return -1;
    }
    grfModule.chartSession = TRUE;
  }
  auto* g = AllocRecord<GraphInstance>();
  auto* open = AllocRecord<GraphOpenBlock>();
  auto* s = AllocRecord<GraphSettings>();
  // Each handle is stored even when another allocation failed, so that FreeRecords finds what
  // there is.
  if (g) SetWindowWord(window, GRF_WW_INSTANCE, HandleToWord(LocalHandle(g)));
  if (open) SetWindowWord(window, GRF_WW_OPENBLOCK, HandleToWord(LocalHandle(open)));
  if (s) SetWindowWord(window, GRF_WW_SETTINGS, HandleToWord(LocalHandle(s)));
  bool ok = g && open && s;
  if (ok) {
    // Zeroed memory would read as port 0, so -1 is set before GrfOpenPort runs.
    s->port = -1;
    ok = GrfOpenPort(window);
  }
  // The block of KRNCREATEDOC is a local variable there, so the window keeps a copy of its own.
  if (ok && grfModule.creating) *open = *grfModule.creating;
  if (ok) ok = open->mode == KRNCREATEDOC_OPEN ? OpenGraph(window, g, open) : NewGraph(window, g, open, s);
  if (!ok) {
    // The links are closed while the window's records still exist; FreeRecords removes them.
    GrfCloseLinksAtOnce(window);
    FreeRecords(window);
    return -1;
  }
  GrfSetCaption(window);
  return 0;
}

// Notes the new state and reopens the port when the client area really changed. Minimizing is only
// recorded: size and port stay as they are. The normal rectangle is taken in the restored state
// alone, so a maximized window still knows where it returns to.
void OnSize(HWND window, WPARAM type, LPARAM size) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g) return;
  if (type == SIZE_MINIMIZED) {
    g->sizeType = 1;
    return;
  }
  if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED) return;
  if (type == SIZE_RESTORED) g->normalRect = RectInParent(window);
  bool redraw = false;
  if (static_cast<DWORD>(size) != g->clientSize) {
    g->clientSize = static_cast<DWORD>(size);
    GrfClosePort(window);
    // With the port closed there is something to redraw only if it opened again.
    redraw = GrfOpenPort(window);
  }
  // A redraw that was put off is made up for here, even when the size is the same as before.
  if (g->redrawPending) {
    g->redrawPending = 0;
    redraw = true;
  }
  if (redraw) PostMessage(window, GDM_REDRAW, 0, 0);
  g->sizeType = static_cast<WORD>(type);
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  // The empty BeginPaint and EndPaint pair marks the area as painted; without it Windows would
  // keep sending WM_PAINT.
  BeginPaint(window, &ps);
  EndPaint(window, &ps);
  // The port draws as its calls arrive and keeps no picture of the window: what was
  // covered is drawn again.
  GrfRedraw(window);
}

// Returns 1 when the window may close and 0 when it must stay. Without changes nothing is asked;
// No gives the changes up and returns 1.
LRESULT QueryClose(HWND window) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!s || !s->changed) return 1;
  char name[129] = "";
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
  int answer = GrfMessage(window, IDS_GRF_SAVECHANGES, IDS_GRF_SAVECAPTION, MB_YESNOCANCEL | MB_ICONQUESTION,
                          GrfFilePart(name));
  if (answer == IDCANCEL) return 0;
  if (answer != IDYES) return 1;
  // A save that failed or was cancelled keeps the window, and the changes with it.
  return DLLSAVEACTIVITY(window, window) ? 1 : 0;
}

LRESULT Close(HWND window, LPARAM lParam) {
  // A true result ends here with the window still in place; the steps below run only when the
  // links do not hold it back.
  if (GrfCloseLinks(window, lParam)) return 0;
  DocNotifyFrameClosing(window, lParam);
  ShowWindow(window, SW_HIDE);
  // WM_CLOSE goes straight to DefMDIChildProc, which has the child destroyed, and does not pass
  // through GRPHDOCWNDPROC again.
  return DefMDIChildProc(window, WM_CLOSE, 0, 0);
}

// Writes the graph under the given name. The name, the untitled mark and the changed flag are
// updated only after the file was written, so after a failure the window still counts as unsaved.
LRESULT SaveFile(HWND window, LPCSTR fileName) {
  GraphInstance* g = GrfInstanceOf(window);
  GraphSettings* s = GrfSettingsOf(window);
  GraphOpenBlock* open = GrfOpenBlockOf(window);
  if (!g || !s || !open || !fileName || !fileName[0]) return 0;
  GrfSaveUntitledSource(window);
  GrfStatus(window, IDS_GRF_SAVING, 200);
  s->showState = g->sizeType <= 2 ? g->sizeType : 0;
  // A maximized or minimized window is saved with its last normal rectangle. State 2 with 10, 20,
  // 410, 320 thus reopens maximized and restores to 400 by 300.
  RECT r = s->showState == 0 ? RectInParent(window) : g->normalRect;
  s->rect[0] = static_cast<SHORT>(r.left);
  s->rect[1] = static_cast<SHORT>(r.top);
  s->rect[2] = static_cast<SHORT>(r.right);
  s->rect[3] = static_cast<SHORT>(r.bottom);
  if (!GrfWriteFile(window, fileName)) {
    GrfMessage(window, IDS_GRF_CANNOTSAVE, IDS_GRF_ERRORCAPTION, MB_ICONSTOP);
    return 0;
  }
  g->untitled = 0;
  lstrcpyn(open->fileName, fileName, sizeof open->fileName);
  s->changed = 0;
  GrfSetCaption(window);
  return 1;
}

// The kernel's Save As dialog for the graph; TRUE when it was saved.
LRESULT SaveAs(HWND window) {
  FileDialogInfo info = {};
  info.mode = FDI_MODE_FILE;
  info.typeIndex = grfModule.typeIndex;
  GrfLoadString(IDS_GRF_SAVEASCAPTION, info.caption, sizeof info.caption);
  // The dialog starts from the current name, and the same field then carries the chosen one to
  // KDM_SAVEFILE. Cancelling returns 0 and saves nothing.
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(info.fileName));
  if (!SVASDODLGSAVEAS(window, &info)) return 0;
  return SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(info.fileName));
}

void Describe(HWND window) {
  GraphInstance* g = GrfInstanceOf(window);
  GraphSettings* s = GrfSettingsOf(window);
  GraphOpenBlock* open = GrfOpenBlockOf(window);
  if (!g || !s || !open) return;
  char caption[80], label[80], text[GRF_DESCRIPTIONMAX + 1], source[129] = "";
  GrfLoadString(IDS_GRF_INFOCAPTION, caption, sizeof caption);
  GrfLoadString(IDS_GRF_LINKEDTO, label, sizeof label);
  // The dialog edits this copy, so the stored description stays as it was when the dialog is
  // cancelled.
  DocCopyText(s->description, text, sizeof text);
  GrfSourceTitle(window, source, sizeof source);
  FileDescriptionBlock block = {};
  block.owner = window;
  block.text = text;
  block.size = GRF_DESCRIPTIONMAX;
  block.caption = caption;
  block.filePath = g->untitled ? "(Unbenannt)" : (open->fileName[0] ? open->fileName : nullptr);
  block.label = label;
  block.nameFormat = source;
  block.helpContext = 0x5810;
  if (!DLLDOFILEDESCRIPTIONDLG(&block)) return;
  text[GRF_DESCRIPTIONMAX] = '\0';
  // A text replaces the handle only when it could be stored, and an emptied one frees the block.
  // An empty text where there was none changes nothing and does not mark the graph as changed.
  if (text[0]) {
    if (HGLOBAL stored = DocStoreText(s->description, text)) {
      s->description = stored;
      s->changed = 1;
    }
  } else if (s->description) {
    GlobalFree(s->description);
    s->description = nullptr;
    s->changed = 1;
  }
}

// Prints and, after an ordinary print with printAndClose set, closes the graph, also when printing
// failed. The monochrome print never closes it.
void Print(HWND window, bool mono) {
  char device[40] = "", driver[40] = "", port[40] = "";
  ToolsGetDefaultPrinter(device, driver, port);
  GrfStatus(window, IDS_GRF_PRINTING, 200, device);
  if (!(mono ? GrfPrintMono(window) : GrfPrint(window)))
    GrfMessage(window, IDS_GRF_CANNOTPRINT, IDS_GRF_ERRORCAPTION, MB_ICONSTOP);
  GraphInstance* g = GrfInstanceOf(window);
  if (mono || !g || !g->printAndClose) return;
  if (g->sourceOpened)
    if (HWND source = GrfSourceWindow(window)) PostMessage(source, KDM_CLOSE, 0, 0);
  // Both flags are cleared before the close is posted, so a redraw handled in between does not
  // print a second time.
  g->sourceOpened = 0;
  g->printAndClose = 0;
  PostMessage(window, KDM_CLOSE, 0, 0);
}

// The chart redraws when a dialog changed its settings; otherwise the changed flag is
// what it was.
void ChartDialogs(HWND window, UINT id) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!s) return;
  WORD changed = s->changed;
  // Cleared so that a flag set afterwards can only come from the dialogs. A graph with unsaved
  // changes whose dialog is cancelled gets its 1 back below.
  s->changed = 0;
  if (id == IDM_GRF_LABELS) GrfStopFlash(window);
  GrfRunChartDialogs(window, id);
  // Fetched again because the window, and its record with it, may be gone after the dialogs.
  if (!(s = GrfSettingsOf(window))) return;
  if (s->changed)
    PostMessage(window, GDM_REDRAW, 0, 0);
  else
    s->changed = changed;
}

void Command(HWND window, UINT id) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g) return;
  switch (id) {
    case IDM_GRF_CLOSE:
      SendMessage(window, WM_CLOSE, 0, 0);
      break;
    case IDM_GRF_LINK:
      GrfLinkDialog(window);
      break;
    case IDM_GRF_PRINTANDCLOSE:
      // A link still being made prints once its first data is drawn.
      g->printAndClose = 1;
      // While a client is pending nothing is printed here; the GDM_REDRAW handler does it once
      // printAndClose is set and no client is pending.
      if (!g->pendingClient) Print(window, false);
      break;
    case IDM_GRF_PRINT:
      Print(window, false);
      break;
    case IDM_GRF_PRINTMONO:
      Print(window, true);
      break;
    case IDM_GRF_PRINTSETUP:
      DocPrinterSetup(window, nullptr);
      break;
    case IDM_GRF_COPY:
      if (!GrfCopyToClipboard(window)) GrfMessage(window, IDS_GRF_CANNOTCOPY, IDS_GRF_ERRORCAPTION, MB_ICONSTOP);
      break;
    case IDM_GRF_INFORMATION:
      Describe(window);
      break;
    case IDM_GRF_TYPE:
    case IDM_GRF_LABELS:
    case IDM_GRF_OPTIONS:
    case IDM_GRF_COLOUR:
      ChartDialogs(window, id);
      break;
    case IDM_GRF_SAVEPICTURE:
      // Without a remembered picture file the command turns into Save Picture As; otherwise the
      // last file that was saved successfully is written again.
      if (!g->pictureFile[0])
        SendMessage(window, WM_COMMAND, IDM_GRF_SAVEPICTUREAS, 0);
      else
        SendMessage(window, KDM_SAVEPICTURE, 0, reinterpret_cast<LPARAM>(g->pictureFile));
      break;
    case IDM_GRF_SAVEPICTUREAS: {
      FileDialogInfo info = {};
      info.mode = 1;
      info.typeIndex = HIWORD(SendMessage(window, KDM_GETTYPEINDEX, 0, 0));
      info.flags = 0x1028;
      SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(info.fileName));
      info.fileName[sizeof info.fileName - 1] = '\0';
      SVPCDODLGSAVEPICAS(window, &info);
      break;
    }
  }
}

char g_iniPath[260];

// What DocWindowProc needs to know about this document type. The type index is given by address
// because KRNREGISTERDOC sets it only after this table is built.
const DocWindowClass kWindowClass = {
    .docType = GRF_DOCTYPE,
    .capabilities = GRF_CAPABILITIES,
    .typeIndex = &grfModule.typeIndex,
    .iniPath = g_iniPath,
    .iniPathSize = sizeof g_iniPath,
    .tableOf = [](HWND) -> HWND { return nullptr; },
    .normalRectOf = nullptr,
    .status = [](HWND window, UINT item) { GrfStatus(window, item, 0); },
    .loadString = nullptr,
    .titlePrefix = 0,
    .answeredZero = KDM_ANSWEREDZERO,
};

}  // namespace

GraphInstance* GrfInstanceOf(HWND window) { return RecordOf<GraphInstance>(window, GRF_WW_INSTANCE); }
GraphOpenBlock* GrfOpenBlockOf(HWND window) { return RecordOf<GraphOpenBlock>(window, GRF_WW_OPENBLOCK); }
GraphSettings* GrfSettingsOf(HWND window) { return RecordOf<GraphSettings>(window, GRF_WW_SETTINGS); }
GraphColumnList* GrfColumnListOf(HWND window) { return RecordOf<GraphColumnList>(window, GRF_WW_COLUMNS); }

// Stores the handle only, and a null list clears the word. A list that was there before is not
// freed here.
void GrfSetColumnList(HWND window, GraphColumnList* list) {
  SetWindowWord(window, GRF_WW_COLUMNS, list ? HandleToWord(LocalHandle(list)) : 0);
}

// Version, rectangle and show state are not touched; NewGraph sets them itself. -1 stands for no
// label or legend column.
void GrfSetDefaults(GraphSettings* s) {
  s->background = GRF_DEFAULT_BACKGROUND;
  s->chartType = GRF_DEFAULT_TYPE;
  s->options = GRF_DEFAULT_OPTIONS;
  s->statistics = 0;
  s->labelColumn = -1;
  s->legendColumn = -1;
}

void GrfSetCaption(HWND window) {
  GraphOpenBlock* open = GrfOpenBlockOf(window);
  char title[200];
  GrfLoadString(IDS_GRF_TITLEPREFIX, title, sizeof title);
  // The file part is cut to the room left behind the prefix, so the caption stays within 199
  // characters.
  if (open) std::strncat(title, GrfFilePart(open->fileName), sizeof title - std::strlen(title) - 1);
  SetWindowText(window, title);
}

// One timer serves the window: a further call while it runs only changes the target. Without a
// timer nothing flashes, as no tick would carry it on. The first flash comes at once and not after
// the first 500 ms.
void GrfStartFlash(HWND window, HWND target) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g || !target) return;
  if (!g->flashTimer) g->flashTimer = static_cast<WORD>(SetTimer(window, 1, 500, nullptr));
  if (!g->flashTimer) return;
  g->flashed = target;
  FlashWindow(target, TRUE);
}

void GrfStopFlash(HWND window) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g || !g->flashTimer) return;
  KillTimer(window, 1);
  HWND flashed = g->flashed;
  // The target may be another window and may have been destroyed while it was flashing.
  if (flashed && IsWindow(flashed)) {
    HWND active = grfModule.mdiClient && IsWindow(grfModule.mdiClient)
                      ? reinterpret_cast<HWND>(SendMessage(grfModule.mdiClient, WM_MDIGETACTIVE, 0, 0))
                      : nullptr;
    // The caption ends highlighted exactly when the window is the active one.
    for (int i = 0; i < 2 && !FlashWindow(flashed, TRUE); ++i) {
    }
    // FlashWindow returns the state before the call, so the loop stops once a highlighted caption
    // has been turned off: from off it takes two calls (on, off), from on just one. This last call
    // turns it on again only for the active window.
    FlashWindow(flashed, active == flashed);
  }
  g->flashTimer = 0;
  g->flashed = nullptr;
}

// Creates the window for a new or an opened graph. Create has read the file by the time
// DocCreateMdiChild returns, so the stored rectangle and show state can be applied after it. A
// failed creation returns null.
extern "C" HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  if (!mdiClient || !open || !create) return nullptr;
  grfModule.mdiClient = mdiClient;
  GraphOpenBlock block = {};
  block.mode = mode == KRNCREATEDOC_OPEN ? 1 : 0;
  lstrcpyn(block.fileName, open->fileName, sizeof block.fileName);
  create->lParam = reinterpret_cast<LPARAM>(&block);
  if (block.mode == 1) {
    // Outside the visible area until the saved placement is applied.
    RECT client;
    GetClientRect(mdiClient, &client);
    create->x = client.right;
    create->y = client.bottom;
  }
  HWND window = DocCreateMdiChild(mdiClient, create, grfModule.className, grfModule.instance, nullptr,
                                  grfModule.creating, &block);
  if (!window) return nullptr;
  GraphInstance* g = GrfInstanceOf(window);
  GraphSettings* s = GrfSettingsOf(window);
  if (block.mode == 1 && g && s) {
    ShowWindow(window, SW_HIDE);
    // The rectangle noted during creation is the one outside the visible area. It is replaced
    // before the window is shown, so that a graph opened maximized saves its real normal place.
    g->normalRect = RECT{s->rect[0], s->rect[1], s->rect[2], s->rect[3]};
    // The settings hold edges, MoveWindow wants a size: left 10 and right 410 make a width of 400.
    MoveWindow(window, s->rect[0], s->rect[1], s->rect[2] - s->rect[0], s->rect[3] - s->rect[1], TRUE);
    DocShowStored(window, s->showState);
  }
  // Filled in only now, so the database name is still empty while WM_CREATE runs.
  if (g) lstrcpyn(g->database, open->database, sizeof g->database);
  return window;
}

extern "C" LRESULT CALLBACK GRPHDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return Create(window);
    case WM_DESTROY:
      FreeRecords(window);
      return 0;
    case WM_SIZE:
      OnSize(window, wParam, lParam);
      // DefMDIChildProc must see WM_SIZE as well, since it handles maximized and restored MDI
      // children.
      return DefMDIChildProc(window, message, wParam, lParam);
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_COMMAND:
      Command(window, static_cast<UINT>(LOWORD(wParam)));
      return 0;
    case WM_TIMER:
      // Each tick inverts the caption of the target once; a target that no longer exists is passed
      // over.
      if (GraphInstance* g = GrfInstanceOf(window); g && g->flashed && IsWindow(g->flashed))
        FlashWindow(g->flashed, TRUE);
      return 0;
    case WM_MDIACTIVATE:
      DocSwitchMenu(grfModule.instance, "GRAPHMENU", grfModule.typeIndex, 3, wParam != 0, lParam);
      return 0;
    case KDM_GETDATABASE: {
      GraphInstance* g = GrfInstanceOf(window);
      if (!g) return 0;
      // Up to the full size of the database field is copied, so the sender's buffer must be at
      // least that large.
      if (lParam) lstrcpyn(reinterpret_cast<LPSTR>(lParam), g->database, sizeof g->database);
      return 1;
    }
    case KDM_SAVEFILE:
      return SaveFile(window, reinterpret_cast<LPCSTR>(lParam));
    case KDM_SAVEAS:
      // The kernel leaves Save As to the document, as the File menu and a graph saving
      // its untitled source run it.
      return SaveAs(window);
    case KDM_INITMENU:
      return 0;
    case KDM_QUERYCLOSE:
      return QueryClose(window);
    case KDM_CLOSE:
      return Close(window, lParam);
    case KDM_GETFILENAME: {
      GraphOpenBlock* open = GrfOpenBlockOf(window);
      GraphInstance* g = GrfInstanceOf(window);
      // The 128 includes the terminator, so senders need room for 128 bytes. Without a record they
      // get an empty name.
      if (lParam) lstrcpyn(reinterpret_cast<LPSTR>(lParam), open ? open->fileName : "", 128);
      return g ? static_cast<LRESULT>(static_cast<SHORT>(g->untitled)) : 0;
    }
    case KDM_SETPICTUREFORMAT:
      if (GraphInstance* g = GrfInstanceOf(window)) g->pictureFormat = static_cast<DWORD>(lParam);
      return 1;
    case KDM_SAVEPICTURE: {
      GrfStatus(window, IDS_GRF_SAVINGPICTURE, 200);
      LPCSTR file = reinterpret_cast<LPCSTR>(lParam);
      if (GrfSavePicture(window, file)) {
        // The name is remembered only after a successful save, so Save Picture does not repeat one
        // that failed.
        if (GraphInstance* g = GrfInstanceOf(window)) lstrcpyn(g->pictureFile, file, sizeof g->pictureFile);
        return 1;
      }
      GrfMessage(window, IDS_GRF_CANNOTSAVEPICTURE, IDS_GRF_ERRORCAPTION, MB_ICONSTOP);
      return 0;
    }
    case GDM_DATAREADY:
      GrfOnDataReady(window, wParam, lParam);
      return 0;
    case GDM_REDRAW: {
      GrfStatus(window, IDS_GRF_REDRAWING, 200);
      GraphSettings* s = GrfSettingsOf(window);
      // The port window is about to be drawn anyway, so its outstanding paint is dropped first.
      if (s && s->portWindow && IsWindow(s->portWindow) && GetUpdateRect(s->portWindow, nullptr, FALSE))
        ValidateRect(s->portWindow, nullptr);
      GrfRedraw(window);
      // The print waiting for a link's first data happens here, after the drawing, so that the
      // data is on the chart.
      if (GraphInstance* g = GrfInstanceOf(window); g && g->printAndClose && !g->pendingClient) Print(window, false);
      return 0;
    }
    case GDM_RELINK:
      // A graph whose stored link cannot be restored is closed, by a posted message so that this
      // one can finish first.
      if (!GrfRelinkStored(window)) PostMessage(window, WM_CLOSE, 0, 0);
      return 0;
  }
  return DocWindowProc(kWindowClass, window, message, wParam, lParam);
}
