// The SQL module outside a single document: library start and end (the aid and document
// window classes), registration with the kernel as the SQL activity, the command line,
// the (absent) service for other documents and an SQL file's description.
#include <cstring>

#include "common/document_module.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "sqldoc/sql_file.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

// State shared by the whole library: LIBMAIN fills it and WEP takes it down. After LIBMAIN a
// non-null instance means that the document class is registered, and several methods use it as
// that test.
SqlModuleData sqlModule = {};

extern "C" {
// Declared here so that the callback names and the export list can refer to them. C linkage
// carries no parameter types, so a signature that drifts from its definition would not be caught
// by the linker; change both together.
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

// Before LIBMAIN has set the instance, or after WEP has cleared it, the module is found from the
// address of a static inside it, so that strings and messages can still be loaded.
HINSTANCE Resources() {
  static const char anchor = 0;
  return sqlModule.instance ? sqlModule.instance : win::ModuleFromAddress(&anchor);
}

BOOL RegisterWindowClass(HINSTANCE instance, LPCSTR name, WNDPROC proc, int extra, int background) {
  return DocRegisterWindowClass(instance, name, proc, extra, sqlModule.icon, LoadCursor(nullptr, IDC_ARROW), background);
}

}  // namespace

LPSTR SqlLoadString(UINT id, LPSTR buffer, int size) { return DocLoadString(Resources(), id, buffer, size); }

int SqlMessage(HWND window, UINT textId, UINT captionId, UINT style, LPCSTR insert) {
  return DocMessage(Resources(), window, textId, captionId, style, insert);
}

void SqlStatus(HWND window, UINT textId, LPCSTR text) { DocStatus(Resources(), window, textId, text); }

// With the document's skip-errors switch on, the text goes to the status line and does not halt
// the work with a box. A null document counts as the switch being off.
void SqlReport(HWND window, const SqlDocument* doc, UINT textId) {
  if (doc && doc->skipErrors)
    SqlStatus(window, textId);
  else
    SqlMessage(window, textId, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
}

extern "C" {

int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  // With the classes registered already, a further call skips this block and only reads the two
  // paths again.
  if (!sqlModule.instance) {
    // The icon has to be loaded before the classes, because RegisterWindowClass puts
    // sqlModule.icon into each of them.
    sqlModule.icon = LoadIcon(instance, "SqlIcon");
    sqlModule.bitmap = LoadBitmap(instance, "SqlBitmap");
    sqlModule.splitCursor = LoadCursor(instance, "SplitAdj");
    // The aid class first; the buffer then holds the document class's name.
    LoadString(instance, IDS_SQL_AIDCLASSNAME, sqlModule.className, sizeof sqlModule.className);
    // className is about to be overwritten with the document class's name; WEP needs this copy to
    // unregister the aid class.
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
  DLLGETVORNOINIPATH(sqlModule.iniPath, sizeof sqlModule.iniPath);
  sqlModule.helpPath[0] = '\0';
  FLTLGETHELPPATHNAME(sqlModule.helpPath, sizeof sqlModule.helpPath);
  // FALSE reports that the document class could not be registered, without which no document
  // window can be made.
  return sqlModule.instance != nullptr;
}

int WEP(int exitCode) {
  DocFreeProcs(sqlModule.procs);
  if (sqlModule.editSubclass) FreeProcInstance(sqlModule.editSubclass);
  // This pointer, the bitmap and the instance are cleared once released, so a second call does not
  // release them again.
  sqlModule.editSubclass = nullptr;
  if (sqlModule.bitmap) DeleteObject(sqlModule.bitmap);
  sqlModule.bitmap = nullptr;
  // Windows of the classes cannot outlive the code of their procedures.
  if (sqlModule.instance) {
    UnregisterClass(sqlModule.className, sqlModule.instance);
    UnregisterClass(sqlModule.aidClassName, sqlModule.instance);
  }
  // Cleared last, since both UnregisterClass calls above need the instance under which the classes
  // were registered.
  sqlModule.instance = nullptr;
  return 1;
}

// Describes the document type to the kernel, takes over the kernel's instance and type index, then
// registers the activity. Texts are passed as string ids with SqlLoadString to resolve them.
// LIBMAIN must have run, as the icon, bitmap and class name come from it.
BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  DocFillTypeInfo(info, sqlModule.instance, SqlLoadString,
                  {.icon = sqlModule.icon,
                   .bitmap = sqlModule.bitmap,
                   .docType = DOCTYPE_SQL,
                   .accelerators = "SqlAccel",
                   .capabilities = SQL_CAPABILITIES,
                   .className = sqlModule.className,
                   .version = IDS_SQL_VERSION,
                   .fileFilter = IDS_SQL_FILEFILTER,
                   .openPrompt = IDS_SQL_ACTIVITY,
                   .shortName = IDS_SQL_SHORTNAME,
                   .newPrompt = IDS_SQL_NEWPROMPT,
                   .fileType = IDS_SQL_FILETYPE});

  // LIBMAIN leaves procs, kernelInstance and typeIndex alone, yet SqlCreateResultTable and
  // KRNPARSECMDLINE depend on them, so no document can be opened before this step.
  DocTakeRegistration(sqlModule, kProcNames, kernel, typeIndex);

  return DocRegisterActivity(sqlModule.instance, SqlLoadString, typeIndex,
                             {.serverName = IDS_SQL_SERVERNAME,
                              .description = IDS_SQL_SERVERDESC,
                              .extension = IDS_SQL_EXTENSION,
                              .openCommand = IDS_SQL_OPENCOMMAND});
}

LRESULT KRNEXECUTE(HWND window, WORD flag, DocOpenInfo* open) { return 0; }

// The description comes back in the buffer and the return value is 0 in every case. An unreadable
// file leaves an empty string, the same as a file without a description.
int KRNGETDOCFILEDESC(HWND window, LPCSTR fileName, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  SqlFileHeader header;
  HFILE file = SqlOpenFileHeader(fileName, &header);
  if (file == HFILE_ERROR) return 0;
  _lclose(file);
  // One byte more than the field, 255 for 254, so a NUL follows even a field that is filled to its
  // end. The copy to the caller is then cut to size.
  char description[sizeof header.description + 1] = {};
  std::memcpy(description, header.description, sizeof header.description);
  lstrcpyn(buffer, description, size);
  return 0;
}

// Splits the tail into a file, an alias and a rest. The file must exist; the alias is optional and
// makes the file's database known under that name before the document is opened. The return value
// is 0 on both paths, so it tells nothing about success.
BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail) {
  char file[256] = "", alias[80] = "", rest[80] = "";
  DocSplitCommandLine(tail, file, sizeof file, alias, sizeof alias, rest, sizeof rest);

  OFSTRUCT of;
  // OF_EXIST opens the file and closes it again, so no handle is left to release.
  if (!file[0] || OpenFile(file, &of, OF_EXIST) == HFILE_ERROR) {
    SqlMessage(owner, IDS_SQL_NOFILE, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
    return 0;
  }
  // The scratch record only carries the database name out of SqlReadFileHeader; the opened
  // document gets a record of its own. If it cannot be allocated, the file is still opened,
  // without the alias step.
  SqlDocument* scratch = SqlAllocDocument();
  if (scratch && alias[0] && SqlReadFileHeader(owner, file, scratch))
    DBSADDDATABASE(owner, scratch->database, alias, rest);
  // The selection is set to the start of the text, in place of the one SqlRestorePlacement may
  // have taken from the file.
  if (HWND window = DLLOPENACTIVITY(activityWindow, sqlModule.typeIndex, file))
    if (HWND editor = SqlEditorOf(window)) SendMessage(editor, EM_SETSEL, 0, MAKELPARAM(0, 0));
  if (scratch) SqlFreeDocument(scratch);
  return 0;
}

}  // extern "C"

// The two render callbacks are exported under the names that kProcNames holds for them, which
// differ from their C++ names. A callback renamed in one of the lists has to be renamed in the
// other.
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
