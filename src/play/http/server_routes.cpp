// The play server's route table and what each route answers: a route's handler
// gets only what it needs, nothing, the path after its prefix, or a POST's whole call.

#include <algorithm>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <utility>

#include "bridge/backup.h"
#include "play/exec/game_backup.h"
#include "play/exec/play_platform.h"
#include "play/files/places.h"
#include "play/files/served_files.h"
#include "play/http/page_files.h"
#include "play/http/server_impl.h"
#include "play/start/setup.h"

namespace swf::play {
namespace {

// A runtime file name: one plain name, no folders, not hidden.
bool PlainName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

}  // namespace

std::vector<PlayServer::Impl::Route> PlayServer::Impl::RouteTable() {
  return {
      {Method::kGet, "/", false, false, &Impl::Page},
      {Method::kGet, "/page/", true, false, &Impl::PageFile},
      {Method::kGet, "/ruffle/", true, false, &Impl::Runtime},
      {Method::kGet, "/session", false, true, &Impl::Session},
      {Method::kGet, "/files/", true, true, &Impl::FolderFile},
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

Answer PlayServer::Impl::Page() {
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

Answer PlayServer::Impl::PageFile(std::string_view name) {
  for (const swf::play::PageFile& file : PageFiles()) {
    if (file.name == name && name != "index.html") {
      return Typed(file.content, ContentType(name));
    }
  }
  return Text(404, "Nicht gefunden");
}

Answer PlayServer::Impl::Runtime(std::string_view name) {
  if (PlainName(name)) {
    if (std::optional<Answer> answer =
            StreamFile(settings.runtime_dir + "/" + std::string(name), ContentType(name))) {
      return *answer;
    }
  }
  return Text(404, "Nicht gefunden");
}

Answer PlayServer::Impl::Session() { return Typed(session_json, "application/json"); }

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
Answer PlayServer::Impl::Opened(std::string_view rest) {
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
  PlayExecAnswer done;
  {
    std::unique_lock lock(files_mutex);
    done = RunExec(*line, settings.exec, system);
  }
  if (done.terminal_hint) {
    std::lock_guard lock(hinted_mutex);
    if (hinted.insert(*done.terminal_hint).second) std::cout << *done.terminal_hint << std::endl;
  }
  return Typed(ExecAnswerJson(done), "application/json");
}

// The game's lists and settings as a backup file (bridge/backup.h), for the page to save.
Answer PlayServer::Impl::SaveBackup() {
  Backup backup;
  {
    std::shared_lock lock(files_mutex);
    backup = CollectGameBackup(system, settings.exec.places);
  }
  return Typed(FormatBackup(backup), "application/json");
}

// Loads a backup (the field "backup", its text) into the game's files as execs write them:
// merged with what is there; another file that differs is replaced only with "replace=1".
// Answers {"written":[...],"merged":[...],"kept":[...],"refused":[{"name","reason"}]}, or 400
// with {"error":...} for a file that is no backup.
Answer PlayServer::Impl::LoadBackup(Call& call) {
  const std::optional<std::string> text = call.Field("backup");
  if (!text) return Text(400, "Das Feld \"backup\" fehlt");
  const ReadBackup read = ParseBackup(*text);
  const auto dump = [](const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  if (!read.backup) {
    Answer answer = Typed(dump({{"error", read.error}}), "application/json");
    answer.status = 400;
    return answer;
  }
  LoadedBackup loaded;
  {
    std::unique_lock lock(files_mutex);
    loaded =
        LoadGameBackup(system, settings.exec.places, *read.backup, call.Field("replace") == "1");
  }
  nlohmann::json refused = nlohmann::json::array();
  for (const std::vector<RefusedFile>* list : {&read.refused, &std::as_const(loaded.refused)}) {
    for (const RefusedFile& file : *list) {
      refused.push_back({{"name", file.name}, {"reason", file.reason}});
    }
  }
  return Typed(dump({{"written", loaded.written},
                     {"merged", loaded.merged},
                     {"kept", loaded.kept},
                     {"refused", refused}}),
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

}  // namespace swf::play
