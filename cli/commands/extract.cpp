// `extract`: the selected tags' data as files under a folder, or one tag's bytes to standard
// output. The library does the copying; this file wires it to signals, the manifest and the
// progress line.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>
#include <vector>

#include "cli/commands/commands.hpp"
#include "cli/render/writer.hpp"
#include "cli/report.hpp"
#include "cli/terminal.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tag_data.hpp"
#include "quorvel/error.hpp"
#include "quorvel/extract/extraction.hpp"
#include "quorvel/fields/field_values.hpp"
#include "quorvel/filter/tag_filter.hpp"
#include "quorvel/render/output.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

std::atomic<int> interruptedBy{0};

extern "C" void OnInterrupt(int signal) { interruptedBy = signal; }

constexpr int kStopSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGQUIT
    SIGQUIT,
#endif
};

// Standard output closed while the manifest was written: the run stops, and says so.
struct ManifestClosed {};

class Progress {
 public:
  Progress(std::size_t total, bool shown) : total_(total), shown_(shown) {}
  void Update(std::size_t done, std::uint64_t bytes) {
    if (!shown_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    std::fprintf(stderr, "\rextracting: %zu of %zu tags, %llu bytes", done, total_,
                 static_cast<unsigned long long>(bytes));
  }
  void Clear() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  std::size_t total_;
  bool shown_;
  std::chrono::steady_clock::time_point last_{};
};

int ExtractToStandardOutput(const MapFile& file, const std::vector<std::size_t>& selected) {
  if (selected.size() != 1) {
    ReportError("extract -o - writes one tag to standard output; the filters select " +
                std::to_string(selected.size()) + "\nusage: quorvel extract MAP -o DIR [OPTIONS]");
    return 2;
  }
  Output out(/*standard output=*/1);
  try {
    ReadTagData(file, selected[0], [&](const std::uint8_t* bytes, std::size_t count) {
      out.Write(std::string_view(reinterpret_cast<const char*>(bytes), count));
    });
    out.Flush();
  } catch (const OutputClosed&) {
  }
  return 0;
}

}  // namespace

int Extract(const Options& options) {
  const std::string& path = options.Paths[0];
  try {
    MapFile file(path);
    const Map& map = file.Contents();
    std::vector<std::size_t> selected = SelectTags(map, options.Filter);
    if (options.Extract.Tag >= 0) {
      const auto number = static_cast<std::size_t>(options.Extract.Tag);
      if (number >= map.Objects.Name.size()) {
        throw TagNumberError(number, map.Objects.Name.size(), path);
      }
      const bool taken = std::binary_search(selected.begin(), selected.end(), number);
      selected.assign(taken ? 1 : 0, number);
    }
    if (options.Extract.Folder == "-") return ExtractToStandardOutput(file, selected);

    // Any of these stops the run between two files or blocks; the file being written is
    // removed, and the status is 128 + the signal's number. SIGHUP: the terminal closed.
    for (int signal : kStopSignals) std::signal(signal, OnInterrupt);
    ExtractPaths places(file, static_cast<std::size_t>(options.Jobs));
    OutputFolder folder(options.Extract.Folder);
    Output manifest(/*standard output=*/1);
    Progress progress(selected.size(), StandardErrorIsTerminal());
    std::size_t written = 0;
    std::uint64_t bytes = 0;
    bool failed = false;

    ExtractRequest request;
    request.Tags = selected;
    request.Force = options.Extract.Force;
    request.StopRequested = [] { return interruptedBy != 0; };
    if (options.OutputFormat == Format::Json) {
      // Each line goes out before its file gets its name: when no one reads the manifest any
      // more, the file is not written, and every line read names a file that is there.
      request.Committing = [&](const ExtractOutcome& outcome) {
        WriteManifestLine(manifest, RowOf(map, outcome.Number), outcome.Path);
        try {
          manifest.Flush();
        } catch (const OutputClosed&) {
          throw ManifestClosed{};
        }
      };
    }
    request.Report = [&](const ExtractOutcome& outcome) {
      if (outcome.Kind == ExtractOutcomeKind::Stopped) return;  // said once, below
      if (!outcome.Written) {
        progress.Clear();
        // The library names no option: the hint is the tool's.
        bool forceWouldReplace = !options.Extract.Force && outcome.Code == PlaceErrc::NameTaken;
        ReportError(VisibleText(path) + ": " + outcome.Message +
                    (forceWouldReplace ? " (--force replaces it)" : ""));
        failed = true;
      } else {
        ++written;
        bytes += static_cast<std::uint64_t>(outcome.Size);
      }
      progress.Update(written, bytes);
    };
    try {
      if (ExtractTags(file, places, folder, request) == ExtractEnd::Stopped) {
        progress.Clear();
        std::cerr << "\nquorvel: interrupted" << std::endl;
        return 128 + interruptedBy;
      }
    } catch (const ManifestClosed&) {
      progress.Clear();
      ReportError("standard output closed: stopped after " + std::to_string(written) + " of " +
                  std::to_string(selected.size()) + " tags");
      return 1;
    }
    progress.Clear();
    if (StandardErrorIsTerminal()) {
      std::cerr << "extracted " << written << " of " << selected.size() << " tags, " << bytes
                << " bytes, to " << VisibleText(options.Extract.Folder) << std::endl;
    }
    return failed ? 1 : 0;
  } catch (const std::bad_alloc&) {
    ReportError(OutOfMemoryMessage(path));
    return 1;
  } catch (const std::exception& error) {  // Quorvel::Error: the map, the folder
    ReportError(error.what());
    return 1;
  }
}

}  // namespace cli
}  // namespace Quorvel
