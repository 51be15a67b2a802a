#include "play/movie/autorun.h"

#include <unistd.h>

#include <vector>

#include "play/files/places.h"
#include "play/files/small_file.h"
#include "play/files/windows_names.h"
#include "play/movie/image/image_files.h"
#include "play/movie/mount_point.h"
#include "play/movie/movie_source.h"

namespace swf::play {
namespace {

bool IsRegularFile(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) return ImageIsFile(*place);
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool TrustedOwner(uid_t owner) { return owner == geteuid() || owner == 0; }

// True when a user other than the owner may write what `info` describes: everyone, or a group
// that is not the user's private one.
bool OthersMayWrite(const struct stat& info) {
  return (info.st_mode & S_IWOTH) != 0 ||
         ((info.st_mode & S_IWGRP) != 0 && !IsUsersPrivateGroup(info.st_gid));
}

// Why the folders from `root` down to `movie_folder` could hold what another user put there;
// nullopt when they cannot.
std::optional<std::string> FoldersDistrust(const std::string& root,
                                           const std::string& movie_folder) {
  std::vector<std::string> folders = {root};
  if (IsUnder(movie_folder, root)) {
    for (std::string dir = movie_folder; dir != root; dir = FolderOf(dir)) folders.push_back(dir);
  } else if (movie_folder != root) {
    folders.push_back(movie_folder);
  }
  for (const std::string& dir : folders) {
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0) return "der Ordner " + dir + " lässt sich nicht prüfen";
    if (!TrustedOwner(info.st_uid)) {
      return "der Ordner " + dir + " gehört einem anderen Benutzer";
    }
    if (info.st_uid != geteuid() && OthersMayWrite(info)) {
      return "den Ordner " + dir + " dürfen auch andere Benutzer beschreiben";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Autorun> FindAutorun(const std::string& folder) {
  const std::optional<std::string> name = FindWindowsName(folder, "autorun.inf");
  if (!name) return std::nullopt;
  Autorun autorun;
  autorun.inf = (folder == "/" ? "" : folder) + "/" + *name;
  const std::optional<SmallFile> file = ReadSmallFile(autorun.inf);
  if (!file) return std::nullopt;
  autorun.info = file->info;
  if (file->too_large) {
    autorun.note = "Die Datei " + autorun.inf + " ist größer als " + SizeText(kSmallFileLimit) +
                   " und bleibt unbeachtet: so groß ist keine autorun.inf.\n";
    return autorun;
  }
  const std::optional<std::string> command = AutorunCommand(file->bytes);
  if (!command) return autorun;
  autorun.command = *command;
  for (const std::string& candidate : StartFileCandidates(*command)) {
    const std::optional<std::string> found = FindWindowsName(folder, candidate);
    if (found && IsRegularFile(folder + "/" + *found)) {
      autorun.start = (folder == "/" ? "" : folder) + "/" + *found;
      break;
    }
  }
  return autorun;
}

std::optional<std::string> AutorunDistrust(const Autorun& autorun, const std::string& root,
                                           const std::string& movie_folder,
                                           const std::optional<std::string>& mountinfo) {
  // In a disc image or archive it can name nothing outside the image, which is served whole
  // anyway, and nobody can change it there: as on a CD.
  if (InImage(root) && InImage(movie_folder)) return std::nullopt;
  std::optional<std::string> reason;
  if (!TrustedOwner(autorun.info.st_uid)) {
    reason = "sie gehört einem anderen Benutzer";
  } else if (OthersMayWrite(autorun.info)) {
    reason = "auch andere Benutzer dürfen sie beschreiben";
  } else {
    reason = FoldersDistrust(root, movie_folder);
  }
  if (!reason) return std::nullopt;
  std::string note;
  const std::string text = mountinfo ? *mountinfo : ReadMountInfo(note);
  const std::optional<std::string> cd = ImageMountPoint(text, root);
  if (cd && ImageMountPoint(text, movie_folder) == cd) return std::nullopt;
  return reason;
}

std::string AutorunIgnoredLine(const std::string& inf, const std::string& reason) {
  return "Die Datei " + inf + " bleibt unbeachtet: " + reason +
         ". Eine autorun.inf gilt nur, wenn sie und ihre Ordner dem Benutzer oder root gehören "
         "und kein anderer sie beschreiben darf, oder wenn sie auf einer CD liegt.\n";
}

}  // namespace swf::play
