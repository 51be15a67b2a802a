#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "play/exec.h"
#include "play/swf_header.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace swf::play {

struct ServerSettings {
  ExecSettings exec;
  std::string movie_name;  // the movie's file name in its folder
  SwfHeader header;
  std::string runtime_dir;  // the runtime's web build files
  std::string token;        // 32 lowercase hex characters
  std::chrono::milliseconds heartbeat_timeout{30000};
};

// The HTTP server on 127.0.0.1 that serves one movie's page, files and runtime, and carries out
// the movie's exec calls (see README.md, "Play in a browser").
class PlayServer {
 public:
  PlayServer(ServerSettings settings, Platform& system);
  ~PlayServer();

  // Binds 127.0.0.1:`port` (0: a free one); returns the port, or -1.
  int Bind(int port);
  // Serves until Stop(), /quit or the heartbeat timeout.
  void Run();
  // Ends Run() from any thread (a signal's, a handler's).
  void Stop(std::string reason);

  // "http://127.0.0.1:PORT/TOKEN/".
  std::string Address() const;
  // Why Run() ended, for the user.
  std::string EndReason();

 private:
  void Route(const httplib::Request& request, httplib::Response& response);
  bool Refused(const httplib::Request& request, httplib::Response& response) const;
  void Get(const std::string& rest, const httplib::Request& request, httplib::Response& response);
  void Post(const std::string& rest, const httplib::Request& request, httplib::Response& response);
  void ServeFile(const std::string& path, httplib::Response& response);
  void Exec(const httplib::Request& request, httplib::Response& response);
  void Watch();

  ServerSettings settings_;
  Platform& system_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = -1;
  std::string session_json_;

  // Execs exclude each other and file reads; file reads only wait for execs.
  std::shared_mutex files_mutex_;

  std::mutex state_mutex_;
  std::condition_variable state_changed_;
  bool stopping_ = false;
  bool listening_ended_ = false;
  std::string end_reason_;
  bool page_seen_ = false;
  std::chrono::steady_clock::time_point last_heartbeat_;
  std::thread watcher_;
};

}  // namespace swf::play
