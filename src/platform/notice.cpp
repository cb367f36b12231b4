#include "platform/notice.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/backend.h"

namespace os::notice {

namespace {

// False when the path does not fit a socket address (it is never cut short).
bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

}  // namespace

bool Send(const std::string& path, const std::string& text) {
  sockaddr_un addr;
  if (!MakeAddress(path, &addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  ssize_t n =
      ::sendto(fd, text.data(), text.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
  ::close(fd);
  return n == static_cast<ssize_t>(text.size());
}

bool Inbox::Open(const std::string& path, std::string* why) {
  Close();
  sockaddr_un addr;
  if (!MakeAddress(path, &addr)) {
    if (why) *why = "socket path too long: " + path;
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  const sockaddr* sa = reinterpret_cast<const sockaddr*>(&addr);
  int rc = ::bind(fd, sa, sizeof(addr));
  if (rc != 0 && errno == EADDRINUSE) {
    // A socket file is left there. Take it over only when nobody reads it any more.
    int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool live = probe >= 0 && ::connect(probe, sa, sizeof(addr)) == 0;
    if (probe >= 0) ::close(probe);
    if (live) {
      ::close(fd);
      if (why) *why = "another process reads " + path;
      return false;
    }
    ::unlink(path.c_str());
    rc = ::bind(fd, sa, sizeof(addr));
  }
  if (rc != 0) {
    if (why) *why = std::string("cannot bind ") + path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Only this user may send us commands (the directory is private as well).
  ::chmod(path.c_str(), 0600);
  fd_ = fd;
  path_ = path;
  return true;
}

void Inbox::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
  fd_ = -1;
  path_.clear();
}

bool Inbox::Receive(std::string* text) {
  if (fd_ < 0) return false;
  char buf[kMaxCommandBytes + 1];
  for (;;) {
    // MSG_TRUNC gives the datagram's real length, so an oversized one is recognised.
    ssize_t n = ::recv(fd_, buf, sizeof(buf), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (static_cast<std::size_t>(n) > kMaxCommandBytes) continue;
    if (text) *text = std::string(buf, strnlen(buf, static_cast<std::size_t>(n)));
    return true;
  }
}

}  // namespace os::notice
