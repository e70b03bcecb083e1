// A client of report runs for the tests: builds reports through engine messages,
// feeds rows through the fetch callbacks from a table in memory (filled from the DEMO
// database or generated), and records the band events with the row they came at.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/numlib/numlib.h"
#include "platform/objlib/objlib.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

// One value of a row as the client has it: nullopt is NULL.
struct Value {
  WORD type = RPXTYPE_NUMBER;
  std::optional<std::string> text;  // numbers and dates in their text form
  DWORD object = 0;
};
using Row = std::vector<Value>;

inline Value Num(std::optional<std::string> v) { return Value{RPXTYPE_NUMBER, std::move(v), 0}; }
inline Value Num(long long v) { return Num(std::to_string(v)); }
inline Value Str(std::optional<std::string> v) { return Value{RPXTYPE_STRING, std::move(v), 0}; }
inline Value Date(std::optional<std::string> v) { return Value{RPXTYPE_DATE, std::move(v), 0}; }

// The rows the callbacks serve; a generator may stand in for the table.
struct Source {
  std::vector<Row> rows;
  std::function<Row(size_t)> generate;
  size_t count = 0;
  size_t at = 0;  // 1-based while on a row
  long long recordCalls = 0;
  long failAtRow = -1;    // the field callback refuses in this row (1-based) ...
  int failAtInput = 1;    // ... at this input index
  bool changeType = false;  // the field callback writes another type into the cell
  size_t Size() const { return generate ? count : rows.size(); }
  Row Current() const { return generate ? generate(at - 1) : rows[at - 1]; }
};

inline Source*& ActiveSource() {
  static Source* s = nullptr;
  return s;
}

inline void FillCell(const Value& v, RpxValueCell* cell) {
  std::memset(cell->value, 0, sizeof cell->value);
  switch (v.type) {
    case RPXTYPE_NUMBER:
      if (v.text) NumFromText(v.text->c_str(), reinterpret_cast<DbNumber*>(cell->value));
      break;
    case RPXTYPE_DATE:
      if (v.text) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        int n = std::sscanf(v.text->c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        if (n >= 3) NumFromDateTime(y, mo, d, h, mi, s, 0, reinterpret_cast<DbNumber*>(cell->value));
      }
      break;
    case RPXTYPE_STRING:
      if (v.text) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v.text->size() + 1);
        std::memcpy(GlobalLock(h), v.text->c_str(), v.text->size() + 1);
        GlobalUnlock(h);
        WORD w = HandleToWord(h);
        std::memcpy(cell->value, &w, 2);
      }
      break;
    case RPXTYPE_OBJECT:
      std::memcpy(cell->value, &v.object, 4);
      break;
  }
}

inline LONG CALLBACK SourceRecord(HWND, WORD, WORD mode, DWORD) {
  Source* s = ActiveSource();
  ++s->recordCalls;
  if (mode == 1) s->at = 1;
  else if (s->at <= s->Size()) ++s->at;
  return s->at >= 1 && s->at <= s->Size();
}

inline LONG CALLBACK SourceField(HWND, WORD, WORD, LPVOID cell, WORD index, DWORD, DWORD) {
  Source* s = ActiveSource();
  if (static_cast<long>(s->at) == s->failAtRow && index == s->failAtInput) return 0;
  Row row = s->Current();
  if (index < 1 || index > row.size()) return 0;
  auto* c = static_cast<RpxValueCell*>(cell);
  FillCell(row[index - 1], c);
  if (s->changeType) c->type = 99;
  return 1;
}

// DEMO rows of a query: every column as the value type its declared type asks for.
inline std::vector<Row> DemoRows(const std::string& sql, const std::vector<WORD>& types) {
  std::vector<Row> out;
  std::string path = std::string(std::getenv("ORVEK_BUILD_DIR") ? std::getenv("ORVEK_BUILD_DIR") : "build") +
                     "/samples/demo.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "no DEMO database at " << path;
    return out;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_close(db);
    return out;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    Row row;
    for (int i = 0; i < static_cast<int>(types.size()); ++i) {
      Value v{types[i], std::nullopt, 0};
      if (sqlite3_column_type(st, i) != SQLITE_NULL)
        v.text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      row.push_back(v);
    }
    out.push_back(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// One scalar of a query on DEMO as text ("" for NULL).
inline std::string DemoScalar(const std::string& sql) {
  std::vector<Row> rows = DemoRows(sql, {RPXTYPE_STRING});
  return rows.empty() || !rows[0][0].text ? std::string() : *rows[0][0].text;
}

class RunTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ActiveSource() = &source_;
  }
  void TearDown() override {
    if (engine_ && IsWindow(engine_)) Send(RPXM_ENDRUN);
    EngineTest::TearDown();
    ActiveSource() = nullptr;
  }
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
  HEXPRCTX Context() { return WordToHandle<HEXPRCTX>(Instance()->exprContext); }
  WORD Block(int level, int kind) {
    const RpxBandSlot& s = Instance()->bands[level];
    return kind == 0 ? s.header : kind == 1 ? s.detail : s.footer;
  }

  WORD Parse(const char* text) {
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(Context(), text, "", &error, &type));
  }
  WORD AddInput(const char* name, WORD type) {
    RpxInputCreate c{last_input_, type, 0, {}};
    std::strncpy(c.name, name, sizeof c.name - 1);
    WORD id = static_cast<WORD>(Send(RPXM_ADDINPUT, 0, &c));
    if (id) last_input_ = id;
    return id;
  }
  WORD Group(WORD number, WORD keyInput, WORD breakMode = 0) {
    RpxLevelCreate c{number, keyInput, breakMode};
    return static_cast<WORD>(Send(RPXM_CREATELEVELBLOCKS, 0, &c));
  }
  WORD AddLine(WORD block, WORD previous = 0, WORD breakMode = 0, WORD suppressEmpty = 0, WORD atEnd = 0) {
    RpxLineCreate c{block, previous, breakMode, suppressEmpty, atEnd};
    return static_cast<WORD>(Send(RPXM_CREATELINE, 0, &c));
  }
  // The block's first line, made when it has none.
  WORD LineOf(WORD block) {
    RpxBlockInfo info = BlockInfo(block);
    return info.firstLine ? info.firstLine : AddLine(block);
  }
  WORD AddField(WORD line, const char* expr, SHORT x, SHORT width, SHORT wrap = 0, const char* format = "",
                WORD previous = 0) {
    RpxFieldCreate c{line, previous, x, width, 0, Parse(expr), "", wrap, 0, {}, 0};
    std::strncpy(c.format, format, sizeof c.format - 1);
    return static_cast<WORD>(Send(RPXM_CREATEFIELD, 0, &c));
  }
  WORD Total(const char* name, const char* expr, WORD function = 6, SHORT reset = 0, bool perGroup = false) {
    WORD id = static_cast<WORD>(Send(RPXM_CREATETOTAL, 0, name));
    Send(RPXM_SETTOTALEXPR, id, Parse(expr));
    Send(RPXM_SETTOTALFUNC, id, function);
    Send(RPXM_SETTOTALRESET, id, static_cast<WORD>(reset));
    if (perGroup) Send(RPXM_SETTOTALPERGROUP, id, 1);
    return id;
  }
  void UseSource(WORD fieldSlot = 2) {
    Send(RPXM_SETFETCHPROC, 1, reinterpret_cast<LPARAM>(&SourceRecord));
    Send(RPXM_SETFETCHPROC, fieldSlot, reinterpret_cast<LPARAM>(&SourceField));
  }

  // Runs every preview page; answers the page count.
  int CountPages() {
    if (!Send(RPXM_FIRSTPAGE)) return 0;
    int pages = 1;
    while (Send(RPXM_NEXTPAGE)) ++pages;
    return pages;
  }
  // Evaluates an expression for the current row, as text.
  std::string Eval(const char* text) {
    HEXPR e = WordToHandle<HEXPR>(Parse(text));
    if (XEVGETEXPRESSIONDATATYPE(Context(), e) == XEV_TEXT) {
      std::vector<char> out(16384);
      if (!XEVEVALUATEEXPRESSION(Context(), e, out.data(), static_cast<WORD>(out.size()))) return "<failed>";
      return out.data();
    }
    DbNumber n{};
    if (!XEVEVALUATEEXPRESSION(Context(), e, &n, WORD{sizeof n})) return "<failed>";
    if (NumIsNull(&n)) return "NULL";
    char out[64] = {};
    NumToText(&n, out, sizeof out);
    return out;
  }

  Source source_;
  WORD last_input_ = 0;
};
