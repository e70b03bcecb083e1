// Ticks of the background fetch hand their record to the rows' slot and forget a record
// freed while they run.
#include <gtest/gtest.h>

#include "common/fetch_tick.h"

namespace {

struct Doc {
  int id;
};
using Tick = FetchTickScope<Doc>;
Tick* ticks = nullptr;

HWND Table(int n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + n)); }

TEST(FetchTick, TheInnermostTickHoldsItsTablesRecordUntilTheRecordIsFreed) {
  Doc a{1}, b{2};
  EXPECT_EQ(Tick::DocumentOf(ticks, Table(1)), nullptr);
  {
    Tick outer(ticks, Table(1), &a);
    EXPECT_EQ(Tick::DocumentOf(ticks, Table(1)), &a);
    EXPECT_EQ(Tick::DocumentOf(ticks, Table(2)), nullptr);
    {
      // Another window's timer run from a message box inside the first tick.
      Tick inner(ticks, Table(2), &b);
      EXPECT_EQ(Tick::DocumentOf(ticks, Table(2)), &b);
      EXPECT_EQ(Tick::DocumentOf(ticks, Table(1)), nullptr);  // only the innermost tick answers
      Tick::Forget(ticks, &a);                                 // the first window closed meanwhile
      EXPECT_FALSE(inner.DocumentFreed());
    }
    EXPECT_TRUE(outer.DocumentFreed());
    EXPECT_EQ(Tick::DocumentOf(ticks, Table(1)), nullptr);
  }
  EXPECT_EQ(Tick::DocumentOf(ticks, Table(2)), nullptr);
}

}  // namespace
