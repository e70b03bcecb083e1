// Feeds arbitrary texts to the query-by-example condition parser, as a user types them
// and as a DDE client sends them ("[SetQBEText(field,condition)]", split as the form
// splits it), for each column type. The first byte chooses: its low nibble the column's
// data type, its top bit the DDE form; the rest is the text (NULs end it). An answer is a
// list of well-formed entries with no error, or no list and an error whose range lies in
// the text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "form/runtime/qbe_parser.h"
#include "form/runtime/sqle_statement.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

void Check(const std::string& text, BYTE type) {
  QbeError error{0xFFFF, 0xFFFF, 0xFFFF};
  QbeConditionList list = QbeParseCondition(text.c_str(), &error, type);
  size_t length = std::strlen(text.c_str());
  if (!list) {
    if (!error.code || error.start > length || error.start + error.length > length) std::abort();
    return;
  }
  SHORT count = static_cast<SHORT>(HIWORD(FormArrayInfo(list)));
  if (error.code || count < 1) std::abort();
  for (SHORT i = 0; i < count; ++i) {
    const auto* c = static_cast<const SqleCondition*>(FormArrayAt(list, i));
    if (!Terminated(c->value, sizeof c->value) || !Terminated(c->op, sizeof c->op) ||
        !Terminated(c->connector, sizeof c->connector) || c->form != 1 || c->table[0] || c->column[0])
      std::abort();
    if (c->dataType != QBE_KIND_NUMBER && c->dataType != QBE_KIND_TEXT && c->dataType != QBE_KIND_DATETIME)
      std::abort();
    if (c->dataType == QBE_KIND_TEXT && type != DBTYPE_CHAR && type != DBTYPE_VARCHAR) std::abort();
    bool knownOp = false;
    for (const char* op : {"=", "<", ">", "<=", ">=", "!=", "LIKE"}) knownOp |= lstrcmpi(c->op, op) == 0;
    if (!knownOp || (lstrcmpi(c->connector, "AND") != 0 && lstrcmpi(c->connector, "OR") != 0)) std::abort();
  }
  QbeFreeConditionList(list);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The document's date format comes from the program's own settings, not the user's.
  setenv("ORVEK_CONFIG_HOME", orvek_fuzz::ProcessFolder("qbe_condition_fuzz").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!size) return 0;
  BYTE type = data[0] & 0x0F;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  text = text.c_str();
  if (data[0] & 0x80) {
    std::string field, condition;
    if (!QbeSplitDdeItem(text.c_str(), &field, &condition)) return 0;
    if (field.size() + condition.size() >= text.size()) std::abort();
    text = condition;
  }
  Check(text, type);
  return 0;
}
