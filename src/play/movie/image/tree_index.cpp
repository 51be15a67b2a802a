/*
 * Turns the raw entry names of an image or archive into checked "/" paths and keeps them in two
 * maps: path to item, and folder to its sorted child names. Add fills both together and creates
 * the folders above an entry first, so a name that is listed can also be found. IndexedTree
 * answers from these maps, and its Read passes only known files on to ReadItem.
 */
#include "play/movie/image/tree_index.h"

#include <algorithm>

namespace swf::play {

// Either separator is accepted: "dir\a.swf" becomes "dir/a.swf". One bad part refuses the whole
// name; nothing is repaired.
std::optional<std::string> SafeEntryName(std::string_view name) {
  std::string path;
  size_t begin = 0;
  if (name.empty() || name[0] == '/' || name[0] == '\\') return std::nullopt;
  // "<=" gives a name ending in a separator one last, empty part, which the break below accepts;
  // "a//b" has its empty part in the middle and is refused.
  while (begin <= name.size()) {
    size_t end = name.find_first_of("/\\", begin);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(begin, end - begin);
    begin = end + 1;
    // A trailing "/" marks a folder in an archive.
    if (part.empty() && end == name.size() && !path.empty()) break;
    if (part.empty() || part == "." || part == ".." || part.back() == ' ' || part.back() == '.' ||
        part.find(':') != std::string_view::npos) {
      return std::nullopt;
    }
    for (const char c : part) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F) return std::nullopt;
    }
    if (!path.empty()) path += '/';
    path += part;
  }
  return path;
}

// The root "" must exist from the start: it ends Add's recursion through the parents.
TreeIndex::TreeIndex() { items_.emplace("", Item{{Tree::Kind::kFolder, 0}, 0}); }

bool TreeIndex::Add(const std::string& path, Item item) {
  // Adding a folder again changes nothing and returns true; a clash that involves a file returns
  // false.
  if (path.empty() || items_.count(path) != 0) {
    const Item* old = Find(path);
    return old != nullptr && old->entry.kind == Tree::Kind::kFolder &&
           item.entry.kind == Tree::Kind::kFolder;
  }
  // The folders above it.
  size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
  if (const Item* above = Find(parent)) {
    if (above->entry.kind != Tree::Kind::kFolder) return false;
  } else if (!Add(parent, Item{{Tree::Kind::kFolder, 0}, 0})) {
    return false;
  }
  items_.emplace(path, item);
  std::vector<std::string>& names = children_[parent];
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Inserting at the upper bound keeps the list in byte order, so List needs no sort.
  names.insert(std::upper_bound(names.begin(), names.end(), name), name);
  return true;
}

const TreeIndex::Item* TreeIndex::Find(std::string_view inside) const {
  const auto it = items_.find(inside);
  return it == items_.end() ? nullptr : &it->second;
}

std::vector<std::string> TreeIndex::List(std::string_view inside) const {
  const auto it = children_.find(inside);
  return it == children_.end() ? std::vector<std::string>{} : it->second;
}

std::optional<Tree::Entry> IndexedTree::Stat(std::string_view inside) const {
  const TreeIndex::Item* item = index_.Find(inside);
  if (item == nullptr) return std::nullopt;
  return item->entry;
}

std::vector<std::string> IndexedTree::List(std::string_view inside) const {
  return index_.List(inside);
}

std::optional<std::string> IndexedTree::Read(std::string_view inside, uint64_t offset,
                                             uint64_t limit, std::string& error) const {
  const TreeIndex::Item* item = index_.Find(inside);
  if (item == nullptr || item->entry.kind != Kind::kFile) {
    error = where_ + " gibt es die Datei " + std::string(inside) + " nicht.";
    return std::nullopt;
  }
  return ReadItem(inside, *item, offset, limit, error);
}

}  // namespace swf::play
