// The report's named items: inputs, variables, totals and crosstabs, defined,
// ordered, renamed, retyped and deleted through engine messages, and their values
// as the report's expression context evaluates them.
#include <cstring>
#include <string>
#include <vector>

#include "report/engine/model/rpx_sub_heap.h"
#include "platform/exprlib/exprlib.h"
#include "platform/numlib/numlib.h"
#include "platform/objlib/objlib.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// Defines, orders, renames, retypes and deletes a report's named items by engine messages and
// checks what becomes of the expressions that use them. Creating an item yields its id, or 0 when
// it is refused, and makes its name known to the report's expression context. Fields, totals and
// crosstabs hold expressions as 16-bit handles, so the tests follow a change by reading a handle
// back from its holder and asking the context for its text or value. A test opens a report with
// NewReport before it creates items, which also empties the list of recorded events that the tests
// compare.
class ItemsTest : public EngineTest {
 protected:
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
  HEXPRCTX Context() { return WordToHandle<HEXPRCTX>(Instance()->exprContext); }
  // Gives 0 when the text does not parse; the tests use that to show that a deleted item's name is
  // no longer known.
  WORD Parse(const char* text) {
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(Context(), text, "", &error, &type));
  }
  std::string Text(WORD expr) {
    char buffer[256] = {};
    XEVGETEXPRESSIONTEXT(Context(), WordToHandle<HEXPR>(expr), sizeof buffer, buffer);
    return buffer;
  }
  // The value as text: numbers in plain decimals, "NULL" for none.
  std::string Eval(WORD expr) {
    // The data type decides the buffer: a text is evaluated into characters, anything else into a
    // DbNumber, so a date comes out as its plain number.
    HEXPR e = WordToHandle<HEXPR>(expr);
    if (XEVGETEXPRESSIONDATATYPE(Context(), e) == XEV_TEXT) {
      char text[256] = {};
      if (!XEVEVALUATEEXPRESSION(Context(), e, text, WORD{sizeof text})) return "<failed>";
      return text;
    }
    DbNumber n{};
    // The braces make the compiler refuse a size that does not fit in a WORD.
    if (!XEVEVALUATEEXPRESSION(Context(), e, &n, WORD{sizeof n})) return "<failed>";
    if (NumIsNull(&n)) return "NULL";
    char text[64] = {};
    NumToText(&n, text, sizeof text);
    return text;
  }
  // The new input goes behind the input "after", or to the front when that is 0. With "add" the
  // strict message is sent, which can refuse the name or the type.
  WORD Input(const char* name, WORD type, WORD after = 0, bool add = false) {
    RpxInputCreate c{after, type, 0, {}};
    // The record starts zeroed and its last byte is never copied to, so a name that is too long is
    // cut but still terminated.
    std::strncpy(c.name, name, sizeof c.name - 1);
    return static_cast<WORD>(Send(add ? RPXM_ADDINPUT : RPXM_CREATEINPUT, 0, &c));
  }
  std::vector<std::string> InputOrder() {
    std::vector<std::string> out;
    // Positions count from 1, and the first one without an input ends the walk; each record must
    // also carry the position it was found at.
    for (WORD p = 1; WORD id = static_cast<WORD>(Send(RPXM_GETINPUTATPOS, p)); ++p) {
      RpxInputRecord r{};
      Send(RPXM_GETINPUT, id, &r);
      EXPECT_EQ(r.position, p);
      out.push_back(r.name);
    }
    return out;
  }
  // Puts the field in the first line of the detail block, so the report needs its default bands.
  WORD Field(WORD expr) {
    WORD line = BlockInfo(Instance()->bands[RPXLEVEL_DETAIL].detail).firstLine;
    RpxFieldCreate c{line, 0, 0, 1000, 0, expr, "", 0, 0, {}, 0};
    return static_cast<WORD>(Send(RPXM_CREATEFIELD, 0, &c));
  }
  // Asks the engine anew on each call, because renaming, retyping or deleting an item can change
  // what the field holds; 0 means it has no expression.
  WORD FieldExpr(WORD field) {
    RpxFieldInfo info{};
    Send(RPXM_GETFIELDINFO, field, &info);
    return info.expr;
  }
};

TEST_F(ItemsTest, InputsAreItemsWithOwnExpressionsAndDefaultValues) {
  NewReport();
  WORD date = Input("Datum", RPXTYPE_DATE);
  WORD amount = Input("Amount", RPXTYPE_NUMBER, date);
  WORD name = Input("Name", RPXTYPE_STRING, amount);
  WORD picture = Input("Bild", RPXTYPE_OBJECT, name);
  ASSERT_TRUE(date && amount && name && picture);
  // Creating an input sends two events, first the one that carries its own expression in d, then
  // the creation itself.
  EXPECT_EQ(Recorded()[0], (Event{date, RPXN_EXPRCHANGED, RPXK_INPUT, RpxRecord<RpxInputPrefix>(Instance(), date, RPXK_INPUT)->ownExpr, 0}));
  EXPECT_EQ(Recorded()[1], (Event{date, RPXN_CREATED, RPXK_INPUT, 0, 0}));
  EXPECT_EQ(InputOrder(), (std::vector<std::string>{"Datum", "Amount", "Name", "Bild"}));
  // The low word counts the inputs, the high word is the sort count, still 0 here.
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETINPUTCOUNTS)), Pair(4, 0));
  auto own = [&](WORD id) { return RpxRecord<RpxInputPrefix>(Instance(), id, RPXK_INPUT)->ownExpr; };
  EXPECT_EQ(Text(own(amount)), "Amount");
  // An object input has no expression of its own.
  EXPECT_EQ(own(picture), 0);
  // Before the first row: a date is 1, a number NULL, a text empty.
  EXPECT_EQ(Eval(own(date)), "1");
  // NULL carries through the addition, while the empty text below joins like any other text.
  EXPECT_EQ(Eval(Parse("Amount + 1")), "NULL");
  EXPECT_EQ(Eval(Parse("Name || '!'")), "!");
  EXPECT_EQ(Send(RPXM_FINDINPUT, 0, "Amount"), amount);
  // Names are found only in their exact case.
  EXPECT_EQ(Send(RPXM_FINDINPUT, 0, "amount"), 0);

  // Strict creation refuses names in use (also a total's) and unknown types; the plain one does not.
  Send(RPXM_CREATETOTAL, 0, "Summe");
  EXPECT_EQ(Input("Summe", RPXTYPE_NUMBER, 0, true), 0);
  EXPECT_EQ(Input("Neu", 2, 0, true), 0);
  WORD summe = Input("Summe", RPXTYPE_NUMBER);
  EXPECT_NE(summe, 0);
  // The first 18 characters in the short record.
  WORD longName = Input("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", RPXTYPE_NUMBER, 0, true);
  RpxInputInfo info{};
  ASSERT_EQ(Send(RPXM_GETINPUTINFO, longName, &info), 1);
  EXPECT_STREQ(info.name, "ABCDEFGHIJKLMNOPQR");
  // Created with no input to follow, it goes to the front and pushes "Summe", the front one until
  // now, to the next place.
  EXPECT_EQ(info.position, 1);
  EXPECT_EQ(info.next, summe);
}

TEST_F(ItemsTest, InputPositionsMoveAsAsked) {
  NewReport();
  // Each declaration is complete before the next one starts, so an id can already serve as the
  // "after" of its neighbour.
  WORD first = Input("first", 3), second = Input("second", 3, first), third = Input("third", 3, second);
  WORD fourth = Input("fourth", 3, third);
  EXPECT_EQ(Send(RPXM_SETINPUTPOS, fourth, 2), 1);
  EXPECT_EQ(InputOrder(), (std::vector<std::string>{"first", "fourth", "second", "third"}));
  // The input lands before the one now standing at the place asked: "second" is at 3, so "first"
  // goes before it and, having left place 1, ends at 2.
  EXPECT_EQ(Send(RPXM_SETINPUTPOS, first, 3), 1);  // towards the end: one before the place asked
  EXPECT_EQ(InputOrder(), (std::vector<std::string>{"fourth", "first", "second", "third"}));
  // Places outside 1 to 4 are refused.
  EXPECT_EQ(Send(RPXM_SETINPUTPOS, first, 5), 0);
  EXPECT_EQ(Send(RPXM_SETINPUTPOS, first, 0), 0);
  // Key inputs of the levels go to the front, the others keep their order.
  CreateLevelBlocks(1, third);
  CreateLevelBlocks(2, second);
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_KEYINPUTSFIRST), 1);
  // The keys stand in the order of their levels, not in their former input order: level 1 has
  // "third", level 2 "second".
  EXPECT_EQ(InputOrder(), (std::vector<std::string>{"third", "second", "fourth", "first"}));
  // The whole reordering is told by one event for the report, with none for the single inputs.
  EXPECT_EQ(Recorded(), (std::vector<Event>{{Instance()->reportId, RPXN_CHANGED, RPXK_REPORT, 0, 0}}));
  Send(RPXM_SETSORTCOUNT, 2);
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETINPUTCOUNTS)), Pair(4, 2));
  // A deleted input leaves the order renumbered and its item gone.
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, fourth), 0);
  EXPECT_EQ(InputOrder(), (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(Parse("fourth"), 0);
}

TEST_F(ItemsTest, RenamingCarriesTheNameIntoEveryExpression) {
  NewReport();
  WORD amount = Input("Amount", RPXTYPE_NUMBER);
  WORD field = Field(Parse("Amount * 2"));
  WORD own = RpxRecord<RpxInputPrefix>(Instance(), amount, RPXK_INPUT)->ownExpr;
  // This field shares the input's own expression handle, while the field above holds a separately
  // parsed one; renaming must reach both.
  WORD shown = Field(own);
  WORD total = static_cast<WORD>(Send(RPXM_CREATETOTAL, 0, "Gesamt"));
  Send(RPXM_SETTOTALEXPR, total, Parse("Amount + 1"));
  WORD xtab = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, "Kreuz"));
  Send(RPXM_SETXTABCELLEXPR, xtab, Parse("Amount"));
  // A 0 ends the list of row expressions.
  WORD rows[8] = {Parse("Amount > 10"), 0};
  Send(RPXM_SETXTABROWEXPRS, xtab, rows);
  WORD variable = static_cast<WORD>(Send(RPXM_CREATEVARIABLE, RPXTYPE_STRING, "Titel"));
  WORD titled = Field(Parse("Titel || Kreuz"));

  EXPECT_EQ(Send(RPXM_RENAMEINPUT, amount, "Amount"), 0);  // its own name is in use
  // Names are shared between the kinds of items, so a total's name is refused for an input.
  EXPECT_EQ(Send(RPXM_RENAMEINPUT, amount, "Gesamt"), 0);
  Recorded().clear();
  ASSERT_EQ(Send(RPXM_RENAMEINPUT, amount, "Betrag"), 1);
  // Only the first event is fixed here; the test leaves open what follows it.
  EXPECT_EQ(Recorded().front(), (Event{amount, RPXN_CHANGED, RPXK_INPUT, 0, 0}));
  EXPECT_EQ(Text(FieldExpr(field)), "Betrag * 2");
  EXPECT_EQ(Text(own), "Betrag");
  // A rename changes the text behind the handle, not the handle, so the fields stay bound.
  EXPECT_EQ(FieldExpr(shown), own);
  EXPECT_EQ(Text(static_cast<WORD>(Send(RPXM_GETTOTALEXPR, total))), "Betrag + 1");
  EXPECT_EQ(Text(static_cast<WORD>(Send(RPXM_GETXTABCELLEXPR, xtab))), "Betrag");
  WORD back[8] = {};
  ASSERT_EQ(Send(RPXM_GETXTABROWEXPRS, xtab, back), 1);
  EXPECT_EQ(Text(back[0]), "Betrag > 10");
  char shownText[32] = {};
  RpxFieldInfo info{};
  // The caller supplies the buffer for the field's text, so pointer and size must be set before
  // the message is sent.
  info.text = shownText;
  info.textSize = sizeof shownText;
  Send(RPXM_GETFIELDINFO, field, &info);
  EXPECT_STREQ(shownText, "Betrag * 2");

  // Variables, totals and crosstabs rename alike.
  ASSERT_EQ(Send(RPXM_RENAMEVARIABLE, variable, "Kopf"), 1);
  ASSERT_EQ(Send(RPXM_RENAMEXTAB, xtab, "Matrix"), 1);
  EXPECT_EQ(Text(FieldExpr(titled)), "Kopf || Matrix");
  // The variable is empty outside a run, so only the crosstab's part remains.
  EXPECT_EQ(Eval(FieldExpr(titled)), "Matrix");  // a crosstab's value is its name
  ASSERT_EQ(Send(RPXM_RENAMETOTAL, total, "Summe"), 1);
  EXPECT_EQ(Send(RPXM_FINDTOTAL, 0, "Summe"), total);
  // The expression counts as used because the total holds it.
  EXPECT_EQ(Send(RPXM_ISEXPRUSED, static_cast<WORD>(Send(RPXM_GETTOTALEXPR, total))), 1);
}

TEST_F(ItemsTest, ChangingAnInputsTypeKeepsItsFieldsBound) {
  NewReport();
  WORD when = Input("Wann", RPXTYPE_DATE);
  WORD own = RpxRecord<RpxInputPrefix>(Instance(), when, RPXK_INPUT)->ownExpr;
  WORD a = Field(own), b = Field(own);
  Send(RPXM_SETFIELDNAME, a, "dd.MM.yyyy");
  // The low word is the new type, the high word the input's value, read back below as 7.
  ASSERT_EQ(Send(RPXM_SETINPUTTYPE, when, MAKELONG(RPXTYPE_NUMBER, 7)), 1);
  // The own expression is read again after the change, as the earlier handle may no longer be the
  // input's.
  WORD now = RpxRecord<RpxInputPrefix>(Instance(), when, RPXK_INPUT)->ownExpr;
  ASSERT_NE(now, 0);
  EXPECT_EQ(FieldExpr(a), now);
  EXPECT_EQ(FieldExpr(b), now);
  RpxFieldInfo info{};
  Send(RPXM_GETFIELDINFO, a, &info);
  // The date picture is gone, since the field now shows a number.
  EXPECT_STREQ(info.format, "");
  EXPECT_EQ(XEVGETEXPRESSIONDATATYPE(Context(), WordToHandle<HEXPR>(now)), XEV_NUMBER);
  RpxInputRecord r{};
  Send(RPXM_GETINPUT, when, &r);
  EXPECT_EQ(r.value, 7);
  EXPECT_EQ(Send(RPXM_SETINPUTTYPE, when, 2), 0);
  // Setting the type it already has is accepted.
  EXPECT_EQ(Send(RPXM_SETINPUTTYPE, when, RPXTYPE_NUMBER), 1);
  // An object input has no item; the fields it had lose their expression with the item.
  ASSERT_EQ(Send(RPXM_SETINPUTTYPE, when, RPXTYPE_OBJECT), 1);
  EXPECT_EQ(RpxRecord<RpxInputPrefix>(Instance(), when, RPXK_INPUT)->ownExpr, 0);
  EXPECT_EQ(FieldExpr(a), 0);
}

TEST_F(ItemsTest, VariablesHoldValuesOnlyDuringARun) {
  NewReport();
  WORD text = static_cast<WORD>(Send(RPXM_CREATEVARIABLE, RPXTYPE_STRING, "Titel"));
  WORD number = static_cast<WORD>(Send(RPXM_CREATEVARIABLE, RPXTYPE_NUMBER, "Faktor"));
  WORD object = static_cast<WORD>(Send(RPXM_CREATEVARIABLE, RPXTYPE_OBJECT, "Logo"));
  ASSERT_TRUE(text && number && object);
  EXPECT_EQ(Send(RPXM_CREATEVARIABLE, 2, "X"), 0);
  EXPECT_EQ(Send(RPXM_CREATEVARIABLE, RPXTYPE_NUMBER, "Titel"), 0);
  EXPECT_EQ(Send(RPXM_GETVARIABLETYPE, object), RPXTYPE_OBJECT);
  EXPECT_EQ(Send(RPXM_FINDVARIABLE, 0, "Faktor"), number);
  EXPECT_EQ(Send(RPXM_GETVARIABLESIZE, text), 0);
  // Outside a run there is no value to set, and the size above is 0.
  EXPECT_EQ(Send(RPXM_SETVARIABLEVALUE, text, "x"), 0);

  ReportInstance* inst = Instance();
  inst->runActive = 1;  // as the run sets it
  RpxResetVariables(inst);
  ASSERT_EQ(Send(RPXM_SETVARIABLEVALUE, text, "0123456789"), 1);
  auto* v = RpxRecord<RpxVariablePrefix>(inst, text, RPXK_VARIABLE);
  // Ten characters and the terminator make 11.
  EXPECT_EQ(v->textSize, 11);
  Send(RPXM_SETVARIABLEVALUE, text, "short");
  // A shorter text keeps the block it finds: the block stays at 11 while the value's size is 6.
  // Only the eleven characters set next need a larger one, of 12.
  EXPECT_EQ(v->textSize, 11);
  EXPECT_EQ(Send(RPXM_GETVARIABLESIZE, text), 6);
  Send(RPXM_SETVARIABLEVALUE, text, "01234567890");
  EXPECT_EQ(v->textSize, 12);
  char back[32] = {};
  ASSERT_EQ(Send(RPXM_GETVARIABLEVALUE, text, back), 1);
  EXPECT_STREQ(back, "01234567890");
  DbNumber two{};
  NumFromInt64(2, &two);
  Send(RPXM_SETVARIABLEVALUE, number, &two);
  EXPECT_EQ(Eval(Parse("Faktor * 21")), "42");
  EXPECT_EQ(Eval(Parse("Titel || '!'")), "01234567890!");
  // A second object replaces (and deletes) the first.
  DWORD client = static_cast<DWORD>(Send(RPXM_GETOBJCLIENT));
  DWORD first = OBXMCREATEOBJECT(client, "a", 2, 0), second = OBXMCREATEOBJECT(client, "b", 2, 0);
  // The message takes the address of the object's handle, and from then on the variable owns the
  // object.
  Send(RPXM_SETVARIABLEVALUE, object, &first);
  Send(RPXM_SETVARIABLEVALUE, object, &second);
  // A size of 0 shows that the object no longer exists.
  EXPECT_EQ(OBXMGETOBJECTSIZE(first), 0u);
  EXPECT_NE(OBXMGETOBJECTSIZE(second), 0u);
  // The size of an object value is that of its 4-byte handle, not of the object's data.
  EXPECT_EQ(Send(RPXM_GETVARIABLESIZE, object), 4);
  // Frees the text block and deletes the object still held, while the run is still marked active.
  RpxFreeVariableValues(inst);
  EXPECT_EQ(OBXMGETOBJECTSIZE(second), 0u);
  EXPECT_EQ(v->textBlock, nullptr);
  inst->runActive = 0;
  // A new type keeps the fields that showed the variable.
  WORD own = RpxRecord<RpxVariablePrefix>(inst, number, RPXK_VARIABLE)->ownExpr;
  WORD f = Field(own);
  ASSERT_EQ(Send(RPXM_SETVARIABLETYPE, number, RPXTYPE_STRING), 1);
  // Both sides are read after the change, so the field must follow whatever expression the
  // variable has now.
  EXPECT_EQ(FieldExpr(f), RpxRecord<RpxVariablePrefix>(inst, number, RPXK_VARIABLE)->ownExpr);
  // Deleting answers 0 on success, unlike the setting messages, which answer 1.
  EXPECT_EQ(Send(RPXM_DELETEOBJECT, number), 0);
  EXPECT_EQ(Send(RPXM_FINDVARIABLE, 0, "Faktor"), 0);
  EXPECT_EQ(FieldExpr(f), 0);
}

TEST_F(ItemsTest, TotalsAndTheirSettings) {
  NewReport();
  WORD total = static_cast<WORD>(Send(RPXM_CREATETOTAL, 0, "Umsatz"));
  ASSERT_NE(total, 0);
  char name[65] = {};
  ASSERT_EQ(Send(RPXM_TOTALFUNCNAME, Send(RPXM_GETTOTALFUNC, total), name), 1);
  EXPECT_STREQ(name, "Wert");
  EXPECT_EQ(Send(RPXM_GETTOTALEXPR, total), 0);
  EXPECT_EQ(Send(RPXM_GETTOTALRESET, total), 0);
  struct CodeCase {
    const char* name;
    LRESULT code;
  };
  // The name must match in case. An unknown one gives -1, because 0 is already the code of "Wert".
  for (CodeCase c : {CodeCase{"Count", 2}, {"count", -1}, {"CountUnique", 7}, {"Wert", 0}, {"", -1}})
    EXPECT_EQ(Send(RPXM_TOTALFUNCCODE, 0, c.name), c.code) << c.name;
  EXPECT_EQ(Send(RPXM_TOTALFUNCCODE), -1);
  // The code just after 7, "CountUnique", has no name.
  EXPECT_EQ(Send(RPXM_TOTALFUNCNAME, 8, name), 0);

  CreateLevelBlocks(1);
  CreateLevelBlocks(2);
  EXPECT_EQ(Send(RPXM_SETTOTALRESET, total, 9), 0);
  // Only levels 1 and 2 were created. Level 3 is accepted but leaves the level id at 0, while 2
  // stores the id of that level.
  EXPECT_EQ(Send(RPXM_SETTOTALRESET, total, 3), 1);
  auto* t = RpxRecord<RpxTotalPrefix>(Instance(), total, RPXK_TOTAL);
  EXPECT_EQ(t->resetLevelId, 0);
  Send(RPXM_SETTOTALRESET, total, 2);
  EXPECT_EQ(t->resetLevelId, Instance()->bands[2].level);
  EXPECT_EQ(Send(RPXM_SETTOTALRESET, total, 0xFFFF), 1);
  // The reset comes back as a signed word, so 0xFFFF reads as -1.
  EXPECT_EQ(Send(RPXM_GETTOTALRESET, total), -1);
  Send(RPXM_SETTOTALRESET, total, 2);
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, Instance()->bands[2].level), 0);
  // With its level deleted, the total falls back to no reset level.
  EXPECT_EQ(Send(RPXM_GETTOTALRESET, total), 0);

  // Set by hand so that the test can see the changes below clear it.
  Instance()->flags |= RPXF_USEDMARKSVALID;
  Recorded().clear();
  WORD value = Parse("2 * 3");
  EXPECT_EQ(Send(RPXM_SETTOTALEXPR, total, value), 1);
  EXPECT_EQ(Send(RPXM_SETTOTALEXPR, total, value), 1);  // unchanged: nothing sent
  EXPECT_EQ(Send(RPXM_SETTOTALPERGROUP, total, 1), 1);
  EXPECT_EQ(Send(RPXM_GETTOTALPERGROUP, total), 1);
  // Three calls, two events: setting the same expression again changed nothing.
  EXPECT_EQ(Recorded(), (std::vector<Event>{{total, RPXN_CHANGED, RPXK_TOTAL, 0, 0}, {total, RPXN_CHANGED, RPXK_TOTAL, 0, 0}}));
  EXPECT_EQ(Instance()->flags & RPXF_USEDMARKSVALID, 0);
  // Outside a run a total is NULL.
  EXPECT_EQ(Eval(Parse("Umsatz")), "NULL");
  // Deleting it takes its item.
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, total), 0);
  EXPECT_EQ(Parse("Umsatz"), 0);
}

TEST_F(ItemsTest, CrosstabsAndTheirSettings) {
  NewReport();
  WORD x = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, "Kreuz"));
  ASSERT_NE(x, 0);
  EXPECT_EQ(Send(RPXM_CREATEXTAB, 0, "Kreuz"), 0);
  EXPECT_EQ(Send(RPXM_GETXTABSTATNAMES, x), 1);
  for (UINT get : {RPXM_GETXTABRESET, RPXM_GETXTABSUMMARY, RPXM_GETXTABCELLEXPR}) EXPECT_EQ(Send(get, x), 0) << get;
  // The "x" shows that the empty heading is really written.
  char title[65] = "x";
  ASSERT_EQ(Send(RPXM_GETXTABROWTOTALHEAD, x, title), 1);
  EXPECT_STREQ(title, "");

  WORD a = Parse("1"), b = Parse("2"), c = Parse("3");
  WORD in[4] = {a, b, 0, c};
  EXPECT_EQ(Send(RPXM_SETXTABROWEXPRS, x, in), 1);
  WORD out[8] = {};
  // The 0 in third place ended the list, so c was not taken and the count is 2.
  EXPECT_EQ(Send(RPXM_GETXTABROWEXPRS, x, out), 2);
  EXPECT_EQ((std::vector<WORD>{out[0], out[1]}), (std::vector<WORD>{a, b}));
  EXPECT_EQ(Send(RPXM_GETXTABCOLEXPRS, x, out), 0);
  EXPECT_EQ(Send(RPXM_SETXTABRESET, x, 0xFFFF), 0);  // no page-break reset
  EXPECT_EQ(Send(RPXM_SETXTABRESET, x, 8), 1);
  struct IndexedText {
    WORD index;
    char text[65];
  } t{8, "Zeile"};
  // Row texts have the indexes 0 to 7, so 8 is refused.
  EXPECT_EQ(Send(RPXM_SETXTABROWTEXT, x, &t), 0);
  t.index = 3;
  EXPECT_EQ(Send(RPXM_SETXTABROWTEXT, x, &t), 1);
  // The index goes in with the record and the text comes back in it.
  IndexedText got{3, ""};
  ASSERT_EQ(Send(RPXM_GETXTABROWTEXT, x, &got), 1);
  EXPECT_STREQ(got.text, "Zeile");
  // The low word is the column's index, the high word its value; index 8 is refused here too.
  EXPECT_EQ(Send(RPXM_SETXTABCOLHEAD, x, MAKELONG(2, 55)), 1);
  EXPECT_EQ(Send(RPXM_GETXTABCOLHEAD, x, 2), 55);
  EXPECT_EQ(Send(RPXM_SETXTABCOLHEAD, x, MAKELONG(8, 55)), 0);
  for (auto [name, code] : {std::pair<const char*, LRESULT>{"RowSum%", 9}, {"Wert", 0}, {"TotalSum%", 12}, {"Sum%", -1}})
    EXPECT_EQ(Send(RPXM_XTABFUNCCODE, 0, name), code) << name;
  // A cell expression change is a change of the report, to be saved like any other.
  Send(RPXM_SETMODIFIED, 0);
  Send(RPXM_SETXTABCELLEXPR, x, c);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  EXPECT_EQ(Send(RPXM_GETXTABCELLEXPR, x), c);
  EXPECT_EQ(Send(RPXM_ISEXPRUSED, c), 1);
  // The third argument names a holder to leave out of the search. Without this crosstab, whose
  // cell expression is c, nothing uses c.
  EXPECT_EQ(Send(RPXM_ISEXPRUSED, c, x), 0);
}

TEST_F(ItemsTest, ClosingAReportWithItemsReturnsItsMemory) {
  ReportInstance* inst = Instance();
  // The count before the first report is the measure that each round must come back to.
  int objects = RpxSubHeapBlockCount(inst->objectHeap);
  // The second round shows that the same window can take a new report after the first is closed;
  // the instance outlives both.
  for (int round = 0; round < 2; ++round) {
    NewReport();
    WORD amount = Input("Amount", RPXTYPE_NUMBER);
    Input("Bild", RPXTYPE_OBJECT, amount);
    CreateLevelBlocks(1, amount);
    Send(RPXM_CREATEVARIABLE, RPXTYPE_STRING, "Titel");
    WORD total = static_cast<WORD>(Send(RPXM_CREATETOTAL, 0, "Gesamt"));
    Send(RPXM_SETTOTALEXPR, total, Parse("Amount * 2"));
    Send(RPXM_CREATEXTAB, 0, "Kreuz");
    Field(Parse("Gesamt + Amount"));
    // Deleting the report's own object closes the report with all its items.
    ASSERT_EQ(Send(RPXM_DELETEOBJECT, inst->reportId), 0);
    EXPECT_EQ(RpxSubHeapBlockCount(inst->objectHeap), objects);
    // The four list heads are joined by OR, so the result is 0 only if each list is empty.
    EXPECT_EQ(inst->firstInput | inst->firstVariable | inst->firstTotal | inst->firstCrosstab, 0);
    EXPECT_EQ(inst->inputCount, 0);
  }
}

}  // namespace
