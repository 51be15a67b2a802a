#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/files/places.h"
#include "play/movie/movie_source.h"

namespace swf::play {

// 32 lowercase hex characters from the system's random source (128 bits).
std::string MakeToken();

// Makes `dir` and the folders above it that are missing, each with `mode` (less the umask);
// false when it cannot.
bool MakeFolders(const std::string& dir, mode_t mode = 0777);

// Makes the folders `below` ("a/b/c") under `data_home` where they are missing (with data_home
// itself and the folders above it), new ones only for their owner (0700), and checks each of
// data_home and those below: a folder that belongs to another user, or that group or others may
// write, is refused (another user could put files there that the server would serve, or read
// what it writes). False and a German `error` naming the folder then, or when one cannot be made.
bool MakeOwnFolders(const std::string& data_home, const std::string& below, std::string& error);

// The name of the movie folder's copy in a data folder keyed by the game (GameKey): the same
// wherever the movie lies, so the copy is found again.
inline constexpr char kMirrorName[] = "Filmordner";

// The file in a game's data folder that names the movie the folder belongs to: its SHA-256
// (MovieSha256) on one line. Hidden, so neither the movie nor the page ever reaches it.
inline constexpr char kGameRecordName[] = ".swfhelper-film";

// The movie the data folder `dir` belongs to, by its record: its SHA-256; "" when the folder has
// no record (one an earlier version made, or a new one); nullopt when the record cannot be read.
std::optional<std::string> GameFolderMovie(const std::string& dir);

// Makes the data folder `dir` (there already) the movie's with SHA-256 `sha256` when it has no
// record yet; true when it is that movie's then, false when it is another's (or cannot be
// recorded).
bool ClaimGameFolder(const std::string& dir, const std::string& sha256);

// How the user asked for the movie's places.
struct PlaceOptions {
  std::string data_dir;  // --data: every write goes there
  std::string root;      // --root: the served root, the movie's folder or one above it
  bool allow_home = false;
  // The text of /proc/self/mountinfo; nullopt: read it.
  std::optional<std::string> mountinfo;
};

// The places of `source` (see movie_source.h):
// - the served root: `options.root` (refused with a German message when it is not the movie's
//   folder or one above it), else the folder the user gave, else the nearest folder above the
//   movie's whose autorun.inf starts the movie's file and may decide so (AutorunDistrust: a CD
//   copied to disk; never a home folder or above; `notes` of the places says which were not
//   followed and why), else the mount point of the CD the movie lies on (ImageMountPoint), else
//   the movie's folder;
// - the mirror: `options.data_dir` when given; else, when the movie's folder or its parent
//   cannot be written, the game's data folder `<data home>/swfhelper/<GameKey>` (kMirrorName the
//   folder's copy in it, made by MakeOwnFolders); else, in place, the game's data folder for the
//   files the user may not write there, made at the first such write. The game's data folder is
//   the movie's alone (ClaimGameFolder): one whose record names the movie; else one an older
//   version made, named by the movie folder's path (`swfhelper/<MangleFolder(folder)>`, for a
//   folder that cannot be written) or by Crc32GameKey, that no movie has claimed yet (it is
//   claimed now); else the one of GameKey. A folder another movie claimed is never used.
// A root that is "/" or holds the user's home folder (unless `allow_home`) is refused: its page
// could load every file there. nullopt and a German `error` when it is refused or the mirror
// cannot be had.
std::optional<Places> PlacesFor(const MovieSource& source, const PlaceOptions& options,
                                std::string& error);

// The start-up lines (German, each ending in "\n") that say in plain words what was not followed
// (the places' notes), where the files of this game are, what the movie may load, and that the
// program ends when the page is closed.
std::string WhereFilesText(const Places& places);

// The folder the game's lists and settings are written to, as the page names it: the movie's
// folder when the helper writes there (copies of read-only files aside, which the start-up lines
// name), else the game's data folder.
std::string ScoresFolder(const Places& places);

}  // namespace swf::play
