// libFuzzer target: typed texts and pictures through the number and date conversions.
// The input is "text\0picture"; nothing may crash or write past the destination.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/toolslib/toolslib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  std::string text = in.substr(0, nul);
  std::string picture = nul == std::string::npos ? std::string() : in.substr(nul + 1);
  picture = picture.c_str();
  char out[64];
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = text.c_str();
  d.lpszPicture = picture.c_str();
  d.lpszDest = out;
  d.wDestSize = sizeof out;
  if (ToolsParseNumberPicture(&d)) {
    d.wKind = TCK_PICTURE;
    ToolsFormatNumber(&d);
  }
  ToolsConvInit(&d);
  d.lpszSource = text.c_str();
  d.lpszPicture = picture.c_str();
  d.lpszDest = out;
  d.wDestSize = sizeof out;
  d.wKind = TCK_DATETIME;
  if (ToolsParseDateTimePicture(&d) || ToolsParseDateTime(&d)) {
    d.lpszOutPicture = picture.c_str();
    ToolsFormatDateTime(&d);
  }
  std::string pic = picture;
  pic.resize(pic.size() + 1);
  ToolsPreparePicture(pic.data());
  ToolsValidateNumPicture(pic.data());
  ToolsCheckDatePicture(picture.c_str());
  return 0;
}
