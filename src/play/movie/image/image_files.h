#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/movie/image/tree.h"

namespace swf::play {

// Disc images and archives as read-only folders. An opened image is attached at its own file's
// real path ("/home/anna/CDs/Quiz.iso"), which then stands for the image's root folder:
// "/home/anna/CDs/Quiz.iso/DATEN/FRAGEN.TXT" is a file in the image. The play server's lookups
// (FindWindowsName, RealPath, what is served and what an exec reads as the starting content of a
// copy) ask InImage first and go to the tree for such paths, to the disk for all others. Nothing
// is ever written below such a path: it is no folder on disk, so every write is refused there,
// and the game's data folder receives them.

// True when `path`'s name ends in an extension of an image or archive swfhelper-play reads:
// .iso, .cue, .bin, .nrg, .zip, .7z (any case).
bool IsImageFileName(std::string_view path);

// Opens the image or archive at `path` (a real path) by its extension; a .bin is read through
// the .cue beside it of the same name. nullptr and one German line naming the file and what is
// wrong when it cannot be read.
std::unique_ptr<Tree> OpenImage(const std::string& path, std::string& error);

// Attaches `tree` at `root` (the image file's real path) for the rest of the process.
void AttachImage(const std::string& root, std::shared_ptr<const Tree> tree);

// The tree and the path inside it ("" for the root) when `path` is an attached image's root or
// lies below it; nullopt for every other path.
struct ImagePlace {
  std::shared_ptr<const Tree> tree;
  std::string inside;
  std::string image;  // the image file's real path, where the tree is attached
};
std::optional<ImagePlace> InImage(std::string_view path);

// The same questions for a path in an image as on disk.
bool ImageIsFolder(const ImagePlace& place);
bool ImageIsFile(const ImagePlace& place);
// The whole file (at most kLargestImageFile bytes); nullopt and a German `error` otherwise.
std::optional<std::string> ImageReadFile(const ImagePlace& place, std::string& error);

}  // namespace swf::play
