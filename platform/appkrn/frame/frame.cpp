// The frame window: MDI client, the kernel's menu bar until a document installs its own
// (MENUSETMENU), the status line with the document's indicators, the routing of menu
// commands, and the message loop with modeless windows, MDI keys, the active document's
// accelerators and F1 help.
//
// Command routing: the kernel's own ids (New, Open, Save, Save As, Close, Exit, the
// Window and Help menus) are run here; Undo goes to the focused result table when there
// is one; every other id goes to the active document as WM_COMMAND, and the Window
// menu's document list to the MDI frame procedure.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/frame/frame_internal.h"
#include "platform/appkrn/host/kernel_texts.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"
#include "platform/win/win_cp1252.h"

namespace appkrn {

namespace {

const char kFrameClass[] = "Orvek:Frame";
const char kStatusClass[] = "Orvek:StatusLine";
constexpr int kWindowMenuPosition = 2;
constexpr UINT kStatusClearTimer = 1;
HHOOK g_filterHook = nullptr;

int StatusHeight() {
  return GetSystemMetrics(SM_CYMENU) + 4;
}

void SetKernelItemStates(HMENU menu, bool haveDocument) {
  UINT on = MF_BYCOMMAND | MF_ENABLED;
  UINT off = MF_BYCOMMAND | MF_GRAYED;
  UINT docState = haveDocument ? on : off;
  EnableMenuItem(menu, IDM_KRN_NEW, on);
  EnableMenuItem(menu, IDM_KRN_OPEN, on);
  EnableMenuItem(menu, IDM_KRN_EXIT, on);
  EnableMenuItem(menu, IDM_KRN_PRINTSETUP, on);  // without a document: the default printer
  for (UINT id : {IDM_KRN_SAVE, IDM_KRN_SAVEAS, IDM_KRN_CLOSE, IDM_KRN_CLOSEALL, IDM_KRN_CASCADE,
                  IDM_KRN_TILE, IDM_KRN_ARRANGE})
    EnableMenuItem(menu, id, docState);
  if (!haveDocument)
    for (UINT id : {IDM_KRN_PRINT, IDM_KRN_CUT, IDM_KRN_COPY, IDM_KRN_PASTE, IDM_KRN_DELETE})
      EnableMenuItem(menu, id, off);
  // Undo starts grayed every time: a document with an undo of its own enables it in
  // KDM_INITMENU, and a focused result table decides when its pop-up opens.
  EnableMenuItem(menu, IDM_KRN_UNDO, off);
}

// The focused result table, when the focus is in one (the table or its cell editor). A
// table's long-cell pane edits text of its own: its Undo is the document's.
HWND FocusedTable() {
  for (HWND w = GetFocus(); w; w = GetParent(w)) {
    char name[32] = {};
    GetClassName(w, name, sizeof name);
    if (lstrcmpi(name, TBL_LONGPANECLASSNAME) == 0) return nullptr;
    if (lstrcmpi(name, TBL_CLASSNAME) == 0) return w;
  }
  return nullptr;
}

LRESULT OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  Kernel& k = K();
  WORD id = LOWORD(wParam);
  HWND doc = ActiveDocument();
  switch (id) {
    case IDM_KRN_NEW:
      RunNewCommand();
      return 0;
    case IDM_KRN_OPEN:
      RunOpenCommand();
      return 0;
    case IDM_KRN_SAVE:
      if (doc) DLLSAVEACTIVITY(hwnd, doc);
      return 0;
    case IDM_KRN_SAVEAS:
      if (doc) DLLSAVEACTIVITYAS(hwnd, doc);
      return 0;
    case IDM_KRN_UNDO:
      // Cell edits are undone by their table, which offers the undo to its document
      // first; any other undo is the document's command.
      if (HWND table = FocusedTable()) {
        SendMessage(table, TBLM_UNDO, 0, 0);
        return 0;
      }
      break;
    case IDM_KRN_CLOSE:
      if (doc) CloseDocument(doc);
      return 0;
    case IDM_KRN_EXIT:
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case IDM_KRN_PRINTSETUP:
      if (doc) break;  // a document sets up the printer its own way
      RunPrinterSetup(hwnd);
      return 0;
    case IDM_KRN_CASCADE:
      SendMessage(k.client, WM_MDICASCADE, 0, 0);
      return 0;
    case IDM_KRN_TILE:
      SendMessage(k.client, WM_MDITILE, MDITILE_VERTICAL, 0);
      return 0;
    case IDM_KRN_ARRANGE:
      SendMessage(k.client, WM_MDIICONARRANGE, 0, 0);
      return 0;
    case IDM_KRN_CLOSEALL:
      CloseAllDocuments(false);
      return 0;
    case IDM_KRN_HELPINDEX:
    case IDM_KRN_HELPKEYS:
    case IDM_KRN_HELPCOMMANDS:
    case IDM_KRN_HELPPROCEDURES:
    case IDM_KRN_HELPUSING:
    case IDM_KRN_HELPGLOSSARY:
      ShowHelpTopic(id);
      return 0;
    case IDM_KRN_ABOUT:
      ShowAbout();
      return 0;
    default:
      break;
  }
  if (id >= IDM_KRN_FIRSTCHILD) return DefFrameProc(hwnd, k.client, WM_COMMAND, wParam, lParam);
  if (doc) return SendMessage(doc, WM_COMMAND, wParam, lParam);
  return DefFrameProc(hwnd, k.client, WM_COMMAND, wParam, lParam);
}

constexpr char kPlacementSection[] = "Frame";
constexpr char kPlacementKey[] = "Placement";

// "left,top,right,bottom,state" with state 1 normal, 3 maximised (an icon is kept as normal).
void KeepPlacement(HWND frame) {
  WINDOWPLACEMENT wp{};
  if (!GetWindowPlacement(frame, &wp)) return;
  const RECT& r = wp.rcNormalPosition;
  char text[64];
  snprintf(text, sizeof text, "%d,%d,%d,%d,%u", r.left, r.top, r.right, r.bottom,
           wp.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  WritePrivateProfileString(kPlacementSection, kPlacementKey, text, IniPath().c_str());
}

// The kept placement, on the screen as it is now; false when there is none or it is damaged.
bool KeptPlacement(WINDOWPLACEMENT* wp) {
  char text[64] = {};
  GetPrivateProfileString(kPlacementSection, kPlacementKey, "", text, sizeof text, IniPath().c_str());
  int l, t, r, b;
  unsigned state;
  if (sscanf(text, "%d,%d,%d,%d,%u", &l, &t, &r, &b, &state) != 5) return false;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int cx = std::min(r - l, sw), cy = std::min(b - t, sh);
  if (cx < GetSystemMetrics(SM_CXMINTRACK) || cy < GetSystemMetrics(SM_CYMINTRACK)) return false;
  l = std::max(0, std::min(l, sw - cx));
  t = std::max(0, std::min(t, sh - cy));
  *wp = WINDOWPLACEMENT{};
  wp->length = sizeof *wp;
  wp->showCmd = state == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  wp->rcNormalPosition = {static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(l + cx),
                          static_cast<SHORT>(t + cy)};
  return true;
}

// Why a printout could not be written, in the user's words.
std::string PrintFailureReason(int error) {
  switch (error) {
    case ENOSPC: case EDQUOT: return "der Datentr\xE4ger ist voll";
    case EFBIG: return "die Datei wird zu gro\xDF";
    case EACCES: case EPERM: case EROFS: return "die Datei oder ihr Ordner ist schreibgesch\xFCtzt";
    case ENOENT: return "der Ordner ist nicht vorhanden";
  }
  return win::cp1252::FromUtf8(std::strerror(error));
}

// A printout went to a file, or could not: the status line says where, or why not.
void PrintJobDone(LPCSTR file, int error) {
  if (!K().frame) return;
  std::string name = win::cp1252::FromUtf8(file);
  if (error == 0) SetStatusText(KrnTextf(IDS_KRN_PRINTED, name.c_str()), 0);
  else SetStatusText(KrnTextf(IDS_KRN_PRINTFAILED, name.c_str(), PrintFailureReason(error).c_str()), 0);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Kernel& k = K();
  switch (msg) {
    case WM_CREATE: {
      k.frame = hwnd;
      CLIENTCREATESTRUCT ccs{};
      ccs.hWindowMenu = GetSubMenu(k.kernelMenu, kWindowMenuPosition);
      ccs.idFirstChild = IDM_KRN_FIRSTCHILD;
      k.client = CreateWindow("MDICLIENT", nullptr,
                              WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE,
                              0, 0, 0, 0, hwnd, WordToHandle<HMENU>(1), KernelInstance(), &ccs);
      k.status = CreateWindow(kStatusClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0,
                              hwnd, WordToHandle<HMENU>(2), KernelInstance(), nullptr);
      return k.client && k.status ? 0 : -1;
    }
    case WM_SIZE: {
      int cx = LOWORD(lParam), cy = HIWORD(lParam), sh = StatusHeight();
      if (k.status) MoveWindow(k.status, 0, cy - sh, cx, sh, TRUE);
      if (k.client) MoveWindow(k.client, 0, 0, cx, cy > sh ? cy - sh : 0, TRUE);
      return 0;
    }
    case WM_INITMENU: {
      HMENU menu = reinterpret_cast<HMENU>(wParam);
      HWND doc = ActiveDocument();
      SetKernelItemStates(menu, doc != nullptr);
      if (doc) SendKdm(doc, KDM_INITMENU, wParam);
      return 0;
    }
    case WM_INITMENUPOPUP:
      // With the focus in a result table, Undo is the table's: it says whether it has one.
      if (HWND table = FocusedTable(); table && !HIWORD(lParam)) {
        bool canUndo = SendMessage(table, TBLM_CANUNDO, 0, 0) != 0;
        EnableMenuItem(reinterpret_cast<HMENU>(wParam), IDM_KRN_UNDO,
                       MF_BYCOMMAND | (canUndo ? MF_ENABLED : MF_GRAYED));
      }
      break;
    case WM_COMMAND:
      return OnCommand(hwnd, wParam, lParam);
    case WM_KRN_DOCUMENTGONE:
      if (k.documentMenu && Documents().empty()) RestoreKernelMenu();
      return 0;
    case WM_QUERYENDSESSION:
      return CloseAllDocuments(true) ? TRUE : FALSE;
    case WM_WININICHANGE: {
      // The international settings changed: numbers and dates formatted from now on
      // follow them.
      LPCSTR section = reinterpret_cast<LPCSTR>(lParam);
      if (!section || !*section || lstrcmpi(section, "intl") == 0) {
        ToolsIntlInfo info;
        ToolsGetIntlInfo(&info);
      }
      break;
    }
    case WM_CLOSE:
      if (!CloseAllDocuments(true)) return 0;
      if (k.keepPlacement) KeepPlacement(hwnd);
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (k.documentMenu) {
        SetMenu(hwnd, k.kernelMenu);
        DestroyMenu(k.documentMenu);
        k.documentMenu = nullptr;
      }
      k.frame = k.client = k.status = nullptr;
      k.keepPlacement = false;
      WinSetPrintJobObserver(nullptr);
      db::SetInstallDialogHook(nullptr);
      if (g_filterHook) {
        UnhookWindowsHookEx(g_filterHook);
        g_filterHook = nullptr;
      }
      PostQuitMessage(0);
      return 0;
  }
  return DefFrameProc(hwnd, k.client, msg, wParam, lParam);
}

}  // namespace

RowText MakeRowText(const char* text) {
  RowText t;
  bool refused = false;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      const char* end = strchrnul(p, '%');  // the words up to the next conversion, at once
      t.words.append(p, static_cast<size_t>(end - p));
      p = end - 1;
      continue;
    }
    if (p[1] == '%') {
      t.words += '%';
      ++p;
      continue;
    }
    const size_t length = p[1] == 'l' ? 3 : 2;
    const char kind = p[length - 1];
    if ((kind == 'd' || kind == 'i') && t.count < 2) {
      t.values[t.count] = {t.words.size(), t.count};
      ++t.count;
      p += length - 1;
      continue;
    }
    // Not a row value: kept as written, never handed to a formatter.
    refused = true;
    t.words += '%';
  }
  if (refused)
    LogNote(std::string("a row display text holds a conversion other than its two numbers, shown as written: ") + text);
  return t;
}

void FormRowText(std::string& out, const RowText& text, long first, long second) {
  constexpr size_t kMost = 79;
  char buffer[kMost + 2 * 24];
  const long values[] = {first, second};
  const char* words = text.words.data();
  size_t n = 0, taken = 0;
  for (int i = 0; i < text.count && n < kMost; ++i) {
    const RowText::Value& v = text.values[i];
    const size_t part = std::min(v.at - taken, kMost - n);
    std::memcpy(buffer + n, words + taken, part);
    n += part;
    taken = v.at;
    if (n < kMost) n = static_cast<size_t>(std::to_chars(buffer + n, buffer + sizeof buffer, values[v.which]).ptr - buffer);
  }
  if (n < kMost) {
    const size_t part = std::min(text.words.size() - taken, kMost - n);
    std::memcpy(buffer + n, words + taken, part);
    n += part;
  }
  // Mostly as long as the text it replaces (the same count of digits): no reallocation,
  // no copy of the old text.
  n = std::min(n, kMost);
  out.resize(n);
  std::memcpy(out.data(), buffer, n);
}

namespace {

// The kernel's texts the status line shows, taken from the resources once: a row is
// shown for every row a document fetches.
struct StatusTexts {
  HINSTANCE module = nullptr;
  RowText counting, rows, rowNone, rowOf;
  std::string_view fetching, noLocks, outOfDate;
};
const StatusTexts& Texts() {
  static auto& t = *new StatusTexts;
  if (t.module != KernelInstance() || !t.module) {
    t.module = KernelInstance();
    t.counting = MakeRowText(KrnText(IDS_KRN_COUNTING));
    t.rows = MakeRowText(KrnText(IDS_KRN_ROWS));
    t.rowNone = MakeRowText(KrnText(IDS_KRN_ROWNONE));
    t.rowOf = MakeRowText(KrnText(IDS_KRN_ROWOF));
    t.fetching = KrnText(IDS_KRN_FETCHING);
    t.noLocks = KrnText(IDS_KRN_NOLOCKS);
    t.outOfDate = KrnText(IDS_KRN_OUTOFDATE);
  }
  return t;
}

void RowDisplayText(const Kernel& k, std::string& out) {
  const StatusTexts& t = Texts();
  long a = static_cast<long>(k.rowA), b = static_cast<long>(k.rowB);
  switch (k.rowMode) {
    case 1:
      FormRowText(out, t.counting, b, 0);
      break;
    case 2:
      FormRowText(out, t.rows, b, 0);
      break;
    case 3:
      if (a < 0) FormRowText(out, t.rowNone, b, 0);
      else FormRowText(out, t.rowOf, a, b);
      break;
    default:
      out.clear();
      break;
  }
}

// A fixed text is mostly what the box's text holds already (the box laid out two
// refreshes ago, whose storage the layout reuses).
void SetText(std::string& out, std::string_view text) {
  if (out != text) out = text;
}

void IndicatorText(const Kernel& k, WORD bit, std::string& out) {
  switch (bit) {
    case STATIND_ROWS:
    case STATIND_ROWCOUNT:
    case STATIND_POSITION:
      RowDisplayText(k, out);
      return;
    case STATIND_BACKFETCH:
      SetText(out, Texts().fetching);
      return;
    case STATIND_LOCKSFREE:
      SetText(out, Texts().noLocks);
      return;
    case STATIND_OUTOFDATE:
      SetText(out, Texts().outOfDate);
      return;
  }
  out.clear();
}

// The kernel's state, looked up once (it lives as long as the process): the status line
// is told of every row a document fetches.
Kernel* g_statusKernel = nullptr;
inline Kernel& StatusKernel() { return g_statusKernel ? *g_statusKernel : *(g_statusKernel = &K()); }

// The status line's boxes as last laid out: what the screen shows once pending paints
// are done. A change of the kernel's status state (or of the line's size) only marks the
// layout stale and asks for one paint of the line without an area (an internal paint,
// which comes when the queue is empty); that paint refreshes first: it lays the boxes
// out again and invalidates just the boxes whose text or place changed: a box whose text
// changed in place only inside its border, any other its old place and its new (when only
// the row display's values changed, the row box alone is formed). So a row counter
// ticking repaints the inside of its own box and nothing else, and the same texts again
// repaint nothing. Paint lays out first when the layout is stale (paced, as below) or
// the whole line is painted (every box as it is now), so it draws the boxes the screen is
// to show; a partial repaint gives the same pixels as a full one, since outside the boxes
// only the background and the status text are drawn and neither changes without a
// whole-line invalidation, and inside a box every character whose ink may reach the
// repainted part is drawn again over the filled background.
//
// Pacing: a box is repainted at most once a display frame (kStatusFrameMs on the clock
// the timers run on). A change to a box painted less than a frame ago stays out of the
// layout (the box keeps the text the screen shows, the layout stays stale) and the frame
// timer refreshes again when the frame has passed, so the last change always reaches the
// screen. What the kernel's status state answers changes at once; only pixels wait. A
// change of place (a box appears, goes or changes width) waits as a whole for the boxes
// it moves. The status text is not paced: it is written before work that blocks the
// message loop and must show during it.
// Where two texts differ: the characters they share at the start and, of the rest, at
// the end.
struct TextChange {
  size_t prefix = 0, suffix = 0;
};

struct StatusBox {
  WORD bit = 0;
  std::string text;
  RECT box{};
  bool ampersand = false;  // the text holds a '&': DrawText lays it out
  // Against the box of the same kind laid out before (set by the layout, which compares
  // the texts once for all that follows): whether there was one, whether its text is
  // this one, where they differ and the widths of the differing characters, then and now.
  bool hadOld = false;
  bool sameText = false;
  TextChange change;
  int oldChangedWidth = 0, changedWidth = 0;
};

// EqualRect without the call into the window layer: every refresh compares each box.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
RECT Inside(const RECT& r) {
  return {static_cast<SHORT>(r.left + 1), static_cast<SHORT>(r.top + 1), static_cast<SHORT>(r.right - 1),
          static_cast<SHORT>(r.bottom - 1)};
}

constexpr UINT kStatusFrameTimer = 2;
constexpr DWORD kStatusFrameMs = 16;
std::vector<StatusBox> g_statusBoxes;
bool g_statusRefreshAsked = false;  // a paint of the line is asked for, to refresh it
bool g_statusStale = false;          // the state changed since the boxes were laid out
bool g_statusRowsOnly = false;       // ... while stale: and only the row display's values did
bool g_statusFrameTimer = false;     // the frame timer runs, due at g_statusFrameDue
DWORD g_statusFrameDue = 0;
HDC g_statusMeasure = nullptr;  // a memory DC holding the status font, for text widths
int g_statusFontHeight = 0;     // its tmHeight, where a box's text stands
int g_statusAdvance[256] = {};  // its advance widths: a text's width is their sum
std::string g_statusTextMeasured;  // the status text whose width was taken last
int g_statusTextWidth = 0;

constexpr WORD kStatusBoxOrder[] = {STATIND_OUTOFDATE, STATIND_LOCKSFREE, STATIND_BACKFETCH, STATIND_ROWS};
constexpr size_t kStatusBoxKinds = sizeof kStatusBoxOrder / sizeof kStatusBoxOrder[0];

// When each kind of box was last painted.
struct StatusPainted {
  bool ever = false;
  DWORD at = 0;
};
StatusPainted g_statusPainted[kStatusBoxKinds];

size_t StatusBoxKind(WORD bit) {
  for (size_t i = 0; i < kStatusBoxKinds; ++i)
    if (kStatusBoxOrder[i] == bit) return i;
  return 0;
}

// How long a change to the box must still wait; 0 when it may be painted now.
DWORD StatusFrameLeft(WORD bit, DWORD now) {
  const StatusPainted& p = g_statusPainted[StatusBoxKind(bit)];
  DWORD since = now - p.at;
  return !p.ever || since >= kStatusFrameMs ? 0 : kStatusFrameMs - since;
}

// One timer for every waiting box, due when the first of them may be painted; the
// refresh it runs arms it again for any box still waiting.
void ArmStatusFrameTimer(HWND status, DWORD wait) {
  DWORD due = GetTickCount() + wait;
  if (g_statusFrameTimer && static_cast<int32_t>(due - g_statusFrameDue) >= 0) return;
  g_statusFrameDue = due;
  g_statusFrameTimer = SetTimer(status, kStatusFrameTimer, wait, nullptr) != 0;
  if (!g_statusFrameTimer) InvalidateRect(status, nullptr, TRUE);  // no timer: paint it all now
}

HDC StatusMeasureDc() {
  if (!g_statusMeasure) {
    g_statusMeasure = CreateCompatibleDC(nullptr);
    SelectObject(g_statusMeasure, GetStockObject(ANSI_VAR_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(g_statusMeasure, &tm);
    g_statusFontHeight = tm.tmHeight;
    GetCharWidth(g_statusMeasure, 0, 255, g_statusAdvance);
  }
  return g_statusMeasure;
}

// As GetTextExtentPoint measures it in the status font, and drawing advances.
int StatusTextWidth(std::string_view text) {
  StatusMeasureDc();
  int width = 0;
  for (unsigned char c : text) width += g_statusAdvance[c];
  return width;
}

// Where two texts differ. The start is compared eight bytes at a time (a row counter's
// words); equal texts share all of it.
TextChange CompareTexts(std::string_view old, std::string_view now) {
  static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest");
  TextChange c;
  const size_t shorter = std::min(old.size(), now.size());
  size_t& i = c.prefix;
  for (; i + 8 <= shorter; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, old.data() + i, 8);
    std::memcpy(&b, now.data() + i, 8);
    if (a != b) {
      i += static_cast<size_t>(std::countr_zero(a ^ b)) / 8;
      break;
    }
  }
  if (i + 8 > shorter)
    while (i < shorter && old[i] == now[i]) ++i;
  while (c.suffix < old.size() - i && c.suffix < now.size() - i &&
         old[old.size() - 1 - c.suffix] == now[now.size() - 1 - c.suffix])
    ++c.suffix;
  return c;
}

std::vector<StatusBox>::const_iterator FindStatusBox(const std::vector<StatusBox>& in, WORD bit) {
  return std::find_if(in.begin(), in.end(), [&](const StatusBox& o) { return o.bit == bit; });
}

std::string_view ChangedPart(std::string_view text, const TextChange& change) {
  return text.substr(change.prefix, text.size() - change.suffix - change.prefix);
}

// Right to left from the line's end, in kStatusBoxOrder; a box keeps the width of its
// text when the text is the one already laid out, so a repeated text is not measured,
// and a text changed in place measures only what changed (widths are sums of advances).
// Every box is its text's width and four pixels either side (ChangedTextArea relies on
// it). Made in a vector kept for the next layout (it takes the boxes replaced), so a
// refresh allocates nothing.
std::vector<StatusBox>& LayOutStatusBoxes(HWND status) {
  static auto& boxes = *new std::vector<StatusBox>;
  Kernel& k = StatusKernel();
  RECT rc;
  GetClientRect(status, &rc);
  size_t n = 0;
  int x = rc.right - 4;
  for (WORD bit : kStatusBoxOrder) {
    if (!(k.indicators & bit)) continue;
    if (boxes.size() == n) boxes.emplace_back();
    StatusBox& b = boxes[n++];
    b.bit = bit;
    IndicatorText(k, bit, b.text);
    b.ampersand = b.text.find('&') != std::string::npos;
    auto old = FindStatusBox(g_statusBoxes, bit);
    int width;
    b.hadOld = old != g_statusBoxes.end();
    if (b.hadOld) {
      b.change = CompareTexts(old->text, b.text);
      b.sameText = b.change.prefix == old->text.size() && b.change.prefix == b.text.size();
      b.oldChangedWidth = b.sameText ? 0 : StatusTextWidth(ChangedPart(old->text, b.change));
      b.changedWidth = b.sameText ? 0 : StatusTextWidth(ChangedPart(b.text, b.change));
      width = old->box.right - old->box.left - b.oldChangedWidth + b.changedWidth;
    } else {
      b.sameText = false;
      width = StatusTextWidth(b.text) + 8;
    }
    ORVEK_INVARIANT(width == StatusTextWidth(b.text) + 8, "a box is its text's width and four either side");
    b.box = {static_cast<SHORT>(x - width), static_cast<SHORT>(rc.top + 1), static_cast<SHORT>(x),
             static_cast<SHORT>(rc.bottom - 1)};
    x = b.box.left - 4;
  }
  boxes.resize(n);
  return boxes;
}

// Where a box's text changed in place, as far as its pixels can differ: from the first
// character that differs to the last, each end widened by what a glyph's ink may reach
// beyond its advance; where the rest of the text moves (the changed parts differ in
// width), to the box's end. A row counter then repaints its last digits, not its words.
// Inside the border in any case; all of the inside for a text DrawText lays out. `now`
// was laid out against `old`.
constexpr int kInkReach = 3;

// A box's text changed in place: the box where it stands now, the texts then and now,
// whether either holds a '&', where they differ and the widths of the differing
// characters then and now.
struct InPlaceChange {
  const RECT& box;
  std::string_view oldText, nowText;
  bool ampersand;
  const TextChange& change;
  int oldChangedWidth, changedWidth;
};

RECT ChangedTextArea(const InPlaceChange& c) {
  RECT inner = Inside(c.box);
  if (c.ampersand) return inner;
  const size_t suffix = c.change.suffix;
  // The box is the text's width and four either side: the prefix's width is what is left
  // of it without the changed characters and the suffix, which are few.
  const int textLeft = c.box.left + 4;
  const int nowChanged = c.changedWidth;
  const int prefixWidth =
      c.box.right - c.box.left - 8 - nowChanged - StatusTextWidth(c.nowText.substr(c.nowText.size() - suffix));
  ORVEK_INVARIANT(prefixWidth == StatusTextWidth(c.nowText.substr(0, c.change.prefix)),
                  "a box is its text's width and four either side");
  ORVEK_INVARIANT(c.oldText.size() >= c.change.prefix + suffix &&
                      c.oldChangedWidth == StatusTextWidth(ChangedPart(c.oldText, c.change)),
                  "the box was laid out against the one it replaces");
  int left = textLeft + prefixWidth - kInkReach;
  int right = inner.right;
  if (suffix && c.oldChangedWidth == nowChanged) right = textLeft + prefixWidth + nowChanged + kInkReach;  // the rest stays where it is
  RECT area = inner;
  area.left = static_cast<SHORT>(std::max<int>(inner.left, left));
  area.right = static_cast<SHORT>(std::min<int>(inner.right, right));
  return area.left < area.right ? area : inner;
}

RECT ChangedTextArea(const StatusBox& old, const StatusBox& now) {
  return ChangedTextArea({now.box, old.text, now.text, old.ampersand || now.ampersand, now.change, now.oldChangedWidth,
                          now.changedWidth});
}

// The state changed: the boxes are stale, and stay "rows only" while every change since
// they were laid out was to the row display's values.
void MarkStatusStale(bool rowsOnly) {
  g_statusRowsOnly = (g_statusStale ? g_statusRowsOnly : true) && rowsOnly;
  g_statusStale = true;
}

// A refresh when only the row display's values changed since the layout (a document
// reading rows): the row box alone is formed again, the others being as they were laid
// out. It is the
// leftmost box (the last laid out), so its text changes in its place when the changed
// characters are as wide as before; otherwise, or with no row box, false: the boxes are
// laid out as a whole. The same as that layout gives, without forming the other texts.
bool RefreshRowBox(HWND status, bool paceFrames) {
  if (g_statusBoxes.empty() || g_statusBoxes.back().bit != STATIND_ROWS) return false;
  StatusBox& box = g_statusBoxes.back();
  static auto& text = *new std::string;  // kept: its storage serves every refresh
  RowDisplayText(StatusKernel(), text);
  const TextChange change = CompareTexts(box.text, text);
  if (change.prefix == box.text.size() && change.prefix == text.size()) return true;  // as it was
  const int oldChanged = StatusTextWidth(ChangedPart(box.text, change));
  const int changed = StatusTextWidth(ChangedPart(text, change));
  if (oldChanged != changed) return false;
  if (DWORD left = paceFrames ? StatusFrameLeft(STATIND_ROWS, GetTickCount()) : 0) {
    g_statusStale = g_statusRowsOnly = true;  // the row box shows what it showed, until the frame timer
    ArmStatusFrameTimer(status, left);
    return true;
  }
  const bool ampersand = text.find('&') != std::string::npos;
  RECT area = ChangedTextArea({box.box, box.text, text, box.ampersand || ampersand, change, oldChanged, changed});
  box.text.swap(text);
  box.ampersand = ampersand;
  InvalidateRect(status, &area, FALSE);  // the paint fills what it repaints
  return true;
}

// Lays the boxes out anew and invalidates those that changed, where they were and where
// they are now; a change to a box painted less than a frame ago waits for the frame
// timer, unless `paceFrames` is false (a paint of the whole line draws every box).
void RefreshStatusBoxes(HWND status, bool paceFrames = true) {
  const bool rowsOnly = !g_statusStale || g_statusRowsOnly;  // the boxes are the state's but for the row values
  g_statusStale = g_statusRowsOnly = false;
  if (rowsOnly && RefreshRowBox(status, paceFrames)) return;
  std::vector<StatusBox>& boxes = LayOutStatusBoxes(status);
  DWORD now = GetTickCount();
  bool inPlace = boxes.size() == g_statusBoxes.size();
  for (size_t i = 0; inPlace && i < boxes.size(); ++i)
    inPlace = boxes[i].bit == g_statusBoxes[i].bit && SameRect(boxes[i].box, g_statusBoxes[i].box);
  if (inPlace) {
    // Each box whose text changed: inside its border now, or when its frame has passed.
    for (size_t i = 0; i < boxes.size(); ++i) {
      StatusBox& now_ = boxes[i];
      const StatusBox& old = g_statusBoxes[i];
      if (now_.sameText) continue;
      if (DWORD left = paceFrames ? StatusFrameLeft(now_.bit, now) : 0) {
        now_.text = old.text;  // what the screen shows, until the frame timer
        now_.ampersand = old.ampersand;
        MarkStatusStale(false);
        ArmStatusFrameTimer(status, left);
        continue;
      }
      RECT changed = ChangedTextArea(old, now_);
      InvalidateRect(status, &changed, FALSE);  // the paint fills what it repaints
    }
    g_statusBoxes.swap(boxes);
    return;
  }
  // A box laid out as it was (its text and place) needs nothing.
  auto unchanged = [](const StatusBox& b, const StatusBox& old) { return b.sameText && SameRect(b.box, old.box); };
  if (paceFrames) {
    DWORD wait = 0;
    for (const StatusBox& b : boxes) {
      auto old = FindStatusBox(g_statusBoxes, b.bit);
      if (old == g_statusBoxes.end() || !unchanged(b, *old)) wait = std::max(wait, StatusFrameLeft(b.bit, now));
    }
    for (const StatusBox& old : g_statusBoxes)
      if (FindStatusBox(boxes, old.bit) == boxes.end()) wait = std::max(wait, StatusFrameLeft(old.bit, now));
    if (wait) {
      // The boxes move: all of them wait for the latest of their frames.
      MarkStatusStale(false);
      ArmStatusFrameTimer(status, wait);
      return;
    }
  }
  for (const StatusBox& old : g_statusBoxes) {
    auto now_ = FindStatusBox(boxes, old.bit);
    if (now_ != boxes.end() && unchanged(*now_, old)) continue;
    RECT area = old.box;
    if (now_ != boxes.end() && SameRect(now_->box, old.box)) area = Inside(area);  // the border stays
    InvalidateRect(status, &area, FALSE);
  }
  for (const StatusBox& now_ : boxes) {
    auto old = FindStatusBox(g_statusBoxes, now_.bit);
    if (old == g_statusBoxes.end() || !SameRect(old->box, now_.box)) InvalidateRect(status, &now_.box, FALSE);
  }
  g_statusBoxes.swap(boxes);
}

void PaintStatusLine(HWND hwnd) {
  Kernel& k = StatusKernel();
  // Whatever changed since the last refresh joins this paint's area first; a paint of
  // the whole line draws every box as it is now. A paint asked for only to refresh the
  // line draws what the refresh invalidated, which may be nothing (a change waiting for
  // its frame, or texts as they were).
  g_statusRefreshAsked = false;
  RECT rc, update;
  GetClientRect(hwnd, &rc);
  const bool pending = GetUpdateRect(hwnd, &update, FALSE);
  if (pending && SameRect(update, rc)) RefreshStatusBoxes(hwnd, false);
  else if (g_statusStale) RefreshStatusBoxes(hwnd);
  if (!pending && !GetUpdateRect(hwnd, &update, FALSE)) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_NOINTERNALPAINT);  // sent, not taken from the queue
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // The line's own changes are invalidated without an erase: the background is filled
  // here as the class brush fills it (again, where another invalidation had it erased).
  FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
  // The line's own DC keeps its mode and font from paint to paint: set only when not.
  if (GetBkMode(dc) != TRANSPARENT) SetBkMode(dc, TRANSPARENT);
  if (HGDIOBJ font = GetStockObject(ANSI_VAR_FONT); GetCurrentObject(dc, OBJ_FONT) != font) SelectObject(dc, font);
  // The status text where this paint meets it (a box repainted alone may lie beyond its
  // end); the margin holds a last glyph's overhang.
  if (k.statusText != g_statusTextMeasured) {
    g_statusTextMeasured = k.statusText;
    g_statusTextWidth = k.statusText.empty() ? 0 : StatusTextWidth(k.statusText);
  }
  constexpr int kTextLeft = 4, kOverhang = 8;
  if (!k.statusText.empty() && ps.rcPaint.left < kTextLeft + g_statusTextWidth + kOverhang) {
    RECT left = rc;
    left.left += kTextLeft;
    DrawText(dc, k.statusText.c_str(), -1, &left, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  DWORD now = GetTickCount();
  StatusMeasureDc();  // the font's height
  const RECT& paint = ps.rcPaint;
  for (const StatusBox& b : g_statusBoxes) {
    if (!(b.box.left < paint.right && paint.left < b.box.right && b.box.top < paint.bottom && paint.top < b.box.bottom))
      continue;
    g_statusPainted[StatusBoxKind(b.bit)] = {true, now};
    // Inside the border only (the text changed in place), the border would be clipped away.
    const RECT inner = Inside(b.box);
    if (!(ps.rcPaint.left >= inner.left && ps.rcPaint.top >= inner.top && ps.rcPaint.right <= inner.right &&
          ps.rcPaint.bottom <= inner.bottom)) {
      HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
      HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, b.box.left, b.box.top, b.box.right, b.box.bottom);
      SelectObject(dc, brush);
      SelectObject(dc, pen);
    }
    // Where DT_CENTER | DT_VCENTER | DT_SINGLELINE puts it: the box is the text's width
    // and four pixels either side, so the text starts four in; the box was measured with
    // this font, so neither needs measuring again. Of a text repainted in part, only the
    // characters whose ink may reach the paint are drawn, each where the whole text puts
    // it.
    RECT box = b.box;
    int y = box.top + (box.bottom - box.top - g_statusFontHeight) / 2;
    if (b.text.find('&') != std::string::npos) {
      DrawText(dc, b.text.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      continue;
    }
    // The first character drawn is found from the text's end, where a counter changes: the
    // text ends four pixels inside the box.
    const auto* chars = reinterpret_cast<const unsigned char*>(b.text.data());
    const size_t size = b.text.size();
    int x = box.right - 4;
    size_t first = size;
    for (const int before = ps.rcPaint.left - kInkReach; first > 0 && x > before;) x -= g_statusAdvance[chars[--first]];
    ORVEK_INVARIANT(x == box.left + 4 + StatusTextWidth(std::string_view(b.text).substr(0, first)),
                    "a box is its text's width and four either side");
    size_t end = first;
    for (int pen = x; end < size && pen - kInkReach < ps.rcPaint.right; ++end) pen += g_statusAdvance[chars[end]];
    ExtTextOut(dc, x, y, ETO_CLIPPED, &box, b.text.data() + first, static_cast<UINT>(end - first), nullptr);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Kernel& k = StatusKernel();
  switch (msg) {
    case WM_PAINT:
      PaintStatusLine(hwnd);
      return 0;
    case WM_SIZE:
      MarkStatusStale(false);  // the boxes stand from the line's end
      return 0;
    case WM_TIMER:
      if (wParam == kStatusClearTimer) {
        KillTimer(hwnd, kStatusClearTimer);
        k.statusText.clear();
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (wParam == kStatusFrameTimer) {
        KillTimer(hwnd, kStatusFrameTimer);
        g_statusFrameTimer = false;
        if (g_statusStale) RefreshStatusBoxes(hwnd);
      }
      return 0;
    case WM_DESTROY:
      g_statusBoxes.clear();
      g_statusRefreshAsked = g_statusStale = g_statusRowsOnly = g_statusFrameTimer = false;
      for (StatusPainted& p : g_statusPainted) p = {};
      if (g_statusMeasure) DeleteDC(g_statusMeasure);
      g_statusMeasure = nullptr;
      g_statusFontHeight = 0;
      g_statusTextMeasured.clear();
      g_statusTextWidth = 0;
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK DialogHelpFilter(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    HWND dialog = msg->hwnd;
    while (dialog && (GetWindowLong(dialog, GWL_STYLE) & WS_CHILD)) dialog = GetParent(dialog);
    if (dialog) {
      SendMessage(dialog, KDM_HELP, 0, reinterpret_cast<LPARAM>(&KernelHelpCallback));
      return 1;
    }
  }
  return CallNextHookEx(g_filterHook, code, wParam, lParam);
}

bool RegisterClasses() {
  static bool done = false;
  if (done) return true;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = KernelInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = WordToHandle<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = kFrameClass;
  if (!RegisterClass(&wc)) return false;
  wc.lpfnWndProc = StatusProc;
  // Its own DC: the line repaints a box on every change, and its DC keeps the font.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  wc.hbrBackground = WordToHandle<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kStatusClass;
  if (!RegisterClass(&wc)) return false;
  done = RegisterHelpClass() && RegisterInfoWindowClass() && RegisterDdeServerClass();
  return done;
}

}  // namespace

bool RegisterKernelClasses() { return RegisterClasses(); }

HWND CreateFrame(int showCommand) {
  Kernel& k = K();
  if (k.frame) return k.frame;
  if (!RegisterClasses()) return nullptr;
  k.kernelMenu = LoadMenu(KernelInstance(), "KERNELMENU");
  if (!k.kernelMenu) {
    LogNote("the kernel's menu resource is missing");
    return nullptr;
  }
  k.kernelAccelerators = LoadAccelerators(KernelInstance(), "KERNELACCEL");
  HWND frame = CreateWindow(kFrameClass, "Orvek", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, k.kernelMenu,
                            KernelInstance(), nullptr);
  if (!frame) return nullptr;
  if (!g_filterHook) g_filterHook = SetWindowsHookEx(WH_MSGFILTER, DialogHelpFilter, KernelInstance(), nullptr);
  WinSetPrintJobObserver(PrintJobDone);
  db::SetInstallDialogHook(AskLoginToOpen);
  ShowWindow(frame, showCommand);
  UpdateWindow(frame);
  return frame;
}

HWND CreateFrameAsLeft() {
  HWND frame = CreateFrame(SW_HIDE);
  if (!frame) return nullptr;
  WINDOWPLACEMENT wp;
  if (KeptPlacement(&wp)) SetWindowPlacement(frame, &wp);
  else ShowWindow(frame, SW_SHOWMAXIMIZED);
  UpdateWindow(frame);
  K().keepPlacement = true;
  return frame;
}

HWND FrameWindow() { return K().frame; }
HWND MdiClient() { return K().client; }
HWND StatusLine() { return K().status; }
std::string StatusText() { return K().statusText; }
WORD StatusIndicators() { return K().indicators; }

std::string StatusIndicatorText(WORD bit) {
  std::string text;
  IndicatorText(K(), bit, text);
  return text;
}

namespace {
// A document reports its row display for every row it reads: the kernel is looked up once.
void RepaintStatusLine(const Kernel& k, bool rowsOnly) {
  HWND status = k.status;
  if (!status) return;
  MarkStatusStale(rowsOnly);
  if (g_statusRefreshAsked) return;
  g_statusRefreshAsked = RedrawWindow(status, nullptr, nullptr, RDW_INTERNALPAINT) != 0;
}
}  // namespace

void RepaintStatusLine() { RepaintStatusLine(K(), false); }

void SetStatusText(const std::string& text, UINT clearAfterMs) {
  Kernel& k = K();
  k.statusText = text;
  if (k.status) {
    KillTimer(k.status, kStatusClearTimer);
    if (clearAfterMs) SetTimer(k.status, kStatusClearTimer, clearAfterMs, nullptr);
    InvalidateRect(k.status, nullptr, TRUE);
    UpdateWindow(k.status);
  }
}

void RestoreKernelMenu() {
  Kernel& k = K();
  if (!k.client || !k.kernelMenu) return;
  SendMessage(k.client, WM_MDISETMENU, 0,
              MAKELONG(HandleToWord(k.kernelMenu),
                       HandleToWord(GetSubMenu(k.kernelMenu, kWindowMenuPosition))));
  DrawMenuBar(k.frame);
  if (k.documentMenu) DestroyMenu(k.documentMenu);
  k.documentMenu = nullptr;
}

bool TranslateFrameMessage(MSG* msg) {
  Kernel& k = K();
  std::erase_if(k.modeless, [](const auto& m) { return !IsWindow(m.first); });
  const auto modeless = k.modeless;
  for (const auto& m : modeless)
    if (IsDialogMessage(m.first, msg)) return true;
  if (!k.client) return false;
  if (TranslateMDISysAccel(k.client, msg)) return true;
  HWND doc = ActiveDocument();
  int type = DocTypeOfWindow(doc);
  if (type >= 0) {
    HACCEL accel = k.types[type].info.accelerators;
    if (accel && TranslateAccelerator(k.frame, accel, msg)) return true;
  }
  if (k.kernelAccelerators && TranslateAccelerator(k.frame, k.kernelAccelerators, msg)) return true;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && doc &&
      (msg->hwnd == doc || IsChild(doc, msg->hwnd))) {
    SendKdm(doc, KDM_HELP, 0, reinterpret_cast<LPARAM>(&KernelHelpCallback));
    return true;
  }
  return false;
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (TranslateFrameMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace appkrn

using namespace appkrn;

extern "C" {

void MENUSETMENU(BOOL activate, WORD, LPARAM menuAndPosition) {
  Kernel& k = K();
  if (!k.client) return;
  if (!activate) {
    RestoreKernelMenu();
    return;
  }
  HMENU menu = WordToHandle<HMENU>(LOWORD(menuAndPosition));
  if (!IsMenu(menu)) return;
  HMENU windowMenu = CompleteDocumentMenu(menu, HIWORD(menuAndPosition));
  SendMessage(k.client, WM_MDISETMENU, 0,
              MAKELONG(HandleToWord(menu), HandleToWord(windowMenu)));
  DrawMenuBar(k.frame);
  if (k.documentMenu && k.documentMenu != menu) DestroyMenu(k.documentMenu);
  k.documentMenu = menu;
}

void STATHANDLECONTROLS(HWND window, WORD operation, WORD mask, LONG a, LONG b) {
  Kernel& k = StatusKernel();
  switch (operation) {
    case STAT_PREPARE:
    case STAT_PREPARE2:
      k.statusOwner = window;
      break;
    case STAT_SHOW:
      k.statusOwner = window;
      k.indicators |= mask;
      break;
    case STAT_HIDE:
      k.indicators &= static_cast<WORD>(~mask);
      break;
    // A document reports its row display for every row it reads; a report that leaves
    // the display as it was asks for no refresh.
    case STAT_ROWMODE:
      if (k.rowMode == static_cast<WORD>(a) && (!b || k.rowB == b)) return;
      k.rowMode = static_cast<WORD>(a);
      if (b) k.rowB = b;
      break;
    case STAT_VALUES:
      if (k.rowA == a && k.rowB == b) return;
      k.rowA = a;
      k.rowB = b;
      break;
    default:
      return;
  }
  RepaintStatusLine(k, operation == STAT_ROWMODE || operation == STAT_VALUES);
}

void DGTLSETDOCMODELESS(HWND modeless, WORD typeIndex) {
  Kernel& k = K();
  // A null window takes the type's modeless windows out of the loop.
  std::erase_if(k.modeless, [&](const auto& m) {
    return !IsWindow(m.first) || m.first == modeless || (!modeless && m.second == typeIndex);
  });
  if (modeless && IsWindow(modeless)) k.modeless.emplace_back(modeless, typeIndex);
}

}  // extern "C"
