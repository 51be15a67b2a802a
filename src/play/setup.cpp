/*
 * Works out which folder a movie is served from and where the files it writes go, and makes the
 * data folders some cases need. PlacesFor leads: it takes the root from ServedRoot, turns away "/"
 * and, unless allowed, a root that is or holds a home folder, splits the path, then picks the data
 * location. Refusals return nullopt with a German message in `error`. Folders are compared as
 * strings, so both sides must be real paths. WhereFilesText then words the resulting Places for
 * the user, while MakeToken stands apart from all this.
 */
#include "play/setup.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "play/game_key.h"
#include "play/mount_point.h"
#include "play/windows_names.h"

namespace swf::play {

// Writes 16 random bytes as two hex digits each, high half first, giving the 32 lowercase
// characters ServerSettings expects: byte 0x3f becomes "3f".
std::string MakeToken() {
  unsigned char bytes[16] = {};
  std::ifstream random("/dev/urandom", std::ios::binary);
  // A short read also fails here, and the fallback then overwrites all 16 bytes, so no partly
  // filled token results.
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

// Recurses to the nearest existing ancestor, then creates folders on the way back: with only /a
// present, /a/b/c makes /a/b first. `mode`, less the umask, applies just to folders made here;
// existing ones keep theirs.
bool MakeFolders(const std::string& dir, mode_t mode) {
  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(dir.substr(0, slash), mode)) {
    return false;
  }
  // EEXIST is success because another process may create the folder after the stat. A trailing
  // slash relies on it too: for "a/" the recursion has already made "a".
  return mkdir(dir.c_str(), mode) == 0 || errno == EEXIST;
}

namespace {

// True when `gid` is the user's private group: his primary group, named as he is, no other
// members. Systems that give each user such a group set umask 002, so his folders are group
// writable without anyone else being able to write them.
bool IsUsersPrivateGroup(gid_t gid) {
  // The name is copied because the passwd entry lives in static storage that a later lookup may
  // overwrite.
  const passwd* user = getpwuid(geteuid());
  if (user == nullptr || user->pw_gid != gid) return false;
  const std::string user_name = user->pw_name;
  const group* entry = getgrgid(gid);
  return entry != nullptr && user_name == entry->gr_name &&
         (entry->gr_mem == nullptr || entry->gr_mem[0] == nullptr);
}

}  // namespace

// Descends from `data_home` one component at a time and checks each folder before creating the
// next: "/d" with "a/b" checks /d, /d/a and /d/a/b. The first folder that fails ends the walk, and
// those already made stay.
bool MakeOwnFolders(const std::string& data_home, const std::string& below, std::string& error) {
  std::string dir = data_home;
  size_t begin = 0;
  while (true) {
    struct stat info {};
    // The stat is needed even after success, as MakeFolders accepts an existing folder whatever
    // its owner and mode.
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
    // Mode 0775 passes when the group is the user's private one; 0777 is refused whatever the
    // group.
    const bool group_writes = (info.st_mode & S_IWGRP) != 0 && !IsUsersPrivateGroup(info.st_gid);
    if ((info.st_mode & S_IWOTH) != 0 || group_writes) {
      error = "Den Ordner " + dir +
              " dürfen auch andere Benutzer beschreiben: dort legt swfhelper-play keine Daten "
              "ab. \"chmod go-w " +
              dir + "\" behebt das.";
      return false;
    }
    // Tested after the checks, so the last folder is verified too. For "a/b" `begin` goes 0, 2, 4,
    // and 4 > 3 ends the loop.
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
  // Both sources count, since $HOME may differ from the password database. Homes that don't
  // resolve are dropped; duplicates do no harm, as HomeWithin takes the first match.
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
  // The direction matters: with home /home/u, the root /home is reported, but /home/u/games is
  // not.
  for (const std::string& home : UsersHomes()) {
    if (home == root || IsUnder(home, root)) return home;
  }
  return std::nullopt;
}

// The text of the regular file at `path`, at most `limit` bytes; nullopt when it is no such file.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
  // Checking the type before opening keeps a FIFO from blocking the read. A regular file that
  // can't be opened yields an empty text, not nullopt.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string text(std::min<size_t>(limit, static_cast<size_t>(info.st_size)), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

// The nearest folder above `folder` whose autorun.inf starts the file at `path` (a real path):
// the top of a CD copied to disk. Never "/" or a home folder, nor one above it.
std::optional<std::string> AutorunFolder(const std::string& folder, const std::string& path) {
  // Starts above the movie's own folder, which ServedRoot falls back to anyway.
  for (std::string dir = FolderOf(folder); dir != "/"; dir = FolderOf(dir)) {
    // Stops instead of skipping, because every folder further up holds the same home.
    if (HomeWithin(dir)) break;
    const std::optional<std::string> inf = FindWindowsName(dir, "autorun.inf");
    const std::optional<std::string> text =
        inf ? ReadSmallFile(dir + "/" + *inf, 64 * 1024) : std::nullopt;
    const std::optional<std::string> command = text ? AutorunCommand(*text) : std::nullopt;
    if (!command) continue;
    for (const std::string& candidate : StartFileCandidates(*command)) {
      const std::optional<std::string> found = FindWindowsName(dir, candidate);
      // Resolved before comparing, since `path` is a real path and the name found may be a link.
      // An autorun.inf that starts something else doesn't end the search upwards.
      if (found && RealPath(dir + "/" + *found) == path) return dir;
    }
  }
  return std::nullopt;
}

constexpr char kMovedOut[] =
    ": seine Seite könnte jede Datei dieses Ordners laden. Bitte den Film in einen eigenen "
    "Ordner legen, oder mit --allow-home trotzdem spielen.";

// The served root, or nullopt and `error`.
std::optional<std::string> ServedRoot(const MovieSource& source, const PlaceOptions& options,
                                      std::string& error) {
  // The first source that fits wins: --root, the start folder, an autorun.inf above, the image's
  // mount point, then the movie's folder. Only an unsuitable --root is an error; the others fall
  // through to the next.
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
  if (std::optional<std::string> top = AutorunFolder(folder, source.path)) return top;
  // A table given in the options replaces the system's, even when it is empty.
  std::optional<std::string> mountinfo = options.mountinfo;
  if (!mountinfo) {
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    mountinfo = text.str();
  }
  if (std::optional<std::string> point = ImageMountPoint(*mountinfo, folder)) return point;
  return folder;
}

// True when files can be made in `dir` and its permission bits let the user write it.
bool Writable(const std::string& dir) { return FolderWritable(dir) && UserMayWrite(dir); }

}  // namespace

std::optional<Places> PlacesFor(const MovieSource& source, const PlaceOptions& options,
                                std::string& error) {
  const std::string& folder = source.folder;
  if (folder == "/") {
    error =
        "Ein Film direkt im Wurzelordner / wird nicht gespielt: bitte den Film in einen eigenen "
        "Ordner legen.";
    return std::nullopt;
  }
  const std::optional<std::string> root = ServedRoot(source, options, error);
  if (!root) return std::nullopt;
  // Can happen though the movie lies deeper, for example with --root /. The splitting below relies
  // on this check: with root "/", the cut for `movie_below` would turn "/a/b" into "/b".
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
  // Root /m/cd with the movie in /m/cd/data/films gives parent "/m", name "cd" and `movie_below`
  // "data/films". For root /cd the parent is empty.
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
    // Resolved only after MakeFolders, because the folder may not have existed before.
    places.mirror_root = RealPath(options.data_dir).value_or("");
    if (places.mirror_root.empty()) {
      error = "Der Datenordner " + options.data_dir + " lässt sich nicht anlegen.";
      return std::nullopt;
    }
    return places;
  }
  // The parent folder counts too, because settings are written beside the movie's folder: for
  // /g/film, to /g/filmconfig.dat.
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
  const std::string game = "swfhelper/" + GameKey(source.served_name, source.movie);
  // Only names the paths; unlike the read-only case below, nothing is created here.
  if (!read_only) {
    places.mirror_root = *data_home + "/" + game;
    places.mirror_name = kMirrorName;
    places.in_place = true;
    places.data_home = *data_home;
    return places;
  }
  // A data folder an older version made, keyed by the folder's path, is still the game's.
  std::string below = "swfhelper/" + MangleFolder(folder);
  std::string mirror_name = movie_folder_name;
  if (!IsDirectory(*data_home + "/" + below)) {
    below = game;
    mirror_name = kMirrorName;
  }
  // Creates down to the mirror subfolder, while `mirror_root` below stops one level higher, at the
  // game's folder.
  if (!MakeOwnFolders(*data_home, below + "/" + mirror_name, error)) return std::nullopt;
  const std::optional<std::string> mirror_root = RealPath(*data_home + "/" + below);
  if (!mirror_root) {
    error = "Der Datenordner " + *data_home + "/" + below + " lässt sich nicht anlegen.";
    return std::nullopt;
  }
  places.mirror_root = *mirror_root;
  // Left empty when the subfolder bears the movie folder's own name, as it does with --data.
  places.mirror_name = mirror_name == movie_folder_name ? "" : mirror_name;
  return places;
}

std::string WhereFilesText(const Places& places) {
  const std::string movie_folder = places.MovieFolder();
  std::string text;
  if (!places.movie_below.empty()) {
    text += "Der Film darf alle Dateien unter " + places.Folder() + "/ laden.\n";
  }
  // An empty `mirror_root` means a writable movie folder but no data home. With `in_place` there
  // is a mirror, yet it takes only copies of read-only files, so both cases name the movie's
  // folder.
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

}  // namespace swf::play
