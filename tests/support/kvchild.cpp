// A program the tests start with spawnl. Its first argument says what to do:
//   cd DRIVE DIR STATUS  make DRIVE (a letter) and DIR on it current, exit STATUS
//   drive                exit with the current drive number (1 = A)
//   write FILE           write its arguments and COMSPEC to the host file FILE, one a line
//   print TEXT           print TEXT on the console, exit 0
//   fds FILE             write the numbers of its open descriptors to the host file FILE
//   kill                 end by SIGKILL
//   hold FILE            write its pid to the host file FILE, then wait (a minute at most)
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/dos.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    return 100;
  }
  const char* action = argv[1];
  if (std::strcmp(action, "cd") == 0 && argc == 5) {
    if (dos::_chdrive(argv[2][0] - 'A' + 1) != 0 || dos::chdir(argv[3]) != 0) {
      dos::exit(101);
    }
    dos::exit(std::atoi(argv[4]));
  }
  if (std::strcmp(action, "drive") == 0) {
    dos::exit(dos::_getdrive());
  }
  if (std::strcmp(action, "write") == 0 && argc >= 3) {
    std::ofstream out(argv[2]);
    for (int i = 0; i < argc; ++i) {
      out << argv[i] << '\n';
    }
    const char* comspec = std::getenv("COMSPEC");
    out << (comspec != nullptr ? comspec : "(none)") << '\n';
    out.close();  // exit leaves automatic objects alone
    dos::exit(out ? 0 : 102);
  }
  if (std::strcmp(action, "print") == 0 && argc == 3) {
    dos::printf("%s\n", argv[2]);
    dos::exit(0);
  }
  if (std::strcmp(action, "fds") == 0 && argc == 3) {
    std::vector<int> open;
    for (int fd = 0; fd < 1024; ++fd) {
      int copy = ::dup(fd);  // fails on a descriptor that is not open
      if (copy >= 0) {
        ::close(copy);
        open.push_back(fd);
      }
    }
    std::ofstream out(argv[2]);
    for (int fd : open) {
      out << fd << '\n';
    }
    out.close();
    dos::exit(out ? 0 : 102);
  }
  if (std::strcmp(action, "hold") == 0 && argc == 3) {
    std::ofstream(argv[2]) << ::getpid() << '\n';
    for (int waited = 0; waited < 600; ++waited) ::usleep(100000);
    dos::exit(0);
  }
  if (std::strcmp(action, "kill") == 0) {
    ::kill(::getpid(), SIGKILL);
  }
  return 100;
}
