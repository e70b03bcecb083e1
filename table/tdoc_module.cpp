// The table module outside a single window: library start and end, registration with
// the kernel as a document type and an OLE server activity, the preferences and the
// program's command line ("database/table [user/password]").
#include <cctype>
#include <cstring>
#include <string>

#include "common/document_module.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

// Holds the state shared by the table windows and handles what happens outside them. LIBMAIN loads
// the resources and registers the window class, and a non-null instance marks that as done.
// KRNREGISTERDOC then reads that state to describe the document type, and stores the type index
// that KRNPARSECMDLINE needs to open a window. The command line is checked and its login tried
// before a descriptor is built for the kernel. WEP releases what LIBMAIN and the table windows
// left in the shared record.
TdocModuleData tdocModule = {};

namespace {

// Entries are positional, so their order must follow the TDOCPROC_ indexes by which
// tdocModule.procs is read. Each name here must also appear in the export table at the end of the
// file.
const char* const kProcNames[TDOCPROC_COUNT] = {
    "YIELDPROC",           "DRAWROWHEADERPROC", "INSERTROWPROC",    "FETCHROWPROC",     "COUNTROWSPROC",
    nullptr /* the kernel's DBSISYIELDING */, "CANRENDERFORMATPROC", "RENDERFORMATPROC", "VALIDATEDATAPROC",
    "DATACTLCOLORPROC"};

// Strips blanks and tabs at both ends but leaves inner ones: " a b " has its first other character
// at 1 and its last at 3, so substr(1, 3) gives "a b". Text of blanks alone gives an empty string,
// which callers test for.
std::string Trimmed(std::string s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

int Refuse(HWND owner, UINT text) { return TdocMessage(owner, text, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND); }

}  // namespace

LPSTR TdocLoadString(UINT id, LPSTR buffer, int size) {
  // The address of this static lies inside the module, so strings can be loaded even while
  // tdocModule.instance is still null.
  static const char anchor = 0;
  return DocLoadString(tdocModule.instance ? tdocModule.instance : win::ModuleFromAddress(&anchor), id, buffer, size);
}

int TdocMessage(HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert) {
  return DocMessage(tdocModule.instance, owner, textId, captionId, style, insert);
}

void TdocStatus(HWND window, UINT textId) { DocStatus(tdocModule.instance, window, textId); }

extern "C" {

int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  // A set instance means the resources are already loaded, so a further call skips them and only
  // registers the clipboard formats.
  if (!tdocModule.instance) {
    tdocModule.icon = LoadIcon(instance, "DataIcon");
    tdocModule.bitmap = LoadBitmap(instance, "DataBitmap");
    tdocModule.rowBitmaps[0] = LoadBitmap(instance, "DataInserted");
    tdocModule.rowBitmaps[1] = LoadBitmap(instance, "DataDeleted");
    tdocModule.rowBitmaps[2] = LoadBitmap(instance, "DataUpdated");
    LoadString(instance, IDS_TDOC_CLASSNAME, tdocModule.className, sizeof tdocModule.className);
    tdocModule.waitCursor = LoadCursor(nullptr, IDC_WAIT);
    if (!tdocModule.waitCursor) return 0;
    // The instance is stored only if the class registers. On failure it stays null, which makes
    // the function return 0.
    if (DocRegisterWindowClass(instance, tdocModule.className, DATADOCWNDPROC, 4, tdocModule.icon,
                               tdocModule.waitCursor, COLOR_WINDOW))
      tdocModule.instance = instance;
    FLTLGETHELPPATHNAME(tdocModule.helpPath, sizeof tdocModule.helpPath);
    DLLGETVORNOINIPATH(tdocModule.iniPath, sizeof tdocModule.iniPath);
    TdocReadPreferences();
  }
  tdocModule.queryDefFormat = DocRegisterClipboardFormat(instance, IDS_TDOC_QUERYDEFFORMAT);
  tdocModule.columnSettingsFormat = DocRegisterClipboardFormat(instance, IDS_TDOC_COLSETFORMAT);
  return tdocModule.instance != nullptr;
}

int WEP(int exitCode) {
  DocFreeProcs(tdocModule.procs);
  tdocModule.icon = nullptr;  // resource icons are the module's own
  for (HBITMAP& b : tdocModule.rowBitmaps) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
  if (tdocModule.bitmap) DeleteObject(tdocModule.bitmap);
  tdocModule.bitmap = nullptr;
  if (tdocModule.memoryDC) DeleteDC(tdocModule.memoryDC);
  tdocModule.memoryDC = nullptr;
  // The class must go while both its name and the instance are still known; clearing the instance
  // first would skip this step.
  if (tdocModule.instance) UnregisterClass(tdocModule.className, tdocModule.instance);
  tdocModule.instance = nullptr;
  return 1;
}

BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  DocFillTypeInfo(info, tdocModule.instance, TdocLoadString,
                  {.icon = tdocModule.icon,
                   .bitmap = tdocModule.bitmap,
                   .docType = DOCTYPE_TABLE,
                   .accelerators = "Data",
                   .capabilities = TDOC_CAPABILITIES,
                   .className = tdocModule.className,
                   .version = IDS_TDOC_VERSION,
                   .fileFilter = IDS_TDOC_FILEFILTER,
                   .openPrompt = IDS_TDOC_ACTIVITY,
                   .shortName = IDS_TDOC_SHORTNAME,
                   .newPrompt = IDS_TDOC_NEWPROMPT});
  info->reserved310 = 1;

  // Takes the kernel's handle and the type index into tdocModule. Table controls are later created
  // with that kernel handle and the procedures kept there.
  DocTakeRegistration(tdocModule, kProcNames, kernel, typeIndex);

  return DocRegisterActivity(tdocModule.instance, TdocLoadString, typeIndex,
                             {.serverName = IDS_TDOC_SERVERNAME,
                              .description = IDS_TDOC_SERVERDESC,
                              .firstVerb = IDS_TDOC_VERBFIRST,
                              .lastVerb = IDS_TDOC_VERBLAST});
}

BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail) {
  std::string text = tail ? tail : "";
  size_t at = text.find_first_not_of(" \t");
  text = at == std::string::npos ? "" : text.substr(at);
  // The first slash ends the database name; a later one belongs to the login. "sales/orders
  // joe/pw" gives database SALES, table "orders", user "joe" and password "pw".
  size_t slash = text.find('/');
  if (slash == std::string::npos) return Refuse(owner, IDS_TDOC_NOTABLENAME);
  std::string database = Trimmed(text.substr(0, slash));
  // A blank or dot inside the name is refused as a syntax error, as is an empty name before the
  // slash.
  if (database.empty() || database.find_first_of(" .") != std::string::npos) return Refuse(owner, IDS_TDOC_SYNTAX);
  for (char& c : database) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string tablePart = text.substr(slash + 1), login;
  // Only a space ends the table name. With "sales/ orders" the space comes first, so "orders" is
  // taken as the login and the table name is left empty, which is refused below.
  if (size_t blank = tablePart.find(' '); blank != std::string::npos) {
    login = Trimmed(tablePart.substr(blank + 1));
    tablePart = tablePart.substr(0, blank);
  }
  tablePart = Trimmed(tablePart);
  if (tablePart.empty()) return Refuse(owner, IDS_TDOC_NOTABLENAME);
  char user[65] = "", password[65] = "";
  if (!login.empty()) {
    size_t s = login.find('/');
    if (s == std::string::npos) return Refuse(owner, IDS_TDOC_NOPASSWORD);
    lstrcpyn(user, login.substr(0, s).c_str(), sizeof user);
    lstrcpyn(password, login.substr(s + 1).c_str(), sizeof password);
    if (!DBSADDDATABASE(owner, database.c_str(), user, password)) {
      explicit_bzero(password, sizeof password);
      return Refuse(owner, IDS_TDOC_CANNOTADDDB);
    }
    // The login is read back after the database is added, because user is compared with the
    // creator and goes into the descriptor below.
    DBCNGETUSERANDPASSWORD(database.c_str(), user, password);
  } else {
    if (!DBCNGETUSERANDPASSWORD(database.c_str(), user, password)) return Refuse(owner, IDS_TDOC_CANNOTOPEN);
    // With no login given, the stored one is tried on a throwaway connection, so a failed connect
    // ends here before any window is opened.
    DBCURSOR test = 0;
    if (!DBCNCONNECT(owner, &test, database.c_str(), user, password)) {
      explicit_bzero(password, sizeof password);
      return 0;
    }
    DBSDISCONNECT(test);
  }
  explicit_bzero(password, sizeof password);
  char creator[81] = "", name[81] = "";
  // The cut to 80 characters keeps both parts within their 81-byte buffers.
  STRGEXTRACTUSERTABLE(tablePart.substr(0, 80).c_str(), creator, name);
  // A creator equal to the login is dropped, so "joe.orders" and "orders" give user joe the same
  // descriptor. The comparison is exact, so "JOE.orders" keeps its prefix.
  std::string table = creator[0] && lstrcmp(creator, user) == 0 ? name : tablePart;
  char descriptor[129];
  // The descriptor carries the user but no password; TdocCreateRecord fetches the password again
  // when it parses such a descriptor.
  if (!LINKBUILDDESCRIPTOR(descriptor, "", database.c_str(), user, table.c_str(), "", nullptr, 0))
    return Refuse(owner, IDS_TDOC_SYNTAX);
  HWND opened = DLLOPENACTIVITY(activityWindow, tdocModule.typeIndex, descriptor);
  if (!opened) return Refuse(owner, IDS_TDOC_CANNOTOPEN);
  return opened != nullptr;
}

}  // extern "C"

// The last two entries export functions under names that differ from their own; kProcNames uses
// the exported names.
ORVEK_EXPORTS(
  ORVEK_EXPORT(LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(KRNREGISTERDOC)
  ORVEK_EXPORT(KRNCREATEDOC)
  ORVEK_EXPORT(KRNCREATEOLEDOC)
  ORVEK_EXPORT(KRNPARSECMDLINE)
  ORVEK_EXPORT(DATADOCWNDPROC)
  ORVEK_EXPORT(YIELDPROC)
  ORVEK_EXPORT(FETCHROWPROC)
  ORVEK_EXPORT(DATAFETCHROW)
  ORVEK_EXPORT(COUNTROWSPROC)
  ORVEK_EXPORT(DRAWROWHEADERPROC)
  ORVEK_EXPORT(INSERTROWPROC)
  ORVEK_EXPORT(DATACTLCOLORPROC)
  ORVEK_EXPORT(VALIDATEDATAPROC)
  ORVEK_EXPORT(DATATIMERPROC)
  ORVEK_EXPORT(DATAUPDATELONG)
  ORVEK_EXPORT(DLGORDERDATA)
  ORVEK_EXPORT(DLGPRIMARYKEYS)
  ORVEK_EXPORT(DLGTABLEDATA)
  ORVEK_EXPORT(DLGDATAPREFERENCES)
  ORVEK_EXPORT_AS("CANRENDERFORMATPROC", TdocCanRenderFormat)
  ORVEK_EXPORT_AS("RENDERFORMATPROC", TdocRenderFormat))
