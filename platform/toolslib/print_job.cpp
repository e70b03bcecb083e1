// The print runner: runs a page range through the caller's callbacks onto a printer,
// with an abort window that keeps messages flowing, copies, one page over several
// sheets, and printing to a file. Pages are rendered whole (band 0 with text and
// graphics): the drivers of this system do not band.
//
// A job, as ToolsPrintJob performs it:
//   open     CreateDC for the record's driver, device and port (and DEVMODE) -> state 4
//            when that fails; SetAbortProc; StartDoc -> state 5 when it fails.
//   pages    for each page: for each copy: for each sheet the page needs: StartPage,
//            the page callback, EndPage (state 6 when that fails); then
//            the end-of-page callback says whether another page follows. A page callback
//            that answers 0 on a page's first band ends the range (no page left).
//   close    EndDoc (state 7 when the caller abandoned the document with ToolsAbortPrint),
//            or AbortDoc when the user cancelled (state 1).
// The abort window exists from StartDoc to the end; while it does, the owner is disabled
// and ToolsPrintAbortProc dispatches the queued messages between bands and pages.
#include <cstring>
#include <string>

#include "platform/toolslib/tools_internal.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace {

const char kAbortClass[] = "ToolsAbortPrint";
constexpr int kButtonId = IDCANCEL;

struct Runner {
  bool active = false;
  bool cancelled = false;
  HWND window = nullptr;
  HWND owner = nullptr;
  std::string title, line2, line3;
  int page = 0;
  RECT button{};
  bool pressed = false;
};
Runner g_run;

void ButtonRect(HWND hwnd, RECT* r) {
  RECT client;
  GetClientRect(hwnd, &client);
  int w = 96, h = 26;
  r->left = static_cast<SHORT>((client.right - w) / 2);
  r->right = static_cast<SHORT>(r->left + w);
  r->bottom = static_cast<SHORT>(client.bottom - 12);
  r->top = static_cast<SHORT>(r->bottom - h);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  std::string lines = "Drucken: " + g_run.title;
  if (!g_run.line2.empty()) lines += "\n" + g_run.line2;
  if (!g_run.line3.empty()) lines += "\n" + g_run.line3;
  if (g_run.page > 0) lines += "\nSeite " + std::to_string(g_run.page);
  RECT text = client;
  text.left += 12;
  text.right -= 12;
  text.top += 10;
  DrawText(dc, lines.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  RECT b;
  ButtonRect(hwnd, &b);
  // A push button: black frame, raised (or, while pressed, sunken) edges.
  FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, b.left, b.top, b.right, b.bottom);
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  SelectObject(dc, g_run.pressed ? dark : light);
  MoveTo(dc, b.left + 1, b.bottom - 2);
  LineTo(dc, b.left + 1, b.top + 1);
  LineTo(dc, b.right - 1, b.top + 1);
  SelectObject(dc, g_run.pressed ? light : dark);
  MoveTo(dc, b.right - 2, b.top + 1);
  LineTo(dc, b.right - 2, b.bottom - 2);
  LineTo(dc, b.left, b.bottom - 2);
  SelectObject(dc, oldPen);
  DeleteObject(light);
  DeleteObject(dark);
  SelectObject(dc, oldBrush);
  RECT label = b;
  if (g_run.pressed) OffsetRect(&label, 1, 1);
  DrawText(dc, "Abbrechen", -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

bool InButton(HWND hwnd, LPARAM lp) {
  RECT b;
  ButtonRect(hwnd, &b);
  int x = static_cast<SHORT>(LOWORD(lp)), y = static_cast<SHORT>(HIWORD(lp));
  return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

LRESULT CALLBACK AbortWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      if (InButton(hwnd, lp)) {
        g_run.pressed = true;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (g_run.pressed) {
        g_run.pressed = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        if (InButton(hwnd, lp)) g_run.cancelled = true;
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_ESCAPE || wp == VK_RETURN || wp == VK_SPACE) g_run.cancelled = true;
      return 0;
    case WM_COMMAND:
      if (wp == kButtonId) g_run.cancelled = true;
      return 0;
    case WM_CLOSE:
      g_run.cancelled = true;  // closed by the user: the job stops, the runner destroys it
      return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

void EnsureClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = AbortWndProc;
  wc.lpszClassName = kAbortClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  registered = RegisterClass(&wc) != 0;
}

void ShowAbortWindow(HWND owner) {
  EnsureClass();
  int w = 320, h = 150;
  g_run.window = CreateWindow(kAbortClass, "Drucken", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                              w, h, owner, nullptr, nullptr, nullptr);
  if (!g_run.window) return;
  ToolsPlaceDialog(g_run.window);
  ShowWindow(g_run.window, SW_SHOW);
  UpdateWindow(g_run.window);
}

void SetPage(int page) {
  if (page == g_run.page) return;
  g_run.page = page;
  if (g_run.window) InvalidateRect(g_run.window, nullptr, TRUE);
}

bool SameText(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (tools::UpperChar(*a) != tools::UpperChar(*b)) return false;
  return *a == *b;
}

std::string Text(LPCSTR t) { return t ? std::string(t) : std::string(); }

}  // namespace

extern "C" {

BOOL CALLBACK ToolsPrintAbortProc(HDC dc, int code) {
  MSG msg;
  while (!g_run.cancelled && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the program's own loop
      g_run.cancelled = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return g_run.cancelled ? FALSE : TRUE;
}

BOOL ToolsPrintJob(HWND owner, ToolsPrintJobRecord* job) {
  if (!job || g_run.active) {
    if (job) job->wState = TPJ_NOPRINTER;
    return FALSE;
  }
  job->wState = TPJ_PRINTED;
  std::string port = Text(job->szPort);
  // Printing to a file: the drivers know one file port.
  if (SameText(port.c_str(), "Datei:") || SameText(port.c_str(), "File:")) port = "FILE:";
  HDC dc = CreateDC(job->szDriver, job->szDevice, port.c_str(), job->lpDevMode);
  if (!dc) {
    job->wState = TPJ_NOPRINTER;
    return FALSE;
  }
  g_run = Runner{};
  g_run.active = true;
  g_run.owner = owner;
  g_run.title = Text(job->lpszText1);
  g_run.line2 = Text(job->lpszText2);
  g_run.line3 = Text(job->lpszText3);
  SetAbortProc(dc, job->lpfnAbort ? job->lpfnAbort : ToolsPrintAbortProc);
  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = g_run.title.c_str();
  di.lpszOutput = job->lpszOutput;
  if (StartDoc(dc, &di) <= 0) {
    DeleteDC(dc);
    g_run.active = false;
    job->wState = TPJ_NOSTART;
    return FALSE;
  }
  if (job->wShowAbortDialog) ShowAbortWindow(owner);
  if (owner) EnableWindow(owner, FALSE);

  // Sheets per page: the size to print over the printable area of one sheet.
  int horz = GetDeviceCaps(dc, HORZRES), vert = GetDeviceCaps(dc, VERTRES);
  int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  int across = 1, down = 1;
  if (horz > 0 && vert > 0 && dpiX > 0 && dpiY > 0) {
    long printW = static_cast<long>(horz) * 1000 / dpiX, printH = static_cast<long>(vert) * 1000 / dpiY;
    if (job->sizePrint.cx > printW && printW > 0)
      across = static_cast<int>((job->sizePrint.cx + printW - 1) / printW);
    if (job->sizePrint.cy > printH && printH > 0)
      down = static_cast<int>((job->sizePrint.cy + printH - 1) / printH);
  }
  int copies = job->wCopies > 0 ? job->wCopies : 1;
  void* context = job->lpContext2 ? job->lpContext2 : job->lpContext;
  bool failed = false, more = true;
  while (more && !failed && !g_run.cancelled) {
    if (job->lpfnPageNumber) SetPage(job->lpfnPageNumber(job->lpContext));
    bool pageDone = false, noPage = false;
    for (int copy = 0; copy < copies && !failed && !g_run.cancelled && !noPage; ++copy) {
      for (int sheet = 0; sheet < across * down && !failed && !g_run.cancelled; ++sheet) {
        SetViewportOrg(dc, -(sheet % across) * horz, -(sheet / across) * vert);
        if (StartPage(dc) <= 0) {
          failed = true;
          break;
        }
        // The drivers of this system do not band: every page is one band (number 0)
        // holding text and graphics.
        RECT all{0, 0, static_cast<SHORT>(horz), static_cast<SHORT>(vert)};
        bool rendered = job->lpfnPage && job->lpfnPage(dc, 0, &all, context, 0, TRUE, TRUE);
        if (!rendered && !pageDone) {
          noPage = true;  // nothing left to print; an undrawn page is never emitted
          break;
        }
        pageDone = true;
        if (EndPage(dc) < 0) failed = true;
        if (job->lpfnPage && job->lpfnPageNumber) SetPage(job->lpfnPageNumber(job->lpContext));
        ToolsPrintAbortProc(dc, 0);
      }
    }
    SetViewportOrg(dc, 0, 0);
    if (noPage || failed || g_run.cancelled) break;
    more = job->lpfnEndOfPage && job->lpfnEndOfPage(context);
  }

  if (owner) EnableWindow(owner, TRUE);
  if (g_run.window) DestroyWindow(g_run.window);
  BOOL result = TRUE;
  if (g_run.cancelled) {
    AbortDoc(dc);
    job->wState = TPJ_CANCELLED;
  } else if (failed) {
    AbortDoc(dc);
    job->wState = TPJ_PAGEFAILED;
    result = FALSE;
  } else if (EndDoc(dc) <= 0) {
    job->wState = TPJ_ABANDONED;
    result = FALSE;
  }
  DeleteDC(dc);
  g_run = Runner{};
  return result;
}

}  // extern "C"
