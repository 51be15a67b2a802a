#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// One option of the command line, as the parser reads it and --help lists it.
struct PlayOption {
  std::string_view name;        // "--port"
  std::string_view short_name;  // "-h", or empty
  std::string_view value;       // the value's name in the help ("N"); empty: it takes none
  std::string_view help;        // the help's text; a "\n" goes on in the text's column
  // Takes the option (with its value) into `options`; false and a German `error` when the value
  // is wrong.
  bool (*apply)(Options& options, const std::string& value, std::string& error);
};

// The options in the order --help lists them.
std::span<const PlayOption> PlayOptionTable();

// The options of a command line (without the program name); nullopt and `error` (German) when
// they are wrong.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The text --help shows.
std::string PlayUsageText();

}  // namespace swf::play
