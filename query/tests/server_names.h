// Names of the test database as a server lists them: PostgreSQL reports the fixture's
// unquoted names in lower case, and a query's lists hold names as the server lists them.
#pragma once

#include <cctype>
#include <initializer_list>
#include <string>

#include "common/str_block.h"
#include "tests/support/api_fixture.h"

namespace qrytest {

inline std::string ServerName(std::string name, bool lower) {
  if (lower)
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}
// A string block of names; with `pairs`, every second item is a text kept as given.
inline HGLOBAL ServerNames(std::initializer_list<const char*> items, bool lower, bool pairs = false) {
  HGLOBAL b = QryStrBlockCreate();
  int i = 0;
  for (const char* s : items) b = QryStrBlockAppend(b, (pairs && i++ % 2) ? s : ServerName(s, lower).c_str());
  return b;
}

// A test run on each server with the names as that server lists them.
class ServerNamesTest : public orvek_test::ApiTest {
 protected:
  std::string N(std::string name) const { return ServerName(std::move(name), pg()); }
  HGLOBAL Names(std::initializer_list<const char*> items, bool pairs = false) const {
    return ServerNames(items, pg(), pairs);
  }
};

}  // namespace qrytest
