#include "play/server.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <shared_mutex>
#include <vector>

#include "platform/failure.h"
#include "play/answers.h"
#include "play/open_tickets.h"
#include "play/page_files.h"
#include "play/page_watch.h"
#include "play/places.h"
#include "play/same_secret.h"
#include "play/served_files.h"
#include "play/setup.h"

namespace swf::play {
namespace {

constexpr size_t kMaxBody = 64 * 1024;
// Each connection's whole memory: its request line and headers must fit (a browser's take some
// 1-2 KiB), and bigger ones are answered 431 by the library without growing.
constexpr size_t kConnectionMemory = 32 * 1024;
constexpr unsigned kIdleSeconds = 10;
constexpr unsigned kThreads = 4;
constexpr unsigned kMaxConnections = 2048;

// A runtime file name: one plain name, no folders, not hidden.
bool PlainName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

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

MHD_Result CollectField(void* self, MHD_ValueKind, const char* key, const char*, const char*,
                        const char*, const char* data, uint64_t offset, size_t size) {
  auto* call = static_cast<Call*>(self);
  if (offset == 0) {
    call->repeated.clear();
    if (call->fields.contains(key)) call->repeated = key;
  }
  if (call->repeated != key) call->fields[key].append(data, size);
  return MHD_YES;
}

}  // namespace

struct PlayServer::Impl {
  // One route: a method and a path (with `prefix`, a path prefix), whether the page's session
  // header is needed, and its handler.
  struct Route {
    Method method;
    std::string path;
    bool prefix;
    bool needs_session;
    Answer (Impl::*handler)(Call&);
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
  std::optional<Answer> Refused(MHD_Connection* connection, std::string_view method) const;
  bool SignedIn(MHD_Connection* connection) const;
  const Route* Find(std::string_view url, Method method, bool& other_method) const;

  Answer Page(Call& call);
  Answer PageFile(Call& call);
  Answer Runtime(Call& call);
  Answer Session(Call& call);
  Answer Folder(Call& call);
  Answer FolderFile(std::string_view below);
  bool Servable(std::string_view below);
  Answer IssueTicket(Call& call);
  Answer Opened(Call& call);
  Answer Exec(Call& call);
  Answer Heartbeat(Call& call);
  Answer Closed(Call& call);
  Answer Quit(Call& call);
};

PlayServer::Impl::Impl(ServerSettings s, Platform& p)
    : settings(std::move(s)),
      system(p),
      page_policy(PagePolicy(settings.network)),
      pages(settings.silence, settings.after_close) {
  // Below a served root the movie's folder is deeper than "files/<root>/": its relative URLs
  // ("../daten/fragen.txt") resolve as on the CD.
  const std::string base = MovieFolderUrl(settings.exec.places);
  const std::string movie = base + PercentEncode(settings.movie_name, "~");
  movie_url = movie.substr(6);
  const SwfHeader& header = settings.header;
  nlohmann::json session = {
      {"movie", movie},
      {"base", base},
      {"title", settings.title.empty() ? settings.movie_name : settings.title},
      {"swfVersion", header.version},
      {"width", header.width},
      {"height", header.height},
      {"frameRate", header.frame_rate},
      {"network", settings.network},
  };
  session_json = session.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  routes = {
      {Method::kGet, "/", false, false, &Impl::Page},
      {Method::kGet, "/page/", true, false, &Impl::PageFile},
      {Method::kGet, "/ruffle/", true, false, &Impl::Runtime},
      {Method::kGet, "/session", false, true, &Impl::Session},
      {Method::kGet, "/files/", true, true, &Impl::Folder},
      {Method::kPost, "/open", false, true, &Impl::IssueTicket},
      {Method::kGet, "/open/", true, false, &Impl::Opened},
      {Method::kPost, "/exec", false, true, &Impl::Exec},
      {Method::kPost, "/heartbeat", false, true, &Impl::Heartbeat},
      {Method::kPost, "/closed", false, true, &Impl::Closed},
      {Method::kPost, "/quit", false, true, &Impl::Quit},
  };
}

PlayServer::Impl::~Impl() {
  if (daemon != nullptr) MHD_stop_daemon(daemon);
  if (listen_fd >= 0) close(listen_fd);
}

int PlayServer::Impl::Bind(int wanted, BindError& error) {
  error = BindError::kOther;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // SO_REUSEADDR lets the port be taken again right after an earlier server ended (its closed
  // connections still wait); it never lets two servers listen on one port, as SO_REUSEPORT did.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(wanted));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (errno == EADDRINUSE) error = BindError::kPortTaken;
    close(fd);
    return -1;
  }
  listen_fd = fd;
  port = ntohs(address.sin_port);
  // Each connection costs a descriptor: leave some for the files an exec opens.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    connection_limit = static_cast<unsigned>(
        std::clamp<rlim_t>(files.rlim_cur > 64 ? files.rlim_cur - 64 : 16, 16, kMaxConnections));
  }
  error = BindError::kNone;
  return port;
}

bool PlayServer::Impl::Run() {
  {
    std::lock_guard lock(state_mutex);
    if (stopping) return true;
    if (listen_fd < 0) return false;
  }
  // One polling thread per worker, each with its own epoll set: an idle or slow connection costs
  // memory of its own (bounded), no thread. The port's socket stays this program's.
  daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Impl::OnRequest, this,
      MHD_OPTION_LISTEN_SOCKET, listen_fd, MHD_OPTION_THREAD_POOL_SIZE, kThreads,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_LIMIT,
      connection_limit, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, MHD_OPTION_NOTIFY_COMPLETED,
      &Impl::OnCompleted, this, MHD_OPTION_UNESCAPE_CALLBACK, &Impl::KeepEscaped, this,
      MHD_OPTION_END);
  std::unique_lock lock(state_mutex);
  if (daemon == nullptr) {
    end_reason = "Der Server ließ sich nicht starten.";
    stopping = true;
    return false;
  }
  while (!stopping) {
    const auto now = settings.clock();
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    if (info != nullptr && info->num_connections + kThreads * 2 >= connection_limit) {
      pages.Saturated(now);
    }
    if (pages.Done(now)) {
      if (end_reason.empty()) end_reason = "Keine Seite mehr offen.";
      stopping = true;
      break;
    }
    if (ending) {
      const bool all_told =
          std::all_of(pages.Open().begin(), pages.Open().end(),
                      [this](const std::string& id) { return told.contains(id); });
      if (all_told || now - ending_since > settings.ending_grace) {
        stopping = true;
        break;
      }
    }
    state_changed.wait_for(lock, std::chrono::milliseconds(250));
  }
  lock.unlock();
  MHD_stop_daemon(daemon);
  daemon = nullptr;
  return true;
}

void PlayServer::Impl::Told(const std::string& page) {
  {
    std::lock_guard lock(state_mutex);
    if (told.size() < 1000) told.insert(page);  // as many as PageWatch keeps
  }
  state_changed.notify_all();
}

void PlayServer::Impl::Stop(std::string reason) {
  {
    std::lock_guard lock(state_mutex);
    if (end_reason.empty()) end_reason = std::move(reason);
    if (ending) stopping = true;
    if (!ending) ending_since = settings.clock();
    ending = true;
  }
  state_changed.notify_all();
}

// The path stays as the client sent it: the folder's files are found from the encoded form.
size_t PlayServer::Impl::KeepEscaped(void*, MHD_Connection*, char* text) {
  return std::char_traits<char>::length(text);
}

MHD_Result PlayServer::Impl::OnRequest(void* self, MHD_Connection* connection, const char* url,
                                       const char* method, const char*, const char* upload,
                                       size_t* upload_size, void** state) {
  return static_cast<Impl*>(self)->Handle(connection, url, method, upload, upload_size, state);
}

void PlayServer::Impl::OnCompleted(void* self, MHD_Connection*, void** state,
                                   MHD_RequestTerminationCode code) {
  auto* call = static_cast<Call*>(*state);
  *state = nullptr;
  if (call == nullptr) return;
  auto* impl = static_cast<Impl*>(self);
  if (!call->told_page.empty() && code == MHD_REQUEST_TERMINATED_COMPLETED_OK) {
    impl->Told(call->told_page);
  }
  if (!call->stop_reason.empty()) impl->Stop(call->stop_reason);
  delete call;
}

MHD_Result PlayServer::Impl::Queue(MHD_Connection* connection, Answer answer) {
  if (answer.response == nullptr) return MHD_NO;
  for (const auto& [name, value] : kCommonHeaders) {
    MHD_add_response_header(answer.response, name, value);
  }
  const MHD_Result queued = MHD_queue_response(connection, answer.status, answer.response);
  MHD_destroy_response(answer.response);
  return queued;
}

std::optional<Answer> PlayServer::Impl::Refused(MHD_Connection* connection,
                                                std::string_view method) const {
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
bool PlayServer::Impl::SignedIn(MHD_Connection* connection) const {
  const char* session = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, kSessionHeader);
  return session != nullptr && SameSecret(session, settings.token);
}

const PlayServer::Impl::Route* PlayServer::Impl::Find(std::string_view url, Method method,
                                                      bool& other_method) const {
  other_method = false;
  for (const Route& route : routes) {
    const bool matches = route.prefix ? url.substr(0, route.path.size()) == route.path &&
                                            url.size() > route.path.size()
                                      : url == route.path;
    if (!matches) continue;
    if (route.method == method) return &route;
    other_method = true;
  }
  return nullptr;
}

MHD_Result PlayServer::Impl::Handle(MHD_Connection* connection, const char* url,
                                    const char* method_text, const char* upload,
                                    size_t* upload_size, void** state) {
  auto* call = static_cast<Call*>(*state);
  if (call == nullptr) {
    // The request's headers are in: refuse now what is refused, before any body is read.
    const std::string_view method_name = method_text;
    if (std::optional<Answer> refused = Refused(connection, method_name)) {
      return Queue(connection, *refused);
    }
    const Method method = method_name == "POST" ? Method::kPost : Method::kGet;
    bool other_method = false;
    const Route* route = Find(url, method, other_method);
    if (route == nullptr) {
      if (!other_method) return Queue(connection, Text(404, "Nicht gefunden"));
      Answer answer = Text(405, "Nicht erlaubt");
      MHD_add_response_header(answer.response, "Allow", method == Method::kGet ? "POST" : "GET");
      return Queue(connection, answer);
    }
    if (route->needs_session && !SignedIn(connection)) {
      return Queue(connection, Text(403, "Nicht angemeldet: die Adresse aus dem Terminal öffnen."));
    }
    if (route->needs_session) {
      std::lock_guard lock(state_mutex);
      pages.Activity(settings.clock());
    }
    if (method == Method::kGet) {
      Call get(url);
      return Queue(connection, (this->*route->handler)(get));
    }
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length != nullptr && std::strtoull(length, nullptr, 10) > kMaxBody) {
      return Queue(connection, Text(413, "Zu groß"));
    }
    auto* post = new Call(url);
    // No reader for a body of another type: its fields are missing.
    post->form = MHD_create_post_processor(connection, 1024, &CollectField, post);
    *state = post;
    return MHD_YES;
  }
  if (*upload_size != 0) {
    // A body sent in chunks has no length in advance: it is counted as it comes, and the
    // connection ends once it is over the bound, without reading the rest.
    if (call->too_large || call->body_size + *upload_size > kMaxBody) {
      call->too_large = true;
      return MHD_NO;
    }
    call->body_size += *upload_size;
    if (call->form != nullptr && MHD_post_process(call->form, upload, *upload_size) != MHD_YES) {
      return MHD_NO;
    }
    *upload_size = 0;
    return MHD_YES;
  }
  bool other_method = false;
  const Route* route = Find(call->url, Method::kPost, other_method);
  return Queue(connection, (this->*route->handler)(*call));
}

Answer PlayServer::Impl::Page(Call&) {
  for (const swf::play::PageFile& file : PageFiles()) {
    if (file.name != "index.html") continue;
    Answer answer = Typed(file.content, "text/html; charset=utf-8");
    MHD_add_response_header(answer.response, "Content-Security-Policy", page_policy.c_str());
    // A page of another server that this one opened (a movie's getURL to "_blank") gets no
    // handle on it: it cannot send it to an address with a token of its choosing.
    MHD_add_response_header(answer.response, "Cross-Origin-Opener-Policy", "same-origin");
    return answer;
  }
  return Text(404, "Nicht gefunden");
}

Answer PlayServer::Impl::PageFile(Call& call) {
  const std::string_view name = std::string_view(call.url).substr(6);
  for (const swf::play::PageFile& file : PageFiles()) {
    if (file.name == name && name != "index.html") {
      return Typed(file.content, ContentType(name));
    }
  }
  return Text(404, "Nicht gefunden");
}

Answer PlayServer::Impl::Runtime(Call& call) {
  const std::string name = call.url.substr(8);
  if (PlainName(name)) {
    if (std::optional<Answer> answer =
            StreamFile(settings.runtime_dir + "/" + name, ContentType(name))) {
      return *answer;
    }
  }
  return Text(404, "Nicht gefunden");
}

Answer PlayServer::Impl::Session(Call&) { return Typed(session_json, "application/json"); }

Answer PlayServer::Impl::Folder(Call& call) {
  return FolderFile(std::string_view(call.url).substr(7));
}

// A file of the movie's folder (or beside it), by its URL after "/files/", read as the platform
// reads: regular files only, never waiting on a pipe or device put in a file's place. The answer
// is the same whether the page asked with its session or a tab with a ticket.
Answer PlayServer::Impl::FolderFile(std::string_view below) {
  if (!settings.movie_bytes.empty() && below == movie_url) {
    // A projector's movie exists only in memory; no file of its name may stand in for it.
    Answer answer = Typed(settings.movie_bytes, ContentType(settings.movie_name));
    MHD_add_response_header(answer.response, "Content-Security-Policy", kFolderFilePolicy);
    return answer;
  }
  std::shared_lock lock(files_mutex);
  const std::optional<std::string> path = FileForUrl(settings.exec.places, below);
  if (!path) return Text(404, "Nicht gefunden");
  std::string content;
  try {
    content = ReadFileOrImage(system, *path);  // a file of an image too
  } catch (const Failure&) {
    return Text(404, "Nicht gefunden");
  }
  Answer answer = Typed(content, ContentType(*path));
  MHD_add_response_header(answer.response, "Content-Security-Policy", kFolderFilePolicy);
  return answer;
}

// Whether FolderFile would find a file for `below` (without reading it).
bool PlayServer::Impl::Servable(std::string_view below) {
  if (!settings.movie_bytes.empty() && below == movie_url) return true;
  std::shared_lock lock(files_mutex);
  return FileForUrl(settings.exec.places, below).has_value();
}

// The page asks, with its session, for a ticket to open one file of the folder in a tab of its
// own (a movie's getURL; a navigation carries no header). The field "path" is the file's path on
// this server ("/files/..."), as the page's address parser wrote it: no query, no fragment (the
// page keeps those for the tab itself).
Answer PlayServer::Impl::IssueTicket(Call& call) {
  const std::optional<std::string> path = call.Field("path");
  if (!path) return Text(400, "Das Feld \"path\" fehlt");
  constexpr std::string_view kFiles = "/files/";
  if (!path->starts_with(kFiles) || path->find_first_of("?#") != std::string::npos) {
    return Text(400, "Keine Datei des Films");
  }
  const std::string below = path->substr(kFiles.size());
  if (below.empty() || !Servable(below)) return Text(404, "Nicht gefunden");
  std::string ticket;
  {
    std::lock_guard lock(tickets_mutex);
    ticket = tickets.Issue(below, settings.clock());
  }
  const nlohmann::json json = {{"url", "/open/" + ticket + "/" + below}};
  return Typed(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
               "application/json");
}

// "/open/<ticket>/<path>": the file the ticket was issued for, once, as "/files/<path>" answers.
Answer PlayServer::Impl::Opened(Call& call) {
  const std::string_view rest = std::string_view(call.url).substr(6);
  const size_t slash = std::min(rest.find('/'), rest.size());
  const std::string_view below = rest.substr(std::min(slash + 1, rest.size()));
  bool valid = false;
  {
    std::lock_guard lock(tickets_mutex);
    valid = tickets.Redeem(rest.substr(0, slash), below, settings.clock()) && slash < rest.size();
  }
  if (!valid) {
    return Text(410,
                "Dieser Verweis gilt nur einmal und nur kurz: die Datei aus dem Film heraus noch "
                "einmal öffnen.");
  }
  return FolderFile(below);
}

Answer PlayServer::Impl::Exec(Call& call) {
  const std::optional<std::string> line = call.Field("line");
  if (!line) return Text(400, "Das Feld \"line\" fehlt");
  ExecAnswer done;
  {
    std::unique_lock lock(files_mutex);
    done = RunExec(*line, settings.exec, system);
  }
  nlohmann::json json = {
      {"ran", done.ran}, {"exitCode", nullptr}, {"box", nullptr}, {"notice", nullptr}};
  if (done.exit_code) json["exitCode"] = *done.exit_code;
  if (done.box) {
    json["box"] = {{"icon", done.box->icon}, {"title", done.box->title}, {"text", done.box->text}};
  }
  if (done.notice) json["notice"] = *done.notice;
  if (done.terminal_hint) {
    std::lock_guard lock(hinted_mutex);
    if (hinted.insert(*done.terminal_hint).second) std::cout << *done.terminal_hint << std::endl;
  }
  return Typed(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
               "application/json");
}

Answer PlayServer::Impl::Heartbeat(Call& call) {
  const std::optional<std::string> page = call.Field("page");
  if (!page || page->empty()) return Text(400, "Das Feld \"page\" fehlt");
  {
    std::lock_guard lock(state_mutex);
    pages.Heartbeat(*page, settings.clock());
    if (ending) {
      // Counted as told once the answer is out (OnCompleted): the server must not close the
      // connection while the answer is still on its way.
      call.told_page = *page;
      return Text(kEndedStatus, "Das Programm wurde beendet.");
    }
  }
  return {204, Bytes("")};
}

Answer PlayServer::Impl::Closed(Call& call) {
  const std::optional<std::string> page = call.Field("page");
  if (!page || page->empty()) return Text(400, "Das Feld \"page\" fehlt");
  {
    std::lock_guard lock(state_mutex);
    pages.Closed(*page, settings.clock());
  }
  return {204, Bytes("")};
}

Answer PlayServer::Impl::Quit(Call& call) {
  // The page that quits knows: no heartbeat of it is waited for.
  if (const std::optional<std::string> page = call.Field("page"); page && !page->empty()) {
    std::lock_guard lock(state_mutex);
    pages.Closed(*page, settings.clock());
  }
  call.stop_reason = "Der Film hat das Programm beendet.";
  Answer answer{204, Bytes("")};
  MHD_add_response_header(answer.response, "Connection", "close");
  return answer;
}

PlayServer::PlayServer(ServerSettings settings, Platform& system)
    : impl_(std::make_unique<Impl>(std::move(settings), system)) {}

PlayServer::~PlayServer() = default;

int PlayServer::Bind(int port, BindError& error) { return impl_->Bind(port, error); }

bool PlayServer::Run() { return impl_->Run(); }

void PlayServer::Stop(std::string reason) { impl_->Stop(std::move(reason)); }

std::string PlayServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/#" + impl_->settings.token;
}

std::string PlayServer::EndReason() {
  std::lock_guard lock(impl_->state_mutex);
  return impl_->end_reason;
}

}  // namespace swf::play
