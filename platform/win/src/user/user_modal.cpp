// The one modal message loop (user_internal.h): its turn order is the contract every
// modal UI of the layer relies on, so it is written once.
#include "platform/win/src/user/user_internal.h"

namespace win::detail {

ModalEnd RunModalLoop(const ModalLoop& loop) {
  auto running = [&] { return !loop.running || loop.running(); };
  for (;;) {
    if (!running()) return ModalEnd::kNotRunning;
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (loop.idle) {
        loop.idle();
        if (!running()) return ModalEnd::kNotRunning;
      }
      if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return ModalEnd::kQuit;
    }
    if (loop.filter >= 0 && CallMsgFilter(&m, loop.filter)) continue;
    ModalStep step = loop.handle ? loop.handle(m) : ModalStep::kDispatch;
    if (step == ModalStep::kStop) return ModalEnd::kStopped;
    if (step == ModalStep::kDispatch) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

}  // namespace win::detail
