/*
 * Asks the platform's C library whether descriptor 2, standard error, is a terminal.
 */
#include "cli/terminal.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace Quorvel {
namespace cli {

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return ::_isatty(2) != 0;
#else
  return ::isatty(2) != 0;
#endif
}

}  // namespace cli
}  // namespace Quorvel
