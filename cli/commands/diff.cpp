// `diff`: what changed from one map to another, along a chain of versions, or from one base to
// each of many. The pairing and the kinds of change are the library's (DiffMaps); this shows
// them and turns them into diff(1)'s exit status.
#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands/commands.hpp"
#include "cli/map_runner.hpp"
#include "cli/render/diff_writers.hpp"
#include "cli/report.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/diff/map_diff.hpp"
#include "quorvel/error.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

// A map opened for a pair, or what opening it threw.
struct Opened {
  std::shared_ptr<const MapFile> File;
  std::string Error;
};

Opened Open(const std::string& path) {
  try {
    return {std::make_shared<const MapFile>(path), {}};
  } catch (const Error& error) {
    return {nullptr, error.what()};
  }
}

// The usage error in a set of change letters, or empty.
std::string LettersProblem(std::string_view option, const std::string& letters) {
  if (letters.empty())
    return std::string(option) + " takes letters of " + std::string(DiffLetter::All);
  for (char letter : letters) {
    if (DiffLetter::All.find(letter) == std::string_view::npos) {
      return std::string(option) + ": '" + VisibleText(std::string(1, letter)) +
             "' is not one of the letters " + std::string(DiffLetter::All);
    }
  }
  return {};
}

}  // namespace

std::string ValidateDiff(const Options& options) {
  const DiffSettings& diff = options.Diff;
  if (diff.FilterGiven) {
    std::string problem = LettersProblem("--diff-filter", diff.Compare.Letters);
    if (!problem.empty()) return problem;
  }
  if (diff.FailOnGiven) {
    std::string problem = LettersProblem("--fail-on", diff.FailOn);
    if (!problem.empty()) return problem;
  }
  if (diff.Chain && diff.AgainstGiven) return "diff: --chain and --against do not go together";
  const std::string given = std::to_string(options.Paths.size()) + " given";
  if (diff.Chain && options.Paths.size() < 2) {
    return "diff --chain reads at least 2 maps; " + given;
  }
  if (!diff.Chain && !diff.AgainstGiven && options.Paths.size() != 2) {
    return "diff reads 2 maps (more with --chain or --against); " + given;
  }
  if (diff.Stat && options.OutputFormat == Format::Csv) {
    return "diff --stat is shown in text and json, not in csv";
  }
  return {};
}

int DiffCommand(const Options& options) {
  const DiffSettings& settings = options.Diff;
  DiffOptions compare = settings.Compare;
  compare.Filter = options.Filter;
  if (settings.ShowMoved) {
    if (!settings.FilterGiven) {
      compare.Letters = std::string(DiffLetter::All);
    } else if (compare.Letters.find(DiffLetter::OnlyMoved) == std::string::npos) {
      compare.Letters += DiffLetter::OnlyMoved;
    }
  }

  // Each pair is {A, B}: the change is from A to B.
  std::vector<std::vector<std::string>> pairs;
  std::shared_ptr<const MapFile> base;
  if (settings.AgainstGiven) {
    // Read once, and shared by the pairs (a MapFile may be read from many threads).
    Opened opened = Open(settings.Against);
    if (!opened.File) {
      ReportError(opened.Error);
      return 2;
    }
    base = opened.File;
    for (const std::string& path : options.Paths) pairs.push_back({settings.Against, path});
  } else if (settings.Chain) {
    for (std::size_t i = 1; i < options.Paths.size(); ++i) {
      pairs.push_back({options.Paths[i - 1], options.Paths[i]});
    }
  } else {
    pairs.push_back({options.Paths[0], options.Paths[1]});
  }
  // A map along a chain is in two pairs: its failure is told by the pair that has it as B,
  // and by the one that has it as A only when no pair has it as B, so it is told once.
  std::set<std::string> seconds;
  for (const std::vector<std::string>& pair : pairs) seconds.insert(pair[1]);

  // The jobs are shared between the pairs compared at once: one pair alone uses all of them.
  std::size_t atOnce =
      std::max<std::size_t>(1, std::min(static_cast<std::size_t>(options.Jobs), pairs.size()));
  compare.Threads = std::max<std::size_t>(1, static_cast<std::size_t>(options.Jobs) / atOnce);
  const DiffShown shown{settings.Stat, pairs.size() > 1 || settings.Chain || settings.AgainstGiven};

  std::atomic<bool> differs{false};
  std::atomic<bool> trouble{false};
  std::mutex lock;
  std::string usage;  // the first ArgumentError, under `lock`
  MapSetReader read = [&](const std::vector<std::string>& pair) -> MapWriter {
    Opened a{base, {}};
    Opened b;
    if (base) {
      b = Open(pair[1]);
    } else {
      // With threads to spare the two maps are read at once, B on a thread of its own.
      std::future<Opened> later;
      if (compare.Threads > 1) {
        try {
          later = std::async(std::launch::async, Open, pair[1]);
        } catch (const std::system_error&) {
          // No thread to be had: B after A.
        }
      }
      a = Open(pair[0]);
      b = later.valid() ? later.get() : Open(pair[1]);
    }
    if (!a.File || !b.File) {
      trouble = true;
      std::string told;
      if (!a.File && seconds.count(pair[0]) == 0) told = a.Error;
      // Messages are one line each: a second one gets its own prefix.
      if (!b.File) told += (told.empty() ? "" : "\nquorvel: ") + b.Error;
      return [told](Output&) { return told; };
    }
    std::shared_ptr<const MapDiff> diff;
    try {
      diff = std::make_shared<const MapDiff>(DiffMaps(*a.File, *b.File, compare));
    } catch (const ArgumentError& error) {
      // An option the library refuses is refused for every pair alike: told once, as a usage
      // error, after the run.
      std::lock_guard<std::mutex> held(lock);
      if (usage.empty()) usage = error.what();
      return [](Output&) { return std::string(); };
    }
    bool found = settings.FailOnGiven ? diff->HasAny(settings.FailOn)
                                      : diff->Verdict != DiffVerdict::Identical;
    if (found) differs = true;
    return [&options, shown, diff, a = a.File, b = b.File](Output& out) {
      WriteDiff(out, options.OutputFormat, *diff, a->Contents(), b->Contents(), shown);
      return std::string();
    };
  };
  Framing framing{options.OutputFormat == Format::Csv ? DiffCsvHeader() : std::string_view(""), ""};
  int status = RunMapSets(pairs, options.Jobs, /*standard output=*/1, read, framing);
  if (!usage.empty()) return ReportUsageError(usage, UsageLines());
  if (status != 0 || trouble) return 2;
  return differs ? 1 : 0;
}

}  // namespace cli
}  // namespace Quorvel
