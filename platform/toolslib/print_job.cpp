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
// The abort dialog ("TOOLSABORTPRINT") exists from StartDoc to the end; while it does,
// the owner is disabled and ToolsPrintAbortProc dispatches the queued messages between
// pages.
#include <cstring>
#include <string>

#include "platform/toolslib/tools_internal.h"
#include "platform/win/exports.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace {

struct Runner {
  bool active = false;
  bool cancelled = false;
  HWND window = nullptr;  // the abort dialog
  std::string title, line2, line3;
  int page = 0;
};
Runner g_run;

HINSTANCE ThisModule() { return win::ModuleFromAddress(reinterpret_cast<const void*>(&ThisModule)); }

BOOL CALLBACK AbortDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemText(dlg, 100, ("Drucken: " + g_run.title).c_str());
      SetDlgItemText(dlg, 101, g_run.line2.c_str());
      SetDlgItemText(dlg, 102, g_run.line3.c_str());
      ToolsPlaceDialog(dlg);
      return TRUE;
    case WM_COMMAND:
      if (wp == IDCANCEL) g_run.cancelled = true;  // the runner destroys the dialog
      return TRUE;
    case WM_CLOSE:
      g_run.cancelled = true;
      return TRUE;
  }
  return FALSE;
}

void ShowAbortWindow(HWND owner) {
  g_run.window = CreateDialogParam(ThisModule(), "TOOLSABORTPRINT", owner, AbortDlgProc, 0);
  if (!g_run.window) return;
  ShowWindow(g_run.window, SW_SHOW);
  UpdateWindow(g_run.window);
}

void SetPage(int page) {
  if (page == g_run.page) return;
  g_run.page = page;
  if (g_run.window && page > 0)
    SetDlgItemText(g_run.window, 103, ("Seite " + std::to_string(page)).c_str());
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
    if (g_run.window && IsDialogMessage(g_run.window, &msg)) continue;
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
