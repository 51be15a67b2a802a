#include "play/start/setup.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "play/files/game_key.h"
#include "play/files/small_file.h"
#include "play/movie/autorun.h"
#include "play/movie/mount_point.h"

namespace swf::play {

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
    // Appended in two steps: GCC 12 at -O3 sees an overlap in "/" + substr that is not there.
    dir += '/';
    dir.append(below, begin, end - begin);
    begin = end + 1;
  }
}

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The user's home folders (real paths), by $HOME and the password database.
std::vector<std::string> UsersHomes() {
  std::vector<std::string> homes;
  std::vector<std::string> given;
  if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/')
    given.emplace_back(home);
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    given.emplace_back(entry->pw_dir);
  }
  for (const std::string& home : given) {
    if (std::optional<std::string> real = RealPath(home)) homes.push_back(std::move(*real));
  }
  return homes;
}

// The home folder `root` (a real path) is or holds, if any.
std::optional<std::string> HomeWithin(const std::string& root) {
  for (const std::string& home : UsersHomes()) {
    if (home == root || IsUnder(home, root)) return home;
  }
  return std::nullopt;
}

// The nearest folder above `folder` whose autorun.inf starts the file at `path` (a real path) and
// may decide so (AutorunDistrust): the top of a CD copied to disk. Never "/" or a home folder, nor
// one above it. `notes` receives a line for each autorun.inf on the way that was not followed.
std::optional<std::string> AutorunFolder(const std::string& folder, const std::string& path,
                                         const std::optional<std::string>& mountinfo,
                                         std::string& notes) {
  for (std::string dir = FolderOf(folder); dir != "/"; dir = FolderOf(dir)) {
    if (HomeWithin(dir)) break;
    const std::optional<Autorun> autorun = FindAutorun(dir);
    if (!autorun) continue;
    notes += autorun->note;
    if (!autorun->start || RealPath(*autorun->start) != path) continue;
    if (const std::optional<std::string> why = AutorunDistrust(*autorun, dir, folder, mountinfo)) {
      notes += AutorunIgnoredLine(autorun->inf, *why);
      continue;
    }
    return dir;
  }
  return std::nullopt;
}

constexpr char kMovedOut[] =
    ": seine Seite könnte jede Datei dieses Ordners laden. Bitte den Film in einen eigenen "
    "Ordner legen, oder mit --allow-home trotzdem spielen.";

// The served root, or nullopt and `error`.
std::optional<std::string> ServedRoot(const MovieSource& source, const PlaceOptions& options,
                                      std::string& notes, std::string& error) {
  const std::string& folder = source.folder;
  if (!options.root.empty()) {
    const std::optional<std::string> root = RealPath(options.root);
    if (!root || !IsDirectory(*root) || (*root != folder && !IsUnder(folder, *root))) {
      error = "Der Ordner " + options.root + " (--root) enthält den Film nicht: er liegt in " +
              folder + ". Mit --root einen Ordner angeben, in dem der Ordner des Films liegt.";
      return std::nullopt;
    }
    return root;
  }
  if (!source.start_folder.empty() &&
      (source.start_folder == folder || IsUnder(folder, source.start_folder))) {
    return source.start_folder;
  }
  std::optional<std::string> mountinfo = options.mountinfo;
  if (!mountinfo) mountinfo = ReadMountInfo(notes);
  if (std::optional<std::string> top = AutorunFolder(folder, source.path, mountinfo, notes)) {
    return top;
  }
  if (std::optional<std::string> point = ImageMountPoint(*mountinfo, folder)) return point;
  return folder;
}

// True when files can be made in `dir` and its permission bits let the user write it.
bool Writable(const std::string& dir) { return FolderWritable(dir) && UserMayWrite(dir); }

// A game's data folder below the data home, and the name of the movie folder's copy in it.
struct GameFolder {
  std::string below;        // "swfhelper/<key>"
  std::string mirror_name;  // empty: kMirrorName
};

// The data folder for the movie `movie` (served as `served_name`, SHA-256 `sha256`): one whose
// record names this movie; else one an earlier version made that no movie has claimed yet, keyed
// by the movie folder's path (`path_keyed_folder`, when not empty) or by Crc32GameKey; else the
// folder of GameKey, when it is not another movie's. nullopt and a German `error` then.
std::optional<GameFolder> ChooseGameFolder(const std::string& data_home,
                                           const std::string& served_name, std::string_view movie,
                                           const std::string& sha256,
                                           const std::string& path_keyed_folder,
                                           std::string& error) {
  std::vector<GameFolder> earlier;
  if (!path_keyed_folder.empty()) {
    earlier.push_back({"swfhelper/" + MangleFolder(path_keyed_folder),
                       path_keyed_folder.substr(path_keyed_folder.rfind('/') + 1)});
  }
  earlier.push_back({"swfhelper/" + Crc32GameKey(served_name, movie), ""});
  const GameFolder current{"swfhelper/" + GameKeyOfSha256(served_name, sha256), ""};
  std::vector<GameFolder> all = earlier;
  all.push_back(current);
  for (const GameFolder& candidate : all) {
    const std::string dir = data_home + "/" + candidate.below;
    if (IsDirectory(dir) && GameFolderMovie(dir) == sha256) return candidate;
  }
  for (const GameFolder& candidate : earlier) {
    const std::string dir = data_home + "/" + candidate.below;
    if (IsDirectory(dir) && GameFolderMovie(dir) == "") return candidate;
  }
  const std::string dir = data_home + "/" + current.below;
  if (IsDirectory(dir) && GameFolderMovie(dir) != "") {
    error = "Der Datenordner " + dir +
            " gehört zu einem anderen Film: dort legt swfhelper-play keine Daten dieses Films ab. "
            "Mit --data ORDNER einen eigenen Ordner angeben.";
    return std::nullopt;
  }
  return current;
}

bool ClaimGameFolderOrSay(const std::string& dir, const std::string& sha256, std::string& error) {
  if (ClaimGameFolder(dir, sha256)) return true;
  error = "Der Datenordner " + dir +
          " gehört zu einem anderen Film: dort legt swfhelper-play keine Daten dieses Films ab. "
          "Mit --data ORDNER einen eigenen Ordner angeben.";
  return false;
}

}  // namespace

std::optional<std::string> GameFolderMovie(const std::string& dir) {
  const std::optional<SmallFile> record = ReadSmallFile(dir + "/" + kGameRecordName);
  if (!record) {
    struct stat info {};
    if (lstat((dir + "/" + kGameRecordName).c_str(), &info) != 0 && errno == ENOENT) return "";
    return std::nullopt;
  }
  if (record->too_large) return std::nullopt;
  std::string text = record->bytes;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool ClaimGameFolder(const std::string& dir, const std::string& sha256) {
  const std::string record = dir + "/" + kGameRecordName;
  // Written under a name of its own, then linked in: a second start of the same game (or a
  // start of another one) sees the whole record or none.
  const std::string draft = record + "." + MakeToken();
  const int fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const std::string line = sha256 + "\n";
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    if (written) link(draft.c_str(), record.c_str());
    unlink(draft.c_str());
  }
  return GameFolderMovie(dir) == sha256;
}

std::optional<Places> PlacesFor(const MovieSource& source, const PlaceOptions& options,
                                std::string& error) {
  const std::string& folder = source.folder;
  if (folder == "/") {
    error =
        "Ein Film direkt im Wurzelordner / wird nicht gespielt: bitte den Film in einen eigenen "
        "Ordner legen.";
    return std::nullopt;
  }
  std::string notes;
  const std::optional<std::string> root = ServedRoot(source, options, notes, error);
  if (!root) return std::nullopt;
  if (*root == "/") {
    error =
        "Der Wurzelordner / wird nicht als Ordner des Films bereitgestellt: mit --root einen "
        "Ordner darunter angeben.";
    return std::nullopt;
  }
  if (const std::optional<std::string> home = HomeWithin(*root); home && !options.allow_home) {
    error =
        (*home == folder ? "Der Film liegt direkt im persönlichen Ordner " + folder
                         : "Der Ordner " + *root + " enthält den persönlichen Ordner " + *home) +
        kMovedOut;
    return std::nullopt;
  }
  Places places;
  places.notes = std::move(notes);
  const size_t root_slash = root->rfind('/');
  places.parent = root->substr(0, root_slash);
  places.folder_name = root->substr(root_slash + 1);
  if (*root != folder) places.movie_below = folder.substr(root->size() + 1);
  const std::string movie_folder_name = folder.substr(folder.rfind('/') + 1);

  if (!options.data_dir.empty()) {
    if (!MakeFolders(options.data_dir + "/" + movie_folder_name)) {
      error = "Der Datenordner " + options.data_dir + " lässt sich nicht anlegen.";
      return std::nullopt;
    }
    places.mirror_root = RealPath(options.data_dir).value_or("");
    if (places.mirror_root.empty()) {
      error = "Der Datenordner " + options.data_dir + " lässt sich nicht anlegen.";
      return std::nullopt;
    }
    return places;
  }
  const bool read_only = !Writable(folder) || !Writable(FolderOf(folder));
  const std::optional<std::string> data_home = DataHome();
  if (!data_home) {
    if (!read_only) return places;  // in place, without copies of read-only files
    error =
        "Es gibt keinen Ordner für die Daten dieses Films: weder XDG_DATA_HOME noch HOME ist "
        "gesetzt, und der Benutzer hat keinen persönlichen Ordner. Mit --data ORDNER einen "
        "angeben.";
    return std::nullopt;
  }
  const std::string sha256 = MovieSha256(source.movie);
  std::string below;
  std::string mirror_name = kMirrorName;
  const std::optional<GameFolder> chosen =
      ChooseGameFolder(*data_home, source.served_name, source.movie, sha256,
                       read_only ? folder : std::string(), error);
  if (!chosen) return std::nullopt;
  below = chosen->below;
  if (!chosen->mirror_name.empty()) mirror_name = chosen->mirror_name;
  const std::string game = *data_home + "/" + below;
  places.movie_sha256 = sha256;
  if (!read_only) {
    places.mirror_root = game;
    places.mirror_name = mirror_name;
    places.in_place = true;
    places.data_home = *data_home;
    // A folder there already is the movie's from now on; a new one is made, and recorded, at
    // the first copy.
    if (IsDirectory(game) &&
        (!MakeOwnFolders(*data_home, below, error) || !ClaimGameFolderOrSay(game, sha256, error))) {
      return std::nullopt;
    }
    return places;
  }
  if (!IsDirectory(game)) {
    // Made, and recorded, at the first write: a game that writes nothing leaves no folder.
    const std::string real_home = RealPath(*data_home).value_or(*data_home);
    places.mirror_root = real_home + "/" + below;
    places.mirror_name = mirror_name == movie_folder_name ? "" : mirror_name;
    places.data_home = real_home;
    return places;
  }
  if (!MakeOwnFolders(*data_home, below + "/" + mirror_name, error) ||
      !ClaimGameFolderOrSay(game, sha256, error)) {
    return std::nullopt;
  }
  const std::optional<std::string> mirror_root = RealPath(game);
  if (!mirror_root) {
    error = "Der Datenordner " + game + " lässt sich nicht anlegen.";
    return std::nullopt;
  }
  places.mirror_root = *mirror_root;
  places.mirror_name = mirror_name == movie_folder_name ? "" : mirror_name;
  return places;
}

std::string WhereFilesText(const Places& places) {
  const std::string movie_folder = places.MovieFolder();
  std::string text = places.notes;
  if (!places.movie_below.empty()) {
    text += "Der Film darf alle Dateien unter " + places.Folder() + "/ laden.\n";
  }
  if (places.mirror_root.empty() || places.in_place) {
    text += "Spielstände und Einstellungen schreibt der Film in seinen Ordner " + movie_folder +
            "/ (Einstellungen neben ihn, als " + movie_folder + "config.dat).\n";
    if (places.in_place) {
      text +=
          "Dateien, die dort schreibgeschützt sind (etwa von einer CD kopiert), schreibt er "
          "als Kopie in " +
          places.mirror_root + "/.\n";
    }
  } else {
    text += "Spielstände und Einstellungen dieses Spiels liegen in " + places.mirror_root +
            "/ (der Ordner des Films bleibt, wie er ist). Zum Sichern diesen Ordner kopieren.\n";
  }
  text += "Das Programm endet, wenn die Seite des Films geschlossen wird.\n";
  return text;
}

std::string ScoresFolder(const Places& places) {
  if (!places.mirror_root.empty() && !places.in_place) return places.mirror_root + "/";
  return places.MovieFolder() + "/";
}

}  // namespace swf::play
