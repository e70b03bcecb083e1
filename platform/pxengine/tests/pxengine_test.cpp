// The Paradox engine: tables it writes read back by pxlib's own reader, tables pxlib
// writes (a protected one among them) read through the engine, the day numbers of dates
// both ways, and damaged headers refused as corrupted.
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pxengine/pxengine.h"

namespace {

// Folder in which the tests keep their tables. An unset and an empty ORVEK_TEST_TMP both fall back
// to the fixed path. Each call runs mkdir -p, which leaves an existing folder as it is, so callers
// can join a file name to the result without preparing anything.
std::string Tmp() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = t && *t ? t : "/tmp/pxengine_test";
  (void)std::system(("mkdir -p '" + dir + "'").c_str());
  return dir;
}

// Puts each test between PXWinInit and PXExit. A failed ASSERT in SetUp keeps the test body from
// running, so no test works on an engine that did not start.
class PxEngine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PXWinInit("test", 0), PXSUCCESS); }
  void TearDown() override { EXPECT_EQ(PXExit(), PXSUCCESS); }
};

// A table written by pxlib itself: NAME A12, QTY S, PRICE $, DAY D; two records, the
// second all blank. `password` makes it protected.
std::string PxlibTable(const std::string& name, const char* password) {
  std::string path = Tmp() + "/" + name;
  // A table left by an earlier run must not pass for the one written now.
  std::remove(path.c_str());
  pxdoc_t* doc = PX_new();
  // The array and the names in it come from the document's own allocator because doc takes them
  // over in PX_create_file and releases them itself; nothing here may free them.
  auto* f = static_cast<pxfield_t*>(doc->malloc(doc, 4 * sizeof(pxfield_t), "test"));
  const char* names[] = {"NAME", "QTY", "PRICE", "DAY"};
  char types[] = {pxfAlpha, pxfShort, pxfCurrency, pxfDate};
  // These lengths fix the record layout used below: 12 + 2 + 8 + 4 = 26 bytes, with the fields at
  // offsets 0, 12, 14 and 22.
  int lens[] = {12, 2, 8, 4};
  for (int i = 0; i < 4; ++i) f[i] = {PX_strdup(doc, names[i]), types[i], lens[i], 0};
  EXPECT_EQ(PX_create_file(doc, f, 4, path.c_str(), pxfFileTypNonIndexDB), 0);
  PX_set_value(doc, "codepage", 850);  // its texts are OEM
  // Set before the first record is put, so that the records are written encrypted.
  if (password) PX_set_parameter(doc, "password", password);
  char record[26] = {};
  PX_put_data_alpha(doc, record, 12, const_cast<char*>("M\x81ller"));  // OEM ü
  PX_put_data_short(doc, record + 12, 2, -7);
  PX_put_data_double(doc, record + 14, 8, 12.5);
  // PX_GregorianToSdn counts serial days, in which 1 January of year 1 is 1721426; taking off
  // 1721425 makes that day number 1. For 2 January 1995 this is 2449720 - 1721425 = 728295.
  PX_put_data_long(doc, record + 22, 4, PX_GregorianToSdn(1995, 1, 2) - 1721425);
  PX_put_record(doc, record);
  // Zero bytes are how Paradox stores a blank in these field types. A real 0 looks different:
  // numbers are stored with the sign bit flipped, so a short 0 is 80 00.
  char blank[26] = {};
  PX_put_record(doc, blank);
  PX_close(doc);
  PX_delete(doc);
  return path;
}

TEST_F(PxEngine, ReadsTablesPxlibWrote) {
  std::string path = PxlibTable("plain.db", nullptr);
  // Starts at the opposite of the expected answer, so a call that succeeds without setting it is
  // noticed.
  int isProtected = 1;
  ASSERT_EQ(PXTblProtected(path.c_str(), &isProtected), PXSUCCESS);
  EXPECT_EQ(isProtected, 0);
  TABLEHANDLE t = 0;
  ASSERT_EQ(PXTblOpen(path.c_str(), &t, 0, 0), PXSUCCESS);
  long n = 0;
  int fields = 0;
  ASSERT_EQ(PXTblNRecs(t, &n), PXSUCCESS);
  ASSERT_EQ(PXRecNFlds(t, &fields), PXSUCCESS);
  EXPECT_EQ(n, 2);
  // Fatal on a mismatch, since the loop below asks for exactly four fields.
  ASSERT_EQ(fields, 4);
  std::vector<std::string> types;
  for (FIELDHANDLE i = 1; i <= 4; ++i) {
    char type[10];
    ASSERT_EQ(PXFldType(t, i, sizeof type, type), PXSUCCESS);
    types.push_back(type);
  }
  EXPECT_EQ(types, (std::vector<std::string>{"A12", "S", "$", "D"}));
  char name[26];
  EXPECT_EQ(PXFldName(t, 1, sizeof name, name), PXSUCCESS);
  EXPECT_STREQ(name, "NAME");
  // Field numbers run from 1 to 4 here, so 5 is the first one past the end.
  EXPECT_EQ(PXFldName(t, 5, sizeof name, name), PXERR_INVFIELDHANDLE);
  // NAME needs five bytes with its NUL; three must give an error, not a shortened name.
  EXPECT_EQ(PXFldName(t, 1, 3, name), PXERR_BUFTOOSMALL);
  RECORDHANDLE r = 0;
  ASSERT_EQ(PXRecBufOpen(t, &r), PXSUCCESS);
  // No PXRecNext comes first: the first PXRecGet after the open delivers record one.
  ASSERT_EQ(PXRecGet(t, r), PXSUCCESS);
  // Twelve characters of the A12 field and the NUL.
  char text[13];
  short qty = 0;
  double price = 0;
  long day = 0;
  int month, dd, year, blank = 1;
  EXPECT_EQ(PXGetAlpha(r, 1, sizeof text, text), PXSUCCESS);
  EXPECT_STREQ(text, "M\x81ller");
  EXPECT_EQ(PXGetShort(r, 2, &qty), PXSUCCESS);
  EXPECT_EQ(qty, -7);
  EXPECT_EQ(PXGetDoub(r, 3, &price), PXSUCCESS);
  EXPECT_EQ(price, 12.5);
  EXPECT_EQ(PXFldBlank(r, 4, &blank), PXSUCCESS);
  EXPECT_EQ(blank, 0);
  EXPECT_EQ(PXGetDate(r, 4, &day), PXSUCCESS);
  EXPECT_EQ(PXDateDecode(day, &month, &dd, &year), PXSUCCESS);
  EXPECT_EQ(std::vector<int>({month, dd, year}), std::vector<int>({1, 2, 1995}));
  EXPECT_EQ(PXGetDate(r, 2, &day), 30);  // a short is no date
  ASSERT_EQ(PXRecNext(t), PXSUCCESS);
  ASSERT_EQ(PXRecGet(t, r), PXSUCCESS);
  for (FIELDHANDLE i = 1; i <= 4; ++i) {
    EXPECT_EQ(PXFldBlank(r, i, &blank), PXSUCCESS);
    EXPECT_EQ(blank, 1) << i;
  }
  EXPECT_EQ(PXRecNext(t), PXERR_ENDOFTABLE);
  EXPECT_EQ(PXRecAppend(t, r), 22);  // an opened table is only read
  EXPECT_EQ(PXTblClose(t), PXSUCCESS);
  // The handle's number is still in t, but closing has ended its validity. The record buffer was
  // never closed by itself; it goes with the table, as the next check shows.
  EXPECT_EQ(PXRecGet(t, r), PXERR_INVTABLEHANDLE);
  EXPECT_EQ(PXGetShort(r, 2, &qty), PXERR_INVRECORDHANDLE);  // closed with its table
}

TEST_F(PxEngine, AProtectedTableOpensOnlyWithItsPassword) {
  std::string path = PxlibTable("secret.db", "geheim");
  int isProtected = 0;
  ASSERT_EQ(PXTblProtected(path.c_str(), &isProtected), PXSUCCESS);
  EXPECT_EQ(isProtected, 1);
  TABLEHANDLE t = 0;
  EXPECT_EQ(PXTblOpen(path.c_str(), &t, 0, 0), PXERR_INSUFRIGHTS);
  // Adding a password does not test it against a table, so a wrong one is accepted here and only
  // the open fails.
  EXPECT_EQ(PXPswAdd("falsch"), PXSUCCESS);
  EXPECT_EQ(PXTblOpen(path.c_str(), &t, 0, 0), PXERR_INSUFRIGHTS);
  // The wrong password has not been withdrawn, so the open has to find the right one among those
  // given.
  EXPECT_EQ(PXPswAdd("geheim"), PXSUCCESS);
  ASSERT_EQ(PXTblOpen(path.c_str(), &t, 0, 0), PXSUCCESS);
  RECORDHANDLE r = 0;
  ASSERT_EQ(PXRecBufOpen(t, &r), PXSUCCESS);
  ASSERT_EQ(PXRecGet(t, r), PXSUCCESS);
  char text[13];
  EXPECT_EQ(PXGetAlpha(r, 1, sizeof text, text), PXSUCCESS);
  EXPECT_STREQ(text, "M\x81ller");
  PXTblClose(t);
}

TEST_F(PxEngine, TablesItWritesAreReadByPxlib) {
  std::string path = Tmp() + "/written.db";
  std::remove(path.c_str());
  const char* names[] = {"NAME", "AMOUNT", "N", "DAY"};
  const char* types[] = {"A20", "N", "S", "D"};
  ASSERT_EQ(PxSetCreateMode(0), PXSUCCESS);
  ASSERT_EQ(PXTblCreate(path.c_str(), 4, const_cast<LPSTR*>(names), const_cast<LPSTR*>(types)), PXSUCCESS);
  TABLEHANDLE t = 0;
  ASSERT_EQ(PXTblOpen(path.c_str(), &t, 0, 0), PXSUCCESS);
  RECORDHANDLE r = 0;
  ASSERT_EQ(PXRecBufOpen(t, &r), PXSUCCESS);
  long day = 0;
  ASSERT_EQ(PXDateEncode(2, 29, 2024, &day), PXSUCCESS);
  // The literal is split because e is a hex digit: written in one piece, the escape would run on
  // as \xE1e.
  EXPECT_EQ(PXPutAlpha(r, 1, "Stra\xE1" "e"), PXSUCCESS);  // OEM ß
  EXPECT_EQ(PXPutDoub(r, 2, -1234.25), PXSUCCESS);
  EXPECT_EQ(PXPutShort(r, 3, 0), PXSUCCESS);
  EXPECT_EQ(PXPutDate(r, 4, day), PXSUCCESS);
  ASSERT_EQ(PXRecAppend(t, r), PXSUCCESS);
  // Clears the first record's values from the buffer. Field 3 gets no valid value afterwards, so
  // it would otherwise carry the first record's 0 into the second.
  ASSERT_EQ(PXRecBufEmpty(r), PXSUCCESS);
  EXPECT_EQ(PXPutAlpha(r, 1, "x"), PXSUCCESS);
  EXPECT_EQ(PXPutBlank(r, 2), PXSUCCESS);
  EXPECT_EQ(PXPutDate(r, 4, 730119), PXSUCCESS);  // 1999-12-31
  // Values a field cannot hold are refused, not cut or turned into blanks.
  EXPECT_EQ(PXPutAlpha(r, 1, "einundzwanzig Zeichen"), PXERR_OUTOFRANGE);
  // With its sign bit flipped, -32768 (80 00) would be stored as 00 00, which reads back as a
  // blank.
  EXPECT_EQ(PXPutShort(r, 3, -32768), PXERR_OUTOFRANGE);
  // Day numbers start at 1, and a stored 0 would mean a blank date.
  EXPECT_EQ(PXPutDate(r, 4, 0), PXERR_INVDATE);
  ASSERT_EQ(PXRecAppend(t, r), PXSUCCESS);
  // The close is what writes the created table to disk, so it has to come before pxlib opens the
  // file.
  ASSERT_EQ(PXTblClose(t), PXSUCCESS);

  pxdoc_t* doc = PX_new();
  ASSERT_EQ(PX_open_file(doc, path.c_str()), 0);
  ASSERT_EQ(PX_get_num_records(doc), 2);
  // 20 + 8 + 2 + 4 bytes, which puts the fields at offsets 0, 20, 28 and 30.
  char record[34];
  ASSERT_NE(PX_get_record(doc, 0, record), nullptr);
  char* alpha = nullptr;
  double amount = 0;
  short n = 1;
  long date = 0;
  ASSERT_EQ(PX_get_data_alpha(doc, record, 20, &alpha), 1);
  EXPECT_STREQ(alpha, "Stra\xE1" "e");
  // pxlib allocated this text for the caller, so it goes back through the document's own free.
  doc->free(doc, alpha);
  EXPECT_EQ(PX_get_data_double(doc, record + 20, 8, &amount), 1);
  EXPECT_EQ(amount, -1234.25);
  // The result 1 means a value is present, where a blank gives 0; this tells the stored 0 from an
  // empty field.
  EXPECT_EQ(PX_get_data_short(doc, record + 28, 2, &n), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(PX_get_data_long(doc, record + 30, 4, &date), 1);
  EXPECT_EQ(date, day);
  PX_close(doc);
  PX_delete(doc);
}

// Day numbers both ways, round the calendar's edges.
TEST_F(PxEngine, ATableWrittenDeepInFoldersKeepsItsFieldNames) {
  // A path longer than the room for a table's name in its header.
  std::string folder = Tmp() + "/" + std::string(150, 'd') + "/" + std::string(150, 'e');
  // Two names of 150 characters take the path past 300, while each stays under the 255 that file
  // systems commonly allow for one name.
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  std::string path = folder + "/deep.db";
  std::remove(path.c_str());
  const char* names[] = {"NAME", "QTY"};
  const char* types[] = {"A5", "S"};
  ASSERT_EQ(PXTblCreate(path.c_str(), 2, const_cast<LPSTR*>(names), const_cast<LPSTR*>(types)), PXSUCCESS);
  TABLEHANDLE t = 0;
  ASSERT_EQ(PXTblOpen(path.c_str(), &t, 0, 0), PXSUCCESS);
  // This close writes the new table out; the open after it reads the header back from disk, which
  // is where the field names are checked.
  ASSERT_EQ(PXTblClose(t), PXSUCCESS);
  ASSERT_EQ(PXTblOpen(path.c_str(), &t, 0, 0), PXSUCCESS);
  char name[26];
  // Field names lie behind the table name in the header, so a path running over its room would
  // damage them first.
  EXPECT_EQ(PXFldName(t, 1, sizeof name, name), PXSUCCESS);
  EXPECT_STREQ(name, "NAME");
  EXPECT_EQ(PXFldName(t, 2, sizeof name, name), PXSUCCESS);
  EXPECT_STREQ(name, "QTY");
  EXPECT_EQ(PXTblClose(t), PXSUCCESS);
}

TEST_F(PxEngine, DatesAreDayNumbersFromTheFirstOfJanuaryOfYearOne) {
  struct Case {
    int month, day, year;
    long number;
  } cases[] = {
      {1, 1, 1, 1},           {12, 31, 1899, 693595}, {2, 28, 1900, 693654}, {3, 1, 1900, 693655},
      {1, 1, 1970, 719163},   {2, 29, 2000, 730179},  {12, 31, 9999, 3652059},
  };
  // The numbers follow the Gregorian leap rule. For 1 January 1970, 1969 full years give 1969 *
  // 365 + 492 - 19 + 4 = 719162 days, and the day itself makes 719163. In 1900, 28 February and 1
  // March are neighbours.
  for (const Case& c : cases) {
    long number = 0;
    EXPECT_EQ(PXDateEncode(c.month, c.day, c.year, &number), PXSUCCESS);
    EXPECT_EQ(number, c.number) << c.year << "-" << c.month << "-" << c.day;
    int m = 0, d = 0, y = 0;
    EXPECT_EQ(PXDateDecode(c.number, &m, &d, &y), PXSUCCESS);
    EXPECT_EQ(std::vector<int>({m, d, y}), std::vector<int>({c.month, c.day, c.year}));
  }
  long number = 0;
  // 1900 divides by 100 but not by 400, so it has no 29 February.
  EXPECT_EQ(PXDateEncode(2, 29, 1900, &number), PXERR_INVDATE);
  EXPECT_EQ(PXDateEncode(13, 1, 2000, &number), PXERR_INVDATE);
  int m, d, y;
  EXPECT_EQ(PXDateDecode(0, &m, &d, &y), PXERR_INVDATE);
}

TEST_F(PxEngine, DamagedOrMissingTablesAreRefusedWithTheirCode) {
  std::string good = PxlibTable("good.db", nullptr);
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The table with `value` written over its bytes at `at`, cut to `cut` bytes if given.
  auto variant = [&](const char* name, size_t at, const std::string& value, size_t cut = 0) {
    // Replaces as many bytes as it writes, so later offsets stay valid. Cases that write bytes[0]
    // at 0 change nothing and test the cut alone.
    std::string b = bytes;
    b.replace(at, value.size(), value);
    if (cut) b.resize(cut);
    std::string path = Tmp() + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << b;
    return path;
  };
  // All variants are written while this array is built, before the first open, so each needs its
  // own file name. Field descriptors start at 0x78 with two bytes each, type then length: 0x78 is
  // the type of NAME and 0x7C that of PRICE. The record size 27 is one more than the fields' 26.
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {Tmp() + "/none.db", PXERR_TABLENOTFOUND},
      {Tmp(), PXERR_INVFILENAME},
      {variant("short.db", 0, {bytes[0]}, 0x40), PXERR_TABLECORRUPTED},
      {variant("recsize.db", 0, {27}), PXERR_TABLECORRUPTED},       // record size beside its fields
      {variant("fields.db", 0x21, {'\0'}), PXERR_TABLECORRUPTED},      // no fields
      {variant("block.db", 5, {5}), PXERR_TABLECORRUPTED},          // no such block size
      {variant("truncated.db", 0, {bytes[0]}, bytes.size() - 100), PXERR_TABLECORRUPTED},
      // Fields whose length is not their type's: the 12 bytes of NAME as a number or a
      // currency (pxlib would copy them into its 8), PRICE's 8 as a short; no such type.
      {variant("wide_number.db", 0x78, {pxfNumber}), PXERR_TABLECORRUPTED},
      {variant("wide_currency.db", 0x78, {pxfCurrency}), PXERR_TABLECORRUPTED},
      {variant("wide_short.db", 0x7C, {pxfShort}), PXERR_TABLECORRUPTED},
      {variant("no_type.db", 0x78, {7}), PXERR_TABLECORRUPTED},
      // A version pxlib opens without knowing its layout; a table name without its NUL
      // (after 4 fields' descriptors and pointers, 261 bytes long).
      {variant("version.db", 0x39, {13}), PXERR_TABLECORRUPTED},
      {variant("name.db", 0x78 + 4 * 2 + 4 + 4 * 4, std::string(261, 'T')), PXERR_TABLECORRUPTED},
  };
  for (const Case& c : cases) {
    TABLEHANDLE t = 0;
    EXPECT_EQ(PXTblOpen(c.path.c_str(), &t, 0, 0), c.code) << c.path;
  }
  // A BCD field's length byte holds its decimals, not its 17 bytes: such a table is sound.
  std::string bcd = Tmp() + "/bcd.db";
  std::remove(bcd.c_str());
  pxdoc_t* doc = PX_new();
  auto* f = static_cast<pxfield_t*>(doc->malloc(doc, 2 * sizeof(pxfield_t), "test"));
  f[0] = {PX_strdup(doc, "AMOUNT"), pxfBCD, 17, 2};
  f[1] = {PX_strdup(doc, "QTY"), pxfShort, 2, 0};
  ASSERT_EQ(PX_create_file(doc, f, 2, bcd.c_str(), pxfFileTypNonIndexDB), 0);
  // 17 bytes of BCD and 2 of the short; the 2 in the BCD field's descriptor adds nothing to the
  // size.
  char record[19] = {};
  PX_put_record(doc, record);
  PX_close(doc);
  PX_delete(doc);
  TABLEHANDLE t = 0;
  ASSERT_EQ(PXTblOpen(bcd.c_str(), &t, 0, 0), PXSUCCESS);
  EXPECT_EQ(PXTblClose(t), PXSUCCESS);
  // Both types are valid, so only the repeated name can be the cause of the refusal.
  const char* names[] = {"A", "A"};
  const char* types[] = {"A5", "N"};
  std::string path = Tmp() + "/bad.db";
  EXPECT_EQ(PXTblCreate(path.c_str(), 2, const_cast<LPSTR*>(names), const_cast<LPSTR*>(types)), PXERR_INVFIELDNAME);
  const char* other[] = {"A", "B"};
  // Text lengths run from 1 to 255, so A0 lies just below the range.
  const char* wrong[] = {"A0", "N"};
  EXPECT_EQ(PXTblCreate(path.c_str(), 2, const_cast<LPSTR*>(other), const_cast<LPSTR*>(wrong)), PXERR_INVALIDARG);
  // Names and types are both valid here, which leaves the absent folder as the only cause.
  EXPECT_EQ(PXTblCreate((Tmp() + "/no/such/dir/t.db").c_str(), 2, const_cast<LPSTR*>(other), const_cast<LPSTR*>(types)),
            PXERR_DIRNOTFOUND);
}

}  // namespace
