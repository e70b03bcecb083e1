// Backend selection: ORVEK_BACKEND names the backend (default "headless"). Backends
// other than the headless one register a factory; a name nobody registered falls back
// to headless with a note on stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/win/src/user/user_internal.h"

namespace win::detail {

namespace {

class HeadlessBackend : public Backend {
 public:
  const char* Name() const override { return "headless"; }
  void PollInput() override {}
  bool WaitForInput(DWORD timeoutMs, bool forever) override {
    if (forever) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return true;
  }
};

struct Registered {
  const char* name;
  BackendFactory factory;
};

std::vector<Registered>& Factories() {
  static auto* v = new std::vector<Registered>;
  return *v;
}

std::unique_ptr<Backend>& Current() {
  static auto* b = new std::unique_ptr<Backend>;
  return *b;
}

}  // namespace

void RegisterBackend(const char* name, BackendFactory factory) {
  Factories().push_back({name, factory});
}

Backend& CurrentBackend() {
  auto& current = Current();
  if (!current) {
    const char* wanted = std::getenv("ORVEK_BACKEND");
    if (wanted && *wanted && std::strcmp(wanted, "headless") != 0) {
      for (auto& r : Factories())
        if (std::strcmp(r.name, wanted) == 0) current = r.factory();
      if (!current)
        std::fprintf(stderr, "orvek: no backend \"%s\" in this build; running headless\n",
                     wanted);
    }
    if (!current) current = std::make_unique<HeadlessBackend>();
  }
  return *current;
}

}  // namespace win::detail
