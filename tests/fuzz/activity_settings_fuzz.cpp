// Feeds arbitrary bytes to the activity settings index reader of both variants: it must
// refuse or accept every input without reading outside it; an accepted index holds only
// NUL-ended texts, finds and places entries, and decodes again once written back.
#include <cstdlib>
#include <cstring>

#include "common/activity_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (SettingsVariant v : {SETTINGS_CATALOG, SETTINGS_TABLE}) {
    std::vector<BYTE> block;
    if (!SettingsDecodeIndex(v, data, size, &block)) continue;
    if (block.size() != 6 + SettingsEntryCount(block) * SettingsEntrySize(v)) std::abort();
    SettingsKey key{"DEMO", "SYSADM", "0", "SYSSQL.SYSTABLES"};
    SettingsFindEntry(v, block, key);
    DWORD offset = 0;
    if (SettingsEntryCount(block) < 0xFFFF) SettingsPlaceEntry(v, &block, key, 200, 4, &offset);
    std::memcpy(block.data(), v == SETTINGS_CATALOG ? "CA2O" : "TA2O", 4);
    std::vector<BYTE> back;
    if (!SettingsDecodeIndex(v, block.data(), block.size(), &back) || back != block) std::abort();
    SettingsDataIsSound(v, data, size);
  }
  return 0;
}
