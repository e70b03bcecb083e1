// Object nodes: links, the property store, heaps of table windows, destruction and copy.
#include <gtest/gtest.h>

#include <string>

#include "form/core/tests/form_fixture.h"

namespace {

using formtest::FormFixture;
using formtest::Log;
using formtest::Logging;

std::string Prop(FormObject* o, WORD id) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, id, &data, &length)) return "<none>";
  return std::string(static_cast<char*>(data), length);
}

TEST_F(FormFixture, BlockPropertyUpdates) {
  FormObject* o = Add("Datenfeld", form);
  ASSERT_TRUE(FomSetProp(o, 70, "abc", 3));
  ASSERT_TRUE(FomSetProp(o, 71, "defgh", 5));
  ASSERT_TRUE(FomSetProp(o, 72, "ij", 2));
  // Kept to show that an update of equal length writes into the existing block and does not move
  // it.
  BYTE* block = o->props;
  struct Step {
    WORD id;
    const char* data;
    SHORT length;
    const char *a, *b, *c;
    // Each entry costs 4 bytes besides its data. Three entries with 3 + 5 + 2 bytes make 12 + 10 =
    // 22; removing the 10-byte entry from 25 leaves 25 - 14 = 11, and appending "new" gives 11 + 7
    // = 18.
    WORD blockLength;
  } steps[] = {
      {71, "DEFGH", 5, "abc", "DEFGH", "ij", 22},         // same length: in place
      {71, "0123456789", 10, "abc", "0123456789", "ij", 27},  // longer: the tail moves
      {70, "x", 1, "x", "0123456789", "ij", 25},          // shorter
      {71, nullptr, 0, "x", "<none>", "ij", 11},          // length 0 removes it
      {73, "new", 3, "x", "<none>", "ij", 18},            // appended at the end
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(FomSetProp(o, s.id, s.data, s.length)) << s.id;
    EXPECT_EQ(Prop(o, 70), s.a) << s.id;
    EXPECT_EQ(Prop(o, 71), s.b) << s.id;
    EXPECT_EQ(Prop(o, 72), s.c) << s.id;
    EXPECT_EQ(o->propLength, s.blockLength) << s.id;
    EXPECT_TRUE(FomCheckPropBlock(o->props, o->propLength));
    // True of the first step alone, the one that keeps the length. The other steps may move the
    // block, so their address is not checked.
    if (s.length == 5) {
      EXPECT_EQ(o->props, block);
    }
  }
  EXPECT_EQ(Prop(o, 73), "new");
  EXPECT_TRUE(FomDeleteProp(o, 73));
  // The result tells whether there was an entry to delete, so a second delete fails without
  // harming the neighbours.
  EXPECT_FALSE(FomDeleteProp(o, 73));
  EXPECT_EQ(FomGetPropSize(o, 72), 2);
}

TEST_F(FormFixture, GetPropCutsNamesAndReadsNodeFields) {
  FormObject* o = Add("Datenfeld", form, "EinSehrLangerName");
  char buffer[10];
  // A name is cut to fit and still closed: 9 of its 17 characters plus the NUL fill the 10 bytes,
  // and the NUL is counted in the result.
  EXPECT_EQ(FomGetProp(o, FOMP_NAME, buffer, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "EinSehrLa");
  FomSetProp(o, FOMP_TABLE, "SYSADM.KUNDE", 13);
  char table[4] = {'x', 'x', 'x', 'x'};
  // Other properties are cut as plain bytes. The caller must go by the returned length, since 4 of
  // the 13 stored bytes carry no terminator.
  EXPECT_EQ(FomGetProp(o, FOMP_TABLE, table, sizeof table), 4);
  EXPECT_EQ(std::string(table, 4), "SYSA");  // no NUL added
  // A property can exist without having bytes to point at, so FomHasProp does not promise that
  // FomGetPropPtr succeeds. On failure the pointer is set to null.
  EXPECT_TRUE(FomHasProp(o, FOMP_VALUE));
  void* data;
  WORD length;
  EXPECT_FALSE(FomGetPropPtr(o, FOMP_VALUE, &data, &length));
  EXPECT_EQ(data, nullptr);
  struct {
    WORD id;
    int size;
  } sizes[] = {{1, 2}, {2, 8}, {3, 4}, {4, 1}, {5, int(sizeof(void*))}, {7, 1}, {11, 2}, {12, int(sizeof(void*))}, {99, 0}};
  // Low ids such as 1 to 5 have a fixed size whether or not they were set, two of the listed ones
  // being as wide as a pointer; an unknown id gives 0.
  for (auto& s : sizes) EXPECT_EQ(FomGetPropSize(o, s.id), s.size) << s.id;
  FomRect rect{1, 2, 3, 4};
  // Length 0 stores the rectangle here, whereas for a property in the block it means removal.
  FomSetProp(o, FOMP_RECT, &rect, 0);
  BYTE type = 6;
  FomSetProp(o, FOMP_DATATYPE, &type, 1);
  FomRect back{};
  EXPECT_TRUE(FomGetProp(o, FOMP_RECT, &back, sizeof back));
  EXPECT_EQ(back.bottom, 4);
  EXPECT_EQ(o->dataType, 6);
  void* copy;
  EXPECT_TRUE(FomDupProp(o, FOMP_TABLE, &copy, &length));
  EXPECT_EQ(length, 13);
  EXPECT_STREQ(static_cast<char*>(copy), "SYSADM.KUNDE");
  // FomDupProp hands over a copy that the caller owns and must release with FomFree.
  FomFree(copy);
  EXPECT_FALSE(FomDupProp(o, 99, &copy, &length));
  EXPECT_EQ(length, 0);
}

TEST_F(FormFixture, SettingTheNameTellsTheParent) {
  FormObject* o = Add("Datenfeld", form);
  Logging() = true;
  FomSetProp(o, FOMP_NAME, "Feld", 5);
  // Exactly one message, and it goes to the parent with the child in p2. The renamed object itself
  // is told nothing, unlike at creation, where a name arrives by FOMM_SETNAME.
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].object, form);
  EXPECT_EQ(Log()[0].message, UINT(FOMM_CHILDNOTIFY));
  EXPECT_EQ(Log()[0].p1, FOMCN_NAMECHANGED);
  EXPECT_EQ(Log()[0].p2, reinterpret_cast<LPARAM>(o));
}

TEST_F(FormFixture, LinksAndMoves) {
  FormObject* a = Add("Datenfeld", form);
  FormObject* c = Add("Beschriftung", form);
  FormObject* b = FomInsertAfter(a, FOMT_LINE);
  // No predecessor means the first place, as with FomMoveAfter below. Add appends, so the order
  // goes from a, c over a, b, c to first, a, b, c.
  FormObject* first = FomAllocObject(form, nullptr, FOMT_LINE);
  auto order = [&] {
    std::vector<FormObject*> v;
    for (FormObject* x = FomFirstChild(form, 0); x; x = FomNextSibling(x, 0)) v.push_back(x);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<FormObject*>{first, a, b, c}));
  EXPECT_TRUE(FomMoveAfter(first, c));
  // The first move gives a, b, c, first; this one takes c to the front, giving c, a, b, first.
  // Both ends of the list change, which FomFirstChild and FomLastChild must follow.
  EXPECT_TRUE(FomMoveAfter(c, nullptr));
  EXPECT_EQ(order(), (std::vector<FormObject*>{c, a, b, first}));
  EXPECT_EQ(FomLastChild(form, 0), first);
  EXPECT_FALSE(FomMoveAfter(a, root));  // another parent
  EXPECT_FALSE(FomMoveAfter(root, nullptr));
  // b and first are unbound nodes: no class, so neither windowed nor not.
  EXPECT_EQ(FomFirstChild(form, 1), c);
  EXPECT_EQ(FomNextSibling(c, 1), a);
  EXPECT_EQ(FomNextSibling(a, 1), nullptr);
}

TEST_F(FormFixture, TableWindowsOwnAHeapThatGoesWithThem) {
  int heaps = FormHeapCount();
  FormObject* table = Add("Tabellenfenster", form);
  ASSERT_TRUE(table->ownHeap);
  EXPECT_EQ(FormHeapCount(), heaps + 1);
  FormObject* column = Add("Tabellenspalte", table);
  FomSetProp(column, FOMP_CAPTION, "Spalte", 7);
  EXPECT_EQ(FormHeapOf(column), table->ownHeap);
  // The property block lies in the same heap as its node, so dropping the table's heap takes nodes
  // and properties together.
  EXPECT_EQ(FormHeapOf(column->props), table->ownHeap);
  FormObject* field = Add("Datenfeld", form);
  EXPECT_EQ(FormHeapOf(field), root->ownHeap);
  // Read before the destruction, as the node is gone afterwards. Looking up an identity gives null
  // then, which makes it the way to hold a reference that may outlive its object.
  DWORD columnIdentity = column->identity;
  FomDestroyObject(table);
  EXPECT_EQ(FormHeapCount(), heaps);
  EXPECT_EQ(FomObjectOfIdentity(columnIdentity), nullptr);
  EXPECT_EQ(FomFirstChild(form, 0), field);
}

TEST_F(FormFixture, DestroyingTellsEachDirectChildAndFreesHeapsBelowARoot) {
  int heaps = FormHeapCount();
  FormObject* field = Add("Datenfeld", form);
  FormObject* table = Add("Tabellenfenster", form);
  FormObject* column = Add("Tabellenspalte", table);
  EXPECT_EQ(FormHeapCount(), heaps + 1);
  Logging() = true;
  FomDestroyObject(form);
  std::vector<std::pair<FormObject*, UINT>> seen;
  for (auto& s : Log()) seen.push_back({s.object, s.message});
  // The form first tells its direct children, field and table. The table, owning a heap, is then
  // destroyed in full, telling its column and then itself a second time, and the form comes last.
  // A class must therefore bear FOMM_DESTROY twice.
  std::vector<std::pair<FormObject*, UINT>> expected = {
      {field, FOMM_DESTROY}, {table, FOMM_DESTROY}, {column, FOMM_DESTROY}, {table, FOMM_DESTROY}, {form, FOMM_DESTROY}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(FormHeapCount(), heaps);
  EXPECT_EQ(FomFirstChild(root, 0), nullptr);
  // A root takes the table windows under its form with it.
  form = Add("Form", root);
  Add("Tabellenspalte", Add("Tabellenfenster", form));
  EXPECT_EQ(FormHeapCount(), heaps + 1);
  FomDestroyObject(root);
  root = nullptr;
  // One below the starting value, because that count included the root's own heap, which went
  // along with the table's.
  EXPECT_EQ(FormHeapCount(), heaps - 1);
}

TEST_F(FormFixture, CopyIsDeepAndKeepsTheSourceIdentity) {
  FormObject* table = Add("Tabellenfenster", form, "Tabelle");
  FormObject* column = Add("Tabellenspalte", table, "Spalte");
  FomSetProp(column, FOMP_CAPTION, "Kopf", 5);
  FomSetFlags(column, FOMF_MARKED, TRUE);
  FormObject* copy = FomCopyObject(form, table);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->ownHeap, table->ownHeap);
  // self names the source while identity is new. This difference lets FomRemapRecreated match
  // copies to their originals later.
  EXPECT_EQ(copy->self, table->self);
  EXPECT_NE(copy->identity, table->identity);
  EXPECT_EQ(FomLastChild(form, 0), copy);
  FormObject* columnCopy = FomFirstChild(copy, 0);
  ASSERT_TRUE(columnCopy);
  EXPECT_EQ(columnCopy->parent, copy);
  EXPECT_EQ(FormHeapOf(columnCopy), copy->ownHeap);
  EXPECT_EQ(columnCopy->self, column->self);
  EXPECT_EQ(Prop(columnCopy, FOMP_CAPTION), Prop(column, FOMP_CAPTION));
  // Equal content in separate blocks: the copy can be changed or destroyed without touching the
  // source.
  EXPECT_NE(columnCopy->props, column->props);
  EXPECT_TRUE(FomTestFlags(columnCopy, FOMF_MARKED));
  EXPECT_EQ(columnCopy->classProc, column->classProc);
}

TEST_F(FormFixture, FlagChangesAreTold) {
  FormObject* o = Add("Datenfeld", form);
  Logging() = true;
  FomSetFlags(o, FOMF_MARKED | FOMF_HIDDEN, TRUE);
  FomSetFlags(o, FOMF_MARKED, TRUE);  // no change, not told
  FomSetFlags(o, FOMF_HIDDEN, FALSE);
  ASSERT_EQ(Log().size(), 2u);
  // One message carries the whole mask of the call in p1 and the new state in p2, not one message
  // per flag.
  EXPECT_EQ(Log()[0].p1, FOMF_MARKED | FOMF_HIDDEN);
  EXPECT_EQ(Log()[0].p2, 1);
  EXPECT_EQ(Log()[1].p2, 0);
  // One set bit of the mask is enough: FOMF_MARKED is on, while this test does not set
  // FOMF_READONLY.
  EXPECT_TRUE(FomTestFlags(o, FOMF_MARKED | FOMF_READONLY));
  EXPECT_FALSE(FomTestFlags(o, FOMF_HIDDEN));
}

// Runs without the fixture, so no tree exists. The calls answer 0, FALSE or null, and
// FomDestroyObject just has to return.
TEST(FormObjectNull, NullObjectsAreRefused) {
  EXPECT_FALSE(FomSetProp(nullptr, 50, "x", 1));
  EXPECT_EQ(FomGetProp(nullptr, 50, nullptr, 0), 0);
  EXPECT_EQ(FomGetType(nullptr), 0);
  EXPECT_EQ(FomFirstChild(nullptr, 0), nullptr);
  EXPECT_EQ(FomCopyObject(nullptr, nullptr), nullptr);
  FomDestroyObject(nullptr);
}

TEST_F(FormFixture, ACopyThatCannotBeFinishedLetsGoOfWhatItsClassesTook) {
  FormObject* table = Add("Tabellenfenster", form, "Tabelle");
  Add("Tabellenspalte", table, "Gut");
  FormObject* refusing = Add("Tabellenspalte", table, "Schlecht");
  formtest::Answer() = [refusing](FormObject*, UINT m, LPARAM, LPARAM p2, LRESULT* r) {
    // The refusal is tied to the source in p2, because the address of the copy being made is not
    // known beforehand. A reply of 0 makes the whole FomCopyObject fail.
    if (m != FOMM_COPYPRIVATE || p2 != reinterpret_cast<LPARAM>(refusing)) return false;
    *r = 0;
    return true;
  };
  Logging() = true;
  EXPECT_EQ(FomCopyObject(form, table), nullptr);
  // The unfinished copy is no longer linked: the original table is still the form's last child.
  EXPECT_EQ(FomLastChild(form, 0), table);
  // Each copy took its own (p2 its source); the finished ones let go of it (p2 0), the
  // refusing one held nothing; nobody is told of the copy's going.
  std::vector<std::pair<UINT, LPARAM>> told;
  // Receivers are left out of the comparison, since the copies are gone and their addresses were
  // not known to the test. Three takes against two releases show that the refusing copy is not
  // asked to let go.
  for (const formtest::Sent& s : Log()) told.push_back({s.message, s.p2});
  const LPARAM good = reinterpret_cast<LPARAM>(FomFirstChild(table, 0));
  EXPECT_EQ(told, (std::vector<std::pair<UINT, LPARAM>>{{FOMM_COPYPRIVATE, reinterpret_cast<LPARAM>(table)},
                                                         {FOMM_COPYPRIVATE, good},
                                                         {FOMM_COPYPRIVATE, reinterpret_cast<LPARAM>(refusing)},
                                                         {FOMM_COPYPRIVATE, 0},
                                                         {FOMM_COPYPRIVATE, 0}}));
}

}  // namespace
