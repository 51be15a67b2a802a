#pragma once

// The questions swfhelper-play asks the disk, answered in one place (disk.cpp, with small_file.cpp
// and user.cpp the only files of play that talk to the system about files). A path that lies in a
// disc image or archive (InImage) is answered from the image where the question makes sense there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace swf::play {

enum class FileKind { kMissing, kFile, kFolder, kLink, kOther };

// Whether a question about a link is about the link or about what it leads to.
enum class Links { kFollow, kNoFollow };

// What the system tells about a file: its kind, owner and permissions, size and age.
struct FileFacts {
  FileKind kind = FileKind::kMissing;
  bool owner_is_user = false;  // it belongs to the user the program runs as
  bool owner_is_root = false;
  // Someone other than its owner may write it: everyone, or a group that is not the user's
  // private one (IsUsersPrivateGroup).
  bool others_may_write = false;
  unsigned mode = 0;  // the permission bits (07777)
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
};

// The facts of what is at `path` on disk (not in an image), nullopt when nothing is there or the
// system does not say.
std::optional<FileFacts> FactsOf(const std::string& path, Links links = Links::kFollow);

// True when anything is at `path`, a link to nothing too (in an image: an entry of that name).
bool Exists(const std::string& path);
// True when no entry of that name is there (but the folders on the way are; in an image: no
// entry of that name). A link to nothing is something.
bool NothingAt(const std::string& path);
// True when `path` is a folder (links followed; in an image: a folder of it).
bool IsFolder(const std::string& path);
// True when `path` is a regular file (links followed; in an image: a file of it).
bool IsRegularFile(const std::string& path);

// `path` with every link, "." and ".." resolved, or nullopt when it does not exist. A name in an
// image holds no links: it is its own real path.
std::optional<std::string> RealPath(const std::string& path);

// What the link at `path` holds, nullopt when it is no link.
std::optional<std::string> LinkTarget(const std::string& path);

// The whole regular file at `path` (not in an image), read straight into one string of its
// size; nullopt when it is no regular file or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes `text` as a new file at `path` that only the user may read or write (0600). Nothing in
// the file's place is followed or replaced: a file or link there already is refused. Throws the
// platform's Failure (AccessDenied for a name taken, else as the system's error reads); nothing
// is left behind then.
void WritePrivateFile(const std::string& path, std::string_view text);

// Makes the folder `dir` (its parent must exist) with `mode`; true when it was made or a folder
// is there already.
bool MakeFolder(const std::string& dir, unsigned mode);
// Makes the folder `dir` and the folders on the way to it with `mode`; true when it is a folder.
bool MakeFolders(const std::string& dir, unsigned mode = 0777);

// Gives the file at `existing` the further name `name` (a hard link); false when that name is
// taken or the system refuses.
bool AddName(const std::string& existing, const std::string& name);
// Removes the file (or link) at `path`; false when nothing was removed.
bool RemoveFile(const std::string& path);
// Removes the folder `dir` when it is empty.
bool RemoveEmptyFolder(const std::string& dir);

// True when files can be made in `dir` (checked by making one and removing it).
bool FolderWritable(const std::string& dir);

// False when the file at `path` exists and the user may not write it: its permission bits leave
// him no write (read as Windows reads its read-only attribute, so root too), or the system says
// so (a read-only medium, an access list). A file copied from a CD keeps such bits. A path in an
// image is never writable.
bool UserMayWrite(const std::string& path);

}  // namespace swf::play
