// Windows-1252 strings: collation, wsprintf, case, character classes, code pages; atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace {

// Runs the byte-string calls of the Windows layer against fixed expectations, mostly as tables of
// input and wanted result. Text goes in as raw Windows-1252 bytes, so accented letters are written
// as hex escapes and results are compared byte for byte. The collation, formatting, case and code
// page tests only pass text in and look at what comes back. The atom tests are sequences instead:
// adds and deletes move a reference count, so their order matters, and each string atom added is
// deleted as often as it was added.
TEST(Collation, SortsAsTheAnsiCollation) {
  // Base letters first, then accents, then case (lower first); ß weighs as "ss".
  const std::vector<std::string> sorted = {
      "-x", "1x", "a", "A", "\xE4", "\xC4", "ab", "Ab", "\xE4" "b", "b", "B",
      "Mueller", "Mull", "muller", "Muller", "M\xFCller",
      "Strase", "Strasse", "Stra\xDF" "e", "zebra", "Zebra"};
  std::vector<std::string> shuffled(sorted.rbegin(), sorted.rend());
  // Starts the reversed list at its eighth entry, "muller", so the sort gets neither a sorted nor
  // a purely reversed input. The list must keep at least seven entries for this iterator to be
  // valid.
  std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
  std::sort(shuffled.begin(), shuffled.end(),
            [](const std::string& x, const std::string& y) { return lstrcmp(x.c_str(), y.c_str()) < 0; });
  EXPECT_EQ(shuffled, sorted);
  // Checks neighbours in both directions, as the sort only asks whether a result is below zero: no
  // two entries may weigh the same, and swapping the arguments must swap the sign.
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_LT(lstrcmp(sorted[i].c_str(), sorted[i + 1].c_str()), 0) << sorted[i];
    EXPECT_GT(lstrcmp(sorted[i + 1].c_str(), sorted[i].c_str()), 0) << sorted[i];
  }
  EXPECT_EQ(lstrcmp("Gleich", "Gleich"), 0);
}

TEST(Collation, CaseInsensitiveKeepsAccents) {
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"\xC4RGER", "\xE4rger", 0}, {"sysadm.systables", "SYSADM.SYSTABLES", 0},
      {"a", "\xE4", -1},           {"Zebra", "apfel", 1},
      {"b", "A", 1},               {"", "a", -1},
      {"\x9A", "\x8A", 0},          // š and Š
  };
  for (const auto& c : cases) {
    int r = lstrcmpi(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since only its sign matters: 5 gives 1 - 0 = 1, -3 gives 0
    // - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

// Formats through wsprintf and checks for each call that the returned count equals the length of
// the text. EXPECT is needed here: the ASSERT macros return without a value and do not compile in
// a function that returns a string.
template <class... A>
std::string Fmt(const char* format, A... args) {
  char out[1100];
  int n = wsprintf(out, format, args...);
  EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
  return out;
}

TEST(Wsprintf, WindowsFormats) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Fmt("%d|%i", -42, 7), "-42|7"},
      {Fmt("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
      {Fmt("%u", 4294967295u), "4294967295"},
      {Fmt("%x %X %#x", 255, 0xABCD, 255), "ff ABCD 0xff"},
      {Fmt("%4X|%04X", 0x1A, 0x1A), "  1A|001A"},
      {Fmt("%ld %lu %lx", static_cast<LONG>(-100000), static_cast<DWORD>(100000), static_cast<DWORD>(0xDEADBEEF)),
       "-100000 100000 deadbeef"},
      {Fmt("%c%c", 'O', 'k'), "Ok"},
      {Fmt("%s.%s", "SYSADM", "SYSTABLES"), "SYSADM.SYSTABLES"},
      {Fmt("%.2s|%-6s|%6s", "abc", "ab", "ab"), "ab|ab    |    ab"},
      {Fmt("%ls", "far"), "far"},
      {Fmt("%02d/%02d/%04d", 1, 2, 2026), "01/02/2026"},
      {Fmt("%%%dc", 5), "%5c"},
      {Fmt("100%"), "100%"},
      {Fmt("%s", static_cast<const char*>(nullptr)), "(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  std::string longText(2000, 'x');
  // 1023 characters and the NUL make 1024 bytes, which fits the 1100-byte buffer in Fmt.
  EXPECT_EQ(Fmt("%s", longText.c_str()).size(), 1023u);  // cut as Windows cuts
}

TEST(AnsiText, CaseClassesAndSteps) {
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
  // and "e" is one. ß has no single-byte capital and stays as it is; \xFF pairs with \x9F and \x9A
  // with \x8A, so a fixed offset of 0x20 would not do.
  char text[] = "stra\xDF" "e \xE4\xF6\xFC \xFF \x9A x1";
  AnsiUpper(text);
  EXPECT_STREQ(text, "STRA\xDF" "E \xC4\xD6\xDC \x9F \x8A X1");
  AnsiLower(text);
  EXPECT_STREQ(text, "stra\xDF" "e \xE4\xF6\xFC \xFF \x9A x1");
  char part[] = "abcd";
  EXPECT_EQ(AnsiUpperBuff(part, 2), 2u);
  EXPECT_STREQ(part, "ABcd");
  EXPECT_EQ(AnsiUpperBuff(part, 0), 0u);
  // A pointer value that fits in one byte is taken as a character, not an address, and the
  // converted character comes back the same way.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t{0xE4}))), 0xC4u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiLower(reinterpret_cast<LPSTR>(uintptr_t{'Q'}))),
            static_cast<uintptr_t>('q'));

  // \xD7, the multiplication sign, lies among the accented capitals but is no letter, so a plain
  // range test would fail here. ß counts as lower case although it has no capital.
  struct Class {
    char c;
    bool alpha, alnum, upper, lower;
  } classes[] = {{'a', 1, 1, 0, 1},     {'Z', 1, 1, 1, 0},      {'5', 0, 1, 0, 0},
                 {'\xC4', 1, 1, 1, 0},  {'\xDF', 1, 1, 0, 1},   {'\xD7', 0, 0, 0, 0},
                 {'-', 0, 0, 0, 0},     {'\x8A', 1, 1, 1, 0}};
  for (const auto& k : classes) {
    EXPECT_EQ(!!IsCharAlpha(k.c), k.alpha) << int(k.c);
    EXPECT_EQ(!!IsCharAlphaNumeric(k.c), k.alnum) << int(k.c);
    EXPECT_EQ(!!IsCharUpper(k.c), k.upper) << int(k.c);
    EXPECT_EQ(!!IsCharLower(k.c), k.lower) << int(k.c);
  }
  EXPECT_FALSE(IsDBCSLeadByte(0x81));
  const char s[] = "ab";
  EXPECT_EQ(AnsiNext(s), s + 1);
  EXPECT_EQ(AnsiNext(s + 2), s + 2);  // stays on the NUL
  EXPECT_EQ(AnsiPrev(s, s + 1), s);
  EXPECT_EQ(AnsiPrev(s, s), s);

  char buf[8];
  // The size counts the NUL: 4 leaves room for three characters.
  EXPECT_STREQ(lstrcpyn(buf, "abcdefghij", 4), "abc");
  EXPECT_EQ(lstrlen(lstrcat(lstrcpy(buf, "ab"), "cd")), 4);
  EXPECT_EQ(lstrlen(nullptr), 0);
}

TEST(CodePages, Oem858AndUtf8) {
  struct Pair {
    unsigned char ansi, oem;
  } pairs[] = {{0xE4, 0x84}, {0xC4, 0x8E}, {0xDF, 0xE1}, {0xDC, 0x9A}, {0xE9, 0x82}, {0xA0, 0xFF}};
  for (const auto& p : pairs) {
    char a[2] = {static_cast<char>(p.ansi), 0}, o[2];
    AnsiToOem(a, o);
    EXPECT_EQ(static_cast<unsigned char>(o[0]), p.oem) << int(p.ansi);
    char back[2];
    OemToAnsi(o, back);
    EXPECT_EQ(static_cast<unsigned char>(back[0]), p.ansi);
  }
  // Every Latin-1 character and the euro sign survive the round trip through code page 858.
  for (int c = 0xA0; c <= 0xFF; ++c) {
    // The Buff calls take a length, so single characters without a NUL will do. The result is
    // compared as unsigned char because a signed char would turn 0xE4 into -28.
    char a = static_cast<char>(c), o, back;
    AnsiToOemBuff(&a, &o, 1);
    OemToAnsiBuff(&o, &back, 1);
    EXPECT_EQ(static_cast<unsigned char>(back), c);
  }
  char o[4];
  AnsiToOem("\x80\x93", o);  // the euro sign has its place; a curly quote has none
  EXPECT_STREQ(o, "\xD5\"");
  OemToAnsi("\xD5", o);
  EXPECT_STREQ(o, "\x80");
  char a[4];
  OemToAnsi("\xC4\xB3", a);  // box drawing has no place in 1252
  EXPECT_STREQ(a, "-|");

  EXPECT_EQ(win::Utf8FromAnsi("\xE4\x80 ok"), "\xC3\xA4\xE2\x82\xAC ok");
  // A well-formed character without a Windows-1252 form gives one "?", while the overlong pair
  // gives one for each of its two bytes.
  struct Utf {
    std::string utf8, ansi;
  } utf[] = {{"\xC3\xA4\xE2\x82\xAC", "\xE4\x80"},
             {"\xE6\x97\xA5", "?"},      // no Windows-1252 form
             {"\xC3", "?"},              // cut short
             {"\xC0\xAF", "??"},         // overlong
             {"a\xFF" "b", "a?b"},
             {"\xC2\x81", "\x81"}};      // an unassigned byte keeps its C1 code point
  for (const auto& u : utf) EXPECT_EQ(win::AnsiFromUtf8(u.utf8), u.ansi);
}

TEST(Atoms, CountedCaseInsensitiveAndIntegerAtoms) {
  ATOM a = AddAtom("Orvek:Table");
  // String atoms start at 0xC000; the values below are left to integer atoms.
  ASSERT_GE(a, 0xC000);
  // Another spelling finds the same atom and raises its count to 2, but the name keeps the
  // spelling of the first add. That is why two deletes are needed before the atom is gone.
  EXPECT_EQ(AddAtom("ORVEK:TABLE"), a);
  EXPECT_EQ(FindAtom("orvek:table"), a);
  char name[64];
  EXPECT_EQ(GetAtomName(a, name, sizeof name), 11u);
  EXPECT_STREQ(name, "Orvek:Table");
  // A buffer of 4 gets three characters and the NUL, and the NUL is not counted in the result.
  EXPECT_EQ(GetAtomName(a, name, 4), 3u);
  EXPECT_STREQ(name, "Orv");
  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(FindAtom("Orvek:Table"), a);  // one reference left
  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(FindAtom("Orvek:Table"), 0);
  EXPECT_EQ(DeleteAtom(a), a);  // no longer an atom
  EXPECT_EQ(GetAtomName(a, name, sizeof name), 0u);

  // Integer atoms keep their own number, given as a value or as "#" and decimal digits. 0xBFFF is
  // the last one; 0xC000, which is 49152, is refused in both forms, as is an empty name.
  struct Int {
    LPCSTR name;
    ATOM atom;
  } ints[] = {{MAKEINTATOM(100), 100}, {"#100", 100}, {MAKEINTATOM(0xBFFF), 0xBFFF},
              {MAKEINTATOM(0xC000), 0}, {"#49152", 0}, {"", 0}};
  for (const auto& i : ints) EXPECT_EQ(AddAtom(i.name), i.atom);
  EXPECT_EQ(GetAtomName(100, name, sizeof name), 4u);
  EXPECT_STREQ(name, "#100");
  // A name of 256 characters is one over the limit of 255.
  EXPECT_EQ(AddAtom(std::string(256, 'n').c_str()), 0);
}

TEST(Atoms, GlobalTableIsSeparateAndCounted) {
  ATOM g = GlobalAddAtom("Orvek|Query1");
  ASSERT_NE(g, 0);
  EXPECT_EQ(FindAtom("Orvek|Query1"), 0);  // not in the module's own table
  // The second add makes two references, so the atom must outlive the first delete and be gone
  // after the second.
  EXPECT_EQ(GlobalAddAtom("orvek|query1"), g);
  EXPECT_EQ(GlobalDeleteAtom(g), 0);
  EXPECT_EQ(GlobalFindAtom("ORVEK|QUERY1"), g);
  char name[32];
  EXPECT_EQ(GlobalGetAtomName(g, name, sizeof name), 12u);
  EXPECT_EQ(GlobalDeleteAtom(g), 0);
  EXPECT_EQ(GlobalFindAtom("Orvek|Query1"), 0);
}

}  // namespace
