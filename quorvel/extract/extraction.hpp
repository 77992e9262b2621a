#ifndef QUORVEL_EXTRACT_EXTRACTION_HPP_
#define QUORVEL_EXTRACT_EXTRACTION_HPP_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/extract/output_folder.hpp"
#include "quorvel/io/stream.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

// What became of one selected tag.
struct ExtractOutcome {
  std::size_t Number;
  std::string Path;  // where it goes under the folder, '/' between the parts (when written)
  std::int32_t Size;
  bool Written;
  // Why it was not written, naming the tag: "tag 3 (C:\x): data at 0x00005120, 2147483632
  // bytes, is not within the file (76896 bytes)", "tag 4 (a): out/a.bitm: exists; not
  // replaced (--force replaces it)".
  std::string Message;
};

struct ExtractRequest {
  std::vector<std::size_t> Tags;  // the tags to write, in this order
  bool Force = false;             // replace files already there
  // Asked before each tag and between blocks of data; true stops the run, and the file being
  // written is removed. May be empty. The library installs no signal handler: a caller that
  // stops on Ctrl-C sets a flag in its own handler and returns it here.
  std::function<bool()> StopRequested;
  // Told of each tag whose data is complete, just before its file gets its name; what it
  // throws leaves ExtractTags() with that file not written (a caller that writes a manifest
  // line here, and stops when no one reads it, has a line for every file and a file for
  // every line, but for a rename that then fails, which Report says). May be empty.
  std::function<void(const ExtractOutcome&)> Committing;
  // Told of each tag as it is written or refused, in order. What it throws leaves
  // ExtractTags() (the tags before stay written).
  std::function<void(const ExtractOutcome&)> Report;
};

enum class ExtractEnd { Completed, Stopped };

// Copies the data of the requested tags of `map`, read from `stream` (the map's own bytes,
// MapFile::Bytes()), to files under `folder`, each at its place in `places`
// (ExtractPaths(map.Objects)).
// A tag whose data is not within the file, or whose file cannot be placed or written, is
// reported with Written false and the others are still written. Data is copied in blocks of
// kDataChunkBytes, runs of zeros left as holes. Each file is written under a temporary name
// and renamed into place when complete.
ExtractEnd ExtractTags(Stream& stream, const Map& map, const ExtractPaths& places,
                       OutputFolder& folder, const ExtractRequest& request);

}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_EXTRACTION_HPP_
