// ORVEK_INVARIANT stops a run at a broken invariant when the checks are on (the
// `.moving` runs and sanitizer builds) and costs nothing else when they are off.
#include "platform/win/invariant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Invariant, OnInTheMovingRunsAndAbortsWithWhereAndWhat) {
  const char* moving = std::getenv("ORVEK_MOVE_BLOCKS");
  if (moving && std::string(moving) == "1") {
    EXPECT_TRUE(win::InvariantChecks());
  }
  int evaluated = 0;
  auto broken = [&] {
    ++evaluated;
    return false;
  };
  if (win::InvariantChecks()) {
    EXPECT_DEATH(ORVEK_INVARIANT(broken(), "rows are numbered from 0"),
                 "invariant_test.cpp:[0-9]+: invariant broken: rows are numbered from 0 \\(broken\\(\\)\\)");
    ORVEK_INVARIANT(evaluated == 0, "a holding invariant passes");
  } else {
    ORVEK_INVARIANT(broken(), "not evaluated while the checks are off");
    EXPECT_EQ(evaluated, 0);
  }
}

}  // namespace
