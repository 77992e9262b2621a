#ifndef QUORVEL_FILTER_GLOB_HPP_
#define QUORVEL_FILTER_GLOB_HPP_

#include <string_view>

namespace Quorvel {

// Shell wildcard match of the whole of `text`: `*` any run of characters, `?` one character,
// `[abc]`, `[a-z]` and `[!abc]` one character of (or not of) a set. Backslash is an ordinary
// character, since tag names use it as their separator. Characters are UTF-8 code points.
bool GlobMatches(std::string_view pattern, std::string_view text);

// Throws ArgumentError, quoting the pattern, for a wildcard that is a mistake: one that is not
// well-formed UTF-8 (no name read from a map is), or one with a reversed range such as
// `[z-a]`, which holds no character.
void ValidateGlob(std::string_view pattern);

}  // namespace Quorvel

#endif  // QUORVEL_FILTER_GLOB_HPP_
