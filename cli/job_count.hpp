#ifndef QUORVEL_CLI_JOB_COUNT_HPP_
#define QUORVEL_CLI_JOB_COUNT_HPP_

namespace Quorvel {
namespace cli {

// How many maps to read at once when the command line does not say: the processors this
// process may run on (its affinity mask, as nproc counts them), at least 1.
int DefaultJobCount();

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_JOB_COUNT_HPP_
