#pragma once

#include "platform/primitives.h"

namespace swf {

// The primitives of the lock-and-replace protocol on the system the program is built for. One
// declaration; its definitions are in posix/ or win32/ (chosen at build time), kept by concern in
// files of the same names: paths_<system>.cpp (places), files_<system>.cpp (looking, reading,
// replacing, the open file's reads and writes), lock_<system>.cpp (lock file, byte locks,
// leftovers, clock).
class SystemPrimitives : public Primitives {
 public:
  Place PlaceOf(const std::string& path) override;
  std::string PathBeside(const Place& place, std::string_view name) override;

  Kind KindOf(const std::string& path) override;
  bool MayWrite(const std::string& path) override;
  std::string ReadFile(const std::string& path) override;

  LockFile OpenLockFile(const std::string& lock_path, const Place& target) override;
  std::unique_ptr<OpenFile> OpenTargetForLock(const std::string& target, bool write) override;
  uint64_t NowMilliseconds() override;
  void Pause(unsigned milliseconds) override;

  void ForEachNameIn(const std::string& folder,
                     const std::function<void(const std::string& name)>& visit) override;
  void RemoveLeftover(const std::string& path) override;
  bool PutBack(const std::string& path, const std::string& target) override;

  TempFile MakeTempFile(const Place& target, bool target_exists) override;
  Put PutInPlace(const std::string& temp, const Place& target, bool target_exists) override;
  std::unique_ptr<OpenFile> OpenInPlace(const std::string& target) override;
};

}  // namespace swf
