// Classes, creation, broadcasts, the message queue, groups and the remap of identities.
#include <gtest/gtest.h>

#include <algorithm>

#include "form/core/tests/form_fixture.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"

namespace {

using formtest::FormFixture;
using formtest::Log;
using formtest::Logging;
using formtest::Answer;

// Drives the object layer and checks it from outside: the tests build small trees under the
// fixture's form, act on them, and compare node fields or the log of received messages with fixed
// values. Where creation would fill the log, logging starts after the tree stands, and Answer lets
// a test reply in an object's place. The queue tests add a real window, because a post leaves both
// an entry in the queue and a notification to the window, and the message arrives when that
// notification is dispatched. Groups hold their members by identity, which is why copies need the
// remap tested last.
TEST_F(FormFixture, ClassLookups) {
  struct Case {
    LPCSTR cls;
    int index;
  } cases[] = {{"Datenfeld", 0},  {"datenFELD", 0}, {"Form", 13}, {"", 15}, {FOMCLASS_TYPE(0), 14},
               {FOMCLASS_TYPE(2), -1}, {FOMCLASS_TYPE(3), 6}, {"Unbekannt", -1}};
  for (const Case& c : cases) EXPECT_EQ(FomFindClass(c.cls), c.index);
  // Same name, another type: the call answers TRUE although type 99 cannot be found afterwards, so
  // its result does not tell a new class from one already known.
  FomClassRecord again{"Datenfeld", 99, 0, formtest::StandIn};
  EXPECT_TRUE(FomRegisterClass(&again));
  EXPECT_EQ(FomFindClass(FOMCLASS_TYPE(99)), -1);  // the first registration stays
  struct Flag {
    WORD type, test, answer;
  } flags[] = {{4, FOMCT_DATA, 1}, {4, FOMCT_WINDOWED, 1}, {7, FOMCT_RADIO, 1}, {8, FOMCT_RADIO, 0},
               {5, FOMCT_MULTI, 1}, {12, FOMCT_DATA, 0}, {2, FOMCT_DATA, 0}};
  for (const Flag& f : flags) EXPECT_EQ(FomTypeHasClassFlag(f.type, f.test), f.answer) << f.type << " " << f.test;
  FormObject* field = Add("Datenfeld", form);
  // With FOMCT_TYPE the answer is the type number itself, 4 for this class, where the flags in the
  // table above give 0 or 1.
  EXPECT_EQ(FomHasClassFlag(field, FOMCT_TYPE), 4);
  EXPECT_EQ(FomHasClassFlag(nullptr, FOMCT_DATA), 0);
  char name[40];
  EXPECT_TRUE(FomGetClassName(FomFindClass("Umschaltkästchen"), name));
  EXPECT_STREQ(name, "Umschaltkästchen");
  EXPECT_EQ(FomCreateObject("Unbekannt", form, TRUE), nullptr);
}

TEST_F(FormFixture, CreationMessages) {
  Logging() = true;
  FormObject* table = FomCreateObject("Tabellenfenster", form, FALSE);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->type, FOMT_TABLE);
  EXPECT_TRUE(table->ownHeap);
  // Creating by class alone sends no message, though the table already has its type and its own
  // heap. The sequence checked below comes from FomCreateChildObject.
  EXPECT_TRUE(Log().empty());
  FormObject* field = FomCreateChildObject("Datenfeld", "Kunde", form, nullptr, 14, 32, 28, 48, nullptr);
  ASSERT_TRUE(field);
  std::vector<UINT> expected = {FOMM_INITDEFAULTS, FOMM_CREATE, FOMM_SETNAME};
  std::vector<UINT> sent = Messages(field);
  std::erase(sent, UINT(FOMM_GETNAME));  // the search for a unique name asks every child
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(Name(field), "Kunde");
  EXPECT_EQ(field->rect.left, JFEDCOORDOFPIXEL(14, JFED_AXIS_X, nullptr));
  // The numbers passed are edges in pixels, not a size: 48 is the bottom itself, where a height
  // would have given 32 + 48 = 80. The node keeps them converted to form coordinates, by axis.
  EXPECT_EQ(field->rect.bottom, JFEDCOORDOFPIXEL(48, JFED_AXIS_Y, nullptr));
}

// The walk goes depth first, a parent before its children, down to three levels below its starting
// object. From root, deep is on the fourth level (form, table, column, deep) and is left out; from
// form it is on the third and is reached.
TEST_F(FormFixture, BroadcastReachesThreeLevelsAndStops) {
  FormObject* table = Add("Tabellenfenster", form);
  FormObject* column = Add("Tabellenspalte", table);
  FormObject* deep = Add("Datenfeld", column);
  FormObject* field = Add("Datenfeld", form);
  FormObject* label = Add("Beschriftung", form);
  Logging() = true;
  EXPECT_EQ(FomBroadcast(root, FOMM_PREPAREMODE, 2308, 0, 0), 1);
  std::vector<FormObject*> reached;
  for (auto& s : Log()) reached.push_back(s.object);
  EXPECT_EQ(reached, (std::vector<FormObject*>{root, form, table, column, field, label}));
  (void)deep;
  struct Case {
    WORD flags;
    FormObject* answersOther;
    LRESULT other;
    std::vector<FormObject*> reached;
    LRESULT result;
  } cases[] = {
      {FOMB_STOPONZERO, table, 0, {form, table}, 0},
      {FOMB_STOPONNONZERO, column, 5, {form, table, column}, 5},
      {0, table, 0, {form, table, column, deep, field, label}, 1},
  };
  for (const Case& c : cases) {
    // Logging stays on through the cases, so without this the objects of the case before would
    // count as reached.
    Log().clear();
    // One chosen object gives the reply under test and the others a reply that lets the walk go
    // on: 0 under FOMB_STOPONNONZERO, otherwise 1.
    Answer() = [&](FormObject* o, UINT m, LPARAM, LPARAM, LRESULT* r) {
      if (m != FOMM_PREPAREMODE) return false;
      *r = o == c.answersOther ? c.other : (c.flags == FOMB_STOPONNONZERO ? 0 : 1);
      return true;
    };
    LRESULT result = FomBroadcast(form, FOMM_PREPAREMODE, 0, 0, c.flags);
    reached.clear();
    for (auto& s : Log()) reached.push_back(s.object);
    EXPECT_EQ(reached, c.reached) << c.flags;
    // A broadcast that stops returns the reply that stopped it, here 0 or 5. Without flags it goes
    // on past the table's 0 and returns 1.
    EXPECT_EQ(result, c.result) << c.flags;
  }
}

// A document window that hands WM_COMMNOTIFY to the queue, as the document does.
LRESULT CALLBACK DocumentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // wParam names an entry of the queue, and the message is looked up there at this moment. That is
  // why an entry emptied after the post leads to no delivery.
  if (message == WM_COMMNOTIFY) {
    FomDeliverMessage(wParam);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Gives the document a real window, without which posts are dropped. Tests post, call Pump to let
// the notifications through, and read the result with Delivered.
struct QueueFixture : FormFixture {
  HWND window = nullptr;
  void SetUp() override {
    FormFixture::SetUp();
    // The static initializer runs once per process: a window class name can be registered once,
    // while SetUp runs again for each test.
    static ATOM registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DocumentProc;
      wc.lpszClassName = "FormTestDocument";
      return RegisterClass(&wc);
    }();
    (void)registered;
    window = CreateWindow("FormTestDocument", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    document.documentWindow = window;
  }
  void TearDown() override {
    // The window has to outlive the objects' tear-down and the Pump after it, since a test may end
    // with a message pending, as the flush test does. Destroying the window first would leave its
    // notifications without a receiver.
    FormFixture::TearDown();
    Pump();
    DestroyWindow(window);
  }
  // Runs until the thread's queue is empty, so messages posted while another is being delivered
  // are dispatched in the same call.
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // Needs logging on. The tests number their posts in p1, so the pairs show the receiver, the
  // order and any double delivery, while other logged messages are filtered out.
  std::vector<std::pair<FormObject*, LPARAM>> Delivered(UINT message) {
    std::vector<std::pair<FormObject*, LPARAM>> out;
    for (auto& s : Log())
      if (s.message == message) out.push_back({s.object, s.p1});
    return out;
  }
};

constexpr UINT kPosted = FOMM_OPENPICKLIST;

TEST_F(QueueFixture, PostedMessagesArriveInOrderOnce) {
  FormObject* a = Add("Datenfeld", form);
  FormObject* b = Add("Datenfeld", form);
  Logging() = true;
  EXPECT_TRUE(FomPostMessage(a, kPosted, 1, 0));
  EXPECT_TRUE(FomPostMessage(b, kPosted, 2, 0));
  EXPECT_TRUE(FomPostMessage(a, kPosted, 3, 0));
  EXPECT_EQ(FomPendingMessageCount(), 3);
  Pump();
  EXPECT_EQ(Delivered(kPosted), (std::vector<std::pair<FormObject*, LPARAM>>{{a, 1}, {b, 2}, {a, 3}}));
  EXPECT_EQ(FomPendingMessageCount(), 0);
}

TEST_F(QueueFixture, FlushDeliversAnObjectsMessagesNowAndDiscardDropsThem) {
  FormObject* a = Add("Datenfeld", form);
  FormObject* b = Add("Datenfeld", form);
  Logging() = true;
  FomPostMessage(a, kPosted, 1, 0);
  FomPostMessage(b, kPosted, 2, 0);
  FomPostMessage(a, kPosted, 3, 0);
  // Delivers a's two messages inside this call, without Pump; b's stays in the queue until it is
  // discarded.
  FomFlushMessages(a);
  // Both, in the order of their entries (which recycled entries may reorder).
  auto flushed = Delivered(kPosted);
  std::sort(flushed.begin(), flushed.end(), [](auto& x, auto& y) { return x.second < y.second; });
  EXPECT_EQ(flushed, (std::vector<std::pair<FormObject*, LPARAM>>{{a, 1}, {a, 3}}));
  FomDiscardMessages(b);
  Log().clear();
  Pump();  // the notifications find their entries free
  EXPECT_TRUE(Delivered(kPosted).empty());
  // Taking by number range.
  FomPostMessage(a, 100, 0, 0);
  FomPostMessage(a, 300, 0, 0);
  FomQueuedMessage m;
  // With no object given, the number range decides: 100 lies outside 200 to 400, so 300 is found
  // although it was posted later.
  EXPECT_TRUE(FomTakeMessage(&m, nullptr, 200, 400, TRUE));
  EXPECT_EQ(m.message, 300u);
  // Nothing is pending for b, and the message still waiting for a must not be handed out in its
  // place. A range of 0 to 0 sets no limit, as the next call shows by finding 100.
  EXPECT_FALSE(FomTakeMessage(&m, b, 0, 0, FALSE));
  EXPECT_TRUE(FomTakeMessage(&m, a, 0, 0, FALSE));
  EXPECT_EQ(m.message, 100u);
  // Two posts and two successful takes leave one entry: the last argument decides whether a take
  // also frees the entry it found.
  EXPECT_EQ(FomPendingMessageCount(), 1);
}

TEST_F(QueueFixture, NothingIsDeliveredAfterTheObjectWent) {
  FormObject* a = Add("Datenfeld", form);
  FormObject* table = Add("Tabellenfenster", form);
  FormObject* column = Add("Tabellenspalte", table);
  FomPostMessage(a, kPosted, 1, 0);
  FomPostMessage(column, kPosted, 2, 0);
  FomDestroyObject(a);
  // The column goes with its table, so a message posted to a descendant must be dropped as well.
  // The window still holds both notifications when Pump runs, after their targets are gone.
  FomDestroyObject(table);
  Logging() = true;
  Pump();
  EXPECT_TRUE(Delivered(kPosted).empty());
  EXPECT_EQ(FomPendingMessageCount(), 0);
}

TEST_F(QueueFixture, AProcedureMayDestroyItsObjectOrPostAgain) {
  FormObject* a = Add("Datenfeld", form);
  FormObject* b = Add("Datenfeld", form);
  Answer() = [&](FormObject* o, UINT m, LPARAM p1, LPARAM, LRESULT* r) {
    if (m != kPosted) return false;
    // The object goes while its own procedure is running, so the delivery must not touch it once
    // the procedure returns.
    if (o == a) FomDestroyObject(a);
    // Limited to p1 == 1: reposting on each delivery would keep the queue filled and Pump would
    // not end.
    if (o == b && p1 == 1) FomPostMessage(b, kPosted, 2, 0);
    *r = 1;
    return true;
  };
  Logging() = true;
  FomPostMessage(a, kPosted, 1, 0);
  FomPostMessage(b, kPosted, 1, 0);
  Pump();
  // Here a is compared as an address and not followed, as the object is gone by now.
  EXPECT_EQ(Delivered(kPosted), (std::vector<std::pair<FormObject*, LPARAM>>{{a, 1}, {b, 1}, {b, 2}}));
  EXPECT_EQ(FomPendingMessageCount(), 0);
}

TEST_F(QueueFixture, WithoutADocumentAMessageIsDroppedWithoutTakingAnEntry) {
  FormObject* loose = FomCreateObject("Datenfeld", nullptr, FALSE);
  Logging() = true;
  // The post answers TRUE although the message is dropped, so a caller cannot learn from the
  // result whether it will arrive.
  EXPECT_TRUE(FomPostMessage(loose, kPosted, 1, 0));
  document.documentWindow = nullptr;
  EXPECT_TRUE(FomPostMessage(Add("Datenfeld", form), kPosted, 1, 0));
  EXPECT_EQ(FomPendingMessageCount(), 0);
  Pump();
  EXPECT_TRUE(Delivered(kPosted).empty());
  // Created without a parent, the object belongs to no tree and has to be destroyed by the test
  // itself.
  FomDestroyObject(loose);
}

TEST_F(FormFixture, GroupsOfMarkedObjects) {
  FormObject* a = Add("Datenfeld", form, "A");
  FormObject* b = Add("Datenfeld", form, "B");
  FormObject* c = Add("Datenfeld", form, "C");
  a->flags |= FOMF_MARKED;
  b->flags |= FOMF_MARKED;
  FormObject* group = FomCreateGroup(form, TRUE);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->type, FOMT_GROUP);
  EXPECT_EQ(formtest::Members(group), (std::vector<DWORD>{a->identity, b->identity}));
  EXPECT_EQ(FomGetTopGroup(a), group);
  EXPECT_EQ(FomGetTopGroup(c), nullptr);
  EXPECT_EQ(FomGetMarkedGroup(form), group);
  c->flags |= FOMF_MARKED;
  // The marked objects now include c, which is outside the group, so no single group stands for
  // the selection.
  EXPECT_EQ(FomGetMarkedGroup(form), nullptr);
  c->flags &= ~FOMF_MARKED;
  // Destroying a member tells its group.
  FomDestroyObject(b);
  EXPECT_EQ(formtest::Members(group), (std::vector<DWORD>{a->identity}));
  // Works from the marks: a is still marked, which is how its group is found. The member outlives
  // the group and stands first among the form's children.
  FomUngroupMarked(form);
  EXPECT_EQ(FomGetTopGroup(a), nullptr);
  EXPECT_EQ(FomFirstChild(form, 0), a);
}

TEST_F(FormFixture, RemapGivesCopiesTheirOwnIdentitiesAndGroups) {
  FormObject* a = Add("Datenfeld", form, "A");
  FormObject* b = Add("Datenfeld", form, "B");
  a->flags |= FOMF_MARKED;
  b->flags |= FOMF_MARKED;
  FormObject* group = FomCreateGroup(form, TRUE);
  // A copy takes over the marks of its source, so they are cleared before copying.
  a->flags &= ~FOMF_MARKED;
  b->flags &= ~FOMF_MARKED;
  FormDocument other{};
  FormObject* form2 = Add("Form", root);
  FomSendMessage(form2, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&other), 0);
  FormObject* a2 = FomCopyObject(form2, a);
  FormObject* b2 = FomCopyObject(form2, b);
  FormObject* group2 = FomCopyObject(form2, group);
  // A second copy of a, with the same self and group values as a2, to show that its destruction
  // leaves the original group's list alone.
  FormObject* lone = FomCopyObject(form2, a);
  // Before the remap the copies hold the originals' identities, and no group.
  EXPECT_EQ(a2->self, a->identity);
  EXPECT_EQ(a2->group, group->identity);
  EXPECT_EQ(FomGroupOf(a2), nullptr);
  FomDestroyObject(lone);  // tells no group: its reference is of another time
  EXPECT_EQ(formtest::Members(group), (std::vector<DWORD>{a->identity, b->identity}));
  lone = FomCopyObject(form2, Add("Datenfeld", form, "Einzeln"));
  lone->group = 0x7FFFFFF0;  // a group that no object stands for
  Logging() = true;
  // References are translated through self, which still holds the source's identity: a2's group
  // names the old group, group2 carries that identity in self, so a2 ends up pointing at group2.
  // The member list is rewritten the same way, from a and b to a2 and b2.
  EXPECT_TRUE(FomRemapRecreated(form2, 1));
  for (FormObject* o : {a2, b2, group2, lone}) EXPECT_EQ(o->self, o->identity);
  EXPECT_EQ(FomGroupOf(a2), group2);
  EXPECT_EQ(FomGroupOf(b2), group2);
  // A reference that matches none of the copied objects is cleared rather than kept, as it could
  // not be resolved.
  EXPECT_EQ(lone->group, 0u);
  EXPECT_EQ(formtest::Members(group2), (std::vector<DWORD>{a2->identity, b2->identity}));
  EXPECT_EQ(Messages(a2), (std::vector<UINT>{FOMM_REMAP}));
  // The originals keep theirs.
  EXPECT_EQ(FomGroupOf(a), group);
  EXPECT_EQ(formtest::Members(group), (std::vector<DWORD>{a->identity, b->identity}));
  // Without a document nothing is remapped.
  FormObject* loose = FomCreateObject("Form", nullptr, FALSE);
  EXPECT_FALSE(FomRemapRecreated(loose, 1));
  FomDestroyObject(loose);
}

}  // namespace
