// The kernel's side of the document protocol: creating and closing documents, the
// per-database edit token, the database-change brackets, and the services that reach
// other documents (DOC*, DLLOPENACTIVITY) or hand out the kernel's paths and settings.
//
// Edit token, per upper-case database name:
//   free --DOCGETEDITTOKEN--> held by A
//   held by A --DOCGETEDITTOKEN(B)--> KDM_RELEASEEDITTOKEN to A: 2 -> stays with A
//                                     (B refused); 0 or 1 -> held by B
//   held by A --KFN_DOCCLOSING / A destroyed--> free
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/toolslib/toolslib.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn {

namespace {

// The size must be at least 1, because size - 1 would wrap at 0. Longer text is cut to leave room
// for the terminator: "abcdef" into 4 bytes becomes "abc".
void CopyText(char* out, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  memcpy(out, text.data(), n);
  out[n] = 0;
}

// The document window a dialog or child belongs to.
HWND OwningDocument(HWND window) {
  const auto docs = Documents();
  // A dialog may be tied to its document by ownership rather than as a child, so the walk steps to
  // the owner where there is no parent. It starts at the window itself, so a document yields
  // itself.
  for (HWND w = window; w; w = GetParent(w) ? GetParent(w) : GetWindow(w, GW_OWNER))
    if (std::find(docs.begin(), docs.end(), w) != docs.end()) return w;
  return nullptr;
}

// The database must already have passed through UpperDatabase, since just the documents' side is
// folded here. The result is a snapshot: a window in it can be destroyed while messages go out,
// which is why callers test IsWindow again.
std::vector<HWND> DocumentsOn(const std::string& database, HWND except) {
  std::vector<HWND> out;
  for (HWND d : Documents())
    if (d != except && UpperDatabase(DocumentDatabase(d).c_str()) == database) out.push_back(d);
  return out;
}

}  // namespace

std::vector<HWND> Documents() {
  std::vector<HWND> out;
  HWND client = K().client;
  if (!client) return out;
  // An MDI client also has the title windows of minimized documents among its children. Those have
  // an owner, so the owner test drops them before any message is sent; a child answering 0 to
  // KDM_GETTYPE is no document either. The result follows the z-order, topmost first.
  for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (!GetWindow(w, GW_OWNER) && SendKdm(w, KDM_GETTYPE) != 0) out.push_back(w);
  return out;
}

HWND ActiveDocument() {
  HWND client = K().client;
  if (!client) return nullptr;
  // Just the low word of the answer is taken as the handle, and WordToHandle widens it again.
  HWND active = WordToHandle<HWND>(LOWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0)));
  return active && IsWindow(active) ? active : nullptr;
}

// An answer of 0 means no database, whatever the buffer holds. The last byte is zeroed so that a
// name filling the buffer still ends.
std::string DocumentDatabase(HWND document) {
  char buffer[130] = {};
  if (!SendKdm(document, KDM_GETDATABASE, 0, reinterpret_cast<LPARAM>(buffer))) return {};
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

// Wipes the whole record, so it has to run before any field is filled in.
void FillDocOpenDefaults(DocOpenInfo& open) {
  memset(&open, 0, sizeof open);
  open.x = open.y = open.cx = open.cy = DOCOPEN_DEFAULTPOS;
}

HWND CreateDocument(int typeIndex, WORD mode, const char* database, const char* user,
                    const char* password, const char* fileName) {
  Kernel& k = K();
  if (typeIndex < 0 || typeIndex >= DocTypeCount() || !k.client) return nullptr;
  DocOpenInfo open;
  // Every document type takes its file from the record; a name cut to fit it would name
  // another file, so a longer one is refused (the file dialogs refuse it as well).
  if (fileName && std::strlen(fileName) >= sizeof open.fileName) {
    MessageBox(k.frame, KrnTextf(IDS_KRN_PATHTOOLONG, fileName, static_cast<int>(sizeof open.fileName - 1)).c_str(),
               "Orvek", MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  FillDocOpenDefaults(open);
  CopyText(open.database, sizeof open.database, database ? database : "");
  CopyText(open.user, sizeof open.user, user ? user : "");
  CopyText(open.password, sizeof open.password, password ? password : "");
  CopyText(open.fileName, sizeof open.fileName, fileName ? fileName : "");
  // While the type's creation code runs, DOCEXECUTE can take the login from this record. One
  // creation may start another, so the outer record is kept and put back. The pointer must not
  // outlive the call, because the record is on the stack.
  const DocOpenInfo* outer = k.creating;
  k.creating = &open;
  HWND w = DOCCREATEDOCUMENT(typeIndex, mode, &open);
  k.creating = outer;
  // The login travelled in the record only for the document to connect.
  explicit_bzero(open.password, sizeof open.password);
  return w;
}

// True means that the document agreed and was sent KDM_CLOSE; the window itself is not checked
// afterwards. An answer of 0 to KDM_QUERYCLOSE leaves it open.
bool CloseDocument(HWND document) {
  if (!document || !IsWindow(document)) return false;
  if (!SendKdm(document, KDM_QUERYCLOSE)) return false;
  SendKdm(document, KDM_CLOSE, 0, 0);
  return true;
}

bool CloseAllDocuments(bool applicationEnds) {
  const auto docs = Documents();
  // Every document is asked before the first is closed. If the third of three refuses, the other
  // two are still open.
  for (HWND d : docs)
    if (IsWindow(d) && !SendKdm(d, KDM_QUERYCLOSE)) return false;
  // Asked between the two passes, so cancelling here still leaves the documents open.
  if (applicationEnds && DBCNSAVEDDECONNECTION(K().frame) == IDCANCEL) return false;
  for (HWND d : docs)
    if (IsWindow(d)) SendKdm(d, KDM_CLOSE, 0, applicationEnds ? 1 : 0);
  return true;
}

// Sends no KDM_QUERYCLOSE, so a document gets no chance to refuse. The 1 is the same value
// CloseAllDocuments passes when the application ends.
void DiscardAllDocuments() {
  const auto docs = Documents();
  for (HWND d : docs)
    if (IsWindow(d)) SendKdm(d, KDM_CLOSE, 0, 1);
}

// Runs for both KFN_DOCCLOSING and KFN_DOCCLOSED; the second run finds nothing left to remove, so
// repeating it does no harm.
void ForgetDocument(HWND document) {
  Kernel& k = K();
  for (auto it = k.editTokens.begin(); it != k.editTokens.end();)
    it = it->second == document ? k.editTokens.erase(it) : std::next(it);
  std::erase_if(k.modeless, [&](const auto& m) { return m.first == document; });
  if (k.statusOwner == document) {
    k.statusOwner = nullptr;
    k.indicators = 0;
    RepaintStatusLine();
  }
}

// A lookup can change the map: the token of a destroyed window is erased here and reported as
// free, so a document that vanished without notice does not block its database.
HWND EditTokenHolder(const char* database) {
  Kernel& k = K();
  auto it = k.editTokens.find(UpperDatabase(database));
  if (it == k.editTokens.end()) return nullptr;
  if (!IsWindow(it->second)) {
    k.editTokens.erase(it);
    return nullptr;
  }
  return it->second;
}

// A path refused for its length is said once, naming the limit, on standard error and in
// the kernel's log, rather than leave documents silently without their files.
static void ReportPathTooLong(const char* what, const std::string& path, size_t limit, const char* consequence) {
  static std::vector<std::string> reported;
  const std::string text = std::string("the ") + what + " is " + std::to_string(path.size()) +
                           " bytes, longer than the limit of " + std::to_string(limit) + "; " + consequence +
                           ": " + path;
  // The whole message is the key, so the same path is reported again when the limit or the
  // consequence differs.
  if (std::find(reported.begin(), reported.end(), text) != reported.end()) return;
  reported.push_back(text);
  std::fprintf(stderr, "orvek: %s\n", win::Utf8FromAnsi(text).c_str());
  K().log.push_back(text);
}

// Documents refuse a settings path that does not fit KRN_MAX_PATH.
static void ReportIniPathTooLong(const std::string& path) {
  // A path of exactly KRN_MAX_PATH bytes is already too long, since the terminator needs one more.
  if (path.size() >= KRN_MAX_PATH)
    ReportPathTooLong("settings file path", path, KRN_MAX_PATH - 1, "documents cannot read their settings");
}

std::string IniPath() {
  Kernel& k = K();
  // The host names the folder in UTF-8; the system's paths are Windows-1252.
  if (k.iniPath.empty()) {
    k.iniPath = win::AnsiFromUtf8(win::ConfigFolder()) + "/ORVEK.INI";
    ReportIniPathTooLong(k.iniPath);
  }
  return k.iniPath;
}

void SetIniPath(const std::string& path) {
  // Stored before the documents are told, so one that asks back through DLLGETVORNOINIPATH gets
  // the new path. An empty path makes the next IniPath call fall back to the default file.
  K().iniPath = path;
  ReportIniPathTooLong(path);
  for (HWND d : Documents()) SendKdm(d, KDM_SETINIPATH, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

void DateFormatChanged() {
  for (HWND d : Documents()) SendKdm(d, KDM_DATEFORMATCHANGED);
}

}  // namespace appkrn

using namespace appkrn;

extern "C" {

void DOCNOTIFYFRAME(HWND document, WORD code) {
  switch (code) {
    case KFN_DOCCLOSING:
    case KFN_DOCCLOSED:
      ForgetDocument(document);
      // Posted, not sent, so the frame handles it from its message queue after this call has
      // returned to the closing document.
      if (K().frame) PostMessage(K().frame, WM_KRN_DOCUMENTGONE, 0, 0);
      break;
    case KFN_BEGINDBCHANGE:
    case KFN_ENDDBCHANGE: {
      std::string db = UpperDatabase(DocumentDatabase(document).c_str());
      if (db.empty()) break;
      // The opening bracket stops fetching in the other documents on the same database and the
      // closing one has them execute again. The sender is left out, and a document without a
      // database reaches nobody.
      WPARAM event = code == KFN_BEGINDBCHANGE ? KDM_CURSOREVENT_STOPFETCH : KDM_CURSOREVENT_EXECUTE;
      for (HWND d : DocumentsOn(db, document)) SendKdm(d, KDM_CURSOREVENT, event);
      break;
    }
    default:
      break;
  }
}

DWORD DOCGETEDITTOKEN(HWND document, LPCSTR database, WORD, WORD) {
  Kernel& k = K();
  if (!document || !database) return MAKELONG(EDITTOKEN_REFUSED, 0);
  std::string key = UpperDatabase(database);
  HWND holder = EditTokenHolder(database);
  // The holder asking again is granted at once, without a message to itself.
  if (holder && holder != document) {
    if (SendKdm(holder, KDM_RELEASEEDITTOKEN) == EDITTOKEN_REFUSED)
      return MAKELONG(EDITTOKEN_REFUSED, 0);
  }
  k.editTokens[key] = document;
  return MAKELONG(EDITTOKEN_GRANTED, 0);
}

LRESULT DOCEXECUTE(HWND owner, int typeIndex, WORD flag, LPVOID result, WORD, WORD handleArg) {
  Kernel& k = K();
  if (typeIndex < 0 || typeIndex >= DocTypeCount() || !k.types[typeIndex].execute) return 0;
  DocOpenInfo open;
  FillDocOpenDefaults(open);
  open.resultBuffer = result;
  open.handleArg = handleArg;
  // The login comes from the document the owner belongs to. A document still being created has no
  // window to be found by, so its open record serves instead. With neither, the login fields stay
  // empty.
  if (HWND doc = OwningDocument(owner)) {
    std::string db = DocumentDatabase(doc);
    CopyText(open.database, sizeof open.database, db);
    if (!db.empty()) DBCNGETCONNECTUSERANDPASSWORD(db.c_str(), open.user, open.password);
  } else if (k.creating) {
    CopyText(open.database, sizeof open.database, k.creating->database);
    CopyText(open.user, sizeof open.user, k.creating->user);
    CopyText(open.password, sizeof open.password, k.creating->password);
  }
  LRESULT r = k.types[typeIndex].execute(owner, flag, &open);
  explicit_bzero(open.password, sizeof open.password);
  return r;
}

HWND DOCCREATEDOCUMENT(int typeIndex, WORD mode, DocOpenInfo* open) {
  Kernel& k = K();
  if (typeIndex < 0 || typeIndex >= DocTypeCount() || !open || !k.client) return nullptr;
  MDICREATESTRUCT create{};
  create.szClass = k.types[typeIndex].info.className;
  create.hOwner = k.types[typeIndex].module;
  create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
  HWND w = k.types[typeIndex].create(k.client, mode, open, &create);
  // A document may have closed itself again before it answered.
  if (w && !IsWindow(w)) return nullptr;
  return w;
}

void DOCENUMDBSDOCUMENTS(LPCSTR database, ENUMACTIVITYPROC proc, WORD docType, HWND data) {
  if (!proc) return;
  for (HWND d : DocumentsOn(UpperDatabase(database), nullptr)) {
    if (!IsWindow(d)) continue;
    // A docType of 0 lets documents of every type through. The callback ends the enumeration by
    // returning 0.
    if (docType && static_cast<WORD>(SendKdm(d, KDM_GETTYPE)) != docType) continue;
    if (!proc(d, data)) break;
  }
}

void DOCSENDMSGTOTRANSDOCS(HWND sender, LPCSTR database, UINT message, WPARAM wParam,
                           LPARAM lParam) {
  for (HWND d : DocumentsOn(UpperDatabase(database), sender))
    if (IsWindow(d)) SendMessage(d, message, wParam, lParam);
}

BOOL DOCISTABLEUSED(HWND asker, LPCSTR database, LPCSTR table) {
  if (!table) return FALSE;
  // The asker's own use of the table does not count, and the first other document to answer yes
  // ends the search.
  for (HWND d : DocumentsOn(UpperDatabase(database), asker))
    if (IsWindow(d) && SendKdm(d, KDM_USESTABLE, 0, reinterpret_cast<LPARAM>(table))) return TRUE;
  return FALSE;
}

LRESULT DOCSENDMSGTODOCUMENTS(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT last = 0;
  // Zero answers are passed over, so the last nonzero one is returned: answers of 0, 5, 3, 0 give
  // 3.
  for (HWND d : Documents())
    if (IsWindow(d))
      if (LRESULT r = SendMessage(d, message, wParam, lParam)) last = r;
  return last;
}

HWND DLLOPENACTIVITY(HWND, int typeIndex, LPCSTR fileName) {
  return CreateDocument(typeIndex, KRNCREATEDOC_OPEN, "", "", "", fileName);
}

BOOL DLLGETVORNOINIPATH(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return FALSE;
  const std::string path = IniPath();
  // The path is handed over whole or not at all: 20 characters need a size of 21. On refusal the
  // buffer holds an empty string.
  if (path.size() >= static_cast<size_t>(size)) {
    buffer[0] = '\0';
    return FALSE;
  }
  CopyText(buffer, size, path);
  return TRUE;
}

// A setting beyond this is cut by the reading; the path it gives is refused all the same.
constexpr size_t kLongestSetting = 1 << 16;

BOOL DLLGETVORNOWORKINGPATH(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return FALSE;
  buffer[0] = '\0';
  // Read whole, however long, so that a long setting is refused, never cut.
  std::vector<char> configured;
  for (size_t room = 4 * KRN_MAX_PATH;; room *= 4) {
    configured.assign(room, '\0');
    DWORD read = GetPrivateProfileString("Options", "WorkingPath", "", configured.data(), static_cast<int>(room),
                                         IniPath().c_str());
    // A cut reading returns room - 1, so a smaller count proves that the setting fitted. Otherwise
    // the buffer grows fourfold and the setting is read again, until room reaches kLongestSetting.
    if (read + 1 < room || room >= kLongestSetting) break;
  }
  std::string path = configured[0] ? configured.data() : win::ConfigFolder() + "/work";
  // Just the default folder is created; a configured one is taken as it stands. The result is
  // ignored because mkdir also fails when the folder already exists.
  if (!configured[0]) mkdir(path.c_str(), 0700);
  // Callers can append a file name directly. The path is never empty here, which back() requires.
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  if (path.size() >= static_cast<size_t>(size)) {
    ReportPathTooLong("working folder path", path, static_cast<size_t>(size) - 1,
                      "documents cannot keep their working files");
    return FALSE;
  }
  CopyText(buffer, size, path);
  return TRUE;
}

void DLLGETDEFAULTTABLESETTINGS(HWND, TableStyle* style) {
  if (!style) return;
  memset(style, 0, sizeof *style);
  // A negative height asks for a character height of 11 units, not a cell height that includes
  // internal leading.
  style->font.lfHeight = -11;
  style->font.lfWeight = FW_NORMAL;
  style->font.lfCharSet = ANSI_CHARSET;
  style->font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  strcpy(style->font.lfFaceName, "MS Sans Serif");
  style->brush.lbStyle = BS_SOLID;
  style->brush.lbColor = RGB(255, 255, 255);
  style->textColor = RGB(0, 0, 0);
  style->backColor = RGB(255, 255, 255);
}

// The buffers, where given, must hold 80 and 40 bytes, as no sizes are passed.
int DLLGETDATEFORMATTYPE(LPSTR dateFormat, LPSTR timeFormat) {
  std::string ini = IniPath();
  char date[80] = {}, time[40] = {};
  GetPrivateProfileString("Options", "DateFormat", "", date, sizeof date, ini.c_str());
  if (!date[0]) ToolsGetDatePicture(date, sizeof date);
  GetPrivateProfileString("Options", "TimeFormat", "hh:mm:ss", time, sizeof time, ini.c_str());
  if (dateFormat) CopyText(dateFormat, 80, date);
  if (timeFormat) CopyText(timeFormat, 40, time);
  // The first D, M or Y in the date picture decides the order: "dd.mm.yyyy" gives 1, "mm/dd/yyyy"
  // gives 0 and "yyyy-mm-dd" gives 2. A picture with none of these letters counts as day first.
  for (const char* p = date; *p; ++p) {
    char c = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    if (c == 'D') return 1;
    if (c == 'M') return 0;
    if (c == 'Y') return 2;
  }
  return 1;
}

void DLLFATALERRORMESSAGE() {
  MessageBox(K().frame,
             KrnText(IDS_KRN_NOTABLE),
             "Orvek", MB_OK | MB_ICONSTOP);
}

}  // extern "C"
