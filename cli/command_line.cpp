/*
 * Turns `argv` into `Options`, or into an exit status when there is nothing left to run. The
 * parser is built from the tables of commands and options, and parsing leaves raw values in a
 * `ParseState` beside the options. The steps after it settle what the parser cannot: the chosen
 * command, paths from a list file, the identifier, and rules that span several options. Each step
 * relies on the earlier ones, and the first problem found ends the parse with one message.
 */
#include "cli/command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <iterator>
#include <new>

#include "cli/generate.hpp"
#include "cli/job_count.hpp"
#include "cli/parse_state.hpp"
#include "cli/path_list.hpp"
#include "cli/report.hpp"
#include "quorvel/check/map_check.hpp"
#include "quorvel/error.hpp"
#include "quorvel/text/visible_text.hpp"
#include "quorvel/version.hpp"

namespace Quorvel {
namespace cli {

namespace {

// The tool and the library carry the project's version; --version names both, as a report of a
// fault needs both.
constexpr const char* kToolVersion = QUORVEL_TOOL_VERSION;

int UsageError(const std::string& message) { return ReportUsageError(message, UsageLines()); }

// CLI11 says an option given twice "At Most 1 required but received 2": say it as a user
// would read it.
std::string InPlainWords(const std::string& message) {
  static const std::string kTwice = ": At Most 1 required but received ";
  std::size_t at = message.find(kTwice);
  if (at == std::string::npos) return message;
  // "--jobs: At Most 1 required but received 2" becomes "--jobs: given 2 times; it takes one
  // value".
  return message.substr(0, at) + ": given " + message.substr(at + kTwice.size()) +
         " times; it takes one value";
}

std::string MapCountError(const Command& command, std::size_t given) {
  auto maps = [](std::size_t n) {
    return n == 1 ? std::string("one map") : std::to_string(n) + " maps";
  };
  // Limits 2 and 2 give "2 maps", 1 and 0 give "at least one map", and 1 and 3 give "1 to 3 maps".
  std::string takes = command.LeastMaps == command.MostMaps ? maps(command.LeastMaps)
                      : command.MostMaps == 0
                          ? "at least " + maps(command.LeastMaps)
                          : std::to_string(command.LeastMaps) + " to " + maps(command.MostMaps);
  return std::string(command.Name) + " reads " + takes + "; " + std::to_string(given) + " given";
}

}  // namespace

std::string UsageLines() {
  std::string lines;
  const std::vector<Command>& all = Commands();
  for (std::size_t i = 0; i < all.size();) {
    // Finds the end of the run of commands sharing a synopsis. Only neighbours in the table are
    // joined, as in "{a|b} MAP", so their order there decides the grouping.
    std::size_t j = i + 1;
    while (j < all.size() && std::string_view(all[j].Synopsis) == all[i].Synopsis) ++j;
    lines += lines.empty() ? "usage: quorvel " : "\n       quorvel ";
    if (j - i == 1) {
      lines += all[i].Name;
    } else {
      lines += '{';
      for (std::size_t k = i; k < j; ++k) lines += std::string(k > i ? "|" : "") + all[k].Name;
      lines += '}';
    }
    lines += std::string(" ") + all[i].Synopsis;
    i = j;
  }
  return lines;
}

std::optional<int> ParseCommandLine(int argc, char** argv, Options& options) {
  CLI::App app{
      "Shows the table of contents of map files: the header, the index header, the "
      "primary and secondary magic and the tag table. Maps are only ever read.",
      "quorvel"};
  app.set_version_flag(
      "--version", std::string("quorvel ") + kToolVersion + " (library " + Quorvel::kVersion + ")");
  app.require_subcommand(1);

  ParseState state(options);
  // Set before parsing, so that a count given on the command line can replace it.
  options.Jobs = DefaultJobCount();
  for (const OptionEntry& option : OptionEntries()) {
    // An option without commands goes on the top-level parser. `Add` needs some command as an
    // argument, so the first stands in.
    if (option.Commands.empty() && option.Add) option.Add(app, Commands().front(), state);
  }
  std::vector<std::pair<CLI::App*, const Command*>> subcommands;
  for (const Command& command : Commands()) {
    CLI::App* sub = app.add_subcommand(command.Name, command.Summary);
    for (const OptionEntry& option : OptionEntries()) {
      if (option.Add && AppliesTo(option, command)) option.Add(*sub, command, state);
    }
    // Kept so that the parser CLI11 marks as parsed can be traced back to its table entry.
    subcommands.emplace_back(sub, &command);
  }

  // The first word that is not an option names the command; CLI11 alone would only say that
  // one is required.
  if (argc > 1 && argv[1][0] != '-' && !CommandNamed(argv[1])) {
    return UsageError("unknown command '" + std::string(argv[1]) + "'");
  }

  try {
    // The help and version exceptions derive from `ParseError`, so their handlers must come before
    // its own, or a request for help would be reported as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // --generate stands alone: the command CLI11 asks for is not wanted then.
    if (state.Generated.empty() || app.get_subcommands().size() > 0) {
      return UsageError(InPlainWords(e.what()));
    }
  }
  if (!state.Generated.empty()) {
    if (!app.get_subcommands().empty()) return UsageError("--generate takes no command");
    std::cout << (state.Generated == "man" ? ManPage() : BashCompletion()) << std::flush;
    // The flush above makes a failed write, such as to a full disk, show in the stream's state and
    // so in the exit status.
    return std::cout ? 0 : 1;
  }

  for (const auto& [sub, command] : subcommands) {
    if (sub->parsed()) options.Given = command;
  }
  // Never null here: exactly one subcommand is required, and a parse without one has already
  // returned.
  const Command& given = *options.Given;

  if (state.ListGiven) {
    try {
      std::vector<std::string> listed =
          ReadPathList(state.FilesFrom, state.NulSeparated ? '\0' : '\n');
      // Appended before the map counts are checked, so listed paths count towards the command's
      // limits like those typed.
      options.Paths.insert(options.Paths.end(), std::make_move_iterator(listed.begin()),
                           std::make_move_iterator(listed.end()));
    } catch (const PathListError& e) {
      return UsageError(std::string("--files-from: ") + e.what());
    } catch (const std::bad_alloc&) {
      // Running out of memory is not a mistake in the command line, so it exits with 1 and prints
      // no usage lines.
      ReportError(OutOfMemoryMessage(state.FilesFrom));
      return 1;
    }
  }
  // Comes before the count check, so that a command line without maps gets this hint about
  // --files-from rather than "0 given".
  if (options.Paths.empty()) return UsageError("no map given: name one or more, or --files-from");

  options.Show.Shown = given.Shown;
  if (options.OutputFormat == Format::Svg && options.Paths.size() > 1) {
    return UsageError(std::string(given.Name) + " --format svg draws one map; " +
                      std::to_string(options.Paths.size()) + " given");
  }
  if (options.Paths.size() < given.LeastMaps ||
      (given.MostMaps != 0 && options.Paths.size() > given.MostMaps)) {
    return UsageError(MapCountError(given, options.Paths.size()));
  }
  // A misspelt check name is a usage error, in the library's words, before any map is read.
  try {
    ValidateCheckOptions(options.Check.Checks);
  } catch (const ArgumentError& e) {
    return UsageError(e.what());
  }
  if (state.IdentifierGiven) {
    // Parsed here rather than by CLI11 so that decimal and hex are both accepted and the message
    // can state both ranges. It must precede the filter's validation below, which then sees the
    // identifier.
    options.Filter.Identifier = ParseIdentifier(state.Identifier);
    if (!options.Filter.Identifier) {
      return UsageError(
          "--id: takes a 32-bit identifier, decimal from -2147483648 to 2147483647 or hex from "
          "0x0 to 0xFFFFFFFF, not '" +
          VisibleText(state.Identifier) + "'");
    }
  }
  try {
    options.Filter.Validate();
  } catch (const ArgumentError& e) {
    return UsageError(e.what());
  }
  // Runs last, so the command's own check sees the paths, filter and shown sections in their final
  // form; a command without such a check leaves this null.
  if (given.Validate) {
    std::string problem = given.Validate(options);
    if (!problem.empty()) return UsageError(problem);
  }
  return std::nullopt;
}

}  // namespace cli
}  // namespace Quorvel
