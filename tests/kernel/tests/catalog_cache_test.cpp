// The catalogue cache calls: which cursor reads the cache, and SELECTs over the cache
// relations that answer what the CATALOG language answers; on both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "tests/support/api_fixture.h"

namespace {

using ::testing::StartsWith;

class CatalogCache : public orvek_test::ApiTest {};

TEST_P(CatalogCache, NoEngineKeepsACacheAndAStrangerCursorFails) {
  EXPECT_EQ(LISTUSECACHECURSOR(0), -1);
  EXPECT_EQ(LISTUSECACHECURSOR(0x7FF0), -1);
  EXPECT_EQ(LISTUSECACHECURSOR(a_), 0);  // read the catalogue with the CATALOG language
}

TEST_P(CatalogCache, TheCacheSelectAnswersAsTheCatalogDoes) {
  HINSTANCE self = GetModuleHandle(nullptr);
  const char* creator = pg() ? "public" : "SYSADM";
  const char* table = pg() ? "emp" : "EMP";
  char cache[255];
  ASSERT_TRUE(LISTBUILDCACHESELECTSTRING(nullptr, a_, self, LISTCACHE_PRIVILEGES, 206, cache, sizeof cache));
  EXPECT_THAT(cache, StartsWith("SELECT CREATOR, TBNAME, UPDATECOLS, SELECTAUTH, INSERTAUTH, UPDATEAUTH, "
                                "DELETEAUTH FROM ORVEK_CAT_TABAUTH WHERE CREATOR = '%%'"));
  ASSERT_TRUE(STRGMERGETEXT(nullptr, cache, creator, sizeof cache));
  ASSERT_TRUE(STRGMERGETEXT(nullptr, cache, table, sizeof cache));
  char catalog[255];
  ASSERT_GT(LoadString(self, 207, catalog, sizeof catalog), 0);
  ASSERT_TRUE(STRGMERGETEXT(nullptr, catalog, creator, sizeof catalog));
  ASSERT_TRUE(STRGMERGETEXT(nullptr, catalog, table, sizeof catalog));
  auto fromCache = Rows(cache);
  auto fromCatalog = Rows(catalog);
  ASSERT_EQ(fromCache.size(), 1u);
  ASSERT_EQ(fromCatalog.size(), 1u);
  // The cache row leads with creator and table, then the same five rights.
  std::string prefix = std::string(creator) + "|" + table + "|";
  EXPECT_EQ(fromCache[0], prefix + fromCatalog[0]);

  struct Case {
    WORD kind;
    UINT id;
    int size;
  } refused[] = {
      {9, 206, 255},                     // no such relation
      {LISTCACHE_PRIVILEGES, 999, 255},  // no such text
      {LISTCACHE_PRIVILEGES, 206, 40},   // no room for the text
  };
  for (const auto& c : refused) {
    char buffer[255] = "x";
    EXPECT_FALSE(LISTBUILDCACHESELECTSTRING(nullptr, a_, self, c.kind, c.id, buffer, c.size)) << c.kind << " " << c.id;
    EXPECT_STREQ(buffer, "");
  }
  // Every relation reads on either engine.
  for (WORD kind : {LISTCACHE_TABLES, LISTCACHE_PRIVILEGES, LISTCACHE_COLUMNS, LISTCACHE_INDEXES}) {
    char count[255];
    ASSERT_TRUE(LISTBUILDCACHESELECTSTRING(nullptr, a_, self, kind, 208, count, sizeof count)) << kind;
    auto rows = Rows(count);
    ASSERT_EQ(rows.size(), 1u) << count;
    EXPECT_NE(rows[0], "0") << count;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, CatalogCache,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         [](const auto& info) { return info.param == appkrn::db::kServerSqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
