// The settings file: reading, writing and setting one key. What is read and written back reads
// the same; a key set is there with its value and every other pair is kept.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "settings/settings_file.h"
#include "vartext/var_line.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Same(const swf::SettingsTable& a, const swf::SettingsTable& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || a[i].value != b[i].value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = input.ConsumeRandomLengthString(40);
  const std::string value = input.ConsumeRandomLengthString(40);
  const std::string content = input.ConsumeRemainingBytesAsString();

  const swf::SettingsTable table = swf::ParseSettings(content);
  for (const swf::Setting& s : table) Check(!s.key.empty());
  const std::string written = swf::FormatSettings(table);
  Check(Same(swf::ParseSettings(written), table));
  Check(written.find_first_of("\r\n") == std::string::npos);  // one line

  // The program never sets an empty key: an empty argument cannot be passed.
  if (key.empty()) return 0;
  swf::SettingsTable changed = table;
  swf::SetSettingIn(changed, key, value);
  Check(changed.size() == table.size() || changed.size() == table.size() + 1);
  const swf::SettingsTable back = swf::ParseSettings(swf::FormatSettings(changed));
  Check(Same(back, changed));  // nothing set is lost on the next read
  const swf::Setting* last = nullptr;
  for (const swf::Setting& s : back) {
    if (s.key == swf::EncodeKey(key)) last = &s;
  }
  Check(last != nullptr && last->value == swf::EncodeValue(value));
  size_t differing = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].key != changed[i].key) std::abort();
    if (table[i].value != changed[i].value) ++differing;
  }
  Check(differing <= 1);
  return 0;
}
