/*
 * Finds files by names written the Windows way, with either slash and in any case, on a disk or in
 * an image. FindWindowsName splits the name and walks down one part at a time, MatchInFolder
 * picking the entry for each; the spelling found so far forms the folder for the next step.
 * FoldCase gives the form in which names are compared, and is not meant for opening files.
 */
#include "play/files/windows_names.h"

#include <filesystem>
#include <vector>

#include "bridge/code_page.h"
#include "play/files/disk.h"
#include "play/movie/image/image_files.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

std::vector<std::string_view> SplitParts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    // Without a further separator, npos is cut to the path's end; start then passes the size and
    // ends the loop.
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// The entry of `folder` for `part`: the exact name, else the first in byte order among those
// that match without regard to case. nullopt when none does.
std::optional<std::string> MatchInFolder(const std::string& folder, std::string_view part) {
  // The exact name wins at once, so "Quiz" and "quiz" side by side can both be reached.
  if (Exists(folder + "/" + std::string(part))) return std::string(part);
  const std::string wanted = FoldCase(part);
  std::optional<std::string> best;
  if (const std::optional<ImagePlace> place = InImage(folder)) {
    for (std::string& name : place->tree->List(place->inside)) {
      if (name.starts_with('.') || FoldCase(name) != wanted) continue;
      // Folder listings come in no fixed order; taking the smallest name gives the same choice on
      // every run.
      if (!best || name < *best) best = std::move(name);
    }
    return best;
  }
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.starts_with('.') || FoldCase(name) != wanted) continue;
    if (!best || name < *best) best = std::move(name);
  }
  return best;
}

// The lower-case form of the Unicode letter `code` (Windows-1252's Latin letters), or `code`.
char32_t LowerLatin(char32_t code) {
  // U+00D7 is the multiplication sign, not a letter; U+00DF (ß) is already lower case and lies
  // outside the range.
  if ((code >= 0xC0 && code <= 0xDE && code != 0xD7)) return code + 0x20;
  switch (code) {
    case 0x160:  // Š
    case 0x152:  // Œ
    case 0x17D:  // Ž
      return code + 1;
    case 0x178:  // Ÿ
      // The one letter here whose lower case lies in the other block, so its lead byte changes
      // from C5 to C3.
      return 0xFF;
    default:
      return code;
  }
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else {  // below U+0800 here
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string FoldCase(std::string_view name) {
  const std::string converted =
      ValidUtf8(name) == name ? std::string(name) : Windows1252ToUtf8(name);
  std::string folded;
  folded.reserve(converted.size());
  for (size_t i = 0; i < converted.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(converted[i]);
    if (byte >= 'A' && byte <= 'Z') {
      folded += static_cast<char>(byte + ('a' - 'A'));
    } else if ((byte == 0xC3 || byte == 0xC5) && i + 1 < converted.size()) {
      // Two-byte letters U+00C0-U+00FF and U+0140-U+017F.
      const char32_t code = (byte & 0x1F) << 6 | (converted[i + 1] & 0x3F);
      // "Ä" is C3 84, code 0xC4; lowered to 0xE4 it is written as C3 A4. Upper and lower forms
      // both take two bytes, so folding keeps the length of UTF-8 text.
      AppendUtf8(folded, LowerLatin(code));
      ++i;
    } else {
      folded += static_cast<char>(byte);
    }
  }
  return folded;
}

std::optional<std::string> FindWindowsName(const std::string& folder, std::string_view relative,
                                           LastPart last) {
  const std::vector<std::string_view> parts = SplitParts(relative);
  if (parts.empty()) return std::nullopt;
  std::string found;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    // This refuses ".." as well as hidden names, so the walk cannot climb out of the folder. A NUL
    // would end the name early in system calls.
    if (part.starts_with('.') || part.find('\0') != std::string_view::npos) return std::nullopt;
    const bool is_last = i + 1 == parts.size();
    std::optional<std::string> match = MatchInFolder(folder + "/" + found, part);
    if (!match) {
      // Only the last part may be new, and then keeps the spelling given; a missing folder on the
      // way always fails.
      if (!is_last || last == LastPart::kMustExist) return std::nullopt;
      match = std::string(part);
    }
    found += (found.empty() ? "" : "/") + *match;
    // A file in the middle of the path ends the search, even when LastPart allows a new name.
    if (!is_last && !IsFolder(folder + "/" + found)) return std::nullopt;
  }
  return found;
}

}  // namespace swf::play
