#include "play/setup.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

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

std::string MakeToken() {
  unsigned char bytes[16] = {};
  std::ifstream random("/dev/urandom", std::ios::binary);
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    std::random_device device;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return token;
}

bool MakeFolders(const std::string& dir) {
  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

std::optional<Places> PlacesFor(const std::string& movie, const std::string& data_dir,
                                std::string& error) {
  Places places;
  const size_t slash = movie.rfind('/');
  const std::string folder = movie.substr(0, slash);
  if (folder.empty()) {
    error = "Ein Film direkt im Wurzelordner wird nicht gespielt.";
    return std::nullopt;
  }
  const size_t folder_slash = folder.rfind('/');
  places.parent = folder.substr(0, folder_slash);
  places.folder_name = folder.substr(folder_slash + 1);
  std::string root;
  if (!data_dir.empty()) {
    root = data_dir;
  } else if (!FolderWritable(folder) ||
             !FolderWritable(places.parent.empty() ? "/" : places.parent)) {
    root = DefaultMirrorRoot(folder);
  }
  if (!root.empty()) {
    const std::string mirror_folder = root + "/" + places.folder_name;
    std::optional<std::string> real_root;
    if (MakeFolders(mirror_folder)) real_root = RealPath(root);
    if (!real_root) {
      error = "Der Datenordner " + root + " lässt sich nicht anlegen.";
      return std::nullopt;
    }
    places.mirror_root = *real_root;
  }
  return places;
}

std::optional<std::string> FindRuntime(const std::string& option,
                                       const std::string& build_tree_dir) {
  if (!option.empty()) {
    if (HoldsRuntime(option)) return RealPath(option);
    return std::nullopt;
  }
  std::vector<std::string> candidates;
  if (const char* env = getenv("SWFHELPER_RUFFLE_DIR"); env != nullptr && env[0] != 0) {
    candidates.emplace_back(env);
  }
  if (const std::string exe_dir = ProgramFolder(); !exe_dir.empty()) {
    candidates.push_back(exe_dir + "/../share/swfhelper-play/ruffle");
  }
  candidates.push_back(build_tree_dir);
  for (const std::string& dir : candidates) {
    if (HoldsRuntime(dir)) return RealPath(dir);
  }
  return std::nullopt;
}

}  // namespace swf::play
