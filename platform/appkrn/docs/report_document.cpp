// The kernel's report document: report files (*.JRP) open as MDI children that host the
// report designer's design window, so that a report a document generated, or one it
// lists, opens inside the program. The designer library is loaded by name when the type
// registers, as document modules are; the kernel knows it only through its public
// interface (the design window class, its create record and messages).
//
// A document's life: created (the file is opened and handed to the design window in its
// create record; the designer reads it during DOCCREATEDOCUMENT, so the caller may delete
// the file as soon as that returns) -> open -> closed (KDM_CLOSE: the design window goes
// with the child). A temporary document (open flag DOCOPEN_TEMPFILE) names no file: it
// answers KDM_GETFILENAME as untitled, so Save asks for a name; it starts changed, since
// the report exists nowhere else, and becomes an ordinary document once saved.
//
// Invariants: every open document has a live design window with a report; the record's
// `file` is empty exactly while the document is temporary or new.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/host/kernel_texts.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"
#include "resources/appkrn/appkrn_ids.h"

namespace appkrn {

namespace {

constexpr char kClass[] = "Orvek:ReportDoc";
constexpr WORD kDesignId = 1;
// The position of the Window pop-up in the report menu.
constexpr WORD kWindowPopup = 3;

struct ReportDocument {
  HWND design = nullptr;
  std::string file;    // the report file, empty while untitled
  bool temporary = false;
  bool handedOver = false;  // the design window took the open file
  int number = 0;      // of an untitled document's title
  DesignCreateRecord record{};
};

std::map<HWND, ReportDocument*>& Open() {
  static std::map<HWND, ReportDocument*> open;
  return open;
}

ReportDocument* g_creating = nullptr;
int g_untitledCount = 0;

ReportDocument* Of(HWND window) {
  auto it = Open().find(window);
  return it == Open().end() ? nullptr : it->second;
}

int TypeIndex() {
  for (int i = 0; i < DocTypeCount(); ++i)
    if (lstrcmpi(DocType(i)->className, kClass) == 0) return i;
  return -1;
}

HWND EngineOf(const ReportDocument* d) {
  return WordToHandle<HWND>(LOWORD(SendMessage(d->design, RDXM_GETENGINE, 0, 0)));
}

bool HasReport(const ReportDocument* d) { return d->design && HIWORD(SendMessage(d->design, RDXM_GETENGINE, 0, 0)); }

std::string Title(const ReportDocument* d) {
  if (!d->file.empty()) return d->file;
  return std::string(KrnText(IDS_RPD_UNTITLED)) + std::to_string(d->number);
}

void SetCaption(HWND window, const ReportDocument* d) { SetWindowText(window, Title(d).c_str()); }

// The designer's commands that the kernel's menu items stand for; the others are menu ids
// from kFirstDesignerId on, clear of the kernel's ids and of the small values menu
// handles take (a pop-up's id is its handle).
constexpr WORD kFirstDesignerId = 0x6000;
void FillCommandMap(DesignCreateRecord& r) {
  for (WORD n = 0; n < RDX_COMMANDMAPSIZE; ++n) r.commandMap[n] = static_cast<WORD>(kFirstDesignerId + n);
  r.commandMap[RDXC_UNDO] = IDM_KRN_UNDO;
  r.commandMap[RDXC_CUT] = IDM_KRN_CUT;
  r.commandMap[RDXC_COPY] = IDM_KRN_COPY;
  r.commandMap[RDXC_PASTE] = IDM_KRN_PASTE;
  r.commandMap[RDXC_CLEAR] = IDM_KRN_DELETE;
  r.commandMap[RDXC_PRINT] = IDM_KRN_PRINT;
  // Files are the kernel's: New, Open, Save, Close and Exit of the designer stay unreached.
  for (WORD n : {RDXC_NEW, RDXC_OPEN, RDXC_SAVE, RDXC_SAVEAS, RDXC_CLOSE, RDXC_EXIT, RDXC_CLOSEDESTROY})
    r.commandMap[n] = 0;
}

bool Save(HWND window, ReportDocument* d, const char* name) {
  if (!name || !*name || !HasReport(d)) return false;
  if (!SendMessage(d->design, RDXM_SAVEAS, 0, reinterpret_cast<LPARAM>(name))) return false;
  d->file = name;
  d->temporary = false;
  SetCaption(window, d);
  return true;
}

bool SaveAs(HWND window, ReportDocument* d) {
  FileDialogInfo info{};
  info.mode = FDI_MODE_FILE;
  info.typeIndex = static_cast<WORD>(TypeIndex());
  lstrcpyn(info.caption, KrnText(IDS_RPD_SAVEAS), sizeof info.caption);
  lstrcpyn(info.fileName, d->file.c_str(), sizeof info.fileName);
  if (!SVASDODLGSAVEAS(window, &info)) return false;
  return Save(window, d, info.fileName);
}

bool QueryClose(HWND window, ReportDocument* d) {
  HWND engine = EngineOf(d);
  if (!engine || !SendMessage(engine, RPXM_GETMODIFIED, 0, 0)) return true;
  std::string text = KrnTextf(IDS_RPD_SAVECHANGES, Title(d).c_str());
  switch (MessageBox(window, text.c_str(), KrnText(IDS_KRN_CAPTION), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      return DLLSAVEACTIVITY(window, window) != FALSE;
    case IDNO:
      return true;
    default:
      return false;
  }
}

void Close(HWND window, LPARAM applicationEnds) {
  DOCNOTIFYFRAME(window, KFN_DOCCLOSING);
  if (!applicationEnds) DOCNOTIFYFRAME(window, KFN_DOCCLOSED);
  SendMessage(GetParent(window), WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
}

LRESULT CALLBACK ReportDocProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ReportDocument* d = Of(window);
  switch (message) {
    case WM_CREATE: {
      d = g_creating;
      if (!d) return -1;
      Open()[window] = d;
      RECT r{};
      GetClientRect(window, &r);
      d->design = CreateWindow(RDX_CLASSNAME, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom,
                               window, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kDesignId)), KernelInstance(),
                               &d->record);
      d->handedOver = d->design != nullptr;
      if (!d->design || !HasReport(d)) {
        Open().erase(window);
        HWND design = d->design;
        d->design = nullptr;
        if (design) DestroyWindow(design);
        return -1;
      }
      if (d->temporary) {
        // The report's name is the kernel's to give: the designer forgets the file it read.
        SendMessage(d->design, RDXM_SETTITLE, 0, reinterpret_cast<LPARAM>(""));
        SendMessage(EngineOf(d), RPXM_SETMODIFIED, 1, 0);
      }
      HWND engine = EngineOf(d);
      bool preview = SendMessage(engine, RPXM_GETOPENMODE, 0, 0) == 1;
      SendMessage(d->design, RDXM_COMMAND, preview ? RDXC_PREVIEW : RDXC_DESIGN, 0);
      if (d->temporary) SendMessage(engine, RPXM_SETMODIFIED, 1, 0);
      SetCaption(window, d);
      return 0;
    }
    case WM_SIZE:
      if (d && d->design && wParam != SIZE_MINIMIZED) MoveWindow(d->design, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return DefMDIChildProc(window, message, wParam, lParam);
    case WM_SETFOCUS:
      if (d && d->design) SetFocus(d->design);
      return 0;
    case WM_MDIACTIVATE:
      if (wParam) {
        HMENU menu = LoadMenu(KernelInstance(), "REPORTMENU");
        MENUSETMENU(TRUE, static_cast<WORD>(TypeIndex()), MAKELONG(HandleToWord(menu), kWindowPopup));
      } else {
        MENUSETMENU(FALSE, static_cast<WORD>(TypeIndex()), lParam);
      }
      return 0;
    case WM_COMMAND:
      if (!d || !d->design) return 0;
      if (wParam == kDesignId && HIWORD(lParam) == RDXN_DESTROYED) {
        d->design = nullptr;
        PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
      }
      if (wParam == kDesignId) return 0;  // the designer's other notices need nothing here
      return SendMessage(d->design, WM_COMMAND, wParam, lParam);
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
      if (!d) return DefMDIChildProc(window, message, wParam, lParam);
      if (d->design && !QueryClose(window, d)) return 0;
      if (message == WM_QUERYENDSESSION) return 1;
      Close(window, 0);
      return 0;
    case WM_DESTROY:
      if (d) {
        Open().erase(window);
        HWND design = d->design;
        d->design = nullptr;
        if (design && IsWindow(design)) DestroyWindow(design);
        delete d;
      }
      return 0;
    case KDM_GETTYPE:
      return DOCTYPE_REPORT;
    case KDM_GETTYPEINDEX:
      return MAKELONG(1, TypeIndex());
    case KDM_GETDATABASE:
    case KDM_GETCAPS:
      return 0;
    case KDM_INITMENU:
      if (d && d->design) SendMessage(d->design, WM_INITMENU, wParam, 0);
      return 0;
    case KDM_GETFILENAME:
      if (!d || !lParam) return 0;
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), Title(d).c_str(), 129);
      return d->file.empty() ? 1 : 0;
    case KDM_SAVEFILE:
      // A temporary report has no file of its own yet: Save asks for one.
      if (!d) return 0;
      if (d->file.empty()) return SaveAs(window, d) ? 1 : 0;
      return Save(window, d, reinterpret_cast<LPCSTR>(lParam)) ? 1 : 0;
    case KDM_SAVEAS:
      return d && SaveAs(window, d) ? 1 : 0;
    case KDM_QUERYCLOSE:
      return !d || !d->design || QueryClose(window, d) ? 1 : 0;
    case KDM_CLOSE:
      Close(window, lParam);
      return 0;
  }
  return DefMDIChildProc(window, message, wParam, lParam);
}

bool RegisterReportClass() {
  WNDCLASS existing{};
  if (GetClassInfo(KernelInstance(), kClass, &existing)) return true;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ReportDocProc;
  wc.hInstance = KernelInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = WordToHandle<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  return RegisterClass(&wc) != 0;
}

void CopyText(char* out, size_t size, const char* text) { lstrcpyn(out, text ? text : "", static_cast<int>(size)); }

HWND CreateReportDocument(HWND client, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  auto* d = new ReportDocument;
  d->record.options = RDXCR_NEWREPORT;
  d->record.linkDisplay = 1;
  d->record.hostWords[0] = 1;  // the Edit pop-up
  FillCommandMap(d->record);
  bool temporary = (open->flags & DOCOPEN_TEMPFILE) != 0;
  if (mode != KRNCREATEDOC_NEW && open->fileName[0]) {
    HFILE file = HFILE_ERROR;
    if (std::strlen(open->fileName) < sizeof d->record.reportFile)
      file = OpenFile(open->fileName, &d->record.fileInfo, OF_READ);
    if (file == HFILE_ERROR) {
      std::string text = KrnTextf(IDS_RPD_CANNOTOPEN, open->fileName);
      MessageBox(K().frame, text.c_str(), KrnText(IDS_KRN_CAPTION), MB_OK | MB_ICONEXCLAMATION);
      delete d;
      return nullptr;
    }
    CopyText(d->record.reportFile, sizeof d->record.reportFile, open->fileName);
    d->record.fileHandle = static_cast<WORD>(file);
    d->temporary = temporary;
    if (!temporary) d->file = d->record.fileInfo.szPathName;
  }
  if (d->file.empty()) d->number = ++g_untitledCount;
  std::string title = Title(d);
  create->szClass = kClass;
  create->szTitle = title.c_str();
  create->hOwner = KernelInstance();
  create->style = 0;
  if (open->x != DOCOPEN_DEFAULTPOS) {
    create->x = open->x;
    create->y = open->y;
    create->cx = open->cx;
    create->cy = open->cy;
  }
  ReportDocument* outer = g_creating;
  g_creating = d;
  HWND w = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(create)));
  g_creating = outer;
  if (!w) {
    // The designer closes the file it was handed; one it never got is closed here.
    if (!d->handedOver && d->record.fileHandle) _lclose(static_cast<HFILE>(d->record.fileHandle));
    delete d;
    return nullptr;
  }
  return w;
}

}  // namespace

bool RegisterReportDocument() {
  Kernel& k = K();
  if (TypeIndex() >= 0) return true;
  HINSTANCE designer = LoadLibrary("RPTDSGN");
  if (reinterpret_cast<uintptr_t>(designer) < 32) {
    LogNote("the report designer RPTDSGN is not installed; report files do not open");
    return false;
  }
  if (!RegisterReportClass()) {
    FreeLibrary(designer);
    LogNote("the report document's window class cannot be registered");
    return false;
  }
  DocTypeEntry entry;
  entry.module = designer;
  entry.moduleName = "RPTDSGN";
  entry.create = CreateReportDocument;
  DocTypeInfo& info = entry.info;
  info.docType = DOCTYPE_REPORT;
  info.instance = designer;
  CopyText(info.fileFilter, sizeof info.fileFilter, "*.JRP");
  CopyText(info.className, sizeof info.className, kClass);
  CopyText(info.shortName, sizeof info.shortName, KrnText(IDS_RPD_SHORTNAME));
  CopyText(info.fileTypeText, sizeof info.fileTypeText, KrnText(IDS_RPD_FILETYPE));
  CopyText(info.newPrompt, sizeof info.newPrompt, KrnText(IDS_RPD_NEWPROMPT));
  char version[sizeof info.versionLine - sizeof "RPTDSGN"] = {};  // the line holds both
  ToolsGetVersionText(designer, version, sizeof version);
  std::snprintf(info.versionLine, sizeof info.versionLine, "%s %s", "RPTDSGN", version);
  k.types.push_back(entry);
  k.modules.push_back(designer);
  return true;
}

}  // namespace appkrn
