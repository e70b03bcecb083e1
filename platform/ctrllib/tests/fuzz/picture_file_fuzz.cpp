// libFuzzer target: any file given to CtrlLoadPicture is loaded or refused.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ctrllib/ctrllib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/ctrllib_picture_fuzz_" + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CtrlPicture slot{};
  if (CtrlLoadPicture(&slot, path.c_str())) CtrlFreePicture(slot.hPicture);
  return 0;
}
