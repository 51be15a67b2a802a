#include "play/movie/image/iso_tree.h"

#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <sys/stat.h>

#include <functional>
#include <mutex>

#include "play/movie/image/tree_index.h"

namespace swf::play {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool HasExtension(const std::string& path, const std::string& extension) {
  return path.size() > extension.size() &&
         Lower(path.substr(path.size() - extension.size())) == extension;
}

// libcdio logs what it cannot read to stderr; the program says it once, in its own words.
void QuietLog(cdio_log_level_t, const char*) {}

// A plain level-1 name without its version (";1") and the dot ISO 9660 puts after a name that
// has no extension.
std::string WithoutVersion(std::string name) {
  const size_t semicolon = name.rfind(';');
  if (semicolon != std::string::npos) name.resize(semicolon);
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// One of the two ways libcdio reads an ISO 9660 file system: a plain image, or a CD's data track.
struct Source {
  iso9660_t* image = nullptr;
  CdIo_t* disc = nullptr;

  CdioList_t* ReadDir(const std::string& path) const {
    return image != nullptr ? iso9660_ifs_readdir(image, path.c_str())
                            : iso9660_fs_readdir(disc, path.c_str());
  }
  bool ReadSectors(void* buffer, lsn_t start, uint32_t count) const {
    if (image != nullptr) {
      return iso9660_iso_seek_read(image, buffer, start, count) ==
             static_cast<long>(count) * ISO_BLOCKSIZE;
    }
    return cdio_read_data_sectors(disc, buffer, start, ISO_BLOCKSIZE, count) == DRIVER_OP_SUCCESS;
  }
  void Close() {
    if (image != nullptr) iso9660_close(image);
    if (disc != nullptr) cdio_destroy(disc);
    image = nullptr;
    disc = nullptr;
  }
};

class IsoTree : public IndexedTree {
 public:
  IsoTree(Source source, std::string path)
      : IndexedTree("Im Abbild " + path), source_(source), path_(std::move(path)) {}
  ~IsoTree() override { source_.Close(); }

  // Walks the folders from the root; false and `error` when the root cannot be read.
  bool Index(std::string& error) {
    size_t budget = kMaxEntries;
    if (!Walk("/", "", 0, budget)) {
      error = "Das Abbild " + path_ +
              " ist beschädigt: sein Inhaltsverzeichnis lässt sich nicht lesen.";
      return false;
    }
    return true;
  }

  std::optional<std::string> ReadItem(std::string_view inside, const TreeIndex::Item& item,
                                      uint64_t offset, uint64_t limit,
                                      std::string& error) const override {
    const uint64_t size = item.entry.size;
    if (offset >= size) return std::string();
    const uint64_t length = std::min(limit, size - offset);
    const uint64_t first = offset / ISO_BLOCKSIZE;
    const uint64_t last = (offset + length + ISO_BLOCKSIZE - 1) / ISO_BLOCKSIZE;
    std::string bytes;
    std::string sectors(kChunkSectors * ISO_BLOCKSIZE, '\0');
    std::lock_guard<std::mutex> hold(mutex_);
    for (uint64_t sector = first; sector < last; sector += kChunkSectors) {
      const uint32_t count =
          static_cast<uint32_t>(std::min<uint64_t>(kChunkSectors, last - sector));
      if (!source_.ReadSectors(sectors.data(), static_cast<lsn_t>(item.locator + sector), count)) {
        error = "Das Abbild " + path_ + " ist beschädigt: die Datei " + std::string(inside) +
                " lässt sich nicht ganz lesen.";
        return std::nullopt;
      }
      const uint64_t chunk_start = sector * ISO_BLOCKSIZE;
      const uint64_t from = std::max(offset, chunk_start) - chunk_start;
      const uint64_t to =
          std::min<uint64_t>(offset + length, chunk_start + count * ISO_BLOCKSIZE) - chunk_start;
      bytes.append(sectors, from, to - from);
    }
    return bytes;
  }

 private:
  static constexpr size_t kMaxEntries = 200000;
  static constexpr size_t kMaxDepth = 64;
  static constexpr uint32_t kChunkSectors = 32;

  bool Walk(const std::string& iso_path, const std::string& inside, size_t depth, size_t& budget) {
    CdioList_t* entries = source_.ReadDir(iso_path);
    if (entries == nullptr) return false;
    for (CdioListNode_t* node = _cdio_list_begin(entries); node != nullptr;
         node = _cdio_list_node_next(node)) {
      const auto* stat = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
      const std::string raw = stat->filename;
      if (raw == "." || raw == ".." || budget == 0) continue;
      --budget;
      // Rock Ridge says what a name is: only plain files and folders are taken.
      if (stat->rr.b3_rock == yep) {
        const posix_mode_t mode = stat->rr.st_mode;
        if (!S_ISREG(mode) && !S_ISDIR(mode)) continue;
      }
      const bool folder = stat->type == iso9660_stat_s::_STAT_DIR;
      const std::string name = stat->rr.b3_rock == yep ? raw : WithoutVersion(raw);
      if (name.find('/') != std::string::npos) continue;
      const std::optional<std::string> safe = SafeEntryName(name);
      if (!safe || safe->find('/') != std::string::npos) continue;
      const std::string path = inside.empty() ? *safe : inside + "/" + *safe;
      const Entry entry{folder ? Kind::kFolder : Kind::kFile, folder ? 0 : stat->size};
      if (!index_.Add(path, {entry, static_cast<uint64_t>(stat->lsn)})) continue;
      // A folder that cannot be read stays empty; the rest of the disc still plays.
      if (folder && depth + 1 < kMaxDepth) Walk(iso_path + raw + "/", path, depth + 1, budget);
    }
    iso9660_filelist_free(entries);
    return true;
  }

  Source source_;
  std::string path_;
  mutable std::mutex mutex_;
};

}  // namespace

namespace {

// The image at `path` opened with the ISO 9660 extensions in `mask`; an empty Source and `error`
// when it holds no file system that can be read.
Source OpenSource(const std::string& path, iso_extension_mask_t mask, std::string& error) {
  Source source;
  if (HasExtension(path, ".cue") || HasExtension(path, ".nrg")) {
    source.disc = cdio_open(path.c_str(), HasExtension(path, ".cue") ? DRIVER_BINCUE : DRIVER_NRG);
    if (source.disc == nullptr) {
      error = "Das Abbild " + path +
              (HasExtension(path, ".cue")
                   ? " lässt sich nicht lesen: die .cue-Datei ist beschädigt oder ihre .bin-Datei "
                     "fehlt."
                   : " lässt sich nicht lesen: es ist kein vollständiges Nero-Abbild.");
      return source;
    }
    // libcdio's .cue reader takes every track as 2352-byte sectors: a MODE1/2048 track (a plain
    // ISO named in a .cue) is read from its file by libiso9660's own search for the file system.
    const char* track_file = cdio_get_arg(source.disc, "source");
    const std::string data_file = track_file != nullptr ? track_file : "";
    if (!iso9660_fs_read_superblock(source.disc, mask)) {
      source.Close();
      if (!data_file.empty()) source.image = iso9660_open_fuzzy_ext(data_file.c_str(), mask, 20);
    }
    if (source.disc == nullptr && source.image == nullptr) {
      error = "Das Abbild " + path +
              " enthält kein lesbares CD-Dateisystem (ISO 9660) in seiner ersten Datenspur.";
    }
    return source;
  }
  source.image = iso9660_open_ext(path.c_str(), mask);
  if (source.image == nullptr) {
    error = "Das Abbild " + path +
            " ist beschädigt oder kein CD-Abbild: es enthält kein lesbares CD-Dateisystem "
            "(ISO 9660).";
  }
  return source;
}

// True when the root folder's entries carry Rock Ridge fields.
bool HasRockRidge(const Source& source) {
  CdioList_t* entries = source.ReadDir("/");
  if (entries == nullptr) return false;
  bool found = false;
  for (CdioListNode_t* node = _cdio_list_begin(entries); node != nullptr && !found;
       node = _cdio_list_node_next(node)) {
    found = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node))->rr.b3_rock == yep;
  }
  iso9660_filelist_free(entries);
  return found;
}

}  // namespace

std::unique_ptr<Tree> OpenIsoTree(const std::string& path, std::string& error) {
  cdio_log_set_handler(QuietLog);
  // Rock Ridge names first: only they say which entry is a link or a device (the Joliet tree of
  // the same image shows a link as an empty file). Joliet names where there are none.
  Source source = OpenSource(path, ISO_EXTENSION_ALL & ~ISO_EXTENSION_JOLIET, error);
  if (source.disc == nullptr && source.image == nullptr) return nullptr;
  if (!HasRockRidge(source)) {
    source.Close();
    source = OpenSource(path, ISO_EXTENSION_ALL, error);
    if (source.disc == nullptr && source.image == nullptr) return nullptr;
  }
  auto tree = std::make_unique<IsoTree>(source, path);
  if (!tree->Index(error)) return nullptr;
  return tree;
}

}  // namespace swf::play
