// The idle answer of the SDL window, for tests that drive it with real X input
// (ORVEK_IDLE_ANSWER=1): another X client sends the window a client message
// "ORVEK_IDLE" with a token, after the input it sent; once the program has handled
// everything that came before the message and waits for more, the window's property
// "ORVEK_IDLE" is set to the token. X keeps the order of the input and the message, so
// the answer means every step before it has landed (shown on the window too).
// States: off (no variable, or no X) -> listening -> asked (a token waits) -> listening.
#pragma once

#include <SDL.h>

namespace win::detail {

class SdlIdleProbe {
 public:
  // Listens when ORVEK_IDLE_ANSWER=1; says on standard error why it cannot.
  void Start(SDL_Window* window);
  // Takes the request out of a window-system event; true when it was one.
  bool Take(const SDL_SysWMmsg* msg);
  // Called as the program is about to wait with nothing left to do.
  void AnswerIfAsked();

 private:
  bool listening_ = false, asked_ = false;
  void* display_ = nullptr;
  unsigned long window_ = 0, atom_ = 0;
  long token_ = 0;
};

}  // namespace win::detail
