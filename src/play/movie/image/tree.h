#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace swf::play {

// A read-only folder tree read from a disc image or an archive: names below its root are
// "a/b/c" ("" the root itself), spelt as the image spells them (a level-1 ISO name without its
// ";1"). Holds only regular files and folders: links, devices and names that could leave the
// tree (see SafeEntryName) are left out when it is opened, so they are never listed or served.
// Safe to use from several threads at once.
class Tree {
 public:
  enum class Kind { kFile, kFolder };
  struct Entry {
    Kind kind = Kind::kFile;
    uint64_t size = 0;
  };

  virtual ~Tree() = default;

  // The entry at `inside`, or nullopt when there is none.
  virtual std::optional<Entry> Stat(std::string_view inside) const = 0;
  // The names in the folder at `inside` (empty when it is no folder), in byte order.
  virtual std::vector<std::string> List(std::string_view inside) const = 0;
  // The bytes of the file at `inside`, at most `limit` of them from `offset`; nullopt and a German
  // `error` when it is no file, it cannot be read (a damaged image) or it holds more than it
  // claims.
  virtual std::optional<std::string> Read(std::string_view inside, uint64_t offset, uint64_t limit,
                                          std::string& error) const = 0;
};

// The largest file read from an image or archive as a whole: served files and lists are held in
// memory once, so a bigger one (or an entry claiming to be bigger) is refused.
inline constexpr uint64_t kLargestImageFile = 48ull << 20;

// `name` (one archive or image entry's path, "/" or "\" between its parts) as "a/b/c", or nullopt
// when it must never be served: an absolute path, a drive ("C:"), "." or "..", an empty part,
// NUL or other control bytes, or a part ending in a blank or dot only Windows would drop.
std::optional<std::string> SafeEntryName(std::string_view name);

}  // namespace swf::play
