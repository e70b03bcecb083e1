// A small fixture for the expression library's tests: a context with three named items
// (a number, a text and a date) whose values come from a row the test sets, and helpers
// that parse and evaluate.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/exprlib/exprlib.h"

namespace xevtest {

struct Row {
  std::string amount = "12.5";  // "" = NULL
  std::string name = "Meier";
  DbNumber born{};              // len 0 = NULL
};

// The value callback gets no pointer to the fixture, so the row is reached through this one
// static, which an inline function shares among all source files of the program.
inline Row& CurrentRow() {
  static Row row;
  return row;
}

inline BOOL CALLBACK RowValue(HEXPRCTX, WORD, WORD size, LPVOID result, LPCSTR name) {
  Row& r = CurrentRow();
  if (strcmp(name, "Amount") == 0) {
    // An empty amount writes nothing and still reports success, so the NULL then rests on what
    // result held before the call.
    if (!r.amount.empty()) NumFromText(r.amount.c_str(), static_cast<DbNumber*>(result));
    return TRUE;
  }
  if (strcmp(name, "Name") == 0) return FUNSTRVARRESULT(result, size, r.name.c_str());
  if (strcmp(name, "Born") == 0) {
    memcpy(result, &r.born, sizeof r.born);
    return TRUE;
  }
  return FALSE;
}

inline void AddItem(HEXPRCTX c, const char* name, WORD type, WORD itemClass = 1,
                    XEVITEMPROC proc = RowValue) {
  EXPRITEM item{};
  item.kind = XEV_NAMEDITEM;
  item.type = type;
  item.callbackName = "RowValue";
  // The step through void (*)() keeps compilers from warning about a cast between unlike function
  // types.
  item.callback = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(proc));
  strcpy(item.name, name);
  item.itemClass = itemClass;
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(c, &item)) << name;
}

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The row outlives a test, so it is reset first; otherwise values set by an earlier test would
    // carry over.
    CurrentRow() = Row();
    NumFromDateTime(1970, 5, 17, 0, 0, 0, 0, &CurrentRow().born);
    // Server() is virtual and works here because SetUp runs on the finished object; in a
    // constructor the derived class's choice would not be seen.
    ctx = XEVCREATEEC(nullptr, nullptr, nullptr, Server());
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(FUNDEFINEFUNCTIONS(ctx));
    AddItem(ctx, "Amount", XEV_NUMBER);
    AddItem(ctx, "Name", XEV_TEXT);
    AddItem(ctx, "Born", XEV_DATE);
  }
  void TearDown() override { XEVDESTROYEC(ctx); }
  virtual WORD Server() const { return XEV_SERVER_NONE; }

  HEXPR Parse(const char* text, const char* name = nullptr) {
    EXPRERROR error{};
    HEXPR e = XEVPARSESTRING(ctx, text, name, &error, nullptr);
    // A failure is recorded but does not stop the test, so the caller may receive null and has to
    // check it before use.
    EXPECT_NE(e, nullptr) << text << ": " << error.message << " at " << error.start;
    return e;
  }

  // The value as text: numbers in plain decimal form, dates as "yyyy-mm-dd hh:mm:ss",
  // texts in quotes; "NULL" and "(failed)".
  std::string Eval(HEXPR e) {
    char buffer[512];
    int n = XEVEVALUATEEXPRESSION(ctx, e, buffer, static_cast<WORD>(sizeof buffer));
    if (n == 0) return "(failed)";
    return Show(XEVGETEXPRESSIONDATATYPE(ctx, e), buffer);
  }
  std::string EvalText(const char* text) {
    HEXPR e = Parse(text);
    if (!e) return "(no parse)";
    std::string v = Eval(e);
    XEVDESTROYEXP(ctx, e);
    return v;
  }

  // A text is shown before any test for NULL, so an empty or missing text both give ''. For the
  // other types the buffer holds a DbNumber, and len 0 means NULL.
  static std::string Show(WORD type, const char* buffer) {
    if (type == XEV_TEXT) return std::string("'") + buffer + "'";
    DbNumber n;
    // Copied instead of cast, because a char buffer need not be aligned for a DbNumber.
    memcpy(&n, buffer, sizeof n);
    if (n.len == 0) return "NULL";
    if (type == XEV_DATE) {
      int y, mo, d, h, mi, s, us;
      if (!NumToDateTime(&n, &y, &mo, &d, &h, &mi, &s, &us)) return "(bad date)";
      char out[40];
      // Microseconds are dropped, so two dates that differ by less than a second can look alike.
      snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
      return out;
    }
    char out[NUM_TEXT_MAX];
    int len = NumToText(&n, out, sizeof out);
    return std::string(out, len);
  }

  std::string Text(HEXPR e) {
    char buffer[512];
    XEVGETEXPRESSIONTEXT(ctx, e, sizeof buffer, buffer);
    return buffer;
  }
  std::string Sql(HEXPR e) {
    char buffer[2048];
    XEVGETEXTENDEDTEXT(ctx, e, XEV_EXT_SQL, sizeof buffer, buffer);
    return buffer;
  }

  HEXPRCTX ctx = nullptr;
};

}  // namespace xevtest
