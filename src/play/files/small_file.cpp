#include "play/files/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "play/movie/image/image_files.h"

namespace swf::play {
namespace {

// A file in a disc image or archive: the image is read-only, so its owner and mode are the
// image file's own, as on a mounted disc.
std::optional<SmallFile> ReadSmallImageFile(const ImagePlace& place, size_t limit) {
  const std::optional<Tree::Entry> entry = place.tree->Stat(place.inside);
  if (!entry || entry->kind != Tree::Kind::kFile) return std::nullopt;
  SmallFile file;
  if (stat(place.image.c_str(), &file.info) != 0) return std::nullopt;
  file.info.st_mode = S_IFREG | (file.info.st_mode & 0444);
  file.info.st_size = static_cast<off_t>(entry->size);
  std::string error;
  std::optional<std::string> bytes = place.tree->Read(place.inside, 0, limit, error);
  if (!bytes) return std::nullopt;
  file.bytes = std::move(*bytes);
  file.too_large = entry->size > limit;
  return file;
}

}  // namespace

std::optional<SmallFile> ReadSmallFile(const std::string& path, size_t limit) {
  if (const std::optional<ImagePlace> place = InImage(path)) {
    return ReadSmallImageFile(*place, limit);
  }
  // Non-blocking, so that a pipe in the file's place cannot hold the program.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  SmallFile file;
  // /proc files tell no size: the reads say when the file ends.
  if (fstat(fd, &file.info) != 0 || !S_ISREG(file.info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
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

std::string SizeText(size_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " Bytes";
}

}  // namespace swf::play
