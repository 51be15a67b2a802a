#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/movie/image/tree.h"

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

// A Tree whose names are held in a TreeIndex: Stat and List are answered from it, and Read looks
// the file up before it hands it to the format's ReadItem.
class IndexedTree : public Tree {
 public:
  std::optional<Entry> Stat(std::string_view inside) const override;
  std::vector<std::string> List(std::string_view inside) const override;
  std::optional<std::string> Read(std::string_view inside, uint64_t offset, uint64_t limit,
                                  std::string& error) const final;

 protected:
  // `where` names the image in a German message: "Im Abbild /home/anna/Quiz.iso".
  explicit IndexedTree(std::string where) : where_(std::move(where)) {}
  // Read for a file the index holds.
  virtual std::optional<std::string> ReadItem(std::string_view inside, const TreeIndex::Item& item,
                                              uint64_t offset, uint64_t limit,
                                              std::string& error) const = 0;

  TreeIndex index_;

 private:
  std::string where_;
};

}  // namespace swf::play
