// How a request travels through the play server: the gate (gate.h) on its headers, its route,
// its body counted as it comes, and its answer queued with the headers every answer carries.

#include <microhttpd.h>

#include <string>

#include "play/http/server_impl.h"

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
    if (std::optional<Answer> refused = RefusedAtGate(connection, method_name, port)) {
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
    if (route->needs_session && !SignedIn(connection, settings.token)) {
      return Queue(connection, Text(403, "Nicht angemeldet: die Adresse aus dem Terminal öffnen."));
    }
    if (route->needs_session) {
      std::lock_guard lock(state_mutex);
      pages.Activity(settings.clock());
    }
    if (method == Method::kGet) {
      Call get(url);
      return Queue(connection, Answered(*route, get));
    }
    if (AnnouncesTooLargeBody(connection)) {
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
    if (call->too_large || !BodyFits(call->body_size, *upload_size)) {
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
  return Queue(connection, Answered(*route, *call));
}

Answer PlayServer::Impl::Answered(const Route& route, Call& call) {
  if (const auto* bare = std::get_if<Bare>(&route.handler)) return (this->*(*bare))();
  if (const auto* below = std::get_if<Below>(&route.handler)) {
    return (this->*(*below))(std::string_view(call.url).substr(route.path.size()));
  }
  return (this->*std::get<WholeCall>(route.handler))(call);
}

}  // namespace swf::play
