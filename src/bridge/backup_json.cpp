/*
 * Reads JSON text into a tree of Values and writes strings as JSON literals. Parse first makes
 * sure the text is UTF-8, then a Reader walks it once with a single position, at_, that moves
 * forward only: Read looks at the next character and picks the method for that kind of value, and
 * Object and Array call Read again for what they hold. The first false ends the whole parse, so
 * methods leave at_ and half-filled values as they are on failure. Quote is the opposite of the
 * Reader's String and Escape.
 */
#include "bridge/backup_json.h"

#include <cstdint>

#include "bridge/code_page.h"

namespace swf::backup_json {
namespace {

// Bounds the recursion of Read, so that a text of many "[" cannot use up the stack. The outermost
// value is at depth 0, and one at depth 33 is refused.
constexpr int kMaxDepth = 32;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool Document(Value& value) {
    if (!Read(value, 0)) return false;
    SkipBlanks();
    // Blanks may follow the value, anything else makes the text invalid.
    return at_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Skips blanks before the character, and they stay skipped when it is not there.
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool Word(std::string_view word) {
    // substr shortens at the end of the text, so a cut-off "tru" simply does not match.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool Read(Value& value, int depth) {
    if (depth > kMaxDepth) return false;
    SkipBlanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return Object(value, depth);
    if (c == '[') return Array(value, depth);
    if (c == '"') {
      value.kind = Value::Kind::kString;
      return String(value.text);
    }
    if (c == 't' || c == 'f') {
      value.kind = Value::Kind::kBool;
      value.flag = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    // The kind is not set, since callers pass a fresh Value and that starts as kNull.
    if (c == 'n') return Word("null");
    return Number(value);
  }

  bool Number(Value& value) {
    const size_t begin = at_;
    while (at_ < text_.size() &&
           (std::string_view("+-.eE").find(text_[at_]) != std::string_view::npos ||
            (text_[at_] >= '0' && text_[at_] <= '9'))) {
      ++at_;
    }
    // An empty run is how a character that begins no value is refused: Read sends "A" or a stray
    // "]" here.
    if (at_ == begin) return false;
    value.kind = Value::Kind::kNumber;
    value.text = text_.substr(begin, at_ - begin);
    return true;
  }

  bool Object(Value& value, int depth) {
    value.kind = Value::Kind::kObject;
    ++at_;
    if (Take('}')) return true;
    do {
      SkipBlanks();
      std::string key;
      // String steps over its first character unchecked, so the quote is tested before. This also
      // refuses a comma followed by "}".
      if (at_ >= text_.size() || text_[at_] != '"' || !String(key) || !Take(':')) return false;
      Value member;
      if (!Read(member, depth + 1)) return false;
      // A repeated key is kept as a further member; Find then returns the first.
      value.members.push_back({std::move(key), std::move(member)});
    } while (Take(','));
    return Take('}');
  }

  bool Array(Value& value, int depth) {
    value.kind = Value::Kind::kArray;
    ++at_;
    if (Take(']')) return true;
    do {
      Value item;
      if (!Read(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']');
  }

  bool Hex4(uint32_t& code) {
    if (at_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      code <<= 4;
      if (h >= '0' && h <= '9') {
        code |= static_cast<uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        code |= static_cast<uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        code |= static_cast<uint32_t>(h - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // Packs the code 6 bits at a time behind a lead byte that shows the length: 0xF6 gives 0xC0|3
  // and 0x80|0x36, the bytes C3 B6.
  static void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // Expects the backslash to be consumed already.
  bool Escape(std::string& out) {
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u': {
        uint32_t code = 0;
        if (!Hex4(code)) return false;
        // A low surrogate is valid only right after a high one, which the next branch reads
        // together with it.
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
          uint32_t low = 0;
          if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
        return true;
      }
      default:
        return false;
    }
  }

  bool String(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Control characters must be escaped in JSON. Without the cast, bytes from 0x80 up would be
      // negative where char is signed, and every umlaut would be refused.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (!Escape(out)) return false;
      } else {
        out.push_back(c);
      }
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

// A value that is no object has no members and gives nullptr, so callers need not check the kind
// first.
const Value* Value::Find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// Absent and not a string look the same to the caller. The pointer leads into this Value and is
// good only as long as that lives unchanged.
const std::string* Value::String(std::string_view key) const {
  const Value* value = Find(key);
  return value != nullptr && value->kind == Kind::kString ? &value->text : nullptr;
}

std::optional<Value> Parse(std::string_view text) {
  if (ValidUtf8(text) != text) return std::nullopt;
  Value value;
  if (!Reader(text).Document(value)) return std::nullopt;
  return value;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(kHex[(c >> 4) & 0xF]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace swf::backup_json
