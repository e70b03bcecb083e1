// Pictures in blocks (objects, bindings, object-manager reports) and the box and
// picture dialogs, driven field by field as a user would.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/objlib/objlib.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace au = win::automation;

namespace {

// A 2 x 2 24-bit BMP; `cut` bytes are dropped from its end.
std::string WriteBmp(const std::string& name, size_t cut = 0) {
  // 70 bytes are 54 of headers and 16 of pixels: a row of two 3-byte pixels takes 6 bytes, padded
  // to 8, and there are two rows.
  std::vector<unsigned char> b(70, 0);
  // BMP numbers are stored low byte first; put32 builds on this by writing the low half and then
  // the high half.
  auto put16 = [&](size_t at, unsigned v) { b[at] = v & 0xFF; b[at + 1] = (v >> 8) & 0xFF; };
  auto put32 = [&](size_t at, unsigned v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 70);
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header whose size
  // is written next.
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  put16(26, 1);
  put16(28, 24);
  put32(34, 16);
  for (size_t i = 54; i < 70; ++i) b[i] = 0x80;
  const char* tmp = std::getenv("ORVEK_TEST_TMP");
  std::string path = std::string(tmp ? tmp : "/tmp/orvek-rpteng-test") + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The headers keep claiming 70 bytes whatever `cut` is, which is what makes a shortened file
  // damaged. `cut` must not exceed 70, as the subtraction is unsigned. The temporary stream closes
  // at the end of the statement, so the file is complete when its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size() - cut));
  return path;
}

class PicturesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NewReport();
    // Pictures are made in this block unless a test points block_ elsewhere. It can be read only
    // after NewReport has built the bands.
    block_ = Inst()->bands[RPXLEVEL_DETAIL].detail;
    // Dialogs, message boxes and beeps are logged outside the fixture, so the logs are emptied
    // before a test counts them.
    au::ClearDialogs();
    au::ClearMessageBoxes();
    au::ClearBeeps();
  }
  void TearDown() override {
    // Drops scripted answers that were not used, which could otherwise answer a dialog of the next
    // test.
    au::ClearAnswers();
    EngineTest::TearDown();
  }
  ReportInstance* Inst() { return RpxInstanceOf(engine_); }
  // Creates a picture of 1000 by 800 in block_ and returns its id, or 0 when the engine refuses
  // the record.
  WORD Picture(SHORT x = 100, SHORT y = 50, WORD busy = 0) {
    RpxPictureRecord r{{block_, x, y, 1000, 800, 1, 1, {0, 0xFFFF, 255, 0}, 12, 100, 100, "", 0}, busy};
    return static_cast<WORD>(Send(RPXM_CREATEPICTURE, 0, &r));
  }
  RpxPictureInfo Info(WORD id) {
    RpxPictureInfo info{};
    EXPECT_EQ(Send(RPXM_GETPICTURE, id, &info), 1);
    return info;
  }
  WORD Input(const char* name, WORD type) {
    RpxInputCreate c{0, type, 0, {}};
    std::strncpy(c.name, name, sizeof c.name - 1);
    return static_cast<WORD>(Send(RPXM_CREATEINPUT, 0, &c));
  }
  // Makes a four-byte object under the engine's own object client. Its size serves the tests as a
  // sign of life: once the object is deleted, OBXMGETOBJECTSIZE gives 0.
  DWORD Object() { return OBXMCREATEOBJECT(static_cast<DWORD>(Send(RPXM_GETOBJCLIENT)), "data", 4, 0); }
  WORD block_ = 0;
};

TEST_F(PicturesTest, PicturesAreCountedPlacedAndDeletedWithTheirObjects) {
  WORD a = Picture(), b = Picture(0, 0, 1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Send(RPXM_GETFIRSTPICTURE, block_), b);  // the newest first
  EXPECT_EQ(Inst()->pictureCount, 2);
  EXPECT_EQ(Send(RPXM_GETPICTUREFLAG, b), 1);
  // The block field carries the id of a line here. An id of the wrong kind must be refused, not
  // just an unknown one.
  RpxPictureRecord wrong{{BlockInfo(block_).firstLine}, 0};
  EXPECT_EQ(Send(RPXM_CREATEPICTURE, 0, &wrong), 0);

  // Position messages and moves as for graphic items; moves stop at the block's edge.
  EXPECT_EQ(Send(RPXM_SETOBJECTXWIDTH, a, MAKELONG(300, 1500)), 1);
  EXPECT_EQ(Send(RPXM_SETOBJECTYHEIGHT, a, MAKELONG(20, 400)), 1);
  // Four bytes hold two words: the id and, because GHND zeroes the memory, a 0 after it. The block
  // is unlocked again before its handle is sent.
  HGLOBAL list = GlobalAlloc(GHND, 4);
  static_cast<WORD*>(GlobalLock(list))[0] = a;
  GlobalUnlock(list);
  Recorded().clear();
  // The move is -500 across and 30 down. From x = 300 that would give -200, which is held at 0,
  // while y goes from 20 to 50; width and height stay as set.
  ASSERT_EQ(Send(RPXM_MOVEOBJECTS, reinterpret_cast<WPARAM>(list), MAKELONG(static_cast<WORD>(-500), 30)), 1);
  RpxGraphicInfo g = Info(a).graphic;
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 50);
  EXPECT_EQ(g.width, 1500);
  EXPECT_EQ(g.height, 400);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{a, RPXN_CHANGED, RPXK_PICTURE, block_, 0}}));
  // With x at 0 the room to the right is the full block width; the picture's own width is not
  // taken off.
  EXPECT_EQ(Send(RPXM_GETROOMRIGHT, a), BlockInfo(block_).width);

  // Replacing keeps the block, object and busy flag.
  DWORD object = Object();
  ASSERT_EQ(Send(RPXM_SETPICTUREOBJECT, b, static_cast<LPARAM>(object)), 1);
  // This record names another block and a busy flag of 0, so the checks below show that both are
  // ignored while the placement is taken over.
  RpxPictureRecord other{{Inst()->bands[RPXLEVEL_PAGE].header, 5, 6, 700, 700, 2, 1, {}, 3, 50, 50, "", 0}, 0};
  ASSERT_EQ(Send(RPXM_SETPICTURE, b, &other), 1);
  RpxPictureInfo info = Info(b);
  EXPECT_EQ(info.graphic.block, block_);
  EXPECT_EQ(info.graphic.placement, 3);
  EXPECT_EQ(info.busy, 1);
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETPICTUREOBJECT, b)), object);

  Recorded().clear();
  // Deleting answers 0 on success, unlike the setting messages, which answer 1.
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, b), 0);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{b, RPXN_DELETED, RPXK_PICTURE, block_, 0}}));
  // The object goes with the picture that held it.
  EXPECT_EQ(OBXMGETOBJECTSIZE(object), 0u);
  EXPECT_EQ(Inst()->pictureCount, 1);
  // A block's deletion takes its pictures along.
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, block_), 0);
  EXPECT_EQ(Inst()->pictureCount, 0);
}

TEST_F(PicturesTest, ObjectsAndBindingsReplaceEachOther) {
  WORD p = Picture();
  WORD photo = Input("Foto", RPXTYPE_OBJECT), name = Input("Name", RPXTYPE_STRING);
  WORD variable = static_cast<WORD>(Send(RPXM_CREATEVARIABLE, RPXTYPE_OBJECT, "Logo"));
  ASSERT_TRUE(variable);
  DWORD first = Object(), second = Object();
  ASSERT_EQ(Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(first)), 1);
  Recorded().clear();
  // Setting the object a picture already has succeeds without a change notice, and the object must
  // not be deleted as if it were being replaced.
  EXPECT_EQ(Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(first)), 1);
  EXPECT_TRUE(Recorded().empty());
  // A string input is no object: refused, the object stays.
  EXPECT_EQ(Send(RPXM_LINKPICTUREINPUT, p, name), 0);
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETPICTUREOBJECT, p)), first);
  // Binding deletes the object; an object drops an input binding wholly.
  ASSERT_EQ(Send(RPXM_LINKPICTUREINPUT, p, photo), 1);
  EXPECT_EQ(Send(RPXM_GETPICTUREOBJECT, p), 0);
  EXPECT_EQ(OBXMGETOBJECTSIZE(first), 0u);
  // The low word is the id of the bound item and the high word its kind.
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETPICTUREINPUT, p)), MAKELONG(photo, RPXK_INPUT));
  ASSERT_EQ(Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(second)), 1);
  EXPECT_EQ(Send(RPXM_GETPICTUREINPUT, p), 0);
  // ... and a variable binding keeps its id without a kind.
  ASSERT_EQ(Send(RPXM_LINKPICTUREINPUT, p, variable), 1);
  ASSERT_EQ(Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(Object())), 1);
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETPICTUREINPUT, p)), MAKELONG(variable, 0));
  // A type change away from objects leaves no picture bound.
  ASSERT_EQ(Send(RPXM_LINKPICTUREINPUT, p, photo), 1);
  ASSERT_EQ(Send(RPXM_SETINPUTTYPE, photo, RPXTYPE_NUMBER), 1);
  EXPECT_EQ(LOWORD(Send(RPXM_GETPICTUREINPUT, p)), 0);
}

TEST_F(PicturesTest, PicturesOfEveryBlockAreFoundByTheirInputAndTheirObject) {
  WORD detail = block_, header = Inst()->bands[RPXLEVEL_PAGE].header;
  ASSERT_TRUE(header);
  WORD inDetail = Picture();
  // Picture() works on block_, so the member is pointed at the page header for two pictures and
  // set back afterwards.
  block_ = header;
  WORD inHeader = Picture(), withObject = Picture(200, 50);
  block_ = detail;
  WORD photo = Input("Foto", RPXTYPE_OBJECT), logo = Input("Logo", RPXTYPE_OBJECT);
  ASSERT_EQ(Send(RPXM_LINKPICTUREINPUT, inDetail, photo), 1);
  ASSERT_EQ(Send(RPXM_LINKPICTUREINPUT, inHeader, photo), 1);
  DWORD object = Object();
  ASSERT_EQ(Send(RPXM_SETPICTUREOBJECT, withObject, static_cast<LPARAM>(object)), 1);

  WORD* ids = RpxGetPicturesOfInput(Inst(), photo);
  ASSERT_NE(ids, nullptr);
  std::vector<WORD> found;
  // The ids come as an array that ends with a 0.
  for (WORD* at = ids; *at; ++at) found.push_back(*at);
  // The array is local memory owned by the caller, and LocalHandle turns the pointer back into the
  // handle to free.
  LocalFree(LocalHandle(ids));
  // Both lists are sorted because the order in which the blocks are searched is no part of what is
  // tested.
  std::sort(found.begin(), found.end());
  std::vector<WORD> bound{inDetail, inHeader};
  std::sort(bound.begin(), bound.end());
  EXPECT_EQ(found, bound);

  WORD block = 0;
  // The picture is the return value, and its block comes back through the pointer.
  EXPECT_EQ(RpxFindPictureOfObject(Inst(), object, &block), withObject);
  EXPECT_EQ(block, header);
  EXPECT_EQ(RpxFindPictureOfObject(Inst(), 0x7777, &block), 0);

  // An input that stops being an object loses its pictures in every block; a picture
  // bound to another input keeps its binding.
  ASSERT_EQ(Send(RPXM_LINKPICTUREINPUT, withObject, logo), 1);
  ASSERT_EQ(Send(RPXM_SETINPUTTYPE, photo, RPXTYPE_NUMBER), 1);
  EXPECT_EQ(LOWORD(Send(RPXM_GETPICTUREINPUT, inDetail)), 0);
  EXPECT_EQ(LOWORD(Send(RPXM_GETPICTUREINPUT, inHeader)), 0);
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETPICTUREINPUT, withObject)), MAKELONG(logo, RPXK_INPUT));
}

TEST_F(PicturesTest, ObjectManagerReportsClearTheBusyFlagAndReleaseObjects) {
  WORD p = Picture(0, 0, 1);
  DWORD first = Object(), second = Object();
  Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(first));
  ASSERT_EQ(Send(RPXM_GETPICTUREFLAG, p), 1);
  Recorded().clear();
  // The callback is called directly, as the object manager would call it, with the report instance
  // as its last argument.
  EXPECT_EQ(RPXOBXMNOTIFY(0, first, OBXN_CLOSED, Inst()), 1);
  EXPECT_EQ(Send(RPXM_GETPICTUREFLAG, p), 0);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{p, RPXN_CHANGED, RPXK_PICTURE, block_, 0}}));
  // A released object leaves the picture and waits in the spare slot until the next one.
  EXPECT_EQ(RPXOBXMNOTIFY(0, first, OBXN_RELEASE, Inst()), 1);
  EXPECT_EQ(Send(RPXM_GETPICTUREOBJECT, p), 0);
  // A size other than 0 shows that the object was taken out of the picture but not deleted.
  EXPECT_NE(OBXMGETOBJECTSIZE(first), 0u);
  Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(second));
  // The spare slot holds one object: putting the second in deletes the first, which is why the
  // first has size 0 afterwards and the second has not.
  RPXOBXMNOTIFY(0, second, OBXN_RELEASE, Inst());
  EXPECT_EQ(OBXMGETOBJECTSIZE(first), 0u);
  EXPECT_NE(OBXMGETOBJECTSIZE(second), 0u);
  Recorded().clear();
  // A report about an object that no picture holds is still answered with 1, and it changes and
  // announces nothing.
  EXPECT_EQ(RPXOBXMNOTIFY(0, 0x7777, OBXN_CLOSED, Inst()), 1);  // nobody's object
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(PicturesTest, PictureFilesThatAreDamagedAreRefused) {
  // Dropping 9 of 70 bytes leaves both headers whole and 7 of the 16 pixel bytes, so checking the
  // headers alone would not find the damage.
  std::string good = WriteBmp("pictures/good.bmp"), cut = WriteBmp("pictures/cut.bmp", 9);
  RpxGraphicRecord r{block_, 0, 0, 500, 500, 1, 1, {}, 12, 100, 100, "", RPXGRAPHIC_PICTURE};
  std::strcpy(r.fileName, good.c_str());
  WORD loaded = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &r));
  RpxGraphicInfo info{};
  Send(RPXM_GETGRAPHIC, loaded, &info);
  // The two slot words are joined, so the value is non-zero as soon as either of them is set.
  EXPECT_NE(info.slot[0] | info.slot[1], 0);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  au::AnswerMessageBox("KW_NOTBMP", IDOK);
  std::strcpy(r.fileName, cut.c_str());
  WORD refused = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &r));
  // The graphic itself is created although its picture is refused; what stays empty is its picture
  // slot.
  ASSERT_NE(refused, 0);
  Send(RPXM_GETGRAPHIC, refused, &info);
  EXPECT_EQ(info.slot[0] | info.slot[1], 0);
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text, "KW_NOTBMP:  " + cut + " kann nicht als Bild verwendet werden.");
}

// The box dialog: what it shows, what it refuses, and what OK stores.
TEST_F(PicturesTest, BoxDialog) {
  RpxGraphicRecord r{block_, 1000, 500, 2000, 1500, 2, 7, {1, 2, 3, 4}, 3, 50, 60, "", RPXGRAPHIC_BOX};
  WORD box = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &r));
  ASSERT_NE(box, 0);
  // One run of the dialog: the texts typed by control id, the row picked in the border list, the
  // button that ends it, and the box expected afterwards.
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> fields;
    int border;
    bool update;
    int button;
    LRESULT result;
    bool stays;  // OK refused: the dialog is cancelled afterwards
    RpxGraphicInfo expect;
  };
  // The cases share one box and build on each other. The first three must leave it as created,
  // because each run expects to find 1,000 in the first field, so the case that stores comes last.
  const Case cases[] = {
      {"cancel after update", {{107, "9,000"}}, 0, true, IDCANCEL, 0, false,
       {0, 0, 0, 1000, 500, 2000, 1500, 2, 7, {1, 2, 3, 4}, 3, 50, 60, 0, {}, {}}},
      {"too narrow", {{109, "0,009"}}, 1, false, IDOK, 0, true,
       {0, 0, 0, 1000, 500, 2000, 1500, 2, 7, {1, 2, 3, 4}, 3, 50, 60, 0, {}, {}}},
      {"not a number", {{108, "abc"}}, 1, false, IDOK, 0, true,
       {0, 0, 0, 1000, 500, 2000, 1500, 2, 7, {1, 2, 3, 4}, 3, 50, 60, 0, {}, {}}},
      {"ok", {{107, "0,25"}, {108, "0,5"}, {109, "1"}, {106, "0,010"}}, 1, false, IDOK, 1, false,
       {0, 0, 0, 250, 500, 1000, 10, 1, 1, {1, 2, 3, 4}, 3, 100, 100, 0, {}, {}}},
  };
  // The ok case shows the scale: inches with a decimal comma become thousandths, so "0,25" is
  // stored as 250 and "1" as 1000. Options and placement keep their values, while the two scales
  // go from 50 and 60 to 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string widthShown;
    // The script is registered first because the dialog runs inside the RPXM_BOXDLG call below,
    // which returns when the dialog has ended.
    au::AnswerDialog("RPXDLGBX", [&](HWND d) {
      EXPECT_EQ(au::FieldText(d, 107), "1,000");
      for (auto [id, text] : c.fields) au::SetFieldText(d, id, text);
      au::PickRowIndex(d, 114, c.border);
      // The update button is pressed before Cancel to show that a cancelled dialog leaves the box
      // as it was even then.
      if (c.update) au::PressButton(d, 101);
      au::PressButton(d, c.button);
      // A refused OK leaves the dialog open. It has to be cancelled here or the sending call would
      // not return, and the corrected field must be read before that.
      if (c.stays) {
        EXPECT_FALSE(au::DialogEnded(d));
        widthShown = au::FieldText(d, 109);
        au::PressButton(d, IDCANCEL);
      }
    });
    au::ClearBeeps();
    EXPECT_EQ(Send(RPXM_BOXDLG, 0, box), c.result);
    if (c.stays) {
      EXPECT_FALSE(au::Beeps().empty());
    }
    if (std::string(c.what) == "too narrow") {
      // The typed width of 0,009 was replaced by 0,010 in the field, but the box keeps its width
      // of 2000 because the dialog was cancelled.
      EXPECT_EQ(widthShown, "0,010");
    }
    RpxGraphicInfo g{};
    Send(RPXM_GETGRAPHIC, box, &g);
    const RpxGraphicInfo& e = c.expect;
    // Comparing two lists in one check makes a failure print all twelve numbers side by side.
    EXPECT_EQ(std::vector<int>({g.x, g.y, g.width, g.height, g.borderStyle, g.frameWord, g.placement, g.hScale,
                                g.vScale, g.type, g.options[0], g.options[3]}),
              std::vector<int>({e.x, e.y, e.width, e.height, e.borderStyle, e.frameWord, e.placement, e.hScale,
                                e.vScale, e.type, e.options[0], e.options[3]}));
    EXPECT_EQ(g.block, block_);
  }
  ASSERT_FALSE(au::DialogsShown().empty());
  // The first dialog shown belongs to the first case, when the box still had border style 2, so
  // the third row is the selected one.
  const au::ShownDialog& shown = au::DialogsShown().front();
  EXPECT_EQ(shown.caption, "Rahmen formatieren");
  auto list = std::find_if(shown.opened.begin(), shown.opened.end(), [](const au::ControlState& s) { return s.id == 114; });
  ASSERT_NE(list, shown.opened.end());
  EXPECT_EQ(list->rows, (std::vector<std::string>{"** Ohne **", "Einfach", "Dick"}));
  EXPECT_EQ(list->selected, 2);
}

// The picture dialog: geometry, scaling and the object it shows.
TEST_F(PicturesTest, PictureDialog) {
  WORD p = Picture(100, 200);
  WORD photo = Input("Foto", RPXTYPE_OBJECT);
  // A string input is added so that the list of bindable inputs has something to leave out.
  Input("Name", RPXTYPE_STRING);
  DWORD object = Object();
  Send(RPXM_SETPICTUREOBJECT, p, static_cast<LPARAM>(object));
  Send(RPXM_SETMETRIC, 1);
  // Cancel changes nothing.
  au::AnswerDialog("RPXDLGEP", [&](HWND d) {
    // x = 100 thousandths of an inch is 0.1 inch, or 0.254 centimetres.
    EXPECT_EQ(au::FieldText(d, 104), "0,254");  // centimetres
    EXPECT_EQ(au::FieldText(d, 105), "100");
    au::SetFieldText(d, 104, "5");
    au::PressButton(d, IDCANCEL);
  });
  EXPECT_EQ(Send(RPXM_PICTUREDLG, 0, p), 0);
  EXPECT_EQ(Info(p).graphic.x, 100);
  // Best size, a bad percentage refused first, then bound to the object input.
  std::vector<std::string> inputs;
  au::AnswerDialog("RPXDLGEP", [&](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 114), 1u);  // scaling
    EXPECT_EQ(IsDlgButtonChecked(d, 112), 1u);  // static
    // 5.08 centimetres are 2 inches, which gives the width of 2000 checked below.
    au::SetFieldText(d, 108, "5,08");
    au::SetCheck(d, 111, 1);
    for (const au::ControlState& s : au::DescribeControls(d))
      if (s.id == 101) inputs = s.rows;
    au::PickRow(d, 101, "Foto");
    au::SetFieldText(d, 105, "x");
    au::PressButton(d, IDOK);
    // The percentage is checked even with the best-size choice set: "x" keeps the dialog open, and
    // the 80 typed next is stored as the scale although the placement becomes 3.
    EXPECT_FALSE(au::DialogEnded(d));
    au::SetFieldText(d, 105, "80");
    au::SetCheck(d, 113, 1);
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_PICTUREDLG, 0, p), 1);
  EXPECT_EQ(inputs, (std::vector<std::string>{"Foto"}));
  RpxPictureInfo info = Info(p);
  EXPECT_EQ(info.graphic.width, 2000);
  EXPECT_EQ(info.graphic.placement, 3);
  EXPECT_EQ(info.graphic.hScale, 80);
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETPICTUREINPUT, p)), MAKELONG(photo, RPXK_INPUT));
  // Binding the picture through the dialog deletes its object, just as the link message does.
  EXPECT_EQ(OBXMGETOBJECTSIZE(object), 0u);
  // Static without a pasted object keeps the binding.
  au::AnswerDialog("RPXDLGEP", [&](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 111), 1u);
    EXPECT_EQ(IsDlgButtonChecked(d, 113), 1u);
    // With best size chosen when the dialog opens, the percentage field cannot be edited.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 105)));
    au::SetCheck(d, 112, 1);
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_PICTUREDLG, 0, p), 1);
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETPICTUREINPUT, p)), MAKELONG(photo, RPXK_INPUT));
}

}  // namespace
