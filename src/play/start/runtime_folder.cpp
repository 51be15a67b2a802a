/*
 * Locates the folder holding ruffle.js and words the message for when there is none. FindRuntime
 * gathers candidates in order of precedence and stops at the first that passes HoldsRuntime; the
 * list it fills in `tried` is what RuntimeMissingText prints.
 */
#include "play/start/runtime_folder.h"

#include <cstdlib>
#include <filesystem>

#include "play/files/places.h"

namespace swf::play {
namespace {

std::string ProgramFolder() {
  const std::optional<std::string> exe = LinkTarget("/proc/self/exe");
  if (!exe || exe->empty()) return "";
  // "/usr/bin/x" gives "/usr/bin"; "/x" gives "", which FindRuntime skips like an unknown folder.
  return exe->substr(0, exe->rfind('/'));
}

bool HoldsRuntime(const std::string& dir) {
  return !dir.empty() && IsRegularFile(dir + "/ruffle.js");
}

}  // namespace

std::optional<std::string> FindRuntime(const std::string& option, const std::string& build_tree_dir,
                                       std::vector<std::string>* tried) {
  std::vector<std::string> candidates;
  // A given option is the sole candidate: when it lacks ruffle.js the search fails rather than
  // falling back to another folder.
  if (!option.empty()) {
    candidates.push_back(option);
  } else {
    if (const char* env = getenv("SWFHELPER_RUFFLE_DIR"); env != nullptr && env[0] != 0) {
      candidates.emplace_back(env);
    }
    if (const std::string exe_dir = ProgramFolder(); !exe_dir.empty()) {
      candidates.push_back(exe_dir + "/../share/swfhelper-play/ruffle");
    }
    if (!build_tree_dir.empty()) candidates.push_back(build_tree_dir);
  }
  for (const std::string& dir : candidates) {
    // Without a real path, ".." is folded in the text alone: "/usr/bin/../share" shows as
    // "/usr/share".
    const std::string shown =
        RealPath(dir).value_or(std::filesystem::path(dir).lexically_normal().string());
    // Appended before the check, so on success the last entry is the folder found.
    if (tried != nullptr) tried->push_back(shown);
    if (HoldsRuntime(dir)) return RealPath(dir);
  }
  return std::nullopt;
}

std::string RuntimeMissingText(const std::vector<std::string>& tried) {
  std::string text = "Die Flash-Laufzeit (Ruffle) ist nicht zu finden";
  if (tried.empty()) {
    text += ".";
  } else {
    text += "; gesucht wurde ruffle.js in:";
    for (const std::string& dir : tried) text += "\n  " + dir;
  }
  return text +
         "\nDas Paket swfhelper bringt sie mit (sudo apt install --reinstall swfhelper); im "
         "Quellbaum installiert scripts/ruffle.sh sie. Einen anderen Ordner mit ruffle.js gibt "
         "--runtime ORDNER oder SWFHELPER_RUFFLE_DIR an.";
}

}  // namespace swf::play
