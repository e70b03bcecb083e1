// The records are exchanged with the kernel byte for byte: their layouts are checked by
// static_assert in the header; here the 16-bit handle fields keep the handle values.
#include "platform/appkrn/appkrn_protocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DocProtocol, HandleFieldsHoldTheSixteenBitHandleValue) {
  DocTypeInfo info;
  std::memset(&info, 0, sizeof info);
  info.accelerators = WordToHandle<HACCEL>(0x1234);
  BYTE raw[sizeof info];
  std::memcpy(raw, &info, sizeof info);
  EXPECT_EQ(raw[30], 0x34);
  EXPECT_EQ(raw[31], 0x12);
  EXPECT_EQ(HACCEL(info.accelerators), WordToHandle<HACCEL>(0x1234));
}

}  // namespace
