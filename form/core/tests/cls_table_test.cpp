// The table window and table column classes: their answers, and what they do with the
// table control of a table window shown in a form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "form/core/cls_table.h"
#include "form/core/form_classes.h"
#include "form/core/form_prefs.h"
#include "form/core/tests/window_fixture.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"

namespace {

using formtest::FormWindows;
using formtest::Log;
using formtest::Logging;

constexpr LPARAM kStoreLongForTest = 3;

struct TableClasses : FormWindows {
  FormObject* table = nullptr;
  FormObject* name = nullptr;
  FormObject* notes = nullptr;

  void SetUp() override {
    FormWindows::SetUp();
    table = Child("Tabellenfenster", 100, 100, 4000, 2000);
    table->classProc = FormTableWindow;
    FomSendMessage(table, FOMM_INITDEFAULTS, 0, 0);
    name = Column();
    FomSetProp(name, FOMP_BINDING, "KUNDE\0NAME\0", 12);
    name->columnLength = 8;
    notes = Column();
    notes->dataType = 6;
  }
  FormObject* Column() {
    FormObject* c = Add("Tabellenspalte", table);
    c->classProc = FormTableColumn;
    FomSendMessage(c, FOMM_INITDEFAULTS, 0, 0);
    return c;
  }
  // The table shown, with one new row that is the current one.
  HWND ShowWithARow() {
    EXPECT_NE(Show(), nullptr);
    HWND w = table->window;
    LONG row = static_cast<LONG>(SendMessage(w, TBLM_ADDROW, 0, TBL_APPENDROW));
    EXPECT_NE(row, TBL_NOROW);
    SendMessage(w, TBLM_SETCURROW, 0, row);
    return w;
  }
  std::string Value(FormObject* c) {
    char text[64] = "";
    LRESULT n = FomSendMessage(c, FOMM_GETVALUETEXT, reinterpret_cast<LPARAM>(text), sizeof text);
    return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
  }
};

TEST_F(TableClasses, AnswersOfTheirOwn) {
  struct Case {
    FormObject* o;
    UINT message;
    LRESULT answer;
  } cases[] = {
      {table, FOMM_GETATTRIBCAPS, 131},      {table, FOMM_ISQUERYABLE, 1},
      {table, FOMM_GETROWCOUNT, 0},          {table, FOMM_GETDEFBKCOLOR, static_cast<LRESULT>(FormGetTableStyleColor())},
      {name, FOMM_GETTYPEMASK, 0xB39F},      {name, FOMM_GETATTRIBCAPS, 0x1007E},
      {name, FOMM_GETROWCOUNT, 0},           {name, FOMM_GETDISPLAYFORMAT, 0},
      {name, FOMM_GETLOOKUP, 0},             {table, FOMM_COMMAND, 1},
      {name, FOMM_COMMAND, 1},  // no window: no dialog, and FOMDEFPROC answers
  };
  for (const Case& c : cases) EXPECT_EQ(FomSendMessage(c.o, c.message, 0, 0), c.answer) << c.message;
  EXPECT_EQ(FomSendMessage(table, FOMM_COMMAND, 7248, 0), 0);
  EXPECT_EQ(FomSendMessage(table, FOMM_COMMAND, 7252, 0), 0);
  // The defaults: a table display word of 118, a column 1000 units wide with a zero record.
  WORD display = 0;
  FomGetProp(table, FOMP_DISPLAY, &display, sizeof display);
  EXPECT_EQ(display, 118);
  EXPECT_EQ(name->rect.left, 0);
  EXPECT_EQ(name->rect.right, 1000);
  EXPECT_EQ(name->rect.bottom, 0);
  BYTE record[44];
  ASSERT_EQ(FomGetProp(name, FOMP_DISPLAY, record, sizeof record), 44);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 44), std::string(44, '\0'));
  BYTE format[FOM_FORMATSIZE];
  FomSendMessage(name, FOMM_GETFORMAT, reinterpret_cast<LPARAM>(format), 0);
  EXPECT_EQ(format[0] | (format[1] << 8), 0x800F);
}

// A column takes a query-by-example condition only when it is bound, neither long text
// nor a link column, and its format says so.
TEST_F(TableClasses, OnlyBoundPlainColumnsAreQueryable) {
  EXPECT_EQ(FomSendMessage(name, FOMM_ISQUERYABLE, 0, 0), 1);
  FomSetProp(notes, FOMP_BINDING, "KUNDE\0NOTIZ\0", 13);
  EXPECT_EQ(FomSendMessage(notes, FOMM_ISQUERYABLE, 0, 0), 0);
  FormObject* unbound = Column();
  EXPECT_EQ(FomSendMessage(unbound, FOMM_ISQUERYABLE, 0, 0), 0);
  name->flags |= FOMF_LINKCOLUMN;
  EXPECT_EQ(FomSendMessage(name, FOMM_ISQUERYABLE, 0, 0), 0);
  name->flags &= ~FOMF_LINKCOLUMN;
  FomFormatRecord plain{0x000F, {}};
  FomSendMessage(name, FOMM_SETFORMAT, reinterpret_cast<LPARAM>(&plain), 0);
  EXPECT_EQ(FomSendMessage(name, FOMM_ISQUERYABLE, 0, 0), 0);
}

TEST_F(TableClasses, HidingAColumnHidesItInTheTable) {
  ASSERT_NE(Show(), nullptr);
  auto hidden = [this] { return SendMessage(name->window, TBLM_GETCOLUMNSTATE, 0, TBLCOL_HIDDEN); };
  EXPECT_EQ(hidden(), 0);
  FomSetFlags(name, FOMF_HIDDEN, TRUE);
  EXPECT_NE(hidden(), 0);
  FomSetFlags(name, FOMF_READONLY, TRUE);  // another flag leaves the column alone
  EXPECT_NE(hidden(), 0);
  FomSetFlags(name, FOMF_HIDDEN | FOMF_READONLY, FALSE);  // shown with another flag
  EXPECT_EQ(hidden(), 0);
  FomSetFlags(name, FOMF_READONLY, TRUE);
  EXPECT_EQ(hidden(), 0);
}

TEST_F(TableClasses, CaptionsGoToTheHeadingAndTheTable) {
  ASSERT_NE(Show(), nullptr);
  FomSendMessage(name, FOMM_SETCAPTION, 0, 0);  // the column's name stands in
  HWND heading = reinterpret_cast<HWND>(SendMessage(table->window, TBLM_GETCOLUMNWINDOW, 0x8000, 0));
  char text[32] = "";
  GetWindowText(heading, text, sizeof text);
  EXPECT_STREQ(text, "NAME");
  EXPECT_EQ(FomGetPropSize(name, FOMP_CAPTION), 5);
  FomSendMessage(table, FOMM_SETCAPTION, reinterpret_cast<LPARAM>("Kunden"), 0);
  GetWindowText(table->window, text, sizeof text);
  EXPECT_STREQ(text, "Kunden");
}

// Values stored from outside reach the current cell, cut to the column; long values
// replace the cell's block and show the marker of a filled or an empty value.
TEST_F(TableClasses, StoredValuesReachTheCurrentCell) {
  char buffer[256] = "";
  name->value = buffer;
  ShowWithARow();
  EXPECT_EQ(FomSendMessage(name, FOMM_STOREVALUE, reinterpret_cast<LPARAM>("Mustermann-Schulze"), 0), 1);
  EXPECT_STREQ(buffer, "Musterma");  // the column holds 8
  EXPECT_EQ(Value(name), "Musterma");
  EXPECT_EQ(FomSendMessage(name, FOMM_GETVALUELENGTH, 0, 0), 8);
  EXPECT_TRUE(name->flags & FOMF_TEXTCURRENT);

  FomLongValue descriptor{};
  notes->value = &descriptor;
  FormHeap heap = FomHeapOf(notes);
  auto* text = static_cast<char*>(FormHeapAlloc(heap, 12));
  std::memcpy(text, "Stammkunde.", 12);
  formtest::RecordAllUserMessages() = true;
  Record();
  EXPECT_EQ(FomSendMessage(notes, FOMM_STOREVALUE, reinterpret_cast<LPARAM>(text), kStoreLongForTest), 1);
  WORD size = FormHeapBlockSize(text);
  EXPECT_EQ(FomSendMessage(notes, FOMM_GETVALUELENGTH, 0, 0), size);
  EXPECT_EQ(Value(notes).substr(0, 11), "Stammkunde.");
  EXPECT_EQ(descriptor.size, JMEMSIZE(descriptor.data));
  EXPECT_EQ(std::memcmp(descriptor.data, "Stammkunde.", 12), 0);
  // A buffer too small for the value gets nothing, the answer is the value's size.
  char small[4] = "xyz";
  EXPECT_EQ(FomSendMessage(notes, FOMM_GETVALUETEXT, reinterpret_cast<LPARAM>(small), sizeof small), size);
  EXPECT_STREQ(small, "xyz");
  // An empty long value: the empty marker, and the column's value no longer names the
  // block that went.
  EXPECT_EQ(FomSendMessage(notes, FOMM_STOREVALUE, 0, kStoreLongForTest), 1);
  EXPECT_EQ(FomSendMessage(notes, FOMM_GETVALUELENGTH, 0, 0), 0);
  EXPECT_EQ(descriptor.data, nullptr);
  std::vector<LPARAM> markers;
  for (const msgrec::Logged& l : msgrec::Log())
    if (l.hwnd == notes->window && l.msg == TBLM_SETCELLTEXT) markers.push_back(l.lParam);
  EXPECT_EQ(markers, (std::vector<LPARAM>{TBL_LONGHASVALUE, TBL_LONGNOVALUE}));
  FormHeapFree(text);
}

TEST_F(TableClasses, TheDisplayWordRebuildsTheColumns) {
  ASSERT_NE(Show(), nullptr);
  FormObject* added = Column();
  WORD display = 0x06;
  EXPECT_EQ(FomSendMessage(table, FOMM_SETDISPLAY, reinterpret_cast<LPARAM>(&display), 1), 1);
  EXPECT_EQ(SendMessage(table->window, TBLM_GETCOLUMNCOUNT, 0, 0), 3);
  ASSERT_NE(added->window, nullptr);
  EXPECT_EQ(FetGetWindowObject(added->window), added);
  FomSendMessage(table, FOMM_SETDISPLAY, 0, 1);
  FomGetProp(table, FOMP_DISPLAY, &display, sizeof display);
  EXPECT_EQ(display, 0x06);  // kept
  FomDeleteProp(table, FOMP_DISPLAY);
  FomSendMessage(table, FOMM_SETDISPLAY, 0, 1);
  FomGetProp(table, FOMP_DISPLAY, &display, sizeof display);
  EXPECT_EQ(display, 118);
}

TEST_F(TableClasses, ATableWindowGoingStopsBeingTheFormsSource) {
  LPARAM source = reinterpret_cast<LPARAM>(table);
  FomSetProp(form, FOMP_SOURCE, &source, sizeof source);
  FomSendMessage(table, FOMM_DESTROY, 0, 0);
  EXPECT_FALSE(FomHasProp(form, FOMP_SOURCE));
  // A child's new name is passed on to the table window's parent.
  Log().clear();
  Logging() = true;
  FomSendMessage(table, FOMM_CHILDNOTIFY, 4, reinterpret_cast<LPARAM>(name));
  Logging() = false;
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().back().object, form);
  EXPECT_EQ(Log().back().message, static_cast<UINT>(FOMM_CHILDNOTIFY));
}

}  // namespace
