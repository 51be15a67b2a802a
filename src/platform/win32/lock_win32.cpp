#include "platform/win32/lock_win32.h"

#include <cstdint>
#include <string_view>

#include "platform/win32/text_win32.h"
#include "platform/win32/windows_api.h"

namespace swf::win32 {
namespace {

constexpr DWORD kLockWaitMs = 5000;

// A short name for a path of any length: 64-bit FNV-1a in hexadecimal.
std::string Fingerprint(std::wstring_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : text) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= (static_cast<uint64_t>(c) >> shift) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 0xF];
  return hex;
}

// A named mutex owned while the lock is held; Windows abandons it when the holder dies.
class MutexLock : public Platform::Lock {
 public:
  explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

}  // namespace

std::unique_ptr<Platform::Lock> LockFileAt(const std::string& path) {
  // One mutex per file, named after its full path; Windows compares names case-blind.
  std::string full(MAX_PATH, '\0');
  DWORD length =
      GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameA(path.c_str(), length, full.data(), nullptr);
  }
  full.resize(length > 0 && length < full.size() ? length : 0);
  std::wstring folded = Widen(full.empty() ? path : full, CP_ACP);
  CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  const std::string name = "Local\\swfhelper-" + Fingerprint(folded);

  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  // No mutex to be had: the file operation itself will work or say why.
  if (mutex == nullptr) return nullptr;
  switch (WaitForSingleObject(mutex, kLockWaitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // the last holder died: the lock is ours now
      return std::make_unique<MutexLock>(mutex);
    case WAIT_TIMEOUT:
      CloseHandle(mutex);
      throw Failure::Locked();
    default:
      CloseHandle(mutex);
      return nullptr;
  }
}

}  // namespace swf::win32
