// ORVEK_INVARIANT(condition, "what it means"): the runtime check of an invariant a file
// header states. A broken invariant prints where and what on stderr and aborts, so a
// test run stops at the first corrupted state instead of at its consequences.
//
// The checks run in sanitizer builds (`make asan`, ORVEK_INVARIANTS_ALWAYS) and, in any
// build, when ORVEK_CHECK_INVARIANTS=1 or ORVEK_MOVE_BLOCKS=1 (the `.moving` test runs);
// otherwise each costs one test of a flag read once. The condition must have no side
// effects: it is not evaluated when the checks are off.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace win {

inline bool InvariantChecks() {
#if defined(ORVEK_INVARIANTS_ALWAYS)
  return true;
#else
  static const bool on = [] {
    for (const char* name : {"ORVEK_CHECK_INVARIANTS", "ORVEK_MOVE_BLOCKS"}) {
      const char* v = std::getenv(name);
      if (v && *v && std::strcmp(v, "0") != 0) return true;
    }
    return false;
  }();
  return on;
#endif
}

[[noreturn]] inline void InvariantBroken(const char* file, int line, const char* condition, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, what, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace win

#define ORVEK_INVARIANT(condition, what)                  \
  ((!::win::InvariantChecks() || (condition)) ? (void)0 \
                                              : ::win::InvariantBroken(__FILE__, __LINE__, #condition, what))
