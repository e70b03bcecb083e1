// The graph file (.JGT): a 40-byte header, the 646-byte settings, the column list
// (count, numeric count, then per column its name, alias and flags) and the description,
// little-endian words and zero-padded texts throughout. The codec works on bytes so that
// the reader can be fed anything: it refuses a file whose parts are short or whose column
// counts are impossible, and takes what it keeps into bounds (texts end at their field, a
// description longer than 254 characters is cut, an index outside the list becomes -1, a
// background outside 0-15 becomes 7).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

#pragma pack(push, 1)
struct GraphFileHeader {
  WORD version;            // 1..98 valid
  WORD descriptionOffset;  // 686 + 4 + 130 × count
  WORD descriptionLength;
  BYTE reserved[34];
};
struct GraphFileSettings {
  char application[128];
  char topic[128];
  char item[128];
  SHORT rect[4];
  WORD showState;
  WORD background;
  WORD chartType;
  WORD options;
  WORD statistics;
  char title[80];
  char xTitle[80];
  char yTitle[80];
  SHORT labelColumn;
  SHORT legendColumn;
};
struct GraphFileColumn {
  char name[64];
  char alias[64];
  WORD flags;
};
#pragma pack(pop)
static_assert(sizeof(GraphFileHeader) == 40 && offsetof(GraphFileHeader, descriptionLength) == 4);
static_assert(sizeof(GraphFileSettings) == 646 && offsetof(GraphFileSettings, rect) == 384 &&
              offsetof(GraphFileSettings, showState) == 392 && offsetof(GraphFileSettings, background) == 394 &&
              offsetof(GraphFileSettings, chartType) == 396 && offsetof(GraphFileSettings, options) == 398 &&
              offsetof(GraphFileSettings, statistics) == 400 && offsetof(GraphFileSettings, title) == 402 &&
              offsetof(GraphFileSettings, xTitle) == 482 && offsetof(GraphFileSettings, yTitle) == 562 &&
              offsetof(GraphFileSettings, labelColumn) == 642 && offsetof(GraphFileSettings, legendColumn) == 644);
static_assert(sizeof(GraphFileColumn) == 130);

#define GRF_FILE_SETTINGSEND 686  // header and settings
#define GRF_FILE_LISTHEAD 4

// A graph file as its parts.
struct GraphFileImage {
  GraphFileHeader header{};
  GraphFileSettings settings{};
  WORD numericCount = 0;
  std::vector<GraphFileColumn> columns;
  std::string description;  // at most 254 characters
};

enum class GrfDecode {
  Ok,
  OldVersion,  // read, but the version is outside 1..98: the description is not taken
  Damaged,     // a part is short, or a count is impossible
};

// The bytes of a file: the header's offset and length follow the columns and the
// description (cut to 254 characters); an invalid version is written as 1.
std::string GrfEncodeFile(const GraphFileImage& image);
GrfDecode GrfDecodeFile(const BYTE* bytes, size_t size, GraphFileImage* image);
// The description as the header's offset and length find it ("" when it has none), cut to
// size - 1 characters; false when the header cannot be read or the description is short.
bool GrfDecodeDescription(const BYTE* bytes, size_t size, std::string* description);
