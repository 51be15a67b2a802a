/*
 * Narrows a view of the path down to the bare name, then copies it once and lowers that copy byte
 * by byte.
 */
#include "shell/app_title.h"

namespace swf {

std::string ApplicationTitle(std::string_view program_path) {
  const size_t slash = program_path.find_last_of("\\/");
  std::string_view name =
      slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  // Without a full stop, find gives npos and substr keeps the whole name.
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

}  // namespace swf
