#include "bridge/exec_answer.h"

#include "bridge/backup_json.h"
#include "bridge/code_page.h"

namespace swf {

std::string JsonString(std::string_view text) { return backup_json::Quote(ValidUtf8(text)); }

std::string JsonBox(const std::optional<Box>& box) {
  if (!box) return "null";
  std::string out = "{\"icon\":";
  out.append(JsonString(box->icon)).append(",\"title\":").append(JsonString(box->title));
  out.append(",\"text\":").append(JsonString(box->text)).append("}");
  return out;
}

std::string ExecAnswerJson(const ExecAnswer& answer) {
  std::string out = "{\"ran\":";
  out.append(answer.ran ? "true" : "false").append(",\"exitCode\":");
  out.append(answer.exit_code ? std::to_string(*answer.exit_code) : std::string("null"));
  out.append(",\"box\":").append(JsonBox(answer.box)).append(",\"notice\":");
  out.append(answer.notice ? JsonString(*answer.notice) : std::string("null"));
  if (answer.file) {
    out.append(",\"file\":").append(*answer.file ? JsonString(**answer.file) : std::string("null"));
  }
  if (answer.written) {
    out.append(",\"written\":[");
    for (size_t i = 0; i < answer.written->size(); ++i) {
      if (i > 0) out += ',';
      out.append(JsonString((*answer.written)[i]));
    }
    out += ']';
  }
  out += '}';
  return out;
}

}  // namespace swf
