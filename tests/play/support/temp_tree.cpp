/*
 * Gives each test a folder of its own under the system's temporary path: the constructor makes it,
 * the other methods resolve their relative paths against root_, and the destructor deletes it.
 */
#include "temp_tree.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace swf::play {

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "swfplay-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = fs::canonical(pattern).string();
}

TempTree::~TempTree() {
  std::error_code ignored;
  // Owner rights come back first, since a folder a test made read-only would keep its entries from
  // being removed.
  for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

void TempTree::Write(const std::string& relative, const std::string& content) const {
  const fs::path path = fs::path(root_) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string TempTree::Read(const std::string& relative) const {
  std::ifstream in(fs::path(root_) / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::map<std::string, std::string> TempTree::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    const std::string relative = fs::relative(entry.path(), root_).string();
    // Links are tested first because is_directory follows them: a link to a folder would otherwise
    // be listed as a folder.
    if (entry.is_symlink()) {
      files[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      // The slash tells an empty folder from an empty file.
      files[relative + "/"] = "";
    } else {
      files[relative] = Read(relative);
    }
  }
  return files;
}

}  // namespace swf::play
