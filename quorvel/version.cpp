#include "quorvel/version.hpp"

namespace Quorvel {

// Compiled here, not inline in the header: the answer is the library's, not the program's.
const char* Version() noexcept { return QUORVEL_VERSION_STRING; }

}  // namespace Quorvel
