#include "play/http/gate.h"

#include <cstdlib>

#include "play/http/same_secret.h"

namespace swf::play {

std::optional<Answer> RefusedAtGate(MHD_Connection* connection, std::string_view method, int port) {
  const std::string own = "127.0.0.1:" + std::to_string(port);
  const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Host");
  // A page of another site whose name was made to point at 127.0.0.1 sends its own name.
  if (host == nullptr || own != host) return Text(403, "Falscher Host");
  const char* origin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin");
  if (origin != nullptr && "http://" + own != origin) return Text(403, "Fremde Herkunft");
  if (method != "GET" && method != "HEAD" && method != "POST") {
    Answer answer = Text(405, "Nicht erlaubt");
    MHD_add_response_header(answer.response, "Allow", "GET, HEAD, POST");
    return answer;
  }
  if (method == "POST" && origin == nullptr) return Text(403, "Herkunft fehlt");
  return std::nullopt;
}

// Only the header counts. Cookies are shared by every server on the host, whatever its port:
// another loopback server is sent them and may set, shadow or evict them, so none is read.
bool SignedIn(MHD_Connection* connection, const std::string& token) {
  const char* session = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, kSessionHeader);
  return session != nullptr && SameSecret(session, token);
}

bool AnnouncesTooLargeBody(MHD_Connection* connection) {
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  return length != nullptr && std::strtoull(length, nullptr, 10) > kMaxBody;
}

}  // namespace swf::play
