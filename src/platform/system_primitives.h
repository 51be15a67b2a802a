#pragma once

#include <cstdint>
#include <string>
#include <utility>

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

// The open file of this system: its descriptor (POSIX) or handle (Windows), -1 once closed. One
// declaration, defined in files_<system>.cpp (reads and writes, closing) and lock_<system>.cpp
// (byte locks, same file).
class SystemFile : public OpenFile {
 public:
  explicit SystemFile(intptr_t native) : native_(native) {}
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  ~SystemFile() override;

  ByteLock TryByteLock(uint64_t offset, bool shared) override;
  bool IsAt(const std::string& path) override;
  std::string ReadAll() override;
  void WriteAt(uint64_t offset, std::string_view bytes) override;
  void Reserve(uint64_t size) override;
  void Cut(uint64_t size) override;
  void Flush() override;
  void Close() override;

 private:
  intptr_t native_;
};

}  // namespace swf
