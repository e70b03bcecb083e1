// Labels, group boxes, lines, frame boxes and object groups: their answers, captions, the
// line's display, and a group's members through joining, leaving, the file and a remap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_prefs.h"
#include "form/core/tests/class_fixture.h"
#include "platform/win/win_kernel.h"

namespace {

using namespace formtest;

// Each factory passes the real class procedure to Make, so the tests below exercise the label,
// group box, line and frame classes themselves. The default names matter only where a caption
// falls back to the object's name.
struct StaticClasses : ClassFixture {
  FormObject* Label(LPCSTR name = "B1") { return Make("Beschriftung", FormStaticText, kPlain, name); }
  FormObject* GroupBox(LPCSTR name = "G1") { return Make("Gruppenrahmen", FormGroupBox, kPlain, name); }
  FormObject* Line(LPCSTR name = "N1") { return Make("Linie", FormLine, kPlain, name); }
  FormObject* Frame(LPCSTR name = "R1") { return Make("Rahmen", FormFrameBox, kPlain, name); }
};

TEST_F(StaticClasses, PlainAnswersOfEachClass) {
  FormObject* label = Label();
  FormObject* box = GroupBox();
  FormObject* line = Line();
  FormObject* frame = Frame();
  FormLineDefault lineDefault{}, border{};
  FormGetDefaultLine(&lineDefault);
  FormGetDefaultBorder(&border);
  // One row for each message, one expected answer for each class. The colours are read from the
  // current defaults at run time and not written as constants, so the table holds whatever
  // defaults are set.
  struct Case {
    UINT message;
    LRESULT label, box, line, frame;
  } cases[] = {
      {FOMM_GETATTRIBCAPS, 3, 3, 2, 2},
      {FOMM_GETTYPEMASK, 0, 0, 0, 0x8C07},
      {FOMM_CONTEXTMENU, 1, 1, 1, 1},
      {FOMM_GETDEFTEXTCOLOR, FomClsDefaultFontColor(FORMFONT_LABEL), FomClsDefaultFontColor(FORMFONT_LABEL),
       static_cast<DWORD>(lineDefault.color), static_cast<DWORD>(border.color)},
      {FOMM_GETDEFBKCOLOR, FOM_NOCOLOR, FOM_NOCOLOR, FOM_NOCOLOR, FomClsDefaultStrokeColor()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(label, c.message), c.label) << c.message;
    EXPECT_EQ(Send(box, c.message), c.box) << c.message;
    EXPECT_EQ(Send(line, c.message), c.line) << c.message;
    EXPECT_EQ(Send(frame, c.message), c.frame) << c.message;
  }
  // The stored display word is the alignment: 0, 1 and 2 come back as the same style, while 3,
  // which is outside that range, is answered as 0.
  for (auto [alignment, style] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 0}}) {
    WORD word = static_cast<WORD>(alignment);
    FomSetProp(label, FOMP_DISPLAY, &word, sizeof word);
    EXPECT_EQ(Send(label, FOMM_GETSTYLE), style) << alignment;
  }
  BYTE format[FOM_FORMATSIZE];
  Send(frame, FOMM_GETFORMAT, L(format));
  // The first two bytes form a little-endian word: 0x03 and then 0x80 give 0x8003. The buffer is
  // not initialised before the call, so the frame itself must have written both bytes.
  EXPECT_EQ(format[0] | format[1] << 8, 0x8003);
  // Defaults of a new line and frame come from the default line and border.
  Send(line, FOMM_INITDEFAULTS);
  Send(frame, FOMM_INITDEFAULTS);
  BYTE display[8];
  // The answer is the record's length. A line stores 6 bytes, the thickness at offset 0 and the
  // style at offset 2. A frame stores 8, with a zero word first, so its thickness moves to offset
  // 2.
  ASSERT_EQ(FomGetProp(line, FOMP_DISPLAY, display, sizeof display), 6);
  EXPECT_EQ(SHORT(display[0] | display[1] << 8), lineDefault.thickness);
  EXPECT_EQ(LONG(display[2] | display[3] << 8 | display[4] << 16 | display[5] << 24), lineDefault.style);
  ASSERT_EQ(FomGetProp(frame, FOMP_DISPLAY, display, sizeof display), 8);
  EXPECT_EQ(display[0] | display[1] << 8, 0);
  EXPECT_EQ(SHORT(display[2] | display[3] << 8), border.thickness);
}

// With no text given, a caption is taken from the bound column, then from the object's name, then
// from the module's placeholder. The checks look at both places a caption can land, the window's
// text and FOMP_CAPTION, because the two do not change together in each case.
TEST_F(StaticClasses, CaptionsFromTheirSources) {
  FormObject* label = Label("Nachname");
  FormObject* frame = Frame("R1");
  FormObject* box = GroupBox("G1");
  // No caption, no binding: the object's name, kept as the caption.
  EXPECT_EQ(Send(label, FOMM_SETCAPTION), 1);
  EXPECT_EQ(Text(label->window), "Nachname");
  char caption[64] = "";
  FomGetProp(label, FOMP_CAPTION, caption, sizeof caption);
  EXPECT_STREQ(caption, "Nachname");
  // A label takes no text: its stored caption stays.
  Send(label, FOMM_SETCAPTION, L("anders"));
  EXPECT_EQ(Text(label->window), "Nachname");
  // The bound column's name comes before the object's name.
  std::string binding = std::string("EMP") + '\0' + "LASTNAME" + '\0' + '\0';
  // The binding is a list of zero-terminated strings closed by an empty one: "EMP", "LASTNAME" and
  // the end make 4 + 9 + 1 = 14 bytes. The length has to come from the std::string, since strlen
  // would stop after "EMP".
  FomSetProp(frame, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
  Send(frame, FOMM_SETCAPTION);
  EXPECT_EQ(Text(frame->window), "LASTNAME");
  // The group box takes a given text and keeps it.
  Send(box, FOMM_SETCAPTION, L("Adresse"));
  EXPECT_EQ(Text(box->window), "Adresse");
  FomGetProp(box, FOMP_CAPTION, caption, sizeof caption);
  EXPECT_STREQ(caption, "Adresse");
  // An object without a name: the module's text for one.
  FormObject* unnamed = Label();
  // Label() names its object "B1" by default, so the name must be deleted before the placeholder
  // can be reached.
  FomDeleteProp(unnamed, FOMP_NAME);
  Send(unnamed, FOMM_SETCAPTION);
  EXPECT_EQ(Text(unnamed->window), "(Unbennant)");
  // A new window of the object is told the caption, nothing is stored.
  FomDeleteProp(unnamed, FOMP_CAPTION);
  // This window is not the object's own. FOMP_CAPTION was deleted just before, so its absence at
  // the end shows that telling a new window the caption leaves the property alone.
  HWND other = CreateWindow("ClassTestControl", "", WS_CHILD, 0, 0, 10, 10, formWindow, nullptr, nullptr, nullptr);
  Send(unnamed, FOMM_CHILDNOTIFY, FOMCN_WINDOWCREATED, reinterpret_cast<LPARAM>(other));
  EXPECT_EQ(Text(other), "(Unbennant)");
  EXPECT_FALSE(FomHasProp(unnamed, FOMP_CAPTION));
}

TEST_F(StaticClasses, LineDisplayReachesItsWindow) {
  FormObject* line = Line();
  // The stand-in window answers 0: a given record answers 0, a stored one 1.
  struct Case {
    bool given;
    SHORT word;
    DWORD style;
    LPARAM sent;
    LRESULT answer;
  } cases[] = {
      {false, 0, 0, 1 | 512, 0},           // none stored: {1, 512}, stored for next time
      {false, 0, 0, 1 | 512, 1},
      {true, 3, 0x10, 3 | 0x10, 0},
      {true, -1, 0x10, LPARAM(-1), 0},  // the word sign-extended
      {false, 0, 0, LPARAM(-1), 1},
  };
  // The cases share one line object and depend on their order. The second finds what the first
  // stored, and the last, which gives no record, gets -1 back because the fourth case's record was
  // stored.
  for (const Case& c : cases) {
    // The record is packed by hand: a struct of a SHORT and a DWORD would be padded to 8 bytes and
    // put the style at offset 4, not 2.
    BYTE record[6];
    std::memcpy(record, &c.word, 2);
    std::memcpy(record + 2, &c.style, 4);
    msgrec::Log().clear();
    EXPECT_EQ(Send(line, FOMM_SETDISPLAY, c.given ? L(record) : 0, 1), c.answer) << c.word;
    EXPECT_TRUE(msgrec::Sequence({Control(WM_USER + 1, 1, c.sent)})) << c.word;
  }
}

// ---- Object groups ----

struct Groups : ClassFixture {
  void SetUp() override {
    ClassFixture::SetUp();
    MSG m;
    // A null window matches messages of any window of this thread, so delete requests left by
    // earlier work cannot be taken for one posted by the test. PM_REMOVE is what lets the loop
    // end.
    while (PeekMessage(&m, nullptr, WM_DELETEITEM, WM_DELETEITEM, PM_REMOVE)) {
    }
  }
  // The top bit of the first word makes an emptied group ask for its own removal; 0x0001 without
  // it does not. The second word is the growth step, and the last two are the messages sent to a
  // member when it joins and when it leaves.
  static constexpr WORD kDesigner[4] = {0x8001, 2, FOMM_SETGROUP, FOMM_CLEARGROUP};
  // The class procedure is replaced before FOMM_CREATE is sent, because that message is what
  // builds the member block from the four words. A group that never gets it has no block.
  FormObject* Group(const WORD* data = kDesigner) {
    FormObject* g = Add("", form);
    g->classProc = FormObjectGroup;
    FomCreateInfo info{"", "", form, formWindow, 0, 0, 0, 0, const_cast<WORD*>(data)};
    Send(g, FOMM_CREATE, 0, L(&info));
    return g;
  }
  std::vector<FormObject*> Members(int n) {
    std::vector<FormObject*> out;
    for (int i = 0; i < n; ++i) out.push_back(Add("Datenfeld", form));
    return out;
  }
  // Reads a word of the member block, which must exist. The tests use offset 6 for the capacity
  // and offset 8 for the member count.
  static WORD Word(FormObject* g, int offset) {
    WORD w;
    std::memcpy(&w, static_cast<BYTE*>(g->dependents) + offset, 2);
    return w;
  }
  // What the members were told, in order.
  static std::vector<std::pair<FormObject*, UINT>> Told() {
    std::vector<std::pair<FormObject*, UINT>> out;
    for (const Sent& s : Log())
      if (s.message == FOMM_SETGROUP || s.message == FOMM_CLEARGROUP) out.push_back({s.object, s.message});
    return out;
  }
  // The callback must be a plain function pointer, so its lambda cannot capture, and the list and
  // the stop object are static and reset on each call. A callback answer other than 0 ends the
  // enumeration and becomes the group's answer: stopping at a member gives 5, a full run 0. A
  // stopAt that is not a member therefore fails the check.
  static std::vector<FormObject*> Enumerated(FormObject* g, FormObject* stopAt = nullptr) {
    static std::vector<FormObject*> seen;
    static FormObject* stop;
    seen.clear();
    stop = stopAt;
    struct {
      DWORD user;
      LRESULT(CALLBACK* callback)(FormObject*, FormObject*, DWORD);
    } record{7, [](FormObject*, FormObject* member, DWORD user) -> LRESULT {
               EXPECT_EQ(user, 7u);
               seen.push_back(member);
               return member == stop ? 5 : 0;
             }};
    LRESULT answer = Send(g, FOMM_GROUP_ENUM, 0, L(&record));
    EXPECT_EQ(answer, stopAt ? 5 : 0);
    return seen;
  }
};

TEST_F(Groups, GrowsByItsStepAndTellsEachMemberOnce) {
  FormObject* g = Group();
  std::vector<FormObject*> m = Members(3);
  EXPECT_EQ(Word(g, 6), 2);  // capacity
  Logging() = true;
  for (FormObject* o : m) EXPECT_EQ(Send(g, FOMM_GROUP_ADD, 0, L(o)), 1);
  EXPECT_EQ(Told(), (std::vector<std::pair<FormObject*, UINT>>{
                        {m[0], FOMM_SETGROUP}, {m[1], FOMM_SETGROUP}, {m[2], FOMM_SETGROUP}}));
  // Two members fill the starting capacity of 2; the third makes the block grow by the step of 2,
  // giving capacity 4 with 3 in use.
  EXPECT_EQ(Word(g, 6), 4);
  EXPECT_EQ(Word(g, 8), 3);
  // GlobalSize may report more than was asked for, so only a lower bound is checked.
  EXPECT_GE(GlobalSize(GlobalHandle(g->dependents)), 30u);
  for (FormObject* o : m) {
    EXPECT_EQ(FomGroupOf(o), g);
    EXPECT_EQ(Send(g, FOMM_GROUP_CONTAINS, 0, L(o)), 1);
  }
  EXPECT_EQ(Send(g, FOMM_GROUP_COUNT), 3);
  EXPECT_EQ(Enumerated(g), (std::vector<FormObject*>{m[2], m[1], m[0]}));
  EXPECT_EQ(Enumerated(g, m[1]), (std::vector<FormObject*>{m[2], m[1]}));
  // Leaving from the middle keeps the order of the rest; destroying tells the rest, last first.
  Log().clear();
  Send(g, FOMM_GROUP_REMOVE, 0, L(m[1]));
  EXPECT_EQ(Enumerated(g), (std::vector<FormObject*>{m[2], m[0]}));
  FomDestroyObject(g);
  EXPECT_EQ(Told(), (std::vector<std::pair<FormObject*, UINT>>{
                        {m[1], FOMM_CLEARGROUP}, {m[2], FOMM_CLEARGROUP}, {m[0], FOMM_CLEARGROUP}}));
  for (FormObject* o : m) EXPECT_EQ(FomGroupOf(o), nullptr);
}

TEST_F(Groups, AnEmptiedGroupAsksTheDocumentWindowOnce) {
  const WORD keeps[4] = {0x0001, 2, FOMM_SETGROUP, FOMM_CLEARGROUP};
  FormObject* removing = Group();
  FormObject* keeping = Group(keeps);
  std::vector<FormObject*> m = Members(2);
  Send(removing, FOMM_GROUP_ADD, 0, L(m[0]));
  Send(keeping, FOMM_GROUP_ADD, 0, L(m[1]));
  // Neither removing a non-member nor removing m[0] a second time may post a request. Only the
  // step from one member to none does, which is why a single message is expected below.
  Send(removing, FOMM_GROUP_REMOVE, 0, L(m[1]));  // not a member: nothing
  Send(removing, FOMM_GROUP_REMOVE, 0, L(m[0]));
  Send(removing, FOMM_GROUP_REMOVE, 0, L(m[0]));
  Send(keeping, FOMM_GROUP_REMOVE, 0, L(m[1]));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, documentWindow, WM_DELETEITEM, WM_DELETEITEM, PM_REMOVE));
  // The message carries the identity and not a pointer, so the receiver can find out that the
  // group has gone in the meantime.
  EXPECT_EQ(static_cast<DWORD>(msg.lParam), removing->identity);
  EXPECT_FALSE(PeekMessage(&msg, documentWindow, WM_DELETEITEM, WM_DELETEITEM, PM_REMOVE));
  EXPECT_EQ(Send(keeping, FOMM_GROUP_COUNT), 0);
  EXPECT_TRUE(FormIsEmptyGroupOf(removing, form));
  Send(removing, FOMM_GROUP_ADD, 0, L(m[0]));
  EXPECT_FALSE(FormIsEmptyGroupOf(removing, form));  // members again: it stays
  EXPECT_FALSE(FormIsEmptyGroupOf(m[1], form));
}

TEST_F(Groups, WithoutABlockNothingJoins) {
  FormObject* g = Add("", form);
  g->classProc = FormObjectGroup;
  FormObject* m = Members(1)[0];
  // No FOMM_CREATE was sent, so there is no block to join. The add answers 0 and the member is not
  // told of a group.
  EXPECT_EQ(Send(g, FOMM_GROUP_ADD, 0, L(m)), 0);
  EXPECT_EQ(Send(g, FOMM_GROUP_COUNT), 0);
  EXPECT_EQ(FomGroupOf(m), nullptr);
  // No capacity to start with: the first member grows the block by the step (0 counts as 1).
  const WORD none[4] = {0, 0, FOMM_SETGROUP, FOMM_CLEARGROUP};
  FormObject* empty = Group(none);
  EXPECT_EQ(Word(empty, 6), 0);
  EXPECT_EQ(Send(empty, FOMM_GROUP_ADD, 0, L(m)), 1);
  EXPECT_EQ(Word(empty, 6), 1);
  EXPECT_EQ(FomGroupOf(m), empty);
}

TEST_F(Groups, MembersComeBackFromTheFileAndAreRemapped) {
  FormObject* g = Group();
  std::vector<FormObject*> m = Members(3);
  for (FormObject* o : m) Send(g, FOMM_GROUP_ADD, 0, L(o));
  std::string path = std::string(std::getenv("ORVEK_TEST_TMP")) + "/group.rec";
  HFILE file = _lcreat(path.c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(Send(g, FOMM_SAVE, 0, file), 1);
  _lclose(file);
  // The record, then the block's length and the block.
  OFSTRUCT of{};
  file = OpenFile(path.c_str(), &of, OF_READ);
  LONG size = _llseek(file, 0, 2);
  _llseek(file, 0, 0);
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  _lread(file, bytes.data(), static_cast<UINT>(size));
  // The saved object is a head, the fixed part and the properties. The group appends 4 bytes of
  // length and its block, which is 30 bytes long at capacity 4.
  size_t record = sizeof(FomRecordHead) + FOM_FIXEDSIZE + g->propLength;
  ASSERT_EQ(bytes.size(), record + 4 + 30);
  DWORD length;
  std::memcpy(&length, bytes.data() + record, 4);
  EXPECT_EQ(length, 30u);
  // Read into a new group: messages, step, capacity and members as they were.
  _llseek(file, sizeof(FomRecordHead), 0);
  FormObject* read = Add("", form);
  read->classProc = FormObjectGroup;
  FomRecordHead head;
  std::memcpy(&head, bytes.data(), sizeof head);
  // The head is passed in memory, so the file must already stand just behind it; the load reads on
  // from there.
  ASSERT_EQ(Send(read, FOMM_LOAD, L(&head), file), 1);
  _lclose(file);
  ASSERT_TRUE(read->dependents);
  EXPECT_EQ(std::memcmp(read->dependents, g->dependents, 30), 0);
  // A remap names the objects that stand for the old identities now; others go.
  FormObject* now0 = Add("Datenfeld", form);
  FormObject* now2 = Add("Datenfeld", form);
  struct {
    HWND undo;
    DWORD count;
    FomIdentityPair pairs[2];
  } map{nullptr, 4, {{m[0]->identity, now0}, {m[2]->identity, now2}}};
  // The message gets the address of count, with the pairs following it and undo lying in front.
  // m[1] has no pair, so it drops out and two of the three members remain.
  Send(read, FOMM_REMAP, 0, L(&map.count));
  EXPECT_EQ(Send(read, FOMM_GROUP_COUNT), 2);
  EXPECT_EQ(Enumerated(read), (std::vector<FormObject*>{now2, now0}));
  // A block cut short, or one whose count exceeds its capacity, reads as damage.
  struct Damage {
    const char* name;
    size_t keep;
    int patchOffset;
    WORD patch;
  } damages[] = {{"cut", record + 4 + 20, -1, 0}, {"count above capacity", bytes.size(), 8, 9}};
  // The first case keeps 20 of the block's 30 bytes while the stored length still says 30. The
  // second writes a count of 9 over the word at block offset 8, against a capacity of 4. Both
  // loads must answer 0 and leave no block behind.
  for (const Damage& d : damages) {
    std::vector<BYTE> copy(bytes.begin(), bytes.begin() + static_cast<long>(d.keep));
    if (d.patchOffset >= 0) std::memcpy(copy.data() + record + 4 + d.patchOffset, &d.patch, 2);
    file = _lcreat(path.c_str(), 0);
    _lwrite(file, reinterpret_cast<LPCSTR>(copy.data()), static_cast<UINT>(copy.size()));
    _lclose(file);
    file = OpenFile(path.c_str(), &of, OF_READ);
    _llseek(file, sizeof(FomRecordHead), 0);
    FormObject* bad = Add("", form);
    bad->classProc = FormObjectGroup;
    EXPECT_EQ(Send(bad, FOMM_LOAD, L(&head), file), 0) << d.name;
    EXPECT_EQ(bad->dependents, nullptr) << d.name;
    _lclose(file);
  }
}

TEST_F(Groups, ACopyKeepsMembersOfItsOwnWhicheverGoesFirst) {
  for (bool sourceFirst : {true, false}) {
    SCOPED_TRACE(sourceFirst ? "source first" : "copy first");
    FormObject* g = Group();
    std::vector<FormObject*> m = Members(2);
    for (FormObject* o : m) Send(g, FOMM_GROUP_ADD, 0, L(o));
    FormDocument other{};
    FormObject* form2 = Add("Form", root);
    Send(form2, FOMM_SETDOCUMENT, L(&other));
    // The members are copied into the second form as well, so that the remap has a new object for
    // each old identity in the copied group.
    FormObject* m0 = FomCopyObject(form2, m[0]);
    FormObject* m1 = FomCopyObject(form2, m[1]);
    FormObject* copy = FomCopyObject(form2, g);
    ASSERT_TRUE(m0 && m1 && copy);
    ASSERT_TRUE(copy->dependents);
    EXPECT_NE(copy->dependents, g->dependents);
    // Members stay identities until the remap; it rewrites the copy's alone.
    EXPECT_EQ(Enumerated(copy), (std::vector<FormObject*>{m[1], m[0]}));
    ASSERT_TRUE(FomRemapRecreated(form2, FOME_EVERY));
    EXPECT_EQ(Enumerated(copy), (std::vector<FormObject*>{m1, m0}));
    EXPECT_EQ(Enumerated(g), (std::vector<FormObject*>{m[1], m[0]}));
    // Growing one block leaves the other as it was.
    Send(copy, FOMM_GROUP_ADD, 0, L(Add("Datenfeld", form2)));
    // Two members fill the capacity of 2, so the third add forces the copy's block to grow. The
    // source still counts 2, which shows that the blocks are separate.
    EXPECT_EQ(Send(copy, FOMM_GROUP_COUNT), 3);
    EXPECT_EQ(Send(g, FOMM_GROUP_COUNT), 2);

    FomDestroyObject(sourceFirst ? g : copy);
    FormObject* kept = sourceFirst ? copy : g;
    // The conditional yields a temporary vector in either case, and binding it to a const
    // reference keeps it alive for the loop below.
    const std::vector<FormObject*>& gone = sourceFirst ? m : std::vector<FormObject*>{m0, m1};
    for (FormObject* o : gone) EXPECT_EQ(FomGroupOf(o), nullptr);
    EXPECT_EQ(Send(kept, FOMM_GROUP_COUNT), sourceFirst ? 3 : 2);
    for (FormObject* o : sourceFirst ? std::vector<FormObject*>{m0, m1} : m) EXPECT_EQ(FomGroupOf(o), kept);
    FomDestroyObject(kept);
    // The form was handed the address of the local document, so it is destroyed before that
    // document goes out of scope at the end of the pass.
    FomDestroyObject(form2);
  }
}

}  // namespace
