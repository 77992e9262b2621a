/*
 * Copies tag data out of a map, either into a folder tree or, with "-", as one tag's bytes to
 * standard output. Extract opens the map, gathers the indices of the tags the filter matches, then
 * checks, creates, copies and commits one file per tag. Both routes send their bytes through
 * CopyData, which reads a block at a time and hands blocks of zeros to a separate callback. The
 * signal handler and CopyData share interruptedBy: a failed tag is reported and the loop goes on,
 * while an interruption unwinds out of the loop.
 */
#include "cli/extract.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "cli/extract_paths.hpp"
#include "cli/json_escape.hpp"
#include "cli/output.hpp"
#include "cli/output_folder.hpp"
#include "cli/rows.hpp"
#include "cli/source_file.hpp"
#include "cli/terminal.hpp"
#include "cli/text_escape.hpp"
#include "quorvel/error.hpp"

namespace Quorvel {
namespace cli {

namespace {

// Data is copied in blocks of this size, so that memory stays small whatever a tag's size.
constexpr std::size_t kBlockBytes = 1 << 20;

// The number of the signal that arrived, or 0 for none. CopyData polls it and Extract turns it
// into the exit status.
std::atomic<int> interruptedBy{0};

// Does nothing but store the number, because very little is allowed inside a signal handler; the
// unwinding happens later, in CopyData.
extern "C" void OnInterrupt(int signal) { interruptedBy = signal; }

// Deliberately not a std::exception: the per-tag handler in Extract catches std::runtime_error, so
// this passes it and ends the whole run.
struct Interrupted {};

// Where a tag's data lies, when it lies within the file: 0 <= FileOffset and
// FileOffset + Size <= length, compared so that nothing overflows.
bool WithinFile(const TagRow& row, std::int64_t length) {
  // With length 100, offset 90 and size 20 the last test is 20 <= 10, which fails. The offset is
  // compared with the length first, so the subtraction cannot go negative.
  return row.FileOffset >= 0 && row.Size >= 0 && row.FileOffset <= length &&
         row.Size <= length - row.FileOffset;
}

std::string Shown(const TagRow& row) { return TagLabel(row.Number, row.Name); }

void Report(const Options& options, const std::string& message) {
  std::cerr << "quorvel: " << VisibleText(options.Paths[0]) << ": " << message << std::endl;
}

std::string NotWithin(const TagRow& row, std::int64_t length) {
  char offset[16];
  // The cast shows a negative offset as its 32-bit pattern, so -1 prints as 0xFFFFFFFF.
  std::snprintf(offset, sizeof offset, "0x%08X", static_cast<unsigned>(row.FileOffset));
  return Shown(row) + ": data at " + offset + ", " + std::to_string(row.Size) +
         " bytes, is not within the file (" + std::to_string(length) + " bytes)";
}

// Copies `size` bytes from `offset` of the map to `write(bytes, count)` / `skip(count)`,
// leaving runs of zeros to `skip` so that a sparse tag stays sparse.
template <typename WriteFn, typename SkipFn>
void CopyData(SourceFile& source, std::int64_t offset, std::int64_t size, std::vector<char>& buffer,
              WriteFn write, SkipFn skip) {
  while (size > 0) {
    // Tested before each block, so a signal waits for at most one block to be copied.
    if (interruptedBy != 0) throw Interrupted{};
    std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(size, kBlockBytes));
    source.ReadAt(offset, buffer.data(), count);
    // Comparing the block with itself shifted by one byte shows that all bytes equal the first,
    // which is zero. A block of one byte compares nothing and counts as zeros if that byte is;
    // count is at least 1 because size > 0 here.
    bool zeros = buffer[0] == 0 && std::memcmp(buffer.data(), buffer.data() + 1, count - 1) == 0;
    if (zeros) {
      skip(count);
    } else {
      write(buffer.data(), count);
    }
    offset += static_cast<std::int64_t>(count);
    size -= static_cast<std::int64_t>(count);
  }
}

class Progress {
 public:
  Progress(std::size_t total, bool shown) : total_(total), shown_(shown) {}
  void Update(std::size_t done, std::uint64_t bytes) {
    if (!shown_) return;
    auto now = std::chrono::steady_clock::now();
    // Redraws at most once in 200 ms, so that many small tags do not spend their time on the
    // terminal.
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    std::fprintf(stderr, "\rextracting: %zu of %zu tags, %llu bytes", done, total_,
                 static_cast<unsigned long long>(bytes));
  }
  void Clear() {
    // Returns to the start of the line and erases it, so a message or the summary does not land on
    // top of the progress text.
    if (shown_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  std::size_t total_;
  bool shown_;
  std::chrono::steady_clock::time_point last_{};
};

int ExtractToStandardOutput(const Map& map, const std::vector<std::size_t>& selected,
                            const Options& options, SourceFile& source) {
  if (selected.size() != 1) {
    std::cerr << "quorvel: extract -o - writes one tag to standard output; the filters select "
              << selected.size() << "\nusage: quorvel extract MAP -o DIR [OPTIONS]\n";
    return 2;
  }
  TagRow row = RowOf(map, selected[0]);
  if (!WithinFile(row, source.Length())) {
    Report(options, NotWithin(row, source.Length()));
    return 1;
  }
  Output out(/*standard output=*/1);
  std::vector<char> buffer(kBlockBytes);
  // Standard output may be a pipe, which cannot be seeked, so skipped runs are written out as real
  // zeros from this block.
  std::vector<char> zeros(kBlockBytes, 0);
  try {
    CopyData(
        source, row.FileOffset, row.Size, buffer,
        [&](const char* bytes, std::size_t count) { out.Write(std::string_view(bytes, count)); },
        [&](std::size_t count) { out.Write(std::string_view(zeros.data(), count)); });
    out.Flush();
  } catch (const OutputClosed&) {
  }
  // A reader that closes the pipe early, as head does, also ends here with status 0.
  return 0;
}

}  // namespace

int Extract(const Options& options) {
  const std::string& path = options.Paths[0];
  bool failed = false;
  try {
    Map map(path, FileMode::Open, FileAccess::Read);
    SourceFile source(path);
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < map.Objects.Name.size(); ++i) {
      if (options.Filter.Matches(map, i)) selected.push_back(i);
    }
    if (options.OutputFolder == "-") return ExtractToStandardOutput(map, selected, options, source);

    // Installed after the "-" route has returned, so there a signal keeps its earlier action and
    // interruptedBy stays 0.
    std::signal(SIGINT, OnInterrupt);
#ifdef SIGTERM
    std::signal(SIGTERM, OnInterrupt);
#endif
    // Computed for the whole table, not the selection, so places is indexed by the table index i.
    std::vector<ExtractPath> places = ExtractPaths(map.Objects);
    OutputFolder folder(options.OutputFolder);
    Output manifest(/*standard output=*/1);
    Progress progress(selected.size(), StandardErrorIsTerminal());
    std::vector<char> buffer(kBlockBytes);
    std::size_t written = 0;
    std::uint64_t bytes = 0;
    for (std::size_t i : selected) {
      TagRow row = RowOf(map, i);
      progress.Update(written, bytes);
      if (!WithinFile(row, source.Length())) {
        progress.Clear();
        Report(options, NotWithin(row, source.Length()));
        failed = true;
        continue;
      }
      const ExtractPath& place = places[i];
      try {
        // Create, copy, commit, in this order: Commit is reached when the last block has been
        // copied, and an exception from any step leaves the file uncommitted.
        OutputFolder::File file = folder.Create(place.Folders, place.File, options.Force);
        CopyData(
            source, row.FileOffset, row.Size, buffer,
            [&](const char* data, std::size_t count) { file.Write(data, count); },
            [&](std::size_t count) { file.Skip(count); });
        file.Commit();
      } catch (const std::runtime_error& error) {  // PlaceError, SourceError
        progress.Clear();
        Report(options, Shown(row) + ": " + error.what());
        failed = true;
        continue;
      }
      ++written;
      bytes += static_cast<std::uint64_t>(row.Size);
      // Tags that failed have already gone on to the next one, so they get no manifest line and do
      // not count in written or bytes.
      if (options.OutputFormat == Format::Json) {
        manifest.Write("{\"Number\":");
        manifest.WriteDecimal(static_cast<std::int64_t>(row.Number));
        manifest.Write(",\"Class\":");
        WriteJsonString(manifest, row.Class);
        manifest.Write(",\"Name\":");
        if (row.Name.empty()) {
          manifest.Write("null");
        } else {
          WriteJsonString(manifest, row.Name);
        }
        manifest.Write(",\"Path\":");
        WriteJsonString(manifest, place.Joined());
        manifest.Write(",\"Size\":");
        manifest.WriteDecimal(row.Size);
        manifest.Write("}\n");
      }
    }
    manifest.Flush();
    progress.Clear();
    if (StandardErrorIsTerminal()) {
      std::cerr << "extracted " << written << " of " << selected.size() << " tags, " << bytes
                << " bytes, to " << VisibleText(options.OutputFolder) << std::endl;
    }
    return failed ? 1 : 0;
  } catch (const Interrupted&) {
    std::cerr << "\nquorvel: interrupted" << std::endl;
    // The shell's convention for death by signal: SIGINT is 2 and gives 130, SIGTERM is 15 and
    // gives 143.
    return 128 + interruptedBy;
  } catch (const OutputClosed&) {
    // Whoever read the manifest has gone: the files written so far stay.
    return failed ? 1 : 0;
  } catch (const std::exception& error) {  // Quorvel::Error, PlaceError, SourceError
    std::cerr << "quorvel: " << error.what() << std::endl;
    return 1;
  }
}

}  // namespace cli
}  // namespace Quorvel
