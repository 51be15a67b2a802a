#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace swf {

// One setting as it stands in the file: key and value in their written form.
struct Setting {
  std::string key;
  std::string value;
};
using SettingsTable = std::vector<Setting>;

// The pairs a settings file holds, in file order. Every line is divided at each "&" that opens a
// pair (a text before the first "&" is a pair too); a pair without "=" or with an empty key gives
// nothing. Key: up to the first "="; value: the rest.
SettingsTable ParseSettings(std::string_view content);

// The file content: "&" key "=" value for every pair, back to back, with no line end.
std::string FormatSettings(const SettingsTable& table);

// Sets `key` to `value` in `table`: replaces the value of the last pair with that key (compared
// in written form, exactly), or appends the pair when there is none.
void SetSettingIn(SettingsTable& table, std::string_view key, std::string_view value);

// Sets one key in the settings file at `path`, keeping every other pair.
void SetSetting(Platform& platform, const std::string& path, const std::string& key,
                const std::string& value);

}  // namespace swf
