/*
 * Answers questions about paths and does the basic file work for the rest of the program. The
 * existence, kind and small-file queries first ask InImage and answer from the image's tree if the
 * path lies in one; FactsOf, ReadWholeFile and the calls that create or remove go straight to the
 * system. FactsFrom turns a stat result into facts for real files and image files alike. Failure
 * is mostly reported as false or nullopt, but WritePrivateFile throws.
 */
#include "play/files/disk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/failure.h"
#include "platform/posix/errors_posix.h"
#include "play/files/small_file.h"
#include "play/files/user.h"
#include "play/movie/image/image_files.h"

namespace swf::play {
namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kFile;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  // Seen only after lstat; stat has already followed the link.
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

bool InUsersGroups(gid_t gid) {
  // Asked separately because getgroups need not list the effective group.
  if (gid == getegid()) return true;
  // A size of 0 only asks for the number of groups, which sizes the buffer. If the second call
  // fails it returns -1, the loop does not run and the answer is false.
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<size_t>(i)] == gid) return true;
  }
  return false;
}

FileFacts FactsFrom(const struct stat& info) {
  FileFacts facts;
  facts.kind = KindOf(info.st_mode);
  facts.owner_is_user = info.st_uid == geteuid();
  facts.owner_is_root = info.st_uid == 0;
  // Group write access counts as others' unless the group is the user's private one: 0664 with a
  // private group gives false, 0666 gives true either way.
  facts.others_may_write = (info.st_mode & S_IWOTH) != 0 ||
                           ((info.st_mode & S_IWGRP) != 0 && !IsUsersPrivateGroup(info.st_gid));
  // Keeps the permission, set-id and sticky bits and drops the file type, which is in `kind`.
  facts.mode = info.st_mode & 07777;
  facts.size = static_cast<uint64_t>(info.st_size);
  facts.modified = static_cast<int64_t>(info.st_mtime);
  return facts;
}

// A file in a disc image or archive: the image is read-only, so its owner and mode are the
// image file's own, as on a mounted disc.
std::optional<SmallFile> ReadSmallImageFile(const ImagePlace& place, size_t limit) {
  const std::optional<Tree::Entry> entry = place.tree->Stat(place.inside);
  if (!entry || entry->kind != Tree::Kind::kFile) return std::nullopt;
  struct stat info {};
  if (stat(place.image.c_str(), &info) != 0) return std::nullopt;
  // The mask leaves only read bits, 0755 becoming 0444, so others_may_write is false for a file in
  // an image.
  info.st_mode = S_IFREG | (info.st_mode & 0444);
  info.st_size = static_cast<off_t>(entry->size);
  SmallFile file;
  file.facts = FactsFrom(info);
  std::string error;
  std::optional<std::string> bytes = place.tree->Read(place.inside, 0, limit, error);
  if (!bytes) return std::nullopt;
  file.bytes = std::move(*bytes);
  // Judged by the entry's full size, because the read above stops at the limit.
  file.too_large = entry->size > limit;
  return file;
}

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<FileFacts> FactsOf(const std::string& path, Links links) {
  struct stat info {};
  const int result =
      links == Links::kFollow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (result != 0) return std::nullopt;
  return FactsFrom(info);
}

bool Exists(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) {
    return place->tree->Stat(place->inside).has_value();
  }
  struct stat info {};
  // lstat does not follow links, so a link to nothing counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

bool NothingAt(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) {
    return !place->tree->Stat(place->inside).has_value();
  }
  struct stat info {};
  // Not simply the opposite of Exists: if the path cannot be examined, for example for lack of
  // permission, both are false. Only ENOENT proves that the name is free.
  return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

bool IsFolder(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) return ImageIsFolder(*place);
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) return ImageIsFile(*place);
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> RealPath(const std::string& path) {
  // A path inside an image means nothing to realpath, so it is returned unchanged once the entry
  // is found.
  if (const std::optional<ImagePlace> place = InImage(path)) {
    if (!place->tree->Stat(place->inside)) return std::nullopt;
    return path;
  }
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result(real);
  free(real);
  return result;
}

std::optional<std::string> LinkTarget(const std::string& path) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  if (length < 0) return std::nullopt;
  // readlink writes no terminating zero, so the length it returns bounds the string.
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string bytes;
  bool read_all = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // The size is fixed here: bytes appended to the file later are not read, and the resize at the
  // end cuts the unused rest if the file shrank.
  if (read_all) bytes.resize(static_cast<size_t>(info.st_size));
  size_t have = 0;
  while (read_all && have < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) read_all = got == 0;  // a file cut short while read is what is there
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  close(fd);
  if (!read_all) return std::nullopt;
  bytes.resize(have);
  return bytes;
}

std::optional<SmallFile> ReadSmallFile(const std::string& path, size_t limit) {
  if (const std::optional<ImagePlace> place = InImage(path)) {
    return ReadSmallImageFile(*place, limit);
  }
  // Non-blocking, so that a pipe in the file's place cannot hold the program.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  SmallFile file;
  struct stat info {};
  // /proc files tell no size: the reads say when the file ends.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  file.facts = FactsFrom(info);
  constexpr size_t kStep = 16 * 1024;
  char buffer[kStep];
  while (true) {
    const ssize_t got = read(fd, buffer, kStep);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    // The bytes held never exceed the limit, so this cannot wrap. With limit 1 and a 5-byte file,
    // one byte is kept and too_large is set; a file of exactly the limit ends at the next read
    // with too_large unset.
    const size_t room = limit - file.bytes.size();
    if (static_cast<size_t>(got) > room) {
      file.bytes.append(buffer, room);
      file.too_large = true;
      break;
    }
    file.bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return file;
}

void WritePrivateFile(const std::string& path, std::string_view text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // O_EXCL makes a name that is already taken, even by a link, an error, so an existing file is
    // never overwritten.
    if (errno == EEXIST) throw Failure::AccessDenied();
    posix::Fail(path, posix::Side::kWrite);
  }
  size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk instead of being
      // retried forever.
      error = wrote < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(wrote);
  }
  // Some file systems report a failed write only at close. An earlier error is kept, as it is the
  // cause.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(path.c_str());
    // The saved error is passed on because unlink may have changed errno.
    posix::Fail(path, posix::Side::kWrite, error);
  }
}

bool MakeFolder(const std::string& dir, unsigned mode) {
  return mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
}

bool MakeFolders(const std::string& dir, unsigned mode) {
  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const size_t slash = dir.rfind('/');
  // Parents come first: for "/a/b/c" where only "/a" exists, the recursion stops at "/a", then
  // "/a/b" and "/a/b/c" are made. Testing slash > 0 ends it below the root.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(dir.substr(0, slash), mode)) {
    return false;
  }
  // EEXIST is accepted because another process may have made the folder since the stat above.
  return mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
}

bool AddName(const std::string& existing, const std::string& name) {
  // A hard link: it fails if `name` exists, so it never replaces a file, and both names must be on
  // the same file system.
  return link(existing.c_str(), name.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& dir) { return rmdir(dir.c_str()) == 0; }

bool FolderWritable(const std::string& dir) {
  if (access(dir.c_str(), W_OK) != 0) return false;
  // access alone can differ from what a real write meets, so a file is created as proof. The
  // process number keeps simultaneous probes apart.
  const std::string probe = dir + "/.swfhelper-play-probe-" + std::to_string(getpid());
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool UserMayWrite(const std::string& path) {
  if (InImage(path)) return false;  // an image is read-only by nature
  struct stat info {};
  std::string at = path;
  if (stat(at.c_str(), &info) != 0) {
    // For a path that cannot be examined, its folder decides, as creating a file needs write
    // access there.
    at = FolderPart(path);
    if (stat(at.c_str(), &info) != 0) return true;
  }
  // Only one class of bits counts, the first that fits, as in the system's own check: an owner
  // facing mode 0466 may not write although group and others may. The bits are tested besides
  // access because access usually grants root everything; access in turn notices a read-only
  // mount.
  mode_t bit = S_IWOTH;
  if (info.st_uid == geteuid()) {
    bit = S_IWUSR;
  } else if (InUsersGroups(info.st_gid)) {
    bit = S_IWGRP;
  }
  return (info.st_mode & bit) != 0 && access(at.c_str(), W_OK) == 0;
}

}  // namespace swf::play
