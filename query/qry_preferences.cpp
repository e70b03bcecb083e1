// The query preferences: twelve values in the kernel's INI file, section "Vorno", read
// once at library start and shared by every query window. Keys come from the string
// table.
#include <cstdlib>

#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

struct IntKey {
  UINT id;
  int QryPreferences::*field;
  int fallback;
};

const IntKey kIntKeys[] = {
    {IDS_QRY_KEY_TBLVIEW, &QryPreferences::tableView, 1},
    {IDS_QRY_KEY_UNIQUEVALS, &QryPreferences::uniqueValues, 0},
    {IDS_QRY_KEY_UNIQUEPSHVALS, &QryPreferences::uniquePushValues, 1},
    {IDS_QRY_KEY_QUERYTYPE, &QryPreferences::simpleQueries, 1},
    {IDS_QRY_KEY_AUTOEXEC, &QryPreferences::autoExec, 1},
    {IDS_QRY_KEY_AUTOEXECREMOTE, &QryPreferences::autoExecRemote, 0},
    {IDS_QRY_KEY_AUTOESTIMATE, &QryPreferences::autoEstimate, 1},
    {IDS_QRY_KEY_USETEMPLATES, &QryPreferences::useTemplates, 0},
    {IDS_QRY_KEY_BKGDFETCHING, &QryPreferences::backgroundFetch, 0},
    {IDS_QRY_KEY_FETCHLIMIT, &QryPreferences::fetchLimit, -1},
};

// The two value counts are texts ("12", "-1") converted as decimals.
const IntKey kTextKeys[] = {
    {IDS_QRY_KEY_MAXVALS, &QryPreferences::maxValues, 12},
    {IDS_QRY_KEY_MAXPSHVALS, &QryPreferences::maxPushValues, -1},
};

}  // namespace

extern "C" void QryReadPreferences() {
  char section[32], key[64];
  QryLoadString(IDS_QRY_SECTION, section, sizeof section);
  QryPreferences& prefs = qryModule.prefs;
  bool haveFile = qryModule.iniPath[0] != '\0';
  for (const IntKey& k : kIntKeys) {
    QryLoadString(k.id, key, sizeof key);
    // GetPrivateProfileInt answers a UINT; negative values come back through the cast.
    prefs.*k.field = haveFile ? static_cast<int>(static_cast<short>(
                                    GetPrivateProfileInt(section, key, k.fallback, qryModule.iniPath)))
                              : k.fallback;
  }
  for (const IntKey& k : kTextKeys) {
    QryLoadString(k.id, key, sizeof key);
    char fallback[12], text[21];
    wsprintf(fallback, "%d", k.fallback);
    if (haveFile)
      GetPrivateProfileString(section, key, fallback, text, sizeof text, qryModule.iniPath);
    else
      lstrcpyn(text, fallback, sizeof text);
    prefs.*k.field = std::atoi(text);
  }
}

extern "C" void QryWritePreferences() {
  if (!qryModule.iniPath[0]) return;
  char section[32], key[64], value[12];
  QryLoadString(IDS_QRY_SECTION, section, sizeof section);
  for (const auto* keys : {&kIntKeys[0], &kTextKeys[0]}) {
    const IntKey* end = keys == kIntKeys ? std::end(kIntKeys) : std::end(kTextKeys);
    for (const IntKey* k = keys; k != end; ++k) {
      QryLoadString(k->id, key, sizeof key);
      wsprintf(value, "%d", qryModule.prefs.*k->field);
      WritePrivateProfileString(section, key, value, qryModule.iniPath);
    }
  }
}
