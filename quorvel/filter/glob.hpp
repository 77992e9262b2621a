#ifndef QUORVEL_FILTER_GLOB_HPP_
#define QUORVEL_FILTER_GLOB_HPP_

#include <string_view>

#include "quorvel/export.hpp"

/// \file
/// \brief Shell wildcards, as the filter matches names with them.
///
/// The functions hold no state: any number of threads may call them at once.

namespace Quorvel {

/// Shell wildcard match of the whole of `text`: `*` any run of characters, `?` one character,
/// `[abc]`, `[a-z]` and `[!abc]` one character of (or not of) a set. Backslash is an ordinary
/// character, since tag names use it as their separator. Characters are UTF-8 code points.
/// Throws nothing; a pattern that is a mistake (see ValidateGlob()) matches as written.
QUORVEL_API bool GlobMatches(std::string_view pattern, std::string_view text);

/// Throws ArgumentError, quoting the pattern, for a wildcard that is a mistake: one that is not
/// well-formed UTF-8 (no name read from a map is), or one with a reversed range such as
/// `[z-a]`, which holds no character.
QUORVEL_API void ValidateGlob(std::string_view pattern);

}  // namespace Quorvel

#endif  // QUORVEL_FILTER_GLOB_HPP_
