#include "play/server.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "play/page_files.h"
#include "play/places.h"

namespace swf::play {
namespace {

constexpr size_t kMaxBody = 64 * 1024;
constexpr size_t kThreads = 32;

std::string ContentType(const std::string& name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
      {".swf", "application/x-shockwave-flash"},
      {".txt", "text/plain"},
      {".xml", "text/xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
  };
  std::string lower = name;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  for (const auto& [extension, type] : kTypes) {
    const std::string_view ext(extension);
    if (lower.size() > ext.size() &&
        lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
      return type;
    }
  }
  return "application/octet-stream";
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  content = std::move(buffer).str();
  return true;
}

// A runtime file name: one plain name, no folders, not hidden.
bool PlainName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// `content` as the answer, uncompressed: the library would otherwise compress text types for a
// browser that accepts it, which for the runtime's script takes seconds on a busy machine and
// saves nothing on the loopback interface.
void SetBody(httplib::Response& response, std::string content, const std::string& type) {
  if (content.empty()) {
    response.set_content(std::move(content), type.c_str());
    return;
  }
  auto body = std::make_shared<const std::string>(std::move(content));
  response.set_content_provider(body->size(), type.c_str(),
                                [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                  return sink.write(body->data() + offset, length);
                                });
}

// A runtime file, sent as it is read (the runtime's two modules are 14 MB each; several pages
// loading them at once would otherwise hold them all in memory). False when it cannot be opened.
bool StreamFile(httplib::Response& response, const std::string& path, const std::string& type) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  if (info.st_size == 0) {
    close(fd);
    response.set_content("", type.c_str());
    return true;
  }
  const std::shared_ptr<int> file(new int(fd), [](int* f) {
    close(*f);
    delete f;
  });
  response.set_content_provider(static_cast<size_t>(info.st_size), type.c_str(),
                                [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                  char buffer[64 * 1024];
                                  const ssize_t got =
                                      pread(*file, buffer, std::min(length, sizeof buffer),
                                            static_cast<off_t>(offset));
                                  return got > 0 && sink.write(buffer, static_cast<size_t>(got));
                                });
  return true;
}

void Answer(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  SetBody(response, text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

PlayServer::PlayServer(ServerSettings settings, Platform& system)
    : settings_(std::move(settings)), system_(system), http_(std::make_unique<httplib::Server>()) {
  const std::string base = "files/" + PercentEncode(settings_.exec.places.folder_name, "~") + "/";
  const SwfHeader& header = settings_.header;
  nlohmann::json session = {
      {"movie", base + PercentEncode(settings_.movie_name, "~")},
      {"base", base},
      {"title", settings_.movie_name},
      {"swfVersion", header.version},
      {"width", header.width},
      {"height", header.height},
      {"frameRate", header.frame_rate},
  };
  session_json_ = session.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  http_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  http_->set_payload_max_length(kMaxBody);
  // An answer goes out as headers and body in two writes: without this the second waits for the
  // client's delayed acknowledgement (some 40 ms).
  http_->set_tcp_nodelay(true);
  http_->set_read_timeout(5, 0);
  http_->set_write_timeout(5, 0);
  http_->set_keep_alive_timeout(2);
  http_->set_keep_alive_max_count(100);
  http_->set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        return Refused(request, response) ? httplib::Server::HandlerResponse::Handled
                                          : httplib::Server::HandlerResponse::Unhandled;
      });
  const auto route = [this](const httplib::Request& request, httplib::Response& response) {
    Route(request, response);
  };
  http_->Get(".*", route);
  http_->Post(".*", route);
  http_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Answer(response, 500, "Interner Fehler");
      });
}

PlayServer::~PlayServer() {
  Stop("");
  if (watcher_.joinable()) watcher_.join();
}

int PlayServer::Bind(int port) {
  if (port == 0) {
    port_ = http_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = http_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  return port_;
}

std::string PlayServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + settings_.token + "/";
}

void PlayServer::Run() {
  {
    std::lock_guard lock(state_mutex_);
    if (stopping_) return;
  }
  watcher_ = std::thread([this] { Watch(); });
  http_->listen_after_bind();
  {
    std::lock_guard lock(state_mutex_);
    listening_ended_ = true;
  }
  Stop("");
  watcher_.join();
}

void PlayServer::Stop(std::string reason) {
  {
    std::lock_guard lock(state_mutex_);
    if (end_reason_.empty()) end_reason_ = std::move(reason);
    stopping_ = true;
  }
  state_changed_.notify_all();
}

std::string PlayServer::EndReason() {
  std::lock_guard lock(state_mutex_);
  return end_reason_;
}

// Ends the server when asked to, and once a page has been seen, when none has sent a heartbeat
// for a while.
void PlayServer::Watch() {
  std::unique_lock lock(state_mutex_);
  while (!stopping_) {
    if (page_seen_ &&
        std::chrono::steady_clock::now() - last_heartbeat_ > settings_.heartbeat_timeout) {
      end_reason_ = "Keine Seite mehr offen.";
      stopping_ = true;
      break;
    }
    state_changed_.wait_for(lock, std::chrono::milliseconds(250));
  }
  // A stop asked for before the server listens would be lost: ask until it has ended.
  while (!listening_ended_) {
    lock.unlock();
    http_->stop();
    lock.lock();
    state_changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

bool PlayServer::Refused(const httplib::Request& request, httplib::Response& response) const {
  const std::string own = "127.0.0.1:" + std::to_string(port_);
  if (request.get_header_value("Host") != own) {
    Answer(response, 403, "Falscher Host");
    return true;
  }
  const bool has_origin = request.has_header("Origin");
  if (has_origin && request.get_header_value("Origin") != "http://" + own) {
    Answer(response, 403, "Fremde Herkunft");
    return true;
  }
  const std::string prefix = "/" + settings_.token + "/";
  if (request.target.compare(0, prefix.size(), prefix) != 0) {
    Answer(response, 403, "Falsches oder fehlendes Zeichen");
    return true;
  }
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
    response.set_header("Allow", "GET, HEAD, POST");
    Answer(response, 405, "Nicht erlaubt");
    return true;
  }
  if (request.method == "POST" && !has_origin) {
    Answer(response, 403, "Herkunft fehlt");
    return true;
  }
  return false;
}

void PlayServer::Route(const httplib::Request& request, httplib::Response& response) {
  std::string rest = request.target.substr(settings_.token.size() + 2);
  if (const size_t query = rest.find('?'); query != std::string::npos) rest.resize(query);
  const bool post_path = rest == "exec" || rest == "heartbeat" || rest == "quit";
  if (request.method == "POST") {
    if (post_path) {
      Post(rest, request, response);
    } else {
      Answer(response, 405, "Nicht erlaubt");
    }
  } else if (post_path) {
    Answer(response, 405, "Nicht erlaubt");
  } else {
    Get(rest, request, response);
  }
}

void PlayServer::Get(const std::string& rest, const httplib::Request&,
                     httplib::Response& response) {
  const auto page_file = [&](const std::string& name) {
    for (const PageFile& file : PageFiles()) {
      if (file.name == name) {
        SetBody(response, std::string(file.content), ContentType(name));
        return;
      }
    }
    Answer(response, 404, "Nicht gefunden");
  };
  if (rest.empty()) {
    page_file("index.html");
  } else if (rest.rfind("page/", 0) == 0) {
    page_file(rest.substr(5));
  } else if (rest.rfind("ruffle/", 0) == 0) {
    const std::string name = rest.substr(7);
    if (!PlainName(name) ||
        !StreamFile(response, settings_.runtime_dir + "/" + name, ContentType(name))) {
      Answer(response, 404, "Nicht gefunden");
    }
  } else if (rest == "session") {
    SetBody(response, session_json_, "application/json");
  } else if (rest.rfind("files/", 0) == 0) {
    std::shared_lock lock(files_mutex_);
    const std::optional<std::string> path = FileForUrl(settings_.exec.places, rest.substr(6));
    std::string content;
    if (path && ReadWholeFile(*path, content)) {
      SetBody(response, std::move(content), ContentType(*path));
    } else {
      Answer(response, 404, "Nicht gefunden");
    }
  } else {
    Answer(response, 404, "Nicht gefunden");
  }
}

void PlayServer::Post(const std::string& rest, const httplib::Request& request,
                      httplib::Response& response) {
  if (rest == "exec") {
    Exec(request, response);
    return;
  }
  response.status = 204;
  if (rest == "heartbeat") {
    std::lock_guard lock(state_mutex_);
    page_seen_ = true;
    last_heartbeat_ = std::chrono::steady_clock::now();
  } else {
    response.set_header("Connection", "close");
    Stop("Der Film hat das Programm beendet.");
  }
}

void PlayServer::Exec(const httplib::Request& request, httplib::Response& response) {
  // The library has parsed the form body (application/x-www-form-urlencoded) into the params.
  if (!request.has_param("line")) {
    Answer(response, 400, "Das Feld \"line\" fehlt");
    return;
  }
  const std::string line = request.get_param_value("line");
  ExecAnswer answer;
  {
    std::unique_lock lock(files_mutex_);
    answer = RunExec(line, settings_.exec, system_);
  }
  nlohmann::json json = {
      {"ran", answer.ran}, {"exitCode", nullptr}, {"box", nullptr}, {"notice", nullptr}};
  if (answer.exit_code) json["exitCode"] = *answer.exit_code;
  if (answer.box) {
    json["box"] = {
        {"icon", answer.box->icon}, {"title", answer.box->title}, {"text", answer.box->text}};
  }
  if (answer.notice) json["notice"] = *answer.notice;
  SetBody(response, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
          "application/json");
}

}  // namespace swf::play
