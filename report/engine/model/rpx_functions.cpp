// The built-in report functions of every report's expression context: input
// statistics, counts, the page number, the current date and time, the report file
// and printer names, crosstab sizes and headings, and three tab-text functions.
// Their callbacks are the engine's exports, found by name through the context's
// link callback before EXPRLIB's own function module. Several callbacks serve more
// than one function and tell them apart by one character of the called name.
//
// Values only a running report has (statistics, counts, computed crosstabs) are
// NULL, 0 or empty outside a run.
#include <cstring>
#include <ctime>
#include <string>

#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/model/rpx_model.h"
#include "report/run/rpx_run.h"

namespace {

struct FunctionDef {
  int slot;  // in the library's function-name table
  WORD type;
  const char* callback;
  WORD argCount;
  EXPRARG args[3];
};

constexpr EXPRARG kInputArg{XEV_ARG_AGGREGATE, XEV_NUMBER, RPXITEM_INPUT};
constexpr EXPRARG kCrosstabArg{XEV_ARG_AGGREGATE, XEV_TEXT, RPXITEM_CROSSTAB};
constexpr EXPRARG kNumberArg{XEV_ARG_VALUE, XEV_NUMBER, 0};
constexpr EXPRARG kTextArg{XEV_ARG_VALUE, XEV_TEXT, 0};

// In the order they are registered.
const FunctionDef kFunctions[] = {
    {7, XEV_NUMBER, "RpxXevPageNumber", 0, {}},
    {9, XEV_NUMBER, "RpxXevCount", 0, {}},
    {2, XEV_NUMBER, "RpxXevCount", 0, {}},
    {1, XEV_NUMBER, "RpxXevNumberStats", 1, {kInputArg}},
    {5, XEV_NUMBER, "RpxXevNumberStats", 1, {kInputArg}},
    {6, XEV_NUMBER, "RpxXevNumberStats", 1, {kInputArg}},
    {13, XEV_NUMBER, "RpxXevNumberStats", 1, {kInputArg}},
    {8, XEV_NUMBER, "RpxXevNumberStats", 1, {kInputArg}},
    {10, XEV_NUMBER, "RpxXevNumberStats", 1, {kInputArg}},
    {11, XEV_NUMBER, "RpxXevNumberStats", 1, {kInputArg}},
    {12, XEV_NUMBER, "RpxXevNumberStats", 1, {kInputArg}},
    {3, XEV_DATE, "RpxXevCurrentDate", 0, {}},
    {4, XEV_DATE, "RpxXevCurrentTime", 0, {}},
    {14, XEV_TEXT, "RpxXevReportStr", 0, {}},
    {15, XEV_TEXT, "RpxXevReportStr", 0, {}},
    {16, XEV_TEXT, "RpxXevReportStr", 0, {}},
    {17, XEV_TEXT, "RpxXevReportStr", 0, {}},
    {18, XEV_NUMBER, "RpxXevXTabNumber", 1, {kCrosstabArg}},
    {20, XEV_NUMBER, "RpxXevXTabNumber", 1, {kCrosstabArg}},
    {19, XEV_TEXT, "RpxXevXTabString", 3, {kCrosstabArg, kNumberArg, kTextArg}},
    {21, XEV_TEXT, "RpxXevXTabString", 3, {kCrosstabArg, kNumberArg, kTextArg}},
    {22, XEV_TEXT, "RpxXevStrTab1", 1, {kTextArg}},
    {23, XEV_TEXT, "RpxXevStrTab1", 1, {kTextArg}},
    {24, XEV_TEXT, "RpxXevStrTab1", 1, {kTextArg}},
};

ReportInstance* Owner(HEXPRCTX context) { return reinterpret_cast<ReportInstance*>(XEVGETUSERLONG(context)); }

char At(LPCSTR name, size_t i) { return name && std::strlen(name) > i ? name[i] : 0; }

std::string ArgText(const XEVARG* args, int i) {
  if (!args || !args[i].text) return std::string();
  LPCSTR p = FUNSTRLOCK(args[i].text);
  std::string s = p ? p : "";
  FUNSTRUNLOCK(args[i].text);
  return s;
}

BOOL TextResult(LPVOID result, const std::string& text) {
  auto* r = static_cast<XEVSTRRESULT*>(result);
  if (r->size < text.size() + 1) {
    if (!FUNSTRREALLOC(&r->block, static_cast<UINT>(text.size() + 1))) return FALSE;
    r->size = static_cast<WORD>(text.size() + 1);
  }
  LPSTR p = FUNSTRLOCK(r->block);
  if (!p) return FALSE;
  std::memcpy(p, text.c_str(), text.size() + 1);
  FUNSTRUNLOCK(r->block);
  return TRUE;
}

BOOL LongResult(LPVOID result, LONG value) {
  ToolsNumFromLong(static_cast<DbNumber*>(result), value);
  return TRUE;
}

RpxCrosstabPrefix* CrosstabNamed(ReportInstance* inst, const std::string& name) {
  for (WORD at = inst->firstCrosstab; at;) {
    auto* x = RpxRecord<RpxCrosstabPrefix>(inst, at, RPXK_CROSSTAB);
    if (!x) break;
    if (name == x->name) return x;
    at = LOWORD(x->next);
  }
  return nullptr;
}

// A tab before every word; the separators after a word stay after it.
std::string Separate(const std::string& in) {
  std::string out;
  bool inWord = false;
  for (size_t i = 0; i < in.size();) {
    bool separator = ToolsIsSeparatorAt(in.c_str(), static_cast<int>(i));
    int n = separator ? 1 : ToolsCharLen(in.c_str() + i);
    if (n <= 0) n = 1;
    if (!separator && !inWord) out += '\t';
    inWord = !separator;
    out.append(in, i, static_cast<size_t>(n));
    i += static_cast<size_t>(n);
  }
  return out;
}

bool RepeatsPrevious(const std::string& previous, const std::string& part) {
  return !part.empty() && previous.size() >= part.size() && previous.compare(0, part.size(), part) == 0;
}

// Fields of a tab-separated row left empty where they repeat the field before.
std::string SuppressColumns(const std::string& in) {
  size_t at = in.find_first_not_of('\t');
  if (at == std::string::npos) return in;
  std::string out = in.substr(0, at);
  std::string previous;
  bool compare = false;
  for (bool first = true;; first = false) {
    size_t end = in.find('\t', at);
    std::string field = in.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!first) out += '\t';
    if (!(compare && RepeatsPrevious(previous, field))) out += field;
    compare = !field.empty();
    previous = field;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Lines (CR LF) left empty where they repeat the line before; empty lines change nothing.
std::string SuppressRows(const std::string& in) {
  std::string out, previous;
  bool havePrevious = false;
  for (size_t at = 0;;) {
    size_t end = in.find("\r\n", at);
    std::string line = in.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!(havePrevious && RepeatsPrevious(previous, line))) out += line;
    if (!line.empty()) {
      previous = line;
      havePrevious = true;
    }
    if (end == std::string::npos) break;
    out += "\r\n";
    at = end + 2;
  }
  return out;
}

}  // namespace

BOOL RpxDefineReportFunctions(ReportInstance* inst) {
  if (!inst->exprContext) return FALSE;
  HEXPRCTX ctx = RpxExprContext(inst);
  if (!FUNDEFINEFUNCTIONS(ctx)) return FALSE;
  for (const FunctionDef& f : kFunctions) {
    EXPRITEM item{};
    item.kind = XEV_FUNCTION;
    item.type = f.type;
    item.callbackName = f.callback;
    std::strncpy(item.name, RpxFunctionName(f.slot), XEV_MAX_NAME);
    item.argCount = f.argCount;
    for (int i = 0; i < f.argCount; ++i) item.args[i] = f.args[i];
    XEVADDEXPRESSIONITEM(ctx, &item);
  }
  return TRUE;
}

extern "C" {

BOOL CALLBACK RPXXEVPAGENUMBER(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR, const XEVARG*) {
  ReportInstance* inst = Owner(context);
  return inst && LongResult(result, inst->runActive ? RpxCurrentPageNumber(inst) : 0);
}

BOOL CALLBACK RPXXEVCURRENTDATE(HEXPRCTX, WORD, WORD, LPVOID result, LPCSTR, const XEVARG*) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  return NumFromDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, 0, 0, 0, 0, static_cast<DbNumber*>(result));
}

BOOL CALLBACK RPXXEVCURRENTTIME(HEXPRCTX, WORD, WORD, LPVOID result, LPCSTR, const XEVARG*) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  return NumFromDateTime(0, 0, 0, t.tm_hour, t.tm_min, t.tm_sec, 0, static_cast<DbNumber*>(result));
}

BOOL CALLBACK RPXXEVCOUNT(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR name, const XEVARG*) {
  ReportInstance* inst = Owner(context);
  if (!inst) return FALSE;
  // Rows are counted by a run; outside one (and without inputs) there are none.
  DWORD rows = 0;
  RpxRunRowCount(inst, At(name, 0) == 'R' ? 9 : RpxRunStatLevel(inst), &rows);
  return LongResult(result, static_cast<LONG>(rows));
}

BOOL CALLBACK RPXXEVNUMBERSTATS(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR name, const XEVARG* args) {
  ReportInstance* inst = Owner(context);
  RpxInputPrefix* in = inst ? RpxFindInput(inst, ArgText(args, 0).c_str()) : nullptr;
  if (!in) return FALSE;
  bool report = At(name, 0) == 'R';
  char which = report ? At(name, 7) : At(name, 1);
  int kind = which == 'v' ? 1 : which == 'a' ? 5 : which == 'i' ? 6 : which == 'u' ? 13 : 0;
  if (!kind) return FALSE;
  if (report) kind = kind == 1 ? 8 : kind == 5 ? 10 : kind == 6 ? 11 : 12;
  // The statistics of the report and of its groups are the run's; outside a run: NULL.
  if (!RpxRunNumberStat(inst, in->id, kind, static_cast<DbNumber*>(result))) *static_cast<DbNumber*>(result) = DbNumber{};
  return TRUE;
}

BOOL CALLBACK RPXXEVREPORTSTR(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR name, const XEVARG*) {
  ReportInstance* inst = Owner(context);
  if (!inst) return FALSE;
  const char* text = nullptr;
  switch (At(name, 6)) {
    case 'F':
      text = inst->fileName;
      break;
    case 'D':
      text = At(name, 7) == 'e' ? inst->device : At(name, 7) == 'r' ? inst->driver : nullptr;
      break;
    case 'P':
      text = inst->port;
      break;
  }
  return text ? TextResult(result, text) : TRUE;
}

BOOL CALLBACK RPXXEVXTABNUMBER(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR name, const XEVARG* args) {
  ReportInstance* inst = Owner(context);
  if (!inst) return FALSE;
  // Columns and rows exist once a run has computed the crosstab: 0 for any other.
  LONG count = 0;
  RpxRunXtabCount(inst, ArgText(args, 0).c_str(), At(name, 7) == 'C', &count);
  return LongResult(result, count);
}

BOOL CALLBACK RPXXEVXTABSTRING(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR name, const XEVARG* args) {
  ReportInstance* inst = Owner(context);
  if (!inst || !CrosstabNamed(inst, ArgText(args, 0))) return FALSE;
  char which = At(name, 7);
  if (which != 'C' && which != 'R') return TRUE;
  // Headings of a crosstab that no run has computed: none.
  std::string headings;
  int n = 0;
  if (args && args[1].number && !ToolsNumToInt(args[1].number, &n)) n = 0;
  RpxRunXtabHeadings(inst, ArgText(args, 0).c_str(), which == 'C', n, ArgText(args, 2).c_str(), &headings);
  return TextResult(result, headings);
}

BOOL CALLBACK RPXXEVSTRTAB1(HEXPRCTX, WORD, WORD, LPVOID result, LPCSTR name, const XEVARG* args) {
  std::string in = ArgText(args, 0);
  switch (At(name, 6)) {
    case 'S':
      return TextResult(result, Separate(in));
    case 'C':
      return TextResult(result, SuppressColumns(in));
    case 'R':
      return TextResult(result, SuppressRows(in));
  }
  return FALSE;
}

}  // extern "C"
