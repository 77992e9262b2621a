#ifndef QUORVEL_FILTER_TAG_FILTER_HPP_
#define QUORVEL_FILTER_TAG_FILTER_HPP_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/map/map.hpp"

/// \file
/// \brief Which tags to take: class codes, a name wildcard, an identifier.

namespace Quorvel {

/// Which tags to take: all of the given criteria hold. An empty filter takes every tag.
/// A filter is plain data; one that is not changed may be shared between threads.
struct QUORVEL_API TagFilter {
  /// Any one of these class codes, written as a person writes them: a code of fewer than four
  /// characters is padded with spaces as the file pads codes, so "sky" takes the class "sky ".
  std::vector<std::string> Classes;
  /// A shell wildcard matched against the whole name (see GlobMatches()); an absent name is
  /// matched as "".
  std::optional<std::string> NameGlob;
  /// The tag's identifier.
  std::optional<std::int32_t> Identifier;

  /// Throws ArgumentError, naming the code, for a class code that is empty, longer than four
  /// characters or not well-formed UTF-8, and for a wildcard that is a mistake
  /// (ValidateGlob()).
  void Validate() const;

  /// Whether tag `tag` of `map` is taken. Throws TagNumberError past the table, then as
  /// Validate(). SelectTags() is the quicker way through a whole table.
  bool Matches(const Map& map, std::size_t tag) const;
};

/// A class code as a person writes it, padded with spaces to four characters as the file pads
/// codes: "sky" is "sky ". A longer code is left as it is. Throws nothing but
/// std::bad_alloc.
QUORVEL_API std::string PaddedClassCode(std::string code);

/// The numbers of the tags of `map` that `filter` takes, in table order. Throws as
/// TagFilter::Validate(), once, before any tag is looked at.
QUORVEL_API std::vector<std::size_t> SelectTags(const Map& map, const TagFilter& filter);

/// A tag identifier as written on a command line: decimal (signed) or 0x hex, which may use
/// all 32 bits ("0xE1740000"). Empty when it is neither or does not fit in 32 bits. Throws
/// nothing.
QUORVEL_API std::optional<std::int32_t> ParseIdentifier(const std::string& text);

}  // namespace Quorvel

#endif  // QUORVEL_FILTER_TAG_FILTER_HPP_
