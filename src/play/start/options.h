#pragma once

#include <optional>
#include <string>
#include <vector>

namespace swf::play {

struct Options {
  int port = 0;  // 0: a free one
  bool open_browser = true;
  std::string data_dir;  // --data; empty: only when the movie's folder cannot be written
  std::vector<std::string> helper_names;
  bool codepage = false;
  bool network = false;     // --network: the page may load from other hosts and open links
  std::string runtime_dir;  // --runtime
  std::string root;         // --root: the served root, the movie's folder or one above it
  bool allow_home = false;  // --allow-home: play a movie that lies directly in the home folder
  bool desktop = false;     // --desktop: started without a terminal (the desktop file)
  std::string movie;
  bool help = false;
  bool version = false;
};

// The options of a command line (without the program name); nullopt and `error` (German) when
// they are wrong.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The text --help shows.
std::string PlayUsageText();

}  // namespace swf::play
