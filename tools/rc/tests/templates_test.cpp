// The binary forms the compiler writes: dialog, menu and accelerator templates,
// string blocks and data, byte for byte.
#include <gtest/gtest.h>

#include "tools/rc/tests/rc_fixture.h"

using rc::ResourceKey;
using namespace rctest;

namespace {

// Compiles small scripts and compares the resulting bytes with a template written out by hand
// through Expect, or with texts split by BlockStrings. Resources are looked up by upper-case name
// or by number, since script names are stored in upper case. Expected values are literal numbers
// rather than the compiler's own constants, so that a wrong constant shows up. This one is
// WS_CHILD (0x40000000) with WS_VISIBLE (0x10000000), the bits a control has before its own style
// is applied.
constexpr uint32_t kChildVisible = 0x50000000;

TEST(RcTemplates, DialogWithFontClassAndCustomControls) {
  auto res = CompileText(
      "#define IDC_LIST 1001\n"
      "RPXDLGBX DIALOG 10, 20, 200, -1\n"
      "STYLE 0x90C800C0\n"
      "CAPTION \"Rahmen für Block\"\n"
      "CLASS \"BorDlgQZDialog21\"\n"
      "FONT 8, \"MS Sans Serif\"\n"
      "MENU BoxMenu\n"
      "BEGIN\n"
      "  CONTROL \"\", IDC_LIST, \"QZListBox21\", WS_TABSTOP | NOT WS_VISIBLE, 1, 2, 3, 4\n"
      "  CONTROL \"x\", 5, BUTTON, BS_AUTOCHECKBOX, 0, 0, 9, 9\n"
      "  ICON 7, 6, 1, 1\n"
      "END\n");
  const auto* d = Find(res, rc::kRtDialog, ResourceKey::Name("RPXDLGBX"));
  ASSERT_NE(d, nullptr);
  Expect e;
  // The style is followed by the number of controls, then position and size; the height -1 is
  // stored as 0xFFFF. The given style already holds the caption and DS_SETFONT bits, so it comes
  // through unchanged.
  e.Dword(0x90C800C0).Byte(3).Word(10).Word(20).Word(200).Word(0xFFFF);
  // Menu, class and caption have a fixed order in the template, whatever order the script uses.
  // The menu name is put in upper case; the class name keeps its case.
  e.Sz("BOXMENU").Sz("BorDlgQZDialog21").Sz("Rahmen f\xFCr Block").Word(8).Sz("MS Sans Serif");
  // 0x50000000 gains WS_TABSTOP (0x00010000) and loses WS_VISIBLE (0x10000000), which gives
  // 0x40010000. A class without a predefined byte is written as text.
  e.Word(1).Word(2).Word(3).Word(4).Word(1001).Dword(0x40010000).Sz("QZListBox21").Sz("").Byte(0);
  // BUTTON becomes the class byte 0x80. CONTROL adds no tab stop of its own, unlike the short
  // forms tested below.
  e.Word(0).Word(0).Word(9).Word(9).Word(5).Dword(kChildVisible | 3).Byte(0x80).Sz("x").Byte(0);
  // An ICON without a size gets width and height 0.
  e.Word(1).Word(1).Word(0).Word(0).Word(6).Dword(kChildVisible | 3).Byte(0x82);
  // 0xFF announces a number in place of the text, here icon 7.
  e.Byte(0xFF).Word(7).Byte(0);
  EXPECT_EQ(d->data, e.b);
}

TEST(RcTemplates, DialogDefaultsAddCaptionAndFontBits) {
  // No STYLE: popup, border, system menu; CAPTION adds WS_CAPTION, FONT adds DS_SETFONT.
  auto res = CompileText("5 DIALOG 0,0,10,10 CAPTION \"A\" FONT 8, \"F\" BEGIN END\n"
                         "6 DIALOG 0,0,10,10 BEGIN END\n");
  auto style = [&](int id) {
    const auto* d = Find(res, rc::kRtDialog, ResourceKey::Id(id));
    // The top byte is widened to unsigned before the shift, because 0x80 shifted by 24 does not
    // fit in a signed int.
    return uint32_t(d->data[0] | d->data[1] << 8 | d->data[2] << 16 | uint32_t(d->data[3]) << 24);
  };
  // The caption bits 0x00C00000 include the border bit 0x00800000 already set, so the sum of bits
  // is 0x80C80040.
  EXPECT_EQ(style(5), 0x80880000u | 0x00C00000u | 0x40u);
  EXPECT_EQ(style(6), 0x80880000u);
  // Without DS_SETFONT the template ends after the caption: no point size, no face.
  EXPECT_EQ(Find(res, rc::kRtDialog, ResourceKey::Id(6))->data.size(), 4u + 1 + 8 + 1 + 1 + 1);
}

TEST(RcTemplates, ShortFormControlsCarryTheirDefaultStyles) {
  // The style here leaves out the child and visible bits, which the loop adds for all cases.
  struct Case {
    const char* statement;
    uint8_t classByte;
    uint32_t style;
    bool hasText;
  };
  // The first group has no style of its own and so shows the bare defaults. In the second,
  // EDITTEXT starts at 0x00810000, gains ES_MULTILINE (4) and loses WS_BORDER (0x00800000),
  // leaving 0x00010004. For the combo box, merging CBS_DROPDOWN (2) into the simple kind (1) would
  // give 3, which is CBS_DROPDOWNLIST; hence the expected 2 plus CBS_SORT (0x100).
  const Case cases[] = {
      {"LTEXT \"t\", 9, 1, 2, 3, 4", 0x82, 0x00020000, true},
      {"RTEXT \"t\", 9, 1, 2, 3, 4", 0x82, 0x00020002, true},
      {"CTEXT \"t\", 9, 1, 2, 3, 4", 0x82, 0x00020001, true},
      {"PUSHBUTTON \"t\", 9, 1, 2, 3, 4", 0x80, 0x00010000, true},
      {"DEFPUSHBUTTON \"t\", 9, 1, 2, 3, 4", 0x80, 0x00010001, true},
      {"CHECKBOX \"t\", 9, 1, 2, 3, 4", 0x80, 0x00010002, true},
      {"AUTOCHECKBOX \"t\", 9, 1, 2, 3, 4", 0x80, 0x00010003, true},
      {"RADIOBUTTON \"t\", 9, 1, 2, 3, 4", 0x80, 0x00010004, true},
      {"AUTORADIOBUTTON \"t\", 9, 1, 2, 3, 4", 0x80, 0x00010009, true},
      {"GROUPBOX \"t\", 9, 1, 2, 3, 4", 0x80, 0x00000007, true},
      {"EDITTEXT 9, 1, 2, 3, 4", 0x81, 0x00810000, false},
      {"LISTBOX 9, 1, 2, 3, 4", 0x83, 0x00A00001, false},
      {"COMBOBOX 9, 1, 2, 3, 4", 0x85, 0x00010001, false},
      {"SCROLLBAR 9, 1, 2, 3, 4", 0x84, 0x00000000, false},
      // A given style adds to the defaults; NOT takes bits away.
      {"EDITTEXT 9, 1, 2, 3, 4, ES_MULTILINE | NOT WS_BORDER", 0x81, 0x00010004, false},
      {"LTEXT \"t\", 9, 1, 2, 3, 4, SS_NOPREFIX | NOT WS_GROUP", 0x82, 0x00000080, true},
      {"COMBOBOX 9, 1, 2, 3, 4, CBS_DROPDOWNLIST | WS_VSCROLL", 0x85, 0x00210003, false},
      // A combo box's kind given replaces the simple one (it is a value, not a flag).
      {"COMBOBOX 9, 1, 2, 3, 4, CBS_DROPDOWN | CBS_SORT", 0x85, 0x00010102, false},
      {"COMBOBOX 9, 1, 2, 3, 4, CBS_SORT", 0x85, 0x00010101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    auto res = CompileText(std::string("1 DIALOG 0,0,9,9 BEGIN\n") + c.statement + "\nEND\n");
    const auto& d = Find(res, rc::kRtDialog, ResourceKey::Id(1))->data;
    // Style, control count, four words of position and size, then three empty entries: 16 bytes
    // before the first control.
    const size_t item = 4 + 1 + 8 + 3;  // header with empty menu, class and caption
    Expect e;
    e.Word(1).Word(2).Word(3).Word(4).Word(9).Dword(kChildVisible | c.style).Byte(c.classByte);
    e.Sz(c.hasText ? "t" : "").Byte(0);
    // Stops on a wrong length, so the range taken from d below lies inside the data.
    ASSERT_EQ(d.size(), item + e.b.size());
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + item, d.end()), e.b);
  }
}

TEST(RcTemplates, MenuWithPopupsSeparatorsAndOptions) {
  auto res = CompileText(
      "QueryMenu MENU\n"
      "BEGIN\n"
      "  POPUP \"&Datei\"\n"
      "  BEGIN\n"
      "    MENUITEM \"&Öffnen\\tStrg+O\", 10\n"
      "    MENUITEM SEPARATOR\n"
      "    POPUP \"&Neu\", GRAYED\n"
      "    BEGIN\n"
      "      MENUITEM \"A\", 11, CHECKED, INACTIVE\n"
      "    END\n"
      "  END\n"
      "  MENUITEM \"&Hilfe\", 12, HELP MENUBARBREAK\n"
      "END\n");
  const auto* m = Find(res, rc::kRtMenu, ResourceKey::Name("QUERYMENU"));
  ASSERT_NE(m, nullptr);
  Expect e;
  // The menu header, two zero words.
  e.Word(0).Word(0);
  // A popup has flags and text but no id. &Datei lacks the 0x0080 end mark because &Hilfe follows
  // it on the same level.
  e.Word(0x0010).Sz("&Datei");
  // The literal is split because a hex escape takes in all hex digits that follow, and the f of
  // "ffnen" is one.
  e.Word(0).Word(10).Sz("&\xD6" "ffnen\tStrg+O");
  // A separator is an item with no flags, id 0 and an empty text.
  e.Word(0).Word(0).Sz("");
  // GRAYED (1) and the end mark: &Neu is the last item inside &Datei, and its own items follow
  // directly.
  e.Word(0x0010 | 0x0001 | 0x0080).Sz("&Neu");
  e.Word(0x0008 | 0x0002 | 0x0080).Word(11).Sz("A");
  // HELP and MENUBARBREAK are both applied although the script puts a space, not a comma, between
  // them.
  e.Word(0x4000 | 0x0020 | 0x0080).Word(12).Sz("&Hilfe");
  EXPECT_EQ(m->data, e.b);
}

TEST(RcTemplates, AcceleratorEntries) {
  auto res = CompileText(
      "SqlAccel ACCELERATORS\n"
      "BEGIN\n"
      "  \"^S\", 4737\n"
      "  \"a\", 1, VIRTKEY\n"
      "  \"a\", 2\n"
      "  13, 3, ASCII, ALT\n"
      "  VK_F12, 4417, VIRTKEY, SHIFT, CONTROL, NOINVERT\n"
      "  2, 5, VIRTKEY, ALT\n"
      "END\n");
  const auto* a = Find(res, rc::kRtAccelerator, ResourceKey::Name("SQLACCEL"));
  ASSERT_NE(a, nullptr);
  Expect e;
  // An entry is a flag byte, a key word and a command word. ^S becomes its control code: S is the
  // 19th letter, hence 0x13.
  e.Byte(0x00).Word(0x13).Word(4737);
  // A letter with VIRTKEY is stored in upper case, since virtual key codes of letters are the
  // capitals; the same "a" without it stays 0x61 in the next entry.
  e.Byte(0x01).Word('A').Word(1);
  e.Byte(0x00).Word('a').Word(2);
  e.Byte(0x10).Word(13).Word(3);
  // VIRTKEY, NOINVERT, SHIFT and CONTROL in that order; VK_F12 is 0x7B.
  e.Byte(0x01 | 0x02 | 0x04 | 0x08).Word(0x7B).Word(4417);
  // 0x80 marks the last entry of the table.
  e.Byte(0x80 | 0x01 | 0x10).Word(2).Word(5);
  EXPECT_EQ(a->data, e.b);
}

TEST(RcTemplates, StringTableBlocksHoldGermanTextAsWindows1252) {
  auto res = CompileText(
      "STRINGTABLE\n"
      "BEGIN\n"
      "  1, \"Größe \"\"ändern\"\"\"\n"
      "  3 \"a\\tb\\n\\\\\"\n"
      "  17, \"Schlüssel: ß €\"\n"
      "END\n"
      "STRINGTABLE BEGIN 0, \"null\" END\n");
  // A block holds 16 ids and is named id / 16 + 1: ids 0, 1 and 3 fall in block 1, id 17 in block
  // 2 at place 1. Both STRINGTABLE statements feed block 1.
  const auto* b1 = Find(res, rc::kRtString, ResourceKey::Id(1));
  const auto* b2 = Find(res, rc::kRtString, ResourceKey::Id(2));
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b2, nullptr);
  Expect e;
  // Writes a length word and the bytes, with no closing zero. It appends to e, so e.b has to be
  // cleared between the two blocks.
  auto counted = [&](const std::string& s) {
    e.Word(uint32_t(s.size()));
    e.b.insert(e.b.end(), s.begin(), s.end());
  };
  // Id 0 comes first in the block although the script defines it last.
  counted("null");
  counted("Gr\xF6\xDF" "e \"\xE4ndern\"");
  // Id 2 is not defined, yet it keeps its place as an empty text; otherwise id 3 would move up.
  counted("");
  counted("a\tb\n\\");
  for (int i = 4; i < 16; ++i) counted("");
  EXPECT_EQ(b1->data, e.b);
  e.b.clear();
  counted("");
  counted("Schl\xFCssel: \xDF \x80");
  for (int i = 2; i < 16; ++i) counted("");
  EXPECT_EQ(b2->data, e.b);
}

TEST(RcTemplates, StringsKeepLengthsBeyond255AndByteEscapes) {
  std::string longText(300, 'x');
  // 300 needs both bytes of the length word (0x012C). In id 33, \x41 and octal \101 are both the
  // letter A, and \a is expected as byte 8.
  auto res = CompileText("STRINGTABLE BEGIN\n 32, \"" + longText + "\"\n 33, \"\\x41\\101\\a\\q\" \"+\"\nEND\n");
  auto texts = BlockStrings(Find(res, rc::kRtString, ResourceKey::Id(3))->data);
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[0], longText);
  EXPECT_EQ(texts[1], "AA\x08\\q+");  // an unknown escape keeps its backslash; adjacent strings join
}

TEST(RcTemplates, UndefinedBytesComeFromTheirC1Controls) {
  // The same rule as the window layer's codec: U+0081 is byte 0x81 on the screen, in
  // files and in resources.
  auto res = CompileText("STRINGTABLE BEGIN\n 48, \"a\xC2\x81\xC2\x9D\"\nEND\n");
  // Id 48 opens block 48 / 16 + 1 = 4.
  auto texts = BlockStrings(Find(res, rc::kRtString, ResourceKey::Id(4))->data);
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[0], "a\x81\x9D");
}

TEST(RcTemplates, DataBlocksFilesAndCustomTypes) {
  // The zeros come from a counted string, because zeros inside a plain literal would end it early.
  // BM and 12 zeros make up the 14 bytes to be dropped.
  Write("pic.bmp", std::string("BM") + std::string(12, '\0') + "INFOHEADERBITS");
  Write("sub/raw.bin", "\x01\x02\x03");
  auto res = CompileText(
      "#define MYTYPE 300\n"
      "1 MYTYPE \"sub\\\\raw.bin\"\n"
      "3000 3000 BEGIN 2, \"GROUP\\0\", -1, 0x12345678L, (1 + 2) * 4 END\n"
      "Tables Parser { \"ab\" }\n"
      "Pic BITMAP \"pic.bmp\"\n");
  // Find takes a numeric type; this search also accepts a named one such as PARSER.
  auto find = [&](const ResourceKey& type, const ResourceKey& name) -> const rc::Resource* {
    for (const auto& r : res)
      if (r.type == type && r.name == name) return &r;
    return nullptr;
  };
  ASSERT_NE(find(ResourceKey::Id(300), ResourceKey::Id(1)), nullptr);
  EXPECT_EQ(find(ResourceKey::Id(300), ResourceKey::Id(1))->data, Bytes({1, 2, 3}));
  Expect e;
  // The zero after GROUP comes from the script's own \0; "ab" below ends without one. C++17
  // evaluates e.Word(2) before e.b.end(), so the iterator is taken after the word is appended.
  e.Word(2).b.insert(e.b.end(), {'G', 'R', 'O', 'U', 'P', 0});
  // A plain number takes a word, so -1 is 0xFFFF; the L suffix makes it a double word. Items
  // follow each other without padding.
  e.Word(0xFFFF).Dword(0x12345678).Word(12);
  EXPECT_EQ(find(ResourceKey::Id(3000), ResourceKey::Id(3000))->data, e.b);
  EXPECT_EQ(find(ResourceKey::Name("PARSER"), ResourceKey::Name("TABLES"))->data, Bytes({'a', 'b'}));
  // The bitmap keeps everything after the 14-byte file header.
  const auto* pic = Find(res, rc::kRtBitmap, ResourceKey::Name("PIC"));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(std::string(pic->data.begin(), pic->data.end()), "INFOHEADERBITS");
}

TEST(RcTemplates, HeaderDefinesConditionsAndExpressions) {
  // BASE must lose its trailing comment, or the comment would spread into each expression that
  // uses it.
  Write("ids.h",
        "#pragma once\n"
        "#ifndef IDS_H\n#define IDS_H\n"
        "#define BASE 0x100  // ids of the engine\n"
        "#define NEXT (BASE + 2)\n"
        "#if defined(BASE) && BASE > 0x80\n#define BIG 1\n#else\n#define BIG 0\n#endif\n"
        "#endif\n");
  // The header is included twice on purpose. The skipped #if 0 part holds lone quotes, which must
  // not be reported as unterminated strings.
  auto res = CompileText(
      "#include \"ids.h\"\n"
      "#include \"ids.h\"\n"
      "#ifdef BIG\n"
      "STRINGTABLE BEGIN NEXT - 1, \"a\" BIG + (NEXT | 1), \"b\" END\n"
      "#endif\n"
      "#if 0\n this is ' not a script \"\n#endif\n");
  // NEXT - 1 is 0x102 - 1 = 0x101, and 0x101 / 16 + 1 is 0x11. The second id, 1 + 0x103 = 0x104,
  // falls in the same block at place 4.
  const auto* b = Find(res, rc::kRtString, ResourceKey::Id(0x10 + 1));
  ASSERT_NE(b, nullptr);
  auto texts = BlockStrings(b->data);
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[1], "a");  // 0x101
  EXPECT_EQ(texts[4], "b");  // 1 + (0x102 | 1)
}

}  // namespace
