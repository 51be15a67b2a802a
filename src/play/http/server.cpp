#include "play/http/server.h"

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
#include "play/files/places.h"
#include "play/files/served_files.h"
#include "play/http/answers.h"
#include "play/http/open_tickets.h"
#include "play/http/page_files.h"
#include "play/http/page_watch.h"
#include "play/http/same_secret.h"
#include "play/http/server_impl.h"
#include "play/start/setup.h"

namespace swf::play {
namespace {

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
      {"scoresFolder", settings.scores_folder},
      {"startLines", settings.start_lines},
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
      {Method::kGet, "/backup", false, true, &Impl::SaveBackup},
      {Method::kPost, "/restore", false, true, &Impl::LoadBackup},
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
