#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/movie_source.h"
#include "play/places.h"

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
//   movie's whose autorun.inf starts the movie's file (a CD copied to disk; never a home folder
//   or above), else the mount point of the CD the movie lies on (ImageMountPoint), else the
//   movie's folder;
// - the mirror: `options.data_dir` when given; else, when the movie's folder or its parent
//   cannot be written, the game's data folder `<data home>/swfhelper/<GameKey>` (kMirrorName the
//   folder's copy in it, made by MakeOwnFolders), or the one an older version made
//   (`swfhelper/<MangleFolder(folder)>`) when that exists; else, in place, the game's data folder
//   for the files the user may not write there, made at the first such write.
// A root that is "/" or holds the user's home folder (unless `allow_home`) is refused: its page
// could load every file there. nullopt and a German `error` when it is refused or the mirror
// cannot be had.
std::optional<Places> PlacesFor(const MovieSource& source, const PlaceOptions& options,
                                std::string& error);

// The start-up lines (German, each ending in "\n") that say in plain words where the files of this
// game are, what the movie may load, and that the program ends when the page is closed.
std::string WhereFilesText(const Places& places);

}  // namespace swf::play
