// quorvel: shows the table of contents of map files as text, JSON or CSV.
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "cli/command_line.hpp"
#include "cli/read_maps.hpp"

int main(int argc, char** argv) {
  // A closed pipe shows up as EPIPE from write(), and the tool then stops quietly.
  ::signal(SIGPIPE, SIG_IGN);

  Quorvel::cli::Options options;
  if (std::optional<int> status = Quorvel::cli::ParseCommandLine(argc, argv, options)) {
    return *status;
  }
  return Quorvel::cli::ReadMaps(options, STDOUT_FILENO);
}
