/*
 * Builds the lock and temporary names for a target, and recognises temporary names by rebuilding
 * the same prefix, so a long base is shortened alike both ways.
 */
#include "platform/posix/side_files_posix.h"

#include <cstdint>

namespace swf::posix {
namespace {

constexpr size_t kKeptBytes = 200;
constexpr size_t kMaxUnique = 24;

bool IsUniqueChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string ShortBase(std::string_view base) {
  if (base.size() <= kKeptBytes) return std::string(base);
  uint64_t hash = 14695981039346656037ull;
  for (const char c : base) {
    // Without the cast, a byte above 127 in a signed char would sign-extend and alter the upper
    // hash bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4)
    hex[static_cast<size_t>(i)] = "0123456789abcdef"[hash & 15];
  return std::string(base.substr(0, kKeptBytes)) + "~" + hex;
}

std::string LockFileName(std::string_view base) {
  return "." + ShortBase(base) + ".swfhelper-lock";
}

std::string TempNamePrefix(std::string_view base) { return "." + ShortBase(base) + "."; }

bool IsTempNameFor(std::string_view base, std::string_view name) {
  if (name == base) return false;
  const std::string prefix = TempNamePrefix(base);
  if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix)) return false;
  // Prefix and suffix can share a dot: for base "a", ".a.swfhelper-tmp" has 16 characters, not 17,
  // and the subtraction below would wrap.
  if (name.size() < prefix.size() + kTempSuffix.size()) return false;
  const std::string_view unique =
      name.substr(prefix.size(), name.size() - prefix.size() - kTempSuffix.size());
  if (unique.empty() || unique.size() > kMaxUnique) return false;
  for (const char c : unique) {
    // A dot is refused, so ".a.b.t1.swfhelper-tmp" counts for "a.b" but not for "a".
    if (!IsUniqueChar(c)) return false;
  }
  return true;
}

}  // namespace swf::posix
