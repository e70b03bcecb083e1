// Backend selection: ORVEK_BACKEND names the backend (default "headless"). Backends
// other than the headless one register a factory; a name nobody registered falls back
// to headless with a note on stderr.
//
// The headless backend has no window; it takes the screen's damage before each wait (so
// the invariant builds check it there), and while presents are recorded it shows that
// damage in a frame in memory through the display backends' present path, at most once
// per 16.7 ms of the clock while busy and before each wait.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/win/automation.h"
#include "platform/win/src/backends/screen_present.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_gdi.h"

namespace win::detail {

namespace {

std::function<void(const automation::PresentNote&)>& PresentLog() {
  static auto* log = new std::function<void(const automation::PresentNote&)>;
  return *log;
}

class HeadlessBackend : public Backend {
 public:
  const char* Name() const override { return "headless"; }
  void PollInput() override {
    // Counted in thirds of a millisecond, in which a frame of 16.7 ms is 50.
    if (PresentLog() && static_cast<int32_t>(Now() * 3 - nextPresent_) >= 0) Present();
  }
  bool WaitForInput(DWORD timeoutMs, bool forever) override {
    BeforeWait();
    if (forever) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return true;
  }
  void BeforeWait() override {
    if (PresentLog()) {
      Present();
      return;
    }
    RECT ignored[1];
    WinTakeScreenDamage(ignored, 1);
  }

 private:
  void Present() {
    DWORD now = Now();
    nextPresent_ = now * 3 + 50;
    int w = 0, h = 0;
    WinScreenPixels(&w, &h, nullptr);
    bool whole = w != frameWidth_ || h != frameHeight_;
    if (whole) frame_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0), frameWidth_ = w, frameHeight_ = h;
    Frame f{reinterpret_cast<uint8_t*>(frame_.data()), w * 4, w, h, 1};
    size_t bytes = PresentDamage(f, whole, &shown_);
    if (auto& log = PresentLog()) log(automation::PresentNote{now, bytes, static_cast<int>(shown_.size())});
  }

  DWORD nextPresent_ = 0;  // in thirds of a millisecond
  std::vector<uint32_t> frame_;
  int frameWidth_ = 0, frameHeight_ = 0;
  std::vector<RECT> shown_;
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

namespace win::automation {
void RecordPresents(std::function<void(const PresentNote&)> log) { win::detail::PresentLog() = std::move(log); }
}  // namespace win::automation
