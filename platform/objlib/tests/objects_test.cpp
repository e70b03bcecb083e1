// The object manager: objects made from files, bytes and the clipboard; bytes out and
// back; damaged blocks refused; bounds, descriptions and drawing; the notification
// procedure; the open verb handing one argument to the opener.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/objlib/objlib.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/win_commdlg.h"
#include "platform/win/win_menu.h"
#include "tests/support/bmp_file.h"

namespace {

using orvek_test::Bmp24;

// The folder comes from ORVEK_TEST_TMP or a fixed fallback and is created when absent, but never
// emptied. Files from one test or run are still there for the next, so a test that needs a file to
// be absent removes it first.
std::filesystem::path Tmp() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::filesystem::path dir = t ? t : "/tmp/objlib_objects_test";
  std::filesystem::create_directories(dir);
  return dir;
}

// An existing file is truncated and rewritten. A file that cannot be opened for writing raises no
// error here, so a target left read-only would quietly keep its old bytes.
void Write(const std::filesystem::path& p, const std::vector<unsigned char>& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Binary mode keeps the bytes as they are, so pictures can be compared as strings. A file that
// cannot be opened reads as an empty string.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Records one rectangle in a memory metafile (null file name) and returns its raw bits. They are
// copied into the vector before the global block is freed.
std::vector<unsigned char> Metafile() {
  HDC mf = CreateMetaFile(nullptr);
  SetWindowExt(mf, 100, 100);
  Rectangle(mf, 10, 10, 90, 90);
  HMETAFILE h = CloseMetaFile(mf);
  HGLOBAL bits = GetMetaFileBits(h);
  std::vector<unsigned char> v(GlobalSize(bits));
  std::memcpy(v.data(), GlobalLock(bits), v.size());
  GlobalUnlock(bits);
  GlobalFree(bits);
  return v;
}

// One call of the notification procedure, kept so that a test can check order, code, object and
// instance afterwards.
struct Notice {
  DWORD object;
  WORD code;
  LPVOID instance;
};
// The procedure is a plain function pointer and cannot capture a fixture, so the calls are
// collected in this one list. It outlives each test.
std::vector<Notice>& Notices() {
  static std::vector<Notice> v;
  return v;
}
// Only records the call; the answer 1 is what OBXMNOTIFYPROC is declared to give.
LONG CALLBACK Notify(DWORD, DWORD object, WORD code, LPVOID instance) {
  Notices().push_back({object, code, instance});
  return 1;
}

// Gives each test a client of its own with the recording procedure attached. Unregistering it in
// TearDown deletes the objects a test leaves behind, so tests delete objects only where the
// deletion itself matters.
class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OBXMCLIENTRECORD r{};
    std::strcpy(r.title, "Untitled");
    std::strcpy(r.appName, "RPX");
    client_ = OBXMREGISTERCLIENT(&r);
    ASSERT_NE(client_, 0u);
    // The address of instance_ serves as a token: a notice carrying it came through this fixture's
    // registration.
    ASSERT_TRUE(OBXMSETNOTIFY(client_, Notify, &instance_));
    // The list is shared by the whole process, so notices of an earlier test would otherwise be
    // counted in this one.
    Notices().clear();
  }
  void TearDown() override { OBXMUNREGISTERCLIENT(client_); }
  // Asks for the size first, then fetches into a buffer of exactly that size; the count written
  // must equal it.
  std::vector<unsigned char> Bytes(DWORD object) {
    std::vector<unsigned char> v(OBXMGETOBJECTSIZE(object));
    EXPECT_EQ(OBXMGETOBJECTBYTES(object, v.data(), static_cast<DWORD>(v.size())), v.size());
    return v;
  }
  DWORD client_ = 0;
  int instance_ = 0;
};

TEST_F(ObjectTest, BytesOutAndBackForEveryKind) {
  // At 96 pixels to the inch, 96 x 48 pixels are 96 * 2540 / 96 = 2540 by 48 * 2540 / 96 = 1270
  // hundredths of a millimetre. The text has no picture signature, so it becomes an embedded file
  // under the default name, one inch square.
  struct Case {
    const char* what;
    std::vector<unsigned char> raw;
    BOOL ole;
    const char* description;
    LONG width, height;  // 0.01 mm; 0 = not checked
  } cases[] = {
      {"bmp", Bmp24(96, 48, RGB(255, 0, 0)), FALSE, "Bitmap-Bild", 2540, 1270},
      {"metafile", Metafile(), FALSE, "Metadatei", 0, 0},
      {"text", {'h', 'a', 'l', 'l', 'o'}, TRUE, "Eingebettete Datei: Daten", 2540, 2540},
  };
  for (const Case& c : cases) {
    DWORD a = OBXMCREATEOBJECT(client_, c.raw.data(), static_cast<DWORD>(c.raw.size()), 1);
    ASSERT_NE(a, 0u) << c.what;
    std::vector<unsigned char> out = Bytes(a);
    // The first object came from bare bytes, this one from the stored block. Equal bytes and
    // bounds show that storing and reading again loses nothing.
    DWORD b = OBXMCREATEOBJECT(client_, out.data(), static_cast<DWORD>(out.size()), 1);
    ASSERT_NE(b, 0u) << c.what;
    EXPECT_EQ(Bytes(b), out) << c.what;
    RECT ra, rb;
    ASSERT_TRUE(OBXMQUERYBOUNDS(a, &ra));
    ASSERT_TRUE(OBXMQUERYBOUNDS(b, &rb));
    EXPECT_TRUE(EqualRect(&ra, &rb)) << c.what;
    if (c.width) {
      EXPECT_EQ(ra.right, c.width) << c.what;
      EXPECT_EQ(ra.bottom, c.height) << c.what;
    }
    // Asked of the object read back, so the kind and the name must have survived in the block.
    EXPECT_EQ(OBXMISOBJECTOLE(b), c.ole) << c.what;
    char desc[64];
    OBXMGETOBJECTDESCRIPTION(b, desc, sizeof desc);
    EXPECT_STREQ(desc, c.description);
    DWORD clone = OBXMCLONEOBJECT(b);
    EXPECT_EQ(Bytes(clone), out) << c.what;
    // A buffer too small gets nothing.
    EXPECT_EQ(OBXMGETOBJECTBYTES(b, out.data(), static_cast<DWORD>(out.size() - 1)), 0u);
    // All three go before the next line asks for a size: a deleted handle must answer 0.
    for (DWORD o : {a, b, clone}) OBXMDELETEOBJECT(o);
    EXPECT_EQ(OBXMGETOBJECTSIZE(a), 0u);
  }
}

TEST_F(ObjectTest, DamagedBlocksAreRefused) {
  std::vector<unsigned char> bmp = Bmp24(4, 4, RGB(0, 0, 255));
  DWORD a = OBXMCREATEOBJECT(client_, bmp.data(), static_cast<DWORD>(bmp.size()), 1);
  std::vector<unsigned char> good = Bytes(a);
  OBXMDELETEOBJECT(a);
  // Works on a copy, so each damaged block differs from the good one in a single byte. The last 4
  // bytes are the checksum, so size - 10 is the sixth byte from the end of the data: lengths and
  // header stay intact and only the checksum can reveal the change.
  auto changed = [&](size_t at, unsigned char v) {
    std::vector<unsigned char> b = good;
    b[at] = v;
    return b;
  };
  // Unknown bytes normally become an embedded file, but bytes that start with the block's magic
  // must be a whole block or nothing. Twelve bytes end just before the width field; four are the
  // magic alone.
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"a flipped data byte", changed(good.size() - 10, good[good.size() - 10] ^ 0x40)},
      {"a flipped checksum", changed(good.size() - 1, good.back() ^ 1)},
      {"truncated", std::vector<unsigned char>(good.begin(), good.end() - 1)},
      {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 12)},
      {"magic only", {'O', 'B', 'X', '1'}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OBXMCREATEOBJECT(client_, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), 1), 0u) << c.what;
  // Bare picture bytes that are damaged are refused too; unknown clients and empty data as well.
  std::vector<unsigned char> cut(bmp.begin(), bmp.begin() + 60);
  // 60 bytes are enough to be recognised as a bitmap but too few for its 4 rows of 12 pixel bytes.
  // The result must be a refusal, not an embedded file.
  EXPECT_EQ(OBXMCREATEOBJECT(client_, cut.data(), static_cast<DWORD>(cut.size()), 1), 0u);
  EXPECT_EQ(OBXMCREATEOBJECT(client_ + 1000, bmp.data(), static_cast<DWORD>(bmp.size()), 1), 0u);
  // The pointer is valid and only the size is 0, so it is the size that decides.
  EXPECT_EQ(OBXMCREATEOBJECT(client_, bmp.data(), 0, 1), 0u);
  // Stale handles do nothing.
  RECT r;
  EXPECT_FALSE(OBXMQUERYBOUNDS(a, &r));
  EXPECT_EQ(OBXMQUERYSTATE(a), OBXS_INVALID);
  // Deleting a second time has no result to check; it must simply return.
  OBXMDELETEOBJECT(a);
}

TEST_F(ObjectTest, PastedFilesAndTheClipboard) {
  Write(Tmp() / "red.bmp", Bmp24(8, 8, RGB(255, 0, 0)));
  Write(Tmp() / "notes.txt", {'n', 'o', 't', 'e'});
  DWORD pic = OBXMPASTEFROM(nullptr, client_, (Tmp() / "red.bmp").c_str());
  DWORD file = OBXMPASTEFROM(nullptr, client_, (Tmp() / "notes.txt").c_str());
  ASSERT_NE(pic, 0u);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(OBXMPASTEFROM(nullptr, client_, (Tmp() / "missing.bmp").c_str()), 0u);
  // Without a name the user picks the file; cancelling gives nothing.
  namespace a = win::automation;
  // The answer is set up before the call that opens the dialog, because that call returns only
  // once the dialog is closed. The title's literal is split because the letters f after \xD6 would
  // be read as more hex digits.
  a::AnswerDialog("\xD6" "ffnen", [&](HWND dlg) {
    a::SetFieldText(dlg, edt1, (Tmp() / "red.bmp").string());
    a::PressButton(dlg, IDOK);
  });
  DWORD picked = OBXMPASTEFROM(nullptr, client_, nullptr);
  ASSERT_NE(picked, 0u);
  EXPECT_EQ(OBXMISOBJECTOLE(picked), FALSE);
  a::AnswerDialog("\xD6" "ffnen", [&](HWND dlg) { a::PressButton(dlg, IDCANCEL); });
  EXPECT_EQ(OBXMPASTEFROM(nullptr, client_, nullptr), 0u);
  char desc[64];
  OBXMGETOBJECTDESCRIPTION(file, desc, sizeof desc);
  EXPECT_STREQ(desc, "Eingebettete Datei: notes.txt");
  // Files pasted by name are embedded. This has to be asked before the link is made further down.
  EXPECT_FALSE(OBXMHASLINKEDOBJECTS(client_));

  // The Edit menu's object entry offers the verb of a file, nothing for a picture.
  HMENU edit = CreatePopupMenu();
  // Twelve entries, so that position 10, used below, exists.
  for (int i = 0; i < 12; ++i) AppendMenu(edit, MF_STRING, 100 + i, "x");
  struct MenuCase {
    DWORD object;
    const char* text;
    UINT grayed;
  } menuCases[] = {{file, "O&bjekt \xF6""ffnen", 0}, {pic, "O&bjekt", MF_GRAYED}, {0, "O&bjekt", MF_GRAYED}};
  // The same menu serves all cases, the enabled one first, so the later ones also show that its
  // text and state do not linger. The command stays 7368 even when the entry is greyed.
  for (const MenuCase& m : menuCases) {
    ASSERT_TRUE(OBXMSETMENUSTATE(edit, client_, m.object, 10, 7368, 10));
    char item[64];
    GetMenuString(edit, 10, item, sizeof item, MF_BYPOSITION);
    EXPECT_STREQ(item, m.text);
    EXPECT_EQ(GetMenuState(edit, 10, MF_BYPOSITION) & MF_GRAYED, m.grayed);
    EXPECT_EQ(GetMenuItemID(edit, 10), 7368u);
  }
  DestroyMenu(edit);

  // Drawing: the picture stretched, the file as a page icon.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Made from the screen's DC, not the memory DC: a fresh memory DC holds a monochrome bitmap, and
  // a bitmap compatible with it would have no colours.
  HBITMAP surface = CreateCompatibleBitmap(screen, 64, 64);
  HGDIOBJ old = SelectObject(mem, surface);
  ReleaseDC(nullptr, screen);
  RECT all = RECT{0, 0, 64, 64};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Right and bottom are exclusive: pixel 19 is the last one painted and pixel 20 must still be
  // white.
  RECT place = RECT{4, 4, 20, 20};
  ASSERT_TRUE(OBXMDRAWOBJECT(pic, mem, &place, 0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 4, 4), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 19, 19), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 20, 20), RGB(255, 255, 255));
  RECT iconPlace = RECT{24, 0, 64, 64};
  ASSERT_TRUE(OBXMDRAWOBJECT(file, mem, &iconPlace, 0, 0, 0));
  // The place runs from 24 to 64, so its middle is 44. The pixel tested is 44 - 16 + 1 = 29, one
  // to the right of the point 16 left of the middle.
  EXPECT_EQ(GetPixel(mem, 44 - 16 + 1, 2), RGB(0, 0, 0));  // the page's top edge
  // The bitmap has to be deselected first; GDI does not delete an object that is still selected
  // into a DC.
  SelectObject(mem, old);
  DeleteObject(surface);
  DeleteDC(mem);

  // Copy and paste back through the clipboard.
  ASSERT_TRUE(OBXMCOPY(pic));
  EXPECT_TRUE(OBXMCANPASTEEMBEDDEDOBJECT(client_));
  DWORD pasted = OBXMPASTEOBJECT(client_);
  ASSERT_NE(pasted, 0u);
  // Equal stored bytes show that the paste took the manager's own format, with nothing converted
  // on the way.
  EXPECT_EQ(Bytes(pasted), Bytes(pic));
  HGLOBAL mp = OBXMGETDATA(pic, CF_METAFILEPICT);
  ASSERT_TRUE(mp);
  auto* m = static_cast<METAFILEPICT*>(GlobalLock(mp));
  EXPECT_EQ(m->mm, MM_ANISOTROPIC);
  // Integer division: 8 * 2540 / 96 = 20320 / 96 = 211.
  EXPECT_EQ(m->xExt, 8 * 2540 / 96);
  // The metafile is a handle of its own, which freeing the block would not release, so it is
  // deleted while the block can still be read.
  DeleteMetaFile(m->hMF);
  GlobalUnlock(mp);
  GlobalFree(mp);

  // A file name on the clipboard pastes a link.
  std::string name = (Tmp() / "notes.txt").string();
  OpenClipboard(nullptr);
  // Removes the picture copied above, so that the text is all the clipboard offers.
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GHND, static_cast<DWORD>(name.size() + 1));
  std::memcpy(GlobalLock(text), name.c_str(), name.size() + 1);
  GlobalUnlock(text);
  // From here the clipboard owns the block, so it is unlocked before and not freed afterwards.
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  ASSERT_TRUE(OBXMCANPASTELINKEDOBJECT(client_));
  DWORD link = OBXMPASTELINKEDOBJECT(client_);
  ASSERT_NE(link, 0u);
  EXPECT_TRUE(OBXMHASLINKEDOBJECTS(client_));
  std::vector<unsigned char> linkBytes = Bytes(link);
  // The flag is 0 here; that the copy is a link comes from the linked field in the block.
  DWORD again = OBXMCREATEOBJECT(client_, linkBytes.data(), static_cast<DWORD>(linkBytes.size()), 0);
  OBXMGETOBJECTDESCRIPTION(again, desc, sizeof desc);
  EXPECT_STREQ(desc, "Verkn\xFCpfte Datei: notes.txt");

  // Unregistering the client deletes what it still holds.
  OBXMUNREGISTERCLIENT(client_);
  EXPECT_EQ(OBXMGETOBJECTSIZE(pic), 0u);
  EXPECT_EQ(OBXMGETOBJECTSIZE(again), 0u);
  OBXMCLIENTRECORD r{};
  // TearDown unregisters client_, so it is given a live client again.
  client_ = OBXMREGISTERCLIENT(&r);
}

TEST_F(ObjectTest, InsertEmbedsOrLinksTheChosenFile) {
  namespace a = win::automation;
  Write(Tmp() / "insert.bmp", Bmp24(8, 8, RGB(0, 255, 0)));
  Write(Tmp() / "insert.txt", {'t', 'e', 'x', 't'});
  struct Case {
    const char* file;
    int linkBox;
    const char* description;
    bool linked;
  } cases[] = {
      {"insert.bmp", 0, "Bitmap-Bild", false},
      {"insert.txt", 0, "Eingebettete Datei: insert.txt", false},
      {"insert.bmp", 1, "Bitmap-Bild (verkn\xFCpft): insert.bmp", true},
      {"insert.txt", 1, "Verkn\xFCpfte Datei: insert.txt", true},
  };
  for (const Case& c : cases) {
    // The label is read while the dialog is open, since its controls are gone once the call
    // returns.
    std::string label;
    a::AnswerDialog("Objekt einf\xFCgen", [&](HWND dlg) {
      label = a::FieldText(dlg, chx1);
      a::SetFieldText(dlg, edt1, (Tmp() / c.file).string());
      a::SetCheck(dlg, chx1, c.linkBox);
      a::PressButton(dlg, IDOK);
    });
    // The link argument is 0 in every case: when the user is asked, the check box decides.
    DWORD object = OBXMINSERTOBJECT(nullptr, client_, nullptr, 0, "");
    ASSERT_NE(object, 0u) << c.description;
    EXPECT_EQ(label, "&Verkn\xFCpfen");
    char desc[96];
    OBXMGETOBJECTDESCRIPTION(object, desc, sizeof desc);
    EXPECT_STREQ(desc, c.description);
    EXPECT_EQ(OBXMHASLINKEDOBJECTS(client_) != 0, c.linked) << c.description;
    // OBXMHASLINKEDOBJECTS answers for the whole client, so each object must go before the next
    // case asks.
    OBXMDELETEOBJECT(object);
  }
  // Cancelled, or a file that cannot be read, or an unknown client: no object.
  a::AnswerDialog("Objekt einf\xFCgen", [&](HWND dlg) { a::PressButton(dlg, IDCANCEL); });
  EXPECT_EQ(OBXMINSERTOBJECT(nullptr, client_, nullptr, 0, ""), 0u);
  // Even a link needs a file that can be read when it is made.
  EXPECT_EQ(OBXMINSERTOBJECT(nullptr, client_, (Tmp() / "gone.bmp").c_str(), 1, nullptr), 0u);
  EXPECT_EQ(OBXMINSERTOBJECT(nullptr, client_ + 1000, (Tmp() / "insert.bmp").c_str(), 0, nullptr), 0u);
}

TEST_F(ObjectTest, CopyToWritesTheObjectsDataAndRefusesAReadOnlyTarget) {
  namespace a = win::automation;
  std::vector<unsigned char> bmp = Bmp24(6, 3, RGB(10, 20, 30));
  Write(Tmp() / "source.bmp", bmp);
  Write(Tmp() / "source.txt", {'o', 'n', 'e'});
  Write(Tmp() / "linked.txt", {'b', 'e', 'f', 'o', 'r', 'e'});
  DWORD picture = OBXMPASTEFROM(nullptr, client_, (Tmp() / "source.bmp").c_str());
  DWORD file = OBXMPASTEFROM(nullptr, client_, (Tmp() / "source.txt").c_str());
  // The same bytes without a file, so this object has no name of its own; the save dialog further
  // down shows the name offered instead.
  DWORD bare = OBXMCREATEOBJECT(client_, bmp.data(), static_cast<DWORD>(bmp.size()), 1);
  DWORD link = OBXMINSERTOBJECT(nullptr, client_, (Tmp() / "linked.txt").c_str(), 1, nullptr);
  // The linked file as it is when copied, not as it was when linked.
  Write(Tmp() / "linked.txt", {'a', 'f', 't', 'e', 'r'});
  struct Case {
    DWORD object;
    std::string expected;
  } cases[] = {{picture, ReadText(Tmp() / "source.bmp")},
               {file, "one"},
               {bare, ReadText(Tmp() / "source.bmp")},
               {link, "after"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(OBXMCANCOPYTO(c.object));
    // All cases write to one target. "one" coming after a whole bitmap shows that the old content
    // is replaced, with no tail left.
    std::filesystem::path out = Tmp() / "copy.out";
    ASSERT_TRUE(OBXMCOPYTO(nullptr, c.object, out.c_str())) << c.expected;
    EXPECT_EQ(ReadText(out), c.expected);
  }

  // Without a name the save dialog asks, on the object's own name.
  std::filesystem::remove(Tmp() / "asked.bmp");
  std::string offered;
  a::AnswerDialog("Kopieren nach", [&](HWND dlg) {
    offered = a::FieldText(dlg, edt1);
    a::SetFieldText(dlg, edt1, (Tmp() / "asked.bmp").string());
    a::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(OBXMCOPYTO(nullptr, bare, nullptr));
  EXPECT_EQ(offered, "Bild.bmp");
  EXPECT_EQ(ReadText(Tmp() / "asked.bmp"), ReadText(Tmp() / "source.bmp"));
  a::AnswerDialog("Kopieren nach", [&](HWND dlg) { a::PressButton(dlg, IDCANCEL); });
  EXPECT_FALSE(OBXMCOPYTO(nullptr, picture, nullptr));

  // A read-only target is refused with a message and keeps its bytes; the object stays.
  std::filesystem::path locked = Tmp() / "locked.txt";
  // An interrupted run may have left this file read-only, and Write would then not change it.
  std::filesystem::remove(locked);
  Write(locked, {'k', 'e', 'e', 'p'});
  // Replacing a file by renaming needs write permission only on the folder, so the target's own
  // mode has to be respected separately.
  chmod(locked.c_str(), 0444);
  // Empties the record of message boxes, so the count of 1 below covers this copy alone.
  a::ClearMessageBoxes();
  a::AnswerMessageBox("kann nicht nach", IDOK);
  EXPECT_FALSE(OBXMCOPYTO(nullptr, file, locked.c_str()));
  ASSERT_EQ(a::MessageBoxesShown().size(), 1u);
  EXPECT_NE(a::MessageBoxesShown()[0].text.find("locked.txt"), std::string::npos);
  EXPECT_EQ(ReadText(locked), "keep");
  EXPECT_EQ(OBXMGETOBJECTSIZE(file), Bytes(file).size());
  // Looks for a temporary neighbour of the target left by the refused copy. The target's own name
  // has no dot in front and does not match.
  for (const auto& entry : std::filesystem::directory_iterator(Tmp()))
    EXPECT_EQ(entry.path().filename().string().find(".locked.txt"), std::string::npos) << entry.path();
  chmod(locked.c_str(), 0644);

  // A link whose file is gone cannot be copied; a stale handle neither.
  std::filesystem::remove(Tmp() / "linked.txt");
  EXPECT_FALSE(OBXMCANCOPYTO(link));
  OBXMDELETEOBJECT(file);
  EXPECT_FALSE(OBXMCANCOPYTO(file));
  EXPECT_FALSE(OBXMCOPYTO(nullptr, file, (Tmp() / "stale.out").c_str()));
  EXPECT_FALSE(std::filesystem::exists(Tmp() / "stale.out"));
}

TEST_F(ObjectTest, OpenVerbHandsOneArgumentAndEditsComeBack) {
  // A stand-in opener records its arguments and edits the file it was given.
  std::filesystem::path script = Tmp() / "opener.sh";
  std::filesystem::path log = Tmp() / "opener.log";
  // The script logs the number of its arguments, then each on its own line, and appends " edited"
  // to the file it was given. The unnamed stream closes at the end of the statement, so the script
  // is complete before it is run.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log.string()
                        << "'\nprintf ' edited' >> \"$1\"\n";
  chmod(script.c_str(), 0755);
  setenv("ORVEK_OBJECT_OPENER", script.c_str(), 1);
  std::filesystem::path tmpdir = Tmp() / "run";
  std::filesystem::create_directories(tmpdir);
  // The private copy of an embedded file is expected below this folder; the logged argument is
  // checked for it.
  setenv("XDG_RUNTIME_DIR", tmpdir.c_str(), 1);

  // Spaces and a semicolon would split this name into several words or commands if a shell saw it.
  Write(Tmp() / "my notes; rm -rf x.txt", {'n', 'o', 't', 'e'});
  DWORD file = OBXMPASTEFROM(nullptr, client_, (Tmp() / "my notes; rm -rf x.txt").c_str());
  ASSERT_NE(file, 0u);
  EXPECT_TRUE(Notices().empty());  // nothing is opened on its own
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_FALSE(OBXMDOOBJECTVERB(file, 3, 1, 1, nullptr, nullptr, 0));
  ASSERT_TRUE(OBXMDOOBJECTVERB(file, 0, 1, 1, nullptr, nullptr, 0));
  // Read without waiting, so the test relies on the opener having finished when the verb returns.
  std::string args = ReadText(log);
  EXPECT_EQ(args.substr(0, 2), "1\n") << args;  // one argument
  EXPECT_NE(args.find(tmpdir.string()), std::string::npos) << args;
  EXPECT_NE(args.find(".txt"), std::string::npos) << args;

  // The edit made through the opened copy comes back when the state is asked.
  EXPECT_EQ(OBXMQUERYSTATE(file), OBXS_LOADED);
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_EQ(Notices()[0].code, OBXN_CHANGED);
  EXPECT_EQ(Notices()[1].code, OBXN_CLOSED);
  EXPECT_EQ(Notices()[1].object, file);
  EXPECT_EQ(Notices()[1].instance, &instance_);
  std::vector<unsigned char> bytes = Bytes(file);
  std::string all(bytes.begin(), bytes.end());
  // The original "note" followed by the script's " edited", found inside the stored block.
  EXPECT_NE(all.find("note edited"), std::string::npos);

  // A link opens only to an existing regular file.
  std::filesystem::remove(log);
  // Twenty bytes: the magic, kind 2 (file), format 0, linked 1, reserved 0, then width and height
  // 0.
  std::vector<unsigned char> linkBlock = {'O', 'B', 'X', '1', 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::string target = "https://example.invalid/x";
  // The name length is a little-endian u16. The name has 25 characters, so the low byte holds it
  // and the high byte is 0.
  linkBlock.push_back(static_cast<unsigned char>(target.size()));
  linkBlock.push_back(0);
  linkBlock.insert(linkBlock.end(), target.begin(), target.end());
  // A data length of 0: a link carries its path, not bytes.
  for (int i = 0; i < 4; ++i) linkBlock.push_back(0);
  // Checksum of what precedes it, computed the way the manager does.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : linkBlock) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  c ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) linkBlock.push_back(static_cast<unsigned char>(c >> (8 * i)));
  DWORD link = OBXMCREATEOBJECT(client_, linkBlock.data(), static_cast<DWORD>(linkBlock.size()), 0);
  // The block itself is sound, so the object is made; its path is judged only when it is to be
  // opened.
  ASSERT_NE(link, 0u);
  EXPECT_FALSE(OBXMDOOBJECTVERB(link, 0, 1, 1, nullptr, nullptr, 0));
  EXPECT_FALSE(std::filesystem::exists(log));
  // The environment belongs to the process, so later tests would otherwise inherit this opener.
  unsetenv("ORVEK_OBJECT_OPENER");
}

}  // namespace
