#pragma once

#include <microhttpd.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// What swfhelper-play's server sends: answers with their type, and the headers and policies
// that every answer, the page and the movie's folder files carry.
namespace swf::play {

// Headers every answer carries: nothing is cached (a list changes under the movie), no type is
// guessed, no address goes to another site, and no other site may embed what it serves. The
// referrer policy is "same-origin", not "no-referrer": under "no-referrer" Firefox sends
// "Origin: null" with the page's closing beacon, which the server must refuse.
inline constexpr std::pair<const char*, const char*> kCommonHeaders[] = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
};

// The request header in which the page sends its session's token (see docs/architecture.md,
// "Who may use it").
inline constexpr char kSessionHeader[] = "X-Swfhelper-Session";

// Files of the movie's folder never run script under this server's origin (an HTML file there
// opened in the browser gets an origin of its own).
inline constexpr char kFolderFilePolicy[] = "sandbox";

// The page's policy: script and WebAssembly only from this server, no inline script (a movie's
// getURL("javascript:...") runs none), requests only to this server (with `network` also to
// other hosts, for what a movie loads), no framing. It holds no window and no navigation: what a
// movie's getURL opens, page/links.js decides.
std::string PagePolicy(bool network);

// The type of a file by its name's ending (what a movie and the runtime load).
const char* ContentType(std::string_view name);

// An answer the server queues: its status and the library's response.
struct Answer {
  unsigned status = 200;
  MHD_Response* response = nullptr;
};

// A response holding a copy of `content`.
MHD_Response* Bytes(std::string_view content);
// `text` and a line end as text/plain.
Answer Text(unsigned status, const std::string& text);
// `content` with the type `type`.
Answer Typed(std::string_view content, const char* type);
// A runtime file, sent from the file as it goes out (the runtime's two modules are 14 MB each;
// several pages loading them at once would otherwise hold them all in memory); nullopt when
// `path` is no regular file.
std::optional<Answer> StreamFile(const std::string& path, const char* type);

}  // namespace swf::play
