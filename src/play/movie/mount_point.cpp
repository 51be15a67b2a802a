/*
 * Decides from the text of /proc/self/mountinfo whether a folder lies on a mounted CD or image.
 * Each line is split into fields, mounts that do not contain the folder are dropped, and the
 * innermost of the others is kept. Only that one is then tested against the system folders and the
 * image types.
 */
#include "play/movie/mount_point.h"

#include <algorithm>
#include <vector>

#include "play/files/places.h"
#include "play/files/small_file.h"

namespace swf::play {
namespace {

// A mount point as /proc/self/mountinfo writes it: " ", TAB, LF and "\" as "\NNN" (octal).
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits a byte: "\040" is 0*64 + 4*8 + 0 = 32, a
    // blank. Anything else after a backslash is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t begin = 0;
  while (begin <= line.size()) {
    const size_t end = std::min(line.find(separator, begin), line.size());
    // Empty fields are dropped, so a run of separators counts as one.
    if (end > begin) fields.push_back(line.substr(begin, end - begin));
    begin = end + 1;
  }
  return fields;
}

bool HasOption(std::string_view options, std::string_view wanted) {
  for (const std::string_view option : SplitFields(options, ',')) {
    if (option == wanted) return true;
  }
  return false;
}

// `type` and `source` point into the mountinfo text, which must outlive the Mount; `point` owns
// its bytes because unescaping changes them.
struct Mount {
  std::string point;
  std::string_view type;
  std::string_view source;
  bool read_only = false;
};

bool IsImageMount(const Mount& mount) {
  // A writable udf or iso9660 mount is not taken for a CD.
  if (mount.type == "iso9660" || mount.type == "udf") return mount.read_only;
  for (const std::string_view image_type : {"fuse.fuseiso", "fuse.archivemount", "fuse.fuse-zip"}) {
    if (mount.type == image_type) return true;
  }
  return mount.read_only && mount.source.starts_with("/dev/loop") && mount.type != "squashfs";
}

bool IsSystemFolder(const std::string& point) {
  if (point == "/") return true;
  for (const std::string_view system :
       {"/usr", "/boot", "/etc", "/snap", "/proc", "/sys", "/dev"}) {
    if (point == system || IsUnder(point, system)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> ImageMountPoint(std::string_view mountinfo, const std::string& folder) {
  std::optional<Mount> best;
  for (const std::string_view line : SplitFields(mountinfo, '\n')) {
    const std::vector<std::string_view> fields = SplitFields(line, ' ');
    // A varying number of optional fields may stand before the "-", so the type and source are
    // counted from it. In "40 25 7:0 / /mnt/cd ro - iso9660 /dev/loop0 ro" the dash is field 6,
    // the type 7 and the source 8.
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 2 >= fields.size()) continue;
    Mount mount;
    mount.point = UnescapeMountField(fields[4]);
    if (mount.point != folder && !IsUnder(folder, mount.point)) continue;
    // The innermost mount, and of several at one place the last: it lies on top.
    if (best && mount.point.size() < best->point.size()) continue;
    mount.type = fields[dash + 1];
    mount.source = fields[dash + 2];
    mount.read_only = HasOption(fields[5], "ro") ||
                      (dash + 3 < fields.size() && HasOption(fields[dash + 3], "ro"));
    best = std::move(mount);
  }
  // Tested only after the loop: an ordinary disk mounted inside an image must hide that image, not
  // be skipped in its favour.
  if (!best || IsSystemFolder(best->point) || !IsImageMount(*best)) return std::nullopt;
  return best->point;
}

std::string ReadMountInfo(std::string& note) {
  const std::optional<SmallFile> file = ReadSmallFile("/proc/self/mountinfo", kMountInfoLimit);
  if (!file) return "";
  if (!file->too_large) return file->bytes;
  note = "Die Liste der eingehängten Laufwerke (/proc/self/mountinfo) ist größer als " +
         SizeText(kMountInfoLimit) + ": nur ihr Anfang wird gelesen.\n";
  // The read may have stopped inside a line, and a mount point cut short would name another
  // folder.
  const size_t last_line = file->bytes.rfind('\n');
  return last_line == std::string::npos ? "" : file->bytes.substr(0, last_line + 1);
}

}  // namespace swf::play
