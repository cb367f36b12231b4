// The notice channel with the CD-access monitor over Unix datagram sockets
// in the runtime directory: notices go out to the monitor's socket, commands
// come in on ours. Used by the sdl backend; kept apart so it works (and is
// tested) without a window.
#pragma once

#include <cstddef>
#include <string>

namespace os::notice {

// The two socket names in the runtime directory.
inline constexpr const char* kMonitorSocket = "cdmon.sock";
inline constexpr const char* kCommandSocket = "skyduel.sock";
// Longest command taken from the monitor, in bytes.
inline constexpr std::size_t kMaxCommandBytes = 255;

// Sends one notice as one datagram to the socket at path. False when nobody
// listens there (the notice is then dropped, as a notice nobody watches is).
bool Send(const std::string& path, const std::string& text);

// Our command socket: bound at path with mode 0600, read without blocking.
class Inbox {
 public:
  Inbox() = default;
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;
  ~Inbox() { Close(); }

  // Refuses to take over a socket that another process still reads from.
  bool Open(const std::string& path, std::string* why);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Takes one waiting command, its text up to the first zero byte.
  // Datagrams longer than the limit are dropped. False when none waits.
  bool Receive(std::string* text);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace os::notice
