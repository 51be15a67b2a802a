/*
 * Both checks work on a copy with a single kind of separator; the stricter one runs the other
 * first and then looks for "." folders.
 */
#include "bridge/list_name.h"

#include "platform/side_file_names.h"

namespace swf {

std::string WithSlashes(std::string_view name) {
  std::string native(name);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

bool ListNameAllowed(std::string_view name) {
  if (name.empty()) return false;
  const std::string native = WithSlashes(name);
  for (char c : native) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control bytes.
    if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
  }
  if (native[0] != '/') return native.find('/') == std::string::npos && !IsSideFileName(native);
  size_t begin = 1;
  std::string_view last;
  // The <= lets a trailing slash yield an empty last part: "/daten/" ends with "", not "daten".
  while (begin <= native.size()) {
    size_t end = native.find('/', begin);
    if (end == std::string::npos) end = native.size();
    last = std::string_view(native).substr(begin, end - begin);
    if (last == "..") return false;
    begin = end + 1;
  }
  return !IsSideFileName(last);
}

bool ListNameServable(std::string_view name) {
  if (!ListNameAllowed(name)) return false;
  const std::string native = WithSlashes(name);
  return native.find("/./") == std::string::npos && !native.ends_with("/.");
}

}  // namespace swf
