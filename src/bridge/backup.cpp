/*
 * Turns a set of files into one JSON text, reads such a text back, and decides what a file read
 * from it does to the one already there. FormatBackup cuts a file into lines at CR LF and notes
 * its code page; ParseBackup checks size, JSON, format and version in that order, then hands the
 * entries to ReadFiles, which loads a file, refuses it alone, or gives up on the whole text.
 * MergeBackupFile takes one loaded file at a time and writes nothing itself: it returns the kind
 * of change and the content.
 */
#include "bridge/backup.h"

#include <array>
#include <map>
#include <set>

#include "bridge/backup_json.h"
#include "bridge/code_page.h"
#include "bridge/list_name.h"
#include "bridge/write_rule.h"
#include "platform/failure.h"
#include "scores/list_layout.h"
#include "scores/score_list.h"
#include "scores/timed_list.h"
#include "settings/settings_file.h"

namespace swf {
namespace {

using backup_json::Value;

// FormatBackup writes these and the reading side depends on them: a changed value alters how
// backups already saved are read. kLineEnd is both where a file is cut into lines and what joins
// them again.
constexpr std::string_view kFormat = "swfhelper-backup";
constexpr int kVersion = 2;
constexpr std::string_view kLineEnd = "\r\n";

// The first four reject the whole text and go into `error`; kFileTooLarge and kTwice are reasons
// for a single file in `refused`. The tests compare them word for word.
const char kNoBackup[] = "Die Datei ist keine Sicherung von swfhelper.";
const char kDamaged[] = "Die Sicherung ist beschädigt.";
const char kTooLarge[] = "Die Sicherung ist zu groß.";
const char kNewer[] = "Die Sicherung stammt von einer neueren Version von swfhelper.";
const char kFileTooLarge[] = "Die Datei ist zu groß für eine Sicherung.";
const char kTwice[] = "Die Datei steht zweimal in der Sicherung.";

bool IsUtf8(std::string_view bytes) { return ValidUtf8(bytes) == bytes; }

// The Windows-1252 byte of each character Windows1252ToUtf8 gives for the bytes 0x80 to 0xFF.
const std::map<std::string, char, std::less<>>& Windows1252Bytes() {
  // Built on the first call and not freed, so the reference stays good until the program ends.
  // std::less<> lets ToWindows1252 search with a string_view instead of building a string per
  // character.
  static const auto* bytes = [] {
    auto* map = new std::map<std::string, char, std::less<>>;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char byte = static_cast<char>(b);
      (*map)[Windows1252ToUtf8(std::string_view(&byte, 1))] = byte;
    }
    return map;
  }();
  return *bytes;
}

// UTF-8 text back to the Windows-1252 bytes it came from; nullopt for a character 1252 lacks.
std::optional<std::string> ToWindows1252(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    // The lead byte gives the length: 0xC3 means 2, 0xE2 means 3. Parse has already refused text
    // that is not UTF-8, so a character is complete here. For "ö" the two bytes C3 B6 are looked
    // up and become the one byte F6.
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const auto found = Windows1252Bytes().find(text.substr(i, length));
    if (found == Windows1252Bytes().end()) return std::nullopt;
    out.push_back(found->second);
    i += length;
  }
  return out;
}

// Collects 6 bits per character and gives out a byte as soon as 8 are there. "JmE9MQ==" starts
// with J=9 and m=38, 12 bits together: the upper 8 are 0x26, "&", and 4 stay for the next round.
// The whole text gives "&a=1"; the 4 bits left after Q are dropped.
std::optional<std::string> FromBase64(std::string_view text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  size_t padding = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (c == '=') {
      ++padding;
      continue;
    }
    // Rejects characters outside the alphabet, line breaks included, and data that goes on after a
    // "=".
    if (value < 0 || padding > 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  if (padding > 2 || (text.size() % 4) != 0) return std::nullopt;
  return out;
}

// One file's content from a current backup's entry, or nullopt when the entry is damaged.
std::optional<std::string> ContentOf(const Value& entry) {
  const Value* lines = entry.Find("lines");
  const std::string* codepage = entry.String("codepage");
  if (lines == nullptr || lines->kind != Value::Kind::kArray || codepage == nullptr) {
    return std::nullopt;
  }
  std::string text;
  for (size_t i = 0; i < lines->items.size(); ++i) {
    if (lines->items[i].kind != Value::Kind::kString) return std::nullopt;
    if (i > 0) text.append(kLineEnd);
    text.append(lines->items[i].text);
    // A Windows-1252 character takes at most 3 bytes in UTF-8, so text over four times the limit
    // is still over the limit once converted. Stopping here saves memory without changing the
    // verdict in Refusal.
    if (text.size() > kMaxBackupFileSize * 4) break;  // refused by its size below
  }
  if (*codepage == "utf-8") return text;
  if (*codepage == "windows-1252") return ToWindows1252(text);
  return std::nullopt;
}

// Why a file is not loaded, or "" when it may be.
std::string Refusal(std::string_view name, std::string_view content) {
  // The first reason found is the one reported: a bad name comes before the size, and the size
  // before the write rule.
  if (!BackupNameAllowed(name)) return WithFullStop(Failure::BadName().Message());
  if (content.size() > kMaxBackupFileSize) return kFileTooLarge;
  if (!MayWrite(name, content)) return WithFullStop(Failure::AccessDenied().Message());
  return "";
}

// The files of a backup, by format. False when the backup is damaged.
bool ReadFiles(const Value& root, bool current_format, ReadBackup& read) {
  const Value* files = root.Find("files");
  const std::string* folder = root.String("folder");
  if (files == nullptr || files->kind != Value::Kind::kArray || folder == nullptr) return false;
  read.backup->folder = *folder;
  // Counts all entries, also those that would be refused one by one.
  if (files->items.size() > kMaxBackupFiles) return false;
  std::set<std::string, std::less<>> seen;
  for (const Value& entry : files->items) {
    std::string name;
    std::optional<std::string> content;
    if (current_format) {
      const std::string* given = entry.String("name");
      if (given == nullptr) return false;
      name = *given;
      content = ContentOf(entry);
    } else {
      // swfhelper-web's first backups: the stored path, below the folder or beside it.
      const std::string* path = entry.String("path");
      const std::string* base64 = entry.String("base64");
      if (path == nullptr || base64 == nullptr) return false;
      // The folder is cut off as a plain prefix, without a slash: with "/quiz", the path
      // "/quizconfig.dat" gives "config.dat" and "/quiz/a.txt" gives "/a.txt".
      if (!path->starts_with(*folder)) {
        read.refused.push_back({*path, WithFullStop(Failure::BadName().Message())});
        continue;
      }
      name = path->substr(folder->size());
      content = FromBase64(*base64);
    }
    if (!content) return false;
    std::string reason = Refusal(name, *content);
    // Only an accepted file claims its name, so the first acceptable copy is loaded and a refused
    // one does not block a later one.
    if (reason.empty() && !seen.insert(name).second) reason = kTwice;
    if (!reason.empty()) {
      read.refused.push_back({current_format ? name : *folder + name, reason});
      continue;
    }
    read.backup->files.push_back({name, std::move(*content)});
  }
  return true;
}

// The layout `content` is a list of, written as the helper writes it; nullptr for none.
const ListLayout* ListLayoutOf(std::string_view content) {
  // Parsing alone is not enough: the text must come out of FormatList byte for byte, otherwise
  // merging would silently rewrite parts of a file that is not quite a list. A Failure from
  // ParseList just means "not this layout".
  for (const ListLayout* layout : {&SimpleLayout(), &TimedLayout()}) {
    try {
      if (FormatList(ParseList(content, *layout), *layout) == content) return layout;
    } catch (const Failure&) {
    }
  }
  return nullptr;
}

bool SameEntry(const ScoreEntry& a, const ScoreEntry& b) {
  return a.Name == b.Name && a.Date == b.Date && a.Points == b.Points && a.Time == b.Time;
}

std::string MergeLists(std::string_view current, std::string_view incoming,
                       const ListLayout& layout) {
  ScoreTable table = ParseList(current, layout);
  const ScoreTable brought = ParseList(incoming, layout);
  // Each result of the list matches one equal result of the backup at most: a result entered
  // twice with the same name, points and date stays twice.
  std::array<bool, kPlaces + 1> matched{};
  // Matching runs against this copy, because InsertAt moves entries in `table` and the indexes in
  // `matched` would no longer fit. With Anna once in the list and twice in the backup, the first
  // matches place 1, the second finds it taken and is inserted.
  const ScoreTable before = table;
  // Layouts are told apart by address, so `layout` has to be the object TimedLayout() returns and
  // not a copy of it.
  const bool timed = &layout == &TimedLayout();
  for (int i = 1; i <= kPlaces; ++i) {
    const ScoreEntry& entry = brought[i];
    if (IsEmptySlot(entry)) continue;
    bool held = false;
    for (int k = 1; k <= kPlaces && !held; ++k) {
      if (!matched[k] && !IsEmptySlot(before[k]) && SameEntry(before[k], entry)) {
        matched[k] = true;
        held = true;
      }
    }
    if (held) continue;
    const int place = timed ? TimedPlaceFor(table, entry.Points, entry.Time)
                            : SimplePlaceFor(table, entry.Points);
    // No place above 0 means the result does not make the list, and it is dropped.
    if (place > 0) InsertAt(table, place, entry);
  }
  return FormatList(table, layout);
}

std::string MergeSettings(std::string_view current, std::string_view incoming) {
  SettingsTable table = ParseSettings(current);
  for (const Setting& setting : ParseSettings(incoming)) {
    bool known = false;
    // Looks through the growing table, so a key the backup holds twice is added once, with its
    // first value.
    for (const Setting& have : table) known = known || have.key == setting.key;
    if (!known) table.push_back(setting);
  }
  return FormatSettings(table);
}

}  // namespace

bool IsScoreList(std::string_view content) { return ListLayoutOf(content) != nullptr; }

bool BackupNameAllowed(std::string_view name) {
  if (name.empty() || name.find('\\') != std::string_view::npos || !ListNameAllowed(name)) {
    return false;
  }
  // The added slash lets one search cover the end of the name too: "/daten/" becomes "/daten//"
  // and "/daten/.." becomes "/daten/../", both refused.
  const std::string parts = std::string(name) + "/";
  return parts.find("//") == std::string::npos && parts.find("/./") == std::string::npos &&
         parts.find("/../") == std::string::npos && parts != "./" && parts != "../";
}

std::string FormatBackup(const Backup& backup) {
  std::string text = "{\n \"format\": ";
  text += backup_json::Quote(kFormat);
  text += ",\n \"version\": " + std::to_string(kVersion) + ",\n \"from\": ";
  text += backup_json::Quote(ValidUtf8(backup.from));
  text += ",\n \"folder\": ";
  text += backup_json::Quote(ValidUtf8(backup.folder));
  text += ",\n \"files\": [";
  for (size_t f = 0; f < backup.files.size(); ++f) {
    const BackupFile& file = backup.files[f];
    // Bytes that happen to be valid UTF-8 are stored as such whatever they were meant to be;
    // reading gives the same bytes back either way.
    const bool utf8 = IsUtf8(file.content);
    const std::string content = utf8 ? file.content : Windows1252ToUtf8(file.content);
    text += f == 0 ? "\n  {\"name\": " : ",\n  {\"name\": ";
    text += backup_json::Quote(ValidUtf8(file.name));
    text += ", \"codepage\": ";
    text += utf8 ? "\"utf-8\"" : "\"windows-1252\"";
    text += ", \"lines\": [";
    size_t begin = 0;
    while (true) {
      // A final CR LF leaves an empty last line: "a\r\n" is written as "a" and "", and joining
      // them restores the ending. An empty file is one empty line. A lone CR or LF does not cut
      // and stays inside its line, escaped.
      const size_t end = content.find(kLineEnd, begin);
      text += "\n   ";
      text += backup_json::Quote(std::string_view(content).substr(begin, end - begin));
      if (end == std::string::npos) break;
      text += ",";
      begin = end + kLineEnd.size();
    }
    text += "\n  ]}";
  }
  text += backup.files.empty() ? "]\n}\n" : "\n ]\n}\n";
  return text;
}

ReadBackup ParseBackup(std::string_view text) {
  ReadBackup read;
  if (text.size() > kMaxBackupText) {
    read.error = kTooLarge;
    return read;
  }
  const std::optional<Value> root = backup_json::Parse(text);
  const std::string* format = root ? root->String("format") : nullptr;
  const Value* version = root ? root->Find("version") : nullptr;
  if (format == nullptr || version == nullptr || version->kind != Value::Kind::kNumber) {
    read.error = kNoBackup;
    return read;
  }
  const bool current = *format == kFormat;
  if (!current && !(*format == "swfhelper-web" && version->text == "1")) {
    read.error = kNoBackup;
    return read;
  }
  // Checked before the files are looked at, so a backup with another version number is not called
  // damaged for entries this code does not know.
  if (current && version->text != std::to_string(kVersion)) {
    read.error = kNewer;
    return read;
  }
  read.version = current ? kVersion : 1;
  read.backup.emplace();
  const std::string* from = root->String("from");
  // A missing "from" is no error and reads as empty.
  read.backup->from = current ? (from != nullptr ? *from : "") : "swfhelper-web";
  if (!ReadFiles(*root, current, read)) {
    read.backup.reset();
    read.refused.clear();
    read.error = kDamaged;
  }
  return read;
}

Merge MergeBackupFile(std::string_view name, std::optional<std::string_view> current,
                      std::string_view incoming) {
  if (!current || current->empty()) return {MergeKind::kNew, std::string(incoming)};
  if (*current == incoming) return {MergeKind::kSame, {}};
  // Stays unset when no merge applies. Two texts that are no lists both give nullptr as layout, so
  // the null test below keeps them from passing as lists of one layout.
  std::optional<std::string> merged;
  if (name == "config.dat") {
    merged = MergeSettings(*current, incoming);
  } else if (const ListLayout* layout = ListLayoutOf(*current);
             layout != nullptr && layout == ListLayoutOf(incoming)) {
    merged = MergeLists(*current, incoming, *layout);
  }
  if (!merged) return {MergeKind::kConflict, std::string(incoming)};
  // Everything the backup brings was there already or fell below the last place.
  if (*merged == *current) return {MergeKind::kSame, {}};
  return {MergeKind::kMerged, std::move(*merged)};
}

}  // namespace swf
