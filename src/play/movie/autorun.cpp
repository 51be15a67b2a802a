/*
 * Finds a folder's autorun.inf, works out which file its command starts, and judges whether
 * another user could have tampered with it. FindAutorun only gathers: path, owner and write facts,
 * command and start file, without judging them. AutorunDistrust takes that result and returns a
 * reason, or nullopt when the file may count. AutorunIgnoredLine puts such a reason into a German
 * sentence, so reasons are clauses without a capital or full stop.
 */
#include "play/movie/autorun.h"

#include <vector>

#include "play/files/places.h"
#include "play/files/small_file.h"
#include "play/files/windows_names.h"
#include "play/movie/image/image_files.h"
#include "play/movie/mount_point.h"
#include "play/movie/movie_source.h"

namespace swf::play {
namespace {

bool TrustedOwner(const FileFacts& facts) { return facts.owner_is_user || facts.owner_is_root; }

// Why the folders from `root` down to `movie_folder` could hold what another user put there;
// nullopt when they cannot.
std::optional<std::string> FoldersDistrust(const std::string& root,
                                           const std::string& movie_folder) {
  std::vector<std::string> folders = {root};
  if (IsUnder(movie_folder, root)) {
    // Climbs from the movie's folder and stops just below the root, which is already listed: for
    // root /a and movie folder /a/b/c it adds /a/b/c, then /a/b. The IsUnder check guarantees that
    // the climb meets the root.
    for (std::string dir = movie_folder; dir != root; dir = FolderOf(dir)) folders.push_back(dir);
  } else if (movie_folder != root) {
    folders.push_back(movie_folder);
  }
  for (const std::string& dir : folders) {
    const std::optional<FileFacts> facts = FactsOf(dir);
    if (!facts) return "der Ordner " + dir + " lässt sich nicht prüfen";
    if (!TrustedOwner(*facts)) {
      return "der Ordner " + dir + " gehört einem anderen Benutzer";
    }
    if (!facts->owner_is_user && facts->others_may_write) {
      return "den Ordner " + dir + " dürfen auch andere Benutzer beschreiben";
    }
  }
  return std::nullopt;
}

}  // namespace

// Returns nullopt when there is no such file or it cannot be read. A file that is too large gives
// a result with only path, facts and note; one without a command has no start file either.
std::optional<Autorun> FindAutorun(const std::string& folder) {
  const std::optional<std::string> name = FindWindowsName(folder, "autorun.inf");
  if (!name) return std::nullopt;
  Autorun autorun;
  autorun.inf = (folder == "/" ? "" : folder) + "/" + *name;
  const std::optional<SmallFile> file = ReadSmallFile(autorun.inf);
  if (!file) return std::nullopt;
  autorun.facts = file->facts;
  if (file->too_large) {
    autorun.note = "Die Datei " + autorun.inf + " ist größer als " + SizeText(kSmallFileLimit) +
                   " und bleibt unbeachtet: so groß ist keine autorun.inf.\n";
    return autorun;
  }
  const std::optional<std::string> command = AutorunCommand(file->bytes);
  if (!command) return autorun;
  autorun.command = *command;
  // The first candidate that exists as a regular file wins; if none does, the command is kept and
  // `start` stays unset.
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
  if (!TrustedOwner(autorun.facts)) {
    reason = "sie gehört einem anderen Benutzer";
  } else if (autorun.facts.others_may_write) {
    reason = "auch andere Benutzer dürfen sie beschreiben";
  } else {
    reason = FoldersDistrust(root, movie_folder);
  }
  // The mount table is consulted only once there is an objection, since a CD can only lift one.
  if (!reason) return std::nullopt;
  std::string note;
  const std::string text = mountinfo ? *mountinfo : ReadMountInfo(note);
  const std::optional<std::string> cd = ImageMountPoint(text, root);
  // Both folders must lie on the same CD. Testing `cd` first matters: two nullopts compare equal
  // and would lift the objection for ordinary file systems.
  if (cd && ImageMountPoint(text, movie_folder) == cd) return std::nullopt;
  return reason;
}

std::string AutorunIgnoredLine(const std::string& inf, const std::string& reason) {
  return "Die Datei " + inf + " bleibt unbeachtet: " + reason +
         ". Eine autorun.inf gilt nur, wenn sie und ihre Ordner dem Benutzer oder root gehören "
         "und kein anderer sie beschreiben darf, oder wenn sie auf einer CD liegt.\n";
}

}  // namespace swf::play
