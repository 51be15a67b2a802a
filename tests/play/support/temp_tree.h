#pragma once

#include <map>
#include <string>

namespace swf::play {

// A temporary folder for one test, removed with everything in it at the end.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  // Writes `content` to root/relative, making the folders on the way.
  void Write(const std::string& relative, const std::string& content) const;
  std::string Read(const std::string& relative) const;
  // Every file below root (links as "-> target") with its content, for before/after checks.
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::string root_;
};

}  // namespace swf::play
