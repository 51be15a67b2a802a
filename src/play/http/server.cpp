#include "play/http/server.h"

// The play server's life: made with its session and routes, run until it is told to end or its
// pages are gone, ended.

#include <microhttpd.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "play/files/served_files.h"
#include "play/http/server_impl.h"

namespace swf::play {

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
  routes = RouteTable();
}

PlayServer::Impl::~Impl() {
  if (daemon != nullptr) MHD_stop_daemon(daemon);
  CloseSocket();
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
