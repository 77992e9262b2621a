#ifndef QUORVEL_CLI_REPORT_HPP_
#define QUORVEL_CLI_REPORT_HPP_

#include <exception>
#include <string>
#include <string_view>

namespace Quorvel {
namespace cli {

// Every error the tool reports goes through here, to standard error, as one line
// "quorvel: MESSAGE". Library errors' messages start with the map's path already.
void ReportError(std::string_view message);

// "FILE: out of memory": what the tool says when an allocation for FILE (a map, or the file
// being written) fails. The tool never aborts on it.
std::string OutOfMemoryMessage(std::string_view file);

// "FILE: unexpected error: WHAT" for an exception that is none of the library's.
std::string UnexpectedErrorMessage(std::string_view file, const std::exception& error);

// A usage error: the message, the usage lines and a pointer to --help. Returns the usage
// error's exit status, 2.
int ReportUsageError(std::string_view message, std::string_view usage);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_REPORT_HPP_
