#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace swf::play {

// What the user asked to play, found on disk: a movie (.swf), a Windows Flash projector (.exe,
// the movie appended to the player, see projector.h) or a folder, as a CD's root is.
struct MovieSource {
  std::string movie;        // the movie's bytes
  std::string path;         // the file they came from, the .swf or the projector (real path)
  std::string folder;       // the movie's folder: the file's own, as when the projector ran
  std::string served_name;  // the .swf's name; a projector's with ".swf" for (or after) ".exe"
  bool from_projector = false;
  std::string start_folder;  // the folder the user gave (real path); empty when a file was given
  std::string notes;  // German start-up lines, each ending in "\n": an autorun.inf not followed
};

// The movie for `given`:
// - a file that starts like a movie (FWS, CWS, ZWS) is the movie;
// - else a file with a projector's footer is a projector and its movie is read from behind the
//   player;
// - a folder: the file its autorun.inf starts (FindAutorun) when that is a movie or a projector
//   and the autorun.inf may decide (AutorunDistrust; else `notes` says why it was not followed);
//   else the folder's only movie (.swf) or projector (.exe with a valid footer), extensions in
//   any case, hidden files left out.
// nullopt and a German `error` that says what was expected and what to do: nothing at `given`,
// a file that is neither, a damaged projector, a folder with no candidate or several (listed).
// Only the movie's first bytes are checked here; its header is the caller's (ParseSwfHeader).
std::optional<MovieSource> FindMovieSource(const std::string& given, std::string& error);

// The name of what the user opened, for the page's title: the folder's, disc image's or
// archive's name when one was given, else the movie's or the projector's file name.
std::string OpenedName(const MovieSource& source);

// The command an autorun.inf's text starts: the value of the first open= in its [autorun]
// section, else of the first shellexecute=, spaces around it removed; nullopt when it has
// neither. Takes "\r\n" or "\n" line ends, comment lines (";"), and a text in UTF-16 (little or
// big endian, with its byte order mark) or in UTF-8 with its mark, and gives UTF-8 then (a unit
// that is no valid UTF-16 as U+FFFD); without a mark, a value that is no valid UTF-8 is taken as
// Windows-1252 and turned into UTF-8.
std::optional<std::string> AutorunCommand(std::string_view text);

// The names of the file a command such as `QUIZ.EXE /vollbild` may start, in the order Windows
// tries them: the part in quotes when it starts with one; else the text up to the first blank,
// up to the second, and so on up to the whole, each also with ".exe" when it has no extension.
std::vector<std::string> StartFileCandidates(std::string_view command);

}  // namespace swf::play
