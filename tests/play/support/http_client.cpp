/*
 * Speaks just enough HTTP/1.1 over loopback to test a server: a request is put together as text,
 * sent on a fresh connection, and the answer is read to its end, then split into status, headers
 * and body. The socket passes from SendRaw to ReadAll, which closes it, so a descriptor can be
 * read this way only once.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace swf::play {

int SendRaw(int port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  // MSG_NOSIGNAL keeps a server that has already hung up from ending the test process with
  // SIGPIPE.
  if (!bytes.empty()) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return fd;
}

std::string ReadAll(int fd, int timeout_ms) {
  // 1500 ms become 1 s and 500000 us. A timeout of 0 means no limit to SO_RCVTIMEO.
  timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  char buffer[16384];
  // The peer's close (0) and a timeout or error (-1) both end the loop; what came before is kept.
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
  close(fd);
  return answer;
}

HttpAnswer HttpRequest(int port, const std::string& method, const std::string& path,
                       const HttpHeaders& headers, const std::string& body, int timeout_ms) {
  std::string request = method + " " + path + " HTTP/1.1\r\n";
  bool has_host = false;
  for (const auto& [name, value] : headers) {
    has_host = has_host || name == "Host";
    request += name + ": " + value + "\r\n";
  }
  if (!has_host) request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // A POST without a body still says "Content-Length: 0".
  if (!body.empty() || method == "POST") {
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "Connection: close\r\n\r\n" + body;
  const int fd = SendRaw(port, request);
  HttpAnswer answer;
  if (fd < 0) return answer;
  const std::string raw = ReadAll(fd, timeout_ms);
  const size_t head_end = raw.find("\r\n\r\n");
  // The compared prefix has 9 characters, so the status digits start at offset 9. Bytes that fail
  // here leave received false and status 0.
  if (head_end == std::string::npos || raw.compare(0, 9, "HTTP/1.1 ") != 0) return answer;
  answer.status = std::atoi(raw.c_str() + 9);
  // Each header line ends at or before head_end; with no headers, line already lies beyond it and
  // the loop is skipped.
  size_t line = raw.find("\r\n") + 2;
  while (line < head_end) {
    const size_t end = raw.find("\r\n", line);
    const std::string header = raw.substr(line, end - line);
    const size_t colon = header.find(':');
    if (colon != std::string::npos) {
      std::string name = header.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = header.substr(colon + 1);
      // For a value of nothing but spaces the search gives npos, and erase then clears it all.
      value.erase(0, value.find_first_not_of(' '));
      // A repeated header is joined in order of arrival: "a" and "b" become "a, b".
      answer.headers[name] =
          answer.headers.count(name) ? answer.headers[name] + ", " + value : value;
    }
    line = end + 2;
  }
  answer.body = raw.substr(head_end + 4);
  const std::string length = answer.Header("content-length");
  // An answer to HEAD may name a length but carries no body. Without a Content-Length there is
  // nothing to compare, so what came counts as received.
  answer.received = method == "HEAD" || length.empty() || answer.body.size() == std::stoull(length);
  return answer;
}

std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
  const auto encode = [](const std::string& text) {
    std::string out;
    // Unsigned, so that bytes above 127 suit isalnum and print as two digits: UTF-8 "é" becomes
    // %C3%A9.
    for (const unsigned char c : text) {
      if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  };
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += encode(name) + "=" + encode(value);
  }
  return body;
}

}  // namespace swf::play
