// The commands of the form document window inside the kernel on DEMO: marking all,
// aligning, bringing to the front and back, deleting, the tools, the keep-tool key, the
// object commands that go to the current object's class, and what stays refused while its
// service is not built.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_placeholders.h"
#include "form/core/form_prefs.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"

namespace {

namespace au = win::automation;

class FormCommands : public formtest::FormInFrame {
 protected:
  void SetUp() override {
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(d->formWindow);
  }

  // A child of the form at a pixel rectangle, with its window.
  FormObject* Child(LPCSTR cls, int left, int top, int right, int bottom) {
    FormObject* o = FomCreateChildObject(cls, nullptr, d->form, d->formWindow, static_cast<SHORT>(left),
                                         static_cast<SHORT>(top), static_cast<SHORT>(right),
                                         static_cast<SHORT>(bottom), nullptr);
    EXPECT_NE(o, nullptr);
    if (o) FomSendMessage(o, FOMM_CREATEWINDOW, MAKELONG(0, 1), 0);
    EXPECT_TRUE(o && o->window);
    return o;
  }
  static void Mark(FormObject* o) { FrtMarkObject(o->window, o, 1); }
  void Command(WORD id) { SendMessage(w, WM_COMMAND, id, 0); }
  bool Enabled(WORD id) { return FormCommandHandled(id, d) != 0; }
  static RECT InParent(FormObject* o) {
    RECT r;
    JFEDGETWINDOWRECTINPARENT(o->window, &r);
    return r;
  }
  static FomRect Stored(FormObject* o) {
    FomRect r{};
    FomGetProp(o, FOMP_RECT, &r, sizeof r);
    return r;
  }
};

// Marking all, aligning left (the windows and the stored rectangles), deleting the marked.
TEST_F(FormCommands, SelectAllAlignAndDelete) {
  FormObject* a = Child("Datenfeld", 40, 10, 140, 30);
  FormObject* b = Child("Datenfeld", 70, 50, 170, 70);
  FormObject* c = Child("Beschriftung", 20, 90, 80, 110);
  EXPECT_FALSE(Enabled(4673));  // nothing marked
  EXPECT_FALSE(Enabled(7262));
  ASSERT_TRUE(Enabled(4705));
  Command(4705);
  for (FormObject* o : {a, b, c}) EXPECT_TRUE(o->flags & FOMF_MARKED);
  ASSERT_TRUE(Enabled(7262));
  d->flagsA &= ~FORMA_MODIFIED;
  Command(7262);
  for (FormObject* o : {a, b, c}) {
    EXPECT_EQ(InParent(o).left, 20);
    EXPECT_EQ(Stored(o).left, JFEDCOORDOFPIXEL(20, JFED_AXIS_X, FormScale()));
  }
  EXPECT_TRUE(d->flagsA & FORMA_MODIFIED);
  // Two left marked, deleted with their windows; the third stays.
  FrtMarkObject(c->window, c, 0);
  HWND aw = a->window, bw = b->window;
  ASSERT_TRUE(Enabled(4673));
  Command(4673);
  EXPECT_FALSE(IsWindow(aw));
  EXPECT_FALSE(IsWindow(bw));
  EXPECT_EQ(FomFirstChild(d->form, 1), c);
  EXPECT_EQ(FomNextSibling(c, 1), nullptr);
  EXPECT_TRUE(c->flags & FOMF_MARKED);  // the one left is marked next
  EXPECT_TRUE(Enabled(4673));
}

// To the front and back, for background children (frames, lines, group boxes) only.
TEST_F(FormCommands, FrontAndBack) {
  FormObject* a = Child("Rahmen", 10, 10, 110, 30);
  FormObject* b = Child("Rahmen", 10, 40, 110, 60);
  FormObject* c = Child("Datenfeld", 10, 70, 110, 90);
  EXPECT_FALSE(Enabled(7258));
  Mark(c);
  EXPECT_FALSE(Enabled(7258));
  FrtMarkObject(c->window, c, 0);
  Mark(a);
  ASSERT_TRUE(Enabled(7258));
  Command(7258);
  std::vector<FormObject*> order;
  for (FormObject* o = FomFirstChild(d->form, 1); o; o = FomNextSibling(o, 1)) order.push_back(o);
  EXPECT_EQ(order, (std::vector<FormObject*>{b, c, a}));
  ASSERT_TRUE(Enabled(7260));
  Command(7260);
  order.clear();
  for (FormObject* o = FomFirstChild(d->form, 1); o; o = FomNextSibling(o, 1)) order.push_back(o);
  EXPECT_EQ(order, (std::vector<FormObject*>{a, b, c}));
}

// Keep tool twice writes "1" and then "0" and leaves the flag as it was; a tool command
// without a palette selects the tool and checks its item; a grayed command sent anyway
// changes nothing.
TEST_F(FormCommands, KeepToolToolsAndRefusedCommands) {
  WORD before = d->flagsA & FORMA_KEEPTOOL;
  char value[4];
  Command(7282);
  GetPrivateProfileString("Form", "Objektpalette", "", value, sizeof value, FormIniPath());
  std::string first = value;
  Command(7282);
  GetPrivateProfileString("Form", "Objektpalette", "", value, sizeof value, FormIniPath());
  EXPECT_EQ(first + value, before ? "01" : "10");
  EXPECT_EQ(d->flagsA & FORMA_KEEPTOOL, before);

  HMENU menu = GetMenu(appkrn::FrameWindow());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(Enabled(7411));
  Command(7411);
  EXPECT_EQ(d->toolCommand, 7411);
  EXPECT_TRUE(GetMenuState(menu, 7411, MF_BYCOMMAND) & MF_CHECKED);
  ASSERT_TRUE(Enabled(7392));
  Command(7392);
  EXPECT_EQ(d->toolCommand, 7392);

  WORD flags = d->flagsA;
  // Nothing marked, nothing to undo: copy and undo are grayed.
  for (WORD refused : {4609, 4641, 7276}) {
    EXPECT_FALSE(Enabled(refused)) << refused;
    Command(refused);
  }
  EXPECT_EQ(d->flagsA, flags);
}

// Every service is built: no command is grayed for want of one. A marked data field bound
// to a column offers its attribute dialogs, the form its dialogs, and the preferences are
// there in both modes.
TEST_F(FormCommands, NoCommandWaitsForAService) {
  EXPECT_EQ(FormPlaceholders()->name, nullptr);
  FormObject* field = Child("Datenfeld", 10, 10, 110, 30);
  std::string binding = std::string("EMPLOYEES") + '\0' + "SALARY" + '\0';
  FomSetProp(field, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
  Mark(field);
  d->currentObject = field;
  for (WORD command : {4641, 7184, 7194, 7198, 7208, 7210, 7242, 7246, 7248, 7250, 7252})
    EXPECT_TRUE(Enabled(command)) << "command " << command;
  d->flagsA &= ~FORMA_DESIGN;
  EXPECT_TRUE(Enabled(7210));
  d->flagsA |= FORMA_DESIGN;
}

// An object command goes to the current object's class, which answers for itself.
TEST_F(FormCommands, ObjectCommandsGoToTheCurrentObject) {
  FormObject* field = Child("Datenfeld", 10, 10, 110, 30);
  FormObject* label = Child("Beschriftung", 10, 40, 110, 60);
  Mark(field);
  EXPECT_EQ(d->currentObject, field);
  DWORD caps = static_cast<DWORD>(FomSendMessage(field, FOMM_GETATTRIBCAPS, 0, 0));
  // Formulas are offered for one unbound data field only.
  bool formulasBuilt = true;
  for (const FormPlaceholder* p = FormPlaceholders(); p->name; ++p)
    formulasBuilt &= std::strcmp(p->name, "FormDefineFormula") != 0;
  EXPECT_EQ(Enabled(7254), formulasBuilt && (caps & 0x40));
  Mark(label);
  EXPECT_FALSE(Enabled(7254));
  // The font of the marked objects: offered when the class offers fonts.
  EXPECT_EQ(Enabled(7240), (caps & 0x01) && (FomSendMessage(label, FOMM_GETATTRIBCAPS, 0, 0) & 0x01));
}

// Copy to a file: the picture's own command while a picture holding an object is marked
// or current; the run's export of the form's rows is not built, so it stays grayed there.
TEST_F(FormCommands, CopyToGoesToAPictureHoldingAnObject) {
  std::string sample = win::WindowsPath(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/EMPLOYEES.JFM");
  HWND opened = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", sample.c_str());
  au::RunUntilIdle();
  ASSERT_NE(opened, nullptr);
  w = opened;
  d = FormDocumentOf(opened);
  ASSERT_TRUE(d && d->form);
  FormObject* picture = FomFindChildByName(d->form, "Bild1");
  FormObject* field = FomFindChildByName(d->form, "EMPNO");
  ASSERT_TRUE(picture && field);
  FETUNMARKALL(d->formWindow);
  d->currentObject = nullptr;
  EXPECT_FALSE(Enabled(4721));
  Mark(field);
  EXPECT_FALSE(Enabled(4721));
  FETUNMARKALL(d->formWindow);
  Mark(picture);
  EXPECT_TRUE(Enabled(4721));
  d->flagsA &= ~FORMA_DESIGN;
  d->currentObject = field;
  FETUNMARKALL(d->formWindow);
  EXPECT_FALSE(Enabled(4721));
  d->flagsA |= FORMA_DESIGN;
}

// Inserting an object and pasting one from a file: in design into a picture that owns its
// object; in data entry into the current picture while its window takes input and the form
// is not browsed.
TEST_F(FormCommands, InsertingIntoAPictureInDesignAndDataEntry) {
  std::string sample = win::WindowsPath(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/EMPLOYEES.JFM");
  HWND opened = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", sample.c_str());
  au::RunUntilIdle();
  ASSERT_NE(opened, nullptr);
  w = opened;
  d = FormDocumentOf(opened);
  ASSERT_TRUE(d && d->form);
  FormObject* picture = FomFindChildByName(d->form, "Bild1");
  FormObject* field = FomFindChildByName(d->form, "EMPNO");
  ASSERT_TRUE(picture && picture->window && field);
  ASSERT_FALSE(FomHasProp(picture, FOMP_BINDING));
  auto both = [this](bool on) {
    EXPECT_EQ(Enabled(4790), on);
    EXPECT_EQ(Enabled(4791), on);
  };
  FETUNMARKALL(d->formWindow);
  Mark(picture);
  both(true);
  FETUNMARKALL(d->formWindow);
  Mark(field);
  both(false);

  d->flagsA &= ~FORMA_DESIGN;
  d->currentObject = picture;
  both(true);
  d->flagsA |= FORMA_BROWSE;
  both(false);
  d->flagsA &= ~FORMA_BROWSE;
  EnableWindow(picture->window, FALSE);
  both(false);
  EnableWindow(picture->window, TRUE);
  // A bound picture takes the object into its row in data entry, unlike in design.
  char binding[] = "EMPLOYEE.PHOTO";
  FomSetProp(picture, FOMP_BINDING, binding, sizeof binding);
  both(true);
  d->flagsA |= FORMA_DESIGN;
  both(false);
  FomDeleteProp(picture, FOMP_BINDING);
  d->flagsA &= ~FORMA_DESIGN;
  d->currentObject = field;
  both(false);
  d->flagsA |= FORMA_DESIGN;
}

// Back to design from a run: a form without a design password is not asked for one; the
// form gets a new window in design mode, shown in the document window.
TEST_F(FormCommands, DesignModeFromARun) {
  FormObject* field = Child("Datenfeld", 10, 10, 110, 30);
  d->flagsA &= ~FORMA_DESIGN;  // as after a switch to data entry
  bool placeholder = false;
  for (const FormPlaceholder* p = FormPlaceholders(); p->name; ++p)
    placeholder |= !std::strcmp(p->name, "FrtFreeFormulaLists");
  if (placeholder) {
    // Leaving a run drops its formula lists first: until that is built the switch waits.
    EXPECT_FALSE(Enabled(7192));
    d->flagsA |= FORMA_DESIGN;
    return;
  }
  ASSERT_TRUE(Enabled(7192));
  HWND before = d->formWindow;
  Command(7192);
  au::RunUntilIdle();
  EXPECT_TRUE(d->flagsA & FORMA_DESIGN);
  ASSERT_TRUE(d->formWindow && IsWindow(d->formWindow));
  EXPECT_NE(d->formWindow, before);
  EXPECT_TRUE(field->window && IsWindow(field->window));
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  EXPECT_FALSE(Enabled(7192));  // in design mode it only leaves plan mode
}

}  // namespace
