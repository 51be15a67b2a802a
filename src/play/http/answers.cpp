/*
 * Makes libmicrohttpd responses and pairs each with its status. Text and Typed copy their content
 * through Bytes, so the caller's buffer may go once they return, while StreamFile hands an open
 * descriptor to the response. These three set only Content-Type; other headers are left to the
 * caller.
 */
#include "play/http/answers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace swf::play {

std::string PagePolicy(bool network) {
  // The leading blank separates these sources from the one before, as in "connect-src 'self' http:
  // https:".
  const std::string away = network ? " http: https:" : "";
  return "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; "
         "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:" +
         away + "; media-src 'self' data: blob:" + away +
         "; font-src 'self' data:; connect-src 'self'" + away +
         "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
}

const char* ContentType(std::string_view name) {
  static const std::pair<std::string_view, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
      {".swf", "application/x-shockwave-flash"},
      {".txt", "text/plain"},
      {".xml", "text/xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
  };
  for (const auto& [ending, type] : kTypes) {
    // The name must be longer than the ending, which keeps the subtraction below from wrapping; a
    // file called just ".js" gets the fallback type.
    if (name.size() <= ending.size()) continue;
    const std::string_view tail = name.substr(name.size() - ending.size());
    // Only the name's letters are lowered, so endings in the table must be lower case: "FILM.SWF"
    // then matches ".swf".
    if (std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
        })) {
      return type;
    }
  }
  return "application/octet-stream";
}

MHD_Response* Bytes(std::string_view content) {
  return MHD_create_response_from_buffer(content.size(), const_cast<char*>(content.data()),
                                         MHD_RESPMEM_MUST_COPY);
}

Answer Text(unsigned status, const std::string& text) {
  Answer answer{status, Bytes(text + "\n")};
  MHD_add_response_header(answer.response, "Content-Type", "text/plain; charset=utf-8");
  return answer;
}

Answer Typed(std::string_view content, const char* type) {
  Answer answer{200, Bytes(content)};
  MHD_add_response_header(answer.response, "Content-Type", type);
  return answer;
}

std::optional<Answer> StreamFile(const std::string& path, const char* type) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would block this thread before the file
  // type is checked.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // Asking the open descriptor, not the path, ties the type and size to the very file that is
  // sent.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  // Once created, the response owns `fd` and closes it when destroyed; only a failed creation
  // leaves that to this function.
  Answer answer{200, MHD_create_response_from_fd64(static_cast<uint64_t>(info.st_size), fd)};
  if (answer.response == nullptr) {
    close(fd);
    return std::nullopt;
  }
  MHD_add_response_header(answer.response, "Content-Type", type);
  return answer;
}

}  // namespace swf::play
