// The form's DDE server and the numbering of several windows on one form file.
//
// Invariant: among the windows on one file, database and user, only number 1 has a DDE
// server child (made when it first needs one: an initiate, becoming number 1 after a
// close or a save under another name). A window that loses number 1 keeps its child.
// Rows are served only in data entry: in design mode every link is refused with a
// message, and a form that cannot render its rows says so.
#include "form/core/form_dde.h"

#include <cstring>
#include <vector>

#include "common/document_links.h"
#include "common/document_window.h"
#include "form/core/form_dde_resource.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/exports.h"

// These two callbacks are what FormCreateDdeServer passes to DocCreateDdeServer: the first says
// whether a format can be had, the second builds the data. Both get the server child's handle and
// reach the form document through its parent window.
ORVEK_EXPORTS(ORVEK_EXPORT_AS("CANRENDERFORMATPROC", FormCanRenderFormat)
                  ORVEK_EXPORT_AS("RENDERFORMATPROC", FormRenderFormat))

namespace {

constexpr WORD kCopyAll = 4689, kCopy = 4641, kCloseDocument = 4385, kQueryByExampleText = 7297;

// Searches the holder's FOMP_QUERYDEF property, read as names one after another, each ended by a
// zero byte. The walk stops at an empty name or at the property's length, and table names are
// compared without case. A holder lacking the property lists nothing.
bool ListNames(FormObject* holder, LPCSTR table) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(holder, FOMP_QUERYDEF, &data, &length)) return false;
  auto* t = static_cast<const char*>(data);
  const char* end = t + length;
  for (; t < end && *t; t += strnlen(t, static_cast<size_t>(end - t)) + 1)
    if (lstrcmpi(t, table) == 0) return true;
  return false;
}

// Database and user are compared without case, the file name exactly, so two spellings of one path
// count as different files. Windows without a form document are left out, so callers may use
// FormDocumentOf on each result unchecked.
std::vector<HWND> SameFile(HWND client, LPCSTR database, LPCSTR user, LPCSTR file) {
  std::vector<HWND> same;
  for (HWND w : DocWindowsOfType(client, DOCTYPE_FORM)) {
    FormDocument* o = FormDocumentOf(w);
    if (o && lstrcmpi(o->database, database) == 0 && lstrcmpi(o->user, user) == 0 && lstrcmp(o->file, file) == 0)
      same.push_back(w);
  }
  return same;
}

// The number is set before the caption is refreshed. A window that was number 1 earlier may still
// have its server child, which is then reused; IsWindow catches a handle whose window is already
// gone.
void BecomeFirst(HWND window) {
  FormDocument* d = FormDocumentOf(window);
  d->instanceNumber = 1;
  if (!d->ddeServer || !IsWindow(d->ddeServer)) d->ddeServer = FormCreateDdeServer(window);
  FormSetCaption(window);
}

}  // namespace

HWND FormCreateDdeServer(HWND window) {
  static const DocDdeItem kItems[] = {{"[CopyAll]", kCopyAll},
                                      {"[Copy]", kCopy},
                                      {"[CloseDoc]", kCloseDocument},
                                      {"[SetQBEText(%s,%s)]", kQueryByExampleText}};
  char topic[FORM_FILESIZE] = "";
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(topic));
  return DocCreateDdeServer(window, formModule.kernelInstance, topic, win::AsFarProc(&FormCanRenderFormat),
                            win::AsFarProc(&FormRenderFormat), kItems);
}

void FormAnnounceNewData(HWND window) {
  FormDocument* d = FormDocumentOf(window);
  if (d && d->ddeServer && IsWindow(d->ddeServer)) SendMessage(d->ddeServer, DDSM_DATACHANGED, 0, 0);
}

// Every window but number 1 returns 0, so a client gets one answer per file however many windows
// show it. The initiate is passed on with SendMessage because DDE expects the acknowledgement
// while that message is still being handled.
LRESULT FormForwardDdeInitiate(HWND window, WPARAM wParam, LPARAM lParam) {
  FormDocument* d = FormDocumentOf(window);
  if (!d || d->instanceNumber != 1) return 0;
  if (!d->ddeServer || !IsWindow(d->ddeServer)) d->ddeServer = FormCreateDdeServer(window);
  return d->ddeServer ? SendMessage(d->ddeServer, WM_DDE_INITIATE, wParam, lParam) : 0;
}

void FormRenumberInstances(HWND client, LPCSTR database, LPCSTR user, LPCSTR file, WORD number) {
  // A form without a file name shares its number with nobody, so nothing moves.
  if (!file || !file[0]) return;
  std::vector<HWND> same = SameFile(client, database, user, file);
  if (same.empty()) return;
  DocRenumberWindows(
      same, number, [](HWND w) -> WORD& { return FormDocumentOf(w)->instanceNumber; }, BecomeFirst,
      [](HWND w) { FormSetCaption(w); });
}

int FormCountDatabaseUsers(HWND client, LPCSTR database) {
  int n = 0;
  for (HWND w : DocWindowsOfType(client, DOCTYPE_FORM))
    if (FormDocument* o = FormDocumentOf(w); o && lstrcmpi(o->database, database) == 0) ++n;
  return n;
}

DWORD FormBuildTableStatementList(FormDocument* d, HGLOBAL* out) {
  *out = nullptr;
  FormObject* form = d ? d->form : nullptr;
  auto* tables = form ? reinterpret_cast<LPCSTR>(FomSendMessage(form, FOMM_FORM_GETTABLES, 0, 0)) : nullptr;
  if (!tables) return 0;
  std::vector<FormTableStatementEntry> entries;
  // The table list is a run of zero-terminated names closed by an empty one. A table named in the
  // form's own query definition is served by the form, others by the table object showing them; a
  // table with neither, or without a statement, gets no entry.
  for (LPCSTR t = tables; *t; t += std::strlen(t) + 1) {
    FormObject* shows = ListNames(form, t) ? form : FrtFindTableObject(form, t);
    SqleStatement* statement = shows ? SqleGetObjectQuery(shows, nullptr) : nullptr;
    if (!statement) continue;
    LONG row = static_cast<LONG>(SqleSend(statement, SQLEM_GETROW, 0, 0));
    entries.push_back({shows, statement, row, 0});
  }
  if (entries.empty()) return 0;
  DWORD size = static_cast<DWORD>(entries.size() * sizeof(FormTableStatementEntry));
  // One entry more than needed is allocated and zeroed, which makes the closing entry: with 3
  // tables, 4 entries are allocated, 3 are copied and the size returned covers 3.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + sizeof(FormTableStatementEntry));
  void* p = block ? GlobalLock(block) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return 0;
  }
  std::memcpy(p, entries.data(), size);
  GlobalUnlock(block);
  *out = block;
  return size;
}

extern "C" BOOL FormCanRenderFormat(WORD serverWord, UINT format) {
  HWND server = WordToHandle<HWND>(serverWord);
  HWND window = server ? GetParent(server) : nullptr;
  FormDocument* d = FormDocumentOf(window);
  if (!d) return FALSE;
  // This test comes before the format is looked at, so in design mode or with FORMB_PLAN set even
  // an unsupported format brings up the message.
  if (!FormIsRunMode(d) || (d->flagsB & FORMB_PLAN)) {
    FormMessage(window, IDS_FORM_DDEDESIGNMODE, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
    return FALSE;
  }
  return format == CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER) || CBSCANRENDERTABLEINFORMAT(format);
}

extern "C" HGLOBAL FormRenderFormat(HWND server, UINT format) {
  HWND window = server ? GetParent(server) : nullptr;
  FormDocument* d = FormDocumentOf(window);
  if (!d) return nullptr;
  HGLOBAL list = nullptr;
  DWORD size = FormBuildTableStatementList(d, &list);
  // The entry count comes from the size without the closing entry. The list is needed only while
  // this call runs, so it is unlocked and freed straight after.
  HGLOBAL block = size ? FrtBuildFieldDescBlock(window, d, static_cast<WORD>(size / sizeof(FormTableStatementEntry)),
                                                GlobalLock(list))
                       : nullptr;
  if (list) {
    GlobalUnlock(list);
    GlobalFree(list);
  }
  HGLOBAL answer = block;
  // The transfer format is the field description block itself, handed to the caller as it is. For
  // other formats the block is only the source of the rendering and is freed here, whether or not
  // the rendering succeeded.
  if (block && format != CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER)) {
    WORD rows = 0;
    answer = CBSRENDERTABLEINFORMAT(window, CBS_RENDER_ROWS, format, block, nullptr, &rows);
    GlobalFree(block);
  }
  if (!answer) FormMessage(window, IDS_FORM_DDENOMEMORY, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
  return answer;
}
