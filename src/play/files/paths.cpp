/*
 * Compares and cuts paths purely as text, so links, ".." and doubled slashes are not resolved.
 */
#include "play/files/paths.h"

namespace swf::play {

bool IsUnder(std::string_view path, std::string_view dir) {
  if (dir == "/") return path.size() > 1 && path[0] == '/';
  // The "/" after the prefix is required, so "/a/bc" is not under "/a/b"; neither is "/a/b/",
  // which names nothing below it.
  return path.size() > dir.size() + 1 && path.substr(0, dir.size()) == dir &&
         path[dir.size()] == '/';
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::optional<std::string_view> RestAfter(std::string_view path, std::string_view folder) {
  if (folder.empty() || path.substr(0, folder.size()) != folder) return std::nullopt;
  const std::string_view rest = path.substr(folder.size());
  // For "/a/Quiz", "/a/Quizconfig.dat" gives "config.dat", while "/a/Quiz2/x" lies in another
  // folder and gives nullopt.
  if (rest.empty() || rest[0] == '/' || rest.find('/') == std::string_view::npos) return rest;
  return std::nullopt;
}

}  // namespace swf::play
