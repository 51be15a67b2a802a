#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace swf::play {

// One answer of the server, as read from the wire.
struct HttpAnswer {
  bool received = false;  // false: no complete answer before the connection ended
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string Header(const std::string& lower_name) const {
    const auto it = headers.find(lower_name);
    return it == headers.end() ? "" : it->second;
  }
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Sends one request to 127.0.0.1:`port` on a connection of its own ("Connection: close"; a Host
// of 127.0.0.1:port unless `headers` name one) and reads the answer, waiting at most
// `timeout_ms` for each read.
HttpAnswer HttpRequest(int port, const std::string& method, const std::string& path,
                       const HttpHeaders& headers = {}, const std::string& body = "",
                       int timeout_ms = 30000);

// Opens a connection to 127.0.0.1:`port` and sends `bytes` (maybe an unfinished request);
// returns the socket, or -1.
int SendRaw(int port, const std::string& bytes);

// What the server sends on `fd` until it closes it or `timeout_ms` pass without a byte; closes fd.
std::string ReadAll(int fd, int timeout_ms = 30000);

// "name=value&..." with every byte but [A-Za-z0-9*-._] percent-encoded, as a browser sends a form.
std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace swf::play
