#pragma once

// The play server's inside, shared by server.cpp (starting, running and ending),
// server_socket.cpp (the listening socket and the connection limit), server_requests.cpp (how a
// request passes the gate, finds its route, brings its body and is answered) and
// server_routes.cpp (the route table and what each route answers). The gate is gate.h.

#include <microhttpd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "play/http/answers.h"
#include "play/http/gate.h"
#include "play/http/open_tickets.h"
#include "play/http/page_watch.h"
#include "play/http/server.h"
#include "play/start/setup.h"

namespace swf::play {

// Each connection's whole memory: its request line and headers must fit (a browser's take some
// 1-2 KiB), and bigger ones are answered 431 by the library without growing.
constexpr size_t kConnectionMemory = 32 * 1024;
constexpr unsigned kIdleSeconds = 10;
constexpr unsigned kThreads = 4;
constexpr unsigned kMaxConnections = 2048;

enum class Method { kGet, kPost };

// What one request collects until it is answered: a POST's form fields, read by the library's
// form reader (application/x-www-form-urlencoded, decoded) as the body comes in.
struct Call {
  std::string url;
  size_t body_size = 0;
  bool too_large = false;
  std::string stop_reason;  // set: the server ends once this answer is out
  std::string told_page;    // set: this answer tells that page the program ended
  MHD_PostProcessor* form = nullptr;
  std::map<std::string, std::string, std::less<>> fields;
  std::string repeated;  // a field sent again: only its first value counts

  explicit Call(std::string path) : url(std::move(path)) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() {
    if (form != nullptr) MHD_destroy_post_processor(form);
  }
  // The value of the form field `name`, or nullopt when the body has none.
  std::optional<std::string> Field(std::string_view name) const {
    const auto found = fields.find(name);
    if (found == fields.end()) return std::nullopt;
    return found->second;
  }
};

struct PlayServer::Impl {
  // A route's handler, given only what it needs: nothing, the path after the route's prefix
  // (still percent-encoded), or a POST's whole call (its form fields; it may end the server or
  // tell a page so).
  using Bare = Answer (Impl::*)();
  using Below = Answer (Impl::*)(std::string_view rest);
  using WholeCall = Answer (Impl::*)(Call&);
  // One route: a method and a path (with `prefix`, a path prefix), whether the page's session
  // header is needed, and its handler.
  struct Route {
    Method method;
    std::string path;
    bool prefix;
    bool needs_session;
    std::variant<Bare, Below, WholeCall> handler;
  };

  ServerSettings settings;
  Platform& system;
  std::string session_json;
  std::string movie_url;  // the movie's URL after "/files/", as the page asks for it
  std::string page_policy;
  std::vector<Route> routes;
  int port = -1;
  int listen_fd = -1;
  unsigned connection_limit = kMaxConnections;
  MHD_Daemon* daemon = nullptr;

  // Execs exclude each other and file reads; file reads only wait for execs.
  std::shared_mutex files_mutex;

  std::mutex state_mutex;
  std::condition_variable state_changed;
  bool stopping = false;
  // Told to end: the open pages are told so at their next heartbeat (`told`) until Run() ends.
  bool ending = false;
  PageWatch::Clock::time_point ending_since{};
  std::set<std::string> told;
  std::string end_reason;
  PageWatch pages;

  // Tickets for a tab of its own to open one file of the folder (a movie's getURL).
  std::mutex tickets_mutex;
  OpenTickets tickets{MakeToken};

  // The programs the terminal was told about (HelperNameHint), each once.
  std::mutex hinted_mutex;
  std::set<std::string> hinted;

  Impl(ServerSettings s, Platform& p);
  ~Impl();
  int Bind(int wanted, BindError& error);
  void CloseSocket();
  bool Run();
  void Stop(std::string reason);
  // `page` has been sent the answer that the program ended.
  void Told(const std::string& page);

  static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url,
                              const char* method, const char* version, const char* upload,
                              size_t* upload_size, void** state);
  static void OnCompleted(void* self, MHD_Connection* connection, void** state,
                          MHD_RequestTerminationCode code);
  static size_t KeepEscaped(void* self, MHD_Connection* connection, char* text);
  MHD_Result Handle(MHD_Connection* connection, const char* url, const char* method,
                    const char* upload, size_t* upload_size, void** state);
  MHD_Result Queue(MHD_Connection* connection, Answer answer);
  const Route* Find(std::string_view url, Method method, bool& other_method) const;
  // The answer of `route`'s handler to `call`.
  Answer Answered(const Route& route, Call& call);

  // The route table (server_routes.cpp).
  std::vector<Route> RouteTable();
  Answer Page();
  Answer PageFile(std::string_view name);
  Answer Runtime(std::string_view name);
  Answer Session();
  Answer FolderFile(std::string_view below);
  bool Servable(std::string_view below);
  Answer IssueTicket(Call& call);
  Answer Opened(std::string_view rest);
  Answer Exec(Call& call);
  Answer SaveBackup();
  Answer LoadBackup(Call& call);
  Answer Heartbeat(Call& call);
  Answer Closed(Call& call);
  Answer Quit(Call& call);
};

}  // namespace swf::play
