// The extended text of an expression: the text with named formulas written out
// (flag 0), and SQL for the context's server (flag 1), which the query pastes into
// SELECT, WHERE and GROUP BY.
//
// SQL rules. Every operation is written in parentheses, so the servers' own precedence
// never changes the meaning. The evaluator's semantics are kept where the servers
// differ: "/" divides exactly (SQLite would divide integers as integers), a text IS NULL
// when it is empty, dates move by days. PostgreSQL has a boolean type: a comparison used
// as a value becomes 1, 0 or NULL, and a number used as a condition is compared with 0.
// Dates are ISO texts on SQLite (its date functions read them) and typed on PostgreSQL.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/exprlib/src/expr_internal.h"
#include "platform/srvcaps/srvcaps.h"

namespace xev {
namespace {

// Limits how many formulas may be nested below the outermost expression, both in
// SqlWriter::Formula and in Expanded: 64 levels pass, the 65th makes the whole call fail.
constexpr int kMaxDepth = 64;

// An operand that needs no parentheses: a name or number, a quoted text or name, or a
// name followed by one parenthesised argument list (a call), or "( ... )" as a whole.
bool IsAtom(const std::string& s) {
  if (s.empty()) return false;
  size_t i = 0;
  // Finds the quote that closes the text, stepping over doubled ones. 'it''s' ends on its last
  // character and is an atom; 'a' || 'b' closes at index 2, so it is not. An unclosed text runs i
  // to the end and fails the test too.
  if (s[0] == '\'' || s[0] == '"') {
    char q = s[0];
    for (i = 1; i < s.size(); ++i)
      if (s[i] == q) {
        if (i + 1 < s.size() && s[i + 1] == q) ++i;
        else break;
      }
    return i + 1 == s.size();
  }
  // Bytes from 0x80 up count as name characters, so UTF-8 names pass. A sign does not: -5 is no
  // atom, and negating it gives (-(-5)) rather than --5, which SQL would read as the start of a
  // comment.
  while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '.' ||
                          s[i] == '$' || s[i] == '#' || static_cast<unsigned char>(s[i]) >= 0x80))
    ++i;
  if (i == s.size()) return true;
  if (s[i] != '(') return false;
  int depth = 0;
  bool quote = false;
  // The parenthesis that brings depth back to 0 must be the last character: f(a) passes, f(a) +
  // (b) stops at the first closing one and fails. Parentheses inside quoted text are not counted,
  // and a doubled quote flips the flag twice, leaving it right.
  for (size_t k = i; k < s.size(); ++k) {
    char c = s[k];
    if (c == '\'') quote = !quote;
    if (quote) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return k + 1 == s.size();
  }
  return false;
}

std::string Paren(const std::string& s) { return IsAtom(s) ? s : "(" + s + ")"; }

// Fills "%s" of a wrap format; a format without "%s" is used as "'%s'". A quote in the
// value is doubled, so that it cannot end the server's literal.
std::string Wrap(const std::string& format, const std::string& value) {
  std::string quoted = Quoted(value, '\'');
  size_t k = format.find("%s");
  if (format.empty() || k == std::string::npos) return quoted;
  // The format brings its own quotes, so the outer pair that Quoted added is cut off: DATE '%s'
  // with 2024-03-01 gives DATE '2024-03-01'. Only the first %s is filled.
  return format.substr(0, k) + quoted.substr(1, quoted.size() - 2) + format.substr(k + 2);
}

std::string Number(const DbNumber& n) {
  char buf[NUM_TEXT_MAX];
  int len = NumToText(&n, buf, sizeof buf);
  // A number that cannot be turned into text becomes NULL, so the SQL stays well formed.
  return len > 0 ? std::string(buf, len) : "NULL";
}

// Writes one bound tree as SQL by recursive descent. Write gives a node in its natural form; Value
// and Condition call it and convert the result to what the surrounding SQL needs, so operands
// should be fetched through these two and not through Write. A false from any level stops the
// whole run.
class SqlWriter {
 public:
  explicit SqlWriter(Context* c) : c_(c), pg_(c->Server() != XEV_SERVER_SQLITE) {}

  // A list or range is accepted only as the root. Its parts are joined with commas or AND and get
  // no outer parentheses, so a range of 1 and 5 becomes 1 AND 5. Deeper down, Write refuses both.
  bool Top(Expression* e, std::string* out) {
    Node* root = e->root.get();
    if (root->op == Op::List || root->op == Op::Range) {
      std::string s;
      for (size_t i = 0; i < root->kids.size(); ++i) {
        std::string k;
        if (!Value(root->kids[i].get(), &k)) return false;
        if (i) s += root->op == Op::List ? ", " : " AND ";
        s += k;
      }
      *out = std::move(s);
      return true;
    }
    return Value(root, out);
  }

 private:
  // The node where a value is wanted.
  bool Value(Node* n, std::string* out) {
    if (!Write(n, out)) return false;
    // NULL satisfies neither WHEN, and a CASE without ELSE then yields NULL, so the third state
    // survives. The operand's text appears twice, so conditions used as values inside each other
    // make the SQL grow quickly.
    if (pg_ && IsCondition(n))
      *out = "CASE WHEN " + *out + " THEN 1 WHEN NOT " + *out + " THEN 0 END";
    return true;
  }
  // The node where a condition is wanted.
  bool Condition(Node* n, std::string* out) {
    if (!Write(n, out)) return false;
    // NULL <> 0 is itself NULL, so an unknown number stays an unknown condition.
    if (pg_ && !IsCondition(n)) *out = "(" + Paren(*out) + " <> 0)";
    return true;
  }

  // Writes a named formula in place of its name, always in value form and parenthesised unless it
  // is an atom. Lists and ranges are refused because they have no single value.
  bool Formula(Expression* f, std::string* out) {
    if (++depth_ > kMaxDepth || f->evaluating) return false;
    // Marks the formula as in progress, so that a formula reaching itself again through others is
    // refused instead of recursing. The mark lives on the shared Expression and must be taken back
    // on success and failure alike.
    ++f->evaluating;
    Bind(f);
    std::string s;
    bool ok = f->root && f->root->op != Op::List && f->root->op != Op::Range && Value(f->root.get(), &s);
    --f->evaluating;
    --depth_;
    if (!ok) return false;
    *out = Paren(s);
    return true;
  }

  // An item is a name of the server's catalogue (a column, qualified or not): exact,
  // so quoted where the server would read it otherwise, and never taken as SQL.
  std::string Name(const Node* n) {
    // The order of the tests matters: a keyword must go out bare, since quoting would make the
    // server read it as an identifier. Catalogue items are quoted by the server's rules, and a
    // name without an item keeps the form it was typed in.
    if (n->item && n->item->kind == XEV_KEYWORD) return n->item->name;
    if (n->item) return SrvQuotedPath(c_->Server(), n->item->name);
    if (n->quotedName) return Quoted(n->text, '"');
    return n->text;
  }

  // The constant's form selects a picture and a wrap from the context. An empty wrap falls back to
  // a typed literal on PostgreSQL and to a plain quoted text on SQLite.
  std::string DateConstant(const Node* n) {
    const std::string* picture = &c_->datePicture;
    const std::string* wrap = &c_->dateWrap;
    const char* fallback = pg_ ? "DATE '%s'" : "'%s'";
    if (n->dateForm == kDateTime) {
      picture = &c_->dateTimePicture, wrap = &c_->dateTimeWrap;
      fallback = pg_ ? "TIMESTAMP '%s'" : "'%s'";
    } else if (n->dateForm == kTimeOnly) {
      picture = &c_->timePicture, wrap = &c_->timeWrap;
      fallback = pg_ ? "TIME '%s'" : "'%s'";
    }
    std::string value = FormatDatePicture(*picture, n->number);
    return Wrap(wrap->empty() ? fallback : *wrap, value);
  }

  bool Kids(Node* n, std::vector<std::string>* parts, bool conditions = false) {
    for (auto& k : n->kids) {
      std::string s;
      if (!(conditions ? Condition(k.get(), &s) : Value(k.get(), &s))) return false;
      parts->push_back(std::move(s));
    }
    return true;
  }

  bool Call(Node* n, std::string* out) {
    Item* fn = n->item;
    std::vector<std::string> args;
    // Omitted arguments at the end are dropped, those before a given one become NULL to keep the
    // positions: f(a,,b,) is written with a, NULL, b.
    size_t given = n->kids.size();
    while (given > 0 && n->kids[given - 1]->omitted) --given;
    for (size_t i = 0; i < given; ++i) {
      std::string s;
      if (n->kids[i]->omitted) s = "NULL";
      else if (!Value(n->kids[i].get(), &s)) return false;
      args.push_back(std::move(s));
    }
    // A builtin called with fewer arguments than its minimum has no template and is written below
    // as an ordinary call.
    if (fn->builtin && given >= fn->builtin->minArgs) {
      const char* all = pg_ ? fn->builtin->postgres : fn->builtin->sqlite;
      // Pick the template for this argument count.
      std::string_view t(all);
      // Templates are separated by line breaks: the first serves minArgs arguments, each later one
      // an argument more, and the last one also any higher count. With minArgs 1 and two
      // templates, three arguments use the second.
      for (size_t k = fn->builtin->minArgs; k < given; ++k) {
        size_t next = t.find('\n');
        if (next == std::string_view::npos) break;
        t.remove_prefix(next + 1);
      }
      t = t.substr(0, t.find('\n'));
      std::string s;
      for (size_t i = 0; i < t.size(); ++i) {
        // $1 to $9 stand for the arguments and may repeat or change order. One that was not given
        // becomes NULL; any other $ is copied as it is. Arguments get parentheses because the
        // template may put an operator next to them.
        if (t[i] == '$' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '9') {
          size_t a = t[i + 1] - '1';
          s += a < args.size() ? Paren(args[a]) : "NULL";
          ++i;
        } else {
          s += t[i];
        }
      }
      *out = std::move(s);
      return true;
    }
    std::string s = n->quotedName ? Quoted(n->text, '"') : fn->name;
    s += '(';
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) s += ", ";
      // Commas already separate the arguments, so they need no parentheses here.
      s += args[i];
    }
    s += ')';
    *out = std::move(s);
    return true;
  }

  // Expects a and b already parenthesised by Write, as they are pasted next to operators and
  // inside casts.
  bool DateArithmetic(Node* n, const std::string& a, const std::string& b, std::string* out) {
    Node* left = n->kids[0].get();
    Node* right = n->kids[1].get();
    // The difference of two dates is a number of days, with fractions: 36 hours are 129600 seconds
    // on PostgreSQL, divided by 86400 gives 1.5. On SQLite, julianday counts in days already.
    if (n->op == Op::Sub && left->type == XEV_DATE && right->type == XEV_DATE) {
      *out = pg_ ? "(EXTRACT(EPOCH FROM (CAST(" + a + " AS TIMESTAMP) - CAST(" + b +
                       " AS TIMESTAMP))) / 86400)"
                 : "(julianday(" + a + ") - julianday(" + b + "))";
      return true;
    }
    const std::string& date = left->type == XEV_DATE ? a : b;
    std::string days = left->type == XEV_DATE ? b : a;
    const char* sign = n->op == Op::Sub ? " - " : " + ";
    // Multiplying a one-day interval lets the number of days be a fraction or a column. On SQLite
    // an ISO date has exactly 10 characters, so a longer text must carry a time; for a plain date,
    // adding 0.5 gives the same date again.
    if (pg_) {
      *out = "(CAST(" + date + " AS TIMESTAMP)" + sign + Paren(days) + " * INTERVAL '1 day')";
    } else {
      // Keep the form of the date text: a date stays a date, a date-time a date-time.
      *out = "strftime(CASE WHEN length(" + date + ") > 10 THEN '%Y-%m-%d %H:%M:%S' ELSE "
             "'%Y-%m-%d' END, julianday(" + date + ")" + sign + Paren(days) + ")";
    }
    return true;
  }

  bool Write(Node* n, std::string* out) {
    switch (n->op) {
      case Op::Number: *out = Number(n->number); return true;
      case Op::Text: *out = Quoted(n->text, '\''); return true;
      case Op::Date: *out = DateConstant(n); return true;
      case Op::Null: *out = "NULL"; return true;
      case Op::ItemRef:
        if (n->formula) return Formula(n->formula, out);
        *out = Name(n);
        return true;
      case Op::Call:
        if (n->formula) return Formula(n->formula, out);
        if (!n->item) {
          // A function the context no longer knows: written as it stands.
          std::vector<std::string> args;
          // Every child is written as a value, and the name follows the rules of Name.
          if (!Kids(n, &args)) return false;
          std::string s = Name(n) + "(";
          for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
          *out = s + ")";
          return true;
        }
        return Call(n, out);
      case Op::Neg: {
        std::string a;
        if (!Value(n->kids[0].get(), &a)) return false;
        *out = "(-" + Paren(a) + ")";
        return true;
      }
      case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Concat: {
        std::string a, b;
        if (!Value(n->kids[0].get(), &a) || !Value(n->kids[1].get(), &b)) return false;
        // Must come before the branches below, which all paste a and b next to operators without
        // further parentheses.
        a = Paren(a), b = Paren(b);
        if ((n->op == Op::Add || n->op == Op::Sub) &&
            (n->kids[0]->type == XEV_DATE || n->kids[1]->type == XEV_DATE))
          return DateArithmetic(n, a, b, out);
        // Casting the left operand is enough, as the server then widens the right one: 7 / 2 gives
        // 3.5.
        if (n->op == Op::Div) {
          *out = pg_ ? "(CAST(" + a + " AS NUMERIC) / " + b + ")" : "(CAST(" + a + " AS REAL) / " + b + ")";
          return true;
        }
        if (n->op == Op::Concat && pg_) {
          // PostgreSQL has no || for two numbers, so operands that are not text are cast first.
          if (n->kids[0]->type != XEV_TEXT) a = "CAST(" + a + " AS TEXT)";
          if (n->kids[1]->type != XEV_TEXT) b = "CAST(" + b + " AS TEXT)";
        }
        const char* op = n->op == Op::Add ? " + " : n->op == Op::Sub ? " - " : n->op == Op::Mul ? " * " : " || ";
        *out = "(" + a + op + b + ")";
        return true;
      }
      case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: {
        std::string a, b;
        if (!Value(n->kids[0].get(), &a) || !Value(n->kids[1].get(), &b)) return false;
        // Indexed by the distance from Op::Eq, so the six comparison operators must stay
        // consecutive in the enum and in this same order.
        static const char* ops[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
        *out = "(" + Paren(a) + ops[static_cast<int>(n->op) - static_cast<int>(Op::Eq)] + Paren(b) + ")";
        return true;
      }
      case Op::And: case Op::Or: {
        std::string a, b;
        // Operands are fetched as conditions, so on PostgreSQL a plain number x becomes (x <> 0)
        // before AND or OR sees it.
        if (!Condition(n->kids[0].get(), &a) || !Condition(n->kids[1].get(), &b)) return false;
        *out = "(" + a + (n->op == Op::And ? " AND " : " OR ") + b + ")";
        return true;
      }
      case Op::Not: {
        std::string a;
        if (!Condition(n->kids[0].get(), &a)) return false;
        *out = "(NOT " + Paren(a) + ")";
        return true;
      }
      case Op::IsNull: {
        std::string a;
        if (!Value(n->kids[0].get(), &a)) return false;
        a = Paren(a);
        // For text the negated form is the exact opposite: not NULL and also not empty. Other
        // types are tested for NULL alone, since comparing them with '' would be an error or
        // meaningless.
        if (n->kids[0]->type == XEV_TEXT)
          *out = n->negated ? "(" + a + " IS NOT NULL AND " + a + " <> '')"
                            : "(" + a + " IS NULL OR " + a + " = '')";
        else
          *out = "(" + a + (n->negated ? " IS NOT NULL)" : " IS NULL)");
        return true;
      }
      case Op::Like: {
        std::string a, b;
        if (!Value(n->kids[0].get(), &a) || !Value(n->kids[1].get(), &b)) return false;
        *out = "(" + Paren(a) + (n->negated ? " NOT LIKE " : " LIKE ") + Paren(b) + ")";
        return true;
      }
      case Op::In: {
        std::vector<std::string> parts;
        if (!Kids(n, &parts)) return false;
        // The first child is the tested operand, the others are the list.
        std::string s = "(" + Paren(parts[0]) + (n->negated ? " NOT IN (" : " IN (");
        for (size_t i = 1; i < parts.size(); ++i) s += (i > 1 ? ", " : "") + parts[i];
        *out = s + "))";
        return true;
      }
      case Op::Between: {
        std::vector<std::string> p;
        if (!Kids(n, &p)) return false;
        *out = "(" + Paren(p[0]) + (n->negated ? " NOT BETWEEN " : " BETWEEN ") + Paren(p[1]) +
               " AND " + Paren(p[2]) + ")";
        return true;
      }
      case Op::Case: {
        // Children are stored as condition, value, condition, value and so on, with the ELSE value
        // last if there is one. Five children with hasElse give (5 - 1) / 2 = 2 pairs, and child 4
        // is the ELSE.
        size_t pairs = (n->kids.size() - (n->hasElse ? 1 : 0)) / 2;
        std::string s = "CASE";
        for (size_t i = 0; i < pairs; ++i) {
          std::string cond, value;
          if (!Condition(n->kids[2 * i].get(), &cond) || !Value(n->kids[2 * i + 1].get(), &value))
            return false;
          s += " WHEN " + cond + " THEN " + value;
        }
        if (n->hasElse) {
          std::string value;
          if (!Value(n->kids.back().get(), &value)) return false;
          s += " ELSE " + value;
        }
        *out = s + " END";
        return true;
      }
      case Op::List:
      case Op::Range:
        return false;
    }
    return false;
  }

  Context* c_;
  // True for every server other than SQLite, so all of those get the PostgreSQL dialect.
  bool pg_;
  int depth_ = 0;
};

// Works on the source text and not on the tree, so everything except the formula names stays as
// typed. Each inserted text gets parentheses: with a defined as 1+2, a * 3 becomes (1+2) * 3.
// Circular formulas end at the depth limit.
bool Expanded(Expression* e, std::string* out, int depth) {
  if (depth > kMaxDepth) return false;
  // Must precede the walk, which relies on the formula links of the nodes.
  Bind(e);
  std::vector<std::pair<const Node*, Expression*>> refs;
  Walk(e->root.get(), [&](Node* n) {
    if ((n->op == Op::ItemRef || n->op == Op::Call) && n->formula) refs.push_back({n, n->formula});
  });
  std::string text = e->text;
  // Replacing from the end backwards keeps the start positions of the earlier nodes valid although
  // the text changes length. In a + b, b at 4 is replaced before a at 0.
  std::sort(refs.begin(), refs.end(), [](auto& a, auto& b) { return a.first->start > b.first->start; });
  for (auto& [node, f] : refs) {
    std::string inner;
    if (!Expanded(f, &inner, depth + 1)) return false;
    text.replace(node->start, node->length, "(" + inner + ")");
  }
  *out = std::move(text);
  return true;
}

}  // namespace

// Reads the picture in runs of one repeated letter, whose length sets the width. Case matters: M
// is the month, m the minute, H the 24-hour and h the 12-hour clock.
std::string FormatDatePicture(std::string_view picture, const DbNumber& value) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, us = 0;
  NumToDateTime(&value, &y, &mo, &d, &h, &mi, &s, &us);
  std::string out;
  char buf[16];
  for (size_t i = 0; i < picture.size();) {
    char c = picture[i];
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    auto put = [&](int v, int width) {
      snprintf(buf, sizeof buf, "%0*d", width, v);
      out += buf;
    };
    switch (c) {
      // Four or more y give the full year, fewer give two digits: 2024 becomes 2024 or 24.
      case 'y': run >= 4 ? put(y, 4) : put(y % 100, 2); break;
      case 'M': put(mo, run >= 2 ? 2 : 1); break;
      case 'd': put(d, run >= 2 ? 2 : 1); break;
      case 'H': put(h, run >= 2 ? 2 : 1); break;
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case 'h': put(h % 12 == 0 ? 12 : h % 12, run >= 2 ? 2 : 1); break;
      case 'm': put(mi, run >= 2 ? 2 : 1); break;
      case 's': put(s, run >= 2 ? 2 : 1); break;
      case 'f': {
        // Takes the leading digits of the microseconds without rounding: 123456 with fff gives
        // 123. More than six f still give six digits.
        snprintf(buf, sizeof buf, "%06d", us);
        out.append(buf, std::min<size_t>(run, 6));
        break;
      }
      case 't': out += h < 12 ? "AM" : "PM"; break;
      case '\'': {
        // 'literal text'; '' is a quote.
        size_t close = picture.find('\'', i + 1);
        if (close == i + 1) {
          out += '\'';
          run = 2;
        } else {
          // A literal that is never closed runs to the end of the picture, and the min below keeps
          // run from passing it. For 'of' the closing quote is at 3, so run is 4.
          if (close == std::string_view::npos) close = picture.size();
          out.append(picture.substr(i + 1, close - i - 1));
          run = std::min(close + 1, picture.size()) - i;
        }
        break;
      }
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

// Fails for an expression without a tree. Any flag other than XEV_EXT_SQL gives the expanded text.
// On failure out keeps its former content, because the writers assign it only once their parts
// have succeeded.
bool ExtendedText(Expression* e, WORD flag, std::string* out) {
  if (!e->root) return false;
  Bind(e);
  if (flag == XEV_EXT_SQL) {
    SqlWriter w(e->context);
    return w.Top(e, out);
  }
  return Expanded(e, out, 0);
}

}  // namespace xev
