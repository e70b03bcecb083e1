// Saving a graph into its file and reading it back into the window's records; the
// description of a file for the kernel's file lists. Files are replaced whole: the bytes
// go to a temporary file beside the target, which is renamed over it only when all of
// them were written, so a failed save leaves the old file as it was.
#include "graph/grf_file.h"

#include <cstring>

#include "common/document_window.h"
#include "common/file_bytes.h"
#include "graph/chartdoc.h"
#include "graph/grf_resource.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/win_kernel.h"

namespace {

// Moves a graph between the window's records (settings, column list, description handle) and a
// GraphFileImage, which the codec turns into bytes and back. Saving goes through ImageOf and
// GrfEncodeFile and ends with the replacement of the target. Loading decodes first, then allocates
// the column list and the description, and only after that touches the settings, so a failed load
// leaves the window's records as they were. Saving and loading both need the window's settings
// record to exist; reading a description needs no window.
template <size_t N, size_t M>
void CopyField(char (&to)[N], const char (&from)[M]) {
  // A record field and its file field must have the same size, so layouts that drift apart stop
  // the build instead of cutting a text.
  static_assert(N == M);
  std::memcpy(to, from, N);
  to[N - 1] = '\0';
}

GraphFileImage ImageOf(const GraphSettings* s, const GraphColumnList* list) {
  GraphFileImage image;
  image.header.version = s->version;
  GraphFileSettings& f = image.settings;
  CopyField(f.application, s->link.application);
  CopyField(f.topic, s->link.topic);
  CopyField(f.item, s->link.item);
  for (int i = 0; i < 4; ++i) f.rect[i] = s->rect[i];
  f.showState = s->showState;
  f.background = s->background;
  f.chartType = s->chartType;
  f.options = s->options;
  f.statistics = s->statistics;
  CopyField(f.title, s->title);
  CopyField(f.xTitle, s->xTitle);
  CopyField(f.yTitle, s->yTitle);
  f.labelColumn = s->labelColumn;
  f.legendColumn = s->legendColumn;
  // Without a column list the image keeps no columns and a numeric count of 0, which still encodes
  // as a complete, empty list.
  if (list) {
    image.numericCount = list->numericCount;
    for (WORD i = 0; i < list->count; ++i) {
      GraphFileColumn c{};
      CopyField(c.name, list->entries[i].name);
      CopyField(c.alias, list->entries[i].alias);
      c.flags = list->entries[i].flags;
      image.columns.push_back(c);
    }
  }
  char text[GRF_DESCRIPTIONMAX + 1];
  DocCopyText(s->description, text, sizeof text);
  image.description = text;
  return image;
}

std::string HostPathOf(LPCSTR fileName) {
  OFSTRUCT of{};
  // OF_PARSE only works out the full path and opens nothing, so the target need not exist yet.
  if (!fileName || !fileName[0] || OpenFile(fileName, &of, OF_PARSE) == HFILE_ERROR) return "";
  return win::HostPath(of.szPathName);
}

}  // namespace

BOOL GrfIsValidVersion(WORD version) { return version >= 1 && version <= 98; }

BOOL GrfWriteFile(HWND window, LPCSTR fileName) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!s) return FALSE;
  // The record itself is corrected, so the window and its file agree: 0 or 99 becomes 1 in both.
  if (!GrfIsValidVersion(s->version)) s->version = 1;
  std::string target = HostPathOf(fileName);
  if (target.empty()) return FALSE;
  std::string bytes = GrfEncodeFile(ImageOf(s, GrfColumnListOf(window)));
  win::FileReplacement file(target);
  if (file.ok() && file.Write(bytes) && file.Commit()) return TRUE;
  file.Abandon();
  return FALSE;
}

BOOL GrfReadFile(HWND window, LPCSTR fileName) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!s) return FALSE;
  std::vector<BYTE> bytes;
  if (!LoadFileBytes(fileName, &bytes)) return FALSE;
  GraphFileImage image;
  GrfDecode read = GrfDecodeFile(bytes.data(), bytes.size(), &image);
  // Only Damaged stops the load. OldVersion goes on with the settings and columns, and its
  // description is empty.
  if (read == GrfDecode::Damaged) return FALSE;
  GraphColumnList* list = GrfAllocColumnList(static_cast<WORD>(image.columns.size()));
  if (!list) return FALSE;
  list->numericCount = image.numericCount;
  for (size_t i = 0; i < image.columns.size(); ++i) {
    CopyField(list->entries[i].name, image.columns[i].name);
    CopyField(list->entries[i].alias, image.columns[i].alias);
    list->entries[i].flags = image.columns[i].flags;
  }
  HGLOBAL description = DocStoreText(nullptr, image.description.c_str());
  // The list does not belong to the window yet, so it has to be freed here.
  if (!description) {
    GrfFreeColumnList(list);
    return FALSE;
  }
  if (read == GrfDecode::OldVersion)
    GrfMessage(window, IDS_GRF_OLDVERSION, IDS_GRF_WARNINGCAPTION, MB_ICONSTOP, nullptr, STRG_MESSAGEBOX5);
  const GraphFileSettings& f = image.settings;
  s->version = image.header.version;
  CopyField(s->link.application, f.application);
  CopyField(s->link.topic, f.topic);
  CopyField(s->link.item, f.item);
  for (int i = 0; i < 4; ++i) s->rect[i] = f.rect[i];
  // Values above 2 fall back to 0, the restored state: a stored 7 opens as a normal window.
  s->showState = f.showState <= 2 ? f.showState : 0;
  s->background = f.background;
  s->chartType = f.chartType;
  s->options = f.options;
  s->statistics = f.statistics;
  CopyField(s->title, f.title);
  CopyField(s->xTitle, f.xTitle);
  CopyField(s->yTitle, f.yTitle);
  s->labelColumn = f.labelColumn;
  s->legendColumn = f.legendColumn;
  if (s->description) GlobalFree(s->description);
  s->description = description;
  // From here the window owns the list, and FreeRecords releases it.
  GrfSetColumnList(window, list);
  return TRUE;
}

int GrfReadDescription(LPCSTR fileName, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so each failure below leaves the caller an empty string. A file that has no
  // description still counts as read and returns 1.
  buffer[0] = '\0';
  std::vector<BYTE> bytes;
  std::string text;
  if (!LoadFileBytes(fileName, &bytes) || !GrfDecodeDescription(bytes.data(), bytes.size(), &text)) return 0;
  lstrcpyn(buffer, text.c_str(), size);
  return 1;
}
