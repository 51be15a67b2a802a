#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace swf {

// What one command works with.
struct CommandRun {
  Platform& platform;
  const std::vector<std::string>& args;  // argument 0 = program path
  std::string path;                      // the file the command works on
  std::string& place_caption;            // where a timed entry shows the place it took

  // Argument `i`, or an empty text when it was not given.
  const std::string& Arg(size_t i) const;
};

struct Command {
  enum class FileKind { kList, kSettings };

  std::string_view word;
  bool needs_argument2;  // runs only when argument 2 is not empty
  FileKind file;
  void (*run)(CommandRun& run);
  std::string_view arguments;  // as the help shows them, e.g. "/DATEI NAME PUNKTE"
  std::string_view meaning;    // the help's one-line description
};

// The name of the settings file, in the current directory's parent beside it.
inline constexpr std::string_view kSettingsFileName = "config.dat";

// The name of the file `command` works on when run with `args`, as the caller gave it: argument
// 2 for a list command (empty when it is missing), kSettingsFileName for a setting.
std::string CommandFileName(const Command& command, const std::vector<std::string>& args);

// The command words in the order they are compared, with their help rows.
std::span<const Command> CommandTable();

// The row for `word` (exact, case-sensitive), or nullptr.
const Command* FindCommand(std::string_view word);

}  // namespace swf
