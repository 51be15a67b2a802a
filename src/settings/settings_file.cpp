#include "settings/settings_file.h"

#include "vartext/text_lines.h"
#include "vartext/var_line.h"

namespace swf {
namespace {

void AddPair(SettingsTable& table, std::string_view pair_text) {
  const size_t equals = pair_text.find('=');
  if (equals == std::string_view::npos || equals == 0) return;
  table.push_back(
      {std::string(pair_text.substr(0, equals)), std::string(pair_text.substr(equals + 1))});
}

}  // namespace

SettingsTable ParseSettings(std::string_view content) {
  // Grows with the pairs found: a count of "&" in the file would say nothing about how many
  // pairs there are, and a file of nothing but "&" would ask for far more memory than it holds.
  SettingsTable table;
  LineReader lines(content);
  std::string_view rest;
  while (lines.Next(rest)) {
    size_t start = 0;
    if (!rest.empty() && rest[0] == '&') start = 1;
    while (start <= rest.size()) {
      const size_t amp = rest.find('&', start);
      const size_t end = amp == std::string_view::npos ? rest.size() : amp;
      AddPair(table, rest.substr(start, end - start));
      if (amp == std::string_view::npos) break;
      start = amp + 1;
    }
  }
  return table;
}

std::string FormatSettings(const SettingsTable& table) {
  size_t size = 0;
  for (const Setting& setting : table) size += 2 + setting.key.size() + setting.value.size();
  std::string content;
  content.reserve(size);
  for (const Setting& setting : table) {
    content += '&';
    content += setting.key;
    content += '=';
    content += setting.value;
  }
  return content;
}

void SetSettingIn(SettingsTable& table, std::string_view key, std::string_view value) {
  const std::string written_key = EncodeKey(key);
  Setting* slot = nullptr;
  for (Setting& setting : table) {
    if (setting.key == written_key) slot = &setting;  // a later equal key wins
  }
  if (slot == nullptr) slot = &table.emplace_back(Setting{written_key, ""});
  slot->value = EncodeValue(value);
}

void SetSetting(Platform& platform, const std::string& path, const std::string& key,
                const std::string& value) {
  SettingsTable table;
  if (platform.FileExists(path)) table = ParseSettings(platform.ReadFile(path));
  SetSettingIn(table, key, value);
  platform.ReplaceFile(path, FormatSettings(table));
}

}  // namespace swf
