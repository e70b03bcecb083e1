// The graph file's bytes, both ways (see grf_file.h).
#include <cstring>

#include "graph/grf_file.h"

namespace {

// Lays out a graph file as one run of bytes and takes such a run apart again, copying the packed
// structs as raw memory, so their member order and sizes are the format itself. GrfDecodeFile
// walks the parts in sequence and expects the description right after the last column, without
// looking at the header's offset. GrfDecodeDescription jumps by that offset instead and needs
// neither settings nor columns.
bool ValidVersion(WORD version) { return version >= 1 && version <= 98; }

// A text field ends inside its field whatever the file holds.
template <size_t N>
void EndText(char (&field)[N]) {
  field[N - 1] = '\0';
}

}  // namespace

std::string GrfEncodeFile(const GraphFileImage& image) {
  GraphFileHeader header{};
  header.version = ValidVersion(image.header.version) ? image.header.version : 1;
  size_t count = image.columns.size();
  // Two columns give 686 + 4 + 260 = 950, the position at which the description is appended below.
  header.descriptionOffset = static_cast<WORD>(GRF_FILE_SETTINGSEND + GRF_FILE_LISTHEAD + 130 * count);
  std::string description = image.description.substr(0, 254);
  header.descriptionLength = static_cast<WORD>(description.size());
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(&image.settings), sizeof image.settings);
  WORD head[2] = {static_cast<WORD>(count), image.numericCount};
  bytes.append(reinterpret_cast<const char*>(head), sizeof head);
  for (const GraphFileColumn& c : image.columns) bytes.append(reinterpret_cast<const char*>(&c), sizeof c);
  bytes += description;
  return bytes;
}

GrfDecode GrfDecodeFile(const BYTE* bytes, size_t size, GraphFileImage* image) {
  *image = GraphFileImage{};
  size_t at = 0;
  // Copies the next n bytes and moves on, or fails without moving. Since at never passes size, the
  // subtraction cannot wrap.
  auto take = [&](void* out, size_t n) {
    if (size - at < n) return false;
    std::memcpy(out, bytes + at, n);
    at += n;
    return true;
  };
  if (!take(&image->header, sizeof image->header) || !take(&image->settings, sizeof image->settings))
    return GrfDecode::Damaged;
  GraphFileSettings& s = image->settings;
  EndText(s.application);
  EndText(s.topic);
  EndText(s.item);
  EndText(s.title);
  EndText(s.xTitle);
  EndText(s.yTitle);
  if (s.background > 15) s.background = 7;
  // Read as signed words, so a stored count above 32767 turns negative and is refused below.
  SHORT head[2];
  if (!take(head, sizeof head)) return GrfDecode::Damaged;
  // A count the file cannot hold is refused before anything is allocated for it.
  if (head[0] < 0 || head[1] < 0 || head[1] > head[0]) return GrfDecode::Damaged;
  // Whole columns that still fit: 300 bytes left hold 300 / 130 = 2, so a count of 3 is refused.
  if ((size - at) / sizeof(GraphFileColumn) < static_cast<size_t>(head[0])) return GrfDecode::Damaged;
  image->numericCount = static_cast<WORD>(head[1]);
  image->columns.resize(static_cast<size_t>(head[0]));
  for (GraphFileColumn& c : image->columns) {
    // The result can be ignored because the check above made sure that all columns are there.
    take(&c, sizeof c);
    EndText(c.name);
    EndText(c.alias);
  }
  SHORT count = head[0];
  // -1 means no column. With three columns 0 to 2 are kept, and 3 becomes -1.
  if (s.labelColumn < -1 || s.labelColumn >= count) s.labelColumn = -1;
  if (s.legendColumn < -1 || s.legendColumn >= count) s.legendColumn = -1;
  if (!ValidVersion(image->header.version)) return GrfDecode::OldVersion;
  size_t length = image->header.descriptionLength;
  if (length) {
    // The declared length must be present in full even if the text is cut afterwards: 300 declared
    // with 280 bytes left is Damaged.
    if (size - at < length) return GrfDecode::Damaged;
    const char* text = reinterpret_cast<const char*>(bytes + at);
    // The text ends at its first NUL, and at 254 characters.
    length = strnlen(text, length < 254 ? length : 254);
    image->description.assign(text, length);
  }
  return GrfDecode::Ok;
}

bool GrfDecodeDescription(const BYTE* bytes, size_t size, std::string* description) {
  description->clear();
  GraphFileHeader header;
  if (size < sizeof header) return false;
  std::memcpy(&header, bytes, sizeof header);
  // An invalid version or a zero length is a success with an empty text, not a failure.
  if (!ValidVersion(header.version) || !header.descriptionLength) return true;
  // The offset is compared with size first, so that the subtraction after it cannot wrap.
  if (header.descriptionOffset == 0 || header.descriptionOffset > size ||
      size - header.descriptionOffset < header.descriptionLength)
    return false;
  const char* text = reinterpret_cast<const char*>(bytes + header.descriptionOffset);
  description->assign(text, strnlen(text, header.descriptionLength));
  return true;
}
