#ifndef QUORVEL_EXTRACT_INTERNAL_FOLDER_DEPTH_HPP_
#define QUORVEL_EXTRACT_INTERNAL_FOLDER_DEPTH_HPP_

#include <cstddef>
#include <optional>
#include <string>

#include "quorvel/extract/extract_paths.hpp"

namespace Quorvel {
namespace internal {

// Why a file in `folder` is not made, as both platforms' output folders say it: more than
// `maxDepth` folders deep. Nothing when it may be made.
inline std::optional<std::string> TooDeep(const ExtractPaths& paths, std::size_t folder,
                                          std::size_t maxDepth) {
  std::size_t depth = paths.FolderAt(folder).Depth;
  if (depth <= maxDepth) return std::nullopt;
  return "is " + std::to_string(depth) + " folders deep; more than " + std::to_string(maxDepth) +
         " are not made";
}

// The same for a tag the naming rule refused, whose folders were never made: it has no path
// to show.
inline std::string RefusedText(std::size_t depth) {
  return "the tag's place is " + std::to_string(depth) + " folders deep; more than " +
         std::to_string(kMaxFolderDepth) + " are not made";
}

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_INTERNAL_FOLDER_DEPTH_HPP_
