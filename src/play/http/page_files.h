#pragma once

#include <span>
#include <string_view>

namespace swf::play {

struct PageFile {
  std::string_view name;  // file name in src/play/page
  std::string_view content;
};

// The page's files, compiled into the program.
std::span<const PageFile> PageFiles();

}  // namespace swf::play
