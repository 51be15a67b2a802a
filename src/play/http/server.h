#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "play/exec/exec.h"
#include "play/movie/swf_header.h"

namespace swf::play {

struct ServerSettings {
  PlayExecSettings exec;
  std::string movie_name;  // the movie's file name in its folder
  std::string title;  // what the user opened (movie, projector, folder, image); empty: movie_name
  // A projector's movie (read from behind its player): served from memory under `movie_name`
  // in the movie's folder, ahead of any file of that name there. Empty for a movie on disk.
  std::string movie_bytes;
  SwfHeader header;
  std::string runtime_dir;  // the runtime's web build files
  std::string token;        // 32 lowercase hex characters
  bool network = false;     // --network: the page may load from other hosts
  // Shown on the page: where the game's lists and settings are, and (started from the desktop,
  // where no terminal shows them) the start-up lines.
  std::string scores_folder;
  std::string start_lines;
  // The server ends once no page has been heard of for `silence` (pages that vanished without a
  // word), or for `after_close` once every page said it was closed.
  std::chrono::milliseconds silence{std::chrono::minutes(5)};
  std::chrono::milliseconds after_close{std::chrono::seconds(30)};
  // The server's clock: when pages were last heard of, when a ticket to open a file expires.
  std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
  // Once told to end (Stop(), /quit), the server waits up to `ending_grace` for the next
  // heartbeat of each open page, to answer that the program has ended (kEndedStatus). A page
  // sends one every 5 seconds.
  std::chrono::milliseconds ending_grace{std::chrono::seconds(7)};
};

// The heartbeat's answer of a server that is ending: the page says the program ended.
constexpr unsigned kEndedStatus = 410;

// Why Bind() failed.
enum class BindError { kNone, kPortTaken, kOther };

// The HTTP server on 127.0.0.1 that serves one movie's page, files and runtime, and carries out
// the movie's exec calls (see docs/architecture.md, "swfhelper-play").
class PlayServer {
 public:
  PlayServer(ServerSettings settings, Platform& system);
  ~PlayServer();
  PlayServer(const PlayServer&) = delete;
  PlayServer& operator=(const PlayServer&) = delete;

  // Binds 127.0.0.1:`port` (0: a free one) for this program alone; returns the port, or -1 and
  // why in `error`.
  int Bind(int port, BindError& error);
  // Serves until Stop(), /quit or the pages are gone; false when serving could not start.
  bool Run();
  // Ends Run() from any thread (a signal's, a handler's): once every open page was told so at its
  // next heartbeat, or after `ending_grace`; a second Stop() ends it at once.
  void Stop(std::string reason);

  // "http://127.0.0.1:PORT/#TOKEN": the address that signs a page in. The token is in the
  // fragment, which the browser sends to no server; the page keeps it for itself and sends it
  // in kSessionHeader with every request that reads or writes.
  std::string Address() const;
  // Why Run() ended, for the user.
  std::string EndReason();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace swf::play
