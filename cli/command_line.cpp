#include "cli/command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <iterator>
#include <new>
#include <type_traits>

#include "cli/job_count.hpp"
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

constexpr const char* kUsage =
    "usage: quorvel {info|tags|dump} [OPTIONS] MAP... [--files-from LIST [--null]]\n"
    "       quorvel extract MAP -o DIR [--force] [OPTIONS]\n"
    "       quorvel {layout|check} [OPTIONS] MAP...\n"
    "       quorvel report MAP -o FILE.html";

struct Command {
  const char* Name;
  const char* Description;
  Action Act;
  Sections Shown;
  std::vector<std::string> Formats;
};

const Command kCommands[] = {
    {"info",
     "Header fields, index header fields, primary and secondary magic, tag count",
     Action::Show,
     {true, false},
     {"text", "json"}},
    {"tags",
     "The tag table, one row per tag",
     Action::Show,
     {false, true},
     {"text", "json", "csv"}},
    {"dump",
     "The summary of info and the tag table of tags",
     Action::Show,
     {true, true},
     {"text", "json"}},
    {"extract",
     "Write tags' data out as files under a folder (JSON: one line per file written)",
     Action::Extract,
     {false, true},
     {"text", "json"}},
    {"layout",
     "Where each region of the file lies (header, index header, tag table, names, meta, each "
     "tag's data), the gaps and the overlaps",
     Action::Layout,
     {false, false},
     {"text", "json", "svg"}},
    {"check",
     "Whether the map is consistent: every finding, with a check name, a severity and an offset",
     Action::Check,
     {false, false},
     {"text", "json"}},
    {"report",
     "One HTML page to explore the map in a browser: summary, findings, layout, tag table and "
     "treemap, self-contained",
     Action::Report,
     {false, false},
     {"html"}},
};

int UsageError(const std::string& message) { return ReportUsageError(message, kUsage); }

Format FormatNamed(const std::string& name) {
  if (name == "json") return Format::Json;
  if (name == "csv") return Format::Csv;
  if (name == "svg") return Format::Svg;
  return Format::Text;
}

// A numeric option: a decimal integer from `least` to `most`, or a usage error that says the
// range. CLI11 alone took "-1" for a size as its largest value, and "" as 0.
template <typename Number>
CLI::Option* AddNumberOption(CLI::App* sub, const std::string& names, Number& target,
                             long long least, long long most, const std::string& description) {
  static_assert(std::is_integral_v<Number>);
  std::string longName = names.substr(names.rfind(',') + 1);
  CLI::callback_t take = [&target, least, most, longName](const CLI::results_t& results) {
    const std::string& text = results.back();
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < least || value > most) {
      throw CLI::ValidationError(longName, "takes a whole number from " + std::to_string(least) +
                                               " to " + std::to_string(most) + ", not '" +
                                               VisibleText(text) + "'");
    }
    target = static_cast<Number>(value);
    return true;
  };
  return sub->add_option(names, take, description)->type_name("N");
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, Options& options) {
  CLI::App app{
      "Shows the table of contents of map files: the header, the index header, the "
      "primary and secondary magic and the tag table. Maps are only ever read.",
      "quorvel"};
  app.set_version_flag(
      "--version", std::string("quorvel ") + kToolVersion + " (library " + Quorvel::kVersion + ")");
  app.require_subcommand(1);

  std::string format = "text";
  std::vector<std::string> classes;
  std::string nameGlob;
  std::string identifier;
  std::vector<CLI::Option*> nameOptions;
  std::vector<CLI::Option*> identifierOptions;
  std::string filesFrom;
  std::vector<CLI::Option*> listOptions;
  bool nulSeparated = false;
  options.Jobs = DefaultJobCount();
  std::vector<std::pair<CLI::App*, const Command*>> commands;
  for (const Command& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.Name, command.Description);
    sub->add_option("MAP", options.Paths, "Map files to read");
    sub->add_option("--format", format, "Output format")
        ->check(CLI::IsMember(command.Formats))
        ->default_str(command.Formats.front());
    if (command.Act != Action::Extract && command.Act != Action::Report) {
      AddNumberOption(sub, "-j,--jobs", options.Jobs, 1, 65536,
                      "Maps read at once (default: the processors this process may use)");
      listOptions.push_back(sub->add_option("--files-from", filesFrom,
                                            "Read more map paths from LIST, one per line, after "
                                            "those given ('-': standard input)")
                                ->type_name("LIST"));
      sub->add_flag("-0,--null", nulSeparated,
                    "Paths in --files-from are ended by NUL bytes (find -print0), not newlines");
    }
    if (command.Act == Action::Check) {
      sub->add_flag("--strict,--warnings-as-errors", options.Strict,
                    "A warning fails the map too (exit status 1)");
      sub->add_option("--select", options.Checks.Selected,
                      "Only these checks (repeatable, or names separated by commas)")
          ->delimiter(',')
          ->allow_extra_args(false)
          ->type_name("CHECK");
      sub->add_option("--ignore", options.Checks.Ignored,
                      "Not these checks (repeatable, or names separated by commas)")
          ->delimiter(',')
          ->allow_extra_args(false)
          ->type_name("CHECK");
      AddNumberOption(sub, "--max-per-check", options.Checks.MaxPerCheck, 0, 2147483647,
                      "List at most N findings of one check in a map, then one that counts the "
                      "rest (0: no limit)")
          ->default_str("100");
      sub->add_flag("-q,--quiet", options.Quiet, "Text: show only the maps with findings");
    } else if (command.Act == Action::Extract) {
      sub->add_option("-o,--output", options.OutputFolder,
                      "The folder to write into, made when missing ('-': the one selected tag's "
                      "bytes to standard output)")
          ->type_name("DIR")
          ->required();
      sub->add_flag("--force", options.Force, "Replace files that exist already");
      AddNumberOption(sub, "-j,--jobs", options.Jobs, 1, 65536,
                      "Threads that work out where a big map's tags go (default: the processors "
                      "this process may use)");
    } else if (command.Act == Action::Report) {
      sub->add_option("-o,--output", options.OutputFile,
                      "The page's file, replaced whole once it is written ('-': standard output)")
          ->type_name("FILE")
          ->required();
    }
    if (command.Shown.Tags) {
      // One code per --class, so that `--class bitm level.map` leaves the map a map.
      sub->add_option("--class", classes,
                      "Only tags of this class code, space-padded to four characters (repeatable: "
                      "any of them)")
          ->allow_extra_args(false)
          ->type_name("CODE");
      nameOptions.push_back(sub->add_option(
          "--name", nameGlob, "Only tags whose whole name matches this shell wildcard"));
      identifierOptions.push_back(sub->add_option(
          "--id", identifier, "Only the tag with this identifier (decimal or 0x hex)"));
    }
    if (command.Act == Action::Show && command.Shown.Tags) {
      sub->add_flag("--hash", options.Hashes,
                    "Add each tag's SHA256: the SHA-256 of its data, as sha256sum gives it of "
                    "the file extract writes (none when the data is not within the file)");
    }
    commands.emplace_back(sub, &command);
  }

  // The first word that is not an option names the command; CLI11 alone would only say that
  // one is required.
  if (argc > 1 && argv[1][0] != '-') {
    std::string word = argv[1];
    auto named = [&](const Command& c) { return word == c.Name; };
    if (std::none_of(std::begin(kCommands), std::end(kCommands), named)) {
      return UsageError("unknown command '" + word + "'");
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }

  auto given = [](const std::vector<CLI::Option*>& forms) {
    return std::any_of(forms.begin(), forms.end(), [](CLI::Option* o) { return o->count() > 0; });
  };
  if (given(listOptions)) {
    try {
      std::vector<std::string> listed = ReadPathList(filesFrom, nulSeparated ? '\0' : '\n');
      options.Paths.insert(options.Paths.end(), std::make_move_iterator(listed.begin()),
                           std::make_move_iterator(listed.end()));
    } catch (const PathListError& e) {
      return UsageError(std::string("--files-from: ") + e.what());
    } catch (const std::bad_alloc&) {
      ReportError(OutOfMemoryMessage(filesFrom));
      return 1;
    }
  }
  if (options.Paths.empty()) return UsageError("no map given: name one or more, or --files-from");

  for (const auto& [sub, command] : commands) {
    if (sub->parsed()) {
      options.Act = command->Act;
      options.Shown = command->Shown;
    }
  }
  if (options.Act == Action::Layout && FormatNamed(format) == Format::Svg &&
      options.Paths.size() > 1) {
    return UsageError("layout --format svg draws one map; " + std::to_string(options.Paths.size()) +
                      " given");
  }
  for (Action one : {Action::Extract, Action::Report}) {
    if (options.Act == one && options.Paths.size() != 1) {
      return UsageError(std::string(one == Action::Extract ? "extract" : "report") +
                        " reads one map; " + std::to_string(options.Paths.size()) + " given");
    }
  }
  options.OutputFormat = FormatNamed(format);
  // A misspelt check name is a usage error, in the library's words, before any map is read.
  try {
    ValidateCheckOptions(options.Checks);
  } catch (const ArgumentError& e) {
    return UsageError(e.what());
  }
  options.Filter.Classes = classes;
  // An empty pattern is a pattern too: it matches the tags without a name.
  if (given(nameOptions)) options.Filter.NameGlob = nameGlob;
  if (given(identifierOptions)) {
    options.Filter.Identifier = ParseIdentifier(identifier);
    if (!options.Filter.Identifier) {
      return UsageError(
          "--id: takes a 32-bit identifier, decimal from -2147483648 to 2147483647 or hex from "
          "0x0 to 0xFFFFFFFF, not '" +
          VisibleText(identifier) + "'");
    }
  }
  try {
    options.Filter.Validate();
  } catch (const ArgumentError& e) {
    return UsageError(e.what());
  }
  return std::nullopt;
}

}  // namespace cli
}  // namespace Quorvel
