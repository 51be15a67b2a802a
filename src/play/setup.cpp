#include "play/setup.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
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

bool MakeFolders(const std::string& dir, mode_t mode) {
  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(dir.substr(0, slash), mode)) {
    return false;
  }
  return mkdir(dir.c_str(), mode) == 0 || errno == EEXIST;
}

namespace {

// True when `gid` is the user's private group: his primary group, named as he is, no other
// members. Systems that give each user such a group set umask 002, so his folders are group
// writable without anyone else being able to write them.
bool IsUsersPrivateGroup(gid_t gid) {
  const passwd* user = getpwuid(geteuid());
  if (user == nullptr || user->pw_gid != gid) return false;
  const std::string user_name = user->pw_name;
  const group* entry = getgrgid(gid);
  return entry != nullptr && user_name == entry->gr_name &&
         (entry->gr_mem == nullptr || entry->gr_mem[0] == nullptr);
}

}  // namespace

bool MakeOwnFolders(const std::string& data_home, const std::string& below, std::string& error) {
  std::string dir = data_home;
  size_t begin = 0;
  while (true) {
    struct stat info {};
    if (!MakeFolders(dir, 0700) || stat(dir.c_str(), &info) != 0) {
      error = "Der Datenordner " + dir + " lässt sich nicht anlegen.";
      return false;
    }
    if (info.st_uid != geteuid()) {
      error = "Der Ordner " + dir +
              " gehört einem anderen Benutzer: dort legt swfhelper-play keine Daten ab. Mit "
              "--data ORDNER einen eigenen Ordner angeben.";
      return false;
    }
    const bool group_writes = (info.st_mode & S_IWGRP) != 0 && !IsUsersPrivateGroup(info.st_gid);
    if ((info.st_mode & S_IWOTH) != 0 || group_writes) {
      error = "Den Ordner " + dir +
              " dürfen auch andere Benutzer beschreiben: dort legt swfhelper-play keine Daten "
              "ab. \"chmod go-w " +
              dir + "\" behebt das.";
      return false;
    }
    if (begin > below.size()) return true;
    size_t end = below.find('/', begin);
    if (end == std::string::npos) end = below.size();
    dir += "/" + below.substr(begin, end - begin);
    begin = end + 1;
  }
}

namespace {

// True when `folder` (a real path) is the user's home folder, by $HOME or the password database.
bool IsUsersHome(const std::string& folder) {
  std::vector<std::string> homes;
  if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/')
    homes.emplace_back(home);
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    homes.emplace_back(entry->pw_dir);
  }
  for (const std::string& home : homes) {
    if (RealPath(home) == folder) return true;
  }
  return false;
}

}  // namespace

std::optional<Places> PlacesFor(const std::string& movie, const std::string& data_dir,
                                bool allow_home, std::string& error) {
  Places places;
  const std::string folder = FolderOf(movie);
  if (folder == "/") {
    error =
        "Ein Film direkt im Wurzelordner / wird nicht gespielt: bitte den Film in einen eigenen "
        "Ordner legen.";
    return std::nullopt;
  }
  if (!allow_home && IsUsersHome(folder)) {
    error = "Der Film liegt direkt im persönlichen Ordner " + folder +
            ": seine Seite könnte jede Datei dieses Ordners laden. Bitte den Film in einen "
            "eigenen Ordner legen, oder mit --allow-home trotzdem spielen.";
    return std::nullopt;
  }
  const size_t folder_slash = folder.rfind('/');
  places.parent = folder.substr(0, folder_slash);
  places.folder_name = folder.substr(folder_slash + 1);
  std::string root;
  if (!data_dir.empty()) {
    root = data_dir;
    if (!MakeFolders(root + "/" + places.folder_name)) {
      error = "Der Datenordner " + root + " lässt sich nicht anlegen.";
      return std::nullopt;
    }
  } else if (!FolderWritable(folder) ||
             !FolderWritable(places.parent.empty() ? "/" : places.parent)) {
    const std::optional<std::string> data_home = DataHome();
    if (!data_home) {
      error =
          "Es gibt keinen Ordner für die Daten dieses Films: weder XDG_DATA_HOME noch HOME ist "
          "gesetzt, und der Benutzer hat keinen persönlichen Ordner. Mit --data ORDNER einen "
          "angeben.";
      return std::nullopt;
    }
    const std::string below = "swfhelper/" + MangleFolder(folder);
    if (!MakeOwnFolders(*data_home, below + "/" + places.folder_name, error)) return std::nullopt;
    root = *data_home + "/" + below;
  }
  if (!root.empty()) {
    const std::optional<std::string> real_root = RealPath(root);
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
