// The query module outside a single document: library start and end, registration
// with the kernel as a document type and an OLE server activity, the command line,
// the stored-query service for other documents and a query file's description.
#include <cstring>

#include "common/document_module.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

// Keeps the module's shared state in the one global qryModule and lets the entry points hand it on
// to one another. LIBMAIN fills it with the instance, icon, bitmap, class name, paths and
// clipboard formats, so it has to run before KRNREGISTERDOC, which describes the document type
// from those fields. KRNPARSECMDLINE opens its file under the type index kept there, and WEP gives
// the resources back. The stored instance doubles as the mark that the window class is registered.
QryModuleData qryModule = {};

namespace {

// The callbacks the module hands to the kernel's controls, found among its exports.
const char* const kProcNames[QRYPROC_COUNT] = {
    "QUERYFETCHROWPROC", "QUERYCOUNTROWSPROC", "QUERYYIELDPROC",  "CANRENDERFORMATPROC",
    "RENDERFORMATPROC",  nullptr /* the kernel's DBSISYIELDING */, "QUERYCTLCOLORPROC",
    "QUERYVALIDATEPROC"};

}  // namespace

extern "C" {

HINSTANCE QryResources() {
  // An object of this file tells the module (a program that refers to qryModule may
  // hold its own copy of it).
  static const char anchor = 0;
  // The stored instance is null before LIBMAIN succeeds and again after WEP; the address of the
  // anchor then still finds the module, so strings and messages can be loaded at those times too.
  return qryModule.instance ? qryModule.instance : win::ModuleFromAddress(&anchor);
}

LPSTR QryLoadString(UINT id, LPSTR buffer, int size) { return DocLoadString(QryResources(), id, buffer, size); }

int QryMessage(HWND window, int textId, int captionId, UINT style, LPCSTR insert) {
  return DocMessage(QryResources(), window, static_cast<UINT>(textId), static_cast<UINT>(captionId), style, insert);
}

void QryStatus(HWND window, int textId) { DocStatus(QryResources(), window, static_cast<UINT>(textId)); }

int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  // A repeated start skips this block once the class is registered, while the paths, preferences
  // and formats below are renewed on every call.
  if (!qryModule.instance) {
    qryModule.capabilities = QRY_CAPABILITIES;
    qryModule.icon = LoadIcon(instance, "QueryIcon");
    qryModule.bitmap = LoadBitmap(instance, "QueryBitmap");
    qryModule.className[0] = '\0';
    LoadString(instance, IDS_QRY_CLASSNAME, qryModule.className, sizeof qryModule.className);
    // The instance is stored only when registration succeeds; after a failure it stays null, the
    // start returns 0 and a later call tries again.
    if (DocRegisterWindowClass(instance, qryModule.className, QUERYDOCWNDPROC, QRY_WNDEXTRA, qryModule.icon,
                               LoadCursor(nullptr, IDC_ARROW), COLOR_WINDOW))
      qryModule.instance = instance;
    // The data segment needs no unlocking here: the module's local heap never moves.
  }

  qryModule.iniPath[0] = '\0';
  DLLGETVORNOINIPATH(qryModule.iniPath, sizeof qryModule.iniPath);
  QryReadPreferences();
  qryModule.helpPath[0] = '\0';
  FLTLGETHELPPATHNAME(qryModule.helpPath, sizeof qryModule.helpPath);
  // Works on the help path just filled in, so it must follow that call; an empty path gives an
  // empty directory.
  QryHelpDirectory(qryModule.helpPath, qryModule.helpDirectory);

  qryModule.queryDefFormat = DocRegisterClipboardFormat(instance, IDS_QRY_QUERYDEFFORMAT);
  qryModule.columnSettingsFormat = DocRegisterClipboardFormat(instance, IDS_QRY_COLSETFORMAT);
  return qryModule.instance != nullptr;
}

int WEP(int exitCode) {
  // Handles are cleared once released, so a second call does not delete the bitmap or unregister
  // the class twice.
  DocFreeProcs(qryModule.procs);
  if (qryModule.bitmap) DeleteObject(qryModule.bitmap);
  qryModule.bitmap = nullptr;
  // Windows of the class cannot outlive the code of their window procedure.
  if (qryModule.instance) UnregisterClass(qryModule.className, qryModule.instance);
  qryModule.instance = nullptr;
  return 1;
}

// Copies what stands before the last separator, without the separator: "C:\APP\QUERY.HLP" gives
// "C:\APP", and a bare "QUERY.HLP" gives an empty string. The directory buffer must be able to
// hold the path's length, and must not be the path itself, since it is emptied before the path is
// scanned.
void QryHelpDirectory(LPCSTR path, LPSTR directory) {
  directory[0] = '\0';
  if (!path) return;
  const char* last = nullptr;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') last = p;
  if (!last) return;
  size_t n = static_cast<size_t>(last - path);
  std::memcpy(directory, path, n);
  directory[n] = '\0';
}

BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  DocFillTypeInfo(info, qryModule.instance, QryLoadString,
                  {.icon = qryModule.icon,
                   .bitmap = qryModule.bitmap,
                   .docType = DOCTYPE_QUERY,
                   .accelerators = "QueryAccel",
                   .capabilities = qryModule.capabilities,
                   .className = qryModule.className,
                   .version = IDS_QRY_VERSION,
                   .fileFilter = IDS_QRY_FILEFILTER,
                   .openPrompt = IDS_QRY_OPENPROMPT,
                   .shortName = IDS_QRY_SHORTNAME,
                   .newPrompt = IDS_QRY_NEWPROMPT,
                   .fileType = IDS_QRY_FILETYPE,
                   .templateFilter = IDS_QRY_TEMPLATEFILTER,
                   .templateType = IDS_QRY_TEMPLATETYPE});
  info->reserved310 = 1;

  // The position of a name in kProcNames is its QRYPROC index, so the null entry has to keep its
  // place.
  DocTakeRegistration(qryModule, kProcNames, kernel, typeIndex);

  return DocRegisterActivity(qryModule.instance, QryLoadString, typeIndex,
                             {.serverName = IDS_QRY_SERVERNAME,
                              .description = IDS_QRY_SERVERDESC,
                              .extension = IDS_QRY_EXTENSION,
                              .openCommand = IDS_QRY_OPENCOMMAND,
                              .firstVerb = IDS_QRY_VERBFIRST,
                              .lastVerb = IDS_QRY_VERBLAST});
}

BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail) {
  char file[129] = "", name[65] = "", rest[260] = "";
  DocSplitCommandLine(tail, file, sizeof file, name, sizeof name, rest, sizeof rest);

  OFSTRUCT of;
  // Without an existing file nothing has been allocated yet, so this exit needs no cleanup.
  if (!file[0] || OpenFile(file, &of, OF_EXIST) == HFILE_ERROR) {
    QryMessage(owner, IDS_QRY_NOFILE, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
    return 0;
  }
  // The scratch document exists only when a database name was given; it carries the connection
  // read from the file. If allocating it or reading the connection fails, only the adding of the
  // database is skipped and the file is still opened.
  QueryDocument* scratch = nullptr;
  if (name[0]) {
    scratch = QryAllocDocument();
    if (scratch && QryReadConnection(owner, scratch, file))
      DBSADDDATABASE(owner, scratch->database, name, rest);
  }
  // The flag is raised just for the duration of the open call, so later opens do not count as
  // coming from the command line.
  qryModule.openedFromCommandLine = TRUE;
  DLLOPENACTIVITY(activityWindow, qryModule.typeIndex, file);
  qryModule.openedFromCommandLine = FALSE;
  if (scratch) QryFreeDocument(nullptr, scratch);
  return 0;
}

LRESULT KRNEXECUTE(HWND window, WORD flag, DocOpenInfo* open) {
  if (!flag || !open) return 0;
  return QryReadStoredQuery(window, WordToHandle<HGLOBAL>(open->handleArg));
}

int KRNGETDOCFILEDESC(HWND window, LPCSTR fileName, LPSTR buffer, int size) {
  // Emptied before the read, whose result is not passed on: the return value is 0 in either case.
  if (buffer && size > 0) buffer[0] = '\0';
  QryReadFileDescription(window, fileName, buffer, size);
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
  ORVEK_EXPORT(QUERYDOCWNDPROC))
