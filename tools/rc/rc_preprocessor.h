// The front end of the resource compiler: reads a UTF-8 script and its headers,
// carries out #define/#undef/#include/#if*/#else/#endif, strips comments and
// hands the parser one stream of tokens with macros expanded. Every token keeps
// the file and line it came from, so that every error can name them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

struct Location {
  const std::string* file = nullptr;
  int line = 0;
};

// A compile error; what() is "file:line: message".
class Error : public std::runtime_error {
 public:
  Error(const Location& where, const std::string& message);
  const Location where;
};

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;     // identifier or punctuator spelling; a string's Windows-1252 bytes
  std::string raw;      // a string literal as written between its quotes (file names)
  int64_t value = 0;    // a number's value
  bool isLong = false;  // a number written with an L suffix
  Location where;

  bool Is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
  bool IsPunct(std::string_view t) const { return Is(TokenKind::Punct, t); }
};

class Preprocessor {
 public:
  explicit Preprocessor(std::vector<std::string> includeDirs);

  // Defines NAME as the tokens of `value` before the script is read (command line -D).
  void Define(const std::string& name, const std::string& value);

  // Reads the script and everything it includes. Throws Error.
  std::vector<Token> Run(const std::string& path);

  // Every file read, the script first, in reading order.
  const std::vector<std::string>& FilesRead() const { return filesRead_; }

  // Finds a file named by a resource statement: relative to the script that names
  // it, then in the include folders. Empty when it exists nowhere.
  std::string FindResourceFile(const std::string& name, const Location& where) const;

  // Stable storage for a file name used in Locations.
  const std::string* Intern(const std::string& name);

 private:
  struct Macro {
    std::vector<Token> body;
    bool functionLike = false;
  };
  class Scanner;

  void ReadFile(const std::string& path, const Location& includedFrom, int depth,
                std::vector<Token>& out);
  void Directive(Scanner& sc, std::vector<bool>& conds, std::vector<bool>& taken,
                 std::vector<bool>& elseSeen, int depth, std::vector<Token>& out);
  void Expand(const Token& tok, std::vector<Token>& out, std::set<std::string>& active, int depth);
  bool EvaluateCondition(std::vector<Token> line, const Location& where);
  std::string FindInclude(const std::string& name, bool quoted, const std::string& from) const;

  std::vector<std::string> includeDirs_;
  std::map<std::string, Macro> macros_;
  std::deque<std::string> names_;
  std::vector<std::string> filesRead_;
  std::set<std::string> onceFiles_;
  Location endOfScript_;
};

// The style, control, key and command constants a script may use without
// including anything (WS_POPUP, DS_SETFONT, BS_PUSHBUTTON, VK_F12, IDOK, ...).
struct PredefinedConstant {
  const char* name;
  uint32_t value;
};
const std::vector<PredefinedConstant>& PredefinedConstants();

}  // namespace rc
