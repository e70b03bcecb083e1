// libFuzzer target: a stored context block, then the same bytes as an expression text.
// Neither may crash; a block that loads must save to bytes that load again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HEXPRCTX c = XEVCREATEEC(nullptr, nullptr, nullptr, XEV_SERVER_SQLITE);
  FUNDEFINEFUNCTIONS(c);
  if (XEVSETECCONTENTS(c, static_cast<DWORD>(size), data, 1, nullptr)) {
    std::vector<uint8_t> again(XEVGETECBLOCKSIZE(c, 1));
    XEVGETECBLOCK(c, again.data(), static_cast<DWORD>(again.size()));
    HEXPRCTX d = XEVCREATEEC(nullptr, nullptr, nullptr, XEV_SERVER_POSTGRES);
    if (!XEVSETECCONTENTS(d, static_cast<DWORD>(again.size()), again.data(), 1, nullptr)) __builtin_trap();
    for (WORD i = 0; i < XEVGETEXPRESSIONCOUNT(d); ++i) {
      char buffer[256];
      XEVGETEXTENDEDTEXT(d, XEVHEXPFROMORDINAL(d, i), XEV_EXT_SQL, sizeof buffer, buffer);
      XEVEVALUATEEXPRESSION(d, XEVHEXPFROMORDINAL(d, i), buffer, sizeof buffer);
    }
    XEVDESTROYEC(d);
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  EXPRERROR error;
  if (HEXPR e = XEVPARSESTRING(c, text.c_str(), nullptr, &error, nullptr)) {
    char buffer[256];
    XEVGETEXTENDEDTEXT(c, e, XEV_EXT_SQL, sizeof buffer, buffer);
    XEVEVALUATEEXPRESSION(c, e, buffer, sizeof buffer);
  }
  XEVDESTROYEC(c);
  return 0;
}
