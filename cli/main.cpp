// quorvel: shows the table of contents of map files as text, JSON or CSV.
#include <signal.h>

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/command_line.hpp"
#include "cli/read_maps.hpp"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A closed pipe shows up as EPIPE from write(), and the tool then stops quietly.
  ::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
  // The same bytes on every platform: no LF turned into CRLF.
  ::_setmode(::_fileno(stdout), _O_BINARY);
#endif

  Quorvel::cli::Options options;
  if (std::optional<int> status = Quorvel::cli::ParseCommandLine(argc, argv, options)) {
    return *status;
  }
  return Quorvel::cli::ReadMaps(options, /*standard output=*/1);
}
