#pragma once

// The gate every request of the play server passes before a route sees it: the Host and Origin
// it must carry, the methods there are, the page's session header, and the most a body may hold.

#include <microhttpd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "play/http/answers.h"

namespace swf::play {

// The most a POST's body may hold.
constexpr size_t kMaxBody = 64 * 1024;

// The answer for a request whose headers refuse it, before any route is looked up and any body
// is read: a Host that is not this server's "127.0.0.1:<port>" (a site whose name was made to
// point at 127.0.0.1 sends its own), an Origin of another site, a method other than GET, HEAD or
// POST, a POST without an Origin. nullopt when it may pass.
std::optional<Answer> RefusedAtGate(MHD_Connection* connection, std::string_view method, int port);

// True when the request carries the page's session header with `token`. Only the header counts:
// cookies are shared by every server on the host, whatever its port, so none is read.
bool SignedIn(MHD_Connection* connection, const std::string& token);

// True when the request announces a body (Content-Length) larger than kMaxBody.
bool AnnouncesTooLargeBody(MHD_Connection* connection);

// True when `more` bytes after `had` still fit in kMaxBody (a body sent in chunks has no length
// in advance: it is counted as it comes).
inline bool BodyFits(size_t had, size_t more) { return had + more <= kMaxBody; }

}  // namespace swf::play
