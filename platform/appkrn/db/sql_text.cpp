// The system's SQL texts rewritten for each engine; see sql_text.h.
#include "platform/appkrn/db/sql_text.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/appkrn/db/engine.h"

namespace appkrn::db {

// Verbatim text maps byte for byte: the piece ties its first output byte to source offset begin.
// It is recorded before the append, because text_.size() is its output offset only until then.
void MappedText::Copy(std::string_view src, size_t begin, size_t end) {
  if (end <= begin) return;
  pieces_.push_back({text_.size(), begin, end - begin, true});
  text_.append(src.substr(begin, end - begin));
}

// For text the source does not contain. SourceOffset reports src_pos for every byte of it, so an
// error inside it points at the source part that caused it.
void MappedText::Insert(std::string_view t, size_t src_pos) {
  if (t.empty()) return;
  pieces_.push_back({text_.size(), src_pos, t.size(), false});
  text_.append(t);
}

// Only the output offsets of o's pieces shift; their source offsets stay, so both texts must come
// from the same source. text_ grows after the loop because each shift needs its old length.
void MappedText::Append(const MappedText& o) {
  for (Piece p : o.pieces_) {
    p.out += text_.size();
    pieces_.push_back(p);
  }
  text_ += o.text_;
}

// Pieces lie in ascending output order, since each is added at the end, so the last one starting
// at or before pos holds it. With the owner stripped, "SELECT * FROM SYSADM.T" becomes "SELECT *
// FROM T"; output offset 14, the T, lies in a piece with src 21 and gives 21.
int MappedText::SourceOffset(int pos) const {
  if (pos < 0) return -1;
  const Piece* best = nullptr;
  for (const Piece& p : pieces_)
    if (p.out <= static_cast<size_t>(pos)) best = &p;
  // No piece starts at or before pos when the text is empty; the start of the source is reported
  // then.
  if (!best) return 0;
  size_t d = static_cast<size_t>(pos) - best->out;
  if (!best->verbatim) return static_cast<int>(best->src);
  // A position past the piece is held at its end, so an error reported behind the last character
  // does not point beyond the source.
  return static_cast<int>(best->src + std::min(d, best->len));
}

// Bytes from 0x80 up count as letters, so a name with umlauts stays one word in a single-byte code
// page and in UTF-8 alike. The cast matters: isalnum is undefined for negative char values.
bool IsIdentChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return isalnum(u) || c == '_' || c == '$' || c == '#' || c == '@' || u >= 0x80;
}

// The length includes both quotes, and s[i] must be the opening one. A doubled quote is content:
// 'it''s' skips the pair at 3 and 4, ends at 6 and gives 7. An unterminated text runs to the end
// of s.
size_t QuotedLength(std::string_view s, size_t i) {
  char q = s[i];
  size_t j = i + 1;
  while (j < s.size()) {
    if (s[j] == q) {
      if (j + 1 < s.size() && s[j + 1] == q) {
        j += 2;
        continue;
      }
      return j + 1 - i;
    }
    ++j;
  }
  return s.size() - i;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return u;
}

// Quotes inside s are doubled, so the value cannot end the literal early: it's becomes 'it''s'.
std::string SqlLiteral(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

// Opening parentheses are skipped like blanks, so "(SELECT 1)" gives SELECT. Comments are not
// skipped: a text that starts with one gives an empty word. *end is the offset right after the
// word.
std::string FirstWord(std::string_view sql, size_t* end) {
  size_t i = 0;
  while (i < sql.size() && (isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
  size_t b = i;
  while (i < sql.size() && IsIdentChar(sql[i])) ++i;
  if (end) *end = i;
  return Upper(sql.substr(b, i - b));
}

// The first word alone decides, so a statement starting with WITH counts as a select whatever
// follows its common table expressions.
int CommandTypeOf(std::string_view sql) {
  std::string w = FirstWord(sql);
  if (w == "SELECT" || w == "WITH" || w == "VALUES") return kCmdSelect;
  if (w == "INSERT") return kCmdInsert;
  if (w == "DELETE") return kCmdDelete;
  if (w == "UPDATE") return kCmdUpdate;
  if (w == "CREATE") return kCmdCreate;
  if (w == "DROP") return kCmdDrop;
  if (w == "ALTER") return kCmdAlter;
  if (w == "GRANT" || w == "REVOKE") return kCmdGrant;
  if (w == "COMMIT") return kCmdCommit;
  if (w == "ROLLBACK") return kCmdRollback;
  if (w == "CATALOG") return kCmdCatalog;
  return kCmdOther;
}

namespace {

enum class Tok { Word, Number, String, Quoted, Bind, Punct, OuterMark };

// begin and end are byte offsets into the lexed text, end exclusive. String and Quoted tokens keep
// their quotes in up, which is why the parsers can compare up with "(" or a keyword without
// looking at kind: the literal '(' does not match.
struct Token {
  Tok kind;
  size_t begin, end;
  std::string up;  // words upper-cased; punctuation as is
  int bind = 0;
};

// Blanks and line comments give no token; they survive in the gaps between tokens, which
// Writer::Range copies. The order of the tests matters: quotes come before comments, so "--"
// inside a literal is text, and numbers before words, so no word starts with a digit.
std::vector<Token> Lex(std::string_view s) {
  std::vector<Token> t;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      size_t n = QuotedLength(s, i);
      t.push_back({c == '\'' ? Tok::String : Tok::Quoted, i, i + n, std::string(s.substr(i, n))});
      i += n;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {  // comment to line end
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    // A colon is a bind only with a digit right after it and no colon before it, so the second
    // colon of PostgreSQL's "::" cast does not start one.
    if (c == ':' && i + 1 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1])) &&
        (i == 0 || s[i - 1] != ':')) {
      size_t j = i + 1;
      while (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) ++j;
      Token k{Tok::Bind, i, j, std::string(s.substr(i, j - i))};
      k.bind = atoi(std::string(s.substr(i + 1, j - i - 1)).c_str());
      t.push_back(k);
      i = j;
      continue;
    }
    // The outer join mark may hold blanks, as in "( + )", and becomes one token. Where the closing
    // parenthesis does not follow, as in "(+5)", nothing is consumed and the parenthesis falls
    // through to Punct.
    if (c == '(' ) {
      size_t j = i + 1;
      while (j < s.size() && s[j] == ' ') ++j;
      if (j < s.size() && s[j] == '+') {
        size_t k = j + 1;
        while (k < s.size() && s[k] == ' ') ++k;
        if (k < s.size() && s[k] == ')') {
          t.push_back({Tok::OuterMark, i, k + 1, "(+)"});
          i = k + 1;
          continue;
        }
      }
    }
    // Letters and dots are taken along, so 1e5 and 0x1F are one token. 1e+5 becomes three, which
    // does not change the output, because Range copies tokens with their original spacing.
    if (isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i + 1 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t j = i;
      while (j < s.size() && (isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      t.push_back({Tok::Number, i, j, std::string(s.substr(i, j - i))});
      i = j;
      continue;
    }
    if (IsIdentChar(c)) {
      size_t j = i;
      while (j < s.size() && IsIdentChar(s[j])) ++j;
      t.push_back({Tok::Word, i, j, Upper(s.substr(i, j - i))});
      i = j;
      continue;
    }
    // Punctuation comes out one byte at a time: "<=" is two tokens, and the dot of a qualified
    // name is its own token, which NameEnd and IsOwnerPrefix rely on.
    t.push_back({Tok::Punct, i, i + 1, std::string(1, c)});
    ++i;
  }
  return t;
}

// Keeps a view of the source and references to the tokens and options, so all three must outlive
// it. max_bind_ grows over all Range calls of one rewrite.
class Writer {
 public:
  Writer(std::string_view src, const std::vector<Token>& toks, const DialectOptions& opt)
      : src_(src), t_(toks), opt_(opt) {}

  // Emits tokens [a, b) with the source's own spacing, rewriting binds and owner names.
  void Range(MappedText& out, size_t a, size_t b) {
    if (a >= b) return;
    // Starting at the first token leaves out the spacing before it, so callers that join ranges
    // insert their own separators.
    size_t pos = t_[a].begin;
    for (size_t i = a; i < b; ++i) {
      const Token& k = t_[i];
      out.Copy(src_, pos, k.begin);
      if (k.kind == Tok::Bind) {
        // The number is kept, ":3" becoming "$3" or "?3", so a bind used twice stays one parameter
        // and moving conditions around does not change which value goes where.
        std::string r = (opt_.server_type == kServerPostgres ? "$" : "?") + std::to_string(k.bind);
        out.Insert(r, k.begin);
        max_bind_ = std::max(max_bind_, k.bind);
      } else if (IsOwnerPrefix(i)) {
        // Setting pos behind the dot drops both the owner name and the dot; the next token then
        // follows without a gap.
        ++i;  // the dot
        pos = t_[i].end;
        continue;
      } else {
        out.Copy(src_, k.begin, k.end);
      }
      pos = k.end;
    }
  }
  // The highest bind number, not how many there are: a text with :1 and :3 gives 3. Binds count
  // only when they pass through Range.
  int max_bind() const { return max_bind_; }

  // On SQLite the database owner's tables are the main schema's: "SYSADM.T" -> "T".
  bool IsOwnerPrefix(size_t i) const {
    // The dot must touch the owner name and a name must follow, so a lone SYSADM stays. A quoted
    // owner is not a Word token and stays too. strip_owner asks for the same on another engine.
    return (opt_.server_type == kServerSqlite || opt_.strip_owner) && t_[i].kind == Tok::Word && t_[i].up == Upper(opt_.owner) &&
           i + 2 < t_.size() && t_[i + 1].up == "." && t_[i + 1].begin == t_[i].end &&
           (t_[i + 2].kind == Tok::Word || t_[i + 2].kind == Tok::Quoted);
  }

 private:
  std::string_view src_;
  const std::vector<Token>& t_;
  const DialectOptions& opt_;
  int max_bind_ = 0;
};

// A name made of words and dots starting at token i: returns the index after it.
size_t NameEnd(const std::vector<Token>& t, size_t i) {
  // An unchanged index tells the caller that no name starts here; AnalyzeSelect tests for that.
  // A.B.C takes five tokens, so a name starting at 2 ends at 7.
  if (i >= t.size() || (t[i].kind != Tok::Word && t[i].kind != Tok::Quoted)) return i;
  ++i;
  while (i + 1 < t.size() && t[i].up == "." && (t[i + 1].kind == Tok::Word || t[i + 1].kind == Tok::Quoted)) i += 2;
  return i;
}

std::string Unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"') {
    std::string r;
    // Both outer quotes are left out, and after an inner quote its double is skipped, so "a""b"
    // gives a"b.
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      r += s[i];
      if (s[i] == '"') ++i;
    }
    return r;
  }
  return std::string(s);
}

// The parts of a dotted name [a, b).
std::vector<std::string> NameParts(std::string_view src, const std::vector<Token>& t, size_t a, size_t b,
                                   bool fold_lower) {
  std::vector<std::string> parts;
  // Steps over the dots, so [a, b) must be a range found by NameEnd.
  for (size_t i = a; i < b; i += 2) {
    std::string p(src.substr(t[i].begin, t[i].end - t[i].begin));
    if (t[i].kind == Tok::Quoted) {
      p = Unquote(p);
    } else if (fold_lower) {
      // PostgreSQL folds unquoted names to lower case; names stored as text must match what its
      // catalog holds. Quoted names keep their case.
      for (char& c : p) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    parts.push_back(p);
  }
  return parts;
}

// The state of one rewrite. The helpers add to r.statements or set r.error with its source
// position; RewriteForEngine drops the statements when an error is set.
struct Ctx {
  std::string_view src;
  const std::vector<Token>& t;
  const DialectOptions& opt;
  Writer w;
  Rewritten r;
};

// Keywords that end a FROM list or a WHERE condition. Because only Word tokens count, a quoted
// name such as "ORDER" is still a name.
bool IsClause(const Token& k) {
  static const char* words[] = {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "LIMIT", "FOR"};
  if (k.kind != Tok::Word) return false;
  for (const char* w : words)
    if (k.up == w) return true;
  return false;
}

// SELECT ... FROM a, b WHERE a.x = b.y(+) AND ...  ->  FROM a LEFT JOIN b ON a.x = b.y WHERE ...
bool RewriteOuterJoins(Ctx& c, MappedText& out) {
  const auto& t = c.t;
  int depth = 0;
  // Zero means not found: the statement starts with SELECT or WITH, so neither FROM nor WHERE can
  // be token 0.
  size_t from = 0, where = 0, where_end = t.size();
  // Only depth 0 is looked at, so the FROM and WHERE of subqueries are passed over.
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].up == "(") ++depth;
    else if (t[i].up == ")") --depth;
    else if (depth == 0 && t[i].kind == Tok::Word) {
      if (t[i].up == "FROM" && !from) from = i;
      else if (t[i].up == "WHERE" && from && !where) where = i;
      else if (where && where_end == t.size() && IsClause(t[i]) && t[i].up != "WHERE") where_end = i;
    }
  }
  if (!from || !where) {
    c.r.error = "an outer join condition needs a FROM and a WHERE clause";
    c.r.error_pos = static_cast<int>(t[0].begin);
    return false;
  }
  // FROM items.
  struct Item { size_t a, b; std::string name; bool optional = false; std::vector<std::pair<size_t, size_t>> on; };
  std::vector<Item> items;
  size_t a = from + 1;
  depth = 0;
  // Runs up to and including WHERE, which closes the last item as a comma closes the others.
  // Commas inside parentheses do not split.
  for (size_t i = from + 1; i <= where; ++i) {
    if (i < where && t[i].up == "(") ++depth;
    if (i < where && t[i].up == ")") --depth;
    if (i == where || (depth == 0 && t[i].up == ",")) {
      Item it{a, i, ""};
      size_t ne = NameEnd(t, a);
      // The name a condition uses: the alias when there is one, else the last part.
      if (i > a) it.name = t[i - 1].kind == Tok::Word || t[i - 1].kind == Tok::Quoted ? Upper(Unquote(t[i - 1].up)) : "";
      (void)ne;
      items.push_back(it);
      a = i + 1;
    }
  }
  // WHERE conjuncts.
  std::vector<std::pair<size_t, size_t>> conj;
  a = where + 1;
  depth = 0;
  // BETWEEN has an AND of its own that separates no conditions: "a BETWEEN 1 AND 5 AND b = 2"
  // skips the first AND and splits at the second.
  bool between = false;
  // where_end is visited too, to close the last condition, but t[where_end] is not read: without a
  // following clause it lies past the last token.
  for (size_t i = where + 1; i <= where_end; ++i) {
    if (i < where_end) {
      if (t[i].up == "(") ++depth;
      if (t[i].up == ")") --depth;
      // OR at depth 0 would make the split at AND wrong, and a condition could no longer move to
      // an ON clause by itself. An OR inside parentheses stays within its condition.
      if (depth == 0 && t[i].up == "OR") {
        c.r.error = "an outer join condition cannot be combined with OR";
        c.r.error_pos = static_cast<int>(t[i].begin);
        return false;
      }
      if (depth == 0 && t[i].up == "BETWEEN") between = true;
    }
    if (i == where_end || (depth == 0 && t[i].up == "AND")) {
      if (i < where_end && between) {
        between = false;
        continue;
      }
      conj.emplace_back(a, i);
      a = i + 1;
    }
  }
  std::vector<std::pair<size_t, size_t>> rest;
  for (auto [ca, cb] : conj) {
    // Zero serves as no mark, since conditions come after WHERE.
    size_t mark = 0;
    for (size_t i = ca; i < cb; ++i)
      if (t[i].kind == Tok::OuterMark) mark = i;
    if (!mark) {
      rest.emplace_back(ca, cb);
      continue;
    }
    // The optional table is the qualifier of the column right before the mark.
    std::string table;
    // The tokens before the mark are qualifier, dot, column, so the qualifier is at mark - 3. For
    // SYSADM.B.Y(+) that is B, the last part of the name, which is also how the FROM items are
    // named.
    if (mark >= 3 && t[mark - 2].up == ".") table = Upper(Unquote(t[mark - 3].up));
    Item* hit = nullptr;
    for (Item& it : items)
      if (it.name == table) hit = &it;
    if (!hit) {
      c.r.error = "the outer-joined table of this condition is not in the FROM clause";
      c.r.error_pos = static_cast<int>(t[mark].begin);
      return false;
    }
    // The condition moves from WHERE to the table's ON clause; in WHERE it would throw out the
    // rows that have no match.
    hit->optional = true;
    hit->on.emplace_back(ca, cb);
  }
  // "SELECT * FROM a, b WHERE a.x = b.y(+) AND a.z = 1" comes out as "SELECT * FROM a LEFT JOIN b
  // ON a.x = b.y WHERE a.z = 1".
  c.w.Range(out, 0, from + 1);
  bool first = true;
  for (Item& it : items) {
    if (it.optional) continue;
    // A comma would not do: JOIN binds tighter, so an ON clause could see only the table right
    // before its LEFT JOIN. CROSS JOIN keeps all earlier tables visible.
    if (!first) out.Insert(" CROSS JOIN", t[it.a].begin);
    out.Insert(" ", t[it.a].begin);
    c.w.Range(out, it.a, it.b);
    first = false;
  }
  // The optional tables follow all the others, in FROM order, so their conditions can name any
  // required table.
  for (Item& it : items) {
    if (!it.optional) continue;
    out.Insert(first ? " " : " LEFT JOIN ", t[it.a].begin);
    c.w.Range(out, it.a, it.b);
    out.Insert(" ON ", t[it.on[0].first].begin);
    for (size_t k = 0; k < it.on.size(); ++k) {
      if (k) out.Insert(" AND ", t[it.on[k].first].begin);
      // The condition without its mark.
      auto [ca, cb] = it.on[k];
      // Emits the stretches between marks; i = j lands on the mark and the loop steps over it. A
      // space replaces the dropped mark, so that "b.y(+)= a.x" gives "b.y = a.x".
      for (size_t i = ca; i < cb; ++i) {
        if (t[i].kind == Tok::OuterMark) continue;
        size_t j = i;
        while (j < cb && t[j].kind != Tok::OuterMark) ++j;
        if (i != ca) out.Insert(" ", t[i].begin);
        c.w.Range(out, i, j);
        i = j;
      }
    }
    first = false;
  }
  // No WHERE is written when each condition has moved to an ON clause.
  if (!rest.empty()) {
    out.Insert(" WHERE ", t[where].begin);
    for (size_t k = 0; k < rest.size(); ++k) {
      if (k) out.Insert(" AND ", t[rest[k].first].begin);
      c.w.Range(out, rest[k].first, rest[k].second);
    }
  }
  if (where_end < t.size()) {
    out.Insert(" ", t[where_end].begin);
    c.w.Range(out, where_end, t.size());
  }
  return true;
}

// "LABEL ON TABLE t IS 'x'" and, on SQLite, "COMMENT ON ..." go to the side table.
bool RewriteLabel(Ctx& c, bool label) {
  const auto& t = c.t;
  bool pg = c.opt.server_type == kServerPostgres;
  // The shortest form, LABEL ON TABLE t IS 'x', has six tokens.
  if (t.size() < 6 || t[1].up != "ON" || (t[2].up != "TABLE" && t[2].up != "COLUMN")) {
    c.r.error = "LABEL ON needs TABLE or COLUMN, a name, IS and a text";
    c.r.error_pos = static_cast<int>(t.size() > 2 ? t[2].begin : t[0].begin);
    return false;
  }
  bool column = t[2].up == "COLUMN";
  size_t ne = NameEnd(t, 3);
  // The first test ensures that exactly two tokens follow the name, so t[ne] and t[ne + 1] exist
  // when the other tests read them.
  if (ne + 2 != t.size() || t[ne].up != "IS" || t[ne + 1].kind != Tok::String) {
    c.r.error = "LABEL ON needs a name, IS and a text";
    c.r.error_pos = static_cast<int>(ne < t.size() ? t[ne].begin : t.back().end);
    return false;
  }
  std::vector<std::string> parts = NameParts(c.src, t, 3, ne, pg);
  // Parts needed without a creator; one more is allowed for it. For A.T.C as a column, need is 2:
  // the creator is parts[0], the table parts[1] and the column parts[2].
  size_t need = column ? 2 : 1;
  if (parts.size() < need || parts.size() > need + 1) {
    c.r.error = column ? "a column is named as [creator.]table.column" : "a table is named as [creator.]table";
    c.r.error_pos = static_cast<int>(t[3].begin);
    return false;
  }
  std::string creator = parts.size() > need ? parts[0] : "";
  std::string table = parts[parts.size() - need];
  // An empty column name stands for the table itself. It is stored as an empty string, since
  // COLNAME is NOT NULL and part of the primary key.
  std::string col = column ? parts.back() : "";
  const char* field = label ? "LABEL" : "REMARKS";
  std::string tab = pg ? "sysadm.orvek_labels" : "ORVEK_LABELS";
  if (pg) {
    // The user asks to keep a label: the labels table is made now, in a schema of its own.
    MappedText schema;
    schema.Insert("CREATE SCHEMA IF NOT EXISTS sysadm", t[0].begin);
    c.r.statements.push_back(schema);
  }
  MappedText create;
  // The statements run in order: the table must exist before the insert, and on PostgreSQL the
  // schema before the table. IF NOT EXISTS makes repeating them harmless.
  create.Insert("CREATE TABLE IF NOT EXISTS " + tab +
                    " (CREATOR VARCHAR(63) NOT NULL, TBNAME VARCHAR(63) NOT NULL, COLNAME VARCHAR(63) NOT NULL,"
                    " LABEL VARCHAR(254), REMARKS VARCHAR(254), PRIMARY KEY (CREATOR, TBNAME, COLNAME))",
                t[0].begin);
  c.r.statements.push_back(create);
  // Without a creator PostgreSQL fills in the current schema when the insert runs; on SQLite the
  // configured owner is stored. SQLite names are stored in upper case.
  std::string cr = !creator.empty() ? SqlLiteral(pg ? creator : Upper(creator))
                                    : (pg ? std::string("current_schema()") : SqlLiteral(Upper(c.opt.owner)));
  MappedText ins;
  ins.Insert("INSERT INTO " + tab + " (CREATOR, TBNAME, COLNAME, " + field + ") VALUES (" + cr + ", " +
                 SqlLiteral(pg ? table : Upper(table)) + ", " + SqlLiteral(pg ? col : Upper(col)) + ", ",
             t[0].begin);
  // The user's literal is copied as written, quotes included, so an engine error in it maps back
  // to its place in the source.
  ins.Copy(c.src, t[ne + 1].begin, t[ne + 1].end);
  // Label and remarks of one object share a row. On conflict only the given field is updated, so
  // setting one leaves the other as it was.
  ins.Insert(std::string(") ON CONFLICT (CREATOR, TBNAME, COLNAME) DO UPDATE SET ") + field + " = excluded." + field,
             t[ne + 1].end);
  c.r.statements.push_back(ins);
  return true;
}

// True means the statement was dealt with, possibly by setting an error; false lets
// RewriteForEngine pass it on with just binds and owner names rewritten.
bool RewriteAlter(Ctx& c) {
  const auto& t = c.t;
  bool pg = c.opt.server_type == kServerPostgres;
  size_t ne = NameEnd(t, 2);
  if (ne >= t.size()) return false;
  const std::string& verb = t[ne].up;
  auto head = [&](MappedText& m) {
    c.w.Range(m, 0, ne);
    m.Insert(" ", t[ne].begin);
  };
  // The short form without COLUMN. DROP COLUMN and DROP CONSTRAINT are left to the general path.
  if (verb == "DROP" && ne + 1 < t.size() && t[ne + 1].up != "COLUMN" && t[ne + 1].up != "CONSTRAINT") {
    size_t i = ne + 1;
    bool paren = t[i].up == "(";
    if (paren) ++i;
    std::vector<size_t> cols;
    while (i < t.size() && t[i].up != ")") {
      if (t[i].kind == Tok::Word || t[i].kind == Tok::Quoted) cols.push_back(i);
      else if (t[i].up != ",") {
        c.r.error = "a column name was expected";
        c.r.error_pos = static_cast<int>(t[i].begin);
        return true;
      }
      ++i;
    }
    // PostgreSQL takes several DROP COLUMN clauses in one ALTER TABLE, SQLite one per statement.
    // "ALTER TABLE T DROP A, B" becomes "ALTER TABLE T DROP COLUMN A, DROP COLUMN B" there and two
    // statements here.
    if (pg) {
      MappedText m;
      head(m);
      for (size_t k = 0; k < cols.size(); ++k) {
        m.Insert(k ? ", DROP COLUMN " : "DROP COLUMN ", t[cols[k]].begin);
        m.Copy(c.src, t[cols[k]].begin, t[cols[k]].end);
      }
      c.r.statements.push_back(m);
    } else {
      for (size_t col : cols) {
        MappedText m;
        head(m);
        m.Insert("DROP COLUMN ", t[col].begin);
        m.Copy(c.src, t[col].begin, t[col].end);
        c.r.statements.push_back(m);
      }
    }
    return true;
  }
  if (verb == "RENAME" && ne + 2 < t.size() && t[ne + 1].up == "TABLE") {
    MappedText m;
    head(m);
    m.Insert("RENAME TO ", t[ne + 1].begin);
    // e - 1 is the last part of the new name: "RENAME TABLE X.NEW" becomes "RENAME TO NEW".
    size_t e = NameEnd(t, ne + 2);
    // The new name is never qualified: the table stays with its creator.
    m.Copy(c.src, t[e - 1].begin, t[e - 1].end);
    c.r.statements.push_back(m);
    return true;
  }
  // Exactly two names after RENAME: "RENAME A B" becomes "RENAME COLUMN A TO B". "RENAME TO B" has
  // as many tokens, hence the test for TO.
  if (verb == "RENAME" && ne + 3 == t.size() && t[ne + 1].up != "COLUMN" && t[ne + 1].up != "TO") {
    MappedText m;
    head(m);
    m.Insert("RENAME COLUMN ", t[ne + 1].begin);
    m.Copy(c.src, t[ne + 1].begin, t[ne + 1].end);
    m.Insert(" TO ", t[ne + 2].begin);
    m.Copy(c.src, t[ne + 2].begin, t[ne + 2].end);
    c.r.statements.push_back(m);
    return true;
  }
  if (verb == "MODIFY") {
    // MODIFY [(] col [type] [NOT NULL | NULL] {, col ...} [)]
    size_t i = ne + 1, last = t.size();
    if (i < last && t[i].up == "(" && t.back().up == ")") ++i, --last;
    std::vector<ColumnChange> changes;
    std::vector<std::pair<size_t, size_t>> types;  // token ranges of the types
    while (i < last) {
      if (t[i].kind != Tok::Word && t[i].kind != Tok::Quoted) {
        c.r.error = "a column name was expected";
        c.r.error_pos = static_cast<int>(t[i].begin);
        return true;
      }
      ColumnChange ch;
      ch.name = NameParts(c.src, t, i, i + 1, pg)[0];
      // Kept for error messages and, on PostgreSQL, to find the column's token again when the
      // clauses are written.
      ch.src_pos = static_cast<int>(t[i].begin);
      size_t a = ++i;
      int depth = 0;
      // The type may be several words and ends at a comma, NOT or NULL of depth 0, so the comma in
      // DECIMAL(10, 2) belongs to it. An empty range means that only the null rule changes.
      while (i < last && (depth > 0 || (t[i].up != "," && t[i].up != "NOT" && t[i].up != "NULL"))) {
        if (t[i].up == "(") ++depth;
        if (t[i].up == ")") --depth;
        ++i;
      }
      types.push_back({a, i});
      if (i > a) ch.type = std::string(c.src.substr(t[a].begin, t[i - 1].end - t[a].begin));
      if (i < last && t[i].up == "NOT" && i + 1 < last && t[i + 1].up == "NULL") {
        ch.not_null = 1;
        i += 2;
      } else if (i < last && t[i].up == "NULL") {
        ch.not_null = 0;
        ++i;
      }
      // A negative not_null means no rule was given, 0 allows nulls and 1 forbids them.
      if (ch.type.empty() && ch.not_null < 0) {
        c.r.error = "MODIFY needs a type or a NULL rule";
        c.r.error_pos = ch.src_pos;
        return true;
      }
      if (i < last && t[i].up != ",") {
        c.r.error = "a comma or the end of the statement was expected";
        c.r.error_pos = static_cast<int>(t[i].begin);
        return true;
      }
      if (i < last) ++i;
      changes.push_back(ch);
    }
    if (changes.empty()) {
      c.r.error = "MODIFY needs a column";
      c.r.error_pos = static_cast<int>(t[ne].begin);
      return true;
    }
    // SQLite's ALTER TABLE cannot change a column's type, so the request goes out as a rebuild and
    // not as a statement.
    if (!pg) {
      MappedText name;
      // Writing the name through Range strips the owner prefix first; it is then lexed again to
      // split what is left. SYSADM.T with owner SYSADM gives T in schema main, while X.T gives T
      // in schema X.
      c.w.Range(name, 2, ne);
      std::vector<Token> nt = Lex(name.text());
      std::vector<std::string> parts = NameParts(name.text(), nt, 0, NameEnd(nt, 0), false);
      TableRebuild rb;
      rb.schema = parts.size() > 1 ? parts[parts.size() - 2] : "main";
      rb.table = parts.empty() ? "" : parts.back();
      rb.columns = std::move(changes);
      c.r.rebuilds.push_back(std::move(rb));
      return true;
    }
    MappedText name;
    c.w.Range(name, 2, ne);
    // PostgreSQL refuses to change the type of a column that a view uses, so the table is named
    // here. The entry is made for a mere null rule as well.
    c.r.views_aside.push_back({"", name.text(), {}});
    MappedText m;
    head(m);
    bool first = true;
    for (size_t k = 0; k < changes.size(); ++k) {
      const ColumnChange& ch = changes[k];
      size_t col = 0;
      while (t[col].begin != static_cast<size_t>(ch.src_pos)) ++col;
      // Type and null rule are separate clauses in PostgreSQL: "MODIFY A CHAR(5) NOT NULL" gives
      // "ALTER COLUMN A TYPE CHAR(5), ALTER COLUMN A SET NOT NULL".
      auto clause = [&](size_t at) {
        m.Insert(first ? "ALTER COLUMN " : ", ALTER COLUMN ", at);
        m.Copy(c.src, t[col].begin, t[col].end);
        first = false;
      };
      if (!ch.type.empty()) {
        clause(t[types[k].first].begin);
        m.Insert(" TYPE ", t[types[k].first].begin);
        c.w.Range(m, types[k].first, types[k].second);
      }
      if (ch.not_null >= 0) {
        // The null rule starts right behind the type; at the end of the statement the end of the
        // last token stands in.
        size_t at = types[k].second < t.size() ? t[types[k].second].begin : t.back().end;
        clause(at);
        m.Insert(ch.not_null ? " SET NOT NULL" : " DROP NOT NULL", at);
      }
    }
    c.r.statements.push_back(m);
    return true;
  }
  return false;
}

// Parameters as FindParamTargets sees them: the system's ":n" and an engine's "?n" or "?"
// (a '?' and the number right after it).
struct ParamAt {
  size_t next;       // the token after the parameter
  std::string text;  // as written
};

// Accepts any index and returns false past the end. On success p->next is the token after the
// parameter, which callers use to see whether it stands alone.
bool ParamToken(std::string_view src, const std::vector<Token>& t, size_t i, ParamAt* p) {
  if (i >= t.size()) return false;
  if (t[i].kind == Tok::Bind) {
    *p = {i + 1, std::string(src.substr(t[i].begin, t[i].end - t[i].begin))};
    return true;
  }
  if (t[i].kind != Tok::Punct || t[i].up != "?") return false;
  size_t end = t[i].end, next = i + 1;
  // "?3" lexes as a punctuation mark and a number. They belong together only when they touch; "?
  // 3" is a plain "?".
  if (next < t.size() && t[next].kind == Tok::Number && t[next].begin == end) end = t[next++].end;
  *p = {next, std::string(src.substr(t[i].begin, end - t[i].begin))};
  return true;
}

std::string NameText(std::string_view src, const Token& k) {
  std::string s(src.substr(k.begin, k.end - k.begin));
  return k.kind == Tok::Quoted ? Unquote(s) : s;
}

}  // namespace

// Pairs parameters with the columns they are assigned to, where the parameter is the entire value.
// Other statements give an empty result, and an early return may leave the table set without
// columns.
ParamTargets FindParamTargets(std::string_view sql) {
  ParamTargets r;
  std::vector<Token> t = Lex(sql);
  size_t i = 0, n = t.size();
  auto is_word = [&](size_t k, const char* w) { return k < n && t[k].kind == Tok::Word && t[k].up == w; };
  auto is_punct = [&](size_t k, const char* c) { return k < n && t[k].kind == Tok::Punct && t[k].up == c; };
  auto is_name = [&](size_t k) { return k < n && (t[k].kind == Tok::Word || t[k].kind == Tok::Quoted); };
  // Moves k past the name only when one is there. With a single dot the first part turns out to be
  // the schema; for X.T the table is first set to X, then to T.
  auto table_at = [&](size_t& k) {
    if (!is_name(k)) return false;
    r.table = NameText(sql, t[k++]);
    if (is_punct(k, ".") && is_name(k + 1)) {
      r.schema = r.table;
      r.table = NameText(sql, t[k + 1]);
      k += 2;
    }
    return true;
  };
  auto skip_or = [&](size_t& k) {  // UPDATE OR REPLACE, INSERT OR IGNORE ...
    if (is_word(k, "OR")) k += 2;
  };
  ParamAt p;
  if (is_word(0, "UPDATE")) {
    i = 1;
    skip_or(i);
    if (!table_at(i)) return r;
    while (i < n && !is_word(i, "SET")) ++i;
    int depth = 0;
    for (++i; i < n; ++i) {
      if (is_punct(i, "(")) ++depth;
      else if (is_punct(i, ")")) --depth;
      else if (depth == 0 && (is_word(i, "WHERE") || is_word(i, "FROM") || is_word(i, "RETURNING"))) break;
      // An assignment starts after SET or a comma; together with the depth test this keeps commas
      // in function arguments from starting one.
      bool starts = is_punct(i - 1, ",") || is_word(i - 1, "SET");
      // What follows the parameter must end the value, so "A = :1" pairs up and "A = :1 + 1" does
      // not.
      if (depth == 0 && starts && is_name(i) && is_punct(i + 1, "=") && ParamToken(sql, t, i + 2, &p) &&
          (p.next == n || is_punct(p.next, ",") || is_punct(p.next, ";") || t[p.next].kind == Tok::Word))
        r.columns.emplace_back(p.text, NameText(sql, t[i]));
    }
  } else if (is_word(0, "INSERT") || is_word(0, "REPLACE")) {
    i = 1;
    skip_or(i);
    if (is_word(i, "INTO")) ++i;
    if (!table_at(i)) return r;
    if (is_word(i, "AS")) i += 2;
    // Without a column list the targets cannot be told from the text; just the table is returned.
    if (!is_punct(i, "(")) return r;
    std::vector<std::string> names;
    for (++i; i < n && !is_punct(i, ")"); ++i)
      if (is_name(i)) names.push_back(NameText(sql, t[i]));
    // INSERT ... SELECT ends here, with the table known and no columns.
    if (!is_word(++i, "VALUES")) return r;
    // Each row of values: an element that is a parameter alone goes to its column.
    for (++i; is_punct(i, "(");) {
      // element counts the commas of depth 0 and so indexes names; start is the element's first
      // token. In "(A, B) VALUES (:1, :2 + 1)" only :1 is paired, with A: after :2 the next token
      // is not the closing parenthesis.
      size_t element = 0, start = ++i;
      int depth = 0;
      for (; i < n; ++i) {
        if (depth == 0 && (is_punct(i, ",") || is_punct(i, ")"))) {
          if (ParamToken(sql, t, start, &p) && p.next == i && element < names.size())
            r.columns.emplace_back(p.text, names[element]);
          ++element;
          start = i + 1;
          if (is_punct(i, ")")) break;
        } else if (is_punct(i, "(")) {
          ++depth;
        } else if (is_punct(i, ")")) {
          --depth;
        }
      }
      // Steps over the closing parenthesis and a comma; the outer loop goes on only if another row
      // opens.
      if (is_punct(++i, ",")) ++i;
    }
  }
  return r;
}

// Recognizes a plain select from one table. Each early return leaves simple unset, and the other
// fields may then be filled in part, so callers must test simple first.
SelectShape AnalyzeSelect(std::string_view sql) {
  SelectShape sh;
  std::vector<Token> t = Lex(sql);
  if (t.empty() || t[0].up != "SELECT") return sh;
  size_t i = 1;
  if (i < t.size() && t[i].up == "ALL") ++i;
  if (i >= t.size() || t[i].up == "DISTINCT") return sh;
  sh.list_begin = t[i].begin;
  int depth = 0;
  size_t from = 0;
  for (size_t k = i; k < t.size(); ++k) {
    const std::string& u = t[k].up;
    if (u == "(") ++depth;
    else if (u == ")") --depth;
    else if (depth == 0 && t[k].kind == Tok::Word) {
      if (!from && u == "FROM") from = k;
      if (u == "GROUP" || u == "HAVING" || u == "UNION" || u == "INTERSECT" || u == "EXCEPT" || u == "JOIN" ||
          u == "DISTINCT")
        return sh;
    }
    // Aggregates are looked for at any depth of the select list, since one inside an expression
    // also collapses the rows. A name without a parenthesis after it is a column.
    if (!from && t[k].kind == Tok::Word && k + 1 < t.size() && t[k + 1].up == "(") {
      static const char* agg[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "TOTAL", "GROUP_CONCAT", "STRING_AGG"};
      for (const char* a : agg)
        if (u == a) return sh;
    }
    // Any comma of depth 0 after FROM counts, so "ORDER BY A, B" makes a select not simple just as
    // "FROM A, B" does.
    if (depth == 0 && from && t[k].up == ",") return sh;
  }
  if (!from || from + 1 >= t.size()) return sh;
  sh.list_end = t[from].begin;
  while (sh.list_end > sh.list_begin && sql[sh.list_end - 1] == ' ') --sh.list_end;
  size_t ne = NameEnd(t, from + 1);
  // No name after FROM, as with a subquery in parentheses.
  if (ne == from + 1) return sh;
  sh.table = std::string(sql.substr(t[from + 1].begin, t[ne - 1].end - t[from + 1].begin));
  size_t end = ne;
  if (end < t.size() && t[end].up == "AS") ++end;
  // A word that starts no clause is the alias. A quoted alias is not taken and makes the select
  // not simple at the test below.
  if (end < t.size() && t[end].kind == Tok::Word && !IsClause(t[end])) ++end;
  // The range covers name and alias: for "SELECT A FROM T X WHERE A = 1" it is 14 to 17, and the
  // list range is 7 to 8.
  sh.from_begin = t[from + 1].begin;
  sh.from_end = t[end - 1].end;
  if (end < t.size() && !IsClause(t[end])) return sh;
  sh.simple = true;
  return sh;
}

Rewritten RewriteForEngine(std::string_view sql, const DialectOptions& opt) {
  std::vector<Token> toks = Lex(sql);
  // The context refers to toks and opt, which live until the return; the result is copied out.
  Ctx c{sql, toks, opt, Writer(sql, toks, opt), {}};
  // A text of nothing but blanks and line comments has no tokens and counts as empty too.
  if (toks.empty()) {
    c.r.error = "the statement is empty";
    c.r.error_pos = 0;
    return c.r;
  }
  const std::string& w0 = toks[0].up;
  bool handled = false;
  // PostgreSQL has COMMENT ON itself, so there it takes the general path.
  if (w0 == "LABEL" || (w0 == "COMMENT" && opt.server_type == kServerSqlite)) {
    // The return value is not needed: on failure the error is already in c.r, and the statement
    // must not reach the general path either way.
    RewriteLabel(c, w0 == "LABEL");
    handled = true;
  } else if (w0 == "ALTER" && toks.size() > 3 && toks[1].up == "TABLE") {
    handled = RewriteAlter(c);
  } else if (w0 == "SELECT" || w0 == "WITH") {
    bool outer = false;
    for (const Token& k : toks) outer |= k.kind == Tok::OuterMark;
    if (outer) {
      MappedText m;
      if (RewriteOuterJoins(c, m)) c.r.statements.push_back(m);
      handled = true;
    }
  } else if (w0 == "CREATE" && opt.server_type == kServerSqlite && toks.size() > 3) {
    // SQLite has no check option (its views take no writes); the clause is kept as a
    // comment so that the catalog still reports it.
    size_t n = toks.size();
    if (n > 3 && toks[n - 3].up == "WITH" && toks[n - 2].up == "CHECK" && toks[n - 1].up == "OPTION") {
      MappedText m;
      c.w.Range(m, 0, n - 3);
      m.Insert(" /* WITH CHECK OPTION */", toks[n - 3].begin);
      c.r.statements.push_back(m);
      handled = true;
    }
  }
  if (!handled) {
    // The general path: one statement with the source's spacing. Comments before the first token
    // or after the last are not carried over.
    MappedText m;
    c.w.Range(m, 0, toks.size());
    c.r.statements.push_back(m);
  }
  // With an error set the caller gets no statements, so nothing half rewritten can run.
  if (!c.r.error.empty()) c.r.statements.clear();
  c.r.bind_count = c.w.max_bind();
  return c.r;
}

}  // namespace appkrn::db

namespace appkrn::db {

// The reverse of Unquote: a quote inside the name is doubled.
std::string QuoteName(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

// Rewrites a stored CREATE TABLE text under new_name, which is inserted as given and so must
// already be quoted where needed. out is usable only on true: an unknown column is noticed after
// it has been built. error_pos is set in that case alone and refers to the ALTER statement, not to
// sql.
bool ChangeTableDefinition(std::string_view sql, std::string_view new_name, const std::vector<ColumnChange>& changes,
                           std::string& out, std::string& error, int* error_pos) {
  std::vector<Token> t = Lex(sql);
  size_t open = 0;
  while (open < t.size() && t[open].up != "(") ++open;
  if (open == t.size() || t.back().up == "(") {
    error = "the table's definition is not understood";
    return false;
  }
  // The column definitions and table constraints, split at commas of depth 0.
  std::vector<std::pair<size_t, size_t>> defs;
  size_t close = t.size();
  int depth = 0;
  size_t a = open + 1;
  // The parenthesis that closes the list is the one met at depth 0; it also ends the last
  // definition.
  for (size_t i = open + 1; i < t.size(); ++i) {
    if (t[i].up == "(") ++depth;
    else if (t[i].up == ")" && depth-- == 0) {
      defs.push_back({a, i});
      close = i;
      break;
    } else if (depth == 0 && t[i].up == ",") {
      defs.push_back({a, i});
      a = i + 1;
    }
  }
  if (close == t.size()) {
    error = "the table's definition is not understood";
    return false;
  }
  // These words at the start of a definition mark a table constraint, not a column. Only Word
  // tokens match, so a column named "CHECK" in quotes is still a column.
  static const char* kConstraintStart[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
  static const char* kColumnClause[] = {"CONSTRAINT", "PRIMARY", "NOT",     "NULL", "UNIQUE", "CHECK",
                                        "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
  auto is_one_of = [](const Token& k, const auto& words) {
    if (k.kind != Tok::Word) return false;
    for (const char* w : words)
      if (k.up == w) return true;
    return false;
  };
  std::vector<bool> used(changes.size(), false);
  out = "CREATE TABLE " + std::string(new_name) + " (";
  for (size_t d = 0; d < defs.size(); ++d) {
    auto [b, e] = defs[d];
    if (d) out += ", ";
    if (b == e) continue;
    std::string_view whole = sql.substr(t[b].begin, t[e - 1].end - t[b].begin);
    const ColumnChange* ch = nullptr;
    if (!is_one_of(t[b], kConstraintStart)) {
      std::string name = Unquote(sql.substr(t[b].begin, t[b].end - t[b].begin));
      // Names are compared without case, as SQLite does. If a column is listed twice, the last
      // change wins and both count as used.
      for (size_t k = 0; k < changes.size(); ++k)
        if (Upper(changes[k].name) == Upper(name)) {
          ch = &changes[k];
          used[k] = true;
        }
    }
    if (!ch) {
      out += whole;
      continue;
    }
    // name [type] clauses: the type ends at the first clause word of depth 0.
    size_t i = b + 1;
    // The scan for the closing parenthesis left depth at -1, so it must start over here.
    depth = 0;
    while (i < e && (depth > 0 || !is_one_of(t[i], kColumnClause))) {
      if (t[i].up == "(") ++depth;
      if (t[i].up == ")") --depth;
      ++i;
    }
    out += sql.substr(t[b].begin, t[b].end - t[b].begin);
    // A new type replaces the old; without one the old type, if the column has any, is copied as
    // written.
    if (!ch->type.empty()) out += " " + ch->type;
    else if (i > b + 1) out += " " + std::string(sql.substr(t[b + 1].begin, t[i - 1].end - t[b + 1].begin));
    // The clauses, without their null rule when a new one is given.
    size_t from = i;
    for (size_t k = i; k < e; ++k) {
      // The NULL in DEFAULT NULL is a value, not a null rule, and must stay.
      bool after_default = k > b && t[k - 1].up == "DEFAULT";
      size_t skip = 0;
      if (ch->not_null >= 0 && !after_default) {
        if (t[k].up == "NOT" && k + 1 < e && t[k + 1].up == "NULL") skip = 2;
        else if (t[k].up == "NULL") skip = 1;
        // An ON CONFLICT action belongs to the rule it follows and goes with it: three more
        // tokens, ON, CONFLICT and the action.
        if (skip && k + skip + 2 < e && t[k + skip].up == "ON" && t[k + skip + 1].up == "CONFLICT") skip += 3;
      }
      if (!skip) continue;
      // Writes the clauses kept since the last removed rule. For "A INT DEFAULT 0 NOT NULL" with
      // not_null 0, this writes DEFAULT 0, drops two tokens and leaves nothing for the final copy.
      if (k > from) out += " " + std::string(sql.substr(t[from].begin, t[k - 1].end - t[from].begin));
      // One less than skip, because the loop adds the last step.
      k += skip - 1;
      from = std::min(k + 1, e);
    }
    if (from < e) out += " " + std::string(sql.substr(t[from].begin, t[e - 1].end - t[from].begin));
    if (ch->not_null == 1) out += " NOT NULL";
  }
  out += ")";
  if (close + 1 < t.size()) out += " " + std::string(sql.substr(t[close + 1].begin));  // WITHOUT ROWID, STRICT
  // Each requested change must have met its column; otherwise the rebuild would succeed without
  // doing what was asked.
  for (size_t k = 0; k < changes.size(); ++k)
    if (!used[k]) {
      error = "column " + changes[k].name + " is not in the table";
      if (error_pos) *error_pos = changes[k].src_pos;
      return false;
    }
  return true;
}

}  // namespace appkrn::db
