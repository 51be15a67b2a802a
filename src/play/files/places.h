#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "bridge/list_name.h"
#include "bridge/write_rule.h"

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

// The user's data home, where the folder that receives the helper's writes for a movie folder
// nobody may write is made (`<data home>/swfhelper/<MangleFolder(folder)>`): $XDG_DATA_HOME when it
// is absolute, else $HOME/.local/share when HOME is absolute, else <the home folder the password
// database gives>/.local/share; nullopt when the user has none. Never a shared folder such as /tmp
// by default.
std::optional<std::string> DataHome();

// `text` with every byte but [A-Za-z0-9._-] and those in `also_plain` as "%XX" (upper-case hex).
std::string PercentEncode(std::string_view text, std::string_view also_plain = {});

// `folder` as one file name: every byte but [A-Za-z0-9._-] as "%XX", the leading "/" dropped.
std::string MangleFolder(std::string_view folder);

// `path` with every link, "." and ".." resolved (realpath), or nullopt when it does not exist.
std::optional<std::string> RealPath(const std::string& path);

// True when the absolute `path` lies below the folder `dir` (not `dir` itself).
bool IsUnder(std::string_view path, std::string_view dir);

// The last part of `path`, after its last "/".
std::string_view BaseName(std::string_view path);

// `path` (`folder`, below it or beside it) with every part after `folder`'s parent spelt as on
// disk (FindWindowsName; a last part that does not exist stays as given); `path` itself when a
// part is hidden or a folder on the way is missing.
std::string SpeltAsOnDisk(const std::string& folder, const std::string& path);

// The folder part of the absolute `path` ("/" for a name directly in the root).
std::string FolderOf(const std::string& path);

// True when `gid` is the user's private group: his primary group, named as he is, no other
// members. Systems that give each user such a group set umask 002, so his folders are group
// writable without anyone else being able to write them.
bool IsUsersPrivateGroup(gid_t gid);

// True when files can be made in `dir` (checked by making one and removing it).
bool FolderWritable(const std::string& dir);

// True when writing `path` (inside the work folder or beside it) cannot lead out of those
// places through a link: its folder, where it exists, resolves to the work folder's (or, for a
// beside-file, to the parent's), and a link at `path` itself resolves there as well.
bool WriteStaysInside(const Places& places, const std::string& path);

// True when what is at `path` may be replaced by the helper's text (IsVariableText in
// bridge/write_rule.h): nothing, an empty file, or variable text. Anything else (a movie, a
// picture, a link to nothing, what is no regular file or cannot be read) is not.
bool HoldsWritableContent(const std::string& path);

// False when the file at `path` exists and the user may not write it: its permission bits leave
// him no write (read as Windows reads its read-only attribute, so root too), or the system says
// so (a read-only medium, an access list). A file copied from a CD keeps such bits.
bool UserMayWrite(const std::string& path);

// The file an exec means by `path` (the helper's path rule applied in the work folder), as
// Windows would open it: every part spelt as on disk, without regard to case (FindWindowsName;
// the movie's own spelling first, then the mirror's), so the movie, the helper and the server
// agree on one file. With an in-place mirror, the mirror's copy when there is one or when the user
// may not write the movie's file. Names nothing resolves (hidden ones) stay as given.
std::string ExecTarget(const Places& places, const std::string& path);

// How an exec may write the file at `path` (the helper's path rule applied in the work folder).
enum class ExecWrite {
  kAllowed,
  kOutside,  // leaves the served places: "Ungültiger Dateiname"
  kRefused,  // a name or a file no exec may write: "Dateizugriff verweigert"
};
// `path` is the work folder's or, with an in-place mirror, the mirror's (ExecTarget).
// kOutside unless the name after the work folder passes ListNameAllowed and the write stays
// inside (WriteStaysInside); kRefused when the bridges' write rule (MayWrite) refuses the name,
// the name of the file a link there leads to, or the content of the file the helper would
// replace (in a mirror not yet written there: the movie's own copy; HoldsWritableContent).
ExecWrite ExecWriteFor(const Places& places, const std::string& path);

}  // namespace swf::play
