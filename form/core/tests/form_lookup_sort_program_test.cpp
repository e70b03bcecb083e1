// Lookups and the sort dialog through the program, on DEMO and on a PostgreSQL copy:
// ORDERLINES shows each line's product DESCRIPTION from PRODUCTS by PRODNO, a product
// number PRODUCTS lacks empties it and says so on the status line (text 144), a new line
// gets the table's highest LINENO plus one; EMPLOYEES sorted by LASTNAME descending through
// "SortData" (command 7220) runs again in that order; an employee's picture comes from a
// binary column of another table (a BLOB on DEMO, a bytea on PostgreSQL) byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/bmp_file.h"
#include "tests/support/png_pixels.h"
#include "tests/support/shell.h"

namespace {

struct LookupSortProgram : formtest::ProgramTest {
  void Run(const std::string& ini, const std::string& script) {
    std::ofstream(tmp + "/config/ORVEK.INI") << ini << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "run.script", script, &log), 0) << log;
  }
  // The sort dialog: LASTNAME added descending, then OK.
  static std::string SortByLastNameDescending() {
    return "answer dialog SortData\n  pick 70 LASTNAME\n  check 31 1\n  press 100\n  press ok\nend\nmenu 7220\n";
  }
  // A new line in edit mode: LINENO counts on from the table's highest.
  static std::string NewLine(const std::string& lineNo) {
    return "menu 7186\nmenu 7222\nassert-text object:LINENO \"" + lineNo + "\"\n";
  }
};

TEST_F(LookupSortProgram, OnDemo) {
  CopyDemoSample();
  std::filesystem::copy_file(build + "/samples/forms/ORDERLINES.JFM", tmp + "/ORDERLINES.JFM");
  Run("", "open ORDERLINES.JFM\nassert-text object:PRODNO \"5083\"\nassert-text object:DESCRIPTION \"Clamp type 83\"\n"
          "menu 7236\nassert-text object:PRODNO \"5112\"\nassert-text object:DESCRIPTION \"Cable type 112\"\n" +
              NewLine("5") +
              "open EMPLOYEES.JFM\nassert-text object:LASTNAME \"Keller 1\"\n" + SortByLastNameDescending() +
              "assert-text object:LASTNAME \"Vogel 59\"\nmenu 7236\nassert-text object:LASTNAME \"Vogel 47\"\n");
}

TEST_F(LookupSortProgram, OnPostgres) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formlookups",
      "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Ben', 20, NULL, '2010-04-11', 2237.25, NULL),"
      " (1002, 'Moreau 2', 'Clara', 30, 1001, '2010-07-17', 2374.50, NULL),"
      " (1003, 'Novak 3', NULL, 40, 1001, '2010-10-22', 12511.75, '200033');"
      "CREATE TABLE PRODUCTS (PRODNO INTEGER PRIMARY KEY, DESCRIPTION VARCHAR(40) NOT NULL, PRICE DECIMAL(9,2));"
      "INSERT INTO PRODUCTS VALUES (5001, 'Bracket type 1', 10), (5083, 'Clamp type 83', 20);"
      "CREATE TABLE ORDERLINES (ORDERNO INTEGER NOT NULL, LINENO SMALLINT NOT NULL, PRODNO INTEGER NOT NULL, "
      "QUANTITY INTEGER NOT NULL, DISCOUNT DECIMAL(5,2), PRIMARY KEY (ORDERNO, LINENO));"
      "INSERT INTO ORDERLINES VALUES (100001, 1, 5083, 9, NULL), (100001, 2, 9999, 16, 5);",
      &ini));
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("ORDERLINES", "PGDEMO", "postgres", true));
  std::string login = formtest::kPostgresLogin;
  Run(ini, login + "open ORDERLINES.JFM\nassert-text object:DESCRIPTION \"Clamp type 83\"\n"
                   "menu 7236\nassert-text object:PRODNO \"9999\"\nassert-text object:DESCRIPTION \"\"\n"
                   "assert-status \"Werte anzeigen fehlgeschlagen.\"\n" +
               NewLine("3") + login + "open EMPLOYEES.JFM\n" +
               SortByLastNameDescending() + "assert-text object:LASTNAME \"Novak 3\"\nmenu 7236\n" +
               "assert-text object:LASTNAME \"Moreau 2\"\n");
}

// The picture lookup: PHOTOS holds a picture for employee 1001 and none for 1002: a BMP
// whose left half and right half have colours of bytes above 0x7F, as its header has
// (size, width), so that any byte converted on its way would spoil it.
constexpr COLORREF kPhotoLeft = RGB(200, 140, 230), kPhotoRight = RGB(30, 250, 129);
constexpr int kPhotoWidth = 48, kPhotoHeight = 36;

std::string PhotoHex() {
  std::string hex;
  char digits[3];
  auto colour = [](int x, int) { return x < kPhotoWidth / 2 ? kPhotoLeft : kPhotoRight; };
  for (unsigned char b : orvek_test::Bmp24(kPhotoWidth, kPhotoHeight, colour)) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    hex += digits;
  }
  return hex;
}

// The pixels of the picture window's screenshot in a colour; -1 without a file.
long PhotoPixels(const std::string& png, COLORREF colour) {
  orvek_test::PngPixels image = orvek_test::ReadPng(png);
  if (!image.width) return -1;
  uint32_t rgb = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  long n = 0;
  for (uint32_t p : image.pixels) n += p == rgb;
  return n;
}

constexpr char kPortraitScript[] =
    "open PORTRAITS.JFM\nassert-text object:EMPNO \"1001\"\nscreenshot photo1.png object:FOTO\n"
    "menu 7236\nassert-text object:EMPNO \"1002\"\nscreenshot photo2.png object:FOTO\n";

// The whole picture is shown (at its size, or larger), both halves, and nothing of it for
// the next employee.
void ExpectPortraitShown(const std::string& tmp) {
  constexpr long kHalf = kPhotoWidth / 2 * kPhotoHeight;
  EXPECT_GE(PhotoPixels(tmp + "/photo1.png", kPhotoLeft), kHalf);
  EXPECT_GE(PhotoPixels(tmp + "/photo1.png", kPhotoRight), kHalf);
  EXPECT_EQ(PhotoPixels(tmp + "/photo2.png", kPhotoLeft), 0);
  EXPECT_EQ(PhotoPixels(tmp + "/photo2.png", kPhotoRight), 0);
}

TEST_F(LookupSortProgram, APictureFromALongBinaryOnDemo) {
  std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
  ASSERT_EQ(orvek_test::ShellOutput("sqlite3 '" + tmp + "/demo.sqlite' \"CREATE TABLE PHOTOS (EMPNO INTEGER, IMAGE BLOB); "
                                    "INSERT INTO PHOTOS VALUES (1001, X'" + PhotoHex() + "');\""),
            "");
  std::string ini = "[Databases]\nDEMO=sqlite:" + tmp + "/demo.sqlite\n";
  std::ofstream(tmp + "/config/ORVEK.INI") << ini;
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("PORTRAITS", "DEMO", "SYSADM", false));
  Run(ini, kPortraitScript);
  ExpectPortraitShown(tmp);
}

TEST_F(LookupSortProgram, APictureFromABinaryColumnOnPostgres) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formportraits",
      "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Ben', 20, NULL, '2010-04-11', 2237.25, NULL),"
      " (1002, 'Moreau 2', 'Clara', 30, 1001, '2010-07-17', 2374.50, NULL);"
      "CREATE TABLE PHOTOS (EMPNO INTEGER, IMAGE BYTEA);"
      "INSERT INTO PHOTOS VALUES (1001, decode('" + PhotoHex() + "', 'hex'));",
      &ini));
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("PORTRAITS", "PGDEMO", "postgres", true));
  Run(ini, std::string(formtest::kPostgresLogin) + kPortraitScript);
  ExpectPortraitShown(tmp);
}

}  // namespace
