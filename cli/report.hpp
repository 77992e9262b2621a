#ifndef QUORVEL_CLI_REPORT_HPP_
#define QUORVEL_CLI_REPORT_HPP_

#include <string_view>

namespace Quorvel {
namespace cli {

// Every error the tool reports goes through here, to standard error, as one line
// "quorvel: MESSAGE". Library errors' messages start with the map's path already.
void ReportError(std::string_view message);

// A usage error: the message, the usage lines and a pointer to --help. Returns the usage
// error's exit status, 2.
int ReportUsageError(std::string_view message, std::string_view usage);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_REPORT_HPP_
