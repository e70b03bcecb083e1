// Pictures: the class's answers, what their window is told when they show an object, the
// record 455 of the form file, the object commands in the frame's menu, insert and copy
// to a file through the object manager, and where the manager's reports go.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "form/core/cls_picture.h"
#include "form/core/form_file.h"
#include "form/core/form_objlib.h"
#include "form/core/form_prefs.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/objlib/objlib.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "tests/support/bmp_file.h"
#include "tests/support/message_recorder.h"

namespace {

namespace au = win::automation;
using orvek_test::Bmp24;

std::string Folder() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = std::string(t ? t : "/tmp") + "/cls_picture_test";
  std::filesystem::create_directories(dir);
  return dir;
}
std::string HostFile(const std::string& name) { return Folder() + "/" + name; }
std::string WinFile(const std::string& name) { return win::WindowsPath(HostFile(name)); }
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
std::string AsText(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

std::string ObjectBytes(DWORD object) {
  std::string v(OBXMGETOBJECTSIZE(object), '\0');
  if (!v.empty()) OBXMGETOBJECTBYTES(object, v.data(), static_cast<DWORD>(v.size()));
  return v;
}

// The editor's picture window as the class sees it: it keeps the object it was given and
// records the picture messages.
struct Shown {
  WORD mode;
  DWORD object;
};
std::vector<Shown>& ShownLog() {
  static std::vector<Shown> log;
  return log;
}
LRESULT CALLBACK StandInPictureWindow(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case JFEDPM_RESET:
    case JFEDPM_SETDISPLAY:
      msgrec::Record(w, msg, wParam, lParam);
      if (msg == JFEDPM_RESET) SetProp(w, "object", nullptr);
      return 1;
    case JFEDPM_SETOBJECT: {
      msgrec::Record(w, msg, wParam, lParam);
      auto* r = reinterpret_cast<const JFEDPICTUREOBJECT*>(lParam);
      ShownLog().push_back({r->mode, r->object});
      SetProp(w, "object", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(r->mode == JFED_PICTURE_NONE ? 0 : r->object)));
      return 1;
    }
    case JFEDPM_GETOBJECT: return static_cast<LRESULT>(reinterpret_cast<uintptr_t>(GetProp(w, "object")));
  }
  return DefWindowProc(w, msg, wParam, lParam);
}

LRESULT CALLBACK Plain(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(w, msg, wParam, lParam); }

struct PictureTest : formtest::FormFixture {
  DWORD client = 0;
  HWND frame = nullptr, documentWindow = nullptr;
  HMENU menu = nullptr;
  std::vector<HWND> pictureWindows;

  void SetUp() override {
    FormFixture::SetUp();
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = StandInPictureWindow;
      wc.lpszClassName = "PictureTestWindow";
      RegisterClass(&wc);
      wc.lpfnWndProc = Plain;
      wc.lpszClassName = "PictureTestPlain";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    // Pictures answer as the real class does; the other stand-ins stay.
    formtest::Answer() = [](FormObject* o, UINT m, LPARAM p1, LPARAM p2, LRESULT* r) {
      if (o->type != FOMT_PICTURE) return false;
      *r = FormPicture(o, m, p1, p2);
      return true;
    };
    OBXMCLIENTRECORD record{};
    lstrcpyn(record.errorCaption, "Form Dokument Fehler", sizeof record.errorCaption);
    client = OBXMREGISTERCLIENT(&record);
    ASSERT_NE(client, 0u);
    document.objectClient = client;
    // Frame with its menu, MDI client, document window, form window: the pictures' windows
    // stand on them as on a form's.
    menu = CreateMenu();
    for (int i = 0; i < 8; ++i) {
      HMENU popup = CreatePopupMenu();
      AppendMenu(popup, MF_STRING, 100 + i, "Eintrag");
      AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Men\xFC");
    }
    frame = CreateWindow("PictureTestPlain", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, menu, nullptr, nullptr);
    HWND mdi = CreateWindow("PictureTestPlain", "", WS_CHILD, 0, 0, 600, 400, frame, nullptr, nullptr, nullptr);
    documentWindow = CreateWindow("PictureTestPlain", "doc", WS_CHILD, 0, 0, 600, 400, mdi, nullptr, nullptr, nullptr);
    form->window = CreateWindow("PictureTestPlain", "", WS_CHILD, 0, 0, 600, 400, documentWindow, nullptr, nullptr, nullptr);
    document.documentWindow = documentWindow;
    document.form = form;
    ShownLog().clear();
    msgrec::Log().clear();
    au::ClearMessageBoxes();
  }
  void TearDown() override {
    // The pictures go while they still answer as themselves.
    if (root) FomDestroyObject(root);
    root = nullptr;
    if (frame) DestroyWindow(frame);
    OBXMUNREGISTERCLIENT(client);
    FormFixture::TearDown();
  }

  FormObject* Picture(const char* name, bool bound = false) {
    FormObject* o = Add("Bild", form, name);
    if (bound) FomSetProp(o, FOMP_BINDING, "EMPLOYEES\0PHOTO\0", 17);
    o->window = CreateWindow("PictureTestWindow", "", WS_CHILD, 10, 10, 80, 60, form->window, nullptr, nullptr, nullptr);
    return o;
  }
  DWORD Bitmap(COLORREF colour = RGB(200, 0, 0)) {
    std::vector<unsigned char> bmp = Bmp24(6, 4, colour);
    return OBXMCREATEOBJECT(client, bmp.data(), static_cast<DWORD>(bmp.size()), 1);
  }
  static DWORD Showing(FormObject* o) { return static_cast<DWORD>(SendMessage(o->window, JFEDPM_GETOBJECT, 0, 0)); }
  HMENU ObjectPopup() { return GetSubMenu(menu, 5); }
};

TEST_F(PictureTest, AnswersOfTheClass) {
  FormObject* p = Picture("Bild1");
  FormLineDefault border;
  FormGetDefaultBorder(&border);
  FormStrokeDefault stroke;
  FormGetDefaultStroke(&stroke);
  struct Case {
    UINT message;
    LRESULT answer;
  } cases[] = {{FOMM_GETTYPEMASK, 15},
               {FOMM_GETATTRIBCAPS, 46},
               {FOMM_MODECHANGING, 1},
               {FOMM_GETDEFTEXTCOLOR, static_cast<LRESULT>(static_cast<DWORD>(border.color))},
               {FOMM_GETDEFBKCOLOR, static_cast<LRESULT>(static_cast<DWORD>(stroke.color))},
               {FOMM_GETVALUELENGTH, 0},
               {FOMM_GETLOOKUP, 0}};
  for (const Case& c : cases) EXPECT_EQ(FomSendMessage(p, c.message, 0, 0), c.answer) << c.message;

  // Named once: it is a picture object, shown fitted when the default display is 0.
  WORD asObject = 0, fit = 9;
  EXPECT_EQ(FomGetProp(p, FOMP_PICTUREASOBJECT, &asObject, sizeof asObject), 2);
  EXPECT_EQ(FomGetProp(p, FOMP_PICTURESCALE, &fit, sizeof fit), 2);
  EXPECT_EQ(asObject, 1);
  EXPECT_EQ(fit, FormGetDefaultPictureDisplay() == 0 ? 1 : 0);

  // The display record comes from the default border.
  ASSERT_TRUE(FomSendMessage(p, FOMM_INITDEFAULTS, 0, 0));
  BYTE display[8] = {};
  ASSERT_EQ(FomGetProp(p, FOMP_DISPLAY, display, sizeof display), 8);
  SHORT thickness;
  LONG style;
  std::memcpy(&thickness, display + 2, 2);
  std::memcpy(&style, display + 4, 4);
  EXPECT_EQ(display[0] | display[1], 0);
  EXPECT_EQ(thickness, border.thickness);
  EXPECT_EQ(style, border.style);

  // The format record: flags 11 and no text until one is stored.
  char format[FOM_FORMATSIZE];
  std::memset(format, 'x', sizeof format);
  FomSendMessage(p, FOMM_GETFORMAT, reinterpret_cast<LPARAM>(format), 0);
  EXPECT_EQ(format[0], 11);
  EXPECT_STREQ(format + 2, "");
  EXPECT_EQ(format[FOM_FORMATSIZE - 1], 0);
  char stored[82] = {};
  stored[0] = 3;
  lstrcpyn(stored + 2, "Das Bild des Mitarbeiters", 80);
  ASSERT_TRUE(FomSendMessage(p, FOMM_SETFORMAT, reinterpret_cast<LPARAM>(stored), 0));
  FomSendMessage(p, FOMM_GETFORMAT, reinterpret_cast<LPARAM>(format), 0);
  EXPECT_EQ(format[0], 3);
  EXPECT_STREQ(format + 2, "Das Bild des Mitarbeiters");

  // A bound picture's value bytes are copied out only when they fit.
  char bytes[] = "12345";
  FomLongValue value{6, 5, 0, bytes};
  p->value = &value;
  char out[8] = {};
  EXPECT_EQ(FomSendMessage(p, FOMM_GETVALUELENGTH, 0, 0), 5);
  EXPECT_EQ(FomSendMessage(p, FOMM_GETVALUETEXT, reinterpret_cast<LPARAM>(out), 4), 0);
  EXPECT_EQ(FomSendMessage(p, FOMM_GETVALUETEXT, reinterpret_cast<LPARAM>(out), 5), 5);
  EXPECT_EQ(std::string(out, 5), "12345");
  p->value = nullptr;
}

TEST_F(PictureTest, TheWindowIsToldOfAnObjectOnceAndABoundPictureKeepsNone) {
  FormObject* p = Picture("Bild1");
  WORD ownSize = 0;
  FomSetProp(p, FOMP_PICTURESCALE, &ownSize, sizeof ownSize);
  DWORD first = Bitmap(), second = Bitmap(RGB(0, 0, 200));
  auto only = [&](const msgrec::Logged& l) { return l.hwnd == p->window; };

  FomSendMessage(p, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(first), 0);
  EXPECT_TRUE(msgrec::Sequence({{JFEDPM_SETOBJECT, p->window, 0}, {JFEDPM_SETDISPLAY, p->window, JFED_PICTURE_OWNSIZE}},
                               only));
  ASSERT_EQ(ShownLog().size(), 1u);
  EXPECT_EQ(ShownLog()[0].mode, JFED_PICTURE_UNBOUND);
  EXPECT_EQ(FormPictureObject(p), first);
  EXPECT_TRUE(document.flagsA & FORMA_MODIFIED);

  // The same object again, and a mode switch: only the display mode.
  msgrec::Log().clear();
  FomSendMessage(p, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(first), 0);
  FomSendMessage(p, FOMM_MODECHANGED, 0, 0);
  EXPECT_TRUE(msgrec::Sequence({{JFEDPM_SETDISPLAY}, {JFEDPM_SETDISPLAY}}, only));
  EXPECT_NE(OBXMGETOBJECTSIZE(first), 0u) << "a report of its own object keeps it";

  // Another object replaces it; kept (p2 = 1), the old one survives.
  FomSendMessage(p, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(second), 1);
  EXPECT_EQ(FormPictureObject(p), second);
  EXPECT_NE(OBXMGETOBJECTSIZE(first), 0u);
  FomSendMessage(p, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(first), 0);
  EXPECT_EQ(OBXMGETOBJECTSIZE(second), 0u) << "not kept: deleted";

  // A bound picture: the object of the row's value, its handle only after the display;
  // a cleared value shows none and the object shown before goes.
  FormObject* b = Picture("Bild2", true);
  b->dataType = 6;
  std::vector<unsigned char> bmp = Bmp24(3, 3, RGB(0, 200, 0));
  FomLongValue value{6, static_cast<DWORD>(bmp.size()), 0, bmp.data()};
  b->value = &value;
  ShownLog().clear();
  FomSendMessage(b, FOMM_SHOWVALUE, 0, static_cast<LPARAM>(bmp.size()));
  ASSERT_EQ(ShownLog().size(), 1u);
  EXPECT_EQ(ShownLog()[0].mode, JFED_PICTURE_BOUND);
  DWORD rowObject = FormPictureObject(b);
  EXPECT_NE(rowObject, 0u);
  EXPECT_EQ(Showing(b), rowObject);
  FomSendMessage(b, FOMM_CLEARVALUE, 0, 0);
  EXPECT_EQ(FormPictureObject(b), 0u);
  EXPECT_EQ(ShownLog().back().mode, JFED_PICTURE_NONE);
  EXPECT_EQ(OBXMGETOBJECTSIZE(rowObject), 0u);
  // In design mode a report shows the object but writes no row and keeps no handle.
  DWORD pasted = Bitmap();
  FomSendMessage(b, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(pasted), 0);
  EXPECT_EQ(Showing(b), pasted);
  EXPECT_EQ(FormPictureObject(b), 0u);
  b->value = nullptr;
}

TEST_F(PictureTest, TheObjectsBytesGoIntoTheFormFileAndComeBack) {
  FormObject* unbound = Picture("Bild1");
  Picture("Bild2", true);
  Picture("Leer");
  DWORD object = Bitmap();
  FomSendMessage(unbound, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(object), 0);
  std::string bytes = ObjectBytes(object);
  ASSERT_TRUE(FormWriteFile(nullptr, &document, WinFile("pictures.jfm").c_str()));
  std::string file = ReadAll(HostFile("pictures.jfm"));
  // One record 455: the unbound picture with an object; not the bound one nor the empty one.
  std::vector<size_t> records;
  for (size_t pos = FORMFILE_HEADERSIZE; pos + 6 <= file.size();) {
    WORD type = static_cast<WORD>(static_cast<BYTE>(file[pos]) | static_cast<BYTE>(file[pos + 1]) << 8);
    DWORD length;
    std::memcpy(&length, file.data() + pos + 2, 4);
    if (type == FORMREC_PICTURE) records.push_back(pos);
    pos += 6 + length;
  }
  ASSERT_EQ(records.size(), 1u);
  size_t r = records[0];
  DWORD length, size;
  std::memcpy(&length, file.data() + r + 2, 4);
  std::memcpy(&size, file.data() + r + 6 + 41, 4);
  EXPECT_EQ(length, bytes.size() + 45);
  EXPECT_EQ(size, bytes.size());
  EXPECT_STREQ(file.data() + r + 6, "Bild1");
  EXPECT_EQ(file.substr(r + 51, size), bytes);

  struct Case {
    const char* what;
    std::string contents;
    bool withPostLoad;
    std::string expected;  // the picture's object bytes after reading
  } cases[] = {
      {"read and shown", file, true, bytes},
      {"without its record", file.substr(0, r) + file.substr(r + 6 + length), true, ""},
  };
  for (const Case& c : cases) {
    WriteAll(HostFile("read.jfm"), c.contents);
    FormDocument read{};
    read.objectClient = client;
    ASSERT_EQ(FormReadFile(nullptr, &read, WinFile("read.jfm").c_str()), 0) << c.what;
    FomBroadcast(read.form->parent, FOMM_POSTLOAD, 0, 0, 0);
    FormObject* picture = FomFindChildByName(read.form, "Bild1");
    ASSERT_TRUE(picture) << c.what;
    EXPECT_EQ(ObjectBytes(FormPictureObject(picture)), c.expected) << c.what;
    FomSendMessage(read.form, FOMM_SETDOCUMENT, 0, 0);
    FomDestroyObject(read.form->parent);
  }

  // Read and written again before any window made the object: the bytes are kept.
  FormDocument read{};
  ASSERT_EQ(FormReadFile(nullptr, &read, WinFile("pictures.jfm").c_str()), 0);
  ASSERT_TRUE(FormWriteFile(nullptr, &read, WinFile("again.jfm").c_str()));
  std::string again = ReadAll(HostFile("again.jfm"));
  EXPECT_NE(again.find(file.substr(r + 6, 45 + size)), std::string::npos);
  FomSendMessage(read.form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(read.form->parent);
}

TEST_F(PictureTest, SelectingAddsTheObjectCommandsOnce) {
  FormObject* p = Picture("Bild1");
  FormObject* bound = Picture("Bild2", true);
  int before = GetMenuItemCount(ObjectPopup());
  const UINT commands[] = {4791, 4790, 4657, 4641, 4721};
  for (int i = 0; i < 2; ++i) FomSendMessage(p, FOMM_SELECTED, 1, 0);
  ASSERT_EQ(GetMenuItemCount(ObjectPopup()), before + 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(GetMenuItemID(ObjectPopup(), before + 1 + i), commands[i]);
    EXPECT_EQ(GetMenuState(ObjectPopup(), commands[i], MF_BYCOMMAND) & MF_GRAYED, 0u);
  }
  char text[40];
  GetMenuString(ObjectPopup(), 4721, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Kopieren nach...");

  // Another picture's commands take their place; a bound one's inserting commands are grayed.
  FomSendMessage(bound, FOMM_SELECTED, 1, 0);
  ASSERT_EQ(GetMenuItemCount(ObjectPopup()), before + 6);
  for (UINT c : commands)
    EXPECT_EQ((GetMenuState(ObjectPopup(), c, MF_BYCOMMAND) & MF_GRAYED) != 0, c == 4791 || c == 4790 || c == 4657)
        << c;
  FomSendMessage(bound, FOMM_DESELECTED, 0, 0);
  EXPECT_EQ(GetMenuItemCount(ObjectPopup()), before);
  FomSendMessage(p, FOMM_SELECTED, 1, 0);
  FomDestroyObject(p);
  EXPECT_EQ(GetMenuItemCount(ObjectPopup()), before) << "a picture that goes takes its commands";
}

TEST_F(PictureTest, InsertAndCopyToGoThroughTheObjectManager) {
  FormObject* p = Picture("Bild1");
  DWORD old = Bitmap();
  FomSendMessage(p, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(old), 0);
  std::string source = AsText(Bmp24(5, 5, RGB(1, 2, 3)));
  WriteAll(HostFile("portrait.bmp"), source);

  struct Case {
    WORD command;
    const char* dialog;
  } inserts[] = {{4790, "Objekt einf\xFCgen"}, {4791, "\xD6" "ffnen"}};
  for (const Case& c : inserts) {
    au::AnswerDialog(c.dialog, [&](HWND dlg) {
      au::SetFieldText(dlg, edt1, HostFile("portrait.bmp"));
      au::PressButton(dlg, IDOK);
    });
    FomSendMessage(p, FOMM_COMMAND, c.command, 0);
    DWORD inserted = FormPictureObject(p);
    ASSERT_NE(inserted, old) << c.command;
    EXPECT_EQ(Showing(p), inserted);
    EXPECT_EQ(OBXMGETOBJECTSIZE(old), 0u) << "the object it replaced is deleted";
    EXPECT_FALSE(JFEDQUERYOBJECTFLAGS(inserted, 2)) << "delivered, no longer new";
    old = inserted;
  }
  // The run time's initial value: a file loaded by name; none for an empty name.
  EXPECT_EQ(FomPictureLoadFile(p, ""), 0);
  EXPECT_EQ(FormPictureObject(p), old);
  EXPECT_EQ(FomPictureLoadFile(p, HostFile("portrait.bmp").c_str()), 1);
  EXPECT_NE(FormPictureObject(p), old);
  EXPECT_EQ(OBXMGETOBJECTSIZE(old), 0u);
  old = FormPictureObject(p);
  // Cancelled: the picture keeps its object.
  au::AnswerDialog("Objekt einf\xFCgen", [&](HWND dlg) { au::PressButton(dlg, IDCANCEL); });
  FomSendMessage(p, FOMM_COMMAND, 4790, 0);
  EXPECT_EQ(FormPictureObject(p), old);

  // Copied to a file: the bytes of the file it was made of.
  std::filesystem::remove(HostFile("copy.bmp"));
  au::AnswerDialog("Kopieren nach", [&](HWND dlg) {
    au::SetFieldText(dlg, edt1, HostFile("copy.bmp"));
    au::PressButton(dlg, IDOK);
  });
  FomSendMessage(p, FOMM_COMMAND, 4721, 0);
  EXPECT_EQ(ReadAll(HostFile("copy.bmp")), source);

  // A read-only target is refused and keeps its bytes; the picture keeps its object.
  std::string locked = HostFile("locked.bmp");
  std::filesystem::remove(locked);
  WriteAll(locked, "old bytes");
  chmod(locked.c_str(), 0444);
  au::AnswerDialog("Kopieren nach", [&](HWND dlg) {
    au::SetFieldText(dlg, edt1, locked);
    au::PressButton(dlg, IDOK);
  });
  au::AnswerMessageBox("existiert bereits", IDYES);
  au::AnswerMessageBox("Form Dokument Fehler", IDOK);
  FomSendMessage(p, FOMM_COMMAND, 4721, 0);
  chmod(locked.c_str(), 0644);
  ASSERT_FALSE(au::MessageBoxesShown().empty());
  EXPECT_EQ(au::MessageBoxesShown().back().caption, "Form Dokument Fehler");
  EXPECT_NE(au::MessageBoxesShown().back().text.find("locked.bmp"), std::string::npos);
  EXPECT_EQ(ReadAll(locked), "old bytes");
  EXPECT_EQ(FormPictureObject(p), old);
  EXPECT_EQ(ObjectBytes(old).empty(), false);

  // Verbs of a picture without an object do nothing beyond the default handling.
  FormObject* empty = Picture("Leer");
  EXPECT_EQ(FomSendMessage(empty, FOMM_COMMAND, 7368, 0), 1);
  EXPECT_EQ(FormPictureObject(empty), 0u);
}

// The open verb hands the embedded file to the desktop's opener; what the user changed in
// it is what the form file keeps.
// A new row's picture starts from the file its format record names, the record stored as
// long as the name needs.
TEST_F(PictureTest, ANewRowLoadsTheFileTheRecordNames) {
  FormObject* p = Picture("Bild1");
  WriteAll(HostFile("start.bmp"), AsText(Bmp24(5, 5, RGB(1, 2, 3))));
  std::string record(82, '\0');
  record += HostFile("start.bmp");
  record += '\0';
  ASSERT_TRUE(FomSetProp(p, FOMP_FORMAT, record.data(), static_cast<SHORT>(record.size())));
  EXPECT_EQ(FormPictureObject(p), 0u);
  FrtSetInitialValues(form, 0);
  EXPECT_NE(FormPictureObject(p), 0u);
}

TEST_F(PictureTest, AnEmbeddedFileOpenedAndEditedIsSavedEdited) {
  std::string opener = HostFile("opener.sh");
  WriteAll(opener, "#!/bin/sh\nprintf ' edited' >> \"$1\"\n");
  chmod(opener.c_str(), 0755);
  setenv("ORVEK_OBJECT_OPENER", opener.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
  WriteAll(HostFile("notes.txt"), "notes");
  FormObject* p = Picture("Bild1");
  DWORD file = OBXMPASTEFROM(nullptr, client, HostFile("notes.txt").c_str());
  FomSendMessage(p, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(file), 0);
  FomSendMessage(p, FOMM_COMMAND, 7368, 0);
  document.flagsA &= ~FORMA_MODIFIED;
  ASSERT_TRUE(FormWriteFile(nullptr, &document, WinFile("edited.jfm").c_str()));
  unsetenv("ORVEK_OBJECT_OPENER");
  EXPECT_NE(ReadAll(HostFile("edited.jfm")).find("notes edited"), std::string::npos);
  EXPECT_EQ(FormPictureObject(p), file);
}

// Focused, a picture with a file offers its open verb in the Edit menu's object item;
// losing the focus grays it again.
TEST_F(PictureTest, TheFocusedPicturesObjectOffersItsVerb) {
  HMENU edit = GetSubMenu(menu, 1);
  AppendMenu(edit, MF_STRING | MF_GRAYED, 7368, "O&bjekt");
  WriteAll(HostFile("verb.txt"), "text");
  FormObject* p = Picture("Bild1");
  DWORD file = OBXMPASTEFROM(nullptr, client, HostFile("verb.txt").c_str());
  FomSendMessage(p, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(file), 0);
  char text[40];
  FomSendMessage(p, FOMM_GOTFOCUS, 0, 0);
  GetMenuString(edit, 7368, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "O&bjekt \xF6" "ffnen");
  EXPECT_EQ(GetMenuState(edit, 7368, MF_BYCOMMAND) & MF_GRAYED, 0u);
  FomSendMessage(p, FOMM_LOSTFOCUS, 0, 0);
  GetMenuString(edit, 7368, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "O&bjekt");
  EXPECT_NE(GetMenuState(edit, 7368, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(PictureTest, ReportsReachThePictureThatShowsTheObject) {
  FormObject* a = Picture("BildA");
  FormObject* b = Picture("BildB");
  DWORD objectA = Bitmap(), objectB = Bitmap();
  FomSendMessage(a, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(objectA), 0);
  FomSendMessage(b, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(objectB), 0);
  document.currentObject = b;
  // A's object changed while B is current: A keeps it, B keeps its own.
  EXPECT_EQ(FORMOBXNOTIFY(0, objectA, OBXN_CHANGED, &document), 1);
  EXPECT_EQ(FormPictureObject(a), objectA);
  EXPECT_EQ(FormPictureObject(b), objectB);
  EXPECT_NE(OBXMGETOBJECTSIZE(objectA), 0u);
  EXPECT_NE(OBXMGETOBJECTSIZE(objectB), 0u);
  // A new object nobody shows goes to the current picture, which lets go of its old one.
  DWORD fresh = Bitmap();
  JFEDSETOBJECTFLAGS(fresh, 2, TRUE);
  FORMOBXNOTIFY(0, fresh, OBXN_CHANGED, &document);
  EXPECT_EQ(FormPictureObject(b), fresh);
  EXPECT_FALSE(JFEDQUERYOBJECTFLAGS(fresh, 2));
  EXPECT_EQ(OBXMGETOBJECTSIZE(objectB), 0u);
  // An object nobody shows and nobody asked for changes no picture.
  DWORD stray = Bitmap();
  FORMOBXNOTIFY(0, stray, OBXN_SAVED, &document);
  EXPECT_EQ(FormPictureObject(b), fresh);
  // Other codes are the form editor's.
  EXPECT_EQ(FORMOBXNOTIFY(0, objectA, OBXN_CLOSED, &document), 1);
  EXPECT_EQ(FormPictureObject(a), objectA);
}

// The sample form's picture brings its image: the 48 x 40 picture the generator drew.
TEST_F(PictureTest, TheSampleFormsPictureHasItsImage) {
  const char* build = std::getenv("ORVEK_BUILD_DIR");
  std::string sample = std::string(build ? build : "") + "/samples/forms/EMPLOYEES.JFM";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample form";
  FormDocument read{};
  read.objectClient = client;
  ASSERT_EQ(FormReadFile(nullptr, &read, win::WindowsPath(sample).c_str()), 0);
  FomBroadcast(read.form->parent, FOMM_POSTLOAD, 0, 0, 0);
  FormObject* picture = FomFindChildByName(read.form, "Bild1");
  ASSERT_TRUE(picture);
  DWORD object = FormPictureObject(picture);
  char description[40] = "";
  OBXMGETOBJECTDESCRIPTION(object, description, sizeof description);
  EXPECT_STREQ(description, "Bitmap-Bild");
  RECT bounds{};
  ASSERT_TRUE(OBXMQUERYBOUNDS(object, &bounds));
  EXPECT_EQ(bounds.right, 48 * 2540 / 96);
  EXPECT_EQ(bounds.bottom, 40 * 2540 / 96);
  FomSendMessage(read.form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(read.form->parent);
}

TEST_F(PictureTest, ACopyHoldsAnObjectOfItsOwnWhicheverGoesFirst) {
  for (bool sourceFirst : {true, false}) {
    SCOPED_TRACE(sourceFirst ? "source first" : "copy first");
    FormObject* p = Picture("Bild1");
    DWORD object = Bitmap();
    FomSendMessage(p, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(object), 0);
    // Bytes read from a file and still waiting for their object.
    HGLOBAL pending = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 45 + 3);
    std::memcpy(static_cast<BYTE*>(GlobalLock(pending)) + 41, "\3\0\0\0abc", 7);
    GlobalUnlock(pending);
    ASSERT_TRUE(FomSetProp(p, FOMP_RUNPOINTERS, &pending, sizeof pending));

    FormObject* copy = FomCopyObject(form, p);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->window, nullptr);
    DWORD copied = FormPictureObject(copy);
    EXPECT_NE(copied, 0u);
    EXPECT_NE(copied, object);
    EXPECT_EQ(ObjectBytes(copied), ObjectBytes(object));
    HGLOBAL ownPending = nullptr;
    FomGetProp(copy, FOMP_RUNPOINTERS, &ownPending, sizeof ownPending);
    ASSERT_TRUE(ownPending);
    EXPECT_NE(ownPending, pending);
    EXPECT_EQ(std::memcmp(GlobalLock(ownPending), GlobalLock(pending), 48), 0);
    GlobalUnlock(ownPending);
    GlobalUnlock(pending);
    // Another object for the copy deletes the copy's, never the source's.
    FomSendMessage(copy, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(Bitmap(RGB(0, 0, 200))), 0);
    EXPECT_EQ(OBXMGETOBJECTSIZE(copied), 0u);
    EXPECT_NE(OBXMGETOBJECTSIZE(object), 0u);

    FormObject* kept = sourceFirst ? copy : p;
    FomDestroyObject(sourceFirst ? p : copy);
    EXPECT_NE(OBXMGETOBJECTSIZE(FormPictureObject(kept)), 0u);
    EXPECT_TRUE(FomHasProp(kept, FOMP_RUNPOINTERS));
    FomDestroyObject(kept);
  }
  // A bound picture's object is its window's: the copy holds none.
  FormObject* bound = Picture("Bild2", true);
  bound->dependents = reinterpret_cast<void*>(static_cast<uintptr_t>(Bitmap()));
  FormObject* copy = FomCopyObject(form, bound);
  ASSERT_TRUE(copy);
  EXPECT_EQ(FormPictureObject(copy), 0u);
}

}  // namespace
