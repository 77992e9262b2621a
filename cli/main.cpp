// quorvel: shows the table of contents of map files as text, JSON or CSV, and extracts tags'
// data.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>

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
#include "cli/report.hpp"

namespace {

int Run(const Quorvel::cli::Options& options) { return options.Given->Run(options); }

// The file a failure outside every map's own handling is about.
std::string Handled(const Quorvel::cli::Options& options) {
  if (options.Paths.size() == 1) return options.Paths.front();
  return options.Paths.empty() ? std::string("the command line") : std::string("maps");
}

}  // namespace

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
  // Each command reports its own failures, naming the map; this is the last stop, so that
  // nothing ends in std::terminate (an abort, and the temporaries of a page left behind).
  try {
    if (std::optional<int> status = Quorvel::cli::ParseCommandLine(argc, argv, options)) {
      return *status;
    }
    return Run(options);
  } catch (const std::bad_alloc&) {
    Quorvel::cli::ReportError(Quorvel::cli::OutOfMemoryMessage(Handled(options)));
  } catch (const std::exception& error) {
    Quorvel::cli::ReportError(Quorvel::cli::UnexpectedErrorMessage(Handled(options), error));
  }
  return 1;
}
