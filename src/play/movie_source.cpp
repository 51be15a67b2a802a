/*
 * Turns a given path into the bytes of one Flash movie, with the folder it plays from and the name
 * it is served under. FindMovieSource resolves the path, attaches a disc image or archive as a
 * folder, then hands folders to FindInFolder and regular files to LoadFile. A folder's autorun.inf
 * is followed first; failing that, a listing must yield exactly one candidate. The path helpers
 * ask InImage before they touch the disk, so an image has to be attached before paths below it are
 * used. A failure is nullopt with a German text in `error`.
 */
#include "play/movie_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/code_page.h"
#include "play/image/image_files.h"
#include "play/projector.h"
#include "play/windows_names.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

// Changes A to Z only, whatever the locale, so the bytes of non-ASCII UTF-8 characters pass
// through untouched.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The result is a view into `text` and must not outlive it. Text of blanks alone gives an empty
// view; without that early return, substr would throw on npos.
std::string_view Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

// `extension` must be given in lower case with its dot, because only the end of `name` is lowered.
// A name that is nothing but the extension does not count.
bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() &&
         AsciiLower(name.substr(name.size() - extension.size())) == extension;
}

// Without a slash, npos + 1 wraps to 0 and the whole path is the name.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// For "/film.swf" the folder is "/", not the empty string that cutting at the slash would leave.
std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A path in an image comes back unchanged once its tree knows it; on disk, links are resolved.
// Either way nullopt means that nothing is there.
std::optional<std::string> RealPath(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) {
    if (!place->tree->Stat(place->inside)) return std::nullopt;
    return path;
  }
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  return real.string();
}

bool IsFolder(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) return ImageIsFolder(*place);
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) return ImageIsFile(*place);
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool StartsLikeMovie(std::string_view bytes) {
  const std::string_view signature = bytes.substr(0, 3);
  return signature == "FWS" || signature == "CWS" || signature == "ZWS";
}

// An empty file gives an empty string, not nullopt: inserting nothing sets the fail bit of
// `bytes`, while the test looks at `in`, which fails when the file cannot be opened.
std::optional<std::string> ReadWhole(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) {
    std::string error;
    return ImageReadFile(*place, error);
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return std::nullopt;
  return bytes.str();
}

bool FileStartsLikeMovie(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string start(3, '\0');
  // A file shorter than three bytes sets the fail bit here, so it is no movie.
  in.read(start.data(), 3);
  return in && StartsLikeMovie(start);
}

// The movie in the regular file at `real` (a real path), as FindMovieSource takes a file.
std::optional<MovieSource> LoadFile(const std::string& real, std::string& error);

// LoadFile for a file in an image: read whole, then taken as a movie or a projector.
std::optional<MovieSource> LoadImageFile(const std::string& real, std::string& error) {
  MovieSource source;
  source.path = real;
  source.folder = ParentFolder(real);
  std::string read_error;
  std::optional<std::string> bytes =
      InImage(real) ? ImageReadFile(*InImage(real), read_error) : std::nullopt;
  if (!bytes) {
    // The image reader's own text is preferred; the general one fills in when it left none.
    error = read_error.empty() ? "Der Film " + real + " lässt sich nicht lesen." : read_error;
    return std::nullopt;
  }
  if (StartsLikeMovie(*bytes)) {
    source.movie = std::move(*bytes);
    source.served_name = FileName(real);
    return source;
  }
  std::optional<std::string> movie = MovieFromProjector(*bytes, real, error);
  if (!movie) return std::nullopt;
  source.movie = std::move(*movie);
  std::string name = FileName(real);
  // "Spiel.exe" is served as "Spiel.swf". A projector with another ending keeps it and becomes,
  // say, "Spiel.bin.swf".
  if (HasExtension(name, ".exe")) name.resize(name.size() - 4);
  source.served_name = name + ".swf";
  source.from_projector = true;
  return source;
}

std::optional<MovieSource> LoadFile(const std::string& real, std::string& error) {
  if (InImage(real)) return LoadImageFile(real, error);
  // Three bytes decide the kind, so a file is read whole here only once it looks like a movie.
  // Anything else goes to the projector reader by path.
  std::ifstream in(real, std::ios::binary);
  std::string start(3, '\0');
  in.read(start.data(), 3);
  MovieSource source;
  source.path = real;
  source.folder = ParentFolder(real);
  if (in && StartsLikeMovie(start)) {
    std::optional<std::string> bytes = ReadWhole(real);
    if (!bytes) {
      error = "Der Film " + real + " lässt sich nicht lesen.";
      return std::nullopt;
    }
    source.movie = std::move(*bytes);
    source.served_name = FileName(real);
    return source;
  }
  std::optional<std::string> movie = ReadMovieFromProjector(real, error);
  if (!movie) {
    // A .exe keeps the projector reader's error text. For any other name that text is replaced by
    // a list of what is accepted, since the user may not have meant a projector at all.
    if (!HasExtension(real, ".exe")) {
      error = "Die Datei " + real +
              " ist kein Flash-Film: erwartet wird ein Film (.swf, er beginnt mit FWS, CWS oder "
              "ZWS), ein Flash-Projektor (.exe mit angehängtem Film) oder ein Ordner mit einem "
              "davon.";
    }
    return std::nullopt;
  }
  source.movie = std::move(*movie);
  std::string name = FileName(real);
  if (HasExtension(name, ".exe")) name.resize(name.size() - 4);
  source.served_name = name + ".swf";
  source.from_projector = true;
  return source;
}

// The file autorun.inf in `folder` starts, as a path below `folder`; nullopt when there is no
// autorun.inf or it starts nothing. `named` receives the command it names, if any.
std::optional<std::string> AutorunFile(const std::string& folder, std::string& named) {
  const std::optional<std::string> inf = FindWindowsName(folder, "autorun.inf");
  if (!inf || !IsRegularFile(folder + "/" + *inf)) return std::nullopt;
  const std::optional<std::string> text = ReadWhole(folder + "/" + *inf);
  const std::optional<std::string> command = text ? AutorunCommand(*text) : std::nullopt;
  if (!command) return std::nullopt;
  // Set before the file is looked for, so the caller can tell an autorun.inf that names a missing
  // file from one that names nothing.
  named = *command;
  // The first candidate that is a regular file wins, so the order StartFileCandidates gives
  // decides.
  for (const std::string& candidate : StartFileCandidates(*command)) {
    const std::optional<std::string> found = FindWindowsName(folder, candidate);
    if (found && IsRegularFile(folder + "/" + *found)) return folder + "/" + *found;
  }
  return std::nullopt;
}

// The movies and projectors in `folder`, by name in byte order.
std::vector<std::string> Candidates(const std::string& folder) {
  std::vector<std::string> names;
  if (const std::optional<ImagePlace> place = InImage(folder)) {
    for (const std::string& name : place->tree->List(place->inside)) {
      const std::string path = folder + "/" + name;
      if (name.starts_with('.') || !IsRegularFile(path)) continue;
      std::string error;
      // Only a .exe has to be read, since its name does not show whether a movie is attached. A
      // .swf counts by name alone.
      const std::optional<std::string> bytes =
          HasExtension(name, ".exe") ? ReadWhole(path) : std::nullopt;
      if (HasExtension(name, ".swf") || (bytes && MovieFromProjector(*bytes, name, error))) {
        names.push_back(name);
      }
    }
    return names;
  }
  std::error_code error;
  // The error_code forms do not throw for a folder that cannot be listed: the loop ends and the
  // names found so far are used.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string path = folder + "/" + name;
    if (name.starts_with('.') || !IsRegularFile(path)) continue;
    // An ordinary program beside the movie must not make the choice ambiguous, so a .exe has to
    // prove itself a projector.
    if (HasExtension(name, ".swf") || (HasExtension(name, ".exe") && IsProjectorFile(path))) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file autorun.inf starts wins even when the folder holds several movies. If it is missing or
// does not load, the reason is kept in `autorun_note` and shown only when the listing gives no
// single movie either.
std::optional<MovieSource> FindInFolder(const std::string& folder, std::string& error) {
  std::string named;
  std::string autorun_note;
  if (const std::optional<std::string> start = AutorunFile(folder, named)) {
    const std::optional<std::string> real = RealPath(*start);
    std::string load_error;
    // The text goes to `load_error`, so that `error` stays empty if the listing then finds a movie
    // that loads.
    std::optional<MovieSource> source = real ? LoadFile(*real, load_error) : std::nullopt;
    if (source) return source;
    autorun_note = " Die autorun.inf startet " + named +
                   ", das ist weder ein Flash-Film noch ein vollständiger Flash-Projektor.";
  } else if (!named.empty()) {
    autorun_note = " Die autorun.inf startet " + named + ", das es im Ordner nicht gibt.";
  }
  const std::vector<std::string> names = Candidates(folder);
  if (names.size() == 1) {
    const std::string path = folder + "/" + names[0];
    // If the path no longer resolves, LoadFile gets it as it stands and reports the failure.
    return LoadFile(RealPath(path).value_or(path), error);
  }
  if (names.empty()) {
    error = "Im Ordner " + folder +
            " ist kein Flash-Film zu finden: weder ein Film (.swf) noch ein Flash-Projektor (.exe "
            "mit angehängtem Film)." +
            autorun_note + " Bitte den Film oder den Projektor selbst angeben.";
    return std::nullopt;
  }
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  error = "Im Ordner " + folder + " liegen mehrere Flash-Filme: " + list + "." + autorun_note +
          " Bitte einen davon angeben, z. B. " + folder + "/" + names[0] + ".";
  return std::nullopt;
}

}  // namespace

// Everything after RealPath works on the resolved path, so a link is judged by its target. Only a
// folder or an image sets `start_folder`.
std::optional<MovieSource> FindMovieSource(const std::string& given, std::string& error) {
  error.clear();
  const std::optional<std::string> real = RealPath(given);
  if (!real) {
    error = "Der Film " + given + " ist nicht zu finden.";
    return std::nullopt;
  }
  // A disc image or an archive is played as the folder it holds (image_files.h); a movie or a
  // projector is one whatever its name.
  if (IsRegularFile(*real) && IsImageFileName(*real) && !InImage(*real) &&
      !FileStartsLikeMovie(*real) && !IsProjectorFile(*real)) {
    // An image lying inside an attached image is not opened; it goes on to LoadFile like any other
    // file. Attaching must come before the IsFolder test, which then sees the image as a folder.
    std::shared_ptr<const Tree> tree = OpenImage(*real, error);
    if (!tree) return std::nullopt;
    AttachImage(*real, std::move(tree));
  }
  if (IsFolder(*real)) {
    std::optional<MovieSource> source = FindInFolder(*real, error);
    if (source) source->start_folder = *real;
    return source;
  }
  if (!IsRegularFile(*real)) {
    error = "Die Datei " + *real + " ist kein Flash-Film.";
    return std::nullopt;
  }
  return LoadFile(*real, error);
}

// Reads the [autorun] section line by line. The first non-empty value of a key counts, and "open"
// beats "shellexecute" in whichever order they stand: "shellexecute=a.htm" followed by
// "open=start.exe" gives "start.exe".
std::optional<std::string> AutorunCommand(std::string_view text) {
  // A byte order mark left in place would stick to the first line and hide an "[autorun]" there.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool in_autorun = false;
  std::optional<std::string> open, shell_execute;
  while (!text.empty()) {
    // A last line without a newline runs to the end of the text. For "abc", `end` is 3 and the
    // second min removes 3 characters, not 4.
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Trim takes off only blanks and tabs, so a carriage return would end up in the file name.
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trim(line);
    if (line.starts_with(';')) continue;
    if (line.starts_with('[')) {
      in_autorun = AsciiLower(line) == "[autorun]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_autorun || equals == std::string_view::npos) continue;
    const std::string key = AsciiLower(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    // An empty "open=" does not claim the key; a later line can still set it.
    if (value.empty()) continue;
    if (key == "open" && !open) open = std::string(value);
    if (key == "shellexecute" && !shell_execute) shell_execute = std::string(value);
  }
  std::optional<std::string> command = open ? open : shell_execute;
  // Text that ValidUtf8 would alter is taken for Windows-1252, where the single byte 0xE4 is "ä".
  if (command && ValidUtf8(*command) != *command) command = Windows1252ToUtf8(*command);
  return command;
}

// An unquoted command does not show where the file name ends and arguments begin, so each part
// before a blank is offered, shortest first, and then the whole. "Mein Film.exe" gives "Mein",
// "Mein.exe" and "Mein Film.exe".
std::vector<std::string> StartFileCandidates(std::string_view command) {
  std::vector<std::string> names;
  auto add = [&names](std::string_view name) {
    name = Trim(name);
    if (name.empty()) return;
    names.emplace_back(name);
    // The dot is looked for in the last path component only, so "v1.2\start" still gets its
    // "v1.2\start.exe".
    const std::string_view last = name.substr(name.find_last_of("/\\") + 1);
    if (last.find('.') == std::string_view::npos) names.push_back(std::string(name) + ".exe");
  };
  if (command.starts_with('"')) {
    // What follows the closing quote is arguments and is dropped. Without a closing quote the
    // length is huge, substr clips it, and the rest of the command is the name.
    add(command.substr(1, command.find('"', 1) - 1));
    return names;
  }
  for (size_t blank = command.find(' '); blank != std::string_view::npos;
       blank = command.find(' ', blank + 1)) {
    add(command.substr(0, blank));
  }
  add(command);
  return names;
}

}  // namespace swf::play
