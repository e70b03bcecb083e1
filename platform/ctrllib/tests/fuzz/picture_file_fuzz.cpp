// libFuzzer target: any file given to CtrlLoadPicture is loaded or refused.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ctrllib/ctrllib.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = orvek_fuzz::ProcessFolder("ctrllib_picture_fuzz") + "/input";
  orvek_fuzz::WriteFile(path, data, size);
  CtrlPicture slot{};
  if (CtrlLoadPicture(&slot, path.c_str())) CtrlFreePicture(slot.hPicture);
  return 0;
}
