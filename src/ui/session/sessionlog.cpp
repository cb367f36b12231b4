/*
 * Turns session events into lines of a text log. The public calls that write a line do so through
 * Log, which takes the one process-wide lock, has File open the log on first use, and skips the
 * body when there is no descriptor. The body builds its line and hands it to Write. For the player
 * table, the chat lines of the others and the settings, a Logged entry kept by session address
 * holds what was last written, so an unchanged state adds nothing. Names, chat and results pass
 * through SessionLogWord first, which keeps blanks and line breaks out of them.
 */
#include "ui/session/sessionlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "movecode/netplay.h"

namespace {

// What was logged of a session, so that only changes make lines.
struct Logged {
  // The whole players line as last written. A fresh entry is empty, so the first table is logged
  // even when no row has a name.
  std::string players;
  std::string chats[SESSION_MAXPLAYERS];
  std::int32_t mission = -1, limit = -1;
};

struct LogState {
  std::mutex lock;
  // Set before the open is tried, so a file that cannot be opened is reported once and not tried
  // again until SetSessionLogFileForTests resets this.
  bool resolved = false;
  bool testPath = false;
  std::string path;
  int fd = -1;
  std::map<const CommsSession*, Logged> sessions;
};

LogState& State() {
  static LogState state;
  return state;
}

// With the lock held: the file, opened on first use (-1: the log is off).
int File(LogState& s) {
  if (!s.resolved) {
    s.resolved = true;
    if (!s.testPath) {
      const char* env = std::getenv("SKYDUEL_SESSION_LOG");
      s.path = env != nullptr ? env : "";
    }
    if (!s.path.empty()) {
      s.fd = ::open(s.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (s.fd < 0) std::fprintf(stderr, "skyduel: cannot write the session log %s\n", s.path.c_str());
    }
  }
  return s.fd;
}

// With the lock held: one whole line in one write.
void Write(LogState& s, std::string line) {
  const int fd = File(s);
  if (fd < 0) return;
  line += '\n';
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::string Number(std::int64_t n) { return std::to_string(n); }

// The own row takes ownId. Another row takes its idTable entry, or its rowIds entry while that is
// 0.
std::uint32_t RowId(const CommsSession& s, int row) {
  if (row + 1 == s.ownNumber) return s.ownId;
  return s.idTable[row] != 0 ? s.idTable[row] : s.rowIds[row];
}

// Guards the calls below: the lock, and nothing while the log is off.
template <typename Body>
void Log(Body body) {
  // The mutex is not recursive: a body must write with Write and never call Log or a public
  // function of this log, or it would wait for itself.
  LogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (File(s) < 0) return;
  body(s);
}

}  // namespace

bool SessionLogOn() {
  LogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return File(s) >= 0;
}

// Closes the current file and clears `resolved`, so the next call that needs the log opens the new
// path, or reads the variable again after a null.
void SetSessionLogFileForTests(const char* path) {
  LogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.resolved = false;
  s.testPath = path != nullptr;
  s.path = path != nullptr ? path : "";
  s.sessions.clear();
}

std::string SessionLogWord(const char* text, std::size_t max) {
  std::string out;
  if (text == nullptr) return out;
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < max && text[i] != '\0'; ++i) {
    // Unsigned, so that a byte from 0x80 up gives a valid index into kHex. The text "a b:" comes
    // out as a\x20b\x3A.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c > 0x20 && c < 0x7F && c != ':' && c != ',' && c != '|' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::uint32_t SessionLogSetups(const CommsSession& session, int count) {
  // FNV-1a over each row's set-up bytes and markings choice.
  std::uint32_t h = 2166136261u;
  auto add = [&h](std::uint8_t b) {
    h ^= b;
    h *= 16777619u;
  };
  // Stops at the table's end whatever `count` says. With no rows the start value stays, logged as
  // 811C9DC5.
  for (int i = 0; i < count && i < SESSION_MAXPLAYERS; ++i) {
    for (std::uint8_t b : session.players[i].setup) add(b);
    add(session.players[i].markings);
  }
  return h;
}

void SessionLogOpened(const CommsSession& session, bool lobby) {
  Log([&](LogState& s) {
    s.sessions[&session] = Logged{};
    std::string line = lobby ? "meet" : session.host ? "open host" : "open join";
    line += " number=" + Number(session.ownNumber) + " id=" + Number(session.ownId);
    Write(s, line);
  });
}

void SessionLogOpenFailed(const CommsSession&, int code) {
  Log([&](LogState& s) { Write(s, "failed code=" + Number(code)); });
}

void SessionLogTable(const CommsSession& session) {
  Log([&](LogState& s) {
    Logged& logged = s.sessions[&session];
    std::string players = "players";
    for (int i = 0; i < SESSION_MAXPLAYERS; ++i) {
      const SessionPlayer& p = session.players[i];
      // A nameless row is skipped but still counted: with names in rows 1 and 3 the line lists 1
      // and 3.
      if (p.name[0] == '\0') continue;
      players += ' ' + Number(i + 1) + ':' + SessionLogWord(p.name, sizeof p.name) + ':' + Number(RowId(session, i));
    }
    if (players != logged.players) {
      logged.players = players;
      Write(s, players);
    }
    for (int i = 0; i < SESSION_MAXPLAYERS; ++i) {
      if (i + 1 == session.ownNumber) continue;
      const std::string chat = SessionLogWord(session.players[i].chat, sizeof session.players[i].chat);
      if (chat == logged.chats[i]) continue;
      logged.chats[i] = chat;
      Write(s, "chat " + Number(i + 1) + ' ' + chat);
    }
  });
}

void SessionLogChat(const CommsSession& session, const char* text) {
  Log([&](LogState& s) {
    Write(s, "chat " + Number(session.ownNumber) + ' ' + SessionLogWord(text, SESSIONPLAYER_CHAT_BYTES));
  });
}

void SessionLogSettings(const CommsSession& session, std::int32_t missionChoice, std::int32_t timeLimitChoice) {
  Log([&](LogState& s) {
    Logged& logged = s.sessions[&session];
    if (logged.mission == missionChoice && logged.limit == timeLimitChoice) return;
    logged.mission = missionChoice;
    logged.limit = timeLimitChoice;
    Write(s, "settings mission=" + Number(missionChoice) + " limit=" + Number(timeLimitChoice));
  });
}

// The kill handler goes through Log itself, so each kill line takes the lock on its own and is
// dropped while the log is off.
void SessionLogStart(const CommsSession& session, int code) {
  // From the start on the flight's kill messages are logged too.
  SetNetKillLog([](const char* line) { Log([&](LogState& s) { Write(s, line); }); });
  Log([&](LogState& s) {
    std::string line = "start code=" + Number(code) + " ids=";
    // The count is held within 0 and the table's size before it bounds the reads of orderedIds.
    const int count = std::min<std::int32_t>(std::max<std::int32_t>(session.orderedIdCount, 0), SESSION_MAXPLAYERS);
    for (int i = 0; i < count; ++i) {
      if (i != 0) line += ',';
      line += Number(session.orderedIds[i]);
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", SessionLogSetups(session, count));
    line += " setups=";
    line += hex;
    Write(s, line);
  });
}

void SessionLogLeft(const CommsSession&, std::uint32_t number) {
  Log([&](LogState& s) { Write(s, "left number=" + Number(number)); });
}

void SessionLogHostLeft(const CommsSession&) {
  Log([&](LogState& s) { Write(s, "hostleft"); });
}

void SessionLogResult(const CommsSession&, const char* text) {
  Log([&](LogState& s) {
    std::string joined;
    const char* p = text != nullptr ? text : "";
    // Each pass takes one line up to its newline. "a\nb\n" gives a|b: the last newline adds no
    // separator. A '|' within a line was already escaped, so the separators stay distinct.
    while (*p != '\0') {
      const char* end = std::strchr(p, '\n');
      const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
      if (!joined.empty()) joined += '|';
      joined += SessionLogWord(p, n);
      p += n;
      if (*p == '\n') ++p;
    }
    Write(s, "result " + joined);
  });
}
