// Crosstab statistics settings and the deletion of crosstabs from their list.
// Crosstabs are made here as the crosstab code lays them out.
#include <cstring>

#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// The tests put crosstab records straight into the report's list and then work on them through
// messages alone. The settings test writes a value, reads it back and checks which events and
// which modified state result. The deletion test removes the middle one of three crosstabs and
// checks that its name and id are gone while the one behind it can still be found. Recorded is
// emptied before each step whose events are compared.
class XtabStatsTest : public EngineTest {
 protected:
  // Appends a crosstab record of the full size to the report's list.
  WORD AddCrosstab(const char* name) {
    ReportInstance* inst = RpxInstanceOf(engine_);
    WORD id = RpxAllocObject(inst, 3000, RPXK_CROSSTAB);
    auto* x = RpxRecord<RpxCrosstabPrefix>(inst, id, RPXK_CROSSTAB);
    std::strcpy(x->name, name);
    // The pointer names the WORD that holds the next id, first the list head and then each next
    // field. An empty list and a filled one are thus handled alike, and the new id replaces the 0
    // at the end.
    WORD* link = &inst->firstCrosstab;
    while (*link) link = reinterpret_cast<WORD*>(&RpxRecord<RpxCrosstabPrefix>(inst, *link, RPXK_CROSSTAB)->next);
    *link = id;
    return id;
  }
};

TEST_F(XtabStatsTest, SelectionOrderPicturesAndHeadings) {
  NewReport();
  WORD x = AddCrosstab("Umsatz");
  // Start unmodified and with no events, so that both checks below see only what the selection
  // causes.
  Send(RPXM_SETMODIFIED, 0);
  Recorded().clear();
  // The low word is the statistic and the high word its new state: statistic 10, on.
  EXPECT_EQ(Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(10, 1)), 1);
  EXPECT_EQ(Send(RPXM_GETXTABSTATSELECT, x, 10), 1);
  EXPECT_EQ(Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(10, 1)), 1);  // unchanged: no event
  EXPECT_EQ(Recorded(), (std::vector<Event>{{x, RPXN_CHANGED, RPXK_CROSSTAB, 0, 0}}));
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  // Statistics run from 0 to 12, so 13 is refused.
  EXPECT_EQ(Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(13, 1)), 0);
  // Here the high word is the place in the order.
  EXPECT_EQ(Send(RPXM_SETXTABSTATORDER, x, MAKELONG(10, 0)), 1);  // statistic 10 first
  EXPECT_EQ(Send(RPXM_GETXTABSTATORDER, x, 0), 10);
  RpxXtabStatText heading{10, "Summe"};
  EXPECT_EQ(Send(RPXM_SETXTABSTATHEADING, x, &heading), 1);
  // The number chooses the statistic to read; the text is filled in by the message.
  RpxXtabStatText back{10, ""};
  EXPECT_EQ(Send(RPXM_GETXTABSTATHEADING, x, &back), 1);
  EXPECT_STREQ(back.text, "Summe");
  RpxXtabStatText picture{3, "#,##0.00"};
  EXPECT_EQ(Send(RPXM_SETXTABSTATFORMAT, x, &picture), 1);
  RpxXtabStatText pictureBack{3, ""};
  EXPECT_EQ(Send(RPXM_GETXTABSTATFORMAT, x, &pictureBack), 1);
  EXPECT_STREQ(pictureBack.text, "#,##0.00");
  EXPECT_EQ(Send(RPXM_GETXTABSTATSELECT, x + 2, 10), 0);  // no crosstab
  char name[64];
  ASSERT_EQ(Send(RPXM_GETXTABSTATNAME, 0, name), 1);
  EXPECT_STREQ(name, "Wert");
  ASSERT_EQ(Send(RPXM_GETXTABSTATNAME, 12, name), 1);
  EXPECT_STREQ(name, "TotalSum%");
  EXPECT_EQ(Send(RPXM_GETXTABSTATNAME, 13, name), 0);
}

TEST_F(XtabStatsTest, DeletingUnlinksFromTheList) {
  WORD report = NewReport();
  WORD a = AddCrosstab("A"), b = AddCrosstab("B"), c = AddCrosstab("C");
  RpxKindInfo info;
  ASSERT_EQ(Send(RPXM_GETKIND, b, &info), 1);
  EXPECT_EQ(info.kind, RPXK_CROSSTAB);
  EXPECT_TRUE(RpxNameInUse(RpxInstanceOf(engine_), "B"));
  Recorded().clear();
  // This message answers 0 on success, unlike the setters above.
  EXPECT_EQ(Send(RPXM_DELETEOBJECT, b), 0);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{b, RPXN_DELETED, RPXK_CROSSTAB, 0, 0}}));
  EXPECT_FALSE(RpxNameInUse(RpxInstanceOf(engine_), "B"));
  EXPECT_EQ(Send(RPXM_GETKIND, b, &info), 0);
  // The crosstab behind the deleted one keeps its id and stays valid.
  EXPECT_EQ(Send(RPXM_GETKIND, c, &info), 1);
  // Closing the report deletes the rest without a word each.
  Recorded().clear();
  Send(RPXM_DELETEOBJECT, report);
  for (const Event& e : Recorded()) EXPECT_NE(e.kind, RPXK_CROSSTAB);
  (void)a;
}

}  // namespace
