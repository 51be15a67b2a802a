#pragma once

#include <optional>
#include <string>

#include "play/files/disk.h"

namespace swf::play {

// The autorun.inf of a folder (a CD's top, or a CD copied to disk) and the file it starts.
struct Autorun {
  std::string inf;      // its path: the folder and its name as on disk
  FileFacts facts;      // of the file read (its owner and mode)
  std::string command;  // what its open= (else shellexecute=) names; empty when nothing
  // The file the command starts (StartFileCandidates, each looked up as Windows would), a path
  // below the folder; nullopt when none of them is a regular file there.
  std::optional<std::string> start;
  // A German start-up line when the file was not read: it is larger than kSmallFileLimit.
  std::string note;
};

// The autorun.inf in `folder` (a regular file, its name in any case), read in at most
// kSmallFileLimit bytes; nullopt when there is none or it cannot be read.
std::optional<Autorun> FindAutorun(const std::string& folder);

// Whether `autorun`, in the folder `root`, may decide what is played and what is served for the
// movie in `movie_folder` (root, below it, or, through a link, elsewhere): nullopt when it may,
// else the German reason why not. It may when it lies on a CD or its image (ImageMountPoint of
// `mountinfo`, read from /proc/self/mountinfo when nullopt: the same mount holds root and the
// movie's folder), else only when nobody but the user and root could have put it there: the file
// belongs to the user or root and nobody else may write it, and root and every folder from it
// down to the movie's belong to the user or root, those of root writable by nobody else. (A
// shared folder such as /tmp is root's and everyone's: another user's autorun.inf there would
// make all of it the movie's.)
std::optional<std::string> AutorunDistrust(const Autorun& autorun, const std::string& root,
                                           const std::string& movie_folder,
                                           const std::optional<std::string>& mountinfo);

// The start-up line (German, ending in "\n") that says the autorun.inf at `inf` is not followed
// and why (`reason`, as AutorunDistrust gives it).
std::string AutorunIgnoredLine(const std::string& inf, const std::string& reason);

}  // namespace swf::play
