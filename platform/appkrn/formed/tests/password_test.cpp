// The design password field (salted slow hash) and the kernel's text scrambler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/appkrn/appkrn_formed.h"

namespace {

TEST(DesignPassword, OnlyTheRightPasswordOpensTheField) {
  BYTE field[CYPH_PASSWORDFIELD];
  ASSERT_TRUE(CYPHHASHPASSWORD("geheim", field, sizeof field));
  EXPECT_TRUE(CYPHHASPASSWORD(field, sizeof field));
  EXPECT_TRUE(CYPHCHECKPASSWORD("geheim", field, sizeof field));
  for (const char* wrong : {"Geheim", "geheim ", "gehei", "", "geheimX"}) EXPECT_FALSE(CYPHCHECKPASSWORD(wrong, field, sizeof field)) << wrong;
  // The field does not hold the password or any plain part of it.
  EXPECT_EQ(memmem(field, sizeof field, "geh", 3), nullptr);

  // Salted: the same password gives different fields, and each opens with it.
  BYTE again[CYPH_PASSWORDFIELD], third[CYPH_PASSWORDFIELD];
  ASSERT_TRUE(CYPHHASHPASSWORD("geheim", again, sizeof again));
  ASSERT_TRUE(CYPHHASHPASSWORD("geheim", third, sizeof third));
  EXPECT_FALSE(memcmp(field, again, sizeof field) == 0 && memcmp(field, third, sizeof field) == 0);
  EXPECT_TRUE(CYPHCHECKPASSWORD("geheim", again, sizeof again));
}

TEST(DesignPassword, EmptyDamagedAndShortFields) {
  BYTE field[CYPH_PASSWORDFIELD];
  memset(field, 0x55, sizeof field);
  ASSERT_TRUE(CYPHHASHPASSWORD("", field, sizeof field));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), sizeof field), std::string(sizeof field, '\0'));
  EXPECT_FALSE(CYPHHASPASSWORD(field, sizeof field));
  EXPECT_TRUE(CYPHCHECKPASSWORD("", field, sizeof field));
  EXPECT_TRUE(CYPHCHECKPASSWORD(nullptr, field, sizeof field));
  EXPECT_FALSE(CYPHCHECKPASSWORD("x", field, sizeof field));

  // A field this kernel did not write (an old scrambled one, a damaged file) opens with
  // no guess, the empty one included.
  BYTE damaged[CYPH_PASSWORDFIELD] = {'K', 'L', 'E', 'M', 0, 0, 0, 0, 0};
  EXPECT_TRUE(CYPHHASPASSWORD(damaged, sizeof damaged));
  for (const char* guess : {"", "KLEM", "geheim"}) EXPECT_FALSE(CYPHCHECKPASSWORD(guess, damaged, sizeof damaged));

  EXPECT_FALSE(CYPHHASHPASSWORD("x", field, CYPH_PASSWORDFIELD - 1));
  EXPECT_FALSE(CYPHCHECKPASSWORD("x", field, CYPH_PASSWORDFIELD - 1));
  EXPECT_FALSE(CYPHHASHPASSWORD("x", nullptr, CYPH_PASSWORDFIELD));
}

TEST(TextScrambler, SecondCallRestoresAndNoByteBecomesNul) {
  for (const char* plain : {"", "a", "ABCDEFGH", "\x01\xff\x80", "zz"}) {
    char text[12] = {};
    strncpy(text, plain, sizeof text - 1);
    text[9] = '!';  // beyond the length: left alone
    CYPHENCODEDECODE(text, "KEYTEXTS", 8);
    EXPECT_EQ(strlen(text), strlen(plain) > 8 ? 8 : strlen(plain)) << plain;
    if (*plain) {
      EXPECT_NE(std::string(text), std::string(plain));
    }
    CYPHENCODEDECODE(text, "KEYTEXTS", 8);
    EXPECT_STREQ(text, plain);
    EXPECT_EQ(text[9], '!');
  }
}

}  // namespace
