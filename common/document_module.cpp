/*
 * Gives document modules their common dealings with resources, window classes, the kernel and the
 * command line. Texts come from string resources into fixed buffers, which then feed message
 * calls, the type record or the activity registration. The callback slots belong to the caller and
 * pass through binding, possible rebinding and freeing; the functions here keep no state between
 * calls. The command line splitter stands apart and works on plain text alone.
 */
#include "common/document_module.h"

#include <cstring>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

LPSTR DocLoadString(HINSTANCE resources, UINT id, LPSTR buffer, int size) {
  // Without room for even a terminator the buffer is left untouched, so only a positive size
  // promises a terminated text.
  if (size <= 0) return buffer;
  // Emptied first because LoadString may write nothing when the string is missing.
  buffer[0] = '\0';
  LoadString(resources, id, buffer, size);
  return buffer;
}

int DocMessage(HINSTANCE resources, HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert) {
  return STRGWRITETEXT(owner, resources, STRG_MESSAGEBOX, insert, static_cast<WORD>(captionId),
                       static_cast<WORD>(textId), style);
}

void DocStatus(HINSTANCE resources, HWND window, UINT textId, LPCSTR text) {
  STRGWRITETEXT(window, resources, STRG_STATUS, text, 0, static_cast<WORD>(textId), 0);
}

BOOL DocRegisterWindowClass(HINSTANCE instance, LPCSTR name, WNDPROC proc, int extra, HICON icon, HCURSOR cursor,
                            int background) {
  if (!name || !name[0]) return FALSE;
  WNDCLASS wc = {};
  // A global class can be used by other modules of the process, not just by the one that registers
  // it.
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = cursor;
  // Windows takes a system colour as a class brush only as its index plus one: COLOR_WINDOW, 5, is
  // passed as 6. Without the addition colour 0 would become a null brush, and the background would
  // not be erased.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(background + 1));
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

UINT DocRegisterClipboardFormat(HINSTANCE resources, UINT nameId) {
  char name[64];
  return RegisterClipboardFormat(DocLoadString(resources, nameId, name, sizeof name));
}

void DocBindProcs(HINSTANCE module, const char* const* names, FARPROC* procs, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Releasing the old instance lets a module be bound again without a leak. The slots must
    // therefore start out null, since an uninitialised one would be freed here.
    if (procs[i]) FreeProcInstance(procs[i]);
    FARPROC proc = names[i] ? win::FindExport(module, names[i]) : win::AsFarProc(&DBSISYIELDING);
    procs[i] = proc ? MakeProcInstance(proc, module) : nullptr;
  }
}

void DocFreeProcs(FARPROC* procs, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (procs[i]) FreeProcInstance(procs[i]);
    procs[i] = nullptr;
  }
}

void DocFillTypeInfo(DocTypeInfo* info, HINSTANCE module, LPSTR (*load)(UINT, LPSTR, int),
                     const DocTypeDescription& type) {
  // Clearing comes first, so a text whose id is 0 stays empty in the record.
  std::memset(info, 0, sizeof *info);
  info->icon = type.icon;
  info->bitmap = type.bitmap;
  info->docType = type.docType;
  info->accelerators = LoadAccelerators(module, type.accelerators);
  info->instance = module;
  info->capabilities = type.capabilities;
  lstrcpyn(info->className, type.className, sizeof info->className);
  char version[128];
  load(type.version, version, sizeof version);
  std::size_t used = std::strlen(version);
  // The version is written over the terminator of the loaded text. If that text has 20 characters,
  // 108 of the 128 bytes remain for the version and its terminator.
  ToolsGetVersionText(module, version + used, static_cast<int>(sizeof version - used));
  lstrcpyn(info->versionLine, version, sizeof info->versionLine);
  const struct {
    UINT id;
    LPSTR field;
    int size;
  } texts[] = {{type.fileFilter, info->fileFilter, sizeof info->fileFilter},
               {type.openPrompt, info->openPrompt, sizeof info->openPrompt},
               {type.shortName, info->shortName, sizeof info->shortName},
               {type.newPrompt, info->newPrompt, sizeof info->newPrompt},
               {type.fileType, info->fileTypeText, sizeof info->fileTypeText},
               {type.templateFilter, info->templateFilter, sizeof info->templateFilter},
               {type.templateType, info->templateTypeText, sizeof info->templateTypeText}};
  // Each text is cut to the size of its own field, which the table carries beside the pointer.
  for (const auto& text : texts)
    if (text.id) load(text.id, text.field, text.size);
}

HGLOBAL DocBuildVerbList(HINSTANCE module, UINT firstVerb, UINT lastVerb) {
  const int kSize = 1000;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSize);
  if (!block) return nullptr;
  char* p = static_cast<char*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  int used = 0;
  for (UINT id = firstVerb; id <= lastVerb; ++id) {
    // At the start room is 999, so even a text that fills it ends at byte 998 and leaves byte 999
    // zero to close the list.
    int room = kSize - used - 1;  // the closing empty string stays
    if (room <= 1) break;
    // LoadString answers the length without the terminator, hence the added one: verbs of 4 and 6
    // characters move used to 5 and then 12. Ids in the range should have no gaps, because a
    // missing string adds an empty one, which marks the end of the list.
    used += LoadString(module, id, p + used, room) + 1;
  }
  GlobalUnlock(block);
  // The caller owns the unlocked block and must free it.
  return block;
}

BOOL DocRegisterActivity(HINSTANCE module, LPSTR (*load)(UINT, LPSTR, int), WORD typeIndex,
                         const DocActivityDescription& activity) {
  char server[64], description[64], extension[16], openCommand[64];
  // An id of 0 gives a null pointer rather than an empty text. The other pointers lead into the
  // local buffers above, so they hold only until this function returns.
  auto text = [load](UINT id, LPSTR buffer, int size) -> LPCSTR { return id ? load(id, buffer, size) : nullptr; };
  ActivityRegInfo reg = {};
  reg.serverName = text(activity.serverName, server, sizeof server);
  reg.description = text(activity.description, description, sizeof description);
  reg.extension = text(activity.extension, extension, sizeof extension);
  reg.openCommand = text(activity.openCommand, openCommand, sizeof openCommand);
  reg.printCommand = nullptr;
  if (!activity.firstVerb) return REGACTIVITY(&reg);
  HGLOBAL verbs = DocBuildVerbList(module, activity.firstVerb, activity.lastVerb);
  reg.oleServer = 1;
  // If the list cannot be built or locked, the activity is still registered as an OLE server, with
  // null verbs.
  reg.verbs = verbs ? static_cast<const char*>(GlobalLock(verbs)) : nullptr;
  BOOL registered = REGACTIVITY(&reg);
  // The pointer is dropped before its block is unlocked and freed, so the record never refers to
  // released memory.
  reg.verbs = nullptr;
  if (verbs) {
    GlobalUnlock(verbs);
    GlobalFree(verbs);
  }
  if (!registered) return FALSE;
  JOLEREGISTERSERVERACTIVITY(reg.serverName, typeIndex);
  return TRUE;
}

namespace {

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

void DocSplitCommandLine(LPCSTR tail, LPSTR file, int fileSize, LPSTR alias, int aliasSize, LPSTR rest,
                         int restSize) {
  // A null tail counts as an empty one and gives three empty texts.
  const char* p = SkipBlanks(tail ? tail : "");
  int n = 0;
  // The scan runs on to the blank even when the buffer is full, so the cut part of a long name
  // does not slip into the alias. The size must be at least 1, as the terminator is always
  // written.
  for (; *p && *p != ' ' && *p != '\t'; ++p)
    if (n < fileSize - 1) file[n++] = *p;
  file[n] = '\0';
  p = SkipBlanks(p);
  n = 0;
  for (; *p && *p != '/'; ++p)
    if (n < aliasSize - 1) alias[n++] = *p;
  while (n > 0 && (alias[n - 1] == ' ' || alias[n - 1] == '\t')) --n;  // "ALIAS /..."
  alias[n] = '\0';
  while (*p == '/') ++p;
  // From "A.TXT SALES //P/Q" come "A.TXT", "SALES" and "P/Q": the first run of slashes is skipped,
  // later ones stay. Without a slash after the file the rest is empty.
  lstrcpyn(rest, p, restSize);
}
