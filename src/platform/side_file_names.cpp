/*
 * Builds the names of lock and temporary files from a base name and recognises such names again.
 * Both directions go through Hidden and so ShortBase, so a name built for a base matches the
 * prefix later tested for that base. The functions keep no state and look only at the text, never
 * at the disk.
 */
#include "platform/side_file_names.h"

#include <cstdint>

namespace swf {
namespace {

constexpr size_t kKeptBytes = 200;
constexpr size_t kMaxUnique = 22;  // ".", 216 bytes of short base, ".", 22, 14 of suffix: 255
constexpr std::string_view kLockSuffix = ".swfhelper-lock";

bool IsUniqueChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

std::string Fnv1aHex(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Through unsigned char, since a signed char of 0x80 or more would flip the upper hash bits
    // too and give builds different names.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4)
    hex[static_cast<size_t>(i)] = "0123456789abcdef"[hash & 15];
  return hex;
}

// Names are built by appending: GCC 12 warns falsely about overlapping copies in chains of
// operator+ on strings at -O3 (its bug 105329).
std::string Hidden(std::string_view base, std::string_view rest1, std::string_view rest2 = {},
                   std::string_view rest3 = {}) {
  std::string name = ".";
  name += ShortBase(base);
  name += rest1;
  name += rest2;
  name += rest3;
  return name;
}

}  // namespace

std::string ShortBase(std::string_view base) {
  if (base.size() <= kKeptBytes) return std::string(base);
  std::string short_base(base.substr(0, kKeptBytes));
  short_base += '~';
  short_base += Fnv1aHex(base);
  return short_base;
}

std::string LockFileName(std::string_view base) { return Hidden(base, kLockSuffix); }

std::string TempFileName(std::string_view base, std::string_view unique) {
  return Hidden(base, ".", unique, kTempFileSuffix);
}

bool IsTempFileName(std::string_view name, std::string_view base) {
  if (name == base) return false;
  const std::string prefix = Hidden(base, ".");
  if (!name.starts_with(prefix) || !name.ends_with(kTempFileSuffix)) return false;
  // Prefix and suffix may share a dot: ".s.txt.swfhelper-tmp" has 20 bytes but needs 7 + 14 = 21.
  // Without this check the length below would wrap and "swfhelper-tmp" would pass as the unique
  // part.
  if (name.size() < prefix.size() + kTempFileSuffix.size()) return false;
  const std::string_view unique =
      name.substr(prefix.size(), name.size() - prefix.size() - kTempFileSuffix.size());
  if (unique.empty() || unique.size() > kMaxUnique) return false;
  for (const char c : unique) {
    // A dot is refused, so ".s.txt.a.b.swfhelper-tmp" belongs to "s.txt.a", not to "s.txt".
    if (!IsUniqueChar(c)) return false;
  }
  return true;
}

bool IsBackupFileName(std::string_view name, std::string_view base) {
  return IsTempFileName(name, base) &&
         name.substr(0, name.size() - kTempFileSuffix.size()).ends_with(kBackupMark);
}

bool IsSideFileName(std::string_view name) {
  return name.size() > 1 && name[0] == '.' &&
         (name.ends_with(kLockSuffix) || name.ends_with(kTempFileSuffix));
}

}  // namespace swf
