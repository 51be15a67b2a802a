#pragma once

#include <string>

#include "play/files/places.h"

namespace swf::play {

// The start-up lines (German, each ending in "\n") that say in plain words what was not followed
// (the places' notes), where the files of this game are, what the movie may load, and that the
// program ends when the page is closed. Each place is named as a whole path, the home folder
// spelt out (a path to copy into a file manager or a shell as it is). For a movie that writes in
// its own folder with the game's data folder beside it (Places::in_place), they name each file
// that goes to the data folder instead, as ExecTarget decides: one the data folder holds already
// (kept from an earlier game, e.g. from its CD: it is read and written there on, so neither
// list hides the other unsaid), and one the user may not write in the movie's folder.
std::string WhereFilesText(const Places& places);

// Where the game's lists and settings are, as the page names them: the game's data folder when
// the movie's folder stays as it is; else the movie's folder, and the data folder beside it when
// some of the files are read and written there (the start-up lines name which).
std::string ScoresFolder(const Places& places);

}  // namespace swf::play
