#ifndef QUORVEL_EXTRACT_INTERNAL_CASE_FOLDING_HPP_
#define QUORVEL_EXTRACT_INTERNAL_CASE_FOLDING_HPP_

#include <string>
#include <string_view>

namespace Quorvel {
namespace internal {

// `text` (UTF-8) with each character replaced by its simple case folding, so that two names a
// case-insensitive file system takes for one compare equal: "É" and "é", "K" and the Kelvin
// sign. Bytes that are not UTF-8 are kept as they are.
std::string CaseFolded(std::string_view text);

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_INTERNAL_CASE_FOLDING_HPP_
