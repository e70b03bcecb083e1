// The CATALOG statements: a server-independent catalog language, translated here into
// a SELECT over the catalog relations of catalog.cpp.
//
//   CATALOG TABLE|INDEX|COLUMN|KEY|TABAUTH [selector, ...] SELECT list [ORDER BY ...]
// Selectors: CREATOR = name, TBNAME = name, IXNAME = name, TYPE = letters,
// AUTHORITY=(privilege, ...). Names may be quoted with ' or "; bare names follow the
// engine's identifier case. TYPE letters: tables T (table), V (view), S (system; all
// three by default except S); indexes and columns S (include those of system tables),
// U (unique indexes only).
#include <cctype>

#include "platform/appkrn/db/cursor.h"

namespace appkrn::db {
namespace {

// Turns one CATALOG statement into a SELECT over the matching ORVEK_CAT_ view. Scanner reads the
// text from left to right: the relation word, the selectors, then SELECT. The selectors become SQL
// conditions, and the column list and ORDER BY are cut out of the text by offset. TranslateCatalog
// makes every check before it writes to out, so a rejected statement adds nothing there.
struct Relation {
  const char* name;
  const char* view;
};
const Relation kRelations[] = {{"TABLE", "ORVEK_CAT_TABLE"}, {"INDEX", "ORVEK_CAT_INDEX"},
                               {"COLUMN", "ORVEK_CAT_COLUMN"}, {"KEY", "ORVEK_CAT_KEY"},
                               {"TABAUTH", "ORVEK_CAT_TABAUTH"}};

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  void Skip() {
    while (i_ < s_.size() && isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // Skips blanks first, so the offset is that of the next token. Taken before Word(), it marks
  // where that word begins.
  size_t pos() {
    Skip();
    return i_;
  }
  bool AtEnd() { return pos() >= s_.size(); }
  // Gives the word in upper case, or an empty string, without passing the character, when the next
  // one cannot belong to a word. Callers treat empty as a syntax error.
  std::string Word() {
    Skip();
    size_t b = i_;
    while (i_ < s_.size() && IsIdentChar(s_[i_])) ++i_;
    return Upper(s_.substr(b, i_ - b));
  }
  // Compares with the upper-cased word, so w must be in upper case. The scan position is put back.
  bool PeekWord(const char* w) {
    size_t save = i_;
    bool r = Word() == w;
    i_ = save;
    return r;
  }
  bool Char(char c) {
    Skip();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // A name: quoted (kept as written) or bare.
  bool Name(std::string& out, bool& quoted) {
    Skip();
    if (i_ >= s_.size()) return false;
    quoted = s_[i_] == '\'' || s_[i_] == '"';
    if (quoted) {
      size_t n = QuotedLength(s_, i_);
      // Drops the two quotes; the test on n keeps the length from wrapping below zero.
      std::string raw(s_.substr(i_ + 1, n >= 2 ? n - 2 : 0));
      out.clear();
      // A doubled quote stands for one: 'O''NEIL' gives O'NEIL. i_ must stay on the opening quote
      // until the loop ends, because s_[i_] is the quote compared with.
      for (size_t k = 0; k < raw.size(); ++k) {
        out += raw[k];
        if (raw[k] == s_[i_] && k + 1 < raw.size() && raw[k + 1] == s_[i_]) ++k;
      }
      i_ += n;
      return true;
    }
    size_t b = i_;
    while (i_ < s_.size() && (IsIdentChar(s_[i_]) || s_[i_] == '.')) ++i_;
    out = std::string(s_.substr(b, i_ - b));
    return !out.empty();
  }
  size_t i_ = 0;

 private:
  std::string_view s_;
};

}  // namespace

// Returns false with error and pos set, pos being an offset into text.
bool TranslateCatalog(std::string_view text, int server_type, MappedText& out, std::string& error, int& pos) {
  bool pg = server_type == kServerPostgres;
  Scanner sc(text);
  auto fail = [&](const std::string& why, size_t at) {
    error = why;
    pos = static_cast<int>(at);
    return false;
  };
  if (sc.Word() != "CATALOG") return fail("CATALOG expected", 0);
  size_t rel_at = sc.pos();
  std::string rel = sc.Word();
  const Relation* r = nullptr;
  for (const Relation& k : kRelations)
    if (rel == k.name) r = &k;
  if (!r) return fail("CATALOG needs TABLE, INDEX, COLUMN, KEY or TABAUTH", rel_at);
  std::vector<std::string> conds;
  std::string types;
  bool has_type = false;
  std::vector<std::string> authority;
  // Literals compared as the engine keeps names: SQLite without regard to case.
  auto compare = [&](const std::string& col, const std::string& value, bool quoted) {
    std::string v = value;
    // On PostgreSQL a bare Smith is compared as smith, while a quoted 'Smith' keeps its case.
    if (pg && !quoted)
      for (char& ch : v) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return col + " = " + SqlLiteral(v) + (pg ? "" : " COLLATE NOCASE");
  };
  while (!sc.AtEnd() && !sc.PeekWord("SELECT")) {
    size_t at = sc.pos();
    std::string key = sc.Word();
    // Word() does not move on a character such as =, so without this return the loop would not
    // end.
    if (key.empty()) return fail("a selector or SELECT expected", at);
    if (key == "AUTHORITY") {
      if (!sc.Char('=') || !sc.Char('(')) return fail("AUTHORITY=( expected", sc.pos());
      while (!sc.Char(')')) {
        std::string p = sc.Word();
        if (p.empty()) return fail("a privilege expected", sc.pos());
        authority.push_back(p);
        // The comma is optional, as it is between selectors.
        sc.Char(',');
      }
    } else {
      if (!sc.Char('=')) return fail("= expected after " + key, sc.pos());
      std::string value;
      bool quoted = false;
      if (!sc.Name(value, quoted)) return fail("a value expected after " + key, sc.pos());
      if (key == "TYPE") {
        has_type = true;
        // A later TYPE replaces an earlier one, whereas a repeated CREATOR or TBNAME adds a
        // further condition.
        types = Upper(value);
      } else if (key == "CREATOR" || key == "TBNAME" || key == "IXNAME" || key == "IXCREATOR") {
        std::string col = pg ? std::string(1, static_cast<char>(tolower(key[0]))) + key.substr(1) : key;
        for (char& ch : col) ch = pg ? static_cast<char>(tolower(static_cast<unsigned char>(ch))) : ch;
        conds.push_back(compare(col, value, quoted));
      } else {
        return fail("unknown selector " + key, at);
      }
    }
    sc.Char(',');
  }
  size_t select_at = sc.pos();
  if (sc.Word() != "SELECT") return fail("SELECT expected", select_at);
  size_t list_at = sc.pos();
  // The list runs to ORDER BY (kept) or the end.
  std::string rest(text.substr(list_at));
  std::string up = Upper(rest);
  size_t order = std::string::npos;
  for (size_t k = 0; k + 5 <= up.size(); ++k) {
    if (up[k] == '\'' || up[k] == '"') {
      // Steps to the closing quote, so that ORDER inside a quoted piece is not taken for the
      // clause; the loop's ++k then leaves it.
      k += QuotedLength(up, k) - 1;
      continue;
    }
    // Only a whole word counts: REORDER and ORDERS stay part of the list.
    if (up.compare(k, 5, "ORDER") == 0 && (k == 0 || !IsIdentChar(up[k - 1])) &&
        (k + 5 == up.size() || !IsIdentChar(up[k + 5]))) {
      order = k;
      break;
    }
  }
  size_t list_end = order == std::string::npos ? rest.size() : order;
  // Offsets here are relative to list_at. With SELECT ORDER BY NAME, order and the first non-blank
  // are both 0, so the list is empty.
  if (rest.find_first_not_of(" \t\r\n", 0) >= list_end) return fail("the SELECT list is empty", list_at);
  auto col = [&](const char* c) {
    std::string s = c;
    if (pg)
      for (char& ch : s) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  std::string kind = r->name;
  if (kind == "TABLE") {
    std::string letters = has_type ? types : "TV";
    std::string in;
    // Other letters are passed over; TYPE = TXS gives IN ('T', 'S').
    for (char ch : letters)
      if (ch == 'T' || ch == 'V' || ch == 'S') in += std::string(in.empty() ? "" : ", ") + "'" + ch + "'";
    if (in.empty()) return fail("TYPE takes the letters T, V and S", select_at);
    conds.push_back(col("TYPE") + " IN (" + in + ")");
  } else if (kind == "INDEX") {
    // types is empty when no TYPE was given, so system entries are left out by default.
    if (types.find('S') == std::string::npos) conds.push_back(col("IXTYPE") + " <> 'S'");
    if (types.find('U') != std::string::npos) conds.push_back(col("UNIQUERULE") + " = 'U'");
  } else if (kind == "COLUMN") {
    if (types.find('S') == std::string::npos) conds.push_back(col("TBTYPE") + " <> 'S'");
  }
  if (!authority.empty()) {
    // The privileges are tested on the same row x, so a single row must hold all those listed.
    std::string a = "EXISTS (SELECT 1 FROM ORVEK_CAT_TABAUTH x WHERE x." + col("TBNAME") + " = " +
                    std::string(r->view) + "." + col("TBNAME") + " AND x." + col("CREATOR") + " = " + r->view + "." +
                    col("CREATOR");
    for (const std::string& p : authority) {
      std::string f = p + "AUTH";
      // The word becomes a column name in the SQL, so only these six pass.
      if (f != "SELECTAUTH" && f != "INSERTAUTH" && f != "UPDATEAUTH" && f != "DELETEAUTH" && f != "ALTERAUTH" &&
          f != "INDEXAUTH")
        return fail("unknown privilege " + p, select_at);
      a += " AND x." + col(f.c_str()) + " IN ('Y', 'G')";
    }
    conds.push_back(a + ")");
  }
  std::string view = pg ? Upper(r->view) : r->view;
  if (pg)
    for (char& ch : view) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  // COLLATION is a reserved word of PostgreSQL's: the column is written quoted there.
  auto copy = [&](size_t b, size_t e) {
    std::string u = Upper(text.substr(b, e - b));
    size_t from = b;
    // Stepping by 9, the length of COLLATION, also applies after continue. Other engines skip the
    // loop and the range is copied whole.
    for (size_t k = 0; pg && (k = u.find("COLLATION", k)) != std::string::npos; k += 9) {
      if ((k > 0 && IsIdentChar(u[k - 1])) || (k + 9 < u.size() && IsIdentChar(u[k + 9]))) continue;
      out.Copy(text, from, b + k);
      out.Insert("\"collation\"", b + k);
      from = b + k + 9;
    }
    out.Copy(text, from, e);
  };
  // On PostgreSQL, CATALOG TABLE CREATOR = SMITH SELECT NAME becomes SELECT NAME FROM
  // orvek_cat_table WHERE creator = 'smith' AND type IN ('T', 'V').
  out.Insert("SELECT ", 0);
  copy(list_at, list_at + list_end);
  out.Insert(" FROM " + view, select_at);
  for (size_t k = 0; k < conds.size(); ++k) out.Insert((k ? " AND " : " WHERE ") + conds[k], rel_at);
  if (order != std::string::npos) {
    // Without this blank, ORDER would run into the view name or the last condition.
    out.Insert(" ", list_at + order);
    copy(list_at + order, text.size());
  }
  return true;
}

}  // namespace appkrn::db
