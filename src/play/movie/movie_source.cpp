/*
 * Finds the movie to play for a path: a movie file, a projector, a folder, or an image or archive
 * that is attached and then searched as a folder. FindMovieSource resolves the path and sends
 * files to LoadFile and folders to FindInFolder, which tries the autorun.inf first and then the
 * only candidate in the folder. Both end in SourceOf, which fills the result from the real path
 * and the movie's bytes. AutorunCommand and StartFileCandidates are pure text steps that read a
 * start command and list the file names it may mean.
 */
#include "play/movie/movie_source.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "bridge/code_page.h"
#include "play/files/disk.h"
#include "play/files/windows_names.h"
#include "play/movie/autorun.h"
#include "play/movie/image/image_files.h"
#include "play/movie/projector.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

// Changes A to Z only and leaves the bytes of UTF-8 letters alone, whatever the locale.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

// `extension` must be given in lower case with its dot. A name that is nothing but the extension,
// such as ".exe", does not match.
bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() &&
         AsciiLower(name.substr(name.size() - extension.size())) == extension;
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Expects an absolute path. "/quiz.swf" needs the special case, as the part before its slash is
// empty.
std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Shifts bind tighter than "|" here. U+00FC gives 0xC0 | 3 and 0x80 | 0x3C, the bytes C3 BC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 `bytes` (without the byte order mark) as UTF-8; a lone surrogate, or an odd last byte,
// as U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool little_endian) {
  // Reads two bytes, so the caller must make sure that `at + 1` is inside the text.
  const auto unit = [&](size_t at) {
    const auto first = static_cast<uint8_t>(bytes[at]);
    const auto second = static_cast<uint8_t>(bytes[at + 1]);
    return static_cast<uint32_t>(little_endian ? second << 8 | first : first << 8 | second);
  };
  constexpr uint32_t kReplacement = 0xFFFD;
  std::string out;
  size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const uint32_t code = unit(at);
    // A high surrogate counts only with a low one right behind it. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600, and the extra step skips the low half.
    if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
      const uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    // Only the lone surrogate is replaced; the unit after it is read again by itself, so no valid
    // character is lost.
    AppendUtf8(out, code >= 0xD800 && code < 0xE000 ? kReplacement : code);
  }
  if (at < bytes.size()) AppendUtf8(out, kReplacement);
  return out;
}

bool StartsLikeMovie(std::string_view bytes) {
  const std::string_view signature = bytes.substr(0, 3);
  return signature == "FWS" || signature == "CWS" || signature == "ZWS";
}

// The bytes of the regular file at `path`, read straight into one string of its size: a large
// movie is held once.
std::optional<std::string> ReadWhole(const std::string& path) {
  // A path inside an image has no file of its own on disk and must be read through its tree. The
  // reason for a failure is dropped here; callers see only nullopt.
  if (const std::optional<ImagePlace> place = InImage(path)) {
    std::string error;
    return ImageReadFile(*place, error);
  }
  return ReadWholeFile(path);
}

bool FileStartsLikeMovie(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string start(3, '\0');
  in.read(start.data(), 3);
  // A file shorter than three bytes makes the read fail, so it counts as no movie.
  return in && StartsLikeMovie(start);
}

// The movie in the regular file at `real` (a real path), as FindMovieSource takes a file.
std::optional<MovieSource> LoadFile(const std::string& real, std::string& error);

// The source of the movie `movie` read from the file at `real`: the file itself, or a projector
// (served under its name with ".swf" for ".exe").
MovieSource SourceOf(const std::string& real, std::string movie, bool from_projector) {
  MovieSource source;
  source.path = real;
  source.folder = ParentFolder(real);
  source.movie = std::move(movie);
  source.served_name = FileName(real);
  // "Quiz.EXE" is served as "Quiz.swf", while a projector named "Quiz.scr" becomes "Quiz.scr.swf".
  if (from_projector) {
    if (HasExtension(source.served_name, ".exe"))
      source.served_name.resize(source.served_name.size() - 4);
    source.served_name += ".swf";
    source.from_projector = true;
  }
  return source;
}

// LoadFile for a file in an image: read whole, then taken as a movie or a projector.
std::optional<MovieSource> LoadImageFile(const std::string& real, std::string& error) {
  std::string read_error;
  std::optional<std::string> bytes =
      InImage(real) ? ImageReadFile(*InImage(real), read_error) : std::nullopt;
  if (!bytes) {
    // The reader's own message is preferred; the general one covers a failure that left no text.
    error = read_error.empty() ? "Der Film " + real + " lässt sich nicht lesen." : read_error;
    return std::nullopt;
  }
  if (StartsLikeMovie(*bytes)) return SourceOf(real, std::move(*bytes), false);
  std::optional<std::string> movie = MovieFromProjector(*bytes, real, error);
  if (!movie) return std::nullopt;
  return SourceOf(real, std::move(*movie), true);
}

std::optional<MovieSource> LoadFile(const std::string& real, std::string& error) {
  if (InImage(real)) return LoadImageFile(real, error);
  // The first bytes decide, not the extension: a movie named ".exe" is loaded as a movie, and a
  // projector under another name is still found below.
  if (FileStartsLikeMovie(real)) {
    std::optional<std::string> bytes = ReadWhole(real);
    if (!bytes) {
      error = "Der Film " + real + " lässt sich nicht lesen.";
      return std::nullopt;
    }
    return SourceOf(real, std::move(*bytes), false);
  }
  std::optional<std::string> movie = ReadMovieFromProjector(real, error);
  if (!movie) {
    // For an ".exe" the projector's own error stays, as it says what is damaged. For other files
    // it would mislead, so the general text replaces it.
    if (!HasExtension(real, ".exe")) {
      error = "Die Datei " + real +
              " ist kein Flash-Film: erwartet wird ein Film (.swf, er beginnt mit FWS, CWS oder "
              "ZWS), ein Flash-Projektor (.exe mit angehängtem Film) oder ein Ordner mit einem "
              "davon.";
    }
    return std::nullopt;
  }
  return SourceOf(real, std::move(*movie), true);
}

// The movies and projectors in `folder`, by name in byte order.
std::vector<std::string> Candidates(const std::string& folder) {
  std::vector<std::string> names;
  if (const std::optional<ImagePlace> place = InImage(folder)) {
    for (const std::string& name : place->tree->List(place->inside)) {
      const std::string path = folder + "/" + name;
      if (name.starts_with('.') || !IsRegularFile(path)) continue;
      std::string error;
      // In an image the footer check works on bytes in memory, so each ".exe" is read whole; on
      // disk IsProjectorFile reads just a few bytes.
      const std::optional<std::string> bytes =
          HasExtension(name, ".exe") ? ReadWhole(path) : std::nullopt;
      if (HasExtension(name, ".swf") || (bytes && MovieFromProjector(*bytes, name, error))) {
        names.push_back(name);
      }
    }
    // Not sorted here: a tree built on TreeIndex already lists its names in byte order.
    return names;
  }
  std::error_code error;
  // The error_code forms keep an unreadable folder from throwing; the loop ends and the names
  // found so far are used.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string path = folder + "/" + name;
    if (name.starts_with('.') || !IsRegularFile(path)) continue;
    if (HasExtension(name, ".swf") || (HasExtension(name, ".exe") && IsProjectorFile(path))) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Text about the autorun.inf is kept twice: `notes` goes into a source that is found,
// `autorun_note` into the error when none is. A failed autorun.inf does not end the search; the
// folder's candidates are tried next.
std::optional<MovieSource> FindInFolder(const std::string& folder, std::string& error) {
  std::string autorun_note;  // why the autorun.inf did not start the movie, for an error
  std::string notes;         // start-up lines
  const std::optional<Autorun> autorun = FindAutorun(folder);
  if (autorun && !autorun->note.empty()) {
    notes = autorun->note;
    // Puts a blank in front and drops the last character, the line end, so the note fits inside a
    // sentence. The text must not be empty, or size() - 1 would wrap around.
    autorun_note.assign(1, ' ').append(autorun->note, 0, autorun->note.size() - 1);
  } else if (autorun && autorun->start) {
    const std::optional<std::string> real = RealPath(*autorun->start);
    // The folder checked is that of the resolved file, so a link is judged by where it leads.
    const std::optional<std::string> why =
        real ? AutorunDistrust(*autorun, folder, ParentFolder(*real), std::nullopt) : std::nullopt;
    if (why) {
      notes = AutorunIgnoredLine(autorun->inf, *why);
      autorun_note.assign(1, ' ').append(notes, 0, notes.size() - 1);
    } else {
      std::string load_error;
      std::optional<MovieSource> source = real ? LoadFile(*real, load_error) : std::nullopt;
      // Returns before the candidates are gathered, so several movies in the folder are no error
      // when the autorun.inf names a playable one.
      if (source) return source;
      autorun_note = " Die autorun.inf startet " + autorun->command +
                     ", das ist weder ein Flash-Film noch ein vollständiger Flash-Projektor.";
    }
  } else if (autorun && !autorun->command.empty()) {
    autorun_note =
        " Die autorun.inf startet " + autorun->command + ", das es im Ordner nicht gibt.";
  }
  const std::vector<std::string> names = Candidates(folder);
  if (names.size() == 1) {
    const std::string path = folder + "/" + names[0];
    // Resolving the path makes the source's folder that of the real file, even when the candidate
    // is a link.
    std::optional<MovieSource> source = LoadFile(RealPath(path).value_or(path), error);
    if (source) source->notes = notes;
    return source;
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
    std::shared_ptr<const Tree> tree = OpenImage(*real, error);
    if (!tree) return std::nullopt;
    // Has to come before the folder check, through which the image reaches FindInFolder.
    AttachImage(*real, std::move(tree));
  }
  if (IsFolder(*real)) {
    std::optional<MovieSource> source = FindInFolder(*real, error);
    // For an image this is the image file's own path, which OpenedName uses to show its name.
    if (source) source->start_folder = *real;
    return source;
  }
  if (!IsRegularFile(*real)) {
    error = "Die Datei " + *real + " ist kein Flash-Film.";
    return std::nullopt;
  }
  return LoadFile(*real, error);
}

std::string OpenedName(const MovieSource& source) {
  const std::string& opened = source.start_folder.empty() ? source.path : source.start_folder;
  return opened.substr(opened.rfind('/') + 1);
}

std::optional<std::string> AutorunCommand(std::string_view bytes) {
  std::string decoded;
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  } else if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    decoded = Utf16ToUtf8(text.substr(2), text[0] == '\xFF');
    // `text` now points into `decoded`, which is declared outside the branch so that it lives as
    // long as the loop.
    text = decoded;
  }
  bool in_autorun = false;
  std::optional<std::string> open, shell_execute;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may lack its "\n"; then end + 1 lies past the end, and the limit makes the
    // text empty and stops the loop.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trim(line);
    if (line.starts_with(';')) continue;
    if (line.starts_with('[')) {
      // Any other section header switches this off again, so an open= under another section is
      // ignored.
      in_autorun = AsciiLower(line) == "[autorun]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_autorun || equals == std::string_view::npos) continue;
    const std::string key = AsciiLower(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    // An empty value is passed over, so a later open= with a value can still count.
    if (value.empty()) continue;
    if (key == "open" && !open) open = std::string(value);
    if (key == "shellexecute" && !shell_execute) shell_execute = std::string(value);
  }
  // open= wins even when shellexecute= stands before it.
  std::optional<std::string> command = open ? open : shell_execute;
  // A value that ValidUtf8 would change is not UTF-8. Testing the value alone lets odd bytes
  // elsewhere in the file pass without effect.
  if (command && ValidUtf8(*command) != *command) command = Windows1252ToUtf8(*command);
  return command;
}

// For `My Quiz.exe /s` the list is "My", "My.exe", "My Quiz.exe", "My Quiz.exe /s" and "My
// Quiz.exe /s.exe". The order matters to a caller that takes the first name that exists.
std::vector<std::string> StartFileCandidates(std::string_view command) {
  std::vector<std::string> names;
  auto add = [&names](std::string_view name) {
    name = Trim(name);
    if (name.empty()) return;
    names.emplace_back(name);
    // Only the part after the last separator is searched for a dot, so "CD1.0\start" still gets
    // its ".exe".
    const std::string_view last = name.substr(name.find_last_of("/\\") + 1);
    if (last.find('.') == std::string_view::npos) names.push_back(std::string(name) + ".exe");
  };
  if (command.starts_with('"')) {
    // Without a closing quote, find gives npos and substr takes the whole rest. Empty quotes yield
    // no name.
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
