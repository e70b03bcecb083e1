// The SQL file on the document's side: writing the window's text, placement and
// settings through a temporary file that replaces the target in one rename, reading
// the header for the connection, reading the records into a new document, and putting
// the window where the file says. A damaged file is refused whole (message 20): the
// document is not opened with half of it.
#include <cstring>
#include <vector>

#include "common/document_window.h"
#include "common/file_bytes.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "sqldoc/sql_file.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

namespace {

// Expects a zeroed header: without a description or an editor, those fields are left as they came.
// The signature and the reserved bytes are not set here because SqlEncodeFile writes them.
void FillHeader(HWND window, SqlDocument* doc, SqlFileHeader* header) {
  lstrcpyn(header->database, doc->database, sizeof header->database);
  lstrcpyn(header->user, doc->user, sizeof header->user);
  header->skipErrors = doc->skipErrors ? 1 : 0;
  RECT rc;
  header->showState = DocShowState(window);
  // For a minimized or maximized window GetWindowRect would give the icon or the full area, so the
  // remembered normal rectangle is stored instead.
  if (header->showState)
    rc = doc->normalRect;
  else
    GetWindowRect(window, &rc);
  POINT a = {rc.left, rc.top}, b = {rc.right, rc.bottom};
  // GetWindowRect answers in screen coordinates, while MoveWindow in SqlRestorePlacement places a
  // child window relative to its parent's client area.
  if (HWND client = GetParent(window)) {
    ScreenToClient(client, &a);
    ScreenToClient(client, &b);
  }
  header->left = STRGCOORDOFPIXEL(a.x, STRG_AXIS_X);
  header->top = STRGCOORDOFPIXEL(a.y, STRG_AXIS_Y);
  header->right = STRGCOORDOFPIXEL(b.x, STRG_AXIS_X);
  header->bottom = STRGCOORDOFPIXEL(b.y, STRG_AXIS_Y);
  if (doc->description)
    if (const char* p = static_cast<const char*>(GlobalLock(doc->description))) {
      lstrcpyn(header->description, p, sizeof header->description);
      GlobalUnlock(doc->description);
    }
  // The answer packs the start of the selection in the low word and its end in the high word;
  // SqlRestorePlacement hands the same value back with EM_SETSEL.
  if (HWND editor = SqlEditorOf(window)) header->selection = static_cast<DWORD>(SendMessage(editor, EM_GETSEL, 0, 0));
}

}  // namespace

// The document's path and modified flag change only after the file has been replaced, so a failed
// write leaves the document as it was, still counted as changed.
BOOL SqlWriteFile(HWND window, LPCSTR fileName) {
  SqlDocument* doc = SqlDocumentOf(window);
  if (!doc || !fileName) return FALSE;
  OFSTRUCT of = {};
  char full[144];
  // OF_PARSE only works out the full path and opens nothing, so a target that does not exist yet
  // is accepted. If the parse fails, the name is used as given.
  lstrcpyn(full, OpenFile(fileName, &of, OF_PARSE) != HFILE_ERROR ? of.szPathName : fileName, sizeof full);
  // Documents name their files in upper case, as an opened file is named.
  ToolsUpperCase(full);
  SqlStatus(window, IDS_SQL_WRITING);
  SqlFileImage image;
  FillHeader(window, doc, &image.header);
  bool ok = true;
  if (SqlEditorOf(window)) {
    int length = 0;
    HGLOBAL text = SqlEditorText(window, &length);
    // An editor whose text cannot be fetched stops the write, as otherwise a file without its SQL
    // would replace the good one. A window without an editor is no error and simply writes no text
    // record.
    ok = text != nullptr;
    if (text) {
      image.hasText = true;
      image.text.assign(static_cast<const char*>(GlobalLock(text)), static_cast<size_t>(length));
      GlobalUnlock(text);
      // The block from SqlEditorText belongs to this method once it is returned.
      GlobalFree(text);
    }
  }
  image.view = doc->view;
  std::vector<BYTE> bytes;
  SqlEncodeFile(image, &bytes);
  // The target is replaced only by a complete file, in one rename.
  if (!ok || !win::ReplaceFileContents(win::HostPath(full),
                                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    SqlMessage(window, IDS_SQL_CANNOTWRITE, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
    return FALSE;
  }
  doc->modified = 0;
  if (HWND editor = SqlEditorOf(window)) SendMessage(editor, EM_SETMODIFY, 0, 0);
  SqlStatus(window, IDS_SQL_READY);
  lstrcpyn(doc->filePath, full, sizeof doc->filePath);
  return TRUE;
}

// Takes only the database and user names from the header. The record need not be the window's own:
// KRNPARSECMDLINE passes a scratch document together with the owner window.
BOOL SqlReadFileHeader(HWND window, LPCSTR fileName, SqlDocument* doc) {
  SqlStatus(window, IDS_SQL_READING);
  SqlFileHeader header;
  HFILE file = SqlOpenFileHeader(fileName, &header);
  if (file == HFILE_ERROR) {
    SqlMessage(window, IDS_SQL_CANNOTREAD, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
    return FALSE;
  }
  // SqlOpenFileHeader hands over an open file standing at the records, which are not needed here.
  _lclose(file);
  lstrcpyn(doc->database, header.database, sizeof doc->database);
  lstrcpyn(doc->user, header.user, sizeof doc->user);
  SqlStatus(window, IDS_SQL_READY);
  return TRUE;
}

BOOL SqlReadFileRecords(HWND window, SqlDocument* doc, LPCSTR fileName) {
  std::vector<BYTE> bytes;
  SqlFileImage image;
  // The file is parsed into a local image first, so a refused file has changed nothing in the
  // document.
  if (!LoadFileBytes(fileName, &bytes) || SqlParseFile(bytes.data(), bytes.size(), &image) != SqlFileError::none) {
    SqlMessage(window, IDS_SQL_CANNOTREAD, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
    return FALSE;
  }
  SqlStatus(window, IDS_SQL_READING);
  if (image.header.description[0]) SqlSetDescription(doc, image.header.description);
  doc->skipErrors = image.header.skipErrors ? 1 : 0;
  if (image.hasText) {
    // The extra byte, zeroed by the allocation, ends the text; an empty text still gets a block of
    // one byte.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, image.text.size() + 1);
    if (char* p = text ? static_cast<char*>(GlobalLock(text)) : nullptr) {
      std::memcpy(p, image.text.data(), image.text.size());
      GlobalUnlock(text);
      // The former text is freed only once its successor has been filled.
      if (doc->loadedText) GlobalFree(doc->loadedText);
      doc->loadedText = text;
    } else {
      if (text) GlobalFree(text);
      SqlMessage(window, IDS_SQL_NOMEMORY, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
    }
  }
  // Any word other than SQL_VIEW_FORM becomes the table view, so doc->view holds one of the two
  // values whatever the file says.
  doc->view = image.view == SQL_VIEW_FORM ? SQL_VIEW_FORM : SQL_VIEW_TABLE;
  SetRect(&doc->normalRect, STRGPIXELOFCOORD(image.header.left, STRG_AXIS_X),
          STRGPIXELOFCOORD(image.header.top, STRG_AXIS_Y), STRGPIXELOFCOORD(image.header.right, STRG_AXIS_X),
          STRGPIXELOFCOORD(image.header.bottom, STRG_AXIS_Y));
  doc->modified = 0;
  SqlStatus(window, IDS_SQL_READY);
  return TRUE;
}

void SqlRestorePlacement(HWND window, LPCSTR fileName) {
  SqlDocument* doc = SqlDocumentOf(window);
  if (!doc) return;
  // A document without a file has no stored placement; it is only opened up if it stands as an
  // icon.
  if (!doc->filePath[0]) {
    if (IsIconic(window)) ShowWindow(window, SW_SHOWNORMAL);
    return;
  }
  SqlFileHeader header;
  HFILE file = SqlOpenFileHeader(fileName, &header);
  if (file == HFILE_ERROR) return;
  _lclose(file);
  int left = STRGPIXELOFCOORD(header.left, STRG_AXIS_X), right = STRGPIXELOFCOORD(header.right, STRG_AXIS_X);
  int top = STRGPIXELOFCOORD(header.top, STRG_AXIS_Y), bottom = STRGPIXELOFCOORD(header.bottom, STRG_AXIS_Y);
  // An empty or reversed rectangle, such as left 40 and right 40, leaves the window where it is;
  // the show state and selection below are still applied.
  if (right > left && bottom > top) MoveWindow(window, left, top, right - left, bottom - top, TRUE);
  DocShowStored(window, header.showState);
  if (HWND editor = SqlEditorOf(window)) {
    SendMessage(editor, EM_SETSEL, 0, static_cast<LPARAM>(header.selection));
    // Restoring the selection and placement must not make a freshly opened document look edited,
    // so both modified marks are cleared at the end.
    SendMessage(editor, EM_SETMODIFY, 0, 0);
  }
  doc->modified = 0;
}
