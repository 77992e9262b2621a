#ifndef QUORVEL_CHECK_MAP_CHECK_HPP_
#define QUORVEL_CHECK_MAP_CHECK_HPP_

/// \file
/// \brief CheckMap(): what is wrong with a map, as findings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/io/stream.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"

namespace Quorvel {

class MapFile;

/// How sure a finding is that the map is wrong.
enum class Severity {
  Error,   ///< The map cannot be right.
  Warning  ///< Likely wrong, though a map could mean it.
};

/// "error" or "warning".
QUORVEL_API const char* SeverityName(Severity level);

/// One thing wrong with a map: a stable check name, the offset it concerns, a line in plain
/// words (names in it with their control characters escaped), and the numbers of the tags it
/// concerns, in the order the message names them (none for the structure's own findings).
/// A finding that stands for the findings of its check not listed (see CheckOptions) has
/// Omitted > 0, the offset of the first of them and no tags.
///
/// Plain data: a Finding may be read from any number of threads at once.
struct Finding {
  /// The check's name, one of CheckNames(); compares by value (`finding.Check == "cut"`). It
  /// views text the library holds for the life of the process.
  std::string_view Check;
  /// Error or warning, as the check says.
  Severity Level;
  /// The byte offset in the file the finding concerns.
  std::int64_t Offset;
  /// What is wrong, in plain words.
  std::string Message;
  /// The tags it concerns, in the order Message names them.
  std::vector<std::size_t> Tags;
  /// For the finding that stands for the rest of its check: how many are not listed; else 0.
  std::size_t Omitted = 0;
};

/// The name of every check, in the order the documentation lists them. Errors mean the map
/// cannot be right: past-end, cut, bad-file-size, names-past-table, regions-overlap,
/// tag-over-structure, negative-size. Warnings mean it is likely wrong though a map could mean
/// it: longer, count-mismatch, outside-meta, data-overlap, duplicate-id, duplicate-name,
/// bad-text. The list never changes while the process runs; it may be read from any thread.
QUORVEL_API const std::vector<std::string_view>& CheckNames();

/// The severity of every finding of check `name` (one of CheckNames()): Error for past-end,
/// cut, bad-file-size, names-past-table, regions-overlap, tag-over-structure and
/// negative-size, Warning for the others. Throws ArgumentError, listing the names, for a name
/// that is not a check's.
QUORVEL_API Severity SeverityOf(std::string_view check);

/// How many findings of one check a map lists unless told otherwise.
inline constexpr std::size_t kDefaultMaxPerCheck = 100;

/// What CheckMap() runs and how much it lists. Plain data, shared freely between threads
/// while no thread changes it.
struct CheckOptions {
  /// The checks to run, by name (see CheckNames()): all of them when empty.
  std::vector<std::string> Selected;
  /// The checks not to run, by name, even when Selected names them.
  std::vector<std::string> Ignored;
  /// A map lists at most this many findings of one check, then one finding that stands for
  /// the rest, with their exact count; 0 lists every one. Findings not listed are counted
  /// without being made, so memory stays small however many there are (overlapping pairs
  /// are counted by a sweep, not enumerated).
  std::size_t MaxPerCheck = kDefaultMaxPerCheck;
};

/// A map's findings by offset, and the count of every finding, listed or not.
/// Plain data: it may be read from any number of threads at once.
struct CheckReport {
  /// The findings listed, by offset, with one for the rest of each check past its cap.
  std::vector<Finding> Findings;
  /// Every error found, listed or not.
  std::size_t Errors = 0;
  /// Every warning found, listed or not.
  std::size_t Warnings = 0;
};

/// Throws ArgumentError, whose message lists the valid names, when `options` names a check
/// that does not exist (in Selected or Ignored). CheckMap() does this first; a program may
/// call it early, to report a misspelt name before it reads any map.
QUORVEL_API void ValidateCheckOptions(const CheckOptions& options);

/// Checks a layout against its analysis, which must have been made of that very layout (see
/// Analyse()). Pairs of tags' data are found here, under the cap, so `analysis` need not list
/// them (Analyse(layout, kNoTagOverlaps)).
///
/// Throws ArgumentError for an unknown check name, MismatchError when `analysis` is not
/// `layout`'s.
QUORVEL_API CheckReport CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis,
                                 const CheckOptions& options = {});

/// Checks the map `file` holds, from its own table (nothing is opened again). Safe to call
/// from many threads at once on one MapFile.
///
/// Throws ArgumentError for an unknown check name, MapChangedError when the file changed
/// since its table was read, and what reading the file throws (EndOfStreamError, ReadError).
QUORVEL_API CheckReport CheckMap(const MapFile& file, const CheckOptions& options = {});

/// The same for the map at `path`, opened read-only.
///
/// Throws ArgumentError for an unknown check name, and what MapFile's constructor throws
/// when the map cannot be read at all.
QUORVEL_API CheckReport CheckMap(const std::string& path, const CheckOptions& options = {});

/// The same through a stream the caller opened (a MemoryStream over bytes in memory, say);
/// `path` is only named in messages. The stream is not shared: one thread at a time.
///
/// Throws ArgumentError for an unknown check name, and what Map's constructor throws when
/// the map cannot be read at all.
QUORVEL_API CheckReport CheckMap(Stream& stream, const std::string& path,
                                 const CheckOptions& options = {});

}  // namespace Quorvel

#endif  // QUORVEL_CHECK_MAP_CHECK_HPP_
