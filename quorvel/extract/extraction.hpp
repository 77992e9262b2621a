#ifndef QUORVEL_EXTRACT_EXTRACTION_HPP_
#define QUORVEL_EXTRACT_EXTRACTION_HPP_

/// \file
/// \brief ExtractTags: copying tags' data to files under a folder, and what became of each.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/extract/output_folder.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

class MapFile;

/// What became of one tag, for a program to act on.
enum class ExtractOutcomeKind {
  /// The file is written under its name.
  Written,
  /// Something is already at the file's name (a file, not replaced without
  /// ExtractRequest::Force, or a folder, never replaced).
  Exists,
  /// The file at the name is one this run wrote for another tag (a file system that merges
  /// two names made them one): never replaced.
  ReplacesFileWrittenThisRun,
  /// The tag's data does not lie within the map file.
  NotWithinFile,
  /// The tag's name or place is refused: too many folders deep, a link or a file where a
  /// folder goes.
  UnsafePlace,
  /// The system failed to make, write or name the file, or to read the tag's data.
  WriteFailed,
  /// The run stopped (ExtractRequest::StopRequested) at this tag; its file, if begun, is
  /// removed.
  Stopped,
};

/// The kind's name, for messages and logs: "written", "exists",
/// "replaces-file-written-this-run", "not-within-file", "unsafe-place", "write-failed",
/// "stopped". Throws nothing.
QUORVEL_API std::string_view KindName(ExtractOutcomeKind kind) noexcept;

/// What became of one selected tag.
struct ExtractOutcome {
  /// The tag's number.
  std::size_t Number;
  /// Where it goes under the folder, '/' between the parts (when written).
  std::string Path;
  /// The tag's Size.
  std::int32_t Size;
  /// Whether the file is written (Kind is ExtractOutcomeKind::Written).
  bool Written;
  /// Why it was not written, naming the tag: "tag 3 (C:\x): data at 0x00005120, 2147483632
  /// bytes, is not within the file (76896 bytes)", "tag 4 (a): out/a.bitm: exists; not
  /// replaced". Empty when written.
  std::string Message;
  /// What became of it.
  ExtractOutcomeKind Kind = ExtractOutcomeKind::Written;
  /// The reason's code: a PlaceErrc for the library's own refusals (PlaceErrc::NameTaken when
  /// ExtractRequest::Force would have replaced the file), the system's error code when the
  /// system failed; empty otherwise.
  std::error_code Code;
};

/// What to extract, and the caller's hooks. Its functions are called on the thread that calls
/// ExtractTags(), one at a time.
struct ExtractRequest {
  /// The tags to write, in this order.
  std::vector<std::size_t> Tags;
  /// Replace files already there (never a folder, never a file this run wrote).
  bool Force = false;
  /// Asked before each tag and between blocks of data; true stops the run, and the file being
  /// written is removed. May be empty. The library installs no signal handler: a caller that
  /// stops on Ctrl-C sets a flag in its own handler and returns it here.
  std::function<bool()> StopRequested;
  /// Told of each tag whose data is complete, just before its file gets its name; what it
  /// throws leaves ExtractTags() with that file not written (a caller that writes a manifest
  /// line here, and stops when no one reads it, has a line for every file and a file for
  /// every line, but for a rename that then fails, which Report says). May be empty.
  std::function<void(const ExtractOutcome&)> Committing;
  /// Told of each tag as it is written or refused, in order, and of the tag the run stopped
  /// at (ExtractOutcomeKind::Stopped). What it throws leaves ExtractTags() (the tags before
  /// stay written). May be empty.
  std::function<void(const ExtractOutcome&)> Report;
};

/// How a run ended.
enum class ExtractEnd {
  /// Every requested tag was written or refused.
  Completed,
  /// StopRequested returned true.
  Stopped,
};

/// Copies the data of the requested tags of `file` to files under `folder`, each at its place
/// in `places` (ExtractPaths(file)). A tag whose data is not within the file, or whose file
/// cannot be placed or written, is reported with its kind and the others are still written.
/// Data is read in blocks of kDataChunkBytes, runs of zeros left as holes. Each file is
/// written under a temporary name and renamed into place when complete.
///
/// Before anything is written: throws TagNumberError for a requested tag past the table, and
/// MismatchError when `places` were made for another map (another MapFile's identity, or
/// another tag count). Throws MapChangedError when the file changes under the run (the tags
/// before stay written), and what the request's functions throw. Nothing else leaves it:
/// every other failure is a tag's outcome.
///
/// Threads: several calls may run at once on one shared `file` and `places`, each with an
/// OutputFolder of its own (an OutputFolder belongs to one call at a time).
QUORVEL_API ExtractEnd ExtractTags(const MapFile& file, const ExtractPaths& places,
                                   OutputFolder& folder, const ExtractRequest& request);

}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_EXTRACTION_HPP_
