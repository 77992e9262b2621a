// quorvel: shows the table of contents of map files as text, JSON or CSV, and extracts tags'
// data.
#include <signal.h>

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "cli/command_line.hpp"
#include "cli/commands/commands.hpp"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A closed pipe shows up as EPIPE from write(), and the tool then stops quietly.
  ::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
  // The same bytes on every platform: no LF turned into CRLF.
  ::_setmode(::_fileno(stdout), _O_BINARY);
#endif

#ifdef __GLIBC__
  // Every map allocates and frees its arrays; glibc would hand that memory back to the system
  // after each map (mmap and trim) and fault it in again for the next, which took a third of
  // the time of reading many maps and most of it on many threads. The memory is reused instead.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif

#ifdef RLIMIT_NOFILE
  // extract holds each folder along a path open (up to 4096 deep): allow what the system allows.
  struct rlimit files {};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
#endif

  Quorvel::cli::Options options;
  if (std::optional<int> status = Quorvel::cli::ParseCommandLine(argc, argv, options)) {
    return *status;
  }
  switch (options.Act) {
    case Quorvel::cli::Action::Extract:
      return Quorvel::cli::Extract(options);
    case Quorvel::cli::Action::Layout:
      return Quorvel::cli::ShowLayouts(options);
    case Quorvel::cli::Action::Check:
      return Quorvel::cli::CheckMaps(options);
    case Quorvel::cli::Action::Report:
      return Quorvel::cli::WriteReport(options);
    case Quorvel::cli::Action::Show:
      break;
  }
  return Quorvel::cli::ShowMaps(options, /*standard output=*/1);
}
