// The play server's listening socket on 127.0.0.1 and the connection limit it allows.

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "play/http/server_impl.h"

namespace swf::play {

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

void PlayServer::Impl::CloseSocket() {
  if (listen_fd >= 0) close(listen_fd);
  listen_fd = -1;
}

}  // namespace swf::play
