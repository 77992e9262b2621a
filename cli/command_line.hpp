#ifndef QUORVEL_CLI_COMMAND_LINE_HPP_
#define QUORVEL_CLI_COMMAND_LINE_HPP_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/render/writer.hpp"
#include "quorvel/check/map_check.hpp"
#include "quorvel/diff/map_diff.hpp"
#include "quorvel/filter/tag_filter.hpp"

namespace CLI {
class App;
}  // namespace CLI

namespace Quorvel {
namespace cli {

struct Command;

// What `info`, `tags` and `dump` show.
struct ShowSettings {
  Sections Shown{true, true};
  bool Hashes = false;  // each tag's SHA-256 too
};

struct ExtractSettings {
  std::string Folder;  // where to, or "-" for standard output
  bool Force = false;  // replace existing files
  long long Tag = -1;  // --tag: only the tag of this number; -1: any
};

// `check`, and the findings of `report`.
struct CheckSettings {
  CheckOptions Checks{{}, {}, 100};  // which checks, how many findings listed
  bool Strict = false;               // a warning fails the map too
  bool Quiet = false;                // text shows only maps with findings
};

struct ReportSettings {
  std::string File;  // the page's file, or "-" for standard output
};

// `diff`. Its filters are Options::Filter, given to the library on both sides.
struct DiffSettings {
  DiffOptions Compare;       // what the library compares and lists (Filter set from Options)
  bool Stat = false;         // bytes added, removed and changed per class
  bool ShowMoved = false;    // list the only-moved tags and layout fields (O)
  bool FilterGiven = false;  // --diff-filter given (Compare.Letters)
  std::string FailOn;        // the letters that make the exit status 1
  bool FailOnGiven = false;  // without, any change does
  bool Chain = false;        // each map against the one before
  std::string Against;       // each map against this one; empty: none
  bool AgainstGiven = false;
};

// A parsed command line: what every command takes, then a group per command, which only its
// own options fill.
struct Options {
  const Command* Given = nullptr;
  std::vector<std::string> Paths;  // from the command line, then from --files-from
  int Jobs = 1;                    // maps read at once, at least 1
  Format OutputFormat = Format::Text;
  TagFilter Filter;  // the commands that select tags
  ShowSettings Show;
  ExtractSettings Extract;
  CheckSettings Check;
  ReportSettings Report;
  DiffSettings Diff;
};

// One command. The parser, --help, the usage lines, the man page and the bash completion are
// all made from these entries and the options' below.
struct Command {
  const char* Name;
  const char* Summary;               // its line in --help
  const char* Synopsis;              // what follows its name in the usage lines
  const char* Manual;                // its paragraph in the man page (roff)
  std::vector<std::string> Formats;  // --format's values, the default first
  std::size_t LeastMaps;             // the maps it takes
  std::size_t MostMaps;              // 0: any number
  Sections Shown;                    // for a command that shows maps' summaries or tags
  int (*Run)(const Options& options);
  // The options checked against each other once parsed: a usage error's message, or empty.
  std::string (*Validate)(const Options& options) = nullptr;
};

// How bash completes an option's value.
enum class Completion { Word, Files, Folders, Formats, Checks };

struct ParseState;

// One option, or the map operand ("MAP"). Two entries may share a name when it means
// something else to other commands (its help and man text then differ); the man page shows
// them as one.
struct OptionEntry {
  const char* Names;   // CLI11's form: "-j,--jobs"
  const char* Value;   // the value's name, nullptr for a flag
  const char* Help;    // its line in --help
  const char* Manual;  // its paragraph in the man page (roff)
  // The commands it applies to; none: the tool's own, before any command.
  std::vector<std::string> Commands;
  Completion Complete;
  // Adds it to `command`'s parser (nullptr: CLI11's own, as --help).
  void (*Add)(CLI::App& command, const Command& given, ParseState& state);
};

const std::vector<Command>& Commands();
const std::vector<OptionEntry>& OptionEntries();
const Command* CommandNamed(std::string_view name);
bool AppliesTo(const OptionEntry& option, const Command& command);

// The long name of an option ("--jobs"), or its only one.
std::string LongName(const OptionEntry& option);

// "usage: quorvel ..." and the other commands' lines below it, commands with the same
// synopsis in one line.
std::string UsageLines();

// Parses the command line into `options`. Returns the exit status when the tool is done
// already (help, version or a generated file printed: 0; a usage error, reported on stderr:
// 2), and nothing when the maps are to be read.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_COMMAND_LINE_HPP_
