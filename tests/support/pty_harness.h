// Runs a piece of code in a child process whose standard input and output
// are a pseudo-terminal, and records everything the child sends to it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ptytest {

// The child's side: marks points in its output and types at its terminal.
class PtyChild {
 public:
  PtyChild(int toParent, int fromParent) : toParent_(toParent), fromParent_(fromParent) {}
  // Waits until the parent has read all output so far and noted its size.
  void mark(const std::string& name) { request("mark " + name); }
  // Has the parent type bytes at the terminal (they arrive on standard input).
  void type(const std::string& bytes) {
    std::string hex;
    char digits[3];
    for (unsigned char byte : bytes) {
      std::snprintf(digits, sizeof digits, "%02x", byte);
      hex += digits;
    }
    request("type " + hex);
  }
  void report(const std::string& text) { request("report " + text); }

 private:
  void request(const std::string& line) {
    const std::string message = line + "\n";
    if (::write(toParent_, message.data(), message.size()) < 0) std::_Exit(120);
    char ack;
    if (::read(fromParent_, &ack, 1) != 1) std::_Exit(121);
  }
  int toParent_;
  int fromParent_;
};

struct PtyRun {
  std::string output;                                      // every byte the child sent
  std::vector<std::pair<std::string, std::size_t>> marks;  // output size at each mark
  std::vector<std::string> reports;
  int status = 0;           // as waitpid gives it
  std::string modesBefore;  // the terminal's modes before and after the run
  std::string modesAfter;

  // Bytes sent between two marks ("" is the start).
  std::size_t between(const std::string& from, const std::string& to) const {
    return at(to) - (from.empty() ? 0 : at(from));
  }
  std::size_t at(const std::string& name) const {
    for (const auto& [mark, size] : marks)
      if (mark == name) return size;
    throw std::runtime_error("no mark " + name);
  }
  std::string after(const std::string& name) const { return output.substr(at(name)); }
};

inline std::string modesOf(int fd) {
  struct termios modes {};
  ::tcgetattr(fd, &modes);
  char text[128];
  std::snprintf(text, sizeof text, "i%x o%x c%x l%x min%d time%d", modes.c_iflag, modes.c_oflag,
                modes.c_cflag, modes.c_lflag, modes.c_cc[VMIN], modes.c_cc[VTIME]);
  return text;
}

// Runs body in a child on a fresh rows x columns terminal; the child ends
// when body returns (status 0) or however body ends it.
inline PtyRun runOnPty(const std::function<void(PtyChild&)>& body, int rows = 30, int columns = 80,
                       int timeoutMs = 20000) {
  PtyRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string slaveName = ::ptsname(master);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master, TIOCSWINSZ, &size);
  run.modesBefore = modesOf(master);
  int up[2], down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    ::close(up[0]);
    ::close(down[1]);
    ::setsid();
    const int slave = ::open(slaveName.c_str(), O_RDWR);
    if (slave < 0) std::_Exit(122);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
    PtyChild side(up[1], down[0]);
    body(side);
    std::exit(0);
  }
  ::close(up[1]);
  ::close(down[0]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto readOutput = [&](int waitMs) {
    struct pollfd fd {
      master, POLLIN, 0
    };
    if (::poll(&fd, 1, waitMs) <= 0) return false;
    char bytes[4096];
    const ssize_t count = ::read(master, bytes, sizeof bytes);
    if (count <= 0) return false;  // EIO: the child closed its side
    run.output.append(bytes, static_cast<std::size_t>(count));
    return true;
  };
  auto drain = [&] {
    while (readOutput(60)) {
    }
  };
  std::string line;
  bool childOpen = true;
  while (childOpen && std::chrono::steady_clock::now() < deadline) {
    struct pollfd fds[2] = {{master, POLLIN, 0}, {up[0], POLLIN, 0}};
    if (::poll(fds, 2, 100) <= 0) continue;
    if (fds[0].revents & POLLIN) readOutput(0);
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char byte;
      if (::read(up[0], &byte, 1) != 1) {
        childOpen = false;
        break;
      }
      if (byte != '\n') {
        line += byte;
        continue;
      }
      if (line.rfind("mark ", 0) == 0) {
        drain();
        run.marks.emplace_back(line.substr(5), run.output.size());
      } else if (line.rfind("type ", 0) == 0) {
        std::string bytes;
        for (std::size_t i = 5; i + 1 < line.size(); i += 2)
          bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        if (::write(master, bytes.data(), bytes.size()) < 0) break;
      } else if (line.rfind("report ", 0) == 0) {
        run.reports.push_back(line.substr(7));
      }
      line.clear();
      const char ack = 1;
      if (::write(down[1], &ack, 1) != 1) break;
    }
  }
  // Out of time: the child and whatever it started (its own session) go.
  if (childOpen) ::kill(-child, SIGKILL);
  drain();
  ::waitpid(child, &run.status, 0);
  drain();
  run.modesAfter = modesOf(master);
  ::close(master);
  ::close(up[0]);
  ::close(down[1]);
  return run;
}

}  // namespace ptytest
