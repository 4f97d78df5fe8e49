// What a shell command prints, for tests that drive host tools (tmux, pgrep)
// and judge their answers themselves.
#pragma once

#include <cstdio>
#include <string>

namespace kvtest {

inline std::string shellOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    ::pclose(pipe);
  }
  return output;
}

}  // namespace kvtest
