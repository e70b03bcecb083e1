// The query file's services for the rest of the application: the connection and the
// description of a file's header, and the parts of a saved query handed to another
// activity through KRNEXECUTE (a StoredQueryBlock). Each reads and checks the whole file
// first, so a damaged file changes nothing and hands out nothing.
#include <cstring>

#include "query/query_file_records.h"
#include "query/qrydoc.h"

namespace {

// Status line text 40 and the wait cursor for the time of a read.
class ReadingScope {
 public:
  explicit ReadingScope(HWND window) : window_(window), cursor_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {
    QryStatus(window_, QRY_TXT_READING);
  }
  ~ReadingScope() {
    SetCursor(cursor_);
    QryStatus(window_, QRY_TXT_READY);
  }

 private:
  HWND window_;
  HCURSOR cursor_;
};

bool LoadImage(const char* fileName, QryFileImage* image, bool passOverUnknownTags = false) {
  std::vector<BYTE> bytes;
  if (!fileName || !LoadFileBytes(fileName, &bytes)) return false;
  return QryParseQueryFile(bytes.data(), bytes.size(), image, passOverUnknownTags) == QryFileError::none;
}

// A zeroed moveable block of the record's length + 1, so that a text is terminated.
HGLOBAL TerminatedBlock(HWND window, const QryFileRecord& record) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, record.data.size() + 1);
  if (!block) {
    QryMessage(window, QRY_MSG_NOMEMORY, QRY_CAP_ERROR, MB_ICONSTOP | MB_OK, nullptr);
    return nullptr;
  }
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (!record.data.empty()) std::memcpy(p, record.data.data(), record.data.size());
  GlobalUnlock(block);
  return block;
}

}  // namespace

extern "C" {

BOOL QryReadConnection(HWND window, QueryDocument* doc, LPCSTR fileName) {
  QryStatus(window, QRY_TXT_READING);
  QryFileImage image;
  if (!LoadImage(fileName, &image)) {
    QryMessage(window, QRY_MSG_CANNOTREAD, QRY_CAP_ERROR, MB_ICONSTOP | MB_OK, nullptr);
    return FALSE;
  }
  QrySetHeaderText(doc->database, sizeof doc->database, image.header.database);
  QrySetHeaderText(doc->user, sizeof doc->user, image.header.user);
  if (!image.IsCurrentVersion())
    QryMessage(window, QRY_MSG_OLDVERSION, QRY_CAP_WARNING, MB_ICONSTOP | MB_OK, nullptr);
  QryStatus(window, QRY_TXT_READY);
  return TRUE;
}

int QryReadFileDescription(HWND window, LPCSTR fileName, LPSTR buffer, int size) {
  QryFileImage image;
  if (!buffer || size <= 0 || !LoadImage(fileName, &image)) return 0;
  QrySetHeaderText(buffer, static_cast<size_t>(size), image.header.description);
  return 0;
}

int QryReadStoredQuery(HWND window, HGLOBAL block) {
  auto* stored = block ? static_cast<StoredQueryBlock*>(GlobalLock(block)) : nullptr;
  if (!stored) return 0;
  ReadingScope scope(window);
  char fileName[sizeof stored->queryFile + 1] = {};
  std::memcpy(fileName, stored->queryFile, sizeof stored->queryFile);
  QryFileImage image;
  if (!LoadImage(fileName, &image, true)) {
    GlobalUnlock(block);
    return 0;
  }
  struct Part {
    WORD tag;
    Handle16<HGLOBAL>* slot;
  } parts[] = {{QFT_SELECTTEXT, &stored->selectText},
               {QFT_EFFECTIVESELECT, &stored->effectiveSelectList},
               {QFT_SORTLIST, &stored->sortList},
               {QFT_SELECTEDCOLUMNS, &stored->selectedColumns},
               {QFT_COLUMNTITLES, &stored->columnTitles}};
  for (auto& part : parts) {
    const QryFileRecord* record = image.Find(part.tag);
    // A block that cannot be allocated leaves its part out (the memory message was shown).
    *part.slot = record ? TerminatedBlock(window, *record) : nullptr;
  }
  stored->hasConditions = image.Find(QFT_ROWCONDITION) ? 1 : 0;
  GlobalUnlock(block);
  return 1;
}

}  // extern "C"
