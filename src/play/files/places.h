#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "play/files/content_sniff.h"
#include "play/files/disk.h"
#include "play/files/paths.h"
#include "play/files/url_encoding.h"
#include "play/files/user.h"

namespace swf::play {

// Where a movie's files live. The served root is `<parent>/<folder_name>`: every file below it may
// be loaded (a CD's layout, `flash/quiz.swf` loading `../daten/fragen.txt`); without a root of its
// own it is the movie's folder. The movie's folder is `movie_below` below the root. The helper's
// path rule (current directory + name) writes below the movie's folder and beside it (in its
// parent, named after it: `<movie folder>config.dat`). When writes go elsewhere, the mirror holds
// the copy of the movie's folder, `<mirror_root>/<mirror name>`, and its beside-files next to it.
struct Places {
  std::string parent;       // the root's parent, absolute, without a trailing "/" (empty for "/")
  std::string folder_name;  // the root's own name
  std::string movie_below;  // the movie's folder below the root ("a/b"), empty: the root itself
  std::string mirror_root;  // empty when the helper writes in the movie's folder itself
  std::string mirror_name;  // the movie folder's copy in mirror_root; empty: its own name
  // With a mirror: the helper still writes in the movie's folder, and only a file the user may
  // not write there (UserMayWrite) is written as a copy in the mirror.
  bool in_place = false;
  // When set, the mirror is made only when a first copy is written, below this data home with
  // MakeOwnFolders (see setup.h).
  std::string data_home;
  // The SHA-256 of the movie (MovieSha256) the data folder below data_home is made for: it is
  // recorded there when the folder is made (ClaimGameFolder).
  std::string movie_sha256;
  // German start-up lines, each ending in "\n", about what was not followed in finding these
  // places (an autorun.inf that may not decide, see AutorunDistrust).
  std::string notes;

  // The served root.
  std::string Folder() const { return parent + "/" + folder_name; }
  std::string MovieFolder() const {
    return movie_below.empty() ? Folder() : Folder() + "/" + movie_below;
  }
  // The movie folder's copy in the mirror (empty without a mirror).
  std::string MirrorFolder() const;
  // The folder commands run in: the movie's folder or its mirror.
  std::string WorkFolder() const {
    return mirror_root.empty() || in_place ? MovieFolder() : MirrorFolder();
  }
  // Where the movie's own copy of a file is, for `path` in the mirror (below the mirror folder or
  // beside it), spelt as on disk (ExecTarget); nullopt for other paths.
  std::optional<std::string> OriginalOf(std::string_view path) const;
  // Where the mirror's copy of `path` is, for `path` below the movie's folder or beside it (a
  // beside-file's name may start with the folder's in another case); nullopt for other paths or
  // without a mirror.
  std::optional<std::string> MirrorOf(std::string_view path) const;
};

// `path` (`folder`, below it or beside it) with every part after `folder`'s parent spelt as on
// disk (FindWindowsName; a last part that does not exist stays as given); `path` itself when a
// part is hidden or a folder on the way is missing.
std::string SpeltAsOnDisk(const std::string& folder, const std::string& path);

}  // namespace swf::play
