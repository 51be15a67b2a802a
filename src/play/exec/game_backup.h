#pragma once

#include <string>
#include <vector>

#include "bridge/backup.h"
#include "platform/platform.h"
#include "play/files/places.h"

namespace swf::play {

// The game's lists and settings as a backup (bridge/backup.h): config.dat beside the work folder
// and every score list (IsScoreList) below it, by the same files an exec reads (the mirror's
// copy, else the movie's own), found within kMaxBackupFiles files and a few folders deep. Hidden
// names, links and what is no regular file are passed over.
Backup CollectGameBackup(Platform& system, const Places& places);

// What loading a backup did, each file by its name in the backup.
struct LoadedBackup {
  std::vector<std::string> written;  // new, merged or replaced
  std::vector<std::string> merged;   // of those, merged into what was there
  std::vector<std::string> kept;     // another file there differs: left as it is
  std::vector<RefusedFile> refused;  // refused by the exec's write rule, with its message
};

// Loads `backup` into the work folder, each file as an exec writes it (its lock, ExecWriteFor,
// the mirror): merged with what is there (MergeBackupFile); a file that differs otherwise is
// replaced only with `replace`, else kept.
LoadedBackup LoadGameBackup(Platform& system, const Places& places, const Backup& backup,
                            bool replace);

}  // namespace swf::play
