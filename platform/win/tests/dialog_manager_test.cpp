#include <gtest/gtest.h>
#include "platform/win/win.h"
TEST(DialogManager, Builds) { SUCCEED(); }
