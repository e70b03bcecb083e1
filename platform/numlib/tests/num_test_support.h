// DbNumbers from and to their text, for the number tests' tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/numlib/numlib.h"

namespace numtest {

inline DbNumber FromText(const char* t) {
  DbNumber n;
  EXPECT_TRUE(NumFromText(t, &n)) << t;
  return n;
}

inline std::string Text(const DbNumber& n) {
  char buf[NUM_TEXT_MAX];
  NumToText(&n, buf, sizeof buf);
  return buf;
}

}  // namespace numtest
