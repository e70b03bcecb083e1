// libFuzzer target: any bytes given to OBXMCREATEOBJECT (stored blocks, picture values,
// anything else) make an object or are refused, and a made object serialises again.
#include <cstdint>
#include <vector>

#include "platform/objlib/objlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DWORD client = [] {
    OBXMCLIENTRECORD r{};
    return OBXMREGISTERCLIENT(&r);
  }();
  DWORD o = OBXMCREATEOBJECT(client, data, static_cast<DWORD>(size), 1);
  if (o) {
    std::vector<unsigned char> out(OBXMGETOBJECTSIZE(o));
    OBXMGETOBJECTBYTES(o, out.data(), static_cast<DWORD>(out.size()));
    RECT r;
    OBXMQUERYBOUNDS(o, &r);
    OBXMDELETEOBJECT(o);
  }
  return 0;
}
