// The resource loaders: the test program's own resources and those of a library
// loaded with LoadLibrary are found by name and id, each in its own module, and
// come back in the Windows 3.x shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/tests/resources/loader_ids.h"
#include "platform/win/win.h"

namespace {

// FindResource is expected to find nothing for a null instance, so the tests pass the program's
// real module handle through this helper.
HINSTANCE Program() { return GetModuleHandle(nullptr); }

// Runs the whole cycle of find, load, lock, copy, unlock and free, so the returned vector stays
// valid after the block is released. A resource that is not found gives an empty vector, which
// callers can check before they read.
std::vector<unsigned char> Bytes(HINSTANCE instance, LPCSTR name, LPCSTR type) {
  HRSRC res = FindResource(instance, name, type);
  if (!res) return {};
  HGLOBAL block = LoadResource(instance, res);
  const auto* p = static_cast<const unsigned char*>(LockResource(block));
  std::vector<unsigned char> bytes(p, p + SizeofResource(instance, res));
  UnlockResource(block);
  FreeResource(block);
  return bytes;
}

// Reads a template the way the dialog manager and the ribbon do.
struct Reader {
  // The read position, moved on by every call. Nothing here knows where the block ends, so the
  // template tests compare it with the end of the bytes when they are done.
  const unsigned char* p;
  WORD Word() {
    // Puts the word together low byte first, so the position may be odd, as it often is after a
    // string: the bytes 0x14 0x00 give 20.
    WORD v = static_cast<WORD>(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
  DWORD Dword() {
    // The low word needs its own statement, because the operands of | may be evaluated in either
    // order and each call to Word() moves the position. The bytes C0 00 C8 90 give 0x00C0, then
    // 0x90C8, together 0x90C800C0.
    DWORD lo = Word();
    return lo | DWORD(Word()) << 16;
  }
  BYTE Byte() { return *p++; }
  std::string Sz() {
    std::string s(reinterpret_cast<const char*>(p));
    // The extra one steps over the terminating zero, so an empty string still takes up one byte.
    p += s.size() + 1;
    return s;
  }
};

TEST(ResourceLoader, FindsTheProgramsResourcesByNameAndId) {
  HINSTANCE self = Program();
  struct Case {
    LPCSTR name;
    LPCSTR type;
    bool found;
  };
  // Names match without regard to case but only as a whole, and the type is part of the key:
  // "OrdData" is a dialog, not a menu. "#101" is the text form of id 101 and finds the same dialog
  // as IDD_SORT, while "#10x" is not a number and finds nothing.
  const Case cases[] = {
      {"OrdData", RT_DIALOG, true},
      {"ORDDATA", RT_DIALOG, true},
      {"orddata", RT_DIALOG, true},
      {MAKEINTRESOURCE(IDD_SORT), RT_DIALOG, true},
      {"#101", RT_DIALOG, true},
      {"DataMenu", RT_MENU, true},
      {"Data", RT_ACCELERATOR, true},
      {"DataIcon", RT_ICON, true},
      {"SplitAdj", RT_CURSOR, true},
      {"DataBitmap", RT_BITMAP, true},
      {MAKEINTRESOURCE(7), RT_BITMAP, true},
      {MAKEINTRESOURCE(1), MAKEINTRESOURCE(SCANNER_TYPE), true},
      {MAKEINTRESOURCE(3000), MAKEINTRESOURCE(3000), true},
      {"Settings", RT_RCDATA, true},
      {"OrdData", RT_MENU, false},
      {"OrdDat", RT_DIALOG, false},
      {MAKEINTRESOURCE(102), RT_DIALOG, false},
      {"#10x", RT_DIALOG, false},
      {"ModuleOnly", RT_RCDATA, false},  // the library's, not the program's
  };
  for (const Case& c : cases) {
    // An integer name is a small number held in a pointer and must not be read as text, so the
    // trace prints its value instead.
    SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<uintptr_t>(c.name)) : c.name);
    EXPECT_EQ(FindResource(self, c.name, c.type) != nullptr, c.found);
  }
  EXPECT_EQ(FindResource(nullptr, "OrdData", RT_DIALOG), nullptr);
  // Both spellings must lead to the same handle, not merely to some resource each.
  EXPECT_EQ(FindResource(self, "OrdData", RT_DIALOG), FindResource(self, "orddata", RT_DIALOG));
}

TEST(ResourceLoader, DialogTemplateHasTheStandardShape) {
  auto bytes = Bytes(Program(), "OrdData", RT_DIALOG);
  ASSERT_FALSE(bytes.empty());
  Reader r{bytes.data()};
  EXPECT_EQ(r.Dword(), 0x90C800C0u);
  BYTE count = r.Byte();
  // Stops here on a wrong count, because the loop below reads eight items without looking at the
  // end of the block.
  ASSERT_EQ(count, 8);
  EXPECT_EQ(r.Word(), 20);
  EXPECT_EQ(r.Word(), 24);
  EXPECT_EQ(r.Word(), 220);
  EXPECT_EQ(r.Word(), 96);
  EXPECT_EQ(r.Sz(), "");  // no menu
  EXPECT_EQ(r.Sz(), "BorDlgQZDialog21");
  EXPECT_EQ(r.Sz(), "Sortierfolge f\xFCr Spalten");
  // A point size and a face name follow the caption only because the style contains DS_SETFONT
  // (0x40).
  EXPECT_EQ(r.Word(), 8);
  EXPECT_EQ(r.Sz(), "MS Sans Serif");
  struct Item {
    WORD id;
    std::string cls;  // a class name, or "#0x8n" for a predefined class
    std::string text;
    DWORD style;
  };
  // The items in template order. 0xFFFF is the id -1 stored as a word, and the style already
  // includes the WS_CHILD and WS_VISIBLE bits (0x50000000).
  const Item expected[] = {
      {0xFFFF, "QZStatic21", "&Spalten:", 0x50020000},
      {IDC_COLUMNS, "QZListBox21", "", 0x50210001},
      {IDC_ASCENDING, "QZRadioButton21", "&Aufsteigend", 0x50030000},
      {IDC_DESCENDING, "QZRadioButton21", "A&bsteigend", 0x50000000},
      {IDC_FIELD, "#0x81", "", 0x50010080},
      {IDOK, "#0x80", "OK", 0x50010001},
      {IDCANCEL, "#0x80", "Abbrechen", 0x50010000},
      {0xFFFF, "#0x80", "", 0x50000007},
  };
  for (const Item& want : expected) {
    SCOPED_TRACE(want.text);
    // Steps over position and size, four words. The comma operator guarantees that the calls run
    // from left to right.
    r.Word(), r.Word(), r.Word(), r.Word();
    EXPECT_EQ(r.Word(), want.id);
    EXPECT_EQ(r.Dword(), want.style);
    std::string cls;
    // A first byte with the high bit set is a whole predefined class with no terminator, so 0x80
    // becomes "#0x80"; any other byte starts a class name that ends in zero.
    if (*r.p & 0x80) {
      char b[8];
      std::snprintf(b, sizeof b, "#0x%02x", r.Byte());
      cls = b;
    } else {
      cls = r.Sz();
    }
    EXPECT_EQ(cls, want.cls);
    EXPECT_EQ(r.Sz(), want.text);
    // The length of the item's creation data. The loop relies on it being 0, since it would not
    // step over such data.
    EXPECT_EQ(r.Byte(), 0);
  }
  // Ending exactly on the last byte shows that no field was longer or shorter than assumed and
  // that no padding follows.
  EXPECT_EQ(r.p, bytes.data() + bytes.size());
}

// The menu as (depth, flags, id, text) lines, read as LoadMenuIndirect reads it.
void ReadMenu(Reader& r, int depth, std::vector<std::string>& out) {
  for (;;) {
    WORD flags = r.Word();
    // A popup has no id word in the template, so reading one would swallow the start of its text;
    // 0 stands in for it in the output.
    WORD id = (flags & MF_POPUP) ? 0 : r.Word();
    std::string text = r.Sz();
    // MF_END is masked out because the nesting of the lines already shows where a level ends.
    out.push_back(std::string(depth * 2, ' ') + std::to_string(flags & ~MF_END) + " " + std::to_string(id) + " " + text);
    // A popup's items follow it directly, so they are read before this level looks at its own end
    // flag. "&Suchen" is both a popup and the last item of "&Bearbeiten": the inner call returns
    // after "&Weitersuchen", then the outer one returns too.
    if (flags & MF_POPUP) ReadMenu(r, depth + 1, out);
    if (flags & MF_END) return;
  }
}

TEST(ResourceLoader, MenuTemplateNestsPopupsAndEndsEachLevel) {
  auto bytes = Bytes(Program(), "DataMenu", RT_MENU);
  ASSERT_GE(bytes.size(), 4u);
  Reader r{bytes.data()};
  // The two header words, version and offset, are both 0 in a standard menu template, so the first
  // item follows at once.
  EXPECT_EQ(r.Word(), 0);
  EXPECT_EQ(r.Word(), 0);
  std::vector<std::string> lines;
  ReadMenu(r, 0, lines);
  const std::vector<std::string> expected = {
      "16 0 &Datei",
      "  0 4353 &Speichern\tUmschalt+F12",
      "  0 0 ",
      "  1 4417 &Drucken...\tStrg+Umschalt+F12",
      "16 0 &Bearbeiten",
      "  8 4705 Alles &markieren\tStrg+M",
      "  16 0 &Suchen",
      "    0 4737 &Suchen...",
      "    66 4753 &Weitersuchen",
      "16384 9999 &Hilfe",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(r.p, bytes.data() + bytes.size());
}

TEST(ResourceLoader, LoadStringCopiesTruncatesAndAnswersZeroForMissingIds) {
  struct Case {
    UINT id;
    int size;
    const char* text;
    int result;
  };
  // The size counts the terminator: "Fertig!" fits whole in 8, loses its last letter in 7 and
  // leaves only the terminator in 1. Strings are stored in blocks of sixteen ids, so 5 shares a
  // block with 6 and 7. The literal is split after \xDF because the following "e" would otherwise
  // be read as another hex digit.
  const Case cases[] = {
      {IDS_READY, 64, "Fertig!", 7},
      {IDS_READY, 8, "Fertig!", 7},
      {IDS_READY, 7, "Fertig", 6},
      {IDS_READY, 1, "", 0},
      {IDS_NO_MEMORY, 80, "Speicherplatz reicht f\xFCr diese Aktion nicht aus!", 48},
      {IDS_QUOTED, 80, "Die Datei \"%s\" wurde gel\xF6scht. Gr\xF6\xDF" "e: 5 \x80", 41},
      {IDS_TABBED, 80, "Spalte\tWert\nZeile", 17},
      {IDS_LONG, 80, "Orvek:DataDoc20", 15},
      {IDS_LONG + 1, 80, "*.JDT", 5},
      {IDS_LONG + 2, 80, "", 0},  // absent slot in an existing block
      {5, 80, "", 0},             // absent slot before the first id
      {300, 80, "", 0},           // no block at all
      {4000, 80, "", 0},          // only the library has it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    char buffer[128];
    // The filler makes a missing terminator show up, also for absent ids, which must leave an
    // empty string.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadString(Program(), c.id, buffer, c.size), c.result);
    EXPECT_STREQ(buffer, c.text);
  }
  // With size 0 not even a terminator may be written, so one character is enough of a buffer.
  char untouched = 'x';
  EXPECT_EQ(LoadString(Program(), IDS_READY, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'x');
  EXPECT_EQ(LoadString(Program(), IDS_READY, nullptr, 10), 0);
}

TEST(ResourceLoader, LoadResourceSharesOneBlockPerResourceAndCountsUses) {
  HINSTANCE self = Program();
  HRSRC res = FindResource(self, "Settings", RT_RCDATA);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(SizeofResource(self, res), 8u);
  HGLOBAL first = LoadResource(self, res);
  HGLOBAL second = LoadResource(self, res);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  auto* p = static_cast<unsigned char*>(LockResource(first));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "Key=\x34\x12\xFF\xFF", 8), 0);
  p[0] = 'k';  // the loaded copy is the caller's to change
  UnlockResource(first);
  // FALSE means success here. Two loads need two frees, and the third call gets TRUE because the
  // block no longer exists.
  EXPECT_FALSE(FreeResource(first));
  EXPECT_FALSE(FreeResource(second));
  EXPECT_TRUE(FreeResource(first));  // gone after its last use
  // This load must come after the last free; before it, the shared block with the changed letter
  // would be returned again.
  auto again = Bytes(self, "Settings", RT_RCDATA);
  ASSERT_EQ(again.size(), 8u);
  EXPECT_EQ(again[0], 'K');  // the module's own bytes never change
}

TEST(ResourceLoader, FileResourcesKeepTheirFileBytes) {
  HINSTANCE self = Program();
  auto bitmap = Bytes(self, "DataBitmap", RT_BITMAP);
  ASSERT_GE(bitmap.size(), 40u);
  EXPECT_EQ(bitmap[0], 40);  // BITMAPINFOHEADER first: the file header is not kept
  EXPECT_EQ(bitmap, Bytes(self, MAKEINTRESOURCE(7), RT_BITMAP));
  auto icon = Bytes(self, "DataIcon", RT_ICON);
  ASSERT_GE(icon.size(), 6u);
  EXPECT_EQ(icon[2], 1);  // the .ico directory: reserved 0, type 1
  // A cursor directory has type 2 where an icon directory has 1.
  EXPECT_EQ(Bytes(self, "SplitAdj", RT_CURSOR)[2], 2);
  auto scanner = Bytes(self, MAKEINTRESOURCE(1), MAKEINTRESOURCE(SCANNER_TYPE));
  ASSERT_EQ(scanner.size(), 512u);
  EXPECT_EQ(scanner[255], 255);
  auto templ = Bytes(self, MAKEINTRESOURCE(3000), MAKEINTRESOURCE(3000));
  const unsigned char want[] = {2, 0, 'G', 'R', 'O', 'U', 'P', 0, 101, 0, 'N', 'G', 'R', 'O', 'U', 'P', 0, 102, 0, 0, 0};
  EXPECT_EQ(templ, std::vector<unsigned char>(want, want + sizeof want));
}

TEST(ResourceLoader, ALibraryHasItsOwnResources) {
  HINSTANCE lib = LoadLibrary("RCMODULE");
  // In Windows 3.x a LoadLibrary result below 32 is an error code, so a test for null would not be
  // enough.
  ASSERT_GE(reinterpret_cast<uintptr_t>(lib), 32u);
  HINSTANCE self = Program();
  ASSERT_NE(lib, self);

  EXPECT_NE(FindResource(lib, "ModuleOnly", RT_RCDATA), nullptr);
  EXPECT_EQ(FindResource(lib, "DataMenu", RT_MENU), nullptr);
  HRSRC libDialog = FindResource(lib, "OrdData", RT_DIALOG);
  HRSRC ownDialog = FindResource(self, "OrdData", RT_DIALOG);
  ASSERT_NE(libDialog, nullptr);
  EXPECT_NE(libDialog, ownDialog);
  // A handle is only good with the instance it came from.
  EXPECT_EQ(LoadResource(self, libDialog), nullptr);
  EXPECT_EQ(SizeofResource(lib, ownDialog), 0u);
  auto caption = Bytes(lib, "OrdData", RT_DIALOG);
  ASSERT_GT(caption.size(), 16u);
  // The caption starts at offset 15: 4 bytes of style, 1 of count, 8 of position and size, then
  // one zero byte each for the empty menu and class names.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(caption.data()) + 15), "Bibliothek");

  char buffer[64];
  EXPECT_EQ(LoadString(lib, IDS_READY, buffer, sizeof buffer), 17);
  EXPECT_STREQ(buffer, "Bibliothek bereit");
  EXPECT_EQ(LoadString(lib, 4000, buffer, sizeof buffer), 21);
  EXPECT_EQ(LoadString(self, IDS_READY, buffer, sizeof buffer), 7);

  FreeLibrary(lib);
  // The old handle value is used on purpose: after FreeLibrary it must no longer lead to any
  // resource or string.
  EXPECT_EQ(FindResource(lib, "ModuleOnly", RT_RCDATA), nullptr);
  EXPECT_EQ(LoadString(lib, IDS_READY, buffer, sizeof buffer), 0);
}

TEST(ResourceLoader, DamagedBlobsAreRefused) {
  // Registered as if from this program: none of them may add a resource or crash.
  static const unsigned char kTooShort[] = {'O', 'R', 'C', '1', 1, 0, 0, 0};
  static const unsigned char kForeign[] = {'X', 'R', 'C', '1', 0, 0, 0, 0};
  static const unsigned char kDataPastEnd[] = {'O', 'R', 'C', '1', 1, 0, 0, 0, 0x0A, 0, 0, 0x80,
                                               0x63, 0, 0, 0x80, 24, 0, 0, 0, 100, 0, 0, 0};
  static const unsigned char kNameUnterminated[] = {'O', 'R', 'C', '1', 1, 0, 0, 0, 0x0A, 0, 0, 0x80,
                                                    24, 0, 0, 0, 27, 0, 0, 0, 0, 0, 0, 0, 'B', 'A', 'D'};
  // Inside a pair each array decays to a pointer, which gives all four pairs one type but loses
  // the length, so the size travels beside it.
  for (const auto& [blob, size] : {std::pair{kTooShort, sizeof kTooShort}, std::pair{kForeign, sizeof kForeign},
                                   std::pair{kDataPastEnd, sizeof kDataPastEnd},
                                   std::pair{kNameUnterminated, sizeof kNameUnterminated}}) {
    win::RegisterModuleResources(blob, size);
    EXPECT_EQ(FindResource(Program(), MAKEINTRESOURCE(0x63), RT_RCDATA), nullptr);
    EXPECT_EQ(FindResource(Program(), "BAD", RT_RCDATA), nullptr);
    // Removes the blob by its address before the next one is registered, so each is tried alone.
    win::UnregisterModuleResources(blob);
  }
}

}  // namespace
