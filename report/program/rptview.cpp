// `rptview`, the stand-alone report program: its main window is the report designer's
// design window. It loads the designer by name, fills the create record with its host
// procedures and an identity command map, opens the report named on its command line,
// and runs the message loop with its two accelerator tables, the tool palette and the
// F1 help hook; or prints the report unattended ("/p") and ends; or runs a script.
//
//   rptview [--script FILE] [/p] [REPORT FILE]
//
// Program states: starting (control library, designer library, create record, main
// window) -> running (the message loop, or the unattended print, or the script) ->
// ending (WM_QUIT: the designer or the engine went away, the user declined to go on
// after low memory, or the print ran) -> stopped (hook removed, designer freed).
// Start-up failures and an unattended print that wrote no job end with a message on
// standard error and a non-zero status; only a written job or an ended session is 0.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "platform/win/script_runner.h"
#include "platform/win/win.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"
#include "report/program/rpv_resource.h"

namespace {

// Export ordinals of the host procedures: the far addresses of the create record.
enum : WORD {
  kNotifyOrdinal = 1,
  kInitiateOrdinal = 2,
  kCommandOrdinal = 3,
  kAboutOrdinal = 4,
  kFilterOrdinal = 5,
  kHelpOrdinal = 6,
};

constexpr DWORD kAboutHelpContext = 186;

struct Program {
  HINSTANCE instance = nullptr;
  HINSTANCE designer = nullptr;
  HWND main = nullptr;
  HWND engine = nullptr;
  HWND palette = nullptr;
  WORD reportId = 0;  // the report the initiate-report procedure saw last
  WORD menuItem = 0;  // the item selected while a menu is open
  char helpFile[129] = {};
  HHOOK hook = nullptr;
  HACCEL accel = nullptr, accelEdit = nullptr;
  bool unattended = false;
  std::string failure;  // what made an unattended run fail
};

Program& P() {
  static Program p;
  return p;
}

void Complain(const std::string& text) { std::fprintf(stderr, "rptview: %s\n", win::Utf8FromAnsi(text).c_str()); }

// What keeps a report file from being opened that its name tells: a full name longer than
// a file's record holds (a drive letter for a folder on the way shortens it).
std::string WhyNotOpened(const std::string& file) {
  std::string full = win::WindowsPath(win::HostPath(file));
  if (file.size() >= sizeof DesignCreateRecord{}.reportFile || full.size() >= OFS_MAXPATHNAME)
    return ": its full name is longer than " + std::to_string(OFS_MAXPATHNAME - 1) + " characters";
  return "";
}

// WIN.INI in the Windows directory, section "Pageloom".
void SetPreferencesFile(HWND design) {
  char path[300] = {};
  GetWindowsDirectory(path, 144);
  size_t n = std::strlen(path);
  if (n && path[n - 1] != '\\') std::strcat(path, "\\");
  std::strcat(path, "WIN.INI|Pageloom");
  SendMessage(design, RDXM_SETINIFILE, 0, reinterpret_cast<LPARAM>(path));
}

void ShowAbout();

// A print job that could not write its file: its name and the system's reason are the
// failure, whatever the designer makes of the job afterwards.
void PrintJobEnded(LPCSTR file, int error) {
  if (!error || !P().failure.empty()) return;
  std::string name;
  if (!win::SystemTextFromUtf8(file, name)) name = "?";
  P().failure = "the printout " + name + " could not be written: " + std::strerror(error);
}

}  // namespace

extern "C" {

LONG CALLBACK RptviewNotifyProc(HWND design, WORD code) {
  Program& p = P();
  switch (code) {
    case RDXN_LOWMEMORY: {
      if (p.unattended) {
        p.failure = "out of memory";
        PostQuitMessage(0);
        return 0;
      }
      int answer = MessageBox(design, "Out Of Memory: Continue?", "Report Design Window",
                              MB_YESNO | MB_ICONHAND | MB_SYSTEMMODAL);
      if (answer == IDNO) {
        PostQuitMessage(0);
        return 0;
      }
      return IDYES;
    }
    case RDXN_BEFORESAVE: {
      HWND engine = WordToHandle<HWND>(LOWORD(SendMessage(design, RDXM_GETENGINE, 0, 0)));
      LRESULT modified = SendMessage(engine, RPXM_GETMODIFIED, 0, 0);
      WORD state = IsZoomed(design) ? 2 : IsIconic(design) ? 1 : 0;
      SendMessage(engine, RPXM_SETSHOWSTATE, state, 0);
      if (state == 0) {
        RECT r{};
        GetWindowRect(design, &r);
        WORD rect[4] = {static_cast<WORD>(RPXGETSCREENINCHES(r.left, FALSE)),
                        static_cast<WORD>(RPXGETSCREENINCHES(r.top, TRUE)),
                        static_cast<WORD>(RPXGETSCREENINCHES(r.right, FALSE)),
                        static_cast<WORD>(RPXGETSCREENINCHES(r.bottom, TRUE))};
        SendMessage(engine, RPXM_SETWINDOWRECT, 0, reinterpret_cast<LPARAM>(rect));
      }
      return static_cast<LONG>(SendMessage(engine, RPXM_SETMODIFIED, modified ? 1 : 0, 0));
    }
    case RDXN_CLOSING: {
      // An unchanged report is closed without a question: the mode it was stored in
      // (design or preview) is no change of the user's to keep. Its stored mode becomes
      // the one shown, so that the designer finds nothing to ask about.
      HWND engine = WordToHandle<HWND>(LOWORD(SendMessage(design, RDXM_GETENGINE, 0, 0)));
      RpxReportInfo info{};
      if (SendMessage(engine, RPXM_GETMODIFIED, 0, 0) == 0 &&
          SendMessage(engine, RPXM_GETREPORTINFO, p.reportId, reinterpret_cast<LPARAM>(&info)))
        SendMessage(engine, RPXM_SETOPENMODE, info.runActive ? 1 : 0, 0);
      return 0;
    }
    case RDXN_DESTROYED:
      p.main = nullptr;
      PostQuitMessage(0);
      return 0;
    case RDXN_PALETTECREATED:
      if (p.main) {
        p.palette = reinterpret_cast<HWND>(SendMessage(p.main, RDXM_GETPALETTE, 0, 0));
        if (p.palette) ShowWindow(p.palette, SW_SHOWNOACTIVATE);
      } else {
        p.palette = nullptr;
      }
      return 0;
    case RDXN_QUERYMAXSIZE: {
      int width = GetSystemMetrics(SM_CXSCREEN);
      int height = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU);
      return static_cast<LONG>(SendMessage(design, RDXM_SETMAXSIZE, 0, MAKELPARAM(height, width)));
    }
  }
  return 0;
}

BOOL CALLBACK PALVEXINITIATEREPORTPROC(HWND design, HWND engine, WORD reportId) {
  Program& p = P();
  p.reportId = reportId;
  WORD state = static_cast<WORD>(SendMessage(engine, RPXM_GETSHOWSTATE, 0, 0));
  WORD rect[4] = {};
  SendMessage(engine, RPXM_GETWINDOWRECT, 0, reinterpret_cast<LPARAM>(rect));
  if (rect[0] || rect[1] || rect[2] || rect[3]) {
    int left = RPXGETSCREENPIXELS(static_cast<SHORT>(rect[0]), FALSE);
    int top = RPXGETSCREENPIXELS(static_cast<SHORT>(rect[1]), TRUE);
    int right = RPXGETSCREENPIXELS(static_cast<SHORT>(rect[2]), FALSE);
    int bottom = RPXGETSCREENPIXELS(static_cast<SHORT>(rect[3]), TRUE);
    MoveWindow(design, left, top, right - left, bottom - top, TRUE);
  }
  if (p.engine) ShowWindow(design, state == 2 ? SW_SHOWMAXIMIZED : state == 1 ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
  if (SendMessage(engine, RPXM_GETOPENMODE, 0, 0) == 1) {
    if (!p.main) p.main = design;
    SetPreferencesFile(design);
    SendMessage(design, RDXM_COMMAND, RDXC_PREVIEW, 0);
  }
  return TRUE;
}

BOOL CALLBACK REPORTCOMMANDPROC(HWND design, HWND engine, WORD reportId, WORD hostCommand, DWORD userLong) {
  if (hostCommand != RDXC_ABOUT) return FALSE;
  ShowAbout();
  return TRUE;
}

BOOL CALLBACK PALVEXABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      Program& p = P();
      HWND combo = GetDlgItem(dialog, IDC_RPV_COMPONENTS);
      char version[20] = {}, line[81] = {};
      ToolsGetVersionText(p.instance, version, sizeof version);
      std::snprintf(line, sizeof line, "%s, %s", "RPTVIEW.EXE", version);
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      std::memset(version, 0, sizeof version);
      if (p.engine) SendMessage(p.engine, RPXM_GETVERSION, sizeof version, reinterpret_cast<LPARAM>(version));
      std::snprintf(line, sizeof line, "%s, %s", "RPTENG.DLL", version);
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      std::memset(version, 0, sizeof version);
      if (p.main) SendMessage(p.main, RDXM_GETVERSION, sizeof version, reinterpret_cast<LPARAM>(version));
      std::snprintf(line, sizeof line, "%s, %s", "RPTDSGN.DLL", version);
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      SendMessage(combo, CB_SETCURSEL, 0, 0);
      SetFocus(GetDlgItem(dialog, IDOK));
      ToolsPlaceDialog(dialog);
      return FALSE;
    }
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(dialog, static_cast<int>(wParam));
        return TRUE;
      }
      return FALSE;
    case RDXM_HELP:
      if (lParam) reinterpret_cast<RdxHelpProc>(lParam)(HELP_CONTEXT, 0, kAboutHelpContext);
      return TRUE;
  }
  return FALSE;
}

void CALLBACK PALVEXSTARTHELP(WORD command, WORD, DWORD data) {
  Program& p = P();
  WinHelp(p.main, p.helpFile, command, data);
}

LRESULT CALLBACK PALVEXMESSAGEFILTER(int code, WPARAM wParam, LPARAM lParam) {
  Program& p = P();
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (msg && code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    PostMessage(GetParent(msg->hwnd), RDXM_HELP, reinterpret_cast<WPARAM>(msg->hwnd),
                reinterpret_cast<LPARAM>(&PALVEXSTARTHELP));
    return 1;  // consumed
  }
  if (msg && code == MSGF_MENU) {
    if (msg->message == WM_MENUSELECT) {
      p.menuItem = static_cast<WORD>(msg->wParam);
      return 1;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
      msg->wParam = VK_ESCAPE;  // closes the menu
      PostMessage(p.main, RDXM_HELP, p.menuItem, reinterpret_cast<LPARAM>(&PALVEXSTARTHELP));
      return 0;
    }
  }
  return CallNextHookEx(p.hook, code, wParam, lParam);
}

}  // extern "C"

ORVEK_EXPORTS(
  {"REPORTNOTIFYPROC", win::AsFarProc(&RptviewNotifyProc), kNotifyOrdinal},
  ORVEK_EXPORT_ORDINAL(PALVEXINITIATEREPORTPROC, kInitiateOrdinal)
  ORVEK_EXPORT_ORDINAL(REPORTCOMMANDPROC, kCommandOrdinal)
  ORVEK_EXPORT_ORDINAL(PALVEXABOUTDLGPROC, kAboutOrdinal)
  ORVEK_EXPORT_ORDINAL(PALVEXMESSAGEFILTER, kFilterOrdinal)
  ORVEK_EXPORT_ORDINAL(PALVEXSTARTHELP, kHelpOrdinal))

namespace {

void ShowAbout() {
  Program& p = P();
  DialogBoxParam(p.instance, "ABOUT", p.main, PALVEXABOUTDLGPROC, 0);
}

// Whether the message is the program's own: an accelerator of the table that fits the
// designer's state, or a key of the tool palette.
bool PreTranslate(MSG* msg) {
  Program& p = P();
  if (!p.main) return false;
  bool editing = SendMessage(p.main, RDXM_GETACTIVEEDIT, 0, 0) != 0;
  if (TranslateAccelerator(p.main, editing ? p.accelEdit : p.accel, msg)) return true;
  if (p.palette && IsWindow(p.palette) && IsDialogMessage(p.palette, msg)) return true;
  return false;
}

int MessageLoop() {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (PreTranslate(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// The texts of the print record's result codes.
std::string PrintFailure(WORD code) {
  switch (code) {
    case 1: return "there is no report to print";
    case 2: return "the report could not be run";
    case 3: case 4: case 5: case 6: case 8: return "the printer cannot print the report";
    case 9: return "the print was cancelled";
    case 11: return "the printer could not be reached";
    case 12: return "the print job could not be started";
    case 13: return "the print job was abandoned";
    case 14: return "a page could not be printed";
    case RDX_NOPRINTYET: return "nothing was printed";
  }
  return "the report was not printed (code " + std::to_string(code) + ")";
}

// The designer prints all pages, one copy, to the report's printer (command 43); false
// with the reason in p.failure when no job was written.
bool PrintUnattended() {
  Program& p = P();
  if (!HIWORD(SendMessage(p.main, RDXM_GETENGINE, 0, 0))) {
    if (p.failure.empty()) p.failure = "the file is not a report file, or it is damaged";
    return false;
  }
  SendMessage(p.main, RDXM_COMMAND, RDXC_PRINTALL, 0);
  WORD result = static_cast<WORD>(SendMessage(p.main, RDXM_GETPRINTRESULT, 0, 0));
  if (result != 0 && p.failure.empty()) p.failure = PrintFailure(result);
  return result == 0 && p.failure.empty();
}

win::script::Host ProgramHost() {
  win::script::Host host;
  host.mainWindow = [] { return P().main; };
  host.preTranslate = PreTranslate;
  return host;
}

struct CommandLine {
  bool print = false;
  std::string file;    // in the system's encoding
  std::string script;  // a host path
};

// "/p" or "/P" is the print switch wherever it stands; the other words, joined by
// blanks, name the report file. (A slash inside a path names no switch.)
bool ParseCommandLine(int argc, char** argv, CommandLine& out) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      out.script = argv[++i];
      continue;
    }
    if (a == "/p" || a == "/P") {
      out.print = true;
      continue;
    }
    std::string text;
    if (!win::SystemTextFromUtf8(a, text)) {
      std::fprintf(stderr, "rptview: \"%s\" is not UTF-8 text, or has a character that Windows-1252 cannot hold\n",
                   win::IsUtf8(a) ? a.c_str() : "?");
      return false;
    }
    words.push_back(text);
  }
  for (const std::string& w : words) out.file += (out.file.empty() ? "" : " ") + w;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: rptview [--script FILE] [/p] [REPORT FILE]\n");
    return 0;
  }
  CommandLine cl;
  if (!ParseCommandLine(argc, argv, cl)) return 2;
  Program& p = P();
  p.unattended = cl.print;
  // A user's run gets a real window when there is a display; a script or an unattended
  // print runs headless.
  if (cl.script.empty() && !cl.print) WinChooseInteractiveBackend();
  p.instance = win::ModuleFromAddress(reinterpret_cast<const void*>(&PALVEXINITIATEREPORTPROC));

  if (!CtrlInit(31, -1)) {
    Complain("the control library cannot be started");
    return 1;
  }
  CtrlStartUp();
  p.designer = LoadLibrary("rptdsgn.dll");
  if (reinterpret_cast<uintptr_t>(p.designer) < 32) {
    Complain("the report designer library cannot be loaded");
    CtrlTerminate();
    return 1;
  }

  char title[81] = {};
  LoadString(p.instance, IDS_RPV_TITLE, title, sizeof title);
  DesignCreateRecord record{};
  record.notifyProc = RdxFarProcOf(p.instance, kNotifyOrdinal);
  record.initiateReportProc = RdxFarProcOf(p.instance, kInitiateOrdinal);
  record.commandProc = RdxFarProcOf(p.instance, kCommandOrdinal);
  record.options = RDXCR_NEWREPORT;
  record.hostWord286 = record.hostWord288 = 1;
  record.linkDisplay = 1;
  record.hostWords[0] = 1;
  record.hostWords[1] = 12;
  record.hostWords[2] = 85;
  record.hostWords[3] = 10;
  for (WORD n = 0; n < RDX_COMMANDMAPSIZE; ++n) record.commandMap[n] = n;

  if (!cl.file.empty()) {
    bool opened = false;
    if (cl.file.size() < sizeof record.reportFile) {
      std::memcpy(record.reportFile, cl.file.c_str(), cl.file.size());
      HFILE f = OpenFile(record.reportFile, &record.fileInfo, OF_READ);
      opened = f != HFILE_ERROR;
      if (opened) record.fileHandle = static_cast<WORD>(f);
    }
    if (!opened) {
      std::memset(record.reportFile, 0, sizeof record.reportFile);
      // A print or a script would go on with an empty report in its place, and nobody
      // sees that: they end, saying why.
      if (cl.print || !cl.script.empty()) {
        Complain("the report file \"" + cl.file + "\" cannot be opened" + WhyNotOpened(cl.file));
        FreeLibrary(p.designer);
        CtrlTerminate();
        return 2;
      }
    }
  } else if (cl.print) {
    Complain("no report file is named to print");
    FreeLibrary(p.designer);
    CtrlTerminate();
    return 2;
  }

  // An unattended print has nobody to answer a box: what it says is the failure, except
  // a notice (an information box with OK alone, such as the conversion of an older
  // report), which goes to standard error while the print goes on.
  if (cl.print)
    win::automation::WhenStuck([] {
      HWND modal = GetActiveWindow();
      if (!modal || modal == P().main) return false;
      char caption[128] = {}, text[512] = {};
      GetWindowText(modal, caption, sizeof caption);
      for (HWND c = GetWindow(modal, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassName(c, cls, sizeof cls);
        if (lstrcmpi(cls, "STATIC") == 0 && !*text) GetWindowText(c, text, sizeof text);
      }
      std::string said = std::string(caption) + (*text ? ": " + std::string(text) : "");
      UINT style = win::automation::MessageBoxStyle(modal);
      if ((style & MB_ICONMASK) == MB_ICONINFORMATION && (style & MB_TYPEMASK) == MB_OK) {
        Complain("note: " + said);
        SendMessage(modal, WM_COMMAND, IDOK, 0);
        return true;
      }
      if (P().failure.empty()) P().failure = said;
      SendMessage(modal, WM_COMMAND, IDCANCEL, 0);
      return true;
    });

  HMENU menu = LoadMenu(p.instance, "PalvexMenu");
  p.main = CreateWindow(RDX_CLASSNAME, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                        nullptr, menu, p.instance, &record);
  if (!p.main) {
    Complain("the report window cannot be created");
    FreeLibrary(p.designer);
    CtrlTerminate();
    return 1;
  }
  p.engine = WordToHandle<HWND>(LOWORD(SendMessage(p.main, RDXM_GETENGINE, 0, 0)));
  if (SendMessage(p.engine, RPXM_GETOPENMODE, 0, 0) == 0) {
    SetPreferencesFile(p.main);
    SendMessage(p.main, RDXM_COMMAND, RDXC_DESIGN, 0);
  }

  // The help file beside the program: its folder and "APPKRN.HLP".
  GetModuleFileName(p.instance, p.helpFile, sizeof p.helpFile);
  char* cut = p.helpFile;
  for (char* c = p.helpFile; *c; c = AnsiNext(c))
    if (*c == ':' || *c == '\\' || *c == '/') cut = c + 1;
  *cut = 0;
  lstrcpyn(cut, "APPKRN.HLP", static_cast<int>(sizeof p.helpFile - (cut - p.helpFile)));
  SendMessage(p.main, RDXM_SETHELPPROC, 0, reinterpret_cast<LPARAM>(&PALVEXSTARTHELP));
  SendMessage(p.engine, RPXM_SETHELPPATH, reinterpret_cast<WPARAM>(p.instance), reinterpret_cast<LPARAM>(p.helpFile));

  p.hook = SetWindowsHookEx(WH_MSGFILTER, PALVEXMESSAGEFILTER, p.instance, nullptr);
  if (p.main) {
    ShowWindow(p.main, SW_SHOWNORMAL);
    UpdateWindow(p.main);
    SendMessage(p.main, RDXM_SETOPTION, 1, 0);
  }
  p.accel = LoadAccelerators(p.instance, "ReportAccel");
  p.accelEdit = LoadAccelerators(p.instance, "ReportAccelEdit");

  int code = 0;
  if (cl.print) {
    WinSetPrintJobObserver(PrintJobEnded);
    code = PrintUnattended() ? 0 : 1;
    WinSetPrintJobObserver(nullptr);
    if (code) Complain(p.failure);
    if (p.main) DestroyWindow(p.main);
  } else if (!cl.script.empty()) {
    std::string failure;
    code = win::script::RunFile(ProgramHost(), cl.script, failure);
    if (code) std::fprintf(stderr, "rptview: script failed: %s\n", failure.c_str());
    // What the script left unsaved goes: asking would wait for an answer nobody gives.
    if (p.main && IsWindow(p.main)) DestroyWindow(p.main);
  } else {
    code = MessageLoop();
  }
  win::automation::WhenStuck({});
  if (p.hook) UnhookWindowsHookEx(p.hook);
  if (p.helpFile[0]) WinHelp(nullptr, p.helpFile, HELP_QUIT, 0);
  FreeLibrary(p.designer);
  CtrlTerminate();
  return code;
}
