#include "play/movie/image/archive_tree.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <list>
#include <mutex>

#include "play/movie/image/tree_index.h"

namespace swf::play {
namespace {

constexpr size_t kCacheBytes = 4u << 20;
constexpr size_t kLargestCached = 1u << 20;
constexpr size_t kMaxEntries = 200000;
// The most a 7z read decompresses on the way to a file (a CD's worth and more): an archive made
// to take longer is refused rather than holding a server thread for minutes.
constexpr uint64_t kMostReadThrough = 2ull << 30;

struct ArchiveCloser {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

ArchivePtr OpenReader(const std::string& path) {
  ArchivePtr reader(archive_read_new());
  if (!reader) return nullptr;
  // Only the formats swfhelper-play plays: a zip read by its central directory, and 7z.
  archive_read_support_format_zip_seekable(reader.get());
  archive_read_support_format_7zip(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return nullptr;
  }
  return reader;
}

class ArchiveTree : public IndexedTree {
 public:
  explicit ArchiveTree(std::string path)
      : IndexedTree("Im Archiv " + path), path_(std::move(path)) {}

  bool Index(std::string& error) {
    ArchivePtr reader = OpenReader(path_);
    if (!reader) {
      error = "Das Archiv " + path_ + " lässt sich nicht lesen: es ist beschädigt oder kein " +
              "zip- oder 7z-Archiv.";
      return false;
    }
    archive_entry* entry = nullptr;
    uint64_t ordinal = 0;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK ||
           status == ARCHIVE_WARN) {
      const uint64_t at = ordinal++;
      if (at >= kMaxEntries) break;
      const mode_t type = archive_entry_filetype(entry);
      if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr ||
          archive_entry_symlink(entry) != nullptr || archive_entry_is_encrypted(entry)) {
        continue;
      }
      const char* utf8 = archive_entry_pathname_utf8(entry);
      const char* name = utf8 != nullptr ? utf8 : archive_entry_pathname(entry);
      const std::optional<std::string> safe = name ? SafeEntryName(name) : std::nullopt;
      if (!safe) continue;
      const bool folder = type == AE_IFDIR;
      const uint64_t size = !folder && archive_entry_size_is_set(entry)
                                ? static_cast<uint64_t>(archive_entry_size(entry))
                                : 0;
      index_.Add(*safe, {{folder ? Kind::kFolder : Kind::kFile, size}, at});
    }
    if (status != ARCHIVE_EOF && ordinal < kMaxEntries) {
      error = "Das Archiv " + path_ + " ist beschädigt: sein Inhaltsverzeichnis lässt sich " +
              "nicht ganz lesen.";
      return false;
    }
    return true;
  }

  std::optional<std::string> ReadItem(std::string_view inside, const TreeIndex::Item& item,
                                      uint64_t offset, uint64_t limit,
                                      std::string& error) const override {
    std::optional<std::string> whole = Cached(item.locator);
    if (!whole) whole = Decompress(inside, item, error);
    if (!whole) return std::nullopt;
    if (offset >= whole->size()) return std::string();
    return whole->substr(offset, std::min<uint64_t>(limit, whole->size() - offset));
  }

 private:
  std::optional<std::string> Cached(uint64_t locator) const {
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      if (it->first != locator) continue;
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().second;
    }
    return std::nullopt;
  }

  void Keep(uint64_t locator, const std::string& bytes) const {
    if (bytes.size() > kLargestCached) return;
    std::lock_guard<std::mutex> hold(mutex_);
    cache_.emplace_front(locator, bytes);
    cached_bytes_ += bytes.size();
    while (cached_bytes_ > kCacheBytes) {
      cached_bytes_ -= cache_.back().second.size();
      cache_.pop_back();
    }
  }

  // The whole file, read from the start of the archive up to its entry (a 7z's solid block is
  // decompressed as a stream on the way).
  std::optional<std::string> Decompress(std::string_view inside, const TreeIndex::Item& item,
                                        std::string& error) const {
    const std::string damaged = "Das Archiv " + path_ + " ist beschädigt: die Datei " +
                                std::string(inside) + " lässt sich nicht ganz lesen.";
    if (item.entry.size > kLargestImageFile) {
      error = "Die Datei " + std::string(inside) + " im Archiv " + path_ +
              " ist zu groß, um sie aus dem Archiv zu spielen; bitte das Archiv auspacken.";
      return std::nullopt;
    }
    ArchivePtr reader = OpenReader(path_);
    if (!reader) {
      error = damaged;
      return std::nullopt;
    }
    archive_entry* entry = nullptr;
    char buffer[64 * 1024];
    uint64_t read_through = 0;
    for (uint64_t at = 0; at <= item.locator; ++at) {
      const int status = archive_read_next_header(reader.get(), &entry);
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
        error = damaged;
        return std::nullopt;
      }
      // libarchive 3.6 loses its place in a 7z's solid block when it skips some entries (a file
      // of zeros): the entries before this one are read through instead, a buffer at a time. A
      // zip is read by its central directory, where skipping is a seek.
      if (at < item.locator && archive_format(reader.get()) == ARCHIVE_FORMAT_7ZIP) {
        // The small files passed on the way are kept: a movie loading its pictures one by one
        // then costs one pass, not one each.
        const bool small = archive_entry_size_is_set(entry) &&
                           archive_entry_size(entry) <= static_cast<la_int64_t>(kLargestCached);
        std::string passed;
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
          if (small && passed.size() + static_cast<size_t>(got) <= kLargestCached) {
            passed.append(buffer, static_cast<size_t>(got));
          }
          read_through += static_cast<uint64_t>(got);
          if (read_through > kMostReadThrough) {
            error = "Die Datei " + std::string(inside) + " im Archiv " + path_ +
                    " liegt hinter mehr als 2 GiB anderem Inhalt; bitte das Archiv auspacken.";
            return std::nullopt;
          }
        }
        if (got < 0) {
          error = damaged;
          return std::nullopt;
        }
        if (small && passed.size() == static_cast<size_t>(archive_entry_size(entry)) &&
            !Cached(at)) {
          Keep(at, passed);
        }
      }
    }
    std::string bytes;
    while (true) {
      const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
      if (got < 0) {
        error = damaged;
        return std::nullopt;
      }
      if (got == 0) break;
      // Never more than the entry claims: a stream that goes on is refused, not held.
      if (bytes.size() + static_cast<size_t>(got) > item.entry.size) {
        error = damaged;
        return std::nullopt;
      }
      bytes.append(buffer, static_cast<size_t>(got));
    }
    if (bytes.size() != item.entry.size) {
      error = damaged;
      return std::nullopt;
    }
    Keep(item.locator, bytes);
    return bytes;
  }

  std::string path_;
  mutable std::mutex mutex_;
  mutable std::list<std::pair<uint64_t, std::string>> cache_;
  mutable size_t cached_bytes_ = 0;
};

}  // namespace

std::unique_ptr<Tree> OpenArchiveTree(const std::string& path, std::string& error) {
  auto tree = std::make_unique<ArchiveTree>(path);
  if (!tree->Index(error)) return nullptr;
  return tree;
}

}  // namespace swf::play
