// Arguments as every source file of the module takes them: each wrong one a TypeError or
// ValueError that names it.
#ifndef QUORVEL_PYTHON_ARGUMENTS_HPP_
#define QUORVEL_PYTHON_ARGUMENTS_HPP_

#include <pybind11/pybind11.h>

#include <string>

namespace Quorvel {
namespace python {

// The bytes of path argument `what` (str, bytes or os.PathLike, as os takes them). Anything
// else is a TypeError naming `what`; a buffer's points to MapFile.from_bytes, as map data is
// only read from there. `mapFileToo`: the message says that a quorvel.MapFile is taken too.
std::string PathArgument(const pybind11::handle& value, const char* what, bool mapFileToo = false);

}  // namespace python
}  // namespace Quorvel

#endif  // QUORVEL_PYTHON_ARGUMENTS_HPP_
