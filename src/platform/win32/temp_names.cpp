/*
 * Builds the names of the lock and temporary files that belong to a list, and recognises the
 * temporary ones again. Building and recognising both pass the base through ShortBase, so a long
 * base is shortened alike on both sides. It is pure work on bytes and touches no disk.
 */
#include "platform/win32/temp_names.h"

#include <cstdint>

namespace swf::win32 {
namespace {

constexpr size_t kShortLimit = 200;
constexpr size_t kUniqueLimit = 24;
constexpr std::string_view kLockSuffix = ".swfhelper-lock";
constexpr std::string_view kTempSuffix = ".swfhelper-tmp";

std::string Fnv1aHex(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast a signed char above 0x7F, as in UTF-8 text, would be sign-extended and flip
    // the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 0xF];
  return hex;
}

bool IsUniqueChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string ShortBase(std::string_view base) {
  if (base.size() <= kShortLimit) return std::string(base);
  // The hash covers the whole base, so long names that share their first 200 bytes still get
  // different results.
  return std::string(base.substr(0, kShortLimit)) + "~" + Fnv1aHex(base);
}

std::string LockFileName(std::string_view base) {
  return "." + ShortBase(base) + std::string(kLockSuffix);
}

std::string TempFileName(std::string_view base, std::string_view unique) {
  return "." + ShortBase(base) + "." + std::string(unique) + std::string(kTempSuffix);
}

bool IsTempFileName(std::string_view name, std::string_view base) {
  const std::string prefix = "." + ShortBase(base) + ".";
  if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix)) return false;
  // Prefix and suffix may share a dot: for base "x", ".x.swfhelper-tmp" passes both tests above
  // with 16 bytes, though 3 + 14 are needed. The subtraction below would then wrap around.
  if (name.size() < prefix.size() + kTempSuffix.size()) return false;
  const std::string_view unique =
      name.substr(prefix.size(), name.size() - prefix.size() - kTempSuffix.size());
  if (unique.empty() || unique.size() > kUniqueLimit) return false;
  for (const char c : unique) {
    // Refusing a dot keeps lists apart: ".a.b.X.swfhelper-tmp" belongs to "a.b", and for base "a"
    // the middle part "b.X" fails here.
    if (!IsUniqueChar(c)) return false;
  }
  return true;
}

}  // namespace swf::win32
