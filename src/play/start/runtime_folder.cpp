#include "play/start/runtime_folder.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "play/files/places.h"

namespace swf::play {
namespace {

std::string ProgramFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  const std::string exe(buffer.data(), static_cast<size_t>(length));
  return exe.substr(0, exe.rfind('/'));
}

bool HoldsRuntime(const std::string& dir) {
  struct stat info {};
  return !dir.empty() && stat((dir + "/ruffle.js").c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> FindRuntime(const std::string& option, const std::string& build_tree_dir,
                                       std::vector<std::string>* tried) {
  std::vector<std::string> candidates;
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
    const std::string shown =
        RealPath(dir).value_or(std::filesystem::path(dir).lexically_normal().string());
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
