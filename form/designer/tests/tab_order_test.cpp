// The tab-order hook: what takes part, the entries written, and a new order applied to
// the child list.
#include <gtest/gtest.h>

#include <vector>

#include "form/designer/tests/design_fixture.h"

namespace {

using designtest::DesignFixture;

struct TabOrder : DesignFixture {
  std::vector<JFEDTABORDERENTRY> Fill() {
    WORD n = static_cast<WORD>(FETTABORDERHANDLER(nullptr, JFED_TABORDER_COUNT, formWindow, nullptr, 0, 0));
    std::vector<JFEDTABORDERENTRY> entries(n);
    EXPECT_EQ(FETTABORDERHANDLER(nullptr, JFED_TABORDER_FILL, formWindow, entries.data(), 0, n), n);
    return entries;
  }
};

// Swapping the first two of three fields (positions 2, 1, 3): both are flagged, the
// second becomes the first child and the first follows it; the label never takes part
// and the third field stays where it was.
TEST_F(TabOrder, SwappingTwoOfThree) {
  FormObject* a = Child("Datenfeld", 100, 100, 1000, 300);
  FormObject* label = Child("Beschriftung", 100, 400, 1000, 600);
  FormObject* b = Child("Datenfeld", 100, 700, 1000, 900);
  FormObject* c = Child("Umschaltkästchen", 100, 1000, 1000, 1200);
  ShowForm();
  std::vector<JFEDTABORDERENTRY> entries = Fill();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(WordToHandle<HWND>(entries[0].window), a->window);
  EXPECT_EQ(WordToHandle<HWND>(entries[2].window), c->window);
  for (WORD i = 0; i < 3; ++i) EXPECT_EQ(entries[i].position, i + 1);
  entries[0].position = 2;
  entries[1].position = 1;
  doc->flagsA &= ~FORMA_MODIFIED;
  EXPECT_EQ(FETTABORDERHANDLER(nullptr, JFED_TABORDER_APPLY, formWindow, entries.data(), 0, 3), 1);
  EXPECT_EQ(entries[0].changed + entries[1].changed + entries[2].changed, 2);
  EXPECT_EQ(WordToHandle<HWND>(entries[0].window), b->window);  // sorted by position
  EXPECT_EQ(Children(), (std::vector<FormObject*>{b, a, label, c}));
  EXPECT_TRUE(doc->flagsA & FORMA_MODIFIED);
}

// One field: nothing moves and the document stays unmodified.
TEST_F(TabOrder, OneFieldMovesNothing) {
  Child("Datenfeld", 100, 100, 1000, 300);
  Child("Linie", 100, 400, 1000, 400);
  ShowForm();
  std::vector<JFEDTABORDERENTRY> entries = Fill();
  ASSERT_EQ(entries.size(), 1u);
  doc->flagsA &= ~FORMA_MODIFIED;
  FETTABORDERHANDLER(nullptr, JFED_TABORDER_APPLY, formWindow, entries.data(), 0, 1);
  EXPECT_FALSE(doc->flagsA & FORMA_MODIFIED);
}

}  // namespace
