#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace swf::backup_json {

struct Member;

// The little JSON a backup needs, read and written without a library (the core is compiled for
// the browser too). Numbers are kept as their text.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool flag = false;
  std::string text;  // a string's content (UTF-8), a number's literal
  std::vector<Value> items;
  std::vector<Member> members;  // an object's, in their order

  // The member `key` of an object (the first of that name), or nullptr.
  const Value* Find(std::string_view key) const;
  const std::string* String(std::string_view key) const;
};

struct Member {
  std::string key;
  Value value;
};

// The value `text` holds (valid UTF-8, nested at most 32 deep, nothing after it), or nullopt.
std::optional<Value> Parse(std::string_view text);

// `text` (valid UTF-8) as a JSON string literal: quotes, backslashes and control characters
// escaped, everything else as it is.
std::string Quote(std::string_view text);

}  // namespace swf::backup_json
