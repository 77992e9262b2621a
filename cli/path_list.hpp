#ifndef QUORVEL_CLI_PATH_LIST_HPP_
#define QUORVEL_CLI_PATH_LIST_HPP_

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvel {
namespace cli {

// A list of paths that could not be read; what() names the list and the system's reason.
struct PathListError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most paths a list may hold: endless input (`yes`, /dev/zero with -0) ends in an error.
constexpr std::size_t kMostListedPaths = std::size_t{1} << 22;

// Splits `bytes` into paths ended by `separator` ('\n', or '\0' as find -print0 writes them).
// The last path needs no separator; an empty entry before it is an empty path. Throws
// PathListError for an entry longer than the system's longest path (PATH_MAX), and for more
// than kMostListedPaths entries.
std::vector<std::string> SplitPathList(const std::string& bytes, char separator);

// Reads the paths of the list file `listPath` ("-" for standard input), which may be a pipe,
// as SplitPathList() splits them, never holding more than one entry beyond the paths. Throws
// PathListError.
std::vector<std::string> ReadPathList(const std::string& listPath, char separator);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_PATH_LIST_HPP_
