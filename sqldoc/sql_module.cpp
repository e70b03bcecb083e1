// The SQL module outside a single document: library start and end (the aid and document
// window classes), registration with the kernel as the SQL activity, the command line,
// the (absent) service for other documents and an SQL file's description.
#include <cstring>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "sqldoc/sql_file.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

SqlModuleData sqlModule = {};

extern "C" {
HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create);
HWND KRNCREATEOLEDOC(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, OleOpenInfo* ole);
BOOL SQLFETCHROWPROC(WORD unused, HWND table, LONG row);
LONG SQLCOUNTROWSPROC(HWND table);
BOOL SQLYIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ERRORPROC(HWND window, DBCURSOR cursor, int code);
BOOL SqlCanRenderFormat(WORD unused, UINT format);
HGLOBAL SqlRenderFormat(HWND server, UINT format);
void CALLBACK SQLTIMERPROC(HWND table, UINT message, UINT id, DWORD time);
BOOL CALLBACK SQLAIDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SQLAIDWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}

namespace {

// The callbacks handed to the kernel's controls, in the order of SqlProcSlot.
const char* const kProcNames[SQLPROC_COUNT] = {"SQLFETCHROWPROC",     "SQLCOUNTROWSPROC", nullptr /* DBSISYIELDING */,
                                               "SQLYIELDPROC",        "CANRENDERFORMATPROC", "RENDERFORMATPROC",
                                               "SQLAIDDLGPROC"};

HINSTANCE Resources() {
  static const char anchor = 0;
  return sqlModule.instance ? sqlModule.instance : win::ModuleFromAddress(&anchor);
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

BOOL RegisterWindowClass(HINSTANCE instance, LPCSTR name, WNDPROC proc, int extra, int background) {
  WNDCLASS wc = {};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = instance;
  wc.hIcon = sqlModule.icon;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(background + 1));
  wc.lpszClassName = name;
  return name[0] && RegisterClass(&wc);
}

}  // namespace

LPSTR SqlLoadString(UINT id, LPSTR buffer, int size) {
  if (size <= 0) return buffer;
  buffer[0] = '\0';
  LoadString(Resources(), id, buffer, size);
  return buffer;
}

int SqlMessage(HWND window, UINT textId, UINT captionId, UINT style, LPCSTR insert) {
  return STRGWRITETEXT(window, Resources(), STRG_MESSAGEBOX, insert, static_cast<WORD>(captionId),
                       static_cast<WORD>(textId), style);
}

void SqlStatus(HWND window, UINT textId, LPCSTR text) {
  STRGWRITETEXT(window, Resources(), STRG_STATUS, text, 0, static_cast<WORD>(textId), 0);
}

void SqlReport(HWND window, const SqlDocument* doc, UINT textId) {
  if (doc && doc->skipErrors)
    SqlStatus(window, textId);
  else
    SqlMessage(window, textId, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
}

extern "C" {

int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  if (!sqlModule.instance) {
    sqlModule.icon = LoadIcon(instance, "SqlIcon");
    sqlModule.bitmap = LoadBitmap(instance, "SqlBitmap");
    sqlModule.splitCursor = LoadCursor(instance, "SplitAdj");
    // The aid class first; the buffer then holds the document class's name.
    LoadString(instance, IDS_SQL_AIDCLASSNAME, sqlModule.className, sizeof sqlModule.className);
    lstrcpyn(sqlModule.aidClassName, sqlModule.className, sizeof sqlModule.aidClassName);
    sqlModule.instance = RegisterWindowClass(instance, sqlModule.className, SQLAIDWNDPROC, SQL_AIDWNDEXTRA,
                                             COLOR_BTNFACE)
                             ? instance
                             : nullptr;
    LoadString(instance, IDS_SQL_CLASSNAME, sqlModule.className, sizeof sqlModule.className);
    sqlModule.instance =
        RegisterWindowClass(instance, sqlModule.className, SQLDOCWNDPROC, SQL_WNDEXTRA, COLOR_WINDOW) ? instance
                                                                                                        : nullptr;
  }
  sqlModule.iniPath[0] = '\0';
  DLLGETVORNOINIPATH(sqlModule.iniPath);
  sqlModule.helpPath[0] = '\0';
  FLTLGETHELPPATHNAME(sqlModule.helpPath, sizeof sqlModule.helpPath);
  return sqlModule.instance != nullptr;
}

int WEP(int exitCode) {
  for (FARPROC& proc : sqlModule.procs) {
    if (proc) FreeProcInstance(proc);
    proc = nullptr;
  }
  if (sqlModule.editSubclass) FreeProcInstance(sqlModule.editSubclass);
  sqlModule.editSubclass = nullptr;
  if (sqlModule.bitmap) DeleteObject(sqlModule.bitmap);
  sqlModule.bitmap = nullptr;
  // Windows of the classes cannot outlive the code of their procedures.
  if (sqlModule.instance) {
    UnregisterClass(sqlModule.className, sqlModule.instance);
    UnregisterClass(sqlModule.aidClassName, sqlModule.instance);
  }
  sqlModule.instance = nullptr;
  return 1;
}

BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  std::memset(info, 0, sizeof *info);
  info->icon = sqlModule.icon;
  info->bitmap = sqlModule.bitmap;
  info->docType = DOCTYPE_SQL;
  info->accelerators = LoadAccelerators(sqlModule.instance, "SqlAccel");
  info->instance = sqlModule.instance;
  info->capabilities = SQL_CAPABILITIES;
  SqlLoadString(IDS_SQL_FILEFILTER, info->fileFilter, sizeof info->fileFilter);
  lstrcpyn(info->className, sqlModule.className, sizeof info->className);
  char version[128];
  SqlLoadString(IDS_SQL_VERSION, version, sizeof version);
  size_t prefix = std::strlen(version);
  ToolsGetVersionText(sqlModule.instance, version + prefix, static_cast<int>(sizeof version - prefix));
  lstrcpyn(info->versionLine, version, sizeof info->versionLine);
  SqlLoadString(IDS_SQL_ACTIVITY, info->openPrompt, sizeof info->openPrompt);
  SqlLoadString(IDS_SQL_SHORTNAME, info->shortName, sizeof info->shortName);
  SqlLoadString(IDS_SQL_FILETYPE, info->fileTypeText, sizeof info->fileTypeText);
  SqlLoadString(IDS_SQL_NEWPROMPT, info->newPrompt, sizeof info->newPrompt);

  for (int i = 0; i < SQLPROC_COUNT; ++i) {
    if (sqlModule.procs[i]) FreeProcInstance(sqlModule.procs[i]);
    FARPROC proc = kProcNames[i] ? win::FindExport(sqlModule.instance, kProcNames[i]) : win::AsFarProc(&DBSISYIELDING);
    sqlModule.procs[i] = proc ? MakeProcInstance(proc, sqlModule.instance) : nullptr;
  }
  sqlModule.kernelInstance = kernel;
  sqlModule.typeIndex = typeIndex;

  char server[64], description[64], extension[16], openCommand[64];
  SqlLoadString(IDS_SQL_SERVERNAME, server, sizeof server);
  SqlLoadString(IDS_SQL_SERVERDESC, description, sizeof description);
  SqlLoadString(IDS_SQL_EXTENSION, extension, sizeof extension);
  SqlLoadString(IDS_SQL_OPENCOMMAND, openCommand, sizeof openCommand);
  ActivityRegInfo reg = {};
  reg.serverName = server;
  reg.description = description;
  reg.oleServer = 0;
  reg.verbs = nullptr;
  reg.extension = extension;
  reg.openCommand = openCommand;
  reg.printCommand = nullptr;
  return REGACTIVITY(&reg);
}

LRESULT KRNEXECUTE(HWND window, WORD flag, DocOpenInfo* open) { return 0; }

int KRNGETDOCFILEDESC(HWND window, LPCSTR fileName, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  SqlFileHeader header;
  HFILE file = SqlOpenFileHeader(fileName, &header);
  if (file == HFILE_ERROR) return 0;
  _lclose(file);
  char description[sizeof header.description + 1] = {};
  std::memcpy(description, header.description, sizeof header.description);
  lstrcpyn(buffer, description, size);
  return 0;
}

BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail) {
  char file[256] = "", alias[80] = "", rest[80] = "";
  const char* p = SkipBlanks(tail ? tail : "");
  int n = 0;
  for (; *p && *p != ' ' && *p != '\t'; ++p)
    if (n < static_cast<int>(sizeof file) - 1) file[n++] = *p;
  file[n] = '\0';
  p = SkipBlanks(p);
  n = 0;
  for (; *p && *p != '/'; ++p)
    if (n < static_cast<int>(sizeof alias) - 1) alias[n++] = *p;
  while (n > 0 && (alias[n - 1] == ' ' || alias[n - 1] == '\t')) --n;  // "ALIAS /..."
  alias[n] = '\0';
  while (*p == '/') ++p;
  lstrcpyn(rest, p, sizeof rest);

  OFSTRUCT of;
  if (!file[0] || OpenFile(file, &of, OF_EXIST) == HFILE_ERROR) {
    STRGWRITETEXT(owner, sqlModule.instance, STRG_MESSAGEBOX, nullptr, IDS_SQL_ERRORCAPTION, IDS_SQL_NOFILE,
                  MB_ICONHAND);
    return 0;
  }
  SqlDocument* scratch = SqlAllocDocument();
  if (scratch && alias[0] && SqlReadFileHeader(owner, file, scratch))
    DBSADDDATABASE(owner, scratch->database, alias, rest);
  if (HWND window = DLLOPENACTIVITY(activityWindow, sqlModule.typeIndex, file))
    if (HWND editor = SqlEditorOf(window)) SendMessage(editor, EM_SETSEL, 0, MAKELPARAM(0, 0));
  if (scratch) SqlFreeDocument(scratch);
  return 0;
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(KRNREGISTERDOC)
  ORVEK_EXPORT(KRNCREATEDOC)
  ORVEK_EXPORT(KRNCREATEOLEDOC)
  ORVEK_EXPORT(KRNEXECUTE)
  ORVEK_EXPORT(KRNGETDOCFILEDESC)
  ORVEK_EXPORT(KRNPARSECMDLINE)
  ORVEK_EXPORT(SQLDOCWNDPROC)
  ORVEK_EXPORT(EDITSUBPROC)
  ORVEK_EXPORT(SQLYIELDPROC)
  ORVEK_EXPORT(SQLFETCHROWPROC)
  ORVEK_EXPORT(SQLCOUNTROWSPROC)
  ORVEK_EXPORT(ERRORPROC)
  ORVEK_EXPORT_AS("CANRENDERFORMATPROC", SqlCanRenderFormat)
  ORVEK_EXPORT_AS("RENDERFORMATPROC", SqlRenderFormat)
  ORVEK_EXPORT(SQLTIMERPROC)
  ORVEK_EXPORT(SQLAIDDLGPROC)
  ORVEK_EXPORT(SQLAIDWNDPROC))
