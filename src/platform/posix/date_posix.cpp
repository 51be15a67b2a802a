// Today in the short date format of the user's LC_TIME locale; in the plain C locale the German
// form dd.mm.yyyy.

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/system_platform.h"

namespace swf {
namespace {

bool IsPlainLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The locale name setlocale(LC_TIME, "") would look for: LC_ALL, LC_TIME, then LANG.
std::string_view TimeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

}  // namespace

std::string SystemPlatform::TodayText() {
  const char* format = "%d.%m.%Y";
  // Loading a locale costs more than the rest of a command; when the environment names a
  // plain one (or none), setlocale would change nothing here, so it is not called.
  if (!IsPlainLocale(TimeLocaleName())) {
    const char* locale = std::setlocale(LC_TIME, "");
    if (locale != nullptr && !IsPlainLocale(locale)) format = nl_langinfo(D_FMT);
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace swf
