#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/image/tree.h"

namespace swf::play {

// The names of a tree, gathered when an image or archive is opened: each entry with its kind,
// size and a number the format finds its bytes by (a sector, an entry's place in the archive).
class TreeIndex {
 public:
  struct Item {
    Tree::Entry entry;
    uint64_t locator = 0;
  };

  TreeIndex();
  // Adds `path` (already SafeEntryName'd) and the folders above it; a name already there, or one
  // whose folder is a file, is left out (the first entry of a name wins). False then.
  bool Add(const std::string& path, Item item);
  const Item* Find(std::string_view inside) const;
  std::vector<std::string> List(std::string_view inside) const;
  size_t size() const { return items_.size(); }

 private:
  std::map<std::string, Item, std::less<>> items_;
  std::map<std::string, std::vector<std::string>, std::less<>> children_;
};

}  // namespace swf::play
